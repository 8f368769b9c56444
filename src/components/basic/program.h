// The executable form of a module and the run-time state of an engine.
// Statements become a flat instruction list per procedure (jumps for the
// control structures, so GoTo, Resume and Exit are plain jumps); expressions
// become trees of nodes with the names already resolved to slots, module
// variables, procedures, built-ins or extension objects.
#pragma once

#include "components/basic/engine.h"
#include "components/basic/fastvalue.h"
#include "components/basic/syntax.h"
#include "platform/object.h"

#include <QtCore/QHash>
#include <QtCore/QSet>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace qel::basic {

class Runtime;
struct ModuleCode;
struct ProcCode;
class ModuleInstance;

// Declared types of variables; Record: a user-defined type (Type ... End Type).
enum class VT : uint8_t { Variant, Integer, Long, Single, Double, Currency, Date, String, Boolean, Byte, Object, Record };

struct RecordType;
void destroyRecordType(const RecordType* type) noexcept;

// A pointer to a user-defined type that counts its holders in the type itself:
// one word, so that every record keeps its type alive at the cost of a pointer.
template <class T>
class TypePtr {
public:
    TypePtr() noexcept = default;
    TypePtr(std::nullptr_t) noexcept {}
    explicit TypePtr(T* p) noexcept : m_p(p) { retain(); }
    TypePtr(const TypePtr& o) noexcept : m_p(o.m_p) { retain(); }
    TypePtr(TypePtr&& o) noexcept : m_p(o.m_p) { o.m_p = nullptr; }
    template <class U>
    TypePtr(const TypePtr<U>& o) noexcept : m_p(o.get()) { retain(); }
    ~TypePtr() { release(); }
    TypePtr& operator=(TypePtr o) noexcept
    {
        std::swap(m_p, o.m_p);
        return *this;
    }

    T* get() const noexcept { return m_p; }
    T* operator->() const noexcept { return m_p; }
    T& operator*() const noexcept { return *m_p; }
    explicit operator bool() const noexcept { return m_p != nullptr; }
    template <class U>
    bool operator==(const TypePtr<U>& o) const noexcept { return m_p == o.get(); }

    static TypePtr make() { return TypePtr(new T()); }

private:
    void retain() const noexcept
    {
        if (m_p)
            m_p->holders.fetch_add(1, std::memory_order_relaxed);
    }
    void release() noexcept
    {
        if (m_p && m_p->holders.fetch_sub(1, std::memory_order_acq_rel) == 1)
            destroyRecordType(m_p);
        m_p = nullptr;
    }

    T* m_p = nullptr;
};
using RecordTypePtr = TypePtr<const RecordType>;

VT typeFromName(const QString& name, bool* isObjectClass = nullptr);
VT typeFromChar(char16_t c);
Variant defaultValue(VT t);
// Stores a value in a variable of type t: Let (objects give their default
// value; typed variables convert) and Set (objects and Nothing only).
void storeLet(VT t, Variant& dst, const Variant& src);
void storeLetMove(VT t, Variant& dst, Variant&& src);
void storeSet(VT t, Variant& dst, const Variant& src);
// A value taken as a condition: Null and Empty are False, objects give their value.
bool conditionTruth(const Variant& v);
// The value of an object for Let: its default member (91 for Nothing).
Variant objectValue(const Variant& v);
// Converts v in place for a parameter or element of type t.
void coerceValue(VT t, Variant& v);
bool kindMatchesType(VT t, Variant::Kind k);
// Arrays of scripts stay below this many elements (error 7 beyond).
constexpr int64_t kMaxArrayElements = 10'000'000;
// The message of an array beyond kMaxArrayElements (setArrayTooLargeText).
QString arrayTooLargeText();
// 7 beyond kMaxArrayElements (with the message above), and when the
// elements (each `elementBytes` besides its slot) would pass the running
// engine's memory budget.
void checkArraySize(const std::vector<VariantArray::Bound>& bounds, int64_t elementBytes = 0);
// The VarType of values of a declared type, and the declared type of array elements of a VarType.
VarType varTypeOf(VT t);
VT typeOfElements(VarType t);
// A new array with the bounds, its elements the default of type t (no bounds:
// an empty dynamic array); for VT::Record each element a new record of the type.
Variant makeArray(const std::vector<VariantArray::Bound>& bounds, VT t,
                  const RecordTypePtr& record = nullptr);
