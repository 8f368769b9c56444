// Rights in force from user rows, all-users rows, Granted and Denied; the
// server refusing reads and writes the rights do not allow; auditing and
// privileges in force; row filters; a failure to read the rights denies.
#include "ds_fixture.h"

#include "components/dataserver/access/sql_gate.h"
#include "components/dataserver/cache/record_cache.h"
#include "components/dataserver/core/session.h"

#include <functional>

using namespace qel;
using namespace qel::ds;
using dstest::errorOf;

class DsRights : public dstest::ClerkTest {
protected:
    // A row of QELUrights written as the administration page writes it.
    void rightsRow(int32_t user, const QString& category, const QString& object, int32_t granted, int32_t denied = 0,
                   int32_t auditing = 0)
    {
        QStringList fields{QStringLiteral("Category"), QStringLiteral("ObjectName"), QStringLiteral("Granted"),
                           QStringLiteral("Denied"), QStringLiteral("Auditing")};
        std::vector<Variant> values{Variant(category), Variant(object), Variant(granted), Variant(denied),
                                    Variant(auditing)};
        if (user != 0) {
            fields << QStringLiteral("IDQELUser");
            values.push_back(Variant(user));
        }
        admin->Connection()->insertRow(QStringLiteral("QELUrights"), fields, values);
        resetAll();
    }
    void resetAll()
    {
        admin->Connection()->RunFunction(ds::connfunc::ResetAuditInfo, ParamsPtr());
        clerk->Connection()->RunFunction(ds::connfunc::ResetAuditInfo, ParamsPtr());
    }
    int32_t inForce(const QString& object = QStringLiteral("SDInvoice"), int32_t mask = 30)
    {
        return clerk->Connection()->ObjectRights(clerkId, QStringLiteral("DOCUMENT"), object, 0, mask);
    }
};
DS_ON_BOTH_BACKENDS(DsRights);

TEST_P(DsRights, RightsInForceFromTheMostSpecificRow)
{
    EXPECT_EQ(inForce(), 0);   // nothing granted: nothing allowed
    EXPECT_EQ(admin->Connection()->ObjectRights(1, QStringLiteral("DOCUMENT"), QStringLiteral("SDInvoice"), 0, 30), 30);

    struct Step {
        int32_t user;   // 0: all users
        const char* object;
        int32_t granted;
        int32_t denied;
        int32_t expect;   // clerk's rights on SDInvoice afterwards
    };
    const Step steps[] = {
        {0, "", right::Read, 0, right::Read},                       // all users, the whole category
        {0, "SDInvoice", right::Change, 0, right::Read | right::Change},  // all users, this object
        {-1, "SDInvoice", 0, right::Read, right::Change},           // the clerk: read denied on the object
        {-1, "", right::Add, 0, right::Change | right::Add},              // the clerk's category row adds
        {-1, "SDOrder", right::Delete, 0, right::Change | right::Add},    // another object changes nothing here
    };
    for (const Step& st : steps) {
        rightsRow(st.user < 0 ? clerkId : 0, QStringLiteral("DOCUMENT"), QLatin1String(st.object), st.granted,
                  st.denied);
        EXPECT_EQ(inForce(), st.expect) << "after the row for " << st.object;
    }
    // Late bound with the same arguments, and a mask that limits the answer.
    EXPECT_EQ(clerk->Connection()
                  ->call(QStringLiteral("ObjectRights"),
                         {Variant(clerkId), Variant(QStringLiteral("document")), Variant(QStringLiteral("sdinvoice")),
                          Variant(0), Variant(right::Add)})
                  .toLong(),
              right::Add);
    EXPECT_EQ(inForce(QStringLiteral("SDOrder")), right::Read | right::Add | right::Delete);
}

