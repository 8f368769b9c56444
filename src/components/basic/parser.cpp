// The parser: tokens to the syntax tree, by recursive descent. Nesting is
// limited (kMaxNesting) so that no input can exhaust the stack.
#include "components/basic/syntax.h"

#include <optional>

namespace qel::basic {

namespace parser_impl {

// Recursive descent over a finished token list: m_i is the cursor, and each parsing method starts
// at the first token of its construct and leaves the cursor just behind the last one. Separators
// are mostly left standing for the caller, and errors leave through compileError(), so there is no
// recovery and no partial tree. The class relies on a list that is not empty and ends with
// Tok::End, because the loops stop on that token and cur() indexes without a check.
class Parser {
public:
    explicit Parser(std::vector<Token> tokens) : m_t(std::move(tokens)) {}

    ModuleAst module()
    {
        // Each round either moves the cursor through moduleItem() or fails there, which is why
        // this loop ends. Items leave their trailing newline or colon unread, so the separators
        // have to be skipped before the test for the end.
        ModuleAst m;
        for (;;) {
            skipSeparators();
            if (at(Tok::End))
                break;
            moduleItem(m);
        }
        return m;
    }

    ExprP standaloneExpression()
    {
        // Newlines and colons are tolerated around the expression but not inside it: "a + 1"
        // followed by a newline passes, "a b" fails at b. Empty text fails in primary() with
        // ExpectedExpression.
        skipSeparators();
        ExprP e = expression();
        skipSeparators();
        if (!at(Tok::End))
            fail(cerr::ExpectedEndOfStatement);
        return e;
    }

private:
    // ------------------------------------------------------------ token helpers

    const Token& cur() const { return m_t[m_i]; }
    const Token& peek(int k = 1) const
    {
        // The index is clamped to the last token, so looking ahead near the end of the input
        // yields the end token instead of reading past the vector. Callers can therefore test
        // peek(2) without checking what is left.
        const std::size_t j = std::min(m_t.size() - 1, m_i + std::size_t(k));
        return m_t[j];
    }
    bool at(Tok k) const { return cur().kind == k; }
    bool atKw(Kw k) const { return cur().kind == Tok::Keyword && cur().kw == k; }
    bool atOp(Op o) const { return cur().kind == Tok::Op && cur().op == o; }
    bool atEos() const { return at(Tok::Newline) || at(Tok::Colon) || at(Tok::End); }
    void next()
    {
        // The cursor stays on the last token, so cur() remains valid however often this is called.
        // A loop that calls next() must itself stop at Tok::End, since the cursor no longer moves
        // there.
        if (m_i + 1 < m_t.size())
            ++m_i;
    }
    // Consumes the keyword only when it is there and tells whether it did. Optional parts of the
    // grammar hang on this: a false result leaves the cursor untouched for the next alternative.
    bool acceptKw(Kw k)
    {
        if (!atKw(k))
            return false;
        next();
        return true;
    }
    bool acceptOp(Op o)
    {
        if (!atOp(o))
            return false;
        next();
        return true;
    }
    // The error is placed at the current token, so a check has to call this before moving on.
    // Where the start of a construct is the better place, compileError() is called directly with a
    // saved position.
    [[noreturn]] void fail(int32_t number) const { compileError(number, cur().pos); }
    void expectKw(Kw k, int32_t number)
    {
        if (!acceptKw(k))
            fail(number);
    }
    void expectOp(Op o, int32_t number)
    {
        if (!acceptOp(o))
            fail(number);
    }
    // An identifier, or (where allowed) any keyword used as a name.
    bool atName(bool keywordsToo = false) const
    {
        return at(Tok::Ident) || (keywordsToo && at(Tok::Keyword));
    }
    QString takeName(char16_t* typeChar = nullptr, bool keywordsToo = false)
    {
        // With keywordsToo a reserved word passes as a name, as needed after a dot (obj.Next) or
        // for a field of a Type. The type character is handed out only if the caller passes a
        // pointer; otherwise a suffix such as % is read and dropped.
        if (!atName(keywordsToo))
            fail(cerr::ExpectedIdentifier);
        QString n = cur().text;
        if (typeChar)
            *typeChar = cur().typeChar;
        next();
        return n;
    }
    void skipSeparators()
    {
        while (at(Tok::Newline) || at(Tok::Colon))
            next();
    }
    // Only checks; the separator stays unread. Blocks and the module loop skip it later, and a
    // single-line If needs to see the colon to know that its body goes on.
    void endOfStatement()
    {
        if (!atEos())
            fail(cerr::ExpectedEndOfStatement);
    }
    // For words that are not reserved, such as Explicit, Text or Error, and so arrive as
    // identifiers. A word with a type character does not match: base% is an ordinary name, not the
    // Base of Option Base.
    bool atIdentText(const char* word) const
    {
        return at(Tok::Ident) && !cur().typeChar && cur().text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }

    // Counts the recursion for as long as the guard lives, so every return path gives the level
    // back. One pair of parentheses costs four levels, as expression(), notExpr(), signedExpr()
    // and primary() each hold a guard. A new method that can recurse into itself needs one on its
    // cycle.
    struct Depth {
        explicit Depth(Parser& p) : m_p(p)
        {
            if (++m_p.m_depth > kMaxNesting)
                m_p.fail(cerr::TooComplex);
        }
        ~Depth() { --m_p.m_depth; }
        Parser& m_p;
    };

    // Sets the height of a new node from its children; refuses trees that are too tall.
    ExprP finish(ExprP e)
    {
        // The Depth guard does not see trees built in a loop: a + b + c + ... adds one level of
        // height per operator while the recursion stays flat. This separate limit catches them,
        // which matters to code that later walks the tree recursively.
        int d = 0;
        if (e->a)
            d = std::max(d, e->a->depth);
        if (e->b)
            d = std::max(d, e->b->depth);
        // An argument that was left out, as in f(a, , c), has a null expression and adds no
        // height.
        for (const ArgAst& arg : e->args)
            if (arg.expr)
                d = std::max(d, arg.expr->depth);
        e->depth = d + 1;
        if (e->depth > kMaxTreeDepth)
            compileError(cerr::TooComplex, e->pos);
        return e;
    }

    // The height stays at its default here. A node whose children count towards the limit must go
    // through finish() after they are attached, since finish() reads their heights.
    ExprP make(EK kind, Pos pos)
    {
        auto e = std::make_unique<ExprAst>();
        e->kind = kind;
        e->pos = pos;
        return e;
    }

    // ------------------------------------------------------------ module level

