// The compiler: syntax tree to the executable form. Names are resolved here,
// once: locals to slots, module variables to indexes, procedures to their
// code, built-ins to functions, extensions to their entries; constant
// expressions are folded.
#include "components/basic/builtins.h"
#include "components/basic/nodes.h"
#include "components/basic/operators.h"
#include "components/basic/records.h"

namespace qel::basic {

namespace compiler_impl {

// The compiler's tables of locals, labels, types, procedures and module variables are keyed by
// this form. A lookup with the name as the script spells it could miss its entry.
QString fold(const QString& s)
{
    return s.toCaseFolded();
}

// What the compiler knows of a name inside one procedure: a variable with its slot in the frame,
// or a constant with its value and no slot of its own.
struct LocalVar {
    int slot = 0;
    VT type = VT::Variant;    // of the variable; Variant for arrays
    VT elemType = VT::Variant;
    RecordTypePtr record;   // the user-defined type of the variable or its elements
    bool isArray = false;
    // True for an array whose declaration had constant bounds. ReDim refuses such an array, and
    // Erase marks it differently from a dynamic one.
    bool fixedArray = false;
    bool isConst = false;
    Variant constValue;
    // Set when the name came into being by being used, without a declaration. Such a variable is
    // read and written through nodes that carry its name along with the slot.
    bool implicit = false;
};

// What a name stands for, as resolve finds it. Which fields count depends on the kind: index is a
// frame slot for Local, 0 for FuncReturn and a position in the module's variables for ModVar;
// value belongs to the constant kinds, proc to Proc and FuncReturn, builtin to Builtin, and ext to
// Ext and Star. None means that no lookup claimed the name.
struct Binding {
    enum Kind {
        None, Local, LocalConst, FuncReturn, ModVar, ModConst, Proc, Builtin, Constant, Ext, Star, ErrObj, DebugObj,
    } kind = None;
    int index = 0;
    VT type = VT::Variant;
    VT elemType = VT::Variant;
    RecordTypePtr record;
    bool isArray = false;
    bool implicit = false;
    Variant value;
    const ProcCode* proc = nullptr;
    const qel::basic::Builtin* builtin = nullptr;
    std::shared_ptr<ExtEntry> ext;
};

// The function of an operator when no strict typed form applies. Comparisons and Like give
// nullptr; binaryExpr builds a CmpNode for them and does not ask here.
BinFn binFn(BinOp op)
{
    switch (op) {
    case BinOp::Add: return &opAdd;
    case BinOp::Sub: return &opSub;
    case BinOp::Mul: return &opMul;
    case BinOp::Div: return &opDiv;
    case BinOp::IntDiv: return &opIntDiv;
    case BinOp::Mod: return &opMod;
    case BinOp::Pow: return &opPow;
    case BinOp::Concat: return &opConcat;
    case BinOp::And: return &opAnd;
    case BinOp::Or: return &opOr;
    case BinOp::Xor: return &opXor;
    case BinOp::Eqv: return &opEqv;
    case BinOp::Imp: return &opImp;
    case BinOp::Is: return &opIs;
    default: return nullptr;
    }
}

// A declared type: a type of the language, a user-defined type of the module, or an object class.
struct TypeRef {
    VT vt = VT::Variant;
    RecordTypePtr record;   // VT::Record
};

// The type sign decides when no type name was written, and the module's own types are looked up
// before those of the language. declareTypes must therefore have run before any declaration is
// compiled, or a user-defined type would not be recognised.
TypeRef declaredType(const ModuleCode& mod, const QString& typeName, char16_t typeChar)
{
    if (typeName.isEmpty())
        return {typeFromChar(typeChar), nullptr};
    auto it = mod.types.constFind(typeName.toCaseFolded());
    if (it != mod.types.cend())
        return {VT::Record, *it};
    return {typeFromName(typeName), nullptr};
}

// Typed: a declared type whose values the language converts by itself
// (Variants and objects decide at run time).
bool isTyped(VT t)
{
    return t != VT::Variant && t != VT::Object;
}

// Groups the declared types into the classes a comparison distinguishes. The numeric types fall
// together as Number; Variant and Object share a class because their real type shows at run time.
Declared declaredOf(VT t)
{
    switch (t) {
    case VT::Variant:
    case VT::Object: return Declared::Variant;
    case VT::String: return Declared::String;
    case VT::Boolean: return Declared::Boolean;
    case VT::Date: return Declared::Date;
    default: return Declared::Number;
    }
}

// The whole-number types, for which binaryExpr and the unary minus look for strict functions.
// Boolean is included because it computes as Integer.
bool integralType(VT t)
{
    return t == VT::Byte || t == VT::Integer || t == VT::Long || t == VT::Boolean;
}

// The type of a binary operator's result for two typed operands, as the
// language's tables give it; Variant where only the run decides.
VT resultType(BinOp op, VT a, VT b)
{
    // Operands are first brought to the type they compute in, Boolean as Integer and String as
    // Double. An Integer plus a String is therefore typed Double.
    auto numeric = [](VT t) { return t == VT::Boolean ? VT::Integer : (t == VT::String ? VT::Double : t); };
    // Orders the types from narrow to wide. Date and Currency have to be settled before the rank
    // is used, since both would fall in with Double at the top.
    auto rank = [](VT t) {
        switch (t) {
        case VT::Byte: return 0;
        case VT::Integer: return 1;
        case VT::Long: return 2;
        case VT::Single: return 3;
        default: return 4;
        }
    };
    switch (op) {
    case BinOp::Add:
    case BinOp::Sub:
    case BinOp::Mul: {
        // Two strings joined with + stay text. The test must come before numeric() turns both into
        // Double.
        if (op == BinOp::Add && a == VT::String && b == VT::String)
            return VT::String;
        const VT x = numeric(a);
        const VT y = numeric(b);
        // A sum with a Date, and a difference in which just one side is a Date, is a Date again.
        // Date minus Date gives Double, as does a product with a Date.
        if (x == VT::Date || y == VT::Date)
            return op == BinOp::Add || (op == BinOp::Sub && !(x == VT::Date && y == VT::Date)) ? VT::Date : VT::Double;
        if (x == VT::Currency || y == VT::Currency)
            return VT::Currency;
        // The wider operand gives the type, with one exception: Single with Long becomes Double,
        // because a Single cannot hold every Long exactly. Integer * Long is Long, Single +
        // Integer is Single, Single + Long is Double.
        const VT hi = rank(x) >= rank(y) ? x : y;
        const VT lo = rank(x) >= rank(y) ? y : x;
        return hi == VT::Single && lo == VT::Long ? VT::Double : hi;
    }
    case BinOp::Div: {
        auto small = [](VT t) { return t == VT::Byte || t == VT::Integer || t == VT::Boolean || t == VT::Single; };
        // Single comes out if one operand is Single and the other is no wider: Single / Integer is
        // Single, whereas Integer / Integer and Single / Long are Double.
        return (a == VT::Single || b == VT::Single) && small(a) && small(b) ? VT::Single : VT::Double;
    }
    case BinOp::IntDiv:
    case BinOp::Mod:
    case BinOp::And:
    case BinOp::Or:
    case BinOp::Xor:
    case BinOp::Eqv:
    case BinOp::Imp: {
        const bool logic = op != BinOp::IntDiv && op != BinOp::Mod;
        // Two Booleans stay Boolean under a logical operator. Under integer division or Mod they
        // go on to the last line and come out as Integer.
        if (logic && a == VT::Boolean && b == VT::Boolean)
            return VT::Boolean;
        // With an operand that is not a whole-number type the two groups part: integer division
        // and Mod give Long, while a logical operator leaves the type to the run.
        if (!integralType(a) || !integralType(b))
            return logic ? VT::Variant : VT::Long;
        if (a == VT::Byte && b == VT::Byte)
            return VT::Byte;
        // Mixed whole types: Byte with Long gives Long, Byte with Boolean gives Integer.
        return numeric(a) == VT::Long || numeric(b) == VT::Long ? VT::Long : VT::Integer;
    }
    case BinOp::Pow: return VT::Double;
    case BinOp::Concat: return VT::String;
    default: return VT::Variant;
    }
}

bool isComparison(BinOp op)
{
    return op == BinOp::Eq || op == BinOp::Ne || op == BinOp::Lt || op == BinOp::Le || op == BinOp::Gt
        || op == BinOp::Ge;
}

// The operator for typed operands whose overflow raises 6, or nullptr.
BinFn typedFn(BinOp op)
{
    // An operator not listed has no strict form, and binaryExpr then falls back to binFn.
    switch (op) {
    case BinOp::Add: return &opAddTyped;
    case BinOp::Sub: return &opSubTyped;
    case BinOp::Mul: return &opMulTyped;
    case BinOp::IntDiv: return &opIntDivTyped;
    case BinOp::Mod: return &opModTyped;
    default: return nullptr;
    }
}

// The declared type of a built-in's result: the conversions, Asc, and the
// text functions written with "$" (whose Null is error 94).
VT builtinResult(const Builtin& bi, char16_t typeChar)
{
    // The table is filled on the first call and keyed by folded names. A built-in that is not in
    // it counts as Variant, unless the call was written with the dollar sign, which makes the
    // result String whatever the name.
    static const QHash<QString, VT> types = [] {
        QHash<QString, VT> t;
        const std::pair<const char*, VT> list[] = {
            {"cint", VT::Integer}, {"clng", VT::Long}, {"csng", VT::Single}, {"cdbl", VT::Double},
            {"ccur", VT::Currency}, {"cdate", VT::Date}, {"cstr", VT::String}, {"cbool", VT::Boolean},
            {"cbyte", VT::Byte}, {"asc", VT::Integer}, {"ascw", VT::Integer}, {"ascb", VT::Integer},
            {"typename", VT::String},
        };
        for (const auto& [name, type] : list)
            t.insert(QString::fromLatin1(name), type);
        return t;
    }();
    if (typeChar == u'$')
        return VT::String;
    return types.value(bi.name.toCaseFolded(), VT::Variant);
}

// The instruction list of one procedure as it is written: instructions
// with their nodes and targets kept by the procedure, hidden slots, and the
// labels with the jumps to them, resolved once the body is written.
class CodeWriter {
public:
    explicit CodeWriter(ProcCode& proc) : m_p(proc) {}

protected:
    // Hands the node over to the procedure and returns a plain pointer for the instruction. The
    // pointer stays valid while the list grows, since the list stores owning pointers and the
    // nodes themselves do not move. A node that an instruction refers to must be kept this way, or
    // it dies with its local owner.
    Node* keep(NodeP n)
    {
        Node* raw = n.get();
        m_p.nodes.push_back(std::move(n));
        return raw;
    }
    // Does for targets, the places an instruction writes to, what keep does for nodes.
    Target* keepTarget(TargetP t)
    {
        Target* raw = t.get();
        m_p.targets.push_back(std::move(t));
        return raw;
    }
    // The index the next instruction will get, and so the jump target for whatever code follows.
    int pc() const { return int(m_p.code.size()); }
    // Appends a bare instruction and returns its index; the caller fills in the operands through
    // at(). Hold on to the index and not to a reference across another emit, because the list may
    // move when it grows.
    int emit(IOp op, Pos pos)
    {
        Instr in;
        in.op = op;
        in.pos = pos;
        m_p.code.push_back(in);
        return pc() - 1;
    }
    Instr& at(int i) { return m_p.code[std::size_t(i)]; }
    // Operand a is the target of Jump, JumpFalse and JumpTrue. CaseTest and the loop instructions
    // keep theirs in b, as their a names a slot.
    void jumpTo(int from, int to) { at(from).a = to; }

