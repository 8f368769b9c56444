// The grid's pop-up menu: cut, copy, paste and delete on the cell editor,
// copy of a cell's text, find and filter by the clicked cell, the form's
// hide/show properties and the column's description. Items that cannot act
// where the menu was opened are disabled.
#include "client/grid/gridpopupmenu.h"
#include "client/grid/qelgrid.h"

#include "client/document/docobject.h"
#include "client/grid/gridbutton.h"
#include "client/grid/gridclip.h"
#include "client/grid/gridconst.h"
#include "client/grid/gridview.h"
#include "components/layout/cellinfo.h"
#include "platform/error.h"
#include "shared/uistrings.h"

#include <QtCore/QMimeData>
#include <QtGui/QClipboard>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>

namespace qel::grid {

using layout::CellInfo;

namespace {
// What an entry is depends on its item, not on its text number. None makes a separator, while
// FieldName also has text 0 but becomes a real action whose text is set each time the menu is
// asked for.
struct MenuEntry {
    MenuItem item;
    int text;
};
// The items and their texts, in the menu's order (0: a separator).
const MenuEntry menuEntries[] = {
    {MenuItem::Cut, 828},    {MenuItem::Copy, 829},   {MenuItem::Paste, 830},
    {MenuItem::PasteSpecial, textid::PasteSpecial},
    {MenuItem::Delete, 831},
    {MenuItem::DuplicateRows, textid::DuplicateRows}, {MenuItem::None, 0},     {MenuItem::Find, 834},
    {MenuItem::Filter, 835}, {MenuItem::None, 0},     {MenuItem::HideShow, 840},
    {MenuItem::Describe, 841}, {MenuItem::None, 0},   {MenuItem::FieldName, 0},
};
}  // namespace

GridPopupMenu::GridPopupMenu(QELGrid& grid, std::unique_ptr<Grid> side) : m_grid(grid), m_side(std::move(side)) {}

GridPopupMenu::~GridPopupMenu() = default;

// Gives the line edit that the clipboard items work on, or nullptr. Both the enabling of items and
// the click ask here, so the two agree on whether the menu acts on an editor or on the cell as a
// whole.
QLineEdit* GridPopupMenu::menuEditor() const
{
    // The menu acts on the editor only when it was opened on the cell being edited.
    if (m_menuRow != m_grid.Row() || m_menuCol != m_grid.Col())
        return nullptr;
    const auto cell = cellAt(m_grid, m_menuCol);
    if (!cell || !cell->editable() || m_grid.DocOB()->Locked())
        return nullptr;
    // The cast also gives nullptr when no editor is open or when the open one is not a line edit,
    // so callers need only one check.
    return qobject_cast<QLineEdit*>(m_grid.GridCtrl()->openEditor());
}

// Builds the menu on the first call and reuses it afterwards. Every call sets the enabled states
// and the field name again for the given cell. The menu is returned, not shown, and the grid is
// its parent.
QMenu* GridPopupMenu::GridMenu(int row, int col)
{
    // The place must be stored before the loop below, because gridMenuEnabled and menuEditor read
    // it from the members. A later click uses it too.
    m_menuRow = row;
    m_menuCol = col;
    if (!m_menu) {
        m_menu = new QMenu(&m_grid);
        for (const MenuEntry& e : menuEntries) {
            if (e.item == MenuItem::None) {
                m_menu->addSeparator();
                continue;
            }
            QAction* a = m_menu->addAction(e.text ? UIStrings::GetUIString(e.text) : QStringLiteral("****"));
            // The item travels with its action, so the refresh loop below doesn't depend on the
            // order of the table or on where the separators stand.
            a->setData(int(e.item));
            QObject::connect(a, &QAction::triggered, m_menu, [this, item = e.item] { GridMenuClick(item); });
        }
    }
    for (QAction* a : m_menu->actions()) {
        if (a->isSeparator())
            continue;
        const auto item = MenuItem(a->data().toInt());
        a->setEnabled(gridMenuEnabled(item));
        if (item == MenuItem::FieldName)
            a->setText(cellAt(m_grid, col) ? cellAt(m_grid, col)->expr() : QString());
    }
    return m_menu;
}

// Decides in two steps. With an editor on the clicked cell, the first switch answers for the
// clipboard items; the others break out to the second. So Copy is disabled in an editor without a
// selection, even if the cell shows text.
bool GridPopupMenu::gridMenuEnabled(MenuItem item) const
{
    const auto cell = cellAt(m_grid, m_menuCol);
    // A negative row leaves the text empty, which disables Copy, while Find and Filter need only a
    // column.
    const QString text = m_menuRow >= 0 && cell ? m_grid.model()->shownText(m_menuRow, m_menuCol) : QString();
    if (QLineEdit* editor = menuEditor()) {
        switch (item) {
        case MenuItem::Cut:
        case MenuItem::Copy:
        case MenuItem::Delete: return editor->hasSelectedText();
        case MenuItem::Paste: return !QApplication::clipboard()->text().isEmpty();
        default: break;
        }
    }
    switch (item) {
    case MenuItem::Cut:
    case MenuItem::Paste:
    case MenuItem::Delete: return menuEditor() != nullptr;
    case MenuItem::Copy: return !text.isEmpty();
    case MenuItem::PasteSpecial:
        // Only data in the grid's own clipboard format counts here; plain text is left to Paste.
        return !m_side->pasteRefused() && m_grid.AllowAddNew() && !m_grid.EditOnly
               && QApplication::clipboard()->mimeData()
               && QApplication::clipboard()->mimeData()->hasFormat(clip::MimeType);
    case MenuItem::DuplicateRows: return m_grid.duplicatePossible();
    case MenuItem::Find:
    case MenuItem::Filter: return cell != nullptr;
    case MenuItem::HideShow: return cell && !cell->feature().isEmpty();
    case MenuItem::Describe: return cell != nullptr;
    default: return false;
    }
}

bool GridPopupMenu::GridMenuClick(MenuItem item)
{
    Proc p(m_side->bug(), QStringLiteral("QELGrid.mnuGrid_Click"), Proc::LocalTop);
    return p.run(false, [&] {
        // The state may have changed since the menu was filled, for instance the clipboard or the
        // selection. The check also guarantees what the cases below rely on: an editor for Cut,
        // Paste and Delete, and a cell for Filter and Describe.
        if (!gridMenuEnabled(item))
            return false;
        const auto cell = cellAt(m_grid, m_menuCol);
        const QString text = m_menuRow >= 0 && cell ? m_grid.model()->shownText(m_menuRow, m_menuCol) : QString();
        QLineEdit* editor = menuEditor();
        const Variant cellObject = cell ? Variant(ObjectPtr(cell)) : Variant::nothing();
        switch (item) {
        case MenuItem::Cut:
            editor->cut();
            return true;
        case MenuItem::Copy:
            if (editor)
                editor->copy();
            else
                QApplication::clipboard()->setText(text);
            return true;
        case MenuItem::Paste:
            editor->paste();
            return true;
        case MenuItem::Delete:
            // An enabled Delete means text is selected, so this removes the selection and not the
            // character after the cursor.
            editor->del();
            return true;
        case MenuItem::PasteSpecial:
            return m_grid.PasteSpecial();
        case MenuItem::DuplicateRows:
            return m_side->duplicateCurrentRow();
        case MenuItem::Find:
            // In an editor the command runs without arguments. Otherwise it gets the cell, its
            // text and a name chosen by whether the grid has a LinkName.
            if (editor)
                return commandRegistry().Execute(QStringLiteral("cmdEditFind"));
            return commandRegistry().Execute(QStringLiteral("cmdEditFind"),
                                             {cellObject, Variant(text),
                                              Variant(m_grid.LinkName.isEmpty() ? QStringLiteral("DocList")
                                                                         : QStringLiteral("DocBrow"))});
        case MenuItem::Filter: {
            if (editor)
                return commandRegistry().Execute(QStringLiteral("cmdFilterBySel"));
            // The condition is built from the clicked column and its shown text, which is empty
            // when the menu was opened on no row.
            const QString condition = m_grid.FilterBySel(m_grid.LinkName, false, false, m_menuCol, text);
            return commandRegistry().Execute(QStringLiteral("cmdFilterBySel"), {cellObject, Variant(condition)});
        }
        case MenuItem::HideShow:
            return commandRegistry().Execute(QStringLiteral("cmdViewFormProps"), {cellObject});
        case MenuItem::Describe: {
            // The description is kept on the column; the form's descriptor stores it with the designer.
            const QString old = cell->text(CellInfo::Description).trimmed();
            const auto edited = m_side->dialogs().editText(&m_grid, cell->caption(), old, false, false);
            // Nothing is written when the dialog gives no text or when the texts differ only in
            // outer spaces: "abc " over "abc" leaves the slot alone. An emptied text does clear
            // the description.
            if (edited && edited->trimmed() != old)
                cell->setSlot(CellInfo::Description, Variant(edited->trimmed()));
            return true;
        }
        default:
            return false;
        }
    });
}

}  // namespace qel::grid
