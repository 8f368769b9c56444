#include "admin/database/restore_dialog.h"

#include "admin/database/file_backup.h"
#include "admin/database/pg_backup.h"
#include "admin/database/server_folder_picker.h"
#include "admin/database/server_login.h"
#include "admin/shell/admin_database.h"
#include "admin/shell/admin_page.h"
#include "admin/shell/admin_questions.h"
#include "admin/shell/admin_texts.h"
#include "components/dataserver/server/connection.h"
#include "platform/error.h"
#include "shared/commands.h"
#include "shared/filedialogcontrol.h"
#include "shared/msgbox.h"
#include "shared/processwait.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QTemporaryFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolButton>

namespace qel::admin {

namespace {

// Runs the program and waits for it, the window answering meanwhile.
int runAndWait(const QString& program, const QStringList& arguments, QString* why)
{
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForStarted()) {
        *why = p.errorString();
        return -1;
    }
    waitWhileAnswering(p, [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
    if (p.exitStatus() != QProcess::NormalExit) {
        *why = p.errorString();
        return -1;
    }
    return p.exitCode();
}

}  // namespace

RestoreDialog::RestoreDialog(AdminDatabase& db, std::function<bool()> reopen, QWidget* parent, const QDate& today)
    : BackupForm(db, Kind{QStringLiteral("Restore"), QStringLiteral("RunCmdBeforeRestore"), 420, true, true}, parent),
      m_reopen(std::move(reopen)), m_today(today), m_runner(runAndWait)
{
    m_file = new QComboBox(this);
    m_file->setObjectName(QStringLiteral("cmbSQLHistory"));
    m_file->setEditable(true);
    m_file->setInsertPolicy(QComboBox::NoInsert);
    build(QStringLiteral("frmRestore"), 390, m_file);
    proposeBackups();
}

void RestoreDialog::proposeBackups()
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
}

QString RestoreDialog::fileText() const
{
    return m_file->currentText();
}

void RestoreDialog::saveOwnDefaults()
{
    m_file->setEditText(m_file->currentText().trimmed());
}

bool RestoreDialog::startCommand(const QStringList& parts, QString* why)
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const int code = m_runner(parts.front(), parts.mid(1), why);
    QGuiApplication::restoreOverrideCursor();
    if (code != 0 && why->isEmpty())
        *why = QStringLiteral("Shell (%1): %2").arg(parts.join(QLatin1Char(' '))).arg(code);
    return code == 0;
}

bool RestoreDialog::runAction()
{
    const QString archive = m_onServer ? pgbackup::placed(m_file->currentText()) : m_file->currentText().trimmed();
    // A database server's backup not on this computer may be one kept on
    // the server's machine (a scheduled job's): read from there.
    const bool local = QFileInfo::exists(archive);
    if (!local && m_onServer) {
        QString why;
        try {
            if (m_db.connection()->serverFileSize(archive) < 0)
                why = adminText(400, {archive});
        } catch (const Error& e) {
            why = e.description();
        }
        if (!why.isEmpty()) {
            ask(adminText(1745, {archive, why}), msgstyle::OKOnly | msgstyle::Exclamation);
            return false;
        }
    } else if (!local) {
        ask(adminText(400, {archive}), msgstyle::OKOnly | msgstyle::Exclamation);
        return false;
    }
    if (ask(adminText(417), msgstyle::YesNo | msgstyle::Question | msgstyle::Default2) != answer::Yes)
        return false;
    if (!m_onServer)
        return restoreFile(archive);
    if (local)
        return restoreOnServer(archive);
    QTemporaryFile copy(QDir::tempPath() + QStringLiteral("/qel-restore-XXXXXX.bak"));
    if (!copy.open()) {
        tell(420, msgstyle::Exclamation, copy.errorString());
        return false;
    }
    copy.close();
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const QString why = pgbackup::fetchServerFile(m_db.connection(), archive, copy.fileName());
    QGuiApplication::restoreOverrideCursor();
    if (!why.isEmpty()) {
        tell(420, msgstyle::Exclamation, why);
        return false;
    }
    return restoreOnServer(copy.fileName());
}

// Closed for the restore: opened again, whatever came of it; true when it
// is open (or was never closed).
bool RestoreDialog::reopenIfClosed(bool closed)
{
    return closed && m_reopen ? m_reopen() : !closed;
}

void RestoreDialog::closeForRestore(bool& closed)
{
    QELCommands::instance().Execute(adminevent::CloseDatabase);
    m_db.close();
    closed = true;
}

bool RestoreDialog::restoreOnServer(const QString& dump)
{
    const std::optional<serverlogin::Login> login = serverlogin::ask(placeholderValues().databaseName);
    if (!login)
        return false;
    pgbackup::RestoreSteps steps;
    steps.endOtherSessions = [] {
        return ask(adminText(admintext::EndOtherSessions), msgstyle::YesNo | msgstyle::Question | msgstyle::Default2)
               == answer::Yes;
    };
    bool closed = false;
    steps.closeDatabase = [this, &closed] { closeForRestore(closed); };
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const pgbackup::RestoreOutcome o = pgbackup::restore(m_source, {login->name, login->password}, dump, steps);
    QGuiApplication::restoreOverrideCursor();
    const bool reopened = reopenIfClosed(closed);
    if (o.result == pgbackup::Restored::Declined)
        return false;
    if (o.result == pgbackup::Restored::Failed) {
        tell(420, msgstyle::Exclamation, o.why);
        return false;
    }
    // The restore left the suite's rights out: the repair makes the
    // server's grants, policies and functions again from them.
    QString repaired;
    if (reopened) {
        try {
            m_db.connection()->RunFunction(QStringLiteral("RepairDatabase"), m_db.server()->NewParams());
        } catch (const Error& e) {
            repaired = e.description();
        }
    }
    QString detail;
    if (!o.missingLogins.isEmpty())
        detail = adminText(admintext::LoginsMissing, {o.missingLogins.join(QStringLiteral(", "))});
    if (!repaired.isEmpty())
        detail += (detail.isEmpty() ? QString() : QStringLiteral("\r\n")) + repaired;
    tell(421, msgstyle::Information, detail);
    return reopened;
}

bool RestoreDialog::restoreFile(const QString& archive)
{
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
    steps.closeDatabase = [this, &closed] { closeForRestore(closed); };
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const filebackup::RestoreOutcome o = filebackup::restore(archive, m_database, liveId, steps);
    QGuiApplication::restoreOverrideCursor();
    const bool reopened = reopenIfClosed(closed);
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
    if (m_onServer) {
        // A backup on this computer or one on the database server's machine.
        QMenu where(this);
        QAction* here = where.addAction(adminText(1743));
        QAction* there = where.addAction(adminText(1744));
        QAction* picked = where.exec(m_browseFile->mapToGlobal(QPoint(0, m_browseFile->height())));
        if (picked == there)
            m_file->setEditText(pickServerPath(this, m_db.connection(), m_file->currentText(), false));
        if (picked != here)
            return;
    }
    FileDialog dialog(this);
    dialog.setFilter(adminText(410) + (m_onServer ? QStringLiteral("|*.bak|") : QStringLiteral("|*.zip|")) + adminText(409)
                     + QStringLiteral("|*"));
    dialog.setFilterIndex(1);
    dialog.setInitDir(QFileInfo(m_file->currentText().trimmed()).absolutePath());
    dialog.sethWndOwner(this);
    if (dialog.ShowOpen())
        m_file->setEditText(dialog.FileName());
}

}  // namespace qel::admin
