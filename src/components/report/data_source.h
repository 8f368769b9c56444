// The records a report lays out and the small interface that gives them: the
// database source (database_source.h) reads them through the session's data
// server; tests and previews of fixed data fill ReportRecords themselves.
#pragma once

#include "components/report/definition.h"
#include "components/report/selection.h"
#include "platform/variant.h"

#include <QtCore/QDate>
#include <QtCore/QHash>
#include <QtCore/QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace qel::report {

// The records of one run: one per row of the report's type, or, with a
// detail level, one per detail row together with its head (a head without
// rows once, its detail values Null), in the report's order. Each holds the
// value of every path the report reads.
class ReportRecords {
public:
    ReportRecords() = default;
    explicit ReportRecords(QStringList paths);

    const QStringList& paths() const { return m_paths; }
    // The place of a path (case ignored), -1 when the records do not hold it.
    int pathIndex(const QString& path) const;
    std::size_t size() const { return m_paths.isEmpty() ? m_count : m_values.size() / std::size_t(m_paths.size()); }
    // values: one per path, in the order of paths().
    void add(std::vector<Variant> values);
    const Variant& value(std::size_t record, int path) const
    {
        return m_values[record * std::size_t(m_paths.size()) + std::size_t(path)];
    }

private:
    QStringList m_paths;
    QHash<QString, int> m_index;
    std::vector<Variant> m_values;   // record after record
    std::size_t m_count = 0;         // records without paths
};

// What a run tells its formulas about itself: the day it prints (invalid:
// today) and the user who prints it.
struct PrintInfo {
    QDate date;
    QString user;
    QStringList pictureFolders{};   // where the report's pictures are read from (its own folder, the program's)
    int maxPages = 50000;         // more pages are refused (err::TooLarge)
};

// What the caller adds to the report's own selection for one run.
struct ReportRequest {
    ParameterValues parameters;    // by folded name
    QString selection;             // a selection formula or an IN text ("" for none)
    std::optional<std::vector<int32_t>> ids;   // only these records of the type
    PrintInfo print;
};

class ReportDataSource {
public:
    virtual ~ReportDataSource();
    // The records holding the paths (as the report writes them).
    virtual ReportRecords read(const ReportDefinition& definition, const QStringList& paths,
                               const ReportRequest& request) = 0;
};

}  // namespace qel::report
