/*
 * Shows the folders of every connected server in a tree and the selected folder's sub-folders and
 * shortcuts in a list beside it. Init loads each server into folder records and tree nodes. A node
 * carries the key and server number by which recordOf finds its record, and with it the rights
 * that decide what the menus offer. selectFolder remembers the path, sets the commands and refills
 * the list. Edits go to the database through a FolderEditor first and change records and labels
 * after that, while moves are kept in memory until Cleanup writes the order. The flags
 * m_settingText and m_editing tell the program's own label changes from the user's, so they must
 * be set around each such change.
 */
#include "client/navigator/navigator.h"

#include "client/data/datamap.h"
#include "client/data/objectlist.h"
#include "client/data/sessions.h"
#include "client/document/docconst.h"
#include "client/document/formkinds.h"
#include "client/navigator/navtexts.h"
#include "shared/appicons.h"
#include "shared/msgbox.h"
#include "shared/settings.h"
#include "shared/uistrings.h"

#include <QtCore/QScopeGuard>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QAbstractItemDelegate>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QInputDialog>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMenu>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QStyle>
#include <QtWidgets/QTreeWidget>

namespace qel::nav {

namespace {

// The key leads to the node through m_nodes and to the record through m_folders. A root node has a
// key too, but its record is looked up by ServerRole.
constexpr int KeyRole = Qt::UserRole;          // a node's key; a sub-folder item's node key
constexpr int ServerRole = Qt::UserRole + 1;   // a node's server
// Read this before the other list roles: addListItem stores either a key or an index, depending on
// the kind.
constexpr int KindRole = Qt::UserRole + 2;     // a list item's ListKind
// Holds good until the next clearList, which empties the items and m_shortcuts together.
constexpr int IndexRole = Qt::UserRole + 3;    // a shortcut item's place in m_shortcuts

// Message-box styles of the navigator's questions and notices.
constexpr int32_t kNotice = 64;        // OK, information icon
constexpr int32_t kVerifyChange = 2;   // QELDataGlobals::Verify: may the row be changed
const QString kTitle = QStringLiteral("QEL");

// The separator of a node's path (setting LastNode).
const QString kPathSeparator = QStringLiteral("\\");

const QString kSettingLastNode = QStringLiteral("LastNode");
const QString kSettingSplit = QStringLiteral("NavSplit");


QString text(int id)
{
    return UIStrings::GetUIString(id);
}

// The panes are narrow by design: a name longer than its pane is cut at the
// edge, and every entry's tool tip shows its whole text.
class FolderNode : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    QVariant data(int column, int role) const override
    {
        // Worked out from the label at each request, so the tip follows a rename or a language
        // change without being stored.
        return role == Qt::ToolTipRole ? QVariant(text(column)) : QTreeWidgetItem::data(column, role);
    }
};

class ListEntry : public QListWidgetItem {
public:
    using QListWidgetItem::QListWidgetItem;
    QVariant data(int role) const override
    {
        // The same rule as for the tree's nodes: the tip is the present label, with nothing to
        // keep in step.
        return role == Qt::ToolTipRole ? QVariant(text()) : QListWidgetItem::data(role);
    }
};

QIcon folderIcon()
{
    return appicons::navItem(appicons::NavItem::Folder);
}

// A shortcut's picture by its image key: reports, documents (one sheet or
// several), lists.
QIcon iconOf(const QString& imageKey)
{
    // The key comes from listImageKey. A key not named here falls through to the list picture, so
    // a new kind still gets an icon.
    if (imageKey == QLatin1String("form_rpt"))
        return appicons::navItem(appicons::NavItem::Report);
    if (imageKey == QLatin1String("form_doc") || imageKey == QLatin1String("form_dsh"))
        return appicons::navItem(appicons::NavItem::Document);
    return appicons::navItem(appicons::NavItem::List);
}

// The tree and list menus: item number, text id (0 a separator).
constexpr std::pair<int, int> kTreeMenu[] = {
    {QELNavigator::ItemNewFolder, navtext::NewFolder}, {QELNavigator::ItemNewShortcut, navtext::NewShortcut},
    {50, 0}, {QELNavigator::ItemImport, navtext::Import}, {QELNavigator::ItemExport, navtext::Export}, {57, 0},
    {QELNavigator::ItemRename, navtext::Rename}, {QELNavigator::ItemDelete, navtext::Delete}, {80, 0},
    {QELNavigator::ItemProperties, navtext::Properties}};
// The numbers beside a 0 text belong to separators. createPopups makes no action for them, so
// treeAction and listAction answer null for 50 or 57.
constexpr std::pair<int, int> kListMenu[] = {
    {QELNavigator::ItemOpen, navtext::Open}, {QELNavigator::ItemOpenCopy, navtext::OpenCopy}, {20, 0},
    {QELNavigator::ItemNewFolder, navtext::NewFolder}, {QELNavigator::ItemNewShortcut, navtext::NewShortcut},
    {50, 0}, {QELNavigator::ItemExport, navtext::Export}, {57, 0}, {QELNavigator::ItemRename, navtext::Rename},
    {QELNavigator::ItemDelete, navtext::Delete}, {75, 0}, {QELNavigator::ItemFavourites, navtext::AddToFavourites},
    {85, 0}, {QELNavigator::ItemProperties, navtext::Properties}};

void enableItem(const std::map<int, QAction*>& actions, int item, bool on)
{
    // An item the menu does not have is passed over without an error; find is used because []
    // would add a null action.
    const auto it = actions.find(item);
    if (it != actions.end())
        it->second->setEnabled(on);
}

// "name" in double quotes after the question's text.
QString quoted(int textId, const QString& name, const QString& tail)
{
    // With the name Sales and the tail " ?" the result is the text followed by a space, "Sales" in
    // its quotes, and " ?".
    return text(textId) + QStringLiteral(" \"") + name + QLatin1Char('"') + tail;
}

}  // namespace

// --- the host's defaults ------------------------------------------------------------------------------------

NavigatorHost::~NavigatorHost() = default;

void NavigatorHost::addToLinkBar(const QString&, const QString&, const QString&) {}

// False tells addShortcut and showShortcutProperties that nothing changed, so they leave out the
// requery and the refill of the list.
bool NavigatorHost::editShortcut(int16_t, int32_t, int32_t, bool, bool)
{
    return false;
}

// With this answer Import keeps the tree as it is; a host that answers true causes a full rebuild.
bool NavigatorHost::importShortcuts(const ConnectionPtr&, const ds::ParamsPtr&)
{
    return false;
}

void NavigatorHost::exportRow(const ConnectionPtr&, const QString&, int32_t) {}

int32_t NavigatorHost::ask(const QString& prompt, int32_t style)
{
    return QELMsgBox(prompt, style, kTitle);
}

// The value is both the text first shown and the answer. It is replaced on OK and left alone on
// Cancel, so a caller must look at the result before using it.
bool NavigatorHost::askText(const QString& label, QString& value)
{
    bool ok = false;
    const QString answer = QInputDialog::getText(nullptr, kTitle, label, QLineEdit::Normal, value, &ok);
    if (ok)
        value = answer;
    return ok;
}

// --- the control ----------------------------------------------------------------------------------------------

