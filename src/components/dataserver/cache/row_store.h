// The rows of a record cache (private to the cache folder): every row read or
// made, by store index; the rows of the set in their order; the rows of an
// in-memory set before its filter and order; the rows by key; the rows that
// may hold pending changes; and the bookmarks that name rows. A row keeps its
// store index for the life of the set, so bookmarks and the order refer to
// rows by it. The cache decides which rows belong where; the store keeps them
// and answers where a row stands.
#pragma once

#include "components/dataserver/cache/row_chunks.h"
#include "platform/variant.h"

#include <QtCore/QHash>
#include <QtCore/QString>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace qel::ds {

// Key -> store, taking the keys of the stores a whole set's read added
// into it only when first asked (a count of a million keys indexes none,
// and notes a run of stores, not each key). Keys are record IDs, mostly one
// dense run of numbers: keys within that run stand in a table by key (a
// million keys are one pass over four megabytes, not a million hash
// inserts), the others in a hash.
class RowKeyIndex {
public:
    explicit RowKeyIndex(const RowChunks& rows) : m_rows(rows) {}
    void clear();
    // The store's key (as it is when the index is first asked) goes in then.
    void add(int32_t store)
    {
        if (!m_unhashed.empty() && m_unhashed.back().second == store)
            ++m_unhashed.back().second;
        else
            m_unhashed.emplace_back(store, store + 1);
    }
    void insert(int32_t key, int32_t store)
    {
        flush();
        put(key, store);
    }
    void remove(int32_t key);
    int32_t value(int32_t key, int32_t none)
    {
        flush();
        return found(key, none);
    }
    bool contains(int32_t key) { return value(key, -1) >= 0; }
    bool isEmpty() const { return m_tableCount == 0 && m_hash.isEmpty() && m_unhashed.empty(); }
    // The store of a key when the index holds every key; -1 otherwise.
    int32_t ifAtHand(int32_t key) const { return m_unhashed.empty() ? found(key, -1) : -1; }
    // Every key with its store, by key.
    std::vector<std::pair<int32_t, int32_t>> byKeyOrder();
    // Takes in the stores added so far, so that indexed() knows their keys.
    void takePending() { flush(); }
    // The store of a key among those taken in so far (stores added since
    // are not looked at); -1 for none. Constant time, nothing taken in.
    int32_t indexed(int32_t key) const { return found(key, -1); }

private:
    void flush();
    // The table made to cover keys from..to (inclusive) when they are dense
    // enough beside `adding` more keys; false when they are not.
    bool cover(int64_t from, int64_t to, std::size_t adding);
    void put(int32_t key, int32_t store);
    bool inTable(int32_t key) const
    {
        return int64_t(key) - m_base >= 0 && int64_t(key) - m_base < int64_t(m_table.size());
    }
    int32_t found(int32_t key, int32_t none) const
    {
        if (inTable(key)) {
            const int32_t st = m_table[std::size_t(int64_t(key) - m_base)];
            return st >= 0 ? st : none;
        }
        return m_hash.value(key, none);
    }

    const RowChunks& m_rows;
    std::vector<int32_t> m_table;  // store by key - m_base; -1: none
    int64_t m_base = 0;
    std::size_t m_tableCount = 0;  // stores in the table
    QHash<int32_t, int32_t> m_hash;  // keys outside the table's range
    std::vector<std::pair<int32_t, int32_t>> m_unhashed;   // runs of stores [from, to)
};

class RowStore {
public:
    RowStore() = default;
    // The key index refers to the rows: a store is never copied.
    RowStore(const RowStore&) = delete;
    RowStore& operator=(const RowStore&) = delete;

    // The states of a row (CacheRow::flags).
    enum RowFlag : uint16_t {
        Loaded = 1,     // values are read (server rows of a keyset come in blocks)
        Added = 2,      // new, not written yet (property 17)
        Changed = 4,    // changed, not written yet
        Deleted = 8,    // marked deleted, not written yet (property 16)
        Removed = 16,   // no longer in the set
        Shadow = 32,    // client row shown from its Source's row
        Invalid = 64,   // property 22 False
        Gone = 128,     // deleted by another user since the keys were read
    };