    void moduleItem(ModuleAst& m)
    {
        // Taken before the scope words, so a procedure is placed at its Public or Static rather
        // than at Sub, and the error at the end of this method points to the start of the item.
        const Pos pos = cur().pos;
        if (atKw(Kw::Option)) {
            next();
            if (atIdentText("explicit")) {
                next();
                m.optionExplicit = true;
            } else if (atIdentText("compare")) {
                next();
                if (atIdentText("text"))
                    m.compareText = true;
                else if (atIdentText("binary") || atIdentText("database"))
                    m.compareText = false;
                else
                    fail(cerr::SyntaxError);
                next();
            } else if (atIdentText("base")) {
                next();
                // Only exactly 0 or 1 pass: 2 and 1.5 are refused, and the fallback of -1 fails
                // the test too. The conversion to a Long below therefore loses nothing.
                if (!at(Tok::Number) || (cur().value.toDoubleOr(-1) != 0 && cur().value.toDoubleOr(-1) != 1))
                    fail(cerr::ExpectedInteger);
                m.optionBase = cur().value.toLongOr(0);
                next();
            } else if (atKw(Kw::Private)) {
                // Option Private Module is checked for its form but leaves no mark in the tree.
                next();
                if (!atIdentText("module"))
                    fail(cerr::SyntaxError);
                next();
            } else {
                fail(cerr::SyntaxError);
            }
            endOfStatement();
            return;
        }
        // Attribute lines carry nothing for the tree, so their tokens are skipped up to the end of
        // the statement without looking at them.
        if (atIdentText("attribute")) {
            while (!atEos())
                next();
            return;
        }
        // Procedures, types and enums without a scope word keep this value and are public.
        // Variables combine it with scoped further down, which gives a plain Dim the opposite
        // default.
        bool isPublic = true;
        bool scoped = false;
        bool isStatic = false;
        if (atKw(Kw::Public) || atKw(Kw::Global)) {
            next();
            scoped = true;
        } else if (atKw(Kw::Private)) {
            next();
            isPublic = false;
            scoped = true;
        }
        if (atKw(Kw::Static)) {
            next();
            isStatic = true;
        }
        if (atIdentText("default") && scoped) {
            next();
        }
        if (atKw(Kw::Sub) || atKw(Kw::Function)) {
            procedure(m, isPublic, isStatic, pos);
            return;
        }
        if (atKw(Kw::Type)) {
            typeBlock(m, isPublic);
            return;
        }
        // These are known words of the language, so they get NotSupported instead of the general
        // error for something that does not belong at module level.
        if (atKw(Kw::Property) || atKw(Kw::Declare))
            fail(cerr::NotSupported);
        if (atKw(Kw::Enum)) {
            enumBlock(m, isPublic);
            return;
        }
        // A Static that did not lead to a procedure is refused before the constants and variables
        // below could accept it silently.
        if (isStatic)
            fail(cerr::ExpectedStatement);
        if (atKw(Kw::Const)) {
            next();
            constList(m, isPublic);
            endOfStatement();
            return;
        }
        // After a scope word Dim is optional: "Public x As Long" and "Dim x As Long" both arrive
        // here. Without a scope word Dim is required, otherwise a stray statement such as x = 1
        // would be read as a declaration.
        if (atKw(Kw::Dim) || scoped) {
            if (atKw(Kw::Dim))
                next();
            // WithEvents is read and dropped; the variable is declared like any other.
            if (atIdentText("withevents"))
                next();
            std::vector<DimAst> dims;
            dimList(dims, false);
            for (DimAst& d : dims) {
                ModuleVarAst v;
                v.dim = std::move(d);
                // Dim x leaves scoped false and so gives a private variable, Public x gives true
                // and true, Private x has cleared isPublic.
                v.isPublic = isPublic && scoped;
                m.vars.push_back(std::move(v));
            }
            endOfStatement();
            return;
        }
        compileError(cerr::InvalidOutsideProcedure, pos);
    }

    // Module constants share m.vars with the variables and are told apart by isConst. The members
    // of an Enum go the same way, so the list keeps the order of the source.
    void constList(ModuleAst& m, bool isPublic)
    {
        std::vector<DimAst> dims;
        constDecls(dims);
        for (DimAst& d : dims) {
            ModuleVarAst v;
            v.dim = std::move(d);
            v.isPublic = isPublic;
            v.isConst = true;
            m.vars.push_back(std::move(v));
        }
    }

    // Type Name / field declarations / End Type
    void typeBlock(ModuleAst& m, bool isPublic)
    {
        TypeAst t;
        t.pos = cur().pos;
        t.isPublic = isPublic;
        next();
        t.name = takeName();
        endOfStatement();
        for (;;) {
            skipSeparators();
            // Tested before a field name is read, because field names may be keywords and End
            // would otherwise be taken as one. For the same reason no field can be called End.
            if (atKw(Kw::End)) {
                next();
                expectKw(Kw::Type, cerr::ExpectedEnd);
                endOfStatement();
                break;
            }
            // Without this test an unclosed Type would fail in takeName() and report a missing
            // identifier instead of the missing End.
            if (at(Tok::End))
                fail(cerr::ExpectedEnd);
            DimAst d;
            d.pos = cur().pos;
            d.name = takeName(&d.typeChar, true);
            // Empty parentheses set isArray and leave bounds empty, which is how an array without
            // fixed bounds is told from one such as a(1 To 5).
            if (acceptOp(Op::LParen)) {
                d.isArray = true;
                if (!acceptOp(Op::RParen))
                    boundsList(d);
            }
            // A field needs its type spelled out, by As or by a type character; x alone is a
            // syntax error here, unlike in dimList(). As New is refused for fields.
            if (acceptKw(Kw::As)) {
                if (atKw(Kw::New))
                    fail(cerr::NotSupported);
                d.typeName = typeName();
            } else if (!d.typeChar) {
                fail(cerr::SyntaxError);
            }
            endOfStatement();
            t.fields.push_back(std::move(d));
        }
        m.types.push_back(std::move(t));
    }

    // The members become public or private constants in m.vars, and the name of the Enum itself is
    // read but not kept. For the members A, B, C = 10, D, E the initialisers are 0, 1, 10, C + 1
    // and C + 2. The values are left as expressions because a member's own initialiser is not
    // evaluated during parsing.
    void enumBlock(ModuleAst& m, bool isPublic)
    {
        next();
        takeName();
        endOfStatement();
        // The last member with an explicit value, as a name node. While it is null the members
        // count up from 0 as plain literals; once it is set they are expressed relative to it.
        ExprP last;
        int64_t counter = 0;
        bool haveLast = false;
        for (;;) {
            skipSeparators();
            if (atKw(Kw::End)) {
                next();
                expectKw(Kw::Enum, cerr::ExpectedEnd);
                endOfStatement();
                return;
            }
            if (at(Tok::End))
                fail(cerr::ExpectedEnd);
            ModuleVarAst v;
            v.isConst = true;
            v.isPublic = isPublic;
            v.dim.pos = cur().pos;
            v.dim.name = takeName();
            if (acceptOp(Op::Eq)) {
                v.dim.init = expression();
                haveLast = false;
                // Later members count on from this one: name + 1, name + 2, ...
                last = make(EK::Name, v.dim.pos);
                last->name = v.dim.name;
                // The count starts again, so the next member becomes this name + 1: the increment
                // below comes before the use.
                counter = 0;
            } else if (last) {
                auto sum = make(EK::Binary, v.dim.pos);
                sum->bin = BinOp::Add;
                sum->a = make(EK::Name, v.dim.pos);
                sum->a->name = last->name;
                sum->b = make(EK::Literal, v.dim.pos);
                sum->b->value = Variant(int(++counter));
                v.dim.init = std::move(sum);
            } else {
                v.dim.init = make(EK::Literal, v.dim.pos);
                // haveLast separates the first member, which takes the counter as it is (0), from
                // those after it, which raise it first (1, 2, ...).
                v.dim.init->value = Variant(int(haveLast ? ++counter : counter));
                haveLast = true;
            }
            endOfStatement();
            m.vars.push_back(std::move(v));
        }
    }

