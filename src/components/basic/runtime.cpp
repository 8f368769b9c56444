// The run-time state of an engine: extensions, modules and their instances,
// entries from the host, error recording, classes for New.
#include "components/basic/classes.h"
#include "components/basic/program.h"
#include "components/basic/records.h"

#include <QtCore/QMutex>

namespace qel::basic {

namespace runtime_impl {

// Makes the lookup key for names, so they match whatever their case. Code that inserts into a
// table and code that searches it must both fold, or entries are not found.
QString fold(const QString& s)
{
    return s.toCaseFolded();
}

// Shared by all runtimes in the process, so both tables are read and written with the mutex held.
struct Registries {
    QMutex mutex;
    QHash<QString, std::vector<std::pair<QString, Variant>>> typeLibs;   // folded "{guid}"
    QHash<QString, ObjectFactory> classes;                               // folded class name
};

Registries& registries()
{
    // A local static is built on the first call, with thread-safe initialisation, so code
    // registering classes during static start-up can already use it.
    static Registries r;
    return r;
}

// Keeps the text up to the first closing brace: "{ABC}#1.0" becomes "{abc}", so references that
// differ only after the brace share a key. Without a brace the whole text is the key.
QString guidOf(const QString& reference)
{
    const qsizetype close = reference.indexOf(u'}');
    return fold(close > 0 ? reference.left(close + 1) : reference);
}

}  // namespace runtime_impl

using namespace runtime_impl;

void registerTypeLibraryConstants(const QString& reference, const std::vector<std::pair<QString, Variant>>& constants)
{
    Registries& r = registries();
    QMutexLocker lock(&r.mutex);
    // A second registration under the same guid replaces the first. addExtension copies constants
    // into a runtime, so replacing them here does not change runtimes that already have them.
    r.typeLibs.insert(guidOf(reference.trimmed()), constants);
}

void registerScriptClass(const QString& name, ObjectFactory factory)
{
    Registries& r = registries();
    QMutexLocker lock(&r.mutex);
    r.classes.insert(fold(name), std::move(factory));
}

// ---------------------------------------------------------------- SlotStack

SlotStack::SlotStack() = default;
SlotStack::~SlotStack() = default;

// Moves to a chunk with room for n slots, reusing the following one if it is large enough. Earlier
// chunks are not touched: their frames are still in use.
void SlotStack::nextChunk(int n)
{
    // Frames are released last in, first out: the chunk after the current one is free.
    const int next = m_chunks.empty() ? 0 : m_current + 1;
    // A chunk that is too small is dropped with all those after it. With n = 5000 and a free chunk
    // of 4096, a new one of 5000 is made; with n = 100 the 4096 would have been kept.
    if (next < int(m_chunks.size()) && m_chunks[std::size_t(next)].size < n)
        m_chunks.erase(m_chunks.begin() + next, m_chunks.end());
    if (next >= int(m_chunks.size())) {
        Chunk c;
        c.size = std::max(n, 4096);
        c.values.reset(new Variant[std::size_t(c.size)]);
        c.pointers.reset(new Variant*[std::size_t(c.size)]);
        // Each pointer starts out aimed at the value slot with the same index.
        for (int i = 0; i < c.size; ++i)
            c.pointers[std::size_t(i)] = &c.values[std::size_t(i)];
        m_chunks.push_back(std::move(c));
    }
    m_current = next;
    // Set again last, because push_back may move the Chunk objects. The arrays they own stay where
    // they are, so pointers to values remain valid.
    m_cur = &m_chunks[std::size_t(next)];
}

// ---------------------------------------------------------------- modules

const ProcCode* ModuleCode::findProc(const QString& name) const
{
    // The procedure stays owned by this ModuleCode; the returned pointer is valid only as long as
    // the code lives.
    auto it = procIndex.constFind(fold(name));
    return it == procIndex.cend() ? nullptr : procs[std::size_t(*it)].get();
}

ModuleInstance::ModuleInstance(std::shared_ptr<const ModuleCode> c, std::weak_ptr<Runtime> r)
    : code(std::move(c)), rt(std::move(r))
{
}

ModuleInstance::~ModuleInstance() = default;

Variant ModuleInstance::call(const QString& name, Args& args)
{
    // The instance holds its runtime weakly; the lock keeps the runtime alive for the call, and
    // fails once the engine is gone.
    std::shared_ptr<Runtime> r = rt.lock();
    if (!r)
        raise(err::ObjectVariableNotSet, QStringLiteral("Module"), QStringLiteral("The engine of this module is closed"));
    const ProcCode* p = code->findProc(name);
    // Procedures are looked up before variables. A name that is only a variable yields its value
    // without entering a run.
    if (!p) {
        auto vit = code->varIndex.constFind(fold(name));
        if (vit != code->varIndex.cend())
            return vars[std::size_t(*vit)];
        raiseAbout(err::NoSuchMember, code->name, name);
    }
    // Keeps this instance, and through it the code p points into, alive even if the macro drops
    // the last other reference to it.
    ObjectPtr self = shared_from_this();
    return r->entry(p->name, [&] { return r->callByName(*this, *p, args); });
}

Variant ModuleInstance::get(const QString& name, Args& args)
{
    // Goes through call, so reading a name that belongs to a procedure runs it.
    return call(name, args);
}

void ModuleInstance::set(const QString& name, Args&, const Variant& value)
{
    // Only variables can be set; a procedure's name raises NoSuchMember.
    auto vit = code->varIndex.constFind(fold(name));
    if (vit == code->varIndex.cend())
        raiseAbout(err::NoSuchMember, code->name, name);
    const ModuleVarInfo& info = code->vars[std::size_t(*vit)];
    Variant& dst = vars[std::size_t(*vit)];
    // The array test looks at the declaration and comes first; for other variables the value
    // decides between Set and Let.
    if (info.isArray)
        storeArray(info.init.type, dst, Variant(value));
    else if (value.isObject())
        storeSet(info.init.type, dst, value);
    else
        storeLet(info.init.type, dst, value);
}

QStringList ModuleInstance::parameterNames(const QString& member) const
{
    QStringList out;
    if (const ProcCode* p = code->findProc(member))
        for (const ParamInfo& pi : p->params)
            out << pi.name;
    return out;
}

bool ModuleInstance::hasMember(const QString& name) const
{
    return code->findProc(name) || code->varIndex.contains(fold(name));
}

// ---------------------------------------------------------------- Runtime

Runtime::Runtime() : err(std::make_shared<ErrObject>())
{
    auto dbg = std::make_shared<DebugObject>();
    // Uses the shared line buffer, so text already waiting in printLine comes out at the start of
    // this line.
    dbg->print = [this](const QString& line) {
        printText(line);
        endPrintLine();
    };
    debugObject = dbg;
}

// ---------------------------------------------------------------- Debug.Print

void Runtime::printText(const QString& text)
{
    // Checked before appending, so a line that would grow too long raises and leaves the buffer as
    // it was. Even empty text marks the line as open, and flushPrint will then send it.
    checkStringLength(printLine.size() + text.size());
    printLine += text;
    printOpen = true;
}

void Runtime::printZone()
{
    // Pads to the start of the next zone, by at least one space. If a zone were 14 wide, 20
    // characters would get (1 + 1) * 14 - 20 = 8 spaces, and exactly 14 would get a full 14.
    const qsizetype column = printLine.size();
    printText(QString((column / kPrintZone + 1) * kPrintZone - column, u' '));
}

// Columns count from 1. With 4 characters printed, column 10 adds 5 spaces, so the next character
// lands in column 10. With 9 none are added; with 10 the column is already taken, so the line is
// ended and the new one gets 9 spaces.
void Runtime::printTab(int64_t column)
{
    if (column < 1)
        column = 1;
    checkStringLength(column);
    if (printLine.size() > column - 1)
        endPrintLine();
    printText(QString(column - 1 - printLine.size(), u' '));
}

void Runtime::endPrintLine()
{
    // The buffer is emptied before the host is called, so a debugPrint that throws or prints again
    // finds a fresh line. Without a host the line is dropped.
    const QString line = std::move(printLine);
    printLine = QString();
    printOpen = false;
    if (Host* h = host())
        h->debugPrint(line);
}

void Runtime::flushPrint()
{
    if (printOpen)
        endPrintLine();
}

Runtime::~Runtime()
{
    // Host objects may hold the engine: drop them first.
    global = Scope();
    moduleScopes.clear();
    modules.clear();
}

// Splits an optional "module|" prefix from the name, then handles three cases: a type-library
// reference, a star entry whose members are found without a name, or a named entry. With a prefix
// the entry goes to that module's scope, otherwise to the global one.
void Runtime::addExtension(const QString& name, const ObjectPtr& object)
{
    QString module;
    QString rest = name.trimmed();
    const qsizetype bar = rest.indexOf(u'|');
    // A bar inside a text starting with a brace belongs to the reference and does not split it.
    if (bar >= 0 && !rest.startsWith(u'{')) {
        module = rest.left(bar).trimmed();
        rest = rest.mid(bar + 1).trimmed();
    }
    Scope& scope = module.isEmpty() ? global : moduleScopes[fold(module)];
    ++extGeneration;
    if (rest.startsWith(u'{')) {
        // A type-library reference: its registered constants become visible.
        Registries& r = registries();
        // Held during the copy, because the iterator points into the shared table. The constants
        // go into one table of this runtime, not into the module's scope.
        QMutexLocker lock(&r.mutex);
        auto it = r.typeLibs.constFind(guidOf(rest));
        if (it != r.typeLibs.cend())
            for (const auto& [n, v] : *it)
                typeLibConstants.insert(fold(n), v);
        return;
    }
    QString n = rest;
    // Strips the decoration in a fixed order, parentheses, dash, then final dot: "(x)-Name."
    // becomes "-Name.", "Name." and then "Name".
    if (n.startsWith(u'(')) {
        const qsizetype close = n.indexOf(u')');
        n = close > 0 ? n.mid(close + 1) : QString();
    }
    if (n.startsWith(u'-'))
        n = n.mid(1);
    if (n.endsWith(u'.'))
        n.chop(1);
    n = n.trimmed();
    if (n.isEmpty() || n == QLatin1String("*")) {
        if (!object)
            return;
        // The same object is listed only once per scope; a null object adds no star entry.
        for (const auto& e : scope.stars)
            if (e->object == object)
                return;
        auto e = std::make_shared<ExtEntry>();
        e->name = QStringLiteral("*");
        e->setObject(object);
        e->star = true;
        scope.stars.push_back(std::move(e));
        return;
    }
    // An existing entry is kept and given the new object, so holders of the shared entry see the
    // replacement too.
    auto it = scope.named.find(fold(n));
    if (it != scope.named.end()) {
        (*it)->setObject(object);
        return;
    }
    auto e = std::make_shared<ExtEntry>();
    e->name = n;
    e->setObject(object);
    scope.named.insert(fold(n), std::move(e));
}

void Runtime::removeModuleExtensions(const QString& module)
{
    auto it = moduleScopes.find(fold(module));
    if (it == moduleScopes.end())
        return;
    // findNamed and findStar hand out shared entries that can outlive the scope. Clearing their
    // objects first means such a holder finds null and not the removed object.
    for (auto& e : it->stars)
        e->setObject(nullptr);
    for (auto& e : it->named)
        e->setObject(nullptr);
    moduleScopes.erase(it);
    ++extGeneration;
}

// A module's own entry hides a global one of the same name. An entry is returned even if its
// object is null.
std::shared_ptr<ExtEntry> Runtime::findNamed(const QString& module, const QString& name) const
{
    const QString k = fold(name);
    auto sit = moduleScopes.constFind(fold(module));
    if (sit != moduleScopes.cend()) {
        auto it = sit->named.constFind(k);
        if (it != sit->named.cend())
            return *it;
    }
    auto it = global.named.constFind(k);
    return it != global.named.cend() ? *it : nullptr;
}

// The first entry whose object has the member wins, the module's before the global ones, each in
// order of adding. Entries without an object are skipped.
std::shared_ptr<ExtEntry> Runtime::findStar(const QString& module, const QString& member) const
{
    auto sit = moduleScopes.constFind(fold(module));
    if (sit != moduleScopes.cend()) {
        for (const auto& e : sit->stars)
            if (e->object && e->object->hasMember(member))
                return e;
    }
    for (const auto& e : global.stars)
        if (e->object && e->object->hasMember(member))
            return e;
    return nullptr;
}

std::shared_ptr<ModuleCode> Runtime::compileModule(const QString& name, const QString& text)
{
    QString body = text;
    // Character 26 is the old end-of-file mark; it and everything after it are cut off before
    // compiling.
    const qsizetype eof = body.indexOf(QChar(26));
    if (eof >= 0)
        body.truncate(eof);
    // The failures caught here are recorded and turned into a null result, which instanceOf tests
    // for.
    try {
        return compileModuleText(*this, name, body);
    } catch (const CompileError& e) {
        recordCompileError(e, name);
    } catch (const Error& e) {
        recordError(e);
    } catch (const std::bad_alloc&) {
        recordError(Error(err::OutOfMemory));
    }
    return nullptr;
}

// Arrays are tested first, since their element type may itself be a record. Unlike fieldStart this
// also handles newClass, creating the object at once.
Variant Runtime::initialValue(const VarInit& init)
{
    if (init.isArray || init.dynamicArray)
        return makeArray(init.bounds, init.type, init.record);
    if (!init.newClass.isEmpty())
        return Variant(createClass(init.newClass));
    if (init.type == VT::Record)
        return Variant(ObjectPtr(Record::make(init.record)));
    return defaultValue(init.type);
}

void Runtime::initInstance(ModuleInstance& m)
{
    const ModuleCode& c = *m.code;
    // Both tables get their full size before they are filled. initialised is set last, so it is
    // not set here when creating a value throws.
    m.vars.resize(c.vars.size());
    for (std::size_t i = 0; i < c.vars.size(); ++i)
        m.vars[i] = initialValue(c.vars[i].init);
    m.statics.resize(std::size_t(c.staticCount));
    for (const LocalInit& li : c.staticInits)
        m.statics[std::size_t(li.slot)] = initialValue(li);
    m.initialised = true;
}

// Finds or creates an instance of a module. Without pull, a module not yet compiled gives null;
// with fresh, a new instance is made even if a shared one exists. Other failures handled here are
// recorded before null is returned.
std::shared_ptr<ModuleInstance> Runtime::instanceOf(const QString& name, bool pull, bool fresh)
{
    const QString k = fold(name);
    auto it = modules.find(k);
    if (it == modules.end() || !it->code) {
        if (!pull)
            return nullptr;
        QString text;
        // The engine's own module is compiled from ownCode and the host is not asked for it.
        if (!ownModule.isEmpty() && k == fold(ownModule)) {
            text = ownCode;
        } else {
            int flags = 0;
            bool found = false;
            if (Host* h = host()) {
                try {
                    found = h->readMacro(name, text, flags);
                } catch (...) {
                    recordError(Error::fromCurrentException());
                    return nullptr;
                }
            }
            if (!found) {
                recordFailure(err::FileNotFound, name, name);
                return nullptr;
            }
        }
        std::shared_ptr<ModuleCode> code = compileModule(name, text);
        if (!code)
            return nullptr;
        modules[k].code = std::move(code);
        // Looked up again because the insertion may have rehashed the table and invalidated the
        // iterator.
        it = modules.find(k);
    }
    Loaded& l = *it;
    if (l.instance && !fresh)
        return l.instance;
    // The runtime's table owns instances, so a strong pointer back would form a cycle that keeps
    // both alive.
    auto inst = std::make_shared<ModuleInstance>(l.code, weak_from_this());
    try {
        // On failure no instance is stored, but the compiled code stays, so the next call tries
        // again without reading the source.
        initInstance(*inst);
    } catch (const Error& e) {
        recordError(e);
        return nullptr;
    }
    // A fresh instance becomes the shared one only when there is none yet; otherwise it belongs to
    // the caller alone.
    if (!l.instance)
        l.instance = inst;
    return inst;
}

void Runtime::recordCompileError(const CompileError& e, const QString& module)
{
    ScriptError f;
    f.kind = ErrorKind::Compile;
    f.number = e.number;
    f.line = e.pos.line;
    f.offset = e.pos.col;
    f.text = e.text;
    f.member = e.member;
    f.module = module;
    f.source = module;
    failure = std::move(f);
    // The position comes from the compiler here; a leftover run-time position must not be applied
    // to the next error.
    failurePositioned = false;
}

void Runtime::recordError(const Error& e)
{
    ScriptError f;
    f.kind = ErrorKind::Runtime;
    f.number = e.number();
    // The text falls back in steps: the error's own description, the standard one for its number,
    // then the general sentence below.
    f.text = e.description().isEmpty() ? standardDescription(e.number()) : e.description();
    if (f.text.isEmpty())
        f.text = QStringLiteral("Application-defined or object-defined error");
    f.member = e.member();
    f.source = e.source();
    // With failurePositioned set, line, column and module come from pending; otherwise only the
    // error's own line is known. The flag is cleared afterwards, so one position serves one error.
    if (failurePositioned) {
        f.line = pending.line;
        f.offset = pending.col;
        f.module = pending.module;
    } else {
        f.line = e.line();
    }
    if (f.source.isEmpty())
        f.source = f.module;
    failure = std::move(f);
    failurePositioned = false;
}

void Runtime::recordFailure(int32_t number, const QString& module, const QString& member)
{
    Error e(number, module);
    e.setMember(member);
    // Cleared first so that recordError does not take over a position left from a run. The module
    // is set afterwards, because recordError builds a new failure without it.
    failurePositioned = false;
    recordError(e);
    failure.module = module;
}

// The interrupt flag of the innermost run on this thread, or null outside a run. entry sets it and
// Leave puts the previous one back.
thread_local const std::atomic<bool>* tl_runningInterrupt = nullptr;

// Wraps a run of body: sets up state, tells the host, records errors and restores everything on
// the way out. Calls may nest; only the outermost resets the interrupt flag, the memory budget and
// the poll counter, so nested runs share them.
Variant Runtime::entry(const QString& macro, const std::function<Variant()>& body)
{
    std::shared_ptr<Runtime> keep = shared_from_this();
    const bool outermost = runDepth == 0;
    if (outermost) {
        interruptFlag.store(false, std::memory_order_relaxed);
        memory.start();
        prepareStack();
        pollCounter = 0;
        failurePositioned = false;
    } else {
        checkDepth();
    }
    // The engine stays alive while its outermost run lasts.
    std::shared_ptr<Engine> keepEngine = outermost ? engine.lock() : nullptr;
    // The host is fetched anew for each event, and its exceptions are swallowed so that they do
    // not reach the macro.
    auto notify = [this](auto&& f) {
        Host* h = host();
        if (!h)
            return;
        try {
            f(*h);
        } catch (...) {
            // Events never break a run.
            qel::reportIgnoredError();
        }
    };
    if (outermost)
        notify([&](Host& h) { h.begin(); });
    ++runDepth;
    if (!macro.isEmpty())
        notify([&](Host& h) { h.macroBegin(macro); });
    // The destructor runs on a normal return and on exceptions alike. It saves the thread's
    // previous pointers when constructed, so it must be built before they are overwritten below;
    // runs of different runtimes can then nest on one thread.
    struct Leave {
        Runtime& rt;
        bool outermost;
        const QString& macro;
        decltype(notify)& note;
        const std::atomic<bool>* outerInterrupt = tl_runningInterrupt;
        MemoryBudget* outerBudget = tl_runningBudget;
        ~Leave()
        {
            tl_runningInterrupt = outerInterrupt;
            tl_runningBudget = outerBudget;
            --rt.runDepth;
            if (!macro.isEmpty())
                note([&](Host& h) { h.macroEnd(macro); });
            // An unfinished print line is sent before end, so the host receives it while the run
            // is still open.
            if (outermost) {
                rt.flushPrint();
                note([&](Host& h) { h.end(); });
            }
        }
    } leave{*this, outermost, macro, notify};
    tl_runningInterrupt = &interruptFlag;
    tl_runningBudget = &memory;
    try {
        return body();
    } catch (const EndRun&) {
        // Ending the run passes through each nested entry up to the outermost, which turns it into
        // a normal, Empty result.
        if (!outermost)
            throw;
        failurePositioned = false;
        return Variant();
    } catch (const Interrupted&) {
        // Turned into an ordinary error 18, so callers need not know the internal exception type.
        // This branch raises no alert.
        const Error e(18, QString(), QStringLiteral("User interrupt occurred"));
        recordError(e);
        throw e;
    } catch (const Error& e) {
        recordError(e);
        // Nested entries record and rethrow; the alert is left to the outermost, so one error
        // passing through several levels alerts once.
        if (outermost && errorAlerts)
            notify([&](Host& h) { h.errorAlert(); });
        throw;
    } catch (...) {
        const Error e = Error::fromCurrentException();
        recordError(e);
        if (outermost && errorAlerts)
            notify([&](Host& h) { h.errorAlert(); });
        throw e;
    }
}

// Built-in classes come first and cannot be replaced by registered ones. Then come registered
// factories and finally ProgIDs, both closed off when ownClassesOnly is set.
ObjectPtr Runtime::createClass(const QString& name)
{
    const QString k = fold(name);
    if (k == QLatin1String("collection"))
        return std::make_shared<Collection>();
    if (k == QLatin1String("stringarray"))
        return std::make_shared<StringArray>();
    if (ownClassesOnly)
        raise(err::CannotCreateObject, name);
    // The factory is copied under the lock but called after its release: QMutex is not recursive
    // here, and a factory that registers or creates a class would otherwise block itself.
    ObjectFactory f;
    {
        Registries& r = registries();
        QMutexLocker lock(&r.mutex);
        f = r.classes.value(k);
    }
    if (f) {
        ObjectPtr o = f();
        // A factory returning null is not an error yet; the name may still be a registered ProgID.
        if (o)
            return o;
    }
    if (isProgIdRegistered(name))
        return createObject(name);
    raise(err::CannotCreateObject, name);
}

}  // namespace qel::basic
