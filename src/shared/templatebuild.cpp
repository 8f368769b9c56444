#include "shared/templatebuild.h"

#include "components/dataserver/core/database_kind.h"
#include "components/dataserver/server/connection.h"
#include "components/dataserver/core/errors.h"
#include "components/dataserver/server/user_object.h"
#include "components/dataserver/core/schema.h"
#include "components/dataserver/server/server.h"
#include "platform/error.h"
#include "shared/namecaptions.h"

#include <QtCore/QDate>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QHash>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtCore/QStandardPaths>
#include <QtCore/QTime>

#include <optional>

namespace qel {

namespace {

using ColumnType = ds::ColumnType;

// The mark of a demo database: a database-wide option.
const QString kDemoCategory = QStringLiteral("Database");
const QString kDemoName = QStringLiteral("Demo");

// Why a file or a row of it is refused, in the user's language (the text
// tables; English where they are not loaded, as in the template's tools).
struct Refusal {
    int id;
    const char* english;
};
namespace refusal {
constexpr Refusal NoYesNo{3204, "\"%1\" is not a yes/no value for the column %2."};
constexpr Refusal NoWholeNumber{3205, "\"%1\" is not a whole number for the column %2."};
constexpr Refusal NoNumber{3206, "\"%1\" is not a number for the column %2."};
constexpr Refusal NoAmount{3207, "\"%1\" is not an amount for the column %2."};
constexpr Refusal NoDate{3208, "\"%1\" is not a date (yyyy-mm-dd) for the column %2."};
constexpr Refusal NoDateTime{3209, "\"%1\" is not a date and time (yyyy-mm-dd hh:mm) for the column %2."};
constexpr Refusal TooLong{3210, "The text for the column %1 is longer than %2 characters."};
constexpr Refusal Bytes{3211, "The column %1 holds bytes, which are given as @file: and a file name."};
constexpr Refusal NoTable{3212, "%1 is not a table of the database."};
constexpr Refusal NoKey{3213, "The table %1 has no key column to write rows by."};
constexpr Refusal NoColumn{3214, "The table %1 has no column %2."};
constexpr Refusal NotWritten{3215, "The column %1.%2 is not written by data files."};
constexpr Refusal LinkNoTable{3216, "The link %1 refers to no table: write it as %1>Table.%2."};
constexpr Refusal LinkNowhere{3217, "The link %1 leads to %2, which is not a table."};
constexpr Refusal NoIdColumn{3218, "The column %1 cannot hold the ID of a row."};
constexpr Refusal KeyCycle{3219, "The key of %1 refers to rows of files that refer back to it."};
constexpr Refusal KeyEmpty{3220, "The key column %1 is empty."};
constexpr Refusal NoFileText{3221, "The column %1 holds no text to read from a file."};
constexpr Refusal NoRow{3222, "The table %1 has no row with %2 \"%3\"."};
constexpr Refusal KeyTwice{3223, "The key %1 is given twice."};
}  // namespace refusal

QString said(const Refusal& r)
{
    return UIStrings::textOr(r.id, QString::fromUtf8(r.english));
}

}  // namespace

QString notConnectedText()
{
    return UIStrings::textOr(3454, QStringLiteral("The database is not connected."));
}

namespace {

[[noreturn]] void dataError(const TableData& d, int line, const QString& what)
{
    throw Error(TemplateDataError, QStringLiteral("Template"), atFileLine(d.file, line, what));
}

QString fold(const QString& s)
{
    return s.toCaseFolded();
}

// A text of the file as the column's value.
Variant convertCell(const TableData& d, int line, const ds::Column& c, const QString& text)
{
    const QString t = text.trimmed();
    auto bad = [&](const Refusal& why) -> Variant { dataError(d, line, said(why).arg(text, c.name)); };
    bool ok = false;
    switch (c.type) {
    case ColumnType::Boolean: {
        const QString v = t.toLower();
        if (v == QLatin1String("1") || v == QLatin1String("-1") || v == QLatin1String("true") || v == QLatin1String("yes"))
            return Variant(true);
        if (v == QLatin1String("0") || v == QLatin1String("false") || v == QLatin1String("no"))
            return Variant(false);
        return bad(refusal::NoYesNo);
    }
    case ColumnType::Byte:
    case ColumnType::Integer:
    case ColumnType::Long:
    case ColumnType::Id: {
        const qlonglong n = t.toLongLong(&ok);
        if (!ok || n < INT32_MIN || n > INT32_MAX)
            return bad(refusal::NoWholeNumber);
        return Variant(int(n));
    }
    case ColumnType::BigInt: {
        const qlonglong n = t.toLongLong(&ok);
        if (!ok)
            return bad(refusal::NoWholeNumber);
        return Variant(double(n));
    }
    case ColumnType::Single:
    case ColumnType::Double: {
        const double v = t.toDouble(&ok);
        if (!ok)
            return bad(refusal::NoNumber);
        return Variant(v);
    }
    case ColumnType::Currency: {
        // Exact: the text's digits, at most 4 decimals.
        static const QRegularExpression money(QStringLiteral("^(-?)(\\d+)(?:\\.(\\d{1,4}))?$"));
        const QRegularExpressionMatch m = money.match(t);
        if (!m.hasMatch())
            return bad(refusal::NoAmount);
        const qlonglong whole = m.captured(2).toLongLong(&ok);
        if (!ok || whole > 900000000000000LL)
            return bad(refusal::NoAmount);
        const qlonglong frac = m.captured(3).leftJustified(4, QLatin1Char('0')).toLongLong();
        const qlonglong raw = whole * 10000 + frac;
        return Variant::fromCurrencyRaw(m.captured(1).isEmpty() ? raw : -raw);
    }
    case ColumnType::Date: {
        const QString day = t.left(10);
        const QDate date = QDate::fromString(day, QStringLiteral("yyyy-MM-dd"));
        if (!date.isValid())
            return bad(refusal::NoDate);
        double value = dateSerial(date.year(), date.month(), date.day());
        const QString rest = t.mid(10).trimmed();
        if (!rest.isEmpty()) {
            QTime time = QTime::fromString(rest, QStringLiteral("HH:mm:ss"));
            if (!time.isValid())
                time = QTime::fromString(rest, QStringLiteral("HH:mm"));
            if (!time.isValid())
                return bad(refusal::NoDateTime);
            value += timeSerial(time.hour(), time.minute(), time.second());
        }
        return Variant::fromDate(value);
    }
    case ColumnType::Text:
        if (c.size > 0 && text.size() > c.size)
            dataError(d, line, said(refusal::TooLong).arg(c.name, QString::number(c.size)));
        return Variant(text);
    case ColumnType::Memo:
        return Variant(text);
    case ColumnType::Binary:
        dataError(d, line, said(refusal::Bytes).arg(c.name));
    }
    return Variant(text);
}

// The key of a value for matching rows: texts without regard to case (as the
// database compares them), numbers and dates by value.
QString keyText(const Variant& v)
{
    if (v.isNull() || v.isEmpty())
        return QString();
    switch (v.kind()) {
    case Variant::Kind::String: return fold(v.toText());
    case Variant::Kind::Date: return QString::number(v.toDate(), 'g', 15);
    case Variant::Kind::Boolean: return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    default:
        if (v.isNumericKind())
            return QString::number(v.toDouble(), 'g', 15);
        return fold(v.toText());
    }
}

QString joinKey(const QStringList& parts)
{
    return parts.join(QChar(0x1f));
}

// The keys of rows that may repeat a key: the first row of a key keeps it,
// the n-th gets it with its number.
class KeyRepeats {
public:
    QString nth(const QString& key)
    {
        const int n = ++m_seen[key];
        return n == 1 ? key : key + QStringLiteral("\x1f#") + QString::number(n);
    }

private:
    QHash<QString, int> m_seen;
};

// One file, its names looked up in the schema.
struct Plan {
    const TableData* data = nullptr;
    const ds::ObjectType* type = nullptr;
    const ds::Table* table = nullptr;
    std::vector<const ds::Column*> columns;   // per file column
    std::vector<QString> targetType;      // per file column: the type a link leads to ("" plain)
    std::vector<int> keyColumns;          // positions of the key columns
    QSet<QString> dependsOn;              // folded types whose rows the key links need
    QSet<QString> linksTo;                // folded types any link leads to
    QSet<QString> provides;               // folded types whose rows the file writes: its type, its
                                          // table and the table it takes its IDs from
};

class Builder {
public:
    Builder(ds::QELServ& server, const std::vector<TableData>& files, const ConfirmCounts& confirm,
            const BetweenSlices& slice)
        : m_schema(ds::Schema::builtIn()), m_files(files), m_confirm(confirm), m_slice(slice)
    {
        m_conn = server.Connection();
        if (!m_conn)
            throw Error(TemplateDataError, QStringLiteral("Template"), notConnectedText());
        m_dictionary = captions::dictionaryOf(m_conn->Server());
    }

