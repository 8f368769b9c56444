// Printing from the data windows as users do it, on the demo database (SQLite
// and PostgreSQL): three invoices marked in the sales invoice list by their
// record selectors, File > Print (Ctrl+Shift+P), the report selection
// confirmed with "Selected" and the printer set up to write a PDF file: the
// file holds exactly those invoices with their totals as the database has
// them, and Ctrl+P then prints the same three at once. A clerk fast-prints
// (Ctrl+P, then the toolbar's Print button) the invoice open in its document
// window; the print log gets its entry only once a print succeeded.
#include "client_fixture.h"

#include "client/shell/print/printsetup.h"
#include "support/pdf_text.h"

#include <QtCore/QFile>
#include <QtCore/QLocale>
#include <QtPrintSupport/QPrinter>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QTableView>
#include <QtWidgets/QToolBar>

namespace acctest {
namespace {

using qeltest::pdfText;

// Each page of a printed invoice: its number (the last word of its title
// line) and the line of its total.
struct PrintedInvoice {
    QString number;
    QString totalLine;
};

std::vector<PrintedInvoice> printedInvoices(const QString& text)
{
    std::vector<PrintedInvoice> out;
    for (const QString& page : text.split(QLatin1Char('\f'))) {
        QStringList lines;
        for (const QString& line : page.split(QLatin1Char('\n')))
            if (!line.simplified().isEmpty())
                lines << line.simplified();
        if (lines.isEmpty())
            continue;
        PrintedInvoice p;
        p.number = lines.front().section(QLatin1Char(' '), -1);
        for (const QString& line : lines)
            if (line.startsWith(QStringLiteral("Total ")) && !line.startsWith(QStringLiteral("Total without")))
                p.totalLine = line;
        out.push_back(p);
    }
    return out;
}

class PrintFromWindows : public ClientOnBothBackends {
protected:
    bool logsOnInSetUp() const override { return false; }
    void SetUp() override
    {
        ClientOnBothBackends::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_pdf = path(QStringLiteral("printed.pdf"));
        // The printer the user sets up writes this PDF file.
        qel::printing::setSetupDialog([this](QPrinter& printer, int, QWidget*) {
            ++m_setups;
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(m_pdf);
            return true;
        });
    }
    void TearDown() override
    {
        qel::printing::setSetupDialog(nullptr);
        qel::printing::currentPrinter().setOutputFileName(QString());
        ClientOnBothBackends::TearDown();
    }
    // The invoice's total as the report shows it.
    QString totalOf(const QString& number)
    {
        const double total = db(QStringLiteral("SELECT TotalAmount FROM SDInvoice WHERE DocNo = '%1'").arg(number)).toDouble();
        return QLocale(QLocale::English).toString(total, 'f', 2);
    }

