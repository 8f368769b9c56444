/*
 * Answers questions about users and changes them, for scripts and C++ callers, on the session
 * shared with the connection. Named operations go through Execute, which takes the user from the
 * parameters and looks the name up in one table of functions; adding, deleting and setting a
 * password directly have methods of their own. Each path checks the session's rights, and before a
 * change also that it is writable, and then leaves the work to the users functions. Refusals are
 * raised as errors, except that ChangePassword turns most of its own into False.
 */
#include "components/dataserver/server/user_object.h"

#include "components/dataserver/server/connection.h"

#include "components/dataserver/core/errors.h"
#include "components/dataserver/core/session.h"
#include "components/dataserver/access/users.h"
#include "components/dataserver/backends/pg_session.h"

namespace qel::ds {

namespace {

using UserOperation = Variant (*)(Session& s, const QString& user, const ParamsPtr& p);

// An empty name stands for the logged-on user. The result is empty when there is no such user,
// which the three checks below turn into False.
std::optional<UserRow> namedUser(Session& s, const QString& user)
{
    s.requireUser();
    return users::find(s, user.isEmpty() ? s.userName : user);
}

// The checks answer about any user; a user who does not exist is no
// administrator and is not enabled.
Variant opIsAdmin(Session& s, const QString& user, const ParamsPtr&)
{
    auto u = namedUser(s, user);
    return u && u->admin;
}

Variant opIsSysAdmin(Session& s, const QString& user, const ParamsPtr&)
{
    auto u = namedUser(s, user);
    return u && u->sysAdmin;
}

Variant opIsEnabled(Session& s, const QString& user, const ParamsPtr&)
{
    auto u = namedUser(s, user);
    return u && u->enabled;
}

// The logged-on user changes his own password; an administrator anyone's.
// Answers False with the reason in "Error" instead of raising.
// A user who changes his own password gives the current one ("OldPassword"):
// a session left open at a desk must not let anyone take the account over.
// A database server checks it by logging on with it; otherwise the stored
// hash does.
void requireCurrentPassword(Session& s, const QString& name, const ParamsPtr& p)
{
    // The caller has already made sure that p is not null. A missing "OldPassword" is tested as an
    // empty text and not refused separately.
    const QString current = p->Exists(QStringLiteral("OldPassword")) ? p->text(QStringLiteral("OldPassword")) : QString();
    bool good = false;
    if (s.dialect().checksLogins()) {
        try {
            // The logon is tried only for its outcome; the session's own connection is not
            // touched.
            good = pg::open(s.location, name, current, false) != nullptr;
        } catch (const Error&) {
            // Any error of the logon counts as a wrong password, so the caller gets the same
            // message whatever the cause.
            good = false;
        }
    } else if (const std::optional<UserRow> row = users::find(s, name)) {
        // Without a row for the user, good stays false and the change is refused.
        good = verifyPassword(current, row->hash);
    }
    if (!good)
        fail(err::BadDatabaseUserOrPassword, QStringLiteral("the current password is wrong"));
}

// Only what fails inside the try becomes False with a reason; a session without a user still
// raises, since requireUser stands before it.
Variant opChangePassword(Session& s, const QString& user, const ParamsPtr& p)
{
    s.requireUser();
    const QString name = user.isEmpty() ? s.userName : user;
    try {
        if (!p || !p->Exists(QStringLiteral("Password")))
            fail(err::BadArgument, QStringLiteral("no new password"));
        // Compared without case, so "ANNA" logged on as "anna" is her own account and needs the
        // current password. This holds for administrators too when they change their own.
        const bool own = name.compare(s.userName, Qt::CaseInsensitive) == 0;
        if (!own && !s.admin)
            fail(err::PermissionDenied, QStringLiteral("the password of another user"));
        s.requireWritable();
        if (own)
            requireCurrentPassword(s, name, p);
        users::setPassword(s, name, p->text(QStringLiteral("Password")));
        return true;
    } catch (const Error& e) {
        // Without a parameters object there is nowhere to put the reason, and the caller gets
        // False alone.
        if (p)
            p->setItem(QStringLiteral("Error"), e.description());
        return false;
    }
}

// Both flags take their new value from the parameter "IsAdmin", whichever column is written;
// without parameters the flag is cleared. The user is passed on as given: an empty name does not
// fall back to the logged-on user as it does in the checks.
Variant setFlagFromParams(Session& s, const QString& user, const ParamsPtr& p, const char* column)
{
    s.requireAdmin();
    s.requireWritable();
    users::setFlag(s, user, QLatin1String(column), p && p->flag(QStringLiteral("IsAdmin")));
    return true;
}

Variant opSetAdmin(Session& s, const QString& user, const ParamsPtr& p)
{
    return setFlagFromParams(s, user, p, "IsAdmin");
}

Variant opSetSysAdmin(Session& s, const QString& user, const ParamsPtr& p)
{
    return setFlagFromParams(s, user, p, "IsSysAdmin");
}

Variant opEnable(Session& s, const QString& user, const ParamsPtr&)
{
    s.requireAdmin();
    s.requireWritable();
    users::setFlag(s, user, QStringLiteral("IsEnabled"), true);
    return true;
}

Variant opDisable(Session& s, const QString& user, const ParamsPtr&)
{
    s.requireAdmin();
    s.requireWritable();
    users::setFlag(s, user, QStringLiteral("IsEnabled"), false);
    return true;
}

// One named operation. All share one signature, so Execute can call them without knowing which it
// has.
struct UserOpEntry {
    const char* name;
    UserOperation fn;
};

// Execute and operationNames both read this table, so an operation added here is callable and
// listed at once. Names are matched without case and the first match wins, so they must differ in
// more than case.
const UserOpEntry kUserOperations[] = {
    {"IsAdmin", opIsAdmin},   {"IsSysAdmin", opIsSysAdmin},   {"IsEnabled", opIsEnabled},
    {"ChangePassword", opChangePassword}, {"SetAdmin", opSetAdmin}, {"SetSysAdmin", opSetSysAdmin},
    {"Enable", opEnable},     {"Disable", opDisable},
};

// An argument left out, at the end or in the middle, reads as an empty text.
QString userArgText(const Args& a, std::size_t i)
{
    return i < a.size() && !a[i].isMissing() ? a[i].toText() : QString();
}

}  // namespace

QELUserAdmin::QELUserAdmin(std::shared_ptr<Session> session) : m_session(std::move(session)) {}

QString QELUserAdmin::Name() const
{
    return m_session->userName;
}

QStringList QELUserAdmin::operationNames()
{
    QStringList out;
    for (const UserOpEntry& e : kUserOperations)
        out << QLatin1String(e.name);
    return out;
}

// The name is trimmed here for all operations: " anna " becomes "anna", and blanks alone become
// empty, which the checks and ChangePassword take as the logged-on user. An unknown operation
// raises UnknownOperation.
Variant QELUserAdmin::Execute(const QString& name, const ParamsPtr& params)
{
    const QString user = params ? params->text(QStringLiteral("UserName")).trimmed() : QString();
    for (const UserOpEntry& e : kUserOperations)
        if (name.compare(QLatin1String(e.name), Qt::CaseInsensitive) == 0)
            return e.fn(*m_session, user, params);
    fail(err::UnknownOperation, name);
}

int32_t QELUserAdmin::AddUser(const QString& name, const QString& password, int32_t likeUser, bool admin)
{
    m_session->requireAdmin();
    m_session->requireWritable();
    return users::add(*m_session, name, password, likeUser, admin);
}

// For administrators, and without the current password; a refusal raises here, where
// ChangePassword would answer False.
void QELUserAdmin::SetPassword(const QString& name, const QString& password)
{
    m_session->requireAdmin();
    m_session->requireWritable();
    users::setPassword(*m_session, name, password);
}

void QELUserAdmin::DeleteUser(const QString& name)
{
    m_session->requireAdmin();
    m_session->requireWritable();
    users::remove(*m_session, name);
}

const MemberTable* QELUserAdmin::memberTable() const
{
    // The cast is unchecked and relies on this table being used only with objects of this class.
    static const auto self = [](Object& o) -> QELUserAdmin& { return static_cast<QELUserAdmin&>(o); };
    static const auto name = [](Object& o, Args&) -> Variant { return self(o).Name(); };
    static const auto execute = [](Object& o, Args& a) -> Variant {
        ParamsPtr p;
        // An argument that is no object, or an object of another class, leaves p null, and the
        // operation runs as if without parameters.
        if (a.size() > 1 && a[1].isObject())
            p = std::dynamic_pointer_cast<IQELParamsImpl>(a[1].toObject());
        return self(o).Execute(userArgText(a, 0), p);
    };
    // Built on the first call and kept for the life of the program, so the returned pointer stays
    // valid. The entry without a name gives the user's name, and "Check" is a second name for
    // "Execute".
    static const MemberTable table(QStringLiteral("QELUserAdmin"), {
        {QString(), name},
        {QStringLiteral("Name"), name},
        {QStringLiteral("UserName"), name},
        {QStringLiteral("Execute"), nullptr, nullptr, execute},
        {QStringLiteral("Check"), nullptr, nullptr, execute},
        {QStringLiteral("AddUser"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant {
             // Left out, likeUser is 0 and admin is False.
             return self(o).AddUser(userArgText(a, 0), userArgText(a, 1),
                                    a.size() > 2 ? a[2].toLongOr(0) : 0, a.size() > 3 && a[3].isTrue());
         }},
        {QStringLiteral("SetPassword"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant {
             self(o).SetPassword(userArgText(a, 0), userArgText(a, 1));
             return Variant();
         }},
        {QStringLiteral("DeleteUser"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant {
             self(o).DeleteUser(userArgText(a, 0));
             return Variant();
         }},
    });
    return &table;
}

}  // namespace qel::ds
