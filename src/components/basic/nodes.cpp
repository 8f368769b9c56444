// Evaluation of the expression nodes and assignment targets.
#include "components/basic/nodes.h"

#include "components/basic/builtins.h"
#include "components/basic/classes.h"
#include "components/basic/operators.h"
#include "components/basic/records.h"

#include <cmath>
#include <cstring>

namespace qel::basic {

// ---------------------------------------------------------------- fast access

namespace fast {



}  // namespace fast

// ---------------------------------------------------------------- types and stores

VT typeFromName(const QString& name, bool* isObjectClass)
{
    // The flag is cleared first and set only for a name that is neither a built-in type nor
    // "object". The result is VT::Object in both cases, so a caller that passes null cannot tell a
    // class name from plain Object.
    if (isObjectClass)
        *isObjectClass = false;
    const QString n = name.toLower();
    if (n.isEmpty() || n == QLatin1String("variant"))
        return VT::Variant;
    if (n == QLatin1String("integer"))
        return VT::Integer;
    if (n == QLatin1String("long"))
        return VT::Long;
    if (n == QLatin1String("single"))
        return VT::Single;
    if (n == QLatin1String("double"))
        return VT::Double;
    if (n == QLatin1String("currency"))
        return VT::Currency;
    if (n == QLatin1String("date"))
        return VT::Date;
    if (n == QLatin1String("string"))
        return VT::String;
    if (n == QLatin1String("boolean"))
        return VT::Boolean;
    if (n == QLatin1String("byte"))
        return VT::Byte;
    if (n != QLatin1String("object") && isObjectClass)
        *isObjectClass = true;
    return VT::Object;
}

// Kinds without a declared type of their own, such as Empty, Null and arrays, come out as Variant.
VT typeOfKind(Variant::Kind k)
{
    using K = Variant::Kind;
    switch (k) {
    case K::Boolean: return VT::Boolean;
    case K::Byte: return VT::Byte;
    case K::Integer: return VT::Integer;
    case K::Long: return VT::Long;
    case K::Single: return VT::Single;
    case K::Double: return VT::Double;
    case K::Currency: return VT::Currency;
    case K::Date: return VT::Date;
    case K::String: return VT::String;
    case K::Object: return VT::Object;
    default: return VT::Variant;
    }
}

VT typeFromChar(char16_t c)
{
    switch (c) {
    case u'%': return VT::Integer;
    case u'&': return VT::Long;
    case u'!': return VT::Single;
    case u'#': return VT::Double;
    case u'@': return VT::Currency;
    case u'$': return VT::String;
    default: return VT::Variant;
    }
}

Variant defaultValue(VT t)
{
    switch (t) {
    case VT::Variant: return Variant();
    case VT::Integer: return Variant::fromInteger(0);
    case VT::Long: return Variant(0);
    case VT::Single: return Variant::fromSingle(0);
    case VT::Double: return Variant(0.0);
    case VT::Currency: return Variant::fromCurrencyRaw(0);
    case VT::Date: return Variant::fromDate(0);
    case VT::String: return Variant(QString(QLatin1String("")));
    case VT::Boolean: return Variant(false);
    case VT::Byte: return Variant::fromByte(0);
    case VT::Object: return Variant::nothing();
    case VT::Record: return Variant();   // records start from their type: initialValue
    }
    return Variant();
}

// The plain value behind an object reference: a clone for a record, the default member's value for
// other objects. That value may itself be another object; it is not followed any further here.
Variant objectValue(const Variant& v)
{
    const ObjectPtr& o = v.objectRef();
    if (!o)
        raise(err::ObjectVariableNotSet);
    if (const Record* r = dynamic_cast<const Record*>(o.get()))
        return Variant(ObjectPtr(r->clone()));   // a record's value is a copy of it
    Variant d = o->defaultValue();
    // An object that gives itself as its default value has no plain value. converted() calls
    // itself on the result and would not end if the same object came back.
    if (d.isObject() && d.objectRef() == o)
        raise(err::NoSuchMember, o->typeName());
    return d;
}

namespace nodes_impl {

using K = Variant::Kind;

// Variant, Object and Record never match. That sends storeLetMove() on to storeLet() for objects
// and records, where their own rules are, so callers must not read false as "a conversion will
// do".
bool kindMatches(VT t, K k)
{
    switch (t) {
    case VT::Integer: return k == K::Integer;
    case VT::Long: return k == K::Long;
    case VT::Single: return k == K::Single;
    case VT::Double: return k == K::Double;
    case VT::Currency: return k == K::Currency;
    case VT::Date: return k == K::Date;
    case VT::String: return k == K::String;
    case VT::Boolean: return k == K::Boolean;
    case VT::Byte: return k == K::Byte;
    default: return false;
    }
}

// The value of src converted for a variable of type t (t not Variant or Object).
Variant converted(VT t, const Variant& src)
{
    if (src.isObject()) {
        // Has to stand before the recursive call: objectValue() answers a record with a clone,
        // which is a record again, and the recursion would not end.
        if (recordOf(src))
            raise(err::TypeMismatch);   // a record has no plain value (its value is a copy of it)
        return converted(t, objectValue(src));
    }
    switch (t) {
    case VT::Integer: return Variant::fromInteger(src.toInteger());
    case VT::Long: return Variant(int(src.toLong()));
    case VT::Single: return Variant::fromSingle(src.toSingle());
    case VT::Double: return Variant(src.toDouble());
    case VT::Currency: return Variant(src.toCurrency());
    case VT::Date: return Variant::fromDate(src.toDate());
    case VT::String:
        if (src.isArray())
            raise(err::TypeMismatch);
        return Variant(src.toString());
    case VT::Boolean: return Variant(src.toBool());
    case VT::Byte: return Variant::fromByte(src.toByte());
    default: return src;
    }
}

}  // namespace nodes_impl

using namespace nodes_impl;

bool kindMatchesType(VT t, Variant::Kind k)
{
    return kindMatches(t, k);
}

// Turns v into a value of type t in place. Objects are only checked, never replaced by their
// default value when t is Object, while a record is replaced by a clone so that later changes to
// its fields do not reach the record it came from.
void coerceValue(VT t, Variant& v)
{
    if (t == VT::Variant)
        return;
    if (t == VT::Object) {
        if (!v.isObject())
            raise(err::TypeMismatch);
        return;
    }
    if (t == VT::Record) {
        Record* r = recordOf(v);
        if (!r)
            raise(err::TypeMismatch);
        v = Variant(ObjectPtr(r->clone()));
        return;
    }
    // Arrays pass through unconverted whatever t is, so a caller that needs a certain element type
    // has to check it itself, as storeArray() does.
    if (kindMatches(t, v.kind()) || v.isArray())
        return;
    v = converted(t, v);
}

namespace {
// A static inside the function is built on first use, so the text can be set from another file's
// static initialiser without depending on the order of initialisation.
std::function<QString(const QString&)>& arrayTooLargeHook()
{
    static std::function<QString(const QString&)> text;
    return text;
}
}  // namespace

QString arrayTooLargeText()
{
    const QString most = QString::number(kMaxArrayElements);
    const auto& hook = arrayTooLargeHook();
    return hook ? hook(most)
                : QStringLiteral("The array is larger than scripts may make (at most %1 elements).").arg(most);
}

void setArrayTooLargeText(std::function<QString(const QString& most)> text)
{
    arrayTooLargeHook() = std::move(text);
}

void checkArraySize(const std::vector<VariantArray::Bound>& bounds, int64_t elementBytes)
{
    // The limit is tested after each dimension and not just at the end, so the product is at most
    // kMaxArrayElements whenever the next count is multiplied in. Bounds of 10 and 20 elements
    // give n = 200; a count of 0 or less makes the whole array empty.
    int64_t n = 1;
    for (const VariantArray::Bound& b : bounds) {
        n *= std::max<int64_t>(b.count, 0);
        if (n > kMaxArrayElements)
            raise(err::OutOfMemory, QString(), arrayTooLargeText());
    }
    // Charged before anything is allocated: a request over the budget raises while there is still
    // no array to undo. elementBytes is what an element needs beyond its Variant, for instance the
    // record it points to.
    chargeMemory(n * (int64_t(sizeof(Variant)) + elementBytes));
}

VarType varTypeOf(VT t)
{
    switch (t) {
    case VT::Variant: return VarType::Variant;
    case VT::Integer: return VarType::Integer;
    case VT::Long: return VarType::Long;
    case VT::Single: return VarType::Single;
    case VT::Double: return VarType::Double;
    case VT::Currency: return VarType::Currency;
    case VT::Date: return VarType::Date;
    case VT::String: return VarType::String;
    case VT::Boolean: return VarType::Boolean;
    case VT::Byte: return VarType::Byte;
    case VT::Object: return VarType::Object;
    case VT::Record: return VarType::UserDefinedType;
    }
    return VarType::Variant;
}

VT typeOfElements(VarType t)
{
    switch (t) {
    case VarType::Integer: return VT::Integer;
    case VarType::Long: return VT::Long;
    case VarType::Single: return VT::Single;
    case VarType::Double: return VT::Double;
    case VarType::Currency: return VT::Currency;
    case VarType::Date: return VT::Date;
    case VarType::String: return VT::String;
    case VarType::Boolean: return VT::Boolean;
    case VarType::Byte: return VT::Byte;
    case VarType::Object: return VT::Object;
    case VarType::UserDefinedType: return VT::Record;
    default: return VT::Variant;
    }
}

Variant makeArray(const std::vector<VariantArray::Bound>& bounds, VT t, const RecordTypePtr& record)
{
    // Must come before the array is constructed on the next line, since that is where the memory
    // for the elements is taken.
    checkArraySize(bounds, t == VT::Record && record ? recordBytes(*record) : 0);
    VariantArray arr(bounds);
    arr.setElementType(varTypeOf(t));
    if (t == VT::Record) {
        std::size_t n = 0;
        for (Variant& item : arr.items()) {
            interruptPoint(++n);
            // Each element gets a record of its own. A Variant holds a record by pointer, so one
            // record shared by the elements would make a write to one of them show in all.
            item = Variant(ObjectPtr(Record::make(record)));
        }
    } else if (t != VT::Variant) {
        const Variant d = defaultValue(t);
        for (Variant& item : arr.items())
            item = d;
    }
    return Variant(arr);
}

// Stores a whole array into an array variable. Elements are not converted: unless the variable
// holds Variants, the source must have exactly the same element type.
void storeArray(VT elem, Variant& dst, Variant&& src)
{
    if (!src.isArray())
        raise(err::TypeMismatch);
    if (elem != VT::Variant) {
        // A ByteArray has no VariantArray behind it to ask for an element type, so its type is
        // given here as Byte.
        const VarType have = src.kind() == Variant::Kind::ByteArray ? VarType::Byte : src.array().elementType();
        if (have != varTypeOf(elem))
            raise(err::TypeMismatch);
    }
    // Moving an array of records would carry over the pointers, and both arrays would then change
    // the same records. Arrays without records can be moved.
    dst = holdsRecords(src) ? copyRecords(src) : std::move(src);
}

void storeLet(VT t, Variant& dst, const Variant& src)
{
    // A Variant takes the value of an object, not the reference; storing the reference is the work
    // of storeSet(). Arrays that hold records are copied deeply, because a plain copy would share
    // the records.
    if (t == VT::Variant) {
        if (src.isObject())
            dst = objectValue(src);
        else if (holdsRecords(src))
            dst = copyRecords(src);
        else
            dst = src;
        return;
    }
    if (t == VT::Record) {
        // Into the record the variable holds: its fields take the other's values.
        Record* s = recordOf(src);
        if (!s)
            raise(err::TypeMismatch);
        // A record already in the variable is filled in place, so whoever holds a pointer to it or
        // to one of its fields keeps seeing the variable's own record. A clone is made only when
        // the variable holds none yet.
        if (Record* d = recordOf(dst))
            d->assign(*s);
        else
            dst = Variant(ObjectPtr(s->clone()));
        return;
    }
    if (t == VT::Object) {
        // Let into an object variable: only Nothing-to-Nothing style mistakes land here.
        raise(err::ObjectVariableNotSet);
    }
    if (kindMatches(t, src.kind())) {
        dst = src;
        return;
    }
    // An array over an array is taken whole, ahead of converted(), which deals in single values
    // and for String would refuse it as a type mismatch.
    if (dst.isArray() && src.isArray()) {
        dst = src;
        return;
    }
    dst = converted(t, src);
}

// Same result as storeLet(), but a plain value is moved and not copied. Objects and records still
// take the copying way, as their value is a new one; everything not settled here falls through to
// storeLet() with src intact.
void storeLetMove(VT t, Variant& dst, Variant&& src)
{
    if (t == VT::Variant) {
        if (src.isObject())
            dst = objectValue(src);
        else if (holdsRecords(src))
            dst = copyRecords(src);
        else
            dst = std::move(src);
        return;
    }
    if (kindMatches(t, src.kind())) {
        dst = std::move(src);
        return;
    }
    storeLet(t, dst, src);
}

void storeSet(VT t, Variant& dst, const Variant& src)
{
    if (!src.isObject())
        raise(err::ObjectRequired);
    // Only the very same record may be "set" into a record variable, which changes nothing. Any
    // other object fails on the type check below, because records are assigned by value through
    // storeLet().
    if (t == VT::Record && dst.isObject() && dst.objectRef() == src.objectRef())
        return;   // a record written back unchanged
    if (t != VT::Variant && t != VT::Object)
        raise(err::TypeMismatch);
    dst = src;
}

// Tells the two failures apart: a value that is no object at all, and an object variable that
// refers to nothing. The reference returned does not keep the object alive, so callers hold an
// ObjectPtr while script code may still run.
Object& objectOf(const Variant& v)
{
    if (v.kind() != Variant::Kind::Object)
        raise(err::ObjectRequired);
    const ObjectPtr& o = v.objectRef();
    if (!o)
        raise(err::ObjectVariableNotSet);
    return *o;
}

// ---------------------------------------------------------------- member calls

namespace nodes_impl {

// The Member a call site found, kept per member table.
const Member* cachedMember(Object& obj, const QString& name, MemberCache& cache)
{
    const MemberTable* t = obj.members();
    if (!t)
        return nullptr;
    // A name that was not found is remembered as well: cache.member is then null and the table is
    // not searched again. A member added to the table after that would stay unseen at this call
    // site.
    if (cache.table == t)
        return cache.member;
    cache.table = t;
    cache.member = t->find(name);
    return cache.member;
}

// Errors of host objects keep their number, text and source; the member
// called goes into the error's member field when the error names none.
[[noreturn]] void rethrowHostError(const QString& member)
{
    // Works only inside a catch block, since the bare throw needs an exception in flight.
    // Rethrowing it here lets callMember() and setMember() share one set of handlers.
    try {
        throw;
    } catch (const Error& e) {
        if (!e.member().isEmpty() || member.isEmpty())
            throw;
        Error copy = e;
        copy.setMember(member);
        throw copy;
    } catch (const EndRun&) {
        // EndRun and Interrupted pass through untouched; the last handler would otherwise turn
        // them into ordinary errors.
        throw;
    } catch (const Interrupted&) {
        throw;
    } catch (...) {
        Error e = Error::fromCurrentException();
        e.setMember(member);
        throw e;
    }
}

}  // namespace nodes_impl

Variant callMember(Object& obj, const QString& name, Args& args, MemberCache& cache, bool asStatement)
{
    // A statement prefers the member's call and an expression its get, each falling back on the
    // other. A name that is not in the table, or a member with neither, goes to the object's own
    // call() or get() by name.
    try {
        if (const Member* m = cachedMember(obj, name, cache)) {
            if (asStatement) {
                if (m->call)
                    return m->call(obj, args);
                if (m->get)
                    return m->get(obj, args);
            } else {
                if (m->get)
                    return m->get(obj, args);
                if (m->call)
                    return m->call(obj, args);
            }
        }
        return asStatement ? obj.call(name, args) : obj.get(name, args);
    } catch (...) {
        if (dynamic_cast<const ErrObject*>(&obj))
            throw;   // Err.Raise: the error as the script raised it
        rethrowHostError(name);
    }
}

void setMember(Object& obj, const QString& name, Args& args, const Variant& value, MemberCache& cache)
{
    // A member without a setter is not an error yet: the assignment goes on to the object's set(),
    // which gets the name and decides. Errors from either way gain the member name in
    // rethrowHostError().
    try {
        if (const Member* m = cachedMember(obj, name, cache)) {
            if (m->set)
                return m->set(obj, args, value);
        }
        obj.set(name, args, value);
    } catch (...) {
        rethrowHostError(name);
    }
}

namespace nodes_impl {

void evalArgs(Frame& f, const std::vector<ObjArg>& in, Args& out)
{
    // A leased list may come in with another size. Afterwards there is exactly one value per
    // argument, which writeBack() and callNamed() rely on when they pair values with arguments by
    // position.
    if (out.size() != in.size())
        out.resize(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (in[i].expr) {
            in[i].expr->eval(f, out[i]);
            // An object is asked whether it is itself a record, anything else whether it holds
            // some, as an array may. When such an argument is ByRef, writeBack() later assigns the
            // copy's values to the variable, so the member's changes still arrive.
            if (out[i].isObject() ? recordOf(out[i]) != nullptr : holdsRecords(out[i]))
                out[i] = copyRecords(out[i]);   // an object gets its own copy of a record
        } else {
            out[i] = Variant::missing();
        }
    }
}

// Plain arguments into out[0 .. in.size()); a left-out one is Missing.
[[gnu::always_inline]] inline void evalArgs(Frame& f, const std::vector<NodeP>& in, Variant* out)
{
    // The caller provides room for in.size() values. Unlike the ObjArg form above, records are
    // handed on as evaluated, without a copy.
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (in[i])
            in[i]->eval(f, out[i]);
        else
            out[i] = Variant::missing();
    }
}

// Plain arguments evaluated into a leased argument list, handed to use.
template <class Use> [[gnu::always_inline]] inline void withPlainArgs(Frame& f, const std::vector<NodeP>& in, Use use)
{
    // The lease is a local and ends with this function, so use() must not hold on to the list
    // after it returns.
    ArgsLease lease(*f.rt);
    Args& a = lease.args();
    a.resize(in.size());
    evalArgs(f, in, a.data());
    use(a);
}

// Whether a plain value is the same as before the call (a ByRef argument the
// member left alone needs no writing back).
[[gnu::always_inline]] inline bool unchanged(const Variant& before, const Variant& after)
{
    if (before.kind() != after.kind())
        return false;
    switch (before.kind()) {
    case Variant::Kind::Empty: return true;
    case Variant::Kind::Boolean: return before.rawBool() == after.rawBool();
    case Variant::Kind::Integer: return before.rawInteger() == after.rawInteger();
    case Variant::Kind::Long: return before.rawLong() == after.rawLong();
    case Variant::Kind::Double: {
        const double x = before.rawDouble();
        const double y = after.rawDouble();
        // Compares the bits and not the numbers: a NaN left alone counts as unchanged, while 0.0
        // turned into -0.0 counts as changed and is written back. With == both would go the other
        // way.
        return std::memcmp(&x, &y, sizeof x) == 0;
    }
    // Other kinds are reported as changed without a look at the value, which costs at most a
    // needless store.
    default: return false;
    }
}

// ByRef arguments back into their variables; `before` holds the plain values
// the arguments marked in `plain` (bit i for argument i) had before the call.
void writeBack(Frame& f, const std::vector<ObjArg>& in, Args& vals, const Variant* before = nullptr,
               uint32_t plain = 0)
{
    for (std::size_t i = 0; i < in.size() && i < vals.size(); ++i) {
        if (in[i].back) {
            if (before && (plain >> i & 1u) && unchanged(before[i], vals[i]))
                continue;
            // References to true objects go back by Set. Plain values and records go by Let, since
            // a Let of a true object would store its default value in place of the reference.
            if (vals[i].isObject() && !recordOf(vals[i]))
                in[i].back->set(f, std::move(vals[i]));
            else
                in[i].back->let(f, std::move(vals[i]));
        }
    }
}

// A call with arguments given by name (Add x, Before:=1): each goes where the
// member's parameter list has it, the places between are left out; 448 for a
// name the member does not have.
Variant callNamed(Frame& f, Object& o, const QString& name, const std::vector<ObjArg>& args, Args& vals,
                  MemberCache& cache, bool asStatement)
{
    const QStringList params = o.parameterNames(name);
    // place[i] is the parameter position of argument i, and count reaches just past the highest
    // one. With parameters Item, Key, Before, the call Add x, Before:=1 gives place {0, 2} and
    // count 3, so Key stays Missing.
    std::vector<std::size_t> place(args.size());
    std::size_t count = 0;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i].name.isEmpty()) {
            place[i] = i;
        } else {
            const auto k = std::find_if(params.cbegin(), params.cend(), [&](const QString& p) {
                return p.compare(args[i].name, Qt::CaseInsensitive) == 0;
            });
            if (k == params.cend())
                raiseAbout(err::NamedArgumentNotFound, QString(), args[i].name);
            place[i] = std::size_t(k - params.cbegin());
        }
        count = std::max(count, place[i] + 1);
    }
    Args placed(count, Variant::missing());
    std::vector<bool> taken(count, false);
    for (std::size_t i = 0; i < args.size(); ++i) {
        // Two arguments for one place, such as a positional one and a name for the same parameter,
        // raise the same error as an unknown name.
        if (taken[place[i]])
            raiseAbout(err::NamedArgumentNotFound, QString(), args[i].name);
        taken[place[i]] = true;
        placed[place[i]] = std::move(vals[i]);
    }
    Variant r = callMember(o, name, placed, cache, asStatement);
    // The values return to the order of the call, because writeBack() pairs them with args by
    // index and not by parameter. No earlier values are handed over, so each argument that has a
    // target is written back.
    for (std::size_t i = 0; i < args.size(); ++i)
        vals[i] = std::move(placed[place[i]]);
    writeBack(f, args, vals);
    return r;
}

