// The quick find and the find over 100,000 articles, on SQLite and on
// PostgreSQL, against the same LIKE query done plainly (the sqlite3 C
// interface; libpq):
//   - quick find: from the typed text to the first hits shown (the search
//     sets the rows' filter, the hits list reads its count and paints its
//     first rows) against the count and the first block of rows of the same
//     condition in the list's order;
//   - scrolling through the hits afterwards reads each row once (counter
//     rows_read_per_row);
//   - FindEx with any part of the name against the first matching row in the
//     list's order.
// The rows are open before the clock runs on both sides (the look-up's list
// is open when its quick find starts). SQLite always runs; PostgreSQL runs
// on the cluster named by PGHOST, PGPORT and PGUSER (its superuser), as
// scripts/pg-harness run gives them:
//   scripts/pg-harness run /tmp/qel-bench -- build/bench/qel_search_bench
#include "bench_support.h"
#include "measure.h"

#include "client/data/dataglobals.h"
#include "client/data/sdobject.h"
#include "client/data/sessions.h"
#include "client/grid/gridmodel.h"
#include "client/search/hitsview.h"
#include "client/search/quickfinddialog.h"
#include "components/dataserver/access/users.h"
#include "components/dataserver/core/database_kind.h"
#include "components/dataserver/server/connection.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtSql/QSqlQuery>
#include <QtWidgets/QApplication>

#include <unistd.h>

using namespace qel;

namespace {

QTemporaryDir* g_dir = nullptr;
constexpr int kArticles = 100000;
constexpr int kBlock = grid::GridModel::BlockSize;
// What the user types: about 300 names hold it.
const QString kTyped = QStringLiteral("432");
// What FindEx looks for: one name holds it, in the middle of the order.
const QString kFound = QStringLiteral("54321");

struct Target {
    int kind = ds::dbkind::SQLite;
    std::string name;
    QString db;               // the client's data source (a file, or a connection file)
    QString plainConninfo;    // PostgreSQL: libpq as the superuser
    QString pgDatabase;
    DataGlobalsPtr admin;
};
std::vector<Target*> g_targets;

void logOn(Target& t, const QString& user, const QString& password, int32_t options)
{
    t.admin = QELDataGlobals::create();
    if (t.admin->Logon(t.db, user, password, t.kind, options) != 0)
        qFatal("%s: %s", t.name.c_str(), qPrintable(t.admin->ErrorDescription()));
}

Target* sqliteTarget()
{
    auto* t = new Target;
    t->name = "SQLite";
    t->db = g_dir->path() + QStringLiteral("/bench.sqlite");
    logOn(*t, QStringLiteral("Admin"), QStringLiteral("secret"), logonopt::CreateStructure | logonopt::ConnectFlag);
    QSqlQuery q(qelbench::plainSqlite(t->db, QStringLiteral("search_fill")));
    q.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                          "INSERT INTO GRArticle (Code, Name, Cost) "
                          "SELECT printf('A%07d', i), 'Article ' || i, (i % 1000) / 4.0 FROM n")
               .arg(kArticles - 1));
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
    t->pgDatabase = QStringLiteral("qelsearchbench_%1").arg(getpid());
    qelbench::createDatabase(cluster->dataSource(t->pgDatabase), QStringLiteral("Bench"), QStringLiteral("bench"),
                             t->kind);
    t->plainConninfo = cluster->conninfo(t->pgDatabase);
    PGconn* c = qelbench::pgConnect(t->plainConninfo);
    qelbench::pgRun(c, QStringLiteral("INSERT INTO grarticle (code, name, cost) "
                                      "SELECT 'A' || lpad(i::text, 7, '0'), 'Article ' || i, (i % 1000) / 4.0 "
                                      "FROM generate_series(0, %1) i; ANALYZE")
                           .arg(kArticles - 1)
                           .toUtf8()
                           .constData());
    PQfinish(c);
    // The client reaches the database through a connection file.
    t->db = g_dir->path() + QStringLiteral("/bench.qeldb");
    QFile f(t->db);
    f.open(QIODevice::WriteOnly);
    f.write(QStringLiteral("[DataBase]\r\nType=PostgreSQL\r\nServer=%1\r\nPort=%2\r\nPath=%3\r\n")
                .arg(cluster->host, cluster->port, t->pgDatabase)
                .toUtf8());
    f.close();
    logOn(*t, QStringLiteral("Bench"), QStringLiteral("bench"), 0);
    return t;
}