    // slotNames and nslots grow together, so the entry at a slot's number is its name. The hidden
    // slots of With, Select and the loops get an empty name.
    int newSlot(const QString& name)
    {
        m_p.slotNames.push_back(name);
        return m_p.nslots++;
    }

    // A label where the next instruction goes.
    void defineLabel(const QString& label, Pos pos)
    {
        // Folding makes Retry and RETRY one label, so the second of them is refused as a
        // duplicate.
        const QString k = fold(label);
        if (m_labels.contains(k))
            compileError(cerr::DuplicateLabel, pos, label);
        m_labels.insert(k, pc());
    }
    // The instruction jumps to the label, wherever it is defined.
    void jumpToLabel(int instr, const QString& label, Pos labelPos) { m_fixups.push_back({instr, label, labelPos}); }

    void resolveLabels()
    {
        // Runs after the whole body is written, so that a jump may name a label further down. Each
        // fixup puts the label's index into operand a of its instruction.
        for (const Fixup& fx : m_fixups) {
            auto it = m_labels.constFind(fold(fx.label));
            if (it == m_labels.cend())
                compileError(cerr::LabelNotDefined, fx.pos, fx.label);
            // OnError and Resume pass through here too, but the mode is rewritten for a Jump
            // alone, since theirs holds the kind of statement. For a Jump at index 25, a label at
            // 10 gives mode 1 and a label at 40 gives mode 0; a jump to itself counts as
            // backwards.
            at(fx.instr).a = *it;
            // A jump backwards is a loop: it checks for an interrupt.
            if (at(fx.instr).op == IOp::Jump)
                at(fx.instr).mode = *it <= fx.instr ? 1 : 0;
        }
    }

    // Last touches of the instruction list: conditional jumps on comparisons of
    // plain numbers test them inline; a forward jump to a Return returns.
    void finishCode()
    {
        // Reads jump targets and modes, so the labels must be resolved before. A target lies
        // inside the list because compileProc closes the code with a Return.
        for (Instr& in : m_p.code) {
            if (in.op == IOp::JumpFalse || in.op == IOp::JumpTrue) {
                // The cast gives null for a condition that is not a comparison, and c then stays
                // as it is. In the branch below, a Jump with mode 1 is not replaced by the Return
                // it leads to, because it still has to check for an interrupt.
                const auto* cmp = dynamic_cast<const CmpNode*>(in.e1);
                if (cmp && cmp->numericOperands)
                    in.c = 1;
            } else if (in.op == IOp::Jump && in.mode == 0 && m_p.code[std::size_t(in.a)].op == IOp::Return) {
                in = m_p.code[std::size_t(in.a)];
            }
        }
    }

    // The procedure is written in place; it belongs to the caller and must outlive the writer.
    ProcCode& m_p;

private:
    // A jump waiting for its label: the index of the instruction, and the label with its place in
    // the source for the error message.
    struct Fixup {
        int instr;
        QString label;
        Pos pos;
    };

    QHash<QString, int> m_labels;
    std::vector<Fixup> m_fixups;
};

// A constant converted to its declared type (a Variant or an Object keeps
// it as it is); one that does not convert is a compile error at pos.
Variant typedConstant(VT type, const Variant& value, Pos pos)
{
    if (type == VT::Variant || type == VT::Object)
        return value;
    // storeLet reports a failed conversion as a run-time Error. It is turned into a compile error
    // here, so that a bad constant is reported before the script runs.
    try {
        Variant conv;
        storeLet(type, conv, value);
        return conv;
    } catch (const Error&) {
        compileError(cerr::ConstantRequired, pos);
    }
}

// Compiles one procedure (or the expression procedure of Evaluate).
class ProcCompiler : private CodeWriter {
public:
    // explicitNames makes an undeclared name a compile error; without it the name becomes a new
    // local variable. The compilers for module constants and for Evaluate both pass true.
    ProcCompiler(Runtime& rt, ModuleCode& mod, ProcCode& proc, bool explicitNames)
        : CodeWriter(proc), m_rt(rt), m_mod(mod), m_explicit(explicitNames)
    {
    }

    // The order is fixed: the parameters take their slots, prescan declares the Dim and Static
    // variables of the whole body, and then block writes the code that refers to them. The closing
    // Return is written before the labels are resolved, so that a label at the very end of the
    // body has an instruction to point to.
    void compileProc(ProcAst& ast)
    {
        m_ast = &ast;
        // Slot 0 is the result of a function and is reserved in a Sub as well; the parameters
        // follow from slot 1. A function with two parameters uses slots 0 to 2, and its next
        // variable gets slot 3.
        m_p.slotNames.assign(1, ast.isFunction ? ast.name : QString());
        for (std::size_t i = 0; i < ast.params.size(); ++i) {
            const ParamAst& pa = ast.params[i];
            LocalVar v;
            v.slot = int(i) + 1;
            const TypeRef t = declaredType(m_mod, pa.typeName, pa.typeChar);
            v.record = t.record;
            // For an array the written type is that of the elements; the variable itself stays a
            // Variant.
            if (pa.isArray || pa.paramArray) {
                v.isArray = true;
                v.elemType = t.vt;
            } else {
                v.type = t.vt;
            }
            declare(pa.name, v, pa.pos);
            m_p.slotNames.push_back(pa.name);
        }
        // The loop above numbered the slots by hand, so the counter has to be set before prescan
        // calls newSlot for the first time.
        m_p.nslots = int(ast.params.size()) + 1;
        prescan(ast.body);
        block(ast.body);
        emit(IOp::Return, ast.endPos);
        resolveLabels();
        finishCode();
    }

    // The expression becomes a procedure of two instructions: store the value in slot 0, then
    // return. m_ast stays null, so no function name is in scope.
    void compileExpression(const ExprAst& e)
    {
        m_p.slotNames.assign(1, QString());
        m_p.nslots = 1;
        NodeP n = expr(e);
        Instr in;
        in.op = IOp::LetLocal;
        in.a = 0;
        in.pos = e.pos;
        in.e1 = keep(std::move(n));
        m_p.code.push_back(in);
        emit(IOp::Return, e.pos);
    }

    // A constant expression of the module (Const declarations, array bounds).
    Variant constant(const ExprAst& e)
    {
        // The expression is compiled as usual and folded on the way; if no constant node comes
        // out, it depends on the run. The value is copied out before the node holding it is
        // destroyed.
        NodeP n = expr(e);
        const Variant* v = n->constant();
        if (!v)
            compileError(cerr::ConstantRequired, e.pos);
        return *v;
    }

private:
    // ------------------------------------------------------------ helpers

    void declare(const QString& name, const LocalVar& v, Pos pos)
    {
        // Parameters, variables and constants share this table, so within a procedure a name can
        // stand for just one of them.
        const QString k = fold(name);
        if (m_locals.contains(k))
            compileError(cerr::NameRedefined, pos, name);
        m_locals.insert(k, v);
    }

    // ------------------------------------------------------------ declarations

    void prescan(const Block& b)
    {
        // Goes through nested blocks too: a Dim inside an If or a loop belongs to the whole
        // procedure and is known before the first statement is compiled.
        for (const StmtP& s : b) {
            switch (s->kind) {
            case SK::Dim:
            case SK::Static:
                // A procedure that is Static as a whole makes its Dim variables static as well.
                for (DimAst& d : s->dims)
                    declareLocal(d, s->kind == SK::Static || (m_ast && m_ast->isStatic));
                break;
            case SK::Const:
                break;   // declared where they stand, in order
            default: break;
            }
            prescan(s->body);
            prescan(s->elseBody);
            for (const ElseIfAst& e : s->elseIfs)
                prescan(e.body);
            for (const CaseAst& c : s->cases)
                prescan(c.body);
        }
    }

public:
    // The bounds of a declaration when they are constant; false when they are computed at run time.
    bool constantBounds(const DimAst& d, std::vector<VariantArray::Bound>& out)
    {
        // The bounds are compiled to see whether they fold to constants. On false, out may already
        // hold the dimensions before the failing one, so the caller has to clear it.
        for (const auto& [lo, hi] : d.bounds) {
            NodeP ln = lo ? expr(*lo) : nullptr;
            NodeP hn = expr(*hi);
            if ((lo && !ln->constant()) || !hn->constant())
                return false;
            try {
                // A lower bound that is not written takes the module's option base. With base 0,
                // a(5) gives lower 0 and count 6. a(3 To 2) gives count 0 and is accepted, a(3 To
                // 1) gives -1 and is refused.
                const int32_t lower = lo ? ln->constant()->toLong() : m_mod.optionBase;
                const int32_t upper = hn->constant()->toLong();
                // Computed in 64 bits, since the difference of two 32-bit bounds may not fit into
                // 32.
                const int64_t count = int64_t(upper) - lower + 1;
                if (count < 0)
                    compileError(cerr::ConstantRequired, d.pos, d.name);
                out.push_back(VariantArray::Bound{lower, int32_t(count)});
            } catch (const Error&) {
                compileError(cerr::ConstantRequired, d.pos, d.name);
            }
        }
        return true;
    }

    // How a declared variable starts; false when an array's bounds are computed at run time.
    bool declarationInit(const DimAst& d, VarInit& init)
    {
        // The type is filled in first, because declareLocal needs the element type even when false
        // is returned for the bounds.
        const TypeRef t = declaredType(m_mod, d.typeName, d.typeChar);
        init.type = t.vt;
        init.record = t.record;
        if (!d.isArray) {
            // The class name is noted and no object is made here.
            if (d.isNew) {
                if (t.record)
                    compileError(cerr::SyntaxError, d.pos, d.name);   // New of a user-defined type
                init.newClass = d.typeName;
            }
            return true;
        }
        if (d.bounds.empty()) {
            init.dynamicArray = true;
            return true;
        }
        if (!constantBounds(d, init.bounds)) {
            // The array starts out as a dynamic one and gets its bounds when the Dim statement
            // runs. For module variables and type fields the callers turn the false into a compile
            // error, as no statement would run for them.
            init.bounds.clear();
            init.dynamicArray = true;
            return false;
        }
        init.isArray = true;
        return true;
    }

private:
    void declareLocal(DimAst& d, bool isStatic)
    {
        LocalVar v;
        LocalInit init;
        // Computed bounds are remembered by declaration; statement() then writes a ReDim where the
        // Dim stands.
        if (!declarationInit(d, init))
            m_runtimeBounds.insert(&d);
        v.record = init.record;
        if (d.isArray) {
            v.isArray = true;
            v.elemType = init.type;
            // Set for constant bounds alone; a dynamic array, or one whose bounds come at run
            // time, may be changed by ReDim.
            v.fixedArray = init.isArray;
        } else {
            v.type = init.type;
        }
        // A static variable has two numbers: a frame slot like any local, and an index among the
        // statics of the module. m_p.statics ties the two together. The start value goes to the
        // module's list, and its slot field then holds the static index, not the frame slot.
        if (isStatic) {
            const int index = m_mod.staticCount++;
            v.slot = newSlot(d.name);
            m_p.statics.emplace_back(v.slot, index);
            init.slot = index;
            m_mod.staticInits.push_back(init);
        } else {
            v.slot = newSlot(d.name);
            init.slot = v.slot;
            if (init.needed())
                m_p.inits.push_back(init);
        }
        declare(d.name, v, d.pos);
    }

