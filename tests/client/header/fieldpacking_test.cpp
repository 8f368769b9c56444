// Field-group packing as a table of layouts. A layout is drawn as text, one
// string per row, one character per column: '.' an empty slot, 'a' a shown
// cell, upper-case letters the hidden cells of the feature of that letter,
// lower-case letters other than 'a' shown cells of the feature of the
// upper-case letter. The expected display names, per display position, the
// layout row of the cell shown there ('.' none).
#include "client/header/fieldpacking.h"

#include "support/qstring_print.h"

#include <gtest/gtest.h>

namespace {

using namespace qel;
using header::CellGrid;
using header::FieldPacking;
using layout::CellInfo;

CellGrid layoutOf(const std::vector<std::string>& rows)
{
    CellGrid g(int(rows.size()), rows.empty() ? 0 : int(rows[0].size()));
    for (int r = 0; r < g.rows(); ++r)
        for (int c = 0; c < g.cols(); ++c) {
            const char ch = rows[std::size_t(r)][std::size_t(c)];
            if (ch == '.')
                continue;
            auto cell = CellInfo::make();
            cell->setType(1);
            cell->setExpr(QStringLiteral("F%1_%2").arg(r).arg(c));
            cell->setVisible(!(ch >= 'A' && ch <= 'Z'));
            if (ch != 'a')
                cell->setSlot(CellInfo::Feature, Variant(QString(QChar(ch).toUpper())));
            g.set(r, c, cell);
        }
    return g;
}

std::vector<std::string> displayOf(const FieldPacking& p, const CellGrid& g)
{
    std::vector<std::string> out;
    if (g.empty())
        return out;
    for (int r = 0; r <= p.rows(); ++r) {
        std::string line;
        for (int c = 0; c < g.cols(); ++c) {
            const auto cell = p.cell(r, c);
            if (!cell) {
                line += '.';
                continue;
            }
            // The layout row is in the cell's name.
            line += cell->expr().mid(1, cell->expr().indexOf(QLatin1Char('_')) - 1).toStdString();
        }
        out.push_back(line);
    }
    return out;
}

struct PackCase {
    const char* name;
    std::vector<std::string> layout;
    int rowSplit;
    bool packed;                        // packing in force
    std::vector<std::string> display;   // rows 0 .. Rows()
};

void PrintTo(const PackCase& c, std::ostream* os)
{
    *os << c.name;
}

class PackingTable : public ::testing::TestWithParam<PackCase> {};

TEST_P(PackingTable, ShowsTheLayoutCellsAtTheirDisplayPositions)
{
    const PackCase& c = GetParam();
    const CellGrid g = layoutOf(c.layout);
    FieldPacking p;
    p.setCells(g);
    p.setRowSplit(c.rowSplit);
    p.shuffle();
    p.setShuffleMode(true);
    EXPECT_EQ(p.inForce(), c.packed);
    EXPECT_EQ(displayOf(p, g), c.display);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, PackingTable,
    ::testing::Values(
        PackCase{"NoFeatures", {"aa", ".a", "a."}, 0, false, {"00", ".1", "2."}},
        PackCase{"AllGroupsShown", {"aa", "ff", "aa"}, 0, false, {"00", "11", "22"}},
        // A hidden group in columns 0-1: the rows below it move up, columns
        // 2-3 keep their rows, and the rows stay up to the last shown one.
        PackCase{"HiddenGroupRowsMoveUp",
                 {"aaaa", "aaaa", "FFaa", "FFaa", "aaaa", "aaaa"},
                 0,
                 true,
                 {"0000", "1111", "4422", "5533", "..44", "..55"}},
        PackCase{"TrailingEmptyRowsDrop", {"aaaa", "FFaa", "aa..", "aa.."}, 0, true, {"0000", "2211", "33.."}},
        // The free rows above a hidden group stay: column 1's cell below it
        // moves up into the group's row only.
        PackCase{"TopSpaceHoldsTheRowsAbove", {"a.", "a.", ".F", ".a"}, 0, true, {"0.", "1.", ".3"}},
        // A whole hidden group at the top: what follows takes its rows.
        PackCase{"HiddenGroupAtTheTop", {"GG", "aa", "aa"}, 0, true, {"11", "22"}},
        // A block under two groups, one of them shown, stays below the shown one.
        PackCase{"ABlockUnderAShownGroupStays", {"Gh", "Gh", "aa"}, 0, true, {"00", "11", "22"}},
        PackCase{"EmptyLayout", {}, 0, false, {}}));

TEST(FieldPacking, SwitchedOffShowsTheLayoutAsItIs)
{
    const CellGrid g = layoutOf({"aa", "FF", "aa"});
    FieldPacking p;
    p.setCells(g);
    p.shuffle();
    p.setShuffleMode(false);
    EXPECT_FALSE(p.inForce());
    EXPECT_EQ(displayOf(p, g), (std::vector<std::string>{"00", "11", "22"}));
    p.setShuffleMode(true);
    EXPECT_EQ(displayOf(p, g), (std::vector<std::string>{"00", "22"}));
}

TEST(FieldPacking, TheSeparatorRowMovesOverTheFreeBlockAboveIt)
{
    // Column 0 rows 0-1 are free above the separator (row 2): that block
    // gives way, so the separator and the user fields move up one row.
    const CellGrid g = layoutOf({"aa", "aG", "aa", "aa"});
    FieldPacking p;
    p.setCells(g);
    p.setRowSplit(2);
    p.shuffle();
    p.setShuffleMode(true);
    ASSERT_TRUE(p.inForce());
    EXPECT_EQ(displayOf(p, g), (std::vector<std::string>{"00", "22", "33"}));
}

TEST(FieldPacking, ASeparatorOutsideTheLayoutLeavesItUnpacked)
{
    const CellGrid g = layoutOf({"aa", "FF", "aa"});
    FieldPacking p;
    p.setCells(g);
    p.setRowSplit(7);
    p.shuffle();
    p.setShuffleMode(true);
    EXPECT_TRUE(p.failed());
    EXPECT_EQ(displayOf(p, g), (std::vector<std::string>{"00", "11", "22"}));
}

TEST(FieldPacking, AReadCellKnowsWhereItIsShown)
{
    const CellGrid g = layoutOf({"aa", "FF", "aa"});
    FieldPacking p;
    p.setCells(g);
    p.shuffle();
    p.setShuffleMode(true);
    const auto cell = p.cell(1, 1);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->expr(), QStringLiteral("F2_1"));
    EXPECT_EQ(cell->number(CellInfo::Row), 1);
    EXPECT_EQ(cell->number(CellInfo::Col), 1);
    EXPECT_FALSE(p.cell(5, 0));
    EXPECT_FALSE(p.cell(0, -1));
}

}  // namespace
