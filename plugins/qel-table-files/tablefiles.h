// Rows of one table in a file: the table-data format (.qeldata: "table",
// "key", "columns" and rows of tab-separated cells) or CSV (a header line of
// column names, ";" or "," between cells, cells in double quotes where they
// hold one). A cell without value is null; in a CSV file an empty cell.
#pragma once

#include <QtCore/QJsonArray>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <vector>

namespace tablefiles {

struct Table {
    QString table;
    QStringList key;
    QStringList columns;
    std::vector<QJsonArray> rows;   // text or null cells
};

// Reads a file by its extension; throws qelplug::Failure.
Table readFile(const QString& path);
// Writes the table by the file's extension.
void writeFile(const QString& path, const Table& table);

// The cell escapes of the table-data format.
QString escapeCell(const QString& text);
QString unescapeCell(const QString& cell);
// One CSV line split into cells.
QStringList splitCsv(const QString& line, QChar separator);
QString csvCell(const QString& text, QChar separator);

}  // namespace tablefiles
