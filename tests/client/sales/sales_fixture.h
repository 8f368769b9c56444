// A new database with its administrator logged on as the program does, and
// the documents of the sales chain made as the data server makes them: an
// order, its follow-ups through the server functions, payments, companies.
// The prints of a run go to a recording report list.
#pragma once

#include "../data/data_fixture.h"

#include "client/document/docobject.h"
#include "client/document/dochooks.h"

#include <QtCore/QStringList>

namespace salestest {

// One print or mail that reached the report list.
struct Printed {
    int32_t mode = 0;
    int32_t reportId = 0;          // the request's (0: the document's default)
    int32_t defaultReportId = 0;   // the print controller's
    QString type;                  // the printed record's object type
    int32_t recordId = 0;
    QStringList variables;         // "key=value" of the report variables, in order
};

class SalesTest : public datatest::BackendTest {
protected:
    void SetUp() override;
    void TearDown() override;

    qel::ds::QELConnect& connection();
    // A company; answers its ID.
    int32_t addCompany(const QString& name, double creditLimit = 0);
    // A document of a type with a partner and a total; answers its ID.
    int32_t addDocument(const QString& type, int32_t partner, double total);
    // The record of a type, opened writable on its row.
    qel::ds::CachePtr open(const QString& type, int32_t id);
    // A server function on the record; answers the ID made.
    int32_t make(const QString& type, int32_t id, const QString& function, double amount = 0);
    // A report row of a type; answers its ID.
    int32_t addReport(const QString& name, const QString& type, const QString& description = QString());
    // A user option of the administrator.
    void setOption(const QString& category, const QString& key, const qel::Variant& value);
    // The document object a saved document's sheet holds.
    qel::DocObjectPtr documentObject(const qel::ds::CachePtr& record);
    // One plain value of the database, past the server.
    QString value(const QString& sql) { return rawValue(m_db, sql); }

    QString m_db;
    qel::DataGlobalsPtr m_admin;
    int16_t m_server = 0;
    std::vector<Printed> m_printed;

private:
    decltype(qel::DocumentHooks::newReports) m_oldReports;
};

}  // namespace salestest
