// The lexer of the translator (internal): the tokens of a Jet or T-SQL text.
#pragma once

#include "components/sql/ast.h"

#include <vector>

namespace qel::sql::detail {

enum class Tok : uint8_t { End, Ident, Keyword, String, Number, Date, Sym };

enum class Kw : uint8_t {
    None,
    All,
    Alter,
    And,
    As,
    Asc,
    Between,
    By,
    Case,
    Create,
    Cross,
    Delete,
    Desc,
    Distinct,
    Drop,
    Else,
    End,
    Excl,
    Exists,
    False,
    From,
    Full,
    Group,
    Having,
    In,
    Inner,
    Insert,
    Into,
    Is,
    Join,
    Left,
    Like,
    Mod,
    Not,
    Null,
    On,
    Or,
    Order,
    Outer,
    Right,
    Select,
    Set,
    Then,
    Top,
    True,
    Union,
    Update,
    Values,
    When,
    Where,
    With,
    Xor,
};

enum class Sym : uint8_t {
    None,
    LParen,
    RParen,
    Comma,
    Dot,
    Semicolon,
    Eq,
    Ne,
    Lt,
    Le,
    Gt,
    Ge,
    Plus,
    Minus,
    Star,
    Slash,
    Backslash,
    Amp,
    Percent,
    Caret,
};

// A token: a view of the lexed text (nothing copied or owned, so a token
// lives no longer than that text), its value made when the parser takes it.
struct Token {
    Tok kind = Tok::End;
    Kw kw = Kw::None;
    Sym sym = Sym::None;
    bool quoted = false;    // a bracketed or quoted identifier
    bool escaped = false;   // String, quoted name: `word` holds doubled closes
    bool whole = false;     // Number: a whole number of 32 bits
    char16_t close = 0;     // String, quoted name: the closing character
    int pos = 0;            // 0-based offset
    int len = 0;
    // A name, keyword or number as written; the inside of a string or a
    // quoted name (doubled closes as written); a date's inner text.
    QStringView word;
    double number = 0;      // Number: its value; Date: the day number

    // The word as written, for comparing with a plain word (a doubled
    // close never matches one).
    QStringView spelling() const { return word; }
    // A name's or string's value.
    QString text() const;
    QString name() const { return text(); }
    // A Number's or Date's value.
    Variant value() const;
};

// The tokens of a text into `tokens` (its capacity is reused), the last one
// Tok::End. Raises err::Syntax for an unterminated string, name, comment or
// date and for characters no token starts with.
void lex(const QString& text, Dialect dialect, std::vector<Token>& tokens);

}  // namespace qel::sql::detail
