// The functions and reports menu of a data window over a recording menu, the
// program's registry, a fake server side and a fake owner: which items for
// which descriptors, rights, enabling by the document's state, reports with
// hot keys, script items and hooks, and the server functions' parameters.
#include "client/shell/functions/funcmgr.h"

#include "../data/servfunc_fixture.h"

#include "client/data/datahooks.h"
#include "client/data/sessions.h"
#include "client/document/docobject.h"

#include "client/document/docconst.h"
#include "client/scripting/funcinfo.h"
#include "shared/bug_fixture.h"
#include "shared/commands.h"
#include "shared/keys.h"
#include "shared/msgbox.h"
#include "shared/uistrings.h"

#include <map>
#include <set>

using namespace qel;

namespace {

// The registry's items, with what was shown and enabled.
class FnMenu : public scripting::RegistryMenu {
public:
    // The base class picks the item number, so it has to run first; the key text is then stored
    // under that number. Loads made straight on another menu object never appear here, which is
    // why the shared script item in a later test leaves this map alone.
    int16_t load(const QString& keyText, int16_t serverId, QString& caption, int16_t shift, int16_t keyCode,
                 bool script, const QString& category, const QString& displayCategory) override
    {
        const int16_t item =
            RegistryMenu::load(keyText, serverId, caption, shift, keyCode, script, category, displayCategory);
        loaded[item] = keyText;
        return item;
    }
    bool show(int16_t item, bool state) override
    {
        shown[item] = state;
        return RegistryMenu::show(item, state);
    }
    bool enable(int16_t item, bool state) override
    {
        enabled[item] = state;
        return RegistryMenu::enable(item, state);
    }
    // Only the loaded map forgets the item. The shown and enabled maps keep the last state they
    // were given, so a test that wants to know whether an item still exists must look in loaded
    // and not in the other two.
    bool unload(int16_t item) override
    {
        loaded.erase(item);
        return RegistryMenu::unload(item);
    }
    std::map<int16_t, QString> loaded;
    std::map<int16_t, bool> shown, enabled;
};

// One call of the fake server's run. The params member holds what the manager passed, so a test
// can read single parameters and also compare it with what the owner received afterwards.
struct FnRun {
    QString name;
    bool generic = false;
    bool withProgress = false;
    ds::ParamsPtr params;
};

// Stands in for the server: each answer comes from a public member that a test fills in before it
// builds the manager. Functions and rights have to be set before Create, because the manager
// settles its items and their notAllowed flag from them.
class FnSource : public FunctionSource {
public:
    QString typeName(const SDObjectPtr&) override { return QStringLiteral("SDInvoice"); }
    // A type name that was never filled in gives an empty list, since the map's index operator
    // inserts a default entry. The manager then sees a type without functions.
    std::vector<ServerFunction> functions(const SDObjectPtr&, const QString& typeName) override
    {
        return typeFunctions[typeName];
    }
    std::vector<ReportHotkey> reports(const SDObjectPtr&, const QString&) override { return reportRows; }
    // An unknown code gives 0 through the map's default entry. The report test relies on this:
    // "INV" is set to 41, while "DEL" is never set, gives 0 and so counts as a report that cannot
    // be printed.
    int32_t reportId(const SDObjectPtr&, const QString& code) override { return reportIds[code]; }
    // Returns only those bits of the mask that the user holds. With rights at -1 all bits are set
    // and the mask comes back whole; with ~ds::right::Book a request for Book gives 0, and a
    // request for Certify still succeeds as long as the two rights share no bit.
    int32_t dataRights(const SDObjectPtr&, int32_t mask) override { return rights & mask; }
    // All or nothing: a type named in addableTypes gets the whole mask back, another gets 0. The
    // type name asked for is the one the function would create, not the type of the window's data.
    int32_t typeRights(const SDObjectPtr&, const QString& typeName, int32_t mask) override
    {
        return addableTypes.count(typeName) ? mask : 0;
    }
    bool isDocument(const SDObjectPtr&) override { return document; }
    QString displayTypeName(const SDObjectPtr&, const QString& typeName) override { return typeName + QStringLiteral("s"); }
    Variant run(const SDObjectPtr&, bool generic, const QString& name, const ds::ParamsPtr& params, bool withProgress,
                const QString&) override
    {
        // The call is recorded and nothing is executed. The fixed result 7 is what the owner later
        // logs as "after:7", which shows that the function's result reaches the owner's afterFunc.
        runs.push_back(FnRun{name, generic, withProgress, params});
        return Variant(int32_t(7));
    }

