// Sending invoices by e-mail from the sales invoice list as users do it, on
// the demo database (SQLite and PostgreSQL) with a local SMTP server: three
// invoices of two partners marked by their record selectors, File > Send to
// e-mail, the report selection confirmed with "Selected", a field of the
// invoice typed into the subject and OK: each invoice goes to its partner
// with its own report as a PDF and its own subject. "Check receivers" sends
// nothing and counts the addresses; Stop after the first message sends no
// more.
#include "client_fixture.h"

#include "support/pdf_text.h"
#include "support/smtp_sink.h"

#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QTimer>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>

namespace acctest {
namespace {

// Two invoices of Baltic Tools Oy and one of Riverside Renovation AB.
const QStringList kInvoices{QStringLiteral("SI-00007"), QStringLiteral("SI-00008"), QStringLiteral("SI-00009")};

class MassMailFromList : public ClientOnBothBackends {
protected:
    enum class Finish { Send, Check, StopAfterFirst };

    bool logsOnInSetUp() const override { return false; }
    void SetUp() override
    {
        ClientOnBothBackends::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(m_sink.start(qeltest::SmtpSink::Security::None)) << m_sink.error().toStdString();
        // The administrator's mail server: the sink, without a login.
        const QString admin = db(QStringLiteral("SELECT ID FROM QELUser WHERE Name = 'Admin'"));
        const QList<QPair<QString, QString>> options{{QStringLiteral("SMTP"), QStringLiteral("127.0.0.1")},
                                                     {QStringLiteral("Port"), QString::number(m_sink.port())},
                                                     {QStringLiteral("Security"), QStringLiteral("None")},
                                                     {QStringLiteral("FromMail"), QStringLiteral("sales@demo.example")},
                                                     {QStringLiteral("FromName"), QStringLiteral("Demo sales")}};
        for (const auto& [name, value] : options)
            dbExec(QStringLiteral("INSERT INTO QELUserOption (IDQELUser, Category, Name, OptValue) "
                                  "VALUES (%1, 'Mailing', '%2', '%3')")
                       .arg(admin, name, value));
    }
    void TearDown() override
    {
        m_sink.stop();
        ClientOnBothBackends::TearDown();
    }

    // The sales invoice list with the three invoices marked by their record
    // selectors (the first by a click, the others with Ctrl).
    QAbstractItemView* markInvoices()
    {
        QMdiSubWindow* list = openFromNavigator({QStringLiteral("Sales")}, QStringLiteral("Sales invoices (list)"));
        EXPECT_TRUE(list);
        QAbstractItemView* rows = list ? Screen::views(list).value(0) : nullptr;
        EXPECT_TRUE(rows);
        if (!rows)
            return nullptr;
        bool first = true;
        for (const QString& number : kInvoices) {
            const int row = Screen::find(rows, number).first;
            EXPECT_GE(row, 0) << number.toStdString();
            if (row < 0 || !screen.clickSelector(rows, row, first ? Qt::NoModifier : Qt::ControlModifier))
                return nullptr;
            first = false;
        }
        EXPECT_EQ(rows->selectionModel()->selectedRows().size(), 3);
        return rows;
    }

    // File > Send to e-mail with the windows answered as the user does: the
    // report selection with its offer, the mail dialog with the subject
    // typed and OK (or Check receivers), the summary read; the progress
    // window's Stop pressed once the first message is out when asked.
    void sendFromMenu(Finish finish)
    {
        // How many windows come depends on whether the progress window is
        // seen before the mail dialog opens: every one goes to the same hand.
        for (int i = 0; i < 8; ++i)
            screen.handle(QStringLiteral("user"), [this, finish](QWidget* window) { act(window, finish); });
        ASSERT_TRUE(screen.chooseMenu(mainWindow(), {QStringLiteral("File"), QStringLiteral("Send to e-mail")}));
        // Check receivers brings the dialog back after its summary; it is cancelled then.
        const bool summed = screen.waitFor(
            [&] { return !m_summary.isEmpty() && (finish != Finish::Check || m_mailDialogs >= 2); });
        screen.forgetPlans();
        QStringList met;
        for (const Box& box : screen.takeBoxes())
            met << box.title + QStringLiteral(": ") + box.text.left(80);
        QWidget* open = QApplication::activeModalWidget();
        ASSERT_TRUE(summed) << met.join(QStringLiteral(" | ")).toStdString() << " / sent " << m_sink.messages().size()
                            << " / open " << (open ? open->objectName().toStdString() : std::string("none"));
    }

