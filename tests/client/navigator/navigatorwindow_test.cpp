// The navigator window: its place in the area, hiding instead of closing,
// the settings it stores when the program ends, its keys and commands; and
// its look on the demo database in every language.
#include "nav_fixture.h"

#include "client/document/document.h"
#include "client/navigator/navigatorwindow.h"
#include "client/navigator/navtexts.h"
#include "client/shell/logon/logon.h"
#include "shared/appicons.h"
#include "shared/commands.h"
#include "shared/filedialogcontrol.h"
#include "shared/msgbox.h"
#include "shared/plugman.h"
#include "shared/selectoption.h"
#include "shared/settings.h"
#include "shared/templatebuild.h"
#include "shared/uiglobal.h"
#include "shared/uistrings.h"
#include "support/look.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QFont>
#include <QtGui/QImage>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

#include <functional>
#include <optional>
#include <vector>

using namespace qel;
using namespace qel::nav;

namespace {

TEST(NavWindowPlace, FirstPlaceAndStoredPlacesFitTheArea)
{
    const QRect area(0, 0, 1000, 800);
    EXPECT_EQ(QELNavig::defaultPlace(area), QRect(60, 24, 400, 560));
    struct Case {
        const char* what;
        QRect stored;
        QRect fitted;
    };
    const Case cases[] = {
        {"inside stays", QRect(10, 20, 500, 300), QRect(10, 20, 500, 300)},
        {"too narrow: a quarter of the first width", QRect(10, 20, 30, 300), QRect(10, 20, 100, 300)},
        {"too low: a quarter of the first height", QRect(10, 20, 500, 5), QRect(10, 20, 500, 140)},
        {"wider than the area", QRect(0, 0, 5000, 300), QRect(0, 0, 1000, 300)},
        {"beyond the right edge moves in", QRect(900, 20, 400, 300), QRect(600, 20, 400, 300)},
        {"negative places move in", QRect(-50, -70, 400, 300), QRect(0, 0, 400, 300)},
        {"beyond the bottom moves up", QRect(10, 790, 400, 300), QRect(10, 500, 400, 300)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QELNavig::fitPlace(c.stored, area), c.fitted) << c.what;
    // An area elsewhere on a second screen.
    EXPECT_EQ(QELNavig::fitPlace(QRect(0, 0, 400, 300), QRect(1920, 0, 1280, 1024)), QRect(1920, 0, 400, 300));
}

class NavWindowTest : public navtest::NavTest {
protected:
    QELNavig& window()
    {
        Sessions::clear();
        QELDataMap::instance().clear();
        logonAsProgram(m_db);
        m_window = std::make_unique<QELNavig>(m_host);
        m_window->Init();
        return *m_window;
    }
    void TearDown() override
    {
        m_window.reset();
        NavTest::TearDown();
    }
    std::unique_ptr<QELNavig> m_window;
};

TEST_P(NavWindowTest, ClosingHidesUntilTheProgramEndsThenTheSettingsAreStored)
{
    if (IsSkipped())
        return;
    QELSettings& settings = QELSettings::instance();
    settings.Delete(QStringLiteral("ShowNav"));
    settings.Delete(QStringLiteral("NavPlace"));
    QELNavig& w = window();
    EXPECT_TRUE(w.isVisible());
    w.setGeometry(30, 40, 500, 350);
    EXPECT_FALSE(w.close());
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(settings.Value(QStringLiteral("ShowNav"), Variant(QStringLiteral("unset"))), QStringLiteral("unset"));
    ASSERT_TRUE(w.navigator()->tree()->topLevelItemCount() > 0);

    w.setUnloadEnabled(true);
    EXPECT_TRUE(w.close());
    EXPECT_EQ(settings.Value(QStringLiteral("ShowNav")), QStringLiteral("0"));
    EXPECT_EQ(settings.Value(QStringLiteral("NavPlace")), QStringLiteral("30;40;500;350"));
    EXPECT_EQ(w.navigator()->tree()->topLevelItemCount(), 0);   // cleaned up

    // The next start keeps it hidden, at the stored place.
    QELNavig& again = window();
    EXPECT_FALSE(again.isVisible());
    EXPECT_EQ(again.geometry().topLeft(), QPoint(30, 40));
}

TEST_P(NavWindowTest, KeysAndCommandsWhileActive)
{
    if (IsSkipped())
        return;
    QELSettings::instance().setValue(QStringLiteral("ShowNav"), Variant(1));
    QELNavig& w = window();
    w.navigator()->tree()->setCurrentItem(w.navigator()->node(folderKey(m_rows.sales, 1)));
    // Not the active window: the commands are not its.
    QELCommands::instance().Execute(QStringLiteral("cmdFileExport"));
    EXPECT_TRUE(m_host.exports.isEmpty());
    w.setActive(true);
    EXPECT_TRUE(w.navigator()->isFormActive);
    QELCommands::instance().Execute(QStringLiteral("cmdFileExport"));
    EXPECT_EQ(m_host.exports, (QStringList{QStringLiteral("QELTree:%1").arg(m_rows.sales)}));
    w.setActive(false);
    EXPECT_FALSE(w.navigator()->isFormActive);

    // Ctrl+Shift+F4 is not the window's; Ctrl+F4 hides it.
    QTest::keyClick(&w, Qt::Key_F4, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(w.isVisible());
    QTest::keyClick(&w, Qt::Key_F4, Qt::ControlModifier);
    EXPECT_FALSE(w.isVisible());
}

// Import and export go through plug-ins: the program's own host offers
// none yet, so the navigator does not take the commands and they stay grey
// (before, File > Import was enabled on the navigator and did nothing).
TEST_P(NavWindowTest, ImportAndExportStayGreyWithoutAPlugInHost)
{
    if (IsSkipped())
        return;
    QELLogon::Host hub;
    QELLogon logon(hub, &QELSettings::instance());
    LogonHubHost host(logon);
    Sessions::clear();
    QELDataMap::instance().clear();
    logonAsProgram(m_db);
    QELNavig w(host);
    w.Init();
    w.show();
    w.navigator()->tree()->setCurrentItem(w.navigator()->node(folderKey(m_rows.sales, 1)));
    w.setActive(true);
    for (const char* name : {"cmdFileImport", "cmdFileExport"}) {
        const QString command = QString::fromLatin1(name);
        EXPECT_FALSE(w.Handles(command)) << name;
        if (const CommandPtr item = QELCommands::instance().Item(command)) {
            EXPECT_FALSE(item->Enabled) << name;
        }
    }
    EXPECT_TRUE(w.Handles(QStringLiteral("cmdNavigatorToFront")));
    w.setActive(false);
    w.setUnloadEnabled(true);
    w.close();
}

TEST_P(NavWindowTest, OpeningAFormPostsTheHubMessageWithTheChosenShortcut)
{
    if (IsSkipped())
        return;
    QStringList seen;
    QELLogon::Host hub;
    hub.showObject = [&](const ObjectPtr& what, bool copy) {
        const auto form = std::dynamic_pointer_cast<FormObject>(what);
        seen << QStringLiteral("%1:%2").arg(copy ? msg::OpenObjectAgain : msg::OpenObject).arg(form ? form->ShID : 0);
    };
    QELLogon logon(hub, &QELSettings::instance());
    LogonHubHost host(logon);
    Sessions::clear();
    QELDataMap::instance().clear();
    logonAsProgram(m_db);
    QELNavig w(host);
    w.Init();
    w.show();
    QELNavigator* nav = w.navigator();
    nav->tree()->setCurrentItem(nav->node(folderKey(m_rows.sales, 1)));
    QApplication::processEvents();
    QListWidget* list = nav->list();
    const QPoint zeta = list->visualItemRect(list->item(4)).center();
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, zeta);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::ShiftModifier, zeta);
    EXPECT_TRUE(seen.isEmpty());   // the messages run after the navigator's event
    for (int i = 0; i < 5; ++i)
        QCoreApplication::sendPostedEvents();
    EXPECT_EQ(seen, (QStringList{QStringLiteral("1048:%1").arg(m_rows.zeta), QStringLiteral("1049:%1").arg(m_rows.zeta)}));
    w.setUnloadEnabled(true);
    w.close();
}

// Answers the modal windows as they come up, one step each: a step looks
// at the active modal window and answers true when it acted on it.
class ModalSteps {
public:
    using Step = std::function<bool(QWidget*)>;
    explicit ModalSteps(std::vector<Step> steps) : m_steps(std::move(steps))
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal && m_next < m_steps.size() && m_steps[m_next](modal))
                ++m_next;
        });
        m_timer.start();
    }
    bool allTaken() const { return m_next == m_steps.size(); }

