// The grid's keyboard (grid::GridKeyboard): the key table and the cell navigation.
#include "client/grid/gridkeyboard.h"

#include "client/grid/qelgrid.h"

#include "client/document/cellcheck.h"
#include "client/document/cellvalue.h"
#include "client/document/docobject.h"
#include "client/document/docsupport.h"
#include "client/document/prophandler.h"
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
            if (!whenAllows(*cell))
                continue;
        }
        cell->setSlot(CellInfo::Col, Variant(i));
        return cell;
    }
    return nullptr;
}

grid::GridKeyboard::GridKeyboard(QELGrid& grid, std::unique_ptr<Grid> side) : m_grid(grid), m_side(std::move(side)) {}

std::shared_ptr<CellInfo> grid::GridKeyboard::NextCell(int col)
{
    return stepCell(col, true, QStringLiteral("QELGrid.NextCell"));
}

std::shared_ptr<CellInfo> grid::GridKeyboard::PrevCell(int col)
{
    return stepCell(col, false, QStringLiteral("QELGrid.PrevCell"));
}

// The next cell the user may enter in the direction: its When script (while
// the grid is shown) must answer True.
std::shared_ptr<CellInfo> grid::GridKeyboard::stepCell(int col, bool forward, const QString& source)
{
    Proc p(m_side->bug(), source);
    return p.run(std::shared_ptr<CellInfo>(), [&] {
        const DocObjectPtr doc = m_grid.DocOB();
        const bool all = doc->DesignMode() || doc->ViewAllFieldsMode();
        const bool scripts = m_grid.GridCtrl()->isVisible();
        return findCell(
            m_grid, col, forward ? Direction::Forward : Direction::Back,
            [&](const CellInfo& c) {
                const QString when = c.text(CellInfo::When);
                if (!scripts || when.isEmpty())
                    return true;
                m_grid.initProxies(int(c.number(CellInfo::Col)));
                return m_side->runScript(when).isTrue();
            },
            m_grid.Locked(), all);
    });
}

// --- keys -------------------------------------------------------------------------------------------------------------