// A call on an object whose variable arguments get their values back (ByRef).
[[gnu::always_inline]] inline Variant callWithArgs(Frame& f, Object& o, const QString& name,
                                                   const std::vector<ObjArg>& args, MemberCache& cache, bool asStatement)
{
    ArgsLease lease(*f.rt);
    Args& a = lease.args();
    evalArgs(f, args, a);
    // Named arguments come last: the last one tells whether there are any.
    if (!args.empty() && !args.back().name.isEmpty())
        return callNamed(f, o, name, args, a, cache, asStatement);
    // Plain values of the first arguments as they went in: unchanged ones are not written back.
    constexpr std::size_t kKept = 4;
    // Only values that need no heap are kept, and only for the first four arguments, which keeps
    // this copy cheap. Bit i of plain marks a kept one: plain ByRef arguments 0 and 2 give binary
    // 101. A ByRef argument without its bit is written back in any case.
    Variant before[kKept];
    uint32_t plain = 0;
    for (std::size_t i = 0; i < args.size() && i < kKept; ++i) {
        if (args[i].back && !fast::heap(a[i].kind())) {
            fast::copy(before[i], a[i]);
            plain |= 1u << i;
        }
    }
    Variant r = callMember(o, name, a, cache, asStatement);
    writeBack(f, args, a, before, plain);
    return r;
}

}  // namespace nodes_impl

