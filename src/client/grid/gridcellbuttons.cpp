// The buttons of the grid's cells (F4; Shift+F4 with view): a date picker,
// the memo box, file and folder pickers, an address or document opened
// through the desktop, and the link, list and path pickers of their cells.
#include "client/grid/gridcellbuttons.h"

#include "client/document/cellvalue.h"
#include "client/document/docobject.h"
#include "client/grid/csvlist.h"
#include "client/grid/gridbutton.h"
#include "client/grid/gridconst.h"
#include "client/grid/gridpathpicker.h"
#include "client/grid/qelgrid.h"
#include "components/layout/cellinfo.h"
#include "platform/error.h"

#include <QtCore/QFileInfo>

namespace qel {

using layout::CellInfo;

grid::GridCellButtons::GridCellButtons(QELGrid& grid, std::unique_ptr<Grid> side) : m_grid(grid), m_side(std::move(side))
{
}

// ButtonClick uses this as its gate, so a type added here also needs its branch there, or the
// button does nothing.
bool grid::GridCellButtons::hasCellButton(int col) const
{
    const auto cell = grid::cellAt(m_grid, col);
    if (!cell)
        return false;
    switch (cell->tempCType()) {
    case celltype::Link:
    case celltype::MultiLink:
    case celltype::Memo:
    case celltype::FileName:
    case celltype::FolderName:
    case celltype::Address:
        return true;
    case celltype::Data:
        // Among plain data cells only dates have a button; ButtonClick relies on this and opens
        // the calendar for Data without testing again.
        return datatype::isDate(cell->dataType());
    case celltype::CsvList:
        return grid::csvNames(*cell).valid;
    case celltype::Structure:
        return grid::pathPicker() != nullptr;
    default:
        return false;
    }
}

// Sorts the click by the cell's current type. The order counts: forms, pickers and opening come
// first, then the memo, which may also be read when locked, and last the dialogs that always
// write. False also covers a cancelled dialog.
bool grid::GridCellButtons::ButtonClick(int col, bool view)
{
    Proc p(m_side->bug(), QStringLiteral("QELGrid.BG_ButtonClick"), Proc::LocalTop);
    return p.run(false, [&] {
        const auto cell = grid::cellAt(m_grid, col);
        const int row = m_grid.Row();
        // A click that comes while a link form is still being opened is dropped.
        if (!cell || row < 0 || m_grid.linkFormOpening())
            return false;
        const int type = cell->tempCType();
        // Shift+F4 on a link cell views its link; a sub-object cell's button opens its form.
        const bool linkCell = type == celltype::Link || type == celltype::LinkCombo || type == celltype::LinkDrop;
        // Stands before hasCellButton, which knows no LinkCombo or LinkDrop: those cells have no
        // button, yet their link can be viewed.
        if ((view && linkCell) || type == celltype::MultiLink)
            return m_grid.OpenLinkForm(col);
        if (!hasCellButton(col))
            return false;
        if (type == celltype::CsvList)
            return m_side->openListPicker(col, view);
        if (type == celltype::Structure)
            return !view && m_side->openPathPicker(col);
        // Viewing a file cell opens the file; without view the same cell goes on to the file
        // picker below.
        if (view && (type == celltype::Address || type == celltype::FileName))
            return OpenCellAddress(col);
        // The grid, its document and the cell must all allow the edit, and viewing never does.
        const bool editable = !view && !m_grid.Locked() && !m_grid.DocOB()->Locked() && cell->editable();
        const Variant stored = m_grid.model()->stored(row, col);
        const QString text = stored.isNull() || stored.isEmpty() ? QString() : stored.toText();
        switch (type) {
        case celltype::Link:
            // The linked register is chosen from its list.
            return m_grid.OpenDropDown(col);
        case celltype::Address:
            return OpenCellAddress(col);
        case celltype::Memo: {
            const bool readOnly = !editable;
            const auto edited = m_side->dialogs().editText(&m_grid, m_grid.columnCaption(col), text, readOnly,
                                                    cell->text(CellInfo::CellStyle).compare(QLatin1String("Fixed"),
                                                                                            Qt::CaseInsensitive) == 0);
            // Either way nothing is committed, so the click reports no change.
            if (!edited || readOnly)
                return false;
            return m_grid.commitCellValue(col, Variant(*edited));
        }
        default:
            break;
        }
        // All dialogs below end in a write, so a cell that cannot take one stops here.
        if (!editable)
            return false;
        if (type == celltype::Data) {
            const auto date = m_side->dialogs().pickDate(&m_grid, stored);
            // A cancelled dialog gives nullopt and skips the commit; the file and folder branches
            // work the same way.
            return date && m_grid.commitCellValue(col, *date);
        }
        if (type == celltype::FileName) {
            // With the folder "/docs", a stored "in/a.pdf" starts the picker in "/docs/in", and a
            // chosen "/docs/b.pdf" is stored as "b.pdf". An empty cell starts in the documents
            // folder.
            const QString full = grid::fullFileName(text, m_grid.DocumentsFolder);
            const QString start = full.isEmpty() ? m_grid.DocumentsFolder : QFileInfo(full).absolutePath();
            const auto chosen = m_side->dialogs().pickFile(&m_grid, start, full);
            return chosen && m_grid.commitCellValue(col, Variant(grid::storedFileName(*chosen, m_grid.DocumentsFolder)));
        }
        if (type == celltype::FolderName) {
            const auto chosen = m_side->dialogs().pickFolder(&m_grid, text.isEmpty() ? m_grid.DocumentsFolder : text);
            // Unlike a file, a folder is stored as chosen and not made relative to the documents
            // folder.
            return chosen && m_grid.commitCellValue(col, Variant(*chosen));
        }
        return false;
    });
}

bool grid::GridCellButtons::OpenCellAddress(int col)
{
    const int row = m_grid.Row();
    if (row < 0 || !grid::cellAt(m_grid, col))
        return false;
    // Works on the text the cell shows, where ButtonClick's dialogs start from the stored value.
    const grid::OpenTarget target = grid::openTargetOf(m_grid.model()->shownText(row, col), m_grid.DocumentsFolder);
    // Tested before None, which a refused target also has; otherwise the user would not be told
    // the reason.
    if (target.refused) {
        m_side->setStatus(target.refusal);
        m_side->dialogs().refuse(&m_grid, target.refusal);
        return false;
    }
    if (target.kind == grid::OpenTarget::None)
        return false;
    // Only documents need the user's consent; an address goes straight to the desktop.
    if (target.kind == grid::OpenTarget::Document && !m_side->dialogs().confirmOpen(&m_grid, target.path))
        return false;
    return m_side->dialogs().openWithDesktop(target.url);
}

}  // namespace qel
