// The grid's look-up lists: which list a column offers, the drop-down under
// the current cell and what a choice writes.
#include "client/grid/qelgrid.h"

#include "client/document/cellvalue.h"
#include "client/document/docobject.h"
#include "client/grid/csvlist.h"
#include "client/grid/gridconst.h"
#include "client/grid/gridpathpicker.h"
#include "client/grid/gridview.h"
#include "components/layout/cellinfo.h"
#include "components/layout/linkinfo.h"
#include "platform/error.h"

#include <QtCore/QFileInfo>
#include <QtWidgets/QTableView>

namespace qel {

using layout::CellInfo;

std::optional<grid::ValueList> QELGrid::valueListOf(int col)
{
    const auto cell = cellAt(col);
    if (!cell)
        return std::nullopt;
    switch (cell->tempCType()) {
    case celltype::YesNo:
        // A locked grid shows Yes and No but offers no list.
        if (m_locked)
            return std::nullopt;
        return grid::ValueList::yesNo();
    case celltype::Select: {
        if (const QString script = cell->text(CellInfo::Script); !script.isEmpty()) {
            // The script leaves its list in ListValues and answers whether it made one.
            const bool made = runScript(script).isTrue();
            cell->setSlot(CellInfo::ScriptResult, Variant(made));
            if (made)
                if (auto list = grid::ValueList::fromArray(cell->slot(CellInfo::ListValues)))
                    return list;
        } else if (const auto items = cell->listItems(); items && items->count() > 0) {
            cell->setSlot(CellInfo::ScriptResult, Variant(true));
            return grid::ValueList::fromItems(*items);
        }
        // Neither a script's list nor a fixed one: a plain cell from now on.
        cell->setSlot(CellInfo::TempCType, Variant(celltype::Data));
        return grid::ValueList();
    }
    default:
        return std::nullopt;
    }
}

grid::LinkSource QELGrid::linkSourceOf(int col) const
{
    const auto cell = cellAt(col);
    if (!cell)
        return {};
    const int type = cell->tempCType();
    if (type != celltype::Link && type != celltype::LinkCombo && type != celltype::LinkDrop)
        return {};
    const ds::CachePtr data = m_sheet ? m_sheet->Data() : nullptr;
    return grid::linkSourceOf(*cell, [&](const QString& name) {
        grid::LinkedField f;
        if (!data)
            return f;
        const int i = data->fieldIndex(name);
        if (i < 0)
            return f;
        const ds::FieldDef& def = data->fieldDefs()[std::size_t(i)];
        f.objectType = def.linkedType;
        f.keyColumn = def.linkColumn;
        return f;
    });
}

bool QELGrid::hasDropDown(int col) const
{
    const auto cell = cellAt(col);
    if (!cell)
        return false;
    const int type = cell->tempCType();
    if (type == celltype::YesNo)
        return !m_locked;
    return type == celltype::Select || linkSourceOf(col).valid;
}

bool QELGrid::beginLookupEdit(int col)
{
    // A look-up may write cells that are paths through links.
    m_lookupChoosing = true;
    const bool may = beginCellEdit(col, 0);
    m_lookupChoosing = false;
    return may;
}

bool QELGrid::DropOpen() const
{
    return m_drop && m_drop->isVisible();
}

bool QELGrid::OpenDropDown(int col)
{
    static const QString source = QStringLiteral("QELGrid.DD_DropDownOpen");
    Proc p(m_bug, source, Proc::LocalTop);
    return p.run(false, [&] {
        if (col < 0)
            col = Col();
        const int row = Row();
        const auto cell = cellAt(col);
        if (!cell || row < 0 || m_locked || m_doc->Locked())
            return false;
        std::optional<grid::ValueList> values = valueListOf(col);
        std::unique_ptr<grid::LinkList> links;
        if (!values) {
            const grid::LinkSource link = linkSourceOf(col);
            if (!link.valid)
                return false;
            links = grid::LinkList::open(m_sheet->Data(), link);
            if (!links)
                return false;
        }
        // The cell must take a value before its list opens.
        if (!beginLookupEdit(col))
            return false;
        if (!m_drop) {
            m_drop = new grid::DropDown(this);
            connect(m_drop, &grid::DropDown::chosen, this, [this](int chosenRow) {
                const int c = m_dropColumn;
                m_drop->hide();
                chooseDropRow(c, chosenRow);
                m_view->setFocus();
            });
            connect(m_drop, &grid::DropDown::searchRefused, this, [this](const QString& reason) {
                setStatus(reason);
                docBeep();
            });
        }
        int current = -1;
        const Variant stored = m_model->stored(row, col);
        if (values) {
            current = values->indexOfValue(stored);
            m_drop->model().setValueList(std::move(*values));
        } else {
            const grid::LinkSource link = linkSourceOf(col);
            Variant id;
            try {
                positionSheet(Bookmark());
                if (Bookmark().isNull() == false)
                    id = m_sheet->Data()->Field(link.keyField);
            } catch (const Error&) {
            }
            current = links->rowOfId(id);
            m_drop->model().setLinkList(std::move(links));
        }
        m_dropColumn = col;
        const QRect rect = m_view->visualRect(m_model->index(row, col));
        const QPoint topLeft = m_view->viewport()->mapToGlobal(rect.topLeft());
        m_drop->popup(QRect(topLeft, rect.size()), current);
        return true;
    });
}

bool QELGrid::chooseDropRow(int col, int row)
{
    const auto cell = cellAt(col);
    if (!cell || !m_drop || row < 0 || row >= m_drop->model().rowCount())
        return false;
    if (const grid::ValueList* values = m_drop->model().valueList())
        return commitCellValue(col, values->at(row).value);
    grid::LinkList* links = m_drop->model().linkList();
    return links && chooseLinkId(col, links->idAt(row));
}

// --- cell buttons ------------------------------------------------------------------------------------------------

bool QELGrid::hasCellButton(int col) const
{
    const auto cell = cellAt(col);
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
        return datatype::isDate(cell->dataType());
    case celltype::CsvList:
        return grid::csvNames(*cell).valid;
    case celltype::Structure:
        return grid::pathPicker() != nullptr;
    default:
        return false;
    }
}