    TemplateCounts run()
    {
        for (const TableData& d : m_files)
            m_plans.push_back(plan(d));
        order();
        m_done.assign(m_plans.size(), false);
        m_conn->BeginTrans();
        try {
            for (std::size_t i = 0; i < m_plans.size(); ++i) {
                writeRows(m_plans[i]);
                m_done[i] = true;
                betweenSlices();
            }
            writeDeferredLinks();
            if (m_confirm && !m_confirm(m_counts))
                throw Error(ImportDeclined, QStringLiteral("Template"), QStringLiteral("declined"));
            m_conn->CommitTrans();
        } catch (...) {
            try {
                m_conn->RollbackTrans();
            } catch (...) {
                qel::reportIgnoredError();
            }
            throw;
        }
        return m_counts;
    }

private:
    struct Deferred {
        const Plan* plan;
        int row;
        int32_t id;
        std::vector<int> columns;
    };
    // The rows of a type by one or more columns: key text -> ID.
    using IdMap = QHash<QString, int32_t>;
    struct Existing {
        int32_t id = 0;
        std::vector<Variant> values;   // per file column (links: the ID held)
    };

    const ds::ObjectType* findType(const QString& name) const { return m_schema->type(name); }
    // A table as the user reads it in messages (the trees' caption).
    QString caption(const QString& table) const { return captions::tableCaption(table, m_dictionary); }

