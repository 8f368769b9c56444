// The lexer: module text to tokens, with line continuation, comments,
// literals and keywords in any letter case.
#include "components/basic/engine.h"
#include "components/basic/syntax.h"

#include <QtCore/QHash>

#include <cmath>

namespace qel::basic {

// Turns module text into a flat list of tokens and raises the compile errors found on the way. A
// lexer object walks one cursor forward through the text; blanks, comments and joined lines yield
// no token, and the rest is sorted by its first character into names, literals, separators and
// operators. Blanks and line starts survive only as flags on the token that follows them, set as
// it is appended. Any failure throws with a number, a position and a text, so a caller gets either
// the full list, closed by an end token, or an exception. The keyword table serves both the lexer
// and the engine's list of keywords.
QString compileErrorText(int32_t number)
{
    switch (number) {
    case cerr::SyntaxError: return QStringLiteral("Syntax error");
    case cerr::ExpectedLParen: return QStringLiteral("Expected '('");
    case cerr::ExpectedRParen: return QStringLiteral("Expected ')'");
    case cerr::ExpectedIdentifier: return QStringLiteral("Expected identifier");
    case cerr::ExpectedEquals: return QStringLiteral("Expected '='");
    case cerr::ExpectedIf: return QStringLiteral("Expected 'If'");
    case cerr::ExpectedTo: return QStringLiteral("Expected 'To'");
    case cerr::ExpectedEnd: return QStringLiteral("Expected 'End'");
    case cerr::ExpectedFunction: return QStringLiteral("Expected 'Function'");
    case cerr::ExpectedSub: return QStringLiteral("Expected 'Sub'");
    case cerr::ExpectedThen: return QStringLiteral("Expected 'Then'");
    case cerr::ExpectedWend: return QStringLiteral("Expected 'Wend'");
    case cerr::ExpectedLoop: return QStringLiteral("Expected 'Loop'");
    case cerr::ExpectedNext: return QStringLiteral("Expected 'Next'");
    case cerr::ExpectedCase: return QStringLiteral("Expected 'Case'");
    case cerr::ExpectedSelect: return QStringLiteral("Expected 'Select'");
    case cerr::ExpectedExpression: return QStringLiteral("Expected expression");
    case cerr::ExpectedStatement: return QStringLiteral("Expected statement");
    case cerr::ExpectedEndOfStatement: return QStringLiteral("Expected end of statement");
    case cerr::ExpectedInteger: return QStringLiteral("Expected integer constant");
    case cerr::ExpectedWith: return QStringLiteral("Expected 'With'");
    case cerr::InvalidNumber: return QStringLiteral("Invalid number");
    case cerr::InvalidCharacter: return QStringLiteral("Invalid character");
    case cerr::UnterminatedString: return QStringLiteral("Unterminated string constant");
    case cerr::InvalidExit: return QStringLiteral("Invalid 'Exit' statement");
    case cerr::InvalidForVariable: return QStringLiteral("Invalid 'For' loop control variable");
    case cerr::NameRedefined: return QStringLiteral("Name redefined");
    case cerr::ExpectedLiteral: return QStringLiteral("Expected literal constant");
    case cerr::ExpectedIn: return QStringLiteral("Expected 'In'");
    case cerr::InvalidDate: return QStringLiteral("Invalid date");
    case cerr::InvalidOutsideProcedure: return QStringLiteral("Invalid outside procedure");
    case cerr::NotSupported: return QStringLiteral("Not supported");
    case cerr::LabelNotDefined: return QStringLiteral("Label not defined");
    case cerr::DuplicateLabel: return QStringLiteral("Duplicate label");
    case cerr::ConstantRequired: return QStringLiteral("Constant expression required");
    case cerr::InvalidAssignment: return QStringLiteral("Invalid assignment target");
    case cerr::WrongArgumentCount: return QStringLiteral("Wrong number of arguments");
    case cerr::NamedArgumentNotFound: return QStringLiteral("Named argument not found");
    case cerr::TooComplex: return QStringLiteral("Expression too complex");
    case cerr::VariableNotDefined: return QStringLiteral("Variable not defined");
    case cerr::SubNotDefined: return QStringLiteral("Sub or Function not defined");
    case cerr::ArrayAlreadyDimensioned: return QStringLiteral("Array already dimensioned");
    case cerr::InvalidReference: return QStringLiteral("Invalid or unqualified reference");
    case cerr::RecursiveType: return QStringLiteral("A user-defined type cannot hold itself");
    // Numbers not listed above are looked up among the standard descriptions; an empty answer
    // falls back to "Syntax error", so the text is never empty.
    default: {
        const QString standard = standardDescription(number);
        return standard.isEmpty() ? QStringLiteral("Syntax error") : standard;
    }
    }
}

// Does not return: it throws in every case, and callers rely on that by reading on without a
// return after the call. The detail goes into the member field and does not change the text, which
// depends on the number alone.
void compileError(int32_t number, Pos pos, const QString& detail)
{
    CompileError e;
    e.number = number;
    e.pos = pos;
    e.text = compileErrorText(number);
    e.member = detail;
    throw e;
}

namespace lexer_impl {

// The keys are lower case, so a name has to be lowered before the lookup; an entry with a capital
// letter would never match. An entry added here also shows up in Engine::keywords().
const QHash<QString, Kw>& keywords()
{
    // Built once, on the first call, and kept for the life of the program, so the returned
    // reference and iterators into the table stay valid.
    static const QHash<QString, Kw> table = [] {
        QHash<QString, Kw> t;
        const std::pair<const char*, Kw> list[] = {
            {"and", Kw::And}, {"as", Kw::As}, {"byref", Kw::ByRef}, {"byval", Kw::ByVal}, {"call", Kw::Call},
            {"case", Kw::Case}, {"const", Kw::Const}, {"declare", Kw::Declare}, {"dim", Kw::Dim}, {"do", Kw::Do},
            {"each", Kw::Each}, {"else", Kw::Else}, {"elseif", Kw::ElseIf}, {"empty", Kw::Empty}, {"end", Kw::End},
            {"enum", Kw::Enum}, {"eqv", Kw::Eqv}, {"erase", Kw::Erase}, {"exit", Kw::Exit}, {"false", Kw::False},
            {"for", Kw::For}, {"function", Kw::Function}, {"global", Kw::Global}, {"gosub", Kw::GoSub},
            {"goto", Kw::GoTo}, {"if", Kw::If}, {"imp", Kw::Imp}, {"in", Kw::In}, {"is", Kw::Is}, {"let", Kw::Let},
            {"like", Kw::Like}, {"loop", Kw::Loop}, {"me", Kw::Me}, {"mod", Kw::Mod}, {"new", Kw::New},
            {"next", Kw::Next}, {"not", Kw::Not}, {"nothing", Kw::Nothing}, {"null", Kw::Null}, {"on", Kw::On},
            {"option", Kw::Option}, {"optional", Kw::Optional}, {"or", Kw::Or}, {"paramarray", Kw::ParamArray},
            {"preserve", Kw::Preserve}, {"private", Kw::Private}, {"property", Kw::Property}, {"public", Kw::Public},
            {"redim", Kw::ReDim}, {"rem", Kw::Rem}, {"resume", Kw::Resume}, {"return", Kw::Return},
            {"select", Kw::Select}, {"set", Kw::Set}, {"static", Kw::Static}, {"step", Kw::Step}, {"stop", Kw::Stop},
            {"sub", Kw::Sub}, {"then", Kw::Then}, {"to", Kw::To}, {"true", Kw::True}, {"type", Kw::Type},
            {"typeof", Kw::TypeOf}, {"until", Kw::Until}, {"wend", Kw::Wend}, {"while", Kw::While},
            {"with", Kw::With}, {"xor", Kw::Xor},
        };
        for (const auto& [name, kw] : list)
            t.insert(QString::fromLatin1(name), kw);
        return t;
    }();
    return table;
}

// Letters of any script count, but "_" does not. A "_" that starts a token is therefore either a
// line continuation or an invalid character.
bool isIdentStart(QChar c)
{
    return c.isLetter();
}

bool isIdentChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

bool isTypeChar(QChar c)
{
    return c == u'%' || c == u'&' || c == u'!' || c == u'#' || c == u'@' || c == u'$';
}

// ASCII digits only, unlike isIdentChar, which takes digits of other scripts too. lexRadix
// subtracts u'0' from what passes here, so a wider test would give wrong values.
bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// The operator c starts, with d after it: len is 2 for a two-character one;
// Op::None when c starts none.
Op operatorAt(QChar c, QChar d, int& len)
{
    // len is written only for two-character operators, so the caller must set it to 1 beforehand.
    Op op = Op::None;
    switch (c.unicode()) {
    case u'+':
        op = Op::Plus;
        break;
    case u'-':
        op = Op::Minus;
        break;
    case u'*':
        op = Op::Star;
        break;
    case u'/':
        op = Op::Slash;
        break;
    case u'\\':
        op = Op::Backslash;
        break;
    case u'^':
        op = Op::Caret;
        break;
    case u'&':
        op = Op::Amp;
        break;
    case u'(':
        op = Op::LParen;
        break;
    case u')':
        op = Op::RParen;
        break;
    case u',':
        op = Op::Comma;
        break;
    case u'.':
        op = Op::Dot;
        break;
    case u';':
        op = Op::Semicolon;
        break;
    case u'!':
        op = Op::Bang;
        break;
    case u'=':
        // Both orders of a two-character operator are accepted: "=<" gives Le just as "<=" does,
        // "=>" gives Ge, and "><" further down gives Ne.
        if (d == u'<') {
            op = Op::Le;
            len = 2;
        } else if (d == u'>') {
            op = Op::Ge;
            len = 2;
        } else {
            op = Op::Eq;
        }
        break;
    case u'<':
        if (d == u'>') {
            op = Op::Ne;
            len = 2;
        } else if (d == u'=') {
            op = Op::Le;
            len = 2;
        } else {
            op = Op::Lt;
        }
        break;
    case u'>':
        if (d == u'=') {
            op = Op::Ge;
            len = 2;
        } else if (d == u'<') {
            op = Op::Ne;
            len = 2;
        } else {
            op = Op::Gt;
        }
        break;
    default:
        break;
    }
    return op;
}

// Good for one run: the cursor is not reset and the token list is moved out at the end. m_i only
// moves forward, and m_line and m_lineBegin must change together whenever a line break is passed,
// or later positions are wrong.
class Lexer {
public:
    explicit Lexer(const QString& text) : m_s(text)
    {
        // The first character 26 ends the module wherever it stands, even inside a string or
        // comment. Bounds checks must therefore compare with m_n, not with the size of m_s.
        const qsizetype eof = m_s.indexOf(QChar(26));
        m_n = eof >= 0 ? eof : m_s.size();
    }

