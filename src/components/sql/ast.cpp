// Copies of the syntax tree: every analysis works on its own.
#include "components/sql/ast.h"

namespace qel::sql::detail {

namespace {

// The freed Expr blocks of a thread, linked through their first bytes. The
// list itself has no destructor, so a node freed while the program ends
// (a static condition) still finds it; the list is open from the thread's
// first new node until the thread ends, when the closer gives the kept
// blocks back (a thread that only frees nodes keeps none).
struct Block {
    Block* next;
};

// Count is the length of the list at head: operator new and operator delete change both together,
// and the closer empties both.
struct ExprBlocks {
    Block* head;
    std::size_t count;
    bool open;
};

// Constant-initialised and trivially destroyed, so it can be read before the closer exists and
// after it has gone.
thread_local constinit ExprBlocks t_blocks{nullptr, 0, false};

constexpr std::size_t kKeptBlocks = 512;

struct ExprBlocksCloser {
    ExprBlocksCloser() { t_blocks.open = true; }
    ExprBlocksCloser(const ExprBlocksCloser&) = delete;
    ExprBlocksCloser& operator=(const ExprBlocksCloser&) = delete;
    ~ExprBlocksCloser()
    {
        // Closed before the blocks go back, so an Expr freed later in the thread's end takes the
        // allocator path in Expr::operator delete instead of joining a list nobody empties again.
        t_blocks.open = false;
        while (Block* b = t_blocks.head) {
            t_blocks.head = b->next;
            ::operator delete(b, sizeof(Expr));
        }
        t_blocks.count = 0;
    }
};

}  // namespace

void* Expr::operator new(std::size_t size)
{
    // The list holds only blocks of exactly sizeof(Expr), so a request of another size must not be
    // served from it.
    if (size == sizeof(Expr) && t_blocks.head) {
        Block* b = t_blocks.head;
        t_blocks.head = b->next;
        --t_blocks.count;
        return b;
    }
    // Constructed when control first passes here. A thread's first node always does, as nothing is
    // kept until open is set.
    thread_local ExprBlocksCloser closer;
    (void)closer;
    return ::operator new(size);
}

void Expr::operator delete(void* p, std::size_t size) noexcept
{
    // With 512 blocks kept, the next one freed goes to the allocator; once a new node takes one,
    // there is room for one more.
    if (size != sizeof(Expr) || !t_blocks.open || t_blocks.count >= kKeptBlocks) {
        ::operator delete(p, size);
        return;
    }
    // The node's destructor has already run, so its first bytes are free to hold the link.
    auto* b = static_cast<Block*>(p);
    b->next = t_blocks.head;
    t_blocks.head = b;
    ++t_blocks.count;
}

// Copies the subtree depth first, through Select::clone for a subquery. Fields are listed one by
// one: one added to Expr but not here would silently have its default in the copy.
ExprPtr Expr::clone() const
{
    auto e = std::make_unique<Expr>();
    e->kind = kind;
    e->op = op;
    e->fn = fn;
    e->interval = interval;
    e->negated = negated;
    e->distinct = distinct;
    e->intResult = intResult;
    e->tsql = tsql;
    e->pos = pos;
    e->value = value;
    e->parts = parts;
    e->args.reserve(args.size());
    // Null entries keep their place, since a Case is read by position: with no operand, one
    // when/then pair and no else it is [null, when, then, null], and the copy has four entries
    // too.
    for (const ExprPtr& a : args)
        e->args.push_back(a ? a->clone() : nullptr);
    if (sub)
        e->sub = sub->clone();
    e->castType = castType;
    // The analysis results go along, so a copy of an analysed tree keeps its types and slots. What
    // Analyzer holds in maps keyed by node address does not follow to the new nodes.
    e->type = type;
    e->plainColumn = plainColumn;
    e->neverNull = neverNull;
    e->nullLiteral = nullLiteral;
    e->slot = slot;
    return e;
}

TableRefPtr TableRef::clone() const
{
    auto t = std::make_unique<TableRef>();
    t->kind = kind;
    t->pos = pos;
    t->name = name;
    t->alias = alias;
    if (derived)
        t->derived = derived->clone();
    t->join = join;
    if (left)
        t->left = left->clone();
    if (right)
        t->right = right->clone();
    if (on)
        t->on = on->clone();
    t->canonical = canonical;
    return t;
}

SelectPtr Select::clone() const
{
    auto s = std::make_unique<Select>();
    s->pos = pos;
    s->distinct = distinct;
    s->top = top;
    s->withTies = withTies;
    // An item's expression must not be null here, unlike the optional where and having.
    for (const SelectItem& i : items)
        s->items.push_back(SelectItem{i.expr->clone(), i.alias});
    for (const TableRefPtr& t : from)
        s->from.push_back(t->clone());
    if (where)
        s->where = where->clone();
    for (const ExprPtr& g : groupBy)
        s->groupBy.push_back(g->clone());
    if (having)
        s->having = having->clone();
    // Each member is a whole Select and is cloned with whatever it nests.
    for (const auto& [op, member] : compound)
        s->compound.emplace_back(op, member->clone());
    for (const OrderItem& o : orderBy)
        s->orderBy.push_back(o.clone());
    return s;
}

std::shared_ptr<StatementNode> StatementNode::clone() const
{
    auto n = std::make_shared<StatementNode>();
    n->kind = kind;
    n->dialect = dialect;
    n->pos = pos;
    if (select)
        n->select = select->clone();
    n->table = table;
    n->alias = alias;
    n->tablePos = tablePos;
    n->into = into;
    n->insertColumns = insertColumns;
    for (const auto& row : rows) {
        // Built apart and moved in, because a vector of unique_ptr cannot be copied.
        std::vector<ExprPtr> r;
        for (const ExprPtr& e : row)
            r.push_back(e->clone());
        n->rows.push_back(std::move(r));
    }
    for (const TableRefPtr& t : from)
        n->from.push_back(t->clone());
    for (const Assignment& a : sets)
        n->sets.push_back(Assignment{a.column->clone(), a.value->clone()});
    if (where)
        n->where = where->clone();
    // ColumnDef owns its default through a unique_ptr and so has no copy constructor; a new member
    // of it must be added to this list as well.
    for (const ColumnDef& c : columns) {
        ColumnDef d;
        d.pos = c.pos;
        d.name = c.name;
        d.type = c.type;
        d.notNull = c.notNull;
        d.explicitNull = c.explicitNull;
        d.primaryKey = c.primaryKey;
        d.unique = c.unique;
        if (c.defaultValue)
            d.defaultValue = c.defaultValue->clone();
        n->columns.push_back(std::move(d));
    }
    n->primaryKey = primaryKey;
    n->alter = alter;
    n->dropColumns = dropColumns;
    n->indexName = indexName;
    n->unique = unique;
    n->indexColumns = indexColumns;
    return n;
}

}  // namespace qel::sql::detail
