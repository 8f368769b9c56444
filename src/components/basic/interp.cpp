// The interpreter: procedure calls, the instruction loop with the error
// handling of On Error and Resume, loops, and the debugger's trace.
#include "components/basic/builtins.h"
#include "components/basic/classes.h"
#include "components/basic/nodes.h"
#include "components/basic/operators.h"
#include "components/basic/records.h"

#include <pthread.h>

namespace qel::basic {

namespace interp_impl {

using K = Variant::Kind;

// Runs compiled procedures as a flat array of instructions indexed by f.pc. A call builds a
// FrameScope, fills parameter slots while the caller is still current, then enters the frame and
// hands it to runFrame. That calls execute until Return; a thrown Error goes to handleError, which
// either moves f.pc so that execute can start again or lets the error travel to the calling frame.
// Frames share the Runtime: its value stack, depth, top frame, Err object and the trace fields
// through which the debugger pauses between lines.
void execute(Runtime& rt, Frame& f);
bool handleError(Runtime& rt, Frame& f, const Error& e);
inline void runFrame(Runtime& rt, Frame& f);

// The frame of one procedure call: its slots on the runtime's value stack.
class FrameScope {
public:
    // The depth check and the stack push come before rt.depth is raised. If either throws, the
    // destructor does not run, and the depth is still what it was.
    FrameScope(Runtime& rt, const ProcCode& p, ModuleInstance& m, Frame* caller) : m_rt(rt), m_n(p.nslots)
    {
        rt.checkDepth();
        m_previousChunk = rt.stack.push(m_n, values, pointers);
        frame.rt = &rt;
        frame.proc = &p;
        frame.mod = &m;
        frame.vars = pointers;
        frame.caller = caller;
        ++rt.depth;
        frame.stepDepth = rt.depth;
    }
    ~FrameScope()
    {
        // A scope can end before enter(), when evaluating an argument throws. rt.top was not
        // changed then, so there is nothing to restore.
        if (m_entered)
            m_rt.top = m_savedTop;
        --m_rt.depth;
        // The frame's own values are cleared, not what the pointers lead to: a redirected slot
        // belongs to the caller or to the module and must keep its value.
        for (int i = 0; i < m_n; ++i)
            fast::clear(values[i]);
        // Each pointer leads back to its own value before the slots return to the stack, so no
        // redirection outlives the variable it led to.
        if (m_redirected)
            for (int i = 0; i < m_n; ++i)
                pointers[i] = &values[i];
        m_rt.stack.pop(m_n, m_previousChunk);
    }
    FrameScope(const FrameScope&) = delete;
    FrameScope& operator=(const FrameScope&) = delete;

    // Kept apart from construction because arguments are evaluated in between: until this call
    // rt.top is still the frame that was current before, not the half-filled new one.
    void enter()
    {
        m_savedTop = m_rt.top;
        m_rt.top = &frame;
        m_entered = true;
    }

    // Slot i stands for a variable elsewhere (a ByRef argument, a Static)
    // while the frame lasts.
    void redirect(int i, Variant* target)
    {
        pointers[i] = target;
        m_redirected = true;
    }

