// The grid's answer to the look of its rows and cells: row flags of a full
// cache (invalid, deleted, added), the row being edited, the When script's
// lock, the style scripts of the list and of a cell (a style of the grid by
// name), the required mark and every other row in the alternate colour.
#include "components/dataserver/core/registry_names.h"
#include "client/grid/gridcellstyles.h"
#include "client/grid/qelgrid.h"

#include "client/document/cellstyles.h"
#include "client/document/docobject.h"
#include "client/grid/gridconst.h"
#include "client/grid/gridview.h"
#include "platform/error.h"

namespace qel {

using layout::CellInfo;
namespace cp = ds::cacheprop;

grid::GridCellStyles::GridCellStyles(QELGrid& grid, std::unique_ptr<Grid> side) : m_grid(grid), m_side(std::move(side))
{
}

grid::GridCellStyles::~GridCellStyles() = default;

void grid::GridCellStyles::setAlternateRows(bool on)
{
    m_alternateRows = on;
    m_grid.model()->setStyleHook([this](int row, int col) { return lookAt(row, col); });
    m_grid.GridCtrl()->viewport()->update();
}

void grid::GridCellStyles::setMultiRow(bool on)
{
    m_multiRow = on;
    m_grid.GridCtrl()->setWordWrap(on);
    if (QTableView* frozen = m_side->frozenView())
        frozen->setWordWrap(on);
    updateRowHeight();
}

void grid::GridCellStyles::updateRowHeight()
{
    const int height = grid::rowHeight(m_grid.GridCtrl()->fontMetrics(), m_multiRow ? grid::MultiRowLines : 1);
    m_grid.GridCtrl()->verticalHeader()->setDefaultSectionSize(height);
    if (QTableView* frozen = m_side->frozenView())
        frozen->verticalHeader()->setDefaultSectionSize(height);
}

void grid::GridCellStyles::followProgramRowStyle()
{
    // The document list of a sheet keeps its rows as they are.
    if (m_grid.objectName() == QLatin1String(grid::DocumentListName))
        return;
    const DocObjectPtr doc = m_grid.DocOB();
    const DocObjectPtr owner = doc->ScriptOB() ? doc->ScriptOB() : doc;
    setAlternateRows(owner->isAlternatingRowsFromDesign || cellstyle::CellStyles::program().alternatingRows());
}

QString grid::GridCellStyles::rowStyleAt(int row)
{
    if (!m_grid.SheetOB() || row < 0 || m_grid.model()->isAddNewRow(row))
        return QString();
    if (m_grid.rowCache) {
        // Only the row being edited is marked, and only while it fails its checks.
        if (m_side->rowEditActive() && row == m_side->viewRowOfEdit() && m_grid.rowEditData()
            && !m_grid.rowEditData()->Data()->GetProp(cp::RowValid).isTrue())
            return grid::stylename::Error;
        return QString();
    }
    if (!m_grid.FullCache())
        return QString();
    const ds::CachePtr cache = m_grid.SheetOB()->Data();
    const Variant bookmark = m_grid.model()->bookmarkAt(row);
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
    if (m_groupLink.isEmpty() || !m_grid.SheetOB() || row < 1 || row >= m_grid.model()->rowCount()
        || m_grid.model()->isAddNewRow(row))
        return false;
    const QString field = m_groupLink + QStringLiteral(".ID");
    const ds::CachePtr cache = m_grid.SheetOB()->Data();
    bool same = false;
    try {
        m_side->positionSheet(m_grid.model()->bookmarkAt(row));
        const Variant here = cache->Field(field);
        m_side->positionSheet(m_grid.model()->bookmarkAt(row - 1));
        const Variant above = cache->Field(field);
        same = !here.isNull() && !here.isEmpty() && here.toText() == above.toText();
    } catch (const Error&) {
        same = false;   // rows that cannot be read are not the same
    }
    m_side->positionSheet(m_grid.Bookmark());
    return same;
}

bool grid::GridCellStyles::groupRepeatLocked(int row, int col)
{
    const auto cell = grid::cellAt(m_grid, col);
    if (!cell || m_groupLink.isEmpty() || !cell->flag(CellInfo::SkipN1))
        return false;
    const std::optional<grid::CellLook> look = lookAt(row, col);
    return look && look->locked;
}

std::optional<grid::CellLook> grid::GridCellStyles::lookAt(int row, int col)
{
    const auto cell = grid::cellAt(m_grid, col);
    if (!cell || !m_grid.SheetOB())
        return std::nullopt;
    QString name = m_grid.GridCtrl()->rowStyle(row, [&] { return rowStyleAt(row); });
    // A style script names one of the grid's styles; the cell's wins over the list's.
    auto scripted = [&](const QString& script) {
        if (script.isEmpty())
            return;
        m_side->positionSheet(m_grid.model()->bookmarkAt(row));
        ScriptCall call;
        call.name = script;
        call.noError = true;
        call.noLog = true;
        try {
            const QString r = docEvaluateScript(*m_grid.DocOB(), call).toText();
            if (!r.isEmpty() && grid::lookOfStyle(r, m_colours, m_grid.palette()))
                name = r;
        } catch (const Error&) {
            qel::reportIgnoredError();
            // A style script that fails (its errors are quiet here) leaves the default style.
        }
        m_side->positionSheet(m_grid.Bookmark());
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
    if (cell->flag(CellInfo::Required) && (m_grid.DataChangedFlag() || m_grid.DocOB()->isChanged) && row == m_grid.Row()
        && m_grid.model()->stored(row, col).toText().isEmpty())
        name = grid::stylename::Error2;
    if (name.isEmpty() && m_alternateRows && row % 2 == 1)
        name = grid::stylename::EvenRow;
    if (name.isEmpty())
        return std::nullopt;
    return grid::lookOfStyle(name, m_colours, m_grid.palette());
}

}  // namespace qel
