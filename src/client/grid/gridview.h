// The grid's inner control: a QTableView over GridModel whose editing,
// current-cell moves and keys go through the grid first (BeforeColEdit,
// leaving a changed row, the key handler), and its cell editors: a line
// editor per cell, with the date typing on date cells and the typed value
// checked before it is committed (a refused text stays in the editor).
#pragma once

#include "shared/datetyping.h"

#include <QtCore/QItemSelectionModel>
#include <QtGui/QFontMetrics>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QStyledItemDelegate>
#include <QtWidgets/QTableView>

#include <functional>
#include <memory>
#include <vector>

namespace qel {
class QELGrid;
}

namespace qel::layout {
class CellInfo;
}

namespace qel::grid {

// Lines of text in a row of a grid with multiple-line records.
inline constexpr int MultiRowLines = 2;
// The height of a row of `lines` lines of text in the font of `metrics`.
inline int rowHeight(const QFontMetrics& metrics, int lines)
{
    return lines * metrics.lineSpacing() + 6;
}

class GridModel;

// A cell editor: the line editor with the date typing when the cell holds a
// date. The grid and the header give it the check of their cell: a typed
// text that does not fit never leaves it. Enter, Tab, a click elsewhere or a
// save refuse it (the editor's colour and tip, a beep, and the reason naming
// the field as the program's message); the text stays in the editor, which
// keeps the focus, until the user corrects it or cancels the edit (Esc).
class CellEditor : public QLineEdit {
    Q_OBJECT
public:
    CellEditor(QWidget* parent, bool dateTyping);
    // The editor of a cell: a Format in braces is typed through its input
    // mask (and the masked text is stored); other date cells take date typing.
    CellEditor(QWidget* parent, const layout::CellInfo& cell);
    // Date typing for a cell: a date field whose Format shows no time, or the Format "Date"; never with a mask.
    static bool typesDates(const layout::CellInfo& cell);
    bool dateTyping() const { return m_dateTyping; }

    // Why the cell does not take a text ("" when it does).
    using Check = std::function<QString(const QString& text)>;
    // The cell's check and the name of its field as the user sees it.
    void setCheck(Check check, const QString& fieldName);
    // The text was typed or changed since the editor opened.
    bool typed() const;
    // True when the text may leave the editor (untouched, or it fits the
    // cell). Otherwise the text is marked refused; tell shows the reason
    // naming the field as the program's message (with a beep).
    bool mayLeave(bool tell);
    // The reason of the last refusal ("" while the text is not refused).
    const QString& refusal() const { return m_refusal; }
    bool holdsRefusedText() const { return !m_refusal.isEmpty(); }
    // The editor's part in its delegate's event filter when the editor
    // loses the focus: a text that does not fit keeps the editor open (the
    // delegate must not commit or close it); a click elsewhere in the window
    // brings the focus back and tells the reason. True when the editor stays.
    bool staysOnFocusOut(const QFocusEvent& event);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void typeKey(QKeyEvent* event);
    void markRefused(const QString& reason);
    void clearRefusal();

    bool m_dateTyping;
    LineDateTyping* m_typing = nullptr;   // a child; null without date typing
    Check m_check;
    QString m_fieldName;
    QString m_refusal;
    int m_tells = 0;        // refusals told so far
    bool m_typed = false;   // a key changed the text
};

// True when the view's open cell editor holds a refused text: its current
// cell stays where it is.
bool holdsRefusedText(const QAbstractItemView& view);
// A typed key that reaches a view while its cell editor is open (typed
// before the editor took the focus) is the editor's: sent on to it. True
// when it was.
bool forwardToEditor(QWidget* editor, QKeyEvent* event);
// Keys that reach a view while it opens a cell's editor (a script of the
// cell let the message loop run meanwhile): held, then typed into the editor
// in their order once it is open, so that nothing typed is lost.
class HeldKeys {
public:
    // Holds keys while it lives; then gives them to the editor of the index
    // (none open: they are dropped with the edit that did not start).
    class Opening {
    public:
        Opening(HeldKeys& keys, QAbstractItemView& view, const QModelIndex& index);
        ~Opening();
        Opening(const Opening&) = delete;
        Opening& operator=(const Opening&) = delete;

