/*
 * Builds the about, support and change-password dialogs. For the support box, the contacts are
 * first read from the user's settings with the built-in ones as fallback, and the box then shows
 * them and derives its remote-help button from them. Clicks on its address labels come back
 * through the box's event filter, which opens the label's text. The password box only collects
 * input: it returns the three texts and leaves checking and changing to its caller.
 */
#include "client/shell/dialogs/helpboxes.h"

#include "client/shell/shellservices.h"
#include "client/shell/shelltexts.h"
#include "components/dataserver/server/connection.h"
#include "shared/textutil.h"
#include "shared/uistrings.h"

#include <QtCore/QEvent>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace qel {

namespace {

// Texts of the boxes.
namespace boxtext {
constexpr int AboutVersion = 754;
constexpr int AboutUser = 755;
constexpr int AboutDatabase = 756;
constexpr int AboutCaption = 757;
constexpr int SupportVersion = 758;
constexpr int SupportUser = 759;
constexpr int SupportDatabase = 760;
constexpr int SupportCaption = 761;
constexpr int Phones = 762;
constexpr int HomePage = 763;
constexpr int Mail = 764;
constexpr int Company = 765;
constexpr int RemoteDesktop = 766;
constexpr int ChangePassword = 592;
}  // namespace boxtext

const QString kSupportCategory = QStringLiteral("UserSupport");
// Kept in lower case, but matched without regard to case and anywhere in the company name.
const QString kMakerName = QStringLiteral("kovare");
const QString kMakerRemoteHelpPage = QStringLiteral("https://www.kovare.example/remote-help");

QString ui(int id)
{
    return UIStrings::GetUIString(id);
}

// Plain text format matters because the values come from settings and database names: markup in
// them is shown as typed and not rendered. Selecting with the mouse lets the user copy a version
// or a phone number.
QLabel* plainLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

}  // namespace

// ---------------------------------------------------------------- contacts

SupportContacts SupportContacts::maker()
{
    SupportContacts c;
    c.company = QStringLiteral("Kovare");
    c.phone = QStringLiteral("+372 600 0000");
    c.web = QStringLiteral("https://www.kovare.example");
    c.mail = QStringLiteral("support@kovare.example");
    return c;
}

SupportContacts SupportContacts::read(ds::QELConnect& connection, int32_t userId)
{
    // A setting that is not stored reads as an empty string, so a missing one and a blank one are
    // handled alike below.
    const auto setting = [&](const char* name) {
        return connection.ReadOption(userId, kSupportCategory, QString::fromLatin1(name), Variant(QString()))
            .toText();
    };
    const SupportContacts defaults = maker();
    SupportContacts c;
    c.mail = setting("e_mail").trimmed();
    c.web = setting("wwwaddr").trimmed();
    c.phone = setting("phone").trimmed();
    c.company = setting("GRCompany").trimmed();
    // Has no fallback here, since an empty value carries meaning: remoteHelpAddress decides on it
    // together with makerSupport.
    c.remoteHelp = setting("RDesktop").trimmed();
    if (c.mail.isEmpty())
        c.mail = defaults.mail;
    if (c.web.isEmpty())
        c.web = defaults.web;
    if (c.phone.isEmpty())
        c.phone = defaults.phone;
    if (c.company.isEmpty())
        c.company = defaults.company;
    // Must follow the fallback above: with no company stored, the built-in name has been filled in
    // by now and the flag becomes true. A setting naming another company leaves it false, even if
    // phone or mail were filled in from the defaults.
    c.makerSupport = c.company.contains(kMakerName, Qt::CaseInsensitive);
    return c;
}

