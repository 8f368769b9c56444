// The entry points of the analysis and emission: each analyses its own copy
// of the tree (or the tree itself, emitStatementInPlace) and writes it with
// the target's emitter.
#include "components/sql/analyzer.h"
#include "components/sql/ast.h"
#include "components/sql/emitter.h"
#include "components/sql/treeutil.h"

namespace qel::sql::detail {

namespace {

// The most values one statement binds: SQLite takes 32766 unless built
// otherwise, PostgreSQL 65535.
constexpr std::size_t kMaxParams = 32766;

// Writes a text with an emitter; a text with more values than the targets
// bind is written again with its numbers, Booleans and dates as constants.
template <typename Write>
Emitted emitBounded(Target target, const Analyzer* analyzer, const Write& write)
{
    // The write callback may run twice on the same tree, so it must write to the emitter it is
    // given and leave the tree fit for a second pass. With 32766 values this first result is
    // returned; with 32767 it is dropped.
    std::unique_ptr<Emitter> emitter = makeEmitter(target, analyzer);
    write(*emitter);
    Emitted out = emitter->result();
    if (out.params.size() <= kMaxParams)
        return out;
    // A fresh emitter, so that neither text nor values of the first pass get into the second.
    std::unique_ptr<Emitter> inlined = makeEmitter(target, analyzer, true);
    write(*inlined);
    out = inlined->result();
    // Texts are still bound in the second pass, so it can exceed the limit too: 40000 numbers end
    // up as constants and pass, 40000 texts end here with NotSupported.
    if (out.params.size() > kMaxParams)
        translateFail(err::NotSupported, QStringLiteral("The text holds %1 texts as values; at most %2 can be given")
                                             .arg(out.params.size())
                                             .arg(kMaxParams));
    return out;
}

}  // namespace

// Analysis works on the caller's own tree, so st must not be taken for the parsed original
// afterwards. The analyzer has to finish before emission and stay alive through it, as the emitter
// is given a pointer to it.
Emitted emitStatementInPlace(StatementNode& st, Target target, const Catalog* catalog)
{
    Analyzer analyzer(catalog);
    analyzer.statement(st);
    Emitted out = emitBounded(target, &analyzer, [&](Emitter& e) { e.statement(st); });
    // The result columns come from the analyzer that has already gone through this tree; for other
    // kinds of statement out.columns stays as the emitter left it.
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
    // No condition is not an error: the result carries the target and is otherwise a default
    // Emitted.
    if (!condition) {
        Emitted none;
        none.target = target;
        return none;
    }
    ExprPtr e = condition->clone();
    return emitConditionInPlace(*e, target, catalog, table);
}

Emitted emitConditionInPlace(Expr& condition, Target target, const Catalog* catalog, const QString& table)
{
    Analyzer analyzer(catalog);
    analyzer.condition(condition, table);
    return emitBounded(target, nullptr, [&](Emitter& out) { out.conditionOnly(condition); });
}

// Always written for PostgreSQL and without emitBounded, since an emitter that binds nothing has
// no count of values to keep within bounds. A null condition skips analysis and returns the result
// of an emitter nothing was written to.
Emitted emitStoredCondition(const Expr* condition, const Catalog* catalog, const QString& table)
{
    std::unique_ptr<Emitter> emitter = makeEmitter(Target::PostgreSQL);
    // Has to come before conditionOnly, which writes the values.
    emitter->bindNothing();
    if (condition) {
        Analyzer analyzer(catalog);
        ExprPtr e = condition->clone();
        analyzer.condition(*e, table);
        emitter->conditionOnly(*e);
    }
    return emitter->result();
}

Emitted emitOrder(const std::vector<OrderItem>& items, Target target, const Catalog* catalog,
                  const QString& table)
{
    std::vector<OrderItem> copy;
    copy.reserve(items.size());
    for (const OrderItem& o : items)
        copy.push_back(o.clone());
    return emitOrderInPlace(copy, target, catalog, table);
}

Emitted emitOrderInPlace(std::vector<OrderItem>& items, Target target, const Catalog* catalog, const QString& table)
{
    Analyzer analyzer(catalog);
    analyzer.order(items, table);
    return emitBounded(target, nullptr, [&](Emitter& out) { out.orderOnly(items); });
}

// The keys are analysed together but written one by one, so out[i] belongs to items[i] and the
// limit on values holds for each key separately: two keys of 20000 values each both pass.
std::vector<Emitted> emitOrderKeysInPlace(std::vector<OrderItem>& items, Target target, const Catalog* catalog,
                                          const QString& table)
{
    Analyzer analyzer(catalog);
    analyzer.order(items, table);
    std::vector<Emitted> out;
    out.reserve(items.size());
    for (OrderItem& o : items) {
        std::vector<OrderItem> one;
        // orderOnly takes a list, so the key is moved into a list of one and moved back after
        // writing, which saves a clone.
        one.push_back(std::move(o));
        out.push_back(emitBounded(target, nullptr, [&](Emitter& e) { e.orderOnly(one, true); }));
        o = std::move(one.front());
    }
    return out;
}

// The node must hold a select, as st->select is dereferenced without a check.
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
        // Whatever has no case above becomes Memo, so a column whose type analysis could not tell
        // still gets a column type.
        default: t.kind = ColumnType::Memo; break;
        }
        out.push_back(Column{c.name, t});
    }
    return out;
}

}  // namespace qel::sql::detail
