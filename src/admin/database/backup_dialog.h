// The backup dialog of the database page: the program's own backup of the
// open database (a database file into a zip archive, file_backup.h) and an
// external command run after it, with placeholders (backup_form.h). Its
// defaults are the system options Backup/BackupFolder, NoQELDefaultBackup,
// RunCmdAfterBackup and CommandText, stored by Save default; a stored
// command runs only after this user confirmed it once.
#pragma once

#include "admin/database/backup_form.h"

#include <QtCore/QDate>

class QLineEdit;

namespace qel::admin {

class BackupDialog : public BackupForm {
    Q_OBJECT
public:
    explicit BackupDialog(AdminDatabase& db, QWidget* parent = nullptr, const QDate& today = QDate::currentDate());

    QCheckBox* backupBox() const { return actionBox(); }
    QCheckBox* scheduleBox() const { return m_schedule; }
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
    QDate m_today;
    QCheckBox* m_schedule = nullptr;
    QLineEdit* m_file = nullptr;
    Starter m_starter;
};

}  // namespace qel::admin
