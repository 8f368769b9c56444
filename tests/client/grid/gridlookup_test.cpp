// The grid's look-ups: value lists (order, entries known by place, literal
// type-ahead), search conditions from typed text (quoting, wildcards,
// numbers and dates), a link list over the real register, the drop-down
// driven by keys in a shown grid, the kept link lists (read again only when
// stale, archived rows left out), link-table columns, typed text no row
// matches, and the script context of a cell.
#include "grid_fixture.h"

#include "client/document/cellvalue.h"
#include "client/document/dochooks.h"
#include "client/document/forminfo.h"
#include "client/grid/gridlookup.h"
#include "client/grid/quickfind.h"
#include "components/sql/sql.h"

#include <QtCore/QDir>
#include <QtGui/QPainter>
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

// A drop-down closed without a choice ends the cell's edit with nothing
// written, on the add-new row too; a choice there goes into the new row.
TEST_F(GridLookupTest, DropDownClosedOnTheAddNewRow)
{
    auto link = makeCell(celltype::LinkCombo, QStringLiteral("GRCurrency.Code"));
    auto g = makeGrid(m_data, {makeCell(1, QStringLiteral("Code")), link});
    g->activateWindow();
    const int addNew = g->model()->rowCount() - 1;
    ASSERT_TRUE(g->model()->isAddNewRow(addNew));
    for (const int row : {0, addNew}) {
        g->setCurrentCell(row, 1);
        g->GridCtrl()->setFocus();
        QTest::keyClick(g->GridCtrl(), Qt::Key_F4);
        ASSERT_TRUE(g->DropOpen()) << row;
        EXPECT_TRUE(link->flag(CellInfo::Editing));
        QTest::keyClick(g->dropDown()->list(), Qt::Key_Escape);
        EXPECT_FALSE(g->DropOpen());
        EXPECT_FALSE(link->flag(CellInfo::Editing)) << row;   // the next edit runs its checks again
        EXPECT_FALSE(g->DataChangedFlag()) << row;
        if (row == addNew) {
            EXPECT_TRUE(g->model()->shownText(g->Row(), 1).isEmpty());
        }
    }
    const QString code = dbValue(QStringLiteral("SELECT Code FROM GRCurrency ORDER BY Code LIMIT 1"));
    const QString id = dbValue(QStringLiteral("SELECT ID FROM GRCurrency ORDER BY Code LIMIT 1"));
    g->setCurrentCell(g->Row(), 1);
    QTest::keyClick(g->GridCtrl(), Qt::Key_F4);
    ASSERT_TRUE(g->DropOpen());
    QTest::keyClicks(g->dropDown()->list(), code);
    QTest::keyClick(g->dropDown()->list(), Qt::Key_Return);
    EXPECT_FALSE(g->DropOpen());
    EXPECT_EQ(g->LinkIDList(), id);
    EXPECT_TRUE(g->DataChangedFlag());
    EXPECT_FALSE(link->flag(CellInfo::Editing));
    EXPECT_EQ(g->model()->shownText(g->Row(), 1), code);
    g->CancelUpdate(false);
}

using GridLookupDbTest = OnBothBackends<GridLookupTest>;
QEL_DATA_BACKENDS(GridLookupDbTest);

