// Orders through reference links as the database reads them (private to the
// cache folder).
#pragma once

#include "components/dataserver/cache/record_cache.h"

#include <QtCore/QStringList>

#include <functional>

namespace qel::ds {

class Session;

// Whether the parts name a path through a reference link of the rows
// ("Partner", "Name").
bool isReferencePath(const QELObjCache& rows, const QStringList& parts);

// The order with each field through a reference link of the rows
// ("Partner.Name DESC") turned into the value the linked row gives the own
// row: a sub-query over the row the own row's link column names, which the
// SQL gate limits to the rows the user sees (Null for a row without the
// link); other names as they are. typeFields gives a type's fields.
QString orderOverLinks(Session& session, const QELObjCache& rows,
                       const std::function<CachePtr(const QString&)>& typeFields, const QString& order,
                       const QString& table, const QString& key);

}  // namespace qel::ds