    // Each pass of the loop must move the cursor or throw, or it would not end.
    std::vector<Token> run()
    {
        m_lineStart = true;
        while (m_i < m_n) {
            const QChar c = m_s[m_i];
            if (c == u' ' || c == u'\t' || c == QChar(0xA0) || c == u'\f' || c == u'\v') {
                ++m_i;
                // Blanks leave only this flag, which the next push() stores as spaceBefore and
                // clears.
                m_space = true;
                continue;
            }
            if (c == u'\r' || c == u'\n') {
                newline();
                continue;
            }
            // An apostrophe inside a string does not get here, because lexString consumes the
            // whole literal. The line break after the comment is left for newline().
            if (c == u'\'') {
                skipComment();
                continue;
            }
            // A refused continuation leaves the cursor on the "_", and lexToken then reports it as
            // an invalid character.
            if (c == u'_' && continuation())
                continue;
            lexToken();
        }
        // Closes the last statement even when the text has no final line break. It is added
        // without looking at the previous token, so "a" and a line break give Ident, Newline,
        // Newline, End, and empty text gives Newline, End.
        Token end;
        end.kind = Tok::Newline;
        end.pos = here();
        push(std::move(end));
        Token eof;
        eof.kind = Tok::End;
        eof.pos = here();
        // Added directly rather than through push(), so spaceBefore and lineStart keep their
        // default values on the end token.
        m_out.push_back(std::move(eof));
        return std::move(m_out);
    }

private:
    // Lines count from 1 and columns from 0, in UTF-16 units from the start of the physical line;
    // a tab counts as one.
    Pos here() const { return Pos{m_line, int(m_i - m_lineBegin)}; }

