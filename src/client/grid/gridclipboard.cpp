/*
 * Moves rows between the grid, its data cache and the clipboard. Copying reads the selected rows
 * through the cache; pasting turns either the program's own bag or plain text into paste::Row
 * lists, and both kinds end in writePastedRows, which runs the cell and list scripts. PasteSpecial
 * stores the user's field choice and then hands over to EditPaste, which reads it back.
 * Duplicating bypasses the clipboard and clones the row and selected child rows in the cache. The
 * cache's current row is shared with the grid, so code that moves it must put it back or choose
 * the new current row.
 */
#include "client/grid/gridclipboard.h"

#include "client/document/dochooks.h"
#include "client/document/docobject.h"
#include "client/grid/gridconst.h"
#include "client/grid/gridview.h"
#include "client/grid/qelgrid.h"
#include "components/dataserver/core/session.h"
#include "components/dataserver/server/connection.h"
#include "components/dataserver/server/params.h"
#include "components/layout/cellinfo.h"
#include "platform/error.h"
#include "shared/uistrings.h"

#include <QtCore/QFileInfo>
#include <QtCore/QMimeData>
#include <QtGui/QClipboard>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>

namespace qel::grid {

using layout::CellInfo;

// The side object is owned here, while the grid is held by reference and must outlive this object.
GridClipboard::GridClipboard(QELGrid& grid, std::unique_ptr<Grid> side) : m_grid(grid), m_side(std::move(side)) {}

GridClipboard::~GridClipboard() = default;

// --- copy and paste ------------------------------------------------------------------------------------------------------

QString GridClipboard::databaseIdentity() const
{
    if (!m_grid.SheetOB())
        return QString();
    const auto connection = m_grid.SheetOB()->Data()->Connection();
    // Without a session there is no location to digest; the empty result makes clip::fromDatabase
    // refuse the rows.
    if (!connection || !connection->session())
        return QString();
    return clip::databaseIdentity(connection->DBKind(), connection->session()->location);
}

clip::CopiedRows GridClipboard::copiedRows()
{
    clip::CopiedRows rows;
    if (!m_grid.SheetOB())
        return rows;
    const ds::CachePtr cache = m_grid.SheetOB()->Data();
    // Only the file name without its last suffix is taken, so a location ending in "Main.v2.db"
    // gives "Main.v2" and the folder is not copied.
    rows.dbName = m_grid.SheetOB()->Data()->Connection() && m_grid.SheetOB()->Data()->Connection()->session()
                      ? QFileInfo(m_grid.SheetOB()->Data()->Connection()->session()->location).completeBaseName()
                      : QString();
    rows.dbIdentity = databaseIdentity();
    rows.table = cache->TypeName();
    // Grid column numbers of the copied columns: rows.columns[i] describes grid column shown[i],
    // since hidden columns leave gaps in the numbering.
    std::vector<int> shown;
    for (int c = 0; c < m_grid.cellCount(); ++c) {
        if (m_grid.GridCtrl()->isColumnHidden(c))
            continue;
        const auto& cell = m_grid.cells()[std::size_t(c)];
        clip::Column col;
        col.caption = m_grid.columnCaption(c);
        col.field = m_grid.model()->columns()[std::size_t(c)].field;
        // A parenthesis marks the field as an expression; columnKeyField uses the same test and
        // gives such a column no key.
        const bool expression = col.field.contains(QLatin1Char('('));
        col.keyField = columnKeyField(c);
        // Columns that are not stored still appear in the text form, but copyParams leaves them
        // out of the bag.
        col.stored = cell->text(CellInfo::OnDisplay).isEmpty() && !expression;
        rows.columns.push_back(col);
        shown.push_back(c);
    }
    // Reading the selection moves the cache from row to row, so the current row is remembered here
    // and restored after the loop.
    const Variant saved = m_grid.Bookmark();
    for (const Variant& b : m_grid.SelBookmarks()) {
        std::vector<Variant> values, keys;
        try {
            // An error while reaching or reading a row drops that whole row and the copy goes on.
            // The two lists are appended to the result only after the read succeeds, so values and
            // keys keep matching row numbers.
            cache->setBookmark(b);
            for (std::size_t i = 0; i < shown.size(); ++i) {
                const auto& col = rows.columns[i];
                // An empty placeholder keeps the positions equal to those in rows.columns, on
                // which copyText and copyParams rely.
                values.push_back(clip::copiesValues(col.field) ? cache->Field(col.field) : Variant());
                keys.push_back(col.keyField.isEmpty() ? Variant() : cache->Field(col.keyField));
            }
        } catch (const Error&) {
            reportIgnoredError();
            continue;
        }
        rows.values.push_back(std::move(values));
        rows.keys.push_back(std::move(keys));
    }
    m_side->positionSheet(saved);
    return rows;
}

bool GridClipboard::CopyRows()
{
    Proc p(m_side->bug(), QStringLiteral("QELGrid.CopyRows"), Proc::LocalTop);
    return p.run(false, [&] {
        // With nothing selected the clipboard keeps what it had.
        if (m_grid.SelBookmarks().empty())
            return false;
        // The clipboard takes ownership of the QMimeData object.
        QApplication::clipboard()->setMimeData(clip::mimeData(copiedRows()));
        return true;
    });
}

// --- the field choice ----------------------------------------------------------------------------------------------

QString GridClipboard::columnKeyField(int col) const
{
    // The choices below run from the most specific to the plain field: the layout's own key field,
    // then the link's key field, then the column's field. Expressions are ruled out first, even if
    // the layout names a key field for them.
    const auto cell = cellAt(m_grid, col);
    if (!cell || col >= int(m_grid.model()->columns().size()))
        return QString();
    const QString field = m_grid.model()->columns()[std::size_t(col)].field;
    if (field.contains(QLatin1Char('(')))
        return QString();   // an expression: nothing to write
    const QString key = cell->text(CellInfo::LinkKeyField);
    if (!key.isEmpty())
        return key;
    // A link column writes the ID of the linked row into the row's key field.
    if (const LinkSource link = m_grid.linkSourceOf(col); link.valid && link.ownerColumn.isEmpty())
        return link.keyField;
    // A dotted field such as "Goods.Name" belongs to a linked row, so without a key there is
    // nothing to write in this one; a plain "Qty" is its own key.
    return field.contains(QLatin1Char('.')) ? QString() : field;
}

bool GridClipboard::pasteRefused() const
{
    if (!m_grid.SheetOB() || m_grid.Locked() || m_grid.DocOB()->Locked())
        return true;
    // Not into a list window.
    const DocObjectPtr owner = m_grid.DocOB()->ScriptOB();
    // The owning document can refuse as well: its lock covers the grid inside it even when the
    // grid itself is not locked.
    return owner && (owner->Locked() || owner->isGrid);
}

std::optional<QSet<QString>> GridClipboard::pasteChoice() const
{
    try {
        const auto connection = m_grid.SheetOB() ? m_grid.SheetOB()->Data()->Connection() : nullptr;
        // No value means that no choice was made, which is different from an empty set of chosen
        // fields.
        if (!connection)
            return std::nullopt;
        // The choice is kept per user and per form shortcut; PasteSpecial writes it under the same
        // three keys, which must stay the same in both places.
        const Variant text = connection->ReadOption(connection->UserID(),
                                                    paste::optionCategory(m_grid.DocOB()->ShortCutID),
                                                    paste::OptionName, Variant(), true);
        return text.isNull() || text.isEmpty() ? std::nullopt : paste::chosenFields(text.toText());
    } catch (const Error&) {
        // An unreadable choice means every field.
        reportIgnoredError();
        return std::nullopt;
    }
}

bool GridClipboard::pasteHandledByScript(const ds::ParamsPtr& bag)
{
    const DocObjectPtr doc = m_grid.DocOB();
    // The bag is published to the document and to its script owner, so the script finds
    // "Clipboard" in either one. Both need checking for null, as a document may have no owner or
    // no scripts.
    for (const DocObjectPtr& d : {doc, doc->ScriptOB()})
        if (d && d->scripts())
            d->scripts()->publish(QStringLiteral("Clipboard"), bag);
    const Variant handled = m_side->runQuietScript(QStringLiteral("*Doc_Paste"));
    return !handled.isEmpty() && !handled.isNull() && handled.isTrue();
}

// --- pasting rows -----------------------------------------------------------------------------------------------------

bool GridClipboard::EditPaste()
{
    Proc p(m_side->bug(), QStringLiteral("QELGrid.EditPaste"), Proc::LocalTop);
    return p.run(false, [&] {
        // False leaves the key to others. Besides the general refusals, a paste needs a grid that
        // accepts new rows and is not limited to editing.
        if (pasteRefused() || !m_grid.AllowAddNew() || m_grid.EditOnly)
            return false;
        const QMimeData* data = QApplication::clipboard()->mimeData();
        const ds::ParamsPtr bag = clip::pastedParams(data);
        // Without the program's own format the plain text is used; when both are present the bag
        // wins, since it carries keys and not just shown text.
        if (!bag)
            return data && data->hasText() && pasteText(data->text());
        // The script comes before the checks on the General section and the database, so a
        // document can handle rows that the built-in paste would ignore.
        if (pasteHandledByScript(bag))
            return true;
        if (!bag->child(QStringLiteral("General")))
            return false;
        // Rows of another database are never written here: their keys mean other rows.
        if (!clip::fromDatabase(bag, databaseIdentity()))
            return true;
        return writePastedRows(copiedRowsOf(bag, pasteChoice()));
    });
}

std::vector<paste::Row> GridClipboard::copiedRowsOf(const ds::ParamsPtr& bag, const std::optional<QSet<QString>>& choice)
{
    QELGrid& g = m_grid;
    // The columns a copied row gives values for: shown, editable, chosen.
    std::vector<std::pair<int, QString>> columns;
    for (int c = 0; c < g.cellCount(); ++c) {
        const QString key = columnKeyField(c);
        // The target column decides here, not the copied one: it must be shown, editable and
        // writable under a key. The user's choice is tested against the column's field, while the
        // copied value is looked up by its key.
        if (m_grid.GridCtrl()->isColumnHidden(c) || !m_grid.cells()[std::size_t(c)]->editable() || key.isEmpty()
            || !clip::copiesValues(key) || !paste::pastes(choice, m_grid.model()->columns()[std::size_t(c)].field))
            continue;
        columns.emplace_back(c, key);
    }
    std::vector<paste::Row> rows;
    const int count = clip::rowCount(bag);
    for (int r = 1; r <= count; ++r) {
        // Sections are numbered from 1, as copyParams writes them. A missing one is skipped and
        // the count goes on to the next.
        const ds::ParamsPtr copied = bag->child(QStringLiteral("Row") + QString::number(r));
        if (!copied)
            continue;
        paste::Row row;
        for (const auto& [c, key] : columns) {
            // A key the copy lacks leaves the field out of the row, whereas a key with an empty
            // value writes a null.
            if (!copied->Exists(key))
                continue;
            // A value the copy did not have comes back as an empty text.
            const Variant v = copied->Item(key);
            const bool none = v.isEmpty() || v.isNull() || (v.isString() && v.toText().isEmpty());
            row.values.push_back({c, key, none ? Variant::null() : v});
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

bool GridClipboard::pasteText(const QString& text)
{
    const std::vector<QStringList> lines = clip::parseText(text);
    // Empty text gives no lines, and the paste is then reported as not handled.
    if (lines.empty() || !m_grid.SheetOB())
        return false;
    // The shown columns from the current one on, in the order they are shown.
    const QHeaderView* header = m_grid.GridCtrl()->horizontalHeader();
    std::vector<int> columns;
    // Starts at the current column's place on screen, or at column 0 when there is none, and
    // follows the order the user sees after moving columns. With columns shown as C, A, B and A
    // current, the text fills A and then B.
    for (int v = header->visualIndex(std::max(m_grid.Col(), 0)); v >= 0 && v < header->count(); ++v)
        if (const int c = header->logicalIndex(v); !m_grid.GridCtrl()->isColumnHidden(c))
            columns.push_back(c);
    // On the new-row line, or with no current row, every line becomes a new row; otherwise the
    // lines overwrite existing rows from the current one down.
    const int first = m_grid.Row() >= 0 && !m_grid.model()->isAddNewRow(m_grid.Row()) ? m_grid.Row() : -1;
    std::vector<paste::Row> rows;
    QStringList refused;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        paste::Row row;
        // With row 3 current and 5 rows in the cache, three lines go to rows 3, 4 and a new one,
        // as 5 is past the end. The target follows the line number, so a refused line leaves its
        // own row untouched and does not shift the later ones.
        const int target = first < 0 ? -1 : first + int(i);
        row.target = target < m_grid.model()->cacheRows() ? target : -1;
        bool whole = true;
        // Surplus text cells are dropped, and a short line leaves the remaining columns as they
        // are. A read-only column still uses up its text cell, which keeps the following cells
        // under the right columns.
        for (std::size_t k = 0; k < columns.size() && k < std::size_t(lines[i].size()); ++k) {
            const int c = columns[k];
            // A column the user cannot type into takes nothing from the text.
            if (!m_grid.cells()[std::size_t(c)]->editable())
                continue;
            QString reason;
            const auto value = m_side->pastedValue(c, lines[i][qsizetype(k)], &reason);
            if (!value) {
                // Lines are counted from 1 for the user. The three texts are filled in by one
                // call, so a "%1" inside a pasted value is not taken for a placeholder. The loop
                // goes on after a refusal to collect the line's other reasons too.
                refused << UIStrings::GetUIString(textid::PasteRefusedValue)
                               .arg(i + 1)
                               .arg(m_grid.columnCaption(c), lines[i][qsizetype(k)].trimmed(), reason);
                whole = false;
            } else if (!value->field.isEmpty()) {
                row.values.push_back(*value);
            }
        }
        // A line with a refused value writes nothing, not even into a row of its own.
        if (whole)
            rows.push_back(std::move(row));
    }
    // The accepted lines are written before the message appears, so one bad line does not hold
    // back the rest.
    const bool written = writePastedRows(rows);
    if (!refused.isEmpty()) {
        m_side->setStatus(refused.first());
        docMsgBox(UIStrings::GetUIString(textid::PasteRefusedLines) + QLatin1Char('\n')
                      + refused.join(QLatin1Char('\n')),
                  msgstyle::Exclamation);
    }
    // A paste whose lines were all refused still counts as handled, because the user has been
    // told.
    return written || !refused.isEmpty();
}

namespace {

// A named value of the window's scripts that is True while it lives.
class ScriptFlag {
public:
    ScriptFlag(QELDocObject& owner, QString name) : m_owner(owner), m_name(std::move(name))
    {
        docSetScriptValue(m_owner, m_name, Variant(true));
    }
    // Clearing the flag in the destructor resets it even when a script or the cache throws during
    // the paste. The owner is held by reference and must outlive the flag.
    ~ScriptFlag() { docSetScriptValue(m_owner, m_name, Variant(false)); }
    // A copy would clear the value as soon as it was destroyed, while the original is still in
    // force.
    ScriptFlag(const ScriptFlag&) = delete;
    ScriptFlag& operator=(const ScriptFlag&) = delete;

private:
    QELDocObject& m_owner;
    QString m_name;
};

}  // namespace

bool GridClipboard::writePastedRows(const std::vector<paste::Row>& rows)
{
    // A pending edit is committed first, as writing moves the cache to other rows; if the commit
    // is refused, nothing is pasted.
    if (rows.empty() || !m_grid.commitRow())
        return false;
    const ds::CachePtr cache = m_grid.SheetOB()->Data();
    const auto writeRow = [&](const paste::Row& row) {
        if (row.target >= 0)
            m_side->positionSheet(m_grid.model()->bookmarkAt(row.target));
        else
            cache->AddNew();
        // Values go in one by one, each followed by its Valid script, so a later column's When
        // script can depend on what an earlier column wrote.
        for (const paste::Value& v : row.values) {
            const auto& cell = m_grid.cells()[std::size_t(v.col)];
            // A When script that does not return true skips this value and its Valid script; the
            // rest of the row is still written.
            if (const QString when = cell->text(CellInfo::When); !when.isEmpty() && !m_side->runScript(when).isTrue())
                continue;
            // A value the cache rejects is logged and the row continues with its other values.
            try {
                cache->setField(v.field, v.value);
            } catch (const Error& e) {
                qWarning("grid: pasting %s: %s", qPrintable(v.field), qPrintable(e.description()));
            }
            if (const QString valid = cell->text(CellInfo::Valid); !valid.isEmpty())
                m_side->runScript(valid);
        }
        // The row is stored once, after all its values, and the list's Valid script then runs on
        // the updated row.
        cache->Update();
        if (!m_grid.Valid.isEmpty())
            m_side->runScript(m_grid.Valid);
        return cache->Bookmark();
    };
    Variant last;
    {
        // The scripts may leave what depends on every row until the paste is done.
        const DocObjectPtr doc = m_grid.DocOB();
        // Set on the owning document when there is one, otherwise on the grid's own. The enclosing
        // block ends the flag before the after-paste event below, whose script therefore sees it
        // as False.
        const ScriptFlag pasting(doc->ScriptOB() ? *doc->ScriptOB() : *doc, QStringLiteral("@PastingRows"));
        for (const paste::Row& row : rows)
            last = writeRow(row);
    }
    // What depends on every row (the document's totals) once, after the last.
    m_side->rowsChanged(QString::fromLatin1(grid::event::AfterPaste));
    m_side->cellChanged();
    // The model takes over the new rows before the last one is looked up by its bookmark. If it is
    // not found, the current cell stays where it was.
    m_grid.model()->syncRows();
    if (const int at = m_grid.model()->rowOf(last); at >= 0)
        m_grid.setCurrentCell(at, std::max(m_grid.Col(), 0));
    return true;
}

bool GridClipboard::PasteSpecial()
{
    Proc p(m_side->bug(), QStringLiteral("QELGrid.PasteSpecial"), Proc::LocalTop);
    return p.run(false, [&] {
        if (pasteRefused())
            return false;
        const ds::ParamsPtr bag = clip::pastedParams(QApplication::clipboard()->mimeData());
        if (!bag)
            return false;
        // From here the key is the paste's: rows of another database are ignored.
        if (!bag->child(QStringLiteral("General")) || !clip::fromDatabase(bag, databaseIdentity()))
            return true;
        // The stored choice decides which fields start out chosen in the dialog.
        const auto stored = pasteChoice();
        std::vector<paste::FieldEntry> entries;
        for (int c = 0; c < m_grid.cellCount(); ++c) {
            const auto& cell = m_grid.cells()[std::size_t(c)];
            // Hidden and read-only columns are not offered, matching what copiedRowsOf would skip
            // anyway.
            if (m_grid.GridCtrl()->isColumnHidden(c) || !cell->editable())
                continue;
            const QString field = m_grid.model()->columns()[std::size_t(c)].field;
            entries.push_back({m_grid.columnCaption(c), field, columnKeyField(c), paste::pastes(stored, field)});
        }
        // Cancelling, or having no chooser installed, leaves the stored choice and the rows
        // unchanged; the key still counts as taken.
        if (!paste::fieldChooser() || !paste::fieldChooser()(&m_grid, entries))
            return true;
        const auto connection = m_grid.SheetOB()->Data()->Connection();
        // The choice has to be stored before the paste, because EditPaste takes no argument for it
        // and reads it back through pasteChoice. It stays stored, so later plain pastes for this
        // user and form follow it too.
        if (connection)
            connection->WriteOption(connection->UserID(), paste::optionCategory(m_grid.DocOB()->ShortCutID),
                                    paste::OptionName, Variant(paste::optionText(entries)));
        EditPaste();
        return true;
    });
}

// --- duplicated rows -------------------------------------------------------------------------------------------------

Variant GridClipboard::DuplicateRows(const SDObjectPtr& data)
{
    Proc p(m_side->bug(), QStringLiteral("QELGrid.DuplicateRows"));
    return p.run(Variant(), [&] {
        const ds::CachePtr cache = data ? data->Data() : nullptr;
        // A copy needs the cache to stand on a real row, not before the first or after the last.
        if (!cache || !cache->Source() || cache->isBOF() || cache->isEOF())
            return Variant();
        const QString table = cache->TypeName();
        bool receiptRow = false;
        if (table.compare(QLatin1String("DDStoreDRow"), Qt::CaseInsensitive) == 0) {
            // This cache is cleared before the row is cloned. The same applies to the second one
            // below, but only when the rows belong to a PDReceiptD parent.
            data->ClearCache(QStringLiteral("DRStockReserve"));
            const ds::CachePtr base = cache->Source()->Source();
            if (base && base->TypeName().compare(QLatin1String("PDReceiptD"), Qt::CaseInsensitive) == 0) {
                receiptRow = true;
                data->ClearCache(QStringLiteral("DRStockReserveRel"));
            }
        }
        // Taken before the clone, since CloneCache below needs the source row's bookmark to find
        // the child rows to copy.
        const Variant sourceRow = cache->Bookmark();
        const Variant copy = cache->CallMethod(QStringLiteral("CloneRow"), nullptr, Variant(0));
        // The field is looked up first because not every table has it; without it the completion
        // counts as not set.
        const Variant completion =
            cache->fieldIndex(QStringLiteral("CompletionType")) >= 0 ? cache->Field(QStringLiteral("CompletionType")) : Variant();
        const bool completionSet = !completion.isNull() && !completion.isEmpty() && !completion.toText().isEmpty();
        for (const ds::FieldDef& f : cache->Source()->fieldDefs()) {
            // Only link fields marked as holding rows of the record or of the document are
            // considered; ordinary links are passed over here.
            if (f.kind != ds::FieldKind::Link || !(f.attributes & (ds::fieldattr::RowsLink | ds::fieldattr::DocRows)))
                continue;
            // The choice of child rows lies with paste::copiesChildRows, which weighs the table,
            // the link, the completion and whether the parent is a receipt.
            if (paste::copiesChildRows(table, f.name, completionSet, receiptRow))
                data->CloneCache(f.name, sourceRow);
        }
        return copy;
    });
}

bool GridClipboard::duplicateCurrentRow()
{
    Proc p(m_side->bug(), QStringLiteral("QELGrid.DuplicateRow"), Proc::LocalTop);
    return p.run(false, [&] {
        if (!duplicatePossible())
            return false;
        // Pending changes are committed before the copy is made, and a refused commit stops the
        // duplication.
        if ((m_grid.DataChangedFlag() || m_side->rowEditActive()) && !m_grid.commitRow())
            return false;
        const Variant sourceRow = m_grid.Bookmark();
        // DuplicateRows copies whatever row the cache stands on, so the cache is first put on the
        // grid's current row.
        m_side->positionSheet(sourceRow);
        const Variant copy = DuplicateRows(m_grid.SheetOB());
        if (copy.isNull() || copy.isEmpty())
            return false;
        const ds::CachePtr cache = m_grid.SheetOB()->Data();
        // The source row is recorded before the OnAddNew script and the update, so the script can
        // tell which row the copy came from.
        cache->setField(QLatin1String(pseudo::SourceRow), sourceRow);
        if (!m_grid.OnAddNew.isEmpty())
            m_side->runScript(m_grid.OnAddNew);
        cache->Update();
        // The model has to know the new row before the grid can be moved to it by bookmark.
        m_grid.model()->syncRows();
        m_grid.setBookmark(copy);
        m_side->cellChanged();
        m_grid.RefreshRow();
        // A shown tree is built apart from the rows and has to be filled again to include the
        // copy.
        if (m_grid.TreeShown())
            m_grid.TreePopulate();
        return true;
    });
}

bool GridClipboard::duplicatePossible() const
{
    // Needs the full cache and an existing current row, outside any new-row mode;
    // duplicateCurrentRow checks this before it commits or moves anything.
    return m_grid.FullCache() && m_grid.SheetOB() && !m_grid.Locked() && !m_grid.DocOB()->Locked() && !m_grid.EditOnly
           && m_grid.AddNewMode() == addnew::None && m_grid.Row() >= 0;
}

}  // namespace qel::grid
