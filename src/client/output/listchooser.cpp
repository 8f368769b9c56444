/*
 * Runs a dialog with one drop-down list whose entries come from GRFilter rows, the type's reports
 * or the caller. Showing it calls fill, which branches on the mode; the fill methods gather pairs
 * of text and id, putEntries sorts them into the list and select picks one. A change of entry
 * reaches selected, which stores the id in the modes that have one. The outputs return the preset
 * value until fill has begun and the list's text from then on. While reports are listed the print
 * commands are disabled, until closed enables them from OK, Cancel or the destructor.
 */
#include "client/output/listchooser.h"

#include "client/data/sessions.h"
#include "client/document/docsupport.h"
#include "client/output/reportchoice.h"
#include "components/dataserver/cache/record_cache.h"
#include "shared/commands.h"
#include "shared/textutil.h"
#include "shared/uistrings.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace qel::output {

namespace {

namespace chooserids {
constexpr int Caption = 423;            // "Change Report"
constexpr int Report = 354;             // "Report"
constexpr int NewDataByOld = 546;       // "(New data by old)"
constexpr int NewAmountByOld = 547;     // "(New amount by old)"
constexpr int NewAmountByQuantity = 548;
constexpr int NewCreditByOld = 550;     // "(New credit by old)"
}  // namespace chooserids

// The print commands wait while the report is being chosen.
const QStringList kPrintCommands{QStringLiteral("cmdFilePreview"), QStringLiteral("cmdFilePrint"),
                                 QStringLiteral("cmdFilePrintFast")};

constexpr int kSavedFilters = 0;   // GRFilter.FilterType of saved filters
constexpr int kDefaultSets = 1;    // of default-data sets
constexpr int kSavedOrders = 2;    // of saved orders

bool inList(const QString& type, std::initializer_list<const char*> names)
{
    return std::any_of(names.begin(), names.end(),
                       [&](const char* n) { return type.compare(QLatin1String(n), Qt::CaseInsensitive) == 0; });
}

// The saved entries (ID, Name) of a filter type for the data type.
ds::CachePtr savedRows(QELDataGlobals& session, const QString& type, int filterType)
{
    return session.GetIQELObject(QStringLiteral("GRFilter"), QStringLiteral("ID"),
                                 QStringLiteral("Qeltype = ") + text::SQLQuote(type)
                                     + QStringLiteral(" And Filtertype = ") + QString::number(filterType),
                                 QStringLiteral("ID, Name"));
}

// The ways of starting a new record from the current one that the type offers.
QList<int> copyEntriesOf(const QString& type)
{
    // The first matching test wins, so the named types get their own shorter lists even if
    // isDocumentType would accept them too. The order inside a list does not matter, because
    // putEntries sorts the texts.
    if (inList(type, {"VDBANK", "VDCASH", "VDBALANCEDOC"}))
        return {chooserids::NewCreditByOld, chooserids::NewDataByOld};
    if (inList(type, {"CADOCUMENT", "CDAMORTIZING", "CDCONSUMPTION", "CDMOVEMENT", "CDREBUILDING", "CDRECEIPTS"}))
        return {chooserids::NewDataByOld};
    if (inList(type, {"WPTaxRetINF1_09"}))
        return {chooserids::NewAmountByOld, chooserids::NewDataByOld};
    if (docsupport::isDocumentType(type))
        return {chooserids::NewCreditByOld, chooserids::NewAmountByOld, chooserids::NewAmountByQuantity, chooserids::NewDataByOld};
    return {chooserids::NewDataByOld};
}

// The names of the type's saved filters or orders (GRFilter rows of the
// filter type); nothing without the session.
std::optional<QStringList> savedNames(const ReportChoiceRequest& request, int filterType)
{
    // No session gives nullopt, while a session without matching rows gives an empty list.
    // fillNames treats them differently: on nullopt it adds nothing, not even the blank entry.
    const DataGlobalsPtr session = Sessions::item(request.serverID);
    if (!session)
        return std::nullopt;
    QStringList names;
    const ds::CachePtr rows = savedRows(*session, request.type, filterType);
    if (rows && rows->RecordCount() > 0)
        for (rows->MoveFirst(); !rows->isEOF(); rows->MoveNext())
            names << rows->Field(QStringLiteral("Name")).toText();
    return names;
}

// The names of the type's reports; nothing without the session.
std::optional<QStringList> savedReportNames(const ReportChoiceRequest& request)
{
    const DataGlobalsPtr session = Sessions::item(request.serverID);
    if (!session)
        return std::nullopt;
    return reportNames(*session, request.type);
}

}  // namespace

