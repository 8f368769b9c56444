// The balance of one partner (invoices both ways, payments both ways) over
// 100,000 documents of 100 partners and 200,000 voucher rows: the sales
// library's query through the data server with the user's rights, against
// the same aggregate written as one plain SQL statement on Qt SQL (SQLite)
// or libpq (PostgreSQL). SQLite always runs; PostgreSQL on the cluster named
// by PGHOST, PGPORT and PGUSER:
//   scripts/pg-harness run /tmp/qel-bench -- build/bench/qel_sales_bench
#include "bench_support.h"
#include "measure.h"

#include "client/sales/partnerbalance.h"
#include "components/dataserver/core/database_kind.h"
#include "components/dataserver/server/connection.h"
#include "components/dataserver/server/server.h"

#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QTemporaryDir>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>

#include <unistd.h>

using namespace qel;

namespace {

// Partner numbers come from n % 99 and document kinds from n % 4. The two share no factor, so the
// kinds spread over each partner. The partner at offset 0, the one measured, gets n = 99, 198, 297
// and so on, 1,010 documents: 99 is a purchase invoice, 198 a voucher, 297 a sales invoice.
constexpr int kPartners = 99;   // odd, so every partner has documents of each kind
constexpr int kDocuments = 100000;   // half invoices, half vouchers
// Four rows for each of the 50,000 vouchers.
constexpr int kRows = 200000;
constexpr int kFirstId = 1000000;    // above every ID the template holds

// One filled database and the ways into it. The server session opened while the partners are made
// stays open through the measures, until main disconnects it.
struct Target {
    int kind = ds::dbkind::SQLite;
    QString name;
    QString db;
    // Used for PostgreSQL alone. It names the postgres database until the bench database exists,
    // and the bench database from then on.
    QString conninfo;
    ds::ServerPtr server;
    // ID of the first partner inserted. The fill counts upwards from it, and both sides of the
    // measure ask for this partner's balance.
    int32_t partner = 0;
};

QTemporaryDir* g_dir = nullptr;
std::vector<Target*> g_targets;

// The statements that fill the tables from a row number n (1..count): the
// odd documents are invoices (sales and purchases in turn), the even ones
// vouchers (cash and bank in turn, their table's name as RefType); each voucher row pays an invoice.
QStringList fillStatements(const Target& t, QString (*series)(int count), const QString& yes, const QString& no)
{
    const QString first = QString::number(kFirstId);
    // Relies on the partners having consecutive IDs from t.partner on: with 99 partners the
    // offsets run from 0 to 98.
    const QString partner = QString::number(t.partner) + QStringLiteral(" + (n % ") + QString::number(kPartners) +
                            QLatin1Char(')');
    const QString voucherType = QStringLiteral("CASE WHEN n % 4 = 0 THEN 'VDCash' ELSE 'VDBank' END");
    const QString flag = QStringLiteral("CASE WHEN n % 3 = 0 THEN ") + yes + QStringLiteral(" ELSE ") + no +
                         QStringLiteral(" END");
    // Each kind's own table holds the shared columns; the database copies
    // them into GDocument.
    const QString shared = QStringLiteral(" (ID, DocName, RefType, IDPartner, TotalAmount, TotalAmountBase");
    // The remainder picks every fourth n, so each call writes 25,000 invoices. The IDs keep the
    // gaps: invoices have odd offsets from kFirstId and vouchers even ones.
    const auto invoices = [&](const char* table, int rest) -> QString {
        return QStringLiteral("INSERT INTO ") + QLatin1String(table) + shared + QStringLiteral(") SELECT ") + first +
               QStringLiteral(" + n, '") + QLatin1String(table) + QStringLiteral("', '") + QLatin1String(table) +
               QStringLiteral("', ") + partner + QStringLiteral(", 100 + n % 50, 100 + n % 50") + series(kDocuments) +
               QStringLiteral(" WHERE n % 4 = ") + QString::number(rest);
    };
    // Voucher row n belongs to the voucher at offset 2 * (1 + n % 50000) and pays the invoice at 1
    // + 2 * ((n * 7) % 50000): row 1 joins voucher 4 to invoice 15. The first formula stays on
    // even offsets from 2 to 100000, the second on odd ones from 1 to 99999, so each reference
    // meets an existing document. A voucher's four rows lie 50,000 apart in n, which covers all
    // remainders by 3, so each voucher has rows with IsOutGo both set and unset.
    return {
        invoices("SDInvoice", 1),
        invoices("PDInvoice", 3),
        QStringLiteral("INSERT INTO VDVoucher") + shared + QStringLiteral(", IsOutGo) SELECT ") + first +
            QStringLiteral(" + n, ") + voucherType + QStringLiteral(", 'VDVoucher', ") + partner +
            QStringLiteral(", 0, 0, ") + flag + series(kDocuments) + QStringLiteral(" WHERE n % 2 = 0"),
        QStringLiteral("INSERT INTO VDVoucherRow (IDVDVoucher, IDSourceDoc, IsOutGo, Amount, AmountBase, SortNo) "
                       "SELECT ") +
            first + QStringLiteral(" + 2 * (1 + n % ") + QString::number(kDocuments / 2) + QStringLiteral("), ") +
            first + QStringLiteral(" + 1 + 2 * ((n * 7) % ") + QString::number(kDocuments / 2) +
            QStringLiteral("), ") + flag + QStringLiteral(", 10, 10, 1") + series(kRows),
    };
}

// Connects the target's server and inserts the partners through it in one transaction. This has to
// come before the fill, which needs t.partner.
void makePartners(Target& t)
{
    t.server = ds::QELServ::create();
    t.server->Connect(t.db, QStringLiteral("Bench"), QStringLiteral("bench"), false, t.kind);
    auto c = t.server->Connection();
    c->BeginTrans();
    for (int i = 0; i < kPartners; ++i) {
        const int32_t id = c->insertRow(QStringLiteral("GRCompany"), {QStringLiteral("Code"), QStringLiteral("Name")},
                                        {Variant(QStringLiteral("P%1").arg(i)), Variant(QStringLiteral("Partner %1").arg(i))});
        if (i == 0)
            t.partner = id;
    }
    c->CommitTrans();
}

// Declared ahead because the debug output of sqliteTarget prints this query's result.
QString plainSql(const Target& t);

Target* sqliteTarget()
{
    auto* t = new Target;
    t->name = QStringLiteral("SQLite");
    t->db = g_dir->path() + QStringLiteral("/balance.sqlite");
    qelbench::createDatabase(t->db, QStringLiteral("Bench"), QStringLiteral("bench"), 1);
    makePartners(*t);
    QSqlQuery q(qelbench::plainSqlite(t->db, QStringLiteral("sales_plain")));
    // SQLite gets its numbers from a recursive query that counts from 1 up to and including the
    // given count.
    const auto series = [](int count) {
        return QStringLiteral(" FROM (WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < %1) "
                              "SELECT n FROM s)")
            .arg(count);
    };
    for (const QString& sql : fillStatements(*t, series, QStringLiteral("1"), QStringLiteral("0")))
        if (!q.exec(sql))
            qFatal("fill: %s", qPrintable(q.lastError().text()));
    // Gathers the planner's statistics once the rows are in, so that they describe the filled
    // tables; the PostgreSQL target does the same.
    q.exec(QStringLiteral("ANALYZE"));
    // With this variable set, prints the row counts and the plain query's result, to check the
    // fill by eye.
    if (qEnvironmentVariableIsSet("QEL_BENCH_DEBUG")) {
        for (const char* table : {"GDocument", "SDInvoice", "VDVoucher", "VDVoucherRow"}) {
            q.exec(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table));
            q.next();
            qWarning("%s %d", table, q.value(0).toInt());
        }
        q.exec(plainSql(*t));
        while (q.next())
            qWarning("%s %s", qPrintable(q.value(0).toString()), qPrintable(q.value(1).toString()));
    }
    return t;
}