    void procedure(ModuleAst& m, bool isPublic, bool isStatic, Pos pos)
    {
        ProcAst p;
        p.pos = pos;
        // Has to be read before the keyword is consumed; the body, the closing words and the error
        // numbers all depend on it.
        p.isFunction = atKw(Kw::Function);
        p.isPublic = isPublic;
        p.isStatic = isStatic;
        next();
        p.name = takeName(&p.typeChar);
        // The parentheses may be missing altogether, and "Sub Foo" and "Sub Foo()" give the same
        // empty parameter list. After a comma another parameter must follow, since param() fails
        // on a closing parenthesis.
        if (acceptOp(Op::LParen)) {
            if (!acceptOp(Op::RParen)) {
                for (;;) {
                    p.params.push_back(param());
                    if (acceptOp(Op::RParen))
                        break;
                    expectOp(Op::Comma, cerr::ExpectedRParen);
                }
            }
        }
        if (acceptKw(Kw::As)) {
            p.returnType = typeName();
            // The () of an array result, as in As Long(), is accepted, but only the name of the
            // element type is stored.
            if (acceptOp(Op::LParen))
                expectOp(Op::RParen, cerr::ExpectedRParen);
        }
        endOfStatement();
        // block() returns for Sub and Function only when it stands on End followed by the matching
        // word. That makes the unchecked next() over End below correct, and endPos the position of
        // that End.
        p.body = block(p.isFunction ? Kw::Function : Kw::Sub);
        p.endPos = cur().pos;
        next();   // End
        expectKw(p.isFunction ? Kw::Function : Kw::Sub, p.isFunction ? cerr::ExpectedFunction : cerr::ExpectedSub);
        endOfStatement();
        m.procs.push_back(std::move(p));
    }

    // The modifiers are accepted in this order only: Optional, then ByVal or ByRef, then
    // ParamArray. ByRef leaves no mark, as it is what a parameter without ByVal means.
    ParamAst param()
    {
        ParamAst p;
        p.pos = cur().pos;
        if (acceptKw(Kw::Optional))
            p.optional = true;
        if (acceptKw(Kw::ByVal))
            p.byVal = true;
        else
            acceptKw(Kw::ByRef);
        if (acceptKw(Kw::ParamArray))
            p.paramArray = true;
        // Moves the position from the first modifier to the name, so messages about the parameter
        // point at the name.
        p.pos = cur().pos;
        p.name = takeName(&p.typeChar);
        if (acceptOp(Op::LParen)) {
            expectOp(Op::RParen, cerr::ExpectedRParen);
            p.isArray = true;
        }
        if (acceptKw(Kw::As))
            p.typeName = typeName();
        // A default value makes the parameter optional even when the word Optional was not
        // written.
        if (acceptOp(Op::Eq)) {
            p.def = expression();
            p.optional = true;
        }
        return p;
    }

    QString typeName()
    {
        if (atKw(Kw::New))
            fail(cerr::SyntaxError);
        QString n = takeName(nullptr, true);
        // Joins a qualified name such as Lib.Thing into one string. The test is on the token after
        // the dot: when a space follows the dot, the name ends before it.
        while (atOp(Op::Dot) && !peek().spaceBefore) {
            next();
            n += u'.' + takeName(nullptr, true);
        }
        // In String * 10 or String * Size the length is read over, so the declaration parses, and
        // the returned type name is plain String.
        if (n.compare(QLatin1String("String"), Qt::CaseInsensitive) == 0 && atOp(Op::Star)) {
            next();
            if (at(Tok::Number))
                next();
            else
                takeName();
        }
        return n;
    }

    // name[(bounds)] [As [New] type], ...
    void dimList(std::vector<DimAst>& out, bool redim)
    {
        for (;;) {
            DimAst d;
            d.pos = cur().pos;
            // Only ReDim may name a member, so a Dim with a dot fails in the checks after the
            // name. A plain "ReDim a(5)" takes the other branch, because a is followed by a
            // parenthesis and not by a dot.
            if (redim && (atOp(Op::Dot) || (at(Tok::Ident) && peek().kind == Tok::Op && peek().op == Op::Dot))) {
                // ReDim of a member: a.b.c(bounds) or .c(bounds) inside With.
                ExprP e;
                if (!atOp(Op::Dot)) {
                    e = make(EK::Name, cur().pos);
                    e->name = takeName(&e->typeChar);
                }
                // The first dot without a name before it makes a WithDot node, later ones wrap
                // what was built so far: .a.b(3) becomes Member b over WithDot a. The kind is
                // chosen before e is moved away, so the order of these lines matters.
                while (atOp(Op::Dot)) {
                    next();
                    ExprP m = make(e ? EK::Member : EK::WithDot, cur().pos);
                    m->name = takeName(&m->typeChar, true);
                    m->a = std::move(e);
                    e = finish(std::move(m));
                }
                // The plain name is that of the last member (c in a.b.c), while the whole path is
                // kept in d.member.
                d.name = e->name;
                d.member = std::move(e);
            } else {
                d.name = takeName(&d.typeChar);
            }
            if (acceptOp(Op::LParen)) {
                d.isArray = true;
                if (!acceptOp(Op::RParen))
                    boundsList(d);
            } else if (redim) {
                // ReDim without parentheses has nothing to resize, so they are required here,
                // whereas Dim can do without them.
                fail(cerr::ExpectedLParen);
            }
            if (acceptKw(Kw::As)) {
                if (acceptKw(Kw::New))
                    d.isNew = true;
                d.typeName = typeName();
            }
            out.push_back(std::move(d));
            if (!acceptOp(Op::Comma))
                break;
        }
    }

    // [lower To] upper, ... ) of an array declaration.
    void boundsList(DimAst& d)
    {
        // Entered behind the opening parenthesis and left behind the closing one. A lone
        // expression is the upper bound and the lower one stays null, so (5, 1 To 3) gives the
        // pairs null and 5, then 1 and 3. Whoever reads the bounds has to handle the null.
        for (;;) {
            ExprP a = expression();
            ExprP b;
            if (acceptKw(Kw::To))
                b = expression();
            if (b)
                d.bounds.emplace_back(std::move(a), std::move(b));
            else
                d.bounds.emplace_back(nullptr, std::move(a));
            if (acceptOp(Op::RParen))
                break;
            expectOp(Op::Comma, cerr::ExpectedRParen);
        }
    }

    void constDecls(std::vector<DimAst>& out)
    {
        // Shared by the module level and by Const inside a procedure. Each name needs its own =
        // and value, so "Const a, b = 1" fails at the comma.
        for (;;) {
            DimAst d;
            d.pos = cur().pos;
            d.name = takeName(&d.typeChar);
            if (acceptKw(Kw::As))
                d.typeName = typeName();
            expectOp(Op::Eq, cerr::ExpectedEquals);
            d.init = expression();
            out.push_back(std::move(d));
            if (!acceptOp(Op::Comma))
                break;
        }
    }

    // ------------------------------------------------------------ statements

    // Is the current token the end of a block of `owner`?
    bool atBlockEnd() const
    {
        // The end of the input counts as a block end so that block() stops there; the caller then
        // reports which closing word is missing.
        if (at(Tok::End))
            return true;
        if (at(Tok::Keyword)) {
            switch (cur().kw) {
            case Kw::End: {
                // End closes a block only together with one of these words. Otherwise it is left
                // to statement(), which takes a bare End as the statement that ends the program.
                const Token& n = peek();
                if (n.kind == Tok::Keyword
                    && (n.kw == Kw::If || n.kw == Kw::Sub || n.kw == Kw::Function || n.kw == Kw::Select
                        || n.kw == Kw::With || n.kw == Kw::Property || n.kw == Kw::Enum || n.kw == Kw::Type))
                    return true;
                return false;
            }
            case Kw::Else:
            case Kw::ElseIf:
            case Kw::Loop:
            case Kw::Next:
            case Kw::Wend:
            case Kw::Case: return true;
            default: return false;
            }
        }
        // The one-word EndIf is not a keyword token, so it is recognised by its text.
        // ifStatement() accepts it as the end of the block form.
        return at(Tok::Ident) && !cur().typeChar && cur().text.compare(QLatin1String("EndIf"), Qt::CaseInsensitive) == 0;
    }