QELNavigator::QELNavigator(NavigatorHost& host, QWidget* parent) : QWidget(parent), m_host(host)
{
    m_bug.Register(QStringLiteral("QELNavigator"));
    m_tree = new QTreeWidget;
    m_tree->setObjectName(QStringLiteral("TreeQEL"));
    m_tree->setHeaderHidden(true);
    // Long names scroll rather than being cut off.
    m_tree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // A stretched last section would override the resize mode set above. The tree has one column,
    // so its width would follow the pane and not the longest name.
    m_tree->header()->setStretchLastSection(false);
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    // With the triggers off, an edit starts from startTreeEdit alone, which notes the old label
    // and sets m_editing before the editor opens. An edit begun otherwise would be ignored by
    // onTreeItemChanged.
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list = new QListWidget;
    m_list->setObjectName(QStringLiteral("TreeList"));
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_split = new QSplitter(Qt::Horizontal);
    m_split->addWidget(m_tree);
    m_split->addWidget(m_list);
    m_split->setHandleWidth(3);
    m_split->setChildrenCollapsible(false);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 1, 0, 0);
    layout->addWidget(m_split);

    // The splitter's place as a share of the width (setting NavSplit, percent).
    const int share = std::clamp(int(QELSettings::instance().Value(kSettingSplit, Variant(50)).toDouble()), 10, 90);
    // The clamp holds both factors between 10 and 90: a stored 95 gives 90 and 10, a stored 0
    // gives 10 and 90. Without a setting the panes share the width evenly.
    m_split->setStretchFactor(0, share);
    m_split->setStretchFactor(1, 100 - share);
    // Read before Init, because loadServer compares the path of each node it adds with this one to
    // find the folder to select again.
    m_lastNodePath = QELSettings::instance().Value(kSettingLastNode, Variant(QString()));

    m_treeMenu = new QMenu(this);
    m_listMenu = new QMenu(this);
    // exec returns when the menu has closed, so the slot of the chosen item has already run by
    // then and may have changed the tree or the list.
    m_menuRunner = [](QMenu* menu, const QPoint& at) { menu->exec(at); };

    m_tree->installEventFilter(this);
    m_list->installEventFilter(this);
    // Mouse events of an item view arrive at its viewport, keys and focus changes at the view
    // itself. The list needs both filters: the double-click comes through this one.
    m_list->viewport()->installEventFilter(this);

    // Wraps a slot's body in a Proc frame with LocalTop, so that each signal from Qt enters the
    // navigator through a named frame. The name is kept as a pointer, not copied, so it has to be
    // a string literal or live as long as the connection.
    auto localTop = [this](const char* name, auto body) {
        return [this, name, body](auto&&... args) {
            Proc p(m_bug, QStringLiteral("QELNavigator.") + QLatin1String(name), Proc::LocalTop);
            p.run([&] { body(args...); });
        };
    };
    // Follows the current node and not the mouse, so a move by keyboard or by setCurrentItem
    // selects the folder as well. The node can be null, for instance when the tree is emptied.
    connect(m_tree, &QTreeWidget::currentItemChanged, this,
            localTop("TreeQEL_NodeClick", [this](QTreeWidgetItem* current, QTreeWidgetItem*) {
                if (current && !m_settingText)
                    selectFolder(current);
            }));
    // The open state is kept in the record, from which loadServer reads it when it builds the
    // nodes.
    connect(m_tree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* node) {
        if (const TreeObjectPtr r = recordOf(node))
            r->Expanded = true;
    });
    connect(m_tree, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* node) {
        if (const TreeObjectPtr r = recordOf(node))
            r->Expanded = false;
    });
    connect(m_tree, &QTreeWidget::customContextMenuRequested, this,
            localTop("TreeQEL_MouseUp", [this](const QPoint& pos) { treeContextMenu(pos); }));
    connect(m_list, &QListWidget::customContextMenuRequested, this,
            localTop("TreeList_MouseUp", [this](const QPoint& pos) { listContextMenu(pos); }));
    connect(m_list, &QListWidget::itemClicked, this, [](QListWidgetItem* item) {
        // Export with a list entry selected writes a shortcut and does nothing for a sub-folder,
        // so the command is enabled to match the entry clicked.
        if (item->data(KindRole).toInt() == Shortcut)
            QELCommands::instance().Enable(navcmd::Export, true);
        else
            QELCommands::instance().Disable(navcmd::Export);
    });
    // Qt sends this signal for changes of icon, flags and data too, and for labels the program
    // sets. onTreeItemChanged lets through those made while m_editing is set and m_settingText is
    // not.
    connect(m_tree, &QTreeWidget::itemChanged, this,
            localTop("TreeQEL_AfterLabelEdit", [this](QTreeWidgetItem* node, int) { onTreeItemChanged(node); }));
    connect(m_list, &QListWidget::itemChanged, this,
            localTop("TreeList_AfterLabelEdit", [this](QListWidgetItem* item) { onListItemChanged(item); }));
    // Ends the edit also when the user cancels it and no itemChanged follows. On a commit the
    // delegate hands over the data before it closes the editor, so the change handlers still find
    // m_editing set.
    auto editEnded = [this](QWidget*, QAbstractItemDelegate::EndEditHint) { m_editing = false; };
    connect(m_tree->itemDelegate(), &QAbstractItemDelegate::closeEditor, this, editEnded);
    connect(m_list->itemDelegate(), &QAbstractItemDelegate::closeEditor, this, editEnded);
    connect(m_split, &QSplitter::splitterMoved, this, [this](int, int) {
        const QList<int> sizes = m_split->sizes();
        // Panes of 150 and 450 pixels make a total of 600 and store 25. A total of 0 stores
        // nothing, which also avoids a division by zero.
        const int total = sizes.value(0) + sizes.value(1);
        if (total > 0)
            QELSettings::instance().setValue(kSettingSplit, Variant(qRound(100.0 * sizes.value(0) / total)));
    });
    createPopups();
}

QELNavigator::~QELNavigator()
{
    // An exception that leaves a destructor ends the program, so whatever Cleanup still throws is
    // reported here and goes no further.
    try {
        Cleanup();
    } catch (...) {
        reportIgnoredError();
    }
}

// Null for a number the menu does not have, separators included.
QAction* QELNavigator::treeAction(int item) const
{
    const auto it = m_treeActions.find(item);
    return it == m_treeActions.end() ? nullptr : it->second;
}

QAction* QELNavigator::listAction(int item) const
{
    const auto it = m_listActions.find(item);
    return it == m_listActions.end() ? nullptr : it->second;
}

// Static data decides the picture: a form kind without an entry in the table gets the list
// picture.
QString QELNavigator::listImageKey(int32_t formKind)
{
    const doc::FormKindInfo* kind = doc::formKindInfo(formKind);
    return QLatin1String(kind ? kind->listImage : "form_list");
}

QString QELNavigator::favouriteImageKey(int32_t formKind)
{
    const doc::FormKindInfo* kind = doc::formKindInfo(formKind);
    return QLatin1String(kind ? kind->favouriteImage : "form_list");
}

// --- building and cleaning up ---------------------------------------------------------------------------------

void QELNavigator::Init()
{
    Proc p(m_bug, QStringLiteral("QELNavigator.Init"));
    p.run([&] {
        QELCommands& commands = QELCommands::instance();
        // Drawn once and kept: Import calls Init a second time, and the navigator then goes on
        // under the same number.
        if (m_targetId == 0)
            m_targetId = commands.tID();
        commands.AddTarget(navcmd::Refresh, *this);
        commands.AddTarget(navcmd::FormProps, *this);
        // Has to be empty before the servers load, since a node of an earlier build no longer
        // exists. loadServer sets it when a path matches.
        m_reselect = nullptr;
        // Every label, icon and flag set on a new node would send itemChanged. The block also
        // stops a folder from being selected while the tree is half built.
        QSignalBlocker block(m_tree);
        for (int16_t n = 1; n <= Sessions::count(); ++n)
            p.step([&] { loadServer(n); });
        block.unblock();

        // The first root is the fallback when no loaded node has the remembered path. With no
        // server connected there is no node at all, and the selection is skipped.
        QTreeWidgetItem* first = m_tree->topLevelItem(0);
        QTreeWidgetItem* chosen = m_reselect ? m_reselect : first;
        if (chosen) {
            // The signal from setCurrentItem is held back and selectFolder called directly. The
            // list is then filled once, whether or not the chosen node was current already.
            m_settingText = true;
            m_tree->setCurrentItem(chosen);
            m_settingText = false;
            selectFolder(chosen);
        }
        setCaptions();
        p.RaiseShutdownError();
    });
}

