// Analysis (names, catalogue checks, value types, literal conversion) and the
// emitters for SQLite and PostgreSQL.
#include "components/sql/ast.h"
#include "components/sql/runtime.h"

#include "platform/error.h"

#include <QtCore/QHash>

#include <cmath>
#include <unordered_map>

namespace qel::sql::detail {

namespace {

[[noreturn]] void translateFail(int32_t number, const QString& message, int pos = -1)
{
    QString text = message;
    if (pos >= 0)
        text += QStringLiteral(" (position %1)").arg(pos + 1);
    throw qel::Error(number, QStringLiteral("qel::sql"), text);
}

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool isNumeric(ValueType t)
{
    return t == ValueType::Integer || t == ValueType::Currency || t == ValueType::Double;
}

bool isComparison(Op op)
{
    return op == Op::Eq || op == Op::Ne || op == Op::Lt || op == Op::Le || op == Op::Gt || op == Op::Ge;
}

ValueType widen(ValueType a, ValueType b)
{
    if (a == b)
        return a;
    if (isNumeric(a) && isNumeric(b))
        return (a == ValueType::Double || b == ValueType::Double) ? ValueType::Double : ValueType::Currency;
    return ValueType::Unknown;
}

ValueType literalType(const Variant& v)
{
    switch (v.kind()) {
    case Variant::Kind::Boolean: return ValueType::Boolean;
    case Variant::Kind::Byte:
    case Variant::Kind::Integer:
    case Variant::Kind::Long: return ValueType::Integer;
    case Variant::Kind::Single:
    case Variant::Kind::Double: return ValueType::Double;
    case Variant::Kind::Currency: return ValueType::Currency;
    case Variant::Kind::Date: return ValueType::Date;
    case Variant::Kind::String: return ValueType::Text;
    case Variant::Kind::ByteArray: return ValueType::Binary;
    default: return ValueType::Unknown;
    }
}

// The type of a op b for the operators that are no comparison.
ValueType binaryType(Op op, ValueType a, ValueType b, bool tsql)
{
    const ValueType ta = a == ValueType::Boolean ? ValueType::Integer : a;
    const ValueType tb = b == ValueType::Boolean ? ValueType::Integer : b;
    switch (op) {
    case Op::And:
    case Op::Or:
    case Op::Xor:
    case Op::Like:
    case Op::NotLike: return ValueType::Boolean;
    case Op::Concat: return ValueType::Text;
    case Op::IntDiv:
    case Op::Mod: return ValueType::Integer;
    case Op::Add:
        if ((ta == ValueType::Text && (tb == ValueType::Text || tb == ValueType::Unknown))
            || (tb == ValueType::Text && ta == ValueType::Unknown))
            return ValueType::Text;
        if (ta == ValueType::Date || tb == ValueType::Date)
            return ValueType::Date;
        break;
    case Op::Sub:
        if (ta == ValueType::Date && tb == ValueType::Date)
            return ValueType::Double;
        if (ta == ValueType::Date)
            return ValueType::Date;
        break;
    case Op::Div:
        return tsql && ta == ValueType::Integer && tb == ValueType::Integer ? ValueType::Integer : ValueType::Double;
    default: break;
    }
    if (isNumeric(ta) && isNumeric(tb))
        return ta == tb ? ta : widen(ta, tb);
    return ValueType::Unknown;
}

// Two expressions written alike (GROUP BY and ORDER BY against select items).
bool sameExpr(const Expr* a, const Expr* b)
{
    if (!a || !b)
        return a == b;
    if (a->kind != b->kind || a->op != b->op || a->fn != b->fn || a->interval != b->interval
        || a->negated != b->negated || a->distinct != b->distinct || a->args.size() != b->args.size()
        || a->sub || b->sub)
        return false;
    if (a->kind == ExprKind::Literal || a->kind == ExprKind::Cast) {
        if (a->value.kind() != b->value.kind())
            return false;
        if (!a->value.isNull() && !Variant::equals(a->value, b->value))
            return false;
    }
    if (a->kind == ExprKind::Column || a->kind == ExprKind::Star) {
        if (a->parts.size() != b->parts.size())
            return false;
        for (qsizetype i = 0; i < a->parts.size(); ++i)
            if (!sameName(a->parts[i], b->parts[i]))
                return false;
    }
    if (a->kind == ExprKind::Cast && !(a->castType == b->castType))
        return false;
    for (std::size_t i = 0; i < a->args.size(); ++i)
        if (!sameExpr(a->args[i].get(), b->args[i].get()))
            return false;
    return true;
}

bool containsLiteral(const Expr* e)
{
    if (!e)
        return false;
    if (e->kind == ExprKind::Literal && !e->nullLiteral)
        return true;
    for (const ExprPtr& a : e->args)
        if (containsLiteral(a.get()))
            return true;
    return false;
}

// The most terms of a chain written one after the other (see
// Emitter::logicalChain); longer AND and OR chains also fold their terms
// into lists (Analyzer::foldIntoLists).
constexpr std::size_t kGroup = 64;
// The most terms a text may join with AND and OR.
constexpr std::size_t kMaxTerms = 10000;

// ================================================================ analysis

enum class Lookup : uint8_t { Found, NotFound, Maybe };

struct Source {
    QString exposed;        // alias, or the table's name
    QStringList nameParts;  // Table: as written
    QString table;          // Table: the catalogue's spelling (or as written)
    bool aliased = false;
    const Select* derived = nullptr;
};

struct Scope {
    const Scope* parent = nullptr;
    std::vector<Source> sources;
};

class Analyzer {
public:
    explicit Analyzer(const Catalog* catalog) : m_catalog(catalog) {}

    void statement(StatementNode& st)
    {
        switch (st.kind) {
        case StatementKind::Select:
        case StatementKind::SelectInto: select(*st.select, nullptr); break;
        case StatementKind::Insert: insert(st); break;
        case StatementKind::Update:
        case StatementKind::Delete: updateOrDelete(st); break;
        case StatementKind::CreateTable:
            for (ColumnDef& c : st.columns)
                columnDefault(c);
            break;
        case StatementKind::AlterTable:
            checkTable(st.table, st.tablePos);
            for (ColumnDef& c : st.columns)
                columnDefault(c);
            if (st.alter == StatementNode::AlterAction::DropColumn)
                for (const QString& c : st.dropColumns)
                    checkColumnOf(st.table, c, st.tablePos);
            break;
        case StatementKind::CreateIndex:
            checkTable(st.table, st.tablePos);
            for (IndexColumn& c : st.indexColumns)
                c.name = checkColumnOf(st.table, c.name, st.tablePos);
            break;
        case StatementKind::DropTable:
        case StatementKind::DropIndex:
        case StatementKind::Truncate:
        case StatementKind::NoOp: checkTable(st.table, st.tablePos); break;
        }
    }

    void condition(Expr& e, const QString& table)
    {
        Scope scope;
        if (!table.isEmpty())
            scope.sources.push_back(tableSource(QStringList{table}, QString(), 0));
        expr(e, scope);
    }

    void order(std::vector<OrderItem>& items, const QString& table)
    {
        Scope scope;
        if (!table.isEmpty())
            scope.sources.push_back(tableSource(QStringList{table}, QString(), 0));
        for (OrderItem& o : items)
            expr(*o.expr, scope);
    }

    // The result columns of an analysed SELECT: "*" expanded where known.
    std::vector<ResultColumn> resultColumns(const Select& s) const
    {
        std::vector<ResultColumn> out;
        for (const SelectItem& item : s.items) {
            if (item.expr->kind == ExprKind::Star) {
                const auto it = m_scopes.find(&s);
                if (it == m_scopes.end())
                    continue;
                for (const Source& src : it->second.sources) {
                    if (!item.expr->parts.isEmpty() && !sameName(src.exposed, item.expr->parts.front()))
                        continue;
                    expandSource(src, out);
                }
                continue;
            }
            ResultColumn c;
            c.type = item.expr->type;
            c.name = item.alias.isEmpty() ? item.expr->parts.value(item.expr->parts.size() - 1) : item.alias;
            out.push_back(c);
        }
        return out;
    }

private:
    // ------------------------------------------------------------ tables

    std::optional<QString> checkTable(const QStringList& name, int pos)
    {
        if (!m_catalog)
            return std::nullopt;
        const std::optional<QString> t = m_catalog->tableName(name.last());
        if (!t)
            translateFail(err::UnknownTable, QStringLiteral("Unknown table \"%1\"").arg(joinedName(name)), pos);
        return t;
    }

    QString checkColumnOf(const QStringList& table, const QString& column, int pos)
    {
        if (!m_catalog)
            return column;
        const QString t = checkTable(table, pos).value_or(table.last());
        const std::optional<Column> c = m_catalog->column(t, column);
        if (!c)
            translateFail(err::UnknownColumn, QStringLiteral("Unknown column \"%1\" in table \"%2\"").arg(column, t), pos);
        return c->name;
    }

    Source tableSource(const QStringList& name, const QString& alias, int pos)
    {
        Source s;
        s.nameParts = name;
        s.table = checkTable(name, pos).value_or(name.last());
        s.aliased = !alias.isEmpty();
        s.exposed = alias.isEmpty() ? s.table : alias;
        return s;
    }

    void expandSource(const Source& src, std::vector<ResultColumn>& out) const
    {
        if (src.derived) {
            std::vector<ResultColumn> inner = resultColumns(*src.derived);
            out.insert(out.end(), inner.begin(), inner.end());
        } else if (m_catalog) {
            for (const Column& c : m_catalog->columns(src.table))
                out.push_back(ResultColumn{c.name, valueTypeOf(c.type)});
        }
    }

    // ------------------------------------------------------------ statements

    void insert(StatementNode& st)
    {
        const std::optional<QString> table = checkTable(st.table, st.tablePos);
        std::vector<ValueType> types;
        for (QString& c : st.insertColumns) {
            c = checkColumnOf(st.table, c, st.tablePos);
            types.push_back(columnType(table, c));
        }
        Scope none;
        for (auto& row : st.rows) {
            for (std::size_t i = 0; i < row.size(); ++i) {
                expr(*row[i], none);
                if (i < types.size())
                    coerce(*row[i], types[i]);
            }
        }
        if (st.select) {
            select(*st.select, nullptr);
            if (!st.insertColumns.isEmpty()) {
                bool star = false;
                for (const SelectItem& item : st.select->items)
                    star = star || item.expr->kind == ExprKind::Star;
                if (!star && st.select->items.size() != std::size_t(st.insertColumns.size()))
                    translateFail(err::Syntax, QStringLiteral("The number of values differs from the number of columns"),
                                  st.select->pos);
            }
        }
    }

    ValueType columnType(const std::optional<QString>& table, const QString& column) const
    {
        if (!m_catalog || !table)
            return ValueType::Unknown;
        const std::optional<Column> c = m_catalog->column(*table, column);
        return c ? valueTypeOf(c->type) : ValueType::Unknown;
    }

    void updateOrDelete(StatementNode& st)
    {
        Scope scope;
        Source target = tableSource(st.table, st.alias, st.tablePos);
        if (m_catalog)
            st.table.last() = target.table;
        scope.sources.push_back(target);
        for (TableRefPtr& t : st.from)
            tableRef(*t, scope, nullptr);
        for (Assignment& a : st.sets) {
            QStringList& parts = a.column->parts;
            if (parts.size() == 2 && !sameName(parts.front(), target.exposed)
                && !(sameName(parts.front(), target.table) && !target.aliased))
                translateFail(err::NotSupported,
                              QStringLiteral("Only columns of the table \"%1\" can be set").arg(target.table),
                              a.column->pos);
            const QString name = parts.last();
            parts = QStringList{checkColumnOf(QStringList{target.table}, name, a.column->pos)};
            const ValueType t = columnType(m_catalog ? std::optional<QString>(target.table) : std::nullopt, parts.last());
            a.column->type = t;
            a.column->plainColumn = true;
            expr(*a.value, scope);
            coerce(*a.value, t);
        }
        if (st.where)
            expr(*st.where, scope);
    }

    void columnDefault(ColumnDef& c)
    {
        if (c.defaultValue) {
            Scope none;
            expr(*c.defaultValue, none);
            coerce(*c.defaultValue, valueTypeOf(c.type));
        }
    }

    // ------------------------------------------------------------ SELECT

