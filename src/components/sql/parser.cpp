// The recursive-descent parser of the Jet and T-SQL texts: statements,
// conditions and order texts into the tree of ast.h.
#include "components/sql/ast.h"
#include "components/sql/functions.h"
#include "components/sql/lexer.h"
#include "components/sql/runtime.h"
#include "components/sql/treeutil.h"

#include "platform/error.h"

#include <QtCore/QHash>

#include <cmath>

namespace qel::sql::detail {

namespace {

// Deeper nesting than this is refused, so that no input can exhaust the stack.
constexpr int kMaxDepth = 200;


// Makes a new node without looking whether a is already a chain of the same operator;
// Parser::binary does that for operators read from the text. The dialect mark is not set here, as
// it is by Parser::node.
ExprPtr makeBinary(Op op, ExprPtr a, ExprPtr b, int pos)
{
    auto e = makeExpr(ExprKind::Binary, pos);
    e->op = op;
    e->args.reserve(2);
    e->args.push_back(std::move(a));
    e->args.push_back(std::move(b));
    return e;
}

// AND, OR, & and + keep a chain of the same operator as one node with every
// operand, so that nothing recurses once per term of a long chain.
bool chains(Op op)
{
    return op == Op::And || op == Op::Or || op == Op::Concat || op == Op::Add;
}

// Null stands for "no condition" on either side, so a caller can collect conditions starting from
// a null pointer. Both arguments are taken over.
ExprPtr andOf(ExprPtr a, ExprPtr b)
{
    if (!a)
        return b;
    if (!b)
        return a;
    // Read before the call, because a is moved from in the same argument list and the order in
    // which arguments are evaluated is not fixed.
    const int pos = a->pos;
    return makeBinary(Op::And, std::move(a), std::move(b), pos);
}

// The column types of both dialects by upper-case name (TEXT, whose
// meaning depends on the dialect, is not among them).
const QHash<QString, ColumnType::Kind>& columnTypeKinds()
{
    using K = ColumnType::Kind;
    // Built at the first call and shared from then on. Keys must be in upper case, since
    // columnType raises the name before it looks here. Names that map to one kind but differ in
    // meaning, such as CHAR and VARCHAR or DATE and DATETIME, are told apart later by the name
    // itself.
    static const QHash<QString, K> kinds = {
        {QStringLiteral("VARCHAR"), K::Text},     {QStringLiteral("NVARCHAR"), K::Text},
        {QStringLiteral("CHAR"), K::Text},        {QStringLiteral("NCHAR"), K::Text},
        {QStringLiteral("CHARACTER"), K::Text},   {QStringLiteral("STRING"), K::Text},
        {QStringLiteral("ALPHANUMERIC"), K::Text}, {QStringLiteral("MEMO"), K::Memo},
        {QStringLiteral("LONGTEXT"), K::Memo},    {QStringLiteral("LONGCHAR"), K::Memo},
        {QStringLiteral("NOTE"), K::Memo},        {QStringLiteral("NTEXT"), K::Memo},
        {QStringLiteral("BYTE"), K::Byte},        {QStringLiteral("TINYINT"), K::Byte},
        {QStringLiteral("INTEGER1"), K::Byte},    {QStringLiteral("SHORT"), K::Short},
        {QStringLiteral("SMALLINT"), K::Short},   {QStringLiteral("INTEGER2"), K::Short},
        {QStringLiteral("LONG"), K::Long},        {QStringLiteral("INT"), K::Long},
        {QStringLiteral("INTEGER"), K::Long},     {QStringLiteral("INTEGER4"), K::Long},
        {QStringLiteral("BIGINT"), K::BigInt},    {QStringLiteral("COUNTER"), K::Counter},
        {QStringLiteral("AUTOINCREMENT"), K::Counter}, {QStringLiteral("CURRENCY"), K::Currency},
        {QStringLiteral("MONEY"), K::Currency},   {QStringLiteral("SMALLMONEY"), K::Currency},
        {QStringLiteral("SINGLE"), K::Single},    {QStringLiteral("REAL"), K::Single},
        {QStringLiteral("FLOAT4"), K::Single},    {QStringLiteral("IEEESINGLE"), K::Single},
        {QStringLiteral("DOUBLE"), K::Double},    {QStringLiteral("FLOAT"), K::Double},
        {QStringLiteral("FLOAT8"), K::Double},    {QStringLiteral("IEEEDOUBLE"), K::Double},
        {QStringLiteral("NUMBER"), K::Double},    {QStringLiteral("DECIMAL"), K::Decimal},
        {QStringLiteral("NUMERIC"), K::Decimal},  {QStringLiteral("DEC"), K::Decimal},
        {QStringLiteral("DATETIME"), K::Date},    {QStringLiteral("DATE"), K::Date},
        {QStringLiteral("TIME"), K::Date},        {QStringLiteral("SMALLDATETIME"), K::Date},
        {QStringLiteral("DATETIME2"), K::Date},   {QStringLiteral("BIT"), K::Boolean},
        {QStringLiteral("YESNO"), K::Boolean},    {QStringLiteral("LOGICAL"), K::Boolean},
        {QStringLiteral("LOGICAL1"), K::Boolean}, {QStringLiteral("BOOLEAN"), K::Boolean},
        {QStringLiteral("BINARY"), K::Binary},    {QStringLiteral("VARBINARY"), K::Binary},
        {QStringLiteral("LONGBINARY"), K::Binary}, {QStringLiteral("OLEOBJECT"), K::Binary},
        {QStringLiteral("GENERAL"), K::Binary},   {QStringLiteral("IMAGE"), K::Binary},
        {QStringLiteral("GUID"), K::Guid},        {QStringLiteral("UNIQUEIDENTIFIER"), K::Guid},
    };
    return kinds;
}

// The tokens of a parse, in a vector the thread keeps between parses: a
// parse reuses its capacity rather than allocating a large block. A parse
// inside another one gets a vector of its own.
class TokenBuffer {
public:
    // Takes the thread's vector and leaves an empty one in its place. A parse that starts while
    // this one runs finds that empty vector and so cannot touch these tokens.
    TokenBuffer() { tokens.swap(spare()); }
    ~TokenBuffer()
    {
        // The tokens are views into a text that may be gone before the next parse, so the vector
        // goes back empty, with its memory alone.
        tokens.clear();
        // The larger block wins, as long as it has room for no more than kKept tokens. One very
        // long text therefore does not keep its memory for the life of the thread: a vector grown
        // past 4096 tokens is freed here with the buffer.
        if (tokens.capacity() <= kKept && tokens.capacity() > spare().capacity())
            tokens.swap(spare());
    }
    TokenBuffer(const TokenBuffer&) = delete;
    TokenBuffer& operator=(const TokenBuffer&) = delete;

    std::vector<Token> tokens;

private:
    static constexpr std::size_t kKept = 4096;
    static std::vector<Token>& spare()
    {
        thread_local std::vector<Token> s;
        return s;
    }
};

// Recursive descent over a token vector that is complete before parsing begins, so looking ahead
// costs an index and going back is not needed. An object serves one parse: one of the three public
// methods is called once, and an error leaves by exception. The nodes hold copies of names and
// values, so the tree may outlive both the text and the tokens.
class Parser {
public:
    Parser(const QString& text, Dialect dialect) : m_text(text), m_dialect(dialect)
    {
        // The whole text is lexed here, so a lexical error anywhere in it is raised before a
        // syntax error in front of it.
        lex(text, dialect, m_toks);
    }

    // The first token chooses the statement, and the chosen method reads that token again with its
    // own expect call. The statement must then reach the end of the text, apart from one closing
    // semicolon.
    std::shared_ptr<StatementNode> statement()
    {
        auto st = std::make_shared<StatementNode>();
        st->dialect = m_dialect;
        st->pos = cur().pos;
        const Token& t = cur();
        if (t.kind == Tok::Keyword) {
            switch (t.kw) {
            case Kw::Select: selectStatement(*st); break;
            case Kw::Insert: insertStatement(*st); break;
            case Kw::Update: updateStatement(*st); break;
            case Kw::Delete: deleteStatement(*st); break;
            case Kw::Create: createStatement(*st); break;
            case Kw::Alter: alterStatement(*st); break;
            case Kw::Drop: dropStatement(*st); break;
            case Kw::Set: setStatement(*st); break;
            default: fail(QStringLiteral("Expected a statement"));
            }
        } else if (t.kind == Tok::Sym && t.sym == Sym::LParen) {
            // A select may begin with a parenthesis, as in (SELECT ...) UNION (SELECT ...).
            selectStatement(*st);
        } else if (isWord("TRUNCATE")) {
            truncateStatement(*st);
        } else {
            fail(QStringLiteral("Expected a statement"));
        }
        // Without this test a second statement would still be refused by expectEnd, but with a
        // message that does not tell why.
        if (acceptSym(Sym::Semicolon) && cur().kind != Tok::End)
            fail(QStringLiteral("Only one statement is allowed"));
        expectEnd();
        return st;
    }

    // An empty text, or one of blanks, means no condition and gives a null pointer, which callers
    // must expect. A semicolon is not accepted behind a condition.
    ExprPtr conditionOnly()
    {
        if (cur().kind == Tok::End)
            return nullptr;
        ExprPtr e = expr();
        expectEnd();
        return e;
    }

    // The words ORDER BY may be given or left out: "ORDER BY a, b DESC" and "a, b DESC" give the
    // same list. An empty text gives an empty list, but ORDER BY with nothing behind it is an
    // error.
    std::vector<OrderItem> orderOnly()
    {
        std::vector<OrderItem> items;
        if (cur().kind == Tok::End)
            return items;
        if (acceptKw(Kw::Order)) {
            expectKw(Kw::By);
        }
        orderList(items);
        expectEnd();
        return items;
    }

private:
    // ---------------------------------------------------------------- tokens

