// "cmdDataAggregate" of the list window: the chosen records (the selected
// rows in the order they were selected, else the current one) are checked,
// the aggregate dialog chooses the target among the records of the list's
// type, and the data server merges the others into it in one transaction.
// The list then reads its rows again and stands on the target; a refused or
// failed merge says why and leaves the list on the record it stood on.
#include "client/windows/commands/aggregate.h"

#include "client/data/datamap.h"
#include "client/document/dochooks.h"
#include "client/grid/gridmodel.h"
#include "client/grid/qelgrid.h"
#include "client/search/aggregatedialog.h"
#include "client/windows/commands/handlers.h"
#include "components/dataserver/server/params.h"
#include "components/dataserver/server/server.h"
#include "components/layout/cellinfo.h"
#include "shared/msgbox.h"
#include "shared/textutil.h"
#include "shared/uiglobal.h"
#include "shared/uistrings.h"

namespace qel::wincmd {

namespace {

const QString kPayHoldBack = QStringLiteral("WRPayHoldBack");
const QString kDocType = QStringLiteral("GRDocType");
const QString kCode = QStringLiteral("Code");
const QString kName = QStringLiteral("Name");
const QString kBoxTitle = QStringLiteral("QEL");

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool companyTable(const QString& table)
{
    return sameName(table, QStringLiteral("GRBankAccount")) || sameName(table, QStringLiteral("GRCompContPerson"));
}

AggregateChoice showDialog(const AggregateRequest& request)
{
    search::AggregateDialog dialog(UIGlobal::mainWindow());
    dialog.setFieldName(request.field);
    dialog.setFilter(request.filter);
    dialog.setDataOB(request.rows);
    dialog.setSelIDs(request.ids);
    dialog.exec();
    AggregateChoice choice;
    choice.canceled = dialog.Canceled();
    if (!choice.canceled)
        choice.target = dialog.ID();
    return choice;
}

// The expression of the column the list's current cell is in ("" for none).
QString currentColumn(QELGrid& grid)
{
    const int col = grid.Col();
    const std::vector<grid::GridColumn>& columns = grid.model()->columns();
    if (col < 0 || col >= int(columns.size()) || !columns[std::size_t(col)].cell)
        return QString();
    return columns[std::size_t(col)].cell->expr();
}

// The record the cache stands on, with the fields the checks of its table read.
AggregateRecord recordAt(ds::QELObjCache& cache, const QString& table)
{
    AggregateRecord r;
    r.id = cache.Field(QStringLiteral("ID")).toLongOr(0);
    if (sameName(table, kPayHoldBack))
        r.type = cache.Field(QStringLiteral("Type")).toText();
    if (sameName(table, kDocType)) {
        r.docType = cache.Field(QStringLiteral("DocType")).toText();
        r.qelIndex = cache.Field(QStringLiteral("QELIndex")).toText();
    }
    if (companyTable(table))
        r.companyId = cache.Field(QStringLiteral("IDGRCompany"));
    return r;
}

// Merges the sources into the target on the server; false (after saying
// why) when it refused or failed.
bool merge(ds::QELObjCache& cache, const std::vector<int32_t>& sources, int32_t target)
{
    const std::shared_ptr<ds::QELServ> server = cache.Server();
    const ds::ParamsPtr params = server ? server->NewParams() : ds::IQELParamsImpl::create();
    for (std::size_t i = 0; i < sources.size(); ++i)
        params->setItem(QStringLiteral("ID"), QString::number(i + 1), Variant(sources[i]));
    params->setItem(QStringLiteral("TargetID"), Variant(target));
    params->setItem(QStringLiteral("Delete"), Variant(true));
    if (cache.CallMethod(QStringLiteral("AggregateRecords"), params, Variant()).isTrue())
        return true;
    const Variant reason = params->Item(QStringLiteral("ErrText"));
    QString shown = reason.kind() == Variant::Kind::String ? reason.toText() : QString();
    if (shown.isEmpty())
        shown = UIStrings::GetUIString(text::AggregateFailed);
    docMsgBox(shown, msgstyle::Exclamation, kBoxTitle);
    return false;
}

}  // namespace

std::vector<QString> aggregateFields(const QString& table)
{
    if (sameName(table, kPayHoldBack))
        return {QStringLiteral("Type")};
    if (sameName(table, kDocType))
        return {QStringLiteral("DocType"), QStringLiteral("QELIndex")};
    if (companyTable(table))
        return {QStringLiteral("IDGRCompany")};
    return {};
}

AggregatePlan aggregatePlan(const QString& table, const std::vector<AggregateRecord>& records)
{
    AggregatePlan plan;
    const bool holdBacks = sameName(table, kPayHoldBack);
    const bool docTypes = sameName(table, kDocType);
    for (std::size_t i = 0; i < records.size(); ++i) {
        const AggregateRecord& r = records[i];
        if (docTypes && r.qelIndex.left(3).compare(QLatin1String("QEL"), Qt::CaseInsensitive) == 0)
            return {text::AggregateSystemTypes, {}, {}};
        if (i > 0 && ((holdBacks && r.type != records[0].type) || (docTypes && r.docType != records[0].docType)))
            return {text::AggregateMixedTypes, {}, {}};
        plan.ids.push_back(r.id);
    }
    if (records.empty())
        return plan;
    // Values of the records go into the filter as literals, never as text of the condition.
    const AggregateRecord& last = records.back();
    if (holdBacks)
        plan.filter = QStringLiteral("Type = ") + qel::text::SQLQuote(records[0].type);
    else if (docTypes)
        plan.filter = QStringLiteral("DocType = ") + qel::text::SQLQuote(records[0].docType);
    else if (companyTable(table))
        plan.filter = last.companyId.isNull() || last.companyId.isEmpty()
                          ? QStringLiteral("IDGRCompany Is Null")
                          : QStringLiteral("IDGRCompany = ") + QString::number(last.companyId.toLongOr(0));
    return plan;
}

QString aggregateField(const QString& currentColumn, const std::function<bool(const QString&)>& hasField)
{
    const QString first = sameName(currentColumn, kCode) ? kCode : kName;
    for (const QString& f : {first, first == kCode ? kName : kCode})
        if (!hasField || hasField(f))
            return f;
    return QStringLiteral("ID");
}

std::function<AggregateChoice(const AggregateRequest&)>& aggregateChooser()
{
    static std::function<AggregateChoice(const AggregateRequest&)> chooser = showDialog;
    return chooser;
}

bool runAggregate(CommandWindow& w)
{
    // Any failure ends the command quietly: false.
    Proc p(w.bug(), handlerSource(w, Command::DataAggregate));
    p.setErrorAction(action::Quiet);
    return p.run(false, [&]() -> bool {
        QELGrid* grid = w.grid();
        const DocObjectPtr doc = w.doc();
        const SDObjectPtr data = doc ? doc->DataOB() : nullptr;
        const ds::CachePtr cache = data ? data->Data() : nullptr;
        if (!grid || !cache)
            return false;
        const QString table = cache->TypeName();
        const Variant current = grid->Bookmark();
        if (!current.isNull() && !current.isEmpty())
            cache->setBookmark(current);
        const int32_t before = cache->Field(QStringLiteral("ID")).toLongOr(0);
        std::vector<AggregateRecord> records;
        std::vector<Variant> marks = grid->selBookmarksInOrder();
        if (marks.empty()) {
            records.push_back(recordAt(*cache, table));
        } else {
            for (const Variant& mark : marks) {
                cache->setBookmark(mark);
                records.push_back(recordAt(*cache, table));
            }
        }
        const AggregatePlan plan = aggregatePlan(table, records);
        if (plan.refusal != 0) {
            docMsgBox(UIStrings::GetUIString(plan.refusal), msgstyle::Exclamation, kBoxTitle);
            return false;
        }
        // The target is searched among the records of the type the user
        // may see; the list's own rows stay as they are meanwhile.
        AggregateRequest request;
        request.field = aggregateField(currentColumn(*grid),
                                       [&](const QString& f) { return cache->fieldIndex(f) >= 0; });
        request.filter = plan.filter;
        request.ids = plan.ids;
        const SDObjectPtr candidates = QELDataMap::instance().Create(table, data->serverID());
        if (!candidates)
            return false;
        candidates->Load(request.field, plan.filter, true);
        request.rows = candidates->Data();
        const AggregateChoice choice = aggregateChooser()(request);
        QELDoEvents();   // ends the command when the program is closing

        int32_t standOn = before;
        bool merged = true;
        if (!choice.canceled && choice.target != 0) {
            std::vector<int32_t> sources;
            for (int32_t id : plan.ids)
                if (id != choice.target)
                    sources.push_back(id);
            if (!sources.empty())
                merged = merge(*cache, sources, choice.target);
            if (merged)
                standOn = choice.target;
        }
        // The list shows what the server changed and stands on the record.
        if (grid)
            grid->refreshAll();
        if (standOn != 0 && cache->Find(QStringLiteral("ID=") + QString::number(standOn)) && grid)
            grid->showBookmark(cache->Bookmark());
        showRecordPanel(w);
        return merged;
    });
}

}  // namespace qel::wincmd