    // Statements until a block end; checks that the end belongs to `owner`
    // when owner is Sub or Function (the caller checks the others).
    Block block(Kw owner)
    {
        // Stops at any closing word without consuming it, whichever block it belongs to. A For
        // body that runs into Loop therefore returns normally, and closeNext() then reports the
        // missing Next.
        Depth depth(*this);
        Block b;
        for (;;) {
            skipSeparators();
            if (atBlockEnd())
                break;
            statementWithLabel(b);
        }
        if (owner == Kw::Sub || owner == Kw::Function) {
            if (!atKw(Kw::End) || !(peek().kind == Tok::Keyword && peek().kw == owner))
                fail(owner == Kw::Sub ? cerr::ExpectedSub : cerr::ExpectedFunction);
        }
        return b;
    }

    void statementWithLabel(Block& b)
    {
        const Token& t = cur();
        // At the start of a line a name followed by a colon is always a label, so "Foo: Bar" does
        // not call Foo. Later on the same line the same tokens are a call and a separator.
        if (t.lineStart && t.kind == Tok::Ident && !t.typeChar && peek().kind == Tok::Colon) {
            auto s = std::make_unique<StmtAst>();
            s->kind = SK::Label;
            s->pos = t.pos;
            s->label = t.text;
            next();
            next();
            b.push_back(std::move(s));
            return;
        }
        if (t.lineStart && t.kind == Tok::Number) {
            auto s = std::make_unique<StmtAst>();
            s->kind = SK::Label;
            s->pos = t.pos;
            // The label is the text of the number's value, not its spelling in the source.
            // labelName() and singleLineBody() build their targets the same way, so that jumps and
            // line numbers compare as equal strings.
            s->label = t.value.toText();
            next();
            acceptSeparatorColon();
            b.push_back(std::move(s));
            // A line number may stand alone. Otherwise the statement behind it on the same line is
            // parsed right away, as the number and the colon are already consumed.
            if (atEos())
                return;
        }
        statement(b, false);
    }

    void acceptSeparatorColon()
    {
        if (at(Tok::Colon))
            next();
    }

    StmtP newStmt(SK kind, Pos pos)
    {
        auto s = std::make_unique<StmtAst>();
        s->kind = kind;
        s->pos = pos;
        return s;
    }

    // One statement; `inline_` is set inside a single-line If.
    void statement(Block& b, bool inline_)
    {
        // Blocks nest through this method as well as through block(), so a nested block costs at
        // least two levels of the limit.
        Depth depth(*this);
        const Pos pos = cur().pos;
        if (at(Tok::Keyword)) {
            switch (cur().kw) {
            case Kw::If: b.push_back(ifStatement()); return;
            case Kw::Select: b.push_back(selectStatement()); return;
            case Kw::For: b.push_back(forStatement()); return;
            case Kw::Do: b.push_back(doStatement()); return;
            case Kw::While: b.push_back(whileStatement()); return;
            case Kw::With: b.push_back(withStatement()); return;
            case Kw::Dim:
            case Kw::Static: {
                // Read before next(), since the keyword is the only thing that tells the two kinds
                // apart; the declarations themselves have the same form.
                const bool isStatic = atKw(Kw::Static);
                next();
                auto s = newStmt(isStatic ? SK::Static : SK::Dim, pos);
                dimList(s->dims, false);
                endOfInlineStatement(inline_);
                b.push_back(std::move(s));
                return;
            }
            case Kw::Const: {
                next();
                auto s = newStmt(SK::Const, pos);
                constDecls(s->dims);
                endOfInlineStatement(inline_);
                b.push_back(std::move(s));
                return;
            }
            case Kw::ReDim: {
                next();
                auto s = newStmt(SK::ReDim, pos);
                s->preserve = acceptKw(Kw::Preserve);
                dimList(s->dims, true);
                endOfInlineStatement(inline_);
                b.push_back(std::move(s));
                return;
            }
            case Kw::Erase: {
                next();
                auto s = newStmt(SK::Erase, pos);
                for (;;) {
                    // A target is a chain and not a full expression, so members such as obj.List
                    // are possible while operators are not.
                    s->list.push_back(postfixChain());
                    if (!acceptOp(Op::Comma))
                        break;
                }
                endOfInlineStatement(inline_);
                b.push_back(std::move(s));
                return;
            }
            case Kw::Exit: {
                next();
                auto s = newStmt(SK::Exit, pos);
                if (acceptKw(Kw::Sub))
                    s->mode = uint8_t(ExitKind::Sub);
                else if (acceptKw(Kw::Function))
                    s->mode = uint8_t(ExitKind::Function);
                else if (acceptKw(Kw::For))
                    s->mode = uint8_t(ExitKind::For);
                else if (acceptKw(Kw::Do))
                    s->mode = uint8_t(ExitKind::Do);
                else if (acceptKw(Kw::Property))
                    s->mode = uint8_t(ExitKind::Property);
                else
                    fail(cerr::InvalidExit);
                endOfInlineStatement(inline_);
                b.push_back(std::move(s));
                return;
            }
            case Kw::GoTo: {
                next();
                auto s = newStmt(SK::GoTo, pos);
                s->labelPos = cur().pos;
                s->label = labelName();
                endOfInlineStatement(inline_);
                b.push_back(std::move(s));
                return;
            }
            case Kw::On: {
                next();
                // Of the statements beginning with On only On Error is accepted; the computed
                // jumps, On x GoTo, end here.
                if (!atIdentText("error"))
                    fail(cerr::NotSupported);
                next();
                auto s = newStmt(SK::OnError, pos);
                if (acceptKw(Kw::Resume)) {
                    expectKw(Kw::Next, cerr::SyntaxError);
                    s->mode = uint8_t(OnErrorMode::ResumeNext);
                } else {
                    expectKw(Kw::GoTo, cerr::SyntaxError);
                    // The tokens of -1 are a minus and a 1. This form and GoTo 0 have modes of
                    // their own and must be tested before labelName(), which would take 0 as a
                    // line number. Any other number, such as GoTo 100, is a label.
                    if (atOp(Op::Minus)) {
                        next();
                        if (!at(Tok::Number) || cur().value.toDoubleOr(0) != 1)
                            fail(cerr::SyntaxError);
                        next();
                        s->mode = uint8_t(OnErrorMode::GoToMinus1);
                    } else if (at(Tok::Number) && cur().value.toDoubleOr(1) == 0) {
                        next();
                        s->mode = uint8_t(OnErrorMode::GoTo0);
                    } else {
                        s->mode = uint8_t(OnErrorMode::GoToLabel);
                        s->labelPos = cur().pos;
                        s->label = labelName();
                    }
                }
                endOfInlineStatement(inline_);
                b.push_back(std::move(s));
                return;
            }
            case Kw::Resume: {
                next();
                auto s = newStmt(SK::Resume, pos);
                if (acceptKw(Kw::Next)) {
                    s->mode = uint8_t(ResumeMode::Next);
                } else if (atEos() || atKw(Kw::Else)) {
                    s->mode = uint8_t(ResumeMode::Same);
                } else if (at(Tok::Number) && cur().value.toDoubleOr(1) == 0) {
                    next();
                    s->mode = uint8_t(ResumeMode::Same);
                } else {
                    s->mode = uint8_t(ResumeMode::Label);
                    s->labelPos = cur().pos;
                    s->label = labelName();
                }
                endOfInlineStatement(inline_);
                b.push_back(std::move(s));
                return;
            }
            case Kw::Stop:
            case Kw::End: {
                // End is a statement only when nothing but a separator, the end of the input or an
                // Else follows. This catches a misplaced "End Sub" behind a single-line Then,
                // where no block() has looked for it.
                if (atKw(Kw::End) && !(peek().kind == Tok::Newline || peek().kind == Tok::Colon
                                       || peek().kind == Tok::End
                                       || (peek().kind == Tok::Keyword && peek().kw == Kw::Else)))
                    fail(cerr::ExpectedStatement);
                auto s = newStmt(atKw(Kw::Stop) ? SK::Stop : SK::End, pos);
                next();
                endOfInlineStatement(inline_);
                b.push_back(std::move(s));
                return;
            }
            case Kw::Set:
            case Kw::Let: {
                // Let gives the same node as an assignment without it; only Set has a kind of its
                // own.
                const bool isSet = atKw(Kw::Set);
                next();
                auto s = newStmt(isSet ? SK::Set : SK::Assign, pos);
                s->e1 = postfixChain();
                expectOp(Op::Eq, cerr::ExpectedEquals);
                s->e2 = expression();
                endOfInlineStatement(inline_);
                b.push_back(std::move(s));
                return;
            }
            case Kw::Call: {
                next();
                auto s = newStmt(SK::Call, pos);
                // Marks the call as written with the keyword Call. Its arguments must be in
                // parentheses and are therefore part of the chain in e1, not in args.
                s->mode = 1;
                s->e1 = postfixChain();
                endOfInlineStatement(inline_);
                b.push_back(std::move(s));
                return;
            }
            case Kw::GoSub:
            case Kw::Return:
            case Kw::Declare:
            case Kw::Type:
            case Kw::Property: fail(cerr::NotSupported);
            // Me is a keyword but may begin a statement such as Me.Total = 1, so it leaves the
            // switch and joins the names below.
            case Kw::Me: break;
            default: fail(cerr::ExpectedStatement);
            }
        }
        if (atOp(Op::Dot) || atOp(Op::Bang) || at(Tok::Ident) || atKw(Kw::Me)) {
            b.push_back(simpleStatement(inline_));
            return;
        }
        fail(cerr::ExpectedStatement);
    }

