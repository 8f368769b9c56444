// qel::sql: the one translator of the suite's SQL. Statements, conditions and
// order texts written in the Jet (Access) or T-SQL (SQL Server) dialect are
// parsed once into a syntax tree and emitted for SQLite or PostgreSQL as text
// with bound parameters; a parsed condition can also be evaluated over a row
// held in memory with the same semantics as the emitted SQL.
//
// Storage conventions (shared with the data server, see docs/architecture.md):
//   SQLite: dates REAL days since 1899-12-30 00:00 (counting forward also
//   before that day), booleans INTEGER 0/1, currency REAL, text and memo TEXT
//   with the collation QELNOCASE; PostgreSQL: timestamp, boolean,
//   numeric(19,4), citext.
#pragma once

#include "platform/variant.h"

#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <list>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace qel::sql {

// The dialect a text is written in.
enum class Dialect : uint8_t { Jet, TSql };
// The database the emitted text runs on.
enum class Target : uint8_t { SQLite, PostgreSQL };

// Error numbers of the translator: those the database providers of the suite's
// databases give for the same faults, so that callers and the error dialog can tell them apart.
namespace err {
constexpr int32_t Syntax = int32_t(0x80040E14);         // syntax error in the text (with position and token)
constexpr int32_t UnknownColumn = int32_t(0x80040E10);  // a name that is no column of the tables in scope
constexpr int32_t UnknownTable = int32_t(0x80040E37);   // a table the catalogue does not know
constexpr int32_t TypeMismatch = int32_t(0x80040E07);  // a literal that does not convert to its column's type
constexpr int32_t NotSupported = int32_t(0x80040E53);   // valid input the target cannot express
}  // namespace err

// The type of a column as DDL declares it.
struct ColumnType {
    enum Kind : uint8_t {
        Text,      // length characters (0: 255)
        Memo,
        Byte,
        Short,
        Long,
        BigInt,
        Counter,   // auto-numbered Long, the table's primary key
        Currency,
        Single,
        Double,
        Decimal,   // precision, scale
        Date,
        Boolean,
        Binary,
        Guid,
    };
    Kind kind = Text;
    int length = 0;
    int precision = 0;
    int scale = 0;
    bool fixed = false;   // CHAR(n): a CAST pads the text to its length

    friend bool operator==(const ColumnType&, const ColumnType&) = default;
};

// The class of a value as expressions see it.
enum class ValueType : uint8_t { Unknown, Boolean, Integer, Currency, Double, Text, Date, Binary };
ValueType valueTypeOf(ColumnType type) noexcept;

struct Column {
    QString name;
    ColumnType type;
    // The database never holds Null in it (NOT NULL, or the key): an order
    // by it needs to say nothing of where Nulls go, so a plain index of it
    // serves the order on every target.
    bool notNull = false;
};

// The tables and columns the caller knows. Names are looked up without regard
// to case; the answers give the schema's own spelling.
class Catalog {
public:
    virtual ~Catalog();
    virtual std::optional<QString> tableName(const QString& name) const = 0;
    virtual std::optional<Column> column(const QString& table, const QString& name) const = 0;
    virtual std::vector<Column> columns(const QString& table) const = 0;
};

class Statement;
class Condition;

// The condition that limits the rows of a table wherever a text reads it
// (restrictTables), asked with the table's name as written; an empty
// condition leaves the table as it is. It may throw (a table the caller may
// not read).
using TableLimit = std::function<Condition(const QString& table)>;

// A catalogue held in memory; apply() keeps it in step with executed DDL.
class MemoryCatalog : public Catalog {
public:
    void addTable(const QString& name, std::vector<Column> columns);
    void removeTable(const QString& name);
    void apply(const Statement& ddl);   // CREATE/ALTER/DROP TABLE, SELECT INTO

    std::optional<QString> tableName(const QString& name) const override;
    std::optional<Column> column(const QString& table, const QString& name) const override;
    std::vector<Column> columns(const QString& table) const override;

private:
    struct Table {
        QString name;
        std::vector<Column> columns;
    };
    const Table* find(const QString& name) const;
    Table* find(const QString& name);
    std::vector<Table> m_tables;
};

