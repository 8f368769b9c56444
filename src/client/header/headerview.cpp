/*
 * Shows a header as a Qt table and lets its cells be edited. The model stores nothing and asks the
 * header for each text, colour and flag, so whoever changes the header must announce it through
 * reset, changed or changedAll. The view decides when an editor opens or closes, and the delegate
 * builds it and moves text between it and the model. A key goes first to the header; if it is not
 * used there, Qt may open an editor with it, after the header has agreed. The finished text
 * returns through the delegate and setData to the header's commit.
 */
#include "client/header/headerview.h"

#include "client/header/headerediting.h"
#include "client/header/headernavigation.h"

#include "client/document/cellvalue.h"
#include "client/document/dochooks.h"
#include "client/document/prophandler.h"
#include "client/grid/gridview.h"
#include "client/header/headerconst.h"
#include "client/header/qelheader.h"
#include "shared/keys.h"

#include <QtGui/QContextMenuEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QCompleter>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QStyle>

namespace qel::header {

using layout::CellInfo;

// --- the model ---------------------------------------------------------------------------------------------------

HeaderModel::HeaderModel(QELHeader& header, QObject* parent) : QAbstractTableModel(parent), m_header(header) {}

// Nothing stands between the two calls because the model holds no data. The header must already
// have its new layout, as the views ask for rows and columns again straight after.
void HeaderModel::reset()
{
    beginResetModel();
    endResetModel();
}

void HeaderModel::changed(int row, int col)
{
    const QModelIndex i = index(row, col);
    Q_EMIT dataChanged(i, i);
}

// With 3 rows and 4 columns the range runs from (0, 0) to (2, 3). An empty table has no valid
// corner, so nothing is sent.
void HeaderModel::changedAll()
{
    if (rowCount() > 0 && columnCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

int HeaderModel::rowCount(const QModelIndex& parent) const
{
    // Qt asks this for cells as parents too; in a flat table they have no children.
    return parent.isValid() ? 0 : m_header.displayRows();
}

int HeaderModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_header.ColumnsNr();
}

QVariant HeaderModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const int row = index.row(), col = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        // Display and edit share one text, so an editor starts with exactly what the cell shows.
        return m_header.shownText(row, col);
    case Qt::BackgroundRole:
        return m_header.backgroundAt(row, col);
    case Qt::ForegroundRole:
        return m_header.foregroundAt(row, col);
    case Qt::TextAlignmentRole: {
        const CellPtr cell = m_header.aCells(row, col);
        // Labels stay on the left even if their format would align them right.
        if (cell && cell->editKind() != celltype::Label && rightAligned(cell->format()))
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    }
    case Qt::FontRole: {
        const CellPtr cell = m_header.aCells(row, col);
        if (cell && cell->editKind() == celltype::Label) {
            // The header's font (the program's font setting), never bold.
            QFont f = m_header.font();
            f.setBold(false);
            return f;
        }
        return {};
    }
    // The tip is the cell's name, with its description if it has one, below the shown text. Text
    // 12, name Amount and description Net give "12", a line "--" and "Amount: Net"; with text 0 or
    // none only the last line remains.
    case Qt::ToolTipRole: {
        const CellPtr cell = m_header.aCells(row, col);
        if (!cell || cell->editKind() == celltype::Label)
            return {};
        const QString description = cell->text(CellInfo::Description);
        const QString name = cell->expr();
        const QString tip = description.isEmpty() ? name : name + QStringLiteral(": ") + description;
        const QString text = m_header.shownText(row, col).trimmed();
        // The numeric test comes first, so ordinary text is not converted to a number.
        const bool zero = !text.isEmpty() && Variant(text).isNumeric() && Variant(text).toDouble() == 0;
        if (!text.isEmpty() && !zero)
            return QString(text + QStringLiteral("\n--\n") + tip);
        return tip;
    }
    default:
        return {};
    }
}

// A cell can be edited only if the header allows editing, the cell does too and it is no label.
// HeaderView::edit tests this flag before it prepares an editor.
Qt::ItemFlags HeaderModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const CellPtr cell = m_header.aCells(index.row(), index.column());
    if (cell && cell->editKind() != celltype::Label && cell->editable() && m_header.Editable())
        f |= Qt::ItemIsEditable;
    return f;
}

