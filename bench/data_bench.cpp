// The data layer's cost over the record cache it wraps: a user with a rights
// condition opens a data object over 10,000 companies and reads the first
// 100 rows (Load: the rights condition, the fixed exclusions, then the
// cache), against opening the same rows with the server's OpenRecords and
// the same condition; and a field read through SDObject against one on the
// cache.
#include "client/data/dataglobals.h"
#include "client/data/datamap.h"
#include "client/data/sessions.h"
#include "components/dataserver/server/connection.h"
#include "components/dataserver/server/user_object.h"
#include "components/dataserver/access/users.h"

#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QTemporaryDir>

using namespace qel;

namespace {

// Owned by hand: buildDatabase creates it and main deletes it last, since its destructor removes
// the directory that holds the database.
QTemporaryDir* g_dir = nullptr;
DataGlobalsPtr g_user;
constexpr int kCompanies = 10000;
constexpr int kRead = 100;

void buildDatabase()
{
    g_dir = new QTemporaryDir();
    const QString db = g_dir->path() + QStringLiteral("/bench.sqlite");
    // Set before the first user is added, because a password is hashed at the cost in force at
    // that moment.
    ds::setPasswordCost(ds::PasswordCost::cheapest());
    ds::registerComponents();
    auto admin = QELDataGlobals::create();
    admin->Logon(db, QStringLiteral("Admin"), QStringLiteral("secret"), 1, logonopt::CreateStructure | logonopt::ConnectFlag);
    auto c = admin->QELConnect();
    auto users = std::dynamic_pointer_cast<ds::QELUserAdmin>(c->Functions());
    const int32_t mari = users->AddUser(QStringLiteral("Mari"), QStringLiteral("pw"), 0, false);
    c->Execute(QStringLiteral("INSERT INTO QELUrights (IDQELUser, Category, ObjectName, Granted, FActive) "
                              "VALUES (%1, 'REGISTER', '', 30, 0)").arg(mari), 0);
    // This condition has to stay the same as the one BM_CacheOpenAndRead writes out without the
    // "#." prefix; if only one of them changes, the two open benchmarks no longer select the same
    // rows.
    c->Execute(QStringLiteral("INSERT INTO QELUrights (IDQELUser, Category, ObjectName, Granted, FCondition, FActive) "
                              "VALUES (%1, 'REGISTER', 'GRCompany', 30, '#.CreditLimit >= 0', -1)").arg(mari), 0);
    // One transaction spans all the inserts; without it SQLite would commit each of the 10,000
    // rows on its own.
    c->BeginTrans();
    // The number is padded to five digits, so 7 gives C00007 and the last row is C09999. Sorting
    // Code as text therefore follows the insert order.
    for (int i = 0; i < kCompanies; ++i)
        c->insertRow(QStringLiteral("GRCompany"), {QStringLiteral("Code"), QStringLiteral("Name")},
                     {Variant(QStringLiteral("C%1").arg(i, 5, 10, QLatin1Char('0'))), Variant(QStringLiteral("Name %1").arg(i))});
    c->CommitTrans();
    admin->Destroy();
    // The benchmarks run as Mari, not Admin, so that her rights rows come into play.
    g_user = QELDataGlobals::create();
    g_user->Logon(db, QStringLiteral("Mari"), QStringLiteral("pw"), 1, 0);
    Sessions::publish(g_user);
}

// Stops after kRead rows or at the end of the cache, whichever comes first, so a condition that
// lets fewer rows through shortens the work without any error.
void readRows(const ds::CachePtr& c, benchmark::State& state)
{
    c->MoveFirst();
    for (int i = 0; i < kRead && !c->isEOF(); ++i, c->MoveNext())
        benchmark::DoNotOptimize(c->Field(QStringLiteral("Name")));
    (void)state;
}

void BM_CacheOpenAndRead(benchmark::State& state)
{
    // The cache is created inside the loop, so each iteration pays for a fresh open and for
    // releasing the cache.
    for (auto _ : state) {
        ds::CachePtr c = ds::QELObjCache::createServer(g_user->Server(), QStringLiteral("GRCompany"));
        c->setOrder(QStringLiteral("Code"));
        c->SetProp(ds::cacheprop::ExtraCondition, QStringLiteral("CreditLimit >= 0"));
        c->Open();
        readRows(c, state);
    }
}
BENCHMARK(BM_CacheOpenAndRead)->Unit(benchmark::kMillisecond);

void BM_DataObjectLoadAndRead(benchmark::State& state)
{
    for (auto _ : state) {
        SDObjectPtr o = QELDataMap::instance().Create(QStringLiteral("GRCompany"), 1);
        // No condition is passed here, unlike in BM_CacheOpenAndRead; it comes from the rights of
        // the logged-on user.
        o->Load(QStringLiteral("Code"));
        readRows(o->Data(), state);
    }
}
BENCHMARK(BM_DataObjectLoadAndRead)->Unit(benchmark::kMillisecond);

void BM_CacheField(benchmark::State& state)
{
    SDObjectPtr o = QELDataMap::instance().Create(QStringLiteral("GRCompany"), 1);
    o->Load(QStringLiteral("Code"));
    const ds::CachePtr c = o->Data();
    // Loading stays outside the loop and the cursor never moves, so each pass reads Name from the
    // same row.
    for (auto _ : state)
        benchmark::DoNotOptimize(c->Field(QStringLiteral("Name")));
}
BENCHMARK(BM_CacheField);

void BM_DataObjectField(benchmark::State& state)
{
    // Same setup as BM_CacheField, so the difference between the two times is what SDObject::Field
    // adds.
    SDObjectPtr o = QELDataMap::instance().Create(QStringLiteral("GRCompany"), 1);
    o->Load(QStringLiteral("Code"));
    for (auto _ : state)
        benchmark::DoNotOptimize(o->Field(QStringLiteral("Name")));
}
BENCHMARK(BM_DataObjectField);

void BM_ObjectTypes(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(g_user->Server()->ObjectTypes());
}
BENCHMARK(BM_ObjectTypes)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Runs before the benchmark flags are parsed, so the database is built even when a filter
    // selects a single benchmark.
    buildDatabase();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The published session and the data map are cleared before the last global reference to the
    // session goes, and the directory is deleted only after that.
    Sessions::clear();
    QELDataMap::instance().clear();
    g_user.reset();
    delete g_dir;
    return 0;
}
