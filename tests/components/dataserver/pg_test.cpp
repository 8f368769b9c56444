// What only a PostgreSQL database (kind 2) has: data sources and connection
// files without clear-text passwords, values and "?" places through libpq,
// suite users as login roles whose names and passwords never reach SQL text,
// the server's connected processes, the row locks that make a save's check
// race-free, deadlocks that end in a clear error, and a lost connection.
#include "ds_fixture.h"
#include "objcache_fixture.h"
#include "pg_cluster.h"

#include "components/dataserver/cache/record_cache.h"
#include "components/dataserver/backends/pg_backend.h"
#include "components/dataserver/core/session.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QRandomGenerator>
#include <QtCore/QThread>

#include <chrono>
#include <future>

using namespace qel;
using namespace qel::ds;
using dstest::errorOf;
using dstest::rawExec;
using dstest::rawValue;

namespace {

QString pgtWriteFile(const QString& path, const QByteArray& text)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(text);
    f.close();
    return path;
}

QByteArray pgtReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString pgtParams(const PgTarget& t)
{
    QStringList out;
    for (const auto& [k, v] : t.params)
        out << k + QLatin1Char('=') + v;
    return out.join(QLatin1Char(';'));
}

}  // namespace

// Every form of a kind-2 data source: where it points and what it shows.
TEST(DsPgDataSource, EveryFormNamesServerAndDatabase)
{
    QTemporaryDir dir;
    const QString file = pgtWriteFile(dir.path() + QStringLiteral("/firm.qeldb"),
                                      "[DataBase]\nType=PostgreSQL\nServer=db.example:5433\nPath=firm\n"
                                      "DataSource=accounts\nPassword = \"old secret\"\n[Default]\nUser=anna\n");
    struct Case {
        QString source;
        QString params;
        QString display;
        QString password;
    };
    const Case cases[] = {
        {QStringLiteral("firm"), QStringLiteral("dbname=firm"), QStringLiteral("firm"), {}},
        {QStringLiteral("db1\\firm"), QStringLiteral("host=db1;dbname=firm"), QStringLiteral("db1\\firm"), {}},
        {QStringLiteral("db1:5433\\firm"), QStringLiteral("host=db1;port=5433;dbname=firm"),
         QStringLiteral("db1:5433\\firm"), {}},
        {QStringLiteral("/run/pg:5433/firm"), QStringLiteral("host=/run/pg;port=5433;dbname=firm"),
         QStringLiteral("/run/pg:5433\\firm"), {}},
        {QStringLiteral("postgresql://db1:7/firm"), QStringLiteral("dbname=postgresql://db1:7/firm"),
         QStringLiteral("db1:7\\firm"), {}},
        {QStringLiteral("host=db1 port=7 dbname=firm"), QStringLiteral("dbname=host=db1 port=7 dbname=firm"),
         QStringLiteral("db1:7\\firm"), {}},
        // A connection file: the service first, its own keys after it win;
        // a password in it is read for compatibility.
        {file, QStringLiteral("service=accounts;host=db.example;port=5433;dbname=firm"),
         QStringLiteral("db.example:5433\\firm"), QStringLiteral("old secret")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source.toStdString());
        const PgTarget t = parsePgDataSource(c.source);
        EXPECT_EQ(pgtParams(t).toStdString(), c.params.toStdString());
        EXPECT_EQ(t.display().toStdString(), c.display.toStdString());
        EXPECT_EQ(t.compatPassword.toStdString(), c.password.toStdString());
    }
    EXPECT_EQ(pgRoleName(QStringLiteral(" Õun Tamm ")), QStringLiteral("õun tamm"));

    // Only a connection string is read as one: a database name from a file
    // stays a name even when it holds "=", so it cannot name another host.
    EXPECT_TRUE(parsePgDataSource(QStringLiteral("host=db1 dbname=firm")).conninfo);
    EXPECT_FALSE(parsePgDataSource(file).conninfo);
    const QString odd = pgtWriteFile(dir.path() + QStringLiteral("/odd.qeldb"),
                                     "[DataBase]\nType=PostgreSQL\nServer=db1\nPath=firm host=evil\n");
    const PgTarget t = parsePgDataSource(odd);
    EXPECT_FALSE(t.conninfo);
    EXPECT_EQ(t.database, QStringLiteral("firm host=evil"));
}

