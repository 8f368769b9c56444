#include "components/dataserver/sqlgate.h"

#include "components/dataserver/access.h"
#include "components/dataserver/dserrors.h"
#include "components/dataserver/pgsession.h"
#include "components/dataserver/rights.h"
#include "components/dataserver/session.h"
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
    return s.kind == 2 ? sql::Target::PostgreSQL : sql::Target::SQLite;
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
        return sql::Column{c->column.name, sqlType(c->column)};
    }

    std::vector<sql::Column> columns(const QString& table) const override
    {
        std::vector<sql::Column> out;
        if (const LiveTable* t = m_s.liveTable(table))
            for (const LiveColumn& c : t->columns)
                if (!c.column.has(colflag::Secret))
                    out.push_back(sql::Column{c.column.name, sqlType(c.column)});
        return out;
    }

    const QSet<QString>& seen() const { return m_seen; }
    void clearSeen() { m_seen.clear(); }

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

// The row filter of a row filter text: "#." stood for the table qualifier.
QString plainFilter(QString text)
{
    return text.replace(QStringLiteral("#."), QString());
}

}  // namespace

namespace gate {

bool available()
{
    return true;
}

Translated statementOf(Session& s, const QString& text)
{
    s.requireUser();
    // The server's own statements that a database server answers (sp_who).
    if (s.kind == 2) {
        Translated own;
        if (pg::serverQuery(s, text, own))
            return own;
    }
    sql::Statement st = sql::Statement::parse(text, sql::Dialect::Jet);
    const StatementKind kind = kindOf(st.kind());
    if (kind == StatementKind::NoOp) {
        Translated t;
        t.kind = kind;
        return t;
    }
    if (kind == StatementKind::Definition)
        s.requireAdmin();

    StructureCatalog catalog(s);
    sql::Emitted first = st.toSql(targetOf(s), &catalog);
    refuseStarOverSecrets(s, catalog.seen(), first.text);

    // Which table is written, which are read.
    QString written;
    if (kind == StatementKind::Write) {
        const LiveTable* wt = s.liveTable(st.tableName());
        if (!wt)
            fail(err::UnknownObjectType, st.tableName());
        written = wt->name;
    }
    QStringList read;
    for (const QString& t : catalog.seen())
        if (t.compare(written, Qt::CaseInsensitive) != 0)
            read << t;

    // Rights of every table, and the conditions that limit its rows.
    std::vector<std::pair<QString, QString>> limits;   // table, condition
    auto limitFor = [&](const QString& table, int32_t needed) {
        const ObjectType* type = s.findObjectType(table);
        const LiveTable* lt = s.liveTable(table);
        if (!lt)
            fail(err::UnknownObjectType, table);
        QString filter;
        if (type)
            filter = plainFilter(checkRight(s, *type, *lt, needed));
        else if (needed != right::Read && !s.admin)
            fail(err::PermissionDenied, table);
        const QString restriction = systemRestriction(s, table);
        QStringList parts;
        if (!filter.trimmed().isEmpty())
            parts << QLatin1Char('(') + filter + QLatin1Char(')');
        if (!restriction.isEmpty())
            parts << QLatin1Char('(') + restriction + QLatin1Char(')');
        if (!parts.isEmpty())
            limits.emplace_back(lt->name, parts.join(QStringLiteral(" AND ")));
        return !parts.isEmpty();
    };
    bool limited = false;
    if (kind == StatementKind::Write) {
        limited |= limitFor(written, rightFor(st.kind()));
        if (limited && st.kind() == sql::StatementKind::Insert)
            fail(err::PermissionDenied, QStringLiteral("adding rows by statement to %1 under a row filter").arg(written));
    }
    for (const QString& t : read)
        limited |= limitFor(t, right::Read);

    Translated out;
    if (limited) {
        if (st.kind() == sql::StatementKind::Truncate)
            fail(err::PermissionDenied, QStringLiteral("emptying a table under a row filter"));
        // Every read of a limited table (joins and sub-queries included) sees
        // only the allowed rows, so grouping, TOP and UNION never count the
        // others; an UPDATE or DELETE of it gets the condition too.
        for (const auto& [table, condition] : limits)
            st.restrictTable(table, sql::Condition::parse(condition, sql::Dialect::Jet));
        catalog.clearSeen();
        out = fromEmitted(st.toSql(targetOf(s), &catalog));
    } else {
        out = fromEmitted(first);
    }
    out.kind = kind;
    out.writtenTable = written;
    out.tablesRead = read;
    return out;
}

Translated conditionOf(Session& s, const QString& table, const QString& text)
{
    if (text.trimmed().isEmpty())
        return Translated();
    StructureCatalog catalog(s);
    sql::Condition c = sql::Condition::parse(plainFilter(text), sql::Dialect::Jet);
    return fromEmitted(c.toSql(targetOf(s), &catalog, table));
}

Translated orderOf(Session& s, const QString& table, const QString& text)
{
    if (text.trimmed().isEmpty())
        return Translated();
    StructureCatalog catalog(s);
    sql::OrderBy o = sql::OrderBy::parse(text, sql::Dialect::Jet);
    return fromEmitted(o.toSql(targetOf(s), &catalog, table));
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

}  // namespace gate
}  // namespace qel::ds
