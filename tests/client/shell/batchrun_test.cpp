// The batch script runner: the row a reference selects, the script's run
// with its published objects, its outcome and log; and the client program
// started with "-x" as a real process on an SQLite database.
#include "client/shell/functions/batchrun.h"

#include "../data/servfunc_fixture.h"
#include "client/document/dochooks.h"
#include "client/shell/shellservices.h"
#include "components/dataserver/server/params.h"
#include "shared/errordialog.h"
#include "shared/progress.h"
#include "shared/qelbug.h"
#include "shared/uiglobal.h"

#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QProcessEnvironment>

using namespace qel;

namespace {

// A file that cannot be opened reads as a null string, so a log that was not written makes the
// checks for a text in it fail without a crash. A check that a text is absent would pass then, so
// pair it with one for a text that must be there.
QString readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

// Scripts the suites store.
const char* const kWriteRows = R"(
Function Main()
    Dim r
    Set r = QELServer.OpenRecords("GRUnit", "", "", "", 0)
    r.AddNew
    r.Field("Code") = "BATCH1"
    r.Field("Name") = "from " & QELIni.Item("Origin")
    r.Update
    Debug.Print "rows written:"; 1
    Main = 42
End Function
)";

// Prints on both sides of the division, so the log shows where the run stopped: "before" must be
// in it and "after" must not.
const char* const kFailsAtRunTime = R"(
Sub Main()
    Dim x
    Debug.Print "before"
    x = 1 / 0
    Debug.Print "after"
End Sub
)";

// Joins both answers with a slash so that one result text shows them: button 1 and the typed
// "2024-02" give "1/2024-02".
const char* const kAsks = R"(
Function Main()
    Main = MsgBox("Close the period?", vbYesNo + vbQuestion, "Nightly") & "/" & InputBox("Period:", "Nightly", "2024-01")
End Function
)";

// The If has no condition, so the text fails before Main can start. The runner reports that
// through a message box and not through the error dialog.
const char* const kDoesNotCompile = R"(
Sub Main()
    If Then
End Sub
)";

// Main starts the count with a maximum of 4 and then steps three times, so the window ends at 3 of
// 4. It answers True only if none of the four Notify calls answered False. Other and Fails are
// there to be named as the procedure in place of Main.
const char* const kNotifies = R"(
Function Main()
    Dim i, goOn
    goOn = CallBack.Notify(0, 2, "Counting", 4)
    For i = 1 To 3
        goOn = goOn And CallBack.Notify(0, 3, "")
    Next
    Main = goOn
End Function
Function Other()
    Other = "other"
End Function
Function Fails()
    Fails = False
End Function
)";

// Runs the batch runner inside the test process. The error dialog and the message box are replaced
// by recorders, so a run does not wait for a user and a test can count what would have been shown.
class BatchRunTest : public sftest::ServFuncTest {
protected:
    void prepare() override
    {
        addScript(QStringLiteral("Write rows"), kWriteRows, QStringLiteral("Main"), 0);
        addScript(QStringLiteral("Divides by zero"), kFailsAtRunTime, QStringLiteral("Main"), 0);
        addScript(QStringLiteral("Broken"), kDoesNotCompile, QStringLiteral("Main"), 0);
        addScript(QStringLiteral("Asks"), kAsks, QStringLiteral("Main"), 0);
        // The apostrophe takes this name through the quoting of the select statement, and the flag
        // belongs to the row, so it holds for whichever of its procedures runs.
        addScript(QStringLiteral("O'Brien's count"), kNotifies, QStringLiteral("Main"), scriptflag::ShowProgress);
    }
    void SetUp() override
    {
        ServFuncTest::SetUp();
        // The return leaves only this function. GoogleTest still calls TearDown after a skipped or
        // failed set-up, so TearDown must cope with hooks that were not set.
        if (IsSkipped() || HasFatalFailure())
            return;
        QELBug::state().reset();
        // Records the prompt and answers at once. The lambda holds this, so it must be taken out
        // before the fixture is destroyed.
        ErrorDialog::setAnswerProvider([this](const QString& prompt, int32_t, int32_t) {
            dialogs << prompt;
            return int32_t(5);
        });
        // The answer 1 is what the script gets back from MsgBox, and the tests look for it in the
        // result and in the log.
        documentHooks().msgBox = [this](const QString& prompt, int32_t, const QString&) {
            boxes << prompt;
            return int32_t(1);
        };
        // The runner's log, the silent mode log of the boxes test and the client's "-o" file all
        // use this path.
        logPath = m_dir.filePath(QStringLiteral("batch.log"));
    }
    // The hooks, the silent mode and the error state are shared by the whole process. Left in
    // place they would reach the next test, with lambdas that point at a fixture or at locals that
    // are gone.
    void TearDown() override
    {
        ErrorDialog::setAnswerProvider({});
        documentHooks().msgBox = nullptr;
        documentHooks().inputBox = nullptr;
        QelIProcessor::setWindowObserver({});
        UIGlobal::setSilentMode(false);
        QELBug::state().reset();
        ServFuncTest::TearDown();
    }

