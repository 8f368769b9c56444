// A keyed set's size and a row's place in its order worked out by the database
// (private to the cache folder): the rows counted by one statement, so the
// total and a row far down a large set are known without reading every key.
#pragma once

#include "components/dataserver/core/backend.h"

#include <QtCore/QString>

#include <cstdint>

namespace qel::ds {

class Session;
class TypeAccess;
struct WhereClause;

// The number of rows of the set (the rows where meets): one COUNT, so a
// list shows its total before it has read every key.
int countInSet(Session& s, const TypeAccess& a, const WhereClause& where);

// The place of the key's row among the rows of the set (the rows where
// meets) in the order (the caller's order text, its links already turned
// into sub-queries; ties broken by the key going the way the last term goes,
// Nulls first going up and last going down, as the set's statements order):
// the count of the rows before it. -1 when the set does not hold the key.
int placeInOrder(Session& s, const TypeAccess& a, const WhereClause& where, const QString& order, int32_t key);

}  // namespace qel::ds
