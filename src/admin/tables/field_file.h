// The ".qelfields" definition files that carry user and link fields from
// one database to another: written as UTF-8 XML (so declared) with CR LF
// line ends, read back whatever encoding the file declares (old files say
// ISO-8859-1). Only the text is handled here; choosing the fields and
// applying them is the tables page's.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <functional>
#include <vector>

namespace qel::admin::tables {

struct FileField {
    QString name;
    int typeCode = 10;     // field_types.h
    int size = 0;          // Text: characters
    bool index = false;    // a plain index of its own
    QString caption;       // "U_" fields: written when not empty
    QString link;          // other fields: the linked table, written when not empty
    bool newByOld = true;
};

struct FileTable {
    QString name;          // the internal table name
    std::vector<FileField> fields;
};

class FieldFile {
public:
    // The file's bytes for the tables in order (a table without fields is
    // written as an empty element).
    static QByteArray write(const std::vector<FileTable>& tables);

    struct ReadResult {
        std::vector<FileTable> tables;
        bool ok = false;
        int line = 0;          // where a file that is not usable went wrong
    };
    // The tables and fields of a file. Not usable (ok false, with the line):
    // not well-formed, another root, no table element with a name and a
    // child, a field without its name or type, a text field without a
    // whole-number size, text among the elements. The fields' types are the
    // codes they are made with; a text length of 0 or over the longest
    // becomes the longest.
    static ReadResult read(const QByteArray& bytes);

    // Drops the fields the database has already (exists(table, field)) and
    // the tables left without fields; empty when nothing is left to import.
    static void removeExisting(std::vector<FileTable>& tables,
        const std::function<bool(const QString& table, const QString& field)>& exists);
};

}  // namespace qel::admin::tables
