/*
 * Tests a typed value against its cell's field type, and works out the next free code from those
 * already stored. ValidateCellValue sorts out the cells that check themselves and passes the rest
 * to validValue, which may rewrite the value. NextFreeCode splits the code, reads its neighbours
 * from the first session's server and counts upwards. Both run their work inside a Proc, with the
 * answer for a failure given first.
 */
#include "client/document/cellcheck.h"

#include "client/data/sessions.h"
#include "components/dataserver/server/connection.h"
#include "shared/qelbug.h"
#include "shared/textutil.h"

#include <QtCore/QRegularExpression>

#include <set>

namespace qel {

using layout::CellInfo;

// Changes value only after it has passed, and only for the two whole-number types; an empty entry
// passes and stays as it is.
bool UIGlobalCells::validValue(int fieldType, int textSize, const QString& format, Variant& value)
{
    if (!cellvalue::fitsDataType(fieldType, textSize, format, value))
        return false;
    if (fieldType == datatype::Integer || fieldType == datatype::Long) {
        // The caller stores the number, not the text typed.
        const cellvalue::Typed typed = cellvalue::convertTyped(fieldType, value.toText());
        if (typed.ok() && !typed.value.isNull())
            value = typed.value;
    }
    return true;
}

bool UIGlobalCells::ValidateCellValue(CellInfo& cell, Variant& value)
{
    Proc p(Proc::Module, QStringLiteral("UIGlobal.ValidateCellValue"));
    p.setErrorAction(action::Quiet);
    return p.run(false, [&] {
        // Such cells skip validValue altogether, so their value is not converted either.
        if (cellvalue::checksOwnValues(cell) || !cell.text(CellInfo::ListShowTable).isEmpty())
            return true;   // scripts or a look-up check the cell's values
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
        // Walks back over the trailing digits: "A0012" gives prefix "A" and tail "0012",
        // "2024-007" gives "2024-" and "007".
        qsizetype cut = code.size();
        while (cut > 0 && code[cut - 1].isDigit())
            --cut;
        const QString prefix = code.left(cut);
        const QString tail = code.mid(cut);
        // Numbers of more digits than a 64-bit number holds are no codes to count on.
        constexpr qsizetype kMaxDigits = 18;
        // The field name is written into the filter text as it stands, so only a plain identifier
        // goes on.
        static const QRegularExpression name(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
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
        // Longer than the prefix, so a code that is the prefix alone is not read.
        request.filter = QStringLiteral("Len(%1) > %2").arg(column).arg(prefix.size());
        if (!prefix.isEmpty())
            request.filter += QStringLiteral(" AND Left(%1, %2) = %3").arg(column).arg(prefix.size()).arg(text::SQLQuote(prefix));
        const ds::RowSet rows = c->readRows(request);

        std::set<qint64> used;
        for (const std::vector<Variant>& row : rows.rows) {
            // The filter compares the prefix only: for "A" it also brings "AB12", whose rest "B12"
            // the digit test drops. "A12" and "A0012" both count as 12.
            const QString number = row.empty() ? QString() : row[0].toText().mid(prefix.size());
            if (number.isEmpty() || number.size() > kMaxDigits)
                continue;
            bool digits = true;
            for (const QChar ch : number)
                digits = digits && ch.isDigit();
            if (digits)
                used.insert(number.toLongLong());
        }
        // With 12 typed and 13 used, next goes from 13 to 14. At most 18 digits on either side
        // keep it from overflowing.
        qint64 next = tail.toLongLong() + 1;
        while (used.count(next))
            ++next;
        // Pads but never cuts: 14 becomes "0014", while "A99" can go on to "A100".
        return prefix + QString::number(next).rightJustified(tail.size(), QLatin1Char('0'));
    });
}

}  // namespace qel
