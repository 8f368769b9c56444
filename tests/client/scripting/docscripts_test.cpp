// A document window's scripts: the form script from its row, the objects
// scripts get ("Doc", "Commands", "Status", "DocData"), handlers run through
// the document model, and closing.
#include "../data/servfunc_fixture.h"

#include "client/data/sdobject.h"
#include "client/data/sessions.h"
#include "client/document/docobject.h"
#include "client/document/forminfo.h"
#include "client/scripting/defaultdata.h"
#include "client/scripting/docscripts.h"
#include "shared/uistrings.h"
#include "client/scripting/scriptrun.h"
#include "components/dataserver/cache/record_cache.h"
#include "components/layout/linkinfo.h"

namespace qel::scripting {
namespace {

// The registry as the scripts drive it.
class RecordingRegistry : public CommandRegistry {
public:
    // Noted as command(first argument), so cmdDataSave with 3 reads "cmdDataSave(3)" and a call
    // without arguments ends in "()".
    bool Execute(const QString& command, const Args& params) override
    {
        executed << command + QLatin1Char('(') + (params.empty() ? QString() : params[0].toText()) + QLatin1Char(')');
        return true;
    }
    bool Post(const QString& command) override
    {
        posted << command;
        return true;
    }
    QStringList executed, posted;
};

class RecordingWindow : public DocWindow {
public:
    QString caption() const override { return QStringLiteral("Invoices"); }
    bool executeCommand(const QString& command, const Args&) override
    {
        commands << command;
        return true;
    }
    QStringList commands;
};

class DocScriptsTest : public sftest::ServFuncTest {
protected:
    void SetUp() override
    {
        ServFuncTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The number returned is how documents reach this session later: document() stores it in
        // the document, and one test finds the script manager through it.
        m_server = Sessions::publish(m_admin);
        ScriptMan::install();
        documentHooks().commands = m_registry;
        // Scripts get 6 back from Doc.MsgBox, so the answer can be checked, and no real box holds
        // up the run.
        documentHooks().msgBox = [this](const QString& prompt, int32_t, const QString&) {
            m_boxes << prompt;
            return int32_t(6);
        };
    }
    void TearDown() override
    {
        // Replaced as a whole, because tests put functions in it that refer to their own local
        // variables; left in place they could be called after those are gone.
        documentHooks() = DocumentHooks();
        dataHooks().newScriptManager = nullptr;
        Sessions::clear();
        ServFuncTest::TearDown();
    }
    // The form row, the company rows and the single records of the tests are loaded through the
    // same admin session, so they carry the server number the scripts belong to.
    SDObjectPtr rows(const QString& type, const QString& filter)
    {
        SDObjectPtr o = SDObject::create();
        o->Init(type, m_admin->Server(), m_server);
        o->Load(QStringLiteral("ID"), filter, true);
        return o;
    }
    // A document over the company rows with a form of the script.
    DocObjectPtr document(const QString& script, const QString& index = QString())
    {
        // The form is written to the database and read back by its new ID, so FormOB holds a real
        // row and setScriptText has something to update.
        const int32_t form = insert(QStringLiteral("QELForms"), {{"Name", Variant(QStringLiteral("Companies"))},
                                                                 {"Script", Variant(script)},
                                                                 {"QELIndex", Variant(index)}});
        DocObjectPtr doc = QELDocObject::create();
        doc->setServerID(m_server);
        // The document gets a plain pointer; the window is a member of the fixture and so outlives
        // the documents the tests make.
        doc->setOBForm(&m_window);
        doc->FormOB = rows(QStringLiteral("QELForms"), QStringLiteral("ID=") + QString::number(form));
        doc->setDataOB(rows(QStringLiteral("GRCompany"), QString()));
        // DocData reads the current row, so the rows have to stand on one before a script runs.
        // Tests that read a field insert their company before they call this.
        doc->DataOB()->Data()->MoveFirst();
        doc->setScriptOB(doc);
        return doc;
    }
    ScriptPtr formScript(QELDocObject& doc)
    {
        // Null before docInitScript and after docCloseScript, because the document has no scripts
        // then. The form's own script is kept under the key "@".
        auto set = std::dynamic_pointer_cast<DocumentScriptSet>(doc.scripts());
        return set ? set->collection()->item(QStringLiteral("@")) : nullptr;
    }

    int16_t m_server = 0;
    std::shared_ptr<RecordingRegistry> m_registry = std::make_shared<RecordingRegistry>();
    RecordingWindow m_window;
    QStringList m_boxes;
};

Variant run(QELDocObject& doc, const QString& name)
{
    // Calls by name alone, without arguments; tests that must pass some go to runProcedure.
    // showError is set so that a failing script does not stay quiet.
    ScriptCall call;
    call.name = name;
    call.showError = true;
    return docEvaluateScript(doc, call);
}

TEST_P(DocScriptsTest, TheFormScriptSeesItsDocumentAndRecord)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    insert(QStringLiteral("GRCompany"), {{"Code", Variant(QStringLiteral("A1"))}, {"Name", Variant(QStringLiteral("Alpha"))}});
    // Doubled quotes are Basic's way to write one inside a string, so Rename sets Beta "B" with
    // its quotes. Commands_ covers the ways a command can go: run, posted, and one that belongs to
    // the window.
    DocObjectPtr doc = document(QStringLiteral(
        "Function Code()\n  Code = DocData.Field(\"Code\")\nEnd Function\n"
        "Function Rename()\n  Doc.Values(\"Name\") = \"Beta \"\"B\"\"\"\n  Rename = Doc.Values(\"Name\")\nEnd Function\n"
        "Function Props()\n  Props = Doc.Properties(\"isaddnew\") & \"|\" & Doc.Properties(\"FormCaption\") & \"|\" & "
        "IsEmpty(Doc.Properties(\"Nothing\")) & \"|\" & (Doc.Parent Is Nothing)\nEnd Function\n"
        "Function Ask()\n  Ask = Doc.MsgBox(\"Sure?\", 4)\nEnd Function\n"
        "Function Commands_()\n  Doc.CmdExecute \"cmdDataSave\", False, 3\n  Doc.CmdExecute \"cmdDataNew\", True\n"
        "  Doc.CmdExecute \"CMDREFRESHFROMSCRIPT\", True\n  Status.Message \"done\"\n  Commands_ = Commands.Doc Is Doc\nEnd Function\n"
        "Function Outer()\n  Outer = Doc.InvokeFunc(\"Code\") & \"!\"\nEnd Function\n"));
    docInitScript(*doc, nullptr);
    ASSERT_TRUE(doc->scripts());
    const ScriptPtr form = formScript(*doc);
    ASSERT_TRUE(form);
    EXPECT_EQ(form->caption, QStringLiteral("Companies"));
    EXPECT_FALSE(form->location.readOnly);

