// The data server and record cache on both database kinds against plain
// access doing the same statements (Qt SQL on SQLite, libpq on PostgreSQL):
//   - open and read 100,000 rows (GRCompany; the cache reads in blocks of
//     three fields as the grid does; the plain side reads every column
//     forward, and once more keeping the rows as Variants as a cache must);
//   - open and show the first block (64 rows) against the first 64 rows
//     read plainly, and the first rows and the total shown (the figure the
//     cache shows before its keys against a plain COUNT);
//   - UpdateBatch of 1,000 changed rows (one transaction);
//   - 8 concurrent clients, each saving 200 times a document with its 10
//     rows, all on a pool of 16 documents: every save adds 1 to the quantity
//     of each row, refused saves (changed by another, deadlock, lock wait)
//     are read again and repeated. At the end the quantities must add up to
//     8 x 200 x 10 (no lost update) and every client must have finished (no
//     deadlock left unresolved);
//   - an ordinary user whose row filter hides half the companies and whose
//     filter on invoices reaches their rows through the invoice: open and
//     read his 50,000 companies, open and read a first block of 100, read
//     one invoice with its rows (on PostgreSQL the server's limits and the
//     database's own row-level security both apply).
// SQLite always runs; PostgreSQL runs on the cluster named by PGHOST, PGPORT
// and PGUSER (its superuser), as scripts/pg-harness run gives them:
//   scripts/pg-harness run /tmp/qel-bench -- build/bench/qel_pg_bench
#include "bench_support.h"
#include "measure.h"

#include "components/dataserver/backends/backends.h"
#include "components/dataserver/core/database_kind.h"
#include "components/dataserver/server/connection.h"
#include "components/dataserver/core/errors.h"
#include "components/dataserver/server/user_object.h"
#include "components/dataserver/cache/record_cache.h"
#include "components/dataserver/backends/pg_backend.h"
#include "components/dataserver/server/server.h"
#include "components/dataserver/access/users.h"

#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QTemporaryDir>
#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>

#include <libpq-fe.h>

#include <atomic>
#include <thread>
#include <unistd.h>

using namespace qel;
using namespace qel::ds;

namespace {

// Drives the generated companies, the expected row counts and the clerk's credit limit, so these
// stay in step. The benchmark names and measure texts carry the number as fixed text.
constexpr int kRows = 100000;
constexpr int kChanged = 1000;
constexpr int kClients = 8;
constexpr int kSaves = 200;
// Twice the number of clients, so clients can work on different documents, yet meet on the same
// one once their speeds drift apart.
constexpr int kDocs = 16;
constexpr int kDocRows = 10;
// How long a writer waits for another's lock on SQLite, alike on both sides.
constexpr int kBusyWaitMs = 30000;
// The plain reads address these columns by position: 1 is Code, 2 is Name, 6 is CreditLimit, and
// 15 is the total. A column added, removed or moved here needs the same change in openReadPlain
// and firstBlockPlain.
const QString kColumns = QStringLiteral(
    "ID, Code, Name, DXCode, RegNo, E_Mail, CreditLimit, IDGRPriceList, IDGRPriceListC, IDGRCompanyPriceCat, "
    "IDGRTermPayment, IDGRCurrency, IDSettlCompany, SYS_FLAGS, record_state");

// One database kind with its data source and a plain way in.
struct Target {
    int kind = dbkind::SQLite;
    QString name;          // "SQLite", "PostgreSQL"
    // On SQLite this is the file path. On PostgreSQL the text after the last backslash is the
    // database name, which dropPostgres cuts out again.
    QString db;            // the data source
    QString user = QStringLiteral("Bench");
    QString password = QStringLiteral("bench");
    // Stays empty on SQLite, where plain access goes through db instead.
    QString plainConninfo;   // PostgreSQL: libpq as the superuser
    // Empty until main connects it; makeDocuments and addClerk both work through it and so must
    // come later.
    ServerPtr server;
    ServerPtr clerk;   // the ordinary user
    // The IDs of the invoices from makeDocuments. The client threads read this list without a
    // lock, which holds as long as nothing adds to it while benchmarks run.
    std::vector<int32_t> docs;
};

QTemporaryDir* g_dir = nullptr;
// Plain pointers that main deletes. The registered benchmarks keep the same pointers, so a target
// has to live until runMeasures has returned.
std::vector<Target*> g_targets;

// --- plain access ---------------------------------------------------------------------------

QSqlDatabase plainSqlite(const Target& t, const QString& connection = QStringLiteral("bench_plain"))
{
    // The wait is given as a connect option here, while main sets the same value for the server
    // side through setBusyTimeout.
    return qelbench::plainSqlite(t.db, connection, QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyWaitMs));
}

