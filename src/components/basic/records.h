// Values of user-defined types (Type ... End Type): records with value
// semantics. A record lives in a Variant as an object; every assignment copies
// it (nested records and arrays of records included), a variable or element
// declared with the type is assigned in place, and member access reads and
// writes its fields with the conversions of their declared types.
//
// A record is one allocation: the shared pointer's count, the object and its
// fields inline (records of many fields keep them in a second block), and it
// keeps its type with a one-word counted pointer. Arrays of small records are
// therefore a slot and one small block per element.
#pragma once

#include "components/basic/program.h"

namespace qel::basic {

class Record : public Object {
public:
    // A new record of the type, its fields at their defaults.
    static std::shared_ptr<Record> make(RecordTypePtr recordType);

    std::shared_ptr<Record> clone(int depth = 0) const;
    // Takes the field values of another record of the same type (13 otherwise).
    void assign(const Record& other);
    void reset();   // fields back to their defaults

    std::size_t fieldCount() const noexcept { return type->fields.size(); }
    Variant& field(std::size_t i) noexcept { return fieldData()[i]; }
    const Variant& field(std::size_t i) const noexcept { return const_cast<Record*>(this)->fieldData()[i]; }

    QString typeName() const override;
    Variant get(const QString& name, Args& args) override;
    void set(const QString& name, Args& args, const Variant& value) override;
    Variant call(const QString& name, Args& args) override { return get(name, args); }
    bool hasMember(const QString& name) const override;

    const RecordTypePtr type;

protected:
    explicit Record(RecordTypePtr recordType) : type(std::move(recordType)) {}
    // The fields in declaration order (fieldCount() of them).
    virtual Variant* fieldData() noexcept = 0;

private:
    Variant& namedField(const QString& name);
};

// What one new record of the type takes of memory (its blocks as the allocator
// hands them out, not the slot that holds it), nested records included.
int64_t recordBytes(const RecordType& type);

// The record a value holds, or nullptr.
Record* recordOf(const Variant& v);
// A copy of a value for an assignment: records and arrays of records copied
// deeply, anything else as it is.
Variant copyRecords(const Variant& v, int depth = 0);
// Records inside records (through arrays) deeper than this raise 28 when copied.
constexpr int kMaxRecordNesting = 256;
// Whether a value is an array whose elements are records.
inline bool holdsRecords(const Variant& v)
{
    return v.kind() == Variant::Kind::Array && v.array().elementType() == VarType::UserDefinedType;
}
// 13 unless v holds a record of the type.
void checkRecordType(const Variant& v, const RecordType* type);

}  // namespace qel::basic
