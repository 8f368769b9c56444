#include "admin/archive/archive_changes.h"

#include "admin/archive/archive_plan.h"
#include "components/dataserver/core/database_kind.h"
#include "components/dataserver/core/session.h"
#include "components/dataserver/server/archive_link.h"

#include <QtCore/QRandomGenerator>

namespace qel::admin::archive {

namespace {

const QString kSetAside = QStringLiteral("temp.qel_arc_log");
// Apart from the link's own work table of keys (qel_arc_keys).
const QString kKeys = QStringLiteral("temp.qel_arc_logged");

QString literal(QString text)
{
    return QLatin1Char('\'') + text.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

// The mark of the last run: a row of the log without a table in the live
// database, an option of its own in the archive.
const QString kMarkCategory = QStringLiteral("Database");
const QString kMarkName = QStringLiteral("ArchiveChangesMark");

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
    if (!m_sqlite || !l.liveColumns(tableName()))
        return;
    const ds::ResultSet liveMark = l.query(QStringLiteral("SELECT ID FROM main.%1 WHERE TableName = ''").arg(l.quote(tableName())));
    const ds::ResultSet archiveMark = l.query(QStringLiteral("SELECT OptValue FROM %1 WHERE Category = ? AND Name = ? AND coalesce(IDQELUser, 0) = 0")
                                                  .arg(l.archived(QStringLiteral("QELOption"))),
                                              {QVariant(kMarkCategory), QVariant(kMarkName)});
    if (liveMark.rows.size() != 1 || archiveMark.rows.size() != 1
        || liveMark.rows[0][0].toString() != archiveMark.rows[0][0].toString().trimmed())
        return;
    m_mark = liveMark.rows[0][0].toString();
    QSet<QString> present;
    for (const auto& row : l.query(QStringLiteral("SELECT name FROM main.sqlite_master WHERE type = 'trigger'")).rows)
        present.insert(row[0].toString().toCaseFolded());
    for (const QString& name : expectedTriggers())
        if (!present.contains(name.toCaseFolded()))
            return;
    m_whole = true;
}

QStringList ChangeLog::expectedTriggers() const
{
    QStringList out;
    for (const TablePlan& t : plan.tables)
        if (t.mode != SyncMode::Skip && l.liveColumns(t.table))
            for (const char* suffix : {"_i", "_u", "_d"})
                out << triggerPrefix() + t.table + QLatin1String(suffix);
    return out;
}

void ChangeLog::start()
{
    if (!m_sqlite)
        return;
    const QString log = QStringLiteral("main.") + l.quote(tableName());
    l.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (TableName TEXT NOT NULL, ID INTEGER NOT NULL, PRIMARY KEY (TableName, ID)) "
                          "WITHOUT ROWID").arg(log));
    l.exec(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS qel_arc_logged (ID INTEGER PRIMARY KEY)"));
    if (m_whole) {
        l.exec(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS qel_arc_log (TableName TEXT NOT NULL, ID INTEGER NOT NULL, "
                              "PRIMARY KEY (TableName, ID)) WITHOUT ROWID"));
        l.exec(QStringLiteral("DELETE FROM %1").arg(kSetAside));
        l.exec(QStringLiteral("INSERT INTO %1 SELECT TableName, ID FROM %2 WHERE TableName <> ''").arg(kSetAside, log));
    }
    l.exec(QStringLiteral("DELETE FROM %1").arg(log));
    if (m_whole)
        return;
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

QSet<QString> ChangeLog::changedTables()
{
    QSet<QString> out;
    if (m_whole)
        for (const auto& row : l.query(QStringLiteral("SELECT DISTINCT TableName FROM %1").arg(kSetAside)).rows)
            out.insert(row[0].toString().toCaseFolded());
    return out;
}

QString ChangeLog::keysOf(const QString& table, int64_t* count)
{
    if (!m_whole) {
        *count = -1;
        return QString();
    }
    l.exec(QStringLiteral("DELETE FROM %1").arg(kKeys));
    *count = l.exec(QStringLiteral("INSERT INTO %1 (ID) SELECT ID FROM %2 WHERE TableName = ?").arg(kKeys, kSetAside), {QVariant(table)});
    return QStringLiteral("SELECT ID FROM %1").arg(kKeys);
}

void ChangeLog::keepWaiting(const QString& table, const QString& key, const QString& waiting, const QString& keys)
{
    if (!m_sqlite)
        return;
    l.exec(QStringLiteral("INSERT OR IGNORE INTO main.%1 (TableName, ID) SELECT ?, L.%2 FROM %3 L WHERE (%4)%5")
               .arg(l.quote(tableName()), l.quote(key), l.live(table), waiting,
                    keys.isEmpty() ? QString() : QStringLiteral(" AND L.%1 IN (%2)").arg(l.quote(key), keys)),
           {QVariant(table)});
}

void ChangeLog::finish(bool wrote)
{
    if (!m_sqlite)
        return;
    // A run that wrote nothing keeps the mark: both databases are as they
    // were when it was set.
    const QString mark = m_whole && !wrote ? m_mark : QString::number(QRandomGenerator::global()->generate64() >> 2);
    l.exec(QStringLiteral("DELETE FROM main.%1 WHERE TableName = ''").arg(l.quote(tableName())));
    l.exec(QStringLiteral("INSERT INTO main.%1 (TableName, ID) VALUES ('', ?)").arg(l.quote(tableName())), {QVariant(mark.toLongLong())});
    const QString options = l.archived(QStringLiteral("QELOption"));
    if (mark == m_mark)
        return;
    const ds::Binds b = {QVariant(mark), QVariant(kMarkCategory), QVariant(kMarkName)};
    if (l.exec(QStringLiteral("UPDATE %1 SET OptValue = ? WHERE Category = ? AND Name = ? AND IDQELUser = 0").arg(options), b) == 0)
        l.exec(QStringLiteral("INSERT INTO %1 (OptValue, Category, Name, IDQELUser) VALUES (?, ?, ?, 0)").arg(options), b);
}

}  // namespace qel::admin::archive
