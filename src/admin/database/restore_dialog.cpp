#include "admin/database/restore_dialog.h"

#include "admin/database/file_backup.h"
#include "admin/shell/admin_database.h"
#include "admin/shell/admin_page.h"
#include "admin/shell/admin_questions.h"
#include "admin/shell/admin_texts.h"
#include "components/dataserver/backends/db_entry.h"
#include "components/dataserver/server/connection.h"
#include "platform/error.h"
#include "shared/commands.h"
#include "shared/filedialogcontrol.h"
#include "shared/msgbox.h"

#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace qel::admin {

namespace {

const QString kRestore = QStringLiteral("Restore");

// Runs the program and waits for it, the window answering meanwhile.
int runAndWait(const QString& program, const QStringList& arguments, QString* why)
{
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForStarted()) {
        *why = p.errorString();
        return -1;
    }
    while (!p.waitForFinished(100))
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (p.exitStatus() != QProcess::NormalExit) {
        *why = p.errorString();
        return -1;
    }
    return p.exitCode();
}

}  // namespace

RestoreDialog::RestoreDialog(AdminDatabase& db, std::function<bool()> reopen, QWidget* parent, const QDate& today)
    : QDialog(parent), m_db(db), m_reopen(std::move(reopen)), m_today(today), m_runner(runAndWait)
{
    m_onServer = db.onServer();
    m_database = m_onServer ? db.displayName() : ds::entry::sourceOf(ds::entry::resolve(db.displayName()));
    build();
    readDefaults();
}

