// What the data searched know of a field name typed or handed to a find:
// whether it is a field of theirs or a path through their links, and its
// type. Only such names go into a condition.
#pragma once

#include "components/dataserver/cache/record_cache.h"

#include <QtCore/QString>

namespace qel::search {

// A field of the rows or a dotted path through their links ("IDGRCurrency.Code").
bool isFieldOf(const ds::CachePtr& rows, const QString& field);
// The field's type (field type codes); 0 when the rows have no such field.
int fieldTypeIn(const ds::CachePtr& rows, const QString& field);

}  // namespace qel::search
