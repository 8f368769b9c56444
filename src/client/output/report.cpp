/*
 * Turns a report's definition file and the data of its session into laid-out pages for preview,
 * print or PDF, and keeps reports in a numbered list. QELReport::document is the common route: it
 * reads the definition, applies the group limit, parameters and selection, and runs the report.
 * Print and PDF catch its errors, mark the report as failed and log them. A report reaches its
 * manager and session only through the raw pointer to its list, so that pointer must be cleared
 * when the two part. The preview window is reached through two hooks, which may be empty.
 */
#include "client/output/report.h"

#include "client/data/dataglobals.h"
#include "client/data/datamap.h"
#include "client/document/dochooks.h"
#include "client/output/reportmanager.h"
#include "client/output/reporttexts.h"
#include "components/dataserver/server/connection.h"
#include "components/report/database_source.h"
#include "components/report/definition_json.h"
#include "components/report/picture_files.h"
#include "components/report/report_run.h"
#include "components/report/report_texts.h"
#include "shared/progress.h"
#include "shared/settings.h"
#include "shared/uistrings.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTextStream>

namespace rep = qel::report;

namespace qel::output {

namespace {

// The ID followed by an underscore: 12 gives "12_".
QString keyOf(int32_t id)
{
    return QString::number(id) + QLatin1Char('_');
}

// Text ID 0 takes the message away by sending an empty text, so a caller that shows one must end
// with waitMessage(0) on its failure path too.
void waitMessage(int textId)
{
    if (const auto& hook = dataHooks().waitMessage)
        hook(textId ? UIStrings::GetUIString(textId) : QString(), textId ? 11 : 0);
}

rep::ReportDefinition definitionOf(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        throw Error(53, QStringLiteral("QELReport"), file);
    return rep::readDefinition(f.readAll());
}

// The selection text with spaces as the definition writes them apart.
QString normalised(const QString& selection)
{
    // Trims the ends and turns each run of white space into one space, so a selection that was
    // only wrapped or indented differently compares equal.
    return selection.simplified();
}

}  // namespace

// Returned by reference so that the preview can be installed by assignment. The local static is
// built on first use, which makes the order of static initialisation irrelevant.
std::function<void(const ReportPtr& report, int copies)>& previewHook()
{
    static std::function<void(const ReportPtr&, int)> hook;
    return hook;
}

std::function<bool(const QELReport& report)>& previewCloseHook()
{
    static std::function<bool(const QELReport&)> hook;
    return hook;
}

// --- QELReport -------------------------------------------------------------

QELReport::~QELReport()
{
    // The report owns its definition file: the file goes when the last reference to the report
    // does.
    if (!FileName.isEmpty())
        QFile::remove(FileName);
    FileName.clear();
}

// Falls back to the name as given when the definition is empty or cannot be read, so showing a
// name does not fail because of a bad definition.
QString nameInLanguage(const QByteArray& definition, const QString& name)
{
    if (definition.isEmpty())
        return name;
    try {
        return rep::ReportTexts(rep::readDefinition(definition).texts, rep::reportLanguage(UIStrings::UILanguage()))(name);
    } catch (const Error&) {
        return name;
    }
}

// Name goes before DispName. The translation is read from the definition file at each call;
// without a readable file the name stays untranslated.
QString QELReport::shownName() const
{
    const QString name = Name.isEmpty() ? DispName : Name;
    QFile f(FileName);
    if (FileName.isEmpty() || !f.open(QIODevice::ReadOnly))
        return name;
    return nameInLanguage(f.readAll(), name);
}

// The result is nullptr once the report has been taken off its list, so callers test it before
// use.
QELDataGlobals* QELReport::session() const
{
    return m_list && m_list->Manager() ? m_list->Manager()->session() : nullptr;
}

void QELReport::setSelected(bool selected)
{
    // The flag must be stored before Notify, which reads it back to decide whether the other
    // reports are to be switched off.
    m_selected = selected;
    if (m_list)
        m_list->Notify(Index, QStringLiteral("letSelected"));
}

void QELReport::setDefault(bool isDefault)
{
    m_default = isDefault;
    if (m_list)
        m_list->Notify(Index, QStringLiteral("letDefault"));
}

// With ignoreSelection on, the earlier text stays as it was, while setSelectionIds drops its IDs;
// document uses neither in that case.
void QELReport::setSelection(const QString& selection)
{
    if (ignoreSelection)
        return;
    m_selection = selection;
}

void QELReport::setSelectionIds(std::optional<std::vector<int32_t>> ids)
{
    m_ids = ignoreSelection ? std::nullopt : std::move(ids);
}

// Replaces the whole set. Two names are not passed on as parameters: SelectionCriteria becomes the
// extra condition and TopNGroups the group limit. A limit that is not a whole number is skipped
// and the earlier one stays. Other names are stored in lower case, so "Year" and "YEAR" are the
// same parameter.
void QELReport::setReportParameters(const QList<QPair<QString, Variant>>& parameters)
{
    m_parameters.clear();
    m_special.clear();
    for (const auto& [name, value] : parameters) {
        if (name.compare(QStringLiteral("SelectionCriteria"), Qt::CaseInsensitive) == 0) {
            m_special = value.toText();
        } else if (name.compare(QStringLiteral("TopNGroups"), Qt::CaseInsensitive) == 0) {
            bool ok = false;
            const int n = value.toText().trimmed().toInt(&ok);
            if (ok)
                setTopNGroups(n);
        } else {
            m_parameters.insert(name.toLower(), value);
        }
    }
}

// Reads the file and runs the report anew at each call, so an edited definition or changed
// selection takes effect the next time. Throws when there is no session or connection; the callers
// here turn that into a logged failure.
std::shared_ptr<rep::ReportDocument> QELReport::document()
{
    QELDataGlobals* s = session();
    const std::shared_ptr<ds::QELConnect> c = s ? s->QELConnect() : nullptr;
    if (!c)
        throw Error(91, QStringLiteral("QELReport.document"));
    rep::ReportDefinition def = definitionOf(FileName);
    // Limits the outermost group only, and only in this copy of the definition. It has to happen
    // before the definition is moved into the compiled report.
    if (m_topN > 0 && !def.groups.empty())
        def.groups.front().topN = m_topN;
    const rep::CompiledReport compiled(std::move(def), rep::reportLanguage(UIStrings::UILanguage()));
    rep::ConnectionCatalog catalog(c);
    rep::ConnectionRows rows(c);
    rep::DatabaseSource source(catalog, rows);
    rep::ReportRequest request;
    request.parameters = m_parameters;
    request.print.user = c->UserName();
    request.print.pictureFolders = rep::pictureFolders(FileName);
    if (!ignoreSelection) {
        const QString own = m_selection.trimmed();
        const QString special = m_special.trimmed();
        // If one part is empty, joining them simply gives the other. With both, the brackets keep
        // an OR inside its own part: "a=1 OR a=2" and "b=3" become "(a=1 OR a=2) AND (b=3)";
        // without them b=3 would bind to a=2 alone.
        if (own.isEmpty() || special.isEmpty())
            request.selection = own + special;
        else
            request.selection = QStringLiteral("(") + own + QStringLiteral(") AND (") + special + QLatin1Char(')');
        request.ids = m_ids;
    }
    return std::make_shared<rep::ReportDocument>(rep::runReport(compiled, source, request));
}

// The result is carried past the catch in a flag, so the wait message is gone before the error box
// opens. The print log is written only after a successful print.
bool QELReport::PrintOut(QPrinter& printer, const rep::PrintOptions& options)
{
    waitMessage(708);
    bool printed = false;
    try {
        const std::shared_ptr<rep::ReportDocument> doc = document();
        rep::printDocument(*doc, printer, options);
        printed = true;
    } catch (const Error& e) {
        ErrorOccured = true;
        LogError(e.description(), e.number());
    }
    waitMessage(0);
    if (!printed) {
        docMsgBox(UIStrings::GetUIString(796), 48);
        return false;
    }
    ExecuteLog();
    return true;
}

bool QELReport::SaveAsPDF(const QString& path, bool showErrorBox)
{
    try {
        const std::shared_ptr<rep::ReportDocument> doc = document();
        rep::writePdf(*doc, path);
        // Clears the mark of an earlier failed run, since this one succeeded.
        ErrorOccured = false;
        return true;
    } catch (const Error& e) {
        ErrorOccured = true;
        LogError(e.description(), e.number());
    }
    // The error is marked and logged in either case; the flag only decides whether the user is
    // told here.
    if (showErrorBox)
        docMsgBox(UIStrings::GetUIString(798), 48);
    return false;
}

void QELReport::PreView(int copies)
{
    // The hook receives an owning pointer, so the report must itself be held by a shared pointer,
    // as addEntry does.
    const auto self = std::static_pointer_cast<QELReport>(shared_from_this());
    if (const auto& hook = previewHook()) {
        // Remembered so that AfterEdit can show the report again once its definition has been
        // replaced.
        m_previewed = true;
        hook(self, copies);
    }
}

// Sets which records the next successful print is logged for. An empty list of IDs switches that
// logging off.
void QELReport::PrepareLog(std::vector<int32_t> ids, const QString& formName)
{
    m_logIds = std::move(ids);
    m_logForm = m_logIds.empty() ? QString() : formName;
}

// The IDs are not cleared here, so printing the same report twice logs both prints.
void QELReport::ExecuteLog()
{
    if (m_logIds.empty() || !m_list || !m_list->Manager())
        return;
    m_list->Manager()->PrintLog(m_list->QELType, m_logIds, m_logForm, DispName);
}

// Gives up silently when there is no session or the file cannot be opened: it runs while another
// error is being handled and must not raise a second one.
void QELReport::LogError(const QString& message, int32_t code)
{
    QELDataGlobals* s = session();
    if (!s)
        return;
    const QString path = reportErrorLogPath(s->DispName());
    // Opening a file for append creates the file but not its folder.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        return;
    QTextStream out(&f);
    out << QELSettings::instance().User() << ' '
        << QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) << "\n\n"
        << "Error Number: " << code << '\n'
        << "Error Message: " << message << "\n\n";
    if (!m_selection.isEmpty() || !m_special.isEmpty())
        out << "Record Selection Formula: \n" << m_selection << (m_special.isEmpty() ? QString() : QString(QStringLiteral(" / ") + m_special)) << "\n\n";
}