// What a look-up searches its shown field as: the cell's type, else the
// field's name (document number, ID, document date), else the field's own
// type. A number searched in a text field stays a checked number, quoted.
TEST_P(GridLookupDbTest, SearchKindFollowsTheShownField)
{
    struct Kind {
        int cellType;
        const char* shown;
        int expected;
    } kinds[] = {
        {datatype::Unknown, "DocNo", datatype::Long},  {datatype::Unknown, "docno", datatype::Long},
        {datatype::Unknown, "IDPartner", datatype::Long}, {datatype::Unknown, "DocDate", datatype::Date},
        {datatype::Unknown, "Name", datatype::Unknown},   {datatype::Unknown, "Identity", datatype::Unknown},
        {datatype::Text, "DocNo", datatype::Text},        {datatype::Date, "Code", datatype::Date},
    };
    for (const Kind& k : kinds)
        EXPECT_EQ(grid::lookupDataType(k.cellType, QString::fromUtf8(k.shown)), k.expected) << k.shown;

    const auto listOf = [&](const char* shown) {
        grid::LinkSource source;
        source.objectType = QStringLiteral("GRCurrency");
        source.shownField = QString::fromUtf8(shown);
        source.keyField = QStringLiteral("IDGRCurrency");
        source.valid = true;
        auto list = grid::LinkList::open(m_data->Data(), source);
        if (list)
            list->setSearchDataType(grid::lookupDataType(datatype::Unknown, source.shownField));
        return list;
    };
    // An ID is found by equality, whatever the search asks.
    const auto ids = listOf("ID");
    ASSERT_TRUE(ids);
    const QString id = dbValue(QStringLiteral("SELECT ID FROM GRCurrency ORDER BY Code DESC LIMIT 1"));
    EXPECT_EQ(ids->condition(grid::SearchType::AtLeast, id).text, QStringLiteral("ID = ") + id);
    const int at = ids->find(id, 0);
    ASSERT_GE(at, 0);
    EXPECT_EQ(ids->idAt(at).toText(), id);
    // A text that is no number is no ID: it is looked for as the name beside
    // the ID, as it stands, and finds nothing.
    QString error;
    EXPECT_FALSE(ids->condition(grid::SearchType::Like, id + QStringLiteral(" OR 1=1")).ok());
    EXPECT_EQ(ids->find(id + QStringLiteral(" OR 1=1"), 0, &error), -1);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    // The rows a typed text narrows the list to are found the same way: the
    // one row of the number, not every ID that begins with its digits.
    EXPECT_EQ(ids->matching(id), std::optional<std::vector<int>>(std::vector<int>{at}));
    EXPECT_EQ(ids->matching(id + QStringLiteral(" OR 1=1"), &error), std::optional<std::vector<int>>(std::vector<int>{}));

    // A text field searched as a number (a document number kept as text).
    const auto codes = listOf("Code");
    ASSERT_TRUE(codes);
    codes->setSearchDataType(datatype::Long);
    EXPECT_EQ(codes->condition(grid::SearchType::Like, QStringLiteral("12")).text, QStringLiteral("Code = '12'"));
    error.clear();
    EXPECT_EQ(codes->find(QStringLiteral("12"), 0, &error), -1);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();   // runs on the database, finds none
    // Not a number: no condition on the code; looked for as the name, as it stands.
    EXPECT_FALSE(codes->condition(grid::SearchType::Like, QStringLiteral("E'R")).ok());
    EXPECT_EQ(codes->find(QStringLiteral("E'R"), 0, &error), -1);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();

    // The first row not below a typed text (where a link form starts).
    codes->setSearchDataType(datatype::Unknown);
    const QString second = dbValue(QStringLiteral("SELECT Code FROM GRCurrency ORDER BY Code LIMIT 1 OFFSET 1"));
    const QString prefix = second.left(2);
    const QString expected =
        dbValue(QStringLiteral("SELECT ID FROM GRCurrency WHERE Code >= '%1' ORDER BY Code LIMIT 1").arg(prefix));
    EXPECT_EQ(QString::number(codes->idAtOrAfter(prefix)), expected);
    EXPECT_EQ(codes->idAtOrAfter(QStringLiteral("zz' OR 'a'<'b")), 0);   // a literal, above every code
    EXPECT_EQ(codes->idAtOrAfter(QString()), 0);
}

