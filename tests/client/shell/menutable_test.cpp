#include "client/shell/mainwin/menutable.h"

#include "client/data/datahooks.h"
#include "client/shell/shellservices.h"
#include "shared/bug_fixture.h"
#include "shared/commands.h"
#include "shared/keys.h"
#include "shared/uistrings.h"
#include "support/look.h"

#include <QtCore/QDir>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMenuBar>

using namespace qel;

namespace {

constexpr int16_t kCtrl = keys::shift::Ctrl;
constexpr int16_t kShift = keys::shift::Shift;
constexpr int16_t kAlt = keys::shift::Alt;

class MenuTableTest : public qeltest::BugFixture {
protected:
    void SetUp() override
    {
        BugFixture::SetUp();
        languageBefore = UIStrings::UILanguage();
        UIStrings::setUILanguage(lang::English);
        QELCommands::instance().Clear();
        QELCommands::instance().setHotkeyReader({});
    }
    void TearDown() override
    {
        menus.clear();
        QELCommands::instance().Clear();
        QELCommands::instance().setHotkeyReader({});
        UIStrings::setUILanguage(languageBefore);
        BugFixture::TearDown();
    }
    void build(const MenuConditions& conditions)
    {
        menus.build(*window.menuBar(), MenuTable::builtIn(), conditions);
    }
    static MenuConditions allOn() { return {true, true, true, true, true, true}; }
    // The visible texts of a menu's items, separators as "-".
    QStringList texts(const QString& group) const
    {
        QStringList out;
        for (QAction* a : menus.menu(group)->actions())
            out << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return out;
    }

