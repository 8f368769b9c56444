// The data grid over 100,000 articles: from Init to the first rows painted
// (the grid's view grabbed offscreen) against the record cache's own open and
// first block of the same fields; the count of the whole set that follows;
// and scrolling through every row, which reads each row from the cache once
// (counter rows_read_per_row).
#include "client/data/dataglobals.h"
#include "client/data/sessions.h"
#include "client/grid/gridmodel.h"
#include "client/grid/gridview.h"
#include "client/grid/qelgrid.h"
#include "components/dataserver/access/users.h"
#include "components/dataserver/server/connection.h"
#include "components/layout/cellinfo.h"

#include <benchmark/benchmark.h>

#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>

using namespace qel;

namespace {

QTemporaryDir* g_dir = nullptr;
DataGlobalsPtr g_admin;
constexpr int kArticles = 100000;
const QStringList kFields = {QStringLiteral("Code"), QStringLiteral("Name"), QStringLiteral("Cost")};

void buildDatabase()
{
    g_dir = new QTemporaryDir();
    const QString db = g_dir->path() + QStringLiteral("/bench.sqlite");
    ds::setPasswordCost(ds::PasswordCost::cheapest());
    ds::registerComponents();
    g_admin = QELDataGlobals::create();
    g_admin->Logon(db, QStringLiteral("Admin"), QStringLiteral("secret"), 1,
                   logonopt::CreateStructure | logonopt::ConnectFlag);
    auto c = g_admin->QELConnect();
    c->BeginTrans();
    for (int i = 0; i < kArticles; ++i)
        c->insertRow(QStringLiteral("GRArticle"), kFields,
                     {Variant(QStringLiteral("A%1").arg(i, 6, 10, QLatin1Char('0'))),
                      Variant(QStringLiteral("Article %1").arg(i)), Variant(double(i % 1000) / 4)});
    c->CommitTrans();
    Sessions::publish(g_admin);
}

SDObjectPtr loaded()
{
    SDObjectPtr o = SDObject::create();
    o->Init(QStringLiteral("GRArticle"), g_admin->Server(), 1);
    o->Load(QStringLiteral("ID"), QString(), true);
    return o;
}

Variant fieldArray()
{
    std::vector<Variant> names;
    for (const QString& f : kFields)
        names.push_back(Variant(f));
    return Variant(VariantArray::fromList(std::move(names)));
}

std::unique_ptr<QELGrid> newGrid()
{
    auto grid = std::make_unique<QELGrid>();
    std::vector<Variant> cells;
    for (const QString& f : kFields) {
        auto c = layout::CellInfo::make();
        c->setType(1);
        c->setExpr(f);
        c->setCaption(f);
        c->setWidth(2000);
        cells.push_back(Variant(ObjectPtr(c)));
    }
    grid->InitLayout(Variant(VariantArray::fromList(std::move(cells))));
    grid->resize(800, 600);
    grid->show();
    return grid;
}

// The baseline: the record cache opened and its first block read.
void BM_CacheOpenFirstBlock(benchmark::State& state)
{
    const Variant fields = fieldArray();
    for (auto _ : state) {
        SDObjectPtr o = loaded();
        o->Data()->MoveFirst();
        benchmark::DoNotOptimize(o->Data()->GetRows(grid::GridModel::BlockSize, Variant(), fields, true));
    }
}
BENCHMARK(BM_CacheOpenFirstBlock)->Unit(benchmark::kMillisecond);

// The same open, then Init and the first rows painted.
void BM_GridInitFirstPaint(benchmark::State& state)
{
    auto grid = newGrid();
    for (auto _ : state) {
        SDObjectPtr o = loaded();
        grid->Init(o, Variant());
        benchmark::DoNotOptimize(grid->GridCtrl()->viewport()->grab());
    }
}
BENCHMARK(BM_GridInitFirstPaint)->Unit(benchmark::kMillisecond);

// Init to first paint alone, the cache already open (the grid's own share);
// with argument 1 also the count of the rest of the keys that the event loop
// runs right after the first paint (when the scroll bar knows the whole set).
void BM_GridInitFirstPaintOnly(benchmark::State& state)
{
    const bool count = state.range(0) != 0;
    auto grid = newGrid();
    for (auto _ : state) {
        state.PauseTiming();
        SDObjectPtr o = loaded();
        state.ResumeTiming();
        grid->Init(o, Variant());
        benchmark::DoNotOptimize(grid->GridCtrl()->viewport()->grab());
        if (count)
            grid->model()->completeCount();
    }
}
BENCHMARK(BM_GridInitFirstPaintOnly)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Every row's cells asked for once, top to bottom, as scrolling does.
void BM_GridScrollAllRows(benchmark::State& state)
{
    auto grid = newGrid();
    int64_t read = 0, rows = 0;
    for (auto _ : state) {
        grid->Init(loaded(), Variant());
        grid::GridModel& model = *grid->model();
        const int64_t before = model.rowsRead();
        for (int r = 0; r < model.allRows(); ++r)
            for (int c = 0; c < model.columnCount(); ++c)
                benchmark::DoNotOptimize(model.data(model.index(r, c), Qt::DisplayRole));
        read += model.rowsRead() - before;
        rows += model.cacheRows();
    }
    state.counters["rows_read_per_row"] = rows > 0 ? double(read) / double(rows) : 0;
}
BENCHMARK(BM_GridScrollAllRows)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    buildDatabase();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Sessions::clear();
    g_admin.reset();
    delete g_dir;
    return 0;
}
