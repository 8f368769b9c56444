// The ids of the sales windows' own texts (client extra texts).
#pragma once

#include "shared/uistrings.h"
#include "shared/buttontexts.h"

namespace qel::sales::salestext {

constexpr int ConsignmentFailed = 2460;
constexpr int ReceiptFailed = 2461;
constexpr int InvoiceFailed = 2462;
constexpr int PaymentFailed = 2463;
constexpr int SecondInvoice = 2464;
constexpr int PrintFailed = 2465;
constexpr int MailFailed = 2466;
constexpr int NoInvoiceToPay = 2467;
constexpr int PaidByTransfer = 2468;

// The captions of the completion and balance windows (the client's table).
constexpr int WindowCaption = 725;
constexpr int CreateFrame = 726;
constexpr int PrintFrame = 727;
constexpr int TotalAmount = 728;
constexpr int PaidCash = 729;
constexpr int CashBack = 730;
constexpr int DocConsignment = 731;
constexpr int DocInvoice = 732;
constexpr int DocCash = 733;
constexpr int DocBank = 734;
constexpr int PrnConsignment = 735;
constexpr int PrnInvoice = 736;
constexpr int PrnCash = 737;
constexpr int PrnBank = 738;
constexpr int SendInvoice = 739;
constexpr int PaidAlready = 740;
constexpr int AddPayment = 741;
constexpr int ChangePayment = 742;
constexpr int BalanceCaption = 743;
constexpr int Calculating = 744;
constexpr int Sales = 745;
constexpr int Purchase = 746;
constexpr int Invoices = 747;
constexpr int Payments = 748;
constexpr int Debt = 749;
constexpr int Limits = 750;
constexpr int CreditLimit = 751;
constexpr int Unused = 752;
constexpr int Balance = 753;
constexpr int CreatingDocuments = 709;
constexpr int PrintingReport = 708;
constexpr int Ok = buttontext::OK;
using buttontext::Cancel;

}  // namespace qel::sales::salestext

namespace qel::sales {

// A text of the client's tables in the user's language.
inline QString uiText(int id)
{
    return UIStrings::GetUIString(id);
}

}  // namespace qel::sales
