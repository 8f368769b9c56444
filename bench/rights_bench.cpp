// A click in the object-rights page on PostgreSQL, where the database server
// holds the rights too, against the same change sent plainly through libpq:
//   - one user's row: the click writes the user's QELUrights row through the
//     data server (its audit entry and the database server's grants and
//     policies brought in step in the same transaction), then the server
//     reads the rights anew and answers what is in force, as the page shows
//     it; the plain side updates the row and grants or revokes the one
//     privilege on the one table in one transaction;
//   - the all-users row: the same for the row that applies to every user;
//     the plain side grants or revokes the privilege for all 100 logins.
// The database has the suite's structure, 100 users with their logins, and
// rights rows of every user on a document and a register.
//   scripts/pg-harness run /tmp/qel-bench -- build/bench/qel_rights_bench
#include "bench_support.h"
#include "measure.h"

#include "components/dataserver/core/database_kind.h"
#include "components/dataserver/server/connection.h"
#include "components/dataserver/server/server.h"
#include "components/dataserver/server/user_object.h"
#include "components/dataserver/access/users.h"

#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>

#include <libpq-fe.h>

#include <unistd.h>

using namespace qel;
using namespace qel::ds;

namespace {

constexpr int kUsers = 100;
constexpr int32_t kChange = 4;

struct Target {
    QString db;
    QString dbName;
    QString conninfo;   // libpq as the superuser
    ServerPtr server;   // the administrator
    std::vector<int32_t> users;
    int32_t userRow = 0;   // the GRCompany row of user 50
    int32_t allRow = 0;    // the all-users GRCompany row
    QStringList logins;
};

Target* g_target = nullptr;

Target* makeTarget()
{
    const std::optional<qelbench::PgCluster> cluster = qelbench::pgClusterFromEnvironment();
    if (!cluster)
        return nullptr;
    auto* t = new Target;
    t->dbName = QStringLiteral("qelrights_%1").arg(getpid());
    t->db = cluster->dataSource(t->dbName);
    if (!qelbench::pgBenchLogin(cluster->conninfo(QStringLiteral("postgres")))) {
        delete t;
        return nullptr;
    }
    qelbench::createDatabase(t->db, QStringLiteral("Bench"), QStringLiteral("bench"), dbkind::PostgreSQL);
    t->conninfo = cluster->conninfo(t->dbName);
    t->server = QELServ::create();
    t->server->Connect(t->db, QStringLiteral("Bench"), QStringLiteral("bench"), false, dbkind::PostgreSQL);
    auto c = t->server->Connection();
    auto admin = std::dynamic_pointer_cast<QELUserAdmin>(c->Functions());
    for (int i = 1; i <= kUsers; ++i) {
        const QString name = QStringLiteral("rightsuser%1").arg(i);
        t->users.push_back(admin->AddUser(name, QStringLiteral("pw"), 0, false));
        t->logins << name;
    }
    // Every user reads companies and invoices; the rows are written plainly
    // and brought in step by the last one, written through the server.
    PGconn* p = qelbench::pgConnect(t->conninfo);
    qelbench::pgRun(p, "INSERT INTO qelurights (idqeluser, category, objectname, granted) "
                       "SELECT id, 'DOCUMENT', 'SDInvoice', 2 FROM qeluser WHERE name LIKE 'rightsuser%'");
    qelbench::pgRun(p, "INSERT INTO qelurights (idqeluser, category, objectname, granted) "
                       "SELECT id, 'REGISTER', 'GRCompany', 2 FROM qeluser WHERE name LIKE 'rightsuser%'");
    PQfinish(p);
    t->allRow = c->insertRow(QStringLiteral("QELUrights"),
                             {QStringLiteral("Category"), QStringLiteral("ObjectName"), QStringLiteral("Granted")},
                             {Variant(QStringLiteral("REGISTER")), Variant(QStringLiteral("GRCompany")), Variant(2)});
    ReadRequest r;
    r.source = QStringLiteral("QELUrights");
    r.fields = {QStringLiteral("ID")};
    r.filter = QStringLiteral("IDQELUser = %1 AND ObjectName = 'GRCompany'").arg(t->users[kUsers / 2]);
    t->userRow = c->readRows(r).rows.at(0).at(0).toLongOr(0);
    return t;
}

void dropTarget(Target& t)
{
    t.server.reset();
    qelbench::pgDropBenchDatabases(QString(t.conninfo).replace(t.dbName, QStringLiteral("postgres")), {t.dbName}, t.logins);
}

// The page's click: the row written, the rights read anew, what is in force.
void clickServer(benchmark::State& state, Target* t, bool allUsers)
{
    auto c = t->server->Connection();
    const int32_t user = allUsers ? 0 : t->users[kUsers / 2];
    const int32_t row = allUsers ? t->allRow : t->userRow;
    // Every run starts with both rows off: a user's row that grants no change
    // leaves the change to the all-users row, which an earlier measure (or an
    // odd number of clicks) may have left on.
    c->updateRow(QStringLiteral("QELUrights"), t->allRow, {QStringLiteral("Granted")}, {Variant(2)});
    c->updateRow(QStringLiteral("QELUrights"), t->userRow, {QStringLiteral("Granted"), QStringLiteral("Denied")},
                 {Variant(2), Variant(0)});
    bool on = false;
    for (auto _ : state) {
        on = !on;
        const int32_t granted = on ? 2 | kChange : 2;
        if (allUsers)
            c->updateRow(QStringLiteral("QELUrights"), row, {QStringLiteral("Granted")}, {Variant(granted)});
        else
            c->updateRow(QStringLiteral("QELUrights"), row, {QStringLiteral("Granted"), QStringLiteral("Denied")},
                         {Variant(granted), Variant(0)});
        c->RunFunction(QStringLiteral("ResetAuditInfo"), t->server->NewParams());
        const int32_t inForce = c->ObjectRights(user, QStringLiteral("REGISTER"), QStringLiteral("GRCompany"), 0, 30);
        if (((inForce & kChange) != 0) != on)
            state.SkipWithError("the click is not in force");
    }
}

// The same change plainly: the row and the privilege in one transaction.
void clickPlain(benchmark::State& state, Target* t, bool allUsers)
{
    PGconn* p = qelbench::pgConnect(t->conninfo);
    const QString grantees = allUsers ? t->logins.join(QStringLiteral(", ")) : t->logins[kUsers / 2];
    const int32_t row = allUsers ? t->allRow : t->userRow;
    bool on = false;
    for (auto _ : state) {
        on = !on;
        const QByteArray sql =
            QStringLiteral("BEGIN; UPDATE qelurights SET granted = %1, denied = 0 WHERE id = %2; %3 UPDATE ON grcompany "
                           "%4 %5; COMMIT")
                .arg(on ? 2 | kChange : 2)
                .arg(row)
                .arg(on ? QStringLiteral("GRANT") : QStringLiteral("REVOKE"), on ? QStringLiteral("TO") : QStringLiteral("FROM"),
                     grantees)
                .toUtf8();
        qelbench::pgRun(p, sql.constData());
    }
    PQfinish(p);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    setPasswordCost(qel::ds::PasswordCost::cheapest());
    registerComponents();
    g_target = makeTarget();
    if (!g_target) {
        qWarning("no PostgreSQL cluster (PGHOST, PGPORT, PGUSER); see scripts/pg-harness run");
        return 0;
    }
    using qelbench::timed;
    for (bool all : {false, true}) {
        const std::string who = all ? "AllUsers" : "OneUser";
        timed("RightsClick/Server/" + who, clickServer, g_target, all);
        timed("RightsClick/Plain/" + who, clickPlain, g_target, all);
    }
    qelbench::addMeasure({"Rights click, one user's row, PostgreSQL", 3.0, "RightsClick/Server/OneUser",
                          "RightsClick/Plain/OneUser"});
    // Reported: every login's grants and policies follow the all-users row.
    qelbench::addMeasure({"Rights click, all users' row (reported), PostgreSQL", 0, "RightsClick/Server/AllUsers",
                          "RightsClick/Plain/AllUsers"});
    const int rc = qelbench::runMeasures(argc, argv);
    dropTarget(*g_target);
    delete g_target;
    return rc;
}
