/*
 * Reads and writes tables as CSV or as tab-separated table-data text, chosen by the file's suffix.
 * A Reader holds the whole text and moves m_at through it line by line: its constructor reads the
 * first header, next() gives rows until it returns false, and nextTable() goes on to the next
 * header. A null string means no value; only the table-data form keeps it apart from an empty
 * text, which it writes as two quotes. writeFile() builds its whole text before it opens the file.
 */
#include "tablefiles.h"

#include "pluginside.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTextStream>

namespace tablefiles {

namespace {

bool isCsv(const QString& path)
{
    return QFileInfo(path).suffix().compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0;
}

QString readText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw qelplug::Failure(QStringLiteral("%1: %2").arg(path, file.errorString()), 3460,
                               {path, file.errorString()});
    QString text = QString::fromUtf8(file.readAll());
    // A mark left in place would become part of the first word or column name.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

}  // namespace

QString escapeCell(const QString& text)
{
    // Null counts as empty here, so a caller that means no value must test isNull() first, as
    // writeFile() does.
    if (text.isEmpty())
        return QStringLiteral("\"\"");
    QString out;
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\t': out += QStringLiteral("\\t"); break;
        case '\n': out += QStringLiteral("\\n"); break;
        case '\r': out += QStringLiteral("\\r"); break;
        case '\\': out += QStringLiteral("\\\\"); break;
        default: out += c;
        }
    }
    // A row whose first cell begins with # would be read as a comment, and a text of two quotes as
    // the empty text. The backslash prevents both: "#1" is written as "\#1", and unescapeCell()
    // drops it again.
    if (out.startsWith(QLatin1Char('#')) || out.startsWith(QLatin1Char('@')) || out == QLatin1String("\"\""))
        out.prepend(QLatin1Char('\\'));
    return out;
}

QString unescapeCell(const QString& cell)
{
    if (cell == QLatin1String("\"\""))
        return QString(QLatin1String(""));
    if (!cell.contains(QLatin1Char('\\')))
        return cell;
    QString out;
    for (qsizetype i = 0; i < cell.size(); ++i) {
        const QChar c = cell.at(i);
        // A backslash at the very end has nothing to escape and is kept.
        if (c != QLatin1Char('\\') || i + 1 >= cell.size()) {
            out += c;
            continue;
        }
        const QChar n = cell.at(++i);
        switch (n.unicode()) {
        case 't': out += QLatin1Char('\t'); break;
        case 'n': out += QLatin1Char('\n'); break;
        case 'r': out += QLatin1Char('\r'); break;
        default: out += n;   // "\\", "\#", "\@", "\""
        }
    }
    return out;
}

// Splits a;"b;""c""";d into a, b;"c" and d: inside quotes the separator is text and a doubled
// quote is one quote.
QStringList splitCsv(const QString& line, QChar separator)
{
    QStringList cells;
    QString cell;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < line.size() && line.at(i + 1) == QLatin1Char('"')) {
                    cell += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                cell += c;
            }
        } else if (c == QLatin1Char('"') && cell.isEmpty()) {
            // A quote opens only at the start of a cell; in 5"x it stays a plain character.
            quoted = true;
        } else if (c == separator) {
            cells << cell;
            cell.clear();
        } else {
            cell += c;
        }
    }
    cells << cell;
    return cells;
}

