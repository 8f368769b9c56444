/*
 * Hands a session's hooks on to the role, rights, translation and password code; the two structure
 * hooks do nothing unless the dialect holds rights.
 */
#include "components/dataserver/access/session_access.h"

#include "components/dataserver/access/pg_rights.h"
#include "components/dataserver/access/sql_gate.h"
#include "components/dataserver/access/users.h"
#include "components/dataserver/backends/pg_session.h"
#include "components/dataserver/core/session.h"
#include "components/sql/sql.h"

namespace qel::ds {

namespace {

class SessionAccess final : public AccessHooks {
public:
    void prepareStructure(Session& s) const override
    {
        if (!s.dialect().holdsRights())
            return;
        pg::prepareRoles(s);
        s.exec(sql::postgresSupportSql(pg::hasStandardBodies(s)));
    }

    void finishStructure(Session& s) const override
    {
        if (s.dialect().holdsRights())
            pg::finishRights(s);
    }

    Translated view(Session& s, const QString& text) const override { return gate::view(s, text); }

    // Unqualified, the name would find this method itself and recurse without end.
    QString hashPassword(const QString& password) const override { return qel::ds::hashPassword(password); }
};

}  // namespace

const AccessHooks& sessionAccess()
{
    // Built once, on the first call, and without fields, so callers can share the reference until
    // the program exits.
    static const SessionAccess access;
    return access;
}

}  // namespace qel::ds
