// Confirmations of the completion dialog on a database, the prints going to
// a recording report list: which functions run for which boxes, the
// payment's amount and replacement, the report variables, the prints and
// the mail asked for, OK twice making one run, and a failing invoice step
// taking back the consignment note made before it. On SQLite and PostgreSQL.
#include "sales_fixture.h"

#include "client/sales/salesdialog.h"
#include "client/sales/salestexts.h"
#include "components/dataserver/server/connection.h"
#include "shared/msgbox.h"

#include "support/qstring_print.h"

#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

#include <functional>
#include <map>

using namespace qel;
using namespace qel::sales;

namespace salesruntest {

// Fixture for runs of the dialog's confirm(). SetUp stores a partner, one report per document type
// and a scripted answer to message boxes. A test then stores a starting document, gets a dialog
// from dialogFor, sets its boxes, confirms, and compares lastOutcome(), m_printed and the tables
// with what was asked for.
class SalesRuns : public salestest::SalesTest {
protected:
    void SetUp() override
    {
        SalesTest::SetUp();
        // A skip or fatal failure in the base only leaves the base's own function, so it has to be
        // looked for here before anything is inserted.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The answerer reads m_answer when a box is asked, not when it is installed, so a test can
        // change the reply between two runs. It keeps a pointer to this fixture.
        setMsgBoxAnswerer([this](const QString& prompt, int32_t, const QString&) {
            m_prompts << prompt;
            return m_answer;
        });
        m_partner = addCompany(QStringLiteral("Buyer"));
        // The ids of the four reports are kept because the print test compares them with the
        // report each recorded print was given.
        m_consReport = addReport(QStringLiteral("Note"), QStringLiteral("SDConsignmD"));
        m_invReport = addReport(QStringLiteral("Invoice"), QStringLiteral("SDInvoice"));
        m_cashReport = addReport(QStringLiteral("Cash"), QStringLiteral("VDCash"));
        m_bankReport = addReport(QStringLiteral("Bank"), QStringLiteral("VDBank"));
    }
    void TearDown() override
    {
        // The installed answerer refers to the fixture, or to locals of a test body that has
        // already ended, so it must be gone before the fixture is.
        setMsgBoxAnswerer(nullptr);
        SalesTest::TearDown();
    }

    // The dialog prepared for a saved document.
    std::unique_ptr<SalesDialog> dialogFor(const QString& type, int32_t id)
    {
        auto d = std::make_unique<SalesDialog>();
        // Creation is allowed for every type and set before Create, so the boxes a test wants do
        // not depend on the rights of a user.
        d->setMayCreate([](const QString&) { return true; });
        // The opened record is held by the fixture, so it outlives this function while the dialog
        // works on it. The next call replaces it; the loops here build each dialog in its own
        // pass, so the earlier one is gone by the following pass.
        m_record = open(type, id);
        // An EXPECT, since an ASSERT returns without a value and cannot stand in a function that
        // returns the dialog.
        EXPECT_TRUE(d->Create(documentObject(m_record)));
        return d;
    }
    // A result that is empty or not a number counts as 0.
    int count(const QString& sql) { return value(sql).toInt(); }
    // The numbering of the documents a run makes, as the template sets it:
    // a document type per index, a series of it from 1.
    void addSeries()
    {
        // Cash and bank each have two entries, one for money coming in and one for money going
        // out, so that a payment's number shows its direction.
        const std::pair<const char*, const char*> series[] = {
            {"QELSDConsignmD", "DN-"}, {"QELSDInvoice", "SI-"},  {"QELPDReceiptD", "GR-"}, {"QELPDInvoice", "PI-"},
            {"QELVDCash", "CI-"},      {"QELVDCashOut", "CO-"},  {"QELVDBank", "BI-"},     {"QELVDBankOut", "BO-"}};
        for (const auto& [index, prefix] : series) {
            // The code is the index without its first three letters: "QELSDConsignmD" gives
            // "SDConsignmD".
            const QString code = QLatin1String(index).mid(3);
            // The type goes in first, because the series row below needs its id to belong to it.
            const int32_t type = connection().insertRow(
                QStringLiteral("GRDocType"), {QStringLiteral("Code"), QStringLiteral("Name"), QStringLiteral("QELIndex")},
                {Variant(code), Variant(code), Variant(QLatin1String(index))});
            connection().insertRow(QStringLiteral("GRDocSeries"),
                                   {QStringLiteral("Code"), QStringLiteral("Name"), QStringLiteral("IDGRDocType"),
                                    QStringLiteral("Prefix"), QStringLiteral("NextNo")},
                                   {Variant(code), Variant(code), Variant::fromLong(type), Variant(QLatin1String(prefix)),
                                    Variant::fromLong(1)});
        }
    }