void QELNavigator::loadServer(int16_t serverId)
{
    const DataGlobalsPtr session = Sessions::item(serverId);
    const ConnectionPtr c = session ? session->QELConnect() : nullptr;
    // A server without a session or connection gets neither a root node nor an entry in m_servers,
    // and the other servers load as usual.
    if (!c)
        return;
    std::vector<RightsRow> rows = readRightsRows(*c);
    // Numbers given here count as a change of order, so Cleanup writes the whole order even if the
    // user moves nothing.
    if (numberAndSave(*c, rows))
        m_orderChanged = true;
    const std::vector<FolderRow> folderRows = readFolderRows(*c);

    const QStringList names = QELDataMap::instance().SrvName();
    // Server numbers start at 1 and the name list at 0, so server 1 takes names[0]. A number past
    // the end of the list gives an empty name and falls back to the session's.
    QString display = serverId <= names.size() ? names[serverId - 1] : QString();
    if (display.isEmpty())
        display = session->DispName();
    const QString rootText = QStringLiteral("QEL (") + display + QLatin1Char(')');
    const ServerTree tree = placeFolders(m_folders, serverId, rows, folderRows, rootText);
    // recordOf finds a root's record in this map by the server number, and saveOrder walks the
    // same map to know which servers to write.
    m_servers[serverId] = {tree.root, display};

    QTreeWidgetItem* root = addNode(nullptr, rootNodeKey(serverId), rootText, serverId);
    root->setExpanded(true);
    const int language = UIStrings::UILanguage();
    // Works in one pass because parents come before their children: the parent's node is already
    // in m_nodes. A folder whose parent has no node is left out, and so is everything below it.
    for (const PlacedNode& placed : tree.nodes) {
        QTreeWidgetItem* parent = m_nodes.value(placed.parentKey);
        if (!parent)
            continue;
        QTreeWidgetItem* node = addNode(parent, placed.record->Key, placed.record->LanguageText(language), serverId);
        if (placed.record->Expanded)
            node->setExpanded(true);
        // The path is made of labels in the present language and compared without regard to case.
        // If two folders have the same path, the one added last is selected.
        if (!m_lastNodePath.isEmpty() && nodePath(node).compare(m_lastNodePath, Qt::CaseInsensitive) == 0)
            m_reselect = node;
    }
}

QTreeWidgetItem* QELNavigator::addNode(QTreeWidgetItem* parent, const QString& key, const QString& label,
                                       int16_t serverId)
{
    // The constructor hands the node to its parent or to the tree, which deletes it later. m_nodes
    // holds plain pointers that own nothing.
    QTreeWidgetItem* node = parent ? new FolderNode(parent) : new FolderNode(m_tree);
    node->setText(0, label);
    node->setIcon(0, folderIcon());
    // editItem opens no editor on a node without this flag; the rights are checked elsewhere,
    // before the edit starts.
    node->setFlags(node->flags() | Qt::ItemIsEditable);
    node->setData(0, KeyRole, key);
    node->setData(0, ServerRole, int(serverId));
    // An entry must be removed whenever its node is deleted, as deleteFolder and Cleanup do, or
    // the map would hand out a dangling pointer.
    m_nodes.insert(key, node);
    return node;
}

void QELNavigator::Cleanup()
{
    Proc p(m_bug, QStringLiteral("QELNavigator.Cleanup"));
    p.setErrorAction(action::GoOn);
    p.run([&] {
        // Done first, so that no command reaches the navigator while its nodes and records are
        // being taken down.
        p.step([&] { QELCommands::instance().RemoveTargets(*this); });
        p.step([&] {
            // Must come before the clearing below: saveOrder walks m_servers and reads the order
            // from m_folders, and both are empty afterwards.
            if (m_orderChanged)
                saveOrder();
        });
        // Emptying the tree can change the current node; without the flag that would select a
        // folder in the middle of the clearing.
        m_settingText = true;
        clearList();
        // The pointers go before the items they point to, so the map at no time refers to deleted
        // nodes.
        m_nodes.clear();
        m_tree->clear();
        m_settingText = false;
        m_folders.Clear();
        m_servers.clear();
        m_reselect = nullptr;
    });
}

void QELNavigator::saveOrder()
{
    // A server whose connection is gone is passed over, because editorOf would raise an error and
    // keep the remaining servers from being written.
    for (const auto& [serverId, state] : m_servers) {
        Q_UNUSED(state);
        if (connectionOf(serverId))
            editorOf(serverId).saveOrder(m_folders, serverId);
    }
    // An exception from a save leaves the method earlier, so the flag then stays set.
    m_orderChanged = false;
}

void QELNavigator::ChangeTreeLanguage()
{
    Proc p(m_bug, QStringLiteral("QELNavigator.ChangeTreeLanguage"));
    p.run([&] {
        const int language = UIStrings::UILanguage();
        // Each setText below sends itemChanged, which must not be taken for a rename by the user.
        m_settingText = true;
        for (auto it = m_nodes.cbegin(); it != m_nodes.cend(); ++it)
            if (const TreeObjectPtr r = recordOf(it.value()))
                it.value()->setText(0, r->LanguageText(language));
        m_settingText = false;
        // The list's sub-folder labels are copies of the node labels, and the stored path is made
        // of them. Selecting the folder again brings both into the new language.
        if (QTreeWidgetItem* node = selectedNode())
            selectFolder(node);
        setCaptions();
        p.RaiseShutdownError();
    });
}

void QELNavigator::createPopups()
{
    // Builds one menu from its table. An action starts without a text, since setCaptions supplies
    // it here and again after each change of language.
    auto build = [this](QMenu* menu, std::map<int, QAction*>& actions, const auto& table, bool inTree) {
        for (const auto& [item, textId] : table) {
            if (textId == 0) {
                menu->addSeparator();
                continue;
            }
            QAction* a = menu->addAction(QString());
            actions[item] = a;
            // A plain copy for the lambda to hold: before C++20 a structured binding cannot be
            // captured.
            const int chosen = item;
            connect(a, &QAction::triggered, this, [this, chosen, inTree] {
                Proc p(m_bug, inTree ? QStringLiteral("QELNavigator.treeMenu_Click") : QStringLiteral("QELNavigator.listMenu_Click"),
                       Proc::LocalTop);
                p.run([&] {
                    if (inTree)
                        treeMenuChosen(chosen);
                    else
                        listMenuChosen(chosen);
                });
            });
        }
    };
    build(m_treeMenu, m_treeActions, kTreeMenu, true);
    build(m_listMenu, m_listActions, kListMenu, false);
    m_listMenu->setDefaultAction(m_listActions[ItemOpen]);
    // Comes last because it needs the actions of both menus.
    setCaptions();
}

void QELNavigator::setCaptions()
{
    // Relies on createPopups having made an action for each entry with a text. For a missing one,
    // [] would insert a null pointer that is then called through.
    for (const auto& [item, textId] : kTreeMenu)
        if (textId != 0)
            m_treeActions[item]->setText(text(textId));
    for (const auto& [item, textId] : kListMenu)
        if (textId != 0)
            m_listActions[item]->setText(text(textId));
}

// --- nodes and items --------------------------------------------------------------------------------------------

TreeObjectPtr QELNavigator::recordOf(QTreeWidgetItem* node) const
{
    if (!node)
        return nullptr;
    const QString key = node->data(0, KeyRole).toString();
    // A node without a parent is a server's root, whose record is held with the server. Nodes
    // below it are looked up in m_folders by key; for these the result depends on the record still
    // being there.
    if (!node->parent()) {
        const auto it = m_servers.find(int16_t(node->data(0, ServerRole).toInt()));
        return it == m_servers.end() ? nullptr : it->second.root;
    }
    return m_folders.Item(key);
}

