/*
 * Reads the expression out of a cell object and tests the table flags of an object type. The type
 * tests go from the first client session through its server to the database session and look the
 * type up there, so they answer False until that whole chain exists.
 */
#include "client/document/docsupport.h"

#include "client/data/sessions.h"
#include "components/dataserver/server/server.h"
#include "components/dataserver/core/session.h"
#include "components/layout/cellinfo.h"

namespace qel::docsupport {

QString cellExpression(const ObjectPtr& cell)
{
    if (!cell)
        return QString();
    if (auto c = std::dynamic_pointer_cast<layout::CellInfo>(cell))
        return c->baseKey();
    // Expr wins over Key: a cell that has both members answers with Expr, even when its text is
    // empty.
    for (const char* name : {"Expr", "Key"})
        if (cell->hasMember(QLatin1String(name)))
            return cell->get(QLatin1String(name)).toText();
    return QString();
}

namespace {

bool typeHas(const QString& type, uint32_t flag)
{
    const DataGlobalsPtr session = Sessions::first();
    const ds::ServerPtr server = session ? session->Server() : nullptr;
    const std::shared_ptr<ds::Session> s = server ? server->session() : nullptr;
    if (!s || type.trimmed().isEmpty())
        return false;
    const ds::ObjectType* t = s->findObjectType(type.trimmed());
    return t && t->has(flag);
}

}  // namespace

bool isDocumentType(const QString& type)
{
    return typeHas(type, ds::tableflag::Document);
}

bool isRegisterType(const QString& type)
{
    return typeHas(type, ds::tableflag::Register);
}

}  // namespace qel::docsupport
