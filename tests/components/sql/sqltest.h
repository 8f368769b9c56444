// Shared pieces of the translator tests: the fixture database (schema and rows
// translated from Jet text), running emitted SQL on SQLite, and a compact
// text form of values and rows for the case tables.
#pragma once

#include "components/sql/sql.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <memory>
#include <vector>

struct sqlite3;

namespace sqltest {

// "Null", "True", 5, 5.5, 5.5@ (Currency), 'text', #2009-03-05#, #2009-03-05 14:07:09#
QString formatValue(const qel::Variant& v);
QString formatParams(const std::vector<qel::Variant>& params);

// The statements of a fixture file: one per line, "--" lines skipped.
QStringList fixtureStatements(const QString& file);

// The catalogue of the fixture schema.
const qel::sql::MemoryCatalog& catalog();

// Conditions over the fixture table EvalRows that the evaluator and both
// databases must answer alike: those of the case table and further ones.
struct EvalCase {
    qel::sql::Dialect dialect;
    QString condition;
};
std::vector<EvalCase> evaluatorConditions();

// Conditions over EvalRows of kLongChainTerms terms each (chains of OR,
// AND, "&" and "+") with the IDs they select or "error: <part of the
// translator's message>".
constexpr int kLongChainTerms = 100000;
struct LongCase {
    const char* what;
    QString condition;
    QString ids;
};
std::vector<LongCase> longConditions();
// "first separator term(1) separator term(2) ..." up to kLongChainTerms terms.
QString longChain(const QString& first, const QString& separator, const std::function<QString(int)>& term);

// An in-memory SQLite database with the extensions, the schema and the rows.
class SqliteDb {
public:
    SqliteDb();
    ~SqliteDb();
    SqliteDb(const SqliteDb&) = delete;
    SqliteDb& operator=(const SqliteDb&) = delete;

    sqlite3* handle() const { return m_db; }
    // Runs emitted SQL; rows come back as "v1, v2 | ..." typed by e.columns.
    // Failures give "error: <message>".
    QString run(const qel::sql::Emitted& e);
    // The SQLite message of preparing the text, empty when it prepares.
    QString prepareError(const QString& sql);
    void exec(const QString& sql);   // raw SQL (SAVEPOINT ...)
    // Runs the text with a bound on the work SQLite may do; the result is
    // empty, "prepare: <message>" or "step: <message>".
    QString probe(const qel::sql::Emitted& e);
    // The rows of a query as Variants, each column typed by `types`.
    std::vector<std::vector<qel::Variant>> rows(const qel::sql::Emitted& e, const std::vector<qel::sql::ValueType>& types);

private:
    sqlite3* m_db = nullptr;
};

}  // namespace sqltest
