/*
 * Checks the texts that make up a problem report and the way the client passes them to the
 * reporter object. The fixture registers a recording reporter under the id the client creates its
 * reporter by, so ShowProblemReport() runs in full and the tests then read back the members it
 * set. The call stack, history, action log, report sources and remembered secrets are shared
 * state: SetUp() and TearDown() clear it, and each test fills in what it needs before it asks for
 * a text or a report. The last tests start from crash files on disk and follow the offer made at
 * the next start.
 */
#include "client/runtime/problemreport.h"

#include "client/runtime/crashhandler.h"
#include "client/runtime/runtime.h"
#include "components/problem/bugreport.h"
#include "platform/object.h"
#include "shared/actionlog.h"
#include "shared/bug_fixture.h"
#include "shared/msgbox.h"
#include "shared/regional.h"
#include "shared/textutil.h"
#include "shared/uistrings.h"

#include "support/qstring_print.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPushButton>

#include <map>

using namespace qel;

namespace {

// A reporter that records what the client writes into it.
class RecordingReporter : public Object {
public:
    // What one reporter object received: its members by name, and whether it was told to show
    // itself.
    struct Report {
        std::map<QString, Variant> members;
        bool shown = false;
    };
    // The reporter is created inside ShowProblemReport() and the test never holds it, so the
    // records live in a static list that outlasts the objects.
    static std::vector<Report>& reports()
    {
        static std::vector<Report> r;
        return r;
    }
    // Each new reporter starts a record of its own, so an empty list proves that none was created.
    RecordingReporter() { reports().emplace_back(); }
    // A member set with an argument is recorded as "Name(argument)".
    void set(const QString& name, Args& args, const Variant& value) override
    {
        // The label set with the argument "Kind" gets the key "Label(Kind)". Setting the same key
        // again replaces the earlier value.
        const QString key = args.empty() ? name : name + QLatin1Char('(') + args[0].toText() + QLatin1Char(')');
        reports().back().members[key] = value;
    }
    Variant call(const QString& name, Args&) override
    {
        // Any other method is accepted without effect and answers with an empty value.
        if (name == QLatin1String("Show"))
            reports().back().shown = true;
        return Variant();
    }
};

// Hands out a list of windows that the test fills by hand, in the order the test added them.
class FakeForms : public OpenFormsProvider {
public:
    std::vector<OpenFormInfo> forms;
    std::vector<OpenFormInfo> openForms() const override { return forms; }
};

// The lines of a text without their leading "HH:MM:SS ".
QStringList withoutTimes(const QString& text)
{
    static const QRegularExpression time(QStringLiteral(R"(^\d\d:\d\d:\d\d )"));
    // A text whose lines all end with a break gives an empty last piece: "a\r\nb\r\n" splits into
    // "a", "b" and "". That piece is checked and then dropped, so the result has one entry per
    // line.
    QStringList lines = text.split(QStringLiteral("\r\n"));
    EXPECT_TRUE(lines.isEmpty() || lines.back().isEmpty()) << "every line ends with a line break";
    if (!lines.isEmpty())
        lines.removeLast();
    for (QString& l : lines) {
        EXPECT_TRUE(time.match(l).hasMatch()) << l.toStdString();
        l.remove(time);
    }
    return lines;
}

// Fixture with English texts, no sources, an empty action log and the recording reporter in place
// of the real one.
class ProblemReportTest : public qeltest::BugFixture {
protected:
    void SetUp() override
    {
        BugFixture::SetUp();
        UIStrings::InitUIStrings();
        UIStrings::setUILanguage(lang::English);
        ActionLog::clear();
        ProblemReport::sources() = ReportSources();
        // A remembered secret is masked in every later report, so one left over could change the
        // texts of the next test.
        ProblemReport::forgetSecrets();
        RecordingReporter::reports().clear();
        // ShowProblemReport() gets its reporter through this id, so registering the recorder here
        // is enough to catch everything it writes.
        registerProgId(QStringLiteral("QELProblem.QELBugReport"), [] { return std::make_shared<RecordingReporter>(); });
    }
    void TearDown() override
    {
        ProblemReport::sources() = ReportSources();
        ProblemReport::forgetSecrets();
        BugFixture::TearDown();
    }