    Plan plan(const TableData& d) const
    {
        Plan p;
        p.data = &d;
        p.type = findType(d.table);
        if (!p.type || p.type->has(ds::tableflag::Query))
            dataError(d, d.tableLine, said(refusal::NoTable).arg(d.table));
        p.table = m_schema->table(p.type->table);
        if (!p.table || p.table->key.isEmpty())
            dataError(d, d.tableLine, said(refusal::NoKey).arg(caption(d.table)));
        p.provides = {fold(p.type->name), fold(p.table->name)};
        if (!p.table->idFrom.isEmpty())
            p.provides.insert(fold(p.table->idFrom));
        for (const TableColumn& tc : d.columns) {
            const ds::Column* c = p.table->column(tc.name);
            if (!c)
                dataError(d, tc.line, said(refusal::NoColumn).arg(caption(d.table), tc.name));
            if (c->type == ColumnType::Id || c->has(ds::colflag::Secret) || c->has(ds::colflag::ReadOnly))
                dataError(d, tc.line, said(refusal::NotWritten).arg(caption(d.table), tc.name));
            QString target;
            if (tc.isLink()) {
                target = !tc.linkTable.isEmpty() ? tc.linkTable : c->references;
                if (target.isEmpty())
                    dataError(d, tc.line,
                              said(refusal::LinkNoTable).arg(tc.name, tc.linkKey));
                const ds::ObjectType* tt = findType(target);
                const ds::Table* ttable = tt ? m_schema->table(tt->table) : nullptr;
                if (!ttable)
                    dataError(d, tc.line, said(refusal::LinkNowhere).arg(tc.name, target));
                if (!ttable->column(tc.linkKey))
                    dataError(d, tc.line, said(refusal::NoColumn).arg(caption(target), tc.linkKey));
                const bool numeric = c->type == ColumnType::Long || c->type == ColumnType::BigInt;
                if (!numeric && c->type != ColumnType::Text && c->type != ColumnType::Memo)
                    dataError(d, tc.line, said(refusal::NoIdColumn).arg(tc.name));
                target = tt->name;
                p.linksTo.insert(fold(target));
            }
            p.columns.push_back(c);
            p.targetType.push_back(target);
        }
        for (const QString& k : d.key) {
            const int at = d.columnIndex(k);
            p.keyColumns.push_back(at);
            if (!p.targetType[std::size_t(at)].isEmpty())
                p.dependsOn.insert(fold(p.targetType[std::size_t(at)]));
        }
        return p;
    }

    // Files whose keys need the rows of other files come after those; the
    // others keep their order, and files a link leads to come early where
    // nothing stands against it (fewer links wait for the second pass).
    void order()
    {
        std::vector<Plan> rest = std::move(m_plans);
        m_plans.clear();
        auto needs = [&](const Plan& p, const QSet<QString>& what) {
            for (const Plan& other : rest)
                if (&other != &p && other.provides.intersects(what))
                    return true;
            return false;
        };
        while (!rest.empty()) {
            auto pick = rest.end();
            // First choice: a file needing nothing still waiting, keys and links alike.
            for (auto it = rest.begin(); it != rest.end(); ++it)
                if (!needs(*it, it->dependsOn) && !needs(*it, it->linksTo)) {
                    pick = it;
                    break;
                }
            if (pick == rest.end())
                for (auto it = rest.begin(); it != rest.end(); ++it)
                    if (!needs(*it, it->dependsOn)) {
                        pick = it;
                        break;
                    }
            if (pick == rest.end()) {
                const TableData& d = *rest.front().data;
                dataError(d, d.keyLine, said(refusal::KeyCycle).arg(caption(d.table)));
            }
            m_plans.push_back(std::move(*pick));
            rest.erase(pick);
        }
    }

