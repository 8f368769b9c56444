// The state of the completion dialog of a saved sales or purchase document,
// apart from any widget: which kind of document it is, the boxes (a value
// 0 not wanted, 1 create or print, 2 grayed: the document exists already, or
// an existing payment stays) with their enabled state, the payment option
// buttons, the amounts, the chosen reports, and the rules that tie the boxes
// together (enableChecks) and the click cycles of the boxes. The window
// (salesdialog.*) shows this state and passes the user's clicks in.
#pragma once

#include "platform/variant.h"

#include <QtCore/QHash>
#include <QtCore/QString>

#include <array>
#include <cstdint>
#include <functional>

namespace qel::sales {

// The six kinds of document the dialog serves and what belongs to each.
struct DocKind {
    const char* type;          // the document's object type
    bool purchase;             // purchase side ("PurchaseEnvironment")
    int startBox;              // 0 none, 1 the consignment box, 2 the invoice box set to 1 at the start
};
// The kind of an object type, compared without regard to case; nullptr for
// any other type.
// Type names and kinds compare without regard to case.
bool sameType(const QString& a, const char* b);
const DocKind* docKindOf(const QString& type);
bool isOrder(const QString& type);

// The types of the chain on one side.
QString environmentOf(const DocKind& kind);     // "SalesEnvironment" / "PurchaseEnvironment"
QString consignmentType(bool purchase);         // "SDConsignmD" / "PDReceiptD"
QString invoiceType(bool purchase);             // "SDInvoice" / "PDInvoice"
QString orderType(bool purchase);               // "SDOrder" / "PDOrder"

struct Box {
    int value = 0;      // 0, 1 or 2 (grayed)
    bool enabled = true;
    QString tag;        // the remembered value (SaveChks)
};

// The reports chosen for the five outputs.
enum ReportSlot { ConsignmentForm, InvoiceForm, CashForm, BankForm, SendInvoiceForm, ReportSlotCount };
// The option and preset key of a slot ("ConsignmDForm", ...).
QString reportKey(ReportSlot slot);

struct SalesState {
    const DocKind* kind = nullptr;
    QString docType;

    Box docConsig, docInvoice, docCash, docBank;
    Box prnConsig, prnInvoice, prnCash, prnBank, sendInvoice;
    bool optAdd = false, optChange = false;
    bool optAddEnabled = true, optChangeEnabled = true;

    Currency amount{0};
    Currency prePaid{0};
    bool considerExisting = true;
    std::array<int32_t, ReportSlotCount> forms{};
    QHash<QString, QString> reportDescriptions;   // report ID as text -> description
    bool invoiceExists = false;
    bool oneVoucher = false;
    bool bankPaymentExists = false;
    bool cashPaymentExists = false;
    bool optionsRead = false;
    bool checksReady = false;
    bool checksSaved = false;
    bool updating = false;
    bool paidEdited = false;
    // The values the invoice, bank and cash click handlers left last.
    int lastInvoice = 0, lastBank = 0, lastCash = 0;

    bool purchase() const { return kind && kind->purchase; }
};

// Whether the user may create documents of a type (the add right on the
// document's own server).
using MayCreate = std::function<bool(const QString& type)>;

// The rules between the boxes: payments follow the invoice box, rights,
// option buttons, print and mail boxes, the document's own kind. Nothing
// happens before the preparation made the state ready.
void enableChecks(SalesState& s, const MayCreate& mayCreate);

// The payment option buttons when a payment box is enabled: with one
// existing voucher both may be chosen, else only adding.
void setPaymentOptions(SalesState& s);

// The clicks of the boxes as the user makes them: each gives the box its
// next value and runs the rules.
void clickDocConsig(SalesState& s, const MayCreate& mayCreate);
void clickDocInvoice(SalesState& s, const MayCreate& mayCreate);
void clickDocBank(SalesState& s, const MayCreate& mayCreate);
void clickDocCash(SalesState& s, const MayCreate& mayCreate);
// The print boxes: bank and cash exclude each other.
void clickPrnBank(SalesState& s);
void clickPrnCash(SalesState& s);
// The value a plain box takes on a click: unchecked <-> checked (a grayed one becomes unchecked).
int toggled(int value);

// The payment options chosen by the user. Each answers the paid text to
// propose, or an empty text when the paid amount stays as typed.
QString chooseAddPayment(SalesState& s);
// The text id of the paid amount's caption: by transfer when only the bank
// payment is ticked, else in cash.
int paidCaption(const SalesState& s);
QString chooseChangePayment(SalesState& s);

// Remembers and restores the four document boxes across preparations.
void saveChecks(SalesState& s);
void restoreChecks(SalesState& s);

}  // namespace qel::sales