    // Puts an entry on the call stack by hand.
    CallStackEntry& push(const QString& objectName, const QString& source, uint8_t kind = 0, bool module = false)
    {
        // The depth is raised first and then used as the index, so the top entry stands at
        // StackDepth. The vector may grow here, which makes a reference from an earlier push()
        // invalid; fill in an entry before pushing the next one.
        auto& s = st();
        ++s.StackDepth;
        if (std::size_t(s.StackDepth) >= s.CallStack.size())
            s.CallStack.resize(std::size_t(s.StackDepth) + 1);
        CallStackEntry& e = s.CallStack[std::size_t(s.StackDepth)];
        // A slot can still hold an earlier call, so it is cleared before the fields are set.
        e = CallStackEntry();
        e.EntryKind = kind;
        e.ObjectName = objectName;
        e.source = source;
        // Offset of the procedure name within the source: for "MDI_Doc.Form_Load" the dot is at 7
        // and the name starts at 8. Without a dot it is 0 and the whole source counts as the name.
        e.procOffset = int16_t(source.lastIndexOf(QLatin1Char('.')) + 1);
        e.IsModule = module;
        // Any fixed time will do, as withoutTimes() checks the form of the time and strips it.
        e.entrySeconds = 1700000000;
        return e;
    }

    const RecordingReporter::Report& lastReport()
    {
        // Stands in when no reporter was created, so the member checks fail with "<unset>" and do
        // not read from an empty list.
        static const RecordingReporter::Report none;
        return RecordingReporter::reports().empty() ? none : RecordingReporter::reports().back();
    }
    QString member(const char* name)
    {
        const auto& m = lastReport().members;
        auto it = m.find(QString::fromLatin1(name));
        // Tells a member that was never set from one that was set to an empty text. A report
        // without open windows sets OpenForms to "", while one without a database leaves Database
        // unset.
        return it == m.end() ? QStringLiteral("<unset>") : it->second.toText();
    }
};

// ---------------------------------------------------------------- texts

TEST_F(ProblemReportTest, ActionsTextShowsTheLastEntriesOldestFirst)
{
    // One action more than the log keeps, so that the first one has to fall out.
    for (int i = 1; i <= 101; ++i)
        ActionLog::LogAction(QStringLiteral("a%1").arg(i));
    const QStringList all = ProblemReport::ActionsText(0).split(QStringLiteral("\r\n"));
    // A count of 0 asks for the default of 40 lines, here a62 to a101. The break after the last
    // line adds an empty 41st piece, so the newest action is at index 39.
    ASSERT_EQ(all.size(), 41);
    EXPECT_TRUE(all.front().endsWith(QStringLiteral(" a62")));
    EXPECT_TRUE(all[39].endsWith(QStringLiteral(" a101")));
    EXPECT_EQ(ProblemReport::ActionsText(200).count(QStringLiteral("\r\n")), 100);   // the 101st dropped the first
    EXPECT_FALSE(ProblemReport::ActionsText(200).contains(QStringLiteral(" a1\r\n")));
    EXPECT_EQ(ProblemReport::ActionsText(3).count(QStringLiteral("\r\n")), 3);
}

TEST_F(ProblemReportTest, CallStackTextLinesOutermostFirst)
{
    // The four entries cover the forms a line can take. Kind 1 gives "L_Enter" and kind 2 "Start";
    // a module entry has no object name of its own and shows the part of its source before the
    // dot.
    push(QStringLiteral("MDI_Doc [7] "), QStringLiteral("MDI_Doc.Form_Load"), 1);
    CallStackEntry& post = push(QStringLiteral("QELDocObject [9] "), QStringLiteral("QELDocObject._PostEvent"));
    post.Comment = QStringLiteral("5");
    CallStackEntry& mod = push(QString(), QStringLiteral("UIGlobal.QELMsgBox"), 0, true);
    mod.Comment = QStringLiteral("asking");
    mod.errorText = QStringLiteral("12(5)");
    push(QStringLiteral("QELDoEvents"), QStringLiteral("QELDoEvents.QELDoEvents"), 2, true);

    EXPECT_EQ(withoutTimes(ProblemReport::CallStackText(0)),
              QStringList({QStringLiteral("L_Enter MDI_Doc [7] Form_Load"),
                           QStringLiteral("_Enter QELDocObject [9] _PostEvent (5)"),
                           QStringLiteral("_Enter UIGlobal QELMsgBox (asking):12(5)"),
                           QStringLiteral("Start DoEvents")}));
    // The shell names posted document messages.
    ProblemReport::sources().messageName = [](const QString& n) {
        return n == QLatin1String("5") ? QStringLiteral("MSG_REFRESH") : n;
    };
    // A count of 3 keeps the innermost three entries, so the Form_Load line at the bottom of the
    // stack drops out.
    EXPECT_EQ(withoutTimes(ProblemReport::CallStackText(3)),
              QStringList({QStringLiteral("_Enter QELDocObject [9] _PostEvent (MSG_REFRESH)"),
                           QStringLiteral("_Enter UIGlobal QELMsgBox (asking):12(5)"),
                           QStringLiteral("Start DoEvents")}));
}

TEST_F(ProblemReportTest, CallStackTextShowsTheFirst200OfADeeperStack)
{
    // Of 250 entries only the first 200 are looked at, and the last DefaultCalls of those are
    // shown. P181 to P200 makes 20 lines; P201 to P250 never appear.
    for (int i = 1; i <= 250; ++i)
        push(QString(), QStringLiteral("M.P%1").arg(i), 0, true);
    const QStringList lines = withoutTimes(ProblemReport::CallStackText(0));
    ASSERT_EQ(lines.size(), ProblemReport::DefaultCalls);
    EXPECT_EQ(lines.front(), QStringLiteral("_Enter M P181"));
    EXPECT_EQ(lines.back(), QStringLiteral("_Enter M P200"));
}

TEST_F(ProblemReportTest, HistoryTextAfterTheRingWrapped)
{
    // 60 calls, one after the other, through real frames: the ring of 50
    // wraps and stands at 10.
    QELBug owner;
    owner.Register(QStringLiteral("Job"));
    // Each Proc lives for one turn of the loop, so every call has ended before the next one begins
    // and all of them stand at the same depth.
    for (int i = 1; i <= 60; ++i)
        Proc p(owner, QStringLiteral("Job.P%1").arg(i));
    ASSERT_TRUE(st().HistoryWrapped);
    // Calls 1 to 50 fill the ring, call 51 overwrites entry 1 and call 60 lands in entry 10.
    ASSERT_EQ(st().HistoryIndex, 10);

    const QStringList lines = withoutTimes(ProblemReport::HistoryText(25));
    ASSERT_EQ(lines.size(), 25);
    // Entries 36..50 (calls 36..50), then 1..10 (calls 51..60).
    for (int k = 0; k < 25; ++k) {
        // The pattern also demands the closing "#" of a finished call and allows no leading "+". A
        // line that does not match captures nothing and counts as 0, which is never the expected
        // number.
        static const QRegularExpression name(QStringLiteral(R"(^Job \[\d+\] P(\d+)#$)"));
        EXPECT_EQ(name.match(lines[k]).captured(1).toInt(), 36 + k) << lines[k].toStdString();
    }
    EXPECT_EQ(withoutTimes(ProblemReport::HistoryText(0)).size(), ProblemReport::DefaultHistory);
    // Asking for more than the ring holds gives its 50 entries and no repeats.
    EXPECT_EQ(withoutTimes(ProblemReport::HistoryText(100)).size(), 50);
}

TEST_F(ProblemReportTest, HistoryTextMarksDepthErrorsAndTheInnermostCall)
{
    QELBug owner;
    owner.Register(QStringLiteral("Doc"));
    // The objects' lifetimes make up the history: `a`, `c` and `d` are still running when the text
    // is made, while `b` ends with its block and is marked "#".
    Proc a(owner, QStringLiteral("Doc.Outer"));
    {
        Proc b(qel::Proc::Module, QStringLiteral("Util.Helper"), 0, QStringLiteral("x=1"));
    }
    Proc c(owner, QStringLiteral("Doc.Inner"));
    // HistoryIndex stands at the entry written last, which is the one of `c`. This has to come
    // before anything else enters the history.
    st().History[std::size_t(st().HistoryIndex)].errors = QStringLiteral("3(13)");
    Proc d(owner, QStringLiteral("Doc.Innermost"), Proc::NoHistory);   // not in the ring

    const QStringList lines = withoutTimes(ProblemReport::HistoryText(0));
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^Doc \[\d+\] Outer$)")).match(lines[0]).hasMatch()) << lines[0].toStdString();
    // The one "+" is the depth below Outer, and the call's arguments follow in brackets.
    EXPECT_EQ(lines[1], QStringLiteral("+Util Helper# (x=1)"));
    // The innermost live call with history is not the top entry (that one
    // keeps no history), so no entry is marked.
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^\+Doc \[\d+\] Inner:3\(13\)$)")).match(lines[2]).hasMatch())
        << lines[2].toStdString();
}

