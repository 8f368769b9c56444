// The archive link's route on PostgreSQL (archive_link.h): the session works
// as the owner role while the link lives, the archive's tables are imported
// into the schema "qel_archive" through the foreign server "qel_archive", and
// a second connection to the archive database carries what commits apart
// (the structure's changes, the trigger switches). Internal to the library.
#pragma once

#include "components/dataserver/access/pg_owner_work.h"
#include "components/dataserver/core/backend.h"
#include "components/dataserver/server/archive_link.h"

#include <QtCore/QString>

#include <memory>

namespace qel::ds {

class Session;
class QELServ;

namespace archive {

struct PgRoute {
    std::unique_ptr<pg::OwnerWork> owner;
    std::unique_ptr<Backend> archive;   // the archive database, as its login working as the owner
    int rowsTables = 0;                 // archive rows tables made by the link (Link::archiveRowsTable)
    ~PgRoute();
};

namespace pgroute {

// The archive database the foreign server names ("" when there is none).
QString routedDatabase(Session& s);
// Whether a database of that name exists on the server.
bool databaseExists(Session& s, const QString& name);
// The route's sessions in the archive cost a random read of a page near a
// sequential one (the connection option "options" of the foreign server,
// added when the server has none): the route's statements join a few
// thousand keys or rows with a large table, and with the default costs the
// archive reads the whole table rather than look the keys up.
void plannerCosts(Session& s);
// The foreign tables imported again (inside the caller's transaction).
void importArchive(Session& s);
// The second connection: as the mapping's login, on the archive database,
// working as the owner role, holding the archive's lock for the link.
std::unique_ptr<Backend> openArchive(Session& s, const QString& database);
// The archive's rows tables (Link::archiveRowsTable) dropped: the name
// prefix they are made with.
void dropRowsTables(Backend& archive);
QString rowsTablePrefix();
// The names of the archive's tables (schema public).
QStringList archiveTables(Backend& archive);
// The columns of a table of the live (session) or archive connection.
std::optional<std::vector<DeclaredColumn>> columnsOf(Backend& b, const QString& table);

}  // namespace pgroute
}  // namespace archive
}  // namespace qel::ds
