// The program started from its arguments: an unattended run opens the
// database without a window and ends with its outcome (the reason in the
// silent log); a command line in error is told and the window opens with no
// database.
#include "admin_fixture.h"

#include "admin/shell/admin_database.h"
#include "admin/shell/admin_main.h"
#include "admin/shell/admin_program.h"
#include "admin/shell/admin_texts.h"
#include "shared/msgbox.h"
#include "shared/uiglobal.h"
#include "qstring_print.h"

#include <QtCore/QFile>

using namespace qel;
using namespace qel::admin;

namespace admintest {

class AdminStart : public AdminDbTest {
protected:
    void TearDown() override
    {
        UIGlobal::setSilentMode(false);
        qunsetenv("QEL_PASSWORD");
        AdminDbTest::TearDown();
    }
    QString readLog() const
    {
        QFile f(log);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    QString log = path(QStringLiteral("run.log"));
};

}  // namespace admintest
using namespace admintest;

TEST_P(AdminStart, AnUnattendedRunOpensTheDatabaseWithoutAWindowAndEnds)
{
    qputenv("QEL_PASSWORD", "secret");
    {
        AdminProgram program({db, QStringLiteral("-u"), QStringLiteral("Admin"), QStringLiteral("-x"), QStringLiteral("u"),
                              QStringLiteral("-l"), QStringLiteral("s"), QStringLiteral("-o"), log});
        EXPECT_EQ(program.start(), std::optional<int>(0));
        EXPECT_FALSE(program.window().isVisible());
    }
    EXPECT_FALSE(AdminDatabase::instance().isOpen());
    EXPECT_EQ(readLog(), QString());

    qputenv("QEL_PASSWORD", "wrong");
    {
        AdminProgram program({db, QStringLiteral("-u"), QStringLiteral("Admin"), QStringLiteral("-x"), QStringLiteral("u"),
                              QStringLiteral("-l"), QStringLiteral("s"), QStringLiteral("-o"), log});
        EXPECT_EQ(program.start(), std::optional<int>(1));
    }
    // The reason is in the log, never the password.
    const QString written = readLog();
    EXPECT_TRUE(written.contains(QStringLiteral("MsgBox:"))) << written.toStdString();
    EXPECT_FALSE(written.contains(QStringLiteral("wrong")));
}

TEST_P(AdminStart, AnUnattendedRunRefusesAPasswordOnTheCommandLine)
{
    AdminProgram program({db, QStringLiteral("-u"), QStringLiteral("Admin"), QStringLiteral("-p"), QStringLiteral("secret"),
                          QStringLiteral("-x"), QStringLiteral("u"), QStringLiteral("-l"), QStringLiteral("s"),
                          QStringLiteral("-o"), log});
    EXPECT_EQ(program.commandLineError(), adminText(admintext::PasswordOnCommandLine));
    EXPECT_EQ(program.start(), std::optional<int>(1));
    EXPECT_FALSE(AdminDatabase::instance().isOpen());
}

TEST_P(AdminStart, AnInteractiveStartOpensTheNamedDatabaseOrTellsTheError)
{
    ScriptedAnswers answers;
    {
        qputenv("QEL_PASSWORD", "secret");
        AdminProgram program({db, QStringLiteral("-u"), QStringLiteral("Admin"), QStringLiteral("-d"), QStringLiteral("eng")});
        EXPECT_EQ(program.start(), std::nullopt);
        EXPECT_TRUE(program.window().isVisible());
        EXPECT_TRUE(AdminDatabase::instance().isOpen());
        EXPECT_TRUE(program.window().windowTitle().endsWith(db));
        program.window().close();
    }
    EXPECT_FALSE(AdminDatabase::instance().isOpen());
    EXPECT_EQ(answers.asked(), QStringList());
    answers.answer({answer::OK});
    AdminProgram program({db, QStringLiteral("-u"), QStringLiteral("a"), QStringLiteral("-u"), QStringLiteral("b"),
                          QStringLiteral("-d"), QStringLiteral("eng")});
    EXPECT_EQ(program.start(), std::nullopt);
    EXPECT_EQ(answers.asked(), QStringList{adminText(admintext::SwitchTwice, {QStringLiteral("u")})});
    EXPECT_FALSE(AdminDatabase::instance().isOpen());
    EXPECT_EQ(program.window().currentTab(), admintab::Database);
}

DS_ON_BOTH_BACKENDS(AdminStart);