    int32_t m_partner = 0;
    int32_t m_consReport = 0, m_invReport = 0, m_cashReport = 0, m_bankReport = 0;
    ds::CachePtr m_record;
    QStringList m_prompts;
    // Yes unless a test sets otherwise, so questions do not stop a run by default.
    int32_t m_answer = answer::Yes;
};

// Sets the state's boxes as the user's clicks would leave them.
void setBoxes(SalesDialog& d, int consig, int invoice, int cash, int bank)
{
    // Works on a copy of the dialog's state and hands it back through showState. Fields not named
    // here, such as the print boxes, keep what they had.
    SalesState s = d.state();
    s.docConsig.value = consig;
    s.docInvoice.value = invoice;
    s.docCash.value = cash;
    s.docBank.value = bank;
    // All four are enabled first and then the starting document's own box is switched off:
    // startBox 1 disables the consignment box, 2 the invoice box, and another value leaves all
    // four open.
    s.docConsig.enabled = s.docInvoice.enabled = s.docCash.enabled = s.docBank.enabled = true;
    if (s.kind->startBox == 1)
        s.docConsig.enabled = false;
    if (s.kind->startBox == 2)
        s.docInvoice.enabled = false;
    d.showState(s, {});
}

}  // namespace salesruntest

using namespace salesruntest;

// The documents each combination of boxes makes from an order, linked in GDocRel.
TEST_P(SalesRuns, BoxCombinationsMakeTheirDocuments)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    struct Case {
        const char* name;
        int consig, invoice, cash, bank;
        int notes, invoices, cashVouchers, bankVouchers;
        // Empty where no invoice is expected; it is compared only when the run made one.
        const char* invoiceFrom;   // the previous document of the invoice in GDocRel
    } cases[] = {
        {"note, invoice and cash", 1, 1, 1, 0, 1, 1, 1, 0, "SDConsignmD"},
        {"invoice alone, from the order", 0, 1, 0, 0, 0, 1, 0, 0, "SDOrder"},
        {"invoice and bank", 0, 1, 0, 1, 0, 1, 0, 1, "SDOrder"},
        {"note alone", 1, 0, 0, 0, 1, 0, 0, 0, ""},
        {"nothing", 0, 0, 0, 0, 0, 0, 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new order for each case, so the counts by IDPrevDoc see only the documents of this
        // case's run.
        const int32_t order = addDocument(QStringLiteral("SDOrder"), m_partner, 100);
        auto d = dialogFor(QStringLiteral("SDOrder"), order);
        setBoxes(*d, c.consig, c.invoice, c.cash, c.bank);
        d->confirm();
        EXPECT_EQ(d->lastOutcome().failedText, 0) << d->lastOutcome().reason.toStdString();
        const QString from = QStringLiteral(" FROM GDocRel WHERE IDPrevDoc=") + QString::number(order);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*)") + from + QStringLiteral(" AND NextDocName='SDConsignmD'")), c.notes);
        // The invoice is taken from the outcome and not looked up under the order, because with a
        // note ticked the chain is order, note, invoice: the invoice's previous document is then
        // the note. Without a note it is the order itself.
        const int32_t invoice = d->lastOutcome().chain.invoice
                                    ? d->lastOutcome().chain.invoice->Field(QStringLiteral("ID")).toLongOr(0)
                                    : 0;
        EXPECT_EQ(invoice != 0, c.invoices == 1);
        if (invoice != 0) {
            EXPECT_EQ(value(QStringLiteral("SELECT PrevDocName FROM GDocRel WHERE IDNextDoc=") + QString::number(invoice)),
                      QLatin1String(c.invoiceFrom));
            // Vouchers hang on the invoice through their rows' IDSourceDoc. The join to GDocument
            // is what tells a cash voucher from a bank one.
            const QString rows = QStringLiteral(" FROM VDVoucherRow R, GDocument V WHERE V.ID=R.IDVDVoucher AND R.IDSourceDoc=") +
                                 QString::number(invoice);
            EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*)") + rows + QStringLiteral(" AND V.DocName='VDCash'")), c.cashVouchers);
            EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*)") + rows + QStringLiteral(" AND V.DocName='VDBank'")), c.bankVouchers);
        }
        // The sheet refreshes only when documents of the chain exist.
        EXPECT_EQ(d->Changed(), c.notes + c.invoices > 0);
    }
}

