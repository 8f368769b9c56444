// What the backup and the restore dialog share: the program's own action
// box, the file row with its browse button, the external command with its
// placeholders and its browse button, Save default, OK and Cancel; the
// checks before OK runs anything, the external command (asked about when it
// is the stored one not yet confirmed by this user) and the order of the
// action and the command. The dialogs add their file box, their action and
// how the command is started.
#pragma once

#include "admin/database/backup_command.h"
#include "platform/variant.h"

#include <QtWidgets/QDialog>

#include <functional>

class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace qel::admin {

class AdminDatabase;

class BackupForm : public QDialog {
    Q_OBJECT
public:
    QCheckBox* actionBox() const { return m_action; }
    QCheckBox* commandBox() const { return m_commandOn; }
    QLineEdit* commandLine() const { return m_command; }
    QToolButton* commandBrowseButton() const { return m_browseCommand; }
    QPushButton* saveDefaultButton() const { return m_saveDefault; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }

    // OK: the checks, then the action and the command in the dialog's
    // order, the second only when the first went well; true when the
    // dialog may close. With the database closed nothing runs and the
    // dialog ends (OK also ends it when the action left it closed).
    bool runChosen();
    // Save default: the action box, the command box and the command line
    // under the dialog's category, then what the dialog keeps besides.
    void saveDefault();
    // What the placeholders stand for with the file as it is now.
    backupcommand::Values placeholderValues() const;

protected:
    // What tells the two dialogs apart in the shared part.
    struct Kind {
        QString category;        // of the options
        QString commandOption;   // the command box's option
        int errorText = 0;       // the failure message of Save default
        bool commandFirst = false;
        bool tickedOnlyAtZero = false;  // NoQELDefaultBackup: ticked at 0 only (else at <= 0)
    };
    BackupForm(AdminDatabase& db, Kind kind, QWidget* parent);

    // Lays the window out: the action box, the rows the dialog adds (its
    // schedule box), the file label, the file box and its browse button,
    // the command and the buttons; then reads the shared defaults.
    void build(const QString& objectName, int title, QWidget* fileBox, const QList<QWidget*>& extraRows = {});

    virtual QString fileText() const = 0;
    virtual bool runAction() = 0;
    // Starts the expanded command; false with why when it failed.
    virtual bool startCommand(const QStringList& parts, QString* why) = 0;
    virtual void browseFile() = 0;
    virtual void saveOwnDefaults() {}

    QString option(const QString& category, const QString& name, const QString& fallback) const;
    void writeOption(const QString& category, const QString& name, const Variant& value) const;

    AdminDatabase& m_db;
    bool m_onServer = false;
    QString m_database;        // the file, or the server's entry
    QString m_source;          // what the data server opens it by
    QString m_storedCommand;   // CommandText as read at opening or last saved
    QCheckBox* m_action = nullptr;
    QLabel* m_fileLabel = nullptr;
    QToolButton* m_browseFile = nullptr;

private:
    bool runCommand();
    void browseCommand();

    Kind m_kind;
    QCheckBox* m_commandOn = nullptr;
    QLineEdit* m_command = nullptr;
    QToolButton* m_browseCommand = nullptr;
    QPushButton* m_saveDefault = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};

}  // namespace qel::admin