// The way an editor's text gets into the header; the answer is the header's own verdict on it.
bool HeaderModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid())
        return false;
    return m_header.commitCellText(index.row(), index.column(), value.toString());
}

// --- the delegate --------------------------------------------------------------------------------------------

HeaderDelegate::HeaderDelegate(QELHeader& header, CellEditing& editing, HeaderNavigation& navigation, QObject* parent)
    : QStyledItemDelegate(parent), m_header(header), m_editing(editing), m_navigation(navigation)
{
}

// A cell with a value list gets a combo box, the others a line editor that checks its text with
// the header. Without a cell null is returned, and Qt opens nothing.
QWidget* HeaderDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    const CellPtr cell = m_header.aCells(index.row(), index.column());
    if (!cell)
        return nullptr;
    if (hasValueList(*cell)) {
        auto* combo = new QComboBox(parent);
        for (const ValueRow& r : m_header.listOf(cell))
            combo->addItem(r.text);
        // eventFilter() sees the editor's keys through this. The cast is needed because Qt
        // declares createEditor const while a filter must be a non-const object.
        combo->installEventFilter(const_cast<HeaderDelegate*>(this));
        return combo;
    }
    auto* editor = new grid::CellEditor(parent, *cell);
    if (cell->editKind() == kind::OwnList) {
        // Type-ahead: the own list's texts complete what is typed (a link
        // combo's typed text goes to its drop-down instead).
        QStringList texts;
        for (const ValueRow& r : m_header.listOf(cell))
            texts << r.text;
        // The editor is the parent, so the completer is destroyed along with it.
        auto* completer = new QCompleter(texts, editor);
        completer->setCaseSensitivity(Qt::CaseInsensitive);
        completer->setCompletionMode(QCompleter::InlineCompletion);
        editor->setCompleter(completer);
    }
    const int size = cell->number(CellInfo::MaxLength);
    // A limit of 0 or less means none is set; passing 0 on would block all typing. Memo cells are
    // left without a limit.
    if (datatype::isText(cell->dataType()) && cell->dataType() != datatype::Memo && size > 0)
        editor->setMaxLength(size);
    const int row = index.row(), col = index.column();
    // Row and column are captured as numbers, because the check runs long after this call and its
    // index are over. An empty text from the check means accepted, otherwise it is the reason for
    // the refusal.
    editor->setCheck(
        [header = &m_header, row, col](const QString& text) {
            QString error;
            return header->acceptsText(row, col, text, &error) ? QString() : error;
        },
        m_navigation.fieldCaption(row, col));
    // textEdited is sent for the user's typing but not for setText, so filling the editor does not
    // count as typing.
    connect(editor, &QLineEdit::textEdited, &m_header, [editing = &m_editing] { editing->noteTyping(); });
    editor->installEventFilter(const_cast<HeaderDelegate*>(this));
    return editor;
}

void HeaderDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    const QString text = index.data(Qt::EditRole).toString();
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        // MatchFixedString ignores case. A text that is not in the list gives -1, which leaves the
        // chooser without a selection.
        const int i = combo->findText(text, Qt::MatchFixedString);
        combo->setCurrentIndex(i);
        return;
    }
    auto* line = static_cast<QLineEdit*>(editor);
    // Qt calls this again when the cell's data changes under an open editor. Only an empty,
    // untouched editor is filled, so typed text is not overwritten.
    if (line->text().isEmpty() && !line->isModified())
        line->setText(text);
    line->selectAll();
}

void HeaderDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        if (combo->currentText() != index.data(Qt::EditRole).toString())
            model->setData(index, combo->currentText(), Qt::EditRole);
        return;
    }
    auto* line = static_cast<QLineEdit*>(editor);
    // An untouched editor writes nothing back, so just opening and leaving a cell does not change
    // the record. The property is set by HeaderView::edit when a printable key opened the editor,
    // and it makes the text count even if the line itself reports no modification.
    if (line->isModified() || line->property("qelTyped").toBool())
        model->setData(index, line->text(), Qt::EditRole);
}

