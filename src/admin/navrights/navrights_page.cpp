/*
 * Shows which folders and shortcuts of the navigator one user may reach and writes changes of his
 * rights through m_store. load() fills the user list and the tree; userChosen() sets
 * m_currentUser, and the show functions read the node states into m_infos and draw icons and boxes
 * from them. A click on Access or a right goes to the store first, then the page shows what the
 * store holds. m_loading silences the widgets' handlers while lists are rebuilt, so the rebuilding
 * code must call the show functions itself.
 */
#include "admin/navrights/navrights_page.h"

#include "admin/navrights/nav_icons.h"
#include "admin/shell/admin_database.h"
#include "admin/shell/admin_questions.h"
#include "admin/shell/admin_texts.h"
#include "platform/error.h"
#include "shared/msgbox.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QTreeWidgetItemIterator>
#include <QtWidgets/QVBoxLayout>

namespace qel::admin {

using namespace nav;

namespace {

// In the user list this role holds the user's id, in the tree the node's key as a string.
constexpr int kKeyRole = Qt::UserRole;
constexpr int kShowTreeText = 88;
constexpr int kShowShortcutsText = 89;
constexpr int kAccessText = 90;
// The five rights' captions, in the order of nav::kRights.
constexpr int kRightTexts[] = {91, 92, 93, 94, 95};
// Looked up by int(r), so the names must follow the values of Right just as kRightTexts does.
const char* const kRightNames[] = {"ChkBoxCrtFolder", "ChkBoxDelFolder", "ChkBoxCrtShCut", "ChkBoxDelShCut",
                                   "ChkBoxProperty"};

QCheckBox* box(QWidget* parent, const char* name)
{
    auto* b = new QCheckBox(parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

}  // namespace

NavRightsPage::NavRightsPage(AdminDatabase& db, QWidget* parent)
    : AdminPage(pagehears::CloseDatabase | pagehears::Users, parent), m_db(db), m_store(db)
{
    setObjectName(QStringLiteral("QELNavigProp"));
    m_users = new QTreeWidget(this);
    m_users->setObjectName(QStringLiteral("UsersListView"));
    m_users->setRootIsDecorated(false);
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("QELTree"));
    m_tree->setHeaderHidden(true);
    m_showTree = box(this, "ChkBoxShowTree");
    m_showShortcuts = box(this, "ChkBoxShowShCuts");
    m_access = box(this, "ChkBoxAccess");
    for (Right r : kRights)
        m_rights[std::size_t(r)] = box(this, kRightNames[int(r)]);

    auto* top = new QHBoxLayout;
    top->addWidget(m_showTree);
    top->addWidget(m_showShortcuts);
    top->addStretch(1);
    auto* boxes = new QGridLayout;
    boxes->addWidget(m_access, 0, 0);
    boxes->addWidget(rightBox(Right::MakeFolder), 0, 1);
    boxes->addWidget(rightBox(Right::DelFolder), 0, 2);
    boxes->addWidget(rightBox(Right::SetPrperty), 1, 0);
    boxes->addWidget(rightBox(Right::MakeShortC), 1, 1);
    boxes->addWidget(rightBox(Right::DelShortC), 1, 2);
    boxes->setColumnStretch(3, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(m_tree, 1);
    right->addLayout(boxes);
    auto* middle = new QHBoxLayout;
    middle->addWidget(m_users, 1);
    middle->addLayout(right, 3);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(middle, 1);

    connect(m_users, &QTreeWidget::currentItemChanged, this, [this] {
        if (!m_loading)
            userChosen();
    });
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this] {
        if (!m_loading)
            showBoxes();
    });
    connect(m_tree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* node) {
        if (m_loading || !m_currentUser)
            return;
        // One read of the user's rows serves the folder and its children. The folder goes first
        // because a shortcut takes its folder's access.
        const UserRows rows = m_store.rowsOf(*m_currentUser);
        showState(node, true, rows);
        for (int i = 0; i < node->childCount(); ++i)
            showState(node->child(i), true, rows);
    });
    connect(m_tree, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* node) {
        if (!m_loading && m_currentUser)
            showState(node, false);
    });
    for (QCheckBox* b : {m_showTree, m_showShortcuts})
        connect(b, &QCheckBox::clicked, this, [this] {
            if (m_loading)
                return;
            buildTree();
            showAllStates();
            showBoxes();
        });
    // setChecked() does not emit clicked, so showBoxes() can set these boxes without the shown
    // values being written back to the store as new rights.
    connect(m_access, &QCheckBox::clicked, this, [this](bool on) { accessClicked(on); });
    for (Right r : kRights)
        connect(rightBox(r), &QCheckBox::clicked, this, [this, r](bool on) { rightClicked(r, on); });
    setLanguage();
    showBoxes();
}

