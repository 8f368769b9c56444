// The print-all dialog on both database kinds: the choices Availables offers
// and SelectionType turns on, the report preselected and listed, a choice
// made by clicks and read back, Ctrl+F4, and its look in every language.
#include "output_fixture.h"

#include "client/output/printalldialog.h"
#include "shared/uistrings.h"
#include "support/look.h"

#include <QtTest/QTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>

namespace {

using namespace qel;
using namespace qel::output;

// Stores three SDInvoice reports before each test: two that are listed and one hidden. Their ids
// are kept so that a test can name the report it expects.
class PrintAllTest : public outputtest::ReportsTest {
protected:
    void SetUp() override
    {
        outputtest::ReportsTest::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function, so it has
        // to be asked about here before the database is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The window title is compared as English text below, so the language is fixed here.
        UIStrings::setUILanguage(lang::English);
        a = addReport(QStringLiteral("Alpha"), QStringLiteral("SDInvoice"));
        b = addReport(QStringLiteral("beta"), QStringLiteral("SDInvoice"), QStringLiteral("copy"));
        hidden = addReport(QStringLiteral("secret"), QStringLiteral("SDInvoice"), QString(), QString(), true);
    }
    // The type and the server id decide which reports Load reads, so both are set before it runs.
    void configure(PrintAllDialog& d)
    {
        d.setQELType(QStringLiteral("SDInvoice"));
        d.setserverID(m_server);
    }
    int32_t a = 0, b = 0, hidden = 0;
};

TEST_P(PrintAllTest, AvailablesOfferTheChoicesAndSelectionTypeTurnsOneOn)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    // Availables is a sum of bits: 8 offers Current, 4 Selected and 1 All. So 9 is Current and
    // All, and 13 is all three. SelectionType is a plain option number, not a bit sum.
    const struct {
        int16_t availables;
        int16_t selectionType;
        bool current, selected, all;   // enabled
        int16_t on;                    // the SelectionType read back
    } cases[] = {
        {9, 2, true, false, true, 2},    // "Selected" turned off at the offer, on again by the caller's choice
        {13, 1, true, true, true, 1},
        {8, 1, true, false, false, 1},
        {0, 2, false, false, false, 2},  // nothing to choose: "Selected" stays on
        {13, 7, true, true, true, 7},    // no such option: none on, the stored value
    };
    for (const auto& c : cases) {
        PrintAllDialog d;
        configure(d);
        // The offer comes before the choice. In the row 9/2 the offer leaves "Selected" disabled,
        // and the later setSelectionType(2) still checks it; the other order would not show that.
        d.setAvailables(c.availables);
        d.setSelectionType(c.selectionType);
        d.Load();
        const std::string name = std::to_string(c.availables) + "/" + std::to_string(c.selectionType);
        EXPECT_EQ(d.option(selection::Current)->isEnabled(), c.current) << name;
        EXPECT_EQ(d.option(selection::Selected)->isEnabled(), c.selected) << name;
        EXPECT_EQ(d.option(selection::All)->isEnabled(), c.all) << name;
        // The dialog is not shown here, so isVisible would be false for every option. isVisibleTo
        // asks whether the option would appear once the dialog does.
        EXPECT_FALSE(d.option(selection::Filter)->isVisibleTo(&d)) << name;
        EXPECT_FALSE(d.option(selection::Filter)->isEnabled()) << name;
        EXPECT_EQ(d.SelectionType(), c.on) << name;
        // Counts the checked buttons to show that the options exclude each other. The row 13/7
        // expects a count of 0, since no button stands for 7, while SelectionType still answers 7.
        int checked = 0;
        for (int16_t t : {selection::Current, selection::Selected, selection::Filter, selection::All})
            checked += d.option(t)->isChecked() ? 1 : 0;
        EXPECT_EQ(checked, c.on <= 4 ? 1 : 0) << name;
    }
}

