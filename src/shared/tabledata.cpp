#include "shared/tabledata.h"

#include "platform/error.h"
#include "shared/textutil.h"
#include "shared/uistrings.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <algorithm>

namespace qel {

namespace {

// Why a data file's text is refused, in the user's language (the text
// tables; English where they are not loaded, as in the template's tools).
struct Fault {
    int id;
    const char* english;
};
namespace fault {
constexpr Fault AtLine{3202, "The file %1, line %2: %3"};
constexpr Fault InFile{3203, "The file %1: %2"};
constexpr Fault NoLanguage{3431, "\"%1\" names no language of the program (en, et, lv, fi)."};
constexpr Fault NoLanguageColumn{3432, "\"%1\" is not a column in a language (Name@et)."};
constexpr Fault NoColumnName{3433, "\"%1\" is not a column name."};
constexpr Fault LinkKey{3434, "The link \"%1\" must name the key it is written by (Name>Key or Name>Table.Key)."};
constexpr Fault NoHeaderLine{3435, "A header line (table, key, mode or columns) is expected, not \"%1\"."};
constexpr Fault Twice{3436, "\"%1\" is given twice."};
constexpr Fault OneTable{3437, "\"table\" needs one table name."};
constexpr Fault KeyColumns{3438, "\"key\" needs the key columns, separated by commas."};
constexpr Fault Mode{3439, "\"mode\" is update or keep."};
constexpr Fault TableFirst{3440, "\"table\" must come before \"columns\"."};
constexpr Fault KeyFirst{3441, "\"key\" must come before \"columns\"."};
constexpr Fault NoColumns{3442, "\"columns\" names no column."};
constexpr Fault ColumnTwice{3443, "The column %1 is named twice."};
constexpr Fault NeedsEnglish{3444, "%1@%2 needs the column %1 (its English text), which is not a link."};
constexpr Fault KeyNotColumn{3445, "The key column %1 is not among the columns."};
constexpr Fault TooManyCells{3446, "The line has %1 cells, but the file has %2 columns (%3)."};
constexpr Fault BadEscape{3447, "The cell of the column %1 holds an unknown escape (\\t \\n \\r \\\\ \\# \\@ \\\")."};
constexpr Fault NoHeader{3448, "The header (table, key, columns) is missing."};
constexpr Fault Unreadable{3449, "The file cannot be read."};
constexpr Fault Outside{3450, "The file %1 lies outside the data file's folder."};
constexpr Fault ReferenceUnreadable{3451, "The file %1 cannot be read."};
}  // namespace fault

QString said(const Fault& f)
{
    return UIStrings::textOr(f.id, QString::fromUtf8(f.english));
}

}  // namespace

QString atFileLine(const QString& file, int line, const QString& what)
{
    return line > 0 ? said(fault::AtLine).arg(file, QString::number(line), what) : said(fault::InFile).arg(file, what);
}

namespace {

[[noreturn]] void formatError(const QString& file, int line, const QString& what)
{
    throw Error(TableData::FormatError, QStringLiteral("TableData"), atFileLine(file, line, what));
}

// A name of the schema: letters, digits and "_", not starting with a digit.
bool isName(const QString& s)
{
    if (s.isEmpty() || s.at(0).isDigit())
        return false;
    return std::all_of(s.begin(), s.end(), [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); });
}

TableColumn parseColumn(const QString& heading, const QString& file, int line)
{
    TableColumn c;
    c.line = line;
    const qsizetype at = heading.indexOf(QLatin1Char('@'));
    if (at >= 0) {
        c.language = heading.mid(at + 1).trimmed().toLower();
        const int code = TextTable::languageOfColumn(c.language);
        if (code != lang::English && code != lang::Estonian && code != lang::Latvian && code != lang::Finnish)
            formatError(file, line, said(fault::NoLanguage).arg(heading));
        c.name = heading.left(at).trimmed();
        if (!isName(c.name))
            formatError(file, line, said(fault::NoLanguageColumn).arg(heading));
        return c;
    }
    const qsizetype arrow = heading.indexOf(QLatin1Char('>'));
    c.name = (arrow < 0 ? heading : heading.left(arrow)).trimmed();
    if (!isName(c.name))
        formatError(file, line, said(fault::NoColumnName).arg(heading));
    if (arrow >= 0) {
        const QString target = heading.mid(arrow + 1).trimmed();
        const qsizetype dot = target.indexOf(QLatin1Char('.'));
        c.linkKey = dot < 0 ? target : target.mid(dot + 1);
        c.linkTable = dot < 0 ? QString() : target.left(dot);
        if (!isName(c.linkKey) || (dot >= 0 && !isName(c.linkTable)))
            formatError(file, line, said(fault::LinkKey).arg(heading));
    }
    return c;
}

QStringList splitLines(const QString& text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& l : lines)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

}  // namespace