namespace grid {

bool GridKeyboard::handleKeyDown(int keyCode, int shiftState)
{
    Proc p(m_side->bug(), QStringLiteral("QELGrid.BrowGrid_KeyDown"), Proc::LocalTop);
    return p.run(false, [&] {
        Key key;
        key.code = keyCode;
        key.shiftState = shiftState;
        key.ctrl = (shiftState & keys::shift::Ctrl) != 0;
        key.shifted = (shiftState & keys::shift::Shift) != 0;
        key.alt = (shiftState & keys::shift::Alt) != 0;
        key.row = m_grid.Row();
        key.col = m_grid.Col();
        key.docLocked = m_grid.DocOB()->Locked() || m_grid.Locked();
        // The handlers in the order they are asked; the first that owns the key answers.
        static constexpr Handler keyTable[] = {
            &GridKeyboard::ctrlPageKeys, &GridKeyboard::ctrlArrows, &GridKeyboard::copyKeys,
            &GridKeyboard::nextCodeKey,  &GridKeyboard::footerKey,  &GridKeyboard::pasteKeys,
            &GridKeyboard::lookupKeys,   &GridKeyboard::moveKeys,   &GridKeyboard::escapeKey,
            &GridKeyboard::rowKeys,      &GridKeyboard::deleteKey,  &GridKeyboard::insertKey,
        };
        for (const Handler handler : keyTable)
            if (const std::optional<bool> taken = (this->*handler)(key))
                return *taken;
        return false;
    });
}

// With Ctrl and no pending cell change: Ctrl+Shift+PageUp/PageDown/Home/End
// move the current row; Ctrl+Tab and the page keys are the hot keys of the
// command registry, never the view's.
std::optional<bool> GridKeyboard::ctrlPageKeys(const Key& key)
{
    if (!key.ctrl || key.alt || m_side->dataChanged())
        return std::nullopt;
    const bool pageKey = key.code == keys::vk::PageUp || key.code == keys::vk::PageDown || key.code == keys::vk::Home
                         || key.code == keys::vk::End;
    // Only the move to the last row needs every row counted; the other keys
    // leave a count under way to its passes.
    const int rows = key.shifted && pageKey
                         ? (key.code == keys::vk::End ? m_grid.model()->allRows() : m_grid.model()->cacheRows())
                         : 0;
    if (key.shifted && rows > 0 && pageKey) {
        int target = std::max(0, std::min(key.row, rows - 1));
        switch (key.code) {
        case keys::vk::PageUp: target = std::max(0, target - 1); break;
        case keys::vk::PageDown: target = std::min(rows - 1, target + 1); break;
        case keys::vk::Home: target = 0; break;
        default: target = rows - 1; break;
        }
        m_grid.setCurrentCell(target, std::max(key.col, 0));
        return true;
    }
    if (!key.shifted && (key.code == keys::vk::Tab || pageKey))
        return true;
    return std::nullopt;
}

// Ctrl+Left/Right go to the host (KeyDown), unless it is the grid's own move
// after a choice; any other key ends that move.
std::optional<bool> GridKeyboard::ctrlArrows(const Key& key)
{
    if (key.ctrl && (key.code == keys::vk::Left || key.code == keys::vk::Right)) {
        if (std::exchange(m_skipCtrlArrowEvent, false))
            return false;
        int code = key.code, s = key.shiftState;
        Q_EMIT m_grid.KeyDown(code, s);
        return code == 0;   // the host consumed it
    }
    m_skipCtrlArrowEvent = false;
    return std::nullopt;
}

// Ctrl+C: the selected rows when there are any, else the current cell's text.
std::optional<bool> GridKeyboard::copyKeys(const Key& key)
{
    if (!key.ctrl || key.shifted || key.code != keys::vk::letter('C'))
        return std::nullopt;
    if (!m_grid.GridCtrl()->editorOpen() && !m_grid.SelBookmarks().empty())
        return m_grid.CopyRows();
    if (key.row < 0)
        return std::nullopt;
    if (!m_grid.GridCtrl()->editorOpen())
        QApplication::clipboard()->setText(m_grid.model()->shownText(key.row, key.col));
    return false;
}

std::optional<bool> GridKeyboard::nextCodeKey(const Key& key)
{
    if (key.ctrl && !key.shifted && !key.alt && key.code == keys::vk::letter('D') && !m_grid.GridCtrl()->editorOpen()
        && proposeNextCode(nullptr))
        return true;
    return std::nullopt;
}

std::optional<bool> GridKeyboard::footerKey(const Key& key)
{
    if (key.shiftState != keys::shift::None || key.code != keys::vk::F9)
        return std::nullopt;
    m_grid.ToggleFooter();
    return true;
}

// Ctrl+V pastes rows copied from a grid, Ctrl+Shift+V is paste special;
// Ctrl+Enter duplicates the current row (full cache).
std::optional<bool> GridKeyboard::pasteKeys(const Key& key)
{
    if (!key.ctrl || key.alt)
        return std::nullopt;
    if (key.code == KeyV && !m_grid.GridCtrl()->editorOpen())
        return key.shifted ? m_grid.PasteSpecial() : m_grid.EditPaste();
    if (!key.shifted && key.code == keys::vk::Return && m_grid.duplicatePossible())
        return m_side->duplicateCurrentRow();
    return std::nullopt;
}

// F4 or Alt+Down opens the cell's look-up list or presses its button (F4 is
// quick find where the search subsystem offers it); Shift+F4 opens an
// address or document cell; Ctrl+Shift+F2 a link cell's record in its
// document form.
std::optional<bool> GridKeyboard::lookupKeys(const Key& key)
{
    if (key.row < 0)
        return std::nullopt;
    const int col = key.col;
    if (!key.ctrl && !key.shifted && ((key.code == keys::vk::F4 && !key.alt) || (key.alt && key.code == keys::vk::Down))) {
        GridView& view = *m_grid.GridCtrl();
        if (view.editorOpen() && !view.closeCellEditor(true))
            return true;   // a text that does not fit stays
        if (key.code == keys::vk::F4 && m_grid.quickFindPossible(col)) {
            const bool link = m_grid.hasDropDown(col);
            return m_grid.InvokeQFind(!link, link ? m_grid.model()->shownText(key.row, col) : QString());
        }
        if (m_grid.hasDropDown(col))
            return m_grid.OpenDropDown(col);
        return m_grid.ButtonClick(col, false);
    }
    if (key.shiftState == keys::shift::Shift && key.code == keys::vk::F4)
        return m_grid.ButtonClick(col, true);
    if (key.shiftState == (keys::shift::Shift | keys::shift::Ctrl) && key.code == keys::vk::F2
        && m_side->isLinkCell(col))
        return m_grid.OpenLinkForm(col, true);
    return std::nullopt;
}

// Tab and Enter go to the next cell that may be entered (the first of the
// next row past the last), Shift+Tab to the previous one.
std::optional<bool> GridKeyboard::moveKeys(const Key& key)
{
    if (key.ctrl || key.alt || (key.code != keys::vk::Tab && key.code != keys::vk::Return))
        return std::nullopt;
    m_cellMoveDirection = key.code == keys::vk::Tab && key.shifted ? move::Back : move::Forward;
    GridView& view = *m_grid.GridCtrl();
    if (view.editorOpen() && (!view.closeCellEditor(true) || m_side->cellRefused()))
        return true;   // a text that does not fit stays
    if (key.row < 0)
        return true;
    if (m_cellMoveDirection == move::Forward)
        moveForward(key.row, key.col);
    else
        moveBack(key.row, key.col);
    m_cellMoveDirection = move::None;
    return true;
}

void GridKeyboard::moveForward(int row, int col)
{
    if (const auto next = NextCell(col)) {
        m_grid.setCurrentCell(row, int(next->number(CellInfo::Col)));
    } else if (row + 1 < m_grid.model()->rowCount()) {
        const auto first = NextCell(-1);
        m_grid.setCurrentCell(row + 1, first ? int(first->number(CellInfo::Col)) : 0);
    }
}

void GridKeyboard::moveBack(int row, int col)
{
    if (const auto prev = PrevCell(col)) {
        m_grid.setCurrentCell(row, int(prev->number(CellInfo::Col)));
    } else if (row > 0) {
        const auto last = PrevCell(m_grid.cellCount());
        m_grid.setCurrentCell(row - 1, last ? int(last->number(CellInfo::Col)) : 0);
    } else {
        // Before the first cell: the host may take the focus back (a
        // document's rows give it to the header).
        int code = keys::vk::Tab, s = keys::shift::Shift;
        Q_EMIT m_grid.KeyDown(code, s);
    }
}

// Esc outside an editor drops the row's changes (a new row included).
std::optional<bool> GridKeyboard::escapeKey(const Key& key)
{
    if (key.alt || key.code != keys::vk::Escape)
        return std::nullopt;
    if (m_grid.GridCtrl()->editorOpen())
        return false;   // the editor drops its text itself
    if (!m_side->rowEdited())
        return false;
    const bool pending = m_side->dataChanged();
    m_grid.CancelUpdate(false);
    if (!pending)
        m_grid.DocOB()->NotifyContainer(QStringLiteral("DataRestored"));
    return true;
}

// Ctrl+Y deletes the row (through the window's command in row-cache mode),
// Ctrl+N goes to the add-new row; both are taken whenever the rows may change.
std::optional<bool> GridKeyboard::rowKeys(const Key& key)
{
    if (!key.ctrl || key.shifted || key.docLocked)
        return std::nullopt;
    if (key.code == keys::vk::letter('Y')) {
        if (m_grid.AllowDelete() && m_grid.AddNewMode() == addnew::None)
            deleteRowKey();
        return true;
    }
    if (key.code == keys::vk::letter('N')) {
        if (m_grid.model()->hasAddNewRow() && m_grid.AddNewMode() == addnew::None) {
            const auto first = NextCell(-1);
            m_grid.setCurrentCell(m_grid.model()->allRows(), first ? int(first->number(CellInfo::Col)) : 0);
        }
        return true;
    }
    return std::nullopt;
}

void GridKeyboard::deleteRowKey()
{
    if (!m_grid.rowCache) {
        m_side->deleteSelectedRows();
        return;
    }
    // The delete right is needed here too, before the command runs.
    if (!m_side->mayDelete()) {
        m_side->setStatus(UIStrings::GetUIString(textid::NoDeleteRight));
        docBeep();
        return;
    }
    commandRegistry().Post(QStringLiteral("cmdDataDelete"));
}

std::optional<bool> GridKeyboard::deleteKey(const Key& key)
{
    if (key.shiftState != keys::shift::None || key.code != keys::vk::Delete || m_grid.GridCtrl()->editorOpen())
        return std::nullopt;
    if (m_grid.AllowDelete() && !key.docLocked && m_grid.AddNewMode() == addnew::None)
        m_side->deleteSelectedRows();
    return true;
}

// Insert toggles the current row's selection and steps to the next row.
std::optional<bool> GridKeyboard::insertKey(const Key& key)
{
    if (key.shiftState != keys::shift::None || key.code != keys::vk::Insert || !m_side->allowRowSelect() || key.row < 0
        || m_side->dataChanged())
        return std::nullopt;
    const int row = key.row, col = std::max(key.col, 0);
    GridModel& model = *m_grid.model();
    QItemSelectionModel& selection = *m_grid.GridCtrl()->selectionModel();
    selection.select(model.index(row, col), QItemSelectionModel::Toggle | QItemSelectionModel::Rows);
    if (row + 1 < model.cacheRows())
        selection.setCurrentIndex(model.index(row + 1, col), QItemSelectionModel::NoUpdate);
    m_grid.PostHostMsg(msg::SelectionChanged);
    return true;
}

}  // namespace grid

