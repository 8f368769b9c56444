// The one registry of what callers ask of the data server by number or by
// name: the numbered properties (GetProp/SetProp/SetPropObject) of the server,
// the connection, the record cache and field descriptors, and the named
// procedures, functions, operations and methods. Each entry says what the
// number or name means here and who relies on it. The dispatch tables of the
// server and the connection are checked against it by the tests, so an entry
// marked Built has a handler and a handler always has an entry.
#pragma once

#include <QtCore/QString>

#include <vector>

namespace qel::ds {

enum class Target : uint8_t {
    Server,           // QELServ
    Connection,       // QELConnect
    UserObject,       // the connection's Functions object
    RecordCache,      // QELObjCache (record_cache.h)
    FieldDescriptor,  // a field of a table descriptor
    CacheField,       // a field description of a record cache (QELField)
};

enum class Status : uint8_t {
    Built,        // implemented by this library
    Stored,       // kept and answered as set; no further effect on the server
    Later,        // belongs to a later step (record cache, PostgreSQL, business functions)
    NotApplicable // meaningful only for database servers other than SQLite and PostgreSQL; answered without effect
};

struct PropertyInfo {
    Target target;
    int number;
    const char* access;   // "get", "set", "get/set", "object"
    Status status;
    const char* meaning;
    const char* callers;
};

struct OperationInfo {
    Target target;
    const char* kind;     // "procedure", "function", "operation", "check", "method"
    const char* name;
    Status status;
    const char* meaning;
    const char* callers;
};

const std::vector<PropertyInfo>& propertyRegistry();
const std::vector<OperationInfo>& operationRegistry();

const PropertyInfo* findProperty(Target target, int number);
const OperationInfo* findOperation(Target target, const QString& name);

// The named constants of registry_names.h, by target.
struct NamedNumber {
    Target target;
    const char* name;
    int number;
};

struct NamedOperation {
    Target target;
    const char* name;
};

const std::vector<NamedNumber>& namedProperties();
const std::vector<NamedOperation>& namedOperations();

}  // namespace qel::ds
