// The acceptance tests' fixture: the real client (ClientProgram, the same
// program QEL66 starts) on a copy of the demo database, driven only through
// the screen (screen_driver.h). The demo database is made once per build of
// the test program and copied for every test: on SQLite into the place where
// the client looks for its demo database, on PostgreSQL as a database of the
// run's cluster named by a connection file the client is started with. Every
// test starts with fresh settings and data folders, as a user who chose
// English earlier; it ends the program as the program's own shut-down does,
// and fails when a message showed that the test did not plan for.
#pragma once

#include "screen_driver.h"

#include "client/data/data_fixture.h"

#include <QtCore/QDate>
#include <QtCore/QPointer>

#include <memory>

class QMainWindow;
class QMdiArea;
class QMdiSubWindow;
class QTreeWidget;
class QListWidget;
class QAction;
class QMenu;
class QAbstractItemView;
class QModelIndex;

namespace qel {
class ClientProgram;
}

namespace acctest {

// A saved invoice opened in its document window.
struct SavedInvoice {
    QString number;
    QString id;
    QPointer<QMdiSubWindow> window;
    QAbstractItemView* head = nullptr;
    QAbstractItemView* rows = nullptr;
};

class ClientTest : public datatest::DataTest {
protected:
    // Starts the client and logs on as the demo administrator, unless the
    // suite starts the program itself.
    void SetUp() override;
    void TearDown() override;
    virtual bool logsOnInSetUp() const { return true; }
    // The language the user chose earlier (English; the guide's pictures
    // take the others).
    virtual int language() const;

    // Starts the client: the logon window shows, filled from the settings.
    void startClient();
    // Types the user and password into the logon window and presses Enter;
    // the main window shows with the navigator filled.
    void logOn(const QString& user = QStringLiteral("Admin"), const QString& password = QStringLiteral("demo"));
    // Both: the client started and the demo administrator logged on.
    void startAndLogOn();
    // Clicks the navigator's folders in turn (from a server's root down) and
    // double-clicks the item in the folder's list; answers the window that
    // opens.
    QMdiSubWindow* openFromNavigator(const QStringList& folders, const QString& item);

    // Opens the sales invoices list from the navigator and waits for its
    // rows; its grid goes to rows. Null when it does not open.
    QMdiSubWindow* openInvoiceList(QAbstractItemView*& rows);
    // Opens the sales invoice list from the navigator and the invoice of
    // this number from it by a double click on its row; the document window.
    QMdiSubWindow* openInvoice(const QString& number);
    // The window that became the active one and was not among the visible
    // windows `before` (null when none does).
    QMdiSubWindow* newWindow(const QList<QMdiSubWindow*>& before);
    // Moves the header's cursor to the field with Tab (and back with
    // Shift+Tab when it went past), as a user looks where it is; false when
    // it never gets there.
    bool tabTo(QAbstractItemView* head, const QString& label);

    // Opens the Window menu and finds the entry of the window with this
    // title (the menu stays open); null, the menu closed, when none lists it.
    QAction* windowMenuEntry(const QString& title, QMenu** shown);

    QMainWindow* mainWindow() const;
    QMdiArea* area() const;
    QMdiSubWindow* navigatorWindow() const;
    QTreeWidget* navigatorTree() const;
    QListWidget* navigatorList() const;
    // The text of the main window's status bar (all its panels).
    QString statusText() const;

    // A document window's parts as the user sees them: the header (label
    // and value cells) above the rows grid.
    static QAbstractItemView* headerOf(QWidget* window);
    static QAbstractItemView* rowsOf(QWidget* window);
    // The value cell beside the header's label (invalid when none) and its text.
    static QModelIndex fieldCell(QAbstractItemView* head, const QString& label);
    static QString field(QAbstractItemView* head, const QString& label);
    // The header's cell the cursor is in: the label beside it ("" when none).
    static QString currentField(QAbstractItemView* head);
    // A number as the screen shows it (thousands separators ignored).
    static double number(const QString& shown);

    // Clicks the cell of a grid and types the text into it; Enter chooses (a
    // look-up) or commits it.
    void typeIntoCell(QAbstractItemView* grid, int row, const QString& caption, const QString& text);
    // The rows a rows grid shows (the add-new row left out) as "code:quantity".
    static QString shownRows(QAbstractItemView* rows);

    // The number of a saved sales invoice with at least three rows.
    QString invoiceWithThreeRows();
    // That invoice opened from its list (a test failure when it does not open).
    SavedInvoice openSavedInvoice();
    QString invoiceId(const QString& number);
    // The invoice's rows in their order as "code:quantity".
    QString storedRows(const QString& id);

    // The first column of every row of a query past the client, joined by ",".
    QString db(const QString& sql) { return rawValue(m_source, sql); }
    void dbExec(const QString& sql) { rawExec(m_source, sql); }
    // A date column's value as the database holds it (SQLite: days since
    // 1899-12-30; PostgreSQL: a date).
    QDate dbDate(const QString& sql);

    Screen screen;
    QString m_source;   // the database: the SQLite file or the connection file
    std::unique_ptr<qel::ClientProgram> m_program;
    bool m_loggedOn = false;
    std::vector<Box> logonBoxes;   // the messages shown during the logon
};

// A scenario that runs on SQLite and on PostgreSQL.
class ClientOnBothBackends : public ClientTest, public ::testing::WithParamInterface<datatest::Backend> {
protected:
    datatest::Backend backend() const override { return GetParam(); }
};

}  // namespace acctest
