/*
 * Joins the users list and the object tree to the rights boxes, the auditing boxes and the row
 * filter. A choice in the tree sets m_category and m_object, a choice in the list sets m_userId,
 * and together they form the target() under which rights and filter are read and written. Stored
 * bits come from the copy in m_store, while the Active column is asked of the server. A click goes
 * the other way, through stored() into RightsStore, and then refreshes the Active column or, on
 * failure, redraws the stored boxes. load() fills both lists with their signals blocked, so that
 * half-filled lists start no reads.
 */
#include "admin/rights/rights_page.h"

#include "shared/namecaptions.h"

#include "admin/rights/categories.h"
#include "admin/rights/filter_state.h"
#include "admin/rights/permission_list.h"
#include "admin/shell/admin_database.h"
#include "admin/shell/admin_questions.h"
#include "admin/shell/admin_texts.h"
#include "components/dataserver/core/errors.h"
#include "components/dataserver/server/connection.h"
#include "platform/error.h"
#include "shared/msgbox.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

#include <functional>
#include <optional>

namespace qel::admin {

namespace {

// The role holds different things in the two widgets: an int user ID in the users list (0 for all
// users) and a string key in the object tree.
constexpr int kKeyRole = Qt::UserRole;
// Text numbers for adminText(). They are looked up again in setLanguage(), so a caption set
// elsewhere has to be renewed there too.
constexpr int kAllUsersText = 331;
constexpr int kUserRightsText = 324;
constexpr int kAllowText = 342;
constexpr int kDenyText = 343;
constexpr int kActiveText = 344;
constexpr int kAuditText = 345;
constexpr int kUserFilterText = 361;
constexpr int kFilterActiveText = 362;

QString keyOf(std::string_view key)
{
    // A string_view need not end in a zero byte, so the length is passed along.
    return QString::fromLatin1(key.data(), qsizetype(key.size()));
}

// Shows what the server says is in force; nothing when it does not answer.
void showInForce(PermissionList& list, const std::function<uint32_t()>& inForce)
{
    // Both a missing connection and a refusal by the server arrive here as Error, because the
    // store's questions throw in either case.
    try {
        list.setActive(inForce());
    } catch (const Error&) {
        // Without this the boxes would keep the Active bits of the choice before.
        list.setActive(0);
    }
}

QTreeWidgetItem* addNode(QTreeWidgetItem* parent, const QString& key, const QString& text)
{
    // The parent node owns the new one, so clearing the tree deletes it.
    auto* node = new QTreeWidgetItem(parent, {text});
    node->setData(0, kKeyRole, key);
    return node;
}

}  // namespace

// The page keeps a reference to db and hands the same one to its store, so db must outlive the
// page. The widgets have parents and are deleted by Qt.
RightsPage::RightsPage(AdminDatabase& db, QWidget* parent)
    : AdminPage(pagehears::CloseDatabase | pagehears::Users, parent), m_db(db), m_store(db)
{
    setObjectName(QStringLiteral("QELRightsProp"));
    m_users = new QTreeWidget(this);
    m_users->setObjectName(QStringLiteral("UsersListView"));
    m_users->setRootIsDecorated(false);
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("trObjects"));
    m_tree->setHeaderHidden(true);
    m_rightsFrame = new QGroupBox(this);
    m_rightsFrame->setObjectName(QStringLiteral("frUserRights"));
    m_rights = new PermissionList(m_rightsFrame);
    m_rights->setObjectName(QStringLiteral("ctlURI"));
    (new QVBoxLayout(m_rightsFrame))->addWidget(m_rights);
    m_auditFrame = new QGroupBox(this);
    m_auditFrame->setObjectName(QStringLiteral("frLogging"));
    m_audit = new PermissionList(m_auditFrame);
    m_audit->setObjectName(QStringLiteral("ctlAudit"));
    // Auditing is one set of bits, so its Grant column stands for "audited" and there is no Deny;
    // setLanguage() titles the columns to match.
    m_audit->setShown(true, false, true);
    (new QVBoxLayout(m_auditFrame))->addWidget(m_audit);
    m_filterFrame = new QGroupBox(this);
    m_filterFrame->setObjectName(QStringLiteral("frUserFilter"));
    m_filter = new QLineEdit(m_filterFrame);
    m_filter->setObjectName(QStringLiteral("txUserFilter"));
    m_filterActive = new QCheckBox(m_filterFrame);
    m_filterActive->setObjectName(QStringLiteral("chkActive"));
    m_check = new QPushButton(m_filterFrame);
    m_check->setObjectName(QStringLiteral("cmdSave"));
    // Stays off until filterControls() finds something to store in the edited text.
    m_check->setEnabled(false);
    auto* filterLayout = new QHBoxLayout(m_filterFrame);
    filterLayout->addWidget(m_filter, 1);
    filterLayout->addWidget(m_filterActive);
    filterLayout->addWidget(m_check);

