// The backup dialog of the database page: the program's own backup of the
// open database (a database file into a zip archive, file_backup.h) and an
// external command run after it, with placeholders (backup_command.h). Its
// defaults are the system options Backup/BackupFolder, NoQELDefaultBackup,
// RunCmdAfterBackup and CommandText, stored by Save default; a stored
// command runs only after this user confirmed it once.
#pragma once

#include "admin/database/backup_command.h"
#include "components/dataserver/server/server.h"

#include <QtCore/QDate>
#include <QtWidgets/QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace qel::admin {

class AdminDatabase;

class BackupDialog : public QDialog {
    Q_OBJECT
public:
    explicit BackupDialog(AdminDatabase& db, QWidget* parent = nullptr, const QDate& today = QDate::currentDate());

    QCheckBox* backupBox() const { return m_backup; }
    QCheckBox* scheduleBox() const { return m_schedule; }
    QLineEdit* fileBox() const { return m_file; }
    QCheckBox* commandBox() const { return m_commandOn; }
    QLineEdit* commandLine() const { return m_command; }
    QPushButton* saveDefaultButton() const { return m_saveDefault; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }

    // OK: checks, the backup, then the command; true when the dialog closes.
    bool runChosen();
    // Save default: the four options.
    void saveDefault();
    // How the external command's program is started (tests put their own
    // in place); true when it started.
    using Starter = std::function<bool(const QString& program, const QStringList& arguments, QString* why)>;
    void setStarter(Starter starter) { m_starter = std::move(starter); }
    // What the placeholders stand for with the file box as it is.
    backupcommand::Values placeholderValues() const;

private:
    void build();
    void readDefaults();
    void browseFile();
    void browseCommand();
    bool backupNow();
    bool runCommand();
    QString option(const QString& name, const QString& fallback) const;

    AdminDatabase& m_db;
    QDate m_today;
    bool m_onServer = false;
    QString m_database;       // the file, or the server's entry
    QString m_storedCommand;  // CommandText as read at opening
    QCheckBox* m_backup = nullptr;
    QCheckBox* m_schedule = nullptr;
    QLabel* m_fileLabel = nullptr;
    QLineEdit* m_file = nullptr;
    QToolButton* m_browseFile = nullptr;
    QCheckBox* m_commandOn = nullptr;
    QLineEdit* m_command = nullptr;
    QToolButton* m_browseCommand = nullptr;
    QPushButton* m_saveDefault = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    Starter m_starter;
};

}  // namespace qel::admin