// A rights row written and rolled back, with the whole transaction or with
// an inner level of it, is not in force afterwards, though it was read
// while the transaction saw it.
TEST_P(DsRights, ARightsWriteRolledBackIsNotInForce)
{
    auto a = admin->Connection();
    auto inForceForAdmin = [&] {
        return a->ObjectRights(clerkId, QStringLiteral("DOCUMENT"), QStringLiteral("SDInvoice"), 0, 30);
    };
    const int32_t before = inForceForAdmin();
    ASSERT_EQ(before & right::Change, 0);
    for (const int levels : {1, 2}) {
        for (int i = 0; i < levels; ++i)
            a->BeginTrans();
        a->insertRow(QStringLiteral("QELUrights"),
                     {QStringLiteral("IDQELUser"), QStringLiteral("Category"), QStringLiteral("ObjectName"),
                      QStringLiteral("Granted")},
                     {Variant(clerkId), Variant(QStringLiteral("DOCUMENT")), Variant(QStringLiteral("SDInvoice")),
                      Variant(right::Read | right::Change)});
        EXPECT_EQ(inForceForAdmin(), before | right::Read | right::Change) << levels;
        a->RollbackTrans();
        EXPECT_EQ(inForceForAdmin(), before) << "rolled back, levels " << levels;
        for (int i = 1; i < levels; ++i)
            a->CommitTrans();
        EXPECT_EQ(inForceForAdmin(), before) << "after the transaction, levels " << levels;
    }
}

// A write that changes the rights, users' privileges or users, whose
// transaction fails at its COMMIT (a deferred reference still broken then),
// is not in force afterwards, though it was read while the transaction saw
// it: with the write in the transaction itself or in an inner level of it.
TEST_P(DsRights, ARightsWriteWhoseCommitFailsIsNotInForce)
{
    dstest::rawExec(db, QStringLiteral("CREATE TABLE commit_probe (id integer PRIMARY KEY, parent integer "
                                       "REFERENCES commit_probe (id) DEFERRABLE INITIALLY DEFERRED)"));
    if (onServer())
        dstest::rawExec(db, QStringLiteral("GRANT INSERT ON commit_probe TO PUBLIC"));
    ds::Session& session = *admin->session();
    if (!onServer())
        session.exec(QStringLiteral("PRAGMA foreign_keys = ON"));
    auto a = admin->Connection();
    const int32_t otherId = addUser(admin, QStringLiteral("other"), QStringLiteral("pw"));
    rightsRow(otherId, QStringLiteral("DOCUMENT"), QString(), right::Read);
    auto objectRights = [&](int32_t user) {
        return a->ObjectRights(user, QStringLiteral("DOCUMENT"), QStringLiteral("SDInvoice"), 0, 30);
    };
    struct Write {
        const char* what;
        std::function<void()> write;
        std::function<int32_t()> inForce;
    };
    const Write writes[] = {
        {"a rights row",
         [&] {
             a->insertRow(QStringLiteral("QELUrights"),
                          {QStringLiteral("IDQELUser"), QStringLiteral("Category"), QStringLiteral("ObjectName"),
                           QStringLiteral("Granted")},
                          {Variant(clerkId), Variant(QStringLiteral("DOCUMENT")), Variant(QStringLiteral("SDInvoice")),
                           Variant(right::Read | right::Change)});
         },
         [&] { return objectRights(clerkId); }},
        {"a user's privileges",
         [&] {
             a->updateRow(QStringLiteral("QELUser"), clerkId, {QStringLiteral("Granted")},
                          {Variant(right::ChangeOptions)});
         },
         [&] { return a->ToolRights(clerkId, -1); }},
        {"a user deleted",
         [&] { std::dynamic_pointer_cast<QELUserAdmin>(a->Functions())->DeleteUser(QStringLiteral("other")); },
         [&] { return objectRights(otherId); }},
    };
    int probe = 0;
    for (const Write& w : writes) {
        for (const int levels : {1, 2}) {
            const int32_t before = w.inForce();
            for (int i = 0; i < levels; ++i)
                a->BeginTrans();
            w.write();
            ASSERT_NE(w.inForce(), before) << w.what;
            for (int i = 1; i < levels; ++i)
                a->CommitTrans();
            // A row that refers to no row: the COMMIT refuses the transaction.
            ++probe;
            session.exec(QStringLiteral("INSERT INTO commit_probe (id, parent) VALUES (%1, -1)").arg(probe));
            EXPECT_NE(errorOf([&] { a->CommitTrans(); }), 0) << w.what;
            EXPECT_EQ(a->transactionDepth(), 0) << w.what;
            EXPECT_EQ(w.inForce(), before) << w.what << ", levels " << levels;
        }
    }
    EXPECT_EQ(dstest::rawValue(db, QStringLiteral("SELECT COUNT(*) FROM commit_probe")).toInt(), 0);
}

