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

// A token. A plain name, keyword or number is a view of the lexed text (no
// copy per token), so the tokens live no longer than that text; a string, a
// quoted name and a date keep their value in `text`.
struct Token {
    Tok kind = Tok::End;
    Kw kw = Kw::None;
    Sym sym = Sym::None;
    bool quoted = false;   // a bracketed or quoted identifier
    int pos = 0;           // 0-based offset
    int len = 0;
    QStringView word;      // a plain name, keyword or number as written
    QString text;          // a string's value, a quoted name, a date's inner text
    Variant value;         // number or date

    // The name, string or word the token stands for.
    QStringView spelling() const { return kind == Tok::String || kind == Tok::Date || quoted ? QStringView(text) : word; }
    QString name() const { return spelling().toString(); }
};

// The tokens of a text into `tokens` (its capacity is reused), the last one
// Tok::End. Raises err::Syntax for an unterminated string, name, comment or
// date and for characters no token starts with.
void lex(const QString& text, Dialect dialect, std::vector<Token>& tokens);

}  // namespace qel::sql::detail
