// The rows of a bench database: a company of a chosen size on top of the demo
// database (its registers, document types, stores and accounts): articles,
// companies, sales invoices with their rows spread evenly over a number of
// years, stock movements between the stores and bank payments of the
// invoices. Everything follows from the seed: the same size and seed give
// the same rows on every machine (the generator's raw numbers, never a
// library's distributions).
#pragma once

#include "shared/tabledata.h"

#include <QtCore/QDate>

#include <cstdint>
#include <vector>

namespace qel::benchdb {

struct BenchSize {
    int articles = 100000;
    int companies = 100000;
    int documentRows = 100000;   // sales invoice rows (1 to 9 per invoice)
    int years = 10;              // the invoices' dates: the years up to lastDay
    QDate lastDay = QDate(2024, 12, 31);
    uint64_t seed = 1;
    // The size of a name: "100k" (100,000 of each) or "1m" (1,000,000
    // document rows over 100,000 articles and companies); false for another.
    static bool named(const QString& name, BenchSize* size);
};

// How many rows each table gets.
struct BenchCounts {
    int articles = 0;
    int companies = 0;
    int invoices = 0;
    int invoiceRows = 0;
    int movements = 0;
    int movementRows = 0;
    int payments = 0;
};

// The tables in the data-file form the template builder writes
// (applyTableData): registers first, then the documents and their rows.
std::vector<TableData> benchTables(const BenchSize& size, BenchCounts* counts = nullptr);

}  // namespace qel::benchdb