struct ResultColumn {
    QString name;
    ValueType type = ValueType::Unknown;
};

// The text for one target with its parameter values in the order of the "?"
// placeholders. The values are the logical ones (Date, Boolean, Currency);
// bindValues() gives them in the target's storage form.
struct Emitted {
    Target target = Target::SQLite;
    QString text;
    std::vector<Variant> params;
    std::vector<ResultColumn> columns;   // SELECT: the result columns, "*" expanded where the catalogue knows the table
    QVariantList bindValues() const;
};

// The storage form of a value on a target (what is bound or stored) and back.
QVariant storageValue(const Variant& value, Target target);
Variant valueFromStorage(const QVariant& stored, ValueType type, Target target);

enum class StatementKind : uint8_t {
    Select,
    SelectInto,
    Insert,
    Update,
    Delete,
    CreateTable,
    AlterTable,
    DropTable,
    CreateIndex,
    DropIndex,
    Truncate,
    NoOp,   // accepted and without effect on the targets (SET IDENTITY_INSERT)
};

// A definition (CREATE TABLE, ALTER TABLE, DROP TABLE, CREATE INDEX, DROP
// INDEX) in parts for one target, for a caller that hands them on as typed
// values rather than as SQL text (a database server's functions that make
// tables take names, type names and constants).
struct DefinitionColumn {
    QString name;
    QString type;   // the target's type ("citext", "numeric(19,4)", a counter's identity type)
    bool notNull = false;
    bool unique = false;
    enum class Default : uint8_t { None, Null, Value, Now, Today };
    Default defaultKind = Default::None;
    Variant defaultValue;   // the constant of Default::Value
};

struct Definition {
    StatementKind kind = StatementKind::NoOp;
    QString table;
    enum class Alter : uint8_t { Add, AlterColumn, DropColumn };
    Alter alter = Alter::Add;
    std::vector<DefinitionColumn> columns;   // CREATE TABLE, ADD, ALTER COLUMN
    QStringList primaryKey;                  // CREATE TABLE: the key's columns (a counter is the key)
    QStringList dropColumns;
    QString index;                           // CREATE and DROP INDEX: the index as the target names it
    bool unique = false;
    QStringList indexColumns;
    std::vector<bool> descending;
};

namespace detail {
struct StatementNode;
struct Expr;
struct OrderItem;
class Restrictor;
}  // namespace detail

// A condition alone: the text of a WHERE clause without the keyword.
class Condition {
public:
    Condition();
    static Condition parse(const QString& text, Dialect dialect);
    bool isEmpty() const noexcept;
    Dialect dialect() const noexcept { return m_dialect; }
    // The condition "(a) AND (b)"; an empty side gives the other.
    static Condition both(const Condition& a, const Condition& b);
    // Whether the whole condition is one EXCL term of the data server ("EXCL
    // c"), so that parentheses around it change nothing; a word EXCL inside a
    // quoted text or a name is no term.
    bool isExcl() const;
    // The column names as written ("A.Name" as {"A", "Name"}); fn may rewrite them.
    void visitColumns(const std::function<void(QStringList& parts)>& fn);
    // Limits every table the condition's sub-queries read, as
    // Statement::restrictTables does.
    void restrictTables(const TableLimit& limit);
    // The condition alone for a target, its names looked up in table.
    Emitted toSql(Target target, const Catalog* catalog = nullptr, const QString& table = {}) const&;
    // The same for a condition used once: its tree is analysed where it is
    // when nobody else holds it; the condition is empty afterwards.
    Emitted toSql(Target target, const Catalog* catalog = nullptr, const QString& table = {}) &&;
    // The condition for PostgreSQL as part of a definition the database
    // keeps (a row-level security policy, a function's body), where nothing
    // can be bound: every literal is written as an escaped constant and the
    // result has no parameters.
    Emitted toStoredSql(const Catalog* catalog = nullptr, const QString& table = {}) const;

private:
    friend class Statement;
    friend class Evaluator;
    friend class detail::Restrictor;
    std::shared_ptr<const detail::Expr> m_expr;
    Dialect m_dialect = Dialect::Jet;
};

