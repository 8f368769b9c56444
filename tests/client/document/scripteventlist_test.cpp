// The list of controls that answer the scripts' requests: each once, in
// the order registered, held weakly.
#include "client/document/scripteventlist.h"

#include <gtest/gtest.h>

namespace {

using namespace qel;

TEST(ScriptEventListTest, EachControlOnceInOrderAndWeaklyHeld)
{
    ScriptEventList list;
    auto a = std::make_shared<ScriptDocEvents>();
    auto b = std::make_shared<ScriptDocEvents>();
    auto gone = std::make_shared<ScriptDocEvents>();
    list.add(a);
    list.add(nullptr);
    list.add(gone);
    list.add(b);
    list.add(a);   // registered again: kept once, in its first place
    gone.reset();
    const std::vector<std::shared_ptr<ScriptDocEvents>> live = list.live();
    ASSERT_EQ(live.size(), 2u);
    EXPECT_EQ(live[0], a);
    EXPECT_EQ(live[1], b);

    list.remove(a.get());
    ASSERT_EQ(list.live().size(), 1u);
    EXPECT_EQ(list.live().front(), b);
    list.add(a);   // back, now after b
    EXPECT_EQ(list.live().back(), a);
    list.clear();
    EXPECT_TRUE(list.live().empty());
}

}  // namespace
