// The lexer: blanks and T-SQL comments, names (bracketed, quoted), strings,
// numbers, Jet's #date# literals and the symbols.
#include "components/sql/lexer.h"

#include "platform/error.h"

#include <array>
#include <cmath>
#include <limits>

namespace qel::sql::detail {

namespace {

// Reserved words (compared without regard to case).
struct KeywordEntry {
    const char* name;
    Kw kw;
};
// A word added here must be upper-case ASCII letters, eight at most: packedWord has room for eight
// bytes, and keywordOf gives up on a longer word without looking.
constexpr KeywordEntry kKeywords[] = {
    {"ALL", Kw::All},         {"ALTER", Kw::Alter},   {"AND", Kw::And},       {"AS", Kw::As},
    {"ASC", Kw::Asc},         {"BETWEEN", Kw::Between}, {"BY", Kw::By},       {"CASE", Kw::Case},
    {"CREATE", Kw::Create},   {"CROSS", Kw::Cross},   {"DELETE", Kw::Delete}, {"DESC", Kw::Desc},
    {"DISTINCT", Kw::Distinct}, {"DROP", Kw::Drop},   {"ELSE", Kw::Else},     {"END", Kw::End},
    {"EXCL", Kw::Excl},       {"EXISTS", Kw::Exists}, {"FALSE", Kw::False},   {"FROM", Kw::From},
    {"FULL", Kw::Full},       {"GROUP", Kw::Group},   {"HAVING", Kw::Having}, {"IN", Kw::In},
    {"INNER", Kw::Inner},     {"INSERT", Kw::Insert}, {"INTO", Kw::Into},     {"IS", Kw::Is},
    {"JOIN", Kw::Join},       {"LEFT", Kw::Left},     {"LIKE", Kw::Like},     {"MOD", Kw::Mod},
    {"NOT", Kw::Not},         {"NULL", Kw::Null},     {"ON", Kw::On},         {"OR", Kw::Or},
    {"ORDER", Kw::Order},     {"OUTER", Kw::Outer},   {"RIGHT", Kw::Right},   {"SELECT", Kw::Select},
    {"SET", Kw::Set},         {"THEN", Kw::Then},     {"TOP", Kw::Top},       {"TRUE", Kw::True},
    {"UNION", Kw::Union},     {"UPDATE", Kw::Update}, {"VALUES", Kw::Values}, {"WHEN", Kw::When},
    {"WHERE", Kw::Where},     {"WITH", Kw::With},     {"XOR", Kw::Xor},
};

// A word of at most eight ASCII letters, in upper case, as one number.
constexpr uint64_t packedWord(const char* w)
{
    // The first letter goes to the highest byte. "AS" puts 0x41 into bits 56 to 63 and 0x53 into
    // bits 48 to 55 and leaves the rest 0, so words of different length cannot share a key.
    uint64_t key = 0;
    int n = 0;
    for (; w[n]; ++n)
        key |= uint64_t(uint8_t(w[n])) << (56 - 8 * n);
    return key;
}

struct PackedKeyword {
    uint64_t key;   // 0: an empty slot
    Kw kw;
};

// The reserved words by their packed key, open addressing: one or two
// probes find a word or tell it is none.
constexpr std::size_t kKeywordSlots = 128;

// The multiplication spreads the letters over the high bits and the shift by 57 keeps the top
// seven of the 64, so a slot lies in 0 to 127. The shift and kKeywordSlots have to change
// together.
constexpr std::size_t keywordSlot(uint64_t key)
{
    return std::size_t((key * 0x9E3779B97F4A7C15ull) >> 57);
}

// Filled at compile time. A word whose slot is taken goes to the next free one, wrapping from 127
// to 0. keywordOf walks the same way, so both loops must keep the same step.
constexpr auto kKeywordTable = [] {
    std::array<PackedKeyword, kKeywordSlots> table{};
    for (const KeywordEntry& k : kKeywords) {
        const uint64_t key = packedWord(k.name);
        std::size_t i = keywordSlot(key);
        while (table[i].key != 0)
            i = (i + 1) % kKeywordSlots;
        table[i] = {key, k.kw};
    }
    return table;
}();

// The 51 words leave free slots among the 128, and a free slot is what ends the probing here and
// in keywordOf. In a full table the search for an unknown word would not end.
static_assert(std::size(kKeywords) * 2 <= kKeywordSlots, "the keyword table stays sparse");

// Packs the word just as packedWord does, raising a to z to upper case on the way, so that a probe
// compares one number and not a string. A digit, an underscore or a non-ASCII letter ends it at
// once, since no reserved word has one.
Kw keywordOf(QStringView word)
{
    if (word.size() > 8)
        return Kw::None;
    uint64_t key = 0;
    for (qsizetype n = 0; n < word.size(); ++n) {
        char16_t c = word[n].unicode();
        if (c >= u'a' && c <= u'z')
            c = char16_t(c - (u'a' - u'A'));
        else if (c < u'A' || c > u'Z')
            return Kw::None;
        key |= uint64_t(c) << (56 - 8 * n);
    }
    // An empty slot proves the word absent, because the table was filled by the same walk and
    // nothing is taken out of it.
    for (std::size_t i = keywordSlot(key); kKeywordTable[i].key != 0; i = (i + 1) % kKeywordSlots)
        if (kKeywordTable[i].key == key)
            return kKeywordTable[i].kw;
    return Kw::None;
}

// What an ASCII character can be in a text: bits of kStart, kPart, kBlank.
enum : uint8_t { kStart = 1, kPart = 2, kBlank = 4 };

// Settles the ASCII characters with one array read; the three tests below ask Qt's Unicode classes
// from code 128 on.
constexpr auto kAsciiClass = [] {
    std::array<uint8_t, 128> c{};
    for (int i = 'a'; i <= 'z'; ++i)
        c[std::size_t(i)] = c[std::size_t(i - 'a' + 'A')] = kStart | kPart;
    for (int i = '0'; i <= '9'; ++i)
        c[std::size_t(i)] = kPart;
    c['_'] = kStart | kPart;
    c[' '] = kBlank;
    // Tab, line feed, vertical tab, form feed and carriage return have the consecutive codes 9 to
    // 13.
    for (int i = '\t'; i <= '\r'; ++i)
        c[std::size_t(i)] = kBlank;
    return c;
}();

bool isIdentStart(QChar c)
{
    const char16_t u = c.unicode();
    return u < 128 ? (kAsciiClass[u] & kStart) != 0 : c.isLetter();
}

bool isIdentPart(QChar c)
{
    const char16_t u = c.unicode();
    return u < 128 ? (kAsciiClass[u] & kPart) != 0 : c.isLetterOrNumber();
}

bool isBlank(QChar c)
{
    const char16_t u = c.unicode();
    return u < 128 ? (kAsciiClass[u] & kBlank) != 0 : c.isSpace();
}

// One pass over the text with m_i as the reading position: the lexing methods start at a token's
// first character and leave m_i just behind its last. The text is held by reference and must
// outlive this object as well as the tokens, whose words are views into it.
class Lexer {
public:
    Lexer(const QString& text, Dialect dialect)
        : m_text(text), m_data(text.constData()), m_size(int(text.size())), m_dialect(dialect)
    {
    }

