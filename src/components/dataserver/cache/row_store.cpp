#include "components/dataserver/cache/row_store.h"

#include <algorithm>
#include <iterator>
#include <cmath>
#include <limits>

namespace qel::ds {

void RowKeyIndex::clear()
{
    m_table.clear();
    m_table.shrink_to_fit();
    m_base = 0;
    m_tableCount = 0;
    m_hash.clear();
    m_unhashed.clear();
}

void RowKeyIndex::remove(int32_t key)
{
    flush();
    if (!inTable(key)) {
        m_hash.remove(key);
        return;
    }
    int32_t& st = m_table[std::size_t(int64_t(key) - m_base)];
    if (st >= 0) {
        st = -1;
        --m_tableCount;
    }
}

void RowKeyIndex::put(int32_t key, int32_t store)
{
    if (!inTable(key)) {
        m_hash.insert(key, store);
        return;
    }
    int32_t& st = m_table[std::size_t(int64_t(key) - m_base)];
    if (st < 0)
        ++m_tableCount;
    st = store;
}

bool RowKeyIndex::cover(int64_t from, int64_t to, std::size_t adding)
{
    const int64_t end = m_base + int64_t(m_table.size());  // one past the table's last key
    if (!m_table.empty() && from >= m_base && to < end)
        return true;
    if (!m_table.empty()) {
        from = std::min(from, m_base);
        to = std::max(to, end - 1);
    }
    // Dense enough: at most two places a key, and small sets are hashed.
    const std::size_t keys = adding + m_tableCount + std::size_t(m_hash.size());
    const int64_t span = to - from + 1;
    if (keys < 4096 || span > 2 * int64_t(keys))
        return false;
    // A table that grows grows by half again on the side it grows, so that
    // keys coming one by one past its end copy it a few times, not each time.
    const int64_t room = m_table.empty() ? 0 : int64_t(m_table.size()) / 2;
    if (!m_table.empty() && from < m_base)
        from = std::min(from, m_base - room);
    if (!m_table.empty() && to >= end)
        to = std::max(to, end - 1 + room);
    std::vector<int32_t> table(std::size_t(to - from + 1), -1);
    if (!m_table.empty())
        std::copy(m_table.begin(), m_table.end(), table.begin() + (m_base - from));
    m_table = std::move(table);
    m_base = from;
    // Hashed keys the table now covers move into it.
    for (auto it = m_hash.begin(); it != m_hash.end();) {
        if (inTable(it.key())) {
            int32_t& st = m_table[std::size_t(int64_t(it.key()) - m_base)];
            if (st < 0)
                ++m_tableCount;
            st = it.value();
            it = m_hash.erase(it);
        } else {
            ++it;
        }
    }
    return true;
}

void RowKeyIndex::flush()
{
    if (m_unhashed.empty())
        return;
    std::size_t n = 0;
    int64_t lowest = std::numeric_limits<int64_t>::max();
    int64_t highest = std::numeric_limits<int64_t>::min();
    for (const auto& [from, to] : m_unhashed) {
        n += std::size_t(to - from);
        for (int32_t st = from; st < to; ++st) {
            const int64_t key = m_rows.keyOf(std::size_t(st));
            lowest = std::min(lowest, key);
            highest = std::max(highest, key);
        }
    }
    if (!cover(lowest, highest, n))
        m_hash.reserve(m_hash.size() + qsizetype(n));
    // In the order added: a later store of the same key is the one kept.
    for (const auto& [from, to] : m_unhashed)
        for (int32_t st = from; st < to; ++st)
            put(m_rows.keyOf(std::size_t(st)), st);
    m_unhashed = {};
}

std::vector<std::pair<int32_t, int32_t>> RowKeyIndex::byKeyOrder()
{
    flush();
    std::vector<std::pair<int32_t, int32_t>> table;
    table.reserve(m_tableCount);
    for (std::size_t i = 0; i < m_table.size(); ++i)
        if (m_table[i] >= 0)
            table.emplace_back(int32_t(m_base + int64_t(i)), m_table[i]);
    std::vector<std::pair<int32_t, int32_t>> hashed;
    hashed.reserve(std::size_t(m_hash.size()));
    for (auto it = m_hash.constBegin(); it != m_hash.constEnd(); ++it)
        hashed.emplace_back(it.key(), it.value());
    std::sort(hashed.begin(), hashed.end());
    if (hashed.empty())
        return table;
    std::vector<std::pair<int32_t, int32_t>> out;
    out.reserve(table.size() + hashed.size());
    std::merge(table.begin(), table.end(), hashed.begin(), hashed.end(), std::back_inserter(out));
    return out;
}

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
        // The places of a gap hold no store: only the known places are walked
        // (after a new order of a long list, two blocks of a hundred thousand).
        const auto place = [this](int from, int to) {
            for (int p = from; p < to; ++p)
                if (m_order[std::size_t(p)] >= 0)
                    m_posOf[std::size_t(m_order[std::size_t(p)])] = p;
        };
        const int size = int(m_order.size());
        if (hasGap()) {
            place(0, std::min(m_gapFrom, size));
            place(std::min(m_gapTo, size), size);
        } else {
            place(0, size);
        }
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