// An order text alone: "Name, DocDate DESC".
class OrderBy {
public:
    OrderBy();
    static OrderBy parse(const QString& text, Dialect dialect);
    bool isEmpty() const noexcept;
    // Whether the last term goes down (false for an empty order).
    bool endsDescending() const noexcept;
    // The same terms each going the other way: the order read backwards
    // (Nulls, first going up and last going down, change ends too).
    OrderBy reversed() const;
    // Limits every table the order's sub-queries read, as
    // Statement::restrictTables does.
    void restrictTables(const TableLimit& limit);
    Emitted toSql(Target target, const Catalog* catalog = nullptr, const QString& table = {}) const&;
    // The same for an order used once (its items taken when nobody else holds them).
    Emitted toSql(Target target, const Catalog* catalog = nullptr, const QString& table = {}) &&;
    // Each term of the order apart: the value it compares (with the text's
    // collation), without the direction or the place of Nulls, and whether
    // it goes down. A caller compares rows term by term with it.
    struct Term {
        Emitted key;
        bool descending = false;
    };
    std::vector<Term> termsToSql(Target target, const Catalog* catalog = nullptr, const QString& table = {}) const;

private:
    friend class Statement;
    std::shared_ptr<const std::vector<detail::OrderItem>> m_items;
    Dialect m_dialect = Dialect::Jet;
};

class Statement {
public:
    Statement();
    // Exactly one statement; a second one after ";" is an error.
    static Statement parse(const QString& text, Dialect dialect);
    StatementKind kind() const noexcept;
    Dialect dialect() const noexcept;
    // The table the statement writes or defines; for SELECT the first table
    // of its FROM clause (empty when there is none).
    QString tableName() const;
    // Every table the statement reads: the tables of its FROM clauses, joins
    // and sub-queries (SELECT INTO: its sources), each once, in the order
    // they appear; the target of INSERT, UPDATE or DELETE only where a FROM or
    // a sub-query names it again. DDL reads none.
    QStringList tablesRead() const;

    // ANDs a condition, in parentheses, to the WHERE of a SELECT, UPDATE or
    // DELETE. A SELECT with UNION, GROUP BY, DISTINCT or TOP is wrapped first
    // (SELECT * FROM (...) AS Q WHERE ...), so the condition filters its rows.
    void andWhere(const Condition& condition);
    // The same with a condition used once: its tree is taken, not copied.
    void andWhere(Condition&& condition);
    // Limits the rows of a table wherever the statement reads it (FROM, joins,
    // sub-queries): each reference becomes (SELECT * FROM table WHERE
    // condition) under the same name, and the condition is ANDed to the WHERE
    // of an UPDATE or DELETE of that table. For rights conditions: unlike
    // andWhere, grouping, TOP and UNION then only ever see the allowed rows.
    void restrictTable(const QString& table, const Condition& condition);
    // Limits the rows of every table the statement reads, at any depth (FROM,
    // joins, derived tables, sub-queries anywhere, UNION members): limit is
    // asked once per reference, and a reference it gives a condition becomes
    // (SELECT * FROM table WHERE condition) under the same name. The
    // conditions put in are not looked into again. The table an INSERT,
    // UPDATE or DELETE writes is no reference (andWhere limits the latter).
    void restrictTables(const TableLimit& limit);
    // Replaces the ORDER BY of a SELECT.
    void setOrderBy(const OrderBy& order);
    void setOrderBy(OrderBy&& order);   // takes the order's items when used once
    void visitColumns(const std::function<void(QStringList& parts)>& fn);