TEST_P(DsRights, ServerRefusesWhatTheRightsDoNotAllow)
{
    auto c = clerk->Connection();
    const QString type = QStringLiteral("GRCurrency");
    const QStringList fields{QStringLiteral("Code"), QStringLiteral("Name")};
    const std::vector<Variant> values{Variant(QStringLiteral("EUR")), Variant(QStringLiteral("Euro"))};
    EXPECT_EQ(errorOf([&] { c->readRows({type, {}, {}, {}, -1}); }), dserr::PermissionDenied);
    EXPECT_EQ(errorOf([&] { c->insertRow(type, fields, values); }), dserr::PermissionDenied);

    rightsRow(clerkId, QStringLiteral("REGISTER"), type, right::Read | right::Add);
    int32_t id = 0;
    EXPECT_EQ(errorOf([&] { id = c->insertRow(type, fields, values); }), 0);
    RowSet rows = c->readRows({type, {QStringLiteral("Code")}, {}, {}, -1});
    ASSERT_EQ(rows.rows.size(), 1u);
    EXPECT_EQ(rows.rows[0][0].toText(), QStringLiteral("EUR"));
    EXPECT_EQ(errorOf([&] { c->updateRow(type, id, {QStringLiteral("Name")}, {Variant(QStringLiteral("x"))}); }),
              dserr::PermissionDenied);
    EXPECT_EQ(errorOf([&] { c->deleteRow(type, id); }), dserr::PermissionDenied);
    rightsRow(clerkId, QStringLiteral("REGISTER"), QString(), right::Change | right::Delete);
    EXPECT_EQ(errorOf([&] { c->updateRow(type, id, {QStringLiteral("Name")}, {Variant(QStringLiteral("x"))}); }), 0);
    EXPECT_EQ(errorOf([&] { c->deleteRow(type, id); }), 0);
    // The row is gone: a second delete finds nothing.
    EXPECT_EQ(errorOf([&] { c->deleteRow(type, id); }), dserr::RecordDeleted);
}

TEST_P(DsRights, SystemTablesAndSecretColumns)
{
    auto c = clerk->Connection();
    // Everyone reads the users, nobody reads their passwords.
    RowSet users = c->readRows({QStringLiteral("QELUser"), {}, {}, {}, -1});
    EXPECT_FALSE(users.fields.contains(QStringLiteral("PasswordHash"), Qt::CaseInsensitive));
    EXPECT_EQ(users.rows.size(), 2u);
    EXPECT_EQ(errorOf([&] { c->readRows({QStringLiteral("QELUser"), {QStringLiteral("PasswordHash")}, {}, {}, -1}); }),
              dserr::NoSuchColumn);
    // Only administrators write users and rights.
    EXPECT_EQ(errorOf([&] {
                  c->updateRow(QStringLiteral("QELUser"), clerkId, {QStringLiteral("IsAdmin")}, {Variant(true)});
              }),
              dserr::PermissionDenied);
    EXPECT_EQ(errorOf([&] {
                  c->insertRow(QStringLiteral("QELUrights"), {QStringLiteral("Category")},
                               {Variant(QStringLiteral("DOCUMENT"))});
              }),
              dserr::PermissionDenied);
    EXPECT_EQ(errorOf([&] {
                  admin->Connection()->updateRow(QStringLiteral("QELUser"), clerkId, {QStringLiteral("PasswordHash")},
                                                 {Variant(QStringLiteral("x"))});
              }),
              dserr::NoSuchColumn);
    // A user sees his own rights rows and those of all users, not another's.
    const int32_t otherId = addUser(admin, QStringLiteral("other"), QStringLiteral("pw"));
    rightsRow(otherId, QStringLiteral("DOCUMENT"), QString(), right::Read);
    rightsRow(clerkId, QStringLiteral("DOCUMENT"), QString(), right::Read);
    rightsRow(0, QStringLiteral("REPORT"), QString(), right::Read);
    EXPECT_EQ(c->readRows({QStringLiteral("QELUrights"), {}, {}, {}, -1}).rows.size(), 2u);
    EXPECT_EQ(admin->Connection()->readRows({QStringLiteral("QELUrights"), {}, {}, {}, -1}).rows.size(), 3u);
}

