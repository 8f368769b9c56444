// qel-table-files: imports rows of a table-data file (.qeldata) or a CSV file
// and exports rows into one. Imported into a navigator folder (the
// parameter "QELTreeID"), folders and shortcuts become new rows of that
// folder (a row of the same name there is updated); registers are matched
// by their key ("Code", "QELIndex", else the first column) when the file
// names none.
#include "pluginside.h"
#include "tablefiles.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

#include <algorithm>

namespace {

constexpr qsizetype kRowsPerLine = 500;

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

QJsonObject importFile(const QJsonObject& request)
{
    const QJsonObject params = request.value(QStringLiteral("parameters")).toObject();
    tablefiles::Reader reader(request.value(QStringLiteral("file")).toString());
    tablefiles::Table t = reader.header();
    if (t.table.isEmpty())
        t.table = request.value(QStringLiteral("type")).toString().section(QLatin1Char(','), 0, 0).trimmed();
    // The file's columns that are sent, in their order; the folder's ID
    // follows them when the rows go into a navigator folder.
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
    // Row IDs belong to the database the file came from.
    leaveOut(QStringLiteral("ID"));
    const QJsonValue folder = params.value(QStringLiteral("QELTreeID"));
    const bool navigator = t.table.compare(QLatin1String("QELShortcut"), Qt::CaseInsensitive) == 0 ||
                           t.table.compare(QLatin1String("QELTree"), Qt::CaseInsensitive) == 0;
    if (columns.isEmpty())
        throw qelplug::Failure(QStringLiteral("%1: no columns but ID").arg(request.value(QStringLiteral("file")).toString()));
    QString folderId;
    if (navigator && !folder.isUndefined() && !folder.isNull()) {
        // Copies in the chosen folder: new rows, without the template's key.
        leaveOut(QStringLiteral("QELIndex"));
        leaveOut(QStringLiteral("IDQELTree"));
        columns << QStringLiteral("IDQELTree");
        folderId = folder.toVariant().toString();
        // A row of the same name in the folder is the same row.
        t.key = QStringList{QStringLiteral("IDQELTree"), QStringLiteral("Name")};
    } else if (t.key.isEmpty()) {
        for (const char* key : {"Code", "QELIndex"})
            if (indexOf(columns, QString::fromLatin1(key)) >= 0) {
                t.key = QStringList{QString::fromLatin1(key)};
                break;
            }
        if (t.key.isEmpty())
            t.key = QStringList{columns.constFirst().section(QLatin1Char('>'), 0, 0)};
    }
    // The bar goes by the characters read; the rows go out as they are read.
    qelplug::progress(double(reader.size()), 0);
    // The rows lines are written by hand: the same line as an object of
    // arrays would cost more than reading the file.
    QByteArray head = R"({"reply":"rows","table":)";
    qelplug::appendJsonString(head, t.table);
    head += R"(,"key":)";
    appendTexts(head, t.key);
    head += R"(,"columns":)";
    appendTexts(head, columns);
    head += R"(,"rows":[)";
    QByteArray line;
    QStringList row;
    qsizetype total = 0;
    qsizetype inLine = 0;
    const auto flush = [&] {
        line += "]}";
        qelplug::sayLine(line);
        qelplug::progress(-1, double(reader.position()));
        inLine = 0;
    };
    while (reader.next(row)) {
        if (inLine == 0)
            line = head;
        else
            line += ',';
        line += '[';
        for (qsizetype i = 0; i < qsizetype(sent.size()); ++i) {
            if (i > 0)
                line += ',';
            appendText(line, row.at(sent[size_t(i)]));
        }
        if (!folderId.isNull()) {
            line += ',';
            appendText(line, folderId);
        }
        line += ']';
        ++total;
        if (++inLine == kRowsPerLine)
            flush();
    }
    if (inLine > 0)
        flush();
    return {{QStringLiteral("rows"), double(total)}};
}

QJsonObject exportFile(const QJsonObject& request)
{
    tablefiles::Table t;
    t.table = request.value(QStringLiteral("type")).toString();
    for (const QJsonValue& c : request.value(QStringLiteral("columns")).toArray())
        t.columns << c.toString();
    for (const QJsonValue& r : request.value(QStringLiteral("rows")).toArray()) {
        QStringList row;
        for (const QJsonValue& v : r.toArray())
            row << cellText(v);
        t.rows.push_back(std::move(row));
    }
    removeColumn(t, QStringLiteral("ID"));
    if (indexOf(t.columns, QStringLiteral("QELIndex")) >= 0)
        t.key = QStringList{QStringLiteral("QELIndex")};
    else if (indexOf(t.columns, QStringLiteral("Code")) >= 0)
        t.key = QStringList{QStringLiteral("Code")};
    tablefiles::writeFile(request.value(QStringLiteral("file")).toString(), t);
    return {{QStringLiteral("rows"), double(t.rows.size())}};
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
