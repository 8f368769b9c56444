/*
 * Holds the sheets as shared layout objects in a vector whose order is the tab order, while each
 * sheet's QELBrowNr slot names its grid, so a sheet can change position and keep its grid. After
 * read() the count is out of date until number() or makeDefault() sets it. The editing methods
 * change only the vector; the layout gets the new order when writeBack() runs.
 */
#include "client/browser/sheetarray.h"

#include "client/browser/browserrules.h"
#include "client/document/cellvalue.h"
#include "components/layout/cellinfo.h"
#include "shared/uistrings.h"

#include <algorithm>

namespace qel::browser {

using layout::BrowInfo;

SheetArray::SheetArray() : m_sheets(SheetSlots) {}

void SheetArray::read(const std::shared_ptr<layout::DSInfo>& layout)
{
    m_layout = layout;
    m_sheets.assign(SheetSlots, nullptr);
    const Variant& stored = m_layout ? m_layout->browArray() : Variant();
    if (!stored.isArray())
        return;
    const VariantArray& a = stored.array();
    const int lower = a.lbound();
    m_sheets.assign(std::max<std::size_t>(a.size(), 1), nullptr);
    for (std::size_t i = 0; i < a.size(); ++i) {
        // The stored array may begin at another lower bound: with lbound 1, element 1 goes to
        // position 0.
        const Variant& v = a.at(int32_t(lower + int(i)));
        // An element that is no object, or an object of another type, leaves its position null.
        if (v.isObject())
            m_sheets[i] = std::dynamic_pointer_cast<BrowInfo>(v.toObject());
    }
}

QStringList SheetArray::number()
{
    QStringList captions;
    m_count = 0;
    for (std::size_t i = 0; i < m_sheets.size(); ++i) {
        const auto& b = m_sheets[i];
        if (!b)
            continue;
        ++m_count;
        captions << b->caption();
        // The grid number comes from the position, not from the running count: the sheet at
        // position 2 gets grid 3.
        b->setSlot(BrowInfo::QELBrowNr, Variant(int(i) + 1));
    }
    // Restarts nextGridNumber(): after three sheets at positions 0 to 2 the next number handed out
    // is 4.
    m_highestGrid = m_count;
    return captions;
}

QString SheetArray::makeDefault()
{
    const QString caption = UIStrings::GetUIString(textid::NewSheet);
    auto b = BrowInfo::make();
    b->setSlot(BrowInfo::LOID, Variant(int(DefaultSheetLoid)));
    b->setSlot(BrowInfo::QELBrowNr, Variant(1));
    b->setSlot(BrowInfo::Caption, Variant(caption));
    b->setSlot(BrowInfo::Locked, Variant(true));
    auto cell = layout::CellInfo::make();
    cell->setCaption(caption);
    cell->setSlot(layout::CellInfo::Type, Variant(celltype::Data));
    cell->setSlot(layout::CellInfo::EditKind, Variant(celltype::Data));
    cell->setExpr(QStringLiteral("ID"));
    VariantArray cells({{0, SheetSlots}});
    cells.at(0) = Variant(ObjectPtr(cell));
    b->setCellArray(Variant(std::move(cells)));
    m_sheets.assign(SheetSlots, nullptr);
    m_sheets[0] = b;
    m_count = 1;
    m_highestGrid = 1;
    return caption;
}

void SheetArray::writeBack() const
{
    if (!m_layout)
        return;
    // An array without positions is stored with one empty position.
    VariantArray a({{0, int32_t(std::max<std::size_t>(m_sheets.size(), 1))}});
    for (std::size_t i = 0; i < m_sheets.size(); ++i)
        if (m_sheets[i])
            a.at(int32_t(i)) = Variant(ObjectPtr(m_sheets[i]));
    m_layout->setBrowArray(Variant(std::move(a)));
}

SheetArray::Sheet SheetArray::at(int position) const
{
    if (position < 0 || position >= int(m_sheets.size()))
        return nullptr;
    return m_sheets[std::size_t(position)];
}

int SheetArray::leading() const
{
    int used = 0;
    while (used < int(m_sheets.size()) && m_sheets[std::size_t(used)])
        ++used;
    return used;
}

SheetArray::Sheet SheetArray::carrying(int gridNumber) const
{
    // The number has to be searched for, since swap() and insert() part it from the position.
    for (const auto& s : m_sheets) {
        if (!s)
            return nullptr;
        if (s->number(BrowInfo::QELBrowNr) == gridNumber)
            return s;
    }
    return nullptr;
}

void SheetArray::put(int position, const Sheet& sheet)
{
    if (int(m_sheets.size()) <= position)
        m_sheets.resize(std::size_t(position) + 1);
    m_sheets[std::size_t(position)] = sheet;
}

void SheetArray::insert(int position, const Sheet& sheet)
{
    // Past the end the array grows to position + 1; otherwise the sheets from the position on move
    // up by one. The count is left to the caller.
    if (int(m_sheets.size()) <= position)
        m_sheets.resize(std::size_t(position) + 1);
    else
        m_sheets.insert(m_sheets.begin() + position, nullptr);
    m_sheets[std::size_t(position)] = sheet;
}

void SheetArray::remove(int position)
{
    // The array shrinks to the sheets kept: A, B, C, empty without position 1 becomes A, C with
    // count 2. The highest grid number stays, so the next new sheet does not take the number of
    // the one removed.
    const int used = leading();
    std::vector<Sheet> kept;
    for (int i = 0; i < used; ++i)
        if (i != position)
            kept.push_back(m_sheets[std::size_t(i)]);
    m_sheets = std::move(kept);
    m_count = int(m_sheets.size());
}

void SheetArray::swap(int a, int b)
{
    // Neither position is checked, so both must lie inside the array. The grid numbers travel with
    // the sheets.
    std::swap(m_sheets[std::size_t(a)], m_sheets[std::size_t(b)]);
}

void SheetArray::empty()
{
    m_sheets.assign(m_sheets.size(), nullptr);
    m_count = 0;
}

QString keyNameOf(const layout::BrowInfo& sheet)
{
    const QString prog = sheet.text(layout::BrowInfo::ProgName);
    return prog.isEmpty() ? sheet.expr() : prog;
}

}  // namespace qel::browser