    std::map<QString, std::vector<ServerFunction>> typeFunctions;
    std::vector<ReportHotkey> reportRows;
    std::map<QString, int32_t> reportIds;
    int32_t rights = -1;
    std::set<QString> addableTypes;
    bool document = true;
    std::vector<FnRun> runs;
};

// Logs each call in one list, with a prefix for the kind of call, so that tests can check the
// order of events as well as their number. The answers come from the public members, which a test
// sets before it executes a command.
class FnOwner : public FunctionOwner {
public:
    void queryIDs(const QString& name, Variant& ids) override
    {
        asked << QStringLiteral("ids:") + name;
        ids = giveIds;
    }
    // Fills in both outputs whatever the test has set, so a filter function can be given IDs, a
    // filter or neither. An untouched Variant member stands for no answer.
    void queryFilter(const QString& name, Variant& ids, Variant& filter) override
    {
        asked << QStringLiteral("filter:") + name;
        ids = giveIds;
        filter = giveFilter;
    }
    // The script's answer travels back in info.retVal and not as a return value. For a hook the
    // manager reads it to decide whether the command goes on; true means that it stops there.
    void scriptExec(const QString& name, FunctionInfo& info) override
    {
        asked << QStringLiteral("script:") + name;
        info.retVal = scriptAnswer;
    }
    void afterFunc(const Variant& result, const ds::ParamsPtr& params) override
    {
        asked << QStringLiteral("after:") + result.toText();
        afterParams = params;
    }
    std::vector<FunctionInfoPtr> typeScripts(int menuType) override
    {
        asked << QStringLiteral("types:") + QString::number(menuType);
        return stored;
    }
    Variant giveIds;
    Variant giveFilter;
    bool scriptAnswer = false;
    ds::ParamsPtr afterParams;
    std::vector<FunctionInfoPtr> stored;
    QStringList asked;
};

// A command's own handler in the window (the program's save, the print command).
class FnTarget : public IQELCommands {
public:
    // Logs the command, with a colon and the first parameter when one was passed, as in
    // "cmdFilePrintFast:41". The return value tells the registry whether the command was handled:
    // with answer set to false, the registry goes on to the next target in the list.
    bool Execute(const QString& command, Args& params) override
    {
        ran << command + (params.empty() || params[0].isMissing() ? QString() : QLatin1Char(':') + params[0].toText());
        return answer;
    }
    int32_t QueryID() override { return id; }
    int32_t id = QELCommands::instance().tID();
    bool answer = true;
    QStringList ran;
};

// The showInMenu value is a bit set matched against the window's menu type: 1 shows the function
// in a window of type 1, 2 in one of type 2, and 3 in both. The flags that follow are notify,
// filter and modify, in that order, so a call that needs modify must spell out the earlier ones.
ServerFunction serverFn(const char* name, int32_t showInMenu, bool notify = false, bool filter = false, bool modify = false,
                  int32_t type = 0)
{
    return ServerFunction{QString::fromLatin1(name), showInMenu, notify, filter, modify, type};
}

Variant idArray(std::vector<Variant> values)
{
    return Variant(VariantArray::fromList(std::move(values)));
}

class FuncMgrTest : public qeltest::BugFixture {
protected:
    // The command registry is shared by the whole test program, so it is emptied before the test
    // adds its own commands. The language is fixed because captions are compared with texts from
    // the string table.
    void SetUp() override
    {
        BugFixture::SetUp();
        QELCommands::instance().Clear();
        UIStrings::setUILanguage(lang::English);
        // The list covers each value of the menu bits: EnterOneDoc and ChangeCurrency fit both
        // window types, CertifyDoc only type 1 and ListOnly only type 2.
        source->typeFunctions[QStringLiteral("GDocument")] = {serverFn("EnterOneDoc", 3), serverFn("CertifyDoc", 1),
                                                             serverFn("ListOnly", 2), serverFn("ChangeCurrency", 3)};
        // CreatePDInvoice and Recalc notify, Recalc also changes the current record, and Mass
        // notifies and takes a filter. The tests on progress, locking and filters depend on these
        // flags, so a changed flag here alters their expected values.
        source->typeFunctions[QStringLiteral("SDInvoice")] = {serverFn("CreatePDInvoice", 3, true), serverFn("Recalc", 3, true, false, true),
                                                             serverFn("Mass", 3, true, true), serverFn("ChangeDealState", 1)};
        data = SDObject::create();
    }
    // The manager goes first, while the menu and the registry it works with still hold its items.
    // Clearing the registry before that would take the commands away from under a live manager.
    void TearDown() override
    {
        manager.reset();
        QELCommands::instance().Clear();
        BugFixture::TearDown();
    }
    // Builds and fills a manager in one step. In an assignment such as manager = make() the new
    // one is created while the old one still exists, and the old one's items are unloaded only
    // after that. Both therefore have items in the same menu for a moment, and their item numbers
    // must not clash.
    std::unique_ptr<QELFuncMgr> make(int menuType = 1, bool generic = true)
    {
        auto m = std::make_unique<QELFuncMgr>(owner, source, &menu);
        m->Create(data, generic, menuType);
        return m;
    }
    // The item must exist: the pointer is dereferenced without a check. Tests that are not sure of
    // the key assert on item() first.
    QString command(const QString& key) const { return manager->commandOf(*manager->item(key)); }
    // Reads the last state the manager sent to the menu. An item that never got an enable call
    // reads as false, because the map's index operator adds a false entry for it.
    bool isEnabled(const QString& key) { return menu.enabled[manager->item(key)->CmdID]; }

