#include "client/grid/gridview.h"

#include "client/document/cellvalue.h"
#include "client/document/dochooks.h"
#include "client/grid/gridconst.h"
#include "client/grid/gridmodel.h"
#include "client/grid/gridsort.h"
#include "client/grid/qelgrid.h"
#include "components/layout/cellformat.h"
#include "shared/keys.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QStyleOptionButton>
#include <QtWidgets/QHeaderView>

namespace qel::grid {

// --- the date typing over a line editor --------------------------------------------------------------

int LineDateEditor::caret() const
{
    return m_edit.hasSelectedText() ? m_edit.selectionStart() : m_edit.cursorPosition();
}

void LineDateEditor::setCaret(int position)
{
    m_edit.setCursorPosition(position);
}

int LineDateEditor::selectionLength() const
{
    return m_edit.hasSelectedText() ? int(m_edit.selectedText().size()) : 0;
}

void LineDateEditor::setSelectionLength(int length)
{
    const int start = caret();
    if (length > 0)
        m_edit.setSelection(start, length);
    else
        m_edit.setCursorPosition(start);
}

CellEditor::CellEditor(QWidget* parent, bool dateTyping)
    : QLineEdit(parent), m_dateTyping(dateTyping), m_adapter(*this)
{
    setFrame(false);
    if (m_dateTyping)
        connect(this, &QLineEdit::textChanged, this, [this] { m_typing.change(m_adapter); });
}

CellEditor::CellEditor(QWidget* parent, const layout::CellInfo& cell) : CellEditor(parent, typesDates(cell))
{
    if (const QString mask = layout::editorInputMask(cell.format()); !mask.isEmpty())
        setInputMask(mask);
}

bool CellEditor::typesDates(const layout::CellInfo& cell)
{
    const QString format = cell.format();
    if (layout::isMaskFormat(format))
        return false;
    return (datatype::isDate(cell.dataType()) && !format.contains(QLatin1Char(':')))
           || format.compare(QLatin1String("Date"), Qt::CaseInsensitive) == 0;
}

void CellEditor::keyPressEvent(QKeyEvent* event)
{
    if (m_dateTyping) {
        int code = 0;
        if (event->key() == Qt::Key_Backspace)
            code = DateTyping::Backspace;
        else if (event->key() == Qt::Key_D && (event->modifiers() & Qt::ControlModifier))
            code = DateTyping::CtrlD;
        else if (event->text().size() == 1 && event->text().at(0).unicode() >= 32)
            code = event->text().at(0).unicode();
        if (code != 0) {
            const int typed = code;
            m_typing.keyPress(m_adapter, code);
            if (code == 0)
                return;   // consumed or refused by the typing
            if (typed == DateTyping::CtrlD)
                return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

// --- the delegate ---------------------------------------------------------------------------------------------

GridDelegate::GridDelegate(QELGrid& grid, QObject* parent) : QStyledItemDelegate(parent), m_grid(grid) {}

QWidget* GridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    const auto cell = m_grid.cells().at(std::size_t(index.column()));
    auto* editor = new CellEditor(parent, *cell);
    const int size = cell->number(layout::CellInfo::MaxLength);
    if (datatype::isText(cell->dataType()) && size > 0)
        editor->setMaxLength(size);
    editor->installEventFilter(const_cast<GridDelegate*>(this));
    // A right click in the editor opens the grid's menu (whose Cut, Copy and
    // Paste act on the editor), not the line editor's own.
    editor->setContextMenuPolicy(Qt::NoContextMenu);
    return editor;
}

void GridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* line = static_cast<QLineEdit*>(editor);
    line->setText(index.data(Qt::EditRole).toString());
    line->selectAll();
}

void GridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    auto* line = static_cast<QLineEdit*>(editor);
    if (line->isModified() || line->property("qelTyped").toBool())
        model->setData(index, line->text(), Qt::EditRole);
}

QRect GridDelegate::buttonRect(const QRect& cell)
{
    const int side = std::min(cell.height(), 18);
    return QRect(cell.right() - side + 1, cell.top() + (cell.height() - side) / 2, side, side);
}

bool GridDelegate::showsButton(const QModelIndex& index) const
{
    return m_grid.GridCtrl() && m_grid.GridCtrl()->currentIndex() == index && m_grid.hasCellButton(index.column());
}

void GridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyledItemDelegate::paint(painter, option, index);
    if (!showsButton(index))
        return;
    QStyleOptionButton button;
    button.rect = buttonRect(option.rect);
    button.text = QStringLiteral("...");
    button.state = QStyle::State_Enabled | QStyle::State_Raised;
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_PushButton, &button, painter, widget);
}

