#include "components/dataserver/access/pg_rights.h"

#include "components/dataserver/access/pg_closing.h"

#include "components/dataserver/access/access_check.h"
#include "components/dataserver/access/audit_triggers.h"
#include "components/dataserver/access/pg_owner_functions.h"
#include "components/dataserver/access/pg_role_keeper.h"
#include "components/dataserver/access/folder_rights.h"
#include "components/dataserver/access/merge_rights.h"
#include "components/dataserver/core/errors.h"
#include "components/dataserver/backends/pg_backend.h"
#include "components/dataserver/backends/pg_session.h"
#include "components/dataserver/core/rights.h"
#include "components/dataserver/core/session.h"
#include "components/dataserver/access/sql_gate.h"
#include "components/dataserver/access/users.h"
#include "components/sql/sql.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>

#include <algorithm>
#include <iterator>
#include <map>
#include <set>

namespace qel::ds::pg {

namespace {

constexpr Qt::CaseSensitivity CI = Qt::CaseInsensitive;

// Comments on roles are kept cluster-wide: they tell the roles of the
// suite's databases apart (and the test clean-up finds them by "QEL ").
const QString kOwnerComment = QStringLiteral("QEL owner of database ");
const QString kUsersComment = QStringLiteral("QEL users of database ");
const QString kFilterComment = QStringLiteral("QEL row tests of database ");
const QString kLoginComment = QStringLiteral("QEL login");

// The version of this arrangement of roles, privileges and policies
// (QELDBInfo "ServerRights"); a database with an older one is brought up to
// date by the create procedures.
// 2: the navigator's folder functions; 3: the links of follow-up documents;
// 4: no TRUNCATE for users, the audit log's own rows, saved filters audited
// and their own, only document kinds from qel_new_*, the session mark capped;
// 5: administrators' logins no members of the owner role, their owner work
// through the owner's functions (pg_owner_functions.h), row tests of the
// row tests' role; 6: folders imported into a folder adopted (qel_folder_adopt);
// 7: the audit log's time, user and user name filled by the server
// (qel_log_author), the role keeper's third version; 8: the role keeper's
// fourth version (logins recorded by database); 9: records of a register
// merged through the owner's qel_merge_references; 10: that function merges
// only records the login sees under his own row filter, and no system record.
constexpr int kRightsVersion = 10;

// The server's own relations in the schema, named "qel_..." like its
// functions: the map of logins to suite users (readable by the owner only)
// and the view of the session's user that policies read "#UID" from.
const QString kLogins = QString(kLoginsRelation);
const QString kSessionUser = QString(kSessionUserRelation);
// "#UID" and the user of the own-rows rules in a policy, in the suite's SQL.
const QString kSessionUid = QStringLiteral("(SELECT ID FROM qel_session_user)");
// The one way a user's login writes the link of a follow-up document
// (GDocRel) without rights on the generic document: an owner's view that
// takes only rows the login's own rights allow (qel_may_link).
const QString kDocumentLinks = QString(kDocumentLinksRelation);
const QString kDocumentLinksTable = QStringLiteral("GDocRel");

QString ident(Session& s, const QString& name)
{
    return backend(s).escapeIdentifier(name);
}

// A role name of the database: as QELDBInfo names it, else prefix and the
// database's name (at most 63 bytes: a shortened name with a hash of the whole).
QString derivedRoleName(Session& s, const QString& prefix)
{
    const QString db = backend(s).databaseName();
    QString name = prefix + db;
    if (name.toUtf8().size() > 63) {
        const QString hash =
            QString::fromLatin1(QCryptographicHash::hash(db.toUtf8(), QCryptographicHash::Sha1).toHex().left(8));
        QString head = db;
        while ((prefix + head + QLatin1Char('_') + hash).toUtf8().size() > 63)
            head.chop(1);
        name = prefix + head + QLatin1Char('_') + hash;
    }
    return name;
}

QString roleName(Session& s, const QString& info, const QString& prefix)
{
    if (s.hasTable(QStringLiteral("QELDBInfo"))) {
        const QString stored = s.info(info).trimmed();
        if (!stored.isEmpty())
            return stored;
    }
    return derivedRoleName(s, prefix);
}

// The owner's, users' and row tests' roles, read together (one statement).
struct SuiteRoles {
    QString owner, users, filter;
};
// The roles as QELDBInfo names them (stored: each name by its entry), the
// derived name where it names none.
SuiteRoles suiteRolesOf(Session& s, const QHash<QString, QString>& stored)
{
    auto pick = [&](const char* info, const char* prefix) {
        const QString v = stored.value(QLatin1String(info));
        return v.isEmpty() ? derivedRoleName(s, QLatin1String(prefix)) : v;
    };
    return {pick("UserRole", "qel_"), pick("UsersRole", "qelu_"), pick("FilterRole", "qelf_")};
}

SuiteRoles suiteRoles(Session& s)
{
    QHash<QString, QString> stored;
    if (s.hasTable(QStringLiteral("QELDBInfo")))
        for (const auto& r : s.query(QStringLiteral("SELECT Name, Value FROM QELDBInfo WHERE Name IN "
                                                    "('UserRole', 'UsersRole', 'FilterRole')"))
                                 .rows)
            stored.insert(r[0].toString().trimmed(), r[1].toString().trimmed());
    return suiteRolesOf(s, stored);
}

QString shortHash(const QString& text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
}

// A statement that may fail without spoiling the transaction: answers
// whether it ran.
bool tryExec(Session& s, const QString& sql)
{
    TxLevel level(s);
    try {
        s.exec(sql);
        level.commit();
        return true;
    } catch (const Error&) {
        return false;
    }
}

void makeRole(Session& s, const QString& role, const QString& comment)
{
    if (!roleExists(s, role))
        s.exec(QStringLiteral("CREATE ROLE ") + ident(s, role) + QStringLiteral(" NOLOGIN"));
    s.exec(QStringLiteral("COMMENT ON ROLE ") + ident(s, role) + QStringLiteral(" IS ")
           + backend(s).escapeLiteral(comment + backend(s).databaseName()));
}

// A failure of a role statement that says what the login lacks.
void roleStatements(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Error& e) {
        if (e.number() == err::PermissionDenied)
            fail(err::PermissionDenied,
                 QStringLiteral("the administrator's login may not manage the server's logins (CREATEROLE): ")
                     + e.description());
        throw;
    }
}

// The structure as policies name it: the database's, and the view of the
// session's user.
class PolicyCatalog : public sql::Catalog {
public:
    explicit PolicyCatalog(const Session& s) : m_base(gate::catalog(s)) {}

    std::optional<QString> tableName(const QString& name) const override
    {
        if (name.compare(kSessionUser, CI) == 0)
            return kSessionUser;
        return m_base->tableName(name);
    }
    std::optional<sql::Column> column(const QString& table, const QString& name) const override
    {
        if (table.compare(kSessionUser, CI) == 0)
            return name.compare(QLatin1String("ID"), CI) == 0 ? std::optional<sql::Column>(idColumn()) : std::nullopt;
        return m_base->column(table, name);
    }
    std::vector<sql::Column> columns(const QString& table) const override
    {
        if (table.compare(kSessionUser, CI) == 0)
            return {idColumn()};
        return m_base->columns(table);
    }

private:
    static sql::Column idColumn()
    {
        sql::ColumnType t;
        t.kind = sql::ColumnType::Long;
        return sql::Column{QStringLiteral("ID"), t};
    }
    std::unique_ptr<sql::Catalog> m_base;
};

// The commands of policies, with the privilege and the suite's right of each.
enum class Command : uint8_t { Select, Insert, Update, Delete };
struct CommandInfo {
    Command command;
    const char* privilege;
    int32_t right;
    char letter;
};
constexpr CommandInfo kCommands[] = {
    {Command::Select, "SELECT", right::Read, 'r'},
    {Command::Insert, "INSERT", right::Add, 'a'},
    {Command::Update, "UPDATE", right::Change, 'c'},
    {Command::Delete, "DELETE", right::Delete, 'd'},
};

struct Policy {
    QString table;     // as the database spells it
    Command command = Command::Select;
    QString test;      // the row test of the limit; empty for every row
    std::set<QString> roles;
};

struct SuiteUser {
    int32_t id = 0;
    QString role;
    bool enabled = false;
    bool admin = false;
};

QHash<QString, LoginState> loginStatesOf(Session& s, const QStringList& roles, const QString& owner, const QString& users);

// Brings the database's copy of the rights in step (see pg_rights.h),
// through the owner's functions (pg_owner_functions.h): the session works
// as an administrator's login, or as the owner while the structure is made.
class RightsSync {
public:
    RightsSync(Session& s, const RightsScope& scope) : m_s(s), m_catalog(s), m_scope(scope), m_partial(!scope.whole())
    {
    }