    QString m_pdf;
    int m_setups = 0;
};

TEST_P(PrintFromWindows, ThreeSelectedInvoicesPrintToPdfWithTheirTotals)
{
    ASSERT_NO_FATAL_FAILURE(startAndLogOn());
    QMdiSubWindow* list = openFromNavigator({QStringLiteral("Sales")}, QStringLiteral("Sales invoices (list)"));
    ASSERT_TRUE(list);
    QAbstractItemView* rows = Screen::views(list).value(0);
    ASSERT_TRUE(rows);
    const int number = Screen::column(rows, QStringLiteral("Number"));
    ASSERT_GE(number, 0) << Screen::columnCaptions(rows).join(QLatin1Char('|')).toStdString();
    ASSERT_GE(rows->model()->rowCount(), 5);

    // The second, third and fifth rows marked by their record selectors.
    auto* table = qobject_cast<QTableView*>(rows);
    ASSERT_TRUE(table);
    ASSERT_TRUE(screen.clickCell(rows, 0, number));
    QHeaderView* selectors = table->verticalHeader();
    const auto selector = [&](int row) {
        return QPoint(selectors->width() / 2, selectors->sectionViewportPosition(row) + selectors->sectionSize(row) / 2);
    };
    QStringList chosen;
    for (int row : {1, 2, 4}) {
        chosen << Screen::cellText(rows, row, number);
        screen.click(selectors->viewport(), selector(row), row == 1 ? Qt::NoModifier : Qt::ControlModifier);
    }
    ASSERT_EQ(rows->selectionModel()->selectedRows().size(), 3);
    chosen.sort();

    // Print...: the report selection offers the selected rows and is confirmed with them.
    QString offered;
    screen.handle(QStringLiteral("report selection"), [&](QWidget* dialog) {
        for (QRadioButton* option : dialog->findChildren<QRadioButton*>())
            if (option->isVisible() && option->isEnabled())
                offered += option->text() + (option->isChecked() ? QStringLiteral("* ") : QStringLiteral(" "));
        QRadioButton* selected = nullptr;
        for (QRadioButton* option : dialog->findChildren<QRadioButton*>())
            if (option->text() == QStringLiteral("Selected"))
                selected = option;
        ASSERT_TRUE(selected);
        screen.click(selected);
        Screen::shot(dialog, QStringLiteral("print_selection.png"));
        QAbstractButton* ok = Screen::button(dialog, QStringLiteral("OK"));
        ASSERT_TRUE(ok);
        screen.click(ok);
    });
    screen.key(Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(screen.waitFor([&] { return QFile::exists(m_pdf); }));
    const std::vector<Box> boxes = screen.takeBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, QStringLiteral("QEL 6.6 report selection"));
    EXPECT_EQ(offered.simplified(), QStringLiteral("Current Selected* All"));
    EXPECT_EQ(m_setups, 1);

    const std::vector<PrintedInvoice> printed = printedInvoices(pdfText(m_pdf));
    QStringList numbers;
    for (const PrintedInvoice& p : printed) {
        numbers << p.number;
        EXPECT_TRUE(p.totalLine.endsWith(QLatin1Char(' ') + totalOf(p.number)))
            << p.number.toStdString() << ": " << p.totalLine.toStdString() << " / " << totalOf(p.number).toStdString();
    }
    numbers.sort();
    EXPECT_EQ(numbers, chosen);

    // Ctrl+P prints them at once on the printer set up, without a question.
    ASSERT_TRUE(QFile::remove(m_pdf));
    ASSERT_EQ(rows->selectionModel()->selectedRows().size(), 3);
    screen.key(Qt::Key_P, Qt::ControlModifier);
    ASSERT_TRUE(screen.waitFor([&] { return QFile::exists(m_pdf); }));
    EXPECT_TRUE(screen.takeBoxes().empty());
    EXPECT_EQ(m_setups, 1);
    numbers.clear();
    for (const PrintedInvoice& p : printedInvoices(pdfText(m_pdf)))
        numbers << p.number;
    numbers.sort();
    EXPECT_EQ(numbers, chosen);
}

TEST_P(PrintFromWindows, AClerkPrintsTheOpenInvoiceAndTheLogFollowsOnlyASuccess)
{
    // Prints of documents are logged (with the changes the demo logs).
    dbExec(QStringLiteral("UPDATE QELUrights SET Auditing = Auditing + 128 WHERE IDQELUser = 0 AND Category = 'DOCUMENT'"));
    ASSERT_NO_FATAL_FAILURE(startClient());
    ASSERT_NO_FATAL_FAILURE(logOn(QStringLiteral("Clerk"), QStringLiteral("demo")));
    const QString number = invoiceWithThreeRows();
    const QString id = invoiceId(number);
    QMdiSubWindow* doc = openInvoice(number);
    ASSERT_TRUE(doc);
    const auto logged = [&] {
        return db(QStringLiteral("SELECT COUNT(*) FROM QELLog WHERE QELType = 'SDInvoice' AND Action = 16 AND RecID = %1").arg(id));
    };
    ASSERT_EQ(logged(), QStringLiteral("0"));

    // A printer that cannot write: the print fails, nothing is logged.
    QPrinter& printer = qel::printing::currentPrinter();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path(QStringLiteral("missing-folder/x.pdf")));
    screen.answer(QStringLiteral("OK"));
    screen.key(Qt::Key_P, Qt::ControlModifier);
    ASSERT_TRUE(screen.waitFor([&] { return !screen.boxes().empty(); }));
    std::vector<Box> boxes = screen.takeBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Cannot print. Error in report."));
    EXPECT_EQ(logged(), QStringLiteral("0"));

    // Fast print on a printer that writes: the invoice, then its log entry.
    printer.setOutputFileName(m_pdf);
    screen.key(Qt::Key_P, Qt::ControlModifier);
    ASSERT_TRUE(screen.waitFor([&] { return QFile::exists(m_pdf); }));
    EXPECT_TRUE(screen.takeBoxes().empty());
    EXPECT_EQ(m_setups, 0);
    const std::vector<PrintedInvoice> printed = printedInvoices(pdfText(m_pdf));
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_EQ(printed[0].number, number);
    EXPECT_TRUE(printed[0].totalLine.endsWith(QLatin1Char(' ') + totalOf(number))) << printed[0].totalLine.toStdString();
    EXPECT_EQ(logged(), QStringLiteral("1"));

    // The toolbar's Print button prints it again.
    ASSERT_TRUE(QFile::remove(m_pdf));
    QAbstractButton* button = Screen::button(mainWindow()->findChild<QToolBar*>(), QStringLiteral("Print"));
    ASSERT_TRUE(button);
    ASSERT_TRUE(button->isEnabled());
    screen.click(button);
    ASSERT_TRUE(screen.waitFor([&] { return QFile::exists(m_pdf); }));
    EXPECT_EQ(printedInvoices(pdfText(m_pdf)).size(), 1u);
    EXPECT_EQ(logged(), QStringLiteral("2"));
}

QEL_DATA_BACKENDS(PrintFromWindows);

}  // namespace
}  // namespace acctest