TreeObjectPtr QELNavigator::parentRecordOf(QTreeWidgetItem* node) const
{
    // A root has no parent node, so it gives null, which the callers take as "may not be renamed
    // or deleted".
    return node ? recordOf(node->parent()) : nullptr;
}

QTreeWidgetItem* QELNavigator::rootOf(QTreeWidgetItem* node) const
{
    while (node && node->parent())
        node = node->parent();
    return node;
}

int16_t QELNavigator::serverOf(QTreeWidgetItem* node) const
{
    // 0 for no node; it cannot be mistaken for a server, since their numbers start at 1.
    return node ? int16_t(node->data(0, ServerRole).toInt()) : 0;
}

ConnectionPtr QELNavigator::connectionOf(int16_t serverId) const
{
    const DataGlobalsPtr session = Sessions::item(serverId);
    return session ? session->QELConnect() : nullptr;
}

FolderEditor QELNavigator::editorOf(int16_t serverId) const
{
    ConnectionPtr c = connectionOf(serverId);
    // Raises an error and does not answer an empty editor, so callers can use the result at once.
    // Where a lost connection is to be passed over, connectionOf is asked first.
    if (!c)
        qel::raise(err::ObjectVariableNotSet, QStringLiteral("QELNavigator"));
    // The editor shares ownership of the connection, which therefore lives at least as long as the
    // editor does.
    return FolderEditor(std::move(c));
}

FormObjectPtr QELNavigator::shortcutOf(QListWidgetItem* item) const
{
    if (!item || item->data(KindRole).toInt() != Shortcut)
        return nullptr;
    const int i = item->data(IndexRole).toInt();
    // The bounds are tested so that an index without a matching entry in m_shortcuts gives null,
    // as a sub-folder entry does.
    return i >= 0 && size_t(i) < m_shortcuts.size() ? m_shortcuts[size_t(i)] : nullptr;
}

// Walks up to the root and puts each label in front, giving for example QEL (Main)\Sales\Orders.
// The separator is not escaped, so the result serves for comparing whole paths and not for
// splitting them.
QString QELNavigator::nodePath(QTreeWidgetItem* node)
{
    QStringList parts;
    for (; node; node = node->parent())
        parts.prepend(node->text(0));
    return parts.join(kPathSeparator);
}

QTreeWidgetItem* QELNavigator::selectedNode() const
{
    return m_tree->currentItem();
}

QListWidgetItem* QELNavigator::selectedItem() const
{
    // Asks for the selection and not the current item, since listContextMenu clears just the
    // selection when the empty area is clicked.
    const QList<QListWidgetItem*> chosen = m_list->selectedItems();
    return chosen.isEmpty() ? nullptr : chosen.front();
}

// --- folder selection and the list ---------------------------------------------------------------------------

void QELNavigator::selectFolder(QTreeWidgetItem* node)
{
    if (!node || m_inSelection)
        return;   // a selection runs already: it fills the list
    // Guards against a second selection started from within this one, for example by a signal
    // during the refill.
    m_inSelection = true;
    // The destructor clears the flag on every way out. If an exception left it set, no folder
    // could be selected again.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{m_inSelection};

    // The folder's path for the next start; the logon's last data source
    // stays as the logon wrote it.
    QELSettings::instance().setValue(kSettingLastNode, Variant(nodePath(node)));
    m_lastNodePath = nodePath(node);
    const TreeObjectPtr record = recordOf(node);
    // Importing into a folder can make both shortcuts and sub-folders, so both rights are asked
    // for, as in Import itself.
    EnableCommands(record && record->rights.createShortcut && record->rights.createFolder, false);
    // Comes after EnableCommands, which may turn Export on because of the rights. What counts in
    // the end is whether the node is a folder or a server's root.
    setExportEnabled(node->parent() != nullptr);
    fillList(node);
}

void QELNavigator::setExportEnabled(bool on)
{
    // The command and the item of the tree's menu are set together so that they show the same
    // state.
    if (on)
        QELCommands::instance().Enable(navcmd::Export, true);
    else
        QELCommands::instance().Disable(navcmd::Export);
    enableItem(m_treeActions, ItemExport, on);
}

void QELNavigator::clearList()
{
    // Keeps the list's signals from reaching the navigator while entries and m_shortcuts are out
    // of step.
    const QSignalBlocker block(m_list);
    m_list->clear();
    m_shortcuts.clear();
}

QListWidgetItem* QELNavigator::addListItem(const QIcon& icon, const QString& label, ListKind kind, const QVariant& tag)
{
    // The constructor appends the entry to the list, which then owns it. The setters below would
    // send itemChanged, so callers block the list's signals first.
    QListWidgetItem* item = new ListEntry(icon, label, m_list);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    item->setData(KindRole, int(kind));
    item->setData(kind == SubFolder ? KeyRole : IndexRole, tag);
    return item;
}

void QELNavigator::fillList(QTreeWidgetItem* node)
{
    clearList();
    const QSignalBlocker block(m_list);
    // Sub-folders are copied from the tree's nodes in their present order, not read from the
    // database. A change in the tree shows here after the next fill.
    for (int i = 0; i < node->childCount(); ++i) {
        QTreeWidgetItem* child = node->child(i);
        addListItem(folderIcon(), child->text(0), SubFolder, child->data(0, KeyRole));
    }
    const TreeObjectPtr record = recordOf(node);
    if (!node->parent() || !record || record->ID == 0)
        return;   // the top level holds folders only
    const DataGlobalsPtr session = Sessions::item(record->serverID);
    if (!session)
        return;
    // An ordinary selection uses what the session already holds. The flag is set by the refresh
    // command and after a deletion, where old rows would otherwise still be shown.
    if (m_requeryOnClick)
        session->Requery(systable::All);
    const auto descriptors = std::dynamic_pointer_cast<ObjectList>(session->GetCollection(4, record->ID));
    if (!descriptors)
        return;
    for (const ObjectPtr& o : descriptors->items()) {
        const FormInfoPtr info = std::dynamic_pointer_cast<FormInfo>(o);
        if (!info)
            continue;
        FormObjectPtr form = FormObject::ofShortcut(info, record->serverID);
        // The size before the push below is the index the form is about to get: the first shortcut
        // is stored under 0. The two lines must stay in this order and together.
        addListItem(iconOf(listImageKey(info->fType())), info->CaptionEx(), Shortcut, int(m_shortcuts.size()));
        m_shortcuts.push_back(form);
    }
}

void QELNavigator::openListItem(QListWidgetItem* item, bool furtherInstance)
{
    if (!item)
        return;
    if (const FormObjectPtr form = shortcutOf(item)) {
        m_host.openForm(form, furtherInstance);
        return;
    }
    const QString key = item->data(KeyRole).toString();
    if (QTreeWidgetItem* node = m_nodes.value(key)) {
        // setCurrentItem sends no signal for a node that is current already, so in that case the
        // folder has to be selected by hand.
        if (m_tree->currentItem() == node)
            selectFolder(node);
        else
            m_tree->setCurrentItem(node);   // selects the folder (currentItemChanged)
    }
}

// --- commands ----------------------------------------------------------------------------------------------------

