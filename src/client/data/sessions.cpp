/*
 * Keeps the logged-on sessions in one vector local to this unit, where a session's index plus one
 * is its server ID. Sessions enter through add, which publish also uses, and leave when clear or
 * the exit routine empties the whole vector, so an ID stays valid until then. The error dialog and
 * the problem report get callbacks that look up the first session on each request.
 */
#include "client/data/sessions.h"

#include "client/data/datamap.h"
#include "client/runtime/problemreport.h"
#include "components/dataserver/server/params.h"
#include "components/dataserver/core/database_kind.h"
#include "shared/errordialog.h"

#include <QtCore/QCoreApplication>

namespace qel {

namespace {

std::vector<DataGlobalsPtr>& ssList()
{
    static std::vector<DataGlobalsPtr> list;
    return list;
}

// The first logged-on database as the error log and the problem report see it.
std::optional<ErrorLogTarget> ssFirstTarget()
{
    const DataGlobalsPtr s = Sessions::first();
    if (!s || !s->loggedOn())
        return std::nullopt;
    ErrorLogTarget t;
    t.dbKind = s->DBType();
    t.connectionFile = s->ConnectionFile();
    t.displayName = s->DispName();
    // The path is filled in for file databases; other kinds leave it empty.
    t.databasePath = ds::dbkind::isFile(s->DBType()) ? s->DataBase() : QString();
    return t;
}

}  // namespace

int16_t Sessions::add(const DataGlobalsPtr& session)
{
    installProviders();
    releaseAtExit();
    ssList().push_back(session);
    return int16_t(ssList().size());
}

DataGlobalsPtr Sessions::item(int16_t serverID)
{
    const int16_t n = serverID == 0 ? 1 : serverID;
    // Example with two sessions: 0 and 1 give index 0, 2 gives index 1, and 3 or -1 give null.
    if (n < 1 || std::size_t(n) > ssList().size())
        return nullptr;
    return ssList()[std::size_t(n - 1)];
}

int16_t Sessions::count()
{
    return int16_t(ssList().size());
}

void Sessions::clear()
{
    ssList().clear();
}

const std::vector<DataGlobalsPtr>& Sessions::all()
{
    return ssList();
}

int16_t Sessions::publish(const DataGlobalsPtr& session)
{
    // The ID is the position, so the session must be in the list before it can be numbered.
    const int16_t id = add(session);
    session->setServerID(id);
    QELDataMap& map = QELDataMap::instance();
    std::vector<ds::ServerPtr> servers = map.Servers();
    QStringList names = map.SrvName();
    servers.push_back(session->Server());
    names << session->DispName();
    map.setServers(servers);
    map.setSrvName(names);
    return id;
}

void Sessions::releaseAtExit()
{
    static bool registered = false;
    // Without an application object nothing is registered and the flag stays false, so a later
    // call can still do it.
    if (registered || !QCoreApplication::instance())
        return;
    registered = true;
    qAddPostRoutine([] {
        ssList().clear();
        QELDataMap::instance().clear();
    });
}

void Sessions::installProviders()
{
    ErrorDialog::setLogTargetProvider([] { return ssFirstTarget(); });
    ProblemReport::sources().firstDatabase = []() -> std::optional<ReportDatabase> {
        const std::optional<ErrorLogTarget> target = ssFirstTarget();
        if (!target)
            return std::nullopt;
        ReportDatabase db;
        db.target = *target;
        try {
            if (auto connection = Sessions::first()->QELConnect())
                db.isMSDE = connection->RunFunction(ds::connfunc::IsMSDE, ds::IQELParamsImpl::create()).isTrue();
        } catch (...) {
            qel::reportIgnoredError();
            db.isMSDE = false;
        }
        return db;
    };
}

}  // namespace qel
