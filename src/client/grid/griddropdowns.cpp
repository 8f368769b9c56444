// The grid's look-up lists: which list a column offers, the drop-down under
// the current cell and what a choice writes.
#include "client/grid/griddropdowns.h"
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

grid::GridDropDowns::GridDropDowns(QELGrid& grid, std::unique_ptr<Grid> side) : m_grid(grid), m_side(std::move(side)) {}

grid::GridDropDowns::~GridDropDowns() = default;

std::optional<grid::ValueList> grid::GridDropDowns::valueListOf(int col)
{
    const auto cell = cellAt(m_grid, col);
    if (!cell)
        return std::nullopt;
    switch (cell->tempCType()) {
    case celltype::YesNo:
        // A locked grid shows Yes and No but offers no list.
        if (m_grid.Locked())
            return std::nullopt;
        return grid::ValueList::yesNo();
    case celltype::Select: {
        if (const QString script = cell->text(CellInfo::Script); !script.isEmpty()) {
            // The script leaves its list in ListValues and answers whether it made one.
            initProxies(col);
            const bool made = m_side->runScript(script).isTrue();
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
        for (int r = 0; r < m_grid.model()->rowCount(); ++r)
            texts << m_grid.model()->shownText(r, col);
        return grid::ValueList::distinctTexts(texts);
    }
}

int32_t grid::GridDropDowns::currentRowId()
{
    try {
        const Variant bookmark = m_side->editedRowBookmark();
        if (bookmark.isNull() || bookmark.isEmpty())
            return 0;
        m_side->positionSheet(bookmark);
        return m_grid.SheetOB()->Data()->Field(QStringLiteral("ID")).toLongOr(0);
    } catch (const Error&) {
        reportIgnoredError();   // a row without an ID links nothing
        return 0;
    }
}

grid::LinkSource grid::GridDropDowns::linkSourceOf(int col) const
{
    const auto cell = cellAt(m_grid, col);
    if (!cell)
        return {};
    const int type = cell->tempCType();
    if (type != celltype::Link && type != celltype::LinkCombo && type != celltype::LinkDrop)
        return {};
    const ds::CachePtr data = m_grid.SheetOB() ? m_grid.SheetOB()->Data() : nullptr;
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

grid::LinkSource grid::GridDropDowns::linkTableSourceOf(int col) const
{
    const auto cell = cellAt(m_grid, col);
    if (!cell || cell->tempCType() != celltype::LinkTable)
        return {};
    const ds::CachePtr data = m_grid.SheetOB() ? m_grid.SheetOB()->Data() : nullptr;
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

grid::LinkSource grid::GridDropDowns::lookupSourceOf(int col) const
{
    const grid::LinkSource link = linkSourceOf(col);
    return link.valid ? link : linkTableSourceOf(col);
}

std::unique_ptr<grid::LinkList> grid::GridDropDowns::linkListOf(int col)
{
    const auto cell = cellAt(m_grid, col);
    grid::LinkSource link = lookupSourceOf(col);
    if (!cell || !link.valid || !m_grid.SheetOB() || !m_grid.SheetOB()->Data())
        return nullptr;
    const bool linkTable = cell->tempCType() == celltype::LinkTable;
    // A link path's rows are kept to the cell's input filter and link filter.
    if (linkTable || cell->expr().contains(QLatin1Char('.')))
        link.filter = m_grid.DocOB()->GetCombinedLinkFilter(cell);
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
                        || (!linkTable && m_grid.DocOB()->FInfo() && FormInfo::archiveSettingsStale());
    std::unique_ptr<grid::LinkList> list = m_lookupLists.rows(
        col, link, m_grid.SheetOB()->Data(), reread,
        linkTable ? grid::LinkListStore::ArchiveFilter()
                  : grid::LinkListStore::ArchiveFilter(
                      [this](const QString& type) { return m_grid.DocOB()->GetArchiveFilter(type, QString()); }));
    if (list && cell->text(CellInfo::Script).isEmpty())
        cell->setSlot(CellInfo::Stale, Variant(false));
    if (list)
        list->setSearchDataType(grid::lookupDataType(cell->dataType(), link.shownField));
    return list;
}

bool grid::GridDropDowns::hasDropDown(int col) const
{
    const auto cell = cellAt(m_grid, col);
    if (!cell)
        return false;
    const int type = cell->tempCType();
    if (type == celltype::YesNo)
        return !m_grid.Locked();
    return type == celltype::Select || lookupSourceOf(col).valid || grid::listsOwnRows(*cell);
}

bool grid::GridDropDowns::beginLookupEdit(int col)
{
    // A look-up may write cells that are paths through links.
    m_lookupChoosing = true;
    const bool may = m_grid.beginCellEdit(col, 0);
    m_lookupChoosing = false;
    return may;
}

bool grid::GridDropDowns::DropOpen() const
{
    return m_drop && m_drop->isVisible();
}

bool grid::GridDropDowns::OpenDropDown(int col, const QString& typed)
{
    Proc p(m_side->bug(), QStringLiteral("QELGrid.DD_DropDownOpen"), Proc::LocalTop);
    return p.run(false, [&] {
        if (col < 0)
            col = m_grid.Col();
        const auto cell = cellAt(m_grid, col);
        if (!cell || m_grid.Row() < 0 || m_grid.Locked() || m_grid.DocOB()->Locked())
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
        const int row = m_grid.Row();
        if (!m_drop) {
            m_drop = new grid::DropDown(&m_grid);
            QObject::connect(m_drop, &grid::DropDown::chosen, &m_grid, [this](int chosenRow) {
                const int c = m_dropColumn;
                m_dropHandedOn = true;
                m_drop->hide();
                m_dropHandedOn = false;
                chooseDropRow(c, chosenRow);
                m_grid.GridCtrl()->setFocus();
            });
            QObject::connect(m_drop, &grid::DropDown::unmatched, &m_grid, [this](const QString& text) {
                m_dropHandedOn = true;
                unmatchedLookupText(m_dropColumn, text);
                m_dropHandedOn = false;
            });
            QObject::connect(m_drop, &grid::DropDown::closed, &m_grid, [this] { dropDownClosed(); });
            QObject::connect(m_drop, &grid::DropDown::searchRefused, &m_grid, [this](const QString& reason) {
                m_side->setStatus(reason);
                docBeep();
            });
        }
        int current = -1;
        if (values) {
            current = values->indexOfValue(m_grid.model()->stored(row, col));
            m_drop->model().setValueList(std::move(*values));
        } else {
            current = links->rowOfId(linkedIdOf(col));
            m_drop->model().setLinkList(std::move(links));
        }
        m_dropColumn = col;
        const QRect rect = m_grid.GridCtrl()->visualRect(m_grid.model()->index(row, col));
        const QPoint topLeft = m_grid.GridCtrl()->viewport()->mapToGlobal(rect.topLeft());
        m_drop->popup(QRect(topLeft, rect.size()), current);
        if (!typed.isEmpty())
            m_drop->typeText(typed);
        return true;
    });
}

void grid::GridDropDowns::dropDownClosed()
{
    // A Tab or Enter that opened the list moves nothing once it is closed.
    m_side->dropPendingMove();
    if (m_dropHandedOn)
        return;   // the choice (or the quick find, the link form) writes and ends the edit
    // Closed without a choice (Esc, a click elsewhere): nothing written, also
    // on the add-new row; the next edit of the cell runs its checks again.
    m_grid.endCellEdit(m_dropColumn);
}

Variant grid::GridDropDowns::linkedIdOf(int col)
{
    const grid::LinkSource link = lookupSourceOf(col);
    if (!link.valid || link.keyField.isEmpty() || m_grid.Row() < 0)
        return Variant();
    try {
        // The row being edited holds the latest choice (a field of the
        // list's query alone is read from the list's row).
        if (m_grid.rowCache && m_side->rowEditActive() && m_grid.rowEditData()
            && m_grid.rowEditData()->Data()->fieldIndex(link.keyField) >= 0)
            return m_grid.rowEditData()->Data()->Field(link.keyField);
        const Variant bookmark = m_side->editedRowBookmark();
        if (bookmark.isNull() || bookmark.isEmpty())
            return Variant();
        m_side->positionSheet(bookmark);
        return m_grid.SheetOB()->Data()->Field(link.keyField);
    } catch (const Error&) {
        reportIgnoredError();   // a new row links to nothing yet
        return Variant();
    }
}

bool grid::GridDropDowns::typesIntoLookup(int col) const
{
    const auto cell = cellAt(m_grid, col);
    if (!cell || m_grid.Locked() || !cell->editable())
        return false;
    return lookupSourceOf(col).valid || grid::listsOwnRows(*cell);
}

bool grid::GridDropDowns::unmatchedLookupText(int col, const QString& typed)
{
    const auto cell = cellAt(m_grid, col);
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
    if (type == celltype::LinkDrop && m_grid.quickFindPossible(col)) {
        if (m_drop)
            m_drop->hide();
        return m_grid.InvokeQFind(false, text);
    }
    if ((type == celltype::Link || type == celltype::LinkCombo || type == celltype::LinkDrop) && m_grid.hasLinkForm(*cell)) {
        if (m_drop)
            m_drop->hide();
        m_lookupChosen = true;   // started from typing: the form offers the input filter's rows
        return m_grid.OpenLinkForm(col, false, text);
    }
    // Otherwise the list stays open on the text, with the reason.
    const QString notInList = UIStrings::GetUIString(grid::textid::NotInList);
    m_side->setStatus(notInList);
    Q_EMIT m_grid.CellError(col, notInList);
    docBeep();
    return false;
}

void grid::GridDropDowns::startLinkFormAt(grid::CellLinkRequest& request, const QString& typed)
{
    const std::unique_ptr<grid::LinkList> list = linkListOf(request.col);
    request.chosenId = list ? list->idAtOrAfter(typed.trimmed()) : 0;
    request.idList = request.chosenId != 0 ? QString::number(request.chosenId) : QString();
}

bool grid::GridDropDowns::chooseDropRow(int col, int row)
{
    const auto cell = cellAt(m_grid, col);
    if (!cell || !m_drop || row < 0 || row >= m_drop->model().listCount())
        return false;
    if (const grid::ValueList* values = m_drop->model().valueList())
        return m_grid.commitCellValue(col, values->at(row).value);
    grid::LinkList* links = m_drop->model().linkList();
    if (!links)
        return false;
    if (cell->tempCType() == celltype::LinkTable)
        return chooseLinkTableRow(col, links->idAt(row), links->textAt(row));
    return chooseLinkId(col, links->idAt(row));
}

bool grid::GridDropDowns::chooseLinkTableRow(int col, const Variant& id, const QString& text)
{
    Proc p(m_side->bug(), QStringLiteral("QELGrid.BG_AfterColUpdate"), Proc::LocalTop);
    p.setErrorAction(action::Quiet);
    return p.run(false, [&] {
        if (id.isEmpty() || id.isNull() || !beginLookupEdit(col))
            return false;
        // The row carries the choice as pseudo-fields; the row save turns
        // them into the link table's statements.
        const QString field = m_grid.model()->columns()[std::size_t(col)].field;
        const ds::CachePtr data = m_side->rowData();
        if (!m_grid.rowCache)
            m_side->positionSheet(m_side->editedRowBookmark());
        const QString changed = QLatin1String(grid::pseudo::LinkChanged) + field;
        try {
            data->setField(QLatin1String(grid::pseudo::LinkText) + field, Variant(text));
            data->setField(QLatin1String(grid::pseudo::LinkId) + field, Variant(int(id.toLongOr(0))));
            data->setField(changed, Variant(true));
        } catch (const Error& e) {
            // No field to carry the choice (a link-table cell needs its ValueFilterField).
            const QString reason = e.description();
            m_side->refuseCell(reason);
            m_side->setStatus(reason);
            Q_EMIT m_grid.CellError(col, reason);
            docBeep();
            return false;
        }
        if (!m_side->writeCell(col, Variant(text))) {
            data->setField(changed, Variant());
            return false;
        }
        m_side->setLinkIdList(id.toText());
        return true;
    });
}

// --- the script context of a cell --------------------------------------------------------------------------------

void grid::GridDropDowns::initProxies(int col, bool asButton)
{
    try {
        if (col < 0)
            col = m_grid.Col();
        const auto cell = cellAt(m_grid, col);
        const DocObjectPtr owner = m_grid.DocOB()->ScriptOB() ? m_grid.DocOB()->ScriptOB() : m_grid.DocOB();
        ScriptCellContext& context = owner->scriptCell();
        if (asButton) {
            context.buttonCell = cell;
            return;
        }
        context.cell = cell;
        const int row = m_grid.Row();
        if (!cell || row < 0) {
            context.editKind = cell ? cell->tempCType() : 0;
            context.text.clear();
            context.linkText.clear();
            context.value = Variant();
            return;
        }
        const QString text = !m_newLinkText.isEmpty() && col == m_grid.Col() ? m_newLinkText
                             : col == m_grid.Col()                           ? m_grid.Text()
                                                                             : m_grid.model()->shownText(row, col);
        context.editKind = cell->tempCType();
        context.text = text;
        context.linkText = m_grid.LinkIDList();
        context.value = cellScriptValue(col, text);
    } catch (const Error&) {
        reportIgnoredError();   // the script runs with what was filled in
    }
}

Variant grid::GridDropDowns::cellScriptValue(int col, const QString& text)
{
    const auto cell = cellAt(m_grid, col);
    switch (cell->tempCType()) {
    case celltype::Link:
    case celltype::LinkCombo:
    case celltype::LinkDrop:
        // The linked record's ID (a cell without a register: its text).
        if (linkSourceOf(col).valid)
            return linkedIdOf(col);
        return Variant(text);
    case celltype::Select:
        return m_grid.model()->stored(m_grid.Row(), col);
    case celltype::Structure:
        return Variant(m_side->storedTextOf(col, text));  // the identifier behind the shown text
    case celltype::YesNo:
        return Variant(m_grid.model()->stored(m_grid.Row(), col).isTrue());
    default:
        return Variant(text);
    }
}

bool grid::GridDropDowns::chooseLinkId(int col, const Variant& id)
{
    const grid::LinkSource link = linkSourceOf(col);
    if (!link.valid || id.isEmpty() || id.isNull())
        return false;
    if (!beginLookupEdit(col))
        return false;
    if (!m_side->writeCell(col, id, link.keyField))
        return false;
    m_side->setLinkIdList(id.toText());
    return true;
}

bool grid::GridDropDowns::takeNewLinkText(int col, const QString& text)
{
    const grid::LinkSource link = linkSourceOf(col);
    if (!link.valid || link.keyField.isEmpty() || text.isEmpty() || !beginLookupEdit(col))
        return false;
    struct Seen {
        QString& text;
        ~Seen() { text.clear(); }
    } seen{m_newLinkText};
    m_newLinkText = text;
    if (!m_side->writeCell(col, Variant(0), link.keyField))
        return false;
    m_side->setLinkIdList(QString());
    m_grid.model()->setPendingText(m_grid.model()->bookmarkAt(m_grid.Row()), col, text);
    return true;
}

}  // namespace qel
