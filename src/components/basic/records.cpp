/*
 * Builds, copies and assigns record values, and resolves member names to field slots. Record::make
 * and clone both start in allocateRecord, which charges the memory and picks a layout by field
 * count; make then fills the fields with defaults through reset, clone with copies through
 * copyRecords. clone and copyRecords call each other, a depth count limiting the recursion, so
 * nested records and arrays of records are duplicated while other objects stay shared. get and set
 * find the field first, then pass arguments on to the array or object it holds.
 */
#include "components/basic/records.h"

#include "components/basic/nodes.h"

#include <array>
#include <utility>

namespace qel::basic {

namespace records_impl {

// The value a field starts with.
Variant fieldStart(const RecordType::Field& f)
{
    // The array test must come first: an array of records also has type Record, and would
    // otherwise start as one single record.
    const VarInit& init = f.init;
    if (init.isArray || init.dynamicArray)
        return makeArray(init.bounds, init.type, init.record);
    if (init.type == VT::Record)
        return Variant(ObjectPtr(Record::make(init.record)));
    return defaultValue(init.type);
}

// An object argument is first reduced to its value by objectValue, then converted to a number like
// the rest.
std::vector<int32_t> indexesOf(const Args& args)
{
    std::vector<int32_t> idx;
    idx.reserve(args.size());
    for (const Variant& a : args)
        idx.push_back(a.isObject() ? objectValue(a).toLong() : a.toLong());
    return idx;
}

// Returns a reference into the array, so set can store through it. The index count must equal the
// dimension count: one index on a two-dimensional array raises SubscriptOutOfRange. Indexes are
// converted before that check, so a conversion error comes first.
Variant& elementOf(Variant& array, const Args& args)
{
    const std::vector<int32_t> idx = indexesOf(args);
    if (array.array().dimensions() != int(idx.size()))
        raise(err::SubscriptOutOfRange);
    VariantArray& arr = array.mutableArray();
    return idx.size() == 1 ? arr.at(idx[0]) : arr.at(idx);
}

}  // namespace records_impl

using namespace records_impl;

void destroyRecordType(const RecordType* type) noexcept
{
    delete type;
}

namespace {

// Records of up to this many fields hold them inline.
constexpr std::size_t kMaxInlineFields = 16;

// N is fixed at compile time, which lets make_shared place the fields in the same block as the
// object and its counts.
template <std::size_t N>
class InlineRecord final : public Record {
public:
    explicit InlineRecord(RecordTypePtr t) : Record(std::move(t)) {}

protected:
    Variant* fieldData() noexcept override { return m_fields; }

private:
    Variant m_fields[N];
};

class HeapRecord final : public Record {
public:
    // The size is read from the member type, which the base constructor has already set; t has
    // been moved from by then.
    explicit HeapRecord(RecordTypePtr t) : Record(std::move(t)), m_fields(new Variant[type->fields.size()]) {}

protected:
    Variant* fieldData() noexcept override { return m_fields.get(); }

private:
    std::unique_ptr<Variant[]> m_fields;
};

using Maker = std::shared_ptr<Record> (*)(RecordTypePtr&&);
template <std::size_t N>
std::shared_ptr<Record> makeInline(RecordTypePtr&& t)
{
    return std::make_shared<InlineRecord<N>>(std::move(t));
}
template <std::size_t... I>
constexpr std::array<Maker, sizeof...(I)> inlineMakers(std::index_sequence<I...>)
{
    return {&makeInline<I + 1>...};
}
constexpr std::array<Maker, kMaxInlineFields> kInlineMakers = inlineMakers(std::make_index_sequence<kMaxInlineFields>());

// What the allocator hands out for a request: an 8-byte header, rounded up to 16.
constexpr int64_t allocated(std::size_t bytes)
{
    // Adding 15 and clearing the low four bits rounds up: 40 bytes give 63, cut to 48, while 41
    // give 64 and stay at 64.
    return int64_t((bytes + 8 + 15) & ~std::size_t(15));
}
// make_shared's block holds the shared pointer's counts (a table pointer and two counts) before the object.
constexpr std::size_t kCountBytes = sizeof(void*) + 2 * sizeof(int);

// The memory of one record's own blocks, nested records not included.
int64_t blockBytes(std::size_t fields)
{
    // InlineRecord<1> already includes one Variant, so only the other fields - 1 are added.
    if (fields >= 1 && fields <= kMaxInlineFields)
        return allocated(kCountBytes + sizeof(InlineRecord<1>) + (fields - 1) * sizeof(Variant));
    // The second block begins with the element count that new[] keeps for types with destructors,
    // hence the extra size_t.
    return allocated(kCountBytes + sizeof(HeapRecord)) + (fields ? allocated(sizeof(std::size_t) + fields * sizeof(Variant)) : 0);
}

// A record of the type with its fields Empty, its memory counted first.
std::shared_ptr<Record> allocateRecord(RecordTypePtr type)
{
    // Read before type is moved into the new record. Charging comes before allocating, so a charge
    // that throws leaves no record behind.
    const std::size_t n = type->fields.size();
    chargeMemory(blockBytes(n));
    if (n >= 1 && n <= kMaxInlineFields)
        return kInlineMakers[n - 1](std::move(type));
    return std::make_shared<HeapRecord>(std::move(type));
}

}  // namespace

// Follows the same choice as fieldStart: a plain record field adds its own record's blocks,
// recursively, while fields that are arrays of records add nothing beyond their slot.
int64_t recordBytes(const RecordType& type)
{
    int64_t bytes = blockBytes(type.fields.size());
    for (const RecordType::Field& f : type.fields)
        if (f.init.type == VT::Record && f.init.record && !f.init.isArray && !f.init.dynamicArray)
            bytes += recordBytes(*f.init.record);
    return bytes;
}

std::shared_ptr<Record> Record::make(RecordTypePtr recordType)
{
    // reset calls the virtual fieldData, so it has to run on the finished object and not from
    // Record's constructor.
    std::shared_ptr<Record> r = allocateRecord(std::move(recordType));
    r->reset();
    return r;
}

void Record::reset()
{
    Variant* fields = fieldData();
    for (std::size_t i = 0; i < type->fields.size(); ++i)
        fields[i] = fieldStart(type->fields[i]);
}

std::shared_ptr<Record> Record::clone(int depth) const
{
    // Records nested this deep (through arrays of records) would exhaust the stack.
    if (depth > kMaxRecordNesting)
        raise(28);
    // Each record level adds one to depth, an array between two records adds none. Starting at 0,
    // depth 256 is still copied and 257 raises.
    std::shared_ptr<Record> r = allocateRecord(type);
    for (std::size_t i = 0; i < fieldCount(); ++i)
        r->field(i) = copyRecords(field(i), depth + 1);
    return r;
}

void Record::assign(const Record& other)
{
    // Types are compared by identity: two types with equal fields do not match.
    if (other.type.get() != type.get())
        raise(err::TypeMismatch);
    if (&other == this)
        return;
    // Copied first: the other record may be a field of this one.
    std::vector<Variant> copy;
    // All copies are made before the first field is overwritten, so an error while copying leaves
    // this record unchanged.
    copy.reserve(other.fieldCount());
    for (std::size_t i = 0; i < other.fieldCount(); ++i)
        copy.push_back(copyRecords(other.field(i), 1));
    Variant* fields = fieldData();
    for (std::size_t i = 0; i < copy.size(); ++i)
        fields[i] = std::move(copy[i]);
}

QString Record::typeName() const
{
    return type->name;
}

Variant& Record::namedField(const QString& name)
{
    const int i = type->fieldIndex(name);
    if (i < 0)
        raiseAbout(err::NoSuchMember, type->name, name);
    return field(std::size_t(i));
}

bool Record::hasMember(const QString& name) const
{
    return type->fieldIndex(name) >= 0;
}

Variant Record::get(const QString& name, Args& args)
{
    if (name.isEmpty())
        raise(err::TypeMismatch);   // a record has no value of its own
    Variant& v = namedField(name);
    // Without arguments the field's value is returned without copyRecords, so a nested record
    // comes back as the same object, not as a deep copy.
    if (args.empty())
        return v;
    if (v.kind() == Variant::Kind::Array)
        return elementOf(v, args);
    // The empty name asks the held object for its default member, with the arguments passed along.
    if (v.isObject() && v.objectRef())
        return v.objectRef()->get(QString(), args);
    raise(err::TypeMismatch);
}

void Record::set(const QString& name, Args& args, const Variant& value)
{
    if (name.isEmpty())
        raise(err::TypeMismatch);
    const int i = type->fieldIndex(name);
    if (i < 0)
        raiseAbout(err::NoSuchMember, type->name, name);
    const RecordType::Field& fd = type->fields[std::size_t(i)];
    Variant& v = field(std::size_t(i));
    if (!args.empty()) {
        if (v.kind() == Variant::Kind::Array) {
            Variant& slot = elementOf(v, args);
            // The last argument is true only for objects that are not records; a record counts as
            // a plain value here.
            storeElement(slot, typeOfElements(v.array().elementType()), Variant(value), value.isObject() && !recordOf(value));
            return;
        }
        if (v.isObject() && v.objectRef()) {
            v.objectRef()->set(QString(), args, value);
            return;
        }
        raise(err::TypeMismatch);
    }
    if (fd.isArray) {
        // copyRecords gives the stored array its own records, so later changes to the source's
        // elements do not show up in this field.
        storeArray(fd.init.type, v, copyRecords(value));
        return;
    }
    // The declared type of the field decides, not the kind of value: an Object field is stored
    // with Set, and the other types, apart from Variant, go through storeLet.
    switch (fd.init.type) {
    case VT::Object:
        storeSet(VT::Object, v, value);
        return;
    case VT::Variant:
        // An object is kept as it is (the member protocol does not tell Let from Set); a record is copied.
        v = copyRecords(value);
        return;
    default: storeLet(fd.init.type, v, value);
    }
}

Record* recordOf(const Variant& v)
{
    // dynamic_cast of a null pointer gives null, so an object variable holding nothing counts as
    // no record.
    return v.isObject() ? dynamic_cast<Record*>(v.objectRef().get()) : nullptr;
}

Variant copyRecords(const Variant& v, int depth)
{
    if (Record* r = recordOf(v))
        return Variant(ObjectPtr(r->clone(depth)));
    if (!holdsRecords(v))
        return v;
    // The copy's elements still refer to the source's records until the loop replaces each with
    // its clone. Empty arrays pass through unchanged.
    Variant copy = v;
    std::size_t n = 0;
    for (Variant& item : copy.mutableArray().items()) {
        interruptPoint(++n);
        item = copyRecords(item, depth);
    }
    return copy;
}

void checkRecordType(const Variant& v, const RecordType* type)
{
    // A null type accepts any record; otherwise the record's type must be the very same object.
    const Record* r = recordOf(v);
    if (!r || (type && r->type.get() != type))
        raise(err::TypeMismatch);
}

}  // namespace qel::basic
