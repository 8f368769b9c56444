// The header's inner control: HeaderModel shows the header's display array
// (one row per display row, one column per layout column) with the styles,
// validity and required colours of each cell; HeaderView is the table view
// whose keys and cell moves go through the header first; HeaderDelegate
// makes the cell editors (a line editor with the date typing for date
// cells, a combo box for value lists) and keeps a refused text in the
// editor.
#pragma once

#include "client/grid/gridview.h"

#include <QtCore/QAbstractTableModel>
#include <QtWidgets/QStyledItemDelegate>
#include <QtWidgets/QTableView>

namespace qel {
class QELHeader;
}

namespace qel::header {

class CellEditing;
class HeaderNavigation;

class HeaderModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit HeaderModel(QELHeader& header, QObject* parent = nullptr);
    // The shape or the texts changed.
    void reset();
    void changed(int row, int col);
    void changedAll();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

private:
    QELHeader& m_header;
};

// The delegate and the view start an edit's steps in the header's editing
// (typing, refusal, cancel) and ask its navigation for captions and menus.
class HeaderDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    HeaderDelegate(QELHeader& header, CellEditing& editing, HeaderNavigation& navigation, QObject* parent);
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    QELHeader& m_header;
    CellEditing& m_editing;
    HeaderNavigation& m_navigation;
};

class HeaderView : public QTableView {
    Q_OBJECT
public:
    HeaderView(QELHeader& header, CellEditing& editing, HeaderNavigation& navigation, HeaderModel* model,
               QWidget* parent);
    // Opens the editor of a cell as a key or click would; false when refused.
    bool editCell(const QModelIndex& index, int keyAscii = 0);
    // Ends the open editor: commit (false: drop the text). False when the
    // text was refused and the editor stays.
    bool closeCellEditor(bool commit);
    bool editorOpen() const { return state() == QAbstractItemView::EditingState; }
    QWidget* openEditor() const;

protected:
    // A click on the current cell opens its editor at once (no wait for a
    // double click), so that keys typed right after it reach the editor.
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    // Closes the editor without moving (the header's keys move).
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    // Tab and Shift+Tab move between the header's cells, never to the next widget.
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // Entering the header binds the designer's property browser to it.
    void focusInEvent(QFocusEvent* event) override;
    // The selection muted while another control has the keyboard.
    void focusOutEvent(QFocusEvent* event) override;
    void initViewItemOption(QStyleOptionViewItem* option) const override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    // Another current cell makes the designer's browser bound to this header
    // read its values again (a click, a key, the program's own move).
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    QELHeader& m_header;
    CellEditing& m_editing;
    HeaderNavigation& m_navigation;
    int m_editKey = 0;
    QPersistentModelIndex m_clickedCell;   // a click on it asks for its editor
    grid::HeldKeys m_heldKeys;
};

}  // namespace qel::header
