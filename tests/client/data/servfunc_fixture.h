// The database of the server-function tests: made once (per schema, in the
// build tree for SQLite files, on the run's cluster for PostgreSQL) and
// copied for each test, which then adds its few rows through the
// administrator's connection.
#pragma once

#include "data_fixture.h"

#include "components/dataserver/server/connection.h"
#include "components/dataserver/server/user_object.h"

#include <initializer_list>
#include <utility>

namespace sftest {

using Values = std::initializer_list<std::pair<const char*, qel::Variant>>;

class ServFuncTest : public datatest::BackendTest {
protected:
    void SetUp() override;
    // The suite's own rows, once the database is there.
    virtual void prepare() {}

    // A copy of the made-once database, its data source.
    QString copyDatabase(const QString& name);

    // The administrator's connection, as the functions take it.
    qel::ObjectPtr conn() const;
    std::shared_ptr<qel::ds::QELConnect> connect() const { return m_admin->QELConnect(); }
    // A row through the administrator's connection; its ID.
    int32_t insert(const QString& table, Values values);
    // A statement past the server; the first column of a query as text.
    void raw(const QString& sql) { rawExec(m_db, sql); }
    QString rawText(const QString& sql) { return rawValue(m_db, sql); }
    std::vector<QStringList> rawTable(const QString& sql) { return rawRows(m_db, sql); }
    // A database-wide option.
    void option(const QString& category, const QString& name, const qel::Variant& value);
    // A new parameters object.
    qel::ObjectPtr params() const;
    // An open read-write cache of a table's rows that meet the condition.
    qel::ObjectPtr openCache(const QString& table, const QString& condition) const;

    QString m_db;
    qel::DataGlobalsPtr m_admin;
};

// Items of a parameters object; fields of a record cache's current row.
void setItems(const qel::ObjectPtr& bag, Values values);
void setFields(const qel::ObjectPtr& cache, Values values);

// A day as a Variant date.
qel::Variant day(int y, int m, int d);
// A Currency from its text ("12.3456").
qel::Currency cy(const char* text);

}  // namespace sftest

#define QEL_SERVFUNC_BACKENDS(Suite) QEL_DATA_BACKENDS(Suite)