    // expandStars: "*" of a select list becomes the catalogue's column list
    // (not in EXISTS, where no value leaves the database).
    void select(Select& s, const Scope* outer, bool expandStars = true)
    {
        selectCore(s, outer, expandStars);
        for (auto& [op, member] : s.compound) {
            selectCore(*member, outer, expandStars);
            if (member->items.size() != s.items.size()) {
                bool star = false;
                for (const SelectItem& i : member->items)
                    star = star || i.expr->kind == ExprKind::Star;
                for (const SelectItem& i : s.items)
                    star = star || i.expr->kind == ExprKind::Star;
                if (!star)
                    translateFail(err::Syntax, QStringLiteral("The members of a UNION have different numbers of columns"),
                                  member->pos);
            }
        }
        // Item types of a compound: the widest of the members.
        for (auto& [op, member] : s.compound)
            for (std::size_t i = 0; i < s.items.size() && i < member->items.size(); ++i) {
                Expr& a = *s.items[i].expr;
                const Expr& b = *member->items[i].expr;
                if (a.kind == ExprKind::Star || b.kind == ExprKind::Star)
                    continue;
                if (a.nullLiteral)
                    a.type = b.type;
                else if (!b.nullLiteral)
                    a.type = widen(a.type, b.type);
            }
        // ORDER BY sees the columns of the (first) select and its aliases,
        // not the names of an outer query (ordering by those is meaningless).
        Scope scope = m_scopes.at(&s);
        scope.parent = nullptr;
        for (OrderItem& o : s.orderBy) {
            Expr& e = *o.expr;
            if (e.kind == ExprKind::Literal && e.value.kind() == Variant::Kind::Long) {
                const int n = e.value.toLong();
                if (n < 1 || std::size_t(n) > s.items.size())
                    translateFail(err::Syntax, QStringLiteral("ORDER BY position out of range"), e.pos);
                e.slot = n - 1;
                e.type = s.items[std::size_t(n - 1)].expr->type;
                continue;
            }
            if (e.kind == ExprKind::Column && e.parts.size() == 1) {
                bool found = false;
                for (std::size_t i = 0; i < s.items.size() && !found; ++i)
                    if (sameName(s.items[i].alias, e.parts.front())) {
                        e.slot = int(i);
                        e.type = s.items[i].expr->type;
                        found = true;
                    }
                if (found)
                    continue;
                if (!s.compound.empty()) {
                    // A compound orders by its output names.
                    for (std::size_t i = 0; i < s.items.size() && !found; ++i) {
                        const Expr& item = *s.items[i].expr;
                        if (item.kind == ExprKind::Column && sameName(item.parts.last(), e.parts.front())) {
                            e.slot = int(i);
                            e.type = item.type;
                            found = true;
                        }
                    }
                    if (found)
                        continue;
                }
            }
            expr(e, scope);
            for (std::size_t i = 0; i < s.items.size(); ++i)
                if (sameExpr(&e, s.items[i].expr.get())) {
                    e.slot = int(i);
                    break;
                }
        }
    }

    void selectCore(Select& s, const Scope* outer, bool expandStars)
    {
        Scope& scope = m_scopes[&s];
        scope.parent = outer;
        for (TableRefPtr& t : s.from)
            tableRef(*t, scope, outer);
        for (SelectItem& item : s.items) {
            if (item.expr->kind == ExprKind::Star) {
                if (!item.expr->parts.isEmpty()) {
                    bool found = false;
                    for (const Source& src : scope.sources)
                        if (sameName(src.exposed, item.expr->parts.front())) {
                            found = true;
                            item.expr->parts.front() = src.exposed;
                        }
                    if (!found && m_catalog)
                        translateFail(err::UnknownColumn,
                                      QStringLiteral("Unknown table or alias \"%1\"").arg(item.expr->parts.front()),
                                      item.expr->pos);
                }
                if (expandStars)
                    expandStar(*item.expr, scope);
                continue;
            }
            expr(*item.expr, scope);
        }
        // Unnamed expressions get Jet's names, so every target names them alike.
        int exprNo = 0;
        for (SelectItem& item : s.items)
            if (item.alias.isEmpty() && item.expr->kind != ExprKind::Column && item.expr->kind != ExprKind::Star)
                item.alias = QStringLiteral("Expr%1").arg(1000 + exprNo++);
        if (s.where)
            expr(*s.where, scope);
        for (ExprPtr& g : s.groupBy) {
            expr(*g, scope);
            for (std::size_t i = 0; i < s.items.size(); ++i)
                if (sameExpr(g.get(), s.items[i].expr.get())) {
                    g->slot = int(i);
                    break;
                }
        }
        if (s.having)
            expr(*s.having, scope);
    }

    // The columns a "*" stands for, when the catalogue knows every table it
    // covers; a table's secret columns then never leave through a star.
    void expandStar(const Expr& star, const Scope& scope)
    {
        if (!m_catalog)
            return;
        std::vector<std::pair<QString, QString>> columns;
        for (const Source& src : scope.sources) {
            if (!star.parts.isEmpty() && !sameName(src.exposed, star.parts.front()))
                continue;
            if (src.derived)
                return;   // a derived table's own list is explicit already
            for (const Column& c : m_catalog->columns(src.table))
                columns.emplace_back(src.exposed, c.name);
        }
        if (!columns.empty())
            m_stars[&star] = std::move(columns);
    }

public:
    const std::vector<std::pair<QString, QString>>* starColumns(const Expr* star) const
    {
        const auto it = m_stars.find(star);
        return it == m_stars.end() ? nullptr : &it->second;
    }

private:
    void tableRef(TableRef& t, Scope& scope, const Scope* outer)
    {
        switch (t.kind) {
        case TableRef::Table: {
            Source src = tableSource(t.name, t.alias, t.pos);
            t.canonical = src.table;
            for (const Source& other : scope.sources)
                if (sameName(other.exposed, src.exposed))
                    translateFail(err::Syntax, QStringLiteral("The name \"%1\" is used twice in FROM").arg(src.exposed),
                                  t.pos);
            scope.sources.push_back(std::move(src));
            return;
        }
        case TableRef::Derived: {
            // A derived table sees the outer query's names, not its siblings'.
            select(*t.derived, outer);
            Source src;
            src.exposed = t.alias;
            src.aliased = true;
            src.derived = t.derived.get();
            scope.sources.push_back(std::move(src));
            return;
        }
        case TableRef::Join: {
            tableRef(*t.left, scope, outer);
            tableRef(*t.right, scope, outer);
            if (t.on) {
                Scope onScope;
                onScope.parent = scope.parent;
                onScope.sources = scope.sources;
                expr(*t.on, onScope);
            }
            return;
        }
        }
    }

    // ------------------------------------------------------------ names

    Lookup lookupInSource(const Source& src, const QString& name, ValueType& type, QString& canonical) const
    {
        if (src.derived)
            return lookupOutput(*src.derived, name, type, canonical);
        if (!m_catalog)
            return Lookup::Maybe;
        const std::optional<Column> c = m_catalog->column(src.table, name);
        if (!c)
            return Lookup::NotFound;
        type = valueTypeOf(c->type);
        canonical = c->name;
        return Lookup::Found;
    }

    Lookup lookupOutput(const Select& s, const QString& name, ValueType& type, QString& canonical) const
    {
        Lookup result = Lookup::NotFound;
        for (const SelectItem& item : s.items) {
            if (item.expr->kind == ExprKind::Star) {
                const auto it = m_scopes.find(&s);
                if (it == m_scopes.end())
                    continue;
                for (const Source& src : it->second.sources) {
                    if (!item.expr->parts.isEmpty() && !sameName(src.exposed, item.expr->parts.front()))
                        continue;
                    const Lookup r = lookupInSource(src, name, type, canonical);
                    if (r == Lookup::Found)
                        return r;
                    if (r == Lookup::Maybe)
                        result = Lookup::Maybe;
                }
                continue;
            }
            QString out = item.alias;
            if (out.isEmpty() && item.expr->kind == ExprKind::Column)
                out = item.expr->parts.last();
            if (!out.isEmpty() && sameName(out, name)) {
                type = item.expr->type;
                canonical = out;
                return Lookup::Found;
            }
        }
        return result;
    }

    void column(Expr& e, const Scope& scope)
    {
        QStringList& parts = e.parts;
        const QString name = parts.last();
        ValueType type = ValueType::Unknown;
        QString canonical = name;
        if (parts.size() >= 2) {
            const QString qualifier = parts[parts.size() - 2];
            for (const Scope* sc = &scope; sc; sc = sc->parent) {
                for (const Source& src : sc->sources) {
                    const bool byAlias = sameName(src.exposed, qualifier);
                    const bool byName = !src.aliased && !src.derived && sameName(src.nameParts.last(), qualifier);
                    if (!byAlias && !byName)
                        continue;
                    const Lookup r = lookupInSource(src, name, type, canonical);
                    if (r == Lookup::NotFound)
                        translateFail(err::UnknownColumn,
                                      QStringLiteral("Unknown column \"%1\"").arg(joinedName(parts)), e.pos);
                    // The qualifier as the emitted FROM clause spells it.
                    if (parts.size() != 2)
                        parts = QStringList{src.exposed, name};
                    else if (parts.front() != src.exposed)
                        parts.front() = src.exposed;
                    if (r == Lookup::Found && parts.last() != canonical)
                        parts.last() = canonical;
                    e.type = type;
                    e.plainColumn = true;
                    return;
                }
            }
            if (m_catalog)
                translateFail(err::UnknownColumn, QStringLiteral("Unknown column \"%1\"").arg(joinedName(parts)), e.pos);
            return;
        }
        for (const Scope* sc = &scope; sc; sc = sc->parent) {
            int found = 0;
            int maybe = 0;
            ValueType foundType = ValueType::Unknown;
            QString foundName;
            for (const Source& src : sc->sources) {
                ValueType t = ValueType::Unknown;
                QString c;
                const Lookup r = lookupInSource(src, name, t, c);
                if (r == Lookup::Found) {
                    ++found;
                    foundType = t;
                    foundName = c;
                } else if (r == Lookup::Maybe) {
                    ++maybe;
                }
            }
            if (found > 1 || (found == 1 && maybe > 0))
                translateFail(err::UnknownColumn, QStringLiteral("The column name \"%1\" is ambiguous").arg(name), e.pos);
            if (found == 1) {
                if (parts.front() != foundName)
                    parts.front() = foundName;
                e.type = foundType;
                e.plainColumn = true;
                return;
            }
            if (maybe > 0) {
                e.plainColumn = true;
                return;
            }
        }
        if (m_catalog)
            translateFail(err::UnknownColumn, QStringLiteral("Unknown column \"%1\"").arg(name), e.pos);
        e.plainColumn = true;
    }

    // ------------------------------------------------------------ expressions

    void expr(Expr& e, const Scope& scope)
    {
        for (ExprPtr& a : e.args)
            if (a)
                expr(*a, scope);
        if (e.sub)
            select(*e.sub, &scope, e.kind != ExprKind::Exists);
        numbersOfTruths(e);
        switch (e.kind) {
        case ExprKind::Literal:
            e.nullLiteral = e.value.isNull();
            e.type = literalType(e.value);
            return;
        case ExprKind::Column: column(e, scope); return;
        case ExprKind::Star: return;
        case ExprKind::Unary:
            if (e.op == Op::Not || e.op == Op::Excl)
                e.type = ValueType::Boolean;
            else
                e.type = e.args[0]->type == ValueType::Boolean ? ValueType::Integer : e.args[0]->type;
            return;
        case ExprKind::Binary: binary(e); return;
        case ExprKind::IsNull:
        case ExprKind::Exists: e.type = ValueType::Boolean; return;
        case ExprKind::Between:
            coerce(*e.args[1], e.args[0]->type);
            coerce(*e.args[2], e.args[0]->type);
            e.type = ValueType::Boolean;
            return;
        case ExprKind::InList:
            for (std::size_t i = 1; i < e.args.size(); ++i)
                coerce(*e.args[i], e.args[0]->type);
            e.type = ValueType::Boolean;
            return;
        case ExprKind::InSelect: {
            if (e.sub->items.size() != 1 || e.sub->items[0].expr->kind == ExprKind::Star)
                if (!(e.sub->items.size() == 1 && !m_catalog))
                    translateFail(err::Syntax, QStringLiteral("IN needs a sub-query of one column"), e.sub->pos);
            e.type = ValueType::Boolean;
            return;
        }
        case ExprKind::Subquery:
            if (e.sub->items.size() != 1)
                translateFail(err::Syntax, QStringLiteral("A sub-query used as a value needs one column"), e.sub->pos);
            e.type = e.sub->items[0].expr->type;
            return;
        case ExprKind::Call: call(e); return;
        case ExprKind::Case: {
            // args: operand, (when, then)..., else
            Expr* operand = e.args[0].get();
            ValueType t = ValueType::Unknown;
            bool first = true;
            const std::size_t n = e.args.size();
            for (std::size_t i = 1; i + 1 < n; i += 2) {
                if (operand)
                    coerce(*e.args[i], operand->type);
                mergeInto(t, first, *e.args[i + 1]);
            }
            if (e.args[n - 1])
                mergeInto(t, first, *e.args[n - 1]);
            e.type = t;
            return;
        }
        case ExprKind::Cast:
            e.type = valueTypeOf(e.castType);
            if (e.value.isNumericKind() && e.type == ValueType::Text && e.args[0]->type != ValueType::Text
                && e.args[0]->type != ValueType::Date && e.args[0]->type != ValueType::Unknown)
                translateFail(err::NotSupported, QStringLiteral("A CONVERT style is for dates only"), e.pos);
            return;
        }
    }