int TableData::columnIndex(const QString& name) const
{
    return variantIndex(name, QString());
}

int TableData::variantIndex(const QString& name, const QString& language) const
{
    for (int i = 0; i < int(columns.size()); ++i) {
        const TableColumn& c = columns[std::size_t(i)];
        if (c.name.compare(name, Qt::CaseInsensitive) == 0 && c.language.compare(language, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString TableData::escapeCell(const QString& text)
{
    if (text.isNull())
        return QString();
    if (text.isEmpty())
        return QStringLiteral("\"\"");
    const QString escaped = text::EscapeTabs(text);
    // A cell that would read as a comment, a file or the empty text.
    if (text.startsWith(QLatin1Char('#')) || text.startsWith(QLatin1Char('@')) || text == QLatin1String("\"\""))
        return QLatin1Char('\\') + escaped;
    return escaped;
}

QString TableData::unescapeCell(const QString& cell, bool* ok)
{
    return text::UnescapeTabs(cell, QStringLiteral("#@\""), ok);
}

TableData TableData::parse(const QString& text, const QString& file, const QString& folder)
{
    TableData d;
    d.file = file;
    d.folder = folder;
    const QStringList lines = splitLines(text);
    bool inRows = false;
    QStringList seenKeys;
    for (int i = 0; i < lines.size(); ++i) {
        const int lineNo = i + 1;
        const QString& raw = lines[i];
        if (raw.trimmed().isEmpty() || raw.startsWith(QLatin1Char('#')))
            continue;
        if (!inRows) {
            const QStringList parts = raw.split(QLatin1Char('\t'));
            const QString word = parts[0].trimmed().toLower();
            QStringList values = parts.mid(1);
            for (QString& v : values)
                v = v.trimmed();
            while (!values.isEmpty() && values.last().isEmpty())
                values.removeLast();
            if (word != QLatin1String("table") && word != QLatin1String("key") && word != QLatin1String("mode")
                && word != QLatin1String("columns"))
                formatError(file, lineNo, said(fault::NoHeaderLine).arg(raw.left(40)));
            if (seenKeys.contains(word))
                formatError(file, lineNo, said(fault::Twice).arg(word));
            seenKeys << word;
            if (word == QLatin1String("table")) {
                if (values.size() != 1 || !isName(values[0]))
                    formatError(file, lineNo, said(fault::OneTable));
                d.table = values[0];
                d.tableLine = lineNo;
            } else if (word == QLatin1String("key")) {
                if (values.size() != 1)
                    formatError(file, lineNo, said(fault::KeyColumns));
                for (const QString& k : values[0].split(QLatin1Char(','))) {
                    if (!isName(k.trimmed()))
                        formatError(file, lineNo, said(fault::NoColumnName).arg(k.trimmed()));
                    d.key << k.trimmed();
                }
                d.keyLine = lineNo;
            } else if (word == QLatin1String("mode")) {
                const QString m = values.value(0).toLower();
                if (values.size() != 1 || (m != QLatin1String("update") && m != QLatin1String("keep")))
                    formatError(file, lineNo, said(fault::Mode));
                d.existing = m == QLatin1String("keep") ? ExistingRows::Keep : ExistingRows::Update;
            } else {
                if (d.table.isEmpty())
                    formatError(file, lineNo, said(fault::TableFirst));
                if (d.key.isEmpty())
                    formatError(file, lineNo, said(fault::KeyFirst));
                if (values.isEmpty())
                    formatError(file, lineNo, said(fault::NoColumns));
                for (const QString& heading : values) {
                    const TableColumn c = parseColumn(heading, file, lineNo);
                    if (d.variantIndex(c.name, c.language) >= 0)
                        formatError(file, lineNo, said(fault::ColumnTwice).arg(heading.trimmed()));
                    d.columns.push_back(c);
                }
                for (const TableColumn& c : d.columns) {
                    if (!c.isVariant())
                        continue;
                    const int own = d.columnIndex(c.name);
                    if (own < 0 || d.columns[std::size_t(own)].isLink())
                        formatError(file, lineNo, said(fault::NeedsEnglish).arg(c.name, c.language));
                }
                for (const QString& k : std::as_const(d.key))
                    if (d.columnIndex(k) < 0)
                        formatError(file, lineNo, said(fault::KeyNotColumn).arg(k));
                inRows = true;
            }
            continue;
        }
        TableRow row;
        row.line = lineNo;
        const QStringList cells = raw.split(QLatin1Char('\t'));
        if (cells.size() > int(d.columns.size()))
            formatError(file, lineNo,
                        said(fault::TooManyCells)
                            .arg(QString::number(cells.size()), QString::number(d.columns.size()),
                                 d.columns.empty() ? QString() : d.columns.back().name));
        for (int c = 0; c < int(d.columns.size()); ++c) {
            const QString cell = c < cells.size() ? cells[c] : QString();
            // An empty cell is no value; "" is the empty text.
            if (cell.isEmpty()) {
                row.cells << QString();
                continue;
            }
            if (cell == QLatin1String("\"\"")) {
                row.cells << QStringLiteral("");
                continue;
            }
            bool ok = true;
            QString value = unescapeCell(cell, &ok);
            if (!ok)
                formatError(file, lineNo, said(fault::BadEscape).arg(d.columns[std::size_t(c)].name));
            row.cells << value;
        }
        d.rows.push_back(std::move(row));
    }
    if (!inRows)
        formatError(file, 0, said(fault::NoHeader));
    return d;
}

TableData TableData::read(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        formatError(path, 0, said(fault::Unreadable));
    const QByteArray bytes = f.readAll();
    QString text = QString::fromUtf8(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return parse(text, path, QFileInfo(path).path());
}

QString TableData::toText() const
{
    QString out;
    out += QStringLiteral("table\t") + table + QLatin1Char('\n');
    out += QStringLiteral("key\t") + key.join(QLatin1Char(',')) + QLatin1Char('\n');
    if (existing == ExistingRows::Keep)
        out += QStringLiteral("mode\tkeep\n");
    QStringList headings;
    for (const TableColumn& c : columns) {
        QString heading = c.name;
        if (c.isVariant())
            heading += QLatin1Char('@') + c.language;
        if (c.isLink())
            heading += QLatin1Char('>') + (c.linkTable.isEmpty() ? QString() : c.linkTable + QLatin1Char('.')) + c.linkKey;
        headings << heading;
    }
    out += QStringLiteral("columns\t") + headings.join(QLatin1Char('\t')) + QLatin1Char('\n');
    for (const TableRow& r : rows) {
        QStringList cells;
        for (const QString& c : r.cells)
            cells << escapeCell(c);
        while (!cells.isEmpty() && cells.last().isEmpty())
            cells.removeLast();
        out += cells.join(QLatin1Char('\t')) + QLatin1Char('\n');
    }
    return out;
}

std::vector<TableData> readTableDataFolder(const QString& folder)
{
    std::vector<TableData> out;
    const QDir dir(folder);
    QStringList names = dir.entryList(QDir::Files, QDir::Name);
    for (const QString& name : std::as_const(names))
        if (name.endsWith(QLatin1String(".qeldata"), Qt::CaseInsensitive))
            out.push_back(TableData::read(dir.filePath(name)));
    return out;
}

QByteArray readReferencedBytes(const TableData& data, int line, const QString& reference)
{
    const QString rel = QDir::cleanPath(reference);
    if (rel.isEmpty() || QDir::isAbsolutePath(rel) || rel == QLatin1String("..")
        || rel.startsWith(QLatin1String("../")) || rel.startsWith(QLatin1Char(':')))
        formatError(data.file, line, said(fault::Outside).arg(reference));
    QFile f(QDir(data.folder).filePath(rel));
    if (!f.open(QIODevice::ReadOnly))
        formatError(data.file, line, said(fault::ReferenceUnreadable).arg(reference));
    return f.readAll();
}

QString readReferencedFile(const TableData& data, int line, const QString& reference)
{
    QString text = QString::fromUtf8(readReferencedBytes(data, line, reference));
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

}  // namespace qel