    const Token& cur() const { return m_toks[m_p]; }
    const Token& peek(int n = 1) const
    {
        // Clamped to the last token, which is the End token the lexer puts there, so looking far
        // ahead near the end of the text finds End and not memory behind the vector.
        const std::size_t i = std::min(m_p + std::size_t(n), m_toks.size() - 1);
        return m_toks[i];
    }
    void next()
    {
        // Stays on the End token, so cur is valid after however many calls. A loop over tokens
        // must therefore have a way out at End, as moving on no longer changes anything there.
        if (m_p + 1 < m_toks.size())
            ++m_p;
    }
    bool isKw(Kw k) const { return cur().kind == Tok::Keyword && cur().kw == k; }
    bool isSym(Sym s) const { return cur().kind == Tok::Sym && cur().sym == s; }
    // For words that have a meaning in one place but are not reserved, such as TABLE, INDEX or
    // PERCENT. A quoted name does not match, so [Primary] can be a column where PRIMARY begins a
    // constraint.
    bool isWord(const char* w) const
    {
        return cur().kind == Tok::Ident && !cur().quoted && cur().word.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    }
    // The accept methods move on only when the token matches and leave the position alone
    // otherwise; the expect methods below raise a syntax error in that case.
    bool acceptKw(Kw k)
    {
        if (!isKw(k))
            return false;
        next();
        return true;
    }
    bool acceptSym(Sym s)
    {
        if (!isSym(s))
            return false;
        next();
        return true;
    }
    bool acceptWord(const char* w)
    {
        if (!isWord(w))
            return false;
        next();
        return true;
    }
    void expectKw(Kw k)
    {
        if (!acceptKw(k)) {
            // Serves the message alone. A keyword missing from this table is still checked but is
            // reported as "a keyword", so one newly passed to this method should be added.
            static const QHash<int, const char*> names = {
                {int(Kw::By), "BY"},     {int(Kw::From), "FROM"}, {int(Kw::Then), "THEN"}, {int(Kw::End), "END"},
                {int(Kw::And), "AND"},   {int(Kw::Set), "SET"},   {int(Kw::On), "ON"},     {int(Kw::Into), "INTO"},
                {int(Kw::Join), "JOIN"}, {int(Kw::As), "AS"},     {int(Kw::Select), "SELECT"},
            };
            fail(QStringLiteral("Expected %1").arg(QLatin1String(names.value(int(k), "a keyword"))));
        }
    }
    void expectSym(Sym s)
    {
        if (!acceptSym(s)) {
            const char* what = s == Sym::LParen ? "(" : s == Sym::RParen ? ")" : s == Sym::Comma ? "," : s == Sym::Eq ? "=" : "a symbol";
            fail(QStringLiteral("Expected \"%1\"").arg(QLatin1String(what)));
        }
    }
    void expectWord(const char* w)
    {
        if (!acceptWord(w))
            fail(QStringLiteral("Expected %1").arg(QLatin1String(w)));
    }
    void expectEnd()
    {
        if (cur().kind != Tok::End)
            fail(QStringLiteral("Unexpected text after the end"));
    }

    // Reports at the current token. Where the fault lies in a token already taken, the code calls
    // syntaxError with the position it kept.
    [[noreturn]] void fail(const QString& message) const { syntaxError(m_text, cur().pos, message); }

    // Counts the levels of recursion that are open. A pair of parentheses leads through expr once
    // more and costs one level, as do a sub-select, a CASE, a NOT, a sign and a call. Methods that
    // can come back to themselves need one of these on the way.
    struct DepthGuard {
        explicit DepthGuard(Parser& p) : parser(p)
        {
            // When this throws, the destructor does not run and the count stays one too high. That
            // has no effect, as nothing in the parser catches the error and the object is given
            // up.
            if (++parser.m_depth > kMaxDepth)
                parser.fail(QStringLiteral("Expression nested too deeply"));
        }
        ~DepthGuard() { --parser.m_depth; }
        Parser& parser;
    };

    // A left-deep chain of an operator that keeps two operands per node
    // (comparisons, "-", "*", ...): every further link is one level deeper in
    // the tree, so it counts against the same limit as nesting.
    struct ChainGuard {
        // Costs nothing by itself; the levels are added by link. In a - b - c - d the guard holds
        // three levels by the end and gives them back when the method returns.
        explicit ChainGuard(Parser& p) : parser(p) {}
        ~ChainGuard() { parser.m_depth -= links; }
        void link()
        {
            // Raised before the check, so that the destructor takes back just what was added even
            // when fail throws.
            ++links;
            if (++parser.m_depth > kMaxDepth)
                parser.fail(QStringLiteral("Expression nested too deeply"));
        }
        Parser& parser;
        int links = 0;
    };

    // A node that remembers the dialect it was written in.
    ExprPtr node(ExprKind kind, int pos) const
    {
        ExprPtr e = makeExpr(kind, pos);
        // The mark lets later steps tell a Jet node from a T-SQL one when the two dialects differ
        // in what an operator or a call means.
        e->tsql = m_dialect == Dialect::TSql;
        return e;
    }

    // left op right: appended to left when both are links of one chain.
    ExprPtr binary(Op op, ExprPtr left, ExprPtr right, int pos, ChainGuard& guard)
    {
        // For a AND b AND c the first AND makes a node of two operands, and c is then appended to
        // it without a new level. Only the left side is examined, so a + (b + c) keeps its inner
        // node. In a - b + c the operators differ, and a new node takes the difference as its
        // first operand.
        if (chains(op) && left->kind == ExprKind::Binary && left->op == op) {
            left->args.push_back(std::move(right));
            return left;
        }
        ExprPtr e = node(ExprKind::Binary, pos);
        e->op = op;
        // A chain is likely to grow, so it gets room for four operands from the start; the other
        // operators stay at two.
        e->args.reserve(chains(op) ? 4 : 2);
        e->args.push_back(std::move(left));
        e->args.push_back(std::move(right));
        // Counted only here, where the tree gets deeper; an append above returns before it. A long
        // AND list therefore does not run into the depth limit, while a long row of subtractions
        // does.
        guard.link();
        return e;
    }

    QString identifier(const char* what)
    {
        // A reserved word is a Keyword token and is refused, while the same word in brackets or
        // quotes is an Ident and passes: [Order] can name a table, ORDER cannot.
        if (cur().kind != Tok::Ident)
            fail(QStringLiteral("Expected %1").arg(QLatin1String(what)));
        QString name = cur().name();
        next();
        return name;
    }

    // A dotted name of up to three parts ([database.][schema.]name).
    QStringList objectName(const char* what)
    {
        // At least one part is read, so callers may use the first and the last part without a test
        // for an empty list.
        QStringList parts{identifier(what)};
        while (isSym(Sym::Dot)) {
            next();
            parts.push_back(identifier(what));
        }
        if (parts.size() > 3)
            fail(QStringLiteral("Too many name parts"));
        return parts;
    }

    // A table's name, [database.][schema.]table: the default schema dbo is
    // dropped, any other schema or database refused (every table of the
    // suite is in the one schema of its database).
    QStringList tableName()
    {
        // Kept from before the name is read, so that an error about its schema points at the start
        // of the name.
        const int pos = cur().pos;
        const QStringList parts = objectName("a table name");
        return withoutSchema(parts, 1, pos);
    }

    // The name parts from `keep` on from the end, the default schema
    // before them dropped.
    QStringList withoutSchema(const QStringList& parts, int keep, int pos) const
    {
        // The index of the schema part, negative when there is none. With keep 1, dbo.T gives 0
        // and T gives -1; with keep 2, dbo.T.c gives 0 and T.c gives -1. A value above 0 means
        // that a database stands in front. The list must have at least `keep` parts.
        const qsizetype schema = parts.size() - keep - 1;
        if (schema >= 0 && parts[schema].compare(QLatin1String("dbo"), Qt::CaseInsensitive) != 0)
            notSupportedAt(QStringLiteral("The schema \"%1\" (only the default schema dbo can be named)").arg(parts[schema]),
                           pos);
        if (schema > 0)
            notSupportedAt(QStringLiteral("A name in another database (\"%1\")").arg(joinedName(parts)), pos);
        // With dbo.T and keep 1 this leaves T, with dbo.T.c and keep 2 it leaves T.c, so later
        // steps see the same name whether or not the schema was written.
        return parts.mid(parts.size() - keep);
    }

    [[noreturn]] static void notSupportedAt(const QString& what, int pos)
    {
        throw qel::Error(err::NotSupported, QStringLiteral("qel::sql"),
                         QStringLiteral("%1 is not supported (position %2)").arg(what).arg(pos + 1));
    }

    // ---------------------------------------------------------------- SELECT

    void selectStatement(StatementNode& st)
    {
        // The outermost select fills st.into when it has an INTO clause, and an empty list
        // afterwards is what marks a plain SELECT. The kind can therefore be set only after the
        // parse of the select.
        st.select = selectCompound(&st.into);
        st.kind = st.into.isEmpty() ? StatementKind::Select : StatementKind::SelectInto;
    }

