// Caller SQL through the translator: statements in the Jet dialect as the
// administration pages send them, the user's rights on every table a
// statement names, row filters on statements, and text that tries to do more
// than one statement.
#include "ds_fixture.h"

#include "components/dataserver/access/sql_gate.h"
#include "components/dataserver/core/session.h"

using namespace qel;
using namespace qel::ds;
using dstest::errorOf;
using dstest::rawValue;

class DsSqlGate : public dstest::ClerkTest {};
DS_ON_BOTH_BACKENDS(DsSqlGate);

TEST_P(DsSqlGate, JetStatementsOfTheAdministrationPages)
{
    auto a = admin->Connection();
    // As the users page copies and removes per-user rows.
    a->Execute(QStringLiteral("INSERT INTO QELUTrees (MakeFolder, DelFolder, MakeShortC, DelShortC, SetPrperty, "
                              "IDQELUser) VALUES (True, True, True, True, True, %1)")
                   .arg(clerkId),
               0);
    EXPECT_EQ(rawValue(db, QStringLiteral("SELECT MakeFolder FROM QELUTrees WHERE IDQELUser = %1").arg(clerkId)).toInt(), 1);
    a->Execute(QStringLiteral("INSERT INTO QELOption (Category, Name, OptValue, IDQELUser) SELECT Category, Name, "
                              "OptValue, %1 FROM QELOption WHERE IDQELUser = 0")
                   .arg(clerkId),
               0);
    EXPECT_GT(rawValue(db, QStringLiteral("SELECT COUNT(*) FROM QELOption WHERE IDQELUser = %1").arg(clerkId)).toInt(), 0);
    EXPECT_EQ(a->Execute(QStringLiteral("DELETE * FROM QELUTrees WHERE IDQELUser = %1").arg(clerkId), 0), 1);

    RowSet rows = a->readSql(QStringLiteral("SELECT ID, Name FROM QELUser WHERE Name LIKE 'cl*' ORDER BY Name"));
    ASSERT_EQ(rows.rows.size(), 1u);
    EXPECT_EQ(rows.rows[0][1].toText(), QStringLiteral("clerk"));
}

TEST_P(DsSqlGate, PasswordHashesAreNoColumnToAnyone)
{
    auto a = admin->Connection();
    // A star over a table with secret columns either leaves them out or is refused.
    for (const char* sql : {"SELECT * FROM QELUser", "SELECT U.* FROM QELUser U",
                            "INSERT INTO QELMOption SELECT * FROM QELUser"}) {
        RowSet rows;
        const int32_t e = errorOf([&] {
            if (QByteArray(sql).startsWith("SELECT"))
                rows = a->readSql(QLatin1String(sql));
            else
                a->Execute(QLatin1String(sql), 0);
        });
        EXPECT_TRUE(e != 0 || !rows.fields.contains(QStringLiteral("PasswordHash"), Qt::CaseInsensitive)) << sql;
    }
    EXPECT_EQ(a->readSql(QStringLiteral("SELECT COUNT(*) FROM QELUser")).rows[0][0].toLong(), 2);
    EXPECT_EQ(rawValue(db, QStringLiteral("SELECT COUNT(*) FROM QELMOption")).toInt(), 0);
    for (const char* sql : {"SELECT PasswordHash FROM QELUser", "SELECT ID FROM QELUser WHERE PasswordHash LIKE 'p*'",
                            "UPDATE QELUser SET PasswordHash = 'x'"})
        EXPECT_EQ(errorOf([&] { a->Execute(QLatin1String(sql), 0); }), dserr::NoSuchColumn) << sql;
}

TEST_P(DsSqlGate, RightsOfEveryTableTheStatementNames)
{
    auto c = clerk->Connection();
    EXPECT_EQ(errorOf([&] { c->readSql(QStringLiteral("SELECT Code FROM GRCurrency")); }), dserr::PermissionDenied);
    grant(clerkId, QStringLiteral("REGISTER"), QStringLiteral("GRCurrency"), 2);
    EXPECT_EQ(errorOf([&] { c->readSql(QStringLiteral("SELECT Code FROM GRCurrency")); }), 0);
    // A table read inside a statement counts as well.
    EXPECT_EQ(errorOf([&] {
                  c->readSql(QStringLiteral("SELECT Code FROM GRCurrency WHERE ID IN (SELECT IDGRCurrency FROM GDocument)"));
              }),
              dserr::PermissionDenied);
    EXPECT_EQ(errorOf([&] { c->Execute(QStringLiteral("UPDATE GRCurrency SET Name = 'x'"), 0); }),
              dserr::PermissionDenied);
    EXPECT_EQ(errorOf([&] { c->Execute(QStringLiteral("CREATE TABLE Mine (ID COUNTER, N TEXT(10))"), 0); }),
              dserr::PermissionDenied);
    EXPECT_EQ(errorOf([&] { c->Execute(QStringLiteral("DELETE FROM QELUser"), 0); }), dserr::PermissionDenied);
    EXPECT_EQ(rawValue(db, QStringLiteral("SELECT COUNT(*) FROM QELUser")).toInt(), 2);
}

