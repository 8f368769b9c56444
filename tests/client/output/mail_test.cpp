// The mail server settings of a user (database options) with the sealed
// password (the user's settings), and what a user is told of a failed list or
// send.
#include "output_fixture.h"

#include "client/output/mailsettings.h"
#include "client/output/mailtexts.h"
#include "components/mail/passwordbox.h"
#include "shared/settings.h"
#include "shared/uistrings.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtTest/QTest>
#include <QtWidgets/QLineEdit>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace qel;
using namespace qel::output;

namespace {

class MailSettingsTest : public outputtest::ReportsTest {};

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST_P(MailSettingsTest, ThePasswordIsInNeitherTheSettingsFileNorTheDatabase)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    // The password has letters outside ASCII, so the search below goes by its UTF-8 bytes and by
    // their base64 form.
    const QString password = QStringLiteral("Pääsukese-Šifrs-77");
    auto connection = m_admin->QELConnect();
    ASSERT_TRUE(connection);
    const int32_t user = m_admin->UserID();

    MailServerSettings server;
    server.host = QStringLiteral("smtp.firma.ee");
    server.port = QStringLiteral("465");
    server.security = mail::Security::Tls;
    server.user = QStringLiteral("müük@firma.ee");
    server.caFile = QStringLiteral("/etc/ssl/firma-ca.pem");
    server.fromMail = QStringLiteral("sales@firma.ee");
    server.fromName = QStringLiteral("Müük");
    writeMailServer(*connection, user, server);

    QELSettings settings;
    settings.setUser(QStringLiteral("Admin"));
    // The sealed password goes into the settings and the key into a file of its own; both are
    // needed to open it.
    MailPassword stored(settings, m_dir.filePath(QStringLiteral("config/qelmail.key")));
    ASSERT_TRUE(stored.store(password));

    // What is read back.
    const MailServerSettings read = readMailServer(*connection, user);
    EXPECT_EQ(read.host, server.host);
    EXPECT_EQ(read.portNumber(), 465);
    EXPECT_EQ(read.security, mail::Security::Tls);
    EXPECT_EQ(read.user, server.user);
    EXPECT_EQ(read.caFile, server.caFile);
    EXPECT_EQ(read.fromMail, server.fromMail);
    EXPECT_EQ(read.fromName, server.fromName);
    QString opened;
    EXPECT_EQ(MailPassword(settings, stored.keyFile()).load(&opened), MailPassword::State::Opened);
    EXPECT_EQ(opened, password);

    // Neither the settings file nor any option row holds it, plain or as
    // base64; on SQLite not even the file's bytes.
    const QByteArray plain = password.toUtf8();
    const QByteArray settingsFile = fileBytes(settings.fileName());
    // fileBytes gives an empty array for a file it cannot open, and an empty array contains no
    // password, so the absence checks mean something only after this one. The entry name checked
    // next shows in the same way that a password entry did reach this file.
    ASSERT_FALSE(settingsFile.isEmpty());
    EXPECT_TRUE(settingsFile.contains("MailPassword"));
    EXPECT_FALSE(settingsFile.contains(plain));
    EXPECT_FALSE(settingsFile.contains(plain.toBase64()));
    const QString options = rawValue(m_db, QStringLiteral("SELECT Name || '=' || OptValue FROM QELUserOption "
                                                          "UNION ALL SELECT Name || '=' || OptValue FROM QELOption "
                                                          "UNION ALL SELECT Name || '=' || OptValue FROM QELMOption"));
    // The host was written as an option above; finding it here shows that the query reached the
    // written rows, so not finding the password afterwards has meaning.
    EXPECT_TRUE(options.contains(QStringLiteral("smtp.firma.ee")));
    EXPECT_FALSE(options.contains(password));
    EXPECT_FALSE(options.contains(QString::fromLatin1(plain.toBase64())));
    // On SQLite the database name is the path of its file, whose bytes can be searched without a
    // query; a server offers no such file to the test.
    if (!onServer()) {
        EXPECT_FALSE(fileBytes(databaseName(m_db)).contains(plain));
    }

    // The key file is the owner's alone.
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(stored.keyFile()).constData(), &info), 0);
    // The mask keeps the nine permission bits and drops the file type. 0600 lets the owner read
    // and write and nobody else; 0644, for instance, would fail here.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// Follows one stored password through the states of load: None before anything is stored,