    void run(const QStringList& gone)
    {
        // A partial run reads its users, the role names and what the server
        // holds in one statement, its logins' state with them.
        if (!m_partial || !gone.isEmpty() || !readAllInOne()) {
            takeRoles(suiteRoles(m_s));
            readUsers(gone);
            if (!m_partial)
                readLogins();
            readServerState();
        }
        if (m_partial && !membershipsInStep()) {
            // A database copied or restored beside its logins, or a login
            // changed past the suite: bring everything in step, as a part
            // cannot be granted to a login that is not this database's.
            m_partial = false;
            m_scope = RightsScope::everything();
            m_suiteUsers.clear();
            m_gone.clear();
            m_logins.clear();
            m_scopeTables.clear();
            m_scopeTablesFound = false;
            forgetServerState();
            takeRoles(suiteRoles(m_s));
            readUsers(gone);
            readLogins();
            readServerState();
        }
        // A change of rights rows or privileges leaves who is enabled, who
        // is an administrator and which login is whose as they were.
        if (!m_partial) {
            keepMemberships();
            keepLoginMap();
        }
        wantedRights();
        keepPolicies();
        keepPrivileges();
    }

private:
    void takeRoles(const SuiteRoles& roles)
    {
        m_owner = roles.owner;
        m_users = roles.users;
        m_filter = roles.filter;
    }

    // --- users and their logins --------------------------------------------------

    void readUsers(const QStringList& gone)
    {
        ResultSet rs = m_s.query(QStringLiteral("SELECT ID, Name, IsEnabled, IsAdmin FROM QELUser ORDER BY ID"));
        for (const auto& r : rs.rows) {
            SuiteUser u;
            u.id = r[0].toInt();
            u.role = pgRoleName(r[1].toString());
            u.enabled = m_s.value(r[2], ColumnType::Boolean).isTrue();
            u.admin = m_s.value(r[3], ColumnType::Boolean).isTrue();
            if (!u.role.isEmpty() && (m_scope.allUsers || m_scope.users.count(u.id)))
                m_suiteUsers.push_back(u);
        }
        for (const QString& g : gone)
            m_gone << pgRoleName(g);
    }

    void readLogins()
    {
        QStringList names = m_gone;
        for (const SuiteUser& u : m_suiteUsers)
            names << u.role;
        m_logins = loginStatesOf(m_s, names, m_owner, m_users);
    }

    // Whether the scope's enabled users' logins are members of this
    // database's users' role (and disabled ones not), as a whole run leaves
    // them; a partial run keeps memberships as they are.
    bool membershipsInStep() const
    {
        for (const SuiteUser& u : m_suiteUsers) {
            const LoginState* l = login(u.role);
            if (l && l->users.has_value() != u.enabled)
                return false;
        }
        return true;
    }

    // What the database server holds now, in one statement: the tables and
    // views of the schema that the owner role owns, but the server's own
    // ("qel_..."), the only ones the suite keeps rights on (a table a
    // database administrator made past the suite is the suite's once he
    // gives it to the owner role); their row-level security and policies;
    // the privileges of the roles this run decides on them and their
    // columns. A run for some objects reads the tables of those only, and
    // its logins' state as far as it needs it (whether each is a superuser
    // and a member of the users' role).
    void readServerState()
    {
        QStringList managed = m_gone;
        if (m_partial) {
            for (const SuiteUser& u : m_suiteUsers)
                managed << u.role;
        } else {
            for (const QString& role : managedRoles())
                managed << role;
            managed << m_filter;
        }
        Binds binds;
        takeServerState(m_s.query(QStringLiteral("WITH ") + serverStateSql(&managed, binds), binds));
    }

    // A partial run's first read: the role names as QELDBInfo keeps them
    // (row "n": each stored, then each as the statement took it), the
    // scope's users (rows "u": ID, name, login, "e" enabled and "a"
    // administrator) and what the server holds for their logins. False,
    // with nothing kept, where the statement's rules for a role or a login
    // name (trimmed, lower case) came to another name than the data
    // server's (a name with other blanks or letters): the run reads them
    // apart then.
    bool readAllInOne()
    {
        if (!m_s.hasTable(QStringLiteral("QELDBInfo")))
            return false;
        Binds binds;
        const QString named = QStringLiteral(
            "COALESCE((SELECT NULLIF(btrim(CAST(Value AS text)), '') FROM QELDBInfo WHERE Name = ?), ?)");
        QString sql = QStringLiteral(
                          "WITH qn AS (SELECT (SELECT CAST(Value AS text) FROM QELDBInfo WHERE Name = ?) AS so, "
                          "(SELECT CAST(Value AS text) FROM QELDBInfo WHERE Name = ?) AS su, ")
                      + named + QStringLiteral(" AS owner, ") + named
                      + QStringLiteral(" AS users), qu AS (SELECT ID, CAST(Name AS text) AS name, IsEnabled, IsAdmin, "
                                       "lower(btrim(CAST(Name AS text))) AS role FROM QELUser");
        const QString owner = QStringLiteral("UserRole"), users = QStringLiteral("UsersRole");
        binds = {QVariant(owner), QVariant(users),
                 QVariant(owner), QVariant(derivedRoleName(m_s, QStringLiteral("qel_"))),
                 QVariant(users), QVariant(derivedRoleName(m_s, QStringLiteral("qelu_")))};
        if (!m_scope.allUsers) {
            QStringList ids;
            for (int32_t id : m_scope.users)
                ids << QString::number(id);
            sql += QStringLiteral(" WHERE ID = ANY (CAST(? AS integer[]))");
            binds.push_back(QVariant(textArray(ids)));
        }
        sql += QStringLiteral("), ") + serverStateSql(nullptr, binds)
               + QStringLiteral(" UNION ALL SELECT 'n', qn.so, qn.su, qn.owner, qn.users FROM qn UNION ALL SELECT 'u', "
                                "CAST(qu.ID AS text), qu.name, qu.role, CASE WHEN qu.IsEnabled THEN 'e' ELSE '' END "
                                "|| CASE WHEN qu.IsAdmin THEN 'a' ELSE '' END FROM qu");
        const ResultSet rs = m_s.query(sql, binds);
        bool same = true;
        for (const auto& r : rs.rows)
            if (r[0].toString() == QLatin1String("n")) {
                const SuiteRoles roles = suiteRolesOf(m_s, {{QStringLiteral("UserRole"), r[1].toString().trimmed()},
                                                            {QStringLiteral("UsersRole"), r[2].toString().trimmed()}});
                m_owner = roles.owner;
                m_users = roles.users;
                same = same && m_owner == r[3].toString() && m_users == r[4].toString();
            } else if (r[0].toString() == QLatin1String("u")) {
                SuiteUser u;
                u.id = r[1].toInt();
                u.role = pgRoleName(r[2].toString());
                u.enabled = r[4].toString().contains(QLatin1Char('e'));
                u.admin = r[4].toString().contains(QLatin1Char('a'));
                same = same && u.role == r[3].toString();
                if (!u.role.isEmpty())
                    m_suiteUsers.push_back(u);
            }
        if (same) {
            // In the order of readUsers: the first user of a login decides.
            std::sort(m_suiteUsers.begin(), m_suiteUsers.end(),
                      [](const SuiteUser& a, const SuiteUser& b) { return a.id < b.id; });
            takeServerState(rs);
            return true;
        }
        m_suiteUsers.clear();
        return false;
    }

