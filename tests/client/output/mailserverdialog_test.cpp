// The mail server dialog driven by keys and clicks: what it shows of the
// stored settings, the OK checks (message and focus, nothing written), the
// save with the sealed password, the test mail at the local SMTP sink, and its
// look in every language.
#include "output_fixture.h"

#include "client/output/mailservercommand.h"
#include "client/output/mailserverdialog.h"
#include "client/output/mailtexts.h"
#include "components/mail/passwordbox.h"
#include "shared/msgbox.h"
#include "shared/settings.h"
#include "shared/uistrings.h"
#include "support/look.h"
#include "support/smtp_sink.h"

#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

using namespace qel;
using namespace qel::output;

namespace {

// Fills in and clicks MailServerDialog through its named child widgets, then looks at what reached
// the Mailing options, the settings file, the SMTP sink and the screen. OK is expected to store
// the fields, while the test button must send them without storing. Message boxes are answered by
// a callback that records their text, so a test can check what the user was told; the callback has
// to be removed before whatever it captures goes away.
template <class W>
W* dialogChild(QWidget& d, const char* name)
{
    auto* w = d.findChild<W*>(QLatin1String(name));
    // ASSERT_TRUE cannot be used in a function that returns a value, so a wrong name is reported
    // here and the null pointer still goes back to the caller.
    EXPECT_TRUE(w) << name;
    return w;
}
// The test mail case types "pw" over "wrong" and expects a login, so the shared helper has to
// replace the old text, not add to it.
void typeInto(QWidget& d, const char* name, const QString& text)
{
    outputtest::typeInto(dialogChild<QLineEdit>(d, name), text);
}
void pickSecurity(QWidget& d, mail::Security security)
{
    auto* combo = dialogChild<QComboBox>(d, "cboSecurity");
    combo->setFocus();
    // Home, then down to the entry, as with the keyboard.
    QTest::keyClick(combo, Qt::Key_Home);
    // Entries are found by their data, the enum value as an int, so their order in the list may
    // change. An entry at index 2 takes two Downs after Home. For a value not in the list findData
    // gives -1, no key is pressed and the first entry stays chosen.
    for (int i = 0; i < combo->findData(int(security)); ++i)
        QTest::keyClick(combo, Qt::Key_Down);
}
void press(QWidget& d, const char* name)
{
    auto* button = dialogChild<QPushButton>(d, name);
    QTest::mouseClick(button, Qt::LeftButton);
}

// The base is a template parameter, so its members are dependent names and have to be reached
// through this->.
template <class Base>
class MailServerOf : public Base {
protected:
    void SetUp() override
    {
        Base::SetUp();
        if (this->IsSkipped() || this->HasFatalFailure())
            return;
        m_settings.setUser(QStringLiteral("Admin"));
        // The settings are kept in a file, so a password sealed by an earlier test could otherwise
        // turn up in this one's password field.
        m_settings.Delete(QString::fromLatin1(MailPassword::Key));
        // Answers each box with OK at once, so no test waits for a user, and keeps its text and
        // style for the checks.
        setMsgBoxAnswerer([this](const QString& prompt, int32_t style, const QString&) {
            m_messages << prompt;
            m_styles << style;
            return answer::OK;
        });
    }
    void TearDown() override
    {
        // The callback holds this, so it is taken out before the fixture is torn down.
        setMsgBoxAnswerer({});
        Base::TearDown();
    }

    // The dialog is shown and made the active window because key input and focus depend on it. The
    // caller owns it, and letting the pointer go closes that round of the test.
    std::unique_ptr<MailServerDialog> open()
    {
        auto d = std::make_unique<MailServerDialog>(this->m_admin->QELConnect(), this->m_admin->UserID(), m_settings);
        d->show();
        QApplication::setActiveWindow(d.get());
        return d;
    }
    // The default is an empty text, so an option that was never written reads as empty. The check
    // that nothing was saved rests on this.
    QString option(const char* name)
    {
        return this->m_admin->QELConnect()
            ->ReadOption(this->m_admin->UserID(), QStringLiteral("Mailing"), QString::fromLatin1(name),
                         Variant(QString()))
            .toText();
    }

