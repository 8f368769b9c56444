// The arithmetic of permission bits: 32 rights, bit n (1..32) worth 2^(n-1),
// bit 32 the sign bit. A stored set is merged with what a control shows only
// over the control's mask, so the bits of other controls stay.
#pragma once

#include <cstdint>
#include <vector>

namespace qel::admin::bits {

// The value of bit position n: 0 for n <= 0, 0x80000000 for n >= 32.
constexpr uint32_t bitValue(int n)
{
    if (n <= 0)
        return 0;
    if (n >= 32)
        return 0x80000000u;
    return uint32_t(1) << (n - 1);
}

// The position (1..32) of the highest set bit; 0 for 0. With the sign bit and
// others set the sign bit is dropped first (-1 gives 31); the sign bit alone
// gives 32.
constexpr int highestBit(uint32_t value)
{
    if (value == 0x80000000u)
        return 32;
    value &= 0x7FFFFFFFu;
    int n = 0;
    while (value != 0) {
        value >>= 1;
        ++n;
    }
    return n;
}

// The positions of the bits of a mask, lowest first.
std::vector<int> positionsOf(uint32_t mask);

// (stored AND NOT mask) OR (shown AND mask).
constexpr uint32_t merge(uint32_t stored, uint32_t shown, uint32_t mask)
{
    return (stored & ~mask) | (shown & mask);
}

}  // namespace qel::admin::bits