// Finds the parameter's lookup in the definition, fills the user's ID and name into its filter,
// checks table and columns, then reads the rows as pairs of value and text. The result is empty
// when there is nothing to offer; a message appears only when a lookup is defined but cannot be
// read.
std::vector<LookupChoice> QELReport::lookupChoices(const QString& parameterName)
{
    std::vector<LookupChoice> out;
    QELDataGlobals* s = session();
    if (!s)
        return out;
    rep::ParameterLookup look;
    try {
        const rep::ReportDefinition def = definitionOf(FileName);
        // A parameter without a lookup table of its own may still describe one in its prompt text.
        for (const rep::ReportParameter& p : def.parameters)
            if (p.name.compare(parameterName, Qt::CaseInsensitive) == 0)
                look = p.lookup.table.isEmpty() ? rep::lookupFromPrompt(p.prompt) : p.lookup;
    } catch (const Error&) {
        return out;
    }
    if (look.table.isEmpty())
        return out;
    // With one field given, the same column serves as value and as text.
    if (look.field2.isEmpty())
        look.field2 = look.field1;
    QString filter = look.filter;
    const int32_t userId = s->UserID();
    if (userId != 0)
        filter.replace(QStringLiteral("{QELUSERID}"), QString::number(userId), Qt::CaseInsensitive);
    if (!s->User().isEmpty()) {
        QString name = s->User();
        // Doubles the quotes before the name goes into the filter: O'Neil becomes O''Neil, which
        // keeps a quoted literal from ending early.
        name.replace(QLatin1Char('\''), QStringLiteral("''"));
        filter.replace(QStringLiteral("{QELUSERNAME}"), name, Qt::CaseInsensitive);
    }
    // The table must be a type the user may read and the fields its columns;
    // the filter is one condition the server translates under his rights.
    bool known = false;
    try {
        rep::ConnectionCatalog catalog(s->QELConnect());
        const rep::TypeInfo& info = catalog.type(look.table);
        known = info.columns.contains(look.field1, Qt::CaseInsensitive) &&
                info.columns.contains(look.field2, Qt::CaseInsensitive);
    } catch (const Error&) {
        known = false;
    }
    ds::CachePtr rows;
    if (known) {
        try {
            // Names a column once when both fields are the same.
            const QString fields = look.field1.compare(look.field2, Qt::CaseInsensitive) == 0
                                       ? look.field1
                                       : look.field1 + QLatin1Char(',') + look.field2;
            rows = s->GetIQELObject(look.table, look.field2, filter, fields);
        } catch (const Error&) {
            rows.reset();
        }
    }
    // Reached both for an unknown table or column and for a failed read. A read that merely finds
    // no rows is no error and returns without a message below.
    if (!rows) {
        docMsgBox(UIStrings::GetUIString(800) + QStringLiteral("\n\n") + QStringLiteral("Table: ") +
                      look.table.toUpper() + QStringLiteral("\nField1: ") + look.field1.toUpper() +
                      QStringLiteral("\nField2: ") + look.field2.toUpper() + QStringLiteral("\nFilter: ") + filter,
                  48);
        return out;
    }
    if (rows->RecordCount() == 0)
        return out;
    for (rows->MoveFirst(); !rows->isEOF(); rows->MoveNext())
        out.push_back({rows->Field(look.field1), rows->Field(look.field2)});
    return out;
}

