/*
 * Works out the footer's texts from the grid's cells, model and selection and hands them to the
 * footer widget. The choice of summed columns is kept between refreshes, while the sums are read
 * from the model again each time. create() has to come before ToggleFooter(), which uses the
 * footer without a null check.
 */
#include "client/grid/gridfootertotals.h"

#include "client/document/docobject.h"
#include "client/grid/gridfooter.h"
#include "client/grid/gridmodel.h"
#include "client/grid/gridview.h"
#include "client/grid/qelgrid.h"
#include "platform/error.h"

#include <QtWidgets/QHeaderView>

namespace qel::grid {

GridFooterTotals::GridFooterTotals(QELGrid& grid, std::unique_ptr<Grid> side) : m_grid(grid), m_side(std::move(side)) {}

GridFooter* GridFooterTotals::create()
{
    m_footer = new GridFooter(*m_grid.GridCtrl()->horizontalHeader(), &m_grid);
    m_footer->hide();
    return m_footer;
}

bool GridFooterTotals::ToggleFooter()
{
    if (m_footer->isVisible()) {
        m_footer->hide();
        return false;
    }
    m_footer->show();
    // Comes after show(), because a refresh returns early while the footer is hidden.
    FooterRefresh(true);
    return true;
}

bool GridFooterTotals::FooterShown() const
{
    // isHidden() looks at the footer's own flag, so a footer in a window not yet on screen counts
    // as shown.
    return m_footer && !m_footer->isHidden();
}

bool GridFooterTotals::FooterRefresh(bool force)
{
    Proc p(m_side->bug(), QStringLiteral("QELGrid.FooterRefresh"), Proc::LocalTop);
    p.setErrorAction(action::Quiet);
    return p.run(false, [&] {
        if (!FooterShown() || m_grid.cells().empty())
            return false;
        const int cols = m_grid.cellCount();
        std::vector<QString> texts = m_footer->texts();
        texts.resize(std::size_t(cols));
        std::vector<Qt::Alignment> align(std::size_t(cols), Qt::AlignRight);
        const int row = m_grid.Row();
        GridModel& model = *m_grid.model();
        // Without a stored current row every text is blanked, even with rows selected; m_summable
        // stays as it was.
        if (m_side->closed() || !m_grid.SheetOB() || row < 0 || model.isAddNewRow(row) || model.cacheRows() == 0) {
            m_footer->setTexts(std::vector<QString>(std::size_t(cols)), align);
            return true;
        }
        const DocObjectPtr doc = m_grid.DocOB();
        const bool all = doc->DesignMode() || doc->ViewAllFieldsMode();
        // An unforced refresh decides again only when the column count changed, say from 5 to 6.
        if (force || m_summable.size() != std::size_t(cols)) {
            m_summable.assign(std::size_t(cols), false);
            for (int c = 0; c < cols; ++c) {
                const auto& cell = m_grid.cells()[std::size_t(c)];
                // A hidden column of unknown type stays unsummed until the next decision, its
                // value unread.
                if (cell->dataType() == datatype::Unknown && !(cell->visible() || all))
                    continue;
                m_summable[std::size_t(c)] = grid::summable(cell->dataType(), model.stored(row, c));
            }
        }
        const std::vector<Variant> selected = m_grid.SelBookmarks();
        for (int c = 0; c < cols; ++c) {
            const auto& cell = m_grid.cells()[std::size_t(c)];
            if (!m_summable[std::size_t(c)] || !(cell->visible() || all))
                continue;
            std::vector<Variant> values;
            // Selected rows holding 10, 2.5 and Null give 12.5; the current row counts only if it
            // is selected too.
            if (selected.empty()) {
                values.push_back(model.stored(row, c));
            } else {
                for (const Variant& b : selected)
                    values.push_back(model.stored(model.rowOf(b), c));
            }
            texts[std::size_t(c)] = grid::footerText(grid::currencySum(values), *cell);
        }
        m_footer->setTexts(std::move(texts), std::move(align));
        return true;
    });
}

}  // namespace qel::grid