    // The IDs of a type's rows by the text of one column, read once and kept
    // up to date as rows are written.
    IdMap& idMap(const QString& type, const QString& column)
    {
        const QString key = fold(type) + QLatin1Char('|') + fold(column);
        auto it = m_idMaps.find(key);
        if (it != m_idMaps.end())
            return *it;
        ds::ReadRequest r;
        r.source = type;
        r.fields = {QStringLiteral("ID"), column};
        const ds::RowSet rows = m_conn->readRows(r);
        IdMap map;
        for (const auto& row : rows.rows) {
            const QString k = keyText(row[1]);
            if (!k.isEmpty() && !map.contains(k))
                map.insert(k, row[0].toLongOr(0));
        }
        return *m_idMaps.insert(key, std::move(map));
    }

    // The ID of the row of type whose column holds the text; nullopt when
    // there is none yet.
    std::optional<int32_t> lookUp(const QString& type, const QString& column, const Variant& value)
    {
        const IdMap& map = idMap(type, column);
        auto it = map.constFind(keyText(value));
        if (it == map.constEnd())
            return std::nullopt;
        return *it;
    }

    // A link cell: the target's key value converted by the target column's type.
    Variant targetValue(const Plan& p, int row, int col) const
    {
        const TableData& d = *p.data;
        const ds::ObjectType* tt = findType(p.targetType[std::size_t(col)]);
        const ds::Column* kc = m_schema->table(tt->table)->column(d.columns[std::size_t(col)].linkKey);
        return convertCell(d, d.rows[std::size_t(row)].line, *kc, d.rows[std::size_t(row)].cells[col]);
    }

    // Whether a file still to be written adds rows of the type.
    bool waiting(const QString& type) const
    {
        const QString t = fold(type);
        for (std::size_t i = 0; i < m_plans.size(); ++i)
            if (!m_done[i] && m_plans[i].provides.contains(t))
                return true;
        return false;
    }

    // The rows of the type that are there, by the file's key: ID and the
    // values of the file's columns. Kept per key and columns: two files of
    // one table may give different columns.
    QHash<QString, Existing>& existingRows(const Plan& p)
    {
        QStringList names;
        for (const ds::Column* c : p.columns)
            names << c->name;
        const QString cacheKey = fold(p.type->name) + QLatin1Char('|') + p.data->key.join(QLatin1Char(',')).toCaseFolded()
                                 + QLatin1Char('|') + names.join(QLatin1Char(',')).toCaseFolded()
                                 + (p.data->keysRepeat ? QStringLiteral("|repeat") : QString());
        auto it = m_existing.find(cacheKey);
        if (it != m_existing.end())
            return *it;
        ds::ReadRequest r;
        r.source = p.type->name;
        r.fields << QStringLiteral("ID");
        for (const ds::Column* c : p.columns)
            r.fields << c->name;
        if (p.data->keysRepeat)
            r.order = QStringLiteral("ID");
        const ds::RowSet rows = m_conn->readRows(r);
        QHash<QString, Existing> map;
        KeyRepeats repeats;
        for (const auto& row : rows.rows) {
            QStringList parts;
            for (int k : p.keyColumns)
                parts << keyText(row[std::size_t(k) + 1]);
            Existing e;
            e.id = row[0].toLongOr(0);
            e.values.assign(row.begin() + 1, row.end());
            const QString key = joinKey(parts);
            map.insert(p.data->keysRepeat ? repeats.nth(key) : key, std::move(e));
        }
        return *m_existing.insert(cacheKey, std::move(map));
    }

    // The ID maps read so far that rows of the file add to, each with the
    // file column it is keyed by.
    std::vector<std::pair<IdMap*, int>> mapsOf(const Plan& p)
    {
        std::vector<std::pair<IdMap*, int>> out;
        for (auto it = m_idMaps.begin(); it != m_idMaps.end(); ++it) {
            const qsizetype bar = it.key().indexOf(QLatin1Char('|'));
            if (!p.provides.contains(it.key().left(bar)))
                continue;
            const QString column = it.key().mid(bar + 1);
            for (int col = 0; col < int(p.columns.size()); ++col)
                if (fold(p.columns[std::size_t(col)]->name) == column)
                    out.emplace_back(&*it, col);
        }
        return out;
    }

    static void noteWritten(const std::vector<std::pair<IdMap*, int>>& maps, int32_t id,
                            const std::vector<std::pair<int, Variant>>& values)
    {
        for (const auto& [map, column] : maps)
            for (const auto& [col, value] : values)
                if (col == column) {
                    const QString k = keyText(value);
                    if (!k.isEmpty() && !map->contains(k))
                        map->insert(k, id);
                }
    }