// A link field holding the row's own rows (a sub-object) lists the
// current row's rows only, and needs a key field for the choice; a link
// cell without a register lists the texts of the grid's own column.
TEST_P(GridLookupDbTest, SubObjectAndOwnRowLists)
{
    const auto connection = m_admin->QELConnect();
    const auto insert = [&](const char* table, QStringList fields, std::vector<Variant> values) {
        return connection->insertRow(QString::fromUtf8(table), fields, values);
    };
    const int32_t a = insert("GRArticle", {QStringLiteral("Code")}, {Variant(QStringLiteral("SOA"))});
    const int32_t b = insert("GRArticle", {QStringLiteral("Code")}, {Variant(QStringLiteral("SOB"))});
    std::vector<int32_t> cats;
    for (const char* code : {"S1", "S2", "S3"})
        cats.push_back(insert("GRArticleCat", {QStringLiteral("Code"), QStringLiteral("Name")},
                              {Variant(QString::fromUtf8(code)), Variant(QString::fromUtf8(code))}));
    const auto relate = [&](int32_t article, int32_t cat) {
        return insert("GRArticleCATREL", {QStringLiteral("IDGRArticle"), QStringLiteral("IDGRArticleCat")},
                      {Variant(article), Variant(cat)});
    };
    const int32_t a1 = relate(a, cats[0]);
    relate(a, cats[1]);
    relate(b, cats[2]);
    SDObjectPtr data = dataObject(QStringLiteral("GRArticle"),
                                  QStringLiteral("ID IN (%1,%2)").arg(a).arg(b), QStringLiteral("Code"));
    data->setField(QStringLiteral("RelID"), Variant(0));
    auto rows = makeCell(celltype::LinkCombo, QStringLiteral("GRArticleCATREL.IDGRArticleCat"));
    auto code = makeCell(celltype::LinkCombo, QStringLiteral("Code"));
    auto g = makeGrid(data, {rows, code});
    // Without a key field the choice has nowhere to go: no list (never the whole register).
    EXPECT_FALSE(g->lookupSourceOf(0).valid);
    rows->setSlot(CellInfo::LinkKeyField, Variant(QStringLiteral("RelID")));
    ASSERT_TRUE(g->lookupSourceOf(0).valid);
    const auto shown = [&](int row, int col) {
        g->setCurrentCell(row, col);
        QStringList texts;
        if (!g->OpenDropDown(col))
            return texts;
        for (int i = 0; i < g->dropDown()->model().rowCount(); ++i)
            texts << g->dropDown()->model().textAt(i);
        g->dropDown()->hide();
        return texts;
    };
    const auto number = [](int32_t id) { return QString::number(id); };
    EXPECT_EQ(shown(0, 0), (QStringList{number(cats[0]), number(cats[1])}));
    EXPECT_EQ(shown(1, 0), (QStringList{number(cats[2])}));
    // Chosen on the first row: the relation row's ID goes into the key field.
    g->setCurrentCell(0, 0);
    ASSERT_TRUE(g->OpenDropDown(0));
    QTest::keyClick(g->dropDown()->list(), Qt::Key_Return);
    EXPECT_EQ(g->LinkIDList(), number(a1));
    g->CancelUpdate(false);

    // The grid's own column: its distinct texts; a choice writes the text.
    EXPECT_TRUE(g->hasDropDown(1));
    EXPECT_EQ(shown(1, 1), (QStringList{QStringLiteral("SOA"), QStringLiteral("SOB")}));
    EXPECT_TRUE(grid::listsOwnRows(*makeCell(celltype::LinkTable, QStringLiteral("Rows.Name"))));
    EXPECT_FALSE(grid::listsOwnRows(*makeCell(celltype::LinkTable, QStringLiteral("Rows.Link.Name"))));
    EXPECT_FALSE(grid::listsOwnRows(*makeCell(celltype::LinkCombo, QStringLiteral("@GRArticle#Code#x"))));
    g->setCurrentCell(1, 1);
    ASSERT_TRUE(g->OpenDropDown(1));
    QTest::keyClicks(g->dropDown()->list(), QStringLiteral("soa"));
    QTest::keyClick(g->dropDown()->list(), Qt::Key_Return);
    EXPECT_EQ(g->model()->shownText(1, 1), QStringLiteral("SOA"));
    g->CancelUpdate(false);
}