    // ------------------------------------------------------------ names

    Binding resolve(const QString& name, char16_t typeChar)
    {
        // The order of the lookups is the rule for which name hides which: locals, the function's
        // own name, the module's constants, variables and procedures, named extensions, Err and
        // Debug, built-in and type library constants, built-in functions, and last the Star
        // entries. A script may therefore have a variable named Err, and moving a step changes
        // what existing scripts mean.
        Binding b;
        const QString k = fold(name);
        auto lit = m_locals.constFind(k);
        if (lit != m_locals.cend()) {
            if (lit->isConst) {
                b.kind = Binding::LocalConst;
                b.value = lit->constValue;
                return b;
            }
            b.kind = Binding::Local;
            b.index = lit->slot;
            b.type = lit->type;
            b.elemType = lit->elemType;
            b.record = lit->record;
            b.isArray = lit->isArray;
            b.implicit = lit->implicit;
            return b;
        }
        // Inside a function its own name means the result in slot 0. proc is filled in as well,
        // because the same name used as a call is a recursion, and callExpr and callStatement take
        // it from here.
        if (m_ast && m_ast->isFunction && fold(m_ast->name) == k) {
            b.kind = Binding::FuncReturn;
            b.index = 0;
            b.type = m_p.returnType;
            b.record = m_p.returnRecord;
            b.proc = &m_p;
            return b;
        }
        auto cit = m_mod.consts.constFind(k);
        if (cit != m_mod.consts.cend()) {
            b.kind = Binding::ModConst;
            b.value = *cit;
            return b;
        }
        auto vit = m_mod.varIndex.constFind(k);
        if (vit != m_mod.varIndex.cend()) {
            const ModuleVarInfo& mv = m_mod.vars[std::size_t(*vit)];
            b.kind = Binding::ModVar;
            b.index = *vit;
            b.isArray = mv.isArray;
            // An array reports Variant as its own type and the declared type as that of its
            // elements, in the same way as a local array does.
            b.type = mv.isArray ? VT::Variant : mv.init.type;
            b.elemType = mv.init.type;
            b.record = mv.init.record;
            return b;
        }
        if (const ProcCode* p = m_mod.findProc(name)) {
            b.kind = Binding::Proc;
            b.proc = p;
            return b;
        }
        if (auto e = m_rt.findNamed(m_mod.name, name)) {
            b.kind = Binding::Ext;
            b.ext = std::move(e);
            return b;
        }
        if (k == QLatin1String("err")) {
            b.kind = Binding::ErrObj;
            return b;
        }
        if (k == QLatin1String("debug")) {
            b.kind = Binding::DebugObj;
            return b;
        }
        // Constants and built-ins are considered for a bare name or one with a dollar sign. With
        // another type sign the lookup goes straight on to the Star entries.
        if (!typeChar || typeChar == u'$') {
            if (const Variant* c = findBuiltinConstant(name)) {
                b.kind = Binding::Constant;
                b.value = *c;
                return b;
            }
            auto tit = m_rt.typeLibConstants.constFind(k);
            if (tit != m_rt.typeLibConstants.cend()) {
                b.kind = Binding::Constant;
                b.value = *tit;
                return b;
            }
            if (const qel::basic::Builtin* bi = findBuiltin(name)) {
                b.kind = Binding::Builtin;
                b.builtin = bi;
                return b;
            }
        }
        if (auto e = m_rt.findStar(m_mod.name, name)) {
            b.kind = Binding::Star;
            b.ext = std::move(e);
            return b;
        }
        // Still None: the caller decides whether that creates a variable or is an error.
        return b;
    }

    // An undeclared name: an implicit local variable, or an error under Option Explicit.
    int implicitSlot(const QString& name, Pos pos)
    {
        if (m_explicit)
            compileError(cerr::VariableNotDefined, pos, name);
        const QString k = fold(name);
        // The name may have become a local already; its slot is then used again, so that all uses
        // share one variable.
        auto it = m_locals.constFind(k);
        if (it != m_locals.cend())
            return it->slot;
        LocalVar v;
        v.slot = newSlot(name);
        v.implicit = true;
        m_locals.insert(k, v);
        return v.slot;
    }

    NodeP withObject(Pos pos)
    {
        // The object of a With block lives in a hidden slot, with the innermost block last in the
        // list. A leading dot outside of any With has nothing to refer to.
        if (m_withSlots.empty())
            compileError(cerr::InvalidReference, pos);
        return std::make_unique<VarNode>(pos, m_withSlots.back());
    }

    // ------------------------------------------------------------ expressions

    NodeP expr(const ExprAst& e)
    {
        // Builds the node tree for a value. It writes no instructions, so the statement methods
        // can call it at any point between two emits, though it may add slots for undeclared
        // names. sideEffects is passed up from the operands of operators and set outright for
        // calls, members and New.
        switch (e.kind) {
        case EK::Literal: return std::make_unique<ConstNode>(e.pos, e.value);
        case EK::Name: return nameValue(e);
        case EK::WithDot: {
            auto m = std::make_unique<MemberNode>(e.pos, withObject(e.pos), e.name);
            m->sideEffects = true;
            return m;
        }
        case EK::WithBang: {
            // The member with the empty name is the default member, and the word after the !
            // becomes its text argument. On a Collection, !Total means the same as .Item("Total").
            auto m = std::make_unique<MemberNode>(e.pos, withObject(e.pos), QString());
            m->args.push_back(ObjArg{std::make_unique<ConstNode>(e.pos, Variant(e.name)), nullptr, {}});
            m->sideEffects = true;
            return m;
        }
        case EK::Member: {
            auto m = std::make_unique<MemberNode>(e.pos, expr(*e.a), e.name);
            m->sideEffects = true;
            return m;
        }
        case EK::Bang: {
            auto m = std::make_unique<MemberNode>(e.pos, expr(*e.a), QString());
            m->args.push_back(ObjArg{std::make_unique<ConstNode>(e.pos, Variant(e.name)), nullptr, {}});
            m->sideEffects = true;
            return m;
        }
        case EK::Call: return callExpr(e, false);
        case EK::Paren: return expr(*e.a);   // a value; ByRef binding looks at the syntax tree
        case EK::Unary: {
            NodeP a = expr(*e.a);
            const UnFn fn = e.un == UnOp::Neg ? &opNeg : &opNot;
            // An operator on a constant is computed at once, so -5 is itself a constant and can
            // serve as an array bound. If that fails, the ordinary node is built below.
            if (const Variant* c = a->constant()) {
                if (NodeP k = folded(e.pos, [&](Variant& r) { fn(*c, r); }))
                    return k;
            }
            // Both values are read before a is moved into the new node; afterwards a is null.
            const bool fx = a->sideEffects;
            const VT t = a->stype;
            VT rt = VT::Variant;
            UnFn typedFn = fn;
            if (e.un == UnOp::Neg && isTyped(t)) {
                // Minus turns Byte and Boolean into Integer and String into Double, and leaves the
                // other types as they are. The whole-number operands get the strict opNegTyped.
                // Not keeps the type of a whole-number operand; in other cases the result stays
                // Variant.
                rt = t == VT::Boolean || t == VT::Byte ? VT::Integer : (t == VT::String ? VT::Double : t);
                if (integralType(t))
                    typedFn = &opNegTyped;
            } else if (e.un == UnOp::Not && integralType(t)) {
                rt = t;
            }
            auto n = std::make_unique<UnNode>(e.pos, typedFn, std::move(a));
            n->sideEffects = fx;
            n->stype = rt;
            return n;
        }
        case EK::Binary: return binaryExpr(e);
        case EK::Concat: {
            std::vector<const ExprAst*> parts;
            flattenConcat(e, parts);
            return concatOf(parts, e.pos);
        }
        case EK::New: {
            auto n = std::make_unique<NewNode>(e.pos, e.name);
            n->sideEffects = true;
            n->stype = VT::Object;
            return n;
        }
        case EK::TypeOfIs: {
            auto n = std::make_unique<TypeOfNode>(e.pos, expr(*e.a), e.name);
            n->sideEffects = true;
            n->stype = VT::Boolean;
            return n;
        }
        case EK::Me: compileError(cerr::NotSupported, e.pos, QStringLiteral("Me"));
        }
        compileError(cerr::SyntaxError, e.pos);
    }

    void flattenConcat(const ExprAst& e, std::vector<const ExprAst*>& out)
    {
        // The parts of a concatenation are already a flat list. A part that is a concatenation in
        // parentheses stays a single part.
        if (e.kind == EK::Concat) {
            for (const ArgAst& part : e.args)
                out.push_back(part.expr.get());
            return;
        }
        out.push_back(&e);
    }

    NodeP concatOf(const std::vector<const ExprAst*>& parts, Pos pos)
    {
        // One node holds all the parts, so a & b & c does not become a tree of pairs.
        auto c = std::make_unique<ConcatNode>(pos);
        bool allConst = true;
        for (const ExprAst* p : parts) {
            NodeP n = expr(*p);
            allConst = allConst && n->constant();
            c->sideEffects = c->sideEffects || n->sideEffects;
            if (isTyped(n->stype))
                c->stype = VT::String;   // not Null unless every part may be
            c->parts.push_back(std::move(n));
        }
        if (allConst) {
            // An empty frame is enough, since constant parts have no slot to read.
            Frame none;
            if (NodeP k = folded(pos, [&](Variant& r) { c->eval(none, r); }))
                return k;
        }
        return c;
    }

    // A constant expression is computed once, here; one whose computation
    // fails is left to run time, where it raises its error in the script.
    template <class F>
    static NodeP folded(Pos pos, F compute)
    {
        // The nullptr tells the caller to build the ordinary node from the same operands, so
        // compute must not move or change them.
        Variant r;
        try {
            compute(r);
        } catch (const Error&) {
            return nullptr;
        }
        return std::make_unique<ConstNode>(pos, r);
    }

    NodeP binaryExpr(const ExprAst& e)
    {
        NodeP a = expr(*e.a);
        NodeP b = expr(*e.b);
        const bool text = m_mod.compareText;
        // Comparisons are folded with the declared classes of both sides, the same ones CmpNode
        // receives below. Is compares objects and is left out of folding.
        if (a->constant() && b->constant() && e.bin != BinOp::Is) {
            NodeP k = folded(e.pos, [&](Variant& r) {
                if (isComparison(e.bin))
                    opCompareDeclared(e.bin, *a->constant(), declaredOf(a->stype), *b->constant(), declaredOf(b->stype),
                                      text, r);
                else
                    binaryOp(e.bin, *a->constant(), *b->constant(), text, r);
            });
            if (k)
                return k;
        }
        // What is needed of a and b is taken down here, because both are moved into the new node.
        const bool fx = a->sideEffects || b->sideEffects;
        const VT ta = a->stype;
        const VT tb = b->stype;
        // A static result type needs both sides typed; a single Variant or Object operand leaves
        // the result a Variant.
        const bool typed = isTyped(ta) && isTyped(tb);
        NodeP n;
        switch (e.bin) {
        case BinOp::Eq:
        case BinOp::Ne:
        case BinOp::Lt:
        case BinOp::Le:
        case BinOp::Gt:
        case BinOp::Ge:
        case BinOp::Like:
            n = std::make_unique<CmpNode>(e.pos, e.bin, text, std::move(a), std::move(b), declaredOf(ta), declaredOf(tb));
            n->stype = typed ? VT::Boolean : VT::Variant;
            break;
        default: {
            // Typed operands: an Integer, Long or Byte result that does not fit raises 6.
            const VT rt = typed ? resultType(e.bin, ta, tb) : VT::Variant;
            // The strict function is used where the result is a whole number: with two Integer
            // variables holding 300 and 200 the product is typed Integer, 60000 does not fit, and
            // error 6 follows. With a Variant operand binFn supplies the ordinary function.
            // Boolean results and operators without a strict form also use binFn.
            const BinFn strictFn = typed && integralType(rt) && rt != VT::Boolean ? typedFn(e.bin) : nullptr;
            n = makeBinaryNode(e.pos, e.bin, strictFn ? strictFn : binFn(e.bin), std::move(a), std::move(b));
            static_cast<BinNode&>(*n).strict = strictFn != nullptr;
            n->stype = rt;
            break;
        }
        }
        n->sideEffects = fx;
        return n;
    }

