// Logon to a database with 1,000 users and 10,000 option rows: the data
// server's Connect with what the client asks right after it (user ID, two
// options, the tool rights) and Disconnect, against the raw SQLite
// statements the same logon needs (open, structure version, the user by
// name, the password check, the lock, the audit triggers that name the
// user, the session mark, the options from both option tables, the
// privileges, clearing the mark, close). Both check the password with the
// same PBKDF2 call; the users carry hashes of 1,000 iterations so that the
// database work is what is measured (BM_PasswordCheck shows the cost of the
// real iteration count on its own).
#include "bench_support.h"
#include "measure.h"

#include "components/dataserver/server/connection.h"
#include "components/dataserver/server/user_object.h"
#include "components/dataserver/server/server.h"
#include "components/dataserver/access/users.h"
#include "components/sql/sqliteext.h"

#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QTemporaryDir>

#include <sqlite3.h>

#include <cstring>
#include <memory>

using namespace qel;
using namespace qel::ds;

namespace {

QTemporaryDir* g_dir = nullptr;
QString g_db;
constexpr int kUsers = 1000;
constexpr int kOptionsPerUser = 10;

void buildDatabase()
{
    g_dir = new QTemporaryDir();
    g_db = g_dir->path() + QStringLiteral("/bench.qeldb");
    setPasswordCost(PasswordCost::cheapest());
    registerComponents();
    qelbench::createDatabase(g_db, QStringLiteral("Admin"), QStringLiteral("secret"), 1);
    auto server = QELServ::create();
    server->Connect(g_db, QStringLiteral("Admin"), QStringLiteral("secret"), false, 1);
    auto c = server->Connection();
    auto users = std::dynamic_pointer_cast<QELUserAdmin>(c->Functions());
    c->BeginTrans();
    for (int u = 1; u < kUsers; ++u) {
        const int32_t id = users->AddUser(QStringLiteral("user%1").arg(u), QStringLiteral("pw%1").arg(u), 0, false);
        for (int o = 0; o < kOptionsPerUser; ++o)
            c->WriteOption(id, QStringLiteral("Category%1").arg(o), QStringLiteral("Name%1").arg(o), Variant(o));
    }
    for (int o = 0; o < kOptionsPerUser; ++o)
        c->WriteOption(0, QStringLiteral("General"), QStringLiteral("Global%1").arg(o), Variant(o));
    c->WriteOption(0, QStringLiteral("General"), QStringLiteral("NoAutoEdit"), Variant(QStringLiteral("False")));
    c->CommitTrans();
    // One user whose hash has the cost real users get.
    setPasswordCost(PasswordCost::interactive());
    users->AddUser(QStringLiteral("interactive"), QStringLiteral("secret"), 0, false);
    setPasswordCost(PasswordCost::cheapest());
    server->Disconnect();
}

const QString kUser = QStringLiteral("user777");
const QString kPassword = QStringLiteral("pw777");

void logonThroughServer(benchmark::State& state, const QString& user, const QString& password)
{
    for (auto _ : state) {
        auto server = QELServ::create();
        server->SetProp(serverprop::ComputerName, Variant(QStringLiteral("BENCH")));
        server->SetProp(serverprop::ProgramConnecting, Variant(true));
        server->SetProp(serverprop::Language, Variant(4));
        server->Connect(g_db, user, password, false, 1);
        auto c = server->Connection();
        const int32_t id = c->UserID();
        benchmark::DoNotOptimize(c->ReadOption(id, QStringLiteral("General"), QStringLiteral("NoAutoEdit"), Variant()));
        benchmark::DoNotOptimize(c->ToolRights(id, -1));
        benchmark::DoNotOptimize(c->ReadOption(id, QStringLiteral("QELLanguage"), QStringLiteral("QELLanguage"), Variant(4)));
        server->Disconnect();
    }
}

void BM_LogonThroughServer(benchmark::State& state)
{
    logonThroughServer(state, kUser, kPassword);
}

// A whole logon of a user whose password hash has the default cost
// (Argon2id, libsodium's interactive limits).
void BM_LogonAtInteractiveCost(benchmark::State& state)
{
    setPasswordCost(PasswordCost::interactive());
    logonThroughServer(state, QStringLiteral("interactive"), QStringLiteral("secret"));
    setPasswordCost(PasswordCost::cheapest());
}

struct Stmt {
    sqlite3_stmt* s = nullptr;
    Stmt(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &s, nullptr); }
    ~Stmt() { sqlite3_finalize(s); }
};

QString columnText(sqlite3_stmt* s, int i)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, i)), sqlite3_column_bytes(s, i));
}