// ---------------------------------------------------------------- simple nodes

void ModVarNode::eval(Frame& f, Variant& out) const
{
    out = f.mod->vars[std::size_t(index)];
}

fast::Num ModVarNode::num(Frame& f) const
{
    return fast::readNum(f.mod->vars[std::size_t(index)]);
}

const Variant& ModVarNode::ref(Frame& f, fast::Tmp&) const
{
    return f.mod->vars[std::size_t(index)];
}

void ExtNode::eval(Frame&, Variant& out) const
{
    out = entry->value;
}

void RuntimeObjectNode::eval(Frame& f, Variant& out) const
{
    if (kind == Err)
        out = Variant(ObjectPtr(f.rt->err));
    else
        out = Variant(f.rt->debugObject);
}

void StarNode::eval(Frame& f, Variant& out) const
{
    if (!entry->object)
        raise(err::ObjectVariableNotSet);
    out = callWithArgs(f, *entry->object, member, args, cache, false);
}

void StarNode::exec(Frame& f) const
{
    if (!entry->object)
        raise(err::ObjectVariableNotSet);
    // The last argument makes callMember() try the member's call before its get; the result is
    // dropped.
    callWithArgs(f, *entry->object, member, args, cache, true);
}

void LateNameNode::resolve(Frame& f) const
{
    Runtime& rt = *f.rt;
    // A lookup holds until extGeneration changes. Then the names are searched again, and the
    // member cache is emptied because it may belong to a table of the former object.
    if (generation == rt.extGeneration)
        return;
    generation = rt.extGeneration;
    const QString& module = f.proc->module->name;
    named = rt.findNamed(module, name);
    // A name found on its own hides the members of a "*" extension, so star is set only when named
    // is null. The local slot comes last, when both are null.
    star = named ? nullptr : rt.findStar(module, name);
    cache = MemberCache();
}

