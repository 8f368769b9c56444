// The emitter of the translator (internal): writes an analysed tree as the
// text of one target with its parameters. Emitter holds what both targets
// write alike; each difference between them is a virtual member that one
// class per database gives its way: SqliteEmitter (emit_sqlite.cpp) and
// PostgresEmitter (emit_postgres.cpp), made by makeEmitter.
#pragma once

#include "components/sql/analyzer.h"
#include "components/sql/ast.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

namespace qel::sql::detail {

// The text being written: an append is one capacity test and a copy, not
// QString's checks per call; it becomes a QString once, at the end.
class OutText {
public:
    OutText() { m_buf.reserve(512); }
    OutText& operator+=(QChar c)
    {
        m_buf.push_back(c.unicode());
        return *this;
    }
    OutText& operator+=(QStringView s)
    {
        m_buf.append(s.utf16(), std::size_t(s.size()));
        return *this;
    }
    OutText& operator+=(QLatin1String s)
    {
        for (char c : s)
            m_buf.push_back(char16_t(uchar(c)));
        return *this;
    }
    qsizetype size() const { return qsizetype(m_buf.size()); }
    QChar at(qsizetype i) const { return QChar(m_buf[std::size_t(i)]); }
    void insert(qsizetype i, QChar c) { m_buf.insert(m_buf.begin() + i, c.unicode()); }
    QString toString() const { return QString(reinterpret_cast<const QChar*>(m_buf.data()), size()); }

private:
    std::u16string m_buf;
};

// Precedence of the emitted operators, loosest first.
enum Prec : int { POr = 1, PAnd, PNot, PIs, PCmp, PConcat, PAdd, PMul, PUnary, PAtom };

class Emitter {
    friend struct FnWriters;   // the function table's writings (functions.cpp)

public:
    virtual ~Emitter();
    Emitter(const Emitter&) = delete;
    Emitter& operator=(const Emitter&) = delete;

    Emitted result();
    void statement(const StatementNode& st);
    void conditionOnly(const Expr& e);
    // keysAlone: the values the items order by, without their directions or
    // the places of Nulls.
    void orderOnly(const std::vector<OrderItem>& items, bool keysAlone = false);
    // Nothing bound: literals written as escaped constants (definitions
    // PostgreSQL keeps, such as row-level security policies).
    void bindNothing() { m_inlineLiterals = !preparesDefinitions(); }
    // The target's name of a column type, as its definitions write it.
    QString columnType(const ColumnType& t) const { return typeName(t); }

protected:
    // analyzer: the analysis of the tree (the columns of a "*"), or nullptr;
    // inlineNumbers: numbers, Booleans and dates written as constants.
    Emitter(Target target, const Analyzer* analyzer, bool inlineNumbers);

    void put(const QString& s) { m_out += s; }
    void put(QLatin1String s) { m_out += s; }
    void put(QChar c) { m_out += c; }
    static QString quotedName(const QString& name);
    // Whether a name needs quotedName (a short loop; names are short).
    static bool hasDoubleQuote(QStringView name) { return std::find(name.begin(), name.end(), u'"') != name.end(); }
    void tableName(const QStringList& parts);
    void indexName(const StatementNode& st);

    // ------------------------------------------------------------ SELECT

    // How SqliteEmitter::limitWithTies reads a select again: with its rank
    // as a further column, or its distinct rows with the columns named
    // qel_c1, qel_c2, ...
    enum class Ranked : uint8_t { No, WithRank, DistinctRows };

    void select(const Select& s, bool inExpression = false);
    void selectCore(const Select& s, bool member);
    void selectBody(const Select& s, Ranked ranked = Ranked::No);
    void selectList(const Select& s, Ranked ranked);
    void star(const Expr& e);
    void orderItem(const OrderItem& o, bool compound);
    void fromList(const std::vector<TableRefPtr>& list);
    void tableRef(const TableRef& t);

    // ------------------------------------------------------------ DML and DDL

    void insert(const StatementNode& st);
    void targetTable(const StatementNode& st);
    void update(const StatementNode& st);
    void remove(const StatementNode& st);
    void whereClause(const StatementNode& st);
    QString numberConstant(const Variant& v, const ColumnType& type) const;
    void columnDef(const ColumnDef& c, bool inCreate, bool inlinePrimaryKey);
    void createTable(const StatementNode& st);
    void alterTable(const StatementNode& st);

    // ------------------------------------------------------------ expressions

    static int precOf(const Expr& e);
    void expr(const Expr& e, int minPrec);
    void exprBody(const Expr& e);
    void rangeOrList(const Expr& e);
    void unary(const Expr& e);
    void negate(const Expr& x);
    bool textCompare(const Expr& a, const Expr* b) const;
    void compareOperand(const Expr& e, bool text);
    void rightOperand(const Expr& e, bool text);
    void asText(const Expr& e);
    void args(const Expr& e, std::size_t from = 0);
    void fn(const char* name, const Expr& e, std::size_t from = 0);
    void textFn(const char* name, const Expr& x);
    void castAs(const Expr& x, const char* type);
    void caseExpr(const Expr& e);
    void binary(const Expr& e);
    void logicalChain(const Expr& e, std::size_t lo, std::size_t hi);
    static std::size_t groupSize(std::size_t n);

