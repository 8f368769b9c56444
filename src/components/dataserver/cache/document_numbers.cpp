/*
 * Finds the number for a new document in three steps: documentType settles the type, next searches
 * that type's series for a free number, and take stores the series' following number. The
 * DocumentNumber from next is what take needs, and until take runs the series is unchanged. Type
 * and series rows are read through the conditions of the rows the user sees. A missing right on
 * those tables gives a zero type or an empty number instead of an error.
 */
#include "components/dataserver/cache/document_numbers.h"

#include "components/dataserver/access/access_check.h"
#include "components/dataserver/access/type_access.h"
#include "components/dataserver/core/rights.h"

#include <cmath>

namespace qel::ds {

namespace {

const QString DocumentTypes = QStringLiteral("GRDocType");
const QString Series = QStringLiteral("GRDocSeries");

// The day of a stored date; nullopt for none.
std::optional<double> dayOf(const Session& s, const QVariant& stored)
{
    const Variant v = s.value(stored, ColumnType::Date);
    if (v.isNull() || v.isEmpty() || !v.isDate())
        return std::nullopt;
    // The time of day is dropped, so an end date stored as 45000.75 still covers the whole of day
    // 45000.
    return std::floor(v.toDate());
}

}  // namespace

// Asked before a TypeAccess is built for the types or the series; a table that does not exist
// counts as not allowed.
bool DocumentNumbers::may(const QString& table, int32_t needed) const
{
    const LiveTable* t = m_s.liveTable(table);
    return t && accessOf(m_s, Actor::of(m_s), *t, needed).has_value();
}

int32_t DocumentNumbers::documentType(const QString& objectType, const Variant& own, bool outgoing) const
{
    // The document's own type wins before any right is checked or any row read.
    if (const int32_t id = own.toLongOr(0); id != 0)
        return id;
    if (!may(DocumentTypes, right::Read))
        return 0;
    const TypeAccess types(m_s, DocumentTypes, right::Read);
    WhereClause w = types.visibleRows();
    const QString index = QStringLiteral("QEL") + objectType + (outgoing ? QStringLiteral("Out") : QString());
    w.addOwn(m_s.q(QStringLiteral("QELIndex")) + QStringLiteral(" = ?"), {QVariant(index)});
    // When several visible types carry the same index, the lowest key is taken, so the choice is
    // the same each time.
    const ResultSet rs = m_s.query(QStringLiteral("SELECT ") + types.keySql() + QStringLiteral(" FROM ") +
                                       m_s.q(types.table().name) + w.text() + QStringLiteral(" ORDER BY ") +
                                       types.keySql(),
                                   w.binds);
    return rs.rows.empty() ? 0 : rs.rows.front().front().toInt();
}

DocumentNumber DocumentNumbers::next(const QString& objectType, int32_t documentType, double day) const
{
    DocumentNumber out;
    out.documentType = documentType;
    // The result still has series 0, which makes a later take() do nothing.
    if (documentType == 0 || !may(Series, right::Read))
        return out;
    const TypeAccess series(m_s, Series, right::Read);
    WhereClause w = series.visibleRows();
    w.addOwn(m_s.q(QStringLiteral("IDGRDocType")) + QStringLiteral(" = ?"), {QVariant(documentType)});
    const QStringList columns{series.keySql(), m_s.q(QStringLiteral("Prefix")), m_s.q(QStringLiteral("NextNo")),
                              m_s.q(QStringLiteral("BeginDate")), m_s.q(QStringLiteral("EndDate"))};
    const ResultSet rs = m_s.query(QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) +
                                       QStringLiteral(" FROM ") + m_s.q(series.table().name) + w.text() +
                                       QStringLiteral(" ORDER BY ") + m_s.q(QStringLiteral("Code")) +
                                       QStringLiteral(", ") + series.keySql(),
                                   w.binds);
    const double today = std::floor(day);
    for (const auto& row : rs.rows) {
        const std::optional<double> begins = dayOf(m_s, row[3]);
        const std::optional<double> ends = dayOf(m_s, row[4]);
        // Both ends are inclusive and a missing date leaves its side open: with an end of 45030,
        // day 45030.6 is floored to 45030 and still fits.
        if ((begins && *begins > today) || (ends && *ends < today))
            continue;
        const QString prefix = row[1].toString();
        const TypeAccess documents(m_s, objectType, right::Read);
        // Numbers are compared in the type's own table if it has a DocNo column or there is no
        // general table, else in the general table.
        const QString table = documents.column(QStringLiteral("DocNo")) || !documents.general()
                                  ? documents.table().name
                                  : documents.general()->name;
        int32_t n = std::max(1, row[2].toInt());
        // With prefix A and next number 41, A00041 is tried first; if it is held, A00042 is given
        // and next becomes 43. Five digits are the least width, so 123456 keeps its six. Each try
        // is one query.
        while (used(table, prefix + QStringLiteral("%1").arg(n, 5, 10, QLatin1Char('0'))))
            ++n;
        out.number = prefix + QStringLiteral("%1").arg(n, 5, 10, QLatin1Char('0'));
        out.series = row[0].toInt();
        out.next = n + 1;
        return out;
    }
    return out;
}

void DocumentNumbers::take(const DocumentNumber& n) const
{
    // Without the change right the series stays where it is; the following search starts at the
    // same number and passes over those already held by documents.
    if (n.series == 0 || !may(Series, right::Change))
        return;
    TypeAccess(m_s, Series, right::Change).update(n.series, {QStringLiteral("NextNo")}, {Variant::fromLong(n.next)});
}

bool DocumentNumbers::used(const QString& table, const QString& number) const
{
    // Counts without the user's row conditions, so a number on a document hidden from the user is
    // passed over too.
    const ResultSet rs = m_s.query(QStringLiteral("SELECT COUNT(*) FROM ") + m_s.q(table) + QStringLiteral(" WHERE ") +
                                       m_s.q(QStringLiteral("DocNo")) + QStringLiteral(" = ?"),
                                   {QVariant(number)});
    return !rs.rows.empty() && rs.rows.front().front().toInt() > 0;
}

}  // namespace qel::ds
