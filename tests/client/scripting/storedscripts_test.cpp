// Stored scripts: who gets them by the option text, and their templates in
// the contexts the text names.
#include "../data/servfunc_fixture.h"

#include "client/scripting/scriptman.h"
#include "client/scripting/storedscripts.h"

namespace qel::scripting {
namespace {

// Script and macro rows are put into the test database, loaded as templates into a ScriptMan, and
// then looked up by context and name. The first two tests need no database and check only how an
// option text is read. In the others the rows must exist before the load and Create must run
// before loadStoredScripts or loadMacros, while the last test lets Create load the macros itself.
// Menu entries are followed on into the command registry, which all tests share, so targets, hooks
// and tool rights changed here are put back.
TEST(ScriptOptionsTest, UsersDecideWhoGetsTheScript)
{
    struct Case {
        const char* text;
        bool allowsAnna;
    };
    // An entry for the user's own name outweighs the star entry in both directions: "*=0" with
    // "anna=1" lets Anna in, "*=1" with "Anna=0" keeps her out. The last case also checks section
    // names in capitals and CR LF line ends.
    const Case cases[] = {
        {"[General]\nmenu=Recalc", true},                  // no Users section: everyone
        {"[Users]\n*=0", false},                           // everyone else excluded
        {"[Users]\nAnna=0", false},                        // excluded by name
        {"[Users]\n*=0\nanna=1", true},                    // included by name, names without regard to case
        {"[Users]\n*=1\nAnna=0", false},
        // A malformed line keeps the section: the exclusion still applies.
        {"[Users]\nthis line is broken\n*=0", false},
        {"[USERS]\r\n*=0\r\n", false},
    };
    for (const Case& c : cases) {
        const ScriptOptions options(QString::fromUtf8(c.text));
        EXPECT_EQ(options.allows(QStringLiteral("Anna")), c.allowsAnna) << c.text;
    }
}

TEST(ScriptOptionsTest, TablesAreTrimmedAndEmptiesDropped)
{
    // Splitting at the commas gives four pieces: "SDInvoice", " PDInvoice" and two empty ones. The
    // blank is trimmed and the empties dropped, so two names remain and no template can land in a
    // context without a name.
    EXPECT_EQ(ScriptOptions(QStringLiteral("[General]\nTables=SDInvoice, PDInvoice,,")).tables(),
              (QStringList{QStringLiteral("SDInvoice"), QStringLiteral("PDInvoice")}));
    EXPECT_TRUE(ScriptOptions(QStringLiteral("[General]\nTables=")).tables().isEmpty());
    // The value comes back whole, comma included, since the caption and the keys are separated in
    // a later step. Section and key are found whatever their case.
    EXPECT_EQ(ScriptOptions(QStringLiteral("[General]\nmenu=Recalc,Ctrl+Shift+F5")).value(QStringLiteral("general"),
                                                                                             QStringLiteral("MENU")),
              QStringLiteral("Recalc,Ctrl+Shift+F5"));
}

// Runs against a real database through the shared fixture and adds the pair of rows that makes a
// stored script available.
class StoredScriptsTest : public sftest::ServFuncTest {
protected:
    // Script and option are two rows tied together by the name alone, so both inserts must use the
    // same one. The ID returned is the script row's, which a template later carries as its
    // location.
    int32_t stored(const QString& name, const QString& options)
    {
        const int32_t id = insert(QStringLiteral("QELScript"), {{"Name", Variant(name)},
                                                                {"Script", Variant(QStringLiteral("Sub Main\nEnd Sub\n"))}});
        insert(QStringLiteral("QELMOption"), {{"Category", Variant(QStringLiteral("SCRIPTS.Internal"))},
                                              {"Name", Variant(name)},
                                              {"OptValue", Variant(options)}});
        return id;
    }
};

TEST_P(StoredScriptsTest, TemplatesGoToTheNamedContextsOrTheGlobalOne)
{
    // A return from the fixture's SetUp does not stop the test body, so a skipped or failed setup
    // has to be checked here before the database is touched.
    if (IsSkipped() || HasFatalFailure())
        return;
    const int32_t recalc = stored(QStringLiteral("Recalc"),
                                  QStringLiteral("[General]\nmenu=Recalc,Ctrl+Shift+F5\nTables=SDInvoice, PDInvoice\n"));
    stored(QStringLiteral("Everywhere"), QStringLiteral("[General]\nmenu=Go\n"));
    // The star entry lets everyone in, but Admin, the user loaded for below, is excluded by name.
    stored(QStringLiteral("NotForAdmin"), QStringLiteral("[Users]\n*=1\nAdmin=0\n"));
    // A script row without an option row is not offered.
    insert(QStringLiteral("QELScript"), {{"Name", Variant(QStringLiteral("Hidden"))}});

    auto manager = std::make_shared<ScriptMan>();
    manager->Create(*m_admin, true);   // without a user interface nothing is loaded yet
    EXPECT_EQ(manager->scripts(QStringLiteral("QEL"))->scripts().size(), 0u);
    // The count is of templates, not of scripts: Recalc gives one for each of its two tables and
    // Everywhere one for the global context, which makes 3. NotForAdmin and Hidden add nothing.
    EXPECT_EQ(loadStoredScripts(*manager, QStringLiteral("Admin")), 3);

    // The second context is written in small letters although the option text says PDInvoice, so
    // the lookup must not depend on case.
    for (const QString& context : {QStringLiteral("SDInvoice"), QStringLiteral("pdinvoice")}) {
        auto script = manager->scripts(context)->item(QStringLiteral("Recalc"));
        ASSERT_TRUE(script) << context.toStdString();
        EXPECT_EQ(script->caption, QStringLiteral("Recalc"));
        EXPECT_EQ(script->location.id, recalc);
        // The template knows its row but its text is not marked as loaded, unlike a macro's
        // template, whose text is generated during the load.
        EXPECT_FALSE(script->location.isLoaded);
        EXPECT_TRUE(script->name().isEmpty());   // templates are not modules
    }
    auto global = manager->scripts(QStringLiteral("QEL"));
    EXPECT_TRUE(global->item(QStringLiteral("Everywhere")));
    EXPECT_FALSE(global->item(QStringLiteral("NotForAdmin")));
    EXPECT_FALSE(global->item(QStringLiteral("Hidden")));
    EXPECT_EQ(manager->moduleCount(), 0);
}

// Nothing here calls loadStoredScripts: asking the session for its manager has to create it, load
// the scripts and publish the server object by itself.
TEST_P(StoredScriptsTest, TheSessionsManagerLoadsThemAndPublishesTheServer)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    stored(QStringLiteral("Everywhere"), QStringLiteral("[General]\nmenu=Go\n"));
    // The hook must be in place before the session is first asked for its manager. It is cleared
    // again right after that, ahead of the first assertion that can leave the test, so that later
    // tests do not inherit it.
    ScriptMan::install();
    auto manager = std::dynamic_pointer_cast<ScriptMan>(m_admin->ScriptMGR());
    dataHooks().newScriptManager = nullptr;
    ASSERT_TRUE(manager);
    EXPECT_TRUE(manager->scripts(QStringLiteral("QEL"))->item(QStringLiteral("Everywhere")));
    auto result = manager->engine()->evaluate(QStringLiteral("Not (QELServer Is Nothing)"));
    ASSERT_TRUE(result.has_value()) << manager->engine()->errorMessage().toStdString();
    EXPECT_TRUE(result->toBool());
}

// The registry's command of a Programs-menu item.
CommandPtr itemCommand(int16_t item)
{
    // The item is looked up by its number, widened to 32 bits for the Variant. The registry also
    // accepts a command name, as the macro tests use it.
    return QELCommands::instance().Item(Variant(int32_t(item)));
}

// Follows the menu entry of an option text through to the command behind it, including its keys,
// its visibility and when it becomes enabled.
TEST_P(StoredScriptsTest, MenuEntriesGetADescriptorAndOneSharedProgramsItem)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    stored(QStringLiteral("Recalc"), QStringLiteral("[General]\nmenu=Recalc,Ctrl+Shift+F5\nTables=SDInvoice, PDInvoice\n"
                                                    "Mode=FE\nEditMode=0\nDocument=0\n"));
    stored(QStringLiteral("Global"), QStringLiteral("[General]\nmenu=Month end,Alt+M\nMode=eo\nDocument=0\n"));
    stored(QStringLiteral("BadKey"), QStringLiteral("[General]\nmenu=Broken,Hyper+Q\n"));
    auto manager = std::make_shared<ScriptMan>();
    manager->Create(*m_admin, true);
    // Recalc counts twice, for its two tables, and Global once. BadKey is passed over without
    // stopping the load.
    EXPECT_EQ(loadStoredScripts(*manager, QStringLiteral("Admin")), 3);

