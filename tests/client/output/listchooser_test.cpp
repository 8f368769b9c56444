// The one-list chooser driven as a user drives it (keys in the list, a click
// on OK, Ctrl+F4), on both database kinds: what each mode lists and
// preselects, what the caller reads back, the print commands held while a
// report is chosen, and the data windows' default-data choice through it.
#include "output_fixture.h"

#include "client/output/listchooser.h"
#include "client/output/outputinstall.h"
#include "client/windows/commands/defaultdata_choosers.h"
#include "shared/commands.h"
#include "shared/uistrings.h"
#include "support/look.h"

#include <QtTest/QTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QPushButton>

namespace {

using namespace qel;
using namespace qel::output;

// Reads the rows from top to bottom, so a comparison with an expected list checks their order as
// well as their text. A blank row comes back as an empty string and is not dropped.
QStringList entries(const ListChooser& c)
{
    QStringList out;
    for (int i = 0; i < c.list()->count(); ++i)
        out << c.list()->itemText(i);
    return out;
}

// A target that carries out every command it is bound to.
class PrintTarget : public IQELCommands {
public:
    bool Execute(const QString&, Args&) override { return true; }
    int32_t QueryID() override { return m_id; }

private:
    int32_t m_id = QELCommands::instance().tID();
};

// A test starts with four SDInvoice reports, one of them hidden, and an SDOrder report that must
// stay out of the SDInvoice lists. The ids of the first four are kept for comparison with the id
// the chooser gives back.
class ListChooserTest : public outputtest::ReportsTest {
protected:
    void SetUp() override
    {
        outputtest::ReportsTest::SetUp();
        // A skip or an assertion in the base SetUp ends that function alone, not this one, so the
        // result is asked for before the database is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        UIStrings::setUILanguage(lang::English);
        // The third value is shown in brackets behind the name, here as INVOICE (short). The
        // Reports mode lists a name added without the fourth value in capitals, whereas Standard
        // keeps its spelling; the ReportNames mode lists the four as they were stored.
        invoice = addReport(QStringLiteral("invoice"), QStringLiteral("SDInvoice"), QStringLiteral("short"));
        standard = addReport(QStringLiteral("Standard"), QStringLiteral("SDInvoice"), QString(), QStringLiteral("QEL1"));
        // The last argument hides the report: the Reports mode leaves it out until its id is
        // named, but ReportNames lists it regardless.
        hidden = addReport(QStringLiteral("secret"), QStringLiteral("SDInvoice"), QString(), QString(), true);
        note = addReport(QStringLiteral("note"), QStringLiteral("SDInvoice"));
        addReport(QStringLiteral("orders"), QStringLiteral("SDOrder"));
    }
    void TearDown() override
    {
        // The command table is a singleton that outlives the test, while the target is a member of
        // the fixture, so it is unbound before the fixture goes.
        QELCommands::instance().RemoveTargets(target);
        outputtest::ReportsTest::TearDown();
    }
    // Gives a chooser what it fills its list from. The helper has the name of the namespace
    // chooser, yet chooser::Reports in the tests still means the namespace, because a function is
    // not considered in front of the double colon.
    void chooser(ListChooser& c, int32_t mode, const QString& type = QStringLiteral("SDInvoice"))
    {
        c.setQELType(type);
        c.setserverID(m_server);
        c.setPropertiesType(mode);
    }
    bool enabled(const QString& cmd) { return QELCommands::instance().Item(cmd)->Enabled; }

    const QStringList printCommands{"cmdFilePreview", "cmdFilePrint", "cmdFilePrintFast"};
    PrintTarget target;
    int32_t invoice = 0, standard = 0, hidden = 0, note = 0;
};

TEST_P(ListChooserTest, AReportIsChosenByKeysAndOkWhileThePrintCommandsWait)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    // The commands are bound and switched on first; otherwise finding them off while the chooser
    // is open would not show that the chooser did it.
    for (const QString& cmd : printCommands) {
        QELCommands::instance().AddTarget(cmd, target);
        QELCommands::instance().Enable(cmd, true);
    }
    ListChooser c;
    chooser(c, chooser::Reports);
    c.setDefaultReport(QStringLiteral("STANDARD"));   // by name, without regard to case
    outputtest::whileShown([&] { EXPECT_TRUE(showChooser(c)); },
                           [&](QWidget& shown) {
                               EXPECT_EQ(&shown, &c);
                               EXPECT_EQ(c.windowTitle(), QStringLiteral("Change Report"));
                               EXPECT_EQ(entries(c), (QStringList{"INVOICE (short)", "NOTE", "Standard"}));
                               EXPECT_EQ(c.list()->currentText(), QStringLiteral("Standard"));
                               EXPECT_EQ(c.list()->toolTip(), QStringLiteral("Standard"));
                               EXPECT_EQ(c.DefaultReportID(), standard);
                               for (const QString& cmd : printCommands)
                                   EXPECT_FALSE(enabled(cmd)) << cmd.toStdString();
                               // From Standard in the third row up to NOTE in the second, so the
                               // answer differs from the preselected report and must come from the
                               // list.
                               QTest::keyClick(c.list(), Qt::Key_Up);
                               QTest::mouseClick(c.okButton(), Qt::LeftButton);
                           });
    EXPECT_TRUE(c.Result());
    EXPECT_FALSE(c.isVisible());
    EXPECT_EQ(c.DefaultReport(), QStringLiteral("NOTE"));
    EXPECT_EQ(c.DefaultReportID(), note);
    for (const QString& cmd : printCommands)
        EXPECT_TRUE(enabled(cmd)) << cmd.toStdString();
}