// Takes over an edited definition but not a changed selection: the user is told and the old
// selection is put back, while the other edits stay. False means the edit was not taken over.
bool QELReport::ReplaceEdited(const QString& editedFile)
{
    try {
        rep::ReportDefinition edited = definitionOf(editedFile);
        const rep::ReportDefinition old = definitionOf(FileName);
        if (normalised(edited.selection) != normalised(old.selection)) {
            docMsgBox(UIStrings::GetUIString(788), 48);
            edited.selection = old.selection;
        }
        // The previews are closed before the file is touched; if one refuses, the definition stays
        // as it was.
        if (!CloseReport())
            return false;
        // The new content is complete in memory before the old file is moved, so an error thrown
        // while writing the definition leaves the old file in place.
        const QByteArray bytes = rep::writeDefinition(edited);
        const QString backup = FileName + QStringLiteral(".bak");
        // QFile::rename does not overwrite, so a backup left from before would make the next step
        // fail.
        QFile::remove(backup);
        if (!QFile::rename(FileName, backup))
            return false;
        QFile f(FileName);
        // Comparing the size and flushing catches a partial write, for example on a full disk,
        // while the backup still exists.
        const bool written = f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.flush();
        f.close();
        if (written) {
            QFile::remove(backup);
            return true;
        }
        // The partial file has to go first, or the backup could not take its name back.
        QFile::remove(FileName);
        QFile::rename(backup, FileName);
        return false;
    } catch (const Error& e) {
        LogError(e.description(), e.number());
        return false;
    }
}

