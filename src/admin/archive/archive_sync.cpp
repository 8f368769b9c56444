#include "admin/archive/archive_sync.h"

#include "admin/archive/archive_balances.h"
#include "admin/archive/archive_changes.h"
#include "admin/archive/archive_plan.h"
#include "components/dataserver/server/archive_link.h"
#include "platform/error.h"

#include <QtCore/QHash>
#include <QtCore/QSet>

#include <algorithm>
#include <optional>

namespace qel::admin::archive {

namespace {

struct Cancelled {};

// Work tables of the session: the live and the archive's rows of the logged keys.
const QString kLiveRows = QStringLiteral("qel_arc_live_rows");
const QString kArchivedRows = QStringLiteral("qel_arc_archived_rows");

bool isChangeLogTrigger(const QString& name)
{
    return name.startsWith(ChangeLog::triggerPrefix(), Qt::CaseInsensitive);
}

class Run {
public:
    Run(ds::archive::Link& link, SyncOutcome& out) : m_link(link), m_out(out) {}

    // The slice of a table compared whole that copy works on: the keys
    // above `after` up to `upTo` (none: from the first, to the last).
    struct Slice {
        std::optional<qlonglong> after, upTo;
    };
    void setSlice(const Slice& slice) { m_slice = slice; }
    // The slice as a condition on a key column, " AND ..." ("": every key).
    QString inSlice(const QString& column) const
    {
        QString text;
        if (m_slice.after)
            text += QStringLiteral(" AND %1 > %2").arg(column).arg(*m_slice.after);
        if (m_slice.upTo)
            text += QStringLiteral(" AND %1 <= %2").arg(column).arg(*m_slice.upTo);
        return text;
    }

    // Only the triggers on these tables (folded names) are dropped and made
    // again: a trigger fires only for writes to its own table.
    void onlyTriggersOn(const QSet<QString>& tables)
    {
        m_only = tables;
        m_onlySome = true;
    }
    bool triggerOnCopied(const QVariant& table) const
    {
        return !m_onlySome || m_only.contains(table.toString().toCaseFolded());
    }

    // SQLite: the archive's triggers dropped inside the run's transaction
    // and made again at its end; the server switches them on the archive's
    // own connection (Link::archiveTriggersOff).
    void dropTriggers()
    {
        if (m_link.separateArchive()) {
            m_link.archiveTriggersOff();
            // A copy of the live database carries the change log's triggers.
            m_link.dropArchiveTriggers(ChangeLog::triggerPrefix());
            return;
        }
        const ds::ResultSet rs = m_link.query(
            QStringLiteral("SELECT name, sql, tbl_name FROM %1.sqlite_master WHERE type = 'trigger'")
                .arg(m_link.quote(ds::archive::schemaName())));
        for (const auto& row : rs.rows) {
            if (!triggerOnCopied(row[2]))
                continue;
            if (!isChangeLogTrigger(row[0].toString())) {
                m_triggers.insert(row[0].toString().toCaseFolded(), ds::archive::intoArchive(row[1].toString()));
                m_triggerOrder << row[0].toString().toCaseFolded();
            }
            m_link.exec(QStringLiteral("DROP TRIGGER %1.%2")
                            .arg(m_link.quote(ds::archive::schemaName()), m_link.quote(row[0].toString())));
        }
    }

    // The live database's triggers, and the archive's own ones the live
    // database does not have, made in the archive.
    void makeTriggers()
    {
        if (m_link.separateArchive())
            return;   // after the transaction, whatever its end (synchronise)
        const ds::ResultSet rs = m_link.query(
            QStringLiteral("SELECT name, sql, tbl_name FROM main.sqlite_master WHERE type = 'trigger' "
                           "AND sql IS NOT NULL ORDER BY rowid"));
        for (const auto& row : rs.rows) {
            if (isChangeLogTrigger(row[0].toString()) || !triggerOnCopied(row[2]))
                continue;   // the live database's own bookkeeping, or a table not written
            const QString name = row[0].toString().toCaseFolded();
            if (!m_triggers.contains(name))
                m_triggerOrder << name;
            m_triggers.insert(name, ds::archive::intoArchive(row[1].toString()));
        }
        for (const QString& name : m_triggerOrder)
            if (const QString sql = m_triggers.value(name); !sql.isEmpty())
                m_link.exec(sql);
    }