void LateNameNode::eval(Frame& f, Variant& out) const
{
    resolve(f);
    if (named) {
        out = named->value;
        return;
    }
    if (star) {
        if (!star->object)
            raise(err::ObjectVariableNotSet);
        Args none;
        out = callMember(*star->object, name, none, cache, false);
        return;
    }
    // Neither an extension nor a local variable has the name. Extensions can differ between runs
    // of this node, so this can only be decided here, and the error carries a compile error's
    // number and text.
    if (slot < 0)
    {
        Error e(cerr::VariableNotDefined, QString(), compileErrorText(cerr::VariableNotDefined));
        e.setMember(name);
        throw e;
    }
    out = *f.vars[slot];
}

const Variant& LateNameNode::ref(Frame& f, fast::Tmp& tmp) const
{
    resolve(f);
    // Only the local variable can be referred to directly. The other cases are evaluated into tmp,
    // and the reference returned then lasts only as long as the caller's tmp.
    if (!named && !star && slot >= 0)
        return *f.vars[slot];
    Variant& t = tmp.v();
    eval(f, t);
    return t;
}

namespace nodes_impl {

template <BinOp OP, class T>
[[gnu::always_inline]] inline T addSubMul(T a, T b)
{
    if constexpr (OP == BinOp::Add)
        return a + b;
    else if constexpr (OP == BinOp::Sub)
        return a - b;
    else
        return a * b;
}

// Arithmetic of Integer, Long and Double numbers by the language's rules;
// None where the general operator decides (other kinds, a division by zero,
// an overflow of typed operands, a result that leaves Double's range).
template <BinOp OP>
[[gnu::always_inline]] inline fast::Num numArith(fast::Num x, fast::Num y, bool strict)
{
    using fast::Num;
    if (!x || !y)
        return fast::noNum();
    if (x.kind != Num::Double && y.kind != Num::Double) {
        // Whole numbers are worked out in 64 bits. The operands have at most 32, so even the
        // largest product, 2^31 times 2^31 = 2^62, fits and the range checks below see the true
        // result.
        const int64_t a = x.i;
        const int64_t b = y.i;
        int64_t v;
        if constexpr (OP == BinOp::Add || OP == BinOp::Sub || OP == BinOp::Mul) {
            v = addSubMul<OP>(a, b);
        } else if constexpr (OP == BinOp::Mod || OP == BinOp::IntDiv) {
            if (b == 0)
                return fast::noNum();
            // C++ division cuts towards zero and the remainder takes the sign of the dividend: -7
            // and 2 give -3 and -1. The lowest Long divided by -1 is 2147483648, which fits here
            // and is turned down by the Long range check.
            v = OP == BinOp::Mod ? a % b : a / b;
        } else if constexpr (OP == BinOp::Div) {
            if (b == 0)
                return fast::noNum();
            // The "/" operator gives a Double even for whole operands: 6 / 4 is 1.5, and 6 / 3 is
            // 2.0.
            return fast::doubleNum(double(a) / double(b));
        } else {
            return fast::noNum();
        }
        // Two Integers stay Integer while the result fits in 16 bits. 200 * 200 = 40000 does not:
        // typed operands go to the general operator, others go on to become a Long. With one Long
        // operand the result is a Long however small it is.
        if (x.kind == Num::Integer && y.kind == Num::Integer) {
            if (v >= -32768 && v <= 32767)
                return fast::intNum(Num::Integer, v);
            if (strict)
                return fast::noNum();   // the typed operator raises the overflow
        }
        if (v >= INT32_MIN && v <= INT32_MAX)
            return fast::intNum(Num::Long, v);
        // An overflowing Long: error 6 when typed (the general path), else a Double.
        if (strict || !(OP == BinOp::Add || OP == BinOp::Sub || OP == BinOp::Mul))
            return fast::noNum();
        // Reached only by untyped sums, differences and products outside the Long range:
        // 2147483647 + 1 becomes the Double 2147483648.
        return fast::doubleNum(double(v));
    }
    // At least one operand is a Double here. Mod and integer division are not in this list, so
    // they end at the last line and leave Double operands to the general operator.
    if constexpr (OP == BinOp::Add || OP == BinOp::Sub || OP == BinOp::Mul || OP == BinOp::Div) {
        const double a = x.kind == Num::Double ? x.d : double(x.i);
        const double b = y.kind == Num::Double ? y.d : double(y.i);
        double v;
        if constexpr (OP == BinOp::Add || OP == BinOp::Sub || OP == BinOp::Mul) {
            v = addSubMul<OP>(a, b);
        } else {
            if (b == 0)
                return fast::noNum();
            v = a / b;
        }
        if (!std::isfinite(v))
            return fast::noNum();
        return fast::doubleNum(v);
    }
    return fast::noNum();
}

template <BinOp OP>
[[gnu::always_inline]] inline bool fastArith(const Variant& x, const Variant& y, Variant& out, bool strict)
{
    // Both operands are read into r before out is written, and on false out has not been touched,
    // so the caller can still run the general operator on x and y.
    const fast::Num r = numArith<OP>(fast::readNum(x), fast::readNum(y), strict);
    if (!r)
        return false;
    fast::putNum(out, r);
    return true;
}

// Comparison of Integer, Long and Double operands; false: the general path.
[[gnu::always_inline]] inline bool fastCompare(BinOp op, const Variant& x, const Variant& y, Variant& out)
{
    const fast::Num a = fast::readNum(x);
    const fast::Num b = fast::readNum(y);
    if (!a || !b)
        return false;
    fast::setBool(out, comparisonHolds(op, fast::numCompare(a, b)));
    return true;
}

}  // namespace nodes_impl

