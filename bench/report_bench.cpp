// A list report of 1,000 pages (51,000 articles: code, name, cost, page n of
// m, a grand total) to a PDF file through the report engine (the data
// server's connection with its rights, the layout, the painter), against the
// same rows read by one plain query (the sqlite3 C interface; libpq) and
// their texts drawn page by page with QPdfWriter. On SQLite and on
// PostgreSQL; the engine's pages per second are reported. Each side writes
// the report once off the clock before the repetitions (fonts found and
// loaded, the rows in the file system's cache), and the allocator's
// thresholds are fixed for the whole program: both sides grow buffers of
// many megabytes, and with glibc's thresholds adapting to what was freed
// before, the same pass took 1.1 s or 5 s depending on which side had run
// earlier in the process.
// PostgreSQL runs on the cluster named by PGHOST, PGPORT and PGUSER:
//   scripts/pg-harness run /tmp/qel-bench -- build/bench/qel_report_bench
#include "bench_support.h"
#include "list_report.h"
#include "measure.h"

#include "components/dataserver/access/users.h"
#include "components/dataserver/core/database_kind.h"
#include "components/dataserver/server/connection.h"
#include "components/report/database_source.h"
#include "components/report/report_painter.h"
#include "components/report/report_run.h"

#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtGui/QPageSize>
#include <QtGui/QPainter>
#include <QtGui/QPdfWriter>
#include <QtWidgets/QApplication>

#include <malloc.h>
#include <unistd.h>

using namespace qel;
namespace rep = qel::report;

namespace {

QTemporaryDir* g_dir = nullptr;
constexpr int kRowsPerPage = 51;
constexpr int kPages = 1000;
constexpr int kArticles = kRowsPerPage * kPages;

struct Target {
    int kind = ds::dbkind::SQLite;
    std::string name;
    QString db;               // the server's data source
    QString plainConninfo;    // PostgreSQL: libpq as the superuser
    QString pgDatabase;
    ds::ServerPtr server;
};
std::vector<Target*> g_targets;

// The articles by code, 51 a page.
rep::ReportDefinition articleList()
{
    return qelbench::listReport(QStringLiteral("Articles"), QStringLiteral("GRArticle"), QStringLiteral("Code"),
                                {{QStringLiteral("Code"), 0, 30, {}},
                                 {QStringLiteral("Name"), 35, 100, {}},
                                 {QStringLiteral("Cost"), 150, 30, QStringLiteral("0.00")}});
}

Target* sqliteTarget()
{
    auto* t = new Target;
    t->name = "SQLite";
    t->db = g_dir->path() + QStringLiteral("/bench.sqlite");
    qelbench::createDatabase(t->db, QStringLiteral("Admin"), QStringLiteral("secret"), t->kind);
    QSqlQuery q(qelbench::plainSqlite(t->db, QStringLiteral("report_fill")));
    q.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                          "INSERT INTO GRArticle (Code, Name, Cost) "
                          "SELECT printf('A%07d', i), 'Article ' || i, (i % 1000) / 4.0 FROM n")
               .arg(kArticles - 1));
    t->server = ds::QELServ::create();
    t->server->Connect(t->db, QStringLiteral("Admin"), QStringLiteral("secret"), false, t->kind);
    return t;
}

Target* postgresTarget()
{
    const std::optional<qelbench::PgCluster> cluster = qelbench::pgClusterFromEnvironment();
    if (!cluster || !qelbench::pgBenchLogin(cluster->conninfo(QStringLiteral("postgres"))))
        return nullptr;
    auto* t = new Target;
    t->kind = ds::dbkind::PostgreSQL;
    t->name = "PostgreSQL";
    t->pgDatabase = QStringLiteral("qelreportbench_%1").arg(getpid());
    t->db = cluster->dataSource(t->pgDatabase);
    qelbench::createDatabase(t->db, QStringLiteral("Bench"), QStringLiteral("bench"), t->kind);
    t->plainConninfo = cluster->conninfo(t->pgDatabase);
    PGconn* c = qelbench::pgConnect(t->plainConninfo);
    qelbench::pgRun(c, QStringLiteral("INSERT INTO grarticle (code, name, cost) "
                                      "SELECT 'A' || lpad(i::text, 7, '0'), 'Article ' || i, (i % 1000) / 4.0 "
                                      "FROM generate_series(0, %1) i; ANALYZE")
                           .arg(kArticles - 1)
                           .toUtf8()
                           .constData());
    PQfinish(c);
    t->server = ds::QELServ::create();
    t->server->Connect(t->db, QStringLiteral("Bench"), QStringLiteral("bench"), false, t->kind);
    return t;
}

void dropPostgres(Target& t)
{
    t.server->Disconnect();
    t.server.reset();
    PGconn* c = qelbench::pgConnect(QString(t.plainConninfo).replace(t.pgDatabase, QStringLiteral("postgres")));
    PQclear(PQexec(c, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(t.pgDatabase).toUtf8().constData()));
    PQfinish(c);
}

// The report run through the engine to a PDF file; its page count.
int enginePass(const Target& t)
{
    static const rep::CompiledReport report(articleList());
    const QString pdf = g_dir->path() + QStringLiteral("/engine-%1.pdf").arg(QString::fromStdString(t.name));
    rep::ConnectionCatalog catalog(t.server->Connection());
    rep::ConnectionRows rows(t.server->Connection());
    rep::DatabaseSource source(catalog, rows);
    const rep::ReportDocument doc = rep::runReport(report, source, {});
    rep::writePdf(doc, pdf);
    return doc.pageCount();
}

