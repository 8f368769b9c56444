// qel-table-files: imports rows of a table-data file (.qeldata) or a CSV file
// and exports rows into one. Imported into a navigator folder (the
// parameter "QELTreeID"), folders and shortcuts become new rows of that
// folder (a row of the same name there is updated); registers are matched
// by their key ("Code", "QELIndex", else the first column) when the file
// names none.
#include "pluginside.h"
#include "tablefiles.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QJsonObject>

namespace {

constexpr qsizetype kRowsPerLine = 500;

qsizetype indexOf(const QStringList& list, const QString& name)
{
    for (qsizetype i = 0; i < list.size(); ++i)
        if (list.at(i).section(QLatin1Char('>'), 0, 0).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void removeColumn(tablefiles::Table& t, const QString& name)
{
    const qsizetype at = indexOf(t.columns, name);
    if (at < 0)
        return;
    t.columns.removeAt(at);
    for (QJsonArray& row : t.rows)
        row.removeAt(at);
}

QJsonObject importFile(const QJsonObject& request)
{
    const QJsonObject params = request.value(QStringLiteral("parameters")).toObject();
    tablefiles::Table t = tablefiles::readFile(request.value(QStringLiteral("file")).toString());
    if (t.table.isEmpty())
        t.table = request.value(QStringLiteral("type")).toString().section(QLatin1Char(','), 0, 0).trimmed();
    // Row IDs belong to the database the file came from.
    removeColumn(t, QStringLiteral("ID"));
    const QJsonValue folder = params.value(QStringLiteral("QELTreeID"));
    const bool navigator = t.table.compare(QLatin1String("QELShortcut"), Qt::CaseInsensitive) == 0 ||
                           t.table.compare(QLatin1String("QELTree"), Qt::CaseInsensitive) == 0;
    if (navigator && !folder.isUndefined() && !folder.isNull()) {
        // Copies in the chosen folder: new rows, without the template's key.
        removeColumn(t, QStringLiteral("QELIndex"));
        removeColumn(t, QStringLiteral("IDQELTree"));
        t.columns << QStringLiteral("IDQELTree");
        const QString id = folder.toVariant().toString();
        for (QJsonArray& row : t.rows)
            row << id;
        // A row of the same name in the folder is the same row.
        t.key = QStringList{QStringLiteral("IDQELTree"), QStringLiteral("Name")};
    } else if (t.key.isEmpty()) {
        for (const char* key : {"Code", "QELIndex"})
            if (indexOf(t.columns, QString::fromLatin1(key)) >= 0) {
                t.key = QStringList{QString::fromLatin1(key)};
                break;
            }
        if (t.key.isEmpty())
            t.key = QStringList{t.columns.constFirst().section(QLatin1Char('>'), 0, 0)};
    }
    const double total = double(t.rows.size());
    qelplug::progress(total, 0);
    for (qsizetype from = 0; from < qsizetype(t.rows.size()); from += kRowsPerLine) {
        QJsonArray rows;
        for (qsizetype i = from; i < qsizetype(t.rows.size()) && i < from + kRowsPerLine; ++i)
            rows << t.rows[size_t(i)];
        qelplug::say({{QStringLiteral("reply"), QStringLiteral("rows")},
                      {QStringLiteral("table"), t.table},
                      {QStringLiteral("key"), QJsonArray::fromStringList(t.key)},
                      {QStringLiteral("columns"), QJsonArray::fromStringList(t.columns)},
                      {QStringLiteral("rows"), rows}});
        qelplug::progress(-1, double(std::min<qsizetype>(from + kRowsPerLine, t.rows.size())));
    }
    return {{QStringLiteral("rows"), total}};
}

QJsonObject exportFile(const QJsonObject& request)
{
    tablefiles::Table t;
    t.table = request.value(QStringLiteral("type")).toString();
    for (const QJsonValue& c : request.value(QStringLiteral("columns")).toArray())
        t.columns << c.toString();
    for (const QJsonValue& r : request.value(QStringLiteral("rows")).toArray())
        t.rows.push_back(r.toArray());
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
