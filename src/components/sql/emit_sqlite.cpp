// The SQLite target: names as the catalogue spells them, dates as numbers of
// days, Booleans 0/1, texts compared with the collation QELNOCASE, and the
// qel_* functions of sqliteext.cpp where SQLite has no function of its own.
#include "components/sql/emitter.h"

#include "components/sql/runtime.h"
#include "components/sql/treeutil.h"

namespace qel::sql::detail {

namespace {

class SqliteEmitter final : public Emitter {
public:
    SqliteEmitter(const Analyzer* analyzer, bool inlineNumbers) : Emitter(Target::SQLite, analyzer, inlineNumbers) {}

protected:
    // ------------------------------------------------------------ statements and names

    void ident(const QString& name) override
    {
        if (hasDoubleQuote(name)) {
            m_out += quotedName(name);
            return;
        }
        m_out += u'"';
        m_out += name;
        m_out += u'"';
    }

    bool preparesDefinitions() const override { return true; }

    void truncate(const StatementNode& st) override
    {
        put(QStringLiteral("DELETE FROM "));
        tableName(st.table);
    }

    // SQLite has no WITH TIES: the LIMIT is the number of rows whose rank in
    // the order is at most n, and those are the first rows of that order.
    void limitWithTies(const Select& s) override
    {
        put(QStringLiteral(" LIMIT (SELECT count(*) FROM ("));
        if (s.distinct) {
            // The distinct rows are ranked, not the rows before DISTINCT.
            put(QStringLiteral("SELECT RANK() OVER (ORDER BY "));
            rankKeys(s, true);
            put(QStringLiteral(") AS \"qel_rank\" FROM ("));
            selectBody(s, Ranked::DistinctRows);
            put(QStringLiteral(") AS \"qel_rows\""));
        } else {
            selectBody(s, Ranked::WithRank);
        }
        put(QStringLiteral(") AS \"qel_ranked\" WHERE \"qel_rank\" <= %1)").arg(s.top));
    }

    // The ORDER BY of a select as the keys of RANK(): the expressions the
    // order names (a select item for an alias or a position), or with
    // byColumn the columns qel_c<n> of the distinct rows.
    void rankKeys(const Select& s, bool byColumn) override
    {
        for (std::size_t i = 0; i < s.orderBy.size(); ++i) {
            if (i)
                put(QStringLiteral(", "));
            const OrderItem& o = s.orderBy[i];
            const Expr* key = o.expr.get();
            const bool named = key->kind == ExprKind::Literal || (key->kind == ExprKind::Column && !key->plainColumn);
            if (key->slot >= 0 && (named || byColumn))
                key = s.items[std::size_t(key->slot)].expr.get();
            if (key->kind == ExprKind::Star || (byColumn && o.expr->slot < 0))
                translateFail(err::NotSupported,
                              QStringLiteral("TOP with ties orders by the selected columns only here"), o.expr->pos);
            if (byColumn)
                ident(QStringLiteral("qel_c%1").arg(o.expr->slot + 1));
            else
                expr(*key, PAtom);
            if (key->type == ValueType::Text || key->type == ValueType::Unknown)
                put(QStringLiteral(" COLLATE QELNOCASE"));
            if (o.desc)
                put(QStringLiteral(" DESC"));
        }
    }

    void orderKey(const Expr& e, bool byPosition) override
    {
        const bool text = e.type == ValueType::Text || e.type == ValueType::Unknown;
        if (byPosition) {
            put(QString::number(e.slot + 1));
            if (text)
                put(QStringLiteral(" COLLATE QELNOCASE"));
        } else if (text) {
            collated(e);
        } else {
            expr(e, POr);
        }
    }

    // SQLite puts Nulls first in ascending order already.
    void nullsOrder(bool) override {}

    void groupByText(const Expr& g) override { collated(g); }

    void assignedValue(const Expr&, const Expr& value) override { expr(value, POr); }

