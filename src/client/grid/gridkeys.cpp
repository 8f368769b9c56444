// The grid's keyboard (what the grid does with a key before the view) and the
// cell navigation: the next and previous cell that may be entered, and what
// follows a move of the current cell.
#include "client/grid/qelgrid.h"

#include "client/document/cellcheck.h"
#include "client/document/cellvalue.h"
#include "client/document/docobject.h"
#include "client/document/docsupport.h"
#include "client/grid/gridconst.h"
#include "client/grid/gridview.h"
#include "platform/error.h"
#include "shared/keys.h"
#include "shared/uistrings.h"

#include <QtGui/QClipboard>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>

#include <functional>
#include <utility>

namespace qel {

using layout::CellInfo;

// --- cell navigation -----------------------------------------------------------------------------------------------

namespace {
enum class Direction { Forward, Back };
constexpr int KeyV = 'V';   // the letter keys come with their capital's code
}

// Walks away from the starting cell in one direction and returns the first cell that passes, or
// null past either end. The starting cell itself is not tested, so -1 going forward begins at cell
// 0 and cellCount() going back begins at the last cell. In a locked grid there is nothing to
// enter, so editability, Skip and the When test are left out and being shown is enough.
static std::shared_ptr<CellInfo> findCell(QELGrid& grid, int from, Direction direction,
                                          const std::function<bool(const CellInfo&)>& whenAllows, bool locked,
                                          bool allShown)
{
    const int step = direction == Direction::Forward ? 1 : -1;
    for (int i = from + step; i >= 0 && i < grid.cellCount(); i += step) {
        const auto& cell = grid.cells()[std::size_t(i)];
        if (!cell->visible() && !allShown)
            continue;
        if (!locked) {
            if (!cell->editable())
                continue;
            // Skipped cells are passed going forward only.
            if (direction == Direction::Forward && cell->flag(CellInfo::Skip))
                continue;
            // Tested last because it may run a script: cells already ruled out by a flag never
            // cost a script run.
            if (!whenAllows(*cell))
                continue;
        }
        // The callers read the column of the found cell from this slot, so it must hold the cell's
        // index before the cell is handed out.
        cell->setSlot(CellInfo::Col, Variant(i));
        return cell;
    }
    return nullptr;
}

std::shared_ptr<CellInfo> QELGrid::NextCell(int col)
{
    return stepCell(col, true, QStringLiteral("QELGrid.NextCell"));
}

std::shared_ptr<CellInfo> QELGrid::PrevCell(int col)
{
    return stepCell(col, false, QStringLiteral("QELGrid.PrevCell"));
}

// The next cell the user may enter in the direction: its When script (while
// the grid is shown) must answer True.
std::shared_ptr<CellInfo> QELGrid::stepCell(int col, bool forward, const QString& source)
{
    Proc p(m_bug, source);
    return p.run(std::shared_ptr<CellInfo>(), [&] {
        // In design mode or when all fields are viewed, hidden cells count as stops too.
        const bool all = m_doc->DesignMode() || m_doc->ViewAllFieldsMode();
        const bool scripts = m_view->isVisible();
        return findCell(
            *this, col, forward ? Direction::Forward : Direction::Back,
            [&](const CellInfo& c) {
                const QString when = c.text(CellInfo::When);
                if (!scripts || when.isEmpty())
                    return true;
                // The script has to see the candidate cell, not the current one, so the proxies
                // are set to its column first. They stay there afterwards; nothing here sets them
                // back.
                initProxies(int(c.number(CellInfo::Col)));
                return runScript(when).isTrue();
            },
            m_locked, all);
    });
}

// --- keys -------------------------------------------------------------------------------------------------------------

bool QELGrid::handleKeyDown(int keyCode, int shiftState)
{
    Proc p(m_bug, QStringLiteral("QELGrid.BrowGrid_KeyDown"), Proc::LocalTop);
    return p.run(false, [&] {
        const bool ctrl = (shiftState & keys::shift::Ctrl) != 0;
        const bool shifted = (shiftState & keys::shift::Shift) != 0;
        const bool alt = (shiftState & keys::shift::Alt) != 0;
        const int row = Row(), col = Col();
        const bool docLocked = m_doc->Locked() || m_locked;
        // With an uncommitted change in the row this whole block is passed over, so these keys do
        // not move to another record while the edit is open.
        if (ctrl && !alt && !m_dataChanged) {
            const ds::CachePtr data = m_sheet ? m_sheet->Data() : nullptr;
            const int rows = m_model->allRows();
            if (shifted && rows > 0
                && (keyCode == keys::vk::PageUp || keyCode == keys::vk::PageDown || keyCode == keys::vk::Home
                    || keyCode == keys::vk::End)) {
                // The row is first brought into 0 to rows - 1, so the steps below start from a
                // real row. With 5 rows, a current row of -1 becomes 0 and PageDown then goes to
                // 1; a current row of 4 stays at 4 on PageDown.
                int target = std::max(0, std::min(row, rows - 1));
                switch (keyCode) {
                case keys::vk::PageUp: target = std::max(0, target - 1); break;
                case keys::vk::PageDown: target = std::min(rows - 1, target + 1); break;
                case keys::vk::Home: target = 0; break;
                default: target = rows - 1; break;
                }
                setCurrentCell(target, std::max(col, 0));
                return true;
            }
            if (!shifted
                && (keyCode == keys::vk::Tab || keyCode == keys::vk::PageUp || keyCode == keys::vk::PageDown
                    || keyCode == keys::vk::Home || keyCode == keys::vk::End))
                return true;   // hot keys of the command registry, never the view's
        }
        if (ctrl && (keyCode == keys::vk::Left || keyCode == keys::vk::Right)) {
            // The flag serves one key only: it is read and cleared together, so the next
            // Ctrl+arrow goes to the host again.
            if (std::exchange(m_skipCtrlArrowEvent, false))
                return false;   // the grid's own move after a choice
            // The signal gets local copies that a handler can change. Setting the key code to 0 is
            // how the host reports that it took the key; a changed shift state is not read back.
            int code = keyCode, s = shiftState;
            Q_EMIT KeyDown(code, s);
            return code == 0;   // the host consumed it
        }
        m_skipCtrlArrowEvent = false;   // any other key: the move is past
        if (ctrl && !shifted && keyCode == keys::vk::letter('C') && !m_view->editorOpen() && !SelBookmarks().empty())
            return CopyRows();   // rows selected: the rows
        // The text of the cell is put on the clipboard only while no editor is open. The key is
        // passed on in both cases, so an open editor can copy its own selection.
        if (ctrl && !shifted && keyCode == keys::vk::letter('C') && row >= 0) {
            if (!m_view->editorOpen())
                QApplication::clipboard()->setText(m_model->shownText(row, col));
            return false;
        }
        if (ctrl && !shifted && !alt && keyCode == keys::vk::letter('D') && !m_view->editorOpen()
            && proposeNextCode(nullptr))
            return true;
        if (shiftState == keys::shift::None && keyCode == keys::vk::F9) {
            ToggleFooter();
            return true;
        }
        // Ctrl+V pastes rows copied from a grid.
        if (ctrl && !shifted && !alt && keyCode == KeyV && !m_view->editorOpen())
            return EditPaste();
        // Ctrl+Shift+V: paste special; Ctrl+Enter duplicates the current row (full cache).
        if (ctrl && shifted && !alt && keyCode == KeyV && !m_view->editorOpen())
            return PasteSpecial();
        // When no duplicate is possible, Ctrl+Enter is not treated as a plain Enter further down,
        // because that block requires Ctrl to be up.
        if (ctrl && !shifted && !alt && keyCode == keys::vk::Return && duplicatePossible())
            return duplicateCurrentRow();
        // F4 or Alt+Down opens the cell's look-up list or presses its button;
        // Shift+F4 opens an address or document cell.
        if (row >= 0 && !ctrl && !shifted
            && ((keyCode == keys::vk::F4 && !alt) || (alt && keyCode == keys::vk::Down))) {
            // The editor must close before a list, button or search opens for the cell, or two
            // inputs would compete for the same value. If it refuses, the key is used up and
            // nothing opens.
            if (m_view->editorOpen() && !m_view->closeCellEditor(true))
                return true;   // a text that does not fit stays
            // F4 is quick find where the search subsystem offers it.
            if (keyCode == keys::vk::F4 && quickFindPossible(col)) {
                // A cell with a list searches by its shown text; any other cell passes True and an
                // empty text. Alt+Down does not come this way and goes straight to the list or
                // button.
                const bool link = hasDropDown(col);
                return InvokeQFind(!link, link ? m_model->shownText(row, col) : QString());
            }
            if (hasDropDown(col))
                return OpenDropDown(col);
            return ButtonClick(col, false);
        }
        if (row >= 0 && shiftState == keys::shift::Shift && keyCode == keys::vk::F4)
            return ButtonClick(col, true);
        // Ctrl+Shift+F2 opens a link cell's record in its document form.
        if (row >= 0 && shiftState == (keys::shift::Shift | keys::shift::Ctrl) && keyCode == keys::vk::F2
            && linkSourceOf(col).valid)
            return OpenLinkForm(col, true);
        if (!ctrl && !alt && (keyCode == keys::vk::Tab || keyCode == keys::vk::Return)) {
            // Only Shift+Tab goes back; Shift+Enter moves forward like Enter. The member is set
            // before the editor closes and the cell moves, so code run by those steps can tell
            // which way the user is going.
            m_cellMoveDirection = keyCode == keys::vk::Tab && shifted ? grid::move::Back : grid::move::Forward;
            // The editor can close and still leave an error on the cell, so both are checked
            // before moving away.
            if (m_view->editorOpen() && (!m_view->closeCellEditor(true) || !m_cellError.isEmpty()))
                return true;   // a text that does not fit stays
            if (row < 0)
                return true;
            if (m_cellMoveDirection == grid::move::Forward) {
                // Forward goes to the next cell of the row, then to the first cell of the
                // following row. With a rowCount of 4 and row 3 current, no row follows: the cell
                // stays and the key is still used up. Column 0 is the fallback when FirstCell
                // finds nothing.
                if (const auto next = NextCell(col)) {
                    setCurrentCell(row, int(next->number(CellInfo::Col)));
                } else if (row + 1 < m_model->rowCount()) {
                    const auto first = FirstCell();
                    setCurrentCell(row + 1, first ? int(first->number(CellInfo::Col)) : 0);
                }
            } else if (const auto prev = PrevCell(col)) {
                setCurrentCell(row, int(prev->number(CellInfo::Col)));
            } else if (row > 0) {
                const auto last = LastCell();
                setCurrentCell(row - 1, last ? int(last->number(CellInfo::Col)) : 0);
            } else {
                // Before the first cell: the host may take the focus back (a
                // document's rows give it to the header).
                int code = keys::vk::Tab, s = keys::shift::Shift;
                Q_EMIT KeyDown(code, s);
            }
            m_cellMoveDirection = grid::move::None;
            return true;
        }
        if (!alt && keyCode == keys::vk::Escape) {
            if (m_view->editorOpen())
                return false;   // the editor drops its text itself
            if (m_rowEditActive || m_dataChanged || m_newRowAdded) {
                // Kept before CancelUpdate, which may reset the flag. The container is told here
                // only when no change was pending, that is, when just a started edit or a new row
                // was given up.
                const bool pending = m_dataChanged;
                CancelUpdate(false);
                if (!pending)
                    m_doc->NotifyContainer(QStringLiteral("DataRestored"));
                return true;
            }
            return false;
        }
        // Ctrl+Y and Ctrl+N are used up even if deleting or adding is not allowed at the moment.
        // With a locked document or grid the block is skipped and the keys fall through.
        if (ctrl && !shifted && !docLocked) {
            if (keyCode == keys::vk::letter('Y')) {
                if (m_allowDelete && AddNewMode() == grid::addnew::None) {
                    // With a row cache the delete goes through the command registry and is posted,
                    // so it runs later; otherwise the selected rows are deleted at once.
                    if (rowCache) {
                        // The delete right is needed here too, before the command runs.
                        if (!mayDelete()) {
                            setStatus(UIStrings::GetUIString(grid::textid::NoDeleteRight));
                            docBeep();
                        } else {
                            commandRegistry().Post(QStringLiteral("cmdDataDelete"));
                        }
                    } else {
                        deleteSelectedRows();
                    }
                }
                return true;
            }
            if (keyCode == keys::vk::letter('N')) {
                if (m_model->hasAddNewRow() && AddNewMode() == grid::addnew::None) {
                    const auto first = FirstCell();
                    // The add-new row lies directly behind the existing ones, so its index equals
                    // their number: with rows 0 to 4 it is row 5.
                    setCurrentCell(m_model->allRows(), first ? int(first->number(CellInfo::Col)) : 0);
                }
                return true;
            }
        }
        // With an editor open Delete belongs to the text being edited. Otherwise it is used up
        // even when no row may be deleted.
        if (shiftState == keys::shift::None && keyCode == keys::vk::Delete && !m_view->editorOpen()) {
            if (m_allowDelete && !docLocked && AddNewMode() == grid::addnew::None)
                deleteSelectedRows();
            return true;
        }
        if (shiftState == keys::shift::None && keyCode == keys::vk::Insert && m_allowRowSelect && row >= 0
            && !m_dataChanged) {
            const QModelIndex here = m_model->index(row, std::max(col, 0));
            // Toggles the current row and steps down, so repeated presses mark a run: Insert on
            // rows 2 and 3 selects both and ends on row 4. The step uses NoUpdate because a normal
            // move of the current index would replace the selection. On the last cached row only
            // the toggle happens.
            m_view->selectionModel()->select(here, QItemSelectionModel::Toggle | QItemSelectionModel::Rows);
            if (row + 1 < m_model->cacheRows())
                m_view->selectionModel()->setCurrentIndex(m_model->index(row + 1, std::max(col, 0)),
                                                          QItemSelectionModel::NoUpdate);
            PostHostMsg(grid::msg::SelectionChanged);
            return true;
        }
        return false;
    });
}

// Fills the next free code into the current cell's editor without committing it. It works only on
// an editable CODE cell of a register type, on a row that may be updated; otherwise it returns
// false and the key can serve something else. With a null editor it starts from the shown text and
// opens the cell's editor itself; a given editor supplies its typed text.
bool QELGrid::proposeNextCode(QLineEdit* editor)
{
    Proc p(m_bug, QStringLiteral("QELGrid.NextFreeCode"));
    p.setErrorAction(action::Quiet);
    return p.run(false, [&] {
        const int row = Row(), col = Col();
        const auto cell = cellAt(col);
        const ds::CachePtr data = m_sheet ? m_sheet->Data() : nullptr;
        if (row < 0 || !cell || !data || m_locked || !m_allowUpdate || m_doc->Locked() || !cell->editable()
            || cell->expr().compare(QLatin1String("CODE"), Qt::CaseInsensitive) != 0)
            return false;
        const QString table = data->TypeName();
        if (!docsupport::isRegisterType(table))
            return false;
        const QString typed = editor ? editor->text() : m_model->shownText(row, col);
        const QString next = UIGlobalCells::NextFreeCode(typed, table, cell->expr());
        if (next.isEmpty())
            return false;
        // The code is already known here, so a lookup with no answer has not opened an editor for
        // nothing.
        if (!editor) {
            if (!m_view->editCell(m_model->index(row, col)))
                return false;
            editor = qobject_cast<QLineEdit*>(m_view->openEditor());
            if (!editor)
                return false;
        }
        editor->setText(next);
        // setText clears the modified mark of a QLineEdit, so it is set again afterwards;
        // otherwise the proposal would look like an untouched text.
        editor->setModified(true);
        editor->selectAll();
        return true;
    });
}

// --- after the current cell moved ------------------------------------------------------------------------------

void QELGrid::rowColChanged(int, int lastCol)
{
    Proc p(m_bug, QStringLiteral("QELGrid.BG_RowColChange"), Proc::LocalTop);
    p.run([&] {
        m_suppressLookup = false;
        m_lookupChosen = false;
        if (m_cells.empty() || m_gridDisabled)
            return;
        // A record chosen later in a window opened for the old row is not taken.
        dropSelectTarget();
        dropLinkFormWait();
        if (m_gridClosed)
            return;
        const int mode = AddNewMode();
        const Variant bookmark = Bookmark();
        // Copied before the member is overwritten below, because the signal at the end reports the
        // row that was left.
        const Variant lastRow = m_lastRowBookmark;
        bool rowChanged = false;
        // Standing on the add-new row is not a row change, but leaving it is one even if the
        // bookmark text is equal. Between ordinary rows the bookmarks are compared as text.
        if (mode != grid::addnew::Current) {
            if (m_lastAddNewMode == grid::addnew::Current)
                rowChanged = true;
            else if (bookmark.toText() != m_lastRowBookmark.toText())
                rowChanged = true;
        }
        // After a reload the same bookmark may stand for fresh data, so the row counts as changed
        // once. The mark is used up even on the add-new row.
        if (m_rowsReloaded) {
            m_rowsReloaded = false;
            if (mode != grid::addnew::Current)
                rowChanged = true;
        }
        m_lastRowBookmark = bookmark;
        m_lastAddNewMode = mode;
        if (mode != grid::addnew::None || rowChanged) {
            const Variant b = m_newRowAdded ? m_newRowBookmark : bookmark;
            if (!b.isNull() && !b.isEmpty()) {
                // Only one message is under way at a time, while the bookmark is overwritten on
                // each move. Passing rows 1, 2 and 3 before it is handled leaves one message and
                // the bookmark of row 3.
                if (!m_rowChangePending) {
                    m_rowChangePending = true;
                    PostMsg(grid::msg::RowChange);
                }
                m_rowChangeBookmark = b;
            }
        }
        if (rowChanged) {
            // The row left was committed and checked as it was left.
            m_pendingValid.reset();
            // The list data follows the grid's current row.
            positionSheet(bookmark);
            for (const auto& c : m_cells)
                c->setSlot(CellInfo::Editing, Variant(false));
            // The row counts as allowed unless its When script says otherwise. The script is not
            // run for a locked grid, for FullEdit or without a bookmark.
            m_rowWhen = true;
            if (!When.isEmpty() && !FullEdit && !m_locked && !bookmark.isNull()) {
                m_rowWhen = runScript(When).isTrue();
                // Storing the answer in the row is secondary: an error here is reported and the
                // move goes on.
                try {
                    if (m_fullCache)
                        m_sheet->Data()->setField(QLatin1String(grid::pseudo::When), Variant(m_rowWhen));
                } catch (const Error&) {
                    reportIgnoredError();
                }
                // Positioned again because the script or the field write may have moved the list
                // data away from the current row.
                positionSheet(bookmark);
            }
        }
        // The field-path picker answers for its cell: another kind of cell or
        // another row no longer waits for it.
        if (const auto cell = cellAt(Col()); rowChanged || !cell || cell->tempCType() != celltype::Structure)
            dropTreeTarget();
        // Run again after the scripts so that the host's handler finds the proxies on the cell
        // that is now current.
        initProxies();
        Q_EMIT RowColChange(lastRow, lastCol);
    });
}

}  // namespace qel
