/*
 * Takes a header cell from the key that opens it to the stored value. begin() decides whether the
 * cell opens, convert() turns the typed text into a value and a target field without writing
 * anything, and commit() hands an accepted result to store(), which writes the head cache, runs
 * the Valid script and refreshes the display. Two members carry state between these calls: the
 * reason of the last refusal, and a flag saying that the open edit alone marked the document
 * changed, which cancelled() needs to take that mark back.
 */
#include "client/header/headerediting.h"

#include "client/data/dataglobals.h"
#include "client/document/cellcheck.h"
#include "client/document/cellvalue.h"
#include "client/document/docobject.h"
#include "client/document/docsupport.h"
#include "client/grid/csvlist.h"
#include "client/grid/gridconst.h"
#include "client/header/headerconst.h"
#include "client/header/headerlinks.h"
#include "client/header/headerrules.h"
#include "client/header/headerview.h"
#include "client/header/qelheader.h"
#include "components/layout/linkinfo.h"
#include "platform/error.h"
#include "shared/uistrings.h"

#include <QtWidgets/QLineEdit>

#include <algorithm>

namespace qel::header {

using layout::CellInfo;

namespace {
QString notInList()
{
    return UIStrings::GetUIString(grid::textid::NotInList);
}
}  // namespace

// Takes ownership of side; header is held by reference and must outlive this object.
CellEditing::CellEditing(QELHeader& header, std::unique_ptr<Header> side) : m_h(header), m_side(std::move(side)) {}

CellEditing::~CellEditing() = default;

// The plain checks come first and the scripts last, so a cell refused by its state runs no script.
// A hidden cell opens only in view-all-fields mode.
bool CellEditing::begin(int row, int col, int keyAscii)
{
    const CellPtr cell = m_h.aCells(row, col);
    if (!cell || !m_h.Editable() || m_h.DocOB()->DesignMode())
        return false;
    if (!cell->editable() || !(cell->visible() || m_h.DocOB()->ViewAllFieldsMode()))
        return false;
    const int kind = cell->editKind();
    if (kind == celltype::Label || kind == celltype::Expression)
        return false;
    // A multi-link cell opens by its button, never by typing.
    if (kind == celltype::MultiLink && keyAscii != 0)
        return false;
    // A cell without a When script has no condition; with one, any answer that is not true keeps
    // the cell closed.
    if (const QString when = cell->text(CellInfo::When); !when.isEmpty() && !m_side->runScript(when, cell).isTrue())
        return false;
    // Runs only once the edit is allowed, so a refused cell keeps its NeedsRequery mark for the
    // next try.
    runEntryScript(cell);
    // Reset for each edit: a flag left from an earlier one would let cancelled() unmark a real
    // change.
    m_changedByOpenEdit = false;
    if (keyAscii != 0) {
        cell->setSlot(CellInfo::CellChanged, Variant(true));
        // If the document was already changed, the flag stays false and a cancelled edit leaves
        // that earlier change marked.
        if (!m_h.DocOB()->isChanged) {
            m_side->announce();
            m_changedByOpenEdit = true;
        }
    }
    return true;
}

void CellEditing::cancelled()
{
    if (!m_changedByOpenEdit)
        return;
    // Only the dropped typing changed the document: it is as it was.
    m_changedByOpenEdit = false;
    if (const CellPtr cell = m_h.CurrentCellInfo())
        cell->setSlot(CellInfo::CellChanged, Variant(false));
    // Lowered before the notice goes out, so a container that reads the flag while handling it
    // finds the document unchanged.
    m_h.DocOB()->isChanged = false;
    m_h.DocOB()->NotifyContainer(QStringLiteral("HeaderDataRestored"));
}

void CellEditing::runEntryScript(const CellPtr& cell)
{
    const QString script = cell->text(CellInfo::Script);
    const int type = cell->type();
    // Matched against type(), the kind given by the layout, and not editKind(), which an earlier
    // run of the script may have replaced.
    static const int scripted[] = {celltype::Data,     celltype::Link,     celltype::CsvList, header::kind::OwnList,
                                   celltype::LinkCombo, celltype::Memo,    celltype::FileName, celltype::FolderName,
                                   celltype::Currency, celltype::RefCurrency, celltype::Address};
    if (script.isEmpty() || std::find(std::begin(scripted), std::end(scripted), type) == std::end(scripted))
        return;
    // NeedsRequery asks for one run, while a Data cell with Refresh runs its script at each entry,
    // whatever the other mark says.
    if (!cell->flag(CellInfo::NeedsRequery) && !(type == celltype::Data && cell->flag(CellInfo::Refresh)))
        return;
    // A look-up cell keeps the mark: its list is read again at its next opening.
    if (type != header::kind::OwnList && type != celltype::LinkCombo)
        cell->setSlot(CellInfo::NeedsRequery, Variant(false));
    // The mark is cleared before the call, so one that the script sets again survives. The edit
    // kind has to be read straight afterwards, because scriptedEditKind() answers for the last
    // cell script run.
    m_side->runScript(script, cell);
    // The script may have given the cell another edit kind for this record.
    const int kind = m_side->scriptedEditKind();
    if (kind != cell->editKind())
        cell->setSlot(CellInfo::EditKind, Variant(kind));
}

// Ends in one of three ways: ok with a value, opensLinkForm, or an error text. The order of the
// cases matters: look-up kinds come before the test for link paths because they can resolve such a
// path to a key, while other kinds must refuse it.
CellEditing::Conversion CellEditing::convert(const CellPtr& cell, const QString& typed) const
{
    Conversion out;
    if (!cell) {
        out.error = notInList();
        return out;
    }
    const int kind = cell->editKind();
    QString text = typed;
    const int dataType = cell->dataType();
    // A Text field turns each CR LF pair into one space and loses its outer blanks, so " a\r\nb "
    // becomes "a b". A Memo keeps its text as typed unless it is all white space, which counts as
    // empty.
    if (dataType == datatype::Text)
        text = text.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).trimmed();
    else if (dataType == datatype::Memo && text.trimmed().isEmpty())
        text.clear();
    const QString expr = cell->expr();
    // FieldName is filled by HeaderLayout::refreshLayoutDisplay() when the expression is a column
    // of the head record; otherwise the expression itself is the target.
    out.field = cell->text(CellInfo::FieldName).isEmpty() ? expr : cell->text(CellInfo::FieldName);

