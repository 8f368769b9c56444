/*
 * Runs the modal dialog that settles payment, follow-up documents and prints, with its widgets
 * acting as a view of one state object, m_s. Create prepares that state for a document, showModal
 * sizes, centres and executes the dialog, and Destroy lets go of the document while the instance
 * stays usable. A click changes m_s through the model's functions, then syncFromState copies the
 * state back to the widgets; the paid amount is instead read from its text box when needed.
 * confirm passes state and amounts to a SalesRun and accepts the dialog unless the run was
 * cancelled or failed.
 */
#include "client/sales/salesdialog.h"

#include "client/data/sdobject.h"
#include "client/document/dochooks.h"
#include "client/sales/salesamounts.h"
#include "client/sales/salestexts.h"
#include "platform/error.h"
#include "shared/msgbox.h"
#include "shared/quietchildren.h"
#include "shared/settings.h"
#include "shared/uiglobal.h"
#include "shared/uistrings.h"

#include <utility>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QVBoxLayout>

namespace qel::sales {

namespace {

Qt::CheckState stateOf(int value)
{
    // Any value other than 1 or 2 shows as unchecked.
    return value == 2 ? Qt::PartiallyChecked : value == 1 ? Qt::Checked : Qt::Unchecked;
}

QLineEdit* amountBox(QWidget* parent, bool editable)
{
    auto* box = new QLineEdit(parent);
    box->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    box->setReadOnly(!editable);
    box->setMinimumWidth(90);
    if (!editable) {
        QPalette p = box->palette();
        // Base is the fill colour of a line edit, so a read-only amount blends with the frame
        // instead of inviting input.
        p.setColor(QPalette::Base, p.color(QPalette::Button));
        box->setPalette(p);
    }
    return box;
}

// A three-state box of the dialog with its text and object name.
CycleBox* cycleBox(int text, const char* name, QWidget* parent)
{
    auto* box = new CycleBox(uiText(text), parent);
    box->setObjectName(QLatin1String(name));
    return box;
}

// The pale cyan of a paid amount the user typed.
const QColor kEditedPaid(223, 255, 255);

}  // namespace

SalesDialog::SalesDialog(QWidget* parent) : QDialog(parent)
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setObjectName(QStringLiteral("frmSalesDlg"));
    build();
}

SalesDialog::~SalesDialog()
{
    // The amount paid losing the focus as the dialog goes reports its edit.
    quietChildren(*this);
}