    void takeServerState(const ResultSet& rs)
    {
        for (const auto& r : rs.rows)
            if (r[0].toString() == QLatin1String("o")) {
                m_ownTables.insert(r[1].toString());
                if (r[2].toString() == QLatin1String("v") || r[2].toString() == QLatin1String("m"))
                    m_views.insert(r[1].toString());
            } else if (r[0].toString() == QLatin1String("l")) {
                LoginState l;
                l.super = r[3].toString() == QLatin1String("true");
                if (!r[4].isNull())
                    l.users = r[4].toString() == QLatin1String("true");
                m_logins.insert(r[1].toString(), l);
            }
        for (const auto& r : rs.rows) {
            const QString kind = r[0].toString(), table = r[1].toString();
            if (kind == QLatin1String("s")) {
                m_secured.insert(table);
            } else if (kind == QLatin1String("p")) {
                const QString polname = r[2].toString();
                if (!polname.startsWith(QLatin1String("qel_")) || !ownTable(table)) {
                    m_foreignPolicies.insert(table);
                    continue;
                }
                auto& roles = m_havePolicies[table][polname];
                for (const QString& role : r[3].toString().split(QChar(31), Qt::SkipEmptyParts))
                    roles.insert(role);
            } else if (kind == QLatin1String("g") && ownTable(table) && (!m_partial || login(r[3].toString()))) {
                m_haveGrants.insert(grantKey(table, r[2].toString(), r[3].toString(), r[4].toString()));
            }
        }
    }

    // The statement of what the server holds for the managed logins, named
    // (managed) or those of the scope's users and the role names as
    // readAllInOne's statement reads them before it (managed null).
    QString serverStateSql(const QStringList* managed, Binds& binds)
    {
        QString tables = QStringLiteral("SELECT c.oid, c.relname, c.relkind, c.relowner, c.relacl, c.relrowsecurity "
                                        "FROM pg_catalog.pg_class c "
                                        "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
                                        "WHERE n.nspname = current_schema() AND c.relkind IN ('r', 'p', 'v', 'm')");
        if (!m_scope.allObjects) {
            // Only the tables whose rights follow the scope's objects.
            QStringList candidates;
            for (const QString& name : scopeTables())
                candidates << name.toLower();
            tables += QStringLiteral(" AND c.relname = ANY (CAST(? AS text[]))");
            binds.push_back(QVariant(textArray(candidates)));
        }
        // The managed logins: named, or those of the scope's users (qu) with
        // the role names (qn) that readAllInOne reads first.
        const QString managedIn = managed ? QStringLiteral("= ANY (CAST(? AS text[]))")
                                          : QStringLiteral("IN (SELECT qu.role FROM qu)");
        auto bindManaged = [&] {
            if (managed)
                binds.push_back(QVariant(textArray(*managed)));
        };
        const QString granteeIn
            = QStringLiteral("CROSS JOIN LATERAL aclexplode(%1) a JOIN pg_catalog.pg_roles g ON g.oid = a.grantee "
                             "WHERE g.rolname ")
              + managedIn;
        QString sql = QStringLiteral("t AS (") + tables
                      + QStringLiteral(") SELECT 'o', t.relname, CAST(t.relkind AS text), NULL, NULL FROM t "
                                       "JOIN pg_catalog.pg_roles o ON o.oid = t.relowner WHERE o.rolname = ")
                      + (managed ? QStringLiteral("?") : QStringLiteral("(SELECT qn.owner FROM qn)"))
                      + QStringLiteral(
                          " AND t.relname !~* '^qel_' "
                          "UNION ALL SELECT 's', t.relname, NULL, NULL, NULL FROM t WHERE t.relrowsecurity "
                          "UNION ALL SELECT 'p', t.relname, p.polname, COALESCE(array_to_string(ARRAY("
                          "SELECT r.rolname FROM pg_catalog.pg_roles r WHERE r.oid = ANY (p.polroles) ORDER BY 1), "
                          "chr(31)), ''), NULL FROM pg_catalog.pg_policy p JOIN t ON t.oid = p.polrelid "
                          "UNION ALL SELECT 'g', t.relname, NULL, g.rolname, a.privilege_type FROM t ")
                      + granteeIn.arg(QStringLiteral("t.relacl"))
                      + QStringLiteral(" UNION ALL SELECT 'g', t.relname, s.attname, g.rolname, a.privilege_type "
                                       "FROM pg_catalog.pg_attribute s JOIN t ON t.oid = s.attrelid ")
                      + granteeIn.arg(QStringLiteral("s.attacl")) + QStringLiteral(" AND s.attnum > 0");
        if (managed)
            binds.push_back(QVariant(m_owner));
        bindManaged();
        bindManaged();
        if (m_partial) {
            sql += QStringLiteral(
                       " UNION ALL SELECT 'l', r.rolname, NULL, CAST(r.rolsuper AS text), (SELECT "
                       "CAST(bool_or(m.admin_option) "
                       "AS text) FROM pg_catalog.pg_auth_members m JOIN pg_catalog.pg_roles u ON u.oid = m.roleid "
                       "WHERE m.member = r.oid AND u.rolname = ")
                   + (managed ? QStringLiteral("?") : QStringLiteral("(SELECT qn.users FROM qn)"))
                   + QStringLiteral(") FROM pg_catalog.pg_roles r WHERE r.rolname ") + managedIn;
            if (managed)
                binds.push_back(QVariant(m_users));
            bindManaged();
        }
        return sql;
    }

    void forgetServerState()
    {
        m_ownTables.clear();
        m_views.clear();
        m_secured.clear();
        m_foreignPolicies.clear();
        m_havePolicies.clear();
        m_haveGrants.clear();
    }

    bool ownTable(const QString& name) const { return m_ownTables.contains(name.toLower()); }

    // The logins a user of this database has and that the suite may set:
    // not a superuser's.
    const LoginState* login(const QString& role) const
    {
        auto it = m_logins.constFind(role);
        return it == m_logins.constEnd() || it->super ? nullptr : &*it;
    }

    // Enabled users belong to the users' role, without the admin option;
    // nobody belongs to the owner role (the login of the session doing the
    // structure's work leaves it when the work is done). The role keeper
    // does it (pg_role_keeper.h): no administrator holds CREATEROLE, and a
    // login the suite made loses it.
    void keepMemberships()
    {
        const QString me = backend(m_s).loginRole();
        auto keep = [&](const QString& role, const QString& group, std::optional<bool> has, std::optional<bool> want) {
            if (has == want || (role == me && !want))
                return;
            if (!want)
                keeperDo(m_s, QStringLiteral("revoke"), role, group);
            else if (has)
                keeperDo(m_s, QStringLiteral("revokeadmin"), role, group);
            else
                keeperDo(m_s, QStringLiteral("grant"), role, group);
        };
        QSet<QString> done;
        for (const SuiteUser& u : m_suiteUsers) {
            const LoginState* l = login(u.role);
            if (!l || done.contains(u.role))
                continue;
            done.insert(u.role);
            keep(u.role, m_users, l->users, u.enabled ? std::optional<bool>(false) : std::nullopt);
            keep(u.role, m_owner, l->owner, std::nullopt);
            // (Not the login doing the structure's work just now: it needs
            // it until the work is done.)
            if (l->createRole && l->ownHere && l->free() && u.role != me)
                keeperDo(m_s, QStringLiteral("nocreaterole"), u.role);
        }
        for (const QString& role : m_gone) {
            const LoginState* l = login(role);
            if (!l || done.contains(role))
                continue;
            keep(role, m_users, l->users, std::nullopt);
            keep(role, m_owner, l->owner, std::nullopt);
        }
    }

