// qel-table-files: imports rows of a table-data file (.qeldata) or a CSV file
// and exports rows into one. Imported into a navigator folder (the
// parameter "QELTreeID"), folders and shortcuts keep the IDs of the file,
// by which the host rebuilds their tree in that folder (a row of the same
// name there is updated); registers are matched by their key ("Code",
// "QELIndex", else the first column) when the file names none. An export
// of several tables (a folder with its sub-folders and shortcuts) writes
// them one after another into one table-data file.
#include "pluginside.h"
#include "tablefiles.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

#include <algorithm>

namespace {

constexpr qsizetype kRowsPerLine = 500;
// A rows line ends early once it is this long: the host refuses lines of
// several megabytes.
constexpr qsizetype kLineBytes = 1024 * 1024;

qsizetype indexOf(const QStringList& list, const QString& name)
{
    for (qsizetype i = 0; i < list.size(); ++i)
        if (list.at(i).section(QLatin1Char('>'), 0, 0).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// A text as a JSON value; a null text is null.
void appendText(QByteArray& out, const QString& text)
{
    if (text.isNull())
        out += "null";
    else
        qelplug::appendJsonString(out, text);
}

void appendTexts(QByteArray& out, const QStringList& texts)
{
    out += '[';
    for (qsizetype i = 0; i < texts.size(); ++i) {
        if (i > 0)
            out += ',';
        appendText(out, texts.at(i));
    }
    out += ']';
}

// A cell of the host's rows: null stays no value, the empty text stays a text.
QString cellText(const QJsonValue& value)
{
    if (value.isNull() || value.isUndefined())
        return QString();
    const QString text = value.isString() ? value.toString() : value.toVariant().toString();
    return text.isNull() ? QStringLiteral("") : text;
}

void removeColumn(tablefiles::Table& t, const QString& name)
{
    const qsizetype at = indexOf(t.columns, name);
    if (at < 0)
        return;
    t.columns.removeAt(at);
    for (QStringList& row : t.rows)
        row.removeAt(at);
}

bool isNavigatorTable(const QString& table)
{
    return table.compare(QLatin1String("QELShortcut"), Qt::CaseInsensitive) == 0 ||
           table.compare(QLatin1String("QELTree"), Qt::CaseInsensitive) == 0;
}

// Sends the rows of the reader's current table; the number of rows.
qsizetype sendTable(tablefiles::Reader& reader, const QJsonObject& request)
{
    const QJsonObject params = request.value(QStringLiteral("parameters")).toObject();
    tablefiles::Table t = reader.header();
    if (t.table.isEmpty())
        t.table = request.value(QStringLiteral("type")).toString().section(QLatin1Char(','), 0, 0).trimmed();
    // The administration program's import names no table: a file without its
    // "table" line (a CSV file) belongs to a list of the client.
    if (t.table.startsWith(QLatin1Char('@')))
        throw qelplug::Failure(QStringLiteral("%1 names no table: a CSV file is imported from its table's list")
                                   .arg(request.value(QStringLiteral("file")).toString()),
                               3458, {request.value(QStringLiteral("file")).toString()});
    // The file's columns that are sent, in their order.
    std::vector<qsizetype> sent;
    QStringList columns;
    const auto leaveOut = [&](const QString& name) {
        const qsizetype at = indexOf(columns, name);
        if (at >= 0) {
            columns.removeAt(at);
            sent.erase(sent.begin() + at);
        }
    };
    for (qsizetype i = 0; i < t.columns.size(); ++i) {
        sent.push_back(i);
        columns << t.columns.at(i);
    }
    const QJsonValue folder = params.value(QStringLiteral("QELTreeID"));
    if (isNavigatorTable(t.table) && !folder.isUndefined() && !folder.isNull()) {
        // Copies in the chosen folder: the IDs of the file tell which folder
        // of the file a row belongs to; the template's key is no copy's.
        leaveOut(QStringLiteral("QELIndex"));
        // A row of the same name in its folder is the same row.
        t.key = QStringList{QStringLiteral("IDQELTree"), QStringLiteral("Name")};
    } else {
        // Row IDs belong to the database the file came from.
        leaveOut(QStringLiteral("ID"));
        if (t.key.isEmpty() && !columns.isEmpty()) {
            for (const char* key : {"Code", "QELIndex"})
                if (indexOf(columns, QString::fromLatin1(key)) >= 0) {
                    t.key = QStringList{QString::fromLatin1(key)};
                    break;
                }
            if (t.key.isEmpty())
                t.key = QStringList{columns.constFirst().section(QLatin1Char('>'), 0, 0)};
        }
    }
    if (columns.isEmpty())
        throw qelplug::Failure(
            QStringLiteral("%1: no columns but ID").arg(request.value(QStringLiteral("file")).toString()), 3459,
            {request.value(QStringLiteral("file")).toString()});
    // The rows lines are written by hand: the same line as an object of
    // arrays would cost more than reading the file.
    QByteArray head = R"({"reply":"rows","table":)";
    qelplug::appendJsonString(head, t.table);
    head += R"(,"key":)";
    appendTexts(head, t.key);
    head += R"(,"columns":)";
    appendTexts(head, columns);
    head += R"(,"columnsLine":)";
    head += QByteArray::number(t.columnsLine);
    head += R"(,"rows":[)";
    QByteArray line;
    QByteArray lines;   // the file's line of each row, for the host's messages
    QStringList row;
    qsizetype total = 0;
    qsizetype inLine = 0;
    const auto flush = [&] {
        line += R"(],"lines":[)";
        line += lines;
        line += "]}";
        qelplug::sayLine(line);
        qelplug::progress(-1, double(reader.position()));
        inLine = 0;
    };
    while (reader.next(row)) {
        if (inLine == 0) {
            line = head;
            lines.clear();
        } else {
            line += ',';
            lines += ',';
        }
        lines += QByteArray::number(reader.lineNumber());
        line += '[';
        for (qsizetype i = 0; i < qsizetype(sent.size()); ++i) {
            if (i > 0)
                line += ',';
            appendText(line, row.at(sent[size_t(i)]));
        }
        line += ']';
        ++total;
        if (++inLine == kRowsPerLine || line.size() >= kLineBytes)
            flush();
    }
    if (inLine > 0)
        flush();
    return total;
}

QJsonObject importFile(const QJsonObject& request)
{
    tablefiles::Reader reader(request.value(QStringLiteral("file")).toString());
    // The bar goes by the characters read; the rows go out as they are read.
    qelplug::progress(double(reader.size()), 0);
    qsizetype total = sendTable(reader, request);
    while (reader.nextTable())
        total += sendTable(reader, request);
    return {{QStringLiteral("rows"), double(total)}};
}

tablefiles::Table tableOf(const QJsonObject& part, bool keepId)
{
    tablefiles::Table t;
    t.table = part.value(QStringLiteral("type")).toString();
    for (const QJsonValue& c : part.value(QStringLiteral("columns")).toArray())
        t.columns << c.toString();
    for (const QJsonValue& r : part.value(QStringLiteral("rows")).toArray()) {
        QStringList row;
        for (const QJsonValue& v : r.toArray())
            row << cellText(v);
        t.rows.push_back(std::move(row));
    }
    // Row IDs mean nothing elsewhere, except as the references between the
    // navigator's folders and shortcuts of one file.
    if (!keepId)
        removeColumn(t, QStringLiteral("ID"));
    if (indexOf(t.columns, QStringLiteral("QELIndex")) >= 0)
        t.key = QStringList{QStringLiteral("QELIndex")};
    else if (indexOf(t.columns, QStringLiteral("Code")) >= 0)
        t.key = QStringList{QStringLiteral("Code")};
    return t;
}

QJsonObject exportFile(const QJsonObject& request)
{
    const tablefiles::Table first = tableOf(request, isNavigatorTable(request.value(QStringLiteral("type")).toString()));
    std::vector<tablefiles::Table> more;
    qsizetype total = qsizetype(first.rows.size());
    for (const QJsonValue& part : request.value(QStringLiteral("tables")).toArray()) {
        more.push_back(tableOf(part.toObject(), isNavigatorTable(part.toObject().value(QStringLiteral("type")).toString())));
        total += qsizetype(more.back().rows.size());
    }
    tablefiles::writeFile(request.value(QStringLiteral("file")).toString(), first, more);
    return {{QStringLiteral("rows"), double(total)}};
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return qelplug::serve([](const QJsonObject& request) -> QJsonObject {
        const QString op = request.value(QStringLiteral("op")).toString();
        if (op == QLatin1String("accept"))
            return {{QStringLiteral("accepted"), true}};
        if (op == QLatin1String("import"))
            return importFile(request);
        if (op == QLatin1String("export"))
            return exportFile(request);
        throw qelplug::Failure(QStringLiteral("not offered: ") + op);
    });
}
