// The parameters object: items by name without regard to case, sections,
// attributes of items, enumeration in insertion order, INI text, and the
// same behaviour through late binding as scripts see it.
#include "components/dataserver/server/params.h"
#include "components/dataserver/server/server.h"

#include <gtest/gtest.h>


using namespace qel;
using namespace qel::ds;

TEST(DsParams, ItemsByNameWithoutRegardToCase)
{
    auto p = IQELParamsImpl::create();
    p->setItem(QStringLiteral("UserName"), Variant(QStringLiteral("anna")));
    EXPECT_EQ(p->Item(QStringLiteral("USERNAME")).toText(), QStringLiteral("anna"));
    EXPECT_TRUE(p->Exists(QStringLiteral("username")));
    p->setItem(QStringLiteral("username"), Variant(QStringLiteral("ben")));
    EXPECT_EQ(p->Count(), 1);   // the same item, overwritten
    EXPECT_EQ(p->Item(QStringLiteral("UserName")).toText(), QStringLiteral("ben"));
    // A missing key reads as Empty, and reading adds nothing.
    EXPECT_TRUE(p->Item(QStringLiteral("Missing")).isEmpty());
    EXPECT_EQ(p->Count(), 1);
    p->Remove(QStringLiteral("USERNAME"));
    EXPECT_EQ(p->Count(), 0);
    EXPECT_FALSE(p->Exists(QStringLiteral("UserName")));
}

TEST(DsParams, EnumerationKeepsInsertionOrderAfterRemoval)
{
    auto p = IQELParamsImpl::create();
    for (const char* k : {"c", "a", "b", "d"})
        p->setItem(QLatin1String(k), Variant(QLatin1String(k)));
    p->Remove(QStringLiteral("a"));
    p->setItem(QStringLiteral("a"), Variant(1));   // added again: now at the end
    QStringList names;
    for (const Variant& v : p->enumerate())
        names << objectAs<IQELParamsImpl>(v)->Name();
    EXPECT_EQ(names, (QStringList{QStringLiteral("c"), QStringLiteral("b"), QStringLiteral("d"), QStringLiteral("a")}));
    // Finding by name still works after the positions moved.
    EXPECT_EQ(p->Item(QStringLiteral("d")).toText(), QStringLiteral("d"));
}

TEST(DsParams, SectionsAttributesAndObjectItems)
{
    auto p = IQELParamsImpl::create();
    // An item with attributes, as the input box reads them.
    p->setItem(QStringLiteral("Command"), Variant(QStringLiteral("list")));
    p->setItem(QStringLiteral("Command"), QStringLiteral("Label"), Variant(QStringLiteral("Choose:")));
    p->setItem(QStringLiteral("Command"), QStringLiteral("SelectOnly"), Variant(true));
    EXPECT_EQ(p->Item(QStringLiteral("Command")).toText(), QStringLiteral("list"));
    EXPECT_EQ(p->Item(QStringLiteral("Command"), QStringLiteral("Label")).toText(), QStringLiteral("Choose:"));
    ParamsPtr item = p->child(QStringLiteral("command"));
    ASSERT_TRUE(item);
    // The item's own value answers under the empty key and under "Value".
    EXPECT_EQ(item->Item(QString()).toText(), QStringLiteral("list"));
    EXPECT_EQ(item->Item(QStringLiteral("Value")).toText(), QStringLiteral("list"));

    // An indexed entry: element "1" of the item "ID".
    p->setItem(QStringLiteral("ID"), QStringLiteral("1"), Variant(0));
    Variant id = p->Item(QStringLiteral("ID"));
    ASSERT_TRUE(id.isObject());   // a section answers itself
    EXPECT_EQ(objectAs<IQELParamsImpl>(id)->Count(), 1);

    // An object item is answered as the object.
    auto other = IQELParamsImpl::create();
    other->setItem(QStringLiteral("X"), Variant(5));
    p->setItem(QStringLiteral("Bag"), Variant(std::static_pointer_cast<Object>(other)));
    EXPECT_TRUE(Variant::sameObject(p->Item(QStringLiteral("Bag")), Variant(std::static_pointer_cast<Object>(other))));
    EXPECT_EQ(p->Item(QStringLiteral("Bag"), QStringLiteral("x")).toLong(), 5);
}

TEST(DsParams, IniTextGivesSectionsAndKeys)
{
    auto p = IQELParamsImpl::create();
    p->loadIni(QStringLiteral("Top=1\r\n[General]\r\nEditMode=1\r\n; comment\r\n[Menu]\r\nCaption = Run it \r\n"));
    EXPECT_EQ(p->Item(QStringLiteral("Top")).toText(), QStringLiteral("1"));
    EXPECT_EQ(p->Item(QStringLiteral("general"), QStringLiteral("editmode")).toText(), QStringLiteral("1"));
    EXPECT_EQ(p->Item(QStringLiteral("Menu"), QStringLiteral("Caption")).toText(), QStringLiteral("Run it"));
    // A missing key of a section reads as empty.
    EXPECT_TRUE(p->Item(QStringLiteral("Menu"), QStringLiteral("Nothing")).isEmpty());
    // Written out and read back, the bag is the same.
    auto q = IQELParamsImpl::create();
    q->loadIni(p->toIni());
    EXPECT_EQ(q->toIni(), p->toIni());
    EXPECT_EQ(q->Item(QStringLiteral("Menu"), QStringLiteral("Caption")).toText(), QStringLiteral("Run it"));
}

TEST(DsParams, LateBoundAsScriptsUseIt)
{
    registerComponents();
    ObjectPtr o = createObject(QStringLiteral("QELServer.IQELParamsImpl"));
    ASSERT_TRUE(o);
    Args key{Variant(QStringLiteral("Name"))};
    o->set(QStringLiteral("Item"), key, Variant(QStringLiteral("x")));
    Args again{Variant(QStringLiteral("NAME"))};
    EXPECT_EQ(o->get(QString(), again).toText(), QStringLiteral("x"));   // the default member
    Args count{Variant()};
    EXPECT_EQ(o->call(QStringLiteral("Count"), count).toLong(), 1);
    EXPECT_EQ(count[0].toLong(), 1);   // Count (out)
    EXPECT_TRUE(o->call(QStringLiteral("Exists"), {Variant(QStringLiteral("name"))}).toBool());
    EXPECT_EQ(o->enumerate().size(), 1u);
}