// The link lists a grid keeps by column: opening a list again reads
// nothing; a save of the register elsewhere, the cell marked Stale or
// Refresh and changed archive options read it again; archived rows are
// left out.
TEST_P(GridLookupDbTest, KeptLinkListsAreReadAgainOnlyWhenStale)
{
    bool& archiveChanged = FormInfo::archiveSettingsStale();
    const bool wasChanged = archiveChanged;
    archiveChanged = false;
    auto link = makeCell(6, QStringLiteral("GRCurrency.Code"));
    auto grid = makeGrid(m_data, {makeCell(1, QStringLiteral("Code")), link});
    grid->DocOB()->setFInfo(FormInfo::create());   // the window's form reads the archive options
    grid->setCurrentCell(0, 1);
    const auto rowsShown = [&] {
        EXPECT_TRUE(grid->OpenDropDown(1));
        const int n = grid->dropDown() ? grid->dropDown()->model().rowCount() : -1;
        if (grid->dropDown())
            grid->dropDown()->hide();
        return n;
    };
    const int rows = rowsShown();
    ASSERT_GT(rows, 0);
    EXPECT_EQ(grid->lookupLists().reads(), 1);
    const int32_t added = m_admin->QELConnect()->insertRow(QStringLiteral("GRCurrency"), {QStringLiteral("Code")},
                                                           {Variant(QStringLiteral("ZZK"))});
    const auto archive = [&](const Variant& state) {
        m_admin->QELConnect()->updateRow(QStringLiteral("GRCurrency"), added, {QStringLiteral("record_state")}, {state});
    };
    struct Step {
        const char* what;
        std::function<void()> change;
        int expected;
        int reads;   // registers opened so far
    };
    const Step steps[] = {
        {"a row added behind the program's back: the kept list", [] {}, rows, 1},
        {"the register saved in another window: read again",
         [] { QELRefreshHandler::Update(QStringLiteral("GRCurrency")); }, rows + 1, 2},
        {"opened again without a save: kept", [] {}, rows + 1, 2},
        {"archived and saved: left out",
         [&] {
             archive(Variant(QStringLiteral("A")));
             QELRefreshHandler::Update(QStringLiteral("gRcUrReNcY"));
         },
         rows, 3},
        {"taken out of the archive without a save: kept as it was", [&] { archive(Variant::null()); }, rows, 3},
        {"the cell marked Stale: read again, once", [&] { link->setSlot(CellInfo::Stale, Variant(true)); },
         rows + 1, 4},
        {"then kept", [] {}, rows + 1, 4},
        {"archived, then the archive options changed: read again",
         [&] {
             archive(Variant(QStringLiteral("A")));
             archiveChanged = true;
         },
         rows, 5},
        {"a cell marked Refresh: read at every opening",
         [&] {
             archive(Variant::null());
             link->setSlot(CellInfo::Refresh, Variant(true));
         },
         rows + 1, 6},
        {"and again", [] {}, rows + 1, 7},
    };
    for (const Step& step : steps) {
        QTest::qWait(2);   // the refresh handler's clock moves on
        step.change();
        EXPECT_EQ(rowsShown(), step.expected) << step.what;
        EXPECT_EQ(grid->lookupLists().reads(), step.reads) << step.what;
    }
    EXPECT_FALSE(link->flag(CellInfo::Stale));
    // The rows kept carry the archive condition as the document gives it.
    auto list = grid->linkListOf(1);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->cache()->GetProp(ds::cacheprop::ArchiveCondition).toText(),
              QStringLiteral("(record_state<>'A' OR record_state IS NULL)"));
    // New columns drop the kept lists (they are kept by column).
    EXPECT_TRUE(grid->lookupLists().holds(1));
    grid->InitLayout(cellArray({makeCell(1, QStringLiteral("Code")), makeCell(6, QStringLiteral("GRCurrency.Code"))}));
    EXPECT_FALSE(grid->lookupLists().holds(1));
    archiveChanged = wasChanged;
}

