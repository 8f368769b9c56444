// QELNavigator: the navigator control. A tree of the folders each connected
// server offers the logged-on user (one root node per server, folders in
// the user's order, names in the user's language) and beside it the list of
// the selected folder: its sub-folders, then its form shortcuts. A double
// click or Enter on a shortcut asks the host to open the form (Shift: a
// further instance); on a sub-folder it selects that folder. The pop-up
// menus create, rename and delete folders and shortcuts, import, export
// and add shortcuts to the link bar, as the folder rights allow; every
// change checks the rights again where it is made (FolderEditor), and the
// data server checks the rows it writes.
#pragma once

#include "client/document/formcache.h"
#include "client/navigator/folderdata.h"
#include "client/navigator/treeobject.h"
#include "components/dataserver/server/params.h"
#include "shared/commands.h"
#include "shared/qelbug.h"

#include <QtCore/QHash>
#include <QtWidgets/QWidget>

#include <functional>
#include <map>
#include <vector>

class QListWidget;
class QListWidgetItem;
class QMenu;
class QAction;
class QIcon;
class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;

namespace qel::nav {

// What the navigator asks of the program around it. The main window
// implements it (opening forms goes through the logon window's messages
// 1048 and 1049 there); tests give a fake.
class NavigatorHost {
public:
    virtual ~NavigatorHost();
    // Opens the form of a shortcut; furtherInstance asks for another window
    // of a form that is open already.
    virtual void openForm(const FormObjectPtr& what, bool furtherInstance) = 0;
    // A link-bar button for a shortcut (caption, image key, shortcut ID).
    virtual void addToLinkBar(const QString& caption, const QString& imageKey, const QString& parameter);
    // The shortcut property dialog: a new shortcut of the folder (modelId: a
    // shortcut whose values it starts from, 0 none) or an existing one
    // (locked: shown read-only). True when the dialog saved.
    virtual bool editShortcut(int16_t serverId, int32_t folderId, int32_t shortcutId, bool isNew, bool locked);
    // Whether import and export through plug-ins are offered at all (none
    // without a plug-in host; the commands stay grey then).
    virtual bool offersImportExport() const { return false; }
    // Imports shortcuts through the plug-ins into the folder the parameters
    // name ("QELTreeID"); true on success.
    virtual bool importShortcuts(const ConnectionPtr& connection, const ds::ParamsPtr& params);
    // Hands one row (of QELShortcut or QELTree) to an export plug-in.
    virtual void exportRow(const ConnectionPtr& connection, const QString& objectType, int32_t id);
    // A question or notice (the program's message box by default).
    virtual int32_t ask(const QString& prompt, int32_t style);
    // A text the user confirms (the link-bar description); false when cancelled.
    virtual bool askText(const QString& label, QString& text);
};

class QELNavigator : public QWidget, public IQELCommands {
    Q_OBJECT
public:
    // Item numbers of the pop-up menus.
    enum MenuItem {
        ItemOpen = 10,
        ItemOpenCopy = 11,
        ItemNewFolder = 30,
        ItemNewShortcut = 40,
        ItemImport = 53,
        ItemExport = 55,
        ItemRename = 60,
        ItemDelete = 70,
        ItemFavourites = 80,
        ItemProperties = 90,
    };
    // The kinds of list items.
    enum ListKind { SubFolder = 0, Shortcut = 1 };

    explicit QELNavigator(NavigatorHost& host, QWidget* parent = nullptr);
    NavigatorHost& host() const { return m_host; }
    ~QELNavigator() override;

    // Builds the trees of every server, reselects the folder of the last
    // run (setting LastNode) or the first root, builds the menus.
    void Init();
    // Writes the user's changed folder order, then empties everything.
    void Cleanup();
    // Node texts, list and menus in the current language.
    void ChangeTreeLanguage();
    // Switches the navigator's commands and menu items (see the .cpp).
    void EnableCommands(bool enabled, bool fromParent);
    void Import();
    void Export();
    // "cmdRefreshNavigatorNode", "cmdViewFormProps".
    bool Execute(const QString& command, Args& params) override;
    int32_t QueryID() override { return m_targetId; }

    // Set by the navigator window: it is the active window.
    bool isFormActive = false;

    // --- what the window and tests reach -----------------------------------------------------------
    QTreeWidget* tree() const { return m_tree; }
    QListWidget* list() const { return m_list; }
    QMenu* treeMenu() const { return m_treeMenu; }
    QMenu* listMenu() const { return m_listMenu; }
    QAction* treeAction(int item) const;
    QAction* listAction(int item) const;
    const TreeObjects& folders() const { return m_folders; }
    QTreeWidgetItem* node(const QString& key) const { return m_nodes.value(key); }
    // The record of a node (a root node's: its server's top level).
    TreeObjectPtr recordOf(QTreeWidgetItem* node) const;
    // The form object of a shortcut item; null for a sub-folder.
    FormObjectPtr shortcutOf(QListWidgetItem* item) const;
    // The node's texts from the root down joined by "\".
    static QString nodePath(QTreeWidgetItem* node);
    bool orderChanged() const { return m_orderChanged; }
    // How a pop-up menu is shown (the menu's exec; tests record instead).
    void setMenuRunner(std::function<void(QMenu*, const QPoint&)> runner) { m_menuRunner = std::move(runner); }

