#include "client/search/findconditions.h"

#include "client/search/findcodes.h"
#include "client/search/findfields.h"
#include "components/sql/sql.h"
#include "shared/localenumber.h"
#include "shared/servfunctions/servfunctions.h"
#include "shared/textutil.h"

namespace qel::search {

namespace {

using cellvalue::Misfit;

bool holds(const QString& text, const char* part)
{
    return text.contains(QLatin1String(part), Qt::CaseInsensitive);
}

// The type the field's values have: an aggregate's, the linked field's for
// a path (past a function of three letters such as "Max(...)"), else the
// field's own; text when unknown.
int typeOf(const FilterBySelInput& in)
{
    const QString& f = in.field;
    int type = in.fieldType;
    if (f.contains(QLatin1Char('.'))) {
        if (holds(f, "SUM("))
            type = datatype::Double;
        else if (holds(f, "COUNT("))
            type = datatype::Long;
        else {
            QString path = f;
            if (path.size() > 4 && path.at(3) == QLatin1Char('('))
                path = path.mid(4, path.size() - 5);
            type = in.linkedType ? in.linkedType(path) : 0;
        }
    }
    return type == datatype::Unknown ? datatype::Text : type;
}

QString likeLiteral(const QString& before, const QString& value, const QString& after)
{
    return text::SQLQuote(before + text::EscapeLikePattern(value) + after);
}

QString nullOrZero(const QString& f)
{
    return QStringLiteral("((") + f + QStringLiteral(" Is Null) OR (") + f + QStringLiteral("=0))");
}

QString dateLiteral(const Variant& date)
{
    return QELServFunctions::FormatDateLiteral(date, false);
}

// The condition for an empty value: an empty field.
QString emptyCondition(const QString& field, const QString& f, int type)
{
    if (holds(field, "SUM("))
        return nullOrZero(f);
    if (field.contains(QLatin1Char('.')))
        return f + QStringLiteral(" Is Null");
    if (datatype::isDate(type))
        return f + QStringLiteral(" = ") + dateLiteral(Variant::fromDate(0));
    if (type == datatype::Boolean)
        return f + QStringLiteral(" = False");
    if (type == datatype::Memo)
        return QStringLiteral("(") + f + QStringLiteral(" Like '') OR (") + f + QStringLiteral(" Is Null)");
    if (isNumberType(type))
        return f + QStringLiteral(" = 0");
    return QStringLiteral("(") + f + QStringLiteral(" = '') OR (") + f + QStringLiteral(" Is Null)");
}

FilterBySelResult refusal(Misfit misfit)
{
    FilterBySelResult r;
    r.refused = true;
    r.error = cellvalue::misfitText(misfit);
    return r;
}

// A number as the runner hands it on: the plain form, or a single decimal
// comma that a caller left in it.
std::optional<double> plainNumber(const QString& text)
{
    QLocale plain = QLocale::c();
    plain.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double d = plain.toDouble(text.trimmed(), &ok);
    if (ok && std::isfinite(d))
        return d;
    return std::nullopt;
}

}  // namespace

bool isNumberType(int fieldType)
{
    return datatype::isNumber(fieldType);
}

FindText findTextFor(int fieldType, const QString& typed, const QLocale& locale)
{
    FindText t;
    t.text = typed;
    if (!isNumberType(fieldType))
        return t;
    if (const auto n = readLocaleNumber(typed, locale))
        t.text = plainNumberText(*n);
    else
        t.misfit = Misfit::Number;
    return t;
}

namespace {

// The condition on the field as written (f): the value compared by the
// field's type and the match, or the empty field for an empty value.
FilterBySelResult valueCondition(const QString& field, QString f, int type, const QString& value, int match)
{
    FilterBySelResult r;
    QString v = value;
    const bool partial = match == findmatch::Start || match == findmatch::AnyPart;
    QString s;
    if (v.isEmpty()) {
        s = emptyCondition(field, f, type);
    } else if (isNumberType(type)) {
        const auto n = plainNumber(v);
        if (!n)
            return refusal(Misfit::Number);
        v = plainNumberText(*n);
        if (partial) {
            // The number's text begins with or holds the digits typed.
            f = QStringLiteral("CStr( CCur(") + f + QStringLiteral("))");
            s = f + QStringLiteral(" Like ") +
                likeLiteral(match == findmatch::AnyPart ? QStringLiteral("*") : QString(), v, QStringLiteral("*"));
        } else if (*n == 0 && holds(field, "SUM(")) {
            s = nullOrZero(f);
        } else {
            s = f + QStringLiteral(" = ") + v;
        }
    } else if (datatype::isDate(type)) {
        // A date is the same day whatever the match: part of a date is no date.
        const cellvalue::Typed d = cellvalue::convertTyped(datatype::Date, v);
        if (!d.ok() || d.value.isNull())
            return refusal(Misfit::Date);
        s = f + QStringLiteral(" = ") + dateLiteral(d.value);
    } else if (type == datatype::Boolean) {
        const cellvalue::Typed b = cellvalue::convertTyped(datatype::Boolean, v);
        if (!b.ok() || b.value.isNull())
            return refusal(Misfit::YesNo);
        s = f + (b.value.isTrue() ? QStringLiteral(" = True") : QStringLiteral(" = False"));
    } else if (match == findmatch::Start) {
        s = f + QStringLiteral(" Like ") + likeLiteral(QString(), v, QStringLiteral("*"));
    } else if (match == findmatch::AnyPart) {
        s = f + QStringLiteral(" Like ") + likeLiteral(QStringLiteral("*"), v, QStringLiteral("*"));
    } else if (type == datatype::Memo) {
        s = f + QStringLiteral(" Like ") + likeLiteral(QString(), v, QString());
    } else {
        s = f + QStringLiteral(" = ") + text::SQLQuote(v);
    }
    r.condition = s;
    r.value = v;
    return r;
}

// The links of a plain path (no aggregate or function) as the caller gives them.
std::vector<LinkHop> hopsOf(const FilterBySelInput& in)
{
    const QString& f = in.field;
    if (!in.linkHops || !f.contains(QLatin1Char('.')) || f.contains(QLatin1Char('(')))
        return {};
    return in.linkHops(f);
}

}  // namespace

FilterBySelResult filterBySel(const FilterBySelInput& in)
{
    const QString& field = in.field;
    if (field.isEmpty() || field.startsWith(QLatin1Char('@')) || field.startsWith(QLatin1Char('{')))
        return FilterBySelResult();
    const int type = typeOf(in);
    const std::vector<LinkHop> hops = hopsOf(in);
    const auto qualified = [&](const QString& name) -> QString {
        return in.prefix.isEmpty() ? name : in.prefix + QLatin1Char('.') + name;
    };
    if (hops.empty()) {
        FilterBySelResult r = valueCondition(field, qualified(field), type, in.value, in.match);
        if (!r.refused)
            r.condition = QLatin1Char('(') + r.condition + QLatin1Char(')');
        return r;
    }
    // A path through links: the rows whose links lead to linked rows that meet it.
    const QString last = field.mid(field.lastIndexOf(QLatin1Char('.')) + 1);
    FilterBySelResult r = valueCondition(last, last, type, in.value, in.match);
    if (r.refused)
        return r;
    QString s = r.condition;
    for (auto hop = hops.rbegin(); hop != hops.rend(); ++hop) {
        const QString outer = std::next(hop) == hops.rend() ? qualified(hop->outer) : hop->outer;
        const QString within = outer + QStringLiteral(" IN (SELECT ") + hop->inner + QStringLiteral(" FROM ") +
                               hop->table + QStringLiteral(" WHERE ") + s + QLatin1Char(')');
        // An empty value: also the rows that link to nothing.
        s = in.value.isEmpty() && hop->reference
                ? QLatin1Char('(') + outer + QStringLiteral(" Is Null) OR (") + within + QLatin1Char(')')
                : within;
    }
    r.condition = QLatin1Char('(') + s + QLatin1Char(')');
    return r;
}

QString addToRunTimeFilter(const QString& runTimeFilter, const QString& condition)
{
    if (runTimeFilter.isEmpty())
        return condition;
    const auto hasExcl = [](const QString& text) {
        try {
            return sql::Condition::parse(text, sql::Dialect::Jet).isExcl();
        } catch (const Error&) {
            return false;   // no term the parser can find: the filter is parenthesised
        }
    };
    const auto part = [&](const QString& text) -> QString {
        return hasExcl(text) ? text : QLatin1Char('(') + text + QLatin1Char(')');
    };
    return part(runTimeFilter) + QStringLiteral(" AND ") + part(condition);
}

}  // namespace qel::search