    // True for the rows whose references to documents the archive holds
    // (empty: the table has none).
    // On the server with logged keys the archive's documents are read
    // through a table of the documents those rows refer to (sendRefs), so
    // only theirs come back.
    QString documentsArchived(const TablePlan& t, const Plan& plan, const QStringList& columns) const
    {
        const QString key = m_link.quote(plan.find(plan.documentTable)->key);
        const QString documents = m_refsOf.compare(t.table, Qt::CaseInsensitive) == 0 && !m_refs.isEmpty()
                                      ? QStringLiteral("(SELECT G.%1 FROM %2 G JOIN %3 R ON R.ID = G.%1) D")
                                            .arg(key, m_link.archived(plan.documentTable), m_refs)
                                      : m_link.archived(plan.documentTable);
        QStringList where;
        for (const QString& ref : t.documentRefs)
            if (columns.contains(ref, Qt::CaseInsensitive))
                where << QStringLiteral("(L.%1 IS NULL OR L.%1 = 0 OR L.%1 IN (SELECT %2 FROM %3))")
                             .arg(m_link.quote(ref), key, documents);
        return where.join(QStringLiteral(" AND "));
    }
    void sendRefs(const TablePlan& t, const QStringList& columns, const QString& keys, const QString& rows)
    {
        m_refsOf = t.table;
        m_refs.clear();
        QStringList refs;
        for (const QString& ref : t.documentRefs)
            if (columns.contains(ref, Qt::CaseInsensitive))
                refs << QStringLiteral("SELECT L.%1 FROM %2 L WHERE L.%1 IS NOT NULL AND L.%3 IN (%4)")
                            .arg(m_link.quote(ref), rows, m_link.quote(t.key), keys);
        if (refs.isEmpty())
            return;
        m_refs = m_link.archiveRowsTable({{QStringLiteral("ID"), QStringLiteral("integer"), false}});
        m_link.exec(QStringLiteral("INSERT INTO %1 (ID) SELECT DISTINCT R FROM (%2) X (R)")
                        .arg(m_refs, refs.join(QStringLiteral(" UNION ALL "))));
    }

    // The server: the logged keys sent to the archive's keys table, through
    // which the archive's rows of them are read (a join of two foreign
    // tables goes to the archive whole: only those rows come back).
    void sendKeys(const QString& keys)
    {
        m_link.clearKeys();
        m_link.exec(QStringLiteral("INSERT INTO %1 (ID) %2").arg(m_link.keys(), keys));
    }
    // The archive's rows of a table a statement reads: on the server with
    // logged keys only theirs, read once (keptArchived), else the table.
    QString archivedRows(const TablePlan& t, const QString& keys) const
    {
        if (!m_link.separateArchive() || keys.isEmpty())
            return m_link.archived(t.table);
        return m_link.workTable(kArchivedRows);
    }

    // The server with logged keys: the rows of those keys read once from
    // each side into work tables of the session, which the run's statements
    // then join. Every statement would otherwise read them again: the
    // archive's through the route, and the live table whole, since the
    // planner prefers a scan of it to a few thousand lookups by key.
    // The live rows' table, quoted (the archive's: archivedRows).
    QString keptLive(const TablePlan& t, const QString& keys)
    {
        m_link.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(m_link.workTable(kLiveRows)));
        // A lateral lookup by key (OFFSET 0 keeps it a lookup) rather than a join.
        m_link.exec(QStringLiteral("CREATE TEMP TABLE %1 AS SELECT X.* FROM (%2) K (ID) CROSS JOIN LATERAL "
                                   "(SELECT * FROM %3 L WHERE L.%4 = K.ID OFFSET 0) X")
                        .arg(m_link.quote(kLiveRows), keys, m_link.live(t.table), m_link.quote(t.key)));
        m_link.exec(QStringLiteral("ANALYZE %1").arg(m_link.workTable(kLiveRows)));
        return m_link.workTable(kLiveRows);
    }
    void keptArchived(const TablePlan& t)
    {
        m_link.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(m_link.workTable(kArchivedRows)));
        m_link.exec(
            QStringLiteral("CREATE TEMP TABLE %1 AS SELECT A0.* FROM %2 A0 JOIN %3 W0 ON W0.ID = A0.%4")
                .arg(m_link.quote(kArchivedRows), m_link.archived(t.table), m_link.keys(), m_link.quote(t.key)));
        m_link.exec(QStringLiteral("ANALYZE %1").arg(m_link.workTable(kArchivedRows)));
    }

