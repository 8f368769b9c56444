// The rows browser's register of sheet data objects: keys without regard to
// case, the first object under a key stays, the order made, and the wrappers'
// links go with their objects.
#include <gtest/gtest.h>

#include "support/qstring_print.h"

#include "client/browser/sheetdata.h"

#include <QtCore/QStringList>

using namespace qel;
using browser::RowsLink;
using browser::SheetData;

namespace {

// Joins the keys in the register's order, so one comparison checks their order, number and
// spelling; no keys give an empty text.
QString joined(const std::vector<QString>& keys)
{
    return QStringList(keys.begin(), keys.end()).join(QLatin1Char(','));
}

}  // namespace

TEST(SheetData, KeysAreFoundWithoutRegardToCaseAndTheFirstObjectUnderAKeyStays)
{
    SheetData data;
    const SDObjectPtr rows = SDObject::create();
    const SDObjectPtr other = SDObject::create();
    // The first field of the link is the master, the second the link name, as the checks on linkOf
    // below read them back.
    data.add(QStringLiteral("SDInvoiceRow_"), rows, RowsLink{{}, QStringLiteral("SDInvoiceRow"), {}, {}});
    data.add(QStringLiteral("sdinvoicerow_"), other, RowsLink{QStringLiteral("M"), QStringLiteral("X"), {}, {}});
    // The object refused under the taken key is still accepted under a key of its own; added
    // without a link, it must answer none.
    data.add(QStringLiteral("_"), other);

    EXPECT_EQ(data.find(QStringLiteral("SDINVOICEROW_")), rows);
    EXPECT_EQ(data.find(QStringLiteral("_")), other);
    EXPECT_EQ(data.find(QStringLiteral("SDInvoiceRow")), nullptr);   // the key with its "_"
    EXPECT_EQ(joined(data.keys()), QStringLiteral("SDInvoiceRow_,_"));
    // The refused second object left no link behind; the first keeps its own.
    ASSERT_NE(data.linkOf(rows), nullptr);
    EXPECT_EQ(data.linkOf(rows)->link, QStringLiteral("SDInvoiceRow"));
    EXPECT_TRUE(data.linkOf(rows)->master.isEmpty());
    EXPECT_EQ(data.linkOf(other), nullptr);
}

TEST(SheetData, ReplaceEraseAndClearAsACaseTable)
{
    const SDObjectPtr a = SDObject::create();
    const SDObjectPtr b = SDObject::create();
    const SDObjectPtr c = SDObject::create();
    struct Case {
        const char* what;
        // A plain function pointer takes no captures, so the object to put in is passed as an
        // argument.
        void (*change)(SheetData&, const SDObjectPtr& c);
        const char* keys;
        bool aStays;
        bool cUnderB;
    };
    // Each change starts from A_ and b_. Replacing B_ finds b_ and keeps the old spelling in its
    // old place, so the keys stay A_,b_ while the object becomes c; C_ matches nothing and is
    // appended.
    const Case cases[] = {
        {"replace in place", [](SheetData& d, const SDObjectPtr& x) { d.replace(QStringLiteral("B_"), x); }, "A_,b_", true,
         true},
        {"replace a new key appends",
         [](SheetData& d, const SDObjectPtr& x) { d.replace(QStringLiteral("C_"), x); }, "A_,b_,C_", true, false},
        {"erase without regard to case", [](SheetData& d, const SDObjectPtr&) { d.erase(QStringLiteral("a_")); }, "b_",
         false, false},
        {"erase an unknown key", [](SheetData& d, const SDObjectPtr&) { d.erase(QStringLiteral("Z_")); }, "A_,b_", true,
         false},
        {"clear", [](SheetData& d, const SDObjectPtr&) { d.clear(); }, "", false, false},
    };
    for (const Case& k : cases) {
        SheetData d;
        d.add(QStringLiteral("A_"), a, RowsLink{{}, QStringLiteral("A"), {}, {}});
        d.add(QStringLiteral("b_"), b);
        k.change(d, c);
        EXPECT_EQ(joined(d.keys()), QString::fromLatin1(k.keys)) << k.what;
        EXPECT_EQ(d.find(QStringLiteral("A_")) == a, k.aStays) << k.what;
        // Before the change b lies under this key, and after a clear nothing does; both compare
        // unequal to c, so just the replace in place yields true.
        EXPECT_EQ(d.find(QStringLiteral("B_")) == c, k.cUnderB) << k.what;
        EXPECT_EQ(d.entries().size(), d.keys().size()) << k.what;
    }
    // A clear drops the links with the objects.
    SheetData d;
    d.add(QStringLiteral("A_"), a, RowsLink{{}, QStringLiteral("A"), {}, {}});
    d.clear();
    // The test still holds a, so the missing link comes from the clear and not from the object's
    // end.
    EXPECT_EQ(d.linkOf(a), nullptr);
}

TEST(SheetData, WithoutAHeadRecordOrALinkThereAreNoHeadRows)
{
    SheetData data;
    const SDObjectPtr linked = SDObject::create();
    const SDObjectPtr free = SDObject::create();
    data.add(QStringLiteral("A_"), linked, RowsLink{{}, QStringLiteral("A"), {}, {}});
    data.add(QStringLiteral("@Free_"), free);
    // Head rows need both a link and a head record: the first call has the link without the
    // record, the second the record without the link.
    EXPECT_EQ(data.headRows(linked, nullptr), nullptr);
    EXPECT_EQ(data.headRows(free, SDObject::create()), nullptr);
    EXPECT_EQ(data.headLinkOf(nullptr, linked), std::nullopt);
    EXPECT_EQ(data.headLinkOf(SDObject::create(), nullptr), std::nullopt);
}
