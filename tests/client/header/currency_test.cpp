// The exchange rates of a document: the rules as tables (rate format, typed
// rates and the deviation threshold, what the register gives, the
// information line), and the header's check and dialog over an invoice of a
// copy of the demo database (daily rate, fixed rate, the dialog only when
// the register has none, triangulation, the re-check after a date change).
#include "../grid/grid_fixture.h"

#include "client/data/sessions.h"
#include "client/document/docobject.h"
#include "client/header/currencydialog.h"
#include "client/header/headerconst.h"
#include "client/header/qelheader.h"
#include "shared/regional.h"
#include "shared/uistrings.h"
#include "support/look.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

namespace currencytest {
namespace {

using namespace qel;
using header::CurrencyRateRow;
using header::CurrencyRates;

// The number of decimals follows the size of the rate: 15.6466 gets five, 0.92 six, 0.08741 seven
// and 1234.5 three. A large rate still keeps one decimal (2500000.0), and zero is shown with two.
// The dialog tests below compare box texts in this same form, so a change of format reaches them
// too.
TEST(CurrencyRules, RatesKeepAboutSixSignificantDigits)
{
    const struct {
        double value;
        const char* shown;
    } cases[] = {{15.6466, "15.64660"}, {0.92, "0.920000"}, {0.08741, "0.0874100"}, {1234.5, "1234.500"},
                 {2500000, "2500000.0"}, {0, "0.00"}};
    for (const auto& c : cases)
        EXPECT_EQ(regional::rateText(c.value), QLatin1String(c.shown)) << c.value;
}

TEST(CurrencyRules, TypedRatesAndTheDeviationThreshold)
{
    // Comma and point both work as the decimal sign, and spaces around the number are ignored.
    // Text that is no number gives 0 instead of an error, and rateAllowed refuses 0 below, so such
    // text cannot pass as a rate.
    EXPECT_DOUBLE_EQ(header::parseRate(QStringLiteral("17,2")), 17.2);
    EXPECT_DOUBLE_EQ(header::parseRate(QStringLiteral(" 17.2 ")), 17.2);
    EXPECT_DOUBLE_EQ(header::parseRate(QStringLiteral("rate")), 0.0);
    // Threshold 10 % around 15.6466: 17.2 is 9.9 % off, 17.3 10.6 %.
    EXPECT_TRUE(header::rateAllowed(17.2, 15.6466, 10, false));
    EXPECT_FALSE(header::rateAllowed(17.3, 15.6466, 10, false));
    // The threshold works downwards as well: 14.1 is 1.5466 below 15.6466, which is 9.9 %.
    EXPECT_TRUE(header::rateAllowed(14.1, 15.6466, 10, false));
    // Without a fixed rate to compare with, any positive rate.
    EXPECT_TRUE(header::rateAllowed(99, 0, 10, false));
    // The last argument switches the threshold off, so 99 passes although a fixed rate and a limit
    // are given. A rate of 0 is refused even then.
    EXPECT_TRUE(header::rateAllowed(99, 15.6466, 10, true));
    EXPECT_FALSE(header::rateAllowed(0, 15.6466, 10, true));
}

// The base currency is ID 1 throughout, and the reference currency is ID 3, or 0 when none is
// used. Rows given to takeRateRows must carry these IDs. Rates and missing flags are left for each
// test to set.
CurrencyRates documentIn(int32_t doc, bool useRef = false)
{
    CurrencyRates s;
    s.docCurrencyID = doc;
    s.baseCurrencyID = 1;
    s.refCurrencyID = useRef ? 3 : 0;
    s.useRefRate = useRef;
    return s;
}

TEST(CurrencyRules, TheRegisterFillsMissingRatesAndProposesTheFixedOnes)
{
    // The row's values go by position: ID, code, triangulation, deviation threshold, fixed rate,
    // rate of the day. A 0 as the last value means the register has no rate for that day.
    const CurrencyRateRow base{1, QStringLiteral("EUR"), false, 0, 1, 1};
    struct Case {
        const char* what;
        CurrencyRateRow doc;
        double recordRate;
        double rateAfter;
        bool stillMissing;
        double proposal;
    };
    // A threshold of 0 makes the currency fixed: 0.92 wins even over a day's rate of 0.95. With
    // threshold 1 and no rate of the day, the document's rate stays 0 and missing, while 0.92 is
    // only proposed. A rate already in the record beats both, so 0.9 stays although the day has
    // 0.9312.
    const Case cases[] = {
        {"daily rate of the day", {2, QStringLiteral("USD"), false, 1, 0.92, 0.9312}, 0, 0.9312, false, 0.9312},
        {"no daily rate, fixed currency", {2, QStringLiteral("USD"), false, 0, 0.92, 0}, 0, 0.92, false, 0.92},
        {"fixed currency ignores the day", {2, QStringLiteral("USD"), false, 0, 0.92, 0.95}, 0, 0.92, false, 0.92},
        {"no daily rate, threshold: ask", {2, QStringLiteral("USD"), false, 1, 0.92, 0}, 0, 0, true, 0.92},
        {"the record's rate stays", {2, QStringLiteral("USD"), false, 1, 0.92, 0.9312}, 0.9, 0.9, false, 0.9},
    };
    for (const Case& c : cases) {
        CurrencyRates s = documentIn(2);
        // The caller says beforehand whether the rate is missing, and here a recorded rate of 0
        // counts as that. takeRateRows clears the flag when it fills the rate and leaves it set
        // when the user has to be asked.
        s.rateMissing = c.recordRate == 0;
        double rate = c.recordRate, refRate = 0;
        header::takeRateRows(s, {base, c.doc}, rate, refRate, true);
        EXPECT_DOUBLE_EQ(rate, c.rateAfter) << c.what;
        EXPECT_EQ(s.rateMissing, c.stillMissing) << c.what;
        EXPECT_DOUBLE_EQ(s.directRate, c.proposal) << c.what;
        EXPECT_EQ(s.docCode, QStringLiteral("USD")) << c.what;
        EXPECT_EQ(s.baseCode, QStringLiteral("EUR")) << c.what;
    }
}

TEST(CurrencyRules, AReferenceRateMissingAloneKeepsTheDocumentRateShown)
{
    CurrencyRates s = documentIn(2, true);
    // Only the reference rate is flagged as missing; the document's own rate of 0.9 is present and
    // has to come through unchanged.
    s.refRateMissing = true;
    double rate = 0.9, refRate = 0;
    // The dollar row is marked as triangulated, so the document's rate goes to triRate. The krona
    // row has threshold 2 and a rate for the day, so 0.0874 fills the reference rate and not the
    // fixed 0.087.
    header::takeRateRows(s,
                         {{1, QStringLiteral("EUR"), false, 0, 1, 1},
                          {2, QStringLiteral("USD"), true, 1, 1.1, 0},
                          {3, QStringLiteral("SEK"), false, 2, 0.087, 0.0874}},
                         rate, refRate, true);
    EXPECT_TRUE(s.isTriangulation);
    EXPECT_DOUBLE_EQ(s.triRate, 0.9);   // not 0: OK in the dialog would otherwise write 0
    EXPECT_DOUBLE_EQ(refRate, 0.0874);
    EXPECT_FALSE(s.refRateMissing);
    EXPECT_DOUBLE_EQ(s.refBaseRate, 0.0874);
}

TEST(CurrencyRules, TheInformationLineSaysWhereTheRateComesFrom)
{
    // The expected lines and button captions are the English texts, so the string table is loaded
    // and set to English before rateInfo is asked.
    UIStrings::InitUIStrings();
    UIStrings::setUILanguage(TextTable::languageOfColumn(QStringLiteral("en")));
    CurrencyRates fixed = documentIn(2);
    fixed.noDivThreshold = true;
    fixed.directRate = 0.92;
    EXPECT_EQ(header::rateInfo(fixed, false).line, QStringLiteral("Fixed 0.920000"));

    // With a threshold but no rate of the day, the line calls the rate initial and adds the
    // permitted deviation. It shows initialRate, 15.6466, and not the 16 in directRate.
    CurrencyRates initial = documentIn(2);
    initial.fixedRate = 15.6466;
    initial.divThreshold = 10;
    initial.noDailyRate = true;
    initial.initialRate = 15.6466;
    initial.directRate = 16;
    const header::RateInfo i = header::rateInfo(initial, false);
    EXPECT_EQ(i.line, QStringLiteral("Initial 15.64660\u00B110%"));
    EXPECT_EQ(i.dailyButton, QStringLiteral("Use &Initial"));
    EXPECT_TRUE(header::rateInfo(initial, true).dailyButton.isEmpty());   // locked: no button

    // noDailyRate is not set here, so the same initialRate field is shown as the daily rate and
    // the line leaves the threshold out.
    CurrencyRates daily = documentIn(2);
    daily.divThreshold = 1;
    daily.initialRate = 0.9312;
    daily.directRate = 0.93;
    const header::RateInfo d = header::rateInfo(daily, false);
    EXPECT_EQ(d.line, QStringLiteral("Daily 0.931200"));
    EXPECT_EQ(d.dailyButton, QStringLiteral("Use &Daily"));

    // For a triangulated currency the line takes its number from triRate, and the second text says
    // that the direct rate is a computed one.
    CurrencyRates tri = documentIn(2, true);
    tri.isTriangulation = true;
    tri.triRate = 11.5;
    EXPECT_EQ(header::rateInfo(tri, false).line, QStringLiteral("Daily 11.50000"));
    EXPECT_EQ(header::rateInfo(tri, false).other, QStringLiteral("Triangulated"));
}

TEST(CurrencyRules, TheRateQueryListsEveryCurrencyOnce)
{
    // The 0 for "no reference currency" must not get into the ID list. The date is written month
    // first, and 4 March shows a swap: day first would give #4/3/2024#.
    const QString sql = header::currencyRatesSql(7, 1, 0, QDate(2024, 3, 4));
    EXPECT_TRUE(sql.contains(QStringLiteral("A.ID IN (7,1) AND")));
    EXPECT_EQ(sql.count(QStringLiteral("B.ChangeDate=#3/4/2024#")), 2);
    EXPECT_TRUE(header::currencyRatesSql(7, 1, 3, QDate(2024, 3, 4)).contains(QStringLiteral("A.ID IN (7,1,3) AND")));
}

// ---------------------------------------------------------------- over an invoice

class CurrencyTest : public gridtest::GridTest {
protected:
    void SetUp() override
    {
        GridTest::SetUp();
        m_usd = dbValue(QStringLiteral("SELECT ID FROM GRCurrency WHERE Code='USD'")).toInt();
        m_sek = dbValue(QStringLiteral("SELECT ID FROM GRCurrency WHERE Code='SEK'")).toInt();
        ASSERT_NE(m_usd, 0);
        m_invoice = dbValue(QStringLiteral("SELECT MIN(ID) FROM SDInvoice")).toInt();
        ASSERT_NE(m_invoice, 0);
        m_data = dataObject(QStringLiteral("SDInvoice"), QStringLiteral("ID=") + QString::number(m_invoice));
        m_header = std::make_unique<QELHeader>();
        auto ds = layout::DSInfo::make();
        // One row of caption and field pairs. The tests commit text by column, 3 for the document
        // date and 5 for the currency, so moving a cell here means changing those calls.
        header::CellGrid g(1, 6);
        g.set(0, 0, gridtest::makeCell(0, QStringLiteral("Rate"), false));
        g.set(0, 1, gridtest::makeCell(1, QStringLiteral("ExchangeRate")));
        g.set(0, 2, gridtest::makeCell(0, QStringLiteral("Date"), false));
        g.set(0, 3, gridtest::makeCell(1, QStringLiteral("DocDate")));
        g.set(0, 4, gridtest::makeCell(0, QStringLiteral("Currency"), false));
        g.set(0, 5, gridtest::makeCell(1, QStringLiteral("IDGRCurrency")));
        ds->setCellArray(g.toVariant());
        ASSERT_TRUE(m_header->InitLayout(Variant(ObjectPtr(ds))));
        m_header->Init(m_data, Variant(), 1);
        settle();
        ASSERT_TRUE(m_header->DocOB()->isDocFunc);
        // The window gives its document the session; here the test does.
        m_header->DocOB()->setServerID(Sessions::publish(m_admin));
        // Runs in place of the dialog's modal loop, so no test waits for a user. The rate box's
        // text is kept before the answer can change it, which lets a test check what was proposed.
        m_header->currencyDialog()->runModal = [this](header::CurrencyDialog& d) {
            ++m_dialogs;
            m_shown = d.rateBox()->text();
            if (m_answer)
                return m_answer(d);
            // Without an answer set by the test, the dialog is cancelled.
            d.reject();
            return false;
        };
    }
    void TearDown() override
    {
        // The header was initialised with the data object and its document uses the published
        // session, so the header goes first, then the data, then the session list, and the
        // fixture's own parts last.
        m_header.reset();
        m_data.reset();
        Sessions::clear();
        GridTest::TearDown();
    }
    ds::CachePtr head() { return m_header->headData()->Data(); }
    // Writes the fields directly and not through a cell. The date set is DealDate, the one the
    // rates are looked up for, while the header's date cell shows DocDate. A rate of 0 stands for
    // "none yet".
    void setDocument(int32_t currency, const QDate& deal, double rate)
    {
        head()->setField(QStringLiteral("IDGRCurrency"), Variant(currency));
        head()->setField(QStringLiteral("DealDate"), Variant::fromDateTime(QDateTime(deal, QTime())));
        head()->setField(QStringLiteral("ExchangeRate"), Variant(rate));
    }
    double rate() { return head()->Field(QStringLiteral("ExchangeRate")).toDouble(); }
    // Gives the earliest day the register has a rate for the currency and puts that day's rate
    // into value, so tests need no fixed dates from the demo data.
    QDate rateDay(int32_t currency, double* value)
    {
        const QString day = dbValue(QStringLiteral("SELECT MIN(ChangeDate) FROM GRCurValue WHERE IDGRCurrency=")
                                    + QString::number(currency));
        *value = dbValue(QStringLiteral("SELECT ConversionRate FROM GRCurValue WHERE IDGRCurrency=")
                         + QString::number(currency) + QStringLiteral(" AND ChangeDate=(SELECT MIN(ChangeDate) FROM GRCurValue WHERE IDGRCurrency=")
                         + QString::number(currency) + QLatin1Char(')'))
                     .toDouble();
        // Day 0 is 30 December 1899, so 45292, for example, is 1 January 2024.
        return QDate(1899, 12, 30).addDays(day.toInt());   // stored as a day number
    }