private:
    std::vector<Step> m_steps;
    std::size_t m_next = 0;
    QTimer m_timer;
};

// The chooser: the entry by arrow keys from the top, then Enter.
ModalSteps::Step chooseEntry(const QString& entry)
{
    return [entry](QWidget* modal) {
        auto* chooser = qobject_cast<frmSelectOption*>(modal);
        if (!chooser || !chooser->isVisible())
            return false;
        QListWidget* list = chooser->optionList();
        const auto found = list->findItems(entry, Qt::MatchExactly);
        if (found.isEmpty()) {
            QStringList offered;
            for (int i = 0; i < list->count(); ++i)
                offered << list->item(i)->text();
            ADD_FAILURE() << "the chooser offers no " << entry.toStdString() << " but " << offered.join(QLatin1Char('|')).toStdString();
            chooser->reject();
            return true;
        }
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Home);
        for (int i = 0; i < list->row(found.constFirst()); ++i)
            QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Return);
        return true;
    };
}

// A message box: its text kept, the button of that caption clicked.
ModalSteps::Step clickInBox(const QString& caption, QString* text)
{
    return [caption, text](QWidget* modal) {
        auto* box = qobject_cast<frmMsgBox*>(modal);
        if (!box || !box->isVisible())
            return false;
        for (QLabel* label : box->findChildren<QLabel*>())
            *text += label->text() + QLatin1Char('\n');
        for (QPushButton* button : box->findChildren<QPushButton*>())
            if (button->text() == caption) {
                QTest::mouseClick(button, Qt::LeftButton);
                return true;
            }
        ADD_FAILURE() << "the box has no button " << caption.toStdString();
        box->reject();
        return true;
    };
}

