#include "components/report/database_source.h"

#include "components/dataserver/cache/record_cache.h"
#include "components/dataserver/server/connection.h"
#include "components/dataserver/server/params.h"
#include "components/dataserver/server/server.h"
#include "components/report/path_joins.h"
#include "components/report/report_errors.h"

namespace qel::report {

ReportDataSource::~ReportDataSource() = default;
SqlRowReader::~SqlRowReader() = default;

ReportRecords::ReportRecords(QStringList paths) : m_paths(std::move(paths))
{
    for (int i = 0; i < m_paths.size(); ++i)
        m_index.insert(m_paths[i].toLower(), i);
}

int ReportRecords::pathIndex(const QString& path) const
{
    return m_index.value(path.toLower(), -1);
}

void ReportRecords::add(std::vector<Variant> values)
{
    if (values.size() != std::size_t(m_paths.size()))
        err::fail(err::BadDefinition, QStringLiteral("a record of %1 values for %2 paths").arg(values.size()).arg(m_paths.size()));
    if (m_paths.isEmpty()) {
        ++m_count;
        return;
    }
    for (Variant& v : values)
        m_values.push_back(std::move(v));
}

namespace {

// "Path [DESC]" items of an order text as "column [DESC]".
QString orderBy(const QString& order, PathJoins& joins)
{
    QStringList items;
    for (QString item : order.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        item = item.trimmed();
        QString direction;
        if (item.endsWith(QLatin1String(" DESC"), Qt::CaseInsensitive)) {
            direction = QStringLiteral(" DESC");
            item.chop(5);
        } else if (item.endsWith(QLatin1String(" ASC"), Qt::CaseInsensitive)) {
            item.chop(4);
        }
        item = item.trimmed();
        if (!item.isEmpty())
            items << joins.column(item) + direction;
    }
    return items.join(QStringLiteral(", "));
}

QString selectList(const QString& key, const QStringList& columns)
{
    QString out = QStringLiteral("SELECT ") + key + QStringLiteral(" AS k");
    for (int i = 0; i < columns.size(); ++i)
        out += QStringLiteral(", ") + columns[i] + QStringLiteral(" AS c") + QString::number(i);
    return out;
}

QString whereOf(const QStringList& conditions)
{
    QStringList parts;
    for (const QString& c : conditions)
        if (!c.isEmpty())
            parts << QLatin1Char('(') + c + QLatin1Char(')');
    return parts.isEmpty() ? QString() : QStringLiteral(" WHERE ") + parts.join(QStringLiteral(" AND "));
}

}  // namespace

LevelQueries DatabaseSource::queries(const ReportDefinition& d, const QStringList& paths,
                                     const ReportRequest& request) const
{
    const TypeInfo& headType = m_catalog.type(d.source.type);
    const TypeLink* detailLink = nullptr;
    if (!d.source.detail.isEmpty()) {
        detailLink = headType.rowsLink(d.source.detail);
        if (!detailLink)
            err::fail(err::NoSuchField, QStringLiteral("\"%1\" is no rows link of %2").arg(d.source.detail, headType.name));
    }

    LevelQueries q;
    PathJoins head(m_catalog, headType.name, QStringLiteral("M"));
    std::unique_ptr<PathJoins> detail;
    if (detailLink)
        detail = std::make_unique<PathJoins>(m_catalog, detailLink->type, QStringLiteral("D"));
    QStringList headColumns, detailColumns;
    for (const QString& path : paths) {
        const qsizetype dot = path.indexOf(QLatin1Char('.'));
        if (detail && dot > 0 && path.left(dot).trimmed().compare(detailLink->name, Qt::CaseInsensitive) == 0) {
            detailColumns << detail->column(path.mid(dot + 1));
            q.detailPaths << path;
        } else {
            headColumns << head.column(path);
            q.headPaths << path;
        }
    }

    QStringList conditions;
    conditions << head.typeCondition();
    conditions << selectionCondition(d.selection, head, request.parameters);
    conditions << selectionCondition(request.selection, head, request.parameters);
    if (request.ids)
        conditions << idListCondition(head.alias() + QStringLiteral(".ID"), *request.ids);
    const QString order = orderBy(d.source.order, head);
    const QString key = head.alias() + QStringLiteral(".ID");
    const QString where = whereOf(conditions);
    q.head = selectList(key, headColumns) + QStringLiteral(" FROM ") + head.from() + where + QStringLiteral(" ORDER BY ")
             + (order.isEmpty() ? key : order + QStringLiteral(", ") + key);
    if (detail) {
        const QString link = detail->alias() + QLatin1Char('.') + detailLink->column;
        const QString detailOrder = orderBy(d.source.detailOrder, *detail);
        const QString detailKey = detail->alias() + QStringLiteral(".ID");
        q.detail = selectList(link, detailColumns) + QStringLiteral(" FROM ") + detail->from() + QStringLiteral(" WHERE ")
                   + link + QStringLiteral(" IN (SELECT ") + key + QStringLiteral(" FROM ") + head.from() + where
                   + QStringLiteral(") ORDER BY ")
                   + (detailOrder.isEmpty() ? detailKey : detailOrder + QStringLiteral(", ") + detailKey);
    }
    return q;
}

ReportRecords DatabaseSource::read(const ReportDefinition& d, const QStringList& paths, const ReportRequest& request)
{
    const LevelQueries q = queries(d, paths, request);
    // Where each path of the records comes from: the head's columns, then the detail's.
    QStringList ordered = q.headPaths + q.detailPaths;
    std::vector<int> place(std::size_t(paths.size()));
    for (int i = 0; i < paths.size(); ++i)
        place[std::size_t(i)] = int(ordered.indexOf(paths[i]));

    struct Head {
        int32_t id;
        std::vector<Variant> values;
    };
    std::vector<Head> heads;
    m_rows.forEachRow(q.head, [&](std::vector<Variant>& row) {
        Head h{row[0].toLongOr(0), {}};
        h.values.reserve(row.size() - 1);
        for (std::size_t i = 1; i < row.size(); ++i)
            h.values.push_back(std::move(row[i]));
        heads.push_back(std::move(h));
    });

    QHash<int32_t, std::vector<std::vector<Variant>>> details;
    if (!q.detail.isEmpty()) {
        m_rows.forEachRow(q.detail, [&](std::vector<Variant>& row) {
            std::vector<Variant> values;
            values.reserve(row.size() - 1);
            for (std::size_t i = 1; i < row.size(); ++i)
                values.push_back(std::move(row[i]));
            details[row[0].toLongOr(0)].push_back(std::move(values));
        });
    }

    ReportRecords out(paths);
    const std::size_t headCount = std::size_t(q.headPaths.size());
    const std::size_t detailCount = std::size_t(q.detailPaths.size());
    auto emit = [&](const Head& h, const std::vector<Variant>* detailValues) {
        std::vector<Variant> values;
        values.reserve(std::size_t(paths.size()));
        for (int p : place) {
            const std::size_t at = std::size_t(p);
            if (at < headCount)
                values.push_back(h.values[at]);
            else
                values.push_back(detailValues ? (*detailValues)[at - headCount] : Variant::null());
        }
        out.add(std::move(values));
    };
    for (const Head& h : heads) {
        const auto it = details.constFind(h.id);
        if (q.detail.isEmpty() || it == details.constEnd() || it->empty()) {
            emit(h, nullptr);
            continue;
        }
        for (const std::vector<Variant>& row : *it)
            emit(h, detailCount ? &row : nullptr);
    }
    return out;
}

// --- over a connection of the data server ------------------------------------------------------

ConnectionCatalog::ConnectionCatalog(std::shared_ptr<ds::QELConnect> connection) : m_connection(std::move(connection)) {}
ConnectionCatalog::~ConnectionCatalog() = default;

const TypeInfo& ConnectionCatalog::type(const QString& name) const
{
    const QString key = name.toLower();
    const auto it = m_types.constFind(key);
    if (it != m_types.constEnd())
        return *it;
    const std::shared_ptr<ds::QELServ> server = m_connection->Server();
    if (!server)
        err::fail(err::NoSuchField, QStringLiteral("there is no object type \"%1\"").arg(name));
    // The server's own errors pass: an unknown type, no read right.
    const std::shared_ptr<ds::QELObjCache> cache = std::dynamic_pointer_cast<ds::QELObjCache>(server->NewRecords(name));
    if (!cache)
        err::fail(err::NoSuchField, QStringLiteral("there is no object type \"%1\"").arg(name));
    cache->Fields();   // the type's fields and links, made on first use
    TypeInfo info;
    info.name = cache->TypeName().isEmpty() ? name : cache->TypeName();
    // A type kept in a shared table: its table and the condition of its rows.
    if (!m_objectTypes)
        m_objectTypes = server->ObjectTypes();
    if (const ds::ParamsPtr bag = m_objectTypes->child(info.name)) {
        info.table = bag->text(QStringLiteral("From"));
        info.where = bag->text(QStringLiteral("Where"));
    }
    for (const ds::FieldDef& f : cache->fieldDefs()) {
        if (f.kind == ds::FieldKind::Column)
            info.columns << f.name;
        else if (f.kind == ds::FieldKind::Link && f.link == ds::LinkKind::Reference)
            info.references.push_back({f.name, f.linkedType, f.linkColumn});
        else if (f.kind == ds::FieldKind::Link && f.link == ds::LinkKind::Rows)
            info.rows.push_back({f.name, f.linkedType, f.linkColumn});
    }
    return *m_types.insert(key, std::move(info));
}

ConnectionRows::ConnectionRows(std::shared_ptr<ds::QELConnect> connection) : m_connection(std::move(connection)) {}

void ConnectionRows::forEachRow(const QString& sql, const RowVisitor& visit)
{
    m_connection->forEachSelectRow(sql, visit);
}

}  // namespace qel::report