// The base class draws first, so the button lies over the end of the text.
void HeaderDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyledItemDelegate::paint(painter, option, index);
    // A cell with a button shows it at its right edge.
    if (!m_header.hasButton(index.row(), index.column()))
        return;
    // The button is a square as high as the row: in a cell 20 high whose right edge is at 199 it
    // covers 180 to 199. mousePressEvent looks for clicks in the same strip.
    const int side = option.rect.height();
    const QRect button(option.rect.right() - side + 1, option.rect.top(), side, side);
    painter->save();
    painter->fillRect(button.adjusted(1, 1, -1, -1), option.palette.button());
    painter->setPen(option.palette.color(QPalette::ButtonText));
    // A look-up list drops down; every other button opens a dialog or a form.
    const CellPtr cell = m_header.aCells(index.row(), index.column());
    const bool list = cell && (cell->editKind() == celltype::LinkCombo || cell->editKind() == kind::OwnList);
    painter->drawText(button, Qt::AlignCenter, list ? QStringLiteral("▾") : QStringLiteral("…"));
    painter->restore();
}

// Works in steps: refused text, moving keys, then keys for the kind of editor. What none of them
// takes goes on to Qt's own filter.
bool HeaderDelegate::eventFilter(QObject* object, QEvent* event)
{
    auto* cellEditor = qobject_cast<grid::CellEditor*>(object);
    // Qt's own filter would commit and close the editor on losing focus, so it is bypassed here.
    if (cellEditor && event->type() == QEvent::FocusOut && cellEditor->staysOnFocusOut(*static_cast<QFocusEvent*>(event)))
        return false;   // the refused text stays; the editor sees its focus go
    if (event->type() != QEvent::KeyPress)
        return QStyledItemDelegate::eventFilter(object, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // Tab, Shift+Tab, Enter and Shift+Enter move as the header's keys say,
    // from every editor (a refused text stays in its editor with the reason).
    const bool moves = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Tab
                       || key->key() == Qt::Key_Backtab;
    auto* editor = qobject_cast<QWidget*>(object);
    // The parent test limits this to editors that sit directly in the table; a nested widget, such
    // as a combo's popup, keeps its keys. The key is consumed whatever the header answers,
    // otherwise Qt would handle Tab or Enter a second time.
    if (moves && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) && editor
        && editor->parentWidget() == m_header.view()->viewport()) {
        m_header.handleKeyDown(key->key(), keys::shiftOf(key->modifiers()));
        return true;
    }
    // Delete in a value list's chooser clears the whole value.
    if (qobject_cast<QComboBox*>(object)) {
        // Consumed only if the header handled it; otherwise the combo box gets the key.
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier
            && m_header.handleKeyDown(key->key(), keys::shift::None))
            return true;
    }
    if (auto* line = qobject_cast<QLineEdit*>(object)) {
        if (key->key() == Qt::Key_D && key->modifiers() == Qt::ControlModifier && m_header.proposeNextCode(line))
            return true;
        // F4, Shift+F4 and Alt+Down open the cell's list, button or link form from its editor too.
        const bool opens = key->key() == Qt::Key_F4
                           || (key->key() == Qt::Key_Down && key->modifiers() == Qt::AltModifier);
        if (opens && m_header.handleKeyDown(key->key(), keys::shiftOf(key->modifiers())))
            return true;
        // A CSV-list cell holding one value completes the name being typed.
        const Qt::KeyboardModifiers chord = key->modifiers() & (Qt::ControlModifier | Qt::AltModifier);
        // Backspace is passed as its key code, the others as their first character. Keys without
        // text, such as the arrows, give a null character and skip the completion.
        const QChar typed = key->key() == Qt::Key_Backspace ? QChar(keys::vk::Back)
                            : key->text().isEmpty()         ? QChar()
                                                            : key->text().at(0);
        // True means the completion dealt with the key, so the line must not insert it again.
        if (!chord && !typed.isNull() && m_editing.typeAhead(line, typed))
            return true;
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

// --- the view ----------------------------------------------------------------------------------------------------

HeaderView::HeaderView(QELHeader& header, CellEditing& editing, HeaderNavigation& navigation, HeaderModel* model,
                       QWidget* parent)
    : QTableView(parent), m_header(header), m_editing(editing), m_navigation(navigation)
{
    setModel(model);
    // Must follow setModel, which installs a default selection model of its own and would replace
    // this one.
    setSelectionModel(new grid::CellSelectionModel(*this, model));
    setItemDelegate(new HeaderDelegate(header, editing, navigation, this));
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                    | QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    // Tab belongs to the header's own keys, see event() and the delegate's filter.
    setTabKeyNavigation(false);
    setWordWrap(false);
    setShowGrid(false);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A header of few rows may be as low as its rows (the scroll bars' least height is more).
    setMinimumHeight(verticalHeader()->defaultSectionSize() + 2 * frameWidth());
}

QWidget* HeaderView::openEditor() const
{
    return editorOpen() ? indexWidget(currentIndex()) : nullptr;
}

// The key is left in m_editKey for edit() to pick up and clear. Making the cell current first does
// not lose it, as a CurrentChanged trigger skips that part of edit().
bool HeaderView::editCell(const QModelIndex& index, int keyAscii)
{
    m_editKey = keyAscii;
    if (currentIndex() != index)
        setCurrentIndex(index);
    return edit(index, QAbstractItemView::AllEditTriggers, nullptr);
}

// False means the editor is still open with a text that was refused; callers must then stay on the
// cell. No open editor counts as success, and without commit the text is dropped unchecked.
bool HeaderView::closeCellEditor(bool commit)
{
    QWidget* editor = openEditor();
    if (!editor)
        return true;
    if (commit) {
        // A combo box is no CellEditor and offers only listed texts, so it is not checked here.
        if (auto* line = qobject_cast<grid::CellEditor*>(editor); line && !line->mayLeave(true)) {
            m_editing.refuse(line->refusal());
            Q_EMIT m_header.CellError(currentIndex().row(), currentIndex().column(), line->refusal());
            return false;   // the text stays for correction
        }
        commitData(editor);
    }
    closeEditor(editor, QAbstractItemDelegate::NoHint);
    return true;
}

// Both Qt's triggers and editCell() come through here. The header is asked before an editor is
// made and may refuse; calls that do not open one go straight to the base class.
bool HeaderView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    if (!index.isValid())
        return false;
    const bool opening = state() != QAbstractItemView::EditingState
                         && ((trigger & editTriggers()) || trigger == QAbstractItemView::AllEditTriggers);
    if (opening && trigger != QAbstractItemView::CurrentChanged && (model()->flags(index) & Qt::ItemIsEditable)) {
        int key = m_editKey;
        // A key press overrides the key left by editCell: "a" gives 97, while F2, which has no
        // text, gives 0.
        if (event && event->type() == QEvent::KeyPress) {
            const QString text = static_cast<QKeyEvent*>(event)->text();
            key = text.isEmpty() ? 0 : text.at(0).unicode();
        }
        // Cleared at once, so that a later opening by mouse does not inherit the key.
        m_editKey = 0;
        if (trigger == QAbstractItemView::SelectedClicked) {
            // A click on the current cell edits it as soon as the click is
            // over: Qt's wait for a double click would let the keys typed
            // meanwhile go nowhere.
            m_clickedCell = index;
            return true;
        }
        // Lives to the end of this block and so spans both the header's preparation and Qt's
        // opening. keyPressEvent asks the same m_heldKeys before anything else.
        grid::HeldKeys::Opening opening(m_heldKeys, *this, index);
        if (!m_header.beginCellEdit(index.row(), index.column(), key))
            return false;
        const bool opened = QTableView::edit(index, trigger, event);
        // From 32 up the key is a character: "7" is 55 and counts, Backspace is 8 and does not.
        // setModelData reads the property.
        if (opened)
            if (auto* line = qobject_cast<QLineEdit*>(indexWidget(index)); line && key >= 32)
                line->setProperty("qelTyped", true);
        return opened;
    }
    return QTableView::edit(index, trigger, event);
}

void HeaderView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    // The header's keys move the current cell (the editors give it Tab and
    // Enter): a close never moves it again. Esc tells the header the edit is off.
    QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    // closeCellEditor passes NoHint, so dropping a text from code does not count as cancelled
    // here.
    if (hint == QAbstractItemDelegate::RevertModelCache)
        m_editing.cancelled();
}