// Returns null when no cluster is named or the login check does not pass; main then measures
// SQLite alone.
Target* postgresTarget()
{
    const std::optional<qelbench::PgCluster> cluster = qelbench::pgClusterFromEnvironment();
    if (!cluster)
        return nullptr;
    auto* t = new Target;
    t->kind = ds::dbkind::PostgreSQL;
    t->name = QStringLiteral("PostgreSQL");
    // The process ID in the name keeps runs at the same time on one cluster apart.
    const QString dbName = QStringLiteral("qelbench_balance_%1").arg(getpid());
    t->db = cluster->dataSource(dbName);
    t->conninfo = cluster->conninfo(QStringLiteral("postgres"));
    if (!qelbench::pgBenchLogin(t->conninfo)) {
        delete t;
        return nullptr;
    }
    qelbench::createDatabase(t->db, QStringLiteral("Bench"), QStringLiteral("bench"), 2);
    makePartners(*t);
    t->conninfo = cluster->conninfo(dbName);
    PGconn* c = qelbench::pgConnect(t->conninfo);
    const auto series = [](int count) { return QStringLiteral(" FROM generate_series(1, %1) n").arg(count); };
    for (const QString& sql : fillStatements(*t, series, QStringLiteral("TRUE"), QStringLiteral("FALSE")))
        qelbench::pgRun(c, sql.toUtf8().constData());
    qelbench::pgRun(c, "ANALYZE");
    PQfinish(c);
    return t;
}

