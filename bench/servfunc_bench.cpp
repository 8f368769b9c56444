// Stock quantity and cost of 1,000 articles over 100,000 stock rows (five
// stores, receipts, issues, movements between stores, pending rows; the
// first half of the year stored as daily balances behind the store's fixed
// date, as the period closing leaves it), through the server functions
// against the same aggregate written as one plain SQL statement:
//   - StockList: one call for every article (quantity, pending quantity,
//     cost), the set-based way the functions compute;
//   - StockQuantity per article, 1,000 calls, for comparison;
//   - the plain statement on Qt SQL (SQLite) or libpq (PostgreSQL).
// SQLite always runs; PostgreSQL runs on the cluster named by PGHOST,
// PGPORT and PGUSER (its superuser), as scripts/pg-harness run gives them:
//   scripts/pg-harness run /tmp/qel-bench -- build/bench/qel_servfunc_bench
#include "bench_support.h"
#include "measure.h"

#include "components/dataserver/core/database_kind.h"
#include "components/dataserver/server/connection.h"
#include "components/dataserver/server/server.h"
#include "shared/servfunctions/servfunctions_period.h"
#include "shared/servfunctions/servfunctions_stock.h"

#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QTemporaryDir>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>

#include <cmath>
#include <map>
#include <unistd.h>

using namespace qel;
namespace sf = qel::QELServFunctions;

