// The analysis: every name looked up in its scope (and in the catalogue,
// when there is one), value types, Yes/No values where numbers are wanted,
// literals converted to the types they meet, long AND/OR chains folded.
#include "components/sql/analyzer.h"

#include "components/sql/functions.h"
#include "components/sql/runtime.h"
#include "components/sql/treeutil.h"

#include "platform/error.h"

#include <algorithm>
#include <cmath>

namespace qel::sql::detail {

namespace {

// A Yes/No operand where the node takes a number counts as -1 (Jet) or
// 1 (T-SQL bit) for True: a literal becomes that number, anything else
// goes through an Op::Number node, which each target writes its way.
void numbersOfTruths(Expr& e)
{
    // The arguments need their types before this runs, which expr() ensures by visiting them
    // first. A null pointer is a part that was left out, such as the operand or ELSE of a CASE,
    // and is skipped.
    for (std::size_t i = 0; i < e.args.size(); ++i) {
        ExprPtr& a = e.args[i];
        if (!a || a->type != ValueType::Boolean || !takesNumber(e.kind, e.op, e.fn, e.castType, e.tsql, i))
            continue;
        if (a->kind == ExprKind::Literal) {
            a->value = numberOfTruth(a->value, e.tsql);
            a->type = ValueType::Integer;
            continue;
        }
        // a refers to the slot inside e.args, so the operand moves into the new node and the node
        // into the slot: the parent keeps its argument count and order.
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

// One more branch of a CASE, IIf or COALESCE into the type t of the
// branches so far (the literal Null has none).
void mergeInto(ValueType& t, bool& first, const Expr& branch)
{
    // Neither t nor first changes for a literal Null, so the branches Null and 5 give the type of
    // 5. If every branch is Null, t stays as the caller set it, Unknown.
    if (branch.nullLiteral)
        return;
    t = first ? branch.type : widen(t, branch.type);
    first = false;
}

// A long chain of "column = value" terms (OR) or "column <> value" terms
// (AND): the terms of one column become one IN (NOT IN) list, which the
// databases look up at once; tested term by term, SQLite takes time
// that grows with the square of the number of terms. Both forms mean
// the same, Nulls included.
void foldIntoLists(Expr& e)
{
    // For example, ID = 1 OR Total > 3 OR 2 = ID ends as the two terms ID IN (1, 2) and Total > 3.
    // The lists come first and the other terms follow in their old order, which changes nothing in
    // the result of AND or OR.
    const Op wanted = e.op == Op::Or ? Op::Eq : Op::Ne;
    std::vector<ExprPtr> lists;
    std::vector<ExprPtr> others;
    for (ExprPtr& term : e.args) {
        if (term->kind == ExprKind::Binary && term->op == wanted) {
            ExprPtr* column = &term->args[0];
            ExprPtr* value = &term->args[1];
            // Just the two pointers change places, so "5 = ID" is read like "ID = 5" while the
            // term stays whole in case it goes to the others.
            if ((*column)->kind == ExprKind::Literal)
                std::swap(column, value);
            if ((*column)->kind == ExprKind::Column && (*column)->plainColumn && (*value)->kind == ExprKind::Literal) {
                // The terms were analysed before their chain, so column names already have their
                // final spelling when sameExpr compares them. Each term is checked against the
                // lists found so far, at most one per distinct column.
                auto list = std::find_if(lists.begin(), lists.end(),
                                         [&](const ExprPtr& l) { return sameExpr(l->args[0].get(), column->get()); });
                if (list == lists.end()) {
                    auto in = std::make_unique<Expr>();
                    in->kind = ExprKind::InList;
                    in->pos = term->pos;
                    in->negated = wanted == Op::Ne;
                    in->type = ValueType::Boolean;
                    // The column of the first term becomes args[0] of the list and the values
                    // follow it. Later terms of that column give up their value alone; their own
                    // column node goes when e.args is replaced.
                    in->args.push_back(std::move(*column));
                    lists.push_back(std::move(in));
                    // push_back may move the vector's storage, which would leave the iterator from
                    // find_if invalid, so it is taken anew.
                    list = lists.end() - 1;
                }
                (*list)->args.push_back(std::move(*value));
                continue;
            }
        }
        others.push_back(std::move(term));
    }
    for (ExprPtr& list : lists) {
        // args holds the column and then the value here, so a lone "5 = ID" comes back as "ID =
        // 5"; = and <> mean the same either way round.
        if (list->args.size() == 2) {   // one value: the term as it was
            list->kind = ExprKind::Binary;
            list->op = wanted;
            list->negated = false;
        }
    }
    for (ExprPtr& other : others)
        lists.push_back(std::move(other));
    e.args = std::move(lists);
    // When all terms went into one list there is nothing left to join and e becomes that list
    // itself. The node is moved to a local first, because assigning to e replaces the e.args that
    // owned it.
    if (e.args.size() == 1) {
        ExprPtr only = std::move(e.args.front());
        e = std::move(*only);
    }
}

// The type of a function's value, by the rule of its row.
ValueType callType(const Expr& e, const FnRow& row)
{
    // A missing argument counts as Unknown, so the rules that look at the first argument also work
    // for a call without one.
    auto argType = [&](std::size_t i) { return i < e.args.size() && e.args[i] ? e.args[i]->type : ValueType::Unknown; };
    switch (row.type) {
    case FnType::Text: return ValueType::Text;
    case FnType::Integer: return ValueType::Integer;
    case FnType::Double: return ValueType::Double;
    case FnType::Currency: return ValueType::Currency;
    case FnType::Date: return ValueType::Date;
    case FnType::Boolean: return ValueType::Boolean;
    case FnType::FirstArg: return argType(0);
    case FnType::NumberOfFirst: return argType(0) == ValueType::Boolean ? ValueType::Integer : argType(0);
    case FnType::BothBranches: {
        ValueType t = ValueType::Unknown;
        bool first = true;
        // args[0] is left out: the value comes from one of the two branches, so they alone decide
        // the type.
        mergeInto(t, first, *e.args[1]);
        mergeInto(t, first, *e.args[2]);
        return t;
    }
    case FnType::AllArgs: {
        ValueType t = ValueType::Unknown;
        bool first = true;
        for (const ExprPtr& a : e.args)
            mergeInto(t, first, *a);
        return t;
    }
    case FnType::BooleanOrInteger: return e.intResult ? ValueType::Integer : ValueType::Boolean;
    }
    return ValueType::Unknown;
}

}  // namespace

// Works on the tree in place: names take the catalogue's spelling, nodes get their types and
// literals are converted. A fault found on the way ends the analysis through translateFail, so the
// tree may then be half changed.
void Analyzer::statement(StatementNode& st)
{
    switch (st.kind) {
    case StatementKind::Select:
    // For SELECT INTO the query alone is analysed. The table it makes is not looked up, since it
    // need not exist yet; the same holds for the table of CREATE TABLE below.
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
        // The check is wanted here just for its fault: the name it returns is dropped, and
        // dropColumns keeps the spelling of the text. CREATE INDEX below does store the
        // catalogue's spelling.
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

// Analyses a condition that stands outside a statement, with the one table as its source. Given no
// table, the scope is empty: with a catalogue a column name then fails as unknown, without one it
// passes as written.
void Analyzer::condition(Expr& e, const QString& table)
{
    Scope scope;
    if (!table.isEmpty())
        scope.sources.push_back(tableSource(QStringList{table}, QString(), 0));
    expr(e, scope);
}

// There is no select list to point into, so a number stays a plain literal here and is not read as
// a position, as orderBy() would read it.
void Analyzer::order(std::vector<OrderItem>& items, const QString& table)
{
    Scope scope;
    if (!table.isEmpty())
        scope.sources.push_back(tableSource(QStringList{table}, QString(), 0));
    for (OrderItem& o : items)
        expr(*o.expr, scope);
}

// The result columns of an analysed SELECT: "*" expanded where known.
std::vector<ResultColumn> Analyzer::resultColumns(const Select& s) const
{
    // Reads what select() left behind: item types, the aliases given to unnamed expressions, the
    // recorded stars and the scopes. It therefore has to run after the analysis, on the same tree.
    std::vector<ResultColumn> out;
    for (const SelectItem& item : s.items) {
        if (item.expr->kind == ExprKind::Star) {
            if (const std::vector<StarSource>* star = starColumns(item.expr.get())) {
                std::size_t n = out.size();
                for (const StarSource& src : *star)
                    n += src.columns.size();
                out.reserve(n);
                for (const StarSource& src : *star)
                    for (const Column& c : src.columns)
                        out.push_back(ResultColumn{c.name, valueTypeOf(c.type)});
                continue;
            }
            // A star without a recorded list, for instance one over a derived table, is resolved
            // from the sources its select kept. A plain table adds nothing when there is no
            // catalogue, so the result can then be shorter than what the database returns.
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
        // value() gives an empty text where last() would fail on an empty list. An expression that
        // is not a column has no name parts to rely on, and selectCore() has given it an alias.
        c.name = item.alias.isEmpty() ? item.expr->parts.value(item.expr->parts.size() - 1) : item.alias;
        out.push_back(c);
    }
    return out;
}

// Looks up the last part of the name alone, so dbo.Orders is searched as Orders. The result is the
// catalogue's spelling, and nullopt means that there is no catalogue, not that the table is
// missing.
std::optional<QString> Analyzer::checkTable(const QStringList& name, int pos)
{
    if (!m_catalog)
        return std::nullopt;
    const std::optional<QString> t = m_catalog->tableName(name.last());
    if (!t)
        translateFail(err::UnknownTable, QStringLiteral("Unknown table \"%1\"").arg(joinedName(name)), pos);
    return t;
}

// Returns the catalogue's spelling of the column, or the given name unchanged when there is no
// catalogue to ask.
QString Analyzer::checkColumnOf(const QStringList& table, const QString& column, int pos)
{
    if (!m_catalog)
        return column;
    const QString t = checkTable(table, pos).value_or(table.last());
    const std::optional<Column> c = m_catalog->column(t, column);
    if (!c)
        translateFail(err::UnknownColumn, QStringLiteral("Unknown column \"%1\" in table \"%2\"").arg(column, t), pos);
    // Reading c is valid because translateFail does not return.
    return c->name;
}

// nameParts keeps the name as written and exposed the one that the rest of the query goes by. The
// aliased flag tells qualifiedColumn() that the table's own name is hidden: after FROM Orders AS
// o, o.ID resolves and Orders.ID does not.
Source Analyzer::tableSource(const QStringList& name, const QString& alias, int pos)
{
    Source s;
    s.nameParts = name;
    s.table = checkTable(name, pos).value_or(name.last());
    s.aliased = !alias.isEmpty();
    s.exposed = alias.isEmpty() ? s.table : alias;
    return s;
}

// This and resultColumns() call each other, one step down for each level of derived tables. A
// plain table without a catalogue adds no columns.
void Analyzer::expandSource(const Source& src, std::vector<ResultColumn>& out) const
{
    if (src.derived) {
        std::vector<ResultColumn> inner = resultColumns(*src.derived);
        out.insert(out.end(), inner.begin(), inner.end());
    } else if (m_catalog) {
        const std::vector<Column> columns = m_catalog->columns(src.table);
        out.reserve(out.size() + columns.size());
        for (const Column& c : columns)
            out.push_back(ResultColumn{c.name, valueTypeOf(c.type)});
    }
}

void Analyzer::insert(StatementNode& st)
{
    const std::optional<QString> table = checkTable(st.table, st.tablePos);
    // types runs parallel to insertColumns, so value i of a row is converted to the type of column
    // i. Without a column list it stays empty and the values keep their own types.
    std::vector<ValueType> types;
    for (QString& c : st.insertColumns) {
        c = checkColumnOf(st.table, c, st.tablePos);
        types.push_back(columnType(table, c));
    }
    // The rows of VALUES see no table. With a catalogue, a column name among the values is thus
    // refused as unknown.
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
        // The counts can be compared only when both are visible in the text: a missing column list
        // or a "*" in the query hides one of them, and the check is left out.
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

// Unknown is the answer whenever the type cannot be told, and coerce() leaves a literal alone when
// it meets Unknown.
ValueType Analyzer::columnType(const std::optional<QString>& table, const QString& column) const
{
    if (!m_catalog || !table)
        return ValueType::Unknown;
    const std::optional<Column> c = m_catalog->column(*table, column);
    return c ? valueTypeOf(c->type) : ValueType::Unknown;
}

void Analyzer::updateOrDelete(StatementNode& st)
{
    Scope scope;
    Source target = tableSource(st.table, st.alias, st.tablePos);
    if (m_catalog)
        st.table.last() = target.table;
    // The target enters the scope before the FROM tables, so the ON conditions there can use its
    // columns and tableRef() refuses a table that repeats its name. It goes in as a copy because
    // target is still read below.
    scope.sources.push_back(target);
    for (TableRefPtr& t : st.from)
        tableRef(*t, scope, nullptr);
    for (Assignment& a : st.sets) {
        QStringList& parts = a.column->parts;
        // The qualifier may be the target's alias, or its table name if it has no alias. In UPDATE
        // Orders AS o, setting o.Total passes and setting Orders.Total is refused.
        if (parts.size() == 2 && !sameName(parts.front(), target.exposed)
            && !(sameName(parts.front(), target.table) && !target.aliased))
            translateFail(err::NotSupported,
                          QStringLiteral("Only columns of the table \"%1\" can be set").arg(target.table),
                          a.column->pos);
        const QString name = parts.last();
        // With the target settled, the qualifier is dropped: o.Total becomes Total in the
        // catalogue's spelling.
        parts = QStringList{checkColumnOf(QStringList{target.table}, name, a.column->pos)};
        const ValueType t = columnType(m_catalog ? std::optional<QString>(target.table) : std::nullopt, parts.last());
        // The column being set does not go through expr(), so its type and plainColumn are filled
        // in by hand. The value does, and before coerce(), which reads the literal's type and Null
        // mark that expr() sets.
        a.column->type = t;
        a.column->plainColumn = true;
        expr(*a.value, scope);
        coerce(*a.value, t);
    }
    if (st.where)
        expr(*st.where, scope);
}

// A default is analysed in an empty scope, so with a catalogue it cannot name a column; a literal
// takes the type of the column it fills.
void Analyzer::columnDefault(ColumnDef& c)
{
    if (c.defaultValue) {
        Scope none;
        expr(*c.defaultValue, none);
        coerce(*c.defaultValue, valueTypeOf(c.type));
    }
}

// expandStars: "*" of a select list becomes the catalogue's column list
// (not in EXISTS, where no value leaves the database).
void Analyzer::select(Select& s, const Scope* outer, bool expandStars)
{
    // The steps build on each other: selectCore() makes the scope and the item types,
    // compoundTypes() widens those types over the members, and orderBy() copies them to its keys.
    // Every member gets the same outer scope and cannot see the tables of the others.
    selectCore(s, outer, expandStars);
    for (auto& [op, member] : s.compound) {
        selectCore(*member, outer, expandStars);
        if (member->items.size() != s.items.size()) {
            // A "*" counts as one item whatever it stands for, so unequal item counts prove a
            // fault only when neither select has one.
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
    compoundTypes(s);
    orderBy(s);
}

// Item types of a compound: the widest of the members.
void Analyzer::compoundTypes(Select& s)
{
    // The result goes into the items of the first select, which resultColumns(), orderBy() and an
    // enclosing query read; the members keep their own types.
    for (auto& [op, member] : s.compound)
        for (std::size_t i = 0; i < s.items.size() && i < member->items.size(); ++i) {
            Expr& a = *s.items[i].expr;
            const Expr& b = *member->items[i].expr;
            if (a.kind == ExprKind::Star || b.kind == ExprKind::Star)
                continue;
            // A literal Null says nothing about its column, so SELECT Null UNION SELECT 5 takes
            // the type of the 5, and a Null in the member leaves the first select's type as it is.
            if (a.nullLiteral)
                a.type = b.type;
            else if (!b.nullLiteral)
                a.type = widen(a.type, b.type);
        }
}

// ORDER BY sees the columns of the (first) select and its aliases, not the
// names of an outer query (ordering by those is meaningless).
void Analyzer::orderBy(Select& s)
{
    // The select's own scope without the queries around it, for the while.
    Scope& scope = m_scopes.at(&s);
    // The destructor puts the parent back however the function ends, also when a fault is thrown
    // from the loop. Until then a sub-query inside ORDER BY cannot reach the outer queries either,
    // as its parent is this scope.
    struct Detached {
        Scope& scope;
        const Scope* parent;
        ~Detached() { scope.parent = parent; }
    } detached{scope, scope.parent};
    scope.parent = nullptr;
    for (OrderItem& o : s.orderBy) {
        Expr& e = *o.expr;
        // A whole number is the position of a select item, counted from 1 in the text and from 0
        // in slot: ORDER BY 2 gives slot 1 and the type of the second item. Zero, negatives and
        // numbers beyond the list are refused.
        if (e.kind == ExprKind::Literal && e.value.kind() == Variant::Kind::Long) {
            const int n = e.value.toLong();
            if (n < 1 || std::size_t(n) > s.items.size())
                translateFail(err::Syntax, QStringLiteral("ORDER BY position out of range"), e.pos);
            e.slot = n - 1;
            e.type = s.items[std::size_t(n - 1)].expr->type;
            continue;
        }
        // Aliases are tried before the columns of the tables. In SELECT Price * 2 AS Price ...
        // ORDER BY Price the key is the doubled value, not the stored column.
        if (orderByName(s, e))
            continue;
        expr(e, scope);
        // A key that repeats a select item gets that item's slot, the first one if several are
        // equal. The comparison comes after expr(), so that differences in how a name was written
        // are gone.
        for (std::size_t i = 0; i < s.items.size(); ++i)
            if (sameExpr(&e, s.items[i].expr.get())) {
                e.slot = int(i);
                break;
            }
    }
}

// An order key that names a select item: by its alias, or in a compound by
// the item's output name.
bool Analyzer::orderByName(const Select& s, Expr& e) const
{
    // A name with a qualifier, such as A.Name, means a column of a table and is left to expr().
    if (e.kind != ExprKind::Column || e.parts.size() != 1)
        return false;
    for (std::size_t i = 0; i < s.items.size(); ++i)
        if (sameName(s.items[i].alias, e.parts.front())) {
            e.slot = int(i);
            e.type = s.items[i].expr->type;
            return true;
        }
    // In a single select a bare column name is left to expr(), which also finds it ambiguous where
    // two tables have it. A compound has its output columns to sort by, so there the names of the
    // first select's items count too.
    if (s.compound.empty())
        return false;
    for (std::size_t i = 0; i < s.items.size(); ++i) {
        const Expr& item = *s.items[i].expr;
        if (item.kind == ExprKind::Column && sameName(item.parts.last(), e.parts.front())) {
            e.slot = int(i);
            e.type = item.type;
            return true;
        }
    }
    return false;
}

void Analyzer::selectCore(Select& s, const Scope* outer, bool expandStars)
{
    // The reference is used while nested selects add scopes of their own, so m_scopes must be a
    // map whose elements stay where they are. The entry outlives this call because lookupOutput()
    // and resultColumns() read its sources later. FROM is handled first, as all other clauses look
    // names up in what it adds.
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
                // Without a catalogue an unmatched qualifier is let through as written.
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
    // The counter moves for unnamed expressions alone: SELECT A, B + 1, C * 2 gives A, Expr1000
    // and Expr1001. It has to happen before orderBy() and before an enclosing query looks names
    // up, since both find these items by alias.
    for (SelectItem& item : s.items)
        if (item.alias.isEmpty() && item.expr->kind != ExprKind::Column && item.expr->kind != ExprKind::Star)
            item.alias = QStringLiteral("Expr%1").arg(1000 + exprNo++);
    if (s.where)
        expr(*s.where, scope);
    // A grouping key equal to a select item is tied to it by slot, as in orderBy(), but aliases
    // are not tried: a name here means a column of the sources.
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
void Analyzer::expandStar(const Expr& star, const Scope& scope)
{
    if (!m_catalog)
        return;
    std::vector<StarSource> sources;
    bool any = false;
    for (const Source& src : scope.sources) {
        if (!star.parts.isEmpty() && !sameName(src.exposed, star.parts.front()))
            continue;
        // One derived table among the sources covered leaves the whole star unrecorded, the plain
        // tables beside it included.
        if (src.derived)
            return;   // a derived table's own list is explicit already
        sources.push_back(StarSource{src.exposed, m_catalog->columns(src.table)});
        any = any || !sources.back().columns.empty();
    }
    // The list is filed under the address of the star's node, so the tree must stay in place for
    // as long as starColumns() is asked. Nothing is filed if the catalogue lists no column for any
    // of the tables, and the star then stays a star.
    if (any)
        m_stars[&star] = std::move(sources);
}

const std::vector<StarSource>* Analyzer::starColumns(const Expr* star) const
{
    // nullptr means that no list was recorded and the star is to be taken as written.
    const auto it = m_stars.find(star);
    return it == m_stars.end() ? nullptr : &it->second;
}

void Analyzer::tableRef(TableRef& t, Scope& scope, const Scope* outer)
{
    switch (t.kind) {
    case TableRef::Table: {
        Source src = tableSource(t.name, t.alias, t.pos);
        t.canonical = src.table;
        // Nested joins fill the same scope, so the check reaches across the whole FROM clause: A
        // twice is refused, A and A AS B pass.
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
        // Borrowed from the tree, which keeps owning the sub-query. Lookups go through this
        // pointer to the items just analysed.
        src.derived = t.derived.get();
        scope.sources.push_back(std::move(src));
        return;
    }
    case TableRef::Join: {
        // The sources of a side an outer join may give no row for read Null
        // there, whatever their columns hold.
        const std::size_t leftFrom = scope.sources.size();
        tableRef(*t.left, scope, outer);
        const std::size_t rightFrom = scope.sources.size();
        tableRef(*t.right, scope, outer);
        const bool leftOuter = t.join == JoinType::Right || t.join == JoinType::Full;
        const bool rightOuter = t.join == JoinType::Left || t.join == JoinType::Full;
        // The left side's sources lie from leftFrom up to rightFrom, the right side's from there
        // to the end. A LEFT JOIN B marks B; if that result is the left side of a RIGHT JOIN C, A
        // is marked as well. A mark is not taken back by a further join.
        for (std::size_t i = leftFrom; i < scope.sources.size(); ++i)
            if (i < rightFrom ? leftOuter : rightOuter)
                scope.sources[i].outerSide = true;
        if (t.on) {
            // ON works on a copy of the sources gathered so far, so it sees both sides and
            // whatever stood before them in FROM, but no table that follows. The copy is made
            // after the marking, so columns from an optional side count as nullable here too.
            Scope onScope;
            onScope.parent = scope.parent;
            onScope.sources = scope.sources;
            expr(*t.on, onScope);
        }
        return;
    }
    }
}

Lookup Analyzer::lookupInSource(const Source& src, const QString& name, ValueType& type, QString& canonical,
                                bool* notNull) const
{
    // For a derived table the names its query puts out are searched. notNull is not written on
    // this path, so the caller's false stands.
    if (src.derived)
        return lookupOutput(*src.derived, name, type, canonical);
    // Maybe means that the column could be there but nothing can confirm it; type and canonical
    // stay as the caller set them.
    if (!m_catalog)
        return Lookup::Maybe;
    const std::optional<Column> c = m_catalog->column(src.table, name);
    if (!c)
        return Lookup::NotFound;
    type = valueTypeOf(c->type);
    canonical = c->name;
    // NOT NULL in the table is not enough: in A LEFT JOIN B a required column of B still reads
    // Null in the rows of A without a match.
    if (notNull)
        *notNull = c->notNull && !src.outerSide;
    return Lookup::Found;
}

Lookup Analyzer::lookupOutput(const Select& s, const QString& name, ValueType& type, QString& canonical) const
{
    // A Maybe from a star is kept while the search goes on, since a later item may still match for
    // certain. The first certain match ends it.
    Lookup result = Lookup::NotFound;
    for (const SelectItem& item : s.items) {
        if (item.expr->kind == ExprKind::Star) {
            const auto it = m_scopes.find(&s);
            if (it == m_scopes.end())
                continue;
            for (const Source& src : it->second.sources) {
                if (!item.expr->parts.isEmpty() && !sameName(src.exposed, item.expr->parts.front()))
                    continue;
                // A star passes the question on to the sources behind it, which may be derived
                // tables and lead back here one level deeper.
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

void Analyzer::column(Expr& e, const Scope& scope)
{
    QStringList& parts = e.parts;
    const QString name = parts.last();
    if (parts.size() >= 2) {
        qualifiedColumn(e, scope);
        return;
    }
    // The search goes from the innermost query outwards and stops at the first scope with an
    // answer, so an inner column hides an outer one of the same name.
    for (const Scope* sc = &scope; sc; sc = sc->parent) {
        int found = 0;
        int maybe = 0;
        ValueType foundType = ValueType::Unknown;
        QString foundName;
        bool foundNotNull = false;
        for (const Source& src : sc->sources) {
            ValueType t = ValueType::Unknown;
            QString c;
            bool notNull = false;
            const Lookup r = lookupInSource(src, name, t, c, &notNull);
            if (r == Lookup::Found) {
                ++found;
                foundType = t;
                foundName = c;
                foundNotNull = notNull;
            } else if (r == Lookup::Maybe) {
                ++maybe;
            }
        }
        // One certain match beside a possible one is ambiguous too. Without a catalogue, ID in
        // FROM T, (SELECT ID FROM U) AS D is certain in D and possible in T, so it needs a
        // qualifier.
        if (found > 1 || (found == 1 && maybe > 0))
            translateFail(err::UnknownColumn, QStringLiteral("The column name \"%1\" is ambiguous").arg(name), e.pos);
        if (found == 1) {
            if (parts.front() != foundName)
                parts.front() = foundName;
            e.type = foundType;
            e.plainColumn = true;
            e.neverNull = foundNotNull;
            return;
        }
        // Tables with unknown columns also end the search: the name is taken to belong to this
        // scope, keeps its spelling and gets no type.
        if (maybe > 0) {
            e.plainColumn = true;
            return;
        }
    }
    if (m_catalog)
        translateFail(err::UnknownColumn, QStringLiteral("Unknown column \"%1\"").arg(name), e.pos);
    // No scope had an answer and there is no catalogue to prove the name wrong, so it stands as
    // written.
    e.plainColumn = true;
}

// A column named with its table or alias (A.Name).
void Analyzer::qualifiedColumn(Expr& e, const Scope& scope)
{
    QStringList& parts = e.parts;
    const QString name = parts.last();
    ValueType type = ValueType::Unknown;
    QString canonical = name;
    // The part just before the column name counts: dbo.Orders.ID is searched under Orders.
    const QString qualifier = parts[parts.size() - 2];
    for (const Scope* sc = &scope; sc; sc = sc->parent) {
        for (const Source& src : sc->sources) {
            const bool byAlias = sameName(src.exposed, qualifier);
            // The name as written in FROM also serves as qualifier, but not once the table has an
            // alias.
            const bool byName = !src.aliased && !src.derived && sameName(src.nameParts.last(), qualifier);
            if (!byAlias && !byName)
                continue;
            bool notNull = false;
            const Lookup r = lookupInSource(src, name, type, canonical, &notNull);
            // The first source that fits the qualifier decides. If the column is not in it, the
            // search does not go on to the outer queries.
            if (r == Lookup::NotFound)
                translateFail(err::UnknownColumn,
                              QStringLiteral("Unknown column \"%1\"").arg(joinedName(parts)), e.pos);
            // The qualifier as the emitted FROM clause spells it.
            if (parts.size() != 2)
                parts = QStringList{src.exposed, name};
            else if (parts.front() != src.exposed)
                parts.front() = src.exposed;
            // A merely possible match has no catalogue spelling to offer, so the name stays as it
            // is and the type remains Unknown.
            if (r == Lookup::Found && parts.last() != canonical)
                parts.last() = canonical;
            e.type = type;
            e.plainColumn = true;
            e.neverNull = notNull;
            return;
        }
    }
    if (m_catalog)
        translateFail(err::UnknownColumn, QStringLiteral("Unknown column \"%1\"").arg(joinedName(parts)), e.pos);
}

void Analyzer::expr(Expr& e, const Scope& scope)
{
    // Works from the leaves up: the arguments first, then a sub-query, then the node itself, whose
    // type is derived from theirs.
    for (ExprPtr& a : e.args)
        if (a)
            expr(*a, scope);
    // The sub-query gets this scope as its outer one, which lets it use the columns of the query
    // around it.
    if (e.sub)
        select(*e.sub, &scope, e.kind != ExprKind::Exists);
    // This must follow the arguments' types and precede the switch, so that the node's own type is
    // worked out from the numbers and no longer from the Booleans.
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
    // Both bounds take the type of the tested value, so quoted dates around a date column are
    // compared as dates and not as text.
    case ExprKind::Between:
        coerce(*e.args[1], e.args[0]->type);
        coerce(*e.args[2], e.args[0]->type);
        e.type = ValueType::Boolean;
        return;
    // args[0] is the tested value and the list begins at 1; each literal in it takes the type of
    // that value.
    case ExprKind::InList:
        for (std::size_t i = 1; i < e.args.size(); ++i)
            coerce(*e.args[i], e.args[0]->type);
        e.type = ValueType::Boolean;
        return;
    case ExprKind::InSelect: {
        // A lone "*" is refused when there is a catalogue, even over a table of one column.
        // Without one the number of columns cannot be known and it passes.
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
    case ExprKind::Case: caseExpr(e); return;
    case ExprKind::Cast:
        // A number in e.value is the style of a CONVERT. It is refused only if the source is known
        // to be neither date nor text; an Unknown source gets the benefit of the doubt.
        e.type = valueTypeOf(e.castType);
        if (e.value.isNumericKind() && e.type == ValueType::Text && e.args[0]->type != ValueType::Text
            && e.args[0]->type != ValueType::Date && e.args[0]->type != ValueType::Unknown)
            translateFail(err::NotSupported, QStringLiteral("A CONVERT style is for dates only"), e.pos);
        return;
    }
}

// CASE [operand] WHEN ... THEN ... [ELSE ...] END; args: operand (or null),
// the (when, then) pairs, else (or null).
void Analyzer::caseExpr(Expr& e)
{
    Expr* operand = e.args[0].get();
    ValueType t = ValueType::Unknown;
    bool first = true;
    const std::size_t n = e.args.size();
    // The bound keeps the last argument out of the pairs: with two WHENs there are six arguments,
    // i takes 1 and 3, and index 5 is left for ELSE.
    for (std::size_t i = 1; i + 1 < n; i += 2) {
        if (operand)
            coerce(*e.args[i], operand->type);
        mergeInto(t, first, *e.args[i + 1]);
    }
    if (e.args[n - 1])
        mergeInto(t, first, *e.args[n - 1]);
    e.type = t;
}

void Analyzer::binary(Expr& e)
{
    if (isComparison(e.op)) {
        Expr& a = *e.args[0];
        Expr& b = *e.args[1];
        // Conversion needs one literal and one side that is not. Two literals, as in 1 = '1', have
        // no column type to follow and stay as they are.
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
    // Folding comes before the counting below: a long chain of ID = n terms turns e into one
    // InList node, which then adds 1 instead of its number of values. Chains of up to kGroup terms
    // are not folded and count in full.
    if (e.args.size() > kGroup)
        foldIntoLists(e);
    // SQLite takes time that grows with the square of the number of
    // terms it tests one by one: a text of more terms is refused.
    const bool chain = e.kind == ExprKind::Binary && (e.op == Op::Or || e.op == Op::And);
    // m_terms adds up over all nodes joined by AND or OR that this Analyzer meets, not per chain.
    // (A AND B) OR C adds 2 for the inner chain and 2 for the outer one.
    m_terms += chain ? e.args.size() : 1;
    if (m_terms > kMaxTerms)
        translateFail(err::NotSupported,
                      QStringLiteral("The text joins more than %1 terms with AND or OR (a list of values of one column, "
                                     "such as ID = 1 OR ID = 2 ..., counts as one term)")
                          .arg(kMaxTerms),
                      e.pos);
}

void Analyzer::call(Expr& e)
{
    // A text literal where the function takes a date is read as a date
    // now (T-SQL's "yyyymmdd" too), so both targets take the same date.
    const FnRow& row = fnRow(e.fn);
    // The date arguments run from firstDate up to but not including endDate, so equal bounds mean
    // none. Arguments left out at the end of the call are covered by the second limit.
    for (std::size_t i = row.firstDate; i < row.endDate && i < e.args.size(); ++i)
        if (e.args[i]->kind == ExprKind::Literal && e.args[i]->value.kind() == Variant::Kind::String)
            coerce(*e.args[i], ValueType::Date);
    // Taken after the conversion, so a function whose type follows its first argument yields a
    // date where that argument was a quoted one.
    e.type = callType(e, row);
}

// A literal compared with or stored into a value of a known type takes
// that type, so that both targets compare alike (Jet converts too).
void Analyzer::coerce(Expr& lit, ValueType to)
{
    // Columns and computed values are not touched, and a literal Null fits every type. In the
    // switch below, break goes on to renew the literal's type, while return leaves the literal as
    // it was.
    if (lit.kind != ExprKind::Literal || lit.nullLiteral || to == ValueType::Unknown || lit.type == to)
        return;
    const Variant& v = lit.value;
    try {
        switch (to) {
        case ValueType::Date:
            // A number is read as a date as well; a Boolean is not and stays unchanged.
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
                // "12" becomes the integer 12, while "12.5" and "3000000000" stay doubles, the
                // first for its fraction and the second because it does not fit an int. The limit
                // is tested before the cast, as int(d) is undefined for a value out of range.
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
        // Indexed by the number of the ValueType, so the texts must keep the order of that
        // enumeration. The failed conversion threw before its assignment, so v still holds the
        // value as written for the message.
        static const char* const names[] = {"?", "Boolean", "number", "number", "number", "text", "date", "binary"};
        translateFail(err::TypeMismatch,
                      QStringLiteral("Data type mismatch: \"%1\" is no %2").arg(textOf(v), QLatin1String(names[int(to)])),
                      lit.pos);
    }
    // The type comes from the new value and not from the one asked for: "12" compared with a
    // Double column ends as an Integer literal.
    lit.type = literalType(lit.value);
}

}  // namespace qel::sql::detail
