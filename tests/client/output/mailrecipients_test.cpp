// Who a mass mailing writes to for one record, read through the data server
// on SQLite and PostgreSQL: a company its own address, an invoice its
// partner's, a personal account and a person their employee's; names and
// codes for the problem list; records that cannot be read give nobody.
#include "output_fixture.h"

#include "client/output/mailrecipients.h"
#include "components/dataserver/server/connection.h"

#include "support/qstring_print.h"

using namespace qel;
using namespace qel::output;

// Stores companies, invoices, employees, persons and accounts over the fixture's connection, then
// asks recipientOf who is written to for one record and compares the address, name, code and
// forbidden flag. Each row helper returns the new row's id, so a chain has to be built from its
// far end: employee, person, account, or company, invoice. A second test needs no database and
// passes typed address lists through cleanRecipients.
class MailRecipientTest : public outputtest::ReportsTest {
protected:
    // Fields and values are paired by position, so both lists need the same length and order.
    int32_t insert(const char* type, const QStringList& fields, const std::vector<Variant>& values)
    {
        return m_admin->QELConnect()->insertRow(QLatin1String(type), fields, values);
    }
    int32_t company(const char* code, const char* name, const char* mail)
    {
        return insert("GRCompany", {QStringLiteral("Code"), QStringLiteral("Name"), QStringLiteral("E_Mail")},
                      {Variant(QString::fromUtf8(code)), Variant(QString::fromUtf8(name)),
                       Variant(QString::fromUtf8(mail))});
    }
    // DocNo comes from the partner's id, so two invoices of one partner carry the same number, as
    // the two for pold do below. Only the returned id tells them apart.
    int32_t invoice(int32_t partner)
    {
        return insert("SDInvoice", {QStringLiteral("DocNo"), QStringLiteral("IDPartner")},
                      {Variant(QStringLiteral("A-%1").arg(partner)), Variant(partner)});
    }
    int32_t employee(const char* code, const char* first, const char* sur, const char* mail)
    {
        return insert("EREmployee",
                      {QStringLiteral("Code"), QStringLiteral("FirstName"), QStringLiteral("SurName"),
                       QStringLiteral("E_Mail")},
                      {Variant(QString::fromUtf8(code)), Variant(QString::fromUtf8(first)),
                       Variant(QString::fromUtf8(sur)), Variant(QString::fromUtf8(mail))});
    }
    // The code is built from the employee's id, employee 7 giving P7, so codes stay distinct as
    // long as each employee gets one person.
    int32_t person(int32_t employeeId)
    {
        return insert("WRPerson", {QStringLiteral("Code"), QStringLiteral("IDEREmployee")},
                      {Variant(QStringLiteral("P%1").arg(employeeId)), Variant(employeeId)});
    }
    // The amount is filler that no expectation reads. A personId of 0 makes the account without a
    // person.
    int32_t account(int32_t personId)
    {
        return insert("WPPersonalAccount", {QStringLiteral("IDWRPerson"), QStringLiteral("Amount")},
                      {Variant(personId), Variant(100.0)});
    }
};

