// Error numbers of the data server. Callers test several of these numbers
// (the logon window, the administration program, the record commands), so
// they keep the values the suite has always used; the few failures that have
// no traditional number get numbers of their own in the 0x800405xx range.
// The table in errors.cpp is the one place that says what each means.
#pragma once

#include "platform/error.h"

#include <QtCore/QString>

#include <cstdint>
#include <vector>

namespace qel::ds {

namespace err {
// Connect and the structure
constexpr int32_t BadDatabaseUserOrPassword = int32_t(0x80040267);
constexpr int32_t StructureOutOfDate = int32_t(0x8004026B);
constexpr int32_t RightsFileNotFound = int32_t(0x8004026F);
constexpr int32_t OpenFailed = int32_t(0x80040270);
constexpr int32_t ClientOutOfDate = int32_t(0x80040274);
constexpr int32_t DuplicateUsers = int32_t(0x80040275);
constexpr int32_t DatabaseLocked = int32_t(0x800402D0);
constexpr int32_t CannotWrite = int32_t(0x80040205);
// Records
constexpr int32_t NoRows = int32_t(0x80040264);
constexpr int32_t RecordDeleted = int32_t(0x800402CC);
constexpr int32_t RecordChanged = int32_t(0x80040E38);   // changed by another user since it was read
constexpr int32_t RuleRefused = int32_t(0x8004020D);
// Statements and names (the numbers the database providers gave; the SQL
// translator raises the same ones for the same faults)
constexpr int32_t CommandError = int32_t(0x80040E14);
constexpr int32_t NoSuchColumn = int32_t(0x80040E10);
constexpr int32_t UnknownObjectType = int32_t(0x80040E37);
constexpr int32_t LiteralTypeMismatch = int32_t(0x80040E07);
constexpr int32_t NotSupported = int32_t(0x80040E53);
constexpr int32_t WrongValueType = int32_t(0x80040E21);
constexpr int32_t ValueOverflow = int32_t(0x80040E57);
// Numbers of our own
constexpr int32_t UnknownOperation = int32_t(0x80040502);
constexpr int32_t PermissionDenied = int32_t(0x80040503);
constexpr int32_t NotConnected = int32_t(0x80040504);
constexpr int32_t SqlNotAvailable = int32_t(0x80040505);
constexpr int32_t TransactionState = int32_t(0x80040506);
constexpr int32_t BadArgument = int32_t(0x80040507);
constexpr int32_t SchemaDefinition = int32_t(0x80040508);
constexpr int32_t DatabaseBusy = int32_t(0x80040509);   // a read waited too long for another client's write
}  // namespace err

struct ErrorInfo {
    int32_t number;
    const char* name;
    const char* meaning;   // the standard description
    const char* callers;   // who tests the number and what they do with it
};

// Every number of the data server with its meaning.
const std::vector<ErrorInfo>& errorTable();
// The entry of a number, or nullptr.
const ErrorInfo* findError(int32_t number);

// The source every error of the data server carries.
inline QString errorSource() { return QStringLiteral("QELServer"); }

// Throws qel::Error with the standard description of the number, followed by
// ": " and the detail when one is given.
[[noreturn]] void fail(int32_t number, const QString& detail = QString());

// The refusal of a delete because rows of another table refer to the row
// (RuleRefused), in the user's language (the server's language numbers:
// 3 English, 4 Estonian, 5 Russian, 6 Latvian, 7 Lithuanian, 8 Finnish;
// English for any other).
QString referencedRowText(int language, const QString& referringTable);

// The refusal of a session mark longer than the user's row keeps
// (ValueOverflow), in the user's language as above (%1 the most characters).
QString sessionMarkTooLongText(int language, int most);

// Why a server function of a record cache's type does not run, in the
// user's language as above (%1 the function, %2 the type).
enum class FunctionRefusal {
    NotOfType,      // the type has no such function
    NotAvailable,   // the function is known but this program does not carry it out
    TypeMissing,    // the type the function makes is not in this database
};
QString functionRefusalText(int language, FunctionRefusal why, const QString& function, const QString& type);

// Why the named method "AggregateRecords" merges nothing, in the user's
// language as above (%1 the type or the record).
enum class MergeRefusal {
    NoDeleteRight,   // the user may not delete records of the type %1
    NoChangeRight,   // the user may not change records of the type %1
    SystemRecord,    // the record %1 is a system record
    NotAvailable,    // this program carries out no merge
};
QString mergeRefusalText(int language, MergeRefusal why, const QString& what);

}  // namespace qel::ds
