// The grid's row save and record operations (grid::GridRowSave): the row
// committed as it is left, saved (through a row-edit cache with its link
// tables, or into the list data), added, cancelled and deleted.
#include "client/grid/gridrowsave.h"

#include "client/data/uiglobaldata.h"
#include "client/document/cellvalue.h"
#include "client/document/docobject.h"
#include "client/document/saveerror.h"
#include "client/grid/csvlist.h"
#include "client/grid/gridconst.h"
#include "client/grid/gridview.h"
#include "client/grid/qelgrid.h"
#include "client/grid/rowswrite.h"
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

// The database refused a row's values (a field's type or size, a required
// field): the values go to the user's dump file for the support.
void dumpOnValueError(const Error& e, const ds::CachePtr& rows, bool allRows)
{
    // Only these two error numbers lead to a dump; after other errors the call does nothing. The
    // row-edit save passes false for allRows and the write of a full list passes true.
    if (e.number() == ds::err::WrongValueType || e.number() == ds::err::ValueOverflow)
        UIGlobalData::DumpObjectValues(rows, e.number(), allRows);
}

}  // namespace

// --- committing a row ----------------------------------------------------------------------------------------------

grid::GridRowSave::GridRowSave(GridContext& ctx) : m_ctx(ctx), m_grid(ctx.face) {}

// False keeps the grid on its row. The listeners of BeforeRowChange are asked first, then an open
// cell editor is closed, and only then is the row committed, so a veto costs nothing and text
// still being typed is settled before commitRow looks at dataChanged.
bool grid::GridRowSave::mayLeaveRow(int, int)
{
    // A row move raised from inside a commit must pass, or it would start a second commit of the
    // row that is just being written.
    if (m_ctx.cellEdit->inBeforeColEdit() || m_committing)
        return true;
    bool cancel = false;
    Q_EMIT m_grid.BeforeRowChange(m_grid.Bookmark(), cancel);
    if (cancel)
        return false;
    // Both tests are needed: the editor may close and still leave a reason in cellError, and
    // either one holds the row.
    if (m_ctx.view->editorOpen() && (!m_ctx.view->closeCellEditor(true) || !m_ctx.cellError.isEmpty()))
        return false;   // the typed text does not fit: the row stays
    return commitRow();
}

// True means the row may be left, not that something was written: an unchanged row gives true as
// well. beforeUpdate can refuse, and then afterUpdate is not reached, so the changed flags and an
// active row edit stay as they are.
bool grid::GridRowSave::commitRow()
{
    if (m_ctx.rowEditActive && !m_ctx.dataChanged) {
        // A row left unchanged: its edit is dropped.
        endRowEdit();
        return true;
    }
    // An added row is committed even if nothing was typed into it, hence the second flag.
    if (!m_ctx.dataChanged && !m_ctx.newRowAdded)
        return true;
    // The flag stays up until afterUpdate has finished, since that step also moves the data and
    // rebuilds the rows. The guard lowers it on each way out, an exception included; a flag left
    // standing would let later rows be left without a commit.
    m_committing = true;
    struct Guard {
        bool& flag;
        ~Guard() { flag = false; }
    } guard{m_committing};
    if (!beforeUpdate())
        return false;
    afterUpdate();
    return true;
}

// Decides whether the commit goes on. With a row cache the database write happens here already, so
// a refused save can still hold the row; without one, the write is left to afterUpdate.
bool grid::GridRowSave::beforeUpdate()
{
    Proc p(m_ctx.bug, QStringLiteral("QELGrid.BrowGrid_BeforeUpdate"), Proc::LocalTop);
    return p.run(false, [&] {
        // With automatic saving off, merely leaving a changed row is refused; only a commit that
        // Update has asked for gets through.
        if (!m_autoSave && !m_saveRequested)
            return false;
        // The request serves one commit. It is used up before the listeners are asked, so a
        // cancelled save needs a new call of Update.
        m_saveRequested = false;
        bool cancel = false;
        Q_EMIT m_grid.BeforeUpdate(cancel);
        if (cancel)
            return false;
        if (!m_grid.rowCache)
            return true;
        return saveRowEdit();
    });
}

