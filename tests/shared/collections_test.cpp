/*
 * Exercises two keyed collections: one whose items know their position, marks and owner and report
 * changes through a callback, and one that holds plain values in key order. For the first, the
 * fixture makes a new collection before each test and records its notices as pairs of name and
 * index, so a test can check the end state and the exact notices together. Several tests clear
 * that record after adding items, so that only the step being tested is compared. The base fixture
 * supplies the list of dialogs shown, the answer given to them and the shared state used by the
 * shut-down test.
 */
#include "bug_fixture.h"

#include "shared/collections.h"

using namespace qel;

namespace {

class XCollectionTest : public qeltest::BugFixture {
protected:
    void SetUp() override
    {
        BugFixture::SetUp();
        c = XCollection::create();
        c->connectChanged([this](const QString& notice, int index) { events.emplace_back(notice, index); });
    }

    // Reads the index each item holds itself instead of counting, so an item that was not
    // renumbered shows up as a gap or a repeat.
    std::vector<int> indexes() const
    {
        std::vector<int> out;
        for (const XCItemPtr& it : c->items())
            out.push_back(it->Index());
        return out;
    }
    // Keys in collection order; an item added without a key gives an empty string.
    std::vector<QString> keys() const
    {
        std::vector<QString> out;
        for (const XCItemPtr& it : c->items())
            out.push_back(it->Key());
        return out;
    }

