// The document sheet driven by keys and clicks where a user makes them: the
// real header (number, reference) over the real rows browser (quantity,
// price) of a demo invoice. Tab and Enter go from the header's last cell to
// the rows' first cell (the current row, or the add-new row of a new
// document) and Shift+Tab back; a quantity that is no number stops the save
// with its reason and writes nothing.
#include "invoice_parts.h"
#include "sheet_fixture.h"

#include "client/browser/qelbrowser.h"
#include "client/grid/gridview.h"
#include "client/header/headerview.h"
#include "client/header/qelheader.h"

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>

namespace sheettest {
namespace {

using namespace qel;

class SheetKeysTest : public SheetTest {
protected:
    void SetUp() override
    {
        SheetTest::SetUp();
        if (!IsSkipped() && !HasFatalFailure())
            showInvoice();
    }
    // The sheet over a demo invoice with rows, in the active window.
    void showInvoice()
    {
        id = anInvoice();
        firstRow = dbValue(QStringLiteral("SELECT MIN(ID) FROM SDInvoiceRow WHERE IDSDInvoice=%1").arg(id));
        ASSERT_FALSE(firstRow.isEmpty());
        sheet = makeSheet(dataObject(QStringLiteral("SDInvoice"), QStringLiteral("ID=") + QString::number(id)),
                          SheetParts(), invoiceLayoutWithRows({QStringLiteral("Quantity"), QStringLiteral("Price")}));
        ASSERT_TRUE(sheet->docHead());
        ASSERT_TRUE(sheet->docBrow());
        rows = sheet->docBrow()->grid(1);
        ASSERT_TRUE(rows);
        QApplication::setActiveWindow(sheet.get());
        settle();
        answer = 1;   // OK
    }
    QELHeader& head() { return *sheet->docHead(); }
    QWidget* rowsView() { return rows->GridCtrl(); }
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers);
        settle();
    }
    void clickHead(int row, int col)
    {
        QTest::mouseClick(head().view()->viewport(), Qt::LeftButton, {},
                          head().view()->visualRect(head().view()->model()->index(row, col)).center());
        settle();
    }
    void clickRows(int row, int col)
    {
        QTest::mouseClick(rows->GridCtrl()->viewport(), Qt::LeftButton, {},
                          rows->GridCtrl()->visualRect(rows->model()->index(row, col)).center());
        settle();
    }
    bool rowsHaveFocus() { return rows->isAncestorOf(QApplication::focusWidget()); }
    bool headHasFocus() { return head().isAncestorOf(QApplication::focusWidget()); }
    QString quantity() { return dbValue(QStringLiteral("SELECT Quantity FROM SDInvoiceRow WHERE ID=%1").arg(firstRow)); }

    int32_t id = 0;
    QString firstRow;
    std::unique_ptr<TracingSheet> sheet;
    QELGrid* rows = nullptr;
};

TEST_F(SheetKeysTest, TabAndEnterGoOnFromTheHeadersLastCellToTheRowsAndShiftTabComesBack)
{
    clickHead(0, 1);
    struct Step {
        int key;
        Qt::KeyboardModifiers modifiers;
        bool inRows;
        int row, col;   // the header's current cell, or the rows'
    } steps[] = {
        {Qt::Key_Tab, Qt::NoModifier, false, 1, 1},
        {Qt::Key_Tab, Qt::NoModifier, true, 0, 0},         // the rows' first cell of the current row
        {Qt::Key_Tab, Qt::NoModifier, true, 0, 1},
        {Qt::Key_Backtab, Qt::ShiftModifier, true, 0, 0},
        {Qt::Key_Backtab, Qt::ShiftModifier, false, 1, 1},   // back to the header's last cell
        {Qt::Key_Return, Qt::ShiftModifier, false, 0, 1},
        {Qt::Key_Return, Qt::NoModifier, false, 1, 1},
        {Qt::Key_Return, Qt::NoModifier, true, 0, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::to_string(step.key) + (step.inRows ? " rows " : " header ") + std::to_string(step.row) + ","
                     + std::to_string(step.col));
        press(step.key, step.modifiers);
        if (step.inRows) {
            EXPECT_TRUE(rowsHaveFocus());
            EXPECT_EQ(rows->Row(), step.row);
            EXPECT_EQ(rows->Col(), step.col);
        } else {
            EXPECT_TRUE(headHasFocus());
            EXPECT_EQ(head().currentRow(), step.row);
            EXPECT_EQ(head().currentCol(), step.col);
        }
    }

    // A new document: past the header the rows take the focus on their add-new row.
    ASSERT_TRUE(sheet->AddNew());
    settle();
    clickHead(1, 1);
    QTest::keyClicks(head().view(), QStringLiteral("NEW-REF"));
    press(Qt::Key_Tab);
    EXPECT_TRUE(rowsHaveFocus());
    EXPECT_EQ(rows->Row(), rows->model()->rowCount() - 1);
    EXPECT_EQ(rows->Col(), 0);
}

TEST_F(SheetKeysTest, AQuantityThatIsNoNumberStopsTheSaveWithItsReasonAndWritesNothing)
{
    const QString before = quantity();
    clickRows(0, 0);
    QTest::keyClicks(rowsView(), QStringLiteral("12x"));
    auto* editor = qobject_cast<QLineEdit*>(rows->GridCtrl()->openEditor());
    ASSERT_TRUE(editor);
    EXPECT_FALSE(sheet->Update(false, false));
    ASSERT_EQ(prompts.size(), 1) << prompts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(prompts.front().contains(QStringLiteral("\"Quantity\""))) << prompts.front().toStdString();
    EXPECT_FALSE(trace.contains(QStringLiteral("begin")));
    EXPECT_EQ(quantity(), before);
    // The text stays for its correction, also when the header is clicked.
    prompts.clear();
    clickHead(1, 1);
    ASSERT_EQ(rows->GridCtrl()->openEditor(), editor);
    EXPECT_EQ(editor->text(), QStringLiteral("12x"));
    EXPECT_EQ(QApplication::focusWidget(), editor);
    EXPECT_EQ(prompts.size(), 1) << prompts.join(QLatin1Char('|')).toStdString();
    // Corrected, it is saved.
    QTest::keyClick(editor, Qt::Key_Backspace);
    EXPECT_TRUE(sheet->Update(false, false)) << prompts.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(quantity().toDouble(), 12.0);
}

}  // namespace
}  // namespace sheettest
