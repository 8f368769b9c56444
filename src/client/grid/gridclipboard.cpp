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

// --- copy and paste ------------------------------------------------------------------------------------------------------

QString GridClipboard::databaseIdentity() const
{
    if (!m_ctx.sheet)
        return QString();
    const auto connection = m_ctx.sheet->Data()->Connection();
    if (!connection || !connection->session())
        return QString();
    return clip::databaseIdentity(connection->DBKind(), connection->session()->location);
}

clip::CopiedRows GridClipboard::copiedRows()
{
    clip::CopiedRows rows;
    if (!m_ctx.sheet)
        return rows;
    const ds::CachePtr cache = m_ctx.sheet->Data();
    rows.dbName = m_ctx.sheet->Data()->Connection() && m_ctx.sheet->Data()->Connection()->session()
                      ? QFileInfo(m_ctx.sheet->Data()->Connection()->session()->location).completeBaseName()
                      : QString();
    rows.dbIdentity = databaseIdentity();
    rows.table = cache->TypeName();
    std::vector<int> shown;
    for (int c = 0; c < m_grid.cellCount(); ++c) {
        if (m_ctx.view->isColumnHidden(c))
            continue;
        const auto& cell = m_ctx.cells[std::size_t(c)];
        clip::Column col;
        col.caption = m_grid.columnCaption(c);
        col.field = m_ctx.model->columns()[std::size_t(c)].field;
        const bool expression = col.field.contains(QLatin1Char('('));
        col.keyField = columnKeyField(c);
        col.stored = cell->text(CellInfo::OnDisplay).isEmpty() && !expression;
        rows.columns.push_back(col);
        shown.push_back(c);
    }
    const Variant saved = m_grid.Bookmark();
    for (const Variant& b : m_grid.SelBookmarks()) {
        std::vector<Variant> values, keys;
        try {
            cache->setBookmark(b);
            for (std::size_t i = 0; i < shown.size(); ++i) {
                const auto& col = rows.columns[i];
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
    m_ctx.positionSheet(saved);
    return rows;
}

bool GridClipboard::CopyRows()
{
    Proc p(m_ctx.bug, QStringLiteral("QELGrid.CopyRows"), Proc::LocalTop);
    return p.run(false, [&] {
        if (m_grid.SelBookmarks().empty())
            return false;
        QApplication::clipboard()->setMimeData(clip::mimeData(copiedRows()));
        return true;
    });
}

// --- the field choice ----------------------------------------------------------------------------------------------

QString GridClipboard::columnKeyField(int col) const
{
    const auto cell = m_ctx.cellAt(col);
    if (!cell || col >= int(m_ctx.model->columns().size()))
        return QString();
    const QString field = m_ctx.model->columns()[std::size_t(col)].field;
    if (field.contains(QLatin1Char('(')))
        return QString();   // an expression: nothing to write
    const QString key = cell->text(CellInfo::LinkKeyField);
    if (!key.isEmpty())
        return key;
    // A link column writes the ID of the linked row into the row's key field.
    if (const LinkSource link = m_grid.linkSourceOf(col); link.valid && link.ownerColumn.isEmpty())
        return link.keyField;
    return field.contains(QLatin1Char('.')) ? QString() : field;
}

bool GridClipboard::pasteRefused() const
{
    if (!m_ctx.sheet || m_ctx.locked || m_ctx.doc->Locked())
        return true;
    // Not into a list window.
    const DocObjectPtr owner = m_ctx.doc->ScriptOB();
    return owner && (owner->Locked() || owner->isGrid);
}

std::optional<QSet<QString>> GridClipboard::pasteChoice() const
{
    try {
        const auto connection = m_ctx.sheet ? m_ctx.sheet->Data()->Connection() : nullptr;
        if (!connection)
            return std::nullopt;
        const Variant text = connection->ReadOption(connection->UserID(), paste::optionCategory(m_ctx.doc->ShortCutID),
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
    for (const DocObjectPtr& d : {m_ctx.doc, m_ctx.doc->ScriptOB()})
        if (d && d->scripts())
            d->scripts()->publish(QStringLiteral("Clipboard"), bag);
    const Variant handled = m_ctx.runScript(QStringLiteral("*Doc_Paste"), false, true);
    return !handled.isEmpty() && !handled.isNull() && handled.isTrue();
}

// --- pasting rows -----------------------------------------------------------------------------------------------------

bool GridClipboard::EditPaste()
{
    Proc p(m_ctx.bug, QStringLiteral("QELGrid.EditPaste"), Proc::LocalTop);
    return p.run(false, [&] {
        if (pasteRefused() || !m_ctx.allowAddNew || m_grid.EditOnly)
            return false;
        const QMimeData* data = QApplication::clipboard()->mimeData();
        const ds::ParamsPtr bag = clip::pastedParams(data);
        if (!bag)
            return data && data->hasText() && pasteText(data->text());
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
        if (m_ctx.view->isColumnHidden(c) || !m_ctx.cells[std::size_t(c)]->editable() || key.isEmpty()
            || !clip::copiesValues(key) || !paste::pastes(choice, m_ctx.model->columns()[std::size_t(c)].field))
            continue;
        columns.emplace_back(c, key);
    }
    std::vector<paste::Row> rows;
    const int count = clip::rowCount(bag);
    for (int r = 1; r <= count; ++r) {
        const ds::ParamsPtr copied = bag->child(QStringLiteral("Row") + QString::number(r));
        if (!copied)
            continue;
        paste::Row row;
        for (const auto& [c, key] : columns) {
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
    if (lines.empty() || !m_ctx.sheet)
        return false;
    // The shown columns from the current one on, in the order they are shown.
    const QHeaderView* header = m_ctx.view->horizontalHeader();
    std::vector<int> columns;
    for (int v = header->visualIndex(std::max(m_grid.Col(), 0)); v >= 0 && v < header->count(); ++v)
        if (const int c = header->logicalIndex(v); !m_ctx.view->isColumnHidden(c))
            columns.push_back(c);
    const int first = m_grid.Row() >= 0 && !m_ctx.model->isAddNewRow(m_grid.Row()) ? m_grid.Row() : -1;
    std::vector<paste::Row> rows;
    QStringList refused;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        paste::Row row;
        const int target = first < 0 ? -1 : first + int(i);
        row.target = target < m_ctx.model->cacheRows() ? target : -1;
        bool whole = true;
        for (std::size_t k = 0; k < columns.size() && k < std::size_t(lines[i].size()); ++k) {
            const int c = columns[k];
            // A column the user cannot type into takes nothing from the text.
            if (!m_ctx.cells[std::size_t(c)]->editable())
                continue;
            QString reason;
            const auto value = m_ctx.cellEdit->pastedValue(c, lines[i][qsizetype(k)], &reason);
            if (!value) {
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
    const bool written = writePastedRows(rows);
    if (!refused.isEmpty()) {
        m_ctx.setStatus(refused.first());
        docMsgBox(UIStrings::GetUIString(textid::PasteRefusedLines) + QLatin1Char('\n')
                      + refused.join(QLatin1Char('\n')),
                  msgstyle::Exclamation);
    }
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
    ~ScriptFlag() { docSetScriptValue(m_owner, m_name, Variant(false)); }
    ScriptFlag(const ScriptFlag&) = delete;
    ScriptFlag& operator=(const ScriptFlag&) = delete;

private:
    QELDocObject& m_owner;
    QString m_name;
};

}  // namespace

bool GridClipboard::writePastedRows(const std::vector<paste::Row>& rows)
{
    if (rows.empty() || !m_grid.commitRow())
        return false;
    const ds::CachePtr cache = m_ctx.sheet->Data();
    const auto writeRow = [&](const paste::Row& row) {
        if (row.target >= 0)
            m_ctx.positionSheet(m_ctx.model->bookmarkAt(row.target));
        else
            cache->AddNew();
        for (const paste::Value& v : row.values) {
            const auto& cell = m_ctx.cells[std::size_t(v.col)];
            if (const QString when = cell->text(CellInfo::When); !when.isEmpty() && !m_ctx.runScript(when).isTrue())
                continue;
            try {
                cache->setField(v.field, v.value);
            } catch (const Error& e) {
                qWarning("grid: pasting %s: %s", qPrintable(v.field), qPrintable(e.description()));
            }
            if (const QString valid = cell->text(CellInfo::Valid); !valid.isEmpty())
                m_ctx.runScript(valid);
        }
        cache->Update();
        if (!m_grid.Valid.isEmpty())
            m_ctx.runScript(m_grid.Valid);
        return cache->Bookmark();
    };
    Variant last;
    {
        // The scripts may leave what depends on every row until the paste is done.
        const ScriptFlag pasting(m_ctx.doc->ScriptOB() ? *m_ctx.doc->ScriptOB() : *m_ctx.doc, QStringLiteral("@PastingRows"));
        for (const paste::Row& row : rows)
            last = writeRow(row);
    }
    // What depends on every row (the document's totals) once, after the last.
    m_ctx.rowsChanged(QString::fromLatin1(grid::event::AfterPaste));
    m_ctx.cellEdit->cellChanged();
    m_ctx.model->syncRows();
    if (const int at = m_ctx.model->rowOf(last); at >= 0)
        m_grid.setCurrentCell(at, std::max(m_grid.Col(), 0));
    return true;
}

bool GridClipboard::PasteSpecial()
{
    Proc p(m_ctx.bug, QStringLiteral("QELGrid.PasteSpecial"), Proc::LocalTop);
    return p.run(false, [&] {
        if (pasteRefused())
            return false;
        const ds::ParamsPtr bag = clip::pastedParams(QApplication::clipboard()->mimeData());
        if (!bag)
            return false;
        // From here the key is the paste's: rows of another database are ignored.
        if (!bag->child(QStringLiteral("General")) || !clip::fromDatabase(bag, databaseIdentity()))
            return true;
        const auto stored = pasteChoice();
        std::vector<paste::FieldEntry> entries;
        for (int c = 0; c < m_grid.cellCount(); ++c) {
            const auto& cell = m_ctx.cells[std::size_t(c)];
            if (m_ctx.view->isColumnHidden(c) || !cell->editable())
                continue;
            const QString field = m_ctx.model->columns()[std::size_t(c)].field;
            entries.push_back({m_grid.columnCaption(c), field, columnKeyField(c), paste::pastes(stored, field)});
        }
        if (!paste::fieldChooser() || !paste::fieldChooser()(&m_grid, entries))
            return true;
        const auto connection = m_ctx.sheet->Data()->Connection();
        if (connection)
            connection->WriteOption(connection->UserID(), paste::optionCategory(m_ctx.doc->ShortCutID),
                                    paste::OptionName, Variant(paste::optionText(entries)));
        EditPaste();
        return true;
    });
}

// --- duplicated rows -------------------------------------------------------------------------------------------------

Variant GridClipboard::DuplicateRows(const SDObjectPtr& data)
{
    Proc p(m_ctx.bug, QStringLiteral("QELGrid.DuplicateRows"));
    return p.run(Variant(), [&] {
        const ds::CachePtr cache = data ? data->Data() : nullptr;
        if (!cache || !cache->Source() || cache->isBOF() || cache->isEOF())
            return Variant();
        const QString table = cache->TypeName();
        bool receiptRow = false;
        if (table.compare(QLatin1String("DDStoreDRow"), Qt::CaseInsensitive) == 0) {
            data->ClearCache(QStringLiteral("DRStockReserve"));
            const ds::CachePtr base = cache->Source()->Source();
            if (base && base->TypeName().compare(QLatin1String("PDReceiptD"), Qt::CaseInsensitive) == 0) {
                receiptRow = true;
                data->ClearCache(QStringLiteral("DRStockReserveRel"));
            }
        }
        const Variant sourceRow = cache->Bookmark();
        const Variant copy = cache->CallMethod(QStringLiteral("CloneRow"), nullptr, Variant(0));
        const Variant completion =
            cache->fieldIndex(QStringLiteral("CompletionType")) >= 0 ? cache->Field(QStringLiteral("CompletionType")) : Variant();
        const bool completionSet = !completion.isNull() && !completion.isEmpty() && !completion.toText().isEmpty();
        for (const ds::FieldDef& f : cache->Source()->fieldDefs()) {
            if (f.kind != ds::FieldKind::Link || !(f.attributes & (ds::fieldattr::RowsLink | ds::fieldattr::DocRows)))
                continue;
            if (paste::copiesChildRows(table, f.name, completionSet, receiptRow))
                data->CloneCache(f.name, sourceRow);
        }
        return copy;
    });
}

bool GridClipboard::duplicateCurrentRow()
{
    Proc p(m_ctx.bug, QStringLiteral("QELGrid.DuplicateRow"), Proc::LocalTop);
    return p.run(false, [&] {
        if (!duplicatePossible())
            return false;
        if ((m_ctx.dataChanged || m_ctx.rowEditActive) && !m_grid.commitRow())
            return false;
        const Variant sourceRow = m_grid.Bookmark();
        m_ctx.positionSheet(sourceRow);
        const Variant copy = DuplicateRows(m_ctx.sheet);
        if (copy.isNull() || copy.isEmpty())
            return false;
        const ds::CachePtr cache = m_ctx.sheet->Data();
        cache->setField(QLatin1String(pseudo::SourceRow), sourceRow);
        if (!m_grid.OnAddNew.isEmpty())
            m_ctx.runScript(m_grid.OnAddNew);
        cache->Update();
        m_ctx.model->syncRows();
        m_grid.setBookmark(copy);
        m_ctx.cellEdit->cellChanged();
        m_grid.RefreshRow();
        if (m_grid.TreeShown())
            m_grid.TreePopulate();
        return true;
    });
}

bool GridClipboard::duplicatePossible() const
{
    return m_ctx.fullCache && m_ctx.sheet && !m_ctx.locked && !m_ctx.doc->Locked() && !m_grid.EditOnly && m_grid.AddNewMode() == addnew::None && m_grid.Row() >= 0;
}

}  // namespace qel::grid
