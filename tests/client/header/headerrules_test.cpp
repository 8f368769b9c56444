// The header's rules without a widget: column widths, styles and what a
// Format asks, values shown by type, the default-data script, the fields a
// new document by old copies, look-up criteria, value lists, copy as HTML.
#include "client/header/headerconst.h"
#include "client/header/headerrules.h"

#include "client/document/cellstyles.h"
#include "client/grid/gridmodel.h"
#include "components/layout/cellformat.h"
#include "components/layout/linkinfo.h"
#include "shared/datetyping.h"
#include "shared/uistrings.h"
#include "support/qstring_print.h"

#include <gtest/gtest.h>

namespace {

using namespace qel;
using namespace qel::header;
using layout::CellInfo;

// Checks the rule functions behind the document header by passing in cells, fields and texts and
// comparing what comes back; no widget or database is opened. Larger sets of inputs are parameter
// tables: a struct holds one input with its expected result, a TEST_P runs it, and the
// instantiation lists the rows. Smaller sets loop over a local array in the test itself. The
// helpers cell() and field() build the layout cells and record fields that many cases start from.
// The ShownValues fixture sets the UI language and the date pattern first, because its expected
// texts depend on both.
constexpr int A = 9000;   // available width, twips
// Taken once off each column that gets a share. A weight of 1 out of 4 gives 9000 / 4 - 15 = 2235
// twips.
constexpr int P = 15;     // one pixel

// One width text with the number of columns it is read for; widths holds one entry for each of
// those columns, however many entries the text has.
struct WidthCase {
    const char* text;
    int columns;
    std::vector<int> widths;
};

class WidthTable : public ::testing::TestWithParam<WidthCase> {};

// Asks for the columns one at a time and compares them as one list, so a failure shows the whole
// row of widths together with the text that gave it.
TEST_P(WidthTable, SharesTheAvailableWidth)
{
    const WidthCase& c = GetParam();
    std::vector<int> got;
    for (int i = 0; i < c.columns; ++i)
        got.push_back(columnWidthTwips(QString::fromLatin1(c.text), i, c.columns, A, P));
    EXPECT_EQ(got, c.widths) << c.text;
}

// Each weight is divided by the sum of the weights of the existing columns: "2;2;1" with two
// columns sums to 4, not 5, so both get 9000 / 2 - 15 = 4485. A column of weight 0 stays at 0 and
// does not go to -15. A missing entry counts as 0 when others are given ("3" leaves columns two
// and three at 0), but a wholly empty text shares evenly: 9000 / 3 - 15 = 2985. A comma or a point
// may mark the decimals, and letters after a number are ignored.
INSTANTIATE_TEST_SUITE_P(
    Widths, WidthTable,
    ::testing::Values(WidthCase{"1;1;2", 3, {A / 4 - P, A / 4 - P, A / 2 - P}},
                      WidthCase{"1,5;1,5", 2, {A / 2 - P, A / 2 - P}},   // decimal commas
                      WidthCase{"0;0", 2, {0, 0}},
                      WidthCase{"2;2;1", 2, {A / 2 - P, A / 2 - P}},     // entries past the columns do not count
                      WidthCase{"3", 3, {A - P, 0, 0}},
                      WidthCase{"x;1", 2, {0, A - P}},                   // no leading number: 0
                      WidthCase{"1.5cm;1.5", 2, {A / 2 - P, A / 2 - P}},
                      WidthCase{"", 3, {A / 3 - P, A / 3 - P, A / 3 - P}}));

// Builds a cell with just the slots the rules read. By default it is editable and visible, with an
// empty Format and data type 0.
std::shared_ptr<CellInfo> cell(int type, bool editable = true, bool visible = true, const QString& format = {},
                               int dataType = 0)
{
    auto c = CellInfo::make();
    c->setType(type);
    // The edit kind is a slot of its own beside the type. The type-ahead test at the end changes
    // this slot alone, and the rule's answer changes with it.
    c->setSlot(CellInfo::EditKind, Variant(type));
    c->setEditable(editable);
    c->setVisible(visible);
    c->setSlot(CellInfo::Format, Variant(format));
    c->setSlot(CellInfo::DataType, Variant(dataType));
    return c;
}

// The flag designOrViewAll matters to the invisible rows: it decides whether an invisible cell is
// named Hidden or NoText.
struct StyleCase {
    int type;
    bool editable, visible, designOrViewAll;
    const char* style;
};

class StyleTable : public ::testing::TestWithParam<StyleCase> {};

// Checks two things for each row: the name the rule gives, and that the program's style table
// knows that name, so a misspelt name in the table below fails too.
TEST_P(StyleTable, NamesTheStyleACellIsDrawnWith)
{
    const StyleCase& c = GetParam();
    EXPECT_EQ(displayStyleOf(*cell(c.type, c.editable, c.visible), c.designOrViewAll), QString::fromLatin1(c.style));
    // Every name the header draws with is one of the shared styles.
    EXPECT_TRUE(cellstyle::CellStyles::program().find(QString::fromLatin1(c.style)));
}

// The rows show which property wins. An invisible cell is Hidden or NoText even when it is
// editable; a type 0 cell is NoText although it is not editable; type 6 is Linked while editable
// and Locked when it is not.
INSTANTIATE_TEST_SUITE_P(Styles, StyleTable,
                         ::testing::Values(StyleCase{0, false, true, false, "NoText"},
                                           StyleCase{1, true, true, false, "Normal"},
                                           StyleCase{4, true, true, false, "Linked"},
                                           StyleCase{6, true, true, false, "Linked"},
                                           StyleCase{14, true, true, false, "Linked"},
                                           StyleCase{6, false, true, false, "Locked"},
                                           StyleCase{1, false, true, false, "Locked"},
                                           StyleCase{1, true, false, true, "Hidden"},
                                           StyleCase{1, true, false, false, "NoText"}));

// Runs one Format through four rules at once. A numeric Format aligns right, braces make a mask,
// and an hour part makes a time; in these rows no Format is more than one of the three.
TEST(HeaderRules, FormatsDecideAlignmentMasksAndTheDateButton)
{
    struct {
        const char* format;
        bool right, mask, time;
    } cases[] = {
        {"#,##0.00", true, false, false}, {"0", true, false, false},  {"Fixed", true, false, false},
        {"Standard Number", true, false, false}, {"{00-00}", false, true, false}, {"dd.mm.yyyy", false, false, false},
        {"dd.mm.yyyy hh:nn", false, false, true},  {"h:nn", false, false, true},  {"", false, false, false},
    };
    for (const auto& c : cases) {
        const QString f = QString::fromLatin1(c.format);
        EXPECT_EQ(rightAligned(f), c.right) << c.format;
        EXPECT_EQ(layout::isMaskFormat(f), c.mask) << c.format;
        EXPECT_EQ(formatHasTime(f), c.time) << c.format;
        // The cell has data type 8 here, so the Format alone decides: any Format in the table
        // without a time part leaves the date button, even a numeric one or a mask.
        EXPECT_EQ(offersDatePicker(*cell(1, true, true, f, 8)), !c.time) << c.format;
    }
    // The mask is what stands between the braces; the braces themselves are dropped.
    EXPECT_EQ(layout::maskOf(QStringLiteral("{00-00}")), QStringLiteral("00-00"));
}

// Differs from the empty-Format row above by the data type alone: 10 in place of 8 takes the date
// button away.
TEST(HeaderRules, OnlyDateFieldsOfferTheDatePicker)
{
    EXPECT_FALSE(offersDatePicker(*cell(1, true, true, QString(), 10)));   // no date field
}

class ShownValues : public ::testing::Test {
protected:
    // The expected texts contain English words, separators and day-first dates, so both settings
    // must be in place before a value is formatted. They are set through static calls and are not
    // undone after the test.
    void SetUp() override
    {
        UIStrings::InitUIStrings();
        UIStrings::setUILanguage(TextTable::languageOfColumn(QStringLiteral("en")));
        // The pattern is derived from a sample date. Day, month and a four-digit year with points
        // between them make day number 45730 read "14.03.2025".
        DatePattern::setCurrent(*DatePattern::fromRegionalText(QStringLiteral("31.12.1899")));
    }
};

// What the header shows by cell type, data type and Format; numbers and
// dates (sameInGrid) read the same in a grid's column: by the Format, else
// money with two decimals and thousands separators, dates in the program's
// pattern.
TEST_F(ShownValues, ByTypeDataTypeAndFormat)
{
    // Where sameInGrid is false the grid is not asked at all, so such a row says nothing about
    // what a grid column would show.
    struct Case {
        const char* name;
        int type, dataType;
        const char* format;
        Variant value;
        const char* shown;
        bool sameInGrid;
    };
    // Raw currency counts ten-thousandths: 99500000 is 9950 and shows as "9,950.00", and -12345 is
    // -1.2345 and shows as "-1.23". The double 1234567.125 is rounded to "1,234,567.13". Null
    // differs by type: "No" for a yes/no cell, "0" for a number, and empty for a date or text; day
    // number 0 is shown as empty too. A link cell ignores its Format, so 7 stays "7" despite
    // "0.00".
    const Case cases[] = {
        {"YesNoTrue", 2, 1, "", Variant(true), "Yes", true},
        {"YesNoNull", 2, 1, "", Variant::null(), "No", false},
        {"DateInPattern", 1, 8, "", Variant::fromDate(45730), "14.03.2025", true},
        {"ZeroDateEmpty", 1, 8, "", Variant::fromDate(0), "", true},
        {"NullDateEmpty", 1, 8, "", Variant::null(), "", true},
        {"DateByFormat", 1, 8, "yyyy-mm-dd", Variant::fromDate(45730), "2025-03-14", true},
        {"DateFormatNamedDate", 1, 8, "Date", Variant::fromDate(45730), "14.03.2025", true},
        {"CurrencyFixed", 12, 5, "", Variant(12.5), "12.50", true},
        {"MoneyWithoutFormat", 1, 5, "", Variant::fromCurrencyRaw(99500000), "9,950.00", true},
        {"MoneyAsDouble", 12, 5, "", Variant(1234567.125), "1,234,567.13", true},
        {"MoneyByFormat", 1, 5, "0.00", Variant::fromCurrencyRaw(99500000), "9950.00", true},
        {"NegativeMoney", 1, 5, "", Variant::fromCurrencyRaw(-12345), "-1.23", true},
        {"NullNumberIsZero", 1, 4, "", Variant::null(), "0", false},
        {"WholeNumber", 1, 4, "", Variant(12345), "12345", true},
        {"Quantity", 1, 7, "", Variant(2.5), "2.5", true},
        {"NumberByFormat", 1, 7, "0.000", Variant(2.5), "2.500", true},
        {"GroupedByFormat", 1, 7, "#,##0.000", Variant(1234.5), "1,234.500", true},
        {"OptionalDecimals", 1, 7, "0.##", Variant(2.5), "2.5", true},
        {"OptionalDecimalsOfAWholeNumber", 1, 7, "0.##", Variant(0), "0", true},
        {"MaskLeavesTheValue", 1, 7, "{00.0}", Variant(2.5), "2.5", true},
        {"TextAsIs", 1, 10, "", Variant(QStringLiteral("Hello")), "Hello", true},
        {"TextByFormat", 1, 10, ">", Variant(QStringLiteral("abc")), "ABC", true},
        {"NullText", 1, 10, "", Variant::null(), "", true},
        {"LinkUnformatted", 4, 4, "0.00", Variant(7), "7", true},
        {"LabelReadsNothing", 0, 10, "", Variant(QStringLiteral("x")), "", false},
        {"MultiLinkReadsNothing", 14, 10, "", Variant(QStringLiteral("x")), "", false},
    };
    // The same cell and value go to both functions, so a row with sameInGrid fails as soon as
    // header and grid drift apart.
    for (const Case& c : cases) {
        auto x = cell(c.type, true, true, QString::fromLatin1(c.format), c.dataType);
        EXPECT_EQ(shownValue(*x, c.value), QString::fromLatin1(c.shown)) << c.name;
        if (c.sameInGrid) {
            EXPECT_EQ(grid::GridModel::displayText(*x, c.value), QString::fromLatin1(c.shown)) << c.name;
        }
    }
}

// Tests both sides of the limit: a text of exactly MaxShownMemo characters is shown whole, and one
// character more is replaced by the LongText message.
TEST_F(ShownValues, AMemoLongerThanTheCellShowsThePlaceholder)
{
    auto memo = cell(10, true, true, QString(), 12);
    // Starts as true so that the first call has to write false; an output that was left untouched
    // would fail the check.
    bool longText = true;
    const QString fits(MaxShownMemo, QLatin1Char('m'));
    EXPECT_EQ(shownValue(*memo, Variant(fits), &longText), fits);
    EXPECT_FALSE(longText);
    EXPECT_EQ(shownValue(*memo, Variant(fits + QLatin1Char('m')), &longText),
              UIStrings::GetUIString(textid::LongText));
    EXPECT_TRUE(longText);
}

// A value found in the list shows the text paired with it ("A" gives "Archived"); a value the list
// lacks is shown as it is instead of being hidden.
TEST_F(ShownValues, ASelectCellShowsTheTextOfItsValue)
{
    auto select = cell(8, true, true, QString(), 10);
    // The cell helper sets no list, so one is put in the slot before listItems() is used to fill
    // it.
    select->setSlot(CellInfo::ListItems, Variant(ObjectPtr(layout::ValueItems::make())));
    select->listItems()->add(Variant(QStringLiteral("A")), QStringLiteral("Archived"));
    EXPECT_EQ(shownValue(*select, Variant(QStringLiteral("A"))), QStringLiteral("Archived"));
    EXPECT_EQ(shownValue(*select, Variant(QStringLiteral("B"))), QStringLiteral("B"));
}

// Gives attributes and idField defaults, so a plain field needs three arguments. The record takes
// its members in another order, with the value last.
RecordField field(const char* name, int type, Variant value, int32_t attributes = 0, const char* idField = "")
{
    return {QString::fromLatin1(name), type, attributes, QString::fromLatin1(idField), std::move(value)};
}

// Shows the frame of the script: a With block indented by one tab, its lines by two, each ending
// in CR LF, with text in quotes and a number using a decimal point.
TEST(DefaultData, WritesTheSetValuesAsAScript)
{
    const std::vector<RecordField> fields = {
        field("Comment", 10, Variant(QStringLiteral("Hello"))),
        field("Discount", 7, Variant(2.5)),
    };
    EXPECT_EQ(defaultDataScript(fields), QStringLiteral("\tWith DocData\r\n"
                                                       "\t\t.Field(\"Comment\") = \"Hello\"\r\n"
                                                       "\t\t.Field(\"Discount\") = 2.5\r\n"
                                                       "\tEnd With\r\n"));
}

// The script keeps the order of the fields and leaves out far more than it writes. Beyond the
// exclusions noted beside the fields, ID, DocNo and QELUser are missing from the result although
// they hold values.
TEST(DefaultData, GoldenTextOfARecord)
{
    const std::vector<RecordField> fields = {
        field("ID", 4, Variant(12)),
        field("DocNo", 10, Variant(QStringLiteral("A-1"))),
        field("Explanation", 12, Variant(QStringLiteral("Say \"hi\"\r\nand go"))),
        field("DocDate", 8, Variant::fromDate(45730)),
        field("PayDate", 8, Variant::fromDate(0)),                  // the empty date: not written
        field("Amount", 5, Variant(0)),                             // zero: not written
        field("Note", 10, Variant(QString())),                      // empty: not written
        field("IsPaid", 1, Variant(false)),                         // Booleans always
        field("IDPartner", 4, Variant(7)),                          // written through its link
        field("Partner", 1000, Variant(7), 0x4000, "IDPartner"),
        field("SDOrder", 1000, Variant(3), 0x4000, "IDSDOrder"),    // document links never
        field("Currency", 1000, Variant(0), 0x4000, "IDGRCurrency"),   // no ID
        field("Rows", 1000, Variant(), 0x2000, ""),                 // linked rows
        field("QELUser", 10, Variant(QStringLiteral("x"))),
    };
    // Quotes inside a text are doubled, and a line break leaves the literal as Chr(13) & Chr(10),
    // so that each assignment stays on one script line. The partner appears once, under its ID
    // field, although the record holds both IDPartner and the link.
    EXPECT_EQ(defaultDataScript(fields),
              QStringLiteral("\tWith DocData\r\n"
                             "\t\t.Field(\"Explanation\") = \"Say \"\"hi\"\"\" & Chr(13) & Chr(10) & \"and go\"\r\n"
                             "\t\t.Field(\"DocDate\") = #3/14/2025 0:00:00#\r\n"
                             "\t\t.Field(\"IsPaid\") = False\r\n"
                             "\t\t.Field(\"IDPartner\") = 7\r\n"
                             "\tEnd With\r\n"));
    // When no field is worth writing the result is empty text, not a With block without lines.
    EXPECT_EQ(defaultDataScript({field("Amount", 5, Variant(0))}), QString());
}

// The literal is month/day/year with a 24-hour time, whatever the UI pattern is. The fraction is
// the part of the day: .75 is 18:00. For 2.5, two days after 30.12.1899 is 1 January 1900, and the
// half day is 12:00.
TEST(DefaultData, DatesCarryTheirTimeInAFixedFormat)
{
    EXPECT_EQ(scriptDateLiteral(45730.75), QStringLiteral("#3/14/2025 18:00:00#"));
    EXPECT_EQ(scriptDateLiteral(2.5), QStringLiteral("#1/1/1900 12:00:00#"));
}

// Decides field by field whether a new document takes a value from the old one. The answer depends
// on the field's name, on its attributes, and on other values of the document that the rule reads
// through the context.
TEST(NewByOld, CopiesTheFieldsTheDocumentKindAllows)
{
    bool paymentTerm = true;
    // The context answers for other fields of the document. It reads paymentTerm by reference, so
    // flipping the variable later changes the rule's answer without a new context.
    NewByOldContext invoice{QStringLiteral("SDInvoice"), false, [&paymentTerm](const QString& name) {
                                if (name == QLatin1String("IDGRTermPayment"))
                                    return Variant(paymentTerm ? 4 : 0);
                                return Variant();
                            }};
    const auto copied = [&](const NewByOldContext& c, RecordField f) { return copiedByOld(c, f); };
    EXPECT_TRUE(copied(invoice, field("Explanation", 10, Variant())));
    // The names come in mixed case on purpose: the exclusions must hold however a field is
    // spelled.
    for (const char* name : {"DOCNO", "DocState", "EXCHANGERATE", "PromptDate", "IDSDOrder", "ISCERTIFIED"})
        EXPECT_FALSE(copied(invoice, field(name, 10, Variant()))) << name;
    EXPECT_FALSE(copied(invoice, field("REFERENCENO", 10, Variant())));   // not a group-A table
    EXPECT_TRUE(copied(invoice, field("PenaltyPercent", 7, Variant())));
    // PenaltyPercent depends on the payment term: with an ID of 4 it was copied, and with 0 it is
    // not.
    paymentTerm = false;
    EXPECT_FALSE(copied(invoice, field("PenaltyPercent", 7, Variant())));
    // Both links carry the same type and attribute, so what separates them is the link itself: the
    // partner is copied and the order document is not.
    EXPECT_TRUE(copied(invoice, field("Partner", 1000, Variant(), 0x4000, "IDPartner")));
    EXPECT_FALSE(copied(invoice, field("SDOrder", 1000, Variant(), 0x4000, "IDSDOrder")));
    EXPECT_FALSE(copied(invoice, field("Rows", 1000, Variant(), 0x2000, "")));

    // The same REFERENCENO that the invoice refused is copied for this document kind while ISOUTGO
    // is false, and is refused once it is true.
    bool outgoing = false;
    NewByOldContext bank{QStringLiteral("VDBank"), false, [&outgoing](const QString& name) {
                             return name == QLatin1String("ISOUTGO") ? Variant(outgoing) : Variant();
                         }};
    EXPECT_TRUE(copied(bank, field("REFERENCENO", 10, Variant())));
    outgoing = true;
    EXPECT_FALSE(copied(bank, field("REFERENCENO", 10, Variant())));
}

// One look-up: the field, operator and typed value that go in, and the condition expected to come
// out.
struct CriteriaCase {
    const char* name;
    const char* field;
    int op;
    const char* value;
    const char* criteria;   // "" : refused
};

class CriteriaTable : public ::testing::TestWithParam<CriteriaCase> {};

// Field names are read as Latin-1, while the typed value and the condition are read as UTF-8.
TEST_P(CriteriaTable, KeepsTheValueInsideItsLiteral)
{
    const CriteriaCase& c = GetParam();
    const auto got = findCriteria(QString::fromLatin1(c.field), c.op, QString::fromUtf8(c.value));
    // An empty expected text stands for a refusal. Returning here keeps the dereference below for
    // the rows that have a result.
    if (*c.criteria == 0) {
        EXPECT_FALSE(got) << c.name;
        return;
    }
    ASSERT_TRUE(got) << c.name;
    EXPECT_EQ(*got, QString::fromUtf8(c.criteria)) << c.name;
}

// An apostrophe in the value is doubled, so the value cannot end its own literal: x' Or 'a'='a
// stays one text. For Like, the typed characters [ # * ? are each put in brackets, and then one
// star is added that does act as a wildcard; an empty value becomes just '*'. A field name may
// contain a dot, but brackets, blanks or an unknown operator number refuse the whole condition.
INSTANTIATE_TEST_SUITE_P(
    Criteria, CriteriaTable,
    ::testing::Values(CriteriaCase{"Equal", "Name", findop::Equal, "Acme", "Name='Acme'"},
                      CriteriaCase{"EqualApostrophe", "Name", findop::Equal, "O'Brien", "Name='O''Brien'"},
                      CriteriaCase{"EqualDoubleQuote", "Name", findop::Equal, "a\" Or 1=1 Or \"", "Name='a\" Or 1=1 Or \"'"},
                      CriteriaCase{"EqualBreakOut", "Name", findop::Equal, "x' Or 'a'='a", "Name='x'' Or ''a''=''a'"},
                      CriteriaCase{"LikeAppendsStar", "Name", findop::Like, "Ac", "Name Like 'Ac*'"},
                      CriteriaCase{"LikeApostrophe", "Name", findop::Like, "O'B", "Name Like 'O''B*'"},
                      CriteriaCase{"LikeWildcardsLiteral", "Code", findop::Like, "[A]#*?", "Code Like '[[]A][#][*][?]*'"},
                      CriteriaCase{"LikeEmpty", "Code", findop::Like, "", "Code Like '*'"},
                      CriteriaCase{"Greater", "Code", findop::Greater, "M", "Code>'M'"},
                      CriteriaCase{"LessEqual", "Code", findop::LessEqual, "M", "Code<='M'"},
                      CriteriaCase{"DottedField", "Partner.Name", findop::Equal, "A", "Partner.Name='A'"},
                      CriteriaCase{"FieldWithSql", "Name) Or (1=1", findop::Equal, "A", ""},
                      CriteriaCase{"UnknownOperator", "Name", 3, "A", ""}));

// The input order is pear, Apple, banana. The expected order ignores case, as a sort by character
// code would also put Apple first but is not what the look-up by "BA" below relies on.
TEST(ValueLists, OneAndTwoDimensionalListsSortedByText)
{
    const std::vector<Variant> items = {Variant(QStringLiteral("pear")), Variant(QStringLiteral("Apple")),
                                        Variant(QStringLiteral("banana"))};
    const auto one = valueList(Variant(VariantArray::fromList(items)));
    ASSERT_EQ(one.size(), 3u);
    EXPECT_EQ(one[0].text, QStringLiteral("Apple"));
    EXPECT_EQ(one[1].text, QStringLiteral("banana"));
    EXPECT_EQ(one[2].value.toText(), QStringLiteral("pear"));

    // Each pair is a first index and a count: {1, 2} gives rows 1 and 2, {0, 3} gives columns 0 to
    // 2. The reading must therefore not assume that rows start at 0.
    VariantArray two({{1, 2}, {0, 3}});   // rows 1..2, text in column 0, value in the last column
    two.at({1, 0}) = Variant(QStringLiteral("zulu"));
    two.at({1, 2}) = Variant(26);
    two.at({2, 0}) = Variant(QStringLiteral("Alpha"));
    two.at({2, 2}) = Variant(1);
    const auto rows = valueList(Variant(two));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].text, QStringLiteral("Alpha"));
    EXPECT_EQ(rows[0].value.toLongOr(0), 1);
    // Alpha sorts before zulu, so the values swap places with their texts: 1 comes first, then 26.
    EXPECT_EQ(rows[1].value.toLongOr(0), 26);

    // The search takes the beginning of a text and ignores case, returning the index in the sorted
    // list, or -1 when nothing fits.
    EXPECT_EQ(findInValueList(one, QStringLiteral("BA")), 1);
    EXPECT_EQ(findInValueList(one, QStringLiteral("p"), -1, true), 2);
    EXPECT_EQ(findInValueList(one, QStringLiteral("x")), -1);
    // A value that is not an array gives an empty list and no error.
    EXPECT_TRUE(valueList(Variant(QStringLiteral("no array"))).empty());
}