class DsPostgres : public dstest::ObjCacheTest {};
INSTANTIATE_TEST_SUITE_P(Backends, DsPostgres, ::testing::Values(2), dstest::backendName);

// "?" places are numbered outside literals, quoted names, dollar quotes and
// comments; values keep their types (texts take the type they meet).
TEST_P(DsPostgres, PlacesAndValuesThroughLibpq)
{
    auto b = dstest::rawConnection(m_db);
    struct Case {
        const char* sql;
        Binds binds;
        const char* result;
    };
    const Case cases[] = {
        {"SELECT '?' || ?", {QVariant(QStringLiteral("x"))}, "?x"},
        {"SELECT E'\\'?' || ?", {QVariant(QStringLiteral("x"))}, "'?x"},
        {"SELECT 'it''s ?' || ?", {QVariant(QStringLiteral("x"))}, "it's ?x"},
        {"SELECT $q$ ? $q$ || ?", {QVariant(QStringLiteral("x"))}, " ? x"},
        {"SELECT \"?\" FROM (SELECT ? AS \"?\") t", {QVariant(QStringLiteral("v"))}, "v"},
        {"SELECT ? -- a ? in a comment\n", {QVariant(QStringLiteral("a"))}, "a"},
        {"SELECT /* ? /* ? */ ? */ ?", {QVariant(QStringLiteral("a"))}, "a"},
        {"SELECT ? + ?", {QVariant(2), QVariant(qlonglong(3))}, "5"},
        {"SELECT CAST(? AS citext) = ?", {QVariant(QStringLiteral("ÕUN")), QVariant(QStringLiteral("õun"))}, "true"},
        {"SELECT coalesce(?, 'null')", {QVariant()}, "null"},
        {"SELECT length(?)", {QVariant(QByteArray("a\0b\xff", 4))}, "4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        try {
            const ResultSet rs = b->query(QString::fromUtf8(c.sql), c.binds);
            ASSERT_EQ(rs.rows.size(), 1u);
            const QVariant v = rs.rows[0][0];
            EXPECT_EQ((v.typeId() == QMetaType::Bool ? QString::fromLatin1(v.toBool() ? "true" : "false") : v.toString())
                          .toStdString(),
                      c.result);
        } catch (const Error& e) {
            ADD_FAILURE() << e.description().toStdString();
        }
    }
    // As many values as places, or a clear error.
    EXPECT_EQ(errorOf([&] { b->query(QStringLiteral("SELECT ?, ?"), {QVariant(1)}); }), dserr::BadArgument);
    EXPECT_EQ(errorOf([&] { b->query(QStringLiteral("SELECT 1 FROM NoSuchTable"), {}); }), dserr::UnknownObjectType);
    EXPECT_EQ(errorOf([&] { b->query(QStringLiteral("SELECT NoSuchColumn FROM QELUser"), {}); }), dserr::NoSuchColumn);
}

// Names and texts quoted by the backend reach the server as they were, with
// quotes, backslashes, "?" and letters beyond ASCII inside.
TEST_P(DsPostgres, QuotedNamesAndTextsArriveUnchanged)
{
    auto raw = dstest::rawConnection(m_db);
    auto* b = dynamic_cast<PgBackend*>(raw.get());
    ASSERT_TRUE(b);
    const QString cases[] = {
        QStringLiteral("plain"),        QStringLiteral("it's"),     QStringLiteral("say \"hi\""),
        QStringLiteral("back\\slash"), QStringLiteral("why?"),     QStringLiteral("Õun ja šķ"),
        QStringLiteral("a; DROP TABLE QELUser; --"),
    };
    for (const QString& text : cases) {
        SCOPED_TRACE(text.toStdString());
        try {
            const ResultSet rs = b->query(QStringLiteral("SELECT ") + b->escapeLiteral(text) + QStringLiteral(" AS ")
                                              + b->escapeIdentifier(text),
                                          {});
            ASSERT_EQ(rs.rows.size(), 1u);
            EXPECT_EQ(rs.rows[0][0].toString(), text);
            EXPECT_EQ(rs.columns.value(0), text);
        } catch (const Error& e) {
            ADD_FAILURE() << e.description().toStdString();
        }
    }
    EXPECT_GT(rawValue(m_db, QStringLiteral("SELECT COUNT(*) FROM QELUser")).toInt(), 0);
}

