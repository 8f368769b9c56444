// The data grid over the articles (a million in the database; a list shows
// the first 10,000, 100,000 or all of them by its filter):
//   - from Init to the first rows painted (the grid's view grabbed
//     offscreen) at 100,000 rows, with the record cache's open, against one
//     frame of the screen; the cache's own open and first block beside it;
//   - the count of the whole set that the event loop completes after the
//     first paint, at 10,000, 100,000 and 1,000,000 rows: its cost per row
//     (the same at any size) and the longest pass of the event loop while
//     it runs (shorter than a frame: the list never stalls);
//   - scrolling through every row, which reads each row from the cache once
//     (counter rows_read_per_row).
#include "bench_support.h"
#include "list_grid.h"
#include "measure.h"

#include "client/data/dataglobals.h"
#include "client/data/sessions.h"
#include "client/grid/gridmodel.h"
#include "client/grid/gridview.h"
#include "client/grid/qelgrid.h"
#include "components/dataserver/access/users.h"
#include "components/dataserver/server/connection.h"
#include "components/layout/cellinfo.h"

#include <benchmark/benchmark.h>

#include <QtCore/QElapsedTimer>
#include <QtCore/QTemporaryDir>
#include <QtSql/QSqlQuery>
#include <QtWidgets/QApplication>

using namespace qel;

namespace {

QTemporaryDir* g_dir = nullptr;
DataGlobalsPtr g_admin;
constexpr int kArticles = 100000;          // the rows of the first-paint and scrolling benchmarks
constexpr int kAllArticles = 1000000;      // the rows in the database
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
    {
        QSqlQuery q(qelbench::plainSqlite(db, QStringLiteral("grid_plain")));
        q.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                              "INSERT INTO GRArticle (Code, Name, Cost) "
                              "SELECT printf('A%07d', i), 'Article ' || i, (i % 1000) / 4.0 FROM n")
                   .arg(kAllArticles - 1));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("grid_plain"));
    Sessions::publish(g_admin);
}

// The first `rows` articles, as a list with that filter opens them.
SDObjectPtr loaded(int rows = kArticles)
{
    SDObjectPtr o = SDObject::create();
    o->Init(QStringLiteral("GRArticle"), g_admin->Server(), 1);
    o->Load(QStringLiteral("ID"), rows < kAllArticles ? QStringLiteral("ID <= %1").arg(rows) : QString(), true);
    return o;
}

// The baseline: the record cache opened and its first block read.
void BM_CacheOpenFirstBlock(benchmark::State& state)
{
    const Variant fields = qelbench::fieldNames(kFields);
    for (auto _ : state) {
        SDObjectPtr o = loaded();
        o->Data()->MoveFirst();
        benchmark::DoNotOptimize(o->Data()->GetRows(grid::GridModel::BlockSize, Variant(), fields, true));
    }
}

// The same open, then Init and the first rows painted.
void BM_GridInitFirstPaint(benchmark::State& state)
{
    auto grid = qelbench::gridOver(kFields);
    for (auto _ : state) {
        SDObjectPtr o = loaded();
        grid->Init(o, Variant());
        benchmark::DoNotOptimize(grid->GridCtrl()->viewport()->grab());
    }
}

// Init to first paint alone, the cache already open (the grid's own share).
void BM_GridInitFirstPaintOnly(benchmark::State& state)
{
    auto grid = qelbench::gridOver(kFields);
    for (auto _ : state) {
        state.PauseTiming();
        SDObjectPtr o = loaded();
        state.ResumeTiming();
        grid->Init(o, Variant());
        benchmark::DoNotOptimize(grid->GridCtrl()->viewport()->grab());
    }
}

// The count the event loop completes after the first paint, at state.range(0)
// rows: its whole time (per row in the measures), and with `longest` the
// longest pass of the event loop while it runs (the longest the list stands
// still for its user).
void keyCount(benchmark::State& state, bool longest)
{
    const int rows = int(state.range(0));
    auto grid = qelbench::gridOver(kFields);
    for (auto _ : state) {
        SDObjectPtr o = loaded(rows);
        grid->Init(o, Variant());
        grid->GridCtrl()->viewport()->grab();
        grid::GridModel& model = *grid->model();
        QElapsedTimer whole;
        whole.start();
        qint64 slowest = 0;
        while (model.countPending()) {
            QElapsedTimer pass;
            pass.start();
            QCoreApplication::processEvents();
            slowest = std::max(slowest, pass.nsecsElapsed());
        }
        state.SetIterationTime(double(longest ? slowest : whole.nsecsElapsed()) / 1e9);
        if (model.cacheRows() != rows)
            state.SkipWithError("rows missing");
    }
}

// Every row's cells asked for once, top to bottom, as scrolling does.
void BM_GridScrollAllRows(benchmark::State& state)
{
    auto grid = qelbench::gridOver(kFields);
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

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    buildDatabase();
    using qelbench::timed;
    timed("CacheOpenFirstBlock", BM_CacheOpenFirstBlock);
    timed("GridInitFirstPaint", BM_GridInitFirstPaint);
    timed("GridInitFirstPaintOnly", BM_GridInitFirstPaintOnly);
    timed("GridScrollAllRows", BM_GridScrollAllRows)->Iterations(3);
    for (const int rows : {10000, 100000, kAllArticles}) {
        qelbench::manuallyTimed("KeyCount", keyCount, false)->Arg(rows);
        qelbench::manuallyTimed("KeyCountLongestPass", keyCount, true)->Arg(rows);
    }
    qelbench::addMeasure({"Grid open to first paint at 100,000 rows (frames)", 1.0, "GridInitFirstPaint", "", 1, 1,
                          qelbench::kFrameMs});
    qelbench::addMeasure({"Key count per row at 100,000 rows against 10,000", 1.2, "KeyCount/100000",
                          "KeyCount/10000", 100000, 10000});
    qelbench::addMeasure({"Key count per row at 1,000,000 rows against 100,000", 1.2, "KeyCount/1000000",
                          "KeyCount/100000", 1000000, 100000});
    qelbench::addMeasure({"Key count at 1,000,000 rows: longest pause (frames)", 1.0, "KeyCountLongestPass/1000000",
                          "", 1, 1, qelbench::kFrameMs});
    const int rc = qelbench::runMeasures(argc, argv);
    Sessions::clear();
    g_admin.reset();
    delete g_dir;
    return rc;
}