// Stores an array into an array variable with elements of type elem: 13 for a
// value that is not an array or an array of another element type.
void storeArray(VT elem, Variant& dst, Variant&& src);

// ---------------------------------------------------------------- frames

struct Frame {
    Runtime* rt = nullptr;
    const ProcCode* proc = nullptr;
    ModuleInstance* mod = nullptr;
    Variant** vars = nullptr;
    Frame* caller = nullptr;
    int pc = 0;
    int errPc = -1;            // instruction that failed (for Resume)
    uint8_t onError = 0;       // 0 none, 1 Resume Next, 2 GoTo handler
    bool inHandler = false;    // running an error handler
    int handlerPc = 0;
    int stepDepth = 0;         // call depth of this frame (debugger)
};

// ---------------------------------------------------------------- nodes

class Node {
public:
    explicit Node(Pos p) : pos(p) {}
    virtual ~Node() = default;
    virtual void eval(Frame& f, Variant& out) const = 0;
    // A reference to the value: a variable's own storage or tmp filled by eval.
    virtual const Variant& ref(Frame& f, fast::Tmp& tmp) const
    {
        Variant& t = tmp.v();
        eval(f, t);
        return t;
    }
    // Evaluation as a statement (a call whose value is not used).
    virtual void exec(Frame& f) const
    {
        fast::Tmp t;
        eval(f, t.v());
    }
    virtual const Variant* constant() const { return nullptr; }
    // The value as a condition (If, While, Until): Null and Empty are False.
    virtual bool test(Frame& f) const;
    // The value as a plain number without side effects (nodes marked numeric):
    // None when it is not an Integer, Long or Double or needs the general
    // rules (an overflow, a division by zero); eval then decides.
    virtual fast::Num num(Frame&) const { return fast::noNum(); }
    Pos pos;
    bool sideEffects = false;   // may run code or change variables
    bool numeric = false;       // num() may answer: variables, numbers and arithmetic of them
    // The declared type of the value (a typed variable, literal or function
    // result); Variant when only the run decides. Comparisons and arithmetic
    // of typed operands follow it.
    VT stype = VT::Variant;
};
using NodeP = std::unique_ptr<Node>;

// Where a value can be stored.
class Target {
public:
    virtual ~Target() = default;
    virtual void let(Frame& f, Variant&& v) const = 0;
    virtual void set(Frame& f, Variant&& v) const = 0;
    virtual void get(Frame& f, Variant& out) const = 0;
    // Stable storage of a variable (for ByRef arguments), else nullptr.
    virtual Variant* address(Frame&) const { return nullptr; }
    virtual VT type() const { return VT::Variant; }
    // An array element passed ByRef: copy in, copy back after the call.
    virtual bool isElement() const { return false; }
    // Whether the element's base holds an array now (a Variant may hold anything).
    virtual bool elementOfArray(Frame&) const { return false; }
    virtual void capture(Frame&, std::vector<int32_t>&) const {}
    virtual void loadCaptured(Frame&, const std::vector<int32_t>&, Variant&) const {}
    virtual void storeCaptured(Frame&, const std::vector<int32_t>&, Variant&&) const {}
    Pos pos;
};
using TargetP = std::unique_ptr<Target>;

// ---------------------------------------------------------------- instructions

enum class IOp : uint8_t {
    Nop, Exec, Let, Set, LetLocal, Append, Jump, JumpFalse, JumpTrue, ForInit, ForNext, ForEachInit, ForEachNext,
    CaseTest, OnError, Resume, Return, ReDim, Erase, Raise, Stop, End, Print, ClearSlot, LoopCheck,
};

