// Builds a bench database: the demo database (template, demo users and
// data) grown by benchTables through the data server, in one transaction.
#pragma once

#include "benchdb/benchdata.h"

namespace qel::benchdb {

// Makes the SQLite database file (which must not exist) and fills it;
// the counts of the rows added. Throws qel::Error.
BenchCounts buildBenchDatabase(const QString& file, const BenchSize& size);

// Grows a demo database that is there already (on a PostgreSQL server, made
// by qel_newdemo; or an SQLite file), logged on to as the demo's
// administrator. A database that is no demo, or that was grown before, is
// refused. Throws qel::Error.
BenchCounts growDemoDatabase(const QString& dataSource, int kind, const BenchSize& size);

}  // namespace qel::benchdb
