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
#include "client/grid/gridview.h"
#include "platform/error.h"
#include "shared/keys.h"
#include "shared/uistrings.h"

#include <QtGui/QKeyEvent>

#include <QtWidgets/QMenu>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

namespace qel {

namespace cp = ds::cacheprop;

namespace {
const QString SortField = QStringLiteral("SortNo");
constexpr int RowRole = Qt::UserRole + 1;   // a node's row (its place in the rows)
constexpr int DeletedText = 826;            // " (deleted)"
// The tree menu's texts.
constexpr int AddChildText = 816, AddRowText = 817, CloneRowText = 818, DeleteRestoreText = 821,
              PropertiesText = 148, MoveUpText = 822, MoveLeftText = 823, MoveRightText = 824, MoveDownText = 825;
// The tree's own keys (with Ctrl), shown beside their menu items.
struct TreeKey {
    int16_t keyCode;
    QELGrid::TreeAction action;
};
constexpr TreeKey TreeKeys[] = {
    {keys::vk::Return, QELGrid::TreeAction::CloneRow}, {keys::vk::letter('Y'), QELGrid::TreeAction::DeleteRestore},
    {keys::vk::Up, QELGrid::TreeAction::MoveUp},       {keys::vk::Left, QELGrid::TreeAction::MoveLeft},
    {keys::vk::Right, QELGrid::TreeAction::MoveRight}, {keys::vk::Down, QELGrid::TreeAction::MoveDown},
};
// Ctrl and these keys go on to the program's hot keys.
constexpr int16_t PassedKeys[] = {keys::vk::Tab, keys::vk::PageUp, keys::vk::PageDown, keys::vk::End, keys::vk::Home};
constexpr int16_t MenuKey = keys::vk::F1 + 9;   // Shift+F10 opens the tree menu

// Hands the tree's key presses to the grid first.
class TreeKeyFilter : public QObject {
public:
    TreeKeyFilter(QELGrid& grid, QObject* parent) : QObject(parent), m_grid(grid) {}
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            const int16_t code = keys::fromQtKey(key->key());
            if (code != 0 && m_grid.treeKeyDown(code, keys::shiftOf(key->modifiers())))
                return true;
        }
        return QObject::eventFilter(object, event);
    }

private:
    QELGrid& m_grid;
};

}  // namespace

bool QELGrid::TreeShown() const
{
    return m_tree && !m_tree->isHidden();
}

bool QELGrid::ToggleTree()
{
    if (TreeSrc.isEmpty() || !m_sheet)
        return false;
    if (!m_tree) {
        auto* split = new QSplitter(Qt::Horizontal, this);
        m_tree = new QTreeWidget(split);
        m_tree->setHeaderHidden(true);
        m_tree->setIndentation(20);
        m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
        m_tree->installEventFilter(new TreeKeyFilter(*this, m_tree));
        split->addWidget(m_tree);
        static_cast<QVBoxLayout*>(layout())->insertWidget(0, split);
        split->addWidget(m_view);
        split->setStretchFactor(0, 1);
        split->setStretchFactor(1, 3);
        connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
            if (!m_treeFilling && item)
                setCurrentCell(item->data(0, RowRole).toInt(), std::max(Col(), 0));
        });
        // The user's expands and collapses change the stored layout.
        const auto changed = [this] {
            if (!m_treeFilling)
                m_treeLayoutChanged = true;
        };
        connect(m_tree, &QTreeWidget::itemExpanded, this, changed);
        connect(m_tree, &QTreeWidget::itemCollapsed, this, changed);
        connect(m_tree, &QTreeWidget::customContextMenuRequested, this,
                [this](const QPoint& at) { treeMenu()->popup(m_tree->viewport()->mapToGlobal(at)); });
        m_tree->hide();
        split->show();
        split->setSizes({width() / 4, width() - width() / 4});
    }
    const bool show = m_tree->isHidden();
    if (!show)
        SaveTreeLayout();
    m_tree->setVisible(show);
    layout()->activate();
    if (TreeShown())
        TreePopulate();
    if (const DocObjectPtr owner = m_doc->ScriptOB())
        owner->ViewStructure = TreeShown();
    storeTreeVisible(TreeShown());
    return TreeShown();
}