void SalesDialog::build()
{
    setWindowTitle(uiText(salestext::WindowCaption));
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(buildCreateFrame());

    m_frPrint = new QGroupBox(uiText(salestext::PrintFrame), this);
    auto* print = new QGridLayout(m_frPrint);
    m_prnConsig = cycleBox(salestext::PrnConsignment, "chkPrnConsig", m_frPrint);
    m_prnInvoice = cycleBox(salestext::PrnInvoice, "chkPrnInvoice", m_frPrint);
    m_prnCash = cycleBox(salestext::PrnCash, "chkPrnCash", m_frPrint);
    m_prnBank = cycleBox(salestext::PrnBank, "chkPrnBank", m_frPrint);
    // Indexed by ReportSlot, so the order has to match that enum.
    static const char* const kListNames[] = {"cmbFrmConsig", "cmbFrmInvoice", "cmbFrmCash", "cmbFrmBank",
                                             "cmbFrmSendInvoice"};
    for (int slot = 0; slot < ReportSlotCount; ++slot) {
        // The mail row does not exist yet, so its list starts as a child of the dialog and is
        // moved into the row further down.
        m_lists[slot] = new QComboBox(slot == SendInvoiceForm ? static_cast<QWidget*>(this) : m_frPrint);
        m_lists[slot]->setObjectName(QLatin1String(kListNames[slot]));
        m_lists[slot]->setMinimumWidth(180);
        m_lists[slot]->setEnabled(false);
        // activated fires for the user's picks only; fillLists therefore calls reportChosen itself
        // after it selects an entry.
        connect(m_lists[slot], &QComboBox::activated, this, [this, slot] { reportChosen(ReportSlot(slot)); });
    }
    const std::pair<CycleBox*, ReportSlot> printRows[] = {{m_prnConsig, ConsignmentForm},
                                                          {m_prnInvoice, InvoiceForm},
                                                          {m_prnCash, CashForm},
                                                          {m_prnBank, BankForm}};
    int row = 0;
    for (const auto& [box, slot] : printRows) {
        print->addWidget(box, row, 0);
        print->addWidget(m_lists[slot], row, 1);
        ++row;
    }
    print->setColumnStretch(1, 1);
    outer->addWidget(m_frPrint);

    m_mailRow = new QWidget(this);
    auto* mail = new QHBoxLayout(m_mailRow);
    mail->setContentsMargins(0, 0, 0, 0);
    m_sendInvoice = cycleBox(salestext::SendInvoice, "chkSendInvoice", m_mailRow);
    m_lists[SendInvoiceForm]->setParent(m_mailRow);
    mail->addWidget(m_sendInvoice);
    mail->addWidget(m_lists[SendInvoiceForm], 1);
    outer->addWidget(m_mailRow);

    auto* buttons = new QHBoxLayout;
    m_ok = new QPushButton(uiText(salestext::Ok), this);
    m_cancel = new QPushButton(uiText(salestext::Cancel), this);
    m_ok->setObjectName(QStringLiteral("cmdOK"));
    m_cancel->setObjectName(QStringLiteral("cmdCancel"));
    m_ok->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    outer->addLayout(buttons);

    // Needs the boxes, option buttons and push buttons to exist already, since it dereferences
    // them.
    wireControls();

    // The paid box is already connected, so writing to it runs paidChanged; updating keeps this
    // zero from counting as an amount the user typed.
    m_s.updating = true;
    m_txAmount->setText(fixedText(Currency{0}));
    m_txPaid->setText(fixedText(Currency{0}));
    m_s.updating = false;
    QFont bold = m_txCashBack->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() + 1);
    m_txCashBack->setFont(bold);
}

QGroupBox* SalesDialog::buildCreateFrame()
{
    m_frCreate = new QGroupBox(uiText(salestext::CreateFrame), this);
    auto* create = new QGridLayout(m_frCreate);
    m_docConsig = cycleBox(salestext::DocConsignment, "chkDocConsig", m_frCreate);
    m_docInvoice = cycleBox(salestext::DocInvoice, "chkDocInvoice", m_frCreate);
    m_docCash = cycleBox(salestext::DocCash, "chkDocCash", m_frCreate);
    m_docBank = cycleBox(salestext::DocBank, "chkDocBank", m_frCreate);
    m_txAmount = amountBox(m_frCreate, false);
    m_txPrePaid = amountBox(m_frCreate, false);
    m_txPaid = amountBox(m_frCreate, true);
    m_txCashBack = amountBox(m_frCreate, false);
    m_txPaid->setObjectName(QStringLiteral("txPaid"));
    m_txCashBack->setObjectName(QStringLiteral("txCashBack"));
    m_txAmount->setObjectName(QStringLiteral("txAmount"));
    m_txPrePaid->setObjectName(QStringLiteral("txPrePaid"));
    const auto label = [&](int id, QLineEdit* buddy) {
        auto* l = new QLabel(uiText(id), m_frCreate);
        l->setBuddy(buddy);
        return l;
    };
    create->addWidget(m_docConsig, 0, 0);
    create->addWidget(m_docInvoice, 1, 0);
    create->addWidget(m_docCash, 2, 0);
    create->addWidget(m_docBank, 3, 0);
    create->addWidget(label(salestext::TotalAmount, m_txAmount), 0, 1);
    create->addWidget(m_txAmount, 0, 2);
    create->addWidget(label(salestext::PaidAlready, m_txPrePaid), 1, 1);
    create->addWidget(m_txPrePaid, 1, 2);
    m_paidLabel = label(salestext::PaidCash, m_txPaid);
    m_paidLabel->setObjectName(QStringLiteral("lblPaid"));
    create->addWidget(m_paidLabel, 2, 1);
    create->addWidget(m_txPaid, 2, 2);
    create->addWidget(label(salestext::CashBack, m_txCashBack), 3, 1);
    create->addWidget(m_txCashBack, 3, 2);
    auto* options = new QHBoxLayout;
    m_optAdd = new QRadioButton(uiText(salestext::AddPayment), m_frCreate);
    m_optChange = new QRadioButton(uiText(salestext::ChangePayment), m_frCreate);
    m_optAdd->setObjectName(QStringLiteral("optAddPayment"));
    m_optChange->setObjectName(QStringLiteral("optChangePayment"));
    // An auto-exclusive radio button that is checked refuses to be unchecked by setChecked(false).
    // The model decides which option is on, and neither is on in a fresh state, so Qt's own
    // grouping is switched off.
    m_optAdd->setAutoExclusive(false);
    m_optChange->setAutoExclusive(false);
    options->addWidget(m_optAdd);
    options->addWidget(m_optChange);
    options->addStretch();
    create->addLayout(options, 4, 0, 1, 3);
    create->setColumnStretch(1, 1);
    return m_frCreate;
}