// Sorts the operand once, when the node is built, so evaluation switches on kind and needs no
// dynamic_cast. The operand does not own the node, or the constant that value points to, so the
// node must outlive it.
Operand::Operand(const Node* n) : node(n)
{
    if (const auto* v = dynamic_cast<const VarNode*>(n)) {
        kind = Slot;
        slot = v->slot;
    } else if (const auto* m = dynamic_cast<const ModVarNode*>(n)) {
        kind = ModuleVar;
        slot = m->index;
    } else if (const Variant* c = n->constant()) {
        kind = Constant;
        value = c;
        // A constant does not change, so its number is read once here. For a constant that is no
        // Integer, Long or Double it is None.
        number = fast::readNum(*c);
    } else if (dynamic_cast<const LateNameNode*>(n)) {
        kind = Expr;   // evaluated into the temporary: its variable may turn out to be an extension
    }
}

const Variant& Operand::moduleVar(Frame& f) const
{
    return f.mod->vars[std::size_t(slot)];
}

namespace {

// Reads the two operands of a binary node, left first, and hands them to use.
// Where the right side may change the left one's variable the left value is
// copied before the right side runs.
template <class Use>
[[gnu::always_inline]] inline void withOperands(Frame& f, const Node& a, const Node& b, const Operand& oa,
                                                const Operand& ob, Use use)
{
    fast::Tmp t1, t2;
    // In x + F(), where x is 1 and F sets x to 5, the left side has to count as 1. It is therefore
    // evaluated into t1 before the right side runs. Without side effects on the right, a reference
    // to the variable is enough and saves the copy.
    if (b.sideEffects) {
        Variant& x = t1.v();
        a.eval(f, x);
        use(x, ob.get(f, t2));
        return;
    }
    const Variant& x = oa.get(f, t1);
    use(x, ob.get(f, t2));
}

}  // namespace

void BinNode::eval(Frame& f, Variant& out) const
{
    withOperands(f, *a, *b, oa, ob, [&](const Variant& x, const Variant& y) { fn(x, y, out); });
}

template <BinOp OP, Shape A, Shape B>
fast::Num ArithNode<OP, A, B>::num(Frame& f) const
{
    return numArith<OP>(shapedNum<A>(oa, f), shapedNum<B>(ob, f), strict);
}

template <BinOp OP, Shape A, Shape B>
void ArithNode<OP, A, B>::eval(Frame& f, Variant& out) const
{
    // When num() gives None, the operands are evaluated a second time below, now as Variants for
    // the general operator. The numeric flag may thus be set only on nodes whose operands can be
    // evaluated twice without harm.
    if (numeric) {
        const fast::Num r = num(f);
        if (r) {
            fast::putNum(out, r);
            return;
        }
    }
    withOperands(f, *a, *b, oa, ob, [&](const Variant& x, const Variant& y) {
        // Still tried with the values at hand, because nodes without the numeric flag often turn
        // out to hold plain numbers. fn takes what is left, including the operations that have to
        // raise an error.
        if (!fastArith<OP>(x, y, out, strict))
            fn(x, y, out);
    });
}

namespace nodes_impl {

// Decides which ArithNode is built. Module variables and constants that are not numeric get
// Shape::Node, the general form.
Shape shapeOf(const Node& n)
{
    const Operand o(&n);
    if (o.kind == Operand::Slot)
        return Shape::Slot;
    if (o.kind == Operand::Constant && n.numeric)
        return Shape::Const;
    return Shape::Node;
}

template <BinOp OP, Shape A>
NodeP makeArith(Pos p, BinFn fn, NodeP a, NodeP b)
{
    // The left shape is already fixed as A and the right one is chosen here, so each operator has
    // three times three node classes. The shape is read from *b before b is moved into the node.
    switch (shapeOf(*b)) {
    case Shape::Slot: return std::make_unique<ArithNode<OP, A, Shape::Slot>>(p, fn, std::move(a), std::move(b));
    case Shape::Const: return std::make_unique<ArithNode<OP, A, Shape::Const>>(p, fn, std::move(a), std::move(b));
    default: return std::make_unique<ArithNode<OP, A, Shape::Node>>(p, fn, std::move(a), std::move(b));
    }
}

// An arithmetic node shaped for its operands.
template <BinOp OP>
NodeP makeArith(Pos p, BinFn fn, NodeP a, NodeP b)
{
    switch (shapeOf(*a)) {
    case Shape::Slot: return makeArith<OP, Shape::Slot>(p, fn, std::move(a), std::move(b));
    case Shape::Const: return makeArith<OP, Shape::Const>(p, fn, std::move(a), std::move(b));
    default: return makeArith<OP, Shape::Node>(p, fn, std::move(a), std::move(b));
    }
}

}  // namespace nodes_impl

NodeP makeBinaryNode(Pos p, BinOp op, BinFn fn, NodeP a, NodeP b)
{
    // Only these six operators have shaped nodes with a number path. The others get a plain
    // BinNode, which calls fn at each evaluation.
    switch (op) {
    case BinOp::Add: return makeArith<BinOp::Add>(p, fn, std::move(a), std::move(b));
    case BinOp::Sub: return makeArith<BinOp::Sub>(p, fn, std::move(a), std::move(b));
    case BinOp::Mul: return makeArith<BinOp::Mul>(p, fn, std::move(a), std::move(b));
    case BinOp::Div: return makeArith<BinOp::Div>(p, fn, std::move(a), std::move(b));
    case BinOp::IntDiv: return makeArith<BinOp::IntDiv>(p, fn, std::move(a), std::move(b));
    case BinOp::Mod: return makeArith<BinOp::Mod>(p, fn, std::move(a), std::move(b));
    default: return std::make_unique<BinNode>(p, op, fn, std::move(a), std::move(b));
    }
}

void CmpNode::compare(const Variant& x, const Variant& y, Variant& out) const
{
    // Like is taken out first, since it matches a pattern and must not reach the numeric
    // comparison. After that the declared types count only if at least one side has one; two plain
    // Variants are compared by their contents alone.
    if (op == BinOp::Like)
        opLike(x, y, textCompare, out);
    else if (fastCompare(op, x, y, out))
        return;
    else if (da == Declared::Variant && db == Declared::Variant)
        opCompare(op, x, y, textCompare, out);
    else
        opCompareDeclared(op, x, da, y, db, textCompare, out);
}

void CmpNode::eval(Frame& f, Variant& out) const
{
    withOperands(f, *a, *b, oa, ob, [&](const Variant& x, const Variant& y) { compare(x, y, out); });
}