// Opens a new connection on each call; the caller must close it with PQfinish.
PGconn* plainPg(const Target& t)
{
    return qelbench::pgConnect(t.plainConninfo);
}

using qelbench::pgRun;

// --- the databases ------------------------------------------------------------------------------

void makeDocuments(Target& t)
{
    for (int d = 0; d < kDocs; ++d) {
        // The filter 1=0 matches no row, so the cache opens empty and the invoice added next is
        // its only record.
        CachePtr docs = std::dynamic_pointer_cast<QELObjCache>(
            t.server->OpenRecords(QStringLiteral("SDInvoice"), {}, QStringLiteral("1=0"), {}, 2));
        docs->AddNew();
        // The numbers run from B-0 to B-15. The prefix matters: the clerk's condition on invoices
        // lets through the numbers that begin with B-.
        docs->setField(QStringLiteral("DocNo"), QStringLiteral("B-%1").arg(d));
        CachePtr rows = docs->linkCache(QStringLiteral("SDInvoiceRow"));
        for (int i = 1; i <= kDocRows; ++i) {
            rows->AddNew();
            rows->setField(QStringLiteral("SortNo"), i);
            // Starts as a number and not as null, because every save reads the quantity and writes
            // it back plus 1.
            rows->setField(QStringLiteral("Quantity"), 0.0);
            rows->Update();
        }
        docs->Update();
        // The ID is taken after the header's Update, when the invoice has been saved.
        t.docs.push_back(docs->Field(QStringLiteral("ID")).toLong());
    }
}

Target* sqliteTarget()
{
    auto* t = new Target;
    t->kind = dbkind::SQLite;
    t->name = QStringLiteral("SQLite");
    t->db = g_dir->path() + QStringLiteral("/bench.qeldb");
    qelbench::createDatabase(t->db, t->user, t->password, t->kind);
    QSqlQuery q(plainSqlite(*t));
    // One recursive statement writes the rows without passing through the server. Row i gets its
    // number padded to six digits and a limit of i * 1.5: row 20,000 is C020000 with 30,000. The
    // padding makes text order equal number order, on which the filter Code >= 'C02' relies.
    q.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                          "INSERT INTO GRCompany (Code, Name, RegNo, E_Mail, CreditLimit) "
                          "SELECT printf('C%06d', i), 'Company number ' || i, 'R' || i, 'mail' || i || '@example.com', "
                          "i * 1.5 FROM n")
               .arg(kRows));
    return t;
}

// Returns null when the environment names no cluster or the login cannot be made; main then goes
// on with SQLite alone. Otherwise the caller owns the target, and dropPostgres must remove its
// database at the end.
Target* postgresTarget()
{
    const std::optional<qelbench::PgCluster> cluster = qelbench::pgClusterFromEnvironment();
    if (!cluster)
        return nullptr;
    auto* t = new Target;
    t->kind = dbkind::PostgreSQL;
    t->name = QStringLiteral("PostgreSQL");
    // The process number keeps two runs on one cluster from using the same database.
    const QString dbName = QStringLiteral("qelbench_%1").arg(getpid());
    t->db = cluster->dataSource(dbName);
    auto conninfo = [&](const QString& db) -> QString { return cluster->conninfo(db); };
    // The administrator's login, made as a database administrator would.
    if (!qelbench::pgBenchLogin(conninfo(QStringLiteral("postgres")))) {
        delete t;
        return nullptr;
    }
    qelbench::createDatabase(t->db, t->user, t->password, t->kind);
    t->plainConninfo = conninfo(dbName);
    PGconn* c = plainPg(*t);
    // Gives the same companies as the SQLite statement, with lpad in place of printf. ANALYZE
    // follows in the same text so that the planner has statistics on the new rows before any read
    // is timed.
    pgRun(c, QStringLiteral("INSERT INTO grcompany (code, name, regno, e_mail, creditlimit) "
                            "SELECT 'C' || lpad(i::text, 6, '0'), 'Company number ' || i, 'R' || i, "
                            "'mail' || i || '@example.com', i * 1.5 FROM generate_series(1, %1) i; ANALYZE")
                 .arg(kRows)
                 .toUtf8()
                 .constData());
    PQfinish(c);
    return t;
}

void dropPostgres(Target& t)
{
    // Both servers let go of the database before it is dropped.
    t.clerk.reset();
    t.server.reset();
    // Without a backslash lastIndexOf gives -1, so mid starts at 0 and the whole text is taken as
    // the name.
    const QString dbName = t.db.mid(t.db.lastIndexOf(QLatin1Char('\\')) + 1);
    // Swaps the database name inside the connection text for postgres, since a database cannot be
    // dropped from a session connected to it.
    PGconn* c = PQconnectdb(QString(t.plainConninfo).replace(dbName, QStringLiteral("postgres")).toUtf8().constData());
    // FORCE ends sessions still connected to the database, which would otherwise make the drop
    // fail.
    PGresult* r = PQexec(c, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(dbName).toUtf8().constData());
    PQclear(r);
    r = PQexec(c, "DROP OWNED BY bench");
    PQclear(r);
    // Roles belong to the cluster and outlive the database. The role goes after the database
    // because PostgreSQL refuses to drop a role while objects or privileges still depend on it.
    r = PQexec(c, "DROP ROLE IF EXISTS clerk");
    PQclear(r);
    PQfinish(c);
}

