/*
 * Marks a logon by listening on a local socket and checks for one by connecting to it. isTaken and
 * publish both take the socket's name from serverName, so asking and answering clients agree on
 * it. The accepted connection is the whole answer. The listening server is held in m_server until
 * withdraw or the destructor closes it.
 */
#include "client/shell/logon/singlesession.h"

#include <QtCore/QCryptographicHash>
#include <QtNetwork/QLocalServer>
#include <QtNetwork/QLocalSocket>

namespace qel {

SingleSession::SingleSession() = default;

SingleSession::~SingleSession()
{
    withdraw();
}

QString SingleSession::serverName(const QString& database, const QString& user)
{
    const QString joined = database.trimmed() + QLatin1Char('~') + user.trimmed();
    // Trimmed and case-folded before hashing, so " Sales " and "SALES" give one name.
    const QByteArray key = joined.toCaseFolded().toUtf8();
    return QStringLiteral("QEL66-")
        + QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(32));
}

bool SingleSession::isTaken(const QString& database, const QString& user, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(serverName(database, user));
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.disconnectFromServer();
    return true;
}

bool SingleSession::publish(const QString& database, const QString& user)
{
    withdraw();
    const QString name = serverName(database, user);
    // Stays local until it listens, so an early return destroys it and published() answers false.
    auto server = std::make_unique<QLocalServer>();
    // Any account of the machine may ask; nothing is ever read or written.
    server->setSocketOptions(QLocalServer::WorldAccessOption);
    QObject::connect(server.get(), &QLocalServer::newConnection, server.get(), [s = server.get()] {
        while (QLocalSocket* c = s->nextPendingConnection()) {
            c->disconnectFromServer();
            c->deleteLater();
        }
    });
    if (!server->listen(name)) {
        // removeServer would take the name from a running client as well, so it is reached only
        // after nobody accepted a connection within 200 ms.
        if (server->serverError() != QAbstractSocket::AddressInUseError || isTaken(database, user, 200))
            return false;
        QLocalServer::removeServer(name);
        if (!server->listen(name))
            return false;
    }
    m_server = std::move(server);
    return true;
}

void SingleSession::withdraw()
{
    if (m_server) {
        m_server->close();
        m_server.reset();
    }
}

bool SingleSession::published() const
{
    return m_server && m_server->isListening();
}

}  // namespace qel