    int languageBefore = 0;
    QMainWindow window;
    MainMenus menus;
};

class Target : public IQELCommands {
public:
    bool Execute(const QString& command, Args&) override
    {
        ran << command;
        return true;
    }
    int32_t QueryID() override { return id; }
    int32_t id = QELCommands::instance().tID();
    QStringList ran;
};


// Every command of the table is registered with its number; those with a menu
// item have one in their group's menu, the others are listed as menu-less.
TEST_F(MenuTableTest, EveryCommandHasItsItemOrIsMenuLess)
{
    build(allOn());
    QELCommands& commands = QELCommands::instance();
    int seen = 0;
    QString group;
    QString sub;   // the submenu the items go into, or none
    for (const MenuTableRow& row : MenuTable::builtIn()) {
        if (row.kind == MenuTableRow::Kind::Group || row.kind == MenuTableRow::Kind::SubmenuEnd)
            sub.clear();
        if (row.kind == MenuTableRow::Kind::Group)
            group = row.group;
        if (row.kind == MenuTableRow::Kind::Submenu)
            sub = row.group;
        if (row.kind != MenuTableRow::Kind::Item && row.kind != MenuTableRow::Kind::Command)
            continue;
        ++seen;
        SCOPED_TRACE(row.command.toStdString());
        const CommandPtr c = commands.Item(row.command);
        ASSERT_TRUE(c);
        EXPECT_EQ(c->idCmd, row.index);
        EXPECT_EQ(commands.Item(Variant(int32_t(row.index))), c);
        QAction* item = menus.item(row.command);
        if (row.kind == MenuTableRow::Kind::Item) {
            ASSERT_TRUE(item);
            const QMenu* holder = sub.isEmpty() ? menus.menu(group) : menus.menu(group)->findChild<QMenu*>(sub);
            ASSERT_TRUE(holder) << sub.toStdString();
            EXPECT_TRUE(holder->actions().contains(item));
            EXPECT_EQ(c->Category, QStringLiteral("Menu.") + group);
            EXPECT_FALSE(menus.menuLess().contains(row.command));
        } else {
            EXPECT_FALSE(item);
            EXPECT_TRUE(c->Category.isEmpty());
            EXPECT_TRUE(c->LCategory.isEmpty());
            EXPECT_TRUE(menus.menuLess().contains(row.command));
        }
    }
    EXPECT_EQ(seen, 103);
    EXPECT_EQ(commands.Count(), 103);
    EXPECT_EQ(commands.Item(QStringLiteral("cmdFileImport"))->LCategory, QStringLiteral("Menu.File"));
    // The menu bar's groups in order; the Programs menu waits for its scripts.
    QStringList titles;
    for (QAction* a : window.menuBar()->actions())
        if (a->isVisible())
            titles << a->text();
    EXPECT_EQ(titles, QStringList({"&File", "&Edit", "&View", "&Data", "D&ocument", "&Tools", "&Window", "&Help"}));
}

// Captions carry the key text after a tab; keys marked for the focused
// control show in the caption but are not claimed by the registry.
TEST_F(MenuTableTest, CaptionsAndKeys)
{
    build(allOn());
    QELCommands& commands = QELCommands::instance();
    EXPECT_EQ(texts(QStringLiteral("FileGroup")),
              QStringList({"&Import...", "&Export...", "Send to e-&mail...", "-", "&Print...\tCtrl+Shift+P",
                           "Print Pre&view...\tCtrl+Shift+E", "Print Set&up...", "-", "&Change password...", "-",
                           "E&xit"}));
    EXPECT_EQ(menus.item(QStringLiteral("cmdEditCopy"))->text(), QStringLiteral("&Copy\tCtrl+C"));
    EXPECT_TRUE(commands.keyBindings(67, kCtrl).isEmpty());
    EXPECT_EQ(commands.keyBindings(80, kCtrl | kShift), QStringList({"cmdFilePrint"}));
    EXPECT_EQ(commands.keyBindings(80, kCtrl), QStringList({"cmdFilePrintFast"}));
    EXPECT_EQ(menus.item(QStringLiteral("cmdViewFormProps"))->text(), QStringLiteral("&Properties...\tAlt+Return"));
    // Menu-less commands without text have none.
    EXPECT_TRUE(commands.Item(QStringLiteral("cmd_NextPane"))->Caption().isEmpty());
    EXPECT_EQ(commands.keyBindings(117, 0), QStringList({"cmd_NextPane"}));
}

// The rows that depend on the start-up state.
TEST_F(MenuTableTest, ConditionalRows)
{
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on ? "conditions on" : "conditions off");
        QELCommands::instance().Clear();
        menus.clear();
        window.menuBar()->clear();
        // The program's handlers of the two items (the rows' state shows once a target handles them).
        Target handler;
        for (const char* name : {"cmdToolsDesign", "cmdHelpHelp"})
            QELCommands::instance().AddTarget(QLatin1String(name), handler);
        build(on ? allOn() : MenuConditions{});
        QELCommands& commands = QELCommands::instance();
        EXPECT_EQ(bool(commands.Item(QStringLiteral("cmdDataEdit"))), on);
        EXPECT_EQ(commands.keyBindings(77, kCtrl).isEmpty(), !on);
        EXPECT_EQ(bool(commands.Item(QStringLiteral("cmdToolsTranslate"))), on);
        EXPECT_EQ(bool(menus.item(QStringLiteral("cmdToolsTestScripts"))), on);
        EXPECT_EQ(texts(QStringLiteral("ToolsGroup")).last(),
                  on ? QStringLiteral("Scr&ipt testing") : QStringLiteral("Sav&e Form as..."));
        EXPECT_EQ(menus.item(QStringLiteral("cmdToolsDesign"))->isEnabled(), on);
        // Without the help file the item stays, disabled and without its key.
        QAction* help = menus.item(QStringLiteral("cmdHelpHelp"));
        ASSERT_TRUE(help);
        EXPECT_EQ(help->isEnabled(), on);
        EXPECT_EQ(help->text(), on ? QStringLiteral("&Help\tF1") : QStringLiteral("&Help"));
        EXPECT_EQ(commands.keyBindings(112, 0).isEmpty(), !on);
        // A row enabled in the table with nothing to carry it out is grey.
        EXPECT_FALSE(menus.item(QStringLiteral("cmdEditUndo"))->isEnabled());
        EXPECT_FALSE(menus.item(QStringLiteral("cmdFileExit"))->isEnabled());
        commands.RemoveTargets(handler);
    }
}

// The conditions after the logon come from what the session read: the
// NoAutoEdit setting, the right to save form definitions (bit 1 of the tool
// rights, whatever the other bits, which also brings the translator), the
// -t s switch.
TEST(MenuConditionsTest, AfterLogonFollowsTheSession)
{
    struct Case {
        bool noAutoEdit;
        int32_t toolRights;
        bool testScripts;
        MenuConditions expected;
    };
    const std::vector<Case> cases{
        {false, 0, false, {false, false, false, false, false}},
        {true, 0, false, {true, false, false, false, false}},
        {false, 1, false, {false, true, true, false, false}},
        {false, 2 | 4, false, {false, false, false, false, false}},
        {false, -1, true, {false, true, true, true, false}},
    };
    DataProgramValues& values = dataProgramValues();
    const DataProgramValues before = values;
    const bool scriptsBefore = shellValues().testScriptsMenu;
    for (const Case& c : cases) {
        values.NoAutoEdit = c.noAutoEdit;
        values.UserToolRights = c.toolRights;
        shellValues().testScriptsMenu = c.testScripts;
        const MenuConditions got = MenuConditions::afterLogon();
        SCOPED_TRACE(c.toolRights);
        EXPECT_EQ(got.noAutoEdit, c.expected.noAutoEdit);
        EXPECT_EQ(got.designRight, c.expected.designRight);
        EXPECT_EQ(got.translator, c.expected.translator);
        EXPECT_EQ(got.testScripts, c.expected.testScripts);
        EXPECT_EQ(got.helpFile, c.expected.helpFile);
    }
    values = before;
    shellValues().testScriptsMenu = scriptsBefore;
}