    void noteWritten(const Plan& p, int32_t id, const std::vector<std::pair<int, Variant>>& values)
    {
        noteWritten(mapsOf(p), id, values);
    }

    // New rows of the file wait here and are added many at a time (one
    // statement made, no transaction level per row); a row that needs the
    // ID of one still waiting has them added first.
    struct PendingRow {
        int row = 0;
        QString key;
        std::vector<std::pair<int, Variant>> values;
        std::vector<int> deferred;
    };
    struct PendingRows {
        const Plan* plan = nullptr;
        QHash<QString, Existing>* existing = nullptr;
        std::vector<int> columns;   // the file columns every waiting row gives
        std::vector<PendingRow> rows;
    };
    static constexpr std::size_t kInsertBatch = 100;

    // The caller's turn between slices of the pass; its "stop" rolls the
    // pass back.
    void betweenSlices() const
    {
        if (m_slice && !m_slice())
            throw Error(TemplateCancelled, QStringLiteral("Template"), QStringLiteral("cancelled"));
    }

    void addLater(const Plan& p, QHash<QString, Existing>& existing, PendingRow row)
    {
        std::vector<int> columns;
        columns.reserve(row.values.size());
        for (const auto& value : row.values)
            columns.push_back(value.first);
        if (!m_pending.rows.empty() && (m_pending.plan != &p || m_pending.columns != columns))
            addPending();
        m_pending.plan = &p;
        m_pending.existing = &existing;
        m_pending.columns = std::move(columns);
        m_pending.rows.push_back(std::move(row));
        if (m_pending.rows.size() >= kInsertBatch)
            addPending();
    }

    void addPending()
    {
        if (m_pending.rows.empty())
            return;
        const Plan& p = *m_pending.plan;
        QStringList fields;
        for (int col : m_pending.columns)
            fields << p.columns[std::size_t(col)]->name;
        std::vector<std::vector<Variant>> rows;
        rows.reserve(m_pending.rows.size());
        for (const PendingRow& row : m_pending.rows) {
            std::vector<Variant> vs;
            vs.reserve(row.values.size());
            for (const auto& value : row.values)
                vs.push_back(value.second);
            rows.push_back(std::move(vs));
        }
        const std::vector<int32_t> ids = m_conn->insertRows(p.type->name, fields, rows);
        betweenSlices();
        const std::vector<std::pair<IdMap*, int>> maps = mapsOf(p);
        for (std::size_t i = 0; i < ids.size(); ++i) {
            PendingRow& row = m_pending.rows[i];
            ++m_counts.inserted;
            Existing e;
            e.id = ids[i];
            e.values.resize(p.data->columns.size());
            for (const auto& [col, value] : row.values)
                e.values[std::size_t(col)] = value;
            m_pending.existing->insert(row.key, std::move(e));
            noteWritten(maps, ids[i], row.values);
            if (!row.deferred.empty())
                m_deferred.push_back({&p, row.row, ids[i], std::move(row.deferred)});
        }
        m_pending.rows.clear();
    }

    void writeRows(const Plan& p)
    {
        const TemplateCounts before = m_counts;
        writeFileRows(p);
        m_counts.tables.push_back({p.data->table, m_counts.inserted - before.inserted,
                                   m_counts.updated - before.updated, m_counts.unchanged - before.unchanged});
    }

