// The completion of a sale as a user does it, on the demo database (SQLite and
// PostgreSQL): a sales invoice entered by keys and saved with Ctrl+W brings up
// the completion dialog; the consignment note, a cash receipt of part of the
// total, the prints of all three and the invoice's mail are clicked there and
// confirmed with OK. The database then holds both follow-ups linked to the
// invoice, each numbered by its series, the receipt's head and row what was
// paid, the note the invoice's row; each print is a PDF file with its
// document's number, the local SMTP
// sink has the invoice; Ctrl+B shows the partner's debt grown by the invoice
// less the cash, and View > Partner debt lists the invoice.
#include "client_fixture.h"

#include "client/output/dataprint.h"
#include "shared/datetyping.h"

#include "support/pdf_text.h"
#include "support/qstring_print.h"
#include "support/smtp_sink.h"

#include <QtCore/QDir>
#include <QtCore/QJsonArray>
#include <QtCore/QPointer>
#include <QtCore/QTimer>

#include <memory>
#include <QtPrintSupport/QPrinter>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QPushButton>

#include "client/shell/print/printsetup.h"

namespace acctest {
namespace {

// The printer writes each print into a PDF file of its own, numbered in the
// order printed.
class PdfFiles : public qel::output::PrintTarget {
public:
    explicit PdfFiles(QString folder) : m_folder(std::move(folder)) {}
    bool print(qel::output::QELReport& report, const qel::report::PrintOptions& options, bool printDialog) override
    {
        QPrinter& printer = qel::printing::currentPrinter();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(m_folder + QStringLiteral("/print-%1.pdf").arg(++m_count));
        return PrintTarget::print(report, options, printDialog);
    }
    QStringList files() const
    {
        QStringList out;
        for (int i = 1; i <= m_count; ++i)
            out << m_folder + QStringLiteral("/print-%1.pdf").arg(i);
        return out;
    }

private:
    QString m_folder;
    int m_count = 0;
};

constexpr const char* kPartner = "Quarry Lane Ltd";
constexpr const char* kPartnerMail = "accounts@quarry-lane.test";

class SalesCompletion : public ClientOnBothBackends {
protected:
    bool logsOnInSetUp() const override { return false; }
    void SetUp() override
    {
        ClientOnBothBackends::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(m_sink.start(qeltest::SmtpSink::Security::None)) << m_sink.error().toStdString();
        // The administrator's mail server is the local sink.
        const QString admin = db(QStringLiteral("SELECT ID FROM QELUser WHERE Name = 'Admin'"));
        const std::pair<const char*, QString> mailOptions[] = {
            {"SMTP", QStringLiteral("127.0.0.1")},     {"Port", QString::number(m_sink.port())},
            {"Security", QStringLiteral("None")},      {"FromMail", QStringLiteral("sales@demo.test")},
            {"FromName", QStringLiteral("Demo sales")},
        };
        for (const auto& [name, value] : mailOptions)
            dbExec(QStringLiteral("INSERT INTO QELUserOption (IDQELUser, Category, Name, OptValue) "
                                  "VALUES (%1, 'Mailing', '%2', '%3')")
                       .arg(admin, QLatin1String(name), value));
        // A partner with a mail address and no documents yet: its balance is
        // this test's invoice and cash alone.
        dbExec(QStringLiteral("INSERT INTO GRCompany (Code, Name, E_Mail, IDGRCurrency, IDGRTermPayment) "
                              "SELECT 'C900', '%1', '%2', IDGRCurrency, IDGRTermPayment FROM GRCompany "
                              "WHERE Code = 'C002'")
                   .arg(QLatin1String(kPartner), QLatin1String(kPartnerMail)));
        QDir().mkpath(path(QStringLiteral("prints")));
        QDir().mkpath(path(QStringLiteral("mail")));
        m_prints = std::make_shared<PdfFiles>(path(QStringLiteral("prints")));
        qel::output::printTarget() = m_prints;
    }
    void TearDown() override
    {
        qel::output::printTarget() = nullptr;
        qel::printing::currentPrinter().setOutputFileName(QString());
        ClientOnBothBackends::TearDown();
        m_sink.stop();
    }