// Unreadable while the sealed text has no fitting key, Opened once a password is stored again, and
// None after an empty one is stored.
TEST_P(MailSettingsTest, APasswordThatDoesNotOpenIsAskedAgain)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    QELSettings settings;
    settings.setUser(QStringLiteral("Clerk"));
    const QString key = m_dir.filePath(QStringLiteral("qelmail.key"));
    MailPassword stored(settings, key);
    QString password;
    EXPECT_EQ(stored.load(&password), MailPassword::State::None);
    ASSERT_TRUE(stored.store(QStringLiteral("secret")));

    // The settings copied to another installation: its key is another one.
    ASSERT_TRUE(QFile::remove(key));
    EXPECT_EQ(MailPassword(settings, key).load(&password), MailPassword::State::Unreadable);
    // The call is made for its key file: it leaves a new key where the old one was, and the sealed
    // x is thrown away. A key now exists but is not the one the stored password was sealed with,
    // so load still says Unreadable.
    mail::PasswordBox(key).seal(QStringLiteral("x"));
    EXPECT_EQ(MailPassword(settings, key).load(&password), MailPassword::State::Unreadable);
    EXPECT_TRUE(password.isEmpty());

    // Entered again, it opens; an empty one removes it.
    ASSERT_TRUE(stored.store(QStringLiteral("again")));
    EXPECT_EQ(stored.load(&password), MailPassword::State::Opened);
    EXPECT_EQ(password, QStringLiteral("again"));
    ASSERT_TRUE(stored.store(QString()));
    EXPECT_EQ(stored.load(&password), MailPassword::State::None);
}

// passwordForSending has three outcomes that a caller must keep apart: an empty text when none is
// stored, the password when it opens or is typed, and no value when the question is cancelled. An
// optional holding an empty text still has a value, so the first is not the last.
TEST_P(MailSettingsTest, ASendAsksForAPasswordThatDoesNotOpen)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    QELSettings settings;
    settings.setUser(QStringLiteral("Clerk"));
    const QString key = m_dir.filePath(QStringLiteral("qelmail.key"));
    EXPECT_EQ(passwordForSending(settings, key), QString()) << "none stored: none asked for";
    ASSERT_TRUE(MailPassword(settings, key).store(QStringLiteral("secret")));
    EXPECT_EQ(passwordForSending(settings, key), QStringLiteral("secret"));

    // Another installation's key: the box does not open, the user is asked
    // and the answer is sealed anew.
    ASSERT_TRUE(QFile::remove(key));
    std::optional<QString> answer;
    outputtest::whileShown([&] { answer = passwordForSending(settings, key); },
                           [](QWidget& box) {
                               auto* edit = box.findChild<QLineEdit*>();
                               ASSERT_TRUE(edit);
                               EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
                               outputtest::typeInto(edit, QStringLiteral("new-secret"));
                               QTest::keyClick(edit, Qt::Key_Return);
                           });
    EXPECT_EQ(answer, QStringLiteral("new-secret"));
    QString stored;
    EXPECT_EQ(MailPassword(settings, key).load(&stored), MailPassword::State::Opened);
    EXPECT_EQ(stored, QStringLiteral("new-secret"));

    // Cancelled: nothing.
    ASSERT_TRUE(QFile::remove(key));
    outputtest::whileShown([&] { answer = passwordForSending(settings, key); },
                           [](QWidget& box) { QTest::keyClick(&box, Qt::Key_Escape); });
    // The variable still held the answer from the round before, so an empty optional can only come
    // from the cancelled call.
    EXPECT_EQ(answer, std::nullopt);
}

QEL_DATA_BACKENDS(MailSettingsTest);

// One sender is filled twice. With the port and the user left empty it gets port 0, StartTls and
// no password. With a user set the password is passed on, and the port 25x, which is no number as
// a whole, becomes -1 and not 25.
TEST(MailServerSettings, GoOnTheSender)
{
    MailServerSettings s;
    s.host = QStringLiteral("smtp.firma.ee");
    s.fromMail = QStringLiteral("sales@firma.ee");
    s.fromName = QStringLiteral("Müük");
    s.replyTo = QStringLiteral("answers@firma.ee");
    mail::QELMail sender;
    applyMailServer(sender, s, QStringLiteral("pw"));
    EXPECT_EQ(sender.SmtpHost, s.host);
    EXPECT_EQ(sender.SmtpPort, 0);
    EXPECT_EQ(sender.security, mail::Security::StartTls);
    EXPECT_EQ(sender.From, s.fromMail);
    EXPECT_EQ(sender.FromName, s.fromName);
    EXPECT_EQ(sender.ReplyTo, s.replyTo);
    // No user, no AUTH: the password stays home.
    EXPECT_TRUE(sender.Password.isEmpty());
    s.user = QStringLiteral("u");
    s.port = QStringLiteral("25x");
    applyMailServer(sender, s, QStringLiteral("pw"));
    EXPECT_EQ(sender.Password, QStringLiteral("pw"));
    EXPECT_EQ(sender.SmtpPort, -1);
    // A port that is not one is refused by the send, not replaced by the
    // default.
    sender.To = QStringLiteral("a@b.ee");
    EXPECT_FALSE(sender.Send());
    EXPECT_EQ(sender.lastResult().failure, mail::SendFailure::BadServer);
}

