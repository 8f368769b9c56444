// The table-data format: one table of rows per text file, the format of the
// template's data files (data/templates) and of the data files that data
// packages carry. docs/template-format.md describes it; in short:
//
//   # a comment
//   table    GRArticle
//   key      Code
//   mode     update
//   columns  Code  Name  IDGRUnit>Code  Cost
//   A-1001   Hammer  PCS  7.20
//
// Cells are separated by a tab; an empty cell is no value, "" the empty
// text; "\t", "\n", "\r", "\\" stand for a tab, a line feed, a carriage
// return and a backslash, "\#", "\@" and "\"" for a "#", "@" or quote that
// starts a cell. A column "Name>Key" or "Name>Table.Key" is a link:
// its cells hold the key of the row it points to, and the builder writes
// that row's ID. "@file:path" is the text of a file beside the data file
// (its bytes in a column of bytes).
// A column "Name@et" gives the column Name's text in a language (en, et, lv,
// fi); the column's own cells are English (templatebuild.h, TemplateLanguage).
// This is only the reader and writer of the text; what the names mean and
// how rows reach a database is the template builder's (templatebuild.h).
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <vector>

namespace qel {

struct TableColumn {
    QString name;         // the column as written before any ">"
    QString linkTable;    // "Name>Table.Key": Table; "" when the schema's reference decides
    QString linkKey;      // "Name>Key": the target's key column; "" for a plain column
    QString language;     // "Name@et": "et", the text of the language; "" for the column's own
    int line = 0;         // line of the "columns" header
    bool isLink() const { return !linkKey.isEmpty(); }
    bool isVariant() const { return !language.isEmpty(); }
};

struct TableRow {
    int line = 0;
    QStringList cells;    // unescaped; as many as there are columns (a null text: no value)
};

// What a file does with a row whose key it finds in the database.
enum class ExistingRows {
    Update,   // the row takes the file's values (the default)
    Keep,     // the row stays as it is
};

struct TableData {
    QString file;             // the name errors give (the path as given to the reader)
    QString folder;           // where "@file:" references are looked up
    QString table;            // the object type (table) the rows belong to
    int tableLine = 0;
    QStringList key;          // the key columns that match rows already there
    int keyLine = 0;
    ExistingRows existing = ExistingRows::Update;
    // Whether "@file:" cells read files beside the data file; rows that come
    // from outside (an import) hold values only.
    bool fileReferences = true;
    // Whether a link to a row that is not there is left without value (and
    // reported in the counts) instead of failing: rows from another database.
    bool linksMayMiss = false;
    // Whether rows may repeat a key: the second row of a key in the file is
    // the second row of that key in the database (in the order of their IDs),
    // and so on; otherwise a key given twice is an error.
    bool keysRepeat = false;
    std::vector<TableColumn> columns;
    std::vector<TableRow> rows;

    // The position of a column (without regard to case; its own text, not a
    // language's), -1 when none.
    int columnIndex(const QString& name) const;
    // The position of a column's text in a language ("et"), -1 when none.
    int variantIndex(const QString& name, const QString& language) const;

    // Reads the text of a data file. Throws qel::Error (number
    // TableData::FormatError) with "file:line: what" in its description on
    // any error of the format.
    static TableData parse(const QString& text, const QString& file, const QString& folder = QString());
    // Reads a file (a path or a Qt resource) as UTF-8; errors as parse, and
    // "file: cannot be read" for a file that cannot be opened.
    static TableData read(const QString& path);
    // The text of the table in the format (LF line ends), which parse reads
    // back to the same table.
    QString toText() const;

    // The cell escapes of the format.
    static QString escapeCell(const QString& text);
    static QString unescapeCell(const QString& cell, bool* ok = nullptr);

    // Error number of format errors (a provider-style number of the suite's
    // own range).
    static constexpr int32_t FormatError = int32_t(0x80040580);
};

// The data files of a folder (a path or a Qt resource folder), read in the
// order of their names; files ending in ".qeldata" (without regard to case).
std::vector<TableData> readTableDataFolder(const QString& folder);

// What is wrong with a data file, named by the file and its line (none when
// line is 0), in the user's language: every refusal of a data file reads so.
QString atFileLine(const QString& file, int line, const QString& what);

// The text of a file a cell refers to ("@file:forms/x.bas"): relative to
// the data file's folder, never outside it. Throws FormatError with the data
// file's name and line.
QString readReferencedFile(const TableData& data, int line, const QString& reference);
// The bytes of such a file, for a column of bytes (a report definition).
QByteArray readReferencedBytes(const TableData& data, int line, const QString& reference);

}  // namespace qel
