// What the parts of the record cache share (private to the cache folder):
// values compared as a save compares them, the sizes of block reads, and
// the rows of a read found among the stores asked for.
#pragma once

#include "components/dataserver/cache/chunked.h"
#include "components/dataserver/core/backend.h"
#include "platform/variant.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace qel::ds {
class RowStore;
}

namespace qel::ds::cacheparts {

// The largest block of rows one statement reads.
constexpr int kMaxBlock = 2048;

// The padded size of a block of n keys (64, 128, ... kMaxBlock), so that
// prepared statements are reused.
int blockBucket(int n);

// How many rows of the order from the position on (going by step, 1 or -1)
// are not read yet, counted up to one past limit: a gap's places are such
// rows and are not read to be counted, nor is a row known by its key alone
// made for it.
int unreadFrom(const RowStore& rows, int position, int step, int limit);

// Whether two values are the same as stored: Null and Empty alike, texts
// exactly (case counts), numbers by value, objects by identity.
bool sameValue(const Variant& a, const Variant& b);

// Whether a column of a row read now holds the value read before, as
// sameValue(now.value(column), was) answers, building the value only where
// it has to (texts are compared where the database holds them).
bool sameStored(const StoredRow& now, int column, const Variant& was);

// The stores of the rows a read asks for, by key: sorted, each found at the
// next place first (the rows of a block come in key order as a rule), else
// by a binary search.
class StoresByKey {
public:
    StoresByKey() = default;
    void add(int32_t key, int32_t store) { m_pairs.emplace_back(key, store); }
    // Once, after the adds.
    void sort() { std::sort(m_pairs.begin(), m_pairs.end()); }
    bool empty() const { return m_pairs.empty(); }
    std::size_t size() const { return m_pairs.size(); }
    int32_t keyAt(std::size_t place) const { return m_pairs[place].first; }
    int32_t storeAt(std::size_t place) const { return m_pairs[place].second; }
    std::vector<int32_t> keys() const
    {
        std::vector<int32_t> out;
        out.reserve(m_pairs.size());
        for (const auto& p : m_pairs)
            out.push_back(p.first);
        return out;
    }
    // The place of a key (0 .. size() - 1); -1 when it was not asked for.
    int placeOf(int32_t key)
    {
        if (m_next < m_pairs.size() && m_pairs[m_next].first == key)
            return int(m_next++);
        const auto it = std::lower_bound(m_pairs.begin(), m_pairs.end(), key,
                                         [](const std::pair<int32_t, int32_t>& p, int32_t k) { return p.first < k; });
        if (it == m_pairs.end() || it->first != key)
            return -1;
        m_next = std::size_t(it - m_pairs.begin()) + 1;
        return int(m_next - 1);
    }

private:
    std::vector<std::pair<int32_t, int32_t>> m_pairs;   // key, store
    std::size_t m_next = 0;
};

// The keys of a set after its first block, read a slice at a time (the
// count after a list's first paint): the order read so far, and how many
// stores the set had when it began (its first rows, rows saved meanwhile),
// whose keys the rows' key index holds.
// Once the last key came, the order and the position of every store are
// made a part at a time too (for a million keys, megabytes of fresh memory
// that one slice would wait for), then handed to the rows at once.
struct KeyStream {
    std::unique_ptr<RowStream> rows;
    Chunked<int32_t> order;   // grows without moving what it holds
    std::size_t storesBefore = 0;  // the stores when the stream began
    bool allRead = false;
    std::vector<int32_t> whole;       // the order as the rows will hold it
    std::vector<int32_t> positions;   // by store: its place in `whole`, -1 for none
    std::size_t storesThen = 0;       // the stores when the last key came
};

// The key a read gives (an ID column; 0 for Null).
inline int32_t keyValue(const Variant& v)
{
    return v.kind() == Variant::Kind::Long ? v.rawLong() : (v.isNumericKind() ? v.toLong() : 0);
}

}  // namespace qel::ds::cacheparts