    void endOfInlineStatement(bool inline_)
    {
        // Inside a single-line If an Else also ends a statement: in "If a Then x = 1 Else y = 2"
        // the assignment to x stops there. Outside of one it is an error.
        if (atEos() || (inline_ && atKw(Kw::Else)))
            return;
        fail(cerr::ExpectedEndOfStatement);
    }

    QString labelName()
    {
        if (at(Tok::Number)) {
            QString n = cur().value.toText();
            next();
            return n;
        }
        return takeName();
    }

    // Assignment or call: x = 1, a(1).b = 2, Foo 1, 2, obj.Method (1), 2, .AddNew
    StmtP simpleStatement(bool inline_)
    {
        const Pos pos = cur().pos;
        // Debug.Print with its own list syntax.
        if (atIdentText("debug") && peek().kind == Tok::Op && peek().op == Op::Dot
            && (peek(2).kind == Tok::Ident || peek(2).kind == Tok::Keyword)
            && peek(2).text.compare(QLatin1String("Print"), Qt::CaseInsensitive) == 0) {
            next();
            next();
            next();
            auto s = newStmt(SK::Print, pos);
            // list and seps grow in step, one separator per entry: "a; b" gives a and b with ";"
            // and 0, and ", a" gives a null entry with "," followed by a with 0. The last
            // separator stays visible that way, so a trailing ";" can be told from none.
            while (!atEos() && !(inline_ && atKw(Kw::Else))) {
                if (atOp(Op::Semicolon) || atOp(Op::Comma)) {
                    s->list.push_back(nullptr);
                    s->seps.push_back(cur().op == Op::Comma ? u',' : u';');
                    next();
                    continue;
                }
                s->list.push_back(expression());
                char16_t sep = 0;
                if (atOp(Op::Semicolon))
                    sep = u';';
                else if (atOp(Op::Comma))
                    sep = u',';
                s->seps.push_back(sep);
                // Without a separator the list is over. A second expression straight after the
                // first, as in "a b", is then refused by the check behind the loop.
                if (sep)
                    next();
                else
                    break;
            }
            endOfInlineStatement(inline_);
            return s;
        }

        // LSet s = text, RSet s = text: the text aligned in the variable's length.
        if ((atIdentText("lset") || atIdentText("rset")) && (peek().kind == Tok::Ident || peek().kind == Tok::Op)
            && !(peek().kind == Tok::Op && (peek().op == Op::Eq || peek().op == Op::LParen))) {
            // The condition above lets a variable or procedure named lset or rset still be used:
            // followed by = or ( it is an ordinary name. The word has to be looked at before
            // next() moves past it.
            const bool right = atIdentText("rset");
            next();
            auto s = newStmt(SK::Assign, pos);
            s->mode = uint8_t(right ? AssignMode::RSet : AssignMode::LSet);
            s->e1 = postfixChain();
            expectOp(Op::Eq, cerr::ExpectedEquals);
            s->e2 = expression();
            endOfInlineStatement(inline_);
            return s;
        }

        // Remembers where the chain starts, because whether a parenthesis holds an argument list
        // or begins the first argument shows only after it has been read.
        const std::size_t start = m_i;
        std::size_t lastGroup = 0;
        ExprP chain = postfixChain(&lastGroup, 0, true);
        // Only this first = assigns. Later ones belong to the expression, so x = y = 1 stores the
        // result of comparing y with 1 in x.
        if (atOp(Op::Eq)) {
            next();
            auto s = newStmt(SK::Assign, pos);
            s->e1 = std::move(chain);
            s->e2 = expression();
            endOfInlineStatement(inline_);
            return s;
        }
        auto s = newStmt(SK::Call, pos);
        // Nothing follows, so "Foo (1)" stays a call with one argument inside the chain, and
        // parenless remains unset.
        if (atEos() || (inline_ && atKw(Kw::Else))) {
            s->e1 = std::move(chain);
            return s;
        }
        // Arguments without parentheses. When the chain ended in a
        // parenthesised group, that group begins the first argument.
        if (lastGroup) {
            // In "Foo (1), 2" the first pass reads Foo(1) and meets the comma. The chain is read
            // again and stops before that parenthesis, leaving Foo, and argumentList() then reads
            // (1) and 2. Index 0 can mean "no group" because a chain never begins with its own
            // argument parenthesis.
            m_i = start;
            chain = postfixChain(nullptr, lastGroup, true);
        }
        s->e1 = std::move(chain);
        s->parenless = true;
        argumentList(s->args, false);
        endOfInlineStatement(inline_);
        return s;
    }

    StmtP ifStatement()
    {
        const Pos pos = cur().pos;
        next();
        auto s = newStmt(SK::If, pos);
        s->e1 = expression();
        expectKw(Kw::Then, cerr::ExpectedThen);
        // What follows Then decides the form: the end of the line opens a block that needs End If,
        // anything else is the single-line form.
        if (at(Tok::Newline) || at(Tok::End)) {
            // Block form.
            s->body = block(Kw::If);
            for (;;) {
                if (atKw(Kw::ElseIf)) {
                    ElseIfAst e;
                    e.pos = cur().pos;
                    next();
                    e.cond = expression();
                    expectKw(Kw::Then, cerr::ExpectedThen);
                    e.body = block(Kw::If);
                    s->elseIfs.push_back(std::move(e));
                    continue;
                }
                if (atKw(Kw::Else)) {
                    next();
                    s->elseBody = block(Kw::If);
                    // Else has to be the last branch; another Else or ElseIf after it is an error
                    // at that word.
                    if (atKw(Kw::Else) || atKw(Kw::ElseIf))
                        fail(cerr::ExpectedEnd);
                }
                break;
            }
            if (atIdentText("endif")) {
                next();
            } else {
                // The body may have stopped at a foreign closing word, such as Loop or Next, and
                // that is noticed here.
                if (!atKw(Kw::End) || !(peek().kind == Tok::Keyword && peek().kw == Kw::If))
                    fail(cerr::ExpectedEnd);
                next();
                next();
            }
            endOfStatement();
            return s;
        }
        // Single-line form: If c Then a: b Else c: d
        singleLineBody(s->body);
        // An Else goes to the innermost single-line If that has none yet. In "If a Then If b Then
        // x Else y Else z" the inner one takes y, and its final check lets the second Else stand
        // so that the outer one can take z.
        if (atKw(Kw::Else)) {
            next();
            singleLineBody(s->elseBody);
        }
        if (!(at(Tok::Newline) || at(Tok::End) || at(Tok::Colon) || atKw(Kw::Else)))
            fail(cerr::ExpectedEndOfStatement);
        return s;
    }

