// The one address rule: bare addresses, display names, lists, and the reason
// a list is refused.
#include "components/mail/mailaddress.h"
#include "support/qstring_print.h"

#include <gtest/gtest.h>

using namespace qel::mail;

namespace {

struct ListCase {
    const char* text;
    QList<MailAddress> addresses;  // empty: refused
    AddressProblem problem;
    const char* offending;
};

MailAddress a(const char* address, const char* name = "")
{
    return MailAddress{QString::fromUtf8(name), QString::fromUtf8(address)};
}

class AddressListTest : public testing::TestWithParam<ListCase> {};

TEST_P(AddressListTest, ReadsTheList)
{
    const ListCase& c = GetParam();
    const AddressList list = parseAddressList(QString::fromUtf8(c.text));
    EXPECT_EQ(list.problem, c.problem) << c.text;
    EXPECT_EQ(list.addresses, c.addresses) << c.text;
    EXPECT_EQ(list.offending, QString::fromUtf8(c.offending)) << c.text;
}

const ListCase kLists[] = {
    {"a@b.ee", {a("a@b.ee")}, AddressProblem::None, ""},
    {"  a@b.ee ; c.d@e.fi  ", {a("a@b.ee"), a("c.d@e.fi")}, AddressProblem::None, ""},
    {"a@b.ee,c@d.lv", {a("a@b.ee"), a("c@d.lv")}, AddressProblem::None, ""},
    {"a@b.ee\r\nc@d.lv", {a("a@b.ee"), a("c@d.lv")}, AddressProblem::None, ""},
    // A display name before the address in angle brackets is kept with it,
    // also as the second part of a list.
    {"a@b.ee; Jaan Tamm <jaan@tamm.ee>", {a("a@b.ee"), a("jaan@tamm.ee", "Jaan Tamm")}, AddressProblem::None, ""},
    {"Līga Bērziņa <liga@piemers.lv>", {a("liga@piemers.lv", "Līga Bērziņa")}, AddressProblem::None, ""},
    // A quoted name may hold the separators.
    {"\"Tamm, Jaan\" <jaan@tamm.ee>, b@c.fi", {a("jaan@tamm.ee", "Tamm, Jaan"), a("b@c.fi")}, AddressProblem::None, ""},
    {"\"Say \\\"hi\\\"\" <x@y.ee>", {a("x@y.ee", "Say \"hi\"")}, AddressProblem::None, ""},
    {"<only@address.ee>", {a("only@address.ee")}, AddressProblem::None, ""},
    // One dot at the end, as at the end of a sentence, is dropped.
    {"a@b.ee.", {a("a@b.ee")}, AddressProblem::None, ""},
    {"first.o'neil+tag@sub.example.co.uk", {a("first.o'neil+tag@sub.example.co.uk")}, AddressProblem::None, ""},
    {"info@õun.ee", {a("info@õun.ee")}, AddressProblem::None, ""},
    {";a@b.ee;;", {a("a@b.ee")}, AddressProblem::None, ""},
    // Empty lists.
    {"", {}, AddressProblem::Empty, ""},
    {" ; ,\r\n ", {}, AddressProblem::Empty, ""},
    // Not addresses: the first wrong part is named.
    {"a@b", {}, AddressProblem::Invalid, "a@b"},
    {"a@b.ee; Jaan Tamm jaan@tamm.ee", {}, AddressProblem::Invalid, "Jaan Tamm jaan@tamm.ee"},
    {"ab.ee", {}, AddressProblem::Invalid, "ab.ee"},
    {"a@@b.ee", {}, AddressProblem::Invalid, "a@@b.ee"},
    {"a@b@c.ee", {}, AddressProblem::Invalid, "a@b@c.ee"},
    {".a@b.ee", {}, AddressProblem::Invalid, ".a@b.ee"},
    {"a..b@c.ee", {}, AddressProblem::Invalid, "a..b@c.ee"},
    {"a b@c.ee", {}, AddressProblem::Invalid, "a b@c.ee"},
    {"a@-b.ee", {}, AddressProblem::Invalid, "a@-b.ee"},
    {"a@b..ee", {}, AddressProblem::Invalid, "a@b..ee"},
    {"a@1.2.3.4", {}, AddressProblem::Invalid, "a@1.2.3.4"},
    {"õun@b.ee", {}, AddressProblem::Invalid, "õun@b.ee"},
    {"Name <a@b.ee", {}, AddressProblem::Invalid, "Name <a@b.ee"},
    {"Name <a@b>", {}, AddressProblem::Invalid, "Name <a@b>"},
    {"Na\"me <a@b.ee>", {}, AddressProblem::Invalid, "Na\"me <a@b.ee>"},
    {"good@b.ee, bad@", {}, AddressProblem::Invalid, "bad@"},
    // A line break inside a quoted name would start a new header line.
    {"\"Evil\r\nBcc: x@y.ee\" <a@b.ee>", {}, AddressProblem::Invalid, "\"Evil\r\nBcc: x@y.ee\" <a@b.ee>"},
};

INSTANTIATE_TEST_SUITE_P(Lists, AddressListTest, testing::ValuesIn(kLists));

TEST(MailAddress, LengthLimits)
{
    const QString local64(64, u'a');
    EXPECT_TRUE(isValidAddress(local64 + QStringLiteral("@b.ee")));
    EXPECT_FALSE(isValidAddress(local64 + QStringLiteral("a@b.ee")));
    const QString label63(63, u'b');
    EXPECT_TRUE(isValidAddress(QStringLiteral("a@") + label63 + QStringLiteral(".ee")));
    EXPECT_FALSE(isValidAddress(QStringLiteral("a@") + label63 + QStringLiteral("b.ee")));
    // 254 characters in all at most.
    const QString domain = label63 + u'.' + label63 + u'.' + label63 + u'.' + QString(59, u'c');
    EXPECT_TRUE(isValidAddress(QStringLiteral("ab@") + domain.left(249)));
    EXPECT_FALSE(isValidAddress(QStringLiteral("abc@") + domain));
}

TEST(MailAddress, WireFormOfInternationalDomains)
{
    EXPECT_EQ(wireAddress(QStringLiteral("info@õun.ee")), QStringLiteral("info@xn--un-bka.ee"));
    EXPECT_EQ(wireAddress(QStringLiteral("a@b.ee")), QStringLiteral("a@b.ee"));
}

}  // namespace
