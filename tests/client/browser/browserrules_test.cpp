// The rows browser's rules without a widget: key names, split positions,
// filter paths, the fields a new document by old copies and the values a
// default-data script writes.
#include "support/qstring_print.h"

#include "client/browser/browserrules.h"

#include <gtest/gtest.h>

namespace {

using namespace qel;
using namespace qel::browser;

TEST(BrowserRules, KeyNameOfASheet)
{
    struct Case {
        const char* expr;
        const char* filter;
        // The position enters the key only when there is both an expression and a filter:
        // "Quantity>1" at 1 gives SDInvoiceRow1, while an empty expression keeps the empty key
        // even with a filter at 3.
        int position;
        const char* key;
    };
    const Case cases[] = {
        {"", "", 0, ""},                              // the head records themselves
        {"", "Qty>1", 3, ""},
        {"SDInvoiceRow", "", 1, "SDInvoiceRow"},
        {"SDInvoiceRow", "Quantity>1", 1, "SDInvoiceRow1"},   // a filtered sheet gets a cache of its own
        {"Rows.Next", "", 0, "Rows.Next"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sheetKeyName(QString::fromLatin1(c.expr), QString::fromLatin1(c.filter), c.position),
                  QString::fromLatin1(c.key))
            << c.expr << " / " << c.filter;
    // Either sign is enough for a deep link: a dot in the expression itself, or a master given as
    // the second argument, as with "Details" under "Rows".
    EXPECT_TRUE(isDeepLink(QStringLiteral("Rows.Next"), QString()));
    EXPECT_TRUE(isDeepLink(QStringLiteral("Details"), QStringLiteral("Rows")));
    EXPECT_FALSE(isDeepLink(QStringLiteral("Rows"), QString()));
    EXPECT_TRUE(isScriptRows(QStringLiteral("@Free")));
    EXPECT_FALSE(isScriptRows(QStringLiteral("Rows")));
}

// The column that makes a row: the first editable "Link.Field" cell.
TEST(BrowserRules, MainLinkCellOfARowSheet)
{
    struct Case {
        std::vector<std::pair<const char*, bool>> cells;   // expr, editable
        int found;                                          // index, -1 none
    };
    // The first match in cell order wins, so GRArticle.Code is found at 0 or at 2 depending on
    // where it stands. A dot alone is not enough: ".Code" and "Unit." each lack one side and are
    // passed over.
    const Case cases[] = {
        {{{"GRArticle.Code", true}, {"GRArticle.Name", false}, {"Quantity", true}}, 0},
        {{{"Quantity", true}, {"GRArticle.Name", false}, {"GRArticle.Code", true}}, 2},   // a read-only name does not count
        {{{"@Calc.Value", true}, {"Price", true}}, -1},                                   // a script value is no link
        {{{"Quantity", true}, {"Price", true}}, -1},
        {{{".Code", true}, {"Unit.", true}}, -1},
    };
    for (const Case& c : cases) {
        std::vector<std::shared_ptr<layout::CellInfo>> cells;
        for (const auto& [expr, editable] : c.cells) {
            auto cell = layout::CellInfo::make();
            cell->setExpr(QString::fromLatin1(expr));
            cell->setEditable(editable);
            cells.push_back(cell);
        }
        const auto found = mainLinkCell(cells);
        // The pointers are compared, so the very cell must come back and not one with equal
        // contents. The sign is tested before indexing because -1 turned into size_t would be far
        // outside the vector.
        EXPECT_EQ(found, c.found < 0 ? nullptr : cells[std::size_t(c.found)]) << c.cells.front().first;
    }
}

TEST(BrowserRules, ValuesARowHasNotBeenGiven)
{
    // The type decides as well as the value: the number 0 and false count as blank, while the text
    // "0" counts as given. Text made only of spaces is blank too.
    for (const Variant& blank : {Variant(), Variant::null(), Variant(QString()), Variant(QStringLiteral("  ")),
                                 Variant(0), Variant(0.0), Variant(false)})
        EXPECT_TRUE(blankValue(blank)) << blank.toText().toStdString();
    for (const Variant& given : {Variant(QStringLiteral("0")), Variant(3), Variant(-0.5), Variant(QStringLiteral("x")),
                                 Variant(true)})
        EXPECT_FALSE(blankValue(given)) << given.toText().toStdString();
}

TEST(BrowserRules, SplitPositionIsKeptStrictlyBetween5And95)
{
    // A position on or beyond a limit falls back to the middle, not to the nearest limit: 94 stays
    // 94, but 95 and 120 both give 50.
    const std::pair<int, int> cases[] = {{0, 50}, {5, 50}, {6, 6}, {30, 30}, {94, 94}, {95, 50}, {-3, 50}, {120, 50}};
    for (const auto& [fixedCols, pos] : cases)
        EXPECT_EQ(splitPosition(fixedCols), pos) << fixedCols;
}

TEST(BrowserRules, FilterPathOfTheActiveSheet)
{
    struct Case {
        const char* prefix;
        const char* master;
        const char* expr;
        const char* path;   // nullptr: no path (no forwarding)
    };
    // The parts that are not empty are joined by dots in the order prefix, master, expression. An
    // empty expression leaves the prefix alone as the path, but under a master it gives no path at
    // all: "Doc" with "Rows" and no expression yields nothing.
    const Case cases[] = {
        {"Doc", "", "Rows", "Doc.Rows"},
        {"", "", "Rows", "Rows"},
        {"Doc", "Rows", "Details", "Doc.Rows.Details"},
        {"", "Rows", "Details", "Rows.Details"},
        {"Doc", "", "", "Doc"},
        {"Doc", "Rows", "", nullptr},
    };
    for (const Case& c : cases) {
        const auto path = filterPath(QString::fromLatin1(c.prefix), QString::fromLatin1(c.master), QString::fromLatin1(c.expr));
        // No path and an empty path are different answers: an optional holding an empty string
        // would fail the check below, so the null case is tested apart.
        if (c.path) {
            EXPECT_EQ(path, std::optional<QString>(QString::fromLatin1(c.path))) << c.prefix << c.master << c.expr;
        } else {
            EXPECT_FALSE(path) << c.prefix << c.master << c.expr;
        }
    }
}

TEST(BrowserRules, OrdersBySortNo)
{
    // The sort number has to lead the order text; case does not matter, and a further field or a
    // direction may follow it.
    EXPECT_TRUE(ordersBySortNo(QStringLiteral("SortNo")));
    EXPECT_TRUE(ordersBySortNo(QStringLiteral("SORTNO, ID")));
    EXPECT_TRUE(ordersBySortNo(QStringLiteral("sortno desc")));
    EXPECT_FALSE(ordersBySortNo(QStringLiteral("ID")));
    EXPECT_FALSE(ordersBySortNo(QString()));
}

TEST(BrowserRules, FieldsNewByOldLeavesOut)
{
    // Names are matched without regard to case, as "idgrarticle" and "DOCNO" show.
    for (const char* name : {"ID", "IDSDInvoice", "idgrarticle", "DOCNO", "SortNo", "DOCGUID", "QELINDEX", "DXCODE",
                             "IsCertified", "ReferenceNo", "OrderRowID", "ApproxDifference"})
        EXPECT_FALSE(copiedByOld(QString::fromLatin1(name))) << name;
    for (const char* name : {"Quantity", "Amount", "Price", "Discount", "Comments"})
        EXPECT_TRUE(copiedByOld(QString::fromLatin1(name))) << name;
    for (const char* key : {"IDSourceDoc", "IDDOC", "IDFirst"})
        EXPECT_FALSE(keyCopiedByOld(QString::fromLatin1(key))) << key;
    // Keys have a rule of their own: the plain field rule above refuses idgrarticle, yet the key
    // rule lets IDGRArticle through. Asking the wrong one of the two would lose the article link
    // from the copy.
    EXPECT_TRUE(keyCopiedByOld(QStringLiteral("IDGRArticle")));
}

TEST(BrowserRules, FieldsTheDefaultDataScriptLeavesOut)
{
    for (const char* name : {"ID", "IDGRArticle", "DOCNO", "REFERENCENO", "APPROXDIFFERENCE"})
        EXPECT_FALSE(writtenAsDefault(QString::fromLatin1(name))) << name;
    // SortNo is where the two rules part: the copy by old leaves it out, the default data script
    // writes it.
    for (const char* name : {"SortNo", "Quantity", "Name"})
        EXPECT_TRUE(writtenAsDefault(QString::fromLatin1(name))) << name;
    for (const char* key : {"IDDOC", "IDFirst", "IDSourceDoc"})
        EXPECT_FALSE(keyWrittenAsDefault(QString::fromLatin1(key))) << key;
}

TEST(BrowserRules, DefaultValueExpressions)
{
    struct Case {
        ValueKind kind;
        Variant value;
        const char* expr;   // nullptr: not written
    };
    // Values that equal the empty state of their kind give no expression: 0, empty text, date 0
    // and False. Quotes inside a text are doubled, so say "hi" ends in three quotes, two for the
    // inner one and one that closes the literal. The date literal puts the month first and does
    // not pad the hour, so midnight reads 0:00:00. A date and a time are added to make one value,
    // as in the 14:05:09 case.
    const Case cases[] = {
        {ValueKind::Number, Variant(2.5), "2.5"},
        {ValueKind::Number, Variant(QStringLiteral("2,5")), "2.5"},   // a decimal comma as the system writes it
        {ValueKind::Number, Variant(0), nullptr},
        {ValueKind::Number, Variant::null(), nullptr},
        {ValueKind::Text, Variant(QStringLiteral("Pen")), "\"Pen\""},
        {ValueKind::Text, Variant(QStringLiteral("say \"hi\"")), "\"say \"\"hi\"\"\""},
        // A text of several lines stays one expression the script engine reads.
        {ValueKind::Text, Variant(QStringLiteral("A\r\nB")), "\"A\" & Chr(13) & Chr(10) & \"B\""},
        {ValueKind::Text, Variant(QString()), nullptr},
        {ValueKind::Text, Variant::null(), nullptr},
        // Dates with the time in one fixed format, whatever the user's settings.
        {ValueKind::Date, Variant::fromDate(dateSerial(2010, 6, 30)), "#6/30/2010 0:00:00#"},
        {ValueKind::Date, Variant::fromDate(dateSerial(2010, 6, 30) + timeSerial(14, 5, 9)), "#6/30/2010 14:05:09#"},
        {ValueKind::Date, Variant::fromDate(0), nullptr},   // 30.12.1899 is the empty date
        {ValueKind::Date, Variant::null(), nullptr},
        {ValueKind::YesNo, Variant(true), "True"},
        {ValueKind::YesNo, Variant(false), nullptr},
        {ValueKind::YesNo, Variant::null(), nullptr},
        {ValueKind::Other, Variant(QStringLiteral("x")), nullptr},
    };
    for (const Case& c : cases) {
        const auto expr = defaultValueExpr(c.kind, c.value);
        if (c.expr) {
            EXPECT_EQ(expr, std::optional<QString>(QString::fromLatin1(c.expr))) << c.expr;
        } else {
            // The message looks into the optional only when it holds something, since reading an
            // empty one is undefined.
            EXPECT_FALSE(expr) << (expr ? expr->toStdString() : std::string());
        }
    }
}

TEST(BrowserRules, RescalingRefusesAZeroWhole)
{
    // The value is scaled by part over whole: 1000 * 300 / 400 = 750. A whole of zero throws an
    // Error, so the caller never receives an infinite amount.
    EXPECT_DOUBLE_EQ(rescaled(1000, 300, 400), 750);
    EXPECT_DOUBLE_EQ(rescaled(1000, 100, 400), 250);
    EXPECT_THROW(rescaled(1000, 100, 0), Error);
    // The raw currency counts ten-thousandths and is rounded, not cut: 1.23456 is 12345.6 of them
    // and becomes 12346.
    EXPECT_EQ(asCurrency(1.23456).toCurrency().raw, 12346);
}

}  // namespace
