// Transactions that nest as the callers use them, rollbacks that leave
// nothing behind, and the audit log written inside the same transaction.
#include "ds_fixture.h"

using namespace qel;
using namespace qel::ds;
using dstest::errorOf;
using dstest::rawValue;

// Checks the connection's transactions by working on one side and looking from the other. Writes
// go through the connection c, while the checks mostly read the database past it with rawValue, so
// they see only what has been committed. SetUp makes a new database and logs Admin on for each
// test, and on this the fixed row counts rest. The tests go from nested levels and rollbacks to
// refused writes, documents with their shared record, the log functions that open and close a
// level of their own, and a disconnect in the middle of a transaction.
class DsTransactions : public dstest::DataServerTest {
protected:
    void SetUp() override
    {
        DataServerTest::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function, so both
        // states are asked for here before a database is made.
        if (IsSkipped() || HasFatalFailure())
            return;
        db = createDatabase();
        server = connect(db, QStringLiteral("Admin"), QStringLiteral("secret"));
        c = server->Connection();
    }
    int32_t addCurrency(const QString& code)
    {
        return c->insertRow(QStringLiteral("GRCurrency"), {QStringLiteral("Code")}, {Variant(code)});
    }
    // Reads outside the connection c, so rows of a transaction still open there are not counted.
    int count(const QString& table) { return rawValue(db, QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt(); }

    QString db;
    ServerPtr server;
    std::shared_ptr<QELConnect> c;
};
DS_ON_BOTH_BACKENDS(DsTransactions);

TEST_P(DsTransactions, NestedLevelsCommitAndRollBackSeparately)
{
    c->BeginTrans();
    addCurrency(QStringLiteral("A"));
    c->BeginTrans();
    EXPECT_EQ(c->GetProp(connprop::TransactionDepth).toLong(), 2);
    addCurrency(QStringLiteral("B"));
    c->RollbackTrans();   // only B goes
    // The rollback brought the depth back to 1, so this opens a second level again beside the one
    // already undone.
    c->BeginTrans();
    addCurrency(QStringLiteral("C"));
    c->CommitTrans();     // C belongs to the outer level now
    EXPECT_EQ(count(QStringLiteral("GRCurrency")), 0);   // nothing is visible outside before the commit
    c->CommitTrans();
    EXPECT_EQ(c->GetProp(connprop::TransactionDepth).toLong(), 0);
    // The codes are joined with nothing between them: A and C give "AC", and a B that survived its
    // rollback would give "ABC".
    EXPECT_EQ(dstest::rawColumn(db, QStringLiteral("SELECT Code FROM GRCurrency ORDER BY Code")).join(QString()),
              QStringLiteral("AC"));
    // At depth 0 there is no level to close, so both calls are refused with an error instead of
    // being ignored.
    EXPECT_EQ(errorOf([&] { c->CommitTrans(); }), dserr::TransactionState);
    EXPECT_EQ(errorOf([&] { c->RollbackTrans(); }), dserr::TransactionState);
}

TEST_P(DsTransactions, RollbackLeavesNothingBehind)
{
    // Inserting an SDInvoice also writes a GDocument row, so the rollback has to take back rows in
    // two tables. The count is compared with its earlier value, not with zero.
    const int before = count(QStringLiteral("GDocument"));
    c->BeginTrans();
    const int32_t inv = c->insertRow(QStringLiteral("SDInvoice"), {QStringLiteral("DocNo")}, {Variant(QStringLiteral("1"))});
    EXPECT_GT(inv, 0);
    c->WriteOption(0, QStringLiteral("General"), QStringLiteral("Rolled"), Variant(1));
    c->RollbackTrans();
    EXPECT_EQ(count(QStringLiteral("GDocument")), before);
    EXPECT_EQ(count(QStringLiteral("SDInvoice")), 0);
    // The default "-" comes back only if the option is gone; a value left in the database or
    // remembered by the connection would read as 1.
    EXPECT_EQ(c->ReadOption(0, QStringLiteral("General"), QStringLiteral("Rolled"), Variant(QStringLiteral("-")))
                  .toText(),
              QStringLiteral("-"));
    // IDs are never reused, even after a rollback.
    const int32_t next = c->insertRow(QStringLiteral("SDInvoice"), {QStringLiteral("DocNo")}, {Variant(QStringLiteral("2"))});
    EXPECT_GE(next, inv);
    c->deleteRow(QStringLiteral("SDInvoice"), next);
    // Here the last ID was really stored and then deleted, and the next one must still be strictly
    // higher.
    EXPECT_GT(c->insertRow(QStringLiteral("SDInvoice"), {QStringLiteral("DocNo")}, {Variant(QStringLiteral("3"))}), next);
}

TEST_P(DsTransactions, FailingWriteKeepsTheEarlierWorkOfTheTransaction)
{
    c->BeginTrans();
    addCurrency(QStringLiteral("OK1"));
    // Code is text 10: too long a value is refused and leaves no row.
    EXPECT_EQ(errorOf([&] { addCurrency(QStringLiteral("FAR-TOO-LONG-CODE")); }), dserr::ValueOverflow);
    // The second refusal is of another kind, a text for a numeric column, and comes after the
    // first within the same transaction.
    EXPECT_EQ(errorOf([&] {
                  c->insertRow(QStringLiteral("GRCurrency"), {QStringLiteral("FixedRate")},
                               {Variant(QStringLiteral("not a number"))});
              }),
              dserr::WrongValueType);
    // The commit must still work after two refused writes: OK1 is the one row that stays, so a
    // refusal neither ends the transaction nor undoes what came before it.
    c->CommitTrans();
    EXPECT_EQ(count(QStringLiteral("GRCurrency")), 1);
}

TEST_P(DsTransactions, DocumentsShareTheIdSpaceAndTakeTheirRowsAlong)
{
    const int32_t inv = c->insertRow(QStringLiteral("SDInvoice"), {QStringLiteral("IDGRTermPayment")}, {Variant(0)});
    const int32_t ord = c->insertRow(QStringLiteral("SDOrder"), {QStringLiteral("IDGRTermPayment")}, {Variant(0)});
    // The two rows lie in different tables, so with a counter for each table both could have the
    // same number.
    EXPECT_NE(inv, ord);
    EXPECT_EQ(rawValue(db, QStringLiteral("SELECT RefType FROM GDocument WHERE ID = %1").arg(inv)).toString(),
              QStringLiteral("SDInvoice"));
    c->insertRow(QStringLiteral("SDInvoiceRow"), {QStringLiteral("IDSDInvoice"), QStringLiteral("Quantity")},
                 {Variant(inv), Variant(2)});
    // One delete on the invoice must also remove its SDInvoiceRow and its GDocument record; the
    // caller deletes neither.
    c->deleteRow(QStringLiteral("SDInvoice"), inv);
    EXPECT_EQ(count(QStringLiteral("SDInvoiceRow")), 0);
    EXPECT_EQ(rawValue(db, QStringLiteral("SELECT COUNT(*) FROM GDocument WHERE ID = %1").arg(inv)).toInt(), 0);
}

// A new document is its author's: the logged-on user's ID in the shared part
// and the document, unless the caller names another; other rows get none.
TEST_P(DsTransactions, ANewDocumentIsStampedWithItsAuthor)
{
    const QString me = rawValue(db, QStringLiteral("SELECT ID FROM QELUser WHERE Name = 'Admin'")).toString();
    ASSERT_FALSE(me.isEmpty());
    const QString other = QString::number(addUser(server, QStringLiteral("writer"), QStringLiteral("pw")));
    struct Case {
        const char* name;
        QStringList fields;
        std::vector<Variant> values;
        QString author;
    };
    // A user field given as Null counts as not named, so the first two cases both expect Admin's
    // ID; an ID that is given is kept.
    const Case cases[] = {
        {"not named", {QStringLiteral("IDGRTermPayment")}, {Variant(0)}, me},
        {"named empty", {QStringLiteral("IDQELUser")}, {Variant::null()}, me},
        {"named", {QStringLiteral("IDQELUser")}, {Variant(other.toInt())}, other},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const int32_t id = c->insertRow(QStringLiteral("SDInvoice"), k.fields, k.values);
        // The author stands in both tables, and the two must agree.
        EXPECT_EQ(rawValue(db, QStringLiteral("SELECT IDQELUser FROM GDocument WHERE ID = %1").arg(id)).toString(), k.author);
        EXPECT_EQ(rawValue(db, QStringLiteral("SELECT IDQELUser FROM SDInvoice WHERE ID = %1").arg(id)).toString(), k.author);
    }
}

TEST_P(DsTransactions, AuditLogIsWrittenWithTheRecordOrNotAtAll)
{
    auto p = server->NewParams();
    p->setItem(QStringLiteral("QELType"), Variant(QStringLiteral("GRCurrency")));
    c->RunFunction(ds::connfunc::BeginLog, p);
    const int32_t id = addCurrency(QStringLiteral("USD"));
    // Set only after BeginLog and the insert, yet expected in the entry: the caller may complete
    // the parameters until CommitLog.
    p->setItem(QStringLiteral("Description"), Variant(QStringLiteral("Form caption/FID/SCID: Currencies/3/4")));
    c->RunFunction(ds::connfunc::CommitLog, p);
    EXPECT_EQ(count(QStringLiteral("QELLog")), 1);
    // The parameters never name the record; its ID reaches the entry from the insert made between
    // BeginLog and CommitLog.
    EXPECT_EQ(rawValue(db, QStringLiteral("SELECT RecID FROM QELLog")).toInt(), id);
    EXPECT_EQ(rawValue(db, QStringLiteral("SELECT Action FROM QELLog")).toInt(), 8);
    EXPECT_EQ(rawValue(db, QStringLiteral("SELECT QELType FROM QELLog")).toString(), QStringLiteral("GRCurrency"));
    EXPECT_EQ(rawValue(db, QStringLiteral("SELECT UserName FROM QELLog")).toString(), QStringLiteral("Admin"));
    EXPECT_TRUE(rawValue(db, QStringLiteral("SELECT Description FROM QELLog")).toString().contains(QLatin1String("FID")));

    // A failed save: the record and its entry both go.
    auto q = server->NewParams();
    q->setItem(QStringLiteral("QELType"), Variant(QStringLiteral("GRCurrency")));
    c->RunFunction(ds::connfunc::BeginLog, q);
    c->deleteRow(QStringLiteral("GRCurrency"), id);
    c->RunFunction(ds::connfunc::RollbackLog, q);
    // The one entry is that of the first save, and the currency is back because RollbackLog undid
    // the delete.
    EXPECT_EQ(count(QStringLiteral("QELLog")), 1);
    EXPECT_EQ(count(QStringLiteral("GRCurrency")), 1);

    // The log commits inside an outer transaction and goes with its rollback.
    c->BeginTrans();
    c->RunFunction(ds::connfunc::BeginLog, q);
    c->deleteRow(QStringLiteral("GRCurrency"), id);
    // CommitLog closes only the level BeginLog opened; the entry and the delete still depend on
    // the outer transaction, which is rolled back next.
    c->RunFunction(ds::connfunc::CommitLog, q);
    c->RollbackTrans();
    EXPECT_EQ(count(QStringLiteral("QELLog")), 1);
    EXPECT_EQ(count(QStringLiteral("GRCurrency")), 1);
    // No BeginLog is open any more, so there is nothing for CommitLog to commit.
    EXPECT_EQ(errorOf([&] { c->RunFunction(ds::connfunc::CommitLog, q); }), dserr::TransactionState);

    // WriteLog makes an entry at once, without BeginLog and CommitLog around it and without a
    // record being written.
    c->WriteLog(16, QStringLiteral("SDInvoice"), 42, QStringLiteral("printed"), QStringLiteral("report 7"), Variant());
    EXPECT_EQ(rawValue(db, QStringLiteral("SELECT COUNT(*) FROM QELLog WHERE Action = 16 AND RecID = 42")).toInt(), 1);
}

TEST_P(DsTransactions, DisconnectRollsBackAnOpenTransaction)
{
    c->BeginTrans();
    addCurrency(QStringLiteral("LOST"));
    // The fixture still holds c, so the connection object outlives the disconnect and can be
    // called afterwards.
    server->Disconnect();
    EXPECT_EQ(count(QStringLiteral("GRCurrency")), 0);
    // The old connection object can do nothing any more.
    EXPECT_EQ(errorOf([&] { addCurrency(QStringLiteral("X")); }), dserr::NotConnected);
}