    void singleLineBody(Block& b)
    {
        if (at(Tok::Number)) {   // If x Then 100: a jump to line label 100
            auto s = newStmt(SK::GoTo, cur().pos);
            s->labelPos = cur().pos;
            s->label = cur().value.toText();
            next();
            b.push_back(std::move(s));
            return;
        }
        for (;;) {
            // Tested at the start of each round because a colon may come right before Else or the
            // end of the line, as in "a: Else b", where no further statement follows.
            if (at(Tok::Newline) || at(Tok::End) || atKw(Kw::Else))
                return;
            statement(b, true);
            if (at(Tok::Colon)) {
                next();
                continue;
            }
            return;
        }
    }

    StmtP selectStatement()
    {
        const Pos pos = cur().pos;
        next();
        expectKw(Kw::Case, cerr::ExpectedCase);
        auto s = newStmt(SK::Select, pos);
        s->e1 = expression();
        endOfStatement();
        // Blank lines may stand between the head and the first Case. A statement there is not
        // skipped and fails at the test for End behind the loop.
        skipSeparators();
        while (atKw(Kw::Case)) {
            CaseAst c;
            c.pos = cur().pos;
            next();
            if (acceptKw(Kw::Else)) {
                c.isElse = true;
            } else {
                for (;;) {
                    CaseItemAst item;
                    if (acceptKw(Kw::Is)) {
                        item.kind = CaseItemAst::IsCompare;
                        item.op = comparisonOp();
                        // Reads only up to the level below comparisons, so the operand of "Is > 5"
                        // cannot take in a further comparison or an And.
                        item.a = concatExpr();
                    } else {
                        item.a = expression();
                        // An item is a single value unless To follows, so "Case 1, 5 To 9, Is >
                        // 20" yields three items of three kinds. Those without Is or To keep the
                        // default kind.
                        if (acceptKw(Kw::To)) {
                            item.kind = CaseItemAst::Range;
                            item.b = expression();
                        }
                    }
                    c.items.push_back(std::move(item));
                    if (!acceptOp(Op::Comma))
                        break;
                }
            }
            c.body = block(Kw::Select);
            const bool wasElse = c.isElse;
            s->cases.push_back(std::move(c));
            // wasElse is copied before c is moved into the list. Case Else must come last, so
            // another Case behind it is refused.
            if (wasElse && atKw(Kw::Case))
                fail(cerr::ExpectedEnd);
        }
        if (!atKw(Kw::End))
            fail(cerr::ExpectedEnd);
        next();
        expectKw(Kw::Select, cerr::ExpectedSelect);
        endOfStatement();
        return s;
    }

    BinOp comparisonOp()
    {
        // Takes the six comparison signs only; Is and Like, which levelOp() allows on the same
        // level, are not possible after Case Is.
        if (at(Tok::Op)) {
            switch (cur().op) {
            case Op::Eq: next(); return BinOp::Eq;
            case Op::Ne: next(); return BinOp::Ne;
            case Op::Lt: next(); return BinOp::Lt;
            case Op::Le: next(); return BinOp::Le;
            case Op::Gt: next(); return BinOp::Gt;
            case Op::Ge: next(); return BinOp::Ge;
            default: break;
            }
        }
        fail(cerr::SyntaxError);
    }

    // Next [name[, name ...]]: "Next i, j" closes two loops.
    void closeNext()
    {
        if (!atKw(Kw::Next))
            fail(cerr::ExpectedNext);
        next();
        if (atName()) {
            next();
            if (atOp(Op::Comma)) {
                // Leave a Next for the enclosing loop in place of the comma.
                Token& t = m_t[m_i];
                // For "Next i, j" the inner loop takes Next and i and turns the comma into a Next
                // keyword. The enclosing block() then sees a block end, and the outer loop's own
                // closeNext() reads that Next and j. The end of the statement must not be checked
                // here, since j is still to come. With no loop around it, the extra Next is an
                // error in the enclosing construct.
                t.kind = Tok::Keyword;
                t.kw = Kw::Next;
                t.op = Op::None;
                return;
            }
        }
        endOfStatement();
    }

    StmtP forStatement()
    {
        const Pos pos = cur().pos;
        next();
        if (acceptKw(Kw::Each)) {
            auto s = newStmt(SK::ForEach, pos);
            s->e1 = loopVariable();
            expectKw(Kw::In, cerr::ExpectedIn);
            s->e2 = expression();
            endOfStatement();
            s->body = block(Kw::For);
            closeNext();
            return s;
        }
        auto s = newStmt(SK::For, pos);
        s->e1 = loopVariable();
        expectOp(Op::Eq, cerr::ExpectedEquals);
        s->e2 = expression();
        expectKw(Kw::To, cerr::ExpectedTo);
        s->e3 = expression();
        // Without Step e4 stays null, and the user of the tree has to supply the default step.
        if (acceptKw(Kw::Step))
            s->e4 = expression();
        endOfStatement();
        s->body = block(Kw::For);
        closeNext();
        return s;
    }

    ExprP loopVariable()
    {
        // Only a plain name can be the loop variable. An element or a member, as in "For a(1) = 1
        // To 3", passes this test with a and fails at the missing =.
        if (!at(Tok::Ident))
            fail(cerr::InvalidForVariable);
        auto e = make(EK::Name, cur().pos);
        e->name = cur().text;
        e->typeChar = cur().typeChar;
        next();
        return e;
    }

    StmtP doStatement()
    {
        const Pos pos = cur().pos;
        next();
        auto s = newStmt(SK::Do, pos);
        s->mode = uint8_t(DoKind::Plain);
        if (acceptKw(Kw::While)) {
            s->mode = uint8_t(DoKind::PreWhile);
            s->e1 = expression();
        } else if (acceptKw(Kw::Until)) {
            s->mode = uint8_t(DoKind::PreUntil);
            s->e1 = expression();
        }
        endOfStatement();
        s->body = block(Kw::Do);
        if (!atKw(Kw::Loop))
            fail(cerr::ExpectedLoop);
        next();
        // A condition after Loop is read only if there was none after Do. "Do While a ... Loop
        // Until b" therefore fails as an unfinished statement at Until. The mode starts as Plain,
        // and a loop with no condition on either end keeps it.
        if (s->mode == uint8_t(DoKind::Plain)) {
            if (acceptKw(Kw::While)) {
                s->mode = uint8_t(DoKind::PostWhile);
                s->e1 = expression();
            } else if (acceptKw(Kw::Until)) {
                s->mode = uint8_t(DoKind::PostUntil);
                s->e1 = expression();
            }
        }
        endOfStatement();
        return s;
    }

