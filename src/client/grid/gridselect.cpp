// The grid's selection and what works on it: the footer totals, copying
// rows (gridpaste.cpp pastes them); sorting and filters are GridFilterState's.
#include "client/grid/qelgrid.h"

#include "client/document/cellvalue.h"
#include "client/document/docobject.h"
#include "client/grid/gridclip.h"
#include "client/grid/gridconst.h"
#include "client/grid/gridfilter.h"
#include "client/grid/gridfooter.h"
#include "client/grid/gridpaste.h"
#include "client/grid/gridsort.h"
#include "client/grid/gridview.h"
#include "components/dataserver/server/connection.h"
#include "components/dataserver/core/session.h"
#include "components/layout/linkinfo.h"
#include "platform/error.h"

#include <QtCore/QFileInfo>
#include <QtGui/QClipboard>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QScrollBar>

namespace qel {

using layout::CellInfo;

// --- selection ------------------------------------------------------------------------------------------------------

int32_t QELGrid::SelRowCount() const
{
    return int32_t(SelBookmarks().size());
}

std::vector<int32_t> QELGrid::MakeIDArray(const QString& idField, int32_t* selCount)
{
    const QString field = idField.isEmpty() ? QStringLiteral("ID") : idField;
    const std::vector<Variant> selected = SelBookmarks();
    if (selCount)
        *selCount = int32_t(selected.size());
    if (!m_sheet)
        return {};
    if (!selected.empty())
        return fieldOfRows(selected, field);
    try {
        positionSheet(Bookmark());
        return {m_sheet->Data()->Field(field).toLongOr(0)};
    } catch (const Error&) {
        reportIgnoredError();
        return {};
    }
}

std::vector<int32_t> QELGrid::MakeDocIDArray()
{
    const std::vector<Variant> selected = selBookmarksInSelectionOrder();
    if (selected.empty() || !m_sheet)
        return {0};
    std::vector<int32_t> ids = fieldOfRows(selected, QStringLiteral("ID"));
    positionSheet(Bookmark());
    return ids;
}

std::vector<int32_t> QELGrid::fieldOfRows(const std::vector<Variant>& bookmarks, const QString& field)
{
    std::vector<int32_t> values;
    const ds::CachePtr cache = m_sheet->Data();
    for (const Variant& b : bookmarks) {
        // A row that cannot be read is left out (never the value of the row before it).
        try {
            cache->setBookmark(b);
            values.push_back(cache->Field(field).toLongOr(0));
        } catch (const Error&) {
            // The row is left out.
        }
    }
    return values;
}

// --- sorting ----------------------------------------------------------------------------------------------------------

// --- the footer -----------------------------------------------------------------------------------------------------------

bool QELGrid::ToggleFooter()
{
    if (m_footer->isVisible()) {
        m_footer->hide();
        return false;
    }
    m_footer->show();
    FooterRefresh(true);
    return true;
}

bool QELGrid::FooterShown() const
{
    return m_footer && !m_footer->isHidden();
}

bool QELGrid::FooterRefresh(bool force)
{
    Proc p(m_bug, QStringLiteral("QELGrid.FooterRefresh"), Proc::LocalTop);
    p.setErrorAction(action::Quiet);
    return p.run(false, [&] {
        if (!FooterShown() || m_cells.empty())
            return false;
        const int cols = cellCount();
        std::vector<QString> texts = m_footer->texts();
        texts.resize(std::size_t(cols));
        std::vector<Qt::Alignment> align(std::size_t(cols), Qt::AlignRight);
        const int row = Row();
        if (m_gridClosed || !m_sheet || row < 0 || m_model->isAddNewRow(row) || m_model->cacheRows() == 0) {
            m_footer->setTexts(std::vector<QString>(std::size_t(cols)), align);
            return true;
        }
        const bool all = m_doc->DesignMode() || m_doc->ViewAllFieldsMode();
        if (force || m_summable.size() != std::size_t(cols)) {
            m_summable.assign(std::size_t(cols), false);
            for (int c = 0; c < cols; ++c) {
                const auto& cell = m_cells[std::size_t(c)];
                if (cell->dataType() == datatype::Unknown && !(cell->visible() || all))
                    continue;
                m_summable[std::size_t(c)] = grid::summable(cell->dataType(), m_model->stored(row, c));
            }
        }
        const std::vector<Variant> selected = SelBookmarks();
        for (int c = 0; c < cols; ++c) {
            const auto& cell = m_cells[std::size_t(c)];
            if (!m_summable[std::size_t(c)] || !(cell->visible() || all))
                continue;
            std::vector<Variant> values;
            if (selected.empty()) {
                values.push_back(m_model->stored(row, c));
            } else {
                for (const Variant& b : selected)
                    values.push_back(m_model->stored(m_model->rowOf(b), c));
            }
            texts[std::size_t(c)] = grid::footerText(grid::currencySum(values), *cell);
        }
        m_footer->setTexts(std::move(texts), std::move(align));
        return true;
    });
}

}  // namespace qel
