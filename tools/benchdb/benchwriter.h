// Writes the bench tables a slice at a time through the data server's row
// inserts (QELConnect::insertRows, with the logged-on user's rights and the
// server's own conversion of each text to its column's type), in the
// caller's transaction. Unlike the template builder it never reads or keeps
// the rows already there: the bench rows are all new (the database was
// checked for them before). What it keeps is, per link target, the IDs of
// the rows by their key (read once from the database, grown by the rows it
// writes), so the memory it needs follows the number of rows linked to, not
// the number written.
#pragma once

#include "platform/variant.h"
#include "shared/tabledata.h"

#include <QtCore/QHash>

#include <map>
#include <memory>

namespace qel::ds {
class QELConnect;
class Schema;
}  // namespace qel::ds

namespace qel::benchdb {

class BenchWriter {
public:
    explicit BenchWriter(ds::QELConnect& connection);
    ~BenchWriter();

    // Adds the slice's rows: links ("Name>Key") by the text of the target's
    // key column, without regard to case. A slice's rows may link to rows
    // of the slices written before it, and of the database. Throws
    // qel::Error (TemplateDataError: names the slice's table and row) on a
    // table, column or link target that is not there.
    void write(const TableData& slice);

private:
    using IdMap = QHash<QString, int32_t>;
    struct Target {
        IdMap* ids = nullptr;      // the target's IDs by key; nullptr: a plain column
        bool asText = false;       // the link column holds the ID as text
    };
    IdMap& ids(const QString& type, const QString& column);
    void insert(const TableData& slice, const QString& type, const QStringList& fields, int firstRow,
                const std::vector<std::vector<Variant>>& rows, const std::vector<std::pair<IdMap*, int>>& grows);

    ds::QELConnect& m_connection;
    std::shared_ptr<const ds::Schema> m_schema;
    // "type|column" (folded) -> IDs; a std::map, whose entries stay where
    // they are as others are added.
    std::map<QString, IdMap> m_ids;
};

}  // namespace qel::benchdb
