// Report parameter rows: the rows of a report form's parameter sheet handed
// to the report engine as keyed values, and the parameter names of a stored
// report imported as new rows. The report engine sits behind an interface
// (the engine comes with the report issues; tests give a fake). A stored
// report is written for the engine only into a private temporary folder of
// its own under a fixed name, never under a name taken from the database.
#pragma once

#include "components/dataserver/cache/record_cache.h"
#include "platform/variant.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace qel::grid {

// The report engine's view of a report file: its parameter fields (name, description).
class ReportEngine {
public:
    virtual ~ReportEngine() = default;
    virtual std::vector<std::pair<QString, QString>> parameterFields(const QString& reportFile) = 0;
};

// The report engine the program installs (null until there is one: no
// report's parameters can be imported then).
std::shared_ptr<ReportEngine>& reportEngine();

// One parameter row.
struct ParameterRow {
    static constexpr int AmountCount = 12;
    QString name;
    Variant reportData;
    std::vector<Variant> amounts;   // Amount, Amount2 .. Amount12
};

// The keyed values of the rows: a row's ReportData under its name; a
// "Formula" or "Query" row gives its first amount under the name and under
// name$1, and its n-th amount under name$n. A key already taken (case
// ignored) adds nothing.
std::vector<std::pair<QString, Variant>> parameterValues(const std::vector<ParameterRow>& rows);

// The parameter fields of a stored report (its file's bytes) through the
// engine; the file lives only while the engine reads it, in a private folder.
std::vector<std::pair<QString, QString>> reportParameters(ReportEngine& engine, const QByteArray& report);

// The field name of the n-th amount (1: "Amount").
QString amountField(int n);

// The file of the stored report of that name kept for the table (the report
// table's Name and QELType, both compared as quoted literals); nullopt when
// there is none.
std::optional<QByteArray> storedReport(const ds::ServerPtr& server, const QString& reportName, const QString& table);

// Adds a row (ReportVar, Description) for every parameter field whose name
// no row's ReportVar holds yet; the number of rows added.
int importParameterRows(const ds::CachePtr& rows, const std::vector<std::pair<QString, QString>>& fields);

}  // namespace qel::grid
