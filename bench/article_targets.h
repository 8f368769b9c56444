// What the benchmarks over a list of 100,000 articles share: the database of
// each kind (SQLite always; PostgreSQL on the cluster named by PGHOST, PGPORT
// and PGUSER, as scripts/pg-harness run gives them), filled with the
// articles and logged on to as the client logs on, the articles as a list
// holds them, and the plain side: one connection through the sqlite3 C
// interface or libpq that runs a statement and hands back one column.
// Header only: each benchmark program is one source file.
#pragma once

#include "bench_support.h"
#include "measure.h"

#include "client/data/dataglobals.h"
#include "client/data/sdobject.h"
#include "client/data/sessions.h"
#include "components/dataserver/access/users.h"
#include "components/dataserver/core/database_kind.h"
#include "components/dataserver/server/connection.h"

#include <QtCore/QFile>
#include <QtCore/QStringList>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>
#include <QtSql/QSqlQuery>

#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

namespace qelbench {

// The articles: Code "A0000000".., Name "Article 0".., Cost 1,000 values
// (so 100 articles hold each); the large list's (the same measures at ten
// times the size) likewise.
constexpr int kArticles = 100000;
constexpr int kLargeArticles = 1000000;

// One database the benchmarks run on.
struct ArticleTarget {
    int kind = qel::ds::dbkind::SQLite;
    std::string name;         // "SQLite", "PostgreSQL": the benchmarks' suffix
    QString db;               // the client's data source (a file, or a connection file)
    QString plainConninfo;    // PostgreSQL: libpq as the superuser
    QString pgDatabase;
    qel::DataGlobalsPtr admin;
    int rows = kArticles;  // the articles it holds
    QString plainConnection;  // the Qt SQL connection of the plain side's SQLite file
};

// The databases of a benchmark program, made in dir (a temporary folder);
// prefix names its Qt SQL connections and PostgreSQL database apart from
// those of other programs. Dropped again when it goes.
class ArticleTargets {
public:
    ArticleTargets(const QString& dir, const QString& prefix, int rows = kArticles)
        : m_dir(dir), m_prefix(prefix), m_rows(rows)
    {
        m_targets.push_back(sqliteTarget());
        if (ArticleTarget* pg = postgresTarget())
            m_targets.push_back(pg);
        else
            qWarning("no PostgreSQL cluster (PGHOST, PGPORT, PGUSER): SQLite only; see scripts/pg-harness run");
        for (ArticleTarget* t : m_targets) {
            t->rows = rows;
            t->plainConnection = plainConnection();
        }
    }
    ~ArticleTargets()
    {
        qel::Sessions::clear();
        for (ArticleTarget* t : m_targets) {
            if (t->kind == qel::ds::dbkind::PostgreSQL)
                dropPostgres(*t);
            delete t;
        }
        QSqlDatabase::removeDatabase(fillConnection());
        QSqlDatabase::removeDatabase(plainConnection());
    }
    ArticleTargets(const ArticleTargets&) = delete;
    ArticleTargets& operator=(const ArticleTargets&) = delete;

    const std::vector<ArticleTarget*>& all() const { return m_targets; }
    // The Qt SQL connection of the plain side's SQLite file.
    QString plainConnection() const { return m_prefix + QStringLiteral("_plain"); }

private:
    QString fillConnection() const { return m_prefix + QStringLiteral("_fill"); }

    static void logOn(ArticleTarget& t, const QString& user, const QString& password, int32_t options)
    {
        t.admin = qel::QELDataGlobals::create();
        if (t.admin->Logon(t.db, user, password, t.kind, options) != 0)
            qFatal("%s: %s", t.name.c_str(), qPrintable(t.admin->ErrorDescription()));
    }

    ArticleTarget* sqliteTarget() const
    {
        auto* t = new ArticleTarget;
        t->name = "SQLite";
        t->db = m_dir + QStringLiteral("/%1.sqlite").arg(m_prefix);
        logOn(*t, QStringLiteral("Admin"), QStringLiteral("secret"),
              qel::logonopt::CreateStructure | qel::logonopt::ConnectFlag);
        QSqlQuery q(plainSqlite(t->db, fillConnection()));
        q.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                              "INSERT INTO GRArticle (Code, Name, Cost) "
                              "SELECT printf('A%07d', i), 'Article ' || i, (i % 1000) / 4.0 FROM n")
                   .arg(m_rows - 1));
        return t;
    }

    ArticleTarget* postgresTarget() const
    {
        const std::optional<PgCluster> cluster = pgClusterFromEnvironment();
        if (!cluster || !pgBenchLogin(cluster->conninfo(QStringLiteral("postgres"))))
            return nullptr;
        auto* t = new ArticleTarget;
        t->kind = qel::ds::dbkind::PostgreSQL;
        t->name = "PostgreSQL";
        t->pgDatabase = QStringLiteral("qel%1_%2").arg(m_prefix).arg(getpid());
        createDatabase(cluster->dataSource(t->pgDatabase), QStringLiteral("Bench"), QStringLiteral("bench"), t->kind);
        t->plainConninfo = cluster->conninfo(t->pgDatabase);
        PGconn* c = pgConnect(t->plainConninfo);
        pgRun(c, QStringLiteral("INSERT INTO grarticle (code, name, cost) "
                                "SELECT 'A' || lpad(i::text, 7, '0'), 'Article ' || i, (i % 1000) / 4.0 "
                                "FROM generate_series(0, %1) i; ANALYZE")
                     .arg(m_rows - 1)
                     .toUtf8()
                     .constData());
        PQfinish(c);
        // The client reaches the database through a connection file.
        t->db = m_dir + QStringLiteral("/%1.qeldb").arg(m_prefix);
        QFile f(t->db);
        f.open(QIODevice::WriteOnly);
        f.write(QStringLiteral("[DataBase]\r\nType=PostgreSQL\r\nServer=%1\r\nPort=%2\r\nPath=%3\r\n")
                    .arg(cluster->host, cluster->port, t->pgDatabase)
                    .toUtf8());
        f.close();
        logOn(*t, QStringLiteral("Bench"), QStringLiteral("bench"), 0);
        return t;
    }

    static void dropPostgres(ArticleTarget& t)
    {
        t.admin->Destroy();
        t.admin.reset();
        PGconn* c = pgConnect(QString(t.plainConninfo).replace(t.pgDatabase, QStringLiteral("postgres")));
        PQclear(PQexec(c, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(t.pgDatabase).toUtf8().constData()));
        PQclear(PQexec(c, "DROP OWNED BY bench"));
        PQfinish(c);
    }

    QString m_dir;
    QString m_prefix;
    int m_rows = kArticles;
    std::vector<ArticleTarget*> m_targets;
};

