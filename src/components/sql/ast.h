// The syntax tree of the translator (internal). Every node keeps the position
// of its first token for messages; the analysis fills the value types and the
// resolved names in a copy of the tree before it is emitted.
#pragma once

#include "components/sql/sql.h"

#include <memory>
#include <vector>

namespace qel::sql::detail {

struct Select;
struct Expr;
struct TableRef;
using ExprPtr = std::unique_ptr<Expr>;
using SelectPtr = std::unique_ptr<Select>;
using TableRefPtr = std::unique_ptr<TableRef>;

enum class ExprKind : uint8_t {
    Literal,    // value (Null included)
    Column,     // parts: [qualifier...,] name
    Star,       // parts: [qualifier]; only in select lists and Count(*)
    Unary,      // op, args[0]
    Binary,     // op, args[0], args[1]; AND, OR, & and + keep a chain as one node:
                // args[0] op args[1] op args[2] ..., taken from the left
    IsNull,     // args[0], negated
    Between,    // args[0..2], negated
    InList,     // args[0] IN (args[1..]), negated
    InSelect,   // args[0] IN (sub), negated
    Exists,     // sub
    Subquery,   // scalar (sub)
    Call,       // fn(args), distinct for aggregates, interval for the date functions
    Case,       // args: [operand or null] then when/then pairs, then else (or null)
    Cast,       // args[0] to castType; value: the CONVERT style (Empty: none)
};

enum class Op : uint8_t {
    Neg,
    Plus,
    Not,
    Excl,   // the data server's EXCL term: NOT, with Null counting as not satisfied
    Number, // a Yes/No value where a number is wanted: True is -1 in Jet text, 1 for a T-SQL bit (analysis)
    Add,
    Sub,
    Mul,
    Div,
    IntDiv,
    Mod,
    Concat,   // & (Null counts as "")
    Eq,
    Ne,
    Lt,
    Le,
    Gt,
    Ge,
    And,
    Or,
    Xor,
    Like,
    NotLike,
};

enum class Fn : uint8_t {
    IIf,
    Nz,
    IsNullFn,   // one-argument IsNull: Boolean
    Coalesce,   // ISNULL(a, b), COALESCE(...)
    CStr,
    CLng,
    CInt,
    CDbl,
    CCur,
    CDate,
    CBool,
    Format,
    Year,
    Month,
    Day,
    Hour,
    Minute,
    Second,
    Weekday,
    DatePart,
    DateAdd,
    DateDiff,
    DateSerial,
    DateValue,   // the date alone (midnight); also CAST(x AS date)
    TimeValue,   // the time of day alone (on day zero); also CAST(x AS time)
    EOMonth,     // T-SQL EOMONTH(date [, months]): the last day of the month
    Now,
    Date,
    Left,
    Right,
    Mid,
    Len,      // Jet Len: every character
    LenTrim,  // T-SQL LEN: without trailing blanks
    InStr,    // (start, text, search): case-insensitive
    UCase,
    LCase,
    Trim,
    LTrim,
    RTrim,
    Replace,
    Val,
    Abs,
    Int,
    Fix,
    Round,      // Jet Round: half to even
    RoundAway,  // T-SQL ROUND: half away from zero
    IsNumeric,  // Jet: Boolean; T-SQL ISNUMERIC: 1/0 (intResult)
    Count,
    Sum,
    Avg,
    Min,
    Max,
};

// Date intervals of DatePart, DateAdd and DateDiff.
enum class Interval : uint8_t { None, Year, Quarter, Month, DayOfYear, Day, Weekday, Week, Hour, Minute, Second };

struct Expr {
    ExprKind kind = ExprKind::Literal;
    Op op = Op::Add;
    Fn fn = Fn::IIf;
    Interval interval = Interval::None;
    bool negated = false;
    bool distinct = false;
    bool intResult = false;   // ISNUMERIC of T-SQL: 1/0 instead of a Boolean
    bool tsql = false;        // written in T-SQL: "/" of two whole numbers divides whole, LIKE has no "#"
    int pos = 0;
    Variant value;             // Literal
    QStringList parts;         // Column, Star
    std::vector<ExprPtr> args;
    SelectPtr sub;
    ColumnType castType;

    // Filled by the analysis.
    ValueType type = ValueType::Unknown;
    bool plainColumn = false;  // a column of a source (its collation and citext type apply)
    bool neverNull = false;    // a column of a table that holds no Null, on a side of every join that has a row
    bool nullLiteral = false;  // the literal Null (no type of its own)
    int slot = -1;             // ORDER BY: the select item it names; evaluator: the field index

    ExprPtr clone() const;

    // Trees come and go one text at a time: a freed node's memory is kept
    // for the thread's next node (up to a bound) instead of going back to
    // the allocator each time.
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size) noexcept;
};

struct SelectItem {
    ExprPtr expr;
    QString alias;
};

enum class JoinType : uint8_t { Inner, Left, Right, Full, Cross };

