#include "admin/database/backup_dialog.h"

#include "admin/database/file_backup.h"
#include "admin/database/pg_backup.h"
#include "admin/database/server_login.h"
#include "admin/shell/admin_database.h"
#include "admin/shell/admin_questions.h"
#include "admin/shell/admin_texts.h"
#include "platform/error.h"
#include "shared/filedialogcontrol.h"
#include "shared/msgbox.h"

#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLineEdit>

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
    : BackupForm(db, Kind{kBackup, QStringLiteral("RunCmdAfterBackup"), 403, false, false}, parent),
      m_today(today), m_starter(startDetached)
{
    m_schedule = new QCheckBox(adminText(412), this);
    m_schedule->setObjectName(QStringLiteral("cbSQLWeekly"));
    // The scheduled jobs of a database server come with the jobs' agent.
    m_schedule->setVisible(false);
    m_file = new QLineEdit(this);
    m_file->setObjectName(QStringLiteral("txBackupFile"));
    build(QStringLiteral("frmBackup"), 389, m_file, {m_schedule});
    const QString folder = option(kBackup, QStringLiteral("BackupFolder"), QString()).trimmed();
    m_file->setText(m_onServer ? pgbackup::defaultFile(placeholderValues().databaseName, folder, m_today)
                               : filebackup::defaultArchive(m_database, folder, m_today));
}

QString BackupDialog::fileText() const
{
    return m_file->text();
}

void BackupDialog::saveOwnDefaults()
{
    m_file->setText(m_file->text().trimmed());
    const qsizetype slash = m_file->text().lastIndexOf(QLatin1Char('/'));
    if (slash >= 0)
        writeOption(kBackup, QStringLiteral("BackupFolder"), Variant(m_file->text().left(slash + 1)));
}

bool BackupDialog::runAction()
{
    QString file = m_file->text().trimmed();
    // A server's backup named without a folder goes to the home folder.
    if (m_onServer && !file.contains(QLatin1Char('/'))) {
        if (ask(adminText(423), msgstyle::YesNo | msgstyle::Question | msgstyle::Default2) != answer::Yes)
            return false;
        file = pgbackup::placed(file);
    }
    if (QFileInfo::exists(file)
        && ask(adminText(401), msgstyle::YesNo | msgstyle::Question | msgstyle::Default2) != answer::Yes)
        return false;
    QString why;
    if (m_onServer) {
        const std::optional<serverlogin::Login> login = serverlogin::ask(placeholderValues().databaseName);
        if (!login)
            return false;
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        why = pgbackup::backup(m_db.server(), m_source, {login->name, login->password}, file);
    } else {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        why = filebackup::backup(m_db.server(), m_database, file);
    }
    QGuiApplication::restoreOverrideCursor();
    if (!why.isEmpty()) {
        tell(403, msgstyle::Exclamation, why);
        return false;
    }
    tell(404, msgstyle::Information);
    return true;
}

bool BackupDialog::startCommand(const QStringList& parts, QString* why)
{
    return m_starter(parts.front(), parts.mid(1), why);
}

void BackupDialog::browseFile()
{
    FileDialog dialog(this);
    dialog.setFilter(adminText(410) + (m_onServer ? QStringLiteral("|*.bak|") : QStringLiteral("|*.zip|")) + adminText(409)
                     + QStringLiteral("|*"));
    dialog.setFilterIndex(1);
    dialog.setFileName(m_file->text().trimmed());
    dialog.sethWndOwner(this);
    if (dialog.ShowSave())
        m_file->setText(dialog.FileName());
}

}  // namespace qel::admin