    // The star in front of the name is not part of it: the function run is Code. The expected
    // value is read from the current record, so the test does not depend on which company comes
    // first.
    EXPECT_EQ(run(*doc, QStringLiteral("*Code")).toText(), doc->DataOB()->Data()->Field(QStringLiteral("Code")).toText());
    EXPECT_EQ(run(*doc, QStringLiteral("Rename")).toText(), QStringLiteral("Beta \"B\""));
    // Doc.Values writes through to the record itself, not to a copy held by the scripts.
    EXPECT_EQ(doc->DataOB()->Data()->Field(QStringLiteral("Name")).toText(), QStringLiteral("Beta \"B\""));
    // In order: the record is not a new one, the caption comes from RecordingWindow, an unknown
    // property is Empty, and the document has no parent.
    EXPECT_EQ(run(*doc, QStringLiteral("Props")).toText(), QStringLiteral("False|Invoices|True|True"));
    EXPECT_EQ(run(*doc, QStringLiteral("Ask")).toLong(), 6);
    EXPECT_EQ(m_boxes, QStringList{QStringLiteral("Sure?")});
    EXPECT_TRUE(run(*doc, QStringLiteral("Commands_")).toBool());
    // The second argument of CmdExecute decides: False runs the command at once with the rest as
    // its arguments, True posts it.
    EXPECT_EQ(m_registry->executed, QStringList{QStringLiteral("cmdDataSave(3)")});
    EXPECT_EQ(m_registry->posted, QStringList{QStringLiteral("cmdDataNew")});
    EXPECT_EQ(m_window.commands, QStringList{QStringLiteral("CMDREFRESHFROMSCRIPT")});   // posted or not, to the window
    EXPECT_EQ(run(*doc, QStringLiteral("Outer")).toText(), run(*doc, QStringLiteral("Code")).toText() + QLatin1Char('!'));
    docCloseScript(*doc);
}

// A control of the window answering the scripts' requests.
class RecordingControl : public ScriptDocEvents {
public:
    void DoDataChanged() override { log << QStringLiteral("changed"); }
    void DoRefreshData(const QString& what) override { log << QStringLiteral("data ") + what; }
    void DoRefreshHeader(const QString& what) override { log << QStringLiteral("header ") + what; }
    // The answer goes back through retVal, so setting reloads lets a test see both outcomes in the
    // script.
    void DoReloadSheet(int32_t id, bool& retVal) override
    {
        log << QStringLiteral("reload ") + QString::number(id);
        retVal = reloads;
    }
    QStringList log;
    bool reloads = true;
};

TEST_P(DocScriptsTest, ScriptsSeeTheirCellAndSendRequestsToTheWindowsControls)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    insert(QStringLiteral("GRCompany"), {{"Code", Variant(QStringLiteral("A1"))}});
    // Cell builds its result before it sets EditKind, so the text still shows 6 while the cell
    // ends with 8. Window leaves out the field name, Ask gives one with each refresh.
    DocObjectPtr doc = document(QStringLiteral(
        "Function Cell()\n  Cell = (Doc.CurrentCell Is Nothing) & \"|\" & Doc.EditKind & \"|\" & Doc.Text & \"|\" & "
        "Doc.LinkText & \"|\" & Doc.Value\n  Doc.EditKind = 8\nEnd Function\n"
        "Function Ask()\n  Doc.RefreshData \"Code\"\n  Doc.RefreshHeader \"Name\"\n  Doc.DataChanged\n"
        "  Ask = Doc.ReloadSheet(7)\nEnd Function\n"
        "Function Window()\n  Doc.RefreshHeader\n  Window = Doc.ReloadSheet(7)\nEnd Function\n"));
    docInitScript(*doc, nullptr);
    // A reference into the document: the values set here are what the script reads, and what the
    // script writes is found here after the run. CurrentCell is not set, so the first part of the
    // result is True for Nothing.
    ScriptCellContext& cell = doc->scriptCell();
    cell.editKind = 6;
    cell.text = QStringLiteral("EUR");
    cell.linkText = QStringLiteral("eu");
    cell.value = Variant(QStringLiteral("3"));
    EXPECT_EQ(run(*doc, QStringLiteral("Cell")).toText(), QStringLiteral("True|6|EUR|eu|3"));
    EXPECT_EQ(cell.editKind, 8);   // written back by the script

    // Without a control the requests go nowhere; a header's RefreshHeader without a field refreshes the window.
    EXPECT_FALSE(run(*doc, QStringLiteral("Window")).toBool());
    EXPECT_EQ(m_window.commands, QStringList{QStringLiteral("cmdRefreshFromScript")});
    auto control = std::make_shared<RecordingControl>();
    doc->addScriptEvents(control);
    doc->addScriptEvents(control);   // once only
    EXPECT_TRUE(run(*doc, QStringLiteral("Ask")).toBool());
    // Four requests give four lines in the order the script made them; had the second adding
    // counted, each would be there twice.
    EXPECT_EQ(control->log, QStringList({QStringLiteral("data Code"), QStringLiteral("header Name"),
                                         QStringLiteral("changed"), QStringLiteral("reload 7")}));
    control->reloads = false;
    EXPECT_FALSE(run(*doc, QStringLiteral("Window")).toBool());
    doc->removeScriptEvents(control.get());
    EXPECT_TRUE(doc->scriptEvents().empty());
    docCloseScript(*doc);
}

// A control answering the requests on the rows of the window.
class RowsControl : public ScriptDocEvents {
public:
    void DoRefreshBrowser(const QString& what) override { log << QStringLiteral("browser ") + what; }
    void DoRefreshRow() override { log << QStringLiteral("row"); }
    // c is set when there is a cache to give and left alone otherwise, so a control without one
    // does not wipe out the answer of a control asked before it.
    void DoGetCache(const QString& data, const QString& link, ObjectPtr& c) override
    {
        log << QStringLiteral("get %1 %2").arg(data, link);
        if (cache)
            c = cache;
    }
    void DoCheckCache(const QString& data, const QString& link, bool& exists) override
    {
        log << QStringLiteral("check %1 %2").arg(data, link);
        // Joined with what is already there, so True from an earlier control stays True.
        exists = exists || bool(cache);
    }
    void DoReleaseCache(const QString& data, const QString& link) override
    {
        log << QStringLiteral("release %1 %2").arg(data, link);
    }
    void DoOnNewRow(bool& retVal) override
    {
        // This request is not logged, which is why the expected log in the test has no line for
        // it.
        if (answers)
            retVal = onNewRow;
    }
    void DoReloadLayout(const Variant& layout, const QString& area, bool& retVal) override
    {
        log << QStringLiteral("layout %1 %2").arg(layout.toText(), area);
        if (answers)
            retVal = true;
    }
    QStringList log;
    ObjectPtr cache;
    // False makes the control listen without answering: OnNewRow and ReloadLayout then leave
    // retVal as it came.
    bool answers = false;
    bool onNewRow = false;
};

TEST_P(DocScriptsTest, RequestsOnTheRowsReachEveryControlAndTheAnswerOfTheOneThatGivesIt)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    insert(QStringLiteral("GRCompany"), {{"Code", Variant(QStringLiteral("A1"))}});
    // Rows sends its three plain requests first and then puts the four answers in one text; the
    // log follows this order.
    DocObjectPtr doc = document(QStringLiteral(
        "Function Rows()\n  Doc.RefreshBrowser \"Lines\"\n  Doc.RefreshRow\n  Doc.ReleaseCache \"D\", \"L\"\n"
        "  Rows = (Doc.GetCache(\"D\", \"L\") Is Nothing) & \"|\" & Doc.CheckCache(\"D\", \"L\") & \"|\" & "
        "Doc.OnNewRow & \"|\" & Doc.ReloadLayout(\"Cells\", \"Lines\")\nEnd Function\n"
        "Function Window()\n  Doc.RefreshBrowser\nEnd Function\n"));
    docInitScript(*doc, nullptr);
    // Without a control: no cache, False everywhere.
    EXPECT_EQ(run(*doc, QStringLiteral("Rows")).toText(), QStringLiteral("True|False|False|False"));
    auto silent = std::make_shared<RowsControl>();
    auto answering = std::make_shared<RowsControl>();
    answering->answers = true;
    answering->onNewRow = true;
    // The script just asks whether the cache is Nothing, so a record at hand will do as the
    // object.
    answering->cache = doc->DataOB()->Data();
    doc->addScriptEvents(answering);
    doc->addScriptEvents(silent);   // after it: leaves the answers as they are
    // The first part is False because GetCache now gives an object; the other three are the
    // answering control's True, kept although the silent one was asked after it.
    EXPECT_EQ(run(*doc, QStringLiteral("Rows")).toText(), QStringLiteral("False|True|True|True"));
    const QStringList expected{QStringLiteral("browser Lines"), QStringLiteral("row"), QStringLiteral("release D L"),
                               QStringLiteral("get D L"), QStringLiteral("check D L"), QStringLiteral("layout Cells Lines")};
    EXPECT_EQ(answering->log, expected);
    EXPECT_EQ(silent->log, expected);
    // Without a name the window refreshes all of it.
    m_window.commands.clear();
    run(*doc, QStringLiteral("Window"));
    // RefreshBrowser without a name goes to the window as a command, not to the controls: the
    // silent control's log keeps its six lines. A header refresh without a name, in contrast,
    // gives cmdRefreshFromScript.
    EXPECT_EQ(m_window.commands, QStringList{QStringLiteral("cmdRefreshAllFromScript")});
    EXPECT_EQ(silent->log.size(), expected.size());
    docCloseScript(*doc);
}

