/*
 * Runs the users page in three modes: View shows the current row, NewUser and Change hold an entry
 * until OK or Cancel. startNewUser and startChange lock the list and the tab strip; saveEntry
 * hands over to saveNewUser or saveChange, which return null when saved or the control at fault;
 * closeEntry unlocks and goes back to View. The links bypass the entry and are written as soon as
 * they are chosen. A user who comes or goes changes m_users, the rows and the form's choices
 * together. m_loading is set while code fills controls, so signals neither display nor write.
 */
#include "admin/users/users_page.h"

#include "admin/shell/admin_database.h"
#include "admin/shell/admin_main.h"
#include "admin/shell/admin_questions.h"
#include "admin/shell/admin_texts.h"
#include "platform/error.h"
#include "shared/msgbox.h"

#include <QtGui/QGuiApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

#include <optional>

namespace qel::admin {

namespace {

// The destructor gives the cursor back on a return or an Error as well. Override cursors stack, so
// one set needs one restore.
struct WaitCursor {
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
};

// The backslash alone decides: OFFICE\anna is a Windows login, anna is not. Callers that treat it
// apart also test onServer().
bool isWindowsLogin(const QString& name)
{
    return name.contains(QLatin1Char('\\'));
}

}  // namespace

UsersPage::UsersPage(AdminDatabase& db, QWidget* parent)
    : AdminPage(pagehears::CloseDatabase, parent), m_db(db), m_store(db), m_list(this), m_form(this), m_buttons(this)
{
    setObjectName(QStringLiteral("QELUsersProp"));
    // A text nobody can type: it stands for "the password stays" in a change.
    m_placeholder = QChar(8) + QStringLiteral("Kqwzjvx");
    build();
    setLanguage();
    setEditMode(false);
}

UsersPage::~UsersPage() = default;

// Connects the list, the links and the buttons and lays the page out: the
// list with its buttons at the left, the entry at the right.
void UsersPage::build()
{
    QTreeWidget* tree = m_list.tree();
    // A click on the row that is already current does not raise currentItemChanged, so itemClicked
    // shows it again; moves by keyboard come through the other signal.
    connect(tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { display(item); });
    connect(tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (!m_loading)
            display(item);
    });
    // textChanged also comes when code sets the box, as startChange does after it has set the
    // mode; in View the password box stays as setEditable left it.
    connect(m_form.name(), &QLineEdit::textChanged, this, [this](const QString& text) {
        // A Windows login has no password of its own on a database server.
        if (m_db.onServer() && m_mode != Mode::View)
            m_form.setPasswordEnabled(!isWindowsLogin(text));
    });
    // clicked and activated come from the user's own action, not from setChecked or
    // setCurrentIndex, so showing a user's links does not write them back.
    connect(m_form.webUser(), &QCheckBox::clicked, this,
            [this] { writeLink(QStringLiteral("IsWebUser"), m_form.webUser()->isChecked()); });
    connect(m_form.partner(), qOverload<int>(&QComboBox::activated), this,
            [this](int i) { writeLink(QStringLiteral("IDPartner"), m_form.partner()->itemData(i).toInt()); });
    connect(m_form.worker(), qOverload<int>(&QComboBox::activated), this,
            [this](int i) { writeLink(QStringLiteral("IDEREmployee"), m_form.worker()->itemData(i).toInt()); });
    connect(m_buttons.add(), &QPushButton::clicked, this, [this] { startNewUser(); });
    connect(m_buttons.change(), &QPushButton::clicked, this, [this] { startChange(); });
    connect(m_buttons.ok(), &QPushButton::clicked, this, [this] { saveEntry(); });
    connect(m_buttons.cancel(), &QPushButton::clicked, this, [this] { closeEntry(); });
    connect(m_buttons.remove(), &QPushButton::clicked, this, [this] { deleteUser(); });
    connect(m_buttons.disable(), &QPushButton::clicked, this, [this] { toggleEnabled(); });

    auto* right = new QVBoxLayout;
    m_form.addTo(right);
    right->addLayout(m_buttons.entryRow());
    right->addStretch(1);

    auto* left = new QVBoxLayout;
    left->addWidget(tree, 1);
    left->addLayout(m_buttons.listRow());

    auto* page = new QHBoxLayout(this);
    page->addLayout(left, 2);
    page->addLayout(right, 3);
}

void UsersPage::setLanguage()
{
    m_form.setLanguage(m_mode == Mode::Change);
    m_list.setLanguage();
    const QTreeWidgetItem* current = m_list.tree()->currentItem();
    m_buttons.setLanguage(!current || UsersList::isEnabled(current));
}