TEST_P(SalesRuns, ChangedPaymentReplacesTheEarlierOneWithTheTypedAmount)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const int32_t invoice = addDocument(QStringLiteral("SDInvoice"), m_partner, 100);
    // The payment of 30 is made before the dialog is created, so that the dialog finds it while
    // building its state.
    make(QStringLiteral("SDInvoice"), invoice, QStringLiteral("CreateCashInCome"), 30);
    auto d = dialogFor(QStringLiteral("SDInvoice"), invoice);
    ASSERT_TRUE(d->state().cashPaymentExists);
    ASSERT_TRUE(d->state().optChangeEnabled);
    SalesState s = d->state();
    // The two options are alternatives, so the one is cleared when the other is set; showState
    // receives both as given.
    s.optChange = true;
    s.optAdd = false;
    s.docCash.value = 1;
    s.docCash.enabled = true;
    d->showState(s, {});
    d->paidBox()->setText(QStringLiteral("12.50"));
    // 12.50 is less than the invoice's 100, so nothing is given back. The amount paid is then the
    // typed amount unchanged.
    EXPECT_EQ(d->cashBackBox()->text(), QStringLiteral("0.00"));
    d->confirm();
    ASSERT_EQ(d->lastOutcome().failedText, 0) << d->lastOutcome().reason.toStdString();
    // One row is left: the new payment of 12.50, the earlier 30 gone.
    EXPECT_EQ(value(QStringLiteral("SELECT Amount FROM VDVoucherRow WHERE IDSourceDoc=") + QString::number(invoice))
                  .toDouble(),
              12.5);
    // The amount read above would not show a second row, so the count is what proves that the 30
    // is gone.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM VDVoucherRow WHERE IDSourceDoc=") + QString::number(invoice)), 1);
}

TEST_P(SalesRuns, PrintsAndMailAfterTheCommit)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const int32_t order = addDocument(QStringLiteral("SDOrder"), m_partner, 100);
    auto d = dialogFor(QStringLiteral("SDOrder"), order);
    setBoxes(*d, 1, 1, 1, 0);
    // Read again after setBoxes, so the document boxes just set are kept when the print boxes are
    // added to them.
    SalesState s = d->state();
    // The bank print is ticked although no bank voucher is made, to show that a print needs its
    // document: five wishes, four entries recorded.
    s.prnConsig.value = s.prnInvoice.value = s.prnCash.value = s.prnBank.value = s.sendInvoice.value = 1;
    d->showState(s, {});
    // 150 paid on an order of 100 gives 50 back, which leaves a payment of 100. The variables and
    // the voucher row below are both checked against these figures.
    d->paidBox()->setText(QStringLiteral("150"));
    d->confirm();
    ASSERT_EQ(d->lastOutcome().failedText, 0) << d->lastOutcome().reason.toStdString();
    // Stops the test on another size, because the loop and the checks after it index entries 0 to
    // 3.
    ASSERT_EQ(m_printed.size(), 4u);
    struct Want {
        int32_t mode;
        const char* type;
        int32_t report;
    } wants[] = {{reportmode::PrintNow, "SDConsignmD", m_consReport},
                 {reportmode::PrintNow, "SDInvoice", m_invReport},
                 // The cash voucher with the cash report only, though the bank print was asked too.
                 {reportmode::PrintNow, "VDCash", m_cashReport},
                 {reportmode::MassMail, "SDInvoice", m_invReport}};
    // The position matters too: note, invoice and cash voucher are printed in the order of the
    // chain, and the mail comes last.
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(m_printed[i].mode, wants[i].mode);
        EXPECT_EQ(m_printed[i].type.compare(QLatin1String(wants[i].type), Qt::CaseInsensitive), 0) << m_printed[i].type.toStdString();
        EXPECT_EQ(m_printed[i].defaultReportId, wants[i].report);
    }
    // The mail names its report outright, in addition to carrying it as the default.
    EXPECT_EQ(m_printed[3].reportId, m_invReport);
    // The list is compared whole, so the order of the variables counts as well as their values.
    // qel_docbank is 0 because it follows the document box, not the ticked bank print.
    EXPECT_EQ(m_printed[0].variables,
              (QStringList{QStringLiteral("qel_paid=150"), QStringLiteral("qel_cashback=50"), QStringLiteral("qel_amount=100"),
                           QStringLiteral("qel_docconsignment=1"), QStringLiteral("qel_docinvoice=1"),
                           QStringLiteral("qel_doccash=1"), QStringLiteral("qel_docbank=0")}));
    // The payment is what was paid less the change.
    const int32_t invoice = d->lastOutcome().chain.invoice->Field(QStringLiteral("ID")).toLongOr(0);
    EXPECT_EQ(value(QStringLiteral("SELECT Amount FROM VDVoucherRow WHERE IDSourceDoc=") + QString::number(invoice)).toDouble(),
              100.0);
}