namespace {

// The generated SQL repeats these sizes as literals: rowsSelect takes the row number modulo 1000
// for the article and modulo 5 for the store. Changing kArticles or kStores means changing those
// literals too, or rows will miss articles or point at IDs that fill never inserted.
constexpr int kArticles = 1000;
constexpr int kStores = 5;
constexpr int kRows = 100000;
constexpr int kFirstDay = 45292;        // 2024-01-01
// 45292 + 182 = 45474, which is 2024-07-01. Days before it are read from the balances, this day
// and later ones from the rows.
constexpr int kFixedDay = kFirstDay + 182;

struct Target {
    int kind = ds::dbkind::SQLite;
    QString name;
    QString db;
    QString conninfo;   // PostgreSQL: libpq as the superuser
    // Connected by fill and kept open for the whole run; main disconnects it before the database
    // is dropped.
    ds::ServerPtr server;
    // Only the first ID is kept. The other articles and stores are reached by adding an offset, so
    // the IDs must be consecutive.
    int32_t firstArticle = 0;
    int32_t firstStore = 0;
};

// Must be set before sqliteTarget runs, which puts its database file in it.
QTemporaryDir* g_dir = nullptr;
std::vector<Target*> g_targets;

ObjectPtr connectionOf(const Target& t)
{
    return std::static_pointer_cast<Object>(t.server->Connection());
}

// The rows: article, day, stores and quantity spread by the row number n;
// `day` makes a date of a day number.
QString rowsSelect(const Target& t, const QString& n, QString (*day)(const QString&))
{
    const QString a = QString::number(t.firstArticle);
    const QString s = QString::number(t.firstStore);
    const QString store = s + QStringLiteral(" + (") + n + QStringLiteral(" % 5)");
    const QString other = s + QStringLiteral(" + ((") + n + QStringLiteral(" + 2) % 5)");
    // The outer parentheses matter because the cost multiplies this text: without them only n % 10
    // would be multiplied by the price.
    const QString q = QStringLiteral("(1 + ") + n + QStringLiteral(" % 10)");
    // Row 7 as an example: 7 * 7919 % 1000 = 433 picks the article, the day is 45299, and 7 % 4 =
    // 3 makes it a movement from store offset 2 to offset 4, quantity 8, cost 8 * (5 + 7 * 0.25) =
    // 54. As 7919 shares no factor with 1000, each article gets exactly 100 rows. As 4, 5, 10 and
    // 50 divide 1000, these 100 rows share kind, stores, quantity and state; only day and price
    // vary.
    return QStringLiteral("SELECT ") + a + QStringLiteral(" + (") + n + QStringLiteral(" * 7919) % 1000, ")
           + day(QString::number(kFirstDay) + QStringLiteral(" + (") + n + QStringLiteral(" % 365)")) + QStringLiteral(", ")
           // two receipts, one issue, then a movement, in turn
           + QStringLiteral("CASE WHEN ") + n + QStringLiteral(" % 4 < 2 THEN ") + store + QStringLiteral(" WHEN ") + n
           + QStringLiteral(" % 4 = 3 THEN ") + other + QStringLiteral(" ELSE NULL END, ")
           + QStringLiteral("CASE WHEN ") + n + QStringLiteral(" % 4 >= 2 THEN ") + store + QStringLiteral(" ELSE NULL END, ")
           + q + QStringLiteral(", ") + q + QStringLiteral(" * (5 + (") + n + QStringLiteral(" % 13) * 0.25), ")
           + QStringLiteral("CASE WHEN ") + n + QStringLiteral(" % 50 = 0 THEN 'P' ELSE '' END, ''");
}

// The column order must match the SELECT list of rowsSelect, whose text is appended straight after
// the trailing space.
const char* const kInsertRows =
    "INSERT INTO DDStoreDRow (IDGRArticle, DocDate, IDReceiverStore, IDSenderStore, BaseQuantity, Cost, DealState, "
    "ArticleType) ";

// Needs db and kind set and the database created. Articles and stores are committed here, before
// the stock rows are made, because rowsSelect builds its IDs from firstArticle and firstStore.
void fill(Target& t)
{
    t.server = ds::QELServ::create();
    t.server->Connect(t.db, QStringLiteral("Bench"), QStringLiteral("bench"), false, t.kind);
    auto c = t.server->Connection();
    c->BeginTrans();
    for (int i = 0; i < kArticles; ++i) {
        const int32_t id = c->insertRow(QStringLiteral("GRArticle"), {QStringLiteral("Code")},
                                        {Variant(QStringLiteral("A%1").arg(i, 4, 10, QLatin1Char('0')))});
        if (i == 0)
            t.firstArticle = id;
    }
    for (int i = 0; i < kStores; ++i) {
        const int32_t id = c->insertRow(QStringLiteral("DRStore"), {QStringLiteral("Code")}, {Variant(QStringLiteral("S%1").arg(i))});
        if (i == 0)
            t.firstStore = id;
    }
    c->CommitTrans();
}

Target* sqliteTarget()
{
    auto* t = new Target;
    t->name = QStringLiteral("SQLite");
    t->db = g_dir->path() + QStringLiteral("/stock.sqlite");
    qelbench::createDatabase(t->db, QStringLiteral("Bench"), QStringLiteral("bench"), 1);
    fill(*t);
    QSqlQuery q(qelbench::plainSqlite(t->db, QStringLiteral("servfunc_plain")));
    // The recursive query counts from 1 to kRows, so a single statement makes every row inside the
    // database. The day number goes in unchanged, as SQLite keeps dates here as plain numbers.
    const QString sql = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) ")
                            .arg(kRows)
                        + QLatin1String(kInsertRows)
                        + rowsSelect(*t, QStringLiteral("i"), [](const QString& d) { return d; }) + QStringLiteral(" FROM n");
    if (!q.exec(sql))
        qFatal("rows: %s", qPrintable(q.lastError().text()));
    // Run after the insert so that the planner's statistics describe the full table, not an empty
    // one.
    q.exec(QStringLiteral("ANALYZE"));
    return t;
}

PGconn* plainPg(const Target& t)
{
    return qelbench::pgConnect(t.conninfo);
}

void pgRun(PGconn* c, const QString& sql)
{
    qelbench::pgRun(c, sql.toUtf8().constData());
}

// Returns null when the environment names no cluster or the bench login cannot be set up; main
// then skips this target.
Target* postgresTarget()
{
    const std::optional<qelbench::PgCluster> cluster = qelbench::pgClusterFromEnvironment();
    if (!cluster)
        return nullptr;
    auto* t = new Target;
    t->kind = ds::dbkind::PostgreSQL;
    t->name = QStringLiteral("PostgreSQL");
    // The process number keeps two runs on the same cluster from using one database.
    const QString dbName = QStringLiteral("qelbench_stock_%1").arg(getpid());
    t->db = cluster->dataSource(dbName);
    auto conninfo = [&](const QString& db) -> QString { return cluster->conninfo(db); };
    // The bench database does not exist yet, so the login is set up through the postgres database;
    // conninfo is switched to the new one once it is created and filled.
    t->conninfo = conninfo(QStringLiteral("postgres"));
    if (!qelbench::pgBenchLogin(t->conninfo)) {
        delete t;
        return nullptr;
    }
    qelbench::createDatabase(t->db, QStringLiteral("Bench"), QStringLiteral("bench"), 2);
    fill(*t);
    t->conninfo = conninfo(dbName);
    PGconn* c = plainPg(*t);
    pgRun(c, QLatin1String(kInsertRows)
                 + rowsSelect(*t, QStringLiteral("i"),
                              [](const QString& d) -> QString {
                                  // Day numbers count from 1899-12-30, so 45292 gives 2024-01-01.
                                  // The parentheses make the whole sum, not just its last term,
                                  // multiply the interval.
                                  return QStringLiteral("TIMESTAMP '1899-12-30' + (") + d + QStringLiteral(") * INTERVAL '1 day'");
                              })
                 + QStringLiteral(" FROM generate_series(1, %1) i; ANALYZE").arg(kRows));
    PQfinish(c);
    return t;
}