    auto sd = manager->scripts(QStringLiteral("SDInvoice"))->item(QStringLiteral("Recalc"));
    auto pd = manager->scripts(QStringLiteral("PDInvoice"))->item(QStringLiteral("Recalc"));
    ASSERT_TRUE(sd && pd && sd->finfo && pd->finfo);
    // Each context has a descriptor of its own, yet both carry the same command number, so one
    // script takes up one menu item however many tables it names.
    EXPECT_NE(sd->finfo, pd->finfo);
    EXPECT_EQ(sd->finfo->CmdID, pd->finfo->CmdID);
    EXPECT_GE(sd->finfo->CmdID, programsmenu::FirstItem);
    EXPECT_EQ(sd->caption, QStringLiteral("Recalc"));
    EXPECT_EQ(sd->finfo->FuncName, QStringLiteral("Recalc"));   // no FuncName in the row: the script's name
    EXPECT_EQ(sd->finfo->ExtScriptName, QStringLiteral("Recalc"));
    EXPECT_TRUE(sd->finfo->isExtScript && sd->finfo->isScriptFunc && sd->finfo->isBrowser);
    EXPECT_FALSE(sd->finfo->isDocument);   // Document=0 in a document-type context
    EXPECT_FALSE(sd->finfo->forceEdit);    // EditMode decides after the mode
    EXPECT_EQ(sd->finfo->mode(), QStringLiteral("FE"));
    const CommandPtr recalc = itemCommand(sd->finfo->CmdID);
    ASSERT_TRUE(recalc);
    // The command's name ends in the item number; for item 12 it would be Recalc_12. That keeps
    // entries with equal texts apart in the registry.
    EXPECT_EQ(recalc->Cmd, QStringLiteral("Recalc_") + QString::number(sd->finfo->CmdID));
    // Ctrl and Shift together give 3, the same mask that the letters "sc" give for a macro. The
    // 116 below is the virtual key code of F5.
    EXPECT_EQ(recalc->Shift, 3);
    EXPECT_EQ(recalc->KeyCode, 116);
    EXPECT_FALSE(recalc->Hidden);
    EXPECT_FALSE(recalc->Enabled);   // waits for a window of its type