// The navigator's rows through the shipped table-files plug-in, the user's
// way: the item of a pop-up menu, the chooser where two plug-ins fit, the
// file, the counts asked before anything is saved (No leaves the database
// as it was, Yes saves); the navigator shows the new rows and the database
// holds them.
TEST_P(NavWindowTest, RowsExportedAndImportedThroughThePlugIn)
{
    if (IsSkipped())
        return;
    // A second import plug-in, so the chooser is asked.
    QTemporaryDir more;
    ASSERT_TRUE(QFile::link(QStringLiteral(QEL_SHIPPED_PLUGINS "/qel-table-files"), more.filePath(QStringLiteral("qel-table-files"))));
    {
        QFile d(more.filePath(QStringLiteral("second.qelplugin")));
        ASSERT_TRUE(d.open(QIODevice::WriteOnly));
        d.write("[Plugin]\nName=second\nKind=4\nTypes=QELShortcut,QELTree\nProgram=qel-table-files\nProtocol=1.0\n"
                "Description=Second navigator file\nFileFilter=Table data (*.qeldata)|*.qeldata\n");
    }
    UIStrings::setUILanguage(lang::English);
    clsPlugMan man;
    ASSERT_TRUE(man.Create({QStringLiteral(QEL_SHIPPED_PLUGINS), more.path()}));
    clsPlugMan::setProgram(&man);
    QString givenFile;   // what the file dialog answers
    std::vector<filedialog::Kind> asked;
    filedialog::chooser() = [&](const filedialog::Request& r) {
        asked.push_back(r.kind);
        return filedialog::Answer{{givenFile}, r.filterIndex};
    };
    struct Back {
        ~Back()
        {
            clsPlugMan::setProgram(nullptr);
            filedialog::chooser() = &filedialog::showChooser;
        }
    } back;

    QELLogon::Host hub;
    QELLogon logon(hub, &QELSettings::instance());
    LogonHubHost host(logon);
    Sessions::clear();
    QELDataMap::instance().clear();
    logonAsProgram(m_db);
    QELNavig w(host);
    w.Init();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.setActive(true);
    QELNavigator* nav = w.navigator();
    int wanted = 0;   // the menu item the user picks
    nav->setMenuRunner([&](QMenu* menu, const QPoint&) {
        QAction* item = menu == nav->treeMenu() ? nav->treeAction(wanted) : nav->listAction(wanted);
        ASSERT_TRUE(item && item->isEnabled()) << wanted;
        item->trigger();
    });
    // The user comes back to the navigator after each dialog.
    const auto backToNavigator = [&] {
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        w.setActive(true);
    };
    const auto clickFolder = [&](int32_t id, Qt::MouseButton button) {
        backToNavigator();
        nav->tree()->expandAll();
        QApplication::processEvents();
        QTreeWidgetItem* node = nav->node(folderKey(id, 1));
        ASSERT_TRUE(node);
        nav->tree()->scrollToItem(node);
        const QPoint at = nav->tree()->visualItemRect(node).center();
        ASSERT_EQ(nav->tree()->itemAt(at), node) << at.x() << "," << at.y();
        // A right click selects the node and shows its menu; a left click selects it.
        if (button == Qt::RightButton)
            nav->treeContextMenu(at);
        else
            nav->tree()->setCurrentItem(node);
        QApplication::processEvents();
    };
    const auto nameOf = [&](const char* table, int32_t id) {
        return rawText(QStringLiteral("SELECT Name FROM %1 WHERE ID = %2").arg(QLatin1String(table)).arg(id));
    };
    const QString zetaName = nameOf("QELShortcut", m_rows.zeta);
    const QString salesName = nameOf("QELTree", m_rows.sales);
    const QString ordersName = nameOf("QELTree", m_rows.orders);
    const QString shortcutFile = QDir(m_dir.path()).filePath(QStringLiteral("shortcut.qeldata"));
    const QString folderFile = QDir(m_dir.path()).filePath(QStringLiteral("folder.qeldata"));

    // Export: a shortcut from the list's menu, a folder from the tree's:
    // the folder with the folder below it and the shortcuts of both.
    clickFolder(m_rows.sales, Qt::LeftButton);
    QListWidget* list = nav->list();
    ASSERT_EQ(nav->tree()->currentItem(), nav->node(folderKey(m_rows.sales, 1)));
    QListWidgetItem* zeta = nullptr;
    for (int i = 0; i < list->count(); ++i)
        if (const FormObjectPtr form = nav->shortcutOf(list->item(i)); form && form->ShID == m_rows.zeta)
            zeta = list->item(i);
    ASSERT_TRUE(zeta);
    const QString zetaShown = zeta->text();
    wanted = QELNavigator::ItemExport;
    givenFile = shortcutFile;
    backToNavigator();
    nav->listContextMenu(list->visualItemRect(zeta).center());
    givenFile = folderFile;
    clickFolder(m_rows.sales, Qt::RightButton);
    ASSERT_EQ(asked, (std::vector<filedialog::Kind>{filedialog::Kind::SaveFile, filedialog::Kind::SaveFile}));
    const auto contentOf = [](const QString& file) {
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
        return QString::fromUtf8(f.readAll());
    };
    EXPECT_TRUE(contentOf(shortcutFile).contains(zetaName));
    const QString folderText = contentOf(folderFile);
    for (const QString& name : {salesName, ordersName, zetaName})
        EXPECT_TRUE(folderText.contains(name)) << name.toStdString();
    // A shortcut's form goes by its key: its ID means nothing in another database.
    EXPECT_TRUE(folderText.contains(QStringLiteral("IDQELForms>QELForms.QELIndex"))) << folderText.toStdString();
    EXPECT_TRUE(folderText.contains(QStringLiteral("NAVInvoice"))) << folderText.toStdString();

    // The database imported into lacks the key of the company form; the
    // clerk has a rights row of the folder imported into.
    raw(QStringLiteral("UPDATE QELForms SET QELIndex = 'Elsewhere' WHERE ID = %1").arg(m_rows.companyForm));
    const int32_t clerk = addClerk();
    connect()->insertRow(QStringLiteral("QELUTrees"), {"IDQELUser", "IDQELTree", "MakeFolder", "MakeShortC"},
                         {Variant(clerk), Variant(m_rows.spare), Variant(true), Variant(true)});

    // Import into the empty folder: the first time answered No, then Yes.
    const QString inSpare = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE IDQELTree = %2 AND Name = '%3'");
    wanted = QELNavigator::ItemImport;
    for (const char* answer : {"&No", "&Yes"}) {
        SCOPED_TRACE(answer);
        for (const QString& file : {shortcutFile, folderFile}) {
            givenFile = file;
            QString question;
            ModalSteps steps({chooseEntry(QStringLiteral("Table data or CSV file")),
                              clickInBox(QString::fromLatin1(answer), &question)});
            clickFolder(m_rows.spare, Qt::RightButton);
            EXPECT_TRUE(steps.allTaken());
            // The question names the tables by their captions, with their
            // new rows, and the link it could not follow.
            const QStringList expected =
                file == shortcutFile
                    ? QStringList{QStringLiteral("Shortcuts: 1 new")}
                    : QStringList{QStringLiteral("Folders: 2 new"), QStringLiteral("Shortcuts: 3 new"),
                                  QStringLiteral("Shortcuts, IDQELForms: no Forms \"QELCompanyList\"")};
            for (const QString& line : expected)
                EXPECT_TRUE(question.contains(line)) << question.toStdString();
            EXPECT_EQ(question.count(QStringLiteral("QELCompanyList")), file == shortcutFile ? 0 : 1) << question.toStdString();
        }
        const QString count = QString::fromLatin1(answer == std::string("&Yes") ? "1" : "0");
        EXPECT_EQ(rawText(inSpare.arg(QStringLiteral("QELShortcut")).arg(m_rows.spare).arg(zetaName)), count);
        EXPECT_EQ(rawText(inSpare.arg(QStringLiteral("QELTree")).arg(m_rows.spare).arg(salesName)), count);
    }
    // The originals stay where they were.
    EXPECT_EQ(rawText(QStringLiteral("SELECT IDQELTree FROM QELShortcut WHERE ID = %1").arg(m_rows.zeta)),
              QString::number(m_rows.sales));
    // The copy of the folder holds the copy of its sub-folder and its
    // shortcuts; the form found by its key is linked, the other left empty.
    const int32_t salesCopy =
        rawText(QStringLiteral("SELECT ID FROM QELTree WHERE IDQELTree = %1 AND Name = '%2'").arg(m_rows.spare).arg(salesName)).toInt();
    ASSERT_GT(salesCopy, 0);
    const int32_t ordersCopy =
        rawText(QStringLiteral("SELECT ID FROM QELTree WHERE IDQELTree = %1 AND Name = '%2'").arg(salesCopy).arg(ordersName)).toInt();
    ASSERT_GT(ordersCopy, 0);
    EXPECT_EQ(rawText(QStringLiteral("SELECT COUNT(*) FROM QELShortcut WHERE IDQELTree = %1").arg(salesCopy)), QStringLiteral("3"));
    EXPECT_EQ(rawText(QStringLiteral("SELECT IDQELForms FROM QELShortcut WHERE IDQELTree = %1 AND Name = '%2'")
                          .arg(salesCopy)
                          .arg(zetaName)),
              QString::number(m_rows.invoiceForm));
    EXPECT_EQ(rawText(QStringLiteral("SELECT COUNT(*) FROM QELShortcut WHERE IDQELTree = %1 AND IDQELForms IS NULL "
                                     "AND COALESCE(QELIndex, '') = ''")
                          .arg(salesCopy)),
              QStringLiteral("2"));
    // The copies show in the importing user's navigator, built anew after the import.
    clickFolder(ordersCopy, Qt::LeftButton);
    clickFolder(salesCopy, Qt::LeftButton);
    QStringList shown;
    for (int i = 0; i < list->count(); ++i)
        shown << list->item(i)->text();
    EXPECT_TRUE(shown.contains(zetaShown)) << shown.join(QLatin1Char(',')).toStdString();
    w.setActive(false);
    w.setUnloadEnabled(true);
    w.close();
    // And in the navigator of the clerk, who had the folder imported into,
    // with his rights of that folder.
    EXPECT_EQ(rawText(QStringLiteral("SELECT COUNT(*) FROM QELUTrees WHERE IDQELUser = %1 AND IDQELTree IN (%2, %3) "
                                     "AND MakeFolder AND MakeShortC AND NOT DelFolder")
                          .arg(clerk)
                          .arg(salesCopy)
                          .arg(ordersCopy)),
              QStringLiteral("2"));
    open(QStringLiteral("clerk"), QStringLiteral("pw"));
    EXPECT_TRUE(node(salesCopy));
    EXPECT_TRUE(node(ordersCopy));
    select(salesCopy);
    EXPECT_TRUE(listTexts().contains(zetaShown)) << listTexts().join(QLatin1Char(',')).toStdString();
}