void QELNavigator::EnableCommands(bool enabled, bool fromParent)
{
    QELCommands& commands = QELCommands::instance();
    QTreeWidgetItem* node = selectedNode();
    // Worked out from the tree's selection, which is the node prepareTreeMenu was called for, as
    // treeContextMenu makes it current first.
    const bool rootSelected = node && !node->parent();
    if (enabled && isFormActive) {
        commands.Enable(navcmd::Import, true);
        commands.Enable(navcmd::Export, true);
        enableItem(m_treeActions, ItemImport, true);
        // Callers that pass false set the menus' export items themselves, and changing them here
        // would disturb that.
        if (fromParent) {
            enableItem(m_listActions, ItemExport, true);
            enableItem(m_treeActions, ItemExport, true);
        }
        // Placed after the lines that turn Export on, because it has to win over them: a server's
        // root has no folder row to export.
        if (rootSelected) {
            commands.Disable(navcmd::Export);
            enableItem(m_treeActions, ItemExport, false);
        }
        for (const char* other : {"cmdViewAsDoc", "cmdEditFindLocal", "cmdEditFindNextLocal", "cmdEditSelectAll",
                                  "cmdViewNavigator"})
            commands.Disable(QLatin1String(other));
        return;
    }
    commands.Enable(QStringLiteral("cmdEditSelectAll"), true);
    commands.Enable(QStringLiteral("cmdViewNavigator"), true);
    // Commands are shared with the rest of the program, so Import and Export are left alone unless
    // isFormActive is set. The navigator's own menu items are switched off either way.
    if (isFormActive)
        commands.Disable(navcmd::Import);
    enableItem(m_treeActions, ItemImport, false);
    if (fromParent) {
        enableItem(m_listActions, ItemExport, false);
        enableItem(m_treeActions, ItemExport, false);
        if (isFormActive)
            commands.Disable(navcmd::Export);
    }
}

bool QELNavigator::Execute(const QString& command, Args&)
{
    Proc p(m_bug, QStringLiteral("QELNavigator.IQELCommands_Execute"), Proc::LocalTop);
    return p.run(false, [&] {
        if (command.compare(navcmd::Refresh, Qt::CaseInsensitive) == 0) {
            // The refill below deletes every entry and with it the selection, so the place is
            // remembered as a row number.
            const int row = selectedItem() ? m_list->row(selectedItem()) : -1;
            m_requeryOnClick = true;
            // Set back on every way out. If the flag stayed on, each later click on a folder would
            // read the tables again.
            struct Reset {
                bool& flag;
                ~Reset() { flag = false; }
            } reset{m_requeryOnClick};
            if (QTreeWidgetItem* node = selectedNode())
                selectFolder(node);
            p.RaiseShutdownError();
            // The list can be shorter after the refresh; a row past its end is not selected.
            if (row >= 0 && row < m_list->count())
                m_list->setCurrentRow(row);
            return true;
        }
        if (command.compare(navcmd::FormProps, Qt::CaseInsensitive) == 0) {
            // Needs the focus in the list, as the properties are those of the selected shortcut.
            // The answer is false whether or not the dialog was shown.
            if (m_listHasFocus && isFormActive)
                showShortcutProperties();
            return false;
        }
        return false;
    });
}

void QELNavigator::Import()
{
    Proc p(m_bug, QStringLiteral("QELNavigator.Import"));
    p.run([&] {
        m_tree->setFocus();
        QTreeWidgetItem* node = selectedNode();
        const TreeObjectPtr record = recordOf(node);
        if (!record)
            return;
        // Raises an error when either right is missing, before the host is asked to do anything.
        requireRight(record->rights.createShortcut && record->rights.createFolder, navtext::NoRightCreateShortcut);
        const ConnectionPtr c = connectionOf(record->serverID);
        if (!c)
            return;
        ds::ParamsPtr params = ds::IQELParamsImpl::create();
        params->setItem(QStringLiteral("QELTreeID"), Variant(record->ID));
        m_lastNodePath = nodePath(node);
        if (m_host.importShortcuts(c, params)) {
            const QString path = m_lastNodePath;
            // Deletes every node, so node is dangling from here on and only the copied path is
            // used. Init finds the same folder again by that path, which is why it is put back
            // first.
            Cleanup();
            m_lastNodePath = path;
            Init();
        }
    });
}

void QELNavigator::Export()
{
    Proc p(m_bug, QStringLiteral("QELNavigator.Export"));
    p.run([&] {
        // While m_exportFolder is set the list's selection is treated as empty, and the selected
        // folder is exported.
        if (QListWidgetItem* item = m_exportFolder ? nullptr : selectedItem()) {
            if (const FormObjectPtr form = shortcutOf(item))
                if (const ConnectionPtr c = connectionOf(form->serverID))
                    m_host.exportRow(c, QStringLiteral("QELShortcut"), form->ShID);
            // A selected sub-folder entry ends here too, without exporting anything: the folder
            // chosen in the tree is not taken in its place.
            return;
        }
        const TreeObjectPtr record = recordOf(selectedNode());
        // The top level has ID 0 and no row of its own.
        if (record && record->ID != 0)
            if (const ConnectionPtr c = connectionOf(record->serverID))
                m_host.exportRow(c, QStringLiteral("QELTree"), record->ID);
    });
}

// --- editing ---------------------------------------------------------------------------------------------------------

void QELNavigator::addFolder(bool inTree)
{
    QTreeWidgetItem* parent = selectedNode();
    const TreeObjectPtr parentRecord = recordOf(parent);
    if (!parent || !parentRecord)
        return;
    const int16_t serverId = serverOf(parent);
    const QString name = text(navtext::NewName);
    // The database comes first: if the right is missing or the write fails, the exception leaves
    // before any record or node has been made.
    const int32_t id = editorOf(serverId).createFolder(*parentRecord, name);

    // In the user's order after the parent's last sub-folder, else after the parent.
    QString after = parentRecord->Key;
    // With sub-folders A and B the new one goes after B, the place where its node appears. Without
    // any it follows the parent's own record.
    if (parent->childCount() > 0)
        after = parent->child(parent->childCount() - 1)->data(0, KeyRole).toString();
    auto record = std::make_shared<TreeObject>();
    record->Key = folderKey(id, serverId);
    record->ID = id;
    record->serverID = serverId;
    // The same rights as createFolder has just written, so the menus offer them without reading
    // the rows again.
    record->rights = FolderRights::all();
    record->NotQELNode = true;
    // Finnish is left out, as it is in the row that createFolder writes.
    for (int language : {lang::English, lang::Estonian, lang::Russian, lang::Latvian})
        record->setLanguageText(language, name);
    // If the record cannot be placed after the other one it goes to the end, because a node
    // without a record could be neither renamed nor deleted.
    if (!m_folders.AddAfter(record, record->Key, after))
        m_folders.Append(record, record->Key);

    QTreeWidgetItem* node;
    {
        const QSignalBlocker block(m_tree);
        node = addNode(parent, record->Key, record->LanguageText(UIStrings::UILanguage()), serverId);
    }
    if (inTree) {
        // Outside the blocked part on purpose: the signal selects the folder and empties the list
        // before the editor opens.
        m_tree->setCurrentItem(node);   // selects the new, empty folder
        startTreeEdit(node);
        return;
    }
    // The selected folder stays the parent, so the entry is appended without a refill. The block
    // ends with this method; the user finishes the edit later, and that change reaches
    // onListItemChanged.
    const QSignalBlocker block(m_list);
    QListWidgetItem* item = addListItem(folderIcon(), node->text(0), SubFolder, record->Key);
    m_list->setCurrentItem(item);
    m_list->scrollToItem(item);
    m_labelOldText = item->text();
    startListEdit(item);
}

void QELNavigator::startTreeEdit(QTreeWidgetItem* node)
{
    // In a hidden control no editor would open and nothing would clear m_editing, and eventFilter
    // ignores keys while it is set.
    if (!node || !isVisible())
        return;
    m_labelOldText = node->text(0);
    m_editing = true;
    m_tree->editItem(node);
}

void QELNavigator::startListEdit(QListWidgetItem* item)
{
    if (!item || !isVisible())
        return;
    const QString label = item->text();
    const qsizetype open = label.lastIndexOf(QLatin1Char('('));
    // Splits off a trailing part in brackets with the space before it: in "Invoices (5)" the
    // bracket is at 9, so the suffix is mid(8), " (5)". No bracket gives an empty suffix, and one
    // at position 0 makes the whole label the suffix. m_labelOldText is not set here, so callers
    // do that.
    m_labelSuffix = open < 0 ? QString() : label.mid(std::max<qsizetype>(open - 1, 0));
    m_editing = true;
    m_list->editItem(item);
}

