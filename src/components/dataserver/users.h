// Users of a database: rows of QELUser with salted PBKDF2-HMAC-SHA256
// password hashes. No user and no password is built in: the first
// administrator is the user who creates the database.
#pragma once

#include <QtCore/QString>

#include <cstdint>
#include <optional>

namespace qel::ds {

class Session;

// The stored form "pbkdf2-sha256$<iterations>$<salt base64>$<key base64>",
// with a random salt of its own for every hash.
QString hashPassword(const QString& password);
bool verifyPassword(const QString& password, const QString& stored);
// Iterations of new hashes (existing hashes keep theirs). The default takes
// a noticeable fraction of a second; tests lower it to keep fixtures fast.
int passwordIterations();
void setPasswordIterations(int iterations);

struct UserRow {
    int32_t id = 0;
    QString name;
    QString hash;
    bool enabled = true;
    bool admin = false;
    bool sysAdmin = false;
    int32_t granted = 0;
};

namespace users {

std::optional<UserRow> find(Session& s, const QString& name);
std::optional<UserRow> findById(Session& s, int32_t id);
// Checks name and password; an unknown user, a wrong password and a disabled
// user give the same error (BadDatabaseUserOrPassword), after the same work.
UserRow authenticate(Session& s, const QString& name, const QString& password);

// Administration (administrators only, checked by the callers).
int32_t add(Session& s, const QString& name, const QString& password, int32_t likeUser, bool admin);
void setPassword(Session& s, const QString& name, const QString& password);
void remove(Session& s, const QString& name);
void setFlag(Session& s, const QString& name, const QString& column, bool value);

}  // namespace users
}  // namespace qel::ds