TEST_P(ListChooserTest, HiddenReportsNamedByIdAreListedAndCtrlF4OnlyHides)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    ListChooser c;
    chooser(c, chooser::Reports);
    c.setDefaultReportID(hidden);
    // The text goes on after the number in a way that would make a bracketed SQL condition true
    // for any row. The expected list has the SDInvoice reports and the named hidden one but no
    // ORDERS, so the tail must not widen the choice.
    c.setDefaultReportIDs(QString::number(hidden) + QStringLiteral(") or (1=1"));
    outputtest::whileShown([&] { showChooser(c); },
                           [&](QWidget&) {
                               EXPECT_EQ(entries(c), (QStringList{"INVOICE (short)", "NOTE", "SECRET", "Standard"}));
                               EXPECT_EQ(c.list()->currentText(), QStringLiteral("SECRET"));
                               QTest::keyClick(c.list(), Qt::Key_Down);
                               // Sent to the chooser itself, not to its list. The Down before it
                               // moved the choice from SECRET to Standard; closing this way gives
                               // Result false but does not put the choice back.
                               QTest::keyClick(&c, Qt::Key_F4, Qt::ControlModifier);
                           });
    EXPECT_FALSE(c.Result());
    EXPECT_FALSE(c.isVisible());
    // Still there for the caller to read.
    EXPECT_EQ(c.DefaultReport(), QStringLiteral("Standard"));
    EXPECT_EQ(c.DefaultReportID(), standard);
}

TEST_P(ListChooserTest, EachModeListsAndPreselectsItsEntries)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    // The number behind the type is the kind of saved entry: 1 turns up in the two default data
    // modes below, 0 in Filters and 2 in Orders. The ids are kept because the default data modes
    // also give back the id of the chosen entry.
    const int32_t monthly = addSaved(QStringLiteral("Monthly"), QStringLiteral("SDInvoice"), 1);
    const int32_t annual = addSaved(QStringLiteral("annual"), QStringLiteral("SDInvoice"), 1);
    addSaved(QStringLiteral("Moves"), QStringLiteral("CDMOVEMENT"), 1);
    addSaved(QStringLiteral("Open ones"), QStringLiteral("SDInvoice"), 0);
    addSaved(QStringLiteral("Closed ones"), QStringLiteral("SDInvoice"), 0);
    addSaved(QStringLiteral("By date"), QStringLiteral("SDInvoice"), 2);
    const QString empty;
    // A row gives the mode, type and wanted entry, then the expected list, selected text and id.
    // The bracketed entries depend on the type: four for SDInvoice, two for VDBANK, one for
    // CDMOVEMENT. Saved names sort without regard to case, annual before Monthly. Asking for
    // Monthly selects it and gives its id; an unknown name falls on the blank row with id 0. The
    // bare mode 9 lists nothing, and OK still gives Result true, an empty text and id 0.
    const struct {
        int32_t mode;
        const char* type;
        bool removing;
        const char* preselect;
        QStringList listed;
        const char* selected;
        int32_t templateId;
    } cases[] = {
        {chooser::DefaultDataNew, "SDInvoice", false, "",
         {empty, "(New amount by old)", "(New amount by quantity)", "(New credit by old)", "(New data by old)", "annual",
          "Monthly"},
         "", 0},
        {chooser::DefaultDataNew, "SDInvoice", false, "Monthly",
         {empty, "(New amount by old)", "(New amount by quantity)", "(New credit by old)", "(New data by old)", "annual",
          "Monthly"},
         "Monthly", monthly},
        {chooser::DefaultDataNew, "CDMOVEMENT", false, "", {empty, "(New data by old)", "Moves"}, "", 0},
        {chooser::DefaultDataNew, "VDBANK", false, "", {empty, "(New credit by old)", "(New data by old)"}, "", 0},
        {chooser::DefaultData, "SDInvoice", false, "", {"annual", "Monthly"}, "annual", annual},
        {chooser::DefaultData, "SDInvoice", true, "nothing such", {empty, "annual", "Monthly"}, "", 0},
        {chooser::Filters, "SDInvoice", true, "open ones", {empty, "Closed ones", "Open ones"}, "Open ones", 0},
        {chooser::Filters, "SDInvoice", false, "", {"Closed ones", "Open ones"}, "Open ones", 0},   // the first row
        {chooser::Orders, "SDInvoice", false, "", {"By date"}, "By date", 0},
        {chooser::ReportNames, "SDInvoice", false, "", {"invoice", "note", "secret", "Standard"}, "invoice", 0},
        {9, "SDInvoice", false, "", {}, "", 0},
    };
    for (const auto& c : cases) {
        const std::string name = std::to_string(c.mode) + " " + c.type + " " + c.preselect;
        ListChooser d;
        chooser(d, c.mode, QString::fromLatin1(c.type));
        d.setRemoving(c.removing);
        // The same text is set for the data and for the filter, so one column of the table serves
        // both kinds of mode.
        d.setDefaultData(QString::fromLatin1(c.preselect));
        d.setDefaultFilter(QString::fromLatin1(c.preselect));
        outputtest::whileShown([&] { showChooser(d); },
                               [&](QWidget&) {
                                   EXPECT_EQ(entries(d), c.listed) << name;
                                   QTest::mouseClick(d.okButton(), Qt::LeftButton);
                               });
        EXPECT_TRUE(d.Result()) << name;
        // Every text output reads the list's text.
        EXPECT_EQ(d.DefaultData(), QString::fromLatin1(c.selected)) << name;
        EXPECT_EQ(d.DataOrder(), QString::fromLatin1(c.selected)) << name;
        EXPECT_EQ(d.DefaultTemplateID(), c.templateId) << name;
    }
}