    QELSettings m_settings;
    QStringList m_messages;
    // Grows in step with m_messages: the style at an index belongs to the text at the same index.
    QList<int32_t> m_styles;
};

using MailServerTest = MailServerOf<outputtest::ReportsTest>;

// The inner block destroys the first dialog, so what the second one shows has to come from storage
// and not from fields still in memory.
TEST_P(MailServerTest, SavesTheSettingsAndSealsThePassword)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    {
        auto d = open();
        typeInto(*d, "txtHost", QStringLiteral("smtp.firma.ee"));
        typeInto(*d, "txtPort", QStringLiteral("465"));
        pickSecurity(*d, mail::Security::Tls);
        typeInto(*d, "txtUser", QStringLiteral("müük"));
        typeInto(*d, "txtPassword", QStringLiteral("Õun-salajane"));
        typeInto(*d, "txtFrom", QStringLiteral("sales@firma.ee"));
        typeInto(*d, "txtFromName", QStringLiteral("Müügiosakond"));
        press(*d, "cmdOK");
        EXPECT_EQ(d->result(), QDialog::Accepted);
        EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join(u'|').toStdString();
    }
    EXPECT_EQ(option("SMTP"), QStringLiteral("smtp.firma.ee"));
    EXPECT_EQ(option("Port"), QStringLiteral("465"));
    EXPECT_EQ(option("Security"), QStringLiteral("TLS"));
    EXPECT_EQ(option("User"), QStringLiteral("müük"));
    EXPECT_EQ(option("FromMail"), QStringLiteral("sales@firma.ee"));
    EXPECT_EQ(option("FromName"), QStringLiteral("Müügiosakond"));
    // The password is looked up in QELSettings, whereas the other fields are read back as Mailing
    // options. The prefix shows that it is held in sealed form.
    const QString sealed = m_settings.Value(QString::fromLatin1(MailPassword::Key));
    EXPECT_TRUE(sealed.startsWith(QStringLiteral("sb1:"))) << sealed.toStdString();
    // Searches the raw bytes of the settings file, so the typed password would be noticed under
    // whatever key it stood.
    QFile file(m_settings.fileName());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains(QStringLiteral("Õun-salajane").toUtf8()));

    // Opened again, it shows what was saved.
    auto again = open();
    EXPECT_EQ(dialogChild<QLineEdit>(*again, "txtHost")->text(), QStringLiteral("smtp.firma.ee"));
    EXPECT_EQ(dialogChild<QComboBox>(*again, "cboSecurity")->currentData().toInt(), int(mail::Security::Tls));
    EXPECT_EQ(dialogChild<QLineEdit>(*again, "txtPassword")->text(), QStringLiteral("Õun-salajane"));
    EXPECT_EQ(dialogChild<QLineEdit>(*again, "txtPassword")->echoMode(), QLineEdit::Password);
    // A child widget counts as visible only while its window is shown, so this check means
    // something only because open() has shown the dialog.
    EXPECT_FALSE(dialogChild<QLabel>(*again, "lblPasswordAgain")->isVisible());
}

TEST_P(MailServerTest, APasswordThatDoesNotOpenIsAskedFor)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    MailPassword stored(m_settings);
    ASSERT_TRUE(stored.store(QStringLiteral("old")));
    // Another installation's key.
    ASSERT_TRUE(QFile::remove(stored.keyFile()));
    // Sealing any text makes a fresh key at the same path, and the result is not needed. The
    // stored "old" stays sealed with the removed key, so the dialog finds a password and a key
    // that do not belong together.
    mail::PasswordBox(stored.keyFile()).seal(QStringLiteral("x"));
    auto d = open();
    EXPECT_TRUE(dialogChild<QLineEdit>(*d, "txtPassword")->text().isEmpty());
    EXPECT_TRUE(dialogChild<QLabel>(*d, "lblPasswordAgain")->isVisible());
    EXPECT_EQ(dialogChild<QLabel>(*d, "lblPasswordAgain")->text(), UIStrings::GetUIString(mailtext::PasswordUnreadable));
}

// One row of the OK check: what is typed into the fields, and the message and focus expected in
// return.
struct OkCheck {
    const char* name;
    const char* host;
    const char* port;
    mail::Security security;
    const char* caFile;
    const char* from;
    int text;
    const char* argument;   // the text's %1
    const char* focus;      // the field that gets the focus
};

// Its parameter is a row of field values, not a data backend, so it cannot share MailServerTest's
// fixture and installs its own message callback.
class MailServerOkCheck : public outputtest::ReportsOf<datatest::DataTest>, public testing::WithParamInterface<OkCheck> {
};