    FnMenu menu;
    std::shared_ptr<FnSource> source = std::make_shared<FnSource>();
    std::shared_ptr<FnOwner> owner = std::make_shared<FnOwner>();
    SDObjectPtr data;
    std::unique_ptr<QELFuncMgr> manager;
};

// Which items a window gets: the generic document's functions after "--",
// the type's after "-", each only where its showinmenu bit fits the window.
TEST_F(FuncMgrTest, ItemsFollowTheMenuTypeAndTheSeparatorsTheirSections)
{
    struct Case {
        int menuType;
        bool generic;
        QStringList keys;
    };
    // In a type 1 window ListOnly (bits 2) drops out, since 2 & 1 is 0, and CertifyDoc (bits 1)
    // stays. In a type 2 window it is the other way round, and ChangeDealState (bits 1) goes too.
    // Without the generic part the "--" section is missing altogether.
    const Case cases[] = {
        {1, true, {"--", "EnterOneDoc", "CertifyDoc", "ChangeCurrency", "-", "CreatePDInvoice", "Recalc", "Mass", "ChangeDealState"}},
        {2, true, {"--", "EnterOneDoc", "ListOnly", "ChangeCurrency", "-", "CreatePDInvoice", "Recalc", "Mass"}},
        {1, false, {"-", "CreatePDInvoice", "Recalc", "Mass", "ChangeDealState"}},
    };
    for (const Case& c : cases) {
        manager = make(c.menuType, c.generic);
        EXPECT_EQ(manager->keys(), c.keys) << c.menuType << c.generic;
        EXPECT_TRUE(manager->created());
        // The key is given in lower case on purpose: the lookup of items ignores case, while
        // keys() returns the names as they were written.
        const FunctionInfoPtr enter = manager->item(QStringLiteral("enteronedoc"));
        if (c.generic) {
            ASSERT_TRUE(enter);
            EXPECT_TRUE(enter->isGDoc);
            // The command name is the key with the item number added, for example "Recalc_12" for
            // item 12. The number keeps the commands of two windows with the same function apart
            // in the shared registry.
            EXPECT_EQ(command(QStringLiteral("EnterOneDoc")), QStringLiteral("EnterOneDoc_") + QString::number(enter->CmdID));
            const CommandPtr cmd = QELCommands::instance().Item(command(QStringLiteral("EnterOneDoc")));
            EXPECT_EQ(cmd->Category, QStringLiteral("QEL.GDocument"));
            EXPECT_EQ(cmd->LCategory, QStringLiteral("QEL.GDocuments"));
            EXPECT_EQ(cmd->targets().size(), 1u);
        }
        const FunctionInfoPtr recalc = manager->item(QStringLiteral("Recalc"));
        EXPECT_FALSE(recalc->isGDoc);
        EXPECT_TRUE(recalc->canNotify);
        EXPECT_TRUE(recalc->ModifyCurrent);
        // Destroy must leave neither menu items nor keys behind. The next round builds a new
        // manager on the same menu, so leftovers would show up in its check.
        manager->Destroy(false);
        EXPECT_TRUE(menu.loaded.empty()) << "every item unloaded";
        EXPECT_TRUE(manager->keys().isEmpty());
    }

    // A type without functions adds no "-"; one whose functions all miss the
    // window loads and removes it again; a lone separator leaves the menu uncreated.
    source->typeFunctions[QStringLiteral("SDInvoice")] = {serverFn("ListOnly", 2)};
    manager = make(1, true);
    EXPECT_FALSE(manager->keys().contains(QStringLiteral("-")));
    EXPECT_TRUE(manager->keys().contains(QStringLiteral("--")));
    source->typeFunctions[QStringLiteral("GDocument")].clear();
    // The assignment also ends the manager made just before, which still had items loaded. The
    // empty loaded map below thus proves two things: the new manager kept nothing, and the old one
    // unloaded its items when it was destroyed without a call to Destroy.
    manager = make(1, true);
    EXPECT_FALSE(manager->created());
    EXPECT_TRUE(manager->keys().isEmpty());
    EXPECT_TRUE(menu.loaded.empty());
}

// Functions the user's rights forbid never enable.
TEST_F(FuncMgrTest, RightsForbidFunctions)
{
    struct Case {
        const char* function;
        int32_t rights;
        bool document;
        std::set<QString> addable;
        bool notAllowed;
    };
    // Each right is tried missing and present. With ~Book only the Book bit is absent, so
    // EnterOneDoc alone is blamed on that bit. For CreatePDInvoice the right depends on the rest
    // of the name after "Create": it is allowed when "PDInvoice" is addable, and the question is
    // skipped when the data is no document.
    const Case cases[] = {
        {"EnterOneDoc", ~ds::right::Book, true, {}, true},
        {"EnterOneDoc", ds::right::Book, true, {}, false},
        {"CertifyDoc", ~ds::right::Certify, true, {}, true},
        {"CertifyDoc", ds::right::Certify, true, {}, false},
        {"ChangeDealState", ~ds::right::DealState, true, {}, true},
        {"ChangeDealState", -1, true, {}, false},
        {"CreatePDInvoice", -1, true, {}, true},
        {"CreatePDInvoice", -1, true, {"PDInvoice"}, false},
        {"CreatePDInvoice", -1, false, {}, false},   // not a document: no add right asked
    };
    for (const Case& c : cases) {
        source->rights = c.rights;
        source->document = c.document;
        source->addableTypes = c.addable;
        manager = make();
        const FunctionInfoPtr info = manager->item(QString::fromLatin1(c.function));
        ASSERT_TRUE(info) << c.function;
        EXPECT_EQ(info->notAllowed, c.notAllowed) << c.function << " " << c.rights;
        // This turns on plain functions in general. A forbidden item must stay off even so, which
        // shows that notAllowed wins over the document's state and is not just a starting value.
        manager->setEnabled(true);
        EXPECT_EQ(isEnabled(QString::fromLatin1(c.function)), !c.notAllowed) << c.function;
    }
}

// The enabling the document passes on: plain functions while the record is
// unchanged; record-changing ones also not while locked; FE with the edit
// state; EO while editing; AE once when added.
TEST_F(FuncMgrTest, EnablingFollowsTheDocumentState)
{
    manager = make();
    // The mode comes in by two routes: the boolean argument marks an FE function, and the last
    // argument carries a mode code. The codes are written once in lower and once in upper case,
    // since both must be understood.
    const QString fe = manager->AddScriptFunc(QStringLiteral("Edit it"), QStringLiteral("EditIt"), true, 0, 0, QString(), QString());
    const QString eo = manager->AddScriptFunc(QStringLiteral("While editing"), QStringLiteral("WhileEditing"), false, 0, 0, QString(), QStringLiteral("eo"));
    const QString md = manager->AddScriptFunc(QStringLiteral("Modify"), QStringLiteral("ModifyIt"), false, 0, 0, QString(), QStringLiteral("MD"));
    EXPECT_FALSE(fe.isEmpty());
    struct Case {
        bool locked, enabled, editEnabled, editing;
        bool recalc, certify, editIt, whileEditing, modifyIt;
    };
    // Row two is locked but enabled: CertifyDoc runs, while Recalc and the MD script change the
    // record and are off. Row three is the reverse, a record being edited: everything that needs
    // an unchanged record is off, the FE item follows the edit state and the EO item comes on.
    const Case cases[] = {
        {false, true, true, false, true, true, true, false, true},
        {true, true, false, false, false, true, false, false, false},
        {false, false, true, true, false, false, true, true, false},
        {false, false, false, false, false, false, false, false, false},
    };
    // Each row sets all four states, so its result does not depend on the row before. The checks
    // come after the last call, since the states in between are mixtures of two rows.
    for (const Case& c : cases) {
        manager->setLocked(c.locked);
        manager->setEnabled(c.enabled);
        manager->setEditEnabled(c.editEnabled);
        manager->setIsEditing(c.editing);
        EXPECT_EQ(isEnabled(QStringLiteral("Recalc")), c.recalc);
        EXPECT_EQ(isEnabled(QStringLiteral("CertifyDoc")), c.certify);
        EXPECT_EQ(isEnabled(QStringLiteral("EditIt")), c.editIt);
        EXPECT_EQ(isEnabled(QStringLiteral("WhileEditing")), c.whileEditing);
        EXPECT_EQ(isEnabled(QStringLiteral("ModifyIt")), c.modifyIt);
    }
    // An AE item is enabled when added and the manager never disables it.
    manager->setEnabled(true);
    // The item is added after the table has run, so none of the calls above could have enabled it;
    // its state comes from the adding itself. The three calls below then switch everything else
    // off and must leave it on.
    manager->AddScriptFunc(QStringLiteral("Always"), QStringLiteral("Always"), false, 0, 0, QString(), QStringLiteral("AE"));
    EXPECT_TRUE(isEnabled(QStringLiteral("Always")));
    manager->setEnabled(false);
    manager->setEditEnabled(false);
    manager->setIsEditing(false);
    EXPECT_TRUE(isEnabled(QStringLiteral("Always")));
}

// Reports with a hot key of the type: "Print <code>" with its key under
// Print_<code>_<n>; choosing one prints it through cmdFilePrintFast.
TEST_F(FuncMgrTest, ReportsWithHotKeysPrintThroughTheFastPrintCommand)
{
    // The shift letters are read without regard to case: "cs" gives Ctrl and Shift, and "A" gives
    // Alt. Key code 73 is the letter I, as the caption checked below shows. Only INV gets a report
    // ID, so DEL has a menu item but nothing to print.
    source->reportRows = {ReportHotkey{QStringLiteral("INV"), QStringLiteral("cs"), 73},
                          ReportHotkey{QStringLiteral("DEL"), QStringLiteral("A"), int16_t(keys::vk::F1 + 4)}};
    source->reportIds[QStringLiteral("INV")] = 41;
    manager = make();
    manager->CreateReportsMenuSection(data);
    const QStringList keys = manager->keys();
    // Taking the list from "---" to its end checks two things at once: the order within the
    // section, and that the section comes after all function items.
    EXPECT_EQ(keys.mid(keys.indexOf(QStringLiteral("---"))),
              QStringList({QStringLiteral("---"), QStringLiteral("Print_INV"), QStringLiteral("Print_DEL")}));
    const FunctionInfoPtr inv = manager->item(QStringLiteral("Print_INV"));
    // The caption is built from the localised word for printing, the report code, character 8 as
    // the divider and then the readable key combination. The key text is part of the caption,
    // while the command keeps shift and key code as separate values.
    EXPECT_EQ(inv->Caption, UIStrings::GetUIString(325) + QStringLiteral(" INV") + QChar(8) + QStringLiteral("Ctrl+Shift+I"));
    const CommandPtr cmd = QELCommands::instance().Item(command(QStringLiteral("Print_INV")));
    ASSERT_TRUE(cmd);
    EXPECT_EQ(cmd->Cmd, QStringLiteral("Print_INV_") + QString::number(inv->CmdID));
    EXPECT_EQ(cmd->Shift, keys::shift::Ctrl | keys::shift::Shift);
    EXPECT_EQ(cmd->KeyCode, 73);
    EXPECT_EQ(QELCommands::instance().Item(command(QStringLiteral("Print_DEL")))->Shift, keys::shift::Alt);

    // A local object joins a registry that outlives it, so it has to be taken out with
    // RemoveTargets before the test body ends. Otherwise the registry would keep a reference to a
    // destroyed object.
    FnTarget printer;
    QELCommands::instance().Add(1, QStringLiteral("cmdFilePrintFast"), 0, 0, 0, 0);
    QELCommands::instance().Enable(QStringLiteral("cmdFilePrintFast"), true);
    QELCommands::instance().AddTarget(QStringLiteral("cmdFilePrintFast"), printer);
    manager->setVisible(true);
    QELCommands::instance().Enable(cmd->Cmd, true);
    // The path is: the registry finds the manager as the command's target, the manager asks the
    // source for the ID of "INV", gets 41 and executes cmdFilePrintFast with it, which arrives at
    // the printer. The manager must be visible and both commands enabled, or the chain breaks off
    // earlier.
    EXPECT_TRUE(QELCommands::instance().Execute(cmd->Cmd));
    EXPECT_EQ(printer.ran, QStringList{QStringLiteral("cmdFilePrintFast:41")});
    EXPECT_TRUE(source->runs.empty()) << "a report item ends after printing";
    // A report the database no longer has is not handled.
    EXPECT_FALSE(manager->Execute(QStringLiteral("Print_DEL")));
    QELCommands::instance().RemoveTargets(printer);

    // No reports: no separator.
    source->reportRows.clear();
    manager = make();
    manager->CreateReportsMenuSection(data);
    EXPECT_FALSE(manager->keys().contains(QStringLiteral("---")));
}

// A server function works on the IDs or the filter the owner gives, with the
// parameters the function reads; progress only for a notifying function on
// a set; nothing runs without IDs or filter.
TEST_F(FuncMgrTest, ServerFunctionsGetTheirRecordsAndParameters)
{
    manager = make();
    manager->setVisible(true);
    manager->ReportSubType = QStringLiteral("Short");
    struct Case {
        const char* function;
        Variant ids;
        Variant filter;
        bool runs;
        bool withProgress;
        QString filterParam;
        QStringList idParams;
    };
    // Recalc on the array {5, 9} shows progress; on the single value 5 it does not, although it
    // may notify. With neither ID nor filter it does not run. Mass has only a filter, which counts
    // as a set. EnterOneDoc gets an array but never notifies, so it shows no progress.
    const Case cases[] = {
        {"Recalc", idArray({Variant(int32_t(5)), Variant(int32_t(9))}), Variant(), true, true, QString(), {"5", "9"}},
        {"Recalc", Variant(int32_t(5)), Variant(), true, false, QString(), {"5"}},
        {"Recalc", Variant(), Variant(), false, false, QString(), {}},
        {"Mass", Variant(), Variant(QStringLiteral("Paid=1")), true, true, QStringLiteral("Paid=1"), {}},
        {"EnterOneDoc", idArray({Variant(int32_t(3))}), Variant(), true, false, QString(), {"3"}},
    };
    for (const Case& c : cases) {
        source->runs.clear();
        owner->asked.clear();
        owner->giveIds = c.ids;
        owner->giveFilter = c.filter;
        // True is expected even for the row where nothing runs: the manager knows the command and
        // counts it as handled, so no other target is tried.
        EXPECT_TRUE(manager->Execute(QString::fromLatin1(c.function))) << c.function;
        // The check is fatal because front() is read below, and that is undefined on an empty
        // vector.
        ASSERT_EQ(source->runs.size(), c.runs ? 1u : 0u) << c.function;
        // The owner was asked for IDs and nothing followed. The missing "after:" entry shows that
        // the owner is not told to refresh when no function ran.
        if (!c.runs) {
            EXPECT_EQ(owner->asked, QStringList{QStringLiteral("ids:") + QString::fromLatin1(c.function)});
            continue;
        }
        const FnRun& run = source->runs.front();
        EXPECT_EQ(run.name, QString::fromLatin1(c.function));
        EXPECT_EQ(run.withProgress, c.withProgress) << c.function;
        EXPECT_TRUE(run.params->Item(QStringLiteral("ShowDlg")).isTrue());
        EXPECT_EQ(run.params->text(QStringLiteral("Filter")), c.filterParam);
        EXPECT_EQ(run.params->text(QStringLiteral("ReportSubType")), QStringLiteral("Short"));
        QStringList got;
        // The records travel as a nested parameter list named "ID" whose entries are numbered from
        // 1: for {5, 9} it holds "1=5" and "2=9". A single value is wrapped in the same way and
        // gives "1=5", and in the filter case there is nothing to collect.
        if (const ds::ParamsPtr bag = run.params->child(QStringLiteral("ID")))
            for (const ds::ParamsPtr& item : bag->items())
                got << item->Name() + QLatin1Char('=') + item->Value().toText();
        QStringList want;
        for (int i = 0; i < c.idParams.size(); ++i)
            want << QString::number(i + 1) + QLatin1Char('=') + c.idParams[i];
        EXPECT_EQ(got, want) << c.function;
        EXPECT_EQ(owner->asked.last(), QStringLiteral("after:7"));
        // The owner receives the same parameters the function ran with. That is how values the
        // function writes into them, such as the record to show, get back to the window.
        EXPECT_EQ(owner->afterParams, run.params);
    }
}

// A generic document's filtered function stays within the window's type; the
// currency change tells the owner to take the new currency.
TEST_F(FuncMgrTest, GenericFiltersKeepToTheTypeAndCurrencyChangesAreMarked)
{
    // Post must be added before make(), since the manager reads the list of functions when it is
    // created. It takes a filter and shows in type 1 windows.
    source->typeFunctions[QStringLiteral("GDocument")].push_back(serverFn("Post", 1, false, true));
    manager = make();
    manager->setVisible(true);
    // The given condition is put in parentheses before the type condition is joined to it. Without
    // them a condition such as "A OR B" would bind as A OR (B AND type), and records of other
    // types would slip in.
    const std::pair<const char*, const char*> filters[] = {
        {"Paid=1", "(Paid=1) AND (REFTYPE = 'SDInvoice')"},
        {"", "REFTYPE = 'SDInvoice'"},
    };
    for (const auto& [given, expected] : filters) {
        source->runs.clear();
        owner->giveFilter = Variant(QString::fromLatin1(given));
        EXPECT_TRUE(manager->Execute(QStringLiteral("Post")));
        ASSERT_EQ(source->runs.size(), 1u);
        EXPECT_TRUE(source->runs[0].generic);
        EXPECT_EQ(source->runs[0].params->text(QStringLiteral("Filter")), QString::fromLatin1(expected));
    }
    owner->giveIds = Variant(int32_t(4));
    EXPECT_TRUE(manager->Execute(QStringLiteral("ChangeCurrency")));
    // The mark is looked for in the parameters that come back to the owner, since the owner is the
    // one that has to update the currency shown in its window.
    EXPECT_TRUE(owner->afterParams->Item(QStringLiteral("ChangeCurCaption")).isTrue());
}

// Only the active window's manager answers; another window's takes the
// command; a command it does not know goes to the next target.
TEST_F(FuncMgrTest, OnlyTheVisibleManagerAnswers)
{
    manager = make();
    const QString recalc = command(QStringLiteral("Recalc"));
    // The command is enabled by hand so that the refusal below can only come from the manager
    // being invisible, not from a disabled command.
    QELCommands::instance().Enable(recalc, true);
    owner->giveIds = Variant(int32_t(1));
    EXPECT_FALSE(QELCommands::instance().Execute(recalc));
    manager->setVisible(true);
    EXPECT_TRUE(menu.shown[manager->item(QStringLiteral("Recalc"))->CmdID]);
    EXPECT_TRUE(QELCommands::instance().Execute(recalc));
    EXPECT_EQ(source->runs.size(), 1u);
    manager->setVisible(false);
    // Visibility drives both sides: the menu item is hidden and the manager stops answering its
    // command. The two are checked together because an item shown for a silent manager would do
    // nothing when chosen.
    EXPECT_FALSE(menu.shown[manager->item(QStringLiteral("Recalc"))->CmdID]);
    EXPECT_FALSE(QELCommands::instance().Execute(recalc));
    Args none;
    manager->setVisible(true);
    EXPECT_FALSE(manager->Execute(QStringLiteral("NoSuch_12"), none));
}

// Script items run through the owner; a stored script's item goes to the
// Programs menu; the owner's type scripts join with their shared items.
TEST_F(FuncMgrTest, ScriptItemsAndStoredScripts)
{
    manager = make();
    manager->setVisible(true);
    manager->setEnabled(true);
    // This script has no stored script name, so it belongs to the window's own form. Its item
    // number must lie below FirstScriptItem, whereas the stored script added further down gets a
    // number from FirstScriptItem upwards. The two ranges decide which menu an item lands in.
    const QString cmd = manager->AddScriptFunc(QStringLiteral("Totals"), QStringLiteral("Totals"), false,
                                               keys::shift::Ctrl, int16_t('T'), QString(), QString());
    const FunctionInfoPtr totals = manager->item(QStringLiteral("Totals"));
    EXPECT_EQ(cmd, QStringLiteral("Totals_") + QString::number(totals->CmdID));
    EXPECT_LT(totals->CmdID, scripting::DynamicMenu::FirstScriptItem);
    EXPECT_TRUE(manager->keys().contains(QStringLiteral("-S")));
    EXPECT_TRUE(totals->isScriptFunc);
    EXPECT_FALSE(totals->isExtScript);
    // The item was added after setVisible and setEnabled, so the manager has to apply its current
    // states to a late item. Otherwise it would stay hidden until the next change of state.
    EXPECT_TRUE(menu.shown[totals->CmdID]);
    EXPECT_TRUE(isEnabled(QStringLiteral("Totals")));
    EXPECT_TRUE(QELCommands::instance().Execute(cmd));
    EXPECT_EQ(owner->asked, QStringList{QStringLiteral("script:Totals")});

    const QString stored = manager->AddScriptFunc(QStringLiteral("Export"), QStringLiteral("Exp"), false, 0, 0,
                                                  QStringLiteral("ExtScript1"), QString());
    const FunctionInfoPtr exp = manager->item(QStringLiteral("Exp"));
    EXPECT_GE(exp->CmdID, scripting::DynamicMenu::FirstScriptItem);
    EXPECT_TRUE(exp->isExtScript);
    EXPECT_EQ(exp->ExtScriptName, QStringLiteral("ExtScript1"));

    // The type's stored scripts: the item is the script manager's and stays.
    QString caption = QStringLiteral("Shared");
    // The item is loaded here through the program's shared menu and not by the manager, and its
    // number is placed in the description beforehand. The manager has to adopt that number instead
    // of loading a second item for the same script.
    auto info = std::make_shared<FunctionInfo>();
    info->FuncName = QStringLiteral("Shared");
    info->ExtScriptName = QStringLiteral("Shared1");
    info->setMode(QStringLiteral("FE"));
    info->CmdID = scripting::dynamicMenu().load(QStringLiteral("Shared"), 0, caption, 0, 0, true, QString(), QString());
    owner->stored = {info};
    manager->AddTypeScripts();
    EXPECT_EQ(owner->asked.last(), QStringLiteral("types:1"));
    const FunctionInfoPtr shared = manager->item(QStringLiteral("Shared"));
    ASSERT_TRUE(shared);
    // This flag keeps Destroy from unloading an item the manager did not load. The FE mode set
    // above shows up here as forceEdit.
    EXPECT_TRUE(shared->dontUnload);
    EXPECT_TRUE(shared->forceEdit);
    manager->Destroy(false);
    // After Destroy the shared command is still registered but has no targets, so another window
    // can attach to it. The manager's own script command is gone from the registry.
    EXPECT_TRUE(QELCommands::instance().Item(QStringLiteral("Shared_") + QString::number(info->CmdID)));
    EXPECT_FALSE(QELCommands::instance().Item(cmd));
    EXPECT_TRUE(QELCommands::instance().Item(QStringLiteral("Shared_") + QString::number(info->CmdID))->targets().empty());
}

// Command hooks: a before-hook runs ahead of the window's own handler and
// stops it by answering True; an after-hook is reached only when no earlier
// target handled the command; a hooked item runs the hook around its own action.
TEST_F(FuncMgrTest, CommandHooks)
{
    manager = make();
    manager->setVisible(true);
    QELCommands& registry = QELCommands::instance();
    registry.Add(1, QStringLiteral("cmdDataSave"), 0, 0, 0, 0);
    registry.Enable(QStringLiteral("cmdDataSave"), true);
    FnTarget window;
    registry.AddTarget(QStringLiteral("cmdDataSave"), window);
    // The window was added as a target first, yet the hook has to come before it. The last
    // argument decides the place: false puts the manager ahead of the targets already there, true
    // puts it at the end.
    EXPECT_TRUE(manager->AddCmdTarget(QStringLiteral("cmdDataSave"), QStringLiteral("BeforeSave"), false));

    // With False the save goes on and reaches the window once; with True it never gets there.
    // Execute returns true both times, so the caller cannot tell a stopped save from a finished
    // one by the return value.
    for (const bool answer : {false, true}) {
        window.ran.clear();
        owner->asked.clear();
        owner->scriptAnswer = answer;
        EXPECT_TRUE(registry.Execute(QStringLiteral("cmdDataSave")));
        EXPECT_EQ(owner->asked, QStringList{QStringLiteral("script:BeforeSave")});
        EXPECT_EQ(window.ran.size(), answer ? 0 : 1) << answer;
    }
    // After-hook: at the end of the list, reached only when the window declines.
    registry.Add(2, QStringLiteral("cmdDataNew"), 0, 0, 0, 0);
    registry.Enable(QStringLiteral("cmdDataNew"), true);
    registry.AddTarget(QStringLiteral("cmdDataNew"), window);
    EXPECT_TRUE(manager->AddCmdTarget(QStringLiteral("cmdDataNew"), QStringLiteral("AfterNew"), true));
    // Two targets are expected: the window first and the manager behind it. As long as the window
    // handles the command the hook is not asked, and once it declines the hook is the last one
    // left to answer.
    const auto& targets = registry.Item(QStringLiteral("cmdDataNew"))->targets();
    ASSERT_EQ(targets.size(), 2u);
    owner->asked.clear();
    owner->scriptAnswer = true;
    EXPECT_TRUE(registry.Execute(QStringLiteral("cmdDataNew")));
    EXPECT_TRUE(owner->asked.isEmpty());
    window.answer = false;
    EXPECT_TRUE(registry.Execute(QStringLiteral("cmdDataNew")));
    EXPECT_EQ(owner->asked, QStringList{QStringLiteral("script:AfterNew")});

    // A hook on an item of the menu: the function still runs when the hook says False.
    manager->AddCmdTarget(QStringLiteral("Recalc"), QStringLiteral("CheckFirst"), false);
    // The item stays a server function with a hook attached and does not turn into a script item.
    // If isScriptFunc were set, choosing it would run only the script and never the function.
    const FunctionInfoPtr recalc = manager->item(QStringLiteral("Recalc"));
    EXPECT_TRUE(recalc->needShowHide);
    EXPECT_FALSE(recalc->isScriptFunc);
    owner->asked.clear();
    owner->scriptAnswer = false;
    owner->giveIds = Variant(int32_t(2));
    EXPECT_TRUE(manager->Execute(QStringLiteral("Recalc")));
    // The order matters: the hook is asked before the owner has to supply any IDs, so a hook that
    // says no more can stop the command before a question reaches the user.
    EXPECT_EQ(owner->asked, QStringList({QStringLiteral("script:CheckFirst"), QStringLiteral("ids:Recalc"), QStringLiteral("after:7")}));
    owner->scriptAnswer = true;
    source->runs.clear();
    EXPECT_TRUE(manager->Execute(QStringLiteral("Recalc")));
    EXPECT_TRUE(source->runs.empty());

    // Destroy takes the manager out of every command's targets.
    manager->Destroy(false);
    // One target is left on each command, the window. This shows that Destroy removes the manager
    // from commands it only hooked, as well as from those it created.
    EXPECT_EQ(registry.Item(QStringLiteral("cmdDataSave"))->targets().size(), 1u);
    EXPECT_EQ(registry.Item(QStringLiteral("cmdDataNew"))->targets().size(), 1u);
    registry.RemoveTargets(window);
}

// While the program shuts down a command ends after the event it raised: nothing runs.
TEST_F(FuncMgrTest, ShutDownStopsAfterTheEvent)
{
    manager = make();
    manager->setVisible(true);
    owner->giveIds = Variant(int32_t(2));
    // The flag is shared program state, so it is set back before the last check. The checks in
    // between are not fatal, which means the reset is reached even when one of them fails.
    QELBug::state().ShuttingDown = true;
    EXPECT_FALSE(manager->Execute(QStringLiteral("Recalc")));
    // The manager still asks for the IDs and looks at the flag only after that call returns,
    // because the program may begin to shut down while the owner is answering. It then gives up
    // with false, and neither the function nor afterFunc is called.
    EXPECT_EQ(owner->asked, QStringList{QStringLiteral("ids:Recalc")});
    QELBug::state().ShuttingDown = false;
    EXPECT_TRUE(source->runs.empty());
}

}  // namespace

