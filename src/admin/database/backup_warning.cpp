/*
 * Decides from the age of the newest backup whether to show a warning: warn collects the inputs
 * from the database and textFor, which touches neither database nor clock, picks the text.
 */
#include "admin/database/backup_warning.h"

#include "admin/database/database_upgrade.h"
#include "admin/shell/admin_questions.h"
#include "admin/shell/admin_texts.h"
#include "components/dataserver/server/connection.h"
#include "platform/error.h"
#include "shared/msgbox.h"
#include "shared/templatebuild.h"

namespace qel::admin::backupwarning {

int textFor(const QDateTime& last, bool everyDay, const QDate& today)
{
    if (!last.isValid())
        return admintext::NoBackups;
    // Calendar days, not hours: a backup of 1 May is 7 days old on 8 May and still accepted, 8
    // days old on 9 May and warned about.
    const qint64 age = last.date().daysTo(today);
    if (!everyDay)
        return age > 7 ? admintext::NoRecentBackups : 0;
    return age > 2 ? admintext::NoRecentDailyBackups : 0;
}

void warn(const ds::ServerPtr& server)
{
    bool everyDay = false;
    try {
        const auto c = server->Connection();
        // The demo database is never warned about.
        if (!c || isDemoDatabase(*c))
            return;
        // Any text that is not blank means daily backups.
        everyDay = !c->ReadOption(0, QStringLiteral("Backup"), QStringLiteral("EveryDayBackup"), Variant(QString()))
                        .toText()
                        .trimmed()
                        .isEmpty();
    } catch (const Error&) {
        // When the settings cannot be read, no warning is shown.
        return;
    }
    if (const int text = textFor(upgrade::lastBackup(server), everyDay, QDate::currentDate()))
        ask(adminText(text), msgstyle::OKOnly | msgstyle::Exclamation);
}

}  // namespace qel::admin::backupwarning