// Works with two caches: "edit" holds the row being edited, "data" is the list behind the grid. On
// a refusal the edit stays active with RowValid false, so the user's values are still there to
// correct.
bool grid::GridRowSave::saveRowEdit()
{
    const ds::CachePtr edit = m_ctx.rowEdit->Data();
    const ds::CachePtr data = m_ctx.sheet->Data();
    // The row is presumed valid and each refusal below takes that back; Update reads this property
    // after the commit to learn the outcome.
    edit->SetProp(cp::RowValid, Variant(true));
    if (!m_grid.Valid.isEmpty()) {
        // The script may move the list's current record, so the position is noted before it runs
        // and put back whatever it answers. At BOF or EOF there is no record to take a bookmark
        // from.
        const Variant saved = data->isBOF() || data->isEOF() ? Variant() : data->Bookmark();
        const bool ok = m_ctx.runScript(m_grid.Valid).isTrue();
        m_ctx.positionSheet(saved);
        if (!ok) {
            edit->SetProp(cp::RowValid, Variant(false));
            return false;
        }
    }
    const std::shared_ptr<ds::QELConnect> connection = data->Connection();
    // Raised before the transaction and outside the try, so a list with no connection leaves as an
    // error and not as a plain false with a status text.
    if (!connection)
        qel::raise(91);
    // The row, its link-table rows and nothing else in one transaction.
    connection->BeginTrans();
    try {
        // The row goes first: a new one must have its ID before link rows can refer to it.
        edit->SaveAll();
        const Variant id = edit->Field(QStringLiteral("ID"));
        // A null bookmark means a new row, which the list can find only by its ID, for example
        // "ID=57"; a row that was there before is found by its bookmark. The list must stand on
        // the saved row, because writeLinkTables reads the ID and the old links from it.
        if (m_ctx.editRowBookmark.isNull())
            data->Find(QStringLiteral("ID=") + QString::number(id.toLongOr(0)), 0);
        else
            m_ctx.positionSheet(m_ctx.editRowBookmark);
        // Inside the transaction, so that a refused link row takes the main row back with it.
        writeLinkTables(data, *connection);
        connection->CommitTrans();
    } catch (const Error& e) {
        // A rollback that fails is reported and passed over, so that the user still gets the error
        // that stopped the save.
        try {
            connection->RollbackTrans();
        } catch (const Error&) {
            reportIgnoredError();
        }
        dumpOnValueError(e, edit, false);
        m_ctx.setStatus(saveerror::text(*edit, saveerror::Of::Row, e.description()));
        edit->SetProp(cp::RowValid, Variant(false));
        docBeep();
        return false;
    }
    // Clears the reason an earlier refused save may have left in the status.
    m_ctx.setStatus(QString());
    const Variant id = data->Field(QStringLiteral("ID"));
    const ds::ParamsPtr params = ds::IQELParamsImpl::create();
    params->setItem(QStringLiteral("ID"), QStringLiteral("1"), id);
    // Reached only after the commit, so neither the cache method nor the refresh below announces a
    // row that was rolled back.
    data->CallMethod(ds::cachemethod::AfterUpdate, params, Variant(id.toLongOr(0)));
    // Other views read the table again, after a new row and a changed one alike.
    QELRefreshHandler::Update(data->TypeName(), data.get());
    // The new row now has a place in the list: its bookmark is kept so that afterUpdate can find
    // it again, m_adoptRow is handed to the model's next syncRows, and the edit is attached to the
    // list's data like that of an existing row.
    if (m_ctx.editRowBookmark.isNull()) {
        m_adoptRow = true;
        m_ctx.editRowBookmark = data->Bookmark();
        edit->SetProp(cp::AttachRows, Variant(1));
        edit->Attach(data);
    }
    return true;
}

