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

#include <QtWidgets/QLineEdit>

using namespace qel;
using namespace qel::sales;

namespace salesruntest {

class SalesRuns : public salestest::SalesTest {
protected:
    void SetUp() override
    {
        SalesTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        setMsgBoxAnswerer([this](const QString& prompt, int32_t, const QString&) {
            m_prompts << prompt;
            return m_answer;
        });
        m_partner = addCompany(QStringLiteral("Buyer"));
        m_consReport = addReport(QStringLiteral("Note"), QStringLiteral("SDConsignmD"));
        m_invReport = addReport(QStringLiteral("Invoice"), QStringLiteral("SDInvoice"));
        m_cashReport = addReport(QStringLiteral("Cash"), QStringLiteral("VDCash"));
        m_bankReport = addReport(QStringLiteral("Bank"), QStringLiteral("VDBank"));
    }
    void TearDown() override
    {
        setMsgBoxAnswerer(nullptr);
        SalesTest::TearDown();
    }

    // The dialog prepared for a saved document.
    std::unique_ptr<SalesDialog> dialogFor(const QString& type, int32_t id)
    {
        auto d = std::make_unique<SalesDialog>();
        d->setMayCreate([](const QString&) { return true; });
        m_record = open(type, id);
        EXPECT_TRUE(d->Create(documentObject(m_record)));
        return d;
    }
    int count(const QString& sql) { return value(sql).toInt(); }

    int32_t m_partner = 0;
    int32_t m_consReport = 0, m_invReport = 0, m_cashReport = 0, m_bankReport = 0;
    ds::CachePtr m_record;
    QStringList m_prompts;
    int32_t m_answer = answer::Yes;
};

// Sets the state's boxes as the user's clicks would leave them.
void setBoxes(SalesDialog& d, int consig, int invoice, int cash, int bank)
{
    SalesState s = d.state();
    s.docConsig.value = consig;
    s.docInvoice.value = invoice;
    s.docCash.value = cash;
    s.docBank.value = bank;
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
        const int32_t order = addDocument(QStringLiteral("SDOrder"), m_partner, 100);
        auto d = dialogFor(QStringLiteral("SDOrder"), order);
        setBoxes(*d, c.consig, c.invoice, c.cash, c.bank);
        d->confirm();
        EXPECT_EQ(d->lastOutcome().failedText, 0) << d->lastOutcome().reason.toStdString();
        const QString from = QStringLiteral(" FROM GDocRel WHERE IDPrevDoc=") + QString::number(order);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*)") + from + QStringLiteral(" AND NextDocName='SDConsignmD'")), c.notes);
        const int32_t invoice = d->lastOutcome().chain.invoice
                                    ? d->lastOutcome().chain.invoice->Field(QStringLiteral("ID")).toLongOr(0)
                                    : 0;
        EXPECT_EQ(invoice != 0, c.invoices == 1);
        if (invoice != 0) {
            EXPECT_EQ(value(QStringLiteral("SELECT PrevDocName FROM GDocRel WHERE IDNextDoc=") + QString::number(invoice)),
                      QLatin1String(c.invoiceFrom));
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
    make(QStringLiteral("SDInvoice"), invoice, QStringLiteral("CreateCashInCome"), 30);
    auto d = dialogFor(QStringLiteral("SDInvoice"), invoice);
    ASSERT_TRUE(d->state().cashPaymentExists);
    ASSERT_TRUE(d->state().optChangeEnabled);
    SalesState s = d->state();
    s.optChange = true;
    s.optAdd = false;
    s.docCash.value = 1;
    s.docCash.enabled = true;
    d->showState(s, {});
    d->paidBox()->setText(QStringLiteral("12.50"));
    EXPECT_EQ(d->cashBackBox()->text(), QStringLiteral("0.00"));
    d->confirm();
    ASSERT_EQ(d->lastOutcome().failedText, 0) << d->lastOutcome().reason.toStdString();
    // One row is left: the new payment of 12.50, the earlier 30 gone.
    EXPECT_EQ(value(QStringLiteral("SELECT Amount FROM VDVoucherRow WHERE IDSourceDoc=") + QString::number(invoice))
                  .toDouble(),
              12.5);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM VDVoucherRow WHERE IDSourceDoc=") + QString::number(invoice)), 1);
}

TEST_P(SalesRuns, PrintsAndMailAfterTheCommit)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const int32_t order = addDocument(QStringLiteral("SDOrder"), m_partner, 100);
    auto d = dialogFor(QStringLiteral("SDOrder"), order);
    setBoxes(*d, 1, 1, 1, 0);
    SalesState s = d->state();
    s.prnConsig.value = s.prnInvoice.value = s.prnCash.value = s.prnBank.value = s.sendInvoice.value = 1;
    d->showState(s, {});
    d->paidBox()->setText(QStringLiteral("150"));
    d->confirm();
    ASSERT_EQ(d->lastOutcome().failedText, 0) << d->lastOutcome().reason.toStdString();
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
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(m_printed[i].mode, wants[i].mode);
        EXPECT_EQ(m_printed[i].type.compare(QLatin1String(wants[i].type), Qt::CaseInsensitive), 0) << m_printed[i].type.toStdString();
        EXPECT_EQ(m_printed[i].defaultReportId, wants[i].report);
    }
    EXPECT_EQ(m_printed[3].reportId, m_invReport);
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
    addReport(QStringLiteral("Purchase invoice"), QStringLiteral("PDInvoice"));
    const int32_t invoice = addDocument(QStringLiteral("PDInvoice"), m_partner, 40);
    auto d = dialogFor(QStringLiteral("PDInvoice"), invoice);
    SalesState s = d->state();
    s.sendInvoice.value = 1;
    s.forms[SendInvoiceForm] = s.forms[InvoiceForm];
    d->showState(s, {});
    d->confirm();
    for (const auto& p : m_printed)
        EXPECT_NE(p.mode, reportmode::MassMail);
}