void dropPostgres(Target& t)
{
    t.admin->Destroy();
    t.admin.reset();
    PGconn* c = qelbench::pgConnect(QString(t.plainConninfo).replace(t.pgDatabase, QStringLiteral("postgres")));
    PQclear(PQexec(c, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(t.pgDatabase).toUtf8().constData()));
    PQclear(PQexec(c, "DROP OWNED BY bench"));
    PQfinish(c);
}

// The articles by name, as a look-up's list holds them.
SDObjectPtr articles(const Target& t)
{
    Sessions::clear();
    Sessions::publish(t.admin);
    SDObjectPtr o = SDObject::create();
    o->Init(QStringLiteral("GRArticle"), t.admin->Server(), 1);
    o->Load(QStringLiteral("Name"), QString(), true);
    return o;
}

// --- the plain side ----------------------------------------------------------------------------

// The plain LIKE query: the count and the first block of rows in the list's
// order (count plus visible rows), or the first match alone. With
// `translatorsLike` (SQLite) the condition is the one the SQL translator
// writes there, qel_like (Unicode case folding), instead of the built-in
// LIKE (ASCII case folding): what the project's own LIKE costs is told apart.
class PlainLike {
public:
    explicit PlainLike(const Target& t, bool translatorsLike = false) : m_translatorsLike(translatorsLike)
    {
        if (t.kind == ds::dbkind::PostgreSQL)
            m_pg = qelbench::pgConnect(t.plainConninfo);
        else
            m_sqlite = *static_cast<sqlite3* const*>(
                qelbench::plainSqlite(t.db, QStringLiteral("search_plain")).driver()->handle().constData());
    }
    ~PlainLike()
    {
        if (m_pg)
            PQfinish(m_pg);
    }
    // The matches' count and the first block's names; false when nothing came back.
    bool countAndBlock(const QString& text, int& count, QStringList& names)
    {
        const QByteArray pattern = patternOf(text);
        count = int(scalar("SELECT COUNT(*) FROM grarticle WHERE " + condition(), pattern));
        names = column("SELECT id, name FROM grarticle WHERE " + condition() + " ORDER BY name LIMIT "
                           + QByteArray::number(kBlock),
                       pattern, 1);
        return count > 0 && !names.isEmpty();
    }
    // The ID of the first match in the list's order.
    int64_t first(const QString& text)
    {
        return scalar("SELECT id FROM grarticle WHERE " + condition() + " ORDER BY name LIMIT 1", patternOf(text));
    }

private:
    QByteArray condition() const { return m_translatorsLike ? "qel_like(name, $1, 1)" : "name LIKE $1"; }
    QByteArray patternOf(const QString& text) const
    {
        const QChar any = m_translatorsLike ? QLatin1Char('*') : QLatin1Char('%');
        return (any + text + any).toUtf8();
    }

    int64_t scalar(const QByteArray& sql, const QByteArray& pattern)
    {
        const QStringList values = column(sql, pattern, 0);
        return values.isEmpty() ? 0 : values.first().toLongLong();
    }
    QStringList column(const QByteArray& sql, const QByteArray& pattern, int which)
    {
        QStringList out;
        if (m_pg) {
            const char* values[] = {pattern.constData()};
            PGresult* r = PQexecParams(m_pg, sql.constData(), 1, nullptr, values, nullptr, nullptr, 0);
            for (int i = 0; i < PQntuples(r); ++i)
                out << QString::fromUtf8(PQgetvalue(r, i, which));
            PQclear(r);
            return out;
        }
        QByteArray text = sql;
        text.replace("$1", "?1");
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(m_sqlite, text.constData(), int(text.size()), &st, nullptr) != SQLITE_OK)
            qFatal("sqlite3: %s", sqlite3_errmsg(m_sqlite));
        sqlite3_bind_text(st, 1, pattern.constData(), int(pattern.size()), SQLITE_STATIC);
        while (sqlite3_step(st) == SQLITE_ROW)
            out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, which)));
        sqlite3_finalize(st);
        return out;
    }

    bool m_translatorsLike = false;
    PGconn* m_pg = nullptr;
    sqlite3* m_sqlite = nullptr;
};

// --- the quick find --------------------------------------------------------------------------------

