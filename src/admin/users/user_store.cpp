/*
 * Reads the rows the users page shows and carries its changes to the server's user administration,
 * through the connection of the open database. A read fills a ReadRequest, and the order of its
 * fields fixes the index at which a column is taken from a row. Adding, changing, deleting and
 * enabling a user run alike: take the connection, open a Transaction, do the steps, commit, then
 * call resetAuditInfo. An Error thrown before the commit leaves through the Transaction's
 * destructor, which rolls back. setLink stands apart as a single row update.
 */
#include "admin/users/user_store.h"

#include "admin/shell/admin_database.h"
#include "components/dataserver/core/errors.h"
#include "components/dataserver/server/connection.h"
#include "components/dataserver/server/user_object.h"
#include "platform/error.h"

namespace qel::admin {

namespace {

// A transaction of the connection that is rolled back unless committed.
class Transaction {
public:
    // When BeginTrans throws, the object was never made and its destructor does not run, so no
    // rollback is sent for a transaction that never began.
    explicit Transaction(std::shared_ptr<ds::QELConnect> c) : m_c(std::move(c)) { m_c->BeginTrans(); }
    ~Transaction()
    {
        // The destructor may run while an Error is already on its way to the caller; a second one
        // leaving here would end the program, so it is reported and dropped.
        if (!m_done) {
            try {
                m_c->RollbackTrans();
            } catch (const Error&) {
                qel::reportIgnoredError();   // the connection went; nothing was kept
            }
        }
    }
    void commit()
    {
        // The flag is set after CommitTrans returns: a commit that throws leaves it false and the
        // destructor still rolls back.
        m_c->CommitTrans();
        m_done = true;
    }

private:
    std::shared_ptr<ds::QELConnect> m_c;
    bool m_done = false;
};

// Turns a missing connection into an Error, so callers use the result without a test of their own.
std::shared_ptr<ds::QELConnect> requireConnection(const AdminDatabase& db)
{
    auto c = db.connection();
    if (!c)
        throw Error(ds::err::NotConnected, QStringLiteral("QELAdmin66"), QString());
    return c;
}

QString number(int32_t id)
{
    return QString::number(id);
}

}  // namespace

std::vector<UserStore::User> UserStore::users() const
{
    ds::ReadRequest r;
    r.source = QStringLiteral("QELUser");
    r.fields = {QStringLiteral("ID"), QStringLiteral("Name"), QStringLiteral("IDEREmployee"),
                QStringLiteral("IDPartner"), QStringLiteral("IsWebUser")};
    r.order = QStringLiteral("Name");
    const ds::RowSet rows = requireConnection(m_db)->readRows(r);
    std::vector<User> out;
    for (const auto& row : rows.rows)
        out.push_back({row[0].toLongOr(0), row[1].toText(), row[2].toLongOr(0), row[3].toLongOr(0),
                       row[4].isTrue()});
    return out;
}

std::vector<UserStore::Entry> UserStore::employees() const
{
    ds::ReadRequest r;
    r.source = QStringLiteral("EREmployee");
    r.fields = {QStringLiteral("ID"), QStringLiteral("FirstName"), QStringLiteral("SurName")};
    // Sorted by surname while the text starts with the first name: Zoe Adams stands before Anna
    // Berg.
    r.order = QStringLiteral("SurName, FirstName");
    std::vector<Entry> out;
    for (const auto& row : requireConnection(m_db)->readRows(r).rows)
        out.push_back({row[0].toLongOr(0), row[1].toText() + QLatin1Char(' ') + row[2].toText()});
    return out;
}

std::vector<UserStore::Entry> UserStore::partners() const
{
    ds::ReadRequest r;
    r.source = QStringLiteral("GRCompany");
    r.fields = {QStringLiteral("ID"), QStringLiteral("Code")};
    r.order = QStringLiteral("Code");
    std::vector<Entry> out;
    for (const auto& row : requireConnection(m_db)->readRows(r).rows)
        out.push_back({row[0].toLongOr(0), row[1].toText()});
    return out;
}

int32_t UserStore::currentUserId() const
{
    return requireConnection(m_db)->UserID();
}

// No user administration gives false, the same answer as a plain no, so the callers cannot tell
// the two apart.
bool UserStore::userCheck(const QString& operation, const QString& name) const
{
    const auto admin = m_db.userAdmin();
    if (!admin)
        return false;
    ds::ParamsPtr p = m_db.server()->NewParams();
    p->setItem(QStringLiteral("UserName"), name);
    return admin->Execute(operation, p).isTrue();
}

bool UserStore::isAdmin(const QString& name) const
{
    return userCheck(QStringLiteral("IsAdmin"), name);
}

bool UserStore::isSysAdmin(const QString& name) const
{
    return userCheck(QStringLiteral("IsSysAdmin"), name);
}

bool UserStore::isEnabled(const QString& name) const
{
    return userCheck(QStringLiteral("IsEnabled"), name);
}

void UserStore::userOperation(const QString& operation, const QString& name, std::optional<bool> flag)
{
    ds::ParamsPtr p = m_db.server()->NewParams();
    p->setItem(QStringLiteral("UserName"), name);
    if (flag)
        p->setItem(QStringLiteral("IsAdmin"), *flag);
    m_db.userAdmin()->Execute(operation, p);
}

void UserStore::resetAuditInfo()
{
    requireConnection(m_db)->RunFunction(QStringLiteral("ResetAuditInfo"), m_db.server()->NewParams());
}

void UserStore::setLink(int32_t userId, const QString& column, const QVariant& value)
{
    requireConnection(m_db)->updateRow(QStringLiteral("QELUser"), userId, {column}, {Variant::fromQVariant(value)});
}

int32_t UserStore::addUser(const NewUser& user)
{
    auto c = requireConnection(m_db);
    Transaction tx(c);
    // The user comes first because the copies below need his new ID.
    const int32_t id = m_db.userAdmin()->AddUser(user.name, user.password, user.rightsLike, user.admin);
    if (user.sysAdmin && *user.sysAdmin)
        userOperation(QStringLiteral("SetSysAdmin"), user.name, true);
    const QString newId = number(id);
    if (user.shortcutsLike != 0) {
        const QString like = number(user.shortcutsLike);
        // The new ID stands as a constant where the column list has IDQELUser. With new ID 12 and
        // like user 5, the rows of user 5 are selected and written again with 12 in seventh place;
        // a column added to one list must be added to the other at the same position.
        c->Execute(QStringLiteral("INSERT INTO QELUTrees (MakeFolder, DelFolder, MakeShortC, DelShortC, SetPrperty, "
                                  "QELTreeSortNo, IDQELUser, IDQELTree) SELECT MakeFolder, DelFolder, MakeShortC, "
                                  "DelShortC, SetPrperty, QELTreeSortNo, ")
                       + newId + QStringLiteral(", IDQELTree FROM QELUTrees WHERE IDQELUser = ") + like,
                   0);
        c->Execute(QStringLiteral("INSERT INTO QELUDefault (IDQELShortCut, IDQELUser, IDGrFilter, IDInData, "
                                  "IDGrReport, IDSequence, Comments, Layout) SELECT IDQELShortCut, ")
                       + newId
                       + QStringLiteral(", IDGrFilter, IDInData, IDGrReport, IDSequence, Comments, Layout "
                                        "FROM QELUDefault WHERE IDQELUser = ")
                       + like,
                   0);
    } else {
        // No shortcuts: the navigator's root with every folder right.
        c->Execute(QStringLiteral("INSERT INTO QELUTrees (MakeFolder, DelFolder, MakeShortC, DelShortC, SetPrperty, "
                                  "IDQELUser) VALUES (True, True, True, True, True, ")
                       + newId + QLatin1Char(')'),
                   0);
    }
    // 0 copies no options. Both tables have the four columns named here, so one text serves them.
    if (user.optionsLike != 0) {
        for (const char* table : {"QELOption", "QELUserOption"})
            c->Execute(QStringLiteral("INSERT INTO ") + QLatin1String(table)
                           + QStringLiteral(" (Category, Name, OptValue, IDQELUser) SELECT Category, Name, OptValue, ")
                           + newId + QStringLiteral(" FROM ") + QLatin1String(table)
                           + QStringLiteral(" WHERE IDQELUser = ") + number(user.optionsLike),
                       0);
    }
    tx.commit();
    resetAuditInfo();
    return id;
}

void UserStore::changeUser(const Change& change)
{
    auto c = requireConnection(m_db);
    Transaction tx(c);
    // A password that is present is set whatever its text; the page refuses an empty one before.
    if (change.password)
        m_db.userAdmin()->SetPassword(change.name, *change.password);
    // The server is asked for the present flag and called just for a difference: an administrator
    // who stays one causes no SetAdmin.
    if (change.admin != isAdmin(change.name))
        userOperation(QStringLiteral("SetAdmin"), change.name, change.admin);
    if (change.sysAdmin && *change.sysAdmin != isSysAdmin(change.name))
        userOperation(QStringLiteral("SetSysAdmin"), change.name, *change.sysAdmin);
    tx.commit();
    resetAuditInfo();
}

void UserStore::deleteUser(const QString& name)
{
    auto c = requireConnection(m_db);
    Transaction tx(c);
    // The page has checked for the current user, the last user and the last administrator; nothing
    // here repeats that.
    m_db.userAdmin()->DeleteUser(name);
    tx.commit();
    resetAuditInfo();
}

void UserStore::setEnabled(const QString& name, bool enabled)
{
    auto c = requireConnection(m_db);
    Transaction tx(c);
    userOperation(enabled ? QStringLiteral("Enable") : QStringLiteral("Disable"), name);
    tx.commit();
    resetAuditInfo();
}

}  // namespace qel::admin