struct CaseItem {
    uint8_t kind = 0;   // CaseItemAst::Kind
    BinOp op = BinOp::Eq;
    Node* a = nullptr;
    Node* b = nullptr;
    uint8_t subjectDeclared = 0;   // operators' Declared of the Select's subject and of a and b
    uint8_t aDeclared = 0;
    uint8_t bDeclared = 0;
};

// One item of Debug.Print and the separator after it.
struct PrintItem {
    enum Kind : uint8_t { Value, Spc, Tab } kind = Value;
    Node* node = nullptr;   // nullptr: no value (Tab without argument: the next print zone)
    char16_t sep = 0;       // ';', ',' or 0 at the end of the list
};

struct ReDimSpec {
    std::vector<std::pair<Node*, Node*>> bounds;   // lower (nullptr: Option Base), upper
    VT elemType = VT::Variant;
    RecordTypePtr record;      // VT::Record
    bool declared = false;   // the element type is known here (else a member's own decides)
    bool preserve = false;
};

struct Instr {
    IOp op = IOp::Nop;
    uint8_t mode = 0;
    VT type = VT::Variant;
    int32_t a = 0;
    int32_t b = 0;
    // ForNext: the local slot of the counter; LetLocal: the local slot of a plain
    // copy (x = y); JumpFalse/JumpTrue: 1 when e1 compares plain numbers inline. -1: none.
    int32_t c = -1;
    Pos pos;
    Node* e1 = nullptr;
    Node* e2 = nullptr;
    Node* e3 = nullptr;
    Target* t = nullptr;
    const void* extra = nullptr;
};

struct ParamInfo {
    QString name;
    VT type = VT::Variant;
    const RecordType* record = nullptr;   // VT::Record
    bool byRef = true;
    bool optional = false;
    bool paramArray = false;
    bool isArray = false;
    Variant def;            // default of an Optional parameter (missing when none)
    bool hasDefault = false;
};

// How a declared variable starts: the default of its type, an array with
// elements of the type, or the object of As New.
struct VarInit {
    VT type = VT::Variant;
    bool isArray = false;   // fixed-size array: bounds below
    std::vector<VariantArray::Bound> bounds;
    bool dynamicArray = false;
    QString newClass;       // As New
    RecordTypePtr record;   // VT::Record
    // Whether the variable needs more than Empty.
    bool needed() const { return type != VT::Variant || isArray || dynamicArray || !newClass.isEmpty(); }
};

struct LocalInit : VarInit {
    int slot = 0;
};

// A user-defined type: its fields in order, each starting as a declared variable does.
struct RecordType {
    struct Field {
        QString name;
        VarInit init;   // init.type: of the field, or of the elements of an array field
        bool isArray = false;
    };
    QString name;
    std::vector<Field> fields;
    QHash<QString, int> index;   // case-folded field name
    int fieldIndex(const QString& name) const { return index.value(name.toCaseFolded(), -1); }
    mutable std::atomic<int> holders{0};   // TypePtr's count
};

struct ProcCode {
    QString name;
    bool isFunction = false;
    bool isPublic = true;
    VT returnType = VT::Variant;
    RecordTypePtr returnRecord;   // VT::Record
    std::vector<ParamInfo> params;   // slots 1..n; slot 0 is the function's value
    int nslots = 1;
    std::vector<LocalInit> inits;
    std::vector<std::pair<int, int>> statics;   // (slot, index in the instance's statics)
    std::vector<Instr> code;
    std::vector<QString> slotNames;   // "" for hidden slots
    std::vector<NodeP> nodes;
    std::vector<TargetP> targets;
    std::vector<std::unique_ptr<std::vector<CaseItem>>> caseLists;
    std::vector<std::unique_ptr<ReDimSpec>> redims;
    std::vector<std::unique_ptr<std::vector<PrintItem>>> prints;
    Pos pos;
    const ModuleCode* module = nullptr;
};

