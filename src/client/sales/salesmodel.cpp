/*
 * Applies the rules of the completion dialog as functions over one SalesState owned by the caller,
 * without touching a widget. A click on a document box sets its value and then runs enableChecks,
 * which derives the enabled flags and clears prints that are no longer possible. The last* fields
 * carry the previous value between clicks, so that boxes of existing documents can alternate
 * between 1 and 2. The two option functions change the payment boxes and return a text to propose
 * as the paid amount. saveChecks and restoreChecks carry the document boxes over through their
 * tags.
 */
#include "client/sales/salesmodel.h"

#include "client/sales/salestexts.h"

#include "client/sales/salesamounts.h"

namespace qel::sales {

namespace {

// docKindOf hands out pointers into this table; it has static storage, so a SalesState can keep
// one for as long as it likes.
constexpr DocKind kKinds[] = {
    {"SDOrder", false, 0},    {"SDConsignmD", false, 1}, {"SDInvoice", false, 2},
    {"PDOrder", true, 0},     {"PDReceiptD", true, 1},   {"PDInvoice", true, 2},
};

void disable(Box& b)
{
    b.enabled = false;
}

}  // namespace

bool sameType(const QString& a, const char* b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

const DocKind* docKindOf(const QString& type)
{
    for (const DocKind& k : kKinds)
        if (sameType(type, k.type))
            return &k;
    return nullptr;
}

bool isOrder(const QString& type)
{
    return sameType(type, "SDOrder") || sameType(type, "PDOrder");
}

QString environmentOf(const DocKind& kind)
{
    return kind.purchase ? QStringLiteral("PurchaseEnvironment") : QStringLiteral("SalesEnvironment");
}

QString consignmentType(bool purchase)
{
    return purchase ? QStringLiteral("PDReceiptD") : QStringLiteral("SDConsignmD");
}

QString invoiceType(bool purchase)
{
    return purchase ? QStringLiteral("PDInvoice") : QStringLiteral("SDInvoice");
}

QString orderType(bool purchase)
{
    return purchase ? QStringLiteral("PDOrder") : QStringLiteral("SDOrder");
}

QString reportKey(ReportSlot slot)
{
    // Indexed by the enum value, so the order must match ReportSlot; ReportSlotCount itself is not
    // a valid argument.
    static const char* const kKeys[] = {"ConsignmDForm", "InvoiceForm", "CashDocForm", "BankDocForm",
                                        "SendInvoiceForm"};
    return QString::fromLatin1(kKeys[slot]);
}

void setPaymentOptions(SalesState& s)
{
    if (s.oneVoucher) {
        // An option already chosen survives; adding is the default only when neither is set.
        if (!s.optAdd && !s.optChange)
            s.optAdd = true;
        s.optAddEnabled = true;
        s.optChangeEnabled = true;
    } else {
        s.optAdd = true;
        s.optAddEnabled = true;
        s.optChange = false;
        s.optChangeEnabled = false;
    }
}

void enableChecks(SalesState& s, const MayCreate& mayCreate)
{
    if (!s.checksReady || !s.kind)
        return;
    // Payments follow the invoice: no invoice, nothing to pay.
    if (s.docInvoice.value == 0) {
        // The values are cleared along with the flags, because the print rule further down goes by
        // the values.
        s.docCash.value = 0;
        s.docBank.value = 0;
        disable(s.docCash);
        disable(s.docBank);
        s.optAddEnabled = false;
        s.optChangeEnabled = false;
    } else if (s.docInvoice.enabled && !s.docCash.enabled && !s.docBank.enabled) {
        // Only when both are off, as the branch above leaves them. If just one is off, as after
        // chooseChangePayment, it stays off.
        s.docCash.enabled = true;
        s.docBank.enabled = true;
        setPaymentOptions(s);
    }
    // A box stays enabled only where the user may add its documents.
    const bool purchase = s.kind->purchase;
    // Only ever takes a permission away; without a rights function every box passed here ends up
    // disabled.
    const auto limit = [&](Box& b, const QString& type) {
        if (b.enabled && !(mayCreate && mayCreate(type)))
            b.enabled = false;
    };
    limit(s.docConsig, consignmentType(purchase));
    limit(s.docInvoice, invoiceType(purchase));
    limit(s.docBank, QStringLiteral("VDBank"));
    limit(s.docCash, QStringLiteral("VDCash"));
    if (s.docBank.enabled || s.docCash.enabled)
        setPaymentOptions(s);
    // An existing document (grayed) can be printed.
    const auto printable = [](Box& print, const Box& doc, int32_t form) {
        // Goes by the value, not the enabled flag, so a document box that is disabled but set to 1
        // or 2 can still be printed. Report ID 0 rules printing out.
        print.enabled = doc.value != 0 && form != 0;
        if (!print.enabled)
            print.value = 0;
    };
    printable(s.prnCash, s.docCash, s.forms[CashForm]);
    printable(s.prnBank, s.docBank, s.forms[BankForm]);
    printable(s.prnConsig, s.docConsig, s.forms[ConsignmentForm]);
    printable(s.prnInvoice, s.docInvoice, s.forms[InvoiceForm]);
    // Must follow the invoice's print rule. It copies that box's enabled flag, so mailing does not
    // require the print to be ticked.
    s.sendInvoice.enabled = s.prnInvoice.enabled;
    if (!s.sendInvoice.enabled)
        s.sendInvoice.value = 0;
    // The document's own kind is not made again.
    if (s.kind->startBox == 1)
        disable(s.docConsig);
    else if (s.kind->startBox == 2)
        disable(s.docInvoice);
}

int toggled(int value)
{
    // 0 and 2 both give 1, and 1 gives 0.
    return value == 1 ? 0 : 1;
}

void clickDocConsig(SalesState& s, const MayCreate& mayCreate)
{
    s.docConsig.value = toggled(s.docConsig.value);
    enableChecks(s, mayCreate);
}

void clickDocInvoice(SalesState& s, const MayCreate& mayCreate)
{
    // An existing invoice is kept (grayed) or made anew (checked), never left out.
    if (s.invoiceExists)
        s.docInvoice.value = s.lastInvoice == 1 ? 2 : 1;
    else
        s.docInvoice.value = toggled(s.docInvoice.value);
    // Drives the alternation: with an existing invoice and a last value of 0, successive clicks
    // give 1, 2, 1.
    s.lastInvoice = s.docInvoice.value;
    enableChecks(s, mayCreate);
}

namespace {

// The bank or cash box: in change mode with an existing payment of its kind
// it alternates between checked and grayed; the other payment box is
// unchecked when this one is set.
void clickPayment(SalesState& s, Box& box, Box& other, bool exists, int& last, const MayCreate& mayCreate)
{
    if (s.optChange && exists)
        box.value = last == 1 ? 2 : 1;
    else
        box.value = toggled(box.value);
    last = box.value;
    // A grayed payment (2) clears the other box as well, unlike the print boxes, where only 1
    // does.
    if (box.value != 0)
        other.value = 0;
    enableChecks(s, mayCreate);
}

}  // namespace

void clickDocBank(SalesState& s, const MayCreate& mayCreate)
{
    clickPayment(s, s.docBank, s.docCash, s.bankPaymentExists, s.lastBank, mayCreate);
}

void clickDocCash(SalesState& s, const MayCreate& mayCreate)
{
    clickPayment(s, s.docCash, s.docBank, s.cashPaymentExists, s.lastCash, mayCreate);
}

void clickPrnBank(SalesState& s)
{
    s.prnBank.value = toggled(s.prnBank.value);
    if (s.prnBank.value == 1)
        s.prnCash.value = 0;
}

void clickPrnCash(SalesState& s)
{
    s.prnCash.value = toggled(s.prnCash.value);
    if (s.prnCash.value == 1)
        s.prnBank.value = 0;
}

namespace {

// The payment boxes still undecided (2) take the value; the amount paid to
// show, unless the user typed one ("": it stays).
QString settlePayment(SalesState& s, int value, Currency proposed)
{
    if (s.docBank.value == 2)
        s.docBank.value = value;
    if (s.docCash.value == 2)
        s.docCash.value = value;
    if (s.paidEdited)
        return QString();
    return fixedText(proposed);
}

}  // namespace

QString chooseAddPayment(SalesState& s)
{
    s.optAdd = true;
    s.optChange = false;
    s.docBank.enabled = true;
    s.docCash.enabled = true;
    // Proposes what is still open: 100 with 30 already paid gives 70. Boxes at 2 become 0, since
    // an added payment leaves the existing one alone.
    return settlePayment(s, 0, Currency{s.amount.raw - s.prePaid.raw});
}

QString chooseChangePayment(SalesState& s)
{
    s.optChange = true;
    s.optAdd = false;
    // The bank payment wins if both flags are set. With neither, only boxes still at 2 change, in
    // settlePayment.
    if (s.bankPaymentExists) {
        s.docBank.enabled = true;
        s.docBank.value = 1;
        s.docCash.enabled = false;
        s.docCash.value = 0;
    } else if (s.cashPaymentExists) {
        s.docBank.enabled = false;
        s.docBank.value = 0;
        s.docCash.enabled = true;
        s.docCash.value = 1;
    }
    // The changed payment replaces the old one, so the full amount is proposed: 100, even with 30
    // already paid.
    return settlePayment(s, 1, s.amount);
}

void saveChecks(SalesState& s)
{
    s.docBank.tag = QString::number(s.docBank.value);
    s.docCash.tag = QString::number(s.docCash.value);
    s.docInvoice.tag = QString::number(s.docInvoice.value);
    // A disabled consignment box keeps its earlier tag, so a value the user could not choose does
    // not replace the remembered one.
    if (s.docConsig.enabled)
        s.docConsig.tag = QString::number(s.docConsig.value);
    s.checksSaved = true;
}

void restoreChecks(SalesState& s)
{
    if (!s.checksSaved)
        return;
    // Restores values only; the enabled flags are left to enableChecks.
    for (Box* b : {&s.docBank, &s.docCash, &s.docConsig, &s.docInvoice})
        b->value = b->tag.toInt();
}

int paidCaption(const SalesState& s)
{
    // A grayed bank box (2) does not count as ticked and gives the cash caption.
    return s.docBank.value == 1 && s.docCash.value != 1 ? salestext::PaidByTransfer : salestext::PaidCash;
}

}  // namespace qel::sales