// The rule gets the state of the cell as five flags. Find, Filter and Describe stay enabled in all
// the rows; the clipboard items depend on the edit, and HideShow appears just in the row that sets
// the last flag.
TEST(CellMenu, EnablesWhatTheCellAllows)
{
    using namespace menuitem;
    struct Case {
        const char* name;
        MenuContext context;
        // Must be listed in the order in which the loop below asks for the items, because the two
        // vectors are compared element by element.
        std::vector<int> enabled;
    } cases[] = {
        {"NotEditedEmpty", {false, false, true, false, false}, {Find, Filter, Describe}},
        {"NotEditedWithText", {false, false, true, true, false}, {Copy, Find, Filter, Describe}},
        {"NotEditedFeature", {false, false, false, true, true}, {Copy, Find, Filter, HideShow, Describe}},
        {"EditedNoSelection", {true, false, false, true, false}, {Find, Filter, Describe}},
        {"EditedSelection", {true, true, true, true, false}, {Cut, Copy, Paste, Delete, Find, Filter, Describe}},
    };
    for (const Case& c : cases) {
        std::vector<int> got;
        // FieldName is asked too, although no row expects it, so enabling it by mistake would fail
        // here.
        for (int item : {Cut, Copy, Paste, Delete, Find, Filter, HideShow, Describe, FieldName})
            if (menuItemEnabled(item, c.context))
                got.push_back(item);
        EXPECT_EQ(got, c.enabled) << c.name;
    }
}