    // Copies a table's new and changed rows; with keys (a sub-query) only
    // those rows are looked at, else every row.
    void copy(const TablePlan& t, const Plan& plan, const QString& keys = QString())
    {
        m_source = m_link.live(t.table);
        const std::vector<ds::archive::DeclaredColumn> columns = sharedDeclaredColumns(m_link, t.table);
        if (columns.empty())
            return;   // the live database lacks the table
        QStringList names, plain, fromLive;
        for (const auto& c : columns) {
            names << c.name;
            plain << m_link.quote(c.name);
            fromLive << QStringLiteral("L.") + m_link.quote(c.name);
        }
        const QString K = m_link.quote(t.key);
        const QString list = plain.join(QStringLiteral(", "));
        // The live rows looked at: on the server with logged keys theirs, kept apart.
        QString source = m_link.live(t.table);
        if (m_link.separateArchive() && !keys.isEmpty()) {
            source = keptLive(t, keys);
            sendKeys(keys);
            keptArchived(t);
            sendRefs(t, names, keys, source);
        }
        m_source = source;
        const QString live = source + QStringLiteral(" L");
        const QString archived = m_link.archived(t.table);
        // Restricts a statement to the logged keys.
        auto logged = [&](const QString& column) {
            return keys.isEmpty() ? QString() : QStringLiteral(" AND %1 IN (%2)").arg(column, keys);
        };

        if (t.mode == SyncMode::AddMissing) {
            m_out.rowsWritten += m_link.exec(
                QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4 WHERE L.%5 NOT IN (SELECT %5 FROM %1)%6%7")
                    .arg(archived, list, fromLive.join(QStringLiteral(", ")), live, K, logged(QStringLiteral("L.") + K),
                         inSlice(QStringLiteral("L.") + K)));
            return;
        }
        // Once for the table, before its first slice.
        if (!m_slice.after)
            giveUpOldCodes(t, names, logged(K));

        // A document's rows deleted live, while the document lives: their
        // keys gathered, then deleted by one statement.
        if (!t.heads.empty()) {
            QStringList owned;
            for (const Head& h : t.heads)
                owned << QStringLiteral("A.%1 IN (SELECT %2 FROM %3)")
                             .arg(m_link.quote(h.column),
                                  m_link.quote(plan.find(h.table) ? plan.find(h.table)->key : QStringLiteral("ID")),
                                  m_link.live(h.table));
            // NOT EXISTS: a few logged keys are looked up, not every live key
            // read (the live rows of the logged keys are all in the source).
            const QString gone
                = QStringLiteral(
                      "SELECT A.%1 FROM %2 A WHERE NOT EXISTS (SELECT 1 FROM %3 X WHERE X.%1 = A.%1) AND (%4)%5%6")
                      .arg(K, archivedRows(t, keys), source, owned.join(QStringLiteral(" OR ")),
                           logged(QStringLiteral("A.") + K), inSlice(QStringLiteral("A.") + K));
            if (!m_link.separateArchive() || keys.isEmpty()) {
                m_link.clearKeys();
                if (m_link.exec(QStringLiteral("INSERT INTO %1 (ID) %2").arg(m_link.keys(), gone)) > 0)
                    m_out.rowsWritten += m_link.deleteArchivedByKeys(t.table, t.key);
            } else {
                // The archive's rows were kept apart: the keys of those
                // gone are gathered here, then sent.
                const QString held = m_link.workTable(QStringLiteral("qel_arc_gone"));
                m_link.exec(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS qel_arc_gone (ID bigint PRIMARY KEY)"));
                m_link.exec(QStringLiteral("DELETE FROM %1").arg(held));
                if (m_link.exec(QStringLiteral("INSERT INTO %1 (ID) %2").arg(held, gone)) > 0) {
                    m_link.clearKeys();
                    m_link.exec(QStringLiteral("INSERT INTO %1 (ID) SELECT ID FROM %2").arg(m_link.keys(), held));
                    m_out.rowsWritten += m_link.deleteArchivedByKeys(t.table, t.key);
                }
            }
        }

        // New and changed rows: compared column by column, texts by their characters.
        QStringList same;
        for (const auto& c : columns)
            if (c.name.compare(t.key, Qt::CaseInsensitive) != 0)
                same << m_link.same(QStringLiteral("L.") + m_link.quote(c.name),
                                    QStringLiteral("A.") + m_link.quote(c.name), c);
        // What the live rows must meet besides differing.
        QStringList where;
        if (t.ownOptions)
            where << sharedOptionsCondition(QStringLiteral("L"));
        if (const QString ready = documentsArchived(t, plan, names); !ready.isEmpty())
            where << ready;
        if (!keys.isEmpty())
            where << QStringLiteral("L.%1 IN (%2)").arg(K, keys);
        if (const QString slice = inSlice(QStringLiteral("L.") + K); !slice.isEmpty())
            where << slice.mid(5);  // without its " AND "
        if (m_link.separateArchive()) {
            copyOnServer(t, columns, same, where, keys);
            return;
        }
        where.prepend(same.isEmpty() ? QStringLiteral("A.%1 IS NULL").arg(K)
                                     : QStringLiteral("(A.%1 IS NULL OR NOT (%2))").arg(K, same.join(QStringLiteral(" AND "))));
        m_link.clearKeys();
        const int64_t changed = m_link.exec(
            QStringLiteral("INSERT INTO %1 (ID) SELECT L.%2 FROM %3 LEFT JOIN %4 A ON A.%2 = L.%2 WHERE %5")
                .arg(m_link.keys(), K, live, archived, where.join(QStringLiteral(" AND "))));
        if (changed == 0)
            return;
        // Changed rows in place (each page written once, the archive's own
        // columns kept), then the new ones. Only the columns that differ in
        // some changed row are set: SQLite writes an index's entries again
        // whenever a column of it is set, even to the value it holds.
        const QStringList sets = differingColumns(t, columns, same);
        const int64_t updated
            = sets.isEmpty()
                  ? 0
                  : m_link.exec(
                      QStringLiteral("UPDATE %1 AS A SET %2 FROM %3 WHERE L.%4 = A.%4 AND A.%4 IN (SELECT ID FROM %5)")
                          .arg(archived, sets.join(QStringLiteral(", ")), live, K, m_link.keys()));
        m_out.rowsWritten += updated;
        if (updated == changed)
            return;
        m_out.rowsWritten += m_link.exec(
            QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4 WHERE L.%5 IN (SELECT ID FROM %6)%7")
                .arg(archived, list, fromLive.join(QStringLiteral(", ")), live, K, m_link.keys(),
                     updated == 0 ? QString()
                                  : QStringLiteral(" AND L.%1 NOT IN (SELECT %1 FROM %2)").arg(K, archived)));
    }

    // A register's old rows give up a code that a live row uses now
    // (logged: the condition on the live keys looked at).
    void giveUpOldCodes(const TablePlan& t, const QStringList& names, const QString& logged)
    {
        const QString K = m_link.quote(t.key);
        for (const QString& code : t.codeColumns) {
            if (!names.contains(code, Qt::CaseInsensitive))
                continue;
            const QString C = m_link.quote(code);
            m_out.rowsWritten += m_link.exec(
                QStringLiteral("UPDATE %1 SET %2 = %2 || ' (' || %3 || ')' WHERE %3 NOT IN "
                               "(SELECT %3 FROM %4) AND %2 IN (SELECT %2 FROM %4 WHERE %2 IS NOT NULL%5)")
                    .arg(m_link.archived(t.table), C, K, m_link.live(t.table), logged));
        }
    }

    // The last key of the slice of a table compared whole that begins
    // after `after`: the key kSyncSliceRows live rows on; none when fewer
    // rows are left (the slice goes to the last key) or the key is no number.
    std::optional<qlonglong> sliceEnd(const TablePlan& t, const std::optional<qlonglong>& after)
    {
        const QString K = m_link.quote(t.key);
        const ds::ResultSet rs = m_link.query(
            QStringLiteral("SELECT L.%1 FROM %2 L WHERE 1 = 1%3 ORDER BY L.%1 LIMIT 1 OFFSET %4")
                .arg(K, m_link.live(t.table), after ? QStringLiteral(" AND L.%1 > %2").arg(K).arg(*after) : QString())
                .arg(kSyncSliceRows - 1));
        bool number = false;
        const qlonglong end = rs.empty() ? 0 : rs.rows[0][0].toLongLong(&number);
        if (!number)
            return std::nullopt;
        return end;
    }

    // "column = L.column" for each column (key aside) whose value differs
    // between a live row and its archive copy among the keys gathered
    // (m_link.keys(); the new rows have no copy and count for nothing here).
    QStringList differingColumns(const TablePlan& t, const std::vector<ds::archive::DeclaredColumn>& columns,
                                 const QStringList& same)
    {
        QStringList names, differs;
        for (const auto& c : columns)
            if (c.name.compare(t.key, Qt::CaseInsensitive) != 0)
                names << m_link.quote(c.name);
        for (const QString& s : same)
            differs << QStringLiteral("max(CASE WHEN %1 THEN 0 ELSE 1 END)").arg(s);
        QStringList sets;
        if (differs.isEmpty())
            return sets;
        const ds::ResultSet rs = m_link.query(
            QStringLiteral("SELECT %1 FROM %2 A JOIN %3 L ON L.%4 = A.%4 WHERE A.%4 IN (SELECT ID FROM %5)")
                .arg(differs.join(QStringLiteral(", ")), m_link.archived(t.table), m_link.live(t.table),
                     m_link.quote(t.key), m_link.keys()));
        for (qsizetype i = 0; i < names.size() && !rs.empty(); ++i)
            if (rs.rows[0][int(i)].toInt() != 0)
                sets << QStringLiteral("%1 = L.%1").arg(names[i]);
        return sets;
    }

    // The server's way: the changed rows' keys kept on the live side, put
    // beside the archive's rows and written over their copies by one UPDATE
    // ... FROM there (sent whole; the archive's own columns kept); then the
    // new rows sent by one batched insert, found by their keys alone.
    void copyOnServer(const TablePlan& t, const std::vector<ds::archive::DeclaredColumn>& columns, const QStringList& same,
                      QStringList where, const QString& keys)
    {
        const QString K = m_link.quote(t.key);
        const QString live = m_source + QStringLiteral(" L");
        const QString archived = m_link.archived(t.table);
        const QString read = archivedRows(t, keys);
        QStringList plain, fromLive, sets;
        for (const auto& c : columns) {
            plain << m_link.quote(c.name);
            fromLive << QStringLiteral("L.") + m_link.quote(c.name);
            if (c.name.compare(t.key, Qt::CaseInsensitive) != 0)
                sets << QStringLiteral("%1 = W.%1").arg(m_link.quote(c.name));
        }
        const QString list = plain.join(QStringLiteral(", "));
        const QString rows = fromLive.join(QStringLiteral(", "));
        if (where.isEmpty())
            where << QStringLiteral("TRUE");
        const QString also = where.join(QStringLiteral(" AND "));
        // The slice on the archive's side too: a range the route sends, so
        // a slice does not read the archive's table whole.
        const QString archivedSlice = inSlice(QStringLiteral("A.") + K);
        if (!same.isEmpty()) {
            const QString changed = m_link.workTable(QStringLiteral("qel_arc_changed"));
            m_link.exec(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS qel_arc_changed (ID bigint)"));
            m_link.exec(QStringLiteral("DELETE FROM %1").arg(changed));
            if (m_link.exec(
                    QStringLiteral(
                        "INSERT INTO %1 (ID) SELECT L.%2 FROM %3 JOIN %4 A ON A.%2 = L.%2 WHERE NOT (%5) AND %6%7")
                        .arg(changed, K, live, read, same.join(QStringLiteral(" AND ")), also, archivedSlice))
                > 0) {
                const QString beside = m_link.archiveRowsTable(columns);
                m_link.exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4 WHERE L.%5 IN (SELECT ID FROM %6)")
                                .arg(beside, list, rows, live, K, changed));
                m_out.rowsWritten += m_link.exec(QStringLiteral("UPDATE %1 A SET %2 FROM %3 W WHERE A.%4 = W.%4")
                                                     .arg(archived, sets.join(QStringLiteral(", ")), beside, K));
            }
        }
        m_out.rowsWritten += m_link.exec(
            QStringLiteral(
                "INSERT INTO %1 (%2) SELECT %3 FROM %4 WHERE NOT EXISTS (SELECT 1 FROM %5 A WHERE A.%6 = L.%6%8) "
                "AND %7")
                .arg(archived, list, rows, live, read, K, also, archivedSlice));
    }

    // The live rows the last table was copied from (quoted).
    const QString& copiedFrom() const { return m_source; }

    void writeLastSync(const QDate& today)
    {
        writeLiveOption(m_link, QStringLiteral("Archive"), QStringLiteral("LastSync"),
                        QString::number(dayNumber(today)));
    }

private:
    ds::archive::Link& m_link;
    SyncOutcome& m_out;
    QSet<QString> m_only;
    bool m_onlySome = false;
    QHash<QString, QString> m_triggers;   // folded name -> statement in the archive
    QString m_refsOf, m_refs;             // the table whose documents' keys were sent, and where
    QString m_source;                     // the live rows the table at hand is copied from (copy)
    Slice m_slice;  // the slice of the table at hand (copy)
    QStringList m_triggerOrder;
};

}  // namespace