bool HeaderView::event(QEvent* event)
{
    // Caught here because Qt would otherwise use Tab to move the focus before keyPressEvent sees
    // it.
    if (QKeyEvent* tab = grid::cellTabKey(event)) {
        keyPressEvent(tab);
        return true;
    }
    return QTableView::event(event);
}

// The order decides who gets a key: keys held while an editor opens, then the open editor, then
// the header, and Qt's table last.
void HeaderView::keyPressEvent(QKeyEvent* event)
{
    if (m_heldKeys.hold(*event)) {
        event->accept();
        return;
    }
    // A key that reaches the view while its editor is open belongs to the editor.
    if (grid::forwardToEditor(openEditor(), event))
        return;
    if (m_header.handleKeyDown(event->key(), keys::shiftOf(event->modifiers()))) {
        event->accept();
        return;
    }
    // Here a printable key can still open an editor, through the AnyKeyPressed trigger.
    QTableView::keyPressEvent(event);
}

void HeaderView::contextMenuEvent(QContextMenuEvent* event)
{
    const QModelIndex i = indexAt(event->pos());
    if (i.isValid())
        m_navigation.cellMenu(i.row(), i.column(), event->globalPos());
    // Accepted even beside the cells, so the request does not pass on to the parent window.
    event->accept();
}