struct ModuleVarInfo {
    QString name;
    bool isPublic = false;
    bool isArray = false;   // declared with "()": init.isArray when it has bounds
    VarInit init;           // init.type: of the variable, or of the elements of an array
};

struct ModuleCode {
    QString name;
    bool compareText = false;
    bool optionExplicit = false;
    int optionBase = 0;
    std::vector<std::unique_ptr<ProcCode>> procs;
    QHash<QString, int> procIndex;    // case-folded name
    std::vector<ModuleVarInfo> vars;
    QHash<QString, int> varIndex;
    QHash<QString, Variant> consts;
    QHash<QString, TypePtr<RecordType>> types;   // case-folded name
    int staticCount = 0;
    std::vector<LocalInit> staticInits;   // slot = index in the instance's statics
    QString text;
    const ProcCode* findProc(const QString& name) const;
};

// A running copy of a module: its variables; its procedures are called by name.
class ModuleInstance : public Object {
public:
    ModuleInstance(std::shared_ptr<const ModuleCode> code, std::weak_ptr<Runtime> rt);
    ~ModuleInstance() override;

    QString typeName() const override { return QStringLiteral("Module"); }
    Variant get(const QString& name, Args& args) override;
    void set(const QString& name, Args& args, const Variant& value) override;
    Variant call(const QString& name, Args& args) override;
    bool hasMember(const QString& name) const override;
    QStringList parameterNames(const QString& member) const override;

    std::shared_ptr<const ModuleCode> code;
    std::weak_ptr<Runtime> rt;
    std::vector<Variant> vars;
    std::vector<Variant> statics;
    bool initialised = false;
};

// ---------------------------------------------------------------- extensions

struct ExtEntry {
    QString name;
    ObjectPtr object;
    Variant value;   // the object as a value: read by reference, without a copy
    bool star = false;
    void setObject(const ObjectPtr& o)
    {
        object = o;
        value = Variant(o);
    }
};

// Value stack of the frames: chunks that never move, so that ByRef pointers
// into a caller's variables stay valid.
class SlotStack {
public:
    SlotStack();
    ~SlotStack();
    // n Variants (Empty) and n pointers, each pointing at its own Variant (a
    // frame that points one elsewhere points it back before pop). Returns
    // the chunk to go back to, for pop.
    [[gnu::always_inline]] int push(int n, Variant*& values, Variant**& pointers)
    {
        const int previous = m_current;
        if (!m_cur || m_cur->used + n > m_cur->size)
            nextChunk(n);
        Chunk& c = *m_cur;
        values = c.values.get() + c.used;
        pointers = c.pointers.get() + c.used;
        c.used += n;
        return previous;
    }
    // Releases the last n pushed (their values already cleared).
    [[gnu::always_inline]] void pop(int n, int previous)
    {
        m_cur->used -= n;
        if (previous != m_current) {
            m_current = previous;
            m_cur = &m_chunks[std::size_t(previous)];
        }
    }

private:
    void nextChunk(int n);
    struct Chunk {
        std::unique_ptr<Variant[]> values;
        std::unique_ptr<Variant*[]> pointers;
        int size = 0;
        int used = 0;
    };
    std::vector<Chunk> m_chunks;
    int m_current = 0;
    Chunk* m_cur = nullptr;   // m_chunks[m_current], once there is a chunk
};

// Thrown by End: ends the outermost run without an error.
struct EndRun {};
// Thrown when the host interrupts: no error handler of a script can catch it.
struct Interrupted {};