    // Stores the script as a row and keeps its ID under its name. Names must differ within a test,
    // since a second script of the same name would replace the first one's ID in the hash.
    int32_t addScript(const QString& name, const char* text, const QString& function, int32_t flags)
    {
        const int32_t id = insert(QStringLiteral("QELScript"),
                                  {{"Name", Variant(name)}, {"FuncName", Variant(function)},
                                   {"Script", Variant(QString::fromUtf8(text))}, {"Flags", Variant(flags)}});
        ids.insert(name, id);
        return id;
    }

    // Makes a new runner for a run, so an exit code does not carry over from the one before. The
    // Origin parameter is what the "Write rows" script reads through QELIni: "from " and its value
    // give the row name "from the parameters file".
    std::shared_ptr<clsScripting> runner()
    {
        auto r = std::make_shared<clsScripting>();
        r->QELServer = m_admin->Server();
        r->logPath = logPath;
        r->userName = QStringLiteral("Admin");
        auto ini = ds::IQELParamsImpl::create();
        ini->setItem(QStringLiteral("Origin"), Variant(QStringLiteral("the parameters file")));
        r->iniParameters = ini;
        return r;
    }

    // Row ID by script name, for runs that select by number. A name that is not stored gives 0.
    QHash<QString, int32_t> ids;
    // Prompts of the error dialog, kept apart from the message boxes because a run-time error and
    // a compile error are told apart by which list grows.
    QStringList dialogs;
    QStringList boxes;
    QString logPath;
};