    // The flags describe what came before this token, so they are cleared once used and the
    // following token starts fresh.
    void push(Token&& t)
    {
        t.spaceBefore = m_space;
        t.lineStart = m_lineStart;
        m_space = false;
        m_lineStart = false;
        m_out.push_back(std::move(t));
    }

    void newline()
    {
        Token t;
        t.kind = Tok::Newline;
        // Taken before the cursor moves, so the token points at the break itself and not at the
        // next line.
        t.pos = here();
        // CR LF is one break; a lone CR or a lone LF is one too. Without this step CR LF would
        // count as two lines.
        if (m_s[m_i] == u'\r' && m_i + 1 < m_n && m_s[m_i + 1] == u'\n')
            ++m_i;
        ++m_i;
        // Blank and comment-only lines add no further Newline, so a run of breaks gives one token.
        // The line count below still goes up for each break.
        if (m_out.empty() || m_out.back().kind != Tok::Newline)
            push(std::move(t));
        ++m_line;
        m_lineBegin = m_i;
        // Must come after push(), which clears this flag.
        m_lineStart = true;
        m_space = false;
    }

    void skipComment()
    {
        // Stops in front of the break so that newline() still ends the statement. A "_" at the end
        // of a comment is swallowed here, so a comment cannot be continued onto the next line.
        while (m_i < m_n && m_s[m_i] != u'\r' && m_s[m_i] != u'\n')
            ++m_i;
    }