// The interrupt flag of the run going on in this thread (null outside runs).
extern thread_local const std::atomic<bool>* tl_runningInterrupt;
// Called per item by work that one statement can make long (making or copying
// arrays of millions of records): every 4096 items it looks at the running
// engine's interrupt flag, so that an abort or a time limit stops it as well
// as it stops a loop.
inline void interruptPoint(std::size_t item)
{
    if ((item & 4095u) == 0 && tl_runningInterrupt && tl_runningInterrupt->load(std::memory_order_relaxed))
        throw Interrupted();
}

class ErrObject;

class Runtime : public std::enable_shared_from_this<Runtime> {
public:
    Runtime();
    ~Runtime();

    std::weak_ptr<Engine> engine;
    std::shared_ptr<HostLink> hostLink;
    // The host, or nullptr when none is set or it is gone.
    Host* host() const { return hostLink ? hostLink->host : nullptr; }

    // Extensions
    struct Scope {
        std::vector<std::shared_ptr<ExtEntry>> stars;
        QHash<QString, std::shared_ptr<ExtEntry>> named;
    };
    Scope global;
    QHash<QString, Scope> moduleScopes;          // case-folded module name
    QHash<QString, Variant> typeLibConstants;    // case-folded constant name
    uint64_t extGeneration = 1;

    void addExtension(const QString& name, const ObjectPtr& object);
    void removeModuleExtensions(const QString& module);
    // Looks a name up among the extensions visible to a module: a named object,
    // else a member of a "*" object. Null when none.
    std::shared_ptr<ExtEntry> findNamed(const QString& module, const QString& name) const;
    std::shared_ptr<ExtEntry> findStar(const QString& module, const QString& member) const;

    // Modules
    struct Loaded {
        std::shared_ptr<ModuleCode> code;
        std::shared_ptr<ModuleInstance> instance;
    };
    QHash<QString, Loaded> modules;   // case-folded name
    QString ownModule;                // name of the engine's own module
    QString ownCode;

    std::shared_ptr<ModuleCode> compileModule(const QString& name, const QString& text);
    std::shared_ptr<ModuleInstance> instanceOf(const QString& name, bool pull, bool fresh);
    void initInstance(ModuleInstance& m);
    // The value a declared variable starts with.
    Variant initialValue(const VarInit& init);

    // Execution
    SlotStack stack;
    Frame* top = nullptr;       // innermost frame
    int depth = 0;              // nested procedure calls
    int maxDepth = 1000;
    int runDepth = 0;           // nested outermost runs (host re-entry)
    const char* stackLimit = nullptr;   // lowest safe stack address
    std::atomic<bool> interruptFlag{false};
    MemoryBudget memory;
    int pollInterval = 0;
    int pollCounter = 0;
    bool errorAlerts = false;
    // New, CreateObject and GetObject make only the engine's own classes
    // (Collection, StringArray): a text run with this on reaches nothing
    // outside the objects its runner gave it.
    bool ownClassesOnly = false;
    bool designMode = false;
    bool closing = false;
    uint32_t rndSeed = 0x50000u;   // Rnd's state; the number last generated is rndSeed / 2^24

    // Calls a procedure: args bound positionally (ByRef written back into args).
    Variant callByName(ModuleInstance& m, const ProcCode& p, Args& args);
    // Runs an entry into the engine: Begin/End and MacroBegin/MacroEnd events,
    // error recording, End and interrupts. Entries nest when the host calls back.
    Variant entry(const QString& macro, const std::function<Variant()>& body);
    // 28 for a call beyond maxDepth or near the end of the thread's stack.
    [[gnu::always_inline]] void checkDepth()
    {
        const char probe = 0;
        if (depth >= maxDepth || (stackLimit && &probe < stackLimit))
            outOfStack();
    }
    [[noreturn]] static void outOfStack();
    // A loop turn or handled error: the host's interrupt, and its events every pollInterval turns.
    [[gnu::always_inline]] void loopCheck(Frame&)
    {
        if (interruptFlag.load(std::memory_order_relaxed))
            throw Interrupted();
        memory.tick();
        if (pollInterval > 0)
            poll();
    }
    void poll();
    void run(Frame& f);   // the instruction loop of one procedure