// The store on its own: a list of another source under the same key is
// replaced; without an archive condition the rows keep theirs.
TEST_F(GridLookupTest, LinkListStoreReplacesAListOfAnotherSource)
{
    grid::LinkListStore store;
    grid::LinkSource currency{QStringLiteral("GRCurrency"), QStringLiteral("Code"), QStringLiteral("IDGRCurrency"),
                              QString(), true, QString()};
    auto first = store.rows(3, currency, m_data->Data(), false, {});
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->cache()->GetProp(ds::cacheprop::ArchiveCondition).toText().isEmpty());
    EXPECT_EQ(store.rows(3, currency, m_data->Data(), false, {})->cache(), first->cache());
    grid::LinkSource names = currency;
    names.shownField = QStringLiteral("Name");
    EXPECT_NE(store.rows(3, names, m_data->Data(), false, {})->cache(), first->cache());
    grid::LinkSource filtered = names;
    filtered.filter = QStringLiteral("Code='EUR'");
    EXPECT_EQ(store.rows(3, filtered, m_data->Data(), false, {})->count(),
              dbValue(QStringLiteral("SELECT count(*) FROM GRCurrency WHERE Code='EUR'")).toInt());
    EXPECT_EQ(store.reads(), 3);
    EXPECT_FALSE(store.rows(4, grid::LinkSource(), m_data->Data(), false, {}));
    EXPECT_FALSE(store.holds(4));
}

// A link-table column ("Rows.Link.Shown"): its list is the register the
// sub-object's link points to, narrowed by the cell's filter (ValueFilter
// when there is no ListFilter) with archived rows shown; a choice leaves the
// ID and text for the row save, which writes the link table.
TEST_P(GridLookupDbTest, LinkTableColumnChoosesFromTheLinkedRegister)
{
    const auto connection = m_admin->QELConnect();
    const int32_t article = connection->insertRow(QStringLiteral("GRArticle"), {QStringLiteral("Code")},
                                                  {Variant(QStringLiteral("LTD"))});
    const int32_t kept = connection->insertRow(QStringLiteral("GRArticleCat"),
                                               {QStringLiteral("Code"), QStringLiteral("Name"), QStringLiteral("record_state")},
                                               {Variant(QStringLiteral("KC")), Variant(QStringLiteral("Kept'cat")),
                                                Variant(QStringLiteral("A"))});
    connection->insertRow(QStringLiteral("GRArticleCat"), {QStringLiteral("Code"), QStringLiteral("Name")},
                          {Variant(QStringLiteral("OC")), Variant(QStringLiteral("Other cat"))});
    SDObjectPtr data = dataObject(QStringLiteral("GRArticle"), QStringLiteral("ID=") + QString::number(article));
    data->setField(QStringLiteral("CatID"), Variant(0));
    data->setField(QStringLiteral("CatRelID"), Variant(0));
    data->setField(QStringLiteral("CatName"), Variant(QString()));   // the query's column of the shown name
    auto cell = makeCell(celltype::LinkTable, QStringLiteral("GRArticleCATREL.GRArticleCat.Name"));
    cell->setSlot(CellInfo::ValueFilter, Variant(QStringLiteral("Code IN ('KC','OC')")));
    cell->setSlot(CellInfo::ValueFilterField, Variant(QStringLiteral("CatName")));
    cell->setSlot(CellInfo::LinkTable, Variant(QStringLiteral("GRArticleCATREL")));
    cell->setSlot(CellInfo::LinkRowIDField, Variant(QStringLiteral("CatRelID")));
    cell->setSlot(CellInfo::LinkIDField, Variant(QStringLiteral("CatID")));
    cell->setSlot(CellInfo::LinkTableField, Variant(QStringLiteral("IDGRArticleCat")));
    auto g = makeGrid(data, {cell, makeCell(1, QStringLiteral("Name"))});
    const grid::LinkSource source = g->lookupSourceOf(0);
    ASSERT_TRUE(source.valid);
    EXPECT_EQ(source.objectType.toLower(), QStringLiteral("grarticlecat"));
    EXPECT_EQ(source.shownField, QStringLiteral("Name"));
    EXPECT_TRUE(g->hasDropDown(0));
    g->setCurrentCell(0, 0);
    ASSERT_TRUE(g->OpenDropDown(0));
    grid::DropDown* drop = g->dropDown();
    EXPECT_EQ(drop->model().rowCount(), 2);   // the value filter's rows, the archived one too
    EXPECT_EQ(drop->model().textAt(0), QStringLiteral("Kept'cat"));
    QTest::keyClicks(drop->list(), QStringLiteral("kept'"));
    QTest::keyClick(drop->list(), Qt::Key_Return);
    EXPECT_FALSE(g->DropOpen());
    EXPECT_EQ(g->model()->shownText(0, 0), QStringLiteral("Kept'cat"));
    ASSERT_TRUE(g->Update(false, false)) << g->statusText().toStdString();
    EXPECT_EQ(dbValue(QStringLiteral("SELECT IDGRArticleCat FROM GRArticleCATREL WHERE IDGRArticle = ")
                      + QString::number(article)),
              QString::number(kept));

    // Other expressions name no register; without a value filter the cell takes no choice.
    EXPECT_FALSE(grid::linkTableSourceOf(*makeCell(20, QStringLiteral("GRArticleCat.Name")), [](const QString&) {
                     return QStringLiteral("X");
                 }).valid);
    EXPECT_FALSE(grid::linkTableSourceOf(*makeCell(20, QStringLiteral("A.B.C.D")), [](const QString&) {
                     return QStringLiteral("X");
                 }).valid);
    cell->setSlot(CellInfo::ValueFilter, Variant(QString()));
    EXPECT_FALSE(g->OpenDropDown(0));
}

