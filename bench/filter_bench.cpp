// Filter by selection, undo and a new order of a list of 100,000 articles,
// on SQLite and on PostgreSQL, each from the command's data work (the find
// runner, as the windows run it) to the first rows painted (a list over the
// record cache reads its count and paints its first block), against the
// same condition or order as one plain query (the sqlite3 C interface;
// libpq): the count and the first block of rows.
// PostgreSQL runs on the cluster named by PGHOST, PGPORT and PGUSER:
//   scripts/pg-harness run /tmp/qel-bench -- build/bench/qel_filter_bench
#include "bench_support.h"
#include "measure.h"

#include "client/data/dataglobals.h"
#include "client/data/sdobject.h"
#include "client/data/sessions.h"
#include "client/document/docobject.h"
#include "client/document/forminfo.h"
#include "client/grid/gridmodel.h"
#include "client/search/findrunner.h"
#include "client/search/hitsview.h"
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
// The filter by selection: the cost of the clicked record (1,000 values,
// so 100 articles each).
const QString kCondition = QStringLiteral("Cost = 100.25");
const QByteArray kPlainCondition = "cost = 100.25";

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
    QSqlQuery q(qelbench::plainSqlite(t->db, QStringLiteral("filter_fill")));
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
    t->pgDatabase = QStringLiteral("qelfilterbench_%1").arg(getpid());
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

// The articles by name, as a list window holds them.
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

// One plain query: the count of the rows and the first block in an order.
class Plain {
public:
    explicit Plain(const Target& t)
    {
        if (t.kind == ds::dbkind::PostgreSQL)
            m_pg = qelbench::pgConnect(t.plainConninfo);
        else
            m_sqlite = *static_cast<sqlite3* const*>(
                qelbench::plainSqlite(t.db, QStringLiteral("filter_plain")).driver()->handle().constData());
    }
    ~Plain()
    {
        if (m_pg)
            PQfinish(m_pg);
    }
    // The count and the first block's names; false when nothing came back.
    bool countAndBlock(const QByteArray& where, const QByteArray& order, int& count, QStringList& names)
    {
        const QByteArray filter = where.isEmpty() ? QByteArray() : " WHERE " + where;
        const QStringList c = column("SELECT COUNT(*) FROM grarticle" + filter, 0);
        count = c.isEmpty() ? 0 : c.first().toInt();
        names = column("SELECT id, name FROM grarticle" + filter + " ORDER BY " + order + " LIMIT "
                           + QByteArray::number(kBlock),
                       1);
        return count > 0 && !names.isEmpty();
    }

private:
    QStringList column(const QByteArray& sql, int which)
    {
        QStringList out;
        if (m_pg) {
            PGresult* r = PQexec(m_pg, sql.constData());
            for (int i = 0; i < PQntuples(r); ++i)
                out << QString::fromUtf8(PQgetvalue(r, i, which));
            PQclear(r);
            return out;
        }
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(m_sqlite, sql.constData(), int(sql.size()), &st, nullptr) != SQLITE_OK)
            qFatal("sqlite3: %s", sqlite3_errmsg(m_sqlite));
        while (sqlite3_step(st) == SQLITE_ROW)
            out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, which)));
        sqlite3_finalize(st);
        return out;
    }

    PGconn* m_pg = nullptr;
    sqlite3* m_sqlite = nullptr;
};

// --- the window's side -------------------------------------------------------------------------------

// A list's document object over the articles, with its form descriptor,
// and the rows shown.
struct ListUnderTest {
    explicit ListUnderTest(const Target& t)
    {
        data = articles(t);
        doc = QELDocObject::create();
        doc->setDataOB(data);
        doc->setFInfo(std::make_shared<FormInfo>());
        view.setColumns({{QStringLiteral("Code"), QStringLiteral("Code")}, {QStringLiteral("Name"), QStringLiteral("Name")}});
        view.resize(600, 700);
        view.show();
        QCoreApplication::processEvents();
    }
    void run(int action, const QString& text)
    {
        search::FindRunner r;
        r.OB = doc;
        r.Action = action;
        r.FilterCondition = text;
        r.Order = text;
        r.Show();
    }
    // The list shows the cache afresh: its count and its first rows painted.
    void paint()
    {
        view.open(data->Data(), data->Data()->Bookmark());
        benchmark::DoNotOptimize(view.viewport()->grab());
    }
    SDObjectPtr data;
    DocObjectPtr doc;
    search::HitsView view;
};

void filterBySelection(benchmark::State& state, Target* t)
{
    ListUnderTest list(*t);
    for (auto _ : state) {
        state.PauseTiming();
        list.run(search::FindRunner::RemoveFilter, QString());
        state.ResumeTiming();
        list.run(search::FindRunner::FilterBySelection, kCondition);
        list.paint();
        if (list.view.rows() != kArticles / 1000)
            state.SkipWithError("wrong rows");
    }
}

void undo(benchmark::State& state, Target* t)
{
    ListUnderTest list(*t);
    list.run(search::FindRunner::RemoveFilter, QString());
    for (auto _ : state) {
        state.PauseTiming();
        list.run(search::FindRunner::FilterBySelection, kCondition);
        state.ResumeTiming();
        list.run(search::FindRunner::UndoFilter, QString());
        list.paint();
        if (list.view.rows() != kArticles)
            state.SkipWithError("wrong rows");
    }
}

void order(benchmark::State& state, Target* t)
{
    ListUnderTest list(*t);
    bool descending = false;
    for (auto _ : state) {
        descending = !descending;
        list.run(search::FindRunner::SetOrder, descending ? QStringLiteral("Code DESC") : QStringLiteral("Code"));
        list.paint();
        if (list.view.rows() != kArticles)
            state.SkipWithError("wrong rows");
    }
}

void plain(benchmark::State& state, Target* t, QByteArray where, bool alternate)
{
    Plain p(*t);
    bool descending = false;
    for (auto _ : state) {
        descending = alternate && !descending;
        int count = 0;
        QStringList names;
        if (!p.countAndBlock(where, descending ? "code DESC" : "code", count, names))
            state.SkipWithError("no rows");
        benchmark::DoNotOptimize(names);
    }
}

void registerFor(Target* t)
{
    const std::string n = t->name;
    using qelbench::timed;
    timed("FilterBySelection/" + n, filterBySelection, t);
    timed("FilterBySelectionPlain/" + n, plain, t, kPlainCondition, false);
    timed("FilterUndo/" + n, undo, t);
    timed("FilterUndoPlain/" + n, plain, t, QByteArray(), false);
    timed("NewOrder/" + n, order, t);
    timed("NewOrderPlain/" + n, plain, t, QByteArray(), true);
    qelbench::addMeasure({"Filter by selection of 100,000 articles to the first rows painted (" + n + ")", 2.0,
                          "FilterBySelection/" + n, "FilterBySelectionPlain/" + n});
    qelbench::addMeasure({"Filter undo of 100,000 articles to the first rows painted (" + n + ")", 2.0,
                          "FilterUndo/" + n, "FilterUndoPlain/" + n});
    qelbench::addMeasure({"New order of 100,000 articles to the first rows painted (" + n + ")", 2.0,
                          "NewOrder/" + n, "NewOrderPlain/" + n});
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
    QSqlDatabase::removeDatabase(QStringLiteral("filter_fill"));
    QSqlDatabase::removeDatabase(QStringLiteral("filter_plain"));
    delete g_dir;
    return rc;
}
