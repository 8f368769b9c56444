// The tree pane beside the rows: built from the rows' level field, a click
// on a node moves the grid to its row, and the tree menu moves rows (with
// their sub-rows), deletes or restores groups and adds rows (gridtreeedit.cpp).
// Every change renumbers the rows' SortNo and levels from the tree and
// re-sorts the rows by SortNo. The expanded nodes are kept per user, form
// and document, whether the pane is shown per user and shortcut
// (gridtreelayout.cpp).
#include "components/dataserver/core/registry_names.h"
#include "client/grid/qelgrid.h"

#include "client/document/docobject.h"
#include "client/grid/gridconst.h"
#include "client/grid/gridtree.h"
#include "client/grid/gridtreemode.h"
#include "client/grid/gridview.h"
#include "platform/error.h"
#include "shared/keys.h"
#include "shared/uistrings.h"

#include <QtGui/QKeyEvent>

#include <QtWidgets/QMenu>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

namespace qel::grid {

namespace cp = ds::cacheprop;

namespace {
const QString SortField = QStringLiteral("SortNo");
// Holds the row's number at the time the pane was filled. TreePopulate makes new nodes after a
// reorder, so a number from before it is not carried over.
constexpr int RowRole = Qt::UserRole + 1;   // a node's row (its place in the rows)
constexpr int DeletedText = 826;            // " (deleted)"
// The tree menu's texts.
constexpr int AddChildText = 816, AddRowText = 817, CloneRowText = 818, DeleteRestoreText = 821,
              PropertiesText = 148, MoveUpText = 822, MoveLeftText = 823, MoveRightText = 824, MoveDownText = 825;
// The tree's own keys (with Ctrl), shown beside their menu items.
struct TreeKey {
    int16_t keyCode;
    TreeAction action;
};
// One table serves both sides: treeMenu appends the key's name to the matching caption and
// treeKeyDown runs the action. A key changed here changes in both places.
constexpr TreeKey TreeKeys[] = {
    {keys::vk::Return, TreeAction::CloneRow}, {keys::vk::letter('Y'), TreeAction::DeleteRestore},
    {keys::vk::Up, TreeAction::MoveUp},       {keys::vk::Left, TreeAction::MoveLeft},
    {keys::vk::Right, TreeAction::MoveRight}, {keys::vk::Down, TreeAction::MoveDown},
};
// Ctrl and these keys go on to the program's hot keys.
constexpr int16_t PassedKeys[] = {keys::vk::Tab, keys::vk::PageUp, keys::vk::PageDown, keys::vk::End, keys::vk::Home};
// The function keys have consecutive codes, so F1 plus 9 is F10.
constexpr int16_t MenuKey = keys::vk::F1 + 9;   // Shift+F10 opens the tree menu

// Hands the tree's key presses to the tree mode first.
class TreeKeyFilter : public QObject {
public:
    TreeKeyFilter(GridTreeMode& mode, QObject* parent) : QObject(parent), m_mode(mode) {}
    bool eventFilter(QObject* object, QEvent* event) override
    {
        // Returning true ends the event here. Otherwise the tree widget would act on the key as
        // well, for example Ctrl with an arrow would also move its current node. A key without a
        // code of its own (0) goes on to the widget.
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            const int16_t code = keys::fromQtKey(key->key());
            if (code != 0 && m_mode.treeKeyDown(code, keys::shiftOf(key->modifiers())))
                return true;
        }
        return QObject::eventFilter(object, event);
    }

private:
    GridTreeMode& m_mode;
};

}  // namespace

GridTreeMode::GridTreeMode(QELGrid& grid, std::unique_ptr<Grid> side) : m_grid(grid), m_side(std::move(side)) {}

GridTreeMode::~GridTreeMode()
{
    // The grid's view left the splitter already: the pane goes with its
    // signals before the grid's widgets do.
    delete m_menu;
    // The connections made in buildPane use the pane as their context object, so deleting it also
    // ends the lambdas that hold this object.
    delete m_tree;
}

bool GridTreeMode::TreeShown() const
{
    // isHidden tells whether the pane itself was hidden, not whether it can be seen: a pane
    // switched on inside a window that is not yet on screen counts as shown.
    return m_tree && !m_tree->isHidden();
}

