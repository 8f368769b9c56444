// The merge of one register record into another, which the record cache's
// named method "AggregateRecords" runs for each record it folds into the
// target. The merge itself (which rows refer to the record, balances,
// options) is the server functions' work, above the data server: they
// install it when the program starts (QELServFunctions::registerServerMethods).
// The cache checks the rights and the system records and holds the one
// transaction around all the merges of a call; the references beyond the
// register are moved by the server (moveReferences).
#pragma once

#include "platform/object.h"

#include <cstdint>
#include <functional>

namespace qel::ds {

// Merges record `source` of the cache's type into params("TargetID") (with
// params("Delete"): the source goes); true when merged, else false with the
// reason in params("ErrText"), nothing changed.
using RecordMerge = std::function<bool(const ObjectPtr& cache, int32_t source, const ObjectPtr& params)>;

// Installs the merge for the whole program (an empty one removes it).
void setRecordMerge(RecordMerge merge);
// The merge installed; empty when none is.
const RecordMerge& recordMerge();

// The merge's part beyond the register, which the server does for a user who
// may change and delete the cache's records, whatever his rights on the
// tables that refer to them: every reference to source (and every ID option
// holding it) points at target, in the caller's transaction. Throws
// PermissionDenied (no change or delete right, a system record) and
// RecordDeleted (a record the user does not see).
void moveReferences(const ObjectPtr& cache, int32_t source, int32_t target);

}  // namespace qel::ds
