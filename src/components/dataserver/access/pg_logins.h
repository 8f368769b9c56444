// Suite users as login roles of a PostgreSQL database (kind 2): entering the
// database as the login, the logon's check of the user, and the logins the
// administration adds, changes and removes. Internal to the library; the
// callers branch on Session::kind.
//
// Roles (pg_rights.h): a suite user is a login role (the user's name folded
// to lower case); PostgreSQL checks the password at logon (SCRAM) and the
// session works as the login, an administrator's too (his owner work goes
// through the owner's functions, pg_owner_functions.h). QELUser carries the
// suite's own flags and rights, which the database server keeps a copy of.
#pragma once

#include "components/dataserver/access/users.h"

#include <QtCore/QString>

namespace qel::ds {

class Session;

namespace pg {

// After connecting to a database with the structure: the session works as
// its login (as the owner role where the login is still its member: the
// older arrangement, pg_rights.h).
void enterDatabase(Session& s);

// The logged-on user: PostgreSQL checked the password; the QELUser row of
// the name (empty: of the login role) must exist and be enabled.
UserRow authenticate(Session& s, const QString& name);

// Suite users as login roles (administrators only; checked by the callers).
// What a login may do in the database follows the user's row and rights
// (pg_rights.h): enabling, disabling and the administrator flag need nothing
// here; removeLogin takes it all away before the login goes.
void addLogin(Session& s, const QString& name, const QString& password, bool admin);
void setPassword(Session& s, const QString& name, const QString& password);
void removeLogin(Session& s, const QString& name);

}  // namespace pg
}  // namespace qel::ds
