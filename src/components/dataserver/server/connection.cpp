/*
 * Carries the calls made on a database connection to the Session it shares: transactions, numbered
 * settings, options, rights, log entries, SQL and named functions. Scripts come in through
 * memberTable, whose lambdas unpack positional arguments, supply defaults and write results back
 * into out arguments. RunFunction looks a name up in kConnFunctions, and the function found works
 * on the same Session, so transaction depth, log scopes and cached rights are common to both ways
 * in. Writes of several statements are held together by a TxLevel or by an explicit level.
 * BeginLog must be followed by CommitLog or RollbackLog at the same transaction depth.
 */
#include "components/dataserver/server/connection.h"

#include "components/dataserver/core/closing.h"
#include "components/dataserver/schema/structure.h"

#include "components/dataserver/server/user_object.h"

#include "components/dataserver/access/access_check.h"

#include "components/dataserver/core/errors.h"
#include "components/dataserver/core/store_balance.h"
#include "components/dataserver/backends/pg_backend.h"
#include "components/dataserver/backends/pg_session.h"
#include "components/dataserver/backends/sqlite_files.h"
#include "components/dataserver/server/server.h"
#include "components/dataserver/core/session.h"
#include "components/dataserver/access/sql_gate.h"
#include "components/dataserver/access/users.h"
#include "components/dataserver/access/pg_owner_functions.h"
#include "components/dataserver/access/pg_rights.h"

#include <functional>

#include <QtCore/QDateTime>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

namespace qel::ds {

namespace {

// An argument beyond the end, missing, empty or null gives the fallback, which lets a script leave
// out trailing arguments or skip one in the middle.
int32_t argLong(const Args& a, std::size_t i, int32_t fallback = 0)
{
    if (i >= a.size() || a[i].isMissing() || a[i].isEmpty() || a[i].isNull())
        return fallback;
    return a[i].toLong();
}

// Only an absent argument is replaced by an empty text here; a null or empty value is handed to
// toText, unlike in argLong and argBool.
QString argString(const Args& a, std::size_t i)
{
    return i < a.size() && !a[i].isMissing() ? a[i].toText() : QString();
}

bool argBool(const Args& a, std::size_t i, bool fallback = false)
{
    if (i >= a.size() || a[i].isMissing() || a[i].isEmpty() || a[i].isNull())
        return fallback;
    return a[i].isTrue();
}

// Keeps the argument's own type and turns an absent one into an empty Variant, which the callee
// can tell by isEmpty.
Variant argValue(const Args& a, std::size_t i)
{
    return i < a.size() && !a[i].isMissing() ? a[i] : Variant();
}

// A value that is no object, and an object of another class, both give a null pointer rather than
// an error. Functions that cannot do without parameters refuse that null through requireParams.
ParamsPtr argParams(const Args& a, std::size_t i)
{
    if (i >= a.size() || !a[i].isObject())
        return ParamsPtr();
    return std::dynamic_pointer_cast<IQELParamsImpl>(a[i].toObject());
}

// A position the caller did not pass is skipped, so the same member serves short calls and calls
// that want the result back in an argument.
void setOut(Args& a, std::size_t i, const Variant& v)
{
    if (i < a.size())
        a[i] = v;
}

// Both the UPDATE and the INSERT of an option take their value from here, so the stored text does
// not depend on which of them ran.
QString optionText(const Variant& v)
{
    return v.toText();
}

// The rows of a one-column query of option values.
const QString kOwnUser = QStringLiteral("IDQELUser = ?");
// Rows for all users carry either 0 or no user. Unlike kOwnUser this condition has no mark, so the
// binds that go with it begin with the category.
const QString kAllUsers = QStringLiteral("(IDQELUser = 0 OR IDQELUser IS NULL)");

// The statement that reads an option: one part per place it may be kept, in
// the order they take precedence (the first value found wins). The rows of
// all users (user 0 or none) are two parts each, so that every part is found
// by an index: an OR on the first column of QELUserOption's index would read
// the whole table. The parts that name the user come first and bind him.
struct OptionRead {
    // Each part takes two binds, category and name, and the first userParts of them take the
    // user's ID ahead of these. For own() that is 6 parts with 2 of the user: 2 * 3 + 4 * 2 = 14
    // binds.
    QString sql;
    int parts = 0;
    int userParts = 0;