ListChooser::ListChooser(QWidget* parent) : AnswerDialog(parent)
{
    m_bug.Register(QStringLiteral("QELFormProperties"));
    setObjectName(QStringLiteral("QELFormProperties"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(UIStrings::GetUIString(chooserids::Caption));
    // The list's caption, kept hidden: the title says what is chosen.
    auto* label = new QLabel(UIStrings::GetUIString(chooserids::Report) + QLatin1Char(':'), this);
    label->setObjectName(QStringLiteral("LblReportNames"));
    label->hide();
    m_list = new QComboBox(this);
    m_list->setObjectName(QStringLiteral("cmbBoxFile"));
    m_list->setEditable(false);
    auto* box = new QVBoxLayout(this);
    box->addWidget(label);
    box->addWidget(m_list);
    const ChooserButtons buttons = frameChooser(this, box, QStringLiteral("cmdDefault"), QStringLiteral("cmdCancel"));
    setButtons(buttons.ok, buttons.cancel);
    buttons.ok->setText(UIStrings::GetUIString(buttontext::OK));
    buttons.cancel->setText(UIStrings::GetUIString(buttontext::Cancel));
    // The signal also comes when code changes the index, so a preselection made by select stores
    // its id just as a choice by the user does.
    connect(m_list, &QComboBox::currentIndexChanged, this, &ListChooser::selected);
}

// Covers a dialog destroyed after being shown without OK or Cancel having run; otherwise the print
// commands would stay disabled.
ListChooser::~ListChooser()
{
    closed();
}

// Once m_filled is set the list decides, even when it is empty: a preset name that matched no
// entry is no longer returned.
QString ListChooser::output(const QString& given) const
{
    return m_filled ? m_list->currentText() : given;
}

// The sort ignores case and is stable, so entries differing only in case keep their given order:
// "b", "A", "a" becomes "A", "a", "b". An empty text comes first.
void ListChooser::putEntries(const std::vector<std::pair<QString, int32_t>>& entries)
{
    std::vector<std::pair<QString, int32_t>> sorted = entries;
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
        return a.first.compare(b.first, Qt::CaseInsensitive) < 0;
    });
    // Without the blocker, the first addItem would make that entry current and run selected,
    // overwriting a preset id before the fill methods have compared with it.
    const QSignalBlocker quiet(m_list);
    m_list->clear();
    for (const auto& [text, id] : sorted)
        m_list->addItem(text, id);
    m_list->setCurrentIndex(-1);
}

// The whole text must match, case included. fillReports and fillNames therefore pass the entry's
// own text, not the preset they matched without regard to case.
void ListChooser::select(const QString& text)
{
    const int at = m_list->findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (at < 0)
        return;
    // Choosing the entry shown already still stores its id, as a new choice does.
    if (at == m_list->currentIndex())
        selected(at);
    else
        m_list->setCurrentIndex(at);
}

// The second selection overrides the first. With "A" and "B" listed and "B" preset, index 0 is
// chosen and then index 1; a preset that is not listed leaves the first entry chosen.
void ListChooser::selectDefaultData()
{
    if (m_list->count() > 0)
        select(m_list->itemText(0));
    if (!m_defaultData.isEmpty())
        select(m_defaultData);
}

// Keeps the stored id in step with the list. Index -1 only refreshes the tooltip and leaves the
// last id standing; filters, orders and report names have no id to store.
void ListChooser::selected(int index)
{
    Proc p(m_bug, QStringLiteral("QELFormProperties.cmbBoxFile_Click"));
    p.setErrorAction(action::Quiet);
    p.run([&] {
        m_list->setToolTip(m_list->currentText());
        if (index < 0)
            return;
        const int32_t id = m_list->itemData(index).toInt();
        if (m_mode == chooser::Reports)
            m_request.reportId = id;
        else if (m_mode == chooser::DefaultData || m_mode == chooser::DefaultDataNew)
            m_defaultTemplateId = id;
    });
}

// m_filled is set before any reading, so when a read yields nothing the outputs show the empty
// list rather than the preset names.
void ListChooser::fill()
{
    m_filled = true;
    {
        const QSignalBlocker quiet(m_list);
        m_list->clear();
    }
    if (m_given) {
        fillGiven();
        return;
    }
    switch (m_mode) {
    case chooser::Reports: fillReports(); break;
    case chooser::Filters:
        fillNames(savedNames(m_request, kSavedFilters), m_defaultFilter, m_removing);
        break;
    case chooser::DefaultData:
    case chooser::DefaultDataNew: fillDefaultData(); break;
    case chooser::Orders:
        fillNames(savedNames(m_request, kSavedOrders), m_dataOrder, m_removing);
        break;
    case chooser::ReportNames:
        fillNames(savedReportNames(m_request), m_request.reportName, false);
        break;
    default: break;   // another mode lists nothing
    }
}

