/*
 * Keeps a copy of the rights rows and the users, and writes changes of it to the server. load()
 * fills the copy and the lookups search it, with a row known by user, category and object. A write
 * works out the new bits from the copy, sends them, and changes the copy after the server call has
 * returned, so a call that throws leaves the copy as it was. The questions about what is in force
 * go past the copy to the server.
 */
#include "admin/rights/rights_store.h"

#include "admin/rights/permission_bits.h"
#include "admin/shell/admin_database.h"
#include "components/dataserver/core/errors.h"
#include "components/dataserver/server/connection.h"
#include "components/dataserver/server/server.h"
#include "platform/error.h"

namespace qel::admin {

namespace {

const QString kRightsTable = QStringLiteral("QELUrights");
const QString kPrivilegesCategory = QStringLiteral("Privileges");

// For calls that cannot do without a server. load() and resetAuditInfo() ask for the connection
// themselves, because for them a missing one is no error.
std::shared_ptr<ds::QELConnect> requireConnection(const AdminDatabase& db)
{
    auto c = db.connection();
    if (!c)
        throw Error(ds::err::NotConnected, QStringLiteral("QELAdmin66"), QString());
    return c;
}

bool sameKey(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

}  // namespace

void RightsStore::load()
{
    clear();
    const auto c = m_db.connection();
    // Not connected is no failure: the store is simply empty.
    if (!c)
        return;
    // Both lists are taken whole or not at all: a failed read leaves the
    // store empty and passes the error to the page, which says so.
    std::vector<Row> rows;
    std::vector<User> users;
    ds::ReadRequest r;
    r.source = kRightsTable;
    // The loop below reads the values by position, 0 to 8 in this order, so a field added or moved
    // here has to be moved there too.
    r.fields = {QStringLiteral("ID"),       QStringLiteral("IDQELUser"),  QStringLiteral("Category"),
                QStringLiteral("ObjectName"), QStringLiteral("Granted"),  QStringLiteral("Denied"),
                QStringLiteral("Auditing"), QStringLiteral("FCondition"), QStringLiteral("FActive")};
    r.order = QStringLiteral("IDQELUser, Category, ObjectName, ObjectID");
    // The fallback of 0 for the user matters: writeRow() leaves that field out for all users, and
    // such rows are looked up as user 0. The bit sets are kept in signed columns, so 0x80000001 is
    // stored as -2147483647 and the cast brings the same bits back.
    for (const auto& row : c->readRows(r).rows)
        rows.push_back({row[0].toLongOr(0), row[1].toLongOr(0), row[2].toText(), row[3].toText(),
                        uint32_t(row[4].toLongOr(0)), uint32_t(row[5].toLongOr(0)), uint32_t(row[6].toLongOr(0)),
                        row[7].toText().trimmed(), row[8].isTrue()});
    r = ds::ReadRequest();
    r.source = QStringLiteral("QELUser");
    r.fields = {QStringLiteral("ID"), QStringLiteral("Name"), QStringLiteral("Granted")};
    r.order = QStringLiteral("Name");
    for (const auto& row : c->readRows(r).rows)
        users.push_back({row[0].toLongOr(0), row[1].toText(), uint32_t(row[2].toLongOr(0))});
    // Reached when both reads have succeeded, so rows and users come from the same load.
    m_rows = std::move(rows);
    m_users = std::move(users);
}

void RightsStore::clear()
{
    m_rows.clear();
    m_users.clear();
}

const RightsStore::Row* RightsStore::row(const Target& t) const
{
    // The first match counts, with upper and lower case taken as equal. The pointer returned goes
    // stale when load(), clear() or a newly added row changes the list.
    for (const Row& r : m_rows)
        if (r.user == t.user && sameKey(r.category, t.category) && sameKey(r.object, t.object))
            return &r;
    return nullptr;
}

RightsStore::Row* RightsStore::findRow(const Target& t)
{
    // Casting const away is allowed here because this method is not const, so the row found is not
    // const either.
    return const_cast<Row*>(std::as_const(*this).row(t));
}

const RightsStore::User* RightsStore::user(int32_t id) const
{
    for (const User& u : m_users)
        if (u.id == id)
            return &u;
    return nullptr;
}

void RightsStore::writeRow(const Target& t, const QStringList& fields, const std::vector<Variant>& values,
                           const std::function<void(Row&)>& stored)
{
    // Updates the row of the target or inserts one if there is none. The callback puts the new
    // values into the copy and runs after the server call, so it must set the same fields that
    // were sent.
    const auto c = requireConnection(m_db);
    if (Row* r = findRow(t)) {
        c->updateRow(kRightsTable, r->id, fields, values);
        stored(*r);
        return;
    }
    // A new row starts from zeros; the all-users row has no user.
    QStringList allFields = fields;
    std::vector<Variant> allValues = values;
    allFields << QStringLiteral("Category") << QStringLiteral("ObjectName") << QStringLiteral("ObjectID");
    allValues.push_back(Variant(t.category));
    allValues.push_back(Variant(t.object));
    allValues.push_back(Variant(int32_t(0)));
    if (t.user != 0) {
        allFields << QStringLiteral("IDQELUser");
        allValues.push_back(Variant(t.user));
    }
    Row r;
    // The ID is kept so that the next write to this target updates the row and does not insert a
    // second one.
    r.id = c->insertRow(kRightsTable, allFields, allValues);
    r.user = t.user;
    r.category = t.category;
    r.object = t.object;
    stored(r);
    // May move the rows in memory, so callers must not use a pointer from row() after writeRow().
    m_rows.push_back(r);
}

void RightsStore::writeRights(const Target& t, uint32_t mask, uint32_t granted, uint32_t denied)
{
    const Row* was = row(t);
    // The column is written whole while the page knows just the bits of its mask, so the stored
    // bits go into the merge as well.
    const uint32_t g = bits::merge(was ? was->granted : 0, granted, mask);
    if (t.user == 0) {
        // The all-users row keeps no denials.
        writeRow(t, {QStringLiteral("Granted")}, {Variant(int32_t(g))}, [&](Row& r) { r.granted = g; });
        return;
    }
    const uint32_t d = bits::merge(was ? was->denied : 0, denied, mask);
    // Both sets go out in one call, so Grant and Deny change together.
    writeRow(t, {QStringLiteral("Granted"), QStringLiteral("Denied")}, {Variant(int32_t(g)), Variant(int32_t(d))},
             [&](Row& r) {
                 r.granted = g;
                 r.denied = d;
             });
}

bool RightsStore::writePrivileges(int32_t userId, uint32_t mask, uint32_t granted)
{
    // For all users the privileges are an ordinary rights row with an empty object; for one user
    // they are a column of the user's own record.
    if (userId == 0) {
        const Target t{0, kPrivilegesCategory, QString()};
        const Row* was = row(t);
        const uint32_t g = bits::merge(was ? was->granted : 0, granted, mask);
        writeRow(t, {QStringLiteral("Granted")}, {Variant(int32_t(g))}, [&](Row& r) { r.granted = g; });
        return true;
    }
    auto* u = const_cast<User*>(user(userId));
    // An unknown user is declined before anything is sent.
    if (!u)
        return false;
    const uint32_t g = bits::merge(u->granted, granted, mask);
    requireConnection(m_db)->updateRow(QStringLiteral("QELUser"), userId, {QStringLiteral("Granted")},
                                       {Variant(int32_t(g))});
    u->granted = g;
    return true;
}

void RightsStore::writeAuditing(const QString& category, const QString& object, uint32_t mask, uint32_t audited)
{
    const Target t{0, category, object};
    const Row* was = row(t);
    const uint32_t a = bits::merge(was ? was->auditing : 0, audited, mask);
    // Names the Auditing column alone, so the rights granted on the same all-users row stay
    // untouched.
    writeRow(t, {QStringLiteral("Auditing")}, {Variant(int32_t(a))}, [&](Row& r) { r.auditing = a; });
}

bool RightsStore::saveFilter(const Target& t, const QString& condition)
{
    // A new text keeps the filter in force or not as it was; no text is no filter.
    const Row* was = row(t);
    // With a filter in force, a new text gives true and an empty one false; without a row the
    // result is false, so a first filter starts out of force.
    const bool active = was && was->filterActive && !condition.trimmed().isEmpty();
    writeRow(t, {QStringLiteral("FCondition"), QStringLiteral("FActive")}, {Variant(condition), Variant(active)},
             [&](Row& r) {
                 r.condition = condition;
                 r.filterActive = active;
             });
    return active;
}

bool RightsStore::setFilterActive(const Target& t, bool active)
{
    Row* r = findRow(t);
    // Unlike the other writes this one adds no row, since without a row there is no condition to
    // put in force.
    if (!r)
        return false;
    requireConnection(m_db)->updateRow(kRightsTable, r->id, {QStringLiteral("FActive")}, {Variant(active)});
    r->filterActive = active;
    return true;
}

void RightsStore::checkFilter(const QString& objectType, const QString& condition, int32_t userId) const
{
    requireConnection(m_db)->checkRowFilter(objectType, condition, userId);
}

void RightsStore::resetAuditInfo() const
{
    // Without a connection nothing is called and nothing is thrown.
    if (const auto c = m_db.connection())
        c->RunFunction(QStringLiteral("ResetAuditInfo"), m_db.server()->NewParams());
}

uint32_t RightsStore::rightsInForce(const Target& t, uint32_t mask) const
{
    // The mask crosses as a signed number and the answer is cast back; the bits stay the same, the
    // highest one included.
    return uint32_t(requireConnection(m_db)->ObjectRights(t.user, t.category, t.object, 0, int32_t(mask)));
}

uint32_t RightsStore::auditingInForce(const QString& category, const QString& object, uint32_t mask) const
{
    // Asked for user 0, the same user under which writeAuditing() stores.
    return uint32_t(requireConnection(m_db)->CategoryRights(0, category, object, 0, int32_t(mask)));
}

uint32_t RightsStore::privilegesInForce(int32_t userId, uint32_t mask) const
{
    return uint32_t(requireConnection(m_db)->ToolRights(userId, int32_t(mask)));
}

}  // namespace qel::admin
