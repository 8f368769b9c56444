// The completion dialog's state apart from the database: the box rules by
// document kind, rights and reports; the click cycles of the invoice and
// payment boxes; the payment options; the amounts and the change in the
// English and Estonian locales.
#include "client/sales/salesamounts.h"
#include "client/sales/salesmodel.h"

#include "support/qstring_print.h"

#include <gtest/gtest.h>

using namespace qel;
using namespace qel::sales;

namespace salesmodeltest {

// Currency counts ten-thousandths: 12.5 becomes 125000. Rounding, not truncating, keeps a product
// that falls just under a whole number from losing a unit.
Currency cy(double v)
{
    return Currency{static_cast<int64_t>(std::llround(v * 10000))};
}

// A ready state of a kind, every report chosen.
SalesState ready(const char* type)
{
    // The type must be a known one, since its kind is dereferenced below. The forms get five
    // different IDs other than 0, so that no print box is closed for want of a report.
    SalesState s;
    s.docType = QLatin1String(type);
    s.kind = docKindOf(s.docType);
    s.checksReady = true;
    s.forms = {11, 12, 13, 14, 15};
    // The document's own box starts checked: 1 is the consignment box, 2 the invoice box, and an
    // order with 0 starts with neither.
    if (s.kind->startBox == 1)
        s.docConsig.value = 1;
    if (s.kind->startBox == 2)
        s.docInvoice.value = 1;
    return s;
}

// For tests in which rights must not be the reason a box is closed.
MayCreate allRights()
{
    return [](const QString&) { return true; };
}

// Refuses exactly one type, whatever its case. The lambda keeps the pointer and not the text, so
// the argument must live as long as the result; literals do.
MayCreate allBut(const char* type)
{
    return [type](const QString& t) { return t.compare(QLatin1String(type), Qt::CaseInsensitive) != 0; };
}

}  // namespace salesmodeltest

using namespace salesmodeltest;