TEST_P(MailRecipientTest, EachKindOfRecordHasItsRecipient)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const int32_t pold = company("P1", "Põld OÜ", "arved@pold.ee");
    // The empty address tells "found but has no mail" from "not found": the name and code must
    // still come back.
    const int32_t mute = company("P2", "Vaikne AS", "");
    const int32_t mari = employee("E1", "Mari", "Maasikas", "mari@firma.ee");
    // With both names empty the recipient's name falls back to the whole address text, display
    // part and brackets included.
    const int32_t nameless = employee("E2", "", "", "Palk <palk@firma.ee>");
    const int32_t silent = employee("E3", "Jaan", "Tamm", "");
    const int32_t mariPerson = person(mari);
    // Leaves IDEREmployee out altogether, while account(0) below writes a zero link. Both kinds of
    // missing link must give nobody.
    const int32_t orphan = insert("WRPerson", {QStringLiteral("Code")}, {Variant(QStringLiteral("X"))});

    struct Case {
        const char* name;
        QString type;
        int32_t id;
        bool toContactPerson;
        MailRecipient expected;
    };
    const QString companyType = QStringLiteral("GRCompany");
    const QString invoiceType = QStringLiteral("SDInvoice");
    const QString personType = QStringLiteral("WRPerson");
    const QString accountType = QStringLiteral("WPPersonalAccount");
    // The helper calls inside the table run while it is being filled, so every row is stored
    // before the first recipientOf call. The id 999999 relies on no invoice ever getting that
    // number.
    const Case cases[] = {
        {"a company writes to itself", companyType, pold, false,
         {QStringLiteral("arved@pold.ee"), QStringLiteral("Põld OÜ"), QStringLiteral("P1"), false}},
        {"an invoice to its partner", invoiceType, invoice(pold), false,
         {QStringLiteral("arved@pold.ee"), QStringLiteral("Põld OÜ"), QStringLiteral("P1"), false}},
        {"the contact person asked for, none on the document: the partner", invoiceType, invoice(pold), true,
         {QStringLiteral("arved@pold.ee"), QStringLiteral("Põld OÜ"), QStringLiteral("P1"), false}},
        {"a partner without an address: blank, named", invoiceType, invoice(mute), false,
         {QString(), QStringLiteral("Vaikne AS"), QStringLiteral("P2"), false}},
        {"a person: the employee", personType, mariPerson, false,
         {QStringLiteral("mari@firma.ee"), QStringLiteral("Mari Maasikas"), QStringLiteral("E1"), false}},
        {"a personal account: its person's employee", accountType, account(mariPerson), false,
         {QStringLiteral("mari@firma.ee"), QStringLiteral("Mari Maasikas"), QStringLiteral("E1"), false}},
        {"an employee without names is named by the address", accountType, account(person(nameless)), false,
         {QStringLiteral("Palk <palk@firma.ee>"), QStringLiteral("Palk <palk@firma.ee>"), QStringLiteral("E2"),
          false}},
        {"an employee without an address: blank, named", personType, person(silent), false,
         {QString(), QStringLiteral("Jaan Tamm"), QStringLiteral("E3"), false}},
        {"a person who is no employee: nobody", personType, orphan, false, {}},
        {"an account without a person: nobody", accountType, account(0), false, {}},
        {"a record that is not there: nobody", invoiceType, 999999, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows were written through QELConnect() but are read here through Server().
        const MailRecipient r = recipientOf(m_admin->Server(), c.type, c.id, c.toContactPerson);
        // EXPECT rather than ASSERT lets the remaining cases run after a mismatch; the trace above
        // names the case that failed.
        EXPECT_EQ(r.address, c.expected.address);
        EXPECT_EQ(r.name, c.expected.name);
        EXPECT_EQ(r.code, c.expected.code);
        EXPECT_EQ(r.forbidden, c.expected.forbidden);
    }
}

TEST(MailRecipientList, IsReadByTheOneAddressRule)
{
    struct Case {
        const char* list;
        const char* cleaned;
    };
    const Case cases[] = {
        {"arved@pold.ee", "arved@pold.ee"},
        {" Mari Maasikas <mari@firma.ee> ; jaan@firma.ee.", "mari@firma.ee;jaan@firma.ee"},
        {"\"Tamm, Jaan\" <jaan@firma.ee>, mari@firma.ee", "jaan@firma.ee;mari@firma.ee"},
        {"mari@firma.ee; Mari", ""},
        {"not an address", ""},
        {" ; ", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cleanRecipients(QString::fromUtf8(c.list)), QString::fromUtf8(c.cleaned)) << c.list;
}

// A TEST_P body runs only once it is instantiated; the plain TEST above needs no such line.
QEL_DATA_BACKENDS(MailRecipientTest);
