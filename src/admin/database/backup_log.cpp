/*
 * Copies backup log rows out of an open database and adds them to one that lacks them. read is
 * called before the database is replaced and carry afterwards; carry calls read again to see what
 * the log now holds. Errors raised by the queries do not reach the caller: read answers with an
 * empty list, carry with the error's text.
 */
#include "admin/database/backup_log.h"

#include "components/dataserver/server/connection.h"
#include "components/dataserver/server/params.h"
#include "platform/error.h"

#include <algorithm>

namespace qel::admin::backuplog {

std::vector<Entry> read(const ds::ServerPtr& server)
{
    std::vector<Entry> out;
    const auto c = server ? server->Connection() : nullptr;
    if (!c)
        return out;
    try {
        const ds::RowSet rows =
            c->readSql(QStringLiteral("SELECT Finished, FileName, Kind FROM QELBackupLog ORDER BY Finished, ID"));
        for (const auto& row : rows.rows) {
            const Variant& at = row.at(0);
            // An entry without a finishing time could be neither ordered nor compared, so it is
            // left out.
            if (at.isEmpty() || at.isNull())
                continue;
            out.push_back({dateTimeFromDate(at.toDouble()), row.at(1).toText().trimmed(), row.at(2).toText().trimmed()});
        }
    } catch (const Error&) {
        // An older database without the log: nothing to carry.
        out.clear();
    }
    return out;
}

QString carry(const ds::ServerPtr& server, std::vector<Entry> entries)
{
    const auto c = server ? server->Connection() : nullptr;
    if (!c)
        return QStringLiteral("no database is open");
    // Whole seconds are compared because the time is recorded below as ISO text without
    // milliseconds; 01:00:05.200 and 01:00:05.000 are the same backup.
    auto same = [](const Entry& a, const Entry& b) {
        return a.file == b.file && a.finished.toSecsSinceEpoch() == b.finished.toSecsSinceEpoch();
    };
    std::vector<Entry> held = read(server);
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.finished < b.finished; });
    try {
        for (const Entry& e : entries) {
            if (e.file.isEmpty() || !e.finished.isValid()
                || std::any_of(held.begin(), held.end(), [&](const Entry& h) { return same(h, e); }))
                continue;
            ds::ParamsPtr p = server->NewParams();
            p->setItem(QStringLiteral("FileName"), e.file);
            p->setItem(QStringLiteral("Kind"), e.kind);
            p->setItem(QStringLiteral("Finished"), e.finished.toString(Qt::ISODate));
            c->RunFunction(QStringLiteral("RecordBackup"), p);
            // Counted as held from now on, so a duplicate later in the list is not recorded twice.
            held.push_back(e);
        }
    } catch (const Error& e) {
        return e.description();
    }
    return QString();
}

}  // namespace qel::admin::backuplog
