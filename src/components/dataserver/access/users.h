// Users of a database: rows of QELUser with salted Argon2id password hashes
// (libsodium). No user and no password is built in: the first administrator
// is the user who creates the database.
#pragma once

#include <QtCore/QString>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace qel::ds {

class Session;

// The cost of a new Argon2id hash: passes and memory in bytes.
struct PasswordCost {
    unsigned long long opsLimit = 0;
    std::size_t memLimit = 0;
    // libsodium's interactive cost (2 passes over 64 MiB): the default.
    static PasswordCost interactive();
    // The least libsodium allows; for tests, whose fixtures hash many times.
    static PasswordCost cheapest();
};
PasswordCost passwordCost();
void setPasswordCost(PasswordCost cost);

// The stored form is libsodium's: "$argon2id$v=19$m=<KiB>,t=<passes>,p=1$<salt>$<hash>",
// with a random salt of its own for every hash. Verification also takes the
// form stored before, "pbkdf2-sha256$<iterations>$<salt base64>$<key base64>"
// (PBKDF2-HMAC-SHA256); a successful logon replaces such a hash.
QString hashPassword(const QString& password);
bool verifyPassword(const QString& password, const QString& stored);
// The cost of the last Argon2id verification made on this thread ({0, 0} when
// the last verification made none): the work a logon did, whatever the load.
PasswordCost lastVerificationCost();
// True for a hash of the old form, or of a lower cost than the current one.
bool passwordHashNeedsUpgrade(const QString& stored);
// A hash of the old PBKDF2 form (tests and benchmarks make old rows with it).
QString legacyPasswordHash(const QString& password, int iterations);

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
// A good password whose hash needs an upgrade gets a new hash.
UserRow authenticate(Session& s, const QString& name, const QString& password);

// Administration (administrators only, checked by the callers).
int32_t add(Session& s, const QString& name, const QString& password, int32_t likeUser, bool admin);
void setPassword(Session& s, const QString& name, const QString& password);
void remove(Session& s, const QString& name);
void setFlag(Session& s, const QString& name, const QString& column, bool value);
// The longest session mark (QELUser.Mode1: computer and time) a user's row
// keeps: the column's size.
int sessionMarkLength(const Session& s);
// Raises ValueOverflow, in the session's language, for a longer mark.
void checkSessionMark(const Session& s, const QString& mark);

}  // namespace users
}  // namespace qel::ds
