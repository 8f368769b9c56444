// The smaller services of the document object: the caption with the
// document currency and rate, the currency view, the tax change, the
// tool-tip setting, the user option store, the filters of look-up lists,
// the order dialog, the credit look-up and the named command.
#include "doc_fixture.h"

#include "components/dataserver/server/connection.h"
#include "components/dataserver/server/params.h"
#include "components/layout/cellinfo.h"
#include "shared/uistrings.h"

#include <cmath>

namespace {

using namespace qel;
using doctest::DocDbTest;
using doctest::DocTest;
using doctest::FakeDoc;
using doctest::FakeWindow;

// A rate shows about seven digits, so decimals shrink as the whole part grows: 15.6466 has two
// digits before the point and gets five after it, 1234.5 gets three. The sign is not counted, as
// -2.5 shows, a large rate still keeps one decimal, and zero becomes the word Fixed.
TEST(CurrencyRateTest, DecimalsFollowTheSize)
{
    const std::pair<double, const char*> cases[] = {
        {0, "Fixed"},          {1, "1.000000"},     {15.6466, "15.64660"}, {0.0639, "0.0639000"},
        {1234.5, "1234.500"},  {123456789, "123456789.0"}, {-2.5, "-2.500000"},
    };
    for (const auto& [rate, text] : cases)
        EXPECT_EQ(formatCurrencyRate(rate), QLatin1String(text)) << rate;
}

class CaptionTest : public DocTest {};

TEST_F(CaptionTest, TheCurrencyViewInTheCaption)
{
    FakeDoc d;
    FakeWindow window;
    d.doc->setOBForm(&window);
    EXPECT_EQ(d.doc->SetCaption(), QString());   // no descriptor, no caption
    EXPECT_EQ(window.caption(), QStringLiteral("Window"));
    FormInfoPtr info = FormInfo::create();
    info->setCaption(QStringLiteral("Invoices"));
    d.doc->setFInfo(info);
    EXPECT_EQ(d.doc->SetCaption(), QStringLiteral("Invoices"));
    // The window's caption is read without another SetCaption call, because changing the mode has
    // to refresh it by itself.
    d.doc->setCurrencyMode(QStringLiteral("BASE"));
    const QString base = QStringLiteral("Invoices (") + UIStrings::textOr(258, QStringLiteral("Base Currency")) + QLatin1Char(')');
    EXPECT_EQ(window.caption(), base);
    // Viewing amounts in another currency locks the document through its own bit, which returning
    // to the empty mode must clear again.
    EXPECT_TRUE(d.doc->LockState(doc::lock::OtherCurrency));
    d.doc->setCurrencyMode(QStringLiteral("REF"));
    EXPECT_TRUE(window.caption().endsWith(UIStrings::textOr(259, QStringLiteral("Reference Currency")) + QLatin1Char(')')));
    d.doc->setCurrencyMode(QString());
    EXPECT_EQ(window.caption(), QStringLiteral("Invoices"));
    EXPECT_FALSE(d.doc->LockState(doc::lock::OtherCurrency));
    // A report form names the original currency and is never locked by the view.
    d.doc->setIsReport(true);
    d.doc->setCurrencyMode(QStringLiteral("BASE"));
    EXPECT_FALSE(d.doc->LockState(doc::lock::OtherCurrency));
    d.doc->setCurrencyMode(QString());
    // The interface text may carry an ampersand that marks a menu shortcut; the caption leaves it
    // out, so the expected text does too.
    EXPECT_EQ(window.caption(),
              QStringLiteral("Invoices (") + UIStrings::textOr(257, QStringLiteral("Original Currency")).remove(QLatin1Char('&')) + QLatin1Char(')'));
    // The caption names the own mode, not the container's.
    FakeDoc control;
    d.doc->AddLO(control, &d);
    d.doc->setCurrencyMode(QStringLiteral("REF"));
    // The control inherits the mode REF, the descriptor and the report setting from its container,
    // yet its caption says original currency because its own mode is still empty.
    EXPECT_EQ(control.doc->CurrencyMode(), QStringLiteral("REF"));
    EXPECT_EQ(control.doc->SetCaption(),
              QStringLiteral("Invoices (") + UIStrings::textOr(257, QStringLiteral("Original Currency")).remove(QLatin1Char('&')) + QLatin1Char(')'));
}

// DataOrder answers the order chosen in the dialog and keeps it in the descriptor's RTOrder, which
// is also what the dialog is given to start with. Callers have to compare the answer with
// noOrderChanged() before they use it as an order.
TEST_F(CaptionTest, TheOrderDialog)
{
    FakeDoc d;
    FormInfoPtr info = FormInfo::create();
    info->RTOrder = QStringLiteral("Code");
    d.doc->setFInfo(info);
    EXPECT_EQ(d.doc->DataOrder(), QELDocObject::noOrderChanged());   // no dialog
    OrderDialogRequest seen;
    std::optional<QString> answer = QStringLiteral("Name DESC");
    documentHooks().orderDialog = [&](const OrderDialogRequest& r) {
        seen = r;
        return answer;
    };
    EXPECT_EQ(d.doc->DataOrder(), QStringLiteral("Name DESC"));
    EXPECT_EQ(seen.order, QStringLiteral("Code"));
    EXPECT_EQ(info->RTOrder, QStringLiteral("Name DESC"));
    // An empty optional plays the cancelled dialog: the marker comes back and the order chosen
    // earlier stays in RTOrder.
    answer.reset();
    EXPECT_EQ(d.doc->DataOrder(), QELDocObject::noOrderChanged());
    EXPECT_EQ(info->RTOrder, QStringLiteral("Name DESC"));
}

// The name is matched without regard to case, so "massmail" reaches the hook. An unknown name also
// answers an empty value, which is why the test counts the calls instead of looking at the result.
TEST_F(CaptionTest, OnlyMassMailIsANamedCommand)
{
    FakeDoc d;
    int sent = 0;
    documentHooks().massMail = [&](QELDocObject& doc, const ObjectPtr&) {
        EXPECT_EQ(&doc, d.doc.get());
        ++sent;
    };
    EXPECT_TRUE(d.doc->Execute(QStringLiteral("massmail"), nullptr).isEmpty());
    EXPECT_TRUE(d.doc->Execute(QStringLiteral("Print"), nullptr).isEmpty());
    EXPECT_EQ(sent, 1);

    // Late-bound, in the order of the script's call and in the function
    // processor's (the parameters first): the same function, the same bag.
    ObjectPtr given;
    documentHooks().massMail = [&](QELDocObject&, const ObjectPtr& params) {
        given = params;
        ++sent;
    };
    const ObjectPtr bag = ds::IQELParamsImpl::create();
    // Script order: the command's name first, then the parameter bag.
    Args script{Variant(QStringLiteral("MassMail")), Variant(bag)};
    EXPECT_TRUE(d.doc->call(QStringLiteral("Execute"), script).isEmpty());
    EXPECT_EQ(given, bag);
    // Emptied so that the next comparison cannot pass on the bag left by the call before.
    given.reset();
    Args processor{Variant(bag), Variant(QStringLiteral("MassMail"))};
    EXPECT_TRUE(d.doc->call(QStringLiteral("Execute"), processor).isEmpty());
    EXPECT_EQ(given, bag);
    Args other{Variant(bag), Variant(QStringLiteral("Print"))};
    d.doc->call(QStringLiteral("Execute"), other);
    // One direct call and two late-bound ones make three; "Print" adds nothing in either form.
    EXPECT_EQ(sent, 3);
    // The lambda refers to locals of this test, which die before TearDown resets the hooks.
    documentHooks().massMail = nullptr;
}

// Gives each test one window with a form, bound to server 1, the server on which dataObject()
// loads its rows. Options written through the administrator's connection are therefore the ones
// the window's services read.
class DocServicesTest : public DocDbTest {
protected:
    void SetUp() override
    {
        DocDbTest::SetUp();
        // Checked again here, since the base SetUp may have returned early without a session and
        // the lines below would then prepare a test that cannot run.
        if (IsSkipped() || HasFatalFailure())
            return;
        window.doc->setServerID(1);
        window.doc->setOBForm(&form);
        window.doc->setScriptOB(window.doc);
    }
    FakeDoc window;
    FakeWindow form;
};

TEST_P(DocServicesTest, TheDocumentCurrencyInTheCaption)
{
    const int32_t eur = insert(QStringLiteral("GRCurrency"), {QStringLiteral("Code")}, {Variant(QStringLiteral("EUR"))});
    const int32_t usd = insert(QStringLiteral("GRCurrency"), {QStringLiteral("Code")}, {Variant(QStringLiteral("USD"))});
    // Stored under user 0 and not under the administrator's own ID; the caption compares the
    // document's currency with this one.
    m_admin->QELConnect()->WriteOption(0, QStringLiteral("GRCurrency"), QStringLiteral("BaseCurrency"), Variant(eur));
    FormInfoPtr info = FormInfo::create();
    info->setCaption(QStringLiteral("Invoice"));
    window.doc->setFInfo(info);
    // Currency data shows in the caption only while this flag is on; the last step turns it off
    // and the currency disappears.
    window.doc->isDocFunc = true;
    window.doc->SetCurrencyData(usd, 15.6466);
    EXPECT_EQ(form.caption(), QStringLiteral("Invoice [USD 15.64660]"));
    // A rate of 0 goes through the same formatting as any other and comes out as the word Fixed.
    window.doc->SetCurrencyData(usd, 0);
    EXPECT_EQ(form.caption(), QStringLiteral("Invoice [USD Fixed]"));
    window.doc->SetCurrencyData(eur, 1);   // the base currency adds nothing
    EXPECT_EQ(form.caption(), QStringLiteral("Invoice"));
    window.doc->isDocFunc = false;
    // The currency is not the base one and the rate is not 1, so only the cleared flag can keep
    // the brackets away.
    window.doc->SetCurrencyData(usd, 2);
    EXPECT_EQ(form.caption(), QStringLiteral("Invoice"));
}

// A tax is replaced only when three things hold: it equals the old tax of the options, the
// document is dated before the change, and the change date has been reached. Each call after the
// first success breaks one of them and expects the tax back unchanged.
TEST_P(DocServicesTest, TaxChangeOfACopiedDocument)
{
    EXPECT_EQ(window.doc->ChangeTax(5, 40000), 5);   // no change date
    auto c = m_admin->QELConnect();
    // Cut to whole days, since a time of day left in the number would blur the comparison on the
    // change's own day.
    const double today = std::floor(dateFromDateTime(QDateTime::currentDateTime()));
    c->WriteOption(0, QStringLiteral("GDOCUMENT"), QStringLiteral("TaxChangeDate"), Variant::fromDate(today - 10));
    c->WriteOption(0, QStringLiteral("GDOCUMENT"), QStringLiteral("TaxChangeOld"), Variant(5));
    c->WriteOption(0, QStringLiteral("GDOCUMENT"), QStringLiteral("TaxChangeNew"), Variant(6));
    // The change was ten days ago and the document is thirty days old, so 5 becomes 6.
    EXPECT_EQ(window.doc->ChangeTax(5, today - 30), 6);   // a document from before the change
    EXPECT_EQ(window.doc->ChangeTax(4, today - 30), 4);   // another tax
    // The comparison is strict: a document dated on the change day is taken to hold the new rules
    // already.
    EXPECT_EQ(window.doc->ChangeTax(5, today - 10), 5);   // from the change's own day
    c->WriteOption(0, QStringLiteral("GDOCUMENT"), QStringLiteral("TaxChangeDate"), Variant::fromDate(today + 10));
    // Tax and document date both fit here, so only the future change date holds the replacement
    // back.
    EXPECT_EQ(window.doc->ChangeTax(5, today - 30), 5);   // the change lies ahead
}

TEST_P(DocServicesTest, ToolTipsSettingPerFormAndShortcut)
{
    FormInfoPtr info = FormInfo::create();
    // Form 12 and shortcut 7 together make the option's name, "12_7", so the same form under
    // another shortcut has a setting of its own.
    info->stored().FormID = 12;
    info->stored().SCID = 7;
    window.doc->setFInfo(info);
    auto c = m_admin->QELConnect();
    const int32_t user = m_admin->UserID();
    // Never stored: read at every call.
    EXPECT_FALSE(window.doc->bShowToolTips());
    c->WriteOption(user, QStringLiteral("ShowToolTips"), QStringLiteral("12_7"), Variant(1));
    EXPECT_TRUE(window.doc->bShowToolTips());
    // Stored: read once.
    c->WriteOption(user, QStringLiteral("ShowToolTips"), QStringLiteral("12_7"), Variant(-1));
    EXPECT_TRUE(window.doc->bShowToolTips());
    window.doc->setShowToolTips(false);
    EXPECT_FALSE(window.doc->bShowToolTips());
    // The default passed is 0, which differs from both values checked here, so a missing option
    // could not pass for a stored one.
    EXPECT_EQ(c->ReadOption(user, QStringLiteral("ShowToolTips"), QStringLiteral("12_7"), Variant(0)).toLong(), -1);
    window.doc->setShowToolTips(true);
    EXPECT_EQ(c->ReadOption(user, QStringLiteral("ShowToolTips"), QStringLiteral("12_7"), Variant(0)).toLong(), 1);
}

TEST_P(DocServicesTest, TheUsersOptionStore)
{
    window.doc->setDataOB(dataObject(QStringLiteral("GRCompany")));
    EXPECT_EQ(window.doc->ReadUserOption(QStringLiteral("FORMEXPORTDIRECTORY"), QString()), QString());
    // The apostrophe has to come back unchanged, so the value may not break the statement that
    // stores it; the category and name further down repeat this for the keys.
    window.doc->WriteUserOption(QStringLiteral("FORMEXPORTDIRECTORY"), QString(), Variant(QStringLiteral("/home/o'neil")));
    EXPECT_EQ(window.doc->ReadUserOption(QStringLiteral("FORMEXPORTDIRECTORY"), QString()), QStringLiteral("/home/o'neil"));
    // The same category and name again: the value is replaced and no second row appears.
    window.doc->WriteUserOption(QStringLiteral("FORMEXPORTDIRECTORY"), QString(), Variant(QStringLiteral("/tmp")));
    window.doc->WriteUserOption(QStringLiteral("Cat'x"), QStringLiteral("Na'me"), Variant(42));
    EXPECT_EQ(window.doc->ReadUserOption(QStringLiteral("FORMEXPORTDIRECTORY"), QString()), QStringLiteral("/tmp"));
    // Values come back as text, whatever type was written: the number 42 reads as "42".
    EXPECT_EQ(window.doc->ReadUserOption(QStringLiteral("Cat'x"), QStringLiteral("Na'me")), QStringLiteral("42"));
    // An empty category finds nothing, though an option of that name exists under another
    // category.
    EXPECT_EQ(window.doc->ReadUserOption(QString(), QStringLiteral("Na'me")), QString());
    window.doc->WriteUserOption(QString(), QStringLiteral("x"), Variant(1));
    // Two rows remain: the export directory, written twice, and the one with apostrophes. The
    // write with an empty category left none.
    EXPECT_EQ(rawText(QStringLiteral("SELECT COUNT(*) FROM QELUserOption WHERE IDQELUser = %1").arg(m_admin->UserID())),
              QStringLiteral("2"));
}

TEST_P(DocServicesTest, FiltersOfLookUpLists)
{
    const int32_t terms = insert(QStringLiteral("GRFilter"), {QStringLiteral("Name"), QStringLiteral("Terms")},
                                 {Variant(QStringLiteral("Active")), Variant(QStringLiteral("  Closed=0 "))});
    const int32_t blank = insert(QStringLiteral("GRFilter"), {QStringLiteral("Name"), QStringLiteral("Terms")},
                                 {Variant(QStringLiteral("Blank")), Variant(QStringLiteral("  "))});
    auto cell = layout::CellInfo::make();
    // Neither a missing cell nor a cell without a filter ID is an error; both mean no filter.
    EXPECT_EQ(window.doc->LoadInputFilter(nullptr), QString());
    EXPECT_EQ(window.doc->LoadInputFilter(cell), QString());
    cell->setSlot(layout::CellInfo::InputFilterID, Variant(terms));
    // The stored terms have blanks around them, and the text that comes back is trimmed.
    EXPECT_EQ(window.doc->LoadInputFilter(cell), QStringLiteral("Closed=0"));
    // Read once: the cell keeps the text.
    rawExec(m_db, QStringLiteral("UPDATE GRFilter SET Terms = 'Other=1' WHERE ID = %1").arg(terms));
    EXPECT_EQ(window.doc->LoadInputFilter(cell), QStringLiteral("Closed=0"));
    // A filter without terms is forgotten.
    auto other = layout::CellInfo::make();
    other->setSlot(layout::CellInfo::InputFilterID, Variant(blank));
    EXPECT_EQ(window.doc->LoadInputFilter(other), QString());
    // The ID is set back to 0, so the cell no longer points at a filter that has nothing to say.
    EXPECT_EQ(other->number(layout::CellInfo::InputFilterID), 0);

    struct Case {
        bool input;
        const char* own;
        const char* fallback;
        const char* combined;
    };
    // The cell's own list filter wins over the default one, and an input filter shuts the default
    // out altogether. When input and own filter both exist, each gets its brackets before they are
    // joined, so an "or" inside one cannot change the meaning of the other.
    const Case cases[] = {
        {false, "", "", ""},
        {false, "Type=1", "", "Type=1"},
        {false, "", "Type=2", "Type=2"},
        {true, "Type=1", "Type=2", "(Closed=0) and (Type=1)"},
        {true, "", "Type=2", "Closed=0"},   // the default link filter is not used with an input filter
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.combined);
        auto k = layout::CellInfo::make();
        if (c.input) {
            // The row behind this ID now says Other=1, so an answer with Closed=0 also proves that
            // the text in the cell is used before the table.
            k->setSlot(layout::CellInfo::InputFilter, Variant(QStringLiteral("Closed=0")));
            k->setSlot(layout::CellInfo::InputFilterID, Variant(terms));
        }
        k->setSlot(layout::CellInfo::ListFilter, Variant(QLatin1String(c.own)));
        k->setSlot(layout::CellInfo::DefaultLinkFilter, Variant(QLatin1String(c.fallback)));
        EXPECT_EQ(window.doc->GetCombinedLinkFilter(k), QLatin1String(c.combined));
    }
}