    // Blanks are skipped before a token is made, so a text of nothing but blanks still gives one
    // End token, placed at the end of the text.
    void run(std::vector<Token>& out)
    {
        out.clear();
        for (;;) {
            skipBlanks();
            // The reference stays valid through lexOne, which adds nothing to the vector.
            Token& t = out.emplace_back();
            t.pos = m_i;
            if (m_i >= m_size) {
                t.kind = Tok::End;
                return;
            }
            lexOne(t);
            t.len = m_i - t.pos;
        }
    }

private:
    // Past the end this reads as NUL, which equals none of the characters it is compared with, so
    // a look-ahead needs no bounds test of its own.
    QChar at(int i) const { return i < m_size ? m_data[i] : QChar(); }

    void skipBlanks()
    {
        while (m_i < m_size) {
            const QChar c = m_data[m_i];
            // Comments are skipped for T-SQL alone. In Jet the text 5--3 has to stay a 5, two
            // minus signs and a 3, which the parser then reads as 5 minus -3.
            if (isBlank(c)) {
                ++m_i;
            } else if (m_dialect == Dialect::TSql && c == u'-' && at(m_i + 1) == u'-') {
                while (m_i < m_size && m_data[m_i] != u'\n')
                    ++m_i;
            } else if (m_dialect == Dialect::TSql && c == u'/' && at(m_i + 1) == u'*') {
                const int start = m_i;
                const int end = m_text.indexOf(QStringLiteral("*/"), m_i + 2);
                if (end < 0)
                    syntaxError(m_text, start, QStringLiteral("Unterminated comment"));
                m_i = end + 2;
            } else {
                break;
            }
        }
    }

    // A quoted run closed by `close`, where a doubled close stands for itself:
    // its inside becomes the token's word. Names never hold a NUL: the
    // emitted text must not end early.
    void quoted(Token& t, char16_t close, const char* what)
    {
        // The closing character tells a string from a name: an apostrophe makes a string in both
        // dialects, a double quote in Jet only.
        const bool name = close != u'\'' && !(close == u'"' && m_dialect == Dialect::Jet);
        const int start = m_i;
        ++m_i;
        t.close = close;
        for (;;) {
            if (m_i >= m_size)
                syntaxError(m_text, start, QStringLiteral("Unterminated %1").arg(QLatin1String(what)));
            const char16_t c = m_data[m_i].unicode();
            if (c == close) {
                // In 'it''s' the two inner apostrophes are stepped over together and the flag is
                // set. The word remains it''s, and Token::text turns it into it's when asked.
                if (at(m_i + 1) == close) {
                    t.escaped = true;
                    m_i += 2;
                    continue;
                }
                t.word = QStringView(m_text).mid(start + 1, m_i - start - 1);
                ++m_i;
                return;
            }
            if (name && c == 0)
                syntaxError(m_text, m_i, QStringLiteral("Invalid character in a name"));
            ++m_i;
        }
    }

