// The part of the emitter both targets share: statements, select lists,
// joins, DDL, operators with their precedence, long chains in groups, and
// the functions that every target writes alike.
#include "components/sql/emitter.h"

#include "components/sql/functions.h"

#include "components/sql/runtime.h"
#include "components/sql/treeutil.h"

#include "platform/error.h"

namespace qel::sql::detail {

// Turns an analysed statement tree into SQL text, appended to m_out from left to right, with bound
// values gathered in m_params. The statement writers go down through select, tableRef and expr;
// expr decides on parentheses from precOf, then exprBody writes the node. Where the targets
// differ, a hook such as ident, param, compareText or limitWithTies does the writing. Since values
// are bound as their place in the text is reached, the order of calls is the order of the
// parameters. The flags m_inlineLiterals and m_castTextParams change how literals below them go
// out, so whoever sets one puts it back. result hands everything over at the end.
Emitter::Emitter(Target target, const Analyzer* analyzer, bool inlineNumbers)
    : m_t(target), m_an(analyzer), m_inlineNumbers(inlineNumbers)
{
    m_params.reserve(8);
}

Emitter::~Emitter() = default;

void Emitter::statement(const StatementNode& st)
{
    switch (st.kind) {
    case StatementKind::Select: select(*st.select); break;
    case StatementKind::SelectInto:
        put(QStringLiteral("CREATE TABLE "));
        tableName(st.into);
        put(QStringLiteral(" AS "));
        // While the flag is on, literals are written as constants instead of being bound, for a
        // target that cannot take parameters in a definition. SQLite's preparesDefinitions is
        // true, so its literals stay "?" here. The flag must go off again before anything else is
        // written.
        m_inlineLiterals = !preparesDefinitions();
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
    case StatementKind::CreateIndex:
        put(st.unique ? QStringLiteral("CREATE UNIQUE INDEX ") : QStringLiteral("CREATE INDEX "));
        indexOn(st);
        put(QStringLiteral(" ("));
        for (std::size_t i = 0; i < st.indexColumns.size(); ++i) {
            if (i)
                put(QStringLiteral(", "));
            ident(st.indexColumns[i].name);
            if (st.indexColumns[i].desc)
                put(QStringLiteral(" DESC"));
        }
        put(u')');
        break;
    case StatementKind::DropIndex:
        put(QStringLiteral("DROP INDEX "));
        indexName(st);
        break;
    case StatementKind::Truncate: truncate(st); break;
    case StatementKind::NoOp: break;
    }
}

// Writes a condition with no statement or WHERE around it. POr is the loosest level, so an OR at
// the top gets no parentheses; a caller that joins the text to something else must add them.
void Emitter::conditionOnly(const Expr& e)
{
    condition(e, POr);
}

// A name in double quotes, a quote in it doubled.
QString Emitter::quotedName(const QString& name)
{
    QString n = name;
    n.replace(u'"', QStringLiteral("\"\""));
    return u'"' + n + u'"';
}

// inExpression: the sub-query of an expression (a value, IN, EXISTS),
// where TOP n keeps n rows: a value comes from one row, and SQLite cannot
// rank the rows of a sub-query that refers to the query around it.
void Emitter::select(const Select& s, bool inExpression)
{
    // In a compound the first select counts as a member too, so its TOP limits that member alone,
    // inside selectCore. The ORDER BY further down belongs to the whole compound.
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
    // A negative top means there is no TOP, so TOP 0 still writes LIMIT 0. A compound leaves here
    // because its TOP has already been written with its first member.
    if (s.top < 0 || !s.compound.empty())
        return;
    // Without an order there is nothing to tie on, so a plain LIMIT does. For ties SQLite counts
    // ranks: the keys 10, 20, 20, 30 rank 1, 2, 2, 4, so TOP 2 becomes LIMIT 3. That count writes
    // the select body a second time, and its literals are bound a second time, in the order of the
    // text.
    if (!s.withTies || s.orderBy.empty() || inExpression)
        put(QStringLiteral(" LIMIT %1").arg(s.top));
    else
        limitWithTies(s);
}

void Emitter::selectCore(const Select& s, bool member)
{
    if (member && s.top >= 0) {
        // A member of a compound with TOP is a derived table of its own.
        put(QStringLiteral("SELECT * FROM ("));
        selectBody(s);
        put(QStringLiteral(" LIMIT %1) AS ").arg(s.top));
        // The number runs on through the whole emitter, so two such members are T1 and T2 even
        // when they stand in different sub-queries.
        ident(QStringLiteral("T%1").arg(++m_derivedNo));
        return;
    }
    selectBody(s);
}

// Writes a select from SELECT to HAVING and leaves ORDER BY and LIMIT to the caller, so the same
// body can serve the query itself, a compound's member and the rank count. WithRank adds the
// column qel_rank; DistinctRows renames the columns to qel_c1, qel_c2 and so on, for the ranking
// query around it.
void Emitter::selectBody(const Select& s, Ranked ranked)
{
    put(QStringLiteral("SELECT "));
    if (s.distinct)
        put(QStringLiteral("DISTINCT "));
    // The rank alone, unless GROUP BY names select items by position.
    const bool items = ranked != Ranked::WithRank || !s.groupBy.empty();
    if (items)
        selectList(s, ranked);
    if (ranked == Ranked::WithRank) {
        put(items ? QStringLiteral(", RANK() OVER (ORDER BY ") : QStringLiteral("RANK() OVER (ORDER BY "));
        rankKeys(s, false);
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
            // A literal that is bound becomes a new parameter each time it is written, so
            // repeating the expression would not match the select item. The position does: slots
            // count from 0 and SQL from 1, so slot 2 gives GROUP BY 3.
            if (g->slot >= 0 && containsLiteral(g.get()))
                put(QString::number(g->slot + 1));
            else if (g->type == ValueType::Text && !g->plainColumn)
                groupByText(*g);
            else
                expr(*g, POr);
        }
    }
    if (s.having) {
        put(QStringLiteral(" HAVING "));
        condition(*s.having, POr);
    }
}