bool conditionTruth(const Variant& v)
{
    // Booleans, which comparisons usually give, are answered without a conversion. An object
    // counts by its default value.
    if (v.kind() == Variant::Kind::Boolean)
        return fast::boolOf(v);
    if (v.isObject())
        return objectValue(v).isTrue();
    return v.isTrue();
}

bool Node::test(Frame& f) const
{
    fast::Tmp t;
    return conditionTruth(ref(f, t));
}

bool CmpNode::test(Frame& f) const
{
    // Compares bare numbers without building a Variant. If either side is None, both operands are
    // evaluated again below, so numericOperands needs operands that can be evaluated twice.
    if (numericOperands) {
        const fast::Num x = oa.num(f);
        const fast::Num y = ob.num(f);
        if (x && y)
            return fast::holds(holds, fast::numCompare(x, y));
    }
    fast::Tmp t1, t2;
    // With no side effects on the right, both operands can be used by reference at once. Otherwise
    // eval() takes over, because withOperands() keeps a copy of the left value; t1 is still unused
    // on that way and can hold the result.
    if (!b->sideEffects && op != BinOp::Like) {
        Variant r;
        compare(oa.get(f, t1), ob.get(f, t2), r);
        return conditionTruth(r);
    }
    Variant& r = t1.v();
    eval(f, r);
    return conditionTruth(r);
}

void UnNode::eval(Frame& f, Variant& out) const
{
    fast::Tmp t;
    fn(a->ref(f, t), out);
}

void ConcatNode::eval(Frame& f, Variant& out) const
{
    QString s;
    // A Null part adds nothing, and the result is Null only if all parts are: "a" & Null gives
    // "a", Null & Null gives Null. An Empty value is not Null, so Empty & Null gives an empty
    // text.
    bool allNull = true;
    auto append = [&s](const QString& part) {
        // The length is checked before the text grows, so a text that would be too long raises
        // before its memory is taken.
        checkStringLength(s.size() + part.size(), part.size());
        s += part;
    };
    for (const NodeP& p : parts) {
        fast::Tmp t;
        // Each part is appended before the next one is evaluated, so a later part that changes a
        // variable cannot alter text already taken from it.
        const Variant& v = p->ref(f, t);
        switch (v.kind()) {
        case Variant::Kind::String:
            allNull = false;
            append(v.stringRef());
            break;
        case Variant::Kind::Null: break;
        case Variant::Kind::Object:
            allNull = false;
            append(objectValue(v).toText());
            break;
        default:
            allNull = false;
            append(v.toText());
        }
    }
    if (allNull)
        out = Variant::null();
    else
        out = Variant(std::move(s));
}

void NewNode::eval(Frame& f, Variant& out) const
{
    out = Variant(f.rt->createClass(cls));
}

void TypeOfNode::eval(Frame& f, Variant& out) const
{
    fast::Tmp t;
    const Variant& v = a->ref(f, t);
    if (!v.isObject())
        raise(err::ObjectRequired);
    const ObjectPtr& o = v.objectRef();
    // An empty reference is of no type at all, not even Object; that is False and not an error.
    if (!o) {
        out = Variant(false);
        return;
    }
    const bool any = type.compare(QLatin1String("Object"), Qt::CaseInsensitive) == 0;
    out = Variant(any || o->typeName().compare(type, Qt::CaseInsensitive) == 0);
}

// ---------------------------------------------------------------- builtin calls

void BuiltinNode::eval(Frame& f, Variant& out) const
{
    const std::size_t n = args.size();
    // Up to six arguments live on the stack; a longer list goes into a vector. Either way av
    // points at n values, with Missing for those left out.
    Variant small[6];
    std::vector<Variant> big;
    Variant* av = small;
    if (n > 6) {
        big.resize(n);
        av = big.data();
    }
    evalArgs(f, args, av);
    // The function writes into r and not into out, so out keeps its old value when the function
    // raises or a text result turns out to be Null.
    Variant r;
    fn->fn(f, av, int(n), r);
    if (textResult && r.isNull())
        raise(err::InvalidUseOfNull);
    out = std::move(r);
}

// ---------------------------------------------------------------- member and index nodes

void MemberNode::eval(Frame& f, Variant& out) const
{
    fast::Tmp t;
    const Variant& ov = obj->ref(f, t);
    Object& o = objectOf(ov);
    ObjectPtr keep = ov.objectRef();   // the call may replace the variable that holds it
    out = callWithArgs(f, o, name, args, cache, false);
}

void MemberNode::exec(Frame& f) const
{
    fast::Tmp t;
    const Variant& ov = obj->ref(f, t);
    Object& o = objectOf(ov);
    ObjectPtr keep = ov.objectRef();
    callWithArgs(f, o, name, args, cache, true);
}

namespace nodes_impl {

int32_t indexValue(const Variant& v)
{
    if (v.kind() == Variant::Kind::Long || v.kind() == Variant::Kind::Integer)
        return v.toLong();
    if (v.isObject())
        return objectValue(v).toLong();
    return v.toLong();
}

const Variant& element(const VariantArray& arr, Frame& f, const std::vector<ObjArg>& args, fast::Tmp* tmp)
{
    // The reference returned points into arr, so the caller has to copy the element before the
    // array can change. tmp is used for a single index only and must not be null then; several
    // indexes use a temporary each.
    if (args.size() == 1) {
        if (!args[0].expr)
            raise(err::SubscriptOutOfRange);
        return arr.at(indexValue(args[0].expr->ref(f, *tmp)));
    }
    std::vector<int32_t> idx(args.size());
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (!args[i].expr)
            raise(err::SubscriptOutOfRange);
        fast::Tmp ti;
        idx[i] = indexValue(args[i].expr->ref(f, ti));
    }
    return arr.at(idx);
}

}  // namespace nodes_impl

void IndexNode::eval(Frame& f, Variant& out) const
{
    fast::Tmp t, ti;
    const Variant& bv = baseOp.get(f, t);
    if (bv.kind() == Variant::Kind::Array) {
        const VariantArray& arr = bv.array();
        if (args.size() == 1 && arr.dimensions() == 1 && args[0].expr) {
            const Variant& iv = indexOp.get(f, ti);
            const int64_t index = fast::smallInt(iv.kind()) ? fast::smallIntOf(iv) : indexValue(iv);
            const VariantArray::Bound& bd = arr.bounds()[0];
            // Position counted from the lower bound: with bounds 1 to 10, index 10 gives 9 and is
            // the last one, index 11 gives 10 and raises. The subtraction is done in 64 bits, so a
            // negative lower bound cannot make it overflow.
            const int64_t rel = index - bd.lower;
            if (rel < 0 || rel >= bd.count)
                raise(err::SubscriptOutOfRange);
            fast::copy(out, arr.items()[std::size_t(rel)]);
            return;
        }
        out = element(arr, f, args, &ti);
        return;
    }
    // A byte array has no bounds of its own: it takes exactly one index, which starts at 0.
    if (bv.kind() == Variant::Kind::ByteArray) {
        if (args.size() != 1 || !args[0].expr)
            raise(err::SubscriptOutOfRange);
        const QByteArray& bytes = bv.byteArray();
        const int32_t i = indexValue(args[0].expr->ref(f, ti));
        if (i < 0 || i >= bytes.size())
            raise(err::SubscriptOutOfRange);
        out = Variant::fromByte(uint8_t(bytes[i]));
        return;
    }
    if (bv.isObject()) {
        Object& o = objectOf(bv);
        ObjectPtr keep = bv.objectRef();
        // An index on an object is a call of its default member, which the empty name stands for,
        // with the indexes as arguments.
        out = callWithArgs(f, o, QString(), args, cache, false);
        return;
    }
    raise(err::TypeMismatch);
}

