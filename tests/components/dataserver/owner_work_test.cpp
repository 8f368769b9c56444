// The owner role of a database server's database and the administrators:
// an administrator's login is no member of it, so a direct connection as
// him cannot become the owner; what he does that needs the owner goes
// through the owner's functions, which refuse ordinary users and anything
// that is not this database's suite; the structure's work runs under a
// login that may make roles, typed for the work when the administrator's
// own may not.
#include "ds_fixture.h"

#include "components/dataserver/core/rights.h"
#include "components/dataserver/backends/pg_backend.h"
#include "components/dataserver/server/params.h"
#include "components/dataserver/core/registry_names.h"
#include "components/dataserver/server/user_object.h"

using namespace qel;
using namespace qel::ds;
using dstest::errorOf;
using dstest::rawColumn;
using dstest::rawRows;
using dstest::rawExec;
using dstest::rawValue;

namespace {

// The callback a program gives the connection: InputBox fills in the
// server login it was told, and counts the questions.
class LoginCallback : public Object {
public:
    LoginCallback(QString login, QString password) : m_login(std::move(login)), m_password(std::move(password)) {}
    QString typeName() const override { return QStringLiteral("IQELCallback"); }
    int asked = 0;
    QString database;
    std::shared_ptr<IQELParamsImpl> bag;   // the last question

protected:
    const MemberTable* memberTable() const override
    {
        static const MemberTable table(QStringLiteral("IQELCallback"), {
            {QStringLiteral("InputBox"), nullptr, nullptr,
             [](Object& o, Args& a) -> Variant {
                 auto& self = static_cast<LoginCallback&>(o);
                 ++self.asked;
                 self.bag = objectAs<IQELParamsImpl>(a.at(1));
                 self.database = self.bag->text(QStringLiteral("Database"));
                 self.bag->setItem(QStringLiteral("Login"), Variant(self.m_login));
                 self.bag->setItem(QStringLiteral("Password"), Variant(self.m_password));
                 return Variant(!self.m_login.isEmpty());
             }},
        });
        return &table;
    }

private:
    QString m_login;
    QString m_password;
};

}  // namespace

// A database with its administrator "Admin" (a server login made past the
// suite, as in every fixture), the clerk, and "boss": an administrator the
// suite added, whose login may make no roles.
class DsOwnerWork : public dstest::ClerkTest {
protected:
    void SetUp() override
    {
        ClerkTest::SetUp();
        if (IsSkipped())
            return;
        bossId = addUser(admin, QStringLiteral("boss"), QStringLiteral("pw"), true);
        boss = connect(db, QStringLiteral("boss"), QStringLiteral("pw"));
        owner = info(QStringLiteral("UserRole"));
        users = info(QStringLiteral("UsersRole"));
        filter = info(QStringLiteral("FilterRole"));
        ASSERT_FALSE(owner.isEmpty());
        ASSERT_FALSE(filter.isEmpty());
    }

    QString info(const QString& name, const QString& database = QString())
    {
        return rawValue(database.isEmpty() ? db : database,
                        QStringLiteral("SELECT Value FROM QELDBInfo WHERE Name = '%1'").arg(name))
            .toString();
    }

    std::unique_ptr<PgBackend> direct(const QString& user, const QString& password = QStringLiteral("pw"))
    {
        std::unique_ptr<PgBackend> b = makePostgresBackend();
        b->setLogin(user, password);
        b->open(db, false);
        return b;
    }

    // The logins that are members of the owner role themselves.
    QString ownerMembers()
    {
        return rawColumn(db, QStringLiteral("SELECT u.rolname FROM pg_auth_members m JOIN pg_roles g ON g.oid = m.roleid "
                                            "JOIN pg_roles u ON u.oid = m.member WHERE g.rolname = '%1' ORDER BY 1")
                                 .arg(owner))
            .join(QLatin1Char(','));
    }

    int32_t bossId = 0;
    ServerPtr boss;
    QString owner, users, filter;
};
INSTANTIATE_TEST_SUITE_P(Backends, DsOwnerWork, ::testing::Values(2), dstest::backendName);