    // A Yes/No operand where the node takes a number counts as -1 (Jet) or
    // 1 (T-SQL bit) for True: a literal becomes that number, anything else
    // goes through an Op::Number node, which each target writes its way.
    static void numbersOfTruths(Expr& e)
    {
        for (std::size_t i = 0; i < e.args.size(); ++i) {
            ExprPtr& a = e.args[i];
            if (!a || a->type != ValueType::Boolean || !takesNumber(e.kind, e.op, e.fn, e.castType, e.tsql, i))
                continue;
            if (a->kind == ExprKind::Literal) {
                a->value = numberOfTruth(a->value, e.tsql);
                a->type = ValueType::Integer;
                continue;
            }
            auto n = std::make_unique<Expr>();
            n->kind = ExprKind::Unary;
            n->op = Op::Number;
            n->tsql = e.tsql;
            n->pos = a->pos;
            n->type = ValueType::Integer;
            n->args.push_back(std::move(a));
            a = std::move(n);
        }
    }

    static void mergeInto(ValueType& t, bool& first, const Expr& branch)
    {
        if (branch.nullLiteral)
            return;
        t = first ? branch.type : widen(t, branch.type);
        first = false;
    }

    void binary(Expr& e)
    {
        if (isComparison(e.op)) {
            Expr& a = *e.args[0];
            Expr& b = *e.args[1];
            if (a.kind == ExprKind::Literal && b.kind != ExprKind::Literal)
                coerce(a, b.type);
            else if (b.kind == ExprKind::Literal && a.kind != ExprKind::Literal)
                coerce(b, a.type);
            e.type = ValueType::Boolean;
            return;
        }
        // A chain (a + b + c) takes its type from the left, one operand at a time.
        ValueType t = e.args[0]->type;
        for (std::size_t i = 1; i < e.args.size(); ++i)
            t = binaryType(e.op, t, e.args[i]->type, e.tsql);
        e.type = t;
        if (e.op != Op::Or && e.op != Op::And)
            return;
        if (e.args.size() > kGroup)
            foldIntoLists(e);
        // SQLite takes time that grows with the square of the number of
        // terms it tests one by one: a text of more terms is refused.
        const bool chain = e.kind == ExprKind::Binary && (e.op == Op::Or || e.op == Op::And);
        m_terms += chain ? e.args.size() : 1;
        if (m_terms > kMaxTerms)
            translateFail(err::NotSupported,
                          QStringLiteral("The text joins more than %1 terms with AND or OR (a list of values of one column, "
                                         "such as ID = 1 OR ID = 2 ..., counts as one term)")
                              .arg(kMaxTerms),
                          e.pos);
    }

    // A long chain of "column = value" terms (OR) or "column <> value" terms
    // (AND): the terms of one column become one IN (NOT IN) list, which the
    // databases look up at once; tested term by term, SQLite takes time
    // that grows with the square of the number of terms. Both forms mean
    // the same, Nulls included.
    static void foldIntoLists(Expr& e)
    {
        const Op wanted = e.op == Op::Or ? Op::Eq : Op::Ne;
        std::vector<ExprPtr> lists;
        std::vector<ExprPtr> others;
        for (ExprPtr& term : e.args) {
            if (term->kind == ExprKind::Binary && term->op == wanted) {
                ExprPtr* column = &term->args[0];
                ExprPtr* value = &term->args[1];
                if ((*column)->kind == ExprKind::Literal)
                    std::swap(column, value);
                if ((*column)->kind == ExprKind::Column && (*column)->plainColumn && (*value)->kind == ExprKind::Literal) {
                    auto list = std::find_if(lists.begin(), lists.end(),
                                             [&](const ExprPtr& l) { return sameExpr(l->args[0].get(), column->get()); });
                    if (list == lists.end()) {
                        auto in = std::make_unique<Expr>();
                        in->kind = ExprKind::InList;
                        in->pos = term->pos;
                        in->negated = wanted == Op::Ne;
                        in->type = ValueType::Boolean;
                        in->args.push_back(std::move(*column));
                        lists.push_back(std::move(in));
                        list = lists.end() - 1;
                    }
                    (*list)->args.push_back(std::move(*value));
                    continue;
                }
            }
            others.push_back(std::move(term));
        }
        for (ExprPtr& list : lists) {
            if (list->args.size() == 2) {   // one value: the term as it was
                list->kind = ExprKind::Binary;
                list->op = wanted;
                list->negated = false;
            }
        }
        for (ExprPtr& other : others)
            lists.push_back(std::move(other));
        e.args = std::move(lists);
        if (e.args.size() == 1) {
            ExprPtr only = std::move(e.args.front());
            e = std::move(*only);
        }
    }

    // The arguments of the date functions that take a date: a text literal
    // there is read as a date now (T-SQL's "yyyymmdd" too), so both targets
    // take the same date.
    static std::pair<std::size_t, std::size_t> dateArguments(Fn fn)
    {
        switch (fn) {
        case Fn::Year:
        case Fn::Month:
        case Fn::Day:
        case Fn::Hour:
        case Fn::Minute:
        case Fn::Second:
        case Fn::Weekday:
        case Fn::DatePart:
        case Fn::DateValue:
        case Fn::TimeValue:
        case Fn::EOMonth: return {0, 1};
        case Fn::DateAdd: return {1, 2};
        case Fn::DateDiff: return {0, 2};
        default: return {0, 0};
        }
    }

    void call(Expr& e)
    {
        const auto [firstDate, endDate] = dateArguments(e.fn);
        for (std::size_t i = firstDate; i < endDate && i < e.args.size(); ++i)
            if (e.args[i]->kind == ExprKind::Literal && e.args[i]->value.kind() == Variant::Kind::String)
                coerce(*e.args[i], ValueType::Date);
        auto argType = [&](std::size_t i) { return i < e.args.size() && e.args[i] ? e.args[i]->type : ValueType::Unknown; };
        switch (e.fn) {
        case Fn::IIf: {
            ValueType t = ValueType::Unknown;
            bool first = true;
            mergeInto(t, first, *e.args[1]);
            mergeInto(t, first, *e.args[2]);
            e.type = t;
            return;
        }
        case Fn::Nz: e.type = argType(0); return;
        case Fn::Coalesce: {
            ValueType t = ValueType::Unknown;
            bool first = true;
            for (const ExprPtr& a : e.args)
                mergeInto(t, first, *a);
            e.type = t;
            return;
        }
        case Fn::IsNullFn:
        case Fn::CBool: e.type = ValueType::Boolean; return;
        case Fn::CStr:
        case Fn::Format:
        case Fn::Left:
        case Fn::Right:
        case Fn::Mid:
        case Fn::UCase:
        case Fn::LCase:
        case Fn::Trim:
        case Fn::LTrim:
        case Fn::RTrim:
        case Fn::Replace: e.type = ValueType::Text; return;
        case Fn::CLng:
        case Fn::CInt:
        case Fn::Year:
        case Fn::Month:
        case Fn::Day:
        case Fn::Hour:
        case Fn::Minute:
        case Fn::Second:
        case Fn::Weekday:
        case Fn::DatePart:
        case Fn::DateDiff:
        case Fn::Len:
        case Fn::LenTrim:
        case Fn::InStr:
        case Fn::Count: e.type = ValueType::Integer; return;
        case Fn::CDbl:
        case Fn::Val:
        case Fn::Avg: e.type = ValueType::Double; return;
        case Fn::CCur: e.type = ValueType::Currency; return;
        case Fn::CDate:
        case Fn::DateAdd:
        case Fn::DateSerial:
        case Fn::DateValue:
        case Fn::TimeValue:
        case Fn::EOMonth:
        case Fn::Now:
        case Fn::Date: e.type = ValueType::Date; return;
        case Fn::IsNumeric: e.type = e.intResult ? ValueType::Integer : ValueType::Boolean; return;
        case Fn::Abs:
        case Fn::Int:
        case Fn::Fix:
        case Fn::Round:
        case Fn::RoundAway:
        case Fn::Sum:
            e.type = argType(0) == ValueType::Boolean ? ValueType::Integer : argType(0);
            return;
        case Fn::Min:
        case Fn::Max: e.type = argType(0); return;
        }
    }

    // A literal compared with or stored into a value of a known type takes
    // that type, so that both targets compare alike (Jet converts too).
    void coerce(Expr& lit, ValueType to)
    {
        if (lit.kind != ExprKind::Literal || lit.nullLiteral || to == ValueType::Unknown || lit.type == to)
            return;
        const Variant& v = lit.value;
        try {
            switch (to) {
            case ValueType::Date:
                if (v.kind() == Variant::Kind::String) {
                    // T-SQL's unseparated form yyyymmdd [hh:mm:ss] as well.
                    lit.value = Variant::fromDate(Variant(separatedDateText(v.stringRef())).toDate());
                } else if (v.isNumericKind()) {
                    lit.value = Variant::fromDate(v.toDate());
                } else {
                    return;
                }
                break;
            case ValueType::Boolean:
                if (v.kind() == Variant::Kind::String || v.isNumericKind())
                    lit.value = Variant(v.toBool());
                else
                    return;
                break;
            case ValueType::Integer:
            case ValueType::Currency:
            case ValueType::Double:
                if (v.kind() == Variant::Kind::String) {
                    const double d = v.toDouble();
                    lit.value = (d == std::trunc(d) && std::fabs(d) <= 2147483647.0) ? Variant(int(d)) : Variant(d);
                } else if (v.kind() == Variant::Kind::Boolean) {
                    lit.value = Variant(v.toBool() ? -1 : 0);
                } else if (v.kind() == Variant::Kind::Date) {
                    lit.value = Variant(oleToLinear(v.toDate()));
                } else {
                    return;
                }
                break;
            case ValueType::Text:
                if (v.isNumericKind() || v.kind() == Variant::Kind::Date)
                    lit.value = Variant(textOf(v));
                else
                    return;
                break;
            default: return;
            }
        } catch (const qel::Error&) {
            static const char* const names[] = {"?", "Boolean", "number", "number", "number", "text", "date", "binary"};
            translateFail(err::TypeMismatch,
                          QStringLiteral("Data type mismatch: \"%1\" is no %2").arg(textOf(v), QLatin1String(names[int(to)])),
                          lit.pos);
        }
        lit.type = literalType(lit.value);
    }

    const Catalog* m_catalog;
    std::size_t m_terms = 0;   // of every AND and OR chain so far
    std::unordered_map<const Select*, Scope> m_scopes;   // each select's FROM names
    std::unordered_map<const Expr*, std::vector<std::pair<QString, QString>>> m_stars;
};

// ================================================================ emission

enum Prec : int { POr = 1, PAnd, PNot, PIs, PCmp, PConcat, PAdd, PMul, PUnary, PAtom };

class Emitter {
public:
    explicit Emitter(Target target, const Analyzer* analyzer = nullptr, bool inlineNumbers = false)
        : m_t(target), m_an(analyzer), m_inlineNumbers(inlineNumbers)
    {
        m_out.reserve(512);
    }

    // Nothing bound: literals written as escaped constants (definitions
    // PostgreSQL keeps, such as row-level security policies).
    void bindNothing() { m_inlineLiterals = pg(); }

    Emitted result()
    {
        Emitted e;
        e.target = m_t;
        e.text = m_out;
        e.params = std::move(m_params);
        return e;
    }

    bool pg() const { return m_t == Target::PostgreSQL; }

    // ------------------------------------------------------------ statements

    void statement(const StatementNode& st)
    {
        switch (st.kind) {
        case StatementKind::Select: select(*st.select); break;
        case StatementKind::SelectInto:
            put(QStringLiteral("CREATE TABLE "));
            tableName(st.into);
            put(QStringLiteral(" AS "));
            m_inlineLiterals = pg();
            select(*st.select);
            m_inlineLiterals = false;
            break;
        case StatementKind::Insert: insert(st); break;
        case StatementKind::Update: update(st); break;
        case StatementKind::Delete: remove(st); break;
        case StatementKind::CreateTable: createTable(st); break;
        case StatementKind::AlterTable: alterTable(st); break;
        case StatementKind::DropTable:
            put(QStringLiteral("DROP TABLE "));
            tableName(st.table);
            break;
        case StatementKind::CreateIndex: createIndex(st); break;
        case StatementKind::DropIndex:
            put(QStringLiteral("DROP INDEX "));
            indexName(st);
            break;
        case StatementKind::Truncate:
            put(pg() ? QStringLiteral("TRUNCATE TABLE ") : QStringLiteral("DELETE FROM "));
            tableName(st.table);
            break;
        case StatementKind::NoOp: break;
        }
    }

    void conditionOnly(const Expr& e) { condition(e, POr); }

    void orderOnly(const std::vector<OrderItem>& items)
    {
        bool first = true;
        for (const OrderItem& o : items) {
            if (!first)
                put(QStringLiteral(", "));
            first = false;
            orderItem(o, false);
        }
    }

private:
    void put(const QString& s) { m_out += s; }
    void put(QLatin1String s) { m_out += s; }
    void put(QChar c) { m_out += c; }

    QString quote(const QString& name) const
    {
        QString n = pg() ? name.toLower() : name;
        n.replace(u'"', QStringLiteral("\"\""));
        return u'"' + n + u'"';
    }

