/*
 * Drives the real client program through its own windows, once per test, on a private copy of the
 * demo database. SetUp isolates the settings, copies the database and sets the language, then
 * starts the client and logs on unless a derived fixture postpones that. The other methods work
 * through the `screen` member with clicks and keys, find widgets below the main window's MDI area,
 * and read results from the screen or straight from the database for comparison. Nearly all of
 * them need a started client, since the window lookups return null before that. TearDown shuts the
 * program down before the base fixture cleans up.
 */
#include "client_fixture.h"

#include "demo_on_server.h"
#include "support/made_once.h"

#include "client/program/clientprogram.h"
#include "client/shell/logon/logon.h"
#include "client/shell/mainwin/mainwindow.h"
#include "shared/settings.h"
#include "shared/templatebuild.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSettings>

#include <cmath>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QMenu>
#include <QtWidgets/QStatusBar>
#include <QtWidgets/QTreeWidget>

namespace acctest {

using namespace qel;

namespace {

// The offscreen platform's screen is small (800 x 600); the client gets a
// desktop of a size users have (set before main makes the application).
const bool kDesktopScreen = [] {
    // An unset variable counts as offscreen here, so the larger screen is also used when nothing
    // was chosen. Another platform, such as a real display picked for debugging, is left as it is.
    // The constant exists for its side effect: its initializer runs during static initialization,
    // before a QApplication can read the variable.
    if (qEnvironmentVariable("QT_QPA_PLATFORM", QStringLiteral("offscreen")) == QLatin1String("offscreen"))
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen:configfile=" QEL_ACCEPTANCE_SCREEN));
    return true;
}();

// The language code of English (the user's choice the tests start from).
constexpr int kEnglish = 3;

// Names the made-once demo database after the test program's build.
QString madeOnceKey()
{
    return qeltest::buildKey();
}

// The demo database as an SQLite file in the build tree, made once.
QString madeOnceFile(const QString& scratch, QString* why)
{
    // The lambda builds the database in the caller's scratch folder and hands back its path. An
    // empty result means failure, with the reason in `why`; SetUp asserts on that.
    return qeltest::madeOnce(QStringLiteral(QEL_ACCEPTANCE_MADE_ONCE_DIR),
                             QStringLiteral("demo-") + madeOnceKey() + QStringLiteral(".sqlite"),
                             QStringLiteral("demo-*"), QString(),
                             [&scratch] {
                                 const QString fresh = scratch + QStringLiteral("/made-once.sqlite");
                                 createDemoDatabase(fresh, 1);
                                 return fresh;
                             },
                             why);
}

}  // namespace

void ClientTest::SetUp()
{
    DataTest::SetUp();
    // A skip or fatal failure in the base SetUp only returns from that function, so it has to be
    // checked here before anything is built on it.
    if (IsSkipped() || HasFatalFailure())
        return;
    // The real error dialog and shell hooks: the program installs its own.
    ErrorDialog::setAnswerProvider({});
    UIGlobal::hooks() = ShellHooks();

    // Fresh settings and data folders, as on a machine the client never ran on.
    const QString config = path(QStringLiteral("config"));
    const QString data = path(QStringLiteral("data"));
    QDir().mkpath(config);
    QDir().mkpath(data);
    // The folders are redirected before the settings singleton is pointed at the application and
    // before the client starts. In the other order, the settings of the person running the tests
    // could be read or overwritten.
    qputenv("XDG_CONFIG_HOME", config.toUtf8());
    qputenv("XDG_DATA_HOME", data.toUtf8());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config);
    QELSettings::instance().setApp(QString::fromLatin1(QELSettings::DefaultApp));
    // The user chose English earlier (the logon window reads the settings,
    // the session the user's option).
    QELSettings().setValue(QStringLiteral("Language"), language());