// The store's first half-year as closed: daily balances behind the fixed date.
void closeFirstHalf(Target& t)
{
    const ObjectPtr conn = connectionOf(t);
    sf::ComputeStoreBalance(conn, 0, kFixedDay);
    t.server->Connection()->WriteSystemOption(0, QStringLiteral("DateFixed"), QStringLiteral("Store"), Variant(kFixedDay));
}

// The aggregate as one plain statement; dates as each database keeps them.
QString plainSql(const Target& t)
{
    const QString fixed = t.kind == ds::dbkind::PostgreSQL ? QStringLiteral("DATE '1899-12-30' + %1").arg(kFixedDay) : QString::number(kFixedDay);
    // %1 is the sign, %2 the store column and %3 the fixed date. The text is used twice, plus for
    // the receiver and minus for the sender, so a movement enters both halves and cancels out: row
    // 7's cost of 54 would count as 540000 and -540000. A NULL store fails the <> 0 test, which
    // drops the row from that half.
    const QString moves = QStringLiteral(
        "SELECT IDGRArticle AS a, CASE WHEN DealState = 'P' THEN 0 ELSE %1BaseQuantity END AS q, "
        "CASE WHEN DealState = 'P' THEN %1BaseQuantity ELSE 0 END AS pq, "
        "CASE WHEN DealState = 'P' THEN 0 ELSE %1ROUND(Cost * 10000, 0) END AS c "
        "FROM DDStoreDRow WHERE %2 <> 0 AND COALESCE(ArticleType, '') <> 'S' AND DocDate >= %3");
    // The balances add 0 to the pending sum, so pending quantity comes only from rows on or after
    // the fixed date.
    return QStringLiteral("SELECT a, SUM(q), SUM(pq), SUM(c) FROM (") + moves.arg(QString(), QStringLiteral("IDReceiverStore"), fixed)
           + QStringLiteral(" UNION ALL ") + moves.arg(QStringLiteral("-"), QStringLiteral("IDSenderStore"), fixed)
           + QStringLiteral(" UNION ALL SELECT IDGRArticle, DebitQFlow - CreditQFlow, 0, "
                            "ROUND(DebitFlowBase * 10000, 0) - ROUND(CreditFlowBase * 10000, 0) FROM DBalanceStore WHERE DocDate < ")
           + fixed + QStringLiteral(") m GROUP BY a");
}

struct Line {
    int32_t article;
    double quantity, pending;
    // Kept as a scaled integer so that checkSame can compare costs exactly.
    int64_t cost;   // x 10 000
};

// A null pg selects SQLite. A failed PostgreSQL query yields no tuples and so an empty list, which
// the callers notice by its size.
std::vector<Line> plainLines(Target& t, PGconn* pg)
{
    std::vector<Line> out;
    out.reserve(kArticles);
    const QString sql = plainSql(t);
    if (pg) {
        PGresult* r = PQexec(pg, sql.toUtf8().constData());
        for (int i = 0; i < PQntuples(r); ++i)
            out.push_back({std::atoi(PQgetvalue(r, i, 0)), std::atof(PQgetvalue(r, i, 1)), std::atof(PQgetvalue(r, i, 2)),
                           std::llround(std::atof(PQgetvalue(r, i, 3)))});
        PQclear(r);
        return out;
    }
    QSqlQuery q(qelbench::plainSqlite(t.db, QStringLiteral("servfunc_plain")));
    // Must precede exec; it spares the driver from caching rows that are read only once.
    q.setForwardOnly(true);
    q.exec(sql);
    while (q.next())
        out.push_back({q.value(0).toInt(), q.value(1).toDouble(), q.value(2).toDouble(), std::llround(q.value(3).toDouble())});
    return out;
}

