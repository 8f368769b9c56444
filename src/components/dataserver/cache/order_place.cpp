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

namespace {

// Whether a row comes before the key's row under the terms (each going the
// way its flag says; ties by the key going down with keyDown): a row comes
// before where the terms before one are equal and that one orders it first.
// The key's row's value of a term is read by a sub-query (over the same
// table, so the term's column names name that row). Nulls come first going
// up and last going down.
Piece comesBefore(const std::vector<gate::OrderTerm>& terms, const std::vector<bool>& down, bool keyDown,
                  const Piece& keyIs, const QString& keyCol, const QString& table, int32_t key)
{
    Piece before;
    Piece equalSoFar;
    for (std::size_t i = 0; i < terms.size(); ++i) {
        const gate::OrderTerm& t = terms[i];
        const Piece mine{QStringLiteral("(") + t.key.sql + QStringLiteral(")"), t.key.binds};
        const Piece its = Piece{QStringLiteral("(SELECT ")} << mine << QStringLiteral(" FROM ") << table
                          << QStringLiteral(" WHERE ") << keyIs << QStringLiteral(")");
        Piece first = down[i] ? Piece{QStringLiteral("(")} << mine << QStringLiteral(" IS NOT NULL AND (") << its
                                                           << QStringLiteral(" IS NULL OR ") << mine
                                                           << QStringLiteral(" > ") << its << QStringLiteral("))")
                              : Piece{QStringLiteral("(")} << its << QStringLiteral(" IS NOT NULL AND (") << mine
                                                           << QStringLiteral(" IS NULL OR ") << mine
                                                           << QStringLiteral(" < ") << its << QStringLiteral("))");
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
    const Piece lowerKey{keyCol + (keyDown ? QStringLiteral(" > ?") : QStringLiteral(" < ?")), {QVariant(key)}};
    if (!before.sql.isEmpty())
        before << QStringLiteral(" OR ");
    before << (equalSoFar.sql.isEmpty() ? lowerKey
                                        : Piece{QStringLiteral("(")} << equalSoFar << QStringLiteral(" AND ") << lowerKey
                                                                     << QStringLiteral(")"));
    return before;
}

}  // namespace

int placeInOrder(Session& s, const TypeAccess& a, const WhereClause& where, const QString& order, int32_t key)
{
    if (!a.hasKey())
        return -1;
    const QString table = s.q(a.table().name);
    const QString keyCol = a.keySql();
    const Piece set = setOf(s, a, where) << (where.empty() ? QStringLiteral(" WHERE (") : QStringLiteral(" AND ("));
    const Piece keyIs{keyCol + QStringLiteral(" = ?"), {QVariant(key)}};
    const std::vector<gate::OrderTerm> terms = gate::orderTerms(s, a.table().name, order);
    // Ties go by the key the way the last term goes.
    const bool keyDown = !terms.empty() && terms.back().descending;
    if (terms.empty()) {
        if (countOf(s, Piece{QStringLiteral("SELECT COUNT(*)")} << set << keyIs << QStringLiteral(")")) == 0)
            return -1;
        const std::vector<bool> none;
        return int(countOf(s, Piece{QStringLiteral("SELECT COUNT(*)")}
                                  << set << comesBefore({}, none, keyDown, keyIs, keyCol, table, key)
                                  << QStringLiteral(")")));
    }

    // The first term places most rows: those whose value of it is greater
    // (or not Null, the row's being Null) are a range of an index on it
    // open at one end, which the database counts without comparing each
    // row with the row's value. They come before it going down and after
    // it going up, where the place is the rest of the set. The rows alike
    // on the first term come before or after it by the other terms and the
    // key, the same way round.
    const gate::OrderTerm& head = terms.front();
    const Piece mine{QStringLiteral("(") + head.key.sql + QStringLiteral(")"), head.key.binds};
    const Piece its = Piece{QStringLiteral("(SELECT ")} << mine << QStringLiteral(" FROM ") << table
                                                        << QStringLiteral(" WHERE ") << keyIs << QStringLiteral(")");
    const Piece isNull = Piece{QStringLiteral("SELECT CASE WHEN ")}
                         << mine << QStringLiteral(" IS NULL THEN 1 ELSE 0 END") << set << keyIs << QStringLiteral(")");
    const ResultSet row = s.query(isNull.sql, isNull.binds);
    if (row.rows.empty())
        return -1;
    const bool headNull = row.rows[0][0].toLongLong() != 0;
    const bool counted = head.descending;  // the rows counted come before it
    std::vector<bool> down;
    for (const gate::OrderTerm& t : terms)
        down.push_back(counted ? t.descending : !t.descending);
    const std::vector<gate::OrderTerm> rest(terms.begin() + 1, terms.end());
    const std::vector<bool> restDown(down.begin() + 1, down.end());
    const Piece greater = headNull ? Piece{QStringLiteral("(")} << mine << QStringLiteral(" IS NOT NULL)")
                                   : Piece{QStringLiteral("(")} << mine << QStringLiteral(" > ") << its
                                                                << QStringLiteral(")");
    const Piece alike = headNull
                            ? Piece{QStringLiteral("(")} << mine << QStringLiteral(" IS NULL)")
                            : Piece{QStringLiteral("(")} << mine << QStringLiteral(" = ") << its << QStringLiteral(")");
    const Piece beside = comesBefore(rest, restDown, counted ? keyDown : !keyDown, keyIs, keyCol, table, key);
    const Piece count = Piece{QStringLiteral("((SELECT COUNT(*)")}
                        << set << greater << QStringLiteral(")) + (SELECT COUNT(*)") << set << alike
                        << QStringLiteral(" AND (") << beside << QStringLiteral("))))");
    if (counted)
        return int(countOf(s, Piece{QStringLiteral("SELECT ")} << count));
    return int(countOf(s, Piece{QStringLiteral("SELECT (SELECT COUNT(*)")} << setOf(s, a, where)
                                                                           << QStringLiteral(") - 1 - ") << count));
}

}  // namespace qel::ds
