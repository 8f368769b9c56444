// The work of a list window, a report and the stock over the bench database
// (tools/benchdb) at 100,000 and at 1,000,000 invoice rows, on SQLite:
//   - the list window over the invoice rows: from the record cache's first
//     block to the first rows painted (the grid's own share, against one
//     frame of the screen), and the longest the list stands still while its
//     count completes and it is scrolled to the last row (against a frame);
//   - filter (the invoices of one month), a new order (by total) and find
//     (an invoice in the middle of the list) of the invoices list, each to
//     the first rows painted: the cost per row they touch at 1,000,000 rows
//     against 100,000;
//   - a list report of 1,000 pages of invoice rows to PDF: the same rows in
//     a database ten times the size;
//   - the stock and cost of every article: the cost per stock row at
//     1,000,000 rows against 100,000;
//   - the archive's synchronisation after one invoice row in a hundred
//     changed: the cost per archive row written at 1,000,000 rows against
//     100,000.
// The databases are made once into a cache folder (QEL_BENCH_CACHE, else
// benchdb-cache beside the program's folder) and kept there; their names
// carry the generator's digest, so changed rows make new ones. Only read
// here: each run opens the same rows.
//
// With QEL_BENCH_SERVER ("host:port" of a PostgreSQL server; the login of
// PGUSER reads the counts) the same runs on the databases qelbench_100k and
// qelbench_1m there (the archive's synchronisation, of SQLite files, is left
// out), made once by
//   qel_newdemo "host:port\\qelbench_1m"
//   qel_benchdb --size 1m "host:port\\qelbench_1m"
// (and so for 100k, without --size), kept as a dump to restore into a fresh
// cluster.
#include "bench_support.h"
#include "list_grid.h"
#include "list_report.h"
#include "list_view.h"
#include "measure.h"

#include "admin/archive/archive_sync.h"
#include "benchdb/benchbuild.h"
#include "client/data/dataglobals.h"
#include "client/data/sdobject.h"
#include "client/data/sessions.h"
#include "client/document/docobject.h"
#include "client/document/forminfo.h"
#include "client/grid/gridmodel.h"
#include "client/grid/gridview.h"
#include "client/grid/qelgrid.h"
#include "client/search/findrunner.h"
#include "components/dataserver/access/users.h"
#include "components/dataserver/core/database_kind.h"
#include "components/dataserver/core/schema.h"
#include "components/dataserver/server/archive_link.h"
#include "components/dataserver/server/connection.h"
#include "components/dataserver/server/server.h"
#include "components/layout/cellinfo.h"
#include "components/report/database_source.h"
#include "components/report/report_painter.h"
#include "components/report/report_run.h"
#include "shared/servfunctions/servfunctions_stock.h"
#include "shared/templatebuild.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>
#include <QtWidgets/QTableView>

#include <map>

#include <libpq-fe.h>
#include <time.h>

using namespace qel;
namespace rep = qel::report;
namespace sf = qel::QELServFunctions;

namespace {

QTemporaryDir* g_dir = nullptr;
constexpr int kBlock = grid::GridModel::BlockSize;
constexpr int kReportRows = 51 * 1000;   // 51 rows a page

// One bench database and what the measures divide by.
struct Size {
    std::string name;          // "100k", "1m"
    QString file;              // the SQLite file, or "host:port\\database" on a server
    int kind = ds::dbkind::SQLite;
    DataGlobalsPtr admin;
    int invoices = 0;
    int monthInvoices = 0;     // the invoices of the filter's month
    int stockRows = 0;
    int32_t firstRow = 0;      // the first bench invoice row's ID
    QString middleInvoice;     // the number of the invoice in the middle of the list
};
std::map<std::string, Size*> g_sizes;

const QString kMonth = QStringLiteral("DocDate >= #2020-03-01# AND DocDate < #2020-04-01#");

QString cacheFolder()
{
    const QString given = qEnvironmentVariable("QEL_BENCH_CACHE");
    if (!given.isEmpty())
        return given;
    return QFileInfo(QCoreApplication::applicationDirPath() + QStringLiteral("/../benchdb-cache")).absoluteFilePath();
}

// The generator's digest: a small company's rows, which change whenever the
// generator does.
QString generatorDigest()
{
    benchdb::BenchSize s;
    s.articles = 20;
    s.companies = 20;
    s.documentRows = 200;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const TableData& t : benchdb::benchTables(s))
        hash.addData(t.toText().toUtf8());
    return QString::fromLatin1(hash.result().toHex().left(12));
}