    auto* left = new QSplitter(Qt::Vertical, this);
    left->addWidget(m_users);
    left->addWidget(m_tree);
    left->setStretchFactor(1, 2);
    auto* right = new QVBoxLayout;
    right->addWidget(m_rightsFrame, 3);
    right->addWidget(m_auditFrame, 2);
    right->addWidget(m_filterFrame);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(left, 2);
    layout->addLayout(right, 3);

    // The node is null when the tree no longer has a current item; the last category and object
    // are then kept.
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* node) {
        if (node)
            nodeChosen(node);
    });
    connect(m_users, &QTreeWidget::currentItemChanged, this, [this] { userChosen(); });
    connect(m_rights, &PermissionList::changed, this, &RightsPage::rightsClicked);
    connect(m_audit, &PermissionList::changed, this, &RightsPage::auditingClicked);
    connect(m_filter, &QLineEdit::textChanged, this, &RightsPage::filterEdited);
    connect(m_check, &QPushButton::clicked, this, &RightsPage::filterSaveClicked);
    // Listens to clicked and not to toggled: setChecked() from code emits toggled, and each refill
    // of the page would then write to the server.
    connect(m_filterActive, &QCheckBox::clicked, this, &RightsPage::filterActiveClicked);
    for (const RightCaption& r : rightcat::kAuditRights)
        m_audit->setRightName(r.bit, adminText(r.text));
    // Has to come last, since it captions the controls made above and ends in userChosen(), which
    // fills them.
    setLanguage();
}

void RightsPage::setLanguage()
{
    m_rightsFrame->setTitle(adminText(kUserRightsText));
    // The logging of a table is kept for all users, whichever user is chosen.
    m_auditFrame->setTitle(adminText(admintext::TableLoggingAllUsers));
    m_filterFrame->setTitle(adminText(kUserFilterText));
    m_filterActive->setText(adminText(kFilterActiveText));
    // The caption depends on the state of the filter, so it is worked out from the text and the
    // saved values and not from a fixed number.
    m_check->setText(adminText(filterControls(m_filter->text(), m_savedFilter, m_savedFilterActive).buttonText));
    m_audit->setColumnTitles(adminText(kAuditText), QString(), adminText(kActiveText));
    for (const RightCaption& r : rightcat::kAuditRights)
        m_audit->setRightName(r.bit, adminText(r.text));
    m_users->setHeaderLabels({adminText(admintext::TabUsers)});
    // Item 0 is the all-users entry; the items after it carry user names, which have no
    // translation.
    if (m_users->topLevelItemCount() > 0)
        m_users->topLevelItem(0)->setText(0, adminText(kAllUsersText));
    // The mask is the same as before, so the rows stay and just their captions change.
    if (const RightsCategory* c = categoryOf(m_category.toStdString()))
        setCategory(*c);
    // Renames the category roots alone. The nodes below them keep their text until loadTree()
    // builds them again.
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i)
        if (const RightsCategory* c = categoryOf(m_tree->topLevelItem(i)->data(0, kKeyRole).toString().toStdString()))
            m_tree->topLevelItem(i)->setText(0, adminText(c->caption));
    // Sets the column titles of the rights list in the new language and fills the boxes again.
    userChosen();
}

