// The completion dialog's preparation on a database: the chain found
// through GDocRel whatever the case of the type names, the payments of an
// invoice, the user's options and the scripts' presets, the report lists.
// On SQLite and PostgreSQL.
#include "sales_fixture.h"

#include "client/sales/salesdata.h"
#include "components/dataserver/server/connection.h"

using namespace qel;
using namespace qel::sales;

namespace salesdatatest {

// Parameterised by database backend; each test stops at once when the fixture was skipped or
// failed to set up.
class SalesData : public salestest::SalesTest {};

// A null record answers 0, so a missing document can be compared with the 0 in the tables below.
int32_t idOf(const ds::CachePtr& c)
{
    return c ? c->Field(QStringLiteral("ID")).toLongOr(0) : 0;
}

// Takes rights out of the question, so that what a box shows comes from the data alone.
MayCreate everyRight()
{
    return [](const QString&) { return true; };
}

}  // namespace salesdatatest

using namespace salesdatatest;

TEST_P(SalesData, NextDocumentFollowsTheRelationWhateverTheCase)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const int32_t partner = addCompany(QStringLiteral("Buyer"));
    const int32_t order = addDocument(QStringLiteral("SDOrder"), partner, 100);
    // This order gets no follow-up. It proves that the look-up goes by the document's own ID and
    // does not pick up the other order's note.
    const int32_t lone = addDocument(QStringLiteral("SDOrder"), partner, 50);
    const int32_t note = make(QStringLiteral("SDOrder"), order, QStringLiteral("CreateConsignmD"));
    ASSERT_NE(note, 0);
    // The server stores the names as the catalogue spells them; the look-up
    // asks with lower-case literals.
    EXPECT_EQ(value(QStringLiteral("SELECT PrevDocName FROM GDocRel WHERE IDNextDoc=") + QString::number(note)),
              QStringLiteral("SDOrder"));
    // Here the names are still stored as the server wrote them; the same look-up is repeated after
    // the update below.
    EXPECT_EQ(idOf(nextDocument(open(QStringLiteral("SDOrder"), order))), note);
    EXPECT_EQ(nextDocument(open(QStringLiteral("SDOrder"), lone)), nullptr);
    // Only orders have a next document of this kind.
    EXPECT_EQ(nextDocument(open(QStringLiteral("SDConsignmD"), note)), nullptr);
    // Stored in other cases the relation is still found.
    rawExec(m_db, QStringLiteral("UPDATE GDocRel SET PrevDocName='SDORDER', NextDocName='sdconsignmd'"));
    // The update has no WHERE clause and so changed every relation row, which does no harm in a
    // database made for this test.
    EXPECT_EQ(idOf(nextDocument(open(QStringLiteral("SDOrder"), order))), note);
}

TEST_P(SalesData, TheChainOfEachKind)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const int32_t partner = addCompany(QStringLiteral("Buyer"));
    const int32_t order = addDocument(QStringLiteral("SDOrder"), partner, 100);
    const int32_t note = make(QStringLiteral("SDOrder"), order, QStringLiteral("CreateConsignmD"));
    // The invoice is made from the note, not from the order, so from the order it is reached in
    // two steps: order to note, note to invoice.
    const int32_t invoice = make(QStringLiteral("SDConsignmD"), note, QStringLiteral("CreateSDInvoice"));
    const int32_t direct = addDocument(QStringLiteral("SDOrder"), partner, 70);
    const int32_t directInvoice = make(QStringLiteral("SDOrder"), direct, QStringLiteral("CreateSDInvoice"));
    // The ID 0 stands for a document that must not be found.
    struct Case {
        const char* type;
        int32_t id;
        int32_t consignment, invoice;
    } cases[] = {
        {"SDOrder", order, note, invoice},
        {"SDConsignmD", note, note, invoice},
        {"SDInvoice", invoice, note, invoice},
        // An invoice made from the order itself: no consignment note.
        {"SDOrder", direct, 0, directInvoice},
        {"SDInvoice", directInvoice, 0, directInvoice},
    };
    // The document asked about fills its own place in the chain: a note is its own consignment and
    // an invoice its own invoice.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.id));
        const ds::CachePtr doc = open(QLatin1String(c.type), c.id);
        // Dereferencing the kind without a check is fine here because every type in the table is a
        // known one.
        const Chain chain = chainOf(doc, *docKindOf(QLatin1String(c.type)));
        EXPECT_EQ(idOf(chain.consignment), c.consignment);
        EXPECT_EQ(idOf(chain.invoice), c.invoice);
    }
}