void engine(benchmark::State& state, Target* t)
{
    int pages = 0;
    for (auto _ : state) {
        const int printed = enginePass(*t);
        pages += printed;
        if (printed != kPages)
            state.SkipWithError("wrong page count");
    }
    state.counters["pages/s"] = benchmark::Counter(double(pages), benchmark::Counter::kIsRate);
}

// The plain side: each row's three texts at the same places, the page's
// header and "Page n of m", drawn with QPdfWriter at the engine's resolution.
class PlainPdf {
public:
    explicit PlainPdf(const QString& path) : m_writer(path)
    {
        m_writer.setResolution(720);
        m_writer.setPageSize(QPageSize(QPageSize::A4));
        m_writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        m_painter.begin(&m_writer);
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPixelSize(int(9 * 10));
        m_painter.setFont(f);
        m_u = m_writer.resolution() / 25.4;
        header();
    }
    void row(const QString& code, const QString& name, double cost)
    {
        if (m_row == kRowsPerPage) {
            footer();
            m_writer.newPage();
            ++m_page;
            m_row = 0;
            header();
        }
        const double y = 20 + m_row * 5;
        text(10, y, 30, code, Qt::AlignLeft);
        text(45, y, 100, name, Qt::AlignLeft);
        text(160, y, 30, QString::number(cost, 'f', 2), Qt::AlignLeft);
        ++m_row;
    }
    void finish()
    {
        footer();
        m_painter.end();
    }

private:
    void text(double x, double y, double w, const QString& s, Qt::Alignment a)
    {
        m_painter.drawText(QRectF(x * m_u, y * m_u, w * m_u, 5 * m_u), int(a | Qt::AlignVCenter | Qt::TextSingleLine), s);
    }
    void header() { text(10, 10, 60, QStringLiteral("Articles"), Qt::AlignLeft); }
    void footer()
    {
        text(150, 279, 50, QStringLiteral("Page %1 of %2").arg(m_page).arg(kPages), Qt::AlignLeft);
    }
    QPdfWriter m_writer;
    QPainter m_painter;
    double m_u = 1;
    int m_row = 0;
    int m_page = 1;
};

// The rows read plainly and drawn to a PDF file; the rows drawn.
int plainPass(const Target& t)
{
    const QString pdf = g_dir->path() + QStringLiteral("/plain-%1.pdf").arg(QString::fromStdString(t.name));
    PlainPdf out(pdf);
    int rows = 0;
    if (t.kind == ds::dbkind::SQLite) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(t.db.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        qel::ds::registerSqliteSupport(db);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT ID, Code, Name, Cost FROM GRArticle ORDER BY Code, ID", -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW) {
            out.row(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1))),
                    QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 2))),
                    sqlite3_column_double(st, 3));
            ++rows;
        }
        sqlite3_finalize(st);
        sqlite3_close(db);
    } else {
        PGconn* c = qelbench::pgConnect(t.plainConninfo);
        PGresult* r = PQexec(c, "SELECT id, code, name, cost FROM grarticle ORDER BY code, id");
        for (int i = 0; i < PQntuples(r); ++i) {
            out.row(QString::fromUtf8(PQgetvalue(r, i, 1)), QString::fromUtf8(PQgetvalue(r, i, 2)),
                    QByteArray(PQgetvalue(r, i, 3)).toDouble());
            ++rows;
        }
        PQclear(r);
        PQfinish(c);
    }
    out.finish();
    return rows;
}

void plain(benchmark::State& state, Target* t)
{
    for (auto _ : state)
        if (plainPass(*t) != kArticles)
            state.SkipWithError("wrong rows");
}

void registerFor(Target* t)
{
    const std::string n = t->name;
    using qelbench::timed;
    timed("ReportToPdf/" + n, engine, t)->Iterations(1);
    timed("ReportToPdfPlain/" + n, plain, t)->Iterations(1);
    qelbench::addMeasure({"List report of 1,000 pages to PDF (" + n + ")", 2.0, "ReportToPdf/" + n,
                          "ReportToPdfPlain/" + n});
}

}  // namespace

int main(int argc, char** argv)
{
    // Buffers up to 32 MiB come from the heap, and the heap keeps up to
    // 128 MiB it no longer uses, whatever ran before.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 128 << 20);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    g_dir = new QTemporaryDir();
    ds::setPasswordCost(ds::PasswordCost::cheapest());
    ds::registerComponents();
    g_targets.push_back(sqliteTarget());
    if (Target* pg = postgresTarget())
        g_targets.push_back(pg);
    else
        qWarning("no PostgreSQL cluster (PGHOST, PGPORT, PGUSER): SQLite only; see scripts/pg-harness run");
    for (Target* t : g_targets) {
        registerFor(t);
        enginePass(*t);
        plainPass(*t);
    }
    const int rc = qelbench::runMeasures(argc, argv);
    for (Target* t : g_targets) {
        if (t->kind == ds::dbkind::PostgreSQL)
            dropPostgres(*t);
        else
            t->server->Disconnect();
        delete t;
    }
    QSqlDatabase::removeDatabase(QStringLiteral("report_fill"));
    delete g_dir;
    return rc;
}
