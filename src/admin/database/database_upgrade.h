// The upgrade of an older database, run by the logon's guard once the
// administrator agreed and the server is connected in upgrade mode: a file
// database is first copied beside itself (a dated safety copy, recorded as
// the database's last backup), then the data server's UpgradeStructure
// brings the structure, the system rows and the stored queries up to date
// and stores the program's version, and the template's forms and shortcuts
// that the database lacks are added (addTemplateForms), all in one
// transaction, so a failing step leaves the database at its version. The
// backup rule of a database server (a backup recorded today) is read here
// too.
#pragma once

#include "components/dataserver/server/server.h"

#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QString>

namespace qel::admin::upgrade {

// Where the safety copy of a database file goes before its upgrade: the
// file's folder, "<name>-before-upgrade-<yyyyMMdd-HHmmss>.<suffix>", with
// "-2", "-3", ... before the suffix while that name is taken.
QString safetyCopyPath(const QString& databaseFile, const QDateTime& at);

// The time of the database's last recorded backup: the newest row of the
// backup log ("LastBackup") or Backup/LastBackupTime (ISO 8601, or the older
// "dd.MM.yyyy hh:mm:ss" and "dd.MM.yyyy"), the later of them; invalid when
// none is recorded or the text is not a time.
QDateTime lastBackup(const ds::ServerPtr& server);
QDateTime parseBackupTime(const QString& text);

// Upgrades the database the server is connected to (in upgrade mode).
// databaseFile: the file of a file database (its safety copy is made
// first), empty for a database server. "" when upgraded, else the reason,
// which says that the database was not changed when the server undid it.
QString run(const ds::ServerPtr& server, const QString& databaseFile);

}  // namespace qel::admin::upgrade