    // select_core { UNION [ALL] select_core } [ORDER BY ...]
    SelectPtr selectCompound(QStringList* into = nullptr)
    {
        DepthGuard guard(*this);
        // The first member alone receives `into`, so an INTO in a later member of the union is
        // refused.
        SelectPtr first = selectCore(into);
        int wrapped = 0;
        while (isKw(Kw::Union)) {
            next();
            const SetOp op = acceptKw(Kw::All) ? SetOp::UnionAll : SetOp::Union;
            // A parenthesised member with its own ORDER BY or UNION keeps it
            // inside a derived table; the members of a compound stay flat.
            if (!first->orderBy.empty())
                first = wrapDerived(std::move(first), ++wrapped);
            // A member in parentheses comes back with whatever it had inside. If that is an ORDER
            // BY or a union of its own, it must be wrapped: (SELECT ... ORDER BY x) as second
            // member becomes SELECT * FROM (...) AS Q1, and the order stays with that member
            // alone.
            SelectPtr member = selectCore(nullptr);
            if (!member->orderBy.empty() || !member->compound.empty())
                member = wrapDerived(std::move(member), ++wrapped);
            first->compound.emplace_back(op, std::move(member));
        }
        // An ORDER BY behind the last member orders the whole union, yet it is stored in the first
        // select, next to the list of members. This is why a first member with an order of its own
        // had to be wrapped above: the two could not be told apart.
        if (isKw(Kw::Order)) {
            next();
            expectKw(Kw::By);
            if (!first->orderBy.empty())
                fail(QStringLiteral("ORDER BY given twice"));
            orderList(first->orderBy);
        } else if (m_dialect == Dialect::TSql && first->withTies && first->compound.empty()) {
            fail(QStringLiteral("TOP ... WITH TIES needs ORDER BY"));
        }
        return first;
    }

    static SelectPtr wrapDerived(SelectPtr inner, int n)
    {
        auto outer = std::make_unique<Select>();
        outer->pos = inner->pos;
        // inner->pos is read several times here, so inner may be moved into the table reference
        // only after that.
        outer->items.push_back(SelectItem{makeExpr(ExprKind::Star, inner->pos), QString()});
        auto ref = std::make_unique<TableRef>();
        ref->kind = TableRef::Derived;
        ref->pos = inner->pos;
        // Numbers start again at Q1 for each compound. Within one compound the counter is raised
        // for every wrap, so its aliases differ.
        ref->alias = QStringLiteral("Q%1").arg(n);
        ref->derived = std::move(inner);
        outer->from.push_back(std::move(ref));
        return outer;
    }

    SelectPtr selectCore(QStringList* into)
    {
        // A parenthesised select is returned as it is, with its ORDER BY and union members, and
        // selectCompound decides whether it needs wrapping. It is parsed without `into`, so INTO
        // is refused inside the parentheses.
        if (isSym(Sym::LParen)) {
            next();
            SelectPtr inner = selectCompound();
            expectSym(Sym::RParen);
            return inner;
        }
        auto s = std::make_unique<Select>();
        s->pos = cur().pos;
        expectKw(Kw::Select);
        // ALL is the default and leaves no trace. DISTINCTROW is tried last, as a plain word, and
        // is accepted without setting the flag.
        if (acceptKw(Kw::Distinct))
            s->distinct = true;
        else if (!acceptKw(Kw::All))
            acceptWord("DISTINCTROW");
        if (acceptKw(Kw::Top)) {
            const bool paren = acceptSym(Sym::LParen);
            // The count must be a whole literal of 32 bits: TOP 10 and TOP (10) pass, while TOP
            // 2.5 and TOP (5+5) are refused. A sign is a token of its own, so a negative count
            // cannot occur.
            if (cur().kind != Tok::Number || !cur().whole)
                fail(QStringLiteral("Expected a whole number after TOP"));
            s->top = int64_t(cur().number);
            next();
            if (paren)
                expectSym(Sym::RParen);
            if (isWord("PERCENT"))
                syntaxErrorNotSupported(QStringLiteral("TOP ... PERCENT"));
            // Jet's TOP n gives every row that ties with the n-th of the
            // order; T-SQL's does so WITH TIES.
            s->withTies = m_dialect == Dialect::Jet;
            // Both tokens are checked before either is taken, so a WITH that is not followed by
            // TIES is left where it stands.
            if (isKw(Kw::With) && peek().kind == Tok::Ident
                && peek().spelling().compare(QLatin1String("TIES"), Qt::CaseInsensitive) == 0) {
                next();
                next();
                s->withTies = true;
            }
        }
        do {
            s->items.push_back(selectItem());
        } while (acceptSym(Sym::Comma));
        // INTO stands between the select list and FROM. The pointer is null for sub-queries and
        // for the later members of a union, where a target table would have no meaning.
        if (isKw(Kw::Into)) {
            if (!into)
                fail(QStringLiteral("INTO is allowed only in the outermost SELECT"));
            next();
            *into = tableName();
        }
        // FROM is optional, so SELECT 1 is complete. The clauses are tried once each in their
        // fixed order; one that comes too early or twice is left unread and refused by the caller
        // as unexpected text.
        if (acceptKw(Kw::From))
            fromList(s->from);
        if (acceptKw(Kw::Where))
            s->where = expr();
        if (acceptKw(Kw::Group)) {
            expectKw(Kw::By);
            do {
                s->groupBy.push_back(expr());
            } while (acceptSym(Sym::Comma));
        }
        if (acceptKw(Kw::Having))
            s->having = expr();
        return s;
    }

    [[noreturn]] void syntaxErrorNotSupported(const QString& what) const
    {
        translateFail(err::NotSupported, QStringLiteral("%1 is not supported").arg(what), cur().pos);
    }

    SelectItem selectItem()
    {
        SelectItem item;
        if (isSym(Sym::Star)) {
            item.expr = makeExpr(ExprKind::Star, cur().pos);
            next();
            return item;
        }
        // [schema.]table.*
        const bool schema = cur().kind == Tok::Ident && peek().kind == Tok::Sym && peek().sym == Sym::Dot
            && peek(2).kind == Tok::Ident && peek(3).kind == Tok::Sym && peek(3).sym == Sym::Dot
            && peek(4).kind == Tok::Sym && peek(4).sym == Sym::Star;
        // The distance from the current token to the table's name. For t.* it is 0, with the dot
        // and star at 1 and 2; for dbo.t.* it is 2, with the dot and star at 3 and 4.
        const int first = schema ? 2 : 0;
        if (cur().kind == Tok::Ident && peek(first + 1).kind == Tok::Sym && peek(first + 1).sym == Sym::Dot
            && peek(first + 2).kind == Tok::Sym && peek(first + 2).sym == Sym::Star) {
            const int pos = cur().pos;
            QStringList parts{cur().name()};
            if (schema)
                parts << peek(2).name();
            item.expr = makeExpr(ExprKind::Star, pos);
            item.expr->parts = withoutSchema(parts, 1, pos);
            // Takes the whole form: three tokens for t.*, five for dbo.t.*.
            for (int i = 0; i < first + 3; ++i)
                next();
            return item;
        }
        item.expr = expr();
        if (acceptKw(Kw::As)) {
            // Behind AS the alias may also be a string, as in SELECT a AS 'Total'. Without AS only
            // a name is taken.
            if (cur().kind == Tok::String) {
                item.alias = cur().text();
                next();
            } else {
                item.alias = identifier("an alias");
            }
        } else if (cur().kind == Tok::Ident) {
            // Keywords are not Ident tokens, so the FROM or WHERE that follows an item is not
            // mistaken for an alias.
            item.alias = identifier("an alias");
        }
        return item;
    }

    void orderList(std::vector<OrderItem>& items)
    {
        do {
            OrderItem item;
            item.expr = expr();
            // Ascending is the default, so ASC is read and leaves no mark.
            if (acceptKw(Kw::Desc))
                item.desc = true;
            else
                acceptKw(Kw::Asc);
            items.push_back(std::move(item));
        } while (acceptSym(Sym::Comma));
    }

    void fromList(std::vector<TableRefPtr>& out)
    {
        do {
            out.push_back(tableRef());
        } while (acceptSym(Sym::Comma));
    }

    TableRefPtr tableRef()
    {
        DepthGuard guard(*this);
        // Joins group to the left: a JOIN b ON x JOIN c ON y becomes a join whose left side is the
        // join of a and b. The right side is a single table or something in parentheses, so
        // another grouping has to be written with parentheses.
        TableRefPtr left = tablePrimary();
        for (;;) {
            JoinType type;
            // Taken before the join words are read, so the position of a join node is its first
            // keyword and not the table on its left.
            const int pos = cur().pos;
            if (acceptKw(Kw::Join)) {
                type = JoinType::Inner;
            } else if (isKw(Kw::Inner)) {
                next();
                expectKw(Kw::Join);
                type = JoinType::Inner;
            } else if (isKw(Kw::Left) || isKw(Kw::Right) || isKw(Kw::Full)) {
                type = isKw(Kw::Left) ? JoinType::Left : isKw(Kw::Right) ? JoinType::Right : JoinType::Full;
                next();
                acceptKw(Kw::Outer);
                expectKw(Kw::Join);
            } else if (isKw(Kw::Cross)) {
                next();
                expectKw(Kw::Join);
                type = JoinType::Cross;
            } else {
                return left;
            }
            auto join = std::make_unique<TableRef>();
            join->kind = TableRef::Join;
            join->pos = pos;
            join->join = type;
            join->left = std::move(left);
            join->right = tablePrimary();
            // A cross join takes no ON and leaves `on` null; the other kinds must have one.
            if (type != JoinType::Cross) {
                expectKw(Kw::On);
                join->on = expr();
            }
            left = std::move(join);
        }
    }

    // After "(": does a SELECT follow (possibly behind more parentheses)?
    bool selectAhead() const
    {
        // Looks without moving. It may be asked on the opening parenthesis itself, as
        // insertStatement does, or just behind it, since it skips however many stand there.
        std::size_t i = m_p;
        while (i < m_toks.size() && m_toks[i].kind == Tok::Sym && m_toks[i].sym == Sym::LParen)
            ++i;
        return i < m_toks.size() && m_toks[i].kind == Tok::Keyword && m_toks[i].kw == Kw::Select;
    }

