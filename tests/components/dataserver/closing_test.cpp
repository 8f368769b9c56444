// Closed periods held by the database on every write, on both kinds: a
// document of an area dated (old or new) before the area's closing date, its
// rows, and a new document of the closed period are refused with the date
// in the user's words, whoever writes and by whatever way (row calls, caller
// SQL, the shared part, a login past the suite on a database server); what
// lies outside the period is written as before; the suite's own work (the
// certification of a closing, SystemWork) passes, and only an administrator
// may start it.
#include "ds_fixture.h"

#include "components/dataserver/core/closing.h"
#include "components/dataserver/core/session.h"
#include "components/dataserver/backends/pg_backend.h"

#include <QtCore/QDate>

using namespace qel;
using namespace qel::ds;
using dstest::errorOf;
using dstest::rawValue;

namespace {

constexpr int32_t kEveryRowRight = right::Read | right::Change | right::Add | right::Delete;

Variant day(int y, int m, int d)
{
    return Variant::fromDate(double(QDate(1899, 12, 30).daysTo(QDate(y, m, d))));
}

}  // namespace

class DsClosing : public dstest::ClerkTest {
protected:
    void SetUp() override
    {
        ClerkTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        for (const char* type : {"SDInvoice", "PDInvoice"})
            grant(clerkId, QStringLiteral("DOCUMENT"), QLatin1String(type), kEveryRowRight);
        a = admin->Connection();
        for (const auto& c : {a, clerk->Connection()})
            c->SetProp(connprop::Language, Variant(3));   // English
        closedInvoice = document("SDInvoice", "SI-1", day(2024, 1, 1));
        closedRow = row("SDInvoiceRow", "IDSDInvoice", closedInvoice);
        openInvoice = document("SDInvoice", "SI-2", day(2024, 1, 3));
        openRow = row("SDInvoiceRow", "IDSDInvoice", openInvoice);
        purchase = document("PDInvoice", "PI-1", day(2023, 12, 1));
        // Sales closed up to 2024-01-02: the documents dealt before it.
        a->WriteSystemOption(0, closing::category(), QStringLiteral("Sales"), Variant(int32_t(dayNumber(2024, 1, 2))));
    }

    static int32_t dayNumber(int y, int m, int d) { return int32_t(QDate(1899, 12, 30).daysTo(QDate(y, m, d))); }

    int32_t document(const char* type, const char* no, const Variant& date)
    {
        return a->insertRow(QLatin1String(type),
                            {QStringLiteral("DocNo"), QStringLiteral("DocDate"), QStringLiteral("DealDate"),
                             QStringLiteral("TotalAmount")},
                            {Variant(QLatin1String(no)), date, date, Variant(576.77)});
    }
    int32_t row(const char* table, const char* head, int32_t id)
    {
        return a->insertRow(QLatin1String(table), {QLatin1String(head), QStringLiteral("Quantity")},
                            {Variant(int(id)), Variant(2.0)});
    }
    // What the database holds of the documents and rows, to see that a
    // refusal changed nothing.
    QString state() const
    {
        return dstest::rawRows(db, QStringLiteral("SELECT DocNo, TotalAmount FROM GDocument ORDER BY DocNo")) + "|"
               + dstest::rawRows(db, QStringLiteral("SELECT DocNo, TotalAmount FROM SDInvoice ORDER BY DocNo")) + "|"
               + dstest::rawRows(db, QStringLiteral("SELECT IDSDInvoice, Quantity FROM SDInvoiceRow ORDER BY ID"));
    }
    static QString refusal(int y, int m, int d) { return closing::refusalText(3, QDate(y, m, d)); }
    // The description of the error a call raises ("" when none).
    static QString descriptionOf(const std::function<void()>& f)
    {
        try {
            f();
        } catch (const Error& e) {
            return e.description();
        }
        return QString();
    }

    std::shared_ptr<QELConnect> a;
    int32_t closedInvoice = 0, closedRow = 0, openInvoice = 0, openRow = 0, purchase = 0;
};
DS_ON_BOTH_BACKENDS(DsClosing);