    // The demo database: on SQLite where the client keeps it, on
    // PostgreSQL a database of the cluster the client is started with.
    if (onServer()) {
        const QString copy =
            pgtest::demoCopyOnServer(QStringLiteral("qeltmpl_acceptance_") + madeOnceKey(), QStringLiteral("demo"));
        m_source = writeServerFile(QStringLiteral("Demo.qeldb"), QStringLiteral("PostgreSQL"), copy);
    } else {
        m_source = demoDatabasePath();
        QDir().mkpath(QFileInfo(m_source).absolutePath());
        QString why;
        // The made-once file is only the source of a copy. The client writes to m_source, so one
        // test's changes don't reach the next.
        const QString made = madeOnceFile(m_dir.path(), &why);
        ASSERT_FALSE(made.isEmpty()) << why.toStdString();
        why = qeltest::copyMadeOnce(made, m_source);
        ASSERT_TRUE(why.isEmpty()) << why.toStdString();
    }
    // The SELECT yields one option row for each user present, so the language holds whichever of
    // them logs on. It must run before the client starts, because the session takes the option
    // from the database.
    dbExec(QStringLiteral("INSERT INTO QELUserOption (IDQELUser, Category, Name, OptValue) "
                          "SELECT ID, 'QELLanguage', 'QELLanguage', '%1' FROM QELUser")
               .arg(language()));
    // A fixture that has work to do on the database first overrides logsOnInSetUp to return false,
    // and then calls startClient and logOn itself.
    if (logsOnInSetUp())
        startAndLogOn();
}

int ClientTest::language() const
{
    return kEnglish;
}

