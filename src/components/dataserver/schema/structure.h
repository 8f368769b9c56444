// Making and upgrading the database structure from the schema: the work of
// the named procedures CreateQELDatabase, CreateQELSystem and
// CreateQELQueries.
#pragma once

#include <QtCore/QString>

namespace qel::ds {

class Session;

namespace structure {

// Brings the structure up to the schema: on an empty database every table;
// on an older one the upgrade steps of the versions between, then the tables,
// columns and indexes that are missing. Nothing is dropped: columns an
// administrator added stay. One transaction; the version is stored last.
void createOrUpgrade(Session& s);

// The rows a database needs: on a new database its first administrator (the
// pending user of the session) with the navigator root, the structure date
// option and the database identity.
void createSystemRows(Session& s);

// The stored queries of the schema, made anew.
void createQueries(Session& s);

// The database's structure version (0 when it has none).
int storedVersion(Session& s);

}  // namespace structure
}  // namespace qel::ds
