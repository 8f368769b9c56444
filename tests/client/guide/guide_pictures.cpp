// The pictures of the user guide, taken from the real client on a copy of the
// demo database. Each test is one step of the guide: it drives the program
// to the window the guide shows and saves that window as "<step>.png" under
// "<QEL_GUIDE_PICTURES>/<language>/" (language from QEL_GUIDE_LANGUAGE: en,
// et, lv or fi). scripts/guide-pictures runs every step in each language the
// guide has; the guide's check compares the pictures the pages name with the
// steps listed here.
#include "client/acceptance/client_fixture.h"

#include "admin/database/database_logon.h"
#include "admin/database/database_page.h"
#include "admin/shell/admin_database.h"
#include "admin/shell/admin_main.h"
#include "admin/shell/database_open.h"
#include "admin/users/users_page.h"
#include "client/data/sessions.h"
#include "client/output/documentreports.h"
#include "client/output/previewwindow.h"
#include "client/output/reportid.h"
#include "client/program/clientprogram.h"
#include "client/shell/logon/logon.h"
#include "shared/commands.h"
#include "shared/uistrings.h"

#include <QtCore/QDir>
#include <QtGui/QImage>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QTreeWidget>

namespace acctest {
namespace {

// The captions a user looks for in the navigator, per language: the folders
// and the start of the shortcuts' texts (the navigator adds the form kind).
struct Words {
    const char* code;
    int language;
    const char* registers;
    const char* sales;
    const char* articles;
    const char* invoices;
};

const Words kWords[] = {
    {"en", qel::lang::English, "Registers", "Sales", "Articles (", "Sales invoices ("},
    {"et", qel::lang::Estonian, "Registrid", "M\u00fc\u00fck", "Artiklid (", "M\u00fc\u00fcgiarved ("},
    {"lv", qel::lang::Latvian, "Re\u0123istri", "P\u0101rdo\u0161ana", "Artikuli (",
     "P\u0101rdo\u0161anas r\u0113\u0137ini ("},
    {"fi", qel::lang::Finnish, "Rekisterit", "Myynti", "Nimikkeet (", "Myyntilaskut ("},
};

const Words& words()
{
    const QString wanted = qEnvironmentVariable("QEL_GUIDE_LANGUAGE", QStringLiteral("en"));
    for (const Words& w : kWords)
        if (wanted == QLatin1String(w.code))
            return w;
    return kWords[0];
}

// Pictures wider than this are scaled down: the guide shows them at page width.
constexpr int kPictureWidth = 1200;

class GuidePictures : public ClientTest {
protected:
    int language() const override { return words().language; }
    bool logsOnInSetUp() const override { return false; }

    void SetUp() override
    {
        ClientTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        startClient();
    }

    // The logon window's two boxes in any language: the password box hides
    // what is typed, the user box is the other one (the data source's list
    // has a box of its own).
    QLineEdit* logonBox(bool password) const
    {
        for (QLineEdit* box : m_program->logon()->findChildren<QLineEdit*>())
            if (box->isVisible() && !qobject_cast<QComboBox*>(box->parentWidget())
                && (box->echoMode() == QLineEdit::Password) == password)
                return box;
        return nullptr;
    }

    void typeUser()
    {
        QLineEdit* user = logonBox(false);
        ASSERT_TRUE(user) << "no user box";
        screen.click(user);
        screen.key(Qt::Key_A, Qt::ControlModifier);
        screen.type(QStringLiteral("Admin"));
    }

    void logOnAsAdmin()
    {
        typeUser();
        ASSERT_FALSE(HasFatalFailure());
        QLineEdit* password = logonBox(true);
        ASSERT_TRUE(password) << "no password box";
        screen.click(password);
        screen.type(QStringLiteral("demo"));
        screen.key(Qt::Key_Return);
        ASSERT_TRUE(screen.waitFor([this] { return mainWindow() && mainWindow()->isVisible(); })) << "no main window";
        ASSERT_TRUE(screen.waitFor([this] { return navigatorTree() && navigatorTree()->topLevelItemCount() > 0; }));
        logonBoxes = screen.takeBoxes();
        m_loggedOn = true;
    }

