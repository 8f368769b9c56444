#include "client/grid/gridview.h"

#include "client/document/cellvalue.h"
#include "client/document/dochooks.h"
#include "client/grid/gridconst.h"
#include "client/grid/gridmodel.h"
#include "client/grid/gridsort.h"
#include "client/grid/qelgrid.h"
#include "components/layout/cellformat.h"
#include "shared/keys.h"
#include "shared/msgbox.h"
#include "shared/uistrings.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QStyleOptionButton>
#include <QtWidgets/QHeaderView>

namespace qel::grid {

CellEditor::CellEditor(QWidget* parent, bool dateTyping)
    : QLineEdit(parent), m_dateTyping(dateTyping)
{
    setFrame(false);
    if (m_dateTyping)
        m_typing = new LineDateTyping(*this, false);
    // A correction ends the refusal; the next leaving checks the text again.
    connect(this, &QLineEdit::textEdited, this, [this] { clearRefusal(); });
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

void CellEditor::setCheck(Check check, const QString& fieldName)
{
    m_check = std::move(check);
    m_fieldName = fieldName;
}

bool CellEditor::typed() const
{
    return isModified() || property("qelTyped").toBool();
}

bool CellEditor::mayLeave(bool tell)
{
    const QString reason = typed() && m_check ? m_check(text()) : QString();
    if (reason.isEmpty()) {
        clearRefusal();
        return true;
    }
    markRefused(reason);
    if (tell) {
        ++m_tells;
        docBeep();
        const QString named = m_fieldName.trimmed().isEmpty()
                                  ? reason
                                  : UIStrings::GetUIString(textid::FieldRefused, {Variant(m_fieldName.trimmed()), Variant(reason)});
        docMsgBox(named.isEmpty() ? reason : named, msgstyle::Exclamation);
    }
    return false;
}

void CellEditor::markRefused(const QString& reason)
{
    m_refusal = reason;
    setToolTip(reason);
    setStyleSheet(QStringLiteral("background: #ffd6d6"));
}

void CellEditor::clearRefusal()
{
    if (m_refusal.isEmpty())
        return;
    m_refusal.clear();
    setToolTip(QString());
    setStyleSheet(QString());
}

bool CellEditor::staysOnFocusOut(const QFocusEvent& event)
{
    if (mayLeave(false))
        return false;   // the text fits: the delegate commits and closes as usual
    // Another window or a pop-up (a message box among them): the editor
    // waits with its text and gets the focus back with its window.
    if (event.reason() == Qt::ActiveWindowFocusReason || event.reason() == Qt::PopupFocusReason)
        return true;
    // Anywhere else in the window: the focus comes back once the move is
    // over; a click is told why, unless what the focus went to told it
    // already (a part of the document that checks the one left).
    const bool tell = event.reason() == Qt::MouseFocusReason;
    QTimer::singleShot(0, this, [this, tell, tells = m_tells] {
        if (!isVisible())
            return;
        if (!hasFocus())
            setFocus(Qt::OtherFocusReason);
        if (tell && m_tells == tells)
            mayLeave(true);
    });
    return true;
}

void CellEditor::keyPressEvent(QKeyEvent* event)
{
    // The date typing writes whole dates (which clears the editor's modified
    // flag): once a key changed the text it is the user's, whoever wrote it.
    const QString before = text();
    typeKey(event);
    if (text() != before)
        m_typed = true;
    if (m_typed)
        setModified(true);
}

void CellEditor::typeKey(QKeyEvent* event)
{
    // Keys with Ctrl, Alt or Meta are the editor's own (Ctrl+A selects all,
    // Ctrl+C copies), Ctrl+D aside, which enters today.
    if (m_typing && m_typing->key(*event))
        return;   // consumed or refused by the typing
    QLineEdit::keyPressEvent(event);
}

bool forwardToEditor(QWidget* editor, QKeyEvent* event)
{
    if (!editor || event->text().isEmpty() || !event->text().at(0).isPrint()
        || (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return false;
    QKeyEvent copy(event->type(), event->key(), event->modifiers(), event->text(), event->isAutoRepeat(),
                   ushort(event->count()));
    editor->setFocus(Qt::OtherFocusReason);
    QCoreApplication::sendEvent(editor, &copy);
    event->accept();
    return true;
}

HeldKeys::Opening::Opening(HeldKeys& keys, QAbstractItemView& view, const QModelIndex& index)
    : m_keys(keys), m_view(view), m_index(index)
{
    m_keys.m_opening = true;
}

HeldKeys::Opening::~Opening()
{
    m_keys.m_opening = false;
    std::vector<std::unique_ptr<QKeyEvent>> held = std::move(m_keys.m_keys);
    m_keys.m_keys.clear();
    QPointer<QWidget> editor = m_index.isValid() ? m_view.indexWidget(m_index) : nullptr;
    for (const auto& key : held)
        if (editor)
            QCoreApplication::sendEvent(editor, key.get());
}

bool HeldKeys::hold(const QKeyEvent& event)
{
    if (!m_opening)
        return false;
    m_keys.push_back(std::make_unique<QKeyEvent>(event.type(), event.key(), event.modifiers(), event.text(),
                                                 event.isAutoRepeat(), ushort(event.count())));
    return true;
}

void muteSelectionWithoutFocus(const QAbstractItemView& view, QStyleOptionViewItem& option)
{
    const QWidget* focus = QApplication::focusWidget();
    if (focus && (focus == &view || view.isAncestorOf(focus)))
        return;
    const QColor highlight = option.palette.color(QPalette::Active, QPalette::Highlight);
    const QColor base = option.palette.color(QPalette::Active, QPalette::Base);
    // A third of the highlight over the cell's colour: seen, and clearly not the focus.
    const QColor muted = QColor::fromRgbF(base.redF() + (highlight.redF() - base.redF()) / 3,
                                          base.greenF() + (highlight.greenF() - base.greenF()) / 3,
                                          base.blueF() + (highlight.blueF() - base.blueF()) / 3);
    const QColor text = option.palette.color(QPalette::Active, QPalette::Text);
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        option.palette.setColor(group, QPalette::Highlight, muted);
        option.palette.setColor(group, QPalette::HighlightedText, text);
    }
}

void GridView::initViewItemOption(QStyleOptionViewItem* option) const
{
    QTableView::initViewItemOption(option);
    muteSelectionWithoutFocus(*this, *option);
}

void GridView::focusInEvent(QFocusEvent* event)
{
    QTableView::focusInEvent(event);
    viewport()->update();
}

void GridView::focusOutEvent(QFocusEvent* event)
{
    QTableView::focusOutEvent(event);
    viewport()->update();
}

QKeyEvent* cellTabKey(QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return nullptr;
    auto* key = static_cast<QKeyEvent*>(event);
    const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
    return tab && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) ? key : nullptr;
}

bool holdsRefusedText(const QAbstractItemView& view)
{
    const auto* editor = qobject_cast<const CellEditor*>(view.indexWidget(view.currentIndex()));
    return editor && editor->holdsRefusedText();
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
    const int col = index.column();
    editor->setCheck(
        [grid = &m_grid, col](const QString& text) {
            QString error;
            return grid->acceptsText(col, text, &error) ? QString() : error;
        },
        m_grid.columnCaption(col));
    connect(editor, &QLineEdit::textEdited, &m_grid, [grid = &m_grid] { grid->noteTyping(); });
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
    const int side = std::min(cell.height(), ButtonSide);
    return QRect(cell.right() - side + 1, cell.top() + (cell.height() - side) / 2, side, side);
}

bool GridDelegate::showsButton(const QModelIndex& index) const
{
    return m_grid.GridCtrl() && m_grid.GridCtrl()->currentIndex() == index && m_grid.hasCellButton(index.column());
}

void GridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (!showsButton(index)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    const QRect buttonPlace = buttonRect(option.rect);
    // The cell's background fills the whole cell; its text keeps left of the
    // button, so the button never covers the text's end.
    QStyleOptionViewItem whole(option);
    initStyleOption(&whole, index);
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &whole, painter, widget);
    QStyleOptionViewItem text(option);
    text.rect.setRight(buttonPlace.left() - 1);
    QStyledItemDelegate::paint(painter, text, index);

    QStyleOptionButton button;
    button.rect = buttonPlace;
    button.text = QStringLiteral("...");
    button.state = QStyle::State_Enabled | QStyle::State_Raised;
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
    auto* cellEditor = qobject_cast<CellEditor*>(object);
    if (cellEditor && event->type() == QEvent::FocusOut && cellEditor->staysOnFocusOut(*static_cast<QFocusEvent*>(event)))
        return false;   // the refused text stays; the editor sees its focus go
    if (line && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_D && key->modifiers() == Qt::ControlModifier && m_grid.proposeNextCode(line))
            return true;
        // A CSV-list cell holding one name completes the name being typed.
        const Qt::KeyboardModifiers chord = key->modifiers() & (Qt::ControlModifier | Qt::AltModifier);
        const QChar typed = key->key() == Qt::Key_Backspace ? QChar(keys::vk::Back)
                            : key->text().isEmpty()         ? QChar()
                                                            : key->text().at(0);
        auto* view = qobject_cast<GridView*>(line->parentWidget() ? line->parentWidget()->parentWidget() : nullptr);
        if (!chord && !typed.isNull()) {
            if (view && m_grid.typeAhead(line, view->currentIndex().column(), typed))
                return true;
        }
        // Tab, Shift+Tab and Enter move as the grid's keys say (a text that
        // does not fit stays in the editor with its reason).
        const bool moves = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter
                           || key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
        if (moves && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) && view) {
            const bool back = key->key() == Qt::Key_Backtab;
            m_grid.handleKeyDown(key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ? keys::vk::Return
                                                                                               : keys::vk::Tab,
                                 back || (key->modifiers() & Qt::ShiftModifier) ? keys::shift::Shift
                                                                                : keys::shift::None);
            return true;
        }
        if (key->key() == Qt::Key_Escape && view) {
            m_grid.endCellEdit(view->currentIndex().column());
            m_grid.editCancelled();
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

// --- current-cell moves ------------------------------------------------------------------------------------

CellSelectionModel::CellSelectionModel(QAbstractItemView& view, QAbstractItemModel* model)
    : QItemSelectionModel(model), m_view(view)
{
}

void CellSelectionModel::setCurrentIndex(const QModelIndex& index, QItemSelectionModel::SelectionFlags command)
{
    const QModelIndex from = currentIndex();
    if (index != from && (holdsRefusedText(m_view) || !mayMove(from, index)))
        return;
    QItemSelectionModel::setCurrentIndex(index, command);
}

GridSelectionModel::GridSelectionModel(LeaveRow mayLeaveRow, QAbstractItemView& view, QAbstractItemModel* model)
    : CellSelectionModel(view, model), m_mayLeaveRow(std::move(mayLeaveRow))
{
}

bool GridSelectionModel::mayMove(const QModelIndex& from, const QModelIndex& to)
{
    return !to.isValid() || !from.isValid() || to.row() == from.row() || m_mayLeaveRow(from.row(), to.row());
}

// --- the view ----------------------------------------------------------------------------------------------------

namespace {

// The row selectors: all of one width (the view fixes it) and a row high, so
// the header's size is known without measuring a section. A plain header
// measures up to 200 of its sections whenever the view lays out its rows.
class RowSelectors : public QHeaderView {
public:
    explicit RowSelectors(QWidget* parent) : QHeaderView(Qt::Vertical, parent)
    {
        setSectionsClickable(true);
        setHighlightSections(true);
    }
    QSize sizeHint() const override { return {minimumWidth(), defaultSectionSize()}; }
};

}  // namespace

GridView::GridView(QELGrid& grid, std::unique_ptr<Grid> side, GridModel* model, QWidget* parent)
    : QTableView(parent), m_grid(grid), m_side(std::move(side)), m_scrollBars(grid::scrollbars::Automatic),
      m_borderStyle(grid::border::Single)
{
    auto* header = new GridHeader(this);
    setHorizontalHeader(header);
    setVerticalHeader(new RowSelectors(this));
    // A click on a column's header sorts by it (GridHeader::headerClicked):
    // it selects no column, so the current row stays where it is and is
    // found again after the new order.
    QObject::disconnect(header, SIGNAL(sectionPressed(int)), this, SLOT(selectColumn(int)));
    QObject::disconnect(header, SIGNAL(sectionEntered(int)), this, SLOT(_q_selectColumn(int)));
    setModel(model);
    setSelectionModel(
        new GridSelectionModel([this](int from, int to) { return m_side->mayLeaveRow(from, to); }, *this, model));
    setItemDelegate(new GridDelegate(m_grid, this));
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

GridView::~GridView() = default;

QString GridView::rowStyle(int row, const std::function<QString()>& work)
{
    if (!m_painting)
        return work();
    if (row != m_styleRow) {
        m_rowStyle = work();
        m_styleRow = row;
    }
    return m_rowStyle;
}

void GridView::setScrollBars(int mode)
{
    using namespace grid::scrollbars;
    m_scrollBars = mode >= None && mode <= Automatic ? mode : Automatic;
    const auto policy = [&](int along) {
        if (m_scrollBars == Automatic)
            return Qt::ScrollBarAsNeeded;
        return m_scrollBars == along || m_scrollBars == Both ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
    };
    setHorizontalScrollBarPolicy(policy(Horizontal));
    setVerticalScrollBarPolicy(policy(Vertical));
}

void GridView::setBorderStyle(int style)
{
    m_borderStyle = style == grid::border::None ? grid::border::None : grid::border::Single;
    setFrameShape(m_borderStyle == grid::border::None ? QFrame::NoFrame : QFrame::StyledPanel);
}

void GridView::paintEvent(QPaintEvent* event)
{
    m_painting = true;
    m_styleRow = -1;
    QTableView::paintEvent(event);
    m_painting = false;
    m_styleRow = -1;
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
        m_side->followFont();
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
            // Text typed into a link cell searches its look-up list. The key
            // is taken either way: the view's own type-ahead would move the
            // current row to the next row beginning with it, and the list's
            // choice would be written there.
            if (key >= 32 && m_side->typesIntoLookup(index.column())) {
                m_editKey = 0;
                m_grid.OpenDropDown(index.column(), text);
                return true;
            }
        }
        m_editKey = 0;
        HeldKeys::Opening opening(m_heldKeys, *this, index);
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

bool GridView::closeCellEditor(bool commit)
{
    QWidget* editor = openEditor();
    if (!editor)
        return true;
    if (commit) {
        if (auto* cell = qobject_cast<CellEditor*>(editor); cell && !cell->mayLeave(true)) {
            m_side->refuseCell(cell->refusal());
            Q_EMIT m_grid.CellError(currentIndex().column(), cell->refusal());
            return false;   // the text stays for correction
        }
        commitData(editor);
    }
    closeEditor(editor, QAbstractItemDelegate::NoHint);
    return true;
}

bool GridView::event(QEvent* event)
{
    if (QKeyEvent* tab = cellTabKey(event)) {
        keyPressEvent(tab);
        return true;
    }
    return QTableView::event(event);
}

void GridView::mousePressEvent(QMouseEvent* event)
{
    if (holdsRefusedText(*this)) {
        event->accept();
        return;
    }
    QTableView::mousePressEvent(event);
}

void GridView::keyPressEvent(QKeyEvent* event)
{
    if (m_heldKeys.hold(*event)) {
        event->accept();
        return;
    }
    // A key that reaches the view while its editor is open belongs to the editor.
    if (forwardToEditor(openEditor(), event))
        return;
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
    m_side->currentMoved(previous.isValid() ? previous.row() : -1, previous.isValid() ? previous.column() : -1);
}

}  // namespace qel::grid