void RestoreDialog::build()
{
    setObjectName(QStringLiteral("frmRestore"));
    setWindowTitle(adminText(390).trimmed());
    m_restore = new QCheckBox(adminText(m_onServer ? 393 : 392), this);
    m_restore->setObjectName(QStringLiteral("cbQELBackup"));
    m_fileLabel = new QLabel(adminText(m_onServer ? 396 : 395), this);
    m_file = new QComboBox(this);
    m_file->setObjectName(QStringLiteral("cmbSQLHistory"));
    m_file->setEditable(true);
    m_file->setInsertPolicy(QComboBox::NoInsert);
    m_file->setMinimumWidth(360);
    m_fileLabel->setBuddy(m_file);
    m_browseFile = new QToolButton(this);
    m_browseFile->setObjectName(QStringLiteral("cmdBrowseFile"));
    m_browseFile->setText(QStringLiteral("..."));
    m_commandOn = new QCheckBox(adminText(394), this);
    m_commandOn->setObjectName(QStringLiteral("cbExternalCmd"));
    m_command = new QLineEdit(this);
    m_command->setObjectName(QStringLiteral("txExternalCmd"));
    m_browseCommand = new QToolButton(this);
    m_browseCommand->setObjectName(QStringLiteral("cmdBrowseCmd"));
    m_browseCommand->setText(QStringLiteral("..."));
    m_saveDefault = new QPushButton(adminText(391), this);
    m_saveDefault->setObjectName(QStringLiteral("cmdSaveDefault"));
    m_ok = new QPushButton(adminText(3), this);
    m_ok->setObjectName(QStringLiteral("cmdOK"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(adminText(4), this);
    m_cancel->setObjectName(QStringLiteral("cmdCancel"));

    auto* grid = new QGridLayout;
    grid->addWidget(m_restore, 0, 0, 1, 3);
    grid->addWidget(m_fileLabel, 1, 0, 1, 3);
    grid->addWidget(m_file, 2, 0, 1, 2);
    grid->addWidget(m_browseFile, 2, 2);
    grid->addWidget(m_commandOn, 3, 0, 1, 3);
    grid->addWidget(m_command, 4, 0, 1, 2);
    grid->addWidget(m_browseCommand, 4, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_saveDefault);
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto* all = new QVBoxLayout(this);
    all->addLayout(grid);
    all->addStretch();
    all->addLayout(buttons);

    connect(m_browseFile, &QToolButton::clicked, this, &RestoreDialog::browseFile);
    connect(m_browseCommand, &QToolButton::clicked, this, &RestoreDialog::browseCommand);
    connect(m_saveDefault, &QPushButton::clicked, this, &RestoreDialog::saveDefault);
    connect(m_ok, &QPushButton::clicked, this, [this] {
        if (runChosen())
            accept();
    });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

QString RestoreDialog::option(const QString& category, const QString& name, const QString& fallback) const
{
    try {
        return m_db.connection()->ReadOption(0, category, name, Variant(fallback)).toText();
    } catch (const Error&) {
        return fallback;
    }
}

void RestoreDialog::readDefaults()
{
    // The backups the log names, newest first; else today's name.
    QStringList proposals;
    try {
        const ds::RowSet rows =
            m_db.connection()->readSql(QStringLiteral("SELECT FileName FROM QELBackupLog ORDER BY Finished DESC, ID DESC"));
        for (const auto& row : rows.rows) {
            const QString file = row.at(0).toText().trimmed();
            if (!file.isEmpty() && !proposals.contains(file) && (m_onServer || QFileInfo::exists(file)))
                proposals << file;
        }
    } catch (const Error&) {
        qel::reportIgnoredError();
    }
    if (proposals.isEmpty() && !m_onServer)
        proposals << filebackup::defaultArchive(m_database, option(QStringLiteral("Backup"), QStringLiteral("BackupFolder"), QString()), m_today);
    m_file->addItems(proposals);
    m_file->setCurrentIndex(proposals.isEmpty() ? -1 : 0);
    m_restore->setChecked(option(kRestore, QStringLiteral("NoQELDefaultBackup"), QStringLiteral("0")).trimmed().toInt() == 0);
    m_commandOn->setChecked(option(kRestore, QStringLiteral("RunCmdBeforeRestore"), QStringLiteral("0")).trimmed().toInt() != 0);
    m_storedCommand = option(kRestore, QStringLiteral("CommandText"), QString()).trimmed();
    m_command->setText(m_storedCommand);
}

void RestoreDialog::saveDefault()
{
    const auto c = m_db.connection();
    if (!c)
        return;
    try {
        c->WriteOption(0, kRestore, QStringLiteral("NoQELDefaultBackup"), Variant(m_restore->isChecked() ? 0 : 1));
        c->WriteOption(0, kRestore, QStringLiteral("RunCmdBeforeRestore"), Variant(m_commandOn->isChecked() ? 1 : 0));
        c->WriteOption(0, kRestore, QStringLiteral("CommandText"), Variant(m_command->text().trimmed()));
        m_storedCommand = m_command->text().trimmed();
        m_file->setEditText(m_file->currentText().trimmed());
    } catch (const Error& e) {
        tell(420, msgstyle::Exclamation, e.description());
    }
}

bool RestoreDialog::runChosen()
{
    const bool restore = m_restore->isChecked();
    const bool command = m_commandOn->isChecked();
    if (!restore && !command) {
        tell(397, msgstyle::Exclamation);
        return false;
    }
    if (!restore && m_command->text().trimmed().isEmpty()) {
        tell(398, msgstyle::Exclamation);
        return false;
    }
    if (restore && m_file->currentText().trimmed().isEmpty()) {
        tell(399, msgstyle::Exclamation);
        return false;
    }
    bool ok = true;
    if (command)
        ok = runCommand();
    if (ok && restore)
        ok = restoreFile();
    return ok;
}

bool RestoreDialog::runCommand()
{
    const QString line = m_command->text().trimmed();
    if (line.isEmpty())
        return true;
    backupcommand::Values v;
    v.backupFile = m_file->currentText().trimmed();
    v.database = m_database;
    v.databaseName = m_onServer ? m_database.mid(m_database.lastIndexOf(QLatin1Char('\\')) + 1)
                                : QFileInfo(m_database).fileName();
    const QStringList parts = backupcommand::expand(line, v);
    if (!backupcommand::mayRun(m_db.logonUserName(), line, m_storedCommand, parts))
        return false;
    QString why;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const int code = parts.isEmpty() ? -1 : m_runner(parts.front(), parts.mid(1), &why);
    QGuiApplication::restoreOverrideCursor();
    if (code != 0) {
        tell(407, msgstyle::Exclamation, why.isEmpty() ? QStringLiteral("Shell (%1): %2").arg(line).arg(code) : why);
        return false;
    }
    return true;
}

bool RestoreDialog::restoreFile()
{
    if (m_onServer) {
        tell(admintext::NotYetHere, msgstyle::Exclamation);
        return false;
    }
    const QString archive = m_file->currentText().trimmed();
    if (!QFileInfo::exists(archive)) {
        ask(adminText(400, {archive}), msgstyle::OKOnly | msgstyle::Exclamation);
        return false;
    }
    if (ask(adminText(417), msgstyle::YesNo | msgstyle::Question | msgstyle::Default2) != answer::Yes)
        return false;
    QString liveId;
    try {
        ds::RowSet rows = m_db.connection()->readSql(QStringLiteral("SELECT Value FROM QELDBInfo WHERE Name = 'DatabaseID'"));
        if (!rows.rows.empty())
            liveId = rows.rows.front().at(0).toText().trimmed();
    } catch (const Error&) {
        qel::reportIgnoredError();
    }
    filebackup::RestoreSteps steps;
    steps.askOtherDatabase = [] {
        return ask(adminText(422), msgstyle::YesNo | msgstyle::Question | msgstyle::Default2) == answer::Yes;
    };
    bool closed = false;
    steps.closeDatabase = [this, &closed] {
        QELCommands::instance().Execute(adminevent::CloseDatabase);
        m_db.close();
        closed = true;
    };
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const filebackup::RestoreOutcome o = filebackup::restore(archive, m_database, liveId, steps);
    QGuiApplication::restoreOverrideCursor();
    // Closed for the restore: open again, whatever came of it.
    const bool reopened = closed && m_reopen ? m_reopen() : !closed;
    switch (o.result) {
    case filebackup::Restored::Done:
        tell(421, msgstyle::Information);
        return reopened;
    case filebackup::Restored::Declined:
        return false;
    case filebackup::Restored::InUse:
        tell(admintext::RestoreInUse, msgstyle::Exclamation);
        return false;
    case filebackup::Restored::Failed:
        break;
    }
    tell(420, msgstyle::Exclamation, o.why);
    return false;
}

void RestoreDialog::browseFile()
{
    if (m_onServer)
        return;
    FileDialog dialog(this);
    dialog.setFilter(adminText(410) + QStringLiteral("|*.zip|") + adminText(409) + QStringLiteral("|*"));
    dialog.setFilterIndex(1);
    const QString current = m_file->currentText().trimmed();
    dialog.setInitDir(QFileInfo(current).absolutePath());
    dialog.sethWndOwner(this);
    if (dialog.ShowOpen())
        m_file->setEditText(dialog.FileName());
}

void RestoreDialog::browseCommand()
{
    FileDialog dialog(this);
    dialog.setFilter(adminText(409) + QStringLiteral("|*"));
    dialog.setFilterIndex(1);
    dialog.setFileName(backupcommand::programOf(m_command->text()));
    dialog.sethWndOwner(this);
    if (dialog.ShowOpen())
        m_command->setText(backupcommand::quotedProgram(dialog.FileName()));
}

}  // namespace qel::admin
