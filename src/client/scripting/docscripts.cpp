/*
 * Gives the scripts of a document window their objects, their calls and their end.
 * initDocumentScripts builds a DocumentScriptSet with the form's script under "@" and publishes
 * Doc, Commands, Status and, if there is a record, DocData; evaluate then runs functions by name
 * until release closes the scripts. What a script calls on Doc goes through DocProxy's member
 * table, which passes it to the window, its controls, the functions menu, the reports or a hook.
 * The proxy does not keep its document alive, so most members first check that it still exists.
 * installDocumentScripts connects all this to the document hooks.
 */
#include "client/scripting/docscripts.h"

#include "client/data/dataglobals.h"
#include "client/data/sdobject.h"
#include "client/document/docconst.h"
#include "client/document/docfields.h"
#include "client/document/docobject.h"
#include "client/document/forminfo.h"
#include "client/document/formkinds.h"
#include "client/scripting/scriptconst.h"
#include "client/scripting/scriptrun.h"
#include "components/basic/classes.h"
#include "components/dataserver/cache/record_cache.h"
#include "components/dataserver/server/connection.h"
#include "components/dataserver/core/registry_names.h"
#include "components/dataserver/server/server.h"
#include "components/layout/linkinfo.h"
#include "shared/settings.h"
#include "shared/uistrings.h"
#include "shared/namecaptions.h"

