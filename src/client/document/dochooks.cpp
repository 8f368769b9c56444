/*
 * Connects the document model to the rest of the program through one shared DocumentHooks table,
 * with a fixed answer wherever a hook is empty. Most script calls look up the document's script
 * owner, or the document itself when it has none, and pass on to the DocumentScripts found there.
 * docInitScript fills that slot and docCloseScript empties it. docEvaluateScript wraps each run in
 * two counters, one per script owner and one for the program. The refresh handler at the end keeps
 * its stamps and listeners in function-local statics.
 */
#include "client/document/dochooks.h"

#include "client/document/docobject.h"
#include "shared/msgbox.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QHash>
#include <QtWidgets/QApplication>

#include <map>

namespace qel {

CommandRegistry::~CommandRegistry() = default;
void CommandRegistry::Enable(const QString&, bool, bool) {}
void CommandRegistry::Disable(const QString&) {}
void CommandRegistry::Check(const QString&, bool, bool) {}

bool CommandRegistry::Execute(const QString&, const Args&)
{
    return false;
}

bool CommandRegistry::Post(const QString&)
{
    return false;
}

FunctionManager::~FunctionManager() = default;
void FunctionManager::Destroy(bool) {}

DocumentScripts::~DocumentScripts() = default;

Variant DocumentScripts::evaluate(const ScriptCall& call)
{
    return call.name.isEmpty() ? Variant(true) : Variant();
}
DocumentReports::~DocumentReports() = default;
RefreshTarget::~RefreshTarget() = default;

ScriptDocEvents::~ScriptDocEvents() = default;

// Built on first use and handed out by reference, so a hook assigned later takes effect from the
// next call.
DocumentHooks& documentHooks()
{
    static DocumentHooks hooks;
    return hooks;
}

int32_t docMsgBox(const QString& prompt, int32_t style, const QString& title)
{
    const DocumentHooks& h = documentHooks();
    return h.msgBox ? h.msgBox(prompt, style, title) : QELMsgBox(prompt, style, title);
}

// The fallback is a plain base object whose methods do nothing, so callers need no null test. The
// reference does not keep an installed registry alive.
CommandRegistry& commandRegistry()
{
    static CommandRegistry none;
    const std::shared_ptr<CommandRegistry>& r = documentHooks().commands;
    return r ? *r : none;
}

namespace {
int& runningScripts()
{
    static int running = 0;
    return running;
}
}  // namespace

int scriptsRunning()
{
    return runningScripts();
}

Variant docEvaluateScript(QELDocObject& doc, const ScriptCall& call)
{
    const DocumentHooks& h = documentHooks();
    // Without the hook neither counter moves, so the registry is not marked busy and no refreshes
    // are posted.
    if (!h.evaluateScript)
        return call.name.isEmpty() ? Variant(true) : Variant();
    // This pointer keeps the owner alive until the counters are settled: done is declared later
    // and so destroyed first.
    DocObjectPtr owner = doc.ScriptOB();
    QELDocObject& counter = owner ? *owner : doc;
    ++counter.inScript;
    if (runningScripts()++ == 0)
        commandRegistry().setBusyByScript(true);
    // Counts down in a destructor so that a handler that throws is settled like one that returns.
    // If a handler of document A runs one of B, the program count goes 1, 2, 1, 0: B posts its
    // refreshes at 1 while the registry is still busy, and only A's end frees it.
    struct Done {
        QELDocObject& d;
        ~Done()
        {
            if (--runningScripts() <= 0) {
                // Holding the count at 0 keeps the == 0 test of the next run exact; a negative
                // count would skip marking the registry busy.
                runningScripts() = 0;
                commandRegistry().setBusyByScript(false);
            }
            if (--d.inScript <= 0) {
                d.inScript = 0;
                d.PostScheduledMsgs();
            }
        }
    } done{counter};
    return h.evaluateScript(doc, call);
}

void docInitScript(QELDocObject& doc, const ObjectPtr& docParent)
{
    if (doc.scripts())
        return;
    if (const auto& make = documentHooks().initScripts)
        doc.setScripts(make(doc, docParent));
    // Tested again because the hook may be empty or return nothing.
    if (doc.scripts())
        if (const std::shared_ptr<FunctionManager> menu = doc.FuncMgr())
            menu->AddTypeScripts();
}

Variant docFuncExecute(const ObjectPtr& target, const QString& funcName, const ObjectPtr& params,
                       const QString& caption)
{
    if (!target)
        raise(err::ObjectVariableNotSet);
    if (const auto& run = documentHooks().funcExecute)
        return run(target, funcName, params, caption);
    // The parameters come first and the function name second; the caption is not used on this
    // path.
    Args args{Variant(params), Variant(funcName)};
    return target->call(QStringLiteral("Execute"), args);
}

bool docEditScript(QELDocObject& doc, const QString& handler)
{
    const DocObjectPtr owner = doc.ScriptOB();
    const std::shared_ptr<DocumentScripts> scripts = (owner ? *owner : doc).scripts();
    return scripts && scripts->edit(handler);
}

bool docCompileScript(QELDocObject& doc)
{
    const DocObjectPtr owner = doc.ScriptOB();
    const std::shared_ptr<DocumentScripts> scripts = (owner ? *owner : doc).scripts();
    // No scripts means nothing failed to compile, hence true, whereas docEditScript answers false
    // in that case.
    return !scripts || scripts->compile();
}

bool docQueryUnloadScript(QELDocObject& doc)
{
    const std::shared_ptr<DocumentScripts> scripts = doc.scripts();
    return scripts ? scripts->queryUnload() : true;
}

void docCloseScript(QELDocObject& doc)
{
    if (std::shared_ptr<DocumentScripts> scripts = doc.scripts()) {
        // Detached before release, so closing handlers that reach this document no longer find the
        // collection; the local pointer keeps it alive meanwhile.
        doc.setScripts(nullptr);
        scripts->release();
    }
}

Variant docRunQELScript(QELDocObject& doc, const Variant& scriptId, Args& args)
{
    const std::shared_ptr<DocumentScripts> scripts = doc.scripts();
    return scripts ? scripts->runStored(scriptId, args) : Variant();
}

void docScriptObject(QELDocObject& doc, const QString& name, const ObjectPtr& object)
{
    if (const auto& f = documentHooks().scriptObject)
        f(doc, name, object);
}

namespace {

std::shared_ptr<DocumentScripts> ownerScripts(QELDocObject& doc)
{
    const DocObjectPtr owner = doc.ScriptOB();
    return (owner ? *owner : doc).scripts();
}

}  // namespace

ObjectPtr docScriptProxy(QELDocObject& doc)
{
    const std::shared_ptr<DocumentScripts> scripts = ownerScripts(doc);
    return scripts ? scripts->proxy() : nullptr;
}

Variant docScriptValue(QELDocObject& doc, const QString& name)
{
    const std::shared_ptr<DocumentScripts> scripts = ownerScripts(doc);
    return scripts ? scripts->value(name) : Variant();
}

void docSetScriptValue(QELDocObject& doc, const QString& name, const Variant& value)
{
    if (const std::shared_ptr<DocumentScripts> scripts = ownerScripts(doc))
        scripts->setValue(name, value);
}

std::vector<ObjectPtr> docScriptValueTexts(QELDocObject& doc)
{
    const std::shared_ptr<DocumentScripts> scripts = ownerScripts(doc);
    return scripts ? scripts->valueTexts() : std::vector<ObjectPtr>{};
}

void docStatusMessage(const QString& text)
{
    if (const auto& f = documentHooks().statusMessage)
        f(text);
}

void docRecordPanel(const RecordPanel& panel)
{
    if (const auto& f = documentHooks().recordPanel)
        f(panel);
}

void docBeep()
{
    if (const auto& f = documentHooks().beep)
        f();
    else
        QApplication::beep();
}

namespace {
QHash<QString, int64_t>& refreshStamps()
{
    static QHash<QString, int64_t> stamps;
    return stamps;
}
// Ordered by id, so listeners are told in the order they registered.
std::map<int, QELRefreshHandler::Listener>& refreshListeners()
{
    static std::map<int, QELRefreshHandler::Listener> listeners;
    return listeners;
}
}  // namespace

void QELRefreshHandler::Update(const QString& objectName, const ds::QELObjCache* source)
{
    if (objectName.isEmpty())
        return;
    // Stamped before anyone is told, so a listener that calls Last already sees the new time.
    refreshStamps().insert(objectName.toCaseFolded(), Timestamp());
    // A copy: a listener may come or go while they are told.
    const std::map<int, Listener> told = refreshListeners();
    // The id is looked up again so that a listener removed by an earlier one is skipped. One added
    // during the loop is first told at the next update.
    for (const auto& [id, listener] : told)
        if (refreshListeners().count(id))
            listener(objectName, source);
}

int QELRefreshHandler::listen(Listener listener)
{
    static int lastId = 0;
    // Ids start at 1 and are not reused after unlisten, so an old id cannot match a newer
    // listener.
    refreshListeners()[++lastId] = std::move(listener);
    return lastId;
}

void QELRefreshHandler::unlisten(int id)
{
    refreshListeners().erase(id);
}

int64_t QELRefreshHandler::Last(const QString& objectName)
{
    return refreshStamps().value(objectName.toCaseFolded(), 0);
}

int64_t QELRefreshHandler::Timestamp()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    // The clock starts at the first call, so stamps compare only within one run of the program.
    // Adding 1 turns a first reading of 0 into 1, keeping 0 free for "never changed" in Last. Two
    // changes within the same millisecond get equal stamps.
    return clock.elapsed() + 1;
}

}  // namespace qel
