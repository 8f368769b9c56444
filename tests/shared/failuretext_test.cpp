/*
 * Checks how raw failure texts from libraries and servers become sentences in the user's language.
 * classify() finds the kind of a text, sentence() gives the wording of a kind in the current
 * language, and explained() rewrites a message with the two. The same table of raw texts feeds the
 * first two tests, so a new row is checked for its kind and its translations at once. The last
 * test follows the sentence into the message box and the error dialog. The language is a
 * program-wide setting and must be chosen before a sentence is asked for.
 */
#include "bug_fixture.h"

#include "shared/errordialog.h"
#include "shared/failuretext.h"
#include "shared/msgbox.h"
#include "shared/uistrings.h"

using namespace qel;

namespace {

// Raw texts as libpq, SQLite, the SQL translator, libzip, the data server and
// the system give them.
struct RawCase {
    const char* raw;
    failure::Kind kind;
};
// The start of a text does not settle its kind: three rows begin with "connection to server at"
// and differ in the reason that follows. Likewise "Syntax error" alone is None, while "Syntax
// error in query expression" and "syntax error at or near" are SyntaxError. A rule that matches
// too little of the text would break one of these rows.
const RawCase kRawCases[] = {
    {"could not translate host name \"dbserver.lan\" to address: Name or service not known",
     failure::Kind::HostNotFound},
    {"connection to server at \"127.0.0.1\", port 5433 failed: Connection refused\n\tIs the server running on that "
     "host and accepting TCP/IP connections?",
     failure::Kind::ConnectionRefused},
    {"connection to server at \"db\" (10.0.0.2), port 5432 failed: FATAL:  password authentication failed for user "
     "\"mari\"",
     failure::Kind::LoginRefused},
    {"connection to server at \"db\", port 5432 failed: timeout expired", failure::Kind::TimedOut},
    {"Syntax error in query expression: SELECT Code FROM GRArticle ORDER\nnear \"ORDER\"",
     failure::Kind::SyntaxError},
    {"ERROR:  syntax error at or near \"ORDR\"", failure::Kind::SyntaxError},
    {"the database postgres has no pgAgent (CREATE EXTENSION pgagent)", failure::Kind::MissingExtension},
    {"/home/mari/backup.zip: no entry *.sqlite", failure::Kind::MissingInArchive},
    {"/home/mari/QEL/demo.sqlite: No such file or directory", failure::Kind::NoSuchFile},
    {"could not open file \"/srv/qel/a.dump\" for writing: Permission denied", failure::Kind::AccessDenied},
    {"database or disk is full", failure::Kind::DiskFull},
    // Texts of the program's own, and a script's syntax error, are no failure of these kinds.
    {"Syntax error", failure::Kind::None},
    {"Objekti muutuja pole määratud", failure::Kind::None},
    {"", failure::Kind::None},
};

// Loads the built-in texts but sets no language; tests that compare sentences choose their own.
class FailureTextTest : public qeltest::BugFixture {
protected:
    void SetUp() override
    {
        BugFixture::SetUp();
        UIStrings::InitUIStrings();
    }
};

TEST_F(FailureTextTest, RawTextsAreOfTheirKind)
{
    // The kinds are compared as int so that a failure prints readable numbers. The raw text is
    // added to the message to tell which row failed.
    for (const RawCase& c : kRawCases)
        EXPECT_EQ(int(failure::classify(QString::fromUtf8(c.raw))), int(c.kind)) << c.raw;
}

// Every kind is told in the user's language, in words of its own: no English
// text in a translated language, no raw words at all.
TEST_F(FailureTextTest, EveryKindIsToldInTheUsersLanguage)
{
    for (const RawCase& c : kRawCases) {
        // None stands for a text that is left as it is, so there is no sentence to compare.
        if (c.kind == failure::Kind::None)
            continue;
        // The inner loop leaves the language at Finnish, so each round has to return to English
        // before it takes the sentence to compare with.
        UIStrings::setUILanguage(lang::English);
        const QString english = failure::sentence(c.kind);
        ASSERT_FALSE(english.isEmpty()) << c.raw;
        for (const int language : {lang::Estonian, lang::Latvian, lang::Finnish}) {
            UIStrings::setUILanguage(language);
            const QString shown = failure::explained(QString::fromUtf8(c.raw));
            EXPECT_NE(shown, english) << c.raw << " in " << language;
            // Equality with the sentence also proves that no raw words remain. Rows with two
            // lines, such as the refused connection with its hint about TCP/IP, must shrink to the
            // one sentence.
            EXPECT_EQ(shown, failure::sentence(c.kind)) << c.raw << " in " << language;
        }
    }
}

TEST_F(FailureTextTest, TheMessageKeepsItsOwnLinesAndTellsEachKindOnce)
{
    UIStrings::setUILanguage(lang::Estonian);
    const QString message = QStringLiteral(
        "Demo: could not translate host name \"x\" to address: Name or service not known\r\n"
        "could not translate host name \"x\" to address: Temporary failure in name resolution\r\n"
        "Andmebaasi ei saa avada.");
    EXPECT_EQ(failure::explained(message),
              failure::sentence(failure::Kind::HostNotFound) + QStringLiteral("\r\nAndmebaasi ei saa avada."));
    const QString own = QStringLiteral("Rida üks\nRida kaks");
    // A message without a known failure comes back unchanged; even its lone LF is not turned into
    // CRLF.
    EXPECT_EQ(failure::explained(own), own);
}

// The message box every window shows through says the sentence; the error
// dialog too, while its log and the problem report keep the raw text.
TEST_F(FailureTextTest, TheBoxAndTheErrorDialogShowTheSentenceTheReportTheRawText)
{
    UIStrings::setUILanguage(lang::Latvian);
    const QString raw = QStringLiteral("the database postgres has no pgAgent (CREATE EXTENSION pgagent)");
    QString prompt;
    setMsgBoxAnswerer([&](const QString& p, int32_t, const QString&) {
        prompt = p;
        // Before "::" C++ looks up namespaces and types and passes over variables, so this is not
        // the fixture's member answer, which has the same name.
        return answer::OK;
    });
    QELMsgBox(QStringLiteral("Ieplānotās kopijas netika saglabātas:\r\n") + raw, msgstyle::OKOnly);
    // The answerer holds a reference to the local prompt. It has to be removed before that
    // variable goes out of scope, or a later box would write through a dead reference.
    setMsgBoxAnswerer({});
    EXPECT_EQ(prompt, QStringLiteral("Ieplānotās kopijas netika saglabātas:\r\n")
                          + failure::sentence(failure::Kind::MissingExtension));

    // The description contains "query expression", which the sentence replaces on the screen. Its
    // absence from the prompt and its presence in LastErrorText() show that the rewriting works on
    // a copy for display.
    Err::set(Error(int32_t(0x80040E14), QStringLiteral("QELServer"),
                   QStringLiteral("Syntax error in query expression: SELECT * FROM GRArticle ORDER")));
    ErrorDialog::ShowErrorDialog(QStringLiteral("Form.proc"), -1, false, ErrorDialog::TrackerMode);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].prompt.contains(failure::sentence(failure::Kind::SyntaxError))) << shown[0].prompt.toStdString();
    EXPECT_FALSE(shown[0].prompt.contains(QStringLiteral("query expression")));
    EXPECT_EQ(ErrorDialog::LastErrorText(), QStringLiteral("Syntax error in query expression: SELECT * FROM GRArticle ORDER"));
}

}  // namespace
