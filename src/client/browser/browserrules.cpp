/*
 * Holds the decisions of the rows browser as free functions that keep no state, so the result
 * depends on the arguments alone, apart from fieldProp, which asks a cache. Names are compared
 * without regard to case. The field lists decide what a new document by old takes over and what
 * the default-data script writes, and defaultValueExpr turns a value into script text or reports
 * that there is nothing to write.
 */
#include "client/browser/browserrules.h"

#include "client/header/headerrules.h"
#include "shared/textutil.h"

#include <cmath>
#include <initializer_list>

namespace qel::browser {

namespace {

bool inList(const QString& name, std::initializer_list<const char*> names)
{
    // Whole names are compared, so "docno" matches "DOCNO" but "DOCNO2" does not.
    for (const char* n : names)
        if (name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool startsWithId(const QString& name)
{
    // The first two letters alone decide, so a value field whose name happens to begin with "Id"
    // is treated as a key as well.
    return name.startsWith(QLatin1String("ID"), Qt::CaseInsensitive);
}

}  // namespace

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString sheetKeyName(const QString& expr, const QString& filter, int position)
{
    if (expr.isEmpty())
        return QString();
    // With a filter, "Lines" at position 3 becomes "Lines3", so two filtered sheets over the same
    // Expr keep separate rows. Without one, they share "Lines".
    return filter.isEmpty() ? expr : expr + QString::number(position);
}

bool isDeepLink(const QString& keyName, const QString& master)
{
    return keyName.contains(QLatin1Char('.')) || !master.isEmpty();
}

bool isScriptRows(const QString& expr)
{
    return expr.contains(QLatin1Char('@'));
}

int splitPosition(int fixedCols)
{
    // Both limits are excluded: 6 and 94 are kept, while 5, 95 and 0 give 50.
    return fixedCols > 5 && fixedCols < 95 ? fixedCols : 50;
}

std::optional<QString> filterPath(const QString& prefix, const QString& master, const QString& expr)
{
    QString s = prefix;
    if (!s.isEmpty() && !expr.isEmpty())
        s += QLatin1Char('.');
    if (!master.isEmpty()) {
        // Without an Expr the path would end in the dot that follows Master. For "A", "M" and "E"
        // the result is "A.M.E"; without Master it is "A.E".
        if (expr.isEmpty())
            return std::nullopt;
        s += master + QLatin1Char('.');
    }
    return s + expr;
}

bool ordersBySortNo(const QString& order)
{
    return order.startsWith(QLatin1String("SORTNO"), Qt::CaseInsensitive);
}

std::shared_ptr<layout::CellInfo> mainLinkCell(const std::vector<std::shared_ptr<layout::CellInfo>>& cells)
{
    for (const auto& c : cells) {
        const QString expr = c ? c->expr() : QString();
        const int dot = expr.indexOf(QLatin1Char('.'));
        // The dot needs text on both sides, so ".Name" and "Link." are passed over, as are
        // expressions that begin with "@".
        if (c && c->editable() && dot > 0 && dot < expr.size() - 1 && !expr.startsWith(QLatin1Char('@')))
            return c;
    }
    return nullptr;
}

bool blankValue(const Variant& value)
{
    if (value.isEmpty() || value.isNull())
        return true;
    if (value.isNumericKind())
        return value.toDoubleOr(1) == 0;
    if (value.kind() == Variant::Kind::String)
        return value.toText().trimmed().isEmpty();
    return false;
}

bool copiedByOld(const QString& fieldName)
{
    // This list is longer than that of writtenAsDefault: SORTNO, for one, is not copied by old but
    // does go into the default-data script.
    return !startsWithId(fieldName)
        && !inList(fieldName, {"DOCNO", "SORTNO", "DOCGUID", "QELINDEX", "DXCODE", "ISCERTIFIED", "REFERENCENO",
                               "OrderRowID", "APPROXDIFFERENCE"});
}

bool keyCopiedByOld(const QString& keyField)
{
    return !inList(keyField, {"IDSOURCEDOC", "IDDOC", "IDFIRST"});
}

bool writtenAsDefault(const QString& fieldName)
{
    return !startsWithId(fieldName) && !inList(fieldName, {"DOCNO", "REFERENCENO", "APPROXDIFFERENCE"});
}

bool keyWrittenAsDefault(const QString& keyField)
{
    return !inList(keyField, {"IDDOC", "IDFirst", "IDSourceDoc"});
}

std::optional<QString> defaultValueExpr(ValueKind kind, const Variant& value)
{
    if (value.isNull() || value.isEmpty())
        return std::nullopt;
    switch (kind) {
    case ValueKind::Number:
        if (value.toDouble() == 0)
            return std::nullopt;
        return text::CommaToPoint(value.toText());
    case ValueKind::Text:
        // The text is not trimmed, so one made of blanks is written, although blankValue would
        // call it blank.
        if (value.toText().isEmpty())
            return std::nullopt;
        return text::TextToBasicExpr(value.toText());
    case ValueKind::Date:
        if (value.toDate() == 0)
            return std::nullopt;
        return header::scriptDateLiteral(value.toDate());
    case ValueKind::YesNo:
        if (!value.isTrue())
            return std::nullopt;
        return QStringLiteral("True");
    case ValueKind::Other:
        break;
    }
    return std::nullopt;
}

Variant fieldProp(const ds::CachePtr& cache, const QString& field, int number)
{
    Args item{Variant(field)};
    const ObjectPtr f = cache->Fields()->call(QStringLiteral("Item"), item).toObject();
    // An unknown field answers False, so a caller testing the property with isTrue() needs no
    // check of its own.
    if (!f)
        return Variant(false);
    Args n{Variant(number)};
    return f->call(QStringLiteral("GetProp"), n);
}

double rescaled(double total, double part, double whole)
{
    if (whole == 0)
        qel::raise(11);   // division by zero: the rescaling stops there
    return total * part / whole;
}

Variant asCurrency(double value)
{
    // The detour through the currency type cuts the value to four places: 1/3 is held as 0.3333.
    return Variant(Variant(value).toCurrency());
}

}  // namespace qel::browser