    // SQLite has no DELETE ... FROM: pick the rows by rowid.
    void deleteJoined(const StatementNode& st) override
    {
        tableName(st.table);
        const QString exposed = st.alias.isEmpty() ? st.table.last() : st.alias;
        put(QStringLiteral(" WHERE rowid IN (SELECT "));
        ident(exposed);
        put(QStringLiteral(".rowid FROM "));
        targetTable(st);
        put(QStringLiteral(", "));
        fromList(st.from);
        whereClause(st);
        put(u')');
    }

    void indexOn(const StatementNode& st) override
    {
        indexName(st);
        put(QStringLiteral(" ON "));
        ident(st.table.last());
    }

    // ------------------------------------------------------------ DDL

    QString typeName(const ColumnType& t) const override
    {
        using K = ColumnType::Kind;
        switch (t.kind) {
        case K::Text: return QStringLiteral("VARCHAR(%1) COLLATE QELNOCASE").arg(t.length > 0 ? t.length : 255);
        case K::Memo: return QStringLiteral("TEXT COLLATE QELNOCASE");
        case K::Guid: return QStringLiteral("VARCHAR(38) COLLATE QELNOCASE");
        case K::Byte: return QStringLiteral("TINYINT");
        case K::Short: return QStringLiteral("SMALLINT");
        case K::Long: return QStringLiteral("INTEGER");
        case K::BigInt: return QStringLiteral("BIGINT");
        case K::Counter: return QStringLiteral("INTEGER");
        case K::Currency: return QStringLiteral("CURRENCY");
        case K::Single: return QStringLiteral("REAL");
        case K::Double: return QStringLiteral("DOUBLE");
        case K::Decimal: return QStringLiteral("DECIMAL(%1,%2)").arg(t.precision).arg(t.scale);
        case K::Date: return QStringLiteral("DATETIME");
        case K::Boolean: return QStringLiteral("BOOLEAN");
        case K::Binary: return QStringLiteral("BLOB");
        }
        return QString();
    }

    QLatin1String counterKey() const override { return QLatin1String(" PRIMARY KEY AUTOINCREMENT"); }

    QString booleanConstant(bool value) const override { return value ? QStringLiteral("1") : QStringLiteral("0"); }

    // A constant for DDL, where nothing can be bound: escaped by us.
    QString defaultConstant(const Expr& e, const ColumnType& type) const override
    {
        if (e.kind == ExprKind::Call)
            return e.fn == Fn::Now ? QStringLiteral("(julianday('now','localtime') - 2415018.5)")
                                   : QStringLiteral("(julianday('now','localtime','start of day') - 2415018.5)");
        const Variant& v = e.value;
        switch (v.kind()) {
        case Variant::Kind::Null: return QStringLiteral("NULL");
        case Variant::Kind::Boolean: return booleanConstant(v.toBool());
        case Variant::Kind::String: {
            QString s = v.stringRef();
            s.remove(QChar(0));
            s.replace(u'\'', QStringLiteral("''"));
            return u'\'' + s + u'\'';
        }
        case Variant::Kind::Date: return QString::number(oleToLinear(v.toDate()), 'g', 17);
        default: return numberConstant(v, type);
        }
    }

    void checkAlter(const StatementNode& st) const override
    {
        switch (st.alter) {
        case StatementNode::AlterAction::Add:
            if (st.columns.size() > 1)
                translateFail(err::NotSupported, QStringLiteral("SQLite adds one column per statement"), st.pos);
            return;
        case StatementNode::AlterAction::AlterColumn: refuseAlterColumn(st.pos);
        case StatementNode::AlterAction::DropColumn:
            if (st.dropColumns.size() > 1)
                translateFail(err::NotSupported, QStringLiteral("SQLite drops one column per statement"), st.pos);
            return;
        }
    }

    void alterColumn(const ColumnDef& c) override { refuseAlterColumn(c.pos); }

    [[noreturn]] static void refuseAlterColumn(int pos)
    {
        translateFail(err::NotSupported, QStringLiteral("SQLite cannot change a column's type: the table must be rebuilt"),
                      pos);
    }

    // ------------------------------------------------------------ values and expressions

