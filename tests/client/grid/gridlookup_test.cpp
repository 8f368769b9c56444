// The grid's look-ups: value lists (order, entries known by place, literal
// type-ahead), search conditions from typed text (quoting, wildcards,
// numbers and dates), a link list over the real register, and the drop-down
// driven by keys in a shown grid.
#include "grid_fixture.h"

#include "client/grid/gridlookup.h"
#include "components/sql/sql.h"

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QTableView>

namespace gridtest {
namespace {

using namespace qel;
using layout::CellInfo;

Variant list1(std::initializer_list<const char*> texts)
{
    std::vector<Variant> items;
    for (const char* t : texts)
        items.push_back(Variant(QString::fromUtf8(t)));
    return Variant(VariantArray::fromList(std::move(items)));
}

QStringList textsOf(const grid::ValueList& list)
{
    QStringList out;
    for (int i = 0; i < list.count(); ++i)
        out << list.at(i).text;
    return out;
}

TEST(GridValueList, BuiltFromScriptListsSortedWithoutRegardToCase)
{
    const auto one = grid::ValueList::fromArray(list1({"B", "a", "C"}));
    ASSERT_TRUE(one);
    EXPECT_EQ(textsOf(*one), (QStringList{"a", "B", "C"}));
    EXPECT_EQ(one->at(1).value.toText(), QStringLiteral("B"));   // text and value the same

    // Two dimensions, lower bound 1, three columns: text from the first, value from the last.
    VariantArray two({{1, 2}, {0, 3}});
    two.at({1, 0}) = Variant(QStringLiteral("pear"));
    two.at({1, 1}) = Variant(QStringLiteral("ignored"));
    two.at({1, 2}) = Variant(7);
    two.at({2, 0}) = Variant(QStringLiteral("Apple"));
    two.at({2, 2}) = Variant(3);
    const auto list = grid::ValueList::fromArray(Variant(two));
    ASSERT_TRUE(list);
    EXPECT_EQ(textsOf(*list), (QStringList{"Apple", "pear"}));
    EXPECT_EQ(list->at(0).value.toLongOr(0), 3);
    EXPECT_EQ(list->at(1).value.toLongOr(0), 7);

    EXPECT_FALSE(grid::ValueList::fromArray(Variant(QStringLiteral("a,b"))));
    EXPECT_FALSE(grid::ValueList::fromArray(Variant()));
}

TEST(GridValueList, EntriesWithTheSameTextAreKnownByPlace)
{
    layout::ValueItems items;
    items.add(Variant(1), QStringLiteral("Same"));
    items.add(Variant(2), QStringLiteral("Same"));
    items.add(Variant(3), QStringLiteral("Other"));
    const auto list = grid::ValueList::fromItems(items);
    EXPECT_EQ(textsOf(list), (QStringList{"Other", "Same", "Same"}));
    // Each entry is found by its own value; the equal texts keep their given order.
    EXPECT_EQ(list.indexOfValue(Variant(1)), 1);
    EXPECT_EQ(list.indexOfValue(Variant(2)), 2);
    EXPECT_EQ(list.indexOfValue(Variant(9)), -1);
}

TEST(GridValueList, TypeAheadIsALiteralPrefixSearch)
{
    const auto list = *grid::ValueList::fromArray(
        list1({"Apple", "apricot", "Banana", "a*b", "a?c", "[x]", "50%", "under_score", "#1"}));
    struct Case {
        const char* typed;
        int from;
        const char* expected;   // nullptr: none
    } cases[] = {
        {"a", 0, "a*b"},          {"ap", 0, "Apple"},      {"AP", 0, "Apple"},
        {"ap", 6, "apricot"},     // the next search from the row after the first hit (Apple at 5)
        {"a*", 0, "a*b"},         {"a*c", 0, nullptr},     // "*" is no wildcard
        {"a?", 0, "a?c"},         {"a?b", 0, nullptr},     {"[", 0, "[x]"},
        {"50%", 0, "50%"},        {"5%", 0, nullptr},      {"under_", 0, "under_score"},
        {"under ", 0, nullptr},   {"#", 0, "#1"},          {"z", 0, nullptr},
    };
    for (const Case& c : cases) {
        const int at = list.find(QString::fromUtf8(c.typed), c.from);
        EXPECT_EQ(at < 0 ? QString() : list.at(at).text, c.expected ? QString::fromUtf8(c.expected) : QString())
            << c.typed << " from " << c.from;
    }
    EXPECT_EQ(list.at(list.find(QStringLiteral("a"), list.count() - 1, false)).text, QStringLiteral("apricot"));
}

// Typed text in a search condition: always a quoted literal, never SQL.
TEST(GridSearchCondition, TypedTextBecomesLiterals)
{
    initTextsAndDates();
    using grid::SearchType;
    struct Case {
        int dataType;
        SearchType type;
        const char* value;
        const char* condition;   // "" with error
        bool error;
    } cases[] = {
        {10, SearchType::Like, "Ab", "Name Like 'Ab*'", false},
        {10, SearchType::Like, "O'Brien", "Name Like 'O''Brien*'", false},
        {10, SearchType::Equal, "O'Brien", "Name = 'O''Brien'", false},
        {10, SearchType::Like, "50%_*?#[", "Name Like '50[%][_][*][?][#][[]*'", false},
        {10, SearchType::AtLeast, "x' OR 1=1 --", "Name >= 'x'' OR 1=1 --'", false},
        {10, SearchType::Like, "", "Name Like '*'", false},
        {4, SearchType::Like, "12", "Name = 12", false},        // a number is compared for equality
        {4, SearchType::AtLeast, "12", "Name = 12", false},
        {7, SearchType::Equal, "1,5", "Name = 1.5", false},
        {4, SearchType::Like, "12 OR 1=1", "", true},           // no number: a message, no condition
        {4, SearchType::Equal, "", "", true},
        {8, SearchType::Equal, "14.03.2025", "Name = #3/14/2025#", false},
        {8, SearchType::Below, "yesterday", "", true},
    };
    for (const Case& c : cases) {
        const grid::Condition cond =
            grid::searchCondition(QStringLiteral("Name"), c.dataType, c.type, QString::fromUtf8(c.value));
        EXPECT_EQ(cond.text, c.error ? QString() : QString::fromUtf8(c.condition)) << c.value;
        EXPECT_EQ(!cond.ok(), c.error) << c.value << ": " << cond.error.toStdString();
        // Every condition made parses as one condition of the suite's SQL.
        if (cond.ok()) {
            EXPECT_NO_THROW(sql::Condition::parse(cond.text, sql::Dialect::Jet)) << cond.text.toStdString();
        }
    }
}

class GridLookupTest : public GridTest {
protected:
    void SetUp() override
    {
        GridTest::SetUp();
        if (HasFatalFailure())
            return;
        addPriceLists({QStringLiteral("L1"), QStringLiteral("L2"), QStringLiteral("L3")});
        m_data = dataObject(QStringLiteral("GRPriceList"), QStringLiteral("Code LIKE 'L%'"), QStringLiteral("Code"));
    }
    SDObjectPtr m_data;
};

TEST_F(GridLookupTest, LinkListReadsAndFindsTheRegister)
{
    auto link = makeCell(6, QStringLiteral("GRCurrency.Code"));
    auto grid = makeGrid(m_data, {makeCell(1, QStringLiteral("Code")), link});
    const grid::LinkSource source = grid->linkSourceOf(1);
    ASSERT_TRUE(source.valid);
    EXPECT_EQ(source.objectType, QStringLiteral("GRCurrency"));
    EXPECT_EQ(source.keyField.toLower(), QStringLiteral("idgrcurrency"));
    auto list = grid::LinkList::open(m_data->Data(), source);
    ASSERT_TRUE(list);
    const int rows = dbValue(QStringLiteral("SELECT count(*) FROM GRCurrency")).toInt();
    ASSERT_GT(rows, 1);
    EXPECT_EQ(list->count(), rows);
    const QString first = dbValue(QStringLiteral("SELECT Code FROM GRCurrency ORDER BY Code LIMIT 1"));
    EXPECT_EQ(list->textAt(0), first);
    // A typed prefix finds the first row of the order that begins with it.
    const QString last = dbValue(QStringLiteral("SELECT Code FROM GRCurrency ORDER BY Code DESC LIMIT 1"));
    const int at = list->find(last.left(2).toLower(), 0);
    ASSERT_GE(at, 0);
    EXPECT_TRUE(list->textAt(at).startsWith(last.left(2), Qt::CaseInsensitive));
    EXPECT_EQ(list->find(QStringLiteral("'%"), 0), -1);   // quote and wildcard: literally, none
    EXPECT_EQ(list->rowOfId(list->idAt(1)), 1);
    EXPECT_EQ(list->rowOfId(Variant(QStringLiteral("1 OR 1=1"))), -1);

    // An "@" expression names the register itself; a broken one none.
    auto at1 = makeCell(6, QStringLiteral("@GRCurrency#Code#x"));
    at1->setSlot(CellInfo::LinkKeyField, Variant(QStringLiteral("IDGRCurrency")));
    EXPECT_TRUE(grid::linkSourceOf(*at1, {}).valid);
    EXPECT_FALSE(grid::linkSourceOf(*makeCell(6, QStringLiteral("@GRCurrency#Code")), {}).valid);
}

// The drop-down by keys: F4 opens it on the current cell, typing searches,
// Enter writes the entry's value, Esc leaves the cell as it was.
TEST_F(GridLookupTest, ValueListDropDownByKeys)
{
    auto kind = makeCell(8, QStringLiteral("Name"));
    addListItem(kind, Variant(QStringLiteral("w1")), QStringLiteral("Wholesale"));
    addListItem(kind, Variant(QStringLiteral("w2")), QStringLiteral("Wholesale"));   // the same text twice
    addListItem(kind, Variant(QStringLiteral("r")), QStringLiteral("Retail"));
    auto grid = makeGrid(m_data, {makeCell(1, QStringLiteral("Code")), kind});
    grid->activateWindow();
    grid->setCurrentCell(0, 1);
    grid->GridCtrl()->setFocus();
    QTest::keyClick(grid->GridCtrl(), Qt::Key_F4);
    ASSERT_TRUE(grid->DropOpen());
    grid::DropDown* drop = grid->dropDown();
    EXPECT_EQ(drop->model().rowCount(), 3);
    EXPECT_EQ(drop->model().textAt(0), QStringLiteral("Retail"));
    // Esc: closed, nothing written.
    QTest::keyClick(drop->list(), Qt::Key_Escape);
    EXPECT_FALSE(grid->DropOpen());
    EXPECT_TRUE(grid->model()->stored(0, 1).toText().isEmpty());

    QTest::keyClick(grid->GridCtrl(), Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(grid->DropOpen());
    QTest::keyClicks(drop->list(), QStringLiteral("who"));
    EXPECT_EQ(drop->searchText(), QStringLiteral("who"));
    EXPECT_EQ(drop->currentRow(), 1);
    QTest::keyClick(drop->list(), Qt::Key_Down);   // the second "Wholesale"
    QTest::keyClick(drop->list(), Qt::Key_Return);
    EXPECT_FALSE(grid->DropOpen());
    ASSERT_TRUE(grid->commitRow());
    settle();
    EXPECT_EQ(dbValue(QStringLiteral("SELECT Name FROM GRPriceList WHERE Code='L1'")), QStringLiteral("w2"));
    // Opened again, the list stands on the stored entry.
    grid->setCurrentCell(0, 1);
    ASSERT_TRUE(grid->OpenDropDown());
    EXPECT_EQ(drop->currentRow(), 2);
    drop->hide();
}

TEST_F(GridLookupTest, LinkDropDownWritesTheChosenId)
{
    auto link = makeCell(6, QStringLiteral("GRCurrency.Code"));
    auto grid = makeGrid(m_data, {makeCell(1, QStringLiteral("Code")), link});
    grid->setCurrentCell(1, 1);
    ASSERT_TRUE(grid->OpenDropDown());
    grid::DropDown* drop = grid->dropDown();
    const QString code = dbValue(QStringLiteral("SELECT Code FROM GRCurrency ORDER BY Code DESC LIMIT 1"));
    const QString id = dbValue(QStringLiteral("SELECT ID FROM GRCurrency ORDER BY Code DESC LIMIT 1"));
    drop->typeText(code);
    ASSERT_GE(drop->currentRow(), 0);
    EXPECT_EQ(drop->model().textAt(drop->currentRow()), code);
    QTest::keyClick(drop->list(), Qt::Key_Return);
    ASSERT_TRUE(grid->commitRow());
    settle();
    EXPECT_EQ(dbValue(QStringLiteral("SELECT IDGRCurrency FROM GRPriceList WHERE Code='L2'")), id);

    // A locked grid opens no list.
    grid->setLocked(true);
    EXPECT_FALSE(grid->OpenDropDown());
}

}  // namespace
}  // namespace gridtest