TEST_F(ProblemReportTest, HistoryTextMarksTheInnermostLiveCall)
{
    QELBug owner;
    owner.Register(QStringLiteral("Doc"));
    Proc a(owner, QStringLiteral("Doc.Outer"));
    Proc b(owner, QStringLiteral("Doc.Inner"));
    // The call has returned when the text is made, but its entry stays in the history without a
    // "#". Inner is therefore still the innermost live call and gets the "<<", though it is not
    // the last line.
    QELDoEvents();
    const QStringList lines = withoutTimes(ProblemReport::HistoryText(0));
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("] Inner<<"))) << lines[1].toStdString();
    EXPECT_EQ(lines[2], QStringLiteral("++StartDoEvents"));
}

TEST_F(ProblemReportTest, OpenFormsTextListsOwnedWindowsAfterTheirOwners)
{
    auto forms = std::make_shared<FakeForms>();
    // Only the addresses of these elements are used, as window identities; their values are never
    // read.
    int ids[7];
    // The reference returned points into the vector and holds only until the next add(), which may
    // move the elements. That is why `link` is filled in completely before window 3 is added.
    auto add = [&](int i, int owner, const char* type, const char* caption) -> OpenFormInfo& {
        OpenFormInfo f;
        f.id = &ids[i];
        f.owner = owner >= 0 ? &ids[owner] : nullptr;
        f.typeName = QString::fromLatin1(type);
        f.caption = QString::fromLatin1(caption);
        forms->forms.push_back(f);
        return forms->forms.back();
    };
    // The blanks around the caption are there to be trimmed in the text.
    add(0, -1, "frmMain", " QEL 6.6 ");
    add(1, -1, "MDI_Doc", "Invoice 15").isDocument = true;
    OpenFormInfo& link = add(2, 1, "MDI_List", "Articles");
    link.isDocument = true;
    link.active = true;
    link.filter = QStringLiteral("Code like 'A*'");
    link.order = QStringLiteral("Name");
    // Its owner, window 5, stands later in the list. It is expected without a "+", as a window of
    // the top level and ahead of that owner.
    add(3, 5, "frmFind", "Find").visible = false;   // its owner comes later
    add(4, 2, "MDI_Doc", "Article A1").isDocument = true;
    add(5, -1, "MDI_List", "Companies");
    // Not a document, so its filter must stay out of the text. It also shows that window 4, owned
    // by window 2, is listed before the next window owned by window 1.
    add(6, 1, "frmNotDocument", "Owned").filter = QStringLiteral("not shown");
    ProblemReport::sources().openForms = forms;

    EXPECT_EQ(ProblemReport::OpenFormsText(),
              QStringLiteral("frmMain \"QEL 6.6\"\r\n"
                             "MDI_Doc \"Invoice 15\"\r\n"
                             "+MDI_List \"Articles\" [active], Filter: Code like 'A*', Order: Name\r\n"
                             "++MDI_Doc \"Article A1\"\r\n"
                             "+frmNotDocument \"Owned\"\r\n"
                             "frmFind \"Find\" [hidden]\r\n"
                             "MDI_List \"Companies\"\r\n"));
}