TEST_P(DsRights, AuditingAndPrivilegesInForce)
{
    rightsRow(0, QStringLiteral("REGISTER"), QString(), 0, 0, 16);
    rightsRow(0, QStringLiteral("REGISTER"), QStringLiteral("GRArticle"), 0, 0, 4 | 8);
    auto c = clerk->Connection();
    EXPECT_EQ(c->CategoryRights(0, QStringLiteral("REGISTER"), QStringLiteral("GRArticle"), 0, 156), 4 | 8 | 16);
    EXPECT_EQ(c->CategoryRights(0, QStringLiteral("REGISTER"), QStringLiteral("GRCompany"), 0, 156), 16);
    EXPECT_EQ(c->CategoryRights(0, QStringLiteral("REGISTER"), QStringLiteral("GRArticle"), 0, 8), 8);

    EXPECT_EQ(c->ToolRights(clerkId, -1), 0);
    rightsRow(0, QStringLiteral("Privileges"), QString(), 2);
    dstest::rawExec(db, QStringLiteral("UPDATE QELUser SET Granted = 1 WHERE Name = 'clerk'"));
    resetAll();
    EXPECT_EQ(c->ToolRights(clerkId, -1), 1 | 2);
    EXPECT_EQ(c->ToolRights(clerkId, 2), 2);
    EXPECT_EQ(admin->Connection()->ToolRights(1, 7), 7);
    // The design privilege shows in the server's property MayDesign.
    EXPECT_TRUE(clerk->GetProp(serverprop::MayDesign).toBool());
}