bool GridDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                               const QModelIndex& index)
{
    if (event->type() == QEvent::MouseButtonPress && showsButton(index)) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && buttonRect(option.rect).contains(mouse->position().toPoint())) {
            m_grid.ButtonClick(index.column(), false);
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

bool GridDelegate::eventFilter(QObject* object, QEvent* event)
{
    auto* line = qobject_cast<QLineEdit*>(object);
    if (line && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_D && key->modifiers() == Qt::ControlModifier && m_grid.proposeNextCode(line))
            return true;
        // A CSV-list cell holding one name completes the name being typed.
        const Qt::KeyboardModifiers chord = key->modifiers() & (Qt::ControlModifier | Qt::AltModifier);
        const QChar typed = key->key() == Qt::Key_Backspace ? QChar(keys::vk::Back)
                            : key->text().isEmpty()         ? QChar()
                                                            : key->text().at(0);
        if (!chord && !typed.isNull()) {
            auto* view = qobject_cast<GridView*>(line->parentWidget() ? line->parentWidget()->parentWidget() : nullptr);
            if (view && m_grid.typeAhead(line, view->currentIndex().column(), typed))
                return true;
        }
        const bool commits = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter
                             || key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
        if (commits && line->isModified()) {
            // A text that does not fit stays in the editor with the reason.
            auto* view = qobject_cast<GridView*>(line->parentWidget() ? line->parentWidget()->parentWidget() : nullptr);
            const int col = view ? view->currentIndex().column() : -1;
            QString error;
            if (col >= 0 && !m_grid.acceptsText(col, line->text(), &error)) {
                line->setToolTip(error);
                line->setStyleSheet(QStringLiteral("background: #ffd6d6"));
                Q_EMIT m_grid.CellError(col, error);
                docBeep();
                return true;
            }
        }
        if (key->key() == Qt::Key_Escape) {
            auto* view = qobject_cast<GridView*>(line->parentWidget() ? line->parentWidget()->parentWidget() : nullptr);
            if (view)
                m_grid.endCellEdit(view->currentIndex().column());
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

// --- current-cell moves ------------------------------------------------------------------------------------

GridSelectionModel::GridSelectionModel(QELGrid& grid, QAbstractItemModel* model)
    : QItemSelectionModel(model), m_grid(grid)
{
}

void GridSelectionModel::setCurrentIndex(const QModelIndex& index, QItemSelectionModel::SelectionFlags command)
{
    const QModelIndex from = currentIndex();
    if (index.isValid() && from.isValid() && index.row() != from.row() && !m_grid.mayLeaveRow(from.row(), index.row()))
        return;
    QItemSelectionModel::setCurrentIndex(index, command);
}

// --- the view ----------------------------------------------------------------------------------------------------

GridView::GridView(QELGrid& grid, GridModel* model, QWidget* parent) : QTableView(parent), m_grid(grid)
{
    setHorizontalHeader(new GridHeader(this));
    setModel(model);
    setSelectionModel(new GridSelectionModel(grid, model));
    setItemDelegate(new GridDelegate(grid, this));
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                    | QAbstractItemView::AnyKeyPressed);
    setTabKeyNavigation(false);
    setWordWrap(false);
    verticalHeader()->setDefaultSectionSize(grid::rowHeight(fontMetrics(), 1));
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setFixedWidth(fontMetrics().horizontalAdvance(QLatin1Char('M')) + 8);
    // A double click on a row's selector, or on a cell that cannot be
    // edited, opens the row's document.
    connect(verticalHeader(), &QHeaderView::sectionDoubleClicked, this, [this](int row) {
        if (currentIndex().row() != row)
            setCurrentIndex(this->model()->index(row, std::max(currentIndex().column(), 0)));
        if (currentIndex().row() == row)
            m_grid.openRowAsDocument();
    });
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid() && !editorOpen() && !(this->model()->flags(index) & Qt::ItemIsEditable))
            m_grid.openRowAsDocument();
    });
}