TEST_P(SalesRuns, PurchasesAreNeverMailed)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    // Purchase invoices get a report of their own, so a missing report cannot be the reason why no
    // mail is asked for.
    addReport(QStringLiteral("Purchase invoice"), QStringLiteral("PDInvoice"));
    const int32_t invoice = addDocument(QStringLiteral("PDInvoice"), m_partner, 40);
    auto d = dialogFor(QStringLiteral("PDInvoice"), invoice);
    SalesState s = d->state();
    s.sendInvoice.value = 1;
    // The mail is given the same form as the invoice print, so both the tick and the form are
    // there and only the kind of document can hold the mail back.
    s.forms[SendInvoiceForm] = s.forms[InvoiceForm];
    d->showState(s, {});
    d->confirm();
    // Other prints may be recorded; only the mail mode is ruled out.
    for (const auto& p : m_printed)
        EXPECT_NE(p.mode, reportmode::MassMail);
}

TEST_P(SalesRuns, AFailingInvoiceStepTakesBackTheConsignmentNote)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    // The database refuses every new invoice.
    if (onServer()) {
        // PostgreSQL needs the trigger's body as a function of its own, made before the trigger
        // that names it. The exception fails the insert of the invoice and leaves the transaction
        // unusable until it is rolled back.
        rawExec(m_db, QStringLiteral("CREATE FUNCTION refuse_invoice() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION "
                                     "'invoices refused'; END $$ LANGUAGE plpgsql"));
        rawExec(m_db, QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON sdinvoice FOR EACH ROW EXECUTE FUNCTION "
                                     "refuse_invoice()"));
    } else {
        // In SQLite, ABORT undoes only the failing statement and leaves the transaction open with
        // its earlier changes. The note made before would therefore stay unless the run itself
        // rolls back.
        rawExec(m_db, QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON SDInvoice BEGIN SELECT "
                                     "RAISE(ABORT, 'invoices refused'); END"));
    }
    const int32_t order = addDocument(QStringLiteral("SDOrder"), m_partner, 100);
    auto d = dialogFor(QStringLiteral("SDOrder"), order);
    setBoxes(*d, 1, 1, 1, 0);
    SalesState s = d->state();
    // A print of the note is asked for, so that the empty print list at the end shows that prints
    // wait for a run that succeeds.
    s.prnConsig.value = 1;
    d->showState(s, {});
    // Leaves only what confirm() asks, so that exactly one message can be expected.
    m_prompts.clear();
    d->confirm();
    EXPECT_EQ(d->lastOutcome().failedText, salestext::InvoiceFailed);
    EXPECT_FALSE(d->Changed());
    ASSERT_EQ(m_prompts.size(), 1);
    EXPECT_TRUE(m_prompts.front().contains(QStringLiteral("invoice could not be made"))) << m_prompts.front().toStdString();
    // The whole tables can be counted, since the order is the only document this test stores
    // itself.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM SDConsignmD")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM GDocRel")), 0);
    EXPECT_TRUE(m_printed.empty());
}