    // A new sales invoice for the partner with one row, entered by keys;
    // the header and rows of its window.
    QMdiSubWindow* enterInvoice()
    {
        QMdiSubWindow* doc = openFromNavigator({QStringLiteral("Sales")}, QStringLiteral("Sales invoice (document)"));
        if (!doc)
            return nullptr;
        QAbstractItemView* head = headerOf(doc);
        QAbstractItemView* rows = rowsOf(doc);
        if (!head || !rows)
            return nullptr;
        screen.key(Qt::Key_N, Qt::ControlModifier);
        if (!tabTo(head, QStringLiteral("Partner")))
            return nullptr;
        screen.type(QStringLiteral("Quarry Lane"));
        screen.key(Qt::Key_Return);
        if (!screen.pressUntil(Qt::Key_Tab, {}, [&] { return Screen::hasFocusWithin(rows); }))
            return nullptr;
        const int article = Screen::column(rows, QStringLiteral("Article"));
        const int quantity = Screen::column(rows, QStringLiteral("Quantity"));
        if (!screen.arrowTo(rows, rows->model()->rowCount() - 1, article))
            return nullptr;
        screen.type(QStringLiteral("A1001"));
        screen.key(Qt::Key_Return);
        if (!screen.arrowTo(rows, rows->currentIndex().row(), quantity))
            return nullptr;
        screen.type(QStringLiteral("4"));
        screen.key(Qt::Key_Return);
        return doc;
    }

    // The box of the completion dialog by its name.
    template <class T>
    static T* child(QWidget* window, const char* name)
    {
        return window->findChild<T*>(QLatin1String(name));
    }

