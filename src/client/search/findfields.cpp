#include "client/search/findfields.h"

#include "components/dataserver/core/registry_names.h"
#include "components/dataserver/server/params.h"

namespace qel::search {

namespace {
Variant askRows(const ds::CachePtr& rows, const QString& method, const QString& field)
{
    const ds::ParamsPtr params = ds::IQELParamsImpl::create();
    params->setItem(QStringLiteral("Field"), field);
    return rows->CallMethod(method, params, Variant(0));
}
}  // namespace

bool isFieldOf(const ds::CachePtr& rows, const QString& field)
{
    if (!rows || field.trimmed().isEmpty())
        return false;
    return !askRows(rows, ds::cachemethod::LinkedTableName, field).toText().isEmpty();
}

int fieldTypeIn(const ds::CachePtr& rows, const QString& field)
{
    if (!rows || field.trimmed().isEmpty())
        return 0;
    return askRows(rows, ds::cachemethod::LinkedFieldType, field).toLongOr(0);
}

}  // namespace qel::search
