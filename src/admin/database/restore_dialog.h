// The restore dialog of the database page: an external command run first
// (waited for; it must end with exit code 0), then the program's own restore
// of the open database from a backup (a database file from its zip archive,
// file_backup.h), which closes the database, restores it and opens it again
// through the page. Its defaults are the system options
// Restore/NoQELDefaultBackup, RunCmdBeforeRestore and CommandText; the
// proposed backup is the newest the backup log names, else the file the
// backup dialog proposes today.
#pragma once

#include "admin/database/backup_command.h"

#include <QtCore/QDate>
#include <QtWidgets/QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace qel::admin {

class AdminDatabase;

class RestoreDialog : public QDialog {
    Q_OBJECT
public:
    // reopen: opens the database again after the restore (the page's open),
    // true when it opened.
    RestoreDialog(AdminDatabase& db, std::function<bool()> reopen, QWidget* parent = nullptr,
                  const QDate& today = QDate::currentDate());

    QCheckBox* restoreBox() const { return m_restore; }
    QComboBox* fileBox() const { return m_file; }
    QCheckBox* commandBox() const { return m_commandOn; }
    QLineEdit* commandLine() const { return m_command; }
    QPushButton* saveDefaultButton() const { return m_saveDefault; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }

    bool runChosen();
    void saveDefault();
    // Runs the external command and waits for it: its exit code, or -1 with
    // why when it did not start or crashed. Tests put their own in place.
    using Runner = std::function<int(const QString& program, const QStringList& arguments, QString* why)>;
    void setRunner(Runner runner) { m_runner = std::move(runner); }

private:
    void build();
    void readDefaults();
    void browseFile();
    void browseCommand();
    bool runCommand();
    bool restoreFile();
    QString option(const QString& category, const QString& name, const QString& fallback) const;

    AdminDatabase& m_db;
    std::function<bool()> m_reopen;
    QDate m_today;
    bool m_onServer = false;
    QString m_database;
    QString m_storedCommand;
    QCheckBox* m_restore = nullptr;
    QLabel* m_fileLabel = nullptr;
    QComboBox* m_file = nullptr;
    QToolButton* m_browseFile = nullptr;
    QCheckBox* m_commandOn = nullptr;
    QLineEdit* m_command = nullptr;
    QToolButton* m_browseCommand = nullptr;
    QPushButton* m_saveDefault = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    Runner m_runner;
};

}  // namespace qel::admin
