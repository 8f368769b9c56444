#include "admin/database/database_upgrade.h"

#include "admin/shell/admin_texts.h"
#include "components/dataserver/server/connection.h"
#include "components/dataserver/server/params.h"
#include "platform/error.h"
#include "shared/textutil.h"

#include <QtCore/QFileInfo>

namespace qel::admin::upgrade {

QString safetyCopyPath(const QString& databaseFile, const QDateTime& at)
{
    const QFileInfo fi(databaseFile);
    const QString suffix = fi.suffix().isEmpty() ? QString() : QStringLiteral(".") + fi.suffix();
    const QString stem = fi.absolutePath() + QStringLiteral("/") + fi.completeBaseName() + QStringLiteral("-before-upgrade-")
                         + at.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString path = stem + suffix;
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = stem + QStringLiteral("-%1").arg(n) + suffix;
    return path;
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
    try {
        const auto c = server->Connection();
        if (!c)
            return QDateTime();
        return parseBackupTime(
            c->ReadOption(0, QStringLiteral("Backup"), QStringLiteral("LastBackupTime"), Variant(QString())).toText());
    } catch (const Error&) {
        return QDateTime();
    }
}

QString run(const ds::ServerPtr& server, const QString& databaseFile)
{
    ds::ParamsPtr p = server->NewParams();
    p->setItem(QStringLiteral("VersionNumber"), text::VersionText());
    if (!databaseFile.isEmpty())
        p->setItem(QStringLiteral("SafetyCopy"), safetyCopyPath(databaseFile, QDateTime::currentDateTime()));
    Variant answer;
    try {
        answer = server->RunProcedure(QStringLiteral("UpgradeStructure"), p);
    } catch (const Error& e) {
        return e.description() + QStringLiteral("\r\n") + adminText(admintext::UpgradeUndone);
    }
    if (answer.toText().compare(QStringLiteral("OK"), Qt::CaseInsensitive) != 0)
        return answer.toText();
    return QString();
}

}  // namespace qel::admin::upgrade
