// Period closing: certifying after asking, refusing what is reserved, closed
// already or out of order (and saying why in the user's language), the
// accountancy closing the other areas first, one transaction per area.
#include "shared/servfunctions/servfunctions_period.h"

#include "client/data/servfunc_fixture.h"

#include "components/dataserver/server/connection.h"
#include "components/dataserver/access/users.h"
#include "components/dataserver/core/errors.h"
#include "shared/uistrings.h"

#include <gtest/gtest.h>

#include <deque>

namespace {

using namespace qel;
using sftest::day;
namespace sf = qel::QELServFunctions;

// The caller's callback: answers questions from a script (yes when it runs
// out) and records what it was asked and told.
class Callback : public Object {
public:
    // MsgBox takes the next scripted answer for every message, a plain refusal as well as a
    // question, so a script has to count both. Names other than MsgBox and Notify fall through to
    // Object::call.
    Variant call(const QString& name, Args& args) override
    {
        if (name.compare(QLatin1String("MsgBox"), Qt::CaseInsensitive) == 0) {
            // EXPECT does not stop the call: a wrong first argument fails the test, but the
            // closing still gets its answer and runs on.
            EXPECT_EQ(args.at(0).toLong(), 77);
            prompts << args.at(1).toText();
            buttons.push_back(args.at(2).toLong());
            if (answers.empty())
                return Variant(6);
            const int a = answers.front();
            answers.pop_front();
            return Variant(a);
        }
        if (name.compare(QLatin1String("Notify"), Qt::CaseInsensitive) == 0) {
            // Only the second argument is kept; the tests look at whether anything was notified,
            // not at the values.
            notices.push_back(args.at(1).toLong());
            return Variant();
        }
        return Object::call(name, args);
    }

    // Filled together by each MsgBox, so prompts[i] and buttons[i] belong to the same message.
    QStringList prompts;
    std::vector<int> buttons;
    std::vector<int> notices;
    // Used up from the front and kept between calls of close(); what one closing leaves over would
    // answer the next.
    std::deque<int> answers;
};

// The MsgBox results for Yes and No; the callback's answer when the script is empty is the same 6.
constexpr int kYes = 6;
constexpr int kNo = 7;

// Each closing goes through close(), which keeps its parameter object; the outcome is then read
// from three sides: the callback's record, ErrText in those parameters, and the database.
class ServFuncPeriod : public sftest::ServFuncTest {
protected:
    void prepare() override
    {
        // A new callback for each test, so prompts and answers start empty.
        callback = std::make_shared<Callback>();
        // The tests compare whole English sentences, so the language is fixed before any closing.
        connect()->SetProp(ds::connprop::Language, Variant(lang::English));
    }
    // A document of a kind, dated, not certified.
    int32_t document(const char* type, const Variant& date, const char* state = "")
    {
        return insert(QLatin1String(type), {{"DocDate", date}, {"DealDate", date}, {"DealState", Variant(QLatin1String(state))}});
    }
    // Reads GDocument whatever type document() inserted: the ID of a PDReceiptD or SDInvoice is
    // also the ID of its GDocument row.
    bool certified(int32_t doc)
    {
        return rawText(QStringLiteral("SELECT IsCertified FROM GDocument WHERE ID = %1").arg(doc)) == QLatin1String("1");
    }
    // Goes by the command name, as a caller would. Without a connection argument the fixture's own
    // is used; the clerk's test passes another.
    Variant close(const QString& area, const Variant& date, const ObjectPtr& connection = {})
    {
        // New parameters for each call, so errText() cannot show a reason left by an earlier
        // closing. They are kept because ErrText comes back in this same object.
        lastParams = params();
        sftest::setItems(lastParams, {{"QELConnect", Variant(connection ? connection : conn())},
                                      {"SystemName", Variant(area)},
                                      {"CloseDate", date},
                                      {"CallBack", Variant(std::static_pointer_cast<Object>(callback))}});
        return sf::CallFunction(QStringLiteral("closeperiod"), lastParams);
    }
    QString errText() { return lastParams->call(QStringLiteral("Item"), {Variant(QStringLiteral("ErrText"))}).toText(); }
    // Reads through the fixture's connection even when another one did the closing. 0 means the
    // area has no fixed date yet.
    double fixed(const char* area) { return sf::FixedDate(conn(), QLatin1String(area)); }