// Neither the administrator who made the database nor one the suite added
// is a member of the owner role; past the suite the added one reads every
// row, and reaches nothing of the owner's but its functions.
TEST_P(DsOwnerWork, AnAdministratorsLoginCannotBecomeTheOwner)
{
    EXPECT_EQ(ownerMembers().toStdString(), "");
    auto b = direct(QStringLiteral("boss"));
    const QString policy = rawValue(db, QStringLiteral("SELECT p.polname FROM pg_policy p JOIN pg_class c ON c.oid = p.polrelid "
                                                       "WHERE c.relname = 'qeluser' LIMIT 1"))
                               .toString();
    ASSERT_FALSE(policy.isEmpty());
    const QString O = b->escapeIdentifier(owner);
    const char* keeperCall = "SELECT qel_role_admin('grant', 'boss', %1)";
    const QString statements[] = {
        QStringLiteral("SET ROLE ") + O,
        QStringLiteral("SET ROLE ") + b->escapeIdentifier(info(QStringLiteral("KeeperRole"))),
        QStringLiteral("SET ROLE ") + b->escapeIdentifier(filter),
        QStringLiteral("CREATE TABLE probe (x integer)"),
        QStringLiteral("ALTER TABLE GRCompany ADD COLUMN probe integer"),
        QStringLiteral("CREATE INDEX probe ON GRCompany (Code)"),
        QStringLiteral("DROP TABLE GRCurrency"),
        QStringLiteral("TRUNCATE GRCurrency"),
        QStringLiteral("ALTER TABLE QELUser DISABLE ROW LEVEL SECURITY"),
        QStringLiteral("DROP POLICY %1 ON QELUser").arg(b->escapeIdentifier(policy)),
        QStringLiteral("CREATE POLICY probe ON GRCompany USING (true)"),
        QStringLiteral("CREATE FUNCTION probe() RETURNS integer LANGUAGE sql AS 'SELECT 1'"),
        QStringLiteral("ALTER FUNCTION qel_grant(text, text, text, text[], text[]) SECURITY INVOKER"),
        QStringLiteral("SELECT * FROM qel_logins"),
        QString::fromLatin1(keeperCall).arg(b->escapeLiteral(owner)),
        QStringLiteral("SELECT qel_manage_login('grant', 'boss', %1)").arg(b->escapeLiteral(owner)),
        QStringLiteral("SELECT qel_suite_table('grcompany', 'r')"),
        QStringLiteral("SELECT qel_is_admin()"),
    };
    for (const QString& sql : statements)
        EXPECT_EQ(errorOf([&] { b->exec(sql); }), dserr::PermissionDenied) << sql.toStdString();
    // Granting what he may not grant gives nothing.
    b->exec(QStringLiteral("GRANT DELETE ON QELUrights TO clerk"));
    EXPECT_FALSE(rawValue(db, QStringLiteral("SELECT has_table_privilege('clerk', 'qelurights', 'DELETE')")).toBool());
    EXPECT_FALSE(rawValue(db, QStringLiteral("SELECT pg_has_role('boss', '%1', 'MEMBER')").arg(owner)).toBool());
    EXPECT_EQ(rawValue(db, QStringLiteral("SELECT COUNT(*) FROM pg_attribute WHERE attrelid = 'grcompany'::regclass "
                                          "AND attname = 'probe'"))
                  .toInt(),
              0);
    // Every row of every table is his to read and write.
    EXPECT_EQ(b->query(QStringLiteral("SELECT COUNT(*) FROM QELUser")).rows.at(0).at(0).toInt(), 3);
    EXPECT_EQ(errorOf([&] { b->exec(QStringLiteral("UPDATE QELUser SET Granted = Granted")); }), 0);
}

