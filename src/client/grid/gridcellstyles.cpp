// The grid's answer to the look of its rows and cells: row flags of a full
// cache (invalid, deleted, added), the row being edited, the When script's
// lock, the style scripts of the list and of a cell (a style of the grid by
// name), the required mark and every other row in the alternate colour.
#include "components/dataserver/core/registry_names.h"
#include "client/grid/gridcellstyles.h"
#include "client/grid/gridcolumns.h"
#include "client/grid/qelgrid.h"

#include "client/document/cellstyles.h"
#include "client/document/docobject.h"
#include "client/grid/gridconst.h"
#include "client/grid/gridview.h"
#include "platform/error.h"

namespace qel {

using layout::CellInfo;
namespace cp = ds::cacheprop;

grid::GridCellStyles::GridCellStyles(GridContext& ctx) : m_ctx(ctx), m_grid(ctx.face) {}

void grid::GridCellStyles::setAlternateRows(bool on)
{
    m_alternateRows = on;
    m_ctx.model->setStyleHook([this](int row, int col) { return lookAt(row, col); });
    m_ctx.view->viewport()->update();
}

void grid::GridCellStyles::setMultiRow(bool on)
{
    m_multiRow = on;
    m_ctx.view->setWordWrap(on);
    if (QTableView* frozen = m_ctx.columns->frozenView())
        frozen->setWordWrap(on);
    updateRowHeight();
}

void grid::GridCellStyles::updateRowHeight()
{
    const int height = grid::rowHeight(m_ctx.view->fontMetrics(), m_multiRow ? grid::MultiRowLines : 1);
    m_ctx.view->verticalHeader()->setDefaultSectionSize(height);
    if (QTableView* frozen = m_ctx.columns->frozenView())
        frozen->verticalHeader()->setDefaultSectionSize(height);
}

void grid::GridCellStyles::followProgramRowStyle()
{
    // The document list of a sheet keeps its rows as they are.
    if (m_grid.objectName() == QLatin1String(grid::DocumentListName))
        return;
    const DocObjectPtr owner = m_ctx.doc->ScriptOB() ? m_ctx.doc->ScriptOB() : m_ctx.doc;
    setAlternateRows(owner->isAlternatingRowsFromDesign || cellstyle::CellStyles::program().alternatingRows());
}

QString grid::GridCellStyles::rowStyleAt(int row)
{
    if (!m_ctx.sheet || row < 0 || m_ctx.model->isAddNewRow(row))
        return QString();
    if (m_grid.rowCache) {
        // Only the row being edited is marked, and only while it fails its checks.
        if (m_ctx.rowEditActive && row == m_ctx.viewRowOfEdit() && m_ctx.rowEdit
            && !m_ctx.rowEdit->Data()->GetProp(cp::RowValid).isTrue())
            return grid::stylename::Error;
        return QString();
    }
    if (!m_ctx.fullCache)
        return QString();
    const ds::CachePtr cache = m_ctx.sheet->Data();
    const Variant bookmark = m_ctx.model->bookmarkAt(row);
    Variant saved;
    grid::RowState state;
    try {
        if (!cache->isBOF() && !cache->isEOF())
            saved = cache->Bookmark();
        cache->setBookmark(bookmark);
        state.valid = cache->GetProp(cp::RowValid).isTrue();
        state.deleted = cache->GetProp(cp::Deleted).isTrue();
        state.added = cache->GetProp(cp::NewRow).isTrue();
        const Variant when = cache->Field(QLatin1String(grid::pseudo::When));
        state.whenFalse = when.kind() == Variant::Kind::Boolean && !when.isTrue();
    } catch (const Error&) {
        state = grid::RowState();   // a row that cannot be read is painted plain
    }
    try {
        if (!saved.isEmpty())
            cache->setBookmark(saved);
    } catch (const Error&) {
        reportIgnoredError();
    }
    return grid::rowStyleName(state);
}

bool grid::GridCellStyles::sameGroupAsAbove(int row) const
{
    if (m_groupLink.isEmpty() || !m_ctx.sheet || row < 1 || row >= m_ctx.model->rowCount()
        || m_ctx.model->isAddNewRow(row))
        return false;
    const QString field = m_groupLink + QStringLiteral(".ID");
    const ds::CachePtr cache = m_ctx.sheet->Data();
    bool same = false;
    try {
        m_ctx.positionSheet(m_ctx.model->bookmarkAt(row));
        const Variant here = cache->Field(field);
        m_ctx.positionSheet(m_ctx.model->bookmarkAt(row - 1));
        const Variant above = cache->Field(field);
        same = !here.isNull() && !here.isEmpty() && here.toText() == above.toText();
    } catch (const Error&) {
        same = false;   // rows that cannot be read are not the same
    }
    m_ctx.positionSheet(m_grid.Bookmark());
    return same;
}

bool grid::GridCellStyles::groupRepeatLocked(int row, int col)
{
    const auto cell = m_ctx.cellAt(col);
    if (!cell || m_groupLink.isEmpty() || !cell->flag(CellInfo::SkipN1))
        return false;
    const std::optional<grid::CellLook> look = lookAt(row, col);
    return look && look->locked;
}

std::optional<grid::CellLook> grid::GridCellStyles::lookAt(int row, int col)
{
    const auto cell = m_ctx.cellAt(col);
    if (!cell || !m_ctx.sheet)
        return std::nullopt;
    QString name = m_grid.GridCtrl()->rowStyle(row, [&] { return rowStyleAt(row); });
    // A style script names one of the grid's styles; the cell's wins over the list's.
    auto scripted = [&](const QString& script) {
        if (script.isEmpty())
            return;
        m_ctx.positionSheet(m_ctx.model->bookmarkAt(row));
        ScriptCall call;
        call.name = script;
        call.noError = true;
        call.noLog = true;
        try {
            const QString r = docEvaluateScript(*m_ctx.doc, call).toText();
            if (!r.isEmpty() && grid::lookOfStyle(r, m_ctx.colours, m_grid.palette()))
                name = r;
        } catch (const Error&) {
            qel::reportIgnoredError();
            // A style script that fails (its errors are quiet here) leaves the default style.
        }
        m_ctx.positionSheet(m_grid.Bookmark());
    };
    scripted(m_grid.OnGetStyle);
    scripted(cell->text(CellInfo::OnGetStyle));
    // A value repeated in the rows of one group shows on the group's first row only
    // (a cell a style already colours keeps its value).
    // Hidden, it is locked too: a value that shows on the group's first row is edited there.
    if (name.isEmpty() && cell->flag(CellInfo::SkipN1) && sameGroupAsAbove(row)) {
        const QColor face = m_grid.palette().color(QPalette::Button);
        grid::CellLook look{face, face};
        look.locked = true;
        return look;
    }
    // The required mark while the row has changes.
    if (cell->flag(CellInfo::Required) && (m_ctx.dataChanged || m_ctx.doc->isChanged) && row == m_grid.Row()
        && m_ctx.model->stored(row, col).toText().isEmpty())
        name = grid::stylename::Error2;
    if (name.isEmpty() && m_alternateRows && row % 2 == 1)
        name = grid::stylename::EvenRow;
    if (name.isEmpty())
        return std::nullopt;
    return grid::lookOfStyle(name, m_ctx.colours, m_grid.palette());
}

}  // namespace qel
