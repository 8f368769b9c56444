// The records of a report read from the database: one read-only SELECT for
// the report's type and one for its detail level, the link paths joined,
// the rows handed over as they are read. The SELECTs run through an
// SqlRowReader: over a connection of the data server (ConnectionRows) they
// are checked by its gate and limited to the rows the user may read.
#pragma once

#include "components/report/catalog.h"
#include "components/report/data_source.h"

#include <functional>
#include <memory>

namespace qel::ds {
class IQELParamsImpl;
class QELConnect;
}

namespace qel::report {

class SqlRowReader {
public:
    virtual ~SqlRowReader();
    using RowVisitor = std::function<void(std::vector<Variant>& row)>;
    // The rows of a SELECT of the suite's SQL, one by one.
    virtual void forEachRow(const QString& sql, const RowVisitor& visit) = 0;
};

// The SELECTs of one run: the head level's (its key first, then the head's
// paths) and, with a detail level, the detail's (the head's key, then the
// detail's paths).
struct LevelQueries {
    QString head;
    QStringList headPaths;
    QString detail;
    QStringList detailPaths;
};

class DatabaseSource : public ReportDataSource {
public:
    DatabaseSource(const TypeCatalog& catalog, SqlRowReader& rows) : m_catalog(catalog), m_rows(rows) {}

    // Throws err::NoSuchField, err::BadSelection.
    LevelQueries queries(const ReportDefinition& definition, const QStringList& paths,
                         const ReportRequest& request) const;
    ReportRecords read(const ReportDefinition& definition, const QStringList& paths,
                       const ReportRequest& request) override;

private:
    const TypeCatalog& m_catalog;
    SqlRowReader& m_rows;
};

// The types as the connection's server knows them (the record cache's field
// descriptions; columns the user may not read are not among them).
class ConnectionCatalog : public TypeCatalog {
public:
    explicit ConnectionCatalog(std::shared_ptr<ds::QELConnect> connection);
    ~ConnectionCatalog() override;
    const TypeInfo& type(const QString& name) const override;

private:
    std::shared_ptr<ds::QELConnect> m_connection;
    mutable QHash<QString, TypeInfo> m_types;
    mutable std::shared_ptr<ds::IQELParamsImpl> m_objectTypes;
};

// SELECTs run through the connection with the logged-on user's rights.
class ConnectionRows : public SqlRowReader {
public:
    explicit ConnectionRows(std::shared_ptr<ds::QELConnect> connection);
    void forEachRow(const QString& sql, const RowVisitor& visit) override;

private:
    std::shared_ptr<ds::QELConnect> m_connection;
};

}  // namespace qel::report
