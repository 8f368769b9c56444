/*
 * Builds the row of maintenance buttons and connects each to its action on the open database. The
 * frame keeps no database state of its own: captions and enabled buttons are worked out from
 * AdminDatabase whenever the page asks. Actions that may change that state end by calling the
 * page's changed hook, through which the page can refresh the frame. The hooks are called without
 * a test for empty, so the page must set all three.
 */
#include "admin/database/maintenance_frame.h"

#include "admin/database/backup_dialog.h"
#include "admin/database/repair_dialog.h"
#include "admin/database/restore_dialog.h"
#include "admin/shell/admin_database.h"
#include "admin/shell/admin_page.h"
#include "admin/shell/admin_questions.h"
#include "admin/shell/admin_texts.h"
#include "components/dataserver/server/connection.h"
#include "components/dataserver/server/params.h"
#include "components/dataserver/server/server.h"
#include "platform/error.h"
#include "shared/msgbox.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QPushButton>

#include <utility>

namespace qel::admin {

// Leaves the buttons without captions and all enabled; setLanguage and showState must be called to
// give them their text and state.
MaintenanceFrame::MaintenanceFrame(AdminDatabase& db, PageHooks hooks, QWidget* parent)
    : QGroupBox(parent), m_db(db), m_hooks(std::move(hooks))
{
    setObjectName(QStringLiteral("frMaintenance"));
    auto* row = new QHBoxLayout(this);
    m_backup = named(new QPushButton(this), "cmdBackup");
    m_restore = named(new QPushButton(this), "cmdRestore");
    m_repair = named(new QPushButton(this), "cmdRepair");
    m_lock = named(new QPushButton(this), "cmdLock");
    for (QPushButton* b : {m_backup, m_restore, m_repair, m_lock})
        row->addWidget(b);
    row->addStretch(1);
    connect(m_lock, &QPushButton::clicked, this, [this] { toggleLock(); });
    // The repair's dialog belongs to the page.
    connect(m_repair, &QPushButton::clicked, this, [this] { repair::run(m_db, m_withoutUpdates, parentWidget()); });
    connect(m_backup, &QPushButton::clicked, this, [this] { backup(); });
    connect(m_restore, &QPushButton::clicked, this, [this] { restore(); });
}

void MaintenanceFrame::setLanguage()
{
    setTitle(adminText(admintext::MaintenanceFrame));
    m_backup->setText(adminText(admintext::Backup));
    m_restore->setText(adminText(admintext::Restore));
    m_repair->setText(adminText(admintext::Repair));
    // The caption depends on the lock as well as the language, so the same choice is made here and
    // in showState; change both together.
    m_lock->setText(adminText(m_db.isOpen() && m_db.lockedHere() ? admintext::Unlock : admintext::Lock));
}

void MaintenanceFrame::showState()
{
    const bool open = m_db.isOpen();
    // Backup and restore of the open database, a file's or a server's.
    m_backup->setEnabled(open);
    m_restore->setEnabled(open && !m_db.limitedAccess());
    m_repair->setEnabled(open && !m_db.limitedAccess());
    m_lock->setEnabled(open);
    m_lock->setText(adminText(open && m_db.lockedHere() ? admintext::Unlock : admintext::Lock));
}

void MaintenanceFrame::backup()
{
    // Asked again at the click, since the page may have become busy after the buttons were last
    // updated.
    if (m_hooks.busy() || !m_db.isOpen())
        return;
    BackupDialog dialog(m_db, window());
    dialog.exec();
}

void MaintenanceFrame::restore()
{
    if (m_hooks.busy() || !m_db.isOpen())
        return;
    // The restore closes the database and opens it again as it was opened,
    // without the warning about backups: the dialog carries the backup log.
    const QString entry = m_db.displayName();
    RestoreDialog dialog(
        m_db, [this, entry] { return m_hooks.reopen(entry); }, window());
    dialog.exec();
    // Called however the dialog ended, since even a failed restore may have closed the database.
    m_hooks.changed();
}

void MaintenanceFrame::toggleLock()
{
    if (!m_db.isOpen())
        return;
    // Read once before the call, so the function chosen and the state stored afterwards agree:
    // locked runs "Unlock" and then stores false.
    const bool locked = m_db.lockedHere();
    bool done = false;
    try {
        ds::ParamsPtr p = m_db.server()->NewParams();
        p->setItem(QStringLiteral("QELType"), QStringLiteral("Database"));
        p->setItem(QStringLiteral("ID"), QStringLiteral("1"));
        done = m_db.connection()->RunFunction(locked ? QStringLiteral("Unlock") : QStringLiteral("Lock"), p).isTrue();
    } catch (const Error&) {
        // An error and an answer other than true are treated alike: the lock state stays as it was
        // and the user gets the same message.
        done = false;
    }
    if (done)
        m_db.setLockedHere(!locked);
    else
        ask(adminText(admintext::LockFailed), msgstyle::OKOnly | msgstyle::Exclamation);
    // Comes after setLockedHere, so a page that refreshes the frame here gets the new caption.
    m_hooks.changed();
}

}  // namespace qel::admin