    auto global = manager->scripts(QStringLiteral("QEL"))->item(QStringLiteral("Global"));
    ASSERT_TRUE(global && global->finfo);
    EXPECT_TRUE(global->finfo->isDocument);   // Document is read only for document types
    // The option text writes the mode as "eo" in small letters, and it still takes effect.
    EXPECT_TRUE(global->finfo->EditOnly);
    EXPECT_EQ(global->caption, QStringLiteral("Month end"));
    EXPECT_EQ(global->finfo->Caption, QStringLiteral("Month end"));
    const CommandPtr monthEnd = itemCommand(global->finfo->CmdID);
    ASSERT_TRUE(monthEnd);
    EXPECT_EQ(monthEnd->Caption(), QStringLiteral("Month end"));
    EXPECT_FALSE(monthEnd->Hidden);
    // Asked enabled, it waits for a target that carries it out (a command no
    // target handles stays grey), and comes on with the first one.
    EXPECT_FALSE(monthEnd->Enabled);
    // A minimal target that reports each command as carried out; what it executes does not matter
    // here, only that it is there.
    struct Runner : IQELCommands {
        bool Execute(const QString&, Args&) override { return true; }
        int32_t QueryID() override { return 4711; }
    } runner;
    QELCommands::instance().AddTarget(monthEnd->Cmd, runner);
    EXPECT_TRUE(monthEnd->Enabled);
    // The registry outlives this test while the runner is a local object, so it must be taken out
    // before the scope ends. With its last target gone the command turns grey again.
    QELCommands::instance().RemoveTargets(runner);
    EXPECT_FALSE(monthEnd->Enabled);
    // A menu text whose keys cannot be read leaves the script out.
    EXPECT_FALSE(manager->scripts(QStringLiteral("QEL"))->item(QStringLiteral("BadKey")));
}