// Opens a new cache on each call, so a benchmark that calls this inside its loop times the opening
// too.
CachePtr openCompanies(const Target& t)
{
    return std::dynamic_pointer_cast<QELObjCache>(t.server->OpenRecords(QStringLiteral("GRCompany"), {}, {}, {}, 4));
}

// --- open and read 100,000 rows --------------------------------------------------------------------

void openReadCache(benchmark::State& state, Target* t)
{
    VariantArray names = VariantArray::fromList({Variant("Code"), Variant("Name"), Variant("CreditLimit")});
    for (auto _ : state) {
        CachePtr c = openCompanies(*t);
        int64_t n = 0;
        c->MoveFirst();
        // The loop ends because GetRows moves the current row on past the block it returned;
        // nothing else here advances it.
        while (!c->isEOF()) {
            const Variant block = c->GetRows(1000, Variant(), Variant(names), true);
            // The upper bound counts from 0: a full block of 1000 rows has 999 and adds 1000, so
            // 100,000 rows take 100 blocks.
            n += block.array().ubound(1) + 1;
        }
        if (n != kRows)
            state.SkipWithError("rows missing");
    }
}

void openReadPlain(benchmark::State& state, Target* t, bool keep)
{
    // One text serves both kinds: the names are unquoted, so PostgreSQL folds GRCompany to its own
    // grcompany.
    const QString sql = QStringLiteral("SELECT ") + kColumns + QStringLiteral(" FROM GRCompany ORDER BY ID");
    // The libpq connection is opened once, before the timed loop, and a null pointer selects the
    // SQLite branch below.
    PGconn* pg = t->kind == dbkind::PostgreSQL ? plainPg(*t) : nullptr;
    for (auto _ : state) {
        // Declared inside the loop, so both filling and freeing the kept rows belong to the
        // measured time, as they do for a cache that is opened and dropped per iteration.
        std::vector<std::vector<Variant>> rows;
        int64_t n = 0;
        if (pg) {
            // PQexec returns when the whole result is in client memory, so the loop below only
            // walks over rows already received.
            PGresult* r = PQexec(pg, sql.toUtf8().constData());
            const int count = PQntuples(r);
            for (int i = 0; i < count; ++i, ++n) {
                if (keep) {
                    // One Variant for each column of kColumns. The text is copied out of the
                    // result, so the row may outlive PQclear.
                    std::vector<Variant> row(15);
                    for (int f = 0; f < 15; ++f)
                        row[std::size_t(f)] = PQgetisnull(r, i, f) ? Variant::null()
                                                                   : Variant(QString::fromUtf8(PQgetvalue(r, i, f)));
                    rows.push_back(std::move(row));
                } else {
                    benchmark::DoNotOptimize(PQgetvalue(r, i, 1));
                    benchmark::DoNotOptimize(PQgetvalue(r, i, 2));
                    benchmark::DoNotOptimize(PQgetvalue(r, i, 6));
                }
            }
            PQclear(r);
        } else {
            QSqlQuery q(plainSqlite(*t));
            // Forward only lets Qt step through the result without storing the rows already
            // passed; otherwise the variant that keeps nothing would keep them after all.
            q.setForwardOnly(true);
            q.exec(sql);
            while (q.next()) {
                ++n;
                if (keep) {
                    std::vector<Variant> row(15);
                    for (int f = 0; f < 15; ++f)
                        row[std::size_t(f)] = Variant::fromQVariant(q.value(f));
                    rows.push_back(std::move(row));
                } else {
                    benchmark::DoNotOptimize(q.value(1));
                    benchmark::DoNotOptimize(q.value(2));
                    benchmark::DoNotOptimize(q.value(6));
                }
            }
        }
        // Also catches a failed query, which yields no rows on either branch.
        if (n != kRows)
            state.SkipWithError("rows missing");
        benchmark::DoNotOptimize(rows.size());
    }
    if (pg)
        PQfinish(pg);
}

// --- open and show the first block ------------------------------------------------------------------