    // "_" at the end of a line joins the next line to this one.
    bool continuation()
    {
        qsizetype j = m_i + 1;
        // "_x" is no continuation. In "x_" the "_" is already part of the name, so a continuation
        // needs a blank or some other non-name character before it.
        if (j < m_n && isIdentChar(m_s[j]))
            return false;
        while (j < m_n && (m_s[j] == u' ' || m_s[j] == u'\t'))
            ++j;
        // Only spaces and tabs may follow the "_"; anything else on the line, even a comment,
        // refuses it. The end of the text is accepted like a line break.
        if (j < m_n && m_s[j] != u'\r' && m_s[j] != u'\n')
            return false;
        if (j < m_n) {
            if (m_s[j] == u'\r' && j + 1 < m_n && m_s[j + 1] == u'\n')
                ++j;
            ++j;
        }
        // The physical line advances for positions, but no Newline is added and m_lineStart is not
        // raised, so the statement goes on. The join counts as a blank between the tokens on
        // either side.
        m_i = j;
        ++m_line;
        m_lineBegin = m_i;
        m_space = true;
        return true;
    }

    // Decides whether Rem opens a comment: it does at the start of the text, after a line break
    // and after ":".
    bool atStatementStart() const
    {
        return m_out.empty() || m_out.back().kind == Tok::Newline || m_out.back().kind == Tok::Colon;
    }