    // The shortcut whose text starts with `start` in the folder, opened.
    QMdiSubWindow* openShortcut(const char* folder, const char* start)
    {
        const QString folderText = QString::fromUtf8(folder);
        QTreeWidget* tree = navigatorTree();
        const auto found = tree->findItems(folderText, Qt::MatchFixedString | Qt::MatchRecursive);
        if (found.isEmpty()) {
            ADD_FAILURE() << "no folder " << folder;
            return nullptr;
        }
        screen.click(tree->viewport(), Screen::cellPoint(tree, tree->indexFromItem(found.front())));
        QListWidget* list = navigatorList();
        QString item;
        screen.waitFor([&] {
            for (int i = 0; i < list->count() && item.isEmpty(); ++i)
                if (list->item(i)->text().startsWith(QString::fromUtf8(start)))
                    item = list->item(i)->text();
            return !item.isEmpty();
        });
        if (item.isEmpty()) {
            ADD_FAILURE() << "no shortcut " << start << " in " << folder;
            return nullptr;
        }
        return openFromNavigator({}, item);
    }

    // A saved invoice with three rows, opened from the sales invoice list by
    // a double click on its number.
    QMdiSubWindow* openInvoiceWithRows()
    {
        const QString number = invoiceWithThreeRows();
        QMdiSubWindow* list = openShortcut(words().sales, words().invoices);
        if (!list)
            return nullptr;
        QAbstractItemView* rows = Screen::views(list).value(0);
        const auto [row, column] = rows ? Screen::find(rows, number) : std::pair<int, int>(-1, -1);
        const QList<QMdiSubWindow*> before = Screen::subWindows(area());
        if (row < 0 || !screen.doubleClickCell(rows, row, column)) {
            ADD_FAILURE() << "the invoice " << number.toStdString() << " is not in view";
            return nullptr;
        }
        return newWindow(before);
    }

    // Logged on, the sales invoice list open and its first row's partner
    // clicked; the list's rows (null when it failed).
    QAbstractItemView* onFirstPartner()
    {
        logOnAsAdmin();
        if (HasFatalFailure())
            return nullptr;
        QMdiSubWindow* list = openShortcut(words().sales, words().invoices);
        QAbstractItemView* rows = list ? Screen::views(list).value(0) : nullptr;
        if (!rows || !screen.clickCell(rows, 0, 2)) {
            ADD_FAILURE() << "the invoice list shows no partner";
            return nullptr;
        }
        return rows;
    }

    static void picture(QWidget* window, const char* step)
    {
        ASSERT_TRUE(window) << step;
        Screen::settle();
        QImage shot = window->grab().toImage();
        if (shot.width() > kPictureWidth)
            shot = shot.scaledToWidth(kPictureWidth, Qt::SmoothTransformation);
        const QString folder = qEnvironmentVariable("QEL_GUIDE_PICTURES", QStringLiteral(QEL_GUIDE_PICTURES_DEFAULT))
                               + QLatin1Char('/') + QString::fromUtf8(words().code);
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString file = folder + QLatin1Char('/') + QString::fromUtf8(step) + QStringLiteral(".png");
        ASSERT_TRUE(shot.save(file)) << file.toStdString();
    }

    // A modal window the next action brings, pictured and closed with Esc.
    void pictureNextModal(const char* step)
    {
        screen.handle(QString::fromUtf8(step), [this, step](QWidget* window) {
            picture(window, step);
            screen.key(Qt::Key_Escape);
        });
    }

