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

namespace {

// The field of each row (the data left on the last one); unreadable rows are left out.
std::vector<int32_t> fieldOfRows(const ds::CachePtr& cache, const std::vector<Variant>& bookmarks, const QString& field)
{
    std::vector<int32_t> values;
    for (const Variant& b : bookmarks) {
        // A row that cannot be read is left out (never the value of the row before it).
        try {
            cache->setBookmark(b);
            values.push_back(cache->Field(field).toLongOr(0));
        } catch (const Error&) {
            continue;   // the row is left out
        }
    }
    return values;
}

// The rows in the order they were selected (a selection made before the
// rows were read again: row order, last).
std::vector<Variant> inSelectionOrder(std::vector<Variant> rows, const std::vector<QString>& order)
{
    const auto rank = [&order](const Variant& b) { return std::find(order.begin(), order.end(), b.toText()) - order.begin(); };
    std::stable_sort(rows.begin(), rows.end(), [&](const Variant& a, const Variant& b) { return rank(a) < rank(b); });
    return rows;
}

}  // namespace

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
    if (!m_ctx->sheet)
        return {};
    if (!selected.empty())
        return fieldOfRows(m_ctx->sheet->Data(), selected, field);
    try {
        m_ctx->positionSheet(Bookmark());
        return {m_ctx->sheet->Data()->Field(field).toLongOr(0)};
    } catch (const Error&) {
        reportIgnoredError();
        return {};
    }
}

std::vector<Variant> QELGrid::selBookmarksInOrder() const
{
    return inSelectionOrder(SelBookmarks(), m_ctx->selectionOrder);
}

std::vector<int32_t> QELGrid::MakeDocIDArray()
{
    const std::vector<Variant> selected = selBookmarksInOrder();
    if (selected.empty() || !m_ctx->sheet)
        return {0};
    std::vector<int32_t> ids = fieldOfRows(m_ctx->sheet->Data(), selected, QStringLiteral("ID"));
    m_ctx->positionSheet(Bookmark());
    return ids;
}


// --- sorting ----------------------------------------------------------------------------------------------------------

// --- the footer (grid::GridFooterTotals) ---------------------------------------------------------------------------

bool QELGrid::ToggleFooter()
{
    return m_ctx->footer->ToggleFooter();
}

bool QELGrid::FooterShown() const
{
    return m_ctx->footer->FooterShown();
}

bool QELGrid::FooterRefresh(bool force)
{
    return m_ctx->footer->FooterRefresh(force);
}

grid::GridFooter* QELGrid::footer() const
{
    return m_ctx->footer->footer();
}

}  // namespace qel