    // The text for a target. With a catalogue every table and column is checked
    // (unknown ones raise err::UnknownTable / err::UnknownColumn), the schema's
    // spelling is used and literals are converted to their columns' types.
    Emitted toSql(Target target, const Catalog* catalog = nullptr) const&;
    // The same for a statement used once: the tree is analysed where it is,
    // without a copy; the statement is empty afterwards.
    Emitted toSql(Target target, const Catalog* catalog = nullptr) &&;
    // A definition in parts for a target, after the same checks as toSql
    // (NotSupported for any other statement, SELECT INTO included).
    Definition definition(Target target) const;

private:
    friend class MemoryCatalog;
    std::shared_ptr<detail::StatementNode> m;
    void detach();
    void andWhereExpr(std::unique_ptr<detail::Expr> condition);
};

// A parsed condition compiled against the fields of in-memory rows: field
// names are resolved once, then rows are tested with the semantics of the
// emitted SQL (case-insensitive text, three-valued logic, Jet patterns).
class Evaluator {
public:
    using FieldIndex = std::function<int(const QString& name)>;   // -1 when there is no such field
    Evaluator(const Condition& condition, const FieldIndex& fieldIndex);
    ~Evaluator();
    Evaluator(Evaluator&&) noexcept;
    Evaluator& operator=(Evaluator&&) noexcept;

    Variant value(std::span<const Variant> row) const;   // True, False or Null
    bool matches(std::span<const Variant> row) const;    // True only when the condition is True

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

// One-off evaluation with a field callback (names as written, dotted).
bool conditionMatches(const Condition& condition, const std::function<Variant(const QString& name)>& field);

// Translations kept for texts seen before, so that a text read again costs a
// look-up instead of a parse and an analysis (a data server keeps one per
// connection). The key must hold everything the translation depends on
// (key() joins parts so that no two lists of parts give the same key). Past
// the capacity, or past the total weight the caller gives its entries
// (their characters, say), the least recently used entries go first.
template <typename Value>
class TranslationCache {
public:
    explicit TranslationCache(std::size_t capacity = 256, std::size_t maxWeight = std::size_t(4) << 20)
        : m_capacity(capacity), m_maxWeight(maxWeight)
    {
    }

    static QString key(std::initializer_list<QStringView> parts)
    {
        QString k;
        for (QStringView p : parts) {
            k += QString::number(p.size());
            k += u':';
            k += p;
        }
        return k;
    }

    // The entry of the key (now the most recently used), or nullptr.
    const Value* find(const QString& key)
    {
        const auto it = m_index.constFind(key);
        if (it == m_index.constEnd())
            return nullptr;
        m_items.splice(m_items.begin(), m_items, *it);
        return &m_items.front().value;
    }

    void insert(const QString& key, Value value, std::size_t weight)
    {
        if (weight > m_maxWeight)
            return;   // would push out everything else
        if (const auto it = m_index.constFind(key); it != m_index.constEnd()) {
            m_weight -= (*it)->weight;
            m_items.erase(*it);
        }
        m_items.push_front(Entry{key, std::move(value), weight});
        m_index.insert(key, m_items.begin());
        m_weight += weight;
        while (m_items.size() > m_capacity || m_weight > m_maxWeight) {
            m_weight -= m_items.back().weight;
            m_index.remove(m_items.back().key);
            m_items.pop_back();
        }
    }

    void clear()
    {
        m_items.clear();
        m_index.clear();
        m_weight = 0;
    }

    std::size_t size() const noexcept { return m_items.size(); }

private:
    struct Entry {
        QString key;
        Value value;
        std::size_t weight = 0;
    };
    std::list<Entry> m_items;   // the most recently used first
    QHash<QString, typename std::list<Entry>::iterator> m_index;
    std::size_t m_capacity;
    std::size_t m_maxWeight;
    std::size_t m_weight = 0;
};

// The functions and the collation that the PostgreSQL emitter relies on, as
// one SQL script (CREATE EXTENSION citext and CREATE OR REPLACE FUNCTION ...);
// the data server runs it when it creates or upgrades a database. With
// `standardBodies` (PostgreSQL 14 and later) the functions of one expression
// get standard SQL bodies, bound when made, which need no pinned search path
// and which the planner inlines.
QString postgresSupportSql(bool standardBodies);

}  // namespace qel::sql
