// The values of the rows of a record cache (private to the cache folder). A
// read places its rows side by side in blocks (RowBlocks: one allocation for
// the rows of a fetch, not one per row); a row made or widened here gets a
// block of its own. A block is freed with the last row holding values in it.
#pragma once

#include "platform/variant.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <span>
#include <vector>

namespace qel::ds {

class RowValues {
public:
    // A header followed by room for `capacity` values, of which the first
    // `used` were handed out; `live` counts the rows holding values in it
    // (and the filler still handing them out).
    struct Block {
        std::size_t live = 0;
        std::size_t capacity = 0;
        std::size_t used = 0;
        Variant* slots() noexcept { return reinterpret_cast<Variant*>(this + 1); }
        static Block* make(std::size_t capacity)
        {
            static_assert(sizeof(Block) % alignof(Variant) == 0);
            void* raw = ::operator new(sizeof(Block) + capacity * sizeof(Variant));
            Block* b = new (raw) Block;
            b->capacity = capacity;
            return b;
        }
        // One holder fewer; the last one frees the block (its values are destroyed already).
        static void let(Block* b) noexcept
        {
            if (b && --b->live == 0) {
                b->~Block();
                ::operator delete(static_cast<void*>(b));
            }
        }
    };

    RowValues() noexcept = default;
    RowValues(RowValues&& other) noexcept : m_data(other.m_data), m_block(other.m_block), m_size(other.m_size)
    {
        other.m_data = nullptr;
        other.m_block = nullptr;
        other.m_size = 0;
    }
    RowValues& operator=(RowValues&& other) noexcept
    {
        if (this != &other) {
            release();
            m_data = other.m_data;
            m_block = other.m_block;
            m_size = other.m_size;
            other.m_data = nullptr;
            other.m_block = nullptr;
            other.m_size = 0;
        }
        return *this;
    }
    RowValues(const RowValues&) = delete;
    RowValues& operator=(const RowValues&) = delete;
    ~RowValues() { release(); }

    std::size_t size() const noexcept { return m_size; }
    bool empty() const noexcept { return m_size == 0; }
    Variant& operator[](std::size_t i) noexcept { return m_data[i]; }
    const Variant& operator[](std::size_t i) const noexcept { return m_data[i]; }
    Variant* begin() noexcept { return m_data; }
    Variant* end() noexcept { return m_data + m_size; }
    const Variant* begin() const noexcept { return m_data; }
    const Variant* end() const noexcept { return m_data + m_size; }
    operator std::span<const Variant>() const noexcept { return {m_data, m_size}; }
    // A copy of the values.
    operator std::vector<Variant>() const { return std::vector<Variant>(begin(), end()); }

    RowValues& operator=(const std::vector<Variant>& values)
    {
        if (values.empty()) {
            release();
            return *this;
        }
        Block* b = Block::make(values.size());
        for (std::size_t i = 0; i < values.size(); ++i)
            new (b->slots() + i) Variant(values[i]);
        take(b, values.size());
        return *this;
    }
    RowValues& operator=(std::vector<Variant>&& values)
    {
        if (values.empty()) {
            release();
            return *this;
        }
        Block* b = Block::make(values.size());
        for (std::size_t i = 0; i < values.size(); ++i)
            new (b->slots() + i) Variant(std::move(values[i]));
        take(b, values.size());
        values.clear();
        return *this;
    }
    void clear() noexcept { release(); }
    // Empty values are added, or the last ones dropped.
    void resize(std::size_t n)
    {
        if (n <= m_size) {
            std::destroy(m_data + n, m_data + m_size);
            m_size = n;
            if (n == 0)
                release();
            return;
        }
        Block* b = Block::make(n);
        for (std::size_t i = 0; i < m_size; ++i)
            new (b->slots() + i) Variant(std::move(m_data[i]));
        for (std::size_t i = m_size; i < n; ++i)
            new (b->slots() + i) Variant();
        take(b, n);
    }
    void assign(std::size_t n, const Variant& value)
    {
        if (n == 0) {
            release();
            return;
        }
        Block* b = Block::make(n);
        for (std::size_t i = 0; i < n; ++i)
            new (b->slots() + i) Variant(value);
        take(b, n);
    }
    // n values placed at `at` in the block (made by the caller), which this row now holds.
    void adopt(Block* block, Variant* at, std::size_t n) noexcept
    {
        release();
        ++block->live;
        m_block = block;
        m_data = at;
        m_size = n;
    }

private:
    // A block of its own holding n values made in it.
    void take(Block* b, std::size_t n) noexcept
    {
        b->used = n;
        adopt(b, b->slots(), n);
    }
    void release() noexcept
    {
        std::destroy(m_data, m_data + m_size);
        Block::let(m_block);
        m_data = nullptr;
        m_block = nullptr;
        m_size = 0;
    }

    Variant* m_data = nullptr;
    Block* m_block = nullptr;
    std::size_t m_size = 0;
};

// Where a read places its rows: side by side in a block sized for the rows
// it expects.
class RowBlocks {
public:
    RowBlocks() = default;
    RowBlocks(const RowBlocks&) = delete;
    RowBlocks& operator=(const RowBlocks&) = delete;
    ~RowBlocks() { reset(); }

    // The next block holds this many rows (a fetch's count, or a guess).
    void expect(std::size_t rows) noexcept { m_rows = rows > 0 ? rows : 1; }
    // Moves the values into the next place, held by the row (the read's own
    // row stays, its values Empty, to be filled again).
    void place(RowValues& into, std::vector<Variant>& values)
    {
        Variant* at = room(values.size());
        for (std::size_t i = 0; i < values.size(); ++i)
            new (at + i) Variant(std::move(values[i]));
        hand(into, at, values.size());
    }
    // The same with copies of the values.
    void place(RowValues& into, const std::vector<Variant>& values)
    {
        Variant* at = room(values.size());
        for (std::size_t i = 0; i < values.size(); ++i)
            new (at + i) Variant(values[i]);
        hand(into, at, values.size());
    }
    // Lets go of the block being filled (what its rows hold stays theirs).
    void reset() noexcept
    {
        RowValues::Block::let(m_current);
        m_current = nullptr;
    }

private:
    Variant* room(std::size_t n)
    {
        if (!m_current || m_current->used + n > m_current->capacity) {
            reset();
            m_current = RowValues::Block::make(std::max<std::size_t>(n * m_rows, 1));
            m_current->live = 1;   // the filler's hold
        }
        return m_current->slots() + m_current->used;
    }
    void hand(RowValues& into, Variant* at, std::size_t n) noexcept
    {
        m_current->used += n;
        into.adopt(m_current, at, n);
    }

    RowValues::Block* m_current = nullptr;
    std::size_t m_rows = 256;
};

}  // namespace qel::ds