    // The map qel_uid() reads: each login to its suite user (the owner's
    // function leaves a map that is in step as it is).
    void keepLoginMap()
    {
        QStringList logins;
        std::vector<int32_t> ids;
        QSet<QString> seen;
        for (const SuiteUser& u : m_suiteUsers)
            if (!seen.contains(u.role)) {
                seen.insert(u.role);
                logins << u.role;
                ids.push_back(u.id);
            }
        mapLogins(m_s, logins, ids);
    }

    // --- what each user may do --------------------------------------------------------

    // A privilege on a table (column empty) or on one of its columns.
    static QString grantKey(const QString& table, const QString& column, const QString& role, const QString& privilege)
    {
        return table.toLower() + QLatin1Char('\x1f') + column.toLower() + QLatin1Char('\x1f') + role
               + QLatin1Char('\x1f') + privilege;
    }

    void wantedRights()
    {
        const QSet<QString>& views = m_views;
        QStringList tables;
        for (const QString& name : scopeTables())
            if (ownTable(name))
                tables << name;
        // Every table is visited below: its columns are read in one go.
        m_s.loadColumns(tables);
        QSet<QString> done;
        for (const SuiteUser& u : m_suiteUsers) {
            // A disabled user's login holds nothing here: it is no member of
            // the users' role, which the owner's functions ask of every
            // login a privilege or a policy names.
            if (!u.enabled || !login(u.role) || done.contains(u.role))
                continue;
            done.insert(u.role);
            const Actor who{u.id, u.admin, kSessionUid};
            for (const QString& name : tables) {
                const LiveTable* t = m_s.liveTable(name);
                if (t)
                    wantedFor(u, who, *t, views.contains(t->name.toLower()));
            }
        }
        // The row tests' role reads every row of every table (a row filter
        // that reads other tables sees them as the data server does); a
        // change of rights does not change that.
        if (m_partial)
            return;
        for (const QString& name : tables) {
            const LiveTable* t = m_s.liveTable(name);
            if (!t)
                continue;
            m_wantGrants.insert(grantKey(t->name, QString(), m_filter, QStringLiteral("SELECT")));
            if (!views.contains(t->name.toLower()))
                wantPolicy(t->name, Command::Select, QString(), m_filter);
        }
    }

    // The tables whose rights follow the scope's objects, found once a run
    // (the structure's every table is asked where its rights come from).
    const QStringList& scopeTables()
    {
        if (!m_scopeTablesFound) {
            for (const QString& name : m_s.tableNames())
                if (inScope(name))
                    m_scopeTables << name;
            m_scopeTablesFound = true;
        }
        return m_scopeTables;
    }

    // Whether the rights of a table follow an object of the scope.
    bool inScope(const QString& table) const
    {
        if (m_scope.allObjects)
            return true;
        const RightsTarget target = rightsTargetOf(m_s, table);
        return !target.category.isEmpty() && m_scope.covers(target.category, target.object);
    }

    // The roles whose place this run decides: the scope's users' logins.
    QSet<QString> managedRoles() const
    {
        QSet<QString> out;
        for (const SuiteUser& u : m_suiteUsers)
            if (login(u.role))
                out.insert(u.role);
        return out;
    }

    void wantedFor(const SuiteUser& u, const Actor& who, const LiveTable& t, bool view)
    {
        bool secret = false;
        QStringList open;   // the columns every user may name
        for (const LiveColumn& c : t.columns) {
            if (c.column.has(colflag::Secret))
                secret = true;
            else
                open << c.column.name;
        }
        // A row filter that reads other tables is tested as the row tests' role.
        const bool definer = !u.admin && !rowFilterReads(m_s, Actor{u.id, false, QString()}, t).isEmpty();
        // The privilege of each command follows its right; his place in the
        // table's policies follows the limits his rows would have with each
        // right, as long as he has any right on the table (none: no place,
        // so a table nobody reaches has no policy tied to the tables its
        // limits read). A click on one right thus changes one grant, and a
        // policy only when it gives the first or takes the last right.
        std::optional<RowLimits> limits[std::size(kCommands)];
        bool granted[std::size(kCommands)] = {};
        bool any = false;
        for (size_t i = 0; i < std::size(kCommands); ++i) {
            const CommandInfo& c = kCommands[i];
            if (view && c.command != Command::Select)
                continue;
            limits[i] = limitsWithRight(m_s, who, t, c.right);
            granted[i] = limits[i] && rightsRowsAllow(m_s, who, t, c.right);
            // The server's own audit entries are written in the user's
            // session: he may add his own, and nothing else.
            if (!granted[i] && c.command == Command::Insert && t.name.compare(QLatin1String("QELLog"), CI) == 0) {
                limits[i] = RowLimits{QString(), QStringLiteral("IDQELUser = ") + kSessionUid};
                granted[i] = true;
            }
            any = any || granted[i];
        }
        for (size_t i = 0; any && i < std::size(kCommands); ++i) {
            const CommandInfo& c = kCommands[i];
            const std::optional<RowLimits>& l = limits[i];
            if (!l)
                continue;
            const QString privilege = QLatin1String(c.privilege);
            // Administrators name every column (an administrator writes the
            // users' rows); others those that are not secret.
            const bool perColumn = secret && !u.admin && c.command != Command::Delete;
            if (granted[i])
                for (const QString& col : perColumn ? open : QStringList{QString()})
                    m_wantGrants.insert(grantKey(t.name, col, u.role, privilege));
            if (!view) {
                const QString limit = c.command == Command::Select ? l->read : l->write;
                wantPolicy(t.name, c.command, limit.trimmed().isEmpty() ? QString() : test(t, limit, definer), u.role);
            }
        }
    }

    void wantPolicy(const QString& table, Command command, const QString& test, const QString& role)
    {
        // The database's bookkeeping is read by every login of the database
        // before its user is known (the one table without row-level security).
        if (table.compare(QLatin1String("QELDBInfo"), CI) == 0)
            return;
        Policy p;
        p.table = table.toLower();
        p.command = command;
        p.test = test;
        auto [it, added] = m_wantPolicies[p.table].emplace(policyName(p), p);
        it->second.roles.insert(role);
    }

    // A limit of the suite's SQL as the row test of its table (the owner's
    // function qel_row_test makes it once for each text).
    QString test(const LiveTable& t, const QString& limit, bool definer)
    {
        const QString key = t.name + QLatin1Char('\x1f') + limit + (definer ? QStringLiteral("\x1f+") : QString());
        auto found = m_tests.constFind(key);
        if (found != m_tests.constEnd())
            return *found;
        const sql::Emitted e = sql::Condition::parse(limit, sql::Dialect::Jet).toStoredSql(&m_catalog, t.name);
        if (!e.params.empty())
            fail(err::NotSupported, QStringLiteral("the rights of %1 cannot be kept by the database server").arg(t.name));
        const QString name = rowTest(m_s, t.name, e.text, definer);
        m_tests.insert(key, name);
        return name;
    }

    static QString policyName(const Policy& p)
    {
        char letter = 'r';
        for (const CommandInfo& c : kCommands)
            if (c.command == p.command)
                letter = c.letter;
        return QStringLiteral("qel_%1_%2").arg(QLatin1Char(letter)).arg(shortHash(p.test.isEmpty() ? QStringLiteral("true") : p.test));
    }

