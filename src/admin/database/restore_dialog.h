// The restore dialog of the database page: an external command run first
// (waited for; it must end with exit code 0), then the program's own restore
// of the open database from a backup (a database file from its zip archive,
// file_backup.h), which closes the database, restores it and opens it again
// through the page. Its defaults are the system options
// Restore/NoQELDefaultBackup, RunCmdBeforeRestore and CommandText; the
// proposed backup is the newest the backup log names, else the file the
// backup dialog proposes today.
#pragma once

#include "admin/database/backup_form.h"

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
    void proposeBackups();
    bool restoreFile(const QString& archive);
    bool restoreOnServer(const QString& dump);
    void closeForRestore(bool& closed);
    bool reopenIfClosed(bool closed);

    std::function<bool()> m_reopen;
    QDate m_today;
    QComboBox* m_file = nullptr;
    Runner m_runner;
};

}  // namespace qel::admin