    std::shared_ptr<Callback> callback;
    ObjectPtr lastParams;
};

// Three documents mark the limits of a closing: one in the period, one after it and one of another
// area; only the first may change.
TEST_P(ServFuncPeriod, ClosesAnAreaAfterCertifyingItsDocuments)
{
    const int32_t receipt = document("PDReceiptD", day(2024, 1, 10));
    const int32_t later = document("PDReceiptD", day(2024, 2, 10));
    const int32_t invoice = document("SDInvoice", day(2024, 1, 10));
    const int32_t store = insert(QStringLiteral("DRStore"), {{"Code", Variant(QStringLiteral("S"))}});
    // The row hangs on the receipt and brings 3 into the store; the same 3 is expected as the
    // balance's DebitQFlow once the area is closed.
    insert(QStringLiteral("DDStoreDRow"), {{"DocDate", day(2024, 1, 10)}, {"IDGRArticle", Variant(1)}, {"IDReceiverStore", Variant(store)},
                                           {"BaseQuantity", Variant(3.0)}, {"IDGDocument", Variant(receipt)}});

    EXPECT_TRUE(close(QStringLiteral("Store"), day(2024, 2, 1)).isTrue()) << errText().toStdString();
    // ASSERT, because the next lines index the lists and must not run on empty ones.
    ASSERT_EQ(callback->prompts.size(), 1);
    EXPECT_EQ(callback->prompts[0], QStringLiteral("Some store documents before 01.02.2024 are not certified. Certify?"));
    // The question comes with 36, the refusal for reserved documents in the next test with 48.
    EXPECT_EQ(callback->buttons[0], 36);
    EXPECT_FALSE(callback->notices.empty());
    EXPECT_TRUE(certified(receipt));
    // 10 February is not before 1 February, so the closing passes it by.
    EXPECT_FALSE(certified(later));
    EXPECT_FALSE(certified(invoice));   // another area's
    EXPECT_EQ(fixed("Store"), dateSerial(2024, 2, 1));
    // The stock rows before the fixed date are now stored balances.
    EXPECT_EQ(rawText(QStringLiteral("SELECT DebitQFlow FROM DBalanceStore")), QStringLiteral("3"));
}

// Three ways to end without closing: the answer No, a reserved document, and nobody to ask. The
// invoice of 10 January stays uncertified throughout, so there is always something to ask about.
TEST_P(ServFuncPeriod, NoAnswerOrReservedDocumentsChangeNothing)
{
    const int32_t invoice = document("SDInvoice", day(2024, 1, 10));
    callback->answers = {kNo};
    EXPECT_FALSE(close(QStringLiteral("Sales"), day(2024, 2, 1)).isTrue());
    EXPECT_FALSE(certified(invoice));
    EXPECT_EQ(fixed("Sales"), 0);

    // State "R" makes the order a reserved one, and 12 January puts it inside the period.
    document("SDOrder", day(2024, 1, 12), "R");
    EXPECT_FALSE(close(QStringLiteral("Sales"), day(2024, 2, 1)).isTrue());
    // last(), because the question answered with No is still first in the list.
    EXPECT_EQ(callback->prompts.last(), QStringLiteral("There are reserved documents in this period!"));
    EXPECT_EQ(callback->buttons.back(), 48);
    EXPECT_EQ(errText(), QStringLiteral("There are reserved documents in this period!"));
    // The script is empty by now and would answer yes, so it is the reserved order that keeps the
    // invoice from being certified.
    EXPECT_FALSE(certified(invoice));
    EXPECT_EQ(fixed("Sales"), 0);

    // Without a callback nobody can answer: not closed, and the question is the reason.
    callback.reset();
    // With the order still there the reason would be the reserved documents and not the unanswered
    // question.
    raw(QStringLiteral("DELETE FROM GDocument WHERE RefType = 'SDOrder'"));
    lastParams = params();
    sftest::setItems(lastParams, {{"QELConnect", Variant(conn())}, {"SystemName", Variant(QStringLiteral("Sales"))},
                                  {"CloseDate", day(2024, 2, 1)}});
    // Called directly, with no CallBack item in the parameters at all; close() would always put
    // one in.
    EXPECT_FALSE(sf::ClosePeriod(lastParams));
    EXPECT_EQ(errText(), QStringLiteral("Some sales documents before 01.02.2024 are not certified. Certify?"));
}

TEST_P(ServFuncPeriod, NeverTwiceNorOutOfOrderAndSaysWhy)
{
    // Wages has no documents here, so nothing has to be certified before it closes.
    EXPECT_TRUE(close(QStringLiteral("Wages"), day(2024, 2, 1)).isTrue());
    EXPECT_FALSE(close(QStringLiteral("Wages"), day(2024, 2, 1)).isTrue());
    EXPECT_EQ(errText(), QStringLiteral("The period is already closed up to 01.02.2024."));
    // A refusal is both shown through MsgBox and returned in ErrText, with the same text.
    EXPECT_EQ(callback->prompts.last(), errText());
    EXPECT_FALSE(close(QStringLiteral("Wages"), day(2024, 1, 1)).isTrue());
    EXPECT_EQ(errText(), QStringLiteral("The period is already closed up to 01.02.2024; an earlier date (01.01.2024) cannot be closed."));
    EXPECT_EQ(fixed("Wages"), dateSerial(2024, 2, 1));
    // A later date moves the fixed date on, here from 1 February to 1 March.
    EXPECT_TRUE(close(QStringLiteral("Wages"), day(2024, 3, 1)).isTrue());
    EXPECT_EQ(fixed("Wages"), dateSerial(2024, 3, 1));

    // Behind the accountancy's fixed date no area closes.
    EXPECT_TRUE(close(QStringLiteral("Booking"), day(2024, 4, 1)).isTrue());
    // Closing Booking has taken Purchase to 1 April as well, yet the reason names the accountancy:
    // its date decides before the area's own.
    EXPECT_FALSE(close(QStringLiteral("Purchase"), day(2024, 3, 15)).isTrue());
    EXPECT_EQ(errText(), QStringLiteral("The accountancy is closed up to 01.04.2024; an earlier date (15.03.2024) cannot be closed."));

    // In the user's language; an unknown area; another command.
    connect()->SetProp(ds::connprop::Language, Variant(lang::Estonian));
    EXPECT_FALSE(close(QStringLiteral("Booking"), day(2024, 4, 1)).isTrue());
    EXPECT_EQ(errText(), QStringLiteral("Periood on juba suletud kuni 01.04.2024."));
    // 1 May lies after all fixed dates, so the name alone is the reason.
    EXPECT_FALSE(close(QStringLiteral("Moon"), day(2024, 5, 1)).isTrue());
    EXPECT_EQ(errText(), QStringLiteral("Sulgemiseks pole perioodi nimega Moon."));
    // A command CallFunction does not know gives an empty Variant, not a false one.
    EXPECT_TRUE(sf::CallFunction(QStringLiteral("OpenPeriod"), lastParams).isEmpty());
}

// Booking is closed twice for the same date, first broken off by a No and then completed, to show
// what an unfinished run keeps and where the next one takes up.
TEST_P(ServFuncPeriod, AccountancyClosesTheOtherAreasFirstInOrder)
{
    const int32_t receipt = document("PDReceiptD", day(2024, 1, 10));
    const int32_t order = document("PDOrder", day(2024, 1, 11));
    const int32_t invoice = document("SDInvoice", day(2024, 1, 12));
    const int32_t booking = insert(QStringLiteral("BBooking"), {{"DealDate", day(2024, 1, 13)}});
    EXPECT_TRUE(close(QStringLiteral("Bank"), day(2024, 3, 1)).isTrue());   // already beyond: left alone

    // Store yes, Purchase no: the accountancy stops there; Store and Bank stay closed.
    callback->prompts.clear();
    // Two answers are enough: Bank is already beyond the date and asks nothing.
    callback->answers = {kYes, kNo};
    EXPECT_FALSE(close(QStringLiteral("Booking"), day(2024, 2, 1)).isTrue());
    ASSERT_EQ(callback->prompts.size(), 2);
    EXPECT_TRUE(callback->prompts[0].contains(QLatin1String("store")));
    EXPECT_TRUE(callback->prompts[1].contains(QLatin1String("purchase")));
    // The No to Purchase does not undo Store, whose certification and fixed date were already
    // kept.
    EXPECT_TRUE(certified(receipt));
    EXPECT_FALSE(certified(order));
    EXPECT_EQ(fixed("Store"), dateSerial(2024, 2, 1));
    EXPECT_EQ(fixed("Bank"), dateSerial(2024, 3, 1));
    EXPECT_EQ(fixed("Purchase"), 0);
    // Still 0 because Sales comes after Purchase and was never reached.
    EXPECT_EQ(fixed("Sales"), 0);
    EXPECT_EQ(fixed("Booking"), 0);

    // Yes to everything: the remaining areas, then the bookings.
    callback->prompts.clear();
    // Both scripted answers are used up, so every question now gets the default yes.
    EXPECT_TRUE(close(QStringLiteral("Booking"), day(2024, 2, 1)).isTrue()) << errText().toStdString();
    // Store is not asked about again, as its fixed date is already 1 February: purchase, sales and
    // the bookings remain.
    ASSERT_EQ(callback->prompts.size(), 3);
    EXPECT_TRUE(callback->prompts[0].contains(QLatin1String("purchase")));
    EXPECT_TRUE(callback->prompts[1].contains(QLatin1String("sales")));
    EXPECT_EQ(callback->prompts[2], QStringLiteral("Some  bookings before 01.02.2024 are not certified. Certify?"));
    EXPECT_TRUE(certified(order));
    EXPECT_TRUE(certified(invoice));
    EXPECT_EQ(rawText(QStringLiteral("SELECT IsCertified FROM BBooking WHERE ID = %1").arg(booking)), QStringLiteral("1"));
    // Areas without any documents, such as Wages, get the fixed date too.
    for (const char* area : {"Booking", "Store", "Purchase", "Sales", "CapitalAssets", "BookingOrder", "Wages"})
        EXPECT_EQ(fixed(area), dateSerial(2024, 2, 1)) << area;
    // Bank keeps its later date; the accountancy does not pull it back to 1 February.
    EXPECT_EQ(fixed("Bank"), dateSerial(2024, 3, 1));
}

TEST_P(ServFuncPeriod, AFailingStepLeavesEverythingAsItWas)
{
    // A clerk may change documents but neither certify a period (the
    // certification passes closed periods, an administrator's work) nor
    // write the fixed date (a database-wide option): after his yes nothing
    // of the closing is kept.
    auto users = std::dynamic_pointer_cast<ds::QELUserAdmin>(connect()->Functions());
    const int32_t clerk = users->AddUser(QStringLiteral("clerk"), QStringLiteral("pw"), 0, false);
    for (const char* category : {"DOCUMENT", "XTABLES", "REGISTER"})
        connect()->Execute(QStringLiteral("INSERT INTO QELUrights (IDQELUser, Category, ObjectName, Granted, FActive) "
                                          "VALUES (%1, '%2', '', 30, 0)")
                               .arg(clerk)
                               .arg(QLatin1String(category)),
                           0);
    const int32_t invoice = document("SDInvoice", day(2024, 1, 10));
    // The closing runs on this session's connection, while the checks below read through the
    // fixture's own.
    const DataGlobalsPtr session = logon(m_db, QStringLiteral("clerk"), QStringLiteral("pw"));
    // The language belongs to a connection; prepare() set it only for the fixture's.
    session->QELConnect()->SetProp(ds::connprop::Language, Variant(lang::English));
    EXPECT_FALSE(close(QStringLiteral("Sales"), day(2024, 2, 1), std::static_pointer_cast<Object>(session->QELConnect())).isTrue());
    // Only the beginning is compared, so the error may add details after its general meaning.
    EXPECT_TRUE(errText().startsWith(QString::fromLatin1(ds::findError(ds::err::PermissionDenied)->meaning)))
        << errText().toStdString();
    // One prompt shows that the failure came after the question and not from a refusal before it.
    EXPECT_EQ(callback->prompts.size(), 1);   // it was asked and answered yes
    EXPECT_FALSE(certified(invoice));
    EXPECT_EQ(fixed("Sales"), 0);
}

TEST_P(ServFuncPeriod, LastDocumentDateBefore)
{
    document("SDInvoice", day(2024, 1, 10));
    document("SDInvoice", day(2024, 1, 20));
    // Of 10 and 20 January only the first lies before the 15th; with the 31st as the limit the
    // later one wins.
    EXPECT_EQ(sf::LastDocDateBefore(conn(), day(2024, 1, 15), QStringLiteral("GDocument")).toDate(), dateSerial(2024, 1, 10));
    EXPECT_EQ(sf::LastDocDateBefore(conn(), day(2024, 1, 31), QStringLiteral("gdocument")).toDate(), dateSerial(2024, 1, 20));
    // A known table with no earlier document gives null, unlike the 0 for a refused name.
    EXPECT_TRUE(sf::LastDocDateBefore(conn(), day(2024, 1, 1), QStringLiteral("GDocument")).isNull());
    // Names the catalogue does not know give 0 and run nothing.
    EXPECT_EQ(sf::LastDocDateBefore(conn(), day(2024, 1, 31), QStringLiteral("NoSuchTable")).toLong(), 0);
    // The name is looked up as a whole, so a table name with a condition behind it is as unknown
    // as NoSuchTable.
    EXPECT_EQ(sf::LastDocDateBefore(conn(), day(2024, 1, 31), QStringLiteral("GDocument WHERE 1=1 OR DocDate")).toLong(), 0);
    EXPECT_EQ(sf::LastDocDateBefore(conn(), day(2024, 1, 31), QStringLiteral("GRCompany")).toLong(), 0);
}

// Needs no database, so it is a plain TEST and runs once, not once for each backend.
TEST(ServFuncTexts, TextsFillTheirPlacesInOrder)
{
    EXPECT_EQ(sf::GetText(1, {QStringLiteral("store"), QStringLiteral("01.02.2024")}, lang::English),
              QStringLiteral("Some store documents before 01.02.2024 are not certified. Certify?"));
    // Text 3 has no places to fill; arguments left over are added at its end, here "xy".
    EXPECT_EQ(sf::GetText(3, {QStringLiteral("x"), QStringLiteral("y")}, lang::English),
              QStringLiteral("There are reserved documents in this period!xy"));
    EXPECT_EQ(sf::GetText(5, {}, lang::Latvian), QStringLiteral("noliktavas"));
    EXPECT_EQ(sf::GetText(5, {}, lang::Russian), QStringLiteral("store"));   // no Russian texts: English
    // Numbers run from 1 to Last; just outside either end the text is empty.
    EXPECT_EQ(sf::GetText(0, {}, lang::English), QString());
    EXPECT_EQ(sf::GetText(sf::sftext::Last + 1, {}, lang::English), QString());
}

// Gives the TEST_P cases their backends; without an instantiation they would have no parameters to
// run with.
QEL_SERVFUNC_BACKENDS(ServFuncPeriod);

}  // namespace
