#include "client/grid/gridfilter.h"

#include "client/document/cellvalue.h"
#include "client/grid/gridconst.h"
#include "components/layout/linkinfo.h"
#include "shared/servfunctions/servfunctions.h"
#include "shared/textutil.h"
#include "shared/uistrings.h"

namespace qel::grid {

namespace {

bool isNumeric(int dt)
{
    return (dt >= datatype::Integer && dt <= datatype::Double) || (dt >= datatype::Numeric && dt <= datatype::Float)
           || dt == datatype::BigInt;
}

QString quote(const QString& text)
{
    return text::SQLQuote(text);
}

// A LIKE literal: the data's own wildcards taken literally, the pattern's
// wildcards put around them.
QString likeQuote(const QString& before, const QString& text, const QString& after)
{
    return text::SQLQuote(before + text::EscapeLikePattern(text) + after);
}

QString nullOrEmpty(const QString& x)
{
    return QLatin1Char('(') + x + QStringLiteral(" = '' OR ") + x + QStringLiteral(" IS NULL)");
}

QString nullOrZero(const QString& x)
{
    return QStringLiteral("((") + x + QStringLiteral(" Is Null) OR (") + x + QStringLiteral("=0))");
}

QString orNull(const QString& base, const QString& x)
{
    return QLatin1Char('(') + base + QStringLiteral(") OR (") + x + QStringLiteral(" Is Null)");
}

// A number's text as the condition writes it; nullopt for a text that is no number.
std::optional<Variant> numberOf(const QString& text)
{
    const cellvalue::Typed t = cellvalue::convertTyped(datatype::Double, text);
    if (!t.ok() || t.value.isNull())
        return std::nullopt;
    return t.value;
}

std::optional<Variant> dateOf(const QString& text)
{
    const cellvalue::Typed t = cellvalue::convertTyped(datatype::Date, text);
    if (!t.ok() || t.value.isNull())
        return std::nullopt;
    return t.value;
}

QString numberText(const Variant& v)
{
    return QELServFunctions::DecimalCommaToDot(v);
}

}  // namespace

QString wrapFilter(const QString& condition, bool exclude)
{
    if (condition.isEmpty())
        return condition;
    const QString c = QLatin1Char('(') + condition + QLatin1Char(')');
    return exclude ? QStringLiteral("(NOT ") + c + QLatin1Char(')') : c;
}

FilterResult filterBySelection(const FilterInput& in)
{
    FilterResult out;
    const QString& f = in.field;
    auto done = [&](const QString& c) {
        out.condition = wrapFilter(c, in.exclude);
        return out;
    };
    // Rows selected in a list: the condition is on their IDs.
    if (!in.selectedIds.empty()) {
        QStringList ids;
        for (int32_t id : in.selectedIds)
            ids << QString::number(id);
        return done(QStringLiteral("ID IN (") + ids.join(QLatin1Char(',')) + QLatin1Char(')'));
    }
    if (f.isEmpty() || f.startsWith(QLatin1Char('@')) || f.startsWith(QLatin1Char('{')))
        return out;
    QString x = in.qualifier.isEmpty() ? f : in.qualifier + QLatin1Char('.') + f;
    int dt = in.dataType;
    bool aggregate = false;
    const bool sum = f.contains(QLatin1String("SUM("), Qt::CaseInsensitive);
    if (sum) {
        dt = datatype::Double;
        aggregate = true;
    } else if (f.contains(QLatin1String("COUNT("), Qt::CaseInsensitive)) {
        dt = datatype::Long;
        aggregate = true;
    } else if (f.contains(QLatin1Char('.')) && f.size() > 4 && f.at(3) == QLatin1Char('(')) {
        aggregate = true;
    }
    if (dt == datatype::Unknown)
        dt = datatype::Text;

    QString v = in.value;
    QString s = in.selected;
    const int start = in.selStart;
    const bool toEnd = !s.isEmpty() && start + s.size() == v.size();
    const QString yes = UIStrings::GetUIString(textid::Yes);
    const QString no = UIStrings::GetUIString(textid::No);

    // A number: the selected part and the value are read as numbers; only
    // part of the number selected compares the number's text.
    if (!s.isEmpty() && isNumeric(dt)) {
        const auto sn = numberOf(s);
        const auto vn = numberOf(v);
        if (!sn || !vn) {
            out.error = cellvalue::misfitText(cellvalue::Misfit::Number);
            out.refused = true;
            return out;
        }
        s = numberText(*sn);
        v = numberText(*vn);
        if (s != v) {
            x = QStringLiteral("CStr( CCur(") + x + QStringLiteral("))");
            return done(x + QStringLiteral(" Like ") + likeQuote(start == 0 ? QString() : QStringLiteral("*"), s,
                                                                 toEnd ? QString() : QStringLiteral("*")));
        }
    }
    // A column whose display script decides what it shows: its stored value.
    if (!in.onDisplay.isEmpty()) {
        if (in.onDisplay.compare(QLatin1String("Dsystem"), Qt::CaseInsensitive) == 0
            && f.compare(QLatin1String("QELIndex"), Qt::CaseInsensitive) == 0
            && (in.objectType.compare(QLatin1String("QELForms"), Qt::CaseInsensitive) == 0
                || in.objectType.compare(QLatin1String("GRReport"), Qt::CaseInsensitive) == 0
                || in.objectType.compare(QLatin1String("QELOptionList"), Qt::CaseInsensitive) == 0)) {
            if (v == yes)
                return done(x + QStringLiteral(" Like 'QEL*'"));
            if (v == no)
                return done(x + QStringLiteral(" Not Like 'QEL*'"));
            return out;
        }
        const QString r = in.stored.isNull() || in.stored.isEmpty() ? QString() : in.stored.toText();
        if (r.isEmpty())
            return done(nullOrEmpty(x));
        return done(x + QStringLiteral(" Like ") + likeQuote(QString(), r, QString()));
    }
    if (in.cellType == celltype::Structure) {
        const QString r = in.stored.isNull() || in.stored.isEmpty() ? QString() : in.stored.toText();
        return done(r.isEmpty() ? nullOrEmpty(x) : x + QStringLiteral(" = ") + quote(r));
    }
    if (in.cellType == celltype::Select && in.items && in.items->count() > 0) {
        const Variant k = in.items->keyOf(v);
        if (dt == datatype::Boolean)
            return done(x + (k.isTrue() ? QStringLiteral(" = True") : QStringLiteral(" = False")));
        if (isNumeric(dt)) {
            const auto n = numberOf(k.toText());
            const Variant key = n ? *n : Variant(0);
            if (aggregate && key.toDouble() == 0)
                return done(nullOrZero(x));
            return done(x + QStringLiteral(" = ") + numberText(key));
        }
        const QString kt = k.isNull() || k.isEmpty() ? QString() : k.toText();
        if (kt.isEmpty())
            return done(nullOrEmpty(x));
        return done(x + QStringLiteral(" Like ") + likeQuote(QString(), kt, QString()));
    }
    if (v.isEmpty() && datatype::isDate(dt))
        return done(x + QStringLiteral(" = ") + QELServFunctions::FormatDateLiteral(Variant::fromDate(0), false));
    // The whole value.
    if ((!s.isEmpty() && s == v) || (s.isEmpty() && !v.isEmpty())) {
        if (datatype::isDate(dt)) {
            const auto d = dateOf(v);
            if (!d) {
                out.error = cellvalue::misfitText(cellvalue::Misfit::Date);
                out.refused = true;
                return out;
            }
            return done(x + QStringLiteral(" = ") + QELServFunctions::FormatDateLiteral(*d, false));
        }
        if (dt == datatype::Boolean)
            return done(x + (v == yes ? QStringLiteral(" = True") : QStringLiteral(" = False")));
        if (dt == datatype::Memo)
            return done(x + QStringLiteral(" Like ") + likeQuote(QString(), v, QString()));
        if (isNumeric(dt)) {
            const auto n = numberOf(v);
            if (!n) {
                out.error = cellvalue::misfitText(cellvalue::Misfit::Number);
                out.refused = true;
                return out;
            }
            if (sum && n->toDouble() == 0)
                return done(nullOrZero(x));
            return done(x + QStringLiteral(" = ") + numberText(*n));
        }
        return done(x + QStringLiteral(" = ") + quote(v));
    }
    // Part of a date: the day, the month or the year by where the selection lies.
    if (datatype::isDate(dt) && !s.isEmpty()) {
        const auto d = dateOf(v);
        if (!d) {
            out.error = cellvalue::misfitText(cellvalue::Misfit::Date);
            out.refused = true;
            return out;
        }
        const QDate date = dateTimeFromDate(d->toDate()).date();
        const QString day = QStringLiteral("Datepart('d',") + x + QStringLiteral(") = ") + QString::number(date.day());
        const QString month = QStringLiteral("Month(") + x + QStringLiteral(") = ") + QString::number(date.month());
        const QString year = QStringLiteral("Year(") + x + QStringLiteral(") = ") + QString::number(date.year());
        if (start == 0)
            return done(s.size() >= 5 ? QLatin1Char('(') + month + QStringLiteral(" And ") + day + QLatin1Char(')') : day);
        if (toEnd)
            return done(start <= 3 ? QLatin1Char('(') + month + QStringLiteral(" And ") + year + QLatin1Char(')') : year);
        return done(month);
    }
    if (!s.isEmpty()) {
        if (start == 0)
            return done(x + QStringLiteral(" Like ") + likeQuote(QString(), s, QStringLiteral("*")));
        if (toEnd)
            return done(x + QStringLiteral(" Like ") + likeQuote(QStringLiteral("*"), s, QString()));
        return done(x + QStringLiteral(" Like ") + likeQuote(QStringLiteral("*"), s, QStringLiteral("*")));
    }
    // An empty value, nothing selected.
    if (f.contains(QLatin1Char('.')) && !sum) {
        const QString key = in.linkKeyField.isEmpty() ? f.left(f.indexOf(QLatin1Char('.'))) : in.linkKeyField;
        return done((in.qualifier.isEmpty() ? key : in.qualifier + QLatin1Char('.') + key) + QStringLiteral(" Is Null"));
    }
    if (sum)
        return done(orNull(nullOrZero(x), x));
    if (dt == datatype::Boolean)
        return done(orNull(x + QStringLiteral(" = False"), x));
    if (dt == datatype::Memo)
        return done(orNull(x + QStringLiteral(" Like ''"), x));
    if (isNumeric(dt))
        return done(orNull(x + QStringLiteral(" = 0"), x));
    return done(orNull(x + QStringLiteral(" = ''"), x));
}

}  // namespace qel::grid
