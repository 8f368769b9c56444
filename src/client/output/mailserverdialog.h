// MailServerDialog: the user's mail server and sender. Server, port, security
// (STARTTLS, TLS, none for this computer only), user and password for the
// login, a CA file, the sender's address and name. "Send test mail" sends a
// mail to the sender's own address with what the fields hold and tells the
// outcome; OK checks the fields (each failed check tells why and puts the
// focus on its field), writes the options and seals the password
// (mailsettings.h). A stored password that no longer opens leaves the field
// empty with a note asking for it again.
#pragma once

#include "client/output/mailsettings.h"
#include "shared/qelbug.h"

#include <QtWidgets/QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qel::output {

namespace mailserver {
constexpr int Caption = 1665;
constexpr int Host = 1666;
constexpr int Port = 1667;
constexpr int Security = 1668;
constexpr int User = 1669;
constexpr int Password = 1670;
constexpr int CAFile = 1671;
constexpr int StartTls = 1672;
constexpr int Tls = 1673;
constexpr int None = 1674;
constexpr int SendTest = 1675;
constexpr int TestSubject = 1676;
constexpr int TestMessage = 1677;
constexpr int TestSent = 1678;
constexpr int NoCAFile = 1679;
constexpr int ChooseCAFile = 1680;
constexpr int FromMail = 682;        // "Sender mail:"
constexpr int FromName = 684;        // "Sender name:"
constexpr int NoSender = 672;        // "Sender e-mail address not specified"
}  // namespace mailserver

class MailServerDialog : public QDialog {
    Q_OBJECT
public:
    // Reads the user's settings from the connection and the password from
    // the settings (their user's section).
    MailServerDialog(std::shared_ptr<ds::QELConnect> connection, int32_t user, QELSettings& settings,
                     QWidget* parent = nullptr);
    ~MailServerDialog() override;

    // What the fields hold.
    MailServerSettings fields() const;
    QString password() const;

    // Sends the test mail; true when the server took it.
    bool sendTestMail();

    void accept() override;

private:
    void showTexts();
    // The first field that is not right, told to the user and focused;
    // true when all are.
    bool check();
    void chooseCAFile();
    void chooseFilesFolder();
    void loadSettings();

    QELBug m_bug;
    std::shared_ptr<ds::QELConnect> m_connection;
    int32_t m_user;
    QELSettings& m_settings;
    QLabel* m_hostLabel;
    QLineEdit* m_host;
    QLabel* m_portLabel;
    QLineEdit* m_port;
    QLabel* m_securityLabel;
    QComboBox* m_security;
    QLabel* m_userLabel;
    QLineEdit* m_login;
    QLabel* m_passwordLabel;
    QLineEdit* m_password;
    QLabel* m_passwordAgain;
    QLabel* m_caLabel;
    QLineEdit* m_caFile;
    QPushButton* m_caBrowse;
    QLabel* m_filesLabel;
    QLineEdit* m_filesFolder;
    QPushButton* m_filesBrowse;
    QLabel* m_fromLabel;
    QLineEdit* m_from;
    QLabel* m_fromNameLabel;
    QLineEdit* m_fromName;
    QPushButton* m_test;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};

}  // namespace qel::output
