/*
 * Keeps a horizontal bar, counted in columns, in step with a grid that scrolls by position. init
 * sets range, page and value from the sheet and grid, follow copies the grid's first column to the
 * bar, and scrollTo moves the grid to a column. make has to run before init or follow, which use
 * the bar without a check.
 */
#include "client/browser/columnscroll.h"

#include "client/grid/gridview.h"
#include "client/grid/qelgrid.h"

#include <QtCore/QSignalBlocker>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QScrollBar>

#include <algorithm>

namespace qel::browser {

using layout::BrowInfo;

QScrollBar* ColumnScroll::make(QWidget* parent)
{
    m_bar = new QScrollBar(Qt::Horizontal, parent);
    m_bar->hide();
    return m_bar;
}

void ColumnScroll::init(const BrowInfo* sheet, QELGrid* g)
{
    Proc p(m_bug, QStringLiteral("QELBrowser.InitHScroll"));
    p.setErrorAction(action::GoOn);
    p.run([&] {
        if (!sheet || !g) {
            m_bar->hide();
            return;
        }
        m_bar->setVisible(!sheet->flag(BrowInfo::MultiRow));
        // Changing the range or value emits signals that would look like the user moving the bar,
        // so they are blocked until the setup is done.
        const QSignalBlocker quiet(m_bar);
        m_bar->setMinimum(0);
        m_bar->setMaximum(std::max(0, sheet->columnCount() - 1));
        m_bar->setValue(std::max(0, firstVisibleColumn(*g)));
        const int visible = visibleColumns(*g);
        if (visible > 0) {
            m_bar->setSingleStep(1);
            // A page keeps one column of the previous view: with 4 in view it moves by 3, with 1
            // in view by 1.
            m_bar->setPageStep(visible > 1 ? visible - 1 : visible);
        }
    });
}

int ColumnScroll::firstVisibleColumn(QELGrid& g)
{
    return g.GridCtrl()->columnAt(0);
}

int ColumnScroll::visibleColumns(QELGrid& g)
{
    QHeaderView* h = g.GridCtrl()->horizontalHeader();
    const int first = h->logicalIndexAt(0);
    if (first < 0)
        return 0;
    int n = 0;
    // A column cut off by the right edge still counts, because only its left edge is tested.
    for (int c = first; c < h->count() && h->sectionViewportPosition(c) < h->viewport()->width(); ++c)
        if (!h->isSectionHidden(c))
            ++n;
    return n;
}

void ColumnScroll::scrollTo(QELGrid* g, int column)
{
    Proc p(m_bug, QStringLiteral("QELBrowser.HScroll_Change"), Proc::LocalTop);
    p.setErrorAction(action::GoOn);
    p.run([&] {
        // Stops when the column is already at the left edge, so bar and grid don't keep answering
        // each other.
        if (!g || firstVisibleColumn(*g) == column)
            return;
        QHeaderView* h = g->GridCtrl()->horizontalHeader();
        g->GridCtrl()->horizontalScrollBar()->setValue(h->sectionPosition(std::max(0, column)));
    });
}

void ColumnScroll::follow(QELGrid* g)
{
    if (!g)
        return;
    const int first = firstVisibleColumn(*g);
    // A grid without a column at its left edge gives -1, and the bar then stays where it was.
    if (first >= 0 && first != m_bar->value()) {
        const QSignalBlocker quiet(m_bar);
        m_bar->setValue(first);
    }
}

}  // namespace qel::browser