    static QString commandName(Command command)
    {
        for (const CommandInfo& c : kCommands)
            if (c.command == command)
                return QLatin1String(c.privilege);
        return QString();
    }

    // --- policies -------------------------------------------------------------------------

    void keepPolicies()
    {
        // Every table a user may reach has row-level security: every user
        // with a right on it has his policy, "true" where he sees every row
        // (administrators every row of every table), so a table is never
        // open by default. A run for part of the rights keeps the places of
        // the other roles and decides those of its users only.
        const std::map<QString, std::map<QString, Policy>>& want = m_wantPolicies;   // table -> name -> policy
        auto& have = m_havePolicies;                      // table -> name -> roles
        const QSet<QString>& secured = m_secured;         // tables with row-level security
        const QSet<QString>& foreign = m_foreignPolicies;   // tables with policies of others

        // The roles a policy is to have: those wanted, and in a partial run
        // the roles it has that the run does not decide.
        const QSet<QString> managed = m_partial ? managedRoles() : QSet<QString>();
        auto rolesFor = [&](const std::set<QString>& has, const Policy* wanted) {
            std::set<QString> out;
            if (m_partial)
                for (const QString& r : has)
                    if (!managed.contains(r))
                        out.insert(r);
            if (wanted)
                out.insert(wanted->roles.begin(), wanted->roles.end());
            return out;
        };
        bool dropped = false;
        for (const auto& [table, policies] : have)
            for (const auto& [name, roles] : policies) {
                const auto t = want.find(table);
                const Policy* wanted = t != want.end() && t->second.count(name) ? &t->second.at(name) : nullptr;
                if (wanted)
                    continue;   // below
                const std::set<QString> keep = rolesFor(roles, nullptr);
                if (keep.empty()) {
                    policyDo(m_s, QStringLiteral("drop"), table, name);
                    dropped = true;
                } else if (keep != roles) {
                    policyDo(m_s, QStringLiteral("roles"), table, name, QString(), QStringList(keep.begin(), keep.end()));
                }
            }
        for (const auto& [table, policies] : want) {
            for (const auto& [name, p] : policies) {
                auto t = have.find(table);
                if (t != have.end() && t->second.count(name)) {
                    const std::set<QString> roles = rolesFor(t->second[name], &p);
                    if (t->second[name] != roles)
                        policyDo(m_s, QStringLiteral("roles"), table, name, QString(),
                                 QStringList(roles.begin(), roles.end()));
                    continue;
                }
                policyDo(m_s, QStringLiteral("create"), table, name, commandName(p.command),
                         QStringList(p.roles.begin(), p.roles.end()), p.test);
            }
            if (!secured.contains(table))
                policyDo(m_s, QStringLiteral("secure"), table);
        }
        if (m_partial) {
            // Row tests no policy uses any more.
            if (dropped)
                policyDo(m_s, QStringLiteral("prune"), QString());
            return;
        }
        for (const QString& table : secured)
            if (!want.count(table) && !foreign.contains(table) && ownTable(table))
                policyDo(m_s, QStringLiteral("open"), table);
        // Row tests no policy uses any more.
        policyDo(m_s, QStringLiteral("prune"), QString());
    }

    // --- privileges ------------------------------------------------------------------------

    void keepPrivileges()
    {
        const QSet<QString>& have = m_haveGrants;
        // One call per role, privilege and table (columns listed together),
        // or per role and privilege for whole tables; the revokes in one
        // statement, then the grants.
        auto apply = [&](const QSet<QString>& keys, bool grant) {
            std::map<std::tuple<QString, QString, QString>, QStringList> columns;   // (role, privilege, table) -> columns
            std::map<std::pair<QString, QString>, QStringList> tables;             // (role, privilege) -> tables
            for (const QString& k : keys) {
                const QStringList p = k.split(QLatin1Char('\x1f'));
                // Only what the suite grants: TRUNCATE, REFERENCES or
                // TRIGGER a user has from elsewhere are the owner's to take.
                if (!QStringList{QStringLiteral("SELECT"), QStringLiteral("INSERT"), QStringLiteral("UPDATE"),
                                 QStringLiteral("DELETE")}
                         .contains(p[3]))
                    continue;
                if (p[1].isEmpty())
                    tables[{p[2], p[3]}] << p[0];
                else
                    columns[{p[2], p[3], p[0]}] << p[1];
            }
            std::vector<GrantChange> changes;
            for (auto& [rp, list] : tables) {
                list.sort();
                changes.push_back({rp.second, rp.first, list, {}});
            }
            for (auto& [rpt, list] : columns) {
                list.sort();
                changes.push_back({std::get<1>(rpt), std::get<0>(rpt), {std::get<2>(rpt)}, list});
            }
            grantOn(m_s, grant, changes);
        };
        apply(have - m_wantGrants, false);
        apply(m_wantGrants - have, true);
    }

