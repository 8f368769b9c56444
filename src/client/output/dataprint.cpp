/*
 * Carries out one print, preview or mailing of a document's records through a report. dataPrint
 * builds a PrintRun per call, and run goes through fixed steps: script variables, record
 * selection, parameters, server flush, report choice, optional dialog, preparation, printer setup,
 * handover and output. Later steps rely on members that earlier ones fill, mainly m_selection,
 * m_startBookmark and m_scriptKey, so the order matters. The document's prnBookmark and
 * prnSelBookmarks are input for one run and are cleared once the selection has been worked out.
 * Output goes through printTarget and mailOutput, which callers can replace.
 */
#include "client/output/dataprint.h"

#include "client/data/dataglobals.h"
#include "client/data/sdobject.h"
#include "client/document/docobject.h"
#include "client/document/forminfo.h"
#include "client/output/changereport.h"
#include "client/output/printalldialog.h"
#include "client/output/report.h"
#include "client/output/reportid.h"
#include "client/output/reportvariables.h"
#include "client/shell/print/printsetup.h"
#include "components/basic/classes.h"
#include "components/dataserver/server/connection.h"
#include "shared/collections.h"
#include "shared/settings.h"
#include "shared/uistrings.h"

#include <QtPrintSupport/QPrinter>

namespace qel::output {

namespace {

constexpr int kWarning = 48;
// Tested against the document's OAudits. When the bit is set, the ids of the selected records go
// to the report's log.
constexpr int32_t kPrintLogAudit = 0x80;
constexpr int kTooManyRecords = 799;

bool sameName(const QString& a, const char* b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// The statement documents name their preferred report through a linked record.
struct StatementLink {
    const char* type;        // the document's type
    const char* linked;      // the linked record's type
    const char* idField;     // the document's field that holds the linked record
};
constexpr StatementLink kStatementLinks[] = {
    {"BPStatement", "BQStatement", "IDBQStatement"},
    {"WPStatement", "WQStatement", "IDWQStatement"},
    {"BPBooking", "BQList", "IDBQList"},
};

const StatementLink* statementLinkOf(const QString& type)
{
    for (const StatementLink& link : kStatementLinks)
        if (sameName(type, link.type))
            return &link;
    return nullptr;
}

// What one call prints: the records, the formula the dialog shows and the
// records whose print is logged.
struct Selection {
    // The kind decides which field counts: handOver sends formula for Formula, ids for Ids and
    // neither for All. shownFormula and logIds stand beside it and do not affect which records
    // print.
    enum class Kind { All, Formula, Ids };
    Kind kind = Kind::All;
    QString formula;             // Kind::Formula
    std::vector<int32_t> ids;    // Kind::Ids
    QString shownFormula;        // the dialog's SelectionFormula
    std::vector<int32_t> logIds;

    void oneRecord(const QString& type, int32_t id)
    {
        kind = Kind::Ids;
        ids = {id};
        // For type BPStatement and id 42 this gives "{BPStatement.ID}=42". It is for the dialog;
        // the report itself gets the id list.
        shownFormula = QStringLiteral("{%1.ID}=%2").arg(type).arg(id);
        logIds = {id};
    }
};

// A step whose failure leaves the value as it was (a script variable, a
// setting that cannot be read).
template <class F>
void skipping(F f)
{
    // Catches Error alone, so other exceptions pass through. Whatever f changed before it failed
    // stays changed, which lets statementFacts keep an id it read before a later query failed.
    try {
        f();
    } catch (const Error&) {
        reportIgnoredError();
    }
}

Variant scriptVariable(QELDocObject& doc, const char* name)
{
    Variant v;
    skipping([&] { v = docScriptValue(doc, QLatin1String(name)); });
    return v;
}

QString scriptText(QELDocObject& doc, const char* name)
{
    const Variant v = scriptVariable(doc, name);
    // Trimming makes a variable of blanks count as not set, since callers test the result with
    // isEmpty.
    return v.isNull() || v.isEmpty() || v.isObject() ? QString() : v.toText().trimmed();
}

int32_t recordId(const ds::CachePtr& cache)
{
    return cache->Field(QStringLiteral("ID")).toLongOr(0);
}

int32_t idAt(const ds::CachePtr& cache, const Variant& bookmark)
{
    // Moves the cache to the bookmark and leaves it there, so a caller that needs the old row back
    // must save it first, as idsOfBookmarks does.
    cache->setBookmark(bookmark);
    return recordId(cache);
}

// The bookmarks a selection argument holds (a collection of them).
std::vector<Variant> bookmarksOf(const ObjectPtr& object)
{
    // A Collection hands over its items directly; other objects are enumerated, and a null object
    // gives an empty list.
    if (auto* collection = dynamic_cast<basic::Collection*>(object.get()))
        return collection->items;
    return object ? object->enumerate() : std::vector<Variant>{};
}

int formCopies(const QELDocObject& doc)
{
    const FormInfoPtr info = doc.FInfo();
    // A form without info, or with a count below 1, counts as one copy.
    const int copies = info ? info->Copies().toInt() : 1;
    return copies > 0 ? copies : 1;
}

// The linked record of a statement document: its preferred report and its
// statement kind.
struct StatementFacts {
    int32_t preferred = 0;
    int32_t statementId = 0;
    QString reportName;
};

StatementFacts statementFacts(QELDataGlobals& session, const ds::CachePtr& cache, const StatementLink& link)
{
    StatementFacts facts;
    // One guard covers the chain from statement id to linked row to report name. A break keeps
    // what was read before it: statement 7 without a default report gives 7, 0 and an empty name.
    skipping([&] {
        facts.statementId = cache->Field(QLatin1String(link.idField)).toLongOr(0);
        if (facts.statementId == 0)
            return;
        const ds::CachePtr linked =
            session.GetIQELObject(QLatin1String(link.linked), QString(),
                                  QStringLiteral("ID=") + QString::number(facts.statementId),
                                  QStringLiteral("ID, IDDefaultReport"));
        if (!linked || linked->RecordCount() == 0)
            return;
        linked->MoveFirst();
        facts.preferred = linked->Field(QStringLiteral("IDDefaultReport")).toLongOr(0);
        if (facts.preferred == 0)
            return;
        const ds::CachePtr report = session.GetIQELObject(
            QStringLiteral("GRReport"), QString(), QStringLiteral("ID=") + QString::number(facts.preferred),
            QStringLiteral("ID, Name"));
        if (report && report->RecordCount() > 0) {
            report->MoveFirst();
            facts.reportName = report->Field(QStringLiteral("Name")).toText();
        }
    });
    return facts;
}

// One run of the print operation.
class PrintRun {
public:
    // The three arguments are kept as references, so a run must not outlive the call that made it;
    // dataPrint uses it as a temporary.
    PrintRun(QELDocObject& doc, QELReports& reports, const ReportPrintRequest& request)
        : m_doc(doc), m_reports(reports), m_r(request)
    {
    }

    bool run();

private:
    // The modes that offer the report selection: print, preview with the
    // choice and the mass mail.
    bool interactive() const
    {
        return m_r.mode == reportmode::Print || m_r.mode == reportmode::PreviewChoice || m_r.mode == reportmode::MassMail;
    }
    bool preview() const { return m_r.mode == reportmode::Preview || m_r.mode == reportmode::PreviewChoice; }
    bool mailMode() const { return m_r.mode == reportmode::MassMail || m_r.mode == reportmode::SendMail; }
    // The records a mail goes out for: every record when the dialog chose
    // all, else the selected IDs, else the record the window stood on.
    std::vector<int32_t> mailIds();
    void takeSelectionArgument();
    bool workOutSelection();
    std::vector<int32_t> idsOfBookmarks(const std::vector<Variant>& bookmarks);
    QList<QPair<QString, Variant>> parameters();
    void flushServer();
    int32_t chooseReport();
    bool choose(int32_t& reportId);
    void selectAll();
    void selectCurrent();
    ReportPtr prepare(int32_t reportId);
    void runReportScript(const char* procedure);
    bool tooMany(std::size_t count) const;
    // Parameters, selection and print log to the report.
    void handOver(QELReport& report, QList<QPair<QString, Variant>> values);
    void output(QELReport& report, int printerCopies);
    // After a report error: its script ends and both leave the document.
    void dropFailed(QELReport& report);

    QELDocObject& m_doc;
    QELReports& m_reports;
    const ReportPrintRequest& m_r;
    std::shared_ptr<QELDataGlobals> m_session;
    ds::CachePtr m_cache;
    QString m_type;
    QString m_source;
    QString m_subType;
    QString m_reportSelection;
    int32_t m_reportId = 0;
    bool m_log = false;
    int32_t m_recordId = 0;
    QString m_formulaArgument;
    // Copied from the document before the mark is cleared. selectCurrent, selectAll and mailIds
    // use it to find the row the window stood on.
    Variant m_startBookmark;
    bool m_rowsSelected = false;
    Selection m_selection;
    // Unset and empty differ: unset sends mailIds on to the selection, while an empty vector means
    // the whole of an empty list, so no record gets a mail.
    std::optional<std::vector<int32_t>> m_allMailIds;   // the list's records, when all are mailed
    // Empty until prepare finds or adds the report's script; runReportScript does nothing while it
    // is empty.
    QString m_scriptKey;
    bool m_useEngineDialogs = false;
};

bool PrintRun::run()
{
    skipping([&] {
        m_useEngineDialogs = Variant(QELSettings::instance().Value(QStringLiteral("UseCRDialogs"), Variant(false))).isTrue();
    });
    m_source = scriptText(m_doc, "ReportSource");
    m_reportSelection = scriptText(m_doc, "ReportSelection");
    m_subType = scriptText(m_doc, "ReportSubType");
    // The caller's report id outranks the script's ReportID. When both are 0 the choice is left to
    // chooseReport.
    m_reportId = m_r.reportId != 0 ? m_r.reportId : scriptVariable(m_doc, "ReportID").toLongOr(0);

    const SDObjectPtr data = m_doc.DataOB();
    m_cache = data ? data->Data() : nullptr;
    m_session = m_doc.GData();
    if (!m_cache || !m_session)
        return false;
    // ReportSource replaces the record's type here, and m_type then drives the shown formula, the
    // statement lookup and the report choice.
    m_type = !m_source.isEmpty() ? m_source : m_cache->TypeName();
    m_log = (m_doc.OAudits() & kPrintLogAudit) != 0;

    // Must come before the two reads below, since a numeric argument clears both marks and an
    // object argument can fill the selected rows.
    takeSelectionArgument();
    m_rowsSelected = m_doc.prnSelBookmarks && !m_doc.prnSelBookmarks->empty();
    m_startBookmark = m_doc.prnBookmark;
    bool selected = workOutSelection();
    // The preview of a register's list shows the list's rows (the filter's
    // when it is filtered), not only the row the cursor is on.
    if (selected && m_r.mode == reportmode::Preview && m_r.fromBrowser && m_doc.isRegister && !m_rowsSelected
        && m_selection.kind != Selection::Kind::Formula) {
        selectAll();
        // The limit applies to an id list. An unfiltered list gives Kind::All, which passes no ids
        // to the report and so has no count to check.
        selected = m_selection.kind != Selection::Kind::Ids || !tooMany(m_selection.ids.size());
    }
    // Cleared ahead of the failure check, so marks from a refused print do not carry over into the
    // next one. What later steps need is already in m_startBookmark and m_rowsSelected.
    m_doc.prnBookmark = Variant::null();
    m_doc.prnSelBookmarks.reset();
    if (!selected)
        return false;

    const QList<QPair<QString, Variant>> values = parameters();
    flushServer();

    int32_t reportId = chooseReport();
    if (reportId == 0)
        return false;
    // The dialog can replace both the report id and the selection, so it has to come before
    // prepare and handOver.
    if (interactive() && m_r.showSelectionWindow && !choose(reportId))
        return false;

    const ReportPtr report = prepare(reportId);
    if (!report)
        return false;

    // The printer setup of an interactive print (the engine's own print
    // dialog instead when the user asked for it).
    int printerCopies = 0;
    // Follows the preparation, so the user is not asked for a printer when the report could not be
    // loaded. A cancelled setup ends the run before anything is handed over.
    if (m_r.mode == reportmode::Print && !m_useEngineDialogs) {
        const std::optional<int> copies = printTarget()->setup(formCopies(m_doc));
        if (!copies)
            return false;
        printerCopies = *copies;
    }

    handOver(*report, values);
    // Runs after the handover, so the handover cannot overwrite what Rpt_Print sets on the report.
    runReportScript("Rpt_Print");
    if (mailMode()) {
        // dataPrint has already turned away the mail modes when no mail output is set, so there is
        // one to call here.
        const bool sent = mailOutput()(m_doc, *report, m_type, mailIds(), m_r);
        if (report->ErrorOccured)
            dropFailed(*report);
        return sent;
    }
    output(*report, printerCopies);
    if (report->ErrorOccured)
        dropFailed(*report);
    return true;
}

void PrintRun::handOver(QELReport& report, QList<QPair<QString, Variant>> values)
{
    // The list is this method's own copy, so the variables added here do not reach the caller's
    // list.
    AddReportVariables(reportVariableSourceOf(m_doc), values);
    report.setReportParameters(values);

    // The report's own type may differ from the document's while the
    // selection is handed over ("ReportSource").
    const QString ownType = m_reports.QELType;
    if (!m_source.isEmpty())
        m_reports.QELType = m_source;
    // Formula and ids are both set in each case, because prepare can return a report used before,
    // and a leftover value of the other sort would still be on it.
    switch (m_selection.kind) {
    case Selection::Kind::All:
        report.setSelection(QString());
        report.setSelectionIds(std::nullopt);
        break;
    case Selection::Kind::Formula:
        report.setSelection(m_selection.formula);
        report.setSelectionIds(std::nullopt);
        break;
    case Selection::Kind::Ids:
        report.setSelection(QString());
        report.setSelectionIds(m_selection.ids);
        break;
    }
    m_reports.QELType = ownType;

    const FormInfoPtr info = m_doc.FInfo();
    // PrepareLog is called with logging off too: the empty list takes the place of ids from an
    // earlier run of the same report.
    if (m_log)
        report.PrepareLog(m_selection.logIds, info ? info->Caption() : QString());
    else
        report.PrepareLog({}, QString());
}

void PrintRun::output(QELReport& report, int printerCopies)
{
    PrintTarget& target = *printTarget();
    if (preview()) {
        target.preview(report, formCopies(m_doc));
        return;
    }
    report::PrintOptions options;
    if (m_r.mode == reportmode::Print) {
        // printerCopies is 0 when the setup was skipped for the engine's dialog; the count then
        // starts at 1 and target.print takes the final one from that dialog. After a setup with 3
        // copies it is 3.
        options.copies = printerCopies > 0 ? printerCopies : 1;
    } else {
        options.copies = formCopies(m_doc);
        options.reportPrinter = true;
    }
    target.print(report, options, m_useEngineDialogs);
}

void PrintRun::dropFailed(QELReport& report)
{
    // A failed report is prepared anew, with its script, next time.
    const int32_t id = report.ID;
    // Rpt_Terminate needs the script, so it runs before removeScript. This block and the report's
    // removal are guarded separately, so a failing script does not keep the report in the
    // collection.
    skipping([&] {
        if (m_scriptKey.isEmpty())
            return;
        runReportScript("Rpt_Terminate");
        if (const DocObjectPtr owner = m_doc.ScriptOB())
            if (const auto scripts = owner->scripts())
                scripts->removeScript(m_scriptKey);
    });
    // Without the removal, prepare would find the id through Exists and hand out the failed report
    // again. The report is still written to afterwards, so the caller must hold it.
    skipping([&] { m_reports.Remove(id); });
    report.ErrorOccured = false;
}

void PrintRun::takeSelectionArgument()
{
    const Variant& s = m_r.selection;
    // Missing, Empty, Null and array arguments leave the document's own marks in force.
    if (s.isMissing() || s.isEmpty() || s.isNull() || s.isArray())
        return;
    if (s.isObject()) {
        // Rows already marked in the document win over those in the argument.
        if (!m_doc.prnSelBookmarks && !s.isNothing())
            m_doc.prnSelBookmarks = bookmarksOf(s.toObject());
    } else if (s.isNumericKind()) {
        // A number names one record, so both marks go. With 0 nothing is left to print and
        // workOutSelection returns false, unless ReportSelection supplies a formula.
        m_recordId = s.toLongOr(0);
        m_doc.prnSelBookmarks.reset();
        m_doc.prnBookmark = Variant::null();
    } else {
        m_formulaArgument = s.toText().trimmed();
    }
}

bool PrintRun::tooMany(std::size_t count) const
{
    // A count equal to the limit still passes; the message starts with the first one above it.
    if (count <= kMaxPrintedIds)
        return false;
    docMsgBox(UIStrings::GetUIString(kTooManyRecords), kWarning);
    return true;
}

std::vector<int32_t> PrintRun::idsOfBookmarks(const std::vector<Variant>& bookmarks)
{
    std::vector<int32_t> ids;
    ids.reserve(bookmarks.size());
    // The walk moves the cache, so the starting row is restored for the later steps that read the
    // current record. Ids come out in the order of the bookmarks, with repeats kept.
    const Variant start = m_cache->Bookmark();
    for (const Variant& bookmark : bookmarks)
        ids.push_back(idAt(m_cache, bookmark));
    skipping([&] { m_cache->setBookmark(start); });
    return ids;
}

bool PrintRun::workOutSelection()
{
    // The first source that is set wins: formula argument, ReportSelection, selected rows, record
    // number, bookmark. A formula gives no ids, so logIds stays empty.
    const QString formula = !m_formulaArgument.isEmpty() ? m_formulaArgument : m_reportSelection;
    if (!formula.isEmpty()) {
        m_selection.kind = Selection::Kind::Formula;
        m_selection.formula = formula;
        m_selection.shownFormula = formula;
        return true;
    }
    if (m_rowsSelected) {
        if (tooMany(m_doc.prnSelBookmarks->size()))
            return false;
        m_selection.kind = Selection::Kind::Ids;
        m_selection.ids = idsOfBookmarks(*m_doc.prnSelBookmarks);
        if (m_log)
            m_selection.logIds = m_selection.ids;
        return true;
    }
    if (m_recordId == 0) {
        if (m_doc.prnBookmark.isNull() || m_doc.prnBookmark.isEmpty() || m_doc.prnBookmark.isMissing())
            return false;
        // Leaves the cache on the bookmarked row, so the statement fields read later for the
        // report choice come from the record being printed.
        m_recordId = idAt(m_cache, m_doc.prnBookmark);
        if (m_recordId == 0)
            return false;
    }
    m_selection.oneRecord(m_type, m_recordId);
    return true;
}

QList<QPair<QString, Variant>> PrintRun::parameters()
{
    // Parameters from the caller replace the scripts' own completely; the group limit and the
    // criteria are not added to them.
    if (m_r.parameters)
        return keyedValues(m_r.parameters);
    // The scripts' own: their parameter collection, the group limit and the
    // added criteria.
    const Variant own = scriptVariable(m_doc, "ReportParameters");
    QList<QPair<QString, Variant>> values = keyedValues(own.isObject() ? own.toObject() : nullptr);
    const Variant topN = scriptVariable(m_doc, "TopNGroups");
    // A TopNGroups that is not numeric is passed over, and one whose conversion fails adds nothing
    // to the list.
    if (!topN.isEmpty() && !topN.isNull() && topN.isNumeric())
        skipping([&] { values.append({QStringLiteral("TopNGroups"), Variant(topN.toLong())}); });
    const QString criteria = scriptText(m_doc, "SelectionCriteria");
    if (!criteria.isEmpty())
        values.append({QStringLiteral("SelectionCriteria"), Variant(criteria)});
    return values;
}

void PrintRun::flushServer()
{
    // Pending data written and the server's caches renewed before the
    // report reads.
    const std::shared_ptr<ds::QELConnect> connection = m_session->QELConnect();
    const ds::ServerPtr server = m_session->Server();
    if (!connection || !server)
        return;
    // The order matters: pending writes go first, then the caches are renewed. Each call has its
    // own guard, so a failing DBFlush does not stop RefreshCache.
    for (const char* name : {"DBFlush", "RefreshCache"})
        skipping([&] { connection->RunFunction(QLatin1String(name), server->NewParams()); });
}

int32_t PrintRun::chooseReport()
{
    // The document's choice: statements by their kind, payments by the
    // user's option of their kind, others by the form's default report.
    const ReportIdRequest request = documentReportRequest(m_doc, m_type, m_reportId, m_subType);
    const ReportIdAnswer answer = reportIdFor(*m_session, request);
    // A copies value below 1 leaves the form's run-time copies as they are.
    if (answer.id != 0 && answer.copies >= 1)
        if (const FormInfoPtr info = m_doc.FInfo())
            info->RTCopies = answer.copies;
    return answer.id;
}

bool PrintRun::choose(int32_t& reportId)
{
    PrintAllDialog dialog;
    dialog.setQELType(!m_source.isEmpty() ? m_source : m_doc.DataOB()->OType());
    dialog.setSubType(m_subType);
    dialog.setserverID(m_doc.serverID());
    dialog.setDefaultReport(m_doc.DefaultReport);
    dialog.setDefaultReportID(reportId);
    dialog.setDefaultReportIDs(m_doc.DefaultReportIDs);
    dialog.setDefaultFilter(m_doc.DefaultFilter);
    dialog.setSelectionFormula(m_selection.shownFormula);
    // For a statement the linked record's report name replaces the document's, even when it is
    // empty, and the dialog offers the current record alone.
    if (const StatementLink* link = statementLinkOf(m_type)) {
        const StatementFacts facts = statementFacts(*m_session, m_cache, *link);
        dialog.setDefaultReport(facts.reportName);
        if (sameName(m_type, "BPStatement"))
            dialog.setIDBQStatement(facts.statementId);
        else if (sameName(m_type, "WPStatement"))
            dialog.setIDWQStatement(facts.statementId);
        dialog.setAvailables(available::Current);
    } else {
        dialog.setAvailables(m_rowsSelected ? available::Current | available::Selected | available::All
                                            : available::Current | available::All);
    }
    dialog.setSelectionType(m_r.fromBrowser && m_rowsSelected ? selection::Selected : selection::Current);
    // Has to stay after the settings above, because it overrides them: with a ReportSelection
    // formula the dialog offers no choice of records.
    if (!m_reportSelection.isEmpty()) {
        dialog.setAvailables(0);
        dialog.setSelectionType(selection::Selected);
    }
    if (!showChooser(dialog))
        return false;
    if (dialog.DefaultReportID() != 0)
        reportId = dialog.DefaultReportID();
    // A type of 0 takes the request's default. Selected has no branch below, so the selection from
    // workOutSelection stands.
    int16_t type = dialog.SelectionType();
    if (type == 0)
        type = int16_t(m_r.defaultSelectionType);
    if (type == selection::All)
        selectAll();
    else if (type == selection::Current)
        selectCurrent();
    return true;
}

std::vector<int32_t> PrintRun::mailIds()
{
    if (m_allMailIds)
        return *m_allMailIds;
    if (m_selection.kind == Selection::Kind::Ids)
        return m_selection.ids;
    // Reached with a formula selection, which carries no ids. The mail then goes out for the row
    // of the start bookmark, or for the record number when there is no bookmark.
    std::vector<int32_t> ids;
    skipping([&] {
        const int32_t id = m_startBookmark.isNull() || m_startBookmark.isMissing() ? m_recordId
                                                                                     : idAt(m_cache, m_startBookmark);
        if (id != 0)
            ids.push_back(id);
    });
    return ids;
}

void PrintRun::selectAll()
{
    const QString extra = m_cache->GetProp(ds::cacheprop::ExtraCondition).toText();
    const bool filtered = !m_cache->Filter().isEmpty() || !extra.isEmpty();
    // Drops the single id that oneRecord may have put there, so the log does not describe the
    // earlier selection.
    m_selection.logIds.clear();
    // Kind::All needs no ids, so the list is not walked unless a filter, the log or a mail calls
    // for them.
    if (!filtered && !m_log && !mailMode()) {
        m_selection.kind = Selection::Kind::All;
        return;
    }
    // Every record of the list (the filter's when filtered); a mail goes to each of them.
    std::vector<int32_t> ids;
    const Variant start = m_cache->Bookmark();
    if (m_cache->RecordCount() > 0)
        for (m_cache->MoveFirst(); !m_cache->isEOF(); m_cache->MoveNext())
            ids.push_back(recordId(m_cache));
    skipping([&] { m_cache->setBookmark(m_startBookmark.isNull() ? start : m_startBookmark); });
    if (m_log)
        m_selection.logIds = ids;
    if (mailMode())
        m_allMailIds = ids;
    // A filtered list with ids 3 and 7 gives the report {3, 7}. An unfiltered one stays Kind::All,
    // even though the log or the mail list holds ids. The move must follow the two copies above,
    // since it empties ids.
    if (filtered) {
        m_selection.kind = Selection::Kind::Ids;
        m_selection.ids = std::move(ids);
    } else {
        m_selection.kind = Selection::Kind::All;
    }
}

void PrintRun::selectCurrent()
{
    int32_t id = m_recordId;
    // The bookmark outranks the record number. If neither gives an id, the earlier selection
    // stays.
    if (!m_startBookmark.isNull() && !m_startBookmark.isEmpty() && !m_startBookmark.isMissing())
        id = idAt(m_cache, m_startBookmark);
    if (id != 0)
        m_selection.oneRecord(m_type, id);
}

ReportPtr PrintRun::prepare(int32_t reportId)
{
    const DocObjectPtr owner = m_doc.ScriptOB();
    const std::shared_ptr<DocumentScripts> scripts = owner ? owner->scripts() : nullptr;
    const QString key = QStringLiteral("report_") + QString::number(reportId);
    // A report already in the collection is reused together with its script, so Rpt_Initialize
    // does not run again. For report 12 the script key is "report_12".
    if (m_reports.Exists(reportId)) {
        if (scripts && scripts->hasScript(key))
            m_scriptKey = key;
        return m_reports.Item(reportId);
    }
    const ReportPtr report = m_reports.Add(reportId);
    if (!report) {
        // Clears the id from the collection, so a later run does not take the failed entry through
        // Exists.
        skipping([&] { m_reports.Remove(reportId); });
        return nullptr;
    }
    if (scripts && report->IDQELScript != 0 && scripts->addStoredScript(key, report->IDQELScript, report->DispName)) {
        // The key must be set before the call below, since runReportScript returns at once while
        // it is empty.
        m_scriptKey = key;
        runReportScript("Rpt_Initialize");
    }
    return report;
}

void PrintRun::runReportScript(const char* procedure)
{
    if (m_scriptKey.isEmpty())
        return;
    ScriptCall call;
    call.name = QLatin1String(procedure);
    call.scriptName = m_scriptKey;
    call.showError = true;
    // The call goes to the script's owner when there is one, else to the document itself.
    const DocObjectPtr owner = m_doc.ScriptOB();
    docEvaluateScript(owner ? *owner : m_doc, call);
}

}  // namespace

PrintTarget::~PrintTarget() = default;

std::optional<int> PrintTarget::setup(int copies)
{
    // A declined dialog gives nullopt, which run treats as a cancelled print. Otherwise the count
    // is read back from the printer, so it is the user's and not the one passed in.
    if (!printing::ShowPSetupDlg(nullptr, copies, printing::setupflag::None))
        return std::nullopt;
    return printing::currentPrinter().copyCount();
}

bool PrintTarget::print(QELReport& report, const report::PrintOptions& options, bool printDialog)
{
    if (printDialog && !printing::ShowPSetupDlg(nullptr, options.copies, printing::setupflag::PageRange))
        return false;
    QPrinter& printer = printing::currentPrinter();
    report::PrintOptions chosen = options;
    if (printDialog) {
        chosen.copies = printer.copyCount();
        // The page limits are taken over for a page range, such as 2 to 4; otherwise those in the
        // given options stand.
        if (printer.printRange() == QPrinter::PageRange) {
            chosen.fromPage = printer.fromPage();
            chosen.toPage = printer.toPage();
        }
    }
    return report.PrintOut(printer, chosen);
}

void PrintTarget::preview(QELReport& report, int copies)
{
    report.PreView(copies);
}

std::shared_ptr<PrintTarget>& printTarget()
{
    // Returned by reference, so a caller can put another target in its place. After a reset to
    // null the next call makes the default one again.
    static std::shared_ptr<PrintTarget> target;
    if (!target)
        target = std::make_shared<PrintTarget>();
    return target;
}

MailOutput& mailOutput()
{
    // Starts out empty, and dataPrint returns false for the mail modes until a handler is
    // assigned.
    static MailOutput output;
    return output;
}

bool dataPrint(QELDocObject& doc, QELReports& reports, const ReportPrintRequest& request)
{
    if ((request.mode == reportmode::MassMail || request.mode == reportmode::SendMail) && !mailOutput())
        return false;
    try {
        return PrintRun(doc, reports, request).run();
    } catch (const Error&) {
        // A preparation that fails ends the run quietly.
        doc.prnBookmark = Variant::null();
        // An Error can end the run before it clears the marks itself, so they are cleared here as
        // well and cannot leak into the next print.
        doc.prnSelBookmarks.reset();
        return false;
    }
}

}  // namespace qel::output
