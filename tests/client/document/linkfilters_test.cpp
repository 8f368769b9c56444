// How a look-up list's filters combine: the input filter, the cell's own
// list filter, the default link filter and the value filter.
#include "client/document/linkfilters.h"

#include <gtest/gtest.h>

namespace {

using namespace qel;

TEST(LinkFiltersTest, InputFilterAndLinkFiltersCombine)
{
    struct Case {
        const char* input;
        const char* own;
        const char* defaultLink;
        const char* value;
        const char* combined;
    };
    const Case cases[] = {
        {"", "", "", "", ""},
        {"", "A=1", "B=2", "C=3", "A=1"},
        {"", "", "B=2", "C=3", "B=2"},
        {"", "", "", "C=3", "C=3"},
        {"X>0", "", "B=2", "C=3", "X>0"},   // the input filter replaces the default and value filters
        {"X>0", "A=1", "B=2", "", "(X>0) and (A=1)"},
        {"X>0 or Y>0", "A=1 or A=2", "", "", "(X>0 or Y>0) and (A=1 or A=2)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LinkFilters::combine(QLatin1String(c.input), QLatin1String(c.own), QLatin1String(c.defaultLink),
                                       QLatin1String(c.value)),
                  QLatin1String(c.combined))
            << c.input << " | " << c.own << " | " << c.defaultLink << " | " << c.value;
}

}  // namespace