// Compares the old and the new target of each link cell marked as changed and writes at most one
// link row per cell. The caller must have placed "data" on the saved row and opened the
// transaction.
void grid::GridRowSave::writeLinkTables(const ds::CachePtr& data, ds::QELConnect& connection)
{
    const ds::CachePtr edit = m_ctx.rowEdit->Data();
    // The link table's column for the owning row is named after the type: type name "Order" gives
    // "IDOrder".
    const QString owner = QStringLiteral("ID") + edit->TypeName();
    for (int i = 0; i < m_grid.cellCount(); ++i) {
        const auto& cell = m_ctx.cells[std::size_t(i)];
        if (cell->tempCType() != celltype::LinkTable)
            continue;
        // The cells and the model's columns share one index, so column i describes cell i.
        const QString field = m_ctx.model->columns()[std::size_t(i)].field;
        const QString changed = QLatin1String(grid::pseudo::LinkChanged) + field;
        if (!edit->Field(changed).isTrue())
            continue;
        edit->setField(changed, Variant());
        // The old target comes from the list's row and the new one from the edit's pseudo field. A
        // missing value becomes 0, which stands for no link.
        const int32_t before = data->Field(cell->text(CellInfo::LinkIDField)).toLongOr(0);
        const int32_t after = edit->Field(QLatin1String(grid::pseudo::LinkId) + field).toLongOr(0);
        // A link changed and then set back to its first target needs no write.
        if (before == after)
            continue;
        // Table and columns are checked against the catalogue by the row calls.
        const QString table = cell->text(CellInfo::LinkTable);
        const int32_t rowId = data->Field(cell->text(CellInfo::LinkRowIDField)).toLongOr(0);
        const QString target = cell->text(CellInfo::LinkTableField);
        // By example: 12 to 0 deletes the link row, 0 to 12 inserts one that joins the owner's ID
        // with 12, and 12 to 15 keeps the link row and changes only its target column.
        if (after == 0)
            connection.deleteRow(table, rowId);
        else if (before == 0)
            connection.insertRow(table, {owner, target}, {data->Field(QStringLiteral("ID")), Variant(int(after))});
        else
            connection.updateRow(table, rowId, {target}, {Variant(int(after))});
    }
}

// With a row cache the row is already in the database, and this step closes the edit and brings
// the view up to date. Otherwise the sheet's Update is called here, unless FullEdit is set.
void grid::GridRowSave::afterUpdate()
{
    m_ctx.onAddNewRan = false;
    if (m_grid.rowCache) {
        ScriptCall call;
        call.name = QStringLiteral("*Doc_AfterUpdate");
        call.noError = true;
        docEvaluateScript(*m_ctx.doc, call);
        const Variant saved = m_ctx.editRowBookmark;
        endRowEdit();
        m_ctx.doc->NotifyContainer(QStringLiteral("RowSaved"));
        // The edit is closed first, so the model no longer has its overlay when the rows are read
        // again. m_adoptRow is true only after a new row was saved, and is reset so that the next
        // commit does not inherit it.
        m_ctx.model->syncRows(m_adoptRow);
        m_adoptRow = false;
        // The row is looked up again by bookmark, as its number may have changed with the sync; if
        // it is not found, there is nothing to repaint.
        if (const int row = m_ctx.model->rowOf(saved); row >= 0)
            m_ctx.model->refreshRow(row);
    } else if (m_ctx.sheet) {
        const Variant committed = m_ctx.editedRowBookmark();
        // Left empty, it means that Valid has not been asked for this row yet; Update then runs
        // the script itself.
        std::optional<bool> answer;
        if (!m_grid.FullEdit) {
            m_ctx.positionSheet(committed);
            m_ctx.sheet->Update();
            // A changed row of a full cache is not announced here, since Update writes such rows
            // to their source later. The test must come before newRowAdded is cleared below.
            if (m_ctx.newRowAdded || !m_ctx.fullCache)
                QELRefreshHandler::Update(m_ctx.sheet->Data()->TypeName(), m_ctx.sheet->Data().get());
            m_ctx.newRowAdded = false;
            // A full cache marks the row valid or not as it is committed.
            if (m_ctx.fullCache && !m_grid.Valid.isEmpty())
                answer = validateListRow(committed);
        }
        if (!m_grid.Valid.isEmpty())
            m_pendingValid = PendingValid{committed, answer};
    }
    // The flags fall before the signal goes out, so listeners of AfterUpdate already find the
    // document unchanged.
    m_ctx.dataChanged = false;
    m_ctx.doc->isChanged = false;
    m_ctx.doc->isAddNew = false;
    Q_EMIT m_grid.AfterUpdate();
}

