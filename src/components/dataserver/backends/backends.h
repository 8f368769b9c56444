// The databases the data server opens: the SQLite backend and the dialect of
// each kind, with the SQLite backend's settings.
#pragma once

#include "components/dataserver/core/backend.h"

#include <QtCore/QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace qel::ds {

std::unique_ptr<Backend> makeSqliteBackend();
const Dialect& sqliteDialect();
// The dialect of a database kind (dbkind::); throws OpenFailed for a kind
// that no backend opens.
const Dialect& dialectOf(int kind);

// How long a statement waits for a database that another program has
// locked, before it fails with CannotWrite (a write) or DatabaseBusy (a read)
// (milliseconds; 5000 unless changed).
int busyTimeout();
void setBusyTimeout(int milliseconds);

// The name of the network file system a path lies on ("nfs", "smb", "cifs",
// "fuse", ...), or "" on a local one: SQLite's WAL mode shares memory between
// the clients of one computer only, so files there keep the rollback journal.
QString networkFileSystemOf(const QString& path);
// The name for a file system type of statfs(2) (f_type): "" for local ones.
QString networkFileSystemName(int64_t statfsType);
// Tests: stands in for networkFileSystemOf (an empty function restores it).
void setFileSystemProbe(std::function<QString(const QString& path)> probe);

}  // namespace qel::ds