    static NodeP typedNode(NodeP n, VT t)
    {
        n->stype = t;
        return n;
    }

    NodeP nameValue(const ExprAst& e)
    {
        // A procedure or built-in named without parentheses is called with no arguments. A name
        // that no lookup claims becomes an implicit local variable, or an error if names must be
        // declared.
        Binding b = resolve(e.name, e.typeChar);
        switch (b.kind) {
        case Binding::Local:
            // An undeclared variable has no declared type, so its node does not pass through
            // typedNode.
            if (b.implicit)
                return std::make_unique<LateNameNode>(e.pos, e.name, b.index);
            return typedNode(std::make_unique<VarNode>(e.pos, b.index), b.type);
        case Binding::FuncReturn: return typedNode(std::make_unique<VarNode>(e.pos, 0), b.type);
        case Binding::LocalConst:
        case Binding::ModConst:
        case Binding::Constant: return std::make_unique<ConstNode>(e.pos, b.value);
        case Binding::ModVar: return typedNode(std::make_unique<ModVarNode>(e.pos, b.index), b.type);
        case Binding::Proc: {
            std::vector<ArgAst> none;
            return procCall(b.proc, none, e.pos, false);
        }
        case Binding::Builtin: {
            std::vector<ArgAst> none;
            return builtinCall(b.builtin, none, e.pos, e.typeChar);
        }
        case Binding::Ext: return typedNode(std::make_unique<ExtNode>(e.pos, b.ext), VT::Object);
        case Binding::Star: {
            auto n = std::make_unique<StarNode>(e.pos, b.ext, e.name);
            n->sideEffects = true;
            return n;
        }
        case Binding::ErrObj: return std::make_unique<RuntimeObjectNode>(e.pos, RuntimeObjectNode::Err);
        case Binding::DebugObj: return std::make_unique<RuntimeObjectNode>(e.pos, RuntimeObjectNode::Debug);
        case Binding::None: break;
        }
        const int slot = implicitSlot(e.name, e.pos);
        auto n = std::make_unique<LateNameNode>(e.pos, e.name, slot);
        return n;
    }

    // Arguments for calls on objects: variables are written back after the call.
    void objectArgs(const std::vector<ArgAst>& in, std::vector<ObjArg>& out, std::vector<TargetP>& backs, bool& fx)
    {
        for (const ArgAst& a : in) {
            if (a.name.isEmpty() && !out.empty() && !out.back().name.isEmpty())
                compileError(cerr::SyntaxError, a.pos);   // a positional argument after a named one
            ObjArg oa;
            oa.name = a.name;
            // A left-out argument stays in the list without an expression, which keeps the later
            // ones in their positions.
            if (a.expr) {
                if (a.expr->kind == EK::Name) {
                    // A plain variable gets a target besides its value, so that a changed argument
                    // can be handed back. backs owns the target and back only points to it, so
                    // both lists have to belong to the same node. Constants and procedures yield
                    // no target and are passed as values.
                    TargetP t = variableTarget(*a.expr, false);
                    if (t) {
                        oa.back = t.get();
                        backs.push_back(std::move(t));
                    }
                }
                oa.expr = expr(*a.expr);
                fx = fx || oa.expr->sideEffects;
            }
            out.push_back(std::move(oa));
        }
    }

    NodeP callExpr(const ExprAst& e, bool /*statement*/)
    {
        // Decides what an expression followed by parentheses means: a call of a procedure,
        // built-in or Star entry, a member call, or else an index into what the callee yields.
        // Variables and extensions leave the switch and reach the index case at the end.
        const ExprAst& callee = *e.a;
        if (callee.kind == EK::Name) {
            Binding b = resolve(callee.name, callee.typeChar);
            switch (b.kind) {
            case Binding::Proc: return procCall(b.proc, e.args, e.pos, false);
            // The function's own name with parentheses calls it again; without them nameValue
            // reads its result.
            case Binding::FuncReturn: return procCall(b.proc, e.args, e.pos, false);
            case Binding::Builtin: return builtinCall(b.builtin, e.args, e.pos, callee.typeChar);
            case Binding::Star: {
                auto n = std::make_unique<StarNode>(e.pos, b.ext, callee.name);
                bool fx = true;
                objectArgs(e.args, n->args, n->backs, fx);
                n->sideEffects = true;
                return n;
            }
            // When read, an undeclared name with parentheses does not turn into a variable but is
            // reported as an unknown procedure.
            case Binding::None: compileError(cerr::SubNotDefined, callee.pos, callee.name);
            default: break;
            }
        }
        if (callee.kind == EK::Member || callee.kind == EK::WithDot) {
            NodeP obj = callee.kind == EK::Member ? expr(*callee.a) : withObject(callee.pos);
            auto m = std::make_unique<MemberNode>(e.pos, std::move(obj), callee.name);
            bool fx = true;
            objectArgs(e.args, m->args, m->backs, fx);
            m->sideEffects = true;
            return m;
        }
        NodeP base = expr(callee);
        auto n = std::make_unique<IndexNode>(e.pos, std::move(base));
        bool fx = true;
        objectArgs(e.args, n->args, n->backs, fx);
        n->prepare();
        n->sideEffects = true;
        // The name is resolved again to learn the type of the elements. For Dim a(3) As Long the
        // value a(1) is typed Long, so a(1) + a(2) gets strict arithmetic.
        if (callee.kind == EK::Name) {
            const Binding b = resolve(callee.name, callee.typeChar);
            if ((b.kind == Binding::Local || b.kind == Binding::ModVar) && b.isArray)
                n->stype = b.elemType;   // an element of a declared array
        }
        return n;
    }

    // Matches arguments to parameters: positional ones first, then named ones in any order, with
    // each parameter filled at most once. Surplus positional arguments go to the ParamArray if
    // there is one; otherwise the count is wrong. At the end, a parameter without an argument must
    // be optional.
    NodeP procCall(const ProcCode* p, const std::vector<ArgAst>& args, Pos pos, bool byValueSingle)
    {
        auto n = std::make_unique<CallProcNode>(pos, p);
        n->sideEffects = true;
        n->stype = p->isFunction ? p->returnType : VT::Variant;
        const std::size_t np = p->params.size();
        const bool hasPA = np > 0 && p->params.back().paramArray;
        // The ParamArray has no bind of its own. With parameters a, b and ParamArray c, fixed is
        // 2, and a call with five arguments puts three of them into rest.
        const std::size_t fixed = hasPA ? np - 1 : np;
        n->binds.resize(fixed);
        n->paramArray = hasPA;
        std::vector<bool> given(fixed, false);
        std::size_t positional = 0;
        bool named = false;
        for (const ArgAst& a : args) {
            if (!a.name.isEmpty()) {
                named = true;
                std::size_t i = 0;
                for (; i < fixed; ++i)
                    if (p->params[i].name.compare(a.name, Qt::CaseInsensitive) == 0)
                        break;
                // A name that meets a parameter already filled is refused with the same error as
                // an unknown one. The ParamArray cannot be named, as the search covers the fixed
                // parameters.
                if (i == fixed || given[i])
                    compileError(cerr::NamedArgumentNotFound, a.pos, a.name);
                given[i] = true;
                bindArg(*n, i, p->params[i], a, false);
                continue;
            }
            if (named)
                compileError(cerr::SyntaxError, a.pos, a.name);
            if (positional < fixed) {
                given[positional] = true;
                bindArg(*n, positional, p->params[positional], a, byValueSingle && args.size() == 1);
            } else if (hasPA) {
                // A gap among the surplus arguments is kept as null, so that the later ones keep
                // their places.
                n->rest.push_back(a.expr ? expr(*a.expr) : nullptr);
            } else {
                compileError(cerr::WrongArgumentCount, a.pos, p->name);
            }
            ++positional;
        }
        for (std::size_t i = 0; i < fixed; ++i) {
            // An argument written as a gap counts as given here, because bindArg has already
            // checked that its parameter is optional.
            if (!given[i] && !p->params[i].optional)
                compileError(cerr::ArgumentNotOptional, pos, p->params[i].name);
        }
        return n;
    }

    void bindArg(CallProcNode& n, std::size_t i, const ParamInfo& pi, const ArgAst& a, bool byValue)
    {
        // Chooses how an argument reaches its parameter: Missing for a gap, Ref for a variable
        // given to a ByRef parameter, Element for an array element that is written back, and Value
        // for the rest. Value covers ByVal parameters, computed expressions and a variable in
        // parentheses, whose node kind is neither Name nor Call.
        ArgBind& b = n.binds[i];
        if (!a.expr) {
            if (!pi.optional)
                compileError(cerr::ArgumentNotOptional, a.pos, pi.name);
            b.kind = ArgBind::Missing;
            return;
        }
        if (pi.byRef && !byValue) {
            if (a.expr->kind == EK::Name) {
                // A name that is a constant or a procedure yields no target and goes on to the
                // value case.
                if (TargetP t = variableTarget(*a.expr, false)) {
                    b.kind = ArgBind::Ref;
                    b.target = t.get();
                    n.ownedTargets.push_back(std::move(t));
                    return;
                }
            } else if (a.expr->kind == EK::Call && a.expr->a->kind == EK::Name && !a.expr->args.empty()) {
                // An element of an array variable, or of an array a Variant holds, is written back.
                const Binding vb = resolve(a.expr->a->name, a.expr->a->typeChar);
                const bool variant = !vb.isArray && vb.type == VT::Variant;
                // The element form needs a declared variable and plain expressions as indexes; a
                // gap or a named argument rules it out.
                if ((vb.kind == Binding::Local || vb.kind == Binding::ModVar) && (vb.isArray || variant) && !vb.implicit
                    && std::all_of(a.expr->args.begin(), a.expr->args.end(),
                                   [](const ArgAst& x) { return x.expr && x.name.isEmpty(); })) {
                    TargetP t = assignTarget(*a.expr);
                    if (t->isElement()) {
                        b.kind = ArgBind::Element;
                        b.target = t.get();
                        n.ownedTargets.push_back(std::move(t));
                        // Whether a Variant holds an array shows at run time, so the bind carries
                        // the value expression besides the target.
                        if (variant) {
                            NodeP v = expr(*a.expr);
                            b.expr = v.get();
                            n.ownedNodes.push_back(std::move(v));
                        }
                        return;
                    }
                }
            }
        }
        // The call node owns the value through ownedNodes, and the bind only points to it.
        b.kind = ArgBind::Value;
        NodeP v = expr(*a.expr);
        b.expr = v.get();
        n.ownedNodes.push_back(std::move(v));
    }