// Runs the Valid script on the given row and returns its answer; a full cache also keeps the
// answer in the row's RowValid property. The list is then put back on the record it had before.
bool grid::GridRowSave::validateListRow(const Variant& bookmark)
{
    const ds::CachePtr data = m_ctx.sheet->Data();
    Variant saved;
    // Failing to read the position does not stop the check: "saved" stays empty and the restoring
    // step at the end is skipped.
    try {
        if (data->isOpen() && !data->isBOF() && !data->isEOF())
            saved = data->Bookmark();
    } catch (const Error&) {
        reportIgnoredError();
    }
    m_ctx.positionSheet(bookmark);
    bool ok = false;
    try {
        ok = m_ctx.runScript(m_grid.Valid).isTrue();
        if (m_ctx.fullCache) {
            const bool before = data->GetProp(cp::RowValid).isTrue();
            data->SetProp(cp::RowValid, Variant(ok));
            // A repaint is asked for only when the mark really flips, for instance from valid to
            // invalid.
            if (before != ok)
                m_grid.PostMsg(grid::msg::Refresh);
        }
    } catch (const Error&) {
        ok = false;   // a validation script that fails marks the row invalid
    }
    if (!saved.isEmpty())
        m_ctx.positionSheet(saved);
    return ok;
}

// Closes the row edit after a save as well as for an unchanged, cancelled or deleted row.
// Attaching the edit to the list's data again loses nothing once the row is saved, but discards
// the typed values otherwise, so a save must come first.
void grid::GridRowSave::endRowEdit()
{
    if (m_ctx.rowEdit && m_ctx.rowEditActive && m_ctx.sheet) {
        // An error here is only reported: the flags, the overlay and the cells' Editing marks
        // below must be reset in any case, or the grid would go on treating the row as being
        // edited.
        try {
            m_ctx.positionSheet(m_ctx.editRowBookmark);
            const ds::CachePtr edit = m_ctx.rowEdit->Data();
            edit->SetProp(cp::AttachRows, Variant(1));
            edit->Attach(m_ctx.sheet->Data());   // drops what was not saved
        } catch (const Error&) {
            reportIgnoredError();
        }
    }
    m_ctx.rowEditActive = false;
    m_editRow = -1;
    m_ctx.dataChanged = false;
    m_ctx.model->setOverlay(-1, nullptr);
    for (const auto& c : m_ctx.cells)
        c->setSlot(CellInfo::Editing, Variant(false));
    // Scripts get the list's data under DocData once the edit is over.
    if (m_ctx.sheet)
        docScriptObject(*m_ctx.doc, QStringLiteral("DocData"), m_ctx.sheet->Data());
}

// --- the record operations -------------------------------------------------------------------------------