// ------------------------------------------------------------------ the document's side

namespace {

// The window's participant: its selection, its list filter, its refreshes.
class FnParticipant : public IQELDoc {
public:
    // The two queries answer differently. With a selection, funcQueryIDs fills in the value and
    // returns true; without one it returns false and leaves the value alone. For funcQueryFilter
    // the value is filled in but false is returned, so the caller has to look at the value itself.
    bool Execute(const QString& command, Variant& value) override
    {
        if (command == QLatin1String("funcQueryIDs")) {
            if (selected.empty())
                return false;
            value = Variant(VariantArray::fromList(selected));
            return true;
        }
        if (command == QLatin1String("funcQueryFilter"))
            value = filter;
        return false;
    }
    int32_t GetLayoutType() override { return doc::WholeLayout; }
    // The bookmark is logged because it identifies the row that was brought into view; the tests
    // count these calls to tell a repositioning from a posted refresh command.
    bool Refresh(const SDObjectPtr&, const Variant& bookmark, const Variant&) override
    {
        refreshedAt << bookmark;
        return true;
    }
    bool ICallBack(IQELDoc*, const QString& notice) override
    {
        notices << notice;
        return true;
    }
    std::vector<Variant> selected;
    Variant filter;
    QList<Variant> refreshedAt;
    QStringList notices;
};

// Posted commands are only noted and not carried out, so a test sees which refresh was chosen
// without a window having to react to it.
class FnRegistry : public CommandRegistry {
public:
    bool Post(const QString& command) override
    {
        posted << command;
        return true;
    }
    QStringList posted;
};

class FnWindow : public DocWindow {
public:
    bool executeCommand(const QString& command, const Args&) override
    {
        commands << command;
        return true;
    }
    QStringList commands;
};

// Runs the owner that belongs to a real document object, on a real database, with only the
// window's surroundings replaced. Where the tests above used a fake owner, these check what that
// owner does with the document.
class FuncOwnerTest : public sftest::ServFuncTest {
protected:
    void SetUp() override
    {
        ServFuncTest::SetUp();
        // A skip or a fatal failure in the base class leaves only the base SetUp, not this one.
        // Without the check the code below would go on with a session that was never opened.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_server = Sessions::publish(m_admin);
        documentHooks().commands = m_registry;
        // The box is replaced by a log entry of prompt, style and title, and m_answer stands for
        // the user's choice. The function captures the fixture, so TearDown has to clear the hooks
        // before the fixture is gone.
        documentHooks().msgBox = [this](const QString& prompt, int32_t style, const QString& title) {
            m_boxes << prompt + QLatin1Char('|') + QString::number(style) + QLatin1Char('|') + title;
            return m_answer;
        };
        // The three rows must be in the table before the document's data is loaded below. Three
        // are enough for each test to find a record other than the current one.
        for (const char* code : {"A1", "B2", "C3"})
            m_ids.push_back(insert(QStringLiteral("GRCompany"), {{"Code", Variant(QString::fromLatin1(code))}}));
        m_doc = QELDocObject::create();
        m_doc->setServerID(m_server);
        m_doc->setOBForm(&m_window);
        SDObjectPtr data = SDObject::create();
        data->Init(QStringLiteral("GRCompany"), m_admin->Server(), m_server);
        data->Load(QStringLiteral("ID"), QString(), true);
        m_doc->setDataOB(data);
        data->Data()->MoveFirst();
        // The same participant serves as the data part and as the container, so queries, refreshes
        // and notices all end up in one place whichever way the owner takes.
        m_doc->ISDObject = m_participant;
        m_doc->Container = m_participant;
        m_owner = documentFunctionOwner(*m_doc);
    }
    void TearDown() override
    {
        // The hooks, the automatic edit value and the published sessions are all shared by the
        // program, so each is put back here. The base class goes last because the session belongs
        // to it.
        documentHooks() = DocumentHooks();
        dataProgramValues().NoAutoEdit = false;
        Sessions::clear();
        ServFuncTest::TearDown();
    }