TEST_F(ProblemReportTest, OpenFormsTextStopsAt201Windows)
{
    auto forms = std::make_shared<FakeForms>();
    // These windows have neither an id nor an owner set by the test, so all of them are listed at
    // the top level.
    forms->forms.resize(250);
    for (std::size_t i = 0; i < forms->forms.size(); ++i)
        forms->forms[i].typeName = QStringLiteral("W%1").arg(i);
    ProblemReport::sources().openForms = forms;
    const QString text = ProblemReport::OpenFormsText();
    // The listing stops after W0 to W200, which makes 201 lines; the remaining 49 windows are left
    // out.
    EXPECT_EQ(text.count(QStringLiteral("\r\n")), 201);
    EXPECT_TRUE(text.endsWith(QStringLiteral("W200 \"\"\r\n")));
    // Without a provider the text is empty, with no heading or placeholder.
    ProblemReport::sources().openForms.reset();
    EXPECT_EQ(ProblemReport::OpenFormsText(), QString());
}

// ---------------------------------------------------------------- the report

TEST_F(ProblemReportTest, ErrorReportFillsTheReporter)
{
    ActionLog::LogAction(QStringLiteral("cmdExec: cmdDataSave"));
    QELBug owner;
    owner.Register(QStringLiteral("Invoice"));
    // Stays alive through the report, so that Invoice.Save is on the call stack when the stack is
    // written.
    Proc p(owner, QStringLiteral("Invoice.Save"));
    ProblemReport::sources().userName = [] { return QStringLiteral("mari"); };

    ASSERT_TRUE(ProblemReport::ShowProblemReport(0, 13, QStringLiteral("Invoice.Save:12"), QStringLiteral("Type mismatch")));
    const auto& r = lastReport();
    EXPECT_TRUE(r.shown);
    EXPECT_EQ(member("ErrNum"), QStringLiteral("13"));
    EXPECT_EQ(member("ErrSource"), QStringLiteral("Invoice.Save:12"));
    EXPECT_EQ(member("ErrText"), QStringLiteral("Type mismatch"));
    EXPECT_EQ(member("User"), QStringLiteral("mari"));
    // The build's version and date.
    EXPECT_EQ(member("Version"), text::VersionText());
    EXPECT_FALSE(member("Version").contains(QStringLiteral("2010")));
    EXPECT_EQ(member("pType"), QStringLiteral("0"));
    // The last action as a person reads it: its kind in words, not "cmdExec:".
    EXPECT_TRUE(member("Actions").endsWith(QLatin1Char(' ') + UIStrings::GetUIString(2790) + QStringLiteral(": cmdDataSave\r\n")))
        << member("Actions").toStdString();
    EXPECT_FALSE(member("Actions").contains(QStringLiteral("cmdExec")));
    // One date form in the whole report: the report writes its date as the
    // action log writes its lines, in the program's date pattern.
    const QString format = member("DateFormat");
    // The reporter is handed the pattern itself, so it can write its own date in the same form as
    // the lines of the action log.
    EXPECT_EQ(format, regional::dateTimePattern());
    const QString lastAction = member("Actions").split(QStringLiteral("\r\n"), Qt::SkipEmptyParts).last();
    // The time is cut off by the length of the pattern, which works because the pattern is as long
    // as the text it produces.
    EXPECT_TRUE(QDateTime::fromString(lastAction.left(format.size()), format).isValid()) << lastAction.toStdString();
    // The call stack, "History:" and the history; the report's own frame is on the stack.
    const QString stack = member("CallStack");
    // The two frames must follow each other with nothing between them, and an empty line has to
    // part the stack from the history.
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(_Enter Invoice \[\d+\] Save\r\n\d\d:\d\d:\d\d _Enter UIGlobal ShowProblemReport\r\n\r\nHistory:\r\n)"))
                    .match(stack).hasMatch()) << stack.toStdString();
    EXPECT_TRUE(stack.endsWith(QStringLiteral("UIGlobal ShowProblemReport<<\r\n"))) << stack.toStdString();
    EXPECT_EQ(member("OpenForms"), QString());
    EXPECT_TRUE(member("HWInfo").startsWith(QStringLiteral("Operating system: ")));
    EXPECT_EQ(member("hApp"), QString::number(QCoreApplication::applicationPid()));
    // No database source is set in this test, so the members that describe one are not written at
    // all, not even as empty texts.
    EXPECT_EQ(member("Database"), QStringLiteral("<unset>"));
    EXPECT_EQ(member("DBType"), QStringLiteral("<unset>"));
    EXPECT_EQ(member("LogFilePath"), QStringLiteral("<unset>"));
    EXPECT_EQ(member("CrashLog"), QStringLiteral("<unset>"));
    EXPECT_EQ(member("Caption"), QStringLiteral("QEL Problem Report"));
    // Every label of the report text, from the text table.
    EXPECT_EQ(member("Label(Title)"), QStringLiteral("QEL Problem Report"));
    EXPECT_EQ(member("Label(Kind)"), QStringLiteral("Kind"));
    EXPECT_EQ(member("Label(ErrorLog)"), QStringLiteral("Error log %1 (last part)"));
    // Goes through the label enumeration up to LabelCount, so a label added there that the client
    // does not fill in fails here.
    for (std::size_t i = 0; i < QELBugReport::LabelCount; ++i) {
        const QString name = QELBugReport::labelName(QELBugReport::Label(i));
        EXPECT_NE(member(("Label(" + name + ")").toLatin1().constData()), QStringLiteral("<unset>")) << name.toStdString();
    }
    EXPECT_TRUE(shown.empty()) << "no error dialog";
}