// A changed rights row is logged with what it is about, read by the write
// itself: its category and object, and the user whose rights they are.
TEST_P(DsRights, AChangedRightsRowIsLoggedWithItsObjectAndUser)
{
    auto a = admin->Connection();
    struct Case {
        const char* what;
        int32_t user;
        const char* object;
        QString logged;
    };
    const Case cases[] = {
        {"a user's row", clerkId, "GRArticle", QStringLiteral("REGISTER GRArticle:clerk")},
        {"an all-users row", 0, "GRCompany", QStringLiteral("REGISTER GRCompany:")},
        {"a category's row", clerkId, "", QStringLiteral("REGISTER:clerk")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rightsRow(c.user, QStringLiteral("REGISTER"), QString::fromUtf8(c.object), right::Read);
        const int32_t row = dstest::rawValue(db, QStringLiteral("SELECT MAX(ID) FROM QELUrights")).toInt();
        a->updateRow(QStringLiteral("QELUrights"), row, {QStringLiteral("Granted")},
                     {Variant(right::Read | right::Change)});
        EXPECT_EQ(dstest::rawRows(db, QStringLiteral("SELECT Description, COALESCE(Detail, '') FROM QELLog WHERE "
                                                     "QELType = 'QELUrights' AND Action = 4 AND RecID = %1")
                                          .arg(row)),
                  c.logged);
    }
    // A row that is not there is no change and leaves no entry.
    const QString count = QStringLiteral("SELECT COUNT(*) FROM QELLog");
    const int before = dstest::rawValue(db, count).toInt();
    EXPECT_EQ(
        errorOf([&] { a->updateRow(QStringLiteral("QELUrights"), 999999, {QStringLiteral("Granted")}, {Variant(1)}); }),
        dserr::RecordDeleted);
    EXPECT_EQ(dstest::rawValue(db, count).toInt(), before);
}

TEST_P(DsRights, FailureToReadTheRightsDenies)
{
    rightsRow(clerkId, QStringLiteral("REGISTER"), QString(), right::Read);
    auto c = clerk->Connection();
    EXPECT_EQ(errorOf([&] { c->readRows({QStringLiteral("GRCurrency"), {}, {}, {}, -1}); }), 0);
    // On a database server the row tests of the rights' policies go with it.
    dstest::rawExec(db, onServer() ? QStringLiteral("DROP TABLE QELUrights CASCADE") : QStringLiteral("DROP TABLE QELUrights"));
    resetAll();
    EXPECT_EQ(inForce(QStringLiteral("SDInvoice"), -1), 0);
    EXPECT_EQ(errorOf([&] { c->readRows({QStringLiteral("GRCurrency"), {}, {}, {}, -1}); }), dserr::PermissionDenied);
    EXPECT_EQ(c->ToolRights(clerkId, -1), 0);
}

TEST_P(DsRights, RowFilterLimitsReadsAndWrites)
{
    auto a = admin->Connection();
    const QString type = QStringLiteral("GRCompany");
    const int32_t mine = a->insertRow(type, {QStringLiteral("Code"), QStringLiteral("CreditLimit")},
                                      {Variant(QStringLiteral("A")), Variant(100)});
    a->insertRow(type, {QStringLiteral("Code"), QStringLiteral("CreditLimit")},
                 {Variant(QStringLiteral("B")), Variant(5000)});
    rightsRow(clerkId, QStringLiteral("REGISTER"), QString(), right::Read | right::Change | right::Add | right::Delete);
    // The clerk's filter on companies, written as the rights page writes it.
    const int32_t rowId = a->insertRow(QStringLiteral("QELUrights"),
                                       {QStringLiteral("IDQELUser"), QStringLiteral("Category"),
                                        QStringLiteral("ObjectName"), QStringLiteral("FCondition"),
                                        QStringLiteral("FActive")},
                                       {Variant(clerkId), Variant(QStringLiteral("REGISTER")), Variant(type),
                                        Variant(QStringLiteral("CreditLimit < 1000")), Variant(true)});
    ASSERT_NE(rowId, 0);
    resetAll();
    auto c = clerk->Connection();
    RowSet seen = c->readRows({type, {QStringLiteral("Code")}, {}, {}, -1});
    ASSERT_EQ(seen.rows.size(), 1u);
    EXPECT_EQ(seen.rows[0][0].toText(), QStringLiteral("A"));
    // The caller's own condition is ANDed to the filter, never ORed.
    EXPECT_EQ(c->readRows({type, {}, QStringLiteral("Code = 'B' OR 1 = 1"), {}, -1}).rows.size(), 1u);
    // Writes stay inside the filter and rows outside it are not there.
    EXPECT_EQ(errorOf([&] { c->insertRow(type, {QStringLiteral("Code"), QStringLiteral("CreditLimit")},
                                         {Variant(QStringLiteral("C")), Variant(9000)}); }),
              dserr::PermissionDenied);
    EXPECT_EQ(errorOf([&] { c->updateRow(type, mine, {QStringLiteral("CreditLimit")}, {Variant(2000)}); }),
              dserr::PermissionDenied);
    EXPECT_EQ(a->readRows({type, {}, {}, {}, -1}).rows.size(), 2u);   // nothing was left behind
    const int32_t other = int32_t(mine + 1);
    EXPECT_EQ(errorOf([&] { c->deleteRow(type, other); }), dserr::RecordDeleted);
    // A row outside the filter is not there for a change either, and stays as it was.
    EXPECT_EQ(errorOf([&] { c->updateRow(type, other, {QStringLiteral("CreditLimit")}, {Variant(1)}); }),
              dserr::RecordDeleted);
    EXPECT_EQ(dstest::rawRows(db, QStringLiteral("SELECT CreditLimit FROM GRCompany WHERE Code = 'B'")),
              QStringLiteral("5000"));
    EXPECT_EQ(errorOf([&] { c->updateRow(type, mine, {QStringLiteral("CreditLimit")}, {Variant(500)}); }), 0);
    // An all-users filter applies to users without their own.
    const int32_t otherId = addUser(admin, QStringLiteral("other"), QStringLiteral("pw"));
    rightsRow(otherId, QStringLiteral("REGISTER"), QString(), right::Read);
    a->insertRow(QStringLiteral("QELUrights"),
                 {QStringLiteral("Category"), QStringLiteral("ObjectName"), QStringLiteral("FCondition"),
                  QStringLiteral("FActive")},
                 {Variant(QStringLiteral("REGISTER")), Variant(type), Variant(QStringLiteral("Code = 'B'")),
                  Variant(true)});
    auto o = connect(db, QStringLiteral("other"), QStringLiteral("pw"));
    RowSet forOther = o->Connection()->readRows({type, {QStringLiteral("Code")}, {}, {}, -1});
    ASSERT_EQ(forOther.rows.size(), 1u);
    EXPECT_EQ(forOther.rows[0][0].toText(), QStringLiteral("B"));
}

TEST_P(DsRights, SystemRecordsAreDeletedOnlyByThoseWhoMayChangeSystemObjects)
{
    // The clerk may design forms (the Screen design privilege), given through
    // the server, which a database server that holds the rights follows.
    admin->Connection()->Execute(QStringLiteral("UPDATE QELUser SET Granted = 1 WHERE Name = 'clerk'"), 0);
    resetAll();
    auto a = admin->Connection();
    auto c = clerk->Connection();
    auto form = [&](const char* index) {
        return a->insertRow(QStringLiteral("QELForms"), {QStringLiteral("Name"), QStringLiteral("QELIndex")},
                            {Variant(QLatin1String(index)), Variant(QLatin1String(index))});
    };
    const int32_t own = form("MyForm");
    const int32_t system = form("qelInvoice");
    const int32_t other = form("QELOrder");
    EXPECT_EQ(errorOf([&] { c->deleteRow(QStringLiteral("QELForms"), own); }), 0);
    EXPECT_EQ(errorOf([&] { c->deleteRow(QStringLiteral("QELForms"), system); }), dserr::PermissionDenied);
    // The same through a record cache's delete.
    ObjectPtr forms = clerk->OpenRecords(QStringLiteral("QELForms"), QString(), QStringLiteral("ID=%1").arg(system),
                                         QString(), 2);
    auto cache = std::dynamic_pointer_cast<QELObjCache>(forms);
    ASSERT_TRUE(cache);
    cache->MoveFirst();
    EXPECT_EQ(errorOf([&] { cache->Delete(); }), dserr::PermissionDenied);
    EXPECT_EQ(dstest::rawValue(db, QStringLiteral("SELECT COUNT(*) FROM QELForms WHERE ID = %1").arg(system)).toInt(), 1);
    // A system administrator may, and so may everyone while the option allows it.
    EXPECT_EQ(errorOf([&] { a->deleteRow(QStringLiteral("QELForms"), system); }), 0);
    a->WriteOption(0, QStringLiteral("Database"), QStringLiteral("EditSystemObjects"), Variant(true));
    EXPECT_EQ(errorOf([&] { c->deleteRow(QStringLiteral("QELForms"), other); }), 0);
}