// One kind of failure with the text that should explain it. serverWords says whether detail is
// handed over as the server's own answer, in which case it has to show up in the message.
struct FailureCase {
    mail::SendFailure failure;
    int text;
    const char* detail;
    bool serverWords;
};

class MailFailureText : public testing::TestWithParam<FailureCase> {
protected:
    void SetUp() override { UIStrings::InitUIStrings(); }
};

TEST_P(MailFailureText, NamesTheReason)
{
    const FailureCase& c = GetParam();
    const QString detail = QString::fromUtf8(c.detail);
    // The mail library's own text never reaches the user; the server's
    // answer does, quoted as the server's.
    const QString library = QStringLiteral("Failed sending data to the peer");
    const QString shown = sendProblem(mail::SendResult{c.failure, 0, library, c.serverWords ? detail : QString()});
    const QString reason = UIStrings::GetUIString(c.text, QStringList{library});
    EXPECT_TRUE(shown.startsWith(reason)) << shown.toStdString();
    // For Refused the detail 550 no such user must be in the message but not in the reason, which
    // makes both sides true. For NoServer the detail is empty: a reason contains the empty string
    // too, so the left side is false, and so is the right.
    EXPECT_EQ(shown.contains(detail) && !reason.contains(detail), c.serverWords && !detail.isEmpty())
        << shown.toStdString();
    // Compared with the reason, not simply ruled out, because the reason is itself built with the
    // library text as its argument.
    EXPECT_EQ(shown.contains(library), reason.contains(library)) << shown.toStdString();
}

// GoogleTest wants distinct test names within a suite, and these are made from the text number, so
// two cases with the same text would clash.
INSTANTIATE_TEST_SUITE_P(
    Failures, MailFailureText,
    testing::Values(FailureCase{mail::SendFailure::NoServer, mailtext::NoServer, "", false},
                    FailureCase{mail::SendFailure::BadServer, mailtext::BadServer, "smtp/x", false},
                    FailureCase{mail::SendFailure::Insecure, mailtext::Insecure, "smtp.firma.ee", false},
                    FailureCase{mail::SendFailure::Connect, mailtext::Unreachable, "Could not connect", true},
                    FailureCase{mail::SendFailure::Tls, mailtext::Tls, "certificate verify failed", true},
                    FailureCase{mail::SendFailure::Auth, mailtext::Auth, "535 5.7.8 no", true},
                    FailureCase{mail::SendFailure::Temporary, mailtext::Temporary, "451 later", true},
                    FailureCase{mail::SendFailure::Refused, mailtext::Refused, "550 no such user", true},
                    FailureCase{mail::SendFailure::Timeout, mailtext::Timeout, "timed out", true},
                    FailureCase{mail::SendFailure::Cancelled, mailtext::Stopped, "aborted", false},
                    FailureCase{mail::SendFailure::Other, mailtext::NotSent, "weird", true}),
    [](const testing::TestParamInfo<FailureCase>& info) { return "Text" + std::to_string(info.param.text); });

TEST(MailTexts, AddressListsAndMessagesSayWhatIsWrong)
{
    UIStrings::InitUIStrings();
    EXPECT_TRUE(addressListProblem(mail::parseAddressList(QStringLiteral("a@b.ee"))).isEmpty());
    EXPECT_EQ(addressListProblem(mail::parseAddressList(QStringLiteral(" ; "))),
              UIStrings::GetUIString(mailtext::NoAddress));
    // The first part is fine and the second is not: a name needs angle brackets around the address
    // after it. The message quotes the faulty part, not the whole list.
    const QString bad = addressListProblem(mail::parseAddressList(QStringLiteral("a@b.ee; Jaan jaan@x.ee")));
    EXPECT_EQ(bad, UIStrings::GetUIString(mailtext::NotAnAddress, QStringList{QStringLiteral("Jaan jaan@x.ee")}));
    EXPECT_TRUE(bad.contains(QStringLiteral("Jaan jaan@x.ee")));

    mail::QELMail sender;
    sender.SmtpHost = QStringLiteral("127.0.0.1");
    sender.From = QStringLiteral("not an address");
    sender.To = QStringLiteral("a@b.ee");
    EXPECT_FALSE(sender.Send());
    EXPECT_EQ(sendProblem(sender), UIStrings::GetUIString(mailtext::BadSender));
    // With the sender put right, the same object gets as far as the attachment, and the message
    // names the missing file.
    sender.From = QStringLiteral("s@f.ee");
    sender.Attachments = QStringLiteral("/nonexistent/arve.pdf");
    EXPECT_FALSE(sender.Send());
    EXPECT_TRUE(sendProblem(sender).contains(QStringLiteral("/nonexistent/arve.pdf")));
}

}  // namespace