// The preparation of documents with and without follow-ups and payments.
TEST_P(SalesData, PreparationByChainAndPayments)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    // The two reports serve the last checks of the loop, which every case must pass: some cash
    // form is chosen, and the chosen invoice form carries its description.
    addReport(QStringLiteral("Cash slip"), QStringLiteral("VDCash"));
    addReport(QStringLiteral("Invoice A"), QStringLiteral("SDInvoice"), QStringLiteral("with logo"));
    const int32_t partner = addCompany(QStringLiteral("Buyer"));
    const int32_t plain = addDocument(QStringLiteral("SDOrder"), partner, 100);
    const int32_t withNote = addDocument(QStringLiteral("SDOrder"), partner, 100);
    make(QStringLiteral("SDOrder"), withNote, QStringLiteral("CreateConsignmD"));
    const int32_t paidOnce = addDocument(QStringLiteral("SDInvoice"), partner, 100);
    // A single cash voucher of 30. The case below expects the cash box checked, change mode
    // offered and 300000 ten-thousandths prepaid.
    make(QStringLiteral("SDInvoice"), paidOnce, QStringLiteral("CreateCashInCome"), 30);
    const int32_t paidTwice = addDocument(QStringLiteral("SDInvoice"), partner, 100);
    // Two vouchers of 10 and 20 add up to the same 30, but with more than one there is no single
    // payment to change: change mode is closed and both payment boxes stay at 0.
    make(QStringLiteral("SDInvoice"), paidTwice, QStringLiteral("CreateCashInCome"), 10);
    make(QStringLiteral("SDInvoice"), paidTwice, QStringLiteral("CreateBankInCome"), 20);
    // In the box columns 0 is unchecked, 1 checked and 2 grayed. An invoice shows its own invoice
    // box grayed, while an order that already has a note shows the consignment box checked and
    // disabled.
    struct Case {
        const char* name;
        const char* type;
        int32_t id;
        int consig;
        bool consigEnabled;
        int invoice, cash, bank;
        bool cashEnabled, changeEnabled;
        double prePaid;
        bool cashExists;
    } cases[] = {
        {"order alone", "SDOrder", plain, 0, true, 0, 0, 0, false, false, 0, false},
        {"order with its note", "SDOrder", withNote, 1, false, 0, 0, 0, false, false, 0, false},
        {"invoice paid once in cash", "SDInvoice", paidOnce, 0, true, 2, 1, 0, true, true, 30, true},
        {"invoice paid in two vouchers", "SDInvoice", paidTwice, 0, true, 2, 0, 0, true, false, 30, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SalesState s;
        // A null preset reader means that no script has set anything, so only the options and the
        // data decide.
        prepare(s, open(QLatin1String(c.type), c.id), nullptr, everyRight());
        EXPECT_EQ(s.docConsig.value, c.consig);
        EXPECT_EQ(s.docConsig.enabled, c.consigEnabled);
        EXPECT_EQ(s.docInvoice.value, c.invoice);
        EXPECT_EQ(s.docCash.value, c.cash);
        EXPECT_EQ(s.docBank.value, c.bank);
        EXPECT_EQ(s.docCash.enabled, c.cashEnabled);
        EXPECT_EQ(s.optChangeEnabled, c.changeEnabled);
        // Compared in whole ten-thousandths, which avoids comparing floating point values.
        EXPECT_EQ(s.prePaid.raw, std::llround(c.prePaid * 10000));
        EXPECT_EQ(s.cashPaymentExists, c.cashExists);
        EXPECT_EQ(s.forms[CashForm] != 0, true);
        EXPECT_EQ(s.reportDescriptions.value(QString::number(s.forms[InvoiceForm])), QStringLiteral("with logo"));
    }
}