// An unset background gives no bgcolor attribute, while an unset text colour is written as black.
// Empty text becomes &nbsp; and markup characters are escaped.
TEST(CopyAsHtml, ColoursAsRgbAndEscapedText)
{
    const std::vector<std::vector<HtmlCell>> rows = {
        {{QStringLiteral("A"), QColor(), QColor(Qt::black)},
         {QStringLiteral("<b>&"), QColor(0xC0, 0xC0, 0xC0), QColor(0x12, 0x34, 0x56)},
         {QString(), QColor(), QColor()}},
    };
    EXPECT_EQ(headerHtml(rows), QStringLiteral("<table>\r\n\r\n<tr>\r\n"
                                               "<td NOWRAP><font color=\"#000000\">A</font></td>\r\n"
                                               "<td bgcolor=\"#C0C0C0\" NOWRAP><font color=\"#123456\">&lt;b&gt;&amp;</font></td>\r\n"
                                               "<td NOWRAP><font color=\"#000000\">&nbsp;</font></td>\r\n"
                                               "\r\n</tr>\r\n</table>"));
    // Without rows the table's frame is still written, so the result is valid HTML and not empty
    // text.
    EXPECT_EQ(headerHtml({}), QStringLiteral("<table>\r\n\r\n</table>"));
}