bool grid::GridKeyboard::proposeNextCode(QLineEdit* editor)
{
    Proc p(m_side->bug(), QStringLiteral("QELGrid.NextFreeCode"));
    p.setErrorAction(action::Quiet);
    return p.run(false, [&] {
        const int row = m_grid.Row(), col = m_grid.Col();
        const auto cell = grid::cellAt(m_grid, col);
        const SDObjectPtr sheet = m_grid.SheetOB();
        const ds::CachePtr data = sheet ? sheet->Data() : nullptr;
        if (row < 0 || !cell || !data || m_grid.Locked() || !m_grid.AllowUpdate() || m_grid.DocOB()->Locked()
            || !cell->editable()
            || cell->expr().compare(QLatin1String("CODE"), Qt::CaseInsensitive) != 0)
            return false;
        const QString table = data->TypeName();
        if (!docsupport::isRegisterType(table))
            return false;
        const QString typed = editor ? editor->text() : m_grid.model()->shownText(row, col);
        const QString next = UIGlobalCells::NextFreeCode(typed, table, cell->expr());
        if (next.isEmpty())
            return false;
        if (!editor) {
            if (!m_grid.GridCtrl()->editCell(m_grid.model()->index(row, col)))
                return false;
            editor = qobject_cast<QLineEdit*>(m_grid.GridCtrl()->openEditor());
            if (!editor)
                return false;
        }
        editor->setText(next);
        editor->setModified(true);
        editor->selectAll();
        return true;
    });
}