// Every column type of the schema keeps its value through the dialect, the
// parameters and the results.
TEST_P(DsPostgres, EveryColumnTypeRoundTrips)
{
    auto b = dstest::rawConnection(m_db);
    const Dialect& d = b->dialect();
    Table t;
    t.name = QStringLiteral("XTypes");
    t.key = QStringLiteral("ID");
    auto add = [&](const char* name, ColumnType type, int size = 0) {
        Column c;
        c.name = QLatin1String(name);
        c.type = type;
        c.size = size;
        t.columns.push_back(c);
    };
    add("ID", ColumnType::Id);
    add("B", ColumnType::Boolean);
    add("Y", ColumnType::Byte);
    add("I", ColumnType::Integer);
    add("L", ColumnType::Long);
    add("G", ColumnType::BigInt);
    add("S", ColumnType::Single);
    add("D", ColumnType::Double);
    add("C", ColumnType::Currency);
    add("T", ColumnType::Date);
    add("X", ColumnType::Text, 20);
    add("M", ColumnType::Memo);
    add("Z", ColumnType::Binary);
    for (const QString& st : d.createTable(t))
        b->exec(st, {});
    const std::vector<Variant> values = {
        Variant(),
        Variant(true),
        Variant::fromByte(200),
        Variant::fromInteger(-32000),
        Variant(2000000000),
        Variant(9007199254740992.0),
        Variant::fromSingle(1.5f),
        Variant(0.1),
        Variant::fromCurrencyRaw(std::numeric_limits<int64_t>::max()),
        Variant::fromDate(-1.25),   // 1899-12-29 06:00
        Variant(QStringLiteral("Õun ' \" \\ ? $1")),
        Variant(QString(5000, QLatin1Char('m'))),
        Variant(QByteArray("\0\x01\xff'", 4)),
    };
    QStringList names, places;
    Binds binds;
    for (std::size_t i = 1; i < t.columns.size(); ++i) {
        names << d.quote(t.columns[i].name);
        places << QStringLiteral("?");
        binds.push_back(d.toStorage(values[i], t.columns[i]));
    }
    const int64_t id = b->insertReturningId(QStringLiteral("INSERT INTO ") + d.quote(t.name) + QStringLiteral(" (")
                                                + names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (")
                                                + places.join(QStringLiteral(", ")) + QLatin1Char(')'),
                                            binds, d.quote(t.key));
    EXPECT_GT(id, 0);
    const ResultSet rs = b->query(QStringLiteral("SELECT ") + names.join(QStringLiteral(", ")) + QStringLiteral(" FROM ")
                                      + d.quote(t.name),
                                  {});
    ASSERT_EQ(rs.rows.size(), 1u);
    for (std::size_t i = 1; i < t.columns.size(); ++i) {
        SCOPED_TRACE(t.columns[i].name.toStdString());
        const Variant back = d.fromStorage(rs.rows[0][i - 1], t.columns[i].type);
        if (values[i].kind() == Variant::Kind::ByteArray) {
            EXPECT_EQ(back.byteArray(), values[i].byteArray());
            continue;
        }
        const std::optional<int> same = Variant::compare(back, values[i], false);
        EXPECT_TRUE(same && *same == 0) << back.toText().toStdString() << " / " << values[i].toText().toStdString();
    }
    // Nulls stay Null; a NUL character (which PostgreSQL keeps in no text) is dropped.
    b->exec(QStringLiteral("UPDATE \"xtypes\" SET \"x\" = ?, \"t\" = ?"),
            {d.toStorage(Variant(QStringLiteral("a") + QChar(0) + QStringLiteral("b")), t.columns[10]), QVariant()});
    const ResultSet again = b->query(QStringLiteral("SELECT \"x\", \"t\" FROM \"xtypes\""), {});
    EXPECT_EQ(again.rows[0][0].toString(), QStringLiteral("ab"));
    EXPECT_TRUE(d.fromStorage(again.rows[0][1], ColumnType::Date).isNull());
}

// Suite users are login roles: names and passwords with quotes do nothing
// but what they are, the server keeps a SCRAM verifier, and the clear text
// never reaches a statement (the server logs every statement of the
// administrator here).
TEST_P(DsPostgres, LoginsAndPasswordsNeverBecomeSqlText)
{
    const QString secret = QStringLiteral("pw'); ALTER ROLE qel NOSUPERUSER; --%1")
                               .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    const QString name = QStringLiteral("Robert\"; DROP TABLE QELUser; --");
    rawExec(m_db, QStringLiteral("ALTER ROLE admin SET log_statement = 'all'"));
    {
        auto admin = connect(m_db, QStringLiteral("Admin"), QStringLiteral("secret"));
        addUser(admin, name, secret);
        auto users = std::dynamic_pointer_cast<QELUserAdmin>(admin->Connection()->Functions());
        users->SetPassword(name, secret + QStringLiteral("2"));
    }
    EXPECT_NO_THROW(connect(m_db, name, secret + QStringLiteral("2")));
    EXPECT_EQ(errorOf([&] { connect(m_db, name, secret); }), dserr::BadDatabaseUserOrPassword);
    {
        // A user who is no administrator changes his own password.
        auto self = connect(m_db, name, secret + QStringLiteral("2"));
        auto p = self->NewParams();
        p->setItem(QStringLiteral("Password"), Variant(secret + QStringLiteral("3")));
        // Not without the current password.
        auto users = std::dynamic_pointer_cast<QELUserAdmin>(self->Connection()->Functions());
        p->setItem(QStringLiteral("OldPassword"), Variant(secret));
        EXPECT_FALSE(users->Execute(QStringLiteral("ChangePassword"), p).toBool());
        p->setItem(QStringLiteral("OldPassword"), Variant(secret + QStringLiteral("2")));
        EXPECT_TRUE(std::dynamic_pointer_cast<QELUserAdmin>(self->Connection()->Functions())
                        ->Execute(QStringLiteral("ChangePassword"), p)
                        .toBool())
            << p->text(QStringLiteral("Error")).toStdString();
    }
    EXPECT_NO_THROW(connect(m_db, name, secret + QStringLiteral("3")));
    EXPECT_EQ(rawValue(m_db, QStringLiteral("SELECT COUNT(*) FROM QELUser")).toInt(), 2);
    EXPECT_TRUE(rawValue(m_db, QStringLiteral("SELECT rolsuper FROM pg_roles WHERE rolname = 'qel'")).toBool());
    EXPECT_TRUE(rawValue(m_db, QStringLiteral("SELECT rolpassword FROM pg_authid WHERE rolname = 'robert\"; drop table "
                                              "qeluser; --'"))
                    .toString()
                    .startsWith(QLatin1String("SCRAM-SHA-256$")));
    const QByteArray log = pgtReadFile(pgtest::cluster().data + QStringLiteral("/server.log"));
    EXPECT_TRUE(log.contains("qel_manage_login")) << "the statements of the administrator are not in the log";
    EXPECT_FALSE(log.contains(secret.toUtf8())) << "a clear-text password reached the server";
    rawExec(m_db, QStringLiteral("ALTER ROLE admin RESET log_statement"));
}

// Disabling takes the login's way into this database away on the server
// itself; deleting removes a login the suite made.
TEST_P(DsPostgres, DisabledAndDeletedUsersCannotConnectPastTheSuite)
{
    addUser(m_admin, QStringLiteral("Clerk"), QStringLiteral("pw"));
    auto users = std::dynamic_pointer_cast<QELUserAdmin>(m_admin->Connection()->Functions());
    auto direct = [&] {
        auto b = makePostgresBackend();
        b->setLogin(QStringLiteral("clerk"), QStringLiteral("pw"));
        b->open(m_db, false);
    };
    EXPECT_EQ(errorOf(direct), 0);
    auto p = m_admin->NewParams();
    p->setItem(QStringLiteral("UserName"), Variant(QStringLiteral("Clerk")));
    users->Execute(QStringLiteral("Disable"), p);
    EXPECT_EQ(errorOf(direct), dserr::BadDatabaseUserOrPassword);
    users->Execute(QStringLiteral("Enable"), p);
    EXPECT_EQ(errorOf(direct), 0);
    users->DeleteUser(QStringLiteral("Clerk"));
    EXPECT_EQ(rawValue(m_db, QStringLiteral("SELECT COUNT(*) FROM pg_roles WHERE rolname = 'clerk'")).toInt(), 0);
    EXPECT_EQ(errorOf(direct), dserr::BadDatabaseUserOrPassword);
}

// A login that another database of the suite uses keeps its password: it
// is given access here only without one, and stays when the user goes.
TEST_P(DsPostgres, LoginOfAnotherDatabaseKeepsItsPassword)
{
    addUser(m_admin, QStringLiteral("Anna"), QStringLiteral("first"));
    const QString other = createDatabase(QStringLiteral("other"));
    auto otherAdmin = connect(other, QStringLiteral("Admin"), QStringLiteral("secret"));
    EXPECT_EQ(errorOf([&] { addUser(otherAdmin, QStringLiteral("Anna"), QStringLiteral("second")); }),
              dserr::RuleRefused);
    EXPECT_EQ(errorOf([&] { connect(other, QStringLiteral("Anna"), QStringLiteral("first")); }),
              dserr::BadDatabaseUserOrPassword);
    addUser(otherAdmin, QStringLiteral("Anna"), QString());
    EXPECT_NO_THROW(connect(other, QStringLiteral("Anna"), QStringLiteral("first")));
    std::dynamic_pointer_cast<QELUserAdmin>(otherAdmin->Connection()->Functions())->DeleteUser(QStringLiteral("Anna"));
    EXPECT_EQ(errorOf([&] { connect(other, QStringLiteral("Anna"), QStringLiteral("first")); }),
              dserr::BadDatabaseUserOrPassword);
    EXPECT_NO_THROW(connect(m_db, QStringLiteral("Anna"), QStringLiteral("first")));
}

// The connection file never needs a password: a service names the server
// and database, the password file answers for the login, and no user typed
// means the login of the service. A password in an old file still works,
// and the file is never written.
TEST_P(DsPostgres, ConnectionFilesWithoutClearTextPasswords)
{
    addUser(m_admin, QStringLiteral("Anna"), QStringLiteral("s3cret:x"));
    const pgtest::Cluster& c = pgtest::cluster();
    const QString dbName = m_db.mid(m_db.lastIndexOf(QLatin1Char('\\')) + 1);
    const QString serviceFile = pgtWriteFile(m_dir.path() + QStringLiteral("/pg_service.conf"),
                                             QStringLiteral("[qelfirm]\nhost=%1\nport=%2\ndbname=%3\nuser=anna\n")
                                                 .arg(c.host, c.port, dbName)
                                                 .toUtf8());
    const QString pass = pgtWriteFile(m_dir.path() + QStringLiteral("/pgpass"),
                                      QStringLiteral("*:*:%1:anna:s3cret\\:x\n").arg(dbName).toUtf8());
    QFile::setPermissions(pass, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    qputenv("PGSERVICEFILE", serviceFile.toLocal8Bit());
    qputenv("PGPASSFILE", pass.toLocal8Bit());

    const QString service = pgtWriteFile(m_dir.path() + QStringLiteral("/service.qeldb"),
                                         "[DataBase]\nType=PostgreSQL\nDataSource=qelfirm\n");
    {
        auto server = connect(service, QString(), QString());
        EXPECT_EQ(server->Connection()->UserName(), QStringLiteral("Anna"));
        EXPECT_EQ(std::dynamic_pointer_cast<QELUserAdmin>(server->Connection()->Functions())->Name(),
                  QStringLiteral("Anna"));
        // The connection's description names the server, never a password.
        EXPECT_FALSE(server->Connection()->GetProp(connprop::ReportConnection).toText().contains(QLatin1String("s3cret")));
    }
    QFile::remove(pass);
    EXPECT_EQ(errorOf([&] { connect(service, QString(), QString()); }), dserr::BadDatabaseUserOrPassword);

    const QByteArray old = QStringLiteral("[DataBase]\nType=MSSQL\nServer=%1:%2\nPath=%3\nPassword=s3cret:x\n")
                               .arg(c.host, c.port, dbName)
                               .toUtf8();
    const QString file = pgtWriteFile(m_dir.path() + QStringLiteral("/old.qeldb"), old);
    {
        auto server = connect(file, QStringLiteral("Anna"), QString());
        EXPECT_EQ(server->Connection()->GetProp(connprop::Location).toText(), QStringLiteral("%1:%2\\%3").arg(c.host, c.port, dbName));
    }
    EXPECT_EQ(pgtReadFile(file), old);
    qunsetenv("PGSERVICEFILE");
    qunsetenv("PGPASSFILE");
}

// A database not made yet, named by a connection string that carries the
// password: the session waiting for its structure shows the server and the
// database, never the connection string.
TEST_P(DsPostgres, WaitingSessionShowsWhereNotThePassword)
{
    const pgtest::Cluster& c = pgtest::cluster();
    const QString source =
        QStringLiteral("host=%1 port=%2 dbname=qel_waiting password=secret").arg(c.host, c.port);
    auto server = QELServ::create();
    EXPECT_EQ(errorOf([&] { server->Connect(source, QStringLiteral("Admin"), QStringLiteral("secret"), true, kind()); }),
              dserr::StructureOutOfDate);
    ASSERT_TRUE(server->Connection());
    for (const int prop : {connprop::Location, connprop::ReportConnection}) {
        const QString shown = server->Connection()->GetProp(prop).toText();
        SCOPED_TRACE(shown.toStdString());
        EXPECT_TRUE(shown.contains(QStringLiteral("%1:%2\\qel_waiting").arg(c.host, c.port)));
        EXPECT_FALSE(shown.contains(QLatin1String("secret")));
    }
    server->Disconnect();
}

// The connected-users page: the server's client processes on this database,
// as "EXECUTE sp_who" lists them.
TEST_P(DsPostgres, ConnectedProcessesFromTheServer)
{
    addUser(m_admin, QStringLiteral("Clerk"), QStringLiteral("pw"));
    auto clerk = connect(m_db, QStringLiteral("Clerk"), QStringLiteral("pw"));
    CachePtr who = open(QStringLiteral("EXECUTE sp_who"), {}, {}, {}, 25, clerk);
    ASSERT_TRUE(who);
    QString dbName = m_admin->Connection()->GetProp(connprop::Location).toText();
    dbName = dbName.mid(dbName.lastIndexOf(QLatin1Char('\\')) + 1);
    QStringList here;
    for (who->MoveFirst(); !who->isEOF(); who->MoveNext()) {
        EXPECT_GT(who->Field(QStringLiteral("SPID")).toLong(), 0);
        if (who->Field(QStringLiteral("dbname")).toText().compare(dbName, Qt::CaseInsensitive) == 0)
            here << who->Field(QStringLiteral("loginame")).toText();
    }
    here.sort();
    EXPECT_TRUE(here.contains(QStringLiteral("admin"))) << here.join(QLatin1Char(',')).toStdString() << " on "
                                                        << dbName.toStdString() << ", " << who->RecordCount() << " rows";
    EXPECT_TRUE(here.contains(QStringLiteral("clerk"))) << here.join(QLatin1Char(',')).toStdString();
}

// Two clients save the same row: the second one's check waits for the first
// one's transaction and then sees its change (no lost update), instead of
// reading the old row and overwriting the first save afterwards.
TEST_P(DsPostgres, SecondSaveWaitsForTheFirstAndIsRefused)
{
    addCompanies(1);
    auto other = connect(m_db, QStringLiteral("Admin"), QStringLiteral("secret"));
    CachePtr a = open(QStringLiteral("GRCompany"));
    CachePtr b = open(QStringLiteral("GRCompany"), {}, {}, {}, 4, other);
    EXPECT_EQ(b->Field(QStringLiteral("Name")).toText(), QStringLiteral("Name 1"));
    m_admin->Connection()->BeginTrans();
    a->setField(QStringLiteral("Name"), QStringLiteral("From A"));
    a->Update();
    auto second = std::async(std::launch::async, [&] {
        b->setField(QStringLiteral("Name"), QStringLiteral("From B"));
        return errorOf([&] { b->Update(); });
    });
    // The first save holds its lock until it commits below: the second one
    // shows on the server as waiting for a lock, or it finished without.
    bool waited = false;
    while (!waited && second.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready)
        waited = raw(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity "
                                    "WHERE datname = current_database() AND wait_event_type = 'Lock'"))
                 != QLatin1String("0");
    EXPECT_TRUE(waited) << "the second save did not wait for the first one's lock";
    m_admin->Connection()->CommitTrans();
    EXPECT_EQ(second.get(), dserr::RecordChanged);
    EXPECT_EQ(raw(QStringLiteral("SELECT Name FROM GRCompany")), QStringLiteral("From A"));
}

// Two transactions waiting for each other: the server ends one of them with
// a clear error (its save is taken back, the transaction can be rolled
// back), the other one goes through.
TEST_P(DsPostgres, DeadlockEndsInAClearError)
{
    addCompanies(2);
    auto other = connect(m_db, QStringLiteral("Admin"), QStringLiteral("secret"));
    CachePtr a = open(QStringLiteral("GRCompany"), QStringLiteral("Code"));
    CachePtr b = open(QStringLiteral("GRCompany"), QStringLiteral("Code"), {}, {}, 4, other);
    auto edit = [](const CachePtr& c, int position, const QString& name) {
        c->MoveFirst();
        c->Move(position);
        c->setField(QStringLiteral("Name"), name);
        c->Update();
    };
    // Each client ends its transaction as a client does: committed when the
    // save went through, rolled back when it failed.
    auto finish = [&](const ServerPtr& s, const CachePtr& c, int position, const QString& name) {
        const int32_t e = errorOf([&] { edit(c, position, name); });
        if (e == 0)
            s->Connection()->CommitTrans();
        else
            s->Connection()->RollbackTrans();
        return e;
    };
    m_admin->Connection()->BeginTrans();
    other->Connection()->BeginTrans();
    edit(a, 0, QStringLiteral("A first"));
    edit(b, 1, QStringLiteral("B second"));
    auto first = std::async(std::launch::async, [&] { return finish(m_admin, a, 1, QStringLiteral("A second")); });
    auto second = std::async(std::launch::async, [&] {
        QThread::msleep(150);
        return finish(other, b, 0, QStringLiteral("B first"));
    });
    const int32_t firstError = first.get();
    const int32_t secondError = second.get();
    EXPECT_TRUE((firstError == 0) != (secondError == 0)) << firstError << " " << secondError;
    EXPECT_EQ(firstError + secondError, dserr::CannotWrite);
    const QString names = raw(QStringLiteral("SELECT Name FROM GRCompany ORDER BY Code"));
    EXPECT_TRUE(names == QStringLiteral("A first,A second") || names == QStringLiteral("B first,B second"))
        << names.toStdString();
}

// A connection the server ended is made again between transactions; inside
// one, the transaction is gone and says so until it is rolled back.
TEST_P(DsPostgres, LostConnectionIsMadeAgainBetweenTransactions)
{
    auto c = m_admin->Connection();
    auto kill = [&] {
        rawValue(m_db, QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE usename = 'admin'"));
        for (int i = 0; i < 200 && rawValue(m_db, QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity "
                                                                "WHERE usename = 'admin'"))
                                           .toInt()
                                       > 0;
             ++i)
            QThread::msleep(10);
    };
    c->WriteOption(0, QStringLiteral("General"), QStringLiteral("Before"), Variant(1));
    kill();
    EXPECT_EQ(c->ReadOption(0, QStringLiteral("General"), QStringLiteral("Before"), Variant()).toText(), QStringLiteral("1"));
    // Made again as it was: the database's users' role owns what it makes.
    EXPECT_EQ(c->Execute(QStringLiteral("CREATE TABLE XAfter (ID COUNTER PRIMARY KEY, Note TEXT(10))"), 0), 0);
    EXPECT_EQ(rawValue(m_db, QStringLiteral("SELECT tableowner FROM pg_tables WHERE tablename = 'xafter'")).toString(),
              rawValue(m_db, QStringLiteral("SELECT Value FROM QELDBInfo WHERE Name = 'UserRole'")).toString());

    c->BeginTrans();
    c->WriteOption(0, QStringLiteral("General"), QStringLiteral("Lost"), Variant(1));
    kill();
    EXPECT_EQ(errorOf([&] { c->WriteOption(0, QStringLiteral("General"), QStringLiteral("Next"), Variant(1)); }),
              dserr::NotConnected);
    c->RollbackTrans();
    EXPECT_EQ(c->ReadOption(0, QStringLiteral("General"), QStringLiteral("Lost"), Variant()).toText(), QString());
    c->WriteOption(0, QStringLiteral("General"), QStringLiteral("Next"), Variant(1));
    EXPECT_EQ(raw(QStringLiteral("SELECT COUNT(*) FROM QELOption WHERE Name = 'Next'")), QStringLiteral("1"));
}