// Each of the owner's functions, as the clerk with sound arguments and as
// an administrator with what is not this database's suite: refused, and
// nothing changed.
TEST_P(DsOwnerWork, EachOwnerFunctionRefusesOthersAndWhatIsNotTheSuites)
{
    const QString other = createDatabase(QStringLiteral("other.qeldb"));
    {
        auto otherAdmin = connect(other, QStringLiteral("Admin"), QStringLiteral("secret"));
        addUser(otherAdmin, QStringLiteral("stranger"), QStringLiteral("pw"));
    }
    const QString otherOwner = info(QStringLiteral("UserRole"), other);
    const QString otherFilter = info(QStringLiteral("FilterRole"), other);
    const QString mine = QString::number(clerkId);
    auto c = direct(QStringLiteral("clerk"));
    auto b = direct(QStringLiteral("boss"));
    auto lit = [&](const QString& text) { return b->escapeLiteral(text); };
    const QString sound[] = {
        QStringLiteral("SELECT qel_manage_login('password', 'clerk', NULL)"),
        QStringLiteral("SELECT qel_grant('grant', 'DELETE', 'clerk', '{qelurights}', NULL)"),
        QStringLiteral("SELECT qel_policy('open', 'qeluser', NULL, NULL, NULL, NULL)"),
        QStringLiteral("SELECT qel_row_test('grcompany', 'true', false)"),
        QStringLiteral("SELECT qel_login_map('{clerk}', ARRAY[%1])").arg(mine),
        QStringLiteral("SELECT qel_define_table('add', 'grcompany', '{u_x}', '{integer}', '{f}', '{f}', '{NULL}', NULL)"),
        QStringLiteral("SELECT qel_define_index('create', 'grcompany', 'grcompany_x', '{code}', '{f}', false)"),
        QStringLiteral("SELECT qel_fix_counters()"),
    };
    for (const QString& sql : sound)
        EXPECT_EQ(errorOf([&] { c->exec(sql); }), dserr::PermissionDenied) << "the clerk: " << sql.toStdString();
    const QString wrong[] = {
        // Privileges the suite never gives, tables that are not the suite's,
        // logins and roles of another database.
        QStringLiteral("SELECT qel_grant('grant', 'TRUNCATE', 'clerk', '{grcompany}', NULL)"),
        QStringLiteral("SELECT qel_grant('grant', 'SELECT', 'clerk', '{qel_logins}', NULL)"),
        QStringLiteral("SELECT qel_grant('grant', 'SELECT', 'clerk', '{pg_authid}', NULL)"),
        QStringLiteral("SELECT qel_grant('grant', 'SELECT', 'stranger', '{grcompany}', NULL)"),
        QStringLiteral("SELECT qel_grant('grant', 'SELECT', %1, '{grcompany}', NULL)").arg(lit(otherFilter)),
        QStringLiteral("SELECT qel_grant('grant', 'SELECT', %1, '{grcompany}', NULL)").arg(lit(otherOwner)),
        QStringLiteral("SELECT qel_grant('grant', 'INSERT', %1, '{grcompany}', NULL)").arg(lit(filter)),
        QStringLiteral("SELECT qel_grant('grant', 'SELECT', 'clerk', '{qeluser}', '{nosuch}')"),
        QStringLiteral("SELECT qel_grant('grant; DROP TABLE grcompany', 'SELECT', 'clerk', '{grcompany}', NULL)"),
        // Policies of others' names, roles or tests, tables not the suite's.
        QStringLiteral("SELECT qel_policy('open', 'qel_logins', NULL, NULL, NULL, NULL)"),
        QStringLiteral("SELECT qel_policy('create', 'grcompany', 'probe', 'SELECT', '{clerk}', NULL)"),
        QStringLiteral("SELECT qel_policy('create', 'grcompany', 'qel_r_0123456789abcdef', 'SELECT', ARRAY[%1], NULL)")
            .arg(lit(otherOwner)),
        QStringLiteral("SELECT qel_policy('create', 'grcompany', 'qel_r_0123456789abcdef', 'SELECT', '{stranger}', NULL)"),
        QStringLiteral("SELECT qel_policy('create', 'grcompany', 'qel_r_0123456789abcdef', 'SELECT', '{clerk}', 'qel_uid')"),
        QStringLiteral("SELECT qel_policy('create', 'grcompany', 'qel_r_0123456789abcdef', 'ALL', '{clerk}', NULL)"),
        QStringLiteral("SELECT qel_policy('drop', 'qeluser', 'pg_authid', NULL, NULL, NULL)"),
        QStringLiteral("SELECT qel_row_test('qel_logins', 'true', true)"),
        QStringLiteral("SELECT qel_row_test('pg_authid', 'true', true)"),
        // Tables and columns: not the suite's, types and defaults not its own.
        QStringLiteral("SELECT qel_define_table('create', 'qel_probe', '{x}', '{integer}', '{f}', '{f}', '{NULL}', NULL)"),
        QStringLiteral("SELECT qel_define_table('droptable', 'qel_logins', NULL, NULL, NULL, NULL, NULL, NULL)"),
        QStringLiteral("SELECT qel_define_table('droptable', 'pg_authid', NULL, NULL, NULL, NULL, NULL, NULL)"),
        QStringLiteral("SELECT qel_define_table('add', 'grcompany', '{u_x}', ARRAY['integer; DROP TABLE grcurrency'], "
                       "'{f}', '{f}', '{NULL}', NULL)"),
        QStringLiteral("SELECT qel_define_table('add', 'grcompany', '{u_x}', '{integer}', '{f}', '{f}', "
                       "ARRAY['1; DROP TABLE grcurrency'], NULL)"),
        QStringLiteral("SELECT qel_define_table('alter', 'grcompany', '{code}', '{\"integer GENERATED BY DEFAULT AS "
                       "IDENTITY\"}', '{f}', '{f}', '{NULL}', NULL)"),
        QStringLiteral("SELECT qel_define_index('create', 'grcompany', 'grcompany_x', '{nosuch}', '{f}', false)"),
        QStringLiteral("SELECT qel_define_index('drop', 'grcompany', 'pg_authid_oid_index', NULL, NULL, false)"),
        QStringLiteral("SELECT qel_define_index('create', 'qel_logins', 'qel_logins_x', '{id}', '{f}', false)"),
        // Logins: users this database does not have, another database's.
        QStringLiteral("SELECT qel_login_map('{boss}', '{999999}')"),
        QStringLiteral("SELECT qel_manage_login('password', 'stranger', NULL)"),
        QStringLiteral("SELECT qel_manage_login('grant', 'clerk', %1)").arg(lit(owner)),
        QStringLiteral("SELECT qel_manage_login('grant', 'clerk', %1)").arg(lit(otherOwner)),
        QStringLiteral("SELECT qel_manage_login('revoke', 'stranger', %1)").arg(lit(info(QStringLiteral("UsersRole"), other))),
        // Another database's login into this one's users (its own
        // administrators could no longer set its password).
        QStringLiteral("SELECT qel_manage_login('grant', 'stranger', %1)").arg(lit(users)),
        // Logins named as the suite's roles or the server's own.
        QStringLiteral("SELECT qel_manage_login('create', 'postgres', NULL)"),
        QStringLiteral("SELECT qel_manage_login('create', 'qel_later', NULL)"),
        QStringLiteral("SELECT qel_manage_login('create', 'QELU_later', NULL)"),
        QStringLiteral("SELECT qel_manage_login('create', 'qelr_later', NULL)"),
        QStringLiteral("SELECT qel_manage_login('create', 'qela_later', NULL)"),
    };
    for (const QString& sql : wrong)
        EXPECT_EQ(errorOf([&] { b->exec(sql); }), dserr::PermissionDenied) << "an administrator: " << sql.toStdString();
    // The Users page's way in says so.
    EXPECT_EQ(errorOf([&] { addUser(boss, QStringLiteral("stranger"), QString()); }), dserr::RuleRefused);
    // Nothing changed.
    EXPECT_FALSE(rawValue(db, QStringLiteral("SELECT has_table_privilege('clerk', 'qelurights', 'DELETE') OR "
                                             "has_table_privilege('clerk', 'grcompany', 'TRUNCATE')"))
                     .toBool());
    EXPECT_EQ(rawValue(db, QStringLiteral("SELECT COUNT(*) FROM pg_attribute WHERE attrelid = 'grcompany'::regclass "
                                          "AND attname = 'u_x'"))
                  .toInt(),
              0);
    EXPECT_EQ(rawValue(db, QStringLiteral("SELECT COUNT(*) FROM pg_class WHERE relname IN ('grcurrency', 'qel_logins')")).toInt(),
              2);
    EXPECT_TRUE(rawValue(db, QStringLiteral("SELECT relrowsecurity FROM pg_class WHERE relname = 'qeluser'")).toBool());
    EXPECT_EQ(rawValue(db, QStringLiteral("SELECT COUNT(*) FROM qel_logins WHERE rolname = 'boss'")).toInt(), 1);
    EXPECT_FALSE(rawValue(db, QStringLiteral("SELECT pg_has_role('clerk', '%1', 'MEMBER')").arg(owner)).toBool());
    EXPECT_FALSE(rawValue(db, QStringLiteral("SELECT pg_has_role('stranger', '%1', 'MEMBER')").arg(users)).toBool());
    EXPECT_EQ(rawValue(db, QStringLiteral("SELECT COUNT(*) FROM pg_roles WHERE rolname IN ('postgres', 'qel_later', "
                                          "'QELU_later', 'qelr_later', 'qela_later')"))
                  .toInt(),
              0);
}

