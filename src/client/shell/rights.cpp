/*
 * Answers rights questions by finding a connection, from a session number or a record cache, and
 * passing the object's name to it. The Has procedures answer 0 for an object without a rights
 * category; the Get procedures also resolve single items through itemTarget(). All four run inside
 * rgQuietly(), so a failure turns into 0 without a message.
 */
#include "client/shell/rights.h"

#include "client/data/sessions.h"
#include "components/dataserver/server/connection.h"
#include "shared/qelbug.h"

namespace qel {

namespace {

struct RgItemObject {
    QLatin1String object;
    QLatin1String category;
    QLatin1String prefix;
};

// The first column is matched without regard to case. No category may be empty, since rgGet()
// takes an empty one to mean that the object has no items.
constexpr RgItemObject kItemObjects[] = {
    {QLatin1String("BQStatement"), QLatin1String("BReports"), QLatin1String("_R")},
    {QLatin1String("BQList"), QLatin1String("BQueries"), QLatin1String("_Q")},
    {QLatin1String("WQStatement"), QLatin1String("WReports"), QLatin1String("_WR")},
    {QLatin1String("WQList"), QLatin1String("WQueries"), QLatin1String("_WQ")},
    {QLatin1String("BQBudget"), QLatin1String("BBudgets"), QLatin1String("_BB")},
};

// Null when the session is unknown or not logged on, which rgHas() and rgGet() answer with 0.
std::shared_ptr<ds::QELConnect> rgConnection(int16_t serverID)
{
    const DataGlobalsPtr session = Sessions::item(serverID);
    return session && session->loggedOn() ? session->QELConnect() : nullptr;
}

// Runs a look-up; any failure answers 0 without a message.
template <class F>
int32_t rgQuietly(const QString& source, F&& f)
{
    Proc p(Proc::Module, source);
    p.setErrorAction(action::Quiet);
    return p.run(int32_t(0), std::forward<F>(f));
}

int32_t rgHas(const std::shared_ptr<ds::QELConnect>& c, const QString& objectName, int32_t mask)
{
    if (!c || objectName.isEmpty() || c->rightsTarget(objectName).category.isEmpty())
        return 0;
    return c->AccessRights(objectName, mask);
}

// For "BQList" and item 12 the server is asked about "_Q12" in "BQueries". An item id given with
// an object that has no items falls back to the rights on the object itself, and itemID then keeps
// its value.
int32_t rgGet(const std::shared_ptr<ds::QELConnect>& c, const QString& objectName, int32_t& itemID, int32_t mask)
{
    if (!c || objectName.isEmpty())
        return 0;
    if (itemID != 0) {
        const UIGlobalRights::ItemTarget item = UIGlobalRights::itemTarget(objectName, itemID);
        if (!item.category.isEmpty()) {
            // Cleared before the server is asked, so the caller finds 0 even when that call fails.
            itemID = 0;
            return c->ObjectRights(c->UserID(), item.category, item.name, 0, mask);
        }
    }
    return c->AccessRights(objectName, mask);
}

}  // namespace

UIGlobalRights::ItemTarget UIGlobalRights::itemTarget(const QString& objectName, int32_t itemID)
{
    for (const RgItemObject& o : kItemObjects)
        if (objectName.compare(o.object, Qt::CaseInsensitive) == 0)
            return {o.category, o.prefix + QString::number(itemID)};
    return {};
}

int32_t UIGlobalRights::HasObjectRight(const QString& objectName, int16_t serverID, int32_t, int32_t mask)
{
    return rgQuietly(QStringLiteral("UIGlobal.HasObjectRight"),
                     [&] { return rgHas(rgConnection(serverID), objectName, mask); });
}

int32_t UIGlobalRights::HasDataRight(const ds::CachePtr& cache, int32_t, int32_t mask)
{
    return rgQuietly(QStringLiteral("UIGlobal.HasDataRight"),
                     [&] { return cache ? rgHas(cache->Connection(), cache->TypeName(), mask) : 0; });
}

int32_t UIGlobalRights::GetObjectRights(const QString& objectName, int16_t serverID, int32_t& itemID, int32_t mask)
{
    return rgQuietly(QStringLiteral("UIGlobal.GetObjectRights"),
                     [&] { return rgGet(rgConnection(serverID), objectName, itemID, mask); });
}

int32_t UIGlobalRights::GetDataRights(const ds::CachePtr& cache, int32_t itemID, int32_t mask)
{
    return rgQuietly(QStringLiteral("UIGlobal.GetDataRights"),
                     [&] { return cache ? rgGet(cache->Connection(), cache->TypeName(), itemID, mask) : 0; });
}

}  // namespace qel