TEST_P(SalesRuns, ASecondInvoiceNeedsTheUsersYes)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const int32_t order = addDocument(QStringLiteral("SDOrder"), m_partner, 100);
    // The first invoice exists before the dialog is created, which is what makes its state say
    // invoiceExists and the run ask.
    make(QStringLiteral("SDOrder"), order, QStringLiteral("CreateSDInvoice"));
    // No has to come before Yes, as both use the same order: after No there is still one
    // follow-up, after Yes there are two. The other way round the count after No would be 2 as
    // well.
    for (int32_t reply : {answer::No, answer::Yes}) {
        SCOPED_TRACE(reply);
        m_answer = reply;
        m_prompts.clear();
        auto d = dialogFor(QStringLiteral("SDOrder"), order);
        ASSERT_TRUE(d->state().invoiceExists);
        setBoxes(*d, 0, 1, 0, 0);
        d->confirm();
        ASSERT_EQ(m_prompts.size(), 1);
        EXPECT_TRUE(m_prompts.front().contains(QStringLiteral("N-SDOrder")) ||
                    m_prompts.front().contains(QStringLiteral("number")));
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM GDocRel WHERE IDPrevDoc=") + QString::number(order)),
                  reply == answer::Yes ? 2 : 1);
    }
}

TEST_P(SalesRuns, OkWhileARunIsUnderWayIsIgnored)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const int32_t order = addDocument(QStringLiteral("SDOrder"), m_partner, 100);
    // The earlier invoice is needed to make the run ask a question, for that is the moment at
    // which the second OK can be pressed.
    make(QStringLiteral("SDOrder"), order, QStringLiteral("CreateSDInvoice"));
    auto d = dialogFor(QStringLiteral("SDOrder"), order);
    setBoxes(*d, 0, 1, 0, 0);
    // The user presses OK again while the run asks about the second invoice.
    SalesDialog* dialog = d.get();
    int asked = 0;
    // Takes the place of the fixture's answerer. The inner confirm() is called while the outer one
    // is still waiting for this answer; if it started a run of its own it would ask again, and
    // asked would go past 1.
    setMsgBoxAnswerer([&](const QString&, int32_t, const QString&) {
        ++asked;
        dialog->confirm();
        return answer::Yes;
    });
    d->confirm();
    EXPECT_EQ(asked, 1);
    // Two is the earlier invoice and one from this run; a second run would make it three.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM GDocRel WHERE IDPrevDoc=") + QString::number(order)), 2);
}

namespace salesruntest {

// A made document as the database holds it.
struct Made {
    QString type;
    int32_t id = 0;
};

// The follow-ups of a run: the chain's consignment note and invoice, then
// the vouchers paying the invoice.
std::vector<Made> madeBy(const RunOutcome& out, int32_t start, const std::function<QString(const QString&)>& value)
{
    std::vector<Made> made;
    const auto idOf = [](const ds::CachePtr& c) { return c ? c->Field(QStringLiteral("ID")).toLongOr(0) : 0; };
    // The chain also holds the document the run started from, which was not made by it, so the
    // start's id is left out. An absent document has id 0 and is left out too.
    if (const int32_t id = idOf(out.chain.consignment); id != 0 && id != start)
        made.push_back({out.chain.consignment->TypeName(), id});
    if (const int32_t id = idOf(out.chain.invoice); id != 0 && id != start)
        made.push_back({out.chain.invoice->TypeName(), id});
    // Here the start is not excluded: a payment hangs on the invoice whether the run made it or
    // began from it.
    const int32_t invoice = idOf(out.chain.invoice);
    // Vouchers follow note and invoice, cash before bank. The expected lists of the cases are
    // written in this order, as they are compared by position.
    for (const char* kind : {"VDCash", "VDBank"}) {
        const QString voucher = value(QStringLiteral("SELECT IDNextDoc FROM GDocRel WHERE IDPrevDoc=%1 AND NextDocName='%2'")
                                          .arg(invoice)
                                          .arg(QLatin1String(kind)));
        if (!voucher.isEmpty())
            made.push_back({QLatin1String(kind), voucher.toInt()});
    }
    return made;
}

}  // namespace salesruntest

