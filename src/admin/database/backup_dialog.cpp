/*
 * Backs up the open database, or sets up nightly jobs for it on a server, from one file box and
 * one schedule box added to the shared form. The form's OK handling calls runAction, which
 * branches to the jobs, to pg_dump with a login asked for first, or to the zip archive, and then
 * starts the external command through startCommand. The file text is shared by all of these, and
 * ticking the schedule box rewrites it. Backups report failure as a text, empty on success, which
 * toldAfterWaiting turns into a message and the result.
 */
#include "admin/database/backup_dialog.h"

#include "admin/database/backup_jobs.h"
#include "admin/database/file_backup.h"
#include "admin/database/pg_backup.h"
#include "admin/database/server_folder_picker.h"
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
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

namespace qel::admin {

namespace {

const QString kBackup = QStringLiteral("Backup");

// A QProcess object is used so that its error text can be read after a failed start. True means
// only that the program started: its exit code isn't waited for.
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

// The wait ended and its outcome told: the failure with why, else the
// success; true on success.
bool toldAfterWaiting(const QString& why, int failure, int success)
{
    // Undoes the one wait cursor its caller has set, and does so before a message opens. A caller
    // that returns earlier must not have set the cursor yet.
    QGuiApplication::restoreOverrideCursor();
    if (!why.isEmpty()) {
        tell(failure, msgstyle::Exclamation, why);
        return false;
    }
    tell(success, msgstyle::Information);
    return true;
}

}  // namespace

BackupDialog::BackupDialog(AdminDatabase& db, QWidget* parent, const QDate& today)
    : BackupForm(db, Kind{kBackup, QStringLiteral("RunCmdAfterBackup"), 403, false, false}, parent),
      m_today(today), m_starter(startDetached)
{
    m_schedule = new QCheckBox(adminText(412), this);
    m_schedule->setObjectName(QStringLiteral("cbSQLWeekly"));
    m_scheduleReason = new QLabel(this);
    m_scheduleReason->setObjectName(QStringLiteral("lblScheduleReason"));
    m_scheduleReason->setWordWrap(true);
    m_file = new QLineEdit(this);
    m_file->setObjectName(QStringLiteral("txBackupFile"));
    // The file box and the extra rows must exist before this call, which lays them out. It also
    // makes m_action and ticks it from the stored option, so everything below that reads m_action
    // has to stay after it.
    build(QStringLiteral("frmBackup"), 389, m_file, {m_schedule, m_scheduleReason});
    // Nightly jobs are the server's job agent's: a database server only, and
    // greyed with the reason unless the login may add jobs there.
    m_schedule->setVisible(m_onServer);
    if (m_onServer) {
        try {
            m_jobsRefusal = m_db.connection()->jobsRefusal(jobDatabase());
        } catch (const Error& e) {
            // A failed check counts as a refusal: the box is greyed with the error as its reason
            // and the dialog still opens.
            m_jobsRefusal = e.description();
        }
    }
    m_scheduleReason->setText(adminText(1746, {m_jobsRefusal}));
    m_scheduleReason->setVisible(m_onServer && !m_jobsRefusal.isEmpty());
    m_schedule->setToolTip(m_jobsRefusal.isEmpty() ? QString() : m_scheduleReason->text());
    // Set once by hand, because build ticked m_action before the connection below was made and
    // that signal has already gone.
    m_schedule->setEnabled(m_jobsRefusal.isEmpty() && m_action->isChecked());
    connect(m_action, &QCheckBox::toggled, this,
            [this](bool on) { m_schedule->setEnabled(m_jobsRefusal.isEmpty() && on); });
    connect(m_schedule, &QCheckBox::toggled, this, &BackupDialog::updateScheduleControls);
    const QString folder = option(kBackup, QStringLiteral("BackupFolder"), QString()).trimmed();
    m_file->setText(m_onServer ? pgbackup::defaultFile(placeholderValues().databaseName, folder, m_today)
                               : filebackup::defaultArchive(m_database, folder, m_today));
}

QString BackupDialog::jobDatabase() const
{
    const QString named = option(kBackup, QStringLiteral("JobDatabase"), QString()).trimmed();
    // A stored name of nothing but blanks counts as none.
    return named.isEmpty() ? backupjobs::kDefaultJobDatabase : named;
}

// Nightly jobs use one fixed file name, so today's date is cut out while the box is ticked: on 5
// March 2024 "/bak/firm_20240305.bak" becomes "/bak/firm.bak", and unticking brings the date back.
// Only today's date is recognised; another day's stays in the name.
void BackupDialog::updateScheduleControls()
{
    const bool scheduled = m_schedule->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{saveDefaultButton(), commandBox(), commandLine(), commandBrowseButton()})
        w->setEnabled(!scheduled);
    const QString today = QLatin1Char('_') + m_today.toString(QStringLiteral("yyyyMMdd"));
    const QString text = m_file->text();
    if (scheduled) {
        if (text.contains(today, Qt::CaseInsensitive)) {
            m_file->setText(QString(text).remove(today, Qt::CaseInsensitive));
            // Remembers that the date was taken out here, so unticking doesn't add one to a name
            // that had none.
            m_dateRemoved = true;
        }
    } else if (m_dateRemoved && text.endsWith(QStringLiteral(".bak"), Qt::CaseInsensitive)
               && !text.contains(today, Qt::CaseInsensitive)) {
        // The 4 is the length of ".bak", which the condition above has made sure of.
        m_file->setText(text.left(text.size() - 4) + today + QStringLiteral(".bak"));
    }
}