namespace {

// An archive made before its own options lived below zero keeps them under
// keys the live database gives again: they move below every key there is.
void moveOwnOptionsApart(ds::archive::Link& link)
{
    const QString options = link.archived(QStringLiteral("QELOption"));
    const ds::ResultSet lowest = link.query(QStringLiteral("SELECT min(ID) FROM %1").arg(options));
    const qlonglong floor = lowest.empty() ? 0 : std::min<qlonglong>(lowest.rows[0][0].toLongLong(), 0);
    link.exec(QStringLiteral("UPDATE %1 SET ID = ? - ID WHERE ID > 0 AND NOT %2")
                  .arg(options, sharedOptionsCondition(QString())),
              {QVariant(floor)});
}

}  // namespace

void writeLiveOption(ds::archive::Link& link, const QString& category, const QString& name, const QString& value)
{
    const ds::Binds b = {QVariant(value), QVariant(category), QVariant(name)};
    const QString options = link.live(QStringLiteral("QELOption"));
    if (link.exec(QStringLiteral("UPDATE %1 SET OptValue = ? WHERE Category = ? AND Name = ? AND IDQELUser = 0").arg(options), b) == 0)
        link.exec(QStringLiteral("INSERT INTO %1 (OptValue, Category, Name, IDQELUser) VALUES (?, ?, ?, 0)").arg(options), b);
}