    NodeP builtinCall(const qel::basic::Builtin* bi, const std::vector<ArgAst>& args, Pos pos, char16_t typeChar)
    {
        // Each argument goes to the place of its parameter, so a call with named arguments yields
        // the same list as a positional one.
        auto n = std::make_unique<BuiltinNode>(pos, bi);
        n->sideEffects = true;
        n->stype = builtinResult(*bi, typeChar);
        n->textResult = typeChar == u'$';
        std::size_t positional = 0;
        for (const ArgAst& a : args) {
            std::size_t i = positional;
            if (!a.name.isEmpty()) {
                qsizetype found = -1;
                for (qsizetype k = 0; k < bi->params.size() && found < 0; ++k)
                    if (bi->params[k].compare(a.name, Qt::CaseInsensitive) == 0)
                        found = k;
                if (found < 0)
                    compileError(cerr::NamedArgumentNotFound, a.pos, a.name);
                i = std::size_t(found);
            } else {
                ++positional;
            }
            if (bi->maxArgs >= 0 && int(i) >= bi->maxArgs)
                compileError(cerr::WrongArgumentCount, a.pos, bi->name);
            // The list grows as far as needed: a name found as the third parameter gives i = 2 and
            // three entries, and places nobody fills stay null.
            if (n->args.size() <= i)
                n->args.resize(i + 1);
            n->args[i] = a.expr ? expr(*a.expr) : nullptr;
        }
        for (int i = 0; i < bi->minArgs; ++i) {
            // A required argument can be absent in two ways: the list is too short, or its place
            // is a gap.
            if (std::size_t(i) >= n->args.size() || !n->args[std::size_t(i)])
                compileError(cerr::ArgumentNotOptional, pos, bi->name);
        }
        return n;
    }

    // ------------------------------------------------------------ targets

    // The target of a plain name that is a variable, or nullptr.
    TargetP variableTarget(const ExprAst& e, bool declareImplicit)
    {
        // declareImplicit separates writing from mere use: an assignment or a loop variable
        // creates an undeclared name, whereas argument binding, Erase and ReDim get nullptr for
        // it.
        Binding b = resolve(e.name, e.typeChar);
        switch (b.kind) {
        case Binding::Local: {
            if (b.implicit) {
                auto node = std::make_unique<LateNameNode>(e.pos, e.name, b.index);
                auto t = std::make_unique<LateTarget>(node.get());
                // The target was built from a plain pointer to the node, so it must also take
                // ownership; otherwise the node would be gone when this method returns.
                t->owner = std::move(node);
                t->pos = e.pos;
                return t;
            }
            auto t = std::make_unique<LocalTarget>(b.index, b.isArray ? b.elemType : b.type, b.isArray);
            t->pos = e.pos;
            return t;
        }
        case Binding::FuncReturn: {
            auto t = std::make_unique<LocalTarget>(0, b.type);
            t->pos = e.pos;
            return t;
        }
        case Binding::ModVar: {
            auto t = std::make_unique<ModVarTarget>(b.index, b.isArray ? b.elemType : b.type, b.isArray);
            t->pos = e.pos;
            return t;
        }
        case Binding::None: {
            if (!declareImplicit)
                return nullptr;
            const int slot = implicitSlot(e.name, e.pos);
            auto node = std::make_unique<LateNameNode>(e.pos, e.name, slot);
            auto t = std::make_unique<LateTarget>(node.get());
            t->owner = std::move(node);
            t->pos = e.pos;
            return t;
        }
        default: return nullptr;
        }
    }

    TargetP assignTarget(const ExprAst& e)
    {
        // The counterpart of expr for places that are written to: a form that can take a value
        // becomes a target, the rest are compile errors. Besides assignments, midTarget, bindArg
        // and ReDim of a member use it.
        switch (e.kind) {
        case EK::Name: {
            Binding b = resolve(e.name, e.typeChar);
            switch (b.kind) {
            case Binding::Local:
            case Binding::FuncReturn:
            case Binding::ModVar:
            case Binding::None: return variableTarget(e, true);
            case Binding::Star: {
                auto t = std::make_unique<MemberTarget>();
                t->entry = b.ext;
                t->name = e.name;
                t->pos = e.pos;
                return t;
            }
            case Binding::Ext:
                return std::make_unique<ReadOnlyTarget>(std::make_unique<ExtNode>(e.pos, b.ext), e.name);
            default: compileError(cerr::InvalidAssignment, e.pos, e.name);
            }
        }
        case EK::Call: {
            const ExprAst& callee = *e.a;
            for (const ArgAst& a : e.args) {
                if (!a.name.isEmpty())
                    compileError(cerr::NotSupported, a.pos, QStringLiteral("named arguments on objects"));
            }
            if (callee.kind == EK::Name) {
                Binding b = resolve(callee.name, callee.typeChar);
                if (b.kind == Binding::Local || b.kind == Binding::ModVar || b.kind == Binding::FuncReturn
                    || b.kind == Binding::None) {
                    // The base is compiled as a variable target and not as a value, so that the
                    // write goes to the variable's own array. An undeclared name is created here,
                    // unless names must be declared.
                    auto t = std::make_unique<ElementTarget>();
                    t->baseVar = variableTarget(callee, true);
                    t->elemType = b.isArray ? b.elemType : VT::Variant;
                    for (const ArgAst& a : e.args) {
                        if (!a.expr)
                            compileError(cerr::ExpectedExpression, a.pos);
                        t->indexes.push_back(expr(*a.expr));
                    }
                    t->prepare();
                    t->pos = e.pos;
                    return t;
                }
                if (b.kind == Binding::Star) {
                    auto t = std::make_unique<MemberTarget>();
                    t->entry = b.ext;
                    t->name = callee.name;
                    for (const ArgAst& a : e.args)
                        t->args.push_back(a.expr ? expr(*a.expr) : nullptr);
                    t->pos = e.pos;
                    return t;
                }
                // The comparison is with the spelling in the table of built-ins, so it does not
                // matter how the script writes the name.
                if (b.kind == Binding::Builtin && b.builtin->name == QLatin1String("Mid"))
                    return midTarget(e);
                if (b.kind != Binding::Ext)
                    compileError(cerr::InvalidAssignment, e.pos, callee.name);
            }
            if (callee.kind == EK::Member || callee.kind == EK::WithDot) {
                auto t = std::make_unique<MemberTarget>();
                t->obj = callee.kind == EK::Member ? expr(*callee.a) : withObject(callee.pos);
                t->name = callee.name;
                for (const ArgAst& a : e.args)
                    t->args.push_back(a.expr ? expr(*a.expr) : nullptr);
                t->pos = e.pos;
                return t;
            }
            // What is left indexes the result of an expression, such as f(1)(2), or an extension's
            // name followed by arguments.
            auto t = std::make_unique<ElementTarget>();
            t->baseExpr = expr(callee);
            for (const ArgAst& a : e.args) {
                if (!a.expr)
                    compileError(cerr::ExpectedExpression, a.pos);
                t->indexes.push_back(expr(*a.expr));
            }
            t->prepare();
            t->pos = e.pos;
            return t;
        }
        case EK::Member:
        case EK::WithDot: {
            auto t = std::make_unique<MemberTarget>();
            t->obj = e.kind == EK::Member ? expr(*e.a) : withObject(e.pos);
            t->name = e.name;
            t->pos = e.pos;
            return t;
        }
        case EK::Bang:
        case EK::WithBang: {
            auto t = std::make_unique<MemberTarget>();
            t->obj = e.kind == EK::Bang ? expr(*e.a) : withObject(e.pos);
            // The target's name stays empty, which stands for the default member, as when such an
            // expression is read.
            t->args.push_back(std::make_unique<ConstNode>(e.pos, Variant(e.name)));
            t->pos = e.pos;
            return t;
        }
        default: compileError(cerr::InvalidAssignment, e.pos);
        }
    }

    // Mid(var, start[, length]) = text
    TargetP midTarget(const ExprAst& e)
    {
        // Start is required and length may be left out. The first argument may be anything
        // assignTarget accepts, so Mid(a(1), 2) = "x" changes an array element.
        if (e.args.size() < 2 || e.args.size() > 3 || !e.args[0].expr || !e.args[1].expr
            || (e.args.size() == 3 && !e.args[2].expr))
            compileError(cerr::WrongArgumentCount, e.pos, QStringLiteral("Mid"));
        auto t = std::make_unique<MidTarget>();
        t->inner = assignTarget(*e.args[0].expr);
        t->start = expr(*e.args[1].expr);
        if (e.args.size() == 3)
            t->length = expr(*e.args[2].expr);
        t->pos = e.pos;
        return t;
    }

    // ------------------------------------------------------------ statements

    struct Loop {
        // True for For and For Each, false for Do and While; exitStatement looks for the innermost
        // loop of the wanted kind.
        bool isFor = false;
        // The jumps written by Exit. Their targets are filled in when the loop is finished and its
        // end is known.
        std::vector<int> exits;
    };

    void block(const Block& b)
    {
        for (const StmtP& s : b)
            statement(*s);
    }

    // GoTo, On Error and Resume: one instruction of the given mode which, when it
    // names a label, jumps there once the labels are known.
    void labelJump(IOp op, const StmtAst& s, uint8_t mode, bool toLabel)
    {
        const int j = emit(op, s.pos);
        at(j).mode = mode;
        if (toLabel)
            jumpToLabel(j, s.label, s.labelPos);
    }

    void statement(const StmtAst& s)
    {
        switch (s.kind) {
        case SK::Assign: assign(s, false); return;
        case SK::Set: assign(s, true); return;
        case SK::Call: callStatement(s); return;
        case SK::If: ifStatement(s); return;
        case SK::Select: selectStatement(s); return;
        case SK::For: forStatement(s); return;
        case SK::ForEach: forEachStatement(s); return;
        case SK::Do:
        case SK::While: doStatement(s); return;
        case SK::With:
            withStatement(s);
            return;
        case SK::Exit: exitStatement(s); return;
        case SK::Label:
            defineLabel(s.label, s.pos);
            return;
        case SK::GoTo:
            // The mode given here is provisional; resolveLabels sets it from the direction of the
            // jump.
            labelJump(IOp::Jump, s, 1, true);
            return;
        case SK::OnError:
            labelJump(IOp::OnError, s, s.mode, OnErrorMode(s.mode) == OnErrorMode::GoToLabel);
            return;
        case SK::Resume:
            labelJump(IOp::Resume, s, s.mode, ResumeMode(s.mode) == ResumeMode::Label);
            return;
        case SK::Dim:
        case SK::Static:
            // prescan has already declared these variables, so code is needed only for bounds
            // computed at run time. The lookup goes by the address of the declaration, which must
            // be the one prescan saw.
            for (const DimAst& d : s.dims) {
                if (m_runtimeBounds.contains(&d))
                    redim(d, false, s.pos);
            }
            return;
        case SK::Const:
            constStatement(s);
            return;
        case SK::ReDim:
            for (const DimAst& d : s.dims)
                redim(d, s.preserve, s.pos);
            return;
        case SK::Erase:
            eraseStatement(s);
            return;
        case SK::Stop: emit(IOp::Stop, s.pos); return;
        case SK::End: emit(IOp::End, s.pos); return;
        case SK::Print:
            printStatement(s);
            return;
        }
    }

