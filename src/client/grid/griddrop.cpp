// The grid's look-up lists: which list a column offers, the drop-down under
// the current cell and what a choice writes.
#include "client/grid/qelgrid.h"

#include "client/document/cellvalue.h"
#include "client/document/docobject.h"
#include "client/document/forminfo.h"
#include "client/grid/csvlist.h"
#include "client/grid/gridconst.h"
#include "client/grid/gridlinkform.h"
#include "client/grid/gridpathpicker.h"
#include "client/grid/gridview.h"
#include "components/layout/cellinfo.h"
#include "components/layout/linkinfo.h"
#include "platform/error.h"
#include "shared/uistrings.h"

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
            initProxies(col);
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
        if (!grid::listsOwnRows(*cell))
            return std::nullopt;
        // The texts the column's rows already hold.
        QStringList texts;
        for (int r = 0; r < m_model->rowCount(); ++r)
            texts << m_model->shownText(r, col);
        return grid::ValueList::distinctTexts(texts);
    }
}

int32_t QELGrid::currentRowId()
{
    try {
        const Variant bookmark = m_newRowAdded ? m_newRowBookmark : Bookmark();
        if (bookmark.isNull() || bookmark.isEmpty())
            return 0;
        positionSheet(bookmark);
        return m_sheet->Data()->Field(QStringLiteral("ID")).toLongOr(0);
    } catch (const Error&) {
        reportIgnoredError();   // a row without an ID links nothing
        return 0;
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
        f.subObject = def.link == ds::LinkKind::Rows;
        return f;
    });
}

grid::LinkSource QELGrid::linkTableSourceOf(int col) const
{
    const auto cell = cellAt(col);
    if (!cell || cell->tempCType() != celltype::LinkTable)
        return {};
    const ds::CachePtr data = m_sheet ? m_sheet->Data() : nullptr;
    return grid::linkTableSourceOf(*cell, [&](const QString& path) {
        // The structure answers for the path; the layout's text never reaches a statement.
        if (!data)
            return QString();
        try {
            const ds::ParamsPtr params = ds::IQELParamsImpl::create();
            params->setItem(QStringLiteral("Field"), path);
            return data->CallMethod(ds::cachemethod::LinkedTableName, params, Variant()).toText();
        } catch (const Error&) {
            reportIgnoredError();
            return QString();
        }
    });
}

grid::LinkSource QELGrid::lookupSourceOf(int col) const
{
    const grid::LinkSource link = linkSourceOf(col);
    return link.valid ? link : linkTableSourceOf(col);
}

std::unique_ptr<grid::LinkList> QELGrid::linkListOf(int col)
{
    const auto cell = cellAt(col);
    grid::LinkSource link = lookupSourceOf(col);
    if (!cell || !link.valid || !m_sheet || !m_sheet->Data())
        return nullptr;
    const bool linkTable = cell->tempCType() == celltype::LinkTable;
    // A link path's rows are kept to the cell's input filter and link filter.
    if (linkTable || cell->expr().contains(QLatin1Char('.')))
        link.filter = m_doc->GetCombinedLinkFilter(cell);
    if (!link.ownerColumn.isEmpty()) {
        // A sub-object's rows: those of the current row only (the column
        // is the structure's, the ID a number; a new row has none saved).
        const QString own = link.ownerColumn + QStringLiteral(" = ") + QString::number(currentRowId());
        link.filter = link.filter.isEmpty() ? own : QLatin1Char('(') + link.filter + QStringLiteral(") AND ") + own;
    }
    // Read again when the cell asks (marked Stale by the design or the
    // edit chain), for a cell marked Refresh at every opening, and after the
    // archive options changed (the window's form reads them again with the
    // archive condition asked below, which ends the mark).
    const bool reread = cell->flag(CellInfo::Stale) || cell->flag(CellInfo::Refresh)
                        || (!linkTable && m_doc->FInfo() && FormInfo::archiveSettingsStale());
    std::unique_ptr<grid::LinkList> list = m_lookupLists.rows(
        col, link, m_sheet->Data(), reread,
        linkTable ? grid::LinkListStore::ArchiveFilter()
                  : grid::LinkListStore::ArchiveFilter(
                        [this](const QString& type) { return m_doc->GetArchiveFilter(type, QString()); }));
    if (list && cell->text(CellInfo::Script).isEmpty())
        cell->setSlot(CellInfo::Stale, Variant(false));
    if (list)
        list->setSearchDataType(grid::lookupDataType(cell->dataType(), link.shownField));
    return list;
}