std::vector<int32_t> QELGrid::treeLevels()
{
    std::vector<int32_t> levels;
    const int rows = m_model->allRows();
    const int col = treeColumn(TreeSrc);
    const ds::CachePtr cache = m_sheet->Data();
    for (int r = 0; r < rows; ++r) {
        Variant level;
        if (col >= 0) {
            level = m_model->stored(r, col);
        } else {
            try {
                cache->setBookmark(m_model->bookmarkAt(r));
                level = cache->Field(TreeSrc);
            } catch (const Error&) {
                reportIgnoredError();
            }
        }
        levels.push_back(int32_t(level.toLongOr(0)));
    }
    if (col < 0)
        positionSheet(Bookmark());
    return levels;
}

int QELGrid::treeColumn(const QString& field)
{
    // The tree's fields are read like any column: the model's block reads.
    for (int c = 0; c < cellCount(); ++c)
        if (m_model->columns()[std::size_t(c)].field.compare(field, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

QString QELGrid::TreeNodeCaption(int row)
{
    const ds::CachePtr cache = m_sheet->Data();
    QString caption;
    bool deleted = false;
    try {
        positionSheet(m_model->bookmarkAt(row));
        caption = cache->Field(TreeName.isEmpty() ? QStringLiteral("Description") : TreeName).toText();
        deleted = cache->GetProp(cp::Deleted).isTrue();
    } catch (const Error&) {
        // A row without the name field shows "(...)".
    }
    if (caption.isEmpty())
        caption = QStringLiteral("(...)");
    if (deleted)
        caption += UIStrings::GetUIString(DeletedText);
    return caption;
}

bool QELGrid::TreePopulate(bool skipLayout)
{
    if (!TreeShown())
        return false;
    // A rebuild that skips the stored layout keeps the nodes open that are open now.
    std::optional<QString> kept;
    if (m_tree->topLevelItemCount() > 0) {
        if (skipLayout)
            kept = GetExpandedNodes();
        else
            SaveTreeLayout();
    }
    m_treeFilling = true;
    m_tree->clear();
    const grid::RowTree tree = grid::RowTree::build(treeLevels());
    std::vector<QTreeWidgetItem*> items(std::size_t(tree.size()), nullptr);
    const Variant current = Bookmark();
    for (int row : tree.order()) {
        const int parent = tree.parent(row);
        auto* item = parent >= 0 ? new QTreeWidgetItem(items[std::size_t(parent)]) : new QTreeWidgetItem(m_tree);
        item->setText(0, TreeNodeCaption(row));
        item->setData(0, RowRole, row);
        items[std::size_t(row)] = item;
    }
    positionSheet(current);
    // The stored layout's expanded nodes; without one every node is open.
    if (kept)
        RestoreExpandedNodes(*kept);
    else if (skipLayout || !LoadTreeLayout())
        m_tree->expandAll();
    if (const int row = Row(); row >= 0 && row < int(items.size())) {
        m_tree->setCurrentItem(items[std::size_t(row)]);
        m_tree->scrollToItem(items[std::size_t(row)]);
    }
    m_treeFilling = false;
    return true;
}

int QELGrid::treeSelectedRow() const
{
    const QTreeWidgetItem* item = m_tree ? m_tree->currentItem() : nullptr;
    return item ? item->data(0, RowRole).toInt() : Row();
}

QMenu* QELGrid::treeMenu()
{
    if (m_treeMenu) {
        updateTreeMenu();
        return m_treeMenu;
    }
    m_treeMenu = new QMenu(this);
    const auto add = [&](int text, TreeAction action) {
        QString caption = UIStrings::GetUIString(text);
        for (const TreeKey& k : TreeKeys)
            if (k.action == action)
                caption += QLatin1Char('\t') + keys::GetKeyName(k.keyCode, keys::shift::Ctrl);
        QAction* a = m_treeMenu->addAction(caption);
        a->setData(int(action));
        connect(a, &QAction::triggered, this, [this, action] { TreeCommand(action); });
    };
    add(AddChildText, TreeAction::AddChild);
    add(AddRowText, TreeAction::AddRow);
    add(CloneRowText, TreeAction::CloneRow);
    add(DeleteRestoreText, TreeAction::DeleteRestore);
    m_treeMenu->addSeparator();
    add(PropertiesText, TreeAction::Properties);
    m_treeMenu->addSeparator();
    add(MoveUpText, TreeAction::MoveUp);
    add(MoveLeftText, TreeAction::MoveLeft);
    add(MoveRightText, TreeAction::MoveRight);
    add(MoveDownText, TreeAction::MoveDown);
    updateTreeMenu();
    return m_treeMenu;
}

bool QELGrid::treeActionPossible(TreeAction action) const
{
    if (TreeSrc.isEmpty() || !m_sheet)
        return false;
    const bool locked = m_locked || m_doc->Locked();
    switch (action) {
    case TreeAction::AddChild:
    case TreeAction::AddRow:
    case TreeAction::CloneRow:
    case TreeAction::Properties:
        // New rows are described in the properties box, which needs its fields
        // and the program's input box.
        return !locked && !TreeFields.trimmed().isEmpty() && bool(documentHooks().inputBox);
    default:
        return !locked;
    }
}

void QELGrid::updateTreeMenu()
{
    for (QAction* a : m_treeMenu->actions())
        if (!a->isSeparator())
            a->setEnabled(treeActionPossible(TreeAction(a->data().toInt())));
}

bool QELGrid::TreeCommand(TreeAction action)
{
    Proc p(m_bug, QStringLiteral("QELGrid.Tree_ReOrderCache"), Proc::LocalTop);
    return p.run(false, [&] {
        if (!treeActionPossible(action) || !commitRow())
            return false;
        const std::vector<int32_t> levels = treeLevels();
        grid::RowTree tree = grid::RowTree::build(levels);
        const int row = treeSelectedRow();
        if (row < 0 || row >= tree.size())
            return false;
        const ds::CachePtr cache = m_sheet->Data();
        switch (action) {
        case TreeAction::AddChild:
        case TreeAction::AddRow:
        case TreeAction::CloneRow:
            return treeAddRow(action, tree, levels, row);
        case TreeAction::Properties:
            // The box describes the selected node's row.
            if (Row() != row)
                setCurrentCell(row, std::max(Col(), 0));
            return Row() == row && TreeProperties();
        default:
            break;
        }
        if (action == TreeAction::DeleteRestore) {
            std::vector<bool> deleted;
            for (int r = 0; r < tree.size(); ++r) {
                cache->setBookmark(m_model->bookmarkAt(r));
                deleted.push_back(cache->GetProp(cp::Deleted).isTrue());
            }
            const std::vector<bool> now = tree.toggleGroup(row, deleted);
            for (int r = 0; r < tree.size(); ++r)
                if (now[std::size_t(r)] != deleted[std::size_t(r)]) {
                    cache->setBookmark(m_model->bookmarkAt(r));
                    cache->SetProp(cp::Deleted, Variant(bool(now[std::size_t(r)])));
                }
            m_model->reload();
        } else {
            bool moved = false;
            switch (action) {
            case TreeAction::MoveUp: moved = tree.moveUp(row, levels); break;
            case TreeAction::MoveDown: moved = tree.moveDown(row, levels); break;
            case TreeAction::MoveLeft: moved = tree.moveLeft(row); break;
            case TreeAction::MoveRight: moved = tree.moveRight(row); break;
            default: return false;
            }
            if (!moved)
                return false;
            applyTreeOrder(tree, levels, m_model->bookmarkAt(row));
        }
        treeDataChanged();
        TreePopulate();
        return true;
    });
}

bool QELGrid::treeKeyDown(int16_t keyCode, int16_t shift)
{
    if (!TreeShown() || m_tree->topLevelItemCount() == 0)
        return false;
    try {
        if (keyCode == MenuKey && shift == keys::shift::Shift) {
            const QTreeWidgetItem* item = m_tree->currentItem();
            const QRect at = item ? m_tree->visualItemRect(item) : QRect();
            treeMenu()->popup(m_tree->viewport()->mapToGlobal(at.bottomLeft()));
            return true;
        }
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
                TreeCommand(k.action);
                return true;
            }
    } catch (const Error&) {
        return true;   // the key's errors are not shown
    }
    return false;
}

void QELGrid::applyTreeOrder(const grid::RowTree& tree, const std::vector<int32_t>& levels, const Variant& selected)
{
    const ds::CachePtr cache = m_sheet->Data();
    const grid::RowTree::Numbering n = tree.renumber(levels);
    std::vector<Variant> bookmarks;
    for (int r = 0; r < tree.size(); ++r)
        bookmarks.push_back(m_model->bookmarkAt(r));
    for (int r = 0; r < tree.size(); ++r) {
        cache->setBookmark(bookmarks[std::size_t(r)]);
        cache->setField(SortField, Variant(int(n.sortNo[std::size_t(r)])));
        cache->setField(TreeSrc, Variant(int(n.level[std::size_t(r)])));
    }
    cache->setOrder(SortField);
    m_doc->DataBKM = selected;
    reBind();
    setBookmark(selected);
}

void QELGrid::treeDataChanged()
{
    m_dataChanged = true;
    Q_EMIT DataChanged();
    m_bug.RaiseShutdownError();
    m_doc->NotifyContainer(QStringLiteral("BrowserDataChanged"));
}

}  // namespace qel