bool QELGrid::ButtonClick(int col, bool view)
{
    static const QString source = QStringLiteral("QELGrid.BG_ButtonClick");
    Proc p(m_bug, source, Proc::LocalTop);
    return p.run(false, [&] {
        const auto cell = cellAt(col);
        const int row = Row();
        if (!cell || row < 0 || linkFormOpening())
            return false;
        const int type = cell->tempCType();
        // Shift+F4 on a link cell views its link; a sub-object cell's button opens its form.
        const bool linkCell = type == celltype::Link || type == celltype::LinkCombo || type == celltype::LinkDrop;
        if ((view && linkCell) || type == celltype::MultiLink)
            return OpenLinkForm(col);
        if (!hasCellButton(col))
            return false;
        if (type == celltype::CsvList)
            return OpenListPicker(col, view);
        if (type == celltype::Structure)
            return !view && OpenPathPicker(col);
        if (view && (type == celltype::Address || type == celltype::FileName))
            return OpenCellAddress(col);
        const bool editable = !view && !m_locked && !m_doc->Locked() && cell->editable();
        const Variant stored = m_model->stored(row, col);
        const QString text = stored.isNull() || stored.isEmpty() ? QString() : stored.toText();
        switch (type) {
        case celltype::Link:
            // The linked register is chosen from its list.
            return OpenDropDown(col);
        case celltype::Address:
            return OpenCellAddress(col);
        case celltype::Memo: {
            const bool readOnly = !editable;
            const auto edited = m_dialogs->editText(this, columnCaption(col), text, readOnly,
                                                    cell->text(CellInfo::CellStyle).compare(QLatin1String("Fixed"),
                                                                                            Qt::CaseInsensitive) == 0);
            if (!edited || readOnly)
                return false;
            return commitCellValue(col, Variant(*edited));
        }
        default:
            break;
        }
        if (!editable)
            return false;
        if (type == celltype::Data) {
            const auto date = m_dialogs->pickDate(this, stored);
            return date && commitCellValue(col, *date);
        }
        if (type == celltype::FileName) {
            const QString full = grid::fullFileName(text, DocumentsFolder);
            const QString start = full.isEmpty() ? DocumentsFolder : QFileInfo(full).absolutePath();
            const auto chosen = m_dialogs->pickFile(this, start, full);
            return chosen && commitCellValue(col, Variant(grid::storedFileName(*chosen, DocumentsFolder)));
        }
        if (type == celltype::FolderName) {
            const auto chosen = m_dialogs->pickFolder(this, text.isEmpty() ? DocumentsFolder : text);
            return chosen && commitCellValue(col, Variant(*chosen));
        }
        return false;
    });
}

bool QELGrid::OpenCellAddress(int col)
{
    const int row = Row();
    if (row < 0 || !cellAt(col))
        return false;
    const grid::OpenTarget target = grid::openTargetOf(m_model->shownText(row, col), DocumentsFolder);
    if (target.refused) {
        setStatus(target.refusal);
        m_dialogs->refuse(this, target.refusal);
        return false;
    }
    if (target.kind == grid::OpenTarget::None)
        return false;
    if (target.kind == grid::OpenTarget::Document && !m_dialogs->confirmOpen(this, target.path))
        return false;
    return m_dialogs->openWithDesktop(target.url);
}

}  // namespace qel