    TableRefPtr tablePrimary()
    {
        auto ref = std::make_unique<TableRef>();
        ref->pos = cur().pos;
        if (isSym(Sym::LParen)) {
            next();
            // Behind the parenthesis stands either a sub-query, which becomes a derived table, or
            // a join put in parentheses.
            if (selectAhead()) {
                ref->kind = TableRef::Derived;
                ref->derived = selectCompound();
                expectSym(Sym::RParen);
                acceptKw(Kw::As);
                // Tested here rather than left to identifier, so that the message names the reason
                // and not just the missing alias.
                if (cur().kind != Tok::Ident)
                    fail(QStringLiteral("A sub-query in FROM needs an alias"));
                ref->alias = identifier("an alias");
                return ref;
            }
            // No node is made for the parentheses. In a LEFT JOIN (b JOIN c ON x) ON y the
            // grouping is kept by the tree, as the inner join is the right side of the outer one.
            TableRefPtr inner = tableRef();
            expectSym(Sym::RParen);
            return inner;
        }
        ref->kind = TableRef::Table;
        ref->name = tableName();
        if (acceptKw(Kw::As))
            ref->alias = identifier("an alias");
        else if (cur().kind == Tok::Ident && !isWord("NOLOCK"))
            ref->alias = identifier("an alias");
        // Read behind the alias, if there is one: Orders AS o WITH (NOLOCK).
        tableHints();
        return ref;
    }

    // Table hints of T-SQL: WITH (NOLOCK, ...) or (NOLOCK); dropped.
    void tableHints()
    {
        // The parenthesis is looked for before WITH is taken. The names inside are not checked, so
        // a hint unknown to the translator is dropped like the known ones.
        if (isKw(Kw::With) && peek().kind == Tok::Sym && peek().sym == Sym::LParen) {
            next();
            next();
            do {
                identifier("a table hint");
            } while (acceptSym(Sym::Comma));
            expectSym(Sym::RParen);
        } else if (isSym(Sym::LParen) && peek().kind == Tok::Ident
                   && peek().spelling().compare(QLatin1String("NOLOCK"), Qt::CaseInsensitive) == 0) {
            next();
            next();
            expectSym(Sym::RParen);
        }
    }

    // ---------------------------------------------------------------- DML

    void insertStatement(StatementNode& st)
    {
        st.kind = StatementKind::Insert;
        expectKw(Kw::Insert);
        acceptKw(Kw::Into);
        st.tablePos = cur().pos;
        st.table = tableName();
        // A parenthesis behind the table may open the column list or a select in parentheses;
        // selectAhead tells them apart. In the second case it is left for the branch below.
        if (isSym(Sym::LParen) && !selectAhead()) {
            next();
            do {
                st.insertColumns.push_back(identifier("a column name"));
            } while (acceptSym(Sym::Comma));
            expectSym(Sym::RParen);
        }
        if (acceptKw(Kw::Values)) {
            do {
                expectSym(Sym::LParen);
                std::vector<ExprPtr> row;
                do {
                    row.push_back(expr());
                } while (acceptSym(Sym::Comma));
                expectSym(Sym::RParen);
                // Checked only when columns are named. Without a column list the number of columns
                // is a matter of the table, which the parser does not know.
                if (!st.insertColumns.isEmpty() && row.size() != std::size_t(st.insertColumns.size()))
                    fail(QStringLiteral("The number of values differs from the number of columns"));
                st.rows.push_back(std::move(row));
            } while (acceptSym(Sym::Comma));
        } else if (isKw(Kw::Select) || isSym(Sym::LParen)) {
            // Called without a place for INTO, so a select that feeds an INSERT cannot name a
            // target of its own.
            st.select = selectCompound();
        } else {
            fail(QStringLiteral("Expected VALUES or SELECT"));
        }
    }

    // Reads both shapes with the same code up to SET and tells them apart by the FROM behind the
    // assignments. In T-SQL's shape the list in front of SET is just the target's name; in Jet's
    // shape it is the source list itself, joins included. Both end in takeTarget.
    void updateStatement(StatementNode& st)
    {
        st.kind = StatementKind::Update;
        expectKw(Kw::Update);
        std::vector<TableRefPtr> targets;
        fromList(targets);
        expectKw(Kw::Set);
        do {
            Assignment a;
            const int pos = cur().pos;
            a.column = makeExpr(ExprKind::Column, pos);
            a.column->parts = objectName("a column name");
            // objectName allows three parts, but the left side of an assignment is a column with
            // at most its table in front.
            if (a.column->parts.size() > 2)
                fail(QStringLiteral("Too many name parts"));
            expectSym(Sym::Eq);
            a.value = expr();
            st.sets.push_back(std::move(a));
        } while (acceptSym(Sym::Comma));
        std::vector<TableRefPtr> from;
        const bool tsqlFrom = acceptKw(Kw::From);
        if (tsqlFrom)
            fromList(from);
        ExprPtr where;
        if (acceptKw(Kw::Where))
            where = expr();

        if (tsqlFrom) {
            // UPDATE target SET ... FROM list: the target is a name (or alias) of the list.
            if (targets.size() != 1 || targets[0]->kind != TableRef::Table || !targets[0]->alias.isEmpty())
                syntaxError(m_text, targets[0]->pos, QStringLiteral("UPDATE ... FROM needs one target name"));
            takeTarget(st, from, targets[0]->name, targets[0]->pos, std::move(where));
        } else {
            // Jet: the target is the table the SET columns qualify, else the first.
            QStringList name;
            // In UPDATE a INNER JOIN b ON a.id = b.id SET b.x = 1 the first assignment names b, so
            // b becomes the target and a a further source. With SET x = 1 the name stays empty and
            // takeTarget picks the first table, a.
            const QStringList& first = st.sets.front().column->parts;
            if (first.size() == 2)
                name = QStringList{first.front()};
            takeTarget(st, targets, name, st.pos, std::move(where));
        }
    }

    // Brings five forms to one pair of target and source list: DELETE * FROM list, DELETE t.* FROM
    // list, DELETE FROM list, DELETE FROM t FROM list and DELETE t [FROM list]. An empty target
    // tells takeTarget to use the first table of the list.
    void deleteStatement(StatementNode& st)
    {
        st.kind = StatementKind::Delete;
        expectKw(Kw::Delete);
        QStringList target;
        int targetPos = cur().pos;
        std::vector<TableRefPtr> list;
        if (acceptSym(Sym::Star)) {
            expectKw(Kw::From);
            fromList(list);
        } else if (cur().kind == Tok::Ident && peek().kind == Tok::Sym && peek().sym == Sym::Dot && peek(2).kind == Tok::Sym
                   && peek(2).sym == Sym::Star) {
            target = QStringList{cur().name()};
            next();
            next();
            next();
            expectKw(Kw::From);
            fromList(list);
        } else if (acceptKw(Kw::From)) {
            fromList(list);
            // A second FROM changes the meaning of the first: the list already read was the target
            // and must be a single plain name. Its name and position are copied out before the
            // list is emptied for the real sources.
            if (acceptKw(Kw::From)) {
                // DELETE FROM target FROM list (T-SQL)
                if (list.size() != 1 || list[0]->kind != TableRef::Table || !list[0]->alias.isEmpty())
                    syntaxError(m_text, list[0]->pos, QStringLiteral("DELETE ... FROM needs one target name"));
                target = list[0]->name;
                targetPos = list[0]->pos;
                list.clear();
                fromList(list);
            }
        } else {
            // DELETE target [FROM list] (T-SQL)
            targetPos = cur().pos;
            target = tableName();
            if (acceptKw(Kw::From)) {
                fromList(list);
            } else {
                // DELETE t without FROM: the target becomes the whole source list, so takeTarget
                // finds it there like in the other forms.
                auto ref = std::make_unique<TableRef>();
                ref->pos = targetPos;
                ref->name = target;
                list.push_back(std::move(ref));
            }
        }
        ExprPtr where;
        if (acceptKw(Kw::Where))
            where = expr();
        takeTarget(st, list, target, targetPos, std::move(where));
    }

    // Splits a source list into the target table and the further sources;
    // inner joins become conditions, so the targets' forms need no joins.
    void takeTarget(StatementNode& st, std::vector<TableRefPtr>& list, const QStringList& target, int targetPos,
                    ExprPtr where)
    {
        // The tables and derived tables of the list in the order of the text, with the joins taken
        // apart.
        std::vector<TableRefPtr> leaves;
        ExprPtr conditions;
        for (TableRefPtr& ref : list)
            flattenInner(std::move(ref), leaves, conditions);
        // A value equal to leaves.size() means "not found yet". It stops both loops at the first
        // match and lets the second run only if the first found nothing. The names a source is
        // known by are tried first, then the full names of tables without an alias.
        std::size_t found = leaves.size();
        if (target.isEmpty()) {
            found = 0;
        } else {
            for (std::size_t i = 0; i < leaves.size() && found == leaves.size(); ++i) {
                const TableRef& leaf = *leaves[i];
                if (target.size() == 1 && leaf.exposedName().compare(target.front(), Qt::CaseInsensitive) == 0)
                    found = i;
            }
            for (std::size_t i = 0; i < leaves.size() && found == leaves.size(); ++i) {
                const TableRef& leaf = *leaves[i];
                if (leaf.kind == TableRef::Table && leaf.alias.isEmpty() && leaf.name.size() == target.size()
                    && joinedName(leaf.name).compare(joinedName(target), Qt::CaseInsensitive) == 0)
                    found = i;
            }
            if (found == leaves.size()) {
                // T-SQL: a target outside the FROM list is a table of its own.
                auto ref = std::make_unique<TableRef>();
                ref->pos = targetPos;
                ref->name = target;
                // Put in front, which moves the others up by one; `found` is then 0. The old
                // sources all stay in the list and become st.from.
                leaves.insert(leaves.begin(), std::move(ref));
                found = 0;
            }
        }
        if (leaves.empty())
            syntaxError(m_text, targetPos, QStringLiteral("Expected a table name"));
        TableRef& t = *leaves[found];
        // A derived table can be a source but has no rows that could be changed.
        if (t.kind != TableRef::Table)
            syntaxError(m_text, t.pos, QStringLiteral("The target must be a table"));
        st.table = t.name;
        st.alias = t.alias;
        st.tablePos = t.pos;
        for (std::size_t i = 0; i < leaves.size(); ++i)
            if (i != found)
                st.from.push_back(std::move(leaves[i]));
        // The join conditions come first and the WHERE behind them. If there is neither, st.where
        // stays null and the statement applies to the whole table.
        st.where = andOf(std::move(conditions), std::move(where));
    }