TEST_F(ProblemReportTest, UserReportWritesNoErrorAndSpeaksTheUsersLanguage)
{
    UIStrings::setUILanguage(lang::Estonian);
    // For type 1 the number and the texts passed are not written to the reporter; the members stay
    // unset and do not become 0 or empty.
    ASSERT_TRUE(ProblemReport::ShowProblemReport(1, 0, QString(), QString()));
    EXPECT_EQ(member("ErrNum"), QStringLiteral("<unset>"));
    EXPECT_EQ(member("ErrText"), QStringLiteral("<unset>"));
    EXPECT_EQ(member("pType"), QStringLiteral("1"));
    EXPECT_EQ(member("Caption"), QStringLiteral("QEL-i probleemiaruanne"));
    EXPECT_EQ(member("SaveCaption"), QStringLiteral("&Salvesta..."));
    EXPECT_EQ(member("Label(Kind)"), QStringLiteral("Liik"));
    EXPECT_EQ(member("Label(KindUser)"), QStringLiteral("Kasutaja teatatud probleem"));
    EXPECT_TRUE(member("CallStack").contains(QStringLiteral("\r\nAjalugu:\r\n"))) << member("CallStack").toStdString();
    EXPECT_TRUE(member("HWInfo").startsWith(QStringLiteral("Operatsioonisüsteem: "))) << member("HWInfo").toStdString();
}