TEST_P(DocScriptsTest, ExpressionsSeeThePublishedObjectsAndFailQuietlyOrAsAsked)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    insert(QStringLiteral("GRCompany"), {{"Code", Variant(QStringLiteral("A1"))}});
    DocObjectPtr doc = document(QString());
    docInitScript(*doc, nullptr);
    auto set = std::dynamic_pointer_cast<DocumentScriptSet>(doc->scripts());
    ASSERT_TRUE(set);
    ScriptCollection& scripts = *set->collection();
    const QString code = doc->DataOB()->Data()->Field(QStringLiteral("Code")).toText();
    // An expression is run against the document's collection and sees the same Doc and DocData as
    // its form script.
    EXPECT_EQ(evaluateExpr(scripts, QStringLiteral("DocData.Field(\"Code\") & \"|\" & Doc.Properties(\"FormCaption\")"),
                           RunFlags{true, false, false})
                  .toText(),
              code + QStringLiteral("|Invoices"));
    EXPECT_TRUE(evaluateExpr(scripts, QString(), RunFlags{true, false, false}).isEmpty());
    QStringList status;
    documentHooks().statusMessage = [&](const QString& text) { status << text; };
    // The flags choose where a failure is told: with the first one set in a box, with the second
    // nowhere, with neither in the status line. The two counts say how many messages are expected
    // in each place.
    struct Case {
        const char* expression;
        RunFlags flags;
        int boxes, status;
    };
    // The last case has a second line; an expression of more than one line is refused and told in
    // the status line, although 1 alone would be fine.
    const Case cases[] = {
        {"1 +", {true, false, false}, 1, 0},                 // does not compile
        {"1 / 0", {false, false, false}, 0, 1},              // fails when run
        {"NoSuchThing.Value", {false, true, false}, 0, 0},   // quiet
        {"1\nKill", {false, false, false}, 0, 1},             // one line only
    };
    for (const Case& c : cases) {
        m_boxes.clear();
        status.clear();
        EXPECT_TRUE(evaluateExpr(scripts, QString::fromLatin1(c.expression), c.flags).isEmpty()) << c.expression;
        EXPECT_EQ(m_boxes.size(), c.boxes) << c.expression;
        EXPECT_EQ(status.size(), c.status) << c.expression;
        // Whichever place got the message; for the quiet case both are empty and the text checks
        // are skipped.
        const QString shown = m_boxes.isEmpty() ? (status.isEmpty() ? QString() : status.first()) : m_boxes.first();
        if (!shown.isEmpty()) {
            EXPECT_TRUE(shown.startsWith(QStringLiteral("Error while running the script."))) << c.expression;
            EXPECT_TRUE(shown.endsWith(QString::fromLatin1(c.expression))) << c.expression;
        }
    }
    // Scratch modules leave nothing behind; the engine's last error reads as "(line:offset) text".
    auto manager = std::dynamic_pointer_cast<ScriptMan>(m_admin->ScriptMGR());
    EXPECT_EQ(manager->moduleCount(), 1);
    EXPECT_TRUE(scriptError(*manager).startsWith(QLatin1Char('('))) << scriptError(*manager).toStdString();
    docCloseScript(*doc);
}

TEST_P(DocScriptsTest, ShowFormAsksTheMainWindowForTheKindsOfTheOpenMode)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    insert(QStringLiteral("GRCompany"), {{"Code", Variant(QStringLiteral("A1"))}});
    DocObjectPtr doc = document(QStringLiteral(
        "Function Open(mode)\n  Doc.ShowForm 12, \"Code='A1'\", \"Code\", False, DocData, mode\nEnd Function\n"));
    docInitScript(*doc, nullptr);
    // Requests are copied, because the hook gets a reference that need not outlive the call.
    std::vector<LinkFormRequest> asked;
    documentHooks().createLinkForm = [&](LinkFormRequest& request) -> IQELForm* {
        asked.push_back(request);
        return nullptr;
    };
    // The kinds are single bits: 1, 2, 4 and 8 for the four names, in either letter case. A mode
    // that names none of them asks for all four, 1 + 2 + 4 + 8 = 15.
    const std::pair<const char*, int32_t> cases[] = {{"List", 1}, {"sheet", 2}, {"DOC", 4}, {"Report", 8}, {"", 15}, {"x", 15}};
    auto set = std::dynamic_pointer_cast<DocumentScriptSet>(doc->scripts());
    const ScriptPtr form = set->collection()->item(QStringLiteral("@"));
    for (const auto& [mode, kinds] : cases) {
        asked.clear();
        Args args{Variant(QString::fromLatin1(mode))};
        // runProcedure instead of run, because the mode has to go in as an argument.
        runProcedure(*std::dynamic_pointer_cast<ScriptMan>(m_admin->ScriptMGR()), *form, QStringLiteral("Open"), args);
        ASSERT_EQ(asked.size(), 1u) << mode;
        EXPECT_EQ(asked[0].kind, kinds) << mode;
        EXPECT_EQ(asked[0].formId, QStringLiteral("12"));
        EXPECT_EQ(asked[0].filter, QStringLiteral("Code='A1'"));
        EXPECT_EQ(asked[0].serverID, m_server);
        ASSERT_TRUE(asked[0].dataOB);   // the record, wrapped in a data object of the document's server
        // DocData is a proxy: the data object holds the record behind it, on its current row.
        EXPECT_EQ(asked[0].dataOB->Data(), doc->DataOB()->Data());
        EXPECT_EQ(asked[0].dataOB->Data()->Field(QStringLiteral("Code")).toText(), QStringLiteral("A1"));
        // The new form's parent is the proxy that scripts know as Doc, not the document object
        // itself.
        EXPECT_EQ(asked[0].scriptParent, std::static_pointer_cast<Object>(set->docProxy()));
    }
    docCloseScript(*doc);
}

