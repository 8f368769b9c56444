// Sends to the local SMTP sink: STARTTLS and SMTPS with AUTH, the refusals a
// server gives (wrong login, 4xx, 5xx, untrusted certificate, no STARTTLS), a
// time-out and a cancel, and the message as a mail program reads it.
#include "support/pdf_text.h"
#include "components/mail/qelmail.h"
#include "support/qstring_print.h"
#include "support/smtp_sink.h"

#include <QtCore/QJsonArray>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QPainter>
#include <QtGui/QPdfWriter>

#include <gtest/gtest.h>

using namespace qel::mail;
using qeltest::SmtpSink;

namespace {

// The sink is started with this pair and the client logs in with it. The rows of kRefusals repeat
// both texts as plain literals, so a change here must be made there too: otherwise a row such as
// TemporaryRefusal would stop at the login with 535 and never reach its 451.
const QString kUser = QStringLiteral("mailer");
const QString kPassword = QStringLiteral("Salajane-õun-42");

// Two enums with the same value names meet here: the sink's own and the unqualified Security of
// qel::mail. A value that is neither StartTls nor Tls becomes None.
Security clientSecurity(SmtpSink::Security s)
{
    return s == SmtpSink::Security::StartTls ? Security::StartTls
           : s == SmtpSink::Security::Tls    ? Security::Tls
                                             : Security::None;
}

// googletest builds a new fixture for each test, so no setting or received message passes from one
// test to another. The usual order is startSink(), then the test's own changes to mail, then
// send(), then a look at mail.lastResult() and sink.messages().
class SmtpTest : public testing::Test {
protected:
    // Returns void because ASSERT_TRUE needs that. A failed assertion leaves only this helper, not
    // the test that called it. It also overwrites the address and login settings, so a test makes
    // its changes after this call.
    void startSink(SmtpSink::Security security, bool auth = true)
    {
        ASSERT_TRUE(auth ? sink.start(security, kUser, kPassword) : sink.start(security)) << sink.error().toStdString();
        mail.SmtpHost = QStringLiteral("127.0.0.1");
        mail.SmtpPort = sink.port();
        mail.security = clientSecurity(security);
        // Makes the client trust the sink's certificate. With this cleared, the same TLS
        // connection is expected to fail with SendFailure::Tls.
        mail.CAFile = sink.certificate();
        if (auth) {
            mail.User = kUser;
            mail.Password = kPassword;
        }
        mail.From = QStringLiteral("sales@firma.ee");
        mail.To = QStringLiteral("jaan@tamm.ee");
        mail.Subject = QStringLiteral("Invoice 17");
        mail.Message = QStringLiteral("Hello");
    }

    // Sends, checking that exactly one of the two events came and agrees.
    bool send()
    {
        int good = 0;
        QStringList failed;
        // The slots write to locals of this call by reference. They must be disconnected before it
        // returns, since several tests call send() more than once on the same mail object and a
        // later event would write to locals that are gone.
        auto c1 = QObject::connect(&mail, &QELMail::SendSuccesful, [&] { ++good; });
        auto c2 = QObject::connect(&mail, &QELMail::SendFailed, [&](const QString& why) { failed << why; });
        const bool sent = mail.Send();
        QObject::disconnect(c1);
        QObject::disconnect(c2);
        // One success gives 1 + 0 and one failure 0 + 1. Silence would give 0, and a success
        // followed by a failure 2.
        EXPECT_EQ(good + failed.size(), 1);
        // Callers may use the return value or the events, so both have to tell the same outcome.
        EXPECT_EQ(sent, good == 1);
        if (!failed.isEmpty()) {
            EXPECT_FALSE(failed.first().isEmpty());
        }
        return sent;
    }

