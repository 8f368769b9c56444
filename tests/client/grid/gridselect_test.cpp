// Working on the grid's rows: the sort cycle of header clicks (Shift keeps
// the other columns), filter-by-selection conditions for awkward text, the
// footer's Currency sums, copying rows and pasting them back; and a look at
// a grid with its sort arrows, filter mark, footer and an open drop-down.
#include "grid_fixture.h"

#include "client/grid/gridclip.h"
#include "client/grid/gridfilter.h"
#include "client/grid/gridfooter.h"
#include "client/grid/gridformat.h"
#include "client/grid/gridsort.h"
#include "client/grid/rowfilter.h"
#include "client/grid/shownterms.h"
#include "components/sql/sql.h"
#include "raw_db.h"
#include "shared/uistrings.h"

#include <QtCore/QDir>
#include <QtCore/QMimeData>
#include <QtGui/QPainter>
#include <QtGui/QClipboard>
#include <QtGui/QContextMenuEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QStyle>

namespace gridtest {
namespace {

using namespace qel;
using layout::CellInfo;

TEST(GridSort, ClickCycleAndOrderText)
{
    EXPECT_EQ(grid::nextSortOrder(QString()), QStringLiteral("ASC"));
    EXPECT_EQ(grid::nextSortOrder(QStringLiteral("ASC")), QStringLiteral("DESC"));
    EXPECT_EQ(grid::nextSortOrder(QStringLiteral("DESC")), QString());
    struct Case {
        const char* old;
        const char* field;
        const char* state;   // the column's state after the click
        bool shift;
        const char* expected;
    } cases[] = {
        {"Name,Date DESC", "Date", "", true, "Name"},
        {"Name,Date DESC", "Amount", "ASC", true, "Name,Date DESC,Amount"},
        {"Name,Date DESC", "Name", "DESC", true, "Name DESC,Date DESC"},
        {"Name,Date DESC", "Amount", "ASC", false, "Amount"},
        {"Name,Date DESC", "Name", "", false, ""},
        {"CodeExt DESC", "Code", "ASC", true, "CodeExt DESC,Code"},  // whole field names only
        {"CodeExt DESC,Code", "Code", "DESC", true, "CodeExt DESC,Code DESC"},
        {"[Code] DESC", "code", "", true, ""},
        {"", "Code", "ASC", true, "Code"},
        {",,Name,", "Code", "ASC", true, "Name,Code"},
        {"Partner.Name", "Stores.Code", "ASC", true, "Partner.Name"},  // the first path through a link only
        {"Code,Partner.Name DESC", "Partner.Name", "", true, "Code"},
        {"Code,Partner.Name DESC", "Stores.Code", "DESC", false, "Stores.Code DESC"},
        // A term with commas of its own (a name shown in the user's language).
        {"Code,Coalesce([A], [B]) DESC", "Coalesce([A], [B])", "ASC", true, "Code,Coalesce([A], [B])"},
        {"Coalesce([A], [B]),Code", "Code", "DESC", true, "Coalesce([A], [B]),Code DESC"},
        {"Coalesce([A], 'x,y') DESC", "Coalesce([A], 'x,y')", "", true, ""},
    };
    for (const Case& c : cases) {
        const QString field = QString::fromLatin1(c.field);
        const QString order = grid::orderAfterClick(QString::fromLatin1(c.old), field,
                                                    grid::sortTerm(field, QString::fromLatin1(c.state)), c.shift);
        EXPECT_EQ(order, QString::fromLatin1(c.expected)) << c.old << " + " << c.field << (c.shift ? " (Shift)" : "");
    }
    EXPECT_EQ(grid::sortStateIn(QStringLiteral("CodeExt DESC, Code"), QStringLiteral("Code")), QStringLiteral("ASC"));
    EXPECT_EQ(grid::sortStateIn(QStringLiteral("CodeExt DESC"), QStringLiteral("Code")), QString());
    EXPECT_EQ(grid::sortStateIn(QStringLiteral("Code desc"), QStringLiteral("CODE")), QStringLiteral("DESC"));
    EXPECT_EQ(grid::sortStateIn(QStringLiteral("Code, Coalesce([A], [B]) DESC"), QStringLiteral("Coalesce([A], [B])")),
              QStringLiteral("DESC"));
}

// Conditions from a cell's text and selection. Text goes in as quoted
// literals, the user's wildcards literally; numbers and dates are read first.
TEST(GridFilterBySelection, ConditionTable)
{
    initTextsAndDates();
    std::shared_ptr<layout::ValueItems> items = layout::ValueItems::make();
    items->add(Variant(QStringLiteral("A")), QStringLiteral("Archived"));
    items->add(Variant(QStringLiteral("O'K")), QStringLiteral("Fine"));
    struct Case {
        const char* name;
        int dataType;
        const char* value;
        const char* selected;
        int start;
        bool rowFilter, exclude;
        const char* expected;   // "!" + part of the message: an error
        int cellType = 1;
        int dbKind = 1;
    } cases[] = {
        {"whole text", 10, "Smith", "", 0, false, false, "(Name = 'Smith')"},
        {"beginning", 10, "Smith", "Sm", 0, false, false, "(Name Like 'Sm*')"},
        {"end", 10, "Smith", "ith", 2, false, false, "(Name Like '*ith')"},
        {"middle", 10, "Smith", "mit", 1, false, false, "(Name Like '*mit*')"},
        {"apostrophe", 10, "O'Brien", "", 0, false, false, "(Name = 'O''Brien')"},
        {"apostrophe row filter", 10, "O'Brien", "", 0, true, false, "(Name = 'O''Brien')"},
        {"apostrophe excluded", 10, "O'Brien", "", 0, false, true, "(NOT (Name = 'O''Brien'))"},
        {"wildcards typed", 10, "ab#c*d", "b#c*", 1, false, false, "(Name Like '*b[#]c[*]*')"},
        {"wildcards on kind 2", 10, "50%_x", "50%_", 0, false, false, "(Name Like '50[%][_]*')", 1, 2},
        {"quote in a part", 10, "x' OR 'a'='a", "' OR '", 1, false, false, "(Name Like '*'' OR ''*')"},
        {"empty text", 10, "", "", 0, false, false, "((Name = '') OR (Name Is Null))"},
        {"empty Boolean", 1, "", "", 0, false, false, "((Name = False) OR (Name Is Null))"},
        {"empty number", 4, "", "", 0, false, false, "((Name = 0) OR (Name Is Null))"},
        {"empty memo", 12, "", "", 0, false, false, "((Name Like '') OR (Name Is Null))"},
        {"Yes", 1, "Yes", "", 0, false, false, "(Name = True)"},
        {"number", 7, "1,5", "", 0, false, false, "(Name = 1.5)"},
        {"part of a number", 4, "1234", "23", 1, false, false, "(CStr( CCur(Name)) Like '*23*')"},
        {"no number", 4, "12a", "", 0, false, false, "!number"},
        {"no number selected", 4, "1234", "2;", 1, false, false, "!number"},
        {"date", 8, "12.05.2010", "", 0, false, false, "(Name = #5/12/2010#)"},
        {"empty date", 8, "", "", 0, false, false, "(Name = #12/30/1899#)"},
        {"date's month and year", 8, "12.05.2010", "05.2010", 3, false, false,
         "((Month(Name) = 5 And Year(Name) = 2010))", 1, 2},
        {"date's day", 8, "12.05.2010", "12", 0, false, false, "(Datepart('d',Name) = 12)", 1, 2},
        {"date's month", 8, "12.05.2010", "05", 3, false, false, "(Month(Name) = 5)", 1, 2},
        {"no date", 8, "soon", "", 0, false, false, "!date"},
        {"value list", 10, "Archived", "", 0, false, false, "(Name Like 'A')", 8},
        {"value list quote", 10, "Fine", "", 0, false, false, "(Name Like 'O''K')", 8},
        {"value list empty", 10, "Other", "", 0, false, false, "((Name = '' OR Name IS NULL))", 8},
    };
    for (const Case& c : cases) {
        grid::FilterInput in;
        in.field = QStringLiteral("Name");
        in.dataType = c.dataType;
        in.cellType = c.cellType;
        in.value = QString::fromUtf8(c.value);
        in.selected = QString::fromUtf8(c.selected);
        in.selStart = c.start;
        in.rowFilter = c.rowFilter;
        in.exclude = c.exclude;
        in.dbKind = c.dbKind;
        if (c.cellType == 8)
            in.items = items;
        const grid::FilterResult r = grid::filterBySelection(in);
        const QString expected = QString::fromUtf8(c.expected);
        if (expected.startsWith(QLatin1Char('!'))) {
            EXPECT_TRUE(r.condition.isEmpty()) << c.name << ": " << r.condition.toStdString();
            EXPECT_TRUE(r.refused) << c.name;
            EXPECT_TRUE(r.error.contains(expected.mid(1), Qt::CaseInsensitive)) << c.name << ": " << r.error.toStdString();
            continue;
        }
        EXPECT_EQ(r.condition, expected) << c.name;
        EXPECT_NO_THROW(sql::Condition::parse(r.condition, sql::Dialect::Jet)) << c.name;
    }
}

TEST(GridFilterBySelection, SelectedRowsQualifierAndColumnsWithoutCondition)
{
    initTextsAndDates();
    grid::FilterInput in;
    in.field = QStringLiteral("Name");
    in.dataType = 10;
    in.value = QStringLiteral("x");
    in.selectedIds = {5, 9, 12};
    EXPECT_EQ(grid::filterBySelection(in).condition, QStringLiteral("(ID IN (5,9,12))"));
    in.selectedIds.clear();
    in.qualifier = QStringLiteral("T");
    EXPECT_EQ(grid::filterBySelection(in).condition, QStringLiteral("(T.Name = 'x')"));
    for (const char* field : {"@Calc", "{x}", ""}) {
        in.field = QString::fromLatin1(field);
        EXPECT_TRUE(grid::filterBySelection(in).condition.isEmpty()) << field;
    }
    // An empty link path: its key field is empty.
    in.qualifier.clear();
    in.field = QStringLiteral("GRUnit.Code");
    in.linkKeyField = QStringLiteral("IDGRUnit");
    in.value.clear();
    EXPECT_EQ(grid::filterBySelection(in).condition, QStringLiteral("(IDGRUnit Is Null)"));
}

TEST(GridFooterSums, CurrencyAdditionIsExact)
{
    // 0.1 three times is 0.3 exactly, Empty and Null add nothing.
    const Variant sum = grid::currencySum({Variant(0.1), Variant(0.1), Variant(), Variant::null(), Variant(0.1)});
    EXPECT_EQ(sum.kind(), Variant::Kind::Currency);
    EXPECT_EQ(sum.toCurrency().raw, 3000);
    EXPECT_EQ(grid::currencySum({Variant::fromCurrencyRaw(12345), Variant(1)}).toCurrency().raw, 22345);
    // A total reads as the column's values: by its Format, else as money.
    auto formatted = makeCell(1, QStringLiteral("Cost"));
    formatted->setSlot(layout::CellInfo::Format, Variant(QStringLiteral("0.00")));
    EXPECT_EQ(grid::footerText(Variant::fromCurrencyRaw(12345678), *formatted), QStringLiteral("1234.57"));
    EXPECT_EQ(grid::footerText(Variant::fromCurrencyRaw(123456789), *makeCell(1, QStringLiteral("Cost"))),
              QStringLiteral("12,345.68"));
    struct Case {
        int dataType;
        Variant current;
        bool expected;
    } cases[] = {
        {4, Variant(), true},   {5, Variant(), true},  {10, Variant(3), false}, {8, Variant(3), false},
        {0, Variant(3), true},  {0, Variant(2.5), true}, {0, Variant::null(), false},
        {0, Variant(QStringLiteral("3")), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(grid::summable(c.dataType, c.current), c.expected) << c.dataType << " " << c.current.toText().toStdString();
}

TEST(GridClipboard, TextKeepsHeaderAndRowsAligned)
{
    grid::clip::CopiedRows rows;
    rows.columns = {{QStringLiteral("No."), QStringLiteral("SortNo"), QString(), true},
                    {QStringLiteral("Code"), QStringLiteral("Code"), QStringLiteral("Code"), true},
                    {QStringLiteral("Id"), QStringLiteral("ID"), QString(), true},
                    {QStringLiteral("Unit"), QStringLiteral("GRUnit.Code"), QStringLiteral("IDGRUnit"), true}};
    rows.values = {{Variant(1), Variant(QStringLiteral("A\tB")), Variant(7), Variant(QStringLiteral("kg"))},
                   {Variant(2), Variant(QStringLiteral("C")), Variant(8), Variant()}};
    rows.keys = {{Variant(), Variant(QStringLiteral("A\tB")), Variant(), Variant(3)},
                 {Variant(), Variant(QStringLiteral("C")), Variant(), Variant()}};
    EXPECT_EQ(grid::clip::copyText(rows), QStringLiteral("Code\tUnit\r\nA B\tkg\r\nC\t\r\n"));
    const ds::ParamsPtr bag = grid::clip::copyParams(rows);
    EXPECT_EQ(grid::clip::rowCount(bag), 2);
    EXPECT_EQ(bag->Item(QStringLiteral("Row1"), QStringLiteral("IDGRUnit")).toText(), QStringLiteral("3"));
    EXPECT_FALSE(bag->child(QStringLiteral("Row1"))->Exists(QStringLiteral("ID")));
    // Through the clipboard data and back.
    std::unique_ptr<QMimeData> data(grid::clip::mimeData(rows));
    const ds::ParamsPtr back = grid::clip::pastedParams(data.get());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Item(QStringLiteral("Row1"), QStringLiteral("Code")).toText(), QStringLiteral("A\tB"));
    EXPECT_EQ(grid::clip::rowCount(back), 2);
    QMimeData plain;
    plain.setText(QStringLiteral("[General]\r\nRows=2"));
    EXPECT_FALSE(grid::clip::pastedParams(&plain));
}

// A form's name is kept in every language beside the stored one: a header
// click on a grid over it orders by the names shown in the user's language
// (a form whose Latvian name is blank by its English one), marks the column,
// and the order dialog's texts take the term back to the field; any other
// field keeps its name. The Estonian name is the stored one.
TEST_F(GridTest, AFieldKeptInEveryLanguageOrdersByTheTextShown)
{
    rawExec(m_db, QStringLiteral("UPDATE QELForms SET Name_LAT = '  ' WHERE QELIndex = 'QELGRUnitDoc'"));
    const SDObjectPtr forms = dataObject(QStringLiteral("QELForms"), QString(), QStringLiteral("ID"));
    const ds::QELObjCache& rows = *forms->Data();
    const struct {
        int language;
        bool stored;  // the shown name is the stored one
    } cases[] = {{lang::Estonian, true}, {lang::English, false}, {lang::Latvian, false}, {lang::Finnish, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(UIStrings::languageCode(c.language).toStdString());
        UIStrings::setUILanguage(c.language);
        const QString order = QStringLiteral("Name DESC, QelID");
        const QString shown = grid::shownOrder(rows, order);
        EXPECT_EQ(shown == order, c.stored) << shown.toStdString();
        EXPECT_EQ(grid::storedOrder(rows, shown), order);
        // A term of another language's is the user language's again.
        for (const auto& other : cases)
            EXPECT_EQ(grid::shownOrder(rows, grid::shownTerm(rows, QStringLiteral("Name"), other.language)),
                      grid::shownOrder(rows, QStringLiteral("Name")));
        EXPECT_EQ(grid::shownOrder(rows, QStringLiteral("QelID, Name_LAT DESC")),
                  QStringLiteral("QelID, Name_LAT DESC"));

        auto g = makeGrid(forms, {makeCell(1, QStringLiteral("Name")), makeCell(1, QStringLiteral("QELIndex"))});
        ASSERT_TRUE(g->HeaderClick(0, false));
        EXPECT_EQ(g->headerMarks(0).sort, QStringLiteral("ASC"));
        QStringList names;
        for (int r = 0; r < g->model()->cacheRows(); ++r)
            names << g->model()->shownText(r, 0);
        QStringList ordered = names;
        std::stable_sort(ordered.begin(), ordered.end(), [](const QString& a, const QString& b) {
            return QString::compare(a, b, Qt::CaseInsensitive) < 0;
        });
        EXPECT_EQ(names, ordered);
        if (c.language == lang::Latvian) {
            EXPECT_TRUE(names.contains(QStringLiteral("Unit")));
        }
    }
    UIStrings::setUILanguage(lang::English);
}

class GridSelectTest : public GridTest {
protected:
    void SetUp() override
    {
        GridTest::SetUp();
        if (HasFatalFailure())
            return;
        addPriceLists({QStringLiteral("S2"), QStringLiteral("S1"), QStringLiteral("S3")},
                      {QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("a")});
        m_data = dataObject(QStringLiteral("GRPriceList"), QStringLiteral("Code LIKE 'S%'"), QStringLiteral("ID"));
    }
    QStringList column(QELGrid& g, int col)
    {
        QStringList out;
        for (int r = 0; r < g.model()->cacheRows(); ++r)
            out << g.model()->shownText(r, col);
        return out;
    }
    SDObjectPtr m_data;
};

TEST_F(GridSelectTest, HeaderClicksSortAndKeepTheCurrentRow)
{
    auto g = makeGrid(m_data, {makeCell(1, QStringLiteral("Code")), makeCell(1, QStringLiteral("Name")),
                               makeCell(1, QStringLiteral("@calc"))});
    g->setCurrentCell(1, 1);   // S1
    ASSERT_TRUE(g->HeaderClick(0, false));
    EXPECT_EQ(column(*g, 0), (QStringList{"S1", "S2", "S3"}));
    EXPECT_EQ(g->model()->shownText(g->Row(), 0), QStringLiteral("S1"));   // still the current row
    EXPECT_EQ(g->Col(), 0);
    EXPECT_EQ(g->headerMarks(0).sort, QStringLiteral("ASC"));
    ASSERT_TRUE(g->HeaderClick(0, false));
    EXPECT_EQ(column(*g, 0), (QStringList{"S3", "S2", "S1"}));
    // Shift: Name joins the order after Code DESC.
    ASSERT_TRUE(g->HeaderClick(1, true));
    EXPECT_EQ(m_data->Data()->Order(), QStringLiteral("Code DESC,Name"));
    EXPECT_EQ(g->headerMarks(0).sort, QStringLiteral("DESC"));
    EXPECT_EQ(g->headerMarks(1).sort, QStringLiteral("ASC"));
    // Without Shift the other column loses its mark.
    ASSERT_TRUE(g->HeaderClick(1, false));
    EXPECT_EQ(g->headerMarks(0).sort, QString());
    EXPECT_EQ(g->headerMarks(1).sort, QStringLiteral("DESC"));
    EXPECT_EQ(column(*g, 1), (QStringList{"c", "b", "a"}));
    ASSERT_TRUE(g->HeaderClick(1, false));
    EXPECT_EQ(g->headerMarks(1).sort, QString());
    EXPECT_TRUE(m_data->Data()->Order().isEmpty());
    // An expression column is never sorted; nor while the row has edits.
    EXPECT_FALSE(g->HeaderClick(2, false));
    g->setCurrentCell(0, 1);
    ASSERT_TRUE(g->commitCellText(1, QStringLiteral("changed")));
    EXPECT_FALSE(g->HeaderClick(0, false));
    EXPECT_TRUE(g->PrepareSort(QStringLiteral("Name DESC")));
    EXPECT_EQ(g->headerMarks(1).sort, QStringLiteral("DESC"));
}

TEST_F(GridSelectTest, FilterBySelectionMarksTheColumnAndRowFilterNarrows)
{
    auto g = makeGrid(m_data, {makeCell(1, QStringLiteral("Code")), makeCell(1, QStringLiteral("Name"))});
    g->setCurrentCell(0, 0);
    EXPECT_EQ(g->FilterBySel(QString(), false, false), QStringLiteral("(Code = 'S2')"));
    EXPECT_TRUE(g->headerMarks(0).selFilter);
    // A row filter from a given value (the whole value) narrows the grid's own rows.
    const QString f = g->FilterBySel(QString(), true, false, 1, QStringLiteral("a"));
    EXPECT_EQ(f, QStringLiteral("(Name = 'a')"));
    ASSERT_TRUE(g->LetRowFilter(f, 1));
    EXPECT_EQ(column(*g, 0), (QStringList{"S3"}));
    EXPECT_TRUE(g->headerMarks(1).rowFilter);
    EXPECT_EQ(g->RowFilter(), f);
    // Cleared, the rows are those the data was loaded with (the load's own filter stays).
    ASSERT_TRUE(g->LetRowFilter(QString()));
    EXPECT_EQ(g->model()->cacheRows(), 3);
    EXPECT_FALSE(g->headerMarks(1).rowFilter);
    // A condition the cache refuses leaves every row.
    EXPECT_FALSE(g->LetRowFilter(QStringLiteral("NoSuchField = 1")));
    EXPECT_EQ(g->model()->cacheRows(), 3);
}

// Columns shown through a link, as forms describe them with the linked
// table's list ("First.Code" over GRPriceList): they filter by the text
// shown, with the linked field's own type (a date through the link is a
// date), and show the linked text untranslated. A list column of a plain
// field (its stored IDs shown as texts) gives no condition.
TEST_F(GridSelectTest, LinkPathColumnsFilterByTheLinkedField)
{
    const QList<int> ids = addPriceLists({QStringLiteral("L1"), QStringLiteral("L2")});
    // L1's name is a number that is also the ID of S2 (named "b").
    const QString number = dbValue(QStringLiteral("SELECT ID FROM GRPriceList WHERE Code = 'S2'"));
    rawExec(m_db, QStringLiteral("UPDATE GRPriceList SET Name = '%1' WHERE ID = %2").arg(number).arg(ids[0]));
    // Dates are kept as days since 30 December 1899.
    rawExec(m_db, QStringLiteral("UPDATE GRPriceList SET BeginDate = %1 WHERE ID = %2")
                      .arg(QDate(1899, 12, 30).daysTo(QDate(2010, 5, 12)))
                      .arg(ids[0]));
    rawExec(m_db, QStringLiteral("UPDATE GRPriceList SET IDFirst = %1 WHERE Code IN ('S1', 'S3')").arg(ids[0]));
    rawExec(m_db, QStringLiteral("UPDATE GRPriceList SET IDFirst = %1 WHERE Code = 'S2'").arg(ids[1]));
    const auto linked = [](int type, const QString& path, const QString& shown) {
        CellPtr c = makeCell(type, path);
        c->setSlot(CellInfo::ListShowTable, Variant(QStringLiteral("GRPriceList")));
        c->setSlot(CellInfo::ListShowField, Variant(shown));
        return c;
    };
    CellPtr list = makeCell(6, QStringLiteral("IDFirst"));
    list->setSlot(CellInfo::ListShowTable, Variant(QStringLiteral("GRPriceList")));
    list->setSlot(CellInfo::ListShowField, Variant(QStringLiteral("Code")));
    m_data = dataObject(QStringLiteral("GRPriceList"), QStringLiteral("Code LIKE 'S%'"), QStringLiteral("ID"));
    auto g = makeGrid(m_data, {makeCell(1, QStringLiteral("Code")), linked(6, QStringLiteral("First.Code"), QStringLiteral("Code")),
                               linked(6, QStringLiteral("First.Name"), QStringLiteral("Name")),
                               linked(1, QStringLiteral("First.BeginDate"), QStringLiteral("BeginDate")), list});
    initTextsAndDates();
    ASSERT_EQ(column(*g, 0), (QStringList{"S2", "S1", "S3"}));
    // The name stays a name: it is no ID to look up.
    EXPECT_EQ(column(*g, 2), (QStringList{"", number, number}));
    g->setCurrentCell(1, 1);
    EXPECT_EQ(g->FilterBySel(QString(), false, false), QStringLiteral("(First.Code = 'L1')"));
    EXPECT_TRUE(g->headerMarks(1).selFilter);
    g->setCurrentCell(1, 3);
    EXPECT_EQ(g->FilterBySel(QString(), false, false), QStringLiteral("(First.BeginDate = #5/12/2010#)"));
    g->setCurrentCell(1, 4);
    EXPECT_EQ(g->FilterBySel(QString(), false, false), QString());
    EXPECT_FALSE(g->headerMarks(4).selFilter);
    EXPECT_FALSE(g->HeaderClick(4, false));
    // A click on a path's header orders by the linked row's field (rows
    // without the link first); Shift adds no second path through a link.
    ASSERT_TRUE(g->HeaderClick(1, false));
    EXPECT_EQ(column(*g, 0), (QStringList{"S1", "S3", "S2"}));
    ASSERT_TRUE(g->HeaderClick(1, false));  // the same order read backwards
    EXPECT_EQ(column(*g, 0), (QStringList{"S2", "S3", "S1"}));
    ASSERT_TRUE(g->HeaderClick(2, true));
    EXPECT_EQ(m_data->Data()->Order(), QStringLiteral("First.Code DESC"));
    EXPECT_EQ(g->headerMarks(1).sort, QStringLiteral("DESC"));
    EXPECT_EQ(g->headerMarks(2).sort, QString());
}

// A second row filter replaces the first: both narrow the filter the data
// was loaded with, which comes back when the row filter goes.
TEST_F(GridSelectTest, ANewRowFilterReplacesTheOldOneOverTheLoadsOwnFilter)
{
    auto g = makeGrid(m_data, {makeCell(1, QStringLiteral("Code")), makeCell(1, QStringLiteral("Name"))});
    const ds::CachePtr cache = m_data->Data();
    const QString loaded = cache->Filter();
    const QString first = QStringLiteral("(Name = 'a')");
    const QString second = QStringLiteral("(Code = 'S2')");
    ASSERT_TRUE(g->LetRowFilter(first, 1));
    ASSERT_TRUE(g->LetRowFilter(second, 0));
    EXPECT_EQ(g->RowFilter(), second);
    EXPECT_EQ(cache->Filter(), grid::RowFilter::combined(loaded, second));
    EXPECT_FALSE(cache->Filter().contains(first));
    ASSERT_TRUE(g->LetRowFilter(QString()));
    EXPECT_EQ(cache->Filter(), loaded);
    EXPECT_TRUE(g->RowFilter().isEmpty());
}

TEST(RowFilter, TheNarrowingJoinsTheBaseAndTheBaseIsKeptUntilForgotten)
{
    struct Case {
        const char* base;
        const char* narrowing;
        const char* combined;
    } cases[] = {
        {"", "", ""},
        {"Kind = 1", "", "Kind = 1"},
        {"", "Name = 'a'", "Name = 'a'"},
        {"  ", "Name = 'a'", "Name = 'a'"},
        {"Kind = 1", "Name = 'a'", "(Kind = 1) AND (Name = 'a')"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(grid::RowFilter::combined(QString::fromLatin1(c.base), QString::fromLatin1(c.narrowing)),
                  QString::fromLatin1(c.combined))
            << c.base << " / " << c.narrowing;

    grid::RowFilter f;
    EXPECT_EQ(f.base(QStringLiteral("A")), QStringLiteral("A"));
    f.narrow(QStringLiteral("x"));
    EXPECT_EQ(f.text(), QStringLiteral("x"));
    EXPECT_EQ(f.base(QStringLiteral("(A) AND (x)")), QStringLiteral("A"));   // the data's own filter, not the narrowed one
    f.drop();
    EXPECT_TRUE(f.isEmpty());
    EXPECT_EQ(f.base(QStringLiteral("B")), QStringLiteral("A"));
    f.forget();
    EXPECT_EQ(f.base(QStringLiteral("B")), QStringLiteral("B"));
}

TEST_F(GridSelectTest, FooterFollowsTheCurrentRowAndTheSelection)
{
    SDObjectPtr data = dataObject(QStringLiteral("GRArticle"), QStringLiteral("Cost > 0"), QStringLiteral("ID"));
    auto cost = makeCell(12, QStringLiteral("Cost"));
    auto g = makeGrid(data, {makeCell(1, QStringLiteral("Code")), cost});
    EXPECT_FALSE(g->FooterRefresh());   // hidden
    QTest::keyClick(g->GridCtrl(), Qt::Key_F9);
    ASSERT_TRUE(g->FooterShown());
    g->setCurrentCell(0, 0);
    ASSERT_TRUE(g->FooterRefresh());
    const Variant first = g->model()->stored(0, 1);
    EXPECT_EQ(g->footer()->texts().at(1), g->model()->shownText(0, 1));   // as the column shows it
    EXPECT_TRUE(g->footer()->texts().at(0).isEmpty());   // a text column: no total
    // Three rows selected: their exact sum.
    auto* sel = g->GridCtrl()->selectionModel();
    for (int r = 0; r < 3; ++r)
        sel->select(g->model()->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    std::vector<Variant> three;
    for (int r = 0; r < 3; ++r)
        three.push_back(g->model()->stored(r, 1));
    EXPECT_EQ(g->footer()->texts().at(1), grid::formattedValue(*cost, grid::currencySum(three)));
    QTest::keyClick(g->GridCtrl(), Qt::Key_F9);
    EXPECT_FALSE(g->FooterShown());
}

TEST_F(GridSelectTest, CopiedRowsPasteBackIntoTheSameDatabaseOnly)
{
    auto g = makeGrid(m_data, {makeCell(1, QStringLiteral("Code")), makeCell(1, QStringLiteral("Name")),
                               makeCell(1, QStringLiteral("ID"), false)},
                      Mode::Plain);
    g->setAllowAddNew(true);
    g->setCurrentCell(0, 0);
    auto* sel = g->GridCtrl()->selectionModel();
    sel->select(g->model()->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    sel->select(g->model()->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QTest::keyClick(g->GridCtrl(), Qt::Key_C, Qt::ControlModifier);
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(data && data->hasFormat(grid::clip::MimeType));
    EXPECT_EQ(data->text(), QStringLiteral("Code\tName\r\nS2\tb\r\nS3\ta\r\n"));
    const int before = dbValue(QStringLiteral("SELECT count(*) FROM GRPriceList")).toInt();
    sel->clearSelection();
    ASSERT_TRUE(g->EditPaste());
    EXPECT_EQ(dbValue(QStringLiteral("SELECT count(*) FROM GRPriceList")).toInt(), before + 2);
    EXPECT_EQ(dbValue(QStringLiteral("SELECT count(*) FROM GRPriceList WHERE Code='S3' AND Name='a'")),
              QStringLiteral("2"));
    EXPECT_EQ(g->model()->shownText(g->Row(), 0), QStringLiteral("S3"));   // the last pasted row is current

    // The same display name is not enough: rows of another database are not pasted.
    ds::ParamsPtr bag = grid::clip::pastedParams(QApplication::clipboard()->mimeData());
    bag->setItem(QStringLiteral("General"), QStringLiteral("DBIdentity"), Variant(QStringLiteral("elsewhere")));
    auto* other = new QMimeData;
    other->setData(grid::clip::MimeType, bag->toIni().toUtf8());
    QApplication::clipboard()->setMimeData(other);
    const int rows = g->model()->cacheRows();
    EXPECT_TRUE(g->EditPaste());
    EXPECT_EQ(g->model()->cacheRows(), rows);
    // A locked grid pastes nothing.
    g->setLocked(true);
    EXPECT_FALSE(g->EditPaste());
}

TEST_F(GridSelectTest, GridMenuActsWhereItWasOpened)
{
    using Item = QELGrid::MenuItem;
    auto g = makeGrid(m_data, {makeCell(1, QStringLiteral("Code")), makeCell(1, QStringLiteral("Name"))});
    QMenu* menu = g->GridMenu(0, 1);
    ASSERT_TRUE(menu);
    // Not on the cell editor: only copying the cell's text (and finding, filtering, describing).
    for (Item item : {Item::Cut, Item::Paste, Item::Delete, Item::HideShow, Item::FieldName})
        EXPECT_FALSE(g->gridMenuEnabled(item)) << int(item);
    EXPECT_TRUE(g->gridMenuEnabled(Item::Copy));
    EXPECT_EQ(menu->actions().last()->text(), QStringLiteral("Name"));
    ASSERT_TRUE(g->GridMenuClick(Item::Copy));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("b"));
    EXPECT_FALSE(g->GridMenuClick(Item::Cut));
    // Filter builds the clicked cell's condition and marks its column.
    g->GridMenu(2, 0);
    g->GridMenuClick(Item::Filter);
    EXPECT_TRUE(g->headerMarks(0).selFilter);
    // On the cell editor with its text selected: cut takes the text to the clipboard.
    g->setCurrentCell(1, 1);
    ASSERT_TRUE(g->GridCtrl()->editCell(g->model()->index(1, 1)));
    auto* editor = qobject_cast<QLineEdit*>(g->GridCtrl()->openEditor());
    ASSERT_TRUE(editor);
    editor->selectAll();
    // A right click in the editor opens the grid's menu there, not the editor's own.
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(2, 2), editor->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(editor, &click);
    auto* shown = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown, menu);
    EXPECT_TRUE(g->gridMenuEnabled(Item::Cut));
    shown->close();
    g->GridMenu(1, 1);
    EXPECT_TRUE(g->gridMenuEnabled(Item::Cut));
    EXPECT_TRUE(g->gridMenuEnabled(Item::Delete));
    ASSERT_TRUE(g->GridMenuClick(Item::Cut));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("c"));
    EXPECT_TRUE(editor->text().isEmpty());
    EXPECT_FALSE(g->gridMenuEnabled(Item::Cut));   // nothing selected any more
    ASSERT_TRUE(g->GridMenuClick(Item::Paste));
    EXPECT_EQ(editor->text(), QStringLiteral("c"));
    g->GridCtrl()->closeCellEditor(false);
}

// A column just wide enough for its caption: once it carries a filter mark
// no letter of the caption is painted under the mark (the caption gives way).
TEST_F(GridSelectTest, TheCaptionOfAMarkedColumnKeepsClearOfItsMarks)
{
    auto g = makeGrid(m_data, {makeCell(1, QStringLiteral("Code")), makeCell(1, QStringLiteral("Name"))});
    g->resize(640, 200);
    QHeaderView* header = g->GridCtrl()->horizontalHeader();
    const QString caption = header->model()->headerData(0, Qt::Horizontal).toString();
    ASSERT_FALSE(caption.isEmpty());
    header->resizeSection(0, header->fontMetrics().horizontalAdvance(caption) + 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin) + 4);
    g->setCurrentCell(0, 0);
    ASSERT_FALSE(g->FilterBySel(QString(), false, false).isEmpty());
    ASSERT_TRUE(g->headerMarks(0).selFilter);
    settle();
    const QImage shot = header->grab().toImage();
    const QColor text = header->palette().color(QPalette::Active, QPalette::WindowText);
    const int right = header->sectionViewportPosition(0) + header->sectionSize(0);
    int dark = 0;
    for (int x = right - grid::GridHeader::MarkSize - 2; x < right - 1; ++x)
        for (int y = 0; y < shot.height(); ++y) {
            const QColor c = shot.pixelColor(x, y);
            dark += std::abs(c.red() - text.red()) + std::abs(c.green() - text.green()) + std::abs(c.blue() - text.blue()) < 90;
        }
    EXPECT_EQ(dark, 0) << "caption pixels under the filter mark";
}

TEST_F(GridSelectTest, ALookAtMarksFooterAndDropDown)
{
    SDObjectPtr data = dataObject(QStringLiteral("GRArticle"), QString(), QStringLiteral("ID"));
    auto kind = makeCell(8, QStringLiteral("Name"));
    for (const char* t : {"Piece", "Service", "Set", "Weight"})
        addListItem(kind, Variant(QString::fromLatin1(t)), QString::fromLatin1(t));
    auto g = makeGrid(data, {makeCell(1, QStringLiteral("Code")), kind, makeCell(12, QStringLiteral("Cost"))});
    g->resize(640, 300);
    ASSERT_TRUE(g->HeaderClick(0, false));
    ASSERT_TRUE(g->HeaderClick(2, true));
    ASSERT_TRUE(g->HeaderClick(2, true));
    g->setCurrentCell(1, 0);
    EXPECT_FALSE(g->FilterBySel(QString(), false, false).isEmpty());
    ASSERT_TRUE(g->ToggleFooter());
    for (int r = 0; r < 3; ++r)
        g->GridCtrl()->selectionModel()->select(g->model()->index(r, 0),
                                                QItemSelectionModel::Select | QItemSelectionModel::Rows);
    settle();
    const QString dir = QStringLiteral(QEL_GRID_MADE_ONCE_DIR) + QStringLiteral("/../screenshots");
    QDir().mkpath(dir);
    EXPECT_TRUE(g->grab().toImage().save(dir + QStringLiteral("/grid_marks_footer.png")));
    g->GridCtrl()->selectionModel()->clearSelection();
    g->setCurrentCell(1, 1);
    ASSERT_TRUE(g->OpenDropDown());
    g->dropDown()->typeText(QStringLiteral("se"));
    settle();
    // The pop-up is a window of its own: the grid and the list side by side.
    QImage shot(g->width(), g->height() + 200, QImage::Format_ARGB32);
    shot.fill(Qt::white);
    {
        QPainter p(&shot);
        p.drawImage(0, 0, g->grab().toImage());
        const QPoint at = g->mapFromGlobal(g->dropDown()->pos());
        p.drawImage(at, g->dropDown()->grab().toImage());
    }
    EXPECT_TRUE(shot.save(dir + QStringLiteral("/grid_dropdown.png")));
    g->dropDown()->hide();
}

}  // namespace
}  // namespace gridtest
