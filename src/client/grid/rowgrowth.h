// Where the view's list of rows grows, and the parts of rows put into the
// view cut there. A table view keeps an entry of 8 bytes for every row (its
// row header's section), all in one block that is grown to the next power of
// two of bytes (a head of 16 bytes included) once it is full. Growing moves
// the block, and on a machine where a page of memory that was moved or never
// touched costs microseconds, the first walk over the moved block (the next
// paint places every row) takes milliseconds a megabyte: at half a million
// rows more than a pass may take. So a part of rows ends where the block
// ends, and the part that takes the rows past it is a small one: its pass
// pays for the move, not for a full part of new rows as well. A block that
// holds fewer rows than the largest part moves with a part as it comes (its
// move costs less than the part's new rows).
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>

namespace qel::grid::rowgrowth {

constexpr int64_t EntryBytes = 8;
constexpr int64_t HeadBytes = 16;

// The rows the block holding `rows` rows takes before it grows again.
inline int64_t capacityFor(int64_t rows)
{
    const uint64_t bytes = uint64_t(HeadBytes + EntryBytes * std::max<int64_t>(rows, 1));
    return int64_t((std::bit_ceil(bytes) - uint64_t(HeadBytes)) / uint64_t(EntryBytes));
}

// The part to put after the `shown` rows: `part`, ended at the block's end,
// or `small` once the block is full; blocks of fewer than `least` rows move
// with the part as it is.
inline int partAfter(int shown, int part, int small, int least)
{
    const int64_t capacity = capacityFor(shown);
    if (capacity < least || part <= 0)
        return part;
    if (shown < capacity && shown + int64_t(part) > capacity)
        return int(capacity - shown);
    if (shown == capacity)
        return std::clamp(small, 1, part);
    return part;
}

}  // namespace qel::grid::rowgrowth