TEST_P(DocServicesTest, ArchiveFilterOfALinkedTable)
{
    FormInfoPtr info = FormInfo::create();
    window.doc->setFInfo(info);
    // The NULL test is needed because in SQL a comparison with NULL is not true: without it, rows
    // that never had a state would vanish together with the archived ones.
    const QString hidden = QStringLiteral("(record_state<>'A' OR record_state IS NULL)");
    EXPECT_EQ(window.doc->GetArchiveFilter(QStringLiteral("GRCompany"), QStringLiteral("SDInvoice")), hidden);
    EXPECT_EQ(window.doc->GetArchiveFilter(QStringLiteral("QELForms"), QStringLiteral("SDInvoice")), QString());
    // The table name ends up in a statement, so anything that is not a plain known table has to
    // yield no filter.
    EXPECT_EQ(window.doc->GetArchiveFilter(QStringLiteral("GRCompany; DROP TABLE GRCompany"), QString()), QString());
    EXPECT_EQ(window.doc->GetArchiveFilter(QStringLiteral("NoSuchTable"), QString()), QString());
    // Archived rows shown for documents: no filter.
    m_admin->QELConnect()->WriteOption(m_admin->UserID(), QStringLiteral("GDOCUMENT"),
                                       QStringLiteral("ShowArchiveRegisters"), Variant(true));
    // Raised by hand because the option was written straight through the connection, without the
    // descriptor's settings hearing of it.
    FormInfo::archiveSettingsStale() = true;
    EXPECT_EQ(window.doc->GetArchiveFilter(QStringLiteral("GRCompany"), QStringLiteral("SDInvoice")), QString());
    // The count can be read only while the table exists, so this also shows that the DROP in the
    // odd name above was not carried out.
    EXPECT_EQ(rawText(QStringLiteral("SELECT COUNT(*) FROM GRCompany")), QStringLiteral("0"));
}

