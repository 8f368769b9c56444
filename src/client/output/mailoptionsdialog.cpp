/*
 * Lets the user check and complete the data of a mail; it sends nothing itself. The constructor
 * builds the boxes and restores the kept place, and the first show runs Init, which copies the
 * parameters into the boxes and hides rows flagged as hidden, and then applyMode. OK checks the
 * boxes in turn and stays open at the first problem. OK, Test, Cancel and the close box end in
 * finish, which records the result and the test mode, writes the place and closes. The boxes keep
 * their contents, so they can be read afterwards.
 */
#include "client/output/mailoptionsdialog.h"

#include "components/mail/mailaddress.h"
#include "shared/filedialogcontrol.h"
#include "shared/msgbox.h"
#include "shared/placesetting.h"
#include "shared/screenplace.h"
#include "shared/uistrings.h"

#include <QtCore/QFileInfo>
#include <QtGui/QCloseEvent>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace qel::output {

namespace {

const QString kHidden = QStringLiteral("Hidden");

QLineEdit* lineBox(QWidget* parent, const char* name)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(QLatin1String(name));
    return box;
}

// The one address rule: a list with at least one address and nothing else.
bool addressesOk(const QString& text)
{
    // An empty text fails by this rule, so okClicked tests the optional CC and BCC boxes for being
    // empty first.
    return mail::parseAddressList(text).ok();
}

// Tells the problem (when there is a text) and puts the focus on the box;
// always false.
bool refuse(QWidget* box, int textId, int32_t style = msgstyle::Exclamation)
{
    // Text id 0 means no message: the focus alone shows where something is missing.
    if (textId != 0)
        QELMsgBox(UIStrings::GetUIString(textId), style, UIStrings::GetUIString(mailoptions::Caption));
    box->setFocus();
    return false;
}

}  // namespace

namespace {

// The size for eighty characters and thirty lines, or the place kept when the
// dialog was last hidden, in twips as the settings hold it: put back on a screen.
void putBackKeptPlace(QDialog* dialog)
{
    const QFontMetrics fm = dialog->fontMetrics();
    dialog->resize(fm.averageCharWidth() * 80, fm.height() * 30);
    const auto left = placesetting::read(QStringLiteral("MailLeft"));
    const auto top = placesetting::read(QStringLiteral("MailTop"));
    const auto width = placesetting::read(QStringLiteral("MailWidth"));
    const auto height = placesetting::read(QStringLiteral("MailHeight"));
    // A kept size counts only when both values are there and above zero; otherwise the default
    // size stays. The minimum size hint is the lower bound, so a small kept size cannot squeeze
    // the controls.
    if (width && height && *width > 0 && *height > 0)
        dialog->resize(std::max(*width / TwipsPerPixel, dialog->minimumSizeHint().width()),
                       std::max(*height / TwipsPerPixel, dialog->minimumSizeHint().height()));
    if (left && top)
        screenplace::moveTo(dialog, QPoint(*left, *top) / TwipsPerPixel);
}

}  // namespace