    Variant* values = nullptr;
    Variant** pointers = nullptr;
    Frame frame;

private:
    Runtime& m_rt;
    int m_n;
    int m_previousChunk = 0;
    Frame* m_savedTop = nullptr;
    bool m_entered = false;
    bool m_redirected = false;
};

// Slot 0 holds the function's result and parameters start at slot 1. Statics are redirected to
// storage in the module instance, which is how they keep their values between calls. A record
// result needs a fresh Record, since the body may assign its fields one by one.
[[gnu::always_inline]] inline void initLocals(Runtime& rt, const ProcCode& p, ModuleInstance& m, FrameScope& fs)
{
    for (const LocalInit& li : p.inits)
        fs.values[li.slot] = rt.initialValue(li);
    for (const auto& [slot, index] : p.statics)
        fs.redirect(slot, &m.statics[std::size_t(index)]);
    if (p.returnType != VT::Variant) {   // Variant for every Sub
        if (p.returnType == VT::Record)
            fs.values[0] = Variant(ObjectPtr(Record::make(p.returnRecord)));
        else
            fs.values[0] = defaultValue(p.returnType);
    }
}

// A declared default wins, then the zero value of the declared type. The Missing marker reaches
// the procedure just for a Variant parameter without a default.
void missingArg(const ParamInfo& pi, Variant& slot)
{
    if (pi.hasDefault)
        slot = pi.def;
    else if (pi.type != VT::Variant)
        slot = defaultValue(pi.type);
    else
        slot = Variant::missing();
}

// Worked out once per thread. The stack grows down towards addr, so the limit lies a margin above
// it: a quarter of the stack, at most 512 KiB. A 1 MiB stack keeps 256 KiB free, an 8 MiB stack
// 512 KiB. The result is null if the stack's bounds cannot be read.
const char* threadStackLimit()
{
    thread_local const char* limit = [] {
        const char* result = nullptr;
        pthread_attr_t attr;
        if (pthread_getattr_np(pthread_self(), &attr) == 0) {
            void* addr = nullptr;
            std::size_t size = 0;
            if (pthread_attr_getstack(&attr, &addr, &size) == 0 && addr && size > 0) {
                const std::size_t margin = std::min<std::size_t>(size / 4, 512 * 1024);
                result = static_cast<const char*>(addr) + margin;
            }
            pthread_attr_destroy(&attr);
        }
        return result;
    }();
    return limit;
}

// Tests one item of a Case list against the subject s, with the declared types of both sides
// passed along because they take part in choosing how to compare.
bool caseMatches(const Variant& s, const CaseItem& item, Frame& f, bool text)
{
    fast::Tmp t1, t2;
    Variant r;
    const Declared ds = Declared(item.subjectDeclared);
    switch (item.kind) {
    case CaseItemAst::Value:
        opCompareDeclared(BinOp::Eq, s, ds, item.a->ref(f, t1), Declared(item.aDeclared), text, r);
        break;
    // A range is two comparisons, and the upper bound is not evaluated when the lower one fails.
    // For Case 1 To 5 a subject of 7 passes Ge and fails Le; a subject of 0 stops at Ge.
    case CaseItemAst::Range: {
        opCompareDeclared(BinOp::Ge, s, ds, item.a->ref(f, t1), Declared(item.aDeclared), text, r);
        if (!r.isTrue())
            return false;
        opCompareDeclared(BinOp::Le, s, ds, item.b->ref(f, t2), Declared(item.bDeclared), text, r);
        break;
    }
    default: opCompareDeclared(item.op, s, ds, item.a->ref(f, t1), Declared(item.aDeclared), text, r); break;
    }
    // A comparison can give something other than a Boolean, such as Null; that counts as no match
    // and not as an error.
    return r.kind() == K::Boolean && r.toBool();
}

// Numeric loop bounds: texts become numbers, Null is an error.
void numericBound(Variant& v)
{
    // An object is replaced by its value first, so that value then goes through the same rules: a
    // text in it becomes a Double, Null raises.
    if (v.isObject())
        v = objectValue(v);
    switch (v.kind()) {
    case K::Null: raise(err::InvalidUseOfNull);
    case K::String: v = Variant(v.toDouble()); break;
    case K::Empty: v = Variant::fromInteger(0); break;
    case K::Boolean:
    case K::Byte:
    case K::Integer:
    case K::Long:
    case K::Single:
    case K::Double:
    case K::Currency:
    case K::Date: break;
    default: raise(err::TypeMismatch);
    }
}

// The sign of step picks the direction, and a step of 0 counts as upward. With step -1 and end 1,
// a counter of 1 goes on and 0 stops. Operands that cannot be ordered raise instead of ending the
// loop quietly.
bool forContinues(const Variant& counter, const Variant& end, const Variant& step)
{
    const std::optional<int> dir = Variant::compare(step, Variant(0));
    const std::optional<int> c = Variant::compare(counter, end);
    if (!c || !dir)
        raise(err::InvalidUseOfNull);
    return *dir >= 0 ? *c <= 0 : *c >= 0;
}

// The normal end of For Each: over a collection the loop variable is left
// Empty (Nothing when declared As Object); over an array it keeps the last element.
void endForEach(Frame& f, const Instr& in)
{
    *f.vars[in.a] = Variant();
    // The flag in slot a + 2 was stored by ForEachInit. It is read before the slots are emptied,
    // as it decides what happens to the loop variable.
    const bool overCollection = f.vars[in.a + 2]->kind() == K::Boolean && f.vars[in.a + 2]->toBool();
    *f.vars[in.a + 2] = Variant();
    if (!overCollection)
        return;
    if (in.t->type() == VT::Object)
        in.t->set(f, Variant::nothing());
    else
        in.t->let(f, Variant());
}

// ReDim [Preserve] of a variable or of a member (a record's array field, a host
// object's array property): new bounds, the elements of the declared type.
void redimArray(Frame& f, const Instr& in)
{
    const auto& redim = *static_cast<const ReDimSpec*>(in.extra);
    std::vector<VariantArray::Bound> bounds;
    fast::Tmp t;
    // Every bound is evaluated before the target is touched, so a failing bound leaves the old
    // array in place. A lower bound left out comes from the module's Option Base. 1 To 5 gives a
    // count of 5; 0 To -1 gives 0, which is accepted; 0 To -2 gives -1 and raises.
    for (const auto& [lo, hi] : redim.bounds) {
        const int32_t lower = lo ? lo->ref(f, t).toLong() : f.proc->module->optionBase;
        const int32_t upper = hi->ref(f, t).toLong();
        const int64_t count = int64_t(upper) - lower + 1;
        if (count < 0)
            raise(err::SubscriptOutOfRange);
        bounds.push_back(VariantArray::Bound{lower, int32_t(count)});
    }
    checkArraySize(bounds);
    VT elem = redim.elemType;
    RecordTypePtr record = redim.record;
    // Three ways to reach the array: the address of a variable, the field of a record, or, when
    // neither exists, a copy in held that goes back through let at the end.
    Variant* var = in.t->address(f);
    const VarInit* field = nullptr;
    if (!var)
        if (const auto* member = dynamic_cast<const MemberTarget*>(in.t))
            var = member->recordField(f, field);
    Variant held;   // a member without an address: read, changed, written back
    if (!var) {
        in.t->get(f, held);
        var = &held;
    }
    // Without a type in the ReDim itself, the element type comes from the record field's
    // declaration, or from the array that was read into held.
    if (!redim.declared) {
        if (field) {
            elem = field->type;
            record = field->record;
        } else if (var == &held && held.kind() == K::Array) {
            elem = typeOfElements(held.array().elementType());
        }
    }
    // Records need their type to create new elements. If it is still unknown, the first existing
    // element supplies it; with no element to ask, the ReDim is refused.
    if (elem == VT::Record && !record && var->kind() == K::Array && var->array().size() > 0)
        if (const Record* r = recordOf(var->array().items()[0]))
            record = r->type;
    if (elem == VT::Record && !record)
        raise(err::TypeMismatch);
    // Preserve has an effect just on an array that already has dimensions. Otherwise there is
    // nothing to keep, and a new array is made as without Preserve.
    if (redim.preserve && var->kind() == K::Array && var->array().dimensions() > 0) {
        VariantArray& arr = var->mutableArray();
        const std::size_t old = arr.size();
        arr.redim(bounds, true);
        // The array's own element type replaces an unspecified one, so that elements added to a
        // typed array get that type's default and not Empty.
        if (elem == VT::Variant)
            elem = typeOfElements(arr.elementType());
        if (elem == VT::Record) {
            // Charged before the records are created, and for the added ones alone: growing from
            // 10 to 15 elements charges 5. When the array shrinks, min makes the difference 0 and
            // the loop below does not run.
            chargeMemory(int64_t(arr.size() - std::min(old, arr.size())) * recordBytes(*record));
            for (std::size_t k = old; k < arr.size(); ++k) {
                interruptPoint(k);
                arr.items()[k] = Variant(ObjectPtr(Record::make(record)));
            }
        } else if (elem != VT::Variant) {
            const Variant d = defaultValue(elem);
            for (std::size_t k = old; k < arr.size(); ++k)
                arr.items()[k] = d;
        }
    } else {
        *var = makeArray(bounds, elem, record);
    }
    // A copy has to be written back, or the member would keep its old array.
    if (var == &held)
        in.t->let(f, std::move(held));
}

// Objects go through set so that the loop variable refers to the object itself; other values go
// through let, with its conversion to the variable's type. Both get a copy, which leaves the
// array's element in place.
void assignElement(Frame& f, const Target& t, const Variant& item)
{
    if (item.isObject())
        t.set(f, Variant(item));
    else
        t.let(f, Variant(item));
}

}  // namespace interp_impl

using namespace interp_impl;

// ---------------------------------------------------------------- calls

bool CallProcNode::plain() const
{
    int8_t known = m_plain.load(std::memory_order_relaxed);
    if (known < 0) {
        const ProcCode& p = *proc;
        bool yes = !paramArray && p.inits.empty() && p.statics.empty() && p.returnType == VT::Variant
                   && binds.size() <= p.params.size();
        for (std::size_t i = 0; yes && i < binds.size(); ++i)
            yes = binds[i].kind == ArgBind::Value && p.params[i].type == VT::Variant && !p.params[i].record;
        known = yes ? 1 : 0;
        m_plain.store(known, std::memory_order_relaxed);
    }
    return known == 1;
}

// A plain call: the arguments' values into the parameters, run; any other
// goes through evalGeneral.
void CallProcNode::eval(Frame& f, Variant& out) const
{
    if (!plain()) {
        evalGeneral(f, out);
        return;
    }
    Runtime& rt = *f.rt;
    const ProcCode& p = *proc;
    FrameScope fs(rt, p, *f.mod, &f);
    Variant* slot = fs.values + 1;
    for (const ArgBind& b : binds) {
        // num gives an empty result when the value is not a plain number, and eval then evaluates
        // the expression from the start. An expression marked numeric must therefore stand being
        // evaluated twice.
        if (b.expr->numeric) {
            const fast::Num r = b.expr->num(f);
            if (r) {
                fast::putNum(*slot++, r);
                continue;
            }
        }
        b.expr->eval(f, *slot++);
    }
    // Entered after the last argument, since the arguments belong to the caller's frame f.
    fs.enter();
    runFrame(rt, fs.frame);
    if (p.isFunction)
        fast::move(out, fs.values[0]);
    else
        fast::clear(out);
}

// Handles each kind of argument binding, then the ParamArray and the locals, runs the body and
// finally writes array elements back. Slot i belongs to binds[i - 1], because slot 0 is the
// result.
[[gnu::noinline]] void CallProcNode::evalGeneral(Frame& f, Variant& out) const
{
    Runtime& rt = *f.rt;
    const ProcCode& p = *proc;
    FrameScope fs(rt, p, *f.mod, &f);
    std::unique_ptr<std::vector<std::vector<int32_t>>> captured;   // array elements passed ByRef
    const ArgBind* b = binds.data();
    const ParamInfo* pi = p.params.data();
    for (std::size_t i = 1, n = binds.size() + 1; i < n; ++i, ++b, ++pi) {
        Variant& slot = fs.values[i];
        switch (b->kind) {
        case ArgBind::Value:
            if (b->expr->numeric && pi->type == VT::Variant) {
                const fast::Num r = b->expr->num(f);
                if (r) {
                    fast::putNum(slot, r);
                    break;
                }
            }
            b->expr->eval(f, slot);
            if (pi->type != VT::Variant) {
                coerceValue(pi->type, slot);
                if (pi->record)
                    checkRecordType(slot, pi->record);
            }
            break;
        case ArgBind::Ref: {
            Variant* a = b->target->address(f);
            // The parameter can share the caller's variable just when no conversion is needed.
            // Otherwise it gets a converted copy, and what the procedure assigns to it does not
            // reach the caller.
            if (a && (pi->type == VT::Variant || pi->type == b->target->type())) {
                fs.redirect(int(i), a);
                if (pi->record)
                    checkRecordType(*a, pi->record);
            } else {
                b->target->get(f, slot);
                coerceValue(pi->type, slot);
                if (pi->record)
                    checkRecordType(slot, pi->record);
            }
            break;
        }
        case ArgBind::Element: {
            if (b->expr && !b->target->elementOfArray(f)) {
                // A Variant that holds no array: v(1) is a value (an object's default member).
                b->expr->eval(f, slot);
                coerceValue(pi->type, slot);
                break;
            }
            if (!captured)
                captured = std::make_unique<std::vector<std::vector<int32_t>>>(binds.size());
            std::vector<int32_t>& idx = (*captured)[i - 1];
            // The subscripts are evaluated once and kept, so the value returns to the element it
            // came from. For a(i) with i = 3, the procedure may set i to 4 and element 3 is still
            // the one written.
            b->target->capture(f, idx);
            b->target->loadCaptured(f, idx, slot);
            coerceValue(pi->type, slot);
            break;
        }
        case ArgBind::Missing: missingArg(*pi, slot); break;
        }
    }
    if (paramArray) {
        // The ParamArray parameter gets the remaining arguments.
        std::vector<Variant> items(rest.size());
        for (std::size_t k = 0; k < rest.size(); ++k) {
            if (rest[k])
                rest[k]->eval(f, items[k]);
            else
                items[k] = Variant::missing();
        }
        fs.values[binds.size() + 1] = Variant(VariantArray::fromList(std::move(items)));
    }
    initLocals(rt, p, *f.mod, fs);
    fs.enter();
    runFrame(rt, fs.frame);
    // Reached on a normal return; an error thrown by the body skips it, and the elements keep
    // their old values. An empty subscript list marks an argument that was passed as a plain
    // value.
    if (captured) {
        for (std::size_t i = 0; i < binds.size(); ++i) {
            if (binds[i].kind == ArgBind::Element && !(*captured)[i].empty())
                binds[i].target->storeCaptured(f, (*captured)[i], std::move(*fs.pointers[i + 1]));
        }
    }
    if (p.isFunction)
        fast::move(out, fs.values[0]);
    else
        fast::clear(out);
}

// A call as a statement: the result is received in a temporary and dropped.
void CallProcNode::exec(Frame& f) const
{
    Variant t;
    eval(f, t);
}

// Calls a procedure with arguments given at run time, matched by position. Too many arguments
// raise unless a ParamArray takes the surplus, and a gap is accepted just for optional parameters.
Variant Runtime::callByName(ModuleInstance& m, const ProcCode& p, Args& args)
{
    const std::size_t np = p.params.size();
    const bool hasParamArray = np > 0 && p.params.back().paramArray;
    const std::size_t fixed = hasParamArray ? np - 1 : np;
    if (!hasParamArray && args.size() > np)
        raise(err::WrongArgumentCount, p.name);
    FrameScope fs(*this, p, m, top);
    for (std::size_t i = 0; i < fixed; ++i) {
        const ParamInfo& pi = p.params[i];
        Variant& slot = fs.values[i + 1];
        if (i < args.size() && !args[i].isMissing()) {
            if (pi.byRef) {
                // The conversion happens in args itself, and the parameter then shares that entry.
                // The code that called this function finds the procedure's changes in args
                // afterwards.
                coerceValue(pi.type, args[i]);
                fs.redirect(int(i + 1), &args[i]);
            } else {
                slot = args[i];
                coerceValue(pi.type, slot);
            }
            if (pi.record)
                checkRecordType(*fs.pointers[i + 1], pi.record);
        } else {
            if (!pi.optional)
                raise(449, p.name);
            missingArg(pi, slot);
        }
    }
    if (hasParamArray) {
        std::vector<Variant> items;
        for (std::size_t k = fixed; k < args.size(); ++k)
            items.push_back(args[k]);
        fs.values[fixed + 1] = Variant(VariantArray::fromList(std::move(items)));
    }
    initLocals(*this, p, m, fs);
    fs.enter();
    run(fs.frame);
    return p.isFunction ? std::move(fs.values[0]) : Variant();
}

void Runtime::outOfStack()
{
    raise(28);
}

void Runtime::poll()
{
    if (++pollCounter >= pollInterval) {
        // Reset before the host runs, so code that it starts from doEvents begins a new count.
        pollCounter = 0;
        if (Host* h = host())
            h->doEvents();
    }
}

// ---------------------------------------------------------------- the instruction loop

namespace interp_impl {

// Returns false when the error is not handled in this frame.
bool handleError(Runtime& rt, Frame& f, const Error& e)
{
    // Only the frame where the error arose records the position. While the error travels outwards
    // the flag stays set, so callers do not replace it with the line of their call.
    if (!rt.failurePositioned) {
        const Instr& in = f.proc->code[std::size_t(f.pc)];
        rt.pending.line = in.pos.line;
        rt.pending.col = in.pos.col;
        rt.pending.module = f.proc->module->name;
        rt.failurePositioned = true;
    }
    // An error inside an active handler is not handled by that same handler; it goes to the
    // caller, as it does with no On Error in force.
    if (f.inHandler || f.onError == 0)
        return false;
    // A handled error may loop (Resume, Resume Next into a GoTo): it counts as a loop turn.
    rt.loopCheck(f);
    rt.failurePositioned = false;
    rt.err->setFrom(e, f.proc->module->name);
    rt.errLine = f.proc->code[std::size_t(f.pc)].pos.line;
    // Instructions advance f.pc after their work, so here it normally still names the one that
    // failed. If 12 failed, Resume Next mode goes on at 13, while On Error GoTo jumps to handlerPc
    // and keeps 12 for a later Resume. A conditional jump whose test fails therefore falls through
    // to the next instruction.
    f.errPc = f.pc;
    if (f.onError == 1) {
        f.pc = f.pc + 1;
    } else {
        f.inHandler = true;
        f.pc = f.handlerPc;
    }
    return true;
}

// Loops until Return. Every other way out is an exception, after which f.pc tells where to go on,
// so an instruction must not leave it half updated.
void execute(Runtime& rt, Frame& f)
{
    const Instr* code = f.proc->code.data();
    for (;;) {
        const Instr& in = code[f.pc];
        if (rt.traceOn)
            rt.trace(f, in);
        switch (in.op) {
        case IOp::Nop: ++f.pc; break;
        case IOp::Exec:
            in.e1->exec(f);
            ++f.pc;
            break;
        case IOp::LetLocal: {
            Variant& dst = *f.vars[in.a];
            // c is the slot of the source variable, or negative when the right side is some other
            // expression. Heap kinds and values that need conversion take the longer way below.
            if (in.c >= 0) {
                // x = y between locals: a plain value is copied as it is.
                const Variant& src = *f.vars[in.c];
                if (!fast::heap(src.kind()) && (in.type == VT::Variant || kindMatchesType(in.type, src.kind()))) {
                    fast::copy(dst, src);
                    ++f.pc;
                    break;
                }
            }
            // For a typed variable the result must also have the kind already stored there. A Long
            // variable that receives a Double falls through to storeLetMove, which converts it.
            if (in.e1->numeric && (in.type == VT::Variant || kindMatchesType(in.type, dst.kind()))) {
                // A plain number into a Variant, or of the variable's own kind: no conversion.
                const fast::Num r = in.e1->num(f);
                if (r && (in.type == VT::Variant || fast::numKind(r) == dst.kind())) {
                    fast::putNum(dst, r);
                    ++f.pc;
                    break;
                }
            }
            if (in.type == VT::Variant) {
                // Into a temporary first: a failing assignment keeps the old value.
                fast::Tmp t;
                Variant& v = t.v();
                in.e1->eval(f, v);
                // In mode 0 an object on the right is replaced by its value; in other modes the
                // Variant receives the object itself.
                if (v.kind() == K::Object && in.mode == 0)
                    v = objectValue(v);
                fast::move(dst, v);
            } else {
                Variant t;
                in.e1->eval(f, t);
                storeLetMove(in.type, dst, std::move(t));
            }
            ++f.pc;
            break;
        }
        case IOp::Let: {
            fast::Tmp t;
            Variant& v = t.v();
            in.e1->eval(f, v);
            in.t->let(f, std::move(v));
            ++f.pc;
            break;
        }
        case IOp::Set: {
            Variant t;
            in.e1->eval(f, t);
            in.t->set(f, std::move(t));
            ++f.pc;
            break;
        }
        case IOp::Append: {
            Variant t;
            in.e1->eval(f, t);
            Variant& dst = *f.vars[in.a];
            if (dst.kind() == K::String && t.kind() != K::Object) {
                const QString tail = t.kind() == K::String ? t.stringRef() : t.toText();
                // Checked before dst is emptied, so a text that would grow too long raises while
                // the variable still holds its old value.
                checkStringLength(dst.stringRef().size() + tail.size(), tail.size());
                QString s = dst.stringRef();
                dst = Variant();   // s now holds the only reference: it grows in place
                s += tail;
                dst = Variant(std::move(s));
            } else {
                Variant r;
                opConcat(dst, t, r);
                storeLetMove(in.type, dst, std::move(r));
            }
            ++f.pc;
            break;
        }
        case IOp::Jump:
            f.pc = in.a;
            if (in.mode)
                rt.loopCheck(f);
            break;
        case IOp::JumpFalse:
        case IOp::JumpTrue: {
            bool c;
            // A c of 0 or more promises that e1 is a CmpNode; the cast does not check it. If
            // either operand is not a plain number, test evaluates both again.
            if (in.c >= 0) {
                // A comparison of plain numbers, without the call of test().
                const auto& cmp = static_cast<const CmpNode&>(*in.e1);
                const fast::Num x = cmp.oa.num(f);
                const fast::Num y = cmp.ob.num(f);
                c = x && y ? fast::holds(cmp.holds, fast::numCompare(x, y)) : cmp.test(f);
            } else {
                c = in.e1->test(f);
            }
            // One test serves both instructions: JumpTrue jumps when c is true, JumpFalse when c
            // is false.
            if (c == (in.op == IOp::JumpTrue)) {
                f.pc = in.a;
                if (in.mode)
                    rt.loopCheck(f);
            } else {
                ++f.pc;
            }
            break;
        }
        // End and step are evaluated once, into slots a and a + 1, where ForNext reads them on
        // each turn. Changing the variables they came from inside the loop does not alter its
        // bounds.
        case IOp::ForInit: {
            Variant start;
            in.e1->eval(f, start);
            numericBound(start);
            Variant& endV = *f.vars[in.a];
            in.e2->eval(f, endV);
            numericBound(endV);
            Variant& stepV = *f.vars[in.a + 1];
            if (in.e3) {
                in.e3->eval(f, stepV);
                numericBound(stepV);
            } else {
                stepV = Variant::fromInteger(1);
            }
            // A Variant counter counts in the widest of Integer and Long among the three.
            if (in.t->type() == VT::Variant && start.kind() == K::Integer && fast::smallInt(endV.kind())
                && fast::smallInt(stepV.kind()) && (endV.kind() == K::Long || stepV.kind() == K::Long))
                start = Variant(int(fast::integerOf(start)));
            in.t->let(f, std::move(start));
            Variant cur;
            // The first test uses the counter as stored, since let may have converted it to the
            // variable's type. With 5 To 1 the counter keeps 5 and control goes to in.b, past the
            // loop.
            const Variant* c = in.t->address(f);
            if (!c) {
                in.t->get(f, cur);
                c = &cur;
            }
            if (forContinues(*c, endV, stepV))
                ++f.pc;
            else
                f.pc = in.b;
            break;
        }
        case IOp::ForNext: {
            const Variant& endV = *f.vars[in.a];
            const Variant& stepV = *f.vars[in.a + 1];
            Variant* c = in.c >= 0 ? f.vars[in.c] : in.t->address(f);
            bool more;
            const K ek = endV.kind();
            const K sk = stepV.kind();
            int64_t next;
            // The sum is formed in 64 bits inside the condition. 2147483647 + 1 fails the range
            // test here, falls to the next branch and raises Overflow there.
            if (c && c->kind() == K::Long && ek == K::Long && sk == K::Long
                && (next = int64_t(c->rawLong()) + stepV.rawLong()) >= INT32_MIN && next <= INT32_MAX) {
                // A Long counter, the common loop: no detours.
                fast::setLong(*c, int32_t(next));
                more = stepV.rawLong() >= 0 ? next <= endV.rawLong() : next >= endV.rawLong();
            } else if (c && fast::smallInt(c->kind()) && fast::smallInt(ek) && fast::smallInt(sk)) {
                const int64_t step = fast::smallIntOf(stepV);
                const int64_t v = int64_t(fast::smallIntOf(*c)) + step;
                if (c->kind() == K::Long && v >= INT32_MIN && v <= INT32_MAX) {
                    fast::setLong(*c, int32_t(v));
                } else if (c->kind() == K::Integer && v >= -32768 && v <= 32767) {
                    *c = Variant::fromInteger(int16_t(v));
                } else if (in.t->type() == VT::Integer) {
                    raise(err::Overflow);
                } else if (v >= INT32_MIN && v <= INT32_MAX) {
                    fast::setLong(*c, int32_t(v));
                } else {
                    raise(err::Overflow);
                }
                const int64_t e = fast::smallIntOf(endV);
                more = step >= 0 ? v <= e : v >= e;
            } else {
                // Other kinds, and counters without an address, use the general addition. The end
                // test takes the sum itself, not the value after its conversion by let.
                Variant cur, sum;
                in.t->get(f, cur);
                opAdd(cur, stepV, sum);
                in.t->let(f, Variant(sum));
                more = forContinues(sum, endV, stepV);
            }
            // The counter has already been advanced, so after 1 To 3 it is left at 4. Here in.b is
            // the start of the body, whereas in ForInit it is the exit.
            if (more) {
                f.pc = in.b;
                rt.loopCheck(f);
            } else {
                ++f.pc;
            }
            break;
        }
        // Slot a holds the elements, a + 1 the index and a + 2 whether they came from an object.
        // An object's members are listed once, before the first turn, so the loop walks that list.
        // An empty list goes straight to the exit at in.b.
        case IOp::ForEachInit: {
            Variant coll;
            in.e1->eval(f, coll);
            Variant& items = *f.vars[in.a];
            if (coll.kind() == K::Array)
                items = coll;
            else if (coll.kind() == K::Object)
                items = Variant(VariantArray::fromList(objectOf(coll).enumerate()));
            else
                raise(err::TypeMismatch);
            *f.vars[in.a + 2] = Variant(coll.kind() == K::Object);
            if (items.array().size() == 0) {
                endForEach(f, in);
                f.pc = in.b;
                break;
            }
            *f.vars[in.a + 1] = Variant(0);
            assignElement(f, *in.t, items.array().items()[0]);
            ++f.pc;
            break;
        }
        case IOp::ForEachNext: {
            Variant& items = *f.vars[in.a];
            Variant& index = *f.vars[in.a + 1];
            const int32_t k = index.toLong() + 1;
            // endForEach empties the slot, so a jump back into a finished loop finds no array here
            // and ends again.
            if (items.kind() == K::Array && std::size_t(k) < items.array().size()) {
                index = Variant(int(k));
                assignElement(f, *in.t, items.array().items()[std::size_t(k)]);
                f.pc = in.b;
                rt.loopCheck(f);
            } else {
                endForEach(f, in);
                ++f.pc;
            }
            break;
        }
        case IOp::CaseTest: {
            const Variant& s = *f.vars[in.a];
            const auto& items = *static_cast<const std::vector<CaseItem>*>(in.extra);
            bool hit = false;
            // Items are tried in order up to the first match; the expressions of later ones are
            // not evaluated.
            for (const CaseItem& item : items) {
                if (caseMatches(s, item, f, f.proc->module->compareText)) {
                    hit = true;
                    break;
                }
            }
            f.pc = hit ? in.b : f.pc + 1;
            break;
        }
        case IOp::OnError:
            // GoTo0 switches handling off but leaves an active handler active, so Resume still
            // works in it. GoToMinus1 does the reverse: it ends the active handler and keeps the
            // mode. Each form clears Err.
            switch (OnErrorMode(in.mode)) {
            case OnErrorMode::GoTo0: f.onError = 0; break;
            case OnErrorMode::ResumeNext: f.onError = 1; break;
            case OnErrorMode::GoToLabel:
                f.onError = 2;
                f.handlerPc = in.a;
                break;
            case OnErrorMode::GoToMinus1: f.inHandler = false; break;
            }
            rt.err->clear();
            ++f.pc;
            break;
        case IOp::Resume:
            if (!f.inHandler)
                raise(20);
            // Comes before inHandler is reset: an Error thrown here is then passed to the caller
            // instead of entering the same handler again.
            rt.loopCheck(f);
            f.inHandler = false;
            rt.err->clear();
            switch (ResumeMode(in.mode)) {
            case ResumeMode::Same: f.pc = f.errPc; break;
            case ResumeMode::Next: f.pc = f.errPc + 1; break;
            case ResumeMode::Label: f.pc = in.a; break;
            }
            break;
        case IOp::Return:
            // Leaving from inside a handler counts as having dealt with the error. Outside one,
            // Err is left as it is, and the caller can still read it.
            if (f.inHandler)
                rt.err->clear();
            return;
        case IOp::ReDim:
            redimArray(f, in);
            ++f.pc;
            break;
        case IOp::Erase: {
            Variant* var = in.t->address(f);
            if (!var || var->kind() != K::Array)
                raise(err::TypeMismatch);
            // In a fixed array records are reset in place and other elements get the default of
            // the declared type. A dynamic array loses its bounds and keeps its element type.
            if (in.mode) {   // a fixed array keeps its size
                const Variant d = defaultValue(in.type);
                for (Variant& item : var->mutableArray().items()) {
                    if (Record* r = recordOf(item))
                        r->reset();
                    else
                        item = d;
                }
            } else {
                *var = makeArray({}, typeOfElements(var->array().elementType()));
            }
            ++f.pc;
            break;
        }
        case IOp::Raise: {
            fast::Tmp t;
            const int32_t n = in.e1->ref(f, t).toLong();
            // Accepts 1 to 65535; 0 and 65536 raise InvalidProcedureCall in place of the requested
            // error.
            if (n <= 0 || n > 65535)
                raise(err::InvalidProcedureCall);
            raise(n);
        }
        case IOp::Stop:
            if (rt.host())
                rt.pauseAt(f, PauseReason::StopStatement);
            ++f.pc;
            break;
        // EndRun is not an Error, so no On Error in any calling frame can stop it.
        case IOp::End: throw EndRun();
        case IOp::Print: {
            const auto& items = *static_cast<const std::vector<PrintItem>*>(in.extra);
            for (const PrintItem& item : items) {
                fast::Tmp t;
                switch (item.kind) {
                case PrintItem::Value:
                    if (item.node)
                        rt.printText(printForm(item.node->ref(f, t)));
                    break;
                case PrintItem::Spc: {
                    // A negative count prints no spaces. The length is checked before the text is
                    // built.
                    const int64_t n = std::max<int64_t>(0, item.node->ref(f, t).toLong());
                    checkStringLength(rt.printLine.size() + n);
                    rt.printText(QString(n, u' '));
                    break;
                }
                case PrintItem::Tab:
                    if (item.node)
                        rt.printTab(item.node->ref(f, t).toLong());
                    else
                        rt.printZone();
                    break;
                }
                if (item.sep == u',')
                    rt.printZone();
            }
            // A separator after the last item keeps the line open for the next Print; without one,
            // or with no items, the line ends.
            if (items.empty() || items.back().sep == 0)
                rt.endPrintLine();
            ++f.pc;
            break;
        }
        case IOp::ClearSlot:
            *f.vars[in.a] = Variant();
            ++f.pc;
            break;
        case IOp::LoopCheck:
            rt.loopCheck(f);
            ++f.pc;
            break;
        }
    }
}

}  // namespace interp_impl

namespace interp_impl {

// The instruction loop of a frame with its error handling (On Error, Resume).
[[gnu::always_inline]] inline void runFrame(Runtime& rt, Frame& f)
{
    // A handled error starts execute again at the f.pc that handleError chose. The order of the
    // catch clauses matters: EndRun and Interrupted must be let through before the last clause,
    // which would turn them into an Error that On Error could swallow.
    for (;;) {
        try {
            execute(rt, f);
            return;
        } catch (const Error& e) {
            if (!handleError(rt, f, e))
                throw;
        } catch (const EndRun&) {
            throw;
        } catch (const Interrupted&) {
            throw;
        } catch (...) {
            // Other C++ exceptions become an Error, so On Error can handle them too, and callers
            // receive that Error when this frame does not.
            const Error e = Error::fromCurrentException();
            if (!handleError(rt, f, e))
                throw e;
        }
    }
}

}  // namespace interp_impl

void Runtime::run(Frame& f)
{
    runFrame(*this, f);
}

// Must be called on the thread that will run the program, because the limit describes the calling
// thread's stack.
void Runtime::prepareStack()
{
    stackLimit = threadStackLimit();
}

// ---------------------------------------------------------------- debugger

void Runtime::updateTrace()
{
    bool any = false;
    for (auto it = breakpoints.cbegin(); it != breakpoints.cend() && !any; ++it)
        any = !it.value().isEmpty();
    traceOn = pauseRequested || stepMode != 0 || any;
    lastTraceLine = -1;
    lastTraceProc = nullptr;
}

void Runtime::trace(Frame& f, const Instr& in)
{
    // A line usually has several instructions, and this lets it stop once. A pause request is
    // honoured even in the middle of a line.
    if (in.pos.line == lastTraceLine && f.proc == lastTraceProc && !pauseRequested)
        return;
    lastTraceLine = in.pos.line;
    lastTraceProc = f.proc;
    std::optional<PauseReason> reason;
    if (pauseRequested)
        reason = PauseReason::Request;
    else if (stepMode == 1 || (stepMode == 2 && depth <= stepDepth) || (stepMode == 3 && depth < stepDepth))
        reason = PauseReason::Step;
    else {
        auto it = breakpoints.constFind(f.proc->module->name.toCaseFolded());
        if (it != breakpoints.cend() && it->contains(in.pos.line))
            reason = PauseReason::Breakpoint;
    }
    if (reason)
        pauseAt(f, *reason);
}

void Runtime::pauseAt(Frame& f, PauseReason reason)
{
    // The step that led here is finished, so it is cancelled before the host takes over; the
    // host's answer sets a new one below.
    pauseRequested = false;
    stepMode = 0;
    // Pauses can nest when code runs during a pause, so the outer frame is put back afterwards,
    // also when the host throws.
    Frame* savedPaused = pausedFrame;
    pausedFrame = &f;
    DebugAction action = DebugAction::Continue;
    try {
        const std::shared_ptr<Engine> e = engine.lock();
        Host* h = host();
        // With no host or no engine there is nobody to ask, and the program goes on.
        action = h && e ? h->pause(*e, reason) : DebugAction::Continue;
    } catch (...) {
        pausedFrame = savedPaused;
        throw;
    }
    pausedFrame = savedPaused;
    if (Host* h = host())
        h->resume();
    switch (action) {
    case DebugAction::Continue: break;
    case DebugAction::StepInto: stepMode = 1; break;
    case DebugAction::StepOver:
        stepMode = 2;
        stepDepth = depth;
        break;
    case DebugAction::StepOut:
        stepMode = 3;
        stepDepth = depth;
        break;
    case DebugAction::Abort:
        updateTrace();
        throw EndRun();
    }
    updateTrace();
    // Must follow updateTrace, which forgets the last line. Otherwise the remaining instructions
    // of this line would stop at the same breakpoint again.
    lastTraceLine = f.proc->code[std::size_t(f.pc)].pos.line;
    lastTraceProc = f.proc;
}

}  // namespace qel::basic
