// Databases reached past the server, for the suites that set up or check
// what the server wrote: an SQLite file through Qt's driver (with the
// server's collation and functions), or a database on the test run's
// cluster as its superuser. A statement that fails is a test failure
// naming it.
#pragma once

#include "error_of.h"

#include "components/dataserver/core/backend.h"

#include <QtCore/QString>
#include <QtCore/QVariant>

#include <functional>
#include <vector>

namespace rawdb {

using Row = std::vector<QVariant>;

using qeltest::errorOf;
// A value as text: numbers in their shortest form, Booleans 1 and 0, Null empty.
QString textOf(const QVariant& v);

// A statement on an SQLite file; the rows it answers.
std::vector<Row> sqlite(const QString& file, const QString& sql);

// A superuser connection to a database of the cluster, kept open until
// closeServers() (the suites close them before the databases are dropped).
qel::ds::Backend& server(const QString& database);
void closeServers();
// A statement and a query on a database of the cluster.
void serverExec(const QString& database, const QString& sql);
std::vector<Row> serverQuery(const QString& database, const QString& sql);

}  // namespace rawdb