// At this level the system administrator's flag is not kept: its box is set partly checked,
// display does not read it and a save leaves it out.
bool UsersPage::fileAdmin() const
{
    return m_db.adminLevel() == adminlevel::File;
}

void UsersPage::load()
{
    m_list.tree()->clear();
    m_form.clearChoices();
    m_users.clear();
    if (!m_db.isOpen())
        return;
    m_loading = true;
    // Each source is read on its own: one that cannot be read leaves the
    // others, and the administrator is told that the page is not whole.
    std::optional<Error> unread;
    // The first Error is kept, so three failing reads still give one message.
    const auto noting = [&unread](const Error& e) {
        if (!unread)
            unread = e;
    };
    // The empty entry with ID 0 stands for no link; it is there even when the read below fails.
    m_form.worker()->addItem(QString(), 0);
    m_form.partner()->addItem(QString(), 0);
    try {
        for (const UserStore::Entry& e : m_store.employees())
            m_form.worker()->addItem(e.text, e.id);
    } catch (const Error& e) {
        noting(e);
    }
    try {
        for (const UserStore::Entry& e : m_store.partners())
            m_form.partner()->addItem(e.text, e.id);
    } catch (const Error& e) {
        noting(e);
    }
    try {
        m_users = m_store.users();
    } catch (const Error& e) {
        noting(e);
        m_users.clear();
    }
    if (unread)
        tell(adminText(admintext::UsersUnread, {unread->description()}), msgstyle::OKOnly | msgstyle::Exclamation);
    for (const UserStore::User& u : m_users) {
        m_list.addRow(u, m_store.isEnabled(u.name));
        m_form.addChoice(u.name, u.id);
    }
    m_form.resetChoices();
    // Without users this is null, which clears the current row and which display ignores. The
    // signal is muted here, so display is called by hand below.
    m_list.tree()->setCurrentItem(m_list.tree()->topLevelItem(0));
    m_loading = false;
    if (fileAdmin())
        m_form.sysAdmin()->setCheckState(Qt::PartiallyChecked);
    // Each database decides anew whether users may be added here.
    m_buttons.add()->setEnabled(true);
    // This comes after Add is enabled because it takes Add away again at the NotSysAdmin level,
    // and before display because display works in View alone.
    setEditMode(false);
    display(m_list.tree()->currentItem());
}

void UsersPage::release()
{
    m_users.clear();
}

void UsersPage::showEvent(QShowEvent* event)
{
    AdminPage::showEvent(event);
    if (m_mode == Mode::View) {
        setEditMode(false);
        display(m_list.tree()->currentItem());
    }
}

bool UsersPage::logonUser(const QString& name) const
{
    return name.compare(m_db.logonUserName(), Qt::CaseInsensitive) == 0;
}

bool UsersPage::canDisable(const QString& name) const
{
    // The box is read, not the server, so display must set it before it asks here. The partly
    // checked state under fileAdmin() does not forbid disabling.
    return !logonUser(name) && m_form.sysAdmin()->checkState() != Qt::Checked;
}

void UsersPage::display(QTreeWidgetItem* item)
{
    // During an entry the form holds typed values, which a display would overwrite.
    if (!item || m_mode != Mode::View)
        return;
    m_loading = true;
    m_form.showLinks(0, 0, false);
    const int32_t id = UsersList::idOf(item);
    const QString name = item->text(0);
    m_buttons.showUserEnabled(UsersList::isEnabled(item));
    for (const UserStore::User& u : m_users)
        if (u.id == id)
            m_form.showLinks(u.employee, u.partner, u.webUser);
    try {
        m_form.admin()->setChecked(m_store.isAdmin(name));
        if (!fileAdmin())
            m_form.sysAdmin()->setCheckState(m_store.isSysAdmin(name) ? Qt::Checked : Qt::Unchecked);
    } catch (const Error& e) {
        // The flags keep what they showed; the page stays usable.
        tell(adminText(admintext::UsersUnread, {e.description()}), msgstyle::OKOnly | msgstyle::Exclamation);
    }
    // The groups are set to the shown user here, so a new user started next is like him by
    // default, unless he is an administrator.
    m_form.chooseInGroups(name);
    // Follows the flags, since canDisable reads the system administrator's box.
    m_buttons.disable()->setEnabled(canDisable(name));
    m_loading = false;
}