// Quotes only where needed: 5" becomes "5""", which splitCsv() turns back into 5".
QString csvCell(const QString& text, QChar separator)
{
    if (!text.contains(separator) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n')) &&
        !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

Reader::Reader(const QString& path) : m_csv(isCsv(path)), m_text(readText(path)), m_path(path)
{
    readHeader();
}

// Reads up to the columns line and leaves m_at behind it, at the first row. Table-data needs a
// table line before the columns line, else the last throw is reached; a CSV header is simply the
// first line that is not empty.
void Reader::readHeader()
{
    // Drops the name and key of the table before, which must not pass to the next one.
    m_header = Table();
    QStringView line;
    while (nextLine(line)) {
        if (m_csv) {
            if (line.isEmpty())
                continue;
            // "Code,Price" switches to the comma; a header with any semicolon keeps the separator
            // as it is.
            if (!line.contains(QLatin1Char(';')) && line.contains(QLatin1Char(',')))
                m_separator = QLatin1Char(',');
            m_header.columns = splitCsv(line.toString(), m_separator);
            m_header.columnsLine = m_lineNumber;
            return;
        }
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList cells = line.toString().split(QLatin1Char('\t'));
        const QString word = cells.constFirst().trimmed();
        const QStringList rest = cells.mid(1);
        if (word == QLatin1String("table")) {
            m_header.table = rest.value(0).trimmed();
        } else if (word == QLatin1String("key")) {
            for (const QString& k : rest.value(0).split(QLatin1Char(',')))
                if (!k.trimmed().isEmpty())
                    m_header.key << k.trimmed();
        } else if (word == QLatin1String("columns")) {
            m_header.columns = rest;
            m_header.columnsLine = m_lineNumber;
            if (m_header.table.isEmpty())
                break;
            return;
        } else if (word != QLatin1String("mode")) {
            throw qelplug::Failure(QStringLiteral("%1:%2: %3").arg(m_path).arg(m_lineNumber).arg(word), 3455,
                                   {m_path, QString::number(m_lineNumber), word});
        }
    }
    if (m_csv)
        throw qelplug::Failure(QStringLiteral("%1: no header line").arg(m_path), 3456, {m_path});
    throw qelplug::Failure(QStringLiteral("%1: no table or columns").arg(m_path), 3457, {m_path});
}

// Rows not yet read are skipped first; next() then stands at a table line or at the end of the
// text.
bool Reader::nextTable()
{
    QStringList rest;
    while (next(rest)) {
    }
    if (m_csv || m_at >= m_text.size())
        return false;
    readHeader();
    return true;
}

bool Reader::nextLine(QStringView& line)
{
    if (m_at >= m_text.size())
        return false;
    qsizetype end = m_text.indexOf(QLatin1Char('\n'), m_at);
    // The last line may lack a line end. m_at then passes the size: "a\nb" (3 characters) leaves
    // it at 4, which is why the tests use >=.
    if (end < 0)
        end = m_text.size();
    line = QStringView(m_text).mid(m_at, end - m_at);
    if (line.endsWith(QLatin1Char('\r')))
        line.chop(1);
    m_at = end + 1;
    ++m_lineNumber;
    return true;
}

bool Reader::next(QStringList& row)
{
    const qsizetype width = m_header.columns.size();
    QStringView line;
    while (nextLine(line)) {
        // In a CSV file a line of blanks or one with # at its start is data.
        if (m_csv ? line.isEmpty() : line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (!m_csv && line.startsWith(QLatin1String("table\t"))) {
            // The next table begins: the line is read again by its header.
            m_at = line.data() - m_text.constData();
            // nextLine() will count this line a second time.
            --m_lineNumber;
            return false;
        }
        row.clear();
        row.reserve(width);
        if (m_csv) {
            const QStringList cells = splitCsv(line.toString(), m_separator);
            for (qsizetype i = 0; i < width; ++i) {
                const QString cell = cells.value(i);
                row << (cell.isEmpty() ? QString() : cell);
            }
            return true;
        }
        for (const QStringView cell : line.tokenize(QLatin1Char('\t'))) {
            if (row.size() == width)
                break;
            // With three columns, A1, a tab and "" give A1, an empty text and, from the filling
            // below, null.
            row << (cell.isEmpty() ? QString() : unescapeCell(cell.toString()));
        }
        while (row.size() < width)
            row << QString();
        return true;
    }
    return false;
}

void writeFile(const QString& path, const Table& first, const std::vector<Table>& more)
{
    QString text;
    if (isCsv(path)) {
        // Refused before the file is opened, so an existing one is not emptied.
        if (!more.empty())
            throw qelplug::Failure(QStringLiteral("%1: a CSV file holds one table").arg(path), 3461, {path});
        const QChar sep = QLatin1Char(';');
        QStringList header;
        for (const QString& c : first.columns)
            header << csvCell(c, sep);
        text += header.join(sep) + QLatin1Char('\n');
        for (const QStringList& row : first.rows) {
            QStringList cells;
            // Null and the empty text both leave the cell empty and are both read back as null.
            for (const QString& v : row)
                cells << (v.isNull() ? QString() : csvCell(v, sep));
            text += cells.join(sep) + QLatin1Char('\n');
        }
    } else {
        std::vector<const Table*> tables{&first};
        for (const Table& t : more)
            tables.push_back(&t);
        for (const Table* t : tables) {
            // Each table starts with a table line, by which next() finds the end of the one
            // before.
            text += QStringLiteral("table\t") + t->table + QLatin1Char('\n');
            if (!t->key.isEmpty())
                text += QStringLiteral("key\t") + t->key.join(QLatin1Char(',')) + QLatin1Char('\n');
            text += QStringLiteral("columns\t") + t->columns.join(QLatin1Char('\t')) + QLatin1Char('\n');
            for (const QStringList& row : t->rows) {
                QStringList cells;
                for (const QString& v : row)
                    cells << (v.isNull() ? QString() : escapeCell(v));
                text += cells.join(QLatin1Char('\t')) + QLatin1Char('\n');
            }
        }
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw qelplug::Failure(QStringLiteral("%1: %2").arg(path, file.errorString()), 3460,
                               {path, file.errorString()});
    file.write(text.toUtf8());
}

}  // namespace tablefiles
