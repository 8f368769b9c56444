/*
 * Holds the one open server object and answers questions about it by going through its connection.
 * Without a server the lookups give null or 0, so callers must test the result. The user name and
 * administration level are worked out once in setOpened() and stay fixed until close().
 */
#include "admin/shell/admin_database.h"

#include "components/dataserver/core/database_kind.h"
#include "components/dataserver/core/session.h"
#include "components/dataserver/server/connection.h"
#include "components/dataserver/server/user_object.h"

namespace qel::admin {

AdminDatabase& AdminDatabase::instance()
{
    static AdminDatabase db;
    return db;
}

std::shared_ptr<ds::QELConnect> AdminDatabase::connection() const
{
    return m_server ? m_server->Connection() : nullptr;
}

std::shared_ptr<ds::QELUserAdmin> AdminDatabase::userAdmin() const
{
    const auto c = connection();
    // Null also when the connection's functions object is not a QELUserAdmin.
    return c ? std::dynamic_pointer_cast<ds::QELUserAdmin>(c->Functions()) : nullptr;
}

int AdminDatabase::databaseType() const
{
    const auto c = connection();
    return c ? c->DBKind() : 0;
}

bool AdminDatabase::onServer() const
{
    return databaseType() == ds::dbkind::PostgreSQL;
}

void AdminDatabase::setOpened(ds::ServerPtr server, const QString& displayName, bool limitedAccess)
{
    m_server = std::move(server);
    m_displayName = displayName;
    m_limitedAccess = limitedAccess;
    m_lockedHere = false;
    // Needs m_server already set: connection() and onServer() below read the new server through
    // it.
    const auto c = connection();
    m_logonUserName = c ? c->UserName() : QString();
    const auto s = m_server ? m_server->session() : nullptr;
    if (!onServer())
        m_adminLevel = adminlevel::File;
    else
        m_adminLevel = s && s->sysAdmin ? adminlevel::SysAdmin : adminlevel::NotSysAdmin;
}

void AdminDatabase::close()
{
    // Disconnects before the reset, since other holders of the shared pointer may keep the server
    // object alive.
    if (m_server)
        m_server->Disconnect();
    m_server.reset();
    m_displayName.clear();
    m_logonUserName.clear();
    m_adminLevel = 0;
    m_limitedAccess = false;
    m_lockedHere = false;
}

}  // namespace qel::admin
