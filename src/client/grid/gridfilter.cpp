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

namespace {

// What every step of a filter by selection reads: the input, the field as
// written (qualified), its type after the aggregates, and the value with its
// selected part (numbers written as the condition writes them).
struct FilterContext {
    explicit FilterContext(const FilterInput& input) : in(input) {}
    const FilterInput& in;
    QString x;               // the field as the condition writes it
    int dt = 0;              // its data type (Double for a SUM, Long for a COUNT)
    bool aggregate = false;  // an aggregate or a linked aggregate
    bool sum = false;
    QString v;               // the cell's text
    QString s;               // the selected part of it
    int start = 0;
    bool toEnd = false;      // the selection reaches the end of the text
    QString yes;
    QString no;
};

// A step that either makes the condition (before the NOT of exclude), refuses
// with a message, or leaves it to the next step (nullopt).
struct Step {
    QString condition;
    QString error;
    bool refused = false;
};
using StepResult = std::optional<Step>;

StepResult made(const QString& condition)
{
    return Step{condition, QString(), false};
}

StepResult refused(cellvalue::Misfit misfit)
{
    return Step{QString(), cellvalue::misfitText(misfit), true};
}

FilterContext contextOf(const FilterInput& in)
{
    FilterContext c(in);
    const QString& f = in.field;
    c.x = in.qualifier.isEmpty() ? f : in.qualifier + QLatin1Char('.') + f;
    c.dt = in.dataType;
    c.sum = f.contains(QLatin1String("SUM("), Qt::CaseInsensitive);
    if (c.sum) {
        c.dt = datatype::Double;
        c.aggregate = true;
    } else if (f.contains(QLatin1String("COUNT("), Qt::CaseInsensitive)) {
        c.dt = datatype::Long;
        c.aggregate = true;
    } else if (f.contains(QLatin1Char('.')) && f.size() > 4 && f.at(3) == QLatin1Char('(')) {
        c.aggregate = true;
    }
    if (c.dt == datatype::Unknown)
        c.dt = datatype::Text;
    c.v = in.value;
    c.s = in.selected;
    c.start = in.selStart;
    c.toEnd = !c.s.isEmpty() && c.start + c.s.size() == c.v.size();
    c.yes = UIStrings::GetUIString(textid::Yes);
    c.no = UIStrings::GetUIString(textid::No);
    return c;
}

// A number: the selected part and the value are read as numbers (and kept
// so in the context); only part of the number selected compares the
// number's text.
StepResult numberPart(FilterContext& c)
{
    if (c.s.isEmpty() || !isNumeric(c.dt))
        return std::nullopt;
    const auto sn = numberOf(c.s);
    const auto vn = numberOf(c.v);
    if (!sn || !vn)
        return refused(cellvalue::Misfit::Number);
    c.s = numberText(*sn);
    c.v = numberText(*vn);
    if (c.s == c.v)
        return std::nullopt;
    c.x = QStringLiteral("CStr( CCur(") + c.x + QStringLiteral("))");
    return made(c.x + QStringLiteral(" Like ") +
                likeQuote(c.start == 0 ? QString() : QStringLiteral("*"), c.s, c.toEnd ? QString() : QStringLiteral("*")));
}

QString storedText(const Variant& stored)
{
    return stored.isNull() || stored.isEmpty() ? QString() : stored.toText();
}

bool namedLike(const QString& text, const char* name)
{
    return text.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

// A column whose display script decides what it shows: its stored value
// (the system lists' "QEL" index shown as Yes or No).
StepResult displayScriptCell(const FilterContext& c)
{
    const FilterInput& in = c.in;
    if (in.onDisplay.isEmpty())
        return std::nullopt;
    if (namedLike(in.onDisplay, "Dsystem") && namedLike(in.field, "QELIndex")
        && (namedLike(in.objectType, "QELForms") || namedLike(in.objectType, "GRReport")
            || namedLike(in.objectType, "QELOptionList"))) {
        if (c.v == c.yes)
            return made(c.x + QStringLiteral(" Like 'QEL*'"));
        if (c.v == c.no)
            return made(c.x + QStringLiteral(" Not Like 'QEL*'"));
        return made(QString());
    }
    const QString r = storedText(in.stored);
    if (r.isEmpty())
        return made(nullOrEmpty(c.x));
    return made(c.x + QStringLiteral(" Like ") + likeQuote(QString(), r, QString()));
}

StepResult structureCell(const FilterContext& c)
{
    if (c.in.cellType != celltype::Structure)
        return std::nullopt;
    const QString r = storedText(c.in.stored);
    return made(r.isEmpty() ? nullOrEmpty(c.x) : c.x + QStringLiteral(" = ") + quote(r));
}

// A select cell: the key of the shown text.
StepResult selectCell(const FilterContext& c)
{
    const FilterInput& in = c.in;
    if (in.cellType != celltype::Select || !in.items || in.items->count() == 0)
        return std::nullopt;
    const Variant k = in.items->keyOf(c.v);
    if (c.dt == datatype::Boolean)
        return made(c.x + (k.isTrue() ? QStringLiteral(" = True") : QStringLiteral(" = False")));
    if (isNumeric(c.dt)) {
        const auto n = numberOf(k.toText());
        const Variant key = n ? *n : Variant(0);
        if (c.aggregate && key.toDouble() == 0)
            return made(nullOrZero(c.x));
        return made(c.x + QStringLiteral(" = ") + numberText(key));
    }
    const QString kt = storedText(k);
    if (kt.isEmpty())
        return made(nullOrEmpty(c.x));
    return made(c.x + QStringLiteral(" Like ") + likeQuote(QString(), kt, QString()));
}

// The whole value (selected whole, or nothing selected in a non-empty text).
StepResult wholeValue(const FilterContext& c)
{
    if (c.v.isEmpty() && datatype::isDate(c.dt))
        return made(c.x + QStringLiteral(" = ") + QELServFunctions::FormatDateLiteral(Variant::fromDate(0), false));
    if (!((!c.s.isEmpty() && c.s == c.v) || (c.s.isEmpty() && !c.v.isEmpty())))
        return std::nullopt;
    if (datatype::isDate(c.dt)) {
        const auto d = dateOf(c.v);
        if (!d)
            return refused(cellvalue::Misfit::Date);
        return made(c.x + QStringLiteral(" = ") + QELServFunctions::FormatDateLiteral(*d, false));
    }
    if (c.dt == datatype::Boolean)
        return made(c.x + (c.v == c.yes ? QStringLiteral(" = True") : QStringLiteral(" = False")));
    if (c.dt == datatype::Memo)
        return made(c.x + QStringLiteral(" Like ") + likeQuote(QString(), c.v, QString()));
    if (isNumeric(c.dt)) {
        const auto n = numberOf(c.v);
        if (!n)
            return refused(cellvalue::Misfit::Number);
        if (c.sum && n->toDouble() == 0)
            return made(nullOrZero(c.x));
        return made(c.x + QStringLiteral(" = ") + numberText(*n));
    }
    return made(c.x + QStringLiteral(" = ") + quote(c.v));
}

// Part of a date: the day, the month or the year by where the selection lies.
StepResult datePart(const FilterContext& c)
{
    if (!datatype::isDate(c.dt) || c.s.isEmpty())
        return std::nullopt;
    const auto d = dateOf(c.v);
    if (!d)
        return refused(cellvalue::Misfit::Date);
    const QDate date = dateTimeFromDate(d->toDate()).date();
    const QString day = QStringLiteral("Datepart('d',") + c.x + QStringLiteral(") = ") + QString::number(date.day());
    const QString month = QStringLiteral("Month(") + c.x + QStringLiteral(") = ") + QString::number(date.month());
    const QString year = QStringLiteral("Year(") + c.x + QStringLiteral(") = ") + QString::number(date.year());
    if (c.start == 0)
        return made(c.s.size() >= 5 ? QLatin1Char('(') + month + QStringLiteral(" And ") + day + QLatin1Char(')') : day);
    if (c.toEnd)
        return made(c.start <= 3 ? QLatin1Char('(') + month + QStringLiteral(" And ") + year + QLatin1Char(')') : year);
    return made(month);
}

// Part of a text: its beginning, end or middle.
StepResult textPart(const FilterContext& c)
{
    if (c.s.isEmpty())
        return std::nullopt;
    const QString before = c.start == 0 ? QString() : QStringLiteral("*");
    const QString after = c.toEnd && c.start != 0 ? QString() : QStringLiteral("*");
    return made(c.x + QStringLiteral(" Like ") + likeQuote(before, c.s, after));
}

// An empty value, nothing selected: a link path asks for no link, other
// fields for their empty value or Null.
StepResult emptyValue(const FilterContext& c)
{
    const QString& f = c.in.field;
    if (f.contains(QLatin1Char('.')) && !c.sum) {
        const QString key = c.in.linkKeyField.isEmpty() ? f.left(f.indexOf(QLatin1Char('.'))) : c.in.linkKeyField;
        return made((c.in.qualifier.isEmpty() ? key : c.in.qualifier + QLatin1Char('.') + key) +
                    QStringLiteral(" Is Null"));
    }
    if (c.sum)
        return made(orNull(nullOrZero(c.x), c.x));
    if (c.dt == datatype::Boolean)
        return made(orNull(c.x + QStringLiteral(" = False"), c.x));
    if (c.dt == datatype::Memo)
        return made(orNull(c.x + QStringLiteral(" Like ''"), c.x));
    if (isNumeric(c.dt))
        return made(orNull(c.x + QStringLiteral(" = 0"), c.x));
    return made(orNull(c.x + QStringLiteral(" = ''"), c.x));
}

}  // namespace

FilterResult filterBySelection(const FilterInput& in)
{
    FilterResult out;
    // Rows selected in a list: the condition is on their IDs.
    if (!in.selectedIds.empty()) {
        QStringList ids;
        for (int32_t id : in.selectedIds)
            ids << QString::number(id);
        out.condition = wrapFilter(QStringLiteral("ID IN (") + ids.join(QLatin1Char(',')) + QLatin1Char(')'), in.exclude);
        return out;
    }
    const QString& f = in.field;
    if (f.isEmpty() || f.startsWith(QLatin1Char('@')) || f.startsWith(QLatin1Char('{')))
        return out;
    FilterContext c = contextOf(in);
    StepResult step = numberPart(c);
    for (auto next : {displayScriptCell, structureCell, selectCell, wholeValue, datePart, textPart})
        if (!step)
            step = next(c);
    if (!step)
        step = emptyValue(c);
    if (step->refused) {
        out.error = step->error;
        out.refused = true;
        return out;
    }
    out.condition = wrapFilter(step->condition, in.exclude);
    return out;
}

}  // namespace qel::grid
