#include "admin/database/database_upgrade.h"

#include "admin/database/codes_to_ids.h"
#include "admin/database/server_login.h"
#include "admin/shell/admin_texts.h"
#include "components/dataserver/schema/structure.h"
#include "components/dataserver/server/connection.h"
#include "components/dataserver/server/params.h"
#include "platform/error.h"
#include "shared/templatebuild.h"
#include "shared/textutil.h"


namespace qel::admin::upgrade {

QString safetyCopyPath(const QString& databaseFile, const QDateTime& at)
{
    return ds::structure::safetyCopyPath(databaseFile, QStringLiteral("before-upgrade"), at);
}

QDateTime parseBackupTime(const QString& text)
{
    const QString t = text.trimmed();
    QDateTime at = QDateTime::fromString(t, Qt::ISODate);
    if (!at.isValid())
        at = QDateTime::fromString(t, QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    if (!at.isValid()) {
        const QDate day = QDate::fromString(t, QStringLiteral("dd.MM.yyyy"));
        if (day.isValid())
            at = QDateTime(day, QTime(0, 0));
    }
    return at.isValid() ? at.toLocalTime() : QDateTime();
}

QDateTime lastBackup(const ds::ServerPtr& server)
{
    const auto c = server->Connection();
    if (!c)
        return QDateTime();
    // The backup log, and the option older programs and databases wrote:
    // the later of the two.
    QDateTime logged, option;
    try {
        const Variant at = c->RunFunction(QStringLiteral("LastBackup"), ds::ParamsPtr());
        if (!at.isEmpty() && !at.isNull())
            logged = dateTimeFromDate(at.toDouble());
    } catch (const Error&) {
        qel::reportIgnoredError();   // the option below may still tell
    }
    try {
        option = parseBackupTime(
            c->ReadOption(0, QStringLiteral("Backup"), QStringLiteral("LastBackupTime"), Variant(QString())).toText());
    } catch (const Error&) {
        qel::reportIgnoredError();
    }
    if (!logged.isValid())
        return option;
    return option.isValid() && option > logged ? option : logged;
}

QString run(const ds::ServerPtr& server, const QString& databaseFile)
{
    ds::ParamsPtr p = server->NewParams();
    p->setItem(QStringLiteral("VersionNumber"), text::VersionText());
    if (!databaseFile.isEmpty())
        p->setItem(QStringLiteral("SafetyCopy"), safetyCopyPath(databaseFile, QDateTime::currentDateTime()));
    Variant answer;
    try {
        // A login that may not make roles is helped by a server login the
        // administrator types.
        const serverlogin::Scope login(server);
        // Stored conditions move from codes to IDs before the structure
        // changes, in the upgrade's transaction; a failure of the rewrite
        // undoes only the rewrite (CodeToID stays 0, it is tried next time).
        // Once the structure is up to date, the template's forms and
        // shortcuts that the database lacks are added in the same
        // transaction: a failure there leaves the database at its version.
        struct Work {
            ds::QELServ& server;
            explicit Work(ds::QELServ& s) : server(s)
            {
                server.setUpgradeWork({[this] {
                                           try {
                                               codestoids::convert(server);
                                           } catch (...) {
                                               reportIgnoredError();
                                           }
                                       },
                                       [this] { addTemplateForms(server); }});
            }
            ~Work() { server.setUpgradeWork({}); }
        } work(*server);
        answer = server->RunProcedure(QStringLiteral("UpgradeStructure"), p);
    } catch (const Error& e) {
        return e.description() + QStringLiteral("\r\n") + adminText(admintext::UpgradeUndone);
    }
    if (answer.toText().compare(QStringLiteral("OK"), Qt::CaseInsensitive) != 0)
        return answer.toText();
    return QString();
}

}  // namespace qel::admin::upgrade
