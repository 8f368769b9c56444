#include "admin/shell/database_open.h"

#include "admin/shell/admin_database.h"
#include "admin/shell/admin_page.h"
#include "admin/shell/admin_texts.h"
#include "components/dataserver/core/database_kind.h"
#include "components/dataserver/core/errors.h"
#include "components/dataserver/core/session.h"
#include "components/dataserver/server/server.h"
#include "platform/error.h"
#include "platform/object.h"
#include "shared/commands.h"
#include "shared/inifile.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSysInfo>

namespace qel::admin {

namespace {

bool isSqliteFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) && f.read(16) == QByteArray("SQLite format 3", 16);
}

}  // namespace

ResolvedSource resolveSource(const QString& given)
{
    const QString text = given.trimmed();
    const QFileInfo file(text);
    if (text.endsWith(QLatin1String(".qeldb"), Qt::CaseInsensitive) && file.isFile() && !isSqliteFile(text)) {
        // A connection file: a database server's file is read by the server
        // itself; a file database's names its path.
        const clsIniFile ini(text);
        const QString type = ini.Value(QStringLiteral("DataBase"), QStringLiteral("Type")).trimmed();
        if (type.compare(QLatin1String("MSSQL"), Qt::CaseInsensitive) == 0
            || type.compare(QLatin1String("PostgreSQL"), Qt::CaseInsensitive) == 0)
            return {ds::dbkind::PostgreSQL, file.absoluteFilePath()};
        QString path = ini.Value(QStringLiteral("DataBase"), QStringLiteral("Path"));
        if (QFileInfo(path).isRelative())
            path = file.absoluteDir().filePath(path);
        return {ds::dbkind::SQLite, QFileInfo(path).absoluteFilePath()};
    }
    if (file.isFile())
        return {ds::dbkind::SQLite, file.absoluteFilePath()};
    // Anything else names a database server: "server\database".
    return {ds::dbkind::PostgreSQL, text};
}

QString openDatabase(AdminDatabase& db, const OpenRequest& request)
{
    db.close();
    db.setOpening(true);
    struct Done {
        AdminDatabase& db;
        ~Done() { db.setOpening(false); }
    } done{db};

    if (!isProgIdRegistered(QStringLiteral("QELServer.QELServ")))
        ds::registerComponents();
    const ResolvedSource source = resolveSource(request.source);
    ds::ServerPtr server = ds::QELServ::create();
    const QString computer = QSysInfo::machineHostName().left(100);
    if (!computer.isEmpty())
        server->SetProp(ds::serverprop::ComputerName, computer);
    server->SetProp(ds::serverprop::Language, request.language);
    server->setAppName(QStringLiteral("QELAdmin66"));
    try {
        server->Connect(source.source, request.user, request.password, false, source.kind);
    } catch (const Error& e) {
        // An older structure stays connected: it is opened without updates
        // (limited access) until the database page offers the upgrade.
        if (e.number() != ds::err::StructureOutOfDate || !server->isConnected())
            return adminText(admintext::CannotOpen, {request.source, e.description()});
    }
    const bool limited = server->session() && server->session()->limited;
    db.setOpened(server, request.source, limited || request.withoutUpdates);
    QELCommands::instance().Execute(adminevent::OpenDatabase);
    return QString();
}

}  // namespace qel::admin
