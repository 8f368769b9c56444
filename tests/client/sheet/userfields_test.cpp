// The user fields of a document: the order of the list, the parsing of
// calculated and link definitions, and where the cells are placed in the
// list, a row sheet and the header (after one empty separator row).
#include "client/sheet/userfields.h"

#include "support/qstring_print.h"

#include <gtest/gtest.h>

#include <QtCore/QHash>

namespace sheettest {
namespace {

using namespace qel;
using namespace qel::sheet;
using layout::CellInfo;

// Settings as a table "group|name" -> value.
SettingReader settingsOf(const QHash<QString, QString>& values)
{
    return [values](const QString& group, const QString& name) {
        return values.value((group + QLatin1Char('|') + name).toLower());
    };
}

QStringList itemsOf(const UserFieldList& list)
{
    QStringList items;
    for (const auto& [key, item] : list)
        items << item;
    return items;
}

const std::vector<TableField> articleFields{{"ID", 4, ""},      {"Code", 10, ""},   {"U_Color", 10, ""},
                                           {"U_Size", 4, ""},   {"U_Alpha", 1, ""}, {"u_note", 12, ""}};

TEST(UserFields, TheOrderListComesFirstThenTheOthersByName)
{
    const auto settings = settingsOf({{"uf_order|grarticle", "U_Size; U_Gone;U_Color"}});
    const UserFieldList list = readUserFields(false, "GRArticle", "GRArticle", "", articleFields, settings);
    // U_Gone is no field of the table; the rest follow by name without regard to case.
    EXPECT_EQ(itemsOf(list), QStringList({"U_Size", "U_Color", "U_Alpha", "u_note"}));
    EXPECT_EQ(list[0].first, QStringLiteral("a000Size"));
    EXPECT_EQ(list[1].first, QStringLiteral("a002Color"));
}

// The administrator's link fields ("I_") are own fields too: listed in the
// same order, a link cell through the record link "Link_<name>" showing the
// field the linked register is known by, captioned by the name.
TEST(UserFields, LinkFieldsAreOwnFieldsShownThroughTheirRecordLink)
{
    const std::vector<TableField> fields{
        {"ID", 4, ""}, {"U_Color", 10, ""}, {"I_Supplier", 4, "Name"}, {"i_maker", 4, "Code"}, {"I_Lost", 4, ""}};
    const auto settings = settingsOf({{"uf_order|grarticle", "I_Supplier;U_Color"}});
    const UserFieldList list = readUserFields(false, "GRArticle", "GRArticle", "", fields, settings);
    EXPECT_EQ(itemsOf(list), QStringList({"I_Supplier#Name", "U_Color", "I_Lost", "i_maker#Code"}));
    EXPECT_EQ(list[0].first, QStringLiteral("a000Supplier"));

    const struct {
        const char* item;
        const char* expr;
        int type;
    } cases[] = {
        {"I_Supplier#Name", "Link_Supplier.Name", 6},   // a link cell with the companies' drop-down
        {"i_maker#Code", "Link_maker.Code", 6},
        {"I_Lost", "I_Lost", 1},                        // no target: its ID as a plain cell
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        const auto f = parseUserField(QString::fromUtf8(c.item), "GRArticle", "", false, settings);
        ASSERT_TRUE(f.has_value());
        EXPECT_TRUE(f->ownLink);
        EXPECT_FALSE(f->link);
        EXPECT_EQ(f->expr, QString::fromUtf8(c.expr));
        const QString column = QString::fromUtf8(c.item).section(QLatin1Char('#'), 0, 0);
        EXPECT_EQ(f->caption, column.mid(2));
        const auto sheetCell = userValueCell(*f, 4, false);
        EXPECT_EQ(sheetCell->type(), c.type);
        EXPECT_TRUE(sheetCell->editable());
        EXPECT_EQ(sheetCell->feature(), column);   // its features are the column's, as an own field's
        EXPECT_FALSE(userValueCell(*f, 4, false, UserCells::List)->editable());
        EXPECT_FALSE(userValueCell(*f, 4, true)->visible());   // a document's waits for a feature
        EXPECT_FALSE(userLabelCell(*f, true)->visible());
    }
}

TEST(UserFields, CalculatedAndLinkFieldsOfThePath)
{
    const auto settings = settingsOf({
        {"calcfields|sdinvoice", "Margin, Rows.Weight,Short"},
        {"calcfields|sdinvoice#margin", "Partner#Margin#Partner margin"},
        {"calcfields|sdinvoice#rows.weight", "Article#Weight#Weight"},
        {"calcfields|sdinvoice#short", "Only#Two"},
        {"linkfields|sdinvoice", "Link_Agent"},
        {"linkfields|sdinvoice#link_agent", "Link_Agent#Name#Agent"},
    });
    const UserFieldList head = readUserFields(true, "SDInvoice", "SDInvoice", "", {}, settings);
    EXPECT_EQ(itemsOf(head), QStringList({"Link_Agent#Name#Agent", "@Partner#Margin#Partner margin"}));
    const UserFieldList rows = readUserFields(true, "SDInvoice", "SDInvoiceRow", "Rows", {}, settings);
    EXPECT_EQ(itemsOf(rows), QStringList({"@Article#Weight#Weight"}));
}

struct ParseCase {
    const char* item;
    bool parsed;
    bool calculated;
    bool link;
    const char* expr;
    const char* caption;
};

class UserFieldParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(UserFieldParse, ItemToExpressionAndCaption)
{
    const auto settings = settingsOf({{"userfields|sdinvoice#u_color", "Sales#Colour"},
                                      {"userfields|gdocument#u_size", "Size of all"}});
    const ParseCase& c = GetParam();
    const auto f = parseUserField(QString::fromUtf8(c.item), "SDInvoice", "", true, settings);
    ASSERT_EQ(f.has_value(), c.parsed);
    if (!f)
        return;
    EXPECT_EQ(f->calculated, c.calculated);
    EXPECT_EQ(f->link, c.link);
    EXPECT_EQ(f->expr, QString::fromUtf8(c.expr));
    EXPECT_EQ(f->caption, QString::fromUtf8(c.caption));
}

const ParseCase parseCases[] = {
    {"U_Color", true, false, false, "U_Color", "Colour"},           // the text after the first "#"
    {"U_Size", true, false, false, "U_Size", "Size of all"},        // a document's common caption
    {"U_Plain", true, false, false, "U_Plain", "U_Plain"},          // no caption: its own name
    {"@Partner#Margin#Margin %", true, true, false, "@Partner@Margin", "Margin %"},
    {"@Partner#Margin", false, false, false, "", ""},
    {"Link_Agent#Name#Agent", true, false, true, "Link_Agent.Name", "Agent"},
    {"Agent#Name", false, false, false, "", ""},
};

INSTANTIATE_TEST_SUITE_P(Items, UserFieldParse, ::testing::ValuesIn(parseCases));

TEST(UserFields, ValueCellsByKind)
{
    ParsedUserField own{false, false, "", "Alpha", "U_Alpha", false, ""};
    auto yesNo = userValueCell(own, 1, true);
    EXPECT_EQ(yesNo->type(), 2);
    EXPECT_TRUE(yesNo->editable());
    EXPECT_FALSE(yesNo->visible());   // a document's user field waits for a feature
    EXPECT_EQ(yesNo->feature(), QStringLiteral("U_Alpha"));
    EXPECT_TRUE(yesNo->flag(CellInfo::Untouched));
    EXPECT_EQ(userValueCell(own, 12, false)->type(), 10);
    EXPECT_TRUE(userValueCell(own, 12, false)->visible());   // a register's is shown
    ParsedUserField calc{true, false, "Partner.Margin", "Margin", "@Partner@Margin", false, ""};
    auto c = userValueCell(calc, 0, false);
    EXPECT_FALSE(c->editable());
    EXPECT_EQ(c->text(CellInfo::OnDisplay), QStringLiteral("Partner.Margin"));
    EXPECT_EQ(userValueCell({false, true, "", "Agent", "Link_Agent.Name", false, ""}, 0, false)->type(), 6);
    EXPECT_EQ(userValueCell({false, true, "", "Agent", "Agent.Name", false, ""}, 0, false)->type(), 1);
    EXPECT_FALSE(userLabelCell(own, true)->visible());
    EXPECT_TRUE(userLabelCell(calc, true)->visible());
}

std::shared_ptr<CellInfo> cell(const QString& expr)
{
    auto c = CellInfo::make();
    c->setType(1);
    c->setExpr(expr);
    return c;
}

UserFieldList fiveFields()
{
    return {{"b1", "U_A"}, {"b2", "U_B"}, {"b3", "U_C"}, {"b4", "U_D"}, {"b5", "U_E"}};
}

TEST(UserFields, HeaderPairsFollowOneEmptyRow)
{
    header::CellGrid designed(3, 4);
    designed.set(0, 1, cell("DocNo"));
    designed.set(1, 3, cell("DocDate"));   // row 2 stays empty: the last filled row is 1
    int rowSplit = -1;
    const auto settings = settingsOf({});
    const header::CellGrid g = addHeaderCells(designed, fiveFields(), "GRArticle", false, {}, settings, rowSplit);
    EXPECT_EQ(rowSplit, 2);
    ASSERT_EQ(g.rows(), 6);   // rows 3, 4, 5 hold 2 + 2 + 1 pairs
    for (int c = 0; c < 4; ++c)
        EXPECT_FALSE(g.at(2, c)) << c;
    EXPECT_EQ(g.at(3, 0)->type(), 0);
    EXPECT_EQ(g.at(3, 0)->expr(), QStringLiteral("U_A"));   // the label shows the caption
    EXPECT_EQ(g.at(3, 1)->expr(), QStringLiteral("U_A"));
    EXPECT_EQ(g.at(3, 3)->expr(), QStringLiteral("U_B"));
    EXPECT_EQ(g.at(5, 1)->expr(), QStringLiteral("U_E"));
    EXPECT_FALSE(g.at(5, 2));
    EXPECT_FALSE(g.at(5, 3));
    EXPECT_EQ(g.at(0, 1)->expr(), QStringLiteral("DocNo"));

    // A second pass adds nothing: every field is shown.
    int again = -1;
    const header::CellGrid second = addHeaderCells(g, fiveFields(), "GRArticle", false, {}, settings, again);
    EXPECT_EQ(again, 0);
    EXPECT_EQ(second.rows(), g.rows());
}

TEST(UserFields, ColumnsAreAddedAfterTheDesignedOnesOnce)
{
    const Variant designed(VariantArray::fromList({Variant(ObjectPtr(cell("Code"))), Variant(ObjectPtr(cell("U_B")))}));
    const auto settings = settingsOf({});
    const Variant grown = addColumnCells(designed, fiveFields(), "GRArticle", "", false, {}, settings);
    QStringList exprs;
    for (const Variant& v : grown.array().items())
        exprs << std::dynamic_pointer_cast<CellInfo>(v.toObject())->expr();
    EXPECT_EQ(exprs, QStringList({"Code", "U_B", "U_A", "U_C", "U_D", "U_E"}));
    const Variant again = addColumnCells(grown, fiveFields(), "GRArticle", "", false, {}, settings);
    EXPECT_EQ(again.array().size(), grown.array().size());
}

TEST(UserFields, NothingToAddLeavesTheHeaderAlone)
{
    header::CellGrid designed(2, 2);
    designed.set(0, 1, cell("Code"));
    int rowSplit = 7;
    const header::CellGrid g = addHeaderCells(designed, {}, "GRArticle", false, {}, settingsOf({}), rowSplit);
    EXPECT_EQ(g.rows(), 2);
    EXPECT_EQ(rowSplit, 7);   // an empty list changes nothing
}

}  // namespace
}  // namespace sheettest