    StmtP whileStatement()
    {
        const Pos pos = cur().pos;
        next();
        auto s = newStmt(SK::While, pos);
        s->e1 = expression();
        endOfStatement();
        s->body = block(Kw::While);
        if (!atKw(Kw::Wend)) {
            if (atKw(Kw::End) && peek().kind == Tok::Keyword && peek().kw == Kw::While)
                next();
            else
                fail(cerr::ExpectedWend);
        }
        next();
        endOfStatement();
        return s;
    }

    StmtP withStatement()
    {
        const Pos pos = cur().pos;
        next();
        auto s = newStmt(SK::With, pos);
        s->e1 = expression();
        endOfStatement();
        s->body = block(Kw::With);
        if (!atKw(Kw::End))
            fail(cerr::ExpectedEnd);
        next();
        expectKw(Kw::With, cerr::ExpectedWith);
        endOfStatement();
        return s;
    }

    // ------------------------------------------------------------ expressions

    // a(args).b!c ... ; `lastGroup` gets the token index of the last "(" group
    // that directly follows the chain's end; `stopAt` stops before that token.
    ExprP postfixChain(std::size_t* lastGroup = nullptr, std::size_t stopAt = 0, bool stopAtSpacedDot = false)
    {
        Depth depth(*this);
        ExprP e = primaryForChain();
        for (;;) {
            // In a statement a dot with a space before it begins an argument: inside With, "Foo
            // .Bar" calls Foo with .Bar. Callers that do not ask for this, such as expressions,
            // let the chain go on across the space.
            if (atOp(Op::Dot) && !(cur().spaceBefore && stopAtSpacedDot)) {
                next();
                const Pos p = cur().pos;
                auto m = make(EK::Member, p);
                m->name = takeName(&m->typeChar, true);
                m->a = std::move(e);
                e = finish(std::move(m));
                // A member after the group means that the chain no longer ends in parentheses: for
                // a(1).b the caller must see 0, or it would split the chain at the wrong place.
                if (lastGroup)
                    *lastGroup = 0;
                continue;
            }
            if (atOp(Op::Bang)) {
                next();
                auto m = make(EK::Bang, cur().pos);
                m->name = takeName(nullptr, true);
                m->a = std::move(e);
                e = finish(std::move(m));
                if (lastGroup)
                    *lastGroup = 0;
                continue;
            }
            if (atOp(Op::LParen)) {
                // Used by the second pass of simpleStatement(). The comparison is by token index,
                // so earlier groups, like the first one in a(1).b (2), 3, are still read as part
                // of the chain.
                if (stopAt && m_i == stopAt)
                    break;
                const std::size_t groupStart = m_i;
                auto c = make(EK::Call, cur().pos);
                next();
                argumentList(c->args, true);
                c->a = std::move(e);
                e = finish(std::move(c));
                if (lastGroup)
                    *lastGroup = groupStart;
                continue;
            }
            break;
        }
        return e;
    }

    ExprP primaryForChain()
    {
        const Pos pos = cur().pos;
        if (atOp(Op::Dot)) {
            next();
            auto e = make(EK::WithDot, cur().pos);
            e->name = takeName(&e->typeChar, true);
            // Places the node at the dot, although its type character and name come from the token
            // after it.
            e->pos = pos;
            return e;
        }
        if (atOp(Op::Bang)) {
            next();
            auto e = make(EK::WithBang, pos);
            e->name = takeName(nullptr, true);
            return e;
        }
        if (atKw(Kw::Me)) {
            next();
            return make(EK::Me, pos);
        }
        if (at(Tok::Ident)) {
            auto e = make(EK::Name, pos);
            e->name = cur().text;
            e->typeChar = cur().typeChar;
            next();
            return e;
        }
        fail(cerr::ExpectedIdentifier);
    }

    // (a, b:=c, , d) or, without parentheses, up to the end of the statement.
    void argumentList(std::vector<ArgAst>& out, bool parenthesised)
    {
        if (parenthesised && acceptOp(Op::RParen))
            return;
        for (;;) {
            ArgAst a;
            a.pos = cur().pos;
            // A left-out argument is stored with a null expression to keep the positions: (a, , d)
            // gives three entries. One after a trailing comma counts as well, so (a,) gives two.
            if (atOp(Op::Comma) || (parenthesised && atOp(Op::RParen)) || (!parenthesised && atEos())) {
                // left out
            } else {
                // A name is an argument name only when := follows directly, which needs a look
                // ahead before anything is consumed. Keywords are allowed, as a parameter may be
                // called like one.
                if ((at(Tok::Ident) || at(Tok::Keyword)) && peek().kind == Tok::Op && peek().op == Op::ColonEq) {
                    a.name = cur().text;
                    next();
                    next();
                }
                // ByVal in front of an argument is accepted and leaves no mark in the tree.
                acceptKw(Kw::ByVal);
                a.expr = expression();
            }
            out.push_back(std::move(a));
            if (acceptOp(Op::Comma))
                continue;
            if (parenthesised)
                expectOp(Op::RParen, cerr::ExpectedRParen);
            break;
        }
        // A single left-out argument is no argument: Foo() and Foo.
        if (out.size() == 1 && !out[0].expr && out[0].name.isEmpty())
            out.clear();
    }

    ExprP binary(BinOp op, ExprP a, ExprP b, Pos pos)
    {
        auto e = make(EK::Binary, pos);
        e->bin = op;
        e->a = std::move(a);
        e->b = std::move(b);
        return finish(std::move(e));
    }

    // The left-associative binary levels, loosest first. Each level's operands
    // are the next level; below And come Not expressions, below a comparison
    // concatenations, below * and / signed powers.
    enum class Level : uint8_t { Imp, Eqv, Xor, Or, And, Compare, Add, Mod, IntDiv, Mul };

    // The operator at the cursor if it belongs to the level.
    std::optional<BinOp> levelOp(Level level) const
    {
        // The lambda yields the operator for a level that has a single keyword. Nothing is
        // consumed in this method, so a mismatch lets the looser level try the same token.
        auto kw = [this](Kw k, BinOp op) { return atKw(k) ? std::optional(op) : std::nullopt; };
        switch (level) {
        case Level::Imp: return kw(Kw::Imp, BinOp::Imp);
        case Level::Eqv: return kw(Kw::Eqv, BinOp::Eqv);
        case Level::Xor: return kw(Kw::Xor, BinOp::Xor);
        case Level::Or: return kw(Kw::Or, BinOp::Or);
        case Level::And: return kw(Kw::And, BinOp::And);
        case Level::Compare:
            if (atKw(Kw::Is))
                return BinOp::Is;
            if (atKw(Kw::Like))
                return BinOp::Like;
            if (at(Tok::Op)) {
                switch (cur().op) {
                case Op::Eq: return BinOp::Eq;
                case Op::Ne: return BinOp::Ne;
                case Op::Lt: return BinOp::Lt;
                case Op::Le: return BinOp::Le;
                case Op::Gt: return BinOp::Gt;
                case Op::Ge: return BinOp::Ge;
                default: break;
                }
            }
            return std::nullopt;
        case Level::Add:
            if (atOp(Op::Plus))
                return BinOp::Add;
            return atOp(Op::Minus) ? std::optional(BinOp::Sub) : std::nullopt;
        case Level::Mod: return kw(Kw::Mod, BinOp::Mod);
        case Level::IntDiv: return atOp(Op::Backslash) ? std::optional(BinOp::IntDiv) : std::nullopt;
        case Level::Mul:
            if (atOp(Op::Star))
                return BinOp::Mul;
            return atOp(Op::Slash) ? std::optional(BinOp::Div) : std::nullopt;
        }
        return std::nullopt;
    }

