#include "client/grid/shownterms.h"

#include "client/grid/gridmodel.h"
#include "components/dataserver/cache/record_cache.h"
#include "shared/namecaptions.h"
#include "shared/uistrings.h"

#include <QtCore/QRegularExpression>

#include <functional>

namespace qel::grid {

namespace {

// The languages whose column a text kept in every language has beside the
// stored (Estonian) one.
constexpr int kOtherLanguages[] = {lang::English, lang::Latvian, lang::Finnish};
constexpr int kEveryLanguage[] = {lang::Estonian, lang::English, lang::Latvian, lang::Finnish};

bool plainName(const QString& name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return plain.match(name).hasMatch();
}

// The rows' own spelling of a column; "" when they have no such column or
// its name is not a plain name.
QString columnOf(const ds::QELObjCache& rows, const QString& name)
{
    const int at = rows.fieldIndex(name);
    if (at < 0)
        return QString();
    const ds::FieldDef& def = rows.fieldDefs()[std::size_t(at)];
    return def.kind == ds::FieldKind::Column && plainName(def.name) ? def.name : QString();
}

// A term compared as written, blanks and case aside.
QString comparable(const QString& term)
{
    return QString(term).remove(QLatin1Char(' ')).toUpper();
}

// The field of an order term: a field kept in every language whose term in
// some language the term is, else the term as it is.
QString fieldOfTerm(const ds::QELObjCache& rows, const QString& term)
{
    if (!term.contains(QLatin1Char('(')))
        return term;
    const QString wanted = comparable(term);
    for (const ds::FieldDef& def : rows.fieldDefs()) {
        if (languageColumns(rows, def.name).isEmpty())
            continue;
        for (const int language : kEveryLanguage)
            if (comparable(shownTerm(rows, def.name, language)) == wanted)
                return def.name;
    }
    return term;
}

// The order with each term mapped; the order as written when no term
// changes (an order over other fields is handed on untouched).
QString mapOrder(const QString& order, const std::function<QString(const QString& term)>& map)
{
    QStringList out;
    bool changed = false;
    for (const QString& part : orderParts(order)) {
        if (part.isEmpty())
            continue;
        const OrderPart p = splitOrderPart(part);
        const QString term = map(p.term);
        changed = changed || term != p.term;
        out << term + (p.descending ? QStringLiteral(" DESC") : QString());
    }
    return changed ? out.join(QStringLiteral(", ")) : order;
}

}  // namespace

bool showsUserLanguage(const layout::CellInfo& cell)
{
    return !GridModel::isTranslated(cell) && cell.number(layout::CellInfo::Translated) == 0;
}

QStringList languageColumns(const ds::QELObjCache& rows, const QString& field)
{
    QStringList columns;
    if (columnOf(rows, field).isEmpty())
        return columns;
    for (const int language : kOtherLanguages) {
        const QString column = columnOf(rows, field + QLatin1Char('_') + UIStrings::languageCode(language));
        if (!column.isEmpty())
            columns << column;
    }
    return columns;
}

QString shownTerm(const ds::QELObjCache& rows, const QString& field, int language)
{
    if (languageColumns(rows, field).isEmpty())
        return field;
    // Each language's column where it holds more than blanks, the stored
    // text last.
    QStringList terms;
    for (const QString& name : captions::captionColumns(language, field)) {
        const QString column = columnOf(rows, name);
        if (column.isEmpty())
            continue;
        const QString quoted = QLatin1Char('[') + column + QLatin1Char(']');
        terms << (name == field ? quoted : QStringLiteral("IIf(Trim(%1) = '', Null, Trim(%1))").arg(quoted));
    }
    // The stored text alone (Estonian) is the field itself.
    return terms.size() == 1 ? field
                             : QStringLiteral("Coalesce(") + terms.join(QStringLiteral(", ")) + QLatin1Char(')');
}

QString orderTerm(const ds::QELObjCache& rows, const QString& field)
{
    return rows.isClient() ? field : shownTerm(rows, field, UIStrings::UILanguage());
}

QStringList orderParts(const QString& order)
{
    QStringList parts;
    if (order.trimmed().isEmpty())
        return parts;
    QString part;
    int depth = 0;
    QChar quote;
    for (const QChar c : order) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            depth = std::max(0, depth - 1);
        } else if (c == QLatin1Char(',') && depth == 0) {
            parts << part.trimmed();
            part.clear();
            continue;
        }
        part += c;
    }
    parts << part.trimmed();
    return parts;
}

OrderPart splitOrderPart(const QString& part)
{
    OrderPart out;
    out.term = part.trimmed();
    static const QRegularExpression direction(QStringLiteral("\\s+(ASC|DESC)$"),
                                              QRegularExpression::CaseInsensitiveOption);
    if (const QRegularExpressionMatch m = direction.match(out.term); m.hasMatch()) {
        out.descending = m.captured(1).compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0;
        out.term = out.term.left(m.capturedStart()).trimmed();
    }
    return out;
}

QString shownOrder(const ds::QELObjCache& rows, const QString& order)
{
    return mapOrder(order, [&](const QString& term) { return orderTerm(rows, fieldOfTerm(rows, term)); });
}

QString storedOrder(const ds::QELObjCache& rows, const QString& order)
{
    return mapOrder(order, [&](const QString& term) { return fieldOfTerm(rows, term); });
}

}  // namespace qel::grid
