// The address of the company look-up page: only a web host, the number
// as an encoded query item.
#include "client/document/creditlookup.h"

#include <gtest/gtest.h>

namespace {

using namespace qel;

TEST(CreditLookupTest, ThePageAddress)
{
    struct Case {
        const char* host;
        const char* regNo;
        const char* url;
    };
    const Case cases[] = {
        {"https://lookup.example", "10137319", "https://lookup.example/jakjs.php?eregnr=10137319"},
        {"http://lookup.example:8080", "1", "http://lookup.example:8080/jakjs.php?eregnr=1"},
        {"https://lookup.example/other/path?x=1", "12", "https://lookup.example/jakjs.php?eregnr=12"},
        {"lookup.example", "10137319", "https://lookup.example/jakjs.php?eregnr=10137319"},
        // Digits only: anything else gives no address.
        {"https://lookup.example", "1 2&x=3", ""},
        {"https://lookup.example", "12-3", ""},
        {"https://lookup.example", "١٢", ""},
        {"https://lookup.example", "", ""},
        {"", "10137319", ""},
        {"file:///etc/passwd", "1", ""},
        {"javascript:alert(1)", "1", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(creditLookupUrl(QLatin1String(c.host), QLatin1String(c.regNo)), QLatin1String(c.url))
            << c.host << " " << c.regNo;
}

}  // namespace