void quickFind(benchmark::State& state, Target* t)
{
    SDObjectPtr data = articles(*t);
    const ds::CachePtr rows = data->Data();
    search::QuickFindDialog d;
    d.setFieldName(QStringLiteral("Name"));
    d.setDataOB(rows);
    d.resize(420, 600);
    d.show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        state.PauseTiming();
        rows->setFilter(QString());   // the next search selects afresh
        d.setSearchString(QString());
        state.ResumeTiming();
        d.setSearchString(kTyped);
        d.search();
        benchmark::DoNotOptimize(d.hits()->viewport()->grab());
        if (d.hits()->rows() == 0)
            state.SkipWithError("no hits");
    }
}

void quickFindPlain(benchmark::State& state, Target* t, bool translatorsLike)
{
    PlainLike plain(*t, translatorsLike);
    for (auto _ : state) {
        int count = 0;
        QStringList names;
        if (!plain.countAndBlock(kTyped, count, names))
            state.SkipWithError("no rows");
        benchmark::DoNotOptimize(names);
    }
}

// Every hit's cell asked for once, top to bottom, as scrolling does.
void scrollHits(benchmark::State& state, Target* t)
{
    SDObjectPtr data = articles(*t);
    search::QuickFindDialog d;
    d.setFieldName(QStringLiteral("Name"));
    d.setDataOB(data->Data());
    d.setSearchString(QStringLiteral("1"));
    d.search();
    int64_t read = 0, rows = 0;
    for (auto _ : state) {
        d.hits()->reread();
        grid::GridModel& model = *d.hits()->hitsModel();
        const int64_t before = model.rowsRead();
        for (int r = 0; r < model.rowCount(); ++r)
            benchmark::DoNotOptimize(model.data(model.index(r, 0), Qt::DisplayRole));
        read += model.rowsRead() - before;
        rows += model.rowCount();
    }
    state.counters["rows_read_per_row"] = rows > 0 ? double(read) / double(rows) : 0;
}

// --- FindEx ----------------------------------------------------------------------------------------

void findEx(benchmark::State& state, Target* t)
{
    SDObjectPtr data = articles(*t);
    for (auto _ : state) {
        state.PauseTiming();
        data->Data()->MoveFirst();
        state.ResumeTiming();
        if (!data->FindEx(QStringLiteral("Name"), kFound, 0, 0))
            state.SkipWithError("not found");
    }
}

void findExPlain(benchmark::State& state, Target* t, bool translatorsLike)
{
    PlainLike plain(*t, translatorsLike);
    for (auto _ : state)
        if (plain.first(kFound) == 0)
            state.SkipWithError("not found");
}

void registerFor(Target* t)
{
    const std::string n = t->name;
    using qelbench::timed;
    timed("QuickFind/" + n, quickFind, t);
    timed("QuickFindPlain/" + n, quickFindPlain, t, false);
    timed("ScrollHits/" + n, scrollHits, t)->Iterations(3);
    timed("FindEx/" + n, findEx, t);
    timed("FindExPlain/" + n, findExPlain, t, false);
    qelbench::addMeasure({"Quick find of 100,000 articles, typed text to first hits shown (" + n + ")", 2.0,
                          "QuickFind/" + n, "QuickFindPlain/" + n});
    qelbench::addMeasure({"FindEx any part in 100,000 articles (" + n + ")", 2.0, "FindEx/" + n, "FindExPlain/" + n});
    if (t->kind != ds::dbkind::SQLite)
        return;
    // The same with the translator's LIKE on the plain side too.
    timed("QuickFindPlainQelLike/" + n, quickFindPlain, t, true);
    timed("FindExPlainQelLike/" + n, findExPlain, t, true);
    qelbench::addMeasure({"Quick find, against the plain query with qel_like (" + n + ")", 2.0, "QuickFind/" + n,
                          "QuickFindPlainQelLike/" + n});
    qelbench::addMeasure({"FindEx any part, against the plain query with qel_like (" + n + ")", 2.0, "FindEx/" + n,
                          "FindExPlainQelLike/" + n});
}

}  // namespace

int main(int argc, char** argv)
{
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
    for (Target* t : g_targets)
        registerFor(t);
    const int rc = qelbench::runMeasures(argc, argv);
    Sessions::clear();
    for (Target* t : g_targets) {
        if (t->kind == ds::dbkind::PostgreSQL)
            dropPostgres(*t);
        delete t;
    }
    QSqlDatabase::removeDatabase(QStringLiteral("search_fill"));
    QSqlDatabase::removeDatabase(QStringLiteral("search_plain"));
    delete g_dir;
    return rc;
}
