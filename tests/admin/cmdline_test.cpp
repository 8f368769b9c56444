// The administration program's command line, read from its arguments.
#include "admin/shell/admin_cmdline.h"
#include "admin/shell/admin_texts.h"
#include "qstring_print.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

using namespace qel;
using namespace qel::admin;

namespace admintest {

// The folders are fixed so that the expected log paths can be written out: with no -o the log is
// qel.log in the data folder, and "-o run.log" becomes /work/here/run.log. The password plays the
// part of the environment's variable, empty unless a test passes one.
SwitchContext context(const QString& password = QString())
{
    SwitchContext c;
    c.workingFolder = QStringLiteral("/work/here");
    c.dataFolder = QStringLiteral("/data/qel");
    c.passwordVariable = password;
    return c;
}

ParsedCommandLine parse(const QStringList& args, const SwitchContext& c = context())
{
    return parseAdminArguments(args, c);
}

class AdminCommandLine : public ::testing::Test {
protected:
    // The interface language is shared by the whole process, and some expected errors are English
    // literals. The language in force after the strings are initialised is kept here, and TearDown
    // puts it back so that later tests do not inherit English.
    void SetUp() override
    {
        AdminUIStrings::InitUIStrings();
        m_language = AdminUIStrings::UILanguage();
        AdminUIStrings::setUILanguage(lang::English);
    }
    void TearDown() override { AdminUIStrings::setUILanguage(m_language); }
    int m_language = 0;
};

// The rows fill this by position, so a field added or moved here has to be matched in each row. A
// language of 0 means that no -d was given or that its value was not recognised.
struct ValueCase {
    const char* what;
    QStringList args;
    QString database;
    QString user;
    QString password;
    int language;
    bool withoutUpdates;
    bool silent;
    bool openAtStart;
    QString logFile;
};

}  // namespace admintest
using namespace admintest;

TEST_F(AdminCommandLine, ReadsEachSwitchFromTheArguments)
{
    // Arguments arrive already split, so blanks need no quotes: "-pse cret" is -p with the value
    // "se cret", and "-dest" is -d with "est". In the last row -u is followed by another switch:
    // it does not swallow "-p" as a user name, and x still becomes the password without an error.
    const ValueCase cases[] = {
        {"nothing", {}, "", "", "", 0, false, false, false, "/data/qel/qel.log"},
        {"a path with blanks and slashes stays whole",
         {"/home/me/My Firm/firm.sqlite", "-u", "Admin"}, "/home/me/My Firm/firm.sqlite", "Admin", "", 0, false,
         false, false, "/data/qel/qel.log"},
        {"a value attached to its letter", {"db", "-uClerk", "-pse cret"}, "db", "Clerk", "se cret", 0, false, false,
         false, "/data/qel/qel.log"},
        {"a user with a blank stays as given", {"-u", "sales clerk"}, "", "sales clerk", "", 0, false, false, false,
         "/data/qel/qel.log"},
        {"letters in either case", {"-U", "a", "-L", "US", "-X", "u"}, "", "a", "", 0, true, true, true,
         "/data/qel/qel.log"},
        {"-d ENGLISH", {"-d", "ENGLISH"}, "", "", "", lang::English, false, false, false, "/data/qel/qel.log"},
        {"-d est", {"-dest"}, "", "", "", lang::Estonian, false, false, false, "/data/qel/qel.log"},
        {"-d fin", {"-d", "Finnish"}, "", "", "", lang::Finnish, false, false, false, "/data/qel/qel.log"},
        {"-d of another language keeps the setting", {"-d", "deu"}, "", "", "", 0, false, false, false,
         "/data/qel/qel.log"},
        {"a relative log lies in the working folder", {"-o", "run.log"}, "", "", "", 0, false, false, false,
         "/work/here/run.log"},
        {"an absolute log stays", {"-o", "/var/log/qel.log"}, "", "", "", 0, false, false, false,
         "/var/log/qel.log"},
        {"a switch without a value counts as absent", {"-u", "-p", "x"}, "", "", "x", 0, false, false, false,
         "/data/qel/qel.log"},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.what);
        const ParsedCommandLine p = parse(c.args);
        EXPECT_EQ(p.error(), QString());
        EXPECT_EQ(p.switches.database, c.database);
        EXPECT_EQ(p.switches.user, c.user);
        EXPECT_EQ(p.switches.password, c.password);
        EXPECT_EQ(p.switches.language, c.language);
        EXPECT_EQ(p.switches.withoutUpdates, c.withoutUpdates);
        EXPECT_EQ(p.switches.silent, c.silent);
        EXPECT_EQ(p.switches.openAtStart, c.openAtStart);
        EXPECT_EQ(p.switches.logFile, c.logFile);
    }
}