    // The order of the tests matters. Numbers are tried before operators because "." may start
    // either, and the "&H" and "&O" forms before the plain "&".
    void lexToken()
    {
        const Pos pos = here();
        const QChar c = m_s[m_i];
        Token t;
        t.pos = pos;

        if (isIdentStart(c)) {
            const qsizetype b = m_i;
            while (m_i < m_n && isIdentChar(m_s[m_i]))
                ++m_i;
            t.text = m_s.mid(b, m_i - b);
            // A type character, unless "!" starts a bang member (a!b) or "&" an operator.
            if (m_i < m_n && isTypeChar(m_s[m_i])) {
                const QChar tc = m_s[m_i];
                const bool followedByName = m_i + 1 < m_n && isIdentStart(m_s[m_i + 1]);
                // "a!b" leaves the "!" for the operator Bang, "a&b" leaves the "&" for Amp, and in
                // "a#1" the "#" is not taken into the name. In other cases the character goes to
                // typeChar and stays out of text: "s$" gives text "s" with typeChar '$'.
                if (!(tc == u'!' && followedByName) && !(tc == u'&' && m_i + 1 < m_n && !isTypeEnd(m_s[m_i + 1]))
                    && !(tc == u'#' && m_i + 1 < m_n && isDigit(m_s[m_i + 1]))) {
                    t.typeChar = tc.unicode();
                    ++m_i;
                }
            }
            // A name with a type character is not looked up as a keyword, so "mod%" is an Ident
            // named "mod".
            if (!t.typeChar) {
                auto it = keywords().constFind(t.text.toLower());
                if (it != keywords().constEnd()) {
                    // In "x = 1: Rem note" the rest of the line is dropped and no token is made.
                    // Elsewhere in a statement Rem comes out as an ordinary keyword token.
                    if (*it == Kw::Rem && atStatementStart()) {
                        skipComment();
                        return;
                    }
                    t.kind = Tok::Keyword;
                    t.kw = *it;
                    push(std::move(t));
                    return;
                }
            }
            t.kind = Tok::Ident;
            push(std::move(t));
            return;
        }
        // Brackets allow names that would otherwise not lex as one: "[For]" is the Ident "For",
        // not the keyword, and "[my name]" may hold a blank.
        if (c == u'[') {
            const qsizetype e = m_s.indexOf(u']', m_i + 1);
            // The search runs over the whole string, so a "]" beyond m_n has to be refused here,
            // as is the empty name "[]".
            if (e < 0 || e >= m_n || e == m_i + 1)
                compileError(cerr::InvalidCharacter, pos);
            t.text = m_s.mid(m_i + 1, e - m_i - 1);
            if (t.text.contains(u'\n') || t.text.contains(u'\r'))
                compileError(cerr::InvalidCharacter, pos);
            m_i = e + 1;
            t.kind = Tok::Ident;
            push(std::move(t));
            return;
        }
        // ".5" is a number unless it directly follows a value: "f .5" gives f and 0.5, while "f.5"
        // gives f, Dot and 5.
        if (isDigit(c) || (c == u'.' && m_i + 1 < m_n && isDigit(m_s[m_i + 1]) && !prevIsValue())) {
            lexNumber(t);
            return;
        }
        if (c == u'&' && m_i + 2 < m_n && (m_s[m_i + 1] == u'H' || m_s[m_i + 1] == u'h' || m_s[m_i + 1] == u'O'
                                          || m_s[m_i + 1] == u'o')) {
            // Without a valid digit lexRadix leaves the cursor alone and "&" goes on as an
            // operator: "&hold" gives Amp and the name "hold".
            if (lexRadix(t))
                return;
        }
        if (c == u'"') {
            lexString(t);
            return;
        }
        if (c == u'#') {
            lexDate(t);
            return;
        }
        if (c == u':') {
            // Tested before the plain colon, or ":=" would split into Colon and Eq. With a blank
            // between the two characters it does split.
            if (m_i + 1 < m_n && m_s[m_i + 1] == u'=') {
                m_i += 2;
                t.kind = Tok::Op;
                t.op = Op::ColonEq;
                push(std::move(t));
                return;
            }
            ++m_i;
            t.kind = Tok::Colon;
            push(std::move(t));
            return;
        }
        int len = 1;
        // At the end of the text the second character is a null QChar, which matches no
        // two-character operator.
        const Op op = operatorAt(c, m_i + 1 < m_n ? m_s[m_i + 1] : QChar(), len);
        if (op == Op::None)
            compileError(cerr::InvalidCharacter, pos, QString(c));
        m_i += len;
        t.kind = Tok::Op;
        t.op = op;
        push(std::move(t));
    }

    static bool isTypeEnd(QChar next)
    {
        // "a&" stays a Long identifier when nothing name-like follows the "&".
        return !(isIdentChar(next) || next == u'"' || next == u'(' || next == u'&');
    }

    // The previous token ends a value: then "#" and "." are not literal starts.
    bool prevIsValue() const
    {
        if (m_out.empty())
            return false;
        const Token& p = m_out.back();
        // A blank separates the value from what follows, so the next "." can start a number again.
        if (m_space)
            return false;
        return p.kind == Tok::Ident || p.kind == Tok::Number || p.kind == Tok::String || p.kind == Tok::Date
            || (p.kind == Tok::Op && p.op == Op::RParen);
    }

