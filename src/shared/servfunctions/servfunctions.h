// QELServFunctions: the server utility functions both programs share.
//
// Stateless helpers: SQL literals (dates, decimal points), the smaller and
// larger of two values, sorting of the item arrays of drop-down lists, report
// files moved between the database and the disk, rounding to text, a search
// outside quotes, working days, reference check digits and Baltic letters;
// the names of a document type's row table, link field and area; and the
// functions that need a logged-on database: the user-rights filter of an
// object, the user's employee, and whether a table or query opens.
//
// The business functions (period closing, rates and prices, stock and cost,
// record maintenance, parameter records, amounts in words, capital assets)
// live in the servfunctions_<area>.h headers beside this one; money is
// computed as servfunctions_money.h says.
//
// The database functions take the connection object of a logged-on database
// (the data server's QELConnect) and reach it late-bound, by member name, so
// that this library does not depend on the data server. They run no error
// frame: each either answers a fixed fallback on failure or passes the error
// to its caller, as said per function. Every record cache they open is
// released before they return.
#pragma once

#include "platform/object.h"

#include <QtCore/QString>

#include <optional>

namespace qel::QELServFunctions {

// --- user rights and document types ---------------------------------------------------------

// The row filter of the logged-on user on an object as the server applies
// it (QELConnect::RowFilter: his own active rights row, else the all-users
// row; none for administrators), with "#UID" replaced by the user's ID:
//   plain:      "#." becomes alias + "." (removed without an alias);
//   asIdList:   the IDs of the object's rows that meet it, joined by ",";
//   asSubQuery: "SELECT A23.ID FROM <joined tables> WHERE <condition>".
// "" when the object is not under rights control or no condition applies.
// Never raises: any failure also gives "" (callers that must not take a
// failure for "no condition" use RightsFilterConditionChecked).
QString RightsFilterCondition(const ObjectPtr& connection, const QString& objectName, bool asIdList,
                              const QString& alias, bool asSubQuery);

// The same, but a failure (no connection, rights the server cannot read, a
// condition the server cannot apply) answers nullopt.
std::optional<QString> RightsFilterConditionChecked(const ObjectPtr& connection, const QString& objectName,
                                                    bool asIdList, const QString& alias, bool asSubQuery);

// The rights category of an object from its type information ("isDocument",
// "isRegister", "isReport", "CanAdminister"); "" when none applies.
QString RightsCategory(const QString& objectName, bool isDocument, bool isRegister, bool isReport,
                       bool canAdminister);

// The table that holds a document type's rows ("SDInvoice" -> "SDINVOICERow",
// "VDBank" -> "VDVoucherRow"); a type ending in "ROW" comes back upper-cased.
QString RowTableName(const QString& documentType);
// The row table's field that points to the document ("IDGDocument", ...).
QString RowLinkField(const QString& documentType);
// The period-closing area of a document type ("SALES", "STORE", ...), "" for none.
QString DocumentArea(const QString& documentType);

// CodesToIDs (servfunctions_params.h) under the name the data layer calls.
QString ArgumentCodesToIDs(const QString& field, const QString& condition, const QString& argument,
                           const ObjectPtr& rowCache, const QString& listTable);

// The employee ID of the logged-on user, 0 for none. Errors pass to the caller.
int32_t UserEmployeeID(const ObjectPtr& connection);
// Whether "SELECT TOP 1 * FROM <table>" opens; every error gives false, and
// so does a text that is not a table name (blanks, quotes, operators).
bool TableExists(const ObjectPtr& connection, const QString& table);
// Whether the SQL text opens as a query; every error gives false.
bool QueryOpens(const ObjectPtr& connection, const QString& sql);

// --- SQL literals and values ------------------------------------------------------------------

// The date literal of the suite's SQL, numbers without leading zeros:
// "#3/5/2009#", with time "#3/5/2009 14:7:9#". A value that is not a date
// raises the conversion error (13).
QString FormatDateLiteral(const Variant& value, bool withTime);
// The value as text with its first "," (only the first) turned into ".".
QString DecimalCommaToDot(const Variant& value);
// The smaller (larger) of two values that are both numeric or both dates,
// compared as values (numeric texts as texts without regard to case); on a
// tie the second. Empty for any other pair.
Variant MinValue(const Variant& a, const Variant& b);
Variant MaxValue(const Variant& a, const Variant& b);

// Sorts an array in place, ascending, texts without regard to case: a
// one-dimensional array by its elements, a two-dimensional one by the column
// at the lower bound of dimension 2, moving whole rows. Anything that is not
// an array is left alone; comparison errors pass to the caller. Iterative
// quicksort: the longer part waits on a stack of 65 entries, the shorter is
// sorted first.
void SortArray(Variant& array);

// Writes the bytes (a Byte() or a text's bytes) to the file, replacing what
// it held; false on any error.
bool WriteBlobFile(const QString& path, const Variant& data);
// The file's bytes as a Byte(); Empty for a missing or empty file or any error.
Variant ReadBlobFile(const QString& path);

// --- text, numbers and dates --------------------------------------------------------------------

// The value rounded to `decimals` places as text ("." as decimal point;
// halves away from zero); 0 or fewer decimals round to tens, hundreds, ...
// (-2 rounds to hundreds).
Variant RoundToText(const Variant& value, int decimals);
// The 1-based position of the first occurrence of `search` at or after
// `start` (without regard to case) that lies outside quotes: double quotes
// when the text holds two or more, else single quotes when it holds two or
// more; an unclosed last quote counts as outside. 0 for none, `start` for an
// empty search.
int InStrOutsideQuotes(const QString& text, const QString& search, int start = 1);
// Mondays to Fridays from `from` to `to`, both included; 0 when either is
// no date.
int32_t WorkingDays(const Variant& from, const Variant& to);
// The text with its last character (a placeholder) replaced by the check
// digit of the digits before it (weights 7, 3, 1 from the right). A non-digit
// raises the conversion error (13).
QString ReferenceCheckDigit(const QString& numberText);
// For "LAT" and "LIT": the letters š, ī, č and ņ of either case become the
// small letters; other languages keep the text.
Variant BalticLetters(const QString& text, const QString& language);

}  // namespace qel::QELServFunctions
