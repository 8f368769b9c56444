// What the parts of the record cache share (private to the cache folder):
// values compared as a save compares them, and the sizes of block reads.
#pragma once

#include "platform/variant.h"

namespace qel::ds::cacheparts {

// The largest block of rows one statement reads.
constexpr int kMaxBlock = 2048;

// The padded size of a block of n keys (64, 128, ... kMaxBlock), so that
// prepared statements are reused.
int blockBucket(int n);

// Whether two values are the same as stored: Null and Empty alike, texts
// exactly (case counts), numbers by value, objects by identity.
bool sameValue(const Variant& a, const Variant& b);

// The key a read gives (an ID column; 0 for Null).
inline int32_t keyValue(const Variant& v)
{
    return v.kind() == Variant::Kind::Long ? v.rawLong() : (v.isNumericKind() ? v.toLong() : 0);
}

}  // namespace qel::ds::cacheparts
