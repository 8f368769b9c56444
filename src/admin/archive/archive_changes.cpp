#include "admin/archive/archive_changes.h"

#include "admin/archive/archive_plan.h"
#include "components/dataserver/core/database_kind.h"
#include "components/dataserver/core/session.h"
#include "components/dataserver/server/archive_link.h"

#include <QtCore/QRandomGenerator>

namespace qel::admin::archive {

namespace {

// The logged keys set aside for the run, and one table's of them: work
// tables of the session, apart from the link's own keys (qel_arc_keys).
const QString kSetAside = QStringLiteral("qel_arc_log");
const QString kKeys = QStringLiteral("qel_arc_logged");

QString literal(QString text)
{
    return QLatin1Char('\'') + text.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

// The mark of the last run: a row of the log without a table in the live
// database, an option of its own in the archive.
const QString kMarkCategory = QStringLiteral("Database");
const QString kMarkName = QStringLiteral("ArchiveChangesMark");

// PostgreSQL: one trigger function for every table, told the table's name
// and key column by its triggers. The triggers fire once a statement and
// read the rows it wrote (transition tables), so a statement writing many
// rows logs them by one insert. It runs as its owner (the owner role), so
// every writer logs without any right to the log; a TRUNCATE, which names
// no rows, takes the mark away, so the next run compares every row, as it
// does when the log is gone (writes go on meanwhile).
const QString kNoteFunction = QStringLiteral("qel_arc_note");
const QString kNoteBody = QStringLiteral(
    "() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $qel$\n"
    "BEGIN\n"
    "  IF pg_catalog.to_regclass('%3') IS NULL THEN\n"
    "    RETURN NULL;   -- the log dropped: the next run compares every row\n"
    "  END IF;\n"
    "  IF TG_OP = 'TRUNCATE' THEN\n"
    "    DELETE FROM %1 WHERE tablename = '';\n"
    "    RETURN NULL;\n"
    "  END IF;\n"
    "  IF TG_OP IN ('INSERT', 'UPDATE') THEN\n"
    "    EXECUTE pg_catalog.format('INSERT INTO %2 (tablename, id) SELECT %L, %I FROM qel_new', TG_ARGV[0], TG_ARGV[1]);\n"
    "  END IF;\n"
    "  IF TG_OP IN ('UPDATE', 'DELETE') THEN\n"
    "    EXECUTE pg_catalog.format('INSERT INTO %2 (tablename, id) SELECT %L, %I FROM qel_old', TG_ARGV[0], TG_ARGV[1]);\n"
    "  END IF;\n"
    "  RETURN NULL;\n"
    "END $qel$");

struct PgTrigger {
    const char* suffix;
    const char* event;
    const char* transition;
};
const PgTrigger kPgTriggers[] = {
    {"i", "INSERT", "REFERENCING NEW TABLE AS qel_new "},
    {"u", "UPDATE", "REFERENCING OLD TABLE AS qel_old NEW TABLE AS qel_new "},
    {"d", "DELETE", "REFERENCING OLD TABLE AS qel_old "},
    {"t", "TRUNCATE", ""},
};

}  // namespace

QString ChangeLog::tableName()
{
    return QStringLiteral("qel_arc_changes");
}

QString ChangeLog::triggerPrefix()
{
    return QStringLiteral("qel_arc_");
}

ChangeLog::ChangeLog(ds::archive::Link& link, const Plan& p) : l(link), plan(p)
{
    m_sqlite = l.session().kind == ds::dbkind::SQLite;
    m_pg = l.session().kind == ds::dbkind::PostgreSQL;
    if ((!m_sqlite && !m_pg) || !l.liveColumns(tableName()))
        return;
    const ds::ResultSet liveMark = l.query(QStringLiteral("SELECT ID FROM %1 WHERE TableName = ''").arg(l.live(tableName())));
    const ds::ResultSet archiveMark = l.query(QStringLiteral("SELECT OptValue FROM %1 WHERE Category = ? AND Name = ? AND coalesce(IDQELUser, 0) = 0")
                                                  .arg(l.archived(QStringLiteral("QELOption"))),
                                              {QVariant(kMarkCategory), QVariant(kMarkName)});
    if (liveMark.rows.size() != 1 || archiveMark.rows.size() != 1
        || liveMark.rows[0][0].toString() != archiveMark.rows[0][0].toString().trimmed())
        return;
    const QString mark = liveMark.rows[0][0].toString();
    if (m_pg) {
        // Each trigger on, calling the log's function.
        const ds::ResultSet rs = l.query(QStringLiteral(
            "SELECT c.relname, t.tgname FROM pg_catalog.pg_trigger t JOIN pg_catalog.pg_class c ON c.oid = t.tgrelid "
            "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = 'public' AND t.tgenabled <> 'D' "
            "AND t.tgfoid = pg_catalog.to_regprocedure(?)"),
            {QVariant(QStringLiteral("public.") + kNoteFunction + QStringLiteral("()"))});
        for (const auto& row : rs.rows)
            m_present.insert(row[0].toString() + QLatin1Char('/') + row[1].toString());
    } else {
        for (const auto& row : l.query(QStringLiteral("SELECT name FROM main.sqlite_master WHERE type = 'trigger'")).rows)
            m_present.insert(row[0].toString().toCaseFolded());
    }
    for (const QString& name : expectedTriggers())
        if (!m_present.contains(name))
            return;
    m_mark = mark;
    m_whole = true;
}

QStringList ChangeLog::expectedTriggers() const
{
    QStringList out;
    for (const TablePlan& t : plan.tables) {
        if (t.mode == SyncMode::Skip || !l.liveColumns(t.table))
            continue;
        if (m_pg)
            for (const PgTrigger& k : kPgTriggers)
                out << t.table.toLower() + QLatin1Char('/') + triggerPrefix() + QLatin1String(k.suffix);
        else
            for (const char* suffix : {"_i", "_u", "_d"})
                out << QString(triggerPrefix() + t.table + QLatin1String(suffix)).toCaseFolded();
    }
    return out;
}

void ChangeLog::start()
{
    if (!m_sqlite && !m_pg)
        return;
    const QString log = l.live(tableName());
    const QString setAside = l.workTable(kSetAside);
    if (m_pg) {
        // No key: a writer never waits for the run's delete of a logged row.
        l.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (TableName text NOT NULL, ID bigint NOT NULL)").arg(log));
        l.exec(QStringLiteral("REVOKE ALL ON %1 FROM PUBLIC").arg(log));
    } else {
        l.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (TableName TEXT NOT NULL, ID INTEGER NOT NULL, PRIMARY KEY (TableName, ID)) "
                              "WITHOUT ROWID").arg(log));
    }
    l.exec(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS %1 (ID INTEGER PRIMARY KEY)").arg(l.quote(kKeys)));
    if (m_whole) {
        l.exec(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS %1 (TableName TEXT NOT NULL, ID INTEGER NOT NULL, "
                              "PRIMARY KEY (TableName, ID))%2").arg(l.quote(kSetAside), m_sqlite ? QStringLiteral(" WITHOUT ROWID") : QString()));
        l.exec(QStringLiteral("DELETE FROM %1").arg(setAside));
        if (m_pg) {
            // Taken and emptied by one statement: a key logged meanwhile by
            // another session stays for the next run.
            l.exec(QStringLiteral("WITH taken AS (DELETE FROM %1 RETURNING TableName, ID) "
                                  "INSERT INTO %2 (TableName, ID) SELECT DISTINCT TableName, ID FROM taken WHERE TableName <> ''")
                       .arg(log, setAside));
            return;
        }
        l.exec(QStringLiteral("INSERT INTO %1 SELECT TableName, ID FROM %2 WHERE TableName <> ''").arg(setAside, log));
    }
    l.exec(QStringLiteral("DELETE FROM %1").arg(log));
    if (m_whole)
        return;
    if (m_pg) {
        makePgTriggers();
        return;
    }
    // The triggers, each table's three, made again whatever was there.
    for (const TablePlan& t : plan.tables) {
        if (t.mode == SyncMode::Skip || !l.liveColumns(t.table))
            continue;
        const QString note = QStringLiteral("INSERT OR IGNORE INTO %1 (TableName, ID) VALUES (%2, %3.%4)")
                                 .arg(l.quote(tableName()), literal(t.table), QStringLiteral("%1"), l.quote(t.key));
        const struct {
            const char* suffix;
            const char* event;
            QString body;
        } kinds[] = {
            {"_i", "INSERT", note.arg(QStringLiteral("NEW"))},
            {"_u", "UPDATE", note.arg(QStringLiteral("OLD")) + QStringLiteral("; ") + note.arg(QStringLiteral("NEW"))},
            {"_d", "DELETE", note.arg(QStringLiteral("OLD"))},
        };
        for (const auto& k : kinds) {
            const QString name = QStringLiteral("main.") + l.quote(triggerPrefix() + t.table + QLatin1String(k.suffix));
            l.exec(QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(name));
            l.exec(QStringLiteral("CREATE TRIGGER %1 AFTER %2 ON %3 BEGIN %4; END")
                       .arg(name, QLatin1String(k.event), l.quote(t.table), k.body));
        }
    }
}

void ChangeLog::makePgTriggers()
{
    const QString log = l.live(tableName());
    const QString function = QStringLiteral("public.") + l.quote(kNoteFunction);
    l.exec(QStringLiteral("CREATE OR REPLACE FUNCTION %1").arg(function) + kNoteBody.arg(log, log, log));
    l.exec(QStringLiteral("REVOKE ALL ON FUNCTION %1() FROM PUBLIC").arg(function));
    // Only those missing or off: making a trigger locks its table against
    // writers until the run ends.
    for (const TablePlan& t : plan.tables) {
        if (t.mode == SyncMode::Skip || !l.liveColumns(t.table))
            continue;
        for (const PgTrigger& k : kPgTriggers) {
            const QString name = triggerPrefix() + QLatin1String(k.suffix);
            if (m_present.contains(t.table.toLower() + QLatin1Char('/') + name))
                continue;
            l.exec(QStringLiteral("DROP TRIGGER IF EXISTS %1 ON %2").arg(l.quote(name), l.live(t.table)));
            l.exec(QStringLiteral("CREATE TRIGGER %1 AFTER %2 ON %3 %4FOR EACH STATEMENT EXECUTE FUNCTION %5(%6, %7)")
                       .arg(l.quote(name), QLatin1String(k.event), l.live(t.table), QLatin1String(k.transition), function,
                            literal(t.table), literal(t.key.toLower())));
        }
    }
}

QSet<QString> ChangeLog::changedTables()
{
    QSet<QString> out;
    if (m_whole)
        for (const auto& row : l.query(QStringLiteral("SELECT DISTINCT TableName FROM %1").arg(l.workTable(kSetAside))).rows)
            out.insert(row[0].toString().toCaseFolded());
    return out;
}

QString ChangeLog::keysOf(const QString& table, int64_t* count)
{
    if (!m_whole) {
        *count = -1;
        return QString();
    }
    const QString keys = l.workTable(kKeys);
    l.exec(QStringLiteral("DELETE FROM %1").arg(keys));
    *count = l.exec(QStringLiteral("INSERT INTO %1 (ID) SELECT ID FROM %2 WHERE TableName = ?").arg(keys, l.workTable(kSetAside)),
                    {QVariant(table)});
    if (m_pg && *count > 0)
        l.exec(QStringLiteral("ANALYZE %1").arg(keys));   // the planner learns how few they are
    return QStringLiteral("SELECT ID FROM %1").arg(keys);
}

void ChangeLog::keepWaiting(const QString& table, const QString& key, const QString& waiting, const QString& keys,
                            const QString& rows)
{
    if (!m_sqlite && !m_pg)
        return;
    l.exec(QStringLiteral("INSERT %1INTO %2 (TableName, ID) SELECT ?, L.%3 FROM %4 L WHERE (%5)%6")
               .arg(m_sqlite ? QStringLiteral("OR IGNORE ") : QString(), l.live(tableName()), l.quote(key),
                    rows.isEmpty() ? l.live(table) : rows, waiting,
                    keys.isEmpty() ? QString() : QStringLiteral(" AND L.%1 IN (%2)").arg(l.quote(key), keys)),
           {QVariant(table)});
}

void ChangeLog::finish(bool wrote)
{
    if (!m_sqlite && !m_pg)
        return;
    // A run that wrote nothing keeps the mark: both databases are as they
    // were when it was set.
    const QString mark = m_whole && !wrote ? m_mark : QString::number(QRandomGenerator::global()->generate64() >> 2);
    const QString log = l.live(tableName());
    l.exec(QStringLiteral("DELETE FROM %1 WHERE TableName = ''").arg(log));
    l.exec(QStringLiteral("INSERT INTO %1 (TableName, ID) VALUES ('', ?)").arg(log), {QVariant(mark.toLongLong())});
    const QString options = l.archived(QStringLiteral("QELOption"));
    if (mark == m_mark)
        return;
    const ds::Binds b = {QVariant(mark), QVariant(kMarkCategory), QVariant(kMarkName)};
    // Numbered here: the server's foreign table of the archive has no identity.
    if (l.exec(QStringLiteral("UPDATE %1 SET OptValue = ? WHERE Category = ? AND Name = ? AND IDQELUser = 0").arg(options), b) == 0)
        l.exec(QStringLiteral("INSERT INTO %1 (ID, OptValue, Category, Name, IDQELUser) VALUES (%2, ?, ?, ?, 0)")
                   .arg(options, ds::archive::nextOwnOptionKey(options)),
               b);
}

}  // namespace qel::admin::archive
