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
// The section name is part of the stored option text: chosenFields looks it up and optionText
// writes it. If it changes, choices stored earlier are no longer found and every field is pasted
// again.
const QString FieldsSection = QStringLiteral("Fields");
constexpr int SelectFieldsText = 598;   // "Select fields to paste:"
constexpr int PasteSpecialText = 225;   // "Paste &Special..."
}  // namespace

// Shortcut 12 gives "Clipboard.12", so each form shortcut keeps a choice of its own.
QString optionCategory(int32_t shortcutId)
{
    return QStringLiteral("Clipboard.") + QString::number(shortcutId);
}

// No value and an empty set mean opposite things to pastes(): no value lets every field through,
// an empty set lets none through.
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
    // Only the item names count here; the key fields that optionText stores as their values are
    // not read back. Names are folded because QSet compares exactly, and pastes() must fold its
    // argument the same way.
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
    // The test for no choice comes first, so the set is not touched when there is none.
    return !choice || choice->contains(field.toCaseFolded());
}

FieldChooser& fieldChooser()
{
    // Starts as the built-in dialog on the first call. The reference returned is to this one
    // object, so assigning to it replaces the chooser for all later callers.
    static FieldChooser chooser = chooseFieldsDialog;
    return chooser;
}

// The flags are copied back only after OK, so a cancelled dialog leaves the entries as they were.
bool chooseFieldsDialog(QWidget* over, std::vector<FieldEntry>& entries)
{
    QDialog dialog(over);
    // "Paste &Special..." becomes "Paste Special": the accelerator mark and the dots belong to a
    // menu item, not to a title.
    dialog.setWindowTitle(UIStrings::GetUIString(PasteSpecialText).remove(QLatin1Char('&')).remove(QStringLiteral("...")));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(UIStrings::GetUIString(SelectFieldsText), &dialog));
    auto* list = new QListWidget(&dialog);
    for (const FieldEntry& e : entries) {
        // Giving the list as parent appends the item and hands over its ownership, so list row i
        // stands for entry i. The loop after OK relies on this order.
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

// The first matching rule decides: "Next" of a "BQStatementRow" table returns completionTypeSet
// and never reaches the last test. A pair not named here gives false, so its child rows are not
// copied.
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

}  // namespace qel
