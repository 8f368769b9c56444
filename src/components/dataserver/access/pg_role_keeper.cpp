#include "components/dataserver/access/pg_role_keeper.h"

#include "components/dataserver/access/pg_rights.h"
#include "components/dataserver/backends/pg_backend.h"
#include "components/dataserver/backends/pg_session.h"
#include "components/dataserver/core/errors.h"
#include "components/dataserver/core/session.h"

namespace qel::ds::pg {

namespace {

// Raised with the version of the function whenever its rules change.
// 2: only the owner calls it (through qel_manage_login, which checks the
// administrator); no login is given the owner role. 3: no login of the
// suite's role names or the server's own; another suite database's login is
// given access, or loses CREATEROLE, only by a login with CREATEROLE.
// 4: a login it makes is recorded as this database's (its comment names
// the users' role), and only such a login is given a password, access,
// loses CREATEROLE or is dropped here (a login with CREATEROLE may share
// another); one made before the record is this database's while it belongs
// to this database's roles alone, and is recorded when next touched.
constexpr int kKeeperVersion = 4;
const QString kKeeperComment = QStringLiteral("QEL role keeper of database ");
const QString kFunction = QStringLiteral("qel_role_admin(text, text, text)");

QString functionComment()
{
    return QStringLiteral("QEL role keeper %1").arg(kKeeperVersion);
}

// The keeper's one function; owner and users are literals of the roles.
// Only the owner role may execute it: the owner's function qel_manage_login
// lets an administrator of this database through.
QString keeperFunction(const QString& owner, const QString& users, const QString& reserved, const QString& record)
{
    return QStringLiteral(
               "CREATE FUNCTION qel_role_admin(op text, r text, arg text) RETURNS void LANGUAGE plpgsql "
               "SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $k$ "
               "DECLARE t pg_catalog.pg_roles%ROWTYPE; note text; ours boolean; other boolean; suite boolean; "
               "mine boolean; plain boolean; mayroles boolean; "
               "BEGIN "
               "SELECT * INTO t FROM pg_catalog.pg_roles WHERE rolname = r; "
               "IF op = 'create' THEN "
               "IF FOUND THEN RAISE EXCEPTION 'the login % exists', r USING ERRCODE = '42501'; END IF; "
               "IF r IS NULL OR r ~* %3 THEN "
               "RAISE EXCEPTION 'the name % is kept for the server''s own roles', r USING ERRCODE = '42501'; END IF; "
               "EXECUTE format('CREATE ROLE %I LOGIN PASSWORD %L', r, arg); "
               "EXECUTE format('COMMENT ON ROLE %I IS %L', r, %4); RETURN; END IF; "
               "IF NOT FOUND OR t.rolsuper THEN "
               "RAISE EXCEPTION 'no login % of this database', r USING ERRCODE = '42501'; END IF; "
               "note := COALESCE(shobj_description(t.oid, 'pg_authid'), ''); "
               "ours := EXISTS (SELECT 1 FROM pg_catalog.pg_auth_members m JOIN pg_catalog.pg_roles g ON g.oid = m.roleid "
               "WHERE m.member = t.oid AND g.rolname IN (%1, %2)); "
               "other := EXISTS (SELECT 1 FROM pg_catalog.pg_auth_members m JOIN pg_catalog.pg_roles g ON g.oid = m.roleid "
               "WHERE m.member = t.oid AND g.rolname NOT IN (%1, %2) "
               "AND COALESCE(shobj_description(g.oid, 'pg_authid'), '') LIKE 'QEL %'); "
               "suite := note = 'QEL login' OR note LIKE 'QEL login of %'; "
               // A login made before logins were recorded is this database's
               // while it belongs to this database's roles and no other's: it
               // is recorded now, so that it stays this database's once it
               // leaves them (a disabled user).
               "IF note = 'QEL login' AND ours AND NOT other THEN "
               "EXECUTE format('COMMENT ON ROLE %I IS %L', r, %4); note := %4; END IF; "
               "mine := note = %4; "
               "plain := NOT (t.rolcreaterole OR t.rolcreatedb OR t.rolreplication OR t.rolbypassrls); "
               // Whoever may manage the server's logins anyway (a login with
               // CREATEROLE) may share one between databases.
               "mayroles := EXISTS (SELECT 1 FROM pg_catalog.pg_roles s WHERE s.rolname = session_user "
               "AND (s.rolcreaterole OR s.rolsuper)); "
               "IF op = 'password' THEN "
               "IF NOT mine OR other OR NOT plain THEN "
               "RAISE EXCEPTION 'the login % is not this database''s alone', r USING ERRCODE = '42501'; END IF; "
               "EXECUTE format('ALTER ROLE %I LOGIN PASSWORD %L', r, arg); "
               "ELSIF op IN ('grant', 'revoke', 'revokeadmin') THEN "
               "IF arg IS NULL OR arg NOT IN (%1, %2) OR NOT t.rolcanlogin OR (op = 'grant' AND arg <> %2) THEN "
               "RAISE EXCEPTION 'no role % of this database for %', arg, r USING ERRCODE = '42501'; END IF; "
               // Taking this database's roles away touches no other database;
               // giving them takes in only this database's own logins.
               "IF op = 'grant' AND (NOT mine OR other) AND NOT mayroles THEN "
               "RAISE EXCEPTION 'the login % is not this database''s', r USING ERRCODE = '42501'; END IF; "
               "IF op = 'grant' THEN EXECUTE format('GRANT %I TO %I', arg, r); "
               "ELSIF op = 'revoke' THEN EXECUTE format('REVOKE %I FROM %I', arg, r); "
               "ELSE EXECUTE format('REVOKE ADMIN OPTION FOR %I FROM %I', arg, r); END IF; "
               "ELSIF op = 'nocreaterole' THEN "
               "IF NOT suite OR ((NOT mine OR other) AND NOT mayroles) THEN "
               "RAISE EXCEPTION 'the login % is not this database''s to change', r USING ERRCODE = '42501'; END IF; "
               "EXECUTE format('ALTER ROLE %I NOCREATEROLE', r); "
               "ELSIF op = 'drop' THEN "
               "IF NOT mine OR ours OR other THEN "
               "RAISE EXCEPTION 'the login % stays', r USING ERRCODE = '42501'; END IF; "
               "EXECUTE format('DROP ROLE %I', r); "
               "ELSE RAISE EXCEPTION 'no operation %', op USING ERRCODE = '42501'; END IF; "
               "END $k$")
        .arg(owner, users, reserved, record);
}

}  // namespace

QString keeperComment()
{
    return kKeeperComment;
}

void keepKeeper(Session& s)
{
    PgBackend& b = backend(s);
    const QString keeper = keeperRole(s), owner = ownerRole(s), users = usersRole(s);
    const bool current =
        !s.query(QStringLiteral("SELECT 1 FROM pg_catalog.pg_proc p JOIN pg_catalog.pg_namespace n ON n.oid = p.pronamespace "
                                "JOIN pg_catalog.pg_roles r ON r.oid = p.proowner WHERE n.nspname = current_schema() "
                                "AND p.proname = 'qel_role_admin' AND r.rolname = ? "
                                "AND obj_description(p.oid, 'pg_proc') = ?"),
                 {QVariant(keeper), QVariant(functionComment())})
             .empty();
    if (current)
        return;
    const ResultSet may = s.query(QStringLiteral("SELECT rolcreaterole OR rolsuper FROM pg_catalog.pg_roles "
                                                 "WHERE rolname = session_user"));
    if (may.empty() || !may.rows[0][0].toBool())
        fail(err::PermissionDenied, QStringLiteral("the logins of this database are kept by its role keeper, which a "
                                                   "server login with CREATEROLE makes (typed for this work, never "
                                                   "stored)"));
    const QString K = b.escapeIdentifier(keeper), me = b.escapeIdentifier(b.loginRole());
    asLogin(s, [&] {
        if (s.query(QStringLiteral("SELECT 1 FROM pg_catalog.pg_roles WHERE rolname = ?"), {QVariant(keeper)}).empty())
            s.exec(QStringLiteral("CREATE ROLE ") + K + QStringLiteral(" NOLOGIN CREATEROLE"));
        else
            s.exec(QStringLiteral("ALTER ROLE ") + K + QStringLiteral(" NOLOGIN CREATEROLE"));
        s.exec(QStringLiteral("COMMENT ON ROLE ") + K + QStringLiteral(" IS ")
               + b.escapeLiteral(kKeeperComment + b.databaseName()));
        s.exec(QStringLiteral("GRANT ") + K + QStringLiteral(" TO ") + me);
    });
    // The owner lets the keeper make its function in the schema, and no more.
    const QString schema = b.escapeIdentifier(s.query(QStringLiteral("SELECT current_schema()")).rows[0][0].toString());
    s.exec(QStringLiteral("DROP FUNCTION IF EXISTS ") + kFunction);
    s.exec(QStringLiteral("GRANT USAGE, CREATE ON SCHEMA ") + schema + QStringLiteral(" TO ") + K);
    s.exec(QStringLiteral("SET ROLE ") + K);
    s.exec(keeperFunction(b.escapeLiteral(owner), b.escapeLiteral(users), b.escapeLiteral(reservedLoginPattern()),
                          b.escapeLiteral(loginRecord(users))));
    s.exec(QStringLiteral("COMMENT ON FUNCTION ") + kFunction + QStringLiteral(" IS ") + b.escapeLiteral(functionComment()));
    s.exec(QStringLiteral("REVOKE ALL ON FUNCTION ") + kFunction + QStringLiteral(" FROM PUBLIC"));
    s.exec(QStringLiteral("GRANT EXECUTE ON FUNCTION ") + kFunction + QStringLiteral(" TO ") + b.escapeIdentifier(owner));
    // Back to the owner (the keeper reads no table of the database).
    s.exec(QStringLiteral("SET ROLE ") + b.escapeIdentifier(owner));
    s.exec(QStringLiteral("REVOKE CREATE ON SCHEMA ") + schema + QStringLiteral(" FROM ") + K);
    asLogin(s, [&] { s.exec(QStringLiteral("REVOKE ") + K + QStringLiteral(" FROM ") + me); });
    if (s.info(QStringLiteral("KeeperRole")).trimmed().isEmpty())
        s.setInfo(QStringLiteral("KeeperRole"), keeper);
}

void keeperDo(Session& s, const QString& op, const QString& role, const QString& argument)
{
    s.query(QStringLiteral("SELECT qel_manage_login(?, ?, ?)"),
            {QVariant(op), QVariant(role), argument.isNull() ? QVariant() : QVariant(argument)});
}

}  // namespace qel::ds::pg