NavRightsPage::~NavRightsPage() = default;

// Renames the existing nodes in place without reordering them. buildTree() calls it too, so new
// nodes get the same texts as renamed ones, a shortcut's type suffix included.
void NavRightsPage::setLanguage()
{
    m_showTree->setText(adminText(kShowTreeText));
    m_showShortcuts->setText(adminText(kShowShortcutsText));
    m_access->setText(adminText(kAccessText));
    for (Right r : kRights)
        rightBox(r)->setText(adminText(kRightTexts[int(r)]));
    m_users->setHeaderLabels({adminText(admintext::TabUsers)});
    // The nodes' names in the program's language where the rows have them.
    const int language = AdminUIStrings::UILanguage();
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
        const QString key = keyOf(*it);
        if (isRoot(key)) {
            (*it)->setText(0, adminText(admintext::TabDatabase));
        } else if (isFolder(key)) {
            if (const FolderRow* f = m_store.folders().folder(idOf(key)))
                (*it)->setText(0, shownName(f->name, f->names, language));
        } else if (const auto s = m_store.shortcutsById().constFind(idOf(key)); s != m_store.shortcutsById().constEnd()) {
            const QString name = shownName(s->name, s->names, language);
            const int suffix = shortcutSuffixText(s->type);
            (*it)->setText(0, suffix ? name + QLatin1Char(' ') + adminText(suffix) : name);
        }
    }
}

QString NavRightsPage::keyOf(const QTreeWidgetItem* node)
{
    return node ? node->data(0, kKeyRole).toString() : QString();
}

// Searches the whole tree without regard to case and gives the first match. The pointer is good
// only until the next buildTree(), which clears the tree.
QTreeWidgetItem* NavRightsPage::node(const QString& key) const
{
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
        if (keyOf(*it).compare(key, Qt::CaseInsensitive) == 0)
            return *it;
    return nullptr;
}

// constFind keeps a mere question from adding a record for the user. The result points into
// m_infos, so use it before the records change.
const NodeInfo* NavRightsPage::state(const QString& key) const
{
    if (!m_currentUser)
        return nullptr;
    const auto it = m_infos.constFind(*m_currentUser);
    return it == m_infos.constEnd() ? nullptr : it->find(key);
}

// Unlike state(), this creates the record when the user has none; with no user chosen it is filed
// under 0.
NodeInfos& NavRightsPage::currentInfos()
{
    return m_infos[m_currentUser.value_or(0)];
}

// Resetting m_currentUser matters twice: buildTree() then takes all folders, and userChosen() at
// the end treats the first user as new. Were user 7 first before and after, a kept 7 would equal
// his id and no state would be read into the emptied m_infos.
void NavRightsPage::load()
{
    m_loading = true;
    m_infos.clear();
    m_currentUser.reset();
    m_users->clear();
    try {
        m_store.load();
    } catch (const Error& e) {
        tell(admintext::NavRightsUnread, e);
    }
    for (const NavRightsStore::User& u : m_store.users()) {
        auto* item = new QTreeWidgetItem(m_users, {u.name});
        item->setData(0, kKeyRole, u.id);
        m_infos.insert(u.id, NodeInfos());
    }
    m_showTree->setChecked(true);
    m_showShortcuts->setChecked(true);
    buildTree();
    if (m_users->topLevelItemCount() > 0)
        m_users->setCurrentItem(m_users->topLevelItem(0));
    m_loading = false;
    userChosen();
}