// The low byte of a Windows colour is red: 0x00563412 holds 12, 34 and 56 from the low end, which
// gives "#123456".
TEST(CellStyles, WindowsColoursAreRedGreenBlue)
{
    EXPECT_EQ(cellstyle::htmlColor(cellstyle::fromWinColor(0x0000FFFFu)), QStringLiteral("#FFFF00"));
    EXPECT_EQ(cellstyle::htmlColor(cellstyle::fromWinColor(0x00EEE8F7u)), QStringLiteral("#F7E8EE"));
    EXPECT_EQ(cellstyle::htmlColor(cellstyle::fromWinColor(0x00563412u)), QStringLiteral("#123456"));
    EXPECT_TRUE(cellstyle::CellStyles::program().find(QStringLiteral("notext")));
}

// ---------------------------------------------------------------- the designer

TEST(HeaderDesigner, CellNamesGiveFieldTypeAndPosition)
{
    // The prefix marks what went through the translation. In the results the field name carries
    // it, while the label's own text does not.
    const auto translate = [](const QString& e) -> QString { return QStringLiteral("t:") + e; };
    auto data = CellInfo::make();
    data->setType(1);
    data->setExpr(QStringLiteral("DocDate"));
    auto text = CellInfo::make();
    text->setType(0);
    text->setExpr(QStringLiteral("Date"));
    auto own = CellInfo::make();
    own->setType(16);
    own->setExpr(QStringLiteral("Code"));
    // Taken from the string table and not written out, so the expectation holds in whichever UI
    // language is current.
    const QString dataWord = UIStrings::GetUIString(14).toLower();
    // Positions are counted from 1 for the reader: row 1, column 2 in the code becomes r:2, v:3.
    EXPECT_EQ(designerName(data.get(), 1, 2, translate),
              QStringLiteral("t:DocDate (") + dataWord + QStringLiteral(") (r:2, v:3)"));
    EXPECT_EQ(designerName(text.get(), 0, 0, translate),
              QStringLiteral("Date (") + UIStrings::GetUIString(37).toLower() + QStringLiteral(") (r:1, v:1)"));
    // A cell of type 16 and a missing cell both get the position alone, with the leading blank
    // kept.
    EXPECT_EQ(designerName(own.get(), 0, 1, translate), QStringLiteral(" (r:1, v:2)"));
    EXPECT_EQ(designerName(nullptr, 3, 0, translate), QStringLiteral(" (r:4, v:1)"));
}

