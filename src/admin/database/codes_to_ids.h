// The rewrite of stored conditions from codes to IDs, run once per database
// inside the upgrade's transaction before the structure changes: for a
// database whose last structure change (DataBase/LastStrucChange) is before
// 19 October 2006 and whose QELQuery/CodeToID is not yet 1, the arguments
// of conditions on a linked code (a field path ending in ".Code" or
// ".DXCode" with "=", "<>", "IN", "NOT IN") and of "IN QUERY" become the IDs
// of the rows carrying those codes (QELServFunctions::CodesToIDs). An
// argument whose codes are not all found keeps its codes. All five
// condition tables or none: CodeToID is 1 only when every table converted,
// and a failure leaves the conditions and CodeToID as they were.
#pragma once

#include "components/dataserver/server/server.h"

namespace qel::admin::codestoids {

// The day number of 19 October 2006: databases changed since need nothing.
constexpr int32_t Threshold = 39009;

// Whether the database still needs the rewrite (the two options).
bool needed(ds::QELServ& server);
// Rewrites the five tables and writes CodeToID = 1 in one level of the
// connection's transaction; raises the failure after undoing that level.
// Does nothing when the rewrite is not needed. True when it converted.
bool convert(ds::QELServ& server);

}  // namespace qel::admin::codestoids
