// Windows and keys as a newcomer meets them: maximised windows that fill the
// main window, the navigator's first size, F1 without a web browser, a new
// invoice's number, the navigator's invoice form and a look-up by name.
#include "client_fixture.h"

#include "shared/helpwindow.h"

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>
#include <QtGui/QTextCursor>
#include <QtGui/QTextDocument>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QTextBrowser>
#include <QtWidgets/QTreeWidget>

namespace acctest {
namespace {

using WindowsAndKeys = ClientTest;

// The navigator maximised by a double click on its title; a list opened
// then (and another after it) fills the whole area as the navigator does,
// with no other window's frame showing beside it.
TEST_F(WindowsAndKeys, AListOpenedWhileTheNavigatorIsMaximisedFillsTheArea)
{
    QMdiSubWindow* navigator = navigatorWindow();
    ASSERT_TRUE(navigator);
    screen.doubleClick(navigator, QPoint(navigator->width() / 2, 8));
    ASSERT_TRUE(screen.waitFor([&] { return navigator->isMaximized(); })) << "the title's double click maximises";
    const QRect whole = area()->viewport()->rect();

    const struct {
        const char* folder;
        const char* item;
    } lists[] = {{"Registers", "Articles (list)"}, {"Settings", "Forms (list)"}};
    for (const auto& l : lists) {
        QMdiSubWindow* list = openFromNavigator({QString::fromLatin1(l.folder)}, QString::fromLatin1(l.item));
        ASSERT_TRUE(list) << l.item;
        QAbstractItemView* rows = Screen::views(list).value(0);
        ASSERT_TRUE(rows) << l.item;
        screen.waitFor([&] { return rows->model()->rowCount() > 0; });
        EXPECT_TRUE(list->isMaximized()) << l.item;
        EXPECT_EQ(list->geometry(), whole) << l.item << ": " << list->width() << "x" << list->height() << " of "
                                           << whole.width() << "x" << whole.height();
        Screen::shot(mainWindow(), QStringLiteral("maximised_%1.png").arg(QString::fromLatin1(l.folder)));
    }
}

// The navigator opens tall enough for its folders and forms, and grows with
// the area when the main window takes its size after the logon (a window
// manager maximising it late), as long as the user has not placed it.
TEST_F(WindowsAndKeys, TheNavigatorOpensTallAndFollowsTheAreaUntilPlaced)
{
    QMdiSubWindow* navigator = navigatorWindow();
    ASSERT_TRUE(navigator);
    const auto fits = [&] {
        const QRect a = area()->viewport()->rect();
        return navigator->height() >= a.height() * 6 / 10 && navigator->width() >= a.width() * 35 / 100
               && a.contains(navigator->geometry());
    };
    EXPECT_TRUE(fits()) << navigator->width() << "x" << navigator->height();
    // The forms' names are not cut at the edge of their pane (the folder
    // tree scrolls sideways by design).
    QListWidget* list = navigatorList();
    ASSERT_TRUE(list);
    EXPECT_GE(list->viewport()->width(), list->sizeHintForColumn(0));

    QMainWindow* main = mainWindow();
    main->showNormal();
    main->resize(900, 600);
    EXPECT_TRUE(screen.waitFor(fits)) << navigator->width() << "x" << navigator->height();
    main->resize(1500, 950);
    EXPECT_TRUE(screen.waitFor(fits)) << navigator->width() << "x" << navigator->height();

    // Placed by the user, it stays where he put it.
    const QRect placed(30, 20, 420, 300);
    navigator->setGeometry(placed);
    main->resize(1200, 800);
    screen.settle();
    EXPECT_EQ(navigator->geometry(), placed);
}

// "Sales invoice (document)" opens on an invoice (not a credit note);
// Ctrl+N shows the number and the date of the new invoice at once, and the
// save keeps that number.
TEST_F(WindowsAndKeys, TheInvoiceFormOpensOnAnInvoiceAndANewOneShowsItsNumber)
{
    QMdiSubWindow* doc = openFromNavigator({QStringLiteral("Sales")}, QStringLiteral("Sales invoice (document)"));
    ASSERT_TRUE(doc);
    QAbstractItemView* head = headerOf(doc);
    QAbstractItemView* rows = rowsOf(doc);
    ASSERT_TRUE(head && rows);
    screen.waitFor([&] { return !field(head, QStringLiteral("Number")).isEmpty(); });
    const QString shown = field(head, QStringLiteral("Number"));
    EXPECT_TRUE(shown.startsWith(QStringLiteral("SI-"))) << shown.toStdString();
    EXPECT_GE(db(QStringLiteral("SELECT TotalAmount FROM SDInvoice WHERE DocNo = '%1'").arg(shown)).toDouble(), 0.0)
        << shown.toStdString() << " is a credit note";

    const QString next = QStringLiteral("SI-%1").arg(
        db(QStringLiteral("SELECT NextNo FROM GRDocSeries WHERE Code = 'SINV'")).toInt(), 5, 10, QLatin1Char('0'));
    screen.key(Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(field(head, QStringLiteral("Number")), next);
    EXPECT_FALSE(field(head, QStringLiteral("Date")).isEmpty());

    ASSERT_TRUE(tabTo(head, QStringLiteral("Partner"))) << "Tab never reached the partner";
    screen.type(QStringLiteral("Stone Works"));
    screen.key(Qt::Key_Return);
    ASSERT_TRUE(screen.pressUntil(Qt::Key_Tab, {}, [&] { return Screen::hasFocusWithin(rows); }));
    const int article = Screen::column(rows, QStringLiteral("Article"));
    ASSERT_TRUE(screen.arrowTo(rows, rows->model()->rowCount() - 1, article));
    screen.type(QStringLiteral("A1001"));
    screen.key(Qt::Key_Return);
    screen.key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(screen.waitFor([&] {
        return db(QStringLiteral("SELECT COUNT(*) FROM SDInvoice WHERE DocNo = '%1'").arg(next)) == QStringLiteral("1");
    })) << "the invoice was not saved as " << next.toStdString();
    EXPECT_EQ(field(head, QStringLiteral("Number")), next);
}

// An article's name typed into the rows' article cell finds it, as its code does.
TEST_F(WindowsAndKeys, AnArticleIsFoundByItsNameAsByItsCode)
{
    const SavedInvoice invoice = openSavedInvoice();
    ASSERT_TRUE(invoice.window);
    const QString name = db(QStringLiteral("SELECT Name FROM GRArticle WHERE Code = 'A1009'"));
    ASSERT_FALSE(name.isEmpty());
    typeIntoCell(invoice.rows, 0, QStringLiteral("Article"), name.left(name.size() - 2));
    EXPECT_TRUE(shownRows(invoice.rows).startsWith(QStringLiteral("A1009:"))) << shownRows(invoice.rows).toStdString();
    typeIntoCell(invoice.rows, 1, QStringLiteral("Article"), QStringLiteral("A1008"));
    const QStringList shown = shownRows(invoice.rows).split(QLatin1Char(','));
    ASSERT_GE(shown.size(), 2);
    EXPECT_TRUE(shown[1].startsWith(QStringLiteral("A1008:"))) << shown.join(QLatin1Char(',')).toStdString();
}

// F1 on a machine without a web browser: the guide opens in the program's
// own help window on the page of the active window, and its links work.
class HelpWithoutABrowser : public ClientTest {
protected:
    bool logsOnInSetUp() const override { return false; }
};

// Copies the guide where the program looks for its help pages.
bool installGuide(const QString& to)
{
    const QDir from(QStringLiteral(QEL_ACCEPTANCE_GUIDE));
    QDirIterator it(from.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = to + QLatin1Char('/') + from.relativeFilePath(file);
        QDir().mkpath(QFileInfo(target).absolutePath());
        if (!QFile::copy(file, target))
            return false;
    }
    return QFileInfo(to + QStringLiteral("/index.html")).isFile();
}

TEST_F(HelpWithoutABrowser, F1OpensTheGuidesPageInTheProgram)
{
    // No browser: the desktop opener finds nothing to start.
    qputenv("BROWSER", QByteArrayLiteral("/nonexistent"));
    ASSERT_TRUE(installGuide(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                             + QStringLiteral("/qel/help")));
    startAndLogOn();
    ASSERT_TRUE(mainWindow());
    QAbstractItemView* rows = nullptr;
    ASSERT_TRUE(openInvoiceList(rows));
    screen.key(Qt::Key_F1);
    help::HelpWindow* window = nullptr;
    ASSERT_TRUE(screen.waitFor([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* h = dynamic_cast<help::HelpWindow*>(w); h && h->isVisible())
                window = h;
        return window != nullptr;
    })) << "F1 showed no help window";
    const QUrl page = window->page();
    EXPECT_TRUE(page.path().endsWith(QStringLiteral("/en/registers.html"))) << page.toString().toStdString();
    EXPECT_FALSE(window->browser()->toPlainText().trimmed().isEmpty());
    Screen::shot(window, QStringLiteral("help_window.png"));

    // The guide's contents link, clicked where it shows.
    const QTextCursor link = window->browser()->document()->find(QStringLiteral("Entering a sales invoice"));
    ASSERT_FALSE(link.isNull());
    QTextCursor inside(link);
    inside.setPosition(link.selectionStart() + 1);
    screen.click(window->browser()->viewport(), window->browser()->cursorRect(inside).center());
    EXPECT_TRUE(screen.waitFor([&] { return window->page().path().endsWith(QStringLiteral("/en/documents.html")); }))
        << window->page().toString().toStdString();
    window->close();
}

}  // namespace
}  // namespace acctest
