/*
 * Drives ErrorDialog from a raised error to what comes out: the box, the returned answer, the log
 * file and the remembered error. show() puts an error into Err and calls ShowErrorDialog; the
 * boxes that open are then read from shown, and answer holds the reply they give. The fixture
 * supplies the log target and the time through callbacks, so a test can move the log file or the
 * clock and the dialog follows. Texts, hooks and modes are program-wide settings, so a test must
 * set them before it raises the error.
 */
#include "bug_fixture.h"

#include "platform/secrets.h"
#include "shared/errordialog.h"
#include "shared/uistrings.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

using namespace qel;

namespace {

// Ties the dialog to a database path in a temporary folder and to a clock the test moves by hand.
// The callbacks set in SetUp capture this, so they read the fixture's members at the time the
// dialog asks.
class ErrorDialogTest : public qeltest::BugFixture {
protected:
    void SetUp() override
    {
        BugFixture::SetUp();
        // The dialog's texts as an English user reads them.
        UIStrings::InitUIStrings();
        UIStrings::setUILanguage(lang::English);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs with a log
        // path built on a folder that could not be created.
        ASSERT_TRUE(dir.isValid());
        dbPath = dir.filePath(QStringLiteral("demo.qel"));
        // The path is read anew at each call, not copied here. log() builds its file name from the
        // same dbPath, so the two agree as long as this provider is in place.
        ErrorDialog::setLogTargetProvider([this]() -> std::optional<ErrorLogTarget> {
            ErrorLogTarget t;
            t.dbKind = 1;
            t.databasePath = dbPath;
            return t;
        });
        // The lambda returns the member's current value, which is why clock may be assigned after
        // this line, and why a test lets days pass by assigning clock again.
        ErrorDialog::setClock([this] { return clock; });
        clock = QDateTime(QDate(2026, 3, 2), QTime(10, 0));
    }

    // Uses a small text table in English for the rest of the test.
    void useTexts(std::initializer_list<std::pair<int, const char*>> rows)
    {
        // Ids serve as positions up to LastId, so the table needs LastId + 1 rows for the last one
        // to fit. Rows get a text in the first language column and empty strings in the other
        // four.
        TextTable t(UIStrings::LastId + 1);
        for (const auto& [id, text] : rows)
            t.add(id, QString::fromUtf8(text), QString(), QString(), QString());
        UIStrings::setTable(t);
        UIStrings::setUILanguage(lang::English);
    }

    // Reads the log from the disk at each call, so it sees what has been written so far. A file
    // that cannot be opened gives a null string, which compares equal to an empty one: a test that
    // expects QString() accepts a missing file and an empty file alike.
    QString log() const
    {
        QFile f(dbPath + QStringLiteral(".errors.txt"));
        if (!f.open(QIODevice::ReadOnly))
            return QString();
        return QString::fromUtf8(f.readAll());
    }

    // Raises the error and shows it in one step. The source in Err and the procedure given to the
    // dialog are joined in the message, so the expected texts end in "Raiser Form.proc:7". The
    // result is the code of the choice; the log names 3 as Abort, 4 as Retry and 5 as Ignore.
    int32_t show(int32_t number, const QString& description, int32_t mode = ErrorDialog::TrackerMode,
                 bool critical = false)
    {
        Err::set(Error(number, QStringLiteral("Raiser"), description));
        return ErrorDialog::ShowErrorDialog(QStringLiteral("Form.proc:7"), -1, critical, mode);
    }

