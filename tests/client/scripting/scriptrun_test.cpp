// Running the handlers of a document's scripts: names and prefixes, how a
// failure is reported, the closing handlers and stored scripts run once.
#include "../data/servfunc_fixture.h"

#include "client/document/dochooks.h"
#include "client/scripting/scriptrun.h"
#include "shared/actionlog.h"
#include "shared/uistrings.h"

namespace qel::scripting {
namespace {

// Takes the running of document scripts from the name to the closed document. A name is first
// split into script and function, then evaluateScript() runs the function in that script's module,
// writes the action log and reports a failure as its flags ask. DocumentScriptsTest does this with
// texts set in memory and hooks that record messages instead of showing them; StoredRunTest reads
// scripts from the database and runs each in a module that exists only for that run. Hooks and
// action log are shared by the process, so the fixture resets the hooks and clears the log.
TEST(ScriptRunTest, EvaluateScriptNamesSplitAtTheirSeparator)
{
    struct Case {
        const char* func;
        const char* script;
        const char* expectFunc;
        const char* expectScript;
    };
    // The first separator kind found decides: "a.b@c" is cut at the "@", and the dot stays in the
    // script name. With a leading "@" or "*" the function keeps its prefix and the script becomes
    // "@", the key of the form script.
    const Case cases[] = {
        {"report_12@Rpt_Print", "", "Rpt_Print", "report_12"},
        {"Sheet2.Doc_Refresh", "", "Doc_Refresh", "Sheet2"},
        {"@AdjustAllAmounts", "", "@AdjustAllAmounts", "@"},   // a leading "@" is the prefix
        {"*Doc_Show", "", "*Doc_Show", "@"},
        {"a.b@c", "", "c", "a.b"},                              // "@" before "#" before "."
        {"a.b#c", "", "c", "a.b"},
        {"Sheet2.Doc_Refresh", "Other", "Sheet2.Doc_Refresh", "Other"},   // a named script is used as given
    };
    for (const Case& c : cases) {
        QString func = QString::fromLatin1(c.func);
        QString script = QString::fromLatin1(c.script);
        splitScriptName(func, script);
        EXPECT_EQ(func, QString::fromLatin1(c.expectFunc)) << c.func;
        EXPECT_EQ(script, QString::fromLatin1(c.expectScript)) << c.func;
    }
}

// A document "42" with a form script "@" and a report script, both ready to run, plus recorders
// for message boxes, status texts and beeps. The hooks capture the fixture, so TearDown must
// replace them before it is gone.
class DocumentScriptsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        documentHooks().msgBox = [this](const QString& prompt, int32_t, const QString&) {
            boxes << prompt;
            return int32_t(1);
        };
        documentHooks().statusMessage = [this](const QString& text) { status << text; };
        documentHooks().beep = [this] { ++beeps; };
        ActionLog::clear();
        manager = std::make_shared<ScriptMan>();
        doc = manager->scripts(QStringLiteral("42"));
        auto form = doc->add(QStringLiteral("@"));
        // Doc_QueryUnload returns the module variable keepOpen, which is Empty until a test sets
        // it. Bad and Huge exist to fail: one divides by zero, the other asks for more array
        // elements than the engine allows.
        form->source = QStringLiteral(
            "Function Answer()\n  Answer = 42\nEnd Function\n"
            "Function Bad()\n  Bad = 1 / 0\nEnd Function\n"
            "Function Huge()\n  Dim a()\n  ReDim a(10000000)\nEnd Function\n"
            "Function Doc_QueryUnload()\n  Doc_QueryUnload = keepOpen\nEnd Function\n"
            "Function Doc_Terminate()\n  Doc_Terminate = \"form\"\nEnd Function\n"
            "Public keepOpen\n");
        // Without this mark the text would count as not yet read, and there is no database here to
        // read it from.
        form->location.isLoaded = true;
        auto report = doc->add(QStringLiteral("REPORT_7"));
        report->source = QStringLiteral("Function Rpt_Terminate()\n  Rpt_Terminate = \"report\"\nEnd Function\n");
        report->location.isLoaded = true;
        doc->init();
    }
    void TearDown() override { documentHooks() = DocumentHooks(); }
    QStringList logged() const
    {
        QStringList texts;
        // Cuts at blanks and keeps everything from the third field on, so blanks inside the entry
        // survive, as in "scriptExec:Bad [sax error]".
        for (const QString& line : ActionLog::lines())
            texts << line.section(QLatin1Char(' '), 2);   // without the time stamp
        return texts;
    }