// Text typed into a link cell searches its list (keys into the shown grid);
// Enter with text that no row begins with: a quick-search cell (type 7)
// hands the text to the quick find, any other cell keeps its list open with
// the reason and writes nothing.
TEST_F(GridLookupTest, TypedTextNoRowMatchesGoesToTheQuickFind)
{
    std::vector<grid::QuickFindRequest> requests;
    grid::QuickFindAnswer answer;
    grid::quickFindDialog() = [&](const grid::QuickFindRequest& r) {
        requests.push_back(r);
        return answer;
    };
    struct Uninstall {
        ~Uninstall() { grid::quickFindDialog() = nullptr; }
    } uninstall;
    auto combo = makeCell(celltype::LinkCombo, QStringLiteral("GRCurrency.Code"));
    auto quick = makeCell(celltype::LinkDrop, QStringLiteral("GRCurrency.Code"));
    auto g = makeGrid(m_data, {makeCell(1, QStringLiteral("Code")), combo, quick});
    g->activateWindow();
    const QString code = dbValue(QStringLiteral("SELECT Code FROM GRCurrency ORDER BY Code DESC LIMIT 1"));
    const QString id = dbValue(QStringLiteral("SELECT ID FROM GRCurrency ORDER BY Code DESC LIMIT 1"));

    // A matching text typed into the cell: the list opens on it, Enter takes it.
    g->setCurrentCell(0, 1);
    g->GridCtrl()->setFocus();
    QTest::keyClicks(g->GridCtrl(), code.left(1).toLower());
    ASSERT_TRUE(g->DropOpen());
    grid::DropDown* drop = g->dropDown();
    EXPECT_EQ(drop->searchText(), code.left(1).toLower());
    QTest::keyClicks(drop->list(), code.mid(1));
    {
        // A look at the list under the cell with the typed search.
        const QImage grid = g->grab().toImage(), list = drop->grab().toImage();
        const QPoint at = g->mapFromGlobal(drop->geometry().topLeft());
        QImage shot(std::max(grid.width(), at.x() + list.width()), std::max(grid.height(), at.y() + list.height()),
                    QImage::Format_ARGB32);
        shot.fill(Qt::white);
        QPainter painter(&shot);
        painter.drawImage(0, 0, grid);
        painter.drawImage(at, list);
        painter.end();
        const QString dir = QStringLiteral(QEL_GRID_MADE_ONCE_DIR) + QStringLiteral("/../screenshots");
        QDir().mkpath(dir);
        EXPECT_TRUE(shot.save(dir + QStringLiteral("/grid_link_dropdown_typed.png")));
    }
    QTest::keyClick(drop->list(), Qt::Key_Return);
    EXPECT_FALSE(g->DropOpen());
    ASSERT_TRUE(g->commitRow());
    settle();
    EXPECT_EQ(dbValue(QStringLiteral("SELECT IDGRCurrency FROM GRPriceList WHERE Code='L1'")), id);

    // No row begins with it, no quick search: the list stays, nothing written.
    g->setCurrentCell(1, 1);
    QTest::keyClicks(g->GridCtrl(), QStringLiteral("Q"));
    ASSERT_TRUE(g->DropOpen());
    QTest::keyClicks(drop->list(), QStringLiteral("'%"));
    QTest::keyClick(drop->list(), Qt::Key_Return);
    EXPECT_TRUE(g->DropOpen());
    EXPECT_TRUE(requests.empty());
    EXPECT_EQ(g->statusText(), UIStrings::GetUIString(grid::textid::NotInList));
    EXPECT_FALSE(g->DataChangedFlag());
    QTest::keyClick(drop->list(), Qt::Key_Escape);
    EXPECT_FALSE(g->DropOpen());

    // A quick-search cell: the typed text goes to the quick find; cancelled, nothing changes.
    g->setCurrentCell(1, 2);
    QTest::keyClicks(g->GridCtrl(), QStringLiteral("Q"));
    ASSERT_TRUE(g->DropOpen());
    QTest::keyClicks(drop->list(), QStringLiteral("'%"));
    QTest::keyClick(drop->list(), Qt::Key_Return);
    EXPECT_FALSE(g->DropOpen());
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].searchText, QStringLiteral("Q'%"));
    EXPECT_TRUE(requests[0].allowAddNew);   // a quick-search cell offers a new record
    EXPECT_FALSE(g->DataChangedFlag());
    // Chosen there: the ID goes into the row's key field.
    answer = grid::QuickFindAnswer::chosen(Variant(id.toInt()));
    QTest::keyClicks(g->GridCtrl(), QStringLiteral("Q"));
    QTest::keyClick(drop->list(), Qt::Key_Return);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_TRUE(g->DataChangedFlag());
    ASSERT_TRUE(g->commitRow());
    settle();
    EXPECT_EQ(dbValue(QStringLiteral("SELECT IDGRCurrency FROM GRPriceList WHERE Code='L2'")), id);

    // A link cell with a link form: the form opens instead, nothing is written.
    combo->linkInfo()->setFormId(7);
    std::vector<grid::CellLinkRequest> forms;
    QObject::connect(g.get(), &QELGrid::LinkFormRequested, [&](const grid::CellLinkRequest& r, bool& shown) {
        forms.push_back(r);
        shown = true;
    });
    g->setCurrentCell(2, 1);
    QTest::keyClicks(g->GridCtrl(), QStringLiteral("Q"));
    ASSERT_TRUE(g->DropOpen());
    QTest::keyClicks(drop->list(), QStringLiteral("Q"));
    QTest::keyClick(drop->list(), Qt::Key_Tab);
    EXPECT_FALSE(g->DropOpen());
    ASSERT_EQ(forms.size(), 1u);
    EXPECT_EQ(forms[0].col, 1);
    // The form starts on the first record not below the typed text.
    const QString atOrAfter =
        dbValue(QStringLiteral("SELECT ID FROM GRCurrency WHERE Code >= 'QQ' ORDER BY Code LIMIT 1"));
    EXPECT_EQ(forms[0].chosenId, atOrAfter.toInt());
    EXPECT_EQ(forms[0].idList, atOrAfter);
    EXPECT_EQ(requests.size(), 2u);
    EXPECT_FALSE(g->DataChangedFlag());
}