// The functions menu as the scripts reach it: what it was asked.
class RecordingFunctions : public FunctionManager {
public:
    // The seven values in the order of the parameters, with FE for a forced edit:
    // "Totals|Totals|FE|2|84||MD" has an empty place for the stored script.
    QString AddScriptFunc(const QString& caption, const QString& funcName, bool forceEdit, int16_t shift,
                          int16_t keyCode, const QString& storedScript, const QString& mode) override
    {
        asked << QStringList{caption, funcName, forceEdit ? "FE" : "-", QString::number(shift),
                             QString::number(keyCode), storedScript, mode}
                     .join(QLatin1Char('|'));
        // The name comes back changed, so a test can see that the script got the menu's answer and
        // not its own argument.
        return funcName + QStringLiteral("_403");
    }
    bool AddCmdTarget(const QString& command, const QString& funcName, bool after) override
    {
        asked << command + QLatin1Char('|') + funcName + QLatin1Char('|') + (after ? "after" : "before");
        return true;
    }
    void AddTypeScripts() override { asked << QStringLiteral("type scripts"); }
    void setReportSubType(const QString& subType) override { asked << QStringLiteral("subtype ") + subType; }
    QStringList asked;
};

// A main data control whose grid has rows selected (or none).
class SelectingControl : public IQELDoc {
public:
    bool Execute(const QString& command, Variant& answer) override
    {
        // False for other commands and for an empty selection; the document then goes on to its
        // own prnSelBookmarks.
        if (command != QLatin1String("GetSelBookmarks") || selected.empty())
            return false;
        answer = Variant(VariantArray::fromList(selected));
        return true;
    }
    std::vector<Variant> selected;
};

// A record cache's server functions: "Execute" with the parameters and the name.
class FunctionTarget : public Object {
public:
    QStringList calls;

protected:
    const MemberTable* memberTable() const override
    {
        // One table for the whole class, built on first use. That is why the function takes the
        // object as a parameter and casts it, instead of capturing this.
        static const MemberTable table(QStringLiteral("FunctionTarget"), {
            {QStringLiteral("Execute"), nullptr, nullptr,
             [](Object& o, Args& a) -> Variant {
                 // The parameters come first and the function's name second; the call is noted as
                 // "name:Mode", here "Recalc:all".
                 auto params = std::dynamic_pointer_cast<ds::IQELParamsImpl>(a.at(0).toObject());
                 static_cast<FunctionTarget&>(o).calls << a.at(1).toText() + QLatin1Char(':') + params->text(QStringLiteral("Mode"));
                 return Variant(int32_t(42));
             }},
        });
        return &table;
    }
};

TEST_P(DocScriptsTest, ScriptsAddMenuItemsAndHooksThroughTheWindowsFunctionsMenu)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    insert(QStringLiteral("GRCompany"), {{"Code", Variant(QStringLiteral("A1"))}});
    // AddItem fills in six arguments, AddPlain just two, so the values taken for the others can be
    // seen in the menu's log.
    DocObjectPtr doc = document(QStringLiteral(
        "Function AddItem()\n  AddItem = Doc.AddMenuItem(\"Totals\", \"Totals\", True, 2, 84, \"MD\")\nEnd Function\n"
        "Function AddPlain()\n  AddPlain = Doc.AddMenuItem(\"Plain\", \"PlainFunc\")\nEnd Function\n"
        "Function Hook()\n  Hook = Doc.AddCmdTarget(\"cmdDataSave\", \"BeforeSave\") And Doc.AddCmdTarget(\"cmdDataNew\", \"AfterNew\", True)\nEnd Function\n"));
    // Without a functions menu nothing is added.
    docInitScript(*doc, nullptr);
    EXPECT_EQ(run(*doc, QStringLiteral("AddItem")).toText(), QString());
    EXPECT_FALSE(run(*doc, QStringLiteral("Hook")).toBool());
    // Closed so that the scripts can be started again with the menu in place.
    docCloseScript(*doc);

    auto menu = std::make_shared<RecordingFunctions>();
    // Must be set before InitFuncMgr, which gets the menu from it; docInitScript comes last,
    // because it asks an existing menu to add the type's scripts.
    documentHooks().newFunctionManager = [&](QELDocObject&, int) -> std::shared_ptr<FunctionManager> { return menu; };
    doc->InitFuncMgr(1);
    docInitScript(*doc, nullptr);
    EXPECT_EQ(menu->asked, QStringList{QStringLiteral("type scripts")});   // the type's stored scripts join the menu
    menu->asked.clear();
    EXPECT_EQ(run(*doc, QStringLiteral("AddItem")).toText(), QStringLiteral("Totals_403"));
    EXPECT_EQ(run(*doc, QStringLiteral("AddPlain")).toText(), QStringLiteral("PlainFunc_403"));
    EXPECT_TRUE(run(*doc, QStringLiteral("Hook")).toBool());
    // Values left out arrive as no forced edit, shift 0, key 0 and two empty texts. A command hook
    // is added as "before" unless the script passes True.
    EXPECT_EQ(menu->asked, QStringList({QStringLiteral("Totals|Totals|FE|2|84||MD"), QStringLiteral("Plain|PlainFunc|-|0|0||"),
                                        QStringLiteral("cmdDataSave|BeforeSave|before"),
                                        QStringLiteral("cmdDataNew|AfterNew|after")}));
    docCloseScript(*doc);
    doc->CloseFuncMgr();
}

// Doc.ReportSubType is kept and handed to the window's functions menu; the
// form script has one instance that every caller shares; the editor's help
// names the members of the objects the scripts get.
TEST_P(DocScriptsTest, ReportSubTypeOneInstanceAndHelp)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    DocObjectPtr doc = document(QStringLiteral(
        "Public Count\nFunction SetIt()\n  Doc.ReportSubType = \"Short\"\n  SetIt = Doc.ReportSubType\nEnd Function\n"));
    auto menu = std::make_shared<RecordingFunctions>();
    documentHooks().newFunctionManager = [&](QELDocObject&, int) -> std::shared_ptr<FunctionManager> { return menu; };
    doc->InitFuncMgr(1);
    docInitScript(*doc, nullptr);
    // Drops the "type scripts" line from docInitScript, so what follows is the work of the script
    // alone.
    menu->asked.clear();
    EXPECT_EQ(run(*doc, QStringLiteral("SetIt")).toText(), QStringLiteral("Short"));
    EXPECT_EQ(menu->asked, QStringList{QStringLiteral("subtype Short")});

    const ScriptPtr form = formScript(*doc);
    ASSERT_TRUE(form);
    auto manager = std::dynamic_pointer_cast<ScriptMan>(Sessions::item(m_server)->ScriptMGR());
    ASSERT_TRUE(manager);
    const ObjectPtr first = manager->engine()->moduleInstance(form->name());
    ASSERT_TRUE(first);
    // Even a request for a new instance gives the first object back: with a second one, a public
    // variable such as Count would have two values. A name that is not registered as a form script
    // may have more instances.
    EXPECT_EQ(manager->engine()->moduleInstance(form->name(), true), first);
    EXPECT_TRUE(manager->allowNewInstance(QStringLiteral("NotRegistered")));

    struct Case {
        const char* word;
        const char* text;
    };
    // A leading dot and the letter case of the word do not matter; the answer names the object the
    // member belongs to, and an unknown word gives an empty text.
    const Case cases[] = {
        {".msgbox", "Doc.MsgBox(prompt, buttons, title)"},
        {"ReportSubType", "Doc.ReportSubType"},
        {"Post", "Commands.Post"},
        {"NoSuchWord", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scriptHelpText(QLatin1String(c.word)), QLatin1String(c.text)) << c.word;
    EXPECT_TRUE(scriptHelpText(QStringLiteral("Doc")).startsWith(QStringLiteral("Doc: MsgBox, ")));
    m_boxes.clear();
    EXPECT_TRUE(manager->help(QStringLiteral("ShowForm")));
    // Dim belongs to the language, not to an object the scripts get, so there is no help here for
    // it.
    EXPECT_FALSE(manager->help(QStringLiteral("Dim")));
    docCloseScript(*doc);
    doc->CloseFuncMgr();
}

