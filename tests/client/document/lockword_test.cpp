// The lock word alone: bits set and cleared one at a time, and what the
// own word says before the container is asked.
#include "client/document/lockword.h"

#include <gtest/gtest.h>

namespace {

using namespace qel;
using namespace qel::doc::lock;

// Setting takes several bits at once and adds to those already there; clearing removes just the
// bits named. any() is true as soon as one of the asked bits is set: Unstable is enough for the
// first question, though Design has gone.
TEST(LockWordTest, BitsAreSetAndClearedOneAtATime)
{
    LockWord w;
    w.set(ReadOnly | Design, true);
    w.set(Unstable, true);
    w.set(Design, false);   // only this bit goes
    EXPECT_EQ(w.value(), ReadOnly | Unstable);
    EXPECT_TRUE(w.any(Design | Unstable));
    EXPECT_FALSE(w.any(Design | Info));
    w.set(ReadOnly | Unstable, false);
    EXPECT_EQ(w.value(), 0);
}

TEST(LockWordTest, WhatTheOwnWordLocks)
{
    struct Case {
        int32_t bits;
        bool addingNew;
        bool locks, pastNoAutoEdit, addNew;
    };
    // Adding a new record lifts ReadOnly but not OtherCurrency or NoAutoEdit. ReadOnly alone does
    // not forbid a new record either. NoAutoEdit by itself makes locks() true and
    // locksPastNoAutoEdit() false.
    const Case cases[] = {
        {0, false, false, false, false},
        {Info, false, false, false, false},
        {ReadOnly, false, true, true, false},
        {ReadOnly, true, false, false, false},
        {ReadOnly | Info, true, false, false, false},
        {NoAutoEdit, false, true, false, true},
        {ListLocked | NoAutoEdit, true, true, false, true},
        {ListLocked | Design, false, true, true, true},
        {OtherCurrency, true, true, true, true},
        {Unstable | ReadOnly, true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "bits " << c.bits << " adding " << c.addingNew);
        LockWord w;
        w.set(c.bits, true);
        EXPECT_EQ(w.locks(c.addingNew), c.locks);
        EXPECT_EQ(w.locksPastNoAutoEdit(c.addingNew), c.pastNoAutoEdit);
        EXPECT_EQ(w.locksAddNew(), c.addNew);
    }
}

}  // namespace
