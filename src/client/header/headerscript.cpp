// The header as the scripts see it: the cell context a cell script runs in
// ("Doc"'s CurrentCell, EditKind, Text, LinkText, Value, ButtonCell), the
// requests of the form's scripts it answers (Doc.DataChanged, RefreshData,
// RefreshHeader with a field, ReloadSheet), and its own script object, which
// the layout script of the form designer is given under "QELHead".
#include "client/header/qelheader.h"

#include "client/header/headerdesigner.h"
#include "client/header/headerlinks.h"
#include "client/header/headerlookup.h"

#include "client/document/docobject.h"
#include "client/header/headerconst.h"
#include "client/header/headerview.h"
#include "components/layout/cellinfo.h"
#include "components/layout/linkinfo.h"
#include "platform/error.h"
#include "shared/uistrings.h"

#include <QtCore/QPointer>

namespace qel {

using header::CellPtr;
using layout::CellInfo;

namespace {

// Answers the scripts' requests while the header lives.
class HeaderScriptEvents : public ScriptDocEvents {
public:
    // Only a guarded reference to the header is stored, because the document's script owner also
    // holds this object through a shared pointer and may keep it longer than the header exists.
    explicit HeaderScriptEvents(QELHeader& header) : m_header(&header) {}
    void DoDataChanged() override
    {
        if (m_header)
            m_header->DoDataChanged();
    }
    void DoRefreshData(const QString& what) override
    {
        if (m_header)
            m_header->RefreshData(what);
    }
    // Answered by the same RefreshData as DoRefreshData, so the two requests differ only in how a
    // script raises them.
    void DoRefreshHeader(const QString& what) override
    {
        if (m_header)
            m_header->RefreshData(what);
    }
    void DoReloadSheet(int32_t newId, bool& retVal) override
    {
        // With the header gone, retVal is left as the caller set it, so the caller's starting
        // value is the answer in that case.
        if (m_header)
            retVal = m_header->ReloadSheet(newId);
    }

private:
    // QPointer turns null when the header is destroyed. Each handler tests it first, so a late
    // request from a script does nothing.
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
        // raise must not return here, since the next line dereferences the pointer. A script that
        // kept this object after the header closed gets a script error.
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

// The cast is unchecked: it holds because the functions calling it sit in the table that
// HeaderScriptObject itself hands out. Do not reuse those entries for another object type.
QELHeader& headerOf(Object& o)
{
    return static_cast<HeaderScriptObject&>(o).header();
}

// Reads an argument without risk of running past the list: an index beyond the end and an argument
// passed as missing both give an empty Variant. With one argument given, argAt(a, 1) is empty.
Variant argAt(const Args& a, std::size_t i)
{
    return i < a.size() && !a[i].isMissing() ? a[i] : Variant();
}

const MemberTable* HeaderScriptObject::memberTable() const
{
    // Built on the first call and shared by all header objects, so the lambdas capture nothing and
    // find their header through the Object they receive. An entry lists name, getter, setter,
    // method; the methods below pass nullptr for the first two functions.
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
             // -1 is the fallback for an index that yields no number, so aCells has to cope with
             // negative positions.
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

// Both the event registration and the cell context go through this choice, so they land on the
// same object: the one from ScriptOB when there is one, otherwise the document itself.
DocObjectPtr QELHeader::scriptOwner() const
{
    const DocObjectPtr owner = m_doc->ScriptOB();
    return owner ? owner : m_doc;
}

void QELHeader::takeScriptEvents()
{
    // The event object is made once and reused, which keeps its address stable for the removal by
    // pointer in dropScriptEvents.
    if (!m_scriptEvents)
        m_scriptEvents = std::make_shared<HeaderScriptEvents>(*this);
    // Leaving the former owner first means a repeated call does not register twice, and a changed
    // script owner does not keep sending requests here.
    dropScriptEvents();
    const DocObjectPtr owner = scriptOwner();
    owner->addScriptEvents(m_scriptEvents);
    // The owner is remembered because scriptOwner() may give a different object by the time the
    // events are dropped.
    m_scriptEventsOwner = owner;
}

void QELHeader::dropScriptEvents()
{
    // The owner is held weakly; if it has already gone, there is nothing to deregister from and
    // only the reference is reset.
    if (const DocObjectPtr owner = m_scriptEventsOwner.lock(); owner && m_scriptEvents)
        owner->removeScriptEvents(m_scriptEvents.get());
    m_scriptEventsOwner.reset();
}

void QELHeader::DoDataChanged()
{
    m_doc->NotifyContainer(QStringLiteral("HeaderDataChanged"));
}

// Turns the shown text into what a script should compare with: an ID, a key, a Boolean or a
// language-independent name, depending on the edit kind. Kinds not listed give the shown text
// unchanged.
Variant QELHeader::cellScriptValue(const CellPtr& cell, const QString& shown) const
{
    switch (cell->editKind()) {
    case celltype::Link:
        // Taken from the header's link state, not from the cell passed in, so that state must
        // already belong to this cell.
        return Variant(m_links->linkId());
    case celltype::Structure:
        // Translated from the interface language to the identifier language, so a script's
        // comparison does not depend on the user's language.
        return Variant(m_designer->translated(shown, UIStrings::UILanguage(), header::IdentifierLanguage));
    case celltype::LinkCombo:
    case celltype::Select:
    case header::kind::OwnList: {
        // The stored key behind the shown text, as text; nothing without a list.
        if (const auto items = cell->listItems(); items && items->count() > 0)
            return Variant(items->keyOf(shown).toText());
        // Without list items the key comes from the current row of the head cache, which therefore
        // must stand on a record; before the first or after the last one the value is empty.
        const ds::CachePtr cache = headCache();
        if (!cache || cache->isBOF() || cache->isEOF())
            return Variant();
        const QString key = cell->editKind() == header::kind::OwnList ? QStringLiteral("ID") : m_lookup->source(cell).keyField;
        return key.isEmpty() ? Variant() : Variant(cache->Field(key).toText());
    }
    // True only if the trimmed text equals the interface's own word for yes. If that word is
    // "Yes", then " Yes" gives True, while "No" or an empty text gives False.
    case celltype::YesNo:
        return Variant(shown.trimmed() == UIStrings::GetUIString(header::textid::Yes));
    default:
        return Variant(shown);
    }
}

// Fills the script owner's cell context before a script runs. A negative row or column means the
// current one, and a null cell is looked up at that position. A caller passing a cell should pass
// its position too, because the shown text is read by row and column.
void QELHeader::initProxies(CellPtr cell, int row, int col, bool asButton)
{
    try {
        if (row < 0)
            row = currentRow();
        if (col < 0)
            col = currentCol();
        if (!cell)
            cell = aCells(row, col);
        ScriptCellContext& context = scriptOwner()->scriptCell();
        // A button run sets only buttonCell and returns, so the context of the cell being edited
        // stays as it was.
        if (asButton) {
            context.buttonCell = cell;
            return;
        }
        context.cell = cell;
        // Without a cell, the kind, text and value are cleared so that a script does not read
        // those of the previous cell.
        if (!cell) {
            context.editKind = 0;
            context.text.clear();
            context.value = Variant();
            return;
        }
        const QString shown = shownText(row, col);
        context.editKind = cell->editKind();
        context.text = shown;
        context.linkText = m_links->linkText();
        context.value = cellScriptValue(cell, shown);
    } catch (const Error&) {
        // the script runs with what was filled in
    }
}

// Created on first use and then handed out again, so scripts see one identical object for the
// header's whole life.
ObjectPtr QELHeader::scriptObject()
{
    if (!m_scriptObject)
        m_scriptObject = std::make_shared<HeaderScriptObject>(*this);
    return m_scriptObject;
}

bool QELHeader::initLayoutScript(const Variant& host)
{
    if (!host.isObject() || host.isNothing())
        return false;
    // Has to happen before executeLayoutScript, so that GenHeader finds the header under its name
    // when it runs.
    host.toObject()->call(QStringLiteral("AddExtension"), {Variant(QStringLiteral("-QELHead.")), Variant(scriptObject())});
    return true;
}

bool QELHeader::executeLayoutScript(Variant& host)
{
    if (!host.isObject() || host.isNothing())
        return false;
    const Variant answer = host.toObject()->call(QStringLiteral("Execute"), {Variant(QStringLiteral("GenHeader"))});
    // host is both input and output: the script host passed in is replaced by GenHeader's answer.
    // A caller that still needs the host must keep its own copy.
    host = answer;
    // A Boolean answer decides directly; an answer of another kind counts as success unless it is
    // empty.
    return answer.kind() == Variant::Kind::Boolean ? answer.isTrue() : !answer.isEmpty();
}

}  // namespace qel