// Shows the report again with one copy, if it was being previewed when the edit began.
void QELReport::AfterEdit()
{
    if (m_previewed)
        PreView(1);
}

bool QELReport::CloseReport()
{
    const auto& hook = previewCloseHook();
    if (!hook)
        return true;
    // While this is set, Preview_Unloaded leaves m_previewed alone. Closing for an edit therefore
    // does not forget the preview, and AfterEdit can open it again; a preview closed at any other
    // time clears it.
    m_closingPreviews = true;
    const bool closed = hook(*this);
    m_closingPreviews = false;
    return closed;
}

void QELReport::Preview_Unloaded()
{
    if (!m_closingPreviews)
        m_previewed = false;
}

// --- QELReports ------------------------------------------------------------

QELReports::~QELReports()
{
    // Reports are shared and may outlive the list; a pointer left behind would send session() into
    // a destroyed object.
    for (const ReportPtr& r : m_items)
        r->setList(nullptr);
}

// Without a session the stored QELTypeLocalized is used, with one the data map is asked. Either
// way an empty text gives way to QELType.
QString QELReports::localizedType() const
{
    QELDataGlobals* s = m_manager ? m_manager->session() : nullptr;
    if (!s)
        return QELTypeLocalized.isEmpty() ? QELType : QELTypeLocalized;
    const QString localized =
        QELDataMap::instance().Translate(QELType, lang::Identifiers, UIStrings::UILanguage(), s->serverID()).toText();
    return localized.isEmpty() ? QELType : localized;
}