// Named values of Doc: set and read by scripts (names without regard to
// case) and by the window through the document; "ReportSubType" is the same
// value as Doc.ReportSubType and goes to the menu.
TEST_P(DocScriptsTest, NamedValuesAreSharedByScriptsAndTheWindow)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    // Names are written in different letter cases on purpose: the script reads "@updateonexit",
    // the window sets "@UpdateOnExit".
    DocObjectPtr doc = document(QStringLiteral(
        "Function Keep()\n  Doc.Variables(\"Choice\") = 42\n  Doc.Variables(\"ReportSubType\") = \"Long\"\n"
        "  Keep = Doc.ReportSubType\nEnd Function\n"
        "Function Seen()\n  Seen = Doc.Variables(\"@updateonexit\")\nEnd Function\n"
        "Function Never()\n  Never = IsEmpty(Doc.Variables(\"NoSuchName\"))\nEnd Function\n"));
    auto menu = std::make_shared<RecordingFunctions>();
    documentHooks().newFunctionManager = [&](QELDocObject&, int) -> std::shared_ptr<FunctionManager> { return menu; };
    doc->InitFuncMgr(1);
    EXPECT_TRUE(docScriptValue(*doc, QStringLiteral("Choice")).isEmpty());   // no scripts yet
    docInitScript(*doc, nullptr);
    menu->asked.clear();
    // Set as a named value and read as a property: both are one value, so the menu hears of it
    // too, once.
    EXPECT_EQ(run(*doc, QStringLiteral("Keep")).toText(), QStringLiteral("Long"));
    EXPECT_EQ(menu->asked, QStringList{QStringLiteral("subtype Long")});
    EXPECT_EQ(docScriptValue(*doc, QStringLiteral("CHOICE")).toLongOr(0), 42);
    docSetScriptValue(*doc, QStringLiteral("@UpdateOnExit"), Variant(true));
    const Variant seen = run(*doc, QStringLiteral("Seen"));
    // The type survives the way in and out: a Boolean set by the window is a Boolean for the
    // script, not a number or text.
    EXPECT_EQ(seen.kind(), Variant::Kind::Boolean);
    EXPECT_TRUE(seen.isTrue());
    EXPECT_TRUE(run(*doc, QStringLiteral("Never")).isTrue());
    EXPECT_TRUE(docScriptProxy(*doc));
    docCloseScript(*doc);
    EXPECT_FALSE(docScriptProxy(*doc));
    doc->CloseFuncMgr();
}

// The value-text lists the scripts define for select fields: one per field
// (names without regard to case), in the order made, for the windows to hand out.
TEST_P(DocScriptsTest, ValueTextListsAreKeptPerFieldInTheOrderMade)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    // The first and third Add go to the same list, because "State" and "STATE" are one field;
    // Define therefore counts 2, and two lists are made, not three.
    DocObjectPtr doc = document(QStringLiteral(
        "Function Define()\n  Doc.ValueTexts(\"State\").Add 1, \"Open\"\n"
        "  Doc.ValueTexts(\"Kind\").Add \"B\", \"Buyer\"\n  Doc.ValueTexts(\"STATE\").Add 2, \"Closed\"\n"
        "  Define = Doc.ValueTexts(\"state\").Count\nEnd Function\n"
        "Function NoName()\n  NoName = Doc.ValueTexts(\"\").Count\nEnd Function\n"));
    EXPECT_TRUE(docScriptValueTexts(*doc).empty());   // no scripts yet
    docInitScript(*doc, nullptr);
    EXPECT_EQ(run(*doc, QStringLiteral("Define")).toLongOr(0), 2);
    // State was made first and keeps that place, although it was added to again after Kind.
    const std::vector<ObjectPtr> lists = docScriptValueTexts(*doc);
    ASSERT_EQ(lists.size(), 2u);
    const auto state = std::dynamic_pointer_cast<layout::ValueItems>(lists[0]);
    const auto kind = std::dynamic_pointer_cast<layout::ValueItems>(lists[1]);
    ASSERT_TRUE(state && kind);
    EXPECT_EQ(state->text(layout::ValueItems::Name), QStringLiteral("State"));
    EXPECT_EQ(state->textOf(Variant(int32_t(2))).toText(), QStringLiteral("Closed"));
    // The second list is asked the other way, from text to key, where letter case does not count:
    // "buyer" finds "Buyer".
    EXPECT_EQ(kind->keyOf(QStringLiteral("buyer")).toText(), QStringLiteral("B"));
    EXPECT_TRUE(run(*doc, QStringLiteral("NoName")).isEmpty());   // refused: no list without a field
    EXPECT_EQ(docScriptValueTexts(*doc).size(), 2u);
    docCloseScript(*doc);
    EXPECT_TRUE(docScriptValueTexts(*doc).empty());
}

TEST_P(DocScriptsTest, SelBookmarksAreTheSelectedRowsOrNothing)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    insert(QStringLiteral("GRCompany"), {{"Code", Variant(QStringLiteral("A1"))}});
    // Each bookmark is followed by a comma, so rows 3 and 5 give "2:3,5,": the count, then the
    // rows in their order.
    DocObjectPtr doc = document(QStringLiteral(
        "Function Selection()\n  If Doc.SelBookmarks Is Nothing Then\n    Selection = \"none\"\n  Else\n"
        "    Dim b, t\n    For Each b In Doc.SelBookmarks\n      t = t & b & \",\"\n    Next\n"
        "    Selection = Doc.SelBookmarks.Count & \":\" & t\n  End If\nEnd Function\n"));
    docInitScript(*doc, nullptr);
    EXPECT_EQ(run(*doc, QStringLiteral("Selection")).toText(), QStringLiteral("none"));
    // An optional list: reset means no selection, and the script then sees Nothing rather than an
    // empty list.
    doc->prnSelBookmarks = std::vector<Variant>{Variant(int32_t(3)), Variant(int32_t(5))};
    EXPECT_EQ(run(*doc, QStringLiteral("Selection")).toText(), QStringLiteral("2:3,5,"));
    // The main control's own selection comes first.
    auto control = std::make_shared<SelectingControl>();
    // Out of order on purpose: the script must get the rows as the control gives them, not sorted.
    // prnSelBookmarks is still set and must not be used.
    control->selected = {Variant(int32_t(7)), Variant(int32_t(1)), Variant(int32_t(4))};
    doc->MainOB = control;
    EXPECT_EQ(run(*doc, QStringLiteral("Selection")).toText(), QStringLiteral("3:7,1,4,"));
    // With nothing selected the control answers False, so prnSelBookmarks has to be reset as well
    // before the script can see Nothing.
    control->selected.clear();
    doc->prnSelBookmarks.reset();
    EXPECT_EQ(run(*doc, QStringLiteral("Selection")).toText(), QStringLiteral("none"));
    docCloseScript(*doc);
}