namespace qel::scripting {

namespace {
using docfields::arg;

// The cast is unchecked: o has to be a DocProxy. That holds for handlers reached through
// DocProxy's own member table, so do not put them into the table of another class.
DocProxy& proxyOf(Object& o)
{
    return static_cast<DocProxy&>(o);
}

// The document behind the proxy; 91 once it is closed.
std::shared_ptr<QELDocObject> liveDoc(Object& o)
{
    // The shared pointer returned here keeps the document alive while the caller holds it, even if
    // what the script asked for closes the window.
    auto doc = proxyOf(o).doc();
    if (!doc)
        raise(err::ObjectVariableNotSet);
    return doc;
}

// The current record of the document's data object.
ds::CachePtr recordOf(QELDocObject& doc)
{
    // A document without a data object and a data object without a record look the same to the
    // script: both raise error 91.
    const SDObjectPtr data = doc.DataOB();
    const ds::CachePtr record = data ? data->Data() : nullptr;
    if (!record)
        raise(err::ObjectVariableNotSet);
    return record;
}

// The window refreshes itself (its header, or all of it).
Variant refreshWindow(Object& o, const QString& command)
{
    // A document that has no window lets the request pass without an error; only a closed document
    // raises one.
    if (DocWindow* window = liveDoc(o)->OBForm())
        window->executeCommand(command, Args{});
    return Variant();
}

// The record a script holds: a published record reaches scripts through an
// object proxy ("DocData"), which has no rows of its own.
ds::CachePtr recordBehind(ds::CachePtr record)
{
    // Each round goes one proxy deeper. For DocData the first round finds the real record and the
    // second finds nothing behind it and stops. The limit of 8 ends the walk if proxies should
    // point at each other in a ring.
    for (int depth = 0; record && depth < 8; ++depth) {
        const ds::CachePtr inner = ds::cacheOf(record->GetProp(ds::cacheprop::Proxy));
        if (!inner)
            break;
        record = inner;
    }
    return record;
}

// ShowForm(form [, filter [, order [, linked [, record [, open mode]]]]]): the main window opens the form
// (a number is a form's ID, a text its index), with this window's Doc as the new scripts' Parent.
Variant showForm(Object& o, Args& a)
{
    const auto doc = liveDoc(o);
    // Without a main window that has set the hook, ShowForm does nothing and answers Empty.
    const auto& create = documentHooks().createLinkForm;
    if (!create)
        return Variant();
    LinkFormRequest request;
    request.formId = arg(a, 0).toText();
    request.filter = arg(a, 1).toText();
    request.order = arg(a, 2).toText();
    request.kind = doc::kindsOfOpenMode(arg(a, 5).toText());
    request.serverID = doc->serverID();
    // The new form gets the real record, not the proxy the script holds, wrapped in a data object
    // of its own. If the fifth argument is no record, the request's dataOB is left untouched.
    if (const ds::CachePtr record = recordBehind(ds::cacheOf(arg(a, 4)))) {
        request.dataOB = SDObject::create();
        request.dataOB->InitInDirect(record, request.serverID);
    }
    request.scriptParent = o.shared_from_this();
    create(request);
    return Variant();
}

// SelBookmarks: the bookmarks of the rows selected in the window's main
// data control (its answer to "GetSelBookmarks"), else those the list handed
// the document for printing; Nothing when no rows are selected.
Variant selBookmarks(Object& o, Args&)
{
    const auto doc = liveDoc(o);
    Variant answer;
    // The control answers through the variable. An object goes back to the script as it is, an
    // array is put into a collection, and any other answer falls back to the bookmarks kept for
    // printing. An empty array is still an answer: it gives Nothing even when prnSelBookmarks has
    // entries.
    if (const std::shared_ptr<IQELDoc> main = doc->MainOB.lock())
        main->Execute(QStringLiteral("GetSelBookmarks"), answer);
    if (answer.isObject() && !answer.isNothing())
        return answer;
    std::vector<Variant> bookmarks;
    if (answer.kind() == Variant::Kind::Array)
        bookmarks = answer.array().items();
    else if (doc->prnSelBookmarks)
        bookmarks = *doc->prnSelBookmarks;
    if (bookmarks.empty())
        return Variant(ObjectPtr());
    auto list = std::make_shared<basic::Collection>();
    for (const Variant& bookmark : bookmarks) {
        list->items.push_back(bookmark);
        // The collection keeps its keys in a second list beside the items. An empty key for each
        // bookmark keeps both lists the same length, so positions in one match the other.
        list->keys.emplace_back();
    }
    return Variant(ObjectPtr(list));
}

// AddMenuItem(caption, function [, force edit [, shift [, key [, mode]]]]): the script function in the
// window's functions menu; the item's command name, "" in a window without a functions menu.
Variant addMenuItem(Object& o, Args& a)
{
    const std::shared_ptr<FunctionManager> menu = liveDoc(o)->FuncMgr();
    if (!menu)
        return Variant(QString());
    // Shift and key are cut down to 16 bits. The empty text between the key and the mode is a
    // parameter of AddScriptFunc that a script cannot set through this member.
    return Variant(menu->AddScriptFunc(arg(a, 0).toText(), arg(a, 1).toText(), arg(a, 2).isTrue(),
                                       int16_t(arg(a, 3).toLongOr(0)), int16_t(arg(a, 4).toLongOr(0)), QString(),
                                       arg(a, 5).toText()));
}

// AddCmdTarget(command, function [, after]): a command hook; False in a window without a functions menu.
Variant addCmdTarget(Object& o, Args& a)
{
    const std::shared_ptr<FunctionManager> menu = liveDoc(o)->FuncMgr();
    return Variant(menu && menu->AddCmdTarget(arg(a, 0).toText(), arg(a, 1).toText(), arg(a, 2).isTrue()));
}

// QELExecuteCB(record, function, parameters [, caption]): the record cache's server function under the
// progress window; its result.
Variant execute(Object& o, Args& a)
{
    // Called for its check alone: the document is not used, but a script that outlives its window
    // gets error 91 here instead of starting a server function.
    liveDoc(o);
    // A target or parameters argument that is not an object becomes a null pointer and is passed
    // on as such, so docFuncExecute has to cope with both.
    const ObjectPtr target = arg(a, 0).isObject() ? arg(a, 0).toObject() : nullptr;
    const ObjectPtr params = arg(a, 2).isObject() ? arg(a, 2).toObject() : nullptr;
    return docFuncExecute(target, arg(a, 1).toText(), params, arg(a, 3).toText());
}

// The reports of the document that runs the script; nullptr before the report engine made them.
std::shared_ptr<DocumentReports> reportsOf(QELDocObject& doc)
{
    if (std::shared_ptr<DocumentReports> own = doc.reports())
        return own;
    const DocObjectPtr owner = doc.ScriptOB();
    return owner ? owner->reports() : nullptr;
}

// A selection a script left out (missing, Empty or blank text) is the current record's ID; a record
// that cannot be read leaves it empty.
Variant selectionOr(QELDocObject& doc, const Variant& selection)
{
    // With record 42 current, PrintReport(7) and PrintReport(7, "  ") both select 42, while
    // PrintReport(7, 0) keeps the 0, because a number is taken as a selection whatever its value.
    if (!selection.isMissing() && !selection.isEmpty() && !(selection.isString() && selection.toText().trimmed().isEmpty()))
        return selection;
    try {
        const SDObjectPtr data = doc.DataOB();
        const ds::CachePtr record = data ? data->Data() : nullptr;
        return record ? record->Field(QStringLiteral("ID")) : Variant();
    } catch (const Error&) {
        return Variant();   // no record to read: no selection
    }
}

// PrintReport(report [, selection]) and SendReport(report, selection, address [, attachment type]):
// printed or mailed at once, without questions; True when done.
Variant printReport(Object& o, Args& a, int32_t mode)
{
    const auto doc = liveDoc(o);
    const std::shared_ptr<DocumentReports> reports = reportsOf(*doc);
    // Reports that have not been made yet are no error for the script: it gets False, the same
    // answer as for a print that was not done.
    if (!reports)
        return Variant(false);
    ReportPrintRequest request;
    request.mode = mode;
    request.reportId = arg(a, 0).toLongOr(0);
    request.selection = selectionOr(*doc, arg(a, 1));
    if (mode == reportmode::SendMail)
        request.address = arg(a, 2).toText();
    return Variant(reports->DataPrint(request));
}

// SendMail(parameters): the mail of the document, True when sent.
Variant sendMail(Object& o, Args& a)
{
    const auto doc = liveDoc(o);
    // The hook belongs to the client. Until it is set SendMail answers False, and a parameter that
    // is not an object reaches the hook as null.
    const auto& hook = documentHooks().sendMail;
    if (!hook)
        return Variant(false);
    return Variant(hook(*doc, arg(a, 0).isObject() ? arg(a, 0).toObject() : nullptr));
}

// ExportReport(report, selection, file [, parameters]): the report engine's answer.
Variant exportReport(Object& o, Args& a)
{
    const auto doc = liveDoc(o);
    const std::shared_ptr<DocumentReports> reports = reportsOf(*doc);
    if (!reports)
        return Variant(false);
    // The selection goes on as the script gave it. Unlike in PrintReport, the current record's ID
    // does not stand in for one that was left out.
    return reports->ExportReport(arg(a, 0).toLongOr(0), arg(a, 1), arg(a, 2).toText(),
                                 arg(a, 3).isObject() ? arg(a, 3).toObject() : nullptr);
}

// The document that holds the window's script context (its script owner).
DocObjectPtr scriptOwner(Object& o)
{
    // The controls' event sinks and the state of the current cell are kept at the script owner, so
    // a document that shares another's scripts must look there and not at itself.
    const auto doc = liveDoc(o);
    const DocObjectPtr owner = doc->ScriptOB();
    return owner ? owner : doc;
}

// Hands a request of the script to every control of the window that answers them.
template <class Call>
void toControls(Object& o, Call call)
{
    // The sinks are called one after the other in the list's order, and the loop does not stop at
    // the first that answers. Results come back through variables the callers capture by
    // reference.
    for (const std::shared_ptr<ScriptDocEvents>& sink : scriptOwner(o)->scriptEvents())
        call(*sink);
}

// RefreshHeader [field]: with a field, the header reloads the cells whose
// field begins with it; without, the window refreshes its header.
Variant refreshHeader(Object& o, Args& a)
{
    if (a.empty() || arg(a, 0).isMissing())
        return refreshWindow(o, QStringLiteral("cmdRefreshFromScript"));
    const QString what = arg(a, 0).toText();
    toControls(o, [&](ScriptDocEvents& s) { s.DoRefreshHeader(what); });
    return Variant();
}

// ReloadSheet(id): True when a control had the window reload the sheet on the record.
Variant reloadSheet(Object& o, Args& a)
{
    const int32_t id = arg(a, 0).toLong();
    bool reloaded = false;
    toControls(o, [&](ScriptDocEvents& s) {
        // A fresh flag for each control: with one flag for all, a later control that writes False
        // would wipe out the True of an earlier one.
        bool retVal = false;
        s.DoReloadSheet(id, retVal);
        reloaded = reloaded || retVal;
    });
    return Variant(reloaded);
}

// RefreshBrowser [what]: with a text the rows it names refresh (a link name
// or its first letters, "" all, "##rebind", a link name "." field); without,
// the window refreshes all of it.
Variant refreshBrowser(Object& o, Args& a)
{
    // An empty text is still an argument: RefreshBrowser "" goes to the controls and means all
    // rows, while a call without an argument, or with it skipped, goes to the window as a command.
    if (a.empty() || arg(a, 0).isMissing())
        return refreshWindow(o, QStringLiteral("cmdRefreshAllFromScript"));
    const QString what = arg(a, 0).toText();
    toControls(o, [&](ScriptDocEvents& s) { s.DoRefreshBrowser(what); });
    return Variant();
}

// GetCache(data, link): the record cache a control holds for them, or Nothing.
Variant getCache(Object& o, Args& a)
{
    const QString data = arg(a, 0).toText(), link = arg(a, 1).toText();
    // One pointer is handed to all the controls in turn. If several fill it, the last one written
    // is what the script gets; if none does, it stays null and the script sees Nothing.
    ObjectPtr cache;
    toControls(o, [&](ScriptDocEvents& s) { s.DoGetCache(data, link, cache); });
    return Variant(cache);
}

// CheckCache(data, link): asks the controls whether one of them holds the cache, without handing
// it out. It stays False when no control answers.
Variant checkCache(Object& o, Args& a)
{
    const QString data = arg(a, 0).toText(), link = arg(a, 1).toText();
    bool exists = false;
    toControls(o, [&](ScriptDocEvents& s) { s.DoCheckCache(data, link, exists); });
    return Variant(exists);
}

// ReloadLayout(layout, area): True when the rows of the area took the layout's columns.
Variant reloadLayout(Object& o, Args& a)
{
    const Variant layout = arg(a, 0);
    const QString area = arg(a, 1).toText();
    bool taken = false;
    toControls(o, [&](ScriptDocEvents& s) { s.DoReloadLayout(layout, area, taken); });
    return Variant(taken);
}

// CmdExecute(command [, posted [, param]]): the script gets Empty whatever the command answers;
// Commands.Execute is the call that returns the registry's result.
Variant cmdExecute(Object& o, Args& a)
{
    const auto doc = liveDoc(o);
    const QString command = arg(a, 0).toText();
    // The two refresh commands say nothing about which window is meant, so they go straight to
    // this document's window instead of through the registry.
    if (command.compare(QLatin1String("cmdRefreshFromScript"), Qt::CaseInsensitive) == 0 ||
        command.compare(QLatin1String("cmdRefreshAllFromScript"), Qt::CaseInsensitive) == 0)
        return refreshWindow(o, command);   // also when the script asked to post it
    // A posted command travels alone: the third argument is passed only when the command is
    // executed at once.
    if (arg(a, 1).isTrue())
        commandRegistry().Post(command);
    else
        commandRegistry().Execute(command, Args{arg(a, 2)});
    return Variant();
}
}  // namespace

// ------------------------------------------------------------------ DocProxy

DocProxy::DocProxy(const std::shared_ptr<QELDocObject>& doc, ObjectPtr parent, QString dataBaseId)
    : m_doc(doc), m_parent(std::move(parent)), m_dataBaseId(std::move(dataBaseId))
{
}

// Reads a named property for Doc.Properties. A closed document and an unknown name both give Empty
// here, where most other members raise error 91 for a closed document. Names are compared without
// regard to case.
Variant DocProxy::property(const QString& name) const
{
    const auto doc = m_doc.lock();
    if (!doc)
        return Variant();
    const auto is = [&](const char* n) { return name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0; };
    if (is("IsChanged"))
        return Variant(doc->isChanged);
    if (is("IsAddNew"))
        return Variant(doc->isAddNew);
    if (is("CurrencyMode"))
        return Variant(doc->CurrencyMode());
    if (is("IDQELForms") || is("IDQELShortcut")) {
        // The form is the one that holds the scripts. A document that runs under a script owner
        // reports the owner's form and shortcut IDs, not its own; without a form descriptor the
        // answer is 0.
        const DocObjectPtr owner = doc->ScriptOB() ? doc->ScriptOB() : doc;
        const FormInfoPtr info = owner->FInfo();
        if (!info)
            return Variant(int32_t(0));
        return Variant(is("IDQELForms") ? info->FormID() : info->SCID());
    }
    if (is("FormCaption"))
        return Variant(doc->OBForm() ? doc->OBForm()->caption() : QString());
    return Variant();
}

QStringList DocProxy::parameterNames(const QString& member) const
{
    struct Signature {
        const char* member;
        const char* parameters;
    };
    // The order of the names must match the positions the handlers read: "command,posted,param"
    // belongs to arguments 0, 1 and 2 in cmdExecute. scriptHelpText shows these names, so a
    // parameter added to a handler belongs here as well. A member without an entry gives an empty
    // list and is shown without brackets.
    static const Signature kSignatures[] = {
        {"MsgBox", "prompt,buttons,title"},
        {"StatusMsg", "text"},
        {"CmdExecute", "command,posted,param"},
        {"RefreshHeader", "field"},
        {"RefreshData", "field"},
        {"RefreshBrowser", "what"},
        {"GetCache", "data,link"},
        {"CheckCache", "data,link"},
        {"ReleaseCache", "data,link"},
        {"ReloadLayout", "layout,area"},
        {"ReloadSheet", "id"},
        {"InvokeFunc", "name"},
        {"Properties", "name"},
        {"Values", "field"},
        {"Variables", "name"},
        {"ValueTexts", "field"},
        {"ShowForm", "form,filter,order,linked,record,mode"},
        {"InputBox", "params,buttons,title"},
        {"GetSettings", "key,default"},
        {"AddMenuItem", "caption,function,forceEdit,shift,key,mode"},
        {"AddCmdTarget", "command,function,after"},
        {"QELExecuteCB", "record,function,parameters,caption"},
        {"PrintReport", "report,selection"},
        {"SendReport", "report,selection,address,attachmentType"},
        {"ExportReport", "report,selection,file,parameters"},
    };
    for (const Signature& s : kSignatures)
        if (member.compare(QLatin1String(s.member), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(s.parameters).split(QLatin1Char(','));
    return {};
}

namespace {
const QString kReportSubType = QStringLiteral("ReportSubType");
}

Variant DocProxy::value(const QString& name) const
{
    // Names are stored in lower case, so "Total" and "TOTAL" are one variable. A name that was
    // never set gives an Empty value and is not added by reading it.
    return m_values.value(name.toLower());
}

void DocProxy::setValue(const QString& name, const Variant& value)
{
    // This one name is more than a stored value: the functions menu has to hear of it. Setting it
    // through Variables therefore takes the same way as setting Doc.ReportSubType.
    if (name.compare(kReportSubType, Qt::CaseInsensitive) == 0) {
        setReportSubType(value.toText());
        return;
    }
    m_values.insert(name.toLower(), value);
}

QString DocProxy::reportSubType() const
{
    // The sub type has no field of its own. It lives among the variables, so Doc.ReportSubType and
    // Variables("ReportSubType") read the same entry.
    return value(kReportSubType).toText();
}

void DocProxy::setReportSubType(const QString& subType)
{
    // The check comes before the value is stored, so a call on a closed document raises error 91
    // and changes nothing.
    const auto doc = m_doc.lock();
    if (!doc)
        raise(err::ObjectVariableNotSet);
    // Written into the map directly. Going through setValue would lead back into this method and
    // never end.
    m_values.insert(kReportSubType.toLower(), Variant(subType));
    if (const std::shared_ptr<FunctionManager> menu = doc->FuncMgr())
        menu->setReportSubType(subType);
}

ObjectPtr DocProxy::valueTexts(const QString& field)
{
    const QString name = field.trimmed();
    if (name.isEmpty())
        raise(err::InvalidProcedureCall);
    // The field is looked for without regard to case, so later calls get the list the first call
    // made and add to it, and the first call's spelling of the name stays. The cast relies on the
    // lists being made as ValueItems, as they are below.
    for (const ObjectPtr& list : m_valueTexts)
        if (static_cast<layout::ValueItems&>(*list).text(layout::ValueItems::Name).compare(name, Qt::CaseInsensitive) == 0)
            return list;
    // Even a script that only wants to read creates the list: from then on it is among those
    // valueTextLists hands out, possibly without entries.
    const auto list = layout::ValueItems::make();
    list->setSlot(layout::ValueItems::Name, Variant(name));
    m_valueTexts.push_back(list);
    return list;
}

const MemberTable* DocProxy::memberTable() const
{
    // An entry holds the name, then the function that reads it, the one that sets it and the one
    // that runs it as a method; a null or left out place means the member cannot be used that way.
    // The table is built once and shared by all Doc objects, so the handlers capture nothing and
    // find their document through the object passed in.
    static const MemberTable table(QStringLiteral("QELScriptDoc"), {
        {QStringLiteral("MsgBox"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant {
             liveDoc(o);
             const Variant buttons = arg(a, 1);
             // Empty arguments get defaults: MsgBox "Done", with the other two Empty, shows a box
             // in the plain style under the title "QEL".
             const QString title = arg(a, 2).isEmpty() ? QStringLiteral("QEL") : arg(a, 2).toText();
             return Variant(docMsgBox(arg(a, 0).toText(), buttons.isEmpty() ? boxstyle::Plain : buttons.toLong(), title));
         }},
        {QStringLiteral("StatusMsg"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant {
             liveDoc(o);
             docStatusMessage(arg(a, 0).toText());
             return Variant();
         }},
        {QStringLiteral("CmdExecute"), nullptr, nullptr, &cmdExecute},
        {QStringLiteral("RefreshHeader"), nullptr, nullptr, &refreshHeader},
        {QStringLiteral("RefreshData"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant {
             const QString what = arg(a, 0).toText();
             toControls(o, [&](ScriptDocEvents& s) { s.DoRefreshData(what); });
             return Variant();
         }},
        {QStringLiteral("DataChanged"), nullptr, nullptr,
         [](Object& o, Args&) -> Variant {
             toControls(o, [](ScriptDocEvents& s) { s.DoDataChanged(); });
             return Variant();
         }},
        {QStringLiteral("ReloadSheet"), nullptr, nullptr, &reloadSheet},
        {QStringLiteral("CurrentCell"),
         [](Object& o, Args&) -> Variant { return Variant(scriptOwner(o)->scriptCell().cell); }},
        {QStringLiteral("ButtonCell"),
         [](Object& o, Args&) -> Variant { return Variant(scriptOwner(o)->scriptCell().buttonCell); }},
        {QStringLiteral("EditKind"),
         [](Object& o, Args&) -> Variant { return Variant(scriptOwner(o)->scriptCell().editKind); },
         [](Object& o, Args&, const Variant& v) { scriptOwner(o)->scriptCell().editKind = v.toLong(); }},
        {QStringLiteral("Text"), [](Object& o, Args&) -> Variant { return Variant(scriptOwner(o)->scriptCell().text); }},
        {QStringLiteral("LinkText"),
         [](Object& o, Args&) -> Variant { return Variant(scriptOwner(o)->scriptCell().linkText); }},
        {QStringLiteral("Value"), [](Object& o, Args&) -> Variant { return scriptOwner(o)->scriptCell().value; }},
        {QStringLiteral("RefreshBrowser"), nullptr, nullptr, &refreshBrowser},
        {QStringLiteral("RefreshRow"), nullptr, nullptr,
         [](Object& o, Args&) -> Variant {
             toControls(o, [](ScriptDocEvents& s) { s.DoRefreshRow(); });
             return Variant();
         }},
        {QStringLiteral("GetCache"), nullptr, nullptr, &getCache},
        {QStringLiteral("CheckCache"), nullptr, nullptr, &checkCache},
        {QStringLiteral("ReleaseCache"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant {
             const QString data = arg(a, 0).toText(), link = arg(a, 1).toText();
             toControls(o, [&](ScriptDocEvents& s) { s.DoReleaseCache(data, link); });
             return Variant();
         }},
        {QStringLiteral("OnNewRow"),
         [](Object& o, Args&) -> Variant {
             bool onNew = false;
             toControls(o, [&](ScriptDocEvents& s) { s.DoOnNewRow(onNew); });
             return Variant(onNew);
         }},
        {QStringLiteral("ReloadLayout"), nullptr, nullptr, &reloadLayout},
        {QStringLiteral("InvokeFunc"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant {
             const auto doc = liveDoc(o);
             // With noError a failure in the called function stays quiet, so the calling script
             // has only the returned value to judge by.
             ScriptCall call;
             call.name = arg(a, 0).toText();
             call.noError = true;
             return docEvaluateScript(*doc, call);
         }},
        {QStringLiteral("Properties"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant { return proxyOf(o).property(arg(a, 0).toText()); }},
        {QStringLiteral("Values"),
         [](Object& o, Args& a) -> Variant { return recordOf(*liveDoc(o))->Field(arg(a, 0).toText()); },
         [](Object& o, Args& a, const Variant& v) { recordOf(*liveDoc(o))->setField(arg(a, 0).toText(), v); }},
        {QStringLiteral("ShowForm"), nullptr, nullptr, &showForm},
        {QStringLiteral("InputBox"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant {
             liveDoc(o);
             const auto& input = documentHooks().inputBox;
             // Despite the member's name the first argument is an object with parameters, not a
             // prompt. Without it, or without the client's hook, no box appears and the answer is
             // False.
             const ObjectPtr params = arg(a, 0).isObject() ? arg(a, 0).toObject() : nullptr;
             return Variant(input && params && input(params, arg(a, 1).toLongOr(0), arg(a, 2).toText()));
         }},
        {QStringLiteral("GetSettings"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant {
             liveDoc(o);
             return Variant(QELSettings::instance().Value(arg(a, 0).toText(), arg(a, 1)));
         }},
        {QStringLiteral("SelBookmarks"), &selBookmarks},
        {QStringLiteral("ReportSubType"),
         [](Object& o, Args&) -> Variant {
             liveDoc(o);
             return Variant(proxyOf(o).reportSubType());
         },
         [](Object& o, Args&, const Variant& v) { proxyOf(o).setReportSubType(v.toText()); }},
        {QStringLiteral("PrintReport"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant { return printReport(o, a, reportmode::PrintNow); }},
        {QStringLiteral("SendReport"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant { return printReport(o, a, reportmode::SendMail); }},
        {QStringLiteral("ExportReport"), nullptr, nullptr, &exportReport},
        {QStringLiteral("SendMail"), nullptr, nullptr, &sendMail},
        {QStringLiteral("AddMenuItem"), nullptr, nullptr, &addMenuItem},
        {QStringLiteral("AddCmdTarget"), nullptr, nullptr, &addCmdTarget},
        {QStringLiteral("QELExecuteCB"), nullptr, nullptr, &execute},
        {QStringLiteral("Variables"),
         [](Object& o, Args& a) -> Variant {
             // The variables live in the proxy and could be read after the window has closed. The
             // check makes them end with the document, with error 91 like the other members.
             liveDoc(o);
             return proxyOf(o).value(arg(a, 0).toText());
         },
         [](Object& o, Args& a, const Variant& v) {
             liveDoc(o);
             proxyOf(o).setValue(arg(a, 0).toText(), v);
         }},
        {QStringLiteral("ValueTexts"),
         [](Object& o, Args& a) -> Variant {
             liveDoc(o);
             return Variant(proxyOf(o).valueTexts(arg(a, 0).toText()));
         }},
        {QStringLiteral("Parent"), [](Object& o, Args&) -> Variant { return Variant(proxyOf(o).parent()); }},
        {QStringLiteral("DataBaseID"), [](Object& o, Args&) -> Variant { return Variant(proxyOf(o).dataBaseId()); }},
    });
    return &table;
}

// ------------------------------------------------------------------ CommandsProxy

const MemberTable* CommandsProxy::memberTable() const
{
    // One object serves under two names, Commands and Status, which is why Message stands beside
    // Execute and Post. None of these handlers checks for a live document, so commands can still
    // be sent after the window has closed.
    static const MemberTable table(QStringLiteral("QELScriptCommands"), {
        {QStringLiteral("Execute"), nullptr, nullptr,
         [](Object&, Args& a) -> Variant {
             return Variant(commandRegistry().Execute(arg(a, 0).toText(), Args{arg(a, 1)}));
         }},
        {QStringLiteral("Post"), nullptr, nullptr,
         [](Object&, Args& a) -> Variant { return Variant(commandRegistry().Post(arg(a, 0).toText())); }},
        {QStringLiteral("Message"), nullptr, nullptr,
         [](Object&, Args& a) -> Variant {
             docStatusMessage(arg(a, 0).toText());
             return Variant();
         }},
        {QStringLiteral("Doc"),
         [](Object& o, Args&) -> Variant {
             return Variant(std::static_pointer_cast<Object>(static_cast<CommandsProxy&>(o).doc()));
         }},
    });
    return &table;
}

// ------------------------------------------------------------------ DocumentScriptSet

DocumentScriptSet::DocumentScriptSet(std::shared_ptr<ScriptMan> manager, ScriptCollectionPtr scripts)
    : m_manager(std::move(manager)), m_scripts(std::move(scripts))
{
}

DocumentScriptSet::~DocumentScriptSet()
{
    // The proxy is shared with the scripts and may be held longer than this set. Detaching here
    // covers a set that goes away without release; after a release it is merely done again.
    if (m_proxy)
        m_proxy->detach();
}

void DocumentScriptSet::release()
{
    if (!m_scripts)
        return;
    // The collection leaves the member before anything is closed. A call that comes back into this
    // set meanwhile finds it released: hasScript answers false, evaluate raises error 91 and a
    // second release returns at once. The local pointer keeps the collection alive until the
    // closing is done.
    ScriptCollectionPtr scripts = std::move(m_scripts);
    m_scripts.reset();
    closeScripts(*scripts);
    // Detached only after the scripts are closed, so that code running during the closing can
    // still reach its document through Doc.
    if (m_proxy)
        m_proxy->detach();
}

std::vector<ObjectPtr> DocumentScriptSet::valueTexts() const
{
    // The proxy exists only once initDocumentScripts has made it. Before that there are no lists,
    // value gives Empty and setValue drops what it is given.
    return m_proxy ? m_proxy->valueTextLists() : std::vector<ObjectPtr>{};
}

Variant DocumentScriptSet::value(const QString& name) const
{
    return m_proxy ? m_proxy->value(name) : Variant();
}

void DocumentScriptSet::setValue(const QString& name, const Variant& value)
{
    if (m_proxy)
        m_proxy->setValue(name, value);
}

bool DocumentScriptSet::hasScript(const QString& key) const
{
    return m_scripts && !key.isEmpty() && m_scripts->item(key) != nullptr;
}

bool DocumentScriptSet::addStoredScript(const QString& key, int32_t scriptId, const QString& caption)
{
    QELDataGlobals* session = m_manager ? m_manager->session() : nullptr;
    // A key already in use is left alone and answers false, so the first script under a key stays.
    // The ID 0 stands for no script, and nothing is read from the database in these cases.
    if (!m_scripts || !session || key.isEmpty() || scriptId == 0 || m_scripts->item(key))
        return false;
    const ds::CachePtr row = session->GetIQELObject(
        QStringLiteral("QELScript"), QString(), QStringLiteral("ID=") + QString::number(scriptId),
        QStringLiteral("ID, Script"));
    if (!row || row->RecordCount() == 0)
        return false;
    row->MoveFirst();
    const ScriptPtr script = m_scripts->add(key);
    if (!script)
        return false;
    script->caption = caption;
    script->source = row->Field(QStringLiteral("Script")).toText();
    // Records the table, the row and the column the text was read from, in the same form as
    // initDocumentScripts does for the form's own script.
    script->location = ScriptLocation{QStringLiteral("QELScript"), scriptId, QStringLiteral("Script"), false, true};
    return true;
}

void DocumentScriptSet::removeScript(const QString& key)
{
    if (m_scripts && !key.isEmpty())
        m_scripts->remove(m_scripts->item(key));
}

Variant DocumentScriptSet::evaluate(const ScriptCall& call)
{
    // A released set raises an error here, so the caller cannot take an Empty result for the
    // answer of a function that ran. runStored is milder and gives Empty.
    if (!m_scripts)
        raise(err::ObjectVariableNotSet);
    return evaluateScript(*m_scripts, call.name, call.scriptName, RunFlags{call.showError, call.noError, call.noLog});
}

bool DocumentScriptSet::queryUnload()
{
    // A set without scripts has nobody to ask and must not hold the window open, so it agrees to
    // the unload.
    return m_scripts ? queryUnloadScript(*m_scripts) : true;
}

bool DocumentScriptSet::edit(const QString& handler)
{
    // "@" is the key under which initDocumentScripts adds the form's own script. Scripts added
    // later under other keys are not opened from here.
    const ScriptPtr form = m_scripts ? m_scripts->item(QStringLiteral("@")) : nullptr;
    if (!form || !m_manager)
        return false;
    QString module = form->name();
    return m_manager->editScript(module, handler);
}

bool DocumentScriptSet::compile()
{
    const ScriptPtr form = m_scripts ? m_scripts->item(QStringLiteral("@")) : nullptr;
    // Without a form script there is nothing that could fail, so the answer is the same as after a
    // successful compile.
    if (!form || !m_manager)
        return true;
    // Told once: the sheet asks again at every showing.
    RunFlags flags;
    // The first failure is told and sets the flag, so the next showing compiles quietly. A success
    // clears the flag, and a failure after that is told again.
    flags.noError = m_compileTold;
    const bool loaded = compileScript(*m_manager, *form, flags);
    m_compileTold = !loaded;
    return loaded;
}

Variant DocumentScriptSet::runStored(const Variant& scriptId, Args& args)
{
    return m_scripts ? runStoredScript(*m_scripts, scriptId, args) : Variant();
}

void DocumentScriptSet::publish(const QString& name, const ObjectPtr& object)
{
    if (!m_scripts)
        return;
    // Published names ignore case, so "DocData" and "docdata" share one entry and one proxy.
    const QString key = name.toLower();
    const ds::CachePtr record = ds::cacheOf(Variant(object));
    if (!record) {
        // This also replaces a proxy kept under the name. If a record is published under it later,
        // a new proxy is made and given to the scripts.
        m_published.insert(key, object);
        m_scripts->publish(name, object);
        return;
    }
    // A record reaches the scripts through a proxy, so a later record under
    // the same name changes what they see without publishing again.
    if (const ds::CachePtr proxy = ds::cacheOf(Variant(m_published.value(key)))) {
        // If DocData was published with record A, the scripts hold a proxy that points to A.
        // Publishing record B under that name turns the same proxy to B, and variables in which
        // scripts keep DocData follow along.
        proxy->SetPropObject(ds::cacheprop::Proxy, record);
        return;
    }
    // The proxy is an object the data server makes, so a record can be published for the first
    // time only with a session. Without one error 91 is raised, while other objects need no
    // server.
    const ds::ServerPtr server = m_manager && m_manager->session() ? m_manager->session()->Server() : nullptr;
    const ds::CachePtr proxy = server ? ds::cacheOf(Variant(server->NewRecords(QStringLiteral("IQELObjectProxy"))))
                                      : nullptr;
    if (!proxy)
        raise(err::ObjectVariableNotSet);
    proxy->SetPropObject(ds::cacheprop::Proxy, record);
    // The proxy is remembered, not the record, because the next call under this name has to find
    // the object the scripts already hold.
    m_published.insert(key, proxy);
    m_scripts->publish(name, proxy);
}

// ------------------------------------------------------------------ help

QString scriptHelpText(const QString& word)
{
    // For ".msgbox" the spaces and one leading dot go, the name is found in Doc's table, and the
    // answer is "Doc.MsgBox(prompt, buttons, title)" in the table's spelling.
    QString w = word.trimmed();
    if (w.startsWith(QLatin1Char('.')))
        w.remove(0, 1);
    if (w.isEmpty())
        return QString();
    // The members are those of the tables (an object of each, without a document).
    const auto doc = std::make_shared<DocProxy>(nullptr, nullptr, QString());
    const auto commands = std::make_shared<CommandsProxy>(doc);
    // Commands and Status are the same object, so a member such as Message is always found and
    // shown under Commands. The Status entry serves only to answer for the word Status itself.
    const std::pair<QString, ObjectPtr> objects[] = {{QStringLiteral("Doc"), doc},
                                                     {QStringLiteral("Commands"), commands},
                                                     {QStringLiteral("Status"), commands}};
    // Object names are tried before members. "Doc" is also a member of Commands, but the word
    // gives the list of Doc's members because this loop comes first.
    for (const auto& [name, object] : objects)
        if (name.compare(w, Qt::CaseInsensitive) == 0)
            return name + QStringLiteral(": ") + object->members()->names().join(QStringLiteral(", "));
    for (const auto& [name, object] : objects) {
        const MemberTable* table = object->members();
        const Member* member = table ? table->find(w) : nullptr;
        if (!member)
            continue;
        QString text = name + QLatin1Char('.') + member->name;
        const QStringList parameters = object->parameterNames(member->name);
        if (!parameters.isEmpty())
            text += QLatin1Char('(') + parameters.join(QStringLiteral(", ")) + QLatin1Char(')');
        return text;
    }
    return QString();
}

// ------------------------------------------------------------------ set-up

std::shared_ptr<DocumentScripts> initDocumentScripts(QELDocObject& doc, const ObjectPtr& docParent)
{
    const DataGlobalsPtr session = doc.GData();
    const auto manager = session ? std::dynamic_pointer_cast<ScriptMan>(session->ScriptMGR()) : nullptr;
    const ds::CachePtr form = doc.FormOB ? doc.FormOB->Data() : nullptr;
    // Without a script manager in the session or a form row there is no set at all, so callers
    // must be ready for a document without scripts.
    if (!manager || !form)
        return nullptr;
    auto set = std::make_shared<DocumentScriptSet>(manager, manager->scripts(doc.scriptContext()));
    ScriptCollection& scripts = *set->m_scripts;
    if (ScriptPtr script = scripts.add(QStringLiteral("@"))) {
        script->source = form->Field(QStringLiteral("Script")).toText();
        // Shown under the form's caption in the user's language (the editor's
        // sheet): the shortcut's, else the form row's name in the language.
        const FormInfoPtr info = doc.FInfo();
        // A caption of blanks counts as none: it is trimmed to an empty text, and the form's name
        // in the user's language takes its place.
        script->caption = info ? info->Caption().trimmed() : QString();
        if (script->caption.isEmpty())
            script->caption = captions::formCaption(UIStrings::UILanguage(), [&](const QString& column) {
                // The form row may come without the column for a language. It is then treated as
                // an empty text instead of being read, which leaves the choice of another column
                // to formCaption.
                return form->fieldIndex(column) >= 0 ? form->Field(column).toText() : QString();
            });
        script->useVBScript = true;
        script->location = ScriptLocation{QStringLiteral("QELForms"), form->Field(QStringLiteral("ID")).toLong(),
                                          QStringLiteral("Script"), false, true};
        // A system form keeps its script while system objects may not be changed.
        if (isSystemIndex(form->Field(QStringLiteral("QELIndex")).toText()))
            script->location.readOnly = !session->Server()->GetProp(ds::serverprop::EditSystemObjects).isTrue();
    }
    scripts.init();
    // The session's display name is the value to fall back on: it stays when there is no
    // connection and is handed to ReadOption as the default for BaseID.
    QString dataBaseId = session->DispName();
    if (const auto connection = session->QELConnect())
        dataBaseId = connection->ReadOption(0, QStringLiteral("DataBase"), QStringLiteral("BaseID"), Variant(dataBaseId))
                         .toText();
    // The proxy has to exist before Commands is made and before anything is published, since
    // Commands hands it out as its Doc member and the scripts get it under the name Doc.
    set->m_proxy = std::make_shared<DocProxy>(std::static_pointer_cast<QELDocObject>(doc.shared_from_this()), docParent,
                                              dataBaseId);
    const auto commands = std::make_shared<CommandsProxy>(set->m_proxy);
    set->publish(QStringLiteral("Doc"), set->m_proxy);
    set->publish(QStringLiteral("Commands"), commands);
    set->publish(QStringLiteral("Status"), commands);
    // A document that has no record yet gets no DocData here. It appears once a record is
    // published under that name, for instance through the scriptObject hook.
    if (const SDObjectPtr data = doc.DataOB())
        if (const ds::CachePtr record = data->Data())
            set->publish(QStringLiteral("DocData"), record);
    return set;
}

std::vector<FunctionInfoPtr> addTypeScripts(QELDocObject& doc, int menuType)
{
    std::vector<FunctionInfoPtr> offered;
    // Two documents can be involved: the scripts go into the set of the script owner, while the
    // type that selects them is that of this document's own record.
    const DocObjectPtr owner = doc.ScriptOB() ? doc.ScriptOB() : std::static_pointer_cast<QELDocObject>(doc.shared_from_this());
    const auto set = std::dynamic_pointer_cast<DocumentScriptSet>(owner->scripts());
    const SDObjectPtr data = doc.DataOB();
    const ds::CachePtr record = data ? data->Data() : nullptr;
    const DataGlobalsPtr session = doc.GData();
    const auto manager = session ? std::dynamic_pointer_cast<ScriptMan>(session->ScriptMGR()) : nullptr;
    if (!set || !set->collection() || !record || !manager)
        return offered;
    const QString type = record->TypeName();
    // The record's type name is the name of the script context. A type without a context has
    // nothing to add, and the caller gets an empty list, as it does when the set, the record or
    // the manager is missing.
    if (!manager->hasContext(type))
        return offered;
    const std::vector<ScriptPtr> templates = manager->scripts(type)->scripts();
    for (const ScriptPtr& source : templates) {
        // A script without function information is no menu function. It is added under its caption
        // for any menu type, so that it is there for the others, and is not among the functions
        // returned.
        const FunctionInfoPtr info = source->finfo;
        if (!info) {
            set->collection()->add(source->caption, source);
            continue;
        }
        // 1 takes the functions for documents, 2 those for browsers and -1 both; another value
        // takes none. A function marked only for browsers is skipped with 1 and added with 2 or
        // -1.
        const bool offeredHere = (menuType == 1 && info->isDocument) || (menuType == 2 && info->isBrowser) ||
                                 (menuType == -1 && (info->isDocument || info->isBrowser));
        if (!offeredHere)
            continue;
        // Only a function whose script really went into the collection is offered, so the menu
        // gets no entry that could not be run.
        if (set->collection()->add(info->ExtScriptName, source))
            offered.push_back(info);
    }
    return offered;
}

// Stores a new text in the form's row. False covers several cases alike: no form or session, no
// current row, an unchanged text or a missing right. A caller that needs the reason has to find it
// out itself.
bool setScriptText(QELDocObject& doc, const QString& text)
{
    const ds::CachePtr form = doc.FormOB ? doc.FormOB->Data() : nullptr;
    const DataGlobalsPtr session = doc.GData();
    if (!form || !session || !ds::isOnRow(form))
        return false;
    // A change of letter case is a change.
    if (form->Field(QStringLiteral("Script")).toText() == text)
        return false;
    // The rights are checked only once it is clear that there is something to write; both the
    // general right to save scripts and the right to change this row are needed.
    if (!maySaveScripts() || !mayChangeRow(*session, form))
        return false;
    form->setField(QStringLiteral("Script"), Variant(text));
    form->Update();
    return true;
}

void installDocumentScripts()
{
    // The hooks are shared by all documents, and installing replaces what was set there before. It
    // has to happen before the first document asks for its scripts.
    DocumentHooks& hooks = documentHooks();
    hooks.initScripts = [](QELDocObject& doc, const ObjectPtr& docParent) {
        return initDocumentScripts(doc, docParent);
    };
    hooks.evaluateScript = [](QELDocObject& doc, const ScriptCall& call) -> Variant {
        const DocObjectPtr owner = doc.ScriptOB();
        const std::shared_ptr<DocumentScripts> scripts = (owner ? *owner : doc).scripts();
        // A call needs an answer, so a missing set raises error 91.
        if (!scripts)
            raise(err::ObjectVariableNotSet);
        return scripts->evaluate(call);
    };
    hooks.scriptObject = [](QELDocObject& doc, const QString& name, const ObjectPtr& object) {
        // Objects go to the owner's set, the same one the calls run in; otherwise a script would
        // not see what its document published. Without a set the object is silently dropped, as no
        // script could use it.
        const DocObjectPtr owner = doc.ScriptOB();
        if (const std::shared_ptr<DocumentScripts> scripts = (owner ? *owner : doc).scripts())
            scripts->publish(name, object);
    };
}

}  // namespace qel::scripting