// The bench database of the size, made when the cache lacks it (under a
// temporary name, renamed when whole).
QString benchDatabase(const QString& sizeName)
{
    const QString folder = cacheFolder();
    QDir().mkpath(folder);
    const QString file = folder + QStringLiteral("/bench-%1-%2.sqlite").arg(sizeName, generatorDigest());
    if (QFileInfo::exists(file))
        return file;
    const QString making = file + QStringLiteral(".making");
    QFile::remove(making);
    benchdb::BenchSize size;
    benchdb::BenchSize::named(sizeName, &size);
    QElapsedTimer took;
    took.start();
    benchdb::buildBenchDatabase(making, size);
    if (!QFile::rename(making, file))
        qFatal("%s cannot be put in place", qPrintable(file));
    qInfo("%s made in %.0f s", qPrintable(file), double(took.elapsed()) / 1000);
    return file;
}

// The PostgreSQL server the bench runs on ("host:port"); empty: SQLite files.
QString benchServer()
{
    return qEnvironmentVariable("QEL_BENCH_SERVER");
}

bool onServer(const Size& s)
{
    return s.kind == ds::dbkind::PostgreSQL;
}

QString scalar(const Size& s, const QString& sql)
{
    if (onServer(s)) {
        // Plain libpq on the server's database, as PGUSER.
        const QString server = benchServer();
        const qsizetype colon = server.lastIndexOf(QLatin1Char(':'));
        const QString database = s.file.mid(s.file.lastIndexOf(QLatin1Char('\\')) + 1);
        const char* keys[] = {"host", "port", "dbname", nullptr};
        const QByteArray host = server.left(colon).toUtf8(), port = server.mid(colon + 1).toUtf8(),
                         db = database.toUtf8();
        const char* values[] = {host.constData(), port.constData(), db.constData(), nullptr};
        PGconn* conn = PQconnectdbParams(keys, values, 0);
        PGresult* r = PQstatus(conn) == CONNECTION_OK ? PQexec(conn, sql.toUtf8().constData()) : nullptr;
        if (!r || PQresultStatus(r) != PGRES_TUPLES_OK || PQntuples(r) < 1)
            qFatal("%s: %s: %s", qPrintable(sql), qPrintable(s.file), PQerrorMessage(conn));
        const QString value = QString::fromUtf8(PQgetvalue(r, 0, 0));
        PQclear(r);
        PQfinish(conn);
        return value;
    }
    QSqlQuery q(qelbench::plainSqlite(s.file, QStringLiteral("size_plain_") + QString::fromStdString(s.name)));
    if (!q.exec(sql) || !q.next())
        qFatal("%s: %s", qPrintable(sql), qPrintable(s.file));
    return q.value(0).toString();
}

Size* openSize(const std::string& name)
{
    auto* s = new Size;
    s->name = name;
    if (benchServer().isEmpty()) {
        s->file = benchDatabase(QString::fromStdString(name));
    } else {
        s->kind = ds::dbkind::PostgreSQL;
        s->file = benchServer() + QStringLiteral("\\qelbench_") + QString::fromStdString(name);
    }
    s->admin = QELDataGlobals::create();
    const DemoUser& admin = demoUsers().front();
    if (s->admin->Logon(s->file, QString::fromLatin1(admin.name), QString::fromLatin1(admin.password), s->kind, 0)
        != 0)
        qFatal("%s: %s", qPrintable(s->file), qPrintable(s->admin->ErrorDescription()));
    s->invoices = scalar(*s, QStringLiteral("SELECT COUNT(*) FROM SDInvoice")).toInt();
    s->monthInvoices = scalar(*s, onServer(*s) ? QStringLiteral("SELECT COUNT(*) FROM SDInvoice WHERE DocDate >= "
                                                                "'2020-03-01' AND DocDate < '2020-04-01'")
                                               : QStringLiteral("SELECT COUNT(*) FROM SDInvoice WHERE DocDate >= "
                                                                "julianday('2020-03-01') - 2415018.5 AND DocDate < "
                                                                "julianday('2020-04-01') - 2415018.5"))
                           .toInt();
    s->stockRows = scalar(*s, QStringLiteral("SELECT COUNT(*) FROM DDStoreDRow")).toInt();
    s->firstRow = scalar(*s, QStringLiteral("SELECT MIN(R.ID) FROM SDInvoiceRow R JOIN SDInvoice I "
                                            "ON I.ID = R.IDSDInvoice WHERE I.DocNo LIKE 'BS-%'"))
                      .toInt();
    s->middleInvoice = QStringLiteral("BS-%1").arg(s->invoices / 2, 8, 10, QLatin1Char('0'));
    return s;
}