// An administrator of one database (no CREATEROLE), from psql and through
// the Users page's way in, reaches no login that is not his database's: a
// disabled user's login of another database, one left there after its user
// was removed, one made past the suite. Nothing of them changes.
TEST_P(DsOwnerWork, AnAdministratorManagesNoLoginOfAnotherDatabase)
{
    const QString other = createDatabase(QStringLiteral("other.qeldb"));
    const QString otherUsers = info(QStringLiteral("UsersRole"), other);
    {
        auto otherAdmin = connect(other, QStringLiteral("Admin"), QStringLiteral("secret"));
        addUser(otherAdmin, QStringLiteral("victim"), QStringLiteral("theirs"));
        auto p = otherAdmin->NewParams();
        p->setItem(QStringLiteral("UserName"), Variant(QStringLiteral("victim")));
        std::dynamic_pointer_cast<QELUserAdmin>(otherAdmin->Connection()->Functions())->Execute(QStringLiteral("Disable"), p);
    }
    // Left by a user the other database removed, as its role keeper makes it.
    rawExec(db, QStringLiteral("CREATE ROLE leftover LOGIN PASSWORD 'theirs'"));
    rawExec(db, QStringLiteral("COMMENT ON ROLE leftover IS 'QEL login of %1'").arg(otherUsers));
    rawExec(db, QStringLiteral("CREATE ROLE outsider LOGIN PASSWORD 'theirs'"));
    const QString logins = QStringLiteral("'victim', 'leftover', 'outsider'");
    auto state = [&] {
        return rawRows(db, QStringLiteral("SELECT r.rolname, a.rolpassword, r.rolcreaterole, "
                                          "COALESCE(shobj_description(r.oid, 'pg_authid'), ''), "
                                          "(SELECT COUNT(*) FROM pg_auth_members m WHERE m.member = r.oid) "
                                          "FROM pg_roles r JOIN pg_authid a ON a.oid = r.oid WHERE r.rolname IN (%1) "
                                          "ORDER BY 1")
                                   .arg(logins));
    };
    const QString before = state();
    ASSERT_EQ(rawValue(db, QStringLiteral("SELECT COUNT(*) FROM pg_roles WHERE rolname IN (%1)").arg(logins)).toInt(), 3);
    auto b = direct(QStringLiteral("boss"));
    for (const char* login : {"victim", "leftover", "outsider"}) {
        const QString L = b->escapeLiteral(QLatin1String(login));
        const QString attempts[] = {
            QStringLiteral("SELECT qel_manage_login('password', %1, 'known')").arg(L),
            QStringLiteral("SELECT qel_manage_login('grant', %1, %2)").arg(L, b->escapeLiteral(users)),
            QStringLiteral("SELECT qel_manage_login('nocreaterole', %1, NULL)").arg(L),
            QStringLiteral("SELECT qel_manage_login('drop', %1, NULL)").arg(L),
            QStringLiteral("SELECT qel_manage_login('create', %1, 'known')").arg(L),
        };
        for (const QString& sql : attempts)
            EXPECT_EQ(errorOf([&] { b->exec(sql); }), dserr::PermissionDenied) << sql.toStdString();
        // The Users page: a user of that name is refused, with a password or without.
        for (const QString& password : {QStringLiteral("known"), QString()})
            EXPECT_EQ(errorOf([&] { addUser(boss, QLatin1String(login), password); }), dserr::RuleRefused) << login;
    }
    EXPECT_EQ(state(), before);
    EXPECT_EQ(errorOf([&] { direct(QStringLiteral("victim"), QStringLiteral("known")); }), dserr::BadDatabaseUserOrPassword);
    EXPECT_EQ(rawValue(db, QStringLiteral("SELECT COUNT(*) FROM QELUser WHERE Name IN (%1)").arg(logins)).toInt(), 0);
}

