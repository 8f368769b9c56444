// The help window over a small guide of its own: a page with its title and
// picture, a link clicked with the mouse, Back and Forward, links that would
// leave the guide, the page again in the language switched to, and the look.
#include "shared/helpwindow.h"

#include "support/look.h"
#include "shared/uistrings.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <QtGui/QTextBlock>
#include <QtGui/QTextCursor>
#include <QtGui/QTextDocument>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QTextBrowser>
#include <QtWidgets/QToolButton>

namespace {

using namespace qel;

// A guide in English and Estonian: a contents page, a page with a picture
// wider than the window and links, and the page it links to.
class Guide {
public:
    Guide()
    {
        write("index.html", "<html><head><title>Languages</title></head><body>English</body></html>");
        // The guide's own style of its figures, as a web browser takes it.
        write("guide.css", "figure { margin: 1em 0; }\nfigure img { max-width: 100%; border: 1px solid #aab; }\n");
        for (const char* language : {"en", "et"}) {
            const QString l = QString::fromLatin1(language);
            write(l + QStringLiteral("/index.html"),
                  QStringLiteral("<html><head><title>Contents %1</title></head><body><p>Contents %1</p></body></html>").arg(l));
            write(l + QStringLiteral("/documents.html"),
                  QStringLiteral("<html><head><title>Documents %1</title>"
                                 "<link rel=\"stylesheet\" href=\"../guide.css\"></head><body><h1>Documents %1</h1>"
                                 "<figure><img src=\"pictures/wide.png\" alt=\"wide\">"
                                 "<figcaption>The wide picture.</figcaption></figure>"
                                 "<p><a href=\"registers.html#lists\">Registers link</a></p>"
                                 "<p><a href=\"../../outside.html\">Outside link</a></p>"
                                 "<p><a href=\"file:///etc/hostname\">System link</a></p>"
                                 "</body></html>").arg(l));
            write(l + QStringLiteral("/registers.html"),
                  QStringLiteral("<html><head><title>Registers %1</title></head><body><h1>Registers %1</h1>"
                                 "<h2 id=\"lists\">Lists</h2></body></html>").arg(l));
            QDir().mkpath(path(l + QStringLiteral("/pictures")));
            QImage wide(1600, 400, QImage::Format_RGB32);
            wide.fill(Qt::darkGreen);
            EXPECT_TRUE(wide.save(path(l + QStringLiteral("/pictures/wide.png"))));
        }
        QFile outside(m_dir.path() + QStringLiteral("/outside.html"));
        EXPECT_TRUE(outside.open(QIODevice::WriteOnly));
        outside.write("<html><head><title>Outside</title></head><body>Outside</body></html>");
    }

    QString folder() const { return m_dir.path() + QStringLiteral("/help"); }
    QString path(const QString& relative) const { return folder() + QLatin1Char('/') + relative; }
    QUrl page(const QString& relative, const QString& anchor = QString()) const
    {
        QUrl url = QUrl::fromLocalFile(path(relative));
        if (!anchor.isEmpty())
            url.setFragment(anchor);
        return url;
    }

private:
    void write(const QString& relative, const QString& html)
    {
        QDir().mkpath(QFileInfo(path(relative)).absolutePath());
        QFile f(path(relative));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(html.toUtf8());
    }

    QTemporaryDir m_dir;
};

// Clicks the link whose text this is, where it shows in the browser.
bool clickLink(QTextBrowser* browser, const QString& text)
{
    const QTextCursor found = browser->document()->find(text);
    if (found.isNull())
        return false;
    QTextCursor inside(found);
    inside.setPosition(found.selectionStart() + 1);
    browser->ensureCursorVisible();
    const QPoint at = browser->cursorRect(inside).center();
    QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, at);
    return true;
}

class HelpWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UIStrings::InitUIStrings();
        UIStrings::setUILanguage(lang::English);
    }
    void TearDown() override { UIStrings::setUILanguage(lang::English); }
    Guide guide;
};