void ListChooser::fillReports()
{
    const DataGlobalsPtr session = Sessions::item(m_request.serverID);
    if (!session)
        return;
    const std::vector<ReportEntry> reports = readReports(*session, m_request.query(NamedReports::UnlessBothEmpty),
                                                         m_request.bqStatement, m_request.wqStatement);
    std::vector<std::pair<QString, int32_t>> entries;
    for (const ReportEntry& r : reports)
        entries.emplace_back(r.text, r.id);
    putEntries(entries);
    // With no id and the name "Invoice", a row named "invoice" with id 7 is selected and 7 is
    // stored. A later row named "INVOICE" with id 9 is then compared by id and passed over.
    for (const ReportEntry& r : reports) {
        // After a match by name the id is stored, so later rows are matched by id.
        if (m_request.reportId != 0 ? r.id == m_request.reportId
                                    : r.name.compare(m_request.reportName, Qt::CaseInsensitive) == 0)
            select(r.text);
    }
    // With no match the first report as read is chosen, which need not be the first in the sorted
    // list. Its id replaces a preset id that no report has.
    if (m_list->currentText().isEmpty() && !reports.empty())
        select(reports.front().text);
    for (const QString& cmd : kPrintCommands)
        QELCommands::instance().Disable(cmd);
    m_commandsHeld = true;
}

void ListChooser::fillNames(const std::optional<QStringList>& read, const QString& preselect, bool blankFirst)
{
    if (!read)
        return;
    const QStringList& names = *read;
    std::vector<std::pair<QString, int32_t>> entries;
    if (blankFirst)
        entries.emplace_back(QString(), 0);
    for (const QString& name : names)
        entries.emplace_back(name, 0);
    putEntries(entries);
    for (const QString& name : names)
        if (name.compare(preselect, Qt::CaseInsensitive) == 0)
            select(name);
    // The fallback is the first name in reading order, not the blank entry: for "Zeta", "Alpha"
    // and no match, "Zeta" is chosen though "Alpha" stands above it.
    if (m_list->currentText().isEmpty() && !names.isEmpty())
        select(names.front());
}

void ListChooser::fillDefaultData()
{
    std::vector<std::pair<QString, int32_t>> entries;
    // The blank entry and the copying entries carry id 0, so choosing one sets m_defaultTemplateId
    // to 0 and only the text tells them apart.
    if (m_mode == chooser::DefaultDataNew) {
        entries.emplace_back(QString(), 0);
        for (int id : copyEntriesOf(m_request.type))
            entries.emplace_back(UIStrings::GetUIString(id), 0);
    }
    if (m_mode == chooser::DefaultData && m_removing)
        entries.emplace_back(QString(), 0);
    if (const DataGlobalsPtr session = Sessions::item(m_request.serverID)) {
        const ds::CachePtr rows = savedRows(*session, m_request.type, kDefaultSets);
        if (rows && rows->RecordCount() > 0)
            for (rows->MoveFirst(); !rows->isEOF(); rows->MoveNext())
                entries.emplace_back(rows->Field(QStringLiteral("Name")).toText(),
                                     rows->Field(QStringLiteral("ID")).toLongOr(0));
    }
    putEntries(entries);
    selectDefaultData();
}

void ListChooser::fillGiven()
{
    std::vector<std::pair<QString, int32_t>> entries;
    for (const QString& e : *m_given)
        entries.emplace_back(e, 0);
    putEntries(entries);
    selectDefaultData();
}

void ListChooser::closed()
{
    if (!m_commandsHeld)
        return;
    // Clearing the flag first makes a repeated call harmless: after OK the destructor calls this
    // again and finds nothing to enable.
    m_commandsHeld = false;
    for (const QString& cmd : kPrintCommands)
        QELCommands::instance().Enable(cmd, true);
}

void ListChooser::accept()
{
    Proc p(m_bug, QStringLiteral("QELFormProperties.cmdDefault_Click"), Proc::LocalTop);
    p.run([&] {
        closed();
        AnswerDialog::accept();
    });
}

void ListChooser::reject()
{
    Proc p(m_bug, QStringLiteral("QELFormProperties.cmdCancel_Click"), Proc::LocalTop);
    p.run([&] {
        closed();
        AnswerDialog::reject();
    });
}

void ListChooser::showEvent(QShowEvent* event)
{
    AnswerDialog::showEvent(event);
    Proc p(m_bug, QStringLiteral("QELFormProperties.Form_Activate"), Proc::LocalTop);
    p.run([&] {
        fill();
        fitReportList(m_list, this);
        m_list->setFocus();
    });
}

// The dialog lives only in this call, so the text is copied out before returning. For entries "b"
// and "a", OK without a further choice returns "a", the first after sorting.
std::optional<QString> chooseEntry(const QString& title, const QStringList& entries)
{
    if (entries.isEmpty())
        return std::nullopt;
    ListChooser chooser(QApplication::activeWindow());
    chooser.setWindowTitle(title);
    chooser.setEntries(entries);
    if (!showChooser(chooser))
        return std::nullopt;
    const QString chosen = chooser.DefaultData();
    if (chosen.trimmed().isEmpty())
        return std::nullopt;
    return chosen;
}

}  // namespace qel::output
