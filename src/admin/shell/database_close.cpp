/*
 * Closes the database in a fixed order. The question that can still stop the closing comes first,
 * so an answer of false leaves the database, its lock and the pages as they were. The unlock
 * follows while there is a connection to run it on, then the pages' event, then the close itself.
 */
#include "admin/shell/database_close.h"

#include "admin/shell/admin_database.h"
#include "admin/shell/admin_page.h"
#include "admin/shell/admin_questions.h"
#include "admin/shell/admin_texts.h"
#include "components/dataserver/server/connection.h"
#include "platform/error.h"
#include "shared/msgbox.h"

namespace qel::admin {

namespace {

// Clears the lockedHere mark only when the server function answered true; otherwise the user is
// told.
void unlock(AdminDatabase& db)
{
    bool unlocked = false;
    try {
        const auto c = db.connection();
        ds::ParamsPtr p = db.server()->NewParams();
        p->setItem(QStringLiteral("QELType"), QStringLiteral("Database"));
        // A missing connection counts as a failed unlock, like an answer that is not true.
        unlocked = c && c->RunFunction(QStringLiteral("Unlock"), p).isTrue();
    } catch (const Error&) {
        unlocked = false;
    }
    if (unlocked)
        db.setLockedHere(false);
    else
        ask(adminText(admintext::UnlockFailed), msgstyle::OKOnly | msgstyle::Exclamation);
}

}  // namespace

bool closeDatabase(AdminDatabase& db)
{
    // Nothing is open, so there is nothing to ask and no page to tell.
    if (!db.isOpen()) {
        db.close();
        return true;
    }
    if (db.opening())
        return false;
    // A page answers the question when it holds changes not saved.
    if (QELCommands::instance().Execute(adminevent::UnsavedChanges)
        && ask(adminText(admintext::CloseLosesChanges), msgstyle::YesNo | msgstyle::Question | msgstyle::Default2)
               != answer::Yes)
        return false;
    if (db.lockedHere()
        && ask(adminText(admintext::UnlockQuestion), msgstyle::YesNo | msgstyle::Question) == answer::Yes)
        unlock(db);
    // Sent before the close, so that the pages give up their record caches while the connection
    // still exists.
    QELCommands::instance().Execute(adminevent::CloseDatabase);
    db.close();
    return true;
}

}  // namespace qel::admin