    if (kind == celltype::LinkCombo || kind == header::kind::OwnList) {
        // The ID of the look-up row whose shown text is the typed one.
        if (text.trimmed().isEmpty()) {
            // Blank text is a valid answer here: it clears the link with null and does no look-up.
            out.value = Variant::null();
            out.ok = true;
        } else if (const auto id = m_side->lookupId(cell, text.trimmed())) {
            out.value = *id;
            out.ok = true;
        } else if (kind == celltype::LinkCombo && LinkForms::hasLinkForm(cell)) {
            out.opensLinkForm = true;
        } else {
            out.error = notInList();
        }
        // A path such as Partner.Name is only what the cell shows; the value found is an ID, so
        // the look-up's key field becomes the target.
        if (kind == celltype::LinkCombo && isLinkPath(expr))
            out.field = m_side->lookupSource(cell).keyField;
        return out;
    }
    if (isLinkPath(expr) || expr.startsWith(QLatin1Char('@'))) {
        // A path through a link is chosen through its look-up, not typed.
        out.error = notInList();
        return out;
    }
    // With a list, the typed text must match an item and the item's key is stored. A Select cell
    // without items goes on to the direct conversion at the end.
    if ((kind == celltype::YesNo || kind == celltype::Select) && cell->listItems() && cell->listItems()->count() > 0) {
        const Variant key = cell->listItems()->keyOf(text);
        // An empty key means no item matched, which is a refusal only if something was typed;
        // empty text is stored as null.
        if (key.isEmpty() && !text.isEmpty()) {
            out.error = notInList();
            return out;
        }
        out.value = text.isEmpty() ? Variant::null() : key;
        out.ok = true;
        return out;
    }
    if (kind == celltype::YesNo) {
        const cellvalue::Typed t = cellvalue::convertTyped(datatype::Boolean, text);
        out.ok = t.ok();
        // A null result becomes false here, unlike the list case above, where empty text stores
        // null.
        out.value = t.value.isNull() ? Variant(false) : t.value;
        if (!out.ok)
            out.error = cellvalue::misfitText(t.misfit, cell.get());
        return out;
    }
    // The text is translated from the shown field of the list's table to its saved field, each
    // being ID when not given. A list cell without a table is converted as a direct value.
    if (kind == celltype::CsvList && !cell->text(CellInfo::ListShowTable).isEmpty()) {
        const DataGlobalsPtr g = m_h.DocOB()->GData();
        if (!g) {
            out.error = notInList();
            return out;
        }
        QString save = cell->text(CellInfo::ListSave);
        QString shown = cell->text(CellInfo::ListShowField);
        out.value = Variant(g->TranslateList(text, cell->text(CellInfo::ListShowTable),
                                             shown.isEmpty() ? QStringLiteral("ID") : shown,
                                             save.isEmpty() ? QStringLiteral("ID") : save,
                                             cell->text(CellInfo::ListFilter)));
        out.ok = true;
        return out;
    }
    // Direct values: converted by the field's data type; a number cell takes
    // plain arithmetic, nothing typed is ever run as a script.
    const cellvalue::Typed t = cellvalue::typedForCell(*cell, text);
    if (!t.ok()) {
        out.error = cellvalue::misfitText(t.misfit, cell.get());
        return out;
    }
    out.value = t.value;
    out.ok = true;
    return out;
}