// An empty "to" means that the move is refused; otherwise it holds the row and column the cell
// goes to.
struct ShiftCase {
    const char* what;
    int row, col, direction;
    std::optional<std::pair<int, int>> to;
};

TEST(HeaderDesigner, ACellMovesOneStepPastHiddenColumns)
{
    // Columns 1 and 4 have width 0 and count as hidden. From column 0 a step right lands on column
    // 2, and from column 3 it is refused because just a hidden column follows. The directions are
    // 0 up, 1 right, 2 down and 3 left.
    const std::vector<int> widths = {40, 0, 60, 50, 0};
    const ShiftCase cases[] = {
        {"up from the top row", 0, 0, 0, std::nullopt},
        {"up", 2, 2, 0, std::pair(1, 2)},
        {"down from the last row", 2, 0, 2, std::nullopt},
        {"down", 0, 3, 2, std::pair(1, 3)},
        {"right over a hidden column", 1, 0, 1, std::pair(1, 2)},
        {"right from the last shown column", 1, 3, 1, std::nullopt},
        {"left over a hidden column", 1, 2, 3, std::pair(1, 0)},
        {"left from the first column", 1, 0, 3, std::nullopt},
        {"an unknown direction", 1, 0, 7, std::nullopt},
    };
    for (const ShiftCase& c : cases)
        EXPECT_EQ(shiftTarget(c.row, c.col, 3, widths, c.direction), c.to) << c.what;
}

}  // namespace