TEST_P(SalesData, OptionsAndPresets)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    // Both payment kinds get a report because a print box needs a chosen one; without the bank
    // report the first case could not end with its bank print box checked.
    addReport(QStringLiteral("Bank slip"), QStringLiteral("VDBank"));
    const int32_t cashReport = addReport(QStringLiteral("Cash slip"), QStringLiteral("VDCash"));
    const int32_t invoice = addDocument(QStringLiteral("SDInvoice"), addCompany(QStringLiteral("Buyer")), 100);
    // "b", "CASH" and "C" are understood but "cheque" is not, so a matching first letter is not
    // enough. That case also has bank printing on and still expects 0, since the bank box itself
    // is unchecked.
    struct Case {
        const char* name;
        const char* createDoc;     // the option
        bool printBank;
        const char* presetCreate;  // the scripts' preset; nullptr none
        Variant presetPrintCash;
        int cash, bank, prnCash, prnBank;
    } cases[] = {
        {"lower-case b is the bank", "b", true, nullptr, Variant(), 0, 1, 0, 1},
        {"CASH", "CASH", false, nullptr, Variant(), 1, 0, 0, 0},
        {"anything else is neither", "cheque", true, nullptr, Variant(), 0, 0, 0, 0},
        {"the scripts win", "", false, "C", Variant(true), 1, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Options stay in the database from one case to the next, so every case writes both of
        // them, even when its value is empty or false.
        setOption(QStringLiteral("SalesEnvironment"), QStringLiteral("CreateDoc"), Variant(QString::fromLatin1(c.createDoc)));
        setOption(QStringLiteral("SalesEnvironment"), QStringLiteral("PrintBankDoc"), Variant(c.printBank));
        SalesState s;
        // An empty Variant means the scripts set nothing and the user's option stands. The lambda
        // refers to the loop's case and is used only within that round.
        const PresetReader preset = [&](const QString& name) -> Variant {
            if (c.presetCreate && name == QLatin1String("CreateDoc"))
                return Variant(QString::fromLatin1(c.presetCreate));
            if (name == QLatin1String("PrintCashDoc"))
                return c.presetPrintCash;
            return Variant();
        };
        prepare(s, open(QStringLiteral("SDInvoice"), invoice), preset, everyRight());
        EXPECT_EQ(s.docCash.value, c.cash);
        EXPECT_EQ(s.docBank.value, c.bank);
        EXPECT_EQ(s.prnCash.value, c.prnCash);
        EXPECT_EQ(s.prnBank.value, c.prnBank);
        // The only cash report there is, so it must be the chosen one in every case.
        EXPECT_EQ(s.forms[CashForm], cashReport);
    }
}

TEST_P(SalesData, ReportListsBySideAndStructureDate)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const int32_t a = addReport(QStringLiteral("B invoice"), QStringLiteral("SDInvoice"), QStringLiteral("described"));
    // Added second but first by name, so the order of the list cannot come from the IDs. The
    // upper-case type checks that types are matched without regard to case.
    const int32_t b = addReport(QStringLiteral("A invoice"), QStringLiteral("SDINVOICE"));
    addReport(QStringLiteral("Purchase invoice"), QStringLiteral("PDInvoice"));
    // By name this row would come first. If the flag set below were ignored, the list would have
    // three entries and a different default.
    const int32_t hidden = addReport(QStringLiteral("0 hidden"), QStringLiteral("SDInvoice"));
    connection().updateRow(QStringLiteral("GRReport"), hidden, {QStringLiteral("DontShow")}, {Variant(true)});
    // Two neighbouring values on either side of the limit: with the lower one the descriptions are
    // not read, from the higher one on they are.
    for (int changed : {39617, 39618}) {
        SCOPED_TRACE(changed);
        connection().WriteSystemOption(0, QStringLiteral("DataBase"), QStringLiteral("lastStrucChange"),
                                       Variant::fromLong(changed));
        // Only the kind is set beforehand; readReports fills the chosen forms and the descriptions
        // of this state itself.
        SalesState s;
        s.kind = docKindOf(QStringLiteral("SDInvoice"));
        const ReportLists lists = readReports(s, connection());
        // Fatal on purpose, because the next lines index into the list. The purchase report must
        // not be counted among the sales ones.
        ASSERT_EQ(lists.lists[InvoiceForm].size(), 2u);
        EXPECT_EQ(lists.lists[InvoiceForm][0].id, b);   // in name order
        EXPECT_EQ(lists.lists[InvoiceForm][1].id, a);
        // Mailing an invoice offers the same reports as printing it.
        EXPECT_EQ(lists.lists[SendInvoiceForm].size(), 2u);
        // With no earlier choice the first report of the list is taken.
        EXPECT_EQ(s.forms[InvoiceForm], b);
        EXPECT_EQ(s.reportDescriptions.contains(QString::number(a)), changed >= 39618);
        EXPECT_TRUE(lists.lists[BankForm].empty());
    }
}

// A TEST_P suite runs only when it is instantiated, which happens here.
QEL_DATA_BACKENDS(SalesData);
