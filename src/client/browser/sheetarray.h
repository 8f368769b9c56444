// The rows browser's sheet array: the row-sheet layout objects (BrowInfo) of
// the document sheet's layout (DSInfo), sheet n at position n - 1, positions
// after the last sheet empty; the sheet count and the highest grid number
// handed out; the default sheet of a layout without sheets; and the array
// written back into the layout (BrowArray) after every change of it.
#pragma once

#include "components/layout/sheetinfo.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>
#include <vector>

namespace qel::browser {

class SheetArray {
public:
    using Sheet = std::shared_ptr<layout::BrowInfo>;

    SheetArray();

    // The layout the array lives in (null before the browser took one).
    const std::shared_ptr<layout::DSInfo>& layout() const { return m_layout; }
    // Takes the layout and reads its sheets (a layout without an array: the
    // empty positions of a new one); count and grid numbers come with number().
    void read(const std::shared_ptr<layout::DSInfo>& layout);
    // Counts the sheets and numbers their grids by position (position + 1);
    // the highest grid number becomes the count. The captions in tab order.
    QStringList number();
    // One locked sheet "(New)" showing the ID, the only one; its caption.
    QString makeDefault();
    // The whole array into the layout's BrowArray (nothing without a layout).
    void writeBack() const;

    // The sheet at a 0-based position; null for an empty one or outside the array.
    Sheet at(int position) const;
    const std::vector<Sheet>& all() const { return m_sheets; }
    // Positions of the array (empty ones included).
    int slots() const { return int(m_sheets.size()); }
    int count() const { return m_count; }
    void setCount(int count) { m_count = count; }
    // The sheets before the first empty position.
    int leading() const;
    // The sheet whose grid has the number; null when an empty position comes first.
    Sheet carrying(int gridNumber) const;
    // The grid number for a new sheet (the highest one handed out, plus one).
    int nextGridNumber() { return ++m_highestGrid; }

    // Puts the sheet at the position, the array grown to hold it.
    void put(int position, const Sheet& sheet);
    // Puts the sheet before the position (appended at the end), the array grown by one.
    void insert(int position, const Sheet& sheet);
    // Keeps the leading sheets but the one at the position.
    void remove(int position);
    void swap(int a, int b);
    // Every position emptied, the array's size kept; count 0.
    void empty();
    // The layout let go (the browser's clean-up).
    void release() { m_layout.reset(); }

private:
    std::shared_ptr<layout::DSInfo> m_layout;
    std::vector<Sheet> m_sheets;
    int m_count = 0;
    int m_highestGrid = 0;
};

// The key name of a sheet's data object (ProgName, else Expr).
QString keyNameOf(const layout::BrowInfo& sheet);

}  // namespace qel::browser