    // A quoted identifier written straight into the text (PostgreSQL folds
    // names to lower case, as it does for unquoted ones).
    void ident(const QString& name)
    {
        if (name.contains(u'"')) {
            m_out += quote(name);
            return;
        }
        m_out += u'"';
        if (pg()) {
            bool lower = true;
            for (QChar c : name)
                lower = lower && !c.isUpper();
            m_out += lower ? name : name.toLower();
        } else {
            m_out += name;
        }
        m_out += u'"';
    }

    // [database.][schema.]table: SQLite and PostgreSQL know schema.table.
    void tableName(const QStringList& parts)
    {
        if (parts.size() >= 2) {
            ident(parts.front());
            put(u'.');
        }
        ident(parts.last());
    }

    void indexName(const StatementNode& st)
    {
        if (st.table.size() >= 2) {
            ident(st.table.front());
            put(u'.');
        }
        ident(st.table.last() + u'_' + st.indexName);
    }

    // ------------------------------------------------------------ SELECT

    // inExpression: the sub-query of an expression (a value, IN, EXISTS),
    // where TOP n keeps n rows: a value comes from one row, and SQLite cannot
    // rank the rows of a sub-query that refers to the query around it.
    void select(const Select& s, bool inExpression = false)
    {
        selectCore(s, !s.compound.empty());
        for (const auto& [op, member] : s.compound) {
            put(op == SetOp::UnionAll ? QStringLiteral(" UNION ALL ") : QStringLiteral(" UNION "));
            selectCore(*member, true);
        }
        if (!s.orderBy.empty()) {
            put(QStringLiteral(" ORDER BY "));
            bool first = true;
            for (const OrderItem& o : s.orderBy) {
                if (!first)
                    put(QStringLiteral(", "));
                first = false;
                orderItem(o, !s.compound.empty());
            }
        }
        if (s.top < 0 || !s.compound.empty())
            return;
        if (!s.withTies || s.orderBy.empty() || inExpression)
            put(QStringLiteral(" LIMIT %1").arg(s.top));
        else if (pg())
            put(QStringLiteral(" FETCH FIRST %1 ROWS WITH TIES").arg(s.top));
        else
            tiesLimit(s);
    }