void ClientTest::TearDown()
{
    if (m_program) {
        // The program's own shut-down; changes left unsaved are dropped (the
        // question's No in any of the program's languages).
        for (int i = 0; i < 8; ++i)
            screen.handle(QStringLiteral("closing"), [this](QWidget* box) {
                // The handlers are put in place before the shut-down begins, because the questions
                // appear while that call is still running. A box without any of these buttons is
                // reported as a failure and dismissed with Escape, so that it can't block the
                // closing.
                for (const char* no : {"No", "Ei", "Nē"})
                    if (QAbstractButton* b = Screen::button(box, QString::fromUtf8(no))) {
                        screen.click(b);
                        return;
                    }
                ADD_FAILURE() << "a message while closing: " << box->windowTitle().toStdString();
                screen.key(Qt::Key_Escape);
            });
        // A client that got as far as its main window is ended through the shell's hook. One still
        // at the logon, for example after a failed logOn, is ended by closing that window.
        if (mainWindow()) {
            if (UIGlobal::hooks().shutDown)
                UIGlobal::hooks().shutDown();
        } else if (QELLogon* logon = m_program->logon(); logon && !logon->isUnloaded()) {
            logon->close();
        }
        // The wait looks into m_program, so it has to come before the reset below.
        EXPECT_TRUE(screen.waitFor([this] { return !m_program->logon() || m_program->logon()->isUnloaded(); }))
            << "the program did not end";
        m_program.reset();
        Screen::settle();
        // Objects released with deleteLater are normally destroyed only when control returns to an
        // event loop. Delivering those events here destroys them before the next test starts.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Read after the shut-down, so that messages raised while closing count as well.
    for (const QString& box : screen.unplanned())
        ADD_FAILURE() << "a message the test did not expect: " << box.toStdString();
    DataTest::TearDown();
}

void ClientTest::startClient()
{
    m_program = std::make_unique<ClientProgram>();
    QStringList arguments;
    if (onServer())
        arguments << m_source;
    // A value means that the program already ended, and is its exit code; an empty optional means
    // that it goes on running.
    const std::optional<int> ended = m_program->start(arguments);
    ASSERT_FALSE(ended.has_value()) << "the program ended at its start with " << ended.value_or(0);
    ASSERT_TRUE(screen.waitFor([this] { return m_program->logon() && m_program->logon()->isVisible(); }))
        << "no logon window";
}

void ClientTest::logOn(const QString& user, const QString& password)
{
    QELLogon* logon = m_program->logon();
    ASSERT_TRUE(logon);
    // The boxes by their labels, as the user finds them.
    const auto boxOf = [logon](const QString& caption) -> QLineEdit* {
        // A caption such as "&User name:" loses its mnemonic mark and then matches "User". The
        // label's buddy is the edit box; a buddy of another type gives null, which the assertions
        // below report.
        for (QLabel* label : logon->findChildren<QLabel*>())
            if (label->isVisible() && label->text().remove(QLatin1Char('&')).startsWith(caption, Qt::CaseInsensitive))
                return qobject_cast<QLineEdit*>(label->buddy());
        return nullptr;
    };
    QLineEdit* userBox = boxOf(QStringLiteral("User"));
    QLineEdit* passwordBox = boxOf(QStringLiteral("Password"));
    ASSERT_TRUE(userBox) << "no user box";
    ASSERT_TRUE(passwordBox) << "no password box";
    screen.click(userBox);
    // Selecting everything first makes the typed name replace one that the logon window may have
    // filled in.
    screen.key(Qt::Key_A, Qt::ControlModifier);
    screen.type(user);
    screen.click(passwordBox);
    screen.type(password);
    screen.key(Qt::Key_Return);
    ASSERT_TRUE(screen.waitFor([this] { return mainWindow() && mainWindow()->isVisible(); })) << "no main window";
    ASSERT_TRUE(screen.waitFor([this] { return navigatorTree() && navigatorTree()->topLevelItemCount() > 0; }))
        << "the navigator stays empty";
    // What the logon said (a notice of the demo database) is the logon's
    // business; the scenarios start from here.
    logonBoxes = screen.takeBoxes();
    m_loggedOn = true;
}

// On success the menu is left open and handed out through `shown`, because the caller has to click
// the entry inside it. On failure `shown` isn't written and the menus tried have been sent Escape.
QAction* ClientTest::windowMenuEntry(const QString& title, QMenu** shown)
{
    // The Window menu lists the open windows ("1 Navigator"); it stands near
    // the end of the menu bar.
    const QStringList titles = Screen::menuTitles(mainWindow());
    for (qsizetype i = titles.size() - 1; i >= 0; --i) {
        QMenu* menu = screen.openMenu(mainWindow(), titles[i]);
        for (QAction* a : menu ? menu->actions() : QList<QAction*>())
            if (a->isVisible() && a->text().endsWith(QLatin1Char(' ') + title)) {
                *shown = menu;
                return a;
            }
        screen.key(Qt::Key_Escape);
    }
    return nullptr;
}

void ClientTest::startAndLogOn()
{
    startClient();
    // An assertion that fails in startClient leaves only that function. Without this check logOn
    // would go on with no logon window.
    ASSERT_FALSE(HasFatalFailure());
    logOn();
}

// Each folder is clicked in the tree, or double-clicked in the list when the tree shows no such
// node; then the item is double-clicked in the list. The window returned may have been open
// before; newWindow is the one that insists on a new one. Null means that nothing was opened.
QMdiSubWindow* ClientTest::openFromNavigator(const QStringList& folders, const QString& item)
{
    QTreeWidget* tree = navigatorTree();
    QListWidget* list = navigatorList();
    if (!tree || !list)
        return nullptr;
    // The navigator to the front, through the Window menu, when another
    // window lies over it.
    QMdiSubWindow* navigator = navigatorWindow();
    if (navigator && area()->activeSubWindow() != navigator) {
        QMenu* menu = nullptr;
        QAction* entry = windowMenuEntry(navigator->windowTitle(), &menu);
        if (!entry) {
            ADD_FAILURE() << "the Window menu does not list the navigator";
            return nullptr;
        }
        screen.click(menu, menu->actionGeometry(entry).center());
        screen.waitFor([&] { return area()->activeSubWindow() == navigator; });
    }
    for (const QString& folder : folders) {
        const auto inTree = tree->findItems(folder, Qt::MatchFixedString | Qt::MatchRecursive);
        QPoint at(-1, -1);
        // Several nodes can bear the same text. The first one with a point on the screen is used;
        // (-1, -1) stands for a node that can't be clicked.
        for (QTreeWidgetItem* n : inTree)
            if (at == QPoint(-1, -1))
                at = Screen::cellPoint(tree, tree->indexFromItem(n));
        if (at != QPoint(-1, -1)) {
            screen.click(tree->viewport(), at);
            continue;
        }
        const auto inList = list->findItems(folder, Qt::MatchFixedString);
        if (inList.isEmpty() || Screen::cellPoint(list, list->indexFromItem(inList.front())) == QPoint(-1, -1)) {
            ADD_FAILURE() << "no folder " << folder.toStdString() << " in view";
            return nullptr;
        }
        screen.doubleClick(list->viewport(), Screen::cellPoint(list, list->indexFromItem(inList.front())));
    }
    const auto found = list->findItems(item, Qt::MatchFixedString);
    if (found.isEmpty()) {
        QStringList listed;
        for (int i = 0; i < list->count(); ++i)
            listed << list->item(i)->text();
        ADD_FAILURE() << "no item " << item.toStdString() << " in the navigator's list: "
                      << listed.join(QStringLiteral(" | ")).toStdString();
        return nullptr;
    }
    screen.doubleClick(list->viewport(), Screen::cellPoint(list, list->indexFromItem(found.front())));
    // The form's window, new or brought forward, becomes the active one.
    QMdiSubWindow* opened = nullptr;
    screen.waitFor([&] {
        QMdiSubWindow* active = area()->activeSubWindow();
        // The navigator stays active until the form appears, so the window that holds the list is
        // ruled out.
        if (active && active->isVisible() && !active->isAncestorOf(list))
            opened = active;
        return opened != nullptr;
    });
    return opened;
}

// `before` must be taken ahead of the action that opens the window. If an existing window is
// merely brought forward, the wait runs out and the result is null.
QMdiSubWindow* ClientTest::newWindow(const QList<QMdiSubWindow*>& before)
{
    QMdiSubWindow* opened = nullptr;
    screen.waitFor([&] {
        QMdiSubWindow* active = area() ? area()->activeSubWindow() : nullptr;
        if (active && !before.contains(active) && active->isVisible())
            opened = active;
        return opened != nullptr;
    });
    return opened;
}

// `rows` is set as soon as the list window is open, even when null is returned because no row
// arrived. It stays untouched when the window itself didn't open.
QMdiSubWindow* ClientTest::openInvoiceList(QAbstractItemView*& rows)
{
    QMdiSubWindow* list = openFromNavigator({QStringLiteral("Sales")}, QStringLiteral("Sales invoices (list)"));
    if (!list)
        return nullptr;
    rows = Screen::views(list).value(0);
    if (!rows || !screen.waitFor([&] { return rows->model()->rowCount() > 0; }))
        return nullptr;
    return list;
}

QMdiSubWindow* ClientTest::openInvoice(const QString& number)
{
    QMdiSubWindow* list = openFromNavigator({QStringLiteral("Sales")}, QStringLiteral("Sales invoices (list)"));
    if (!list)
        return nullptr;
    QAbstractItemView* rows = Screen::views(list).value(0);
    const auto [row, column] = Screen::find(rows, number);
    if (row < 0) {
        ADD_FAILURE() << "the invoice " << number.toStdString() << " is not in the list";
        return nullptr;
    }
    const QList<QMdiSubWindow*> before = Screen::subWindows(area());
    if (!screen.doubleClickCell(rows, row, column)) {
        ADD_FAILURE() << "the invoice " << number.toStdString() << " is not in view";
        return nullptr;
    }
    QMdiSubWindow* doc = newWindow(before);
    // The window can be active before its record is loaded, so the header's Number field is
    // awaited. The window is returned even if that number never shows.
    if (doc)
        screen.waitFor([&] { return field(headerOf(doc), QStringLiteral("Number")) == number; });
    return doc;
}

bool ClientTest::tabTo(QAbstractItemView* head, const QString& label)
{
    const auto there = [&] { return Screen::hasFocusWithin(head) && currentField(head) == label; };
    // Tabbing forward stops at the field or once the focus has left the header. In the second case
    // Shift+Tab goes back from there, which also reaches fields that lie before the starting cell.
    if (screen.pressUntil(Qt::Key_Tab, {}, [&] { return there() || !Screen::hasFocusWithin(head); }) && there())
        return true;
    return screen.pressUntil(Qt::Key_Tab, Qt::ShiftModifier, there);
}

void ClientTest::typeIntoCell(QAbstractItemView* grid, int row, const QString& caption, const QString& text)
{
    const int column = Screen::column(grid, caption);
    ASSERT_GE(column, 0) << caption.toStdString();
    ASSERT_TRUE(screen.clickCell(grid, row, column)) << "row " << row << " " << caption.toStdString();
    screen.type(text);
    screen.key(Qt::Key_Return);
}

// Gives the rows as "A1:2,B7:1", article code and quantity in display order. Rows without an
// article, such as an empty entry line, are left out.
QString ClientTest::shownRows(QAbstractItemView* rows)
{
    const int article = Screen::column(rows, QStringLiteral("Article"));
    const int quantity = Screen::column(rows, QStringLiteral("Quantity"));
    QStringList out;
    for (int r = 0; r < rows->model()->rowCount(); ++r) {
        const QString code = Screen::cellText(rows, r, article);
        if (!code.isEmpty())
            out << code + QLatin1Char(':') + Screen::cellText(rows, r, quantity).trimmed();
    }
    return out.join(QLatin1Char(','));
}

QString ClientTest::invoiceWithThreeRows()
{
    // MIN compares document numbers as text, so the same invoice is picked on every run over the
    // same data.
    return db(QStringLiteral("SELECT MIN(I.DocNo) FROM SDInvoice I WHERE I.DocNo LIKE 'SI-%' AND "
                             "(SELECT COUNT(*) FROM SDInvoiceRow R WHERE R.IDSDInvoice = I.ID) >= 3"));
}

SavedInvoice ClientTest::openSavedInvoice()
{
    SavedInvoice invoice;
    invoice.number = invoiceWithThreeRows();
    invoice.id = invoiceId(invoice.number);
    invoice.window = openInvoice(invoice.number);
    // A function that returns a value can't use ASSERT_TRUE, so a failed opening is recorded and
    // the caller still gets the structure. Tests should check `window` before using it.
    EXPECT_TRUE(invoice.window) << "the invoice " << invoice.number.toStdString() << " did not open";
    invoice.head = headerOf(invoice.window);
    invoice.rows = rowsOf(invoice.window);
    return invoice;
}

QString ClientTest::invoiceId(const QString& number)
{
    return db(QStringLiteral("SELECT ID FROM SDInvoice WHERE DocNo = '%1'").arg(number));
}

QString ClientTest::storedRows(const QString& id)
{
    // The cast drops the decimals, so a stored 2.000 reads "2". SortNo gives the order of the
    // rows, and ID settles ties so that the result is stable.
    return db(QStringLiteral("SELECT A.Code || ':' || CAST(R.Quantity AS INTEGER) FROM SDInvoiceRow R "
                             "JOIN GRArticle A ON A.ID = R.IDGRArticle WHERE R.IDSDInvoice = %1 "
                             "ORDER BY R.SortNo, R.ID")
                  .arg(id));
}

// Accepts both ways a date can come back. A number counts days from 30 December 1899, so 2 gives 1
// January 1900, and a fraction for the time of day is cut off. Otherwise the first ten characters
// are read as yyyy-MM-dd; text that doesn't fit gives an invalid date.
QDate ClientTest::dbDate(const QString& sql)
{
    const QString text = db(sql);
    bool isNumber = false;
    const double days = text.toDouble(&isNumber);
    if (isNumber)
        return QDate(1899, 12, 30).addDays(qint64(days));
    return QDate::fromString(text.left(10), Qt::ISODate);
}

QAbstractItemView* ClientTest::headerOf(QWidget* window)
{
    const QList<QAbstractItemView*> views = Screen::views(window);
    return views.size() >= 1 ? views[0] : nullptr;
}

// A document window is taken to have its header as the first view and its rows as the second. With
// a single view there are no rows and the result is null.
QAbstractItemView* ClientTest::rowsOf(QWidget* window)
{
    const QList<QAbstractItemView*> views = Screen::views(window);
    return views.size() >= 2 ? views[1] : nullptr;
}

QModelIndex ClientTest::fieldCell(QAbstractItemView* head, const QString& label)
{
    const auto [row, column] = Screen::find(head, label);
    if (row < 0)
        return QModelIndex();
    // The header is a grid of captions with each value in the next column: a label found in column
    // 2 has its value in column 3.
    return head->model()->index(row, column + 1);
}

QString ClientTest::field(QAbstractItemView* head, const QString& label)
{
    const QModelIndex cell = fieldCell(head, label);
    // A missing label gives a text that no real value equals, so a comparison fails with the
    // label's name in its message.
    return cell.isValid() ? cell.data(Qt::DisplayRole).toString() : QStringLiteral("<no field %1>").arg(label);
}

QString ClientTest::currentField(QAbstractItemView* head)
{
    const QModelIndex current = head ? head->currentIndex() : QModelIndex();
    // The reverse of fieldCell: the caption is read from the cell to the left, so column 0 can't
    // hold a value.
    if (!current.isValid() || current.column() == 0)
        return QString();
    return current.siblingAtColumn(current.column() - 1).data(Qt::DisplayRole).toString().trimmed();
}

double ClientTest::number(const QString& shown)
{
    QString t = shown.trimmed();
    // The comma is taken as a thousands separator, as in English display: "1,234.50" becomes
    // 1234.5. Plain and no-break spaces are dropped too. Text that isn't a number gives NaN, which
    // equals nothing, so a comparison with it fails.
    t.remove(QLatin1Char(',')).remove(QLatin1Char(' ')).remove(QChar(0x00A0));
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok ? v : std::nan("");
}

QMainWindow* ClientTest::mainWindow() const
{
    return m_program ? m_program->mainWindow() : nullptr;
}

QMdiArea* ClientTest::area() const
{
    QMainWindow* m = mainWindow();
    return m ? m->findChild<QMdiArea*>() : nullptr;
}

QMdiSubWindow* ClientTest::navigatorWindow() const
{
    QTreeWidget* tree = navigatorTree();
    // The navigator is recognized by the tree it contains and not by its title, which depends on
    // the language.
    for (QMdiSubWindow* s : area() ? area()->subWindowList() : QList<QMdiSubWindow*>())
        if (tree && s->isAncestorOf(tree))
            return s;
    return nullptr;
}

QTreeWidget* ClientTest::navigatorTree() const
{
    QMdiArea* a = area();
    return a ? a->findChild<QTreeWidget*>() : nullptr;
}

QListWidget* ClientTest::navigatorList() const
{
    QMdiArea* a = area();
    return a ? a->findChild<QListWidget*>() : nullptr;
}

QString ClientTest::statusText() const
{
    QMainWindow* m = mainWindow();
    if (!m)
        return QString();
    // The temporary message comes first, then the visible labels, joined with "|". A test can
    // therefore look for a text without knowing which part of the bar shows it.
    QStringList texts;
    QStatusBar* bar = m->statusBar();
    if (!bar->currentMessage().isEmpty())
        texts << bar->currentMessage();
    for (QLabel* label : bar->findChildren<QLabel*>())
        if (label->isVisible() && !label->text().isEmpty())
            texts << label->text();
    return texts.join(QLatin1Char('|'));
}

}  // namespace acctest
