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
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

#include <optional>

namespace qel::admin {

namespace {

constexpr int kIdRole = Qt::UserRole;
constexpr int kEnabledRole = Qt::UserRole + 1;
constexpr int kGroupRights = 0;
constexpr int kGroupShortcuts = 1;
constexpr int kGroupOptions = 2;

struct WaitCursor {
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
};

// Selects the entry of a combo whose item data is the ID (the first, empty
// entry for 0 or an ID the list does not hold).
void selectById(QComboBox* box, int32_t id)
{
    const int i = id == 0 ? -1 : box->findData(id);
    box->setCurrentIndex(i < 0 ? 0 : i);
}

bool isWindowsLogin(const QString& name)
{
    return name.contains(QLatin1Char('\\'));
}

}  // namespace

UsersPage::UsersPage(AdminDatabase& db, QWidget* parent)
    : AdminPage(pagehears::CloseDatabase, parent), m_db(db), m_store(db)
{
    setObjectName(QStringLiteral("QELUsersProp"));
    // A text nobody can type: it stands for "the password stays" in a change.
    m_placeholder = QChar(8) + QStringLiteral("Kqwzjvx");
    build();
    setLanguage();
    setEditMode(false);
}

UsersPage::~UsersPage() = default;

QRadioButton* UsersPage::likeOption(int group) const
{
    return m_groups[group].like;
}

QRadioButton* UsersPage::noneOption(int group) const
{
    return m_groups[group].none;
}

QComboBox* UsersPage::likeList(int group) const
{
    return m_groups[group].users;
}

namespace {

// Two columns of widgets, a row each; a row of one widget spans both.
QGridLayout* gridOf(std::initializer_list<std::initializer_list<QWidget*>> rows)
{
    auto* grid = new QGridLayout;
    int row = 0;
    for (const auto& widgets : rows) {
        int column = 0;
        for (QWidget* w : widgets)
            grid->addWidget(w, row, column++, 1, widgets.size() == 1 ? 2 : 1);
        ++row;
    }
    return grid;
}

}  // namespace

void UsersPage::build()
{
    auto named = [](auto* w, const char* name) {
        w->setObjectName(QLatin1String(name));
        return w;
    };
    m_list = named(new QTreeWidget(this), "UsersListView");
    m_list->setRootIsDecorated(false);
    m_list->setColumnCount(2);
    m_list->setSortingEnabled(false);
    m_list->header()->setSectionsClickable(true);
    m_list->header()->setStretchLastSection(true);
    connect(m_list->header(), &QHeaderView::sectionClicked, this, [this](int column) {
        m_list->sortItems(column, Qt::AscendingOrder);
    });
    connect(m_list, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { display(item); });
    connect(m_list, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (!m_loading)
            display(item);
    });

    m_labels[NameLabel] = named(new QLabel(this), "lblName");
    m_labels[PasswordLabel] = named(new QLabel(this), "lblPassword");
    m_labels[ConfirmLabel] = named(new QLabel(this), "lblConfirm");
    m_labels[WorkerLabel] = named(new QLabel(this), "lblWorker");
    m_name = named(new QLineEdit(this), "txtName");
    m_password = named(new QLineEdit(this), "txtPassword");
    m_confirm = named(new QLineEdit(this), "txtConfirm");
    m_password->setEchoMode(QLineEdit::Password);
    m_confirm->setEchoMode(QLineEdit::Password);
    m_worker = named(new QComboBox(this), "cmbWorker");
    m_partner = named(new QComboBox(this), "cmbPartner");
    m_webUser = named(new QCheckBox(this), "chkWebUser");
    m_admin = named(new QCheckBox(this), "chkAdministrator");
    m_sysAdmin = named(new QCheckBox(this), "chkSysAdmin");
    m_sysAdmin->setTristate(true);
    m_labels[NameLabel]->setBuddy(m_name);
    m_labels[PasswordLabel]->setBuddy(m_password);
    m_labels[ConfirmLabel]->setBuddy(m_confirm);
    m_labels[WorkerLabel]->setBuddy(m_worker);