    // GoogleTest builds a new fixture for each test, and QTemporaryDir removes its folder when
    // destroyed. So every test starts without a log, which the checks for an empty log() rely on.
    QTemporaryDir dir;
    QString dbPath;
    QDateTime clock;
};

TEST_F(ErrorDialogTest, BodyKeepsWordsWholeAndDropsOnlyBlankLines)
{
    const QString sql = QStringLiteral("SELECT * FROM Article WHERE Code = 'ART-01007' AND Store IN (1, 2, 3) "
                                       "ORDER BY Code, Name, Price, Store, Unit, Group, Supplier, Created");
    // Spaces at the start of the text and at the end of a line go, but the indent of a later line
    // stays. So "  first line  " becomes "first line", while "a\n  indented" keeps its two spaces.
    // Lines come out joined by CRLF, with no line end after the last.
    struct Case {
        QString description;
        QString body;
    } cases[] = {
        // Long lines stay whole: the box wraps them between words.
        {QString(150, QLatin1Char('a')), QString(150, QLatin1Char('a'))},
        {QStringLiteral("Syntax error in ") + sql, QStringLiteral("Syntax error in ") + sql},
        // Every kind of line end ends a line; a lone LF never glues two words.
        {QStringLiteral("  first line  \r\n\r\nsecond\nline \r"), QStringLiteral("first line\r\nsecond\r\nline")},
        {QStringLiteral("one\r\rtwo"), QStringLiteral("one\r\ntwo")},
        {QStringLiteral("a\n  indented"), QStringLiteral("a\r\n  indented")},
        {QString(), QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ErrorDialog::formatBody(c.description), c.body) << qPrintable(c.description);
}

TEST_F(ErrorDialogTest, LogAndReportGetTheWholeText)
{
    // The first line is far longer than 70 characters and a lone LF follows it, so the test sees
    // both a long line kept whole and a line end turned into CRLF in the log.
    const QString description = QStringLiteral("Syntax error in SELECT * FROM Article WHERE Code = 'ART-01007' AND "
                                               "Store IN (1, 2, 3) ORDER BY Code, Name, Price, Store, Unit\nsecond line");
    show(int32_t(0x80040E14), description);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].prompt.contains(QStringLiteral("'ART-01007' AND Store IN (1, 2, 3) ORDER BY")));
    // The report takes the description as raised.
    EXPECT_EQ(ErrorDialog::LastErrorText(), description);
    // The log has the message as shown: every word whole, one line per line.
    const QStringList lines = log().split(QStringLiteral("\r\n"));
    // Stops the test before the indexes below could run past the end of the list. The message
    // starts at index 1, after one heading line.
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines[1], QStringLiteral("Error #0x80040E14. Syntax error in SELECT * FROM Article WHERE Code = "
                                       "'ART-01007' AND Store IN (1, 2, 3) ORDER BY Code, Name, Price, Store, Unit"));
    // The source follows the last line of the description, not the first, so a message of two
    // lines carries " in Raiser Form.proc:7" on its second.
    EXPECT_EQ(lines[2], QStringLiteral("second line in Raiser Form.proc:7"));
}

TEST_F(ErrorDialogTest, MessageLogAndRememberedError)
{
    answer = 5;
    EXPECT_EQ(show(91, QStringLiteral("Object variable not set")), 5);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].prompt, QStringLiteral("Error #91. Object variable not set in Raiser Form.proc:7"));
    EXPECT_EQ(ErrorDialog::LastErrorNumber(), 91);
    EXPECT_EQ(ErrorDialog::LastErrorSource(), QStringLiteral("Raiser Form.proc:7"));
    EXPECT_EQ(ErrorDialog::LastErrorText(), QStringLiteral("Object variable not set"));
    // The depth counter has to be back at its starting value once the dialog returns; a count left
    // behind would look like a dialog still open.
    EXPECT_EQ(st().ErrorDialogDepth, 0);

    const QStringList lines = log().split(QStringLiteral("\r\n"));
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines[1], QStringLiteral("Error #91. Object variable not set in Raiser Form.proc:7"));
    EXPECT_EQ(lines[2], QStringLiteral("Continued with Ignore"));
    // The line with the answer ends in CRLF, so the split gives an empty string after it. This
    // shows that nothing is written on the line after the answer.
    EXPECT_EQ(lines[3], QString());

    // Object errors (negative numbers) show as 0x...; the answer names the choice.
    answer = 3;
    show(int32_t(0x80040267), QStringLiteral("Bad password"), ErrorDialog::PlainMode);
    EXPECT_EQ(shown.back().context, -1);
    EXPECT_EQ(shown.back().prompt, QStringLiteral("Error #0x80040267. Bad password in Raiser Form.proc:7"));
    EXPECT_TRUE(log().contains(QStringLiteral("Error #0x80040267. Bad password")));
    EXPECT_TRUE(log().contains(QStringLiteral("Continued with Abort")));
}

// The error log hides what the problem report hides: remembered secrets (the
// typed password) and the values of secret names and address passwords.
TEST_F(ErrorDialogTest, ErrorLogHidesPasswords)
{
    rememberSecret(QStringLiteral("Tr0ub4dor&3"));
    // A secret of two letters is replaced as a whole word: "pw of pwd" becomes "***** of pwd", and
    // "password" stays readable. Replacing it inside words would spoil ordinary text.
    rememberSecret(QStringLiteral("pw"));
    answer = 5;
    show(0x80040267, QStringLiteral("Logon of mari with Tr0ub4dor&3 failed; Password=abc123; "
                                    "postgresql://mari:s3cr3t@db/firm; pw of pwd; the password was typed"));
    // The secrets are forgotten before the log is read, so the stars found below must have been
    // put in when the entry was written. It also keeps the list from reaching later tests.
    forgetSecrets();
    const QString l = log().remove(QStringLiteral("\r\n"));   // the body is cut into lines of 70
    // The short secret is searched with a space on both sides, because "pw" alone would also be
    // found in "pwd", which the log rightly keeps.
    for (const char* secret : {"Tr0ub4dor&3", "abc123", "s3cr3t", " pw "})
        EXPECT_FALSE(l.contains(QLatin1String(secret))) << secret << " in " << l.toStdString();
    EXPECT_TRUE(l.contains(QStringLiteral("Logon of mari with ***** failed; Password=*****; "
                                          "postgresql://mari:*****@db/firm; ***** of pwd; the password was typed")))
        << l.toStdString();
    // On the screen the user sees the message as it was raised.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].prompt.contains(QLatin1String("Tr0ub4dor&3")));
}

