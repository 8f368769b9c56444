// The record cache against plain Qt SQL doing the same work on the same
// 100,000-row table (GRCompany):
//   - open and read every row (three fields of each; by Field and in blocks
//     as the grid reads), against a plain forward read that keeps nothing and
//     one that keeps the rows it read as Variants, as a cache does;
//   - open and show the first block (64 rows);
//   - Find a row by a column without an index (the last row matches), on a
//     cache whose rows were read already and on one just opened;
//   - save 1,000 changed rows in one transaction (UpdateBatch);
//   - an ordinary user's filtered reads: his row filter keeps half the
//     companies; open and read them, Find among them, and the same rows by
//     an SQL text (the rights limits of every table the text reads).
// The cache's side goes through the server with an administrator's rights;
// the plain side runs the statements the work needs on its own connection.
#include "bench_support.h"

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
constexpr int kRows = 100000;
constexpr int kChanged = 1000;
const QString kColumns = QStringLiteral(
    "ID, Code, Name, DXCode, RegNo, E_Mail, CreditLimit, IDGRPriceList, IDGRPriceListC, IDGRCompanyPriceCat, "
    "IDGRTermPayment, IDGRCurrency, IDSettlCompany, SYS_FLAGS, record_state");

QSqlDatabase plain()
{
    return qelbench::plainSqlite(g_db, QStringLiteral("bench_plain"));
}

void buildDatabase()
{
    g_dir = new QTemporaryDir();
    g_db = g_dir->path() + QStringLiteral("/bench.qeldb");
    setPasswordCost(qel::ds::PasswordCost::cheapest());
    registerComponents();
    qelbench::createDatabase(g_db, QStringLiteral("Admin"), QStringLiteral("secret"), 1);
    {
        QSqlQuery q(plain());
        q.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                              "INSERT INTO GRCompany (Code, Name, RegNo, E_Mail, CreditLimit) "
                              "SELECT printf('C%06d', i), 'Company number ' || i, 'R' || i, 'mail' || i || '@example.com', "
                              "i * 1.5 FROM n")
                   .arg(kRows));
    }
    g_server = QELServ::create();
    g_server->Connect(g_db, QStringLiteral("Admin"), QStringLiteral("secret"), false, 1);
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

CachePtr openCache()
{
    return std::dynamic_pointer_cast<QELObjCache>(g_server->OpenRecords(QStringLiteral("GRCompany"), {}, {}, {}, 4));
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

void BM_OpenReadAll_CacheBlocks(benchmark::State& state)
{
    // The way a grid reads: blocks of rows with the fields it shows.
    VariantArray names = VariantArray::fromList({Variant("Code"), Variant("Name"), Variant("CreditLimit")});
    for (auto _ : state) {
        CachePtr c = openCache();
        int64_t n = 0;
        c->MoveFirst();
        while (!c->isEOF()) {
            const Variant block = c->GetRows(1000, Variant(), Variant(names), true);
            n += block.array().ubound(1) + 1;
        }
        if (n != kRows)
            state.SkipWithError("rows missing");
    }
}

void BM_OpenReadAll_Plain(benchmark::State& state)
{
    QSqlDatabase db = plain();
    for (auto _ : state) {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        q.exec(QStringLiteral("SELECT ") + kColumns + QStringLiteral(" FROM GRCompany ORDER BY ID"));
        int64_t n = 0;
        while (q.next()) {
            benchmark::DoNotOptimize(q.value(1));
            benchmark::DoNotOptimize(q.value(2));
            benchmark::DoNotOptimize(q.value(6));
            ++n;
        }
        if (n != kRows)
            state.SkipWithError("rows missing");
    }
}

// A plain read that keeps what it read, as any cache of the rows must.
void BM_OpenReadAll_PlainKeep(benchmark::State& state)
{
    QSqlDatabase db = plain();
    for (auto _ : state) {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        q.exec(QStringLiteral("SELECT ") + kColumns + QStringLiteral(" FROM GRCompany ORDER BY ID"));
        std::vector<std::vector<Variant>> rows;
        while (q.next()) {
            std::vector<Variant> r(15);
            for (int i = 0; i < 15; ++i)
                r[std::size_t(i)] = Variant::fromQVariant(q.value(i));
            rows.push_back(std::move(r));
        }
        benchmark::DoNotOptimize(rows.size());
    }
}
// --- open and show the first block ------------------------------------------------------------

void BM_OpenFirstBlock_Cache(benchmark::State& state)
{
    VariantArray names = VariantArray::fromList({Variant("Code"), Variant("Name"), Variant("CreditLimit")});
    for (auto _ : state) {
        CachePtr c = openCache();
        benchmark::DoNotOptimize(c->GetRows(64, Variant(), Variant(names), true));
    }
}

void BM_OpenFirstBlock_Plain(benchmark::State& state)
{
    QSqlDatabase db = plain();
    for (auto _ : state) {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        q.exec(QStringLiteral("SELECT COUNT(*) FROM GRCompany"));
        q.next();
        benchmark::DoNotOptimize(q.value(0));
        q.exec(QStringLiteral("SELECT ") + kColumns + QStringLiteral(" FROM GRCompany ORDER BY ID LIMIT 64"));
        while (q.next()) {
            benchmark::DoNotOptimize(q.value(1));
            benchmark::DoNotOptimize(q.value(2));
            benchmark::DoNotOptimize(q.value(6));
        }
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

// --- UpdateBatch of 1,000 changed rows -------------------------------------------------------------

void BM_UpdateBatch_Cache(benchmark::State& state)
{
    qelbench::cacheUpdateBatch(openCache(), kChanged, state);
}

void BM_UpdateBatch_Plain(benchmark::State& state)
{
    qelbench::plainUpdateBatch(plain(), kChanged, state);
}

}  // namespace

BENCHMARK(BM_OpenReadAll_Cache)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenReadAll_CacheBlocks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenReadAll_Plain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenReadAll_PlainKeep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenFirstBlock_Cache)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenFirstBlock_Plain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Find_LoadedCache)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Find_OpenedCache)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Find_Plain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Filtered_OpenReadAll_Cache)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Filtered_Find_OpenedCache)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Filtered_ReadSql)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateBatch_Cache)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateBatch_Plain)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    buildDatabase();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Both servers close their databases while Qt's SQL connections still
    // exist (a server left to static destruction crashed at exit).
    g_clerk.reset();
    g_server.reset();
    QSqlDatabase::removeDatabase(QStringLiteral("bench_plain"));
    delete g_dir;
    return 0;
}