TEST_P(ListChooserTest, TheDataWindowsDefaultDataChoiceIsTheChooser)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    // Connects the chooser to the hook that the data windows call; the casts to ListChooser below
    // show that it is what opens.
    installOutput();
    // Not in the order of the list: the chooser sorts this to (New data by old), annual, Monthly
    // and starts on the first, so one Down reaches annual.
    const QStringList offered{"Monthly", "(New data by old)", "annual"};
    outputtest::whileShown(
        [&] {
            EXPECT_EQ(wincmd::defaultDataUi().choose(QStringLiteral("Default Data"), offered),
                      std::optional<QString>(QStringLiteral("annual")));
        },
        [&](QWidget& shown) {
            auto* c = qobject_cast<ListChooser*>(&shown);
            ASSERT_TRUE(c);
            EXPECT_EQ(c->windowTitle(), QStringLiteral("Default Data"));
            EXPECT_EQ(entries(*c), (QStringList{"(New data by old)", "annual", "Monthly"}));
            QTest::keyClick(c->list(), Qt::Key_Down);
            QTest::keyClick(c->list(), Qt::Key_Return);
        });
    // Cancel gives no value at all, which a caller can tell from an empty text that was chosen.
    outputtest::whileShown([&] { EXPECT_EQ(wincmd::defaultDataUi().choose(QStringLiteral("x"), offered), std::nullopt); },
                           [&](QWidget& shown) {
                               auto* c = qobject_cast<ListChooser*>(&shown);
                               ASSERT_TRUE(c);
                               QTest::mouseClick(c->cancelButton(), Qt::LeftButton);
                           });
    // Nothing to choose from: nothing is shown.
    EXPECT_EQ(wincmd::defaultDataUi().choose(QStringLiteral("x"), QStringList()), std::nullopt);
}

QEL_DATA_BACKENDS(ListChooserTest);

class ListChooserLook : public qeltest::look::LookOf<outputtest::ReportsLookBase> {};

TEST_P(ListChooserLook, TheReportChoice)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    addReport(said("Invoice with the delivery address and the payment terms",
                   "Arve tarneaadressi ja maksetingimustega", "Rēķins ar piegādes adresi un maksājuma noteikumiem",
                   "Lasku toimitusosoitteella ja maksuehdoilla"),
              QStringLiteral("SDInvoice"), said("two copies", "kaks eksemplari", "divi eksemplāri", "kaksi kappaletta"));
    ListChooser c;
    c.setQELType(QStringLiteral("SDInvoice"));
    c.setserverID(m_server);
    c.show();
    look(&c, "list-chooser");
    c.hide();
    ListChooser given;
    given.setWindowTitle(UIStrings::GetUIString(543));   // "Use Default Data"
    // The entries are handed over directly, so this chooser needs neither a type nor a connection.
    given.setEntries({UIStrings::GetUIString(548), UIStrings::GetUIString(550)});
    given.show();
    look(&given, "list-chooser-default-data");
    given.hide();
    // The report a statement kind takes its parameters from.
    addReport(said("Balance", "Saldo", "Atlikums", "Saldo"), QStringLiteral("BPStatement"));
    ListChooser parameters;
    parameters.setWindowTitle(UIStrings::GetUIString(497));   // "Import Parameters From Report"
    parameters.setPropertiesType(chooser::ReportNames);
    parameters.setQELType(QStringLiteral("BPStatement"));
    parameters.setserverID(m_server);
    parameters.show();
    look(&parameters, "list-chooser-import-parameters");
}

QEL_LOOK_TEST_SUITE(ListChooserLook);

}  // namespace