// A number, or a text that is one once trimmed, selects by ID; other text is a name, put in quotes
// with its apostrophes doubled. So " 12 " gives ID=12, but "12abc" stays a name, and a text with a
// semicolon stays whole inside the literal. The function is static and needs no database.
TEST(BatchSelect, AReferenceSelectsByIdOrByQuotedName)
{
    const struct {
        Variant reference;
        const char* statement;
    } cases[] = {
        {Variant(12), "SELECT * FROM QELSCRIPT WHERE ID=12"},
        {Variant(QStringLiteral(" 12 ")), "SELECT * FROM QELSCRIPT WHERE ID=12"},
        {Variant(QStringLiteral("Nightly")), "SELECT * FROM QELSCRIPT WHERE NAME='Nightly'"},
        {Variant(QStringLiteral("O'Brien")), "SELECT * FROM QELSCRIPT WHERE NAME='O''Brien'"},
        {Variant(QStringLiteral("1; DELETE FROM QELUser")), "SELECT * FROM QELSCRIPT WHERE NAME='1; DELETE FROM QELUser'"},
        {Variant(QStringLiteral("12abc")), "SELECT * FROM QELSCRIPT WHERE NAME='12abc'"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(clsScripting::selectStatement(c.reference), QString::fromUtf8(c.statement)) << c.statement;
}

TEST_P(BatchRunTest, AScriptThatWritesRowsSucceedsWithItsValueAndItsPrintsInTheLog)
{
    auto r = runner();
    // Selects by ID and names no procedure, so Main runs, the FuncName stored in the row.
    const Variant result = r->RunScript(Variant(ids.value(QStringLiteral("Write rows"))), QString());
    EXPECT_EQ(result.toLongOr(0), 42);
    EXPECT_EQ(r->exitCode(), batchexit::Success);
    EXPECT_EQ(rawText(QStringLiteral("SELECT Name FROM GRUnit WHERE Code = 'BATCH1'")),
              QStringLiteral("from the parameters file"));
    const QString log = readFile(logPath);
    // Print puts a blank before a positive number, so the label and the 1 after the semicolon read
    // "rows written: 1".
    EXPECT_TRUE(log.contains(QStringLiteral("rows written: 1"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("ended without error"))) << log.toStdString();
    EXPECT_TRUE(dialogs.isEmpty());
}

// Separates two kinds of failure. A row that was found but did not succeed answers False with
// ScriptFailed; a reference without a row answers Empty with ScriptNotFound. A script that itself
// answers False also counts as failed, but shows neither dialog nor box and leaves just its log
// line.
TEST_P(BatchRunTest, FailuresAnswerFalseOrEmptyAndTheirExitCode)
{
    const struct {
        const char* what;
        Variant reference;
        const char* procedure;
        int exitCode;
        // True for the cases where no row was found; the others must answer a value that is not
        // Empty and not true.
        bool emptyResult;
        int dialogs;   // the error dialog for an error of the procedure
        int boxes;     // the "Script error" box for a text that does not compile
        const char* logged;
    } cases[] = {
        {"run-time error", Variant(QStringLiteral("Divides by zero")), "", batchexit::ScriptFailed, false, 1, 0,
         "Division by zero"},
        {"compile error", Variant(QStringLiteral("Broken")), "", batchexit::ScriptFailed, false, 0, 1, "Script error"},
        {"unknown procedure", Variant(QStringLiteral("Write rows")), "NoSuchSub", batchexit::ScriptFailed, false, 1, 0,
         "Scripting_Execute"},
        {"answers False", Variant(QStringLiteral("O'Brien's count")), "Fails", batchexit::ScriptFailed, false, 0, 0,
         "failed (exit code 1)"},
        {"no such row", Variant(QStringLiteral("Nobody")), "", batchexit::ScriptNotFound, true, 0, 0,
         "No script \"Nobody\""},
        {"no such id", Variant(987654), "", batchexit::ScriptNotFound, true, 0, 0, "No script"},
    };
    for (const auto& c : cases) {
        dialogs.clear();
        boxes.clear();
        // Without this, a text logged by the case before could satisfy the check of this one.
        QFile::remove(logPath);
        auto r = runner();
        const Variant result = r->RunScript(c.reference, QString::fromUtf8(c.procedure));
        EXPECT_EQ(r->exitCode(), c.exitCode) << c.what;
        EXPECT_EQ(result.isEmpty(), c.emptyResult) << c.what;
        if (!c.emptyResult) {
            EXPECT_FALSE(result.isTrue()) << c.what;
        }
        EXPECT_EQ(dialogs.size(), c.dialogs) << c.what;
        EXPECT_EQ(boxes.size(), c.boxes) << c.what;
        const QString log = readFile(logPath);
        EXPECT_TRUE(log.contains(QString::fromUtf8(c.logged))) << c.what << "\n" << log.toStdString();
        // The error state is shared by the process, so it is reset before the next case runs.
        QELBug::state().reset();
    }
    // The run-time error's log holds what the script printed before it.
    QFile::remove(logPath);
    // Runs the script again into a new log, because the log left by the loop belongs to its last
    // case.
    runner()->RunScript(Variant(QStringLiteral("Divides by zero")), QString());
    const QString log = readFile(logPath);
    EXPECT_TRUE(log.contains(QStringLiteral("before")));
    EXPECT_FALSE(log.contains(QStringLiteral("after")));
}

TEST_P(BatchRunTest, AFlaggedScriptRunsUnderTheProgressWindowExceptInSilentMode)
{
    std::vector<std::pair<QString, QString>> windows;   // caption, message at the end
    // The observer holds a reference to the local list, so no progress window may open once the
    // test body has ended. TearDown removes the observer.
    QelIProcessor::setWindowObserver([&](frmProcess& w) {
        windows.push_back({w.windowTitle(), QString()});
        // The values are read when the window signals its end, while it still exists; after
        // RunScript just the copied texts are used. Writing to the last entry relies on the
        // windows running one after the other.
        QObject::connect(&w, &frmProcess::finished, [&windows, &w] {
            windows.back().second = w.Message() + QLatin1Char('/') + QString::number(w.Value()) + QLatin1Char('/')
                + QString::number(w.Max());
        });
    });
    auto r = runner();
    EXPECT_TRUE(r->RunScript(Variant(QStringLiteral("O'Brien's count")), QString()).isTrue());
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0].first, QStringLiteral("Main ..."));   // no Message: the procedure's name
    EXPECT_EQ(windows[0].second, QStringLiteral("Counting/3/4"));   // code 3 without a value adds 1

    // Other does not call Notify, yet a second window is counted: the row's flag opens it, not the
    // script's calls.
    EXPECT_EQ(runner()->RunScript(Variant(QStringLiteral("O'Brien's count")), QStringLiteral("Other")).toText(),
              QStringLiteral("other"));
    EXPECT_EQ(windows.size(), 2u);

    // The silent log is a file of its own here, apart from the run's log.
    UIGlobal::setSilentMode(true, m_dir.filePath(QStringLiteral("silent.log")));
    EXPECT_TRUE(runner()->RunScript(Variant(QStringLiteral("O'Brien's count")), QString()).isTrue());
    EXPECT_EQ(windows.size(), 2u);   // no window in silent mode; Notify goes on
}

TEST_P(BatchRunTest, AScriptsBoxesAreTheProgramsAndTheRunLogHasThem)
{
    // Watched: the program's boxes (here the test's), each in the run's log.
    documentHooks().inputBox = [](const ObjectPtr& params, int32_t, const QString&) {
        // The typed text travels back in the Answer item of the parameters, and returning true
        // means OK. That is why the log can say "[OK]" without the text.
        std::static_pointer_cast<ds::IQELParamsImpl>(params)->setItem(QStringLiteral("Answer"), Variant(QStringLiteral("2024-02")));
        return true;
    };
    EXPECT_EQ(runner()->RunScript(Variant(QStringLiteral("Asks")), QString()).toText(), QStringLiteral("1/2024-02"));
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Close the period?")});
    QString log = readFile(logPath);
    EXPECT_TRUE(log.contains(QStringLiteral("MsgBox: Close the period? [answer 1]"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("InputBox: Period: [OK]"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("2024-02"))) << log.toStdString();   // what was typed stays out

    // Silent mode, its log the run's log: the default answers, each box written once.
    documentHooks().msgBox = nullptr;
    documentHooks().inputBox = nullptr;
    // The test's hook was cleared, so the input box is installed anew. The message box needs no
    // such step: the run below gets its answer with the hook left null.
    installInputBox();
    QFile::remove(logPath);
    UIGlobal::setSilentMode(true, logPath);
    // 6 is vbYes, the answer taken for the Yes/No box, and 2024-01 is the default text the script
    // hands to InputBox.
    EXPECT_EQ(runner()->RunScript(Variant(QStringLiteral("Asks")), QString()).toText(), QStringLiteral("6/2024-01"));
    log = readFile(logPath);
    // Silent mode and the run both write to this file, so the prompt is counted and not just
    // looked for: two entries would mean that both had logged the same box.
    EXPECT_EQ(log.count(QStringLiteral("Close the period?")), 1) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("[Default action:6]"))) << log.toStdString();
}

TEST_P(BatchRunTest, WithoutAServerNothingRuns)
{
    auto r = runner();
    // Takes away the server the runner would read the row from. The outcome is the one for a
    // script not found, with an Empty result, and not ScriptFailed.
    r->QELServer.reset();
    EXPECT_TRUE(r->RunScript(Variant(QStringLiteral("Write rows")), QString()).isEmpty());
    EXPECT_EQ(r->exitCode(), batchexit::ScriptNotFound);
    EXPECT_EQ(rawText(QStringLiteral("SELECT COUNT(*) FROM GRUnit WHERE Code = 'BATCH1'")), QStringLiteral("0"));
}

QEL_SERVFUNC_BACKENDS(BatchRunTest);

// The client program as a scheduler starts it.
class BatchProcessTest : public BatchRunTest {
protected:
    // The exit code stays -1 for a client that timed out or crashed, so neither can pass for
    // Success.
    struct Outcome {
        int exitCode = -1;
        QString standardError;
        QString log;
    };
    // Runs the client to its end with the database, user, logon letters and log file first and the
    // test's own arguments after them. They go as a list, so a script name with blanks stays one
    // argument. The password travels in the environment.
    Outcome start(const QStringList& arguments, const QString& password = QStringLiteral("secret"))
    {
        QProcess client;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Lets Qt run without a display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // The environment is copied from the system, which may hold this variable already; for a
        // run without a password it has to be removed.
        if (password.isEmpty())
            env.remove(QStringLiteral("QEL_PASSWORD"));
        else
            env.insert(QStringLiteral("QEL_PASSWORD"), password);
        client.setProcessEnvironment(env);
        client.start(QStringLiteral(QEL_CLIENT_PROGRAM),
                     QStringList{m_db, QStringLiteral("-u"), QStringLiteral("Admin"), QStringLiteral("-l"),
                                 QStringLiteral("sn"), QStringLiteral("-o"), logPath}
                         + arguments);
        Outcome o;
        // Gives the client 60 seconds. After the kill it waits again, so that the process has
        // ended before its QProcess is destroyed.
        if (!client.waitForFinished(60000)) {
            client.kill();
            client.waitForFinished();
            ADD_FAILURE() << "the client did not end";
            return o;
        }
        // QProcess gives a meaningful exit code only after a normal exit, so a crash is mapped to
        // -1.
        o.exitCode = client.exitStatus() == QProcess::NormalExit ? client.exitCode() : -1;
        o.standardError = QString::fromUtf8(client.readAllStandardError());
        o.log = readFile(logPath);
        return o;
    }
};

TEST_P(BatchProcessTest, AScriptThatWritesRowsEndsTheProgramWithZero)
{
    const Outcome o = start({QStringLiteral("-x"), QString::number(ids.value(QStringLiteral("Write rows")))});
    EXPECT_EQ(o.exitCode, batchexit::Success) << o.standardError.toStdString() << o.log.toStdString();
    // The row was written by the other process and is read here through the test's own connection,
    // so it must have reached the database.
    EXPECT_EQ(rawText(QStringLiteral("SELECT COUNT(*) FROM GRUnit WHERE Code = 'BATCH1'")), QStringLiteral("1"));
    EXPECT_TRUE(o.log.contains(QStringLiteral("rows written: 1"))) << o.log.toStdString();
}

TEST_P(BatchProcessTest, ARunTimeErrorEndsTheProgramWithAFailureAndTheErrorInTheLog)
{
    const Outcome o = start({QStringLiteral("-x"), QStringLiteral("Divides by zero")});
    EXPECT_EQ(o.exitCode, batchexit::ScriptFailed) << o.standardError.toStdString();
    EXPECT_TRUE(o.log.contains(QStringLiteral("Division by zero"))) << o.log.toStdString();
    EXPECT_TRUE(o.log.contains(QStringLiteral("Scripting_Execute"))) << o.log.toStdString();
    // The details of the error are in the log; standard error has to name the script that was
    // asked for.
    EXPECT_TRUE(o.standardError.contains(QStringLiteral("Divides by zero"))) << o.standardError.toStdString();
}

// The "-p" case also has the right password in the environment, so its refusal can only come from
// the command line. The unknown script gets past the logon and fails at the selection, which shows
// in its different exit code.
TEST_P(BatchProcessTest, ALogonThatFailsOrAPasswordOnTheCommandLineIsRefused)
{
    const struct {
        const char* what;
        QStringList arguments;
        QString password;
        int exitCode;
        const char* said;
    } cases[] = {
        {"wrong password", {QStringLiteral("-x"), QStringLiteral("Write rows")}, QStringLiteral("wrong"),
         batchexit::LogonFailed, ""},
        {"no password", {QStringLiteral("-x"), QStringLiteral("Write rows")}, QString(), batchexit::LogonFailed, ""},
        {"password on the command line",
         {QStringLiteral("-x"), QStringLiteral("Write rows"), QStringLiteral("-p"), QStringLiteral("secret")},
         QStringLiteral("secret"), batchexit::PasswordOnCommandLine, "QEL_PASSWORD"},
        {"unknown script", {QStringLiteral("-x"), QStringLiteral("Nobody")}, QStringLiteral("secret"),
         batchexit::ScriptNotFound, "Nobody"},
    };
    for (const auto& c : cases) {
        const Outcome o = start(c.arguments, c.password);
        EXPECT_EQ(o.exitCode, c.exitCode) << c.what << ": " << o.standardError.toStdString();
        EXPECT_FALSE(o.standardError.trimmed().isEmpty()) << c.what;
        EXPECT_TRUE(o.standardError.contains(QString::fromUtf8(c.said))) << c.what;
        // No message may repeat the password, not even the one that refuses it on the command
        // line.
        EXPECT_FALSE(o.standardError.contains(QStringLiteral("secret"))) << c.what;
    }
    // One count after the loop is enough: three of the cases name the script that writes, and a
    // run of any of them would have left a row.
    EXPECT_EQ(rawText(QStringLiteral("SELECT COUNT(*) FROM GRUnit WHERE Code = 'BATCH1'")), QStringLiteral("0"));
}

// A derived fixture is a suite of its own and needs its own instantiation, although BatchRunTest
// has one. It stays with SQLite because the client is given the database as its first argument,
// m_db.
INSTANTIATE_TEST_SUITE_P(File, BatchProcessTest, ::testing::Values(datatest::Backend::Sqlite), datatest::backendName);

}  // namespace