    Session& m_s;
    QString m_owner;
    QString m_users;
    QString m_filter;
    PolicyCatalog m_catalog;
    std::vector<SuiteUser> m_suiteUsers;
    QStringList m_gone;
    QHash<QString, LoginState> m_logins;
    QSet<QString> m_ownTables;   // lower case
    QSet<QString> m_wantGrants;
    std::map<QString, std::map<QString, Policy>> m_wantPolicies;   // table -> name -> policy
    QHash<QString, QString> m_tests;   // table and limit -> row test
    RightsScope m_scope;
    bool m_partial = false;
    QStringList m_scopeTables;
    bool m_scopeTablesFound = false;
    // What the server holds (readServerState), lower case.
    QSet<QString> m_views;
    QSet<QString> m_secured;
    QSet<QString> m_foreignPolicies;
    std::map<QString, std::map<QString, std::set<QString>>> m_havePolicies;   // table -> name -> roles
    QSet<QString> m_haveGrants;
};

// Functions of the owner that policies and the server's own writes use; the
// users' role may run them. qel_uid() is the suite user of the session's
// login (session_user, which SET ROLE does not change).
QStringList supportFunctions(Session& s, const QString& usersRole)
{
    const QString U = ident(s, usersRole);
    QStringList out;
    out << QStringLiteral("CREATE TABLE IF NOT EXISTS ") + kLogins
               + QStringLiteral(" (rolname text PRIMARY KEY, id integer NOT NULL)");
    out << QStringLiteral("CREATE OR REPLACE FUNCTION qel_uid() RETURNS integer LANGUAGE sql STABLE SECURITY DEFINER "
                          "SET search_path FROM CURRENT AS $$ SELECT id FROM ")
               + kLogins + QStringLiteral(" WHERE rolname = session_user::text $$");
    out << QStringLiteral("CREATE OR REPLACE VIEW ") + kSessionUser + QStringLiteral(" AS SELECT qel_uid() AS id");
    out << QStringLiteral("GRANT SELECT ON ") + kSessionUser + QStringLiteral(" TO ") + U;
    // The row tests' role reads "#UID" as the users do.
    const QString F = ident(s, filterRole(s));
    out << QStringLiteral("GRANT SELECT ON ") + kSessionUser + QStringLiteral(" TO ") + F;
    // The database's bookkeeping (structure version, lock, role names) is
    // read before the user is known.
    out << QStringLiteral("GRANT SELECT ON ") + s.q(QStringLiteral("QELDBInfo")) + QStringLiteral(" TO ") + U;
    // The session mark of the user's own row.
    out << QStringLiteral("CREATE OR REPLACE FUNCTION qel_mark_session(mark text) RETURNS boolean LANGUAGE plpgsql "
                          "SECURITY DEFINER SET search_path FROM CURRENT AS $$ BEGIN "
                          "IF length(mark) > %1 THEN RAISE EXCEPTION 'a session mark has at most %1 characters' "
                          "USING ERRCODE = '22001'; END IF; "
                          "UPDATE qeluser SET mode1 = mark WHERE id = qel_uid(); RETURN FOUND; END $$")
               .arg(users::sessionMarkLength(s));
    QStringList functions{QStringLiteral("qel_uid()"), QStringLiteral("qel_mark_session(text)")};
    // The shared part of a new row of a table that takes its ID from it,
    // for a login that may add rows to that table.
    QSet<QString> generals;
    for (const Table& t : s.schema->tables())
        if (!t.idFrom.isEmpty())
            generals.insert(t.idFrom);
    for (const QString& g : generals) {
        const Table* general = s.schema->table(g);
        if (!general)
            continue;
        // Only the tables of document kinds that take their ID from it, by
        // the name the catalogue gives them; the new row names its user.
        QStringList kinds;
        for (const ObjectType& t : s.schema->types()) {
            const Table* table = t.has(tableflag::Document) ? s.schema->table(t.table) : nullptr;
            if (table && table->idFrom.compare(g, CI) == 0 && !kinds.contains(table->name.toLower()))
                kinds << table->name.toLower();
        }
        const QString user = general->column(QStringLiteral("IDQELUser")) ? s.q(QStringLiteral("IDQELUser")) : QString();
        const QString fn = QStringLiteral("qel_new_") + g.toLower();
        out << QStringLiteral("CREATE OR REPLACE FUNCTION %1(kind text) RETURNS integer LANGUAGE plpgsql "
                              "SECURITY DEFINER SET search_path FROM CURRENT AS $$ DECLARE t regclass; k integer; BEGIN "
                              "IF kind IS NULL OR NOT (lower(kind) = ANY (%4::text[])) THEN "
                              "RAISE EXCEPTION 'permission denied to add documents of kind %', kind USING ERRCODE = '42501'; "
                              "END IF; "
                              "t := to_regclass(quote_ident(lower(kind))); "
                              "IF t IS NULL OR NOT has_table_privilege(session_user, t, 'INSERT') THEN "
                              "RAISE EXCEPTION 'permission denied to add rows to %', kind USING ERRCODE = '42501'; END IF; "
                              "INSERT INTO %2 (reftype%5) VALUES (kind%6) RETURNING %3 INTO k; RETURN k; END $$")
                   .arg(fn, s.q(general->name), s.q(general->key), backend(s).escapeLiteral(textArray(kinds)),
                        user.isEmpty() ? QString() : QStringLiteral(", ") + user,
                        user.isEmpty() ? QString() : QStringLiteral(", qel_uid()"));
        functions << fn + QStringLiteral("(text)");
    }
    // The link of a follow-up document to its source (GDocRel, which takes
    // the generic document's rights): through the view qel_document_links,
    // whose check runs as the login: it must see the source document and may
    // add documents of the new one's type (and see it, where it may read
    // that type). The view's rows reach the table as the owner's.
    if (const Table* links = s.schema->table(kDocumentLinksTable)) {
        QString tables, probes;
        for (const ObjectType& t : s.schema->types()) {
            const Table* table = t.has(tableflag::Document) ? s.schema->table(t.table) : nullptr;
            if (!table || table->key.isEmpty())
                continue;
            const QString kind = QLatin1Char('\'') + t.name.toLower() + QLatin1Char('\'');
            tables += QStringLiteral(" WHEN ") + kind + QStringLiteral(" THEN '") + s.q(table->name) + QLatin1Char('\'');
            probes += QStringLiteral(" WHEN ") + kind + QStringLiteral(" THEN 'SELECT EXISTS (SELECT 1 FROM ") +
                      s.q(table->name) + QStringLiteral(" WHERE ") + s.q(table->key) + QStringLiteral(" = $1)'");
        }
        const auto caseOf = [](const QString& arg, const QString& whens) -> QString {
            return QStringLiteral("CASE lower(") + arg + QLatin1Char(')') + whens + QStringLiteral(" END");
        };
        out << QStringLiteral(
                   "CREATE OR REPLACE FUNCTION qel_may_link(prev integer, prevkind text, next integer, nextkind text) "
                   "RETURNS boolean LANGUAGE plpgsql STABLE SECURITY INVOKER SET search_path FROM CURRENT AS $$ "
                   "DECLARE pt text; nt text; seen boolean := false; BEGIN "
                   "pt := %1; nt := %2; "
                   "IF pt IS NULL OR nt IS NULL OR NOT has_any_column_privilege(pt, 'SELECT') "
                   "OR NOT has_any_column_privilege(nt, 'INSERT') THEN RETURN false; END IF; "
                   "EXECUTE %3 INTO seen USING prev; "
                   "IF NOT seen THEN RETURN false; END IF; "
                   "IF has_any_column_privilege(nt, 'SELECT') THEN EXECUTE %4 INTO seen USING next; END IF; "
                   "RETURN seen; END $$")
                   .arg(caseOf(QStringLiteral("prevkind"), tables), caseOf(QStringLiteral("nextkind"), tables),
                        caseOf(QStringLiteral("prevkind"), probes), caseOf(QStringLiteral("nextkind"), probes));
        const QString prev = s.q(QStringLiteral("IDPrevDoc")), next = s.q(QStringLiteral("IDNextDoc")),
                      prevName = s.q(QStringLiteral("PrevDocName")), nextName = s.q(QStringLiteral("NextDocName"));
        out << QStringLiteral("CREATE OR REPLACE VIEW ") + kDocumentLinks + QStringLiteral(" AS SELECT ") + prev +
                   QStringLiteral(", ") + next + QStringLiteral(", ") + prevName + QStringLiteral(", ") + nextName +
                   QStringLiteral(" FROM ") + s.q(links->name) + QStringLiteral(" WHERE qel_may_link(") + prev +
                   QStringLiteral(", ") + prevName + QStringLiteral(", ") + next + QStringLiteral(", ") + nextName +
                   QStringLiteral(") WITH CASCADED CHECK OPTION");
        out << QStringLiteral("GRANT INSERT ON ") + kDocumentLinks + QStringLiteral(" TO ") + U;
        functions << QStringLiteral("qel_may_link(integer, text, integer, text)");
    }
    // The writes that are always audited, by whatever way they come.
    out << audit::ownerTriggers(s);
    // The navigator's folders as every user changes them (folder_rights.h).
    out << folderops::ownerFunctions(s);
    functions << folderops::ownerFunctionSignatures();
    // The references of a merged record (merge_rights.h).
    out << mergeops::ownerFunctions(s);
    functions << mergeops::ownerFunctionSignatures();
    // An administrator's owner work (each function checks him).
    out << ownerFunctionStatements(s);
    functions << adminFunctionSignatures();
    // Closed periods: what their triggers ask, and the mark of the suite's own work.
    out << closingFunctions(s);
    functions << closingSignatures();
    for (const QString& f : functions) {
        out << QStringLiteral("REVOKE ALL ON FUNCTION ") + f + QStringLiteral(" FROM PUBLIC");
        out << QStringLiteral("GRANT EXECUTE ON FUNCTION ") + f + QStringLiteral(" TO ") + U;
    }
    out << QStringLiteral("GRANT EXECUTE ON FUNCTION qel_uid() TO ") + F;
    return out;
}

// Every function of the owner in the schema that no extension brings finds
// the schema's names and nothing a caller could put before them (a pinned
// search path), also those of the translator and those added later. A
// function with a standard SQL body bound its names when it was made, and
// keeps no setting, so that the planner may inline it.
void pinSearchPaths(Session& s)
{
    const QString boundBodies = hasStandardBodies(s) ? QStringLiteral("AND p.prosqlbody IS NULL ") : QString();
    const ResultSet rs = s.query(QStringLiteral(
        "SELECT p.oid::regprocedure::text, quote_ident(current_schema()) FROM pg_catalog.pg_proc p "
        "JOIN pg_catalog.pg_namespace n ON n.oid = p.pronamespace "
        "WHERE n.nspname = current_schema() AND p.prokind IN ('f', 'p') "
        "AND pg_catalog.pg_has_role(current_user, p.proowner, 'USAGE') ") + boundBodies + QStringLiteral(
        "AND NOT EXISTS (SELECT 1 FROM pg_catalog.pg_depend d WHERE d.classid = 'pg_catalog.pg_proc'::regclass "
        "AND d.objid = p.oid AND d.deptype = 'e') "
        "AND NOT EXISTS (SELECT 1 FROM unnest(COALESCE(p.proconfig, '{}'::text[])) c WHERE c LIKE 'search\\_path=%')"));
    for (const auto& r : rs.rows)
        s.exec(QStringLiteral("ALTER FUNCTION %1 SET search_path = %2, pg_temp").arg(r[0].toString(), r[1].toString()));
}

}  // namespace

