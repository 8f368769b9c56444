// The demo's sales invoice in its document window, driven by keys and
// clicks where a user makes them (the widget with the focus, a cell's
// rectangle): Tab walks the header in the layout's order, also after a date
// was typed, and goes on into the rows; Ctrl+S with a quantity that is no
// number says why and writes nothing; Ctrl+A in a date editor keeps the date.
#include "docflow_fixture.h"

#include "client/browser/qelbrowser.h"
#include "client/header/headerview.h"
#include "client/sheet/qeldocsheet.h"
#include "shared/datetyping.h"

#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>

namespace {

using namespace qel;

class InvoiceKeys : public flowtest::DocumentFlow {
protected:
    void SetUp() override
    {
        DocumentFlow::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        doc = qobject_cast<SheetWindow*>(openShortcutWindow(QStringLiteral("QELSCSDInvoiceDoc")));
        ASSERT_TRUE(doc);
        activate(doc);
        sheet = qobject_cast<QELDocSheet*>(doc->sheet());
        ASSERT_TRUE(sheet);
        head = sheet->docHead();
        rows = sheet->docBrow()->grid(1);
        ASSERT_TRUE(head && rows);
        id = doc->docOB->DataOB()->Field(QStringLiteral("ID")).toText();
        answer = 1;   // OK
    }
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers);
        settle();
    }
    void clickHead(const QString& expr)
    {
        const auto [r, c] = position(*head, expr);
        ASSERT_GE(r, 0) << expr.toStdString();
        QTest::mouseClick(head->view()->viewport(), Qt::LeftButton, {},
                          head->view()->visualRect(head->view()->model()->index(r, c)).center());
        settle();
    }
    void clickRows(int row, int col)
    {
        QTest::mouseClick(rows->GridCtrl()->viewport(), Qt::LeftButton, {},
                          rows->GridCtrl()->visualRect(rows->model()->index(row, col)).center());
        settle();
    }
    // The field of the header's current cell.
    QString headCell() const
    {
        const auto cell = head->aCells(head->currentRow(), head->currentCol());
        return cell ? cell->expr() : QString();
    }
    QLineEdit* editor() const { return qobject_cast<QLineEdit*>(QApplication::focusWidget()); }

    SheetWindow* doc = nullptr;
    QELDocSheet* sheet = nullptr;
    QELHeader* head = nullptr;
    QELGrid* rows = nullptr;
    QString id;
};

TEST_F(InvoiceKeys, TabWalksTheHeaderInTheLayoutsOrderAlsoAfterADateAndGoesOnIntoTheRows)
{
    // The editable fields of the form's header in the order its layout names them.
    const QStringList order = {"DocNo",          "DocDate",           "Partner.Name",      "DueDate",
                               "GRCurrency.Code", "ExchangeRate",     "GRPriceList.Name",  "GRTermPayment.Name",
                               "GRDocType.Name", "DRStore.Name",      "ReferenceNo",       "SourceDocNo",
                               "Comments"};
    // A date typed over the document's date, digit by digit in the program's pattern.
    const QString date = DatePattern::current().format(QDate(2025, 5, 6));
    QString digits = date;
    digits.remove(DatePattern::current().separator());
    clickHead(order.front());
    for (int i = 1; i < order.size(); ++i) {
        if (order[i - 1] == QLatin1String("DocDate"))
            QTest::keyClicks(head->view(), digits);
        press(Qt::Key_Tab);
        ASSERT_EQ(headCell(), order[i]) << prompts.join(QLatin1Char('|')).toStdString();
        ASSERT_TRUE(head->isAncestorOf(QApplication::focusWidget()));
    }
    const auto [dr, dc] = position(*head, QStringLiteral("DocDate"));
    EXPECT_EQ(head->shownText(dr, dc), date);
    press(Qt::Key_Tab);
    EXPECT_TRUE(rows->isAncestorOf(QApplication::focusWidget()));
    EXPECT_GE(rows->Row(), 0);
    ASSERT_TRUE(rows->FirstCell());
    EXPECT_EQ(rows->Col(), int(rows->FirstCell()->number(layout::CellInfo::Col)));
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(headCell(), order.back());
    EXPECT_TRUE(head->isAncestorOf(QApplication::focusWidget()));
}

TEST_F(InvoiceKeys, CtrlSWithAQuantityThatIsNoNumberSaysWhyAndWritesNothing)
{
    const int qty = column(*rows, QStringLiteral("Quantity"));
    ASSERT_GE(qty, 0);
    const QString quantities = QStringLiteral("SELECT group_concat(Quantity) FROM SDInvoiceRow WHERE IDSDInvoice=%1").arg(id);
    const QString before = dbValue(quantities);
    const QString stamp = dbValue(QStringLiteral("SELECT DocNo || DocDate FROM SDInvoice WHERE ID=%1").arg(id));
    clickRows(0, qty);
    QTest::keyClicks(rows->GridCtrl(), QStringLiteral("abc"));
    ASSERT_TRUE(editor());
    ASSERT_EQ(editor()->text(), QStringLiteral("abc"));
    press(Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(prompts.size(), 1) << prompts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(prompts.front().contains(QLatin1Char('"') + rows->columnCaption(qty) + QLatin1Char('"')))
        << prompts.front().toStdString();
    ASSERT_TRUE(editor());
    EXPECT_EQ(editor()->text(), QStringLiteral("abc"));
    EXPECT_TRUE(doc->docOB->isChanged);
    EXPECT_EQ(dbValue(quantities), before);
    EXPECT_EQ(dbValue(QStringLiteral("SELECT DocNo || DocDate FROM SDInvoice WHERE ID=%1").arg(id)), stamp);
    // A click on another row keeps the text where it is.
    prompts.clear();
    clickRows(1, qty);
    EXPECT_EQ(rows->Row(), 0);
    ASSERT_TRUE(editor());
    EXPECT_EQ(editor()->text(), QStringLiteral("abc"));
    EXPECT_EQ(prompts.size(), 1);
    shot(QStringLiteral("invoice_refused_quantity.png"));
    // Esc cancels the edit; the rows are as they were.
    press(Qt::Key_Escape);
    EXPECT_FALSE(rows->GridCtrl()->openEditor());
    EXPECT_EQ(dbValue(quantities), before);
}

TEST_F(InvoiceKeys, CtrlAInTheDateEditorSelectsTheDateAndKeepsIt)
{
    clickHead(QStringLiteral("DueDate"));
    QTest::keyClicks(head->view(), QStringLiteral("1"));
    ASSERT_TRUE(editor());
    const QString typed = editor()->text();
    press(Qt::Key_A, Qt::ControlModifier);
    ASSERT_TRUE(editor());
    EXPECT_EQ(editor()->text(), typed);
    EXPECT_EQ(editor()->selectedText(), typed);
    EXPECT_EQ(headCell(), QStringLiteral("DueDate"));
}

}  // namespace