TEST_F(AdminCommandLine, AnErrorNamesTheArgumentAndVoidsTheWholeLine)
{
    // Switch letters are compared without regard to case, so -u and -U count as a repeat and the
    // message names the small letter.
    struct Case {
        const char* what;
        QStringList args;
        QString error;
        // Rows that leave this out expect false.
        bool unattended = false;   // how the run goes survives the error
    } const cases[] = {
        {"a repeated switch", {"firm.sqlite", "-u", "a", "-U", "b"},
         QStringLiteral("The switch -u is given twice: the command line is not used.")},
        {"an unknown switch", {"firm.sqlite", "-q", "1"}, QStringLiteral("Unknown switch -q: the command line is not used.")},
        {"a second database", {"one.sqlite", "two.sqlite"},
         QStringLiteral("A second database \"two.sqlite\" on the command line: the command line is not used.")},
        {"a password in an unattended run", {"firm.sqlite", "-x", "u", "-l", "s", "-p", "pw"},
         adminText(admintext::PasswordOnCommandLine), true},
        {"a repeated switch in an unattended run", {"-x", "u", "-l", "s", "-u", "a", "-u", "b"},
         QStringLiteral("The switch -u is given twice: the command line is not used."), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ParsedCommandLine p = parse(c.args);
        EXPECT_EQ(p.error(), c.error);
        // The database, user and password are empty even where they stood before the faulty
        // argument: "firm.sqlite -u a -U b" keeps neither firm.sqlite nor a.
        EXPECT_EQ(p.switches.database, QString());
        EXPECT_EQ(p.switches.user, QString());
        EXPECT_EQ(p.switches.password, QString());
        EXPECT_EQ(p.switches.unattended(), c.unattended);
    }
}

TEST_F(AdminCommandLine, AnUnattendedRunTakesItsPasswordFromAFileOrTheEnvironment)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("pw.txt"));
    {
        // The block ends before the first parse because closing the file is what flushes the
        // buffered text to disk.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(" secret \nsecond line\n");
        // Set explicitly, since the usual umask would leave a new file readable by others, which
        // is refused further down.
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    // Both sources are present and the file wins over "env". Only its first line counts, without
    // the line break.
    ParsedCommandLine p = parse({"firm.sqlite", "-x", "u", "-l", "s", "-u", "Admin", "-f", file}, context(QStringLiteral("env")));
    EXPECT_EQ(p.error(), QString());
    EXPECT_TRUE(p.switches.unattended());
    EXPECT_EQ(p.switches.password, QStringLiteral(" secret "));   // never trimmed

    p = parse({"firm.sqlite", "-x", "u", "-l", "s"}, context(QStringLiteral("from env")));
    EXPECT_EQ(p.switches.password, QStringLiteral("from env"));
    EXPECT_TRUE(p.switches.passwordGiven);

    // Now others may read the file. The refusal does not depend on an unattended run: the next
    // line passes neither -x nor -l.
    QFile(file).setPermissions(QFileDevice::ReadOwner | QFileDevice::ReadOther);
    p = parse({"firm.sqlite", "-f", file});
    EXPECT_EQ(p.error(), adminText(admintext::PasswordFileOpen, {file}));
    EXPECT_FALSE(p.switches.passwordGiven);

    // A missing file has its own message, distinct from the one about permissions.
    p = parse({"firm.sqlite", "-f", dir.filePath(QStringLiteral("missing"))});
    EXPECT_EQ(p.error(), adminText(admintext::PasswordFileUnreadable, {dir.filePath(QStringLiteral("missing"))}));
}