// The first 64 rows; with the total, the figure a list shows before its
// keys are read (one count of the set; the keys follow later).
void firstBlockCache(benchmark::State& state, Target* t, bool withTotal)
{
    VariantArray names = VariantArray::fromList({Variant("Code"), Variant("Name"), Variant("CreditLimit")});
    for (auto _ : state) {
        CachePtr c = openCompanies(*t);
        // Read straight after opening, without a MoveFirst and without going on to the end, so the
        // time is that of opening and one block.
        benchmark::DoNotOptimize(c->GetRows(64, Variant(), Variant(names), true));
        // The test of withTotal comes first, so the variant without a total does not ask for the
        // count at all.
        if (withTotal && c->TotalCount() != kRows)
            state.SkipWithError("rows missing");
    }
}

// The first 64 rows; with the total, the count first, as a list window
// without a cache needs them.
void firstBlockPlain(benchmark::State& state, Target* t, bool withTotal)
{
    // The limit must equal the block size firstBlockCache asks for, or the two sides would read
    // different amounts.
    const QString sql = QStringLiteral("SELECT ") + kColumns + QStringLiteral(" FROM GRCompany ORDER BY ID LIMIT 64");
    PGconn* pg = t->kind == dbkind::PostgreSQL ? plainPg(*t) : nullptr;
    for (auto _ : state) {
        if (pg) {
            if (withTotal) {
                PGresult* n = PQexec(pg, "SELECT COUNT(*) FROM grcompany");
                benchmark::DoNotOptimize(PQgetvalue(n, 0, 0));
                PQclear(n);
            }
            PGresult* r = PQexec(pg, sql.toUtf8().constData());
            for (int i = 0; i < PQntuples(r); ++i)
                benchmark::DoNotOptimize(PQgetvalue(r, i, 1));
            PQclear(r);
            // Goes to the next iteration, past the SQLite statements below.
            continue;
        }
        QSqlQuery q(plainSqlite(*t));
        q.setForwardOnly(true);
        if (withTotal) {
            q.exec(QStringLiteral("SELECT COUNT(*) FROM GRCompany"));
            q.next();
            benchmark::DoNotOptimize(q.value(0));
        }
        q.exec(sql);
        while (q.next())
            benchmark::DoNotOptimize(q.value(1));
    }
    if (pg)
        PQfinish(pg);
}

// --- UpdateBatch of 1,000 rows -------------------------------------------------------------------------

void updateBatchCache(benchmark::State& state, Target* t)
{
    // The cache is opened once, before the helper gets the state, and not again for each
    // iteration.
    qelbench::cacheUpdateBatch(openCompanies(*t), kChanged, state);
}

void updateBatchPlain(benchmark::State& state, Target* t)
{
    if (t->kind == dbkind::PostgreSQL) {
        // Static, so it goes on counting when the benchmark library calls this function again.
        // Each round thus writes names different from those of the round before, and no update
        // stores an unchanged value.
        static int round = 0;
        PGconn* c = plainPg(*t);
        std::vector<QByteArray> ids;
        // The IDs are read once before the loop and copied out, since PQclear frees the memory
        // PQgetvalue points into.
        PGresult* r = PQexec(c, QStringLiteral("SELECT id FROM grcompany ORDER BY id LIMIT %1").arg(kChanged).toUtf8().constData());
        for (int i = 0; i < PQntuples(r); ++i)
            ids.emplace_back(PQgetvalue(r, i, 0));
        PQclear(r);
        // Prepared once for the connection, so the loop pays for executing the update and not for
        // parsing it 1,000 times a round.
        PQclear(PQprepare(c, "upd", "UPDATE grcompany SET name = $1 WHERE id = $2", 2, nullptr));
        for (auto _ : state) {
            ++round;
            // All changes of a round share one transaction, as in UpdateBatch; a commit for each
            // row would measure something else.
            pgRun(c, "BEGIN");
            for (int i = 0; i < kChanged; ++i) {
                const QByteArray name = QStringLiteral("Plain %1 row %2").arg(round).arg(i).toUtf8();
                // The array holds bare pointers, so name and ids have to stay alive until
                // PQexecPrepared returns.
                const char* values[] = {name.constData(), ids[std::size_t(i)].constData()};
                PQclear(PQexecPrepared(c, "upd", 2, values, nullptr, nullptr, 0));
            }
            pgRun(c, "COMMIT");
        }
        PQfinish(c);
        return;
    }
    qelbench::plainUpdateBatch(plainSqlite(*t), kChanged, state);
}

// --- 8 concurrent clients ------------------------------------------------------------------------------

