// The report's settings dialog of the designer: the record selection
// checked by the engine's selection parser over a catalogue of types (a table
// of texts and the faults' places), OK refusing what does not parse, and its
// pages' look in every language.
#include "client/design/designchecks.h"
#include "client/design/designdocument.h"
#include "client/design/designtexts.h"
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
#include <QtWidgets/QTabBar>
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

// A user's keys in each page's tables and boxes: a cell's editor opened by a
// double click or by typing over the current cell, Enter taking the cell's
// text (not the dialog's OK), Tab moving on through the type's list; OK then
// takes them all. Keys go where the focus is, and the events they cause run
// between them as in the program.
TEST_F(ReportSettingsTest, KeysTypedIntoTheTablesAndTheSelectionMakeTheDefinition)
{
    ReportSettingsDialog d(grouped(), invoiceCheck(), QStringLiteral("Invoice"));
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    const auto settle = [] {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    };
    const auto keys = [&](const QString& text) {
        for (const QChar c : text) {
            QTest::keyClicks(QApplication::focusWidget(), QString(c));
            settle();
        }
    };
    const auto key = [&](Qt::Key k) {
        QTest::keyClick(QApplication::focusWidget(), k);
        settle();
    };
    QTabBar* tabs = d.pages()->tabBar();
    const auto page = [&](int index) {
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
        ASSERT_EQ(d.pages()->currentIndex(), index);
    };
    const auto inTable = [](QTableWidget* table) {
        QWidget* f = QApplication::focusWidget();
        return f && (f == table || table->isAncestorOf(f));
    };

    // The group's key: the old one typed over, Enter takes it and the dialog stays.
    page(1);
    const QRect keyCell = d.groupTable()->visualRect(d.groupTable()->model()->index(0, 0));
    QTest::mouseDClick(d.groupTable()->viewport(), Qt::LeftButton, {}, keyCell.center());
    settle();
    ASSERT_TRUE(inTable(d.groupTable()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    keys(QStringLiteral("{DocNo} &"));
    key(Qt::Key_Return);
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.groupTable()->item(0, 0)->text(), QStringLiteral("{DocNo} &"));
    EXPECT_TRUE(d.groupError()->isVisibleTo(&d));
    // F2 opens the cell again (its text selected); the fault mended at its end.
    ASSERT_TRUE(inTable(d.groupTable()));
    key(Qt::Key_F2);
    key(Qt::Key_End);
    key(Qt::Key_Backspace);
    key(Qt::Key_Backspace);
    key(Qt::Key_Return);
    EXPECT_EQ(d.groupTable()->item(0, 0)->text(), QStringLiteral("{DocNo}"));
    EXPECT_FALSE(d.groupError()->isVisibleTo(&d));

    // A new parameter: Add opens its name's editor; Tab moves to the prompt,
    // then to the type's list (Down chooses the next type), then to the default.
    page(2);
    QPushButton* add = nullptr;
    for (QPushButton* b : d.pages()->currentWidget()->findChildren<QPushButton*>())
        if (b->text() == UIStrings::GetUIString(text::AddRow))
            add = b;
    ASSERT_TRUE(add);
    QTest::mouseClick(add, Qt::LeftButton);
    settle();
    ASSERT_TRUE(inTable(d.parameterTable()));
    keys(QStringLiteral("Till"));
    key(Qt::Key_Tab);
    keys(QStringLiteral("Date till"));
    key(Qt::Key_Tab);
    auto* type = qobject_cast<QComboBox*>(d.parameterTable()->cellWidget(1, ReportSettingsDialog::Type));
    ASSERT_TRUE(type);
    ASSERT_EQ(QApplication::focusWidget(), type);
    const int before = type->currentIndex();
    key(Qt::Key_Down);
    EXPECT_EQ(type->currentIndex(), before + 1);
    key(Qt::Key_Tab);
    ASSERT_TRUE(inTable(d.parameterTable()));
    EXPECT_EQ(d.parameterTable()->currentColumn(), int(ReportSettingsDialog::Default));
    keys(QStringLiteral("2026-12-31"));
    key(Qt::Key_Enter);
    EXPECT_TRUE(d.isVisible());
    EXPECT_FALSE(d.parameterError()->isVisibleTo(&d)) << d.parameterError()->text().toStdString();

    // The selection names the new parameter, typed into its box.
    page(3);
    QTest::mouseClick(d.selectionBox()->viewport(), Qt::LeftButton);
    ASSERT_EQ(QApplication::focusWidget(), d.selectionBox());
    keys(QStringLiteral("{SDInvoice.DocDate} <= {?Till}"));
    EXPECT_FALSE(d.selectionError()->isVisibleTo(&d)) << d.selectionError()->text().toStdString();

    press(&d, QDialogButtonBox::Ok);
    EXPECT_EQ(d.result(), int(QDialog::Accepted));
    const rep::ReportDefinition edited = d.edited();
    ASSERT_EQ(edited.groups.size(), 1u);
    EXPECT_EQ(edited.groups[0].key, QStringLiteral("{DocNo}"));
    ASSERT_EQ(edited.parameters.size(), 2u);
    EXPECT_EQ(edited.parameters[1].name, QStringLiteral("Till"));
    EXPECT_EQ(edited.parameters[1].prompt, QStringLiteral("Date till"));
    EXPECT_EQ(int(edited.parameters[1].type), int(rep::ParameterType::Number));
    EXPECT_EQ(edited.parameters[1].defaultValue, QStringLiteral("2026-12-31"));
    EXPECT_EQ(edited.selection, QStringLiteral("{SDInvoice.DocDate} <= {?Till}"));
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
