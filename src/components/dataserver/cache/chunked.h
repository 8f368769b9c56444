// A growing array of a record cache (private to the cache folder) kept in
// chunks of a fixed size: adding an element never moves the others, so a set
// that grows to a million rows while its keys are counted between frames
// never copies its rows into a larger block at once (a copy of tens of
// megabytes that stalled one slice of the count), and a reference to an
// element stays good while others are added.
#pragma once

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace qel::ds {

template <typename T, std::size_t ChunkBits = 12>
class Chunked {
public:
    static constexpr std::size_t ChunkSize = std::size_t(1) << ChunkBits;

    std::size_t size() const noexcept { return m_size; }
    bool empty() const noexcept { return m_size == 0; }

    T& operator[](std::size_t i) noexcept { return m_chunks[i >> ChunkBits][i & (ChunkSize - 1)]; }
    const T& operator[](std::size_t i) const noexcept { return m_chunks[i >> ChunkBits][i & (ChunkSize - 1)]; }
    T& back() noexcept { return (*this)[m_size - 1]; }

    template <typename... Args>
    T& emplace_back(Args&&... args)
    {
        if ((m_size & (ChunkSize - 1)) == 0 && (m_size >> ChunkBits) == m_chunks.size()) {
            m_chunks.emplace_back();
            m_chunks.back().reserve(ChunkSize);   // a chunk never grows past its room, so it never moves
        }
        T& made = m_chunks[m_size >> ChunkBits].emplace_back(std::forward<Args>(args)...);
        ++m_size;
        return made;
    }
    void push_back(T&& value) { emplace_back(std::move(value)); }

    // Room for n elements in the list of chunks (the chunks come as they fill).
    void reserve(std::size_t n) { m_chunks.reserve((n + ChunkSize - 1) >> ChunkBits); }
    void clear() noexcept
    {
        m_chunks.clear();
        m_size = 0;
    }

private:
    std::vector<std::vector<T>> m_chunks;
    std::size_t m_size = 0;
};

}  // namespace qel::ds
