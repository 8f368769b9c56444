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
    QString documentsArchived(const TablePlan& t, const Plan& plan, const QStringList& columns) const
    {
        QStringList where;
        for (const QString& ref : t.documentRefs)
            if (columns.contains(ref, Qt::CaseInsensitive))
                where << QStringLiteral("(L.%1 IS NULL OR L.%1 = 0 OR L.%1 IN (SELECT %2 FROM %3))")
                             .arg(l.quote(ref), l.quote(plan.find(plan.documentTable)->key),
                                  l.archived(plan.documentTable));
        return where.join(QStringLiteral(" AND "));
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
    // logged keys only theirs (sendKeys), else the table.
    QString archivedRows(const TablePlan& t, const QString& keys) const
    {
        if (!l.separateArchive() || keys.isEmpty())
            return l.archived(t.table);
        return QStringLiteral("(SELECT A0.* FROM %1 A0 JOIN %2 W0 ON W0.ID = A0.%3)").arg(l.archived(t.table), l.keys(), l.quote(t.key));
    }

    // Copies a table's new and changed rows; with keys (a sub-query) only
    // those rows are looked at, else every row.
    void copy(const TablePlan& t, const Plan& plan, const QString& keys = QString())
    {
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
        const QString live = l.live(t.table) + QStringLiteral(" L");
        const QString archived = l.archived(t.table);
        // Restricts a statement to the logged keys.
        auto logged = [&](const QString& column) {
            return keys.isEmpty() ? QString() : QStringLiteral(" AND %1 IN (%2)").arg(column, keys);
        };
        if (l.separateArchive() && !keys.isEmpty())
            sendKeys(keys);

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
            // NOT EXISTS: a few logged keys are looked up, not every live key read.
            const QString gone = QStringLiteral("SELECT A.%1 FROM %2 A WHERE NOT EXISTS (SELECT 1 FROM %3 X WHERE X.%1 = A.%1) AND (%4)%5")
                                     .arg(K, archivedRows(t, keys), l.live(t.table), owned.join(QStringLiteral(" OR ")),
                                          logged(QStringLiteral("A.") + K));
            if (!l.separateArchive() || keys.isEmpty()) {
                l.clearKeys();
                if (l.exec(QStringLiteral("INSERT INTO %1 (ID) %2").arg(l.keys(), gone)) > 0)
                    out.rowsWritten += l.deleteArchivedByKeys(t.table, t.key);
            } else {
                // The archive's rows were read through the keys table: the
                // keys of those gone are gathered here first.
                const QString held = l.workTable(QStringLiteral("qel_arc_gone"));
                l.exec(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS qel_arc_gone (ID bigint PRIMARY KEY)"));
                l.exec(QStringLiteral("DELETE FROM %1").arg(held));
                if (l.exec(QStringLiteral("INSERT INTO %1 (ID) %2").arg(held, gone)) > 0) {
                    l.clearKeys();
                    l.exec(QStringLiteral("INSERT INTO %1 (ID) SELECT ID FROM %2").arg(l.keys(), held));
                    out.rowsWritten += l.deleteArchivedByKeys(t.table, t.key);
                    sendKeys(keys);
                }
            }
        }

        // New and changed rows: compared column by column, texts by their characters.
        QStringList same;
        for (const auto& c : columns)
            if (c.name.compare(t.key, Qt::CaseInsensitive) != 0)
                same << l.same(QStringLiteral("L.") + l.quote(c.name), QStringLiteral("A.") + l.quote(c.name), c);
        QStringList where;
        where << (same.isEmpty() ? QStringLiteral("A.%1 IS NULL").arg(K)
                                 : QStringLiteral("(A.%1 IS NULL OR NOT (%2))").arg(K, same.join(QStringLiteral(" AND "))));
        if (t.ownOptions)
            where << sharedOptionsCondition(QStringLiteral("L"));
        if (const QString ready = documentsArchived(t, plan, names); !ready.isEmpty())
            where << ready;
        if (!keys.isEmpty())
            where << QStringLiteral("L.%1 IN (%2)").arg(K, keys);
        if (l.separateArchive()) {
            copyOnServer(t, columns, where.join(QStringLiteral(" AND ")), keys);
            return;
        }
        l.clearKeys();
        const int64_t changed = l.exec(QStringLiteral("INSERT INTO %1 (ID) SELECT L.%2 FROM %3 LEFT JOIN %4 A ON A.%2 = L.%2 WHERE %5")
                                           .arg(l.keys(), K, live, archived, where.join(QStringLiteral(" AND "))));
        if (changed == 0)
            return;
        // Changed rows in place (each page written once, the archive's own
        // columns kept), then the new ones.
        QStringList sets;
        for (const auto& c : columns)
            if (c.name.compare(t.key, Qt::CaseInsensitive) != 0)
                sets << QStringLiteral("%1 = L.%1").arg(l.quote(c.name));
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

    // The server's way: the keys of new and changed rows kept on the live
    // side, the new rows sent by one batched insert, the changed ones put
    // beside the archive's and written over their copies by one UPDATE ...
    // FROM there (sent whole; the archive's own columns kept).
    void copyOnServer(const TablePlan& t, const std::vector<ds::archive::DeclaredColumn>& columns, const QString& where,
                      const QString& keys)
    {
        const QString K = l.quote(t.key);
        const QString live = l.live(t.table) + QStringLiteral(" L");
        const QString archived = l.archived(t.table);
        QStringList plain, fromLive, sets;
        for (const auto& c : columns) {
            plain << l.quote(c.name);
            fromLive << QStringLiteral("L.") + l.quote(c.name);
            if (c.name.compare(t.key, Qt::CaseInsensitive) != 0)
                sets << QStringLiteral("%1 = W.%1").arg(l.quote(c.name));
        }
        const QString list = plain.join(QStringLiteral(", "));
        const QString rows = fromLive.join(QStringLiteral(", "));
        const QString found = l.workTable(QStringLiteral("qel_arc_found"));
        l.exec(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS qel_arc_found (ID bigint PRIMARY KEY, Fresh boolean NOT NULL)"));
        l.exec(QStringLiteral("DELETE FROM %1").arg(found));
        const int64_t changed = l.exec(QStringLiteral("INSERT INTO %1 (ID, Fresh) SELECT L.%2, A.%2 IS NULL FROM %3 LEFT JOIN %4 A "
                                                      "ON A.%2 = L.%2 WHERE %5")
                                           .arg(found, K, live, archivedRows(t, keys), where));
        if (changed == 0)
            return;
        const int64_t fresh = l.exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4 WHERE L.%5 IN (SELECT ID FROM %6 WHERE Fresh)")
                                         .arg(archived, list, rows, live, K, found));
        out.rowsWritten += fresh;
        if (fresh == changed || sets.isEmpty())
            return;
        const QString beside = l.archiveRowsTable(columns);
        l.exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4 WHERE L.%5 IN (SELECT ID FROM %6 WHERE NOT Fresh)")
                   .arg(beside, list, rows, live, K, found));
        out.rowsWritten += l.exec(QStringLiteral("UPDATE %1 A SET %2 FROM %3 W WHERE A.%4 = W.%4")
                                      .arg(archived, sets.join(QStringLiteral(", ")), beside, K));
    }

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
                changes.keepWaiting(t.table, t.key, QStringLiteral("NOT (") + ready + QLatin1Char(')'), keys);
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