    void withStatement(const StmtAst& s)
    {
        // The object is evaluated once into a hidden slot, so the members used inside the block
        // belong to the same object even if the expression is a call. The slot joins the list
        // after that expression is compiled; a leading dot in it therefore refers to the enclosing
        // With.
        const int slot = newSlot(QString());
        Instr in;
        in.op = IOp::LetLocal;
        in.mode = 1;
        in.a = slot;
        in.pos = s.pos;
        in.e1 = keep(expr(*s.e1));
        m_p.code.push_back(in);
        m_withSlots.push_back(slot);
        block(s.body);
        m_withSlots.pop_back();
        // Clearing the slot at the regular end keeps the object from being held until the
        // procedure returns.
        const int c = emit(IOp::ClearSlot, s.pos);
        at(c).a = slot;
    }

    void constStatement(const StmtAst& s)
    {
        for (const DimAst& d : s.dims) {
            LocalVar v;
            v.isConst = true;
            // Constants are declared one after the other, so each may use those before it. No
            // instruction is written, since a use of the name becomes the value itself.
            v.constValue = constant(*d.init);
            const VT t = declaredType(m_mod, d.typeName, d.typeChar).vt;
            if (t == VT::Record)
                compileError(cerr::ConstantRequired, d.pos, d.name);
            v.constValue = typedConstant(t, v.constValue, d.pos);
            declare(d.name, v, d.pos);
        }
    }

    void eraseStatement(const StmtAst& s)
    {
        for (const ExprP& e : s.list) {
            if (e->kind != EK::Name)
                compileError(cerr::ExpectedIdentifier, e->pos);
            TargetP t = variableTarget(*e, false);
            if (!t)
                compileError(cerr::ExpectedIdentifier, e->pos);
            const int j = emit(IOp::Erase, s.pos);
            // Whether the array is fixed is looked up among the locals first and then in the
            // module, the order in which resolve finds the name. Mode 1 marks constant bounds;
            // mode 0 covers everything else.
            const Binding b = resolve(e->name, e->typeChar);
            auto it = m_locals.constFind(fold(e->name));
            const bool fixed = it != m_locals.cend()
                                   ? it->fixedArray
                                   : (b.kind == Binding::ModVar && m_mod.vars[std::size_t(b.index)].init.isArray);
            at(j).mode = fixed ? 1 : 0;
            at(j).type = b.elemType;
            at(j).t = keepTarget(std::move(t));
        }
    }

    void printStatement(const StmtAst& s)
    {
        auto items = std::make_unique<std::vector<PrintItem>>();
        for (std::size_t i = 0; i < s.list.size(); ++i) {
            PrintItem item;
            // An item without an expression is kept for its separator; 0 means that none was
            // written.
            item.sep = i < s.seps.size() ? s.seps[i] : 0;
            if (const ExprAst* e = s.list[i].get()) {
                // For Spc and Tab the node is the argument and not the call, as the name resolves
                // to nothing that could be called. Tab may come without an argument and then has
                // no node.
                item.kind = printFunction(*e);
                if (item.kind == PrintItem::Value)
                    item.node = keep(expr(*e));
                else if (e->kind == EK::Call && !e->args.empty() && e->args[0].expr)
                    item.node = keep(expr(*e->args[0].expr));
                else if (item.kind == PrintItem::Spc)
                    compileError(cerr::ArgumentNotOptional, e->pos, QStringLiteral("Spc"));
            }
            items->push_back(item);
        }
        const int j = emit(IOp::Print, s.pos);
        // The instruction points to the list and m_p.prints owns it; the move changes the owner
        // but not the address.
        at(j).extra = items.get();
        m_p.prints.push_back(std::move(items));
    }

    // Spc(n) and Tab[(n)] in a Print list, where the name means nothing else.
    PrintItem::Kind printFunction(const ExprAst& e)
    {
        // A type sign, a second argument or a name that already means something makes this an
        // ordinary value, so a script's own function named Tab goes on working. Spc has to be
        // written with parentheses to count.
        const ExprAst* name = e.kind == EK::Call ? e.a.get() : &e;
        if (name->kind != EK::Name || name->typeChar || (e.kind == EK::Call && e.args.size() > 1))
            return PrintItem::Value;
        const bool spc = name->name.compare(QLatin1String("Spc"), Qt::CaseInsensitive) == 0;
        const bool tab = name->name.compare(QLatin1String("Tab"), Qt::CaseInsensitive) == 0;
        if ((!spc && !tab) || (spc && e.kind != EK::Call) || resolve(name->name, 0).kind != Binding::None)
            return PrintItem::Value;
        return spc ? PrintItem::Spc : PrintItem::Tab;
    }

    void redim(const DimAst& d, bool preserve, Pos pos)
    {
        if (d.member) {
            // A member's array: its own declaration decides the elements unless As gives them.
            auto redim = std::make_unique<ReDimSpec>();
            redim->preserve = preserve;
            if (!d.typeName.isEmpty()) {
                const TypeRef t = declaredType(m_mod, d.typeName, d.typeChar);
                redim->elemType = t.vt;
                redim->record = t.record;
                redim->declared = true;
            }
            for (const auto& [lo, hi] : d.bounds)
                redim->bounds.emplace_back(lo ? keep(expr(*lo)) : nullptr, keep(expr(*hi)));
            const int j = emit(IOp::ReDim, pos);
            // The member is reached through the same kind of target as in an assignment. The
            // checks below against local and module declarations do not apply to it.
            at(j).t = keepTarget(assignTarget(*d.member));
            at(j).extra = redim.get();
            m_p.redims.push_back(std::move(redim));
            return;
        }
        const QString k = fold(d.name);
        {
            // An array declared with constant bounds keeps them, so ReDim of it is refused. A
            // local hides a module variable of the same name and is therefore asked first.
            auto lit = m_locals.constFind(k);
            const bool fixed = lit != m_locals.cend()
                ? lit->fixedArray
                : m_mod.varIndex.contains(k) && m_mod.vars[std::size_t(m_mod.varIndex.value(k))].init.isArray;
            if (fixed)
                compileError(cerr::ArrayAlreadyDimensioned, d.pos, d.name);
        }
        if (!m_locals.contains(k) && !m_mod.varIndex.contains(k)) {
            // ReDim declares a dynamic array that was not declared before.
            LocalVar v;
            v.isArray = true;
            const TypeRef t = declaredType(m_mod, d.typeName, d.typeChar);
            v.elemType = t.vt;
            v.record = t.record;
            v.slot = newSlot(d.name);
            m_locals.insert(k, v);
        }
        // variableTarget and resolve work from a name, so a name expression is made up for the
        // declaration; it is needed only during this call.
        ExprAst nameAst;
        nameAst.kind = EK::Name;
        nameAst.name = d.name;
        nameAst.pos = d.pos;
        TargetP t = variableTarget(nameAst, false);
        if (!t)
            compileError(cerr::InvalidAssignment, d.pos, d.name);
        const Binding b = resolve(d.name, d.typeChar);
        auto redim = std::make_unique<ReDimSpec>();
        redim->preserve = preserve;
        redim->declared = true;
        // Without a type in the ReDim the elements keep the declared one. A plain variable that is
        // not declared as an array gets Variant elements.
        if (d.typeName.isEmpty() && !d.typeChar) {
            redim->elemType = b.isArray ? b.elemType : VT::Variant;
            redim->record = b.isArray ? b.record : nullptr;
        } else {
            const TypeRef t = declaredType(m_mod, d.typeName, d.typeChar);
            redim->elemType = t.vt;
            redim->record = t.record;
        }
        for (const auto& [lo, hi] : d.bounds)
            redim->bounds.emplace_back(lo ? keep(expr(*lo)) : nullptr, keep(expr(*hi)));
        const int j = emit(IOp::ReDim, pos);
        at(j).t = keepTarget(std::move(t));
        at(j).extra = redim.get();
        m_p.redims.push_back(std::move(redim));
    }

    void assign(const StmtAst& s, bool isSet)
    {
        const ExprAst& target = *s.e1;
        if (AssignMode(s.mode) != AssignMode::Let) {
            // The aligning forms wrap the real target, so any place that can be assigned to can
            // also be aligned; right tells the two forms apart.
            auto t = std::make_unique<AlignTarget>();
            t->inner = assignTarget(target);
            t->right = AssignMode(s.mode) == AssignMode::RSet;
            Instr in;
            in.op = IOp::Let;
            in.pos = s.pos;
            in.e1 = keep(expr(*s.e2));
            in.t = keepTarget(std::move(t));
            m_p.code.push_back(in);
            return;
        }
        if (!isSet && target.kind == EK::Name) {
            const Binding b = resolve(target.name, target.typeChar);
            // A plain local variable or the function result takes the short way: the value goes
            // straight into its slot and no target is built. Set, arrays and module variables need
            // a target.
            if ((b.kind == Binding::Local && !b.isArray) || b.kind == Binding::FuncReturn) {
                const int slot = b.kind == Binding::FuncReturn ? 0 : b.index;
                // s = s & x: append in place.
                if (s.e2->kind == EK::Concat && (b.type == VT::Variant || b.type == VT::String)) {
                    std::vector<const ExprAst*> parts;
                    flattenConcat(*s.e2, parts);
                    if (parts.size() >= 2 && parts[0]->kind == EK::Name
                        && fold(parts[0]->name) == fold(target.name)) {
                        // The variable must be the first part: s = s & a & b appends the value of
                        // a & b, while s = a & s is an ordinary assignment. The remaining parts
                        // become one value, so one append is enough.
                        std::vector<const ExprAst*> rest(parts.begin() + 1, parts.end());
                        NodeP r = rest.size() == 1 ? expr(*rest[0]) : concatOf(rest, s.e2->pos);
                        Instr in;
                        in.op = IOp::Append;
                        in.a = slot;
                        in.type = b.type;
                        in.pos = s.pos;
                        in.e1 = keep(std::move(r));
                        m_p.code.push_back(in);
                        return;
                    }
                }
                Instr in;
                in.op = IOp::LetLocal;
                in.a = slot;
                in.type = b.type;
                in.pos = s.pos;
                in.e1 = keep(expr(*s.e2));
                // A plain copy such as a = b also records the slot of the source in c.
                if (const auto* v = dynamic_cast<const VarNode*>(in.e1))
                    in.c = v->slot;
                m_p.code.push_back(in);
                return;
            }
        }
        // Undeclared names on the left are created here under the same rules as for other
        // variables; constants and procedures are refused.
        TargetP t = assignTarget(target);
        Instr in;
        in.op = isSet ? IOp::Set : IOp::Let;
        in.pos = s.pos;
        in.e1 = keep(expr(*s.e2));
        in.t = keepTarget(std::move(t));
        m_p.code.push_back(in);
    }

