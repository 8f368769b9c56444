#include "admin/archive/archive_sync.h"

#include "admin/archive/archive_balances.h"
#include "admin/archive/archive_changes.h"
#include "admin/archive/archive_plan.h"
#include "components/dataserver/server/archive_link.h"
#include "platform/error.h"

#include <QtCore/QHash>
#include <QtCore/QSet>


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
    Run(ds::archive::Link& link, SyncOutcome& out) : l(link), out(out) {}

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
        if (l.separateArchive()) {
            l.archiveTriggersOff();
            // A copy of the live database carries the change log's triggers.
            l.dropArchiveTriggers(ChangeLog::triggerPrefix());
            return;
        }
        const ds::ResultSet rs = l.query(QStringLiteral("SELECT name, sql, tbl_name FROM %1.sqlite_master WHERE type = 'trigger'")
                                             .arg(l.quote(ds::archive::schemaName())));
        for (const auto& row : rs.rows) {
            if (!triggerOnCopied(row[2]))
                continue;
            if (!isChangeLogTrigger(row[0].toString())) {
                m_triggers.insert(row[0].toString().toCaseFolded(), ds::archive::intoArchive(row[1].toString()));
                m_triggerOrder << row[0].toString().toCaseFolded();
            }
            l.exec(QStringLiteral("DROP TRIGGER %1.%2").arg(l.quote(ds::archive::schemaName()), l.quote(row[0].toString())));
        }
    }

    // The live database's triggers, and the archive's own ones the live
    // database does not have, made in the archive.
    void makeTriggers()
    {
        if (l.separateArchive())
            return;   // after the transaction, whatever its end (synchronise)
        const ds::ResultSet rs = l.query(QStringLiteral("SELECT name, sql, tbl_name FROM main.sqlite_master WHERE type = 'trigger' "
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
                l.exec(sql);
    }

    // True for the rows whose references to documents the archive holds
    // (empty: the table has none).
    // On the server with logged keys the archive's documents are read
    // through a table of the documents those rows refer to (sendRefs), so
    // only theirs come back.
    QString documentsArchived(const TablePlan& t, const Plan& plan, const QStringList& columns) const
    {
        const QString key = l.quote(plan.find(plan.documentTable)->key);
        const QString documents =
            m_refsOf.compare(t.table, Qt::CaseInsensitive) == 0 && !m_refs.isEmpty()
                ? QStringLiteral("(SELECT G.%1 FROM %2 G JOIN %3 R ON R.ID = G.%1) D").arg(key, l.archived(plan.documentTable), m_refs)
                : l.archived(plan.documentTable);
        QStringList where;
        for (const QString& ref : t.documentRefs)
            if (columns.contains(ref, Qt::CaseInsensitive))
                where << QStringLiteral("(L.%1 IS NULL OR L.%1 = 0 OR L.%1 IN (SELECT %2 FROM %3))").arg(l.quote(ref), key, documents);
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
                            .arg(l.quote(ref), rows, l.quote(t.key), keys);
        if (refs.isEmpty())
            return;
        m_refs = l.archiveRowsTable({{QStringLiteral("ID"), QStringLiteral("integer"), false}});
        l.exec(QStringLiteral("INSERT INTO %1 (ID) SELECT DISTINCT R FROM (%2) X (R)").arg(m_refs, refs.join(QStringLiteral(" UNION ALL "))));
    }

    // The server: the logged keys sent to the archive's keys table, through
    // which the archive's rows of them are read (a join of two foreign
    // tables goes to the archive whole: only those rows come back).
    void sendKeys(const QString& keys)
    {
        l.clearKeys();
        l.exec(QStringLiteral("INSERT INTO %1 (ID) %2").arg(l.keys(), keys));
    }
    // The archive's rows of a table a statement reads: on the server with
    // logged keys only theirs, read once (keptArchived), else the table.
    QString archivedRows(const TablePlan& t, const QString& keys) const
    {
        if (!l.separateArchive() || keys.isEmpty())
            return l.archived(t.table);
        return l.workTable(kArchivedRows);
    }

    // The server with logged keys: the rows of those keys read once from
    // each side into work tables of the session, which the run's statements
    // then join. Every statement would otherwise read them again: the
    // archive's through the route, and the live table whole, since the
    // planner prefers a scan of it to a few thousand lookups by key.
    // The live rows' table, quoted (the archive's: archivedRows).
    QString keptLive(const TablePlan& t, const QString& keys)
    {
        l.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(l.workTable(kLiveRows)));
        // A lateral lookup by key (OFFSET 0 keeps it a lookup) rather than a join.
        l.exec(QStringLiteral("CREATE TEMP TABLE %1 AS SELECT X.* FROM (%2) K (ID) CROSS JOIN LATERAL "
                              "(SELECT * FROM %3 L WHERE L.%4 = K.ID OFFSET 0) X")
                   .arg(l.quote(kLiveRows), keys, l.live(t.table), l.quote(t.key)));
        l.exec(QStringLiteral("ANALYZE %1").arg(l.workTable(kLiveRows)));
        return l.workTable(kLiveRows);
    }
    void keptArchived(const TablePlan& t)
    {
        l.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(l.workTable(kArchivedRows)));
        l.exec(QStringLiteral("CREATE TEMP TABLE %1 AS SELECT A0.* FROM %2 A0 JOIN %3 W0 ON W0.ID = A0.%4")
                   .arg(l.quote(kArchivedRows), l.archived(t.table), l.keys(), l.quote(t.key)));
        l.exec(QStringLiteral("ANALYZE %1").arg(l.workTable(kArchivedRows)));
    }

    // Copies a table's new and changed rows; with keys (a sub-query) only
    // those rows are looked at, else every row.
    void copy(const TablePlan& t, const Plan& plan, const QString& keys = QString())
    {
        m_source = l.live(t.table);
        const std::vector<ds::archive::DeclaredColumn> columns = sharedDeclaredColumns(l, t.table);
        if (columns.empty())
            return;   // the live database lacks the table
        QStringList names, plain, fromLive;
        for (const auto& c : columns) {
            names << c.name;
            plain << l.quote(c.name);
            fromLive << QStringLiteral("L.") + l.quote(c.name);
        }
        const QString K = l.quote(t.key);
        const QString list = plain.join(QStringLiteral(", "));
        // The live rows looked at: on the server with logged keys theirs, kept apart.
        QString source = l.live(t.table);
        if (l.separateArchive() && !keys.isEmpty()) {
            source = keptLive(t, keys);
            sendKeys(keys);
            keptArchived(t);
            sendRefs(t, names, keys, source);
        }
        m_source = source;
        const QString live = source + QStringLiteral(" L");
        const QString archived = l.archived(t.table);
        // Restricts a statement to the logged keys.
        auto logged = [&](const QString& column) {
            return keys.isEmpty() ? QString() : QStringLiteral(" AND %1 IN (%2)").arg(column, keys);
        };

        if (t.mode == SyncMode::AddMissing) {
            out.rowsWritten += l.exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4 WHERE L.%5 NOT IN (SELECT %5 FROM %1)%6")
                                          .arg(archived, list, fromLive.join(QStringLiteral(", ")), live, K,
                                               logged(QStringLiteral("L.") + K)));
            return;
        }

        // A register's old rows give up a code that a live row uses now.
        for (const QString& code : t.codeColumns) {
            if (!names.contains(code, Qt::CaseInsensitive))
                continue;
            const QString C = l.quote(code);
            out.rowsWritten += l.exec(QStringLiteral("UPDATE %1 SET %2 = %2 || ' (' || %3 || ')' WHERE %3 NOT IN "
                                                     "(SELECT %3 FROM %4) AND %2 IN (SELECT %2 FROM %4 WHERE %2 IS NOT NULL%5)")
                                          .arg(archived, C, K, l.live(t.table), logged(K)));
        }

        // A document's rows deleted live, while the document lives: their
        // keys gathered, then deleted by one statement.
        if (!t.heads.empty()) {
            QStringList owned;
            for (const Head& h : t.heads)
                owned << QStringLiteral("A.%1 IN (SELECT %2 FROM %3)")
                             .arg(l.quote(h.column), l.quote(plan.find(h.table) ? plan.find(h.table)->key : QStringLiteral("ID")),
                                  l.live(h.table));
            // NOT EXISTS: a few logged keys are looked up, not every live key
            // read (the live rows of the logged keys are all in the source).
            const QString gone = QStringLiteral("SELECT A.%1 FROM %2 A WHERE NOT EXISTS (SELECT 1 FROM %3 X WHERE X.%1 = A.%1) AND (%4)%5")
                                     .arg(K, archivedRows(t, keys), source, owned.join(QStringLiteral(" OR ")),
                                          logged(QStringLiteral("A.") + K));
            if (!l.separateArchive() || keys.isEmpty()) {
                l.clearKeys();
                if (l.exec(QStringLiteral("INSERT INTO %1 (ID) %2").arg(l.keys(), gone)) > 0)
                    out.rowsWritten += l.deleteArchivedByKeys(t.table, t.key);
            } else {
                // The archive's rows were kept apart: the keys of those
                // gone are gathered here, then sent.
                const QString held = l.workTable(QStringLiteral("qel_arc_gone"));
                l.exec(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS qel_arc_gone (ID bigint PRIMARY KEY)"));
                l.exec(QStringLiteral("DELETE FROM %1").arg(held));
                if (l.exec(QStringLiteral("INSERT INTO %1 (ID) %2").arg(held, gone)) > 0) {
                    l.clearKeys();
                    l.exec(QStringLiteral("INSERT INTO %1 (ID) SELECT ID FROM %2").arg(l.keys(), held));
                    out.rowsWritten += l.deleteArchivedByKeys(t.table, t.key);
                }
            }
        }

        // New and changed rows: compared column by column, texts by their characters.
        QStringList same;
        for (const auto& c : columns)
            if (c.name.compare(t.key, Qt::CaseInsensitive) != 0)
                same << l.same(QStringLiteral("L.") + l.quote(c.name), QStringLiteral("A.") + l.quote(c.name), c);
        // What the live rows must meet besides differing.
        QStringList where;
        if (t.ownOptions)
            where << sharedOptionsCondition(QStringLiteral("L"));
        if (const QString ready = documentsArchived(t, plan, names); !ready.isEmpty())
            where << ready;
        if (!keys.isEmpty())
            where << QStringLiteral("L.%1 IN (%2)").arg(K, keys);
        if (l.separateArchive()) {
            copyOnServer(t, columns, same, where, keys);
            return;
        }
        where.prepend(same.isEmpty() ? QStringLiteral("A.%1 IS NULL").arg(K)
                                     : QStringLiteral("(A.%1 IS NULL OR NOT (%2))").arg(K, same.join(QStringLiteral(" AND "))));
        l.clearKeys();
        const int64_t changed = l.exec(QStringLiteral("INSERT INTO %1 (ID) SELECT L.%2 FROM %3 LEFT JOIN %4 A ON A.%2 = L.%2 WHERE %5")
                                           .arg(l.keys(), K, live, archived, where.join(QStringLiteral(" AND "))));
        if (changed == 0)
            return;
        // Changed rows in place (each page written once, the archive's own
        // columns kept), then the new ones. Only the columns that differ in
        // some changed row are set: SQLite writes an index's entries again
        // whenever a column of it is set, even to the value it holds.
        const QStringList sets = differingColumns(t, columns, same);
        const int64_t updated =
            sets.isEmpty() ? 0
                           : l.exec(QStringLiteral("UPDATE %1 AS A SET %2 FROM %3 WHERE L.%4 = A.%4 AND A.%4 IN (SELECT ID FROM %5)")
                                        .arg(archived, sets.join(QStringLiteral(", ")), live, K, l.keys()));
        out.rowsWritten += updated;
        if (updated == changed)
            return;
        out.rowsWritten += l.exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4 WHERE L.%5 IN (SELECT ID FROM %6)%7")
                                      .arg(archived, list, fromLive.join(QStringLiteral(", ")), live, K, l.keys(),
                                           updated == 0 ? QString() : QStringLiteral(" AND L.%1 NOT IN (SELECT %1 FROM %2)").arg(K, archived)));
    }

    // "column = L.column" for each column (key aside) whose value differs
    // between a live row and its archive copy among the keys gathered
    // (l.keys(); the new rows have no copy and count for nothing here).
    QStringList differingColumns(const TablePlan& t, const std::vector<ds::archive::DeclaredColumn>& columns,
                                 const QStringList& same)
    {
        QStringList names, differs;
        for (const auto& c : columns)
            if (c.name.compare(t.key, Qt::CaseInsensitive) != 0)
                names << l.quote(c.name);
        for (const QString& s : same)
            differs << QStringLiteral("max(CASE WHEN %1 THEN 0 ELSE 1 END)").arg(s);
        QStringList sets;
        if (differs.isEmpty())
            return sets;
        const ds::ResultSet rs = l.query(QStringLiteral("SELECT %1 FROM %2 A JOIN %3 L ON L.%4 = A.%4 WHERE A.%4 IN (SELECT ID FROM %5)")
                                             .arg(differs.join(QStringLiteral(", ")), l.archived(t.table), l.live(t.table),
                                                  l.quote(t.key), l.keys()));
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
        const QString K = l.quote(t.key);
        const QString live = m_source + QStringLiteral(" L");
        const QString archived = l.archived(t.table);
        const QString read = archivedRows(t, keys);
        QStringList plain, fromLive, sets;
        for (const auto& c : columns) {
            plain << l.quote(c.name);
            fromLive << QStringLiteral("L.") + l.quote(c.name);
            if (c.name.compare(t.key, Qt::CaseInsensitive) != 0)
                sets << QStringLiteral("%1 = W.%1").arg(l.quote(c.name));
        }
        const QString list = plain.join(QStringLiteral(", "));
        const QString rows = fromLive.join(QStringLiteral(", "));
        if (where.isEmpty())
            where << QStringLiteral("TRUE");
        const QString also = where.join(QStringLiteral(" AND "));
        if (!same.isEmpty()) {
            const QString changed = l.workTable(QStringLiteral("qel_arc_changed"));
            l.exec(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS qel_arc_changed (ID bigint)"));
            l.exec(QStringLiteral("DELETE FROM %1").arg(changed));
            if (l.exec(QStringLiteral("INSERT INTO %1 (ID) SELECT L.%2 FROM %3 JOIN %4 A ON A.%2 = L.%2 WHERE NOT (%5) AND %6")
                           .arg(changed, K, live, read, same.join(QStringLiteral(" AND ")), also))
                > 0) {
                const QString beside = l.archiveRowsTable(columns);
                l.exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4 WHERE L.%5 IN (SELECT ID FROM %6)")
                           .arg(beside, list, rows, live, K, changed));
                out.rowsWritten += l.exec(QStringLiteral("UPDATE %1 A SET %2 FROM %3 W WHERE A.%4 = W.%4")
                                              .arg(archived, sets.join(QStringLiteral(", ")), beside, K));
            }
        }
        out.rowsWritten += l.exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4 WHERE NOT EXISTS (SELECT 1 FROM %5 A WHERE A.%6 = L.%6) "
                                                 "AND %7")
                                      .arg(archived, list, rows, live, read, K, also));
    }

    // The live rows the last table was copied from (quoted).
    const QString& copiedFrom() const { return m_source; }

    void writeLastSync(const QDate& today)
    {
        writeLiveOption(l, QStringLiteral("Archive"), QStringLiteral("LastSync"), QString::number(dayNumber(today)));
    }

private:
    ds::archive::Link& l;
    SyncOutcome& out;
    QSet<QString> m_only;
    bool m_onlySome = false;
    QHash<QString, QString> m_triggers;   // folded name -> statement in the archive
    QString m_refsOf, m_refs;             // the table whose documents' keys were sent, and where
    QString m_source;                     // the live rows the table at hand is copied from (copy)
    QStringList m_triggerOrder;
};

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
            run.copy(t, plan, keys);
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