void RightsPage::load()
{
    try {
        // After a failure the store is empty, so the list below holds just the all-users entry and
        // the boxes show no stored bits.
        m_store.load();
    } catch (const Error& e) {
        tellUnread(e);   // the page shows no rights rather than wrong ones, and says why
    }
    {
        // clear() and setCurrentItem() would otherwise call userChosen() while the list is half
        // filled; it is reached further down instead.
        const QSignalBlocker block(m_users);
        m_users->clear();
        auto* all = new QTreeWidgetItem(m_users, {adminText(kAllUsersText)});
        all->setData(0, kKeyRole, 0);
        for (const RightsStore::User& u : m_store.users())
            addUserItem(u.name, u.id);
        m_users->setCurrentItem(all);
    }
    loadTree();
    resetAuditInfo();
    // On the first load no category is chosen yet: selecting the first root runs nodeChosen(),
    // which also calls userChosen(). On a later load m_category and m_object still hold the
    // earlier choice, so refreshing the boxes is enough.
    if (m_category.isEmpty() && m_tree->topLevelItemCount() > 0) {
        m_tree->setCurrentItem(m_tree->topLevelItem(0));
    } else {
        userChosen();
    }
    // On the first load nodeChosen() has already shown the auditing, but with a mask of 0 that let
    // no bit through. Once the mask is set the auditing is shown again.
    m_audit->setAccessMask(rightcat::kAuditMask);
    showAuditing();
}

void RightsPage::addUserItem(const QString& name, int32_t id)
{
    auto* item = new QTreeWidgetItem(m_users, {name});
    item->setData(0, kKeyRole, id);
}

void RightsPage::loadTree()
{
    // Clearing the tree would report changes of the current node while its items are being
    // deleted.
    const QSignalBlocker block(m_tree);
    m_tree->clear();
    const auto c = m_db.connection();
    std::vector<QTreeWidgetItem*> roots;
    std::optional<Error> unread;   // the first failed read, told once
    for (const RightsCategory& cat : rightcat::kCategories) {
        auto* root = new QTreeWidgetItem(m_tree, {adminText(cat.caption)});
        root->setData(0, kKeyRole, keyOf(cat.key));
        // The roots are collected because the object types further down are sorted in under them
        // by key.
        roots.push_back(root);
        // A category without a table of its own gets its nodes from the object types below;
        // without a connection just the root is made.
        if (cat.rowsTable.empty() || !c)
            continue;
        // The try block is inside the loop, so a table that cannot be read leaves its own root
        // empty and the other categories are still filled.
        try {
            // The table name comes from the constant table above, never from outside.
            const ds::RowSet rows = c->readSql(QStringLiteral("SELECT ID, NAME FROM ") + keyOf(cat.rowsTable)
                                               + QStringLiteral(" ORDER BY NAME"));
            // The key is the row's ID followed by the suffix of the category, so ID 12 gives "12"
            // plus that suffix. This key becomes m_object and is what the rights rows are matched
            // against, so its form must not change.
            for (const auto& row : rows.rows)
                addNode(root, row[0].toText() + keyOf(cat.keySuffix), row[1].toText());
        } catch (const Error& e) {
            if (!unread)
                unread = e;
        }
    }
    try {
        if (!m_db.server())
            return;
        const ds::ParamsPtr types = m_db.server()->ObjectTypes();
        const captions::Dictionary dictionary = captions::dictionaryOf(m_db.server());
        for (const ds::ParamsPtr& t : types->items()) {
            TypeFlags f;
            // A flag the type does not carry counts as false.
            auto flag = [&](const char* name) { return t->flag(QLatin1String(name), false); };
            f.system = flag("SystemTable");
            f.canAdminister = flag("CanAdminister");
            f.document = flag("isDocument");
            f.report = flag("isReport");
            f.registerTable = flag("isRegister");
            const QByteArray name = t->Name().toLatin1();
            const std::string_view key = categoryOfType(std::string_view(name.constData(), std::size_t(name.size())), f);
            // An empty key means the type belongs to no category, and it gets no node.
            if (key.empty())
                continue;
            // The type's own name is the key and the caption is display text alone, so a changed
            // caption does not touch stored rights.
            for (QTreeWidgetItem* root : roots)
                if (root->data(0, kKeyRole).toString() == keyOf(key))
                    addNode(root, t->Name(), captions::tableCaption(t->Name(), dictionary));
        }
    } catch (const Error& e) {
        if (!unread)
            unread = e;
    }
    if (unread)
        tellUnread(*unread);
    // Sorting goes by the text shown, since the object types come in the server's order and under
    // other names than their captions. The privileges root keeps the order in which it was filled.
    for (QTreeWidgetItem* root : roots)
        if (root->data(0, kKeyRole).toString() != keyOf(rightcat::kPrivileges))
            root->sortChildren(0, Qt::AscendingOrder);
}

