// The look of the completion dialog (sales with the mail row, purchases
// without) and of the partner balance window in every language.
#include "client/sales/pbalancewindow.h"
#include "client/sales/salesdialog.h"

#include "shared/settings.h"
#include "support/look.h"

#include <QtWidgets/QApplication>

using namespace qel;
using namespace qel::sales;

namespace saleslooktest {

class SalesLook : public qeltest::look::LookTest {};

SalesState shownState(const char* type)
{
    SalesState s;
    s.docType = QLatin1String(type);
    s.kind = docKindOf(s.docType);
    s.checksReady = true;
    s.optionsRead = true;
    s.amount = Currency{1234500000};
    s.prePaid = Currency{300000};
    s.invoiceExists = true;
    s.oneVoucher = true;
    s.docInvoice.value = 2;
    s.docCash.value = 1;
    s.prnInvoice.value = 1;
    s.optAdd = true;
    s.forms = {1, 2, 3, 4, 2};
    return s;
}

// The report names as a user of the look's language names them.
ReportLists someReports(const qeltest::look::Look& look = {lang::English, "en", false})
{
    using qeltest::look::said;
    const QString invoice = said(look, "Invoice", "Arve", "Rēķins", "Lasku");
    ReportLists lists;
    lists.lists[ConsignmentForm] = {{1, said(look, "Consignment note with prices", "Saateleht hindadega",
                                             "Pavadzīme ar cenām", "Lähetysluettelo hinnoin")}};
    lists.lists[InvoiceForm] = {{2, invoice}};
    lists.lists[SendInvoiceForm] = {{2, invoice}};
    lists.lists[CashForm] = {
        {3, said(look, "Cash receipt", "Kassa sissetulekuorder", "Kases ieņēmumu orderis", "Kassakuitti")}};
    lists.lists[BankForm] = {
        {4, said(look, "Bank transfer order", "Maksekorraldus", "Maksājuma uzdevums", "Tilisiirto")}};
    return lists;
}

}  // namespace saleslooktest

using namespace saleslooktest;

TEST_P(SalesLook, SalesLayout)
{
    SalesDialog d;
    d.setMayCreate([](const QString&) { return true; });
    d.showState(shownState("SDInvoice"), someReports(GetParam()));
    d.resizeByFontSize();
    look(&d, "sales-completion-sales");
}

TEST_P(SalesLook, PurchaseLayout)
{
    SalesDialog d;
    d.setMayCreate([](const QString&) { return true; });
    d.showState(shownState("PDOrder"), someReports(GetParam()));
    d.resizeByFontSize();
    look(&d, "sales-completion-purchase");
}

// A bank transfer: the paid amount is captioned as one.
TEST_P(SalesLook, BankTransferLayout)
{
    SalesDialog d;
    d.setMayCreate([](const QString&) { return true; });
    SalesState s = shownState("SDInvoice");
    s.docCash.value = 0;
    s.docBank.value = 1;
    d.showState(s, someReports(GetParam()));
    d.resizeByFontSize();
    look(&d, "sales-completion-bank");
}

TEST_P(SalesLook, BalanceWindow)
{
    PartnerBalanceWindow w;
    look(&w, "partner-balance");
}

QEL_LOOK_TEST_SUITE(SalesLook);

struct FontCase {
    const char* setting;  // SalesDialogFontSize, "" for none
    qreal grown;  // points over the program's font the dialog shows
};

// The dialog is at the program's font and follows a change of it; the user's
// own size for the dialog counts only where it is larger.
TEST(SalesDialogFont, FollowsTheProgramsFontOrTheLargerSizeOfTheUsersSetting)
{
    const QFont program = QApplication::font();
    const qreal size = program.pointSizeF();
    const FontCase cases[] = {{"", 0}, {"8", 0}, {"not a size", 0}, {"20", 20 - size}};
    for (const FontCase& c : cases) {
        SCOPED_TRACE(c.setting);
        QELSettings::instance().setValue(QStringLiteral("SalesDialogFontSize"), QString::fromLatin1(c.setting));
        SalesDialog d;
        d.showState(shownState("SDInvoice"), someReports());
        d.resizeByFontSize();
        EXPECT_EQ(d.font().pointSizeF(), size + c.grown);
        QFont larger = program;
        larger.setPointSizeF(size + 3);
        QApplication::setFont(larger);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::ApplicationFontChange);
        EXPECT_EQ(d.font().pointSizeF(), c.grown > 0 ? size + c.grown : size + 3);
        QApplication::setFont(program);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::ApplicationFontChange);
    }
    QELSettings::instance().setValue(QStringLiteral("SalesDialogFontSize"), QString());
}
