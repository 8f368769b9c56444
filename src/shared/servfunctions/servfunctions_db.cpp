/*
 * Carries database access for the server functions through calls that name each member as text.
 * Small helpers wrap those calls for parameter bags and record caches, and others turn values,
 * names, IDs and sums into SQL text and back. A Db takes its server object from the connection
 * once, when it is built, and its queries, cache openings and catalogue lookups go through that
 * server, while statements, options and transactions go through the connection. The list of object
 * types is read on first use and then kept in the Db, where the table lookups share it. A
 * Transaction holds the same connection, so what is executed between its construction and commit()
 * belongs to one level.
 */
#include "shared/servfunctions/servfunctions_db.h"

#include "shared/servfunctions/servfunctions.h"
#include "shared/servfunctions/servfunctions_money.h"
#include "shared/textutil.h"

#include <QtCore/QDateTime>

#include <cmath>

namespace qel::QELServFunctions::detail {

namespace {
// Field attribute of a record cache's link that stands for a "ref" column.
constexpr int32_t kReferenceLink = 0x4000;
// OpenRecords mode that reads and writes.
constexpr int kReadWrite = 2;
// TranslateText languages: 2 the database identifiers.
constexpr int kIdentifiers = 2;
// 1900-01-01 as a day number: earlier days mark an empty date.
constexpr double kFirstDayOf1900 = 2;
}  // namespace

Variant call(const ObjectPtr& o, const QString& member, std::initializer_list<Variant> args)
{
    if (!o)
        raise(err::ObjectVariableNotSet);
    return o->call(member, args);
}

// Anything that holds no object becomes a null pointer, so callers can test the pointer, or let
// the next call() raise for them.
ObjectPtr objectOf(const Variant& v)
{
    return v.isObject() ? v.toObject() : ObjectPtr();
}

// A null bag counts as a bag without the item. Reading through itemOf therefore gives Empty for
// it, while setItem raises on the same null bag.
bool hasItem(const ObjectPtr& bag, const QString& name)
{
    return bag && call(bag, QStringLiteral("Exists"), {Variant(name)}).isTrue();
}

Variant itemOf(const ObjectPtr& bag, const QString& name)
{
    if (!hasItem(bag, name))
        return Variant();
    return call(bag, QStringLiteral("Item"), {Variant(name)});
}

namespace {
// o.Member(key) = value
void setKeyed(const ObjectPtr& o, const QString& member, const QString& key, const Variant& value)
{
    if (!o)
        raise(err::ObjectVariableNotSet);
    Args args{Variant(key)};
    o->set(member, args, value);
}
}  // namespace

void setItem(const ObjectPtr& bag, const QString& name, const Variant& value)
{
    setKeyed(bag, QStringLiteral("Item"), name, value);
}

Variant cacheField(const ObjectPtr& cache, const QString& name)
{
    return call(cache, QStringLiteral("Field"), {Variant(name)});
}

void setCacheField(const ObjectPtr& cache, const QString& name, const Variant& value)
{
    setKeyed(cache, QStringLiteral("Field"), name, value);
}

// A null cache raises here, but a cache whose Fields is no object just has no such field.
bool cacheHasField(const ObjectPtr& cache, const QString& name)
{
    ObjectPtr fields = objectOf(call(cache, QStringLiteral("Fields")));
    return fields && call(fields, QStringLiteral("Exists"), {Variant(name)}).isTrue();
}

QString cacheType(const ObjectPtr& cache)
{
    return call(cache, QStringLiteral("GetProp"), {Variant(ds::cacheprop::TypeName)}).toText().trimmed();
}

ObjectPtr cacheConnection(const ObjectPtr& cache)
{
    return objectOf(call(cache, QStringLiteral("Connection")));
}

QString sqlDate(const Variant& v)
{
    const double d = v.toDate();
    // The time is asked for only when the day number has a fraction: 45000.5 is written with its
    // time, 45000 as the bare date.
    return FormatDateLiteral(Variant::fromDate(d), d != std::floor(d));
}

QString sqlValue(const Variant& v)
{
    switch (v.kind()) {
    case Variant::Kind::Empty:
    case Variant::Kind::Null: return QStringLiteral("Null");
    case Variant::Kind::Boolean: return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case Variant::Kind::Byte:
    case Variant::Kind::Integer:
    case Variant::Kind::Long: return QString::number(v.toLong());
    case Variant::Kind::Date: return sqlDate(v);
    case Variant::Kind::String: return text::SQLQuote(v.toText());
    // Kinds without a case of their own, Double and Currency among them, are written through
    // Decimal.
    default: return money::toText(money::Decimal::fromVariant(v));
    }
}

// An empty name raises like one with a forbidden character. Letters and digits are tested as
// Unicode, so accented letters pass, while a space, a dot or a bracket does not.
QString sqlName(const QString& name)
{
    bool ok = !name.isEmpty();
    for (QChar c : name)
        if (!(c.isLetterOrNumber() || c == u'_'))
            ok = false;
    if (!ok)
        raise(err::InvalidProcedureCall);
    return QLatin1Char('[') + name + QLatin1Char(']');
}

QString sqlName(const QString& alias, const QString& name)
{
    return alias + QLatin1Char('.') + sqlName(name);
}

// An empty list gives an empty text, which a caller has to expect before putting it into a
// condition.
QString sqlIdList(const std::vector<int32_t>& ids)
{
    QStringList out;
    for (int32_t id : ids)
        out << QString::number(id);
    return out.join(QLatin1Char(','));
}

std::vector<int32_t> parseIdList(const QString& text)
{
    std::vector<int32_t> out;
    for (const QString& part : text.split(QLatin1Char(','))) {
        bool ok = false;
        // The conversion also fails for numbers beyond 32 bits, so 3000000000 is left out just
        // like "x" or "1.5". Order and duplicates are kept.
        const int32_t id = part.trimmed().toInt(&ok);
        if (ok)
            out.push_back(id);
    }
    return out;
}

double dayOf(const Variant& v)
{
    return std::floor(v.toDate());
}

bool isNoDate(const Variant& v)
{
    // These tests come before toDate, so that a blank text is not converted to a date. With day 0
    // being 1899-12-30, day numbers 0 and 1 are still no date and 2 is the first real one.
    if (v.isEmpty() || v.isNull() || v.toText().trimmed().isEmpty())
        return true;
    return v.toDate() < kFirstDayOf1900;
}

double today()
{
    return std::floor(dateFromDateTime(QDateTime::currentDateTime()));
}

// Each row is rounded before it is added, so tiny binary errors cannot pile up over many rows:
// 12.34 and 0.01 become 123400 and 100, and the sum is 123500.
QString sumScaled(const QString& expression)
{
    return QStringLiteral("Sum(Round((") + expression + QStringLiteral(") * 10000, 0))");
}

// Takes back what sumScaled produced. A sum over no rows arrives as Null and counts as zero.
Currency currencyOfScaled(const Variant& scaledSum)
{
    if (scaledSum.isEmpty() || scaledSum.isNull())
        return Currency{0};
    if (scaledSum.kind() == Variant::Kind::Double) {
        // A whole number held as a double is exact below 2^53.
        const double d = scaledSum.toDouble();
        // The scaled sum is already the count of ten-thousandths that Currency holds, so it goes
        // in undivided: 123500 becomes 12.35. Larger doubles and other kinds take the Decimal
        // division below.
        if (std::fabs(d) < 9007199254740992.0)
            return Currency{int64_t(std::llround(d))};
    }
    return money::toCurrency(money::divide(money::Decimal::fromVariant(scaledSum), money::Decimal::fromWhole(Currency::Scale),
                                           money::AmountDecimals));
}

// The field is looked up by name without regard to case in the order the query asked for it. A row
// outside the range gives Empty too, so an Empty result does not prove that the row exists.
Variant Rows::value(int row, const QString& field) const
{
    if (row < 0 || row >= count())
        return Variant();
    for (qsizetype i = 0; i < fields.size(); ++i)
        if (fields[i].compare(field, Qt::CaseInsensitive) == 0)
            return rows[std::size_t(row)][std::size_t(i)];
    return Variant();
}

// --- Db ---

Db::Db(const ObjectPtr& connection) : m_connection(connection)
{
    if (!m_connection)
        raise(err::ObjectVariableNotSet);
    m_server = objectOf(call(m_connection, QStringLiteral("Server")));
    if (!m_server)
        raise(err::ObjectVariableNotSet);
}

int Db::kind() const
{
    return call(m_connection, QStringLiteral("DBKind")).toLong();
}

int32_t Db::userId() const
{
    return call(m_connection, QStringLiteral("UserID")).toLong();
}

int Db::language() const
{
    return call(m_connection, QStringLiteral("GetProp"), {Variant(ds::connprop::Language)}).toLongOr(0);
}

Rows Db::query(const QString& sql, const QStringList& fields) const
{
    ObjectPtr cache = objectOf(call(m_server, QStringLiteral("NewRecords"), {Variant(QStringLiteral("IQELObject"))}));
    if (!cache)
        raise(err::ObjectVariableNotSet);
    cache->set(QStringLiteral("SQL"), Variant(sql));
    call(cache, QStringLiteral("Open"));
    Rows out;
    out.fields = fields;
    std::vector<Variant> names;
    for (const QString& f : fields)
        names.emplace_back(f);
    // The names go along in the order of `fields`, so column k of the block belongs to fields[k],
    // which Rows::value relies on.
    const Variant block = call(cache, QStringLiteral("GetRows"),
                               {Variant(-1), Variant(), Variant(VariantArray::fromList(std::move(names))), Variant(false)});
    // Without an array the result has its field names but no rows.
    if (!block.isArray())
        return out;
    const VariantArray& a = block.array();
    // Both bounds are inclusive, so 0 to 4 means five rows. The copy below stops at the lower of
    // this number and RecordCount, and adds the lower bounds because the array need not start at
    // 0.
    const int32_t n = a.ubound(1) - a.lbound(1) + 1;
    const int32_t count = call(cache, QStringLiteral("RecordCount")).toLong();
    out.rows.reserve(std::size_t(std::min(n, count)));
    for (int32_t r = 0; r < n && r < count; ++r) {
        std::vector<Variant> row;
        row.reserve(std::size_t(fields.size()));
        for (int32_t k = 0; k < int32_t(fields.size()); ++k)
            row.push_back(a.at({a.lbound(1) + r, a.lbound(2) + k}));
        out.rows.push_back(std::move(row));
    }
    return out;
}

Variant Db::value(const QString& sql, const QString& field) const
{
    // The whole result is read although one value is used, so a statement that can match several
    // rows needs its own ordering to make the first one definite.
    const Rows r = query(sql, {field});
    return r.empty() ? Variant() : r.rows[0][0];
}

int64_t Db::execute(const QString& sql, int options) const
{
    return int64_t(call(m_connection, QStringLiteral("Execute"), {Variant(sql), Variant(options)}).toDouble());
}

ObjectPtr Db::openTable(const QString& table, const QString& condition) const
{
    ObjectPtr cache = objectOf(call(m_server, QStringLiteral("OpenRecords"),
                                    {Variant(table), Variant(QString()), Variant(condition), Variant(QString()),
                                     Variant(kReadWrite)}));
    if (!cache) {
        // The server keeps the reason; opening the rows as a query raises it.
        query(QStringLiteral("SELECT ID FROM ") + sqlName(table) + QStringLiteral(" WHERE ") + condition, {});
        // Reached when the query opens without an error, so that a caller never receives a null
        // cache.
        raise(err::ObjectVariableNotSet);
    }
    return cache;
}

Variant Db::option(const QString& category, const QString& name, const Variant& fallback) const
{
    return call(m_connection, QStringLiteral("ReadOption"),
                {Variant(0), Variant(category), Variant(name), fallback, Variant(false)});
}

Variant Db::userOption(const QString& category, const QString& name, const Variant& fallback) const
{
    return call(m_connection, QStringLiteral("ReadOption"),
                {Variant(userId()), Variant(category), Variant(name), fallback, Variant(false)});
}

void Db::writeSystemOption(const QString& category, const QString& name, const Variant& value) const
{
    call(m_connection, QStringLiteral("WriteSystemOption"), {Variant(0), Variant(category), Variant(name), value});
}

ObjectPtr Db::newParams() const
{
    ObjectPtr p = objectOf(call(m_server, QStringLiteral("NewParams")));
    if (!p)
        raise(err::ObjectVariableNotSet);
    return p;
}

// Any Error, including one from reading the language, ends in an empty text, so callers need a
// text of their own to fall back on.
QString Db::translate(const QString& identifier) const
{
    try {
        const int lang = language();
        return call(m_server, QStringLiteral("TranslateText"),
                    {Variant(identifier), Variant(kIdentifiers), Variant(lang > 2 ? lang : 1)})
            .toText();
    } catch (const Error&) {
        return QString();
    }
}

// Read once per Db, so types added to the server later are not seen by this object. The reference
// points into the Db and must not outlive it.
const std::vector<std::pair<QString, QString>>& Db::types() const
{
    if (!m_typesRead) {
        ObjectPtr all = objectOf(call(m_server, QStringLiteral("ObjectTypes")));
        if (!all)
            raise(err::ObjectVariableNotSet);
        for (const Variant& v : all->enumerate()) {
            ObjectPtr bag = objectOf(v);
            if (!bag)
                continue;
            const QString name = call(bag, QStringLiteral("Name")).toText();
            QString from = itemOf(bag, QStringLiteral("From")).toText();
            // A query keeps its name in the list but loses its table, which makes tableOf return
            // an empty text and isTable false for it.
            if (itemOf(bag, QStringLiteral("IsQuery")).isTrue())
                from.clear();
            m_types.emplace_back(name, from);
        }
        m_typesRead = true;
    }
    return m_types;
}

QString Db::tableOf(const QString& type) const
{
    const QString t = type.trimmed();
    for (const auto& [name, from] : types())
        if (name.compare(t, Qt::CaseInsensitive) == 0)
            return from.isEmpty() ? QString() : from;
    return QString();
}

bool Db::isTable(const QString& name) const
{
    const QString t = name.trimmed();
    // A type is its own table when both names agree apart from case. One named A that is kept in B
    // fails here, though tableOf still returns B for it.
    for (const auto& [type, from] : types())
        if (type.compare(t, Qt::CaseInsensitive) == 0)
            return from.compare(type, Qt::CaseInsensitive) == 0;
    return false;
}

bool Db::hasColumn(const QString& table, const QString& column) const
{
    // Checked first, so that the server is asked only for types in the catalogue. The cache
    // created next is never opened: its field descriptions are enough and no rows are read.
    if (!isTable(table))
        return false;
    ObjectPtr cache = objectOf(call(m_server, QStringLiteral("NewRecords"), {Variant(table)}));
    ObjectPtr fields = cache ? objectOf(call(cache, QStringLiteral("Fields"))) : ObjectPtr();
    if (!fields || !call(fields, QStringLiteral("Exists"), {Variant(column)}).isTrue())
        return false;
    ObjectPtr field = objectOf(call(fields, QStringLiteral("Item"), {Variant(column)}));
    // Link fields appear among the fields as well but do not count as columns here.
    return field && call(field, QStringLiteral("Type")).toLongOr(0) != LinkFieldType;
}

// Creates one unopened cache for each type that is its own table, so the cost grows with the
// catalogue. A table that refers to itself is included, and one with several links to `table`
// gives a pair for each.
std::vector<std::pair<QString, QString>> Db::referencesTo(const QString& table) const
{
    std::vector<std::pair<QString, QString>> out;
    for (const auto& [type, from] : types()) {
        if (from.compare(type, Qt::CaseInsensitive) != 0)
            continue;
        ObjectPtr cache = objectOf(call(m_server, QStringLiteral("NewRecords"), {Variant(type)}));
        ObjectPtr fields = cache ? objectOf(call(cache, QStringLiteral("Fields"))) : ObjectPtr();
        if (!fields)
            continue;
        for (const Variant& v : fields->enumerate()) {
            ObjectPtr f = objectOf(v);
            // The attribute is tested as a single bit, so other attributes may be set beside it.
            if (!f || call(f, QStringLiteral("Type")).toLongOr(0) != LinkFieldType
                || !(call(f, QStringLiteral("Attributes")).toLongOr(0) & kReferenceLink))
                continue;
            if (call(f, QStringLiteral("LinkedTable")).toText().compare(table, Qt::CaseInsensitive) != 0)
                continue;
            const QString column = call(f, QStringLiteral("LinkField")).toText();
            if (!column.isEmpty())
                out.emplace_back(type, column);
        }
    }
    return out;
}

// --- Transaction ---

Transaction::Transaction(const Db& db) : m_connection(db.connection())
{
    // If this raises, construction fails and the destructor does not run, so no rollback is sent
    // for a level that was not begun.
    call(m_connection, QStringLiteral("BeginTrans"));
    m_open = true;
}

Transaction::~Transaction()
{
    if (!m_open)
        return;
    // An exception leaving a destructor would end the program, and this one often runs while
    // another error is on its way to the caller. A failed rollback is therefore only reported.
    try {
        call(m_connection, QStringLiteral("RollbackTrans"));
    } catch (...) {
        qel::reportIgnoredError();
    }
}

void Transaction::commit()
{
    // Cleared before the call, so the destructor sends no RollbackTrans once CommitTrans has been
    // tried. An error from the commit itself passes to the caller.
    m_open = false;
    call(m_connection, QStringLiteral("CommitTrans"));
}

}  // namespace qel::QELServFunctions::detail