    // Members are destroyed in reverse order, so mail goes first, while the sink it talks to still
    // exists.
    SmtpSink sink;
    QELMail mail;
};

TEST_F(SmtpTest, StartTlsWithAuthDeliversTheMessage)
{
    startSink(SmtpSink::Security::StartTls);
    mail.CC = QStringLiteral("copy@firma.ee");
    mail.BCC = QStringLiteral("archive@firma.ee");
    ASSERT_TRUE(send()) << mail.lastResult().detail.toStdString();
    const auto received = sink.messages();
    ASSERT_EQ(received.size(), 1);
    const QJsonObject envelope = received.first().envelope;
    EXPECT_EQ(envelope.value(QStringLiteral("user")).toString(), kUser);
    EXPECT_TRUE(envelope.value(QStringLiteral("tls")).toBool());
    EXPECT_EQ(envelope.value(QStringLiteral("mail_from")).toString(), QStringLiteral("sales@firma.ee"));
    // The comparison is exact, order included: To, then CC, then BCC. The blind copy has to be
    // here, because the envelope is what gets it delivered.
    EXPECT_EQ(envelope.value(QStringLiteral("rcpt_tos")).toArray().toVariantList(),
              QVariantList({QStringLiteral("jaan@tamm.ee"), QStringLiteral("copy@firma.ee"),
                            QStringLiteral("archive@firma.ee")}));
    // The ID that the object reports must be the one that really went out, so that a caller can
    // store it and find the message again.
    EXPECT_TRUE(received.first().data.contains(mail.lastMessageId().toLatin1()));
}

TEST_F(SmtpTest, SmtpsDeliversTheMessage)
{
    startSink(SmtpSink::Security::Tls);
    ASSERT_TRUE(send()) << mail.lastResult().detail.toStdString();
    const auto received = sink.messages();
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received.first().envelope.value(QStringLiteral("user")).toString(), kUser);
}

// One successful send without TLS or login comes first, which proves that the settings work. After
// that only the host changes, so Insecure can come from nothing else.
TEST_F(SmtpTest, PlainSmtpOnlyToThisMachine)
{
    startSink(SmtpSink::Security::None, false);
    ASSERT_TRUE(send()) << mail.lastResult().detail.toStdString();
    EXPECT_EQ(sink.messages().size(), 1);

    // A name that merely begins with "localhost" and an address in a private network both count as
    // other machines.
    for (const char* host : {"smtp.example.com", "10.0.0.1", "localhost.example.com"}) {
        mail.SmtpHost = QString::fromLatin1(host);
        EXPECT_FALSE(send());
        EXPECT_EQ(mail.lastResult().failure, SendFailure::Insecure) << host;
    }
    EXPECT_TRUE(isLoopbackHost(QStringLiteral("localhost")));
    EXPECT_TRUE(isLoopbackHost(QStringLiteral("::1")));
    EXPECT_TRUE(isLoopbackHost(QStringLiteral("127.0.0.1")));
}

// One row of the refusal table. The sink's and the client's security are separate fields, so that
// a row can let them disagree, as ServerWithoutStartTls does.
struct Refusal {
    const char* name;
    SmtpSink::Security sink;
    Security client;
    const char* user;      // nullptr: no AUTH from the client
    const char* password;
    bool trustSink;        // the sink's certificate as CA file
    const char* to;
    SendFailure failure;
    int code;              // the server's answer, 0 when none is expected
};

// SmtpTest already derives from testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second testing::Test base.
class SmtpRefusal : public SmtpTest, public testing::WithParamInterface<Refusal> {};

TEST_P(SmtpRefusal, FailsWithItsReasonAndDeliversNothing)
{
    const Refusal& r = GetParam();
    // The sink asks for a login in every row, as auth keeps its default. The settings that match
    // the sink are made here first and then replaced by the row's; in the other order startSink()
    // would undo the row.
    startSink(r.sink);
    mail.security = r.client;
    mail.User = r.user ? QString::fromUtf8(r.user) : QString();
    mail.Password = r.password ? QString::fromUtf8(r.password) : QString();
    if (!r.trustSink)
        mail.CAFile.clear();
    mail.To = QString::fromLatin1(r.to);
    EXPECT_FALSE(send());
    EXPECT_EQ(mail.lastResult().failure, r.failure) << mail.lastResult().detail.toStdString();
    // With code 0 the failure arises before the server has refused anything by number, so only the
    // kind of failure is compared.
    if (r.code) {
        EXPECT_EQ(mail.lastResult().smtpCode, r.code) << mail.lastResult().detail.toStdString();
        // The server's own answer apart from the mail library's text.
        EXPECT_TRUE(mail.lastResult().serverAnswer.startsWith(QString::number(r.code)))
            << mail.lastResult().serverAnswer.toStdString();
    }
    // The detail is text for people and may end up on a screen or in a log, so the password must
    // not show in it.
    EXPECT_FALSE(mail.lastResult().detail.contains(kPassword));
    EXPECT_TRUE(sink.messages().isEmpty());
}

