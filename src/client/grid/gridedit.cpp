// The grid's cell edit chain (may the cell be edited, check and convert the
// typed text, write it into the row data, validate), the row save and the
// record operations (add, cancel, delete).
#include "client/grid/qelgrid.h"

#include "client/data/uiglobaldata.h"
#include "client/document/cellvalue.h"
#include "client/document/docobject.h"
#include "client/document/saveerror.h"
#include "client/grid/csvlist.h"
#include "client/grid/gridconst.h"
#include "client/grid/gridview.h"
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
    if (e.number() == ds::err::WrongValueType || e.number() == ds::err::ValueOverflow)
        UIGlobalData::DumpObjectValues(rows, e.number(), allRows);
}

// A value of the cell converted from a typed text, or the reason it is none.
struct TypedValue {
    Variant value;
    bool refused = false;
    QString error;
    bool store = true;   // false: the cell stores nothing (script and button cells)
};

TypedValue typedValue(const CellInfo& cell, const QString& text)
{
    TypedValue out;
    const int type = cell.tempCType();
    if (type == celltype::Expression || type == celltype::MultiLink) {
        out.store = false;
        return out;
    }
    if (type == celltype::Select) {
        if (const auto items = cell.listItems(); items && items->count() > 0) {
            const QString t = text.trimmed();
            if (t.isEmpty()) {
                out.value = Variant::null();
                return out;
            }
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

ds::CachePtr QELGrid::rowData() const
{
    if (rowCache && m_rowEdit)
        return m_rowEdit->Data();
    return m_sheet ? m_sheet->Data() : nullptr;
}

void QELGrid::positionSheet(const Variant& bookmark) const
{
    if (!m_sheet || bookmark.isEmpty() || bookmark.isNull())
        return;
    try {
        m_sheet->Data()->setBookmark(bookmark);
    } catch (const Error&) {
        // A row the cache no longer holds leaves the sheet where it is.
    }
}

int QELGrid::viewRowOfEdit() const
{
    if (!m_rowEditActive)
        return -1;
    return m_editRowBookmark.isNull() ? m_model->cacheRows() : m_model->rowOf(m_editRowBookmark);
}

// --- may the cell be edited --------------------------------------------------------------------------------

bool QELGrid::beginCellEdit(int col, int keyAscii)
{
    if (m_inBeforeColEdit)
        return true;
    Proc p(m_bug, QStringLiteral("QELGrid.BG_BeforeColEdit"), Proc::LocalTop);
    p.setErrorAction(action::Quiet);
    m_inBeforeColEdit = true;
    struct Guard {
        bool& flag;
        ~Guard() { flag = false; }
    } guard{m_inBeforeColEdit};
    return p.run(false, [&] {
        const auto cell = cellAt(col);
        if (!cell || !m_sheet)
            return false;
        const bool newRow = AddNewMode() != grid::addnew::None;
        if (m_gridDisabled)
            return false;   // a detail sheet while its master is on a new row
        const bool locked = m_doc->Locked() || !m_allowUpdate || m_locked;
        if (locked && !(newRow && !m_doc->LockedForAddNew()))
            return false;
        if (!cell->editable() || cell->flag(CellInfo::RTLocked))
            return false;
        if (groupRepeatLocked(Row(), col))
            return false;
        if (m_quickFindOpen)
            return false;   // nothing changes under the quick find dialog
        if (!newRow && !m_rowWhen)
            return false;   // the list's When script refused the row
        if (cell->flag(CellInfo::Editing))
            return true;
        if (cell->type() == celltype::MultiLink && keyAscii != 0)
            return false;
        if (cell->type() == celltype::LinkTable && cell->text(CellInfo::ValueFilter).isEmpty())
            return false;
        // A dotted path is chosen through its look-up, not typed.
        if (!m_lookupChoosing && (cell->expr().contains(QLatin1Char('.')) || cell->expr().startsWith(QLatin1Char('@'))))
            return false;
        if (const QString when = cell->text(CellInfo::When); !when.isEmpty()) {
            initProxies(col);
            if (!runScript(when).isTrue())
                return false;
        }
        bool cancel = false;
        Q_EMIT BeforeColEdit(col, keyAscii, cancel);
        if (cancel)
            return false;
        if (rowCache && !m_rowEditActive && !prepareRowEdit(col))
            return false;
        if ((m_fullCache || !rowCache) && !m_newRowAdded && AddNewMode() == grid::addnew::Current) {
            // The new row goes into the list data at once.
            const ds::CachePtr data = m_sheet->Data();
            data->AddNew();
            data->Update();
            m_newRowAdded = true;
            m_newRowBookmark = data->Bookmark();
            if (!OnAddNew.isEmpty() && !m_onAddNewRan) {
                m_onAddNewRan = true;
                runScript(OnAddNew);
            }
            m_model->syncRows(true);
            // The cell being edited is the new row's, also when the rows
            // shown before were not the data's (they are read again here).
            if (const int at = m_model->rowOf(m_newRowBookmark); at >= 0 && at != Row())
                setCurrentCell(at, col);
            Variant bookmark = m_newRowBookmark;
            Q_EMIT RowChange(bookmark, grid::addnew::Pending);
        }
        cell->setSlot(CellInfo::Editing, Variant(true));
        m_cellError.clear();
        Q_EMIT AfterColEdit(col);
        return true;
    });
}

bool QELGrid::prepareRowEdit(int)
{
    const ds::CachePtr edit = m_rowEdit->Data();
    const int row = Row();
    const bool isNew = m_model->isAddNewRow(row);
    if (isNew) {
        m_editRowBookmark = Variant::null();
        edit->SetProp(cp::AttachRows, Variant(0));
    } else {
        m_editRowBookmark = m_model->bookmarkAt(row);
        positionSheet(m_editRowBookmark);
        edit->SetProp(cp::AttachRows, Variant(1));
    }
    edit->Attach(m_sheet->Data());
    docScriptObject(*m_doc, QStringLiteral("DocData"), edit);
    if (isNew) {
        edit->AddNew();
        m_rowEditActive = true;
        if (!OnAddNew.isEmpty() && !m_onAddNewRan) {
            m_onAddNewRan = true;
            if (!runScript(OnAddNew).isTrue()) {
                CancelUpdate(false);
                return false;
            }
        }
        Variant bookmark = Variant::null();
        Q_EMIT RowChange(bookmark, grid::addnew::Pending);
    } else if (edit->RecordCount() > 0) {
        edit->MoveFirst();
    }
    m_rowEditActive = true;
    m_editRow = row;
    m_model->setOverlay(row, [this](int column) -> std::optional<Variant> {
        if (!m_rowEdit || column < 0 || column >= int(m_model->columns().size()))
            return std::nullopt;
        const ds::CachePtr cache = m_rowEdit->Data();
        try {
            if (cache->isBOF() || cache->isEOF())
                return std::nullopt;
            return cache->Field(m_model->columns()[std::size_t(column)].field);
        } catch (const Error&) {
            return std::nullopt;   // a column the row-edit rows lack shows the stored value
        }
    });
    return true;
}

void QELGrid::endCellEdit(int col)
{
    if (const auto cell = cellAt(col))
        cell->setSlot(CellInfo::Editing, Variant(false));
}

// --- check, convert, write, validate ------------------------------------------------------------------------

bool QELGrid::acceptsText(int col, const QString& text, QString* error) const
{
    const auto cell = cellAt(col);
    if (!cell)
        return false;
    const TypedValue t = typedValue(*cell, storedTextOf(col, text));
    if (error)
        *error = t.error;
    return !t.refused;
}

void QELGrid::noteTyping()
{
    // Whether the typing is what changes the document (its container, a rows
    // browser, may hold the change while a full-cache grid's own mark stays off).
    const std::shared_ptr<IQELDoc> owner = m_doc->Container.lock();
    const DocObjectPtr ownerDoc = owner ? owner->DocOB() : nullptr;
    const bool before = m_doc->isChanged || (ownerDoc && ownerDoc->isChanged);
    if (m_doc->isChanged)
        return;
    cellChanged();
    if (!before)
        m_changedByOpenEdit = true;
}

void QELGrid::editCancelled()
{
    if (!m_changedByOpenEdit)
        return;
    // Only the dropped typing changed the document: it is as it was.
    m_changedByOpenEdit = false;
    if (m_dataChanged)
        return;
    m_doc->isChanged = false;
    m_doc->NotifyContainer(QStringLiteral("BrowserDataRestored"));
}

std::optional<grid::paste::Value> QELGrid::pastedValue(int col, const QString& text, QString* error)
{
    const auto cell = cellAt(col);
    if (!cell)
        return grid::paste::Value{col, QString(), Variant()};
    const QString typed = text.trimmed();
    const int type = cell->tempCType();
    const bool link = type == celltype::Link || type == celltype::LinkCombo || type == celltype::LinkDrop;
    if (const grid::LinkSource source = linkSourceOf(col); link && source.valid) {
        // A link's text is the shown text of a row of its list.
        if (typed.isEmpty())
            return grid::paste::Value{col, source.keyField, Variant::null()};
        const std::unique_ptr<grid::LinkList> list = linkListOf(col);
        QString reason;
        const auto found = list ? list->matching(typed, &reason) : std::nullopt;
        if (found)
            for (const int row : *found)
                if (list->textAt(row).compare(typed, Qt::CaseInsensitive) == 0)
                    return grid::paste::Value{col, source.keyField, list->idAt(row)};
        if (error)
            *error = reason.isEmpty() ? UIStrings::GetUIString(grid::textid::NotInList) : reason;
        return std::nullopt;
    }
    const QString field = m_model->columns()[std::size_t(col)].field;
    // A path through a link or an expression is worked out, not written.
    if (type == celltype::LinkTable || field.contains(QLatin1Char('.')) || field.contains(QLatin1Char('(')))
        return grid::paste::Value{col, QString(), Variant()};
    const TypedValue t = typedValue(*cell, storedTextOf(col, typed));
    if (t.refused) {
        if (error)
            *error = t.error;
        return std::nullopt;
    }
    return grid::paste::Value{col, t.store ? field : QString(), t.value};
}

bool QELGrid::commitCellText(int col, const QString& text)
{
    const auto cell = cellAt(col);
    if (!cell || !beginCellEdit(col, 0))
        return false;
    // The names typed into a list cell are the records its LinkIDList names.
    if (cell->tempCType() == celltype::CsvList && grid::csvNames(*cell).valid)
        m_linkIdList = idsOfNames(*cell, text);
    const TypedValue t = typedValue(*cell, storedTextOf(col, text));
    if (t.refused) {
        // Refused: a beep and the reason; nothing of the row changes.
        m_cellError = t.error;
        Q_EMIT CellError(col, t.error);
        docBeep();
        return false;
    }
    if (!t.store) {
        endCellEdit(col);
        return true;
    }
    return writeCell(col, t.value);
}

bool QELGrid::commitCellValue(int col, const Variant& value)
{
    if (!cellAt(col) || !beginCellEdit(col, 0))
        return false;
    return writeCell(col, value);
}

bool QELGrid::writeCell(int col, const Variant& value, const QString& field)
{
    Proc p(m_bug, QStringLiteral("QELGrid.BG_AfterColUpdate"), Proc::LocalTop);
    return p.run(false, [&] {
        const auto cell = cellAt(col);
        const int row = Row();
        Variant newValue = value;
        bool cancel = false;
        Q_EMIT BeforeColUpdate(col, m_model->stored(row, col), newValue, cancel);
        if (cancel) {
            docBeep();
            return false;
        }
        cell->setSlot(CellInfo::Editing, Variant(false));
        const ds::CachePtr data = rowData();
        if (!rowCache)
            positionSheet(m_newRowAdded ? m_newRowBookmark : Bookmark());
        try {
            data->setField(field.isEmpty() ? m_model->columns()[std::size_t(col)].field : field, newValue);
        } catch (const Error& e) {
            m_cellError = e.description();
            Q_EMIT CellError(col, m_cellError);
            docBeep();
            return false;
        }
        m_cellError.clear();
        m_dataChanged = true;
        m_changedByOpenEdit = false;
        validateCell(col);
        cellChanged();
        if (!rowCache && row >= 0)
            m_model->refreshRow(row);
        Q_EMIT AfterColUpdate(col);
        return true;
    });
}

void QELGrid::validateCell(int col)
{
    const auto cell = cellAt(col);
    const QString valid = cell ? cell->text(CellInfo::Valid) : QString();
    if (valid.isEmpty())
        return;
    const Variant bookmark = m_model->bookmarkAt(Row());
    if (!rowCache)
        positionSheet(m_newRowAdded ? m_newRowBookmark : bookmark);
    initProxies(col);
    const bool ok = runScript(valid).isTrue();
    try {
        rowData()->setField(QLatin1String(grid::pseudo::ValidPrefix) + QString::number(col), Variant(ok));
    } catch (const Error&) {
        // A cache without the validity column keeps no mark; the model still does.
    }
    m_model->setCellInvalid(bookmark, col, !ok);
    PostMsg(grid::msg::Refresh);
}

void QELGrid::cellChanged()
{
    if (m_doc->isChanged && !m_fullCache)
        return;
    if (m_view->selectionModel()->selectedRows().size() > 1)
        m_view->selectionModel()->clearSelection();
    Q_EMIT DataChanged();
    m_doc->NotifyContainer(QStringLiteral("BrowserDataChanged"));
    if (CheckRequiredFields(false))
        m_view->viewport()->update();
    if (!m_fullCache || FullEdit)
        m_doc->isChanged = true;
}

// --- required cells and all validation scripts --------------------------------------------------------------

bool QELGrid::CheckRequiredFields(bool allRows)
{
    if (!m_requiredFieldsExist)
        return false;
    m_requiredFieldsExist = false;
    const bool all = m_doc->ViewAllFieldsMode();
    std::vector<int> required;
    for (int i = 0; i < cellCount(); ++i) {
        const auto& cell = m_cells[std::size_t(i)];
        if ((!cell->visible() && !all) || !cell->flag(CellInfo::Required))
            continue;
        required.push_back(i);
    }
    if (required.empty())
        return false;
    m_requiredFieldsExist = true;
    const DocObjectPtr owner = m_doc->ScriptOB();
    (owner ? *owner : *m_doc).isRequired = true;
    bool result = false;
    if (const int row = Row(); row >= 0)
        for (int i : required)
            if (m_model->editText(row, i).trimmed().isEmpty())
                result = true;
    if ((owner ? *owner : *m_doc).isGrid || !allRows || !m_sheet)
        return result;
    const ds::CachePtr data = m_sheet->Data();
    const Variant saved = data->isBOF() || data->isEOF() ? Variant() : data->Bookmark();
    try {
        for (data->MoveFirst(); !data->isEOF() && !result; data->MoveNext()) {
            // The row in the row-edit cache was checked through the view above.
            if (data->GetProp(cp::Deleted).isTrue()
                || (m_rowEditActive && data->Bookmark().toText() == m_editRowBookmark.toText()))
                continue;
            for (int i : required)
                if (data->Field(m_cells[std::size_t(i)]->expr()).toText().trimmed().isEmpty()) {
                    result = true;
                    break;
                }
        }
    } catch (const Error&) {
        reportIgnoredError();
    }
    positionSheet(saved);
    return result;
}

void QELGrid::EvaluateAllValidScripts()
{
    Proc p(m_bug, QStringLiteral("QELGrid.EvaluateAllValidScripts"));
    if (!m_sheet)
        return;
    const ds::CachePtr data = m_sheet->Data();
    const Variant saved = data->isBOF() || data->isEOF() ? Variant() : data->Bookmark();
    p.run([&] {
        for (data->MoveFirst(); !data->isEOF(); data->MoveNext()) {
            const Variant bookmark = data->Bookmark();
            bool ran = false;
            for (int i = 0; i < cellCount(); ++i) {
                const auto& cell = m_cells[std::size_t(i)];
                const QString valid = cell->text(CellInfo::Valid);
                if (valid.isEmpty())
                    continue;
                const Variant v = data->Field(cell->expr());
                const bool filled = cell->tempCType() == celltype::YesNo ? v.isTrue()
                                    : datatype::isText(cell->dataType()) || cell->dataType() == datatype::Unknown
                                        ? !v.toText().isEmpty()
                                        : v.toDoubleOr(0) != 0;
                if (!filled)
                    continue;
                ran = true;
                m_model->setCellInvalid(bookmark, i, !runScript(valid).isTrue());
                data->setBookmark(bookmark);
            }
            if (ran && !Valid.isEmpty()) {
                runScript(Valid);
                data->setBookmark(bookmark);
            }
        }
    });
    positionSheet(saved);
    m_view->viewport()->update();
}

// --- committing a row ----------------------------------------------------------------------------------------------

bool QELGrid::mayLeaveRow(int, int)
{
    if (m_inBeforeColEdit || m_committing)
        return true;
    bool cancel = false;
    Q_EMIT BeforeRowChange(Bookmark(), cancel);
    if (cancel)
        return false;
    if (m_view->editorOpen() && (!m_view->closeCellEditor(true) || !m_cellError.isEmpty()))
        return false;   // the typed text does not fit: the row stays
    return commitRow();
}

bool QELGrid::commitRow()
{
    if (m_rowEditActive && !m_dataChanged) {
        // A row left unchanged: its edit is dropped.
        endRowEdit();
        return true;
    }
    if (!m_dataChanged && !m_newRowAdded)
        return true;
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

bool QELGrid::beforeUpdate()
{
    Proc p(m_bug, QStringLiteral("QELGrid.BrowGrid_BeforeUpdate"), Proc::LocalTop);
    return p.run(false, [&] {
        if (!m_autoSave && !m_saveRequested)
            return false;
        m_saveRequested = false;
        bool cancel = false;
        Q_EMIT BeforeUpdate(cancel);
        if (cancel)
            return false;
        if (!rowCache)
            return true;
        return saveRowEdit();
    });
}

bool QELGrid::saveRowEdit()
{
    const ds::CachePtr edit = m_rowEdit->Data();
    const ds::CachePtr data = m_sheet->Data();
    edit->SetProp(cp::RowValid, Variant(true));
    if (!Valid.isEmpty()) {
        const Variant saved = data->isBOF() || data->isEOF() ? Variant() : data->Bookmark();
        const bool ok = runScript(Valid).isTrue();
        positionSheet(saved);
        if (!ok) {
            edit->SetProp(cp::RowValid, Variant(false));
            return false;
        }
    }
    const std::shared_ptr<ds::QELConnect> connection = data->Connection();
    if (!connection)
        qel::raise(91);
    // The row, its link-table rows and nothing else in one transaction.
    connection->BeginTrans();
    try {
        edit->SetProp(cp::Save, Variant(true));
        const Variant id = edit->Field(QStringLiteral("ID"));
        if (m_editRowBookmark.isNull())
            data->Find(QStringLiteral("ID=") + QString::number(id.toLongOr(0)), 0);
        else
            positionSheet(m_editRowBookmark);
        writeLinkTables(data, *connection);
        connection->CommitTrans();
    } catch (const Error& e) {
        try {
            connection->RollbackTrans();
        } catch (const Error&) {
            reportIgnoredError();
        }
        dumpOnValueError(e, edit, false);
        setStatus(saveerror::text(*edit, saveerror::Of::Row, e.description()));
        edit->SetProp(cp::RowValid, Variant(false));
        docBeep();
        return false;
    }
    setStatus(QString());
    const Variant id = data->Field(QStringLiteral("ID"));
    const ds::ParamsPtr params = ds::IQELParamsImpl::create();
    params->setItem(QStringLiteral("ID"), QStringLiteral("1"), id);
    data->CallMethod(ds::cachemethod::AfterUpdate, params, Variant(id.toLongOr(0)));
    // Other views read the table again, after a new row and a changed one alike.
    QELRefreshHandler::Update(data->TypeName(), data.get());
    if (m_editRowBookmark.isNull()) {
        m_adoptRow = true;
        m_editRowBookmark = data->Bookmark();
        edit->SetProp(cp::AttachRows, Variant(1));
        edit->Attach(data);
    }
    return true;
}

void QELGrid::writeLinkTables(const ds::CachePtr& data, ds::QELConnect& connection)
{
    const ds::CachePtr edit = m_rowEdit->Data();
    const QString owner = QStringLiteral("ID") + edit->TypeName();
    for (int i = 0; i < cellCount(); ++i) {
        const auto& cell = m_cells[std::size_t(i)];
        if (cell->tempCType() != celltype::LinkTable)
            continue;
        const QString field = m_model->columns()[std::size_t(i)].field;
        const QString changed = QLatin1String(grid::pseudo::LinkChanged) + field;
        if (!edit->Field(changed).isTrue())
            continue;
        edit->setField(changed, Variant());
        const int32_t before = data->Field(cell->text(CellInfo::LinkIDField)).toLongOr(0);
        const int32_t after = edit->Field(QLatin1String(grid::pseudo::LinkId) + field).toLongOr(0);
        if (before == after)
            continue;
        // Table and columns are checked against the catalogue by the row calls.
        const QString table = cell->text(CellInfo::LinkTable);
        const int32_t rowId = data->Field(cell->text(CellInfo::LinkRowIDField)).toLongOr(0);
        const QString target = cell->text(CellInfo::LinkTableField);
        if (after == 0)
            connection.deleteRow(table, rowId);
        else if (before == 0)
            connection.insertRow(table, {owner, target}, {data->Field(QStringLiteral("ID")), Variant(int(after))});
        else
            connection.updateRow(table, rowId, {target}, {Variant(int(after))});
    }
}

void QELGrid::afterUpdate()
{
    m_onAddNewRan = false;
    if (rowCache) {
        ScriptCall call;
        call.name = QStringLiteral("*Doc_AfterUpdate");
        call.noError = true;
        docEvaluateScript(*m_doc, call);
        const Variant saved = m_editRowBookmark;
        endRowEdit();
        m_doc->NotifyContainer(QStringLiteral("RowSaved"));
        m_model->syncRows(m_adoptRow);
        m_adoptRow = false;
        if (const int row = m_model->rowOf(saved); row >= 0)
            m_model->refreshRow(row);
    } else if (m_sheet) {
        const Variant committed = m_newRowAdded ? m_newRowBookmark : Bookmark();
        std::optional<bool> answer;
        if (!FullEdit) {
            positionSheet(committed);
            m_sheet->Update();
            if (m_newRowAdded || !m_fullCache)
                QELRefreshHandler::Update(m_sheet->Data()->TypeName(), m_sheet->Data().get());
            m_newRowAdded = false;
            // A full cache marks the row valid or not as it is committed.
            if (m_fullCache && !Valid.isEmpty())
                answer = validateListRow(committed);
        }
        if (!Valid.isEmpty())
            m_pendingValid = PendingValid{committed, answer};
    }
    m_dataChanged = false;
    m_doc->isChanged = false;
    m_doc->isAddNew = false;
    Q_EMIT AfterUpdate();
}

bool QELGrid::validateListRow(const Variant& bookmark)
{
    const ds::CachePtr data = m_sheet->Data();
    Variant saved;
    try {
        if (data->isOpen() && !data->isBOF() && !data->isEOF())
            saved = data->Bookmark();
    } catch (const Error&) {
        reportIgnoredError();
    }
    positionSheet(bookmark);
    bool ok = false;
    try {
        ok = runScript(Valid).isTrue();
        if (m_fullCache) {
            const bool before = data->GetProp(cp::RowValid).isTrue();
            data->SetProp(cp::RowValid, Variant(ok));
            if (before != ok)
                PostMsg(grid::msg::Refresh);
        }
    } catch (const Error&) {
        ok = false;   // a validation script that fails marks the row invalid
    }
    if (!saved.isEmpty())
        positionSheet(saved);
    return ok;
}

void QELGrid::endRowEdit()
{
    if (m_rowEdit && m_rowEditActive && m_sheet) {
        try {
            positionSheet(m_editRowBookmark);
            const ds::CachePtr edit = m_rowEdit->Data();
            edit->SetProp(cp::AttachRows, Variant(1));
            edit->Attach(m_sheet->Data());   // drops what was not saved
        } catch (const Error&) {
            reportIgnoredError();
        }
    }
    m_rowEditActive = false;
    m_editRow = -1;
    m_dataChanged = false;
    m_model->setOverlay(-1, nullptr);
    for (const auto& c : m_cells)
        c->setSlot(CellInfo::Editing, Variant(false));
    if (m_sheet)
        docScriptObject(*m_doc, QStringLiteral("DocData"), m_sheet->Data());
}

// --- the record operations -------------------------------------------------------------------------------

bool QELGrid::Update(bool ask, bool fastSave)
{
    Proc p(m_bug, QStringLiteral("QELGrid.Update"));
    bool result = false;
    const bool tail = p.run(false, [&] {
        m_saveRequested = true;
        if (!isEnabled() || !m_sheet) {
            result = true;
            return true;
        }
        if (m_view->editorOpen() && (!m_view->closeCellEditor(true) || !m_cellError.isEmpty()))
            return false;   // the text stays in its editor with the reason
        if (ask) {
            result = commitRow();
            // The row the commit saved outside a row-edit cache passes the list's Valid too.
            if (result && m_pendingValid && !Valid.isEmpty())
                result = m_pendingValid->answer ? *m_pendingValid->answer : validateListRow(m_pendingValid->bookmark);
            m_pendingValid.reset();
            return true;
        }
        const DocObjectPtr owner = m_doc->ScriptOB();
        if ((owner ? *owner : *m_doc).isChanged && CheckRequiredFields(true)) {
            setStatus(UIStrings::GetUIString(grid::textid::RequiredFields));
            m_saveRequested = false;
            return false;
        }
        if (rowCache) {
            if (m_rowEditActive) {
                const bool ok = commitRow();
                result = ok && m_rowEdit->Data()->GetProp(cp::RowValid).isTrue();
                if (result)
                    setStatus(QString());
                PostMsg(grid::msg::Refresh);
            }
            m_saveRequested = false;
            return true;
        }
        if (m_fullCache) {
            if (!commitRow()) {
                docBeep();
                return false;
            }
            const ds::CachePtr data = m_sheet->Data();
            const ds::CachePtr base = data->Source();
            if (!base || base->GetProp(cp::ReadOnly).isTrue()) {
                result = true;
                return true;
            }
            const bool sortNumbers = data->GetProp(cp::HasSortNumber).isTrue();
            const auto bySortNo = [](const QString& order) {
                return order.startsWith(QLatin1String("SORTNO"), Qt::CaseInsensitive);
            };
            if (sortNumbers && (bySortNo(data->Order()) || (data->Order().isEmpty() && bySortNo(base->Order())))) {
                int n = 0;
                for (data->MoveFirst(); !data->isEOF(); data->MoveNext())
                    data->setField(QStringLiteral("SortNo"), Variant(++n));
            }
            try {
                data->SetProp(fastSave ? cp::FastSave : cp::Save, Variant(true));
            } catch (const Error& e) {
                dumpOnValueError(e, data, true);
                if (e.number() == ds::err::RuleRefused) {
                    docMsgBox(e.description(), msgstyle::Exclamation);
                } else if (!data->LastSaveOK() && data->lastError().isEmpty()) {
                    throw;
                }
            }
            if (data->LastSaveOK()) {
                result = m_sheet->UpdateCaches(QString(), true, false);
                if (!result) {
                    setStatus(m_sheet->CCLastError);
                    docBeep();
                }
            } else {
                setStatus(saveerror::text(*data, saveerror::Of::Row));
                docBeep();
            }
            if (!fastSave)
                PostMsg(grid::msg::Refresh);
            m_model->syncRows();
            return true;
        }
        // A plain list: the row's changes go to the database now.
        result = commitRow();
        return true;
    });
    if (tail && result) {
        if (!fastSave)
            m_doc->isChanged = false;
        m_doc->isAddNew = false;
    }
    return tail && result;
}

bool QELGrid::AddNew()
{
    Proc p(m_bug, QStringLiteral("QELGrid.AddNew"));
    return p.run(false, [&] {
        if (listCache)
            return true;
        const auto refuse = [&] {
            setStatus(UIStrings::GetUIString(grid::textid::CannotAddNew));
            docBeep();
            return false;
        };
        if (m_doc->LockedForAddNew() || EditOnly || m_gridClosed || m_gridDisabled || !m_sheet || !m_model->hasAddNewRow())
            return refuse();
        const auto first = FirstCell();
        const int col = first ? int(first->number(CellInfo::Col)) : 0;
        setCurrentCell(m_model->allRows(), col);
        if (AddNewMode() == grid::addnew::None)
            return refuse();   // the row being left could not be saved
        if (!m_view->editCell(m_model->index(Row(), col)))
            return refuse();
        Q_EMIT DataChanged();
        m_doc->NotifyContainer(QStringLiteral("BrowserDataChanged"));
        m_doc->isChanged = true;
        return true;
    });
}

bool QELGrid::CancelUpdate(bool)
{
    Proc p(m_bug, QStringLiteral("QELGrid.CancelUpdate"));
    bool result = false;
    const bool ok = p.run(false, [&] {
        m_onAddNewRan = false;
        if (!isEnabled() || !m_sheet) {
            result = true;
            return true;
        }
        m_view->closeCellEditor(false);
        m_cellError.clear();
        if (listCache) {
            m_sheet->Data()->CancelUpdate();
            result = true;
        } else if (rowCache) {
            endRowEdit();
            setStatus(QString());
            result = true;
        } else {
            const ds::CachePtr data = m_sheet->Data();
            positionSheet(m_newRowAdded ? m_newRowBookmark : Bookmark());
            data->CancelUpdate();
            if (m_newRowAdded && data->GetProp(cp::NewRow).isTrue())
                data->Delete();   // a row never saved just goes
            result = true;
        }
        m_newRowAdded = false;
        m_dataChanged = false;
        const int row = Row(), col = Col();
        m_model->syncRows();
        if (row >= 0 && row < m_model->rowCount())
            setCurrentCell(row, col);
        return true;
    });
    if (ok && result) {
        m_doc->isChanged = false;
        m_doc->isAddNew = false;
    }
    return ok && result;
}

bool QELGrid::mayDelete()
{
    const int32_t rights = m_doc->URights();
    if (rights != 0)
        return (rights & ds::right::Delete) != 0;
    return m_sheet && m_doc->deleteRightFor(m_sheet->Data()->TypeName());
}

bool QELGrid::Delete(bool ask)
{
    Proc p(m_bug, QStringLiteral("QELGrid.Delete"));
    return p.run(false, [&] {
        if (!rowCache || EditOnly || !m_sheet || Row() < 0 || AddNewMode() != grid::addnew::None)
            return false;
        if (!mayDelete()) {
            setStatus(UIStrings::GetUIString(grid::textid::NoDeleteRight));
            docBeep();
            return false;
        }
        if (ask
            && docMsgBox(UIStrings::GetUIString(grid::textid::DeleteRecords), msgstyle::YesNo | msgstyle::Question | msgstyle::Default2)
                   != answer::Yes)
            return false;
        const Variant bookmark = Bookmark();
        const ds::CachePtr data = m_sheet->Data();
        if (!OnDelete.isEmpty()) {
            positionSheet(bookmark);
            const bool ok = runScript(OnDelete).isTrue();
            positionSheet(bookmark);
            if (!ok)
                return false;
        }
        if (m_rowEditActive)
            endRowEdit();
        positionSheet(bookmark);
        try {
            data->Delete();
        } catch (const Error& e) {
            setStatus(e.description());
            docBeep();
            return false;
        }
        QELRefreshHandler::Update(data->TypeName(), data.get());
        const int row = Row(), col = Col();
        m_model->syncRows();
        if (m_model->rowCount() > 0)
            setCurrentCell(std::min(row, m_model->rowCount() - 1), std::max(col, 0));
        Q_EMIT AfterDelete();
        PostMsg(grid::msg::LayoutChanged);
        return true;
    });
}

bool QELGrid::deleteSelectedRows()
{
    if (m_gridClosed || m_gridDisabled || m_doc->Locked() || m_locked || !m_sheet)
        return false;
    // The delete right is asked in every mode.
    if (!mayDelete()) {
        setStatus(UIStrings::GetUIString(grid::textid::NoDeleteRight));
        docBeep();
        return false;
    }
    bool cancel = false;
    Q_EMIT BeforeDelete(cancel);
    if (cancel)
        return false;
    if (rowCache)
        return !m_doc->isChanged && Delete(true);
    if (!m_fullCache)
        return false;
    std::vector<Variant> rows = SelBookmarks();
    if (rows.empty())
        rows.push_back(Bookmark());
    const ds::CachePtr data = m_sheet->Data();
    bool any = false;
    for (const Variant& bookmark : rows) {
        if (bookmark.isNull() || bookmark.isEmpty())
            continue;
        positionSheet(bookmark);
        const bool ok = OnDelete.isEmpty() || runScript(OnDelete).isTrue();
        positionSheet(bookmark);
        if (!ok)
            continue;
        // A second deletion restores the row.
        data->SetProp(cp::Deleted, Variant(!data->GetProp(cp::Deleted).isTrue()));
        any = true;
    }
    if (any) {
        PostMsg(grid::msg::Refresh);
        Q_EMIT DataChanged();
        m_doc->NotifyContainer(QStringLiteral("BrowserDataChanged"));
    }
    return any;
}

}  // namespace qel