    int16_t m_server = 0;
    std::vector<int32_t> m_ids;
    DocObjectPtr m_doc;
    std::shared_ptr<FnParticipant> m_participant = std::make_shared<FnParticipant>();
    std::shared_ptr<FnRegistry> m_registry = std::make_shared<FnRegistry>();
    FnWindow m_window;
    std::shared_ptr<FunctionOwner> m_owner;
    QStringList m_boxes;
    int32_t m_answer = answer::Yes;
};

// Selected rows are the records; without them the user is asked whether the
// function works on the list's whole filter.
TEST_P(FuncOwnerTest, QueryFilterTakesTheSelectionOrAsksForTheWholeFilter)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    struct Case {
        std::vector<Variant> selected;
        Variant listFilter;
        int32_t answer;
        int asked;
        QString filter;
        size_t ids;
    };
    // In row one the selection wins and no question is put, even though a filter exists. Rows two
    // to four have no selection, so the user is asked, and only Yes passes the filter on. In the
    // last row the list offers no filter value at all, so there is nothing to ask about.
    const Case cases[] = {
        {{Variant(int32_t(4)), Variant(int32_t(8))}, Variant(QStringLiteral("Code='A'")), answer::No, 0, QString(), 2},
        {{}, Variant(QStringLiteral("Code='A'")), answer::Yes, 1, QStringLiteral("Code='A'"), 0},
        {{}, Variant(QString()), answer::Yes, 1, QString(), 0},   // the list's filter may be empty: all rows
        {{}, Variant(QStringLiteral("Code='A'")), answer::No, 1, QString(), 0},
        {{}, Variant(), answer::Yes, 0, QString(), 0},
    };
    for (const Case& c : cases) {
        m_participant->selected = c.selected;
        m_participant->filter = c.listFilter;
        m_answer = c.answer;
        m_boxes.clear();
        Variant ids;
        Variant filter;
        m_owner->queryFilter(QStringLiteral("Recalc"), ids, filter);
        EXPECT_EQ(m_boxes.size(), c.asked);
        if (c.asked) {
            EXPECT_EQ(m_boxes.first(), UIStrings::GetUIString(586) + QStringLiteral("|36|Recalc"));
        }
        // An absent filter and a filter without text are different answers: the first means do not
        // run, the second means all rows. In row three the text is empty but the user said Yes, so
        // the Variant itself must not be empty.
        EXPECT_EQ(filter.isEmpty(), c.filter.isEmpty() && !(c.asked && c.answer == answer::Yes));
        EXPECT_EQ(filter.toText(), c.filter);
        EXPECT_EQ(ids.isArray() ? ids.array().size() : 0u, c.ids);
    }
}

