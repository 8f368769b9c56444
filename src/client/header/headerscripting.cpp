// The header's scripting collaborator (headerscripting.h): the cell
// context, the scripts' requests and the header's script object.
#include "client/header/headerscripting.h"

#include "client/header/qelheader.h"

#include "client/document/docobject.h"
#include "client/document/docsupport.h"
#include "client/header/headerconst.h"
#include "client/header/headerview.h"
#include "components/layout/cellinfo.h"
#include "components/layout/linkinfo.h"
#include "platform/error.h"
#include "shared/uistrings.h"

#include <QtCore/QPointer>

namespace qel::header {

using layout::CellInfo;

namespace {

// Answers the scripts' requests while the header lives.
class HeaderScriptEvents : public ScriptDocEvents {
public:
    explicit HeaderScriptEvents(QELHeader& header) : m_header(&header) {}
    void DoDataChanged() override
    {
        // The notice goes out through the header's own document object and not through owner(),
        // which may be a different object.
        if (m_header)
            m_header->DocOB()->NotifyContainer(QStringLiteral("HeaderDataChanged"));
    }
    void DoRefreshData(const QString& what) override
    {
        if (m_header)
            m_header->RefreshData(what);
    }
    void DoRefreshHeader(const QString& what) override
    {
        if (m_header)
            m_header->RefreshData(what);
    }
    // With the header gone retVal is not written, so the caller keeps the value it passed in.
    void DoReloadSheet(int32_t newId, bool& retVal) override
    {
        if (m_header)
            retVal = m_header->ReloadSheet(newId);
    }

private:
    // A QPointer turns null by itself when the header is destroyed, so a request that arrives
    // after that does nothing. This is why each handler above tests it first.
    QPointer<QELHeader> m_header;
};

QELHeader& headerOf(Object& o);

// The header's script object ("QELHead" of a layout script).
class HeaderScriptObject : public Object {
public:
    explicit HeaderScriptObject(QELHeader& header) : m_header(&header) {}
    // The header; 91 once it is gone.
    QELHeader& header() const
    {
        if (!m_header)
            raise(err::ObjectVariableNotSet);
        return *m_header;
    }
    QString typeName() const override { return QStringLiteral("QELHeader"); }

protected:
    const MemberTable* memberTable() const override;

private:
    QPointer<QELHeader> m_header;
};

// The downcast is unchecked. It holds because the callers are the accessors in
// HeaderScriptObject's own member table, which are handed such an object; do not use it on another
// kind of Object.
QELHeader& headerOf(Object& o)
{
    return static_cast<HeaderScriptObject&>(o).header();
}

// Arguments are optional for a script: an index past the end and an argument left out both give an
// empty Variant, so the accessors can convert the result without testing the count.
Variant argAt(const Args& a, std::size_t i)
{
    return i < a.size() && !a[i].isMissing() ? a[i] : Variant();
}

const MemberTable* HeaderScriptObject::memberTable() const
{
    // Built on the first call and shared by all instances, so no entry may capture a header; each
    // one reaches it through the Object it is passed. An entry holds a getter, then a setter, then
    // a method: a name with a getter alone cannot be assigned, and the methods leave the first two
    // null.
    static const MemberTable table(QStringLiteral("QELHeader"), {
        {QStringLiteral("Editable"), [](Object& o, Args&) -> Variant { return Variant(headerOf(o).Editable()); },
         [](Object& o, Args&, const Variant& v) { headerOf(o).setEditable(v.toBool()); }},
        {QStringLiteral("ColumnsWidth"), [](Object& o, Args&) -> Variant { return Variant(headerOf(o).ColumnsWidth()); },
         [](Object& o, Args&, const Variant& v) { headerOf(o).setColumnsWidth(v.toText()); }},
        {QStringLiteral("ColumnsNr"), [](Object& o, Args&) -> Variant { return Variant(headerOf(o).ColumnsNr()); }},
        {QStringLiteral("RequiredFieldsExist"),
         [](Object& o, Args&) -> Variant { return Variant(headerOf(o).RequiredFieldsExist()); },
         [](Object& o, Args&, const Variant& v) { headerOf(o).setRequiredFieldsExist(v.toBool()); }},
        {QStringLiteral("Text"), [](Object& o, Args&) -> Variant { return Variant(headerOf(o).Text()); }},
        {QStringLiteral("SelText"), [](Object& o, Args&) -> Variant { return Variant(headerOf(o).SelText()); }},
        {QStringLiteral("SelStart"), [](Object& o, Args&) -> Variant { return Variant(headerOf(o).SelStart()); }},
        {QStringLiteral("SelLength"), [](Object& o, Args&) -> Variant { return Variant(headerOf(o).SelLength()); }},
        {QStringLiteral("CurrentCellInfo"),
         [](Object& o, Args&) -> Variant { return Variant(ObjectPtr(headerOf(o).CurrentCellInfo())); }},
        {QStringLiteral("aCells"),
         [](Object& o, Args& a) -> Variant {
             // -1 is the fallback for a row or column that gives no number.
             return Variant(ObjectPtr(headerOf(o).aCells(int(argAt(a, 0).toLongOr(-1)), int(argAt(a, 1).toLongOr(-1)))));
         }},
        {QStringLiteral("CellArray"), [](Object& o, Args&) -> Variant { return headerOf(o).CellArray(); }},
        {QStringLiteral("DocSheetInfo"),
         [](Object& o, Args&) -> Variant { return Variant(ObjectPtr(headerOf(o).DocSheetInfo())); }},
        {QStringLiteral("DefaultDataScript"),
         [](Object& o, Args&) -> Variant { return Variant(headerOf(o).DefaultDataScript()); }},
        {QStringLiteral("CheckOpenCombos"),
         [](Object& o, Args&) -> Variant { return Variant(headerOf(o).CheckOpenCombos()); }},
        {QStringLiteral("RefreshData"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant {
             headerOf(o).RefreshData(argAt(a, 0).toText());
             return Variant();
         }},
        {QStringLiteral("EvaluateAllValidScripts"), nullptr, nullptr,
         [](Object& o, Args&) -> Variant {
             headerOf(o).EvaluateAllValidScripts();
             return Variant();
         }},
        {QStringLiteral("ReloadSheet"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant { return Variant(headerOf(o).ReloadSheet(argAt(a, 0).toLong())); }},
    });
    return &table;
}

}  // namespace

HeaderScripting::HeaderScripting(QELHeader& header, std::unique_ptr<Header> side) : m_h(header), m_side(std::move(side))
{
}

HeaderScripting::~HeaderScripting() = default;

// Asked anew on each call, so a script owner that is set or replaced later counts from the next
// call on. This is why takeEvents() remembers separately which owner it registered with.
DocObjectPtr HeaderScripting::owner() const
{
    const DocObjectPtr doc = m_h.DocOB();
    const DocObjectPtr scriptOwner = doc->ScriptOB();
    return scriptOwner ? scriptOwner : doc;
}

// May be called again at any time, for instance after the script owner has changed: the answering
// object is made once and then moved from the old owner to the new one.
void HeaderScripting::takeEvents()
{
    if (!m_events)
        m_events = std::make_shared<HeaderScriptEvents>(m_h);
    // Must come before the new registration, otherwise a second call would leave the events
    // registered twice or still with the former owner.
    dropEvents();
    const DocObjectPtr scriptOwner = owner();
    scriptOwner->addScriptEvents(m_events);
    // Held weakly, so the header does not keep the script owner alive.
    m_eventsOwner = scriptOwner;
}

// If the owner has already gone, lock() gives null and there is nothing to unregister. m_events
// itself is kept for the next takeEvents(), and a second drop does nothing.
void HeaderScripting::dropEvents()
{
    if (const DocObjectPtr scriptOwner = m_eventsOwner.lock(); scriptOwner && m_events)
        scriptOwner->removeScriptEvents(m_events.get());
    m_eventsOwner.reset();
}

// The context has to be filled before the script starts, since the script reads the cell from
// there. Without a cell the context stays as the last call left it.
Variant HeaderScripting::run(const QString& name, const CellPtr& cell, bool asButton)
{
    if (name.isEmpty())
        return Variant(true);
    if (cell) {
        const int row = int(cell->number(CellInfo::Row)), col = int(cell->number(CellInfo::Col));
        cell->setSlot(CellInfo::DisplayValue, Variant(m_h.shownText(row, col)));
        initProxies(cell, row, col, asButton);
    }
    ScriptCall call;
    call.name = name;
    call.noError = true;
    return docEvaluateScript(*owner(), call);
}


// Turns the shown text into what the script reads as the value, by the cell's edit kind. A list
// cell showing "Open", whose list holds it under key 3, gives the text "3"; a kind without a case
// of its own gives the shown text unchanged.
Variant HeaderScripting::cellValue(const CellPtr& cell, const QString& shown) const
{
    switch (cell->editKind()) {
    case celltype::Link:
        return Variant(m_side->linkId());
    case celltype::Structure:
        return Variant(m_side->identifierPath(shown));
    case celltype::LinkCombo:
    case celltype::Select:
    case kind::OwnList: {
        // The stored key behind the shown text, as text; nothing without a list.
        if (const auto items = cell->listItems(); items && items->count() > 0)
            return Variant(items->keyOf(shown).toText());
        // Without list entries the stored key is read from the head record instead. Before the
        // first or after the last record there is no field to read, so the value is empty.
        const ds::CachePtr cache = docsupport::cacheOf(m_h.headData());
        if (!cache || cache->isBOF() || cache->isEOF())
            return Variant();
        const QString key = cell->editKind() == kind::OwnList ? QStringLiteral("ID") : m_side->lookupKeyField(cell);
        return key.isEmpty() ? Variant() : Variant(cache->Field(key).toText());
    }
    case celltype::YesNo:
        // Compared with the word for Yes from the interface texts, so the value follows the
        // language in use; other texts, an empty one included, give False.
        return Variant(shown.trimmed() == UIStrings::GetUIString(textid::Yes));
    default:
        return Variant(shown);
    }
}

// The cell is taken by value because it may be replaced here by the one looked up.
void HeaderScripting::initProxies(CellPtr cell, int row, int col, bool asButton)
{
    try {
        // A negative row or column means the current one, each for itself: row -1 and column 2
        // with the cursor at row 4, column 1 give row 4, column 2. This must be settled before the
        // cell and its text are looked up.
        if (row < 0)
            row = m_h.currentRow();
        if (col < 0)
            col = m_h.currentCol();
        if (!cell)
            cell = m_h.aCells(row, col);
        ScriptCellContext& context = owner()->scriptCell();
        // For a button only buttonCell changes, so cell, text and value still describe the cell
        // the context was last filled for.
        if (asButton) {
            context.buttonCell = cell;
            return;
        }
        context.cell = cell;
        if (!cell) {
            // Cleared so that the script does not read the kind, text and value of an earlier
            // cell.
            context.editKind = 0;
            context.text.clear();
            context.value = Variant();
            return;
        }
        const QString shown = m_h.shownText(row, col);
        context.editKind = cell->editKind();
        context.text = shown;
        context.linkText = m_side->linkText();
        // Worked out last because it may read a field and fail; kind, text and link text are then
        // already in place for the script.
        context.value = cellValue(cell, shown);
    } catch (const Error&) {
        qel::reportIgnoredError();
        // the script runs with what was filled in
    }
}

// Made on the first request and then reused, so later callers get the same object. It refers to
// the header weakly, so a script that keeps it does not prolong the header's life.
ObjectPtr HeaderScripting::scriptObject()
{
    if (!m_object)
        m_object = std::make_shared<HeaderScriptObject>(m_h);
    return m_object;
}

// Both tests are needed, since an object variable may hold Nothing. True means that the call was
// made; what AddExtension answers is not looked at.
bool HeaderScripting::initLayoutScript(const Variant& host)
{
    if (!host.isObject() || host.isNothing())
        return false;
    host.toObject()->call(QStringLiteral("AddExtension"), {Variant(QStringLiteral("-QELHead.")), Variant(scriptObject())});
    return true;
}

// The parameter is both input and output: it brings the script host in and carries the script's
// answer out. A Boolean answer decides the result itself; an answer of another kind counts as
// success unless it is empty.
bool HeaderScripting::executeLayoutScript(Variant& host)
{
    if (!host.isObject() || host.isNothing())
        return false;
    const Variant answer = host.toObject()->call(QStringLiteral("Execute"), {Variant(QStringLiteral("GenHeader"))});
    // Replaced only after the call, because the host object was reached through this same
    // variable.
    host = answer;
    return answer.kind() == Variant::Kind::Boolean ? answer.isTrue() : !answer.isEmpty();
}

}  // namespace qel::header