    // Debug.Print: the line being built. A ";" or "," at the end of a Print
    // keeps it open for the next Print; the end of the outermost run ends it.
    static constexpr qsizetype kPrintZone = 14;
    QString printLine;
    bool printOpen = false;
    void printText(const QString& text);
    void printZone();                 // to the start of the next print zone
    void printTab(int64_t column);    // to the column (1-based), on a new line when past it
    void endPrintLine();
    void flushPrint();

    // Err
    std::shared_ptr<ErrObject> err;
    ObjectPtr debugObject;
    int32_t errLine = 0;   // Erl

    // Last failure, for ErrorNumber and friends
    ScriptError failure;
    struct Where {
        int line = 0;
        int col = 0;
        QString module;
    } pending;                     // where the error in flight arose
    bool failurePositioned = false;
    void recordCompileError(const CompileError& e, const QString& module);
    void recordError(const Error& e);
    // A failure that is not an error of a statement (module not found, ...).
    void recordFailure(int32_t number, const QString& module, const QString& member);

    // Debugger
    QHash<QString, QSet<int>> breakpoints;   // case-folded module
    bool pauseRequested = false;
    int stepMode = 0;          // 0 none, 1 into, 2 over, 3 out
    int stepDepth = 0;
    int lastTraceLine = -1;
    const ProcCode* lastTraceProc = nullptr;
    bool traceOn = false;      // any of the above: the loop calls trace()
    Frame* pausedFrame = nullptr;
    void updateTrace();
    void trace(Frame& f, const Instr& in);
    void pauseAt(Frame& f, PauseReason reason);
    void prepareStack();

    // Built-in classes and creatable classes for New
    ObjectPtr createClass(const QString& name);

    // Argument vectors for calls on objects, reused with their capacity.
    std::vector<std::unique_ptr<Args>> argPool;
    int argPoolUsed = 0;
};

// Lends an argument vector of the runtime's pool for one call.
class ArgsLease {
public:
    // The vector keeps its size between leases; the user sets every element.
    explicit ArgsLease(Runtime& rt) : m_rt(rt)
    {
        if (rt.argPoolUsed == int(rt.argPool.size()))
            rt.argPool.push_back(std::make_unique<Args>());
        m_args = rt.argPool[std::size_t(rt.argPoolUsed++)].get();
    }
    ~ArgsLease()
    {
        for (Variant& v : *m_args)   // texts and objects are let go at once
            fast::clear(v);
        --m_rt.argPoolUsed;
    }
    ArgsLease(const ArgsLease&) = delete;
    ArgsLease& operator=(const ArgsLease&) = delete;
    Args& args() { return *m_args; }

private:
    Runtime& m_rt;
    Args* m_args;
};

// Process-wide registries behind Engine::registerTypeLibrary and Engine::registerClass.
void registerTypeLibraryConstants(const QString& reference, const std::vector<std::pair<QString, Variant>>& constants);
void registerScriptClass(const QString& name, ObjectFactory factory);

// The compiler (compiler.cpp). Throws CompileError.
std::shared_ptr<ModuleCode> compileModuleText(Runtime& rt, const QString& name, const QString& text);
// A function procedure that returns the value of an expression in the scope of a module.
std::unique_ptr<ProcCode> compileExpressionProc(Runtime& rt, const ModuleCode& module, const QString& expression);

// Calls obj.name(args) as a value (get) or a statement (call), through a
// per-site cache of the member found in the object's member table.
struct MemberCache {
    const void* table = nullptr;
    const Member* member = nullptr;
};
Variant callMember(Object& obj, const QString& name, Args& args, MemberCache& cache, bool asStatement);
void setMember(Object& obj, const QString& name, Args& args, const Variant& value, MemberCache& cache);

// The object of a value for member access: 424 when not an object, 91 for Nothing.
Object& objectOf(const Variant& v);

}  // namespace qel::basic