// The whole main of such a benchmark: an offscreen application, the targets
// made in a temporary folder (their databases named from `prefix`; `targets`
// points at them while they live), each target's benchmarks registered, the
// measures run. registerLarge, when given, registers benchmarks over targets
// of the large list too (kLargeArticles), made beside them.
inline int runOverArticles(int argc, char** argv, const QString& prefix, ArticleTargets*& targets,
                           void (*registerFor)(ArticleTarget*), void (*registerLarge)(ArticleTarget*) = nullptr)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    qel::ds::setPasswordCost(qel::ds::PasswordCost::cheapest());
    qel::ds::registerComponents();
    targets = new ArticleTargets(dir.path(), prefix);
    for (ArticleTarget* t : targets->all())
        registerFor(t);
    std::unique_ptr<ArticleTargets> large;
    if (registerLarge) {
        large = std::make_unique<ArticleTargets>(dir.path(), prefix + QStringLiteral("large"), kLargeArticles);
        for (ArticleTarget* t : large->all())
            registerLarge(t);
    }
    const int rc = runMeasures(argc, argv);
    large.reset();
    delete targets;
    targets = nullptr;
    return rc;
}

// The articles by name, as a list window or a look-up's list holds them.
inline qel::SDObjectPtr articlesByName(const ArticleTarget& t)
{
    qel::Sessions::clear();
    qel::Sessions::publish(t.admin);
    qel::SDObjectPtr o = qel::SDObject::create();
    o->Init(QStringLiteral("GRArticle"), t.admin->Server(), 1);
    o->Load(QStringLiteral("Name"), QString(), true);
    return o;
}

// The plain side's connection to a target: a statement with at most one
// text value bound to $1, and one column of its rows as texts.
class PlainArticles {
public:
    PlainArticles(const ArticleTarget& t, const QString& sqliteConnection)
    {
        if (t.kind == qel::ds::dbkind::PostgreSQL)
            m_pg = pgConnect(t.plainConninfo);
        else
            m_sqlite = *static_cast<sqlite3* const*>(plainSqlite(t.db, sqliteConnection).driver()->handle().constData());
    }
    ~PlainArticles()
    {
        if (m_pg)
            PQfinish(m_pg);
    }
    PlainArticles(const PlainArticles&) = delete;
    PlainArticles& operator=(const PlainArticles&) = delete;

    // Column `which` of the rows of sql; value, when given, is bound to $1.
    QStringList column(const QByteArray& sql, int which, const QByteArray* value = nullptr)
    {
        QStringList out;
        each(sql, value, [&](const auto& text) { out << text(which); });
        return out;
    }
    // The first `columns` columns of the rows of sql, as texts.
    std::vector<QStringList> rows(const QByteArray& sql, int columns)
    {
        std::vector<QStringList> out;
        each(sql, nullptr, [&](const auto& text) {
            QStringList row;
            for (int c = 0; c < columns; ++c)
                row << text(c);
            out.push_back(std::move(row));
        });
        return out;
    }
    // The first column of the first row as a number (0 when there is none).
    int64_t scalar(const QByteArray& sql, const QByteArray* value = nullptr)
    {
        const QStringList values = column(sql, 0, value);
        return values.isEmpty() ? 0 : values.first().toLongLong();
    }

private:
    // Runs sql and calls onRow for each row with a function giving the row's
    // column c as a text.
    template <typename OnRow> void each(const QByteArray& sql, const QByteArray* value, OnRow&& onRow)
    {
        if (m_pg) {
            const char* values[] = {value ? value->constData() : nullptr};
            PGresult* r = PQexecParams(m_pg, sql.constData(), value ? 1 : 0, nullptr, values, nullptr, nullptr, 0);
            for (int i = 0; i < PQntuples(r); ++i)
                onRow([&](int c) { return QString::fromUtf8(PQgetvalue(r, i, c)); });
            PQclear(r);
            return;
        }
        QByteArray text = sql;
        text.replace("$1", "?1");
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(m_sqlite, text.constData(), int(text.size()), &st, nullptr) != SQLITE_OK)
            qFatal("sqlite3: %s", sqlite3_errmsg(m_sqlite));
        if (value)
            sqlite3_bind_text(st, 1, value->constData(), int(value->size()), SQLITE_STATIC);
        while (sqlite3_step(st) == SQLITE_ROW)
            onRow([&](int c) { return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c))); });
        sqlite3_finalize(st);
    }

    PGconn* m_pg = nullptr;
    sqlite3* m_sqlite = nullptr;
};

}  // namespace qelbench