    qeltest::SmtpSink m_sink;
    std::shared_ptr<PdfFiles> m_prints;
};

TEST_P(SalesCompletion, ASavedInvoiceMakesItsConsignmentNoteAndCashPrintsAndMailsThemAndShowsTheDebt)
{
    ASSERT_NO_FATAL_FAILURE(startAndLogOn());
    const QString nextOf = QStringLiteral("SELECT NextNo FROM GRDocSeries WHERE Prefix = '%1'");
    const int nextNote = db(nextOf.arg(QStringLiteral("DN-"))).toInt();
    const int nextCash = db(nextOf.arg(QStringLiteral("CI-"))).toInt();
    QMdiSubWindow* doc = enterInvoice();
    ASSERT_TRUE(doc) << "the invoice could not be entered";
    EXPECT_EQ(field(headerOf(doc), QStringLiteral("Partner")), QLatin1String(kPartner));
    const QString lastBefore = db(QStringLiteral("SELECT MAX(ID) FROM SDInvoice"));

    // The dialog as the user sees it, then the boxes clicked.
    struct Seen {
        bool shown = false;
        Qt::CheckState invoice = Qt::Unchecked;
        bool invoiceEnabled = true;
        bool cashEnabledAtFirst = false;
        QString amount;
    } seen;
    screen.handle(QStringLiteral("completion"), [&](QWidget* dialog) {
        seen.shown = dialog->objectName() == QLatin1String("frmSalesDlg");
        if (!seen.shown) {
            screen.key(Qt::Key_Escape);
            return;
        }
        seen.invoice = child<QCheckBox>(dialog, "chkDocInvoice")->checkState();
        seen.invoiceEnabled = child<QCheckBox>(dialog, "chkDocInvoice")->isEnabled();
        seen.cashEnabledAtFirst = child<QCheckBox>(dialog, "chkDocCash")->isEnabled();
        seen.amount = child<QLineEdit>(dialog, "txAmount")->text();
        for (const char* box : {"chkDocConsig", "chkDocCash", "chkPrnConsig", "chkPrnInvoice", "chkPrnCash",
                                "chkSendInvoice"})
            screen.click(child<QCheckBox>(dialog, box));
        Screen::shot(dialog, QStringLiteral("sales_completion.png"));
        // Part of the total paid in cash.
        QLineEdit* paid = child<QLineEdit>(dialog, "txPaid");
        screen.click(paid);
        paid->selectAll();
        screen.type(QStringLiteral("50"));
        screen.key(Qt::Key_Tab);
        // OK after this handler returns, so that the windows the run opens
        // are answered in their turn.
        QPointer<QPushButton> ok = child<QPushButton>(dialog, "cmdOK");
        QTimer::singleShot(0, &screen, [this, ok] {
            if (ok)
                screen.click(ok);
        });
    });
    // The windows of the mail in their turn: the report selection (OK: the
    // invoice's report), its options (OK: to the partner's address), the
    // progress of the sending (left to finish) and the summary (OK). Whether
    // the progress window is seen depends on the machine's speed: the hands
    // left over are taken back once the summary is answered.
    const auto summaryAnswered = std::make_shared<bool>(false);
    for (int i = 0; i < 6; ++i)
        screen.handle(QStringLiteral("mail"), [this, summaryAnswered](QWidget* window) {
            if (window->objectName() == QStringLiteral("frmMsgBox"))
                *summaryAnswered = true;
            QPointer<QAbstractButton> ok = Screen::button(window, QStringLiteral("OK"));
            if (!ok)
                return;
            QTimer::singleShot(0, &screen, [this, ok] {
                if (ok)
                    screen.click(ok);
            });
        });
    // Ctrl+W: save, then the document's follow-up.
    screen.key(Qt::Key_W, Qt::ControlModifier);

    ASSERT_TRUE(screen.waitFor([&] { return db(QStringLiteral("SELECT MAX(ID) FROM SDInvoice")) != lastBefore; }))
        << "nothing was saved";
    const QString invoice = db(QStringLiteral("SELECT MAX(ID) FROM SDInvoice"));
    const auto windowsMet = [&] {
        QStringList out;
        for (const Box& b : screen.boxes())
            out << b.title + QStringLiteral(" [") + b.pressed + QStringLiteral("]: ") + b.text;
        return out.join(QLatin1Char('\n')).toStdString();
    };
    ASSERT_TRUE(screen.waitFor([&] { return !m_sink.messages().isEmpty(); })) << "no mail reached the sink; "
                                                                               << windowsMet();
    ASSERT_TRUE(screen.waitFor([&] { return *summaryAnswered; })) << "no mail summary; " << windowsMet();
    screen.forgetPlans();
    ASSERT_TRUE(screen.waitFor([&] { return !QApplication::activeModalWidget(); }));
    EXPECT_TRUE(seen.shown) << "the completion dialog did not show";
    EXPECT_EQ(seen.invoice, Qt::PartiallyChecked) << "the saved invoice is not shown as existing";
    EXPECT_FALSE(seen.invoiceEnabled);
    EXPECT_TRUE(seen.cashEnabledAtFirst);
    const double total = db(QStringLiteral("SELECT TotalAmount FROM SDInvoice WHERE ID = %1").arg(invoice)).toDouble();
    EXPECT_GT(total, 50.0);
    EXPECT_NEAR(number(seen.amount), total, 0.005);

    // The follow-ups, each linked to the invoice.
    const QString consignment = db(QStringLiteral("SELECT IDNextDoc FROM GDocRel WHERE IDPrevDoc = %1 AND "
                                                  "NextDocName = 'SDConsignmD'")
                                       .arg(invoice));
    ASSERT_FALSE(consignment.isEmpty()) << "no consignment note linked to the invoice";
    EXPECT_EQ(db(QStringLiteral("SELECT IDPartner FROM GDocument WHERE ID = %1").arg(consignment)),
              db(QStringLiteral("SELECT IDPartner FROM GDocument WHERE ID = %1").arg(invoice)));
    const QString voucher = db(QStringLiteral("SELECT IDNextDoc FROM GDocRel WHERE IDPrevDoc = %1 AND "
                                              "NextDocName = 'VDCash'")
                                   .arg(invoice));
    ASSERT_FALSE(voucher.isEmpty()) << "no cash receipt linked to the invoice";
    EXPECT_NEAR(db(QStringLiteral("SELECT SUM(Amount) FROM VDVoucherRow WHERE IDVDVoucher = %1 AND IDSourceDoc = %2")
                       .arg(voucher, invoice))
                    .toDouble(),
                50.0, 0.005);
    EXPECT_EQ(db(QStringLiteral("SELECT COUNT(*) FROM GDocRel WHERE IDPrevDoc = %1").arg(invoice)), QStringLiteral("2"));

    // Each is numbered by its document type's series, which moved past it.
    const auto numbered = [](const QString& prefix, int n) -> QString {
        return prefix + QStringLiteral("%1").arg(std::max(1, n), 5, 10, QLatin1Char('0'));
    };
    const QString head = QStringLiteral("SELECT %1 FROM GDocument WHERE ID = %2");
    EXPECT_EQ(db(head.arg(QStringLiteral("DocNo"), consignment)), numbered(QStringLiteral("DN-"), nextNote));
    EXPECT_EQ(db(head.arg(QStringLiteral("DocNo"), voucher)), numbered(QStringLiteral("CI-"), nextCash));
    EXPECT_EQ(db(nextOf.arg(QStringLiteral("DN-"))).toInt(), std::max(1, nextNote) + 1);
    EXPECT_EQ(db(nextOf.arg(QStringLiteral("CI-"))).toInt(), std::max(1, nextCash) + 1);
    // The cash receipt's head says what was paid, as its row does, and no VAT.
    EXPECT_NEAR(db(head.arg(QStringLiteral("TotalAmount"), voucher)).toDouble(), 50.0, 0.005);
    EXPECT_NEAR(db(head.arg(QStringLiteral("TotalAmountBase"), voucher)).toDouble(),
                50.0 * db(head.arg(QStringLiteral("ExchangeRate"), invoice)).toDouble(), 0.005);
    EXPECT_NEAR(db(head.arg(QStringLiteral("VatAmount"), voucher)).toDouble(), 0.0, 0.005);
    // The consignment note carries the invoice's row as entered (A1001, 4),
    // and its head the sum of its rows.
    EXPECT_EQ(db(QStringLiteral("SELECT A.Code || ' ' || CAST(R.Quantity AS INTEGER) FROM DDStoreDRow R, GRArticle A "
                                "WHERE A.ID = R.IDGRArticle AND R.IDGDocument = %1")
                     .arg(consignment)),
              QStringLiteral("A1001 4"));
    EXPECT_NEAR(db(head.arg(QStringLiteral("TotalAmount"), consignment)).toDouble(),
                db(QStringLiteral("SELECT SUM(Amount) FROM DDStoreDRow WHERE IDGDocument = %1").arg(consignment)).toDouble(),
                0.005);
    EXPECT_NEAR(db(head.arg(QStringLiteral("VatAmount"), consignment)).toDouble(), 0.0, 0.005);

    // Three prints, one document each, in the order consignment note,
    // invoice, cash receipt.
    const QString numberOf = QStringLiteral("SELECT DocNo FROM GDocument WHERE ID = %1");
    const QStringList numbers{db(numberOf.arg(consignment)), db(numberOf.arg(invoice)), db(numberOf.arg(voucher))};
    const QStringList files = m_prints->files();
    ASSERT_EQ(files.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const QString text = qeltest::pdfText(files[i]);
        EXPECT_TRUE(text.contains(numbers[i])) << files[i].toStdString() << " lacks " << numbers[i].toStdString()
                                               << ":\n" << text.toStdString();
    }

    // The invoice mailed to the partner with its report.
    const QList<qeltest::SmtpSink::Received> mails = m_sink.messages();
    ASSERT_EQ(mails.size(), 1);
    EXPECT_EQ(mails[0].envelope.value(QStringLiteral("rcpt_tos")).toArray().first().toString(),
              QLatin1String(kPartnerMail));
    const QJsonObject mail = qeltest::readMail(mails[0].data, path(QStringLiteral("mail")));
    const QJsonArray attachments = mail.value(QStringLiteral("attachments")).toArray();
    ASSERT_EQ(attachments.size(), 1);
    EXPECT_TRUE(qeltest::pdfText(attachments[0].toObject().value(QStringLiteral("file")).toString())
                    .contains(numbers[1]));

    screen.forgetPlans();
    // Ctrl+B: the partner's debt is the invoice less the cash.
    QStringList figures;
    screen.handle(QStringLiteral("balance"), [&](QWidget* window) {
        if (window->objectName() == QLatin1String("frmPBalance")) {
            for (QLineEdit* box : window->findChildren<QLineEdit*>())
                figures << box->text();
            Screen::shot(window, QStringLiteral("partner_balance.png"));
        }
        screen.key(Qt::Key_Escape);
    });
    screen.key(Qt::Key_B, Qt::ControlModifier);
    ASSERT_TRUE(screen.waitFor([&] { return !figures.isEmpty(); })) << "Ctrl+B showed no balance";
    const auto shows = [&](double value) {
        for (const QString& f : figures)
            if (!f.trimmed().isEmpty() && std::abs(number(f) - value) < 0.005)
                return true;
        return false;
    };
    EXPECT_TRUE(shows(total)) << "no invoice total among " << figures.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(shows(total - 50)) << "no debt of the invoice less the cash among "
                                   << figures.join(QLatin1Char('|')).toStdString();

    // View > Partner debt: the partner's open invoices, the new one among them.
    const QList<QMdiSubWindow*> before = Screen::subWindows(area());
    ASSERT_TRUE(screen.chooseMenu(mainWindow(), {QStringLiteral("View"), QStringLiteral("Partner debt")}));
    QMdiSubWindow* debt = nullptr;
    ASSERT_TRUE(screen.waitFor([&] { return (debt = newWindow(before)) != nullptr; })) << "no debt list opened";
    QAbstractItemView* list = Screen::views(debt).value(0);
    ASSERT_TRUE(list);
    EXPECT_TRUE(screen.waitFor([&] { return Screen::find(list, numbers[1]).first >= 0; }))
        << "the debt list lacks the invoice";
    EXPECT_EQ(list->model()->rowCount(), 1) << "the list shows documents of other partners";
    Screen::shot(mainWindow(), QStringLiteral("partner_debt.png"));
}

QEL_DATA_BACKENDS(SalesCompletion);

}  // namespace
}  // namespace acctest
