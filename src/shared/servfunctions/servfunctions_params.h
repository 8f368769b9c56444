// Filter values by code and report-parameter records. A stored filter on a
// linked field may hold record codes where the database needs IDs, and
// back; a parameter record (a row of a report's parameter table) holds
// links ("ID<link>"), ID lists ("<name>IDs") and, for printing, the codes of
// the chosen records ("<prefix>Codes", with "<prefix>CUse" in tables whose
// name begins with "BP").
#pragma once

#include "platform/object.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

namespace qel::QELServFunctions {

// The codes of a condition's argument: "," separates them, ",," is a comma
// inside a code; kept as written (an empty argument is one empty code).
QStringList splitCodes(const QString& argument);

// The argument of a condition with its codes turned into IDs: for "=",
// "<>", "IN", "NOT IN" over a field path ending in ".Code" or ".DXCode" the
// codes (separated by ",", ",," a comma inside a code) are looked up in the
// table the row cache's "LinkedTableName" gives for the path, in the column
// the path ends in; for "IN QUERY" in column Code of the list table. The
// IDs found joined by ","; "" when none is found, no table is known, or on
// any error. Other conditions and fields keep the argument.
QString CodesToIDs(const QString& field, const QString& condition, const QString& argument, const ObjectPtr& rowCache,
                   const QString& listTable);

// Its twin: the IDs of the argument (whole numbers; anything else is left
// out) as their codes, in the argument's order, commas inside a code
// doubled, joined by ",".
QString IDsToCodes(const QString& field, const QString& condition, const QString& argument, const ObjectPtr& rowCache,
                   const QString& listTable);

// Tidies the parameter record at the cache's position: a link field
// ("ID<link>") whose record no longer exists becomes 0; an ID list field
// ("...IDs") keeps, in its order, the IDs whose records still exist. The
// connection's property 9 is set to the record's type in every case. The
// changes stay in the cache for the caller to save. Never raises.
void CleanParameterRecord(const ObjectPtr& cache);

// Fills the code fields of the parameter record at the cache's position
// from its ID lists: "<prefix>Codes" = the codes of the listed records
// (or the field the user option Reports/FillParameters names: Name,
// SurName or DXCode), separated by ", "; "<prefix>CUse" = whether the list
// holds any. Written to the database at once. False on any error.
bool FillParameterCodes(const ObjectPtr& cache);

}  // namespace qel::QELServFunctions
