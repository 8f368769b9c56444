/*
 * Keeps a grid of values in one row-major vector whose bounds may start at any row and column.
 * Reads and writes by position go through offset, which turns the position into an index or raises
 * an error. redim gives the array its size, so a new array has no valid position until it has run.
 * Scripts reach the same methods through the table from memberTable.
 */
#include "components/layout/displayarray.h"

namespace qel::layout {

namespace {

DisplayArray& displayOf(Object& o)
{
    return static_cast<DisplayArray&>(o);
}

int32_t displayArg(const Args& a, std::size_t i)
{
    // Arguments are converted before the array method runs, so a missing one raises with the array
    // unchanged.
    if (i >= a.size() || a[i].isMissing())
        raise(err::WrongArgumentCount, QString::fromLatin1(DisplayArray::ClassName));
    return a[i].toLong();
}

}  // namespace

std::shared_ptr<DisplayArray> DisplayArray::make()
{
    return std::make_shared<DisplayArray>();
}

std::size_t DisplayArray::offset(int32_t row, int32_t col) const
{
    // The 64-bit differences keep far-apart numbers from wrapping into range. With rows 1 to 3 and
    // columns 0 to 4, position (2, 3) gives r = 1, c = 3 and index 1 * 5 + 3 = 8.
    const int64_t r = int64_t(row) - m_row0;
    const int64_t c = int64_t(col) - m_col0;
    if (r < 0 || r >= m_rows || c < 0 || c >= m_cols)
        raise(err::SubscriptOutOfRange, QString::fromLatin1(ClassName));
    return std::size_t(r * m_cols + c);
}

// The reference points into m_values, so it must not be kept across a redim.
const Variant& DisplayArray::value(int32_t row, int32_t col) const
{
    return m_values[offset(row, col)];
}

void DisplayArray::setValue(int32_t row, int32_t col, const Variant& v)
{
    m_values[offset(row, col)] = v;
}

void DisplayArray::redim(int32_t firstRow, int32_t lastRow, int32_t firstCol, int32_t lastCol)
{
    const int64_t rows = int64_t(lastRow) - firstRow + 1;
    const int64_t cols = int64_t(lastCol) - firstCol + 1;
    // A last bound one below the first is allowed and gives zero rows or columns.
    if (rows < 0 || cols < 0 || rows * cols > 10'000'000)
        raise(err::SubscriptOutOfRange, QString::fromLatin1(ClassName));
    std::vector<Variant> values(std::size_t(rows * cols));
    // Moves just the overlap of old and new bounds. offset still needs the old bounds here, so the
    // members change after the loop. From rows 1 to 3, columns 0 to 4 to rows 2 to 5, columns 0 to
    // 2, position (3, 1) moves from index 11 to 4.
    for (int32_t r = qMax(firstRow, m_row0); r <= qMin(lastRow, m_row0 + m_rows - 1); ++r)
        for (int32_t c = qMax(firstCol, m_col0); c <= qMin(lastCol, m_col0 + m_cols - 1); ++c)
            values[std::size_t((int64_t(r) - firstRow) * cols + (c - firstCol))] =
                std::move(m_values[offset(r, c)]);
    m_values = std::move(values);
    m_row0 = firstRow;
    m_rows = int32_t(rows);
    m_col0 = firstCol;
    m_cols = int32_t(cols);
}

int32_t DisplayArray::count(int dimension) const
{
    if (dimension == 1)
        return m_rows;
    if (dimension == 2)
        return m_cols;
    raise(err::SubscriptOutOfRange, QString::fromLatin1(ClassName));
}

int32_t DisplayArray::lowerBound(int dimension) const
{
    if (dimension == 1)
        return m_row0;
    if (dimension == 2)
        return m_col0;
    raise(err::SubscriptOutOfRange, QString::fromLatin1(ClassName));
}

int32_t DisplayArray::upperBound(int dimension) const
{
    // An empty dimension ends one below its lower bound: -1 for a new array.
    return lowerBound(dimension) + count(dimension) - 1;
}

void DisplayArray::clear()
{
    // Resets the values in place because offset relies on m_values keeping m_rows * m_cols
    // elements.
    for (Variant& v : m_values)
        v = Variant();
}

const MemberTable* DisplayArray::memberTable() const
{
    static const MemberTable table(QString::fromLatin1(ClassName),
        {
            // Value(row, col): the text shown at a position
            {QStringLiteral("Value"),
             [](Object& o, Args& a) { return displayOf(o).value(displayArg(a, 0), displayArg(a, 1)); },
             [](Object& o, Args& a, const Variant& v) { displayOf(o).setValue(displayArg(a, 0), displayArg(a, 1), v); },
             nullptr},
            // ReDim firstRow, lastRow, firstCol, lastCol
            {QStringLiteral("ReDim"), nullptr, nullptr,
             [](Object& o, Args& a) -> Variant {
                 displayOf(o).redim(displayArg(a, 0), displayArg(a, 1), displayArg(a, 2), displayArg(a, 3));
                 return Variant();
             }},
            // Count(dimension), LowerBound(dimension), UpperBound(dimension)
            {QStringLiteral("Count"),
             [](Object& o, Args& a) { return Variant(int(displayOf(o).count(displayArg(a, 0)))); }, nullptr,
             nullptr},
            {QStringLiteral("LowerBound"),
             [](Object& o, Args& a) { return Variant(int(displayOf(o).lowerBound(displayArg(a, 0)))); }, nullptr,
             nullptr},
            {QStringLiteral("UpperBound"),
             [](Object& o, Args& a) { return Variant(int(displayOf(o).upperBound(displayArg(a, 0)))); }, nullptr,
             nullptr},
            // Clear: empties every position
            {QStringLiteral("Clear"), nullptr, nullptr,
             [](Object& o, Args&) -> Variant {
                 displayOf(o).clear();
                 return Variant();
             }},
        });
    return &table;
}

}  // namespace qel::layout