TEST_F(ErrorDialogTest, ErrorZeroIsUnexpected)
{
    // Number 0 means that no error is set. The description and the source given with it are
    // dropped, and the fixed text stands alone.
    show(0, QStringLiteral("ignored"));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].prompt, QStringLiteral("Unexpected error"));
}

TEST_F(ErrorDialogTest, DroppedConnectionRetriesTenTimesSilently)
{
    std::vector<int32_t> got;
    for (int i = 0; i < 12; ++i)
        got.push_back(show(int32_t(0x80010108), QStringLiteral("disconnected")));
    answer = 5;
    // Calls 1 to 10 return 4 without a box. The 11th opens the one box counted below and returns
    // its answer, 5. That also starts the count again, so the 12th is silent once more.
    const std::vector<int32_t> expected = {4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 5, 4};
    EXPECT_EQ(got, expected);
    EXPECT_EQ(shown.size(), 1u);

    // More than two days after the last silent retry the count starts afresh.
    ErrorDialog::resetRetryRecord();
    // Nine silent retries stay one below the limit. Without the jump in time, the ten calls that
    // follow would reach 19, and the second of them would open a box.
    for (int i = 0; i < 9; ++i)
        show(int32_t(0x80010108), QStringLiteral("disconnected"));
    clock = clock.addDays(3);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(show(int32_t(0x80010108), QStringLiteral("disconnected")), 4);
    EXPECT_EQ(shown.size(), 1u);
}

TEST_F(ErrorDialogTest, CancelledIsNeverShownNorLogged)
{
    // The answer depends on the mode: 2 in TrackerMode and 3 in PlainMode. Both come back without
    // a box, so the value in answer plays no part.
    EXPECT_EQ(show(int32_t(0x800403E7), QStringLiteral("cancelled")), 2);
    EXPECT_EQ(show(int32_t(0x800403E7), QStringLiteral("cancelled"), ErrorDialog::PlainMode), 3);
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(log(), QString());
}

TEST_F(ErrorDialogTest, DeletedRecordShowsItsOwnNotice)
{
    useTexts({{602, "The record was deleted and cannot be saved"}});
    // The box shows text 602 in place of the description, and the result is 2. The log still gets
    // the number and the description as raised, so the cause can be found afterwards.
    EXPECT_EQ(show(int32_t(0x800402CC), QStringLiteral("gone")), 2);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].prompt, QStringLiteral("The record was deleted and cannot be saved"));
    EXPECT_EQ(shown[0].style, 48);
    EXPECT_TRUE(log().contains(QStringLiteral("Error #0x800402CC. gone in Raiser Form.proc:7")));
}

TEST_F(ErrorDialogTest, CriticalBoxAlwaysAnswersAbort)
{
    useTexts({{631, "Please close all QEL forms"}});
    answer = 5;
    // The box is answered with 5, yet the caller gets 3: after a critical error the user's choice
    // cannot let the program go on. CriticalCloseForms adds text 631 after an empty line.
    EXPECT_EQ(show(5, QStringLiteral("crash"), ErrorDialog::CriticalCloseForms, true), 3);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].style, 272);
    EXPECT_EQ(shown[0].context, -1);
    EXPECT_TRUE(shown[0].prompt.endsWith(QStringLiteral("\r\n\r\nPlease close all QEL forms")));
    EXPECT_FALSE(ErrorDialog::ProblemReportMode());
}

TEST_F(ErrorDialogTest, SilentModeAnswersAbortAndLogsWithoutAWindow)
{
    const QString silentLog = dir.filePath(QStringLiteral("qel.log"));
    UIGlobal::setSilentMode(true, silentLog);
    // Two files are written. The silent log gets one fixed sentence, while the error log beside
    // the database gets the error itself. There is no "Continued with" line there, since nobody
    // made a choice.
    EXPECT_EQ(show(5, QStringLiteral("bad call")), 3);
    EXPECT_TRUE(shown.empty());
    QFile f(silentLog);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(f.readAll()).contains(QStringLiteral("Execution terminated due to error - see error log.")));
    const QString l = log();
    EXPECT_TRUE(l.contains(QStringLiteral("Error #5. bad call")));
    EXPECT_FALSE(l.contains(QStringLiteral("Continued with")));
}

