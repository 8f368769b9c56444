// Builds a bench database: the demo database (template, demo users and
// data) grown by the rows of BenchSlices through the data server
// (BenchWriter), a slice of sliceRows rows at a time, in one transaction.
#pragma once

#include "benchdb/benchdata.h"

namespace qel::benchdb {

// Rows made and held at a time: a few megabytes.
constexpr int kSliceRows = 10000;

// Makes the SQLite database file (which must not exist) and fills it;
// the counts of the rows added. Throws qel::Error.
BenchCounts buildBenchDatabase(const QString& file, const BenchSize& size, int sliceRows = kSliceRows);

// Grows a demo database that is there already (on a PostgreSQL server, made
// by qel_newdemo; or an SQLite file), logged on to as the demo's
// administrator. A database that is no demo, or that was grown before, is
// refused. Throws qel::Error.
BenchCounts growDemoDatabase(const QString& dataSource, int kind, const BenchSize& size,
                              int sliceRows = kSliceRows);

}  // namespace qel::benchdb
