#include "components/dataserver/access/users.h"

#include "components/dataserver/core/errors.h"
#include "components/dataserver/access/audit_triggers.h"
#include "components/dataserver/access/pg_logins.h"
#include "components/dataserver/backends/pg_session.h"
#include "components/dataserver/core/session.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDateTime>
#include <QtCore/QMutex>
#include <QtCore/QRandomGenerator>
#include <QtCore/QRegularExpression>
#include <QtNetwork/QPasswordDigestor>

#include <sodium.h>

namespace qel::ds {

namespace {

// The form stored before Argon2id: "pbkdf2-sha256$<iterations>$<salt>$<key>".
const QString kPbkdf2Prefix = QStringLiteral("pbkdf2-sha256$");
constexpr int kSaltBytes = 16;
constexpr int kKeyBytes = 32;

QMutex g_costMutex;
PasswordCost g_cost = PasswordCost::interactive();
thread_local PasswordCost t_lastVerification;

QByteArray derivePbkdf2(const QString& password, const QByteArray& salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, iterations,
                                              kKeyBytes);
}

// Equal-time comparison of two keys.
bool sameKey(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (int i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

bool verifyPbkdf2(const QString& password, const QString& stored)
{
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts[0] != QLatin1String("pbkdf2-sha256"))
        return false;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    if (!ok || iterations < 1)
        return false;
    const QByteArray salt = QByteArray::fromBase64(parts[2].toLatin1());
    const QByteArray key = QByteArray::fromBase64(parts[3].toLatin1());
    return sameKey(derivePbkdf2(password, salt, iterations), key);
}

void requireSodium()
{
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        fail(err::CannotWrite, QStringLiteral("the password library cannot start"));
}

bool isArgon2id(const QString& stored)
{
    return stored.startsWith(QLatin1String(crypto_pwhash_STRPREFIX));
}

// The cost an Argon2id hash names ("$argon2id$v=19$m=<KiB>,t=<passes>,p=1$...").
std::optional<PasswordCost> argon2Cost(const QString& stored)
{
    static const QRegularExpression re(QStringLiteral("^\\$argon2id\\$v=\\d+\\$m=(\\d+),t=(\\d+),p=\\d+\\$"));
    const QRegularExpressionMatch m = re.match(stored);
    if (!m.hasMatch())
        return std::nullopt;
    return PasswordCost{m.captured(2).toULongLong(), std::size_t(m.captured(1).toULongLong()) * 1024};
}

// On a database server the password is the server's to check: QELUser
// keeps no hash there, and no user's login may read the column.
QString userColumns(const Session& s)
{
    return s.dialect().checksLogins() ? QStringLiteral("ID, Name, '' AS PasswordHash, IsEnabled, IsAdmin, IsSysAdmin, Granted")
                       : QStringLiteral("ID, Name, PasswordHash, IsEnabled, IsAdmin, IsSysAdmin, Granted");
}

UserRow userFromRow(Session& s, const std::vector<QVariant>& row)
{
    UserRow u;
    u.id = row[0].toInt();
    u.name = row[1].toString();
    u.hash = row[2].toString();
    u.enabled = s.value(row[3], ColumnType::Boolean).isTrue();
    u.admin = s.value(row[4], ColumnType::Boolean).isTrue();
    u.sysAdmin = s.value(row[5], ColumnType::Boolean).isTrue();
    u.granted = row[6].toInt();
    return u;
}

// A hash of the current cost to verify against when the user is unknown, so
// that the time taken does not tell which names exist (made again when the
// cost changes).
QString dummyHash()
{
    static QMutex mutex;
    static QString hash;
    static PasswordCost madeWith{0, 0};
    const PasswordCost cost = passwordCost();
    QMutexLocker lock(&mutex);
    if (hash.isEmpty() || madeWith.opsLimit != cost.opsLimit || madeWith.memLimit != cost.memLimit) {
        hash = hashPassword(QStringLiteral("-"));
        madeWith = cost;
    }
    return hash;
}

}  // namespace

PasswordCost PasswordCost::interactive()
{
    return {crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE};
}

PasswordCost PasswordCost::cheapest()
{
    return {crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN};
}

PasswordCost passwordCost()
{
    QMutexLocker lock(&g_costMutex);
    return g_cost;
}

void setPasswordCost(PasswordCost cost)
{
    QMutexLocker lock(&g_costMutex);
    g_cost.opsLimit = qMax<unsigned long long>(cost.opsLimit, crypto_pwhash_OPSLIMIT_MIN);
    g_cost.memLimit = qMax<std::size_t>(cost.memLimit, crypto_pwhash_MEMLIMIT_MIN);
}

QString hashPassword(const QString& password)
{
    requireSodium();
    const QByteArray utf8 = password.toUtf8();
    const PasswordCost cost = passwordCost();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, utf8.constData(), static_cast<unsigned long long>(utf8.size()), cost.opsLimit,
                          cost.memLimit)
        != 0)
        qel::raise(7);   // out of memory
    return QString::fromLatin1(out);
}

