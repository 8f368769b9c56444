#include "client/shell/logon/cmdline.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <string>

using namespace qel;

namespace {

struct ParseCase {
    const char* line;
    bool ok;
    // Expected values as "letter=value" pairs ("" letter = the data source).
    std::vector<std::pair<const char*, const char*>> values;
};

void PrintTo(const ParseCase& c, std::ostream* os)
{
    *os << c.line;
}

class CommandLineParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(CommandLineParse, Values)
{
    const ParseCase& c = GetParam();
    CommandLine line;
    EXPECT_EQ(line.parse(QString::fromUtf8(c.line)), c.ok);
    EXPECT_EQ(line.values().size(), qsizetype(c.values.size()));
    for (const auto& [letter, value] : c.values)
        EXPECT_EQ(line.GetCmdParam(QString::fromUtf8(letter), QStringLiteral("<none>")).toStdString(), value)
            << "letter " << letter;
}

INSTANTIATE_TEST_SUITE_P(
    Table, CommandLineParse,
    ::testing::Values(
        ParseCase{"", false, {}},
        ParseCase{"   ", false, {}},
        ParseCase{"Demo", true, {{"", "Demo"}}},
        // A bare data source keeps its inner blanks.
        ParseCase{"My Data  Base -u Admin", true, {{"", "My Data  Base"}, {"u", "Admin"}}},
        // The value follows the letter with or without a blank; letters without regard to case.
        ParseCase{"-uAdmin", true, {{"u", "Admin"}}},
        ParseCase{"-U Admin", true, {{"u", "Admin"}}},
        // A switch value loses its blanks; quoted it keeps them.
        ParseCase{"-u John Smith", true, {{"u", "JohnSmith"}}},
        ParseCase{"-u \"John Smith\"", true, {{"u", "John Smith"}}},
        // "/" and "-" inside an unquoted value start new switches.
        ParseCase{"-o /tmp/q.log", true, {{"t", "mp"}, {"q", ".log"}}},
        ParseCase{"-o \"/tmp/q.log\" /p secret", true, {{"o", "/tmp/q.log"}, {"p", "secret"}}},
        ParseCase{"\"/data/demo file.sqlite\" -u Clerk -l as", true,
                  {{"", "/data/demo file.sqlite"}, {"u", "Clerk"}, {"l", "as"}}},
        // An empty quoted value leaves the letter current.
        ParseCase{"-u \"\" Admin", true, {{"u", "Admin"}}},
        // A repeated switch drops everything.
        ParseCase{"Demo -u Admin -u Clerk", false, {}},
        ParseCase{"\"Demo\" Other", false, {}},
        ParseCase{"-x 12 -z anything", true, {{"x", "12"}, {"z", "anything"}}}));

TEST(CommandLineJoin, ArgumentsStayWhole)
{
    // What the program gets as separate arguments reads back as the same values.
    CommandLine line;
    ASSERT_TRUE(line.parse(CommandLine::join({QStringLiteral("/home/me/QEL60DB/Demo file.sqlite"),
                                              QStringLiteral("-u"), QStringLiteral("Clerk"),
                                              QStringLiteral("-o/var/log/qel-x.log"), QStringLiteral("-la")})));
    EXPECT_EQ(line.GetCmdParam(QString()), QStringLiteral("/home/me/QEL60DB/Demo file.sqlite"));
    EXPECT_EQ(line.GetCmdParam(QStringLiteral("u")), QStringLiteral("Clerk"));
    EXPECT_EQ(line.GetCmdParam(QStringLiteral("o")), QStringLiteral("/var/log/qel-x.log"));
    EXPECT_EQ(line.GetCmdParam(QStringLiteral("l")), QStringLiteral("a"));
}

StartOptions applied(const char* text, const StartContext& context = StartContext())
{
    CommandLine line;
    line.parse(QString::fromUtf8(text));
    return applySwitches(line, context);
}

TEST(CommandLineSwitches, UserSubValues)
{
    StartContext c;
    c.loginName = QStringLiteral("jaan TAMM");
    c.connectionFileRead = true;
    c.connectionUser = QStringLiteral("FileUser");
    EXPECT_EQ(applied("-u :l", c).user, QString());
    EXPECT_EQ(applied("-u :d", c).user, QStringLiteral("FileUser"));
    EXPECT_EQ(applied("-u :u", c).user, QStringLiteral("Jaan Tamm"));
    EXPECT_EQ(applied("-u 007", c).user, QStringLiteral("007"));
    EXPECT_EQ(applied("-u :x", c).user, QString());   // another sub-value is dropped
    EXPECT_EQ(applied("-u Clerk", c).user, QStringLiteral("Clerk"));
    c.connectionFileRead = false;
    EXPECT_EQ(applied("-u :d", c).user, QString());
}

TEST(CommandLineSwitches, LettersAndFiles)
{
    StartContext c;
    c.programFolder = QStringLiteral("/opt/qel");
    c.dataFolder = QStringLiteral("/home/me/.local/share/QEL66");
    c.workingFolder = QStringLiteral("/work");
    const StartOptions none = applied("Demo", c);
    EXPECT_EQ(none.logonFlags, 0);
    EXPECT_EQ(none.silentLogFile, QStringLiteral("/home/me/.local/share/QEL66/qel.log"));
    EXPECT_EQ(none.parametersFile, QStringLiteral("/opt/qel/qel.ini"));

    const StartOptions all = applied("Demo -l ARSNDIE -t s -n b -x 42 -o \"log/s.log\" -i \"/etc/qel.ini\"", c);
    EXPECT_EQ(all.logonFlags, logonflag::AutoOK | logonflag::Upgrade | logonflag::Silent | logonflag::NoSessionCheck
                                  | logonflag::FullTrace);
    EXPECT_TRUE(all.noLastUser);
    EXPECT_TRUE(all.ignoreNoAutoEdit);
    EXPECT_TRUE(all.testScriptsMenu);
    EXPECT_TRUE(all.skipBackupWarning);
    EXPECT_TRUE(all.fullTrace());
    EXPECT_EQ(all.batchScript, QStringLiteral("42"));
    EXPECT_EQ(all.silentLogFile, QStringLiteral("/work/log/s.log"));
    EXPECT_EQ(all.parametersFile, QStringLiteral("/etc/qel.ini"));
}

TEST(CommandLineSwitches, PasswordSources)
{
    QTemporaryDir dir;
    StartContext c;
    c.workingFolder = dir.path();
    c.passwordVariable = QStringLiteral("fromEnv");
    c.connectionFileRead = true;
    c.connectionPassword = QStringLiteral("fromFile");

    // -p wins over everything, ":d" is the connection file's.
    EXPECT_EQ(applied("-p typed", c).password, QStringLiteral("typed"));
    EXPECT_EQ(applied("-p :d", c).password, QStringLiteral("fromFile"));
    // Only a typed -p counts as a password on the command line (refused for batch runs).
    EXPECT_TRUE(applied("-p typed", c).passwordOnCommandLine);
    EXPECT_FALSE(applied("-p :D", c).passwordOnCommandLine);
    EXPECT_FALSE(applied("Demo", c).passwordOnCommandLine);

    // A password file readable by its owner only.
    QFile f(dir.filePath(QStringLiteral("pw")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("s3cret pass\nsecond line\n");
    f.close();
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    StartOptions o = applied("-f pw", c);
    EXPECT_TRUE(o.passwordGiven);
    EXPECT_EQ(o.password, QStringLiteral("s3cret pass"));
    EXPECT_TRUE(o.passwordError.isEmpty());

    // One that others may read is refused, and nothing stands in for it.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    o = applied("-f pw", c);
    EXPECT_FALSE(o.passwordGiven);
    EXPECT_TRUE(o.password.isEmpty());
    EXPECT_TRUE(o.passwordError.contains(dir.filePath(QStringLiteral("pw"))));
    o = applied("-f missing", c);
    EXPECT_FALSE(o.passwordGiven);
    EXPECT_FALSE(o.passwordError.isEmpty());

    // Without both, the environment.
    o = applied("Demo", c);
    EXPECT_TRUE(o.passwordGiven);
    EXPECT_EQ(o.password, QStringLiteral("fromEnv"));
    c.passwordVariable.clear();
    EXPECT_FALSE(applied("Demo", c).passwordGiven);
}

}  // namespace
