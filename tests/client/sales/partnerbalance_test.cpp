// The partner balance on a database: invoices and payments both ways, a
// partner with purchases only, one without anything; the partner of a
// company record, of a document and of a record without one; the window's
// boxes. The query runs with the user's rights. On SQLite and PostgreSQL.
#include "sales_fixture.h"

#include "client/sales/partnerbalance.h"
#include "client/sales/pbalancewindow.h"
#include "components/dataserver/server/connection.h"
#include "client/sales/salestexts.h"
#include "shared/regional.h"
#include "shared/uistrings.h"

#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

using namespace qel;
using namespace qel::sales;

namespace balancetest {

// Adds the payment side to the sales fixture, so a test can build a partner's state from a
// company, its documents and its payments. The TEST_P cases below each insert the rows they need
// and run once per backend.
class PartnerBalance : public salestest::SalesTest {
protected:
    // A voucher of the partner with one row paying the document.
    void pay(int32_t partner, int32_t document, bool outgoing, double amount)
    {
        // Currency counts in ten-thousandths, so 400 becomes a raw 4000000. Rounding to nearest
        // keeps a product that lands just under a whole number from losing a unit.
        const Variant value(Currency{std::llround(amount * 10000)});
        // The voucher goes in first because its row has to carry the new id.
        const int32_t voucher = connection().insertRow(QStringLiteral("VDCash"),
                                                       {QStringLiteral("IDPartner"), QStringLiteral("IsOutGo")},
                                                       {Variant::fromLong(partner), Variant(outgoing)});
        // The direction is repeated on the row, and Amount and AmountBase get the same value, so
        // the expected figures need no conversion between them.
        connection().insertRow(QStringLiteral("VDVoucherRow"),
                               {QStringLiteral("IDVDVoucher"), QStringLiteral("IDSourceDoc"), QStringLiteral("IsOutGo"),
                                QStringLiteral("Amount"), QStringLiteral("AmountBase")},
                               {Variant::fromLong(voucher), Variant::fromLong(document), Variant(outgoing), value, value});
    }
};

}  // namespace balancetest

using namespace balancetest;

TEST_P(PartnerBalance, FiguresOfEachKindOfPartner)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    // Sales leave 1000 - 400 = 600 owed and purchases 300 - 300 = 0, a balance of 600. That is
    // over the limit of 500, so the unused part stops at 0 instead of going to -100.
    const int32_t both = addCompany(QStringLiteral("Both ways"), 500);
    pay(both, addDocument(QStringLiteral("SDInvoice"), both, 1000), false, 400);
    pay(both, addDocument(QStringLiteral("PDInvoice"), both, 300), true, 300);
    // Here the debt runs the other way: 250 - 50 = 200, a balance of -200. The unused limit stays
    // at 200; what is owed to the partner does not raise it to 400.
    const int32_t seller = addCompany(QStringLiteral("Seller only"), 200);
    pay(seller, addDocument(QStringLiteral("PDInvoice"), seller, 250), true, 50);
    const int32_t quiet = addCompany(QStringLiteral("Nothing yet"), 75);
    // Orders do not count, nor other partners' documents.
    addDocument(QStringLiteral("SDOrder"), quiet, 999);
    struct Case {
        const char* name;
        int32_t id;
        double limit;
        // invoices in, paid in, debt in, invoices out, paid out, debt out, balance, unused
        double figures[8];
    } cases[] = {
        {"both ways", both, 500, {1000, 400, 600, 300, 300, 0, 600, 0}},
        {"purchases only", seller, 200, {0, 0, 0, 250, 50, 200, -200, 200}},
        {"no rows", quiet, 75, {0, 0, 0, 0, 0, 0, 0, 75}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The partner is filled in by hand, id and limit only, so this test does not depend on
        // partnerOf.
        Partner p;
        p.id = c.id;
        p.creditLimit = Currency{std::llround(c.limit * 10000)};
        const BalanceFigures f = partnerBalance(connection(), p);
        // The order must match the columns of the figures table, as the two are compared by index.
        const Currency got[8] = {f.invoicesIn, f.paidIn, f.debtIn, f.invoicesOut, f.paidOut, f.debtOut, f.balance, f.unused};
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(got[i].raw, std::llround(c.figures[i] * 10000)) << "figure " << i;
    }
}

TEST_P(PartnerBalance, ThePartnerOfARecord)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const int32_t company = addCompany(QStringLiteral("Buyer"), 10);
    const int32_t invoice = addDocument(QStringLiteral("SDInvoice"), company, 5);
    // Partner 0 stands for a document that names no partner.
    const int32_t orphan = addDocument(QStringLiteral("SDInvoice"), 0, 5);
    const int32_t article = connection().insertRow(QStringLiteral("GRArticle"), {QStringLiteral("Code")},
                                                   {Variant(QStringLiteral("A1"))});
    struct Case {
        const char* name;
        // The name of the table the row was inserted into, passed to open as the record type.
        const char* type;
        int32_t id;
        int32_t partner;   // 0: none
    } cases[] = {
        {"a company", "GRCompany", company, company},
        {"a document", "SDInvoice", invoice, company},
        {"a document without partner", "SDInvoice", orphan, 0},
        {"a record without such a field", "GRArticle", article, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<Partner> p = partnerOf(open(QLatin1String(c.type), c.id));
        // An empty result counts as 0, the table's mark for no partner, so one comparison covers
        // both outcomes.
        EXPECT_EQ(p ? p->id : 0, c.partner);
        if (p) {
            EXPECT_EQ(p->name, QStringLiteral("Buyer"));
        }
    }
}