// Runs once, at the first ToggleTree. The grid's table moves from the grid's layout into a
// splitter, which takes its place with the pane on the left.
void GridTreeMode::buildPane()
{
    QELGrid& g = m_grid;
    auto* split = new QSplitter(Qt::Horizontal, &g);
    m_tree = new QTreeWidget(split);
    m_tree->setHeaderHidden(true);
    m_tree->setIndentation(20);
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    m_tree->installEventFilter(new TreeKeyFilter(*this, m_tree));
    split->addWidget(m_tree);
    // The cast is not checked at run time: the grid's layout must be a QVBoxLayout.
    static_cast<QVBoxLayout*>(g.layout())->insertWidget(0, split);
    split->addWidget(m_grid.GridCtrl());
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 3);
    QObject::connect(m_tree, &QTreeWidget::itemClicked, m_tree, [this](QTreeWidgetItem* item) {
        if (!m_filling && item)
            m_grid.setCurrentCell(item->data(0, RowRole).toInt(), std::max(m_grid.Col(), 0));
    });
    // The user's expands and collapses change the stored layout.
    const auto changed = [this] {
        // TreePopulate and RestoreExpandedNodes set m_filling while they open and close nodes, so
        // only changes made outside them mark the layout for saving.
        if (!m_filling)
            m_layoutChanged = true;
    };
    QObject::connect(m_tree, &QTreeWidget::itemExpanded, m_tree, changed);
    QObject::connect(m_tree, &QTreeWidget::itemCollapsed, m_tree, changed);
    QObject::connect(m_tree, &QTreeWidget::customContextMenuRequested, m_tree,
                     [this](const QPoint& at) { treeMenu()->popup(m_tree->viewport()->mapToGlobal(at)); });
    // The pane starts hidden because ToggleTree decides by isHidden: its first call after building
    // must find it hidden in order to show it.
    m_tree->hide();
    split->show();
    // The pane gets a quarter of the width and the table the rest. Taking the rest by subtraction
    // loses no pixel to rounding: a width of 801 gives 200 and 601.
    split->setSizes({g.width() / 4, g.width() - g.width() / 4});
}

bool GridTreeMode::ToggleTree()
{
    if (m_grid.TreeSrc.isEmpty() || !m_grid.SheetOB())
        return false;
    if (!m_tree)
        buildPane();
    const bool show = m_tree->isHidden();
    // The layout is written while the pane still holds its nodes; SaveTreeLayout does nothing when
    // no node was opened or closed.
    if (!show)
        SaveTreeLayout();
    m_tree->setVisible(show);
    m_grid.layout()->activate();
    if (TreeShown())
        TreePopulate();
    if (const DocObjectPtr owner = m_grid.DocOB()->ScriptOB())
        owner->ViewStructure = TreeShown();
    storeTreeVisible(TreeShown());
    return TreeShown();
}

// Returns one level for each row of the model, in row order, so that an index into the result is a
// row number for RowTree and for the model alike.
std::vector<int32_t> GridTreeMode::treeLevels()
{
    QELGrid& g = m_grid;
    std::vector<int32_t> levels;
    const int rows = m_grid.model()->allRows();
    const int col = treeColumn(g.TreeSrc);
    const ds::CachePtr cache = m_grid.SheetOB()->Data();
    for (int r = 0; r < rows; ++r) {
        Variant level;
        if (col >= 0) {
            // When a column shows the level field, the model answers and the sheet's position
            // stays untouched. Without one, each row has to be made current in the cache, and the
            // position is put back after the loop.
            level = m_grid.model()->stored(r, col);
        } else {
            try {
                cache->setBookmark(m_grid.model()->bookmarkAt(r));
                level = cache->Field(g.TreeSrc);
            } catch (const Error&) {
                reportIgnoredError();
            }
        }
        // A level that is no number counts as 0, which makes the row a top-level one. An entry is
        // added even after a failed read, or the later rows would get their neighbours' levels.
        levels.push_back(int32_t(level.toLongOr(0)));
    }
    if (col < 0)
        m_side->positionSheet(g.Bookmark());
    return levels;
}