    void flattenInner(TableRefPtr ref, std::vector<TableRefPtr>& leaves, ExprPtr& conditions)
    {
        if (ref->kind != TableRef::Join) {
            leaves.push_back(std::move(ref));
            return;
        }
        // Moving ON into WHERE keeps the result of an inner or a cross join. For an outer join it
        // would drop the unmatched rows, so those are refused instead of being changed in meaning.
        if (ref->join != JoinType::Inner && ref->join != JoinType::Cross)
            throw qel::Error(err::NotSupported, QStringLiteral("qel::sql"),
                             QStringLiteral("An outer join in UPDATE or DELETE is not supported (position %1)")
                                 .arg(ref->pos + 1));
        // Left before right, so the leaves keep the order of the text and the first one remains
        // the first table written. The ON of this join is added after those of its parts.
        flattenInner(std::move(ref->left), leaves, conditions);
        flattenInner(std::move(ref->right), leaves, conditions);
        if (ref->on)
            conditions = andOf(std::move(conditions), std::move(ref->on));
    }

    // ---------------------------------------------------------------- DDL

    void createStatement(StatementNode& st)
    {
        expectKw(Kw::Create);
        if (acceptWord("TABLE")) {
            st.kind = StatementKind::CreateTable;
            st.tablePos = cur().pos;
            st.table = tableName();
            expectSym(Sym::LParen);
            do {
                // These words begin a constraint only when unquoted; a column of such a name has
                // to be written in brackets, as in [Unique].
                if (isWord("CONSTRAINT") || isWord("PRIMARY") || isWord("UNIQUE")) {
                    tableConstraint(st);
                } else {
                    st.columns.push_back(columnDef());
                }
            } while (acceptSym(Sym::Comma));
            expectSym(Sym::RParen);
            return;
        }
        st.kind = StatementKind::CreateIndex;
        if (acceptWord("UNIQUE"))
            st.unique = true;
        // The words for clustering have no counterpart in the tree and are read and dropped, here
        // as in the primary key clauses.
        if (!acceptWord("CLUSTERED"))
            acceptWord("NONCLUSTERED");
        expectWord("INDEX");
        st.indexName = identifier("an index name");
        expectKw(Kw::On);
        st.tablePos = cur().pos;
        st.table = tableName();
        expectSym(Sym::LParen);
        do {
            IndexColumn c;
            c.name = identifier("a column name");
            if (acceptKw(Kw::Desc))
                c.desc = true;
            else
                acceptKw(Kw::Asc);
            st.indexColumns.push_back(c);
        } while (acceptSym(Sym::Comma));
        expectSym(Sym::RParen);
        if (acceptKw(Kw::With)) {
            // Jet index options.
            for (;;) {
                if (acceptWord("PRIMARY")) {
                    // An index declared as the primary one is kept as a unique index.
                    st.unique = true;
                } else if (acceptWord("DISALLOW") || acceptWord("IGNORE")) {
                    expectKw(Kw::Null);
                } else {
                    break;
                }
            }
        }
    }

    void tableConstraint(StatementNode& st)
    {
        // The name is required behind CONSTRAINT but is not kept.
        if (acceptWord("CONSTRAINT"))
            identifier("a constraint name");
        if (acceptWord("PRIMARY")) {
            expectWord("KEY");
            if (!acceptWord("CLUSTERED"))
                acceptWord("NONCLUSTERED");
            // This catches a second table-level key. One declared at a column sets the flag of
            // that column and is not looked at here.
            if (!st.primaryKey.isEmpty())
                fail(QStringLiteral("PRIMARY KEY given twice"));
            expectSym(Sym::LParen);
            do {
                st.primaryKey.push_back(identifier("a column name"));
            } while (acceptSym(Sym::Comma));
            expectSym(Sym::RParen);
        } else if (acceptWord("UNIQUE")) {
            // A unique constraint over columns: kept as unique columns when it
            // names one column, refused otherwise.
            expectSym(Sym::LParen);
            const QString name = identifier("a column name");
            if (isSym(Sym::Comma))
                syntaxErrorNotSupported(QStringLiteral("A unique constraint over several columns"));
            expectSym(Sym::RParen);
            bool found = false;
            // Searches the columns read so far, so the constraint must stand behind the definition
            // of its column. Names are compared without regard to case.
            for (ColumnDef& c : st.columns)
                if (c.name.compare(name, Qt::CaseInsensitive) == 0) {
                    c.unique = true;
                    found = true;
                }
            if (!found)
                fail(QStringLiteral("UNIQUE names no column of the table"));
        } else {
            syntaxErrorNotSupported(QStringLiteral("This table constraint"));
        }
    }

    ColumnDef columnDef()
    {
        ColumnDef c;
        c.pos = cur().pos;
        c.name = identifier("a column name");
        c.type = columnType();
        // The attributes may come in any order. The first token that is none of them ends the
        // column and is left to the caller, which expects a comma or the closing parenthesis.
        for (;;) {
            if (acceptKw(Kw::Not)) {
                expectKw(Kw::Null);
                c.notNull = true;
            } else if (acceptKw(Kw::Null)) {
                c.explicitNull = true;
            } else if (acceptWord("PRIMARY")) {
                expectWord("KEY");
                if (!acceptWord("CLUSTERED"))
                    acceptWord("NONCLUSTERED");
                c.primaryKey = true;
            } else if (acceptWord("UNIQUE")) {
                c.unique = true;
            } else if (acceptWord("CONSTRAINT")) {
                identifier("a constraint name");
            } else if (acceptWord("IDENTITY")) {
                identitySeed();
                // IDENTITY replaces the type written before it: Id INT IDENTITY(1,1) becomes a
                // Counter column, the same as Jet's COUNTER.
                c.type = ColumnType{ColumnType::Counter};
            } else if (acceptWord("DEFAULT")) {
                c.defaultValue = defaultValue();
            } else {
                return c;
            }
        }
    }

    void identitySeed()
    {
        // The parentheses, and the increment in them, may be missing. The numbers are checked for
        // their form but not kept.
        if (acceptSym(Sym::LParen)) {
            if (cur().kind != Tok::Number)
                fail(QStringLiteral("Expected a number"));
            next();
            if (acceptSym(Sym::Comma)) {
                if (cur().kind != Tok::Number)
                    fail(QStringLiteral("Expected a number"));
                next();
            }
            expectSym(Sym::RParen);
        }
    }

    ExprPtr defaultValue()
    {
        const int pos = cur().pos;
        int parens = 0;
        // T-SQL texts often wrap a default, as in DEFAULT ((0)). The parentheses are counted here,
        // and the same number must close behind the constant.
        while (acceptSym(Sym::LParen))
            ++parens;
        ExprPtr e;
        bool negative = false;
        if (acceptSym(Sym::Minus))
            negative = true;
        const Token& t = cur();
        if (t.kind == Tok::Number || t.kind == Tok::String || t.kind == Tok::Date) {
            Variant v = t.kind == Tok::String ? Variant(t.text()) : t.value();
            if (negative) {
                if (t.kind != Tok::Number)
                    fail(QStringLiteral("Expected a number"));
                // A Long from the lexer lies between 0 and 2147483647, so its negative fits 32
                // bits too. Other numbers are negated as doubles.
                v = v.kind() == Variant::Kind::Long ? Variant(-v.toLong()) : Variant(-v.toDouble());
            }
            e = makeLiteral(std::move(v), pos);
            // Moves on only after the value was built: t refers to the token, and the branches
            // above still read it.
            next();
        } else if (!negative && (isKw(Kw::True) || isKw(Kw::False) || isKw(Kw::Null))) {
            e = makeLiteral(isKw(Kw::Null) ? Variant::null() : Variant(isKw(Kw::True)), pos);
            next();
        } else if (!negative && t.kind == Tok::Ident
                   && (t.spelling().compare(QLatin1String("Now"), Qt::CaseInsensitive) == 0
                       || t.spelling().compare(QLatin1String("GetDate"), Qt::CaseInsensitive) == 0
                       || t.spelling().compare(QLatin1String("Date"), Qt::CaseInsensitive) == 0)) {
            e = node(ExprKind::Call, pos);
            // Now and GetDate are the same function in the two dialects and become Fn::Now; Date
            // gives the day alone. The empty parentheses are required.
            e->fn = t.spelling().compare(QLatin1String("Date"), Qt::CaseInsensitive) == 0 ? Fn::Date : Fn::Now;
            next();
            expectSym(Sym::LParen);
            expectSym(Sym::RParen);
        } else {
            fail(QStringLiteral("Expected a constant default value"));
        }
        while (parens-- > 0)
            expectSym(Sym::RParen);
        return e;
    }

