// Values of user-defined types (Type ... End Type): records with value
// semantics. A record lives in a Variant as an object; every assignment copies
// it (nested records and arrays of records included), a variable or element
// declared with the type is assigned in place, and member access reads and
// writes its fields with the conversions of their declared types.
#pragma once

#include "components/basic/program.h"

namespace qel::basic {

class Record final : public Object {
public:
    explicit Record(std::shared_ptr<const RecordType> recordType);   // fields at their defaults

    std::shared_ptr<Record> clone() const;
    std::shared_ptr<Record> clone(int depth) const;
    // Takes the field values of another record of the same type (13 otherwise).
    void assign(const Record& other);
    void reset();   // fields back to their defaults

    QString typeName() const override;
    Variant get(const QString& name, Args& args) override;
    void set(const QString& name, Args& args, const Variant& value) override;
    Variant call(const QString& name, Args& args) override { return get(name, args); }
    bool hasMember(const QString& name) const override;

    const std::shared_ptr<const RecordType> type;
    std::vector<Variant> fields;

private:
    Variant& field(const QString& name);
};

// About what one new record of the type takes of memory, nested records included.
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