// A user's stored key reaches a menu command without a built-in key and shows
// in its caption; commands with a built-in key keep theirs.
TEST_F(MenuTableTest, UserHotKeysShowInCaptions)
{
    QStringList asked;
    QELCommands::instance().setHotkeyReader([&](const QString& section, const QString& key) {
        asked << section + QLatin1Char('/') + key;
        return key == QLatin1String("cmdFileImport") || key == QLatin1String("cmdFilePrint")
                       || key == QLatin1String("cmdWindowClose")
                   ? QStringLiteral("73,6")
                   : QString();
    });
    build(allOn());
    EXPECT_EQ(menus.item(QStringLiteral("cmdFileImport"))->text(), QStringLiteral("&Import...\tCtrl+Alt+I"));
    EXPECT_EQ(QELCommands::instance().keyBindings(73, kCtrl | kAlt), QStringList({"cmdFileImport"}));
    EXPECT_EQ(menus.item(QStringLiteral("cmdFilePrint"))->text(), QStringLiteral("&Print...\tCtrl+Shift+P"));
    EXPECT_TRUE(asked.contains(QStringLiteral("Hotkey.Menu.FileGroup/cmdFileImport")));
    // Keys for the focused control and menu-less commands read no user key.
    EXPECT_FALSE(asked.contains(QStringLiteral("Hotkey.Menu.EditGroup/cmdEditCopy")));
    for (const QString& a : asked)
        EXPECT_FALSE(a.endsWith(QLatin1String("/cmdWindowClose"))) << a.toStdString();
}

// The registry's state reaches the items, a click runs the command, and the
// texts follow the menu language.
TEST_F(MenuTableTest, ItemsFollowTheRegistryAndTheLanguage)
{
    build(allOn());
    QELCommands& commands = QELCommands::instance();
    Target target;
    commands.AddTarget(QStringLiteral("cmdDataSave"), target);
    QAction* save = menus.item(QStringLiteral("cmdDataSave"));
    EXPECT_FALSE(save->isEnabled());
    commands.Enable(QStringLiteral("cmdDataSave"), true);
    EXPECT_TRUE(save->isEnabled());
    save->trigger();
    EXPECT_EQ(target.ran, QStringList({"cmdDataSave"}));
    commands.Check(QStringLiteral("cmdDataSave"), true);
    EXPECT_TRUE(save->isChecked());
    commands.RemoveTargets(target);

    UIStrings::setUILanguage(lang::Estonian);
    menus.recaption();
    EXPECT_EQ(menus.menu(QStringLiteral("FileGroup"))->title(), QStringLiteral("&Fail"));
    EXPECT_EQ(menus.item(QStringLiteral("cmdFileImport"))->text(), QStringLiteral("&Impordi..."));
    EXPECT_EQ(commands.Item(QStringLiteral("cmdFileImport"))->LCategory,
              UIStrings::GetUIString(199) + QStringLiteral(".Fail"));
    EXPECT_TRUE(menus.item(QStringLiteral("cmdFilePrint"))->text().endsWith(QLatin1String("\tCtrl+Shift+P")));
}

