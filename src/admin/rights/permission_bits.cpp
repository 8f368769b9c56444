/*
 * Tests the positions 1 to 32 in turn, so mask 22 gives 2, 3, 5.
 */
#include "admin/rights/permission_bits.h"

namespace qel::admin::bits {

std::vector<int> positionsOf(uint32_t mask)
{
    std::vector<int> out;
    for (int n = 1; n <= 32; ++n)
        if (mask & bitValue(n))
            out.push_back(n);
    return out;
}

}  // namespace qel::admin::bits
