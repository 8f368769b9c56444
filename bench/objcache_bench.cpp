// The record cache on a 100,000-row table (GRCompany), beside what
// pg_bench measures against plain access (read all, first block,
// UpdateBatch):
//   - open and read every row by Field (three fields of each);
//   - the cost per row of reading every row in blocks as the grid reads, at
//     1,000,000 rows against 100,000 (a second database): the rows are
//     stored without a cost that grows with the set;
//   - Find a row by a column without an index (the last row matches), on a
//     cache whose rows were read already and on one just opened, against a
//     plain SELECT;
//   - an ordinary user's filtered reads: his row filter keeps half the
//     companies; open and read them, Find among them, and the same rows by
//     an SQL text (the rights limits of every table the text reads).
// The cache's side goes through the server with an administrator's rights;
// the plain side runs the statements the work needs on its own connection.
#include "bench_support.h"
#include "measure.h"

#include "components/dataserver/server/connection.h"
#include "components/dataserver/server/user_object.h"
#include "components/dataserver/cache/record_cache.h"
#include "components/dataserver/server/server.h"
#include "components/dataserver/access/users.h"

#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QTemporaryDir>
#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>

using namespace qel;
using namespace qel::ds;

namespace {

QTemporaryDir* g_dir = nullptr;
QString g_db;
ServerPtr g_server;
ServerPtr g_clerk;   // an ordinary user whose row filter hides half the companies
ServerPtr g_big;     // the database of a million companies
constexpr int kRows = 100000;
constexpr int kBigRows = 1000000;
const QString kColumns = QStringLiteral(
    "ID, Code, Name, DXCode, RegNo, E_Mail, CreditLimit, IDGRPriceList, IDGRPriceListC, IDGRCompanyPriceCat, "
    "IDGRTermPayment, IDGRCurrency, IDSettlCompany, SYS_FLAGS, record_state");

QSqlDatabase plain()
{
    return qelbench::plainSqlite(g_db, QStringLiteral("bench_plain"));
}

// A database of the companies 1..rows, its server connected as Admin.
ServerPtr companies(const QString& file, int rows, const QString& connection)
{
    qelbench::createDatabase(file, QStringLiteral("Admin"), QStringLiteral("secret"), 1);
    {
        QSqlQuery q(qelbench::plainSqlite(file, connection));
        q.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                              "INSERT INTO GRCompany (Code, Name, RegNo, E_Mail, CreditLimit) "
                              "SELECT printf('C%06d', i), 'Company number ' || i, 'R' || i, 'mail' || i || '@example.com', "
                              "i * 1.5 FROM n")
                   .arg(rows));
    }
    ServerPtr s = QELServ::create();
    s->Connect(file, QStringLiteral("Admin"), QStringLiteral("secret"), false, 1);
    return s;
}

void buildDatabase()
{
    g_dir = new QTemporaryDir();
    g_db = g_dir->path() + QStringLiteral("/bench.qeldb");
    setPasswordCost(qel::ds::PasswordCost::cheapest());
    registerComponents();
    g_server = companies(g_db, kRows, QStringLiteral("bench_plain"));
    g_big = companies(g_dir->path() + QStringLiteral("/big.qeldb"), kBigRows, QStringLiteral("bench_big"));
    auto users = std::dynamic_pointer_cast<QELUserAdmin>(g_server->Connection()->Functions());
    const int32_t clerk = users->AddUser(QStringLiteral("clerk"), QStringLiteral("pw"), 0, false);
    g_server->Connection()->insertRow(
        QStringLiteral("QELUrights"),
        {QStringLiteral("IDQELUser"), QStringLiteral("Category"), QStringLiteral("ObjectName"), QStringLiteral("Granted"),
         QStringLiteral("FCondition"), QStringLiteral("FActive")},
        {Variant(clerk), Variant(QStringLiteral("REGISTER")), Variant(QStringLiteral("GRCompany")), Variant(2),
         Variant(QStringLiteral("#.CreditLimit <= %1").arg(kRows * 1.5 / 2)), Variant(true)});
    g_clerk = QELServ::create();
    g_clerk->Connect(g_db, QStringLiteral("clerk"), QStringLiteral("pw"), false, 1);
}

CachePtr openCache(const ServerPtr& server = g_server)
{
    return std::dynamic_pointer_cast<QELObjCache>(server->OpenRecords(QStringLiteral("GRCompany"), {}, {}, {}, 4));
}

// --- open and read every row ----------------------------------------------------------------

void BM_OpenReadAll_Cache(benchmark::State& state)
{
    for (auto _ : state) {
        CachePtr c = openCache();
        int64_t n = 0;
        for (c->MoveFirst(); !c->isEOF(); c->MoveNext()) {
            benchmark::DoNotOptimize(c->Field(QStringLiteral("Code")));
            benchmark::DoNotOptimize(c->Field(QStringLiteral("Name")));
            benchmark::DoNotOptimize(c->Field(QStringLiteral("CreditLimit")));
            ++n;
        }
        if (n != kRows)
            state.SkipWithError("rows missing");
    }
}