bool verifyPassword(const QString& password, const QString& stored)
{
    t_lastVerification = {};
    if (stored.startsWith(kPbkdf2Prefix))
        return verifyPbkdf2(password, stored);
    if (!isArgon2id(stored))
        return false;
    requireSodium();
    t_lastVerification = argon2Cost(stored).value_or(PasswordCost{});
    const QByteArray utf8 = password.toUtf8();
    const QByteArray hash = stored.toLatin1();
    return crypto_pwhash_str_verify(hash.constData(), utf8.constData(), static_cast<unsigned long long>(utf8.size()))
           == 0;
}

PasswordCost lastVerificationCost()
{
    return t_lastVerification;
}

bool passwordHashNeedsUpgrade(const QString& stored)
{
    const std::optional<PasswordCost> has = argon2Cost(stored);
    if (!has)
        return true;
    const PasswordCost want = passwordCost();
    return has->opsLimit < want.opsLimit || has->memLimit < want.memLimit;
}

QString legacyPasswordHash(const QString& password, int iterations)
{
    QByteArray salt(kSaltBytes, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()), kSaltBytes / 4);
    return kPbkdf2Prefix
           + QStringLiteral("%1$%2$%3").arg(iterations).arg(
               QString::fromLatin1(salt.toBase64()), QString::fromLatin1(derivePbkdf2(password, salt, iterations).toBase64()));
}

