/*
 * Turns the text of a formula into a tree of nodes and computes the value of that tree for a
 * context. Parsing is a recursive descent from the weakest operator, Or, to a single operand, and
 * it notes on the Formula the paths, parameters and totals it meets. Evaluation walks the tree,
 * asks the FormulaContext for fields, totals and page numbers, and hands calls to callFunction,
 * which comes back to Formula::evaluate for its arguments. The tree is not changed after parsing,
 * so one parse serves many records. formatValue makes the texts, both for the text functions here
 * and for callers.
 */
#include "components/report/formula.h"

#include "components/report/amount_words.h"
#include "components/report/report_errors.h"
#include "components/report/text_scanner.h"

#include <QtCore/QDate>
#include <QtCore/QDateTime>

#include <algorithm>
#include <cmath>
#include <vector>

namespace qel::report {

enum class NodeKind { Constant, Field, Parameter, Unary, Binary, Call };

// The order matters: arithmetic() indexes its table of operator names with these values, from Neg
// up to Pow. A new operator put before Concat needs its name at the same place there.
enum class Op { Neg, Not, Add, Sub, Mul, Div, IntDiv, Mod, Pow, Concat, Eq, Ne, Lt, Gt, Le, Ge, And, Or };

// A new function needs a value here, a row in kFunctions and a case in callFunction.
enum class Fn {
    If, Sum, Count, Avg, Min, Max, Round, Format, Text, Number, Len, Left, Right, Mid, Upper, Lower, Trim, IsNull, Nz,
    Year, Month, Day, AmountInWords, PageNumber, PageCount, PrintDate, UserName, Translate
};

// One node of a parsed formula; the kind decides which of the other fields mean anything.
struct FormulaNode {
    NodeKind kind = NodeKind::Constant;
    Variant value;   // Constant
    QString name;    // Field path, parameter name
    Op op = Op::Add;
    Fn fn = Fn::If;
    // One operand for Unary, left then right for Binary, the arguments in written order for Call;
    // empty for the other kinds.
    std::vector<std::unique_ptr<FormulaNode>> args;
    // A leaf has height 1, so 1+2+3 has height 3: the chain leans to the left, with 1+2 below the
    // second plus.
    int height = 1;   // of the tree below and including this node
};

FormulaContext::~FormulaContext() = default;

Variant FormulaContext::printDate() const
{
    // Midnight makes formatValue show the day alone, without a time.
    return Variant::fromDateTime(QDateTime(QDate::currentDate(), QTime(0, 0)));
}

Variant FormulaContext::aggregate(Aggregate, const FormulaNode*, int) const
{
    // The default for a context that has no records to total; one that supports totals overrides
    // this.
    err::fail(err::BadFormula, QStringLiteral("totals are not available here"));
}

namespace {

// What the parser knows of a function: its spelling in messages and how many arguments it accepts,
// both bounds included.
struct FunctionInfo {
    const char* name;
    Fn fn;
    int minArgs;
    int maxArgs;
};

const FunctionInfo kFunctions[] = {
    {"If", Fn::If, 3, 3},           {"Sum", Fn::Sum, 1, 2},         {"Count", Fn::Count, 0, 1},
    {"Avg", Fn::Avg, 1, 2},         {"Min", Fn::Min, 1, 2},         {"Max", Fn::Max, 1, 2},
    {"Round", Fn::Round, 1, 2},     {"Format", Fn::Format, 2, 2},   {"Text", Fn::Text, 1, 1},
    {"Number", Fn::Number, 1, 1},   {"Len", Fn::Len, 1, 1},         {"Left", Fn::Left, 2, 2},
    {"Right", Fn::Right, 2, 2},     {"Mid", Fn::Mid, 2, 3},         {"Upper", Fn::Upper, 1, 1},
    {"Lower", Fn::Lower, 1, 1},     {"Trim", Fn::Trim, 1, 1},       {"IsNull", Fn::IsNull, 1, 1},
    {"Nz", Fn::Nz, 2, 2},           {"Year", Fn::Year, 1, 1},       {"Month", Fn::Month, 1, 1},
    {"Day", Fn::Day, 1, 1},         {"AmountInWords", Fn::AmountInWords, 1, 3},
    {"PageNumber", Fn::PageNumber, 0, 0}, {"PageCount", Fn::PageCount, 0, 0},
    {"PrintDate", Fn::PrintDate, 0, 0},   {"UserName", Fn::UserName, 0, 0},
    {"Translate", Fn::Translate, 1, 1},
};

const FunctionInfo* findFunction(const QString& name)
{
    // A plain search is enough, since names are looked up while parsing and evaluation goes by the
    // Fn value.
    for (const FunctionInfo& f : kFunctions)
        if (name.compare(QLatin1String(f.name), Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

// Group numbers a total may name.
constexpr int kMaxGroups = 100;

// The greatest height of a formula's tree (a long chain of operators builds
// a tall tree without nesting; the scanner bounds the nesting): a formula
// from a report file cannot exhaust the stack of the evaluator or of the
// tree's release.
constexpr int kMaxTreeHeight = 400;

// The functions whose expression is handed to the context unevaluated and which may name a group.
bool isAggregate(Fn fn) { return fn == Fn::Sum || fn == Fn::Count || fn == Fn::Avg || fn == Fn::Min || fn == Fn::Max; }

[[noreturn]] void bad(const QString& text) { err::fail(err::BadFormula, text); }

}  // namespace

// Recursive descent over the formula's text.
class FormulaParser {
public:
    FormulaParser(const QString& text, Formula& out, const ReportTexts& texts) : m_sc(text), m_out(out), m_texts(texts)
    {
    }

    std::unique_ptr<FormulaNode> parseAll()
    {
        // A text with nothing in it is refused here; only a default-made Formula has no tree.
        if (m_sc.atEnd())
            fault(QStringLiteral("an empty formula"));
        auto n = parseOr();
        // parseOr stops at the first thing it cannot use, so a rest such as the second number in
        // "1 2" shows up only here.
        if (!m_sc.atEnd())
            fault(QStringLiteral("\"%1\" is not expected").arg(m_sc.rest(10)));
        return n;
    }

private:
    [[noreturn]] void fault(const QString& what) const
    {
        // The place shown counts from 1 and is where the scanner stands now, so a caller that has
        // read past the fault must first set the scanner back.
        bad(QStringLiteral("formula \"%1\", at character %2: %3").arg(m_sc.shown()).arg(m_sc.pos() + 1).arg(what));
    }
    bool eat(const char* token) { return m_sc.eat(QLatin1String(token)); }

    // One level of nesting while it lives; too many refuse the formula.
    TextScanner::Nested nested()
    {
        // The caller must keep the result in a local variable: the level ends when that object is
        // destroyed.
        return TextScanner::Nested(m_sc, [this] {
            fault(QStringLiteral("the formula is nested more than %1 deep").arg(TextScanner::kMaxNesting));
        });
    }

    // A node over its arguments, its height checked.
    std::unique_ptr<FormulaNode> grown(std::unique_ptr<FormulaNode> n) const
    {
        // The arguments are complete by now, so their heights are final and one look at the direct
        // children is enough.
        for (const auto& a : n->args)
            n->height = std::max(n->height, a->height + 1);
        if (n->height > kMaxTreeHeight)
            fault(QStringLiteral("the formula has more than %1 operators in one chain").arg(kMaxTreeHeight));
        return n;
    }
    std::unique_ptr<FormulaNode> binary(Op op, std::unique_ptr<FormulaNode> a, std::unique_ptr<FormulaNode> b) const
    {
        // Loops pass the tree built so far as the left operand, which makes operators of equal
        // rank group from the left: 10-3-2 is (10-3)-2, that is 5.
        auto n = std::make_unique<FormulaNode>();
        n->kind = NodeKind::Binary;
        n->op = op;
        n->args.push_back(std::move(a));
        n->args.push_back(std::move(b));
        return grown(std::move(n));
    }
    std::unique_ptr<FormulaNode> unary(Op op, std::unique_ptr<FormulaNode> a) const
    {
        auto n = std::make_unique<FormulaNode>();
        n->kind = NodeKind::Unary;
        n->op = op;
        n->args.push_back(std::move(a));
        return grown(std::move(n));
    }

    std::unique_ptr<FormulaNode> parseOr()
    {
        // Brackets and function arguments both come back through here, so this one level counts
        // each of them.
        const auto level = nested();
        auto n = parseAnd();
        while (m_sc.eatWord("Or"))
            n = binary(Op::Or, std::move(n), parseAnd());
        return n;
    }
    std::unique_ptr<FormulaNode> parseAnd()
    {
        auto n = parseNot();
        while (m_sc.eatWord("And"))
            n = binary(Op::And, std::move(n), parseNot());
        return n;
    }
    std::unique_ptr<FormulaNode> parseNot()
    {
        // Not binds weaker than a comparison: Not {A} = 1 means Not ({A} = 1). Repeated Nots
        // recurse without passing parseOr, hence a level of their own.
        if (m_sc.eatWord("Not")) {
            const auto level = nested();
            return unary(Op::Not, parseNot());
        }
        return parseCompare();
    }
    std::unique_ptr<FormulaNode> parseCompare()
    {
        // The two-character signs must come first. With "<" tried earlier, "<=" would be read as
        // "<" and leave a "=" that no operand can start with.
        static const std::pair<const char*, Op> kOps[] = {{"<>", Op::Ne}, {"<=", Op::Le}, {">=", Op::Ge},
                                                          {"<", Op::Lt},  {">", Op::Gt},  {"=", Op::Eq}};
        auto n = parseConcat();
        for (;;) {
            const auto* found = std::find_if(std::begin(kOps), std::end(kOps), [&](const auto& o) { return eat(o.first); });
            if (found == std::end(kOps))
                return n;
            n = binary(found->second, std::move(n), parseConcat());
        }
    }
    std::unique_ptr<FormulaNode> parseConcat()
    {
        // Joining binds weaker than adding, so "No " & 1 + 2 gives "No 3".
        auto n = parseAdd();
        while (eat("&"))
            n = binary(Op::Concat, std::move(n), parseAdd());
        return n;
    }
    std::unique_ptr<FormulaNode> parseAdd()
    {
        auto n = parseMul();
        for (;;) {
            if (eat("+"))
                n = binary(Op::Add, std::move(n), parseMul());
            else if (eat("-"))
                n = binary(Op::Sub, std::move(n), parseMul());
            else
                return n;
        }
    }
    std::unique_ptr<FormulaNode> parseMul()
    {
        auto n = parseUnary();
        for (;;) {
            if (eat("*"))
                n = binary(Op::Mul, std::move(n), parseUnary());
            else if (eat("/"))
                n = binary(Op::Div, std::move(n), parseUnary());
            else if (eat("\\"))
                n = binary(Op::IntDiv, std::move(n), parseUnary());
            else if (m_sc.eatWord("Mod"))
                n = binary(Op::Mod, std::move(n), parseUnary());
            else
                return n;
        }
    }
    std::unique_ptr<FormulaNode> parseUnary()
    {
        // The operand is read with its power first, so -2^2 is -(2^2), that is -4.
        if (eat("-")) {
            const auto level = nested();
            return unary(Op::Neg, parseUnary());
        }
        // A leading plus leaves no node behind: the operand keeps its value and type, even when it
        // is a text.
        if (eat("+")) {
            const auto level = nested();
            return parseUnary();
        }
        return parsePower();
    }
    std::unique_ptr<FormulaNode> parsePower()
    {
        auto n = parsePrimary();
        if (eat("^")) {
            const auto level = nested();
            // The exponent is read by parseUnary, which allows a sign (2^-1 is 0.5) and groups
            // powers from the right: 2^3^2 is 2^9, that is 512.
            return binary(Op::Pow, std::move(n), parseUnary());
        }
        return n;
    }
    static std::unique_ptr<FormulaNode> constant(Variant v)
    {
        // The kind is already Constant by default.
        auto n = std::make_unique<FormulaNode>();
        n->value = std::move(v);
        return n;
    }
    std::unique_ptr<FormulaNode> parsePrimary()
    {
        if (m_sc.atEnd())
            fault(QStringLiteral("the formula ends too early"));
        const QChar c = m_sc.peek();
        if (eat("(")) {
            // Brackets start again at the weakest operator and leave no node of their own; the
            // shape of the tree keeps the grouping.
            auto n = parseOr();
            if (!eat(")"))
                fault(QStringLiteral("\")\" is missing"));
            return n;
        }
        if (c == QLatin1Char('{'))
            return parseBraces();
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const std::optional<QString> t = m_sc.quoted();
            if (!t)
                fault(QStringLiteral("the text has no closing quote"));
            // The text is put into the report's language now, once, so evaluation meets it as a
            // plain constant.
            return constant(Variant(m_texts(*t)));
        }
        // A point starts a number only when a digit follows, as in .5.
        if (c.isDigit() || (c == QLatin1Char('.') && m_sc.at(m_sc.pos() + 1).isDigit()))
            return constant(parseNumber());
        if (c.isLetter() || c == QLatin1Char('_'))
            return parseName();
        fault(QStringLiteral("\"%1\" is not expected").arg(c));
    }
    std::unique_ptr<FormulaNode> parseBraces()
    {
        const qsizetype start = m_sc.pos();
        // The name is cut straight from the text up to the next closing brace, past the scanner,
        // which is moved behind the brace only at the end. Until then a fault points at the
        // opening brace.
        const qsizetype end = m_sc.text().indexOf(QLatin1Char('}'), start);
        if (end < 0)
            fault(QStringLiteral("\"}\" is missing"));
        const QString inner = m_sc.text().mid(start + 1, end - start - 1).trimmed();
        auto n = std::make_unique<FormulaNode>();
        const bool parameter = inner.startsWith(QLatin1Char('?'));
        n->kind = parameter ? NodeKind::Parameter : NodeKind::Field;
        n->name = parameter ? inner.mid(1).trimmed() : inner;
        if (!TextScanner::isDottedName(n->name))
            fault(QStringLiteral("\"{%1}\" is no field or parameter name").arg(inner));
        // The list keeps the first spelling: {DocNo} and {docno} make one entry. The node keeps
        // its own spelling, and fields inside a total are listed as well.
        QStringList& names = parameter ? m_out.m_parameters : m_out.m_paths;
        if (!names.contains(n->name, Qt::CaseInsensitive))
            names << n->name;
        m_sc.setPos(end + 1);
        return n;
    }
    Variant parseNumber()
    {
        const qsizetype start = m_sc.pos();
        qsizetype i = start;
        while (m_sc.at(i).isDigit() || m_sc.at(i) == QLatin1Char('.'))
            ++i;
        bool ok = false;
        const double d = m_sc.text().mid(start, i - start).toDouble(&ok);
        if (!ok)
            fault(QStringLiteral("\"%1\" is no number").arg(m_sc.text().mid(start, i - start)));
        m_sc.setPos(i);
        return Variant(d);
    }
    std::unique_ptr<FormulaNode> parseName()
    {
        const qsizetype start = m_sc.pos();
        const QString name = m_sc.word();
        // The constant words are tested before the functions, so a function of one of these names
        // could not be reached.
        if (name.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
            return constant(Variant(true));
        if (name.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
            return constant(Variant(false));
        if (name.compare(QLatin1String("Null"), Qt::CaseInsensitive) == 0)
            return constant(Variant::null());
        const FunctionInfo* f = findFunction(name);
        if (!f) {
            // Back to the start of the name, so that the message points at it and not behind it.
            m_sc.setPos(start);
            fault(QStringLiteral("\"%1\" is no function (fields are written in braces: {%1})").arg(name));
        }
        auto n = std::make_unique<FormulaNode>();
        n->kind = NodeKind::Call;
        n->fn = f->fn;
        // The table's spelling, so that messages look the same however the name was typed.
        n->name = QString::fromLatin1(f->name);
        // Brackets are optional where no arguments are needed: PageNumber and PageNumber() are the
        // same. Missing arguments are caught by the count below.
        if (eat("(") && !eat(")")) {
            do {
                n->args.push_back(parseOr());
            } while (eat(","));
            if (!eat(")"))
                fault(QStringLiteral("\")\" is missing after the arguments of %1").arg(n->name));
        }
        n = grown(std::move(n));
        const int count = int(n->args.size());
        if (count < f->minArgs || count > f->maxArgs)
            fault(QStringLiteral("%1 takes %2 arguments, not %3")
                      .arg(n->name,
                           f->minArgs == f->maxArgs ? QString::number(f->minArgs)
                                                    : QStringLiteral("%1 to %2").arg(f->minArgs).arg(f->maxArgs))
                      .arg(count));
        // Set as soon as the function appears in the text, even in a branch of If that may not be
        // chosen.
        if (f->fn == Fn::PageCount)
            m_out.m_usesPageCount = true;
        if (isAggregate(f->fn)) {
            m_out.m_usesAggregates = true;
            // The group of a total is a whole number written in the formula.
            const std::size_t groupArg = f->fn == Fn::Count ? 0 : 1;
            if (n->args.size() > groupArg) {
                const FormulaNode& g = *n->args[groupArg];
                // Anything but a numeric constant becomes -1 and is refused. That covers a
                // computed group and also a written -1, which is a minus over a constant.
                // callFunction relies on this and reads the value from the node without evaluating
                // it.
                const double d = g.kind == NodeKind::Constant && g.value.isNumericKind() ? g.value.toDouble() : -1;
                if (d < 0 || d >= kMaxGroups || d != std::floor(d))
                    fault(QStringLiteral("the group of %1 must be a whole number below %2").arg(n->name).arg(kMaxGroups));
            }
        }
        return n;
    }

    TextScanner m_sc;
    // The formula being built: the parser adds names and flags as it meets them, while the tree is
    // set by Formula::parse at the end.
    Formula& m_out;
    // Only a reference, so the texts must live as long as the parser.
    const ReportTexts& m_texts;
    int m_nesting = 0;
};

Formula Formula::parse(const QString& text, const ReportTexts& texts)
{
    Formula f;
    f.m_text = text;
    FormulaParser p(f.m_text, f, texts);
    // A fault leaves by exception from here, so the caller gets either a whole formula or none.
    f.m_root = p.parseAll();
    return f;
}

Variant Formula::evaluate(const FormulaContext& context) const
{
    if (!m_root)
        return Variant::null();
    return evaluate(*m_root, context);
}

namespace {

// The common test for "no value". Most operators answer Null for a blank operand instead of
// failing.
bool isBlank(const Variant& v) { return v.isNull() || v.isEmpty(); }

double numberOf(const Variant& v, const char* what)
{
    // A date counts as its number of days. A text is accepted if all of it, trimmed, reads as a
    // number with a decimal point.
    if (v.isNumericKind() || v.kind() == Variant::Kind::Date)
        return v.toDouble();
    if (v.isString()) {
        bool ok = false;
        const double d = v.stringRef().trimmed().toDouble(&ok);
        if (ok)
            return d;
    }
    bad(QStringLiteral("%1 needs a number, not \"%2\"").arg(QLatin1String(what), v.toText()));
}

bool truthOf(const Variant& v)
{
    // Blank counts as False, so And and Or give True or False even for missing values.
    if (isBlank(v))
        return false;
    if (v.kind() == Variant::Kind::Boolean)
        return v.rawBool();
    if (v.isNumericKind())
        return v.toDouble() != 0;
    bad(QStringLiteral("a condition must be True or False, not \"%1\"").arg(v.toText()));
}

QDate dateOf(const Variant& v)
{
    // Dates are days from 1899-12-30, with the time as the fraction: 45292.75 is 2024-01-01 at
    // 18:00. The floor drops the time.
    if (v.kind() == Variant::Kind::Date)
        return QDate(1899, 12, 30).addDays(qint64(std::floor(v.toDate())));
    if (v.isString()) {
        // Ten characters are the length of yyyy-MM-dd, so a time written after the date does no
        // harm.
        const QDate d = QDate::fromString(v.stringRef().left(10), Qt::ISODate);
        if (d.isValid())
            return d;
    }
    bad(QStringLiteral("a date is needed, not \"%1\"").arg(v.toText()));
}

int compareOf(const Variant& a, const Variant& b)
{
    const bool an = a.isNumericKind() || a.kind() == Variant::Kind::Date;
    const bool bnum = b.isNumericKind() || b.kind() == Variant::Kind::Date;
    // Numbers and dates are compared by value with each other.
    if (an && bnum) {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    // A number against something else is refused, even if the text looks like a number: comparing
    // "5" with 5 fails, while Number("5") = 5 works.
    if (an != bnum)
        bad(QStringLiteral("\"%1\" and \"%2\" cannot be compared").arg(a.toText(), b.toText()));
    // Only the sign of the result counts. Case matters: "a" and "A" differ.
    return QString::compare(a.toText(), b.toText(), Qt::CaseSensitive);
}

Variant arithmetic(Op op, const Variant& a, const Variant& b)
{
    if (isBlank(a) || isBlank(b))
        return Variant::null();
    // Two texts are joined even if both hold digits: "1" + "2" is "12", but "1" + 2 is 3 and "3" -
    // "2" is 1.
    if (op == Op::Add && a.isString() && b.isString())
        return Variant(a.stringRef() + b.stringRef());
    // Indexed by the Op value, for messages only; the operators from Concat on do not reach this
    // function.
    const char* names[] = {"-", "Not", "+", "-", "*", "/", "\\", "Mod", "^"};
    const char* name = names[int(op)];
    const double x = numberOf(a, name), y = numberOf(b, name);
    switch (op) {
    case Op::Add:
        // A date and days give a date.
        if (a.kind() == Variant::Kind::Date)
            return Variant::fromDate(x + y);
        return Variant(x + y);
    case Op::Sub:
        // Two dates give a plain number, the days between them.
        if (a.kind() == Variant::Kind::Date && b.kind() != Variant::Kind::Date)
            return Variant::fromDate(x - y);
        return Variant(x - y);
    case Op::Mul:
        return Variant(x * y);
    case Op::Div:
        if (y == 0)
            bad(QStringLiteral("division by zero"));
        return Variant(x / y);
    case Op::IntDiv:
    case Op::Mod: {
        const double yi = std::round(y);
        if (yi == 0)
            bad(QStringLiteral("division by zero"));
        const double xi = std::round(x);
        return op == Op::IntDiv ? Variant(std::trunc(xi / yi)) : Variant(std::fmod(xi, yi));
    }
    case Op::Pow:
        return Variant(std::pow(x, y));
    default:
        return Variant::null();
    }
}

// A count or place given as a number, cut to what a text can hold.
qsizetype countOf(const Variant& v, const char* what)
{
    // A negative number becomes 0, so Left(x, -1) is empty, whereas Qt takes a negative length as
    // the whole text. The upper bound keeps the conversion to a whole number in range.
    return qsizetype(std::clamp(numberOf(v, what), 0.0, 1e9));
}

// Rounds half away from zero, as amounts are rounded on documents.
double roundTo(double x, int decimals)
{
    // Negative decimals round before the point: 1250 with -2 is scaled to 12.5, rounded to 13 and
    // returned as 1300.
    const double scale = std::pow(10.0, decimals);
    const double scaled = x * scale;
    // Binary fractions just below .5 (1.005) count as .5.
    return std::round(scaled + (scaled >= 0 ? 1e-9 : -1e-9)) / scale;
}

Variant callFunction(const FormulaNode& n, const FormulaContext& c);

}  // namespace

Variant Formula::evaluate(const FormulaNode& n, const FormulaContext& c)
{
    switch (n.kind) {
    case NodeKind::Constant:
        return n.value;
    case NodeKind::Field:
        return c.field(n.name);
    case NodeKind::Parameter:
        return c.parameter(n.name);
    case NodeKind::Unary: {
        const Variant v = evaluate(*n.args[0], c);
        // Not of a blank stays Null, although And and Or take a blank as False.
        if (n.op == Op::Not)
            return isBlank(v) ? Variant::null() : Variant(!truthOf(v));
        if (isBlank(v))
            return Variant::null();
        return Variant(-numberOf(v, "-"));
    }
    case NodeKind::Binary: {
        if (n.op == Op::And || n.op == Op::Or) {
            // The right side is evaluated only when the left does not settle the result, so {Qty}
            // <> 0 And 10 / {Qty} > 2 does not divide by zero.
            const bool left = truthOf(evaluate(*n.args[0], c));
            if (n.op == Op::And && !left)
                return Variant(false);
            if (n.op == Op::Or && left)
                return Variant(true);
            return Variant(truthOf(evaluate(*n.args[1], c)));
        }
        const Variant a = evaluate(*n.args[0], c);
        const Variant b = evaluate(*n.args[1], c);
        switch (n.op) {
        case Op::Concat:
            // A blank joins as an empty text; with + the whole result would be Null.
            return Variant(formatValue(a) + formatValue(b));
        case Op::Eq:
        case Op::Ne:
        case Op::Lt:
        case Op::Gt:
        case Op::Le:
        case Op::Ge: {
            // A comparison with a blank is Null, not False, even for {X} = Null; IsNull is the way
            // to test for it.
            if (isBlank(a) || isBlank(b))
                return Variant::null();
            const int r = compareOf(a, b);
            const bool t = n.op == Op::Eq ? r == 0 : n.op == Op::Ne ? r != 0 : n.op == Op::Lt ? r < 0
                         : n.op == Op::Gt ? r > 0 : n.op == Op::Le ? r <= 0 : r >= 0;
            return Variant(t);
        }
        default:
            return arithmetic(n.op, a, b);
        }
    }
    case NodeKind::Call:
        break;
    }
    return callFunction(n, c);
}

namespace {

// A call of one of the formula functions, its arguments evaluated as it needs them.
Variant callFunction(const FormulaNode& n, const FormulaContext& c)
{
    // Evaluates an argument at the moment of the call and again on each further call, so cases
    // that need a value twice keep it in a variable.
    auto arg = [&](std::size_t i) { return Formula::evaluate(*n.args[i], c); };
    switch (n.fn) {
    case Fn::If: {
        const Variant cond = arg(0);
        // Only the chosen branch is evaluated, so the other may hold a division by zero. A blank
        // condition takes the third argument.
        return !isBlank(cond) && truthOf(cond) ? arg(1) : arg(2);
    }
    case Fn::Sum:
    case Fn::Avg:
    case Fn::Min:
    case Fn::Max: {
        // -1 stands for the band's own scope. The parser has made sure that a written group is a
        // whole constant.
        const int group = n.args.size() > 1 ? int(n.args[1]->value.toDouble()) : -1;
        const Aggregate kind = n.fn == Fn::Sum ? Aggregate::Sum : n.fn == Fn::Avg ? Aggregate::Avg
                             : n.fn == Fn::Min ? Aggregate::Min : Aggregate::Max;
        // The expression goes to the context as a tree, because it has to be evaluated for each
        // record and not once here.
        return c.aggregate(kind, n.args[0].get(), group);
    }
    case Fn::Count:
        return c.aggregate(Aggregate::Count, nullptr, n.args.empty() ? -1 : int(n.args[0]->value.toDouble()));
    case Fn::Round: {
        const Variant v = arg(0);
        if (isBlank(v))
            return Variant::null();
        // More than 15 decimals either way are cut to 15.
        const int decimals = n.args.size() > 1 ? int(std::clamp(numberOf(arg(1), "Round"), -15.0, 15.0)) : 0;
        return Variant(roundTo(numberOf(v, "Round"), decimals));
    }
    case Fn::Format:
        return Variant(formatValue(arg(0), arg(1).toText()));
    case Fn::Text:
        return Variant(formatValue(arg(0)));
    case Fn::Number: {
        const Variant v = arg(0);
        return isBlank(v) ? Variant::null() : Variant(numberOf(v, "Number"));
    }
    case Fn::Len:
        // Counts the value as it is shown: 12.50 as a plain number is "12.5" and has length 4.
        return Variant(int(formatValue(arg(0)).size()));
    case Fn::Left:
        return Variant(formatValue(arg(0)).left(countOf(arg(1), "Left")));
    case Fn::Right:
        return Variant(formatValue(arg(0)).right(countOf(arg(1), "Right")));
    case Fn::Mid: {
        const QString s = formatValue(arg(0));
        // Places count from 1, and 0 or less is taken as 1. Without a length, -1 tells Qt to go to
        // the end: Mid("abcdef", 2, 3) is "bcd".
        const qsizetype from = std::max<qsizetype>(1, countOf(arg(1), "Mid")) - 1;
        const qsizetype len = n.args.size() > 2 ? countOf(arg(2), "Mid") : -1;
        return Variant(s.mid(from, len));
    }
    case Fn::Upper:
        return Variant(formatValue(arg(0)).toUpper());
    case Fn::Lower:
        return Variant(formatValue(arg(0)).toLower());
    case Fn::Trim:
        return Variant(formatValue(arg(0)).trimmed());
    case Fn::IsNull:
        return Variant(isBlank(arg(0)));
    case Fn::Nz: {
        const Variant v = arg(0);
        return isBlank(v) ? arg(1) : v;
    }
    case Fn::Year:
    case Fn::Month:
    case Fn::Day: {
        const Variant v = arg(0);
        if (isBlank(v))
            return Variant::null();
        const QDate d = dateOf(v);
        return Variant(n.fn == Fn::Year ? d.year() : n.fn == Fn::Month ? d.month() : d.day());
    }
    case Fn::AmountInWords: {
        const Variant v = arg(0);
        if (isBlank(v))
            return Variant(QString());
        // The language written in the formula wins; otherwise the one of the run is used.
        return Variant(amountInWords(numberOf(v, "AmountInWords"), n.args.size() > 1 ? formatValue(arg(1)) : QString(),
                                     n.args.size() > 2 ? formatValue(arg(2)) : amountWordsLanguage(c.language())));
    }
    case Fn::PageNumber:
        return Variant(c.pageNumber());
    case Fn::PageCount:
        return Variant(c.pageCount());
    case Fn::PrintDate:
        return c.printDate();
    case Fn::UserName:
        return Variant(c.userName());
    case Fn::Translate: {
        const Variant v = arg(0);
        return isBlank(v) ? v : Variant(c.translated(formatValue(v)));
    }
    }
    return Variant::null();
}

}  // namespace

QString formatValue(const Variant& v, const QString& pattern)
{
    if (isBlank(v))
        return QString();
    switch (v.kind()) {
    case Variant::Kind::Boolean:
        return v.rawBool() ? QStringLiteral("True") : QStringLiteral("False");
    case Variant::Kind::Date: {
        const double days = v.toDate();
        // Rounded to whole milliseconds, since a time such as 10:20 has no exact binary fraction
        // and cutting it would show 10:19:59.999.
        const QDateTime dt = QDateTime(QDate(1899, 12, 30), QTime(0, 0))
                                 .addMSecs(qint64(std::llround(days * 86400000.0)));
        if (!pattern.isEmpty())
            return dt.toString(pattern);
        return dt.time() == QTime(0, 0) ? dt.date().toString(Qt::ISODate) : dt.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    }
    case Variant::Kind::String:
        if (pattern.isEmpty())
            return v.stringRef();
        {
            // With a pattern, a text holding a number is shown as that number: "12.5" with "0.00"
            // gives "12.50". Other texts come back unchanged.
            bool ok = false;
            const double d = v.stringRef().trimmed().toDouble(&ok);
            if (!ok)
                return v.stringRef();
            return formatValue(Variant(d), pattern);
        }
    default:
        break;
    }
    if (!v.isNumericKind())
        return v.toText();
    const double d = v.toDouble();
    if (pattern.isEmpty()) {
        if (v.kind() == Variant::Kind::Currency)
            return QString::number(d, 'f', 2);
        // Fifteen digits hide the noise of binary fractions: 0.1 + 0.2 shows as 0.3.
        return QString::number(d, 'g', 15);
    }
    const qsizetype dot = pattern.indexOf(QLatin1Char('.'));
    // Only the zeros after the point and a comma before it count: "#,##0.00" means two decimals
    // and grouping. Other characters of the pattern have no effect.
    const int decimals = dot < 0 ? 0 : int(pattern.mid(dot + 1).count(QLatin1Char('0')));
    const bool grouped = pattern.left(dot < 0 ? pattern.size() : dot).contains(QLatin1Char(','));
    // The digits are made without a sign, or the grouping of -123456 would give "-,123,456".
    QString digits = QString::number(std::fabs(roundTo(d, decimals)), 'f', decimals);
    if (grouped) {
        qsizetype intEnd = digits.indexOf(QLatin1Char('.'));
        if (intEnd < 0)
            intEnd = digits.size();
        // Runs from the right, so an inserted comma does not move the places still to come:
        // 1234567.89 becomes 1234,567.89 and then 1,234,567.89.
        for (qsizetype i = intEnd - 3; i > 0; i -= 3)
            digits.insert(i, QLatin1Char(','));
    }
    // Tests the rounded value, so -0.001 with "0.00" is shown as 0.00 without a minus.
    const bool negative = roundTo(d, decimals) < 0;
    return negative ? QLatin1Char('-') + digits : digits;
}

}  // namespace qel::report