TEST_P(DocScriptsTest, ExecuteCBRunsTheRecordsFunctionUnderTheProgressHook)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    insert(QStringLiteral("GRCompany"), {{"Code", Variant(QStringLiteral("A1"))}});
    DocObjectPtr doc = document(QStringLiteral(
        "Function Run(target, params)\n  Run = Doc.QELExecuteCB(target, \"Recalc\", params, \"Recalculating\")\nEnd Function\n"
        "Function RunNothing(params)\n  RunNothing = Doc.QELExecuteCB(Nothing, \"Recalc\", params)\nEnd Function\n"));
    docInitScript(*doc, nullptr);
    auto target = std::make_shared<FunctionTarget>();
    auto params = ds::IQELParamsImpl::create();
    // FunctionTarget reads this item back, which shows that the params object reached it through
    // the script.
    params->setItem(QStringLiteral("Mode"), Variant(QStringLiteral("all")));
    auto manager = std::dynamic_pointer_cast<ScriptMan>(m_admin->ScriptMGR());
    const ScriptPtr form = formScript(*doc);
    // Without the progress window the function runs directly.
    Args args{Variant(ObjectPtr(target)), Variant(ObjectPtr(params))};
    EXPECT_EQ(runProcedure(*manager, *form, QStringLiteral("Run"), args).toLong(), 42);
    EXPECT_EQ(target->calls, QStringList{QStringLiteral("Recalc:all")});
    QStringList captions;
    // With the hook set, the document leaves the call itself to it, so the hook has to run the
    // function and return its result. The arguments go in the order that "Execute" expects:
    // parameters, then name.
    documentHooks().funcExecute = [&](const ObjectPtr& t, const QString& name, const ObjectPtr& p, const QString& caption) {
        captions << caption;
        Args inner{Variant(p), Variant(name)};
        return t->call(QStringLiteral("Execute"), inner);
    };
    Args again{Variant(ObjectPtr(target)), Variant(ObjectPtr(params))};
    EXPECT_EQ(runProcedure(*manager, *form, QStringLiteral("Run"), again).toLong(), 42);
    EXPECT_EQ(captions, QStringList{QStringLiteral("Recalculating")});
    // One call from the direct run and one through the hook: the document must not run the
    // function a second time on its own.
    EXPECT_EQ(target->calls.size(), 2);
    // Nothing to run on fails the script (error 91): no result, nothing runs.
    Args none{Variant(ObjectPtr(params))};
    EXPECT_TRUE(runProcedure(*manager, *form, QStringLiteral("RunNothing"), none).isEmpty());
    EXPECT_EQ(target->calls.size(), 2);
    EXPECT_EQ(captions.size(), 1);
    docCloseScript(*doc);
}

// The report engine's side of a document: what was printed, mailed and exported.
class RecordingReports : public DocumentReports {
public:
    bool DataPrint(const ReportPrintRequest& request) override
    {
        // Selection and address are filled in by one arg call, so a percent sign and digit inside
        // the selection is not taken for the place of the address.
        asked << QStringLiteral("print %1 %2 [%3] %4 %5")
                     .arg(request.mode)
                     .arg(request.reportId)
                     .arg(request.selection.toText(), request.address)
                     .arg(request.showSelectionWindow ? 1 : 0);
        return true;
    }
    Variant ExportReport(int32_t reportId, const Variant& selection, const QString& fileName, const ObjectPtr&) override
    {
        asked << QStringLiteral("export %1 [%2] %3").arg(reportId).arg(selection.toText(), fileName);
        return Variant(true);
    }
    QStringList asked;
};

TEST_P(DocScriptsTest, ReportsArePrintedMailedAndExportedThroughTheDocumentsReports)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    insert(QStringLiteral("GRCompany"), {{"Code", Variant(QStringLiteral("A1"))}});
    DocObjectPtr doc = document(QStringLiteral(
        "Function Reports()\n"
        "  Reports = Doc.PrintReport(12) & Doc.PrintReport(12, \"{GRCompany.Code}='A1'\") & "
        "Doc.SendReport(13, \"  \", \"boss@example.com\", 1) & Doc.ExportReport(14, 7, \"out.pdf\")\n"
        "End Function\n"));
    docInitScript(*doc, nullptr);
    // Without the report engine nothing is printed.
    EXPECT_EQ(run(*doc, QStringLiteral("Reports")).toText(), QStringLiteral("FalseFalseFalseFalse"));
    auto reports = std::make_shared<RecordingReports>();
    doc->setReports(reports);
    EXPECT_EQ(run(*doc, QStringLiteral("Reports")).toText(), QStringLiteral("TrueTrueTrueTrue"));
    // A selection left out, or one of blanks, stands for the current record, so its ID is expected
    // in the brackets.
    const QString current = doc->DataOB()->Data()->Field(QStringLiteral("ID")).toText();
    // Print requests carry mode 2 and the mailed one mode 5. Without an address its place is
    // empty, which leaves two spaces before the last 1.
    EXPECT_EQ(reports->asked, QStringList({QStringLiteral("print 2 12 [") + current + QStringLiteral("]  1"),
                                           QStringLiteral("print 2 12 [{GRCompany.Code}='A1']  1"),
                                           QStringLiteral("print 5 13 [") + current + QStringLiteral("] boss@example.com 1"),
                                           QStringLiteral("export 14 [7] out.pdf")}));
    docCloseScript(*doc);
}

TEST_P(DocScriptsTest, ARecordPublishedAgainIsSeenThroughTheSameName)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const int32_t a = insert(QStringLiteral("GRCompany"), {{"Code", Variant(QStringLiteral("A1"))}});
    const int32_t b = insert(QStringLiteral("GRCompany"), {{"Code", Variant(QStringLiteral("B2"))}});
    // Rows is not one of the objects a script gets by itself; the name has no meaning until
    // docScriptObject publishes it, so that has to happen before RowCode runs.
    DocObjectPtr doc = document(QStringLiteral("Function RowCode()\n  RowCode = Rows.Field(\"Code\")\nEnd Function\n"));
    docInitScript(*doc, nullptr);
    const auto first = rows(QStringLiteral("GRCompany"), QStringLiteral("ID=") + QString::number(a))->Data();
    const auto second = rows(QStringLiteral("GRCompany"), QStringLiteral("ID=") + QString::number(b))->Data();
    first->MoveFirst();
    second->MoveFirst();
    docScriptObject(*doc, QStringLiteral("Rows"), first);
    EXPECT_EQ(run(*doc, QStringLiteral("RowCode")).toText(), QStringLiteral("A1"));
    // The other spelling is the same name, so this replaces the first record. The script is not
    // started again: the next run has to see the new object.
    docScriptObject(*doc, QStringLiteral("rows"), second);
    EXPECT_EQ(run(*doc, QStringLiteral("RowCode")).toText(), QStringLiteral("B2"));
    docCloseScript(*doc);
}

// CompileScript (the document sheet asks when it shows): the form script is
// loaded into the engine; a text that does not compile is told in the status
// line with text 616 and its place, once, instead of every handler staying
// quietly Empty.
TEST_P(DocScriptsTest, CompileScriptLoadsTheFormScriptOrTellsWhyItCannot)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    QStringList status;
    int beeps = 0;
    documentHooks().statusMessage = [&](const QString& text) { status << text; };
    documentHooks().beep = [&] { ++beeps; };
    DocObjectPtr good = document(QStringLiteral("Function A()\n  A = 1\nEnd Function\n"));
    EXPECT_TRUE(docCompileScript(*good));   // no scripts yet: nothing to compile
    docInitScript(*good, nullptr);
    auto manager = std::dynamic_pointer_cast<ScriptMan>(m_admin->ScriptMGR());
    ASSERT_TRUE(manager);
    const ScriptPtr form = formScript(*good);
    ASSERT_TRUE(form);
    // docInitScript alone does not load the text into the engine, so an error in it would not show
    // yet.
    EXPECT_FALSE(manager->engine()->isModuleLoaded(form->name()));
    EXPECT_TRUE(docCompileScript(*good));
    EXPECT_TRUE(manager->engine()->isModuleLoaded(form->name()));
    EXPECT_TRUE(docCompileScript(*good));   // loaded: nothing more
    EXPECT_TRUE(status.isEmpty());

    DocObjectPtr bad = document(QStringLiteral("Function A()\n  A = (1\nEnd Function\n"));
    docInitScript(*bad, nullptr);
    EXPECT_FALSE(docCompileScript(*bad));
    ASSERT_EQ(status.size(), 1);
    EXPECT_TRUE(status.first().startsWith(UIStrings::GetUIString(616))) << status.first().toStdString();
    EXPECT_TRUE(status.first().contains(QStringLiteral("(2:"))) << status.first().toStdString();
    EXPECT_EQ(beeps, 1);
    // Still false, since the script is as broken as before, but without a second message.
    EXPECT_FALSE(docCompileScript(*bad));   // shown again: not told again
    EXPECT_EQ(status.size(), 1);
    docCloseScript(*bad);
    docCloseScript(*good);
}

