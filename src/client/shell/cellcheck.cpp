/*
 * Judges whether a typed value fits its field type and proposes the next unused code after a typed
 * one. The cell check lets self-checking cells through, then hands type, size and format to the
 * field-type test, which tries the matching Variant conversion and takes a thrown Error as a
 * refusal. The code proposal works apart from that: it splits off the trailing digits, reads the
 * table's codes through the first session and counts up past the used numbers.
 */
#include "client/shell/cellcheck.h"

#include "client/data/sessions.h"
#include "components/dataserver/server/connection.h"
#include "shared/qelbug.h"
#include "shared/textutil.h"

#include <QtCore/QRegularExpression>

#include <set>

namespace qel {

namespace {

using layout::CellInfo;

// A typed date must hold its separator twice ("1.2.2024", "1/2/24").
bool ccHasTwoSeparators(const QString& text)
{
    // The first separator kind found decides, tried as dot, dash, slash: "1.2.2024" passes at the
    // dot, while "1.2-2024" fails there and its dash is not looked at.
    for (const QChar sep : {QLatin1Char('.'), QLatin1Char('-'), QLatin1Char('/')}) {
        const qsizetype first = text.indexOf(sep);
        if (first >= 0)
            return text.indexOf(sep, first + 1) > first;
    }
    return false;
}

bool ccDate(const QString& typed, const QString& format)
{
    const QString t = typed.trimmed();
    if (t.isEmpty() || t == QLatin1String("-  -") || t == QLatin1String(".  .") || t == QLatin1String("/  /"))
        return true;   // an empty date mask
    // An Error from this conversion is left to validValue, which answers false for it.
    const double day = Variant(t).toDate();
    if (day < 1)
        return true;   // a time of day
    // Only an empty format or "date" goes on to the separator test; under another format it is
    // enough that the text converts.
    if (!format.isEmpty() && format.compare(QLatin1String("date"), Qt::CaseInsensitive) != 0)
        return true;
    return ccHasTwoSeparators(t);
}

}  // namespace

bool UIGlobalCells::validValue(int fieldType, int textSize, const QString& format, Variant& value)
{
    if (value.toText().trimmed().isEmpty() || fieldType <= 0)
        return true;
    // Most conversions run only to see whether they throw, and their results are dropped, so the
    // value keeps its typed form.
    try {
        switch (fieldType) {
        case fieldtype::Boolean: value.toBool(); return true;
        case fieldtype::Byte:
        case fieldtype::Char: value.toByte(); return true;
        case fieldtype::Integer: value = Variant::fromInteger(value.toInteger()); return true;
        case fieldtype::Long:
        case fieldtype::LongBinary: value = Variant::fromLong(value.toLong()); return true;
        case fieldtype::Currency: value.toCurrency(); return true;
        case fieldtype::Single:
        case fieldtype::Float: value.toSingle(); return true;
        case fieldtype::Double:
        case fieldtype::Numeric:
        case fieldtype::Decimal: value.toDouble(); return true;
        case fieldtype::Date: return ccDate(value.toText(), format);
        case fieldtype::Text: {
            const qsizetype length = value.toText().size();
            // A size of 50 admits 50 characters, but the default limit is itself excluded, so
            // without a size 127 is the longest.
            return textSize <= 0 ? length < DefaultTextSize : length <= textSize;
        }
        case fieldtype::Time: value.toDate(); return true;
        default: return true;
        }
    } catch (const Error&) {
        return false;
    }
}

bool UIGlobalCells::ValidateCellValue(CellInfo& cell, Variant& value)
{
    Proc p(Proc::Module, QStringLiteral("UIGlobal.ValidateCellValue"));
    p.setErrorAction(action::Quiet);
    return p.run(false, [&] {
        if (!cell.text(CellInfo::OnDisplay).isEmpty() && !cell.text(CellInfo::Valid).isEmpty())
            return true;
        if (!cell.text(CellInfo::ListShowTable).isEmpty() || cell.listItems())
            return true;   // a look-up cell checks its own values
        return validValue(cell.dataType(), cell.number(CellInfo::MaxLength), cell.format(), value);
    });
}

QString UIGlobalCells::NextFreeCode(const QString& code, const QString& table, const QString& field)
{
    Proc p(Proc::Module, QStringLiteral("UIGlobal.NextFreeCode"));
    p.setErrorAction(action::Quiet);
    return p.run(QString(), [&]() -> QString {
        if (code.isEmpty() || !code.back().isDigit())
            return QString();
        // For "A0012" the cut stops at 1, leaving prefix "A" and tail "0012"; a code of digits
        // alone has an empty prefix.
        qsizetype cut = code.size();
        while (cut > 0 && code[cut - 1].isDigit())
            --cut;
        const QString prefix = code.left(cut);
        const QString tail = code.mid(cut);
        // Numbers of more digits than a 64-bit number holds are no codes to count on.
        constexpr qsizetype kMaxDigits = 18;
        static const QRegularExpression name(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
        // The field name becomes part of the filter text, so it must be a plain identifier.
        // Eighteen digits plus one still fit in a qint64.
        if (tail.size() > kMaxDigits || !name.match(field).hasMatch())
            return QString();
        const DataGlobalsPtr session = Sessions::first();
        const std::shared_ptr<ds::QELConnect> c = session ? session->QELConnect() : nullptr;
        if (!c)
            return QString();

        // The codes with the same prefix, read with the user's rights; the
        // table is checked by the server, the prefix travels as a bound value.
        const QString column = QLatin1Char('[') + field + QLatin1Char(']');
        ds::ReadRequest request;
        request.source = table;
        request.fields = QStringList{field};
        request.filter = QStringLiteral("Len(%1) > %2").arg(column).arg(prefix.size());
        if (!prefix.isEmpty())
            request.filter += QStringLiteral(" AND Left(%1, %2) = %3").arg(column).arg(prefix.size()).arg(text::SQLQuote(prefix));
        const ds::RowSet rows = c->readRows(request);

        // Codes are compared as numbers, so "A13" and "A0013" both occupy 13, while "A13B" is
        // skipped.
        std::set<qint64> used;
        for (const std::vector<Variant>& row : rows.rows) {
            const QString number = row.empty() ? QString() : row[0].toText().mid(prefix.size());
            if (number.isEmpty() || number.size() > kMaxDigits)
                continue;
            bool digits = true;
            for (const QChar ch : number)
                digits = digits && ch.isDigit();
            if (digits)
                used.insert(number.toLongLong());
        }
        qint64 next = tail.toLongLong() + 1;
        while (used.count(next))
            ++next;
        // Padding fills up but does not cut: "A0012" may give "A0013", and "A99" grows to "A100".
        return prefix + QString::number(next).rightJustified(tail.size(), QLatin1Char('0'));
    });
}

}  // namespace qel
