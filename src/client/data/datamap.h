// QELDataMap: the single program-wide map from a server number (1 for the
// first logged-on database) to that database's data server and display
// name. The logon fills it; data objects find their server through it, and
// every part of the program creates data objects through Create.
#pragma once

#include "client/data/sdobject.h"
#include "components/dataserver/server/server.h"
#include "shared/identifiertext.h"
#include "shared/namecaptions.h"
#include "shared/qelbug.h"

#include <QtCore/QStringList>

#include <vector>

namespace qel {

class QELDataMap : public Object {
public:
    // The one instance, made on first use and kept for the whole run.
    static QELDataMap& instance();
    static std::shared_ptr<QELDataMap> shared();

    QELDataMap();
    ~QELDataMap() override;

    // A new data object of the type on that server, initialised, not loaded.
    SDObjectPtr Create(const QString& objectType, int16_t serverID);
    // Does nothing (the map lives as long as the program).
    void Destroy() {}
    // The identifier translated through the server of that number (the text
    // itself when there is no such server).
    Variant Translate(const QString& text, int fromLanguage, int toLanguage, int16_t serverID);
    // The caption of a field path in the user's language through the
    // dictionary of that server ("Partner.Name": "Partner > Name").
    QString fieldPathCaption(const QString& path, int16_t serverID) const;

    // Cleanup, then keeps the servers (position = server number).
    void setServers(const std::vector<ds::ServerPtr>& servers);
    const std::vector<ds::ServerPtr>& Servers() const { return m_servers; }
    // The server at that position; Nothing beyond the list.
    ds::ServerPtr Server(int16_t serverID) const;
    void setSrvName(const QStringList& names) { m_names = names; }
    const QStringList& SrvName() const { return m_names; }
    int16_t Count() const { return int16_t(m_servers.size()); }
    // The script-visible clean-up: the map holds nothing to release (the
    // servers stay), so it does nothing.
    void Cleanup() {}
    // Forgets the servers and names (the logon window's unload, tests).
    void clear();

    QString typeName() const override { return QStringLiteral("QELDataMap"); }

protected:
    const MemberTable* memberTable() const override;

private:
    QELBug m_bug;
    std::vector<ds::ServerPtr> m_servers;
    QStringList m_names;
};


}  // namespace qel
