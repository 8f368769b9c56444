/*
 * Lets the user edit the mail server settings, try them with a real mail and store them. The
 * constructor builds the controls, gives them their texts and then loads the stored values. From
 * there fields() turns the boxes back into a settings object and check() judges it; both the test
 * mail and OK pass check() first, so boxes that fail it are neither sent with nor stored. The test
 * works on the boxes as they stand and stores nothing. On OK the password and the files folder go
 * to m_settings, the rest is written through the connection for the user.
 */
#include "client/output/mailserverdialog.h"

#include "client/output/mailtexts.h"
#include "components/dataserver/server/connection.h"
#include "shared/filedialogcontrol.h"
#include "shared/msgbox.h"
#include "shared/uistrings.h"

#include <QtCore/QFileInfo>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace qel::output {

namespace {

QLineEdit* lineEdit(QWidget* parent, const char* name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    return edit;
}

// Tells the problem and puts the focus on the field; always false.
bool refuse(QWidget* field, const QString& text)
{
    // An empty text only skips the message; the focus still moves.
    if (!text.isEmpty())
        QELMsgBox(text, msgstyle::Exclamation, UIStrings::GetUIString(mailserver::Caption));
    field->setFocus();
    return false;
}

}  // namespace

MailServerDialog::MailServerDialog(std::shared_ptr<ds::QELConnect> connection, int32_t user, QELSettings& settings,
                                   QWidget* parent)
    : QDialog(parent), m_connection(std::move(connection)), m_user(user), m_settings(settings)
{
    m_bug.Register(QStringLiteral("MailServer"));
    setObjectName(QStringLiteral("MailServer"));
    // CustomizeWindowHint switches off the default window decorations, so just the title and the
    // close button named here are asked for.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    const auto label = [this](const char* name) {
        auto* l = new QLabel(this);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    m_hostLabel = label("lblHost");
    m_host = lineEdit(this, "txtHost");
    m_portLabel = label("lblPort");
    m_port = lineEdit(this, "txtPort");
    m_securityLabel = label("lblSecurity");
    m_security = new QComboBox(this);
    m_security->setObjectName(QStringLiteral("cboSecurity"));
    // showTexts names these items by position, so this order and its indexes 0 to 2 must change
    // together. The item data holds the enum value, by which loadSettings and fields() find the
    // choice.
    for (mail::Security s : {mail::Security::StartTls, mail::Security::Tls, mail::Security::None})
        m_security->addItem(QString(), int(s));
    m_userLabel = label("lblUser");
    m_login = lineEdit(this, "txtUser");
    m_passwordLabel = label("lblPassword");
    m_password = lineEdit(this, "txtPassword");
    m_password->setEchoMode(QLineEdit::Password);
    m_passwordAgain = label("lblPasswordAgain");
    m_passwordAgain->setWordWrap(true);
    // Stays hidden unless loadSettings finds a stored password that cannot be read.
    m_passwordAgain->hide();
    m_caLabel = label("lblCAFile");
    m_caFile = lineEdit(this, "txtCAFile");
    m_caBrowse = new QPushButton(QStringLiteral("..."), this);
    m_caBrowse->setObjectName(QStringLiteral("cmdCAFile"));
    // Push buttons in a dialog are auto-default and would take the Enter key when focused; with
    // this off, Enter goes to OK.
    m_caBrowse->setAutoDefault(false);
    m_filesLabel = label("lblFilesFolder");
    m_filesFolder = lineEdit(this, "txtFilesFolder");
    m_filesBrowse = new QPushButton(QStringLiteral("..."), this);
    m_filesBrowse->setObjectName(QStringLiteral("cmdFilesFolder"));
    m_filesBrowse->setAutoDefault(false);
    m_fromLabel = label("lblFrom");
    m_from = lineEdit(this, "txtFrom");
    m_fromNameLabel = label("lblFromName");
    m_fromName = lineEdit(this, "txtFromName");
    m_test = new QPushButton(this);
    m_test->setObjectName(QStringLiteral("cmdTest"));
    m_test->setAutoDefault(false);
    m_ok = new QPushButton(this);
    m_ok->setObjectName(QStringLiteral("cmdOK"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(this);
    m_cancel->setObjectName(QStringLiteral("cmdCancel"));
    m_cancel->setAutoDefault(false);

    auto* grid = new QGridLayout;
    int row = 0;
    const auto addRow = [&](QLabel* l, QWidget* field) {
        l->setBuddy(field);
        grid->addWidget(l, row, 0);
        grid->addWidget(field, row, 1);
        ++row;
    };
    addRow(m_hostLabel, m_host);
    addRow(m_portLabel, m_port);
    addRow(m_securityLabel, m_security);
    addRow(m_userLabel, m_login);
    addRow(m_passwordLabel, m_password);
    grid->addWidget(m_passwordAgain, row++, 1);
    // Rows with a browse button are laid out by hand, as addRow takes one widget. The label's
    // buddy is the edit box, so its shortcut leads there and not to the button.
    auto* ca = new QHBoxLayout;
    ca->addWidget(m_caFile, 1);
    ca->addWidget(m_caBrowse);
    m_caLabel->setBuddy(m_caFile);
    grid->addWidget(m_caLabel, row, 0);
    grid->addLayout(ca, row++, 1);
    addRow(m_fromLabel, m_from);
    addRow(m_fromNameLabel, m_fromName);
    auto* files = new QHBoxLayout;
    files->addWidget(m_filesFolder, 1);
    files->addWidget(m_filesBrowse);
    m_filesLabel->setBuddy(m_filesFolder);
    grid->addWidget(m_filesLabel, row, 0);
    grid->addLayout(files, row++, 1);
    grid->setColumnStretch(1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_test);
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto* box = new QVBoxLayout(this);
    box->addLayout(grid);
    box->addStretch();
    box->addLayout(buttons);

    // accept is overridden here, so the click, and Enter through the default button, runs the
    // checks and the storing before the dialog closes.
    connect(m_ok, &QPushButton::clicked, this, &MailServerDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &MailServerDialog::reject);
    connect(m_test, &QPushButton::clicked, this, [this] { sendTestMail(); });
    connect(m_caBrowse, &QPushButton::clicked, this, &MailServerDialog::chooseCAFile);
    connect(m_filesBrowse, &QPushButton::clicked, this, &MailServerDialog::chooseFilesFolder);
    // The empty port box shows the default port of the chosen security as a hint; a port typed in
    // is left alone. Connected before loadSettings, so that loading another security updates the
    // hint too.
    connect(m_security, &QComboBox::currentIndexChanged, this, [this] {
        m_port->setPlaceholderText(QString::number(mail::defaultPort(fields().security)));
    });
    showTexts();
    loadSettings();
    // Sized last: the height depends on the texts and on whether loadSettings showed the password
    // note. The width is 70 average characters.
    resize(fontMetrics().averageCharWidth() * 70, sizeHint().height());
}

// The stored settings into the fields (the form's load).
void MailServerDialog::loadSettings()
{
    Proc p(m_bug, QStringLiteral("MailServer.Form_Load"), Proc::LocalTop);
    p.run([&] {
        const MailServerSettings s = readMailServer(*m_connection, m_user);
        m_host->setText(s.host);
        // A stored "0" is shown as an empty box, which lets the default port's hint appear. Shown
        // as "0" it would make check() refuse settings the user never touched.
        m_port->setText(s.port == QLatin1String("0") ? QString() : s.port);
        m_security->setCurrentIndex(m_security->findData(int(s.security)));
        m_login->setText(s.user);
        m_caFile->setText(s.caFile);
        m_from->setText(s.fromMail);
        m_fromName->setText(s.fromName);
        m_filesFolder->setText(scriptFilesFolder(m_settings));
        QString password;
        const MailPassword::State state = MailPassword(m_settings).load(&password);
        // Any state but Opened leaves the box blank; Unreadable also shows the note below it, so
        // the user can tell it from a password that was never stored.
        m_password->setText(state == MailPassword::State::Opened ? password : QString());
        m_passwordAgain->setVisible(state == MailPassword::State::Unreadable);
    });
}

MailServerDialog::~MailServerDialog() = default;

void MailServerDialog::showTexts()
{
    setWindowTitle(UIStrings::GetUIString(mailserver::Caption));
    m_hostLabel->setText(UIStrings::GetUIString(mailserver::Host));
    m_portLabel->setText(UIStrings::GetUIString(mailserver::Port));
    m_securityLabel->setText(UIStrings::GetUIString(mailserver::Security));
    m_userLabel->setText(UIStrings::GetUIString(mailserver::User));
    m_passwordLabel->setText(UIStrings::GetUIString(mailserver::Password));
    m_passwordAgain->setText(UIStrings::GetUIString(mailtext::PasswordUnreadable));
    m_caLabel->setText(UIStrings::GetUIString(mailserver::CAFile));
    m_fromLabel->setText(UIStrings::GetUIString(mailserver::FromMail));
    m_fromNameLabel->setText(UIStrings::GetUIString(mailserver::FromName));
    m_filesLabel->setText(UIStrings::GetUIString(mailtext::FilesFolder));
    // The indexes follow the order in which the constructor added the items.
    m_security->setItemText(0, UIStrings::GetUIString(mailserver::StartTls));
    m_security->setItemText(1, UIStrings::GetUIString(mailserver::Tls));
    m_security->setItemText(2, UIStrings::GetUIString(mailserver::None));
    m_test->setText(UIStrings::GetUIString(mailserver::SendTest));
    m_ok->setText(UIStrings::GetUIString(buttontext::OK));
    m_cancel->setText(UIStrings::GetUIString(buttontext::Cancel));
    // Needed once by hand: adding the first item already selected it, before the constructor
    // connected the signal that updates the hint.
    m_port->setPlaceholderText(QString::number(mail::defaultPort(fields().security)));
}

// Gathers the boxes, trimmed, into a new settings object. replyTo keeps its default here, so
// whoever writes the result must first put in the stored one, as accept() does.
MailServerSettings MailServerDialog::fields() const
{
    MailServerSettings s;
    s.host = m_host->text().trimmed();
    s.port = m_port->text().trimmed();
    // Taken from the item data, not from the index, since the order of the list need not be that
    // of the enum.
    s.security = mail::Security(m_security->currentData().toInt());
    s.user = m_login->text().trimmed();
    s.caFile = m_caFile->text().trimmed();
    s.fromMail = m_from->text().trimmed();
    s.fromName = m_fromName->text().trimmed();
    // The reply address is the mail options' own: kept as it is.
    return s;
}

QString MailServerDialog::password() const
{
    // Not trimmed, unlike the other boxes: blanks can be part of a password.
    return m_password->text();
}

// Tests the boxes one after the other and stops at the first failure, so the user gets one message
// and the focus on the box it is about. The server, port, security and sender must pass; the
// certificate file and the files folder may be blank.
bool MailServerDialog::check()
{
    const MailServerSettings s = fields();
    if (s.host.isEmpty())
        return refuse(m_host, UIStrings::GetUIString(mailtext::NoServer));
    if (!mail::isValidHost(s.host))
        return refuse(m_host, UIStrings::GetUIString(mailtext::BadServer, QStringList{s.host}));
    // The text "0" is refused apart from the negative result of portNumber(); loadSettings shows a
    // stored "0" as blank for this reason.
    if (s.portNumber() < 0 || s.port == QLatin1String("0"))
        return refuse(m_port, UIStrings::GetUIString(mailtext::BadServer, QStringList{s.port}));
    // Without encryption, login and mail would cross the network readable, so this choice is
    // accepted for a loopback host only. The focus goes to the security box, as the host itself
    // passed its check.
    if (s.security == mail::Security::None && !mail::isLoopbackHost(s.host))
        return refuse(m_security, UIStrings::GetUIString(mailtext::Insecure, QStringList{s.host}));
    // isFile() is false for a folder as well as for a missing path, so both are refused.
    if (!s.caFile.isEmpty() && !QFileInfo(s.caFile).isFile())
        return refuse(m_caFile, UIStrings::GetUIString(mailserver::NoCAFile, QStringList{s.caFile}));
    if (s.fromMail.isEmpty())
        return refuse(m_from, UIStrings::GetUIString(mailserver::NoSender));
    if (!mail::QELMail::IsValidAddress(s.fromMail))
        return refuse(m_from, UIStrings::GetUIString(mailtext::BadSender));
    const QString folder = m_filesFolder->text().trimmed();
    // A relative path is refused even if the folder exists, because its meaning would change with
    // the program's current directory.
    if (!folder.isEmpty() && (!QFileInfo(folder).isAbsolute() || !QFileInfo(folder).isDir()))
        return refuse(m_filesFolder, UIStrings::GetUIString(mailtext::NoFilesFolder, QStringList{folder}));
    return true;
}

bool MailServerDialog::sendTestMail()
{
    Proc p(m_bug, QStringLiteral("MailServer.cmdTest_Click"), Proc::LocalTop);
    return p.run(false, [&] {
        if (!check())
            return false;
        const MailServerSettings s = fields();
        mail::QELMail sender;
        // Uses the values in the boxes, so that settings can be tried before OK stores them.
        applyMailServer(sender, s, password());
        // The mail goes to the sender's own address, which check() has just found valid.
        sender.To = s.fromMail;
        sender.Subject = UIStrings::GetUIString(mailserver::TestSubject);
        sender.Message = UIStrings::GetUIString(mailserver::TestMessage);
        // The button is off while Send() runs, so a second click cannot start another test.
        m_test->setEnabled(false);
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        const bool sent = sender.Send();
        // Override cursors stack, so the one set above needs exactly one restore; done before the
        // message box, which would otherwise show the wait cursor.
        QGuiApplication::restoreOverrideCursor();
        m_test->setEnabled(true);
        if (sent)
            QELMsgBox(UIStrings::GetUIString(mailserver::TestSent, QStringList{s.fromMail}), msgstyle::Information,
                      UIStrings::GetUIString(mailserver::Caption));
        else
            QELMsgBox(sendProblem(sender), msgstyle::Exclamation, UIStrings::GetUIString(mailserver::Caption));
        return sent;
    });
}

void MailServerDialog::accept()
{
    Proc p(m_bug, QStringLiteral("MailServer.cmdOK_Click"), Proc::LocalTop);
    p.run([&] {
        // Returning without QDialog::accept() keeps the dialog open with the user's input.
        if (!check())
            return;
        MailServerSettings s = fields();
        // fields() has no reply address; without this line the write would replace the stored one
        // with the default.
        s.replyTo = readMailServer(*m_connection, m_user).replyTo;
        writeMailServer(*m_connection, m_user, s);
        // A blank user name means no login, so an empty password is stored then, whatever the
        // password box holds.
        MailPassword(m_settings).store(s.user.isEmpty() ? QString() : password());
        setScriptFilesFolder(m_settings, m_filesFolder->text());
        // Closes last, so an error in one of the writes above keeps this line from being reached.
        QDialog::accept();
    });
}

void MailServerDialog::chooseCAFile()
{
    Proc p(m_bug, QStringLiteral("MailServer.cmdCAFile_Click"), Proc::LocalTop);
    p.run([&] {
        filedialog::Request request;
        request.kind = filedialog::Kind::OpenFile;
        request.owner = this;
        request.title = UIStrings::GetUIString(mailserver::ChooseCAFile);
        // Starts in the folder of the present file: "/etc/ssl/ca.pem" gives "/etc/ssl".
        request.folder = QFileInfo(m_caFile->text()).absolutePath();
        // Pairs of a name and its patterns, split by "|": the certificate files first, then all
        // files.
        request.nameFilters = filedialog::nameFiltersOf(QStringLiteral("PEM (*.pem;*.crt)|*.pem;*.crt|*.*|*.*"));
        const filedialog::Answer answer = filedialog::chooser()(request);
        // An answer without paths leaves the box as it was; the focus returns to it either way.
        if (!answer.paths.isEmpty())
            m_caFile->setText(answer.paths.first());
        m_caFile->setFocus();
    });
}

void MailServerDialog::chooseFilesFolder()
{
    Proc p(m_bug, QStringLiteral("MailServer.cmdFilesFolder_Click"), Proc::LocalTop);
    p.run([&] {
        filedialog::Request request;
        request.kind = filedialog::Kind::Folder;
        request.owner = this;
        request.title = UIStrings::GetUIString(mailtext::ChooseFilesFolder);
        // Starts at the folder in the box. The choice only fills the box: check() judges it at the
        // next test or OK, and OK stores it.
        request.folder = m_filesFolder->text().trimmed();
        const filedialog::Answer answer = filedialog::chooser()(request);
        if (!answer.paths.isEmpty())
            m_filesFolder->setText(answer.paths.first());
        m_filesFolder->setFocus();
    });
}

}  // namespace qel::output
