#include "components/dataserver/access/sql_gate.h"

#include "components/dataserver/access/access_check.h"
#include "components/dataserver/core/errors.h"
#include "components/dataserver/backends/pg_session.h"
#include "components/dataserver/core/rights.h"
#include "components/dataserver/core/session.h"
#include "components/sql/sql.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QSet>

namespace qel::ds {

namespace {

sql::ColumnType sqlType(const Column& c)
{
    sql::ColumnType t;
    switch (c.type) {
    case ColumnType::Id: t.kind = sql::ColumnType::Counter; break;
    case ColumnType::Boolean: t.kind = sql::ColumnType::Boolean; break;
    case ColumnType::Byte: t.kind = sql::ColumnType::Byte; break;
    case ColumnType::Integer: t.kind = sql::ColumnType::Short; break;
    case ColumnType::Long: t.kind = sql::ColumnType::Long; break;
    case ColumnType::BigInt: t.kind = sql::ColumnType::BigInt; break;
    case ColumnType::Single: t.kind = sql::ColumnType::Single; break;
    case ColumnType::Double: t.kind = sql::ColumnType::Double; break;
    case ColumnType::Currency: t.kind = sql::ColumnType::Currency; break;
    case ColumnType::Date: t.kind = sql::ColumnType::Date; break;
    case ColumnType::Text:
        t.kind = sql::ColumnType::Text;
        t.length = c.size;
        break;
    case ColumnType::Memo: t.kind = sql::ColumnType::Memo; break;
    case ColumnType::Binary: t.kind = sql::ColumnType::Binary; break;
    }
    return t;
}

// The type of a result column for reading it back.
std::optional<ColumnType> resultType(sql::ValueType v)
{
    switch (v) {
    case sql::ValueType::Boolean: return ColumnType::Boolean;
    case sql::ValueType::Integer: return ColumnType::BigInt;
    case sql::ValueType::Currency: return ColumnType::Currency;
    case sql::ValueType::Double: return ColumnType::Double;
    case sql::ValueType::Text: return ColumnType::Memo;
    case sql::ValueType::Date: return ColumnType::Date;
    case sql::ValueType::Binary: return ColumnType::Binary;
    case sql::ValueType::Unknown: return std::nullopt;
    }
    return std::nullopt;
}

sql::Target targetOf(const Session& s)
{
    return s.dialect().target();
}

// The structure the database has, as the translator asks for it. Secret
// columns are no columns here, so no statement can name them and "*" never
// reaches them. Every table the translator looks up is noted.
class StructureCatalog : public sql::Catalog {
public:
    explicit StructureCatalog(const Session& s) : m_s(s) {}

    std::optional<QString> tableName(const QString& name) const override
    {
        const LiveTable* t = m_s.liveTable(name);
        if (!t)
            return std::nullopt;
        m_seen.insert(t->name);
        return t->name;
    }

    std::optional<sql::Column> column(const QString& table, const QString& name) const override
    {
        const LiveTable* t = m_s.liveTable(table);
        const LiveColumn* c = t ? t->find(name) : nullptr;
        if (!c || c->column.has(colflag::Secret))
            return std::nullopt;
        return sql::Column{c->column.name, sqlType(c->column), c->notNull};
    }

    std::vector<sql::Column> columns(const QString& table) const override
    {
        std::vector<sql::Column> out;
        if (const LiveTable* t = m_s.liveTable(table))
            for (const LiveColumn& c : t->columns)
                if (!c.column.has(colflag::Secret))
                    out.push_back(sql::Column{c.column.name, sqlType(c.column), c.notNull});
        return out;
    }

