/*
 * Turns a backup file, a server place and a dump role into two job descriptions; nothing here runs
 * or stores them. planFor takes place and role from a live connection and hands them to plan,
 * which composes for each job a shell script (dumpStep) and an SQL script (recordStep) around the
 * same target name. Both scripts are plain text, so a name must pass through shellQuoted or
 * sqlLiteral where it is inserted.
 */
#include "admin/database/backup_jobs.h"

#include "admin/database/pg_backup.h"
#include "admin/database/pg_tools.h"
#include "components/dataserver/core/errors.h"
#include "components/dataserver/core/session.h"

namespace qel::admin::backupjobs {

QString shellQuoted(const QString& text)
{
    QString out = text;
    // Single quotes know no escape in the shell, so the quoting is closed, an escaped quote added
    // and the quoting reopened: it's becomes 'it'\''s'.
    out.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + out + QLatin1Char('\'');
}

QString sqlLiteral(const QString& text)
{
    QString out = text;
    // Doubling is enough only while a backslash is an ordinary character, which is why recordStep
    // switches standard_conforming_strings on first.
    out.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + out + QLatin1Char('\'');
}

QString jobName(const QString& tag, const QString& database)
{
    // Jobs are replaced by name, so with a changed pattern the jobs of the old name would stay
    // beside the new ones.
    return QStringLiteral("QEL backup %1 - %2").arg(tag, database);
}

namespace {

// pg_dump into a temporary name beside the file, renamed when complete.
QString dumpStep(const QString& database, const QString& target, const ds::QELConnect::ServerPlace& place,
                 const QString& role)
{
    pgtools::Params params;
    if (!place.socketFolder.isEmpty())
        params.emplace_back(QStringLiteral("host"), place.socketFolder);
    if (!place.port.isEmpty())
        params.emplace_back(QStringLiteral("port"), place.port);
    params.emplace_back(QStringLiteral("dbname"), database);
    const QString program =
        place.programFolder.isEmpty() ? QStringLiteral("pg_dump") : place.programFolder + QStringLiteral("/pg_dump");
    const QString part = target + QStringLiteral(".part");
    const qsizetype slash = target.lastIndexOf(QLatin1Char('/'));
    // /srv/qel.EKR gives /srv; a bare name gives the current folder, which mkdir -p accepts as
    // already there.
    const QString folder = slash > 0 ? target.left(slash) : QStringLiteral(".");
    // The && chain ends at the first failure, so mv is not reached after a failed dump. With
    // --no-password pg_dump fails instead of waiting for an answer nobody can type. All seven
    // texts go in by one arg call, since chained calls would also replace a %2 inside a file name.
    return QStringLiteral("#!/bin/sh\nmkdir -p -- %1 && %2 --format=custom --no-password %3 %4 %5 && mv -f -- %6 %7\n")
        .arg(shellQuoted(folder), shellQuoted(program), shellQuoted(QStringLiteral("--role=") + role),
             shellQuoted(QStringLiteral("--file=") + part),
             shellQuoted(QStringLiteral("--dbname=") + pgtools::connectionString(params)), shellQuoted(part),
             shellQuoted(target));
}

// The backup recorded as the program records its own: a row of the backup
// log and the options Backup/LastBackupTime (ISO 8601), LastBackup and
// LastBackupFile, each made when missing.
QString recordStep(const QString& target)
{
    const QString file = sqlLiteral(target);
    QString sql = QStringLiteral(
                      "SET standard_conforming_strings = on;\n"
                      "INSERT INTO qelbackuplog (finished, filename, kind, username) "
                      "VALUES (LOCALTIMESTAMP(0), %1, 'pgagent', 'pgAgent');\n")
                      .arg(file);
    // The values enter the SQL as they stand: the time is an expression to evaluate, the file
    // already a literal.
    const std::pair<const char*, QString> options[] = {
        {"LastBackupTime", QStringLiteral("pg_catalog.to_char(LOCALTIMESTAMP(0), 'YYYY-MM-DD\"T\"HH24:MI:SS')")},
        {"LastBackup", file},
        {"LastBackupFile", file},
    };
    for (const auto& [name, value] : options) {
        const QString where =
            QStringLiteral("COALESCE(idqeluser, 0) = 0 AND category = 'Backup' AND name = '%1'").arg(QLatin1String(name));
        // The UPDATE changes nothing when the row is missing, and the INSERT then adds it, so
        // repeated runs keep one row. A null user counts as 0 in the condition, so such a row is
        // updated too.
        sql += QStringLiteral("UPDATE qeloption SET optvalue = %1 WHERE %2;\n").arg(value, where);
        sql += QStringLiteral("INSERT INTO qeloption (idqeluser, category, name, optvalue) SELECT 0, 'Backup', '%1', %2 "
                              "WHERE NOT EXISTS (SELECT 1 FROM qeloption WHERE %3);\n")
                   .arg(QLatin1String(name), value, where);
    }
    return sql;
}

}  // namespace

std::vector<ds::QELConnect::ScheduledJob> plan(const QString& file, const ds::QELConnect::ServerPlace& place,
                                               const QString& dumpRole)
{
    const QString& database = place.database;
    struct Night {
        const char* tag;
        std::vector<bool> weekdays;   // from Sunday
    };
    // No day is set in both lists, so the jobs never start on the same night; Monday (index 1) is
    // in neither.
    const Night nights[] = {
        {"EKR", {false, false, true, false, true, false, true}},   // Tuesday, Thursday, Saturday
        {"TNL", {true, false, false, true, false, true, false}},   // Sunday, Wednesday, Friday
    };
    std::vector<ds::QELConnect::ScheduledJob> jobs;
    for (const Night& n : nights) {
        const QString target = file + QLatin1Char('.') + QLatin1String(n.tag);
        ds::QELConnect::ScheduledJob job;
        job.name = jobName(QLatin1String(n.tag), database);
        job.category = kCategory;
        // The dump is a shell step and names no database; the record is SQL and must run in the
        // database whose log it fills.
        job.steps.push_back({QStringLiteral("Step 1"), true, dumpStep(database, target, place, dumpRole), QString()});
        job.steps.push_back({QStringLiteral("Step 2"), false, recordStep(target), database});
        job.minutes.assign(60, false);
        job.minutes[0] = true;
        job.hours.assign(24, false);
        job.hours[1] = true;
        job.weekdays = n.weekdays;
        jobs.push_back(std::move(job));
    }
    return jobs;
}

std::vector<ds::QELConnect::ScheduledJob> planFor(const QString& file, ds::QELConnect& connection)
{
    const auto s = connection.session();
    if (!s)
        ds::fail(ds::err::NotConnected);
    s->requireAdmin();
    const QString role = pgbackup::dumpRole(
        [&s](const QString& sql) {
            const ds::ResultSet r = s->query(sql);
            return r.rows.empty() ? QString() : r.rows.front().at(0).toString();
        },
        pgbackup::Dumper::JobAgent);
    // Stops here rather than writing a script with an empty --role= that would fail only at night.
    if (role.isEmpty())
        ds::fail(ds::err::CommandError, QStringLiteral("the role the nightly backup works as was not found"));
    return plan(file, connection.serverPlace(), role);
}

}  // namespace qel::admin::backupjobs
