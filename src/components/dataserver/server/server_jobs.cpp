// The database server's side of scheduled backups: where its programs find
// it on its machine, and jobs of pgAgent written into its tables in the
// jobs' database through a connection of the same login. Every value is
// bound; pgAgent's own schema is named in full.
#include "components/dataserver/server/connection.h"

#include "components/dataserver/backends/pg_backend.h"
#include "components/dataserver/backends/pg_session.h"
#include "components/dataserver/core/database_kind.h"
#include "components/dataserver/core/errors.h"
#include "components/dataserver/core/session.h"

namespace qel::ds {

namespace {

// pgAgent's array text of booleans: "{t,f,...}".
QString boolArray(const std::vector<bool>& values, std::size_t size)
{
    QStringList out;
    for (std::size_t i = 0; i < size; ++i)
        out << (i < values.size() && values[i] ? QStringLiteral("t") : QStringLiteral("f"));
    return QLatin1Char('{') + out.join(QLatin1Char(',')) + QLatin1Char('}');
}

bool firstTrue(const ResultSet& r)
{
    return !r.rows.empty() && r.rows.front().at(0).toBool();
}

}  // namespace

QELConnect::ServerPlace QELConnect::serverPlace()
{
    Session& s = serverAdminSession();
    ServerPlace out;
    // pg_settings leaves out what the login may not read (the socket
    // folders need pg_read_all_settings): the programs then use their own.
    const ResultSet r = s.query(QStringLiteral(
        "SELECT pg_catalog.current_database(), "
        "(SELECT setting FROM pg_catalog.pg_settings WHERE name = 'port'), "
        "(SELECT setting FROM pg_catalog.pg_settings WHERE name = 'unix_socket_directories')"));
    if (!r.rows.empty()) {
        out.database = r.rows.front().at(0).toString();
        out.port = r.rows.front().at(1).toString();
        out.socketFolder = r.rows.front().at(2).toString().section(QLatin1Char(','), 0, 0).trimmed();
    }
    // The folder of the server's programs is shown to superusers only.
    if (firstTrue(s.query(QStringLiteral("SELECT pg_catalog.has_table_privilege('pg_catalog.pg_config', 'SELECT')")))) {
        const ResultSet bin = s.query(QStringLiteral("SELECT setting FROM pg_catalog.pg_config WHERE name = 'BINDIR'"));
        if (!bin.rows.empty())
            out.programFolder = bin.rows.front().at(0).toString();
    }
    return out;
}

QString QELConnect::jobsRefusal(const QString& jobDatabase)
{
    Session& s = serverAdminSession();
    std::unique_ptr<PgBackend> jobs;
    try {
        jobs = pg::backend(s).openOther(jobDatabase);
    } catch (const Error& e) {
        return e.description();
    }
    // Found through the catalogue, which names need no rights for. Adding a
    // job writes its steps and schedule, and pgAgent's trigger of the
    // schedule updates the job; the jobs replaced are deleted.
    const ResultSet r = jobs->query(QStringLiteral(
        "SELECT n.oid IS NOT NULL, pg_catalog.string_agg(x.privilege || ' ' || x.relation, ', ') FILTER (WHERE NOT "
        "COALESCE(pg_catalog.has_schema_privilege(n.oid, 'USAGE') AND pg_catalog.has_table_privilege(c.oid, x.privilege), false)) "
        "FROM (VALUES ('pga_job', 'INSERT'), ('pga_job', 'UPDATE'), ('pga_job', 'DELETE'), ('pga_jobstep', 'INSERT'), "
        "('pga_schedule', 'INSERT'), ('pga_jobclass', 'SELECT')) AS x (relation, privilege) "
        "LEFT JOIN pg_catalog.pg_namespace n ON n.nspname = 'pgagent' "
        "LEFT JOIN pg_catalog.pg_class c ON c.relnamespace = n.oid AND c.relname = x.relation "
        "GROUP BY n.oid"));
    if (r.rows.empty() || !r.rows.front().at(0).toBool())
        return QStringLiteral("the database %1 has no pgAgent (CREATE EXTENSION pgagent)").arg(jobDatabase);
    const QString missing = r.rows.front().at(1).toString();
    if (!missing.isEmpty())
        return QStringLiteral("the login may not add jobs to pgagent.pga_job in the database %1 (it lacks %2)")
            .arg(jobDatabase, missing);
    return QString();
}

void QELConnect::replaceJobs(const QString& jobDatabase, const std::vector<ScheduledJob>& jobs)
{
    Session& s = serverAdminSession();
    std::unique_ptr<PgBackend> b = pg::backend(s).openOther(jobDatabase);
    b->begin();
    try {
        for (const ScheduledJob& job : jobs) {
            // Steps, schedules and their logs go with the job.
            b->exec(QStringLiteral("DELETE FROM pgagent.pga_job WHERE jobname = ?"), {QVariant(job.name)});
            b->exec(QStringLiteral("INSERT INTO pgagent.pga_jobclass (jclname) SELECT CAST(? AS text) WHERE NOT EXISTS "
                                   "(SELECT 1 FROM pgagent.pga_jobclass WHERE jclname = ?)"),
                    {QVariant(job.category), QVariant(job.category)});
            const ResultSet made = b->query(
                QStringLiteral("INSERT INTO pgagent.pga_job (jobjclid, jobname, jobdesc, jobenabled) "
                               "SELECT jclid, ?, ?, true FROM pgagent.pga_jobclass WHERE jclname = ? RETURNING jobid"),
                {QVariant(job.name), QVariant(job.name), QVariant(job.category)});
            if (made.rows.empty())
                fail(err::CommandError, QStringLiteral("the job %1 was not added").arg(job.name));
            const QVariant id = made.rows.front().at(0);
            for (const JobStep& step : job.steps)
                b->exec(QStringLiteral("INSERT INTO pgagent.pga_jobstep (jstjobid, jstname, jstenabled, jstkind, jstcode, "
                                       "jstdbname, jstonerror) VALUES (?::integer, ?, true, ?, ?, ?, 'f')"),
                        {id, QVariant(step.name), QVariant(step.batch ? QStringLiteral("b") : QStringLiteral("s")),
                         QVariant(step.code), QVariant(step.batch ? QString() : step.database)});
            b->exec(QStringLiteral("INSERT INTO pgagent.pga_schedule (jscjobid, jscname, jscenabled, jscstart, jscminutes, "
                                   "jschours, jscweekdays, jscmonthdays, jscmonths) VALUES (?::integer, 'Schedule 1', true, "
                                   "pg_catalog.now(), ?::boolean[], ?::boolean[], ?::boolean[], ?::boolean[], ?::boolean[])"),
                    {id, QVariant(boolArray(job.minutes, 60)), QVariant(boolArray(job.hours, 24)),
                     QVariant(boolArray(job.weekdays, 7)), QVariant(boolArray({}, 32)), QVariant(boolArray({}, 12))});
        }
        b->commit();
    } catch (...) {
        // The reason of the failure is what the caller learns; a rollback
        // that fails too ends with the connection closed below.
        try {
            b->rollback();
        } catch (...) {
            qel::reportIgnoredError();
        }
        throw;
    }
}

}  // namespace qel::ds