    // A literal: a "?" with its value; a number, Boolean or date as a
    // constant where the values are written inline (see emitBounded).
    void param(const Variant& v, bool) override
    {
        const bool text = v.kind() == Variant::Kind::String;
        if (m_inlineLiterals || (m_inlineNumbers && !text && v.kind() != Variant::Kind::ByteArray)) {
            put(sqliteNumber(v));
            return;
        }
        m_params.push_back(v);
        put(u'?');
    }

    // A number, Boolean or date as an SQLite constant, as it is stored.
    static QString sqliteNumber(const Variant& v)
    {
        QString n;
        switch (v.kind()) {
        case Variant::Kind::Boolean: return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
        case Variant::Kind::Byte:
        case Variant::Kind::Integer:
        case Variant::Kind::Long: n = QString::number(v.toLong()); break;
        case Variant::Kind::Date: n = QString::number(oleToLinear(v.toDate()), 'g', 17); break;
        default: n = QString::number(storageValue(v, Target::SQLite).toDouble(), 'g', 17); break;
        }
        // "- -1" must not become the comment "--1".
        return n.startsWith(u'-') ? u'(' + n + u')' : n;
    }

    // SQLite takes any value as a condition.
    void condition(const Expr& e, int minPrec) override { expr(e, minPrec); }

    // x COLLATE QELNOCASE, for text compared or sorted.
    void collated(const Expr& e)
    {
        expr(e, PAtom);
        put(QStringLiteral(" COLLATE QELNOCASE"));
    }

    void caseless(const Expr& e) override { collated(e); }
    void compareText(const Expr& e) override { collated(e); }
    void compareTextRight(const Expr& e) override { expr(e, PConcat); }

    void cstr(const Expr& e) override
    {
        put(QStringLiteral("qel_cstr("));
        expr(e, POr);
        put(QStringLiteral(", %1)").arg(int(e.type)));
    }

    // The stored 0/1 as 1/0 (T-SQL) or -1/0 (Jet).
    void numberOfTruth(const Expr& x, bool tsql) override
    {
        if (tsql)
            castAs(x, "INTEGER");
        else
            negate(x);
    }

    const char* doubleType() const override { return "REAL"; }
    bool addsDatesAsNumbers() const override { return true; }
    QLatin1String dayInterval() const override { return QLatin1String(); }
    QLatin1String concatFunction() const override { return QLatin1String("qel_concat"); }
    void like(const Expr& e) override { likeCall(e, false); }

    void datePart(Interval iv, const Expr& x) override
    {
        put(QStringLiteral("qel_datepart(%1, ").arg(int(iv)));
        expr(x, POr);
        put(u')');
    }

    void dateArg(const Expr& x) override { expr(x, POr); }

    void caselessArgument(const Expr& x) override { collated(x); }

    void dateStyle(const Expr& x, int style) override
    {
        put(QStringLiteral("qel_datetext("));
        expr(x, POr);
        put(QStringLiteral(", %1)").arg(style));
    }

    void fitText(int length, bool pad, const std::function<void()>& inner) override
    {
        put(pad ? QStringLiteral("substr((") : QStringLiteral("substr("));
        inner();
        // printf's precision repeats a %c: the blanks a CHAR(n) is padded with.
        if (pad)
            put(QStringLiteral(") || printf('%.%1c', ' ')").arg(length));
        put(QStringLiteral(", 1, %1)").arg(length));
    }

    // A value that does not convert gives Null (see castValue in runtime.cpp).
    void castValue(const Expr& x, const ColumnType& t) override
    {
        put(QStringLiteral("qel_cast("));
        expr(x, POr);
        put(QStringLiteral(", %1, %2, %3)").arg(int(x.type)).arg(int(t.kind)).arg(t.scale));
    }
};

}  // namespace

std::unique_ptr<Emitter> makeSqliteEmitter(const Analyzer* analyzer, bool inlineNumbers)
{
    return std::make_unique<SqliteEmitter>(analyzer, inlineNumbers);
}

}  // namespace qel::sql::detail
