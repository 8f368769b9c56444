// What the navigator-rights page knows of the navigator, without widgets:
// the keys of its tree's nodes, the folder, shortcut and rights rows, where
// each folder hangs (a folder whose parent is not there hangs under the
// root), a folder's sub-tree and ancestors, and the state of a node for one
// user (access, the five folder rights, the kind of a shortcut) with the
// icon that shows it.
#pragma once

#include <QtCore/QHash>
#include <QtCore/QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace qel::admin::nav {

// Node keys: "Root", "_" + folder ID, "S" + shortcut ID; the letters are
// compared without regard to case.
QString rootKey();
QString folderKey(int32_t id);
QString shortcutKey(int32_t id);
bool isRoot(const QString& key);
bool isShortcut(const QString& key);
bool isFolder(const QString& key);
// The folder's or shortcut's ID (0 for the root or a key of another form).
int32_t idOf(const QString& key);

// The five folder rights, in the order of QELUTrees' columns.
enum class Right { MakeFolder, DelFolder, MakeShortC, DelShortC, SetPrperty };
constexpr Right kRights[] = {Right::MakeFolder, Right::DelFolder, Right::MakeShortC, Right::DelShortC,
                             Right::SetPrperty};
QString columnOf(Right right);

struct Flags {
    bool makeFolder = false;
    bool delFolder = false;
    bool makeShortC = false;
    bool delShortC = false;
    bool setPrperty = false;

    bool get(Right r) const;
    void set(Right r, bool on);
    bool operator==(const Flags&) const = default;
};

// One QELTree row; parent 0: the top level. names: the name by language
// number where the row has one.
struct FolderRow {
    int32_t id = 0;
    QString name;
    int32_t parent = 0;
    QHash<int, QString> names;
};

// One QELShortcut row; folder 0: none.
struct ShortcutRow {
    int32_t id = 0;
    QString name;
    int32_t type = 1;
    int32_t folder = 0;
    QHash<int, QString> names;
};

// The name shown in a language: that language's name, else the row's Name.
QString shownName(const QString& name, const QHash<int, QString>& names, int language);
// The names by language of a shortcut's LCNames text: lines "_<language>=<name>".
QHash<int, QString> namesOfLines(const QString& lcNames);

// One QELUTrees row; folder 0 (stored empty or 0): the user's top level.
struct RightsRow {
    int32_t id = 0;
    int32_t user = 0;
    int32_t folder = 0;
    Flags flags;
};

// A user's rights rows by folder (0: the top level).
class UserRows {
public:
    UserRows() = default;
    UserRows(const std::vector<RightsRow>& rows, int32_t user);
    const RightsRow* of(int32_t folder) const;
    bool has(int32_t folder) const { return of(folder) != nullptr; }

private:
    QHash<int32_t, RightsRow> m_rows;
};

// The folder table as a tree: the parent of each folder, its children, its
// sub-tree and its ancestors. A parent that is not in the table, or one that
// would make a loop, counts as the top level.
class FolderTree {
public:
    explicit FolderTree(std::vector<FolderRow> folders = {});

    const std::vector<FolderRow>& folders() const { return m_folders; }
    const FolderRow* folder(int32_t id) const;
    // The folder's parent in this tree; 0 for the top level.
    int32_t parentOf(int32_t id) const;
    // The folder and every folder below it, each before its children.
    std::vector<int32_t> subtree(int32_t id) const;
    // The folder's parents, the nearest first, up to the top level.
    std::vector<int32_t> ancestors(int32_t id) const;

private:
    std::vector<FolderRow> m_folders;
    QHash<int32_t, std::size_t> m_index;
    QHash<int32_t, int32_t> m_parent;
    QHash<int32_t, std::vector<int32_t>> m_children;
};

// A node of the page's tree: its key, its text and its parent's key ("" for
// the root). Parents come before their children; siblings in name order,
// folders before shortcuts.
struct TreeNode {
    QString key;
    QString text;
    QString parentKey;
};

// The text id of a shortcut's kind suffix ("(List)" ...); 0 for none.
int shortcutSuffixText(int32_t type);

// The nodes of the tree: the root, the folders given (a folder whose parent
// is not among them under the root) and, when asked, the shortcuts of the
// folders shown (a shortcut whose folder is not shown is left out).
std::vector<TreeNode> treeNodes(const std::vector<FolderRow>& folders, const std::vector<ShortcutRow>& shortcuts,
                                bool withShortcuts, const QString& rootText);

// The folders a user sees: those with a rights row of his.
std::vector<FolderRow> foldersOf(const FolderTree& tree, const UserRows& rows);

// The state of a node for one user.
struct NodeInfo {
    bool loaded = false;
    bool hasAccess = false;
    Flags flags;
    int16_t shortcutType = 0;   // shortcuts: the form kind, 1 when the shortcut is not found
};

// The node records of one user by key (keys compared without regard to
// case); item() makes a missing record.
class NodeInfos {
public:
    NodeInfo& item(const QString& key);
    const NodeInfo* find(const QString& key) const;
    std::size_t size() const { return std::size_t(m_items.size()); }

private:
    QHash<QString, NodeInfo> m_items;
};

// Reads a node's state for the user into its record: the root and a folder
// from the user's row (access when there is one, the flags of it); a
// shortcut takes its kind and the access of its folder's record, which the
// caller has read first.
void readState(NodeInfos& infos, const QString& key, const UserRows& rows,
               const QHash<int32_t, ShortcutRow>& shortcuts);

// The icon names of a node: a folder or the root "ClosedFolder" (selected
// "SelectedFolder"), a shortcut by kind: 2 "DshForm", 4 "DocForm", 8
// "RptForm", any other "ListForm"; "Prohib" before it without access.
QString iconName(const QString& key, const NodeInfo& info);
QString selectedIconName(const QString& key, const NodeInfo& info);

// What the page's eight boxes show for a node.
struct Boxes {
    bool accessEnabled = false;
    bool access = false;
    bool rightsEnabled = false;
    Flags rights;
};
Boxes boxesFor(const QString& key, const NodeInfo& info);

}  // namespace qel::admin::nav