TEST_P(SalesRuns, AFailingInvoiceStepTakesBackTheConsignmentNote)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    // The database refuses every new invoice.
    if (onServer()) {
        rawExec(m_db, QStringLiteral("CREATE FUNCTION refuse_invoice() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION "
                                     "'invoices refused'; END $$ LANGUAGE plpgsql"));
        rawExec(m_db, QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON sdinvoice FOR EACH ROW EXECUTE FUNCTION "
                                     "refuse_invoice()"));
    } else {
        rawExec(m_db, QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON SDInvoice BEGIN SELECT "
                                     "RAISE(ABORT, 'invoices refused'); END"));
    }
    const int32_t order = addDocument(QStringLiteral("SDOrder"), m_partner, 100);
    auto d = dialogFor(QStringLiteral("SDOrder"), order);
    setBoxes(*d, 1, 1, 1, 0);
    SalesState s = d->state();
    s.prnConsig.value = 1;
    d->showState(s, {});
    m_prompts.clear();
    d->confirm();
    EXPECT_EQ(d->lastOutcome().failedText, salestext::InvoiceFailed);
    EXPECT_FALSE(d->Changed());
    ASSERT_EQ(m_prompts.size(), 1);
    EXPECT_TRUE(m_prompts.front().contains(QStringLiteral("invoice could not be made"))) << m_prompts.front().toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM SDConsignmD")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM GDocRel")), 0);
    EXPECT_TRUE(m_printed.empty());
}

TEST_P(SalesRuns, ASecondInvoiceNeedsTheUsersYes)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const int32_t order = addDocument(QStringLiteral("SDOrder"), m_partner, 100);
    make(QStringLiteral("SDOrder"), order, QStringLiteral("CreateSDInvoice"));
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
    make(QStringLiteral("SDOrder"), order, QStringLiteral("CreateSDInvoice"));
    auto d = dialogFor(QStringLiteral("SDOrder"), order);
    setBoxes(*d, 0, 1, 0, 0);
    // The user presses OK again while the run asks about the second invoice.
    SalesDialog* dialog = d.get();
    int asked = 0;
    setMsgBoxAnswerer([&](const QString&, int32_t, const QString&) {
        ++asked;
        dialog->confirm();
        return answer::Yes;
    });
    d->confirm();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM GDocRel WHERE IDPrevDoc=") + QString::number(order)), 2);
}

QEL_DATA_BACKENDS(SalesRuns);
