// The rows browser's sheet array: read from the layout (any lower bound,
// empty positions kept), numbered by position, the default sheet of a layout
// without sheets, the designer's changes, and the array written back.
#include <gtest/gtest.h>

#include "support/qstring_print.h"

#include "client/browser/browserrules.h"
#include "client/browser/sheetarray.h"
#include "components/layout/cellinfo.h"
#include "shared/uistrings.h"

#include <QtCore/QStringList>

#include <functional>

using namespace qel;
using browser::SheetArray;
using layout::BrowInfo;

namespace {

std::shared_ptr<BrowInfo> sheetNamed(const QString& caption)
{
    auto b = BrowInfo::make();
    b->setSlot(BrowInfo::Caption, Variant(caption));
    return b;
}

// A layout whose BrowArray holds the captions from the lower bound on ("" an empty position).
std::shared_ptr<layout::DSInfo> layoutOf(const QStringList& captions, int32_t lower)
{
    auto layout = layout::DSInfo::make();
    VariantArray a({{lower, int32_t(captions.size())}});
    for (int i = 0; i < captions.size(); ++i)
        if (!captions[i].isEmpty())
            a.at(lower + i) = Variant(ObjectPtr(sheetNamed(captions[i])));
    layout->setBrowArray(Variant(std::move(a)));
    return layout;
}

// The captions position by position ("-" an empty one).
QString positions(const SheetArray& sheets)
{
    QStringList out;
    for (const auto& s : sheets.all())
        out << (s ? s->caption() : QStringLiteral("-"));
    return out.join(QLatin1Char(','));
}

// The captions of the layout's BrowArray as written back.
QString written(const layout::DSInfo& layout)
{
    const Variant& v = layout.browArray();
    if (!v.isArray())
        return QStringLiteral("(none)");
    QStringList out;
    const VariantArray& a = v.array();
    for (std::size_t i = 0; i < a.size(); ++i) {
        const Variant& s = a.at(a.lbound() + int32_t(i));
        const auto b = s.isObject() ? std::dynamic_pointer_cast<BrowInfo>(s.toObject()) : nullptr;
        out << (b ? b->caption() : QStringLiteral("-"));
    }
    return out.join(QLatin1Char(','));
}

}  // namespace

TEST(SheetArray, TheLayoutsSheetsAreReadFromAnyLowerBoundAndNumberedByPosition)
{
    SheetArray sheets;
    sheets.read(layoutOf({QStringLiteral("Rows"), QStringLiteral(""), QStringLiteral("Payments")}, 1));

    EXPECT_EQ(positions(sheets), QStringLiteral("Rows,-,Payments"));
    EXPECT_EQ(sheets.number(), (QStringList{QStringLiteral("Rows"), QStringLiteral("Payments")}));
    EXPECT_EQ(sheets.count(), 2);
    EXPECT_EQ(sheets.at(0)->number(BrowInfo::QELBrowNr), 1);
    EXPECT_EQ(sheets.at(2)->number(BrowInfo::QELBrowNr), 3);   // the grid number follows the position
    EXPECT_EQ(sheets.at(3), nullptr);
    EXPECT_EQ(sheets.at(-1), nullptr);
    // The highest grid number handed out is the count, not the highest position.
    EXPECT_EQ(sheets.nextGridNumber(), 3);
    // A grid is found by its number only before the first empty position.
    EXPECT_EQ(sheets.carrying(1), sheets.at(0));
    EXPECT_EQ(sheets.carrying(3), nullptr);
}

TEST(SheetArray, ALayoutWithoutSheetsGetsTheEmptyPositionsAndThenTheDefaultSheet)
{
    SheetArray sheets;
    const auto layout = layout::DSInfo::make();
    sheets.read(layout);
    EXPECT_EQ(sheets.slots(), browser::SheetSlots);
    EXPECT_TRUE(sheets.number().isEmpty());
    EXPECT_EQ(sheets.count(), 0);

    const QString caption = sheets.makeDefault();
    EXPECT_EQ(caption, UIStrings::GetUIString(browser::textid::NewSheet));
    const auto b = sheets.at(0);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(sheets.count(), 1);
    EXPECT_EQ(sheets.slots(), browser::SheetSlots);
    EXPECT_TRUE(b->flag(BrowInfo::Locked));
    EXPECT_EQ(b->number(BrowInfo::LOID), browser::DefaultSheetLoid);
    EXPECT_EQ(b->number(BrowInfo::QELBrowNr), 1);
    const Variant& cells = b->cellArray();
    ASSERT_TRUE(cells.isArray());
    const auto cell = std::dynamic_pointer_cast<layout::CellInfo>(cells.array().at(0).toObject());
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->expr(), QStringLiteral("ID"));
    EXPECT_EQ(sheets.nextGridNumber(), 2);   // a sheet added later gets grid 2

    sheets.writeBack();
    EXPECT_TRUE(written(*layout).startsWith(caption + QStringLiteral(",-,")));
}

TEST(SheetArray, TheDesignersChangesAsACaseTableAreWrittenBackWhole)
{
    struct Case {
        const char* what;
        std::function<void(SheetArray&)> change;
        const char* after;
        int count;
    };
    const Case cases[] = {
        {"insert before a sheet", [](SheetArray& s) { s.insert(1, sheetNamed(QStringLiteral("N"))); }, "A,N,B,C", 3},
        {"insert past the end grows the array",
         [](SheetArray& s) { s.insert(4, sheetNamed(QStringLiteral("N"))); }, "A,B,C,-,N", 3},
        {"put replaces in place", [](SheetArray& s) { s.put(1, sheetNamed(QStringLiteral("N"))); }, "A,N,C", 3},
        {"remove keeps the leading sheets but one", [](SheetArray& s) { s.remove(1); }, "A,C", 2},
        {"swap", [](SheetArray& s) { s.swap(0, 2); }, "C,B,A", 3},
        {"empty keeps the size", [](SheetArray& s) { s.empty(); }, "-,-,-", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SheetArray sheets;
        const auto layout = layoutOf({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}, 0);
        sheets.read(layout);
        sheets.number();
        c.change(sheets);
        sheets.writeBack();
        EXPECT_EQ(positions(sheets), QString::fromLatin1(c.after));
        EXPECT_EQ(written(*layout), QString::fromLatin1(c.after));
        EXPECT_EQ(sheets.count(), c.count);
    }
}

TEST(SheetArray, WithoutALayoutNothingIsWrittenAndAReleasedLayoutIsLeftAsItWas)
{
    SheetArray sheets;
    sheets.put(0, sheetNamed(QStringLiteral("A")));
    sheets.writeBack();   // no layout: nothing to write into
    EXPECT_EQ(sheets.layout(), nullptr);

    const auto layout = layoutOf({QStringLiteral("A")}, 0);
    sheets.read(layout);
    sheets.release();
    sheets.empty();
    sheets.writeBack();
    EXPECT_EQ(written(*layout), QStringLiteral("A"));
}
