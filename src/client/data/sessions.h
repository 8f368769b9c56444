// Sessions: the program-wide list of logged-on database sessions. A
// session's position is its server ID (the first database is 1); server ID 0
// means the first. The logon window appends a session after a successful
// logon and empties the list when it unloads.
//
// The first session is the database the error dialog's log and the problem
// report describe: the list installs both providers when it is first used.
#pragma once

#include "client/data/dataglobals.h"

#include <vector>

namespace qel {

class Sessions {
public:
    // Appends the session; answers its position (its server ID).
    static int16_t add(const DataGlobalsPtr& session);
    // The session at that position (0 = 1); Nothing when there is none.
    static DataGlobalsPtr item(int16_t serverID);
    static DataGlobalsPtr first() { return item(1); }
    static int16_t count();
    static void clear();
    static const std::vector<DataGlobalsPtr>& all();

    // What the logon window does with a session that logged on: appends it
    // here, gives it its server ID, and adds its server and display name to
    // the connection map. Answers the server ID.
    static int16_t publish(const DataGlobalsPtr& session);

    // Installs the error log's target and the problem report's database
    // (both read the first logged-on session when they are asked). Called by
    // add; calling it again does no harm.
    static void installProviders();

    // Makes sure the sessions and the connection map let their servers go
    // before the application object ends (a database connection must close
    // while Qt still runs). Called by add and by the map; once is enough.
    static void releaseAtExit();
};

}  // namespace qel