// Most rows type a valid host and spoil another field, so an empty SMTP option at the end shows
// that a refused OK saved nothing, not even the good fields.
TEST_P(MailServerOkCheck, TellsWhatIsWrongAndKeepsTheDialogOpen)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const OkCheck& c = GetParam();
    QELSettings settings;
    QStringList messages;
    // The callback captures local variables by reference and is removed right after the click. No
    // ASSERT may come in between, since its early return would leave the callback pointing at dead
    // locals.
    setMsgBoxAnswerer([&](const QString& prompt, int32_t, const QString&) {
        messages << prompt;
        return answer::OK;
    });
    MailServerDialog d(m_admin->QELConnect(), m_admin->UserID(), settings);
    d.show();
    QApplication::setActiveWindow(&d);
    typeInto(d, "txtHost", QString::fromUtf8(c.host));
    typeInto(d, "txtPort", QString::fromUtf8(c.port));
    pickSecurity(d, c.security);
    typeInto(d, "txtCAFile", QString::fromUtf8(c.caFile));
    typeInto(d, "txtFrom", QString::fromUtf8(c.from));
    press(d, "cmdOK");
    setMsgBoxAnswerer({});
    EXPECT_TRUE(d.isVisible());
    EXPECT_NE(d.result(), QDialog::Accepted);
    // Each row spoils one field, so exactly one message is due. ASSERT is needed because first()
    // must not be called on an empty list.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.first(), UIStrings::GetUIString(c.text, QStringList{QString::fromUtf8(c.argument)}));
    ASSERT_TRUE(QApplication::focusWidget());
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QString::fromLatin1(c.focus));
    // Nothing was written.
    EXPECT_TRUE(m_admin->QELConnect()
                    ->ReadOption(m_admin->UserID(), QStringLiteral("Mailing"), QStringLiteral("SMTP"), Variant(QString()))
                    .toText()
                    .isEmpty());
}

const OkCheck kOkChecks[] = {
    {"NoServer", "", "", mail::Security::StartTls, "", "s@f.ee", mailtext::NoServer, "", "txtHost"},
    {"NotAHostName", "smtp firma.ee", "", mail::Security::StartTls, "", "s@f.ee", mailtext::BadServer,
     "smtp firma.ee", "txtHost"},
    {"AnUrlIsNoHost", "smtp://firma.ee", "", mail::Security::StartTls, "", "s@f.ee", mailtext::BadServer,
     "smtp://firma.ee", "txtHost"},
    {"NotAPort", "smtp.firma.ee", "25x", mail::Security::StartTls, "", "s@f.ee", mailtext::BadServer, "25x",
     "txtPort"},
    {"PortOutOfRange", "smtp.firma.ee", "70000", mail::Security::Tls, "", "s@f.ee", mailtext::BadServer, "70000",
     "txtPort"},
    {"PlainToAnotherMachine", "smtp.firma.ee", "", mail::Security::None, "", "s@f.ee", mailtext::Insecure,
     "smtp.firma.ee", "cboSecurity"},
    {"MissingCAFile", "smtp.firma.ee", "", mail::Security::StartTls, "/nonexistent/ca.pem", "s@f.ee",
     mailserver::NoCAFile, "/nonexistent/ca.pem", "txtCAFile"},
    {"NoSender", "smtp.firma.ee", "", mail::Security::StartTls, "", "", mailserver::NoSender, "", "txtFrom"},
    {"BadSender", "smtp.firma.ee", "", mail::Security::StartTls, "", "sales@firma", mailtext::BadSender, "",
     "txtFrom"},
    {"TwoSenders", "smtp.firma.ee", "", mail::Security::StartTls, "", "a@f.ee; b@f.ee", mailtext::BadSender, "",
     "txtFrom"},
};

// Names each test after its row, so the names must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Fields, MailServerOkCheck, testing::ValuesIn(kOkChecks),
                         [](const testing::TestParamInfo<OkCheck>& info) { return std::string(info.param.name); });