fast::Num IndexNode::num(Frame& f) const
{
    // Anything but a local slot is read as a module variable, so num() may be used only on nodes
    // whose base is one of the two.
    const Variant& bv = baseOp.kind == Operand::Slot ? *f.vars[baseOp.slot] : baseOp.moduleVar(f);
    if (bv.kind() != Variant::Kind::Array)
        return fast::noNum();
    const VariantArray& arr = bv.array();
    const fast::Num ix = indexOp.num(f);
    // A Double index needs the conversion in indexValue(), and several dimensions need element().
    // None makes the caller go through eval(), which handles both.
    if (arr.dimensions() != 1 || !ix || ix.kind == fast::Num::Double)
        return fast::noNum();
    const VariantArray::Bound& bd = arr.bounds()[0];
    const int64_t rel = ix.i - bd.lower;
    if (rel < 0 || rel >= bd.count)
        return fast::noNum();   // eval raises the error
    return fast::readNum(arr.items()[std::size_t(rel)]);
}

void IndexNode::exec(Frame& f) const
{
    fast::Tmp t;
    // As a statement the element is still read, so a bad index raises and an object's default
    // member runs; only the value is dropped.
    eval(f, t.v());
}

// ---------------------------------------------------------------- targets

void ModVarTarget::let(Frame& f, Variant&& v) const
{
    letVariable(f.mod->vars[std::size_t(index)], vt, isArray, std::move(v));
}

void ModVarTarget::set(Frame& f, Variant&& v) const
{
    setVariable(f.mod->vars[std::size_t(index)], vt, isArray, v);
}

void ModVarTarget::get(Frame& f, Variant& out) const
{
    out = f.mod->vars[std::size_t(index)];
}

Variant* ModVarTarget::address(Frame& f) const
{
    return &f.mod->vars[std::size_t(index)];
}

namespace nodes_impl {

// The local variable an assignment to a late name writes into; nullptr when
// the name turned out to be a member of a "*" extension, which took the value.
Variant* lateAssignSlot(Frame& f, const LateNameNode& n, const Variant& v)
{
    n.resolve(f);
    // A "*" extension takes the value as a member of its object and leaves nothing to store. v is
    // only read here, so the callers can still move it into the slot they get back.
    if (n.star) {
        if (!n.star->object)
            raise(err::ObjectVariableNotSet);
        Args none;
        setMember(*n.star->object, n.name, none, v, n.cache);
        return nullptr;
    }
    // A name registered on its own can be read but not assigned; neither can a name without a
    // local variable behind it.
    if (n.named || n.slot < 0)
        raiseAbout(err::InvalidProcedureCall, QString(), n.name);
    return f.vars[n.slot];
}

}  // namespace nodes_impl

void LateTarget::let(Frame& f, Variant&& v) const
{
    if (Variant* slot = lateAssignSlot(f, *node, v))
        storeLetMove(VT::Variant, *slot, std::move(v));
}

void LateTarget::set(Frame& f, Variant&& v) const
{
    if (Variant* slot = lateAssignSlot(f, *node, v))
        storeSet(VT::Variant, *slot, v);
}

Variant* LateTarget::address(Frame& f) const
{
    // Null means the name has no variable to point at. ElementTarget::baseOf() then falls back on
    // get() and works on a copy.
    node->resolve(f);
    if (node->named || node->star || node->slot < 0)
        return nullptr;
    return f.vars[node->slot];
}

void ElementTarget::let(Frame& f, Variant&& v) const
{
    store(f, std::move(v), false);
}

void ElementTarget::set(Frame& f, Variant&& v) const
{
    store(f, std::move(v), true);
}

void ElementTarget::prepare()
{
    // Has to run once baseVar and indexes are final and before the first store(). A baseSlot of 0
    // or more lets store() go straight to the local variable, and indexOp is what it reads a
    // single index from.
    if (const auto* local = dynamic_cast<const LocalTarget*>(baseVar.get()))
        baseSlot = local->slot;
    if (indexes.size() == 1)
        indexOp = Operand(indexes[0].get());
}

Variant* ElementTarget::baseOf(Frame& f, Variant& tmp) const
{
    // Gives the variable itself where it has an address, else tmp filled with its value. Callers
    // compare the result with &tmp to see whether a write would reach the script's variable or be
    // lost in a copy.
    if (!baseVar) {
        baseExpr->eval(f, tmp);
        return &tmp;
    }
    if (Variant* a = baseVar->address(f))
        return a;
    baseVar->get(f, tmp);
    return &tmp;
}

VT ElementTarget::elementTypeOf(const VariantArray& arr) const
{
    // The declared element type wins. Only when that is Variant and the array has typed elements,
    // as when a typed array sits in a Variant variable, is the type taken from the array, so its
    // elements keep their type.
    if (elemType != VT::Variant || arr.elementType() == VarType::Variant)
        return elemType;
    return typeOfElements(arr.elementType());
}

void ElementTarget::store(Frame& f, Variant&& v, bool isSet) const
{
    Variant tb;
    Variant* base = baseSlot >= 0 ? f.vars[baseSlot] : baseOf(f, tb);
    // Writing into an array needs the variable itself. An array that came as a temporary copy is
    // not an object either, so it ends in the type mismatch at the bottom.
    if (base->kind() == Variant::Kind::Array && base != &tb) {
        if (indexes.size() == 1) {
            // One index: the common case without detours. The index is taken before
            // the array, which the index expression may replace.
            fast::Tmp ti;
            const Variant& iv = indexOp.get(f, ti);
            const int64_t index = fast::smallInt(iv.kind()) ? fast::smallIntOf(iv) : nodes_impl::indexValue(iv);
            // Tested once more because the index expression has just run and may have put
            // something else into the variable.
            if (base->kind() != Variant::Kind::Array)
                raise(err::TypeMismatch);
            VariantArray& arr = base->mutableArray();
            if (arr.dimensions() != 1)
                raise(err::SubscriptOutOfRange);
            const VariantArray::Bound& bd = arr.bounds()[0];
            const int64_t rel = index - bd.lower;
            if (rel < 0 || rel >= bd.count)
                raise(err::SubscriptOutOfRange);
            storeElement(arr.items()[std::size_t(rel)], elementTypeOf(arr), std::move(v), isSet);
            return;
        }
        std::vector<int32_t> idx;
        // All indexes are evaluated before the array is touched, and the kind and the number of
        // dimensions are checked only afterwards, for the same reason as with one index.
        capture(f, idx);
        if (base->kind() != Variant::Kind::Array || base->array().dimensions() != int(idx.size()))
            raise(err::SubscriptOutOfRange);
        VariantArray& arr = base->mutableArray();
        storeElement(arr.at(idx), elementTypeOf(arr), std::move(v), isSet);
        return;
    }
    if (base->isObject()) {
        // For an object a temporary will do, since it refers to the same object as the variable.
        // The assignment goes to the default member with the indexes as arguments, and keep holds
        // the object while they are evaluated.
        Object& o = objectOf(*base);
        ObjectPtr keep = base->objectRef();
        withPlainArgs(f, indexes, [&](Args& a) { setMember(o, QString(), a, v, cache); });
        return;
    }
    raise(err::TypeMismatch);
}

