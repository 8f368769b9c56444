// How the server functions reach a logged-on database: late-bound, through
// the data server's connection object, so that qel_shared does not depend
// on the data server. Internal to the server-function files.
//
// SQL text the functions write is the suite's SQL: the data server's
// translator checks every name against the database's catalogue and the
// user's rights and binds every literal as a parameter. Values reach the
// text only through sqlValue (quotes doubled, numbers and dates in the
// suite's literal forms), names only through sqlName after they were found
// in the catalogue (tableOf, hasColumn): nothing a user typed or a record
// holds ever changes what a statement does.
#pragma once

#include "components/dataserver/core/registry_names.h"
#include "platform/object.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <initializer_list>
#include <vector>

namespace qel::QELServFunctions::detail {

// Late-bound member calls; 91 on Nothing.
Variant call(const ObjectPtr& o, const QString& member, std::initializer_list<Variant> args = {});
ObjectPtr objectOf(const Variant& v);
// A parameters object's item: its value, Empty when the item is missing.
Variant itemOf(const ObjectPtr& bag, const QString& name);
bool hasItem(const ObjectPtr& bag, const QString& name);
void setItem(const ObjectPtr& bag, const QString& name, const Variant& value);

// Field types of the data server (the numbered properties are in registry_names.h).
constexpr int32_t LinkFieldType = 1000;   // a field that links to other rows

// Members of a record cache.
Variant cacheField(const ObjectPtr& cache, const QString& name);
void setCacheField(const ObjectPtr& cache, const QString& name, const Variant& value);
bool cacheHasField(const ObjectPtr& cache, const QString& name);
QString cacheType(const ObjectPtr& cache);
ObjectPtr cacheConnection(const ObjectPtr& cache);

// A whole number as SQL text.
inline QString sqlNumber(int32_t v)
{
    return QString::number(v);
}

// A literal of the suite's SQL for a value: whole numbers and Currency
// exactly, doubles with 15 significant digits, texts quoted with quotes
// doubled, dates as "#m/d/yyyy#" (with the time when there is one),
// Booleans True/False, Null and Empty as Null.
QString sqlValue(const Variant& v);
QString sqlDate(const Variant& v);
// A name in brackets. A name is letters, digits and "_"; anything else
// raises 5 (it could close the brackets).
QString sqlName(const QString& name);
// "a.[b]" for an alias and a name.
QString sqlName(const QString& alias, const QString& name);
// Whole numbers joined by ",".
QString sqlIdList(const std::vector<int32_t>& ids);
// The whole numbers of a list text ("3, 5,x,7" -> 3, 5, 7); what is no whole
// number is left out.
std::vector<int32_t> parseIdList(const QString& text);

// Dates as whole days (day numbers since 1899-12-30).
double dayOf(const Variant& v);
// No date: Empty, Null, a blank text, or a day before 1900 (how the
// database marks an open end).
bool isNoDate(const Variant& v);
double today();

// Money summed by the database without binary fractions: the statement
// sums the amounts times 10 000 rounded to whole numbers (sumScaled), and
// the sum comes back here as Currency.
QString sumScaled(const QString& expression);
Currency currencyOfScaled(const Variant& scaledSum);

// Rows read by a query: the asked fields of each row.
struct Rows {
    QStringList fields;
    std::vector<std::vector<Variant>> rows;

    int count() const { return int(rows.size()); }
    bool empty() const { return rows.empty(); }
    // The value of a field (Empty when the field was not asked for).
    Variant value(int row, const QString& field) const;
};

class Db {
public:
    explicit Db(const ObjectPtr& connection);

    const ObjectPtr& connection() const { return m_connection; }
    const ObjectPtr& server() const { return m_server; }
    // 1 SQLite, 2 PostgreSQL.
    int kind() const;
    int32_t userId() const;
    // The user's interface language (connection property 8; 3 English, 4 Estonian, ...).
    int language() const;

    // A SELECT of the suite's SQL: the named fields of every row. The
    // server's error passes to the caller.
    Rows query(const QString& sql, const QStringList& fields) const;
    // The first row's field; Empty when there is no row.
    Variant value(const QString& sql, const QString& field) const;
    // A statement of the suite's SQL; the rows changed.
    int64_t execute(const QString& sql, int options = 0) const;
    // An open read-write record cache of a table's rows that meet the
    // condition (the suite's SQL over the table).
    ObjectPtr openTable(const QString& table, const QString& condition) const;

    // Options: database-wide (user 0) and the logged-on user's own (with
    // the database-wide value as fallback).
    Variant option(const QString& category, const QString& name, const Variant& fallback) const;
    Variant userOption(const QString& category, const QString& name, const Variant& fallback) const;
    void writeSystemOption(const QString& category, const QString& name, const Variant& value) const;

    ObjectPtr newParams() const;
    // The database identifier's text in the user's language; "" when none.
    QString translate(const QString& identifier) const;

    // The catalogue. tableOf: the name of the table an object type is
    // kept in when the server knows the type, else "". isTable: a type that
    // is a table of its own (no query, no part of another table).
    QString tableOf(const QString& type) const;
    bool isTable(const QString& name) const;
    // The object types of the server (name, table), once per Db.
    const std::vector<std::pair<QString, QString>>& types() const;
    // Whether the table has the column (its readable columns).
    bool hasColumn(const QString& table, const QString& column) const;
    // The columns of every table that refer to rows of `table` ("ref"
    // columns), as (table, column) pairs.
    std::vector<std::pair<QString, QString>> referencesTo(const QString& table) const;

private:
    ObjectPtr m_connection;
    ObjectPtr m_server;
    mutable std::vector<std::pair<QString, QString>> m_types;
    mutable bool m_typesRead = false;
};

// A transaction level of the connection: rolled back when it ends without
// commit(), so a failure leaves the database as it was.
class Transaction {
public:
    explicit Transaction(const Db& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

private:
    ObjectPtr m_connection;
    bool m_open = false;
};

}  // namespace qel::QELServFunctions::detail