TEST_P(DsClosing, WritesOfTheClosedPeriodAreRefusedWithTheDateAndChangeNothing)
{
    const auto c = clerk->Connection();
    const QStringList dates{QStringLiteral("DocDate"), QStringLiteral("DealDate")};
    struct Case {
        const char* name;
        std::function<void()> write;
    };
    const Case cases[] = {
        {"a date moved into the closed period",
         [&] { a->updateRow(QStringLiteral("SDInvoice"), openInvoice, dates, {day(2024, 1, 1), day(2024, 1, 1)}); }},
        {"a date moved out of the closed period",
         [&] { a->updateRow(QStringLiteral("SDInvoice"), closedInvoice, dates, {day(2024, 1, 5), day(2024, 1, 5)}); }},
        {"the amount of a closed document",
         [&] { c->updateRow(QStringLiteral("SDInvoice"), closedInvoice, {QStringLiteral("TotalAmount")}, {Variant(761.34)}); }},
        {"a row changed in a closed document",
         [&] { c->updateRow(QStringLiteral("SDInvoiceRow"), closedRow, {QStringLiteral("Quantity")}, {Variant(9.0)}); }},
        {"a row added to a closed document", [&] { row("SDInvoiceRow", "IDSDInvoice", closedInvoice); }},
        {"a row deleted from a closed document", [&] { c->deleteRow(QStringLiteral("SDInvoiceRow"), closedRow); }},
        {"a closed document deleted", [&] { c->deleteRow(QStringLiteral("SDInvoice"), closedInvoice); }},
        {"a new document in the closed period", [&] { document("SDInvoice", "SI-0", day(2023, 12, 31)); }},
        {"caller SQL on the document",
         [&] { c->Execute(QStringLiteral("UPDATE SDInvoice SET TotalAmount = 1 WHERE DocNo = 'SI-1'"), 0); }},
        {"caller SQL on a row",
         [&] { c->Execute(QStringLiteral("UPDATE SDInvoiceRow SET Quantity = 9 WHERE IDSDInvoice = %1").arg(closedInvoice), 0); }},
        {"caller SQL on the shared part",
         [&] { a->Execute(QStringLiteral("UPDATE GDocument SET DealDate = #1/1/2024# WHERE DocNo = 'SI-2'"), 0); }},
    };
    const QString before = state();
    for (const Case& k : cases) {
        EXPECT_EQ(errorOf(k.write), dserr::RuleRefused) << k.name;
        EXPECT_EQ(descriptionOf(k.write), refusal(2024, 1, 2)) << k.name;
        EXPECT_EQ(state(), before) << k.name;
    }
}

TEST_P(DsClosing, WritesOutsideTheClosedPeriodAreSavedAsBefore)
{
    const auto c = clerk->Connection();
    // The open invoice, its rows, and an earlier document of an area that is not closed.
    c->updateRow(QStringLiteral("SDInvoiceRow"), openRow, {QStringLiteral("Quantity")}, {Variant(5.0)});
    row("SDInvoiceRow", "IDSDInvoice", openInvoice);
    c->updateRow(QStringLiteral("SDInvoice"), openInvoice, {QStringLiteral("DealDate")}, {day(2024, 1, 2)});
    c->updateRow(QStringLiteral("PDInvoice"), purchase, {QStringLiteral("TotalAmount")}, {Variant(10.0)});
    document("SDInvoice", "SI-3", day(2024, 1, 2));
    c->deleteRow(QStringLiteral("SDInvoice"), openInvoice);
    EXPECT_EQ(rawValue(db, QStringLiteral("SELECT COUNT(*) FROM SDInvoice")).toInt(), 2);
    EXPECT_EQ(rawValue(db, QStringLiteral("SELECT TotalAmount FROM PDInvoice")).toDouble(), 10.0);
    // Closing the accountancy closes every area up to its date.
    a->WriteSystemOption(0, closing::category(), closing::bookingArea(), Variant(int32_t(dayNumber(2024, 1, 1))));
    EXPECT_EQ(descriptionOf([&] {
                  c->updateRow(QStringLiteral("PDInvoice"), purchase, {QStringLiteral("TotalAmount")}, {Variant(11.0)});
              }),
              refusal(2024, 1, 1));
}