double quantitySum(const Target& t)
{
    // COALESCE turns the null that SUM gives for no rows into 0. The connection is opened and
    // closed on each call, outside the clients' own connections.
    if (t.kind == dbkind::PostgreSQL) {
        PGconn* c = plainPg(t);
        PGresult* r = PQexec(c, "SELECT COALESCE(sum(quantity), 0) FROM sdinvoicerow");
        const double sum = std::strtod(PQgetvalue(r, 0, 0), nullptr);
        PQclear(r);
        PQfinish(c);
        return sum;
    }
    QSqlQuery q(plainSqlite(t));
    q.exec(QStringLiteral("SELECT COALESCE(SUM(Quantity), 0) FROM SDInvoiceRow"));
    q.next();
    return q.value(0).toDouble();
}

// One client through the server: in a transaction (on SQLite it waits for
// the write lock first, as the plain side's BEGIN IMMEDIATE does), open the
// document, add 1 to each row, save, commit; a refused save is read again
// and repeated. Of the retries, changed counts those refused because another
// client saved the document between this one's read and its save (the
// cache reads without locking rows); the rest found the database busy.
void cacheClient(Target* t, int client, std::atomic<int>& retries, std::atomic<int>& failures,
                 std::atomic<int>& changed)
{
    // Each client thread has its own server and connection, so the transactions really compete in
    // the database.
    auto server = QELServ::create();
    server->Connect(t->db, t->user, t->password, false, t->kind);
    const auto connection = server->Connection();
    for (int i = 0; i < kSaves; ++i) {
        // The step of 7 spreads the clients: at save 0 they take documents 0, 7, 14, 5, 12, 3, 10
        // and 1, all different. In lockstep they would stay apart; they meet only as some run
        // ahead. In 200 saves a client visits each of the 16 documents 12 or 13 times.
        const int32_t doc = t->docs[std::size_t((client * 7 + i) % kDocs)];
        for (int attempt = 0;; ++attempt) {
            try {
                connection->BeginTrans();
                // Opened afresh on every attempt, so a repeated save adds 1 to the quantities as
                // they now stand and not to those of the refused attempt.
                CachePtr docs = std::dynamic_pointer_cast<QELObjCache>(
                    server->OpenRecords(QStringLiteral("SDInvoice"), {}, QStringLiteral("ID = %1").arg(doc), {}, 4));
                CachePtr rows = docs->linkCache(QStringLiteral("SDInvoiceRow"));
                for (rows->MoveFirst(); !rows->isEOF(); rows->MoveNext()) {
                    rows->setField(QStringLiteral("Quantity"), rows->Field(QStringLiteral("Quantity")).toDouble() + 1);
                    rows->Update();
                }
                // The text differs for each client and save within a run, so the header is changed
                // along with its rows.
                docs->setField(QStringLiteral("Comments"), QStringLiteral("client %1 save %2").arg(client).arg(i));
                docs->Update();
                connection->CommitTrans();
                break;
            } catch (const Error& e) {
                // The error may come from BeginTrans itself, when there is no transaction to roll
                // back. An open one must end before the next attempt begins its own.
                if (connection->transactionDepth() > 0)
                    connection->RollbackTrans();
                // These three refusals can pass on another attempt. Any other error counts as a
                // failure and gives up this save; its 10 additions are then missing from the sum
                // and show up in the counter lost.
                if (e.number() != ds::err::RecordChanged && e.number() != ds::err::CannotWrite
                    && e.number() != ds::err::RecordDeleted) {
                    ++failures;
                    break;
                }
                ++retries;
                if (e.number() != ds::err::CannotWrite)
                    ++changed;
            }
        }
    }
    server->Disconnect();
}