// One row of the table below: the kind of database, its MSDE flag, whether an error log exists on
// disk, and the type name expected in the report.
struct DatabaseCase {
    int kind;
    bool msde;
    bool logExists;
    const char* dbType;
};

TEST_F(ProblemReportTest, DatabaseMembersOfTheFirstLoggedOnDatabase)
{
    QTemporaryDir dir;
    // Both kinds come with the MSDE flag on and off, and the name stays the same: kind 1 gives
    // SQLite and kind 2 PostgreSQL.
    const DatabaseCase cases[] = {
        {1, false, true, "SQLite"}, {1, true, false, "SQLite"}, {2, false, true, "PostgreSQL"},
        {2, true, true, "PostgreSQL"}};
    for (const DatabaseCase& c : cases) {
        ReportDatabase db;
        db.target.dbKind = c.kind;
        db.target.displayName = QStringLiteral("demo");
        db.target.databasePath = dir.filePath(QStringLiteral("demo.sqlite"));
        db.target.connectionFile = dir.filePath(QStringLiteral("demo.qeldb"));
        db.isMSDE = c.msde;
        const QString logPath = ErrorDialog::errorLogPath(db.target);
        // All cases share one log path, so the file made by the first case has to go before the
        // second, which expects none.
        QFile::remove(logPath);
        if (c.logExists) {
            // Opening the file for writing creates it, and it is closed at the end of the block.
            // An empty file is enough, since only its existence decides whether the path is
            // reported.
            QFile f(logPath);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        // The record is captured by value, because the source outlives this turn of the loop.
        ProblemReport::sources().firstDatabase = [db] { return std::optional<ReportDatabase>(db); };
        ASSERT_TRUE(ProblemReport::ShowProblemReport(1, 0, QString(), QString()));
        EXPECT_EQ(member("Database"), QStringLiteral("demo"));
        EXPECT_EQ(member("DBType"), QString::fromLatin1(c.dbType));
        EXPECT_EQ(member("LogFilePath"), c.logExists ? logPath : QStringLiteral("<unset>")) << c.kind << c.logExists;
    }
}

TEST_F(ProblemReportTest, SecretsNeverReachTheReporter)
{
    ProblemReport::rememberSecret(QStringLiteral("Tr0ub4dor&3"));
    ProblemReport::rememberSecret(QStringLiteral("pw"));   // short: only as a word of its own
    // The log entries test different ways of finding a secret: a remembered value anywhere in a
    // text, a value assigned to a password name, and the PWD part of a connection string. Only the
    // remembered ones were announced beforehand.
    ActionLog::LogAction(QStringLiteral("scriptExec: Login \"admin\", \"Tr0ub4dor&3\""));
    // The short secret "pw" is replaced where it stands alone, at the end of the line, but not
    // inside the name "pwx".
    ActionLog::LogAction(QStringLiteral("scriptExec: sPassword = \"letmein\" : pwx = pw"));
    ActionLog::LogAction(QStringLiteral("statusMsg: Connected with Driver=X;PWD=s3cret;"));
    auto forms = std::make_shared<FakeForms>();
    // The filter of an open window is another way into the report, so it carries a password too.
    forms->forms.push_back(OpenFormInfo{nullptr, nullptr, QStringLiteral("MDI_List"), QStringLiteral("Users"), false,
                                        true, true, QStringLiteral("Password='abc'"), QString()});
    ProblemReport::sources().openForms = forms;

    ASSERT_TRUE(ProblemReport::ShowProblemReport(0, 5, QStringLiteral("QELLogon.Logon"),
                                                 QStringLiteral("Logon failed for password Tr0ub4dor&3")));
    // All members are joined into one text, so a secret is found in whichever of them it turns up,
    // labels included.
    QString all;
    for (const auto& [name, value] : lastReport().members)
        all += name + QLatin1Char('=') + value.toText() + QLatin1Char('\n');
    // The short secret is searched for with its blank and line break, because plain "pw" also
    // occurs in "pwx", which has to stay.
    for (const char* secret : {"Tr0ub4dor&3", "letmein", "s3cret", "'abc'", " pw\r\n"})
        EXPECT_FALSE(all.contains(QString::fromLatin1(secret))) << secret;
    EXPECT_TRUE(member("ErrText").endsWith(QStringLiteral("password *****")));
    EXPECT_TRUE(member("Actions").contains(QStringLiteral("pwx = *****")));
}

TEST_F(ProblemReportTest, NoReportWithoutReporterOrInSilentMode)
{
    // Replaces the recorder from SetUp() with a factory that creates nothing. The report then
    // gives up with false and opens no error dialog.
    registerProgId(QStringLiteral("QELProblem.QELBugReport"), []() -> ObjectPtr { return nullptr; });
    EXPECT_FALSE(ProblemReport::ShowProblemReport(1, 0, QString(), QString()));
    EXPECT_TRUE(shown.empty());

    registerProgId(QStringLiteral("QELProblem.QELBugReport"), [] { return std::make_shared<RecordingReporter>(); });
    UIGlobal::setSilentMode(true);
    EXPECT_FALSE(ProblemReport::ShowProblemReport(1, 0, QString(), QString()));
    // In silent mode the reporter is not even created, although the recorder is registered again.
    EXPECT_TRUE(RecordingReporter::reports().empty());
}

TEST_F(ProblemReportTest, WaitMessageWhileTheMainWindowIsShown)
{
    QWidget main;
    main.show();
    // The wait message depends on a main window being visible, so the hook hands out a real widget
    // that the test can show and hide.
    UIGlobal::hooks().mainWindow = [&] { return &main; };
    // Counts the calls that end the wait message; each report makes one, whether or not a message
    // was put up.
    int ended = 0;
    UIGlobal::hooks().endWaitMessage = [&] { ++ended; };
    QStringList waits;
    ProblemReport::sources().waitMessage = [&](const QString& t) { waits << t; };
    ASSERT_TRUE(ProblemReport::ShowProblemReport(1, 0, QString(), QString()));
    EXPECT_EQ(waits, QStringList{QStringLiteral("Creating problem report...")});
    EXPECT_EQ(ended, 1);

    // Hidden main window: no wait message, but it is still ended.
    main.hide();
    ASSERT_TRUE(ProblemReport::ShowProblemReport(1, 0, QString(), QString()));
    EXPECT_EQ(waits.size(), 1);
    EXPECT_EQ(ended, 2);
}

TEST_F(ProblemReportTest, ReportButtonReportsTheLastShownError)
{
    installRuntimeServices();
    QELErrorHandler::RemoveCrashHandler();
    // Registered again after installRuntimeServices(), so that the recorder is what this id
    // creates, whatever the services registered.
    registerProgId(QStringLiteral("QELProblem.QELBugReport"), [] { return std::make_shared<RecordingReporter>(); });
    ASSERT_TRUE(UIGlobal::hooks().reportLastError);

    Err::set(Error(91, QStringLiteral("Invoice"), QStringLiteral("Object variable not set")));
    // Showing the error is what makes it the last one. The hook called next takes no arguments and
    // reports the number, source and text remembered from here.
    ErrorDialog::ShowErrorDialog(QStringLiteral("Invoice.Save"));
    UIGlobal::hooks().reportLastError();
    EXPECT_TRUE(lastReport().shown);
    EXPECT_EQ(member("ErrNum"), QStringLiteral("91"));
    EXPECT_EQ(member("ErrSource"), ErrorDialog::LastErrorSource());
    EXPECT_EQ(member("ErrText"), QStringLiteral("Object variable not set"));
}

// ---------------------------------------------------------------- after a crash

class LastRunCrash : public ProblemReportTest {
protected:
    // Leaves the directory as a crashed run would: a log with an older record followed by the new
    // one, and a marker file that announces the crash.
    void SetUp() override
    {
        ProblemReportTest::SetUp();
        QFile log(QDir(dir.path()).filePath(QStringLiteral("GPFlog.txt")));
        ASSERT_TRUE(log.open(QIODevice::WriteOnly));
        // These are 12 bytes, ten characters and two line breaks, so the new record starts at
        // offset 12, the number the marker begins with. Change this text and the marker has to
        // change too.
        log.write("old record\n\n");
        record = "QEL66[01.02 10:00:00] GPF: Access violation in /opt/qel/QEL66 (SIGSEGV code 1 at 0x1 address 0x0)\n"
                 "Backtrace:\n";
        // The added line break makes the empty line that ends the record; the report's CrashLog is
        // expected to include it.
        log.write(record + "\n");
        log.close();
        QFile marker(QDir(dir.path()).filePath(QStringLiteral("GPFlog.pending")));
        ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
        marker.write("12 11 1 0 /opt/qel/QEL66\n");
    }
    // Answers the question with the button of the given answer.
    void answerWith(int32_t wanted)
    {
        // Has to be queued before the offer is made, because the question blocks until it is
        // answered. The button is found by its answer value, so its caption and place do not
        // matter.
        QTimer::singleShot(0, [this, wanted] {
            auto* box = qobject_cast<frmMsgBox*>(QApplication::activeModalWidget());
            // With no box open `asked` stays false, and the test sees that the question never
            // came.
            if (!box)
                return;
            for (const auto& b : box->rowButtons())
                if (b.answer == wanted)
                    QTest::mouseClick(box->button(b.name), Qt::LeftButton);
            asked = true;
        });
    }

    QTemporaryDir dir;
    // The crash record as written to the log, without the empty line after it; compared with the
    // CrashLog member.
    QByteArray record;
    bool asked = false;
};

TEST_F(LastRunCrash, AskedOnceAndTheReportCarriesTheCrashRecord)
{
    answerWith(answer::Yes);
    ASSERT_TRUE(ProblemReport::OfferLastRunCrashReport(dir.path()));
    EXPECT_TRUE(asked);
    EXPECT_TRUE(lastReport().shown);
    EXPECT_EQ(member("pType"), QStringLiteral("2"));
    EXPECT_EQ(member("ErrNum"), QString::number(err::FatalCrash));
    // The error text and the source are both taken out of the record's first line, the text from
    // after "GPF:" up to "in".
    EXPECT_EQ(member("ErrText"), QStringLiteral("Access violation"));
    EXPECT_EQ(member("ErrSource"), QStringLiteral("/opt/qel/QEL66"));
    EXPECT_EQ(member("CrashLog"), QString::fromUtf8(record + "\n"));   // through the empty line that ends it

    // The first offer has used up the marker, so the second must return false at once. No answer
    // is queued this time, as no question is expected.
    asked = false;
    EXPECT_FALSE(ProblemReport::OfferLastRunCrashReport(dir.path()));
    EXPECT_FALSE(asked);
}

TEST_F(LastRunCrash, DecliningShowsNoReport)
{
    answerWith(answer::No);
    EXPECT_FALSE(ProblemReport::OfferLastRunCrashReport(dir.path()));
    EXPECT_TRUE(asked);
    EXPECT_TRUE(RecordingReporter::reports().empty());
    // Declining uses up the crash as well, so the user is not asked about the same one at the next
    // start.
    EXPECT_FALSE(QELErrorHandler::TakeLastRunCrash(dir.path()).has_value());
}

}  // namespace
