/*
 * Writes entries into the QELLog table, either at once or through SQL that makes the database
 * write them. writeEntry inserts one entry through the session, and ownerEntryStatement gives the
 * same kind of insert as text for a PostgreSQL function body. enterSession puts temporary triggers
 * on the SQLite connection, while ownerTriggers returns PostgreSQL statements that the caller runs
 * in their order. Both trigger builders take their tables from one list, which is empty when the
 * database has no log.
 */
#include "components/dataserver/access/audit_triggers.h"

#include "components/dataserver/access/access_check.h"
#include "components/dataserver/core/schema.h"
#include "components/dataserver/core/session.h"

#include <QtCore/QDateTime>

namespace qel::ds::audit {

namespace {

constexpr int kAdded = Added, kChanged = Changed, kDeleted = Deleted;

// The audited tables the database has, with the log.
QStringList auditedTables(Session& s)
{
    QStringList out;
    // Without the log a trigger's insert would fail, and with it the write that fired it, so no
    // table counts as audited then.
    if (!s.hasTable(QStringLiteral("QELLog")))
        return out;
    for (const Table& t : s.schema->tables())
        if (alwaysAudited(t.name) && s.hasTable(t.name))
            out << t.name;
    return out;
}

// Makes a quoted SQL literal for places that take no bound values, such as a trigger body. Quotes
// inside are doubled before the outer ones are added: it's becomes 'it''s'.
QString textLiteral(QString text)
{
    text.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

// The four inserts of this namespace give their values in this order; a column added or moved here
// must follow in each of them.
QString logColumns(Session& s)
{
    QStringList names;
    for (const char* c : {"TS", "Action", "QELType", "RecID", "IDQELUser", "UserName", "Description", "Detail"})
        names << s.q(QLatin1String(c));
    return names.join(QStringLiteral(", "));
}

// Every entry names who really wrote it and when: the server fills the
// time, the user and his name of a new entry whatever the writer sent (the
// login's suite user, else the login; an entry naming another user's ID is
// refused), and an entry keeps them when it is changed. The owner's own work (a login working as the owner: the
// structure's work, the archive's copy of entries) writes what it brings.
QStringList authorStatements(Session& s)
{
    const QString ts = s.q(QStringLiteral("TS")), user = s.q(QStringLiteral("IDQELUser")),
                  name = s.q(QStringLiteral("UserName")), log = s.q(QStringLiteral("QELLog"));
    // The role test asks for session_user because current_user is the owner inside a SECURITY
    // DEFINER function, and the test would then pass for everyone. An update returns before the
    // user check, so a changed author is put back, not refused. A new entry with the user NULL or
    // 0 passes the check and is filled in; when no user row matches, the name is the login's, cut
    // to 50 characters.
    return {
        QStringLiteral("CREATE OR REPLACE FUNCTION qel_log_author() RETURNS trigger LANGUAGE plpgsql "
                       "SECURITY DEFINER SET search_path FROM CURRENT AS $$ BEGIN "
                       "IF pg_catalog.pg_has_role(session_user, (SELECT c.relowner FROM pg_catalog.pg_class c "
                       "WHERE c.oid = TG_RELID), 'MEMBER') THEN RETURN NEW; END IF; "
                       "IF TG_OP = 'UPDATE' THEN NEW.%1 := OLD.%1; NEW.%2 := OLD.%2; NEW.%3 := OLD.%3; RETURN NEW; END IF; "
                       "IF COALESCE(NEW.%2, 0) <> 0 AND NEW.%2 IS DISTINCT FROM qel_uid() THEN "
                       "RAISE EXCEPTION 'an audit entry names the user who writes it' USING ERRCODE = '42501'; END IF; "
                       "NEW.%1 := LOCALTIMESTAMP; NEW.%2 := qel_uid(); "
                       "NEW.%3 := COALESCE((SELECT u.name FROM %4 u WHERE u.id = NEW.%2), left(session_user::text, 50)); "
                       "RETURN NEW; END $$")
            .arg(ts, user, name, s.q(QStringLiteral("QELUser"))),
        QStringLiteral("REVOKE ALL ON FUNCTION qel_log_author() FROM PUBLIC"),
        QStringLiteral("DROP TRIGGER IF EXISTS qel_log_author ON ") + log,
        QStringLiteral("CREATE TRIGGER qel_log_author BEFORE INSERT OR UPDATE ON %1 FOR EACH ROW "
                       "EXECUTE PROCEDURE qel_log_author()")
            .arg(log),
    };
}

}  // namespace

void writeEntry(Session& s, int action, const QString& type, int32_t id, const QString& description,
                const QString& detail)
{
    s.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (?, ?, ?, ?, ?, ?, ?, ?)").arg(s.q(QStringLiteral("QELLog")), logColumns(s)),
           {s.bindDate(dateFromDateTime(QDateTime::currentDateTime())), QVariant(action), QVariant(type), QVariant(id),
            QVariant(s.userId), QVariant(s.userName), QVariant(description), QVariant(detail)});
}

QString ownerEntryStatement(Session& s, int action, const QString& type, const QString& idExpression,
                            const QString& descriptionExpression)
{
    // The text ends with its own semicolon, so callers add none. Only the type is quoted here; the
    // ID and the description go in as SQL, such as the variable k and the parameter folder_name in
    // qel_folder_create.
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (LOCALTIMESTAMP, %3, %4, %5, qel_uid(), "
                          "(SELECT u.name FROM %6 u WHERE u.id = qel_uid()), %7, NULL);")
        .arg(s.q(QStringLiteral("QELLog")), logColumns(s))
        .arg(action)
        .arg(textLiteral(type), idExpression, s.q(QStringLiteral("QELUser")), descriptionExpression);
}

void enterSession(Session& s)
{
    const QString log = s.q(QStringLiteral("QELLog"));
    for (const QString& table : auditedTables(s)) {
        const LiveTable* t = s.liveTable(table);
        if (!t || t->key.isEmpty())
            continue;
        const bool named = t->find(QStringLiteral("Name")), typed = t->find(QStringLiteral("QELType"));
        struct Event {
            const char* op;
            const char* suffix;
            const char* row;
            int action;
        };
        for (const Event& e : {Event{"INSERT", "i", "NEW", kAdded}, Event{"UPDATE", "u", "NEW", kChanged},
                               Event{"DELETE", "d", "OLD", kDeleted}}) {
            const QString row = QLatin1String(e.row) + QLatin1Char('.');
            const QString trigger = s.q(QStringLiteral("qel_audit_%1_%2").arg(t->name.toLower(), QLatin1String(e.suffix)));
            // The triggers carry the user's ID and name as fixed text, so any left from an earlier
            // call are dropped and made anew.
            s.exec(QStringLiteral("DROP TRIGGER IF EXISTS temp.") + trigger);
            // The time is a count of days with the time of day as its fraction, so noon ends in
            // .5. The arg calls fill %1 to %5, then %6, then %7 to %12; the user's name goes in
            // with the last one, so a percent sign in it is not taken for a place.
            s.exec(QStringLiteral("CREATE TEMP TRIGGER %1 AFTER %2 ON main.%3 BEGIN INSERT INTO %4 (%5) VALUES "
                                  "((julianday('now', 'localtime') - 2415018.5), %6, %7, %8, %9, %10, %11, %12); END")
                       .arg(trigger, QLatin1String(e.op), s.q(t->name), log, logColumns(s))
                       .arg(e.action)
                       .arg(textLiteral(t->name), row + s.q(t->key), QString::number(s.userId),
                            textLiteral(s.userName), named ? row + s.q(QStringLiteral("Name")) : QStringLiteral("NULL"),
                            typed ? row + s.q(QStringLiteral("QELType")) : QStringLiteral("NULL")));
        }
    }
}

QStringList ownerTriggers(Session& s)
{
    QStringList out;
    if (s.hasTable(QStringLiteral("QELLog")))
        out << authorStatements(s);
    const QStringList tables = auditedTables(s);
    if (tables.isEmpty())
        return out;
    // The row's name and object type are read by name, so one function
    // serves every audited table; TG_ARGV[0] is the table as the log names it.
    out << QStringLiteral("CREATE OR REPLACE FUNCTION qel_audit_row() RETURNS trigger LANGUAGE plpgsql "
                          "SECURITY DEFINER SET search_path FROM CURRENT AS $$ DECLARE r jsonb; act integer; BEGIN "
                          "IF TG_OP = 'DELETE' THEN r := to_jsonb(OLD); act := %1; "
                          "ELSIF TG_OP = 'UPDATE' THEN r := to_jsonb(NEW); act := %2; "
                          "ELSE r := to_jsonb(NEW); act := %3; END IF; "
                          "INSERT INTO %4 (%5) VALUES (LOCALTIMESTAMP, act, TG_ARGV[0], (r->>'id')::integer, qel_uid(), "
                          "(SELECT u.name FROM %6 u WHERE u.id = qel_uid()), r->>'name', r->>'qeltype'); "
                          "RETURN NULL; END $$")
               .arg(kDeleted)
               .arg(kChanged)
               .arg(kAdded)
               .arg(s.q(QStringLiteral("QELLog")), logColumns(s), s.q(QStringLiteral("QELUser")));
    // PostgreSQL lets everyone execute a new function by default. The triggers still fire after
    // this, since that right is checked when a trigger is made.
    out << QStringLiteral("REVOKE ALL ON FUNCTION qel_audit_row() FROM PUBLIC");
    for (const QString& table : tables) {
        out << QStringLiteral("DROP TRIGGER IF EXISTS qel_audit ON ") + s.q(table);
        // One trigger covers all three events, as the function tells them apart by TG_OP. A table
        // without a name or qeltype column gets NULL there, because ->> gives NULL for a missing
        // key.
        out << QStringLiteral("CREATE TRIGGER qel_audit AFTER INSERT OR UPDATE OR DELETE ON %1 FOR EACH ROW "
                              "EXECUTE PROCEDURE qel_audit_row(%2)")
                   .arg(s.q(table), textLiteral(table));
    }
    return out;
}

}  // namespace qel::ds::audit
