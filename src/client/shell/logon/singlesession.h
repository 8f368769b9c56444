// The single-session check: one logged-on client per database and user name
// on the machine. A logged-on client answers on a local socket named from a
// hash of the database and the user (both without regard to case); before
// a logon the client asks whether someone answers there.
#pragma once

#include <QtCore/QString>

#include <memory>

class QLocalServer;

namespace qel {

class SingleSession {
public:
    SingleSession();
    ~SingleSession();
    SingleSession(const SingleSession&) = delete;
    SingleSession& operator=(const SingleSession&) = delete;

    // "QEL66-" and the first 32 hex digits of the SHA-256 of database "~" user.
    static QString serverName(const QString& database, const QString& user);
    // CheckDDE: true when another running client answers for the database and user.
    static bool isTaken(const QString& database, const QString& user, int timeoutMs = 1000);

    // SetDDEServer: answers for this session from now on; false when the
    // name cannot be taken. A name left behind by a client that ended
    // without withdrawing (nobody answers there) is taken over.
    bool publish(const QString& database, const QString& user);
    void withdraw();
    bool published() const;

private:
    std::unique_ptr<QLocalServer> m_server;
};

}  // namespace qel