// The expected kinds follow the server's code: 451 is Temporary, 550 is Refused, and 535 is Auth
// although it is a 5xx as well. 530 counts as Refused, since the client tried no login at all. The
// recipients reply-451 and reply-550 make the sink answer with that number.
const Refusal kRefusals[] = {
    {"WrongPassword", SmtpSink::Security::StartTls, Security::StartTls, "mailer", "wrong", true, "a@b.ee",
     SendFailure::Auth, 535},
    {"UnknownUser", SmtpSink::Security::Tls, Security::Tls, "nobody", "Salajane-õun-42", true, "a@b.ee",
     SendFailure::Auth, 535},
    {"NoLoginWhereOneIsNeeded", SmtpSink::Security::StartTls, Security::StartTls, nullptr, nullptr, true, "a@b.ee",
     SendFailure::Refused, 530},
    {"TemporaryRefusal", SmtpSink::Security::StartTls, Security::StartTls, "mailer", "Salajane-õun-42", true,
     "reply-451@b.ee", SendFailure::Temporary, 451},
    {"PermanentRefusal", SmtpSink::Security::Tls, Security::Tls, "mailer", "Salajane-õun-42", true,
     "reply-550@b.ee", SendFailure::Refused, 550},
    // Certificates are always checked: the sink's own is not trusted
    // without the CA file.
    {"UntrustedCertificate", SmtpSink::Security::StartTls, Security::StartTls, "mailer", "Salajane-õun-42", false,
     "a@b.ee", SendFailure::Tls, 0},
    {"UntrustedCertificateSmtps", SmtpSink::Security::Tls, Security::Tls, "mailer", "Salajane-õun-42", false,
     "a@b.ee", SendFailure::Tls, 0},
    // STARTTLS is required, never skipped when the server does not offer it.
    {"ServerWithoutStartTls", SmtpSink::Security::None, Security::StartTls, nullptr, nullptr, true, "a@b.ee",
     SendFailure::Tls, 0},
};

