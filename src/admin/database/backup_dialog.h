// The backup dialog of the database page: the program's own backup of the
// open database (a database file into a zip archive, file_backup.h; a
// database on a server by pg_dump, pg_backup.h, or nightly by the server's
// job agent, backup_jobs.h) and an external command run after it, with
// placeholders (backup_form.h). Its
// defaults are the system options Backup/BackupFolder, NoQELDefaultBackup,
// RunCmdAfterBackup and CommandText, stored by Save default; a stored
// command runs only after this user confirmed it once.
#pragma once

#include "admin/database/backup_form.h"

#include <QtCore/QDate>

class QLabel;
class QLineEdit;

namespace qel::admin {

class BackupDialog : public BackupForm {
    Q_OBJECT
public:
    explicit BackupDialog(AdminDatabase& db, QWidget* parent = nullptr, const QDate& today = QDate::currentDate());

    QCheckBox* backupBox() const { return actionBox(); }
    QCheckBox* scheduleBox() const { return m_schedule; }
    // Why the schedule box is greyed on a database server (hidden when not).
    QLabel* scheduleReason() const { return m_scheduleReason; }
    QLineEdit* fileBox() const { return m_file; }

    // How the external command's program is started (tests put their own
    // in place); true when it started.
    using Starter = std::function<bool(const QString& program, const QStringList& arguments, QString* why)>;
    void setStarter(Starter starter) { m_starter = std::move(starter); }

protected:
    QString fileText() const override;
    bool runAction() override;
    bool startCommand(const QStringList& parts, QString* why) override;
    void browseFile() override;
    void saveOwnDefaults() override;

private:
    // The schedule box ticked or not: what else may be used, and today's
    // date taken out of the file name (and put back).
    void updateScheduleControls();
    // The scheduled jobs instead of a backup now; true when they were made.
    bool createJobs();
    // Where pgAgent keeps its jobs: Backup/JobDatabase, else "postgres".
    QString jobDatabase() const;

    QDate m_today;
    bool m_dateRemoved = false;
    QString m_jobsRefusal;
    QLabel* m_scheduleReason = nullptr;
    QCheckBox* m_schedule = nullptr;
    QLineEdit* m_file = nullptr;
    Starter m_starter;
};

}  // namespace qel::admin