    ExprP levelOperand(Level level)
    {
        // Going one level tighter is adding 1 to the enumerator, so the order of Level is the
        // precedence table. Mul has its own case, which keeps the addition from running past the
        // end. In 1 + 2 * 3 the right operand of + comes back from the Mul level as 2 * 3.
        switch (level) {
        case Level::And: return notExpr();
        case Level::Compare: return concatExpr();
        case Level::Mul: return signedExpr(true);
        default: return leftAssociative(Level(uint8_t(level) + 1));
        }
    }

    // a op b op c, grouped from the left; each node is placed at its operator.
    ExprP leftAssociative(Level level)
    {
        // Grouping from the left makes 10 - 4 - 3 into (10 - 4) - 3 = 3 and not 9. The operand
        // call does not touch e, so the order in which the arguments of binary() are evaluated
        // makes no difference.
        ExprP e = levelOperand(level);
        while (const std::optional<BinOp> op = levelOp(level)) {
            const Pos p = cur().pos;
            next();
            e = binary(*op, std::move(e), levelOperand(level), p);
        }
        return e;
    }

    ExprP expression()
    {
        Depth depth(*this);
        return leftAssociative(Level::Imp);
    }
    ExprP notExpr()
    {
        Depth depth(*this);
        // Not binds looser than a comparison and tighter than And: "Not a = b And c" is (Not (a =
        // b)) And c. It calls itself for its operand, so Not Not a works.
        if (atKw(Kw::Not)) {
            const Pos p = cur().pos;
            next();
            auto e = make(EK::Unary, p);
            e->un = UnOp::Not;
            e->a = notExpr();
            return finish(std::move(e));
        }
        return leftAssociative(Level::Compare);
    }
    // a & b & c: one node with all operands, however long the chain.
    ExprP concatExpr()
    {
        // Additions bind tighter than &, so "n" & 1 + 2 joins n and 3. With no & the operand is
        // returned as it is, without a node around it.
        ExprP e = leftAssociative(Level::Add);
        if (!atOp(Op::Amp))
            return e;
        auto c = make(EK::Concat, cur().pos);
        ArgAst first;
        first.pos = e->pos;
        first.expr = std::move(e);
        c->args.push_back(std::move(first));
        // All parts become arguments of one node, so a chain of several hundred parts is only one
        // level higher than its tallest part. Nested pairs would run into kMaxTreeDepth.
        while (atOp(Op::Amp)) {
            next();
            ArgAst part;
            part.pos = cur().pos;
            part.expr = leftAssociative(Level::Add);
            c->args.push_back(std::move(part));
        }
        return finish(std::move(c));
    }
    // Leading signs: -a is a negation, +a is a. After the signs comes a power
    // (a ^ b), or on the right of ^ a primary only.
    ExprP signedExpr(bool withPower)
    {
        Depth depth(*this);
        if (atOp(Op::Minus)) {
            const Pos p = cur().pos;
            next();
            auto e = make(EK::Unary, p);
            e->un = UnOp::Neg;
            // The sign covers the whole power: -2 ^ 2 is -(2 ^ 2) = -4. On the right of ^
            // withPower is false, so the sign takes the primary only and a following ^ goes back
            // to the loop in powExpr().
            e->a = signedExpr(withPower);
            return finish(std::move(e));
        }
        if (atOp(Op::Plus)) {
            next();
            return signedExpr(withPower);
        }
        return withPower ? powExpr() : primary();
    }
    ExprP powExpr()
    {
        ExprP e = primary();
        // Powers group from the left as well: 2 ^ 3 ^ 2 is 8 ^ 2 = 64. In 2 ^ -1 ^ 2 the exponent
        // is -1 alone, and the result, 0.5, is then squared to 0.25.
        while (atOp(Op::Caret)) {
            const Pos p = cur().pos;
            next();
            e = binary(BinOp::Pow, std::move(e), signedExpr(false), p);
        }
        return e;
    }

    ExprP primary()
    {
        Depth depth(*this);
        const Pos pos = cur().pos;
        switch (cur().kind) {
        case Tok::Number:
        case Tok::String:
        case Tok::Date: {
            auto e = make(EK::Literal, pos);
            e->value = cur().value;
            next();
            return e;
        }
        case Tok::Keyword:
            switch (cur().kw) {
            case Kw::True:
            case Kw::False: {
                auto e = make(EK::Literal, pos);
                // The value must be taken from the token before next() replaces the current one.
                e->value = Variant(cur().kw == Kw::True);
                next();
                return e;
            }
            case Kw::Empty: {
                next();
                // The node's value is left as created, which stands for Empty.
                return make(EK::Literal, pos);
            }
            case Kw::Null: {
                auto e = make(EK::Literal, pos);
                e->value = Variant::null();
                next();
                return e;
            }
            case Kw::Nothing: {
                auto e = make(EK::Literal, pos);
                e->value = Variant::nothing();
                next();
                return e;
            }
            case Kw::New: {
                next();
                auto e = make(EK::New, pos);
                e->name = typeName();
                return e;
            }
            case Kw::TypeOf: {
                next();
                auto e = make(EK::TypeOfIs, pos);
                // A chain and not an expression, because an expression would take the Is that
                // follows as a comparison operator.
                e->a = postfixChain();
                expectKw(Kw::Is, cerr::SyntaxError);
                e->name = typeName();
                return finish(std::move(e));
            }
            case Kw::Me: return postfixTail(postfixChain());
            default: fail(cerr::ExpectedExpression);
            }
        case Tok::Op:
            if (cur().op == Op::LParen) {
                next();
                auto e = make(EK::Paren, pos);
                e->a = expression();
                expectOp(Op::RParen, cerr::ExpectedRParen);
                // The parentheses keep a node of their own instead of vanishing into the tree, so
                // later code can tell (a) from a.
                return postfixTail(finish(std::move(e)));
            }
            if (cur().op == Op::Dot || cur().op == Op::Bang)
                return postfixChain();
            fail(cerr::ExpectedExpression);
        case Tok::Ident: return postfixChain();
        default: fail(cerr::ExpectedExpression);
        }
    }

    // Member access after a parenthesised expression: (a).b, ("x")(1) is not allowed.
    ExprP postfixTail(ExprP e)
    {
        // Each member may take one argument list, so (a).b(1).c(2) is read to its end. A dot after
        // a space is left alone, as it does not belong to the parenthesised expression.
        while (atOp(Op::Dot) && !cur().spaceBefore) {
            next();
            auto m = make(EK::Member, cur().pos);
            m->name = takeName(&m->typeChar, true);
            m->a = std::move(e);
            e = finish(std::move(m));
            if (atOp(Op::LParen)) {
                auto c = make(EK::Call, cur().pos);
                next();
                argumentList(c->args, true);
                c->a = std::move(e);
                e = finish(std::move(c));
            }
        }
        return e;
    }

    // Not constant after construction: closeNext() rewrites a comma in place. The number of tokens
    // never changes, which keeps saved indices and references to tokens valid.
    std::vector<Token> m_t;
    std::size_t m_i = 0;
    // The number of live Depth guards. It is separate from the height stored in the nodes, which
    // finish() limits on its own.
    int m_depth = 0;
};

}  // namespace parser_impl

ModuleAst parseModule(const QString& text)
{
    parser_impl::Parser p(tokenize(text));
    return p.module();
}

ExprP parseExpression(const QString& text)
{
    // Here = is a comparison from the start, since no statement is parsed: "a = 1" yields a Binary
    // node and not an assignment.
    parser_impl::Parser p(tokenize(text));
    return p.standaloneExpression();
}

}  // namespace qel::basic