    XCollectionPtr c;
    std::vector<std::pair<QString, int>> events;
};

using Event = std::pair<QString, int>;

TEST_F(XCollectionTest, AddKeepsIndexesByPosition)
{
    c->Add(QStringLiteral("a"));
    c->Add(QStringLiteral("b"));
    c->Add();
    EXPECT_EQ(indexes(), (std::vector<int>{1, 2, 3}));
    // The second argument is the position to take: z goes to 1, and a, b and the keyless item move
    // to 2, 3 and 4.
    XCItemPtr first = c->Add(QStringLiteral("z"), 1);
    ASSERT_TRUE(first);
    EXPECT_EQ(keys(), (std::vector<QString>{QStringLiteral("z"), QStringLiteral("a"), QStringLiteral("b"), QString()}));
    EXPECT_EQ(indexes(), (std::vector<int>{1, 2, 3, 4}));
    // The position is passed as missing so that the third argument decides. "A" matches a at
    // position 2, so y lands at 3, which is keys()[2] counted from zero.
    c->Add(QStringLiteral("y"), Variant::missing(), QStringLiteral("A"));   // after a key, without regard to case
    EXPECT_EQ(keys()[2], QStringLiteral("y"));
    EXPECT_EQ(indexes(), (std::vector<int>{1, 2, 3, 4, 5}));
    // A notice carries the position where the item landed, not the new count: the five calls to
    // Add land at 1, 2, 3, 1 and 3.
    EXPECT_EQ(events.front(), Event(QStringLiteral("ntfyAdd"), 1));
    EXPECT_EQ(events[3], Event(QStringLiteral("ntfyAdd"), 1));
    EXPECT_EQ(events[4], Event(QStringLiteral("ntfyAdd"), 3));
    EXPECT_TRUE(first->attached());
}

TEST_F(XCollectionTest, RemoveRenumbersAndDetaches)
{
    for (const char* k : {"a", "b", "c", "d"})
        c->Add(QString::fromLatin1(k));
    // Held across the removal, because afterwards the collection can no longer be asked for this
    // item.
    XCItemPtr second = c->Item(2);
    events.clear();
    c->Remove(2);
    EXPECT_EQ(indexes(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(keys(), (std::vector<QString>{QStringLiteral("a"), QStringLiteral("c"), QStringLiteral("d")}));
    // The notice gives the index the item had before removal, although c has position 2 by now.
    EXPECT_EQ(events, (std::vector<Event>{{QStringLiteral("ntfyRemove"), 2}}));
    EXPECT_FALSE(second->attached());
    c->Remove(QStringLiteral("D"));
    EXPECT_EQ(c->Count(), 2);
}

TEST_F(XCollectionTest, OneSelectedAndOneDefaultWithOneEventEach)
{
    for (const char* k : {"a", "b", "c"})
        c->Add(QString::fromLatin1(k));
    events.clear();
    c->Item(1)->setSelected(true);
    c->Item(3)->setSelected(true);
    EXPECT_FALSE(c->Item(1)->Selected());
    EXPECT_EQ(c->SelectedItem(), c->Item(3));
    // Item 1 loses its mark when item 3 is selected, but that loss gives no notice of its own; the
    // entry for 1 comes from its own selection.
    EXPECT_EQ(events, (std::vector<Event>{{QStringLiteral("letSelected"), 1}, {QStringLiteral("letSelected"), 3}}));

    events.clear();
    c->Item(3)->setSelected(true);   // same value: nothing
    EXPECT_TRUE(events.empty());
    c->Item(3)->setSelected(false);
    EXPECT_EQ(c->SelectedItem(), nullptr);
    EXPECT_EQ(events, (std::vector<Event>{{QStringLiteral("letSelected"), 3}}));

    // The default mark is independent of the selected one.
    c->Item(1)->setSelected(true);
    c->setDefaultItem(c->Item(2));
    EXPECT_EQ(c->DefaultItem(), c->Item(2));
    EXPECT_EQ(c->SelectedItem(), c->Item(1));
    c->setDefaultItem(c->Item(3));
    EXPECT_FALSE(c->Item(2)->Default());
}

TEST_F(XCollectionTest, ItemOfAnotherCollectionChangesNothing)
{
    c->Add(QStringLiteral("a"));
    auto other = XCollection::create();
    XCItemPtr foreign = other->Add(QStringLiteral("x"));
    // An item is accepted only by the collection that owns it, so neither side is marked here.
    c->setSelectedItem(foreign);
    EXPECT_EQ(c->SelectedItem(), nullptr);
    EXPECT_FALSE(foreign->Selected());
}

TEST_F(XCollectionTest, ExistsIsQuiet)
{
    c->Add(QStringLiteral("a"));
    EXPECT_TRUE(c->Exists(QStringLiteral("A")));
    // A number is taken as a position and text as a key.
    EXPECT_TRUE(c->Exists(1));
    EXPECT_FALSE(c->Exists(QStringLiteral("missing")));
    EXPECT_FALSE(c->Exists(2));
    EXPECT_TRUE(shown.empty());
}

TEST_F(XCollectionTest, DuplicateKeyGoesToTheErrorDialog)
{
    c->Add(QStringLiteral("a"));
    // Set before the call, because the dialog comes up inside Add; with this answer Add returns
    // null and leaves the count at 1.
    answer = 5;   // Ignore
    EXPECT_EQ(c->Add(QStringLiteral("A")), nullptr);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].prompt.contains(QStringLiteral("XCollection.Add")));
    EXPECT_EQ(c->Count(), 1);
}

TEST_F(XCollectionTest, ClearDetachesItems)
{
    XCItemPtr a = c->Add(QStringLiteral("a"));
    c->Add(QStringLiteral("b"));
    events.clear();
    c->Clear();
    EXPECT_EQ(c->Count(), 0);
    // Clearing gives a single notice with index 0 for the whole collection, not one for each item.
    EXPECT_EQ(events, (std::vector<Event>{{QStringLiteral("ntfyClear"), 0}}));
    events.clear();
    a->setSelected(true);   // detached: no event
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(a->attached());
}

TEST_F(XCollectionTest, ItemOutlivingItsCollectionDoesNotFollowTheLink)
{
    XCItemPtr a = c->Add(QStringLiteral("a"));
    // The item lives on through its own pointer. Its setter must notice that the owner is gone and
    // still store the value.
    c.reset();
    EXPECT_FALSE(a->attached());
    a->setSelected(true);
    EXPECT_TRUE(a->Selected());
}

TEST_F(XCollectionTest, ChangeDuringShutDownRaisesToTheCaller)
{
    XCItemPtr a = c->Add(QStringLiteral("a"));
    // Set only after the first item is in, so that just the second Add meets the pending
    // shut-down.
    st().ShuttingDown = true;
    int32_t number = 0;
    {
        Proc caller(Proc::Module, QStringLiteral("Test.caller"));
        caller.setErrorAction(action::GoOn);
        caller.run([&] { caller.step([&] { c->Add(QStringLiteral("b")); }); });
        number = caller.ErrorNumber();
    }
    // The change happened, then the pending shut-down reached the caller,
    // which passes it on whatever its own error action says.
    EXPECT_EQ(number, int32_t(0x8004014D));
    EXPECT_EQ(c->Count(), 2);
}

TEST_F(XCollectionTest, IdAndNameAreStoredOnlyWhenTheyDiffer)
{
    XCItemPtr a = c->Add(QStringLiteral("a"));
    a->setDispName(QStringLiteral("Filter"));
    // Differs only in case, which counts as the same name, so the first spelling stays.
    a->setDispName(QStringLiteral("FILTER"));
    EXPECT_EQ(a->DispName(), QStringLiteral("Filter"));
    a->setDispName(QStringLiteral("Other"));
    EXPECT_EQ(a->DispName(), QStringLiteral("Other"));
    a->setID(7);
    EXPECT_EQ(a->ID(), 7);
}

TEST_F(XCollectionTest, LateBoundMembers)
{
    XCItemPtr a = c->Add(QStringLiteral("a"));
    auto tag = std::make_shared<SCollection>();
    Args args{Variant(ObjectPtr(tag))};
    // Here the value is passed both in the argument list and on its own; the member name is
    // matched without regard to case.
    a->set(QStringLiteral("TAG"), args, args[0]);
    EXPECT_TRUE(Variant::sameObject(a->get(QStringLiteral("tag")), Variant(ObjectPtr(tag))));
    a->set(QStringLiteral("Selected"), Variant(true));
    EXPECT_TRUE(Variant::sameObject(c->get(QStringLiteral("SelectedItem")), Variant(ObjectPtr(a))));
    EXPECT_EQ(c->get(QStringLiteral("count")).toLong(), 1);
    Args key{Variant(QStringLiteral("a"))};
    // An empty member name reaches the default member, which looks the item up by the key given.
    EXPECT_TRUE(Variant::sameObject(c->get(QString(), key), Variant(ObjectPtr(a))));
    EXPECT_EQ(c->enumerate().size(), 1u);
}

class SCollectionTest : public qeltest::BugFixture {};

TEST_F(SCollectionTest, KeepsAscendingKeyOrderWithoutRegardToCase)
{
    SCollection s;
    s.Add(QStringLiteral("vb"), QStringLiteral("b"));
    s.Add(QStringLiteral("vA"), QStringLiteral("A"));
    s.Add(QStringLiteral("vc"), QStringLiteral("c"));
    // The value comes first and the key second. The first entry wins, so looking up "B" below
    // still gives vb.
    s.Add(QStringLiteral("vB"), QStringLiteral("B"));   // b is present: nothing added
    ASSERT_EQ(s.Count(), 3);
    EXPECT_EQ(s.keyAt(1), QStringLiteral("A"));
    EXPECT_EQ(s.keyAt(2), QStringLiteral("b"));
    EXPECT_EQ(s.keyAt(3), QStringLiteral("c"));
    EXPECT_EQ(s.Item(QStringLiteral("B")).toString(), QStringLiteral("vb"));
    EXPECT_EQ(s.Item(1).toString(), QStringLiteral("vA"));
    EXPECT_TRUE(shown.empty());
}

TEST_F(SCollectionTest, MissingEntriesAreQuiet)
{
    SCollection s;
    s.Add(1, QStringLiteral("one"));
    EXPECT_TRUE(s.Item(QStringLiteral("two")).isEmpty());
    // A position past the end, 5 with one entry, gives an empty value just as an unknown key does.
    EXPECT_TRUE(s.Item(5).isEmpty());
    s.Remove(QStringLiteral("two"));
    EXPECT_EQ(s.Count(), 1);
    s.Remove(QStringLiteral("ONE"));
    EXPECT_EQ(s.Count(), 0);
    EXPECT_TRUE(shown.empty());
}

TEST_F(SCollectionTest, StoresObjectsByReference)
{
    SCollection s;
    auto inner = std::make_shared<SCollection>();
    s.Add(Variant(ObjectPtr(inner)), QStringLiteral("x"));
    // Filled only after it was stored: the count of 1 read back below shows that the entry is this
    // same object and not a copy.
    inner->Add(1, QStringLiteral("k"));
    auto back = objectAs<SCollection>(s.Item(QStringLiteral("x")));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Count(), 1);
    // Add is not recorded in the call history.
    EXPECT_EQ(st().HistoryIndex, 0);
}

}  // namespace