// The same statements without the server: lock the rows, write them, commit.
void plainClient(Target* t, int client, std::atomic<int>& retries, std::atomic<int>& failures)
{
    if (t->kind == dbkind::PostgreSQL) {
        PGconn* c = plainPg(*t);
        // FOR UPDATE locks the rows while reading them, so a second client on the same document
        // waits and then sees the committed quantities. The order by id makes both take the locks
        // in the same sequence, which keeps them from blocking each other crosswise.
        PQclear(PQprepare(c, "rows", "SELECT id, quantity FROM sdinvoicerow WHERE idsdinvoice = $1 ORDER BY id FOR UPDATE",
                          1, nullptr));
        PQclear(PQprepare(c, "row", "UPDATE sdinvoicerow SET quantity = $1 WHERE id = $2", 2, nullptr));
        PQclear(PQprepare(c, "head", "UPDATE sdinvoice SET comments = $1 WHERE id = $2", 2, nullptr));
        for (int i = 0; i < kSaves; ++i) {
            const QByteArray doc = QByteArray::number(t->docs[std::size_t((client * 7 + i) % kDocs)]);
            for (;;) {
                pgRun(c, "BEGIN");
                const char* docValue[] = {doc.constData()};
                PGresult* r = PQexecPrepared(c, "rows", 1, docValue, nullptr, nullptr, 0);
                // ok carries the first failure through the steps below and skips the rest: after
                // an error PostgreSQL refuses further statements until the transaction ends.
                bool ok = PQresultStatus(r) == PGRES_TUPLES_OK;
                for (int k = 0; ok && k < PQntuples(r); ++k) {
                    // number writes six significant digits, which is exact for whole quantities up
                    // to 999,999. One run adds 100 to a row on average: 1,600 saves over 16
                    // documents.
                    const QByteArray q = QByteArray::number(std::strtod(PQgetvalue(r, k, 1), nullptr) + 1);
                    // The id points into r, so r may be cleared only after the last row is
                    // written.
                    const char* values[] = {q.constData(), PQgetvalue(r, k, 0)};
                    PGresult* u = PQexecPrepared(c, "row", 2, values, nullptr, nullptr, 0);
                    ok = PQresultStatus(u) == PGRES_COMMAND_OK;
                    PQclear(u);
                }
                PQclear(r);
                if (ok) {
                    const QByteArray comment = QStringLiteral("client %1 save %2").arg(client).arg(i).toUtf8();
                    const char* values[] = {comment.constData(), doc.constData()};
                    PGresult* u = PQexecPrepared(c, "head", 2, values, nullptr, nullptr, 0);
                    ok = PQresultStatus(u) == PGRES_COMMAND_OK;
                    PQclear(u);
                }
                if (ok) {
                    // A COMMIT that fails has ended the transaction, so that path goes straight to
                    // the retry; the ROLLBACK is for a step that failed before.
                    PGresult* u = PQexec(c, "COMMIT");
                    ok = PQresultStatus(u) == PGRES_COMMAND_OK;
                    PQclear(u);
                    if (ok)
                        break;
                } else {
                    pgRun(c, "ROLLBACK");
                }
                ++retries;
            }
        }
        PQfinish(c);
        return;
    }
    // A Qt SQL connection may be used only in the thread that made it, so each client opens one
    // under its own name.
    const QString connection = QStringLiteral("bench_client_%1").arg(client);
    {
        // The inner block ends the database handle and its queries before removeDatabase, which
        // needs the connection to be out of use.
        QSqlDatabase db = plainSqlite(*t, connection);
        QSqlQuery rows(db), row(db), head(db), tx(db);
        rows.prepare(QStringLiteral("SELECT ID, Quantity FROM SDInvoiceRow WHERE IDSDInvoice = ? ORDER BY ID"));
        row.prepare(QStringLiteral("UPDATE SDInvoiceRow SET Quantity = ? WHERE ID = ?"));
        head.prepare(QStringLiteral("UPDATE SDInvoice SET Comments = ? WHERE ID = ?"));
        for (int i = 0; i < kSaves; ++i) {
            const int doc = t->docs[std::size_t((client * 7 + i) % kDocs)];
            for (;;) {
                // IMMEDIATE takes the write lock before the read, so no other client can change
                // the quantities between the SELECT and the updates. When the lock is not had
                // within the busy wait, the attempt counts as a retry and starts over.
                if (!tx.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
                    ++retries;
                    continue;
                }
                rows.bindValue(0, doc);
                bool ok = rows.exec();
                // The rows are collected first and the SELECT is finished, so no read is still
                // open on the table while its rows are updated.
                std::vector<std::pair<int, double>> found;
                while (ok && rows.next())
                    found.emplace_back(rows.value(0).toInt(), rows.value(1).toDouble());
                rows.finish();
                for (const auto& [id, q] : found) {
                    row.bindValue(0, q + 1);
                    row.bindValue(1, id);
                    ok = ok && row.exec();
                }
                head.bindValue(0, QStringLiteral("client %1 save %2").arg(client).arg(i));
                head.bindValue(1, doc);
                ok = ok && head.exec();
                if (ok && tx.exec(QStringLiteral("COMMIT")))
                    break;
                // Reached after a failed step as well as a failed COMMIT. Without it the
                // transaction could stay open and the next BEGIN IMMEDIATE would fail.
                tx.exec(QStringLiteral("ROLLBACK"));
                ++retries;
            }
        }
        (void)failures;
    }
    QSqlDatabase::removeDatabase(connection);
}

