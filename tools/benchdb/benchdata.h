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
#include <memory>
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

// The tables in the data-file form of the template builder: registers
// first, then the documents and their rows, every row held at once (small
// sizes: tests, the generator's digest).
std::vector<TableData> benchTables(const BenchSize& size, BenchCounts* counts = nullptr);

// The same rows a slice at a time, for sizes too large to hold: one table
// after the other in the order of benchTables, each in slices of at most
// sliceRows rows (the rows of one document are never split, so a slice may
// hold up to eight rows more). Each table is made by a walk through the
// seed's numbers from the start that formats only its own rows; what is held
// besides the slice is a cost and a unit per article.
class BenchSlices {
public:
    BenchSlices(const BenchSize& size, int sliceRows);
    ~BenchSlices();
    BenchSlices(const BenchSlices&) = delete;
    BenchSlices& operator=(const BenchSlices&) = delete;

    // The next slice: its table's name, key and columns and its next rows
    // (every table gives at least one slice, though it has no rows); false
    // after the last.
    bool next(TableData* slice);
    // The rows of each table, whole once next gave false.
    const BenchCounts& counts() const { return m_counts; }

private:
    class Walk;
    BenchSize m_size;
    int m_sliceRows;
    int m_table = 0;
    std::unique_ptr<Walk> m_walk;
    BenchCounts m_counts;
};

}  // namespace qel::benchdb