// An ordinary user imports a folder tree where his folder rights allow: the
// folders below the first are written under the rights rows the import gives
// the first; where he may not make folders nothing is written.
TEST_P(NavWindowTest, AClerkImportsAFolderTreeWhereHisRightsAllow)
{
    if (IsSkipped())
        return;
    UIStrings::setUILanguage(lang::English);
    clsPlugMan man;
    ASSERT_TRUE(man.Create({QStringLiteral(QEL_SHIPPED_PLUGINS)}));
    std::optional<PlugInDescriptor> importer;
    for (const PlugInDescriptor& d : man.candidates(QStringLiteral("QELShortcut")))
        if (d.kind == plugkind::Import)
            importer = d;
    ASSERT_TRUE(importer);
    const QString file = QDir(m_dir.path()).filePath(QStringLiteral("tree.qeldata"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("table\tQELTree\ncolumns\tID\tName\tIDQELTree\n1\tOuter\t\n2\tInner\t1\n"
                "table\tQELShortcut\ncolumns\tName\tIDQELTree\tType\n"
                "Deep\t2\t1\n");
    }
    const int32_t clerk = addClerk();
    open(QStringLiteral("clerk"), QStringLiteral("pw"));
    const ds::ServerPtr server = QELDataMap::instance().Server(1);
    ASSERT_TRUE(server);
    const QString tree = QStringLiteral("SELECT COUNT(*) FROM QELTree WHERE Name IN ('Outer', 'Inner')");
    struct Case {
        const char* what;
        int32_t folder;
        bool imported;
    };
    const Case cases[] = {
        {"no right to make folders in the registers", m_rows.registers, false},
        {"every right in the orders", m_rows.orders, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlugInObject in(*importer, lang::English);
        in.Parameters()->setItem(QStringLiteral("QELType"), Variant(QStringLiteral("QELShortcut")));
        in.Parameters()->setItem(QStringLiteral("QELTreeID"), Variant(c.folder));
        bool imported = false;
        try {
            imported = in.Import(server->Connection(), file);
        } catch (const Error&) {
            imported = false;
        }
        EXPECT_EQ(imported, c.imported);
        EXPECT_EQ(rawText(tree), c.imported ? QStringLiteral("2") : QStringLiteral("0"));
    }
    const QString outer =
        rawText(QStringLiteral("SELECT ID FROM QELTree WHERE IDQELTree = %1 AND Name = 'Outer'").arg(m_rows.orders));
    const QString inner = rawText(QStringLiteral("SELECT ID FROM QELTree WHERE IDQELTree = %1 AND Name = 'Inner'").arg(outer));
    ASSERT_FALSE(inner.isEmpty());
    EXPECT_EQ(rawText(QStringLiteral("SELECT COUNT(*) FROM QELShortcut WHERE IDQELTree = %1 AND Name = 'Deep'").arg(inner)),
              QStringLiteral("1"));
    // His rows and the administrator's copies of the orders' rows.
    for (const QString& folder : {outer, inner})
        EXPECT_EQ(rawText(QStringLiteral("SELECT COUNT(*) FROM QELUTrees WHERE IDQELTree = %1 AND IDQELUser IN (%2, %3)")
                              .arg(folder)
                              .arg(clerk)
                              .arg(connect()->UserID())),
                  QStringLiteral("2"));
    open(QStringLiteral("clerk"), QStringLiteral("pw"));
    EXPECT_TRUE(node(inner.toInt()));
}

QEL_SERVFUNC_BACKENDS(NavWindowTest);

// The demo database, made once for the program.
QString demoDatabase()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = dir.path() + QStringLiteral("/demo.sqlite");
        createDemoDatabase(p, 1);
        return p;
    }();
    return path;
}