void ElementTarget::get(Frame& f, Variant& out) const
{
    Variant tb;
    // Reading may use a copy, so the temporary that store() refuses for arrays is accepted here.
    const Variant* base = baseOf(f, tb);
    if (base->kind() == Variant::Kind::Array) {
        std::vector<int32_t> idx;
        capture(f, idx);
        if (base->array().dimensions() != int(idx.size()))
            raise(err::SubscriptOutOfRange);
        out = idx.size() == 1 ? base->array().at(idx[0]) : base->array().at(idx);
        return;
    }
    if (base->isObject()) {
        Object& o = objectOf(*base);
        ObjectPtr keep = base->objectRef();
        withPlainArgs(f, indexes, [&](Args& a) { out = callMember(o, QString(), a, cache, false); });
        return;
    }
    raise(err::TypeMismatch);
}

bool ElementTarget::elementOfArray(Frame& f) const
{
    // True only for an array in a variable with an address, which is the one case storeCaptured()
    // can write to.
    const Variant* base = baseVar ? baseVar->address(f) : nullptr;
    return base && base->kind() == Variant::Kind::Array;
}

void ElementTarget::capture(Frame& f, std::vector<int32_t>& idx) const
{
    // Evaluates the indexes once so that storeCaptured() and loadCaptured() can use the same
    // numbers later. An element a(i) taken with i = 3 is still a(3) after i has become 4, and side
    // effects of the index expressions happen once.
    idx.resize(indexes.size());
    for (std::size_t i = 0; i < indexes.size(); ++i) {
        fast::Tmp ti;
        idx[i] = nodes_impl::indexValue(indexes[i]->ref(f, ti));
    }
}

void ElementTarget::storeCaptured(Frame& f, const std::vector<int32_t>& idx, Variant&& v) const
{
    Variant* base = baseVar ? baseVar->address(f) : nullptr;
    if (!base || base->kind() != Variant::Kind::Array || base->array().dimensions() != int(idx.size()))
        return;   // the array changed shape meanwhile: nothing to write back into
    try {
        VariantArray& arr = base->mutableArray();
        Variant& slot = idx.size() == 1 ? arr.at(idx[0]) : arr.at(idx);
        // An object reference is stored by Set, a record or plain value by Let, the same choice as
        // in writeBack().
        storeElement(slot, elementTypeOf(arr), std::move(v), v.isObject() && !recordOf(v));
    } catch (const Error&) {
        return;   // an element that no longer exists is not written back
    }
}

void ElementTarget::loadCaptured(Frame& f, const std::vector<int32_t>& idx, Variant& out) const
{
    Variant tb;
    const Variant* base = baseVar ? baseVar->address(f) : nullptr;
    if (!base) {
        baseVar->get(f, tb);
        base = &tb;
    }
    if (base->isObject()) {
        Object& o = objectOf(*base);
        ObjectPtr keep = base->objectRef();
        Args a;
        // For an object the captured numbers become the arguments of its default member, so no
        // index expression runs again.
        for (int32_t i : idx)
            a.emplace_back(int(i));
        out = callMember(o, QString(), a, cache, false);
        return;
    }
    if (base->kind() != Variant::Kind::Array)
        raise(err::TypeMismatch);
    out = idx.size() == 1 ? base->array().at(idx[0]) : base->array().at(idx);
}

namespace nodes_impl {

// The object of a member assignment or read, held while call(object, arguments) runs.
template <class Call>
void onMember(Frame& f, const MemberTarget& t, Call&& call)
{
    // The object is fixed before the arguments are evaluated. An argument may replace the variable
    // it came from, so keep holds it until call() has returned; tmp does the same for a value that
    // ov may refer to.
    fast::Tmp tmp;
    Object* o;
    ObjectPtr keep;
    if (t.obj) {
        const Variant& ov = t.obj->ref(f, tmp);
        o = &objectOf(ov);
        keep = ov.objectRef();
    } else {
        if (!t.entry->object)
            raise(err::ObjectVariableNotSet);
        o = t.entry->object.get();
        keep = t.entry->object;
    }
    withPlainArgs(f, t.args, [&](Args& a) { call(*o, a); });
}

}  // namespace nodes_impl

void MemberTarget::store(Frame& f, Variant&& v) const
{
    onMember(f, *this, [&](Object& o, Args& a) { setMember(o, name, a, v, cache); });
}

Variant* MemberTarget::recordField(Frame& f, const VarInit*& init) const
{
    // Null says that this is no plain field of a record, and init is then left as it was. With
    // arguments, or with an extension's member in place of an object expression, it cannot be one.
    if (!obj || !args.empty())
        return nullptr;
    fast::Tmp tmp;
    Record* r = recordOf(obj->ref(f, tmp));
    if (!r)
        return nullptr;
    const int i = r->type->fieldIndex(name);
    // The object is a record for certain at this point, so an unknown name is an error and not a
    // reason to return null.
    if (i < 0)
        raiseAbout(err::NoSuchMember, r->type->name, name);
    init = &r->type->fields[std::size_t(i)].init;
    return &r->field(std::size_t(i));   // the record lives on in its variable, array or outer record
}

void MemberTarget::get(Frame& f, Variant& out) const
{
    onMember(f, *this, [&](Object& o, Args& a) { out = callMember(o, name, a, cache, false); });
}

namespace nodes_impl {

// The text of a value that must be one: Null is 94, objects give their value.
QString textOf(const Variant& v)
{
    // One branch gives a new Variant and the other names v, so the whole expression is a
    // temporary, with v copied in the second case. Binding it to the reference keeps it alive
    // until the function ends.
    const Variant& p = v.isObject() ? objectValue(v) : v;
    if (p.isNull())
        raise(err::InvalidUseOfNull);
    return p.toText();
}

}  // namespace nodes_impl

void MidTarget::let(Frame& f, Variant&& v) const
{
    // The new text is taken first, before the target is read and before start and length are
    // evaluated.
    const QString text = textOf(v);
    Variant current;
    inner->get(f, current);
    QString s = textOf(current);
    fast::Tmp t1, t2;
    const int32_t from = start->ref(f, t1).toLong();
    // Positions start at 1. When the current text is empty no start is valid, so the assignment
    // raises.
    if (from < 1 || from > s.size())
        raise(err::InvalidProcedureCall);
    // The smallest of new text, room up to the end and given length decides, so the text never
    // changes its length. For "abcdef" with start 3, length 2 and "XYZ", n goes from min(3, 4) = 3
    // down to 2, and the result is "abXYef".
    int64_t n = std::min<int64_t>(text.size(), s.size() - int64_t(from) + 1);
    if (length) {
        const int32_t len = length->ref(f, t2).toLong();
        if (len < 0)
            raise(err::InvalidProcedureCall);
        n = std::min<int64_t>(n, len);
    }
    s.replace(from - 1, qsizetype(n), text.left(qsizetype(n)));
    inner->let(f, Variant(std::move(s)));
}

void AlignTarget::let(Frame& f, Variant&& v) const
{
    const QString text = textOf(v);
    Variant current;
    inner->get(f, current);
    // The width is the length of the text now in the target, and it stays that way. With width 5,
    // "ab" gets three spaces, in front if right is set and behind if not; "abcdefg" is cut to
    // "abcde" in both cases.
    const qsizetype width = textOf(current).size();
    QString s = text.left(width);
    const QString pad(width - s.size(), u' ');
    inner->let(f, Variant(right ? pad + s : s + pad));
}

void ReadOnlyTarget::let(Frame&, Variant&&) const
{
    // The name can be read, so the refusal comes only when an assignment to it is carried out;
    // let() and set() raise the same error with the name in it.
    raiseAbout(err::InvalidProcedureCall, QString(), name);
}

void ReadOnlyTarget::set(Frame&, Variant&&) const
{
    raiseAbout(err::InvalidProcedureCall, QString(), name);
}

}  // namespace qel::basic
