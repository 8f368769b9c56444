// The quick find in the real client: F4 on the article of a saved invoice's
// row opens it on the row's article; the user clicks into its search box,
// types another code, searches with Enter and takes the hit with Enter; the
// row shows the article and Ctrl+S saves it. On SQLite and PostgreSQL.
#include "client_fixture.h"

#include "client/search/hitsview.h"
#include "client/search/quickfinddialog.h"

#include <QtCore/QDir>
#include <QtGui/QPainter>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMdiSubWindow>

namespace acctest {
namespace {

using qel::search::QuickFindDialog;

class QuickFind : public ClientOnBothBackends {
protected:
    // Acts on the quick find once F4 (or whatever `start` does) shows it.
    void whileShown(const std::function<void()>& start, const std::function<void(QuickFindDialog&)>& act)
    {
        bool shown = false;
        screen.handle(QStringLiteral("quick find"), [&](QWidget* window) {
            auto* d = qobject_cast<QuickFindDialog*>(window);
            ASSERT_TRUE(d) << "another window: " << window->windowTitle().toStdString();
            shown = true;
            act(*d);
        });
        start();
        EXPECT_TRUE(screen.waitFor([&] { return shown && !QApplication::activeModalWidget(); }));
        ASSERT_TRUE(shown) << "no quick find showed";
    }
    // The main window with the dialog over it, as the screen shows them.
    void picture(QuickFindDialog& d, const QString& name)
    {
        QMainWindow* main = mainWindow();
        QImage shot = main->grab().toImage();
        QPainter p(&shot);
        p.drawImage(main->mapFromGlobal(d.mapToGlobal(QPoint(0, 0))), d.grab().toImage());
        p.end();
        const QString dir = QStringLiteral(QEL_ACCEPTANCE_SCREENSHOTS);
        QDir().mkpath(dir);
        shot.save(dir + QLatin1Char('/') + name);
    }
};

TEST_P(QuickFind, F4OnARowsArticleChoosesAnotherArticleThatIsSaved)
{
    const SavedInvoice invoice = openSavedInvoice();
    ASSERT_TRUE(invoice.window);
    QAbstractItemView* rows = invoice.rows;
    const QStringList before = shownRows(rows).split(QLatin1Char(','));
    const QString was = before.first().left(before.first().indexOf(QLatin1Char(':')));
    const QString code = db(QStringLiteral("SELECT Code FROM GRArticle WHERE Code <> '%1' AND Code LIKE 'A%' "
                                           "ORDER BY Code DESC LIMIT 1")
                                .arg(was));
    ASSERT_FALSE(code.isEmpty());
    const int column = Screen::column(rows, QStringLiteral("Article"));
    ASSERT_TRUE(screen.clickCell(rows, 0, column));
    whileShown([&] { screen.key(Qt::Key_F4); },
               [&](QuickFindDialog& d) {
                   EXPECT_TRUE(d.windowTitle().contains(QStringLiteral("Find"))) << d.windowTitle().toStdString();
                   // Opened on the row's article, searched at once.
                   EXPECT_EQ(d.searchBox()->text(), was);
                   EXPECT_TRUE(screen.waitFor([&] { return d.hits()->rows() > 0; }));
                   screen.click(d.searchBox());
                   screen.type(code);
                   screen.key(Qt::Key_Return);
                   ASSERT_TRUE(screen.waitFor([&] { return d.hits()->rows() > 0; }));
                   EXPECT_EQ(Screen::cellText(d.hits(), 0, 0), code);
                   picture(d, GetParam() == datatest::Backend::Sqlite ? QStringLiteral("quick-find-article-sqlite.png")
                                                                      : QStringLiteral("quick-find-article-pg.png"));
                   screen.key(Qt::Key_Return);
               });
    EXPECT_TRUE(screen.waitFor([&] { return Screen::cellText(rows, 0, column) == code; }))
        << Screen::cellText(rows, 0, column).toStdString();
    screen.key(Qt::Key_S, Qt::ControlModifier);
    QStringList expected = before;
    expected[0] = code + before[0].mid(before[0].indexOf(QLatin1Char(':')));
    EXPECT_TRUE(screen.waitFor([&] { return storedRows(invoice.id) == expected.join(QLatin1Char(',')); }))
        << storedRows(invoice.id).toStdString();
}

QEL_DATA_BACKENDS(QuickFind);

}  // namespace
}  // namespace acctest