// A dry run of commit()'s conversion that leaves error() alone. Text that would open a link form
// counts as accepted, although commit() returns false for it; *error is set only on a real
// refusal.
bool CellEditing::accepts(int row, int col, const QString& text, QString* error) const
{
    const Conversion c = convert(m_h.aCells(row, col), text);
    if (!c.ok && !c.opensLinkForm && error)
        *error = c.error;
    return c.ok || c.opensLinkForm;
}

void CellEditing::noteTyping()
{
    // A document already marked changed is not announced again at each key.
    if (!m_h.DocOB()->isChanged)
        m_side->announce();
}

bool CellEditing::commit(int row, int col, const QString& text)
{
    Proc p(m_side->bug(), QStringLiteral("QELHeader.HG_AfterColUpdate"));
    return p.run(false, [&] {
        const CellPtr cell = m_h.aCells(row, col);
        // These refusals are silent: no signal, no beep, and error() keeps its former text.
        if (!cell || !cell->editable() || !m_h.Editable() || m_side->quickFindActive())
            return false;
        const Conversion c = convert(cell, text);
        if (c.opensLinkForm) {
            // The cell keeps its value; the link form opens after the edit ends.
            m_side->openLinkFormLater(row, col);
            return false;
        }
        if (!c.ok) {
            // Stored before the signal, so a slot that calls error() gets this reason.
            m_cellError = c.error;
            Q_EMIT m_h.CellError(row, col, c.error);
            docBeep();
            return false;
        }
        return store(row, col, cell, c.field, c.value);
    });
}

// Expects a value already converted and does not check again whether the cell is editable. The
// field is passed separately because for a link path it differs from the cell's expression.
bool CellEditing::store(int row, int col, const CellPtr& cell, const QString& field, const Variant& value)
{
    const ds::CachePtr cache = m_side->headCache();
    if (!cache)
        return false;
    if (cell->editKind() == header::kind::OwnList) {
        // Choosing a record of the head table moves the document to it.
        const int32_t id = value.toLongOr(0);
        const ds::CachePtr base = m_side->source()->Data();
        // A value of 42 searches for "ID=42" and moves the document there. With no ID, or one not
        // found, only the cell is refreshed, so it shows the current record again. Either way no
        // field is written.
        if (id != 0 && base->Find(QStringLiteral("ID=") + QString::number(id), 0)) {
            m_h.Refresh(m_side->source(), base->Bookmark(), Variant());
            return true;
        }
        m_h.RefreshData(cell->expr());
        return true;
    }
    // A document's currency or deal date changed: its rates are checked again.
    bool recheck = false;
    // Compared before the write, while the cache still holds the old currency: going from 3 to 3
    // needs no check. A deal date is not compared, but it counts only when the record has a
    // currency and a nonzero exchange rate.
    if (m_h.DocOB()->isDocFunc && field.compare(QLatin1String("IDGRCurrency"), Qt::CaseInsensitive) == 0
        && cache->Field(field).toLongOr(0) != value.toLongOr(0)) {
        m_side->backupRates(true);
        recheck = true;
    } else if (m_h.DocOB()->isDocFunc && field.compare(QLatin1String("DocDate"), Qt::CaseInsensitive) == 0
               && cache->fieldIndex(QStringLiteral("IDGRCurrency")) >= 0
               && cache->Field(QStringLiteral("IDGRCurrency")).toLongOr(0) != 0
               && cache->Field(QStringLiteral("ExchangeRate")).toDoubleOr(0) != 0) {
        m_side->backupRates(false);
        recheck = true;
    }
    try {
        // The rates are backed up before this line because it replaces the value they belong to.
        // If the record refuses the value, the method leaves before the change marks are touched
        // or a rates check is posted.
        cache->setField(field, value);
    } catch (const Error& e) {
        m_cellError = e.description();
        Q_EMIT m_h.CellError(row, col, m_cellError);
        docBeep();
        return false;
    }
    m_cellError.clear();
    // The change is now real, so a later cancelled() must not take it back.
    m_changedByOpenEdit = false;
    cell->setSlot(CellInfo::CellChanged, Variant(false));
    m_side->announce();
    validate(cell);
    if (recheck)
        m_side->postRatesCheck();
    // For Partner.Name the dot is at index 7, so the first 8 characters, "Partner.", are passed:
    // the whole link and not just one of its fields.
    m_h.RefreshData(isLinkPath(cell->expr()) ? cell->expr().left(cell->expr().indexOf(QLatin1Char('.')) + 1)
                                         : cell->expr());
    return true;
}