int GridTreeMode::treeColumn(const QString& field)
{
    // The tree's fields are read like any column: the model's block reads.
    for (int c = 0; c < m_grid.cellCount(); ++c)
        if (m_grid.model()->columns()[std::size_t(c)].field.compare(field, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

// Leaves the sheet positioned on the given row: callers put the position back themselves, as
// TreePopulate does after its loop.
QString GridTreeMode::TreeNodeCaption(int row)
{
    QELGrid& g = m_grid;
    const ds::CachePtr cache = m_grid.SheetOB()->Data();
    QString caption;
    bool deleted = false;
    try {
        m_side->positionSheet(m_grid.model()->bookmarkAt(row));
        caption = cache->Field(g.TreeName.isEmpty() ? QStringLiteral("Description") : g.TreeName).toText();
        deleted = cache->GetProp(cp::Deleted).isTrue();
    } catch (const Error&) {
        caption.clear();   // a row without the name field shows "(...)"
    }
    if (caption.isEmpty())
        caption = QStringLiteral("(...)");
    // The suffix becomes part of the node's text, and the expanded paths are made of these texts,
    // so it also counts when paths are compared.
    if (deleted)
        caption += UIStrings::GetUIString(DeletedText);
    return caption;
}

bool GridTreeMode::TreePopulate(bool skipLayout)
{
    if (!TreeShown())
        return false;
    // A rebuild that skips the stored layout keeps the nodes open that are open now.
    std::optional<QString> kept;
    // This must come before the tree is cleared, since both calls read the nodes. It must also
    // come before LoadTreeLayout, which replaces the document and option names that SaveTreeLayout
    // writes under.
    if (m_tree->topLevelItemCount() > 0) {
        if (skipLayout)
            kept = GetExpandedNodes();
        else
            SaveTreeLayout();
    }
    m_filling = true;
    m_tree->clear();
    const RowTree tree = RowTree::build(treeLevels());
    std::vector<QTreeWidgetItem*> items(std::size_t(tree.size()), nullptr);
    const Variant current = m_grid.Bookmark();
    // Depth-first order puts a parent before its children, so the parent's item already exists
    // when a child needs it. Items are appended, which keeps siblings in tree order.
    for (int row : tree.order()) {
        const int parent = tree.parent(row);
        auto* item = parent >= 0 ? new QTreeWidgetItem(items[std::size_t(parent)]) : new QTreeWidgetItem(m_tree);
        item->setText(0, TreeNodeCaption(row));
        item->setData(0, RowRole, row);
        items[std::size_t(row)] = item;
    }
    // Reading the captions moved the sheet from row to row; the bookmark taken before the loop
    // brings it back.
    m_side->positionSheet(current);
    // The stored layout's expanded nodes; without one every node is open.
    if (kept)
        RestoreExpandedNodes(*kept);
    else if (skipLayout || !LoadTreeLayout())
        m_tree->expandAll();
    // The grid may have no current row, or one beyond the rows read here; then no node is
    // selected.
    if (const int row = m_grid.Row(); row >= 0 && row < int(items.size())) {
        m_tree->setCurrentItem(items[std::size_t(row)]);
        m_tree->scrollToItem(items[std::size_t(row)]);
    }
    m_filling = false;
    return true;
}

// The selected node goes before the grid's current row. The two can differ, because only a click
// on a node moves the grid, not a move by keyboard within the tree.
int GridTreeMode::treeSelectedRow() const
{
    const QTreeWidgetItem* item = m_tree ? m_tree->currentItem() : nullptr;
    return item ? item->data(0, RowRole).toInt() : m_grid.Row();
}

QMenu* GridTreeMode::treeMenu()
{
    // The menu is built once and kept; what can change between two openings is which items are
    // enabled, so that is worked out each time.
    if (m_menu) {
        updateTreeMenu();
        return m_menu;
    }
    m_menu = new QMenu(&m_grid);
    const auto add = [&](int text, TreeAction action) {
        QString caption = UIStrings::GetUIString(text);
        // Qt shows the text after a tab in the menu's shortcut column. It is only a label here:
        // the key itself arrives through TreeKeyFilter.
        for (const TreeKey& k : TreeKeys)
            if (k.action == action)
                caption += QLatin1Char('\t') + keys::GetKeyName(k.keyCode, keys::shift::Ctrl);
        QAction* a = m_menu->addAction(caption);
        // updateTreeMenu reads the action back from here to decide whether the item is enabled.
        a->setData(int(action));
        QObject::connect(a, &QAction::triggered, m_menu, [this, action] { TreeCommand(action); });
    };
    add(AddChildText, TreeAction::AddChild);
    add(AddRowText, TreeAction::AddRow);
    add(CloneRowText, TreeAction::CloneRow);
    add(DeleteRestoreText, TreeAction::DeleteRestore);
    m_menu->addSeparator();
    add(PropertiesText, TreeAction::Properties);
    m_menu->addSeparator();
    add(MoveUpText, TreeAction::MoveUp);
    add(MoveLeftText, TreeAction::MoveLeft);
    add(MoveRightText, TreeAction::MoveRight);
    add(MoveDownText, TreeAction::MoveDown);
    updateTreeMenu();
    return m_menu;
}

// Used for the menu's enabled state and again by TreeCommand, since a key reaches a command
// without passing the menu.
bool GridTreeMode::treeActionPossible(TreeAction action) const
{
    if (m_grid.TreeSrc.isEmpty() || !m_grid.SheetOB())
        return false;
    const bool locked = m_grid.Locked() || m_grid.DocOB()->Locked();
    switch (action) {
    case TreeAction::AddChild:
    case TreeAction::AddRow:
    case TreeAction::CloneRow:
    case TreeAction::Properties:
        // New rows are described in the properties box, which needs its fields
        // and the program's input box.
        return !locked && !m_grid.TreeFields.trimmed().isEmpty() && bool(documentHooks().inputBox);
    default:
        return !locked;
    }
}

void GridTreeMode::updateTreeMenu()
{
    for (QAction* a : m_menu->actions())
        if (!a->isSeparator())
            a->setEnabled(treeActionPossible(TreeAction(a->data().toInt())));
}

// Deletes the group of the row, or restores it when the row is deleted.
bool GridTreeMode::toggleDeleted(const RowTree& tree, int row)
{
    const ds::CachePtr cache = m_grid.SheetOB()->Data();
    GridModel& model = *m_grid.model();
    std::vector<bool> deleted;
    // The flags of all rows are read before any is written, as toggleGroup needs the whole state
    // to choose between deleting and restoring.
    for (int r = 0; r < tree.size(); ++r) {
        cache->setBookmark(model.bookmarkAt(r));
        deleted.push_back(cache->GetProp(cp::Deleted).isTrue());
    }
    const std::vector<bool> now = tree.toggleGroup(row, deleted);
    // Only rows whose flag differs are written: with false, false, true before and true, true,
    // true after, the first two rows are set and the third is left alone.
    for (int r = 0; r < tree.size(); ++r)
        if (now[std::size_t(r)] != deleted[std::size_t(r)]) {
            cache->setBookmark(model.bookmarkAt(r));
            cache->SetProp(cp::Deleted, Variant(bool(now[std::size_t(r)])));
        }
    model.reload();
    return true;
}

bool GridTreeMode::TreeCommand(TreeAction action)
{
    QELGrid& g = m_grid;
    Proc p(m_side->bug(), QStringLiteral("QELGrid.Tree_ReOrderCache"), Proc::LocalTop);
    return p.run(false, [&] {
        // The row being edited is committed first, so that the levels read next include what was
        // just typed.
        if (!treeActionPossible(action) || !g.commitRow())
            return false;
        const std::vector<int32_t> levels = treeLevels();
        // Moves change only this local tree. The rows themselves change in applyTreeOrder, so a
        // refused move leaves the data as it was.
        RowTree tree = RowTree::build(levels);
        const int row = treeSelectedRow();
        if (row < 0 || row >= tree.size())
            return false;
        bool moved = false;
        switch (action) {
        case TreeAction::AddChild:
        case TreeAction::AddRow:
        case TreeAction::CloneRow:
            // addRow does its own renumbering, notification and rebuild, so the steps after the
            // switch are not for it.
            return addRow(action, tree, levels, row);
        case TreeAction::Properties:
            // The box describes the selected node's row.
            if (g.Row() != row)
                g.setCurrentCell(row, std::max(g.Col(), 0));
            // The grid may not have gone to the wanted row; the box then stays closed rather than
            // describing another row.
            return g.Row() == row && TreeProperties();
        case TreeAction::DeleteRestore: moved = toggleDeleted(tree, row); break;
        case TreeAction::MoveUp: moved = tree.moveUp(row, levels); break;
        case TreeAction::MoveDown: moved = tree.moveDown(row, levels); break;
        case TreeAction::MoveLeft: moved = tree.moveLeft(row); break;
        case TreeAction::MoveRight: moved = tree.moveRight(row); break;
        }
        if (!moved)
            return false;
        // The row number still counts in the old order here, so the bookmark is taken before the
        // re-sort. Deleting and restoring change no places and need no renumbering.
        if (action != TreeAction::DeleteRestore)
            applyTreeOrder(tree, levels, m_grid.model()->bookmarkAt(row));
        treeDataChanged();
        TreePopulate();
        return true;
    });
}

bool GridTreeMode::treeKeyDown(int16_t keyCode, int16_t shift)
{
    if (!TreeShown() || m_tree->topLevelItemCount() == 0)
        return false;
    try {
        if (keyCode == MenuKey && shift == keys::shift::Shift) {
            const QTreeWidgetItem* item = m_tree->currentItem();
            // Without a current node the rectangle is empty and the menu opens at the top left
            // corner of the pane.
            const QRect at = item ? m_tree->visualItemRect(item) : QRect();
            treeMenu()->popup(m_tree->viewport()->mapToGlobal(at.bottomLeft()));
            return true;
        }
        // The comparison is exact: Ctrl together with Shift or Alt is not a tree key and goes on
        // to the widget.
        if (shift != keys::shift::Ctrl)
            return false;
        for (int16_t passed : PassedKeys)
            if (keyCode == passed) {
                int16_t code = keyCode;
                QELCommands::instance().HotkeyExecute(code, shift);
                return true;
            }
        for (const TreeKey& k : TreeKeys)
            if (k.keyCode == keyCode) {
                // The key counts as consumed even when the command did nothing, for example moving
                // up the first row.
                TreeCommand(k.action);
                return true;
            }
    } catch (const Error&) {
        return true;   // the key's errors are not shown
    }
    return false;
}

// Writes the tree's order and levels into the rows and re-sorts them. The tree's row numbers must
// still match the model's, and levels needs an entry for each row, including one just added.
void GridTreeMode::applyTreeOrder(const RowTree& tree, const std::vector<int32_t>& levels, const Variant& selected)
{
    QELGrid& g = m_grid;
    const ds::CachePtr cache = m_grid.SheetOB()->Data();
    // The results are indexed by row, not by place. With levels 1, 2, 2 and the third row moved
    // up, the tree order is 0, 2, 1 and sortNo is 1, 3, 2.
    const RowTree::Numbering n = tree.renumber(levels);
    std::vector<Variant> bookmarks;
    // All bookmarks are collected before the first write, so the loop below does not depend on row
    // numbers staying put while fields change.
    for (int r = 0; r < tree.size(); ++r)
        bookmarks.push_back(m_grid.model()->bookmarkAt(r));
    for (int r = 0; r < tree.size(); ++r) {
        cache->setBookmark(bookmarks[std::size_t(r)]);
        cache->setField(SortField, Variant(int(n.sortNo[std::size_t(r)])));
        cache->setField(g.TreeSrc, Variant(int(n.level[std::size_t(r)])));
    }
    // The sort follows the loop, when every row has its new number.
    cache->setOrder(SortField);
    m_grid.DocOB()->DataBKM = selected;
    m_side->rebind();
    g.setBookmark(selected);
}

// Called once the rows are written, by moves, deletions, new rows and the properties box. The
// change is marked before the signal goes out, so that slots of DataChanged run with the mark
// already set.
void GridTreeMode::treeDataChanged()
{
    QELGrid& g = m_grid;
    m_side->markDataChanged();
    Q_EMIT g.DataChanged();
    m_side->bug().RaiseShutdownError();
    m_grid.DocOB()->NotifyContainer(QStringLiteral("BrowserDataChanged"));
}

}  // namespace qel::grid