bool roleExists(Session& s, const QString& role)
{
    return !s.query(QStringLiteral("SELECT 1 FROM pg_catalog.pg_roles WHERE rolname = ?"), {QVariant(role)}).empty();
}

QString textArray(const QStringList& items)
{
    QStringList quoted;
    for (QString i : items) {
        if (i.isNull()) {
            quoted << QStringLiteral("NULL");
            continue;
        }
        i.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
        i.replace(QLatin1Char('"'), QStringLiteral("\\\""));
        quoted << QLatin1Char('"') + i + QLatin1Char('"');
    }
    return QLatin1Char('{') + quoted.join(QLatin1Char(',')) + QLatin1Char('}');
}

QString suiteLoginComment()
{
    return kLoginComment;
}

QString loginRecord(const QString& usersRole)
{
    return kLoginComment + QStringLiteral(" of ") + usersRole;
}

QString reservedLoginPattern()
{
    return QStringLiteral("^(qel[a-z]?_|pg_|postgres$)");
}

bool reservedLoginName(const QString& role)
{
    static const QRegularExpression reserved(reservedLoginPattern(), QRegularExpression::CaseInsensitiveOption);
    return reserved.match(role).hasMatch();
}

QString ownerRole(Session& s)
{
    return roleName(s, QStringLiteral("UserRole"), QStringLiteral("qel_"));
}

QString usersRole(Session& s)
{
    return roleName(s, QStringLiteral("UsersRole"), QStringLiteral("qelu_"));
}

QString filterRole(Session& s)
{
    return roleName(s, QStringLiteral("FilterRole"), QStringLiteral("qelf_"));
}

QString keeperRole(Session& s)
{
    return roleName(s, QStringLiteral("KeeperRole"), QStringLiteral("qelr_"));
}

void asLogin(Session& s, const std::function<void()>& f)
{
    s.exec(QStringLiteral("RESET ROLE"));
    try {
        roleStatements(f);
    } catch (...) {
        try {
            enterRole(s);
        } catch (...) {
            // A failed transaction restores the role when it is rolled back.
            qel::reportIgnoredError();
        }
        throw;
    }
    enterRole(s);
}

QHash<QString, LoginState> loginStates(Session& s, const QStringList& roles)
{
    return loginStatesOf(s, roles, ownerRole(s), usersRole(s));
}

namespace {

QHash<QString, LoginState> loginStatesOf(Session& s, const QStringList& roles, const QString& owner, const QString& users)
{
    const QString memberOf = QStringLiteral(
        "(SELECT bool_or(m.admin_option) FROM pg_catalog.pg_auth_members m JOIN pg_catalog.pg_roles g "
        "ON g.oid = m.roleid WHERE m.member = r.oid AND g.rolname = ?)");
    // The comment, the memberships of other suite databases' users' roles,
    // of this database's users' and owner roles; the role keeper's rule of
    // a login of this database (pg_role_keeper.h) follows from them. (The
    // comments of the roles he belongs to are read through a semi-join: a
    // function call there is evaluated for every role of the cluster.)
    ResultSet rs = s.query(
        QStringLiteral(
            "SELECT r.rolname, r.rolsuper, r.rolcreaterole, COALESCE(shobj_description(r.oid, 'pg_authid'), ''), "
            "(SELECT count(*) FROM pg_catalog.pg_auth_members m JOIN pg_catalog.pg_roles g "
            "ON g.oid = m.roleid WHERE m.member = r.oid AND g.rolname NOT IN (?, ?) "
            "AND EXISTS (SELECT 1 FROM pg_catalog.pg_shdescription d WHERE d.objoid = g.oid "
            "AND d.classoid = 'pg_catalog.pg_authid'::regclass AND d.description LIKE ?)), ")
            + memberOf + QStringLiteral(", ") + memberOf
            + QStringLiteral(" FROM pg_catalog.pg_roles r WHERE r.rolname = ANY (CAST(? AS text[]))"),
        {QVariant(users), QVariant(owner), QVariant(QStringLiteral("QEL %")), QVariant(users), QVariant(owner),
         QVariant(textArray(roles))});
    const QString record = loginRecord(users);
    QHash<QString, LoginState> out;
    for (const auto& r : rs.rows) {
        LoginState l;
        const QString comment = r[3].toString();
        l.super = r[1].toBool();
        l.createRole = r[2].toBool();
        l.madeBySuite = comment == kLoginComment || comment.startsWith(kLoginComment + QStringLiteral(" of "));
        l.otherDatabases = r[4].toInt();
        if (!r[5].isNull())
            l.users = r[5].toBool();
        if (!r[6].isNull())
            l.owner = r[6].toBool();
        l.ownHere = comment == record
                    || (comment == kLoginComment && (l.users || l.owner) && l.otherDatabases == 0);
        out.insert(r[0].toString(), l);
    }
    return out;
}

}  // namespace

void enterRole(Session& s)
{
    const QString owner = ownerRole(s);
    ResultSet rs = s.query(QStringLiteral("SELECT pg_has_role(session_user, oid, 'MEMBER') FROM pg_catalog.pg_roles "
                                          "WHERE rolname = ?"),
                           {QVariant(owner)});
    if (!rs.empty() && rs.rows[0][0].toBool())
        s.exec(QStringLiteral("SET ROLE ") + ident(s, owner));
    else
        s.exec(QStringLiteral("RESET ROLE"));
}

void refuseForeignRoles(Session& s)
{
    struct Wanted {
        const char* info;
        QString name;
        QString comment;
    };
    const Wanted roles[] = {
        {"UserRole", ownerRole(s), kOwnerComment},
        {"UsersRole", usersRole(s), kUsersComment},
        {"FilterRole", filterRole(s), kFilterComment},
        {"KeeperRole", keeperRole(s), keeperComment()},
    };
    // (The login doing the work is a member of the owner role while it does.)
    const bool named = s.hasTable(QStringLiteral("QELDBInfo"));
    const QString db = backend(s).databaseName();
    for (const Wanted& w : roles) {
        if (named && !s.info(QLatin1String(w.info)).trimmed().isEmpty())
            continue;   // the suite made it for this database and said so there
        const ResultSet rs = s.query(
            QStringLiteral("SELECT r.rolcanlogin OR r.rolsuper OR r.rolreplication OR r.rolbypassrls "
                           "OR COALESCE(shobj_description(r.oid, 'pg_authid'), '') <> ? "
                           "OR EXISTS (SELECT 1 FROM pg_catalog.pg_auth_members m WHERE m.roleid = r.oid "
                           "AND m.member <> (SELECT s.oid FROM pg_catalog.pg_roles s WHERE s.rolname = session_user)) "
                           "FROM pg_catalog.pg_roles r WHERE r.rolname = ?"),
            {QVariant(w.comment + db), QVariant(w.name)});
        if (!rs.empty() && rs.rows[0][0].toBool())
            fail(err::PermissionDenied,
                 QStringLiteral("the server has a role %1 that QEL did not make for the database %2 (a login, or a "
                                "role of something else): nothing is made of it. Drop or rename that role first.")
                     .arg(w.name, db));
    }
}

