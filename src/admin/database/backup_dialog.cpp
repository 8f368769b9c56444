#include "admin/database/backup_dialog.h"

#include "admin/database/file_backup.h"
#include "admin/shell/admin_database.h"
#include "admin/shell/admin_questions.h"
#include "admin/shell/admin_texts.h"
#include "components/dataserver/backends/db_entry.h"
#include "components/dataserver/server/connection.h"
#include "platform/error.h"
#include "shared/filedialogcontrol.h"
#include "shared/msgbox.h"

#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace qel::admin {

namespace {

const QString kBackup = QStringLiteral("Backup");

bool startDetached(const QString& program, const QStringList& arguments, QString* why)
{
    QProcess p;
    p.setProgram(program);
    p.setArguments(arguments);
    if (p.startDetached())
        return true;
    *why = p.errorString();
    return false;
}

}  // namespace

BackupDialog::BackupDialog(AdminDatabase& db, QWidget* parent, const QDate& today)
    : QDialog(parent), m_db(db), m_today(today), m_starter(startDetached)
{
    m_onServer = db.onServer();
    m_database = m_onServer ? db.displayName()
                            : ds::entry::sourceOf(ds::entry::resolve(db.displayName()));
    build();
    readDefaults();
}

void BackupDialog::build()
{
    setObjectName(QStringLiteral("frmBackup"));
    setWindowTitle(adminText(389).trimmed());
    m_backup = new QCheckBox(adminText(m_onServer ? 393 : 392), this);
    m_backup->setObjectName(QStringLiteral("cbQELBackup"));
    m_schedule = new QCheckBox(adminText(412), this);
    m_schedule->setObjectName(QStringLiteral("cbSQLWeekly"));
    // The scheduled jobs of a database server come with the jobs' agent.
    m_schedule->setVisible(false);
    m_fileLabel = new QLabel(adminText(m_onServer ? 396 : 395), this);
    m_file = new QLineEdit(this);
    m_file->setObjectName(QStringLiteral("txBackupFile"));
    m_fileLabel->setBuddy(m_file);
    m_browseFile = new QToolButton(this);
    m_browseFile->setObjectName(QStringLiteral("cmdBrowseFile"));
    m_browseFile->setText(QStringLiteral("..."));
    m_commandOn = new QCheckBox(adminText(394), this);
    m_commandOn->setObjectName(QStringLiteral("cbExternalCmd"));
    m_command = new QLineEdit(this);
    m_command->setObjectName(QStringLiteral("txExternalCmd"));
    m_command->setMinimumWidth(360);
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
    grid->addWidget(m_backup, 0, 0, 1, 3);
    grid->addWidget(m_schedule, 1, 0, 1, 3);
    grid->addWidget(m_fileLabel, 2, 0, 1, 3);
    grid->addWidget(m_file, 3, 0, 1, 2);
    grid->addWidget(m_browseFile, 3, 2);
    grid->addWidget(m_commandOn, 4, 0, 1, 3);
    grid->addWidget(m_command, 5, 0, 1, 2);
    grid->addWidget(m_browseCommand, 5, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_saveDefault);
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto* all = new QVBoxLayout(this);
    all->addLayout(grid);
    all->addStretch();
    all->addLayout(buttons);

    connect(m_browseFile, &QToolButton::clicked, this, &BackupDialog::browseFile);
    connect(m_browseCommand, &QToolButton::clicked, this, &BackupDialog::browseCommand);
    connect(m_saveDefault, &QPushButton::clicked, this, &BackupDialog::saveDefault);
    connect(m_ok, &QPushButton::clicked, this, [this] {
        if (runChosen())
            accept();
    });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

QString BackupDialog::option(const QString& name, const QString& fallback) const
{
    try {
        return m_db.connection()->ReadOption(0, kBackup, name, Variant(fallback)).toText();
    } catch (const Error&) {
        return fallback;
    }
}

void BackupDialog::readDefaults()
{
    const QString folder = option(QStringLiteral("BackupFolder"), QString()).trimmed();
    m_file->setText(m_onServer ? QString() : filebackup::defaultArchive(m_database, folder, m_today));
    m_backup->setChecked(option(QStringLiteral("NoQELDefaultBackup"), QStringLiteral("0")).trimmed().toInt() <= 0);
    m_commandOn->setChecked(option(QStringLiteral("RunCmdAfterBackup"), QStringLiteral("0")).trimmed().toInt() != 0);
    m_storedCommand = option(QStringLiteral("CommandText"), QString()).trimmed();
    m_command->setText(m_storedCommand);
}

void BackupDialog::saveDefault()
{
    const auto c = m_db.connection();
    if (!c)
        return;
    try {
        c->WriteOption(0, kBackup, QStringLiteral("NoQELDefaultBackup"), Variant(m_backup->isChecked() ? 0 : 1));
        c->WriteOption(0, kBackup, QStringLiteral("RunCmdAfterBackup"), Variant(m_commandOn->isChecked() ? 1 : 0));
        c->WriteOption(0, kBackup, QStringLiteral("CommandText"), Variant(m_command->text().trimmed()));
        m_file->setText(m_file->text().trimmed());
        const qsizetype slash = m_file->text().lastIndexOf(QLatin1Char('/'));
        if (slash >= 0)
            c->WriteOption(0, kBackup, QStringLiteral("BackupFolder"), Variant(m_file->text().left(slash + 1)));
        m_storedCommand = m_command->text().trimmed();
    } catch (const Error& e) {
        tell(403, msgstyle::Exclamation, e.description());
    }
}

backupcommand::Values BackupDialog::placeholderValues() const
{
    backupcommand::Values v;
    v.backupFile = m_file->text().trimmed();
    v.database = m_database;
    v.databaseName = m_onServer ? m_database.mid(m_database.lastIndexOf(QLatin1Char('\\')) + 1)
                                : QFileInfo(m_database).fileName();
    return v;
}

bool BackupDialog::runChosen()
{
    const bool backup = m_backup->isChecked();
    const bool command = m_commandOn->isChecked();
    if (!backup && !command) {
        tell(397, msgstyle::Exclamation);
        return false;
    }
    if (!backup && m_command->text().trimmed().isEmpty()) {
        tell(398, msgstyle::Exclamation);
        return false;
    }
    if (backup && m_file->text().trimmed().isEmpty()) {
        tell(399, msgstyle::Exclamation);
        return false;
    }
    bool ok = true;
    if (backup)
        ok = backupNow();
    if (ok && command)
        ok = runCommand();
    return ok;
}

bool BackupDialog::backupNow()
{
    if (m_onServer) {
        tell(admintext::NotYetHere, msgstyle::Exclamation);
        return false;
    }
    const QString file = m_file->text().trimmed();
    if (QFileInfo::exists(file)
        && ask(adminText(401), msgstyle::YesNo | msgstyle::Question | msgstyle::Default2) != answer::Yes)
        return false;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const QString why = filebackup::backup(m_db.server(), m_database, file);
    QGuiApplication::restoreOverrideCursor();
    if (!why.isEmpty()) {
        tell(403, msgstyle::Exclamation, why);
        return false;
    }
    tell(404, msgstyle::Information);
    return true;
}

bool BackupDialog::runCommand()
{
    const QString line = m_command->text().trimmed();
    if (line.isEmpty())
        return true;
    const QStringList parts = backupcommand::expand(line, placeholderValues());
    if (!backupcommand::mayRun(m_db.logonUserName(), line, m_storedCommand, parts))
        return false;
    QString why;
    if (parts.isEmpty() || !m_starter(parts.front(), parts.mid(1), &why)) {
        tell(407, msgstyle::Exclamation, why.isEmpty() ? line : why);
        return false;
    }
    return true;
}

void BackupDialog::browseFile()
{
    if (m_onServer)
        return;
    FileDialog dialog(this);
    dialog.setFilter(adminText(410) + QStringLiteral("|*.zip|") + adminText(409) + QStringLiteral("|*"));
    dialog.setFilterIndex(1);
    dialog.setFileName(m_file->text().trimmed());
    dialog.sethWndOwner(this);
    if (dialog.ShowSave())
        m_file->setText(dialog.FileName());
}

void BackupDialog::browseCommand()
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