void QELNavigator::onTreeItemChanged(QTreeWidgetItem* node)
{
    if (!m_editing || m_settingText)
        return;
    // Cleared before the rename, so that a further change of the label does not start a second
    // one.
    m_editing = false;
    const QString newText = node->text(0);
    bool stored = false;
    try {
        stored = renameFolder(node, newText);
    } catch (...) {
        // The editor has already put the new text on the node, so the old label is restored before
        // the error goes on to the Proc frame around the slot.
        m_settingText = true;
        node->setText(0, m_labelOldText);
        m_settingText = false;
        throw;
    }
    m_settingText = true;
    node->setText(0, stored ? newText : m_labelOldText);
    m_settingText = false;
}

void QELNavigator::onListItemChanged(QListWidgetItem* item)
{
    if (!m_editing || m_settingText)
        return;
    m_editing = false;
    // Starts as the old label, so that an exception or a refusal restores it; Restore holds a
    // reference and writes whatever the variable has at the end.
    QString shown = m_labelOldText;
    struct Restore {
        QELNavigator& n;
        QListWidgetItem* item;
        QString& shown;
        ~Restore()
        {
            n.m_settingText = true;
            item->setText(shown);
            n.m_settingText = false;
        }
    } restore{*this, item, shown};
    // Assigned when the rename has returned; if it throws, the assignment does not happen and the
    // old label remains.
    shown = renameListItem(item, m_labelOldText, item->text());
}

bool QELNavigator::renameFolder(QTreeWidgetItem* node, const QString& newText)
{
    const TreeObjectPtr record = recordOf(node);
    const TreeObjectPtr parent = parentRecordOf(node);
    // An empty name is refused here, and so is a server's root, which has no parent record.
    if (newText.isEmpty() || !record || !parent)
        return false;
    const int language = UIStrings::UILanguage();
    const QString untitled = text(navtext::NewName);
    if (!editorOf(serverOf(node)).renameFolder(*record, *parent, newText, language, untitled))
        return false;
    // The names in memory by the same rule as the stored ones.
    if (record->storedText(lang::English).compare(record->storedText(lang::Estonian), Qt::CaseInsensitive) == 0
        && record->storedText(lang::English).compare(untitled, Qt::CaseInsensitive) == 0) {
        // While English and Estonian both still have the text given to new folders, the names
        // count as one. Typing Sales then sets all five, Finnish included.
        for (int l : {lang::English, lang::Estonian, lang::Russian, lang::Latvian, lang::Finnish})
            record->setLanguageText(l, newText);
    } else if (!nameColumn(language).isEmpty()) {
        // Names already set apart change one by one: once the English name is Sales, a rename
        // under Latvian changes the Latvian name alone.
        record->setLanguageText(language, newText);
    }
    m_settingText = true;
    node->setText(0, record->LanguageText(language));
    m_settingText = false;
    return true;
}

// Answers the label the entry is to show: the old one whenever nothing was stored, so the caller
// need not tell the reasons apart.
QString QELNavigator::renameListItem(QListWidgetItem* item, const QString& oldText, const QString& newText)
{
    if (!item || newText.isEmpty())
        return oldText;
    if (const FormObjectPtr form = shortcutOf(item)) {
        QString name = newText.trimmed();
        // The suffix is not part of the name. With the suffix " (5)", typing "Bills (5)" or just
        // "Bills" both store "Bills" and show "Bills (5)".
        if (!m_labelSuffix.isEmpty() && name.endsWith(m_labelSuffix.trimmed(), Qt::CaseInsensitive))
            name = name.left(name.size() - m_labelSuffix.trimmed().size()).trimmed();
        const TreeObjectPtr folder = recordOf(selectedNode());
        if (!folder || name.isEmpty())
            return oldText;
        std::optional<QString> lcNames;
        if (FormInfo::useLanguageCaptions() && form->FInfo) {
            form->FInfo->setCaptionEx(name);
            lcNames = form->FInfo->LCNames();
        }
        if (!editorOf(form->serverID).renameShortcut(*folder, form->ShID, form->IsSystemSC, name, lcNames))
            return oldText;
        form->Name = name;
        const QString shown = name + m_labelSuffix;
        m_labelSuffix.clear();
        return shown;
    }
    // For a sub-folder the work is done on its tree node, and the node's label is answered, so
    // both panes show the same name.
    QTreeWidgetItem* node = m_nodes.value(item->data(KeyRole).toString());
    if (!node)
        return oldText;
    if (!renameFolder(node, newText))
        return oldText;
    return node->text(0);
}

void QELNavigator::deleteFolder(bool inTree)
{
    QTreeWidgetItem* node = selectedNode();
    QString name = node ? node->text(0) : QString();
    // From the list the selected entry is the folder to delete, and the folder selected in the
    // tree is its parent. From the tree the selected folder itself goes.
    if (!inTree) {
        QListWidgetItem* item = selectedItem();
        if (!item || item->data(KindRole).toInt() != SubFolder)
            return;
        node = m_nodes.value(item->data(KeyRole).toString());
        name = item->text();
    }
    const TreeObjectPtr record = recordOf(node);
    const TreeObjectPtr parent = parentRecordOf(node);
    if (!node || !node->parent() || !record || !parent)
        return;
    FolderEditor editor = editorOf(serverOf(node));
    // Both rights are tested before the question, so the user is not asked to confirm something
    // that is then refused. The editor tests them once more when it deletes.
    requireRight(record->NotQELNode, navtext::SystemFolder);
    requireRight(parent->rights.deleteFolder, navtext::NoRightDeleteFolder);
    if (editor.folderHasContent(record->ID)) {
        m_host.ask(text(navtext::CannotDeleteFolder) + QStringLiteral(" \"") + name + QStringLiteral("\" ")
                       + text(navtext::FolderNotEmpty),
                   kNotice);
        return;
    }
    if (m_host.ask(quoted(navtext::AskDeleteFolder, name, QStringLiteral(" ?")), msgstyle::AskYesNo) != answer::Yes)
        return;
    // The folder can have been filled while the question was open. The editor then deletes
    // nothing, and the tree stays as it is.
    if (!editor.deleteFolder(*record, *parent))
        return;
    m_folders.Remove(record->Key);
    // Fetched now because node is gone a few lines further on.
    QTreeWidgetItem* parentNode = node->parent();
    {
        // Deleting the current node makes Qt choose another, and the signal for that would fill
        // the list too early.
        const QSignalBlocker block(m_tree);
        m_nodes.remove(record->Key);
        // Takes the node out of its parent as well. The key must leave m_nodes before this; record
        // is still valid, since the pointer held here keeps it alive.
        delete node;
        if (inTree)
            m_tree->setCurrentItem(parentNode);
    }
    // Fills the list once everything is in step. After a deletion from the list the selected
    // folder is unchanged and merely loses the entry.
    selectFolder(selectedNode());
}

void QELNavigator::deleteShortcut()
{
    QListWidgetItem* item = selectedItem();
    const FormObjectPtr form = shortcutOf(item);
    const TreeObjectPtr folder = recordOf(selectedNode());
    if (!form || !folder)
        return;
    FolderEditor editor = editorOf(form->serverID);
    requireRight(folder->rights.deleteShortcut, navtext::NoRightDeleteShortcut);
    requireRight(!form->IsSystemSC, navtext::SystemShortcut);
    if (m_host.ask(quoted(navtext::AskDeleteShortcut, item->text(), QStringLiteral(" ?")), msgstyle::AskYesNo) != answer::Yes)
        return;
    if (!editor.deleteShortcut(*folder, form->ShID, form->IsSystemSC))
        return;
    // Makes fillList read the tables again, since the session may still hold the deleted shortcut.
    m_requeryOnClick = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{m_requeryOnClick};
    selectFolder(selectedNode());
}