void UsersPage::writeLink(const QString& column, const QVariant& value)
{
    if (m_loading)
        return;
    const int32_t id = m_list.selectedId();
    if (id == 0)
        return;
    try {
        m_store.setLink(id, column, value);
    } catch (const Error& e) {
        tell(adminText(admintext::ChangeRefused, {e.description()}), msgstyle::OKOnly | msgstyle::Exclamation);
        // m_users still holds the old value, so this puts the control back.
        display(m_list.tree()->currentItem());
        return;
    }
    // The copy follows the server; otherwise the next display would show the old link. A column
    // other than the two named is taken as the employee.
    for (UserStore::User& u : m_users)
        if (u.id == id) {
            if (column == QLatin1String("IsWebUser"))
                u.webUser = value.toBool();
            else if (column == QLatin1String("IDPartner"))
                u.partner = value.toInt();
            else
                u.employee = value.toInt();
        }
}

void UsersPage::setEditMode(bool edit)
{
    m_form.setEditable(edit, !fileAdmin());
    m_buttons.ok()->setEnabled(edit);
    m_buttons.cancel()->setEnabled(edit);
    m_buttons.change()->setEnabled(true);
    if (!edit)
        m_mode = Mode::View;
    if (m_db.adminLevel() == adminlevel::NotSysAdmin) {
        m_buttons.add()->setEnabled(false);
        m_buttons.change()->setEnabled(false);
    }
    // The last user cannot be removed: with one row the button is off, with two it is on. An entry
    // must switch it off after this call.
    m_buttons.remove()->setEnabled(m_list.tree()->topLevelItemCount() > 1);
}

void UsersPage::lockForEntry(bool locked)
{
    m_form.setLinksEnabled(!locked);
    for (QWidget* w : std::initializer_list<QWidget*>{m_buttons.add(), m_buttons.change(), m_list.tree()})
        w->setEnabled(!locked);
}

void UsersPage::startNewUser()
{
    // The user chosen in the list, as the display shows him: an
    // administrator's rights, shortcuts and options are never the default.
    const bool likeAnAdministrator = m_list.tree()->currentItem()
                                     && (m_form.admin()->isChecked() || m_form.sysAdmin()->checkState() == Qt::Checked);
    AdminMainWindow::setTabStripEnabled(this, false);
    m_mode = Mode::NewUser;
    setEditMode(true);
    // Comes after setEditMode, which enables Change and would undo part of the lock.
    lockForEntry(true);
    m_buttons.remove()->setEnabled(false);
    m_form.admin()->setChecked(false);
    m_form.sysAdmin()->setCheckState(fileAdmin() ? Qt::PartiallyChecked : Qt::Unchecked);
    m_form.startGroups(likeAnAdministrator);
    m_form.clearEntry();
    m_form.name()->setFocus();
}

void UsersPage::startChange()
{
    const QTreeWidgetItem* item = m_list.tree()->currentItem();
    if (!item)
        return;
    const QString name = item->text(0).trimmed();
    // Asked before the page is touched, so a Cancel leaves View as it was. Without a server, or
    // for a Windows login, there is no question.
    if (m_db.onServer() && !isWindowsLogin(name)
        && ask(adminText(admintext::PasswordChangeEverywhere), msgstyle::OKCancel | msgstyle::Exclamation)
               != answer::OK)
        return;
    // Taken before the box can be edited: saveChange compares with it to ask just when the flag
    // changes.
    m_wasSysAdmin = m_form.sysAdmin()->checkState() == Qt::Checked;
    AdminMainWindow::setTabStripEnabled(this, false);
    m_mode = Mode::Change;
    setEditMode(true);
    m_form.lockGroups();
    // The name is how changeUser finds the user, so it cannot be edited in a change.
    m_form.name()->setEnabled(false);
    lockForEntry(true);
    m_buttons.remove()->setEnabled(false);
    m_buttons.disable()->setEnabled(false);
    m_form.name()->setText(name);
    m_form.showPasswordAsNew(true);
    const bool windowsLogin = m_db.onServer() && isWindowsLogin(name);
    m_form.setPasswordEnabled(!windowsLogin);
    if (!windowsLogin) {
        // The placeholder, left untouched in both boxes, tells saveChange that there is no new
        // password.
        m_form.password()->setText(m_placeholder);
        m_form.confirm()->setText(m_placeholder);
        m_form.password()->setFocus();
    }
}

void UsersPage::tell(const QString& text, int32_t style)
{
    ask(text, style);
}