    const QSet<QString>& seen() const { return m_seen; }

private:
    const Session& m_s;
    mutable QSet<QString> m_seen;
};

Translated fromEmitted(const sql::Emitted& e)
{
    Translated t;
    t.sql = e.text;
    const QVariantList binds = e.bindValues();
    t.binds.assign(binds.begin(), binds.end());
    if (!e.columns.empty()) {
        t.typesKnown = true;
        for (const sql::ResultColumn& c : e.columns) {
            t.resultNames << c.name;
            std::optional<ColumnType> rt = resultType(c.type);
            t.resultTypes.push_back(rt.value_or(ColumnType::Memo));
            if (!rt)
                t.typesKnown = false;
        }
    }
    return t;
}

StatementKind kindOf(sql::StatementKind k)
{
    switch (k) {
    case sql::StatementKind::Select: return StatementKind::Select;
    case sql::StatementKind::Insert:
    case sql::StatementKind::Update:
    case sql::StatementKind::Delete:
    case sql::StatementKind::Truncate: return StatementKind::Write;
    case sql::StatementKind::NoOp: return StatementKind::NoOp;
    default: return StatementKind::Definition;
    }
}

int32_t rightFor(sql::StatementKind k)
{
    switch (k) {
    case sql::StatementKind::Insert: return right::Add;
    case sql::StatementKind::Update: return right::Change;
    default: return right::Delete;
    }
}

// A star in a select list ("SELECT *", "T.*") of emitted text.
bool hasSelectStar(const QString& text)
{
    static const QRegularExpression star(QStringLiteral("(\\bSELECT\\s+(DISTINCT\\s+)?|,\\s*|\\.)\\*"),
                                         QRegularExpression::CaseInsensitiveOption);
    return star.match(text).hasMatch();
}

// Secret columns must never come out through a star: when the translator
// leaves a star in the text over a table that has secret columns, the
// statement is refused (the caller names the columns).
void refuseStarOverSecrets(const Session& s, const QSet<QString>& tables, const QString& text)
{
    for (const QString& name : tables) {
        const LiveTable* t = s.liveTable(name);
        if (!t)
            continue;
        for (const LiveColumn& c : t->columns)
            if (c.column.has(colflag::Secret) && hasSelectStar(text))
                fail(err::PermissionDenied, QStringLiteral("name the columns of %1 instead of *").arg(t->name));
    }
}

// A caller's condition text: "#." stood for the table qualifier.
QString plainCondition(QString text)
{
    return text.replace(QStringLiteral("#."), QString());
}

// The rows of every table a caller's text reads: each table's read right is
// checked and its read limit parsed once per text.
class ReadLimits {
public:
    explicit ReadLimits(Session& s) : m_s(s) {}

    sql::TableLimit limit()
    {
        return [this](const QString& name) { return of(name); };
    }
    const QStringList& tables() const { return m_tables; }

private:
    sql::Condition of(const QString& name)
    {
        const LiveTable* t = m_s.liveTable(name);
        if (!t)
            return sql::Condition();   // the translator names the unknown table
        auto it = m_done.constFind(t->name);
        if (it != m_done.constEnd())
            return *it;
        const QString read = checkTableAccess(m_s, *t, right::Read).read;
        const sql::Condition c = read.isEmpty() ? sql::Condition() : sql::Condition::parse(read, sql::Dialect::Jet);
        m_done.insert(t->name, c);
        m_tables << t->name;
        return c;
    }