void Emitter::selectList(const Select& s, Ranked ranked)
{
    int exprNo = 0;
    bool first = true;
    for (const SelectItem& item : s.items) {
        if (!first)
            put(QStringLiteral(", "));
        first = false;
        const Expr& e = *item.expr;
        // The ranking query names its keys qel_c<n> by the position of the select item. A star
        // stands for an unknown number of columns, so it cannot be given one such name.
        if (e.kind == ExprKind::Star && ranked == Ranked::DistinctRows)
            translateFail(err::NotSupported, QStringLiteral("TOP with ties over DISTINCT * is not supported"), e.pos);
        if (e.kind == ExprKind::Star) {
            star(e);
            continue;
        }
        // Computed text carries the collation in the select item itself, so that DISTINCT treats
        // 'Abc' and 'ABC' as one value.
        if (e.type == ValueType::Text && !e.plainColumn)
            caseless(e);
        else
            expr(e, POr);
        QString alias = item.alias;
        // Only items without a name use up a number: for a, b + 1, c * 2 the names are Expr1000
        // and Expr1001. A plain column keeps its own name and gets no AS.
        if (alias.isEmpty() && e.kind != ExprKind::Column)
            alias = QStringLiteral("Expr%1").arg(1000 + exprNo++);
        // The distance from the start of the vector is the item's index, so the third item is
        // qel_c3. This must agree with the slot + 1 that rankKeys writes, and it replaces even an
        // alias given in the query.
        if (ranked == Ranked::DistinctRows)
            alias = QStringLiteral("qel_c%1").arg(&item - s.items.data() + 1);
        if (!alias.isEmpty()) {
            put(QStringLiteral(" AS "));
            ident(alias);
        }
    }
}

// A "*" of a select list: the catalogue's columns where the analysis knows them.
void Emitter::star(const Expr& e)
{
    // m_an may be null, as may its answer for this star; then the star goes out as written, with
    // its qualifier. Expanded columns are each qualified with the exposed table name, so columns
    // of the same name in two tables stay apart.
    if (const std::vector<StarSource>* sources = m_an ? m_an->starColumns(&e) : nullptr) {
        bool first = true;
        for (const StarSource& src : *sources)
            for (const Column& c : src.columns) {
                if (!first)
                    put(QLatin1String(", "));
                first = false;
                ident(src.exposed);
                put(u'.');
                ident(c.name);
            }
        return;
    }
    if (!e.parts.isEmpty()) {
        ident(e.parts.front());
        put(u'.');
    }
    put(u'*');
}

// The targets without WITH TIES rank the rows instead (see SqliteEmitter::limitWithTies).
void Emitter::rankKeys(const Select&, bool)
{
    translateFail(err::NotSupported, QStringLiteral("TOP with ties is not supported here"));
}

void Emitter::orderItem(const OrderItem& o, bool compound)
{
    const Expr& e = *o.expr;
    // Positions where names would not do: compounds, the select's aliases,
    // and expressions with literals (PostgreSQL binds each one apart).
    const bool position = e.slot >= 0
        && (compound || e.kind == ExprKind::Literal || containsLiteral(&e)
            || (e.kind == ExprKind::Column && !e.plainColumn));
    if (!position && compound)
        translateFail(err::NotSupported, QStringLiteral("A UNION can be ordered only by its columns"), e.pos);
    // The three pieces follow SQL's grammar: the key with its collation, then DESC, then the place
    // of the Nulls. A hook that writes the key must not add a direction of its own.
    orderKey(e, position);
    if (o.desc)
        put(QStringLiteral(" DESC"));
    // A column that holds no Null needs no place for Nulls, so a plain index
    // of it (the key's) serves the order; the members of a compound may give
    // Null where the first member's column holds none.
    if (!(e.kind == ExprKind::Column && e.neverNull && !compound))
        nullsOrder(o.desc);
}