// --- after the current cell moved ------------------------------------------------------------------------------

void grid::GridKeyboard::rowColChanged(int, int lastCol)
{
    Proc p(m_side->bug(), QStringLiteral("QELGrid.BG_RowColChange"), Proc::LocalTop);
    p.run([&] {
        m_side->lookupAfresh();
        if (m_grid.cells().empty() || m_grid.GridDisabled())
            return;
        // A record chosen later in a window opened for the old row is not taken.
        m_side->dropWaits();
        if (m_side->closed())
            return;
        const int mode = m_grid.AddNewMode();
        const Variant bookmark = m_grid.Bookmark();
        const Variant lastRow = m_lastRowBookmark;
        bool rowChanged = false;
        if (mode != grid::addnew::Current) {
            if (m_lastAddNewMode == grid::addnew::Current)
                rowChanged = true;
            else if (bookmark.toText() != m_lastRowBookmark.toText())
                rowChanged = true;
        }
        if (std::exchange(m_rowsReloaded, false)) {
            if (mode != grid::addnew::Current)
                rowChanged = true;
        }
        m_lastRowBookmark = bookmark;
        m_lastAddNewMode = mode;
        if (mode != grid::addnew::None || rowChanged) {
            const Variant b = m_side->editedRowBookmark();
            if (!b.isNull() && !b.isEmpty())
                m_side->noteRowChange(b);
        }
        if (rowChanged) {
            // The row left was committed and checked as it was left.
            m_side->rowLeft();
            // The list data follows the grid's current row.
            m_side->positionSheet(bookmark);
            for (const auto& c : m_grid.cells())
                c->setSlot(CellInfo::Editing, Variant(false));
            m_side->setRowWhen(true);
            if (!m_grid.When.isEmpty() && !m_grid.FullEdit && !m_grid.Locked() && !bookmark.isNull()) {
                m_side->setRowWhen(m_side->runScript(m_grid.When).isTrue());
                try {
                    if (m_grid.FullCache())
                        m_grid.SheetOB()->Data()->setField(QLatin1String(grid::pseudo::When),
                                                           Variant(m_side->rowWhen()));
                } catch (const Error&) {
                    reportIgnoredError();
                }
                m_side->positionSheet(bookmark);
            }
        }
        // The field-path picker answers for its cell: another kind of cell or
        // another row no longer waits for it.
        if (const auto cell = grid::cellAt(m_grid, m_grid.Col()); rowChanged || !cell || cell->tempCType() != celltype::Structure)
            m_side->dropTreeTarget();
        m_grid.initProxies();
        Q_EMIT m_grid.RowColChange(lastRow, lastCol);
        // Another column: the designer's browser shows that column's properties.
        if (m_grid.Col() != lastCol)
            PropHandler::instance().Refresh();
    });
}

}  // namespace qel