class NavigatorLook : public qeltest::look::LookOf<datatest::DataTest> {
protected:
    void TearDown() override
    {
        Sessions::clear();
        QELDataMap::instance().clear();
        LookOf::TearDown();
    }
};

// The registers and their shortcuts of the demo database, as the
// administrator sees them (at the larger font as a clerk), and the menu of a
// shortcut.
TEST_P(NavigatorLook, TheDemoNavigator)
{
    installDocumentModel();
    const QString db = demoDatabase();
    Sessions::clear();
    QELDataMap::instance().clear();
    logonAsProgram(db, GetParam().large ? QStringLiteral("Clerk") : QStringLiteral("Admin"), QStringLiteral("demo"));
    navtest::FakeHost host;
    QELSettings::instance().Delete(QStringLiteral("LastNode"));
    QELNavig w(host);
    EXPECT_EQ(w.windowIcon().cacheKey(), appicons::window(appicons::Window::Navigator).cacheKey());
    w.Init();
    w.resize(640, 400);
    QELNavigator* nav = w.navigator();
    ASSERT_GT(nav->tree()->topLevelItemCount(), 0);
    QTreeWidgetItem* root = nav->tree()->topLevelItem(0);
    ASSERT_GT(root->childCount(), 0);
    nav->tree()->setCurrentItem(root->child(0));
    ASSERT_GT(nav->list()->count(), 0);
    QApplication::processEvents();
    look(&w, QStringLiteral("navigator"));

    nav->list()->setCurrentRow(0);
    nav->prepareListMenu(nav->list()->item(0));
    nav->listMenu()->adjustSize();
    EXPECT_TRUE(qeltest::look::savePicture(nav->listMenu(), folder(), QStringLiteral("navigator_menu")));
    w.setUnloadEnabled(true);
    w.close();
}

QEL_LOOK_TEST_SUITE(NavigatorLook);

}  // namespace