    void lexNumber(Token& t)
    {
        const qsizetype b = m_i;
        bool real = false;
        while (m_i < m_n && isDigit(m_s[m_i]))
            ++m_i;
        // "1." and "1.5" are real numbers, but in "1.x" the dot is left over and becomes the Dot
        // operator.
        if (m_i < m_n && m_s[m_i] == u'.' && (m_i + 1 >= m_n || isDigit(m_s[m_i + 1]) || !isIdentStart(m_s[m_i + 1]))) {
            real = true;
            ++m_i;
            while (m_i < m_n && isDigit(m_s[m_i]))
                ++m_i;
        }
        if (m_i < m_n && (m_s[m_i] == u'e' || m_s[m_i] == u'E' || m_s[m_i] == u'd' || m_s[m_i] == u'D')) {
            qsizetype j = m_i + 1;
            if (j < m_n && (m_s[j] == u'+' || m_s[j] == u'-'))
                ++j;
            // The exponent is taken only when a digit follows the letter and its optional sign. In
            // "1e" the letter stays unread and is reported below.
            if (j < m_n && isDigit(m_s[j])) {
                real = true;
                m_i = j;
                while (m_i < m_n && isDigit(m_s[m_i]))
                    ++m_i;
            }
        }
        QString digits = m_s.mid(b, m_i - b);
        digits.replace(u'd', u'e').replace(u'D', u'e');
        char16_t suffix = 0;
        // A type character with a name character after it is left as an operator: "10&x" gives 10,
        // Amp and x. "$" is not a number suffix.
        if (m_i < m_n && isTypeChar(m_s[m_i]) && m_s[m_i] != u'$'
            && !(m_i + 1 < m_n && isIdentChar(m_s[m_i + 1]))) {
            suffix = m_s[m_i].unicode();
            ++m_i;
        }
        // "12abc" is an error at the "a", not a number followed by a name.
        if (m_i < m_n && isIdentStart(m_s[m_i]))
            compileError(cerr::ExpectedEndOfStatement, here());
        bool ok = false;
        const double d = digits.toDouble(&ok);
        if (!ok || !std::isfinite(d))
            compileError(cerr::InvalidNumber, t.pos);
        // The conversions may throw Error; it is turned into a compile error at the start of the
        // number, so callers see one kind of failure.
        try {
            switch (suffix) {
            case u'%': t.value = Variant::fromInteger(Variant(d).toInteger()); break;
            case u'&': t.value = Variant(int(Variant(d).toLong())); break;
            case u'!': t.value = Variant::fromSingle(Variant(d).toSingle()); break;
            case u'#': t.value = Variant(d); break;
            // Currency is converted from the digit text rather than from the double d.
            case u'@': t.value = Variant(Variant(digits).toCurrency()); break;
            default:
                // With no suffix, the size picks the type: 32767 is an Integer, 32768 an int and
                // 2147483648 a double, while 1.0 stays a double because of its point. No lower
                // bound is needed, since a minus sign is a separate token.
                if (!real && d <= 32767)
                    t.value = Variant::fromInteger(int16_t(d));
                else if (!real && d <= 2147483647.0)
                    t.value = Variant(int(d));
                else
                    t.value = Variant(d);
            }
        } catch (const Error&) {
            compileError(cerr::InvalidNumber, t.pos);
        }
        t.typeChar = suffix;
        t.kind = Tok::Number;
        push(std::move(t));
    }

