/*
 * Fills one list from two sources: the QELUser rows whose Mode1 is set and, on a server, the
 * sp_who sessions of this database. Each item carries a key that tells the two kinds apart, and
 * that key alone decides whether Deactivate is enabled and which row it updates. The connection is
 * asked for anew by each action, so the page's only lasting state is the list itself. A
 * deactivation ends by filling the list again.
 */
#include "admin/users/active_users_page.h"

#include "admin/shell/admin_database.h"
#include "admin/shell/admin_questions.h"
#include "admin/shell/admin_texts.h"
#include "components/dataserver/core/registry_names.h"
#include "components/dataserver/server/connection.h"
#include "platform/error.h"
#include "shared/msgbox.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

#include <optional>

namespace qel::admin {

namespace {

// The key of an entry: "ID<n>" for a program user, "sql<pid>" for a server session.
constexpr int kKeyRole = Qt::UserRole;

// A null item gives false, so callers can pass the current item of an empty list. "ID12" passes,
// "sql51" does not.
bool isProgramUser(const QTreeWidgetItem* item)
{
    return item && item->data(0, kKeyRole).toString().startsWith(QLatin1String("ID"), Qt::CaseInsensitive);
}

}  // namespace

ActiveUsersPage::ActiveUsersPage(AdminDatabase& db, QWidget* parent) : AdminPage(0, parent), m_db(db)
{
    setObjectName(QStringLiteral("QELActiveUsersProp"));
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("lstActiveUsers"));
    m_list->setRootIsDecorated(false);
    m_list->setColumnCount(1);
    m_deactivate = new QPushButton(this);
    m_deactivate->setObjectName(QStringLiteral("CmdDeactivate"));
    m_refresh = new QPushButton(this);
    m_refresh->setObjectName(QStringLiteral("cmdRefresh"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_deactivate);
    buttons->addWidget(m_refresh);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);
    // The signal also passes the previous item; the lambda takes only the new one, which is null
    // when nothing is current.
    connect(m_list, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) { chosen(item); });
    connect(m_refresh, &QPushButton::clicked, this, [this] { fill(); });
    connect(m_deactivate, &QPushButton::clicked, this, [this] { deactivate(); });
    setLanguage();
    chosen(nullptr);
}

void ActiveUsersPage::setLanguage()
{
    m_list->setHeaderLabels({adminText(admintext::ActiveUsers)});
    m_deactivate->setText(adminText(admintext::Deactivate));
    m_refresh->setText(adminText(admintext::Refresh));
}

void ActiveUsersPage::fill()
{
    m_list->clear();
    const auto c = m_db.connection();
    if (!c)
        return;
    // Each part ends at its first failure; what was listed stays, and the
    // user is told that the list is not whole.
    std::optional<Error> unread;
    try {
        const ds::RowSet marked = c->readSql(
            QStringLiteral("SELECT ID, Name FROM QELUser WHERE Mode1 <> '' AND Mode1 Is Not Null ORDER BY Name"));
        for (const auto& row : marked.rows) {
            auto* item = new QTreeWidgetItem(m_list, {row[1].toText()});
            // The ID travels in the item's data, as "ID12" for 12, because deactivate() has to
            // find the row again and names are only shown.
            item->setData(0, kKeyRole, QString(QStringLiteral("ID") + QString::number(row[0].toLongOr(0))));
        }
    } catch (const Error& e) {
        unread = e;
    }
    // Runs even when the first read failed, so the sessions can still be listed.
    if (m_db.onServer()) {
        try {
            QString database = c->GetProp(ds::connprop::Location).toText();
            // Keeps what follows the last backslash: "SRV\Sales" gives "Sales". Without a
            // backslash lastIndexOf returns -1, and mid(0) keeps the whole text.
            database = database.mid(database.lastIndexOf(QLatin1Char('\\')) + 1);
            const ds::RowSet sessions = c->readSql(QStringLiteral("EXECUTE sp_who"));
            const int pid = int(sessions.fields.indexOf(QStringLiteral("SPID")));
            const int login = int(sessions.fields.indexOf(QStringLiteral("loginame")));
            const int db = int(sessions.fields.indexOf(QStringLiteral("dbname")));
            for (const auto& row : sessions.rows) {
                // sp_who reports sessions of other databases too; only those on this one are
                // listed, whatever the case of the name.
                if (row[db].toText().compare(database, Qt::CaseInsensitive) != 0)
                    continue;
                auto* item = new QTreeWidgetItem(m_list, {row[login].toText() + QStringLiteral(" (SQL)")});
                item->setData(0, kKeyRole, QString(QStringLiteral("sql") + row[pid].toText()));
            }
        } catch (const Error& e) {
            // The first failure wins: when both reads fail, the user sees the text of the QELUser
            // one.
            if (!unread)
                unread = e;
        }
    }
    if (unread)
        ask(adminText(admintext::ActiveUsersUnread, {unread->description()}), msgstyle::OKOnly | msgstyle::Exclamation);
    // On an empty list topLevelItem(0) is null. The direct call of chosen() sets the button even
    // when the current item did not change and no signal came.
    m_list->setCurrentItem(m_list->topLevelItem(0));
    chosen(m_list->currentItem());
}

void ActiveUsersPage::chosen(QTreeWidgetItem* item)
{
    m_deactivate->setEnabled(isProgramUser(item));
}

void ActiveUsersPage::deactivate()
{
    const QTreeWidgetItem* item = m_list->currentItem();
    const auto c = m_db.connection();
    if (!isProgramUser(item) || !c)
        return;
    const QString key = item->data(0, kKeyRole).toString();
    bool ok = false;
    // Drops the two letters of the prefix, so "ID12" gives 12; a key without a valid number ends
    // here, before any question.
    const int32_t id = key.mid(2).toInt(&ok);
    if (!ok)
        return;
    if (ask(adminText(admintext::DeactivateQuestion, {item->text(0)}), msgstyle::YesNo | msgstyle::Question)
        != answer::Yes)
        return;
    const QString name = item->text(0);
    // When the UPDATE throws, EndSessions is not tried. A result other than true from EndSessions
    // is only reported: the mark is already cleared by then.
    try {
        // The ID is a number read from the key: the statement holds nothing else from outside.
        c->Execute(QStringLiteral("UPDATE QELUser SET Mode1 = '' WHERE ID = ") + QString::number(id), 0);
        // On a database server the login's sessions end too, where the
        // server lets this login end them.
        ds::ParamsPtr p = m_db.server()->NewParams();
        p->setItem(QStringLiteral("UserName"), name);
        if (!c->RunFunction(QStringLiteral("EndSessions"), p).isTrue())
            ask(adminText(admintext::SessionsNotEnded, {p->text(QStringLiteral("Error"))}),
                msgstyle::OKOnly | msgstyle::Exclamation);
    } catch (const Error& e) {
        ask(adminText(admintext::ChangeRefused, {e.description()}), msgstyle::OKOnly | msgstyle::Exclamation);
    }
    // Reached after a refusal too, so the list shows what the database now holds.
    fill();
}

}  // namespace qel::admin