    void act(QWidget* window, Finish finish)
    {
        const QString name = window->objectName();
        if (name == QStringLiteral("QELPrintAll")) {
            for (QRadioButton* option : window->findChildren<QRadioButton*>())
                if (option->isVisible() && option->isEnabled())
                    m_offered += option->text() + (option->isChecked() ? QStringLiteral("* ") : QStringLiteral(" "));
            Screen::shot(window, QStringLiteral("mass_mail_selection.png"));
            press(window, QStringLiteral("OK"));
        } else if (name == QStringLiteral("QELMailOptions")) {
            if (m_mailDialogs++ > 0) {
                // Back after the check, with what the user typed.
                auto* again = window->findChild<QLineEdit*>(QStringLiteral("txtSubject"));
                ASSERT_TRUE(again);
                m_subjectAgain = again->text();
                press(window, QStringLiteral("Cancel"));
                return;
            }
            auto* subject = window->findChild<QLineEdit*>(QStringLiteral("txtSubject"));
            ASSERT_TRUE(subject);
            screen.click(subject);
            screen.key(Qt::Key_A, Qt::ControlModifier);
            screen.key(Qt::Key_Delete);
            screen.type(QStringLiteral("'Invoice ' + DocNo"));
            if (finish == Finish::StopAfterFirst)
                stopOnceAMessageIsOut();
            auto* button = window->findChild<QPushButton*>(finish == Finish::Check ? QStringLiteral("cmdTest")
                                                                                     : QStringLiteral("cmdOK"));
            ASSERT_TRUE(button);
            screen.click(button);
        } else if (name == QStringLiteral("frmMsgBox")) {
            auto* prompt = window->findChild<QLabel*>(QStringLiteral("lblPrompt"));
            const QString text = prompt ? prompt->text().simplified() : QString();
            if (QAbstractButton* yes = Screen::button(window, QStringLiteral("Yes"))) {
                m_questions << text;
                screen.click(yes);
                return;
            }
            m_summary = text;
            press(window, QStringLiteral("OK"));
        } else if (name == QStringLiteral("frmImpMessages")) {
            if (auto* text = window->findChild<QPlainTextEdit*>(QStringLiteral("txtMessages")))
                m_problems = text->toPlainText();
            press(window, QStringLiteral("OK"));
        }
        // The progress window is only watched.
    }

    void press(QWidget* window, const QString& caption)
    {
        QAbstractButton* button = Screen::button(window, caption);
        ASSERT_TRUE(button) << caption.toStdString();
        screen.click(button);
    }

    // Looks at every turn of the program's event loop (the progress window
    // lets it turn before each message) and presses Stop as soon as the
    // server holds a message.
    void stopOnceAMessageIsOut()
    {
        auto* watch = new QTimer(&m_watchOwner);
        watch->setInterval(0);
        QObject::connect(watch, &QTimer::timeout, watch, [this, watch] {
            if (m_sink.messages().isEmpty())
                return;
            watch->stop();
            QWidget* progress = QApplication::activeModalWidget();
            ASSERT_TRUE(progress);
            ASSERT_EQ(progress->objectName(), QStringLiteral("frmProcess"));
            press(progress, QStringLiteral("Cancel"));
        });
        watch->start();
    }