    // --- the rows, by store index ---
    int32_t add(uint16_t flags);   // a new row, not in the order yet
    CacheRow& row(int32_t store) { return m_rows[std::size_t(store)]; }
    const CacheRow& row(int32_t store) const { return m_rows[std::size_t(store)]; }
    RowChunks& rows() { return m_rows; }
    const RowChunks& rows() const { return m_rows; }
    std::size_t size() const { return m_rows.size(); }
    // Where reads place the values of their rows.
    RowBlocks& blocks() { return m_blocks; }

    // --- the order ---
    // The rows whose place is known. A run of them may be a gap: places
    // whose stores are read when one of them is first asked for.
    int known() const { return int(m_order.size()); }
    int32_t storeAt(int position) const
    {
        if (position >= m_gapFrom && position < m_gapTo)
            fillGap(position);
        return m_order[std::size_t(std::min(position, known() - 1))];
    }
    int positionOf(int32_t store) const;   // -1 when the row is not in the order
    // A move of `rows` from the place `from`: where the target lies in a gap
    // it is read first, and when that read every key again (rows came or
    // went before it) the move counts from the row's place now. The target
    // place (-1 before the first).
    int moveTarget(int from, int64_t rows) const;
    // The order to change in place (a gap read first); orderChanged() after
    // every change.
    std::vector<int32_t>& order()
    {
        if (m_gapFrom < m_gapTo)
            fillGap(-1);
        return m_order;
    }
    void orderChanged() { m_posDirty = true; }
    // The order anew (a gap dropped).
    void setOrder(std::vector<int32_t>&& order);
    // The order with a gap: its places [from, to) hold no store yet; fill
    // gives them (fillGapWith) or a new order when one of them is first
    // asked for. A place within kGapStep of a long gap's beginning has fill
    // give the places up to kGapStep past it only, the rest staying a gap.
    static constexpr int kGapStep = 1024;
    void setOrderWithGap(std::vector<int32_t>&& order, int from, int to, std::function<void(int from, int to)> fill);
    // The stores of the gap, in order (to - from of them).
    void fillGapWith(int from, const std::vector<int32_t>& stores);
    // Whether places of the order are a gap not read yet.
    bool hasGap() const { return m_gapFrom < m_gapTo; }
    bool inGap(int position) const { return position >= m_gapFrom && position < m_gapTo; }
    // Where the places from `position` on run into a gap (known() when
    // they do not): a read ahead stops there rather than read the gap.
    int gapAhead(int position) const { return position < m_gapFrom && hasGap() ? m_gapFrom : known(); }
    // The order as it stands, a gap's places -1.
    const std::vector<int32_t>& placed() const { return m_order; }
    // The order and the position of every store in it (-1 for a store not
    // in it), made together by the caller: positions asked next need not
    // place every row first. Positions made for fewer stores than there are
    // now are made again when first asked.
    void takeOrder(std::vector<int32_t>&& order, std::vector<int32_t>&& positions);
    // Takes the row out of the order (and out of the in-memory rows when
    // inMemory): its former position, -1 when it was not in the order.
    int removeFromOrder(int32_t store, bool inMemory);
    // In-memory sets: every row before filter and order.
    std::vector<int32_t>& all() { return m_all; }

    // --- keys, pending rows, bookmarks ---
    RowKeyIndex& byKey() { return m_byKey; }
    void noteDirty(int32_t store) { m_dirty.push_back(store); }
    std::vector<int32_t>& dirty() { return m_dirty; }
    int32_t bookmarkOf(int32_t store) const { return m_handleBase + store + 1; }
    // The row a bookmark names; -1 for none, a removed row or a row of an
    // earlier set.
    int32_t storeOfBookmark(const Variant& bookmark) const;

    // Drops every row; the bookmarks of the rows dropped name no later row.
    void reset();

private:
    // Reads the gap, or its first part when `asked` lies near its beginning
    // (-1: the whole gap).
    void fillGap(int asked) const;

    RowChunks m_rows;
    RowBlocks m_blocks;
    // Mutable: a gap in the order is read when a place in it is first asked for.
    mutable std::vector<int32_t> m_order;
    mutable int m_gapFrom = 0;
    mutable int m_gapTo = 0;
    mutable std::function<void(int, int)> m_fillGap;
    // Counts the orders set: a gap's fill that set a new order ends the gap.
    mutable int m_ordersSet = 0;
    std::vector<int32_t> m_all;
    mutable std::vector<int32_t> m_posOf;
    mutable bool m_posDirty = true;
    RowKeyIndex m_byKey{m_rows};
    std::vector<int32_t> m_dirty;
    int32_t m_handleBase = 0;
};

}  // namespace qel::ds