ReportPtr QELReports::addEntry(int32_t id, const QString& name)
{
    auto report = std::make_shared<QELReport>();
    report->setList(this);
    report->Key = keyOf(id);
    report->ID = id;
    report->DispName = name;
    m_items.push_back(report);
    // Taken after the push, so numbering starts at 1 and an entry's place in m_items is Index - 1.
    report->Index = Count();
    return report;
}

ReportPtr QELReports::Add(int32_t id)
{
    waitMessage(705);
    ReportPtr report;
    try {
        // The report joins the list before InitReport runs, because session() finds the session
        // through the list.
        report = addEntry(id, QString());
        if (!m_manager || !m_manager->InitReport(*report))
            report.reset();
    } catch (const Error&) {
        report.reset();
    }
    waitMessage(0);
    return report;
}

// Throws for an unknown ID instead of returning nullptr; use Exists first when the ID may be
// missing.
ReportPtr QELReports::Item(int32_t id) const
{
    for (const ReportPtr& r : m_items)
        if (r->ID == id)
            return r;
    throw Error(5, QStringLiteral("QELReports.Item"));
}

bool QELReports::Exists(int32_t id) const
{
    return std::any_of(m_items.begin(), m_items.end(), [id](const ReportPtr& r) { return r->ID == id; });
}

void QELReports::Remove(int32_t id)
{
    // This copy keeps the report alive through the erase. An unknown ID throws here, before
    // anything is changed.
    const ReportPtr report = Item(id);
    report->setList(nullptr);
    // Closes the gap in the numbering that Notify relies on: when number 2 of 3 goes, number 3
    // becomes 2.
    for (const ReportPtr& r : m_items)
        if (r->Index > report->Index)
            --r->Index;
    m_items.erase(std::find(m_items.begin(), m_items.end(), report));
}

void QELReports::Clear()
{
    // The list is emptied first: a preview that closes sees no list to
    // leave. Each report stays alive until its previews are closed.
    const std::vector<ReportPtr> items = std::move(m_items);
    m_items.clear();
    for (const ReportPtr& r : items) {
        r->setList(nullptr);
        r->CloseReport();
    }
}

ReportPtr QELReports::SelectedItem() const
{
    for (const ReportPtr& r : m_items)
        if (r->Selected())
            return r;
    return nullptr;
}

ReportPtr QELReports::DefaultItem() const
{
    for (const ReportPtr& r : m_items)
        if (r->Default())
            return r;
    return nullptr;
}

// A null pointer or a report from another list is not found and is ignored.
void QELReports::setSelectedItem(const ReportPtr& report)
{
    if (std::find(m_items.begin(), m_items.end(), report) != m_items.end())
        report->setSelected(true);
}

void QELReports::setDefaultItem(const ReportPtr& report)
{
    if (std::find(m_items.begin(), m_items.end(), report) != m_items.end())
        report->setDefault(true);
}

// Keeps at most one report selected and at most one the default. If report 3 of 3 is selected,
// reports 1 and 2 are set to false; their own calls to Notify return at once because m_notifying
// is set. Switching a report off changes no other, so none may be selected.
void QELReports::Notify(int32_t index, const QString& what)
{
    if (m_notifying || index < 1 || index > Count())
        return;
    m_notifying = true;
    const ReportPtr item = m_items[std::size_t(index - 1)];
    for (const ReportPtr& r : m_items) {
        if (r == item)
            continue;
        if (what == QStringLiteral("letSelected") && item->Selected())
            r->setSelected(false);
        else if (what == QStringLiteral("letDefault") && item->Default())
            r->setDefault(false);
    }
    m_notifying = false;
}

void QELReports::PreView(const ReportPtr& report)
{
    if (report && previewHook())
        previewHook()(report, report->DefaultCopies);
}

