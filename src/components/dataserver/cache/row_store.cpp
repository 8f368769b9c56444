#include "components/dataserver/cache/row_store.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qel::ds {

int32_t RowStore::add(uint16_t flags)
{
    CacheRow r;
    r.flags = flags;
    m_rows.push_back(std::move(r));
    m_posDirty = true;
    return int32_t(m_rows.size()) - 1;
}

int RowStore::positionOf(int32_t store) const
{
    if (m_posDirty) {
        m_posOf.assign(m_rows.size(), -1);
        for (int p = 0; p < int(m_order.size()); ++p)
            if (m_order[std::size_t(p)] >= 0)
                m_posOf[std::size_t(m_order[std::size_t(p)])] = p;
        m_posDirty = false;
    }
    if (store < 0 || std::size_t(store) >= m_posOf.size())
        return -1;
    return m_posOf[std::size_t(store)];
}

int RowStore::moveTarget(int from, int64_t rows) const
{
    const int64_t target = int64_t(from) + rows;
    const auto place = [](int64_t p) { return int(std::clamp<int64_t>(p, -1, std::numeric_limits<int>::max())); };
    if (target < 0 || target >= known() || !inGap(int(target)))
        return place(target);
    const int32_t st = from >= 0 && from < known() ? storeAt(from) : -1;
    (void)storeAt(int(target));
    const int now = st >= 0 ? positionOf(st) : -1;
    return place(int64_t(now >= 0 ? now : from) + rows);
}

void RowStore::setOrder(std::vector<int32_t>&& order)
{
    ++m_ordersSet;
    m_order = std::move(order);
    m_gapFrom = m_gapTo = 0;
    m_fillGap = nullptr;
    m_posDirty = true;
}

void RowStore::setOrderWithGap(std::vector<int32_t>&& order, int from, int to, std::function<void(int, int)> fill)
{
    setOrder(std::move(order));
    if (from >= to)
        return;
    std::fill(m_order.begin() + from, m_order.begin() + to, -1);
    m_gapFrom = from;
    m_gapTo = to;
    m_fillGap = std::move(fill);
}

void RowStore::fillGap(int asked) const
{
    // The gap is taken away while it is read (the reader asks for places
    // of the order) and comes back when the read fails. A place near the
    // beginning of a long gap (the rows shown just past the first keys)
    // reads a step past it; the rest stays a gap unless the fill set a new
    // order (every key read again).
    const int from = m_gapFrom;
    const int to = m_gapTo;
    const bool nearBeginning = asked >= from && from > 0 && asked - from < kGapStep && to - from > 2 * kGapStep;
    const int upTo = nearBeginning ? asked + kGapStep : to;
    std::function<void(int, int)> fill = std::move(m_fillGap);
    m_gapFrom = m_gapTo = 0;
    m_fillGap = nullptr;
    const int ordersSet = m_ordersSet;
    try {
        fill(from, upTo);
    } catch (...) {
        m_gapFrom = from;
        m_gapTo = to;
        m_fillGap = std::move(fill);
        throw;
    }
    if (upTo < to && m_ordersSet == ordersSet) {
        m_gapFrom = upTo;
        m_gapTo = to;
        m_fillGap = std::move(fill);
    }
}

void RowStore::fillGapWith(int from, const std::vector<int32_t>& stores)
{
    std::copy(stores.begin(), stores.end(), m_order.begin() + from);
    m_posDirty = true;
}

void RowStore::takeOrder(std::vector<int32_t>&& order, std::vector<int32_t>&& positions)
{
    ++m_ordersSet;
    m_gapFrom = m_gapTo = 0;
    m_fillGap = nullptr;
    m_order = std::move(order);
    m_posOf = std::move(positions);
    m_posDirty = m_posOf.size() != m_rows.size();
}

int RowStore::removeFromOrder(int32_t store, bool inMemory)
{
    const int p = positionOf(store);
    if (p >= 0) {
        order().erase(order().begin() + p);
        m_posDirty = true;
    }
    if (inMemory) {
        auto it = std::find(m_all.begin(), m_all.end(), store);
        if (it != m_all.end())
            m_all.erase(it);
    }
    return p;
}

int32_t RowStore::storeOfBookmark(const Variant& bookmark) const
{
    if (bookmark.isNull() || bookmark.isEmpty())
        return -1;
    const double n = bookmark.toDoubleOr(-1);
    const int64_t store = int64_t(n) - m_handleBase - 1;
    if (n != std::floor(n) || store < 0 || std::size_t(store) >= m_rows.size())
        return -1;
    if (m_rows[std::size_t(store)].has(Removed))
        return -1;
    return int32_t(store);
}

void RowStore::reset()
{
    // Bookmarks of rows that are gone must not name new rows.
    m_handleBase += int32_t(m_rows.size());
    m_rows.clear();
    setOrder({});
    m_all.clear();
    m_byKey.clear();
    m_dirty.clear();
    m_posDirty = true;
}

}  // namespace qel::ds