void concurrent(benchmark::State& state, Target* t, bool throughServer)
{
    for (auto _ : state) {
        // Quantities carry over from earlier runs: after one complete run the sum is already
        // 16,000. The check therefore looks at the difference.
        const double before = quantitySum(*t);
        std::atomic<int> retries{0};
        std::atomic<int> failures{0};
        std::atomic<int> changed{0};
        std::vector<std::thread> clients;
        // client is captured by value because the loop changes it while threads start. The
        // counters are captured by reference and outlive the threads, which are joined within the
        // same iteration.
        for (int client = 0; client < kClients; ++client)
            clients.emplace_back([&, client] {
                if (throughServer)
                    cacheClient(t, client, retries, failures, changed);
                else
                    plainClient(t, client, retries, failures);
            });
        for (std::thread& c : clients)
            c.join();
        // Read after all clients have been joined, so every commit is included.
        const double added = quantitySum(*t) - before;
        state.counters["retries"] = retries.load();
        state.counters["failures"] = failures.load();
        state.counters["changed"] = changed.load();
        // The expected gain is 8 x 200 x 10 = 16,000. A positive figure means additions were lost
        // or given up, a negative one that some were made twice.
        state.counters["lost"] = double(kClients) * kSaves * kDocRows - added;
        // An exact comparison of doubles works here because the quantities start at 0 and grow by
        // 1, so the sums are whole numbers.
        if (failures.load() != 0 || added != double(kClients) * kSaves * kDocRows)
            state.SkipWithError("lost updates or failed saves");
    }
}

// --- an ordinary user's filtered reads ---------------------------------------------------------------

void addClerk(Target& t)
{
    auto c = t.server->Connection();
    auto users = std::dynamic_pointer_cast<QELUserAdmin>(c->Functions());
    const int32_t clerk = users->AddUser(QStringLiteral("clerk"), QStringLiteral("pw"), 0, false);
    const QStringList fields{QStringLiteral("IDQELUser"), QStringLiteral("Category"), QStringLiteral("ObjectName"),
                             QStringLiteral("Granted"), QStringLiteral("FCondition"), QStringLiteral("FActive")};
    // The limit is 100,000 x 1.5 / 2 = 75,000. Company i has i * 1.5, so companies 1 to 50,000
    // pass, the count filteredReadAll expects.
    c->insertRow(QStringLiteral("QELUrights"), fields,
                 {Variant(clerk), Variant(QStringLiteral("REGISTER")), Variant(QStringLiteral("GRCompany")), Variant(2),
                  Variant(QStringLiteral("#.CreditLimit <= %1").arg(kRows * 1.5 / 2)), Variant(true)});
    // Matches the numbers makeDocuments gives, so the clerk can read all 16 invoices and
    // filteredDocument finds its rows.
    c->insertRow(QStringLiteral("QELUrights"), fields,
                 {Variant(clerk), Variant(QStringLiteral("DOCUMENT")), Variant(QStringLiteral("SDInvoice")), Variant(2),
                  Variant(QStringLiteral("#.DocNo LIKE 'B-*'")), Variant(true)});
    // The clerk needs a connection under his own login, as the administrator's server is not the
    // one to be limited. The rights rows are stored before he connects.
    t.clerk = QELServ::create();
    t.clerk->Connect(t.db, QStringLiteral("clerk"), QStringLiteral("pw"), false, t.kind);
}

void filteredReadAll(benchmark::State& state, Target* t)
{
    VariantArray names = VariantArray::fromList({Variant("Code"), Variant("Name"), Variant("CreditLimit")});
    for (auto _ : state) {
        CachePtr c = std::dynamic_pointer_cast<QELObjCache>(t->clerk->OpenRecords(QStringLiteral("GRCompany"), {}, {}, {}, 4));
        int64_t n = 0;
        c->MoveFirst();
        while (!c->isEOF()) {
            const Variant block = c->GetRows(1000, Variant(), Variant(names), true);
            n += block.array().ubound(1) + 1;
        }
        // Fewer rows would mean a lost block, more that the row filter did not hold.
        if (n != kRows / 2)
            state.SkipWithError("rows missing");
    }
}

void filteredFirstBlock(benchmark::State& state, Target* t)
{
    VariantArray names = VariantArray::fromList({Variant("Code"), Variant("Name"), Variant("CreditLimit")});
    for (auto _ : state) {
        // The caller's filter applies together with the clerk's own: codes from C020000 up and
        // limits up to 75,000 leave companies 20,000 to 50,000, far more than the 100 rows read.
        CachePtr c = std::dynamic_pointer_cast<QELObjCache>(
            t->clerk->OpenRecords(QStringLiteral("GRCompany"), {}, QStringLiteral("Code >= 'C02'"), {}, 4));
        c->MoveFirst();
        const Variant block = c->GetRows(100, Variant(), Variant(names), true);
        if (block.array().ubound(1) + 1 != 100)
            state.SkipWithError("rows missing");
    }
}

void filteredDocument(benchmark::State& state, Target* t)
{
    // Counts on across iterations, so the reads go round the 16 invoices and do not time the same
    // one again and again.
    int i = 0;
    for (auto _ : state) {
        const int32_t doc = t->docs[std::size_t(i++ % kDocs)];
        CachePtr docs = std::dynamic_pointer_cast<QELObjCache>(
            t->clerk->OpenRecords(QStringLiteral("SDInvoice"), {}, QStringLiteral("ID = %1").arg(doc), {}, 4));
        // The rows are reached through the opened invoice, as a document is read, and not by a
        // query of their own.
        CachePtr rows = docs->linkCache(QStringLiteral("SDInvoiceRow"));
        int n = 0;
        for (rows->MoveFirst(); !rows->isEOF(); rows->MoveNext())
            ++n;
        if (n != kDocRows)
            state.SkipWithError("rows missing");
    }
}

