// Pasting rows (the program's copied rows, or tab-separated text of another
// program checked as typed text), paste special (the fields a paste writes,
// chosen once per form shortcut and user) and duplicated rows (a row of the
// rows with some of its child rows, Ctrl+Enter in full-cache mode).
#include "client/grid/gridpaste.h"

#include "client/document/dochooks.h"
#include "client/document/docobject.h"
#include "client/grid/gridclip.h"
#include "client/grid/gridconst.h"
#include "client/grid/gridview.h"
#include "client/grid/qelgrid.h"
#include "components/dataserver/server/connection.h"
#include "components/dataserver/server/params.h"
#include "components/layout/cellinfo.h"
#include "platform/error.h"
#include "shared/uistrings.h"

#include <QtCore/QMimeData>
#include <QtGui/QClipboard>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QVBoxLayout>

namespace qel {

using layout::CellInfo;

namespace grid::paste {

namespace {
const QString FieldsSection = QStringLiteral("Fields");
constexpr int SelectFieldsText = 598;   // "Select fields to paste:"
constexpr int PasteSpecialText = 225;   // "Paste &Special..."
}  // namespace

QString optionCategory(int32_t shortcutId)
{
    return QStringLiteral("Clipboard.") + QString::number(shortcutId);
}

std::optional<QSet<QString>> chosenFields(const QString& optionText)
{
    if (optionText.trimmed().isEmpty())
        return std::nullopt;
    const ds::ParamsPtr bag = ds::IQELParamsImpl::create();
    bag->loadIni(optionText);
    const ds::ParamsPtr fields = bag->child(FieldsSection);
    if (!fields)
        return std::nullopt;
    QSet<QString> chosen;
    for (const ds::ParamsPtr& item : fields->items())
        chosen.insert(item->Name().toCaseFolded());
    return chosen;
}

QString optionText(const std::vector<FieldEntry>& entries)
{
    const ds::ParamsPtr bag = ds::IQELParamsImpl::create();
    ds::ParamsPtr fields = bag->section(FieldsSection);
    for (const FieldEntry& e : entries)
        if (e.chosen && !e.field.isEmpty())
            fields->setItem(e.field, Variant(e.keyField));
    return bag->toIni();
}

bool pastes(const std::optional<QSet<QString>>& choice, const QString& field)
{
    return !choice || choice->contains(field.toCaseFolded());
}

FieldChooser& fieldChooser()
{
    static FieldChooser chooser = chooseFieldsDialog;
    return chooser;
}

bool chooseFieldsDialog(QWidget* over, std::vector<FieldEntry>& entries)
{
    QDialog dialog(over);
    dialog.setWindowTitle(UIStrings::GetUIString(PasteSpecialText).remove(QLatin1Char('&')).remove(QStringLiteral("...")));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(UIStrings::GetUIString(SelectFieldsText), &dialog));
    auto* list = new QListWidget(&dialog);
    for (const FieldEntry& e : entries) {
        auto* item = new QListWidgetItem(e.caption.isEmpty() ? e.field : e.caption, list);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(e.chosen ? Qt::Checked : Qt::Unchecked);
    }
    layout->addWidget(list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    for (int i = 0; i < list->count() && i < int(entries.size()); ++i)
        entries[std::size_t(i)].chosen = list->item(i)->checkState() == Qt::Checked;
    return true;
}

bool copiesChildRows(const QString& table, const QString& field, bool completionTypeSet, bool receiptRow)
{
    const auto is = [](const QString& a, const char* b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; };
    const bool rowTable = table.endsWith(QLatin1String("Row"), Qt::CaseInsensitive);
    if (rowTable && is(field, "Next"))
        return completionTypeSet;
    if (rowTable && is(field, "DRStockReserveRel"))
        return !receiptRow;
    return (is(table, "BQStatementRow") && is(field, "BQStatmCondition"))
           || (is(table, "WQStatementRow") && is(field, "WQStatmCondition"));
}

}  // namespace grid::paste

// --- the field choice ----------------------------------------------------------------------------------------------

QString QELGrid::columnKeyField(int col) const
{
    const auto cell = cellAt(col);
    if (!cell || col >= int(m_model->columns().size()))
        return QString();
    const QString field = m_model->columns()[std::size_t(col)].field;
    if (field.contains(QLatin1Char('(')))
        return QString();   // an expression: nothing to write
    const QString key = cell->text(CellInfo::LinkKeyField);
    if (!key.isEmpty())
        return key;
    // A link column writes the ID of the linked row into the row's key field.
    if (const grid::LinkSource link = linkSourceOf(col); link.valid && link.ownerColumn.isEmpty())
        return link.keyField;
    return field.contains(QLatin1Char('.')) ? QString() : field;
}

bool QELGrid::pasteRefused() const
{
    if (!m_sheet || m_locked || m_doc->Locked())
        return true;
    // Not into a list window.
    const DocObjectPtr owner = m_doc->ScriptOB();
    return owner && (owner->Locked() || owner->isGrid);
}

std::optional<QSet<QString>> QELGrid::pasteChoice() const
{
    try {
        const auto connection = m_sheet ? m_sheet->Data()->Connection() : nullptr;
        if (!connection)
            return std::nullopt;
        const Variant text = connection->ReadOption(connection->UserID(), grid::paste::optionCategory(m_doc->ShortCutID),
                                                    grid::paste::OptionName, Variant(), true);
        return text.isNull() || text.isEmpty() ? std::nullopt : grid::paste::chosenFields(text.toText());
    } catch (const Error&) {
        // An unreadable choice means every field.
        reportIgnoredError();
        return std::nullopt;
    }
}

bool QELGrid::pasteHandledByScript(const ds::ParamsPtr& bag)
{
    for (const DocObjectPtr& d : {m_doc, m_doc->ScriptOB()})
        if (d && d->scripts())
            d->scripts()->publish(QStringLiteral("Clipboard"), bag);
    const Variant handled = runScript(QStringLiteral("*Doc_Paste"), false, true);
    return !handled.isEmpty() && !handled.isNull() && handled.isTrue();
}

// --- pasting rows -----------------------------------------------------------------------------------------------------

bool QELGrid::EditPaste()
{
    Proc p(m_bug, QStringLiteral("QELGrid.EditPaste"), Proc::LocalTop);
    return p.run(false, [&] {
        if (pasteRefused() || !m_allowAddNew || EditOnly)
            return false;
        const QMimeData* data = QApplication::clipboard()->mimeData();
        const ds::ParamsPtr bag = grid::clip::pastedParams(data);
        if (!bag)
            return data && data->hasText() && pasteText(data->text());
        if (pasteHandledByScript(bag))
            return true;
        if (!bag->child(QStringLiteral("General")))
            return false;
        // Rows of another database are never written here: their keys mean other rows.
        if (!grid::clip::fromDatabase(bag, databaseIdentity()))
            return true;
        const auto choice = pasteChoice();
        // The columns a copied row gives values for: shown, editable, chosen.
        std::vector<std::pair<int, QString>> columns;
        for (int c = 0; c < cellCount(); ++c) {
            const QString key = columnKeyField(c);
            if (m_view->isColumnHidden(c) || !m_cells[std::size_t(c)]->editable() || key.isEmpty()
                || !grid::clip::copiesValues(key) || !grid::paste::pastes(choice, m_model->columns()[std::size_t(c)].field))
                continue;
            columns.emplace_back(c, key);
        }
        std::vector<grid::paste::Row> rows;
        const int count = grid::clip::rowCount(bag);
        for (int r = 1; r <= count; ++r) {
            const ds::ParamsPtr copied = bag->child(QStringLiteral("Row") + QString::number(r));
            if (!copied)
                continue;
            grid::paste::Row row;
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
        return writePastedRows(rows);
    });
}

bool QELGrid::pasteText(const QString& text)
{
    const std::vector<QStringList> lines = grid::clip::parseText(text);
    if (lines.empty() || !m_sheet)
        return false;
    // The shown columns from the current one on, in the order they are shown.
    const QHeaderView* header = m_view->horizontalHeader();
    std::vector<int> columns;
    for (int v = header->visualIndex(std::max(Col(), 0)); v >= 0 && v < header->count(); ++v)
        if (const int c = header->logicalIndex(v); !m_view->isColumnHidden(c))
            columns.push_back(c);
    const int first = Row() >= 0 && !m_model->isAddNewRow(Row()) ? Row() : -1;
    std::vector<grid::paste::Row> rows;
    QStringList refused;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        grid::paste::Row row;
        const int target = first < 0 ? -1 : first + int(i);
        row.target = target < m_model->cacheRows() ? target : -1;
        bool whole = true;
        for (std::size_t k = 0; k < columns.size() && k < std::size_t(lines[i].size()); ++k) {
            const int c = columns[k];
            // A column the user cannot type into takes nothing from the text.
            if (!m_cells[std::size_t(c)]->editable())
                continue;
            QString reason;
            const auto value = pastedValue(c, lines[i][qsizetype(k)], &reason);
            if (!value) {
                refused << UIStrings::GetUIString(grid::textid::PasteRefusedValue)
                               .arg(i + 1)
                               .arg(columnCaption(c), lines[i][qsizetype(k)].trimmed(), reason);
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
        setStatus(refused.first());
        docMsgBox(UIStrings::GetUIString(grid::textid::PasteRefusedLines) + QLatin1Char('\n')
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

bool QELGrid::writePastedRows(const std::vector<grid::paste::Row>& rows)
{
    if (rows.empty() || !commitRow())
        return false;
    const ds::CachePtr cache = m_sheet->Data();
    const auto writeRow = [&](const grid::paste::Row& row) {
        if (row.target >= 0)
            positionSheet(m_model->bookmarkAt(row.target));
        else
            cache->AddNew();
        for (const grid::paste::Value& v : row.values) {
            const auto& cell = m_cells[std::size_t(v.col)];
            if (const QString when = cell->text(CellInfo::When); !when.isEmpty() && !runScript(when).isTrue())
                continue;
            try {
                cache->setField(v.field, v.value);
            } catch (const Error& e) {
                qWarning("grid: pasting %s: %s", qPrintable(v.field), qPrintable(e.description()));
            }
            if (const QString valid = cell->text(CellInfo::Valid); !valid.isEmpty())
                runScript(valid);
        }
        cache->Update();
        if (!Valid.isEmpty())
            runScript(Valid);
        return cache->Bookmark();
    };
    Variant last;
    {
        // The scripts may leave what depends on every row until the paste is done.
        const ScriptFlag pasting(m_doc->ScriptOB() ? *m_doc->ScriptOB() : *m_doc, QStringLiteral("@PastingRows"));
        for (const grid::paste::Row& row : rows)
            last = writeRow(row);
    }
    // What depends on every row (the document's totals) once, after the last.
    runScript(QStringLiteral("*Doc_AfterPaste"), false, true);
    cellChanged();
    m_model->syncRows();
    if (const int at = m_model->rowOf(last); at >= 0)
        setCurrentCell(at, std::max(Col(), 0));
    return true;
}

bool QELGrid::PasteSpecial()
{
    Proc p(m_bug, QStringLiteral("QELGrid.PasteSpecial"), Proc::LocalTop);
    return p.run(false, [&] {
        if (pasteRefused())
            return false;
        const ds::ParamsPtr bag = grid::clip::pastedParams(QApplication::clipboard()->mimeData());
        if (!bag)
            return false;
        // From here the key is the paste's: rows of another database are ignored.
        if (!bag->child(QStringLiteral("General")) || !grid::clip::fromDatabase(bag, databaseIdentity()))
            return true;
        const auto stored = pasteChoice();
        std::vector<grid::paste::FieldEntry> entries;
        for (int c = 0; c < cellCount(); ++c) {
            const auto& cell = m_cells[std::size_t(c)];
            if (m_view->isColumnHidden(c) || !cell->editable())
                continue;
            const QString field = m_model->columns()[std::size_t(c)].field;
            entries.push_back({columnCaption(c), field, columnKeyField(c), grid::paste::pastes(stored, field)});
        }
        if (!grid::paste::fieldChooser() || !grid::paste::fieldChooser()(this, entries))
            return true;
        const auto connection = m_sheet->Data()->Connection();
        if (connection)
            connection->WriteOption(connection->UserID(), grid::paste::optionCategory(m_doc->ShortCutID),
                                    grid::paste::OptionName, Variant(grid::paste::optionText(entries)));
        EditPaste();
        return true;
    });
}

// --- duplicated rows -------------------------------------------------------------------------------------------------

Variant QELGrid::DuplicateRows(const SDObjectPtr& data)
{
    Proc p(m_bug, QStringLiteral("QELGrid.DuplicateRows"));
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
            if (grid::paste::copiesChildRows(table, f.name, completionSet, receiptRow))
                data->CloneCache(f.name, sourceRow);
        }
        return copy;
    });
}

bool QELGrid::duplicateCurrentRow()
{
    Proc p(m_bug, QStringLiteral("QELGrid.DuplicateRow"), Proc::LocalTop);
    return p.run(false, [&] {
        if (!duplicatePossible())
            return false;
        if ((m_dataChanged || m_rowEditActive) && !commitRow())
            return false;
        const Variant sourceRow = Bookmark();
        positionSheet(sourceRow);
        const Variant copy = DuplicateRows(m_sheet);
        if (copy.isNull() || copy.isEmpty())
            return false;
        const ds::CachePtr cache = m_sheet->Data();
        cache->setField(QLatin1String(grid::pseudo::SourceRow), sourceRow);
        if (!OnAddNew.isEmpty())
            runScript(OnAddNew);
        cache->Update();
        m_model->syncRows();
        setBookmark(copy);
        cellChanged();
        RefreshRow();
        if (TreeShown())
            TreePopulate();
        return true;
    });
}

bool QELGrid::duplicatePossible() const
{
    return m_fullCache && m_sheet && !m_locked && !m_doc->Locked() && !EditOnly && AddNewMode() == grid::addnew::None && Row() >= 0;
}

}  // namespace qel
