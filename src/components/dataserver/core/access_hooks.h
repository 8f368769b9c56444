// What the folders below access/ (backends, schema) need of it, asked through
// the session: the access layer implements it (access/session_access.h), the
// server gives it to each session it makes (Session::access), so the lower
// folders call up without including access/.
#pragma once

#include "components/dataserver/core/translated.h"

#include <QtCore/QString>

namespace qel::ds {

class Session;

class AccessHooks {
public:
    virtual ~AccessHooks() = default;

    // Before the structure is made or brought up to date, inside its
    // transaction: a database that holds the rights itself gets its roles and
    // their rights on the database and what the translator's SQL needs there
    // (pg_rights.h). After it: the database's own copy of the rights.
    virtual void prepareStructure(Session& s) const = 0;
    virtual void finishStructure(Session& s) const = 0;

    // A statement of the server's own (an upgrade step, a stored query) in
    // the suite's SQL, as the gate translates it for the database (a view's
    // rules: no caller's rights apply).
    virtual Translated view(Session& s, const QString& text) const = 0;
    // The stored hash of a password (users.h).
    virtual QString hashPassword(const QString& password) const = 0;
};

}  // namespace qel::ds