// The row's name becomes part of the test's name, so it must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Servers, SmtpRefusal, testing::ValuesIn(kRefusals),
                         [](const testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

TEST_F(SmtpTest, AServerThatStopsAnsweringTimesOut)
{
    startSink(SmtpSink::Security::StartTls);
    mail.sendTimeoutSeconds = 2;
    mail.To = QStringLiteral("stall@b.ee");
    EXPECT_FALSE(send());
    EXPECT_EQ(mail.lastResult().failure, SendFailure::Timeout) << mail.lastResult().detail.toStdString();
    EXPECT_TRUE(sink.messages().isEmpty());
}

// Send() returns only when the sending is over, so the timer can fire only if events are handled
// meanwhile. The time limit is left at its default, which must be longer than the 300 ms, or the
// result would be Timeout instead of Cancelled.
TEST_F(SmtpTest, CancelStopsASendWhileTheEventLoopRuns)
{
    startSink(SmtpSink::Security::StartTls);
    mail.To = QStringLiteral("stall@b.ee");
    // The caller's loop runs during the send: a timer there presses Stop.
    QTimer::singleShot(300, &mail, [this] { mail.Cancel(); });
    EXPECT_FALSE(send());
    EXPECT_EQ(mail.lastResult().failure, SendFailure::Cancelled) << mail.lastResult().detail.toStdString();
    EXPECT_TRUE(sink.messages().isEmpty());

    // The next send starts afresh.
    mail.To = QStringLiteral("jaan@tamm.ee");
    // Same object, same sink: a cancel that stayed set would stop this send too.
    EXPECT_TRUE(send()) << mail.lastResult().detail.toStdString();
}

// The four address fields as a user would type them, with the problem expected and the piece of
// text blamed for it. The piece is empty when there is no text to blame, as with a missing sender.
struct MessageProblemCase {
    const char* from;
    const char* to;
    const char* cc;
    const char* bcc;
    MessageProblem problem;
    const char* offending;
};

class SmtpMessageProblem : public SmtpTest, public testing::WithParamInterface<MessageProblemCase> {};

TEST_P(SmtpMessageProblem, IsToldBeforeTheServerIsAsked)
{
    const MessageProblemCase& c = GetParam();
    // No sink: a message that cannot go stops before any connection.
    mail.SmtpHost = QStringLiteral("127.0.0.1");
    // If a connection were tried after all, lastResult() would hold a connection failure, and the
    // check for None at the end would catch it.
    mail.SmtpPort = 1;
    mail.From = QString::fromUtf8(c.from);
    mail.To = QString::fromUtf8(c.to);
    mail.CC = QString::fromUtf8(c.cc);
    mail.BCC = QString::fromUtf8(c.bcc);
    EXPECT_FALSE(send());
    EXPECT_EQ(mail.lastProblem(), c.problem);
    EXPECT_EQ(mail.lastOffending(), QString::fromUtf8(c.offending));
    // Send() gives false here too, but the reason is in lastProblem(). lastResult() speaks only of
    // the sending itself, which never began.
    EXPECT_EQ(mail.lastResult().failure, SendFailure::None);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, SmtpMessageProblem,
    testing::Values(MessageProblemCase{"", "a@b.ee", "", "", MessageProblem::BadSender, ""},
                    MessageProblemCase{"a@b.ee; c@d.ee", "a@b.ee", "", "", MessageProblem::BadSender, "a@b.ee; c@d.ee"},
                    MessageProblemCase{"sales@firma.ee", "", " ; ", "", MessageProblem::NoRecipients, ""},
                    MessageProblemCase{"sales@firma.ee", "a@b.ee; Jaan jaan@x.ee", "", "",
                                       MessageProblem::BadRecipients, "Jaan jaan@x.ee"},
                    MessageProblemCase{"sales@firma.ee", "a@b.ee", "", "oops", MessageProblem::BadRecipients,
                                       "oops"}));

// The sender and recipient are good, so the message check passes and the unset host is what stops
// the send.
TEST_F(SmtpTest, NoServerIsTold)
{
    mail.From = QStringLiteral("sales@firma.ee");
    mail.To = QStringLiteral("jaan@tamm.ee");
    EXPECT_FALSE(send());
    EXPECT_EQ(mail.lastResult().failure, SendFailure::NoServer);
}

TEST(SmtpServer, WrongServerSettingsAreToldWithoutConnecting)
{
    const QStringList to{QStringLiteral("a@b.ee")};
    MailServer server;
    EXPECT_EQ(sendOverSmtp(server, QStringLiteral("s@f.ee"), to, "x").failure, SendFailure::NoServer);
    // The host must be a bare name: a path, a user part, a space or a line break in it is refused.
    for (const char* host : {"smtp.example.com/path", "user@smtp.example.com", "smtp example.com", "a\r\nb"}) {
        server.host = QString::fromLatin1(host);
        EXPECT_EQ(sendOverSmtp(server, QStringLiteral("s@f.ee"), to, "x").failure, SendFailure::BadServer) << host;
    }
    server.host = QStringLiteral("127.0.0.1");
    // Above 65535, the highest TCP port.
    server.port = 70000;
    EXPECT_EQ(sendOverSmtp(server, QStringLiteral("s@f.ee"), to, "x").failure, SendFailure::BadServer);
    // Port 0 is accepted as a setting: the result moves on from BadServer to the empty recipient
    // list.
    server.port = 0;
    EXPECT_EQ(sendOverSmtp(server, QStringLiteral("s@f.ee"), {}, "x").failure, SendFailure::NoRecipients);
}

// Gives the first value of a header, since each name maps to an array. A missing header gives an
// empty string, the same as an empty one. The callers write the names in lower case.
QString header(const QJsonObject& mailRead, const char* name)
{
    const QJsonArray values = mailRead.value(QStringLiteral("headers")).toObject().value(QString::fromLatin1(name)).toArray();
    return values.isEmpty() ? QString() : values.first().toString();
}

TEST_F(SmtpTest, AMailProgramReadsHeadersBodyAndAttachments)
{
    startSink(SmtpSink::Security::StartTls);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("invoice.pdf"));
    {
        // The inner block ends the painter and then the writer, so the PDF is complete on disk
        // before the message is composed.
        QPdfWriter writer(pdf);
        QPainter painter(&writer);
        painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 14));
        painter.drawText(QPointF(200, 400), QStringLiteral("Arve 17 Õunapuu ķirbis"));
    }
    const QString notes = dir.filePath(QStringLiteral("notes.txt"));
    {
        QFile f(notes);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("line one\n");
    }
    mail.From = QStringLiteral("sales@firma.ee");
    mail.FromName = QStringLiteral("Müügiosakond Õun");
    mail.To = QStringLiteral("Līga Bērziņa <liga@piemers.lv>");
    mail.CC = QStringLiteral("\"Tamm, Jüri\" <juri@tamm.ee>");
    mail.BCC = QStringLiteral("secret@firma.ee");
    mail.ReplyTo = QStringLiteral("answers@firma.ee");
    mail.ReadReceipt = true;
    mail.Subject = QStringLiteral("Arve nr 17 – šokolaad ja ķirbji");
    mail.Message = QStringLiteral("<HTML><body>Tere, Līga! Õunad on teel.</body></HTML>");
    mail.Attachments = pdf + u';' + notes;
    // Names pair with the attachments by position. The part after the semicolon is empty, so the
    // second file keeps its own name, notes.txt.
    mail.AttachmentNames = QStringLiteral("Arve Õunapuu 17.pdf;");
    ASSERT_TRUE(send()) << mail.lastResult().detail.toStdString();

    const auto received = sink.messages();
    ASSERT_EQ(received.size(), 1);
    EXPECT_FALSE(received.first().data.contains("secret@")) << "a blind copy in the headers";
    EXPECT_TRUE(received.first().envelope.value(QStringLiteral("rcpt_tos")).toArray().contains(QStringLiteral("secret@firma.ee")));
    // Reads the raw message back and puts the attachments under the given folder; the "file"
    // values used below are paths to them.
    const QJsonObject read = qeltest::readMail(received.first().data, dir.filePath(QStringLiteral("read")));
    ASSERT_FALSE(read.isEmpty());
    EXPECT_TRUE(read.value(QStringLiteral("defects")).toArray().isEmpty()) << received.first().data.constData();
    EXPECT_EQ(header(read, "from"), QStringLiteral("Müügiosakond Õun <sales@firma.ee>"));
    EXPECT_EQ(header(read, "to"), QStringLiteral("Līga Bērziņa <liga@piemers.lv>"));
    EXPECT_EQ(header(read, "cc"), QStringLiteral("\"Tamm, Jüri\" <juri@tamm.ee>"));
    EXPECT_EQ(header(read, "reply-to"), QStringLiteral("answers@firma.ee"));
    EXPECT_EQ(header(read, "subject"), QStringLiteral("Arve nr 17 – šokolaad ja ķirbji"));
    EXPECT_EQ(header(read, "disposition-notification-to"), QStringLiteral("sales@firma.ee"));
    EXPECT_EQ(header(read, "message-id"), mail.lastMessageId());
    EXPECT_FALSE(header(read, "date").isEmpty());
    EXPECT_TRUE(header(read, "bcc").isEmpty());
    EXPECT_EQ(read.value(QStringLiteral("body_type")).toString(), QStringLiteral("text/html"));
    EXPECT_TRUE(read.value(QStringLiteral("body")).toString().contains(QStringLiteral("Tere, Līga! Õunad on teel.")));

    const QJsonArray attachments = read.value(QStringLiteral("attachments")).toArray();
    ASSERT_EQ(attachments.size(), 2);
    const QJsonObject first = attachments.at(0).toObject();
    EXPECT_EQ(first.value(QStringLiteral("filename")).toString(), QStringLiteral("Arve Õunapuu 17.pdf"));
    EXPECT_EQ(first.value(QStringLiteral("content_type")).toString(), QStringLiteral("application/pdf"));
    EXPECT_TRUE(qeltest::pdfText(first.value(QStringLiteral("file")).toString(), false).contains(QStringLiteral("Arve 17 Õunapuu ķirbis")));
    const QJsonObject second = attachments.at(1).toObject();
    EXPECT_EQ(second.value(QStringLiteral("filename")).toString(), QStringLiteral("notes.txt"));
    QFile saved(second.value(QStringLiteral("file")).toString());
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The bytes must come back unchanged: the lone line feed may not turn into CR LF, as it would
    // in body text.
    EXPECT_EQ(saved.readAll(), QByteArray("line one\n"));
}

// Only the domain is converted: õun.ee becomes xn--un-bka.ee while "info" stays. The display name
// has no place in the envelope.
TEST_F(SmtpTest, AnInternationalDomainGoesOnTheWireAsAce)
{
    startSink(SmtpSink::Security::StartTls);
    mail.To = QStringLiteral("Õie <info@õun.ee>");
    ASSERT_TRUE(send()) << mail.lastResult().detail.toStdString();
    const auto received = sink.messages();
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received.first().envelope.value(QStringLiteral("rcpt_tos")).toArray().toVariantList(),
              QVariantList({QStringLiteral("info@xn--un-bka.ee")}));
}

}  // namespace