void SalesDialog::wireControls()
{
    // The boxes ask the state for their next value, then show it.
    const auto wire = [this](CycleBox* box, std::function<void()> click) {
        // CycleBox does not call Qt's cycle, so a click changes the picture only through
        // syncFromState. The click functions read m_mayCreate through this at click time, so a
        // rights function set after construction counts.
        box->onClick = [this, click = std::move(click)] {
            click();
            syncFromState();
        };
    };
    wire(m_docConsig, [this] { clickDocConsig(m_s, m_mayCreate); });
    wire(m_docInvoice, [this] { clickDocInvoice(m_s, m_mayCreate); });
    wire(m_docBank, [this] { clickDocBank(m_s, m_mayCreate); });
    wire(m_docCash, [this] { clickDocCash(m_s, m_mayCreate); });
    wire(m_prnBank, [this] { clickPrnBank(m_s); });
    wire(m_prnCash, [this] { clickPrnCash(m_s); });
    // This box and the two below just flip: no rule in enableChecks reads their values, so the
    // rules need not run again.
    wire(m_prnConsig, [this] { m_s.prnConsig.value = toggled(m_s.prnConsig.value); });
    wire(m_prnInvoice, [this] { m_s.prnInvoice.value = toggled(m_s.prnInvoice.value); });
    wire(m_sendInvoice, [this] { m_s.sendInvoice.value = toggled(m_s.sendInvoice.value); });

    const auto choose = [this](bool change) {
        if (m_syncing)
            return;
        const QString proposal = change ? chooseChangePayment(m_s) : chooseAddPayment(m_s);
        // An empty proposal means the user has typed an amount, which then stays.
        if (!proposal.isEmpty()) {
            m_s.updating = true;
            m_txPaid->setText(proposal);
            m_s.updating = false;
        }
        // The chosen option enters the cash back, so it is worked out again even where the paid
        // text stays the same.
        paidChanged();
        syncFromState();
    };
    connect(m_optAdd, &QRadioButton::clicked, this, [choose] { choose(false); });
    connect(m_optChange, &QRadioButton::clicked, this, [choose] { choose(true); });
    connect(m_txPaid, &QLineEdit::textChanged, this, [this] { paidChanged(); });
    connect(m_txPaid, &QLineEdit::editingFinished, this, [this] { paidLeft(); });
    connect(m_ok, &QPushButton::clicked, this, [this] { confirm(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { reject(); });
}

void SalesDialog::syncFromState()
{
    // While this is set, choose and reportChosen do not react, so showing the state cannot change
    // it.
    m_syncing = true;
    const auto show = [](CycleBox* w, const Box& b) {
        // setCheckState does not pass through nextCheckState, so onClick is not called from here.
        w->setCheckState(stateOf(b.value));
        w->setEnabled(b.enabled);
    };
    show(m_docConsig, m_s.docConsig);
    show(m_docInvoice, m_s.docInvoice);
    show(m_docCash, m_s.docCash);
    show(m_docBank, m_s.docBank);
    m_paidLabel->setText(uiText(paidCaption(m_s)));
    show(m_prnConsig, m_s.prnConsig);
    show(m_prnInvoice, m_s.prnInvoice);
    show(m_prnCash, m_s.prnCash);
    show(m_prnBank, m_s.prnBank);
    show(m_sendInvoice, m_s.sendInvoice);
    m_optAdd->setChecked(m_s.optAdd);
    m_optChange->setChecked(m_s.optChange);
    m_optAdd->setEnabled(m_s.optAddEnabled);
    m_optChange->setEnabled(m_s.optChangeEnabled);
    // A report list follows the value of its box, not its enabled flag, so a grayed print box (2)
    // would keep its list usable too.
    m_lists[ConsignmentForm]->setEnabled(m_s.prnConsig.value != 0);
    m_lists[InvoiceForm]->setEnabled(m_s.prnInvoice.value != 0);
    m_lists[CashForm]->setEnabled(m_s.prnCash.value != 0);
    m_lists[BankForm]->setEnabled(m_s.prnBank.value != 0);
    m_lists[SendInvoiceForm]->setEnabled(m_s.sendInvoice.value != 0);
    m_syncing = false;
}

void SalesDialog::fillLists(const ReportLists& lists)
{
    for (int slot = 0; slot < ReportSlotCount; ++slot) {
        QComboBox* box = m_lists[slot];
        // Clearing leaves no current entry, and Qt makes the first item added current. If no entry
        // has the remembered ID, the first one is thus selected, and reportChosen below stores its
        // ID in forms.
        box->clear();
        for (const ReportEntry& e : lists.lists[std::size_t(slot)]) {
            box->addItem(e.name, QVariant(e.id));
            if (e.id == m_s.forms[std::size_t(slot)])
                box->setCurrentIndex(box->count() - 1);
        }
        reportChosen(ReportSlot(slot));
    }
}

void SalesDialog::reportChosen(ReportSlot slot)
{
    QComboBox* box = m_lists[slot];
    // An empty list has index -1; the ID in forms then stays as it was.
    if (box->currentIndex() >= 0)
        m_s.forms[slot] = box->currentData().toInt();
    const QString description = m_s.reportDescriptions.value(QString::number(m_s.forms[slot]));
    box->setToolTip(description.isEmpty() ? box->currentText() : box->currentText() + QStringLiteral(" - ") + description);
    // A print box is enabled only with a report ID other than 0, so a new choice can change the
    // boxes and the rules run again. Before checksReady there is nothing to update.
    if (!m_syncing && m_s.checksReady) {
        enableChecks(m_s, m_mayCreate);
        syncFromState();
    }
}

Currency SalesDialog::paidValue() const
{
    // Text that cannot be read as an amount counts as zero, so the cash back can be shown while
    // the user is still typing.
    return readAmount(m_txPaid->text()).value_or(Currency{0});
}

void SalesDialog::paidChanged()
{
    // The first edit colours the box and sets paidEdited, which stops later option changes from
    // replacing the amount. Writes made under updating skip this but still refresh the cash back.
    if (!m_s.updating && !m_s.paidEdited) {
        QPalette p = m_txPaid->palette();
        p.setColor(QPalette::Base, kEditedPaid);
        m_txPaid->setPalette(p);
        m_s.paidEdited = true;
    }
    const Currency back = cashBack(paidValue(), m_s.amount, m_s.prePaid, m_s.optChange);
    const QString shown = fixedText(back);
    if (m_txCashBack->text() != shown)
        m_txCashBack->setText(shown);
}

void SalesDialog::paidLeft()
{
    // Brings the typed text into the fixed format on leaving the box; unreadable text becomes
    // zero. The rewrite runs under updating because it is not an edit by the user.
    const QString shown = fixedText(paidValue());
    if (m_txPaid->text() != shown) {
        m_s.updating = true;
        m_txPaid->setText(shown);
        m_s.updating = false;
    }
}

RunAmounts SalesDialog::amounts() const
{
    RunAmounts a;
    // Kept apart from paidValue: here unreadable text stays an absent amount for the run instead
    // of turning into zero, and the cash back is then zero.
    a.paid = readAmount(m_txPaid->text());
    if (m_s.invoiceExists)
        a.prePaid = m_s.prePaid;
    a.amount = m_s.amount;
    a.cashBack = a.paid ? cashBack(*a.paid, m_s.amount, m_s.prePaid, m_s.optChange) : Currency{0};
    return a;
}

void SalesDialog::showState(const SalesState& state, const ReportLists& lists)
{
    // Create passes m_s itself, which makes this a self-assignment. The lists come next because
    // they select by m_s.forms and may change it, and syncFromState comes last to show the result.
    m_s = state;
    fillLists(lists);
    showAmounts();
    syncFromState();
}

void SalesDialog::showAmounts()
{
    m_s.updating = true;
    m_txAmount->setText(fixedText(m_s.amount));
    // Without an existing invoice the box stays blank, not zero.
    m_txPrePaid->setText(m_s.invoiceExists ? fixedText(m_s.prePaid) : QString());
    m_txPaid->setText(fixedText(minus(m_s.amount, m_s.prePaid)));
    m_txPaid->setPalette(QPalette());
    m_s.updating = false;
    m_s.paidEdited = false;
    // Called directly because setText sends no signal when the text is unchanged, though the
    // amounts behind the cash back may differ. With updating off it also marks the amount as typed
    // and colours it, so flag and palette are reset afterwards.
    paidChanged();
    m_s.paidEdited = false;
    m_txPaid->setPalette(QPalette());
}

bool SalesDialog::Create(const DocObjectPtr& doc)
{
    // Cleared before the checks, so Changed does not report the previous document's result when
    // this call returns false.
    m_changed = false;
    if (!doc || !doc->DataOB())
        return false;
    const ds::CachePtr cache = doc->DataOB()->Data();
    // Only a cache on a row and of one of the six kinds in the model's table gets a dialog; for
    // others the members set below keep their old values.
    if (!ds::isOnRow(cache) || !docKindOf(cache->TypeName()))
        return false;
    m_doc = doc;
    m_document = cache;
    m_serverID = doc->serverID();
    // A function given through setMayCreate beforehand is kept; otherwise the first document
    // accepted supplies it, and later calls keep that one.
    if (!m_mayCreate)
        m_mayCreate = rightsOf(cache);
    const PresetReader preset = [doc](const QString& name) { return docScriptValue(*doc, name); };
    // Taken before the preparation, because optionsRead is set by the time the lists are decided
    // on, at the latest in the handler below.
    const bool first = !m_s.optionsRead;
    Preparation p;
    try {
        p = prepare(m_s, cache, preset, m_mayCreate);
    } catch (...) {
        // What was prepared is shown; the rest of the preparation is passed over.
        reportIgnoredError();
        // The exception may have come at any point, so the flags are put in a usable state:
        // updating off, or typing would not be noticed, and checksReady on, or enableChecks would
        // return at once.
        m_s.updating = false;
        m_s.checksReady = true;
        m_s.optionsRead = true;
        enableChecks(m_s, m_mayCreate);
    }
    if (!first && !p.listsRead) {
        // Later preparations keep the lists and the choices made in them.
        showAmounts();
        syncFromState();
        return true;
    }
    // Reached on the first preparation and whenever the lists were read anew; the combo boxes are
    // then refilled.
    showState(m_s, p.lists);
    return true;
}

void SalesDialog::showModal()
{
    // Qt applies a change of modality only to a hidden window, so a dialog still open is hidden
    // before exec shows it modally.
    hide();
    resizeByFontSize();
    // Over the middle of the main window (the dialog is owned by the sheet,
    // not by the main window).
    if (const QWidget* main = UIGlobal::mainWindow()) {
        // Uses the size just set by resizeByFontSize. With the centre at (960, 540) and a dialog
        // of 400 by 300, the corner goes to (760, 390).
        const QPoint centre = main->mapToGlobal(main->rect().center());
        move(centre - QPoint(width() / 2, height() / 2));
    }
    exec();
}

void SalesDialog::Destroy()
{
    // The dialog outlives the document, so its references are dropped here. The rest of m_s stays,
    // including the remembered boxes and report choices for the next Create.
    m_document.reset();
    m_doc.reset();
    m_printers = PrintControllers{};
    m_s.reportDescriptions.clear();
}

void SalesDialog::resizeByFontSize()
{
    // The program's font (the user's font setting), larger when the user's
    // own size for this dialog asks for more.
    const QFont chosen = QApplication::font(this);
    double wanted = chosen.pointSizeF();
    bool ok = false;
    const double stored = QELSettings::instance().Value(QStringLiteral("SalesDialogFontSize")).toDouble(&ok);
    if (ok && stored > wanted)
        wanted = stored;
    // Set before the size is measured, so a hidden mail row takes no space.
    m_mailRow->setVisible(!m_s.purchase());
    if (qFuzzyCompare(wanted, chosen.pointSizeF())) {
        // Not a font of its own: the dialog follows a later change of the program's font.
        setFont(QFont());
    } else if (!qFuzzyCompare(font().pointSizeF(), wanted)) {
        QFont grown = chosen;
        grown.setPointSizeF(wanted);
        const double factor = wanted / (font().pointSizeF() > 0 ? font().pointSizeF() : wanted);
        // Estimates the size at the new font: going from 9 to 12 points, a hint of 600 by 300
        // becomes about 800 by 400. If that exceeds the main window, the font stays as it is.
        const QSize hint = sizeHint() * factor;
        const QWidget* main = UIGlobal::mainWindow();
        if (!main || (hint.width() <= main->width() && hint.height() <= main->height()))
            setFont(grown);
    }
    // The cash back box has a font of its own and would not take its size from the dialog, so it
    // is derived again here, one point larger.
    QFont bold = font();
    bold.setBold(true);
    bold.setPointSizeF(font().pointSizeF() + 1);
    m_txCashBack->setFont(bold);
    adjustSize();
}

void SalesDialog::confirm()
{
    // A second confirmation during a run is ignored. The guard object below lowers the counter on
    // every way out, including an exception.
    if (m_busy > 0)
        return;
    ++m_busy;
    struct Done {
        int& busy;
        ~Done() { --busy; }
    } done{m_busy};
    SalesRun run(m_s, m_document, m_serverID, m_doc, m_printers);
    // A cancelled run returns silently and leaves the dialog open with its choices.
    m_outcome = run.run(amounts());
    if (m_outcome.cancelled)
        return;
    if (m_outcome.failedText != 0) {
        // Nothing of the run was saved: say which step failed and why, and
        // let the user change the choices.
        QELMsgBox(UIStrings::GetUIString(m_outcome.failedText, {Variant(m_outcome.reason)}),
                  msgstyle::OKOnly | msgstyle::Exclamation, QString());
        return;
    }
    // From here on the run went through. The boxes are remembered only now, so a cancelled or
    // failed attempt leaves no trace in them, and failures of the output are reported without
    // keeping the dialog open.
    m_changed = m_outcome.documentsExist;
    saveChecks(m_s);
    if (!m_outcome.outputFailures.isEmpty())
        QELMsgBox(m_outcome.outputFailures.join(QLatin1Char('\n')), msgstyle::OKOnly | msgstyle::Exclamation,
                  QString());
    accept();
}

void SalesDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // With the whole amount selected, typing replaces the proposal.
    m_txPaid->setFocus();
    m_txPaid->selectAll();
}

void installSalesDialog()
{
    // Each call of the factory makes a new dialog without a parent, owned through the returned
    // unique_ptr.
    setCompletionDialogFactory([] { return std::make_unique<SalesDialog>(); });
}

}  // namespace qel::sales