void Emitter::update(const StatementNode& st)
{
    put(QStringLiteral("UPDATE "));
    targetTable(st);
    put(QStringLiteral(" SET "));
    for (std::size_t i = 0; i < st.sets.size(); ++i) {
        if (i)
            put(QStringLiteral(", "));
        // Only the last part of the name is written, because neither target accepts a qualified
        // column on the left side of SET. The value on the right may still be qualified.
        ident(st.sets[i].column->parts.last());
        put(QStringLiteral(" = "));
        assignedValue(*st.sets[i].column, *st.sets[i].value);
    }
    if (!st.from.empty()) {
        put(QStringLiteral(" FROM "));
        fromList(st.from);
    }
    whereClause(st);
}

void Emitter::remove(const StatementNode& st)
{
    put(QStringLiteral("DELETE FROM "));
    // A delete that looks at other tables goes to the target's hook, which continues after the
    // "DELETE FROM " already written and also has to write the WHERE. SQLite selects the rowids to
    // delete in a sub-query.
    if (!st.from.empty()) {
        deleteJoined(st);
        return;
    }
    targetTable(st);
    whereClause(st);
}

void Emitter::whereClause(const StatementNode& st)
{
    if (st.where) {
        put(QStringLiteral(" WHERE "));
        condition(*st.where, POr);
    }
}

// A number for DDL, where nothing can be bound; a Boolean column's as its Boolean.
QString Emitter::numberConstant(const Variant& v, const ColumnType& type) const
{
    // A Boolean column takes any number but 0 as true, so DEFAULT -1 becomes 1 on SQLite and not
    // the number -1.
    if (type.kind == ColumnType::Boolean)
        return booleanConstant(v.toDouble() != 0);
    if (v.kind() == Variant::Kind::Long)
        return QString::number(v.toLong());
    // Seventeen significant digits are enough to read back the same double: 0.1 goes out as
    // 0.10000000000000001.
    return QString::number(v.toDouble(), 'g', 17);
}

void Emitter::columnDef(const ColumnDef& c, bool inCreate, bool inlinePrimaryKey)
{
    ident(c.name);
    put(u' ');
    put(typeName(c.type));
    // counterKey brings its own PRIMARY KEY words, so the branch below must not add them again,
    // even when the column is also marked as the key.
    if (c.type.kind == ColumnType::Counter) {
        if (!inCreate)
            translateFail(err::NotSupported, QStringLiteral("A counter column can only be made with its table"), c.pos);
        put(counterKey());
    } else if (c.primaryKey || inlinePrimaryKey) {
        put(QStringLiteral(" PRIMARY KEY"));
    }
    const bool boolean = c.type.kind == ColumnType::Boolean;
    // Yes/No fields are never Null and default to False, as in Jet.
    if (c.notNull || (boolean && !c.explicitNull))
        put(QStringLiteral(" NOT NULL"));
    // A primary key is unique by itself; a second constraint would only cost another index.
    if (c.unique && !c.primaryKey)
        put(QStringLiteral(" UNIQUE"));
    if (c.defaultValue) {
        put(QStringLiteral(" DEFAULT "));
        put(defaultConstant(*c.defaultValue, c.type));
    } else if (boolean && !c.explicitNull) {
        // SQLite refuses to add a NOT NULL column that has no default, so this default is also
        // what lets a Yes/No column be added to an existing table.
        put(QStringLiteral(" DEFAULT "));
        put(booleanConstant(false));
    }
}

void Emitter::alterTable(const StatementNode& st)
{
    // The target refuses what it cannot do before any text is written. SQLite lets only one column
    // through per statement, so the comma forms below are reached only on a target that accepts
    // several.
    checkAlter(st);
    put(QStringLiteral("ALTER TABLE "));
    tableName(st.table);
    switch (st.alter) {
    case StatementNode::AlterAction::Add:
        for (std::size_t i = 0; i < st.columns.size(); ++i) {
            if (st.columns[i].primaryKey || st.columns[i].unique)
                translateFail(err::NotSupported, QStringLiteral("A key column cannot be added to a table"),
                              st.columns[i].pos);
            put(i ? QStringLiteral(", ADD COLUMN ") : QStringLiteral(" ADD COLUMN "));
            columnDef(st.columns[i], false, false);
        }
        return;
    case StatementNode::AlterAction::AlterColumn: {
        // Only the first column definition is used, and there must be one. On SQLite checkAlter
        // has already refused the whole action.
        const ColumnDef& c = st.columns.front();
        if (c.type.kind == ColumnType::Counter)
            translateFail(err::NotSupported, QStringLiteral("A column cannot become a counter"), c.pos);
        alterColumn(c);
        return;
    }
    case StatementNode::AlterAction::DropColumn:
        for (qsizetype i = 0; i < st.dropColumns.size(); ++i) {
            put(i ? QStringLiteral(", DROP COLUMN ") : QStringLiteral(" DROP COLUMN "));
            ident(st.dropColumns[i]);
        }
        return;
    }
}