TEST_P(DsSqlGate, RowFilterOnStatements)
{
    auto a = admin->Connection();
    for (const char* code : {"AA", "BB"})
        a->insertRow(QStringLiteral("GRCompany"), {QStringLiteral("Code")}, {Variant(QLatin1String(code))});
    grant(clerkId, QStringLiteral("REGISTER"), QStringLiteral("GRCompany"), 2 | 4 | 8 | 16, QStringLiteral("#.Code = 'AA'"));
    auto c = clerk->Connection();
    RowSet rows = c->readSql(QStringLiteral("SELECT Code FROM GRCompany"));
    ASSERT_EQ(rows.rows.size(), 1u);
    EXPECT_EQ(rows.rows[0][0].toText(), QStringLiteral("AA"));
    // The filter applies to changes as well: BB stays as it was.
    EXPECT_EQ(c->Execute(QStringLiteral("UPDATE GRCompany SET Name = 'changed'"), 0), 1);
    EXPECT_EQ(rawValue(db, QStringLiteral("SELECT COUNT(*) FROM GRCompany WHERE Name = 'changed'")).toInt(), 1);
    // Joins, sub-queries and aggregates see only the allowed rows of the
    // filtered table, wherever it is read.
    grant(clerkId, QStringLiteral("REGISTER"), QStringLiteral("GRCurrency"), 2);
    const int32_t eur = a->insertRow(QStringLiteral("GRCurrency"), {QStringLiteral("Code")}, {Variant(QStringLiteral("EUR"))});
    a->Execute(QStringLiteral("UPDATE GRCompany SET IDGRCurrency = %1").arg(eur), 0);
    RowSet joined =
        c->readSql(QStringLiteral("SELECT C.Code FROM GRCompany C INNER JOIN GRCurrency R ON C.IDGRCurrency = R.ID"));
    ASSERT_EQ(joined.rows.size(), 1u);
    EXPECT_EQ(joined.rows[0][0].toText(), QStringLiteral("AA"));
    EXPECT_EQ(c->readSql(QStringLiteral("SELECT COUNT(*) AS N FROM GRCompany")).rows.at(0).at(0).toLong(), 1);
    EXPECT_EQ(c->readSql(QStringLiteral("SELECT Code FROM GRCurrency WHERE ID IN (SELECT IDGRCurrency FROM GRCompany "
                                        "WHERE Code = 'BB')"))
                  .rows.size(),
              0u);
}

TEST_P(DsSqlGate, TextThatWouldDoMoreIsRefusedAndChangesNothing)
{
    auto a = admin->Connection();
    a->insertRow(QStringLiteral("GRCompany"), {QStringLiteral("Code")}, {Variant(QStringLiteral("AA"))});
    const char* attempts[] = {
        "Code = 'AA'; DROP TABLE GRCompany",
        "Code = 'AA') OR (1 = 1",
        "Code = 'AA' --",
        "NoSuchColumn = 1",
    };
    for (const char* filter : attempts) {
        const int32_t e = errorOf([&] { a->readRows({QStringLiteral("GRCompany"), {}, QLatin1String(filter), {}, -1}); });
        EXPECT_TRUE(e == dserr::CommandError || e == dserr::NoSuchColumn) << filter << " gave " << std::hex << e;
    }
    EXPECT_EQ(errorOf([&] { a->Execute(QStringLiteral("DELETE FROM GRCompany; DELETE FROM QELUser"), 0); }),
              dserr::CommandError);
    EXPECT_EQ(rawValue(db, QStringLiteral("SELECT COUNT(*) FROM GRCompany")).toInt(), 1);
    EXPECT_EQ(rawValue(db, QStringLiteral("SELECT COUNT(*) FROM QELUser")).toInt(), 2);
    // A value in a filter is a value, whatever it holds.
    RowSet none = a->readRows({QStringLiteral("GRCompany"), {}, QStringLiteral("Code = 'x'' OR ''1''=''1'"), {}, -1});
    EXPECT_TRUE(none.rows.empty());
}

