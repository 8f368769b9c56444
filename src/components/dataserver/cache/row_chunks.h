// The rows of a record cache by store index (private to the cache folder),
// kept in chunks of 4,096: adding a row never moves the others, so a
// reference to a row stays good while rows are added. A row of which only
// the key is known (the keys of a set counted after its first block) is held
// as its key alone until a row of its chunk is first asked for, when the
// chunk's rows are made: a count of a million keys makes no row and touches
// a tenth of the memory the rows would take, so no slice of the count waits
// for a large block of fresh memory.
#pragma once

#include "components/dataserver/cache/row_values.h"
#include "platform/object.h"
#include "platform/variant.h"

#include <QtCore/QHash>
#include <QtCore/QString>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

namespace qel::ds {

// What a row holds beyond its values; made only for the rows that need it.
struct CacheRowExtra {
    std::vector<Variant> original;     // the values as read, kept once the row changed
    std::vector<ObjectPtr> links;      // link caches by link slot
    QHash<QString, Variant> pseudo;    // values of names that are no columns
    int32_t src = -1;                  // client rows: the Source's row (store index)
};

struct CacheRow {
    RowValues values;
    std::unique_ptr<CacheRowExtra> x;
    int32_t key = 0;
    uint16_t flags = 0;
    uint16_t mark = 0;   // the change mark its values were read under (0: none)
    bool has(uint16_t f) const { return (flags & f) != 0; }
    CacheRowExtra& extra()
    {
        if (!x)
            x = std::make_unique<CacheRowExtra>();
        return *x;
    }
};

class RowChunks {
public:
    static constexpr std::size_t ChunkBits = 12;
    static constexpr std::size_t ChunkSize = std::size_t(1) << ChunkBits;

    std::size_t size() const noexcept { return m_size; }
    bool empty() const noexcept { return m_size == 0; }

    // The row of a store; a row known by its key alone is made first (with
    // the other rows of its chunk): a plain row of that key.
    CacheRow& operator[](std::size_t i) { return rowIn(m_chunks[i >> ChunkBits], i); }
    const CacheRow& operator[](std::size_t i) const { return rowIn(m_chunks[i >> ChunkBits], i); }
    CacheRow& back() { return (*this)[m_size - 1]; }

    // A new plain row.
    CacheRow& emplace_back()
    {
        Chunk& c = chunkForNext();
        if (!c.made)
            make(c);
        ++m_size;
        return c.rows.emplace_back();
    }
    void push_back(CacheRow&& row) { emplace_back() = std::move(row); }

    // A row of which the key alone is known: a plain row of that key, made
    // when its chunk is first asked for.
    void addKey(int32_t key)
    {
        Chunk& c = chunkForNext();
        ++m_size;
        if (c.made) {
            c.rows.emplace_back().key = key;
            return;
        }
        if (c.keys.empty())
            c.keys.reserve(ChunkSize);
        c.keys.push_back(key);
    }

    // The key of a store, without making its row.
    int32_t keyOf(std::size_t i) const
    {
        const Chunk& c = m_chunks[i >> ChunkBits];
        return c.made ? c.rows[i & (ChunkSize - 1)].key : c.keys[i & (ChunkSize - 1)];
    }
    // Whether the row of a store is made (a row known by its key alone is
    // a plain row: no values, no flags).
    bool made(std::size_t i) const { return m_chunks[i >> ChunkBits].made; }
    // How many rows are made.
    std::size_t madeRows() const
    {
        std::size_t n = 0;
        for (const Chunk& c : m_chunks)
            n += c.made ? c.rows.size() : 0;
        return n;
    }

    // Visits the rows made (store index, row), in store order: the rows
    // known by their keys alone are plain and are left out. A visitor that
    // answers false stops the walk.
    template <typename Visit>
    void forEachMade(Visit&& visit)
    {
        for (std::size_t k = 0; k < m_chunks.size(); ++k) {
            Chunk& c = m_chunks[k];
            if (!c.made)
                continue;
            for (std::size_t j = 0; j < c.rows.size(); ++j) {
                const auto st = int32_t((k << ChunkBits) + j);
                if constexpr (std::is_same_v<decltype(visit(st, c.rows[j])), bool>) {
                    if (!visit(st, c.rows[j]))
                        return;
                } else {
                    visit(st, c.rows[j]);
                }
            }
        }
    }

    // Room for n rows in the list of chunks (the chunks come as they fill).
    void reserve(std::size_t n) { m_chunks.reserve((n + ChunkSize - 1) >> ChunkBits); }
    void clear() noexcept
    {
        m_chunks.clear();
        m_size = 0;
    }

private:
    // The rows of a chunk, or, until one of them is asked for, the keys of
    // rows known by their keys alone.
    struct Chunk {
        std::vector<CacheRow> rows;
        std::vector<int32_t> keys;
        bool made = true;
    };

    Chunk& chunkForNext()
    {
        if ((m_size & (ChunkSize - 1)) == 0 && (m_size >> ChunkBits) == m_chunks.size()) {
            m_chunks.emplace_back();
            // A chunk never grows past its room, so its rows never move.
            m_chunks.back().made = false;
        }
        return m_chunks[m_size >> ChunkBits];
    }
    CacheRow& rowIn(Chunk& c, std::size_t i) const
    {
        if (!c.made)
            make(c);
        return c.rows[i & (ChunkSize - 1)];
    }
    static void make(Chunk& c)
    {
        c.rows.reserve(ChunkSize);
        for (int32_t key : c.keys)
            c.rows.emplace_back().key = key;
        c.keys = {};
        c.made = true;
    }

    // Rows are made when asked for, also through a const reference.
    mutable std::vector<Chunk> m_chunks;
    std::size_t m_size = 0;
};

}  // namespace qel::ds