void stockListServer(benchmark::State& state, Target* t)
{
    const ObjectPtr conn = connectionOf(*t);
    for (auto _ : state) {
        const std::vector<sf::StockLine> lines = sf::StockList(conn, sf::StockQuery{});
        if (lines.size() != std::size_t(kArticles))
            state.SkipWithError("articles missing");
        benchmark::DoNotOptimize(lines.data());
    }
}

void stockListPlain(benchmark::State& state, Target* t)
{
    // Opened outside the loop so that connecting is not timed.
    PGconn* pg = t->kind == ds::dbkind::PostgreSQL ? plainPg(*t) : nullptr;
    for (auto _ : state) {
        const std::vector<Line> lines = plainLines(*t, pg);
        if (lines.size() != std::size_t(kArticles))
            state.SkipWithError("articles missing");
        benchmark::DoNotOptimize(lines.data());
    }
    if (pg)
        PQfinish(pg);
}

void stockPerArticle(benchmark::State& state, Target* t)
{
    const ObjectPtr conn = connectionOf(*t);
    for (auto _ : state) {
        double total = 0;
        for (int i = 0; i < kArticles; ++i)
            total += sf::StockQuantity(conn, t->firstArticle + i, 0, 0, false, false);
        benchmark::DoNotOptimize(total);
    }
}

// Both ways must give the same figures before anything is timed.
void checkSame(Target& t)
{
    PGconn* pg = t.kind == ds::dbkind::PostgreSQL ? plainPg(t) : nullptr;
    std::vector<Line> plain = plainLines(t, pg);
    if (pg)
        PQfinish(pg);
    // The plain statement has no ORDER BY, so lines are matched by article, not by position.
    std::map<int32_t, Line> byArticle;
    for (const Line& l : plain)
        byArticle[l.article] = l;
    const std::vector<sf::StockLine> lines = sf::StockList(connectionOf(t), sf::StockQuery{});
    if (lines.size() != byArticle.size())
        qFatal("%s: %zu lines against %zu", qPrintable(t.name), lines.size(), byArticle.size());
    for (const sf::StockLine& l : lines) {
        const Line& p = byArticle[l.article];
        // Quantities are doubles and get a small tolerance; costs are integers and must be equal.
        if (std::fabs(p.quantity - l.quantity) > 1e-6 || std::fabs(p.pending - l.pending) > 1e-6 || p.cost != l.cost.raw)
            qFatal("%s: article %d differs", qPrintable(t.name), l.article);
    }
}

void registerTarget(Target* t)
{
    const std::string n = t->name.toStdString();
    qelbench::timed("StockAndCost1000/Server/" + n, stockListServer, t);
    qelbench::timed("StockAndCost1000/Plain/" + n, stockListPlain, t);
    // One iteration already makes 1,000 calls, so the count is fixed at three.
    qelbench::timed("StockQuantityPerArticle1000/Server/" + n, stockPerArticle, t)->Iterations(3);
    // These two names must match the ones registered above, as they name the pair to compare.
    qelbench::addMeasure({"Stock and cost of 1,000 articles, " + n, 1.5, "StockAndCost1000/Server/" + n,
                          "StockAndCost1000/Plain/" + n});
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ds::registerComponents();
    g_dir = new QTemporaryDir();
    // Both targets are built, in this order, before the loop body first runs.
    for (Target* t : {sqliteTarget(), postgresTarget()}) {
        if (!t)
            continue;
        closeFirstHalf(*t);
        checkSame(*t);
        registerTarget(t);
        g_targets.push_back(t);
    }
    const int rc = qelbench::runMeasures(argc, argv);
    for (Target* t : g_targets) {
        // Comes before the drop because PostgreSQL refuses a plain DROP DATABASE while sessions
        // are open on it.
        t->server->Disconnect();
        if (t->kind == ds::dbkind::PostgreSQL) {
            // The database name is what follows the last backslash of the data source.
            const QString dbName = t->db.mid(t->db.lastIndexOf(QLatin1Char('\\')) + 1);
            // A session cannot drop the database it is connected to, so a copy of conninfo is
            // pointed at postgres instead.
            qelbench::pgDropBenchDatabases(QString(t->conninfo).replace(dbName, QStringLiteral("postgres")), {dbName});
        }
    }
    return rc;
}