void RightsPage::release()
{
    // m_category, m_object and m_userId stay, which lets a later load() come back to the same
    // category and object.
    m_store.clear();
}

bool RightsPage::privileges() const
{
    return m_category.compare(keyOf(rightcat::kPrivileges), Qt::CaseInsensitive) == 0;
}

void RightsPage::nodeChosen(QTreeWidgetItem* node)
{
    // A node may be a category or something below it; the topmost ancestor is the category.
    QTreeWidgetItem* root = node;
    while (root->parent())
        root = root->parent();
    const QString key = root->data(0, kKeyRole).toString();
    // Moving between objects of one category leaves the mask and the captions alone.
    if (key.compare(m_category, Qt::CaseInsensitive) != 0) {
        m_category = key;
        if (const RightsCategory* c = categoryOf(key.toStdString()))
            setCategory(*c);
    }
    // An empty object stands for the category as a whole. It must be set before the calls below,
    // which read it through target().
    m_object = node == root ? QString() : node->data(0, kKeyRole).toString();
    userChosen();
    showAuditing();
}

void RightsPage::setCategory(const RightsCategory& category)
{
    m_rights->setAccessMask(category.mask);
    // An entry with bit 0 names no right and is passed over.
    for (const RightCaption& r : category.rights)
        if (r.bit)
            m_rights->setRightName(r.bit, adminText(r.text));
}

void RightsPage::userChosen()
{
    const QTreeWidgetItem* item = m_users->currentItem();
    // No current item counts as all users, the same 0 that the all-users entry holds.
    m_userId = item ? item->data(0, kKeyRole).toInt() : 0;
    // All users and the privileges have no Deny column.
    m_rights->setColumnTitles(adminText(kAllowText), adminText(kDenyText), adminText(kActiveText));
    m_rights->setShown(true, m_userId != 0 && !privileges(), true);
    showRights();
}

void RightsPage::showRights()
{
    // Comes before the branch so that the filter is also cleared and disabled for the privileges.
    showUserFilter();
    if (privileges()) {
        showPrivileges();
        return;
    }
    // Stored bits outside the category's mask have no row and are cut off: with a mask of 0x7 a
    // stored 0x13 is shown as 0x3. A missing row shows as no rights.
    const uint32_t mask = m_rights->accessMask();
    const RightsStore::Row* row = m_store.row(target());
    m_rights->setGranted(row ? row->granted & mask : 0);
    // The all-users row keeps no denials.
    m_rights->setDenied(row && m_userId != 0 ? row->denied & mask : 0);
    // Asked last, so the stored boxes are already filled if the server does not answer.
    showInForce(*m_rights, [&] { return m_store.rightsInForce(target(), mask); });
}

void RightsPage::showPrivileges()
{
    // A user's privileges are kept on the user record, those of all users on a rights row with an
    // empty object. The Deny set is left as it is, because userChosen() hides that column here and
    // savePrivileges() does not send it.
    const uint32_t mask = m_rights->accessMask();
    uint32_t granted = 0;
    if (m_userId != 0) {
        if (const RightsStore::User* u = m_store.user(m_userId))
            granted = u->granted & mask;
    } else if (const RightsStore::Row* row = m_store.row({0, m_category, QString()})) {
        granted = row->granted & mask;
    }
    m_rights->setGranted(granted);
    showInForce(*m_rights, [&] { return m_store.privilegesInForce(m_userId, mask); });
}

void RightsPage::showAuditing()
{
    const RightsCategory* cat = categoryOf(m_category.toStdString());
    const bool applies = cat && cat->audited;
    const uint32_t mask = m_audit->accessMask();
    uint32_t inForce = 0;
    if (applies) {
        // The row is looked up under user 0 and not through target(), so the boxes are the same
        // whichever user is chosen.
        const RightsStore::Row* row = m_store.row({0, m_category, m_object});
        m_audit->setGranted(row ? row->auditing & mask : 0);
        try {
            inForce = m_store.auditingInForce(m_category, m_object, mask);
        } catch (const Error&) {
            // What is in force is the server's to say; a user it does not tell
            // (no administrator) sees the stored auditing alone.
            reportIgnoredError();
        }
    } else {
        m_audit->setGranted(0);
    }
    // Also set when the category has no auditing or the question failed; inForce is then still 0
    // and clears the bits of the choice before.
    m_audit->setActive(inForce);
    m_auditFrame->setEnabled(applies);
}

