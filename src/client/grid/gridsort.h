// Sorting by header click and the header's marks.
//
// A header click cycles the column's order: none, ascending, descending,
// none. Without Shift the column's term is the whole order; with Shift it
// replaces the column's own part of the order (the part whose field name is
// the column's whole field name, so "Code" never takes the place of
// "CodeExt DESC") or is appended. An order goes through one link at most:
// its first path through a link ("Partner.Name") is kept and later ones are
// dropped, by a click as in the order dialog. A column that shows a text kept
// in every language in the user's sorts by that text (its term, shownterms.h,
// stands for the field in the order). The header paints, from the right end of a
// column's cell leftwards: the filter-by-selection mark, the row-filter mark
// and the sort arrow.
#pragma once

#include <QtCore/QString>
#include <QtWidgets/QHeaderView>

#include <functional>

namespace qel::layout {
class CellInfo;
}

namespace qel::grid {

namespace sortorder {
inline const QString Ascending = QStringLiteral("ASC");
inline const QString Descending = QStringLiteral("DESC");
}  // namespace sortorder

// The state after a click: "" -> "ASC" -> "DESC" -> "".
QString nextSortOrder(const QString& state);
// The order term of a field in a state ("" for none).
QString sortTerm(const QString& field, const QString& state);
// Whether an order takes the field: a path through a link ("Partner.Name")
// only while the order holds none yet (pathTaken says whether it does and
// becomes true with the first); any other field always.
bool orderTakesField(const QString& field, bool& pathTaken);
// The order text after a click that gave `term` to `field`.
QString orderAfterClick(const QString& oldOrder, const QString& field, const QString& term, bool shift);
// The state of a field in an order text: "", "ASC" or "DESC".
QString sortStateIn(const QString& orderText, const QString& field);
// Whether a header click may sort the column: no expressions ("@", "("),
// memo fields or multi-link cells; a column of a linked table's field sorts
// when its field is the path through the link ("Partner.Name").
bool sortableByClick(const layout::CellInfo& cell);

// The grid's column header: clicks go to the grid with the Shift state, and
// each column's marks are painted at the right end of its cell.
class GridHeader : public QHeaderView {
    Q_OBJECT
public:
    static constexpr int MarkSize = 15;
    struct Marks {
        bool selFilter = false;
        bool rowFilter = false;
        QString sort;   // "", "ASC", "DESC"
    };
    using MarksOf = std::function<Marks(int section)>;

    explicit GridHeader(QWidget* parent);
    void setMarksOf(MarksOf marks) { m_marks = std::move(marks); }
    // The marks the column's cell shows.
    Marks marks(int section) const { return m_marks ? m_marks(section) : Marks{}; }

Q_SIGNALS:
    void headerClicked(int section, bool shift);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    MarksOf m_marks;
    int m_pressed = -1;
};

}  // namespace qel::grid