void publish(const Size& s)
{
    Sessions::clear();
    Sessions::publish(s.admin);
}

SDObjectPtr opened(const Size& s, const QString& type, const QString& order)
{
    publish(s);
    SDObjectPtr o = SDObject::create();
    o->Init(type, s.admin->Server(), 1);
    o->Load(order, QString(), true);
    return o;
}

// --- the list window over the invoice rows ----------------------------------------------------

const QStringList kRowFields = {QStringLiteral("SortNo"), QStringLiteral("Quantity"), QStringLiteral("Price"),
                                QStringLiteral("Amount")};

// Per iteration: the cache opened and its first block read, then the same
// open through the grid to the first rows painted; the time is what the
// grid adds to the first block.
void firstPaintAfterBlock(benchmark::State& state, Size* s)
{
    auto grid = qelbench::gridOver(kRowFields);
    const Variant fields = qelbench::fieldNames(kRowFields);
    for (auto _ : state) {
        QElapsedTimer block;
        block.start();
        {
            SDObjectPtr o = opened(*s, QStringLiteral("SDInvoiceRow"), QStringLiteral("ID"));
            o->Data()->MoveFirst();
            benchmark::DoNotOptimize(o->Data()->GetRows(kBlock, Variant(), fields, true));
        }
        const qint64 blockNs = block.nsecsElapsed();
        QElapsedTimer painted;
        painted.start();
        SDObjectPtr o = opened(*s, QStringLiteral("SDInvoiceRow"), QStringLiteral("ID"));
        grid->Init(o, Variant());
        qelbench::paintNow(*grid);
        state.SetIterationTime(double(std::max<qint64>(0, painted.nsecsElapsed() - blockNs)) / 1e9);
    }
}

// The processor time of this thread (ns): a pass's own cost, without the
// time other programs of a busy machine took the processor meanwhile.
qint64 threadNs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// The longest the list stands still after its first paint: each pass of
// the event loop while the count completes, then the move to the last row
// with its paint. Beside the wall time, the longest pass in this thread's
// processor time (on a machine other programs keep busy, the wall time of a
// pass counts their share too).
void longestPause(benchmark::State& state, Size* s)
{
    auto grid = qelbench::gridOver(kRowFields);
    qint64 counting = 0, ending = 0, ownLongest = 0;
    for (auto _ : state) {
        SDObjectPtr o = opened(*s, QStringLiteral("SDInvoiceRow"), QStringLiteral("ID"));
        grid->Init(o, Variant());
        qelbench::paintNow(*grid);
        grid::GridModel& model = *grid->model();
        qint64 slowest = 0;
        while (model.countPending()) {
            QElapsedTimer pass;
            pass.start();
            const qint64 own = threadNs();
            QCoreApplication::processEvents();
            ownLongest = std::max(ownLongest, threadNs() - own);
            slowest = std::max(slowest, pass.nsecsElapsed());
        }
        counting = std::max(counting, slowest);
        QElapsedTimer end;
        end.start();
        const qint64 own = threadNs();
        grid->GridCtrl()->scrollToBottom();
        qelbench::paintNow(*grid);
        ownLongest = std::max(ownLongest, threadNs() - own);
        ending = std::max(ending, end.nsecsElapsed());
        slowest = std::max(slowest, end.nsecsElapsed());
        state.SetIterationTime(double(slowest) / 1e9);
        if (model.cacheRows() != model.allRows() || model.cacheRows() < 100000)
            state.SkipWithError("rows missing");
    }
    // Which of the two stood still longest.
    state.counters["count_pass_ms"] = double(counting) / 1e6;
    state.counters["to_end_ms"] = double(ending) / 1e6;
    state.counters["own_cpu_ms"] = double(ownLongest) / 1e6;
}

// --- filter, order and find of the invoices list ------------------------------------------------

// The invoices as a list window shows them.
struct InvoiceList : qelbench::ListView {
    explicit InvoiceList(const Size& s)
        : ListView(opened(s, QStringLiteral("SDInvoice"), QStringLiteral("DocNo")),
                   {QStringLiteral("DocNo"), QStringLiteral("DocDate"), QStringLiteral("TotalAmount")})
    {
    }
};