    qeltest::SmtpSink m_sink;
    QObject m_watchOwner;
    QString m_offered;
    QString m_summary;
    QString m_problems;
    QStringList m_questions;
    int m_mailDialogs = 0;
    QString m_subjectAgain;
};

TEST_P(MassMailFromList, ThreeInvoicesGoToTheirPartnersWithTheirOwnReportAndSubject)
{
    ASSERT_NO_FATAL_FAILURE(startAndLogOn());
    ASSERT_TRUE(markInvoices());
    ASSERT_NO_FATAL_FAILURE(sendFromMenu(Finish::Send));
    EXPECT_EQ(m_offered.simplified(), QStringLiteral("Current Selected* All"));

    const auto received = m_sink.messages();
    ASSERT_EQ(received.size(), 3);
    QStringList numbers;
    for (const auto& r : received) {
        const QJsonObject mail = qeltest::readMail(r.data, m_sink.folder());
        const QString subject =
            mail.value(QStringLiteral("headers")).toObject().value(QStringLiteral("subject")).toArray().first().toString();
        ASSERT_TRUE(subject.startsWith(QStringLiteral("Invoice SI-"))) << subject.toStdString();
        const QString number = subject.section(QLatin1Char(' '), 1);
        numbers << number;
        SCOPED_TRACE(number.toStdString());
        const QString partnerMail =
            db(QStringLiteral("SELECT c.E_Mail FROM SDInvoice i JOIN GRCompany c ON c.ID = i.IDPartner WHERE i.DocNo = '%1'")
                   .arg(number));
        EXPECT_EQ(r.envelope.value(QStringLiteral("rcpt_tos")).toArray().toVariantList(), QVariantList({partnerMail}));
        EXPECT_EQ(r.envelope.value(QStringLiteral("mail_from")).toString(), QStringLiteral("sales@demo.example"));
        const QJsonArray files = mail.value(QStringLiteral("attachments")).toArray();
        ASSERT_EQ(files.size(), 1);
        EXPECT_TRUE(files.first().toObject().value(QStringLiteral("filename")).toString().endsWith(QStringLiteral(".pdf")));
        const QString text = qeltest::pdfText(files.first().toObject().value(QStringLiteral("file")).toString());
        for (const QString& other : kInvoices)
            EXPECT_EQ(text.contains(other), other == number) << other.toStdString() << "\n" << text.toStdString();
    }
    numbers.sort();
    EXPECT_EQ(numbers, kInvoices);
    EXPECT_TRUE(m_summary.contains(QStringLiteral("Selected: 3 document(s)"))) << m_summary.toStdString();
    EXPECT_TRUE(m_summary.contains(QStringLiteral("Sent: 3"))) << m_summary.toStdString();
}

TEST_P(MassMailFromList, CheckingTheReceiversSendsNothing)
{
    ASSERT_NO_FATAL_FAILURE(startAndLogOn());
    ASSERT_TRUE(markInvoices());
    ASSERT_NO_FATAL_FAILURE(sendFromMenu(Finish::Check));
    EXPECT_TRUE(m_sink.messages().isEmpty());
    EXPECT_TRUE(m_summary.contains(QStringLiteral("Correct: 3"))) << m_summary.toStdString();
    // The dialog stayed for the user, as he left it.
    EXPECT_EQ(m_mailDialogs, 2);
    EXPECT_EQ(m_subjectAgain, QStringLiteral("'Invoice ' + DocNo"));
}

TEST_P(MassMailFromList, StopAfterTheFirstMessageSendsNoMore)
{
    ASSERT_NO_FATAL_FAILURE(startAndLogOn());
    ASSERT_TRUE(markInvoices());
    ASSERT_NO_FATAL_FAILURE(sendFromMenu(Finish::StopAfterFirst));
    EXPECT_EQ(m_questions, QStringList{QStringLiteral("Cancel computation?")});
    EXPECT_EQ(m_sink.messages().size(), 1);
    EXPECT_TRUE(m_summary.contains(QStringLiteral("Sent: 1"))) << m_summary.toStdString();
}

// The partner of the first two invoices marked in its own window (Companies
// list, its row opened, "No documents by mail" set to Yes, Ctrl+S): the
// mailing skips its invoices and counts them as forbidden, with the reason
// in the problem list; the other partner's invoice goes out.
TEST_P(MassMailFromList, APartnerMarkedNotToBeMailedGetsNothingAndIsCountedAsForbidden)
{
    ASSERT_NO_FATAL_FAILURE(startAndLogOn());
    const QString partner = db(QStringLiteral("SELECT c.Name FROM SDInvoice i JOIN GRCompany c ON c.ID = i.IDPartner "
                                              "WHERE i.DocNo = '%1'")
                                   .arg(kInvoices.first()));
    ASSERT_FALSE(partner.isEmpty());
    QMdiSubWindow* companies = openFromNavigator({QStringLiteral("Registers")}, QStringLiteral("Companies (list)"));
    ASSERT_TRUE(companies);
    QAbstractItemView* rows = Screen::views(companies).value(0);
    ASSERT_TRUE(rows);
    ASSERT_TRUE(screen.waitFor([&] { return Screen::find(rows, partner).first >= 0; })) << partner.toStdString();
    const auto [row, column] = Screen::find(rows, partner);
    ASSERT_TRUE(screen.clickCell(rows, 0, column));
    ASSERT_TRUE(screen.arrowTo(rows, row, column));
    const QList<QMdiSubWindow*> before = Screen::subWindows(area());
    ASSERT_TRUE(screen.doubleClickCell(rows, row, column));
    QMdiSubWindow* card = newWindow(before);
    ASSERT_TRUE(card);
    QAbstractItemView* head = headerOf(card);
    ASSERT_TRUE(head);
    ASSERT_TRUE(screen.waitFor([&] { return field(head, QStringLiteral("Name")) == partner; }));
    ASSERT_EQ(field(head, QStringLiteral("No documents by mail")), QStringLiteral("No"));
    ASSERT_TRUE(tabTo(head, QStringLiteral("No documents by mail")));
    screen.type(QStringLiteral("Yes"));
    screen.key(Qt::Key_Return);
    ASSERT_TRUE(screen.waitFor([&] { return field(head, QStringLiteral("No documents by mail")) == QStringLiteral("Yes"); }));
    screen.key(Qt::Key_S, Qt::ControlModifier);
    const std::vector<Box> saved = screen.takeBoxes();
    ASSERT_TRUE(saved.empty()) << saved.front().text.toStdString();
    EXPECT_EQ(db(QStringLiteral("SELECT CASE WHEN NotMailDocuments THEN 1 ELSE 0 END FROM GRCompany WHERE Name = '%1'")
                     .arg(partner)),
              QStringLiteral("1"));

    ASSERT_TRUE(markInvoices());
    ASSERT_NO_FATAL_FAILURE(sendFromMenu(Finish::Send));
    const auto received = m_sink.messages();
    ASSERT_EQ(received.size(), 1);
    const QString other = db(QStringLiteral("SELECT MIN(c.E_Mail) FROM SDInvoice i JOIN GRCompany c ON c.ID = i.IDPartner "
                                            "WHERE i.DocNo IN ('%1') AND c.Name <> '%2'")
                                 .arg(kInvoices.join(QStringLiteral("','")), partner));
    EXPECT_EQ(received.first().envelope.value(QStringLiteral("rcpt_tos")).toArray().first().toString(), other);
    EXPECT_TRUE(m_summary.contains(QStringLiteral("Sent: 1"))) << m_summary.toStdString();
    EXPECT_TRUE(m_summary.contains(QStringLiteral("Sending document is forbidden: 2"))) << m_summary.toStdString();
    EXPECT_TRUE(m_problems.contains(QStringLiteral("(") + partner + QStringLiteral("): Sending document via e-mail is forbidden")))
        << m_problems.toStdString();
}

QEL_DATA_BACKENDS(MassMailFromList);

}  // namespace
}  // namespace acctest
