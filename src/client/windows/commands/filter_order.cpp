// Filter and order commands of the data windows: filter by selection and
// its excluding form, undo and remove of the run-time filter, a new order
// and its removal, select all. The data work is one action of the find
// runner each; the window asks the condition of its hosted control, keeps
// the current record and refreshes its controls afterwards. In the
// multi-sheet window the document filter works on the first sheet only.
#include "client/document/forminfo.h"
#include "client/grid/qelgrid.h"
#include "client/grid/shownterms.h"
#include "client/search/findrunner.h"
#include "client/sheet/docsheetapi.h"
#include "client/shell/mainwin/status.h"
#include "client/shell/shellservices.h"
#include "client/windows/commands/filter_order.h"
#include "client/windows/commands/handlers.h"
#include "components/layout/cellinfo.h"
#include "shared/actionlog.h"
#include "shared/uistrings.h"
#include "shared/msgbox.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

namespace qel::wincmd {

namespace {

constexpr int16_t kAskRefilter = 721;      // "Are you sure you want to filter the data again?"
constexpr int16_t kAskClearFilter = 722;   // "Are you sure you want to clear the data filter?"
constexpr int16_t kFilteringData = 698;    // "Filtering data..."
constexpr int16_t kReorderingData = 697;   // "Reordering data..."

// The window takes no filter or order command while its data is being
// changed, and the multi-sheet window only on its first sheet.
bool refused(CommandWindow& w)
{
    const DocObjectPtr doc = w.doc();
    if (!doc || doc->UnStable())
        return true;
    return w.kindInfo().sheetTabs && w.curSheet() != 1;
}

// The sheet the document filter works on: the first one of the multi-sheet
// window, the hosted control of the others.
IQELDoc* filterHost(CommandWindow& w)
{
    if (w.kindInfo().sheetTabs)
        return w.sheetAt(1);
    return hostedOf(w);
}

// The document object whose form the run-time filter and order belong to.
DocObjectPtr filterDoc(CommandWindow& w)
{
    if (!w.kindInfo().sheetTabs)
        return w.doc();
    DocSheetApi* first = w.sheetAt(1);
    return first ? first->DocOB() : nullptr;
}

// A sub-command's by-reference answer; Missing when there is no participant
// or it declined.
Variant ask(IQELDoc* participant, const QString& subCommand)
{
    Variant answer = Variant::missing();
    if (!participant || !participant->Execute(subCommand, answer))
        return Variant::missing();
    return answer;
}

void focus(IQELDoc* participant)
{
    if (auto* widget = dynamic_cast<QWidget*>(participant))
        widget->setFocus();
}

int32_t currentIdOf(const DocObjectPtr& doc)
{
    try {
        const SDObjectPtr data = doc ? doc->DataOB() : nullptr;
        const ds::CachePtr cache = data ? data->Data() : nullptr;
        if (!cache || cache->isBOF() || cache->isEOF())
            return 0;
        return cache->Field(QStringLiteral("ID")).toLongOr(0);
    } catch (const Error&) {
        reportIgnoredError();
        return 0;
    }
}

// Back on the record of the ID, else on the first record.
void returnTo(const DocObjectPtr& doc, int32_t id)
{
    const SDObjectPtr data = doc ? doc->DataOB() : nullptr;
    const ds::CachePtr cache = data ? data->Data() : nullptr;
    if (!cache)
        return;
    if (id == 0 || !cache->Find(QStringLiteral("ID=") + QString::number(id), 0))
        cache->MoveFirst();
}

// The question the database's AskFilter flag asks first; true to go on.
bool confirmed(QELDocObject& doc, int16_t textId)
{
    const DataGlobalsPtr session = doc.GData();
    if (!session || !session->DBFlag(dbflag::AskFilter))
        return true;
    return docMsgBox(UIStrings::GetUIString(textId), (msgstyle::YesNo | msgstyle::Question)) == answer::Yes;
}

// The document list is bound again while the document object is marked
// unstable, so the rebind starts no refresh of its own.
void rebindDocumentList(QELDocObject& doc, IQELDoc* sheet)
{
    const bool was = doc.LockState(doc::lock::Unstable);
    doc.setLockState(doc::lock::Unstable, true);
    sendTo(sheet, QStringLiteral("cmdDocListRebind"));
    doc.setLockState(doc::lock::Unstable, was);
}

void refreshOn(CommandWindow& w, const DocObjectPtr& doc)
{
    const SDObjectPtr data = doc ? doc->DataOB() : nullptr;
    w.refresh(data, data ? data->Bookmark() : Variant());
}

// After a filter step, undo or remove: commands, focus and wait message.
void afterFilter(CommandWindow& w)
{
    const DocObjectPtr doc = w.doc();
    if (w.kindInfo().gridRows) {
        doc->EnableCommands(true, w.isCachedList() ? doc::category::ListFind : doc::category::All);
        if (w.grid())
            w.setSelRowCount(w.grid()->SelRowCount());
        QELStatus::instance().WaitMsg(QString());
        focus(w.grid());
        return;
    }
    if (w.kindInfo().sheetTabs) {
        if (const DocObjectPtr first = filterDoc(w))
            first->EnableCommands(true, doc::category::Navigation);
        rebindDocumentList(*doc, filterHost(w));
        doc->EnableCommands(true, doc::category::FilterOrder);
        focus(filterHost(w));
        QELStatus::instance().WaitMsg(QString());
        return;
    }
    doc->EnableCommands(true, doc::category::All);
    rebindDocumentList(*doc, w.sheet());
    QELStatus::instance().WaitMsg(QString());
    focus(w.sheet());
}

// The filter mark of the step's column goes again; a column another step
// on the stack still filters keeps it.
void clearLastMark(IQELDoc* host, const FormInfoPtr& info, const ObjectPtr& cell, const QString& context)
{
    const ds::ParamsPtr bag = ds::IQELParamsImpl::create();
    const bool kept = cell && info && info->ExistInFilterStack(FormInfo::historyKey(context, cell));
    bag->setItem(QStringLiteral("CI"), kept || !cell ? Variant::nothing() : Variant(cell));
    bag->setItem(QStringLiteral("Context"), Variant(context));
    sendTo(host, QStringLiteral("clearLastFilterBySel"), Variant(ObjectPtr(bag)));
}

}  // namespace

QString excludingCondition(const QString& condition)
{
    return QStringLiteral("EXCL (") + condition + QLatin1Char(')');
}

bool filterBySelection(CommandWindow& w, const FilterRequest& request, bool* restoredOut)
{
    if (refused(w))
        return false;
    IQELDoc* host = filterHost(w);
    const DocObjectPtr doc = filterDoc(w);
    // The run-time filter belongs to the form's descriptor.
    if (!doc || !host || !doc->FInfo())
        return false;
    ObjectPtr cell = request.cell;
    if (!cell && !request.cellGiven) {
        const Variant answer = ask(host, QStringLiteral("getActiveCell"));
        if (answer.isObject())
            cell = answer.toObject();
    }
    // A calculated or looked-up column of a list has no field to filter by.
    if (w.kindInfo().gridRows) {
        const auto info = std::dynamic_pointer_cast<layout::CellInfo>(cell);
        if (info && info->expr().contains(QLatin1Char('@')))
            return false;
    }
    QString condition = request.condition;
    if (condition.isEmpty()) {
        const Variant answer = ask(host, QStringLiteral("getFilterBySel"));
        if (!answer.isMissing() && !answer.isNull())
            condition = answer.toText();
    }
    if (condition.trimmed().isEmpty())
        return false;
    if (request.exclude)
        condition = excludingCondition(condition);
    ActionLog::LogAction(QStringLiteral("Filter: ") + condition);
    if (!confirmed(*w.doc(), kAskRefilter))
        return false;

    QString context;
    if (!w.kindInfo().gridRows) {
        const Variant answer = ask(host, QStringLiteral("getActiveContext"));
        if (!answer.isMissing() && !answer.isNull())
            context = answer.toText();
    }
    const int32_t id = currentIdOf(doc);
    bool restored = false;
    {
        search::FindRunner runner;
        runner.Action = search::FindRunner::FilterBySelection;
        runner.FilterCondition = condition;
        runner.OB = doc;
        runner.CI = cell;
        runner.CIContext = context;
        if (auto* sheet = dynamic_cast<DocSheetApi*>(host))
            runner.ActiveControlName = sheet->ActiveControlName();
        runner.Show();
        restored = shellValues().filterRestored;
        shellValues().filterRestored = false;
    }
    if (restoredOut)
        *restoredOut = restored;
    if (restored) {
        clearLastMark(host, doc->FInfo(), cell, context);
        QApplication::beep();
    } else if (request.fromFind && cell) {
        sendTo(w.kindInfo().gridRows ? host : static_cast<IQELDoc*>(w.sheet()), QStringLiteral("SetFilterIcon"),
               Variant(cell));
    }
    returnTo(doc, id);
    if (!w.kindInfo().gridRows)
        refreshOn(w, doc);
    else if (restored && !request.exclude) {
        const SDObjectPtr data = doc->DataOB();
        if (host && data && !data->Bookmark().isEmpty())
            host->showBookmark(data->Bookmark());
    } else {
        refreshOn(w, doc);
    }
    afterFilter(w);
    if (restored && !w.kindInfo().gridRows && !request.exclude)
        w.setNeedCacheClearing(false);
    return true;
}

namespace {

bool undoOrRemove(CommandWindow& w, bool remove)
{
    if (refused(w))
        return false;
    const DocObjectPtr doc = filterDoc(w);
    IQELDoc* host = filterHost(w);
    if (!doc || !doc->FInfo())
        return false;
    if (remove && !confirmed(*w.doc(), kAskClearFilter))
        return false;
    ObjectPtr cell;
    QString context;
    {
        search::FindRunner runner;
        runner.OB = doc;
        runner.Action = remove ? search::FindRunner::RemoveFilter : search::FindRunner::UndoFilter;
        runner.Show();
        cell = runner.CI;
        context = runner.CIContext;
    }
    if (remove) {
        sendTo(host, QStringLiteral("clearFilterBySel"));
    } else {
        const ds::ParamsPtr bag = ds::IQELParamsImpl::create();
        bag->setItem(QStringLiteral("CI"), cell ? Variant(cell) : Variant::nothing());
        bag->setItem(QStringLiteral("Context"), Variant(context));
        sendTo(host, QStringLiteral("clearLastFilterBySel"), Variant(ObjectPtr(bag)));
    }
    refreshOn(w, doc);
    afterFilter(w);
    return true;
}

// Order and its removal: the commands of the list of a full record cache,
// else navigation and filter and order while the window is active.
void afterOrder(CommandWindow& w, bool rebind)
{
    const DocObjectPtr doc = w.doc();
    if (w.kindInfo().gridRows && w.isCachedList())
        doc->EnableCommands(true, doc::category::ListFind | doc::category::Navigation);
    else
        doc->EnableCommands(w.activated(), doc::category::Navigation | doc::category::FilterOrder);
    refreshOn(w, filterDoc(w));
    if (rebind && w.kindInfo().oneSheet)
        rebindDocumentList(*doc, w.sheet());
    if (rebind && w.kindInfo().gridRows)
        focus(w.grid());
}

bool order(CommandWindow& w)
{
    if (refused(w))
        return false;
    const DocObjectPtr doc = filterDoc(w);
    if (!doc)
        return false;
    const QString chosen = doc->DataOrder();
    if (chosen == QELDocObject::noOrderChanged())
        return true;
    {
        search::FindRunner runner;
        runner.OB = doc;
        runner.Order = chosen;
        runner.Action = search::FindRunner::SetOrder;
        runner.Show();
    }
    afterOrder(w, true);
    return true;
}

bool removeOrder(CommandWindow& w)
{
    if (refused(w))
        return false;
    const DocObjectPtr doc = filterDoc(w);
    if (!doc)
        return false;
    {
        search::FindRunner runner;
        runner.OB = doc;
        runner.Action = search::FindRunner::RemoveOrder;
        runner.Show();
    }
    afterOrder(w, false);
    return true;
}

// The grid selects every row; a sheet passes it on only from its rows.
bool selectAll(CommandWindow& w)
{
    sendTo(hostedOf(w), QStringLiteral("SelectAllRecords"));
    return false;
}

}  // namespace

void applyFormFilterOrder(CommandWindow& w, bool filter, bool order)
{
    const DocObjectPtr doc = filterDoc(w);
    const FormInfoPtr info = doc ? doc->FInfo() : nullptr;
    const SDObjectPtr data = doc ? doc->DataOB() : nullptr;
    const ds::CachePtr cache = data ? data->Data() : nullptr;
    if (!info || !cache)
        return;
    QELStatus::instance().WaitMsg(UIStrings::GetUIString(filter ? kFilteringData : kReorderingData));
    const int32_t id = currentIdOf(doc);
    const QString oldFilter = cache->Filter();
    const QString oldOrder = cache->Order();
    try {
        if (filter)
            cache->setFilter(info->Filter());
        if (order)
            cache->setOrder(grid::shownOrder(*cache, info->Order()));
    } catch (const Error& e) {
        // The data keeps what it showed; the user hears why.
        try {
            cache->setFilter(oldFilter);
            cache->setOrder(oldOrder);
        } catch (const Error&) {
            reportIgnoredError();
        }
        docMsgBox(e.description(), msgstyle::Exclamation);
    }
    returnTo(doc, id);
    if (filter) {
        refreshOn(w, doc);
        afterFilter(w);
    } else {
        afterOrder(w, true);
    }
    QELStatus::instance().WaitMsg(QString());
}

bool runFilterOrder(CommandWindow& w, Command command, Args& params)
{
    switch (command) {
    case Command::FilterBySel: {
        FilterRequest request;
        if (params.size() > 1 && !params[1].isMissing())
            request.condition = params[1].toText();
        if (!params.empty() && !params[0].isMissing()) {
            request.cellGiven = true;
            if (params[0].isObject())
                request.cell = params[0].toObject();
        }
        return filterBySelection(w, request);
    }
    case Command::ExFilterBySel: {
        FilterRequest request;
        request.exclude = true;
        return filterBySelection(w, request);
    }
    case Command::FilterUndo:
        return undoOrRemove(w, false);
    case Command::FilterRemove:
        return undoOrRemove(w, true);
    case Command::DataOrder:
        return order(w);
    case Command::DataOrderRemove:
        return removeOrder(w);
    case Command::EditSelectAll:
        return selectAll(w);
    default:
        return false;
    }
}

}  // namespace qel::wincmd