namespace {

// The field start is the caret, or the start of the selection; the text from there on does not
// count towards the prefix.
struct TypeAheadCase {
    const char* text;
    int start;
    char16_t key;
    TypeAheadKey::Action action;
    const char* prefix;
};

class TypeAheadTable : public ::testing::TestWithParam<TypeAheadCase> {};

// The action and the prefix are checked apart, because a key handled by the editor or by selecting
// all must also leave the prefix empty.
TEST_P(TypeAheadTable, AKeyGivesThePrefixToLookFor)
{
    const TypeAheadCase& c = GetParam();
    const TypeAheadKey step = typeAheadKey(QString::fromUtf8(c.text), c.start, QChar(c.key));
    EXPECT_EQ(step.action, c.action) << c.text << " " << c.start;
    EXPECT_EQ(step.prefix, QString::fromUtf8(c.prefix)) << c.text << " " << c.start;
}

// The prefix is the text before start plus the key: "EUR" at 1 with u gives "E" + "u". Backspace
// drops the last character of that part, so at 2 "EU" becomes "E"; at 1 nothing would be left to
// search for and all is selected; at 0 the key goes to the editor.
INSTANTIATE_TEST_SUITE_P(
    Keys, TypeAheadTable,
    ::testing::Values(
        // the text before the caret (or the selection's start) and the key
        TypeAheadCase{"", 0, u'e', TypeAheadKey::Search, "e"},
        TypeAheadCase{"EUR", 1, u'u', TypeAheadKey::Search, "Eu"},   // "UR" selected: replaced
        TypeAheadCase{"EUR", 0, u'x', TypeAheadKey::Search, "x"},    // all selected
        TypeAheadCase{"EUR", 3, u' ', TypeAheadKey::Search, "EUR "},
        TypeAheadCase{"EUR", 9, u'x', TypeAheadKey::Search, "EURx"},   // a caret past the end counts as the end
        TypeAheadCase{"EUR", 2, u'\'', TypeAheadKey::Search, "EU'"},
        // Backspace takes one character back; after the first it selects all
        TypeAheadCase{"EUR", 2, u'\b', TypeAheadKey::Search, "E"},
        TypeAheadCase{"EUR", 1, u'\b', TypeAheadKey::SelectAll, ""},
        TypeAheadCase{"EUR", 0, u'\b', TypeAheadKey::Editor, ""},
        // other control keys are the editor's
        TypeAheadCase{"EUR", 2, u'\r', TypeAheadKey::Editor, ""},
        TypeAheadCase{"EUR", 2, u'\x1b', TypeAheadKey::Editor, ""}));

// Walks one cell through the conditions, changing one slot at a time: a list table must be set,
// the text must not hold a comma, and the edit kind must still be that of a CSV list.
TEST(TypeAhead, OnlyACsvListWithAListTableHoldingOneValue)
{
    // This pointer owns the cell; the reference taken from it next is valid only as long as it
    // lives.
    const auto made = cell(celltype::CsvList);
    CellInfo& csv = *made;
    EXPECT_FALSE(typesAhead(csv, QStringLiteral("EUR")));   // no list table: the text is free
    csv.setSlot(CellInfo::ListShowTable, Variant(QStringLiteral("GRCurrency")));
    EXPECT_TRUE(typesAhead(csv, QStringLiteral("EUR")));
    EXPECT_TRUE(typesAhead(csv, QString()));
    EXPECT_FALSE(typesAhead(csv, QStringLiteral("EUR,US")));   // a list of names is typed freely
    csv.setSlot(CellInfo::EditKind, Variant(celltype::Data));
    EXPECT_FALSE(typesAhead(csv, QStringLiteral("EUR")));
}

}  // namespace