void filterMonth(benchmark::State& state, Size* s)
{
    InvoiceList list(*s);
    for (auto _ : state) {
        state.PauseTiming();
        list.run(search::FindRunner::RemoveFilter, QString());
        state.ResumeTiming();
        list.run(search::FindRunner::FilterBySelection, kMonth);
        list.paint();
        state.PauseTiming();
        if (list.rows() != s->monthInvoices)
            state.SkipWithError("wrong rows");
        state.ResumeTiming();
    }
}

void orderByTotal(benchmark::State& state, Size* s)
{
    InvoiceList list(*s);
    bool descending = false;
    for (auto _ : state) {
        descending = !descending;
        list.run(search::FindRunner::SetOrder,
                 descending ? QStringLiteral("TotalAmount DESC") : QStringLiteral("TotalAmount"));
        list.paint();
        state.PauseTiming();
        if (list.rows() != s->invoices)
            state.SkipWithError("wrong rows");
        state.ResumeTiming();
    }
}

void findMiddle(benchmark::State& state, Size* s)
{
    InvoiceList list(*s);
    list.rows();
    for (auto _ : state) {
        state.PauseTiming();
        list.data->Data()->MoveFirst();
        state.ResumeTiming();
        if (!list.data->FindEx(QStringLiteral("DocNo"), s->middleInvoice, 0, 0))
            state.SkipWithError("not found");
        list.paint();
    }
}

// --- the report and the stock ----------------------------------------------------------------

// The bench's first kReportRows invoice rows, 51 a page.
rep::ReportDefinition rowList(const Size& s)
{
    rep::ReportDefinition d = qelbench::listReport(
        QStringLiteral("Invoice rows"), QStringLiteral("SDInvoiceRow"), QStringLiteral("ID"),
        {{QStringLiteral("SortNo"), 0, 20, {}},
         {QStringLiteral("Quantity"), 25, 30, QStringLiteral("0")},
         {QStringLiteral("Price"), 60, 30, QStringLiteral("0.00")},
         {QStringLiteral("Amount"), 100, 30, QStringLiteral("0.00")}});
    d.selection = QStringLiteral("{SDInvoiceRow.ID} >= %1 AND {SDInvoiceRow.ID} < %2")
                      .arg(s.firstRow)
                      .arg(s.firstRow + kReportRows);
    return d;
}

void report(benchmark::State& state, Size* s)
{
    const rep::CompiledReport compiled(rowList(*s));
    const QString pdf = g_dir->path() + QStringLiteral("/rows-%1.pdf").arg(QString::fromStdString(s->name));
    publish(*s);
    const std::shared_ptr<ds::QELConnect> conn = s->admin->Server()->Connection();
    for (auto _ : state) {
        rep::ConnectionCatalog catalog(conn);
        rep::ConnectionRows rows(conn);
        rep::DatabaseSource source(catalog, rows);
        const rep::ReportDocument doc = rep::runReport(compiled, source, {});
        rep::writePdf(doc, pdf);
        if (doc.pageCount() != 1000)
            state.SkipWithError("wrong page count");
    }
}

void stock(benchmark::State& state, Size* s)
{
    publish(*s);
    const ObjectPtr conn = std::static_pointer_cast<Object>(s->admin->Server()->Connection());
    for (auto _ : state) {
        const std::vector<sf::StockLine> lines = sf::StockList(conn, sf::StockQuery{});
        if (lines.empty())
            state.SkipWithError("no stock");
        benchmark::DoNotOptimize(lines.data());
    }
}

// The synchronisation of a fresh copy of the database, one invoice row in a
// hundred changed since its archive was made; the time per million archive
// rows written.
void archiveSync(benchmark::State& state, Size* s)
{
    for (auto _ : state) {
        const QString live = g_dir->filePath(QStringLiteral("live-%1.sqlite").arg(QString::fromStdString(s->name)));
        const QString archive = g_dir->filePath(QStringLiteral("archive-%1.sqlite").arg(QString::fromStdString(s->name)));
        QFile::remove(live);
        QFile::remove(archive);
        if (!QFile::copy(s->file, live)) {
            state.SkipWithError("the database cannot be copied");
            break;
        }
        QFile(live).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        ds::ServerPtr server = ds::QELServ::create();
        const DemoUser& admin = demoUsers().front();
        server->Connect(live, QString::fromLatin1(admin.name), QString::fromLatin1(admin.password), false,
                        ds::dbkind::SQLite);
        ds::archive::create(*server->Connection(), archive);
        ds::archive::Refusal why;
        std::unique_ptr<ds::archive::Link> link = ds::archive::Link::open(*server->Connection(), archive, &why);
        if (!link) {
            state.SkipWithError("the archive cannot be opened");
            break;
        }
        // A new archive holds the database as it is: the run copies what
        // changed since, here one invoice row in a hundred.
        link->exec(QStringLiteral("UPDATE main.SDInvoiceRow SET Quantity = Quantity + 1 WHERE ID % 100 = 0"));
        QElapsedTimer took;
        took.start();
        const admin::archive::SyncOutcome done =
            admin::archive::synchronise(*link, *ds::Schema::builtIn(), QDate(2025, 1, 1));
        const double ns = double(took.nsecsElapsed());
        if (done.result != admin::archive::SyncOutcome::Done || done.rowsWritten == 0) {
            const std::string why =
                QString(QStringLiteral("the synchronisation failed (%1, %2 rows): ").arg(int(done.result)).arg(done.rowsWritten) + done.table + QStringLiteral(": ") + done.error)
                    .toStdString();
            state.SkipWithError(why.c_str());
            break;
        }
        state.SetIterationTime(ns / 1e9 / (double(done.rowsWritten) / 1e6));
        state.counters["rows"] = double(done.rowsWritten);
        link.reset();
        server->Disconnect();
        QFile::remove(live);
        QFile::remove(archive);
    }
}