// What the user ticks and types in the dialog makes documents numbered by
// their document type's series, and a payment whose head and rows both say
// what was paid (never the invoice's total or VAT); the paid amount is
// labelled by the payment ticked.
TEST_P(SalesRuns, TheDocumentsMadeAreNumberedAndThePaymentSaysWhatWasPaid)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    struct Case {
        const char* name;
        const char* start;
        double total, vat;
        std::vector<const char*> clicks;   // the boxes, in the order clicked
        const char* paid;
        double payment;                    // what the voucher holds
        // Listed in the order in which madeBy returns them.
        std::vector<std::pair<const char*, const char*>> made;   // type, prefix of its number
        const char* paidCaption;
        bool outgoing;
    };
    const Case cases[] = {
        {"sales invoice, consignment note and part in cash", "SDInvoice", 200.52, 36.16, {"chkDocConsig", "chkDocCash"},
         "100", 100, {{"SDConsignmD", "DN-"}, {"VDCash", "CI-"}}, "&Paid cash", false},
        {"sales invoice by bank transfer", "SDInvoice", 200.52, 36.16, {"chkDocBank"}, "60.50", 60.5,
         {{"VDBank", "BI-"}}, "&Paid by transfer", false},
        {"purchase invoice paid by bank", "PDInvoice", 80, 13.2, {"chkDocBank"}, "80", 80, {{"VDBank", "BO-"}},
         "&Paid by transfer", true},
        {"purchase invoice paid in cash", "PDInvoice", 80, 13.2, {"chkDocCash"}, "30", 30, {{"VDCash", "CO-"}},
         "&Paid cash", true},
        {"sales order through to cash", "SDOrder", 100, 18.03, {"chkDocConsig", "chkDocInvoice", "chkDocCash"}, "100", 100,
         {{"SDConsignmD", "DN-"}, {"SDInvoice", "SI-"}, {"VDCash", "CI-"}}, "&Paid cash", false},
        {"purchase order through to bank", "PDOrder", 50, 9, {"chkDocConsig", "chkDocInvoice", "chkDocBank"}, "50", 50,
         {{"PDReceiptD", "GR-"}, {"PDInvoice", "PI-"}, {"VDBank", "BO-"}}, "&Paid by transfer", true},
    };
    // The series are set up once for all cases, so their numbers run on: the first case takes
    // DN-00001 and CI-00001, and the sales order case later takes DN-00002 and CI-00002.
    addSeries();
    const auto nextOf = [&](const QString& prefix) {
        return value(QStringLiteral("SELECT NextNo FROM GRDocSeries WHERE Prefix='%1'").arg(prefix)).toInt();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString start = QLatin1String(c.start);
        const int32_t document = addDocument(start, m_partner, c.total);
        // The VAT is written separately, as addDocument is given only the total. Currency counts
        // in ten-thousandths, so 36.16 becomes 361600; rounding keeps a product just below the
        // whole number from losing a unit.
        connection().updateRow(start, document, {QStringLiteral("VatAmount")},
                               {Variant(Currency{std::llround(c.vat * 10000)})});
        std::map<QString, int> before;
        // The next numbers are noted before the run, since earlier cases have moved them. A series
        // that gives no number, or 0, is taken to start at 1.
        for (const auto& [type, prefix] : c.made)
            before[QLatin1String(prefix)] = std::max(1, nextOf(QLatin1String(prefix)));
        auto d = dialogFor(start, document);
        d->show();
        for (const char* box : c.clicks) {
            QCheckBox* b = d->findChild<QCheckBox*>(QLatin1String(box));
            // Each box must be open at its turn, after the clicks before it, just as it would have
            // to be for a user.
            ASSERT_TRUE(b && b->isEnabled()) << box;
            // The click is aimed near the left edge, at the check mark. The default is the middle
            // of the widget, which in a wide box can lie beyond the part that reacts.
            QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(4, b->height() / 2));
            ASSERT_EQ(b->checkState(), Qt::Checked) << box;
        }
        EXPECT_EQ(d->paidLabel()->text(), QLatin1String(c.paidCaption));
        QLineEdit* paid = d->paidBox();
        // Selecting the text first makes the typed amount replace what the dialog has put there
        // instead of being added to it.
        paid->selectAll();
        QTest::keyClicks(paid, QLatin1String(c.paid));
        d->confirm();
        ASSERT_EQ(d->lastOutcome().failedText, 0) << d->lastOutcome().reason.toStdString();
        const std::vector<Made> made =
            madeBy(d->lastOutcome(), document, [this](const QString& sql) { return value(sql); });
        // The loop below indexes both lists together, so a difference in length has to end the
        // test here.
        ASSERT_EQ(made.size(), c.made.size());
        for (std::size_t i = 0; i < made.size(); ++i) {
            const QString type = QLatin1String(c.made[i].first);
            const QString prefix = QLatin1String(c.made[i].second);
            SCOPED_TRACE(type.toStdString());
            EXPECT_EQ(made[i].type.compare(type, Qt::CaseInsensitive), 0) << made[i].type.toStdString();
            const QString head = QStringLiteral(" FROM GDocument WHERE ID=") + QString::number(made[i].id);
            // The series' next number, and the series moved past it.
            EXPECT_EQ(value(QStringLiteral("SELECT DocNo") + head),
                      prefix + QStringLiteral("%1").arg(before[prefix], 5, 10, QLatin1Char('0')));
            // Exactly one number is used up for each document.
            EXPECT_EQ(nextOf(prefix), before[prefix] + 1);
            // The document must carry the type that its series belongs to. For a purchase paid in
            // cash that is VDCashOut, although the document itself is a VDCash.
            EXPECT_EQ(value(QStringLiteral("SELECT T.Code FROM GDocument D, GRDocType T WHERE T.ID=D.IDGRDocType AND D.ID=") +
                            QString::number(made[i].id)),
                      value(QStringLiteral("SELECT T.Code FROM GRDocSeries S, GRDocType T WHERE T.ID=S.IDGRDocType AND "
                                           "S.Prefix='%1'").arg(prefix)));
            if (!type.startsWith(QLatin1String("VD")))
                continue;
            // The payment: head and rows agree with what was paid.
            EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT TotalAmount") + head).toDouble(), c.payment);
            EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT TotalAmountBase") + head).toDouble(), c.payment);
            // The invoices have VAT, for example 36.16 on 200.52, but none of it may be carried
            // over to the payment.
            EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT VatAmount") + head).toDouble(), 0.0);
            const QString rows = QStringLiteral(" FROM VDVoucherRow WHERE IDVDVoucher=") + QString::number(made[i].id);
            EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*)") + rows), 1);
            EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT SUM(Amount)") + rows).toDouble(), c.payment);
            EXPECT_EQ(value(QStringLiteral("SELECT IsOutGo FROM VDVoucher WHERE ID=") + QString::number(made[i].id)).toInt() != 0,
                      c.outgoing);
        }
    }
}

