// The live rows changed since the archive was last brought up to date, so a
// synchronisation reads those and not every row. Triggers of the live
// database (made by the first synchronisation, one per copied table and
// statement kind) note the table and key of every row inserted, changed or
// deleted, whoever writes: this program, another client or any other program
// that writes the file. A run reads the log only when it is whole since the
// last run: the log table and every trigger there, and the mark the last run
// left in the live database equal to the one it left in the archive (a
// restored older live database, or another archive, carries another mark).
// Otherwise every row is compared, as the first run does, and the log starts
// afresh in the same transaction. The same on PostgreSQL, where the
// triggers are statement triggers of one function (archive_changes.cpp).
#pragma once

#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <cstdint>

namespace qel::ds::archive {
class Link;
}

namespace qel::admin::archive {

struct Plan;

class ChangeLog {
public:
    ChangeLog(ds::archive::Link& link, const Plan& plan);

    // True when the run may read the log.
    bool whole() const { return m_whole; }

    // Inside the run's transaction, before any copy: the logged keys set
    // aside and the log emptied, or the log and its triggers made.
    void start();
    // The tables with logged rows (folded names), once started.
    QSet<QString> changedTables();
    // The logged keys of a table as a sub-query of one column, or empty when
    // every row is compared. 0 keys: nothing of the table changed.
    QString keysOf(const QString& table, int64_t* count);
    // Rows of a table that the run could not copy yet (the condition over L
    // is true for them) are logged again for the next run; they are read
    // from `rows` (quoted; the live table when empty), which holds the live
    // rows of the keys or more.
    void keepWaiting(const QString& table, const QString& key, const QString& waiting, const QString& keys,
                     const QString& rows = QString());
    // The mark in both databases at the end of the run: a new one when the
    // run wrote to the archive or read every row.
    void finish(bool wrote);

    // The log's names in the live database (the table, the triggers' prefix).
    static QString tableName();
    static QString triggerPrefix();

private:
    QStringList expectedTriggers() const;
    void makePgTriggers();

    ds::archive::Link& l;
    const Plan& plan;
    bool m_sqlite = false;
    bool m_pg = false;
    QSet<QString> m_present;   // the log's triggers found (folded; table/name on the server)
    bool m_whole = false;
    QString m_mark;   // the last run's, when the log is whole
};

}  // namespace qel::admin::archive