    bool modalPictured()
    {
        const bool seen = screen.waitFor([&] { return !screen.boxes().empty() && !QApplication::activeModalWidget(); });
        screen.takeBoxes();
        return seen;
    }
};

TEST_F(GuidePictures, logon)
{
    typeUser();
    ASSERT_FALSE(HasFatalFailure());
    picture(m_program->logon(), "logon");
}

TEST_F(GuidePictures, main_window)
{
    logOnAsAdmin();
    ASSERT_FALSE(HasFatalFailure());
    picture(mainWindow(), "main_window");
}

TEST_F(GuidePictures, register_list)
{
    logOnAsAdmin();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(openShortcut(words().registers, words().articles));
    picture(mainWindow(), "register_list");
}

TEST_F(GuidePictures, invoice_list)
{
    logOnAsAdmin();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(openShortcut(words().sales, words().invoices));
    picture(mainWindow(), "invoice_list");
}

TEST_F(GuidePictures, invoice)
{
    logOnAsAdmin();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(openInvoiceWithRows());
    picture(mainWindow(), "invoice");
}

// Ctrl+F on the partner of the first invoice in the list: the find dialog.
TEST_F(GuidePictures, find)
{
    ASSERT_TRUE(onFirstPartner());
    pictureNextModal("find");
    screen.key(Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(modalPictured());
}

// Filter by selection on the partner of the first invoice: the list keeps
// that partner's invoices and the status bar says it is filtered.
TEST_F(GuidePictures, filter)
{
    QAbstractItemView* rows = onFirstPartner();
    ASSERT_TRUE(rows);
    const int before = rows->model()->rowCount();
    qel::QELCommands::instance().UserExecute(QStringLiteral("cmdFilterBySel"));
    ASSERT_TRUE(screen.waitFor([&] { return rows->model()->rowCount() < before; }));
    picture(mainWindow(), "filter");
}

// The invoice's own report in the preview, as its print command asks for it.
TEST_F(GuidePictures, print_preview)
{
    logOnAsAdmin();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(openInvoiceWithRows());
    const QString id = invoiceId(invoiceWithThreeRows());
    const qel::DataGlobalsPtr session = qel::Sessions::item(1);
    ASSERT_TRUE(session);
    const auto reports = qel::output::newReportsOf(*session, QStringLiteral("SDInvoice"));
    qel::output::ReportIdRequest request;
    request.type = QStringLiteral("SDInvoice");
    const qel::output::ReportIdAnswer chosen = qel::output::reportIdFor(*session, request);
    ASSERT_NE(chosen.id, 0);
    const qel::output::ReportPtr report = reports->Add(chosen.id);
    ASSERT_TRUE(report);
    report->setSelection(QStringLiteral("{SDInvoice.ID}=") + id);
    report->PreView(1);
    ASSERT_TRUE(screen.waitFor([&] { return !qel::output::PreviewWindow::openPreviews().empty(); }));
    picture(mainWindow(), "print_preview");
}

// The administration program's window on the demo database, with the pages
// its program puts on the database and users tabs.
class GuideAdminPictures : public GuidePictures {
protected:
    void SetUp() override
    {
        ClientTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        qel::admin::installDatabaseLogon();
        qel::AdminUIStrings::InitUIStrings();
        qel::AdminUIStrings::setUILanguage(words().language);
        qel::admin::AdminDatabase& admin = qel::admin::AdminDatabase::instance();
        m_window = std::make_unique<qel::admin::AdminMainWindow>(admin);
        m_window->setPage(qel::admin::admintab::Database, new qel::admin::DatabasePage(admin));
        m_users = new qel::admin::UsersPage(admin);
        m_window->setPage(qel::admin::admintab::Users, m_users);
        qel::admin::OpenRequest r;
        r.source = m_source;
        r.user = QStringLiteral("Admin");
        r.password = QStringLiteral("demo");
        r.language = words().language;
        ASSERT_EQ(qel::admin::openDatabase(admin, r), QString());
        m_window->setLanguage();
        m_window->resize(1000, 640);
        m_window->show();
        screen.waitFor([&] { return m_window->isVisible(); });
    }
    void TearDown() override
    {
        m_window.reset();
        qel::admin::AdminDatabase::instance().close();
        ClientTest::TearDown();
    }

    std::unique_ptr<qel::admin::AdminMainWindow> m_window;
    qel::admin::UsersPage* m_users = nullptr;
};

TEST_F(GuideAdminPictures, admin_database)
{
    picture(m_window.get(), "admin_database");
}

// The users page with the demo clerk chosen.
TEST_F(GuideAdminPictures, admin_users)
{
    m_window->chooseTab(qel::admin::admintab::Users);
    ASSERT_EQ(m_window->currentTab(), qel::admin::admintab::Users);
    const auto clerk = m_users->list()->findItems(QStringLiteral("Clerk"), Qt::MatchFixedString | Qt::MatchRecursive);
    ASSERT_FALSE(clerk.isEmpty());
    screen.click(m_users->list()->viewport(),
                 Screen::cellPoint(m_users->list(), m_users->list()->indexFromItem(clerk.front())));
    picture(m_window.get(), "admin_users");
}

}  // namespace
}  // namespace acctest