// A number another document holds already is passed over, and a copy of a
// document made on the server takes the next number of its own type.
TEST_P(SalesRuns, TakenNumbersArePassedOverAndCopiesAreNumberedToo)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    addSeries();
    // The number is put in directly, without using the series, so NextNo still says 1 while
    // DN-00001 is already held by a document.
    connection().insertRow(QStringLiteral("SDConsignmD"), {QStringLiteral("DocNo")}, {Variant(QStringLiteral("DN-00001"))});
    const int32_t invoice = addDocument(QStringLiteral("SDInvoice"), m_partner, 10);
    // The series offers 1, which is taken, so the note gets 2 and NextNo moves to 3, skipping the
    // held number for good.
    const int32_t note = make(QStringLiteral("SDInvoice"), invoice, QStringLiteral("CreateConsignmD"));
    EXPECT_EQ(value(QStringLiteral("SELECT DocNo FROM GDocument WHERE ID=") + QString::number(note)), QStringLiteral("DN-00002"));
    EXPECT_EQ(value(QStringLiteral("SELECT NextNo FROM GRDocSeries WHERE Prefix='DN-'")), QStringLiteral("3"));
    // The copy must not keep the DN-00002 of its source; it takes the 3 that the series stood at.
    const int32_t copy = make(QStringLiteral("SDConsignmD"), note, QStringLiteral("CloneDocument"));
    ASSERT_NE(copy, 0);
    EXPECT_EQ(value(QStringLiteral("SELECT DocNo FROM GDocument WHERE ID=") + QString::number(copy)), QStringLiteral("DN-00003"));
}

// A TEST_P suite runs only once it is instantiated with its parameters, here the database
// backends.
QEL_DATA_BACKENDS(SalesRuns);