// The items between "sub" and "endsub" are a submenu of their group, its
// title in the user's language; the items after it are the group's again.
TEST_F(MenuTableTest, SubmenuHoldsItsItems)
{
    const auto rows = MenuTable::parse("group\tViewGroup\t231\nitem\t1\tcmdA\t0\t0\t0\t1\nsub\tCurrencyGroup\t3150\n"
                                       "item\t2\tcmdB\t0\t0\t0\t1\nitem\t3\tcmdC\t0\t0\t0\t1\nendsub\n"
                                       "item\t4\tcmdD\t0\t0\t0\t1\n");
    ASSERT_TRUE(rows);
    UIStrings::setUILanguage(lang::English);
    menus.build(*window.menuBar(), *rows, allOn());
    QMenu* view = menus.menu(QStringLiteral("ViewGroup"));
    ASSERT_TRUE(view);
    QStringList top;
    for (QAction* a : view->actions())
        top << (a->menu() ? a->menu()->objectName() : a->objectName());
    EXPECT_EQ(top, (QStringList{"cmdA", "CurrencyGroup", "cmdD"}));
    QMenu* sub = view->findChild<QMenu*>(QStringLiteral("CurrencyGroup"));
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub->actions(), (QList<QAction*>{menus.item(QStringLiteral("cmdB")), menus.item(QStringLiteral("cmdC"))}));
    EXPECT_EQ(QELCommands::instance().Item(QStringLiteral("cmdB"))->Category, MainMenus::category(QStringLiteral("ViewGroup")));
    UIStrings::setUILanguage(lang::Finnish);
    menus.recaption();
    EXPECT_EQ(sub->title(), QStringLiteral("V&aluutta"));
}

// A table with a fault is refused with the line named.
TEST_F(MenuTableTest, BadTablesAreRefused)
{
    const struct {
        const char* table;
        const char* message;
    } cases[] = {
        {"item\t1\tcmdA\t0\t0\t0\t1\n", "line 1: a menu row before the first group"},
        {"group\tG\t200\nitem\t1\tcmdA\t0\t0\t0\t1\nitem\t1\tcmdB\t0\t0\t0\t1\n", "line 3: menu number 1 is used twice"},
        {"group\tG\t200\nitem\t1\tcmdA\t0\t0\t0\t1\ncmd\t2\tCMDA\t0\t0\t0\t1\n", "line 3: command CMDA is listed twice"},
        {"group\tG\t200\nitem\t1\tcmdA\t0\t0\t0\t1\tnokeyhok\n", "line 2: unknown flag \"nokeyhok\""},
        {"group\tG\t200\nitem\t1\tcmdA\t0\t0\t9\t1\n", "line 2: a number is missing or out of range"},
        {"group\tG\t200\nitem\t1\tcmdA\t0\t300\t0\t1\n", "line 2: a number is missing or out of range"},
        {"group\tG\t200\nitem\t1\tcmdA\t0\t0\t0\n", "line 2: a command needs"},
        {"group\tG\t200\nmenu\t1\n", "line 2: unknown row kind \"menu\""},
        {"group\tG\n", "line 1: a group needs"},
        {"sub\tS\t200\nendsub\n", "line 1: a submenu belongs to a group"},
        {"group\tG\t200\nsub\tS\t201\nsub\tT\t202\n", "line 3: a submenu belongs to a group and holds no submenu"},
        {"group\tG\t200\nsub\tS\n", "line 2: a submenu needs"},
        {"group\tG\t200\nendsub\n", "line 2: \"endsub\" without a submenu"},
        {"group\tG\t200\nsub\tS\t201\ngroup\tH\t202\n", "line 3: a submenu is not closed"},
        {"group\tG\t200\nsub\tS\t201\nitem\t1\tcmdA\t0\t0\t0\t1\n", "a submenu is not closed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        QString error;
        EXPECT_FALSE(MenuTable::parse(QByteArray(c.table), &error));
        EXPECT_TRUE(error.contains(QLatin1String(c.message))) << error.toStdString();
    }
    QString error;
    const auto good = MenuTable::parse("# comment\r\n\ngroup\tG\t200\tHidden\n", &error);
    EXPECT_FALSE(good);
    const auto rows = MenuTable::parse("# comment\r\n\ngroup\tG\t200\thidden\r\nsep\t3\ncmd\t4\tcmdB\t0\t80\t2\t0\n");
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 3u);
    EXPECT_TRUE(rows->at(0).hidden);
    EXPECT_EQ(rows->at(2).keyCode, 80);
    EXPECT_EQ(rows->at(2).line, 5);
}

// The menu bar and the File and View menus in every look.
class MenuLook : public qeltest::look::LookOf<MenuTableTest> {};

TEST_P(MenuLook, TheBarAndItsMenus)
{
    build(allOn());
    window.resize(1024, 420);
    window.show();
    QCoreApplication::processEvents();
    look(&window, "menus_bar");
    for (const char* group : {"FileGroup", "ViewGroup"}) {
        QMenu* menu = menus.menu(QString::fromLatin1(group));
        ASSERT_TRUE(menu) << group;
        menu->popup(window.mapToGlobal(QPoint(0, window.menuBar()->height())));
        QCoreApplication::processEvents();
        look(menu, group);
        menu->hide();
    }
}

QEL_LOOK_TEST_SUITE(MenuLook);

}  // namespace