bool grid::GridRowSave::Update(bool ask, bool fastSave)
{
    Proc p(m_ctx.bug, QStringLiteral("QELGrid.Update"));
    // Two answers are kept apart: "result" is the outcome of the save, "tail" tells whether the
    // body ran through to a regular end. The document's flags are cleared only if both are true.
    bool result = false;
    const bool tail = p.run(false, [&] {
        // Set before any commitRow, because beforeUpdate refuses the commit without it when
        // automatic saving is off.
        m_saveRequested = true;
        // With nothing that could be saved, the call counts as a success.
        if (!m_grid.isEnabled() || !m_ctx.sheet) {
            result = true;
            return true;
        }
        if (m_ctx.view->editorOpen() && (!m_ctx.view->closeCellEditor(true) || !m_ctx.cellError.isEmpty()))
            return false;   // the text stays in its editor with the reason
        if (ask) {
            // A row committed earlier, by moving off it, may have left its Valid check pending. It
            // is judged here even if commitRow itself finds nothing to do, using the stored answer
            // if there is one.
            result = commitRow();
            // The row the commit saved outside a row-edit cache passes the list's Valid too.
            if (result && m_pendingValid && !m_grid.Valid.isEmpty())
                result = m_pendingValid->answer ? *m_pendingValid->answer : validateListRow(m_pendingValid->bookmark);
            // Dropped whatever the outcome, so that a later call does not judge this row again.
            m_pendingValid.reset();
            return true;
        }
        const DocObjectPtr owner = m_ctx.doc->ScriptOB();
        // The changed flag is taken from the document's script owner if there is one, otherwise
        // from the grid's own document. An unchanged document is not held up by empty required
        // fields.
        if ((owner ? *owner : *m_ctx.doc).isChanged && m_ctx.cellEdit->CheckRequiredFields(true)) {
            m_ctx.setStatus(UIStrings::GetUIString(grid::textid::RequiredFields));
            // The request is withdrawn, or the next row change would pass for a save the user
            // asked for.
            m_saveRequested = false;
            return false;
        }
        if (m_grid.rowCache) {
            if (m_ctx.rowEditActive) {
                const bool ok = commitRow();
                // commitRow alone is not enough, as it also answers true for an edit dropped
                // without changes; the row's own RowValid has to agree.
                result = ok && m_ctx.rowEdit->Data()->GetProp(cp::RowValid).isTrue();
                if (result)
                    m_ctx.setStatus(QString());
                m_grid.PostMsg(grid::msg::Refresh);
            }
            // commitRow may return before beforeUpdate uses up the request, and without an active
            // edit it is not called at all.
            m_saveRequested = false;
            return true;
        }
        if (m_ctx.fullCache) {
            // The current row has to reach the list first, because the write below takes its rows
            // from there.
            if (!commitRow()) {
                docBeep();
                return false;
            }
            const ds::CachePtr data = m_ctx.sheet->Data();
            const ds::CachePtr base = data->Source();
            // With no source, or a read-only one, the rows live in the list alone, and the commit
            // above was the whole save.
            if (!base || base->GetProp(cp::ReadOnly).isTrue()) {
                result = true;
                return true;
            }
            const bool sortNumbers = data->GetProp(cp::HasSortNumber).isTrue();
            const auto bySortNo = [](const QString& order) {
                return order.startsWith(QLatin1String("SORTNO"), Qt::CaseInsensitive);
            };
            // Rows are renumbered only if the list is shown by SortNo, through its own order or,
            // when that is empty, its source's. Values 10, 20, 20 then become 1, 2, 3; under an
            // order by name the numbers stay untouched.
            if (sortNumbers && (bySortNo(data->Order()) || (data->Order().isEmpty() && bySortNo(base->Order())))) {
                int n = 0;
                for (data->MoveFirst(); !data->isEOF(); data->MoveNext())
                    data->setField(QStringLiteral("SortNo"), Variant(++n));
            }
            const grid::RowsWritten written = grid::writeRows(data);
            // An error and a refusal are judged separately: a broken rule gets a message box, any
            // other error is thrown only if the write failed and the cache has no text of its own,
            // and the remaining refusals end in the status below.
            if (written.error) {
                const Error& e = *written.error;
                dumpOnValueError(e, data, true);
                if (e.number() == ds::err::RuleRefused) {
                    docMsgBox(e.description(), msgstyle::Exclamation);
                } else if (!written.ok && data->lastError().isEmpty()) {
                    throw e;   // no answer of the cache: the frame reports it
                }
            }
            if (written.ok) {
                // Written rows are not yet a success: UpdateCaches has the last word, and its
                // reason goes to the status.
                result = m_ctx.sheet->UpdateCaches(QString(), true, false);
                if (!result) {
                    m_ctx.setStatus(m_ctx.sheet->CCLastError);
                    docBeep();
                }
            } else {
                m_ctx.setStatus(saveerror::text(*data, saveerror::Of::Row));
                docBeep();
            }
            if (!fastSave)
                m_grid.PostMsg(grid::msg::Refresh);
            m_ctx.model->syncRows();
            return true;
        }
        // A plain list: the row's changes go to the database now.
        result = commitRow();
        return true;
    });
    if (tail && result) {
        // A fast save leaves the document marked as changed and skips the repaint of a full list.
        if (!fastSave)
            m_ctx.doc->isChanged = false;
        m_ctx.doc->isAddNew = false;
    }
    return tail && result;
}

