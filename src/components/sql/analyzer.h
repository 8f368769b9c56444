// The analysis of the translator (internal): scopes and names, catalogue
// checks, value types and literal conversion, done on a tree before it is
// emitted. The emitters read what it found (types, resolved names, the
// columns of a "*").
#pragma once

#include "components/sql/ast.h"

#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qel::sql::detail {

enum class Lookup : uint8_t { Found, NotFound, Maybe };

// A table or derived table of a FROM clause.
struct Source {
    QString exposed;        // alias, or the table's name
    QStringList nameParts;  // Table: as written
    QString table;          // Table: the catalogue's spelling (or as written)
    bool aliased = false;
    bool outerSide = false;   // on the side of an outer join that may lack its row (its columns read Null there)
    const Select* derived = nullptr;
};

// The names one SELECT sees: its sources, then those of the queries around it.
struct Scope {
    const Scope* parent = nullptr;
    std::vector<Source> sources;
};

// The columns a "*" stands for from one source, as the catalogue gave them.
struct StarSource {
    QString exposed;
    std::vector<Column> columns;
};

class Analyzer {
public:
    explicit Analyzer(const Catalog* catalog) : m_catalog(catalog) {}

    void statement(StatementNode& st);
    // A condition or an order text alone, its names looked up in table.
    void condition(Expr& e, const QString& table);
    void order(std::vector<OrderItem>& items, const QString& table);

    // The result columns of an analysed SELECT: "*" expanded where known.
    std::vector<ResultColumn> resultColumns(const Select& s) const;
    // The sources and their columns a "*" of a select list stands for, when
    // the catalogue knows every table it covers; nullptr otherwise.
    const std::vector<StarSource>* starColumns(const Expr* star) const;

private:
    // ------------------------------------------------------------ tables

    std::optional<QString> checkTable(const QStringList& name, int pos);
    QString checkColumnOf(const QStringList& table, const QString& column, int pos);
    Source tableSource(const QStringList& name, const QString& alias, int pos);
    void expandSource(const Source& src, std::vector<ResultColumn>& out) const;

    // ------------------------------------------------------------ statements

    void insert(StatementNode& st);
    ValueType columnType(const std::optional<QString>& table, const QString& column) const;
    void updateOrDelete(StatementNode& st);
    void columnDefault(ColumnDef& c);

    // ------------------------------------------------------------ SELECT

    // expandStars: "*" of a select list becomes the catalogue's column list
    // (not in EXISTS, where no value leaves the database).
    void select(Select& s, const Scope* outer, bool expandStars = true);
    void compoundTypes(Select& s);
    void orderBy(Select& s);
    bool orderByName(const Select& s, Expr& e) const;
    void selectCore(Select& s, const Scope* outer, bool expandStars);
    void expandStar(const Expr& star, const Scope& scope);
    void tableRef(TableRef& t, Scope& scope, const Scope* outer);

    // ------------------------------------------------------------ names

    // notNull, where given, tells whether the column found never reads Null
    // in this source (the catalogue's NOT NULL, the source no outer side).
    Lookup lookupInSource(const Source& src, const QString& name, ValueType& type, QString& canonical,
                          bool* notNull = nullptr) const;
    Lookup lookupOutput(const Select& s, const QString& name, ValueType& type, QString& canonical) const;
    void column(Expr& e, const Scope& scope);
    void qualifiedColumn(Expr& e, const Scope& scope);

    // ------------------------------------------------------------ expressions

    void expr(Expr& e, const Scope& scope);
    void caseExpr(Expr& e);
    void binary(Expr& e);
    void call(Expr& e);
    // A literal compared with or stored into a value of a known type takes
    // that type, so that both targets compare alike (Jet converts too).
    void coerce(Expr& lit, ValueType to);

    const Catalog* m_catalog;
    std::size_t m_terms = 0;   // of every AND and OR chain so far
    std::unordered_map<const Select*, Scope> m_scopes;   // each select's FROM names
    std::unordered_map<const Expr*, std::vector<StarSource>> m_stars;
};

}  // namespace qel::sql::detail
