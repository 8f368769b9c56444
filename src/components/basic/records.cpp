#include "components/basic/records.h"

#include "components/basic/nodes.h"

namespace qel::basic {

namespace records_impl {

// The value a field starts with.
Variant fieldStart(const RecordType::Field& f)
{
    const VarInit& init = f.init;
    if (init.isArray || init.dynamicArray)
        return makeArray(init.bounds, init.type, init.record);
    if (init.type == VT::Record)
        return Variant(ObjectPtr(std::make_shared<Record>(init.record)));
    return defaultValue(init.type);
}

std::vector<int32_t> indexesOf(const Args& args)
{
    std::vector<int32_t> idx;
    idx.reserve(args.size());
    for (const Variant& a : args)
        idx.push_back(a.isObject() ? objectValue(a).toLong() : a.toLong());
    return idx;
}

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

namespace {
// The record object with its shared block, and its field vector's block.
constexpr int64_t kRecordOverhead = 128;
}  // namespace

int64_t recordBytes(const RecordType& type)
{
    int64_t bytes = kRecordOverhead + int64_t(type.fields.size() * sizeof(Variant));
    for (const RecordType::Field& f : type.fields)
        if (f.init.type == VT::Record && f.init.record && !f.init.isArray && !f.init.dynamicArray)
            bytes += recordBytes(*f.init.record);
    return bytes;
}

Record::Record(std::shared_ptr<const RecordType> recordType) : type(std::move(recordType))
{
    chargeMemory(kRecordOverhead + int64_t(type->fields.size() * sizeof(Variant)));
    reset();
}

void Record::reset()
{
    fields.clear();
    fields.reserve(type->fields.size());
    for (const RecordType::Field& f : type->fields)
        fields.push_back(fieldStart(f));
}

std::shared_ptr<Record> Record::clone() const
{
    return clone(0);
}

std::shared_ptr<Record> Record::clone(int depth) const
{
    // Records nested this deep (through arrays of records) would exhaust the stack.
    if (depth > kMaxRecordNesting)
        raise(28);
    auto r = std::make_shared<Record>(type);
    for (std::size_t i = 0; i < fields.size(); ++i)
        r->fields[i] = copyRecords(fields[i], depth + 1);
    return r;
}

void Record::assign(const Record& other)
{
    if (other.type != type)
        raise(err::TypeMismatch);
    if (&other == this)
        return;
    // Copied first: the other record may be a field of this one.
    std::vector<Variant> copy;
    copy.reserve(other.fields.size());
    for (const Variant& v : other.fields)
        copy.push_back(copyRecords(v, 1));
    fields = std::move(copy);
}

QString Record::typeName() const
{
    return type->name;
}

Variant& Record::field(const QString& name)
{
    const int i = type->fieldIndex(name);
    if (i < 0)
        raiseAbout(err::NoSuchMember, type->name, name);
    return fields[std::size_t(i)];
}

bool Record::hasMember(const QString& name) const
{
    return type->fieldIndex(name) >= 0;
}

Variant Record::get(const QString& name, Args& args)
{
    if (name.isEmpty())
        raise(err::TypeMismatch);   // a record has no value of its own
    Variant& v = field(name);
    if (args.empty())
        return v;
    if (v.kind() == Variant::Kind::Array)
        return elementOf(v, args);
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
    Variant& v = fields[std::size_t(i)];
    if (!args.empty()) {
        if (v.kind() == Variant::Kind::Array) {
            Variant& slot = elementOf(v, args);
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
        storeArray(fd.init.type, v, copyRecords(value));
        return;
    }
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
    return v.isObject() ? dynamic_cast<Record*>(v.objectRef().get()) : nullptr;
}

Variant copyRecords(const Variant& v, int depth)
{
    if (Record* r = recordOf(v))
        return Variant(ObjectPtr(r->clone(depth)));
    if (!holdsRecords(v))
        return v;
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
    const Record* r = recordOf(v);
    if (!r || (type && r->type.get() != type))
        raise(err::TypeMismatch);
}

}  // namespace qel::basic
