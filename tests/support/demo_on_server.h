// The demo database on the test run's PostgreSQL cluster: made once per
// build of the program (under `madeName`) with the demo users' logins made
// past the suite, as a database administrator would, and copied per test.
// Header only: the programs that use it link qel_shared and qel_pg_server.
#pragma once

#include "pg_server.h"

#include "shared/templatebuild.h"

namespace pgtest {

// The name of a fresh copy of the demo database, `name` in its name.
inline QString demoCopyOnServer(const QString& madeName, const QString& name)
{
    QStringList logins;
    for (const qel::DemoUser& u : qel::demoUsers()) {
        makeLogin(QString::fromLatin1(u.name), QString::fromLatin1(u.password));
        logins << QString::fromLatin1(u.name);
    }
    return copyOfMadeOnce(
        madeName, name,
        [] {
            const QString fresh = newDatabaseName(QStringLiteral("made_once"));
            qel::createDemoDatabase(serverPrefix() + fresh, 2);
            return fresh;
        },
        logins);
}

}  // namespace pgtest
