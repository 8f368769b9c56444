// DisplayArray: the two-dimensional array of shown texts behind the document
// header's grid (dimension 1 rows, dimension 2 columns). Not part of a layout:
// the header fills it from the record while it runs.
//
// Members: Value(row, col) read and write; ReDim(firstRow, lastRow,
// firstCol, lastCol), which keeps the values whose position still exists;
// Count(dimension), LowerBound(dimension), UpperBound(dimension); Clear.
#pragma once

#include "platform/object.h"

namespace qel::layout {

class DisplayArray : public Object {
public:
    static constexpr const char* ClassName = "DisplayArray";

    DisplayArray() = default;
    static std::shared_ptr<DisplayArray> make();

    // Positions outside the bounds raise error 9.
    const Variant& value(int32_t row, int32_t col) const;
    void setValue(int32_t row, int32_t col, const Variant& v);
    void redim(int32_t firstRow, int32_t lastRow, int32_t firstCol, int32_t lastCol);
    // dimension 1 rows, 2 columns; other dimensions raise error 9.
    int32_t count(int dimension) const;
    int32_t lowerBound(int dimension) const;
    int32_t upperBound(int dimension) const;
    // Empties every position (the bounds stay).
    void clear();

protected:
    const MemberTable* memberTable() const override;

private:
    std::size_t offset(int32_t row, int32_t col) const;

    int32_t m_row0 = 0;
    int32_t m_rows = 0;
    int32_t m_col0 = 0;
    int32_t m_cols = 0;
    std::vector<Variant> m_values;   // row-major
};

}  // namespace qel::layout