    std::shared_ptr<ScriptMan> manager;
    ScriptCollectionPtr doc;
    QStringList boxes;
    QStringList status;
    int beeps = 0;
};

TEST_F(DocumentScriptsTest, PrefixedAndPlainNamesRunInTheModule)
{
    for (const char* name : {"Answer", "@Answer", "*Answer", "@.Answer"}) {
        const Variant result = evaluateScript(*doc, QString::fromLatin1(name), QString(), RunFlags{});
        EXPECT_EQ(result.toLong(), 42) << name;
    }
    // An empty function name answers True. The log then still begins with the first call of the
    // loop: one entry with the name and a second one with the result.
    EXPECT_TRUE(evaluateScript(*doc, QString(), QString(), RunFlags{}).toBool());
    EXPECT_EQ(logged().mid(0, 2), (QStringList{QStringLiteral("scriptExec:Answer"), QStringLiteral("scriptExec:Answer=42")}));
    // A handler the script does not define answers Empty and shows nothing.
    const Variant missing = evaluateScript(*doc, QStringLiteral("*Doc_Show"), QString(), RunFlags{true, false, false});
    EXPECT_TRUE(missing.isEmpty());
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_TRUE(status.isEmpty());
    // A script the document does not have is the caller's error.
    EXPECT_THROW(evaluateScript(*doc, QStringLiteral("Sheet9.Doc_Refresh"), QString(), RunFlags{}), Error);
}

TEST_F(DocumentScriptsTest, FailuresAreReportedAsTheFlagsSay)
{
    struct Case {
        RunFlags flags;
        int boxes, status, beeps;
    };
    // The first flag asks for a message box. Without it the failure goes to the status line with a
    // beep, unless the second flag silences that too. The last case shows that the second flag
    // does not suppress the box.
    const Case cases[] = {
        {{true, false, false}, 1, 0, 0},
        {{false, false, false}, 0, 1, 1},
        {{false, true, false}, 0, 0, 0},
        {{true, true, true}, 1, 0, 0},
    };
    for (const Case& c : cases) {
        boxes.clear();
        status.clear();
        beeps = 0;
        ActionLog::clear();
        EXPECT_TRUE(evaluateScript(*doc, QStringLiteral("Bad"), QString(), c.flags).isEmpty());
        EXPECT_EQ(boxes.size(), c.boxes);
        EXPECT_EQ(status.size(), c.status);
        EXPECT_EQ(beeps, c.beeps);
        // Box and status line carry the same text, so whichever was used is checked; in the silent
        // case there is nothing to compare.
        const QString shown = boxes.isEmpty() ? (status.isEmpty() ? QString() : status.first()) : boxes.first();
        if (!shown.isEmpty()) {
            EXPECT_TRUE(shown.startsWith(QStringLiteral("Error while running the script.\r\n(5:"))) << shown.toStdString();
        }
        if (c.flags.noLog) {
            EXPECT_TRUE(logged().isEmpty());
        } else {
            EXPECT_EQ(logged().constLast(), QStringLiteral("scriptExec:Bad [sax error]"));
        }
    }
}

// An array larger than scripts may make is told in the user's language, not
// as "Out of memory".
TEST_F(DocumentScriptsTest, AnArrayBeyondTheEnginesSizeIsToldInTheUsersLanguage)
{
    UIStrings::InitUIStrings();
    ScriptMan::install();
    // The language is a setting of the whole process and is put back at the end, so that later
    // tests see their own texts.
    const int before = UIStrings::UILanguage();
    for (int language : {lang::Finnish, lang::English}) {
        UIStrings::setUILanguage(language);
        boxes.clear();
        EXPECT_TRUE(evaluateScript(*doc, QStringLiteral("Huge"), QString(), {true, false, false}).isEmpty());
        ASSERT_EQ(boxes.size(), 1);
        // The text is built with the bound that Huge passes to ReDim, so the user sees the size
        // that was asked for.
        EXPECT_TRUE(boxes.first().endsWith(UIStrings::GetUIString(2830, QStringList{QStringLiteral("10000000")})))
            << boxes.first().toStdString();
        EXPECT_FALSE(boxes.first().contains(QStringLiteral("Out of memory")));
    }
    UIStrings::setUILanguage(before);
}