// The company look-up opens the page of the host the option names, with the
// partner's registration number (digits only, percent-encoded); without a
// host nothing is asked and nothing opens.
TEST_P(DocServicesTest, CreditLookUpOfThePartner)
{
    QStringList opened;
    documentHooks().openUrl = [&](const QString& url) {
        opened << url;
        return true;
    };
    QStringList asked;
    QString typed;
    bool confirm = false;
    documentHooks().inputBox = [&](const ObjectPtr& params, int32_t, const QString& p) {
        asked << p;
        auto bag = std::dynamic_pointer_cast<ds::IQELParamsImpl>(params);
        // The number goes into the bag even when the box is then cancelled, so the test can show
        // that the answer decides and not the bag's content.
        bag->setItem(QStringLiteral("RegNo"), Variant(typed));
        return confirm;
    };
    QStringList boxes;
    // Takes the place of the fixture's message box for this test; refusals are collected here and
    // not in fakes.msgBox.
    documentHooks().msgBox = [&](const QString& prompt, int32_t, const QString&) {
        boxes << prompt;
        return answer::OK;
    };
    const auto setHost = [&](const QString& host) {
        m_admin->QELConnect()->WriteOption(0, QStringLiteral("General"), QStringLiteral("CompanyLookupHost"),
                                           Variant(host));
    };
    insert(QStringLiteral("GRCompany"), {QStringLiteral("Code"), QStringLiteral("RegNo")},
           {Variant(QStringLiteral("A")), Variant(QStringLiteral("10203040"))});
    insert(QStringLiteral("GRCompany"), {QStringLiteral("Code")}, {Variant(QStringLiteral("B"))});
    insert(QStringLiteral("GRCompany"), {QStringLiteral("Code"), QStringLiteral("RegNo")},
           {Variant(QStringLiteral("C")), Variant(QStringLiteral("10 & 20"))});
    // Sorted by Code, so the moves below go from A with a good number to B without one and C with
    // a bad one.
    SDObjectPtr companies = dataObject(QStringLiteral("GRCompany"), QString(), QStringLiteral("Code"));
    window.doc->setDataOB(companies);
    companies->Data()->MoveFirst();
    // Without a configured page nothing is asked and nothing opens; the
    // command is not offered.
    EXPECT_EQ(companyLookupHost(*window.doc), QString());
    // The answer is True although nothing opened, so it cannot tell a caller whether a page was
    // shown.
    EXPECT_TRUE(window.doc->ViewCreditDefaults());
    EXPECT_TRUE(opened.isEmpty());
    setHost(QStringLiteral("https://credit.example"));
    EXPECT_EQ(companyLookupHost(*window.doc), QStringLiteral("https://credit.example"));
    EXPECT_TRUE(window.doc->ViewCreditDefaults());
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], QStringLiteral("https://credit.example/jakjs.php?eregnr=10203040"));
    // No number: the user is asked; cancelling opens nothing.
    companies->Data()->MoveNext();
    typed = QStringLiteral("777");
    EXPECT_TRUE(window.doc->ViewCreditDefaults());
    EXPECT_EQ(asked, QStringList{UIStrings::textOr(491, QStringLiteral("Please enter the registration number:"))});
    // The box was shown with 777 in it but cancelled, so the count stays at the one page opened
    // for company A.
    EXPECT_EQ(opened.size(), 1);
    confirm = true;
    window.doc->ViewCreditDefaults();
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[1], QStringLiteral("https://credit.example/jakjs.php?eregnr=777"));
    // A typed number with anything but digits is refused with a message.
    typed = QStringLiteral("1&x=2");
    window.doc->ViewCreditDefaults();
    EXPECT_EQ(opened.size(), 2);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0], UIStrings::textOr(1880, QStringLiteral("The registration number may hold digits only.")));
    // So is a stored one.
    companies->Data()->MoveNext();
    window.doc->ViewCreditDefaults();
    EXPECT_EQ(opened.size(), 2);
    // C has a number, so the user is not asked; "10 & 20" fails the same digit check and brings
    // the second message.
    EXPECT_EQ(boxes.size(), 2);
    // A bare host name is taken as https; a host that is no web address opens nothing.
    companies->Data()->MoveFirst();
    setHost(QStringLiteral("lookup.example"));
    window.doc->ViewCreditDefaults();
    ASSERT_EQ(opened.size(), 3);
    EXPECT_EQ(opened[2], QStringLiteral("https://lookup.example/jakjs.php?eregnr=10203040"));
    setHost(QStringLiteral("file:///etc"));
    window.doc->ViewCreditDefaults();
    // Company A's number is good, so the scheme of the host is the only reason that the count
    // stays at three.
    EXPECT_EQ(opened.size(), 3);
}

// Parameterised tests run only once their suite is instantiated; this does it for the data
// backends.
QEL_DATA_BACKENDS(DocServicesTest);

}  // namespace