void CellEditing::validate(const CellPtr& cell)
{
    const QString valid = cell->text(CellInfo::Valid);
    if (valid.isEmpty())
        return;
    // The answer is only recorded. The value stays written and store() still returns true when the
    // script says no.
    const bool ok = m_side->runScript(valid, cell).isTrue();
    // The field name is built from the cell's own Row and Col slots, for example the prefix
    // followed by "3@1", and not from the display position given to commit().
    if (const ds::CachePtr cache = m_side->headCache())
        cache->setField(QLatin1String(ValidPrefix) + QString::number(cell->number(CellInfo::Row))
                            + QLatin1Char('@') + QString::number(cell->number(CellInfo::Col)),
                        Variant(ok));
    // The script may have filled in other fields (a partner's terms, the
    // due date, the totals): every cell shows the record as it is now.
    m_h.RefreshData();
}

QString CellEditing::linkIdField(const QString& expr) const
{
    // The search starts at index 1, so a leading dot is not taken as the separator. Without a dot,
    // left(-1) returns the whole expression.
    const QString link = expr.left(expr.indexOf(QLatin1Char('.'), 1));
    const ds::CachePtr cache = m_side->headCache();
    const int i = cache ? cache->fieldIndex(link) : -1;
    if (i >= 0 && !cache->fieldDefs()[std::size_t(i)].linkColumn.isEmpty())
        return cache->fieldDefs()[std::size_t(i)].linkColumn;
    return QStringLiteral("ID") + link;
}

bool CellEditing::typeAhead(QLineEdit* editor, QChar key)
{
    const CellPtr cell = m_h.aCells(m_h.currentRow(), m_h.currentCol());
    if (!cell)
        return false;
    // Needs a printable key, an open editor and a valid row source; otherwise the grid's common
    // type-ahead handles the key.
    if (cell->editKind() == celltype::LinkCombo && key.isPrint() && editor && m_side->lookupSource(cell).valid) {
        // Text typed into a link cell narrows its list as the user types:
        // the list opens with the editor's text and the key as its search.
        editor->insert(QString(key));
        // HeaderKeys::linkFormKey() uses the editor's text as its search only when it is marked as
        // typed or modified.
        editor->setModified(true);
        return m_h.OpenDropDown(m_h.currentRow(), m_h.currentCol());
    }
    return grid::typeAheadInEditor(editor, *cell, cell->editKind(), key,
                                   [&](const QString& prefix) { return m_side->csvCompletion(cell, prefix); });
}

// Only puts a proposal into the editor; nothing is written to the record here. A false result lets
// HeaderKeys::handle() pass the key on.
bool CellEditing::proposeNextCode(QLineEdit* editor)
{
    Proc p(m_side->bug(), QStringLiteral("QELHeader.NextFreeCode"));
    p.setErrorAction(action::Quiet);
    return p.run(false, [&] {
        const CellPtr cell = m_h.CurrentCellInfo();
        const ds::CachePtr cache = m_side->headCache();
        if (!cell || !cache || cache->isBOF() || cache->isEOF() || !cell->editable() || !m_h.Editable()
            || cell->expr().compare(QLatin1String("CODE"), Qt::CaseInsensitive) != 0)
            return false;
        const QString table = m_side->source() && m_side->source()->Data() ? m_side->source()->Data()->TypeName()
                                                                           : cache->TypeName();
        if (!docsupport::isRegisterType(table))
            return false;
        // An open editor's text is the starting point even if not yet stored; without an editor it
        // is the record's code.
        const QString typed = editor ? editor->text() : cache->Field(cell->expr()).toText();
        const QString next = UIGlobalCells::NextFreeCode(typed, table, QStringLiteral("CODE"));
        if (next.isEmpty())
            return false;
        // The code is worked out before an editor is opened, so having no proposal leaves the view
        // as it was.
        if (!editor) {
            const QModelIndex at = m_h.view()->currentIndex();
            if (!at.isValid() || !m_h.view()->editCell(at))
                return false;
            editor = qobject_cast<QLineEdit*>(m_h.view()->openEditor());
            if (!editor)
                return false;
        }
        editor->setText(next);
        // Must follow setText(), which clears the modified mark in Qt.
        editor->setModified(true);
        editor->selectAll();
        return true;
    });
}

}  // namespace qel::header