void NavRightsPage::release()
{
    m_store.release();
}

// Leaves the root expanded and chosen. The old items are deleted, so pointers to them must not be
// used afterwards, and the caller has to show states and boxes for the new ones.
void NavRightsPage::buildTree()
{
    // Put back at the end rather than set to false: called from load() it stays true until load()
    // has chosen its user, called from a box click it returns to false.
    const bool wasLoading = m_loading;
    m_loading = true;
    m_tree->clear();
    std::vector<FolderRow> folders = m_showTree->isChecked() || !m_currentUser
                                         ? m_store.folders().folders()
                                         : foldersOf(m_store.folders(), m_store.rowsOf(*m_currentUser));
    // Siblings in the order of the names shown.
    const int language = AdminUIStrings::UILanguage();
    for (FolderRow& f : folders)
        f.name = shownName(f.name, f.names, language);
    std::vector<ShortcutRow> shortcuts = m_store.shortcuts();
    for (ShortcutRow& s : shortcuts)
        s.name = shownName(s.name, s.names, language);
    QHash<QString, QTreeWidgetItem*> made;
    for (const TreeNode& n : treeNodes(folders, shortcuts, m_showShortcuts->isChecked(),
                                       adminText(admintext::TabDatabase))) {
        // A parent must be listed before its children: with no item made for parentKey the node
        // lands at the top level. Keys are lowered to match the search in node(), which ignores
        // case.
        QTreeWidgetItem* parent = made.value(n.parentKey.toLower());
        auto* item = parent ? new QTreeWidgetItem(parent, {n.text}) : new QTreeWidgetItem(m_tree, {n.text});
        item->setData(0, kKeyRole, n.key);
        made.insert(n.key.toLower(), item);
        if (isShortcut(n.key))
            continue;
        item->setIcon(0, navIcon(QStringLiteral("ClosedFolder")));
    }
    setLanguage();
    if (QTreeWidgetItem* root = node(rootKey())) {
        root->setExpanded(true);
        m_tree->setCurrentItem(root);
    }
    m_loading = wasLoading;
}

void NavRightsPage::userChosen()
{
    const QTreeWidgetItem* item = m_users->currentItem();
    if (!item)
        return;
    const int32_t id = item->data(0, kKeyRole).toInt();
    if (m_currentUser == id)
        return;
    m_currentUser = id;
    // With only the user's folders shown, another user means another tree; the full tree is the
    // same for all and keeps its chosen node.
    if (!m_showTree->isChecked())
        buildTree();
    showAllStates();
    showBoxes();
}

// Needs a current user: the optional is read without a check, so callers test it first.
void NavRightsPage::showState(QTreeWidgetItem* node, bool force)
{
    showState(node, force, m_store.rowsOf(*m_currentUser));
}

// Unforced, a node is drawn only when every folder above it is expanded, and its state is read
// only if not yet loaded. Forced, it is read anew wherever it stands.
void NavRightsPage::showState(QTreeWidgetItem* node, bool force, const UserRows& rows)
{
    if (!force)
        for (const QTreeWidgetItem* p = node->parent(); p; p = p->parent())
            if (!p->isExpanded())
                return;
    const QString key = keyOf(node);
    NodeInfos& infos = currentInfos();
    if (force || !infos.item(key).loaded)
        readState(infos, key, rows, m_store.shortcutsById());
    const NodeInfo& r = infos.item(key);
    QIcon icon = navIcon(iconName(key, r));
    if (!isShortcut(key)) {
        // The open picture while the folder is chosen.
        icon.addPixmap(navIcon(selectedIconName(key, r)).pixmap(16), QIcon::Selected);
    }
    node->setIcon(0, icon);
}

