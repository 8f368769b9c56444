// The administration of users through the connection's user object: who may
// change users and the system administrator flag, the audit entry each change
// writes, and the ending of a user's sessions.
#include "ds_fixture.h"

#include "components/dataserver/access/users.h"

using namespace qel;
using namespace qel::ds;
using dstest::errorOf;
using dstest::rawValue;

// Tries the user functions from sessions with different rights and then looks at the user table
// and the log. The operations reach the connection's functions object either as direct methods or
// by name through run, which packs user and flag into parameters. The base fixture supplies the
// sessions admin and clerk, and one test adds an administrator without the system flag. Log
// entries are mostly compared with a count taken beforehand, since making users writes entries
// too.
class DsUserAdmin : public dstest::ClerkTest {
protected:
    static std::shared_ptr<QELUserAdmin> usersOf(const ServerPtr& server)
    {
        return std::dynamic_pointer_cast<QELUserAdmin>(server->Connection()->Functions());
    }
    // The flag goes in as IsAdmin for SetAdmin and SetSysAdmin alike; operations that only need a
    // name, such as Disable or IsSysAdmin, leave it out.
    Variant run(const ServerPtr& server, const char* operation, const QString& user, std::optional<bool> flag = {})
    {
        ParamsPtr p = server->NewParams();
        p->setItem(QStringLiteral("UserName"), user);
        if (flag)
            p->setItem(QStringLiteral("IsAdmin"), *flag);
        return usersOf(server)->Execute(QLatin1String(operation), p);
    }
    int logEntries(int action) const
    {
        return rawValue(db, QStringLiteral("SELECT COUNT(*) FROM QELLog WHERE QELType = 'QELUser' AND Action = %1").arg(action))
            .toInt();
    }
};
DS_ON_BOTH_BACKENDS(DsUserAdmin);

TEST_P(DsUserAdmin, OnlyAdministratorsChangeUsers)
{
    auto clerkUsers = usersOf(clerk);
    // Inside this test admin is the login name and hides the fixture's session of the same name.
    const QString admin = QStringLiteral("Admin");
    EXPECT_EQ(errorOf([&] { clerkUsers->AddUser(QStringLiteral("x"), QStringLiteral("pw"), 0, false); }),
              dserr::PermissionDenied);
    EXPECT_EQ(errorOf([&] { clerkUsers->DeleteUser(admin); }), dserr::PermissionDenied);
    EXPECT_EQ(errorOf([&] { clerkUsers->SetPassword(admin, QStringLiteral("taken")); }), dserr::PermissionDenied);
    EXPECT_EQ(errorOf([&] { run(clerk, "SetAdmin", QStringLiteral("clerk"), true); }), dserr::PermissionDenied);
    EXPECT_EQ(errorOf([&] { run(clerk, "Disable", admin); }), dserr::PermissionDenied);
    EXPECT_EQ(errorOf([&] {
                  ParamsPtr p = clerk->NewParams();
                  p->setItem(QStringLiteral("UserName"), admin);
                  clerk->Connection()->RunFunction(QStringLiteral("EndSessions"), p);
              }),
              dserr::PermissionDenied);
    // The two are Admin and the clerk: the refused AddUser left no row and the refused DeleteUser
    // took none.
    EXPECT_EQ(rawValue(db, QStringLiteral("SELECT COUNT(*) FROM QELUser")).toInt(), 2);
    // The old password must still log on, which shows that neither SetPassword nor Disable had an
    // effect before it was refused.
    EXPECT_NO_THROW(connect(db, admin, QStringLiteral("secret")));
}

TEST_P(DsUserAdmin, OnlyASystemAdministratorMakesOne)
{
    // An administrator who is no system administrator.
    addUser(admin, QStringLiteral("boss"), QStringLiteral("pw"), true);
    ServerPtr boss = connect(db, QStringLiteral("boss"), QStringLiteral("pw"));
    EXPECT_EQ(errorOf([&] { run(boss, "SetSysAdmin", QStringLiteral("clerk"), true); }), dserr::PermissionDenied);
    EXPECT_FALSE(run(admin, "IsSysAdmin", QStringLiteral("clerk")).isTrue());
    // Leaving the flag as it is asks for nothing.
    EXPECT_NO_THROW(run(boss, "SetSysAdmin", QStringLiteral("clerk"), false));

    // Counted after the boss's calls, so the one entry more can only come from the change that
    // follows.
    const int changed = logEntries(4);
    EXPECT_NO_THROW(run(admin, "SetSysAdmin", QStringLiteral("clerk"), true));
    EXPECT_TRUE(run(admin, "IsSysAdmin", QStringLiteral("clerk")).isTrue());
    EXPECT_EQ(logEntries(4), changed + 1);
    // Newest entry first, because other changes of users may already be logged under action 4.
    EXPECT_EQ(rawValue(db, QStringLiteral("SELECT Detail FROM QELLog WHERE QELType = 'QELUser' AND Action = 4 "
                                          "ORDER BY ID DESC"))
                  .toString(),
              QStringLiteral("IsSysAdmin=True"));
}

TEST_P(DsUserAdmin, EachChangeOfAUserIsLoggedByWhoMadeIt)
{
    const int added = logEntries(8);
    const int32_t id = addUser(admin, QStringLiteral("Mary"), QStringLiteral("pw"));
    EXPECT_EQ(logEntries(8), added + 1);
    // IDQELUser in the log is the user who made the change, while RecID is the user who was
    // changed.
    EXPECT_EQ(rawValue(db, QStringLiteral("SELECT IDQELUser FROM QELLog WHERE QELType = 'QELUser' AND Action = 8 "
                                          "AND RecID = %1")
                               .arg(id))
                  .toInt(),
              admin->Connection()->UserID());
    usersOf(admin)->SetPassword(QStringLiteral("Mary"), QStringLiteral("new"));
    usersOf(admin)->DeleteUser(QStringLiteral("Mary"));
    // Two entries are expected, one for the password and one for the deletion. They are found by
    // RecID, which still names Mary after her row is gone.
    EXPECT_EQ(rawValue(db, QStringLiteral("SELECT COUNT(*) FROM QELLog WHERE QELType = 'QELUser' AND RecID = %1 "
                                          "AND Action IN (4, 16)")
                               .arg(id))
                  .toInt(),
              2);
}

TEST_P(DsUserAdmin, EndingSessionsOfAUser)
{
    ParamsPtr p = admin->NewParams();
    p->setItem(QStringLiteral("UserName"), QStringLiteral("clerk"));
    // The same parameter object carries the name in and, when the sessions could not be ended, the
    // reason out under Error.
    const bool ended = admin->Connection()->RunFunction(QStringLiteral("EndSessions"), p).isTrue();
    if (!onServer()) {
        EXPECT_TRUE(ended);   // a file has no sessions of its own
        return;
    }
    // Where the server lets the administrator's login end them, none is left;
    // else the answer says why.
    const int left =
        rawValue(db, QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE usename = 'clerk' AND datname = current_database()"))
            .toInt();
    // Both outcomes are accepted, as the login's rights on the server decide, but each must be
    // consistent: true with no session left, or false with a reason.
    if (ended)
        EXPECT_EQ(left, 0);
    else
        EXPECT_FALSE(p->text(QStringLiteral("Error")).isEmpty());
}