    void callStatement(const StmtAst& s)
    {
        const ExprAst& e = *s.e1;
        NodeP n;
        // Two spellings arrive here. Without parentheses the arguments are in s.args and e is the
        // callee alone; otherwise e holds the whole call. Both end in one Exec instruction, except
        // Error with a number, which becomes a Raise.
        if (s.parenless) {
            if (e.kind == EK::Name) {
                Binding b = resolve(e.name, e.typeChar);
                if (b.kind == Binding::Builtin && b.builtin->name.compare(QLatin1String("Error"), Qt::CaseInsensitive) == 0) {
                    if (s.args.size() != 1 || !s.args[0].expr)
                        compileError(cerr::WrongArgumentCount, s.pos, QStringLiteral("Error"));
                    const int j = emit(IOp::Raise, s.pos);
                    at(j).e1 = keep(expr(*s.args[0].expr));
                    return;
                }
                switch (b.kind) {
                case Binding::Proc:
                case Binding::FuncReturn: n = procCall(b.proc, s.args, s.pos, false); break;
                case Binding::Builtin: n = builtinCall(b.builtin, s.args, s.pos, e.typeChar); break;
                case Binding::Star: {
                    auto sn = std::make_unique<StarNode>(s.pos, b.ext, e.name);
                    bool fx = true;
                    objectArgs(s.args, sn->args, sn->backs, fx);
                    n = std::move(sn);
                    break;
                }
                // An unknown name standing as a statement is an error with or without declared
                // names, as it could not be a call of anything.
                case Binding::None: compileError(cerr::SubNotDefined, e.pos, e.name);
                default: compileError(cerr::ExpectedStatement, e.pos, e.name);
                }
            } else if (e.kind == EK::Member || e.kind == EK::WithDot) {
                NodeP obj = e.kind == EK::Member ? expr(*e.a) : withObject(e.pos);
                auto m = std::make_unique<MemberNode>(s.pos, std::move(obj), e.name);
                bool fx = true;
                objectArgs(s.args, m->args, m->backs, fx);
                n = std::move(m);
            } else {
                compileError(cerr::ExpectedStatement, e.pos);
            }
        } else {
            switch (e.kind) {
            case EK::Name: {
                // A lone name as a statement is a call, so the function's own name means recursion
                // here and not its result.
                Binding b = resolve(e.name, e.typeChar);
                std::vector<ArgAst> none;
                switch (b.kind) {
                case Binding::Proc:
                case Binding::FuncReturn: n = procCall(b.proc, none, s.pos, false); break;
                case Binding::Builtin: n = builtinCall(b.builtin, none, s.pos, e.typeChar); break;
                case Binding::Star: n = std::make_unique<StarNode>(s.pos, b.ext, e.name); break;
                case Binding::None: compileError(cerr::SubNotDefined, e.pos, e.name);
                default: compileError(cerr::ExpectedStatement, e.pos, e.name);
                }
                break;
            }
            case EK::Call:
                if (e.a->kind == EK::Name) {
                    // The Error form is looked for before the general call, since it must become a
                    // Raise and not a call of the built-in.
                    const Binding b = resolve(e.a->name, e.a->typeChar);
                    if (b.kind == Binding::Builtin
                        && b.builtin->name.compare(QLatin1String("Error"), Qt::CaseInsensitive) == 0
                        && e.args.size() == 1 && e.args[0].expr) {
                        const int j = emit(IOp::Raise, s.pos);
                        at(j).e1 = keep(expr(*e.args[0].expr));
                        return;
                    }
                    if (b.kind == Binding::Proc || b.kind == Binding::FuncReturn) {
                        // Foo(x) without Call passes x by value.
                        n = procCall(b.proc, e.args, s.pos, s.mode == 0);
                        break;
                    }
                }
                n = callExpr(e, true);
                break;
            case EK::Member:
            case EK::WithDot: {
                NodeP obj = e.kind == EK::Member ? expr(*e.a) : withObject(e.pos);
                n = std::make_unique<MemberNode>(s.pos, std::move(obj), e.name);
                break;
            }
            case EK::Bang:
            case EK::WithBang: n = expr(e); break;
            default: compileError(cerr::ExpectedStatement, e.pos);
            }
        }
        const int j = emit(IOp::Exec, s.pos);
        at(j).e1 = keep(std::move(n));
    }

    void ifStatement(const StmtAst& s)
    {
        // With bodies of one instruction, If, ElseIf and Else come out as: 0 JumpFalse to 3, 1
        // body, 2 Jump to 7, 3 JumpFalse to 6, 4 body, 5 Jump to 7, 6 Else body. jf is the test
        // whose false exit is still open, and ends collects the jumps past the remaining branches.
        std::vector<int> ends;
        int jf = emit(IOp::JumpFalse, s.pos);
        at(jf).e1 = keep(expr(*s.e1));
        block(s.body);
        for (const ElseIfAst& ei : s.elseIfs) {
            ends.push_back(emit(IOp::Jump, s.pos));
            jumpTo(jf, pc());
            jf = emit(IOp::JumpFalse, ei.pos);
            at(jf).e1 = keep(expr(*ei.cond));
            block(ei.body);
        }
        // Without an Else the last body runs straight on into the code that follows, so it needs
        // no jump.
        if (!s.elseBody.empty()) {
            ends.push_back(emit(IOp::Jump, s.pos));
            jumpTo(jf, pc());
            block(s.elseBody);
        } else {
            jumpTo(jf, pc());
        }
        for (int j : ends)
            jumpTo(j, pc());
    }

    void selectStatement(const StmtAst& s)
    {
        // The subject is computed once into a hidden slot. The tests come first, then a jump to
        // the Else part, then the bodies. With two cases and an Else of one instruction each: 0
        // stores, 1 and 2 test, 3 jumps to 8, the bodies at 4 and 6 are followed by jumps to 9, 8
        // is the Else and 9 clears the slot.
        const int slot = newSlot(QString());
        Instr in;
        in.op = IOp::LetLocal;
        in.a = slot;
        in.pos = s.pos;
        in.e1 = keep(expr(*s.e1));
        m_p.code.push_back(in);
        // The declared classes of both sides go into each case item, because a comparison depends
        // on them and the slot holds just the value.
        const uint8_t subject = uint8_t(declaredOf(in.e1->stype));
        std::vector<int> tests;
        const CaseAst* elseCase = nullptr;
        for (const CaseAst& c : s.cases) {
            // Case Else has no test; its body is compiled after the others, wherever it stands in
            // the source.
            if (c.isElse) {
                elseCase = &c;
                continue;
            }
            auto items = std::make_unique<std::vector<CaseItem>>();
            for (const CaseItemAst& it : c.items) {
                CaseItem ci;
                ci.kind = it.kind;
                ci.op = it.op;
                ci.a = keep(expr(*it.a));
                ci.subjectDeclared = subject;
                ci.aDeclared = uint8_t(declaredOf(ci.a->stype));
                if (it.b) {
                    ci.b = keep(expr(*it.b));
                    ci.bDeclared = uint8_t(declaredOf(ci.b->stype));
                }
                items->push_back(ci);
            }
            const int j = emit(IOp::CaseTest, c.pos);
            at(j).a = slot;
            at(j).extra = items.get();
            m_p.caseLists.push_back(std::move(items));
            tests.push_back(j);
        }
        const int toElse = emit(IOp::Jump, s.pos);
        std::vector<int> ends;
        std::size_t k = 0;
        // Walks the cases in the same order as the loop above and skips Else in the same way, so
        // that k pairs each body with its own test.
        for (const CaseAst& c : s.cases) {
            if (c.isElse)
                continue;
            at(tests[k++]).b = pc();
            block(c.body);
            ends.push_back(emit(IOp::Jump, s.pos));
        }
        // The jump lands here without an Else part too, and then reaches the ClearSlot below.
        jumpTo(toElse, pc());
        if (elseCase)
            block(elseCase->body);
        for (int j : ends)
            jumpTo(j, pc());
        const int c = emit(IOp::ClearSlot, s.pos);
        at(c).a = slot;
    }

    TargetP loopTarget(const ExprAst& var)
    {
        // An undeclared loop variable is created, as by an assignment. A constant or a procedure
        // has no target and is refused.
        TargetP t = variableTarget(var, true);
        if (!t)
            compileError(cerr::InvalidForVariable, var.pos, var.name);
        return t;
    }

    void forStatement(const StmtAst& s)
    {
        Target* t = keepTarget(loopTarget(*s.e1));
        // Two hidden slots in a row hold the state of the loop. The instructions name the first
        // one, so the second must be allocated directly after it.
        const int hidden = newSlot(QString());
        newSlot(QString());
        const int init = emit(IOp::ForInit, s.pos);
        at(init).t = t;
        at(init).a = hidden;
        at(init).e1 = keep(expr(*s.e2));
        at(init).e2 = keep(expr(*s.e3));
        if (s.e4)
            at(init).e3 = keep(expr(*s.e4));
        // ForInit stands outside the loop, so the limits and the step are evaluated once. With a
        // body of one instruction, ForInit is at 0, the body at 1 and ForNext at 2; ForNext leads
        // back to 1, while the exit of ForInit and Exit For lead to 3.
        const int body = pc();
        m_loops.push_back(Loop{true, {}});
        block(s.body);
        const int next = emit(IOp::ForNext, s.pos);
        at(next).t = t;
        at(next).a = hidden;
        at(next).b = body;
        // A loop variable in a local slot has that slot noted in c, besides the general target.
        if (const auto* local = dynamic_cast<const LocalTarget*>(t))
            at(next).c = local->slot;
        at(init).b = pc();
        for (int j : m_loops.back().exits)
            jumpTo(j, pc());
        m_loops.pop_back();
    }

    void forEachStatement(const StmtAst& s)
    {
        Target* t = keepTarget(loopTarget(*s.e1));
        const int hidden = newSlot(QString());   // the items, the position, whether over a collection
        // These two must follow the first hidden slot directly, as a carries its number alone.
        newSlot(QString());
        newSlot(QString());
        const int init = emit(IOp::ForEachInit, s.pos);
        at(init).t = t;
        at(init).a = hidden;
        at(init).e1 = keep(expr(*s.e2));
        const int body = pc();
        m_loops.push_back(Loop{true, {}});
        block(s.body);
        const int next = emit(IOp::ForEachNext, s.pos);
        at(next).t = t;
        at(next).a = hidden;
        at(next).b = body;
        // The exit of ForEachInit, the normal end of the loop and Exit For all continue at the
        // same instruction, the ClearSlot below.
        at(init).b = pc();
        const int exit = pc();
        for (int j : m_loops.back().exits)
            jumpTo(j, exit);
        m_loops.pop_back();
        // Exit For leaves the hidden copy of the items behind: clear it.
        const int c = emit(IOp::ClearSlot, s.pos);
        at(c).a = hidden;
    }

    void doStatement(const StmtAst& s)
    {
        // A While statement is treated as a loop with its While test in front.
        const DoKind kind = s.kind == SK::While ? DoKind::PreWhile : DoKind(s.mode);
        const int top = pc();
        int pre = -1;
        // A test in front leaves the loop, so While uses JumpFalse and Until JumpTrue. A test at
        // the end jumps back to go on, so there the two are the other way round.
        if (kind == DoKind::PreWhile || kind == DoKind::PreUntil) {
            pre = emit(kind == DoKind::PreWhile ? IOp::JumpFalse : IOp::JumpTrue, s.pos);
            at(pre).e1 = keep(expr(*s.e1));
        }
        // Either form ends up recorded as not being a For loop, so Exit Do leaves a While
        // statement as well.
        m_loops.push_back(Loop{s.kind == SK::While, {}});
        if (s.kind == SK::While)
            m_loops.back().isFor = false;
        block(s.body);
        if (kind == DoKind::PostWhile || kind == DoKind::PostUntil) {
            const int j = emit(kind == DoKind::PostWhile ? IOp::JumpTrue : IOp::JumpFalse, s.pos);
            at(j).e1 = keep(expr(*s.e1));
            at(j).a = top;
            at(j).mode = 1;
        } else {
            const int j = emit(IOp::Jump, s.pos);
            at(j).a = top;
            // The mode is set by hand because this jump does not pass through resolveLabels.
            // Without it the loop would not check for an interrupt, and finishCode would take the
            // jump for a forward one.
            at(j).mode = 1;
        }
        if (pre >= 0)
            jumpTo(pre, pc());
        for (int j : m_loops.back().exits)
            jumpTo(j, pc());
        m_loops.pop_back();
    }