// The logins of this database stay its administrators' to manage: one the
// suite made while its user is disabled, and one made before logins were
// recorded (known by its membership of this database's users' role), which
// is recorded when first touched and so stays this database's once its
// user is disabled; another database's administrator reaches neither.
TEST_P(DsOwnerWork, ThisDatabasesLoginsStayItsOwnAlsoThoseMadeBefore)
{
    auto page = std::dynamic_pointer_cast<QELUserAdmin>(boss->Connection()->Functions());
    auto able = [&](const QString& name, bool enabled) {
        auto p = boss->NewParams();
        p->setItem(QStringLiteral("UserName"), Variant(name));
        page->Execute(enabled ? QStringLiteral("Enable") : QStringLiteral("Disable"), p);
    };
    auto b = direct(QStringLiteral("boss"));
    auto call = [&](PgBackend& as, const QString& op, const QString& login, const QString& arg) {
        return errorOf([&] {
            as.exec(QStringLiteral("SELECT qel_manage_login(%1, %2, %3)")
                        .arg(as.escapeLiteral(op), as.escapeLiteral(login),
                             arg.isNull() ? QStringLiteral("NULL") : as.escapeLiteral(arg)));
        });
    };
    auto logsOn = [&](const QString& login, const QString& password) {
        return errorOf([&] { direct(login, password); }) == 0;
    };
    // Made by the suite, disabled, given a new password and enabled again.
    addUser(boss, QStringLiteral("mate"), QStringLiteral("one"));
    able(QStringLiteral("mate"), false);
    EXPECT_EQ(call(*b, QStringLiteral("password"), QStringLiteral("mate"), b->passwordVerifier(QStringLiteral("mate"), QStringLiteral("two"))), 0);
    able(QStringLiteral("mate"), true);
    EXPECT_TRUE(logsOn(QStringLiteral("mate"), QStringLiteral("two")));

    // Made before the record: a suite login in this database's users' role,
    // with the comment the suite gave every login then.
    addUser(boss, QStringLiteral("elder"), QStringLiteral("old"));
    rawExec(db, QStringLiteral("COMMENT ON ROLE elder IS 'QEL login'"));
    EXPECT_EQ(call(*b, QStringLiteral("password"), QStringLiteral("elder"), b->passwordVerifier(QStringLiteral("elder"), QStringLiteral("new"))), 0);
    EXPECT_EQ(rawValue(db, QStringLiteral("SELECT shobj_description(oid, 'pg_authid') FROM pg_roles WHERE rolname = 'elder'")).toString(),
              QStringLiteral("QEL login of ") + users);
    able(QStringLiteral("elder"), false);
    EXPECT_FALSE(rawValue(db, QStringLiteral("SELECT pg_has_role('elder', '%1', 'MEMBER')").arg(users)).toBool());
    EXPECT_EQ(call(*b, QStringLiteral("password"), QStringLiteral("elder"), b->passwordVerifier(QStringLiteral("elder"), QStringLiteral("newer"))), 0);
    able(QStringLiteral("elder"), true);
    EXPECT_TRUE(logsOn(QStringLiteral("elder"), QStringLiteral("newer")));
    able(QStringLiteral("elder"), false);
    able(QStringLiteral("mate"), false);

    // Another database's administrator without CREATEROLE reaches neither.
    const QString other = createDatabase(QStringLiteral("other.qeldb"));
    {
        auto otherAdmin = connect(other, QStringLiteral("Admin"), QStringLiteral("secret"));
        addUser(otherAdmin, QStringLiteral("rival"), QStringLiteral("pw"), true);
    }
    std::unique_ptr<PgBackend> rival = makePostgresBackend();
    rival->setLogin(QStringLiteral("rival"), QStringLiteral("pw"));
    rival->open(other, false);
    const QString otherUsers = info(QStringLiteral("UsersRole"), other);
    for (const QString& login : {QStringLiteral("mate"), QStringLiteral("elder")}) {
        EXPECT_EQ(call(*rival, QStringLiteral("password"), login, rival->passwordVerifier(login, QStringLiteral("x"))),
                  dserr::PermissionDenied)
            << login.toStdString();
        EXPECT_EQ(call(*rival, QStringLiteral("grant"), login, otherUsers), dserr::PermissionDenied) << login.toStdString();
        EXPECT_EQ(call(*rival, QStringLiteral("drop"), login, QString()), dserr::PermissionDenied) << login.toStdString();
    }
    // A user of this database removed: its login goes with it.
    page->DeleteUser(QStringLiteral("mate"));
    EXPECT_EQ(rawValue(db, QStringLiteral("SELECT COUNT(*) FROM pg_roles WHERE rolname = 'mate'")).toInt(), 0);
}

// An administrator of one database (no CREATEROLE) makes a login named as
// the owner role of a database made later, with a password he knows: the
// name is refused, and a role of such a name that the suite did not make
// for that database (a login made before, or past the suite) is never
// taken as one of its roles; the database is not made and the role stays
// as it was. A role the suite made for it (a leftover) is taken.
TEST_P(DsOwnerWork, ALaterDatabaseNeverTakesOverARoleTheSuiteDidNotMakeForIt)
{
    const QString victim = databaseFor(QStringLiteral("victim.qeldb"));
    const QString name = victim.mid(victim.lastIndexOf(QLatin1Char('\\')) + 1);
    auto b = direct(QStringLiteral("boss"));
    auto lit = [&](const QString& text) { return b->escapeLiteral(text); };
    // Through the Users page's server function and from psql.
    EXPECT_EQ(errorOf([&] { addUser(boss, QStringLiteral("QEL_") + name, QStringLiteral("known")); }), dserr::BadArgument);
    EXPECT_EQ(errorOf([&] {
                  b->exec(QStringLiteral("SELECT qel_manage_login('create', %1, NULL)").arg(lit(QStringLiteral("qel_") + name)));
              }),
              dserr::PermissionDenied);
    EXPECT_EQ(rawValue(db, QStringLiteral("SELECT COUNT(*) FROM pg_roles WHERE rolname ILIKE 'qel_%1'").arg(name)).toInt(), 0);

    makeServerLogin(QStringLiteral("erpadmin"), QStringLiteral("setup"));
    auto make = [&]() -> QString {
        auto server = QELServ::create();
        EXPECT_EQ(errorOf([&] { server->Connect(victim, QStringLiteral("erpadmin"), QStringLiteral("setup"), true, kind()); }),
                  dserr::StructureOutOfDate);
        QString why;
        try {
            server->RunProcedure(serverproc::CreateQELDatabase, server->NewParams());
        } catch (const Error& e) {
            EXPECT_EQ(e.number(), dserr::PermissionDenied);
            why = e.description();
        }
        server->Disconnect();
        return why;
    };
    auto roleState = [&](const QString& role) {
        return rawRows(db, QStringLiteral("SELECT r.rolcanlogin, COALESCE(shobj_description(r.oid, 'pg_authid'), ''), "
                                          "(SELECT COUNT(*) FROM pg_auth_members m WHERE m.roleid = r.oid OR m.member = r.oid), "
                                          "(SELECT COUNT(*) FROM pg_database d WHERE d.datdba = r.oid) "
                                          "FROM pg_roles r WHERE r.rolname = '%1'")
                                   .arg(role));
    };
    struct Case {
        const char* prefix;
        const char* options;
    } cases[] = {
        {"qel_", "LOGIN PASSWORD 'known'"},   // the owner role: the attack
        {"qelu_", "LOGIN PASSWORD 'known'"},
        {"qelf_", "LOGIN PASSWORD 'known'"},
        {"qelr_", "LOGIN PASSWORD 'known'"},
        {"qel_", "NOLOGIN"},   // commented as the suite comments a login
    };
    for (const Case& c : cases) {
        const QString role = QLatin1String(c.prefix) + name;
        SCOPED_TRACE(role.toStdString() + " " + c.options);
        rawExec(db, QStringLiteral("CREATE ROLE \"%1\" %2").arg(role, QLatin1String(c.options)));
        rawExec(db, QStringLiteral("COMMENT ON ROLE \"%1\" IS 'QEL login'").arg(role));
        const QString before = roleState(role);
        const QString why = make();
        EXPECT_TRUE(why.contains(role)) << why.toStdString();
        EXPECT_EQ(roleState(role), before);
        EXPECT_EQ(rawValue(db, QStringLiteral("SELECT COUNT(*) FROM pg_roles WHERE rolname ~ '^qel[a-z]?_%1$' AND rolname <> '%2'")
                                   .arg(name, role))
                      .toInt(),
                  0);
        rawExec(db, QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(name));
        rawExec(db, QStringLiteral("DROP ROLE \"%1\"").arg(role));
    }
    // The suite's own role for this database, left by an earlier attempt.
    rawExec(db, QStringLiteral("CREATE ROLE \"qel_%1\" NOLOGIN").arg(name));
    rawExec(db, QStringLiteral("COMMENT ON ROLE \"qel_%1\" IS 'QEL owner of database %1'").arg(name));
    EXPECT_EQ(make().toStdString(), "");
    EXPECT_EQ(rawValue(victim, QStringLiteral("SELECT Value FROM QELDBInfo WHERE Name = 'UserRole'")).toString(),
              QStringLiteral("qel_") + name);
}

