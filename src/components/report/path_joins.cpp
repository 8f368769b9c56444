/*
 * Turns dotted field paths into SQL columns and gathers the joins they need. A PathJoins starts
 * from the table of one type; each call of column() walks the path through the catalog's
 * references and extends m_from with the links not joined before. The FROM text is therefore
 * complete only after column() has been called for every path of the query. Names are matched
 * without regard to case, and an unknown one fails with err::NoSuchField.
 */
#include "components/report/path_joins.h"

#include "components/report/report_errors.h"

namespace qel::report {

TypeCatalog::~TypeCatalog() = default;

QString TypeInfo::column(const QString& name) const
{
    // Returns the catalog's own spelling, which goes into the SQL; an empty text means there is no
    // such column.
    for (const QString& c : columns)
        if (c.compare(name, Qt::CaseInsensitive) == 0)
            return c;
    return QString();
}

const TypeLink* TypeInfo::reference(const QString& name) const
{
    for (const TypeLink& l : references)
        if (l.name.compare(name, Qt::CaseInsensitive) == 0)
            return &l;
    return nullptr;
}

const TypeLink* TypeInfo::rowsLink(const QString& name) const
{
    for (const TypeLink& l : rows)
        if (l.name.compare(name, Qt::CaseInsensitive) == 0)
            return &l;
    return nullptr;
}

void FixedCatalog::add(TypeInfo info)
{
    // Keyed in lower case, as type() looks it up.
    m_types.insert(info.name.toLower(), std::move(info));
}

const TypeInfo& FixedCatalog::type(const QString& name) const
{
    const auto it = m_types.constFind(name.toLower());
    if (it == m_types.constEnd())
        err::fail(err::NoSuchField, QStringLiteral("there is no object type \"%1\"").arg(name));
    return *it;
}

// Keeps a pointer to the catalog's entry, so the catalog must outlive this object and keep the
// entry in place.
PathJoins::PathJoins(const TypeCatalog& catalog, const QString& type, const QString& prefix)
    : m_catalog(catalog), m_type(&catalog.type(type)), m_prefix(prefix), m_first(prefix + QLatin1Char('1'))
{
    m_from = m_type->tableName() + QLatin1Char(' ') + m_first;
}

QString PathJoins::typeCondition() const
{
    if (m_type->where.trimmed().isEmpty())
        return QString();
    // The condition sits in a query of its own, so its unqualified column names cannot clash with
    // joined tables and an OR in it cannot reach the conditions around it.
    return m_first + QStringLiteral(".ID IN (SELECT ID FROM ") + m_type->tableName() + QStringLiteral(" WHERE ")
           + m_type->where + QLatin1Char(')');
}

QString PathJoins::column(const QString& path)
{
    QStringList parts = path.split(QLatin1Char('.'));
    for (QString& p : parts)
        p = p.trimmed();
    // A leading name of the type itself is dropped, unless the type has a column or reference of
    // that name, which then wins.
    if (parts.size() > 1 && parts[0].compare(m_type->name, Qt::CaseInsensitive) == 0 && m_type->column(parts[0]).isEmpty()
        && !m_type->reference(parts[0]))
        parts.removeFirst();
    const TypeInfo* at = m_type;
    QString current = m_first;
    QString prefix;
    auto noField = [&]() -> QString {
        err::fail(err::NoSuchField, QStringLiteral("\"%1\" is no field of %2").arg(path, m_type->name));
    };
    for (int i = 0; i < parts.size() - 1; ++i) {
        const TypeLink* link = at->reference(parts[i]);
        if (!link)
            return noField();
        // The key is the whole path so far, such as "partner.country.", so a shared start is
        // joined once, while two links to the same type get separate aliases.
        prefix += parts[i].toLower() + QLatin1Char('.');
        const TypeInfo& next = m_catalog.type(link->type);
        auto it = m_joined.constFind(prefix);
        if (it == m_joined.constEnd()) {
            const QString alias = m_prefix + QString::number(m_next++);
            // Each join wraps the earlier ones in brackets: (Doc T1) LEFT JOIN Partner T2 ON
            // T1.PartnerID = T2.ID. The left join keeps records whose reference is empty.
            m_from = QLatin1Char('(') + m_from + QStringLiteral(") LEFT JOIN ") + next.tableName() + QLatin1Char(' ') + alias
                     + QStringLiteral(" ON ") + current + QLatin1Char('.') + link->column + QStringLiteral(" = ") + alias
                     + QStringLiteral(".ID");
            it = m_joined.insert(prefix, alias);
        }
        current = *it;
        at = &next;
    }
    const QString c = parts.isEmpty() ? QString() : at->column(parts.last());
    if (c.isEmpty())
        return noField();
    return current + QLatin1Char('.') + c;
}

}  // namespace qel::report
