/*
 * Lets the user pick one report and the scope of a print, and hands both back through getters. The
 * constructor only builds and connects the controls; Load gives them their texts, fills the report
 * list and switches the choices according to the properties set before. Until Load has run, the
 * report getters answer from the request; afterwards they answer from the list. The radio buttons
 * do not exclude each other by themselves, so changes of choice go through turnOn, which leaves
 * one of them on.
 */
#include "client/output/printalldialog.h"

#include "client/data/sessions.h"
#include "client/output/reportchoice.h"
#include "shared/uistrings.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace qel::output {

namespace {

namespace printids {
constexpr int Caption = 490;      // "QEL 6.6 report selection"
constexpr int Report = 354;       // "Report"
constexpr int Frame = 486;        // "Data selection"
constexpr int Current = 487;
constexpr int Selected = 488;
constexpr int Filter = 399;
constexpr int All = 489;
}  // namespace printids

}  // namespace

PrintAllDialog::PrintAllDialog(QWidget* parent) : AnswerDialog(parent)
{
    m_bug.Register(QStringLiteral("QELPrintAll"));
    setObjectName(QStringLiteral("QELPrintAll"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("LblReport"));
    m_label->hide();
    m_reports = new QComboBox(this);
    m_reports->setObjectName(QStringLiteral("CmbBoxReport"));
    m_frame = new QGroupBox(this);
    m_frame->setObjectName(QStringLiteral("FrmSelect"));
    const auto makeOption = [&](const char* name) {
        auto* o = new QRadioButton(m_frame);
        o->setObjectName(QLatin1String(name));
        // The dialog turns options on and off itself: all of them may be off.
        o->setAutoExclusive(false);
        // clicked comes from the user and not from setChecked, so turnOn does not call itself
        // again. A click on the option that is already on would switch it off, since it is not
        // exclusive; turnOn puts it back on.
        connect(o, &QRadioButton::clicked, this, [this, o] { turnOn(o); });
        return o;
    };
    m_current = makeOption("OptButtCurrent");
    m_selected = makeOption("OptButtSelected");
    m_all = makeOption("OptButtAll");
    m_filter = makeOption("OptButtFilter");
    m_filter->hide();
    m_filters = new QComboBox(this);
    m_filters->setObjectName(QStringLiteral("CmbBoxFilter"));
    m_filters->hide();
    connect(m_filters, &QComboBox::currentIndexChanged, this, &PrintAllDialog::filterChosen);
    auto* options = new QVBoxLayout(m_frame);
    options->addWidget(m_current);
    options->addWidget(m_selected);
    options->addWidget(m_all);
    options->addWidget(m_filter);
    auto* box = new QVBoxLayout(this);
    box->addWidget(m_label);
    box->addWidget(m_reports);
    box->addWidget(m_frame);
    box->addWidget(m_filters);
    const ChooserButtons buttons = frameChooser(this, box, QStringLiteral("CmdOK"), QStringLiteral("CmdCancel"));
    setButtons(buttons.ok, buttons.cancel);
    connect(m_reports, &QComboBox::currentIndexChanged, this,
            [this] { m_reports->setToolTip(m_reports->currentText()); });
}

PrintAllDialog::~PrintAllDialog() = default;

// Gives nullptr for a type outside the four, such as the initial 0, so a caller passing a stored
// type must test the result.
QRadioButton* PrintAllDialog::option(int16_t selectionType) const
{
    switch (selectionType) {
    case selection::Current: return m_current;
    case selection::Selected: return m_selected;
    case selection::Filter: return m_filter;
    case selection::All: return m_all;
    default: return nullptr;
    }
}

int32_t PrintAllDialog::DefaultReportID() const
{
    if (!m_loaded)
        return m_request.reportId;
    // An index of -1 means that no row is selected and gives 0.
    const int at = m_reports->currentIndex();
    return at < 0 ? 0 : m_reports->itemData(at).toInt();
}

QString PrintAllDialog::DefaultReport() const
{
    return m_loaded ? m_reports->currentText() : m_request.reportName;
}

// Before Load no button has been turned on by the dialog, so a type of 4 set by the caller comes
// back as 4 from the stored value.
int16_t PrintAllDialog::SelectionType() const
{
    for (int16_t type : {selection::Current, selection::Selected, selection::Filter, selection::All})
        if (option(type)->isChecked())
            return type;
    return m_selectionType;
}

void PrintAllDialog::turnOn(QRadioButton* on)
{
    for (QRadioButton* o : {m_current, m_selected, m_all, m_filter})
        o->setChecked(o == on);
}

void PrintAllDialog::Load()
{
    Proc p(m_bug, QStringLiteral("QELPrintAll.Form_Load"), Proc::LocalTop);
    p.run([&] {
        // Set before the work, so the getters read the controls from here on and showEvent does
        // not load a second time.
        m_loaded = true;
        setWindowTitle(UIStrings::GetUIString(printids::Caption));
        m_label->setText(UIStrings::GetUIString(printids::Report) + QLatin1Char(':'));
        m_frame->setTitle(UIStrings::GetUIString(printids::Frame));
        okButton()->setText(UIStrings::GetUIString(buttontext::OK));
        cancelButton()->setText(UIStrings::GetUIString(buttontext::Cancel));
        m_current->setText(UIStrings::GetUIString(printids::Current));
        m_selected->setText(UIStrings::GetUIString(printids::Selected));
        m_filter->setText(UIStrings::GetUIString(printids::Filter));
        m_all->setText(UIStrings::GetUIString(printids::All));
        fillReports();
        fitReportList(m_reports, this);
        {
            // Without the blocker, clearing the list could run filterChosen, which changes the
            // option that is on.
            const QSignalBlocker quiet(m_filters);
            m_filters->clear();
        }
        m_filters->setEnabled(false);
        m_filter->setChecked(false);
        m_filter->setEnabled(false);
        const std::pair<QRadioButton*, int16_t> offered[] = {
            {m_current, available::Current}, {m_selected, available::Selected}, {m_all, available::All}};
        for (const auto& [o, bit] : offered) {
            // Each choice has its own bit: 12 is 8 + 4, so current and selected are enabled and
            // all is disabled.
            o->setEnabled((m_availables & bit) != 0);
            if (!o->isEnabled())
                o->setChecked(false);
        }
        // The caller's choice is on even when it cannot be changed (nothing else offered).
        if (QRadioButton* chosen = option(m_selectionType))
            turnOn(chosen);
    });
}

void PrintAllDialog::fillReports()
{
    const QSignalBlocker quiet(m_reports);
    m_reports->clear();
    m_reports->setCurrentIndex(-1);
    const DataGlobalsPtr session = Sessions::item(m_request.serverID);
    if (!session)
        return;
    const std::vector<ReportEntry> reports = readReports(*session, m_request.query(NamedReports::WhenBothGiven),
                                                         m_request.bqStatement, m_request.wqStatement);
    // The list shows a sorted copy; the load order is kept in reports because the choice of the
    // default below depends on it.
    std::vector<ReportEntry> sorted = reports;
    std::stable_sort(sorted.begin(), sorted.end(), [](const ReportEntry& a, const ReportEntry& b) {
        return a.text.compare(b.text, Qt::CaseInsensitive) < 0;
    });
    for (const ReportEntry& r : sorted)
        m_reports->addItem(r.text, r.id);
    // Qt selects the first row added to an empty combo box by itself; this takes that selection
    // back.
    m_reports->setCurrentIndex(-1);
    // Every row is tested; the last one in load order that matches stays selected.
    QString chosen;
    for (const ReportEntry& r : reports)
        if (r.id == m_request.reportId
            || (!m_request.reportName.isEmpty() && r.name.compare(m_request.reportName, Qt::CaseInsensitive) == 0))
            chosen = r.text;
    // With no match the first report loaded is taken, not the first one shown: loaded as "Zeta",
    // "Alpha", the list begins with Alpha but Zeta is selected.
    if (chosen.isEmpty() && !reports.empty())
        chosen = reports.front().text;
    if (!chosen.isEmpty())
        m_reports->setCurrentIndex(m_reports->findText(chosen, Qt::MatchFixedString | Qt::MatchCaseSensitive));
    // The blocker above also silences the connection that keeps the tooltip in step, so it is set
    // here by hand.
    m_reports->setToolTip(m_reports->currentText());
}

// A filter text turns the filter option on; an empty text goes back to the choice the caller set.
void PrintAllDialog::filterChosen()
{
    Proc p(m_bug, QStringLiteral("QELPrintAll.CmbBoxFilter_Click"));
    p.setErrorAction(action::Quiet);
    p.run([&] {
        if (m_filters->currentText().isEmpty()) {
            if (QRadioButton* o = option(m_selectionType))
                turnOn(o);
        } else {
            turnOn(m_filter);
        }
    });
}

void PrintAllDialog::showEvent(QShowEvent* event)
{
    // A caller that already called Load keeps what it set up; showing the dialog again keeps the
    // user's last choices.
    if (!m_loaded)
        Load();
    AnswerDialog::showEvent(event);
    m_reports->setFocus();
}

}  // namespace qel::output