TEST_P(DsSqlGate, StatementsOnDocumentsKeepTheSharedPartInStep)
{
    auto a = admin->Connection();
    const int32_t inv = a->insertRow(QStringLiteral("SDInvoice"), {QStringLiteral("DocNo")}, {Variant(QStringLiteral("1"))});
    EXPECT_EQ(rawValue(db, QStringLiteral("SELECT DocNo FROM GDocument WHERE ID = %1").arg(inv)).toString(),
              QStringLiteral("1"));
    a->Execute(QStringLiteral("UPDATE SDInvoice SET DocNo = '77' WHERE ID = %1").arg(inv), 0);
    EXPECT_EQ(rawValue(db, QStringLiteral("SELECT DocNo FROM GDocument WHERE ID = %1").arg(inv)).toString(),
              QStringLiteral("77"));
    // An ID that belongs to another kind of document is refused.
    EXPECT_EQ(errorOf([&] { a->Execute(QStringLiteral("INSERT INTO SDOrder (ID, DocNo) VALUES (%1, 'x')").arg(inv), 0); }),
              dserr::RuleRefused);
    a->Execute(QStringLiteral("DELETE FROM SDInvoice WHERE ID = %1").arg(inv), 0);
    EXPECT_EQ(rawValue(db, QStringLiteral("SELECT COUNT(*) FROM GDocument")).toInt(), 0);
    // The types over a part of a table see their rows only.
    const int32_t bank = a->insertRow(QStringLiteral("VDBank"), {QStringLiteral("DocNo")}, {Variant(QStringLiteral("B1"))});
    a->insertRow(QStringLiteral("VDCash"), {QStringLiteral("DocNo")}, {Variant(QStringLiteral("C1"))});
    RowSet banks = a->readRows({QStringLiteral("VDBank"), {QStringLiteral("ID"), QStringLiteral("DocName")}, {}, {}, -1});
    ASSERT_EQ(banks.rows.size(), 1u);
    EXPECT_EQ(banks.rows[0][0].toLong(), bank);
    EXPECT_EQ(rawValue(db, QStringLiteral("SELECT RefType FROM GDocument WHERE ID = %1").arg(bank)).toString(),
              QStringLiteral("VDVoucher"));
}

// An order a caller gives names a place for Nulls on a database server only
// where the database may hold them: the key and the NOT NULL columns are
// ordered plain, so their indexes serve the order; a document kind's copy
// of the shared part holds the shared part's NOT NULL.
TEST_P(DsSqlGate, OrdersNameAPlaceForNullsOnlyWhereTheDatabaseMayHoldThem)
{
    Session& s = *admin->Connection()->session();
    struct Case {
        const char* table;
        const char* order;
        const char* postgres;
    };
    const Case cases[] = {
        {"GRCompany", "CreditLimit DESC", "\"creditlimit\" DESC"},
        {"GRCompany", "ID", "\"id\""},
        {"GRCompany", "DXCode", "\"dxcode\" NULLS FIRST"},
        {"GRCompany", "GRCompany.DXCode DESC, GRCompany.ID DESC", "\"grcompany\".\"dxcode\" DESC NULLS LAST, \"grcompany\".\"id\" DESC"},
        {"SDInvoice", "TotalAmount DESC, DocNo", "\"totalamount\" DESC, \"docno\" NULLS FIRST"},
    };
    for (const Case& k : cases) {
        const QString sql = gate::order(s, QLatin1String(k.table), QLatin1String(k.order)).sql;
        if (onServer())
            EXPECT_EQ(sql.toStdString(), k.postgres);
        else
            EXPECT_FALSE(sql.contains(QLatin1String("NULLS"))) << sql.toStdString();
    }
}

// A document list's order by number, by total or by the key alone, as the
// record cache reads its keys (the translated order, then the key), is read
// from an index of the document table in that order, with nothing to sort:
// the orders name a place for Nulls only where the index puts them. An
// order by a column without an index is sorted.
TEST_P(DsSqlGate, ADocumentListsOrdersAreReadFromItsIndexes)
{
    Session& s = *admin->Connection()->session();
    Backend& b = *s.backend;
    if (onServer())
        b.exec(QStringLiteral("SET enable_sort = off"));   // a table of a few rows would be sorted otherwise
    const std::pair<const char*, bool> cases[] = {
        {"DocNo", false}, {"TotalAmount", false}, {"ID DESC", false}, {"DueDate", true}};
    for (const auto& [order, sorted] : cases) {
        const QString sql = QStringLiteral("SELECT ID FROM SDInvoice ORDER BY ")
                            + gate::order(s, QStringLiteral("SDInvoice"), QLatin1String(order)).sql
                            + QStringLiteral(", ID");
        QStringList plan;
        for (const auto& row :
             b.query((onServer() ? QStringLiteral("EXPLAIN ") : QStringLiteral("EXPLAIN QUERY PLAN ")) + sql).rows)
            plan << row.back().toString();
        const QString text = plan.join(QLatin1Char('\n'));
        EXPECT_EQ(text.contains(onServer() ? QLatin1String("Sort") : QLatin1String("TEMP B-TREE")), sorted)
            << order << "\n" << text.toStdString();
    }
    if (onServer())
        b.exec(QStringLiteral("RESET enable_sort"));
}