bool QELGrid::hasDropDown(int col) const
{
    const auto cell = cellAt(col);
    if (!cell)
        return false;
    const int type = cell->tempCType();
    if (type == celltype::YesNo)
        return !m_locked;
    return type == celltype::Select || lookupSourceOf(col).valid || grid::listsOwnRows(*cell);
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

bool QELGrid::OpenDropDown(int col, const QString& typed)
{
    Proc p(m_bug, QStringLiteral("QELGrid.DD_DropDownOpen"), Proc::LocalTop);
    return p.run(false, [&] {
        if (col < 0)
            col = Col();
        const auto cell = cellAt(col);
        if (!cell || Row() < 0 || m_locked || m_doc->Locked())
            return false;
        std::optional<grid::ValueList> values = valueListOf(col);
        std::unique_ptr<grid::LinkList> links;
        if (!values) {
            links = linkListOf(col);
            if (!links)
                return false;
        }
        // The cell must take a value before its list opens (on the add-new
        // row that starts the new row, which is then the current one).
        if (!beginLookupEdit(col))
            return false;
        const int row = Row();
        if (!m_drop) {
            m_drop = new grid::DropDown(this);
            connect(m_drop, &grid::DropDown::chosen, this, [this](int chosenRow) {
                const int c = m_dropColumn;
                m_dropHandedOn = true;
                m_drop->hide();
                m_dropHandedOn = false;
                chooseDropRow(c, chosenRow);
                m_view->setFocus();
            });
            connect(m_drop, &grid::DropDown::unmatched, this, [this](const QString& text) {
                m_dropHandedOn = true;
                unmatchedLookupText(m_dropColumn, text);
                m_dropHandedOn = false;
            });
            connect(m_drop, &grid::DropDown::closed, this, [this] { dropDownClosed(); });
            connect(m_drop, &grid::DropDown::searchRefused, this, [this](const QString& reason) {
                setStatus(reason);
                docBeep();
            });
        }
        int current = -1;
        if (values) {
            current = values->indexOfValue(m_model->stored(row, col));
            m_drop->model().setValueList(std::move(*values));
        } else {
            current = links->rowOfId(linkedIdOf(col));
            m_drop->model().setLinkList(std::move(links));
        }
        m_dropColumn = col;
        const QRect rect = m_view->visualRect(m_model->index(row, col));
        const QPoint topLeft = m_view->viewport()->mapToGlobal(rect.topLeft());
        m_drop->popup(QRect(topLeft, rect.size()), current);
        if (!typed.isEmpty())
            m_drop->typeText(typed);
        return true;
    });
}

void QELGrid::dropDownClosed()
{
    // A Tab or Enter that opened the list moves nothing once it is closed.
    m_cellMoveDirection = grid::move::None;
    if (m_dropHandedOn)
        return;   // the choice (or the quick find, the link form) writes and ends the edit
    // Closed without a choice (Esc, a click elsewhere): nothing written, also
    // on the add-new row; the next edit of the cell runs its checks again.
    endCellEdit(m_dropColumn);
}

Variant QELGrid::linkedIdOf(int col)
{
    const grid::LinkSource link = lookupSourceOf(col);
    if (!link.valid || link.keyField.isEmpty() || Row() < 0)
        return Variant();
    try {
        // The row being edited holds the latest choice (a field of the
        // list's query alone is read from the list's row).
        if (rowCache && m_rowEditActive && m_rowEdit && m_rowEdit->Data()->fieldIndex(link.keyField) >= 0)
            return m_rowEdit->Data()->Field(link.keyField);
        const Variant bookmark = m_newRowAdded ? m_newRowBookmark : Bookmark();
        if (bookmark.isNull() || bookmark.isEmpty())
            return Variant();
        positionSheet(bookmark);
        return m_sheet->Data()->Field(link.keyField);
    } catch (const Error&) {
        reportIgnoredError();   // a new row links to nothing yet
        return Variant();
    }
}

bool QELGrid::typesIntoLookup(int col) const
{
    const auto cell = cellAt(col);
    if (!cell || m_locked || !cell->editable())
        return false;
    return lookupSourceOf(col).valid || grid::listsOwnRows(*cell);
}

bool QELGrid::unmatchedLookupText(int col, const QString& typed)
{
    const auto cell = cellAt(col);
    const QString text = typed.trimmed();
    if (!cell || text.isEmpty())
        return false;
    // Just after a choice from the cell's form: refused, no second look-up.
    if (m_suppressLookup) {
        m_suppressLookup = false;
        docBeep();
        return false;
    }
    const int type = cell->tempCType();
    // A quick-search cell hands the text to the quick find, a cell with a
    // link form opens its form; the cell keeps its value until either answers.
    if (type == celltype::LinkDrop && quickFindPossible(col)) {
        if (m_drop)
            m_drop->hide();
        return InvokeQFind(false, text);
    }
    if ((type == celltype::Link || type == celltype::LinkCombo || type == celltype::LinkDrop) && hasLinkForm(*cell)) {
        if (m_drop)
            m_drop->hide();
        m_lookupChosen = true;   // started from typing: the form offers the input filter's rows
        return OpenLinkForm(col, false, text);
    }
    // Otherwise the list stays open on the text, with the reason.
    setStatus(UIStrings::GetUIString(grid::textid::NotInList));
    Q_EMIT CellError(col, m_status);
    docBeep();
    return false;
}

void QELGrid::startLinkFormAt(grid::CellLinkRequest& request, const QString& typed)
{
    const std::unique_ptr<grid::LinkList> list = linkListOf(request.col);
    request.chosenId = list ? list->idAtOrAfter(typed.trimmed()) : 0;
    request.idList = request.chosenId != 0 ? QString::number(request.chosenId) : QString();
}

bool QELGrid::chooseDropRow(int col, int row)
{
    const auto cell = cellAt(col);
    if (!cell || !m_drop || row < 0 || row >= m_drop->model().listCount())
        return false;
    if (const grid::ValueList* values = m_drop->model().valueList())
        return commitCellValue(col, values->at(row).value);
    grid::LinkList* links = m_drop->model().linkList();
    if (!links)
        return false;
    if (cell->tempCType() == celltype::LinkTable)
        return chooseLinkTableRow(col, links->idAt(row), links->textAt(row));
    return chooseLinkId(col, links->idAt(row));
}

bool QELGrid::chooseLinkTableRow(int col, const Variant& id, const QString& text)
{
    Proc p(m_bug, QStringLiteral("QELGrid.BG_AfterColUpdate"), Proc::LocalTop);
    p.setErrorAction(action::Quiet);
    return p.run(false, [&] {
        if (id.isEmpty() || id.isNull() || !beginLookupEdit(col))
            return false;
        // The row carries the choice as pseudo-fields; the row save turns
        // them into the link table's statements.
        const QString field = m_model->columns()[std::size_t(col)].field;
        const ds::CachePtr data = rowData();
        if (!rowCache)
            positionSheet(m_newRowAdded ? m_newRowBookmark : Bookmark());
        const QString changed = QLatin1String(grid::pseudo::LinkChanged) + field;
        try {
            data->setField(QLatin1String(grid::pseudo::LinkText) + field, Variant(text));
            data->setField(QLatin1String(grid::pseudo::LinkId) + field, Variant(int(id.toLongOr(0))));
            data->setField(changed, Variant(true));
        } catch (const Error& e) {
            // No field to carry the choice (a link-table cell needs its ValueFilterField).
            m_cellError = e.description();
            setStatus(m_cellError);
            Q_EMIT CellError(col, m_cellError);
            docBeep();
            return false;
        }
        if (!writeCell(col, Variant(text))) {
            data->setField(changed, Variant());
            return false;
        }
        m_linkIdList = id.toText();
        return true;
    });
}

// --- the script context of a cell --------------------------------------------------------------------------------

void QELGrid::initProxies(int col, bool asButton)
{
    try {
        if (col < 0)
            col = Col();
        const auto cell = cellAt(col);
        const DocObjectPtr owner = m_doc->ScriptOB() ? m_doc->ScriptOB() : m_doc;
        ScriptCellContext& context = owner->scriptCell();
        if (asButton) {
            context.buttonCell = cell;
            return;
        }
        context.cell = cell;
        const int row = Row();
        if (!cell || row < 0) {
            context.editKind = cell ? cell->tempCType() : 0;
            context.text.clear();
            context.linkText.clear();
            context.value = Variant();
            return;
        }
        const QString text = col == Col() ? Text() : m_model->shownText(row, col);
        context.editKind = cell->tempCType();
        context.text = text;
        context.linkText = m_linkIdList;
        context.value = cellScriptValue(col, text);
    } catch (const Error&) {
        reportIgnoredError();   // the script runs with what was filled in
    }
}

Variant QELGrid::cellScriptValue(int col, const QString& text)
{
    const auto cell = cellAt(col);
    switch (cell->tempCType()) {
    case celltype::Link:
    case celltype::LinkCombo:
    case celltype::LinkDrop:
        // The linked record's ID (a cell without a register: its text).
        if (linkSourceOf(col).valid)
            return linkedIdOf(col);
        return Variant(text);
    case celltype::Select:
        return m_model->stored(Row(), col);
    case celltype::Structure:
        return Variant(storedTextOf(col, text));   // the identifier behind the shown text
    case celltype::YesNo:
        return Variant(m_model->stored(Row(), col).isTrue());
    default:
        return Variant(text);
    }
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
    Proc p(m_bug, QStringLiteral("QELGrid.BG_ButtonClick"), Proc::LocalTop);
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