    connect(m_name, &QLineEdit::textChanged, this, [this](const QString& text) {
        // A Windows login has no password of its own on a database server.
        if (m_db.onServer() && m_mode != Mode::View) {
            m_password->setEnabled(!isWindowsLogin(text));
            m_confirm->setEnabled(!isWindowsLogin(text));
            m_labels[ConfirmLabel]->setEnabled(m_confirm->isEnabled());
        }
    });
    connect(m_webUser, &QCheckBox::clicked, this, [this] {
        writeLink(QStringLiteral("IsWebUser"), m_webUser->isChecked());
    });
    connect(m_partner, qOverload<int>(&QComboBox::activated), this, [this](int i) {
        writeLink(QStringLiteral("IDPartner"), m_partner->itemData(i).toInt());
    });
    connect(m_worker, qOverload<int>(&QComboBox::activated), this, [this](int i) {
        writeLink(QStringLiteral("IDEREmployee"), m_worker->itemData(i).toInt());
    });

    m_rights = named(new QGroupBox(this), "frameUserRights");
    auto* rightsColumn = new QVBoxLayout(m_rights);
    auto* rightsLayout = new QHBoxLayout;
    rightsColumn->addLayout(rightsLayout);
    m_adminNote = named(new QLabel(m_rights), "lblAdminNote");
    m_adminNote->setWordWrap(true);
    m_adminNote->hide();
    rightsColumn->addWidget(m_adminNote);
    const char* frames[3] = {"frameDatabase", "frameShortCut", "frameOptions"};
    const char* likes[3] = {"OptDBLikeUser", "OptShCLikeUser", "OptOptLikeUser"};
    const char* nones[3] = {"OptDBAll", "OptShCNothing", "OptOptNothing"};
    const char* lists[3] = {"cmbBoxDBLikeUser", "cmbBoxShCLikeUser", "cmbBoxOptLikeUser"};
    for (int g = 0; g < 3; ++g) {
        LikeGroup& group = m_groups[g];
        group.frame = named(new QGroupBox(m_rights), frames[g]);
        group.like = named(new QRadioButton(group.frame), likes[g]);
        group.none = named(new QRadioButton(group.frame), nones[g]);
        group.users = named(new QComboBox(group.frame), lists[g]);
        auto* l = new QVBoxLayout(group.frame);
        l->addWidget(group.like);
        l->addWidget(group.users);
        l->addWidget(group.none);
        l->addStretch(1);
        rightsLayout->addWidget(group.frame);
        connect(group.like, &QRadioButton::toggled, group.users, &QWidget::setEnabled);
    }

