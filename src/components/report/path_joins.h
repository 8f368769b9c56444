// The FROM part of one level's SELECT: the level's type under its first
// alias and each reference of a link path joined once (LEFT JOIN, so a row
// without the linked row stays), in the suite's SQL.
#pragma once

#include "components/report/catalog.h"

#include <QtCore/QHash>
#include <QtCore/QString>

namespace qel::report {

class PathJoins {
public:
    // prefix: the aliases' letter ("M" -> M1, M2, ...).
    PathJoins(const TypeCatalog& catalog, const QString& type, const QString& prefix);

    const TypeInfo& type() const { return *m_type; }
    QString alias() const { return m_first; }
    // The column of a path of the type ("DocNo", "Partner.Name",
    // "SDInvoice.Partner.Name": a first part naming the type itself is
    // skipped unless the type has a field of that name), as "alias.Column",
    // joining what the path passes through. Throws err::NoSuchField for a
    // path that names no column (a rows link included).
    QString column(const QString& path);
    const QString& from() const { return m_from; }
    // The condition that keeps the rows of the type where its table holds
    // others too (a type of a shared table): "" for a type of its own table.
    QString typeCondition() const;

private:
    const TypeCatalog& m_catalog;
    const TypeInfo* m_type;
    QString m_prefix;
    QString m_first;
    int m_next = 2;
    QString m_from;
    QHash<QString, QString> m_joined;   // folded path prefix -> alias
};

}  // namespace qel::report