void BM_LogonRawSqlite(benchmark::State& state)
{
    const QByteArray path = g_db.toUtf8();
    const QByteArray user = kUser.toUtf8();
    for (auto _ : state) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_busy_timeout(db, 5000);
        qel::sql::registerSqliteExtensions(db);
        sqlite3_exec(db, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
        {
            Stmt v(db, "SELECT Value FROM QELDBInfo WHERE Name = 'StructureVersion'");
            sqlite3_step(v.s);
            benchmark::DoNotOptimize(sqlite3_column_int(v.s, 0));
        }
        int id = 0;
        {
            Stmt u(db, "SELECT ID, PasswordHash, IsEnabled, IsAdmin, Granted FROM QELUser WHERE Name = ?");
            sqlite3_bind_text(u.s, 1, user.constData(), int(user.size()), SQLITE_STATIC);
            if (sqlite3_step(u.s) == SQLITE_ROW) {
                id = sqlite3_column_int(u.s, 0);
                benchmark::DoNotOptimize(verifyPassword(kPassword, columnText(u.s, 1)));
            }
        }
        {
            Stmt l(db, "SELECT Value FROM QELDBInfo WHERE Name = 'LockedBy'");
            sqlite3_step(l.s);
        }
        // The writes that are always audited name the user (GRFilter: one
        // trigger per kind of write, kept for the session).
        for (const char* event : {"INSERT", "UPDATE", "DELETE"}) {
            const char* row = std::strcmp(event, "DELETE") == 0 ? "OLD" : "NEW";
            const int action = event[0] == 'I' ? 8 : event[0] == 'U' ? 4 : 16;
            const QByteArray trigger =
                QStringLiteral("CREATE TEMP TRIGGER \"qel_audit_grfilter_%1\" AFTER %2 ON main.\"GRFilter\" BEGIN "
                               "INSERT INTO \"QELLog\" (\"TS\", \"Action\", \"QELType\", \"RecID\", "
                               "\"IDQELUser\", \"UserName\", \"Description\", \"Detail\") VALUES "
                               "((julianday('now', 'localtime') - 2415018.5), %3, 'GRFilter', %4.\"ID\", %5, '%6', "
                               "%4.\"Name\", %4.\"QELType\"); END")
                    .arg(QChar::fromLatin1(char(event[0] + 32)), QLatin1String(event))
                    .arg(action)
                    .arg(QLatin1String(row))
                    .arg(id)
                    .arg(kUser)
                    .toUtf8();
            if (sqlite3_exec(db, trigger.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
                state.SkipWithError(sqlite3_errmsg(db));
        }
        {
            Stmt m(db, "UPDATE QELUser SET Mode1 = 'BENCH' WHERE ID = ?");
            sqlite3_bind_int(m.s, 1, id);
            sqlite3_step(m.s);
        }
        // An option is the user's own, else the one for all users (user 0 or
        // none), each looked for in both option tables.
        for (const char* name : {"NoAutoEdit", "QELLanguage"}) {
            Stmt o(db, "SELECT OptValue, 1 AS P FROM QELUserOption WHERE IDQELUser = ? AND Category = ? AND Name = ? "
                       "AND OptValue IS NOT NULL UNION ALL "
                       "SELECT OptValue, 2 AS P FROM QELOption WHERE IDQELUser = ? AND Category = ? AND Name = ? "
                       "AND OptValue IS NOT NULL UNION ALL "
                       "SELECT OptValue, 3 AS P FROM QELOption WHERE IDQELUser = 0 AND Category = ? AND Name = ? "
                       "AND OptValue IS NOT NULL UNION ALL "
                       "SELECT OptValue, 3 AS P FROM QELOption WHERE IDQELUser IS NULL AND Category = ? AND Name = ? "
                       "AND OptValue IS NOT NULL UNION ALL "
                       "SELECT OptValue, 4 AS P FROM QELUserOption WHERE IDQELUser = 0 AND Category = ? AND Name = ? "
                       "AND OptValue IS NOT NULL UNION ALL "
                       "SELECT OptValue, 4 AS P FROM QELUserOption WHERE IDQELUser IS NULL AND Category = ? "
                       "AND Name = ? AND OptValue IS NOT NULL ORDER BY P LIMIT 1");
            int i = 1;
            for (int part = 0; part < 6; ++part) {
                if (part < 2)
                    sqlite3_bind_int(o.s, i++, id);
                sqlite3_bind_text(o.s, i++, "General", -1, SQLITE_STATIC);
                sqlite3_bind_text(o.s, i++, name, -1, SQLITE_STATIC);
            }
            sqlite3_step(o.s);
        }
        {
            Stmt r(db, "SELECT IDQELUser, Category, ObjectName, Granted, Denied, Auditing, FCondition, FActive "
                       "FROM QELUrights");
            while (sqlite3_step(r.s) == SQLITE_ROW)
                benchmark::DoNotOptimize(sqlite3_column_int(r.s, 3));
        }
        {
            Stmt m(db, "UPDATE QELUser SET Mode1 = NULL WHERE ID = ?");
            sqlite3_bind_int(m.s, 1, id);
            sqlite3_step(m.s);
        }
        sqlite3_close(db);
    }
}

void BM_PasswordCheck(benchmark::State& state)
{
    const PasswordCost before = passwordCost();
    setPasswordCost(PasswordCost::interactive());
    const QString hash = hashPassword(QStringLiteral("secret"));
    setPasswordCost(before);
    for (auto _ : state)
        benchmark::DoNotOptimize(verifyPassword(QStringLiteral("secret"), hash));
}

// The form stored before: PBKDF2-SHA256 through Qt at 100,000 iterations.
void BM_PasswordCheckOldPbkdf2(benchmark::State& state)
{
    const QString hash = legacyPasswordHash(QStringLiteral("secret"), 100000);
    for (auto _ : state)
        benchmark::DoNotOptimize(verifyPassword(QStringLiteral("secret"), hash));
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    buildDatabase();
    qelbench::timed("LogonThroughServer", BM_LogonThroughServer);
    qelbench::timed("LogonRawSqlite", BM_LogonRawSqlite);
    qelbench::timed("LogonAtInteractiveCost", BM_LogonAtInteractiveCost)->Iterations(10);
    qelbench::timed("PasswordCheck", BM_PasswordCheck)->Iterations(10);
    qelbench::timed("PasswordCheckOldPbkdf2", BM_PasswordCheckOldPbkdf2)->Iterations(5);
    qelbench::addMeasure({"Logon, SQLite", 1.5, "LogonThroughServer", "LogonRawSqlite"});
    const int rc = qelbench::runMeasures(argc, argv);
    delete g_dir;
    return rc;
}
