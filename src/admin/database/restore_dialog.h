// The restore dialog of the database page: an external command run first
// (waited for; it must end with exit code 0), then the program's own restore
// of the open database from a backup (a database file from its zip archive,
// file_backup.h; a dump on a server, pg_backup.h). The backup is looked at
// and proven one of the suite's databases before "Are you sure" (417); then
// the database closes, is replaced and opens again through the page. A
// replaced database that does not open (on a server: or cannot be repaired)
// is no restore: the old one is put back, opened, and the failure told. The
// restored database's log gets the backups of the log before (the same
// database's) and the backup it came from. Its defaults are the system options
// Restore/NoQELDefaultBackup, RunCmdBeforeRestore and CommandText; the
// proposed backup is the newest the backup log names, else the file the
// backup dialog proposes today.
#pragma once

#include "admin/database/backup_form.h"
#include "admin/database/backup_log.h"

#include <QtCore/QDate>

class QComboBox;

namespace qel::admin {

class RestoreDialog : public BackupForm {
    Q_OBJECT
public:
    // reopen: opens the database again after the restore (the page's open),
    // true when it opened.
    RestoreDialog(AdminDatabase& db, std::function<bool()> reopen, QWidget* parent = nullptr,
                  const QDate& today = QDate::currentDate());

    QCheckBox* restoreBox() const { return actionBox(); }
    QComboBox* fileBox() const { return m_file; }

    // Runs the external command and waits for it: its exit code, or -1 with
    // why when it did not start or crashed. Tests put their own in place.
    using Runner = std::function<int(const QString& program, const QStringList& arguments, QString* why)>;
    void setRunner(Runner runner) { m_runner = std::move(runner); }

protected:
    QString fileText() const override;
    bool runAction() override;
    bool startCommand(const QStringList& parts, QString* why) override;
    void browseFile() override;
    void saveOwnDefaults() override;

private:
    // What the restore reads from the database before it is replaced.
    struct Before {
        std::vector<backuplog::Entry> log;
        QString databaseId;
    };

    void proposeBackups();
    bool restoreFile(const QString& archive);
    // dump: the file on this computer; named: the backup as the log names it.
    bool restoreOnServer(const QString& dump, const QString& named);
    static bool confirmed();
    void closeForRestore(bool& closed);
    bool reopen();
    Before readBefore() const;
    QString databaseId() const;
    QString carryLog(const Before& before, const QString& archive, const QString& kind);
    void tellPutBack(const QString& failure, const QString& aside, const std::function<QString()>& putBack);

    std::function<bool()> m_reopen;
    QDate m_today;
    QComboBox* m_file = nullptr;
    Runner m_runner;
};

}  // namespace qel::admin