TEST_P(PartnerBalance, TheWindowShowsTheFiguresAndKeepsThemWithoutAPartner)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const int32_t company = addCompany(QStringLiteral("Buyer"), 500);
    pay(company, addDocument(QStringLiteral("SDInvoice"), company, 1000), false, 400);
    // Amounts as every window writes them: the machine's regional settings,
    // here Estonian (decimal comma, grouped thousands).
    const QLocale estonian(QLocale::Estonian, QLocale::Estonia);
    // setLocale hands back the previous locale, which the last line of the test puts back for the
    // tests that follow.
    const QLocale before = regional::setLocale(estonian);
    PartnerBalanceWindow w;
    // The order only leads to the partner; its own amount of 1 appears in no box.
    w.Create(open(QStringLiteral("SDOrder"), addDocument(QStringLiteral("SDOrder"), company, 1)));
    w.recompute();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Buyer"));
    // The separator comes from the locale, since the grouping character is not necessarily a plain
    // blank.
    const QString thousand = QStringLiteral("1") + estonian.groupSeparator() + QStringLiteral("000,00");
    // The boxes follow the order of the figures above, except that the credit limit of 500 stands
    // between the balance and the unused part. The debt of 600 exceeds it, so the last box is
    // zero.
    const QString want[PartnerBalanceWindow::BoxCount] = {thousand,                  QStringLiteral("400,00"),
                                                          QStringLiteral("600,00"),  QStringLiteral("0,00"),
                                                          QStringLiteral("0,00"),    QStringLiteral("0,00"),
                                                          QStringLiteral("600,00"),  QStringLiteral("500,00"),
                                                          QStringLiteral("0,00")};
    for (int i = 0; i < PartnerBalanceWindow::BoxCount; ++i)
        EXPECT_EQ(w.shown(i), want[i]) << "box " << i;
    // A record without partner leaves the figures shown before.
    w.Create(open(QStringLiteral("SDInvoice"), addDocument(QStringLiteral("SDInvoice"), 0, 3)));
    // No partner is found this time, so the first box still holds the 1000 of the earlier one and
    // not the 3 of this invoice.
    w.recompute();
    EXPECT_EQ(w.shown(0), want[0]);
    regional::setLocale(before);
}

// The window made before a switch of the language shows its caption, frames,
// labels and button in the new language.
TEST(PartnerBalanceTexts, AnOpenWindowFollowsASwitchOfTheLanguage)
{
    UIStrings::InitUIStrings();
    const int before = UIStrings::UILanguage();
    PartnerBalanceWindow w;
    // The qualified call runs the plain dialog show. No record is given to the window, so this
    // test needs no database.
    w.QDialog::show();
    QStringList titles;
    for (int language : {lang::Finnish, lang::Latvian, lang::English}) {
        SCOPED_TRACE(language);
        UIStrings::setUILanguage(language);
        // Looks the text up at each call, so it gives the language set just before.
        const auto text = [](int id) { return UIStrings::GetUIString(id); };
        EXPECT_EQ(w.windowTitle(), text(salestext::BalanceCaption));
        titles << w.windowTitle();
        QStringList frames, labels;
        for (const QGroupBox* g : w.findChildren<QGroupBox*>())
            frames << g->title();
        for (const QLabel* l : w.findChildren<QLabel*>())
            labels << l->text();
        // Compared as a whole list, so the order in which the window's frames are found counts
        // too; the labels are only checked for being present.
        EXPECT_EQ(frames, (QStringList{text(salestext::Sales), text(salestext::Purchase), text(salestext::Limits)}));
        EXPECT_TRUE(labels.contains(text(salestext::Invoices)));
        EXPECT_TRUE(labels.contains(text(salestext::CreditLimit)));
        // Found by object name, so a renamed button has to be renamed here as well.
        EXPECT_EQ(w.findChild<QPushButton*>(QStringLiteral("cmdOK"))->text(), text(salestext::Ok));
    }
    // Three different captions prove that the switch changed the text; the comparisons in the loop
    // would also hold if every language gave the same one.
    titles.removeDuplicates();
    EXPECT_EQ(titles.size(), 3) << titles.join(QStringLiteral(" | ")).toStdString();
    UIStrings::setUILanguage(before);
}

// Supplies the backends the TEST_P cases run with. The language test is a plain TEST of another
// suite and is not repeated per backend.
QEL_DATA_BACKENDS(PartnerBalance);
