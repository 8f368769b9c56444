/*
 * Lets a host program compile, run, evaluate and debug script modules through an engine that keeps
 * its working state in a shared Runtime. Code enters by loadModule or setCode, is compiled into
 * the runtime's module map, and is then run by callProcedure or evaluate on a module instance. A
 * failure in those paths is reported by a false or empty result, with details kept in the
 * runtime's failure record for the error getters. The debugging methods read and change the frames
 * reachable from pausedFrame, so they have something to show just while that pointer is set. The
 * member table at the end offers a good part of the same methods to scripts.
 */
#include "components/basic/engine.h"

#include "components/basic/classes.h"
#include "components/basic/program.h"

namespace qel::basic {

// ---------------------------------------------------------------- Host defaults

Host::Host() : m_link(std::make_shared<HostLink>())
{
    // The link is a shared go-between: an engine stores the link and not the host itself, so
    // either side may be destroyed first.
    m_link->host = this;
}

Host::~Host()
{
    // Engines may still hold the link, so it is emptied here; otherwise they would keep a pointer
    // to a destroyed host.
    m_link->host = nullptr;
}

bool Host::readMacro(const QString&, QString&, int&)
{
    return false;
}

QString Host::macroCaption(const QString& module) const
{
    return module;
}

int Host::msgBox(const QString&, int, const QString&, const QString&, int)
{
    return 1;
}

// An empty optional means there was no answer, which a host can keep apart from an answer that is
// an empty string.
std::optional<QString> Host::inputBox(const QString&, const QString&, const QString&)
{
    return std::nullopt;
}

void Host::doEvents() {}
void Host::debugPrint(const QString&) {}
void Host::beep() {}
void Host::begin() {}
void Host::end() {}
void Host::macroBegin(const QString&) {}
void Host::macroEnd(const QString&) {}
void Host::errorAlert() {}

// Continuing is the default, so a host without a debugger does not hold up a script at a pause.
DebugAction Host::pause(Engine&, PauseReason)
{
    return DebugAction::Continue;
}

void Host::resume() {}
void Host::designModeChanged(bool) {}

bool Host::help(const QString&)
{
    return false;
}

// Agrees with moduleInstance, which also grants a new instance when no host is set.
bool Host::allowNewInstance(const QString&)
{
    return true;
}

// ---------------------------------------------------------------- Engine

namespace engine_impl {

// The engine's own code is stored in the module map under this name. An empty module name given to
// callProcedure or moduleInstance resolves to it.
const QString kOwnModule = QStringLiteral("(Main)");

// The cast is unchecked, so the object must be an Engine. This holds for the member table
// callbacks, since Engine hands out that table for itself.
Engine& engineOf(Object& o)
{
    return static_cast<Engine&>(o);
}

// An argument past the end of the list and one passed as missing both give an empty string, so
// callbacks need no count check of their own.
QString textArg(const Args& a, std::size_t i)
{
    return i < a.size() && !a[i].isMissing() ? a[i].toText() : QString();
}

}  // namespace engine_impl

using namespace engine_impl;

// Carries over number, source, text, line and member. The kind, module and offset have no place in
// the result and stay behind in the ScriptError.
Error ScriptError::toError() const
{
    Error e(number, source, text, line);
    e.setMember(member);
    return e;
}

std::shared_ptr<Engine> Engine::create()
{
    auto e = std::make_shared<Engine>(Passkey());
    // The back reference needs a shared_ptr that already owns the engine, so it is set here and
    // not in the constructor.
    e->m_rt->engine = e;
    return e;
}

Engine::Engine(Passkey) : m_rt(std::make_shared<Runtime>())
{
    m_rt->ownModule = kOwnModule;
}

Engine::~Engine()
{
    // The runtime can outlive the engine, because a call in progress holds its own shared_ptr to
    // it. Its links back to the engine and host are therefore cut first, and a script still
    // running is asked to stop through the interrupt flag.
    m_rt->engine.reset();
    m_rt->hostLink.reset();
    if (m_rt->runDepth > 0)
        m_rt->interruptFlag.store(true);
}

void Engine::setHost(Host* host)
{
    m_rt->hostLink = host ? host->m_link : nullptr;
}

Host* Engine::host() const
{
    return m_rt->host();
}

void Engine::addExtension(const QString& name, const ObjectPtr& object)
{
    m_rt->addExtension(name, object);
}

void Engine::removeModuleExtensions(const QString& module)
{
    m_rt->removeModuleExtensions(module);
}

void Engine::registerTypeLibrary(const QString& reference, const std::vector<std::pair<QString, Variant>>& constants)
{
    registerTypeLibraryConstants(reference, constants);
}

void Engine::registerClass(const QString& name, ObjectFactory factory)
{
    registerScriptClass(name, std::move(factory));
}

// Compiles before touching the map, so a failed load leaves an earlier version of the module and
// its instance in place. On success the failure record is cleared.
bool Engine::loadModule(const QString& module, const QString& text)
{
    std::shared_ptr<ModuleCode> code = m_rt->compileModule(module, text);
    if (!code)
        return false;
    // Keys are case-folded, so "Sheet1" and "SHEET1" share one entry and loading the second
    // replaces the first.
    Runtime::Loaded& l = m_rt->modules[module.toCaseFolded()];
    l.code = std::move(code);
    // The old instance belongs to the replaced code, so it is dropped and a later request has to
    // get one for the new code.
    l.instance.reset();
    m_rt->failure = ScriptError();
    return true;
}

bool Engine::isModuleLoaded(const QString& module) const
{
    auto it = m_rt->modules.constFind(module.toCaseFolded());
    // An entry can exist without code, so finding the key is not enough.
    return it != m_rt->modules.cend() && it->code;
}

ObjectPtr Engine::moduleInstance(const QString& module, bool newInstance)
{
    const QString name = module.isEmpty() ? m_rt->ownModule : module;
    Host* h = host();
    // A refusal by the host is not an error: the request goes on as one for the ordinary instance.
    const bool fresh = newInstance && (!h || h->allowNewInstance(name));
    return m_rt->instanceOf(name, true, fresh);
}

bool Engine::help(const QString& word)
{
    Host* h = host();
    return h && h->help(word);
}

void Engine::unloadModule(const QString& module)
{
    m_rt->modules.remove(module.toCaseFolded());
}

// Gives the names kept in the compiled code, not the case-folded map keys, and skips entries that
// have no code.
QStringList Engine::moduleNames() const
{
    QStringList out;
    for (const auto& l : m_rt->modules)
        if (l.code)
            out << l.code->name;
    return out;
}

QString Engine::ownModuleName()
{
    return kOwnModule;
}

// Stores the text and discards the module compiled from the old text. Nothing is compiled here, so
// a syntax error does not show up at this point.
void Engine::setCode(const QString& text)
{
    m_rt->ownCode = text;
    m_rt->modules.remove(m_rt->ownModule.toCaseFolded());
}

QString Engine::code() const
{
    return m_rt->ownCode;
}

// Unlike loadModule, this removes the old module first, so after a failed compile the engine has
// no compiled code of its own.
bool Engine::compile()
{
    m_rt->modules.remove(m_rt->ownModule.toCaseFolded());
    std::shared_ptr<ModuleCode> code = m_rt->compileModule(m_rt->ownModule, m_rt->ownCode);
    if (!code)
        return false;
    m_rt->modules[m_rt->ownModule.toCaseFolded()].code = std::move(code);
    m_rt->failure = ScriptError();
    return true;
}

// True means the procedure was found and ran to its end without an error; its return value is
// discarded.
bool Engine::run(const QString& procedure)
{
    Args none;
    return callProcedure(QString(), procedure, none).has_value();
}

std::optional<Variant> Engine::callProcedure(const QString& module, const QString& procedure, Args& args)
{
    // A local shared_ptr keeps the runtime alive even if the script causes this engine to be
    // destroyed during the call. From here on the code uses rt, not the engine's members.
    std::shared_ptr<Runtime> rt = m_rt;
    rt->failure = ScriptError();
    std::shared_ptr<ModuleInstance> inst = rt->instanceOf(module.isEmpty() ? rt->ownModule : module, true, false);
    if (!inst)
        return std::nullopt;
    const ProcCode* p = inst->code->findProc(procedure);
    if (!p) {
        rt->recordFailure(cerr::SubNotDefined, inst->code->name, procedure);
        return std::nullopt;
    }
    try {
        // The call goes through entry, which records an error before it reaches the catch below.
        // The instance is held in inst throughout, even if its module is unloaded from the map
        // meanwhile.
        return rt->entry(p->name, [&] { return rt->callByName(*inst, *p, args); });
    } catch (const Error&) {
        return std::nullopt;   // recorded by the entry
    }
}

std::optional<Variant> Engine::evaluate(const QString& expression)
{
    std::shared_ptr<Runtime> rt = m_rt;
    rt->failure = ScriptError();
    std::shared_ptr<ModuleInstance> inst = rt->instanceOf(rt->ownModule, true, false);
    if (!inst) {
        // No own code: evaluate in an empty module.
        if (rt->ownCode.trimmed().isEmpty()) {
            rt->ownCode = QString();
            rt->modules.remove(rt->ownModule.toCaseFolded());
            auto code = rt->compileModule(rt->ownModule, QString());
            if (code) {
                rt->modules[rt->ownModule.toCaseFolded()].code = code;
                inst = rt->instanceOf(rt->ownModule, false, false);
            }
        }
        if (!inst)
            return std::nullopt;
    }
    std::shared_ptr<ProcCode> proc;
    try {
        // The expression becomes a temporary procedure of the own module. Compiling it happens
        // outside entry, so the two handlers below must record the error themselves.
        proc = compileExpressionProc(*rt, *inst->code, expression);
    } catch (const CompileError& e) {
        rt->recordCompileError(e, QStringLiteral("(Evaluate)"));
        return std::nullopt;
    } catch (const Error& e) {
        rt->recordError(e);
        return std::nullopt;
    }
    Args none;
    try {
        return rt->entry(QString(), [&] { return rt->callByName(*inst, *proc, none); });
    } catch (const Error&) {
        return std::nullopt;
    }
}

// Stops a running script, then releases extensions, type library constants and modules. The own
// source text, breakpoints and host link are left as they were.
void Engine::close()
{
    Runtime& rt = *m_rt;
    if (rt.runDepth > 0)
        rt.interruptFlag.store(true);
    rt.closing = true;
    // Each entry gives up its object before the scopes are dropped, so an entry still referenced
    // elsewhere no longer holds on to it.
    for (auto& e : rt.global.stars)
        e->setObject(nullptr);
    for (auto& e : rt.global.named)
        e->setObject(nullptr);
    for (auto& s : rt.moduleScopes) {
        for (auto& e : s.stars)
            e->setObject(nullptr);
        for (auto& e : s.named)
            e->setObject(nullptr);
    }
    rt.global = Runtime::Scope();
    rt.moduleScopes.clear();
    rt.typeLibConstants.clear();
    rt.modules.clear();
    // Changes the generation number, so one remembered from before the close no longer matches.
    ++rt.extGeneration;
    rt.closing = false;
}

const ScriptError& Engine::lastError() const
{
    return m_rt->failure;
}

ErrorKind Engine::errorKind() const
{
    return m_rt->failure.kind;
}

int32_t Engine::errorNumber() const
{
    return m_rt->failure.number;
}

int Engine::errorLine() const
{
    return m_rt->failure.line;
}

int Engine::errorOffset() const
{
    return m_rt->failure.offset;
}

QString Engine::errorText() const
{
    return m_rt->failure.text;
}

QString Engine::errorModule() const
{
    return m_rt->failure.module;
}

QString Engine::errorMember() const
{
    return m_rt->failure.member;
}

QString Engine::errorMessage() const
{
    return QStringLiteral("(%1:%2) %3").arg(errorLine()).arg(errorOffset()).arg(errorText());
}

void Engine::clearError()
{
    m_rt->failure = ScriptError();
}

void Engine::setMemoryLimit(int64_t bytes)
{
    // Negative limits are raised to 0.
    m_rt->memory.setLimit(std::max<int64_t>(bytes, 0));
}

int64_t Engine::memoryLimit() const
{
    return m_rt->memory.limit();
}

void Engine::setDefaultMemoryLimit(int64_t bytes)
{
    MemoryBudget::setDefaultLimit(bytes);
}

void Engine::setMaxDepth(int depth)
{
    // The depth is at least 1, so 0 or -5 is stored as 1.
    m_rt->maxDepth = std::max(1, depth);
}

int Engine::maxDepth() const
{
    return m_rt->maxDepth;
}

void Engine::interrupt()
{
    m_rt->interruptFlag.store(true);
}

// The flag is atomic, so another thread may set it while a script runs. The reference is valid
// just as long as the runtime exists.
std::atomic<bool>& Engine::interruptFlag()
{
    return m_rt->interruptFlag;
}

void Engine::setPollInterval(int loopTurns)
{
    m_rt->pollInterval = std::max(0, loopTurns);
}

void Engine::setErrorAlerts(bool on)
{
    m_rt->errorAlerts = on;
}

void Engine::setOwnClassesOnly(bool on)
{
    m_rt->ownClassesOnly = on;
}

bool Engine::errorAlerts() const
{
    return m_rt->errorAlerts;
}

bool Engine::isRunning() const
{
    return m_rt->runDepth > 0;
}

void Engine::setDesignMode(bool on)
{
    // Setting the mode it already has does nothing, so the host hears of real changes only. The
    // flag is stored before the call, so a host that asks designMode() from its handler gets the
    // new value.
    if (m_rt->designMode == on)
        return;
    m_rt->designMode = on;
    if (Host* h = m_rt->host())
        h->designModeChanged(on);
}

bool Engine::designMode() const
{
    return m_rt->designMode;
}

void Engine::setBreakpoint(const QString& module, int line, bool on)
{
    // Uses the same case-folded key as the module map. Turning off a line in a module without
    // breakpoints leaves an empty set, which adds nothing to breakpoints().
    QSet<int>& lines = m_rt->breakpoints[module.toCaseFolded()];
    if (on)
        lines.insert(line);
    else
        lines.remove(line);
    // Tracing depends on the breakpoints, so it is brought up to date after each change to them.
    m_rt->updateTrace();
}

void Engine::clearBreakpoints()
{
    m_rt->breakpoints.clear();
    m_rt->updateTrace();
}

// Module names come back case-folded, as stored. A set has no fixed order, so lines are sorted
// within each module: 12 and 3 come out as 3, 12.
std::vector<std::pair<QString, int>> Engine::breakpoints() const
{
    std::vector<std::pair<QString, int>> out;
    for (auto it = m_rt->breakpoints.cbegin(); it != m_rt->breakpoints.cend(); ++it) {
        QList<int> lines(it.value().cbegin(), it.value().cend());
        std::sort(lines.begin(), lines.end());
        for (int l : lines)
            out.emplace_back(it.key(), l);
    }
    return out;
}

void Engine::requestPause()
{
    m_rt->pauseRequested = true;
    m_rt->updateTrace();
}

QString Engine::currentModule() const
{
    const Frame* f = m_rt->pausedFrame;
    return f ? f->proc->module->name : QString();
}

QString Engine::currentProcedure() const
{
    const Frame* f = m_rt->pausedFrame;
    return f ? f->proc->name : QString();
}

// Takes the line from the instruction at the paused frame's pc, or gives 0 when nothing is paused.
int Engine::currentLine() const
{
    const Frame* f = m_rt->pausedFrame;
    return f ? f->proc->code[std::size_t(f->pc)].pos.line : 0;
}

// Lists the innermost procedure first and follows the caller links outward; the result is empty
// when nothing is paused.
std::vector<StackEntry> Engine::callStack() const
{
    std::vector<StackEntry> out;
    for (const Frame* f = m_rt->pausedFrame; f; f = f->caller) {
        StackEntry e;
        e.module = f->proc->module->name;
        e.procedure = f->proc->name;
        e.line = f->proc->code[std::size_t(f->pc)].pos.line;
        out.push_back(std::move(e));
    }
    return out;
}

namespace engine_impl {

// Level 0 is the given frame, 1 its caller, and so on. A level beyond the outermost frame gives
// null, and a negative one acts like 0.
const Frame* frameAt(const Frame* f, int level)
{
    while (f && level > 0) {
        f = f->caller;
        --level;
    }
    return f;
}

}  // namespace engine_impl

// Lists the frame's local variables first, then those of its module, which are marked moduleLevel.
// An unknown level gives an empty list.
std::vector<VariableEntry> Engine::variables(int level) const
{
    std::vector<VariableEntry> out;
    const Frame* f = frameAt(m_rt->pausedFrame, level);
    if (!f)
        return out;
    const ProcCode& p = *f->proc;
    // The names and the slots can differ in number, so the loop stops at the shorter. Slots
    // without a name are left out because there is nothing to show them by.
    for (std::size_t i = 0; i < p.slotNames.size() && int(i) < p.nslots; ++i) {
        if (p.slotNames[i].isEmpty())
            continue;
        VariableEntry v;
        v.name = p.slotNames[i];
        v.value = *f->vars[i];
        out.push_back(std::move(v));
    }
    const ModuleCode& m = *p.module;
    for (std::size_t i = 0; i < m.vars.size() && i < f->mod->vars.size(); ++i) {
        VariableEntry v;
        v.name = m.vars[i].name;
        v.value = f->mod->vars[i];
        v.moduleLevel = true;
        out.push_back(std::move(v));
    }
    return out;
}

// Searches locals before module variables, so a local hides a module variable of the same name, as
// in the listing order of variables(). Case is ignored, and false means no paused frame at that
// level or no such name.
bool Engine::setVariable(int level, const QString& name, const Variant& value)
{
    const Frame* f = frameAt(m_rt->pausedFrame, level);
    if (!f)
        return false;
    const ProcCode& p = *f->proc;
    for (std::size_t i = 0; i < p.slotNames.size() && int(i) < p.nslots; ++i) {
        if (!p.slotNames[i].isEmpty() && p.slotNames[i].compare(name, Qt::CaseInsensitive) == 0) {
            *f->vars[i] = value;
            return true;
        }
    }
    auto it = p.module->varIndex.constFind(name.toCaseFolded());
    if (it != p.module->varIndex.cend()) {
        f->mod->vars[std::size_t(*it)] = value;
        return true;
    }
    return false;
}

void Engine::registerProgIds()
{
    // The factory calls create() each time, so each object made this way is a separate engine with
    // its own runtime.
    registerProgId(QStringLiteral("QELBasic.Engine"), [] { return ObjectPtr(Engine::create()); });
}

const MemberTable* Engine::memberTable() const
{
    // Built on first use and shared by the engines, so the callbacks capture nothing and reach
    // their engine through the object argument. An entry gives the name, then getter, setter and
    // method, with nullptr for a form it lacks.
    static const MemberTable t(
        QStringLiteral("BasicEngine"),
        {
            Member{QStringLiteral("AddExtension"), nullptr, nullptr,
                   [](Object& o, Args& a) {
                       ObjectPtr obj;
                       // A second argument that is absent or not an object is passed on as a null
                       // object.
                       if (a.size() > 1 && a[1].isObject())
                           obj = a[1].objectRef();
                       engineOf(o).addExtension(textArg(a, 0), obj);
                       return Variant();
                   }},
            Member{QStringLiteral("RemoveExtensions"), nullptr, nullptr,
                   [](Object& o, Args& a) {
                       engineOf(o).removeModuleExtensions(textArg(a, 0));
                       return Variant();
                   }},
            Member{QStringLiteral("LoadModule"), nullptr, nullptr,
                   [](Object& o, Args& a) { return Variant(engineOf(o).loadModule(textArg(a, 0), textArg(a, 1))); }},
            Member{QStringLiteral("IsModuleLoaded"), nullptr, nullptr,
                   [](Object& o, Args& a) { return Variant(engineOf(o).isModuleLoaded(textArg(a, 0))); }},
            Member{QStringLiteral("ModuleInstance"), nullptr, nullptr,
                   [](Object& o, Args& a) {
                       // The missing check comes before the truth test, so leaving out the second
                       // argument asks for the ordinary instance.
                       const bool fresh = a.size() > 1 && !a[1].isMissing() && a[1].isTrue();
                       ObjectPtr inst = engineOf(o).moduleInstance(textArg(a, 0), fresh);
                       return Variant(inst);
                   }},
            Member{QStringLiteral("UnloadModule"), nullptr, nullptr,
                   [](Object& o, Args& a) {
                       engineOf(o).unloadModule(textArg(a, 0));
                       return Variant();
                   }},
            Member{QStringLiteral("ErrorNumber"), [](Object& o, Args&) { return Variant(int(engineOf(o).errorNumber())); }},
            Member{QStringLiteral("ErrorLine"), [](Object& o, Args&) { return Variant(engineOf(o).errorLine()); }},
            Member{QStringLiteral("ErrorOffset"), [](Object& o, Args&) { return Variant(engineOf(o).errorOffset()); }},
            Member{QStringLiteral("ErrorText"), [](Object& o, Args&) { return Variant(engineOf(o).errorText()); }},
            Member{QStringLiteral("Code"), [](Object& o, Args&) { return Variant(engineOf(o).code()); },
                   [](Object& o, Args&, const Variant& v) { engineOf(o).setCode(v.toText()); }},
            Member{QStringLiteral("Compile"), nullptr, nullptr,
                   [](Object& o, Args&) { return Variant(engineOf(o).compile()); }},
            Member{QStringLiteral("Run"), nullptr, nullptr,
                   [](Object& o, Args& a) {
                       const QString proc = textArg(a, 0);
                       // The default name "Main" applies to script callers alone; Engine::run
                       // itself uses the name it is given.
                       return Variant(engineOf(o).run(proc.isEmpty() ? QStringLiteral("Main") : proc));
                   }},
            Member{QStringLiteral("Evaluate"), nullptr, nullptr,
                   [](Object& o, Args& a) {
                       Engine& e = engineOf(o);
                       std::optional<Variant> r = e.evaluate(textArg(a, 0));
                       // A script caller cannot receive an empty optional, so the recorded failure
                       // is turned back into an error and thrown.
                       if (!r)
                           throw e.lastError().toError();
                       return *r;
                   }},
            Member{QStringLiteral("Interrupt"), nullptr, nullptr,
                   [](Object& o, Args&) {
                       engineOf(o).interrupt();
                       return Variant();
                   }},
            Member{QStringLiteral("Close"), nullptr, nullptr,
                   [](Object& o, Args&) {
                       engineOf(o).close();
                       return Variant();
                   }},
            Member{QStringLiteral("ErrorAlerts"), [](Object& o, Args&) { return Variant(engineOf(o).errorAlerts()); },
                   [](Object& o, Args&, const Variant& v) { engineOf(o).setErrorAlerts(v.isTrue()); }},
            Member{QStringLiteral("DesignMode"), [](Object& o, Args&) { return Variant(engineOf(o).designMode()); },
                   [](Object& o, Args&, const Variant& v) { engineOf(o).setDesignMode(v.isTrue()); }},
            Member{QStringLiteral("MaxDepth"), [](Object& o, Args&) { return Variant(engineOf(o).maxDepth()); },
                   [](Object& o, Args&, const Variant& v) { engineOf(o).setMaxDepth(v.toLong()); }},
        });
    return &t;
}

}  // namespace qel::basic
