// The report's settings dialog of the designer: the record selection
// checked by the engine's selection parser over a catalogue of types (a table
// of texts and the faults' places), OK refusing what does not parse, and its
// pages' look in every language.
#include "client/design/designchecks.h"
#include "client/design/designdocument.h"
#include "client/design/reportdesignerwindow.h"
#include "client/design/reportsettingsdialog.h"
#include "components/report/definition_json.h"
#include "design_fixture.h"
#include "shared/msgbox.h"
#include "shared/uistrings.h"
#include "support/look.h"
#include "support/qstring_print.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTableWidget>

#include <gtest/gtest.h>

using namespace qel;
using namespace qel::design;
namespace rep = qel::report;

namespace {

// An invoice with a partner reference.
const rep::FixedCatalog& catalog()
{
    static const rep::FixedCatalog c = [] {
        rep::FixedCatalog out;
        rep::TypeInfo invoice;
        invoice.name = QStringLiteral("SDInvoice");
        invoice.columns = {QStringLiteral("ID"), QStringLiteral("DocNo"), QStringLiteral("DocDate"),
                           QStringLiteral("IDPartner")};
        invoice.references = {{QStringLiteral("Partner"), QStringLiteral("GRPartner"), QStringLiteral("IDPartner")}};
        out.add(invoice);
        rep::TypeInfo partner;
        partner.name = QStringLiteral("GRPartner");
        partner.columns = {QStringLiteral("ID"), QStringLiteral("Name")};
        out.add(partner);
        return out;
    }();
    return c;
}

ReportSettingsDialog::SelectionCheck invoiceCheck()
{
    return [](const QString& selection, const std::vector<rep::ReportParameter>& parameters) {
        return checkSelection(selection, catalog(), QStringLiteral("SDInvoice"), parameters);
    };
}

// A detail band, one group over the invoice number and the parameter From.
rep::ReportDefinition grouped()
{
    rep::ReportDefinition d = blankDefinition(QStringLiteral("SDInvoice"));
    d.parameters.push_back({QStringLiteral("From"), QStringLiteral("Date from"), rep::ParameterType::Date, {}, {}});
    d.groups.push_back({QStringLiteral("{DocNo}"), false, false, 0});
    d.bands.push_back({rep::BandKind::GroupHeader, 0, 8, {}});
    d.bands.push_back({rep::BandKind::GroupFooter, 0, 8, {}});
    return d;
}

struct SelectionCase {
    const char* text;
    bool ok;
    int position;   // the fault's character (0: no place named)
};

TEST(SelectionCheck, TheEngineJudgesFieldsParametersAndWords)
{
    const std::vector<rep::ReportParameter> params{{QStringLiteral("From"), {}, rep::ParameterType::Date, {}, {}}};
    const SelectionCase cases[] = {
        {"{SDInvoice.DocNo} = '1'", true, 0},
        {"{SDInvoice.DocDate} >= {?From} And {SDInvoice.Partner.Name} LIKE 'A*'", true, 0},
        {"{SDInvoice.DocNo} IN ('1', '2') Or {SDInvoice.Partner.Name} IS NULL", true, 0},
        {"{SDInvoice.DocDate} >= {?Till}", false, 31},           // a parameter the report does not have
        {"({SDInvoice.DocNo} = '1'", false, 25},                 // the parenthesis not closed
        {"{SDInvoice.DocNo} = '1'; DROP TABLE QELUser", false, 24},   // a second statement
        {"{SDInvoice.DocNo} = '1", false, 23},                   // a text not closed
    };
    for (const SelectionCase& c : cases) {
        const FormulaCheck check = checkSelection(QString::fromUtf8(c.text), catalog(), QStringLiteral("SDInvoice"), params);
        EXPECT_EQ(check.ok, c.ok) << c.text << ": " << check.message.toStdString();
        EXPECT_EQ(check.position, c.position) << c.text << ": " << check.message.toStdString();
    }
    // A field the type does not have is refused, named by the engine.
    const FormulaCheck missing =
        checkSelection(QStringLiteral("{SDInvoice.Partner.Colour} = 'red'"), catalog(), QStringLiteral("SDInvoice"), params);
    EXPECT_FALSE(missing.ok);
    EXPECT_TRUE(missing.message.contains(QStringLiteral("Colour"))) << missing.message.toStdString();
}

class ReportSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UIStrings::InitUIStrings();
        UIStrings::setUILanguage(lang::English);
        ASSERT_TRUE(m_dir.isValid());
        m_file = m_dir.filePath(QStringLiteral("Invoice.qelreport"));
        setMsgBoxAnswerer([](const QString&, int32_t, const QString&) { return int32_t(answer::No); });
    }
    void TearDown() override { setMsgBoxAnswerer(nullptr); }

    // Types into the widget as a user does: everything selected, then the text.
    static void retype(QWidget* w, const QString& text)
    {
        QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(w, text);
    }
    // Opens the cell's editor by a double click and types the text into it.
    static void typeIntoCell(QTableWidget* table, int row, int column, const QString& text)
    {
        table->scrollToItem(table->item(row, column));
        const QRect r = table->visualRect(table->model()->index(row, column));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, r.center());
        QWidget* editor = QApplication::focusWidget();
        ASSERT_TRUE(editor && editor != table);
        retype(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
    }
    static void press(QWidget* dialog, QDialogButtonBox::StandardButton which)
    {
        QDialogButtonBox* box = nullptr;
        for (QDialogButtonBox* b : dialog->findChildren<QDialogButtonBox*>())
            if (b->button(which))
                box = b;
        ASSERT_TRUE(box);
        QTest::mouseClick(box->button(which), Qt::LeftButton);
    }

    QTemporaryDir m_dir;
    QString m_file;
};