    m_add = named(new QPushButton(this), "CmdAddUser");
    m_delete = named(new QPushButton(this), "CmdDelUser");
    m_change = named(new QPushButton(this), "cmdPassword");
    m_disable = named(new QPushButton(this), "cmdDisable");
    m_ok = named(new QPushButton(this), "cmdOK");
    m_cancel = named(new QPushButton(this), "cmdCancel");
    connect(m_add, &QPushButton::clicked, this, [this] { startNewUser(); });
    connect(m_change, &QPushButton::clicked, this, [this] { startChange(); });
    connect(m_ok, &QPushButton::clicked, this, [this] { saveEntry(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { cancelEntry(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { deleteUser(); });
    connect(m_disable, &QPushButton::clicked, this, [this] { toggleEnabled(); });

    auto* form = gridOf({{m_labels[NameLabel], m_name}, {m_labels[PasswordLabel], m_password},
                         {m_labels[ConfirmLabel], m_confirm}, {m_labels[WorkerLabel], m_worker},
                         {m_webUser, m_partner}, {m_admin}, {m_sysAdmin}});
    form->setColumnStretch(1, 1);

    auto* entryButtons = new QHBoxLayout;
    entryButtons->addStretch(1);
    entryButtons->addWidget(m_ok);
    entryButtons->addWidget(m_cancel);

    auto* right = new QVBoxLayout;
    right->addLayout(form);
    right->addWidget(m_rights);
    right->addLayout(entryButtons);
    right->addStretch(1);

    auto* listButtons = gridOf({{m_add, m_delete}, {m_change, m_disable}});
    auto* left = new QVBoxLayout;
    left->addWidget(m_list, 1);
    left->addLayout(listButtons);

    auto* page = new QHBoxLayout(this);
    page->addLayout(left, 2);
    page->addLayout(right, 3);
}

void UsersPage::setLanguage()
{
    m_add->setText(adminText(admintext::AddUser));
    m_delete->setText(adminText(admintext::DeleteUser));
    m_ok->setText(adminText(admintext::OK));
    m_cancel->setText(adminText(admintext::Cancel));
    m_change->setText(adminText(admintext::Change));
    m_admin->setText(adminText(admintext::QelAdministrator));
    m_sysAdmin->setText(adminText(admintext::SqlAdministrator));
    m_labels[NameLabel]->setText(adminText(admintext::Name));
    m_labels[PasswordLabel]->setText(adminText(m_mode == Mode::Change ? admintext::NewPassword : admintext::Password));
    m_labels[ConfirmLabel]->setText(adminText(admintext::ConfirmPassword));
    m_labels[WorkerLabel]->setText(adminText(admintext::Employee));
    m_webUser->setText(adminText(admintext::WebUser));
    m_groups[kGroupRights].none->setText(adminText(admintext::DefaultAllUsers));
    m_groups[kGroupShortcuts].none->setText(adminText(admintext::NoShortcuts));
    m_groups[kGroupOptions].none->setText(adminText(admintext::NoOptions));
    for (LikeGroup& g : m_groups)
        g.like->setText(adminText(admintext::LikeUser));
    m_groups[kGroupRights].frame->setTitle(adminText(admintext::DatabaseAccess));
    m_groups[kGroupShortcuts].frame->setTitle(adminText(admintext::Shortcuts));
    m_groups[kGroupOptions].frame->setTitle(adminText(admintext::Options));
    m_rights->setTitle(adminText(admintext::CreateUserRights));
    m_adminNote->setText(adminText(admintext::AdminRightsNotByDefault));
    m_list->setHeaderLabels({adminText(admintext::TabUsers), adminText(admintext::Status)});
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_list->topLevelItem(i);
        item->setText(1, statusText(item->data(0, kEnabledRole).toBool()));
    }
    const QTreeWidgetItem* current = m_list->currentItem();
    m_disable->setText(adminText(current && !current->data(0, kEnabledRole).toBool() ? admintext::Enable
                                                                                       : admintext::Disable));
}

QString UsersPage::statusText(bool enabled) const
{
    return adminText(enabled ? admintext::Active : admintext::Disabled);
}

void UsersPage::load()
{
    m_list->clear();
    m_worker->clear();
    m_partner->clear();
    for (LikeGroup& g : m_groups)
        g.users->clear();
    m_users.clear();
    if (!m_db.isOpen())
        return;
    m_loading = true;
    // Each source is read on its own: one that cannot be read leaves the
    // others, and the administrator is told that the page is not whole.
    std::optional<Error> unread;
    const auto noting = [&unread](const Error& e) {
        if (!unread)
            unread = e;
    };
    m_worker->addItem(QString(), 0);
    m_partner->addItem(QString(), 0);
    try {
        for (const UserStore::Entry& e : m_store.employees())
            m_worker->addItem(e.text, e.id);
    } catch (const Error& e) {
        noting(e);
    }
    try {
        for (const UserStore::Entry& e : m_store.partners())
            m_partner->addItem(e.text, e.id);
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
        addListRow(u, m_store.isEnabled(u.name));
        for (LikeGroup& g : m_groups)
            g.users->addItem(u.name, u.id);
    }
    for (LikeGroup& g : m_groups)
        g.users->setCurrentIndex(0);
    m_list->setCurrentItem(m_list->topLevelItem(0));
    m_loading = false;
    if (m_db.adminLevel() == adminlevel::File)
        m_sysAdmin->setCheckState(Qt::PartiallyChecked);
    // Each database decides anew whether users may be added here.
    m_add->setEnabled(true);
    setEditMode(false);
    display(m_list->currentItem());
}

void UsersPage::release()
{
    m_users.clear();
}

void UsersPage::addListRow(const UserStore::User& user, bool enabled)
{
    auto* item = new QTreeWidgetItem(m_list, {user.name, statusText(enabled)});
    item->setData(0, kIdRole, user.id);
    item->setData(0, kEnabledRole, enabled);
}

void UsersPage::showEvent(QShowEvent* event)
{
    AdminPage::showEvent(event);
    if (m_mode == Mode::View) {
        setEditMode(false);
        display(m_list->currentItem());
    }
}

int32_t UsersPage::selectedId() const
{
    const QTreeWidgetItem* item = m_list->currentItem();
    return item ? item->data(0, kIdRole).toInt() : 0;
}

bool UsersPage::logonUser(const QString& name) const
{
    return name.compare(m_db.logonUserName(), Qt::CaseInsensitive) == 0;
}

bool UsersPage::canDisable(const QString& name) const
{
    return !logonUser(name) && m_sysAdmin->checkState() != Qt::Checked;
}

void UsersPage::display(QTreeWidgetItem* item)
{
    if (!item || m_mode != Mode::View)
        return;
    m_loading = true;
    m_worker->setCurrentIndex(0);
    m_partner->setCurrentIndex(0);
    m_webUser->setChecked(false);
    const int32_t id = item->data(0, kIdRole).toInt();
    const QString name = item->text(0);
    const bool enabled = item->data(0, kEnabledRole).toBool();
    m_disable->setText(adminText(enabled ? admintext::Disable : admintext::Enable));
    for (const UserStore::User& u : m_users)
        if (u.id == id) {
            selectById(m_worker, u.employee);
            selectById(m_partner, u.partner);
            m_webUser->setChecked(u.webUser);
        }
    try {
        m_admin->setChecked(m_store.isAdmin(name));
        if (m_db.adminLevel() != adminlevel::File)
            m_sysAdmin->setCheckState(m_store.isSysAdmin(name) ? Qt::Checked : Qt::Unchecked);
    } catch (const Error& e) {
        // The flags keep what they showed; the page stays usable.
        tell(adminText(admintext::UsersUnread, {e.description()}), msgstyle::OKOnly | msgstyle::Exclamation);
    }
    for (LikeGroup& g : m_groups) {
        const int i = g.users->findText(name);
        if (i >= 0)
            g.users->setCurrentIndex(i);
    }
    m_disable->setEnabled(canDisable(name));
    m_loading = false;
}

void UsersPage::writeLink(const QString& column, const QVariant& value)
{
    if (m_loading)
        return;
    const int32_t id = selectedId();
    if (id == 0)
        return;
    try {
        m_store.setLink(id, column, value);
    } catch (const Error& e) {
        tell(adminText(admintext::ChangeRefused, {e.description()}), msgstyle::OKOnly | msgstyle::Exclamation);
        display(m_list->currentItem());
        return;
    }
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
    m_labels[NameLabel]->setText(adminText(admintext::Name));
    m_labels[PasswordLabel]->setText(adminText(admintext::Password));
    m_admin->setEnabled(edit);
    m_sysAdmin->setEnabled(edit && m_db.adminLevel() != adminlevel::File);
    for (QWidget* w : std::initializer_list<QWidget*>{m_labels[NameLabel], m_labels[PasswordLabel], m_labels[ConfirmLabel], m_name, m_password,
                                                     m_confirm, m_rights, m_ok, m_cancel})
        w->setEnabled(edit);
    for (LikeGroup& g : m_groups) {
        g.frame->setEnabled(edit);
        g.like->setEnabled(edit);
        g.none->setEnabled(edit);
        g.like->setChecked(true);
        g.users->setEnabled(edit);
    }
    m_adminNote->setVisible(false);
    m_change->setEnabled(true);
    if (!edit)
        m_mode = Mode::View;
    if (m_db.adminLevel() == adminlevel::NotSysAdmin) {
        m_add->setEnabled(false);
        m_change->setEnabled(false);
    }
    m_delete->setEnabled(m_list->topLevelItemCount() > 1);
}

void UsersPage::startNewUser()
{
    // The user chosen in the list, as the display shows him: an
    // administrator's rights, shortcuts and options are never the default.
    const bool likeAnAdministrator =
        m_list->currentItem() && (m_admin->isChecked() || m_sysAdmin->checkState() == Qt::Checked);
    AdminMainWindow::setTabStripEnabled(this, false);
    m_mode = Mode::NewUser;
    setEditMode(true);
    for (QWidget* w : std::initializer_list<QWidget*>{m_add, m_delete, m_change, m_list, m_worker, m_labels[WorkerLabel],
                                                     m_partner, m_webUser})
        w->setEnabled(false);
    m_admin->setChecked(false);
    m_sysAdmin->setCheckState(m_db.adminLevel() == adminlevel::File ? Qt::PartiallyChecked : Qt::Unchecked);
    for (LikeGroup& g : m_groups)
        (likeAnAdministrator ? g.none : g.like)->setChecked(true);
    m_adminNote->setVisible(likeAnAdministrator);
    m_name->clear();
    m_password->clear();
    m_confirm->clear();
    m_name->setFocus();
}

void UsersPage::startChange()
{
    const QTreeWidgetItem* item = m_list->currentItem();
    if (!item)
        return;
    const QString name = item->text(0).trimmed();
    if (m_db.onServer() && !isWindowsLogin(name)
        && ask(adminText(admintext::PasswordChangeEverywhere), msgstyle::OKCancel | msgstyle::Exclamation)
               != answer::OK)
        return;
    m_wasSysAdmin = m_sysAdmin->checkState() == Qt::Checked;
    AdminMainWindow::setTabStripEnabled(this, false);
    m_mode = Mode::Change;
    setEditMode(true);
    for (LikeGroup& g : m_groups) {
        g.frame->setEnabled(false);
        g.like->setEnabled(false);
        g.none->setEnabled(false);
        g.users->setEnabled(false);
    }
    m_rights->setEnabled(false);
    for (QWidget* w : std::initializer_list<QWidget*>{m_worker, m_labels[WorkerLabel], m_partner, m_webUser, m_name, m_add,
                                                     m_delete, m_change, m_list, m_disable})
        w->setEnabled(false);
    m_name->setText(name);
    m_labels[PasswordLabel]->setText(adminText(admintext::NewPassword));
    const bool windowsLogin = m_db.onServer() && isWindowsLogin(name);
    m_password->setEnabled(!windowsLogin);
    m_confirm->setEnabled(!windowsLogin);
    m_labels[ConfirmLabel]->setEnabled(!windowsLogin);
    if (!windowsLogin) {
        m_password->setText(m_placeholder);
        m_confirm->setText(m_placeholder);
        m_password->setFocus();
    }
}

void UsersPage::tell(const QString& text, int32_t style)
{
    ask(text, style);
}

void UsersPage::saveEntry()
{
    // The name is trimmed once, here; every later step uses this name.
    const QString name = m_name->text().trimmed();
    QWidget* fault = nullptr;
    if (name.isEmpty()) {
        tell(adminText(admintext::NameNeeded), msgstyle::OKOnly | msgstyle::Exclamation);
        fault = m_name;
    } else {
        fault = m_mode == Mode::Change ? saveChange(name) : saveNewUser(name);
    }
    if (!fault) {
        closeEntry();
        return;
    }
    // A refusal keeps the entry as typed, the focus on the field at fault.
    fault->setFocus();
    if (auto* box = qobject_cast<QLineEdit*>(fault))
        box->selectAll();
}

QWidget* UsersPage::saveNewUser(const QString& name)
{
    for (const UserStore::User& u : m_users)
        if (u.name.compare(name, Qt::CaseInsensitive) == 0) {
            tell(adminText(admintext::UserExists, {name}), msgstyle::OKOnly | msgstyle::Exclamation);
            return m_name;
        }
    const bool windowsLogin = m_db.onServer() && isWindowsLogin(name);
    // Passwords are taken as typed: never trimmed, compared exactly.
    if (!windowsLogin && m_password->text().isEmpty()) {
        tell(adminText(admintext::PasswordNeeded), msgstyle::OKOnly | msgstyle::Exclamation);
        return m_password;
    }
    if (m_password->text() != m_confirm->text()) {
        tell(adminText(admintext::PasswordsDiffer), msgstyle::OKOnly | msgstyle::Exclamation);
        return m_confirm;
    }
    UserStore::NewUser u;
    u.name = name;
    u.password = m_password->text();
    u.admin = m_admin->isChecked();
    if (m_db.adminLevel() != adminlevel::File) {
        u.sysAdmin = m_sysAdmin->checkState() == Qt::Checked;
        if (*u.sysAdmin
            && ask(adminText(admintext::IncludeSysAdmin), msgstyle::YesNo | msgstyle::Exclamation) != answer::Yes)
            return m_sysAdmin;
    }
    auto likeOf = [&](int group) {
        const LikeGroup& g = m_groups[group];
        return g.like->isChecked() ? g.users->currentData().toInt() : 0;
    };
    u.rightsLike = likeOf(kGroupRights);
    u.shortcutsLike = likeOf(kGroupShortcuts);
    u.optionsLike = likeOf(kGroupOptions);

    int32_t id = 0;
    {
        WaitCursor wait;
        try {
            id = m_store.addUser(u);
        } catch (const Error& e) {
            id = 0;
            tell(adminText(admintext::ChangeRefused, {e.description()}), msgstyle::OKOnly | msgstyle::Exclamation);
            return m_name;
        }
    }
    UserStore::User row;
    row.id = id;
    row.name = name;
    m_users.push_back(row);
    m_loading = true;
    addListRow(row, true);
    for (LikeGroup& g : m_groups)
        g.users->addItem(name, id);
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        if (m_list->topLevelItem(i)->data(0, kIdRole).toInt() == id)
            m_list->setCurrentItem(m_list->topLevelItem(i));
    m_loading = false;
    QELCommands::instance().Execute(adminevent::AddUser, Variant(name), Variant(id));
    return nullptr;
}

QWidget* UsersPage::saveChange(const QString& name)
{
    const bool windowsLogin = m_db.onServer() && isWindowsLogin(name);
    UserStore::Change c;
    c.name = name;
    if (!windowsLogin && m_password->text() != m_placeholder) {
        if (m_password->text() != m_confirm->text()) {
            tell(adminText(admintext::PasswordsDiffer), msgstyle::OKOnly | msgstyle::Exclamation);
            return m_confirm;
        }
        if (m_password->text().isEmpty()) {
            tell(adminText(admintext::PasswordNeeded), msgstyle::OKOnly | msgstyle::Exclamation);
            return m_password;
        }
        c.password = m_password->text();
    } else if (!windowsLogin && m_confirm->text() != m_placeholder) {
        tell(adminText(admintext::PasswordsDiffer), msgstyle::OKOnly | msgstyle::Exclamation);
        return m_confirm;
    }
    // The logged-on user stays an administrator of his own database.
    c.admin = logonUser(name) || m_admin->isChecked();
    if (m_db.adminLevel() != adminlevel::File && !logonUser(name)) {
        const bool sysAdmin = m_sysAdmin->checkState() == Qt::Checked;
        // Asked before anything is written: a No leaves the user as he was.
        if (sysAdmin != m_wasSysAdmin
            && ask(adminText(sysAdmin ? admintext::IncludeSysAdmin : admintext::ExcludeSysAdmin),
                   msgstyle::YesNo | msgstyle::Exclamation)
                   != answer::Yes)
            return m_sysAdmin;
        c.sysAdmin = sysAdmin;
    }
    try {
        m_store.changeUser(c);
    } catch (const Error& e) {
        tell(adminText(admintext::ChangeRefused, {e.description()}), msgstyle::OKOnly | msgstyle::Exclamation);
        return m_password->isEnabled() ? static_cast<QWidget*>(m_password) : m_admin;
    }
    return nullptr;
}

void UsersPage::closeEntry()
{
    AdminMainWindow::setTabStripEnabled(this, true);
    setEditMode(false);
    m_name->clear();
    m_password->clear();
    m_confirm->clear();
    for (QWidget* w : std::initializer_list<QWidget*>{m_add, m_change, m_list, m_worker, m_labels[WorkerLabel], m_partner,
                                                     m_webUser})
        w->setEnabled(true);
    if (m_db.adminLevel() == adminlevel::NotSysAdmin) {
        m_add->setEnabled(false);
        m_change->setEnabled(false);
    }
    display(m_list->currentItem());
    m_add->setFocus();
}

void UsersPage::cancelEntry()
{
    closeEntry();
}

void UsersPage::deleteUser()
{
    QTreeWidgetItem* item = m_list->currentItem();
    if (!item || m_mode != Mode::View)
        return;
    const int32_t id = item->data(0, kIdRole).toInt();
    const QString name = item->text(0);
    const QString title = QStringLiteral("QEL");
    try {
        if (m_store.currentUserId() == id) {
            ask(adminText(admintext::CurrentUser), msgstyle::OKOnly | msgstyle::Information, title);
            return;
        }
        if (ask(adminText(admintext::DeleteUserQuestion, {name.trimmed()}),
                msgstyle::YesNo | msgstyle::Question | msgstyle::Default2, title)
            != answer::Yes)
            return;
        if (m_list->topLevelItemCount() <= 1) {
            ask(adminText(admintext::LastUser), msgstyle::OKOnly | msgstyle::Information, title);
            return;
        }
        if (m_store.isAdmin(name)) {
            int admins = 0;
            for (const UserStore::User& u : m_users)
                admins += m_store.isAdmin(u.name) ? 1 : 0;
            if (admins <= 1) {
                ask(adminText(admintext::LastAdministrator), msgstyle::OKOnly | msgstyle::Information, title);
                return;
            }
        }
        WaitCursor wait;
        m_store.deleteUser(name);
    } catch (const Error& e) {
        tell(adminText(admintext::ChangeRefused, {e.description()}), msgstyle::OKOnly | msgstyle::Exclamation);
        return;
    }
    m_users.erase(std::remove_if(m_users.begin(), m_users.end(), [&](const UserStore::User& u) { return u.id == id; }),
                  m_users.end());
    for (LikeGroup& g : m_groups) {
        const int i = g.users->findData(id);
        if (i >= 0)
            g.users->removeItem(i);
        g.users->setCurrentIndex(0);
    }
    m_loading = true;
    delete item;
    m_list->setCurrentItem(m_list->topLevelItem(0));
    m_loading = false;
    m_delete->setEnabled(m_list->topLevelItemCount() > 1);
    // The display follows the selected user.
    display(m_list->currentItem());
    QELCommands::instance().Execute(adminevent::DeleteUser, Variant(name));
}

void UsersPage::toggleEnabled()
{
    QTreeWidgetItem* item = m_list->currentItem();
    if (!item || m_mode != Mode::View)
        return;
    const QString name = item->text(0);
    if (!canDisable(name))
        return;
    const bool enable = !item->data(0, kEnabledRole).toBool();
    try {
        m_store.setEnabled(name, enable);
    } catch (const Error& e) {
        tell(adminText(admintext::ChangeRefused, {e.description()}), msgstyle::OKOnly | msgstyle::Exclamation);
        return;
    }
    item->setData(0, kEnabledRole, enable);
    item->setText(1, statusText(enable));
    m_disable->setText(adminText(enable ? admintext::Disable : admintext::Enable));
}

}  // namespace qel::admin
