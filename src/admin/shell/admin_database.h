// The open database of the administration program and the values that come
// with it, one object for the whole program: the server object (none while
// no database is open), limited access, locked here, opening, the
// administration level and the logged-on user's name. The pages read it; the
// opening of a database sets it.
#pragma once

#include "components/dataserver/server/server.h"

#include <QtCore/QString>

#include <memory>

namespace qel::ds {
class QELConnect;
class QELUserAdmin;
}

namespace qel::admin {

// What the logged-on user may administer.
namespace adminlevel {
constexpr int NotSysAdmin = 0;   // a database server, a login without the system administrator flag
constexpr int SysAdmin = 1;      // a database server, a system administrator
constexpr int File = 2;          // a database file
}  // namespace adminlevel

class AdminDatabase {
public:
    static AdminDatabase& instance();

    bool isOpen() const { return m_server && m_server->isConnected(); }
    const ds::ServerPtr& server() const { return m_server; }
    std::shared_ptr<ds::QELConnect> connection() const;
    std::shared_ptr<ds::QELUserAdmin> userAdmin() const;
    // 1 a database file, 2 a database server; 0 while none is open.
    int databaseType() const;
    bool onServer() const;

    // Takes the connected server: the values follow from it.
    void setOpened(ds::ServerPtr server, const QString& displayName, bool limitedAccess);
    // Disconnects and forgets the server.
    void close();

    QString displayName() const { return m_displayName; }
    QString logonUserName() const { return m_logonUserName; }
    int adminLevel() const { return m_adminLevel; }
    bool limitedAccess() const { return m_limitedAccess; }
    bool lockedHere() const { return m_lockedHere; }
    void setLockedHere(bool on) { m_lockedHere = on; }
    bool opening() const { return m_opening; }
    void setOpening(bool on) { m_opening = on; }
    // Set while a database just made is shown on the options page, which
    // then asks for its first fiscal year.
    bool newDatabaseSetup() const { return m_newDatabaseSetup; }
    void setNewDatabaseSetup(bool on) { m_newDatabaseSetup = on; }

private:
    ds::ServerPtr m_server;
    QString m_displayName;
    QString m_logonUserName;
    int m_adminLevel = 0;
    bool m_limitedAccess = false;
    bool m_lockedHere = false;
    bool m_opening = false;
    bool m_newDatabaseSetup = false;
};

}  // namespace qel::admin