void RightsPage::showUserFilter()
{
    const RightsCategory* cat = categoryOf(m_category.toStdString());
    // A filter belongs to a single user, so it is off for all users and for categories that are
    // not filtered.
    const bool applies = m_userId != 0 && cat && cat->filtered;
    // setText() and clear() emit textChanged, and filterEdited() would then compare the new text
    // with the saved filter of the choice before.
    m_filterLoading = true;
    m_filter->clear();
    m_filterActive->setChecked(false);
    if (applies)
        if (const RightsStore::Row* row = m_store.row(target())) {
            m_filter->setText(row->condition);
            m_filterActive->setChecked(row->filterActive);
        }
    // Read back from the controls, so that the cases without a filter give an empty text and false
    // as well.
    m_savedFilter = m_filter->text().trimmed();
    m_savedFilterActive = m_filterActive->isChecked();
    // The text shown is the stored one: nothing to check.
    showFilterControls(filterControls(m_savedFilter, m_savedFilter, m_savedFilterActive));
    m_filterFrame->setEnabled(applies);
    m_filterLoading = false;
}

// --- writes ---------------------------------------------------------------------------------

void RightsPage::rightsClicked()
{
    if (privileges()) {
        savePrivileges();
        return;
    }
    const uint32_t mask = m_rights->accessMask();
    // Keeps the shown set equal to what writeRights() stores for user 0, which has no denials.
    if (m_userId == 0)
        m_rights->setDenied(0);
    const bool written = stored(
        [&] {
            m_store.writeRights(target(), mask, m_rights->granted(), m_rights->denied());
            return true;
        },
        &RightsPage::showRights);
    // Grant and Deny already show what was just stored; the Active column may have changed with it
    // and is asked again.
    if (written)
        showInForce(*m_rights, [&] { return m_store.rightsInForce(target(), mask); });
}

void RightsPage::savePrivileges()
{
    const uint32_t mask = m_rights->accessMask();
    // A false result means the store does not know the user. stored() then calls showRights(),
    // which leads back to showPrivileges().
    if (stored([&] { return m_store.writePrivileges(m_userId, mask, m_rights->granted()); }, &RightsPage::showRights))
        showInForce(*m_rights, [&] { return m_store.privilegesInForce(m_userId, mask); });
}

void RightsPage::auditingClicked()
{
    const uint32_t mask = m_audit->accessMask();
    const bool written = stored(
        [&] {
            // Written without m_userId: a click here changes the auditing for all users, even
            // while one user is chosen.
            m_store.writeAuditing(m_category, m_object, mask, m_audit->granted());
            return true;
        },
        &RightsPage::showAuditing);
    if (written)
        showInForce(*m_audit, [&] { return m_store.auditingInForce(m_category, m_object, mask); });
}

bool RightsPage::stored(const std::function<bool()>& write, void (RightsPage::*showStored)())
{
    // A write that returns false skips the message and goes straight to showStored. RightsStore
    // changes its copy after the server call has returned, so redrawing from it after a failed
    // write takes back the click.
    try {
        if (write()) {
            m_store.resetAuditInfo();
            return true;
        }
    } catch (const Error& e) {
        tellRefused(adminText(admintext::ChangeRefused, {e.description()}));
    }
    (this->*showStored)();
    return false;
}

void RightsPage::showFilterControls(const FilterControls& controls)
{
    m_check->setText(adminText(controls.buttonText));
    m_check->setEnabled(controls.buttonEnabled);
    // setChecked() does not emit clicked, so this does not start filterActiveClicked().
    m_filterActive->setChecked(controls.activeChecked);
    m_filterActive->setEnabled(controls.activeEnabled);
}

void RightsPage::filterEdited()
{
    if (m_filterLoading)
        return;
    showFilterControls(filterControls(m_filter->text(), m_savedFilter, m_savedFilterActive));
}

