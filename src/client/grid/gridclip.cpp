/*
 * Turns collected grid rows into clipboard data and reads clipboard data back, without touching a
 * grid or a database. On the way out, mimeData builds the text from copyText and the section bag
 * from copyParams, both out of the same CopiedRows. On the way in, pastedParams rebuilds the bag,
 * then fromDatabase and rowCount read its General section; text from elsewhere goes through
 * parseText instead. The functions share no state beyond constants, so the section and item names
 * written by copyParams must stay in step with those read back.
 */
#include "client/grid/gridclip.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QMimeData>

namespace qel::grid::clip {

namespace {
const QString General = QStringLiteral("General");
const QString RowPrefix = QStringLiteral("Row");
}  // namespace

bool copiesValues(const QString& field)
{
    // The whole name is compared, ignoring case: "sortno" is left out, while a linked field such
    // as "Goods.ID" is still copied.
    for (const char* own : {"SortNo", "ID", "SYS_FLAGS"})
        if (field.compare(QLatin1String(own), Qt::CaseInsensitive) == 0)
            return false;
    return true;
}

QString databaseIdentity(int dbKind, const QString& location)
{
    // The line break keeps kind and location apart: without it, kind 1 with location "2x" and kind
    // 12 with "x" would give the same digest. The location is hashed exactly as written, so
    // another spelling of the same place gives another identity.
    const QByteArray text = QByteArray::number(dbKind) + '\n' + location.toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex());
}

QString copyText(const CopiedRows& rows)
{
    static const QString lineEnd = QStringLiteral("\r\n");
    QStringList header;
    // Indexes of the columns that made it into the header; the rows below walk the same list,
    // which keeps each value under its caption.
    std::vector<std::size_t> copied;
    for (std::size_t c = 0; c < rows.columns.size(); ++c) {
        if (!copiesValues(rows.columns[c].field))
            continue;
        header << rows.columns[c].caption;
        copied.push_back(c);
    }
    QString text = header.join(QLatin1Char('\t')) + lineEnd;
    for (const auto& row : rows.values) {
        QStringList cells;
        for (std::size_t c : copied) {
            // A row shorter than the column list gives empty cells for the rest.
            const Variant& v = c < row.size() ? row[c] : Variant();
            // A tab or line break inside a value would shift the columns.
            QString t = v.isNull() || v.isEmpty() ? QString() : v.toText();
            t.replace(QLatin1Char('\t'), QLatin1Char(' '));
            // The pair goes before the single characters, so "a\r\nb" becomes "a b" with one
            // space, not two.
            t.replace(QLatin1String("\r\n"), QLatin1String(" "));
            t.replace(QLatin1Char('\n'), QLatin1Char(' '));
            t.replace(QLatin1Char('\r'), QLatin1Char(' '));
            cells << t;
        }
        text += cells.join(QLatin1Char('\t')) + lineEnd;
    }
    return text;
}

ds::ParamsPtr copyParams(const CopiedRows& rows)
{
    ds::ParamsPtr bag = ds::IQELParamsImpl::create();
    bag->setItem(General, QStringLiteral("DB"), Variant(rows.dbName));
    bag->setItem(General, QStringLiteral("DBIdentity"), Variant(rows.dbIdentity));
    bag->setItem(General, QStringLiteral("Table"), Variant(rows.table));
    bag->setItem(General, QStringLiteral("Rows"), Variant(QString::number(rows.values.size())));
    for (std::size_t r = 0; r < rows.values.size(); ++r) {
        const QString section = RowPrefix + QString::number(r + 1);
        for (std::size_t c = 0; c < rows.columns.size(); ++c) {
            const Column& col = rows.columns[c];
            if (!col.stored || !copiesValues(col.field))
                continue;
            // The shown value and the key value are both stored, so a link column can leave its
            // text under one name and its ID under another. A missing value is still set, as an
            // empty one, so the item exists when the row is read back.
            bag->setItem(section, col.field, c < rows.values[r].size() ? rows.values[r][c] : Variant());
            if (!col.keyField.isEmpty() && r < rows.keys.size())
                bag->setItem(section, col.keyField, c < rows.keys[r].size() ? rows.keys[r][c] : Variant());
        }
    }
    return bag;
}

QMimeData* mimeData(const CopiedRows& rows)
{
    auto* data = new QMimeData;
    data->setText(copyText(rows));
    data->setData(MimeType, copyParams(rows)->toIni().toUtf8());
    return data;
}

ds::ParamsPtr pastedParams(const QMimeData* data)
{
    if (!data || !data->hasFormat(MimeType))
        return nullptr;
    ds::ParamsPtr bag = ds::IQELParamsImpl::create();
    bag->loadIni(QString::fromUtf8(data->data(MimeType)));
    return bag;
}

bool fromDatabase(const ds::ParamsPtr& params, const QString& identity)
{
    // An empty identity matches nothing, so rows copied without a known database are not taken for
    // rows of another unknown one.
    if (!params || !params->child(General) || identity.isEmpty())
        return false;
    return params->Item(General, QStringLiteral("DBIdentity")).toText() == identity;
}

int rowCount(const ds::ParamsPtr& params)
{
    if (!params || !params->child(General))
        return 0;
    bool ok = false;
    // Text that is no number, or a number below one, counts as no rows, so callers can loop from 1
    // to the result.
    const int n = params->Item(General, QStringLiteral("Rows")).toText().toInt(&ok);
    return ok && n > 0 ? n : 0;
}

std::vector<QStringList> parseText(const QString& text)
{
    std::vector<QStringList> lines;
    QStringList line;
    QString cell;
    bool quoted = false;      // inside a quoted cell
    bool cellStarted = false; // the cell has a character (a quote opens only a fresh cell)
    // Resetting cellStarted lets a quote open the next cell.
    const auto endCell = [&] {
        line << cell;
        cell.clear();
        cellStarted = false;
    };
    const auto endLine = [&] {
        endCell();
        lines.push_back(line);
        line.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            // Inside quotes a doubled quote stands for one and a single one closes the cell:
            // "a""b" in quotes gives a"b. Tabs and line breaks are plain characters here.
            if (c != QLatin1Char('"'))
                cell += c;
            else if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"'))
                cell += text.at(++i);
            else
                quoted = false;
            continue;
        }
        // A quote after other characters is kept as text, so 5" stays 5". Setting cellStarted here
        // also makes an empty quoted cell count at the end of the text.
        if (c == QLatin1Char('"') && !cellStarted) {
            quoted = true;
            cellStarted = true;
        } else if (c == QLatin1Char('\t')) {
            endCell();
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            endLine();
        } else {
            cell += c;
            cellStarted = true;
        }
    }
    // Finishes a last line that has no line break. After a final break both conditions are false,
    // so "a\r\n" gives one line, while "a\t" still gives the two cells "a" and "".
    if (cellStarted || !line.isEmpty())
        endLine();
    return lines;
}

}  // namespace qel::grid::clip