void prepareRoles(Session& s)
{
    PgBackend& b = backend(s);
    refuseForeignRoles(s);
    const QString owner = ownerRole(s);
    const QString users = usersRole(s);
    const QString filter = filterRole(s);
    const QString O = ident(s, owner), U = ident(s, users), F = ident(s, filter);
    const QString db = b.escapeIdentifier(b.databaseName());
    s.exec(QStringLiteral("RESET ROLE"));
    roleStatements([&] {
        makeRole(s, owner, kOwnerComment);
        makeRole(s, users, kUsersComment);
        makeRole(s, filter, kFilterComment);
        // The owner hands the row tests to their role (and is the only member).
        s.exec(QStringLiteral("GRANT ") + F + QStringLiteral(" TO ") + O);
        // The login that makes or upgrades the structure works as the owner
        // while it does (OwnerWork takes the membership away afterwards).
        const QString me = b.escapeIdentifier(b.loginRole());
        s.exec(QStringLiteral("GRANT ") + O + QStringLiteral(" TO ") + me);
        s.exec(QStringLiteral("GRANT ") + U + QStringLiteral(" TO ") + me);
    });
    // Only the two roles connect (besides the database's owner and
    // superusers). Granting on the database and its schema is for their
    // owner: for anyone else PostgreSQL only warns.
    s.exec(QStringLiteral("GRANT CONNECT, TEMPORARY, CREATE ON DATABASE ") + db + QStringLiteral(" TO ") + O);
    s.exec(QStringLiteral("GRANT CONNECT ON DATABASE ") + db + QStringLiteral(" TO ") + U);
    s.exec(QStringLiteral("REVOKE CONNECT, TEMPORARY ON DATABASE ") + db + QStringLiteral(" FROM PUBLIC"));
    // The database belongs to the owner role, not to the login that made it
    // (which may stop being an administrator); on PostgreSQL 15 and later
    // its schema public follows.
    if (!s.query(QStringLiteral("SELECT 1 FROM pg_catalog.pg_database WHERE datname = current_database() "
                                "AND datdba = (SELECT oid FROM pg_catalog.pg_roles WHERE rolname = session_user)"))
             .empty())
        tryExec(s, QStringLiteral("ALTER DATABASE ") + db + QStringLiteral(" OWNER TO ") + O);
    ResultSet schema = s.query(QStringLiteral("SELECT current_schema()"));
    const bool hasSchema = !schema.empty() && !schema.rows[0][0].isNull();
    if (hasSchema) {
        const QString S = b.escapeIdentifier(schema.rows[0][0].toString());
        s.exec(QStringLiteral("GRANT USAGE, CREATE ON SCHEMA ") + S + QStringLiteral(" TO ") + O);
        s.exec(QStringLiteral("GRANT USAGE ON SCHEMA ") + S + QStringLiteral(" TO ") + U);
        // The row tests' role owns the row tests in the schema (made by the
        // owner and handed to it); its functions are STABLE and make nothing.
        s.exec(QStringLiteral("GRANT USAGE, CREATE ON SCHEMA ") + S + QStringLiteral(" TO ") + F);
        s.exec(QStringLiteral("REVOKE CREATE ON SCHEMA ") + S + QStringLiteral(" FROM PUBLIC"));
    }
    s.exec(QStringLiteral("SET ROLE ") + O);
    // citext belongs to the owner as well; a database where the owner may
    // not make it gets it from the login, as before.
    if (!tryExec(s, QStringLiteral("CREATE EXTENSION IF NOT EXISTS citext"))) {
        asLogin(s, [&] {
            try {
                s.exec(QStringLiteral("CREATE EXTENSION IF NOT EXISTS citext"));
            } catch (const Error& e) {
                fail(e.number(), QStringLiteral("the extension citext cannot be made (the database's owner makes the "
                                                "structure): ")
                                     + e.description());
            }
        });
    }
    // The functions of the owner find the schema's tables and nothing a user
    // could put before them.
    if (hasSchema)
        s.query(QStringLiteral("SELECT set_config('search_path', quote_ident(current_schema()) || ', pg_temp', true)"));
}

void finishRights(Session& s)
{
    const QString owner = ownerRole(s);
    const QString users = usersRole(s);
    for (const QString& st : supportFunctions(s, users))
        s.exec(st);
    pinSearchPaths(s);
    if (s.info(QStringLiteral("UserRole")).trimmed().isEmpty())
        s.setInfo(QStringLiteral("UserRole"), owner);
    if (s.info(QStringLiteral("UsersRole")).trimmed().isEmpty())
        s.setInfo(QStringLiteral("UsersRole"), users);
    if (s.info(QStringLiteral("FilterRole")).trimmed().isEmpty())
        s.setInfo(QStringLiteral("FilterRole"), filterRole(s));
    keepKeeper(s);
    syncRights(s);
    s.setInfo(QStringLiteral("ServerRights"), QString::number(kRightsVersion));
    s.serverHoldsRights = true;
}

bool rightsOutOfDate(Session& s)
{
    return s.dialect().holdsRights() && s.hasTable(QStringLiteral("QELDBInfo"))
           && s.info(QStringLiteral("ServerRights")).toInt() < kRightsVersion;
}

void syncRights(Session& s, const QStringList& gone, const RightsScope& scope)
{
    if (!s.dialect().holdsRights())
        return;
    if (!s.admin && !s.pendingCreate)
        fail(err::PermissionDenied, QStringLiteral("only administrators change rights"));
    s.rights.reset();
    RightsSync(s, gone.isEmpty() ? scope : RightsScope::everything()).run(gone);
}

int32_t newSharedId(Session& s, const QString& general, const QString& table)
{
    ResultSet rs = s.query(QStringLiteral("SELECT qel_new_") + general.toLower() + QStringLiteral("(?)"),
                           {QVariant(table)});
    return rs.empty() ? 0 : rs.rows[0][0].toInt();
}

void linkDocuments(Session& s, int32_t previous, const QString& previousType, int32_t next, const QString& nextType)
{
    try {
        s.exec(QStringLiteral("INSERT INTO ") + kDocumentLinks + QStringLiteral(" (") + s.q(QStringLiteral("IDPrevDoc")) +
                   QStringLiteral(", ") + s.q(QStringLiteral("IDNextDoc")) + QStringLiteral(", ") +
                   s.q(QStringLiteral("PrevDocName")) + QStringLiteral(", ") + s.q(QStringLiteral("NextDocName")) +
                   QStringLiteral(") VALUES (?, ?, ?, ?)"),
               {QVariant(previous), QVariant(next), QVariant(previousType), QVariant(nextType)});
    } catch (const Error& e) {
        // The view's check refused the row (its state has no number of ours).
        if (e.number() != err::CommandError)
            throw;
        fail(err::PermissionDenied, QStringLiteral("the link of %1 %2 to %3 %4")
                                        .arg(previousType).arg(previous).arg(nextType).arg(next));
    }
}

bool markSession(Session& s, const QString& mark)
{
    ResultSet rs = s.query(QStringLiteral("SELECT qel_mark_session(?)"), {mark.isNull() ? QVariant() : QVariant(mark)});
    return !rs.empty() && rs.rows[0][0].toBool();
}

}  // namespace qel::ds::pg