void HeaderView::initViewItemOption(QStyleOptionViewItem* option) const
{
    QTableView::initViewItemOption(option);
    grid::muteSelectionWithoutFocus(*this, *option);
}

void HeaderView::focusOutEvent(QFocusEvent* event)
{
    QTableView::focusOutEvent(event);
    // The selection is drawn differently without focus, so the cells must be repainted on losing
    // it and on getting it back.
    viewport()->update();
}

void HeaderView::focusInEvent(QFocusEvent* event)
{
    QTableView::focusInEvent(event);
    viewport()->update();
    if (PropHandler::instance().OB() != static_cast<ILayoutProps*>(&m_header))
        m_header.bindPropHandler();
}

void HeaderView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    PropHandler& handler = PropHandler::instance();
    // Refreshes only if the property handler is bound to this header, so moving here does not
    // disturb the properties of another.
    if (current.isValid() && current != previous && handler.OB() == static_cast<ILayoutProps*>(&m_header))
        handler.Refresh();
}

void HeaderView::mouseReleaseEvent(QMouseEvent* event)
{
    // Cleared before the base call, because that call may run edit() with SelectedClicked and set
    // the cell anew.
    m_clickedCell = QPersistentModelIndex();
    QTableView::mouseReleaseEvent(event);
    // Taken and cleared in one step before editCell runs. The editor opens only if the clicked
    // cell is still the current one and nothing has opened an editor meanwhile.
    const QModelIndex clicked = std::exchange(m_clickedCell, QPersistentModelIndex());
    if (clicked.isValid() && clicked == currentIndex() && !editorOpen())
        editCell(clicked);
}

void HeaderView::mousePressEvent(QMouseEvent* event)
{
    // A refused text keeps its cell: the click changes nothing.
    if (grid::holdsRefusedText(*this)) {
        event->accept();
        return;
    }
    if (PropHandler::instance().OB() != static_cast<ILayoutProps*>(&m_header))
        m_header.bindPropHandler();
    // The base class makes the clicked cell current first, so buttonClick finds it selected.
    QTableView::mousePressEvent(event);
    const QModelIndex i = indexAt(event->position().toPoint());
    if (!i.isValid() || !m_header.hasButton(i.row(), i.column()))
        return;
    const QRect r = visualRect(i);
    if (event->position().x() >= r.right() - r.height())
        m_header.buttonClick(i.row(), i.column());
}

}  // namespace qel::header
