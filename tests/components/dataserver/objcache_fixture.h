// A database with companies, currencies and invoices for the record cache
// tests, and shortcuts for opening caches and reading what the database holds.
#pragma once

#include "ds_fixture.h"

#include "components/dataserver/cache/record_cache.h"

#include <QtCore/QStringList>

#include <vector>

namespace dstest {

class ObjCacheTest : public DataServerTest {
protected:
    void SetUp() override;

    // A cache opened by the server (Nothing is a test failure).
    qel::ds::CachePtr open(const QString& source, const QString& order = {}, const QString& filter = {},
                           const QString& fields = {}, int mode = 4, const qel::ds::ServerPtr& server = {});
    // The values of one column of every row, in the cache's order.
    static QStringList column(const qel::ds::CachePtr& c, const QString& field);
    // The values of a query on the database past the server, joined by ",".
    QString raw(const QString& sql) const;
    // Every row of a query, its values joined by the separator, rows by ",";
    // numbers in their shortest form whatever type the database keeps.
    QString rowsText(const QString& sql, const QString& separator = QStringLiteral(":")) const
    {
        return rawRows(m_db, sql, separator);
    }
    void exec(const QString& sql) const { rawExec(m_db, sql); }
    // Companies C001..Cnnn with the name "Name n" and credit limit n * 10.
    void addCompanies(int count) const;
    // The user "clerk" (password "pw"), connected, with the rights granted
    // on the companies whose rows meet the condition.
    qel::ds::ServerPtr connectClerk(int32_t granted, const QString& companyCondition);

    QString m_db;
    qel::ds::ServerPtr m_admin;
};

}  // namespace dstest