// Works only on the stored fields, so the caller can use the answer both to enable the button and
// as its target. An empty setting leads to the help page or to nothing, depending on makerSupport;
// a filled one must pass addressToOpen.
std::optional<QUrl> SupportContacts::remoteHelpAddress() const
{
    const QString command = remoteHelp.trimmed();
    if (command.isEmpty())
        return makerSupport ? std::optional<QUrl>(QUrl(kMakerRemoteHelpPage)) : std::nullopt;
    const std::optional<QUrl> url = addressToOpen(command);
    // A mail address may be openable elsewhere in the box, but it is no target for remote help, so
    // it disables the button just as an unusable text does.
    if (!url || url->scheme() == QLatin1String("mailto"))
        return std::nullopt;
    return url;
}

// ---------------------------------------------------------------- the boxes

InfoBox::InfoBox(QWidget* parent) : QDialog(parent)
{
    // Wide enough that a usual database name stays on one line.
    setMinimumWidth(340);
    // Takes the question-mark button off the title bar, as the boxes offer no context help.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setModal(true);
}

std::unique_ptr<InfoBox> InfoBox::about(const AboutFacts& facts, QWidget* parent)
{
    // The constructor is private, so std::make_unique cannot reach it. The widgets created below
    // get the box as parent and are deleted with it; the caller owns the box, and a parent passed
    // in does not change that until it is itself destroyed.
    std::unique_ptr<InfoBox> box(new InfoBox(parent));
    box->setObjectName(QStringLiteral("frmAbout"));
    box->setWindowTitle(ui(boxtext::AboutCaption).trimmed());
    auto* layout = new QVBoxLayout(box.get());
    auto* name = plainLabel(QStringLiteral("QEL 6.6"), box.get());
    QFont big = name->font();
    // Scales the font the label already has, so a 10 point default becomes 17 points and follows
    // the user's settings.
    big.setPointSizeF(big.pointSizeF() * 1.7);
    big.setBold(true);
    name->setFont(big);
    layout->addWidget(name);
    box->m_version = plainLabel(ui(boxtext::AboutVersion) + text::VersionText(), box.get());
    box->m_user = plainLabel(ui(boxtext::AboutUser) + facts.user, box.get());
    box->m_database = plainLabel(
        ui(boxtext::AboutDatabase) + facts.database + (facts.onServer ? QStringLiteral(" (SQL)") : QString()), box.get());
    // A long database name breaks into several lines here and does not stretch the box.
    box->m_database->setWordWrap(true);
    layout->addWidget(box->m_version);
    layout->addWidget(box->m_user);
    layout->addWidget(box->m_database);
    auto* buttons = new QDialogButtonBox(box.get());
    buttons->addButton(ui(buttontext::OK), QDialogButtonBox::AcceptRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, box.get(), &QDialog::accept);
    layout->addWidget(buttons, 0, Qt::AlignCenter);
    return box;
}