namespace users {

std::optional<UserRow> find(Session& s, const QString& name)
{
    ResultSet rs = s.query(QStringLiteral("SELECT ") + userColumns(s) + QStringLiteral(" FROM QELUser WHERE Name = ?"),
                           {QVariant(name.trimmed())});
    if (rs.empty())
        return std::nullopt;
    return userFromRow(s, rs.rows[0]);
}

std::optional<UserRow> findById(Session& s, int32_t id)
{
    ResultSet rs = s.query(QStringLiteral("SELECT ") + userColumns(s) + QStringLiteral(" FROM QELUser WHERE ID = ?"),
                           {QVariant(id)});
    if (rs.empty())
        return std::nullopt;
    return userFromRow(s, rs.rows[0]);
}

UserRow authenticate(Session& s, const QString& name, const QString& password)
{
    std::optional<UserRow> u = name.trimmed().isEmpty() ? std::nullopt : find(s, name);
    if (!u) {
        // The same work as for a known user, so that the time taken does not
        // tell which names exist.
        verifyPassword(password, dummyHash());
        fail(err::BadDatabaseUserOrPassword);
    }
    const bool good = verifyPassword(password, u->hash);
    if (!good || !u->enabled)
        fail(err::BadDatabaseUserOrPassword);
    // A hash of an older form or a lower cost is made again now that the
    // password is known; only when nobody changed it since it was read, and
    // only when that costs the logon no wait (else at a later logon).
    if (passwordHashNeedsUpgrade(u->hash) && !s.readOnly()) {
        try {
            const QString upgraded = hashPassword(password);
            if (s.backend->execIfFree(
                    QStringLiteral("UPDATE QELUser SET PasswordHash = ? WHERE ID = ? AND PasswordHash = ?"),
                    {QVariant(upgraded), QVariant(u->id), QVariant(u->hash)}))
                u->hash = upgraded;
        } catch (const Error&) {
            reportIgnoredError();   // upgraded at a later logon
        }
    }
    return *u;
}

namespace {

// The audit entry of a change of a user, in the change's transaction.
void logUserChange(Session& s, int action, int32_t id, const QString& name, const QString& detail = QString())
{
    audit::writeEntry(s, action, QStringLiteral("QELUser"), id, name, detail);
}

constexpr int kLogAdded = audit::Added;
constexpr int kLogChanged = audit::Changed;
constexpr int kLogDeleted = audit::Deleted;

// The tables whose rows belong to one user and go with him: his rights,
// groups, folder rights, form defaults, options, user and menu options, and
// his rows of the report forms. The audit log, documents and saved filters
// keep his ID.
QStringList personalTables(const Session& s)
{
    QStringList out{QStringLiteral("QELUrights"), QStringLiteral("QELUGroup"), QStringLiteral("QELUTrees"),
                    QStringLiteral("QELUDefault"), QStringLiteral("QELOption"), QStringLiteral("QELUserOption"),
                    QStringLiteral("QELMOption")};
    if (s.schema)
        for (const Table& t : s.schema->tables())
            if (t.has(tableflag::Report) && t.column(QStringLiteral("IDQELUser")))
                out << t.name;
    return out;
}

}  // namespace

int32_t add(Session& s, const QString& name, const QString& password, int32_t likeUser, bool admin)
{
    const QString n = name.trimmed();
    if (n.isEmpty())
        fail(err::BadArgument, QStringLiteral("a user needs a name"));
    if (find(s, n))
        fail(err::RuleRefused, QStringLiteral("the user %1 already exists").arg(n));
    TxLevel tx(s);
    // On a database server the user is a login whose password the server
    // checks; the row keeps no hash then.
    const bool logins = s.dialect().checksLogins();
    if (logins)
        pg::addLogin(s, n, password, admin);
    const int32_t id = int32_t(s.backend->insertReturningId(
        QStringLiteral("INSERT INTO QELUser (Name, PasswordHash, IsEnabled, IsAdmin, IsSysAdmin, Granted) "
                       "VALUES (?, ?, TRUE, ?, FALSE, 0)"),
        {QVariant(n), QVariant(logins ? QString(QLatin1String("")) : hashPassword(password)), QVariant(admin)},
        s.q(QStringLiteral("ID"))));
    // The rights of the like user become the new user's own; 0 keeps the
    // all-users rights alone.
    if (likeUser != 0) {
        s.exec(QStringLiteral("INSERT INTO QELUrights (IDQELUser, Category, ObjectName, ObjectID, Granted, Denied, "
                              "FCondition, FActive, Auditing) "
                              "SELECT ?, Category, ObjectName, ObjectID, Granted, Denied, FCondition, FActive, 0 "
                              "FROM QELUrights WHERE IDQELUser = ?"),
               {QVariant(id), QVariant(likeUser)});
        s.exec(QStringLiteral("UPDATE QELUser SET Granted = (SELECT Granted FROM QELUser WHERE ID = ?) WHERE ID = ?"),
               {QVariant(likeUser), QVariant(id)});
    }
    logUserChange(s, kLogAdded, id, n);
    s.rightsChanged();
    tx.commit();
    return id;
}

void setPassword(Session& s, const QString& name, const QString& password)
{
    const std::optional<UserRow> u = find(s, name);
    if (!u)
        fail(err::BadArgument, QStringLiteral("no user %1").arg(name.trimmed()));
    TxLevel tx(s);
    if (s.dialect().checksLogins())
        pg::setPassword(s, u->name, password);
    else
        s.exec(QStringLiteral("UPDATE QELUser SET PasswordHash = ? WHERE ID = ?"),
               {QVariant(hashPassword(password)), QVariant(u->id)});
    logUserChange(s, kLogChanged, u->id, u->name, QStringLiteral("Password"));
    tx.commit();
}

void remove(Session& s, const QString& name)
{
    std::optional<UserRow> u = find(s, name);
    if (!u)
        fail(err::BadArgument, QStringLiteral("no user %1").arg(name.trimmed()));
    if (u->id == s.userId)
        fail(err::RuleRefused, QStringLiteral("the logged-on user cannot be deleted"));
    if (u->admin) {
        ResultSet rs = s.query(QStringLiteral("SELECT COUNT(*) FROM QELUser WHERE IsAdmin <> FALSE"));
        if (!rs.empty() && rs.rows[0][0].toInt() <= 1)
            fail(err::RuleRefused, QStringLiteral("the last administrator cannot be deleted"));
    }
    TxLevel tx(s);
    for (const QString& table : personalTables(s))
        if (s.hasTable(table))
            s.exec(QStringLiteral("DELETE FROM ") + s.q(table) + QStringLiteral(" WHERE IDQELUser = ?"),
                   {QVariant(u->id)});
    s.exec(QStringLiteral("DELETE FROM QELUser WHERE ID = ?"), {QVariant(u->id)});
    logUserChange(s, kLogDeleted, u->id, u->name);
    if (s.dialect().checksLogins())
        pg::removeLogin(s, u->name);
    tx.commit();
    s.rightsCacheChanged();
}

void setFlag(Session& s, const QString& name, const QString& column, bool value)
{
    if (column != QLatin1String("IsAdmin") && column != QLatin1String("IsSysAdmin")
        && column != QLatin1String("IsEnabled"))
        fail(err::BadArgument, column);
    std::optional<UserRow> u = find(s, name);
    if (!u)
        fail(err::BadArgument, QStringLiteral("no user %1").arg(name.trimmed()));
    // The logged-on administrator cannot take away his own administration
    // or log-on rights, so that a database never loses its last way in.
    if (!value && u->id == s.userId
        && (column == QLatin1String("IsAdmin") || column == QLatin1String("IsEnabled")))
        fail(err::RuleRefused, QStringLiteral("not for the logged-on user"));
    if (!value && column == QLatin1String("IsAdmin") && u->admin) {
        ResultSet rs = s.query(QStringLiteral("SELECT COUNT(*) FROM QELUser WHERE IsAdmin <> FALSE"));
        if (!rs.empty() && rs.rows[0][0].toInt() <= 1)
            fail(err::RuleRefused, QStringLiteral("the last administrator stays one"));
    }
    // Only a system administrator makes or unmakes one.
    if (column == QLatin1String("IsSysAdmin") && !s.sysAdmin && value != u->sysAdmin)
        fail(err::PermissionDenied, QStringLiteral("system administrators only"));
    TxLevel tx(s);
    s.exec(QStringLiteral("UPDATE QELUser SET ") + column + QStringLiteral(" = ? WHERE ID = ?"),
           {QVariant(value), QVariant(u->id)});
    logUserChange(s, kLogChanged, u->id, u->name,
                  column + QLatin1Char('=') + (value ? QStringLiteral("True") : QStringLiteral("False")));
    // A database server's login follows: a disabled user may not connect, an
    // administrator reads and writes every row and manages his users' logins.
    s.rightsChanged();
    tx.commit();
}

int sessionMarkLength(const Session& s)
{
    const Table* t = s.schema ? s.schema->table(QStringLiteral("QELUser")) : nullptr;
    const Column* c = t ? t->column(QStringLiteral("Mode1")) : nullptr;
    return c && c->size > 0 ? c->size : 100;
}

void checkSessionMark(const Session& s, const QString& mark)
{
    const int most = sessionMarkLength(s);
    if (mark.size() > most)
        throw Error(err::ValueOverflow, errorSource(), sessionMarkTooLongText(s.language, most));
}

}  // namespace users
}  // namespace qel::ds