    // Returns false with the cursor and the token untouched when no digit follows the prefix, so
    // the caller can still read "&" as an operator.
    bool lexRadix(Token& t)
    {
        const bool hex = m_s[m_i + 1] == u'H' || m_s[m_i + 1] == u'h';
        qsizetype j = m_i + 2;
        uint64_t v = 0;
        int digits = 0;
        while (j < m_n) {
            const QChar c = m_s[j];
            int d = -1;
            if (isDigit(c))
                d = c.unicode() - u'0';
            else if (hex && c.toLower() >= u'a' && c.toLower() <= u'f')
                d = c.toLower().unicode() - u'a' + 10;
            // A digit too large for the base ends the number: "&O18" gives 1, and the 8 is read as
            // a number of its own.
            if (d < 0 || d >= (hex ? 16 : 8))
                break;
            v = v * (hex ? 16 : 8) + uint64_t(d);
            // Checked at every digit, so v is at most 0xFFFFFFFF before each multiplication and
            // cannot overflow 64 bits. Leading zeros do no harm.
            if (v > 0xFFFFFFFFull)
                compileError(cerr::InvalidNumber, t.pos);
            ++digits;
            ++j;
        }
        if (digits == 0)
            return false;
        m_i = j;
        char16_t suffix = 0;
        if (m_i < m_n && (m_s[m_i] == u'&' || m_s[m_i] == u'%')) {
            suffix = m_s[m_i].unicode();
            ++m_i;
        }
        // The bits are kept and read as signed, so the width decides the value: &HFFFF is -1 as an
        // Integer, while &HFFFF& is 65535. &HFFFFFFFF is -1 as an int.
        if (suffix != u'&' && v <= 0xFFFF)
            t.value = Variant::fromInteger(int16_t(uint16_t(v)));
        else
            t.value = Variant(int(int32_t(uint32_t(v))));
        t.kind = Tok::Number;
        push(std::move(t));
        return true;
    }

    void lexString(Token& t)
    {
        QString out;
        ++m_i;
        for (;;) {
            // Tested before every read, so a string cannot run over a line break; the error points
            // at the opening quote.
            if (m_i >= m_n || m_s[m_i] == u'\r' || m_s[m_i] == u'\n')
                compileError(cerr::UnterminatedString, t.pos);
            const QChar c = m_s[m_i++];
            if (c == u'"') {
                // A doubled quote stands for one quote in the text, and a single one ends the
                // string: "a""b" holds a"b. In an empty string the first quote read is the closing
                // one.
                if (m_i < m_n && m_s[m_i] == u'"') {
                    out += u'"';
                    ++m_i;
                    continue;
                }
                break;
            }
            out += c;
        }
        t.kind = Tok::String;
        t.text = std::move(out);
        // Built from t.text, because out has been moved from by now.
        t.value = Variant(t.text);
        push(std::move(t));
    }

    void lexDate(Token& t)
    {
        const qsizetype b = m_i + 1;
        qsizetype e = b;
        while (e < m_n && m_s[e] != u'#' && m_s[e] != u'\r' && m_s[e] != u'\n')
            ++e;
        // The closing "#" must stand on the same line.
        if (e >= m_n || m_s[e] != u'#')
            compileError(cerr::InvalidDate, t.pos);
        const QString body = m_s.mid(b, e - b).trimmed();
        try {
            bool numeric = !body.isEmpty();
            for (QChar ch : body)
                numeric = numeric && (isDigit(ch) || ch == u'.');
            // A body of digits and dots alone, such as #1.5#, is refused before toDate() could
            // take it. An empty body does not count as numeric and is left to the conversion.
            if (numeric)
                compileError(cerr::InvalidDate, t.pos);
            t.value = Variant::fromDate(Variant(body).toDate());
        } catch (const Error&) {
            compileError(cerr::InvalidDate, t.pos);
        }
        m_i = e + 1;
        t.kind = Tok::Date;
        push(std::move(t));
    }

    // A reference, not a copy, so the text must outlive the lexer.
    const QString& m_s;
    // End of the readable text, which may lie before the end of m_s.
    qsizetype m_n = 0;
    qsizetype m_i = 0;
    qsizetype m_lineBegin = 0;
    int m_line = 1;
    bool m_space = false;
    bool m_lineStart = true;
    std::vector<Token> m_out;
};

}  // namespace lexer_impl

std::vector<Token> tokenize(const QString& text)
{
    // The lexer is a temporary that lives until run() has returned, and text outlives it. The
    // tokens are moved out of it.
    return lexer_impl::Lexer(text).run();
}

QStringList Engine::keywords()
{
    // The qualified name is needed: inside this member a plain keywords() would find the member
    // itself.
    QStringList names = lexer_impl::keywords().keys();
    // QHash returns its keys in no fixed order, so sorting makes the list the same on each call.
    // The names come out in lower case.
    names.sort();
    return names;
}

}  // namespace qel::basic