void UsersPage::saveEntry()
{
    // The name is trimmed once, here; every later step uses this name.
    const QString name = m_form.name()->text().trimmed();
    QWidget* fault = nullptr;
    if (name.isEmpty()) {
        tell(adminText(admintext::NameNeeded), msgstyle::OKOnly | msgstyle::Exclamation);
        fault = m_form.name();
    } else {
        fault = m_mode == Mode::Change ? saveChange(name) : saveNewUser(name);
    }
    if (!fault) {
        closeEntry();
        return;
    }
    // A refusal keeps the entry as typed, the focus on the field at fault.
    fault->setFocus();
    // The control can also be a check box, after a No to the system administrator question, and
    // that has no text to select.
    if (auto* box = qobject_cast<QLineEdit*>(fault))
        box->selectAll();
}

QWidget* UsersPage::saveNewUser(const QString& name)
{
    // Checked against the users loaded here, case ignored: with Anna in the list, anna is refused
    // before the server is asked.
    for (const UserStore::User& u : m_users)
        if (u.name.compare(name, Qt::CaseInsensitive) == 0) {
            tell(adminText(admintext::UserExists, {name}), msgstyle::OKOnly | msgstyle::Exclamation);
            return m_form.name();
        }
    const bool windowsLogin = m_db.onServer() && isWindowsLogin(name);
    // Passwords are taken as typed: never trimmed, compared exactly.
    if (!windowsLogin && m_form.password()->text().isEmpty()) {
        tell(adminText(admintext::PasswordNeeded), msgstyle::OKOnly | msgstyle::Exclamation);
        return m_form.password();
    }
    if (m_form.password()->text() != m_form.confirm()->text()) {
        tell(adminText(admintext::PasswordsDiffer), msgstyle::OKOnly | msgstyle::Exclamation);
        return m_form.confirm();
    }
    UserStore::NewUser u;
    u.name = name;
    u.password = m_form.password()->text();
    u.admin = m_form.admin()->isChecked();
    if (!fileAdmin()) {
        u.sysAdmin = m_form.sysAdmin()->checkState() == Qt::Checked;
        if (*u.sysAdmin
            && ask(adminText(admintext::IncludeSysAdmin), msgstyle::YesNo | msgstyle::Exclamation) != answer::Yes)
            return m_form.sysAdmin();
    }
    u.rightsLike = m_form.likeOf(UserForm::Rights);
    u.shortcutsLike = m_form.likeOf(UserForm::Shortcuts);
    u.optionsLike = m_form.likeOf(UserForm::Options);

    int32_t id = 0;
    {
        WaitCursor wait;
        try {
            id = m_store.addUser(u);
        } catch (const Error& e) {
            id = 0;
            tell(adminText(admintext::ChangeRefused, {e.description()}), msgstyle::OKOnly | msgstyle::Exclamation);
            return m_form.name();
        }
    }
    UserStore::User row;
    row.id = id;
    row.name = name;
    m_users.push_back(row);
    // Muted because the mode is still NewUser; closeEntry displays the row once View is back.
    m_loading = true;
    m_list.addRow(row, true);
    m_form.addChoice(name, id);
    m_list.select(id);
    m_loading = false;
    QELCommands::instance().Execute(adminevent::AddUser, Variant(name), Variant(id));
    return nullptr;
}

QWidget* UsersPage::saveChange(const QString& name)
{
    const bool windowsLogin = m_db.onServer() && isWindowsLogin(name);
    UserStore::Change c;
    c.name = name;
    // The placeholder in both boxes keeps the password; abc in both sets abc; abc in one and the
    // placeholder in the other is refused as different. Two empty boxes are equal and so reach the
    // test for an empty password.
    if (!windowsLogin && m_form.password()->text() != m_placeholder) {
        if (m_form.password()->text() != m_form.confirm()->text()) {
            tell(adminText(admintext::PasswordsDiffer), msgstyle::OKOnly | msgstyle::Exclamation);
            return m_form.confirm();
        }
        if (m_form.password()->text().isEmpty()) {
            tell(adminText(admintext::PasswordNeeded), msgstyle::OKOnly | msgstyle::Exclamation);
            return m_form.password();
        }
        c.password = m_form.password()->text();
    } else if (!windowsLogin && m_form.confirm()->text() != m_placeholder) {
        tell(adminText(admintext::PasswordsDiffer), msgstyle::OKOnly | msgstyle::Exclamation);
        return m_form.confirm();
    }
    // The logged-on user stays an administrator of his own database.
    c.admin = logonUser(name) || m_form.admin()->isChecked();
    // For the logged-on user the flag stays absent, and changeUser leaves it alone.
    if (!fileAdmin() && !logonUser(name)) {
        const bool sysAdmin = m_form.sysAdmin()->checkState() == Qt::Checked;
        // Asked before anything is written: a No leaves the user as he was.
        if (sysAdmin != m_wasSysAdmin
            && ask(adminText(sysAdmin ? admintext::IncludeSysAdmin : admintext::ExcludeSysAdmin),
                   msgstyle::YesNo | msgstyle::Exclamation)
                   != answer::Yes)
            return m_form.sysAdmin();
        c.sysAdmin = sysAdmin;
    }
    try {
        m_store.changeUser(c);
    } catch (const Error& e) {
        tell(adminText(admintext::ChangeRefused, {e.description()}), msgstyle::OKOnly | msgstyle::Exclamation);
        // A Windows login's password box is disabled and cannot take the focus.
        return m_form.password()->isEnabled() ? static_cast<QWidget*>(m_form.password()) : m_form.admin();
    }
    return nullptr;
}