bool QELNavigator::moveFolder(bool up)
{
    QTreeWidgetItem* node = selectedNode();
    if (!node)
        return false;
    QTreeWidgetItem* parent = node->parent();
    const int count = parent ? parent->childCount() : m_tree->topLevelItemCount();
    const int index = parent ? parent->indexOfChild(node) : m_tree->indexOfTopLevelItem(node);
    const int other = up ? index - 1 : index + 1;
    // The first sibling cannot go up nor the last one down. A move stays among the children of one
    // parent.
    if (other < 0 || other >= count)
        return false;
    QTreeWidgetItem* sibling = parent ? parent->child(other) : m_tree->topLevelItem(other);
    // The user's order: the lower of the two goes right after the upper one.
    const TreeObjectPtr moved = recordOf(node);
    const TreeObjectPtr neighbour = recordOf(sibling);
    // Moving C up in A, B, C makes B the lower one: it is taken out and put back after C, which
    // gives A, C, B. Moving B down gives the same order, with B as the moved one.
    const TreeObjectPtr lower = up ? neighbour : moved;
    const TreeObjectPtr upper = up ? moved : neighbour;
    if (lower && upper && m_folders.indexOf(lower->Key) != 0 && m_folders.indexOf(upper->Key) != 0) {
        // Taken out first, because the same record goes back in under the same key.
        m_folders.Remove(lower->Key);
        m_folders.AddAfter(lower, lower->Key, upper->Key);
    }
    // Nothing is written yet: Cleanup sees the flag and saves the order of all servers at once.
    m_orderChanged = true;

    // The view forgets the open state of a node that is taken out, so it is noted here and set
    // again after the insertion.
    const bool expanded = node->isExpanded();
    const QSignalBlocker block(m_tree);
    if (parent) {
        parent->takeChild(index);
        // The index is right in both directions because the node has been taken out before: in A,
        // B, C moving A down leaves B, C, and inserting at 1 gives B, A, C.
        parent->insertChild(other, node);
    } else {
        m_tree->takeTopLevelItem(index);
        m_tree->insertTopLevelItem(other, node);
    }
    node->setExpanded(expanded);
    // Taking the node out moved the current item elsewhere. The signals are blocked, and the list
    // needs no refill because the same folder is selected again.
    m_tree->setCurrentItem(node);
    return true;
}

void QELNavigator::addShortcut()
{
    QTreeWidgetItem* node = selectedNode();
    const TreeObjectPtr folder = recordOf(node);
    if (!folder || folder->ID == 0)
        return;
    requireRight(folder->rights.createShortcut, navtext::NoRightCreateShortcut);
    // A selected shortcut serves as the model and its ID goes to the host; without one the ID
    // passed is 0.
    const FormObjectPtr model = shortcutOf(selectedItem());
    if (m_host.editShortcut(folder->serverID, folder->ID, model ? model->ShID : 0, true, false)) {
        // Must come before the folder is selected, or the list would be filled from the tables as
        // they were before the new row.
        if (const DataGlobalsPtr session = Sessions::item(folder->serverID))
            session->Requery(systable::All);
        selectFolder(node);
    }
}

void QELNavigator::showShortcutProperties()
{
    QListWidgetItem* item = selectedItem();
    const FormObjectPtr form = shortcutOf(item);
    const TreeObjectPtr folder = recordOf(selectedNode());
    if (!form || !folder)
        return;
    // Noted before the dialog, because a change refills the list and deletes item.
    const int row = m_list->row(item);
    // Read-only without the folder's right, or for a row the database marks
    // as a system component. A shortcut of the template (a "QEL" index) is
    // not locked: the dialog keeps its form, type and name and lets its
    // filter, order, report and default data change.
    const DataGlobalsPtr session = Sessions::item(form->serverID);
    const SDObjectPtr shortcuts = session ? session->GetTable(systable::Shortcuts, form->ShID) : nullptr;
    const ds::CachePtr shortcut = shortcuts ? shortcuts->Data() : nullptr;
    // The cursor must stand on the very row asked for; a missing row or an empty ID counts as not
    // found and leads to the locked dialog.
    const bool onRow = shortcut && !shortcut->isBOF() && !shortcut->isEOF()
                       && shortcut->Field(QStringLiteral("ID")).toLongOr(0) == form->ShID;
    // The order matters: Verify is reached only with onRow true, which implies a session and a
    // row.
    const bool locked = !folder->rights.setProperties || !onRow || !session->Verify(kVerifyChange, shortcut);
    if (m_host.editShortcut(form->serverID, folder->ID, form->ShID, false, locked) && !locked) {
        // Needs no test for a null session, since not being locked implies that there is one.
        session->Requery(systable::All);
        selectFolder(selectedNode());
        if (row < m_list->count())
            m_list->setCurrentRow(row);
    }
}

void QELNavigator::addToFavourites()
{
    QListWidgetItem* item = selectedItem();
    const FormObjectPtr form = shortcutOf(item);
    if (!form)
        return;
    QString description = item->text();
    // A cancelled question adds nothing. The shortcut's ID goes along as text, next to the picture
    // for its form kind.
    if (m_host.askText(text(navtext::Description), description))
        m_host.addToLinkBar(description, favouriteImageKey(form->How), QString::number(form->ShID));
}

// --- pop-up menus ---------------------------------------------------------------------------------------------------

void QELNavigator::prepareTreeMenu(QTreeWidgetItem* node)
{
    const TreeObjectPtr record = recordOf(node);
    const bool createFolder = record && record->rights.createFolder;
    // A null node has no record, so node->parent() is not reached for it. A server's root holds
    // folders only, hence the need for a parent.
    const bool createShortcut = record && record->rights.createShortcut && node->parent();
    enableItem(m_treeActions, ItemNewFolder, createFolder);
    enableItem(m_treeActions, ItemNewShortcut, createShortcut);
    // Sets the Import item and the commands, and may enable Export. The lines below settle Export
    // for this node, so they have to follow.
    EnableCommands(createFolder && createShortcut, false);
    enableItem(m_treeActions, ItemProperties, false);
    if (!node || !node->parent()) {
        for (int item : {ItemRename, ItemDelete, ItemExport})
            enableItem(m_treeActions, item, false);
        QELCommands::instance().Disable(navcmd::Export);
        return;
    }
    const TreeObjectPtr parent = parentRecordOf(node);
    const bool userFolder = record && record->NotQELNode;
    // Renaming and deleting go by the rights on the parent, not on the folder itself, the same
    // ones that treeMenuChosen and deleteFolder check.
    enableItem(m_treeActions, ItemRename, userFolder && parent && parent->rights.createFolder);
    enableItem(m_treeActions, ItemDelete, userFolder && parent && parent->rights.deleteFolder);
    enableItem(m_treeActions, ItemExport, true);
    QELCommands::instance().Enable(navcmd::Export, true);
}