    // SQLite has no WITH TIES: the LIMIT is the number of rows whose rank in
    // the order is at most n, and those are the first rows of that order.
    void tiesLimit(const Select& s)
    {
        put(QStringLiteral(" LIMIT (SELECT count(*) FROM ("));
        if (s.distinct) {
            // The distinct rows are ranked, not the rows before DISTINCT.
            put(QStringLiteral("SELECT RANK() OVER (ORDER BY "));
            windowKeys(s, true);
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
    void windowKeys(const Select& s, bool byColumn)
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

    void selectCore(const Select& s, bool member)
    {
        if (member && s.top >= 0) {
            // A member of a compound with TOP is a derived table of its own.
            put(QStringLiteral("SELECT * FROM ("));
            selectBody(s);
            put(QStringLiteral(" LIMIT %1) AS %2").arg(s.top).arg(quote(QStringLiteral("T%1").arg(++m_derivedNo))));
            return;
        }
        selectBody(s);
    }

    // How tiesLimit reads a select again: with its rank as a further column,
    // or its distinct rows with the columns named qel_c1, qel_c2, ...
    enum class Ranked : uint8_t { No, WithRank, DistinctRows };

    void selectBody(const Select& s, Ranked ranked = Ranked::No)
    {
        put(QStringLiteral("SELECT "));
        if (s.distinct)
            put(QStringLiteral("DISTINCT "));
        int exprNo = 0;
        bool first = true;
        // The rank alone, unless GROUP BY names select items by position.
        const bool items = ranked != Ranked::WithRank || !s.groupBy.empty();
        for (const SelectItem& item : s.items) {
            if (!items)
                break;
            if (!first)
                put(QStringLiteral(", "));
            first = false;
            const Expr& e = *item.expr;
            if (e.kind == ExprKind::Star && ranked == Ranked::DistinctRows)
                translateFail(err::NotSupported, QStringLiteral("TOP with ties over DISTINCT * is not supported"), e.pos);
            if (e.kind == ExprKind::Star) {
                if (const auto* columns = m_an ? m_an->starColumns(&e) : nullptr) {
                    for (std::size_t i = 0; i < columns->size(); ++i) {
                        if (i)
                            put(QStringLiteral(", "));
                        ident((*columns)[i].first);
                        put(u'.');
                        ident((*columns)[i].second);
                    }
                    continue;
                }
                if (!e.parts.isEmpty()) {
                    ident(e.parts.front());
                    put(u'.');
                }
                put(u'*');
                continue;
            }
            const bool text = e.type == ValueType::Text && !e.plainColumn;
            if (text && pg()) {
                castAs(e, "citext");
            } else if (text) {
                collated(e);
            } else {
                expr(e, POr);
            }
            QString alias = item.alias;
            if (alias.isEmpty() && e.kind != ExprKind::Column)
                alias = QStringLiteral("Expr%1").arg(1000 + exprNo++);
            if (ranked == Ranked::DistinctRows)
                alias = QStringLiteral("qel_c%1").arg(&item - s.items.data() + 1);
            if (!alias.isEmpty()) {
                put(QStringLiteral(" AS "));
                ident(alias);
            }
        }
        if (ranked == Ranked::WithRank) {
            put(items ? QStringLiteral(", RANK() OVER (ORDER BY ") : QStringLiteral("RANK() OVER (ORDER BY "));
            windowKeys(s, false);
            put(QStringLiteral(") AS \"qel_rank\""));
        }
        if (!s.from.empty()) {
            put(QStringLiteral(" FROM "));
            fromList(s.from);
        }
        if (s.where) {
            put(QStringLiteral(" WHERE "));
            condition(*s.where, POr);
        }
        if (!s.groupBy.empty()) {
            put(QStringLiteral(" GROUP BY "));
            bool firstGroup = true;
            for (const ExprPtr& g : s.groupBy) {
                if (!firstGroup)
                    put(QStringLiteral(", "));
                firstGroup = false;
                if (g->slot >= 0 && containsLiteral(g.get()))
                    put(QString::number(g->slot + 1));
                else if (g->type == ValueType::Text && !g->plainColumn && !pg())
                    collated(*g);
                else if (g->type == ValueType::Text && !g->plainColumn && g->slot >= 0)
                    put(QString::number(g->slot + 1));
                else
                    expr(*g, POr);
            }
        }
        if (s.having) {
            put(QStringLiteral(" HAVING "));
            condition(*s.having, POr);
        }
    }

    void orderItem(const OrderItem& o, bool compound)
    {
        const Expr& e = *o.expr;
        const bool text = e.type == ValueType::Text || e.type == ValueType::Unknown;
        // Positions where names would not do: compounds, the select's aliases,
        // and expressions with literals (PostgreSQL binds each one apart).
        const bool position = e.slot >= 0
            && (compound || e.kind == ExprKind::Literal || containsLiteral(&e)
                || (e.kind == ExprKind::Column && !e.plainColumn));
        if (position) {
            put(QString::number(e.slot + 1));
            if (!pg() && text)
                put(QStringLiteral(" COLLATE QELNOCASE"));
        } else if (compound) {
            translateFail(err::NotSupported, QStringLiteral("A UNION can be ordered only by its columns"), e.pos);
        } else if (pg()) {
            if (e.type == ValueType::Text && !e.plainColumn) {
                castAs(e, "citext");
            } else {
                expr(e, POr);
            }
        } else if (text) {
            collated(e);
        } else {
            expr(e, POr);
        }
        if (o.desc)
            put(QStringLiteral(" DESC"));
        // Jet and SQL Server put Nulls first in ascending order.
        if (pg())
            put(o.desc ? QStringLiteral(" NULLS LAST") : QStringLiteral(" NULLS FIRST"));
    }

    void fromList(const std::vector<TableRefPtr>& list)
    {
        bool first = true;
        for (const TableRefPtr& t : list) {
            if (!first)
                put(QStringLiteral(", "));
            first = false;
            tableRef(*t);
        }
    }

    void tableRef(const TableRef& t)
    {
        switch (t.kind) {
        case TableRef::Table: {
            QStringList name = t.name;
            if (!t.canonical.isEmpty())
                name.last() = t.canonical;
            tableName(name);
            if (!t.alias.isEmpty()) {
                put(QStringLiteral(" AS "));
                ident(t.alias);
            }
            return;
        }
        case TableRef::Derived:
            put(u'(');
            select(*t.derived);
            put(QStringLiteral(") AS "));
            ident(t.alias);
            return;
        case TableRef::Join: {
            tableRef(*t.left);
            static const char* const joins[] = {" INNER JOIN ", " LEFT JOIN ", " RIGHT JOIN ", " FULL JOIN ", " CROSS JOIN "};
            put(QLatin1String(joins[int(t.join)]));
            const bool paren = t.right->kind == TableRef::Join;
            if (paren)
                put(u'(');
            tableRef(*t.right);
            if (paren)
                put(u')');
            if (t.on) {
                put(QStringLiteral(" ON "));
                condition(*t.on, POr);
            }
            return;
        }
        }
    }

    // ------------------------------------------------------------ DML

    void insert(const StatementNode& st)
    {
        put(QStringLiteral("INSERT INTO "));
        tableName(st.table);
        if (!st.insertColumns.isEmpty()) {
            put(QStringLiteral(" ("));
            for (qsizetype i = 0; i < st.insertColumns.size(); ++i) {
                if (i)
                    put(QStringLiteral(", "));
                ident(st.insertColumns[i]);
            }
            put(u')');
        }
        if (st.select) {
            put(u' ');
            select(*st.select);
            return;
        }
        put(QStringLiteral(" VALUES "));
        for (std::size_t r = 0; r < st.rows.size(); ++r) {
            if (r)
                put(QStringLiteral(", "));
            put(u'(');
            for (std::size_t i = 0; i < st.rows[r].size(); ++i) {
                if (i)
                    put(QStringLiteral(", "));
                expr(*st.rows[r][i], POr);
            }
            put(u')');
        }
    }

    void targetTable(const StatementNode& st)
    {
        tableName(st.table);
        if (!st.alias.isEmpty()) {
            put(QStringLiteral(" AS "));
            ident(st.alias);
        }
    }

    void update(const StatementNode& st)
    {
        put(QStringLiteral("UPDATE "));
        targetTable(st);
        put(QStringLiteral(" SET "));
        for (std::size_t i = 0; i < st.sets.size(); ++i) {
            if (i)
                put(QStringLiteral(", "));
            ident(st.sets[i].column->parts.last());
            put(QStringLiteral(" = "));
            const Expr& v = *st.sets[i].value;
            if (pg() && st.sets[i].column->type == ValueType::Boolean && isNumeric(v.type)) {
                put(u'(');
                expr(v, PCmp + 1);
                put(QStringLiteral(" <> 0)"));
            } else {
                expr(v, POr);
            }
        }
        if (!st.from.empty()) {
            put(QStringLiteral(" FROM "));
            fromList(st.from);
        }
        if (st.where) {
            put(QStringLiteral(" WHERE "));
            condition(*st.where, POr);
        }
    }

    void remove(const StatementNode& st)
    {
        put(QStringLiteral("DELETE FROM "));
        if (st.from.empty()) {
            targetTable(st);
            if (st.where) {
                put(QStringLiteral(" WHERE "));
                condition(*st.where, POr);
            }
            return;
        }
        if (pg()) {
            targetTable(st);
            put(QStringLiteral(" USING "));
            fromList(st.from);
        } else {
            // SQLite has no DELETE ... FROM: pick the rows by rowid.
            tableName(st.table);
            const QString exposed = st.alias.isEmpty() ? st.table.last() : st.alias;
            put(QStringLiteral(" WHERE rowid IN (SELECT "));
            ident(exposed);
            put(QStringLiteral(".rowid FROM "));
            targetTable(st);
            put(QStringLiteral(", "));
            fromList(st.from);
        }
        if (st.where) {
            put(QStringLiteral(" WHERE "));
            condition(*st.where, POr);
        }
        if (!pg())
            put(u')');
    }

    // ------------------------------------------------------------ DDL

    QString typeName(const ColumnType& t) const
    {
        using K = ColumnType::Kind;
        const int length = t.length > 0 ? t.length : 255;
        if (pg()) {
            switch (t.kind) {
            case K::Text:
            case K::Memo:
            case K::Guid: return QStringLiteral("citext");
            case K::Byte:
            case K::Short: return QStringLiteral("smallint");
            case K::Long: return QStringLiteral("integer");
            case K::BigInt: return QStringLiteral("bigint");
            case K::Counter: return QStringLiteral("integer GENERATED BY DEFAULT AS IDENTITY");
            case K::Currency: return QStringLiteral("numeric(19,4)");
            case K::Single: return QStringLiteral("real");
            case K::Double: return QStringLiteral("double precision");
            case K::Decimal: return QStringLiteral("numeric(%1,%2)").arg(t.precision).arg(t.scale);
            case K::Date: return QStringLiteral("timestamp");
            case K::Boolean: return QStringLiteral("boolean");
            case K::Binary: return QStringLiteral("bytea");
            }
        }
        switch (t.kind) {
        case K::Text: return QStringLiteral("VARCHAR(%1) COLLATE QELNOCASE").arg(length);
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

    // A constant for DDL, where nothing can be bound: escaped by us.
    QString constant(const Expr& e, const ColumnType& type) const
    {
        if (e.kind == ExprKind::Call)
            return e.fn == Fn::Now ? (pg() ? QStringLiteral("LOCALTIMESTAMP")
                                           : QStringLiteral("(julianday('now','localtime') - 2415018.5)"))
                                   : (pg() ? QStringLiteral("CURRENT_DATE")
                                           : QStringLiteral("(julianday('now','localtime','start of day') - 2415018.5)"));
        const Variant& v = e.value;
        switch (v.kind()) {
        case Variant::Kind::Null: return QStringLiteral("NULL");
        case Variant::Kind::Boolean:
            return pg() ? (v.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE"))
                        : (v.toBool() ? QStringLiteral("1") : QStringLiteral("0"));
        case Variant::Kind::String: {
            if (pg())
                return constant(v);
            QString s = v.stringRef();
            s.remove(QChar(0));
            s.replace(u'\'', QStringLiteral("''"));
            return u'\'' + s + u'\'';
        }
        case Variant::Kind::Date:
            if (pg())
                return QStringLiteral("TIMESTAMP '%1'")
                    .arg(dateTimeFromDate(v.toDate()).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
            return QString::number(oleToLinear(v.toDate()), 'g', 17);
        default:
            if (type.kind == ColumnType::Boolean)
                return pg() ? (v.toDouble() != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE"))
                            : (v.toDouble() != 0 ? QStringLiteral("1") : QStringLiteral("0"));
            if (v.kind() == Variant::Kind::Long)
                return QString::number(v.toLong());
            return QString::number(v.toDouble(), 'g', 17);
        }
    }

    void columnDef(const ColumnDef& c, bool inCreate, bool inlinePrimaryKey)
    {
        ident(c.name);
        put(u' ');
        put(typeName(c.type));
        if (c.type.kind == ColumnType::Counter) {
            if (!inCreate)
                translateFail(err::NotSupported, QStringLiteral("A counter column can only be made with its table"), c.pos);
            put(pg() ? QStringLiteral(" PRIMARY KEY") : QStringLiteral(" PRIMARY KEY AUTOINCREMENT"));
        } else if (c.primaryKey || inlinePrimaryKey) {
            put(QStringLiteral(" PRIMARY KEY"));
        }
        const bool boolean = c.type.kind == ColumnType::Boolean;
        // Yes/No fields are never Null and default to False, as in Jet.
        if (c.notNull || (boolean && !c.explicitNull))
            put(QStringLiteral(" NOT NULL"));
        if (c.unique && !c.primaryKey)
            put(QStringLiteral(" UNIQUE"));
        if (c.defaultValue) {
            put(QStringLiteral(" DEFAULT "));
            put(constant(*c.defaultValue, c.type));
        } else if (boolean && !c.explicitNull) {
            put(pg() ? QStringLiteral(" DEFAULT FALSE") : QStringLiteral(" DEFAULT 0"));
        }
    }

    void createTable(const StatementNode& st)
    {
        put(QStringLiteral("CREATE TABLE "));
        tableName(st.table);
        put(QStringLiteral(" ("));
        QString counter;
        for (const ColumnDef& c : st.columns)
            if (c.type.kind == ColumnType::Counter) {
                if (!counter.isEmpty())
                    translateFail(err::NotSupported, QStringLiteral("A table can have one counter column"), c.pos);
                counter = c.name;
            }
        QStringList key = st.primaryKey;
        if (!counter.isEmpty() && !key.isEmpty()) {
            if (key.size() != 1 || !sameName(key.front(), counter))
                translateFail(err::NotSupported, QStringLiteral("A counter column must be the primary key"), st.tablePos);
            key.clear();
        }
        for (const ColumnDef& c : st.columns)
            if (c.primaryKey && !key.isEmpty())
                translateFail(err::Syntax, QStringLiteral("PRIMARY KEY given twice"), c.pos);
        for (std::size_t i = 0; i < st.columns.size(); ++i) {
            if (i)
                put(QStringLiteral(", "));
            columnDef(st.columns[i], true, false);
        }
        if (!key.isEmpty()) {
            put(QStringLiteral(", PRIMARY KEY ("));
            for (qsizetype i = 0; i < key.size(); ++i) {
                if (i)
                    put(QStringLiteral(", "));
                ident(key[i]);
            }
            put(u')');
        }
        put(u')');
    }

    void alterTable(const StatementNode& st)
    {
        put(QStringLiteral("ALTER TABLE "));
        tableName(st.table);
        switch (st.alter) {
        case StatementNode::AlterAction::Add:
            if (!pg() && st.columns.size() > 1)
                translateFail(err::NotSupported, QStringLiteral("SQLite adds one column per statement"), st.pos);
            for (std::size_t i = 0; i < st.columns.size(); ++i) {
                if (st.columns[i].primaryKey || st.columns[i].unique)
                    translateFail(err::NotSupported, QStringLiteral("A key column cannot be added to a table"),
                                  st.columns[i].pos);
                put(i ? QStringLiteral(", ADD COLUMN ") : QStringLiteral(" ADD COLUMN "));
                columnDef(st.columns[i], false, false);
            }
            return;
        case StatementNode::AlterAction::AlterColumn: {
            if (!pg())
                translateFail(err::NotSupported,
                              QStringLiteral("SQLite cannot change a column's type: the table must be rebuilt"), st.pos);
            const ColumnDef& c = st.columns.front();
            if (c.type.kind == ColumnType::Counter)
                translateFail(err::NotSupported, QStringLiteral("A column cannot become a counter"), c.pos);
            put(QStringLiteral(" ALTER COLUMN "));
            ident(c.name);
            put(QStringLiteral(" TYPE "));
            put(typeName(c.type));
            put(QStringLiteral(" USING CAST("));
            ident(c.name);
            put(QStringLiteral(" AS "));
            put(typeName(c.type));
            put(u')');
            if (c.notNull) {
                put(QStringLiteral(", ALTER COLUMN "));
                ident(c.name);
                put(QStringLiteral(" SET NOT NULL"));
            }
            return;
        }
        case StatementNode::AlterAction::DropColumn:
            if (!pg() && st.dropColumns.size() > 1)
                translateFail(err::NotSupported, QStringLiteral("SQLite drops one column per statement"), st.pos);
            for (qsizetype i = 0; i < st.dropColumns.size(); ++i) {
                put(i ? QStringLiteral(", DROP COLUMN ") : QStringLiteral(" DROP COLUMN "));
                ident(st.dropColumns[i]);
            }
            return;
        }
    }

    void createIndex(const StatementNode& st)
    {
        put(st.unique ? QStringLiteral("CREATE UNIQUE INDEX ") : QStringLiteral("CREATE INDEX "));
        if (pg()) {
            ident(st.table.last() + u'_' + st.indexName);
        } else {
            indexName(st);
        }
        put(QStringLiteral(" ON "));
        if (pg())
            tableName(st.table);
        else
            ident(st.table.last());
        put(QStringLiteral(" ("));
        for (std::size_t i = 0; i < st.indexColumns.size(); ++i) {
            if (i)
                put(QStringLiteral(", "));
            ident(st.indexColumns[i].name);
            if (st.indexColumns[i].desc)
                put(QStringLiteral(" DESC"));
        }
        put(u')');
    }

    // ------------------------------------------------------------ expressions

    // A literal: a "?" with its value, typed for PostgreSQL where the context
    // does not give the type. In a statement PostgreSQL cannot prepare
    // (CREATE TABLE ... AS) the value is written as an escaped constant.
    // A text with more values than the targets bind has its numbers,
    // Booleans and dates written as constants (see emitBounded).
    void param(const Variant& v, bool bareText = false)
    {
        const bool text = v.kind() == Variant::Kind::String;
        const bool inlined = m_inlineLiterals || (m_inlineNumbers && !text && v.kind() != Variant::Kind::ByteArray);
        if (!pg()) {
            if (inlined) {
                put(sqliteNumber(v));
                return;
            }
            m_params.push_back(v);
            put(u'?');
            return;
        }
        QString place = QStringLiteral("?");
        if (inlined)
            place = constant(v);
        else
            m_params.push_back(v);
        if (text && (bareText || !m_castTextParams)) {
            put(place);
            return;
        }
        switch (v.kind()) {
        case Variant::Kind::String: put(QStringLiteral("CAST(%1 AS text)").arg(place)); return;
        case Variant::Kind::Boolean: put(QStringLiteral("CAST(%1 AS boolean)").arg(place)); return;
        case Variant::Kind::Byte:
        case Variant::Kind::Integer:
        case Variant::Kind::Long: put(QStringLiteral("CAST(%1 AS integer)").arg(place)); return;
        case Variant::Kind::Date: put(QStringLiteral("CAST(%1 AS timestamp)").arg(place)); return;
        case Variant::Kind::ByteArray: put(QStringLiteral("CAST(%1 AS bytea)").arg(place)); return;
        default: put(QStringLiteral("CAST(%1 AS numeric)").arg(place)); return;
        }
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

    // A PostgreSQL constant, escaped by us (E'' for texts with a backslash).
    QString constant(const Variant& v) const
    {
        switch (v.kind()) {
        case Variant::Kind::Null: return QStringLiteral("NULL");
        case Variant::Kind::Boolean: return v.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        case Variant::Kind::String: {
            QString s = v.stringRef();
            s.remove(QChar(0));
            s.replace(u'\'', QStringLiteral("''"));
            if (s.contains(u'\\')) {
                s.replace(u'\\', QStringLiteral("\\\\"));
                return QStringLiteral("E'") + s + u'\'';
            }
            return u'\'' + s + u'\'';
        }
        case Variant::Kind::Date:
            return u'\'' + dateTimeFromDate(v.toDate()).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) + u'\'';
        case Variant::Kind::Byte:
        case Variant::Kind::Integer:
        case Variant::Kind::Long: return QString::number(v.toLong());
        case Variant::Kind::ByteArray: return QStringLiteral("'\\x") + QString::fromLatin1(v.byteArray().toHex()) + u'\'';
        default: return QStringLiteral("'%1'").arg(QString::number(v.toDouble(), 'g', 17));
        }
    }

    static int precOf(const Expr& e)
    {
        switch (e.kind) {
        case ExprKind::Unary:
            if (e.op == Op::Number)
                return e.tsql ? PAtom : PUnary;
            return e.op == Op::Not ? PNot : e.op == Op::Excl ? PIs : PUnary;
        case ExprKind::Binary:
            switch (e.op) {
            case Op::Or:
            case Op::Xor: return POr;
            case Op::And: return PAnd;
            case Op::Add:
            case Op::Sub: return e.type == ValueType::Text && e.op == Op::Add ? PConcat : PAdd;
            case Op::Mul:
            case Op::Div: return PMul;
            case Op::IntDiv:
            case Op::Mod:
            case Op::Concat: return PAtom;
            default: return PCmp;
            }
        case ExprKind::IsNull: return PIs;
        case ExprKind::Between:
        case ExprKind::InList:
        case ExprKind::InSelect: return PCmp;
        default: return PAtom;
        }
    }

    // An expression where a condition is expected: PostgreSQL needs a
    // Boolean, so a number there means "not zero".
    void condition(const Expr& e, int minPrec)
    {
        if (pg() && isNumeric(e.type)) {
            if (minPrec > PCmp)
                put(u'(');
            expr(e, PCmp + 1);
            put(QStringLiteral(" <> 0"));
            if (minPrec > PCmp)
                put(u')');
            return;
        }
        expr(e, minPrec);
    }

    void expr(const Expr& e, int minPrec)
    {
        const int prec = precOf(e);
        const bool paren = prec < minPrec;
        if (paren)
            put(u'(');
        exprBody(e);
        if (paren)
            put(u')');
    }

    // x COLLATE QELNOCASE (SQLite), for text compared or sorted.
    void collated(const Expr& e)
    {
        expr(e, PAtom);
        put(QStringLiteral(" COLLATE QELNOCASE"));
    }

    // PostgreSQL: a text that is not a citext column is compared as citext.
    void citext(const Expr& e, int minPrec)
    {
        if (e.type == ValueType::Text && !e.plainColumn && e.kind != ExprKind::Literal) {
            castAs(e, "citext");
        } else {
            expr(e, minPrec);
        }
    }

    bool textCompare(const Expr& a, const Expr* b) const
    {
        const bool knownOther = [&] {
            if (!b)
                return false;
            return b->type != ValueType::Unknown && b->type != ValueType::Text;
        }();
        if (a.type == ValueType::Text || (b && b->type == ValueType::Text))
            return true;
        return a.type == ValueType::Unknown && !knownOther && !a.nullLiteral;
    }

    // The left side of a comparison, with the case-insensitive collation.
    void compareOperand(const Expr& e, bool text)
    {
        if (!text) {
            expr(e, PConcat);
            return;
        }
        if (pg())
            citext(e, PConcat);
        else
            collated(e);
    }

    void rightOperand(const Expr& e, bool text)
    {
        if (text && pg())
            citext(e, PConcat);
        else
            expr(e, PConcat);
    }

    // A value as text for functions that need one (CStr's conversion).
    void asText(const Expr& e)
    {
        if (e.type == ValueType::Text || e.type == ValueType::Unknown) {
            const bool saved = m_castTextParams;
            m_castTextParams = true;
            expr(e, POr);
            m_castTextParams = saved;
            return;
        }
        cstr(e);
    }

    void cstr(const Expr& e)
    {
        if (pg()) {
            if (e.type == ValueType::Unknown) {
                castAs(e, "text");
            } else {
                put(QStringLiteral("qel_cstr("));
                expr(e, POr);
                put(u')');
            }
            return;
        }
        put(QStringLiteral("qel_cstr("));
        expr(e, POr);
        put(QStringLiteral(", %1)").arg(int(e.type)));
    }

    void args(const Expr& e, std::size_t from = 0)
    {
        const bool saved = m_castTextParams;
        m_castTextParams = true;
        for (std::size_t i = from; i < e.args.size(); ++i) {
            if (i > from)
                put(QStringLiteral(", "));
            expr(*e.args[i], POr);
        }
        m_castTextParams = saved;
    }

    void fn(const char* name, const Expr& e, std::size_t from = 0)
    {
        put(QLatin1String(name));
        put(u'(');
        args(e, from);
        put(u')');
    }

    // A function of one argument that takes its value as text.
    void textFn(const char* name, const Expr& x)
    {
        put(QLatin1String(name));
        put(u'(');
        asText(x);
        put(u')');
    }

    // CAST(x AS type); the parentheses hold x at any precedence.
    void castAs(const Expr& x, const char* type)
    {
        put(QStringLiteral("CAST("));
        expr(x, POr);
        put(QStringLiteral(" AS "));
        put(QLatin1String(type));
        put(u')');
    }

    void exprBody(const Expr& e)
    {
        switch (e.kind) {
        case ExprKind::Literal:
            if (e.nullLiteral)
                put(QStringLiteral("NULL"));
            else
                param(e.value);
            return;
        case ExprKind::Column:
            for (qsizetype i = 0; i < e.parts.size(); ++i) {
                if (i)
                    put(u'.');
                ident(e.parts[i]);
            }
            return;
        case ExprKind::Star:
            if (!e.parts.isEmpty()) {
                ident(e.parts.front());
                put(u'.');
            }
            put(u'*');
            return;
        case ExprKind::Unary:
            switch (e.op) {
            case Op::Not:
                put(QStringLiteral("NOT "));
                condition(*e.args[0], PNot);
                return;
            case Op::Excl:
                // Leaves out the rows that satisfy the condition; Null does not satisfy.
                condition(*e.args[0], PAtom);
                put(QStringLiteral(" IS NOT TRUE"));
                return;
            case Op::Number:
                // The stored 0/1 (SQLite) or Boolean (PostgreSQL) as -1/0 or 1/0.
                if (e.tsql) {
                    castAs(*e.args[0], pg() ? "integer" : "INTEGER");
                    return;
                }
                if (pg()) {
                    put(u'-');
                    castAs(*e.args[0], "integer");
                    return;
                }
                [[fallthrough]];
            case Op::Neg: {
                put(u'-');
                // "--" would start a comment: a second sign gets a blank.
                const qsizetype at = m_out.size();
                expr(*e.args[0], PUnary);
                if (m_out.size() > at && m_out.at(at) == u'-')
                    m_out.insert(at, u' ');
                return;
            }
            default: expr(*e.args[0], PUnary); return;
            }
        case ExprKind::Binary: binary(e); return;
        case ExprKind::IsNull:
            expr(*e.args[0], PConcat);
            put(e.negated ? QStringLiteral(" IS NOT NULL") : QStringLiteral(" IS NULL"));
            return;
        case ExprKind::Between: {
            const bool text = textCompare(*e.args[0], e.args[1].get());
            compareOperand(*e.args[0], text);
            put(e.negated ? QStringLiteral(" NOT BETWEEN ") : QStringLiteral(" BETWEEN "));
            rightOperand(*e.args[1], text);
            put(QStringLiteral(" AND "));
            rightOperand(*e.args[2], text);
            return;
        }
        case ExprKind::InList: {
            const bool text = textCompare(*e.args[0], e.args.size() > 1 ? e.args[1].get() : nullptr);
            compareOperand(*e.args[0], text);
            put(e.negated ? QStringLiteral(" NOT IN (") : QStringLiteral(" IN ("));
            for (std::size_t i = 1; i < e.args.size(); ++i) {
                if (i > 1)
                    put(QStringLiteral(", "));
                rightOperand(*e.args[i], text);
            }
            put(u')');
            return;
        }
        case ExprKind::InSelect: {
            const Expr* first = e.sub->items.empty() ? nullptr : e.sub->items[0].expr.get();
            const bool text = textCompare(*e.args[0], first && first->kind != ExprKind::Star ? first : nullptr);
            compareOperand(*e.args[0], text);
            put(e.negated ? QStringLiteral(" NOT IN (") : QStringLiteral(" IN ("));
            select(*e.sub, true);
            put(u')');
            return;
        }
        case ExprKind::Exists:
            put(QStringLiteral("EXISTS ("));
            select(*e.sub, true);
            put(u')');
            return;
        case ExprKind::Subquery:
            put(u'(');
            select(*e.sub, true);
            put(u')');
            return;
        case ExprKind::Call: call(e); return;
        case ExprKind::Case: caseExpr(e); return;
        case ExprKind::Cast: cast(e); return;
        }
    }

    void caseExpr(const Expr& e)
    {
        put(QStringLiteral("CASE"));
        const Expr* operand = e.args[0].get();
        const bool text = operand && textCompare(*operand, e.args.size() > 2 ? e.args[1].get() : nullptr);
        if (operand) {
            put(u' ');
            compareOperand(*operand, text);
        }
        const std::size_t n = e.args.size();
        for (std::size_t i = 1; i + 1 < n; i += 2) {
            put(QStringLiteral(" WHEN "));
            if (operand)
                rightOperand(*e.args[i], text);
            else
                condition(*e.args[i], POr);
            put(QStringLiteral(" THEN "));
            expr(*e.args[i + 1], POr);
        }
        if (e.args[n - 1]) {
            put(QStringLiteral(" ELSE "));
            expr(*e.args[n - 1], POr);
        }
        put(QStringLiteral(" END"));
    }

    void binary(const Expr& e)
    {
        const Expr& a = *e.args[0];
        const Expr& b = *e.args[e.args.size() - 1];
        switch (e.op) {
        case Op::And:
        case Op::Or: logicalChain(e, 0, e.args.size()); return;
        case Op::Xor:
            put(u'(');
            condition(a, PCmp + 1);
            put(QStringLiteral(") <> ("));
            condition(b, PCmp + 1);
            put(u')');
            return;
        case Op::Eq:
        case Op::Ne:
        case Op::Lt:
        case Op::Le:
        case Op::Gt:
        case Op::Ge: {
            static const char* const ops[] = {" = ", " <> ", " < ", " <= ", " > ", " >= "};
            const bool text = textCompare(a, &b);
            compareOperand(a, text);
            put(QLatin1String(ops[int(e.op) - int(Op::Eq)]));
            rightOperand(b, text);
            return;
        }
        case Op::Like:
        case Op::NotLike: like(e); return;
        case Op::Concat: concat(e); return;
        case Op::Add: addChain(e); return;
        case Op::Sub: subtract(e); return;
        case Op::Mul:
            expr(a, PMul);
            put(QStringLiteral(" * "));
            expr(b, PUnary);
            return;
        case Op::Div:
            if (e.type == ValueType::Integer) {
                expr(a, PMul);
            } else {
                castAs(a, pg() ? "double precision" : "REAL");
            }
            // Division by zero gives Null on both targets, as SQLite does.
            put(QStringLiteral(" / NULLIF("));
            expr(b, POr);
            put(QStringLiteral(", 0)"));
            return;
        case Op::IntDiv: fn("qel_intdiv", e); return;
        case Op::Mod: fn("qel_mod", e); return;
        default: break;
        }
        translateFail(err::NotSupported, QStringLiteral("This operator is not supported"), e.pos);
    }

    // Operands [lo, hi) of an AND or OR chain. SQLite reads a chain as one
    // tree level per term and refuses more than 1000 levels: a long chain
    // goes out in parenthesised groups of at most kGroup terms.
    void logicalChain(const Expr& e, std::size_t lo, std::size_t hi)
    {
        const bool isAnd = e.op == Op::And;
        const QString separator = isAnd ? QStringLiteral(" AND ") : QStringLiteral(" OR ");
        if (hi - lo <= kGroup) {
            for (std::size_t i = lo; i < hi; ++i) {
                if (i > lo)
                    put(separator);
                const int prec = isAnd ? PAnd : POr;
                condition(*e.args[i], i == lo ? prec : prec + 1);
            }
            return;
        }
        const std::size_t step = groupSize(hi - lo);
        for (std::size_t g = lo; g < hi; g += step) {
            if (g > lo)
                put(separator);
            put(u'(');
            logicalChain(e, g, std::min(g + step, hi));
            put(u')');
        }
    }

    // The size of the groups a chain of n > kGroup terms is cut into: the
    // largest power of kGroup that leaves at most kGroup groups.
    static std::size_t groupSize(std::size_t n)
    {
        std::size_t step = kGroup;
        while (step * kGroup < n)
            step *= kGroup;
        return step;
    }

    // "+" of a chain a0 + a1 + ...: each step takes the types so far and the
    // next operand, as nested binary "+" would, written without nesting.
    enum class AddForm : uint8_t { Number, Text, DatePlusDays, DaysPlusDate };

    AddForm addForm(ValueType sum, ValueType next, ValueType result) const
    {
        if (result == ValueType::Text)
            return AddForm::Text;
        if (pg() && (sum == ValueType::Date || next == ValueType::Date)) {
            if (sum == ValueType::Date && next == ValueType::Date)
                return AddForm::Number;   // refused in addChain
            return sum == ValueType::Date ? AddForm::DatePlusDays : AddForm::DaysPlusDate;
        }
        return AddForm::Number;
    }

    static int formPrec(AddForm f) { return f == AddForm::Text ? PConcat : PAdd; }

    void addChain(const Expr& e)
    {
        const std::size_t n = e.args.size();
        std::vector<ValueType> sums(n);   // the type of a0 + ... + ai
        std::vector<AddForm> forms(n);    // the form of step i (i >= 1)
        sums[0] = e.args[0]->type;
        for (std::size_t i = 1; i < n; ++i) {
            sums[i] = binaryType(Op::Add, sums[i - 1], e.args[i]->type, e.tsql);
            forms[i] = addForm(sums[i - 1], e.args[i]->type, sums[i]);
            if (pg() && sums[i - 1] == ValueType::Date && e.args[i]->type == ValueType::Date)
                translateFail(err::NotSupported, QStringLiteral("Two dates cannot be added"), e.pos);
        }
        // A long chain of numbers only or of texts only is grouped like AND
        // and OR (both are associative); any other chain goes out as it is.
        auto number = [](ValueType t) { return isNumeric(t) || t == ValueType::Boolean; };
        bool uniform = n > kGroup && (forms[1] == AddForm::Text || number(sums[0]));
        for (std::size_t i = 1; uniform && i < n; ++i)
            uniform = forms[i] == forms[1] && (forms[i] == AddForm::Text || number(e.args[i]->type));
        if (uniform) {
            uniformAdd(e, forms[1], 0, n);
            return;
        }
        // The operands each step writes, and the texts-as-parameters state
        // binary nesting would give them: on for everything under a text step.
        const bool saved = m_castTextParams;
        std::vector<bool> castText(n, saved);
        bool text = saved;
        for (std::size_t i = n; i-- > 1;) {
            text = text || forms[i] == AddForm::Text;
            castText[i] = text;
        }
        castText[0] = text;
        // Where a step needs more than the sum so far gives (a text "||"
        // before a "+", or the days before "* INTERVAL"), the sum goes in
        // parentheses that all open at the start.
        std::vector<bool> wrap(n, false);
        for (std::size_t i = 2; i < n; ++i)
            wrap[i] = formPrec(forms[i - 1]) < leftPrec(forms[i], nullptr);
        for (std::size_t i = 2; i < n; ++i)
            if (wrap[i])
                put(u'(');
        std::size_t i = 1;
        m_castTextParams = castText[0];
        if (forms[1] == AddForm::DaysPlusDate) {
            // date + days, as PostgreSQL adds an interval to a timestamp.
            m_castTextParams = castText[1];
            expr(*e.args[1], PAdd);
            put(QStringLiteral(" + "));
            m_castTextParams = castText[0];
            expr(*e.args[0], PMul);
            put(QStringLiteral(" * INTERVAL '1 day'"));
            i = 2;
        } else {
            expr(*e.args[0], leftPrec(forms[1], e.args[0].get()));
        }
        for (; i < n; ++i) {
            if (wrap[i])
                put(u')');
            m_castTextParams = castText[i];
            const Expr& x = *e.args[i];
            switch (forms[i]) {
            case AddForm::Text:
                put(QStringLiteral(" || "));
                expr(x, PUnary);
                break;
            case AddForm::DatePlusDays:
                put(QStringLiteral(" + "));
                expr(x, PMul);
                put(QStringLiteral(" * INTERVAL '1 day'"));
                break;
            case AddForm::DaysPlusDate:
                put(QStringLiteral(" * INTERVAL '1 day' + "));
                expr(x, PAdd);
                break;
            case AddForm::Number:
                put(QStringLiteral(" + "));
                expr(x, PMul);
                break;
            }
        }
        m_castTextParams = saved;
    }

    // The precedence the left side of a step needs; first: the first operand
    // itself (a text step takes another "||" as it is).
    static int leftPrec(AddForm f, const Expr* first)
    {
        switch (f) {
        case AddForm::Text: return first && precOf(*first) == PConcat ? PConcat : PUnary;
        case AddForm::DaysPlusDate: return PMul;
        default: return PAdd;
        }
    }

    // Operands [lo, hi) of a long chain of numbers only or texts only, in
    // parenthesised groups of at most kGroup.
    void uniformAdd(const Expr& e, AddForm form, std::size_t lo, std::size_t hi)
    {
        const bool text = form == AddForm::Text;
        const QString op = text ? QStringLiteral(" || ") : QStringLiteral(" + ");
        const bool saved = m_castTextParams;
        m_castTextParams = saved || text;
        if (hi - lo <= kGroup) {
            for (std::size_t i = lo; i < hi; ++i) {
                if (i > lo)
                    put(op);
                expr(*e.args[i], i == lo ? leftPrec(form, e.args[i].get()) : (text ? PUnary : PMul));
            }
        } else {
            const std::size_t step = groupSize(hi - lo);
            for (std::size_t g = lo; g < hi; g += step) {
                if (g > lo)
                    put(op);
                put(u'(');
                uniformAdd(e, form, g, std::min(g + step, hi));
                put(u')');
            }
        }
        m_castTextParams = saved;
    }

    void subtract(const Expr& e)
    {
        const Expr& a = *e.args[0];
        const Expr& b = *e.args[1];
        if (pg() && (a.type == ValueType::Date || b.type == ValueType::Date)) {
            if (a.type == ValueType::Date && b.type == ValueType::Date) {
                put(QStringLiteral("(EXTRACT(EPOCH FROM ("));
                expr(a, PAdd);
                put(QStringLiteral(" - "));
                expr(b, PMul);
                put(QStringLiteral(")) / 86400)"));
                return;
            }
            if (b.type == ValueType::Date)
                translateFail(err::NotSupported, QStringLiteral("A date cannot be taken from a number"), e.pos);
            expr(a, PAdd);
            put(QStringLiteral(" - "));
            expr(b, PMul);
            put(QStringLiteral(" * INTERVAL '1 day'"));
            return;
        }
        expr(a, PAdd);
        put(QStringLiteral(" - "));
        expr(b, PMul);
    }

    // "&": Null counts as "", numbers and dates as their text. The operands
    // of a chain (and of chains in parentheses inside it) are the arguments
    // of one concat call, in groups of at most kGroup: SQLite takes at most
    // 127 arguments, PostgreSQL 100.
    void concat(const Expr& e)
    {
        std::vector<const Expr*> parts;
        collectConcat(e, parts);
        concatParts(parts, 0, parts.size());
    }

    static void collectConcat(const Expr& x, std::vector<const Expr*>& parts)
    {
        if (x.kind == ExprKind::Binary && x.op == Op::Concat) {
            for (const ExprPtr& a : x.args)
                collectConcat(*a, parts);
        } else {
            parts.push_back(&x);
        }
    }

    void concatParts(const std::vector<const Expr*>& parts, std::size_t lo, std::size_t hi)
    {
        put(pg() ? QStringLiteral("concat(") : QStringLiteral("qel_concat("));
        if (hi - lo <= kGroup) {
            for (std::size_t i = lo; i < hi; ++i) {
                if (i > lo)
                    put(QStringLiteral(", "));
                const Expr& p = *parts[i];
                if (p.type == ValueType::Text || p.type == ValueType::Unknown)
                    asText(p);
                else
                    cstr(p);
            }
        } else {
            const std::size_t step = groupSize(hi - lo);
            for (std::size_t g = lo; g < hi; g += step) {
                if (g > lo)
                    put(QStringLiteral(", "));
                concatParts(parts, g, std::min(g + step, hi));
            }
        }
        put(u')');
    }

    void like(const Expr& e)
    {
        const Expr& value = *e.args[0];
        const Expr& pattern = *e.args[1];
        const bool negated = e.op == Op::NotLike;
        const Dialect dialect = e.tsql ? Dialect::TSql : Dialect::Jet;
        const int dialectCode = dialect == Dialect::Jet ? 1 : 2;
        if (!pg()) {
            if (negated)
                put(QStringLiteral("NOT "));
            put(QStringLiteral("qel_like("));
            expr(value, POr);
            put(QStringLiteral(", "));
            expr(pattern, POr);
            put(QStringLiteral(", %1)").arg(dialectCode));
            return;
        }
        auto valueText = [&] {
            if (value.type == ValueType::Text || value.type == ValueType::Unknown)
                expr(value, PConcat);
            else
                cstr(value);
        };
        if (pattern.kind == ExprKind::Literal && pattern.value.kind() == Variant::Kind::String) {
            const LikePattern p = LikePattern::parse(pattern.value.stringRef(), dialect);
            valueText();
            if (p.isSimple()) {
                put(negated ? QStringLiteral(" NOT ILIKE ") : QStringLiteral(" ILIKE "));
                param(Variant(p.toPostgresLike()), true);
            } else {
                put(negated ? QStringLiteral(" !~* ") : QStringLiteral(" ~* "));
                param(Variant(p.toPostgresRegex()), true);
            }
            return;
        }
        if (pattern.nullLiteral) {
            put(QStringLiteral("NULL"));
            return;
        }
        if (negated)
            put(QStringLiteral("NOT "));
        put(QStringLiteral("qel_like("));
        asText(value);
        put(QStringLiteral(", "));
        asText(pattern);
        put(QStringLiteral(", %1)").arg(dialectCode));
    }

    void datePart(Interval iv, const Expr& x)
    {
        if (!pg()) {
            put(QStringLiteral("qel_datepart(%1, ").arg(int(iv)));
            expr(x, POr);
            put(u')');
            return;
        }
        const char* field = nullptr;
        switch (iv) {
        case Interval::Year: field = "YEAR"; break;
        case Interval::Quarter: field = "QUARTER"; break;
        case Interval::Month: field = "MONTH"; break;
        case Interval::DayOfYear: field = "DOY"; break;
        case Interval::Day: field = "DAY"; break;
        case Interval::Hour: field = "HOUR"; break;
        case Interval::Minute: field = "MINUTE"; break;
        default: break;
        }
        if (field) {
            put(QStringLiteral("CAST(EXTRACT(%1 FROM ").arg(QLatin1String(field)));
            dateArg(x);
            put(QStringLiteral(") AS integer)"));
            return;
        }
        put(QStringLiteral("qel_datepart(%1, ").arg(int(iv)));
        dateArg(x);
        put(u')');
    }

    // PostgreSQL: the date functions take a timestamp.
    void dateArg(const Expr& x)
    {
        if (pg() && x.type != ValueType::Date && x.type != ValueType::Unknown) {
            textFn("qel_cdate", x);
            return;
        }
        expr(x, POr);
    }

    void call(const Expr& e)
    {
        const auto& a = e.args;
        switch (e.fn) {
        case Fn::IIf:
            put(QStringLiteral("CASE WHEN "));
            condition(*a[0], POr);
            put(QStringLiteral(" THEN "));
            expr(*a[1], POr);
            put(QStringLiteral(" ELSE "));
            expr(*a[2], POr);
            put(QStringLiteral(" END"));
            return;
        case Fn::Nz:
            put(QStringLiteral("COALESCE("));
            expr(*a[0], POr);
            put(QStringLiteral(", "));
            if (a.size() > 1)
                expr(*a[1], POr);
            else
                put(a[0]->type == ValueType::Text ? QStringLiteral("''") : QStringLiteral("0"));
            put(u')');
            return;
        case Fn::IsNullFn:
            put(u'(');
            expr(*a[0], PConcat);
            put(QStringLiteral(" IS NULL)"));
            return;
        case Fn::Coalesce: {
            put(QStringLiteral("COALESCE("));
            for (std::size_t i = 0; i < a.size(); ++i) {
                if (i)
                    put(QStringLiteral(", "));
                expr(*a[i], POr);
            }
            put(u')');
            return;
        }
        case Fn::CStr:
            if (a[0]->type == ValueType::Text)
                expr(*a[0], POr);
            else
                cstr(*a[0]);
            return;
        case Fn::CLng:
        case Fn::CInt:
            if (pg()) {
                if (e.fn == Fn::CInt)
                    put(QStringLiteral("CAST("));
                fn("qel_clng", e);
                if (e.fn == Fn::CInt)
                    put(QStringLiteral(" AS smallint)"));
            } else {
                fn(e.fn == Fn::CLng ? "qel_clng" : "qel_cint", e);
            }
            return;
        case Fn::CDbl:
            if (pg()) {
                castAs(*a[0], "double precision");
            } else {
                fn("qel_cdbl", e);
            }
            return;
        case Fn::CCur:
            if (pg()) {
                castAs(*a[0], "numeric(19,4)");
            } else {
                fn("qel_ccur", e);
            }
            return;
        case Fn::CDate:
            if (pg() && a[0]->type == ValueType::Date)
                expr(*a[0], POr);
            else
                fn("qel_cdate", e);
            return;
        case Fn::CBool:
            if (pg()) {
                textFn("qel_cbool", *a[0]);
            } else {
                fn("qel_cbool", e);
            }
            return;
        case Fn::Format: format(e); return;
        case Fn::Year: datePart(Interval::Year, *a[0]); return;
        case Fn::Month: datePart(Interval::Month, *a[0]); return;
        case Fn::Day: datePart(Interval::Day, *a[0]); return;
        case Fn::Hour: datePart(Interval::Hour, *a[0]); return;
        case Fn::Minute: datePart(Interval::Minute, *a[0]); return;
        case Fn::Second: datePart(Interval::Second, *a[0]); return;
        case Fn::Weekday: datePart(Interval::Weekday, *a[0]); return;
        case Fn::DatePart: datePart(e.interval, *a[0]); return;
        case Fn::DateAdd:
            put(QStringLiteral("qel_dateadd(%1, ").arg(int(e.interval)));
            expr(*a[0], POr);
            put(QStringLiteral(", "));
            dateArg(*a[1]);
            put(u')');
            return;
        case Fn::DateDiff:
            put(QStringLiteral("qel_datediff(%1, ").arg(int(e.interval)));
            dateArg(*a[0]);
            put(QStringLiteral(", "));
            dateArg(*a[1]);
            put(u')');
            return;
        case Fn::DateSerial: fn("qel_dateserial", e); return;
        case Fn::DateValue:
            if (!pg()) {
                fn("qel_datevalue", e);
                return;
            }
            put(QStringLiteral("date_trunc('day', "));
            dateArg(*a[0]);
            put(u')');
            return;
        case Fn::TimeValue:
            if (!pg()) {
                fn("qel_timevalue", e);
                return;
            }
            put(QStringLiteral("(TIMESTAMP '1899-12-30' + CAST("));
            dateArg(*a[0]);
            put(QStringLiteral(" AS time))"));
            return;
        case Fn::EOMonth:
            if (!pg()) {
                fn("qel_eomonth", e);
                return;
            }
            put(QStringLiteral("(date_trunc('month', "));
            dateArg(*a[0]);
            if (a.size() > 1) {
                put(QStringLiteral(") + ("));
                expr(*a[1], PAdd);
                put(QStringLiteral(" + 1) * INTERVAL '1 month' - INTERVAL '1 day')"));
            } else {
                put(QStringLiteral(") + INTERVAL '1 month' - INTERVAL '1 day')"));
            }
            return;
        case Fn::Now: put(pg() ? QStringLiteral("LOCALTIMESTAMP") : QStringLiteral("qel_now()")); return;
        case Fn::Date:
            put(pg() ? QStringLiteral("CAST(CURRENT_DATE AS timestamp)") : QStringLiteral("qel_date()"));
            return;
        case Fn::Left:
        case Fn::Right:
        case Fn::Mid:
            if (!pg()) {
                fn(e.fn == Fn::Left ? "qel_left" : e.fn == Fn::Right ? "qel_right" : "qel_mid", e);
                return;
            }
            put(e.fn == Fn::Left ? QStringLiteral("left(") : e.fn == Fn::Right ? QStringLiteral("right(")
                                                                                : QStringLiteral("substr("));
            asText(*a[0]);
            put(QStringLiteral(", "));
            args(e, 1);
            put(u')');
            return;
        case Fn::Len:
        case Fn::LenTrim:
            put(QStringLiteral("length("));
            if (e.fn == Fn::LenTrim)
                put(QStringLiteral("rtrim("));
            asText(*a[0]);
            if (e.fn == Fn::LenTrim)
                put(QStringLiteral(", ' ')"));
            put(u')');
            return;
        case Fn::InStr:
            put(QStringLiteral("qel_instr("));
            expr(*a[0], POr);
            put(QStringLiteral(", "));
            asText(*a[1]);
            put(QStringLiteral(", "));
            asText(*a[2]);
            put(u')');
            return;
        case Fn::UCase:
        case Fn::LCase:
            put(pg() ? (e.fn == Fn::UCase ? QStringLiteral("upper(") : QStringLiteral("lower("))
                     : (e.fn == Fn::UCase ? QStringLiteral("qel_upper(") : QStringLiteral("qel_lower(")));
            asText(*a[0]);
            put(u')');
            return;
        case Fn::Trim:
        case Fn::LTrim:
        case Fn::RTrim:
            put(e.fn == Fn::Trim ? (pg() ? QStringLiteral("btrim(") : QStringLiteral("trim("))
                                 : e.fn == Fn::LTrim ? QStringLiteral("ltrim(") : QStringLiteral("rtrim("));
            asText(*a[0]);
            put(QStringLiteral(", ' ')"));
            return;
        case Fn::Replace:
            put(QStringLiteral("qel_replace("));
            asText(*a[0]);
            put(QStringLiteral(", "));
            asText(*a[1]);
            put(QStringLiteral(", "));
            asText(*a[2]);
            put(u')');
            return;
        case Fn::Val:
            textFn("qel_val", *a[0]);
            return;
        case Fn::Abs: fn("abs", e); return;
        case Fn::Int: fn(pg() ? "floor" : "qel_int", e); return;
        case Fn::Fix: fn(pg() ? "trunc" : "qel_fix", e); return;
        case Fn::Round:
        case Fn::RoundAway:
            if (pg() && e.fn == Fn::RoundAway) {
                put(QStringLiteral("round(CAST("));
                expr(*a[0], POr);
                put(QStringLiteral(" AS numeric), "));
                args(e, 1);
                put(u')');
                return;
            }
            if (pg()) {
                fn("qel_round", e);
                return;
            }
            put(QStringLiteral("qel_round("));
            args(e);
            if (a.size() == 1)
                put(QStringLiteral(", 0"));
            put(e.fn == Fn::RoundAway ? QStringLiteral(", 1)") : QStringLiteral(", 0)"));
            return;
        case Fn::IsNumeric:
            if (pg()) {
                if (e.intResult)
                    put(QStringLiteral("CAST("));
                textFn("qel_isnumeric", *a[0]);
                if (e.intResult)
                    put(QStringLiteral(" AS integer)"));
            } else {
                put(QStringLiteral("qel_isnumeric("));
                expr(*a[0], POr);
                put(QStringLiteral(", %1)").arg(e.intResult ? 1 : 0));
            }
            return;
        case Fn::Count:
        case Fn::Sum:
        case Fn::Avg:
        case Fn::Min:
        case Fn::Max: aggregate(e); return;
        }
    }

    void aggregate(const Expr& e)
    {
        static const char* const names[] = {"count", "sum", "avg", "min", "max"};
        const Expr& x = *e.args[0];
        const bool currencySum = e.fn == Fn::Sum && x.type == ValueType::Currency && !pg();
        if (currencySum)
            put(QStringLiteral("round("));
        put(QLatin1String(names[int(e.fn) - int(Fn::Count)]));
        put(u'(');
        if (e.distinct)
            put(QStringLiteral("DISTINCT "));
        if (x.kind == ExprKind::Star) {
            put(u'*');
        } else if ((e.fn == Fn::Min || e.fn == Fn::Max) && x.type == ValueType::Text && !x.plainColumn) {
            if (pg())
                citext(x, POr);
            else
                collated(x);
        } else if (pg() && x.type == ValueType::Boolean && e.fn != Fn::Count) {
            castAs(x, "integer");
        } else {
            expr(x, POr);
        }
        put(u')');
        if (currencySum)
            put(QStringLiteral(", 4)"));
    }

    // CONVERT(text, date, style).
    void dateStyle(const Expr& x, int style)
    {
        if (!pg()) {
            put(QStringLiteral("qel_datetext("));
            expr(x, POr);
            put(QStringLiteral(", %1)").arg(style));
            return;
        }
        // 126 leaves out milliseconds of 0.
        if (style == 126)
            put(QStringLiteral("regexp_replace("));
        put(QStringLiteral("to_char("));
        dateArg(x);
        put(QStringLiteral(", '%1')").arg(postgresDateStylePattern(style)));
        if (style == 126)
            put(QStringLiteral(", '\\.000$', '')"));
    }

    void format(const Expr& e)
    {
        const auto& a = e.args;
        if (a.size() == 1) {
            cstr(*a[0]);
            return;
        }
        if (!pg()) {
            put(QStringLiteral("qel_format("));
            expr(*a[0], POr);
            put(QStringLiteral(", "));
            expr(*a[1], POr);
            put(QStringLiteral(", %1)").arg(int(a[0]->type)));
            return;
        }
        if (a[1]->kind != ExprKind::Literal || a[1]->value.kind() != Variant::Kind::String)
            translateFail(err::NotSupported, QStringLiteral("Format needs a constant format on PostgreSQL"), e.pos);
        bool date = false;
        bool percent = false;
        const QString pattern = postgresFormatPattern(a[1]->value.stringRef(), date, percent);
        put(QStringLiteral("to_char("));
        if (date) {
            dateArg(*a[0]);
        } else {
            castAs(*a[0], "numeric");
            if (percent)
                put(QStringLiteral(" * 100"));
        }
        put(QStringLiteral(", "));
        const bool saved = m_castTextParams;
        m_castTextParams = true;
        param(Variant(pattern));
        m_castTextParams = saved;
        put(u')');
    }

    void cast(const Expr& e)
    {
        using K = ColumnType::Kind;
        const Expr& x = *e.args[0];
        const ColumnType& t = e.castType;
        const int style = e.value.isNumericKind() ? int(e.value.toLong()) : -1;
        if (t.kind == K::Binary)
            translateFail(err::NotSupported, QStringLiteral("CAST to a binary type is not supported"), e.pos);
        if (t.kind == K::Text || t.kind == K::Memo || t.kind == K::Guid) {
            if (x.type == ValueType::Text)
                expr(x, POr);
            else if (style > 0)
                dateStyle(x, style);
            else
                cstr(x);
            return;
        }
        if (t.kind == K::Date && style > 0 && (x.type == ValueType::Text || x.type == ValueType::Unknown)) {
            // A text read in the style; Null when it is no such date.
            put(QStringLiteral("qel_todate("));
            asText(x);
            put(QStringLiteral(", %1)").arg(style));
            return;
        }
        if (t.kind == K::Date && x.type == ValueType::Date) {
            expr(x, POr);
            return;
        }
        if (!pg()) {
            // A value that does not convert gives Null (see castValue).
            put(QStringLiteral("qel_cast("));
            expr(x, POr);
            put(QStringLiteral(", %1, %2, %3)").arg(int(x.type)).arg(int(t.kind)).arg(t.scale));
            return;
        }
        const bool fromText = x.type == ValueType::Text || x.type == ValueType::Unknown;
        auto number = [&] {
            if (fromText)
                textFn("qel_tonumeric", x);
            else
                castAs(x, x.type == ValueType::Boolean ? "integer" : "numeric");
        };
        switch (t.kind) {
        case K::Byte:
        case K::Short:
        case K::Long:
        case K::BigInt:
        case K::Counter:
            // CAST to a whole number cuts the decimals off.
            put(QStringLiteral("CAST(trunc("));
            number();
            put(t.kind == K::BigInt ? QStringLiteral(") AS bigint)") : QStringLiteral(") AS integer)"));
            return;
        case K::Currency:
        case K::Decimal:
            put(QStringLiteral("CAST("));
            number();
            put(t.kind == K::Currency ? QStringLiteral(" AS numeric(19,4))")
                                      : QStringLiteral(" AS numeric(%1,%2))").arg(t.precision).arg(t.scale));
            return;
        case K::Single:
        case K::Double:
            put(QStringLiteral("CAST("));
            number();
            put(QStringLiteral(" AS double precision)"));
            return;
        case K::Date: textFn("qel_totimestamp", x); return;
        case K::Boolean:
            if (x.type == ValueType::Boolean) {
                expr(x, POr);
            } else if (isNumeric(x.type)) {
                put(u'(');
                expr(x, PCmp + 1);
                put(QStringLiteral(" <> 0)"));
            } else {
                textFn("qel_tobool", x);
            }
            return;
        default: break;
        }
    }

    Target m_t;
    const Analyzer* m_an;
    QString m_out;
    std::vector<Variant> m_params;
    bool m_castTextParams = false;
    bool m_inlineLiterals = false;
    bool m_inlineNumbers = false;
    int m_derivedNo = 0;
};

// ================================================================ entry points


// The most values one statement binds: SQLite takes 32766 unless built
// otherwise, PostgreSQL 65535.
constexpr std::size_t kMaxParams = 32766;

// Writes a text with an emitter; a text with more values than the targets
// bind is written again with its numbers, Booleans and dates as constants.
template <typename Write>
Emitted emitBounded(Target target, const Analyzer* analyzer, const Write& write)
{
    Emitter emitter(target, analyzer);
    write(emitter);
    Emitted out = emitter.result();
    if (out.params.size() <= kMaxParams)
        return out;
    Emitter inlined(target, analyzer, true);
    write(inlined);
    out = inlined.result();
    if (out.params.size() > kMaxParams)
        translateFail(err::NotSupported, QStringLiteral("The text holds %1 texts as values; at most %2 can be given")
                                             .arg(out.params.size())
                                             .arg(kMaxParams));
    return out;
}

}  // namespace

Emitted emitStatementInPlace(StatementNode& st, Target target, const Catalog* catalog)
{
    Analyzer analyzer(catalog);
    analyzer.statement(st);
    Emitted out = emitBounded(target, &analyzer, [&](Emitter& e) { e.statement(st); });
    if (st.kind == StatementKind::Select)
        out.columns = analyzer.resultColumns(*st.select);
    return out;
}

Emitted emitStatement(const StatementNode& node, Target target, const Catalog* catalog)
{
    std::shared_ptr<StatementNode> st = node.clone();
    return emitStatementInPlace(*st, target, catalog);
}

Emitted emitCondition(const Expr* condition, Target target, const Catalog* catalog,
                      const QString& table)
{
    if (!condition)
        return Emitter(target).result();
    Analyzer analyzer(catalog);
    ExprPtr e = condition->clone();
    analyzer.condition(*e, table);
    return emitBounded(target, nullptr, [&](Emitter& out) { out.conditionOnly(*e); });
}

Emitted emitStoredCondition(const Expr* condition, const Catalog* catalog, const QString& table)
{
    Emitter emitter(Target::PostgreSQL);
    emitter.bindNothing();
    if (condition) {
        Analyzer analyzer(catalog);
        ExprPtr e = condition->clone();
        analyzer.condition(*e, table);
        emitter.conditionOnly(*e);
    }
    return emitter.result();
}

Emitted emitOrder(const std::vector<OrderItem>& items, Target target, const Catalog* catalog,
                  const QString& table)
{
    std::vector<OrderItem> copy;
    for (const OrderItem& o : items)
        copy.push_back(o.clone());
    Analyzer analyzer(catalog);
    analyzer.order(copy, table);
    return emitBounded(target, nullptr, [&](Emitter& out) { out.orderOnly(copy); });
}

std::vector<Column> selectIntoColumns(const StatementNode& node, const Catalog* catalog)
{
    std::shared_ptr<StatementNode> st = node.clone();
    Analyzer analyzer(catalog);
    analyzer.statement(*st);
    std::vector<Column> out;
    for (const ResultColumn& c : analyzer.resultColumns(*st->select)) {
        ColumnType t;
        switch (c.type) {
        case ValueType::Boolean: t.kind = ColumnType::Boolean; break;
        case ValueType::Integer: t.kind = ColumnType::Long; break;
        case ValueType::Currency: t.kind = ColumnType::Currency; break;
        case ValueType::Double: t.kind = ColumnType::Double; break;
        case ValueType::Date: t.kind = ColumnType::Date; break;
        case ValueType::Binary: t.kind = ColumnType::Binary; break;
        default: t.kind = ColumnType::Memo; break;
        }
        out.push_back(Column{c.name, t});
    }
    return out;
}

}  // namespace qel::sql::detail