TEST_P(PrintAllTest, TheUserPicksAReportAndTheRecordsByClicks)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    PrintAllDialog d;
    configure(d);
    d.setAvailables(13);
    d.setSelectionType(selection::Current);
    // The stored name is "Alpha" and the list shows it in capitals; the preselection has to find
    // it in this spelling.
    d.setDefaultReport(QStringLiteral("ALPHA"));
    d.setDefaultFilter(QStringLiteral("kept"));
    d.SQLSelectFormula = QStringLiteral("kept too");
    // showChooser does not return until the dialog closes, so the second function does the
    // clicking while the first one waits. It has to end with something that closes the dialog.
    outputtest::whileShown([&] { EXPECT_TRUE(showChooser(d)); },
                           [&](QWidget& shown) {
                               EXPECT_EQ(&shown, &d);
                               EXPECT_EQ(d.windowTitle(), QStringLiteral("QEL 6.6 report selection"));
                               QStringList listed;
                               for (int i = 0; i < d.reportList()->count(); ++i)
                                   listed << d.reportList()->itemText(i);
                               EXPECT_EQ(listed, (QStringList{"ALPHA", "BETA (copy)"}));
                               EXPECT_EQ(d.reportList()->currentText(), QStringLiteral("ALPHA"));
                               // One step down from the preselected ALPHA reaches "BETA (copy)",
                               // the report with the id b.
                               QTest::keyClick(d.reportList(), Qt::Key_Down);
                               QRadioButton* all = d.option(selection::All);
                               // The click goes near the left edge at half height, where the round
                               // mark is. A radio button need not react over its whole width.
                               QTest::mouseClick(all, Qt::LeftButton, {}, QPoint(4, all->height() / 2));
                               EXPECT_FALSE(d.option(selection::Current)->isChecked());
                               QTest::mouseClick(d.okButton(), Qt::LeftButton);
                           });
    // The choice is read after the dialog has closed. The filter and the formula were not touched
    // by the clicks and must come back as they were set.
    EXPECT_TRUE(d.Result());
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.DefaultReport(), QStringLiteral("BETA (copy)"));
    EXPECT_EQ(d.DefaultReportID(), b);
    EXPECT_EQ(d.SelectionType(), selection::All);
    EXPECT_EQ(d.DefaultFilter(), QStringLiteral("kept"));
    EXPECT_EQ(d.SQLSelectFormula, QStringLiteral("kept too"));

    // Shown again: Ctrl+F4 cancels, and the dialog is still there to read.
    outputtest::whileShown([&] { EXPECT_FALSE(showChooser(d)); },
                           [&](QWidget&) { QTest::keyClick(&d, Qt::Key_F4, Qt::ControlModifier); });
    EXPECT_FALSE(d.Result());
    EXPECT_EQ(d.DefaultReportID(), b);
}

TEST_P(PrintAllTest, TheLastMatchingReportIsPreselectedAndHiddenOnesNeedBothIds)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    // Each call gives a fresh dialog owned by the pointer. In the one-line checks it lives to the
    // end of the full expression, long enough to read its list.
    const auto load = [&](int32_t id, const QString& ids, const QString& name) {
        auto d = std::make_unique<PrintAllDialog>();
        configure(*d);
        d->setDefaultReportID(id);
        d->setDefaultReportIDs(ids);
        d->setDefaultReport(name);
        d->Load();
        return d;
    };
    // The id names Alpha, the name beta, which comes later: beta wins.
    EXPECT_EQ(load(a, QString(), QStringLiteral("beta"))->DefaultReportID(), b);
    // The same rule from the other side: the name finds Alpha first, then the id finds beta
    // further down, so beta wins again.
    EXPECT_EQ(load(b, QString(), QStringLiteral("alpha"))->DefaultReportID(), b);
    // No match: the first report read.
    EXPECT_EQ(load(0, QString(), QStringLiteral("none"))->DefaultReport(), QStringLiteral("ALPHA"));
    // A hidden report only with the id and the id list given.
    EXPECT_EQ(load(0, QString::number(hidden), QString())->reportList()->count(), 2);
    // The id alone does not bring the hidden report in, just as the id list alone did not. The
    // list stays at the two visible ones.
    EXPECT_EQ(load(hidden, QString(), QString())->reportList()->count(), 2);
    // With both given the hidden report is listed as the third and is also preselected.
    const auto both = load(hidden, QString::number(hidden), QString());
    EXPECT_EQ(both->reportList()->count(), 3);
    EXPECT_EQ(both->DefaultReport(), QStringLiteral("SECRET"));

    // No report of the type: nothing selected, OK gives an empty choice.
    PrintAllDialog none;
    // With no rows there is no first report to fall back on, so the name stays empty and the id 0,
    // although Result is true.
    none.setQELType(QStringLiteral("NoReportsHere"));
    none.setserverID(m_server);
    outputtest::whileShown([&] { showChooser(none); },
                           [&](QWidget&) { QTest::mouseClick(none.okButton(), Qt::LeftButton); });
    EXPECT_TRUE(none.Result());
    EXPECT_EQ(none.reportList()->count(), 0);
    EXPECT_EQ(none.DefaultReport(), QString());
    EXPECT_EQ(none.DefaultReportID(), 0);
}

QEL_DATA_BACKENDS(PrintAllTest);

class PrintAllLook : public qeltest::look::LookOf<outputtest::ReportsLookBase> {};

TEST_P(PrintAllLook, TheDialog)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    // The long name, given in four languages, shows how the dialog copes with a wide entry in its
    // report list.
    addReport(said("Invoice with the delivery address and the payment terms",
                   "Arve tarneaadressi ja maksetingimustega", "Rēķins ar piegādes adresi un maksājuma noteikumiem",
                   "Lasku toimitusosoitteella ja maksuehdoilla"),
              QStringLiteral("SDInvoice"));
    PrintAllDialog d;
    d.setQELType(QStringLiteral("SDInvoice"));
    d.setserverID(m_server);
    // 13 enables the three visible options, so the picture shows them all as available, with
    // "Selected" checked.
    d.setAvailables(13);
    d.setSelectionType(selection::Selected);
    d.Load();
    look(&d, "print-all");
}

QEL_LOOK_TEST_SUITE(PrintAllLook);

}  // namespace