TEST_P(MailServerTest, SendsATestMailToTheSender)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    // Declared before the dialog, so it is still listening when the dialog is destroyed.
    qeltest::SmtpSink sink;
    ASSERT_TRUE(sink.start(qeltest::SmtpSink::Security::StartTls, QStringLiteral("mailer"), QStringLiteral("pw")))
        << sink.error().toStdString();
    // No security is picked here, so the dialog's starting choice has to suit a sink that speaks
    // STARTTLS.
    auto d = open();
    typeInto(*d, "txtHost", QStringLiteral("127.0.0.1"));
    typeInto(*d, "txtPort", QString::number(sink.port()));
    typeInto(*d, "txtUser", QStringLiteral("mailer"));
    typeInto(*d, "txtPassword", QStringLiteral("wrong"));
    // The sink's own certificate is given as the CA file, so that the encrypted connection to it
    // can be verified.
    typeInto(*d, "txtCAFile", sink.certificate());
    typeInto(*d, "txtFrom", QStringLiteral("sales@firma.ee"));

    // A refused login is told in the user's words with the server's.
    press(*d, "cmdTest");
    ASSERT_EQ(m_messages.size(), 1);
    EXPECT_TRUE(m_messages.first().startsWith(UIStrings::GetUIString(mailtext::Auth))) << m_messages.first().toStdString();
    // 535 is the SMTP reply for a failed login, so its presence shows that the server's answer
    // reached the user.
    EXPECT_TRUE(m_messages.first().contains(QStringLiteral("535")));
    // The style packs several choices into one number; the mask leaves only the icon to compare.
    EXPECT_EQ(m_styles.first() & msgstyle::Icon, msgstyle::Exclamation);
    EXPECT_TRUE(sink.messages().isEmpty());

    // Only the password changes and the same dialog goes on. The recorded messages add up, so the
    // second click makes the count two.
    typeInto(*d, "txtPassword", QStringLiteral("pw"));
    press(*d, "cmdTest");
    ASSERT_EQ(m_messages.size(), 2);
    EXPECT_EQ(m_messages.last(), UIStrings::GetUIString(mailserver::TestSent, QStringList{QStringLiteral("sales@firma.ee")}));
    EXPECT_EQ(m_styles.last() & msgstyle::Icon, msgstyle::Information);
    const auto received = sink.messages();
    ASSERT_EQ(received.size(), 1);
    // The envelope holds the address the mail was really delivered to, here the sender itself and
    // nobody else.
    EXPECT_EQ(received.first().envelope.value(QStringLiteral("rcpt_tos")).toArray().toVariantList(),
              QVariantList({QStringLiteral("sales@firma.ee")}));
    // The test sends what the fields hold without saving them.
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(option("SMTP").isEmpty());
}

// The host is written as an option beforehand, so seeing it in the field shows that the command
// opened the dialog with the logged-on user's own settings.
TEST_P(MailServerTest, TheToolsMenuCommandOpensItForTheLoggedOnUser)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    m_admin->QELConnect()->WriteOption(m_admin->UserID(), QStringLiteral("Mailing"), QStringLiteral("SMTP"),
                                       Variant(QStringLiteral("smtp.firma.ee")));
    // The command has to be registered before Execute can find it by name.
    installMailServerCommand();
    // The first function opens the dialog through the command; the second works on it while it is
    // on screen and has to close it with Cancel.
    outputtest::whileShown(
        [] { QELCommands::instance().Execute(QString::fromLatin1(kMailServerCommand)); },
        [](QWidget& d) {
            EXPECT_TRUE(qobject_cast<MailServerDialog*>(&d));
            EXPECT_EQ(dialogChild<QLineEdit>(d, "txtHost")->text(), QStringLiteral("smtp.firma.ee"));
            press(d, "cmdCancel");
            EXPECT_FALSE(d.isVisible());
        });
}

QEL_DATA_BACKENDS(MailServerTest);

class MailServerLook : public qeltest::look::LookOf<outputtest::ReportsLookBase> {};

TEST_P(MailServerLook, TheDialog)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    QELSettings settings;
    settings.setUser(QStringLiteral("Admin"));
    MailPassword stored(settings);
    ASSERT_TRUE(stored.store(QStringLiteral("old")));
    // Unlike in the test above, no new key is made, so the dialog is drawn with a stored password
    // whose key is gone.
    ASSERT_TRUE(QFile::remove(stored.keyFile()));
    MailServerDialog d(m_admin->QELConnect(), m_admin->UserID(), settings);
    look(&d, "mail-server");
    // Takes the unusable password out again so that it does not stay in the settings for later
    // tests.
    settings.Delete(QString::fromLatin1(MailPassword::Key));
}

QEL_LOOK_TEST_SUITE(MailServerLook);

}  // namespace
