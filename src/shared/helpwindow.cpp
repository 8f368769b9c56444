/*
 * Shows the guide's pages in a text browser and decides which addresses it opens. Calls from
 * outside come in through showPage and clicks through followLink; both ask inHelpFolder before the
 * browser gets a new source. The browser loads text and pictures through GuideBrowser, which
 * rewrites them for display, and each change of source refreshes the title through applyTexts. A
 * language switch looks up the shown page again with pageFile. One window per program is held by a
 * guarded pointer, and closing it only hides it.
 */
#include "shared/helpwindow.h"

#include "shared/helppages.h"
#include "shared/languagenotice.h"
#include "shared/screenplace.h"
#include "shared/uidesktop.h"
#include "shared/uistrings.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtGui/QDesktopServices>
#include <QtGui/QImage>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QTextBrowser>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <QtCore/QPointer>

namespace qel::help {

namespace {

// Numbers of the window's texts in UIStrings; applyTexts looks them up again after each language
// switch.
constexpr int kTextBack = 1211;
constexpr int kTextForward = 1212;
constexpr int kTextContents = 1213;
constexpr int kTextHelp = 1214;

// The widest a picture is shown: the guide's pictures are whole windows of
// the program, shrunk to the page as a web browser's "max-width: 100%" does.
constexpr int kPictureWidth = 820;

// The guide's pictures stand in <figure> with a <figcaption>, which a text
// browser does not know: it drops the picture and leaves a blank. They are
// shown as a block of their own with the caption below.
QString withoutFigures(QString html)
{
    static const QRegularExpression figure(QStringLiteral("<figure\\b[^>]*>"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression figureEnd(QStringLiteral("</figure\\s*>"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression caption(QStringLiteral("<figcaption\\b[^>]*>"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression captionEnd(QStringLiteral("</figcaption\\s*>"), QRegularExpression::CaseInsensitiveOption);
    // Attributes of the old tags are dropped. The class "figcaption" written below is the one
    // guideStyle colours, so the two names must stay the same.
    html.replace(figure, QStringLiteral("<div class=\"figure\">"));
    html.replace(figureEnd, QStringLiteral("</div>"));
    html.replace(caption, QStringLiteral("<p class=\"figcaption\">"));
    html.replace(captionEnd, QStringLiteral("</p>"));
    return html;
}

// A text browser that shrinks wide pictures to the page and shows the
// guide's figures.
class GuideBrowser : public QTextBrowser {
public:
    using QTextBrowser::QTextBrowser;

    QVariant loadResource(int type, const QUrl& name) override
    {
        QVariant loaded = QTextBrowser::loadResource(type, name);
        // The bytes are read as UTF-8 whatever charset the page declares, because the browser gets
        // a finished string and has nothing left to decode.
        if (type == QTextDocument::HtmlResource && loaded.isValid())
            return withoutFigures(loaded.canConvert<QByteArray>() ? QString::fromUtf8(loaded.toByteArray())
                                                                  : loaded.toString());
        if (type != QTextDocument::ImageResource || !loaded.isValid())
            return loaded;
        // A picture can arrive as a decoded image or as the bytes of its file; one that cannot be
        // decoded goes back as it was loaded.
        QImage picture;
        if (loaded.canConvert<QImage>())
            picture = loaded.value<QImage>();
        if (picture.isNull() && loaded.canConvert<QByteArray>())
            picture.loadFromData(loaded.toByteArray());
        if (picture.isNull() || picture.width() <= kPictureWidth)
            return loaded;
        // The height follows the width: 1640 x 1000 becomes 820 x 500.
        return picture.scaledToWidth(kPictureWidth, Qt::SmoothTransformation);
    }
};

// The guide's own look for what a text browser can show of it.
QString guideStyle()
{
    return QStringLiteral("h1 { font-size: x-large; } h2 { font-size: large; }"
                          " kbd { font-family: monospace; background-color: #eeeeee; }"
                          " code { font-family: monospace; background-color: #f4f4f4; }"
                          " p.figcaption { color: #555566; }");
}

// The QPointer turns null by itself when the window is deleted, which is how program() knows that
// it must make a new one.
QPointer<HelpWindow>& programWindow()
{
    static QPointer<HelpWindow> window;
    return window;
}

}  // namespace

HelpWindow::HelpWindow(const QString& helpFolder, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_folder(QDir::cleanPath(QFileInfo(helpFolder).absoluteFilePath()))
{
    setObjectName(QStringLiteral("HelpWindow"));
    // Closing hides the window, so its page, history and place are still there when it is shown
    // again.
    setAttribute(Qt::WA_DeleteOnClose, false);
    m_back = new QToolButton(this);
    m_back->setObjectName(QStringLiteral("HelpBack"));
    m_back->setArrowType(Qt::LeftArrow);
    m_back->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_back->setShortcut(QKeySequence::Back);
    m_forward = new QToolButton(this);
    m_forward->setObjectName(QStringLiteral("HelpForward"));
    m_forward->setArrowType(Qt::RightArrow);
    m_forward->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_forward->setShortcut(QKeySequence::Forward);
    m_contents = new QToolButton(this);
    m_contents->setObjectName(QStringLiteral("HelpContents"));
    m_contents->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto* bar = new QHBoxLayout;
    bar->addWidget(m_back);
    bar->addWidget(m_forward);
    bar->addWidget(m_contents);
    bar->addStretch(1);

    m_browser = new GuideBrowser(this);
    m_browser->setObjectName(QStringLiteral("HelpPage"));
    // Every link goes through followLink, which keeps to the help folder.
    m_browser->setOpenLinks(false);
    m_browser->setOpenExternalLinks(false);
    // A default style sheet works only on HTML set after it, so it must be in place before the
    // first page is loaded.
    m_browser->document()->setDefaultStyleSheet(guideStyle());
    auto* all = new QVBoxLayout(this);
    all->setContentsMargins(6, 6, 6, 6);
    all->addLayout(bar);
    all->addWidget(m_browser, 1);

    connect(m_back, &QToolButton::clicked, m_browser, &QTextBrowser::backward);
    connect(m_forward, &QToolButton::clicked, m_browser, &QTextBrowser::forward);
    connect(m_contents, &QToolButton::clicked, this, [this] {
        showPage(QUrl::fromLocalFile(pageFile(m_folder, QStringLiteral("index"), UIStrings::UILanguage())));
    });
    connect(m_browser, &QTextBrowser::backwardAvailable, m_back, &QWidget::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, m_forward, &QWidget::setEnabled);
    connect(m_browser, &QTextBrowser::anchorClicked, this, [this](const QUrl& link) { followLink(link); });
    connect(m_browser, &QTextBrowser::sourceChanged, this, [this] { applyTexts(); });
    // Both start disabled by hand: the browser reports only changes of its history, and there is
    // none yet.
    m_back->setEnabled(false);
    m_forward->setEnabled(false);
    LanguageNotice::follow(this, [this] { languageChanged(); });
    applyTexts();
}

HelpWindow* HelpWindow::program()
{
    QPointer<HelpWindow>& window = programWindow();
    const QString start = helpFile();
    if (start.isEmpty() || !QFileInfo(start).isFile())
        return nullptr;
    // Cleaned the same way as m_folder in the constructor, so that the comparison below can be one
    // of plain text.
    const QString folder = QDir::cleanPath(QFileInfo(start).absolutePath());
    // The help pages found anew elsewhere (another logon) get a window of their own.
    if (window && window->m_folder != folder)
        delete window.data();
    if (!window) {
        window = new HelpWindow(folder);
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        // The window lives as long as the program's widgets.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, window, &QObject::deleteLater);
    }
    return window;
}

QUrl HelpWindow::page() const
{
    return m_browser->source();
}

// The path is made absolute and clean before it is compared, so "<folder>/en/../../x.html" counts
// as outside. The added slash keeps a neighbour such as "help2" from passing as "help". An anchor
// plays no part, and the file must exist.
bool HelpWindow::inHelpFolder(const QUrl& url) const
{
    if (!url.isLocalFile())
        return false;
    const QString file = QDir::cleanPath(QFileInfo(url.toLocalFile()).absoluteFilePath());
    return file.startsWith(m_folder + QLatin1Char('/')) && QFileInfo(file).isFile();
}

bool HelpWindow::showPage(const QUrl& page)
{
    if (!inHelpFolder(page))
        return false;
    // For an anchor on the page already shown, the browser only scrolls: nothing is loaded, the
    // history gets no entry and source() keeps its former fragment.
    if (m_browser->source().adjusted(QUrl::RemoveFragment) == page.adjusted(QUrl::RemoveFragment)
        && !page.fragment().isEmpty())
        m_browser->scrollToAnchor(page.fragment());
    else
        m_browser->setSource(page);
    // Must come before show() and activateWindow(): the window should appear in its place, and
    // placeFirst needs the window that was active until now.
    placeFirst();
    show();
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
    return true;
}

void HelpWindow::followLink(const QUrl& link)
{
    // Links are relative to the shown page: on "et/main-window.html", "#12" becomes that page with
    // the anchor, and "../index.html" the start page.
    const QUrl target = m_browser->source().resolved(link);
    const QString scheme = target.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto")) {
        QDesktopServices::openUrl(target);
        return;
    }
    // Any other target is dropped without a message, and the shown page stays.
    if (inHelpFolder(target))
        m_browser->setSource(target);
}

void HelpWindow::applyTexts()
{
    m_back->setText(UIStrings::GetUIString(kTextBack));
    m_forward->setText(UIStrings::GetUIString(kTextForward));
    m_contents->setText(UIStrings::GetUIString(kTextContents));
    // An untitled page, or no page yet, gives the window the general help title.
    const QString title = m_browser->documentTitle().trimmed();
    setWindowTitle(title.isEmpty() ? UIStrings::GetUIString(kTextHelp) : title);
}

void HelpWindow::languageChanged()
{
    // A page of a language folder is shown in the new language.
    const QUrl shown = m_browser->source();
    // Before the first page the source is empty and fails this test, so only the texts change.
    if (inHelpFolder(shown)) {
        const QFileInfo file(shown.toLocalFile());
        // A file directly in the help folder, such as the start page, belongs to no language and
        // stays.
        if (QDir::cleanPath(file.absoluteDir().absolutePath()) != m_folder) {
            QUrl again = QUrl::fromLocalFile(pageFile(m_folder, file.completeBaseName(), UIStrings::UILanguage()));
            again.setFragment(shown.fragment());
            // Going from English to a language that lacks the page, pageFile answers with the same
            // English file; loading it again would only add a history entry.
            if (again.adjusted(QUrl::RemoveFragment) != shown.adjusted(QUrl::RemoveFragment))
                m_browser->setSource(again);
        }
    }
    // Needed even though a new source already calls it, since the buttons must change language
    // when the page stays.
    applyTexts();
}

void HelpWindow::placeFirst()
{
    if (m_placed)
        return;
    // Set once and never reset, so later calls leave the window where the user moved it.
    m_placed = true;
    // Beside the program's active window, as large as the guide reads well,
    // on the screen that window is on.
    const QWidget* over = QApplication::activeWindow();
    const QPoint centre = over && over != this ? over->frameGeometry().center() : QPoint();
    const QRect screen = screenplace::availableAt(centre);
    QSize size(900, 680);
    // At most nine tenths of the screen each way: on 1000 x 700 the 900 x 680 becomes 900 x 630.
    if (!screen.isEmpty())
        size = size.boundedTo(screen.size() * 9 / 10);
    QRect client(QPoint(0, 0), size);
    // Centred over the active window, or on the screen when there is none; without a known screen
    // the chosen centre is used as it is.
    client.moveCenter(screen.isEmpty() ? centre : (over && over != this ? centre : screen.center()));
    screenplace::place(this, client);
}

}  // namespace qel::help