    void lexOne(Token& t)
    {
        const QChar c = m_data[m_i];
        // The N prefix of a string is tested before names; otherwise N would become an identifier
        // and the string a token of its own. The token's position stays at the N.
        if ((c == u'N' || c == u'n') && at(m_i + 1) == u'\'') {
            ++m_i;
            t.kind = Tok::String;
            quoted(t, u'\'', "string");
            return;
        }
        if (isIdentStart(c)) {
            const int start = m_i;
            while (m_i < m_size && isIdentPart(m_data[m_i]))
                ++m_i;
            t.word = QStringView(m_text).mid(start, m_i - start);
            t.kw = keywordOf(t.word);
            t.kind = t.kw == Kw::None ? Tok::Ident : Tok::Keyword;
            return;
        }
        if (c.isDigit() || (c == u'.' && at(m_i + 1).isDigit())) {
            lexNumber(t);
            return;
        }
        if (lexQuoted(t, c))
            return;
        lexSymbol(t, c);
    }

    // A string, a quoted or bracketed name, or a #date#; false for any
    // other character.
    bool lexQuoted(Token& t, QChar c)
    {
        switch (c.unicode()) {
        case u'\'':
            t.kind = Tok::String;
            quoted(t, u'\'', "string");
            return true;
        case u'"':
            if (m_dialect == Dialect::Jet) {
                t.kind = Tok::String;
                quoted(t, u'"', "string");
            } else {
                quotedName(t, u'"');
            }
            return true;
        case u'[':
            quotedName(t, u']');
            return true;
        case u'`':
            quotedName(t, u'`');
            return true;
        case u'#':
            lexDate(t);
            return true;
        default: return false;
        }
    }

    // A name in quotes, brackets or backticks.
    void quotedName(Token& t, QChar close)
    {
        t.kind = Tok::Ident;
        t.quoted = true;
        quoted(t, close.unicode(), "identifier");
        // An empty string is a valid value but an empty name is not, so the test stands here and
        // not in quoted.
        if (t.word.isEmpty())
            syntaxError(m_text, t.pos, QStringLiteral("Empty identifier"));
    }

    void lexSymbol(Token& t, QChar c)
    {
        t.kind = Tok::Sym;
        // One character of look-ahead is enough for <>, <=, >= and !=. A lone ! is no symbol and
        // falls through to the error.
        const QChar n = at(m_i + 1);
        int width = 1;
        switch (c.unicode()) {
        case u'(': t.sym = Sym::LParen; break;
        case u')': t.sym = Sym::RParen; break;
        case u',': t.sym = Sym::Comma; break;
        case u'.': t.sym = Sym::Dot; break;
        case u';': t.sym = Sym::Semicolon; break;
        case u'=': t.sym = Sym::Eq; break;
        case u'+': t.sym = Sym::Plus; break;
        case u'-': t.sym = Sym::Minus; break;
        case u'*': t.sym = Sym::Star; break;
        case u'/': t.sym = Sym::Slash; break;
        case u'\\': t.sym = Sym::Backslash; break;
        case u'&': t.sym = Sym::Amp; break;
        case u'%': t.sym = Sym::Percent; break;
        case u'^': t.sym = Sym::Caret; break;
        case u'<':
            if (n == u'>') {
                t.sym = Sym::Ne;
                width = 2;
            } else if (n == u'=') {
                t.sym = Sym::Le;
                width = 2;
            } else {
                t.sym = Sym::Lt;
            }
            break;
        case u'>':
            if (n == u'=') {
                t.sym = Sym::Ge;
                width = 2;
            } else {
                t.sym = Sym::Gt;
            }
            break;
        case u'!':
            if (n == u'=') {
                t.sym = Sym::Ne;
                width = 2;
                break;
            }
            [[fallthrough]];
        default:
            syntaxError(m_text, m_i, QStringLiteral("Unexpected character"));
        }
        m_i += width;
    }