    void writeFileRows(const Plan& p)
    {
        const TableData& d = *p.data;
        QHash<QString, Existing>& existing = existingRows(p);
        QSet<QString> seen;
        KeyRepeats repeats;
        for (int r = 0; r < int(d.rows.size()); ++r) {
            const TableRow& row = d.rows[std::size_t(r)];
            std::vector<std::pair<int, Variant>> values;   // file column -> value
            std::vector<int> deferred;
            for (int c = 0; c < int(d.columns.size()); ++c) {
                const QString& cell = row.cells[c];
                const bool isKey = std::find(p.keyColumns.begin(), p.keyColumns.end(), c) != p.keyColumns.end();
                if (cell.isNull()) {
                    if (isKey)
                        dataError(d, row.line, said(refusal::KeyEmpty).arg(d.columns[std::size_t(c)].name));
                    continue;
                }
                const ds::Column& col = *p.columns[std::size_t(c)];
                const QString& target = p.targetType[std::size_t(c)];
                if (target.isEmpty()) {
                    if (d.fileReferences && cell.startsWith(QLatin1String("@file:"))) {
                        if (col.type == ColumnType::Binary)
                            values.emplace_back(c, Variant(readReferencedBytes(d, row.line, cell.mid(6))));
                        else if (col.type != ColumnType::Text && col.type != ColumnType::Memo)
                            dataError(d, row.line, said(refusal::NoFileText).arg(col.name));
                        else
                            values.emplace_back(c, convertCell(d, row.line, col, readReferencedFile(d, row.line, cell.mid(6))));
                    } else {
                        values.emplace_back(c, convertCell(d, row.line, col, cell));
                    }
                    continue;
                }
                const Variant key = targetValue(p, r, c);
                std::optional<int32_t> id = lookUp(target, d.columns[std::size_t(c)].linkKey, key);
                if (!id && !m_pending.rows.empty() && m_pending.plan->provides.contains(fold(target))) {
                    addPending();
                    id = lookUp(target, d.columns[std::size_t(c)].linkKey, key);
                }
                if (id) {
                    values.emplace_back(c, col.type == ColumnType::Text || col.type == ColumnType::Memo
                                               ? Variant(QString::number(*id))
                                               : Variant(int(*id)));
                    continue;
                }
                if (!isKey && !waiting(target) && d.linksMayMiss) {
                    noteMissing(p, c, cell);
                    continue;
                }
                if (isKey || !waiting(target))
                    dataError(d, row.line,
                              said(refusal::NoRow).arg(caption(target), d.columns[std::size_t(c)].linkKey, cell));
                deferred.push_back(c);
            }

            QStringList parts;
            for (int k : p.keyColumns)
                for (const auto& [col, value] : values)
                    if (col == k)
                        parts << keyText(value);
            const QString key = d.keysRepeat ? repeats.nth(joinKey(parts)) : joinKey(parts);
            if (seen.contains(key))
                dataError(d, row.line, said(refusal::KeyTwice).arg(parts.join(QLatin1Char(','))));
            seen.insert(key);

            int32_t id = 0;
            auto found = existing.find(key);
            if (found == existing.end()) {
                addLater(p, existing, {r, key, std::move(values), std::move(deferred)});
                continue;
            } else {
                id = found->id;
                if (d.existing == ExistingRows::Keep) {
                    ++m_counts.unchanged;
                    deferred.clear();
                } else {
                    QStringList fields;
                    std::vector<Variant> vs;
                    for (const auto& [col, value] : values) {
                        const Variant& had = found->values[std::size_t(col)];
                        const std::optional<int> cmp = Variant::compare(had, value);
                        if (cmp && *cmp == 0 && had.isNull() == value.isNull())
                            continue;
                        fields << p.columns[std::size_t(col)]->name;
                        vs.push_back(value);
                        found->values[std::size_t(col)] = value;
                    }
                    if (fields.isEmpty()) {
                        ++m_counts.unchanged;
                    } else {
                        m_conn->updateRow(p.type->name, id, fields, vs);
                        ++m_counts.updated;
                    }
                }
            }
            noteWritten(p, id, values);
            if (!deferred.empty())
                m_deferred.push_back({&p, r, id, std::move(deferred)});
        }
        addPending();
    }

    void writeDeferredLinks()
    {
        for (const Deferred& df : m_deferred) {
            const Plan& p = *df.plan;
            const TableData& d = *p.data;
            const TableRow& row = d.rows[std::size_t(df.row)];
            QStringList fields;
            std::vector<Variant> vs;
            for (int c : df.columns) {
                const QString& target = p.targetType[std::size_t(c)];
                const std::optional<int32_t> id = lookUp(target, d.columns[std::size_t(c)].linkKey, targetValue(p, df.row, c));
                if (!id && d.linksMayMiss) {
                    noteMissing(p, c, row.cells[c]);
                    continue;
                }
                if (!id)
                    dataError(
                        d, row.line,
                        said(refusal::NoRow).arg(caption(target), d.columns[std::size_t(c)].linkKey, row.cells[c]));
                const ds::Column& col = *p.columns[std::size_t(c)];
                fields << col.name;
                vs.push_back(col.type == ColumnType::Text || col.type == ColumnType::Memo ? Variant(QString::number(*id))
                                                                                         : Variant(int(*id)));
                ++m_counts.linked;
            }
            if (!fields.isEmpty())
                m_conn->updateRow(p.type->name, df.id, fields, vs);
        }
    }

    void noteMissing(const Plan& p, int col, const QString& cell)
    {
        const TableColumn& tc = p.data->columns[std::size_t(col)];
        m_counts.missing.push_back({p.data->table, tc.name, p.targetType[std::size_t(col)], tc.linkKey, cell});
    }