// After a server function: the whole list refreshes when asked, the current
// record refreshes when it is the one returned, another returned record is
// brought into view.
TEST_P(FuncOwnerTest, AfterAFunctionTheWindowShowsTheReturnedRecord)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const ds::CachePtr cache = m_doc->DataOB()->Data();
    const int32_t current = cache->Field(QStringLiteral("ID")).toLong();
    // The order in which the database returns the rows is not assumed. The last ID is taken, or
    // the first if the last happens to be the current one; for {1, 2, 3} with 1 current this gives
    // 3.
    const int32_t other = m_ids.back() == current ? m_ids.front() : m_ids.back();
    const auto params = [](int32_t returnId, bool refreshAll) {
        ds::ParamsPtr p = ds::IQELParamsImpl::create();
        p->setItem(QStringLiteral("ReturnID"), Variant(returnId));
        if (refreshAll)
            p->setItem(QStringLiteral("RefreshAll"), Variant(true));
        return p;
    };
    m_owner->afterFunc(Variant(), params(0, true));
    EXPECT_TRUE(m_registry->posted.isEmpty()) << "no record returned: nothing";
    // RefreshAll takes precedence over bringing the record into view: the returned record is not
    // the current one, yet only the posted command appears and the participant gets no refresh
    // call.
    m_owner->afterFunc(Variant(), params(other, true));
    EXPECT_EQ(m_registry->posted, QStringList{QStringLiteral("cmdViewRefreshAll")});
    EXPECT_TRUE(m_participant->refreshedAt.isEmpty());
    m_registry->posted.clear();
    m_owner->afterFunc(Variant(), params(current, false));
    EXPECT_EQ(m_registry->posted, QStringList{QStringLiteral("cmdViewRefresh")});
    m_registry->posted.clear();
    // A record other than the current one is looked up in the cache, which moves the cache's
    // position to it. The window is then refreshed with its bookmark and told to update its
    // buttons. From here on that record is the current one.
    m_owner->afterFunc(Variant(), params(other, false));
    EXPECT_TRUE(m_registry->posted.isEmpty());
    ASSERT_EQ(m_participant->refreshedAt.size(), 1);
    EXPECT_FALSE(m_participant->refreshedAt.first().isNull());
    EXPECT_EQ(cache->Field(QStringLiteral("ID")).toLong(), other);
    EXPECT_EQ(m_participant->notices, QStringList{QStringLiteral("ChangeButtons")});
}