// Adds macros as a head row and numbered step rows, from which the loader generates the script
// text.
class MacrosTest : public sftest::ServFuncTest {
protected:
    // The name is stored as both Code and Name. An empty command or document type and a key of 0
    // are allowed and stand for a macro without a menu entry, as Quiet shows.
    int32_t macro(const QString& name, const QString& command, const QString& docType, const QString& shift, int key)
    {
        return insert(QStringLiteral("QELMacro"), {{"Code", Variant(name)},
                                                   {"Name", Variant(name)},
                                                   {"Command", Variant(command)},
                                                   {"Shift", Variant(shift)},
                                                   {"hKey", Variant(key)},
                                                   {"DocType", Variant(docType)}});
    }
    void step(int32_t macro, int sortNo, const QString& action, const QString& param, const QString& value)
    {
        insert(QStringLiteral("QELMacroRow"), {{"IDQELMacro", Variant(macro)},
                                               {"SortNo", Variant(sortNo)},
                                               {"Action", Variant(action)},
                                               {"Param", Variant(param)},
                                               {"Value1", Variant(value)}});
    }
};

// Covers a macro with a menu entry and keys, one without either, and one without steps, which
// gives no template.
TEST_P(MacrosTest, MacrosWithStepsBecomeTemplatesOfTheirDocumentType)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    // The apostrophe in the code is deliberate: the report is looked up by this code, and a query
    // that put it in unescaped would break.
    const int32_t report = insert(QStringLiteral("GRReport"), {{"Code", Variant(QStringLiteral("O'Neil"))},
                                                               {"Name", Variant(QStringLiteral("Letter"))}});
    // The document type is stored with blanks around it, yet the template is expected under plain
    // "SDInvoice".
    const int32_t bump = macro(QStringLiteral("Bump"), QStringLiteral("Bump it"), QStringLiteral(" SDInvoice "),
                               QStringLiteral("sc"), 66);
    // The steps are inserted in reverse, number 2 before number 1, so the right order in the
    // generated text can come only from SortNo and not from the order of the rows.
    step(bump, 2, QStringLiteral("PrintReport"), QStringLiteral("O'Neil"), QString());
    step(bump, 1, QStringLiteral("SetValue"), QStringLiteral("Qty"), QStringLiteral("5"));
    const int32_t quiet = macro(QStringLiteral("Quiet"), QString(), QString(), QString(), 0);
    step(quiet, 1, QStringLiteral("SetValue"), QStringLiteral("Note"), QStringLiteral("x"));
    macro(QStringLiteral("Empty"), QStringLiteral("Nothing"), QString(), QString(), 0);

    auto manager = std::make_shared<ScriptMan>();
    manager->Create(*m_admin, true);
    EXPECT_EQ(loadMacros(*manager), 2);

    auto script = manager->scripts(QStringLiteral("SDInvoice"))->item(QStringLiteral("Bump"));
    ASSERT_TRUE(script && script->finfo);
    // The function is named after the macro's row ID, so macros with equal names cannot collide;
    // row 7 would give QELMacro_7.
    const QString funcName = QStringLiteral("QELMacro_") + QString::number(bump);
    EXPECT_TRUE(script->location.isLoaded);
    EXPECT_TRUE(script->location.readOnly);   // a generated text has no row to go back to
    EXPECT_EQ(script->location.table, QStringLiteral("QELMacro"));
    EXPECT_EQ(script->location.id, bump);
    EXPECT_TRUE(script->source.startsWith(QStringLiteral("Public Function ") + funcName + QStringLiteral(" As Boolean\n")));
    // The steps in their order; the report found by its code.
    const qsizetype setValue = script->source.indexOf(QStringLiteral("Doc.Values(\"Qty\")=5"));
    const qsizetype print = script->source.indexOf(QStringLiteral("tResult = Doc.PrintReport(") + QString::number(report) +
                                                   QStringLiteral(", tSelection)"));
    // indexOf returns -1 for a missing text, so this line proves that the first step is present,
    // and the next proves both the presence and the place of the second.
    EXPECT_GT(setValue, 0);
    EXPECT_GT(print, setValue);
    EXPECT_EQ(script->caption, QStringLiteral("Bump it"));
    EXPECT_EQ(script->finfo->FuncName, funcName);
    EXPECT_TRUE(script->finfo->isMacroFunc && script->finfo->isDocument && script->finfo->isBrowser);
    const CommandPtr item = itemCommand(script->finfo->CmdID);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->Shift, 3);
    EXPECT_EQ(item->KeyCode, 66);
    EXPECT_TRUE(item->Hidden);   // a macro of a document type waits for its window
    EXPECT_FALSE(item->Enabled);

    auto plain = manager->scripts(QStringLiteral("QEL"))->item(QStringLiteral("Quiet"));
    ASSERT_TRUE(plain);
    // Without a command text the caption falls back to the macro's name, and no descriptor is
    // made.
    EXPECT_EQ(plain->caption, QStringLiteral("Quiet"));
    EXPECT_FALSE(plain->finfo);
    EXPECT_FALSE(manager->scripts(QStringLiteral("QEL"))->item(QStringLiteral("Empty")));
}