    ds::SchemaPtr m_schema;
    const std::vector<TableData>& m_files;
    std::shared_ptr<ds::QELConnect> m_conn;
    captions::Dictionary m_dictionary;
    std::vector<Plan> m_plans;
    std::vector<bool> m_done;
    QHash<QString, IdMap> m_idMaps;
    QHash<QString, QHash<QString, Existing>> m_existing;
    std::vector<Deferred> m_deferred;
    PendingRows m_pending;
    TemplateCounts m_counts;
    ConfirmCounts m_confirm;
    BetweenSlices m_slice;
};

void runCreateProcedures(ds::QELServ& server)
{
    for (QLatin1String proc : ds::serverproc::StructureProcedures)
        server.RunProcedure(proc, server.NewParams());
}

// A new database connected as its administrator, its structure made.
ds::ServerPtr newDatabase(const QString& dataSource, int kind, const QString& user, const QString& password)
{
    ds::registerComponents();
    ds::ServerPtr server = ds::QELServ::create();
    try {
        server->Connect(dataSource, user, password, true, kind);
    } catch (const Error& e) {
        // A database without structure answers "out of date" and stays open.
        if (e.number() != ds::err::StructureOutOfDate)
            throw;
    }
    runCreateProcedures(*server);
    return server;
}

}  // namespace

TemplateLanguage::TemplateLanguage(int language) : m_language(language) {}

std::vector<TableData> TemplateLanguage::apply(const std::vector<TableData>& files)
{
    const ds::SchemaPtr schema = ds::Schema::builtIn();
    const QString code = TextTable::columnOfLanguage(m_language);
    const auto tableOf = [&schema](const QString& type) {
        const ds::ObjectType* t = schema->type(type);
        return t ? fold(t->table) : fold(type);
    };
    std::vector<TableData> out;
    out.reserve(files.size());
    // The language's texts in their columns, and the keys they rename.
    for (const TableData& d : files) {
        TableData local = d;
        local.columns.clear();
        std::vector<int> kept;
        for (int c = 0; c < int(d.columns.size()); ++c)
            if (!d.columns[std::size_t(c)].isVariant()) {
                kept.push_back(c);
                local.columns.push_back(d.columns[std::size_t(c)]);
            }
        for (TableRow& row : local.rows) {
            const QStringList cells = row.cells;
            row.cells.clear();
            for (int c : kept) {
                QString cell = cells.value(c);
                const int variant = code.isEmpty() ? -1 : d.variantIndex(d.columns[std::size_t(c)].name, code);
                const QString text = variant >= 0 ? cells.value(variant) : QString();
                if (!text.isNull() && !cell.isNull()) {
                    if (text != cell)
                        m_renamed[tableOf(d.table) + QLatin1Char('|') + fold(d.columns[std::size_t(c)].name)]
                            .insert(cell, text);
                    cell = text;
                }
                row.cells << cell;
            }
        }
        out.push_back(std::move(local));
    }
    // Links that name a renamed row by its English key.
    for (TableData& d : out) {
        const ds::ObjectType* type = schema->type(d.table);
        const ds::Table* table = type ? schema->table(type->table) : nullptr;
        for (int c = 0; c < int(d.columns.size()); ++c) {
            const TableColumn& tc = d.columns[std::size_t(c)];
            if (!tc.isLink())
                continue;
            const ds::Column* column = table ? table->column(tc.name) : nullptr;
            const QString target = !tc.linkTable.isEmpty() ? tc.linkTable : column ? column->references : QString();
            const auto renamed = m_renamed.constFind(tableOf(target) + QLatin1Char('|') + fold(tc.linkKey));
            if (target.isEmpty() || renamed == m_renamed.constEnd())
                continue;
            for (TableRow& row : d.rows) {
                const auto to = renamed->constFind(row.cells[c]);
                if (to != renamed->constEnd())
                    row.cells[c] = *to;
            }
        }
    }
    return out;
}

TemplateCounts applyTableData(ds::QELServ& server, const std::vector<TableData>& files, TemplateLanguage* language,
                              const ConfirmCounts& confirm, const BetweenSlices& slice)
{
    TemplateLanguage english(lang::English);
    const std::vector<TableData> local = (language ? *language : english).apply(files);
    return Builder(server, local, confirm, slice).run();
}

QString setupTemplateFolder()
{
    return QStringLiteral(":/templates/setup");
}

QString demoTemplateFolder()
{
    return QStringLiteral(":/templates/demo");
}

void createDatabaseFromTemplate(const QString& dataSource, int kind, const QString& user, const QString& password,
                                int language)
{
    ds::ServerPtr server = newDatabase(dataSource, kind, user, password);
    TemplateLanguage texts(language);
    applyTableData(*server, readTableDataFolder(setupTemplateFolder()), &texts);
    server->Disconnect();
}

TemplateCounts addTemplateForms(ds::QELServ& server)
{
    // The template's folders the database has: a database made without the
    // template (none of them) gets nothing, and a shortcut goes only into a
    // folder that is there.
    ds::ReadRequest folders;
    folders.source = QStringLiteral("QELTree");
    folders.fields = {QStringLiteral("QELIndex")};
    QSet<QString> present;
    for (const auto& row : server.Connection()->readRows(folders).rows)
        present.insert(row[0].toText().toCaseFolded());
    TableData forms = TableData::read(setupTemplateFolder() + QStringLiteral("/QELForms.qeldata"));
    TableData shortcuts = TableData::read(setupTemplateFolder() + QStringLiteral("/QELShortcut.qeldata"));
    const int folder = shortcuts.columnIndex(QStringLiteral("IDQELTree"));
    std::erase_if(shortcuts.rows, [&](const TableRow& r) {
        return folder < 0 || !present.contains(r.cells.value(folder).toCaseFolded());
    });
    if (shortcuts.rows.empty())
        return {};
    std::vector<TableData> files{std::move(forms), std::move(shortcuts)};
    for (TableData& data : files) {
        // What the database has stays as it is (its own changes kept); a
        // shortcut's saved filter the database lacks leaves it unfiltered.
        data.existing = ExistingRows::Keep;
        data.linksMayMiss = true;
    }
    return applyTableData(server, files);
}

const std::vector<DemoUser>& demoUsers()
{
    // Demo data only: the README names them; no other database gets them.
    static const std::vector<DemoUser> users = {
        {"Admin", "demo", true},
        {"Clerk", "demo", false},
    };
    return users;
}

void createDemoDatabase(const QString& dataSource, int kind, int language)
{
    const DemoUser& admin = demoUsers().front();
    ds::ServerPtr server =
        newDatabase(dataSource, kind, QString::fromLatin1(admin.name), QString::fromLatin1(admin.password));
    TemplateLanguage texts(language);
    applyTableData(*server, readTableDataFolder(setupTemplateFolder()), &texts);
    auto users = std::dynamic_pointer_cast<ds::QELUserAdmin>(server->Connection()->Functions());
    for (std::size_t i = 1; i < demoUsers().size(); ++i) {
        const DemoUser& u = demoUsers()[i];
        const QString name = QString::fromLatin1(u.name);
        try {
            users->AddUser(name, QString::fromLatin1(u.password), 0, u.admin);
        } catch (const Error& e) {
            // A server login that another demo database uses keeps its
            // password (the demo's): the user joins without one.
            if (kind != ds::dbkind::PostgreSQL || e.number() != ds::err::RuleRefused)
                throw;
            users->AddUser(name, QString(), 0, u.admin);
        }
    }
    applyTableData(*server, readTableDataFolder(demoTemplateFolder()), &texts);
    markDemoDatabase(*server->Connection());
    server->Disconnect();
}

void markDemoDatabase(ds::QELConnect& connection)
{
    connection.WriteOption(0, kDemoCategory, kDemoName, Variant(true));
}

bool isDemoDatabase(ds::QELConnect& connection)
{
    try {
        return connection.ReadOption(0, kDemoCategory, kDemoName, Variant(false)).isTrue();
    } catch (const Error&) {
        return false;   // a database whose options cannot be read is no demo
    }
}

QString demoDatabasePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
           + QStringLiteral("/QEL60DB/Demo.sqlite");
}