void NavRightsPage::showAllStates()
{
    if (!m_currentUser)
        return;
    const UserRows rows = m_store.rowsOf(*m_currentUser);
    // Folders before their shortcuts: a shortcut takes its folder's access.
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
        if (!isShortcut(keyOf(*it)))
            showState(*it, true, rows);
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
        if (isShortcut(keyOf(*it)))
            showState(*it, true, rows);
}

void NavRightsPage::showBoxes()
{
    const QString key = keyOf(m_tree->currentItem());
    const NodeInfo* r = state(key);
    const Boxes b = r && m_currentUser ? boxesFor(key, *r) : Boxes();
    m_access->setEnabled(b.accessEnabled);
    m_access->setChecked(b.access);
    for (Right right : kRights) {
        rightBox(right)->setEnabled(b.rightsEnabled);
        rightBox(right)->setChecked(b.rights.get(right));
    }
}

// Works on folders only, not on the root or shortcuts. A grant or revoke reaches beyond the chosen
// folder, so all states are read again, after a failure as well, which returns the box to the
// stored state.
void NavRightsPage::accessClicked(bool granted)
{
    QTreeWidgetItem* current = m_tree->currentItem();
    const QString key = keyOf(current);
    if (m_loading || !m_currentUser || !isFolder(key))
        return;
    try {
        if (granted)
            m_store.grant(*m_currentUser, idOf(key));
        else
            m_store.revoke(*m_currentUser, idOf(key));
    } catch (const Error& e) {
        tell(admintext::NavRightsUnchanged, e);
    }
    // The user's own folders may have changed, so the reduced tree is rebuilt; this deletes the
    // item that current points to and makes the root the chosen node.
    if (!m_showTree->isChecked())
        buildTree();
    showAllStates();
    showBoxes();
    m_tree->setFocus();
}

// The root's rights are kept under folder id 0. The chosen node is read again even after a
// failure, so that its boxes show the stored rights and not the click.
void NavRightsPage::rightClicked(Right right, bool on)
{
    const QString key = keyOf(m_tree->currentItem());
    if (m_loading || !m_currentUser || isShortcut(key) || key.isEmpty())
        return;
    try {
        m_store.setRight(*m_currentUser, isRoot(key) ? 0 : idOf(key), right, on);
    } catch (const Error& e) {
        tell(admintext::NavRightsUnchanged, e);
    }
    readState(currentInfos(), key, m_store.rowsOf(*m_currentUser), m_store.shortcutsById());
    showBoxes();
}

void NavRightsPage::tell(int text, const Error& e)
{
    ask(adminText(text, {e.description()}), msgstyle::OKOnly | msgstyle::Exclamation);
}

void NavRightsPage::userAdded(const QString& name, int32_t id)
{
    try {
        m_store.reloadUsers();
    } catch (const Error&) {
        qel::reportIgnoredError();
        // The list gets the user all the same; his rows are read at the next load.
    }
    auto* item = new QTreeWidgetItem(m_users, {name});
    item->setData(0, kKeyRole, id);
    m_infos.insert(id, NodeInfos());
}

void NavRightsPage::userDeleted(const QString& name)
{
    try {
        m_store.reloadUsers();
    } catch (const Error& e) {
        tell(admintext::NavRightsUnread, e);
    }
    for (int i = 0; i < m_users->topLevelItemCount(); ++i)
        if (m_users->topLevelItem(i)->text(0).compare(name, Qt::CaseInsensitive) == 0) {
            // takeTopLevelItem() hands the item over, so it is deleted here. The blocked signals
            // keep userChosen() from running while the row is being removed.
            const QSignalBlocker block(m_users);
            delete m_users->takeTopLevelItem(i);
            break;
        }
    if (m_users->topLevelItemCount() > 0)
        m_users->setCurrentItem(m_users->topLevelItem(0));
    // When the removal has already made the first row current, setCurrentItem() emits nothing, so
    // the call is made directly; if the signal did come, the id is already current and it returns
    // at once.
    userChosen();
}

}  // namespace qel::admin