bool grid::GridRowSave::AddNew()
{
    Proc p(m_ctx.bug, QStringLiteral("QELGrid.AddNew"));
    return p.run(false, [&] {
        // A list cache gets no row from here, yet the caller is told true.
        if (m_grid.listCache)
            return true;
        const auto refuse = [&] {
            m_ctx.setStatus(UIStrings::GetUIString(grid::textid::CannotAddNew));
            docBeep();
            return false;
        };
        if (m_ctx.doc->LockedForAddNew() || m_grid.EditOnly || m_ctx.requests->closed() || m_ctx.requests->disabled()
            || !m_ctx.sheet || !m_ctx.model->hasAddNewRow())
            return refuse();
        const auto first = m_grid.FirstCell();
        const int col = first ? int(first->number(CellInfo::Col)) : 0;
        // The add-new row follows the data rows: with rows 0 to 4 the target is 5. Moving there
        // leaves the current row, whose commit may be refused, so AddNewMode is asked afterwards
        // whether the move took place.
        m_grid.setCurrentCell(m_ctx.model->allRows(), col);
        if (m_grid.AddNewMode() == grid::addnew::None)
            return refuse();   // the row being left could not be saved
        if (!m_ctx.view->editCell(m_ctx.model->index(m_grid.Row(), col)))
            return refuse();
        Q_EMIT m_grid.DataChanged();
        m_ctx.doc->NotifyContainer(QStringLiteral("BrowserDataChanged"));
        // An added row counts as a change as soon as its editor opens, before anything is typed.
        m_ctx.doc->isChanged = true;
        return true;
    });
}

// Undoes the current edit in the way its cache needs: a list cache cancels itself, a row cache
// just drops its edit, and otherwise the list is placed on the edited row first, because the
// cancel applies to the current record.
bool grid::GridRowSave::CancelUpdate(bool)
{
    Proc p(m_ctx.bug, QStringLiteral("QELGrid.CancelUpdate"));
    bool result = false;
    const bool ok = p.run(false, [&] {
        m_ctx.onAddNewRan = false;
        if (!m_grid.isEnabled() || !m_ctx.sheet) {
            result = true;
            return true;
        }
        // False discards the typed text, where the saving paths pass true to take it over.
        m_ctx.view->closeCellEditor(false);
        m_ctx.cellError.clear();
        if (m_grid.listCache) {
            m_ctx.sheet->Data()->CancelUpdate();
            result = true;
        } else if (m_grid.rowCache) {
            endRowEdit();
            m_ctx.setStatus(QString());
            result = true;
        } else {
            const ds::CachePtr data = m_ctx.sheet->Data();
            m_ctx.positionSheet(m_ctx.editedRowBookmark());
            data->CancelUpdate();
            // Both conditions must hold, so a row that has been saved in the meantime is not
            // deleted. newRowAdded is therefore cleared only afterwards.
            if (m_ctx.newRowAdded && data->GetProp(cp::NewRow).isTrue())
                data->Delete();   // a row never saved just goes
            result = true;
        }
        m_ctx.newRowAdded = false;
        m_ctx.dataChanged = false;
        // The cell is noted before the sync, which may remove the cancelled row. If row 5 was
        // cancelled and only 0 to 4 remain, no cell is set again.
        const int row = m_grid.Row(), col = m_grid.Col();
        m_ctx.model->syncRows();
        if (row >= 0 && row < m_ctx.model->rowCount())
            m_grid.setCurrentCell(row, col);
        return true;
    });
    if (ok && result) {
        m_ctx.doc->isChanged = false;
        m_ctx.doc->isAddNew = false;
    }
    return ok && result;
}

// Rights set on the document decide alone: if they are not 0 but lack the Delete bit, the answer
// is no, even if the type's right would allow it. Only 0 passes the question on to the type of the
// list's data.
bool grid::GridRowSave::mayDelete()
{
    const int32_t rights = m_ctx.doc->URights();
    if (rights != 0)
        return (rights & ds::right::Delete) != 0;
    return m_ctx.sheet && m_ctx.doc->deleteRightFor(m_ctx.sheet->Data()->TypeName());
}

