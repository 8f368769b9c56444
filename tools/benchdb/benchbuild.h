// Builds a bench database: the demo database (template, demo users and
// data) grown by benchTables through the data server, in one transaction.
#pragma once

#include "benchdb/benchdata.h"

namespace qel::benchdb {

// Makes the SQLite database file (which must not exist) and fills it;
// the counts of the rows added. Throws qel::Error.
BenchCounts buildBenchDatabase(const QString& file, const BenchSize& size);

}  // namespace qel::benchdb