void registerAll()
{
    using qelbench::manuallyTimed;
    using qelbench::timed;
    for (const auto& [name, s] : g_sizes) {
        manuallyTimed("RowsFirstPaintAfterBlock/" + name, firstPaintAfterBlock, s);
        manuallyTimed("RowsLongestPause/" + name, longestPause, s)->Iterations(2);
        timed("FilterMonth/" + name, filterMonth, s);
        timed("OrderByTotal/" + name, orderByTotal, s);
        timed("FindMiddle/" + name, findMiddle, s);
        timed("Report1000Pages/" + name, report, s)->Iterations(1);
        timed("StockOfAll/" + name, stock, s);
        if (!onServer(*s))
            manuallyTimed("ArchiveSyncPerMillionRows/" + name, archiveSync, s)->Iterations(1);
    }
    const Size& k = *g_sizes.at("100k");
    const Size& m = *g_sizes.at("1m");
    using qelbench::addMeasure;
    addMeasure({"List window over 1,000,000 invoice rows: first rows after the cache's first block (frames)", 1.0,
                "RowsFirstPaintAfterBlock/1m", "", 1, 1, qelbench::kFrameMs});
    addMeasure({"List window over 1,000,000 invoice rows: longest pause counting and scrolling to the end (frames)",
                1.0, "RowsLongestPause/1m", "", 1, 1, qelbench::kFrameMs});
    addMeasure({"Filter of a month's invoices, per invoice at 1,000,000 rows against 100,000", 1.2, "FilterMonth/1m",
                "FilterMonth/100k", double(m.monthInvoices), double(k.monthInvoices)});
    addMeasure({"New order of the invoices by total, per invoice at 1,000,000 rows against 100,000", 1.2,
                "OrderByTotal/1m", "OrderByTotal/100k", double(m.invoices), double(k.invoices)});
    addMeasure({"Find of the middle invoice, per invoice at 1,000,000 rows against 100,000", 1.2, "FindMiddle/1m",
                "FindMiddle/100k", double(m.invoices), double(k.invoices)});
    addMeasure({"Report of 1,000 pages of invoice rows at 1,000,000 rows against 100,000", 1.2, "Report1000Pages/1m",
                "Report1000Pages/100k"});
    addMeasure({"Stock and cost of every article, per stock row at 1,000,000 rows against 100,000", 1.2,
                "StockOfAll/1m", "StockOfAll/100k", double(m.stockRows), double(k.stockRows)});
    if (!onServer(m))
        addMeasure({"Archive synchronisation, per row written at 1,000,000 rows against 100,000", 1.2,
                    "ArchiveSyncPerMillionRows/1m", "ArchiveSyncPerMillionRows/100k"});
    if (onServer(m))
        for (qelbench::Measure& each : qelbench::measures())
            each.name += " (PostgreSQL)";
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    g_dir = new QTemporaryDir();
    ds::registerComponents();
    for (const char* name : {"100k", "1m"})
        g_sizes[name] = openSize(name);
    registerAll();
    const int rc = qelbench::runMeasures(argc, argv);
    Sessions::clear();
    for (auto& [name, s] : g_sizes) {
        s->admin->Destroy();
        if (!onServer(*s))
            QSqlDatabase::removeDatabase(QStringLiteral("size_plain_") + QString::fromStdString(name));
        delete s;
    }
    delete g_dir;
    return rc;
}
