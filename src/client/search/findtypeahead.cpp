/*
 * Completes a typed key from the rows that hold the cell's field, choosing rows and field only
 * when the cell changes. setSource comes first; complete then calls setUp for a new cell and
 * searches what it left in m_cache and m_field. A cell that cannot be looked up leaves m_cache
 * null, and this answer is kept as well, so the linked table is not tried again at every key.
 */
#include "client/search/findtypeahead.h"

#include "client/data/datamap.h"
#include "client/data/sdobject.h"
#include "client/grid/quickfind.h"
#include "client/grid/shownterms.h"
#include "components/dataserver/core/registry_names.h"
#include "components/dataserver/server/params.h"
#include "components/layout/cellinfo.h"

namespace qel::search {

void FindTypeAhead::setSource(const ds::CachePtr& rows, int16_t serverID)
{
    m_rows = rows;
    m_serverID = serverID;
    m_cell.reset();
    m_cache.reset();
    m_field.clear();
}

void FindTypeAhead::setUp(const ObjectPtr& cell)
{
    m_cell = cell;
    m_cache.reset();
    m_field.clear();
    m_shown = false;
    const auto* info = dynamic_cast<const layout::CellInfo*>(cell.get());
    if (!info || !m_rows)
        return;
    const QString expr = info->expr();
    if (!expr.contains(QLatin1Char('.'))) {
        m_cache = m_rows;
        m_field = expr;
        m_shown = grid::showsUserLanguage(*info);
        return;
    }
    const ds::ParamsPtr params = ds::IQELParamsImpl::create();
    params->setItem(QStringLiteral("Field"), expr);
    const QString table = m_rows->CallMethod(ds::cachemethod::LinkedTableName, params, Variant(0)).toText();
    const ds::ServerPtr server = QELDataMap::instance().Server(m_serverID);
    if (table.isEmpty() || !server)
        return;
    // The linked table knows the field only by the last part of the path: "IDGRCurrency.Code" is
    // searched, and ordered, as "Code".
    m_field = expr.mid(expr.lastIndexOf(QLatin1Char('.')) + 1);
    m_cache = SDObject::openRecords(server, table, m_field, QString(), QString(), QString());
}

QString FindTypeAhead::complete(const ObjectPtr& cell, const QString& keyText)
{
    if (keyText.isEmpty())
        return QString();
    try {
        // The cell is held weakly, so one that has been destroyed locks to null and never matches
        // the cell passed in.
        if (!cell || cell != m_cell.lock())
            setUp(cell);
        if (!m_cache)
            return QString();
        return grid::completeIn(m_cache, m_field, keyText, nullptr, m_shown);
    } catch (const Error&) {
        reportIgnoredError();   // no completion: the text stays as typed
        return QString();
    }
}

}  // namespace qel::search