// --- What scripts reach ----------------------------------------------------

namespace {

// The cast is unchecked: it holds because this table is handed out by QELReport::memberTable only.
QELReport& reportOf(Object& o)
{
    return static_cast<QELReport&>(o);
}

QELReports& listOf(Object& o)
{
    return static_cast<QELReports&>(o);
}

}  // namespace

const MemberTable* QELReport::memberTable() const
{
    // Built once and shared by all reports, so the functions take the object as an argument. An
    // entry with a second function can be written by scripts. Selected and Default are written
    // through their setters, which keeps the one-at-a-time rule for scripts too.
    static const MemberTable table(QStringLiteral("QELReport"), {
        {QStringLiteral("ID"), [](Object& o, Args&) -> Variant { return Variant(int(reportOf(o).ID)); }},
        {QStringLiteral("Key"), [](Object& o, Args&) -> Variant { return Variant(reportOf(o).Key); }},
        {QStringLiteral("Index"), [](Object& o, Args&) -> Variant { return Variant(int(reportOf(o).Index)); }},
        {QStringLiteral("DispName"), [](Object& o, Args&) -> Variant { return Variant(reportOf(o).DispName); }},
        {QStringLiteral("DefaultCopies"), [](Object& o, Args&) -> Variant { return Variant(int(reportOf(o).DefaultCopies)); }},
        {QStringLiteral("ReadOnly"), [](Object& o, Args&) -> Variant { return Variant(reportOf(o).ReadOnly); }},
        {QStringLiteral("Selected"), [](Object& o, Args&) -> Variant { return Variant(reportOf(o).Selected()); },
         [](Object& o, Args&, const Variant& v) { reportOf(o).setSelected(v.toBool()); }},
        {QStringLiteral("Default"), [](Object& o, Args&) -> Variant { return Variant(reportOf(o).Default()); },
         [](Object& o, Args&, const Variant& v) { reportOf(o).setDefault(v.toBool()); }},
        {QStringLiteral("Selection"), [](Object& o, Args&) -> Variant { return Variant(reportOf(o).Selection()); },
         [](Object& o, Args&, const Variant& v) { reportOf(o).setSelection(v.toText()); }},
        {QStringLiteral("ErrorOccured"), [](Object& o, Args&) -> Variant { return Variant(reportOf(o).ErrorOccured); },
         [](Object& o, Args&, const Variant& v) { reportOf(o).ErrorOccured = v.toBool(); }},
    });
    return &table;
}

const MemberTable* QELReports::memberTable() const
{
    // Item, Exists and Remove take an ID, not a position in the list. Item and Remove pass on the
    // error thrown for an unknown one.
    static const MemberTable table(QStringLiteral("QELReports"), {
        {QStringLiteral("Count"), [](Object& o, Args&) -> Variant { return Variant(int(listOf(o).Count())); }},
        {QStringLiteral("QELType"), [](Object& o, Args&) -> Variant { return Variant(listOf(o).QELType); }},
        {QStringLiteral("Item"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant { return Variant(ObjectPtr(listOf(o).Item(argAt(a, 0).toLongOr(0)))); }},
        {QStringLiteral("Exists"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant { return Variant(listOf(o).Exists(argAt(a, 0).toLongOr(0))); }},
        {QStringLiteral("Remove"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant {
             listOf(o).Remove(argAt(a, 0).toLongOr(0));
             return Variant();
         }},
        {QStringLiteral("SelectedItem"), [](Object& o, Args&) -> Variant { return Variant(ObjectPtr(listOf(o).SelectedItem())); }},
        {QStringLiteral("DefaultItem"), [](Object& o, Args&) -> Variant { return Variant(ObjectPtr(listOf(o).DefaultItem())); }},
    });
    return &table;
}

// Returns a copy holding its own references, so a loop over it is not disturbed when reports are
// removed from the list meanwhile.
std::vector<Variant> QELReports::enumerate()
{
    std::vector<Variant> out;
    for (const ReportPtr& r : m_items)
        out.emplace_back(ObjectPtr(r));
    return out;
}

}  // namespace qel::output