// The unknown rows, among them the empty name, must answer a null kind instead of some default
// one.
TEST(SalesKinds, TypesAreFoundWithoutRegardToCase)
{
    struct Case {
        const char* type;
        bool known;
        bool purchase;
        int startBox;
    } cases[] = {
        {"SDOrder", true, false, 0},   {"sdorder", true, false, 0},  {"SDCONSIGNMD", true, false, 1},
        {"sdinvoice", true, false, 2}, {"PDOrder", true, true, 0},   {"pdreceiptd", true, true, 1},
        {"PDInvoice", true, true, 2},  {"GRCompany", false, false, 0}, {"", false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const DocKind* k = docKindOf(QLatin1String(c.type));
        // Known types must be found and unknown ones must not; after this a null kind is an
        // expected one, and its properties are skipped.
        ASSERT_EQ(k != nullptr, c.known);
        if (!k)
            continue;
        EXPECT_EQ(k->purchase, c.purchase);
        EXPECT_EQ(k->startBox, c.startBox);
        EXPECT_EQ(environmentOf(*k), c.purchase ? QStringLiteral("PurchaseEnvironment") : QStringLiteral("SalesEnvironment"));
    }
}

// The box rules: what each document kind may create, with and without rights.
TEST(SalesRules, BoxesByKindAndRights)
{
    // The payment boxes depend on the invoice box being set and on the right to their own voucher
    // type. Without the right to create invoices an order with its invoice box at 1 therefore
    // still has both payments open.
    struct Case {
        const char* type;
        int invoiceValue;       // the invoice box before the rules
        const char* missingRight;
        bool consig, invoice, cash, bank;   // enabled after the rules
    } cases[] = {
        // An order without follow-up: consignment and invoice may be made, no payment without an invoice.
        {"SDOrder", 0, "", true, true, false, false},
        {"SDOrder", 1, "", true, true, true, true},
        // A consignment note: never itself again.
        {"SDConsignmD", 0, "", false, true, false, false},
        {"SDConsignmD", 1, "", false, true, true, true},
        // An invoice: never itself again, payments open.
        {"SDInvoice", 1, "", true, false, true, true},
        {"PDInvoice", 1, "", true, false, true, true},
        // Rights: the add right on the created type.
        {"SDOrder", 1, "SDInvoice", true, false, true, true},
        {"SDOrder", 1, "SDConsignmD", false, true, true, true},
        {"PDOrder", 1, "PDReceiptD", false, true, true, true},
        {"SDInvoice", 1, "VDCash", true, false, false, true},
        {"PDInvoice", 1, "VDBank", true, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " invoice " + std::to_string(c.invoiceValue) + " without " + c.missingRight);
        SalesState s = ready(c.type);
        // Overrides what ready() set, so that the same kind can be tried with and without an
        // invoice.
        s.docInvoice.value = c.invoiceValue;
        // Both payment boxes start disabled, so finding them enabled afterwards proves that the
        // rules opened them.
        s.docCash.enabled = s.docBank.enabled = false;
        // An empty name in the table means that no right is missing.
        enableChecks(s, *c.missingRight ? allBut(c.missingRight) : allRights());
        EXPECT_EQ(s.docConsig.enabled, c.consig);
        EXPECT_EQ(s.docInvoice.enabled, c.invoice);
        EXPECT_EQ(s.docCash.enabled, c.cash);
        EXPECT_EQ(s.docBank.enabled, c.bank);
    }
}

TEST(SalesRules, PrintBoxesNeedTheDocumentAndAReport)
{
    // A print box needs both a document value other than 0 and a report. Grayed (2) counts as
    // having the document, just like checked (1).
    struct Case {
        int docValue;
        int32_t form;
        bool enabled;
    } cases[] = {{0, 11, false}, {1, 0, false}, {1, 11, true}, {2, 11, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "document " << c.docValue << " report " << c.form);
        SalesState s = ready("SDOrder");
        s.docInvoice.value = 1;
        s.docCash.value = c.docValue;
        s.forms[CashForm] = c.form;
        s.forms[InvoiceForm] = c.form;
        s.docInvoice.value = c.docValue == 0 ? 0 : c.docValue;
        // The print and mail boxes start checked, so a 0 found afterwards shows that closing a box
        // also unchecks it.
        s.prnCash.value = 1;
        s.prnInvoice.value = 1;
        s.sendInvoice.value = 1;
        enableChecks(s, allRights());
        EXPECT_EQ(s.prnInvoice.enabled, c.enabled);
        // A closed box must not keep its check, or it would go on asking for a print that cannot
        // be made.
        EXPECT_EQ(s.prnInvoice.value, c.enabled ? 1 : 0);
        // The mail follows the invoice's print box.
        EXPECT_EQ(s.sendInvoice.enabled, c.enabled);
        EXPECT_EQ(s.sendInvoice.value, c.enabled ? 1 : 0);
    }
}

TEST(SalesRules, NothingHappensBeforeThePreparationIsReady)
{
    SalesState s = ready("SDOrder");
    // With the flag set, an order whose invoice box is 0 would have its payment boxes closed. Here
    // the cash box must keep both its value and its enabled state.
    s.checksReady = false;
    s.docCash.value = 1;
    enableChecks(s, allRights());
    EXPECT_EQ(s.docCash.value, 1);
    EXPECT_TRUE(s.docCash.enabled);
}

TEST(SalesRules, PaymentOptionsFollowTheExistingVouchers)
{
    // Changing a payment makes sense only when there is exactly one. The state starts in change
    // mode, so with several vouchers the rules must switch to adding by themselves.
    for (bool one : {true, false}) {
        SCOPED_TRACE(one ? "one voucher" : "several vouchers");
        SalesState s = ready("SDInvoice");
        s.oneVoucher = one;
        s.optChange = true;
        s.optAdd = false;
        enableChecks(s, allRights());
        EXPECT_EQ(s.optChangeEnabled, one);
        EXPECT_EQ(s.optChange, one);
        EXPECT_EQ(s.optAdd, !one);
    }
}

// With an existing invoice the invoice box alternates between checked and
// grayed, never unchecked, from the value it left last.
TEST(SalesClicks, ExistingInvoiceCyclesCheckedAndGrayed)
{
    SalesState s = ready("SDOrder");
    s.invoiceExists = true;
    s.docInvoice.value = 2;
    // Starting from grayed (2), the first click gives 1, the second 2, and so on; 0 must not turn
    // up.
    const int expected[] = {1, 2, 1, 2};
    for (int want : expected) {
        clickDocInvoice(s, allRights());
        EXPECT_EQ(s.docInvoice.value, want);
    }
    // A later preparation of the same dialog goes on from there.
    s.docInvoice.value = 2;
    clickDocInvoice(s, allRights());
    EXPECT_EQ(s.docInvoice.value, 1);
}

TEST(SalesClicks, PaymentBoxesExcludeEachOtherAndCycleInChangeMode)
{
    // The cycle of checked and grayed needs both change mode and an existing bank payment. If
    // either is lacking, the box simply goes on and off.
    struct Case {
        bool change;
        bool bankExists;
        std::vector<int> bankValues;   // after each click of the bank box
    } cases[] = {
        {false, false, {1, 0, 1}},
        {false, true, {1, 0, 1}},
        {true, true, {1, 2, 1}},
        {true, false, {1, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "change " << c.change << " bank exists " << c.bankExists);
        SalesState s = ready("SDInvoice");
        s.optChange = c.change;
        s.optAdd = !c.change;
        // With several vouchers enableChecks would take change mode away, and the third case could
        // not be tried.
        s.oneVoucher = true;
        s.bankPaymentExists = c.bankExists;
        // Cash starts checked, so the first click on the bank box has something to push out.
        s.docCash.value = 1;
        for (int want : c.bankValues) {
            clickDocBank(s, allRights());
            EXPECT_EQ(s.docBank.value, want);
            // Only a bank box that is checked or grayed has to clear the cash box; when a click
            // turns it off, nothing is asked of the other.
            if (want != 0) {
                EXPECT_EQ(s.docCash.value, 0);
            }
        }
    }
}

// The print boxes exclude each other in both directions: cash pushes out bank, then bank pushes
// out cash.
TEST(SalesClicks, PrintBankAndCashExcludeEachOther)
{
    SalesState s = ready("SDInvoice");
    clickPrnBank(s);
    EXPECT_EQ(s.prnBank.value, 1);
    clickPrnCash(s);
    EXPECT_EQ(s.prnCash.value, 1);
    EXPECT_EQ(s.prnBank.value, 0);
    clickPrnBank(s);
    EXPECT_EQ(s.prnCash.value, 0);
}

TEST(SalesClicks, RememberedBoxesComeBack)
{
    SalesState s = ready("SDOrder");
    s.docConsig.value = 1;
    s.docInvoice.value = 1;
    s.docBank.value = 1;
    saveChecks(s);
    // Every box is turned to the opposite of what was saved, cash included, so the restore has to
    // bring back zeros as well as checks.
    s.docConsig.value = s.docInvoice.value = s.docBank.value = 0;
    s.docCash.value = 1;
    restoreChecks(s);
    EXPECT_EQ(s.docConsig.value, 1);
    EXPECT_EQ(s.docInvoice.value, 1);
    EXPECT_EQ(s.docBank.value, 1);
    EXPECT_EQ(s.docCash.value, 0);
    // A disabled consignment box keeps its former remembered value.
    s.docConsig.enabled = false;
    s.docConsig.value = 0;
    // The box is disabled and at 0 now, but this save must pass it over: the 1 remembered by the
    // first save is what the restore below brings back.
    saveChecks(s);
    s.docConsig.value = 0;
    restoreChecks(s);
    EXPECT_EQ(s.docConsig.value, 1);
}

// Adding proposes what is still open, 100 - 30 = 70. Changing replaces the earlier payment, so it
// proposes the whole 100.
TEST(SalesOptions, AddAndChangeProposeTheRightPaidAmount)
{
    SalesState s = ready("SDInvoice");
    s.amount = cy(100);
    s.prePaid = cy(30);
    s.bankPaymentExists = true;
    s.docBank.value = 2;
    EXPECT_EQ(chooseAddPayment(s), QStringLiteral("70.00"));
    EXPECT_EQ(s.docBank.value, 0);   // a grayed payment box is unchecked
    EXPECT_EQ(chooseChangePayment(s), QStringLiteral("100.00"));
    // The existing payment was by bank, so change mode checks that box again and closes the cash
    // box.
    EXPECT_EQ(s.docBank.value, 1);
    EXPECT_FALSE(s.docCash.enabled);
    // A typed amount stays.
    s.paidEdited = true;
    // An empty text means there is no proposal, so the caller leaves the field as the user typed
    // it.
    EXPECT_EQ(chooseAddPayment(s), QString());
}

TEST(SalesAmounts, FixedTextAndReadingInTheUsersLocale)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale estonian(QLocale::Estonian, QLocale::Estonia);
    // Two decimals, rounded, and no thousands separator: 0.005 is 50 ten-thousandths and gives
    // 0.01, while 99999.994 goes down to 99999.99.
    struct Case {
        double value;
        const char* en;
        const char* et;
    } cases[] = {
        {0, "0.00", "0,00"},           {12.5, "12.50", "12,50"},       {1234.5, "1234.50", "1234,50"},
        {0.005, "0.01", "0,01"},       {99999.994, "99999.99", "99999,99"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.en);
        EXPECT_EQ(fixedText(cy(c.value), english), QString::fromUtf8(c.en));
        EXPECT_EQ(fixedText(cy(c.value), estonian), QString::fromUtf8(c.et));
    }
    EXPECT_EQ(fixedText(cy(-3.25), english), QStringLiteral("-3.25"));
    // The minus sign is taken from the locale because it need not be the ASCII hyphen.
    EXPECT_EQ(fixedText(cy(-3.25), estonian), estonian.negativeSign() + QStringLiteral("3,25"));
    // Empty or unreadable text answers no value at all, which keeps it apart from a typed 0. Group
    // separators are accepted when reading, though fixedText writes none.
    struct Read {
        const char* text;
        bool en;
        std::optional<double> value;
    } reads[] = {
        {"12.5", true, 12.5}, {"12,5", false, 12.5}, {"1 234,50", false, 1234.5}, {"1,234.50", true, 1234.5},
        {"", true, std::nullopt}, {"abc", true, std::nullopt}, {"abc", false, std::nullopt},
        {"12.5", false, 12.5},   // a plain number with a point is read in any locale
    };
    for (const Read& r : reads) {
        SCOPED_TRACE(r.text);
        const std::optional<Currency> got = readAmount(QString::fromUtf8(r.text), r.en ? english : estonian);
        // Fatal, so that below this line a value that was read always has an expected one to be
        // compared with.
        ASSERT_EQ(got.has_value(), r.value.has_value());
        if (got) {
            EXPECT_EQ(got->raw, cy(*r.value).raw);
        }
    }
}

TEST(SalesAmounts, CashBackIsNeverNegative)
{
    // When adding, the earlier payment counts: 80 paid of 100 with 30 prepaid gives 80 - 70 = 10
    // back. When changing it does not: 120 of 100 gives 20, whatever was prepaid. Paying too
    // little, such as 80 of 100 with nothing prepaid, gives 0 and not -20.
    struct Case {
        double paid, amount, prePaid;
        bool change;
        double back;
    } cases[] = {
        {150, 100, 0, false, 50}, {80, 100, 0, false, 0},  {80, 100, 30, false, 10},
        {120, 100, 30, true, 20}, {70, 100, 30, false, 0}, {0, 100, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.paid << " of " << c.amount << " with " << c.prePaid);
        EXPECT_EQ(cashBack(cy(c.paid), cy(c.amount), cy(c.prePaid), c.change).raw, cy(c.back).raw);
    }
}