TEST_P(DocScriptsTest, ClosingRunsTheHandlersAndEndsTheContext)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    // keep is a public variable and starts Empty, which lets the window close; after Hold it is
    // True and Doc_QueryUnload holds the window back.
    DocObjectPtr doc = document(QStringLiteral(
        "Public keep\n"
        "Function Doc_QueryUnload()\n  Doc_QueryUnload = keep\nEnd Function\n"
        "Function Hold()\n  keep = True\nEnd Function\n"
        "Function Doc_Terminate()\n  Doc.StatusMsg \"bye\"\nEnd Function\n"),
                                QStringLiteral("qelCompanies"));
    QStringList status;
    documentHooks().statusMessage = [&](const QString& text) { status << text; };
    EXPECT_TRUE(docQueryUnloadScript(*doc));   // no scripts yet: nothing keeps the window
    docInitScript(*doc, nullptr);
    const ScriptPtr form = formScript(*doc);
    ASSERT_TRUE(form);
    // The administrator is a system administrator: system forms may be changed.
    EXPECT_FALSE(form->location.readOnly);
    EXPECT_TRUE(docQueryUnloadScript(*doc));
    run(*doc, QStringLiteral("Hold"));
    // The value set by Hold is still there in a later run, because both runs use the same
    // instance.
    EXPECT_FALSE(docQueryUnloadScript(*doc));

    auto manager = std::dynamic_pointer_cast<ScriptMan>(m_admin->ScriptMGR());
    ASSERT_TRUE(manager);
    EXPECT_TRUE(manager->hasContext(doc->scriptContext()));
    // docCloseScript does not ask Doc_QueryUnload: keep is still True and the scripts end all the
    // same. Doc_Terminate runs while Doc still works, as its "bye" shows, and the context is gone
    // afterwards.
    docCloseScript(*doc);
    EXPECT_EQ(status, QStringList{QStringLiteral("bye")});
    EXPECT_FALSE(manager->hasContext(doc->scriptContext()));
    EXPECT_FALSE(doc->scripts());
    EXPECT_THROW(run(*doc, QStringLiteral("Hold")), Error);   // a closed document runs nothing
}

// A report's stored script joins the document's scripts under its key, runs
// there, leaves by its key, and ends with the document's scripts.
TEST_P(DocScriptsTest, AReportsStoredScriptIsAddedRunAndTakenOutByItsKey)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const int32_t stored = insert(QStringLiteral("QELScript"),
                                  {{"Name", Variant(QStringLiteral("Invoice report"))},
                                   {"Script", Variant(QStringLiteral("Function Rpt_Initialize()\n  Doc.StatusMsg \"init\"\nEnd Function\n"
                                                                     "Function Rpt_Terminate()\n  Doc.StatusMsg \"term\"\nEnd Function\n"))}});
    DocObjectPtr doc = document(QStringLiteral("Function Doc_Terminate()\nEnd Function\n"), QStringLiteral("qelCompanies"));
    QStringList status;
    documentHooks().statusMessage = [&](const QString& text) { status << text; };
    docInitScript(*doc, nullptr);
    const std::shared_ptr<DocumentScripts> scripts = doc->scripts();
    ASSERT_TRUE(scripts);
    const QString key = QStringLiteral("report_7");
    EXPECT_FALSE(scripts->hasScript(key));
    EXPECT_FALSE(scripts->addStoredScript(key, stored + 1000, QStringLiteral("None")));   // no such row
    ASSERT_TRUE(scripts->addStoredScript(key, stored, QStringLiteral("Invoice")));
    EXPECT_FALSE(scripts->addStoredScript(QStringLiteral("REPORT_7"), stored, QStringLiteral("Again")));   // taken
    EXPECT_TRUE(scripts->hasScript(QStringLiteral("Report_7")));

    // scriptName sends the call to the script under that key instead of the form's own.
    ScriptCall call;
    call.name = QStringLiteral("Rpt_Initialize");
    call.scriptName = key;
    call.showError = true;
    docEvaluateScript(*doc, call);
    EXPECT_EQ(status, QStringList{QStringLiteral("init")});
    // Taking the script out does not run Rpt_Terminate: the status list at the end holds one
    // "term", and that comes from closing the document.
    scripts->removeScript(key);
    EXPECT_FALSE(scripts->hasScript(key));
    EXPECT_THROW(docEvaluateScript(*doc, call), Error);

    // Added again, it ends with the document's scripts.
    ASSERT_TRUE(scripts->addStoredScript(key, stored, QStringLiteral("Invoice")));
    // Scripts added later are ended with the form's own, so Rpt_Terminate runs here without a call
    // by the test.
    docCloseScript(*doc);
    EXPECT_EQ(status, (QStringList{QStringLiteral("init"), QStringLiteral("term")}));
    EXPECT_TRUE(m_boxes.isEmpty()) << m_boxes.join(QLatin1Char('|')).toStdString();
}

TEST_P(DocScriptsTest, TypeScriptsAreCopiedForTheWindowKindsThatOfferThem)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    insert(QStringLiteral("GRCompany"), {{"Code", Variant(QStringLiteral("A1"))}});
    DocObjectPtr doc = document(QString());
    docInitScript(*doc, nullptr);
    auto manager = std::dynamic_pointer_cast<ScriptMan>(m_admin->ScriptMGR());
    ASSERT_TRUE(manager);
    auto templates = manager->scripts(QStringLiteral("GRCompany"));
    // Without menu the template has no FunctionInfo, as with a helper that other scripts call but
    // no menu shows. The source returns the template's own key, so a call tells whose text was
    // run.
    const auto stored = [&](const QString& key, bool document, bool browser, bool menu) {
        ScriptPtr t = templates->add(key);
        t->caption = key;
        t->source = QStringLiteral("Function Who()\n  Who = \"") + key + QStringLiteral("\"\nEnd Function\n");
        // Marked as loaded because the text is given here and has no row to be read from.
        t->location.isLoaded = true;
        if (menu) {
            t->finfo = std::make_shared<FunctionInfo>();
            t->finfo->ExtScriptName = key;
            t->finfo->isDocument = document;
            t->finfo->isBrowser = browser;
        }
    };
    stored(QStringLiteral("Helper"), false, false, false);
    stored(QStringLiteral("DocOnly"), true, false, true);
    stored(QStringLiteral("ListOnly"), false, true, true);

    // For the window kind 1 DocOnly is offered. Helper is copied without being offered, and
    // ListOnly, which is for browsers, is left out of both.
    const std::vector<FunctionInfoPtr> offered = addTypeScripts(*doc, 1);
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_EQ(offered[0]->ExtScriptName, QStringLiteral("DocOnly"));
    for (const char* key : {"Helper", "DocOnly"}) {
        ScriptCall call;
        // A name of the form "script@function", such as "Helper@Who", picks the script in the
        // document's collection.
        call.name = QString::fromLatin1(key) + QStringLiteral("@Who");
        EXPECT_EQ(docEvaluateScript(*doc, call).toText(), QString::fromLatin1(key));   // the template's text
    }
    auto set = std::dynamic_pointer_cast<DocumentScriptSet>(doc->scripts());
    EXPECT_FALSE(set->collection()->item(QStringLiteral("ListOnly")));
    docCloseScript(*doc);
}

