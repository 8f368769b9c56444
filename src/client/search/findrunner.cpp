#include "client/search/findrunner.h"

#include "client/data/datahooks.h"
#include "client/data/datamap.h"
#include "client/document/forminfo.h"
#include "client/grid/shownterms.h"
#include "client/search/findcodes.h"
#include "client/search/findconditions.h"
#include "client/search/findfields.h"
#include "client/search/findstoredtext.h"
#include "client/search/findtexts.h"
#include "client/shell/shellservices.h"
#include "components/layout/cellinfo.h"
#include "components/sql/sql.h"
#include "shared/msgbox.h"
#include "shared/uistrings.h"

namespace qel::search {

namespace {

constexpr int HourglassPointer = 11;
const QString HeaderPart = QStringLiteral("DocHead");

int32_t currentId(const ds::CachePtr& cache)
{
    if (cache->isBOF() || cache->isEOF())
        return 0;
    return cache->Field(QStringLiteral("ID")).toLongOr(0);
}

// Back to the record of the ID, or to the first record.
void returnTo(const ds::CachePtr& cache, int32_t id)
{
    if (id == 0 || !cache->Find(QStringLiteral("ID = ") + QString::number(id), finddir::All))
        cache->MoveFirst();
}

// Finds from the record after (Down) or before (Up) the current one, or in
// the whole data (All from the first record down, Last from the last up).
bool findFrom(const ds::CachePtr& cache, const QString& condition, int direction)
{
    const bool onRecord = !cache->isBOF() && !cache->isEOF();
    if (direction == finddir::Down && onRecord) {
        cache->MoveNext();
        if (cache->isEOF())
            return false;
    } else if (direction == finddir::Up && onRecord) {
        cache->MovePrevious();
        if (cache->isBOF())
            return false;
    }
    return cache->Find(condition, direction);
}

QString fieldShown(const QString& field, int16_t serverID)
{
    return QELDataMap::instance().fieldPathCaption(field, serverID);
}

// What a find compares: a field kept in every language by the text the
// window shows of it in the user's language (the term of shownterms.h),
// any other field, or a cell that shows its value otherwise, as it is.
QString comparedTerm(const ds::QELObjCache& rows, const ObjectPtr& cell, const QString& field)
{
    if (const auto* c = dynamic_cast<const layout::CellInfo*>(cell.get()); c && !grid::showsUserLanguage(*c))
        return field;
    return grid::shownTerm(rows, field, UIStrings::UILanguage());
}

}  // namespace

// The wait message of the action, lowered once: before a message, or at the end.
class FindRunner::Wait {
public:
    explicit Wait(int textId)
    {
        const auto& hook = dataHooks().waitMessage;
        if (textId != 0 && hook) {
            hook(UIStrings::GetUIString(textId), HourglassPointer);
            m_open = true;
        }
    }
    ~Wait()
    {
        try {
            lower();
        } catch (...) {
            reportIgnoredError();   // the status bar keeps its message; the action is done
        }
    }
    void lower()
    {
        if (!m_open)
            return;
        m_open = false;
        if (const auto& hook = dataHooks().waitMessage)
            hook(QString(), HourglassPointer);
    }

private:
    bool m_open = false;
};

FindRunner::FindRunner()
{
    m_bug.Register("frmBusy");
}

FindRunner::~FindRunner() = default;

int FindRunner::waitTextOf(int action)
{
    switch (action) {
    case FilterBySelection: return findtext::Filtering;
    case Find:
    case FindNext:
    case FindInRows:
    case FindNextInRows: return findtext::Searching;
    case SetOrder: return findtext::Reordering;
    case RemoveOrder:
    case RemoveFilter:
    case UndoFilter: return findtext::Loading;
    default: return 0;
    }
}

void FindRunner::tell(const QString& text, int32_t style)
{
    if (m_wait)
        m_wait->lower();
    docMsgBox(text, style);
}

void FindRunner::Show()
{
    if (m_running)
        return;
    m_running = true;
    m_found = false;
    Wait wait(waitTextOf(Action));
    m_wait = &wait;
    Proc p(m_bug, QStringLiteral("frmBusy.Form_Activate"));
    p.run([&] {
        switch (Action) {
        case FilterBySelection: filterBySelection(); break;
        case Find: find(false); break;
        case FindNext: find(true); break;
        case FindInRows: find(false); break;
        case FindNextInRows: find(true); break;
        case SetOrder: setOrder(); break;
        case RemoveOrder: removeOrder(); break;
        case RemoveFilter: removeFilter(); break;
        case UndoFilter: undoFilter(); break;
        default: break;
        }
    });
    m_wait = nullptr;
    m_running = false;
}

void FindRunner::find(bool next)
{
    const bool inRows = Action == FindInRows || Action == FindNextInRows;
    const SDObjectPtr searched = inRows ? DataOB : (OB ? OB->DataOB() : nullptr);
    if (!searched)
        return;
    const ds::CachePtr cache = searched->Data();
    const int16_t server = searched->serverID();
    if (Bookmark.isEmpty() && !cache->isBOF() && !cache->isEOF())
        Bookmark = cache->Bookmark();

    // The text as the field stores it (a listed value, a system name).
    const QString stored = storedFindText(OB.get(), CI, FindField, FindText, server);
    if (!stored.isEmpty())
        FindText = stored;

    // Only the cell's own expression or a field of the data goes into a condition.
    const auto* cell = dynamic_cast<const layout::CellInfo*>(CI.get());
    const bool cellsOwn = cell && cell->expr().compare(FindField, Qt::CaseInsensitive) == 0;
    if (!cellsOwn && !isFieldOf(cache, FindField)) {
        tell(UIStrings::GetUIString(findtext::NoSuchField, {Variant(fieldShown(FindField, server))}), msgstyle::Exclamation);
        return;
    }

    if (next) {
        // "All" goes on downwards, "Last" upwards.
        if (FindDir == finddir::All)
            FindDir = finddir::Down;
        else if (FindDir == finddir::Last)
            FindDir = finddir::Up;
    }

    FilterBySelInput in;
    in.field = comparedTerm(*cache, CI, FindField);
    in.fieldType = FindField.contains(QLatin1Char('.')) ? 0 : fieldTypeIn(cache, FindField);
    in.value = FindText;
    in.match = FindMatch;
    in.linkedType = [&](const QString& path) { return fieldTypeIn(cache, path); };
    // A path through links: sub-queries where the database finds (rows of a
    // server cache), the path as written where the rows are the client's.
    const auto hops = [&](const QString& path) { return linkHopsOf(cache, path); };
    if (!cache->isClient())
        in.linkHops = hops;
    const FilterBySelResult condition = filterBySel(in);
    if (condition.refused) {
        tell(UIStrings::GetUIString(findtext::FieldMessage, {Variant(fieldShown(FindField, server)), Variant(condition.error)}),
             msgstyle::Exclamation);
        return;
    }

    m_found = !condition.condition.isEmpty() && findFrom(cache, condition.condition, FindDir);
    if (!m_found) {
        tell(UIStrings::GetUIString(findtext::NotFound), msgstyle::OKOnly);
        if (!Bookmark.isEmpty())
            searched->setBookmark(Bookmark);
        return;
    }

    // The record found as a filter: of the documents or the rows (a find in
    // the list or header), or of the rows alone (a find in the rows).
    const bool makeFilter = next ? false : (inRows ? FindFilter == findfilter::Rows : FindFilter != findfilter::None);
    if (!makeFilter)
        return;
    if (!FindField.contains(QLatin1Char('.')) && cache->fieldIndex(FindField) < 0)
        return;
    // A filter is read by the database, except a filter of the rows the
    // client holds, which the client reads as it found the record.
    FilterBySelInput filter = in;
    if (!inRows || !cache->isClient())
        filter.linkHops = hops;
    const FilterBySelResult made = filterBySel(filter);
    if (made.condition.isEmpty())
        return;
    FilterCondition = made.condition;
    // The cell of the documents' filter shows it; a filter of the rows is the rows' own.
    if (FindFilter != findfilter::Rows)
        if (auto* c = dynamic_cast<layout::CellInfo*>(CI.get()))
            c->setSlot(layout::CellInfo::SelFilter, Variant(made.condition));
}

void FindRunner::filterBySelection()
{
    if (!OB || !OB->DataOB() || !OB->FInfo())
        return;
    const FormInfoPtr info = OB->FInfo();
    const ds::CachePtr cache = OB->DataOB()->Data();
    const QString oldFilter = info->RTFilter;
    const int32_t oldFilterId = info->RTFilterID;
    info->RTFilter = addToRunTimeFilter(oldFilter, FilterCondition);
    info->RTFilterID = 0;

    // The rows of the new filter; none, or a filter the data refuse, takes it back.
    bool read = false;
    int rows = 0;
    try {
        cache->setFilter(info->Filter());
        rows = cache->RecordCount();
        read = true;
    } catch (const Error&) {
        reportIgnoredError();
    }
    if (read && rows > 0) {
        if (ActiveControlName.compare(HeaderPart, Qt::CaseInsensitive) == 0)
            info->Push(nullptr, QString());
        else
            info->Push(CI, CIContext);
        return;
    }
    if (read)
        tell(UIStrings::GetUIString(findtext::FilterRestored), msgstyle::Information);
    else
        tell(UIStrings::GetUIString(findtext::BadFilter, {Variant(FilterCondition)}), msgstyle::Exclamation);
    shellValues().filterRestored = true;
    info->RTFilter = oldFilter;
    info->RTFilterID = oldFilterId;
    try {
        cache->setFilter(info->Filter());
    } catch (const Error&) {
        reportIgnoredError();
    }
}

void FindRunner::setOrder()
{
    if (!OB || !OB->DataOB())
        return;
    const ds::CachePtr cache = OB->DataOB()->Data();
    // An order the order parser refuses is never handed to the data.
    try {
        sql::OrderBy::parse(Order, sql::Dialect::Jet);
    } catch (const Error&) {
        tell(UIStrings::GetUIString(findtext::BadOrder, {Variant(Order)}), msgstyle::Exclamation);
        return;
    }
    const int32_t id = currentId(cache);
    const QString oldOrder = cache->Order();
    try {
        cache->setOrder(Order);
    } catch (const Error&) {
        cache->setOrder(oldOrder);
        tell(UIStrings::GetUIString(findtext::BadOrder, {Variant(Order)}), msgstyle::Exclamation);
    }
    returnTo(cache, id);
}

void FindRunner::removeOrder()
{
    if (!OB || !OB->DataOB())
        return;
    if (const FormInfoPtr info = OB->FInfo()) {
        info->RTOrder.clear();
        info->RTOrderID = 0;
    }
    const ds::CachePtr cache = OB->DataOB()->Data();
    const int32_t id = currentId(cache);
    cache->setOrder(QString());
    returnTo(cache, id);
}

void FindRunner::removeFilter()
{
    refilter(
        [](FormInfo& info) {
            info.RTFilter.clear();
            info.RTFilterID = 0;
        },
        true);
}

void FindRunner::undoFilter()
{
    refilter([this](FormInfo& info) { info.Pop(CI, CIContext); }, false);
}

void FindRunner::refilter(const std::function<void(FormInfo&)>& change, bool clearStack)
{
    if (!OB || !OB->DataOB() || !OB->FInfo())
        return;
    const FormInfoPtr info = OB->FInfo();
    const ds::CachePtr cache = OB->DataOB()->Data();
    const int32_t id = currentId(cache);
    change(*info);
    cache->setFilter(info->Filter());
    if (clearStack)
        info->ClearFilterStack();
    returnTo(cache, id);
}

}  // namespace qel::search