QWidget* GridView::openEditor() const
{
    return editorOpen() ? indexWidget(currentIndex()) : nullptr;
}

bool GridView::editCell(const QModelIndex& index, int keyAscii)
{
    m_editKey = keyAscii;
    if (currentIndex() != index)
        setCurrentIndex(index);
    if (currentIndex() != index)
        return false;
    return edit(index, QAbstractItemView::AllEditTriggers, nullptr);
}

void GridView::changeEvent(QEvent* event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        m_grid.updateRowHeight();
        m_grid.widenColumnsToCaptions();
    }
}

bool GridView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    if (!index.isValid())
        return false;
    const bool opening = state() != QAbstractItemView::EditingState
                         && (trigger & editTriggers() || trigger == QAbstractItemView::AllEditTriggers);
    if (opening && trigger != QAbstractItemView::CurrentChanged && (model()->flags(index) & Qt::ItemIsEditable)) {
        int key = m_editKey;
        if (event && event->type() == QEvent::KeyPress) {
            const QString text = static_cast<QKeyEvent*>(event)->text();
            key = text.isEmpty() ? 0 : text.at(0).unicode();
            // Text typed into a link cell searches its look-up list.
            if (key >= 32 && m_grid.typesIntoLookup(index.column())) {
                m_editKey = 0;
                m_grid.OpenDropDown(index.column(), text);
                return false;
            }
        }
        m_editKey = 0;
        if (!m_grid.beginCellEdit(index.column(), key))
            return false;
        const bool opened = QTableView::edit(index, trigger, event);
        if (opened)
            if (auto* line = qobject_cast<QLineEdit*>(indexWidget(index)); line && key >= 32)
                line->setProperty("qelTyped", true);
        return opened;
    }
    return QTableView::edit(index, trigger, event);
}

void GridView::closeCellEditor(bool commit)
{
    QWidget* editor = openEditor();
    if (!editor)
        return;
    if (commit)
        commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void GridView::keyPressEvent(QKeyEvent* event)
{
    // Enter on a row chosen by its selector opens the row's document.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier &&
        !editorOpen() && currentIndex().isValid() && selectionModel()->isRowSelected(currentIndex().row(), QModelIndex())) {
        event->accept();
        m_grid.openRowAsDocument();
        return;
    }
    int shift = keys::shift::None;
    if (event->modifiers() & Qt::ShiftModifier)
        shift |= keys::shift::Shift;
    if (event->modifiers() & Qt::ControlModifier)
        shift |= keys::shift::Ctrl;
    if (event->modifiers() & Qt::AltModifier)
        shift |= keys::shift::Alt;
    int code = 0;
    switch (event->key()) {
    case Qt::Key_Tab: code = keys::vk::Tab; break;
    case Qt::Key_Backtab: code = keys::vk::Tab; shift |= keys::shift::Shift; break;
    case Qt::Key_Return:
    case Qt::Key_Enter: code = keys::vk::Return; break;
    case Qt::Key_Escape: code = keys::vk::Escape; break;
    case Qt::Key_PageUp: code = keys::vk::PageUp; break;
    case Qt::Key_PageDown: code = keys::vk::PageDown; break;
    case Qt::Key_End: code = keys::vk::End; break;
    case Qt::Key_Home: code = keys::vk::Home; break;
    case Qt::Key_Left: code = keys::vk::Left; break;
    case Qt::Key_Up: code = keys::vk::Up; break;
    case Qt::Key_Right: code = keys::vk::Right; break;
    case Qt::Key_Down: code = keys::vk::Down; break;
    case Qt::Key_Insert: code = keys::vk::Insert; break;
    case Qt::Key_Delete: code = keys::vk::Delete; break;
    case Qt::Key_F2: code = keys::vk::F2; break;
    case Qt::Key_F4: code = keys::vk::F4; break;
    case Qt::Key_F9: code = keys::vk::F9; break;
    default:
        if (event->key() >= Qt::Key_A && event->key() <= Qt::Key_Z)
            code = event->key();
        break;
    }
    if (code != 0 && m_grid.handleKeyDown(code, shift)) {
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void GridView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    m_grid.rowColChanged(previous.isValid() ? previous.row() : -1, previous.isValid() ? previous.column() : -1);
}

}  // namespace qel::grid
