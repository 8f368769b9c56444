// Merging register records ("cmdDataAggregate" of the list window): the user
// selects the records in the list, chooses in the aggregate dialog the
// record they are merged into, and the data server folds the others into it
// and deletes them ("AggregateRecords" of the record cache, one transaction).
// What the window checks and hands the dialog is a plain function of the
// chosen records; the dialog goes through a replaceable function, so tests
// answer it.
#pragma once

#include "components/dataserver/cache/record_cache.h"

#include <QtCore/QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace qel::wincmd {

namespace text {
constexpr int16_t AggregateFailed = 772;        // "Errors occurred while aggregating records."
constexpr int16_t AggregateMixedTypes = 773;    // "Records to aggregate must be of the same type."
constexpr int16_t AggregateSystemTypes = 774;   // "QEL system document types cannot be aggregated."
}  // namespace text

// What the checks read of one chosen record (only the fields its table has
// a rule for).
struct AggregateRecord {
    int32_t id = 0;
    QString type;        // WRPayHoldBack: Type
    QString docType;     // GRDocType: DocType
    QString qelIndex;    // GRDocType: QELIndex
    Variant companyId;   // GRBankAccount, GRCompContPerson: IDGRCompany
};

// The fields of the records of a table that the checks read besides the ID.
std::vector<QString> aggregateFields(const QString& table);

struct AggregatePlan {
    int16_t refusal = 0;        // a text id when the records may not be merged; 0 when they may
    std::vector<int32_t> ids;   // the records, in the order chosen
    QString filter;             // where the target is searched ("" everywhere)
};
// The checks of the chosen records (in the order they were chosen; the last
// is the one the list stands on) and the filter of the target search: a
// single "Type" of pay hold-backs, a single "DocType" and no system document
// type ("QEL..." index) of document types, the company of bank accounts and
// contact persons.
AggregatePlan aggregatePlan(const QString& table, const std::vector<AggregateRecord>& records);

// The field the dialog searches and shows: "Code" when the list's current
// column shows the code, else "Name", for a table with that field (else the
// other of the two, else "ID").
QString aggregateField(const QString& currentColumn, const std::function<bool(const QString&)>& hasField);

// What the dialog is given, and what it answers.
struct AggregateRequest {
    QString field;
    QString filter;
    ds::CachePtr rows;             // the records the target is searched among
    std::vector<int32_t> ids;      // the records to merge
};
struct AggregateChoice {
    bool canceled = true;
    int32_t target = 0;
};
// The program's aggregate dialog (search::AggregateDialog, modal over the
// main window); tests replace it.
std::function<AggregateChoice(const AggregateRequest&)>& aggregateChooser();

}  // namespace qel::wincmd