bool BackupDialog::createJobs()
{
    const QString file = m_file->text().trimmed();
    // A name without a folder is questioned first, with No as the default. Either refusal returns
    // before the cursor or the jobs are touched.
    if (!file.contains(QLatin1Char('/'))
        && ask(adminText(423), msgstyle::YesNo | msgstyle::Question | msgstyle::Default2) != answer::Yes)
        return false;
    if (ask(adminText(413), msgstyle::YesNo | msgstyle::Question) != answer::Yes)
        return false;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    QString why;
    try {
        const auto c = m_db.connection();
        c->replaceJobs(jobDatabase(), backupjobs::planFor(file, *c));
        // Reached only when the jobs were replaced, as an error jumps past it, so the option
        // doesn't name a file whose jobs failed.
        writeOption(kBackup, QStringLiteral("EveryDayBackup"), Variant(file));
        // The jobs' record step finds the row of the last backup's time.
        writeOption(kBackup, QStringLiteral("LastBackupTime"), Variant(option(kBackup, QStringLiteral("LastBackupTime"), QString())));
    } catch (const Error& e) {
        why = e.description();
        const qsizetype bracket = why.lastIndexOf(QLatin1Char(']'));
        if (bracket >= 0)
            why = why.mid(bracket + 1).trimmed();
    }
    return toldAfterWaiting(why, 405, 406);
}

QString BackupDialog::fileText() const
{
    return m_file->text();
}

// Keeps the folder with its closing slash: "/var/bak/firm.bak" stores "/var/bak/". Without a slash
// the stored folder is left alone. Called inside saveDefault's try block, so an error while
// writing is told there.
void BackupDialog::saveOwnDefaults()
{
    m_file->setText(m_file->text().trimmed());
    const qsizetype slash = m_file->text().lastIndexOf(QLatin1Char('/'));
    if (slash >= 0)
        writeOption(kBackup, QStringLiteral("BackupFolder"), Variant(m_file->text().left(slash + 1)));
}

// False, whether from a refused question or a failed backup, keeps the external command from
// running after it.
bool BackupDialog::runAction()
{
    if (m_onServer && m_schedule->isChecked())
        return createJobs();
    QString file = m_file->text().trimmed();
    // A server's backup named without a folder goes to the home folder.
    if (m_onServer && !file.contains(QLatin1Char('/'))) {
        if (ask(adminText(423), msgstyle::YesNo | msgstyle::Question | msgstyle::Default2) != answer::Yes)
            return false;
        file = pgbackup::placed(file);
    }
    // Looks at the file system of this computer, and comes after the folder was added above, so
    // the path checked is the path written.
    if (QFileInfo::exists(file)
        && ask(adminText(401), msgstyle::YesNo | msgstyle::Question | msgstyle::Default2) != answer::Yes)
        return false;
    QString why;
    if (m_onServer) {
        const QString database = placeholderValues().databaseName;
        // Asked before the wait cursor is set, so giving up here can return with nothing to undo
        // and no message.
        const std::optional<serverlogin::Login> login =
            serverlogin::ask(database, adminText(admintext::BackupLoginReason, {database}));
        if (!login)
            return false;
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        why = pgbackup::backup(m_db.server(), m_source, {login->name, login->password}, file);
    } else {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        why = filebackup::backup(m_db.server(), m_database, file);
    }
    return toldAfterWaiting(why, 403, 404);
}

bool BackupDialog::startCommand(const QStringList& parts, QString* why)
{
    // The parts must not be empty; runCommand checks that before calling.
    return m_starter(parts.front(), parts.mid(1), why);
}

void BackupDialog::browseFile()
{
    // The scheduled jobs write on the database server's machine.
    if (m_onServer && m_schedule->isChecked()) {
        m_file->setText(pickServerPath(this, m_db.connection(), m_file->text(), true));
        return;
    }
    FileDialog dialog(this);
    dialog.setFilter(adminText(410) + (m_onServer ? QStringLiteral("|*.bak|") : QStringLiteral("|*.zip|")) + adminText(409)
                     + QStringLiteral("|*"));
    dialog.setFilterIndex(1);
    dialog.setFileName(m_file->text().trimmed());
    dialog.sethWndOwner(this);
    // A cancelled dialog leaves the typed name as it was.
    if (dialog.ShowSave())
        m_file->setText(dialog.FileName());
}

}  // namespace qel::admin