// An ordinary user writing audit entries past the suite (psql) gets entries
// that name him and the server's time, whatever he sends; an administrator
// cannot change who wrote an entry, or when.
TEST_P(DsOwnerWork, AnAuditEntryNamesWhoReallyWroteItAndWhen)
{
    const QString before = rawValue(db, QStringLiteral("SELECT LOCALTIMESTAMP::text")).toString();
    const QString adminId = rawValue(db, QStringLiteral("SELECT ID FROM QELUser WHERE Name = 'Admin'")).toString();
    auto c = direct(QStringLiteral("clerk"));
    struct Case {
        const char* what;
        QString user;
        int32_t error;
    } cases[] = {
        {"his own ID, the name of another", QString::number(clerkId), 0},
        {"no ID", QStringLiteral("NULL"), 0},
        {"the ID and name of another", adminId, dserr::PermissionDenied},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(errorOf([&] {
                      c->exec(QStringLiteral("INSERT INTO QELLog (TS, Action, QELType, RecID, IDQELUser, UserName, "
                                             "Description) VALUES ('2001-02-03', 4, 'GRCompany', 7, %1, 'Admin', %2)")
                                  .arg(k.user, c->escapeLiteral(QLatin1String(k.what))));
                  }),
                  k.error);
        EXPECT_EQ(rawRows(db, QStringLiteral("SELECT IDQELUser, UserName, TS >= '%1' FROM QELLog WHERE Description = '%2'")
                                  .arg(before, QLatin1String(k.what))),
                  k.error ? QString() : QStringLiteral("%1:clerk:1").arg(clerkId));
    }
    auto b = direct(QStringLiteral("boss"));
    b->exec(QStringLiteral("UPDATE QELLog SET IDQELUser = %1, UserName = 'Admin', TS = '2001-02-03', Action = 16 "
                           "WHERE Description = 'no ID'")
                .arg(adminId));
    EXPECT_EQ(rawRows(db, QStringLiteral("SELECT IDQELUser, UserName, TS >= '%1', Action FROM QELLog WHERE Description = 'no ID'")
                              .arg(before)),
              QStringLiteral("%1:clerk:1:16").arg(clerkId));
    // The server's own entries of his work name him as before.
    clerk->Connection()->WriteLog(4, QStringLiteral("GRCompany"), 8, QStringLiteral("through the server"), QString(),
                                  Variant());
    EXPECT_EQ(rawRows(db, QStringLiteral("SELECT IDQELUser, UserName FROM QELLog WHERE Description = 'through the server'")),
              QStringLiteral("%1:clerk").arg(clerkId));
}