// The aggregate as one plain statement (the voucher's partner is that of
// its shared document row).
QString plainSql(const Target& t)
{
    const QString id = QString::number(t.partner);
    // The vouchers' own totals are filled with 0, so payments are summed from their rows. The join
    // to G counts only rows whose source document exists. IsOutGo is cast to text because both
    // halves of the UNION ALL must give the same type in the first column.
    return QStringLiteral("SELECT D.RefType, SUM(D.TotalAmountBase) FROM GDocument D WHERE D.IDPartner = ") + id +
           QStringLiteral(" AND D.RefType IN ('SDInvoice', 'PDInvoice') GROUP BY D.RefType UNION ALL "
                          "SELECT CAST(R.IsOutGo AS TEXT), SUM(R.AmountBase) FROM GDocument V, VDVoucherRow R, "
                          "GDocument G WHERE V.ID = R.IDVDVoucher AND R.IDSourceDoc = G.ID AND V.IDPartner = ") +
           id + QStringLiteral(" GROUP BY R.IsOutGo");
}

// Runs the plain query and reads each sum as a number, so that fetching and converting count in
// the time. A null pg selects SQLite. A query that fails yields 0 rows, which the caller notices.
int plainRows(const Target& t, PGconn* pg)
{
    int rows = 0;
    if (pg) {
        PGresult* r = PQexec(pg, plainSql(t).toUtf8().constData());
        rows = PQntuples(r);
        for (int i = 0; i < rows; ++i)
            benchmark::DoNotOptimize(std::atof(PQgetvalue(r, i, 1)));
        PQclear(r);
        return rows;
    }
    QSqlQuery q(qelbench::plainSqlite(t.db, QStringLiteral("sales_plain")));
    q.setForwardOnly(true);
    q.exec(plainSql(t));
    while (q.next()) {
        benchmark::DoNotOptimize(q.value(1).toDouble());
        ++rows;
    }
    return rows;
}

void balanceServer(benchmark::State& state, Target* t)
{
    sales::Partner p;
    p.id = t->partner;
    auto c = t->server->Connection();
    for (auto _ : state) {
        const sales::BalanceFigures f = sales::partnerBalance(*c, p);
        // A zero here means that the fill or the query missed the partner's data, and the time
        // would say nothing.
        if (f.invoicesIn.raw == 0 || f.paidOut.raw == 0)
            state.SkipWithError("figures missing");
        benchmark::DoNotOptimize(f.balance.raw);
    }
}

void balancePlain(benchmark::State& state, Target* t)
{
    PGconn* pg = t->kind == ds::dbkind::PostgreSQL ? qelbench::pgConnect(t->conninfo) : nullptr;
    // Four rows are due: one sum for each of the two invoice types and one for each value of
    // IsOutGo.
    for (auto _ : state)
        if (plainRows(*t, pg) != 4)
            state.SkipWithError("rows missing");
    if (pg)
        PQfinish(pg);
}

void registerTarget(Target* t)
{
    const std::string n = t->name.toStdString();
    qelbench::timed("PartnerBalance/Server/" + n, balanceServer, t);
    qelbench::timed("PartnerBalance/Plain/" + n, balancePlain, t);
    // Repeats the two names registered just above, so a rename has to change both places.
    qelbench::addMeasure({"Balance of one partner over 100,000 documents, " + n, 1.5, "PartnerBalance/Server/" + n,
                          "PartnerBalance/Plain/" + n});
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ds::registerComponents();
    g_dir = new QTemporaryDir();
    // Both databases are built and filled before the loop body first runs; a null target is passed
    // over.
    for (Target* t : {sqliteTarget(), postgresTarget()}) {
        if (!t)
            continue;
        registerTarget(t);
        g_targets.push_back(t);
    }
    const int rc = qelbench::runMeasures(argc, argv);
    for (Target* t : g_targets) {
        // Comes before the drop, since PostgreSQL refuses to drop a database that still has
        // sessions.
        t->server->Disconnect();
        if (t->kind == ds::dbkind::PostgreSQL) {
            // The database name is what follows the last backslash of the data source. Swapping it
            // for postgres in conninfo makes the drop run from another database, as a session
            // cannot drop its own.
            const QString dbName = t->db.mid(t->db.lastIndexOf(QLatin1Char('\\')) + 1);
            qelbench::pgDropBenchDatabases(QString(t->conninfo).replace(dbName, QStringLiteral("postgres")), {dbName});
        }
    }
    return rc;
}
