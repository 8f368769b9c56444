/*
 * Answers what a user may do, what is audited and which rows he sees, from rights rows loaded at
 * the first question and indexed by user, category and object. Rows without a user apply to
 * everybody and are looked up beside the user's own. A failed load grants nothing, even to an
 * administrator, and stays in force until reset.
 */
#include "components/dataserver/core/rights.h"

#include "components/dataserver/core/errors.h"

namespace qel::ds {

namespace {
QString rightsKey(std::optional<int32_t> user, const QString& category, const QString& object)
{
    // The "*" keeps everybody's rows apart from numbered users, and the separator keeps category
    // and object from running together. Both are folded here, so lookups ignore case.
    return (user ? QString::number(*user) : QStringLiteral("*")) + QLatin1Char('\x1f') + category.toUpper()
           + QLatin1Char('\x1f') + object.toCaseFolded();
}
}  // namespace

void Rights::reset()
{
    ++m_generation;
    m_loaded = false;
    m_failed = false;
    m_rows.clear();
    m_index.clear();
    m_privileges.clear();
}

void Rights::setLoader(std::function<void(std::vector<RightsRow>&)> loader)
{
    m_loader = std::move(loader);
    reset();
}

void Rights::setPrivilegeReader(std::function<int32_t(int32_t user)> reader)
{
    m_privilegeReader = std::move(reader);
    m_privileges.clear();
}

void Rights::ensure()
{
    if (m_loaded)
        return;
    // Set before loading, so that a failed load is not tried again at each question; reset clears
    // it.
    m_loaded = true;
    m_failed = false;
    try {
        if (!m_loader)
            throw Error(err::PermissionDenied);
        m_loader(m_rows);
        for (int i = 0; i < int(m_rows.size()); ++i) {
            const RightsRow& r = m_rows[std::size_t(i)];
            // The first row of a key counts (the table has no unique key).
            const QString key = rightsKey(r.user, r.category, r.object);
            if (!m_index.contains(key))
                m_index.insert(key, i);
        }
    } catch (...) {
        qel::reportIgnoredError();
        m_rows.clear();
        m_index.clear();
        m_privileges.clear();
        m_failed = true;
    }
}

bool Rights::loadFailed()
{
    ensure();
    return m_failed;
}

// The pointer goes into m_rows and is good only until the next reset.
const RightsRow* Rights::find(std::optional<int32_t> user, const QString& category, const QString& object) const
{
    auto it = m_index.constFind(rightsKey(user, category, object));
    return it == m_index.constEnd() ? nullptr : &m_rows[std::size_t(*it)];
}

// The first row that speaks about a bit decides it, in this order: the user's row for the object,
// his row for the whole category, then everybody's two rows likewise. If the user's row denies 2
// and everybody's grants 3, the result is 1.
int32_t Rights::rightsInForce(int32_t user, bool admin, const QString& category, const QString& object, int32_t mask)
{
    ensure();
    if (m_failed)
        return 0;
    if (admin)
        return mask;
    int32_t decided = 0;   // bits some row has spoken about
    int32_t granted = 0;
    auto apply = [&](const RightsRow* r, bool withDenied) {
        if (!r)
            return;
        // Denials are taken before grants, so a bit that one row both denies and grants is
        // refused. Everybody's rows only grant; their denied bits are not read.
        if (withDenied) {
            int32_t d = r->denied & ~decided;
            decided |= d;
        }
        int32_t g = r->granted & ~decided;
        granted |= g;
        decided |= g;
    };
    if (user != 0) {
        apply(find(user, category, object), true);
        if (!object.isEmpty())
            apply(find(user, category, QString()), true);
    }
    apply(find(std::nullopt, category, object), false);
    if (!object.isEmpty())
        apply(find(std::nullopt, category, QString()), false);
    return granted & mask;
}

int32_t Rights::auditingInForce(const QString& category, const QString& object, int32_t mask)
{
    ensure();
    if (m_failed)
        return 0;
    // Auditing adds up the object's and the category's bits, from everybody's rows alone.
    int32_t bits = 0;
    if (const RightsRow* r = find(std::nullopt, category, object))
        bits |= r->auditing;
    if (!object.isEmpty())
        if (const RightsRow* r = find(std::nullopt, category, QString()))
            bits |= r->auditing;
    return bits & mask;
}

int32_t Rights::privilegesInForce(int32_t user, bool admin, int32_t mask)
{
    ensure();
    if (m_failed)
        return 0;
    if (admin)
        return mask;
    int32_t bits = 0;
    if (user != 0) {
        auto it = m_privileges.constFind(user);
        if (it == m_privileges.constEnd()) {
            try {
                bits = m_privilegeReader ? m_privilegeReader(user) : 0;
            } catch (...) {
                qel::reportIgnoredError();
                // Nothing is cached here, so the next call reads again; everybody's privileges are
                // left out of this answer too.
                return 0;   // unreadable: nothing granted
            }
            m_privileges.insert(user, bits);
        } else {
            bits = *it;
        }
    }
    if (const RightsRow* r = find(std::nullopt, QStringLiteral("PRIVILEGES"), QString()))
        bits |= r->granted;
    return bits & mask;
}

QString Rights::rowFilter(int32_t user, const QString& category, const QString& object)
{
    ensure();
    // An empty result means that no condition was found, so a failed load has to throw rather than
    // return one.
    if (m_failed)
        fail(err::PermissionDenied, QStringLiteral("the rights cannot be read"));
    // The user's active, non-blank condition replaces everybody's; the two are not combined.
    const RightsRow* r = user != 0 ? find(user, category, object) : nullptr;
    if (r && r->active && !r->condition.trimmed().isEmpty())
        return r->condition.trimmed();
    r = find(std::nullopt, category, object);
    if (r && r->active && !r->condition.trimmed().isEmpty())
        return r->condition.trimmed();
    return QString();
}

}  // namespace qel::ds