void QELNavigator::prepareListMenu(QListWidgetItem* item)
{
    QTreeWidgetItem* node = selectedNode();
    const TreeObjectPtr folder = recordOf(node);
    const bool createFolder = folder && folder->rights.createFolder;
    const bool createShortcut = folder && folder->rights.createShortcut && node && node->parent();
    enableItem(m_listActions, ItemNewFolder, createFolder);
    enableItem(m_listActions, ItemNewShortcut, createShortcut);
    EnableCommands(createFolder && createShortcut, false);
    const auto set = [this](std::initializer_list<std::pair<int, bool>> states) {
        for (const auto& [i, on] : states)
            enableItem(m_listActions, i, on);
    };
    // Over the empty area the two items for new entries keep the state set above, as they act on
    // the selected folder; the rest have nothing to act on.
    if (!item) {
        set({{ItemOpen, false}, {ItemOpenCopy, false}, {ItemRename, false}, {ItemDelete, false},
             {ItemFavourites, false}, {ItemProperties, false}, {ItemExport, false}});
        QELCommands::instance().Disable(navcmd::Export);
        return;
    }
    if (const FormObjectPtr form = shortcutOf(item)) {
        // Either right is enough, as for renameShortcut. A system shortcut can be renamed just
        // when captions per language are in use, because its Name is not to be changed.
        const bool mayChange = folder && (folder->rights.setProperties || folder->rights.createShortcut);
        set({{ItemOpen, true}, {ItemOpenCopy, true}, {ItemExport, true}, {ItemFavourites, true},
             {ItemRename, mayChange && (FormInfo::useLanguageCaptions() || !form->IsSystemSC)},
             {ItemDelete, folder && folder->rights.deleteShortcut && !form->IsSystemSC},
             {ItemProperties, folder && folder->rights.setProperties}});
        QELCommands::instance().Enable(navcmd::Export, true);
        return;
    }
    // The entry's parent is the folder selected in the tree, so that folder's rights decide on
    // renaming and deleting.
    const TreeObjectPtr sub = m_folders.Item(item->data(KeyRole).toString());
    const bool userFolder = sub && sub->NotQELNode;
    set({{ItemOpen, true}, {ItemOpenCopy, false}, {ItemExport, false}, {ItemFavourites, false},
         {ItemProperties, false}, {ItemRename, userFolder && createFolder},
         {ItemDelete, userFolder && folder && folder->rights.deleteFolder}});
    QELCommands::instance().Disable(navcmd::Export);
}

void QELNavigator::treeContextMenu(const QPoint& pos)
{
    QTreeWidgetItem* node = m_tree->itemAt(pos);
    if (!node)
        return;
    // The node under the pointer becomes the selected one, so the items act
    // on the node whose rights they show.
    if (m_tree->currentItem() != node)
        m_tree->setCurrentItem(node);
    prepareTreeMenu(node);
    m_menuRunner(m_treeMenu, m_tree->viewport()->mapToGlobal(pos));
}

void QELNavigator::listContextMenu(const QPoint& pos)
{
    // Null over the empty area. Clearing the selection then matters: otherwise a new shortcut
    // would take the entry selected before as its model.
    QListWidgetItem* item = m_list->itemAt(pos);
    if (item)
        m_list->setCurrentItem(item);
    else
        m_list->clearSelection();
    prepareListMenu(item);
    m_menuRunner(m_listMenu, m_list->viewport()->mapToGlobal(pos));
}

void QELNavigator::treeMenuChosen(int item)
{
    QTreeWidgetItem* node = selectedNode();
    // False for a server's root, so the cases below that ask for it do nothing there even if their
    // item is enabled.
    const bool folderNode = node && node->parent() && recordOf(node);
    switch (item) {
    case ItemNewFolder:
        addFolder(true);
        break;
    case ItemNewShortcut:
        if (folderNode)
            addShortcut();
        break;
    case ItemRename:
        if (folderNode) {
            const TreeObjectPtr parent = parentRecordOf(node);
            // Both rights are checked before the editor opens, so a refusal comes before the user
            // has typed a name.
            requireRight(recordOf(node)->NotQELNode, navtext::SystemFolder);
            requireRight(parent && parent->rights.createFolder, navtext::NoRightChangeFolder);
            startTreeEdit(node);
        }
        break;
    case ItemDelete:
        if (folderNode)
            deleteFolder(true);
        break;
    case ItemImport:
        QELCommands::instance().Execute(navcmd::Import);
        break;
    case ItemExport: {
        // The tree's menu exports its folder, whatever the list has selected.
        m_exportFolder = true;
        // Set back even if the export throws; otherwise a later export from the list would write
        // the folder and not the shortcut.
        const auto back = qScopeGuard([this] { m_exportFolder = false; });
        QELCommands::instance().Execute(navcmd::Export);
        break;
    }
    default:
        break;
    }
}

void QELNavigator::listMenuChosen(int item)
{
    QListWidgetItem* chosen = selectedItem();
    switch (item) {
    case ItemOpen:
    case ItemOpenCopy:
        // The second argument matters for shortcuts alone; a sub-folder is simply selected in the
        // tree.
        openListItem(chosen, item == ItemOpenCopy);
        break;
    case ItemNewFolder:
        addFolder(false);
        break;
    case ItemNewShortcut:
        addShortcut();
        break;
    case ItemExport:
        QELCommands::instance().Execute(navcmd::Export);
        break;
    case ItemRename:
        if (chosen) {
            // Has to be set here: startListEdit does not do it, unlike startTreeEdit, and a failed
            // rename would put back the label of an earlier edit.
            m_labelOldText = chosen->text();
            startListEdit(chosen);
        }
        break;
    case ItemDelete:
        // An entry that is not a shortcut is a sub-folder. With nothing selected neither branch
        // runs.
        if (shortcutOf(chosen))
            deleteShortcut();
        else if (chosen)
            deleteFolder(false);
        break;
    case ItemFavourites:
        addToFavourites();
        break;
    case ItemProperties:
        showShortcutProperties();
        break;
    default:
        break;
    }
}

// --- keys and focus ------------------------------------------------------------------------------------------------

bool QELNavigator::eventFilter(QObject* watched, QEvent* event)
{
    // Only the events below are the navigator's: the others pass without a frame.
    const QEvent::Type kind = event->type();
    // A filter sees every event of the three widgets, paint and mouse moves included, so the cheap
    // test comes before the Proc frame is set up.
    if (kind != QEvent::FocusIn && kind != QEvent::FocusOut && kind != QEvent::MouseButtonDblClick
        && kind != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    bool consumed = false;
    Proc p(m_bug, QStringLiteral("QELNavigator.KeyDown"), Proc::LocalTop);
    p.setErrorAction(action::Quiet);
    p.run([&] {
        const QEvent::Type type = event->type();
        // Execute reads this flag to decide whether the properties command is meant for the list.
        if (watched == m_list && type == QEvent::FocusIn)
            m_listHasFocus = true;
        else if (watched == m_list && type == QEvent::FocusOut)
            m_listHasFocus = false;
        if (type == QEvent::MouseButtonDblClick && watched == m_list->viewport()) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (QListWidgetItem* item = m_list->itemAt(mouse->position().toPoint())) {
                // Opening a sub-folder refills the list and deletes item, so it is not touched
                // afterwards. The event is consumed to keep the list from handling it too.
                openListItem(item, mouse->modifiers().testFlag(Qt::ShiftModifier));
                consumed = true;
            }
            return;
        }
        // During an edit the keys belong to the editor: Enter must finish the name, not open the
        // entry.
        if (type != QEvent::KeyPress || m_editing)
            return;
        auto* key = static_cast<QKeyEvent*>(event);
        // The keypad flag is dropped so that Tab and the arrows are recognised wherever they are
        // pressed; Ctrl with a keypad arrow still moves a folder.
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        if (watched == m_tree) {
            if (key->key() == Qt::Key_Tab && mods == Qt::NoModifier) {
                m_list->setFocus();
                consumed = true;
            } else if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                // Enter does nothing in the tree, and the key is kept from the tree widget.
                consumed = true;
            } else if ((key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) && mods == Qt::ControlModifier) {
                // The key counts as handled even at the first or last place, so the tree does not
                // scroll or change its selection instead.
                moveFolder(key->key() == Qt::Key_Up);
                consumed = true;
            }
        } else if (watched == m_list) {
            if (key->key() == Qt::Key_Tab && mods == Qt::NoModifier) {
                m_tree->setFocus();
                consumed = true;
            } else if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                QListWidgetItem* item = selectedItem();
                // Has to be asked before opening, since opening a sub-folder deletes the entry.
                // For a sub-folder the key goes on to the list.
                consumed = shortcutOf(item) != nullptr;
                openListItem(item, mods.testFlag(Qt::ShiftModifier));
            }
        }
    });
    // True stops the event here. After an error consumed keeps the value it had by then, so an
    // event not yet handled still reaches its widget.
    return consumed || QWidget::eventFilter(watched, event);
}

}  // namespace qel::nav