// The one text a function takes, the condition of a row test, runs in a
// STABLE function of the row tests' role: it writes nothing and reads
// nothing of the owner's.
TEST_P(DsOwnerWork, ARowTestsConditionNeitherWritesNorReadsTheOwners)
{
    admin->Connection()->insertRow(QStringLiteral("GRCompany"), {QStringLiteral("Code")}, {Variant(QStringLiteral("A"))});
    auto b = direct(QStringLiteral("boss"));
    struct Case {
        const char* condition;
        bool definer;
    };
    const Case cases[] = {
        {"true) AS x; DELETE FROM grcompany; SELECT (true", false},
        {"true) AS x; DELETE FROM grcompany; SELECT (true", true},
        {"EXISTS (SELECT 1 FROM qel_logins)", true},
        {"(SELECT count(*) FROM pg_authid) > 0", true},
    };
    int tests = 0;   // made and called
    for (const Case& k : cases) {
        QString name;
        const int32_t made = errorOf([&] {
            name = b->query(QStringLiteral("SELECT qel_row_test('grcompany', %1, %2)")
                                .arg(b->escapeLiteral(QLatin1String(k.condition)), k.definer ? QStringLiteral("true")
                                                                                             : QStringLiteral("false")))
                       .rows.at(0)
                       .at(0)
                       .toString();
        });
        if (made != 0)
            continue;   // refused as it was made: fine too
        EXPECT_EQ(rawValue(db, QStringLiteral("SELECT pg_get_userbyid(proowner) || ' ' || provolatile::text FROM pg_proc "
                                              "WHERE proname = '%1'")
                                   .arg(name))
                      .toString()
                      .toStdString(),
                  QString(filter + QStringLiteral(" s")).toStdString())
            << k.condition;
        EXPECT_NE(errorOf([&] { b->query(QStringLiteral("SELECT %1(g) FROM grcompany g").arg(name)); }), 0) << k.condition;
        ++tests;
    }
    EXPECT_EQ(tests, int(std::size(cases)));
    EXPECT_EQ(rawValue(db, QStringLiteral("SELECT COUNT(*) FROM GRCompany")).toInt(), 1);
}

// What an administrator the suite added does through the data server and
// that needs the owner: user fields and tables, indexes, the rights of
// users, the repair of the key counters.
TEST_P(DsOwnerWork, AnAdministratorsOwnerWorkGoesThroughTheServer)
{
    auto c = boss->Connection();
    struct Step {
        const char* sql;
        const char* check;   // a query past the server, and what it answers
        const char* expect;
    };
    const Step steps[] = {
        {"ALTER TABLE GRCompany ADD COLUMN U_Colour TEXT(20), U_Checked YESNO",
         "SELECT string_agg(attname || ':' || format_type(atttypid, atttypmod) || ':' || attnotnull, ',' ORDER BY attname) "
         "FROM pg_attribute WHERE attrelid = 'grcompany'::regclass AND attname LIKE 'u\\_%'",
         "u_checked:boolean:true,u_colour:citext:false"},
        {"CREATE INDEX IX_Colour ON GRCompany (U_Colour DESC)",
         "SELECT COUNT(*) FROM pg_indexes WHERE indexname = 'grcompany_ix_colour'", "1"},
        {"DROP INDEX IX_Colour ON GRCompany", "SELECT COUNT(*) FROM pg_indexes WHERE indexname = 'grcompany_ix_colour'", "0"},
        {"ALTER TABLE GRCompany ALTER COLUMN U_Colour TEXT(40) NOT NULL",
         "SELECT attnotnull FROM pg_attribute WHERE attrelid = 'grcompany'::regclass AND attname = 'u_colour'", "1"},
        {"ALTER TABLE GRCompany DROP COLUMN U_Checked",
         "SELECT COUNT(*) FROM pg_attribute WHERE attrelid = 'grcompany'::regclass AND attname = 'u_checked' "
         "AND NOT attisdropped",
         "0"},
        {"CREATE TABLE XNotes (ID COUNTER PRIMARY KEY, Note TEXT(10) DEFAULT 'n', Made DATETIME DEFAULT Now())",
         "SELECT pg_get_userbyid(relowner) = (SELECT Value FROM QELDBInfo WHERE Name = 'UserRole') FROM pg_class "
         "WHERE relname = 'xnotes'",
         "1"},
        {"INSERT INTO XNotes (Made) VALUES (#2024-01-01#)", "SELECT Note FROM XNotes", "n"},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(errorOf([&] { c->Execute(QLatin1String(s.sql), 0); }), 0) << s.sql;
        EXPECT_EQ(rawColumn(db, QLatin1String(s.check)).join(QLatin1Char(',')).toStdString(), s.expect) << s.sql;
    }
    // A user field is there for the users his rights let read the table.
    c->Execute(QStringLiteral("UPDATE GRCompany SET U_Colour = 'red'"), 0);
    c->insertRow(QStringLiteral("GRCompany"), {QStringLiteral("Code"), QStringLiteral("U_Colour")},
                 {Variant(QStringLiteral("B")), Variant(QStringLiteral("blue"))});
    grant(clerkId, QStringLiteral("REGISTER"), QStringLiteral("GRCompany"), right::Read);
    auto direct = this->direct(QStringLiteral("clerk"));
    EXPECT_EQ(direct->query(QStringLiteral("SELECT U_Colour FROM GRCompany")).rows.at(0).at(0).toString(),
              QStringLiteral("blue"));
    // The new table is closed to him until granted.
    EXPECT_EQ(errorOf([&] { direct->query(QStringLiteral("SELECT Note FROM XNotes")); }), dserr::PermissionDenied);
    c->Execute(QStringLiteral("DROP TABLE XNotes"), 0);
    EXPECT_EQ(rawValue(db, QStringLiteral("SELECT COUNT(*) FROM pg_class WHERE relname = 'xnotes'")).toInt(), 0);
    // Key counters behind the keys in use are set past them by the repair.
    const int32_t first = c->insertRow(QStringLiteral("GRCurrency"), {QStringLiteral("Code")}, {Variant(QStringLiteral("EUR"))});
    rawValue(db, QStringLiteral("SELECT setval(pg_get_serial_sequence('grcurrency', 'id'), 1, false)"));
    c->WriteOption(0, QStringLiteral("Repair_Database"), QStringLiteral("FixID"), Variant(true));
    EXPECT_EQ(c->RunFunction(connfunc::RepairDatabase, boss->NewParams()).toText(), QStringLiteral("OK"));
    EXPECT_GT(c->insertRow(QStringLiteral("GRCurrency"), {QStringLiteral("Code")}, {Variant(QStringLiteral("USD"))}), first);
    EXPECT_EQ(ownerMembers().toStdString(), "");
}