void registerFor(Target* t)
{
    // The kind's name ends each benchmark name. The measures below refer to benchmarks by these
    // texts, so a name changed in one place must be changed in the other.
    const std::string n = t->name.toStdString();
    using qelbench::timed;
    timed("OpenRead100k/Cache/" + n, openReadCache, t);
    // Reported for comparison alone: the measure for reading all rows uses PlainKeep, which does
    // the storing a cache cannot avoid.
    timed("OpenRead100k/Plain/" + n, openReadPlain, t, false);
    timed("OpenRead100k/PlainKeep/" + n, openReadPlain, t, true);
    timed("OpenFirstBlock/Cache/" + n, firstBlockCache, t, false);
    timed("OpenFirstBlock/Plain/" + n, firstBlockPlain, t, false);
    timed("OpenFirstBlockTotal/Cache/" + n, firstBlockCache, t, true);
    timed("OpenFirstBlockTotal/Plain/" + n, firstBlockPlain, t, true);
    timed("UpdateBatch1000/Cache/" + n, updateBatchCache, t);
    timed("UpdateBatch1000/Plain/" + n, updateBatchPlain, t);
    // A single iteration is already 1,600 saves, and the check on the sum is made once for it.
    for (bool server : {true, false})
        timed("Clients8x200/" + std::string(server ? "Cache/" : "Plain/") + n, concurrent, t, server)->Iterations(1);
    timed("FilteredRead50k/Cache/" + n, filteredReadAll, t);
    timed("FilteredFirstBlock/Cache/" + n, filteredFirstBlock, t);
    timed("FilteredDocument/Cache/" + n, filteredDocument, t);
    // Reads that keep the rows, as the cache does. The first block alike
    // on both sides: without the count, and with the total the list shows.
    const bool pg = t->kind == dbkind::PostgreSQL;
    qelbench::addMeasure({"Read all 100,000 rows, " + n, pg ? 2.0 : 1.5, "OpenRead100k/Cache/" + n,
                          "OpenRead100k/PlainKeep/" + n});
    qelbench::addMeasure({"First block of 100,000 rows without a count, " + n, 2.0, "OpenFirstBlock/Cache/" + n,
                          "OpenFirstBlock/Plain/" + n});
    qelbench::addMeasure({"First rows and the total shown of 100,000 rows, " + n, 2.0, "OpenFirstBlockTotal/Cache/" + n,
                          "OpenFirstBlockTotal/Plain/" + n});
    qelbench::addMeasure({"UpdateBatch of 1,000 rows, " + n, 1.5, "UpdateBatch1000/Cache/" + n,
                          "UpdateBatch1000/Plain/" + n});
    // Eight clients saving at once, nothing lost (the benchmark fails then).
    qelbench::addMeasure({"8 clients x 200 saves, " + n, 1.5, "Clients8x200/Cache/" + n, "Clients8x200/Plain/" + n});
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    g_dir = new QTemporaryDir();
    // The password cost, busy wait and components are set up before the first database is created
    // or server connected.
    setPasswordCost(qel::ds::PasswordCost::cheapest());
    setBusyTimeout(kBusyWaitMs);
    registerComponents();
    g_targets.push_back(sqliteTarget());
    if (Target* pg = postgresTarget())
        g_targets.push_back(pg);
    else
        qWarning("no PostgreSQL cluster (PGHOST, PGPORT, PGUSER): SQLite only; see scripts/pg-harness run");
    // The order matters: the documents and the clerk are made through the connected server, and
    // the benchmarks need both in place before they run.
    for (Target* t : g_targets) {
        t->server = QELServ::create();
        t->server->Connect(t->db, t->user, t->password, false, t->kind);
        makeDocuments(*t);
        addClerk(*t);
        registerFor(t);
    }
    const int rc = qelbench::runMeasures(argc, argv);
    for (Target* t : g_targets) {
        // dropPostgres has already released both servers of its target; the resets that follow
        // then do nothing and serve the SQLite target.
        if (t->kind == dbkind::PostgreSQL)
            dropPostgres(*t);
        t->clerk.reset();
        t->server.reset();
        delete t;
    }
    // The shared plain connection is removed after the servers have closed and before the
    // directory with the database file is deleted.
    QSqlDatabase::removeDatabase(QStringLiteral("bench_plain"));
    delete g_dir;
    return rc;
}