// The left side of a comparison, with the case-insensitive collation.
void Emitter::compareOperand(const Expr& e, bool text)
{
    if (text)
        compareText(e);
    else
        expr(e, PConcat);
}

// The right side has a hook of its own because in SQLite a COLLATE on the left operand governs the
// whole comparison: a COLLATE QELNOCASE = b is enough. PConcat puts a comparison used as an
// operand in parentheses, as in (a = b) = c.
void Emitter::rightOperand(const Expr& e, bool text)
{
    if (text)
        compareTextRight(e);
    else
        expr(e, PConcat);
}

// -x; "--" would start a comment, so a second sign gets a blank.
void Emitter::negate(const Expr& x)
{
    put(u'-');
    // Whether the operand starts with a minus is known only once it is written, since a literal
    // may come out as "?" or as a constant. So the place is remembered and the text checked
    // afterwards: the negation of -x becomes "- -x".
    const qsizetype at = m_out.size();
    expr(x, PUnary);
    if (m_out.size() > at && m_out.at(at) == u'-')
        m_out.insert(at, u' ');
}

// Writes the node with no parentheses around it. Operands go through expr instead, which adds them
// where the surrounding operator binds tighter.
void Emitter::exprBody(const Expr& e)
{
    switch (e.kind) {
    case ExprKind::Literal:
        // A Null literal is written as a word and takes no place in m_params.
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
    case ExprKind::Unary: unary(e); return;
    case ExprKind::Binary: binary(e); return;
    case ExprKind::IsNull:
        expr(*e.args[0], PConcat);
        put(e.negated ? QStringLiteral(" IS NOT NULL") : QStringLiteral(" IS NULL"));
        return;
    case ExprKind::Between:
    case ExprKind::InList:
    case ExprKind::InSelect: rangeOrList(e); return;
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

// [NOT] BETWEEN, IN (list) and IN (sub-query), compared as texts where
// either side is one.
void Emitter::rangeOrList(const Expr& e)
{
    if (e.kind == ExprKind::Between) {
        // The operands are the value, the low bound and the high bound. The value and the low
        // bound decide whether texts are compared, and the high bound follows that choice. A list
        // works the same way, with its first entry deciding for the rest.
        const bool text = textCompare(*e.args[0], e.args[1].get());
        compareOperand(*e.args[0], text);
        put(e.negated ? QStringLiteral(" NOT BETWEEN ") : QStringLiteral(" BETWEEN "));
        rightOperand(*e.args[1], text);
        put(QStringLiteral(" AND "));
        rightOperand(*e.args[2], text);
        return;
    }
    if (e.kind == ExprKind::InList) {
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
    // The first select item stands for the type of the sub-query. A star says nothing about a
    // type, so textCompare then gets null and judges by the left side alone.
    const Expr* first = e.sub->items.empty() ? nullptr : e.sub->items[0].expr.get();
    const bool text = textCompare(*e.args[0], first && first->kind != ExprKind::Star ? first : nullptr);
    compareOperand(*e.args[0], text);
    put(e.negated ? QStringLiteral(" NOT IN (") : QStringLiteral(" IN ("));
    select(*e.sub, true);
    put(u')');
}

void Emitter::unary(const Expr& e)
{
    switch (e.op) {
    case Op::Not:
        put(QStringLiteral("NOT "));
        // NOT binds looser than a comparison and tighter than AND, so NOT a = b needs no
        // parentheses, while NOT (a = b AND c = d) keeps them.
        condition(*e.args[0], PNot);
        return;
    case Op::Excl:
        // Leaves out the rows that satisfy the condition; Null does not satisfy.
        condition(*e.args[0], PAtom);
        // NOT would leave a Null condition Null, and WHERE would drop the row. IS NOT TRUE turns
        // Null into true, so such a row stays in the result.
        put(QStringLiteral(" IS NOT TRUE"));
        return;
    case Op::Number:
        // The stored Yes/No value as -1/0 (Jet) or 1/0 (T-SQL bit).
        numberOfTruth(*e.args[0], e.tsql);
        return;
    case Op::Neg: negate(*e.args[0]); return;
    default: expr(*e.args[0], PUnary); return;
    }
}

void Emitter::binary(const Expr& e)
{
    const Expr& a = *e.args[0];
    // For an operator with two operands this is args[1]. AND, OR and "+" may hold longer chains;
    // their branches work on e.args and do not use a and b.
    const Expr& b = *e.args[e.args.size() - 1];
    switch (e.op) {
    case Op::And:
    case Op::Or: logicalChain(e, 0, e.args.size()); return;
    case Op::Xor:
        // Xor is written as two truth values that differ, and is Null when either side is Null.
        // precOf ranks it with OR, so the whole comparison gets parentheses inside anything
        // tighter.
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
        // Indexed by the distance from Op::Eq, so the six comparison operators must stay together
        // in Op in exactly this order; moving one would silently write another operator.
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
        // Two whole numbers divide as whole numbers in SQL, so 7 / 2 would give 3. Unless the
        // result is meant to be an Integer, the left side is cast first, which gives 3.5.
        if (e.type == ValueType::Integer)
            expr(a, PMul);
        else
            castAs(a, doubleType());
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

// Chooses how one step joins the sum so far to the next operand. A text result is joined with
// "||". Where dates are stored as numbers, as on SQLite, every other step is a plain "+";
// elsewhere a date needs its days turned into an interval, and the form records on which side the
// date stands.
Emitter::AddForm Emitter::addForm(ValueType sum, ValueType next, ValueType result) const
{
    if (result == ValueType::Text)
        return AddForm::Text;
    if (!addsDatesAsNumbers() && (sum == ValueType::Date || next == ValueType::Date)) {
        if (sum == ValueType::Date && next == ValueType::Date)
            return AddForm::Number;   // refused in addChain
        return sum == ValueType::Date ? AddForm::DatePlusDays : AddForm::DaysPlusDate;
    }
    return AddForm::Number;
}

void Emitter::addChain(const Expr& e)
{
    const std::size_t n = e.args.size();
    std::vector<ValueType> sums(n);   // the type of a0 + ... + ai
    std::vector<AddForm> forms(n);    // the form of step i (i >= 1)
    sums[0] = e.args[0]->type;
    for (std::size_t i = 1; i < n; ++i) {
        // The type is carried from left to right, as nested additions would do it, because a text
        // or a date early in the chain changes the form of the steps after it.
        sums[i] = binaryType(Op::Add, sums[i - 1], e.args[i]->type, e.tsql);
        forms[i] = addForm(sums[i - 1], e.args[i]->type, sums[i]);
        if (!addsDatesAsNumbers() && sums[i - 1] == ValueType::Date && e.args[i]->type == ValueType::Date)
            translateFail(err::NotSupported, QStringLiteral("Two dates cannot be added"), e.pos);
    }
    // A long chain of numbers only or of texts only is grouped like AND
    // and OR (both are associative); any other chain goes out as it is.
    auto number = [](ValueType t) { return isNumeric(t) || t == ValueType::Boolean; };
    // The length is tested first, so forms[1] is read only when there are at least two operands.
    // The loop below then gives up at the first step of another form or, for numbers, at the first
    // operand that is not one, such as a date.
    bool uniform = n > kGroup && (forms[1] == AddForm::Text || number(sums[0]));
    for (std::size_t i = 1; uniform && i < n; ++i)
        uniform = forms[i] == forms[1] && (forms[i] == AddForm::Text || number(e.args[i]->type));
    if (uniform)
        uniformAdd(e, forms[1], 0, n);
    else
        mixedAdd(e, forms);
}

// A chain whose steps differ (texts, numbers, dates) as nested binary "+"
// would write it, without the nesting.
void Emitter::mixedAdd(const Expr& e, const std::vector<AddForm>& forms)
{
    const std::size_t n = e.args.size();
    // The operands each step writes, and the texts-as-parameters state
    // binary nesting would give them: on for everything under a text step.
    const bool saved = m_castTextParams;
    std::vector<bool> castText(n, saved);
    bool text = saved;
    // Goes backwards because a text step covers everything to its left. With the steps number,
    // text, number and the flag off at first, operands 0, 1 and 2 are marked and operand 3 is not.
    for (std::size_t i = n; i-- > 1;) {
        text = text || forms[i] == AddForm::Text;
        castText[i] = text;
    }
    castText[0] = text;
    // Where a step needs more than the sum so far gives (a text "||"
    // before a "+", or the days before their interval), the sum goes in
    // parentheses that all open at the start.
    std::vector<bool> wrap(n, false);
    for (std::size_t i = 2; i < n; ++i)
        wrap[i] = formPrec(forms[i - 1]) < leftPrec(forms[i], nullptr);
    // The text before the chain cannot be reopened later, so all parentheses open here, and each
    // wrapped step closes one before its operator. For a, b, c with a text step and then a number
    // step this gives (a || b) + c.
    for (std::size_t i = 2; i < n; ++i)
        if (wrap[i])
            put(u'(');
    std::size_t i = 1;
    m_castTextParams = castText[0];
    if (forms[1] == AddForm::DaysPlusDate) {
        // date + days, as a date adds an interval.
        m_castTextParams = castText[1];
        // The operands change places: the date is args[1] but is written first, so its literals
        // are also bound first. The flag goes with the operand and not with its place, hence the
        // switch back before args[0].
        expr(*e.args[1], PAdd);
        put(QStringLiteral(" + "));
        m_castTextParams = castText[0];
        expr(*e.args[0], PMul);
        put(dayInterval());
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
            put(dayInterval());
            break;
        case AddForm::DaysPlusDate:
            // The sum so far is the number of days. The interval is written straight after it and
            // must apply to all of it, which is why wrap has put a longer sum in parentheses.
            put(dayInterval());
            put(QStringLiteral(" + "));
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

// a - b of numbers (and of dates where they are numbers).
void Emitter::subtract(const Expr& e)
{
    // The left side may be another sum or difference without parentheses, the right side may not:
    // a - b - c stays flat, while a - (b - c) keeps its parentheses and its value.
    expr(*e.args[0], PAdd);
    put(QStringLiteral(" - "));
    expr(*e.args[1], PMul);
}

// Writes parts lo to hi, without hi, as one call of the concatenation function. Beyond kGroup
// parts the calls are nested, which keeps the number of arguments of each within kGroup: kGroup +
// 1 parts give one inner call with kGroup of them and one with the last. Parts that are not text
// are converted through cstr.
void Emitter::concatParts(const std::vector<const Expr*>& parts, std::size_t lo, std::size_t hi)
{
    put(concatFunction());
    put(u'(');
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

// The qel_like function (both targets have it); asTextArgs: the value and
// the pattern go in as texts.
void Emitter::likeCall(const Expr& e, bool asTextArgs)
{
    // The negation is a NOT in front of the call. precOf ranks both forms as comparisons, so they
    // get parentheses when used as an operand of one.
    const bool negated = e.op == Op::NotLike;
    if (negated)
        put(QStringLiteral("NOT "));
    put(QStringLiteral("qel_like("));
    if (asTextArgs) {
        asText(*e.args[0]);
        put(QStringLiteral(", "));
        asText(*e.args[1]);
    } else {
        expr(*e.args[0], POr);
        put(QStringLiteral(", "));
        expr(*e.args[1], POr);
    }
    // The last argument tells qel_like which dialect the pattern is written in: 2 for T-SQL, 1
    // otherwise.
    put(e.tsql ? QLatin1String(", 2)") : QLatin1String(", 1)"));
}

// A function call: the row of the function table writes it for the target.
void Emitter::call(const Expr& e)
{
    const FnRow& row = fnRow(e.fn);
    // A row has one writer for each target, and a null one marks a function the target lacks. The
    // writer gets this emitter and appends to the same text and parameters.
    const FnEmit write = m_t == Target::SQLite ? row.sqlite : row.postgres;
    if (!write)
        translateFail(err::NotSupported, QStringLiteral("This function is not supported"), e.pos);
    write(*this, e);
}

void Emitter::cast(const Expr& e)
{
    using K = ColumnType::Kind;
    const Expr& x = *e.args[0];
    const ColumnType& t = e.castType;
    // Without a numeric style this is -1. The tests below ask for more than 0, so style 0 counts
    // as no style.
    const int style = e.value.isNumericKind() ? int(e.value.toLong()) : -1;
    if (t.kind == K::Binary)
        translateFail(err::NotSupported, QStringLiteral("CAST to a binary type is not supported"), e.pos);
    if (t.kind == K::Text || t.kind == K::Memo || t.kind == K::Guid) {
        // A function rather than a finished string, because writing appends to m_out at once:
        // fitText has to put its opening text first and then call this at the right place.
        const auto text = [&] {
            if (x.type == ValueType::Text)
                expr(x, POr);
            else if (style > 0)
                dateStyle(x, style);
            else
                cstr(x);
        };
        // With a length the text is cut, and for a fixed type also padded: length 3 makes 'abcd'
        // into 'abc', and a fixed 'a' into 'a' with two blanks. Without a length it is left whole.
        if (t.kind == K::Text && t.length > 0)
            fitText(t.length, t.fixed, text);
        else
            text();
        return;
    }
    if (t.kind == K::Date && style > 0 && (x.type == ValueType::Text || x.type == ValueType::Unknown)) {
        // A text read in the style; Null when it is no such date.
        put(QStringLiteral("qel_todate("));
        asText(x);
        put(QStringLiteral(", %1)").arg(style));
        return;
    }
    // A date cast to a date goes out unchanged, with its time of day, whatever the style.
    if (t.kind == K::Date && x.type == ValueType::Date) {
        expr(x, POr);
        return;
    }
    castValue(x, t);
}

// Moves the parameters out, so it is to be called once, after the last piece is written; text and
// parameters belong together only then.
Emitted Emitter::result()
{
    Emitted e;
    e.target = m_t;
    e.text = m_out.toString();
    e.params = std::move(m_params);
    return e;
}

// Writes the keys of an order without the words ORDER BY. With keysAlone the direction and the
// place of Nulls are left out too, and no key is written as a position.
void Emitter::orderOnly(const std::vector<OrderItem>& items, bool keysAlone)
{
    bool first = true;
    for (const OrderItem& o : items) {
        if (!first)
            put(QStringLiteral(", "));
        first = false;
        if (keysAlone)
            orderKey(*o.expr, false);
        else
            orderItem(o, false);
    }
}

// Uses the first and the last part of a name and leaves out anything between: main, dbo, t gives
// main.t, each part quoted by ident. The list must not be empty.
void Emitter::tableName(const QStringList& parts)
{
    if (parts.size() >= 2) {
        ident(parts.front());
        put(u'.');
    }
    ident(parts.last());
}

// Index names share one space per schema on both targets, while here they belong to a table, so
// the table name is put in front: ByName on Customers is Customers_ByName. Creating and dropping
// must both come through here, or the names would not match.
void Emitter::indexName(const StatementNode& st)
{
    if (st.table.size() >= 2) {
        ident(st.table.front());
        put(u'.');
    }
    ident(st.table.last() + u'_' + st.indexName);
}

void Emitter::fromList(const std::vector<TableRefPtr>& list)
{
    bool first = true;
    for (const TableRefPtr& t : list) {
        if (!first)
            put(QStringLiteral(", "));
        first = false;
        tableRef(*t);
    }
}

void Emitter::tableRef(const TableRef& t)
{
    switch (t.kind) {
    case TableRef::Table: {
        QStringList name = t.name;
        // The canonical spelling replaces only the last part; a schema in front stays as it was
        // written.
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
        // Indexed by the value of t.join, so this order must match the enumeration.
        static const char* const joins[] = {" INNER JOIN ", " LEFT JOIN ", " RIGHT JOIN ", " FULL JOIN ", " CROSS JOIN "};
        put(QLatin1String(joins[int(t.join)]));
        // Joins group from the left, so a join on the left side needs no parentheses. One on the
        // right does: a LEFT JOIN (b INNER JOIN c ON ...) ON ... would otherwise join in another
        // order.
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

void Emitter::insert(const StatementNode& st)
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
    // The rows come either from a select or from the VALUES list; a select wins when it is set.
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

void Emitter::targetTable(const StatementNode& st)
{
    tableName(st.table);
    if (!st.alias.isEmpty()) {
        put(QStringLiteral(" AS "));
        ident(st.alias);
    }
}

void Emitter::createTable(const StatementNode& st)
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
    // A counter column writes PRIMARY KEY in its own definition, so a table key that names just
    // that column is dropped here instead of being written twice. A key over the counter and a
    // second column is refused, as is one over another column.
    if (!counter.isEmpty() && !key.isEmpty()) {
        if (key.size() != 1 || !sameName(key.front(), counter))
            translateFail(err::NotSupported, QStringLiteral("A counter column must be the primary key"), st.tablePos);
        key.clear();
    }
    // Runs after a counter's key has been cleared, so a counter marked as key both on the column
    // and on the table passes. For other columns the two together are an error.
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

// Tells how tightly the written text binds, which is not always the operator of the source: whole
// division, Mod and concatenation come out as function calls and count as atoms, and an addition
// of texts is a "||". A change to what exprBody writes for a node must be matched here.
int Emitter::precOf(const Expr& e)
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

void Emitter::expr(const Expr& e, int minPrec)
{
    const int prec = precOf(e);
    // Parentheses are added when the node binds looser than its place demands: a + b as a factor
    // of a product has PAdd below PMul and becomes (a + b).
    const bool paren = prec < minPrec;
    if (paren)
        put(u'(');
    exprBody(e);
    if (paren)
        put(u')');
}

// Texts are compared when either side is known to be text. If the left type is unknown, the
// comparison is still one of texts unless the other side has a known type that is not text, or the
// left side is the literal Null. So unknown with unknown is caseless, and unknown with an Integer
// is plain.
bool Emitter::textCompare(const Expr& a, const Expr* b) const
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

// Writes a value where text is wanted. The flag asks for literals below to be marked as texts, on
// a target that needs it; SQLite's param ignores it. The old value is restored because these calls
// nest.
void Emitter::asText(const Expr& e)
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

void Emitter::args(const Expr& e, std::size_t from)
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

void Emitter::fn(const char* name, const Expr& e, std::size_t from)
{
    put(QLatin1String(name));
    put(u'(');
    args(e, from);
    put(u')');
}

void Emitter::textFn(const char* name, const Expr& x)
{
    put(QLatin1String(name));
    put(u'(');
    asText(x);
    put(u')');
}

void Emitter::castAs(const Expr& x, const char* type)
{
    put(QStringLiteral("CAST("));
    expr(x, POr);
    put(QStringLiteral(" AS "));
    put(QLatin1String(type));
    put(u')');
}

void Emitter::caseExpr(const Expr& e)
{
    put(QStringLiteral("CASE"));
    // The operands are laid out as the CASE operand, pairs of WHEN and THEN, and the ELSE value
    // last. Both ends are always present but may be null: with no operand each WHEN is a condition
    // of its own. The first WHEN decides for all of them whether texts are compared.
    const Expr* operand = e.args[0].get();
    const bool text = operand && textCompare(*operand, e.args.size() > 2 ? e.args[1].get() : nullptr);
    if (operand) {
        put(u' ');
        compareOperand(*operand, text);
    }
    const std::size_t n = e.args.size();
    // The bound i + 1 < n keeps the last place for ELSE: with six entries i takes 1 and 3.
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

// Writes operands lo to hi, without hi. A long chain would nest as deep as it is long in the
// target's parser, and SQLite limits that depth, so beyond kGroup operands it is split into groups
// in parentheses, which are split again if needed.
void Emitter::logicalChain(const Expr& e, std::size_t lo, std::size_t hi)
{
    const bool isAnd = e.op == Op::And;
    const QString separator = isAnd ? QStringLiteral(" AND ") : QStringLiteral(" OR ");
    if (hi - lo <= kGroup) {
        for (std::size_t i = lo; i < hi; ++i) {
            if (i > lo)
                put(separator);
            const int prec = isAnd ? PAnd : POr;
            // The first operand may be a chain of the same operator without parentheses, since
            // these group from the left; the later ones are asked for one level more.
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

// Finds the smallest power of kGroup that splits n operands into at most kGroup groups. If kGroup
// were 10, 250 operands would give a step of 100 and groups of 100, 100 and 50. kGroup must be at
// least 2, or the loop would not end.
std::size_t Emitter::groupSize(std::size_t n)
{
    std::size_t step = kGroup;
    while (step * kGroup < n)
        step *= kGroup;
    return step;
}

// The level the left side of a step must have. first is given only for the operand that starts a
// chain: one that is already a "||" can stay bare there. Null stands for the sum written so far.
int Emitter::leftPrec(AddForm f, const Expr* first)
{
    switch (f) {
    case AddForm::Text: return first && precOf(*first) == PConcat ? PConcat : PUnary;
    case AddForm::DaysPlusDate: return PMul;
    default: return PAdd;
    }
}

void Emitter::uniformAdd(const Expr& e, AddForm form, std::size_t lo, std::size_t hi)
{
    const bool text = form == AddForm::Text;
    const QString op = text ? QStringLiteral(" || ") : QStringLiteral(" + ");
    const bool saved = m_castTextParams;
    // Once on for a text chain it stays on in the groups below, since the recursion starts from
    // the value set here.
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

void Emitter::concat(const Expr& e)
{
    std::vector<const Expr*> parts;
    collectConcat(e, parts);
    concatParts(parts, 0, parts.size());
}

// Flattens nested concatenations into their operands from left to right: a & (b & c) gives three
// parts and one call. The pointers lead into the tree, which must live until concatParts is done.
void Emitter::collectConcat(const Expr& x, std::vector<const Expr*>& parts)
{
    if (x.kind == ExprKind::Binary && x.op == Op::Concat) {
        for (const ExprPtr& a : x.args)
            collectConcat(*a, parts);
    } else {
        parts.push_back(&x);
    }
}

// Any target but PostgreSQL gets the SQLite emitter. The analyzer may be null, which leaves stars
// unexpanded; otherwise it is kept as a plain pointer and must outlive the emitter.
std::unique_ptr<Emitter> makeEmitter(Target target, const Analyzer* analyzer, bool inlineNumbers)
{
    return target == Target::PostgreSQL ? makePostgresEmitter(analyzer, inlineNumbers)
                                        : makeSqliteEmitter(analyzer, inlineNumbers);
}

}  // namespace qel::sql::detail
