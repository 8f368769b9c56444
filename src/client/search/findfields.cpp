/*
 * Answers questions about a field name by putting them to the rows through CallMethod, which takes
 * the name as the parameter "Field". Dotted paths are also walked link by link, each step moving
 * to records of the linked table from the same server. Nothing is kept between calls.
 */
#include "client/search/findfields.h"

#include "components/dataserver/core/registry_names.h"
#include "components/dataserver/server/params.h"
#include "components/dataserver/server/server.h"

namespace qel::search {

namespace {
// Rows must not be null; each caller tests that first.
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

std::vector<LinkHop> linkHopsOf(const ds::CachePtr& rows, const QString& path)
{
    const QStringList parts = path.split(QLatin1Char('.'));
    std::vector<LinkHop> hops;
    ds::CachePtr at = rows;
    for (int i = 0; at && i + 1 < parts.size(); ++i) {
        // Asking for the link's type makes an unopened cache describe its fields.
        askRows(at, ds::cachemethod::LinkedFieldType, parts[i]);
        const int f = at->fieldIndex(parts[i]);
        if (f < 0)
            return {};
        const ds::FieldDef& def = at->fieldDefs()[std::size_t(f)];
        if (def.kind != ds::FieldKind::Link || def.linkColumn.isEmpty() || def.linkedType.isEmpty())
            return {};
        // For "IDGRCurrency.Code" with a reference, the one hop pairs outer IDGRCurrency with
        // inner ID; linked rows swap the sides.
        if (def.link == ds::LinkKind::Reference)
            hops.push_back({def.linkColumn, QStringLiteral("ID"), def.linkedType, true});
        else
            hops.push_back({QStringLiteral("ID"), def.linkColumn, def.linkedType, false});
        const ds::ServerPtr server = at->Server();
        at = server ? ds::cacheOf(Variant(server->NewRecords(def.linkedType))) : nullptr;
    }
    // A walk cut short by a null cache leaves too few hops, and a partial path must not pass as
    // whole. A name without a dot passes with no hops.
    if (int(hops.size()) + 1 != parts.size())
        return {};
    return hops;
}

int fieldTypeIn(const ds::CachePtr& rows, const QString& field)
{
    if (!rows || field.trimmed().isEmpty())
        return 0;
    return askRows(rows, ds::cachemethod::LinkedFieldType, field).toLongOr(0);
}

}  // namespace qel::search
