#include "client/grid/gridformat.h"

#include "client/document/cellvalue.h"
#include "components/basic/builtins.h"
#include "components/layout/cellformat.h"
#include "components/layout/cellinfo.h"
#include "platform/error.h"
#include "shared/datetyping.h"
#include "shared/regional.h"

#include <QtCore/QDateTime>

#include <cmath>

namespace qel::grid {

namespace {

// Money without a Format of its own.
const QString MoneyFormat = QStringLiteral("#,##0.00");

// The date part and, when it has one, the time of a stored date.
QString dateText(double days)
{
    const QDateTime dt = dateTimeFromDate(days);
    QString text = DatePattern::current().format(dt.date());
    if (days != std::floor(days))
        text += QLatin1Char(' ') + dt.time().toString(dt.time().second() != 0 ? QStringLiteral("hh:mm:ss")
                                                                                : QStringLiteral("hh:mm"));
    return text;
}

}  // namespace

QString formattedValue(const layout::CellInfo& cell, const Variant& value, bool withFormat)
{
    // A Format's "." and "," are the decimal sign and group separator of the
    // machine's regional settings, as every window shows numbers.
    const basic::NumberSigns signs{regional::decimalSign(), regional::groupSign()};
    const QString format = withFormat ? cell.format() : QString();
    if (layout::isMaskFormat(format))
        return value.toText();
    const bool date = datatype::isDate(cell.dataType()) || value.kind() == Variant::Kind::Date;
    const bool ownFormat = !format.isEmpty() && format.compare(QLatin1String("Date"), Qt::CaseInsensitive) != 0;
    try {
        if (date) {
            const double days = value.toDate();
            if (days == 0)
                return QString();
            return ownFormat ? basic::formatValue(Variant::fromDate(days), format, 1, 1, signs) : dateText(days);
        }
        if (ownFormat) {
            QString text = basic::formatValue(value, format, 1, 1, signs);
            // Optional decimals ("0.##") of a whole number leave no lone point.
            if (text.endsWith(signs.point) && format.contains(QLatin1String(".#")))
                text.chop(1);
            return text;
        }
        if (cell.dataType() == datatype::Currency || value.kind() == Variant::Kind::Currency)
            return basic::formatValue(Variant(value.toDouble()), MoneyFormat, 1, 1, signs);
    } catch (const Error&) {
        reportIgnoredError();   // a value that does not fit its cell shows as it is
    }
    return value.toText();
}

}  // namespace qel::grid