TEST_F(ErrorDialogTest, DevelopmentRunTurnsAbortIntoRetry)
{
    UIGlobal::setDevelopmentMode(true);
    answer = 3;
    EXPECT_EQ(show(5, QStringLiteral("x")), 4);
    // The mode belongs to the program, not to the fixture object, so it has to be switched off
    // here or it could turn Abort into Retry in a later test.
    UIGlobal::setDevelopmentMode(false);
}

TEST_F(ErrorDialogTest, LogFileIsAlwaysBesideTheDatabaseNeverOnIt)
{
    UIGlobal::hooks().documentsFolder = [] { return QStringLiteral("/home/u/Documents"); };
    // Kind 1 takes the last field, the database path, and gives an empty path when that is
    // missing. Kind 2 takes the second field or, without it, the documents folder and the part of
    // the name after the last slash or backslash: "server\shop" gives "shop.errors.txt". The
    // suffix is added even to a database named errors.txt, so the log cannot overwrite it.
    struct Case {
        ErrorLogTarget target;
        QString path;
    } cases[] = {
        {{1, QString(), QStringLiteral("demo"), QStringLiteral("/data/demo.mdb")}, QStringLiteral("/data/demo.mdb.errors.txt")},
        {{1, QString(), QStringLiteral("demo"), QStringLiteral("/data/DEMO.MDB")}, QStringLiteral("/data/DEMO.MDB.errors.txt")},
        {{1, QString(), QStringLiteral("demo"), QStringLiteral("/data/errors.txt")}, QStringLiteral("/data/errors.txt.errors.txt")},
        {{2, QStringLiteral("/c/shop.qeldb"), QStringLiteral("shop"), QString()}, QStringLiteral("/c/shop.qeldb.errors.txt")},
        {{2, QString(), QStringLiteral("server\\shop"), QString()}, QStringLiteral("/home/u/Documents/shop.errors.txt")},
        {{2, QString(), QStringLiteral("server/shop"), QString()}, QStringLiteral("/home/u/Documents/shop.errors.txt")},
        {{1, QString(), QStringLiteral("demo"), QString()}, QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ErrorDialog::errorLogPath(c.target), c.path);

    // With neither a file path nor a documents folder there is no place for the log, and the empty
    // path says so.
    UIGlobal::hooks().documentsFolder = [] { return QString(); };
    EXPECT_EQ(ErrorDialog::errorLogPath({2, QString(), QStringLiteral("shop"), QString()}), QString());
}

TEST_F(ErrorDialogTest, NoDatabaseNoLog)
{
    ErrorDialog::setLogTargetProvider([]() -> std::optional<ErrorLogTarget> { return std::nullopt; });
    show(5, QStringLiteral("x"));
    EXPECT_EQ(log(), QString());
    // A log folder that does not exist is no error either.
    dbPath = dir.filePath(QStringLiteral("missing/demo.qel"));
    // The folder "missing" is not created, so the log file cannot be opened. The dialog must still
    // return the box's answer, 5, as if the entry had been written.
    ErrorDialog::setLogTargetProvider([this]() -> std::optional<ErrorLogTarget> {
        return ErrorLogTarget{1, QString(), QString(), dbPath};
    });
    EXPECT_EQ(show(5, QStringLiteral("x")), 5);
}

TEST_F(ErrorDialogTest, UnexpectedErrorOfTheAdministrationProgram)
{
    Err::set(Error(13, QStringLiteral("Raiser"), QStringLiteral("Type mismatch")));
    answer = 4;
    // Here the procedure replaces the source held in Err: the message ends in the name passed in
    // and does not mention "Raiser".
    EXPECT_EQ(ErrorDialog::ShowUnexpectedError(QStringLiteral("QELAdminDatabase.Open_Database")), 4);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].prompt, QStringLiteral("Error #13. Type mismatch in QELAdminDatabase.Open_Database"));
    EXPECT_EQ(shown[0].style, 274);
    EXPECT_EQ(shown[0].context, 0);
    EXPECT_TRUE(log().contains(QStringLiteral("Continued with Retry")));

    Err::clear();
    // With Err cleared the message is the same as for error 0, and the procedure name is left out
    // too.
    ErrorDialog::ShowUnexpectedError(QStringLiteral("x"));
    EXPECT_EQ(shown.back().prompt, QStringLiteral("Unexpected error"));
}

}  // namespace
