/*
 * Finds the header cell the cursor may enter next or before, and builds and runs a cell's context
 * menu. The searches walk the display grid and put each cell they meet to one shared test, which
 * may run the cell's When script, so a move can have script effects. The menu path reads the cell
 * and the open editor, has the rules module enable the items, then runs the chosen one on the
 * editor, the clipboard or a registered command. No position is stored here; the current cell is
 * the view's current index.
 */
#include "client/header/headernavigation.h"

#include "client/document/docobject.h"
#include "client/document/forminfo.h"
#include "shared/memoeditor.h"
#include "client/header/headerconst.h"
#include "client/header/headerrules.h"
#include "client/header/headerscripting.h"
#include "client/header/headerview.h"
#include "client/header/qelheader.h"
#include "platform/error.h"
#include "shared/commands.h"
#include "shared/uistrings.h"

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>

#include <algorithm>

namespace qel::header {

using layout::CellInfo;

HeaderNavigation::HeaderNavigation(QELHeader& header, HeaderScripting& scripting) : m_h(header), m_scripting(scripting)
{
}

std::optional<std::pair<int, int>> HeaderNavigation::positionOf(const CellPtr& cell) const
{
    for (int r = 0; r < m_h.displayRows(); ++r)
        for (int c = 0; c < m_h.ColumnsNr(); ++c)
            if (m_h.aCells(r, c) == cell)
                return std::make_pair(r, c);
    return std::nullopt;
}

QRect HeaderNavigation::cellOnScreen(int row, int col) const
{
    // visualRect answers in viewport coordinates, so the corner is mapped through the viewport and
    // not through the view, whose frame and headers would shift it.
    const QRect rect = m_h.view()->visualRect(m_h.model()->index(row, col));
    return QRect(m_h.view()->viewport()->mapToGlobal(rect.topLeft()), rect.size());
}

// Walks left from the cell to the nearest label and drops its trailing colons, so "Currency:"
// gives "Currency".
QString HeaderNavigation::fieldCaption(int row, int col) const
{
    for (int c = col - 1; c >= 0; --c)
        if (const CellPtr cell = m_h.aCells(row, c); cell && cell->type() == celltype::Label) {
            QString label = m_h.shownText(row, c).trimmed();
            while (label.endsWith(QLatin1Char(':')))
                label.chop(1);
            if (!label.isEmpty())
                return label;
            // A nearest label that is blank ends the search, because a label further left would
            // belong to another field; the cell's expression is used instead.
            break;
        }
    const CellPtr cell = m_h.aCells(row, col);
    return cell ? cell->expr() : QString();
}

// The -1 for no current cell fits next, which then starts at the first cell; prev finds nothing
// from it.
int HeaderNavigation::currentRow() const
{
    return m_h.view()->currentIndex().isValid() ? m_h.view()->currentIndex().row() : -1;
}

int HeaderNavigation::currentCol() const
{
    return m_h.view()->currentIndex().isValid() ? m_h.view()->currentIndex().column() : -1;
}

// The one test behind next and prev. The script comes last, so it runs only for cells that passed
// the plain checks.
bool HeaderNavigation::enterable(const CellPtr& cell, bool forward)
{
    if (!cell)
        return false;
    const bool shown = cell->visible() || m_h.DocOB()->ViewAllFieldsMode();
    // In a header that is not editable the cursor only visits cells to read them, so neither the
    // Skip flag nor the When script counts.
    if (!m_h.Editable())
        return cell->type() != celltype::Label && shown;
    if (!cell->editable() || !shown || cell->type() == celltype::Label)
        return false;
    // Skip holds going forwards only; going back still reaches such a cell.
    if (forward && cell->flag(CellInfo::Skip))
        return false;
    return m_scripting.run(cell->text(CellInfo::When), cell).isTrue();
}

// Searches after the position to the end of the grid without wrapping round. With 4 columns, a
// start at (1, 3) gives column 4, the inner loop ends at once and the search goes on at (2, 0).
CellPtr HeaderNavigation::next(int row, int col)
{
    const int rows = m_h.displayRows(), cols = m_h.ColumnsNr();
    int r = row, c = col + 1;
    // A negative row means before the grid, so (0, 0) is itself a candidate.
    if (row < 0) {
        r = 0;
        c = 0;
    }
    for (; r < rows; ++r, c = 0)
        for (; c < cols; ++c)
            if (const CellPtr cell = m_h.aCells(r, c); enterable(cell, true))
                return cell;
    return nullptr;
}

// The mirror of next: a row at or past the end starts at the last cell of the last row, and from
// column 0 the search goes on at the end of the row above.
CellPtr HeaderNavigation::prev(int row, int col)
{
    const int cols = m_h.ColumnsNr();
    int r = std::min(row, m_h.displayRows() - 1), c = col - 1;
    if (row >= m_h.displayRows())
        c = cols - 1;
    for (; r >= 0; --r, c = cols - 1)
        for (; c >= 0; --c)
            if (const CellPtr cell = m_h.aCells(r, c); enterable(cell, false))
                return cell;
    return nullptr;
}

// A position outside the model gives an invalid index and leaves the current cell as it is.
void HeaderNavigation::select(int row, int col)
{
    const QModelIndex i = m_h.model()->index(row, col);
    if (i.isValid())
        m_h.view()->setCurrentIndex(i);
}

CellPtr HeaderNavigation::moveOn(int row, int col, bool back)
{
    const CellPtr target = back ? prev(row, col) : next(row, col);
    if (target)
        select(target->number(CellInfo::Row), target->number(CellInfo::Col));
    return target;
}

void HeaderNavigation::cellMenu(int row, int col, const QPoint& globalPos)
{
    const CellPtr cell = m_h.aCells(row, col);
    if (!cell || cell->editKind() == celltype::Label)
        return;
    const QString text = m_h.shownText(row, col).trimmed();
    auto* line = qobject_cast<QLineEdit*>(m_h.view()->openEditor());
    // True only if the open line edit belongs to this very cell; an editor open on another cell
    // must not receive this menu's Cut or Paste.
    const bool edited = line && currentRow() == row && currentCol() == col && m_h.Editable() && cell->editable();
    MenuContext context;
    context.editedCell = edited;
    context.selection = edited && line->hasSelectedText();
    context.clipboardText = !QGuiApplication::clipboard()->text().isEmpty();
    context.cellText = !text.isEmpty();
    context.feature = !cell->feature().isEmpty();
    struct Item {
        int item;
        int textId;
    };
    // Item 0 marks a separator. The table keeps text numbers, so the captions are looked up each
    // time the menu opens.
    static const Item items[] = {
        {menuitem::Cut, textid::MenuCut},       {menuitem::Copy, textid::MenuCopy},
        {menuitem::Paste, textid::MenuPaste},   {menuitem::Delete, textid::MenuDelete},
        {0, 0},
        {menuitem::Find, textid::MenuFind},     {menuitem::Filter, textid::MenuFilter},
        {0, 0},
        {menuitem::HideShow, textid::MenuHideShow},
        {menuitem::Describe, textid::MenuDescribe},
        {0, 0},
    };
    QMenu menu(&m_h);
    for (const Item& i : items) {
        if (i.item == 0) {
            menu.addSeparator();
            continue;
        }
        QAction* a = menu.addAction(UIStrings::GetUIString(i.textId));
        a->setData(i.item);
        a->setEnabled(menuItemEnabled(i.item, context));
    }
    // The cell's expression ends the menu as a disabled line, there to be read and not chosen.
    menu.addAction(cell->expr())->setEnabled(false);
    const QAction* chosen = menu.exec(globalPos);
    if (chosen)
        runMenuItem(chosen->data().toInt(), cell, text, edited);
}

void HeaderNavigation::runMenuItem(int item, const CellPtr& cell, const QString& cellText, bool editedCell)
{
    // The editor is asked for again, as it may have closed while the menu was open. Without one,
    // Cut, Paste and Delete do nothing and Copy takes the cell's text.
    auto* line = editedCell ? qobject_cast<QLineEdit*>(m_h.view()->openEditor()) : nullptr;
    QClipboard* clipboard = QGuiApplication::clipboard();
    switch (item) {
    case menuitem::Cut:
        if (line) {
            clipboard->setText(line->selectedText());
            // Inserting an empty string replaces the selection, which deletes it.
            line->insert(QString());
        }
        return;
    case menuitem::Copy:
        clipboard->setText(line ? line->selectedText() : cellText);
        return;
    case menuitem::Paste:
        if (line)
            line->insert(clipboard->text());
        return;
    case menuitem::Delete:
        if (line)
            line->insert(QString());
        return;
    case menuitem::Find:
        // For a cell being edited the command gets no arguments; otherwise it is handed the cell
        // and its text.
        commandRegistry().Execute(QStringLiteral("cmdEditFind"),
                                  editedCell ? Args{} : Args{Variant(ObjectPtr(cell)), Variant(cellText), Variant(QStringLiteral("DocHead"))});
        return;
    case menuitem::Filter:
        commandRegistry().Execute(QStringLiteral("cmdFilterBySel"),
                                  editedCell ? Args{} : Args{Variant(ObjectPtr(cell)), Variant(cellText)});
        return;
    case menuitem::HideShow:
        commandRegistry().Execute(QStringLiteral("cmdViewFormProps"), Args{Variant(ObjectPtr(cell))});
        return;
    case menuitem::Describe:
        editFieldDescription(cell);
        return;
    default:
        return;
    }
}

// Cancelling or leaving the text unchanged counts as success; false means a null cell or a caught
// error.
bool HeaderNavigation::editFieldDescription(const CellPtr& cell)
{
    if (!cell)
        return false;
    try {
        const QString old = cell->text(CellInfo::Description).trimmed();
        const std::optional<std::pair<int, int>> at = positionOf(cell);
        const QString caption = UIStrings::GetUIString(textid::DescriptionFor)
                                + (at ? fieldCaption(at->first, at->second) : cell->expr());
        QString text = old;
        bool chosen = false;
        // An installed editMemo takes the place of the built-in editor; it changes the text in
        // place and returns whether it was accepted.
        if (m_h.editMemo) {
            chosen = m_h.editMemo(text, caption, false, false);
        } else {
            MemoEditor editor(&m_h);
            editor.setWindowTitle(caption);
            editor.setText(old);
            if (at)
                editor.placeOver(cellOnScreen(at->first, at->second));
            editor.exec();
            chosen = !editor.Canceled();
            text = editor.Text();
        }
        text = text.trimmed();
        // Both texts are trimmed by now, so a change in outer blanks alone saves nothing.
        if (!chosen || text == old)
            return true;
        // The cell takes the new text first; the save follows only when the document has both form
        // info and global data.
        cell->setSlot(CellInfo::Description, Variant(text));
        if (const FormInfoPtr form = m_h.DocOB()->FInfo())
            if (const DataGlobalsPtr g = m_h.DocOB()->GData())
                form->SaveFDescription(*g, ObjectPtr(cell), QString());
        return true;
    } catch (const Error&) {
        reportIgnoredError();
        return false;
    }
}

}  // namespace qel::header