    // The length or precision and scale of a column type, "(n [, m])" or
    // "(MAX)" (max set), when given.
    void typeArguments(int (&args)[2], bool& max)
    {
        if (!acceptSym(Sym::LParen))
            return;
        // The caller sets both numbers to -1, and a number that is not given stays so, which tells
        // "none" from a written 0. MAX is accepted only in the first place.
        for (int i = 0; i < 2; ++i) {
            if (cur().kind == Tok::Number && cur().whole) {
                args[i] = int(cur().number);
                next();
            } else if (i == 0 && isWord("MAX")) {
                max = true;
                next();
            } else {
                fail(QStringLiteral("Expected a length"));
            }
            if (!acceptSym(Sym::Comma))
                break;
        }
        expectSym(Sym::RParen);
    }

    // Column types of both dialects.
    ColumnType columnType()
    {
        if (cur().kind != Tok::Ident)
            fail(QStringLiteral("Expected a column type"));
        // Raised to upper case for the look-up and kept, because several types below depend on the
        // name and not just on its kind.
        const QString name = cur().name().toUpper();
        const int namePos = cur().pos;
        next();
        using K = ColumnType::Kind;
        ColumnType t;
        int args[2] = {-1, -1};
        bool max = false;
        if (name == QLatin1String("TEXT")) {
            // Jet TEXT is a short text, T-SQL TEXT a memo.
            typeArguments(args, max);
            // TEXT in T-SQL is a memo, but TEXT(50) is read as a short text of length 50 in either
            // dialect. A Jet TEXT without a length gets length 0.
            if (m_dialect == Dialect::TSql && args[0] < 0) {
                t.kind = K::Memo;
            } else {
                t.kind = K::Text;
                t.length = std::max(args[0], 0);
            }
            return t;
        }
        const auto it = columnTypeKinds().constFind(name);
        if (it == columnTypeKinds().constEnd())
            syntaxError(m_text, namePos, QStringLiteral("Unknown column type"));
        t.kind = *it;
        // DOUBLE PRECISION is one type in two words. The second must be taken here, or it would be
        // read as an unknown column attribute.
        if (t.kind == K::Double && name == QLatin1String("DOUBLE"))
            acceptWord("PRECISION");
        typeArguments(args, max);
        if (t.kind == K::Text) {
            if (max) {
                // NVARCHAR(MAX) has no fixed limit and is kept as a memo. NVARCHAR(50) stays a
                // text with length 50, and NVARCHAR alone one with length 0.
                t.kind = K::Memo;
            } else {
                t.length = std::max(args[0], 0);
                t.fixed = name == QLatin1String("CHAR") || name == QLatin1String("NCHAR") ||
                          name == QLatin1String("CHARACTER");
            }
        } else if (t.kind == K::Decimal) {
            // The defaults are 18 digits with none behind the point, so DECIMAL is DECIMAL(18, 0)
            // and DECIMAL(10) is DECIMAL(10, 0). DECIMAL(5, 6) is refused, as the scale cannot
            // exceed the precision.
            t.precision = args[0] < 0 ? 18 : args[0];
            t.scale = args[1] < 0 ? 0 : args[1];
            if (t.precision < 1 || t.precision > 38 || t.scale > t.precision)
                fail(QStringLiteral("Invalid precision"));
        } else if (t.kind == K::Double && name == QLatin1String("FLOAT") && args[0] >= 0 && args[0] <= 24) {
            // In FLOAT(n) the number counts bits of the mantissa: up to 24 fit a single, so
            // FLOAT(24) is Single, while FLOAT(25) and FLOAT alone stay Double.
            t.kind = K::Single;
        }
        return t;
    }

    void alterStatement(StatementNode& st)
    {
        expectKw(Kw::Alter);
        expectWord("TABLE");
        st.kind = StatementKind::AlterTable;
        st.tablePos = cur().pos;
        st.table = tableName();
        // ADD is a plain word, while ALTER and DROP are reserved, hence the different accept
        // calls. ADD and DROP take a list, ALTER COLUMN a single definition.
        if (acceptWord("ADD")) {
            st.alter = StatementNode::AlterAction::Add;
            do {
                // COLUMN may be repeated or left out in front of each entry of the list.
                acceptWord("COLUMN");
                if (isWord("CONSTRAINT") || isWord("PRIMARY") || isWord("FOREIGN"))
                    syntaxErrorNotSupported(QStringLiteral("ALTER TABLE ... ADD CONSTRAINT"));
                st.columns.push_back(columnDef());
            } while (acceptSym(Sym::Comma));
        } else if (acceptKw(Kw::Alter)) {
            expectWord("COLUMN");
            st.alter = StatementNode::AlterAction::AlterColumn;
            st.columns.push_back(columnDef());
        } else if (acceptKw(Kw::Drop)) {
            st.alter = StatementNode::AlterAction::DropColumn;
            if (isWord("CONSTRAINT"))
                syntaxErrorNotSupported(QStringLiteral("ALTER TABLE ... DROP CONSTRAINT"));
            do {
                acceptWord("COLUMN");
                st.dropColumns.push_back(identifier("a column name"));
            } while (acceptSym(Sym::Comma));
        } else {
            fail(QStringLiteral("Expected ADD, ALTER COLUMN or DROP COLUMN"));
        }
    }

    void dropStatement(StatementNode& st)
    {
        expectKw(Kw::Drop);
        if (acceptWord("TABLE")) {
            st.kind = StatementKind::DropTable;
            st.tablePos = cur().pos;
            st.table = tableName();
            return;
        }
        expectWord("INDEX");
        st.kind = StatementKind::DropIndex;
        const int pos = cur().pos;
        QStringList name = objectName("an index name");
        // DROP INDEX ix ON t gives the index alone in front of ON, so a dotted name there is
        // refused.
        if (acceptKw(Kw::On)) {
            if (name.size() != 1)
                syntaxError(m_text, pos, QStringLiteral("Expected an index name"));
            st.indexName = name.front();
            st.tablePos = cur().pos;
            st.table = tableName();
        } else {
            // T-SQL: DROP INDEX [schema.]table.index
            if (name.size() < 2)
                fail(QStringLiteral("Expected ON and the table name"));
            // The last part is the index and what remains is the table. For dbo.T.ix this takes
            // ix, and withoutSchema reduces dbo.T to T.
            st.indexName = name.takeLast();
            st.tablePos = pos;
            st.table = withoutSchema(name, 1, pos);
        }
    }

    void truncateStatement(StatementNode& st)
    {
        expectWord("TRUNCATE");
        expectWord("TABLE");
        st.kind = StatementKind::Truncate;
        st.tablePos = cur().pos;
        st.table = tableName();
    }

    void setStatement(StatementNode& st)
    {
        expectKw(Kw::Set);
        expectWord("IDENTITY_INSERT");
        // SET IDENTITY_INSERT is accepted so that existing texts keep working, and becomes a
        // statement that does nothing. Other SET statements are refused by the line above.
        st.kind = StatementKind::NoOp;
        st.tablePos = cur().pos;
        st.table = tableName();
        // ON is a reserved word and OFF is not, so they need different tests. Which of the two was
        // given is not kept.
        if (!acceptKw(Kw::On))
            expectWord("OFF");
    }

    // ---------------------------------------------------------------- expressions

    ExprPtr expr()
    {
        // The entry for a whole expression, and the loosest level. The methods below call one
        // another from loose to tight: XOR, OR, AND, NOT, comparisons, &, + and -, MOD, \, * and
        // /, signs. Thus a OR b AND c is read as a OR (b AND c). As parentheses, arguments and
        // list items come back here, this guard limits their nesting.
        DepthGuard guard(*this);
        ChainGuard chain(*this);
        ExprPtr left = orExpr();
        while (isKw(Kw::Xor)) {
            const int pos = cur().pos;
            next();
            left = binary(Op::Xor, std::move(left), orExpr(), pos, chain);
        }
        return left;
    }

    ExprPtr orExpr()
    {
        ChainGuard chain(*this);
        ExprPtr left = andExpr();
        while (isKw(Kw::Or)) {
            const int pos = cur().pos;
            next();
            left = binary(Op::Or, std::move(left), andExpr(), pos, chain);
        }
        return left;
    }

    ExprPtr andExpr()
    {
        ChainGuard chain(*this);
        ExprPtr left = notExpr();
        while (isKw(Kw::And)) {
            const int pos = cur().pos;
            next();
            left = binary(Op::And, std::move(left), notExpr(), pos, chain);
        }
        return left;
    }

    ExprPtr notExpr()
    {
        // NOT binds looser than a comparison: NOT a = b negates the whole of a = b. NOT NOT a
        // works by the call to itself, one level of depth for each NOT.
        if (isKw(Kw::Not) || isKw(Kw::Excl)) {
            DepthGuard guard(*this);
            auto e = node(ExprKind::Unary, cur().pos);
            e->op = isKw(Kw::Not) ? Op::Not : Op::Excl;
            next();
            e->args.push_back(notExpr());
            return e;
        }
        return comparison();
    }

