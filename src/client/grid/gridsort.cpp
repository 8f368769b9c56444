/*
 * Turns header clicks into order texts and paints the sort and filter marks of a column. A sort
 * state read by sortStateIn can go through nextSortOrder and sortTerm to become a term, which
 * orderAfterClick merges into the old order. Parts are matched through parsePart, so brackets and
 * letter case make no difference. GridHeader knows nothing of orders: it emits headerClicked and
 * asks the m_marks callback what to paint.
 */
#include "client/grid/gridsort.h"

#include "client/document/cellvalue.h"
#include "client/grid/shownterms.h"
#include "components/layout/cellinfo.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleOptionHeader>

#include <algorithm>

namespace qel::grid {

using layout::CellInfo;

namespace {

// The field of an order part ("[Code] DESC" -> "Code"; a term as it is)
// and whether it descends.
OrderPart parsePart(const QString& part)
{
    OrderPart out = splitOrderPart(part);
    // Brackets are stripped only from a plain field. An expression such as "[A] + Len([B]) + [C]"
    // also starts and ends with brackets, and cutting them would damage it; the "(" test keeps it
    // whole.
    if (out.term.startsWith(QLatin1Char('[')) && out.term.endsWith(QLatin1Char(']'))
        && !out.term.contains(QLatin1Char('(')))
        out.term = out.term.mid(1, out.term.size() - 2);
    return out;
}

}  // namespace

// States compare without case, and any state other than empty or "ASC" leads to none, so the cycle
// always closes.
QString nextSortOrder(const QString& state)
{
    if (state.isEmpty())
        return sortorder::Ascending;
    if (state.compare(sortorder::Ascending, Qt::CaseInsensitive) == 0)
        return sortorder::Descending;
    return QString();
}

// Ascending is written as the bare field: "Code" with "ASC" gives "Code", with "DESC" it gives
// "Code DESC".
QString sortTerm(const QString& field, const QString& state)
{
    if (state.isEmpty())
        return QString();
    if (state.compare(sortorder::Descending, Qt::CaseInsensitive) == 0)
        return field + QLatin1Char(' ') + sortorder::Descending;
    return field;
}

// The caller starts pathTaken at false and passes the same flag for the whole order. With
// "Partner.Name" and then "Partner.Code", the first sets the flag and is taken, the second is
// refused.
bool orderTakesField(const QString& field, bool& pathTaken)
{
    if (!field.contains(QLatin1Char('.')))
        return true;
    if (pathTaken)
        return false;
    pathTaken = true;
    return true;
}

// With Shift, "Code,Name DESC" and the term "Code DESC" for field "Code" give "Code DESC,Name
// DESC": the part keeps its rank. An empty term removes the part, and without Shift it clears the
// whole order.
QString orderAfterClick(const QString& oldOrder, const QString& field, const QString& term, bool shift)
{
    if (!shift)
        return term;
    QStringList parts;
    bool replaced = false;
    for (const QString& part : orderParts(oldOrder)) {
        if (part.isEmpty())
            continue;
        // Only the first matching part is replaced; the flag also stops the term from being
        // appended after the loop.
        if (!replaced && parsePart(part).term.compare(field, Qt::CaseInsensitive) == 0) {
            replaced = true;
            if (!term.isEmpty())
                parts << term;
            continue;
        }
        parts << part;
    }
    if (!replaced && !term.isEmpty())
        parts << term;
    // The link rule runs over the merged list, so the earliest path wins whichever column was
    // clicked. Adding "Group.Name" to "Partner.Name,Code" gives "Partner.Name,Code" again.
    QStringList taken;
    bool pathTaken = false;
    for (const QString& part : std::as_const(parts))
        if (orderTakesField(parsePart(part).term, pathTaken))
            taken << part;
    return taken.join(QLatin1Char(','));
}

// The first matching part decides. A part without a descending mark reads as "ASC", which matches
// the bare field sortTerm writes.
QString sortStateIn(const QString& orderText, const QString& field)
{
    for (const QString& raw : orderParts(orderText)) {
        if (raw.isEmpty())
            continue;
        const OrderPart p = parsePart(raw);
        if (p.term.compare(field, Qt::CaseInsensitive) == 0)
            return p.descending ? sortorder::Descending : sortorder::Ascending;
    }
    return QString();
}

bool sortableByClick(const CellInfo& cell)
{
    const QString expr = cell.expr();
    if (expr.isEmpty() || expr.startsWith(QLatin1Char('@')) || expr.startsWith(QLatin1Char('(')))
        return false;
    if (cell.dataType() == datatype::Memo || cell.tempCType() == celltype::MultiLink)
        return false;
    return cell.text(CellInfo::ListShowTable).isEmpty() || expr.contains(QLatin1Char('.'));
}

// --- the header ---------------------------------------------------------------------------------------------------

GridHeader::GridHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsClickable(true);
    setHighlightSections(false);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void GridHeader::mousePressEvent(QMouseEvent* event)
{
    // Remembers where a left press began; -1, for another button or a spot outside the sections,
    // can never match a release.
    m_pressed = event->button() == Qt::LeftButton ? logicalIndexAt(event->position().toPoint()) : -1;
    QHeaderView::mousePressEvent(event);
}

void GridHeader::mouseReleaseEvent(QMouseEvent* event)
{
    const int section = logicalIndexAt(event->position().toPoint());
    // QHeaderView shows the split cursor over a resize handle, so a release that ends a column
    // resize is not taken for a click.
    const bool click = event->button() == Qt::LeftButton && section >= 0 && section == m_pressed
                       && cursor().shape() != Qt::SplitHCursor;
    m_pressed = -1;
    QHeaderView::mouseReleaseEvent(event);
    // Emitted after the base class has finished with the release, so slots that change the header
    // do not run in the middle of its handling.
    if (click)
        Q_EMIT headerClicked(section, (event->modifiers() & Qt::ShiftModifier) != 0);
}

void GridHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    const Marks marks = m_marks ? m_marks(logicalIndex) : Marks();
    const int count = int(marks.selFilter) + int(marks.rowFilter) + int(!marks.sort.isEmpty());
    painter->save();
    if (count == 0) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        painter->restore();
        return;
    }
    // The caption keeps clear of the marks at the right edge (elided when
    // the column is too narrow for both).
    QStyleOptionHeader section;
    initStyleOption(&section);
    initStyleOptionForIndex(&section, logicalIndex);
    section.rect = rect;
    style()->drawControl(QStyle::CE_HeaderSection, &section, painter, this);
    QStyleOptionHeader label = section;
    // One mark takes 15 + 2 = 17 pixels and each further one 11, so three marks reserve 39. The
    // section background above still fills the whole cell.
    label.rect = rect.adjusted(0, 0, -(MarkSize + 2 + (count - 1) * (9 + 2)), 0);
    const int margin = style()->pixelMetric(QStyle::PM_HeaderMargin, &label, this);
    label.text = label.fontMetrics.elidedText(section.text, Qt::ElideRight, std::max(0, label.rect.width() - 2 * margin));
    style()->drawControl(QStyle::CE_HeaderLabel, &label, painter, this);
    painter->restore();
    // The marks start again from the caller's painter state, whatever the style changed, and the
    // antialiasing ends with the final restore.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    const int top = rect.top() + (rect.height() - MarkSize) / 2;
    // The left edge of the rightmost mark. In a cell from 0 to 99 it is 82, and the next marks
    // start at 71 and 60.
    int right = rect.right() - MarkSize - 2;
    const QColor grey = palette().color(QPalette::Disabled, QPalette::WindowText);
    const QColor dark = palette().color(QPalette::Active, QPalette::WindowText);
    // A funnel: the filter marks.
    auto funnel = [&](int x, const QColor& colour) {
        QPainterPath path;
        path.moveTo(x + 2, top + 3);
        path.lineTo(x + 13, top + 3);
        path.lineTo(x + 9, top + 8);
        path.lineTo(x + 9, top + 13);
        path.lineTo(x + 6, top + 11);
        path.lineTo(x + 6, top + 8);
        path.closeSubpath();
        painter->fillPath(path, colour);
    };
    if (marks.selFilter) {
        funnel(right, grey);
        right -= 9 + 2;
    }
    if (marks.rowFilter) {
        funnel(right, dark);
        right -= 9 + 2;
    }
    if (!marks.sort.isEmpty()) {
        const bool up = marks.sort.compare(sortorder::Descending, Qt::CaseInsensitive) != 0;
        QPainterPath path;
        if (up) {
            path.moveTo(right + 7.5, top + 3);
            path.lineTo(right + 13, top + 11);
            path.lineTo(right + 2, top + 11);
        } else {
            path.moveTo(right + 2, top + 4);
            path.lineTo(right + 13, top + 4);
            path.lineTo(right + 7.5, top + 12);
        }
        path.closeSubpath();
        painter->fillPath(path, grey);
    }
    painter->restore();
}

}  // namespace qel::grid