    // The three forms are built at their first use and shared from then on. They hold no values,
    // only marks, so one text serves all sessions.
    static const OptionRead& allUsers()
    {
        static const OptionRead r = make(false, true);
        return r;
    }
    static const OptionRead& own()
    {
        static const OptionRead r = make(true, true);
        return r;
    }
    static const OptionRead& ownOnly()
    {
        static const OptionRead r = make(true, false);
        return r;
    }

private:
    // P rises with each place: for own() the user's row in QELUserOption is 1, his row in
    // QELOption 2, the rows for all users in QELOption 3 and those in QELUserOption 4. Without the
    // user the last two become 1 and 2. A NULL value is filtered out, which lets a later place
    // answer.
    static OptionRead make(bool ownUser, bool allUsers)
    {
        OptionRead r;
        int priority = 0;
        // The marks stand in the order user, category, name, and ReadOption pushes its binds in
        // exactly that order. A change to this text has to be made there as well.
        auto part = [&](const char* table, const char* who) {
            if (r.parts++ > 0)
                r.sql += QStringLiteral(" UNION ALL ");
            r.sql += QStringLiteral("SELECT OptValue, %1 AS P FROM %2 WHERE %3 AND Category = ? AND Name = ? "
                                    "AND OptValue IS NOT NULL")
                         .arg(priority)
                         .arg(QLatin1String(table), QLatin1String(who));
        };
        if (ownUser) {
            ++priority;
            part("QELUserOption", "IDQELUser = ?");
            ++priority;
            part("QELOption", "IDQELUser = ?");
            // Must be taken before the parts for all users are added, since it tells ReadOption
            // how many leading parts have a user mark.
            r.userParts = r.parts;
        }
        if (allUsers)
            for (const char* table : {"QELOption", "QELUserOption"}) {
                // One priority for the pair: user 0 and no user mean the same place, split in two
                // only for the index.
                ++priority;
                part(table, "IDQELUser = 0");
                part(table, "IDQELUser IS NULL");
            }
        // Sorts the whole union and not its last part, so the single row kept is the one from the
        // place with the lowest P.
        r.sql += QStringLiteral(" ORDER BY P LIMIT 1");
        return r;
    }
};

}  // namespace

// The session is held for as long as the connection lives, the server only weakly: a connection
// does not keep its server alive.
QELConnect::QELConnect(std::shared_ptr<Session> session, std::weak_ptr<QELServ> server)
    : m_session(std::move(session)), m_server(std::move(server))
{
}

QELConnect::~QELConnect() = default;

// --- transactions --------------------------------------------------------------

void QELConnect::BeginTrans()
{
    m_session->requireUser();
    m_session->beginLevel();
}

// Needs an open session only, where BeginTrans also asks for a user. RollbackTrans does the same,
// so ending a level has the weaker condition.
void QELConnect::CommitTrans()
{
    m_session->requireOpen();
    m_session->commitLevel();
}

void QELConnect::RollbackTrans()
{
    m_session->requireOpen();
    m_session->rollbackLevel();
}

int QELConnect::transactionDepth() const
{
    return m_session->depth();
}

// --- numbered settings ---------------------------------------------------------------

Variant QELConnect::GetProp(int number) const
{
    // The cases answer from the session or the callback; a number without a case is the caller's
    // own setting, read back from m_props as SetProp stored it.
    switch (number) {
    case connprop::TransactionDepth: return m_session->depth();
    case connprop::Language: return m_session->language;
    case connprop::ReportConnection:
        // Where the database is, never a password.
        return QString(QStringLiteral("Driver={") + m_session->dialect().reportDriver() + QStringLiteral("};Database=")
                       + m_session->shownLocation() + QLatin1Char(';'));
    case connprop::Location: return m_session->shownLocation();
    case connprop::Callback: return Variant(m_callback);
    default: return m_props.value(number);
    }
}

void QELConnect::SetProp(int number, const Variant& value)
{
    // The three refused numbers are computed from the session in GetProp. Stored in m_props they
    // would never be read, so setting them is an error instead of being silently ignored.
    switch (number) {
    case connprop::TransactionDepth:
    case connprop::ReportConnection:
    case connprop::Location:
        fail(err::BadArgument, QStringLiteral("property %1 cannot be set").arg(number));
    // A value that cannot be read as a number leaves the language as it was.
    case connprop::Language: m_session->language = value.toLongOr(m_session->language); return;
    // Setting anything that is no object clears the callback.
    case connprop::Callback: m_callback = value.isObject() ? value.toObject() : ObjectPtr(); return;
    default: m_props.insert(number, value); return;
    }
}

int QELConnect::DBKind() const
{
    return m_session->kind;
}

int32_t QELConnect::UserID() const
{
    return m_session->userId;
}

QString QELConnect::UserName() const
{
    return m_session->userName;
}

// Made at the first request and kept, so repeated calls hand out the same object over the same
// session.
ObjectPtr QELConnect::Functions()
{
    if (!m_functions)
        m_functions = std::make_shared<QELUserAdmin>(m_session);
    return m_functions;
}

// --- options ---------------------------------------------------------------------------

Variant QELConnect::ReadOption(int32_t user, const QString& category, const QString& name, const Variant& fallback,
                               bool ownOnly)
{
    Session& s = *m_session;
    s.requireUser();
    // A user may read his own options and, as user 0, those for all users. Another user's options
    // take an administrator.
    if (user != 0 && user != s.userId && !s.admin)
        fail(err::PermissionDenied, QStringLiteral("options of another user"));
    // With user 0 the ownOnly flag plays no part. For a named user it leaves out the places for
    // all users, so the fallback is returned where own() would still have found a common value.
    const OptionRead& read = user == 0 ? OptionRead::allUsers() : ownOnly ? OptionRead::ownOnly() : OptionRead::own();
    Binds binds;
    // An upper bound, as if each part named the user: own() reserves 18 and uses 14.
    binds.reserve(std::size_t(read.parts) * 3);
    for (int i = 0; i < read.parts; ++i) {
        if (i < read.userParts)
            binds.push_back(QVariant(user));
        binds.push_back(QVariant(category));
        binds.push_back(QVariant(name));
    }
    ResultSet rs = s.query(read.sql, binds);
    // The fallback goes back with its own type, while a stored value comes back as text whatever
    // type was written. Callers have to convert the result and not rely on its type.
    if (rs.empty())
        return fallback;
    return Variant(rs.rows[0][0].toString());
}

// Updates the row and inserts it only when nothing was updated. Options for all users live in
// QELOption, those of one user in QELUserOption, the place ReadOption looks at first. The last
// flag is not used.
void QELConnect::WriteOption(int32_t user, const QString& category, const QString& name, const Variant& value, bool)
{
    Session& s = *m_session;
    s.requireUser();
    s.requireWritable();
    // User 0 differs from an ordinary user's own ID, so writing an option for all users needs the
    // ChangeOptions privilege just as another user's option does.
    if (user != s.userId && !s.admin && !s.rights.privilegesInForce(s.userId, false, right::ChangeOptions))
        fail(err::PermissionDenied, QStringLiteral("options of another user or of all users"));
    if (category.trimmed().isEmpty() || name.trimmed().isEmpty())
        fail(err::BadArgument, QStringLiteral("an option needs a category and a name"));
    const QString table = user == 0 ? QStringLiteral("QELOption") : QStringLiteral("QELUserOption");
    const QString who = user == 0 ? kAllUsers : kOwnUser;
    Binds where;
    if (user != 0)
        where.push_back(QVariant(user));
    where.push_back(QVariant(category));
    where.push_back(QVariant(name));
    // The new value stands ahead of the WHERE clause in the UPDATE, hence its bind comes first and
    // those of the condition are appended.
    Binds upd{QVariant(optionText(value))};
    upd.insert(upd.end(), where.begin(), where.end());
    // Holds the UPDATE and the INSERT that may follow it in one level. For user 0 the UPDATE also
    // reaches rows without a user, while a new row is written with 0.
    TxLevel tx(s);
    if (s.exec(QStringLiteral("UPDATE %1 SET OptValue = ? WHERE %2 AND Category = ? AND Name = ?").arg(table, who), upd)
        == 0)
        s.exec(QStringLiteral("INSERT INTO %1 (IDQELUser, Category, Name, OptValue) VALUES (?, ?, ?, ?)").arg(table),
               {QVariant(user), QVariant(category), QVariant(name), QVariant(optionText(value))});
    tx.commit();
}

// Writes one user's value into QELOption, where ReadOption finds it only after his row in
// QELUserOption: a setting of his own still wins over it. User 0 has the same table in WriteOption
// and is passed on.
void QELConnect::WriteSystemOption(int32_t user, const QString& category, const QString& name, const Variant& value)
{
    Session& s = *m_session;
    s.requireUser();
    if (user == 0) {
        WriteOption(0, category, name, value);
        return;
    }
    s.requireWritable();
    // Stricter than WriteOption: writing for one's own ID is not enough here, since these are
    // options set for a user and not by him.
    if (!s.admin && !s.rights.privilegesInForce(s.userId, false, right::ChangeOptions))
        fail(err::PermissionDenied, QStringLiteral("system options"));
    TxLevel tx(s);
    if (s.exec(QStringLiteral("UPDATE QELOption SET OptValue = ? WHERE IDQELUser = ? AND Category = ? AND Name = ?"),
               {QVariant(optionText(value)), QVariant(user), QVariant(category), QVariant(name)})
        == 0)
        s.exec(QStringLiteral("INSERT INTO QELOption (IDQELUser, Category, Name, OptValue) VALUES (?, ?, ?, ?)"),
               {QVariant(user), QVariant(category), QVariant(name), QVariant(optionText(value))});
    tx.commit();
}

// --- rights ------------------------------------------------------------------------------

RightsTarget QELConnect::rightsTarget(const QString& typeName) const
{
    return rightsTargetOf(*m_session, typeName);
}

// Answers which bits of the mask a user holds on an object. Anyone may ask for himself or for user
// 0; another user's rights take an administrator. The fourth argument is not used.
int32_t QELConnect::ObjectRights(int32_t user, const QString& category, const QString& objectName, int32_t,
                                 int32_t mask)
{
    Session& s = *m_session;
    s.requireUser();
    if (user != s.userId && user != 0 && !s.admin)
        fail(err::PermissionDenied, QStringLiteral("rights of another user"));
    bool admin = false;
    if (user == s.userId)
        admin = s.admin;
    else if (user != 0) {
        // The administrator flag of another user is read from his row. An ID without a row counts
        // as no administrator, as user 0 does.
        std::optional<UserRow> u = users::findById(s, user);
        admin = u && u->admin;
    }
    return s.rights.rightsInForce(user, admin, category.toUpper(), objectName, mask);
}

// Tells what the session's user may do with a type by trying the four basic rights through
// checkAccess, the rest through the stored rights. An unknown type, or one whose table the live
// database lacks, gives 0.
int32_t QELConnect::AccessRights(const QString& typeName, int32_t mask)
{
    Session& s = *m_session;
    s.requireUser();
    const ObjectType* type = s.findObjectType(typeName);
    const LiveTable* table = type ? s.liveTable(type->table) : nullptr;
    if (!table)
        return 0;
    int32_t granted = 0;
    for (const int32_t bit : {right::Read, right::Change, right::Add, right::Delete}) {
        if ((mask & bit) == 0)
            continue;
        // A refusal only means that the bit stays out of the answer: with Read and Delete asked
        // and Delete refused, the result is Read. Any other error is a real failure and is passed
        // on, or it would look like a missing right.
        try {
            checkAccess(s, *type, *table, bit);
            granted |= bit;
        } catch (const Error& e) {
            if (e.number() != err::PermissionDenied)
                throw;
        }
    }
    // Bits beyond the four have no checkAccess test. They are looked up under the type's rights
    // category; a type without one grants them to administrators only. A mask of -1, the script's
    // default, brings all of these bits here.
    const int32_t further = mask & ~(right::Read | right::Change | right::Add | right::Delete);
    if (further != 0) {
        const RightsTarget target = rightsTargetOf(s, type->name);
        if (!target.category.isEmpty())
            granted |= s.rights.rightsInForce(s.userId, s.admin, target.category, target.object, further);
        else if (s.admin)
            granted |= further;
    }
    return granted;
}

// Reads the auditing set for the category and object. It is not kept per user here: the first
// argument is ignored, as is the fourth.
int32_t QELConnect::CategoryRights(int32_t, const QString& category, const QString& objectName, int32_t, int32_t mask)
{
    Session& s = *m_session;
    s.requireUser();
    return s.rights.auditingInForce(category.toUpper(), objectName, mask);
}

QString QELConnect::RowFilter(const QString& objectType)
{
    Session& s = *m_session;
    s.requireUser();
    // An empty answer stands for several cases: an administrator, a blank or unknown type, and a
    // type without a rights category. A caller cannot tell them apart, so an empty text must not
    // be read as proof that the type exists.
    if (s.admin || objectType.trimmed().isEmpty() || !s.findObjectType(objectType))
        return QString();
    const RightsTarget target = rightsTargetOf(s, objectType);
    if (target.category.isEmpty())
        return QString();
    return fillUid(s.rights.rowFilter(s.userId, target.category, target.object), Actor::of(s));
}

int32_t QELConnect::ToolRights(int32_t user, int32_t mask)
{
    Session& s = *m_session;
    s.requireUser();
    if (user != s.userId && user != 0 && !s.admin)
        fail(err::PermissionDenied, QStringLiteral("rights of another user"));
    bool admin = user == s.userId ? s.admin : false;
    // Only another named user needs his row read; the session already knows its own flag, and user
    // 0 is no administrator.
    if (user != s.userId && user != 0) {
        std::optional<UserRow> u = users::findById(s, user);
        admin = u && u->admin;
    }
    return s.rights.privilegesInForce(user, admin, mask);
}

// --- the audit log -----------------------------------------------------------------------

void QELConnect::WriteLog(int kind, const QString& objectName, int32_t id, const QString& text, const QString& detail,
                          const Variant& date)
{
    Session& s = *m_session;
    s.requireUser();
    s.requireWritable();
    // Left as a null QVariant, which is written as NULL, when the date is missing, empty, null,
    // zero or not readable as a number.
    QVariant refDate;
    if (!date.isEmpty() && !date.isNull() && !date.isMissing()) {
        double d = date.toDoubleOr(0);
        if (d != 0)
            refDate = s.bindDate(d);
    }
    // The time, user ID and user name come from the clock and the session, not from the arguments,
    // so a caller cannot log under another name.
    s.exec(QStringLiteral("INSERT INTO QELLog (TS, Action, QELType, RecID, IDQELUser, UserName, Description, Detail, "
                          "RefDate) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
           {s.bindDate(dateFromDateTime(QDateTime::currentDateTime())), QVariant(kind), QVariant(objectName),
            QVariant(id), QVariant(s.userId), QVariant(s.userName), QVariant(text), QVariant(detail), refDate});
}

// --- SQL statements -------------------------------------------------------------------------

int64_t QELConnect::Execute(const QString& sql, int)
{
    Session& s = *m_session;
    s.requireUser();
    // The gate translates the caller's text before anything else happens. A statement that comes
    // out as NoOp ends here with 0, without a transaction and without needing a writable database.
    Translated t = gate::statement(s, sql);
    if (t.kind == StatementKind::NoOp)
        return 0;
    // Queries are let through on a database that cannot be written; all other kinds need it
    // writable.
    if (t.kind != StatementKind::Select)
        s.requireWritable();
    TxLevel tx(s);
    // The result is the number of rows: those read by a query, whose contents are dropped, or
    // those gate::execute reports. A definition made through pg::define leaves it at 0.
    int64_t n = 0;
    if (t.kind == StatementKind::Select)
        n = int64_t(s.query(t.sql, t.binds).rows.size());
    else if (t.kind == StatementKind::Definition && s.serverHoldsRights)
        pg::define(s, sql);   // the owner's functions make it (pg_owner_functions.h)
    else
        n = gate::execute(s, t);
    // A definition changes the structure (a new table is closed to users
    // until granted); rights written by statement are read again. Either is
    // kept in step where the database server holds the rights too.
    if (t.kind == StatementKind::Definition)
        s.loadStructure();
    // Runs before the commit, so the statement and what follows from it for the rights belong to
    // one transaction level.
    if (t.kind == StatementKind::Definition || holdsRights(t.writtenTable))
        s.rightsChanged();
    tx.commit();
    if (t.kind == StatementKind::Definition)
        s.loadStructure();
    return n;
}

// --- named functions and operations ------------------------------------------------------------

namespace {

using ConnFunction = Variant (*)(QELConnect& c, Session& s, const ParamsPtr& p);

// Returns the pointer it was given, which lets a caller read the first parameter in the same
// expression. Once it has passed, the function may use p without testing it again.
ParamsPtr requireParams(const ParamsPtr& p, const char* function)
{
    if (!p)
        fail(err::BadArgument, QStringLiteral("%1 needs a parameters object").arg(QLatin1String(function)));
    return p;
}

int32_t recordIdOf(const Variant& docData)
{
    // The record cache's default member reads a field.
    if (!docData.isObject() || docData.isNothing())
        return 0;
    // An object that cannot be read gives 0 rather than an error: the log entry is then written
    // without a record ID instead of undoing the whole logged change.
    try {
        ObjectPtr o = docData.toObject();
        Args args{Variant(QStringLiteral("ID"))};
        return o->get(QString(), args).toLongOr(0);
    } catch (...) {
        qel::reportIgnoredError();
        return 0;
    }
}

// Opens a transaction level and a log scope that belongs to it. The written rows found in the
// scope at CommitLog become the entries of the log.
Variant fnBeginLog(QELConnect&, Session& s, const ParamsPtr& p)
{
    s.requireUser();
    s.requireWritable();
    const QString type = p ? p->text(QStringLiteral("QELType")) : QString();
    s.beginLevel();
    Session::LogScope scope;
    scope.type = type;
    // Taken after beginLevel, so it is the scope's own level. Started at depth 0 the scope has
    // level 1; a BeginTrans after it makes the depth 2, and CommitLog is refused until that inner
    // level is ended.
    scope.level = s.depth();
    s.logs.push_back(scope);
    return true;
}

// Turns the rows gathered in the innermost scope into entries of QELLog and then commits the level
// BeginLog opened, so data and log are kept or lost together.
Variant fnCommitLog(QELConnect&, Session& s, const ParamsPtr& p)
{
    s.requireUser();
    if (s.logs.empty() || s.logs.back().level != s.depth())
        fail(err::TransactionState, QStringLiteral("CommitLog without BeginLog"));
    // Copied and removed before the entries are written: the scope is gone whether they succeed or
    // fail, and a second CommitLog cannot find it again.
    Session::LogScope scope = s.logs.back();
    s.logs.pop_back();
    const QString description = p ? p->text(QStringLiteral("Description")) : QString();
    // One time for all entries of the scope, so they can be seen to belong together.
    const double now = dateFromDateTime(QDateTime::currentDateTime());
    auto write = [&](const QString& type, int32_t id, int action) {
        s.exec(QStringLiteral("INSERT INTO QELLog (TS, Action, QELType, RecID, IDQELUser, UserName, Description) "
                              "VALUES (?, ?, ?, ?, ?, ?, ?)"),
               {s.bindDate(now), QVariant(action), QVariant(type), QVariant(id), QVariant(s.userId),
                QVariant(s.userName), QVariant(description)});
    };
    try {
        if (scope.rows.empty()) {
            // The write went another way (a statement): one entry for the
            // record the caller names.
            write(scope.type, p ? recordIdOf(p->Item(QStringLiteral("DocData"))) : 0, 0);
        } else {
            // A row without a type of its own takes the one named at BeginLog.
            for (const WrittenRow& r : scope.rows)
                write(r.type.isEmpty() ? scope.type : r.type, r.id, r.action);
        }
    } catch (...) {
        // Undoes the level, and with it the logged change, before the error goes on. Otherwise the
        // level would stay open with its scope already removed.
        s.rollbackLevel();
        throw;
    }
    s.commitLevel();
    return true;
}

// Needs the same matching depth as CommitLog. The scope goes with the rows gathered in it, and no
// log entry is written for them.
Variant fnRollbackLog(QELConnect&, Session& s, const ParamsPtr&)
{
    s.requireOpen();
    if (s.logs.empty() || s.logs.back().level != s.depth())
        fail(err::TransactionState, QStringLiteral("RollbackLog without BeginLog"));
    s.logs.pop_back();
    s.rollbackLevel();
    return true;
}

Variant fnVersion(QELConnect&, Session& s, const ParamsPtr&)
{
    s.requireOpen();
    return s.backend->engineVersion();
}

Variant fnIsMSDE(QELConnect&, Session&, const ParamsPtr&)
{
    return false;
}

Variant fnJournalMode(QELConnect&, Session& s, const ParamsPtr&)
{
    s.requireOpen();
    return s.backend->journalMode();
}

Variant fnStorageNote(QELConnect&, Session& s, const ParamsPtr&)
{
    s.requireOpen();
    return s.backend->storageNote();
}

// Only the last part varies: a structure version of 12 gives "6.6.12".
Variant fnDBVersion(QELConnect&, Session& s, const ParamsPtr&)
{
    s.requireOpen();
    return QStringLiteral("6.6.%1").arg(s.structureVersion);
}

// Serves the names DBFlush and ResetOptions, which need no work here; callers get true as long as
// the session is open.
Variant fnTrue(QELConnect&, Session& s, const ParamsPtr&)
{
    s.requireOpen();
    return true;
}

Variant fnRefreshCache(QELConnect&, Session& s, const ParamsPtr&)
{
    s.requireOpen();
    s.resetCaches();
    return true;
}

// Drops the cached rights only, where RefreshCache resets the session's caches through
// resetCaches.
Variant fnResetAuditInfo(QELConnect&, Session& s, const ParamsPtr&)
{
    s.requireOpen();
    s.rights.reset();
    return true;
}

// The sessions of a user's login on this database, ended where the server
// lets this login end them (its own sessions, or with pg_signal_backend).
Variant fnEndSessions(QELConnect&, Session& s, const ParamsPtr& p)
{
    s.requireAdmin();
    const QString user = p ? p->text(QStringLiteral("UserName")).trimmed() : QString();
    if (user.isEmpty())
        fail(err::BadArgument, QStringLiteral("no user"));
    // A database that does not check logins has no server sessions to end, so the call counts as
    // done.
    if (!s.dialect().checksLogins())
        return true;
    try {
        // Limited to the current database, and leaves out the asking connection itself, which
        // would otherwise cut itself off when an administrator names his own login.
        s.query(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE usename = ? "
                               "AND datname = current_database() AND pid <> pg_backend_pid()"),
                {QVariant(pgRoleName(user))});
    } catch (const Error& e) {
        // A refusal by the server is no error of the call: its text goes into the item Error, and
        // the answer is false.
        if (p)
            p->setItem(QStringLiteral("Error"), e.description());
        return false;
    }
    return true;
}

// Without parameters, or without a QELType, the whole database is meant. For any other type Lock,
// Unlock and LockInfo answer false and do nothing.
bool isDatabaseLock(const ParamsPtr& p)
{
    const QString type = p ? p->text(QStringLiteral("QELType"), QStringLiteral("Database")) : QStringLiteral("Database");
    return type.compare(QLatin1String("Database"), Qt::CaseInsensitive) == 0;
}

Variant fnLock(QELConnect&, Session& s, const ParamsPtr& p)
{
    s.requireAdmin();
    s.requireWritable();
    if (!isDatabaseLock(p))
        return false;
    // The lock is nothing but this name: LockInfo takes any text in LockedBy as locked, and Unlock
    // writes an empty one.
    s.setInfo(QStringLiteral("LockedBy"), s.userName);
    return true;
}

Variant fnUnlock(QELConnect&, Session& s, const ParamsPtr& p)
{
    s.requireAdmin();
    s.requireWritable();
    if (!isDatabaseLock(p))
        return false;
    s.setInfo(QStringLiteral("LockedBy"), QString());
    return true;
}

// Open to each user, unlike Lock and Unlock. It tells whether the database is locked, not by whom;
// false is also the answer for a type other than Database.
Variant fnLockInfo(QELConnect&, Session& s, const ParamsPtr& p)
{
    s.requireUser();
    if (!isDatabaseLock(p))
        return false;
    return !s.info(QStringLiteral("LockedBy")).isEmpty();
}

// The current stock balances rebuilt by the server functions' stock work
// (store_balance.h): of one article, one store, or all.
void updateStoreBalance(QELConnect& c, const QString& field, int32_t value)
{
    // The work is a hook set from elsewhere. Where none is set the call fails with NotSupported
    // instead of leaving old balances in place unnoticed.
    const StoreBalanceUpdate& update = storeBalanceUpdate();
    if (!update)
        fail(err::NotSupported, QStringLiteral("the stock balances are rebuilt by the programs' server functions"));
    // Uses shared_from_this, so the connection must be owned by a shared_ptr when this is reached.
    update(c.shared_from_this(), field, value);
}

// Field ("IDGRArticle", "IDDRStore" or empty for all) and Value.
Variant fnUpdateDCurBalance(QELConnect& c, Session& s, const ParamsPtr& p)
{
    s.requireWritable();
    const QString field = p ? p->text(QStringLiteral("Field")).trimmed() : QString();
    // A value that is missing or no number becomes 0.
    const int32_t value = p ? int32_t(p->Item(QStringLiteral("Value")).toLongOr(0)) : 0;
    updateStoreBalance(c, field, value);
    return true;
}

// Runs the steps switched on in the options of Repair_Database, in the fixed order below, and ends
// with the integrity check. Steps commit separately, so one that fails stops the repair but leaves
// the earlier ones done.
Variant fnRepairDatabase(QELConnect& c, Session& s, const ParamsPtr&)
{
    s.requireAdmin();
    s.requireWritable();
    if (s.depth() > 0)
        fail(err::TransactionState, QStringLiteral("the repair cannot run inside a transaction"));
    // Read for user 0, so the choice is the one stored for all users. A step without a stored
    // option is off.
    auto option = [&](const char* name) {
        return c.ReadOption(0, QStringLiteral("Repair_Database"), QLatin1String(name), Variant(false)).isTrue();
    };
    // A step that fails ends the repair with its reason, named by the step.
    auto step = [&](const char* name, const std::function<void()>& work) {
        if (!option(name))
            return;
        try {
            work();
        } catch (const Error& e) {
            // Keeps the error's number, so callers can still tell its kind, and puts the step
            // ahead of the text, as in "Compact: ...".
            fail(e.number(), QStringLiteral("%1: %2").arg(QLatin1String(name), e.description()));
        }
    };
    step("FixID", [&] {
        // Key counters that fell behind the keys in use (a copied or restored
        // table) are set to the highest key, so new IDs are never reused.
        TxLevel tx(s);
        s.requireOpen();
        // Where the server holds the rights, its counters are set through the pg functions.
        // Otherwise the backend does it, and the filter keeps it to tables the live database has.
        if (s.serverHoldsRights)
            pg::fixKeyCounters(s);
        else
            s.backend->fixKeyCounters([&s](const QString& table) { return s.liveTable(table) != nullptr; });
        tx.commit();
    });
    // A database server's copy of the rights is made again from the suite's
    // (rights changed past the server, logins changed by hand).
    if (s.serverHoldsRights) {
        TxLevel tx(s);
        pg::syncRights(s);
        tx.commit();
    }
    step("Backup", [&] {
        // Only a database file is copied; on other kinds the step does nothing even when it is
        // chosen.
        if (s.dialect().kind() == dbkind::SQLite)
            structure::safetyCopy(s,
                                  structure::safetyCopyPath(s.location, QStringLiteral("before-repair"),
                                                            QDateTime::currentDateTime()),
                                  QStringLiteral("before-repair"));
    });
    step("UpdateStoreBalance", [&] { updateStoreBalance(c, QString(), 0); });
    step("EnableTableAccess", [&] {
        // Every table, column, index and stored query of the structure made
        // again where it is missing, and the rights read anew. A database
        // server's grants and policies are brought in step above, whatever
        // is chosen.
        if (!s.serverHoldsRights) {
            structure::createOrUpgrade(s);
            structure::createQueries(s);
        }
        // Needed on both routes: the rights are to be read anew even where the structure was left
        // alone.
        s.rightsChanged();
    });
    step("DeleteReportContents", [&] {
        // The rows of the report tables kept for users who no longer exist.
        TxLevel tx(s);
        // A table qualifies when it is flagged as a report table, has the column IDQELUser and
        // exists in the live database; without the last test the DELETE would fail on a table not
        // yet made. Rows without a user are kept.
        for (const Table& t : s.schema->tables()) {
            if (!t.has(tableflag::Report) || !t.column(QStringLiteral("IDQELUser")) || !s.liveTable(t.name))
                continue;
            s.exec(QStringLiteral("DELETE FROM ") + s.q(t.name) + QStringLiteral(" WHERE IDQELUser IS NOT NULL AND "
                                                                                   "IDQELUser NOT IN (SELECT ID FROM QELUser)"));
        }
        tx.commit();
    });
    step("Compact", [&] { s.backend->compact(); });
    step("UpdateStatistics", [&] { s.backend->analyze(); });
    // Runs whatever steps were chosen. The answer is "OK" or the problems found, one to a line.
    const QStringList problems = s.backend->integrityCheck();
    return problems.isEmpty() ? QStringLiteral("OK") : problems.join(QLatin1Char('\n'));
}

// The certification of a closing: the documents of the area (SystemName;
// Booking: the bookings) not certified and dealt before CloseDate. Documents
// moved into the closed period before it held are certified too, so the work
// passes the closed periods as the suite's own.
Variant fnCertifyPeriod(QELConnect&, Session& s, const ParamsPtr& p)
{
    s.requireAdmin();
    const QString area = requireParams(p, "CertifyPeriod")->text(QStringLiteral("SystemName")).trimmed();
    const Variant close = p->Item(QStringLiteral("CloseDate"));
    if (close.isEmpty() || close.isNull())
        fail(err::BadArgument, QStringLiteral("CertifyPeriod needs the CloseDate"));
    // Cuts off the time of day: 45000.75 becomes 45000. With the strict "<" in the statements,
    // documents dealt on the closing day itself stay uncertified. It is the first bind because
    // DealDate has the first mark.
    Binds binds{s.bindDate(std::floor(close.toDate()))};
    QString sql;
    if (area.compare(closing::bookingArea(), Qt::CaseInsensitive) == 0) {
        sql = QStringLiteral("UPDATE %1 SET IsCertified = TRUE WHERE IsCertified = FALSE AND DealDate < ?")
                  .arg(s.q(closing::bookingTable()));
    } else {
        // Each table of the area adds one mark and one bind, in step: three tables give "?, ?, ?"
        // and four binds with the date.
        QStringList places;
        for (const closing::Area& a : closing::areas())
            if (a.name.compare(area, Qt::CaseInsensitive) == 0)
                for (const QString& t : a.tables) {
                    places << QStringLiteral("?");
                    binds.push_back(QVariant(t));
                }
        // Catches an unknown area, and also one without tables, which would otherwise leave an
        // empty IN list.
        if (places.isEmpty())
            fail(err::BadArgument, QStringLiteral("no period called %1 to certify").arg(area));
        sql = QStringLiteral("UPDATE %1 SET IsCertified = TRUE WHERE IsCertified = FALSE AND DealDate < ? AND RefType IN (%2)")
                  .arg(s.q(closing::documentTable()), places.join(QStringLiteral(", ")));
    }
    TxLevel tx(s);
    int64_t certified = 0;
    {
        // The block ends the suite's own work right after the UPDATE, so the closed periods are
        // passed for this one statement and no longer in force for the commit or later work.
        SystemWork work(s);
        certified = s.exec(sql, binds);
    }
    tx.commit();
    return Variant::fromLong(int32_t(certified));
}

// A backup made outside the server (the backup dialog, a daily job)
// recorded: FileName, Kind, Finished (ISO 8601; now when missing).
Variant fnRecordBackup(QELConnect&, Session& s, const ParamsPtr& p)
{
    s.requireAdmin();
    // Refuses a missing parameters object first, which is why p can be used untested further down.
    const QString file = requireParams(p, "RecordBackup")->text(QStringLiteral("FileName")).trimmed();
    if (file.isEmpty())
        fail(err::BadArgument, QStringLiteral("RecordBackup needs the FileName of the backup"));
    const QString at = p->text(QStringLiteral("Finished")).trimmed();
    // A given text must be a full ISO time; one that cannot be read is refused below and not
    // replaced by the present time.
    QDateTime finished = at.isEmpty() ? QDateTime::currentDateTime() : QDateTime::fromString(at, Qt::ISODate);
    if (!finished.isValid())
        fail(err::BadArgument, QStringLiteral("Finished is no time: %1").arg(at));
    // A time given in UTC or with an offset is turned into local time, so recorded backups compare
    // by the same clock.
    structure::recordBackup(s, file, p->text(QStringLiteral("Kind")).trimmed(), finished.toLocalTime());
    return true;
}

// A consistent copy of the open database file at FileName (a new file),
// made while other clients go on working, checked, and without the users'
// session marks (the live database keeps its own). "OK", or the problems
// the check found (the copy is removed then). With CheckedByCaller true the
// integrity check is the caller's (who runs it beside packing the copy).
// A database file only.
Variant fnCopyDatabase(QELConnect&, Session& s, const ParamsPtr& p)
{
    s.requireAdmin();
    if (s.dialect().kind() != dbkind::SQLite)
        fail(err::NotSupported, QStringLiteral("CopyDatabase copies a database file"));
    if (s.depth() > 0)
        fail(err::TransactionState, QStringLiteral("a copy cannot be made inside a transaction"));
    const QString file = requireParams(p, "CopyDatabase")->text(QStringLiteral("FileName")).trimmed();
    if (file.isEmpty())
        fail(err::BadArgument, QStringLiteral("CopyDatabase needs the FileName of the copy"));
    sqlitefiles::copyOpenDatabase(s.backend->nativeHandle(), file);
    // When the caller does the check, the list is empty and the copy passes on here unchecked;
    // removing a bad one is then up to that caller.
    const QStringList problems = p->flag(QStringLiteral("CheckedByCaller"))
                                     ? QStringList()
                                     : sqlitefiles::integrityProblems(file);
    // A damaged copy is deleted before its problems are reported, so no file is left that could be
    // taken for a good backup.
    if (!problems.isEmpty()) {
        QFile::remove(file);
        return problems.join(QLatin1Char('\n'));
    }
    // Changes the copy only, after the check, and also when the check was left to the caller.
    sqlitefiles::clearSessionMarks(file);
    return QStringLiteral("OK");
}

// The newest backup recorded: its time (Empty when none is), and the items
// FileName, Kind and UserName when params are given.
Variant fnLastBackup(QELConnect&, Session& s, const ParamsPtr& p)
{
    s.requireUser();
    const structure::RecordedBackup b = structure::newestBackup(s);
    // The items are written even when no backup is recorded; the Empty result is what tells that
    // case, not the items.
    if (p) {
        p->setItem(QStringLiteral("FileName"), Variant(b.file));
        p->setItem(QStringLiteral("Kind"), Variant(b.kind));
        p->setItem(QStringLiteral("UserName"), Variant(b.user));
    }
    return b.finished.isValid() ? Variant::fromDate(dateFromDateTime(b.finished)) : Variant();
}

// Splits a script file into statements and runs them through Execute in one transaction level, so
// the gate applies to them as to any other caller's SQL. A failure undoes the whole script.
Variant fnExecuteSQLScript(QELConnect& c, Session& s, const ParamsPtr& p)
{
    s.requireAdmin();
    const QString path = requireParams(p, "ExecuteSQLScript")->text(QStringLiteral("FileName"));
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        fail(err::BadArgument, QStringLiteral("cannot read %1").arg(QFileInfo(path).fileName()));
    const QString text = QString::fromUtf8(f.readAll());
    // Statements end with ";" at the end of a line, or with a line "GO".
    // Each keeps the line it begins on, which a failure names (the error's
    // line, the file's name as its member).
    struct Statement {
        QString text;
        int line = 0;
    };
    std::vector<Statement> statements;
    QString current;
    int first = 0;
    int number = 0;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        ++number;
        const QString t = line.trimmed();
        if (t.compare(QLatin1String("GO"), Qt::CaseInsensitive) == 0) {
            // Text before GO needs no semicolon. After a line that ended in one, current is empty,
            // and the empty statement pushed here is skipped when the script runs.
            statements.push_back({current, first});
            current.clear();
            first = 0;
            continue;
        }
        if (first == 0 && !t.isEmpty())
            first = number;
        // The line is added untrimmed, since leading or trailing blanks may belong to a text value
        // that spans lines.
        current += line + QLatin1Char('\n');
        // Only a semicolon at the line's end counts. One in the middle stays in the text, so "a;
        // b;" on one line goes to Execute as a single statement.
        if (t.endsWith(QLatin1Char(';'))) {
            QString st = current.trimmed();
            // Trimming first makes the semicolon the last character, so exactly that is cut off.
            st.chop(1);
            statements.push_back({st, first});
            current.clear();
            first = 0;
        }
    }
    // Takes what follows the last terminator, so a final statement without one still runs; blank
    // text is skipped in the loop.
    statements.push_back({current, first});
    TxLevel tx(s);
    for (const Statement& st : statements) {
        if (st.text.trimmed().isEmpty())
            continue;
        try {
            c.Execute(st.text, 0);
        } catch (Error& e) {
            // The error is caught by reference and thrown on with a plain throw, so the line and
            // file name set here reach the caller in the same object.
            e.setLine(st.line);
            e.setMember(QFileInfo(path).fileName());
            throw;
        }
    }
    tx.commit();
    return true;
}

Variant fnGetStoredProcText(QELConnect&, Session& s, const ParamsPtr&)
{
    s.requireOpen();
    return QString();
}

// Ties a function's name for callers to its code. To add one, write it with the ConnFunction
// signature and enter it in the table below; RunFunction and functionNames both read that table.
struct ConnFunctionEntry {
    const char* name;
    ConnFunction fn;
};

const ConnFunctionEntry kConnFunctions[] = {
    {"Version", fnVersion},
    {"IsMSDE", fnIsMSDE},
    {"JournalMode", fnJournalMode},
    {"StorageNote", fnStorageNote},
    {"DBVersion", fnDBVersion},
    {"BeginLog", fnBeginLog},
    {"CommitLog", fnCommitLog},
    {"RollbackLog", fnRollbackLog},
    {"DBFlush", fnTrue},
    {"RefreshCache", fnRefreshCache},
    {"ResetOptions", fnTrue},
    {"ResetAuditInfo", fnResetAuditInfo},
    {"Lock", fnLock},
    {"Unlock", fnUnlock},
    {"LockInfo", fnLockInfo},
    {"EndSessions", fnEndSessions},
    {"RepairDatabase", fnRepairDatabase},
    {"ExecuteSQLScript", fnExecuteSQLScript},
    {"GetStoredProcText", fnGetStoredProcText},
    {"Update_DCurBalance", fnUpdateDCurBalance},
    {"RecordBackup", fnRecordBackup},
    {"LastBackup", fnLastBackup},
    {"CopyDatabase", fnCopyDatabase},
    {"CertifyPeriod", fnCertifyPeriod},
};

}  // namespace

