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
        throw qelplug::Failure(QStringLiteral("%1: %2").arg(path, file.errorString()));
    QString text = QString::fromUtf8(file.readAll());
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

Table readTableData(const QString& path)
{
    Table t;
    int number = 0;
    for (const QString& raw : readText(path).split(QLatin1Char('\n'))) {
        ++number;
        QString line = raw;
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList cells = line.split(QLatin1Char('\t'));
        if (t.columns.isEmpty()) {
            const QString word = cells.constFirst().trimmed();
            const QStringList rest = cells.mid(1);
            if (word == QLatin1String("table"))
                t.table = rest.value(0).trimmed();
            else if (word == QLatin1String("key")) {
                for (const QString& k : rest.value(0).split(QLatin1Char(',')))
                    if (!k.trimmed().isEmpty())
                        t.key << k.trimmed();
            }
            else if (word == QLatin1String("columns"))
                t.columns = rest;
            else if (word != QLatin1String("mode"))
                throw qelplug::Failure(QStringLiteral("%1:%2: %3").arg(path).arg(number).arg(word));
            continue;
        }
        QJsonArray row;
        for (qsizetype i = 0; i < t.columns.size(); ++i) {
            const QString cell = cells.value(i);
            row << (cell.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(unescapeCell(cell)));
        }
        t.rows.push_back(row);
    }
    if (t.table.isEmpty() || t.columns.isEmpty())
        throw qelplug::Failure(QStringLiteral("%1: no table or columns").arg(path));
    return t;
}

Table readCsv(const QString& path)
{
    Table t;
    const QStringList lines = readText(path).split(QLatin1Char('\n'));
    QChar separator = QLatin1Char(';');
    for (const QString& raw : lines) {
        QString line = raw;
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.isEmpty())
            continue;
        if (t.columns.isEmpty()) {
            if (!line.contains(QLatin1Char(';')) && line.contains(QLatin1Char(',')))
                separator = QLatin1Char(',');
            t.columns = splitCsv(line, separator);
            continue;
        }
        const QStringList cells = splitCsv(line, separator);
        QJsonArray row;
        for (qsizetype i = 0; i < t.columns.size(); ++i) {
            const QString cell = cells.value(i);
            row << (cell.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(cell));
        }
        t.rows.push_back(row);
    }
    if (t.columns.isEmpty())
        throw qelplug::Failure(QStringLiteral("%1: no header line").arg(path));
    return t;
}

}  // namespace

QString escapeCell(const QString& text)
{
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
    if (out.startsWith(QLatin1Char('#')) || out.startsWith(QLatin1Char('@')) || out == QLatin1String("\"\""))
        out.prepend(QLatin1Char('\\'));
    return out;
}

QString unescapeCell(const QString& cell)
{
    if (cell == QLatin1String("\"\""))
        return QString(QLatin1String(""));
    QString out;
    for (qsizetype i = 0; i < cell.size(); ++i) {
        const QChar c = cell.at(i);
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

QString csvCell(const QString& text, QChar separator)
{
    if (!text.contains(separator) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n')) &&
        !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

Table readFile(const QString& path)
{
    return isCsv(path) ? readCsv(path) : readTableData(path);
}

void writeFile(const QString& path, const Table& t)
{
    QString text;
    if (isCsv(path)) {
        const QChar sep = QLatin1Char(';');
        QStringList header;
        for (const QString& c : t.columns)
            header << csvCell(c, sep);
        text += header.join(sep) + QLatin1Char('\n');
        for (const QJsonArray& row : t.rows) {
            QStringList cells;
            for (const QJsonValue& v : row)
                cells << (v.isNull() ? QString() : csvCell(v.toVariant().toString(), sep));
            text += cells.join(sep) + QLatin1Char('\n');
        }
    } else {
        text += QStringLiteral("table\t") + t.table + QLatin1Char('\n');
        if (!t.key.isEmpty())
            text += QStringLiteral("key\t") + t.key.join(QLatin1Char(',')) + QLatin1Char('\n');
        text += QStringLiteral("columns\t") + t.columns.join(QLatin1Char('\t')) + QLatin1Char('\n');
        for (const QJsonArray& row : t.rows) {
            QStringList cells;
            for (const QJsonValue& v : row)
                cells << (v.isNull() ? QString() : escapeCell(v.toVariant().toString()));
            text += cells.join(QLatin1Char('\t')) + QLatin1Char('\n');
        }
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw qelplug::Failure(QStringLiteral("%1: %2").arg(path, file.errorString()));
    file.write(text.toUtf8());
}

}  // namespace tablefiles
