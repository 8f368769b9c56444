// A row's place in a keyed set's order (order_place.h).
#include "components/dataserver/cache/order_place.h"

#include "components/dataserver/access/sql_gate.h"
#include "components/dataserver/access/type_access.h"
#include "components/dataserver/core/session.h"

#include <utility>
#include <vector>

namespace qel::ds {

namespace {

// A piece of a statement and the values of its marks, in the order they come.
struct Piece {
    Piece(QString text = {}, Binds values = {}) : sql(std::move(text)), binds(std::move(values)) {}

    QString sql;
    Binds binds;

    Piece& operator<<(const Piece& other)
    {
        sql += other.sql;
        binds.insert(binds.end(), other.binds.begin(), other.binds.end());
        return *this;
    }
    Piece& operator<<(const QString& text)
    {
        sql += text;
        return *this;
    }
};

// The count of the statement (a single number).
int64_t countOf(Session& s, const Piece& p)
{
    const ResultSet rs = s.query(p.sql, p.binds);
    return rs.rows.empty() ? 0 : rs.rows[0][0].toLongLong();
}

// " FROM table WHERE ..." of the set: its rows under its conditions and the user's rights.
Piece setOf(Session& s, const TypeAccess& a, const WhereClause& where)
{
    return Piece{QStringLiteral(" FROM ") + s.q(a.table().name) + where.text(), where.binds};
}

}  // namespace

int countInSet(Session& s, const TypeAccess& a, const WhereClause& where)
{
    return int(countOf(s, Piece{QStringLiteral("SELECT COUNT(*)")} << setOf(s, a, where)));
}

int placeInOrder(Session& s, const TypeAccess& a, const WhereClause& where, const QString& order, int32_t key)
{
    if (!a.hasKey())
        return -1;
    const QString table = s.q(a.table().name);
    const QString keyCol = a.keySql();
    const Piece set = setOf(s, a, where) << (where.empty() ? QStringLiteral(" WHERE (") : QStringLiteral(" AND ("));
    const Piece keyIs{keyCol + QStringLiteral(" = ?"), {QVariant(key)}};
    if (countOf(s, Piece{QStringLiteral("SELECT COUNT(*)")} << set << keyIs << QStringLiteral(")")) == 0)
        return -1;

    // A row comes before the key's row where the terms before one are equal
    // and that one orders it first; the key's row's value of a term is read
    // by a sub-query (over the same table, so the term's column names name
    // that row). Equal on every term: the key decides.
    Piece before;
    Piece equalSoFar;
    const std::vector<gate::OrderTerm> terms = gate::orderTerms(s, a.table().name, order);
    for (const gate::OrderTerm& t : terms) {
        const Piece mine{QStringLiteral("(") + t.key.sql + QStringLiteral(")"), t.key.binds};
        const Piece its = Piece{QStringLiteral("(SELECT ")} << mine << QStringLiteral(" FROM ") << table
                          << QStringLiteral(" WHERE ") << keyIs << QStringLiteral(")");
        // Nulls come first going up and last going down.
        Piece first = t.descending
                          ? Piece{QStringLiteral("(")} << mine << QStringLiteral(" IS NOT NULL AND (") << its
                                << QStringLiteral(" IS NULL OR ") << mine << QStringLiteral(" > ") << its
                                << QStringLiteral("))")
                          : Piece{QStringLiteral("(")} << its << QStringLiteral(" IS NOT NULL AND (") << mine
                                << QStringLiteral(" IS NULL OR ") << mine << QStringLiteral(" < ") << its
                                << QStringLiteral("))");
        if (!before.sql.isEmpty())
            before << QStringLiteral(" OR ");
        before << (equalSoFar.sql.isEmpty() ? first : Piece{QStringLiteral("(")} << equalSoFar << QStringLiteral(" AND ")
                                                                           << first << QStringLiteral(")"));
        const Piece equal = Piece{QStringLiteral("(")} << mine << QStringLiteral(" = ") << its << QStringLiteral(" OR (")
                            << mine << QStringLiteral(" IS NULL AND ") << its << QStringLiteral(" IS NULL))");
        if (!equalSoFar.sql.isEmpty())
            equalSoFar << QStringLiteral(" AND ");
        equalSoFar << equal;
    }
    // Ties go by the key the way the last term goes.
    const bool down = !terms.empty() && terms.back().descending;
    const Piece lowerKey{keyCol + (down ? QStringLiteral(" > ?") : QStringLiteral(" < ?")), {QVariant(key)}};
    if (!before.sql.isEmpty())
        before << QStringLiteral(" OR ");
    before << (equalSoFar.sql.isEmpty() ? lowerKey
                                        : Piece{QStringLiteral("(")} << equalSoFar << QStringLiteral(" AND ") << lowerKey
                                                                     << QStringLiteral(")"));
    return int(countOf(s, Piece{QStringLiteral("SELECT COUNT(*)")} << set << before << QStringLiteral(")")));
}

}  // namespace qel::ds