void UsersPage::closeEntry()
{
    AdminMainWindow::setTabStripEnabled(this, true);
    // View must be back before display below, which returns in other modes.
    setEditMode(false);
    m_form.clearEntry();
    lockForEntry(false);
    // lockForEntry(false) has just enabled both buttons, so the limit setEditMode had set is set
    // again.
    if (m_db.adminLevel() == adminlevel::NotSysAdmin) {
        m_buttons.add()->setEnabled(false);
        m_buttons.change()->setEnabled(false);
    }
    display(m_list.tree()->currentItem());
    m_buttons.add()->setFocus();
}

void UsersPage::deleteUser()
{
    QTreeWidgetItem* item = m_list.tree()->currentItem();
    if (!item || m_mode != Mode::View)
        return;
    // Copied now, because the item is deleted before the last uses.
    const int32_t id = UsersList::idOf(item);
    const QString name = item->text(0);
    const QString title = QStringLiteral("QEL");
    // One try holds the checks as well, so an Error in a check ends the deletion with nothing
    // removed.
    try {
        if (m_store.currentUserId() == id) {
            ask(adminText(admintext::CurrentUser), msgstyle::OKOnly | msgstyle::Information, title);
            return;
        }
        if (ask(adminText(admintext::DeleteUserQuestion, {name.trimmed()}),
                msgstyle::YesNo | msgstyle::Question | msgstyle::Default2, title)
            != answer::Yes)
            return;
        if (m_list.tree()->topLevelItemCount() <= 1) {
            ask(adminText(admintext::LastUser), msgstyle::OKOnly | msgstyle::Information, title);
            return;
        }
        // Administrators are counted by asking for each user, and just when one is to go: of three
        // users with one administrator, that one gives a count of 1 and is refused.
        if (m_store.isAdmin(name)) {
            int admins = 0;
            for (const UserStore::User& u : m_users)
                admins += m_store.isAdmin(u.name) ? 1 : 0;
            if (admins <= 1) {
                ask(adminText(admintext::LastAdministrator), msgstyle::OKOnly | msgstyle::Information, title);
                return;
            }
        }
        // Made inside the try, so unwinding restores the cursor before the handler shows its
        // message.
        WaitCursor wait;
        m_store.deleteUser(name);
    } catch (const Error& e) {
        tell(adminText(admintext::ChangeRefused, {e.description()}), msgstyle::OKOnly | msgstyle::Exclamation);
        return;
    }
    m_users.erase(std::remove_if(m_users.begin(), m_users.end(), [&](const UserStore::User& u) { return u.id == id; }),
                  m_users.end());
    m_form.removeChoice(id);
    // Deleting the current item moves the current row and signals it; muted, the page waits until
    // the first row is chosen.
    m_loading = true;
    delete item;
    m_list.tree()->setCurrentItem(m_list.tree()->topLevelItem(0));
    m_loading = false;
    m_buttons.remove()->setEnabled(m_list.tree()->topLevelItemCount() > 1);
    // The display follows the selected user.
    display(m_list.tree()->currentItem());
    QELCommands::instance().Execute(adminevent::DeleteUser, Variant(name));
}

void UsersPage::toggleEnabled()
{
    QTreeWidgetItem* item = m_list.tree()->currentItem();
    if (!item || m_mode != Mode::View)
        return;
    const QString name = item->text(0);
    if (!canDisable(name))
        return;
    const bool enable = !UsersList::isEnabled(item);
    try {
        m_store.setEnabled(name, enable);
    } catch (const Error& e) {
        tell(adminText(admintext::ChangeRefused, {e.description()}), msgstyle::OKOnly | msgstyle::Exclamation);
        return;
    }
    // Reached after the server agreed, so the row and the button do not show a state it refused.
    UsersList::showEnabled(item, enable);
    m_buttons.showUserEnabled(enable);
}

}  // namespace qel::admin