TEST_P(DsClosing, TheSuitesOwnWorkPassesAndOnlyAnAdministratorStartsIt)
{
    // The closing's certification reaches documents moved into the period
    // before it held.
    auto p = admin->NewParams();
    p->setItem(QStringLiteral("SystemName"), Variant(QStringLiteral("Sales")));
    p->setItem(QStringLiteral("CloseDate"), day(2024, 1, 2));
    EXPECT_EQ(a->RunFunction(QStringLiteral("CertifyPeriod"), p).toLongOr(-1), 1);
    EXPECT_TRUE(rawValue(db, QStringLiteral("SELECT IsCertified FROM GDocument WHERE DocNo = 'SI-1'")).toBool());
    EXPECT_FALSE(rawValue(db, QStringLiteral("SELECT IsCertified FROM GDocument WHERE DocNo = 'SI-2'")).toBool());
    EXPECT_EQ(errorOf([&] { clerk->Connection()->RunFunction(QStringLiteral("CertifyPeriod"), p); }), dserr::PermissionDenied);

    // The work's mark holds while it lives, in its transaction only.
    Session& s = *a->session();
    a->BeginTrans();
    {
        const SystemWork work(s);
        a->updateRow(QStringLiteral("SDInvoiceRow"), closedRow, {QStringLiteral("Quantity")}, {Variant(3.0)});
    }
    EXPECT_EQ(errorOf([&] { a->updateRow(QStringLiteral("SDInvoiceRow"), closedRow, {QStringLiteral("Quantity")}, {Variant(4.0)}); }),
              dserr::RuleRefused);
    a->CommitTrans();
    EXPECT_EQ(rawValue(db, QStringLiteral("SELECT Quantity FROM SDInvoiceRow WHERE ID = %1").arg(closedRow)).toDouble(), 3.0);
    EXPECT_EQ(errorOf([&] { const SystemWork work(*clerk->Connection()->session()); }), dserr::PermissionDenied);
    if (onServer()) {
        EXPECT_EQ(errorOf([&] { const SystemWork work(s); }), dserr::TransactionState) << "a mark needs its transaction";
    }
}

// A login of the database writing past the suite (libpq, as psql does) meets
// the same refusal, cannot mark its transaction as the suite's work, and an
// administrator's mark ends with its transaction.
TEST_P(DsClosing, ALoginPastTheSuiteCannotWriteTheClosedPeriod)
{
    if (!onServer())
        return;   // a file has no logins: whoever writes it passes by every check
    const auto login = [&](const char* name, const char* password) {
        std::unique_ptr<PgBackend> b = makePostgresBackend();
        b->setLogin(QLatin1String(name), QLatin1String(password));
        b->open(db, false);
        return b;
    };
    const QString before = state();
    auto clerkLogin = login("clerk", "pw");
    const auto run = [](Backend& b, const QString& sql) { return errorOf([&] { b.exec(sql, {}); }); };
    const QString update = QStringLiteral("UPDATE sdinvoicerow SET quantity = 9 WHERE idsdinvoice = %1").arg(closedInvoice);
    EXPECT_EQ(run(*clerkLogin, update), dserr::RuleRefused);
    EXPECT_EQ(run(*clerkLogin, QStringLiteral("UPDATE sdinvoice SET dealdate = '2023-12-01' WHERE id = %1").arg(openInvoice)),
              dserr::RuleRefused);
    EXPECT_EQ(run(*clerkLogin, QStringLiteral("DELETE FROM sdinvoice WHERE id = %1").arg(closedInvoice)), dserr::RuleRefused);
    // No mark for him, by the function or by hand.
    clerkLogin->begin();
    EXPECT_EQ(run(*clerkLogin, QStringLiteral("SELECT qel_system_work(true)")), dserr::PermissionDenied);
    clerkLogin->rollback();
    EXPECT_EQ(run(*clerkLogin, QStringLiteral("INSERT INTO qel_system_work VALUES (pg_backend_pid(), pg_current_xact_id())")),
              dserr::PermissionDenied);
    EXPECT_EQ(run(*clerkLogin, QStringLiteral("SET qel.system_work = 'on'")), 0);
    EXPECT_EQ(run(*clerkLogin, update), dserr::RuleRefused);
    // An administrator's mark is his transaction's only.
    auto adminLogin = login("admin", "secret");
    adminLogin->begin();
    EXPECT_EQ(run(*adminLogin, QStringLiteral("SELECT qel_system_work(true)")), 0);
    adminLogin->commit();
    EXPECT_EQ(run(*adminLogin, update), dserr::RuleRefused);
    EXPECT_EQ(state(), before);
}