    ExprPtr comparison()
    {
        ChainGuard chain(*this);
        ExprPtr left = concatExpr();
        // Predicates may follow one another and group to the left: a = b = c compares the result
        // of a = b with c. The operands come from concatExpr, so an AND or OR ends them.
        for (;;) {
            const int pos = cur().pos;
            if (cur().kind == Tok::Sym) {
                Op op;
                switch (cur().sym) {
                case Sym::Eq: op = Op::Eq; break;
                case Sym::Ne: op = Op::Ne; break;
                case Sym::Lt: op = Op::Lt; break;
                case Sym::Le: op = Op::Le; break;
                case Sym::Gt: op = Op::Gt; break;
                case Sym::Ge: op = Op::Ge; break;
                default: return left;
                }
                next();
                left = binary(op, std::move(left), concatExpr(), pos, chain);
                continue;
            }
            if (isKw(Kw::Is)) {
                next();
                chain.link();
                auto e = makeExpr(ExprKind::IsNull, pos);
                e->negated = acceptKw(Kw::Not);
                expectKw(Kw::Null);
                e->args.push_back(std::move(left));
                left = std::move(e);
                continue;
            }
            bool negated = false;
            // NOT is taken only when LIKE, IN or BETWEEN follows. Otherwise the branches below all
            // fail and the operand is returned with the NOT still unread.
            if (isKw(Kw::Not) && peek().kind == Tok::Keyword
                && (peek().kw == Kw::Like || peek().kw == Kw::In || peek().kw == Kw::Between)) {
                negated = true;
                next();
            }
            if (acceptKw(Kw::Like)) {
                left = binary(negated ? Op::NotLike : Op::Like, std::move(left), concatExpr(), pos, chain);
                // The pattern was parsed already and is rewritten in place. LIKE does not chain,
                // so the node on the left has exactly two operands and the pattern is the second.
                if (acceptWord("ESCAPE"))
                    escapePattern(*left->args[1]);
                continue;
            }
            if (acceptKw(Kw::Between)) {
                // The operands are value, low and high. Both bounds are read by concatExpr, which
                // stops at AND, so the first AND separates the bounds: in x BETWEEN 1 AND 2 AND y
                // the second one is left to andExpr.
                chain.link();
                auto e = makeExpr(ExprKind::Between, pos);
                e->negated = negated;
                e->args.push_back(std::move(left));
                e->args.push_back(concatExpr());
                expectKw(Kw::And);
                e->args.push_back(concatExpr());
                left = std::move(e);
                continue;
            }
            if (acceptKw(Kw::In)) {
                chain.link();
                left = inPredicate(std::move(left), negated, pos);
                continue;
            }
            return left;
        }
    }

    // left [NOT] IN (list) or IN (sub-query), after IN.
    ExprPtr inPredicate(ExprPtr left, bool negated, int pos)
    {
        // The tested value is argument 0 in both forms. A list adds its items from argument 1 on
        // and must have at least one; a sub-query goes to `sub`.
        expectSym(Sym::LParen);
        ExprPtr e;
        if (selectAhead()) {
            e = makeExpr(ExprKind::InSelect, pos);
            e->args.push_back(std::move(left));
            e->sub = selectCompound();
        } else {
            e = makeExpr(ExprKind::InList, pos);
            e->args.push_back(std::move(left));
            do {
                e->args.push_back(expr());
            } while (acceptSym(Sym::Comma));
        }
        e->negated = negated;
        expectSym(Sym::RParen);
        return e;
    }

    // LIKE pattern ESCAPE 'c': a character after c stands for itself. The
    // pattern becomes one without the escape, the character in brackets
    // ("10!%" ESCAPE "!" is "10[%]"), which both dialects read alike.
    void escapePattern(Expr& pattern)
    {
        const Token& t = cur();
        const QString given = t.kind == Tok::String ? t.text() : QString();
        // The size is tested before the character is taken, so an empty text is refused here and
        // front is not called on it.
        if (t.kind != Tok::String || given.size() != 1)
            fail(QStringLiteral("Expected one character in quotes after ESCAPE"));
        const QChar escape = given.front();
        if (pattern.kind != ExprKind::Literal || pattern.value.kind() != Variant::Kind::String)
            syntaxErrorNotSupported(QStringLiteral("LIKE ... ESCAPE with a pattern that is not a constant text"));
        const QString& text = pattern.value.stringRef();
        QString out;
        for (qsizetype i = 0; i < text.size(); ++i) {
            QChar c = text.at(i);
            if (c == escape) {
                // Steps from the escape character to the one it protects. With "!" as escape,
                // "a!b" gives "ab" and "!!" gives "!", as characters without a special meaning
                // need no brackets.
                if (++i == text.size())
                    syntaxError(m_text, pattern.pos, QStringLiteral("The pattern ends with its ESCAPE character"));
                c = text.at(i);
                if (QStringView(u"%_*?#[").contains(c)) {
                    out += u'[';
                    out += c;
                    out += u']';
                    continue;
                }
            }
            out += c;
        }
        // `text` refers to the string inside pattern.value, so the value may be replaced only
        // after the loop has read it all.
        pattern.value = Variant(out);
        next();
    }

    ExprPtr concatExpr()
    {
        ChainGuard chain(*this);
        ExprPtr left = addExpr();
        // & binds looser than +, so a & b + c joins a with the sum of b and c.
        while (isSym(Sym::Amp)) {
            const int pos = cur().pos;
            next();
            left = binary(Op::Concat, std::move(left), addExpr(), pos, chain);
        }
        return left;
    }

    ExprPtr addExpr()
    {
        ChainGuard chain(*this);
        ExprPtr left = modExpr();
        // Both operators share one level and group to the left, so a - b + c is (a - b) + c. Each
        // keeps its own operator in the tree; a subtraction is not rewritten as an addition, which
        // would change what can be appended to it.
        while (isSym(Sym::Plus) || isSym(Sym::Minus)) {
            const Op op = isSym(Sym::Plus) ? Op::Add : Op::Sub;
            const int pos = cur().pos;
            next();
            left = binary(op, std::move(left), modExpr(), pos, chain);
        }
        return left;
    }

    ExprPtr modExpr()
    {
        ChainGuard chain(*this);
        ExprPtr left = intDivExpr();
        while (isKw(Kw::Mod)) {
            const int pos = cur().pos;
            next();
            left = binary(Op::Mod, std::move(left), intDivExpr(), pos, chain);
        }
        return left;
    }

    ExprPtr intDivExpr()
    {
        ChainGuard chain(*this);
        ExprPtr left = mulExpr();
        while (isSym(Sym::Backslash)) {
            const int pos = cur().pos;
            next();
            left = binary(Op::IntDiv, std::move(left), mulExpr(), pos, chain);
        }
        return left;
    }

    ExprPtr mulExpr()
    {
        ChainGuard chain(*this);
        // In T-SQL a % b * c is (a % b) * c, with the same Op::Mod that the word MOD gives. In Jet
        // the % is not taken here and ends the expression.
        ExprPtr left = unary();
        for (;;) {
            Op op;
            if (isSym(Sym::Star))
                op = Op::Mul;
            else if (isSym(Sym::Slash))
                op = Op::Div;
            else if (isSym(Sym::Percent) && m_dialect == Dialect::TSql)
                op = Op::Mod;
            else
                return left;
            const int pos = cur().pos;
            next();
            left = binary(op, std::move(left), unary(), pos, chain);
        }
    }

    ExprPtr unary()
    {
        // A sign binds tighter than the operators above, so -2 * 3 is (-2) * 3. Signs may be
        // repeated, one level of depth for each.
        if (isSym(Sym::Minus) || isSym(Sym::Plus)) {
            DepthGuard guard(*this);
            const int pos = cur().pos;
            const bool minus = isSym(Sym::Minus);
            next();
            ExprPtr operand = unary();
            if (operand->kind == ExprKind::Literal && operand->value.isNumericKind()) {
                // Fold the sign into a number literal.
                if (minus) {
                    const Variant& v = operand->value;
                    // The smallest 32-bit integer has no positive counterpart, so it is negated as
                    // a double. The text -2147483648 is a double as well, since the lexer finds
                    // 2147483648 too large for a whole number.
                    operand->value = v.kind() == Variant::Kind::Long && v.toLong() != std::numeric_limits<int32_t>::min()
                        ? Variant(-v.toLong())
                        : Variant(-v.toDouble());
                }
                // The literal now begins at its sign, so later messages point there.
                operand->pos = pos;
                return operand;
            }
            auto e = node(ExprKind::Unary, pos);
            e->op = minus ? Op::Neg : Op::Plus;
            e->args.push_back(std::move(operand));
            return e;
        }
        ExprPtr e = primary();
        // Tested behind the operand, so that 2 ^ 3 gets a message of its own rather than one about
        // unexpected text.
        if (isSym(Sym::Caret))
            syntaxErrorNotSupported(QStringLiteral("The operator ^"));
        return e;
    }

    ExprPtr primary()
    {
        const Token& t = cur();
        const int pos = t.pos;
        switch (t.kind) {
        case Tok::Number:
        case Tok::Date: {
            // The token is read before next, here and for strings; t stays a reference to this
            // token even after the position has moved.
            ExprPtr e = makeLiteral(t.value(), pos);
            next();
            return e;
        }
        case Tok::String: {
            ExprPtr e = makeLiteral(Variant(t.text()), pos);
            next();
            return e;
        }
        case Tok::Keyword: return keywordPrimary();
        case Tok::Sym:
            if (t.sym == Sym::LParen) {
                next();
                if (isKw(Kw::Select) || (isSym(Sym::LParen) && selectAhead())) {
                    auto e = makeExpr(ExprKind::Subquery, pos);
                    e->sub = selectCompound();
                    expectSym(Sym::RParen);
                    return e;
                }
                // Parentheses leave no node; the shape of the tree carries the grouping. (a AND b)
                // AND c thus ends up as one chain of three operands.
                ExprPtr inner = expr();
                expectSym(Sym::RParen);
                return inner;
            }
            fail(QStringLiteral("Expected an expression"));
        case Tok::Ident: return nameOrCall();
        case Tok::End: fail(QStringLiteral("Unexpected end of the text"));
        }
        fail(QStringLiteral("Expected an expression"));
    }

