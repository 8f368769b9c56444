// Entering sales invoices as a user does: opened from the navigator and the
// list, typed by keyboard and chosen by mouse, saved with Ctrl+S; checked on
// the screen and in the database, on SQLite and PostgreSQL.
#include "client_fixture.h"

#include "shared/datetyping.h"

#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>

namespace acctest {
namespace {

// Drives the sales invoice window with simulated keys and clicks, then holds what its header and
// rows grid show against what the database stores. A test starts either from openSavedInvoice(),
// which hands over the window, its two views and the invoice's ID, or from a document window
// opened in the navigator and cleared with Ctrl+N. Grid and database rows are both turned into one
// text such as "A1001:3,A1002:2", so a single string comparison covers articles, quantities and
// row order. Answers to message boxes are planned before the action that raises them, and the
// boxes are collected afterwards.
class InvoiceEntry : public ClientOnBothBackends {
protected:

    // The sum of a column of the rows grid as shown.
    static double columnSum(QAbstractItemView* rows, const QString& caption)
    {
        const int c = Screen::column(rows, caption);
        double sum = 0;
        // Blank cells, such as those of the empty new row at the end of the grid, are skipped, so
        // number() is only given real text.
        for (int r = 0; r < rows->model()->rowCount(); ++r)
            if (const QString t = Screen::cellText(rows, r, c); !t.trimmed().isEmpty())
                sum += number(t);
        return sum;
    }
};

TEST_P(InvoiceEntry, ASavedInvoiceOpensFromItsListAsTheDatabaseHoldsIt)
{
    const SavedInvoice invoice = openSavedInvoice();
    // The other members of the struct are used only after this check, as a failed opening leaves
    // nothing to compare.
    ASSERT_TRUE(invoice.window);
    const QString& id = invoice.id;
    QAbstractItemView* head = invoice.head;
    Screen::shot(mainWindow(), QStringLiteral("saved_invoice.png"));

    // The invoice stores only the partner's ID while the header shows a name, hence the join.
    EXPECT_EQ(field(head, QStringLiteral("Partner")),
              db(QStringLiteral("SELECT C.Name FROM SDInvoice I JOIN GRCompany C ON C.ID = I.IDPartner WHERE I.ID = %1")
                     .arg(id)));
    // The stored date is put through the current date pattern, because the header's text depends
    // on that pattern.
    EXPECT_EQ(field(head, QStringLiteral("Date")),
              DatePattern::current().format(dbDate(QStringLiteral("SELECT DocDate FROM SDInvoice WHERE ID = %1").arg(id))));
    // Amounts are compared within half a hundredth, since the shown one has been formatted to text
    // and parsed back.
    EXPECT_NEAR(number(field(head, QStringLiteral("Total"))),
                db(QStringLiteral("SELECT TotalAmount FROM SDInvoice WHERE ID = %1").arg(id)).toDouble(), 0.005);
    EXPECT_NEAR(number(field(head, QStringLiteral("VAT"))),
                db(QStringLiteral("SELECT VatAmount FROM SDInvoice WHERE ID = %1").arg(id)).toDouble(), 0.005);
    EXPECT_EQ(shownRows(invoice.rows), storedRows(id));
}

TEST_P(InvoiceEntry, AQuantityTypedIntoASavedInvoiceIsSavedWithItsAmountsAndTotals)
{
    const SavedInvoice invoice = openSavedInvoice();
    ASSERT_TRUE(invoice.window);
    const QString& id = invoice.id;
    QAbstractItemView* rows = invoice.rows;
    QAbstractItemView* head = invoice.head;
    // Finds the database row behind the grid's first row: the lowest SortNo, and the lowest ID
    // should several rows share it. The one arg() call fills both places of %1.
    const QString firstRowId =
        db(QStringLiteral("SELECT MIN(ID) FROM SDInvoiceRow WHERE IDSDInvoice = %1 AND SortNo = "
                          "(SELECT MIN(SortNo) FROM SDInvoiceRow WHERE IDSDInvoice = %1)")
               .arg(id));

    typeIntoCell(rows, 0, QStringLiteral("Quantity"), QStringLiteral("7"));
    screen.key(Qt::Key_S, Qt::ControlModifier);
    // Waits until the row holds the new quantity before anything derived from it is read. The cast
    // makes the value read as "7" whatever decimals the column carries.
    ASSERT_TRUE(screen.waitFor([&] {
        return db(QStringLiteral("SELECT CAST(Quantity AS INTEGER) FROM SDInvoiceRow WHERE ID = %1").arg(firstRowId))
            == QLatin1String("7");
    })) << "the quantity was not saved";

    // The row's amount from quantity, price and discount; the totals from the rows.
    const double price = db(QStringLiteral("SELECT Price FROM SDInvoiceRow WHERE ID = %1").arg(firstRowId)).toDouble();
    // A row without a discount may hold NULL, which counts as 0 percent here.
    const double discount =
        db(QStringLiteral("SELECT COALESCE(Discount, 0) FROM SDInvoiceRow WHERE ID = %1").arg(firstRowId)).toDouble();
    // The discount is a percentage: with a price of 10 and a discount of 5, the amount is 7 * 10 *
    // 0.95 = 66.5.
    EXPECT_NEAR(db(QStringLiteral("SELECT Amount FROM SDInvoiceRow WHERE ID = %1").arg(firstRowId)).toDouble(),
                7 * price * (1 - discount / 100), 0.01);
    // Row amounts are without VAT, so the invoice total is the sum of both columns: amounts of 100
    // and VAT of 20 make 120.
    const double sums = db(QStringLiteral("SELECT SUM(Amount) + SUM(VatAmount) FROM SDInvoiceRow WHERE IDSDInvoice = %1")
                               .arg(id))
                            .toDouble();
    EXPECT_NEAR(db(QStringLiteral("SELECT TotalAmount FROM SDInvoice WHERE ID = %1").arg(id)).toDouble(), sums, 0.01);
    // The header is polled rather than read once, so it may catch up with the saved total a little
    // later than the database.
    EXPECT_TRUE(screen.waitFor([&] { return std::abs(number(field(head, QStringLiteral("Total"))) - sums) < 0.01; }))
        << field(head, QStringLiteral("Total")).toStdString();
    EXPECT_EQ(shownRows(rows), storedRows(id));
}

TEST_P(InvoiceEntry, ANewInvoiceEnteredByKeyboardOnlyIsSavedWithItsRowsAuthorAndTotals)
{
    QMdiSubWindow* doc = openFromNavigator({QStringLiteral("Sales")}, QStringLiteral("Sales invoice (document)"));
    ASSERT_TRUE(doc);
    QAbstractItemView* head = headerOf(doc);
    QAbstractItemView* rows = rowsOf(doc);
    ASSERT_TRUE(head && rows);
    // Remembered before anything is entered, so that a higher MAX(ID) after the save proves a new
    // invoice was inserted.
    const QString lastBefore = db(QStringLiteral("SELECT MAX(ID) FROM SDInvoice"));
    const QDate date(2025, 3, 14);

    // New: a document with the next number of its series and an empty rows grid.
    const QString next = QStringLiteral("SI-%1").arg(
        db(QStringLiteral("SELECT NextNo FROM GRDocSeries WHERE Code = 'SINV'")).toInt(), 5, 10, QLatin1Char('0'));
    // The expected number was read before this key, so the check does not depend on when the
    // series moves on. It is padded to five digits: a NextNo of 42 gives SI-00042.
    screen.key(Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(field(head, QStringLiteral("Number")), next);
    EXPECT_EQ(field(head, QStringLiteral("Partner")), QString());
    EXPECT_EQ(shownRows(rows), QString()) << "New kept rows";

    // The header, field by field with Tab.
    ASSERT_TRUE(tabTo(head, QStringLiteral("Partner"))) << "Tab never reached the partner";
    // Only the beginning of the name is typed; Return has to complete it to "Stone Works Oy",
    // which is checked once the date is entered too.
    screen.type(QStringLiteral("Stone Works"));
    screen.key(Qt::Key_Return);
    ASSERT_TRUE(tabTo(head, QStringLiteral("Date"))) << "Tab never reached the date";
    screen.type(DatePattern::current().format(date));
    // Leaves the date field first, so the checks below read what the header accepted and not an
    // editor still open.
    screen.key(Qt::Key_Tab);
    EXPECT_EQ(field(head, QStringLiteral("Partner")), QStringLiteral("Stone Works Oy"));
    EXPECT_EQ(field(head, QStringLiteral("Date")), DatePattern::current().format(date));

    // On into the rows grid, which starts on the article of its new row.
    ASSERT_TRUE(screen.pressUntil(Qt::Key_Tab, {}, [&] { return Screen::hasFocusWithin(rows); }))
        << "Tab never reached the rows";
    const int article = Screen::column(rows, QStringLiteral("Article"));
    const int quantity = Screen::column(rows, QStringLiteral("Quantity"));
    EXPECT_EQ(rows->currentIndex().column(), article);
    const QList<std::pair<QString, QString>> entered = {{QStringLiteral("A1001"), QStringLiteral("3")},
                                                        {QStringLiteral("A1002"), QStringLiteral("2")}};
    for (const auto& [code, count] : entered) {
        // The last row is the empty new one. The row count is read again on each turn, because
        // filling that row makes the grid add another below it.
        ASSERT_TRUE(screen.arrowTo(rows, rows->model()->rowCount() - 1, article)) << "no new row for " << code.toStdString();
        screen.type(code);
        screen.key(Qt::Key_Return);
        // Goes along the row the grid now stands on, so the quantity joins the article just
        // entered.
        ASSERT_TRUE(screen.arrowTo(rows, rows->currentIndex().row(), quantity));
        screen.type(count);
        screen.key(Qt::Key_Return);
    }
    // Stepping onto the next new row leaves the second article's row, so it is complete before the
    // rows and sums are read. The empty row does not appear in the text compared next.
    ASSERT_TRUE(screen.arrowTo(rows, rows->model()->rowCount() - 1, article));
    EXPECT_EQ(shownRows(rows), QStringLiteral("A1001:3,A1002:2"));

    // The totals follow the rows as they are entered.
    const double vat = columnSum(rows, QStringLiteral("VAT"));
    const double amounts = columnSum(rows, QStringLiteral("Amount"));
    // Without VAT above zero, the comparison below could pass with nothing but zeros on both
    // sides.
    EXPECT_GT(vat, 0.0);
    EXPECT_NEAR(number(field(head, QStringLiteral("VAT"))), vat, 0.005);
    EXPECT_NEAR(number(field(head, QStringLiteral("Total"))), amounts + vat, 0.005);

    screen.key(Qt::Key_S, Qt::ControlModifier);
    // Read once without waiting, so the test counts on the save being finished when the key press
    // returns. The highest ID is the new invoice's only while nothing else adds invoices to this
    // database.
    const QString id = db(QStringLiteral("SELECT MAX(ID) FROM SDInvoice"));
    ASSERT_NE(id, lastBefore) << "nothing was saved";
    EXPECT_FALSE(field(head, QStringLiteral("Number")).isEmpty()) << "the saved invoice shows no number";
    Screen::shot(mainWindow(), QStringLiteral("keyboard_invoice.png"));

    // In the database: header, author, the rows in their order, the totals.
    EXPECT_EQ(db(QStringLiteral("SELECT C.Name FROM SDInvoice I JOIN GRCompany C ON C.ID = I.IDPartner WHERE I.ID = %1")
                     .arg(id)),
              QStringLiteral("Stone Works Oy"));
    EXPECT_EQ(dbDate(QStringLiteral("SELECT DocDate FROM SDInvoice WHERE ID = %1").arg(id)), date);
    // The author must be the user Admin, looked up by name because the ID may differ between
    // databases.
    EXPECT_EQ(db(QStringLiteral("SELECT IDQELUser FROM SDInvoice WHERE ID = %1").arg(id)),
              db(QStringLiteral("SELECT ID FROM QELUser WHERE Name = 'Admin'")));
    EXPECT_EQ(storedRows(id), QStringLiteral("A1001:3,A1002:2"));
    EXPECT_EQ(db(QStringLiteral("SELECT COUNT(*) FROM SDInvoiceRow WHERE IDSDInvoice = %1").arg(id)), QStringLiteral("2"))
        << "an empty row was saved";
    // Ordered by ID, not by SortNo: sorting by the column under test would hide rows numbered in
    // the wrong order. Several result rows come back from db() joined by commas.
    const QStringList sortNumbers =
        db(QStringLiteral("SELECT SortNo FROM SDInvoiceRow WHERE IDSDInvoice = %1 ORDER BY ID").arg(id)).split(QLatin1Char(','));
    // Guards the two index accesses that follow.
    ASSERT_EQ(sortNumbers.size(), 2);
    EXPECT_LT(sortNumbers[0].toInt(), sortNumbers[1].toInt()) << "the rows keep no order";
    const double storedVat =
        db(QStringLiteral("SELECT SUM(VatAmount) FROM SDInvoiceRow WHERE IDSDInvoice = %1").arg(id)).toDouble();
    const double storedAmounts =
        db(QStringLiteral("SELECT SUM(Amount) FROM SDInvoiceRow WHERE IDSDInvoice = %1").arg(id)).toDouble();
    EXPECT_NEAR(db(QStringLiteral("SELECT VatAmount FROM SDInvoice WHERE ID = %1").arg(id)).toDouble(), storedVat, 0.005);
    EXPECT_NEAR(db(QStringLiteral("SELECT TotalAmount FROM SDInvoice WHERE ID = %1").arg(id)).toDouble(),
                storedAmounts + storedVat, 0.005);
    // The header is checked again after the save, this time against the stored rows instead of the
    // grid's own sums.
    EXPECT_NEAR(number(field(head, QStringLiteral("Total"))), storedAmounts + storedVat, 0.005);
}

TEST_P(InvoiceEntry, ArticlesTypedIntoRowsOneToThreeOfASavedInvoiceLandInTheRowsClicked)
{
    const SavedInvoice invoice = openSavedInvoice();
    ASSERT_TRUE(invoice.window);
    const QString& id = invoice.id;
    QAbstractItemView* rows = invoice.rows;
    const QStringList before = shownRows(rows).split(QLatin1Char(','));
    // The loop types into rows 0 to 2 and indexes this list with the same numbers.
    ASSERT_GE(before.size(), 3);

    const QStringList codes = {QStringLiteral("A1003"), QStringLiteral("A1004"), QStringLiteral("A1005")};
    QStringList expected = before;
    for (int row = 0; row < 3; ++row) {
        typeIntoCell(rows, row, QStringLiteral("Article"), codes[row]);
        // Only the article code changes and the quantity stays: "A1001:3" with A1003 typed becomes
        // "A1003:3".
        expected[row] = codes[row] + before[row].mid(before[row].indexOf(QLatin1Char(':')));
        // The whole grid is compared after each entry, so a code that lands in a neighbouring row
        // shows up at once, with the row it was meant for.
        EXPECT_EQ(shownRows(rows), expected.join(QLatin1Char(','))) << "after typing into row " << row + 1;
        EXPECT_EQ(rows->currentIndex().row(), row);
    }
    screen.key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(screen.waitFor([&] { return storedRows(id) == expected.join(QLatin1Char(',')); }))
        << storedRows(id).toStdString();
}

TEST_P(InvoiceEntry, TheListAnInvoiceWasOpenedFromShowsItsSavedTotal)
{
    const SavedInvoice invoice = openSavedInvoice();
    ASSERT_TRUE(invoice.window);
    QMdiSubWindow* list = nullptr;
    // Opening the invoice left its list open as well; it is recognised as another window whose
    // first view contains the invoice's number.
    for (QMdiSubWindow* s : Screen::subWindows(area()))
        if (s != invoice.window && Screen::find(Screen::views(s).value(0), invoice.number).first >= 0)
            list = s;
    ASSERT_TRUE(list);
    QAbstractItemView* listRows = Screen::views(list).value(0);

    typeIntoCell(invoice.rows, 0, QStringLiteral("Quantity"), QStringLiteral("99"));
    screen.key(Qt::Key_S, Qt::ControlModifier);
    // The total is read only once the new quantity is stored, otherwise the old total could be
    // taken as the expected one.
    ASSERT_TRUE(screen.waitFor([&] { return storedRows(invoice.id).contains(QStringLiteral(":99")); }));
    const double total = db(QStringLiteral("SELECT TotalAmount FROM SDInvoice WHERE ID = %1").arg(invoice.id)).toDouble();
    // Looks the row up by invoice number on every call, as a refresh of the list may move it.
    const auto shownTotal = [&] {
        const int row = Screen::find(listRows, invoice.number).first;
        return number(Screen::cellText(listRows, row, Screen::column(listRows, QStringLiteral("Total"))));
    };
    EXPECT_TRUE(screen.waitFor([&] { return std::abs(shownTotal() - total) < 0.005; }))
        << "the list shows " << shownTotal() << ", the database " << total;
}

TEST_P(InvoiceEntry, ARequiredFieldLeftEmptyRefusesTheSaveNamingItAndWritesNothing)
{
    QMdiSubWindow* doc = openFromNavigator({QStringLiteral("Sales")}, QStringLiteral("Sales invoice (document)"));
    ASSERT_TRUE(doc);
    QAbstractItemView* head = headerOf(doc);
    QAbstractItemView* rows = rowsOf(doc);
    // Both counts are taken before New, so that a header or a row written on its own would be
    // noticed.
    const QString invoices = db(QStringLiteral("SELECT COUNT(*) FROM SDInvoice"));
    const QString invoiceRows = db(QStringLiteral("SELECT COUNT(*) FROM SDInvoiceRow"));

    screen.key(Qt::Key_N, Qt::ControlModifier);
    ASSERT_EQ(shownRows(rows), QString()) << "New kept rows";
    typeIntoCell(rows, 0, QStringLiteral("Article"), QStringLiteral("A1001"));
    typeIntoCell(rows, 0, QStringLiteral("Quantity"), QStringLiteral("2"));
    // Planned before Ctrl+S, because the message box opens while that key is being handled and
    // needs its answer then.
    screen.answer(QStringLiteral("OK"));
    screen.key(Qt::Key_S, Qt::ControlModifier);

    const std::vector<Box> boxes = screen.takeBoxes();
    ASSERT_EQ(boxes.size(), 1u) << "the save said nothing";
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("Partner"))) << boxes[0].text.toStdString();
    EXPECT_TRUE(Screen::hasFocusWithin(head));
    // The refused save must also take the user to the field it named.
    EXPECT_EQ(currentField(head), QStringLiteral("Partner"));
    EXPECT_EQ(db(QStringLiteral("SELECT COUNT(*) FROM SDInvoice")), invoices);
    EXPECT_EQ(db(QStringLiteral("SELECT COUNT(*) FROM SDInvoiceRow")), invoiceRows);
}

TEST_P(InvoiceEntry, LettersInAQuantityAreRefusedWithAMessageAndKeptForCorrection)
{
    const SavedInvoice invoice = openSavedInvoice();
    ASSERT_TRUE(invoice.window);
    const QString& id = invoice.id;
    QAbstractItemView* rows = invoice.rows;
    const QString stored = storedRows(id);

    screen.answer(QStringLiteral("OK"));
    typeIntoCell(rows, 1, QStringLiteral("Quantity"), QStringLiteral("abc"));
    std::vector<Box> boxes = screen.takeBoxes();
    ASSERT_EQ(boxes.size(), 1u) << "no message about the quantity";
    EXPECT_FALSE(boxes[0].text.isEmpty());
    // The refused text must still stand in an open editor, not be replaced by the old quantity.
    EXPECT_EQ(Screen::editorText(), QStringLiteral("abc"));

    // A click elsewhere keeps the text (a message may say why again).
    screen.answer(QStringLiteral("OK"));
    ASSERT_TRUE(screen.clickCell(rows, 2, Screen::column(rows, QStringLiteral("Quantity"))));
    // The click may or may not have raised a message. Dropping an unused answer and any box shown
    // keeps the count after the save to the save's own message.
    screen.forgetPlans();
    screen.takeBoxes();
    EXPECT_EQ(Screen::editorText(), QStringLiteral("abc")) << "the typed text was thrown away";

    // The save says why it cannot go on and writes nothing.
    screen.answer(QStringLiteral("OK"));
    screen.key(Qt::Key_S, Qt::ControlModifier);
    boxes = screen.takeBoxes();
    ASSERT_EQ(boxes.size(), 1u) << "the save said nothing";
    EXPECT_EQ(storedRows(id), stored);
    EXPECT_EQ(Screen::editorText(), QStringLiteral("abc"));

    // Corrected, it saves.
    screen.key(Qt::Key_A, Qt::ControlModifier);
    screen.type(QStringLiteral("5"));
    screen.key(Qt::Key_Return);
    screen.key(Qt::Key_S, Qt::ControlModifier);
    QStringList expected = stored.split(QLatin1Char(','));
    // Only the second row changes, and its article is kept: "A1002:2" becomes "A1002:5".
    expected[1] = expected[1].left(expected[1].indexOf(QLatin1Char(':'))) + QStringLiteral(":5");
    EXPECT_TRUE(screen.waitFor([&] { return storedRows(id) == expected.join(QLatin1Char(',')); }))
        << storedRows(id).toStdString();
}

// The TEST_P bodies above run only when instantiated with their parameter, here the database
// backend.
QEL_DATA_BACKENDS(InvoiceEntry);

}  // namespace
}  // namespace acctest