QStringList QELConnect::functionNames()
{
    QStringList out;
    for (const ConnFunctionEntry& e : kConnFunctions)
        out << QLatin1String(e.name);
    return out;
}

// Names are compared without regard to case. The parameters may be null and are passed on as they
// are, so each function decides whether it can work without them; checks of user and rights are
// made there too.
Variant QELConnect::RunFunction(const QString& name, const ParamsPtr& params)
{
    for (const ConnFunctionEntry& e : kConnFunctions)
        if (name.compare(QLatin1String(e.name), Qt::CaseInsensitive) == 0)
            return e.fn(*this, *m_session, params);
    fail(err::UnknownOperation, name);
}

// --- member table -----------------------------------------------------------------------------------

const MemberTable* QELConnect::memberTable() const
{
    // The table is built once and shared by all connections, which is why no lambda captures one
    // and the object comes in as an argument. The unchecked cast relies on the table being used
    // only with QELConnect objects.
    static const auto self = [](Object& o) -> QELConnect& { return static_cast<QELConnect&>(o); };
    static const auto readOption = [](Object& o, Args& a) -> Variant {
        Variant v = self(o).ReadOption(argLong(a, 0), argString(a, 1), argString(a, 2), argValue(a, 3), argBool(a, 4));
        // The value found also replaces the fallback in the caller's fourth argument, for callers
        // that read it from there.
        setOut(a, 3, v);
        return v;
    };
    static const auto writeOption = [](Object& o, Args& a) -> Variant {
        self(o).WriteOption(argLong(a, 0), argString(a, 1), argString(a, 2), argValue(a, 3), argBool(a, 4));
        // The success flag is set only after the write returned; when it throws, the caller's
        // argument stays as it was. The other flags set to true below work in the same way.
        setOut(a, 5, true);
        return Variant();
    };
    static const auto functions = [](Object& o, Args&) -> Variant { return self(o).Functions(); };
    static const auto dbKind = [](Object& o, Args&) -> Variant { return self(o).DBKind(); };
    static const MemberTable table(QStringLiteral("QELConnect"), {
        {QStringLiteral("BeginTrans"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant {
             self(o).BeginTrans();
             setOut(a, 1, true);
             return Variant();
         }},
        {QStringLiteral("CommitTrans"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant {
             self(o).CommitTrans();
             setOut(a, 1, true);
             return Variant();
         }},
        {QStringLiteral("RollbackTrans"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant {
             self(o).RollbackTrans();
             setOut(a, 0, true);
             return Variant();
         }},
        {QStringLiteral("GetProp"), [](Object& o, Args& a) -> Variant { return self(o).GetProp(argLong(a, 0)); }},
        {QStringLiteral("SetProp"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant {
             self(o).SetProp(argLong(a, 0), argValue(a, 1));
             return Variant();
         }},
        {QStringLiteral("SetPropObject"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant {
             self(o).SetProp(argLong(a, 0), argValue(a, 1));
             return Variant();
         }},
        {QStringLiteral("DBKind"), dbKind},
        {QStringLiteral("DBType"), dbKind},
        {QStringLiteral("Server"),
         [](Object& o, Args&) -> Variant { return Variant(std::static_pointer_cast<Object>(self(o).Server())); }},
        {QStringLiteral("UserID"), [](Object& o, Args&) -> Variant { return self(o).UserID(); }},
        {QStringLiteral("UserName"), [](Object& o, Args&) -> Variant { return self(o).UserName(); }},
        {QStringLiteral("Functions"), functions},
        {QStringLiteral("QELUser"), functions},
        // Execute (sql, options) runs a statement; Execute (name, params) a
        // named function, as the function processor calls it.
        {QStringLiteral("Execute"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant {
             // An object as second argument decides for the named function. One of another class
             // than the parameters reaches RunFunction as null.
             if (a.size() >= 2 && a[1].isObject())
                 return self(o).RunFunction(argString(a, 0), argParams(a, 1));
             int64_t n = self(o).Execute(argString(a, 0), argLong(a, 1));
             setOut(a, 2, true);
             // The 64-bit count is given to scripts as a double, which is exact up to 2^53.
             return double(n);
         }},
        {QStringLiteral("RunFunction"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant { return self(o).RunFunction(argString(a, 0), argParams(a, 1)); }},
        {QStringLiteral("WriteLog"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant {
             self(o).WriteLog(argLong(a, 0), argString(a, 1), argLong(a, 2), argString(a, 3), argString(a, 4),
                              argValue(a, 5));
             return Variant();
         }},
        {QStringLiteral("ReadOption"), nullptr, nullptr, readOption},
        {QStringLiteral("UserSetting"), nullptr, nullptr, readOption},
        {QStringLiteral("Setting"), nullptr, nullptr, readOption},
        {QStringLiteral("ReadSystemOption"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant {
             // The arguments start with the category, as there is no user to name: category, name,
             // fallback.
             return self(o).ReadOption(0, argString(a, 0), argString(a, 1), argValue(a, 2));
         }},
        {QStringLiteral("WriteOption"), nullptr, nullptr, writeOption},
        {QStringLiteral("SetUserSetting"), nullptr, nullptr, writeOption},
        {QStringLiteral("WriteSystemOption"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant {
             self(o).WriteSystemOption(argLong(a, 0), argString(a, 1), argString(a, 2), argValue(a, 3));
             setOut(a, 5, true);
             return Variant();
         }},
        {QStringLiteral("ObjectRights"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant {
             // A mask left out becomes -1, all bits set, so the caller gets the full set of
             // rights. AccessRights, CategoryRights and ToolRights use the same default.
             return self(o).ObjectRights(argLong(a, 0), argString(a, 1), argString(a, 2), argLong(a, 3),
                                         argLong(a, 4, -1));
         }},
        {QStringLiteral("AccessRights"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant { return self(o).AccessRights(argString(a, 0), argLong(a, 1, -1)); }},
        {QStringLiteral("CategoryRights"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant {
             return self(o).CategoryRights(argLong(a, 0), argString(a, 1), argString(a, 2), argLong(a, 3),
                                           argLong(a, 4, -1));
         }},
        {QStringLiteral("RowFilter"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant { return self(o).RowFilter(argString(a, 0)); }},
        {QStringLiteral("ToolRights"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant {
             int32_t bits = self(o).ToolRights(argLong(a, 0), argLong(a, 1, -1));
             setOut(a, 2, bits);
             return bits;
         }},
    });
    return &table;
}

}  // namespace qel::ds