    // The small image key of a shortcut by its form kind, and the one a
    // link-bar button gets.
    static QString listImageKey(int32_t formKind);
    static QString favouriteImageKey(int32_t formKind);

    // --- operations (plain C++: errors reach the caller) ----------------------------------------------
    // The folder selection: fills the list, remembers the folder.
    void selectFolder(QTreeWidgetItem* node);
    // Opens a shortcut item or selects a sub-folder item.
    void openListItem(QListWidgetItem* item, bool furtherInstance);
    // A new folder under the selected one; from the list its item is added there.
    void addFolder(bool inTree);
    // The end of a folder's label edit; false when cancelled (the node keeps its text).
    bool renameFolder(QTreeWidgetItem* node, const QString& text);
    // The end of a list item's label edit: the text the item shows afterwards.
    QString renameListItem(QListWidgetItem* item, const QString& oldText, const QString& text);
    // Deletes the selected folder (tree) or the selected sub-folder item
    // (list) after asking; nothing when it is not empty.
    void deleteFolder(bool inTree);
    // Deletes the selected shortcut after asking.
    void deleteShortcut();
    // Moves the selected folder among its siblings (Ctrl+Up, Ctrl+Down).
    bool moveFolder(bool up);
    void addShortcut();
    void showShortcutProperties();
    void addToFavourites();
    // Sets the items of the pop-up menus as the rights of what lies under
    // the pointer allow.
    void prepareTreeMenu(QTreeWidgetItem* node);
    void prepareListMenu(QListWidgetItem* item);
    // A right click: the node or item becomes the selected one, then its menu.
    void treeContextMenu(const QPoint& pos);
    void listContextMenu(const QPoint& pos);
    void treeMenuChosen(int item);
    void listMenuChosen(int item);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct ServerState {
        TreeObjectPtr root;
        QString displayName;
    };
    void loadServer(int16_t serverId);
    void createPopups();
    void setCaptions();
    TreeObjectPtr parentRecordOf(QTreeWidgetItem* node) const;
    QTreeWidgetItem* rootOf(QTreeWidgetItem* node) const;
    int16_t serverOf(QTreeWidgetItem* node) const;
    ConnectionPtr connectionOf(int16_t serverId) const;
    FolderEditor editorOf(int16_t serverId) const;
    QTreeWidgetItem* addNode(QTreeWidgetItem* parent, const QString& key, const QString& text, int16_t serverId);
    void fillList(QTreeWidgetItem* node);
    // A list item the navigator's own rename may edit (callers block the list's signals).
    QListWidgetItem* addListItem(const QIcon& icon, const QString& label, ListKind kind, const QVariant& tag);
    void clearList();
    QTreeWidgetItem* selectedNode() const;
    QListWidgetItem* selectedItem() const;
    void startTreeEdit(QTreeWidgetItem* node);
    void startListEdit(QListWidgetItem* item);
    void onTreeItemChanged(QTreeWidgetItem* node);
    void onListItemChanged(QListWidgetItem* item);
    void saveOrder();
    void setExportEnabled(bool on);

    QELBug m_bug;
    NavigatorHost& m_host;
    int32_t m_targetId = 0;
    QSplitter* m_split = nullptr;
    QTreeWidget* m_tree = nullptr;
    QListWidget* m_list = nullptr;
    QMenu* m_treeMenu = nullptr;
    QMenu* m_listMenu = nullptr;
    std::map<int, QAction*> m_treeActions;
    std::map<int, QAction*> m_listActions;
    std::function<void(QMenu*, const QPoint&)> m_menuRunner;
    bool m_exportFolder = false;   // Export runs from the tree's menu: the folder, not the list's item

    TreeObjects m_folders;
    std::map<int16_t, ServerState> m_servers;
    QHash<QString, QTreeWidgetItem*> m_nodes;
    std::vector<FormObjectPtr> m_shortcuts;   // the list's shortcut items
    QString m_lastNodePath;
    QTreeWidgetItem* m_reselect = nullptr;
    bool m_orderChanged = false;
    bool m_requeryOnClick = false;
    bool m_listHasFocus = false;
    bool m_inSelection = false;
    // A label edit in progress: the item's text at its start and the
    // bracketed tail of a list item's text.
    bool m_editing = false;
    QString m_labelOldText;
    QString m_labelSuffix;
    bool m_settingText = false;
};

}  // namespace qel::nav
