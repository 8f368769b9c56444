// Opening a libpq connection from keywords and values, for the PostgreSQL
// backend and for the administration's own server connections alike.
#pragma once

#include <QtCore/QString>

#include <utility>
#include <vector>

struct pg_conn;

namespace qel::ds::pg {

// A connection made from the keywords and values in order, handed to libpq in
// UTF-8 (PQconnectdbParams); expandDbname: a connection string or URI under
// "dbname" is expanded. The caller looks at its status and finishes it; null
// only when libpq had no memory.
pg_conn* connectWith(const std::vector<std::pair<QString, QString>>& params, bool expandDbname);

}  // namespace qel::ds::pg
