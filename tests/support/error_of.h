// The error number a call throws, for tests that expect an error.
#pragma once

#include "platform/error.h"

#include <cstdint>

namespace qeltest {

// The number of the qel::Error the callable throws, 0 when it does not throw.
template <class F>
int32_t errorOf(F&& f)
{
    try {
        f();
    } catch (const qel::Error& e) {
        return e.number();
    }
    return 0;
}

}  // namespace qeltest