TEST_F(ReportSettingsTest, OkRefusesAFaultAndShowsItsPageUntilItIsMended)
{
    struct Case {
        const char* what;
        std::function<void(ReportSettingsDialog&)> spoil;
        int page;
        QLabel* (ReportSettingsDialog::*error)() const;
    };
    const Case cases[] = {
        {"a group key that does not parse",
         [](ReportSettingsDialog& d) { d.groupTable()->item(0, 0)->setText(QStringLiteral("{DocNo} &")); }, 1,
         &ReportSettingsDialog::groupError},
        {"a parameter named twice",
         [](ReportSettingsDialog& d) {
             d.parameterTable()->insertRow(1);
             d.parameterTable()->setItem(1, ReportSettingsDialog::Name, new QTableWidgetItem(QStringLiteral("FROM")));
         },
         2, &ReportSettingsDialog::parameterError},
        {"a parameter without a name",
         [](ReportSettingsDialog& d) { d.parameterTable()->item(0, ReportSettingsDialog::Name)->setText(QStringLiteral("2 x")); }, 2,
         &ReportSettingsDialog::parameterError},
        {"a selection over a field the type lacks",
         [](ReportSettingsDialog& d) { d.selectionBox()->setPlainText(QStringLiteral("{SDInvoice.Colour} = 'red'")); }, 3,
         &ReportSettingsDialog::selectionError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReportSettingsDialog d(grouped(), invoiceCheck(), QStringLiteral("Invoice"));
        d.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
        c.spoil(d);
        press(&d, QDialogButtonBox::Ok);
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(d.result(), 0);
        EXPECT_EQ(d.pages()->currentIndex(), c.page);
        EXPECT_TRUE((d.*c.error)()->isVisibleTo(&d));
        EXPECT_FALSE((d.*c.error)()->text().isEmpty());
    }
}

class ReportSettingsLook : public qeltest::look::LookTest {};

TEST_P(ReportSettingsLook, EveryPageOfTheDialog)
{
    UIStrings::InitUIStrings();
    rep::ReportDefinition d = grouped();
    d.parameters[0].lookup = {QStringLiteral("GRCurrency"), QStringLiteral("Code"), QStringLiteral("Name"), {}};
    d.selection = QStringLiteral("{SDInvoice.DocDate} >= {?Nope}");
    ReportSettingsDialog dialog(d, invoiceCheck(), QStringLiteral("Invoice"));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const char* names[] = {"report-settings-page", "report-settings-groups", "report-settings-parameters",
                           "report-settings-selection"};
    for (int page = 0; page < 4; ++page) {
        dialog.pages()->setCurrentIndex(page);
        look(&dialog, names[page]);
    }
}
QEL_LOOK_TEST_SUITE(ReportSettingsLook);

}  // namespace
