// The closing of the open database, whatever comes next (Close, Open or New
// on the database page, the end of the program): changes a page holds and
// has not saved are asked about first (No keeps the database open), a
// database this program locked is offered its unlock, the pages let go of
// what they hold ("cmdCloseDatabase") and the database is closed.
#pragma once

namespace qel::admin {

class AdminDatabase;

// True when no database is open afterwards; false while one is being
// opened or when the administrator keeps it open.
bool closeDatabase(AdminDatabase& db);

}  // namespace qel::admin
