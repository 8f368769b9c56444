// The expression nodes and assignment targets the compiler builds and the
// interpreter runs (nodes.cpp).
#pragma once

#include "components/basic/operators.h"
#include "components/basic/program.h"

#include <atomic>

namespace qel::basic {

struct Builtin;

using BinFn = void (*)(const Variant&, const Variant&, Variant&);
using UnFn = void (*)(const Variant&, Variant&);

// The declared type of a value of the kind (Variant for Empty, Null and arrays).
VT typeOfKind(Variant::Kind k);

class ConstNode final : public Node {
public:
    ConstNode(Pos p, Variant v) : Node(p), value(std::move(v))
    {
        stype = typeOfKind(value.kind());
        number = fast::readNum(value);
        numeric = bool(number);
    }
    void eval(Frame&, Variant& out) const override { fast::copy(out, value); }
    const Variant& ref(Frame&, fast::Tmp&) const override { return value; }
    void exec(Frame&) const override {}
    const Variant* constant() const override { return &value; }
    fast::Num num(Frame&) const override { return number; }
    Variant value;
    fast::Num number;
};

class VarNode final : public Node {
public:
    VarNode(Pos p, int s) : Node(p), slot(s) { numeric = true; }
    void eval(Frame& f, Variant& out) const override { fast::copy(out, *f.vars[slot]); }
    const Variant& ref(Frame& f, fast::Tmp&) const override { return *f.vars[slot]; }
    void exec(Frame&) const override {}
    fast::Num num(Frame& f) const override { return fast::readNum(*f.vars[slot]); }
    int slot;
};

class ModVarNode final : public Node {
public:
    ModVarNode(Pos p, int i) : Node(p), index(i) { numeric = true; }
    void eval(Frame& f, Variant& out) const override;
    const Variant& ref(Frame& f, fast::Tmp& tmp) const override;
    void exec(Frame&) const override {}
    fast::Num num(Frame& f) const override;
    int index;
};

// A named extension object.
class ExtNode final : public Node {
public:
    ExtNode(Pos p, std::shared_ptr<ExtEntry> e) : Node(p), entry(std::move(e)) {}
    void eval(Frame& f, Variant& out) const override;
    const Variant& ref(Frame&, fast::Tmp&) const override { return entry->value; }
    std::shared_ptr<ExtEntry> entry;
};

// Err and Debug.
class RuntimeObjectNode final : public Node {
public:
    enum Kind : uint8_t { Err, Debug };
    RuntimeObjectNode(Pos p, Kind k) : Node(p), kind(k) {}
    void eval(Frame& f, Variant& out) const override;
    Kind kind;
};

// An argument of a call on an object: variables are written back (ByRef).
struct ObjArg {
    NodeP expr;
    Target* back = nullptr;   // owned by the node's targets
    QString name;             // given by name (name:=value); named ones come last
};

// A member of a "*" extension object used without a name.
class StarNode final : public Node {
public:
    StarNode(Pos p, std::shared_ptr<ExtEntry> e, QString m) : Node(p), entry(std::move(e)), member(std::move(m)) {}
    void eval(Frame& f, Variant& out) const override;
    void exec(Frame& f) const override;
    std::shared_ptr<ExtEntry> entry;
    QString member;
    std::vector<ObjArg> args;
    std::vector<TargetP> backs;
    mutable MemberCache cache;
};

// A name unknown at compile time: looked up among the extensions at run time
// (they may be published after the module was compiled), else the implicit
// local variable in `slot` (or error 500 without one).
class LateNameNode final : public Node {
public:
    LateNameNode(Pos p, QString n, int s) : Node(p), name(std::move(n)), slot(s) {}
    void eval(Frame& f, Variant& out) const override;
    const Variant& ref(Frame& f, fast::Tmp& tmp) const override;
    // The extension the name stands for now, or nothing.
    void resolve(Frame& f) const;
    QString name;
    int slot;
    mutable uint64_t generation = 0;
    mutable std::shared_ptr<ExtEntry> named;
    mutable std::shared_ptr<ExtEntry> star;
    mutable MemberCache cache;
};

// An operand of a binary operator: a variable or constant is read in place,
// anything else through its node.
struct Operand {
    enum Kind : uint8_t { Slot, Constant, ModuleVar, Expr } kind = Expr;
    int slot = 0;
    const Variant* value = nullptr;
    const Node* node = nullptr;
    fast::Num number = fast::noNum();   // a constant's plain number

