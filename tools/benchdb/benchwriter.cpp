/*
 * Turns slices of text cells into row inserts, with links replaced by IDs. write first resolves
 * the slice's columns against the schema, getting for each link a map from key text to ID out of
 * ids(), then converts the rows and hands them to insert in batches. insert puts the new rows' IDs
 * back into the maps already held, so later slices find them without reading again. Tables must
 * therefore be written with link targets before the rows that refer to them.
 */
#include "benchdb/benchwriter.h"

#include "components/dataserver/core/schema.h"
#include "components/dataserver/server/connection.h"
#include "platform/error.h"
#include "shared/templatebuild.h"

#include <QtCore/QSet>

namespace qel::benchdb {

namespace {

// Rows a statement is run for at a time: enough that the statement's cost
// is spread, few enough that a batch's values are small beside the slice.
constexpr std::size_t kBatch = 500;

// Keys go through this both when stored and when looked up; leaving it out on one side would make
// links fail on a difference of case.
QString fold(const QString& s)
{
    return s.toCaseFolded();
}

// row: the slice's row (from 0), or -1 for the slice as a whole.
[[noreturn]] void fault(const TableData& slice, int row, const QString& what)
{
    // Rows are counted from 0 in the code and from 1 in the message: row 0 of SDInvoice reads
    // "SDInvoice, row 1".
    const QString where = row < 0 ? slice.table : QStringLiteral("%1, row %2").arg(slice.table).arg(row + 1);
    throw Error(TemplateDataError, QStringLiteral("Bench"), where + QStringLiteral(": ") + what);
}

}  // namespace

BenchWriter::BenchWriter(ds::QELConnect& connection) : m_connection(connection), m_schema(ds::Schema::builtIn()) {}

BenchWriter::~BenchWriter() = default;

// Reads a target's keys on first use and answers from memory afterwards. Rows written before the
// map exists must come from that read; insert adds the later ones.
BenchWriter::IdMap& BenchWriter::ids(const QString& type, const QString& column)
{
    const QString key = fold(type) + QLatin1Char('|') + fold(column);
    const auto known = m_ids.find(key);
    if (known != m_ids.end())
        return known->second;
    ds::ReadRequest r;
    r.source = type;
    r.fields = {QStringLiteral("ID"), column};
    const ds::RowSet rows = m_connection.readRows(r);
    IdMap map;
    map.reserve(qsizetype(rows.rows.size()));
    for (const std::vector<Variant>& row : rows.rows) {
        if (row[1].isNull() || row[1].isEmpty())
            continue;
        const QString k = fold(row[1].toText());
        // The first row read wins when two keys are equal after folding.
        if (!map.contains(k))
            map.insert(k, row[0].toLongOr(0));
    }
    return m_ids.emplace(key, std::move(map)).first->second;
}

void BenchWriter::write(const TableData& slice)
{
    // A table without rows still comes as a slice, and leaves here before any check of its
    // columns.
    if (slice.rows.empty())
        return;
    const ds::ObjectType* type = m_schema->type(slice.table);
    const ds::Table* table = type ? m_schema->table(type->table) : nullptr;
    if (!table)
        fault(slice, -1, QStringLiteral("no table of the database"));
    QStringList fields;
    std::vector<Target> targets;
    for (const TableColumn& tc : slice.columns) {
        const ds::Column* c = table->column(tc.name);
        if (!c)
            fault(slice, -1, QStringLiteral("no column %1").arg(tc.name));
        fields << c->name;
        Target t;
        if (tc.isLink()) {
            // A link table named by the column goes before the one the schema gives. The generated
            // slices name none, so theirs follow the schema.
            const QString to = !tc.linkTable.isEmpty() ? tc.linkTable : c->references;
            const ds::ObjectType* target = to.isEmpty() ? nullptr : m_schema->type(to);
            if (!target)
                fault(slice, -1, QStringLiteral("the link %1 leads to no table").arg(tc.name));
            t.ids = &ids(target->name, tc.linkKey);
            t.asText = c->type == ds::ColumnType::Text || c->type == ds::ColumnType::Memo;
        }
        targets.push_back(t);
    }

    // The IDs by key the new rows add to: those of the type, of its table
    // and of the table it takes its IDs from, by a column the slice gives.
    QSet<QString> provides = {fold(type->name), fold(table->name)};
    if (!table->idFrom.isEmpty())
        provides.insert(fold(table->idFrom));
    // Collected after the targets, so that a map first read for this very slice, as for a link to
    // its own type, is included.
    std::vector<std::pair<IdMap*, int>> grows;
    for (auto& [key, map] : m_ids) {
        const qsizetype bar = key.indexOf(QLatin1Char('|'));
        if (!provides.contains(key.left(bar)))
            continue;
        for (int c = 0; c < int(slice.columns.size()); ++c)
            if (fold(slice.columns[std::size_t(c)].name) == key.mid(bar + 1))
                grows.emplace_back(&map, c);
    }

    std::vector<std::vector<Variant>> batch;
    batch.reserve(kBatch);
    // Index in the slice of the batch's first row, by which insert finds the key texts again.
    int first = 0;
    for (int r = 0; r < int(slice.rows.size()); ++r) {
        const QStringList& cells = slice.rows[std::size_t(r)].cells;
        if (cells.size() != fields.size())
            fault(slice, r, QStringLiteral("%1 cells for %2 columns").arg(cells.size()).arg(fields.size()));
        std::vector<Variant> values;
        values.reserve(std::size_t(cells.size()));
        for (int c = 0; c < int(cells.size()); ++c) {
            const QString& cell = cells[c];
            const Target& t = targets[std::size_t(c)];
            if (!t.ids) {
                // A null cell is no value (the format's empty cell).
                values.push_back(cell.isNull() ? Variant::null() : Variant(cell));
                continue;
            }
            const auto found = t.ids->constFind(fold(cell));
            // IDs become known only once a batch is inserted, so a link to a row of the same batch
            // ends here as well. Batches inserted before the throw are not undone here.
            if (found == t.ids->constEnd())
                fault(slice, r, QStringLiteral("there is no row with %1 %2 for %3")
                                    .arg(slice.columns[std::size_t(c)].linkKey, cell, fields[c]));
            values.push_back(t.asText ? Variant(QString::number(*found)) : Variant(int(*found)));
        }
        batch.push_back(std::move(values));
        if (batch.size() == kBatch) {
            insert(slice, type->name, fields, first, batch, grows);
            batch.clear();
            first = r + 1;
        }
    }
    // Writes what is left over: 1,200 rows go as 500, 500 and then 200 here. After exactly 1,000
    // the batch is empty and insert returns at once.
    insert(slice, type->name, fields, first, batch, grows);
}

void BenchWriter::insert(const TableData& slice, const QString& type, const QStringList& fields, int firstRow,
                         const std::vector<std::vector<Variant>>& rows,
                         const std::vector<std::pair<IdMap*, int>>& grows)
{
    if (rows.empty())
        return;
    // The IDs are taken to come back in the order of the rows, since they are matched by index
    // below.
    const std::vector<int32_t> written = m_connection.insertRows(type, fields, rows);
    for (std::size_t i = 0; i < written.size(); ++i)
        for (const auto& [map, column] : grows) {
            // The batch holds converted values, so the key text is taken from the slice: with
            // firstRow 500, the ID at 3 belongs to row 503.
            const QString k = fold(slice.rows[std::size_t(firstRow) + i].cells[column]);
            // A key already known keeps its ID, the same rule as in ids().
            if (!k.isEmpty() && !map->contains(k))
                map->insert(k, written[i]);
        }
}

}  // namespace qel::benchdb
