// Scheduled backups of a database on a server: two weekly jobs of pgAgent,
// the server's job agent, at 01:00 on alternate nights (Tuesday, Thursday
// and Saturday; Sunday, Wednesday and Friday), so that the server always
// holds two backups of different nights. Each job's first step runs pg_dump
// on the server's machine into a file of its own (written under a temporary
// name and renamed, so a failed run leaves the last one whole); its second
// records the backup in the database's backup log and options. The dump
// works as a role chosen when the jobs are written (pgbackup::dumpRole), so
// that the agent's login, usually a superuser, does not write the archive
// login's password into the file. Every name
// typed is quoted for the shell or SQL it goes into. The jobs are written
// by the data server as the logged-on login (replaceJobs), replacing the
// jobs of the same names in one transaction.
#pragma once

#include "components/dataserver/server/connection.h"

#include <QtCore/QString>

#include <vector>

namespace qel::admin::backupjobs {

// Text as one word of the shell: in single quotes, a quote as '\''.
QString shellQuoted(const QString& text);
// Text as an SQL string literal (standard strings): a quote doubled.
QString sqlLiteral(const QString& text);

// "QEL backup EKR - <database>" and "QEL backup TNL - <database>".
QString jobName(const QString& tag, const QString& database);

// The two jobs for the place's database and the backup file (each job writes the
// file with its own suffix ".EKR" or ".TNL"), pg_dump reaching the server
// as its machine sees it and working as dumpRole (pgbackup::dumpRole).
std::vector<ds::QELConnect::ScheduledJob> plan(const QString& file, const ds::QELConnect::ServerPlace& place,
                                               const QString& dumpRole);

// The jobs for the connection's database (administrators): its place and
// the role the agent's dump works as, read from the catalogue now. Throws
// when the role cannot be read.
std::vector<ds::QELConnect::ScheduledJob> planFor(const QString& file, ds::QELConnect& connection);

// The options category and names the jobs and the dialog keep.
inline const QString kCategory = QStringLiteral("QEL Maintenance");
// The database pgAgent keeps its jobs in, unless the option Backup/JobDatabase names another.
inline const QString kDefaultJobDatabase = QStringLiteral("postgres");

}  // namespace qel::admin::backupjobs