TEST_F(HelpWindowTest, APageWithItsPictureLinksBackAndForward)
{
    help::HelpWindow w(guide.folder());
    ASSERT_TRUE(w.showPage(guide.page(QStringLiteral("en/documents.html"))));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Documents en"));
    EXPECT_TRUE(w.browser()->toPlainText().contains(QStringLiteral("Registers link")));
    // The picture wider than the page is shown shrunk to it.
    const QVariant picture =
        w.browser()->document()->resource(QTextDocument::ImageResource, QUrl(QStringLiteral("pictures/wide.png")));
    ASSERT_TRUE(picture.canConvert<QImage>());
    EXPECT_LT(picture.value<QImage>().width(), 1600);
    EXPECT_GT(picture.value<QImage>().width(), 0);
    // The guide's figure shows its picture, then its caption.
    QStringList shown;
    for (QTextBlock b = w.browser()->document()->begin(); b.isValid(); b = b.next())
        for (auto f = b.begin(); !f.atEnd(); ++f)
            shown << (f.fragment().charFormat().isImageFormat() ? f.fragment().charFormat().toImageFormat().name()
                                                                 : f.fragment().text());
    const qsizetype at = shown.indexOf(QStringLiteral("pictures/wide.png"));
    ASSERT_GE(at, 0) << shown.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(shown.value(at + 1), QStringLiteral("The wide picture."));
    // And the picture is seen on the screen, not a blank of its size.
    const QImage seen = w.browser()->viewport()->grab().toImage();
    int green = 0;
    for (int y = 0; y < seen.height(); ++y)
        for (int x = 0; x < seen.width(); ++x)
            green += seen.pixelColor(x, y) == QColor(Qt::darkGreen) ? 1 : 0;
    EXPECT_GT(green, seen.width() * 20);

    auto* back = w.findChild<QToolButton*>(QStringLiteral("HelpBack"));
    auto* forward = w.findChild<QToolButton*>(QStringLiteral("HelpForward"));
    ASSERT_TRUE(back && forward);
    EXPECT_FALSE(back->isEnabled());

    // A link of the guide opens its page in the window, at the anchor.
    ASSERT_TRUE(clickLink(w.browser(), QStringLiteral("Registers link")));
    EXPECT_EQ(w.page().adjusted(QUrl::RemoveFragment), guide.page(QStringLiteral("en/registers.html")));
    EXPECT_EQ(w.page().fragment(), QStringLiteral("lists"));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Registers en"));
    ASSERT_TRUE(back->isEnabled());

    QTest::mouseClick(back, Qt::LeftButton);
    EXPECT_EQ(w.page(), guide.page(QStringLiteral("en/documents.html")));
    ASSERT_TRUE(forward->isEnabled());
    QTest::mouseClick(forward, Qt::LeftButton);
    EXPECT_EQ(w.page().adjusted(QUrl::RemoveFragment), guide.page(QStringLiteral("en/registers.html")));

    // Contents: the guide's contents in the user's language.
    QTest::mouseClick(w.findChild<QToolButton*>(QStringLiteral("HelpContents")), Qt::LeftButton);
    EXPECT_EQ(w.page(), guide.page(QStringLiteral("en/index.html")));
}

TEST_F(HelpWindowTest, LinksOutOfTheGuideAreNotFollowed)
{
    help::HelpWindow w(guide.folder());
    ASSERT_TRUE(w.showPage(guide.page(QStringLiteral("en/documents.html"))));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    for (const char* link : {"Outside link", "System link"}) {
        ASSERT_TRUE(clickLink(w.browser(), QString::fromLatin1(link))) << link;
        EXPECT_EQ(w.page(), guide.page(QStringLiteral("en/documents.html"))) << link;
    }
    // Nor shown when asked for.
    EXPECT_FALSE(w.showPage(QUrl::fromLocalFile(guide.folder() + QStringLiteral("/../outside.html"))));
    EXPECT_FALSE(w.showPage(QUrl(QStringLiteral("https://example.org/"))));
    EXPECT_FALSE(w.showPage(guide.page(QStringLiteral("en/missing.html"))));
    EXPECT_EQ(w.page(), guide.page(QStringLiteral("en/documents.html")));
}

TEST_F(HelpWindowTest, ASwitchOfTheLanguageShowsThePageInTheNewLanguage)
{
    help::HelpWindow w(guide.folder());
    ASSERT_TRUE(w.showPage(guide.page(QStringLiteral("en/registers.html"), QStringLiteral("lists"))));
    UIStrings::setUILanguage(lang::Estonian);
    EXPECT_EQ(w.page().adjusted(QUrl::RemoveFragment), guide.page(QStringLiteral("et/registers.html")));
    EXPECT_EQ(w.page().fragment(), QStringLiteral("lists"));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Registers et"));
    EXPECT_EQ(w.findChild<QToolButton*>(QStringLiteral("HelpBack"))->text(), UIStrings::GetUIString(1211));
    EXPECT_EQ(UIStrings::GetUIString(1211), QStringLiteral("Tagasi"));
    // A language without its pages: the English page.
    UIStrings::setUILanguage(lang::Finnish);
    EXPECT_EQ(w.page().adjusted(QUrl::RemoveFragment), guide.page(QStringLiteral("en/registers.html")));
}

// The guide's own pages: a picture in its figure is seen, not a blank of
// its size (the text browser knows no figures).
TEST_F(HelpWindowTest, TheGuidesOwnPicturesAreSeen)
{
    const QString folder = QStringLiteral(QEL_TESTS_SOURCE_DIR "/../docs/user-guide");
    help::HelpWindow w(folder);
    w.resize(900, 700);
    ASSERT_TRUE(w.showPage(QUrl::fromLocalFile(folder + QStringLiteral("/en/registers.html"))));
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // Scrolled to the first picture: most of the page is the picture's grey
    // window background, not white paper.
    const QTextCursor found = w.browser()->document()->find(QStringLiteral("one row per record"));
    ASSERT_FALSE(found.isNull());
    w.browser()->setTextCursor(found);
    w.browser()->ensureCursorVisible();
    const QImage seen = w.browser()->viewport()->grab().toImage();
    int grey = 0;
    for (int y = 0; y < seen.height(); y += 2)
        for (int x = 0; x < seen.width(); x += 2) {
            const QColor c = seen.pixelColor(x, y);
            grey += c.red() < 200 && c.red() > 120 && qAbs(c.red() - c.blue()) < 16 ? 1 : 0;
        }
    EXPECT_GT(grey, (seen.width() / 2) * (seen.height() / 2) / 5);
}

class HelpWindowLook : public qeltest::look::LookTest {};

TEST_P(HelpWindowLook, TheWindowOverAPage)
{
    Guide guide;
    help::HelpWindow w(guide.folder());
    ASSERT_TRUE(w.showPage(guide.page(QStringLiteral("en/documents.html"))));
    look(&w, QStringLiteral("help-window"));
}
QEL_LOOK_TEST_SUITE(HelpWindowLook);

}  // namespace
