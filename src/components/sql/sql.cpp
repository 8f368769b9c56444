// The public face of the translator: parsed statements, conditions and order
// texts, the catalogue, the storage conventions.
#include "components/sql/sql.h"

#include "components/sql/ast.h"
#include "components/sql/emitter.h"
#include "components/sql/functions.h"
#include "components/sql/runtime.h"
#include "components/sql/treeutil.h"

#include "platform/error.h"

#include <QtCore/QDateTime>

#include <cmath>

namespace qel::sql {

using namespace detail;

namespace {

// It throws and does not return, so a switch branch or a guard that ends in it needs no return or
// break after it.
[[noreturn]] void apiFail(int32_t number, const QString& message)
{
    throw qel::Error(number, QStringLiteral("qel::sql"), message);
}

void walkSelect(Select& s, const std::function<void(QStringList&)>& fn);

// Hands the name parts of column nodes to fn by reference, so a change fn makes lands directly in
// the tree. Callers that share a tree must therefore clone it first, as both visitColumns methods
// do. An absent expression is accepted, which lets callers pass optional clauses unchecked.
void walkExpr(Expr* e, const std::function<void(QStringList&)>& fn)
{
    if (!e)
        return;
    if (e->kind == ExprKind::Column)
        fn(e->parts);
    for (ExprPtr& a : e->args)
        walkExpr(a.get(), fn);
    if (e->sub)
        walkSelect(*e->sub, fn);
}

// Table names themselves are not given to fn. What counts here are the columns inside a derived
// table, on both sides of a join and in its ON condition.
void walkTable(TableRef& t, const std::function<void(QStringList&)>& fn)
{
    if (t.derived)
        walkSelect(*t.derived, fn);
    if (t.left)
        walkTable(*t.left, fn);
    if (t.right)
        walkTable(*t.right, fn);
    walkExpr(t.on.get(), fn);
}

// Together with walkExpr and walkTable this forms one recursion: sub-queries, derived tables and
// UNION members all come back here, so columns at any nesting depth are reached.
void walkSelect(Select& s, const std::function<void(QStringList&)>& fn)
{
    for (SelectItem& i : s.items)
        walkExpr(i.expr.get(), fn);
    for (TableRefPtr& t : s.from)
        walkTable(*t, fn);
    walkExpr(s.where.get(), fn);
    for (ExprPtr& g : s.groupBy)
        walkExpr(g.get(), fn);
    walkExpr(s.having.get(), fn);
    for (auto& [op, member] : s.compound)
        walkSelect(*member, fn);
    for (OrderItem& o : s.orderBy)
        walkExpr(o.expr.get(), fn);
}

void tablesOfSelect(const Select& s, QStringList& out);

void tablesOfExpr(const Expr* e, QStringList& out)
{
    if (!e)
        return;
    for (const ExprPtr& a : e->args)
        tablesOfExpr(a.get(), out);
    if (e->sub)
        tablesOfSelect(*e->sub, out);
}

void tablesOfRef(const TableRef& t, QStringList& out)
{
    // Names are compared by their last part and without regard to case, and the first spelling met
    // is kept: dbo.Orders followed by ORDERS leaves the single entry Orders.
    if (t.kind == TableRef::Table) {
        bool seen = false;
        for (const QString& name : out)
            seen = seen || name.compare(t.name.last(), Qt::CaseInsensitive) == 0;
        if (!seen)
            out << t.name.last();
    }
    if (t.derived)
        tablesOfSelect(*t.derived, out);
    if (t.left)
        tablesOfRef(*t.left, out);
    if (t.right)
        tablesOfRef(*t.right, out);
    tablesOfExpr(t.on.get(), out);
}

void tablesOfSelect(const Select& s, QStringList& out)
{
    for (const TableRefPtr& t : s.from)
        tablesOfRef(*t, out);
    for (const SelectItem& i : s.items)
        tablesOfExpr(i.expr.get(), out);
    tablesOfExpr(s.where.get(), out);
    tablesOfExpr(s.having.get(), out);
    for (const auto& [op, member] : s.compound)
        tablesOfSelect(*member, out);
}

// Sub-queries in e->sub are deliberately not entered: an aggregate there works on the sub-query's
// own rows and does not turn the surrounding SELECT into a grouped one.
bool hasAggregate(const Expr* e)
{
    if (!e)
        return false;
    if (e->kind == ExprKind::Call && fnRow(e->fn).has(FnAggregate))
        return true;
    for (const ExprPtr& a : e->args)
        if (hasAggregate(a.get()))
            return true;
    return false;
}

// Takes ownership of both sides. A missing side yields the other unchanged, so a statement without
// a WHERE simply receives the new condition. No parentheses are needed, because the tree itself
// holds the grouping: (a OR b) joined with c stays an AND whose left child is the OR.
ExprPtr andExpr(ExprPtr a, ExprPtr b)
{
    if (!a)
        return b;
    if (!b)
        return a;
    auto e = std::make_unique<Expr>();
    e->kind = ExprKind::Binary;
    e->op = Op::And;
    e->pos = a->pos;
    e->args.push_back(std::move(a));
    e->args.push_back(std::move(b));
    return e;
}

QString firstTable(const TableRef& t)
{
    // A join is followed down its left side until a plain table is met; a derived table in that
    // place has no name of its own here and gives an empty string.
    if (t.kind == TableRef::Table)
        return t.name.last();
    if (t.kind == TableRef::Join)
        return firstTable(*t.left);
    return QString();
}

// The output name of a select item, as an outer query names it.
QString outputName(const SelectItem& item)
{
    // The alias wins; without one, a column A.Name is known outside as Name. A star or a computed
    // value without an alias gives an empty name, which andWhereExpr then cannot match to an order
    // term.
    if (!item.alias.isEmpty())
        return item.alias;
    if (item.expr->kind == ExprKind::Column)
        return item.expr->parts.last();
    return QString();
}

}  // namespace

// ---------------------------------------------------------------- types

ValueType valueTypeOf(ColumnType type) noexcept
{
    // The class chosen here is what valueFromStorage takes as its type to rebuild a value. The
    // switch has no default, so a compiler can warn when a new column kind is left out.
    switch (type.kind) {
    case ColumnType::Text:
    case ColumnType::Memo:
    case ColumnType::Guid: return ValueType::Text;
    case ColumnType::Byte:
    case ColumnType::Short:
    case ColumnType::Long:
    case ColumnType::BigInt:
    case ColumnType::Counter: return ValueType::Integer;
    case ColumnType::Currency:
    case ColumnType::Decimal: return ValueType::Currency;
    case ColumnType::Single:
    case ColumnType::Double: return ValueType::Double;
    case ColumnType::Date: return ValueType::Date;
    case ColumnType::Boolean: return ValueType::Boolean;
    case ColumnType::Binary: return ValueType::Binary;
    }
    return ValueType::Unknown;
}

Catalog::~Catalog() = default;

// ---------------------------------------------------------------- MemoryCatalog

const MemoryCatalog::Table* MemoryCatalog::find(const QString& name) const
{
    // The pointer returned points into m_tables and is valid until a table is added or removed.
    for (const Table& t : m_tables)
        if (sameName(t.name, name))
            return &t;
    return nullptr;
}

MemoryCatalog::Table* MemoryCatalog::find(const QString& name)
{
    // Reuses the const search. Casting the const away is allowed because this overload runs on an
    // object that is not const.
    return const_cast<Table*>(std::as_const(*this).find(name));
}

void MemoryCatalog::addTable(const QString& name, std::vector<Column> columns)
{
    // A table already known gets its columns replaced but keeps the spelling of its name from the
    // first time it was added, so a name is not entered twice.
    if (Table* t = find(name)) {
        t->columns = std::move(columns);
        return;
    }
    m_tables.push_back(Table{name, std::move(columns)});
}

void MemoryCatalog::removeTable(const QString& name)
{
    for (auto it = m_tables.begin(); it != m_tables.end(); ++it)
        if (it->name.compare(name, Qt::CaseInsensitive) == 0) {
            // Erasing invalidates the loop's iterator, so the loop must end right here.
            m_tables.erase(it);
            return;
        }
}

void MemoryCatalog::apply(const Statement& ddl)
{
    // The statement must hold a parsed tree, since it is dereferenced without a test. Kinds other
    // than those handled below leave the catalogue as it was.
    const StatementNode& st = *ddl.m;
    switch (st.kind) {
    case StatementKind::CreateTable: {
        std::vector<Column> columns;
        // Name and type are carried over, while notNull keeps its default of false. That is the
        // cautious answer: an order by the column then still has to say where Nulls go.
        for (const ColumnDef& c : st.columns)
            columns.push_back(Column{c.name, c.type});
        addTable(st.table.last(), std::move(columns));
        return;
    }
    // The result columns are worked out while the catalogue still shows the state before the
    // statement, and the new table goes in afterwards.
    case StatementKind::SelectInto: addTable(st.into.last(), selectIntoColumns(st, this)); return;
    case StatementKind::DropTable: removeTable(st.table.last()); return;
    case StatementKind::AlterTable: {
        Table* t = find(st.table.last());
        if (!t)
            return;
        // Added and altered columns take the same path. A known column gets the new type and keeps
        // its position; an unknown one is appended at the end. The position matters because
        // columns() gives them in this order.
        for (const ColumnDef& c : st.columns) {
            bool replaced = false;
            for (Column& existing : t->columns)
                if (existing.name.compare(c.name, Qt::CaseInsensitive) == 0) {
                    existing.type = c.type;
                    replaced = true;
                }
            if (!replaced)
                t->columns.push_back(Column{c.name, c.type});
        }
        for (const QString& name : st.dropColumns)
            std::erase_if(t->columns, [&](const Column& c) { return c.name.compare(name, Qt::CaseInsensitive) == 0; });
        return;
    }
    default: return;
    }
}

std::optional<QString> MemoryCatalog::tableName(const QString& name) const
{
    if (const Table* t = find(name))
        return t->name;
    return std::nullopt;
}

std::optional<Column> MemoryCatalog::column(const QString& table, const QString& name) const
{
    // An unknown table and an unknown column both give nullopt; a caller that must tell them apart
    // asks tableName() as well.
    if (const Table* t = find(table))
        for (const Column& c : t->columns)
            if (sameName(c.name, name))
                return c;
    return std::nullopt;
}

std::vector<Column> MemoryCatalog::columns(const QString& table) const
{
    if (const Table* t = find(table))
        return t->columns;
    return {};
}

// ---------------------------------------------------------------- storage

QVariant storageValue(const Variant& value, Target target)
{
    switch (value.kind()) {
    // The result is a null that still carries the type QString, so it is a valid QVariant for
    // which isNull() is true. Empty and Null are stored alike, and both come back as Null.
    case Variant::Kind::Empty:
    case Variant::Kind::Null: return QVariant(QMetaType::fromType<QString>());
    case Variant::Kind::Boolean:
        return target == Target::SQLite ? QVariant(value.toBool() ? 1 : 0) : QVariant(value.toBool());
    case Variant::Kind::Date:
        // An OLE date before day zero counts its time of day away from zero: -1.25 is 1899-12-29
        // 06:00. The linear form of that moment is -0.75. Stored linearly, dates sort and subtract
        // correctly across day zero.
        if (target == Target::SQLite)
            return QVariant(oleToLinear(value.toDate()));
        // A timestamp without a zone: the text keeps the wall-clock time
        // whatever time zone the server session has.
        return QVariant(dateTimeFromDate(value.toDate()).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
    // The raw value is a scaled integer. Both operands become double before the division, as an
    // integer division would drop the fraction.
    case Variant::Kind::Currency: return QVariant(double(value.toCurrency().raw) / double(Currency::Scale));
    default: return value.toQVariant();
    }
}

Variant valueFromStorage(const QVariant& stored, ValueType type, Target target)
{
    // Null is settled before the type is looked at, since the conversions below would otherwise
    // turn it into a value such as False or zero.
    if (!stored.isValid() || stored.isNull())
        return Variant::null();
    const Variant v = Variant::fromQVariant(stored);
    switch (type) {
    case ValueType::Date:
        if (v.kind() == Variant::Kind::Date)
            return v;
        // The inverse of storageValue: a SQLite number is linear, so -0.75 becomes the OLE date
        // -1.25. A number from the other target is taken as an OLE date already.
        if (v.isNumericKind())
            return Variant::fromDate(target == Target::SQLite ? linearToOle(v.toDouble()) : v.toDouble());
        return Variant::fromDate(v.toDate());
    case ValueType::Boolean: return Variant(v.toBool());
    case ValueType::Currency: return Variant(v.toCurrency());
    case ValueType::Integer: {
        // A whole number within 32 bits becomes an int: 2147483647 does, while 2147483648 and 2.5
        // stay double. The range must be tested before the cast, because converting a double that
        // does not fit an int is undefined.
        const double d = v.toDouble();
        if (d >= -2147483648.0 && d <= 2147483647.0 && d == std::trunc(d))
            return Variant(int(d));
        return Variant(d);
    }
    case ValueType::Double: return Variant(v.toDouble());
    case ValueType::Text: return v.kind() == Variant::Kind::String ? v : Variant(textOf(v));
    default: return v;
    }
}

QVariantList Emitted::bindValues() const
{
    QVariantList out;
    out.reserve(qsizetype(params.size()));
    // The order of params is the order of the placeholders, so the values must be appended one for
    // one, Nulls included.
    for (const Variant& v : params)
        out.push_back(storageValue(v, target));
    return out;
}

// ---------------------------------------------------------------- Condition

Condition::Condition() = default;

Condition Condition::parse(const QString& text, Dialect dialect)
{
    Condition c;
    c.m_dialect = dialect;
    // The tree is created as a mutable Expr and seen as const from here on, so copies of the
    // condition can share it. When the parser gives no tree, the condition is empty but still
    // remembers its dialect.
    ExprPtr e = parseCondition(text, dialect);
    if (e)
        c.m_expr = std::shared_ptr<const Expr>(std::move(e));
    return c;
}

bool Condition::isEmpty() const noexcept
{
    return !m_expr;
}

Condition Condition::both(const Condition& a, const Condition& b)
{
    if (a.isEmpty())
        return b;
    if (b.isEmpty())
        return a;
    // Both trees are cloned, because a and b, and any copies of them, go on using theirs. The
    // dialect of the result is that of a.
    Condition c;
    c.m_dialect = a.m_dialect;
    c.m_expr = std::shared_ptr<const Expr>(andExpr(a.m_expr->clone(), b.m_expr->clone()));
    return c;
}

bool Condition::isExcl() const
{
    // Only the root of the tree is looked at, so an EXCL term that is one side of an AND does not
    // count.
    return m_expr && m_expr->kind == ExprKind::Unary && m_expr->op == Op::Excl;
}

void Condition::visitColumns(const std::function<void(QStringList& parts)>& fn)
{
    if (!m_expr)
        return;
    // The names are changed in a clone that replaces the tree at the end. Other conditions sharing
    // the old tree keep their names, and if fn throws, this condition is unchanged too.
    ExprPtr copy = m_expr->clone();
    walkExpr(copy.get(), fn);
    m_expr = std::shared_ptr<const Expr>(std::move(copy));
}

Emitted Condition::toSql(Target target, const Catalog* catalog, const QString& table) const&
{
    return emitCondition(m_expr.get(), target, catalog, table);
}

Emitted Condition::toSql(Target target, const Catalog* catalog, const QString& table) &&
{
    // Analysis in place alters the tree, which must not happen to one that another condition still
    // holds; such a tree goes through the const overload instead.
    if (!m_expr || m_expr.use_count() > 1)
        return std::as_const(*this).toSql(target, catalog, table);
    // A tree nobody else holds is moved out (it was made as a mutable Expr).
    ExprPtr e = std::make_unique<Expr>(std::move(const_cast<Expr&>(*m_expr)));
    // The contents now belong to e, so the moved-from shell is dropped before emitting. The
    // condition is thus empty even when the emission throws.
    m_expr.reset();
    return emitConditionInPlace(*e, target, catalog, table);
}

Emitted Condition::toStoredSql(const Catalog* catalog, const QString& table) const
{
    return emitStoredCondition(m_expr.get(), catalog, table);
}

// ---------------------------------------------------------------- OrderBy

OrderBy::OrderBy() = default;

OrderBy OrderBy::parse(const QString& text, Dialect dialect)
{
    OrderBy o;
    o.m_dialect = dialect;
    // The vector is made mutable and shared as const, which is what lets the rvalue overloads cast
    // the const away later. An order without terms leaves m_items null.
    auto items = std::make_shared<std::vector<OrderItem>>(parseOrderBy(text, dialect));
    if (!items->empty())
        o.m_items = std::move(items);
    return o;
}

bool OrderBy::isEmpty() const noexcept
{
    return !m_items || m_items->empty();
}

bool OrderBy::endsDescending() const noexcept
{
    return !isEmpty() && m_items->back().desc;
}

OrderBy OrderBy::reversed() const
{
    OrderBy o;
    o.m_dialect = m_dialect;
    if (isEmpty())
        return o;
    // The items are shared with other orders, so the directions are flipped on clones. The
    // sequence of terms stays: Name, DocDate DESC becomes Name DESC, DocDate.
    auto items = std::make_shared<std::vector<OrderItem>>();
    items->reserve(m_items->size());
    for (const OrderItem& item : *m_items) {
        items->push_back(item.clone());
        items->back().desc = !item.desc;
    }
    o.m_items = std::move(items);
    return o;
}

Emitted OrderBy::toSql(Target target, const Catalog* catalog, const QString& table) const&
{
    // Stands in for the missing vector of an empty order, so that emitOrder has a list to refer
    // to.
    static const std::vector<OrderItem> none;
    return emitOrder(m_items ? *m_items : none, target, catalog, table);
}

Emitted OrderBy::toSql(Target target, const Catalog* catalog, const QString& table) &&
{
    if (!m_items || m_items.use_count() > 1)
        return std::as_const(*this).toSql(target, catalog, table);
    std::vector<OrderItem> items = std::move(const_cast<std::vector<OrderItem>&>(*m_items));
    m_items.reset();
    return emitOrderInPlace(items, target, catalog, table);
}

std::vector<OrderBy::Term> OrderBy::termsToSql(Target target, const Catalog* catalog, const QString& table) const
{
    std::vector<OrderBy::Term> out;
    if (!m_items)
        return out;
    // The key emitter works on the items in place, hence a cloned list instead of the shared one.
    std::vector<OrderItem> items;
    items.reserve(m_items->size());
    for (const OrderItem& o : *m_items)
        items.push_back(o.clone());
    // The terms get a provisional direction here. The loop after it fills in the real one and
    // relies on the emitter giving one key per item, in the same order.
    for (Emitted& key : emitOrderKeysInPlace(items, target, catalog, table))
        out.push_back(Term{std::move(key), false});
    for (std::size_t i = 0; i < items.size(); ++i)
        out[i].descending = items[i].desc;
    return out;
}

// ---------------------------------------------------------------- Statement

Statement::Statement() = default;

Statement Statement::parse(const QString& text, Dialect dialect)
{
    Statement s;
    s.m = parseStatement(text, dialect);
    return s;
}

StatementKind Statement::kind() const noexcept
{
    // A default-constructed or consumed statement has no tree and answers as NoOp.
    return m ? m->kind : StatementKind::NoOp;
}

Dialect Statement::dialect() const noexcept
{
    return m ? m->dialect : Dialect::Jet;
}

QString Statement::tableName() const
{
    if (!m)
        return QString();
    // A SELECT names no table of its own, so its FROM clause is asked. For SELECT INTO the answer
    // is the table being made, not the source.
    if (m->kind == StatementKind::Select) {
        if (m->select->from.empty())
            return QString();
        return firstTable(*m->select->from.front());
    }
    if (m->kind == StatementKind::SelectInto)
        return m->into.last();
    return m->table.isEmpty() ? QString() : m->table.last();
}

QStringList Statement::tablesRead() const
{
    QStringList out;
    if (!m)
        return out;
    // The tree of a SELECT can also belong to a statement that writes, such as SELECT INTO. The
    // written table itself is not added below; it appears only where one of these parts names it.
    if (m->select)
        tablesOfSelect(*m->select, out);
    for (const auto& row : m->rows)
        for (const ExprPtr& e : row)
            tablesOfExpr(e.get(), out);
    for (const TableRefPtr& t : m->from)
        tablesOfRef(*t, out);
    for (const Assignment& a : m->sets)
        tablesOfExpr(a.value.get(), out);
    tablesOfExpr(m->where.get(), out);
    return out;
}

// Copies of a statement share one tree until one of them is changed. Each mutating method calls
// this first, so that the change does not show in the other copies. An empty statement is refused
// here.
void Statement::detach()
{
    if (!m)
        apiFail(err::Syntax, QStringLiteral("The statement is empty"));
    if (m.use_count() > 1)
        m = m->clone();
}

void Statement::andWhere(const Condition& condition)
{
    detach();
    if (!condition.isEmpty())
        andWhereExpr(condition.m_expr->clone());
}

void Statement::andWhere(Condition&& condition)
{
    detach();
    if (condition.isEmpty())
        return;
    // A tree nobody else holds is moved out (it was made as a mutable Expr).
    ExprPtr c = condition.m_expr.use_count() == 1 ? std::make_unique<Expr>(std::move(const_cast<Expr&>(*condition.m_expr)))
                                                  : condition.m_expr->clone();
    // The condition ends up empty whether its tree was moved or cloned, so a moved-from tree is
    // not left behind.
    condition.m_expr.reset();
    andWhereExpr(std::move(c));
}

// The caller has already detached the statement and hands over a condition that is not null.
void Statement::andWhereExpr(ExprPtr c)
{
    switch (m->kind) {
    case StatementKind::Update:
    case StatementKind::Delete: m->where = andExpr(std::move(m->where), std::move(c)); return;
    case StatementKind::Select: break;
    default: apiFail(err::NotSupported, QStringLiteral("A condition can be added only to SELECT, UPDATE or DELETE"));
    }
    Select& s = *m->select;
    // An aggregate without GROUP BY still collapses the rows: in SELECT COUNT(*) FROM T, a
    // condition added to the WHERE would change the count instead of filtering the one result row.
    bool aggregate = false;
    for (const SelectItem& i : s.items)
        aggregate = aggregate || hasAggregate(i.expr.get());
    // The condition may join the WHERE only if filtering before and after the other clauses gives
    // the same rows. With TOP 10 it would pick ten matching rows instead of filtering the ten
    // chosen. A negative top means no TOP, so TOP 0 is not plain.
    const bool plain = s.compound.empty() && s.groupBy.empty() && !s.having && !s.distinct && s.top < 0 && !aggregate;
    if (plain) {
        s.where = andExpr(std::move(s.where), std::move(c));
        return;
    }
    // The condition filters the rows the statement gives: SELECT * FROM (...) AS Q.
    auto outer = std::make_unique<Select>();
    outer->pos = s.pos;
    auto star = std::make_unique<Expr>();
    star->kind = ExprKind::Star;
    outer->items.push_back(SelectItem{std::move(star), QString()});
    SelectPtr inner = std::move(m->select);
    // The order has to move to the outer SELECT, as an order inside a derived table does not bind
    // the query around it. That works when each term can be named from outside. One term that
    // cannot, such as A.Name where the item is A.Name AS N, keeps the whole order inside.
    bool movable = true;
    for (const OrderItem& o : inner->orderBy) {
        const Expr& e = *o.expr;
        // A whole number such as ORDER BY 2 counts result columns. The outer star gives the same
        // columns in the same sequence, so the number stays right.
        if (e.kind == ExprKind::Literal && e.value.kind() == Variant::Kind::Long)
            continue;
        bool named = false;
        if (e.kind == ExprKind::Column)
            for (const SelectItem& item : inner->items)
                if (outputName(item).compare(e.parts.last(), Qt::CaseInsensitive) == 0)
                    named = true;
        movable = movable && named;
    }
    if (movable) {
        for (const OrderItem& o : inner->orderBy) {
            OrderItem copy = o.clone();
            // The inner table names are not visible outside the derived table, so A.Name has to
            // become Name.
            if (copy.expr->kind == ExprKind::Column)
                copy.expr->parts = QStringList{copy.expr->parts.last()};
            outer->orderBy.push_back(std::move(copy));
        }
        // With TOP the inner order decides which rows are kept, so it must stay there as well as
        // outside. Without TOP it has no effect on the rows and is removed.
        if (inner->top < 0)
            inner->orderBy.clear();
    }
    auto ref = std::make_unique<TableRef>();
    ref->kind = TableRef::Derived;
    ref->pos = inner->pos;
    // A derived table needs a name. The columns of the added condition now refer to the output
    // columns of Q.
    ref->alias = QStringLiteral("Q");
    ref->derived = std::move(inner);
    outer->from.push_back(std::move(ref));
    outer->where = std::move(c);
    m->select = std::move(outer);
}

// The limits of the tables a text reads, put in where the tables are named.
// Expressions are walked with a stack of their own: a long chain of AND or OR
// terms is a deep tree.
namespace detail {
// Replaces table references by limited derived tables, directly in the tree it is given, so
// callers pass a detached or cloned one. The methods call each other to reach nested queries, and
// a replacement is not entered again, which keeps a condition's own sub-queries from being limited
// in turn. It is a named class in detail because Condition grants it access to its tree.
class Restrictor {
public:
    explicit Restrictor(const TableLimit& limit) : m_limit(limit) {}

    void select(Select& s)
    {
        // Each reference is replaced in its own slot, so the list keeps its length and the loop
        // stays valid.
        for (TableRefPtr& t : s.from)
            ref(t);
        for (SelectItem& i : s.items)
            expr(i.expr.get());
        expr(s.where.get());
        for (ExprPtr& g : s.groupBy)
            expr(g.get());
        expr(s.having.get());
        for (auto& [op, member] : s.compound)
            select(*member);
        for (OrderItem& o : s.orderBy)
            expr(o.expr.get());
    }

    void expr(Expr* root)
    {
        // Absent operands may go on the stack and are skipped when taken off, which also lets
        // callers pass a missing WHERE or HAVING. Recursion happens per nested query, not per
        // operator.
        std::vector<Expr*> pending{root};
        while (!pending.empty()) {
            Expr* e = pending.back();
            pending.pop_back();
            if (!e)
                continue;
            if (e->sub)
                select(*e->sub);
            for (ExprPtr& a : e->args)
                pending.push_back(a.get());
        }
    }

    // Takes the owning pointer by reference, because a plain table is exchanged for a new node and
    // not altered.
    void ref(TableRefPtr& r)
    {
        TableRef& t = *r;
        if (t.kind == TableRef::Table) {
            // The limit is asked with the last part of the name, so dbo.Orders is asked for as
            // Orders. If it throws, this reference has not been touched yet.
            const Condition c = m_limit(t.name.last());
            if (c.isEmpty())
                return;
            // (SELECT * FROM table WHERE condition) AS <the name it had>
            auto inner = std::make_unique<Select>();
            inner->pos = t.pos;
            auto star = std::make_unique<Expr>();
            star->kind = ExprKind::Star;
            inner->items.push_back(SelectItem{std::move(star), QString()});
            auto base = std::make_unique<TableRef>();
            base->pos = t.pos;
            // The name is copied with all its parts, so a qualifier such as dbo survives inside
            // the new SELECT.
            base->name = t.name;
            inner->from.push_back(std::move(base));
            // A clone is needed because the same condition may be given for several references,
            // and each place in the tree owns its nodes.
            inner->where = c.m_expr->clone();
            auto derived = std::make_unique<TableRef>();
            derived->kind = TableRef::Derived;
            derived->pos = t.pos;
            // Keeps the name the rest of the statement uses: Orders AS O becomes (SELECT * FROM
            // Orders WHERE ...) AS O, and O.Name still resolves.
            derived->alias = t.exposedName();
            derived->derived = std::move(inner);
            // This destroys the old node that t refers to, so t must not be used after it.
            r = std::move(derived);
            return;
        }
        // What remains is a derived table or a join. Both sides of a join are limited separately,
        // and its ON condition may hold sub-queries of its own.
        if (t.derived)
            select(*t.derived);
        if (t.left)
            ref(t.left);
        if (t.right)
            ref(t.right);
        expr(t.on.get());
    }

private:
    const TableLimit& m_limit;
};
}  // namespace detail

namespace {

// Whether an expression holds a sub-query.
bool hasSubquery(const Expr* root)
{
    // Uses a stack of its own like Restrictor::expr, for the same deep chains. A null root is
    // allowed and gives false.
    std::vector<const Expr*> pending{root};
    while (!pending.empty()) {
        const Expr* e = pending.back();
        pending.pop_back();
        if (!e)
            continue;
        if (e->sub)
            return true;
        for (const ExprPtr& a : e->args)
            pending.push_back(a.get());
    }
    return false;
}

}  // namespace

void Statement::restrictTables(const TableLimit& limit)
{
    // Detaching comes first, since the nodes are exchanged in place and other copies of the
    // statement must keep theirs.
    detach();
    Restrictor r(limit);
    if (m->select)
        r.select(*m->select);
    for (auto& row : m->rows)
        for (ExprPtr& e : row)
            r.expr(e.get());
    for (TableRefPtr& t : m->from)
        r.ref(t);
    for (Assignment& a : m->sets)
        r.expr(a.value.get());
    r.expr(m->where.get());
}

void Statement::restrictTable(const QString& table, const Condition& condition)
{
    detach();
    if (condition.isEmpty())
        return;
    // The references are limited before the condition joins the WHERE below. In the other order, a
    // sub-query of the condition that reads the same table would be limited as well.
    restrictTables([&](const QString& name) {
        return name.compare(table, Qt::CaseInsensitive) == 0 ? condition : Condition();
    });
    // The table being written is not a reference, so UPDATE and DELETE need the condition in their
    // own WHERE. An INSERT or a definition of that table has no WHERE to take it and is refused.
    const bool target = !m->table.isEmpty() && m->table.last().compare(table, Qt::CaseInsensitive) == 0;
    if (target && (m->kind == StatementKind::Update || m->kind == StatementKind::Delete))
        m->where = andExpr(std::move(m->where), condition.m_expr->clone());
    else if (target && m->kind != StatementKind::Select && m->kind != StatementKind::SelectInto)
        apiFail(err::NotSupported, QStringLiteral("Rows of \"%1\" cannot be limited in this statement").arg(table));
}

void Condition::restrictTables(const TableLimit& limit)
{
    // Without a sub-query the condition reads no table, so the shared tree can stay without a
    // copy. This also covers the empty condition.
    if (!hasSubquery(m_expr.get()))
        return;
    ExprPtr copy = m_expr->clone();
    Restrictor(limit).expr(copy.get());
    m_expr = std::shared_ptr<const Expr>(std::move(copy));
}

void OrderBy::restrictTables(const TableLimit& limit)
{
    if (!m_items)
        return;
    // The items are copied only when at least one term holds a sub-query; otherwise the shared
    // list stays.
    bool any = false;
    for (const OrderItem& o : *m_items)
        any = any || hasSubquery(o.expr.get());
    if (!any)
        return;
    auto copy = std::make_shared<std::vector<OrderItem>>();
    Restrictor r(limit);
    for (const OrderItem& o : *m_items) {
        copy->push_back(o.clone());
        r.expr(copy->back().expr.get());
    }
    m_items = std::move(copy);
}

void Statement::setOrderBy(const OrderBy& order)
{
    detach();
    if (m->kind != StatementKind::Select)
        apiFail(err::NotSupported, QStringLiteral("An order can be set only on a SELECT"));
    // The old order goes in any case, so setting an empty order removes the ORDER BY.
    m->select->orderBy.clear();
    if (order.m_items)
        for (const OrderItem& o : *order.m_items)
            m->select->orderBy.push_back(o.clone());
}

void Statement::setOrderBy(OrderBy&& order)
{
    // An empty order or one whose items are shared has nothing to give away, so the copying
    // overload does the work.
    if (!order.m_items || order.m_items.use_count() > 1) {
        setOrderBy(std::as_const(order));
        return;
    }
    detach();
    if (m->kind != StatementKind::Select)
        apiFail(err::NotSupported, QStringLiteral("An order can be set only on a SELECT"));
    m->select->orderBy = std::move(const_cast<std::vector<OrderItem>&>(*order.m_items));
    // Drops the moved-from vector, leaving the order properly empty.
    order.m_items.reset();
}

void Statement::visitColumns(const std::function<void(QStringList& parts)>& fn)
{
    detach();
    if (m->select)
        walkSelect(*m->select, fn);
    for (auto& row : m->rows)
        for (ExprPtr& e : row)
            walkExpr(e.get(), fn);
    for (TableRefPtr& t : m->from)
        walkTable(*t, fn);
    // The assigned column is visited along with the value, so that a rewriting fn renames both
    // sides of a SET.
    for (Assignment& a : m->sets) {
        walkExpr(a.column.get(), fn);
        walkExpr(a.value.get(), fn);
    }
    walkExpr(m->where.get(), fn);
}

Emitted Statement::toSql(Target target, const Catalog* catalog) const&
{
    if (!m)
        apiFail(err::Syntax, QStringLiteral("The statement is empty"));
    return emitStatement(*m, target, catalog);
}

Emitted Statement::toSql(Target target, const Catalog* catalog) &&
{
    if (!m)
        apiFail(err::Syntax, QStringLiteral("The statement is empty"));
    // A tree shared with another statement must not be analysed in place, so it is emitted through
    // the path for const trees.
    if (m.use_count() > 1)
        return emitStatement(*m, target, catalog);
    // Moving the tree into a local empties the statement even when the emission throws, and keeps
    // the tree alive until the text is made.
    const std::shared_ptr<StatementNode> node = std::move(m);
    return emitStatementInPlace(*node, target, catalog);
}

Definition Statement::definition(Target target) const
{
    if (!m)
        apiFail(err::Syntax, QStringLiteral("The statement is empty"));
    const StatementNode& st = *m;
    // The kinds are refused before anything is emitted, so another statement gets this message and
    // not one from the emitter.
    switch (st.kind) {
    case StatementKind::CreateTable:
    case StatementKind::AlterTable:
    case StatementKind::DropTable:
    case StatementKind::CreateIndex:
    case StatementKind::DropIndex: break;
    default: apiFail(err::NotSupported, QStringLiteral("Not a definition of a table or an index"));
    }
    // The checks of the text (counters, keys, what the target cannot alter).
    (void)emitStatement(st, target, nullptr);
    // The text made above was needed for its checks alone. This emitter serves to spell the column
    // types for the target.
    const std::unique_ptr<Emitter> emitter = makeEmitter(target);
    Definition d;
    d.kind = st.kind;
    d.table = st.table.isEmpty() ? QString() : st.table.last();
    switch (st.alter) {
    case StatementNode::AlterAction::Add: d.alter = Definition::Alter::Add; break;
    case StatementNode::AlterAction::AlterColumn: d.alter = Definition::Alter::AlterColumn; break;
    case StatementNode::AlterAction::DropColumn: d.alter = Definition::Alter::DropColumn; break;
    }
    d.primaryKey = st.primaryKey;
    for (const ColumnDef& c : st.columns) {
        DefinitionColumn out;
        out.name = c.name;
        const bool counter = c.type.kind == ColumnType::Counter;
        out.type = emitter->columnType(c.type);
        const bool boolean = c.type.kind == ColumnType::Boolean;
        // Yes/No fields are never Null and default to False, as in Jet.
        out.notNull = c.notNull || (boolean && !c.explicitNull);
        // A key column is unique by being the key, so a separate unique constraint would be
        // redundant.
        out.unique = c.unique && !c.primaryKey;
        // A key declared on the column is merged with one declared for the table, and the test for
        // the name keeps it from being listed twice. Altering a table does not change the key
        // here.
        if (counter || c.primaryKey)
            if (!d.primaryKey.contains(c.name, Qt::CaseInsensitive) && st.kind == StatementKind::CreateTable)
                d.primaryKey.prepend(c.name);
        if (c.defaultValue) {
            const Expr& e = *c.defaultValue;
            // A call that is not Now is taken as Today; this relies on the preceding checks
            // letting no other function through as a default.
            if (e.kind == ExprKind::Call) {
                out.defaultKind = e.fn == Fn::Now ? DefinitionColumn::Default::Now : DefinitionColumn::Default::Today;
            } else if (e.value.isNull()) {
                out.defaultKind = DefinitionColumn::Default::Null;
            } else {
                out.defaultKind = DefinitionColumn::Default::Value;
                out.defaultValue = e.value;
            }
        } else if (boolean && !c.explicitNull) {
            // The column is NOT NULL, so a row that leaves it out needs a value, and False
            // supplies it.
            out.defaultKind = DefinitionColumn::Default::Value;
            out.defaultValue = Variant(false);
        }
        d.columns.push_back(std::move(out));
    }
    // A key given by a counter stands alone (the text's checks refused others).
    for (const ColumnDef& c : st.columns)
        if (c.type.kind == ColumnType::Counter && st.kind == StatementKind::CreateTable)
            d.primaryKey = QStringList{c.name};
    d.dropColumns = st.dropColumns;
    // Jet and SQL Server keep index names per table, while SQLite and PostgreSQL share them across
    // a schema. The table name in front keeps them apart: an index ByDate on Orders becomes
    // Orders_ByDate.
    if (st.kind == StatementKind::CreateIndex || st.kind == StatementKind::DropIndex)
        d.index = d.table + u'_' + st.indexName;
    d.unique = st.unique;
    // The two lists run in parallel: descending[i] belongs to indexColumns[i], so they must grow
    // together.
    for (const IndexColumn& c : st.indexColumns) {
        d.indexColumns << c.name;
        d.descending.push_back(c.desc);
    }
    return d;
}

}  // namespace qel::sql