struct TableRef {
    enum Kind : uint8_t { Table, Derived, Join } kind = Table;
    int pos = 0;
    QStringList name;   // Table: the table (a schema dbo before it is dropped when parsed)
    QString alias;
    SelectPtr derived;
    JoinType join = JoinType::Inner;
    TableRefPtr left;
    TableRefPtr right;
    ExprPtr on;

    QString canonical;   // Table: the catalogue's spelling (analysis)

    TableRefPtr clone() const;
    // The name by which columns qualify this source.
    QString exposedName() const { return alias.isEmpty() ? (name.isEmpty() ? QString() : name.last()) : alias; }
};

struct OrderItem {
    ExprPtr expr;
    bool desc = false;
    OrderItem clone() const { return OrderItem{expr ? expr->clone() : nullptr, desc}; }
};

enum class SetOp : uint8_t { Union, UnionAll };

struct Select {
    int pos = 0;
    bool distinct = false;
    int64_t top = -1;   // TOP n, -1 for none
    bool withTies = false;   // TOP n gives the rows that tie with the n-th too (Jet always, T-SQL WITH TIES)
    std::vector<SelectItem> items;
    std::vector<TableRefPtr> from;   // comma list
    ExprPtr where;
    std::vector<ExprPtr> groupBy;
    ExprPtr having;
    // A compound: this select followed by further members.
    std::vector<std::pair<SetOp, SelectPtr>> compound;
    std::vector<OrderItem> orderBy;   // of the whole compound

    SelectPtr clone() const;
};

struct Assignment {
    ExprPtr column;   // a Column expression
    ExprPtr value;
};

struct ColumnDef {
    int pos = 0;
    QString name;
    ColumnType type;
    bool notNull = false;
    bool explicitNull = false;
    bool primaryKey = false;
    bool unique = false;
    ExprPtr defaultValue;   // a literal
};

struct IndexColumn {
    QString name;
    bool desc = false;
};

struct StatementNode {
    StatementKind kind = StatementKind::Select;
    Dialect dialect = Dialect::Jet;
    int pos = 0;

    SelectPtr select;   // Select, SelectInto (with into), Insert source

    // INSERT, UPDATE, DELETE, DDL: the table; DML may give it an alias.
    QStringList table;
    QString alias;
    int tablePos = 0;

    // SELECT INTO
    QStringList into;

    // INSERT
    QStringList insertColumns;
    std::vector<std::vector<ExprPtr>> rows;

    // UPDATE, DELETE: further sources (the joins of Jet and the FROM of T-SQL
    // with the target taken out) and the condition, join conditions included.
    std::vector<TableRefPtr> from;
    std::vector<Assignment> sets;
    ExprPtr where;

    // CREATE TABLE, ALTER TABLE ADD / ALTER COLUMN
    std::vector<ColumnDef> columns;
    QStringList primaryKey;
    // ALTER TABLE
    enum class AlterAction : uint8_t { Add, AlterColumn, DropColumn } alter = AlterAction::Add;
    QStringList dropColumns;
    // CREATE INDEX / DROP INDEX
    QString indexName;
    bool unique = false;
    std::vector<IndexColumn> indexColumns;

    std::shared_ptr<StatementNode> clone() const;
};

// Raises err::Syntax with the position (1-based) and the token text.
[[noreturn]] void syntaxError(const QString& text, int pos, const QString& message);

// Parsing entry points (parser.cpp).
std::shared_ptr<StatementNode> parseStatement(const QString& text, Dialect dialect);
ExprPtr parseCondition(const QString& text, Dialect dialect);
std::vector<OrderItem> parseOrderBy(const QString& text, Dialect dialect);

// Analysis and emission (translate.cpp). Each works on its own copy of the tree.
Emitted emitStatement(const StatementNode& st, Target target, const Catalog* catalog);
Emitted emitStatementInPlace(StatementNode& st, Target target, const Catalog* catalog);   // analyses st itself
Emitted emitCondition(const Expr* condition, Target target, const Catalog* catalog,
                      const QString& table);
Emitted emitConditionInPlace(Expr& condition, Target target, const Catalog* catalog, const QString& table);
// A condition for a definition PostgreSQL keeps: every literal a constant.
Emitted emitStoredCondition(const Expr* condition, const Catalog* catalog, const QString& table);
Emitted emitOrder(const std::vector<OrderItem>& items, Target target, const Catalog* catalog,
                  const QString& table);
Emitted emitOrderInPlace(std::vector<OrderItem>& items, Target target, const Catalog* catalog, const QString& table);
// The keys of the items each emitted alone (orderKey of the target).
std::vector<Emitted> emitOrderKeysInPlace(std::vector<OrderItem>& items, Target target, const Catalog* catalog,
                                          const QString& table);
// The result columns of a SELECT INTO (for a catalogue that follows DDL).
std::vector<Column> selectIntoColumns(const StatementNode& st, const Catalog* catalog);

// A column name as one dotted text ("A.Name").
inline QString joinedName(const QStringList& parts)
{
    return parts.join(QLatin1Char('.'));
}

}  // namespace qel::sql::detail