    Operand() = default;
    explicit Operand(const Node* n);
    [[gnu::always_inline]] const Variant& get(Frame& f, fast::Tmp& t) const
    {
        switch (kind) {
        case Slot: return *f.vars[slot];
        case Constant: return *value;
        case ModuleVar: return moduleVar(f);
        default: {
            Variant& v = t.v();
            node->eval(f, v);
            return v;
        }
        }
    }
    const Variant& moduleVar(Frame& f) const;
    // The operand as a plain number (numeric nodes only).
    [[gnu::always_inline]] fast::Num num(Frame& f) const
    {
        switch (kind) {
        case Slot: return fast::readNum(*f.vars[slot]);
        case Constant: return number;
        case ModuleVar: return fast::readNum(moduleVar(f));
        default: return node->num(f);
        }
    }
};

class BinNode : public Node {
public:
    BinNode(Pos p, BinOp o, BinFn f, NodeP x, NodeP y)
        : Node(p), op(o), fn(f), a(std::move(x)), b(std::move(y)), oa(a.get()), ob(b.get())
    {
    }
    void eval(Frame& f, Variant& out) const override;
    BinOp op;
    BinFn fn;
    NodeP a, b;
    Operand oa, ob;
    bool strict = false;   // typed operands: an overflow raises 6 (fn is the typed operator)
};

// + - * \ Mod / with their Integer, Long and Double paths inline.
// How a numeric operand is read: a local variable's slot, a constant number,
// or through its node. Fixed per node, so that the common shapes need no calls.
enum class Shape : uint8_t { Slot, Const, Node };

template <Shape S>
[[gnu::always_inline]] inline fast::Num shapedNum(const Operand& o, Frame& f)
{
    if constexpr (S == Shape::Slot)
        return fast::readNum(*f.vars[o.slot]);
    else if constexpr (S == Shape::Const)
        return o.number;
    else
        return o.num(f);
}

template <BinOp OP, Shape A = Shape::Node, Shape B = Shape::Node>
class ArithNode final : public BinNode {
public:
    ArithNode(Pos p, BinFn f, NodeP x, NodeP y) : BinNode(p, OP, f, std::move(x), std::move(y))
    {
        numeric = a->numeric && b->numeric;
    }
    void eval(Frame& f, Variant& out) const override;
    fast::Num num(Frame& f) const override;
};

NodeP makeBinaryNode(Pos p, BinOp op, BinFn fn, NodeP a, NodeP b);

class CmpNode final : public Node {
public:
    CmpNode(Pos p, BinOp o, bool text, NodeP x, NodeP y, Declared dx, Declared dy)
        : Node(p), op(o), textCompare(text), a(std::move(x)), b(std::move(y)), oa(a.get()), ob(b.get()), da(dx), db(dy)
    {
        numericOperands = op != BinOp::Like && a->numeric && b->numeric;
        holds = op == BinOp::Like ? 0 : fast::holdsMask(comparisonHolds(op, -1), comparisonHolds(op, 0), comparisonHolds(op, 1));
    }
    void eval(Frame& f, Variant& out) const override;
    bool test(Frame& f) const override;
    // The comparison past the plain numbers of the fast paths.
    void compare(const Variant& x, const Variant& y, Variant& out) const;
    BinOp op;
    bool textCompare;
    NodeP a, b;
    Operand oa, ob;
    Declared da, db;   // how the operands are declared
    bool numericOperands = false;
    uint8_t holds = 0;   // which signs of a comparison make it true (fast::holds)
};

class UnNode final : public Node {
public:
    UnNode(Pos p, UnFn f, NodeP x) : Node(p), fn(f), a(std::move(x)) {}
    void eval(Frame& f, Variant& out) const override;
    UnFn fn;
    NodeP a;
};

// a & b & c ... built in one text.
class ConcatNode final : public Node {
public:
    explicit ConcatNode(Pos p) : Node(p) {}
    void eval(Frame& f, Variant& out) const override;
    std::vector<NodeP> parts;
};

// (a): always a value.
class ParenNode final : public Node {
public:
    ParenNode(Pos p, NodeP x) : Node(p), a(std::move(x)) {}
    void eval(Frame& f, Variant& out) const override { a->eval(f, out); }
    const Variant& ref(Frame& f, fast::Tmp& tmp) const override { return a->ref(f, tmp); }
    NodeP a;
};

// How one parameter of a script procedure gets its argument.
struct ArgBind {
    enum Kind : uint8_t { Missing, Value, Ref, Element };
    Kind kind = Missing;
    Node* expr = nullptr;       // Value; Element of a Variant: the value when it holds no array
    Target* target = nullptr;   // Ref, Element (owned by the call node)
};

class CallProcNode final : public Node {
public:
    CallProcNode(Pos p, const ProcCode* target) : Node(p), proc(target) {}
    void eval(Frame& f, Variant& out) const override;
    void exec(Frame& f) const override;
    const ProcCode* proc;
    std::vector<ArgBind> binds;        // one per parameter (the ParamArray one excluded)
    bool paramArray = false;           // the procedure has a ParamArray parameter
    std::vector<NodeP> rest;           // ParamArray arguments
    std::vector<NodeP> ownedNodes;
    std::vector<TargetP> ownedTargets;

private:
    // A plain call: every argument a value into a Variant parameter, no
    // ParamArray, and a procedure without local initial values or Statics
    // that returns a Variant. Known at the first call (the procedure may be
    // compiled after the call): -1 not yet, 0 no, 1 yes.
    bool plain() const;
    void evalGeneral(Frame& f, Variant& out) const;
    mutable std::atomic<int8_t> m_plain{-1};
};

class BuiltinNode final : public Node {
public:
    BuiltinNode(Pos p, const Builtin* b) : Node(p), fn(b) {}
    void eval(Frame& f, Variant& out) const override;
    const Builtin* fn;
    bool textResult = false;   // written with "$": a String, Null is error 94
    std::vector<NodeP> args;   // nullptr: left out
};

// obj.name(args): a property read or method call on an object.
class MemberNode final : public Node {
public:
    MemberNode(Pos p, NodeP o, QString n) : Node(p), obj(std::move(o)), name(std::move(n)) {}
    void eval(Frame& f, Variant& out) const override;
    void exec(Frame& f) const override;
    NodeP obj;
    QString name;
    std::vector<ObjArg> args;
    std::vector<TargetP> backs;
    mutable MemberCache cache;
};

// base(args): an array element, or the default member of an object.
class IndexNode final : public Node {
public:
    IndexNode(Pos p, NodeP b) : Node(p), base(std::move(b)), baseOp(base.get()) {}
    void eval(Frame& f, Variant& out) const override;
    void exec(Frame& f) const override;
    // A plain number in an array variable, read without side effects (None
    // for anything else: an object's default member is left to eval).
    fast::Num num(Frame& f) const override;
    // Called once the arguments are in place.
    void prepare()
    {
        if (args.size() == 1 && args[0].expr) {
            indexOp = Operand(args[0].expr.get());
            numeric = (baseOp.kind == Operand::Slot || baseOp.kind == Operand::ModuleVar) && args[0].name.isEmpty()
                && args[0].expr->numeric;
        }
    }
    NodeP base;
    std::vector<ObjArg> args;
    std::vector<TargetP> backs;
    mutable MemberCache cache;
    Operand baseOp;
    Operand indexOp;
};

class NewNode final : public Node {
public:
    NewNode(Pos p, QString c) : Node(p), cls(std::move(c)) {}
    void eval(Frame& f, Variant& out) const override;
    QString cls;
};

class TypeOfNode final : public Node {
public:
    TypeOfNode(Pos p, NodeP x, QString t) : Node(p), a(std::move(x)), type(std::move(t)) {}
    void eval(Frame& f, Variant& out) const override;
    NodeP a;
    QString type;
};

// ---------------------------------------------------------------- targets

// Stores into an array element of type t; the element keeps its value when the
// conversion fails, a record element takes the fields of the record.
[[gnu::always_inline]] inline void storeElement(Variant& slot, VT t, Variant&& v, bool isSet)
{
    if (!isSet && t == VT::Variant && !v.isObject()) {
        fast::move(slot, v);
        return;
    }
    if (t == VT::Record) {
        if (isSet)
            storeSet(t, slot, v);
        else
            storeLet(t, slot, v);
        return;
    }
    Variant tmp;
    if (isSet)
        storeSet(t, tmp, v);
    else
        storeLetMove(t, tmp, std::move(v));
    slot = std::move(tmp);
}

// Let and Set of a declared variable of type t; an array variable (t the type
// of its elements) takes arrays of its element type only.
inline void letVariable(Variant& dst, VT t, bool isArray, Variant&& v)
{
    if (isArray)
        storeArray(t, dst, std::move(v));
    else
        storeLetMove(t, dst, std::move(v));
}

inline void setVariable(Variant& dst, VT t, bool isArray, const Variant& v)
{
    if (isArray)
        raise(err::TypeMismatch);
    storeSet(t, dst, v);
}

class LocalTarget final : public Target {
public:
    LocalTarget(int s, VT t, bool array = false) : slot(s), vt(t), isArray(array) {}
    void let(Frame& f, Variant&& v) const override { letVariable(*f.vars[slot], vt, isArray, std::move(v)); }
    void set(Frame& f, Variant&& v) const override { setVariable(*f.vars[slot], vt, isArray, v); }
    void get(Frame& f, Variant& out) const override { out = *f.vars[slot]; }
    Variant* address(Frame& f) const override { return f.vars[slot]; }
    VT type() const override { return isArray ? VT::Variant : vt; }
    int slot;
    VT vt;          // of the variable, or of the elements of an array
    bool isArray;
};

class ModVarTarget final : public Target {
public:
    ModVarTarget(int i, VT t, bool array = false) : index(i), vt(t), isArray(array) {}
    void let(Frame& f, Variant&& v) const override;
    void set(Frame& f, Variant&& v) const override;
    void get(Frame& f, Variant& out) const override;
    Variant* address(Frame& f) const override;
    VT type() const override { return isArray ? VT::Variant : vt; }
    int index;
    VT vt;          // of the variable, or of the elements of an array
    bool isArray;
};

// A name resolved at run time (see LateNameNode).
class LateTarget final : public Target {
public:
    explicit LateTarget(LateNameNode* n) : node(n) {}
    void let(Frame& f, Variant&& v) const override;
    void set(Frame& f, Variant&& v) const override;
    void get(Frame& f, Variant& out) const override { node->eval(f, out); }
    Variant* address(Frame& f) const override;
    std::unique_ptr<LateNameNode> owner;
    LateNameNode* node;
};

// var(i, j) = v: an element of an array variable, or the default member of an
// object held in the variable; base(args) = v on any other object expression.
class ElementTarget final : public Target {
public:
    void let(Frame& f, Variant&& v) const override;
    void set(Frame& f, Variant&& v) const override;
    void get(Frame& f, Variant& out) const override;
    bool isElement() const override { return baseVar != nullptr; }
    bool elementOfArray(Frame& f) const override;
    void capture(Frame& f, std::vector<int32_t>& idx) const override;
    void storeCaptured(Frame& f, const std::vector<int32_t>& idx, Variant&& v) const override;
    void loadCaptured(Frame& f, const std::vector<int32_t>& idx, Variant& out) const override;
    void store(Frame& f, Variant&& v, bool isSet) const;
    // The type elements are stored as: the declared one, else the array's own.
    VT elementTypeOf(const VariantArray& arr) const;
    // The base variable itself where it has an address, else its value (or the
    // base expression's) in tmp.
    Variant* baseOf(Frame& f, Variant& tmp) const;
    // Called once the base and the indexes are in place.
    void prepare();
    TargetP baseVar;    // a variable
    NodeP baseExpr;     // or an expression giving an object
    std::vector<NodeP> indexes;
    VT elemType = VT::Variant;
    mutable MemberCache cache;
    int baseSlot = -1;  // the base is this local slot
    Operand indexOp;
};

// obj.name(args) = v
class MemberTarget final : public Target {
public:
    void let(Frame& f, Variant&& v) const override { store(f, std::move(v)); }
    void set(Frame& f, Variant&& v) const override { store(f, std::move(v)); }
    void get(Frame& f, Variant& out) const override;
    void store(Frame& f, Variant&& v) const;
    // The field itself when the object is a record (ReDim of an array field), with its declaration.
    Variant* recordField(Frame& f, const VarInit*& init) const;
    NodeP obj;                         // nullptr: a "*" extension member
    std::shared_ptr<ExtEntry> entry;   // the "*" extension
    QString name;
    std::vector<NodeP> args;
    mutable MemberCache cache;
};

// Mid(var, start[, length]) = text: characters of the variable's text replaced
// in place; the text keeps its length.
class MidTarget final : public Target {
public:
    void let(Frame& f, Variant&& v) const override;
    void set(Frame&, Variant&&) const override { raise(err::TypeMismatch); }
    void get(Frame& f, Variant& out) const override { inner->get(f, out); }
    TargetP inner;
    NodeP start;
    NodeP length;   // nullptr: as many as the text has
};

// LSet var = text, RSet var = text: the text left- or right-aligned in the
// variable's present length (cut at the right when longer).
class AlignTarget final : public Target {
public:
    void let(Frame& f, Variant&& v) const override;
    void set(Frame&, Variant&&) const override { raise(err::TypeMismatch); }
    void get(Frame& f, Variant& out) const override { inner->get(f, out); }
    TargetP inner;
    bool right = false;
};

// A named extension: read only.
class ReadOnlyTarget final : public Target {
public:
    ReadOnlyTarget(NodeP n, QString extension) : node(std::move(n)), name(std::move(extension)) {}
    void let(Frame&, Variant&&) const override;
    void set(Frame&, Variant&&) const override;
    void get(Frame& f, Variant& out) const override { node->eval(f, out); }
    NodeP node;
    QString name;
};

}  // namespace qel::basic