QELMailOptions::QELMailOptions(QWidget* parent) : QDialog(parent)
{
    m_bug.Register(QStringLiteral("QELMailOptions"));
    setObjectName(QStringLiteral("QELMailOptions"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);
    const auto label = [this](const char* name) {
        auto* l = new QLabel(this);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    const auto check = [this](const char* name) {
        auto* c = new QCheckBox(this);
        c->setObjectName(QLatin1String(name));
        return c;
    };
    m_lblFrom = label("lblFrom");
    txtFrom = lineBox(this, "txtFrom");
    m_lblFromName = label("lblFromName");
    txtFromName = lineBox(this, "txtFromName");
    // The configured sender is always the sender: shown, not edited.
    txtFrom->setReadOnly(true);
    txtFromName->setReadOnly(true);
    m_lblTo = label("lblTo");
    txtTo = lineBox(this, "txtTo");
    m_lblCC = label("lblCC");
    txtCC = lineBox(this, "txtCC");
    m_lblBCC = label("lblBCC");
    txtBCC = lineBox(this, "txtBCC");
    m_lblSubject = label("lblSubject");
    txtSubject = lineBox(this, "txtSubject");
    m_lblAttachment = label("lblAttachment");
    txtAttachment = lineBox(this, "txtAttachment");
    m_lblFiles = label("lblFileAttachment");
    lstFiles = new QListWidget(this);
    lstFiles->setObjectName(QStringLiteral("lstFiles"));
    lstFiles->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lstFiles->installEventFilter(this);
    cmdBrowse = new QPushButton(QStringLiteral("..."), this);
    cmdBrowse->setObjectName(QStringLiteral("cmdBrowse"));
    // Without this the button would become the default while it has the focus, and Enter would
    // press it instead of OK.
    cmdBrowse->setAutoDefault(false);
    m_lblMessage = label("lblMessage");
    txtMessage = new QPlainTextEdit(this);
    txtMessage->setObjectName(QStringLiteral("txtMessage"));
    txtMessage->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    chkReadReceipt = check("chkReadReceipt");
    chkSendAll2One = check("chkSendAll2One");
    chkIgnoreReport = check("chkIgnoreReport");
    chkQELMail = check("chkQELMail");
    chkQELMail->setChecked(true);
    chkQELMail->hide();
    cmdOK = new QPushButton(this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton(this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setAutoDefault(false);
    cmdTest = new QPushButton(this);
    cmdTest->setObjectName(QStringLiteral("cmdTest"));
    cmdTest->setAutoDefault(false);

    layOut();

    connect(cmdOK, &QPushButton::clicked, this, &QELMailOptions::okClicked);
    connect(cmdCancel, &QPushButton::clicked, this, [this] { finish(false, false); });
    connect(cmdTest, &QPushButton::clicked, this, &QELMailOptions::testClicked);
    connect(cmdBrowse, &QPushButton::clicked, this, &QELMailOptions::browseClicked);
    connect(chkSendAll2One, &QCheckBox::toggled, this, &QELMailOptions::sendAllToOneChanged);
    showTexts();

    // Comes last because the minimum size hint depends on the layout and the texts.
    putBackKeptPlace(this);
}

// The boxes under their labels, the options below them and the buttons last.
void QELMailOptions::layOut()
{
    auto* grid = new QGridLayout;
    int row = 0;
    const auto addRow = [&](QLabel* l, QWidget* box) {
        // The buddy is more than a keyboard aid: showRow finds a box's label through it.
        l->setBuddy(box);
        grid->addWidget(l, row, 0);
        grid->addWidget(box, row, 1);
        ++row;
    };
    addRow(m_lblFrom, txtFrom);
    addRow(m_lblFromName, txtFromName);
    addRow(m_lblTo, txtTo);
    addRow(m_lblCC, txtCC);
    addRow(m_lblBCC, txtBCC);
    addRow(m_lblSubject, txtSubject);
    addRow(m_lblAttachment, txtAttachment);
    auto* files = new QHBoxLayout;
    files->addWidget(lstFiles, 1);
    files->addWidget(cmdBrowse, 0, Qt::AlignTop);
    m_lblFiles->setBuddy(lstFiles);
    grid->addWidget(m_lblFiles, row, 0, Qt::AlignTop);
    grid->addLayout(files, row++, 1);
    m_lblMessage->setBuddy(txtMessage);
    grid->addWidget(m_lblMessage, row, 0, Qt::AlignTop);
    grid->addWidget(txtMessage, row, 1);
    grid->setRowStretch(row++, 1);
    grid->setColumnStretch(1, 1);
    // Room for four lines: with a font height of 16 and a frame of 1 pixel, 16 * 4 + 2 * 1 = 66
    // pixels.
    lstFiles->setMaximumHeight(lstFiles->fontMetrics().height() * 4 + 2 * lstFiles->frameWidth());
    // Read receipt over report file, all-to-one over the own mailer.
    auto* options = new QGridLayout;
    options->addWidget(chkReadReceipt, 0, 0);
    options->addWidget(chkSendAll2One, 0, 1);
    options->addWidget(chkIgnoreReport, 1, 0);
    options->addWidget(chkQELMail, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdTest);
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    auto* box = new QVBoxLayout(this);
    box->addLayout(grid, 1);
    box->addLayout(options);
    box->addLayout(buttons);
}

QELMailOptions::~QELMailOptions() = default;

void QELMailOptions::showTexts()
{
    setWindowTitle(UIStrings::GetUIString(mailoptions::Caption));
    m_lblFrom->setText(UIStrings::GetUIString(mailoptions::From));
    m_lblFromName->setText(UIStrings::GetUIString(mailoptions::FromName));
    m_lblTo->setText(UIStrings::GetUIString(mailoptions::To));
    m_lblCC->setText(UIStrings::GetUIString(mailoptions::CC));
    m_lblBCC->setText(UIStrings::GetUIString(mailoptions::BCC));
    m_lblSubject->setText(UIStrings::GetUIString(mailoptions::Subject));
    m_lblAttachment->setText(UIStrings::GetUIString(mailoptions::Attachment));
    m_lblFiles->setText(UIStrings::GetUIString(mailoptions::Files));
    m_lblMessage->setText(UIStrings::GetUIString(mailoptions::Message));
    chkReadReceipt->setText(UIStrings::GetUIString(mailoptions::ReadReceipt));
    chkSendAll2One->setText(UIStrings::GetUIString(mailoptions::SendAll2One));
    chkIgnoreReport->setText(UIStrings::GetUIString(mailoptions::IgnoreReport));
    chkQELMail->setText(UIStrings::GetUIString(mailoptions::QELMail));
    cmdOK->setText(UIStrings::GetUIString(buttontext::OK));
    cmdCancel->setText(UIStrings::GetUIString(buttontext::Cancel));
    cmdTest->setText(UIStrings::GetUIString(mailoptions::Test));
}

// Hides or shows a box together with its label. m_lblFiles is handled apart because it is not in
// the loop's list; a box whose label is in neither place changes alone.
void QELMailOptions::showRow(QWidget* box, bool visible)
{
    box->setVisible(visible);
    if (QWidget* l = box == lstFiles ? m_lblFiles : nullptr)
        l->setVisible(visible);
    for (QLabel* l : {m_lblFrom, m_lblFromName, m_lblTo, m_lblCC, m_lblBCC, m_lblSubject, m_lblAttachment})
        if (l->buddy() == box)
            l->setVisible(visible);
}

// Fills the boxes once. m_initialized is set only when there are parameters, so a call made before
// they are set does nothing and a later one still works, while a second run cannot overwrite what
// the user typed.
void QELMailOptions::Init()
{
    Proc p(m_bug, QStringLiteral("QELMailOptions.Init"));
    p.run([&] {
        if (m_initialized || !m_params)
            return;
        m_initialized = true;
        const ds::IQELParamsImpl& params = *m_params;
        const auto hidden = [&](const QString& key) {
            const ds::ParamsPtr item = params.child(key);
            return item && item->flag(kHidden);
        };
        const std::pair<const char*, QLineEdit*> boxes[] = {{"From", txtFrom},       {"FromName", txtFromName},
                                                            {"To", txtTo},           {"CC", txtCC},
                                                            {"BCC", txtBCC},         {"Subject", txtSubject},
                                                            {"Attachment", txtAttachment}};
        // A parameter that does not exist leaves its box as it was and its row visible, so
        // okClicked still checks it.
        for (const auto& [name, box] : boxes) {
            const QString key = QString::fromLatin1(name);
            if (!params.Exists(key))
                continue;
            box->setText(params.text(key));
            showRow(box, !hidden(key));
        }
        if (params.Exists(QStringLiteral("Files"))) {
            lstFiles->clear();
            // "a.pdf; b.pdf;" gives two entries, "a.pdf" and "b.pdf": the empty part after the
            // last semicolon is skipped and the space is trimmed.
            for (const QString& file : params.text(QStringLiteral("Files")).split(u';', Qt::SkipEmptyParts))
                lstFiles->addItem(file.trimmed());
            const bool visible = !hidden(QStringLiteral("Files"));
            showRow(lstFiles, visible);
            cmdBrowse->setVisible(visible);
        }
        if (params.Exists(QStringLiteral("Message")))
            txtMessage->setPlainText(params.text(QStringLiteral("Message")));
        // The TestMode parameter sets the all-to-one box, not bTestMode, which finish sets on
        // closing.
        const std::pair<const char*, QCheckBox*> checks[] = {
            {"ReadReceipt", chkReadReceipt}, {"TestMode", chkSendAll2One}, {"IgnoreReport", chkIgnoreReport}};
        for (const auto& [name, box] : checks) {
            const QString key = QString::fromLatin1(name);
            if (!params.Exists(key))
                continue;
            box->setVisible(!hidden(key));
            box->setChecked(params.flag(key));
        }
    });
}

// Brings the receivers box in line with the all-to-one box. With MultipleRecipients set and the
// box unchecked, To shows the fixed text and is disabled, which makes okClicked skip it; in the
// other three combinations it can be edited.
void QELMailOptions::applyMode()
{
    // One mailer: the receivers box follows the all-to-one box for a run of
    // several receivers; every other box is on.
    const bool toEnabled = chkSendAll2One->isChecked() || !MultipleRecipients;
    if (!toEnabled)
        txtTo->setText(UIStrings::GetUIString(mailoptions::MultipleRecipients));
    txtTo->setEnabled(toEnabled);
    m_lblTo->setEnabled(toEnabled);
    chkQELMail->setChecked(true);
}

// Only the fixed text is cleared, so an address already in the box stays. Without the clearing,
// the enabled box would hold the fixed text and OK would check it as an address.
void QELMailOptions::sendAllToOneChanged()
{
    if (chkSendAll2One->isChecked()) {
        if (txtTo->text() == UIStrings::GetUIString(mailoptions::MultipleRecipients))
            txtTo->clear();
    }
    applyMode();
}

// Joins the list in the form in which Init reads the Files parameter; an empty list gives an empty
// string.
QString QELMailOptions::GetAttachedFiles() const
{
    QStringList files;
    for (int i = 0; i < lstFiles->count(); ++i)
        files << lstFiles->item(i)->text();
    return files.join(u';');
}

// The first show fills the boxes; later shows keep what they hold. applyMode is called here as
// well because Init triggers it only when the all-to-one box changes state. Without parameters
// m_initialized stays false and the next show tries again.
void QELMailOptions::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_initialized) {
        Init();
        applyMode();
    }
}

// Common end of OK, Test, Cancel and the close box. The result, the test mode and the place are
// stored before accept or reject, because those end a modal run and hand control back to the
// caller.
void QELMailOptions::finish(bool result, bool testMode)
{
    m_result = result;
    bTestMode = testMode;
    placesetting::write(QStringLiteral("MailLeft"), x());
    placesetting::write(QStringLiteral("MailTop"), y());
    placesetting::write(QStringLiteral("MailWidth"), width());
    placesetting::write(QStringLiteral("MailHeight"), height());
    if (result)
        accept();
    else
        reject();
}

// The event is ignored so that Qt does not close the window itself; reject, called by finish,
// hides it.
void QELMailOptions::closeEvent(QCloseEvent* event)
{
    // The close box is Cancel; the dialog is only hidden for the caller.
    event->ignore();
    finish(false, false);
}

// Checks subject, sender, CC, BCC and receivers in that order; the first one refused gets the
// focus and the dialog stays open. Hidden rows are passed over, since the user could not correct
// them.
void QELMailOptions::okClicked()
{
    Proc p(m_bug, QStringLiteral("QELMailOptions.cmdOK_Click"), Proc::LocalTop);
    p.run([&] {
        bTestMode = false;
        if (txtSubject->isVisible() && txtSubject->text().trimmed().isEmpty()) {
            refuse(txtSubject, 0);
            return;
        }
        if (txtFrom->isVisible()) {
            const mail::AddressList sender = mail::parseAddressList(txtFrom->text());
            if (txtFrom->text().trimmed().isEmpty()) {
                refuse(txtFrom, 0);
                return;
            }
            // The sender must be exactly one address: a list of two may parse well but is refused
            // by its size.
            if (!sender.ok() || sender.addresses.size() != 1) {
                refuse(txtFrom, mailoptions::BadSender);
                return;
            }
        }
        // CC is optional: an empty box passes, and anything else must be a valid list. BCC follows
        // the same rule.
        if (txtCC->isVisible() && !txtCC->text().trimmed().isEmpty() && !addressesOk(txtCC->text())) {
            refuse(txtCC, mailoptions::BadCC);
            return;
        }
        if (txtBCC->isVisible() && !txtBCC->text().trimmed().isEmpty() && !addressesOk(txtBCC->text())) {
            refuse(txtBCC, mailoptions::BadBCC);
            return;
        }
        // A disabled To box holds the fixed text for several receivers, which is no address, so it
        // is not checked.
        if (txtTo->isEnabled() && txtTo->isVisible()) {
            if (txtTo->text().trimmed().isEmpty()) {
                refuse(txtTo, mailoptions::NoReceiver, msgstyle::OKOnly);
                return;
            }
            if (!addressesOk(txtTo->text())) {
                refuse(txtTo, mailoptions::BadTo);
                return;
            }
        }
        finish(true, false);
    });
}

// Ends with a positive result like OK, but with bTestMode set, so that the two can be told apart.
void QELMailOptions::testClicked()
{
    finish(true, true);
}

void QELMailOptions::browseClicked()
{
    Proc p(m_bug, QStringLiteral("QELMailOptions.cmdBrowse_Click"), Proc::LocalTop);
    p.run([&] {
        filedialog::Request request;
        request.kind = filedialog::Kind::OpenFile;
        request.owner = this;
        request.folder = m_lastFolder;
        request.nameFilters = filedialog::nameFiltersOf(QStringLiteral("All Files (*.*)|*.*"));
        request.multiSelect = true;
        const filedialog::Answer answer = filedialog::chooser()(request);
        // With several files chosen, the folder of the last one becomes the starting folder next
        // time. An answer without paths changes neither the list nor the folder.
        for (const QString& path : answer.paths) {
            lstFiles->addItem(path);
            m_lastFolder = QFileInfo(path).absolutePath();
        }
        lstFiles->setFocus();
    });
}

bool QELMailOptions::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lstFiles && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        // Deleting an item also takes it out of the list widget. The key is consumed even when
        // nothing is selected.
        qDeleteAll(lstFiles->selectedItems());
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace qel::output