// A database of the arrangement before (the administrator's login a member
// of the owner role, the role keeper of the first version) is brought to
// the new one by the create procedures under a server login that the
// administrator types when his own may not make roles: asked once for the
// three procedures, not kept afterwards; without one nothing changes.
TEST_P(DsOwnerWork, TheUpgradeOfTheArrangementBeforeRunsUnderATypedServerLogin)
{
    boss->Disconnect();
    rawExec(db, QStringLiteral("GRANT \"%1\" TO boss").arg(owner));
    rawExec(db, QStringLiteral("UPDATE QELDBInfo SET Value = '4' WHERE Name = 'ServerRights'"));
    rawExec(db, QStringLiteral("COMMENT ON FUNCTION qel_role_admin(text, text, text) IS 'QEL role keeper 1'"));
    makeServerLogin(QStringLiteral("dba"), QStringLiteral("typed"));

    auto server = QELServ::create();
    EXPECT_EQ(errorOf([&] { server->Connect(db, QStringLiteral("boss"), QStringLiteral("pw"), false, kind()); }),
              dserr::StructureOutOfDate);
    auto params = server->NewParams();
    // No callback, and a callback that gives none: refused, nothing changed.
    EXPECT_EQ(errorOf([&] { server->RunProcedure(serverproc::CreateQELDatabase, params); }), dserr::PermissionDenied);
    auto none = std::make_shared<LoginCallback>(QString(), QString());
    server->Connection()->SetProp(connprop::Callback, Variant(ObjectPtr(none)));
    EXPECT_EQ(errorOf([&] { server->RunProcedure(serverproc::CreateQELDatabase, params); }), dserr::PermissionDenied);
    EXPECT_EQ(none->asked, 1);
    EXPECT_EQ(info(QStringLiteral("ServerRights")), QStringLiteral("4"));
    EXPECT_EQ(ownerMembers().toStdString(), "boss");
    // A typed login of the server that may make roles does the work.
    auto typed = std::make_shared<LoginCallback>(QStringLiteral("dba"), QStringLiteral("typed"));
    server->Connection()->SetProp(connprop::Callback, Variant(ObjectPtr(typed)));
    for (QLatin1String proc : serverproc::StructureProcedures)
        EXPECT_EQ(server->RunProcedure(proc, params).toText(), QStringLiteral("OK")) << proc.data();
    EXPECT_EQ(typed->asked, 1);
    EXPECT_EQ(typed->database, rawValue(db, QStringLiteral("SELECT current_database()")).toString());
    // The typed password is taken out of the question at once.
    ASSERT_TRUE(typed->bag);
    EXPECT_FALSE(typed->bag->Exists(QStringLiteral("Password")));
    EXPECT_EQ(info(QStringLiteral("ServerRights")).toInt() > 4, true);
    EXPECT_EQ(ownerMembers().toStdString(), "");
    EXPECT_FALSE(rawValue(db, QStringLiteral("SELECT pg_has_role('dba', '%1', 'MEMBER')").arg(users)).toBool());
    EXPECT_EQ(rawValue(db, QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE usename = 'dba'")).toInt(), 0);
    EXPECT_EQ(rawValue(db, QStringLiteral("SELECT obj_description('qel_role_admin(text, text, text)'::regprocedure, "
                                          "'pg_proc')"))
                  .toString(),
              QStringLiteral("QEL role keeper 4"));
    // His session goes on as his own login, with every row.
    EXPECT_EQ(server->Connection()->readSql(QStringLiteral("SELECT Name FROM QELUser")).rows.size(), 3u);
    server->Disconnect();
    EXPECT_EQ(errorOf([&] { direct(QStringLiteral("boss"))->exec(QStringLiteral("SET ROLE \"%1\"").arg(owner)); }),
              dserr::PermissionDenied);
    EXPECT_NO_THROW(connect(db, QStringLiteral("boss"), QStringLiteral("pw")));
}
// A disabled user's login holds no privilege and is named by no policy
// (the owner's functions take only logins of the users' role there): other
// users are added and removed while he is disabled, and enabled again he
// reads as before.
TEST_P(DsOwnerWork, UsersComeAndGoWhileAnotherIsDisabled)
{
    auto page = std::dynamic_pointer_cast<QELUserAdmin>(boss->Connection()->Functions());
    auto able = [&](bool enabled) {
        auto p = boss->NewParams();
        p->setItem(QStringLiteral("UserName"), Variant(QStringLiteral("clerk")));
        page->Execute(enabled ? QStringLiteral("Enable") : QStringLiteral("Disable"), p);
    };
    auto holds = [&] {
        return rawValue(db, QStringLiteral("SELECT (SELECT COUNT(*) FROM information_schema.role_table_grants "
                                           "WHERE grantee = 'clerk') + (SELECT COUNT(*) FROM pg_policy p "
                                           "JOIN pg_roles r ON r.oid = ANY (p.polroles) WHERE r.rolname = 'clerk')"))
            .toInt();
    };
    ASSERT_GT(holds(), 0);
    clerk->Disconnect();
    able(false);
    EXPECT_EQ(holds(), 0);
    EXPECT_NO_THROW(addUser(boss, QStringLiteral("temp"), QStringLiteral("pw")));
    EXPECT_NO_THROW(page->DeleteUser(QStringLiteral("temp")));
    EXPECT_EQ(rawValue(db, QStringLiteral("SELECT COUNT(*) FROM pg_roles WHERE rolname = 'temp'")).toInt(), 0);
    able(true);
    EXPECT_GT(holds(), 0);
    EXPECT_EQ(errorOf([&] { direct(QStringLiteral("clerk")); }), 0);
}
