/*
 * Replaces the open database by a chosen backup and then brings a database back into use, the
 * restored one or the old one. runAction finds the backup and hands it to restoreFile or
 * restoreOnServer. Both first read the log and the database id, give the replacing step callbacks
 * that ask and close, and reopen afterwards. A restored database in use ends in carryLog, one that
 * is not usable in tellPutBack, and a restore that stopped earlier in a reopen if the database had
 * been closed.
 */
#include "admin/database/restore_dialog.h"

#include "admin/database/backup_log.h"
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
#include "shared/qelbug.h"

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
    // A program that cannot be started has no exit code, so -1 is returned with the system's
    // reason, which startCommand keeps instead of writing its own.
    if (!p.waitForStarted()) {
        *why = p.errorString();
        return -1;
    }
    // User input is left out of the events handled while waiting: the window repaints, but no
    // click is acted on during the command.
    waitWhileAnswering(p, [] { QELDoEvents(QEventLoop::ExcludeUserInputEvents); });
    // exitCode() means nothing after a crash, so a crash is sorted out first.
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
    // The box must exist before build(), which takes it as an argument.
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
        // The order of the query is kept, so a file logged twice appears once, at its newest
        // place. An archive that is gone is dropped: with a.zip deleted, the log a.zip, b.zip,
        // b.zip proposes b.zip alone. For a server database this test is skipped, since the backup
        // may lie on the server's machine; runAction looks for it later.
        for (const auto& row : rows.rows) {
            const QString file = row.at(0).toText().trimmed();
            if (!file.isEmpty() && !proposals.contains(file) && (m_onServer || QFileInfo::exists(file)))
                proposals << file;
        }
    } catch (const Error&) {
        // A log that cannot be read does not keep the dialog from opening; a file database still
        // gets today's name below.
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

// parts holds the program and then its arguments, and must not be empty, as front() is read
// unchecked. A reason given by the runner is kept; a bare exit code gets a text, so "prep all"
// ending with 2 becomes "Shell (prep all): 2".
bool RestoreDialog::startCommand(const QStringList& parts, QString* why)
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const int code = m_runner(parts.front(), parts.mid(1), why);
    QGuiApplication::restoreOverrideCursor();
    if (code != 0 && why->isEmpty())
        *why = QStringLiteral("Shell (%1): %2").arg(parts.join(QLatin1Char(' '))).arg(code);
    return code == 0;
}

// Looks on this computer first, then, for a server database, on the server's machine. Up to the
// call of restoreFile or restoreOnServer at most a temporary copy is made, so an early return
// leaves the database open and unchanged.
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
    if (!m_onServer)
        return restoreFile(archive);
    if (local)
        return restoreOnServer(archive, archive);
    QTemporaryFile copy(QDir::tempPath() + QStringLiteral("/qel-restore-XXXXXX.bak"));
    if (!copy.open()) {
        tell(420, msgstyle::Exclamation, copy.errorString());
        return false;
    }
    // Closed so that the fetch can write the file by its name. The file itself is removed when
    // copy goes out of scope, so copy has to live until the restore below has ended.
    copy.close();
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const QString why = pgbackup::fetchServerFile(m_db.connection(), archive, copy.fileName());
    QGuiApplication::restoreOverrideCursor();
    if (!why.isEmpty()) {
        tell(420, msgstyle::Exclamation, why);
        return false;
    }
    // The copy is what gets read, but the log is to name the server's file, as the copy is gone
    // after the restore.
    return restoreOnServer(copy.fileName(), archive);
}

// Asked once the backup was looked at and found one this program restores.
bool RestoreDialog::confirmed()
{
    // No is the default button, so pressing Enter does not replace the database.
    return ask(adminText(417), msgstyle::YesNo | msgstyle::Question | msgstyle::Default2) == answer::Yes;
}

// Called back from within a restore. closed is the caller's variable: it stays false when the
// restore stops earlier, and the caller then leaves the still open database alone.
void RestoreDialog::closeForRestore(bool& closed)
{
    QELCommands::instance().Execute(adminevent::CloseDatabase);
    m_db.close();
    closed = true;
}

// Without an opener the answer is false, which after a finished restore counts as a database that
// does not open.
bool RestoreDialog::reopen()
{
    return m_reopen && m_reopen();
}

// Has to run while the old database is still open, because its log and id are read through the
// connection that the restore closes.
RestoreDialog::Before RestoreDialog::readBefore() const
{
    Before b;
    b.log = backuplog::read(m_db.server());
    b.databaseId = databaseId();
    return b;
}

// Empty when there is no connection, no such row or the query fails. carryLog takes an empty id as
// no match and then carries no old entries over.
QString RestoreDialog::databaseId() const
{
    try {
        const auto c = m_db.connection();
        const ds::RowSet rows =
            c ? c->readSql(QStringLiteral("SELECT Value FROM QELDBInfo WHERE Name = 'DatabaseID'")) : ds::RowSet();
        if (!rows.rows.empty())
            return rows.rows.front().at(0).toText().trimmed();
    } catch (const Error&) {
        qel::reportIgnoredError();
    }
    return QString();
}

// The restored database, open again, gets the backups of the log before
// it when it is the same database, and the backup it came from. "" or why not.
QString RestoreDialog::carryLog(const Before& before, const QString& archive, const QString& kind)
{
    std::vector<backuplog::Entry> entries;
    if (!before.databaseId.isEmpty() && before.databaseId == databaseId())
        entries = before.log;
    // The modification time counts only when the old log does not know the file, since copying may
    // change it: logged as finished at 10:00 and copied at 12:00, the backup is entered with
    // 10:00. The search covers the whole old log, even when the ids differ and its entries are not
    // carried over.
    backuplog::Entry restored{QFileInfo(archive).lastModified(), archive, kind};
    for (const backuplog::Entry& e : before.log)
        if (e.file == archive)
            restored.finished = e.finished;
    entries.push_back(restored);
    return backuplog::carry(m_db.server(), entries);
}