TEST_F(DocumentScriptsTest, QueryUnloadAndTheClosingHandlers)
{
    EXPECT_TRUE(queryUnloadScript(*doc));   // Empty lets the window close
    ASSERT_TRUE(manager->engine()->moduleInstance(doc->item(QStringLiteral("@"))->name()));
    // Sets the variable from outside on the loaded module. Doc_QueryUnload now answers True, which
    // means keep open, and queryUnloadScript() turns that into false.
    manager->engine()->moduleInstance(doc->item(QStringLiteral("@"))->name())->set(QStringLiteral("keepOpen"), Variant(true));
    EXPECT_FALSE(queryUnloadScript(*doc));

    // Without a form script nothing keeps the window open.
    auto other = manager->scripts(QStringLiteral("43"));
    other->init();
    EXPECT_TRUE(queryUnloadScript(*other));

    ActionLog::clear();
    // Runs the terminating handlers of form and report and then removes the context. Document 43
    // stays, and the module count is 0 because it has no scripts.
    closeScripts(*doc);
    const QStringList log = logged();
    EXPECT_TRUE(log.contains(QStringLiteral("scriptExec:*Doc_Terminate=form")));
    EXPECT_TRUE(log.contains(QStringLiteral("scriptExec:Rpt_Terminate=report")));   // REPORT_ in capitals too
    EXPECT_FALSE(manager->hasContext(QStringLiteral("42")));
    EXPECT_TRUE(manager->hasContext(QStringLiteral("43")));
    EXPECT_EQ(manager->moduleCount(), 0);
}

// Adds nothing to the base; the separate name gives these tests a suite of their own to
// instantiate for the backends.
class StoredRunTest : public sftest::ServFuncTest {};

TEST_P(StoredRunTest, StoredScriptsRunOnceByIdOrName)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    // This row names no function, so Main is run; the next row names Greet in FuncName.
    const int32_t sum = insert(QStringLiteral("QELScript"),
                               {{"Name", Variant(QStringLiteral("Month end"))},
                                {"Script", Variant(QStringLiteral("Function Main(a, b)\n  Main = a + b\nEnd Function\n"))},
                                {"Message", Variant(QStringLiteral("Closing the month"))}});
    insert(QStringLiteral("QELScript"), {{"Name", Variant(QStringLiteral("O'Brien"))},
                                         {"FuncName", Variant(QStringLiteral("Greet"))},
                                         {"Script", Variant(QStringLiteral("Function Greet(a, b)\n  Greet = \"hi \" & a\nEnd Function\n"))}});
    QStringList waits;
    dataHooks().waitMessage = [&](const QString& text, int) { waits << text; };
    auto manager = std::make_shared<ScriptMan>();
    manager->Create(*m_admin, true);
    // The document has one script before any run, which is the count that each case must find
    // again afterwards.
    auto doc = manager->scripts(QStringLiteral("7"));
    doc->add(QStringLiteral("@"));
    doc->init();

    struct Case {
        Variant which;
        Variant expected;
        QStringList waits;
    };
    // With the arguments 2 and 3, Main gives 5 and Greet "hi 2". A message is shown before the run
    // and cleared with an empty text, hence two entries. An unknown name or ID gives Empty and
    // raises no error.
    const Case cases[] = {
        {Variant(QStringLiteral("Month end")), Variant(5), {QStringLiteral("Closing the month"), QString()}},
        {Variant(QString::number(sum)), Variant(5), {QStringLiteral("Closing the month"), QString()}},   // numeric text: an ID
        {Variant(QStringLiteral("O'Brien")), Variant(QStringLiteral("hi 2")), {}},   // no message: no wait message
        {Variant(QStringLiteral("x' or '1'='1")), Variant(), {}},                    // a name is a value, never SQL
        {Variant(999999), Variant(), {}},
    };
    for (const Case& c : cases) {
        waits.clear();
        // Built anew for each case, so nothing a script does to its parameters can reach the next
        // run.
        Args args{Variant(2), Variant(3)};
        const Variant result = runStoredScript(*doc, c.which, args);
        EXPECT_EQ(result.toText(), c.expected.toText()) << c.which.toText().toStdString();
        EXPECT_EQ(waits, c.waits) << c.which.toText().toStdString();
        EXPECT_EQ(doc->scripts().size(), 1u);   // the run's script is gone again
        EXPECT_EQ(manager->moduleCount(), 1);
    }
    // The hook refers to the local list waits and must not stay set after the test returns.
    dataHooks().waitMessage = nullptr;
}

QEL_SERVFUNC_BACKENDS(StoredRunTest);

}  // namespace
}  // namespace qel::scripting