    private:
        HeldKeys& m_keys;
        QAbstractItemView& m_view;
        QPersistentModelIndex m_index;
    };
    // True when the key was held (an editor is being opened).
    bool hold(const QKeyEvent& event);

private:
    bool m_opening = false;
    std::vector<std::unique_ptr<QKeyEvent>> m_keys;
};

// A view that does not have the keyboard draws its current cell and selection
// in a muted colour, so the user sees which of the header and the rows types
// (called from the views' initViewItemOption; they repaint on focus changes).
void muteSelectionWithoutFocus(const QAbstractItemView& view, QStyleOptionViewItem& option);

// Tab or Shift+Tab (without Ctrl or Alt) pressed in a view: the view's own
// move between its cells, never to the next widget; nullptr for any other event.
QKeyEvent* cellTabKey(QEvent* event);

class GridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    GridDelegate(QELGrid& grid, QObject* parent);
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    // The current cell of a column with a button shows it at its right end.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    // The cell button's side at most, in pixels.
    static constexpr int ButtonSide = 18;
    static QRect buttonRect(const QRect& cell);

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    bool showsButton(const QModelIndex& index) const;
    QELGrid& m_grid;
};

// The current-cell moves of a view (the grid's or the header's): a refused
// text in the editor of its cell keeps the cell for its correction.
class CellSelectionModel : public QItemSelectionModel {
    Q_OBJECT
public:
    CellSelectionModel(QAbstractItemView& view, QAbstractItemModel* model);
    void setCurrentIndex(const QModelIndex& index, QItemSelectionModel::SelectionFlags command) override;

protected:
    // Whether the current cell may move from one cell to another.
    virtual bool mayMove(const QModelIndex&, const QModelIndex&) { return true; }

private:
    QAbstractItemView& m_view;
};

// The grid's moves ask the grid too: leaving a changed row commits it, and a
// refused commit keeps the current cell where it is.
class GridSelectionModel : public CellSelectionModel {
    Q_OBJECT
public:
    // Whether the current cell may leave the row `from` for the row `to`.
    using LeaveRow = std::function<bool(int from, int to)>;
    GridSelectionModel(LeaveRow mayLeaveRow, QAbstractItemView& view, QAbstractItemModel* model);

protected:
    bool mayMove(const QModelIndex& from, const QModelIndex& to) override;

private:
    LeaveRow m_mayLeaveRow;
};

class GridView : public QTableView {
    Q_OBJECT
public:
    // What the view asks of the grid beyond its face; the grid's context
    // answers (gridsides.cpp).
    class Grid {
    public:
        virtual ~Grid() = default;
        // Leaving a changed row commits it first; false keeps the current cell in it.
        virtual bool mayLeaveRow(int from, int to) = 0;
        // Text typed into the column searches its look-up list instead of opening an editor.
        virtual bool typesIntoLookup(int col) = 0;
        // The text in the open editor was refused: the reason is the grid's cell error.
        virtual void refuseCell(const QString& reason) = 0;
        // The current cell moved away from (row, col) (-1 none).
        virtual void currentMoved(int lastRow, int lastCol) = 0;
        // A new font: the rows as high as its lines, the columns no narrower than their captions.
        virtual void followFont() = 0;
    };

    GridView(QELGrid& grid, std::unique_ptr<Grid> side, GridModel* model, QWidget* parent);
    ~GridView() override;
    // Opens the editor of a cell (as a key or click would); false when refused.
    bool editCell(const QModelIndex& index, int keyAscii = 0);
    // Ends the open editor: commit (false: drop the text). False when the
    // text was refused and the editor stays with it (the reason shown).
    bool closeCellEditor(bool commit);
    bool editorOpen() const { return state() == QAbstractItemView::EditingState; }
    QWidget* openEditor() const;
    // The style of a row's cells: while the view paints, every cell of a row
    // asks and the row's state is read once (work); otherwise work each time.
    QString rowStyle(int row, const std::function<QString()>& work);
    // The scroll bars (grid::scrollbars; another number is Automatic) and the
    // border (grid::border: None, else Single) the host or the layout set.
    void setScrollBars(int mode);
    int scrollBars() const { return m_scrollBars; }
    void setBorderStyle(int style);
    int borderStyle() const { return m_borderStyle; }
    // The fonts in force came from a layout (the next layout naming none gives them up).
    bool layoutFonts() const { return m_layoutFonts; }
    void setLayoutFonts(bool on) { m_layoutFonts = on; }

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    // Tab and Shift+Tab move between the cells (the grid's keys), never to the next widget.
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // A click while the editor holds a refused text changes nothing.
    void mousePressEvent(QMouseEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    // A new font gives the rows the height of its lines.
    void changeEvent(QEvent* event) override;
    // The selection muted while another control has the keyboard.
    void initViewItemOption(QStyleOptionViewItem* option) const override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QELGrid& m_grid;
    std::unique_ptr<Grid> m_side;
    int m_editKey = 0;
    int m_scrollBars;
    int m_borderStyle;
    bool m_layoutFonts = false;
    HeldKeys m_heldKeys;
    // The row style kept while a paint lasts (row -1: none).
    bool m_painting = false;
    int m_styleRow = -1;
    QString m_rowStyle;
};

}  // namespace qel::grid
