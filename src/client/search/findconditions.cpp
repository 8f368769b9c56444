#include "client/search/findconditions.h"

#include "client/search/findcodes.h"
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

FilterBySelResult filterBySel(const FilterBySelInput& in)
{
    FilterBySelResult r;
    const QString& field = in.field;
    if (field.isEmpty() || field.startsWith(QLatin1Char('@')) || field.startsWith(QLatin1Char('{')))
        return r;
    QString f = in.prefix.isEmpty() ? field : in.prefix + QLatin1Char('.') + field;
    const int type = typeOf(in);
    QString v = in.value;
    const bool partial = in.match == findmatch::Start || in.match == findmatch::AnyPart;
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
                likeLiteral(in.match == findmatch::AnyPart ? QStringLiteral("*") : QString(), v, QStringLiteral("*"));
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
    } else if (in.match == findmatch::Start) {
        s = f + QStringLiteral(" Like ") + likeLiteral(QString(), v, QStringLiteral("*"));
    } else if (in.match == findmatch::AnyPart) {
        s = f + QStringLiteral(" Like ") + likeLiteral(QStringLiteral("*"), v, QStringLiteral("*"));
    } else if (type == datatype::Memo) {
        s = f + QStringLiteral(" Like ") + likeLiteral(QString(), v, QString());
    } else {
        s = f + QStringLiteral(" = ") + text::SQLQuote(v);
    }
    r.condition = QLatin1Char('(') + s + QLatin1Char(')');
    r.value = v;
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