// After a server function on several records or a filter the list window
// reads all its rows again (it would not show what the function changed by
// only bringing a record into view); on its one record returned, that
// record; a document window only when its current record is returned. The
// same on both database kinds.
TEST_P(FuncOwnerTest, AfterAFunctionTheListReadsTheChangedRowsAgain)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    // Both owners belong to the same document and differ only in the kind of menu they serve, so
    // any difference in the rows below comes from that setting.
    const std::shared_ptr<FunctionOwner> list = documentFunctionOwner(*m_doc, doc::funcmenu::List);
    const std::shared_ptr<FunctionOwner> document = documentFunctionOwner(*m_doc, doc::funcmenu::Document);
    const ds::CachePtr cache = m_doc->DataOB()->Data();
    const int32_t current = cache->Field(QStringLiteral("ID")).toLong();
    const int32_t other = m_ids.back() == current ? m_ids.front() : m_ids.back();
    struct Case {
        const char* what;
        bool isList;
        std::vector<int32_t> ids;
        bool filter;
        int32_t returnId;
        QStringList posted;
        int refreshed;   // the participant brought the returned record into view
    };
    const QString all = QStringLiteral("cmdViewRefreshAll"), one = QStringLiteral("cmdViewRefresh");
    // The returned record is the same in the first and fifth rows, and the window kind decides:
    // the list rereads everything, the document moves to the record. In the third row the list
    // worked on exactly the record returned, so one refresh is enough although the cache stands on
    // another. In the fourth the two differ, so the record is brought into view.
    const Case cases[] = {
        {"list, two records", true, {current, other}, false, other, {all}, 0},
        {"list, a filter", true, {}, true, other, {all}, 0},
        {"list, the record returned", true, {other}, false, other, {one}, 0},
        {"list, another record returned", true, {current}, false, other, {}, 1},
        {"document, two records", false, {current, other}, false, other, {}, 1},
        {"document, its record returned", false, {other}, false, current, {one}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Earlier rows may have moved the cache to the other record. Going back to the starting
        // record keeps the meaning of current and other the same in each row.
        cache->Find(QStringLiteral("ID=") + QString::number(current));
        m_registry->posted.clear();
        m_participant->refreshedAt.clear();
        ds::ParamsPtr p = ds::IQELParamsImpl::create();
        // Only the presence of the parameter counts here, not its text, since an unfiltered list
        // also works on a set of rows. The ID section stays without entries in that case.
        if (c.filter)
            p->setItem(QStringLiteral("Filter"), Variant(QString()));   // all rows of an unfiltered list
        const ds::ParamsPtr bag = p->section(QStringLiteral("ID"));
        for (size_t i = 0; i < c.ids.size(); ++i)
            bag->setItem(QString::number(i + 1), Variant(c.ids[i]));
        p->setItem(QStringLiteral("ReturnID"), Variant(c.returnId));
        (c.isList ? list : document)->afterFunc(Variant(), p);
        EXPECT_EQ(m_registry->posted, c.posted);
        EXPECT_EQ(m_participant->refreshedAt.size(), c.refreshed);
    }
}