// Deletes the current row of a row-cache grid; other grids and the add-new row are refused without
// a message. The right is checked before the user is asked, and the OnDelete script can still veto
// after the confirmation.
bool grid::GridRowSave::Delete(bool ask)
{
    Proc p(m_ctx.bug, QStringLiteral("QELGrid.Delete"));
    return p.run(false, [&] {
        if (!m_grid.rowCache || m_grid.EditOnly || !m_ctx.sheet || m_grid.Row() < 0
            || m_grid.AddNewMode() != grid::addnew::None)
            return false;
        if (!mayDelete()) {
            m_ctx.setStatus(UIStrings::GetUIString(grid::textid::NoDeleteRight));
            docBeep();
            return false;
        }
        if (ask
            && docMsgBox(UIStrings::GetUIString(grid::textid::DeleteRecords), msgstyle::YesNo | msgstyle::Question | msgstyle::Default2)
                   != answer::Yes)
            return false;
        const Variant bookmark = m_grid.Bookmark();
        const ds::CachePtr data = m_ctx.sheet->Data();
        if (!m_grid.OnDelete.isEmpty()) {
            // The list is placed on the row before the script, which reads it, and again after it,
            // as the script may have moved elsewhere.
            m_ctx.positionSheet(bookmark);
            const bool ok = m_ctx.runScript(m_grid.OnDelete).isTrue();
            m_ctx.positionSheet(bookmark);
            if (!ok)
                return false;
        }
        // An edit still open on the row is dropped before the row goes. Closing it moves the list,
        // so the position is set once more before the deletion.
        if (m_ctx.rowEditActive)
            endRowEdit();
        m_ctx.positionSheet(bookmark);
        try {
            data->Delete();
        } catch (const Error& e) {
            m_ctx.setStatus(e.description());
            docBeep();
            return false;
        }
        QELRefreshHandler::Update(data->TypeName(), data.get());
        const int row = m_grid.Row(), col = m_grid.Col();
        m_ctx.model->syncRows();
        // The cell stays at the same row number, which now shows the following row. After deleting
        // row 4 with 4 rows left, min(4, 3) gives row 3; a column of -1 becomes 0.
        if (m_ctx.model->rowCount() > 0)
            m_grid.setCurrentCell(std::min(row, m_ctx.model->rowCount() - 1), std::max(col, 0));
        Q_EMIT m_grid.AfterDelete();
        m_ctx.rowsChanged(QString::fromLatin1(grid::event::RowsChanged));
        m_grid.PostMsg(grid::msg::LayoutChanged);
        return true;
    });
}

// With a row cache this deletes the current row after a question; with a full cache it only
// switches the Deleted mark of the selected rows. True means that at least one row was affected.
bool grid::GridRowSave::deleteSelectedRows()
{
    if (m_ctx.requests->closed() || m_ctx.requests->disabled() || m_ctx.doc->Locked() || m_ctx.locked || !m_ctx.sheet)
        return false;
    // The delete right is asked in every mode.
    if (!mayDelete()) {
        m_ctx.setStatus(UIStrings::GetUIString(grid::textid::NoDeleteRight));
        docBeep();
        return false;
    }
    bool cancel = false;
    Q_EMIT m_grid.BeforeDelete(cancel);
    if (cancel)
        return false;
    // Unsaved changes refuse the deletion, and the selection plays no part here: Delete works on
    // the current row.
    if (m_grid.rowCache)
        return !m_ctx.doc->isChanged && Delete(true);
    if (!m_ctx.fullCache)
        return false;
    std::vector<Variant> rows = m_grid.SelBookmarks();
    if (rows.empty())
        rows.push_back(m_grid.Bookmark());
    const ds::CachePtr data = m_ctx.sheet->Data();
    bool any = false;
    for (const Variant& bookmark : rows) {
        if (bookmark.isNull() || bookmark.isEmpty())
            continue;
        m_ctx.positionSheet(bookmark);
        // A veto by the script skips this row only; the rest of the selection is still handled.
        const bool ok = m_grid.OnDelete.isEmpty() || m_ctx.runScript(m_grid.OnDelete).isTrue();
        m_ctx.positionSheet(bookmark);
        if (!ok)
            continue;
        // A second deletion restores the row.
        data->SetProp(cp::Deleted, Variant(!data->GetProp(cp::Deleted).isTrue()));
        any = true;
    }
    // Views and containers are told once for the whole selection, and not at all if each row was
    // skipped.
    if (any) {
        m_grid.PostMsg(grid::msg::Refresh);
        Q_EMIT m_grid.DataChanged();
        m_ctx.doc->NotifyContainer(QStringLiteral("BrowserDataChanged"));
        m_ctx.rowsChanged(QString::fromLatin1(grid::event::RowsChanged));
    }
    return any;
}

}  // namespace qel