    int32_t m_usd = 0, m_sek = 0, m_invoice = 0;
    SDObjectPtr m_data;
    std::unique_ptr<QELHeader> m_header;
    int m_dialogs = 0;
    QString m_shown;
    std::function<bool(header::CurrencyDialog&)> m_answer;
};

TEST_F(CurrencyTest, ADailyRateIsTakenWithoutAsking)
{
    double daily = 0;
    const QDate day = rateDay(m_usd, &daily);
    ASSERT_TRUE(day.isValid());
    // Day number 0 would also make a valid date, so it is the positive rate that shows the
    // register really has an entry.
    ASSERT_GT(daily, 0);
    setDocument(m_usd, day, 0);
    EXPECT_TRUE(m_header->ValidateCurrency(true));
    EXPECT_DOUBLE_EQ(rate(), daily);
    EXPECT_EQ(m_dialogs, 0);
    // A rate the document has is kept by the save's check.
    head()->setField(QStringLiteral("ExchangeRate"), Variant(0.5));
    EXPECT_TRUE(m_header->ValidateCurrency(true));
    EXPECT_DOUBLE_EQ(rate(), 0.5);
    // Without keeping, the day's rate comes again.
    EXPECT_TRUE(m_header->ValidateCurrency(false));
    EXPECT_DOUBLE_EQ(rate(), daily);
}

TEST_F(CurrencyTest, WithoutADailyRateTheDialogAsksWithTheFixedRateProposed)
{
    // A day for which the register must hold no dollar rate; with one, the dialog would not come
    // up.
    const QDate noRate(2031, 5, 7);
    setDocument(m_usd, noRate, 0);
    // Cancel keeps the proposal.
    EXPECT_TRUE(m_header->ValidateCurrency(true));
    EXPECT_EQ(m_dialogs, 1);
    EXPECT_EQ(m_shown, QStringLiteral("0.920000"));
    // The proposal is in the document although the dialog was cancelled, and the check still
    // returned true.
    EXPECT_DOUBLE_EQ(rate(), 0.92);

    // A typed rate within the threshold (1 %) is taken; one beyond it cannot be confirmed.
    m_answer = [](header::CurrencyDialog& d) {
        // Against the fixed 0.92, 0.93 is 1.09 % off and 0.925 is 0.54 %. OK follows the text at
        // once, and the second rate is typed with a comma.
        d.rateBox()->setText(QStringLiteral("0.93"));
        EXPECT_FALSE(d.okButton()->isEnabled());
        d.rateBox()->setText(QStringLiteral("0,925"));
        EXPECT_TRUE(d.okButton()->isEnabled());
        EXPECT_TRUE(d.windowTitle().startsWith(QStringLiteral("Currency rate at ")));
        EXPECT_TRUE(d.windowTitle().endsWith(QStringLiteral("(USD)")));
        d.accept();
        return true;
    };
    // The rate goes back to 0 because the first check left 0.92 in the document; a rate that is
    // there is kept, and the dialog would not ask.
    setDocument(m_usd, noRate, 0);
    EXPECT_TRUE(m_header->ValidateCurrency(true));
    EXPECT_DOUBLE_EQ(rate(), 0.925);

    // A currency without threshold takes its fixed rate without asking.
    m_admin->QELConnect()->Execute(QStringLiteral("UPDATE GRCurrency SET DivThreshold=0 WHERE ID=") + QString::number(m_usd), 0);
    m_dialogs = 0;
    setDocument(m_usd, noRate, 0);
    EXPECT_TRUE(m_header->ValidateCurrency(true));
    EXPECT_EQ(m_dialogs, 0);
    EXPECT_DOUBLE_EQ(rate(), 0.92);
}

TEST_F(CurrencyTest, CtrlF4InTheRateBoxCancelsTheDialog)
{
    setDocument(m_usd, QDate(2031, 5, 7), 0);
    m_answer = [](header::CurrencyDialog& d) {
        d.rateBox()->setText(QStringLiteral("0,925"));
        QSignalSpy rejected(&d, &QDialog::rejected);
        // The key goes to the edit box, which has the focus while a user types, and must still
        // close the dialog. The handler does not reject the dialog itself, so the one signal
        // counted comes from the key.
        QTest::keyClick(d.rateBox(), Qt::Key_F4, Qt::ControlModifier);
        EXPECT_EQ(rejected.count(), 1);
        return false;
    };
    EXPECT_TRUE(m_header->ValidateCurrency(true));
    EXPECT_EQ(m_dialogs, 1);
    EXPECT_DOUBLE_EQ(rate(), 0.92);   // the proposal, not the typed rate
}

TEST_F(CurrencyTest, NoDealDateOrBaseCurrencyIsNotChecked)
{
    setDocument(m_usd, QDate(), 0);
    head()->setField(QStringLiteral("DealDate"), Variant());
    // False means the check could not be made, which differs from a cancelled dialog, where the
    // result is true.
    EXPECT_FALSE(m_header->ValidateCurrency(true));
    EXPECT_EQ(m_dialogs, 0);
    // Without a currency there is nothing to check.
    head()->setField(QStringLiteral("IDGRCurrency"), Variant());
    // The deal date is still empty here, so a missing currency settles the matter before the date
    // counts.
    EXPECT_TRUE(m_header->ValidateCurrency(true));
}

TEST_F(CurrencyTest, TheDialogShowsAndWritesTheRatesAndTriangulationComputesTheDirectRate)
{
    // Plain: an edited rate is written and marks the change.
    setDocument(m_usd, QDate(2031, 5, 7), 0.91);
    m_answer = [](header::CurrencyDialog& d) {
        // The dialog opens with the document's own rate and not the proposed 0.92, even though
        // 0.91 is 1.09 % off and so beyond the threshold. The new 0.915 is within it.
        EXPECT_EQ(d.rateBox()->text(), QStringLiteral("0.910000"));
        d.rateBox()->setText(QStringLiteral("0.915"));
        d.accept();
        return true;
    };
    int changes = 0;
    QObject::connect(m_header.get(), &QELHeader::DataChanged, [&] { ++changes; });
    Variant none;
    EXPECT_TRUE(m_header->Execute(QStringLiteral("cmdDocCurrency"), none));
    EXPECT_DOUBLE_EQ(rate(), 0.915);
    EXPECT_EQ(changes, 1);

    // USD quoted through SEK as the reference currency.
    m_admin->QELConnect()->WriteOption(0, QStringLiteral("GRCurrency"), QStringLiteral("RefCurrency"), Variant(m_sek));
    // Triangulation takes both the reference currency option and the flag on the currency. From
    // here on ExchangeRate holds the rate against the reference currency, and ExchangeRateRef that
    // currency's rate to the base.
    m_admin->QELConnect()->Execute(QStringLiteral("UPDATE GRCurrency SET IsTriangulation=1 WHERE ID=") + QString::number(m_usd), 0);
    head()->setField(QStringLiteral("ExchangeRate"), Variant(10.0));
    head()->setField(QStringLiteral("ExchangeRateRef"), Variant(0.09));
    m_answer = [](header::CurrencyDialog& d) {
        EXPECT_TRUE(d.rates().isTriangulation);
        // The direct rate is computed from the other two, 0.09 / 10 = 0.009, so its box cannot be
        // edited.
        EXPECT_FALSE(d.rateBox()->isEnabled());
        EXPECT_EQ(d.refRateBox()->text(), QStringLiteral("10.00000"));
        EXPECT_EQ(d.rateBox()->text(), QStringLiteral("0.00900000"));
        d.refRateBox()->setText(QStringLiteral("12"));
        EXPECT_EQ(d.rateBox()->text(), QStringLiteral("0.00750000"));   // 0.09 / 12
        EXPECT_TRUE(d.windowTitle().startsWith(QStringLiteral("Currency rates at ")));
        d.accept();
        return true;
    };
    EXPECT_TRUE(m_header->ShowCurrency());
    // What is written is the typed rate against the reference currency, not the computed 0.0075,
    // and the reference rate stays as it was.
    EXPECT_DOUBLE_EQ(rate(), 12.0);
    EXPECT_DOUBLE_EQ(head()->Field(QStringLiteral("ExchangeRateRef")).toDouble(), 0.09);
}

// The dialog in every look: a direct rate, then rates through the reference currency.
class CurrencyLook : public qeltest::look::LookOf<CurrencyTest> {
protected:
    // The dialog's answer: looks at it and cancels.
    std::function<bool(header::CurrencyDialog&)> lookingAt(const char* name)
    {
        return [this, name](header::CurrencyDialog& d) {
            look(&d, name);
            d.reject();
            return false;
        };
    }
};

TEST_P(CurrencyLook, TheDialog)
{
    setDocument(m_usd, QDate(2031, 5, 7), 0.91);
    m_answer = lookingAt("currency-direct");
    Variant none;
    m_header->Execute(QStringLiteral("cmdDocCurrency"), none);
    m_admin->QELConnect()->WriteOption(0, QStringLiteral("GRCurrency"), QStringLiteral("RefCurrency"), Variant(m_sek));
    m_admin->QELConnect()->Execute(QStringLiteral("UPDATE GRCurrency SET IsTriangulation=1 WHERE ID=") + QString::number(m_usd), 0);
    // The first dialog was cancelled, so ExchangeRate is still 0.91 and now serves as the rate
    // against the krona.
    head()->setField(QStringLiteral("ExchangeRateRef"), Variant(0.09));
    m_answer = lookingAt("currency-triangulated");
    m_header->ShowCurrency();
    // The looks are taken inside the answers, so if a dialog did not open, only this count would
    // tell.
    EXPECT_EQ(m_dialogs, 2);
}

QEL_LOOK_TEST_SUITE(CurrencyLook);

TEST_F(CurrencyTest, ADateChangeChecksTheRatesAgainAndAFailedCheckPutsThemBack)
{
    double daily = 0;
    const QDate day = rateDay(m_usd, &daily);
    // The date changes: the rates are taken afresh for the deal date.
    setDocument(m_usd, day, 0.5);
    // The new document date has no rate in the register, but the deal date still has, so the day's
    // rate replaces 0.5.
    ASSERT_TRUE(m_header->commitCellText(0, 3, QStringLiteral("07.05.2031")));
    settle();
    settle();
    EXPECT_DOUBLE_EQ(rate(), daily);

    // A check that cannot run (no deal date) puts the currency and rates of before back.
    setDocument(m_usd, day, 0.5);
    ASSERT_TRUE(m_header->commitCellText(0, 3, QStringLiteral("08.05.2031")));
    // The check runs after the commit, while events are handled, so clearing the deal date before
    // settle() is what makes it fail.
    head()->setField(QStringLiteral("DealDate"), Variant());
    settle();
    settle();
    EXPECT_DOUBLE_EQ(rate(), 0.5);
    EXPECT_EQ(head()->Field(QStringLiteral("IDGRCurrency")).toLongOr(0), m_usd);
}

TEST_F(CurrencyTest, AnotherCurrencyDropsTheOldRatesUntilTheSaveChecksThem)
{
    double daily = 0;
    // The day is one with a krona rate, so the save's check can fill it in without the dialog.
    const QDate day = rateDay(m_sek, &daily);
    setDocument(m_usd, day, 0.5);
    // A currency is committed by its ID as text. The change only clears the rate; the new one is
    // not looked up until the save.
    ASSERT_TRUE(m_header->commitCellText(0, 5, QString::number(m_sek)));
    settle();
    settle();
    EXPECT_DOUBLE_EQ(rate(), 0.0);   // the dollar's rate is not the krona's
    EXPECT_EQ(m_dialogs, 0);
    // The check step of the save fills the new currency's rate.
    EXPECT_TRUE(m_header->Update(true, false));
    EXPECT_DOUBLE_EQ(rate(), daily);
}

}  // namespace
}  // namespace currencytest
