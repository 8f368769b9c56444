// The connection's user object (QELUserAdmin, the connection's "Functions"):
// the named user checks and operations, and the administration of users.
#pragma once

#include "components/dataserver/server/params.h"
#include "platform/object.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>

namespace qel::ds {

class Session;

// The connection's user object: its first member is the logged-on user's
// name; Execute (name, params) answers the named checks and operations with
// "UserName" in params; AddUser, SetPassword and DeleteUser administer users.
class QELUserAdmin : public Object {
public:
    explicit QELUserAdmin(std::shared_ptr<Session> session);

    QString Name() const;
    Variant Execute(const QString& name, const ParamsPtr& params);
    int32_t AddUser(const QString& name, const QString& password, int32_t likeUser, bool admin);
    void SetPassword(const QString& name, const QString& password);
    void DeleteUser(const QString& name);

    static QStringList operationNames();

protected:
    const MemberTable* memberTable() const override;

private:
    std::shared_ptr<Session> m_session;
};

}  // namespace qel::ds