// The restored database did not come into use: the old one is put back
// (by putBack, "" or why) and opened again; the failure is told either way.
void RestoreDialog::tellPutBack(const QString& failure, const QString& aside, const std::function<QString()>& putBack)
{
    bool closed = false;
    // A restored database that opened but could not be repaired is still open here and is closed
    // before putBack replaces it.
    if (m_db.isOpen())
        closeForRestore(closed);
    const QString why = putBack();
    if (why.isEmpty()) {
        reopen();
        tell(420, msgstyle::Exclamation, adminText(admintext::RestorePutBack, {failure}).trimmed());
    } else {
        // Nothing is reopened in this case; the message names where the old database was put and
        // why it did not come back.
        tell(420, msgstyle::Exclamation, adminText(admintext::RestoreNotPutBack, {aside, why}).trimmed());
    }
}

bool RestoreDialog::restoreOnServer(const QString& dump, const QString& named)
{
    const QString database = placeholderValues().databaseName;
    const std::optional<serverlogin::Login> login =
        serverlogin::ask(database, adminText(admintext::RestoreLoginReason, {database}));
    if (!login)
        return false;
    const Before before = readBefore();
    pgbackup::RestoreSteps steps;
    steps.confirm = [] { return confirmed(); };
    steps.endOtherSessions = [] {
        return ask(adminText(admintext::EndOtherSessions), msgstyle::YesNo | msgstyle::Question | msgstyle::Default2)
               == answer::Yes;
    };
    bool closed = false;
    steps.closeDatabase = [this, &closed] { closeForRestore(closed); };
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const pgbackup::RestoreOutcome o = pgbackup::restore(m_source, {login->name, login->password}, dump, steps);
    QGuiApplication::restoreOverrideCursor();
    if (o.result != pgbackup::Restored::Done) {
        // Nothing was swapped: the live database opens as it was.
        if (closed)
            reopen();
        if (o.result == pgbackup::Restored::Failed)
            tell(420, msgstyle::Exclamation, o.why);
        return false;
    }
    // The restore left the suite's rights out: the repair makes the
    // server's grants, policies and functions again from them. A database
    // that does not open (the opener told why) or that the repair refuses
    // is no restore: the old one goes back. Problems the repair reports
    // are told below the success.
    bool usable = reopen();
    QString failure, repaired;
    // An exception counts as a refusal, an answer other than OK as a problem to report. failure
    // stays empty when reopen() was what failed.
    if (usable) {
        try {
            const Variant answer = m_db.connection()->RunFunction(QStringLiteral("RepairDatabase"), m_db.server()->NewParams());
            if (answer.toText().compare(QStringLiteral("OK"), Qt::CaseInsensitive) != 0)
                repaired = answer.toText();
        } catch (const Error& e) {
            failure = e.description();
            usable = false;
        }
    }
    if (!usable) {
        const pgtools::Login typed{login->name, login->password};
        tellPutBack(failure, o.aside, [this, typed, aside = o.aside] { return pgbackup::putBack(m_source, typed, aside); });
        return false;
    }
    QStringList detail;
    if (!o.missingLogins.isEmpty())
        detail << adminText(admintext::LoginsMissing, {o.missingLogins.join(QStringLiteral(", "))});
    detail << repaired << carryLog(before, named, QStringLiteral("pg_dump"));
    // Empty parts are taken out so that no blank lines remain: with no missing logins, the answer
    // OK and a log carried without trouble, the message has no detail at all.
    detail.removeAll(QString());
    tell(421, msgstyle::Information, detail.join(QStringLiteral("\r\n")));
    return true;
}

// Takes the same path as restoreOnServer without a login or a repair: here opening alone decides
// whether the restored database is kept.
bool RestoreDialog::restoreFile(const QString& archive)
{
    const Before before = readBefore();
    filebackup::RestoreSteps steps;
    steps.confirm = [] { return confirmed(); };
    steps.askOtherDatabase = [] {
        return ask(adminText(422), msgstyle::YesNo | msgstyle::Question | msgstyle::Default2) == answer::Yes;
    };
    bool closed = false;
    steps.closeDatabase = [this, &closed] { closeForRestore(closed); };
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const filebackup::RestoreOutcome o = filebackup::restore(archive, m_database, before.databaseId, steps);
    QGuiApplication::restoreOverrideCursor();
    if (o.result == filebackup::Restored::Done) {
        if (reopen()) {
            // carryLog compares file names by their exact text, so a path typed relative to the
            // working folder is made absolute first.
            tell(421, msgstyle::Information, carryLog(before, QFileInfo(archive).absoluteFilePath(), QStringLiteral("zip")));
            return true;
        }
        // The opener told why the restored database did not open.
        tellPutBack(QString(), o.aside, [this, aside = o.aside] { return filebackup::putBack(aside, m_database); });
        return false;
    }
    // Nothing was written: the live file opens as it was.
    if (closed)
        reopen();
    switch (o.result) {
    case filebackup::Restored::Declined:
        return false;
    case filebackup::Restored::InUse:
        tell(admintext::RestoreInUse, msgstyle::Exclamation);
        return false;
    default:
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
        // Ends both the server choice, already dealt with above, and a menu closed without a
        // choice, which gives a null action.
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