std::unique_ptr<InfoBox> InfoBox::support(const AboutFacts& facts, const QString& databaseVersion,
                                          const SupportContacts& contacts, QWidget* parent)
{
    std::unique_ptr<InfoBox> box(new InfoBox(parent));
    // A plain pointer for use as parent and as connection context; ownership stays with the
    // unique_ptr that is returned at the end.
    InfoBox* b = box.get();
    b->setObjectName(QStringLiteral("frmSupport"));
    b->setWindowTitle(ui(boxtext::SupportCaption).trimmed());
    auto* layout = new QVBoxLayout(b);
    b->m_version = plainLabel(QStringLiteral("QEL ") + ui(boxtext::SupportVersion) + text::VersionText(), b);
    b->m_user = plainLabel(ui(boxtext::SupportUser) + facts.user, b);
    b->m_database = plainLabel(ui(boxtext::SupportDatabase) + facts.database + QStringLiteral(" (") + databaseVersion
                                   + QLatin1Char(')'),
                               b);
    b->m_database->setWordWrap(true);
    layout->addWidget(b->m_version);
    layout->addWidget(b->m_user);
    layout->addWidget(b->m_database);

    auto* grid = new QGridLayout;
    grid->setContentsMargins(12, 8, 0, 8);
    // One contact line: the object name under which contact() finds the value label, the caption's
    // text number, the value, and whether a click opens it.
    struct Row {
        const char* name;
        int caption;
        QString value;
        bool address;
    };
    const Row rows[] = {
        {"lblCompanyName", boxtext::Company, contacts.company, false},
        {"lblSysPhoneNum", boxtext::Phones, contacts.phone, false},
        {"lblSysWebURL", boxtext::HomePage, contacts.web, true},
        {"lblSysMailURL", boxtext::Mail, contacts.mail, true},
    };
    int r = 0;
    for (const Row& row : rows) {
        grid->addWidget(plainLabel(ui(row.caption), b), r, 0);
        auto* value = plainLabel(row.value, b);
        value->setObjectName(QString::fromLatin1(row.name));
        QFont f = value->font();
        if (row.address) {
            f.setUnderline(true);
            value->setStyleSheet(QStringLiteral("color: blue"));
            value->setCursor(Qt::PointingHandCursor);
            // Replaces the selectable flag set by plainLabel, so a click on an address acts as a
            // link and does not start a text selection.
            value->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
            // A click opens the address (an e-mail address as a new message).
            value->installEventFilter(b);
        } else {
            f.setBold(true);
        }
        // The font was changed in a copy, so it has to be set back on the label once either branch
        // is done.
        value->setFont(f);
        grid->addWidget(value, r, 1);
        ++r;
    }
    layout->addLayout(grid);

    auto* buttons = new QHBoxLayout;
    b->m_remoteHelp = new QPushButton(ui(boxtext::RemoteDesktop), b);
    b->m_remoteHelp->setObjectName(QStringLiteral("cmdRDesktop"));
    const std::optional<QUrl> remote = contacts.remoteHelpAddress();
    b->m_remoteHelp->setEnabled(remote.has_value());
    // The address is captured by value, because the local optional is gone by the time the button
    // is clicked. Without an address nothing is connected and the button stays disabled.
    if (remote)
        QObject::connect(b->m_remoteHelp, &QPushButton::clicked, b,
                         [address = remote->toString()] { OpenURL(address); });
    auto* ok = new QPushButton(ui(buttontext::OK), b);
    // Makes Enter close the box and not start remote help.
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, b, &QDialog::accept);
    buttons->addWidget(b->m_remoteHelp);
    buttons->addStretch();
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    return box;
}

QLabel* InfoBox::contact(const QString& name) const
{
    // Searches the child widgets by object name, so renaming a row in the support box breaks its
    // lookup; an unknown name gives nullptr.
    return findChild<QLabel*>(name);
}

// Receives events of the address labels only, since the filter is installed on no other widget.
// The displayed text is itself the address, so the label must show exactly what is to be opened.
// Answering true ends the handling of the release; other events go on to QDialog.
bool InfoBox::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        if (auto* label = qobject_cast<QLabel*>(watched)) {
            OpenURL(label->text());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------- password

PasswordBox::PasswordBox(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PasswordBox"));
    setWindowTitle(ui(boxtext::ChangePassword));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    // Adds one masked input line to the form and returns it; the form stacks the rows in the order
    // of the calls.
    const auto field = [&](ShellTextId label) {
        auto* box = new QLineEdit(this);
        box->setEchoMode(QLineEdit::Password);
        box->setMinimumWidth(200);
        form->addRow(ShellText(label), box);
        return box;
    };
    m_current = field(ShellTextId::CurrentPassword);
    m_new = field(ShellTextId::NewPassword);
    m_again = field(ShellTextId::NewPasswordAgain);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(ui(buttontext::OK), QDialogButtonBox::AcceptRole);
    buttons->addButton(ui(buttontext::Cancel), QDialogButtonBox::RejectRole);
    // Both buttons merely end the dialog with a result code. The inputs live on in the box, so
    // entry() can be read after it closes.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

PasswordEntry PasswordBox::entry() const
{
    // The order must match the fields of PasswordEntry: current, new, repeated. The texts are
    // passed on untrimmed, as blanks may belong to a password.
    return {m_current->text(), m_new->text(), m_again->text()};
}

}  // namespace qel
