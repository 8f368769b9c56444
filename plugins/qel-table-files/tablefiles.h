// Rows of one table in a file: the table-data format (.qeldata: "table",
// "key", "columns" and rows of tab-separated cells) or CSV (a header line of
// column names, ";" or "," between cells, cells in double quotes where they
// hold one). A cell without value is null; in a CSV file an empty cell.
// A table-data file may hold several tables (a navigator folder with its
// sub-folders and shortcuts), each beginning with its "table" line.
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QStringView>

#include <vector>

namespace tablefiles {

struct Table {
    QString table;
    QStringList key;
    QStringList columns;
    int columnsLine = 0;             // the file's line naming the columns (read files)
    std::vector<QStringList> rows;   // as many cells as columns; a null text is no value
};

// Reads a file by its extension, its header at once and its rows one by one
// (a file of many rows is never held as cells); throws qelplug::Failure.
class Reader {
public:
    explicit Reader(const QString& path);
    // The table, key and columns (no rows).
    const Table& header() const { return m_header; }
    // The next row, as many cells as columns; false at the end of the table.
    bool next(QStringList& row);
    // Moves to the next table of the file (its header); false when none.
    bool nextTable();
    // The file's line of the row last read.
    int lineNumber() const { return m_lineNumber; }
    // How far the reading is, in characters of the file.
    qsizetype position() const { return m_at; }
    qsizetype size() const { return m_text.size(); }

private:
    bool nextLine(QStringView& line);
    void readHeader();

    bool m_csv;
    QString m_text;
    qsizetype m_at = 0;
    int m_lineNumber = 0;
    QChar m_separator = QLatin1Char(';');
    QString m_path;
    Table m_header;
};
// Writes the table by the file's extension; further tables follow it in a
// table-data file (a CSV file holds one table).
void writeFile(const QString& path, const Table& table, const std::vector<Table>& more = {});

// The cell escapes of the table-data format.
QString escapeCell(const QString& text);
QString unescapeCell(const QString& cell);
// One CSV line split into cells.
QStringList splitCsv(const QString& line, QChar separator);
QString csvCell(const QString& text, QChar separator);

}  // namespace tablefiles
