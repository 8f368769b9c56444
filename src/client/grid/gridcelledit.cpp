// The grid's cell edit chain (grid::GridCellEdit): may the cell be edited,
// check and convert the typed text, write it into the row data, validate.
#include "client/grid/gridcelledit.h"

#include "client/data/uiglobaldata.h"
#include "client/document/cellvalue.h"
#include "client/document/docobject.h"
#include "client/document/saveerror.h"
#include "client/grid/csvlist.h"
#include "client/grid/gridconst.h"
#include "client/grid/gridview.h"
#include "client/grid/gridcolumns.h"
#include "client/grid/qelgrid.h"
#include "components/dataserver/server/connection.h"
#include "components/dataserver/core/errors.h"
#include "components/dataserver/server/params.h"
#include "components/layout/linkinfo.h"
#include "platform/error.h"
#include "shared/msgbox.h"
#include "shared/uistrings.h"

namespace qel {

using layout::CellInfo;
namespace cp = ds::cacheprop;

namespace {

// A value of the cell converted from a typed text, or the reason it is none.
struct TypedValue {
    // Meaningful only when refused is false and store is true. A null here can be a real value to
    // write: it is what a blank text in a value-list cell gives.
    Variant value;
    bool refused = false;
    QString error;
    bool store = true;   // false: the cell stores nothing (script and button cells)
};

// Picks the conversion by the cell's type, and the order of the tests matters: cells that store
// nothing leave first, then value lists with items, then check cells and links, and the rest goes
// to typedForCell. A refusal comes back in the result, so a caller can test a text without writing
// it.
TypedValue typedValue(const CellInfo& cell, const QString& text)
{
    TypedValue out;
    const int type = cell.tempCType();
    if (type == celltype::Expression || type == celltype::MultiLink) {
        out.store = false;
        return out;
    }
    // A list cell without items is not refused here; its text falls through to the ordinary
    // conversion at the end.
    if (type == celltype::Select) {
        if (const auto items = cell.listItems(); items && items->count() > 0) {
            const QString t = text.trimmed();
            // Blank text clears the cell. It has to leave before the look-up, where a text without
            // a key is refused.
            if (t.isEmpty()) {
                out.value = Variant::null();
                return out;
            }
            // An empty key means the text is not in the list. For a text field the key is stored
            // as text, so a key of 3 is written as "3"; otherwise it keeps its own kind.
            const Variant key = items->keyOf(t);
            if (key.isEmpty()) {
                out.refused = true;
                out.error = UIStrings::GetUIString(grid::textid::NotInList);
            }
            else
                out.value = datatype::isText(cell.dataType()) ? Variant(key.toText()) : key;
            return out;
        }
    }
    cellvalue::Typed t;
    // Check cells are read as Boolean whatever their data type. A link with a non-text data type
    // is read as that type when it is a whole-number one and as Long otherwise; a text link takes
    // the general path.
    if (type == celltype::YesNo || type == celltype::Checkbox)
        t = cellvalue::convertTyped(datatype::Boolean, text);
    else if ((type == celltype::Link || type == celltype::LinkCombo || type == celltype::LinkDrop)
             && !datatype::isText(cell.dataType()))
        t = cellvalue::convertTyped(datatype::isWhole(cell.dataType()) ? cell.dataType() : datatype::Long, text);
    else
        t = cellvalue::typedForCell(cell, text);
    if (t.ok()) {
        out.value = t.value;
    } else {
        out.refused = true;
        out.error = cellvalue::misfitText(t.misfit, &cell);
    }
    return out;
}

}  // namespace

// --- may the cell be edited --------------------------------------------------------------------------------

grid::GridCellEdit::GridCellEdit(GridContext& ctx) : m_ctx(ctx), m_grid(ctx.face) {}

// Runs the refusals first, then the scripts and listeners, then prepares the row, and marks the
// cell as Editing only at the end. commitCellText and commitCellValue start here too, so their
// writes meet the same locks as an edit.
bool grid::GridCellEdit::beginCellEdit(int col, int keyAscii)
{
    // A script or listener run by the checks below may ask to edit again. It gets true at once, so
    // the checks do not start a second time inside themselves.
    if (m_inBeforeColEdit)
        return true;
    Proc p(m_ctx.bug, QStringLiteral("QELGrid.BG_BeforeColEdit"), Proc::LocalTop);
    p.setErrorAction(action::Quiet);
    m_inBeforeColEdit = true;
    // Clears the flag on every way out, early returns and exceptions included. Left set, it would
    // make later calls return true above without a check.
    struct Guard {
        bool& flag;
        ~Guard() { flag = false; }
    } guard{m_inBeforeColEdit};
    return p.run(false, [&] {
        const auto cell = m_ctx.cellAt(col);
        if (!cell || !m_ctx.sheet)
            return false;
        const bool newRow = m_grid.AddNewMode() != grid::addnew::None;
        if (m_ctx.requests->disabled())
            return false;   // a detail sheet while its master is on a new row
        // A lock on updates does not stop a new row: with allowUpdate false the edit still goes on
        // there, unless the document is also locked for adding.
        const bool locked = m_ctx.doc->Locked() || !m_ctx.allowUpdate || m_ctx.locked;
        if (locked && !(newRow && !m_ctx.doc->LockedForAddNew()))
            return false;
        if (!cell->editable() || cell->flag(CellInfo::RTLocked))
            return false;
        if (m_ctx.cellStyles->groupRepeatLocked(m_grid.Row(), col))
            return false;
        if (m_ctx.quickFind->QuickFindOpen())
            return false;   // nothing changes under the quick find dialog
        if (!newRow && !m_rowWhen)
            return false;   // the list's When script refused the row
        // An edit already open ends the checks here: the locks above are asked again, but the When
        // script, BeforeColEdit and the row preparation are not repeated.
        if (cell->flag(CellInfo::Editing))
            return true;
        // A key press does not start an edit in such a cell; a call without a key (keyAscii 0)
        // does.
        if (cell->type() == celltype::MultiLink && keyAscii != 0)
            return false;
        if (cell->type() == celltype::LinkTable && cell->text(CellInfo::ValueFilter).isEmpty())
            return false;
        // A dotted path is chosen through its look-up, not typed.
        if (!m_ctx.dropDowns->lookupChoosing()
            && (cell->expr().contains(QLatin1Char('.')) || cell->expr().startsWith(QLatin1Char('@'))))
            return false;
        // The proxies of the column are set up before the script runs, as validateCell does for
        // Valid. A result other than true refuses the edit.
        if (const QString when = cell->text(CellInfo::When); !when.isEmpty()) {
            m_ctx.dropDowns->initProxies(col);
            if (!m_ctx.runScript(when).isTrue())
                return false;
        }
        // Listeners can still refuse by setting cancel. They are asked before the row is prepared
        // or added, so a refusal leaves no half-begun row behind.
        bool cancel = false;
        Q_EMIT m_grid.BeforeColEdit(col, keyAscii, cancel);
        if (cancel)
            return false;
        // Done once for a row: rowEditActive stays set while the user goes on to other cells of
        // the same row.
        if (m_grid.rowCache && !m_ctx.rowEditActive && !prepareRowEdit(col))
            return false;
        if ((m_ctx.fullCache || !m_grid.rowCache) && !m_ctx.newRowAdded
            && m_grid.AddNewMode() == grid::addnew::Current) {
            // The new row goes into the list data at once.
            const ds::CachePtr data = m_ctx.sheet->Data();
            // Update follows AddNew at once, so the row is in the data and has a bookmark.
            // validateCell uses that bookmark to come back to the row.
            data->AddNew();
            data->Update();
            m_ctx.newRowAdded = true;
            m_newRowBookmark = data->Bookmark();
            // The flag is shared with prepareRowEdit. With both a row cache and a full cache the
            // two paths can run for one new row, and the script still runs once.
            if (!m_grid.OnAddNew.isEmpty() && !m_ctx.onAddNewRan) {
                m_ctx.onAddNewRan = true;
                m_ctx.runScript(m_grid.OnAddNew);
            }
            m_ctx.model->syncRows(true);
            // The cell being edited is the new row's, also when the rows
            // shown before were not the data's (they are read again here).
            if (const int at = m_ctx.model->rowOf(m_newRowBookmark); at >= 0 && at != m_grid.Row())
                m_grid.setCurrentCell(at, col);
            Variant bookmark = m_newRowBookmark;
            Q_EMIT m_grid.RowChange(bookmark, grid::addnew::Pending);
        }
        // Set last, so a refusal above leaves the cell unmarked. The reason of an earlier refusal
        // is dropped with it.
        cell->setSlot(CellInfo::Editing, Variant(true));
        m_ctx.cellError.clear();
        Q_EMIT m_grid.AfterColEdit(col);
        return true;
    });
}

// Loads the current row into the row-edit cache and makes the model show that row from there. An
// existing row is attached from the sheet; a new one attaches no rows and is created by AddNew.
// False means that OnAddNew did not allow the new row.
bool grid::GridCellEdit::prepareRowEdit(int)
{
    const ds::CachePtr edit = m_ctx.rowEdit->Data();
    const int row = m_grid.Row();
    const bool isNew = m_ctx.model->isAddNewRow(row);
    if (isNew) {
        // A null bookmark stands for a row the sheet does not hold yet.
        m_ctx.editRowBookmark = Variant::null();
        edit->SetProp(cp::AttachRows, Variant(0));
    } else {
        m_ctx.editRowBookmark = m_ctx.model->bookmarkAt(row);
        // The sheet is moved to the row and AttachRows is set before the Attach below; the other
        // order would attach with the previous position and count.
        m_ctx.positionSheet(m_ctx.editRowBookmark);
        edit->SetProp(cp::AttachRows, Variant(1));
    }
    edit->Attach(m_ctx.sheet->Data());
    // Given to the scripts as DocData before OnAddNew runs, so that script works on the row-edit
    // cache.
    docScriptObject(*m_ctx.doc, QStringLiteral("DocData"), edit);
    if (isNew) {
        edit->AddNew();
        // Set before the script and the signal, so both already find a row edit under way.
        m_ctx.rowEditActive = true;
        if (!m_grid.OnAddNew.isEmpty() && !m_ctx.onAddNewRan) {
            m_ctx.onAddNewRan = true;
            if (!m_ctx.runScript(m_grid.OnAddNew).isTrue()) {
                // A result other than true takes the new row back, and beginCellEdit then refuses
                // the edit.
                m_ctx.rowSave->CancelUpdate(false);
                return false;
            }
        }
        Variant bookmark = Variant::null();
        Q_EMIT m_grid.RowChange(bookmark, grid::addnew::Pending);
    } else if (edit->RecordCount() > 0) {
        edit->MoveFirst();
    }
    m_ctx.rowEditActive = true;
    m_ctx.rowSave->setEditRow(row);
    // The model calls this later, whenever it needs a value of the row, so the cache, the column
    // and the position are tested on each call. nullopt makes the model fall back to the stored
    // value.
    m_ctx.model->setOverlay(row, [this](int column) -> std::optional<Variant> {
        if (!m_ctx.rowEdit || column < 0 || column >= int(m_ctx.model->columns().size()))
            return std::nullopt;
        const ds::CachePtr cache = m_ctx.rowEdit->Data();
        try {
            if (cache->isBOF() || cache->isEOF())
                return std::nullopt;
            return cache->Field(m_ctx.model->columns()[std::size_t(column)].field);
        } catch (const Error&) {
            return std::nullopt;   // a column the row-edit rows lack shows the stored value
        }
    });
    return true;
}

// Only the mark goes; values already written and the row edit itself stay.
void grid::GridCellEdit::endCellEdit(int col)
{
    if (const auto cell = m_ctx.cellAt(col))
        cell->setSlot(CellInfo::Editing, Variant(false));
}

// --- check, convert, write, validate ------------------------------------------------------------------------

bool grid::GridCellEdit::acceptsText(int col, const QString& text, QString* error) const
{
    // Uses the same conversion as commitCellText, so the two agree on what fits. No signal is
    // raised and cellError is left alone; an accepted text sets error to an empty string.
    const auto cell = m_ctx.cellAt(col);
    if (!cell)
        return false;
    const TypedValue t = typedValue(*cell, m_ctx.columns->storedTextOf(col, text));
    if (error)
        *error = t.error;
    return !t.refused;
}

void grid::GridCellEdit::noteTyping()
{
    // Whether the typing is what changes the document (its container, a rows
    // browser, may hold the change while a full-cache grid's own mark stays off).
    const std::shared_ptr<IQELDoc> owner = m_ctx.doc->Container.lock();
    // The container's mark counts as well: if either was changed before, dropping the typing must
    // not make the document unchanged. On the first key in an unchanged document, before is false
    // and m_changedByOpenEdit is set; the next key finds isChanged set and leaves below.
    const DocObjectPtr ownerDoc = owner ? owner->DocOB() : nullptr;
    const bool before = m_ctx.doc->isChanged || (ownerDoc && ownerDoc->isChanged);
    if (m_ctx.doc->isChanged)
        return;
    cellChanged();
    if (!before)
        m_changedByOpenEdit = true;
}

void grid::GridCellEdit::editCancelled()
{
    if (!m_changedByOpenEdit)
        return;
    // Only the dropped typing changed the document: it is as it was.
    m_changedByOpenEdit = false;
    // A value was written to the row in the meantime, so the document keeps its mark although the
    // typing is dropped.
    if (m_ctx.dataChanged)
        return;
    m_ctx.doc->isChanged = false;
    // The counterpart of BrowserDataChanged, which cellChanged sent when the typing began.
    m_ctx.doc->NotifyContainer(QStringLiteral("BrowserDataRestored"));
}

std::optional<grid::paste::Value> grid::GridCellEdit::pastedValue(int col, const QString& text, QString* error)
{
    // Nothing is written here. The result names the column, the field and the value, and an empty
    // field name means that there is nothing to write.
    const auto cell = m_ctx.cellAt(col);
    if (!cell)
        return grid::paste::Value{col, QString(), Variant()};
    const QString typed = text.trimmed();
    const int type = cell->tempCType();
    const bool link = type == celltype::Link || type == celltype::LinkCombo || type == celltype::LinkDrop;
    // A link without a valid source goes on to the ordinary conversion below.
    if (const grid::LinkSource source = m_ctx.dropDowns->linkSourceOf(col); link && source.valid) {
        // A link's text is the shown text of a row of its list.
        if (typed.isEmpty())
            return grid::paste::Value{col, source.keyField, Variant::null()};
        const std::unique_ptr<grid::LinkList> list = m_ctx.dropDowns->linkListOf(col);
        QString reason;
        const auto found = list ? list->matching(typed, &reason) : std::nullopt;
        // The rows found are compared again in full, ignoring case, and the first equal one wins:
        // with "Smithson" and "SMITH" among them, a pasted "Smith" gives the id of "SMITH". A text
        // that only resembles a row is refused.
        if (found)
            for (const int row : *found)
                if (list->textAt(row).compare(typed, Qt::CaseInsensitive) == 0)
                    return grid::paste::Value{col, source.keyField, list->idAt(row)};
        if (error)
            *error = reason.isEmpty() ? UIStrings::GetUIString(grid::textid::NotInList) : reason;
        return std::nullopt;
    }
    const QString field = m_ctx.model->columns()[std::size_t(col)].field;
    // A path through a link or an expression is worked out, not written.
    if (type == celltype::LinkTable || field.contains(QLatin1Char('.')) || field.contains(QLatin1Char('(')))
        return grid::paste::Value{col, QString(), Variant()};
    const TypedValue t = typedValue(*cell, m_ctx.columns->storedTextOf(col, typed));
    if (t.refused) {
        if (error)
            *error = t.error;
        return std::nullopt;
    }
    return grid::paste::Value{col, t.store ? field : QString(), t.value};
}

bool grid::GridCellEdit::commitCellText(int col, const QString& text)
{
    // The edit is begun before the text is converted, so a locked cell returns false without a
    // beep or a CellError.
    const auto cell = m_ctx.cellAt(col);
    if (!cell || !beginCellEdit(col, 0))
        return false;
    // The names typed into a list cell are the records its LinkIDList names.
    if (cell->tempCType() == celltype::CsvList && grid::csvNames(*cell).valid)
        m_ctx.linkForms->setLinkIdList(m_ctx.listPicker->idsOfNames(*cell, text));
    const TypedValue t = typedValue(*cell, m_ctx.columns->storedTextOf(col, text));
    if (t.refused) {
        // Refused: a beep and the reason; nothing of the row changes.
        m_ctx.cellError = t.error;
        Q_EMIT m_grid.CellError(col, t.error);
        docBeep();
        return false;
    }
    // Such a cell ends its edit with success, without BeforeColUpdate and without marking the row
    // as changed.
    if (!t.store) {
        endCellEdit(col);
        return true;
    }
    return writeCell(col, t.value);
}

bool grid::GridCellEdit::commitCellValue(int col, const Variant& value)
{
    // The value is not converted, so it must already be in the form the field takes.
    if (!m_ctx.cellAt(col) || !beginCellEdit(col, 0))
        return false;
    return writeCell(col, value);
}

bool grid::GridCellEdit::writeCell(int col, const Variant& value, const QString& field)
{
    // Does not check the locks itself; the commit methods call beginCellEdit first. The steps are
    // ordered: listeners, the write, the Valid script, the change mark, the redraw, and
    // AfterColUpdate last.
    Proc p(m_ctx.bug, QStringLiteral("QELGrid.BG_AfterColUpdate"), Proc::LocalTop);
    return p.run(false, [&] {
        const auto cell = m_ctx.cellAt(col);
        const int row = m_grid.Row();
        // A copy, because listeners may replace it; what they leave is what gets written.
        Variant newValue = value;
        bool cancel = false;
        Q_EMIT m_grid.BeforeColUpdate(col, m_ctx.model->stored(row, col), newValue, cancel);
        // Refused before the Editing mark is cleared, so the cell stays in its edit and the data
        // is untouched.
        if (cancel) {
            docBeep();
            return false;
        }
        cell->setSlot(CellInfo::Editing, Variant(false));
        // A text the cell showed for a new record gives way to the value written.
        m_ctx.model->setPendingText(m_ctx.model->bookmarkAt(row), col, QString());
        const ds::CachePtr data = m_ctx.rowData();
        // Without a row cache the sheet has to stand on the edited row before the write; a
        // listener may have moved it.
        if (!m_grid.rowCache)
            m_ctx.positionSheet(m_ctx.editedRowBookmark());
        try {
            // A caller can name another field than the column's own, such as the key field that
            // pastedValue returns for a link.
            data->setField(field.isEmpty() ? m_ctx.model->columns()[std::size_t(col)].field : field, newValue);
        } catch (const Error& e) {
            m_ctx.cellError = e.description();
            Q_EMIT m_grid.CellError(col, m_ctx.cellError);
            docBeep();
            return false;
        }
        m_ctx.cellError.clear();
        // From here a real value has been written, so editCancelled must not declare the document
        // unchanged. Both flags are set before the Valid script and the listeners run.
        m_ctx.dataChanged = true;
        m_changedByOpenEdit = false;
        validateCell(col);
        cellChanged();
        if (!m_grid.rowCache && row >= 0)
            m_ctx.model->refreshRow(row);
        Q_EMIT m_grid.AfterColUpdate(col);
        return true;
    });
}

// Runs after the write and does not undo it: a value that fails stays in the row and is only
// marked as invalid.
void grid::GridCellEdit::validateCell(int col)
{
    const auto cell = m_ctx.cellAt(col);
    const QString valid = cell ? cell->text(CellInfo::Valid) : QString();
    if (valid.isEmpty())
        return;
    const Variant bookmark = m_ctx.model->bookmarkAt(m_grid.Row());
    // The script must see the row just written. A row added during this edit is found by the
    // bookmark kept when it was added.
    if (!m_grid.rowCache)
        m_ctx.positionSheet(m_ctx.newRowAdded ? m_newRowBookmark : bookmark);
    m_ctx.dropDowns->initProxies(col);
    const bool ok = m_ctx.runScript(valid).isTrue();
    try {
        // The mark's field name is the prefix followed by the column number, so column 3 has the
        // prefix with "3" after it.
        m_ctx.rowData()->setField(QLatin1String(grid::pseudo::ValidPrefix) + QString::number(col), Variant(ok));
    } catch (const Error&) {
        qel::reportIgnoredError();
        // A cache without the validity column keeps no mark; the model still does.
    }
    m_ctx.model->setCellInvalid(bookmark, col, !ok);
    m_grid.PostMsg(grid::msg::Refresh);
}

void grid::GridCellEdit::cellChanged()
{
    // Without a full cache the first change does the work and later ones stop here. With a full
    // cache the steps below run for every change.
    if (m_ctx.doc->isChanged && !m_ctx.fullCache)
        return;
    if (m_ctx.view->selectionModel()->selectedRows().size() > 1)
        m_ctx.view->selectionModel()->clearSelection();
    Q_EMIT m_grid.DataChanged();
    m_ctx.doc->NotifyContainer(QStringLiteral("BrowserDataChanged"));
    if (CheckRequiredFields(false))
        m_ctx.view->viewport()->update();
    // A full cache without FullEdit leaves the document's own mark off; there the container learns
    // of the change from the notification above.
    if (!m_ctx.fullCache || m_grid.FullEdit)
        m_ctx.doc->isChanged = true;
}

// --- required cells and all validation scripts --------------------------------------------------------------

bool grid::GridCellEdit::CheckRequiredFields(bool allRows)
{
    // Spares the work for a grid without required cells: a pass that finds none leaves the flag
    // off, and later calls end here until it is set again.
    if (!m_ctx.requiredFieldsExist)
        return false;
    m_ctx.requiredFieldsExist = false;
    const bool all = m_ctx.doc->ViewAllFieldsMode();
    std::vector<int> required;
    for (int i = 0; i < m_grid.cellCount(); ++i) {
        const auto& cell = m_ctx.cells[std::size_t(i)];
        // A hidden cell counts only when the document shows all its fields.
        if ((!cell->visible() && !all) || !cell->flag(CellInfo::Required))
            continue;
        required.push_back(i);
    }
    if (required.empty())
        return false;
    m_ctx.requiredFieldsExist = true;
    const DocObjectPtr owner = m_ctx.doc->ScriptOB();
    (owner ? *owner : *m_ctx.doc).isRequired = true;
    bool result = false;
    // The current row is read through the model, so values not yet saved count. A text of spaces
    // only is empty.
    if (const int row = m_grid.Row(); row >= 0)
        for (int i : required)
            if (m_ctx.model->editText(row, i).trimmed().isEmpty())
                result = true;
    if ((owner ? *owner : *m_ctx.doc).isGrid || !allRows || !m_ctx.sheet)
        return result;
    const ds::CachePtr data = m_ctx.sheet->Data();
    // The loop moves the sheet, so its place is kept and restored at the end. Without a current
    // row there is no bookmark to keep.
    const Variant saved = data->isBOF() || data->isEOF() ? Variant() : data->Bookmark();
    try {
        for (data->MoveFirst(); !data->isEOF() && !result; data->MoveNext()) {
            // The row in the row-edit cache was checked through the view above.
            if (data->GetProp(cp::Deleted).isTrue()
                || (m_ctx.rowEditActive && data->Bookmark().toText() == m_ctx.editRowBookmark.toText()))
                continue;
            for (int i : required)
                if (data->Field(m_ctx.cells[std::size_t(i)]->expr()).toText().trimmed().isEmpty()) {
                    result = true;
                    break;
                }
        }
    } catch (const Error&) {
        reportIgnoredError();
    }
    m_ctx.positionSheet(saved);
    return result;
}

void grid::GridCellEdit::EvaluateAllValidScripts()
{
    Proc p(m_ctx.bug, QStringLiteral("QELGrid.EvaluateAllValidScripts"));
    if (!m_ctx.sheet)
        return;
    const ds::CachePtr data = m_ctx.sheet->Data();
    const Variant saved = data->isBOF() || data->isEOF() ? Variant() : data->Bookmark();
    p.run([&] {
        for (data->MoveFirst(); !data->isEOF(); data->MoveNext()) {
            // Scripts may move the data, so the row is set again after each one; otherwise the
            // next cell would be read from another row and MoveNext would go on from there.
            const Variant bookmark = data->Bookmark();
            bool ran = false;
            for (int i = 0; i < m_grid.cellCount(); ++i) {
                const auto& cell = m_ctx.cells[std::size_t(i)];
                const QString valid = cell->text(CellInfo::Valid);
                if (valid.isEmpty())
                    continue;
                const Variant v = data->Field(cell->expr());
                // Empty cells are not validated, and what is empty depends on the type: a number 0
                // or an unset yes/no is skipped, while the text "0" is checked.
                const bool filled = cell->tempCType() == celltype::YesNo ? v.isTrue()
                                    : datatype::isText(cell->dataType()) || cell->dataType() == datatype::Unknown
                                        ? !v.toText().isEmpty()
                                        : v.toDoubleOr(0) != 0;
                if (!filled)
                    continue;
                ran = true;
                m_ctx.model->setCellInvalid(bookmark, i, !m_ctx.runScript(valid).isTrue());
                data->setBookmark(bookmark);
            }
            // The list's own script runs once for a row, after its cells, and only if the script
            // of at least one filled cell ran.
            if (ran && !m_grid.Valid.isEmpty()) {
                m_ctx.runScript(m_grid.Valid);
                data->setBookmark(bookmark);
            }
        }
    });
    m_ctx.positionSheet(saved);
    m_ctx.view->viewport()->update();
}

}  // namespace qel
