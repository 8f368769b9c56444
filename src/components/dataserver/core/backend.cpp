/*
 * Carries values and SQL between the data server and a database driver. The Backend half builds
 * its row readers on query, exec and lastInsertId: forEachRow converts each stored value through
 * the Dialect, and both stream and forEachStoredRow run on top of it. The Dialect half writes SQL
 * text for tables, indexes and trigger bodies, and converts values in both directions. toStorage
 * and fromStorage have to stay mirror images, since a value saved through one is read back through
 * the other. Conversion failures leave here under the data server's own error numbers.
 */
#include "components/dataserver/core/backend.h"

#include "components/dataserver/core/errors.h"
#include "components/sql/sql.h"

#include <QtCore/QSet>

#include <algorithm>
#include <cmath>
#include <limits>

namespace qel::ds {

// Names match without regard to case and the first match wins, so a second column of the same name
// is reachable by index alone. The scan is linear: look the index up once, before looping over
// rows.
int ResultSet::column(const QString& name) const
{
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

Dialect::~Dialect() = default;

Backend::~Backend() = default;

// query returns the whole result before the first visit, so memory grows with the result even if
// the visitor needs little of it. One vector serves all rows: a visitor may move values out,
// because each slot is assigned again for the next row, but must not keep a reference to the
// vector.
void Backend::forEachRow(const QString& sql, const Binds& binds, const std::vector<ColumnType>& types,
                         const RowVisitor& visit)
{
    const ResultSet rs = query(sql, binds);
    const Dialect& d = dialect();
    std::vector<Variant> row;
    for (const auto& stored : rs.rows) {
        // The shorter side decides: 5 stored columns with 3 types give 3 values, and 3 stored
        // columns with 5 types also give 3. A visitor has to go by the size of the row it gets.
        const std::size_t n = std::min(stored.size(), types.size());
        row.resize(n);
        for (std::size_t i = 0; i < n; ++i)
            row[i] = d.fromStorage(stored[i], types[i]);
        visit(row);
    }
}

StoredRow::~StoredRow() = default;

RowStream::~RowStream() = default;

// The values lie row after row in one flat list and m_next is the start of the next unread row.
// With 3 columns and 7 rows (21 values), read(5) stops at 15 and returns More; the next read(5)
// visits 2 rows, reaches 21 and returns Done. Values are moved out, so a row can be read once.
RowStream::State ReadRows::read(int rows, const Backend::RowVisitor& visit, bool)
{
    // At least 1, so that a stream without columns ends: with a step of 0 m_next would stand still
    // and the state would stay More for good.
    const std::size_t columns = std::max<std::size_t>(m_columns, 1);
    for (int n = 0; n < rows && m_next + columns <= m_values.size(); ++n, m_next += columns) {
        m_row.resize(m_columns);
        for (std::size_t i = 0; i < m_columns; ++i)
            m_row[i] = std::move(m_values[m_next + i]);
        visit(m_row);
    }
    // Looks ahead, so the call that hands out the last row already returns Done and no empty extra
    // read is needed.
    return m_next + columns <= m_values.size() ? State::More : State::Done;
}

// Collects the full result first and then serves it in portions; the portions limit what a caller
// handles at a time, not what is held in memory.
std::unique_ptr<RowStream> Backend::stream(const QString& sql, const Binds& binds, const std::vector<ColumnType>& types)
{
    auto rows = std::make_unique<ReadRows>(types.size());
    forEachRow(sql, binds, types, [&](std::vector<Variant>& row) {
        // Goes by types, not by the row, because ReadRows finds rows by counting values. A row of
        // 3 under 4 types gets a Null as its fourth; without it each later row would start one
        // value too early.
        for (std::size_t i = 0; i < types.size(); ++i)
            rows->values().push_back(i < row.size() ? std::move(row[i]) : Variant::null());
    });
    return rows;
}

namespace {

// A row whose values forEachRow built already.
class BuiltRow final : public StoredRow {
public:
    // Holds a reference, not a copy: the object is good only while the vector it was built on is
    // alive and unchanged.
    explicit BuiltRow(const std::vector<Variant>& values) : m_values(values) {}
    Variant value(int column) const override { return m_values[std::size_t(column)]; }
    bool isNull(int column) const override { return m_values[std::size_t(column)].isNull(); }
    // No answer (nullopt) for a value that is not a text, which differs from false: the caller
    // then has to compare in another way. Texts are compared exactly, case included.
    std::optional<bool> equalsText(int column, QStringView text) const override
    {
        const Variant& v = m_values[std::size_t(column)];
        if (!v.isString())
            return std::nullopt;
        return QStringView(v.stringRef()) == text;
    }

private:
    const std::vector<Variant>& m_values;
};

}  // namespace

// The BuiltRow is a temporary over the vector forEachRow reuses, so the visitor must copy what it
// wants to keep beyond its own return.
void Backend::forEachStoredRow(const QString& sql, const Binds& binds, const std::vector<ColumnType>& types,
                               const StoredRowVisitor& visit)
{
    forEachRow(sql, binds, types, [&](std::vector<Variant>& row) { visit(BuiltRow(row)); });
}

// The ID is asked for right after the insert, on the same backend; another insert in between would
// change the answer.
int64_t Backend::insertReturningId(const QString& sql, const Binds& binds, const QString&)
{
    exec(sql, binds);
    return lastInsertId();
}

// Makes no test for a lock: the statement simply runs, and the result is true whenever exec
// returns.
bool Backend::execIfFree(const QString& sql, const Binds& binds)
{
    exec(sql, binds);
    return true;
}

// Doubles quotes inside the name, so a"b becomes "a""b". The whole string is one identifier: a
// dotted name is not split into schema and table.
QString Dialect::quote(const QString& identifier) const
{
    QString q = identifier;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

// The statements have to run in the order given, since the indexes name the table the first one
// makes.
QStringList Dialect::createTable(const Table& table) const
{
    QStringList defs;
    for (const Column& c : table.columns)
        defs << columnDefinition(c);
    QStringList out;
    out << QStringLiteral("CREATE TABLE ") + quote(table.name) + QStringLiteral(" (") + defs.join(QStringLiteral(", "))
               + QLatin1Char(')');
    for (const Index& ix : table.indexes)
        out << createIndex(table, ix);
    return out;
}

QString Dialect::createIndex(const Table& table, const Index& index) const
{
    QStringList cols;
    for (const QString& name : index.columns) {
        const Column* c = table.column(name);
        // Only a column that can hold Null gets the order suffix of indexColumnOrder; IDs and
        // required columns go without. A name the table does not know counts as nullable.
        const bool neverNull = c && (c->type == ColumnType::Id || c->has(colflag::Required));
        cols << quote(name) + (neverNull ? QString() : indexColumnOrder());
    }
    return QStringLiteral("CREATE ") + (index.unique ? QStringLiteral("UNIQUE ") : QString())
           + QStringLiteral("INDEX ") + quote(index.name) + QStringLiteral(" ON ") + quote(table.name)
           + QStringLiteral(" (") + cols.join(QStringLiteral(", ")) + QLatin1Char(')');
}

QString Dialect::addColumn(const Table& table, const Column& column) const
{
    return QStringLiteral("ALTER TABLE ") + quote(table.name) + QStringLiteral(" ADD COLUMN ")
           + columnDefinition(column);
}

QString Dialect::limit(int rows) const
{
    return QStringLiteral(" LIMIT %1").arg(rows);
}

// Both parts start with a space, so the result can be appended to a finished query: limit(20, 40)
// gives " LIMIT 20 OFFSET 40".
QString Dialect::limit(int rows, int offset) const
{
    return limit(rows) + QStringLiteral(" OFFSET %1").arg(offset);
}

// replace works in place, hence the copy of the text. Example: it's becomes 'it''s'.
QString Dialect::textLiteral(const QString& text)
{
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

// The type of the variant decides on the quotes: the text 0 gives DEFAULT '0', the number 0 gives
// DEFAULT 0. An invalid variant means no clause at all.
QString Dialect::defaultClause(const QVariant& v)
{
    if (v.typeId() == QMetaType::QString)
        return QStringLiteral(" DEFAULT ") + textLiteral(v.toString());
    if (v.isValid())
        return QStringLiteral(" DEFAULT ") + v.toString();
    return QString();
}

// The texts use NEW and OLD, so they work only inside a trigger on t. They keep the row of g with
// the same key in step with t, copying the Shared columns, which must bear the same names in both
// tables. For key ID and shared column Code the update reads UPDATE "G" SET "Code" = NEW."Code"
// WHERE "ID" = NEW."ID".
Dialect::SyncStatements Dialect::syncStatements(const Table& t, const Table& g) const
{
    const QString G = quote(g.name);
    const QString gKey = quote(g.key);
    const QString tKey = quote(t.key);
    const QString sameId = QStringLiteral(" WHERE ") + gKey + QStringLiteral(" = NEW.") + tKey;
    QStringList cols{gKey}, values{QStringLiteral("NEW.") + tKey}, sets;
    for (const Column& c : t.columns) {
        if (!c.has(colflag::Shared))
            continue;
        const QString q = quote(c.name);
        cols << q;
        values << QStringLiteral("NEW.") + q;
        sets << q + QStringLiteral(" = NEW.") + q;
    }
    const QString comma = QStringLiteral(", ");
    SyncStatements out;
    // Without shared columns there is nothing to set and update stays empty; a caller has to check
    // for that before using it.
    if (!sets.isEmpty())
        out.update = QStringLiteral("UPDATE ") + G + QStringLiteral(" SET ") + sets.join(comma) + sameId;
    // A SELECT without FROM gives one row, which the WHERE drops when g already has the key, so an
    // existing row is left alone instead of raising a key conflict.
    out.insert = QStringLiteral("INSERT INTO ") + G + QStringLiteral(" (") + cols.join(comma)
                 + QStringLiteral(") SELECT ") + values.join(comma) + QStringLiteral(" WHERE NOT EXISTS (SELECT 1 FROM ")
                 + G + sameId + QLatin1Char(')');
    out.remove =
        QStringLiteral("DELETE FROM ") + G + QStringLiteral(" WHERE ") + gKey + QStringLiteral(" = OLD.") + tKey;
    // True when g holds the key under another table's name in RefType. A Null there does not
    // count, as <> with Null is not true.
    out.otherKind = QStringLiteral("EXISTS (SELECT 1 FROM ") + G + sameId + QStringLiteral(" AND ")
                    + quote(QStringLiteral("RefType")) + QStringLiteral(" <> ") + textLiteral(t.name)
                    + QLatin1Char(')');
    return out;
}

// Builds what deleting a row of t entails: cascade removes its owned rows, refusals are conditions
// under which the row is still referred to. Both rest on OLD and so belong in a delete trigger.
Dialect::ReferenceStatements Dialect::referenceStatements(const Table& t, const Schema& schema) const
{
    ReferenceStatements out;
    const QString oldKey = QStringLiteral("OLD.") + quote(t.key);
    // Columns that hold the head of owned rows, whichever head declares them.
    QSet<QString> ownedColumns;
    for (const Table& head : schema.tables())
        for (const RowsLink& r : head.rows)
            if (r.owned)
                ownedColumns.insert(QString(r.table + QLatin1Char('.') + r.column).toCaseFolded());
    for (const RowsLink& r : t.rows) {
        const Table* rows = schema.table(r.table);
        // A link to a table or column the schema lacks is passed over, as a statement naming it
        // could not run.
        if (r.owned && rows && rows->column(r.column))
            out.cascade << QStringLiteral("DELETE FROM ") + quote(rows->name) + QStringLiteral(" WHERE ")
                               + quote(r.column) + QStringLiteral(" = ") + oldKey;
    }
    // Rows of registers are what documents and other registers refer to.
    if (!t.has(tableflag::Register))
        return out;
    for (const Table& r : schema.tables()) {
        for (const Column& c : r.columns) {
            // References from owned rows do not count as a hold on their head; otherwise a
            // document could not be deleted while it had lines of its own.
            if (c.references.compare(t.name, Qt::CaseInsensitive) != 0
                || ownedColumns.contains(QString(r.name + QLatin1Char('.') + c.name).toCaseFolded()))
                continue;
            QString condition = QStringLiteral("EXISTS (SELECT 1 FROM ") + quote(r.name) + QStringLiteral(" WHERE ")
                                + quote(c.name) + QStringLiteral(" = ") + oldKey;
            // Compared by address, so t has to be the schema's own Table and not a copy. Other
            // rows of the same table that refer to the deleted one still hold it back.
            if (&r == &t)   // a row that refers to itself does not hold itself back
                condition += QStringLiteral(" AND ") + quote(r.key) + QStringLiteral(" <> ") + oldKey;
            out.refusals.push_back({condition + QLatin1Char(')'), r.name});
        }
    }
    return out;
}

namespace {

// An empty text is not blank: it goes on to conversion and satisfies a required column.
bool isBlank(const Variant& v)
{
    return v.isEmpty() || v.isNull();
}

[[noreturn]] void wrongType(const Column& c, const QString& why)
{
    fail(err::WrongValueType, c.name + QStringLiteral(": ") + why);
}

// Runs a Basic conversion and turns its failures into the data server's
// numbers: a value that does not convert is a wrong type, one out of range an
// overflow.
template <class F>
auto convertValue(const Column& c, F&& f) -> decltype(f())
{
    try {
        return f();
    } catch (const Error& e) {
        // qel::err is spelled out because plain err means the data server's numbers here.
        if (e.number() == qel::err::Overflow)
            fail(err::ValueOverflow, c.name);
        wrongType(c, e.description());
    }
}

}  // namespace

// Replaces each surrogate without its partner by U+FFFD, as it has no valid UTF-8 form. D83D DE00
// stays as it is, while D83D followed by a letter becomes FFFD and the letter. The length does not
// change, so a size checked beforehand still holds.
QString wellFormedText(QString text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!c.isSurrogate())
            continue;
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            // Steps over the low half too; the next round would otherwise take it for a lone
            // surrogate and replace it.
            ++i;
            continue;
        }
        text[i] = QChar(QChar::ReplacementCharacter);
    }
    return text;
}

// Blanks are settled first, so the conversions below see only real values. Whole-number types all
// travel as qlonglong, whatever their width; the width is enforced by the conversion itself.
QVariant Dialect::toStorage(const Variant& value, const Column& c) const
{
    if (isBlank(value)) {
        if (c.has(colflag::Required))
            fail(err::RuleRefused, c.name + QStringLiteral(": a value is required"));
        return QVariant();
    }
    if (value.isObject() || value.isError() || (value.isArray() && c.type != ColumnType::Binary))
        wrongType(c, QStringLiteral("not a single value"));
    switch (c.type) {
    case ColumnType::Boolean:
        // Stored as 1, not as Basic's -1 for True.
        return QVariant(qlonglong(convertValue(c, [&] { return value.toBool(); }) ? 1 : 0));
    case ColumnType::Byte:
        return QVariant(qlonglong(convertValue(c, [&] { return value.toByte(); })));
    case ColumnType::Integer:
        return QVariant(qlonglong(convertValue(c, [&] { return value.toInteger(); })));
    case ColumnType::Id:
    case ColumnType::Long:
        return QVariant(qlonglong(convertValue(c, [&] { return value.toLong(); })));
    case ColumnType::BigInt: {
        double d = convertValue(c, [&] { return value.toDouble(); });
        // llround has no defined result outside 64 bits, so the bound sits just below 2^63 (about
        // 9.223e18); NaN and infinities are caught as well. As the value passes through a double,
        // whole numbers beyond 2^53 can be rounded.
        if (!std::isfinite(d) || std::fabs(d) > 9.2e18)
            fail(err::ValueOverflow, c.name);
        return QVariant(qlonglong(std::llround(d)));
    }
    case ColumnType::Single:
        return QVariant(double(convertValue(c, [&] { return value.toSingle(); })));
    case ColumnType::Double:
        return QVariant(convertValue(c, [&] { return value.toDouble(); }));
    case ColumnType::Currency:
        return QVariant(double(convertValue(c, [&] { return value.toCurrency(); }).raw) / double(Currency::Scale));
    case ColumnType::Date:
        // The storage convention of the SQL translator (days counted on a
        // straight line, also before 1899-12-30).
        return sql::storageValue(Variant::fromDate(convertValue(c, [&] { return value.toDate(); })),
                                 target());
    case ColumnType::Text: {
        QString s = convertValue(c, [&] { return value.toString(); });
        // Too long a text is refused, not cut. The size counts UTF-16 units, so a character
        // outside the basic plane takes 2; a size of 0 sets no limit.
        if (c.size > 0 && s.size() > c.size)
            fail(err::ValueOverflow, QStringLiteral("%1: longer than %2 characters").arg(c.name).arg(c.size));
        // An empty text is a text, not Null (Qt binds a null QString as Null).
        return QVariant(s.isNull() ? QString(QLatin1String("")) : wellFormedText(std::move(s)));
    }
    case ColumnType::Memo: {
        QString s = convertValue(c, [&] { return value.toString(); });
        return QVariant(s.isNull() ? QString(QLatin1String("")) : wellFormedText(std::move(s)));
    }
    case ColumnType::Binary:
        return QVariant(convertValue(c, [&] { return value.toBytes(); }));
    }
    return QVariant();
}

// Leaves one placeholder, to be bound with what comparedValue returns for the same column.
QString Dialect::holdsValue(const QString& quotedColumn, const Column& column) const
{
    // IS: Null is Null. Texts are compared as stored, whatever the column's
    // collation.
    const bool text = column.type == ColumnType::Text || column.type == ColumnType::Memo;
    return quotedColumn + (text ? QStringLiteral(" IS ? COLLATE BINARY") : QStringLiteral(" IS ?"));
}

// Two kinds of nothing: an invalid QVariant stands for Null and can be compared, while nullopt
// says the value cannot be stored in this column. Null is taken before toStorage, which would
// refuse it for a required column.
std::optional<QVariant> Dialect::comparedValue(const Variant& value, const Column& column) const
{
    if (value.isNull() || value.isEmpty())
        return QVariant();
    try {
        return toStorage(value, column);
    } catch (const Error&) {
        return std::nullopt;
    }
}

Variant Dialect::fromStorage(const QVariant& v, ColumnType type) const
{
    if (!v.isValid() || v.isNull())
        return Variant::null();
    bool ok = true;
    switch (type) {
    case ColumnType::Boolean:
        return Variant(v.toLongLong(&ok) != 0);
    case ColumnType::Byte:
        return Variant::fromByte(uint8_t(v.toLongLong(&ok)));
    case ColumnType::Integer:
        return Variant::fromInteger(int16_t(v.toLongLong(&ok)));
    case ColumnType::Id:
    case ColumnType::Long:
        return Variant(int(v.toLongLong(&ok)));
    case ColumnType::BigInt: {
        qlonglong n = v.toLongLong(&ok);
        // 2147483647 comes back as a 32-bit integer, 2147483648 as a double. fromStoredInteger and
        // fromStorageUntyped draw the same line and have to change with it.
        if (n >= std::numeric_limits<int32_t>::min() && n <= std::numeric_limits<int32_t>::max())
            return Variant(int(n));
        return Variant(double(n));
    }
    case ColumnType::Single:
        return Variant::fromSingle(float(v.toDouble(&ok)));
    case ColumnType::Double:
        return Variant(v.toDouble(&ok));
    case ColumnType::Currency:
        // Rounded, because the product can fall just short of the whole number: 0.29 * 100 gives
        // 28.999999999999996, and cutting that off would lose a unit.
        return Variant::fromCurrencyRaw(std::llround(v.toDouble(&ok) * double(Currency::Scale)));
    case ColumnType::Date:
        return sql::valueFromStorage(v, sql::ValueType::Date, target());
    case ColumnType::Text:
    case ColumnType::Memo:
        return Variant(v.toString());
    case ColumnType::Binary:
        return Variant(v.toByteArray());
    }
    return fromStorageUntyped(v);
}

// Spares the detour through a QVariant for the numeric types; dates, texts and binaries take it in
// the default branch. A change to a case in fromStorage has to be made here too.
Variant Dialect::fromStoredInteger(int64_t n, ColumnType type) const
{
    // What fromStorage makes of QVariant(qlonglong(n)).
    switch (type) {
    case ColumnType::Boolean: return Variant(n != 0);
    case ColumnType::Byte: return Variant::fromByte(uint8_t(n));
    case ColumnType::Integer: return Variant::fromInteger(int16_t(n));
    case ColumnType::Id:
    case ColumnType::Long: return Variant(int(n));
    case ColumnType::BigInt:
        if (n >= std::numeric_limits<int32_t>::min() && n <= std::numeric_limits<int32_t>::max())
            return Variant(int(n));
        return Variant(double(n));
    case ColumnType::Single: return Variant::fromSingle(float(double(n)));
    case ColumnType::Double: return Variant(double(n));
    case ColumnType::Currency: return Variant::fromCurrencyRaw(std::llround(double(n) * double(Currency::Scale)));
    default: return fromStorage(QVariant(qlonglong(n)), type);
    }
}

// Only types that are themselves fractional are short-cut; the rest, whole numbers and dates among
// them, leave the conversion to fromStorage.
Variant Dialect::fromStoredDouble(double d, ColumnType type) const
{
    // What fromStorage makes of QVariant(d).
    switch (type) {
    case ColumnType::Single: return Variant::fromSingle(float(d));
    case ColumnType::Double: return Variant(d);
    case ColumnType::Currency: return Variant::fromCurrencyRaw(std::llround(d * double(Currency::Scale)));
    default: return fromStorage(QVariant(d), type);
    }
}

// For results with no declared column type: the type the driver delivered decides, so a Boolean
// stored as 1 comes back as the number 1.
Variant Dialect::fromStorageUntyped(const QVariant& v) const
{
    if (!v.isValid() || v.isNull())
        return Variant::null();
    switch (v.typeId()) {
    case QMetaType::QString:
        return Variant(v.toString());
    case QMetaType::QByteArray:
        return Variant(v.toByteArray());
    case QMetaType::Double:
    case QMetaType::Float:
        return Variant(v.toDouble());
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::ULongLong:
    case QMetaType::UInt: {
        qlonglong n = v.toLongLong();
        if (n >= std::numeric_limits<int32_t>::min() && n <= std::numeric_limits<int32_t>::max())
            return Variant(int(n));
        return Variant(double(n));
    }
    default:
        return Variant::fromQVariant(v);
    }
}

// Empty means no default, whereas '' is a default of empty text. Quotes are tested first, so
// 'true' in quotes stays a text and only the bare word becomes a Boolean.
QVariant Dialect::defaultValue(const Column& c) const
{
    const QString d = c.defaultValue;
    if (d.isEmpty())
        return QVariant();
    // The size test keeps a single quote character, which both starts and ends with one, from
    // passing as a quoted text.
    if (d.startsWith(QLatin1Char('\'')) && d.endsWith(QLatin1Char('\'')) && d.size() >= 2)
        return toStorage(Variant(d.mid(1, d.size() - 2)), c);
    if (d.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return toStorage(Variant(true), c);
    if (d.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return toStorage(Variant(false), c);
    // Numbers arrive as text and toStorage converts them by the column's type: 5 becomes the
    // integer 5 in a Long column. A default that does not fit fails like any other value.
    return toStorage(Variant(d), c);
}

}  // namespace qel::ds