// The quick find works on the column's kept rows: what its dialog does to
// their filter is undone, and the drop-down opened next shows every row
// without reading the register again.
TEST_F(GridLookupTest, QuickFindLeavesTheKeptRowsAsTheyWere)
{
    grid::quickFindDialog() = [](const grid::QuickFindRequest& r) {
        r.rows->setFilter(QStringLiteral("Code='EUR'"));
        return grid::QuickFindAnswer::cancelled();
    };
    struct Uninstall {
        ~Uninstall() { grid::quickFindDialog() = nullptr; }
    } uninstall;
    auto g = makeGrid(m_data, {makeCell(1, QStringLiteral("Code")), makeCell(celltype::LinkDrop, QStringLiteral("GRCurrency.Code"))});
    g->setCurrentCell(0, 1);
    ASSERT_TRUE(g->OpenDropDown(1));
    const int rows = g->dropDown()->model().rowCount();
    g->dropDown()->hide();
    ASSERT_TRUE(g->InvokeQFind(false, QStringLiteral("E")));
    ASSERT_TRUE(g->OpenDropDown(1));
    EXPECT_EQ(g->dropDown()->model().rowCount(), rows);
    EXPECT_EQ(g->lookupLists().reads(), 1);
    g->dropDown()->hide();
}

// The script context of a cell: what "Doc" shows a cell script, by kind of
// cell, and the cell a When script runs for.
TEST_F(GridLookupTest, CellScriptsSeeTheirCell)
{
    auto link = makeCell(celltype::LinkCombo, QStringLiteral("GRCurrency.Code"));
    auto kind = makeCell(celltype::Select, QStringLiteral("Name"));
    addListItem(kind, Variant(QStringLiteral("w")), QStringLiteral("Wholesale"));
    auto plain = makeCell(1, QStringLiteral("Code"), true, true, false, false, QString(), QStringLiteral("WhenCode"));
    const QString id = dbValue(QStringLiteral("SELECT ID FROM GRCurrency ORDER BY Code LIMIT 1"));
    const QString code = dbValue(QStringLiteral("SELECT Code FROM GRCurrency ORDER BY Code LIMIT 1"));
    m_admin->QELConnect()->updateRow(QStringLiteral("GRPriceList"),
                                     dbValue(QStringLiteral("SELECT ID FROM GRPriceList WHERE Code='L1'")).toInt(),
                                     {QStringLiteral("IDGRCurrency"), QStringLiteral("Name")},
                                     {Variant(id.toInt()), Variant(QStringLiteral("w"))});
    auto g = makeGrid(dataObject(QStringLiteral("GRPriceList"), QStringLiteral("Code LIKE 'L%'"), QStringLiteral("Code")),
                      {plain, link, kind});
    const ScriptCellContext& context = g->DocOB()->scriptCell();
    struct Case {
        int col;
        int editKind;
        QString text;
        QString value;
    } cases[] = {
        {0, 1, QStringLiteral("L1"), QStringLiteral("L1")},
        {1, celltype::LinkCombo, code, id},                      // a link: the linked record's ID
        {2, celltype::Select, QStringLiteral("Wholesale"), QStringLiteral("w")},   // a list: the stored key
    };
    g->setCurrentCell(0, 0);
    for (const Case& c : cases) {
        g->initProxies(c.col);
        EXPECT_EQ(context.cell.get(), g->cells()[std::size_t(c.col)].get()) << c.col;
        EXPECT_EQ(context.editKind, c.editKind) << c.col;
        EXPECT_EQ(context.text, c.text) << c.col;
        EXPECT_EQ(context.value.toText(), c.value) << c.col;
    }
    // The When script of a cell sees that cell, whichever cell was current.
    g->setCurrentCell(0, 2);
    const layout::CellInfo* seen = nullptr;
    scripts[QStringLiteral("WhenCode")] = [&] {
        seen = dynamic_cast<const layout::CellInfo*>(g->DocOB()->scriptCell().cell.get());
        return Variant(true);
    };
    g->setCurrentCell(0, 0);
    EXPECT_TRUE(g->beginCellEdit(0));
    EXPECT_EQ(seen, plain.get());
    // A look-up's choice is the context's link text.
    g->setCurrentCell(1, 1);
    ASSERT_TRUE(g->chooseLinkId(1, Variant(id.toInt())));
    g->initProxies(1);
    EXPECT_EQ(context.linkText, id);
    EXPECT_EQ(context.value.toText(), id);
}

}  // namespace
}  // namespace gridtest