    void lexNumber(Token& t)
    {
        const int start = m_i;
        bool real = false;
        while (m_i < m_size && m_data[m_i].isDigit())
            ++m_i;
        if (at(m_i) == u'.') {
            real = true;
            ++m_i;
            while (m_i < m_size && m_data[m_i].isDigit())
                ++m_i;
        }
        // The e belongs to the number only when a digit follows, directly or behind a sign: 1e5
        // and 1e-5 are one token, while 1em is the number 1 and then the name em.
        if ((at(m_i) == u'e' || at(m_i) == u'E')
            && (at(m_i + 1).isDigit() || ((at(m_i + 1) == u'+' || at(m_i + 1) == u'-') && at(m_i + 2).isDigit()))) {
            real = true;
            // Takes the e together with the digit or sign behind it; the loop reads the digits
            // that remain.
            m_i += 2;
            while (m_i < m_size && m_data[m_i].isDigit())
                ++m_i;
        }
        const QStringView digits = QStringView(m_text).mid(start, m_i - start);
        t.kind = Tok::Number;
        t.word = digits;
        bool ok = false;
        // Whole means written without point or exponent and within 32 bits: 2147483647 is whole,
        // 2147483648 and 1.0 become doubles. A number too long for 64 bits clears ok and goes the
        // way of the doubles too.
        if (!real) {
            const qlonglong v = digits.toLongLong(&ok);
            if (ok && v <= std::numeric_limits<int32_t>::max()) {
                t.whole = true;
                t.number = double(v);
                return;
            }
        }
        const double d = digits.toDouble(&ok);
        if (!ok || !std::isfinite(d))
            syntaxError(m_text, start, QStringLiteral("Invalid number"));
        t.number = d;
    }

    void lexDate(Token& t)
    {
        const int start = m_i;
        const int end = m_text.indexOf(u'#', m_i + 1);
        if (end < 0)
            syntaxError(m_text, start, QStringLiteral("Unterminated date literal"));
        const QStringView inner = QStringView(m_text).mid(m_i + 1, end - m_i - 1).trimmed();
        m_i = end + 1;
        bool hasSeparator = false;
        // Besides the separators, digits, blanks, the letters of AM and PM and a T may occur. At
        // least one separator is required, so #2024# is refused before a conversion is tried.
        for (QChar c : inner) {
            if (c == u'/' || c == u'-' || c == u'.' || c == u':')
                hasSeparator = true;
            else if (!(c.isDigit() || c == u' ' || c == u'A' || c == u'a' || c == u'P' || c == u'p' || c == u'M'
                       || c == u'm' || c == u'T'))
                syntaxError(m_text, start, QStringLiteral("Invalid date literal"));
        }
        if (!hasSeparator || inner.size() > 40)
            syntaxError(m_text, start, QStringLiteral("Invalid date literal"));
        // An error of the conversion is replaced by a syntax error, which carries the position of
        // the literal in the text.
        try {
            t.number = Variant(inner.toString()).toDate();
        } catch (const qel::Error&) {
            syntaxError(m_text, start, QStringLiteral("Invalid date literal"));
        }
        t.kind = Tok::Date;
        t.word = inner;
    }

    const QString& m_text;
    const QChar* m_data;   // the text's characters and their number, kept at hand
    int m_size;
    Dialect m_dialect;
    int m_i = 0;
};

}  // namespace

QString Token::text() const
{
    if (!escaped)
        return word.toString();
    QString out;
    out.reserve(word.size());
    // A close found inside the word is the first of a doubled pair, since a single one would have
    // ended the token. With ] as the close, a]]b gives a]b.
    for (qsizetype i = 0; i < word.size(); ++i) {
        out += word[i];
        if (word[i] == QChar(close))
            ++i;   // a doubled close stands for one
    }
    return out;
}

// To be asked of a Number or a Date. A whole number becomes an integer value and another number a
// double, so 5 and 5.0 reach the tree with different types.
Variant Token::value() const
{
    if (kind == Tok::Date)
        return Variant::fromDate(number);
    return whole ? Variant(int(number)) : Variant(number);
}

void lex(const QString& text, Dialect dialect, std::vector<Token>& tokens)
{
    Lexer(text, dialect).run(tokens);
}


// Does not return. Positions count from 0 here and from 1 in the message. A position at or past
// the end leaves the excerpt empty and selects the wording for the end of the text.
void syntaxError(const QString& text, int pos, const QString& message)
{
    QString token;
    if (pos >= 0 && pos < text.size()) {
        token = text.mid(pos, 20);
        // Starts at the second character, so the excerpt keeps at least the one at the position
        // itself, even if that is a blank.
        for (int i = 1; i < token.size(); ++i)
            if (token.at(i).isSpace()) {
                token.truncate(i);
                break;
            }
    }
    const QString description = token.isEmpty()
        ? QStringLiteral("%1 at the end of the text (position %2)").arg(message).arg(pos + 1)
        : QStringLiteral("%1 at position %2, near \"%3\"").arg(message).arg(pos + 1).arg(token);
    throw qel::Error(err::Syntax, QStringLiteral("qel::sql"), description);
}

}  // namespace qel::sql::detail