int32_t dayNumber(const QDate& date)
{
    return int32_t(QDate(1899, 12, 30).daysTo(date));
}

SyncOutcome synchronise(ds::archive::Link& link, const ds::Schema& schema, const QDate& today,
                        const SyncProgress& progress)
{
    SyncOutcome out;
    const Plan plan = planFor(schema);
    const int steps = int(plan.tables.size()) * 2 + 2;
    int step = 0;
    auto tell = [&](const QString& table) {
        if (progress && !progress(++step, steps, table))
            throw Cancelled{};
    };
    // The same step told again, between the slices of a table.
    auto turn = [&](const QString& table) {
        if (progress && !progress(step, steps, table))
            throw Cancelled{};
    };
    const QString version = QStringLiteral("SELECT Value FROM %1 WHERE Name = 'StructureVersion'");
    const ds::ResultSet liveVersion = link.query(version.arg(link.live(QStringLiteral("QELDBInfo"))));
    const ds::ResultSet archiveVersion = link.query(version.arg(link.archived(QStringLiteral("QELDBInfo"))));
    if (liveVersion.empty() || archiveVersion.empty() || liveVersion.rows[0][0].toString() != archiveVersion.rows[0][0].toString()) {
        out.result = SyncOutcome::OutOfDate;
        return out;
    }
    Run run(link, out);
    ChangeLog changes(link, plan);
    // The triggers off and each table's structure checked: inside the run's
    // transaction on SQLite; on a server on the archive's own connection
    // first, so that the rows' transaction imports the archive as it is.
    const bool apart = link.separateArchive();
    auto startLog = [&] {
        changes.start();
        if (changes.whole())
            run.onlyTriggersOn(changes.changedTables());
    };
    auto prepare = [&] {
        tell(QString());
        if (!apart)
            startLog();
        run.dropTriggers();
        for (const TablePlan& t : plan.tables) {
            out.table = t.table;
            tell(t.table);
            for (StructureChange& c : checkTable(link, t.table, true))
                out.structure.push_back(std::move(c));
        }
    };
    bool open = false;
    try {
        if (apart)
            prepare();
        link.begin();
        open = true;
        if (!apart)
            prepare();
        else
            startLog();   // the log taken with the rows, in their transaction
        link.clearKeys();
        moveOwnOptionsApart(link);
        bool stockChanged = !changes.whole();
        for (const TablePlan& t : plan.tables) {
            out.table = t.table;
            tell(t.table);
            if (t.mode == SyncMode::Skip)
                continue;
            int64_t logged = 0;
            const QString keys = changes.keysOf(t.table, &logged);
            if (logged == 0)
                continue;   // nothing of the table changed since the last run
            for (const char* stock : {"DDStoreDRow", "DBalanceStore", "QELOption"})
                stockChanged = stockChanged || t.table.compare(QLatin1String(stock), Qt::CaseInsensitive) == 0;
            if (keys.isEmpty()) {
                // Compared whole: slice by slice, the window given its turn
                // (and its Cancel read) after each.
                Run::Slice slice;
                do {
                    slice.upTo = run.sliceEnd(t, slice.after);
                    run.setSlice(slice);
                    run.copy(t, plan);
                    if (slice.upTo)
                        turn(t.table);
                    slice.after = slice.upTo;
                } while (slice.after);
                run.setSlice({});
            } else {
                run.copy(t, plan, keys);
            }
            if (const QString ready = run.documentsArchived(t, plan, sharedColumns(link, t.table)); !ready.isEmpty())
                changes.keepWaiting(t.table, t.key, QStringLiteral("NOT (") + ready + QLatin1Char(')'), keys, run.copiedFrom());
        }
        out.table.clear();
        link.clearKeys();
        if (stockChanged)
            rebuildStoreBalances(link, Side::Archive);
        changes.finish(out.rowsWritten > 0);
        run.makeTriggers();
        run.writeLastSync(today);
        tell(QString());
        link.commit();
        out.result = SyncOutcome::Done;
    } catch (const Cancelled&) {
        if (open)
            link.rollback();
        out = SyncOutcome{SyncOutcome::Cancelled, {}, {}, {}, 0};
    } catch (const Error& e) {
        if (open)
            link.rollback();
        out.result = SyncOutcome::Failed;
        out.error = e.description();
    }
    // Switched off apart from the rows: on again whatever the end.
    link.archiveTriggersOn();
    return out;
}

}  // namespace qel::admin::archive
