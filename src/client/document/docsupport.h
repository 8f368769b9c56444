// Small helpers the files of the document model share (not part of its
// interface): the record cache, connection, object type and session of a
// data object, and type names compared without regard to case.
#pragma once

#include "client/data/dataglobals.h"
#include "client/data/sdobject.h"
#include "components/dataserver/server/connection.h"
#include "components/dataserver/cache/record_cache.h"

#include <QtCore/QString>

namespace qel::docsupport {

inline ds::CachePtr cacheOf(const SDObjectPtr& d)
{
    return d ? d->Data() : nullptr;
}

inline std::shared_ptr<ds::QELConnect> connectionOf(const SDObjectPtr& d)
{
    const ds::CachePtr c = cacheOf(d);
    return c ? c->Connection() : nullptr;
}

// The object type of the data object's record cache (its own type without one).
inline QString cacheType(const SDObjectPtr& d)
{
    const ds::CachePtr c = cacheOf(d);
    return c ? c->TypeName() : (d ? d->OType() : QString());
}

inline bool sameName(const QString& a, const char* b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// The expression of a cell: a layout cell's without its currency view, else
// the object's Expr (or Key) member; "" for Nothing.
QString cellExpression(const ObjectPtr& cell);

// Whether an object type is a document (register) type of the first
// session's database (UIGlobal.IsDocument and IsRegister without a data
// object); false without a session or for an unknown type.
bool isDocumentType(const QString& type);
bool isRegisterType(const QString& type);

}  // namespace qel::docsupport