// Every row read in blocks of the fields a grid shows, as a grid reads.
void readAllInBlocks(benchmark::State& state, const ServerPtr* server, int rows)
{
    VariantArray names = VariantArray::fromList({Variant("Code"), Variant("Name"), Variant("CreditLimit")});
    for (auto _ : state) {
        CachePtr c = openCache(*server);
        int64_t n = 0;
        c->MoveFirst();
        while (!c->isEOF()) {
            const Variant block = c->GetRows(1000, Variant(), Variant(names), true);
            n += block.array().ubound(1) + 1;
        }
        if (n != rows)
            state.SkipWithError("rows missing");
    }
}

// --- Find ---------------------------------------------------------------------------------------

const QString kCriteria = QStringLiteral("Name = 'company NUMBER %1'").arg(kRows);

void BM_Find_LoadedCache(benchmark::State& state)
{
    CachePtr c = openCache();
    c->MoveLast();
    c->Find(QStringLiteral("ID = 0"));   // reads every row once
    for (auto _ : state) {
        if (!c->Find(kCriteria, 0))
            state.SkipWithError("not found");
    }
}

void BM_Find_OpenedCache(benchmark::State& state)
{
    for (auto _ : state) {
        CachePtr c = openCache();
        if (!c->Find(kCriteria, 0))
            state.SkipWithError("not found");
    }
}

void BM_Find_Plain(benchmark::State& state)
{
    QSqlDatabase db = plain();
    for (auto _ : state) {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        q.prepare(QStringLiteral("SELECT ID FROM GRCompany WHERE Name = ? ORDER BY ID"));
        q.addBindValue(QStringLiteral("company NUMBER %1").arg(kRows));
        q.exec();
        if (!q.next())
            state.SkipWithError("not found");
    }
}

// --- an ordinary user's filtered reads -----------------------------------------------------------

CachePtr openClerkCache()
{
    return std::dynamic_pointer_cast<QELObjCache>(g_clerk->OpenRecords(QStringLiteral("GRCompany"), {}, {}, {}, 4));
}

void BM_Filtered_OpenReadAll_Cache(benchmark::State& state)
{
    VariantArray names = VariantArray::fromList({Variant("Code"), Variant("Name"), Variant("CreditLimit")});
    for (auto _ : state) {
        CachePtr c = openClerkCache();
        int64_t n = 0;
        c->MoveFirst();
        while (!c->isEOF()) {
            const Variant block = c->GetRows(1000, Variant(), Variant(names), true);
            n += block.array().ubound(1) + 1;
        }
        if (n != kRows / 2)
            state.SkipWithError("rows missing");
    }
}

void BM_Filtered_Find_OpenedCache(benchmark::State& state)
{
    const QString criteria = QStringLiteral("Name = 'company NUMBER %1'").arg(kRows / 2);
    for (auto _ : state) {
        CachePtr c = openClerkCache();
        if (!c->Find(criteria, 0))
            state.SkipWithError("not found");
    }
}

void BM_Filtered_ReadSql(benchmark::State& state)
{
    const QString sql = QStringLiteral("SELECT Code, Name, CreditLimit FROM GRCompany WHERE Code >= 'C02' ORDER BY Code");
    for (auto _ : state) {
        const RowSet rows = g_clerk->Connection()->readSql(sql);
        if (rows.rows.size() != std::size_t(kRows / 2 - 20000 + 1))
            state.SkipWithError("rows missing");
    }
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    buildDatabase();
    using qelbench::timed;
    timed("OpenReadAll/CacheByField", BM_OpenReadAll_Cache);
    timed("ReadAllInBlocks/1000000", readAllInBlocks, &g_big, kBigRows);
    timed("ReadAllInBlocks/100000", readAllInBlocks, &g_server, kRows);
    timed("Find/LoadedCache", BM_Find_LoadedCache);
    timed("Find/OpenedCache", BM_Find_OpenedCache);
    timed("Find/Plain", BM_Find_Plain);
    timed("Filtered/OpenReadAll/Cache", BM_Filtered_OpenReadAll_Cache);
    timed("Filtered/Find/OpenedCache", BM_Filtered_Find_OpenedCache);
    timed("Filtered/ReadSql", BM_Filtered_ReadSql);
    qelbench::addMeasure({"Read all, per row at 1,000,000 rows against 100,000, SQLite", 1.1,
                          "ReadAllInBlocks/1000000", "ReadAllInBlocks/100000", kBigRows, kRows});
    const int rc = qelbench::runMeasures(argc, argv);
    // The servers close their databases while Qt's SQL connections still
    // exist (a server left to static destruction crashed at exit).
    g_clerk.reset();
    g_server.reset();
    g_big.reset();
    QSqlDatabase::removeDatabase(QStringLiteral("bench_plain"));
    QSqlDatabase::removeDatabase(QStringLiteral("bench_big"));
    delete g_dir;
    return rc;
}