    // NULL, TRUE, FALSE, EXISTS (...), CASE, and the functions LEFT and
    // RIGHT, whose names are keywords.
    ExprPtr keywordPrimary()
    {
        const Token& t = cur();
        const int pos = t.pos;
        switch (t.kw) {
        case Kw::Null: next(); return makeLiteral(Variant::null(), pos);
        case Kw::True: next(); return makeLiteral(Variant(true), pos);
        case Kw::False: next(); return makeLiteral(Variant(false), pos);
        case Kw::Exists: {
            next();
            expectSym(Sym::LParen);
            auto e = makeExpr(ExprKind::Exists, pos);
            e->sub = selectCompound();
            expectSym(Sym::RParen);
            return e;
        }
        case Kw::Case: return caseExpr();
        case Kw::Left:
        case Kw::Right:
            // LEFT and RIGHT are functions only with a parenthesis directly behind them. The words
            // of LEFT JOIN do not come here, since tableRef takes them.
            if (peek().kind == Tok::Sym && peek().sym == Sym::LParen) {
                const QString name = t.name();
                next();
                return call(name, pos);
            }
            break;
        default: break;
        }
        fail(QStringLiteral("Expected an expression"));
    }

    // A column ([table.]name, a default schema before it dropped) or a
    // function call.
    ExprPtr nameOrCall()
    {
        const int pos = cur().pos;
        const bool quoted = cur().quoted;
        QString first = cur().name();
        next();
        // A name in brackets is not a function, so [Date] is a column, and [Date](...) ends in the
        // error at the end of this method.
        if (!quoted && isSym(Sym::LParen))
            return call(first, pos);
        auto e = makeExpr(ExprKind::Column, pos);
        e->parts.push_back(first);
        while (isSym(Sym::Dot)) {
            next();
            if (isSym(Sym::Star))
                fail(QStringLiteral("\"*\" is allowed only in a select list"));
            e->parts.push_back(identifier("a column name"));
        }
        // Four parts are the longest form, database, schema, table and column. withoutSchema then
        // refuses a database and drops dbo, so a column leaves here with one or two parts: dbo.T.c
        // becomes T.c.
        if (e->parts.size() > 4)
            syntaxError(m_text, pos, QStringLiteral("Too many name parts"));
        if (e->parts.size() > 2)
            e->parts = withoutSchema(e->parts, 2, pos);
        if (isSym(Sym::LParen))
            fail(QStringLiteral("Unknown function"));
        return e;
    }

    ExprPtr caseExpr()
    {
        DepthGuard guard(*this);
        auto e = makeExpr(ExprKind::Case, cur().pos);
        expectKw(Kw::Case);
        // The arguments have a fixed layout: the tested value first, then WHEN and THEN in pairs,
        // then the ELSE value. The first and the last are null pointers when not written, so CASE
        // WHEN a THEN 1 END gives null, a, 1, null. Code that walks the arguments must expect
        // these nulls.
        if (!isKw(Kw::When))
            e->args.push_back(expr());
        else
            e->args.push_back(nullptr);
        if (!isKw(Kw::When))
            fail(QStringLiteral("Expected WHEN"));
        while (acceptKw(Kw::When)) {
            e->args.push_back(expr());
            expectKw(Kw::Then);
            e->args.push_back(expr());
        }
        if (acceptKw(Kw::Else))
            e->args.push_back(expr());
        else
            e->args.push_back(nullptr);
        expectKw(Kw::End);
        return e;
    }

    // The interval argument of DatePart, DateAdd and DateDiff: a text
    // literal in Jet, a bare word in T-SQL; either is accepted.
    Interval intervalArg()
    {
        const Token& t = cur();
        Interval iv = Interval::None;
        // A quoted identifier is refused, since it would be a column. An unknown word is reported
        // before next, so the message points at it.
        if (t.kind == Tok::String || (t.kind == Tok::Ident && !t.quoted))
            iv = intervalFromText(t.name());
        if (iv == Interval::None)
            fail(QStringLiteral("Expected a date interval"));
        next();
        return iv;
    }

    ExprPtr call(const QString& name, int pos)
    {
        DepthGuard guard(*this);
        const QString upper = name.toUpper();
        expectSym(Sym::LParen);
        // These two take a type among their arguments, which expr cannot read, so they are handled
        // before the table of functions is asked.
        if (upper == QLatin1String("CAST") || upper == QLatin1String("CONVERT"))
            return castCall(upper == QLatin1String("CAST"), pos);
        const FnName found = functionByName(upper);
        if (!found.row)
            syntaxError(m_text, pos, QStringLiteral("Unknown function"));
        auto e = node(ExprKind::Call, pos);
        e->fn = found.row->fn;
        int minArgs = found.spelling->minArgs;
        int maxArgs = found.spelling->maxArgs;
        const bool aggregate = found.row->has(FnAggregate);
        if (found.row->has(FnInterval)) {
            e->interval = intervalArg();
            // The spelling counts the interval as one argument, but it is kept apart from e->args.
            // A function written with three arguments therefore has two left to count.
            --minArgs;
            --maxArgs;
            // With nothing behind the interval the comma is not demanded, so that DateAdd("m") is
            // reported as a wrong number of arguments.
            if (!isSym(Sym::RParen))
                expectSym(Sym::Comma);
        }
        if (aggregate) {
            // The star is no expression and would be refused by expr. COUNT(*) is complete here
            // and returns without the count of arguments and the reshaping.
            if (e->fn == Fn::Count && isSym(Sym::Star)) {
                e->args.push_back(makeExpr(ExprKind::Star, cur().pos));
                next();
                expectSym(Sym::RParen);
                return e;
            }
            // DISTINCT and ALL are read for aggregates only; in another call expr meets the
            // keyword and raises the error.
            if (acceptKw(Kw::Distinct))
                e->distinct = true;
            else
                acceptKw(Kw::All);
        }
        if (!isSym(Sym::RParen)) {
            do {
                e->args.push_back(expr());
            } while (acceptSym(Sym::Comma));
        }
        expectSym(Sym::RParen);
        const int n = int(e->args.size());
        // Checked against the text as written, before the reshaping, which may add or reorder
        // arguments. A reshape can thus rely on a number of arguments within its spelling's
        // limits.
        if (n < minArgs || n > maxArgs)
            syntaxError(m_text, pos, QStringLiteral("Wrong number of arguments"));
        // FnSource holds references to the text and the spelling and lives for this call only, so
        // a reshape must not keep it.
        if (found.row->reshape)
            found.row->reshape(*e, FnSource{m_text, m_dialect, *found.spelling, cur().pos});
        return e;
    }

    // CAST(x AS type) or CONVERT(type, x [, style]), the parenthesis open.
    ExprPtr castCall(bool isCast, int pos)
    {
        auto e = node(ExprKind::Cast, pos);
        QString typeName;
        if (isCast) {
            e->args.push_back(expr());
            expectKw(Kw::As);
            // Kept before columnType consumes it, because DATE, TIME and DATETIME all become the
            // same kind and the name is needed below.
            typeName = cur().name().toUpper();
            e->castType = columnType();
        } else {
            typeName = cur().name().toUpper();
            e->castType = columnType();
            expectSym(Sym::Comma);
            e->args.push_back(expr());
            if (acceptSym(Sym::Comma)) {
                // A date style; 0 is the default style, as none.
                if (cur().kind != Tok::Number || !cur().whole)
                    fail(QStringLiteral("Expected a style number"));
                const int style = int(cur().number);
                // A style other than 0 must be known to isDateStyle and is then stored as the
                // value of the cast node; without one the value is left unset.
                if (style != 0 && !isDateStyle(style))
                    syntaxErrorNotSupported(QStringLiteral("CONVERT style %1").arg(style));
                if (style != 0)
                    e->value = Variant(style);
                next();
            }
        }
        expectSym(Sym::RParen);
        // DATE keeps the day, TIME the time of day of a date and time.
        if (typeName == QLatin1String("DATE") || typeName == QLatin1String("TIME")) {
            // CAST(x AS DATE) becomes DateValue around a cast to a date and time, so later steps
            // need no separate type for a day or a time of day.
            auto part = node(ExprKind::Call, pos);
            part->fn = typeName == QLatin1String("DATE") ? Fn::DateValue : Fn::TimeValue;
            part->args.push_back(std::move(e));
            return part;
        }
        return e;
    }

    const QString& m_text;
    Dialect m_dialect;
    // Must be declared before m_toks, which is bound to its vector: members are set up in the
    // order of their declaration. If the lexer throws in the constructor, the buffer is already
    // complete and its destructor gives the vector back.
    TokenBuffer m_buffer;
    std::vector<Token>& m_toks = m_buffer.tokens;
    std::size_t m_p = 0;
    int m_depth = 0;
};

}  // namespace

std::shared_ptr<StatementNode> parseStatement(const QString& text, Dialect dialect)
{
    // The parser lives until the end of this expression, and `text` must stay unchanged for as
    // long. The result refers to neither of them.
    return Parser(text, dialect).statement();
}

ExprPtr parseCondition(const QString& text, Dialect dialect)
{
    // The result is null for an empty text, unlike that of parseStatement, which raises an error
    // there.
    return Parser(text, dialect).conditionOnly();
}

std::vector<OrderItem> parseOrderBy(const QString& text, Dialect dialect)
{
    return Parser(text, dialect).orderOnly();
}

}  // namespace qel::sql::detail
