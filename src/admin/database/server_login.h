// A server login for the structure's work on a database server, asked of the
// administrator when his own login may not make roles: the data server asks
// the connection's callback (InputBox with the items Login and Password);
// the program answers with a small window (login, password; the password is
// given to the server and kept nowhere). Tests put in their own asker.
#pragma once

#include "components/dataserver/server/server.h"

#include <QtCore/QString>
#include <QtWidgets/QDialog>

#include <functional>
#include <optional>

class QLineEdit;

namespace qel::admin::serverlogin {

struct Login {
    QString name;
    QString password;
};

// Asks for a login for the work on the database named, with the reason
// shown above the boxes; nothing when the administrator cancels.
using Asker = std::function<std::optional<Login>(const QString& database, const QString& reason)>;
Asker setAsker(Asker asker);
// Asks through the asker set, else in the window below; reason: the text
// above the boxes when the work is not the structure's ("" for that).
std::optional<Login> ask(const QString& database, const QString& reason = QString());

// The window the program asks with: the reason naming the database, the
// login and the password box, OK and Cancel.
class ServerLoginDialog : public QDialog {
public:
    explicit ServerLoginDialog(const QString& database, QWidget* parent = nullptr, const QString& reason = QString());
    QLineEdit* loginBox() const { return m_login; }
    QLineEdit* passwordBox() const { return m_password; }

private:
    QLineEdit* m_login = nullptr;
    QLineEdit* m_password = nullptr;
};

// Asks in that window (OK with a login gives it); nothing in silent mode.
std::optional<Login> askInWindow(const QString& database, QWidget* parent = nullptr, const QString& reason = QString());

// While it lives, the server's connection answers the data server's
// question for a server login through the asker (reason as for ask); the
// callback before is put back at the end.
class Scope {
public:
    explicit Scope(const ds::ServerPtr& server, const QString& reason = QString());
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

private:
    ds::ServerPtr m_server;
    Variant m_before;
};

}  // namespace qel::admin::serverlogin