    // "+" of a chain a0 + a1 + ...: each step takes the types so far and the
    // next operand, as nested binary "+" would, written without nesting.
    enum class AddForm : uint8_t { Number, Text, DatePlusDays, DaysPlusDate };
    AddForm addForm(ValueType sum, ValueType next, ValueType result) const;
    static int formPrec(AddForm f) { return f == AddForm::Text ? PConcat : PAdd; }
    void addChain(const Expr& e);
    void mixedAdd(const Expr& e, const std::vector<AddForm>& forms);
    static int leftPrec(AddForm f, const Expr* first);
    void uniformAdd(const Expr& e, AddForm form, std::size_t lo, std::size_t hi);
    void concat(const Expr& e);
    static void collectConcat(const Expr& x, std::vector<const Expr*>& parts);
    void concatParts(const std::vector<const Expr*>& parts, std::size_t lo, std::size_t hi);
    void likeCall(const Expr& e, bool asTextArgs);
    void call(const Expr& e);   // through the function table
    void cast(const Expr& e);

    // ------------------------------------------------------------ the target's part

    // Statements and names.
    virtual void ident(const QString& name) = 0;   // a quoted name as the database keeps it
    virtual bool preparesDefinitions() const = 0;  // CREATE TABLE ... AS takes parameters
    virtual void truncate(const StatementNode& st) = 0;
    virtual void limitWithTies(const Select& s) = 0;   // TOP n WITH TIES of an ordered select
    virtual void rankKeys(const Select& s, bool byColumn);
    virtual void orderKey(const Expr& e, bool byPosition) = 0;
    virtual void nullsOrder(bool desc) = 0;        // Nulls first ascending, last descending
    virtual void groupByText(const Expr& g) = 0;   // a text expression (no column) of GROUP BY
    virtual void assignedValue(const Expr& column, const Expr& value) = 0;   // UPDATE ... SET column = value
    virtual void deleteJoined(const StatementNode& st) = 0;   // DELETE with further sources
    virtual void indexOn(const StatementNode& st) = 0;        // CREATE INDEX: "name ON table"

    // DDL.
    virtual QString typeName(const ColumnType& t) const = 0;
    virtual QLatin1String counterKey() const = 0;   // after the counter column's type
    virtual QString booleanConstant(bool value) const = 0;
    virtual QString defaultConstant(const Expr& e, const ColumnType& type) const = 0;
    virtual void checkAlter(const StatementNode& st) const = 0;   // refuses what the database cannot alter
    virtual void alterColumn(const ColumnDef& c) = 0;

    // Values and expressions.
    virtual void param(const Variant& v, bool bareText = false) = 0;
    virtual void condition(const Expr& e, int minPrec) = 0;   // where a Boolean is wanted
    virtual void caseless(const Expr& e) = 0;       // a text that compares without regard to case
    virtual void compareText(const Expr& e) = 0;    // the left side of a text comparison
    virtual void compareTextRight(const Expr& e) = 0;
    virtual void cstr(const Expr& e) = 0;           // a value as CStr gives it
    virtual void numberOfTruth(const Expr& x, bool tsql) = 0;   // a Yes/No value as a number
    virtual const char* doubleType() const = 0;
    virtual bool addsDatesAsNumbers() const = 0;    // date + days is "+" of numbers
    // What makes a number of days something a date adds, where dates are no numbers.
    virtual QLatin1String dayInterval() const = 0;
    virtual void subtract(const Expr& e);
    virtual QLatin1String concatFunction() const = 0;
    virtual void like(const Expr& e) = 0;
    virtual void datePart(Interval iv, const Expr& x) = 0;
    virtual void dateArg(const Expr& x) = 0;        // the date argument of a date function
    virtual void caselessArgument(const Expr& x) = 0;    // Min/Max of a text expression
    virtual void dateStyle(const Expr& x, int style) = 0;   // CONVERT(text, date, style)
    virtual void castValue(const Expr& x, const ColumnType& t) = 0;   // CAST to a number, date or Boolean
    // A text cut to `length` characters (padded with blanks to it when `pad`):
    // the inner expression is written by `inner`.
    virtual void fitText(int length, bool pad, const std::function<void()>& inner) = 0;

    Target m_t;
    const Analyzer* m_an;
    OutText m_out;
    std::vector<Variant> m_params;
    bool m_castTextParams = false;   // texts bound here carry their type (PostgreSQL)
    bool m_inlineLiterals = false;   // every literal written as a constant
    bool m_inlineNumbers = false;
    int m_derivedNo = 0;
};

std::unique_ptr<Emitter> makeSqliteEmitter(const Analyzer* analyzer, bool inlineNumbers);
std::unique_ptr<Emitter> makePostgresEmitter(const Analyzer* analyzer, bool inlineNumbers);
std::unique_ptr<Emitter> makeEmitter(Target target, const Analyzer* analyzer = nullptr, bool inlineNumbers = false);

}  // namespace qel::sql::detail