    void exitStatement(const StmtAst& s)
    {
        // Exit Sub in a function, Exit Function in a Sub, and either of them outside a procedure
        // body are compile errors. Exit Property is refused in each case.
        switch (ExitKind(s.mode)) {
        case ExitKind::Sub:
        case ExitKind::Function:
        case ExitKind::Property: {
            const bool wantFunction = ExitKind(s.mode) == ExitKind::Function;
            if (ExitKind(s.mode) == ExitKind::Property || !m_ast || m_ast->isFunction != wantFunction)
                compileError(cerr::InvalidExit, s.pos);
            emit(IOp::Return, s.pos);
            return;
        }
        case ExitKind::For:
        case ExitKind::Do: {
            const bool wantFor = ExitKind(s.mode) == ExitKind::For;
            // Searches outwards from the innermost loop and passes over loops of the other kind:
            // Exit Do in a For that stands inside a Do leaves both.
            for (auto it = m_loops.rbegin(); it != m_loops.rend(); ++it) {
                if (it->isFor == wantFor) {
                    it->exits.push_back(emit(IOp::Jump, s.pos));
                    return;
                }
            }
            compileError(cerr::InvalidExit, s.pos);
        }
        }
    }

    Runtime& m_rt;
    ModuleCode& m_mod;
    bool m_explicit;
    // Null while module constants or an Evaluate expression are compiled; the rules about the
    // function's own name and Exit then find no procedure.
    const ProcAst* m_ast = nullptr;
    // Keyed by folded name. Parameters and the results of prescan come first; constants,
    // undeclared names and arrays made by ReDim join while the body is compiled.
    QHash<QString, LocalVar> m_locals;
    // The hidden slots of the With blocks around the current statement, innermost last.
    std::vector<int> m_withSlots;
    std::vector<Loop> m_loops;
    // The declarations whose bounds are computed at run time, filled by declareLocal and read by
    // statement(). The keys are addresses in the syntax tree, so the tree must not move in
    // between.
    QSet<const DimAst*> m_runtimeBounds;
};

// A type that holds itself (in a field, or in an array field with bounds)
// could never be created: compile error.
void checkNotRecursive(const RecordType& type, Pos pos, std::vector<const RecordType*>& path)
{
    // path holds the types from the starting one down to the one being examined. If A holds B and
    // B holds A, path is A, B when A turns up again. Types are taken off again on the way back, so
    // two fields of the same type side by side are accepted.
    if (std::find(path.begin(), path.end(), &type) != path.end())
        compileError(cerr::RecursiveType, pos, type.name);
    path.push_back(&type);
    // A dynamic array starts without elements, so it may hold the very type it belongs to. A
    // single field or an array with bounds would need the inner value at once.
    for (const RecordType::Field& f : type.fields)
        if (f.init.record && !f.init.dynamicArray)
            checkNotRecursive(*f.init.record, pos, path);
    path.pop_back();
}

void checkNotRecursive(const RecordType& type, Pos pos)
{
    std::vector<const RecordType*> path;
    checkNotRecursive(type, pos, path);
}

// The names of the user-defined types: every declaration may use every type.
void declareTypes(ModuleCode& mod, const ModuleAst& ast)
{
    // The types are entered empty. typeFields later fills the same objects, so a record that
    // declaredType has handed out in the meantime becomes complete along with them.
    for (const TypeAst& ta : ast.types) {
        const QString k = fold(ta.name);
        if (mod.types.contains(k))
            compileError(cerr::NameRedefined, ta.pos, ta.name);
        auto type = TypePtr<RecordType>::make();
        type->name = ta.name;
        mod.types.insert(k, type);
    }
}

// A parameter as callers see it; its default comes with the constants.
ParamInfo paramInfo(const ModuleCode& mod, const ProcAst& pa, std::size_t i)
{
    const ParamAst& x = pa.params[i];
    ParamInfo pi;
    pi.name = x.name;
    if (!x.isArray && !x.paramArray) {
        const TypeRef t = declaredType(mod, x.typeName, x.typeChar);
        pi.type = t.vt;
        pi.record = t.record.get();
    }
    // A parameter is ByRef unless ByVal was written. A ParamArray counts as optional, since a call
    // may give it nothing.
    pi.byRef = !x.byVal;
    pi.optional = x.optional || x.paramArray;
    pi.paramArray = x.paramArray;
    pi.isArray = x.isArray;
    // A ParamArray takes all remaining arguments, so it has to be last; procCall looks for it only
    // there.
    if (x.paramArray && i + 1 != pa.params.size())
        compileError(cerr::SyntaxError, x.pos, x.name);
    pi.def = Variant::missing();
    return pi;
}

// The procedures (by name) before any body, so that every body can call
// every procedure.
void declareProcs(ModuleCode& mod, const ModuleAst& ast)
{
    // The order of the syntax tree is kept, because paramDefaults and compileModuleAst match trees
    // and procedures by position.
    for (const ProcAst& pa : ast.procs) {
        auto p = std::make_unique<ProcCode>();
        p->name = pa.name;
        p->isFunction = pa.isFunction;
        p->isPublic = pa.isPublic;
        p->pos = pa.pos;
        // A plain pointer back, so the module must stay at its address for as long as its
        // procedures are used.
        p->module = &mod;
        if (pa.isFunction) {
            const TypeRef t = declaredType(mod, pa.returnType, pa.typeChar);
            p->returnType = t.vt;
            p->returnRecord = t.record;
        }
        for (std::size_t i = 0; i < pa.params.size(); ++i)
            p->params.push_back(paramInfo(mod, pa, i));
        const QString k = fold(pa.name);
        if (mod.procIndex.contains(k))
            compileError(cerr::NameRedefined, pa.pos, pa.name);
        mod.procIndex.insert(k, int(mod.procs.size()));
        mod.procs.push_back(std::move(p));
    }
}

// The fields of the user-defined types; a type may not hold itself.
void typeFields(ProcCompiler& constants, ModuleCode& mod, const ModuleAst& ast)
{
    for (const TypeAst& ta : ast.types) {
        RecordType& type = *mod.types.value(fold(ta.name));
        for (const DimAst& d : ta.fields) {
            const QString k = fold(d.name);
            if (type.index.contains(k))
                compileError(cerr::NameRedefined, d.pos, d.name);
            RecordType::Field field;
            field.name = d.name;
            field.isArray = d.isArray;
            if (!constants.declarationInit(d, field.init))
                compileError(cerr::ConstantRequired, d.pos, d.name);
            type.index.insert(k, int(type.fields.size()));
            type.fields.push_back(std::move(field));
        }
    }
    // A second pass, because the test follows fields into other types and needs all of them filled
    // in.
    for (const TypeAst& ta : ast.types)
        checkNotRecursive(*mod.types.value(fold(ta.name)), ta.pos);
}

// The module's variables and constants, in order.
void moduleVars(ProcCompiler& constants, ModuleCode& mod, const ModuleAst& ast)
{
    // Constants enter the table as they are met, so one can use those above it but not those
    // below. Variables, constants and procedures of a module share one set of names.
    for (const ModuleVarAst& v : ast.vars) {
        const QString k = fold(v.dim.name);
        if (mod.consts.contains(k) || mod.varIndex.contains(k) || mod.procIndex.contains(k))
            compileError(cerr::NameRedefined, v.dim.pos, v.dim.name);
        if (v.isConst) {
            const Variant value = constants.constant(*v.dim.init);
            const VT t = declaredType(mod, v.dim.typeName, v.dim.typeChar).vt;
            if (t == VT::Record)
                compileError(cerr::ConstantRequired, v.dim.pos, v.dim.name);
            mod.consts.insert(k, typedConstant(t, value, v.dim.pos));
            continue;
        }
        ModuleVarInfo mv;
        mv.name = v.dim.name;
        mv.isPublic = v.isPublic;
        mv.isArray = v.dim.isArray;
        if (!constants.declarationInit(v.dim, mv.init))
            compileError(cerr::ConstantRequired, v.dim.pos, v.dim.name);
        // The index is taken before the entry is appended, which makes it the entry's own
        // position.
        mod.varIndex.insert(k, int(mod.vars.size()));
        mod.vars.push_back(std::move(mv));
    }
}

// The defaults of Optional parameters: constants of the module's scope.
void paramDefaults(ProcCompiler& constants, ModuleCode& mod, const ModuleAst& ast)
{
    // Comes after moduleVars, so a default may name a constant of the module. Parameters match by
    // position, as declareProcs adds one ParamInfo for each.
    for (std::size_t i = 0; i < ast.procs.size(); ++i) {
        ProcCode& p = *mod.procs[i];
        for (std::size_t k = 0; k < ast.procs[i].params.size(); ++k) {
            const ParamAst& x = ast.procs[i].params[k];
            if (!x.def)
                continue;
            ParamInfo& pi = p.params[k];
            pi.def = typedConstant(pi.type, constants.constant(*x.def), x.pos);
            pi.hasDefault = true;
        }
    }
}

void compileModuleAst(Runtime& rt, ModuleCode& mod, ModuleAst& ast)
{
    // The options are set first because folding already depends on them: compareText takes part in
    // comparing constant texts, and optionBase is the lower bound of arrays that give none.
    mod.compareText = ast.compareText;
    mod.optionExplicit = ast.optionExplicit;
    mod.optionBase = ast.optionBase;
    declareTypes(mod, ast);
    declareProcs(mod, ast);

    // Expressions at module level belong to no procedure, so they are compiled against a scratch
    // one that is thrown away. The compiler insists on declared names, since an unknown name in a
    // constant must not become a variable.
    ProcCode scratch;
    scratch.module = &mod;
    ProcCompiler constants(rt, mod, scratch, true);
    typeFields(constants, mod, ast);
    moduleVars(constants, mod, ast);
    paramDefaults(constants, mod, ast);

    // The bodies come last, when the module's names, types and defaults are known. A new compiler
    // for each procedure keeps locals, labels and loops apart.
    for (std::size_t i = 0; i < ast.procs.size(); ++i) {
        ProcCode& p = *mod.procs[i];
        ProcCompiler pc(rt, mod, p, mod.optionExplicit);
        pc.compileProc(ast.procs[i]);
    }
}

}  // namespace compiler_impl

std::shared_ptr<ModuleCode> compileModuleText(Runtime& rt, const QString& name, const QString& text)
{
    // The text is parsed before the module object is made. The module is then filled in place and
    // returned once all the steps have finished.
    ModuleAst ast = parseModule(text);
    auto mod = std::make_shared<ModuleCode>();
    mod->name = name;
    mod->text = text;
    compiler_impl::compileModuleAst(rt, *mod, ast);
    return mod;
}

std::unique_ptr<ProcCode> compileExpressionProc(Runtime& rt, const ModuleCode& module, const QString& expression)
{
    ExprP e = parseExpression(expression);
    // The expression is wrapped as a function, so its value is found in slot 0 like any function
    // result. Undeclared names are errors here, whatever the options of the module say.
    auto p = std::make_unique<ProcCode>();
    p->name = QStringLiteral("Evaluate");
    p->isFunction = true;
    p->module = &module;
    // The compiler only reads the module here.
    compiler_impl::ProcCompiler pc(rt, const_cast<ModuleCode&>(module), *p, true);
    pc.compileExpression(*e);
    return p;
}

}  // namespace qel::basic