TEST_P(MacrosTest, CreatePublishesTheSessionObjectsAndServesTheEditorCommands)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const int32_t id = macro(QStringLiteral("Quiet"), QString(), QString(), QString(), 0);
    step(id, 1, QStringLiteral("SetValue"), QStringLiteral("Note"), QStringLiteral("x"));
    QELCommands& registry = QELCommands::instance();
    // The editor command has to be registered before Create runs, since the checks below read its
    // state through the registry.
    registry.Add(804, QStringLiteral("cmdToolsScriptEditor"), 339, 0, 0, 0);
    const int32_t rights = dataProgramValues().UserToolRights;
    // Only the lowest bit counts: 0 & 1 is 0 and leaves the command disabled, while 1 & 1 and 3 &
    // 1 are both 1 and enable it.
    for (const int32_t toolRights : {0, 1, 3}) {
        dataProgramValues().UserToolRights = toolRights;
        // Asks for the opposite of the expected state first, so that the result after Create
        // cannot be a leftover from the previous round.
        registry.Enable(QStringLiteral("cmdToolsScriptEditor"), toolRights == 0);
        auto manager = std::make_shared<ScriptMan>();
        manager->Create(*m_admin, false);
        EXPECT_EQ(registry.Item(QStringLiteral("cmdToolsScriptEditor"))->Enabled, (toolRights & 1) != 0) << toolRights;
        // With a user interface the macros are loaded as well.
        EXPECT_TRUE(manager->scripts(QStringLiteral("QEL"))->item(QStringLiteral("Quiet")));

        auto engine = manager->engine();
        // A failed evaluation is reported together with the engine's message and yields an empty
        // Variant, so the checks that follow still run.
        const auto value = [&](const QString& expression) {
            auto result = engine->evaluate(expression);
            EXPECT_TRUE(result.has_value()) << expression.toStdString() << ": " << engine->errorMessage().toStdString();
            return result.value_or(Variant());
        };
        EXPECT_EQ(value(QStringLiteral("qelLocked + qelInfoMode")).toLong(), 0x81);   // the suite's constants
        EXPECT_TRUE(value(QStringLiteral("Not (QELServer Is Nothing)")).toBool());
        EXPECT_EQ(value(QStringLiteral("TypeName(Editable)")).toText(), QStringLiteral("Boolean"));   // a cell description member, without a name
        // Names a script declares are its own, whatever the published objects hold.
        ASSERT_TRUE(engine->loadModule(QStringLiteral("m"), QStringLiteral("Function F()\n  Dim Caption\n  Caption = 5\n"
                                                                            "  undeclared = Caption + 1\n  F = undeclared\nEnd Function\n")))
            << engine->errorMessage().toStdString();
        Args none;
        // Caption is 5 inside the function, the undeclared variable becomes 5 + 1, and F returns
        // 6. Had the name Caption reached a published object, the sum would differ.
        auto f = engine->callProcedure(QStringLiteral("m"), QStringLiteral("F"), none);
        ASSERT_TRUE(f.has_value()) << engine->errorMessage().toStdString();
        EXPECT_EQ(f->toLong(), 6);

        // The last command is written in capitals, so names are matched without regard to case
        // when executed too.
        for (const char* command : {"cmd_SBE_RestoreActive", "cmd_ReloadScript", "CMD_RELOADMACRO"})
            EXPECT_TRUE(registry.Execute(QString::fromLatin1(command))) << command;
        // After Destroy nobody answers the command any more. Each round needs this, because
        // otherwise the manager of an earlier round could answer for the next one.
        manager->Destroy(QString());
        EXPECT_FALSE(registry.Execute(QStringLiteral("cmd_ReloadScript")));
    }
    dataProgramValues().UserToolRights = rights;
}

// A TEST_P body runs only once its suite is instantiated, so a new fixture class needs a line of
// its own here.
QEL_SERVFUNC_BACKENDS(StoredScriptsTest);
QEL_SERVFUNC_BACKENDS(MacrosTest);

}  // namespace
}  // namespace qel::scripting