// A script function runs quietly in the form script or its stored script; a
// "FE" function that answers True leaves the no-automatic-edit lock and
// refreshes the window; a hook keeps its answer.
TEST_P(FuncOwnerTest, ScriptFunctionsRunQuietlyAndOpenTheRecordForEditing)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    QStringList calls;
    Variant answerOfScript(true);
    documentHooks().evaluateScript = [&](QELDocObject&, const ScriptCall& call) {
        calls << call.name + QLatin1Char('@') + call.scriptName + (call.noError ? "|quiet" : "|loud");
        return answerOfScript;
    };
    // Two things are set: the program-wide value and the lock on this document. The test then
    // watches only the document's lock, which an FE function is expected to release.
    dataProgramValues().NoAutoEdit = true;
    m_doc->setLockState(doc::lock::NoAutoEdit, true);
    FunctionInfo plain;
    m_owner->scriptExec(QStringLiteral("Totals"), plain);
    EXPECT_TRUE(m_doc->LockState(doc::lock::NoAutoEdit));
    EXPECT_TRUE(m_window.commands.isEmpty());

    FunctionInfo edit;
    edit.setMode(QStringLiteral("FE"));
    edit.isExtScript = true;
    edit.ExtScriptName = QStringLiteral("Stored1");
    // The script answers True both for this function and for the plain one above. Only the FE mode
    // makes the difference: the lock goes and the window is told to refresh.
    m_owner->scriptExec(QStringLiteral("Edit"), edit);
    EXPECT_FALSE(m_doc->LockState(doc::lock::NoAutoEdit));
    EXPECT_EQ(m_window.commands, QStringList{QStringLiteral("cmdRefreshAllFromScript")});
    // The first "@" is the divider of the log entry and the second is the script name itself,
    // which stands for the form's own script. A stored script is called by its own name, as in
    // "Edit@Stored1".
    EXPECT_EQ(calls, QStringList({QStringLiteral("Totals@@|quiet"), QStringLiteral("Edit@Stored1|quiet")}));

    FunctionInfo hook;
    hook.isCmdHook = true;
    for (const Variant& v : {Variant(true), Variant(), Variant(QStringLiteral("not a truth value"))}) {
        answerOfScript = v;
        // The starting value is the opposite of the expected result, so the check also fails when
        // scriptExec leaves retVal alone. For Variant(true) it starts as false and must become
        // true; for an absent answer or a text it starts as true and must become false.
        hook.retVal = v.kind() != Variant::Kind::Boolean;   // the opposite of the answer expected
        m_owner->scriptExec(QStringLiteral("BeforeSave"), hook);
        EXPECT_EQ(hook.retVal, v.kind() == Variant::Kind::Boolean) << v.toText().toStdString();
    }
}

// The server's description of a type's functions and the user's rights on
// a real database: an administrator gets the order's two Create functions.
TEST_P(FuncOwnerTest, TheSessionDescribesTheFunctionsOfAType)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    SDObjectPtr orders = SDObject::create();
    orders->Init(QStringLiteral("SDOrder"), m_admin->Server(), m_server);
    orders->Load(QStringLiteral("ID"), QString(), true);
    scripting::RegistryMenu menu;
    // With no owner and no source given, the manager has to find its own way to the server through
    // the session behind the data object. The functions expected below therefore come from the
    // database's description and not from a fake.
    QELFuncMgr manager(nullptr, nullptr, &menu);
    manager.Create(orders, true, 1);
    EXPECT_EQ(manager.keys(), QStringList({QStringLiteral("--"), QStringLiteral("-"), QStringLiteral("CreateConsignmD"),
                                           QStringLiteral("CreateSDInvoice")}));
    const FunctionInfoPtr create = manager.item(QStringLiteral("CreateSDInvoice"));
    EXPECT_TRUE(create->canNotify);
    EXPECT_FALSE(create->notAllowed);
    // Reports are looked up by a code bound as a value.
    const int32_t report = insert(QStringLiteral("GRReport"), {{"Code", Variant(QStringLiteral("O'Neil"))},
                                                              {"QELType", Variant(QStringLiteral("SDOrder"))}});
    FunctionSource source;
    EXPECT_EQ(source.reportId(orders, QStringLiteral("O'Neil")), report);
    // The whole string is compared as a code, so its OR parts have no effect. No report has that
    // code, and the answer is 0, the same value that makes a print item count as not handled.
    EXPECT_EQ(source.reportId(orders, QStringLiteral("O' OR 1=1 OR Code='")), 0);
    // The reports section: the type's reports with a hot key that are shown,
    // with the shift from the letters of Shift.
    insert(QStringLiteral("GRReport"), {{"Code", Variant(QStringLiteral("INV"))},
                                        {"QELType", Variant(QStringLiteral("SDOrder"))},
                                        {"Shift", Variant(QStringLiteral("CS"))},
                                        {"hKey", Variant(int32_t(73))}});
    insert(QStringLiteral("GRReport"), {{"Code", Variant(QStringLiteral("HID"))},
                                        {"QELType", Variant(QStringLiteral("SDOrder"))},
                                        {"hKey", Variant(int32_t(72))},
                                        {"DontShow", Variant(true)}});
    insert(QStringLiteral("GRReport"), {{"Code", Variant(QStringLiteral("OTHER"))},
                                        {"QELType", Variant(QStringLiteral("SDInvoice"))},
                                        {"hKey", Variant(int32_t(74))}});
    const std::vector<ReportHotkey> reports = source.reports(orders, QStringLiteral("SDOrder"));
    // Four reports exist by now and one may remain: O'Neil has no hot key, HID is marked as not
    // shown, and OTHER belongs to SDInvoice. The check is fatal because the first element is read
    // right after it.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].code, QStringLiteral("INV"));
    EXPECT_EQ(reports[0].shift, QStringLiteral("CS"));
    EXPECT_EQ(reports[0].keyCode, 73);
    // The same manager gets the section added after Create. It must apply the same selection as
    // the direct query above, so the hidden report has no item here either.
    manager.CreateReportsMenuSection(orders);
    EXPECT_TRUE(manager.keys().contains(QStringLiteral("---")));
    EXPECT_TRUE(manager.keys().contains(QStringLiteral("Print_INV")));
    EXPECT_FALSE(manager.keys().contains(QStringLiteral("Print_HID")));
}

// Tests written with TEST_P run only once they are instantiated with parameters, so without this
// line the tests of this fixture would not run.
QEL_SERVFUNC_BACKENDS(FuncOwnerTest);

}  // namespace