    Session& m_s;
    QHash<QString, sql::Condition> m_done;
    QStringList m_tables;
};

}  // namespace

namespace gate {

Translated statementOf(Session& s, const QString& text)
{
    s.requireUser();
    // The server's own statements that a database server answers (sp_who).
    Translated own;
    if (pg::serverQuery(s, text, own))
        return own;
    sql::Statement st = sql::Statement::parse(text, sql::Dialect::Jet);
    const StatementKind kind = kindOf(st.kind());
    if (kind == StatementKind::NoOp) {
        Translated t;
        t.kind = kind;
        return t;
    }
    if (kind == StatementKind::Definition)
        s.requireAdmin();

    ReadLimits reads(s);
    st.restrictTables(reads.limit());

    // The table written, and the rows of it the user may write.
    QString written;
    QString writeLimit;
    if (kind == StatementKind::Write) {
        const LiveTable* wt = s.liveTable(st.tableName());
        if (!wt)
            fail(err::UnknownObjectType, st.tableName());
        written = wt->name;
        writeLimit = checkTableAccess(s, *wt, rightFor(st.kind())).write;
        if (!writeLimit.isEmpty()) {
            if (st.kind() == sql::StatementKind::Truncate)
                fail(err::PermissionDenied, QStringLiteral("emptying %1, whose rows are limited for the user").arg(written));
            if (st.kind() != sql::StatementKind::Insert)
                st.andWhere(sql::Condition::parse(writeLimit, sql::Dialect::Jet));
        }
        // A database server that holds the rights gives no user's role
        // TRUNCATE (it would pass the policies and the reference triggers):
        // a table is emptied by deleting its rows there.
        if (st.kind() == sql::StatementKind::Truncate && s.serverHoldsRights && !written.contains(QLatin1Char(']')))
            st = sql::Statement::parse(QStringLiteral("DELETE FROM [%1]").arg(written), sql::Dialect::Jet);
    }

    StructureCatalog catalog(s);
    const sql::Emitted e = std::move(st).toSql(targetOf(s), &catalog);
    refuseStarOverSecrets(s, catalog.seen(), e.text);
    Translated out = fromEmitted(e);
    out.kind = kind;
    out.writtenTable = written;
    for (const QString& t : reads.tables())
        if (t.compare(written, Qt::CaseInsensitive) != 0)
            out.tablesRead << t;
    if (kind == StatementKind::Write)
        out.writeLimit = writeLimit;
    return out;
}

int64_t execute(Session& s, const Translated& t)
{
    if (t.writeLimit.isEmpty())
        return s.exec(t.sql, t.binds);
    // The rows outside the limit, before and after: a DELETE or an UPDATE
    // reaches rows inside it only, so any new one was written by the statement.
    const Translated outside =
        serverCondition(s, t.writtenTable, QStringLiteral("EXCL (") + t.writeLimit + QLatin1Char(')'));
    const QString count = QStringLiteral("SELECT COUNT(*) FROM ") + s.q(t.writtenTable) + QStringLiteral(" WHERE ")
                          + outside.sql;
    const qint64 before = s.query(count, outside.binds).rows.at(0).at(0).toLongLong();
    const int64_t n = s.exec(t.sql, t.binds);
    if (s.query(count, outside.binds).rows.at(0).at(0).toLongLong() > before)
        fail(err::PermissionDenied, QStringLiteral("rows of %1 the user may not write").arg(t.writtenTable));
    return n;
}

Translated conditionOf(Session& s, const QString& table, const QString& text)
{
    if (text.trimmed().isEmpty())
        return Translated();
    sql::Condition c = sql::Condition::parse(plainCondition(text), sql::Dialect::Jet);
    ReadLimits reads(s);
    c.restrictTables(reads.limit());
    StructureCatalog catalog(s);
    return fromEmitted(std::move(c).toSql(targetOf(s), &catalog, table));
}

Translated serverCondition(Session& s, const QString& table, const QString& text)
{
    if (text.trimmed().isEmpty())
        return Translated();
    StructureCatalog catalog(s);
    return fromEmitted(sql::Condition::parse(text, sql::Dialect::Jet).toSql(targetOf(s), &catalog, table));
}

namespace {

// An order text parsed, the tables its sub-queries read limited as the
// user reads them.
sql::OrderBy parsedOrder(Session& s, const QString& text)
{
    sql::OrderBy o = sql::OrderBy::parse(text, sql::Dialect::Jet);
    ReadLimits reads(s);
    o.restrictTables(reads.limit());
    return o;
}

// reversed: each term, the key's too, goes the other way.
Translated keyedOrderOf(Session& s, const QString& table, const QString& text, const QString& keySql, bool reversed)
{
    Translated t;
    bool descending = reversed;
    if (!text.trimmed().isEmpty()) {
        sql::OrderBy o = reversed ? parsedOrder(s, text).reversed() : parsedOrder(s, text);
        descending = o.endsDescending();
        StructureCatalog catalog(s);
        t = fromEmitted(std::move(o).toSql(targetOf(s), &catalog, table));
    }
    t.sql += (t.sql.isEmpty() ? QString() : QStringLiteral(", ")) + keySql
             + (descending ? QStringLiteral(" DESC") : QString());
    return t;
}

}  // namespace

Translated orderOf(Session& s, const QString& table, const QString& text)
{
    if (text.trimmed().isEmpty())
        return Translated();
    StructureCatalog catalog(s);
    return fromEmitted(parsedOrder(s, text).toSql(targetOf(s), &catalog, table));
}

std::vector<OrderTerm> orderTerms(Session& s, const QString& table, const QString& text)
{
    std::vector<OrderTerm> out;
    if (text.trimmed().isEmpty())
        return out;
    StructureCatalog catalog(s);
    for (sql::OrderBy::Term& t : parsedOrder(s, text).termsToSql(targetOf(s), &catalog, table))
        out.push_back(OrderTerm{fromEmitted(t.key), t.descending});
    return out;
}

std::unique_ptr<sql::Catalog> catalog(const Session& s)
{
    return std::make_unique<StructureCatalog>(s);
}

Translated view(Session& s, const QString& text)
{
    StructureCatalog catalog(s);
    sql::Statement st = sql::Statement::parse(text, sql::Dialect::Jet);
    const sql::Emitted e = st.toSql(targetOf(s), &catalog);
    refuseStarOverSecrets(s, catalog.seen(), e.text);
    Translated out = fromEmitted(e);
    out.kind = kindOf(st.kind());
    return out;
}

// Translations already made in this session: a text read again (a record
// cache reads with its filter and order block after block) costs a look-up.
// A translation depends on its text and table, on the user and his rights
// and on the structure: another user, a reset of the rights (every write of
// rights by the server resets them) or a structure read again empties the
// memory first. Refusals are not kept: they are worked out again each time.
Translated remembered(Session& s, QChar kind, const QString& table, const QString& text,
                      const std::function<Translated()>& translate)
{
    const Session::TranslatedFor now{s.rights.generation(), s.structureGeneration, s.userId, s.admin};
    if (!(now == s.translatedFor)) {
        s.translated.clear();
        s.translatedFor = now;
    }
    const QString key = sql::TranslationCache<Translated>::key({QStringView(&kind, 1), table, text});
    if (const Translated* t = s.translated.find(key))
        return *t;
    Translated t = translate();
    s.translated.insert(key, t, std::size_t(key.size() + t.sql.size() + 8 * t.binds.size()));
    return t;
}

Translated statement(Session& s, const QString& text)
{
    return remembered(s, u'S', QString(), text, [&] { return statementOf(s, text); });
}

Translated condition(Session& s, const QString& table, const QString& text)
{
    return remembered(s, u'C', table, text, [&] { return conditionOf(s, table, text); });
}

Translated order(Session& s, const QString& table, const QString& text)
{
    return remembered(s, u'O', table, text, [&] { return orderOf(s, table, text); });
}

Translated keyedOrder(Session& s, const QString& table, const QString& text, const QString& keySql)
{
    return remembered(s, u'K', table + QLatin1Char('.') + keySql, text,
                      [&] { return keyedOrderOf(s, table, text, keySql, false); });
}

Translated reversedKeyedOrder(Session& s, const QString& table, const QString& text, const QString& keySql)
{
    return remembered(s, u'R', table + QLatin1Char('.') + keySql, text,
                      [&] { return keyedOrderOf(s, table, text, keySql, true); });
}

}  // namespace gate
}  // namespace qel::ds
