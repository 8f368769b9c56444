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

struct Token {
    Tok kind = Tok::End;
    Kw kw = Kw::None;
    Sym sym = Sym::None;
    bool quoted = false;   // a bracketed or quoted identifier
    int pos = 0;           // 0-based offset
    int len = 0;
    QString text;          // identifier name or string value
    Variant value;         // number or date
};

// The tokens of a text, the last one Tok::End. Raises err::Syntax for an
// unterminated string, name, comment or date and for characters no token
// starts with.
std::vector<Token> lex(const QString& text, Dialect dialect);

}  // namespace qel::sql::detail
