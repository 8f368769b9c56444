// The tree mode of a grid: the tree pane beside the rows, built from the
// rows' level field (the grid's TreeSrc), its menu and keys that add, clone,
// delete or restore and move rows with their sub-rows, the properties box of
// a row (the fields of TreeFields), and what the pane remembers: the
// expanded nodes per user, form and document, and whether it is shown per
// user and shortcut. The grid is its face (ToggleTree, TreeCommand, ...);
// the pane, its state and the work live here (gridtreepane.cpp,
// gridtreeedit.cpp, gridtreelayout.cpp).
#pragma once

#include "platform/variant.h"

#include <QtCore/QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QMenu;
class QTreeWidget;

namespace qel {
class QELBug;
class QELGrid;
namespace ds {
class QELObjCache;
class IQELParamsImpl;
}
}  // namespace qel

namespace qel::grid {

class RowTree;
class ValueList;

enum class TreeAction { AddChild, AddRow, CloneRow, DeleteRestore, Properties, MoveUp, MoveLeft, MoveRight, MoveDown };

class GridTreeMode {
public:
    // What the tree mode reads of the grid beyond its face and asks of its
    // other parts; the grid's context answers (gridsides.cpp).
    class Grid {
    public:
        virtual ~Grid() = default;
        virtual QELBug& bug() = 0;
        // The shown data put on a row.
        virtual void positionSheet(const Variant& bookmark) = 0;
        // The list's OnAddNew script for a row the tree added (it runs once per new row).
        virtual void runOnAddNew(const QString& script) = 0;
        // A column's fixed values (its value list), for the properties box.
        virtual std::optional<ValueList> valueListOf(int col) = 0;
        // The rows read again in their new order; the rows changed as the pane changed them.
        virtual void rebind() = 0;
        virtual void markDataChanged() = 0;
    };

    GridTreeMode(QELGrid& grid, std::unique_ptr<Grid> side);
    ~GridTreeMode();
    GridTreeMode(const GridTreeMode&) = delete;
    GridTreeMode& operator=(const GridTreeMode&) = delete;

    // Shows or hides the pane (needs TreeSrc); true when shown.
    bool ToggleTree();
    bool TreeShown() const;
    // Rebuilds the tree from the rows; skipLayout: the stored expanded nodes
    // are neither saved before nor read after.
    bool TreePopulate(bool skipLayout = false);
    QString TreeNodeCaption(int row);
    // The properties box of the current row: the fields of TreeFields, shown
    // with the values of the source row when one is given; true when
    // confirmed and written. False without tree fields or input box.
    bool TreeProperties(const Variant& source = Variant());
    // The stored layout: the full paths ("#" between captions) of the
    // expanded nodes, CR LF between them; read and written per user, form
    // and document in QELMOption.
    QString GetExpandedNodes() const;
    void RestoreExpandedNodes(const QString& paths);
    bool LoadTreeLayout();
    bool SaveTreeLayout();
    bool treeLayoutChanged() const { return m_layoutChanged; }
    QTreeWidget* pane() const { return m_tree; }
    QMenu* treeMenu();
    // Whether a menu action can act (the tree fields it needs are there, the rows may change).
    bool treeActionPossible(TreeAction action) const;
    // Runs a menu action on the selected node: moves renumber SortNo and levels.
    bool TreeCommand(TreeAction action);
    // A key in the pane: Shift+F10 the menu; with Ctrl, Enter clones, Y
    // deletes or restores, the arrows move, Tab and the page keys go to the
    // program's hot keys. True when consumed.
    bool treeKeyDown(int16_t keyCode, int16_t shift);
    // At the first show: the per-user "TreeVisible" setting of the shortcut.
    void restoreTreeVisible();

    // One field of the properties box and the column that shows it (gridtreeedit.cpp).
    struct BoxItem;

private:
    void buildPane();
    // A new row as a child of row or after it (a clone of it).
    bool addRow(TreeAction action, RowTree& tree, std::vector<int32_t> levels, int row);
    // The fields of TreeFields the box offers, put into the bag with the values of the row at from.
    std::vector<BoxItem> boxItems(ds::IQELParamsImpl& bag, const Variant& from);
    bool toggleDeleted(const RowTree& tree, int row);
    void applyTreeOrder(const RowTree& tree, const std::vector<int32_t>& levels, const Variant& selected);
    void treeDataChanged();
    // The node of the current row shows its new caption when a written field is the caption's.
    void recaptionCurrent(int row, const std::vector<QString>& writtenFields);
    void storeTreeVisible(bool shown);
    // The user's option row of the last read layout (opened for writing).
    std::shared_ptr<ds::QELObjCache> treeLayoutRows() const;
    std::vector<int32_t> treeLevels();
    int treeColumn(const QString& field);
    int treeSelectedRow() const;
    void updateTreeMenu();

    QELGrid& m_grid;
    std::unique_ptr<Grid> m_side;
    QTreeWidget* m_tree = nullptr;
    QMenu* m_menu = nullptr;
    bool m_filling = false;
    bool m_layoutChanged = false;   // expanded or collapsed since the layout was read or written
    int32_t m_layoutDocId = 0;      // the document whose layout was read last (0: none)
    QString m_layoutCategory;       // its option row's category and name
    QString m_layoutName;
    bool m_visibleRead = false;     // the "TreeVisible" setting was read at the first show
};

}  // namespace qel::grid