TEST_P(DocScriptsTest, ScriptTextIsStoredOnAnyChangeWithTheRightToSaveForms)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    // The rights hold for the whole program, so the old value is put back at the end.
    const int32_t rights = dataProgramValues().UserToolRights;
    DocObjectPtr doc = document(QStringLiteral("' Script"));
    // Read straight from the database, so a refused or skipped write can be told from one that
    // changed just the loaded record.
    const auto stored = [&] {
        return rawText(QStringLiteral("select Script from QELForms where ID=") +
                       doc->FormOB->Data()->Field(QStringLiteral("ID")).toText());
    };
    dataProgramValues().UserToolRights = 0;
    EXPECT_FALSE(setScriptText(*doc, QStringLiteral("' other")));
    EXPECT_EQ(m_boxes, QStringList{QStringLiteral("You have no right to save scripts.")});
    EXPECT_EQ(stored(), QStringLiteral("' Script"));
    dataProgramValues().UserToolRights = 1;
    EXPECT_FALSE(setScriptText(*doc, QStringLiteral("' Script")));   // the same text: nothing to write
    EXPECT_TRUE(setScriptText(*doc, QStringLiteral("' SCRIPT")));    // letter case counts
    EXPECT_EQ(stored(), QStringLiteral("' SCRIPT"));
    dataProgramValues().UserToolRights = rights;
}

TEST(DefaultDataTest, TemplateTextByParts)
{
    const QString header = QStringLiteral("\tWith DocData\r\n\t\t.Field(\"Name\") = \"A\"\r\n\tEnd With\r\n");
    const QString rows = QStringLiteral("\tRows.Field(\"Qty\") = 1\r\n");
    struct Case {
        QString header, rows;
        const char* type;
        QString expected;
    };
    const QString head = QStringLiteral("Function FillCellsWithDefaultData\r\n");
    const QString tail = QStringLiteral("\tFillCellsWithDefaultData = True\r\nend function\r\n");
    // A refresh line is added for each part that is there: RefreshHeader for the header,
    // RefreshBrowser for the rows. For vdbalancedoc the rows are left out together with their
    // refresh, although they are given.
    const Case cases[] = {
        {header, rows, "SDInvoice", head + header + rows + "\tDoc.RefreshHeader\r\n\tDoc.RefreshBrowser\r\n" + tail},
        {header, QString(), "SDInvoice", head + header + "\tDoc.RefreshHeader\r\n" + tail},
        {QString(), rows, "SDInvoice", head + rows + "\tDoc.RefreshBrowser\r\n" + tail},
        {header, rows, "vdbalancedoc", head + header + "\tDoc.RefreshHeader\r\n" + tail},   // no rows part
    };
    for (const Case& c : cases)
        EXPECT_EQ(defaultDataScript(c.header, c.rows, QString::fromLatin1(c.type)), c.expected) << c.type;
}

TEST_P(DocScriptsTest, DefaultDataTemplatesAreSavedRunAndDeleted)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    insert(QStringLiteral("GRCompany"), {{"Code", Variant(QStringLiteral("A1"))}, {"Name", Variant(QStringLiteral("N"))}});
    DocObjectPtr doc = document(QString());
    docInitScript(*doc, nullptr);
    const auto name = [&] { return doc->DataOB()->Data()->Field(QStringLiteral("Name")).toText(); };
    // Each template adds one letter to Name, so the final value tells which templates ran, how
    // often and in what order.
    const auto appends = [](const char* what) {
        return defaultDataScript(QStringLiteral("\tDoc.Values(\"Name\") = Doc.Values(\"Name\") & \"") +
                                     QLatin1String(what) + QStringLiteral("\"\r\n"),
                                 QString(), QStringLiteral("GRCompany"));
    };
    int asked = 0;
    // Stands in for the question whether to overwrite; it gives a fixed answer and counts how
    // often it was asked.
    const auto answer = [&](bool yes) {
        return [&asked, yes] {
            ++asked;
            return yes;
        };
    };
    // Names are values: an apostrophe in one is no SQL.
    const QString bobs = QStringLiteral("Bob's");
    ASSERT_TRUE(saveDefaultData(*m_admin, QStringLiteral("GRCompany"), bobs, appends("x"), answer(true)));
    EXPECT_EQ(asked, 0);   // a new name is not asked about
    // The name is taken, so the question is asked, and No leaves the stored text as it was.
    EXPECT_FALSE(saveDefaultData(*m_admin, QStringLiteral("GRCompany"), bobs, appends("y"), answer(false)));
    EXPECT_EQ(asked, 1);
    doc->DefaultData = bobs;
    EXPECT_TRUE(fillCellsWithDefaultData(*doc, false, QString()));
    EXPECT_EQ(name(), QStringLiteral("Nx"));   // the kept text, not the refused one
    // The template's Doc.RefreshHeader has no name and no control to answer it, so it ends as a
    // command to the window.
    EXPECT_EQ(m_window.commands, QStringList{QStringLiteral("cmdRefreshFromScript")});
    EXPECT_FALSE(fillCellsWithDefaultData(*doc, true, QString()));   // from the menu without a name: nothing

    // The shortcut's system template runs first, and once when it is also the user's.
    ASSERT_TRUE(saveDefaultData(*m_admin, QStringLiteral("GRCompany"), bobs, appends("z"), answer(true)));
    const int32_t id = rawText(QStringLiteral("select ID from GRFilter where Name='Bob''s'")).toInt();
    FormInfoPtr info = FormInfo::create();
    // The shortcut's template and the document's DefaultData now name the same row. Run for each
    // it would give "Nxzz"; the expected "Nxz" shows one run.
    info->stored().STemplateID = id;
    doc->setFInfo(info);
    EXPECT_TRUE(fillCellsWithDefaultData(*doc, false, QString()));
    EXPECT_EQ(name(), QStringLiteral("Nxz"));
    EXPECT_TRUE(fillCellsWithDefaultData(*doc, true, QString()));   // the system template alone
    EXPECT_EQ(name(), QStringLiteral("Nxzz"));

    // Deleting the document's default clears it.
    doc->DefaultData = QStringLiteral("BOB'S");
    // The default is spelled in capitals and the name is not: they are compared without regard to
    // case, or DefaultData would keep pointing at a deleted template.
    EXPECT_TRUE(deleteDefaultData(*doc, bobs));
    EXPECT_TRUE(doc->DefaultData.isEmpty());
    EXPECT_EQ(rawText(QStringLiteral("select count(*) from GRFilter where Name='Bob''s'")), QStringLiteral("0"));
    EXPECT_EQ(doc->scripts() ? std::dynamic_pointer_cast<DocumentScriptSet>(doc->scripts())->collection()->scripts().size()
                             : 0u,
              1u);   // only the form script: each run's script left again
    docCloseScript(*doc);
}

// TEST_P tests are run only for the parameters an instantiation gives them, so without this line
// the whole fixture would not run.
QEL_SERVFUNC_BACKENDS(DocScriptsTest);

}  // namespace
}  // namespace qel::scripting