void RightsPage::filterSaveClicked()
{
    if (m_filterLoading)
        return;
    // Trimmed like the saved filter, so added blanks at the ends are not stored. An empty text
    // needs no check and removes the filter.
    const QString text = m_filter->text().trimmed();
    try {
        // The server checks the filter on the chosen object's table as it
        // will apply it; a category as a whole has no table to check it on.
        if (!text.isEmpty()) {
            // Thrown to the catch below, so this case is told in the same way as a refusal by the
            // server.
            if (m_object.isEmpty())
                throw Error(ds::err::BadArgument, QStringLiteral("QELAdmin66"), QString());
            m_store.checkFilter(m_object, text, m_userId);
        }
        // The store decides whether the filter stays in force, and the result is taken over for
        // the active box. If the call throws, the saved values keep their old state.
        m_savedFilterActive = m_store.saveFilter(target(), text);
    } catch (const Error& e) {
        // Nothing is stored; the controls stay as they are.
        tellRefused(adminText(admintext::FilterRefused, {e.description()}));
        return;
    }
    // The saved text must be set before showFilterControls(), which compares the two to find that
    // nothing is left to store.
    m_savedFilter = text;
    m_filterLoading = true;
    m_filter->setText(text);
    m_filterLoading = false;
    showFilterControls(filterControls(text, m_savedFilter, m_savedFilterActive));
}

void RightsPage::filterActiveClicked()
{
    if (m_filterLoading)
        return;
    // The box has already changed when clicked arrives, so this is the state the user wants.
    const bool on = m_filterActive->isChecked();
    bool stored = false;
    try {
        // Sends the flag alone. Without a text the server is not asked, and without a stored row
        // the store answers false.
        stored = !m_filter->text().trimmed().isEmpty() && m_store.setFilterActive(target(), on);
    } catch (const Error& e) {
        tellRefused(adminText(admintext::ChangeRefused, {e.description()}));
        // Back to the state before the click, as nothing was stored.
        m_filterActive->setChecked(m_savedFilterActive);
        return;
    }
    // There is no filter to put in force, so the tick is taken out again.
    if (!stored) {
        m_filterActive->setChecked(false);
        return;
    }
    m_savedFilterActive = on;
}

void RightsPage::tellRefused(const QString& reason)
{
    QApplication::beep();
    ask(reason, msgstyle::OKOnly | msgstyle::Exclamation);
}

void RightsPage::resetAuditInfo()
{
    // The server's note of what is audited, made again; one it does not let
    // this user make again (no administrator) stays as it is.
    try {
        m_store.resetAuditInfo();
    } catch (const Error&) {
        reportIgnoredError();
    }
}

void RightsPage::tellUnread(const Error& e)
{
    ask(adminText(admintext::RightsUnread, {e.description()}), msgstyle::OKOnly | msgstyle::Exclamation);
}

// --- the users list follows the users page ----------------------------------------------------

void RightsPage::userAdded(const QString& name, int32_t id)
{
    // The whole store is read again, so that the new user is found by ID when its privileges are
    // shown or written.
    try {
        m_store.load();
    } catch (const Error& e) {
        tellUnread(e);
    }
    resetAuditInfo();
    // The chosen user stays chosen; the new one is put at the end of the list.
    const QSignalBlocker block(m_users);
    addUserItem(name.trimmed(), id);
}

void RightsPage::userDeleted(const QString& name)
{
    try {
        m_store.load();
    } catch (const Error& e) {
        tellUnread(e);
    }
    // Starts at 1 to pass over the all-users entry, whose caption could equal a user's name.
    for (int i = 1; i < m_users->topLevelItemCount(); ++i)
        if (m_users->topLevelItem(i)->text(0).compare(name, Qt::CaseInsensitive) == 0) {
            // Deleting the current item would make another one current and fill the page for that
            // user before the all-users entry is chosen.
            const QSignalBlocker block(m_users);
            delete m_users->topLevelItem(i);
            break;
        }
    // All users are shown again.
    const QSignalBlocker block(m_users);
    if (m_users->topLevelItemCount() > 0)
        m_users->setCurrentItem(m_users->topLevelItem(0));
    // Called by hand because the blocked list does not report its new current item.
    userChosen();
}

}  // namespace qel::admin