bool isDemoDatabasePath(const QString& dataSource)
{
    const QString source = dataSource.trimmed();
    if (source.isEmpty())
        return false;
    const QFileInfo given(source);
    const QFileInfo demo(demoDatabasePath());
    if (given.exists() && demo.exists())
        return given.canonicalFilePath() == demo.canonicalFilePath();
    return QDir::cleanPath(given.absoluteFilePath()) == QDir::cleanPath(demo.absoluteFilePath());
}

bool ensureDemoDatabase(QString* error)
{
    const QString path = demoDatabasePath();
    if (QFileInfo::exists(path))
        return true;
    const QFileInfo info(path);
    if (!QDir().mkpath(info.path())) {
        if (error)
            *error = QStringLiteral("%1: the folder cannot be made").arg(info.path());
        return false;
    }
    const QString building = path + QStringLiteral(".building");
    QFile::remove(building);
    try {
        createDemoDatabase(building, 1, UIStrings::UILanguage());
    } catch (const Error& e) {
        QFile::remove(building);
        if (error)
            *error = e.description();
        return false;
    }
    if (!QFile::rename(building, path)) {
        QFile::remove(building);
        if (error)
            *error = QStringLiteral("%1: the database cannot be put in place").arg(path);
        return false;
    }
    return true;
}

}  // namespace qel
