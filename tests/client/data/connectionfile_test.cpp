// Database entries: connection files with their speeds, flags and kinds,
// SQLite files, bare paths and server names, missing files.
#include "data_fixture.h"

#include "pg_cluster.h"
#include "raw_db.h"

#include "client/data/uiglobaldata.h"
#include "components/dataserver/server/connection.h"
#include "shared/uiglobal.h"

#include <QtCore/QDir>
#include <QtCore/QFile>

namespace {

using namespace qel;
using datatest::BackendTest;
using datatest::DataTest;

class ConnectionFileTest : public DataTest {
protected:
    QString writeFile(const QString& name, const QString& text)
    {
        const QString p = path(name);
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
        return p;
    }
};

constexpr int32_t kSpeed3 = dbflag::FRCache | dbflag::AskFilter | dbflag::AskOrder | dbflag::NoRepBrow
                            | dbflag::NoSuperSeek | dbflag::NoDynaCombo;
constexpr int32_t kSpeed4 = kSpeed3 | dbflag::NewDocsOnly | dbflag::NoDocList | dbflag::NoLinkRefresh
                            | dbflag::NoStatCombo | dbflag::PreloadLinks;
constexpr int32_t kAllFlags = 32767;

TEST_F(ConnectionFileTest, SpeedsKindsAndFlags)
{
    struct Case {
        const char* config;   // the text after the [DataBase] section's Type line
        const char* type;
        int kind;
        int speed;
        int32_t flags;
    };
    const Case cases[] = {
        {"", "MSSQL", 2, 3, kSpeed3},                                   // the default of a server
        {"ConnectionSpeed=6", "PostgreSQL", 2, 3, kSpeed3},             // out of range: the default
        {"ConnectionSpeed=0", "", 1, 1, 0},
        {"ConnectionSpeed=fast", "Access", 1, 1, 0},                    // text: the default
        {"ConnectionSpeed=2.5", "", 1, 1, 0},                           // no whole number
        {"ConnectionSpeed=2", "", 1, 2, dbflag::AskOrder},
        {"ConnectionSpeed=4", "", 1, 4, kSpeed4},
        {"ConnectionSpeed=5", "MSSQL", 2, 5, kAllFlags},
        {"ConnectionSpeed=3\r\nAskOrder=False", "", 1, 3, kSpeed3 & ~dbflag::AskOrder},
        {"ConnectionSpeed=3\r\nAskOrder=", "", 1, 3, kSpeed3},           // empty keeps the preset
        {"ConnectionSpeed=3\r\naskorder=0\r\nNOCALCFIELDS=1", "", 1, 3,
         (kSpeed3 & ~dbflag::AskOrder) | dbflag::NoCalcFields},          // keys without regard to case, numbers
        {"NoLinkFields=maybe\r\nGUICache=True", "", 1, 1, dbflag::GUICache},   // no Boolean: the bit stays
        {"", "Oracle", 3, 3, kSpeed3},
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString file = writeFile(QStringLiteral("c%1.qeldb").arg(++n),
                                       QStringLiteral("[DataBase]\r\nType=%1\r\n[Config]\r\n%2\r\n")
                                           .arg(QLatin1String(c.type), QLatin1String(c.config)));
        auto s = QELDataGlobals::create();
        ASSERT_TRUE(s->LoadDB(file)) << c.config;
        EXPECT_EQ(s->DBType(), c.kind) << c.config;
        EXPECT_EQ(s->DBSpeed(), c.speed) << c.config;
        EXPECT_EQ(s->DBFlags(), c.flags) << c.config << " / " << c.type;
        EXPECT_EQ(s->ConnectionFile(), file);
        EXPECT_EQ(s->DispName(), file);
    }
}

TEST_F(ConnectionFileTest, ValuesOfTheFile)
{
    QDir(m_dir.path()).mkpath(QStringLiteral("conn"));
    const QString file = writeFile(QStringLiteral("conn/firm.QELDB"),
                                   QStringLiteral("; comment\r\n[database]\r\nTYPE=access\r\nDataSource=Firm\r\n"
                                                  "Path=data/firm.sqlite\r\nPassword=s3cret\r\nRServer=backup\r\n"
                                                  "[Default]\r\nUser=Mari\r\n"));
    auto s = QELDataGlobals::create();
    ASSERT_TRUE(s->LoadDB(QStringLiteral("  ") + file + QStringLiteral(" ")));
    EXPECT_EQ(s->DBType(), 1);
    EXPECT_EQ(s->DataSource(), QStringLiteral("Firm"));
    // A relative database path lies beside the connection file.
    EXPECT_EQ(s->DataBase(), path(QStringLiteral("conn/data/firm.sqlite")));
    EXPECT_EQ(s->User(), QStringLiteral("Mari"));
    EXPECT_EQ(s->Password(), QStringLiteral("s3cret"));
    EXPECT_EQ(s->RServer(), QStringLiteral("backup"));
    EXPECT_EQ(s->ConnectionFile(), file);
}

TEST_F(ConnectionFileTest, FileEntriesAndServerNames)
{
    const QString db = newDatabase(QStringLiteral("firm"));   // firm.sqlite
    auto s = QELDataGlobals::create();

    // A missing connection file or database file: false.
    EXPECT_FALSE(s->LoadDB(path(QStringLiteral("nothing.qeldb"))));
    EXPECT_FALSE(s->LoadDB(path(QStringLiteral("nothing.sqlite"))));
    EXPECT_FALSE(s->LoadDB(path(QStringLiteral("nothing"))));

    // A path without its extension names the ".sqlite" file.
    ASSERT_TRUE(s->LoadDB(path(QStringLiteral("firm"))));
    EXPECT_EQ(s->DBType(), 1);
    EXPECT_EQ(s->DataBase(), db);
    EXPECT_EQ(s->DispName(), db);
    EXPECT_EQ(s->DataSource(), QStringLiteral("QEL60 Database"));
    EXPECT_TRUE(s->ConnectionFile().isEmpty());
    EXPECT_EQ(s->DBSpeed(), 1);

    // An SQLite database file named like a connection file is a database.
    const QString copy = path(QStringLiteral("copy.qeldb"));
    ASSERT_TRUE(QFile::copy(db, copy));
    ASSERT_TRUE(s->LoadDB(copy));
    EXPECT_EQ(s->DBType(), 1);
    EXPECT_EQ(s->DataBase(), copy);
    EXPECT_TRUE(s->ConnectionFile().isEmpty());

    // A database file sets speed 1 alone: the flags stay as they were.
    s->setDBSpeed(4);
    ASSERT_TRUE(s->LoadDB(db));
    EXPECT_EQ(s->DBSpeed(), 1);
    EXPECT_EQ(s->DBFlags(), kSpeed4);
    // An empty entry names nothing.
    EXPECT_FALSE(s->LoadDB(QStringLiteral("  ")));

    // A server with an instance: kind 2, the name as database, AskFilter and
    // AskOrder cleared, the other flags as they were.
    s->setDBSpeed(4);
    ASSERT_TRUE(s->LoadDB(QStringLiteral("SERVER\\INSTANCE")));
    EXPECT_EQ(s->DBType(), 2);
    EXPECT_EQ(s->DataBase(), QStringLiteral("SERVER\\INSTANCE"));
    EXPECT_EQ(s->DispName(), QStringLiteral("SERVER\\INSTANCE"));
    EXPECT_EQ(s->DBFlags(), kSpeed4 & ~(dbflag::AskFilter | dbflag::AskOrder));
    EXPECT_EQ(s->DBSpeed(), 4);
    // A bare server name leaves the database name to the logon.
    ASSERT_TRUE(s->LoadDB(QStringLiteral("dbhost")));
    EXPECT_EQ(s->DBType(), 2);
    EXPECT_TRUE(s->DataBase().isEmpty());
    // A Windows drive path is a file entry, and it does not exist here.
    EXPECT_FALSE(s->LoadDB(QStringLiteral("C:\\data\\firm")));
}

TEST_F(ConnectionFileTest, DataSourceHandedToTheServer)
{
    // What Logon hands the data server after LoadDB, by entry and by the
    // data source the caller gives.
    const QString file = writeFile(QStringLiteral("server.qeldb"),
                                   QStringLiteral("[DataBase]\r\nType=PostgreSQL\r\nDataSource=firmservice\r\n"
                                                  "Path=ledger\r\n"));
    const QString sqliteFile = writeFile(QStringLiteral("local.qeldb"),
                                         QStringLiteral("[DataBase]\r\nType=Access\r\nPath=local.sqlite\r\n"));
    struct Case {
        QString entry;
        QString given;
        int32_t kind;
        QString expected;
    };
    const Case cases[] = {
        // A kind-2 connection file: the file whenever the caller names what it gave.
        {file, QString(), 2, file},
        {file, QStringLiteral("ledger"), 2, file},        // its Path (the session's DataBase)
        {file, QStringLiteral("firmservice"), 2, file},   // its DataSource
        {file, file, 2, file},
        {file, QStringLiteral("other\\db"), 2, QStringLiteral("other\\db")},   // named elsewhere
        {file, QStringLiteral("ledger"), 1, QStringLiteral("ledger")},             // asked for another kind
        // A kind-1 connection file names its database file.
        {sqliteFile, path(QStringLiteral("local.sqlite")), 1, path(QStringLiteral("local.sqlite"))},
        // Server entries: with the database as they stand; a server alone is
        // its login's default database or the one named.
        {QStringLiteral("dbhost:5433\\firm"), QString(), 2, QStringLiteral("dbhost:5433\\firm")},
        {QStringLiteral("dbhost:5433\\firm"), QStringLiteral("dbhost:5433\\firm"), 2, QStringLiteral("dbhost:5433\\firm")},
        {QStringLiteral("/run/postgresql:5433\\firm"), QString(), 2, QStringLiteral("/run/postgresql:5433\\firm")},
        {QStringLiteral("dbhost"), QString(), 2, QStringLiteral("dbhost\\")},
        {QStringLiteral("dbhost"), QStringLiteral("dbhost"), 2, QStringLiteral("dbhost\\")},
        {QStringLiteral("dbhost"), QStringLiteral("firm"), 2, QStringLiteral("dbhost\\firm")},
        {QStringLiteral("dbhost"), QStringLiteral("host=other dbname=firm"), 2, QStringLiteral("host=other dbname=firm")},
        {QStringLiteral("dbhost"), QStringLiteral("other\\firm"), 2, QStringLiteral("other\\firm")},
    };
    for (const Case& c : cases) {
        auto s = QELDataGlobals::create();
        ASSERT_TRUE(s->LoadDB(c.entry)) << c.entry.toStdString();
        EXPECT_EQ(s->connectSource(c.given, c.kind), c.expected) << c.entry.toStdString() << " / " << c.given.toStdString();
    }
    // Without LoadDB the data source goes as it is.
    EXPECT_EQ(QELDataGlobals::create()->connectSource(QStringLiteral("firm"), 2), QStringLiteral("firm"));

    // A socket folder with a port and a database is a server entry.
    auto s = QELDataGlobals::create();
    ASSERT_TRUE(s->LoadDB(QStringLiteral("/run/postgresql:5433\\firm")));
    EXPECT_EQ(s->DBType(), 2);
    EXPECT_EQ(s->DataBase(), QStringLiteral("/run/postgresql:5433\\firm"));
    // A path whose last part holds "/" stays a file entry.
    EXPECT_FALSE(s->LoadDB(path(QStringLiteral("a\\b/c"))));
}

TEST_F(ConnectionFileTest, SpeedPresetsEveryFlag)
{
    auto s = QELDataGlobals::create();
    const int32_t expected[] = {0, 0, dbflag::AskOrder, kSpeed3, kSpeed4, kAllFlags};
    for (int16_t speed = 1; speed <= 5; ++speed) {
        s->setDBSpeed(5);
        s->setDBSpeed(speed);   // presets clear what the speed does not set
        EXPECT_EQ(s->DBFlags(), expected[speed]) << speed;
        EXPECT_EQ(s->DBFlag(dbflag::AskOrder | dbflag::GUICache), speed > 1);
    }
}

// Connection files and server entries of kind 2 logging on to the test
// cluster's database, as the logon window does (LoadDB, then Logon with the
// session's DataBase or another name of the entry).
class ServerEntryTest : public BackendTest {
protected:
    void SetUp() override
    {
        BackendTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_db = newDatabase(QStringLiteral("firm"));
        m_name = databaseName(m_db);
        // A row that tells this database from any other.
        rawExec(m_db, QStringLiteral("INSERT INTO GRCompany (Code) VALUES ('MARK')"));
    }

    // The companies the session sees.
    static QStringList companies(const DataGlobalsPtr& s)
    {
        auto rows = std::dynamic_pointer_cast<ds::QELObjCache>(
            s->Server()->OpenRecords(QStringLiteral("GRCompany"), QStringLiteral("Code"), QString(), QString(), 3));
        return datatest::fieldTexts(rows, QStringLiteral("Code"));
    }

    QString m_db;
    QString m_name;
};

constexpr int32_t kCfOpenFailed = int32_t(0x80040270);
constexpr int32_t kCfBadLogon = int32_t(0x80040267);

TEST_P(ServerEntryTest, ConnectionFilesOfBothTypesLogOn)
{
    const pgtest::Cluster& c = pgtest::cluster();
    // A service of pg_service.conf naming the cluster's database.
    const QString services = path(QStringLiteral("pg_service.conf"));
    {
        QFile f(services);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("[qelfirm]\nhost=%1\nport=%2\ndbname=%3\n").arg(c.host, c.port, m_name).toUtf8());
    }
    qputenv("PGSERVICEFILE", services.toUtf8());
    struct ServiceFileReset {
        ~ServiceFileReset() { qunsetenv("PGSERVICEFILE"); }
    } reset;

    enum Given { DataBase, DataSource, Nothing, File };
    struct Case {
        const char* type;
        const char* lines;   // [DataBase] lines; %H host, %P port, %D database
        const char* config;
        Given given;         // what the caller hands Logon
        bool storedLogin;    // user and password from the file, else typed
        const char* password;
        int32_t result;
        int speed;
    };
    const Case cases[] = {
        {"MSSQL", "Server=%H\r\nPort=%P\r\nPath=%D", "", DataBase, false, "secret", 0, 3},
        {"PostgreSQL", "Server=%H:%P\r\nPath=%D", "ConnectionSpeed=2", DataSource, false, "secret", 0, 2},
        // A service: the DataSource key alone would be taken for a database name.
        {"PostgreSQL", "DataSource=qelfirm", "", DataSource, false, "secret", 0, 3},
        {"postgresql", "DataSource=qelfirm", "ConnectionSpeed=5", DataBase, false, "secret", 0, 5},
        {"MSSQL", "Server=%H\r\nPort=%P\r\nPath=%D", "", Nothing, false, "secret", 0, 3},
        {"PostgreSQL", "Server=%H\r\nPort=%P\r\nPath=%D", "", File, false, "secret", 0, 3},
        // The user and a password kept in the file (read, never written).
        {"MSSQL", "Server=%H\r\nPort=%P\r\nPath=%D\r\nPassword=secret\r\n[Default]\r\nUser=Admin", "", DataBase,
         true, "", 0, 3},
        {"PostgreSQL", "Server=%H\r\nPort=%P\r\nPath=%D", "", DataBase, false, "wrong", kCfBadLogon, 3},
        {"MSSQL", "Server=%H\r\nPort=%P\r\nPath=qeltest_nosuch", "", DataBase, false, "secret", kCfOpenFailed, 3},
    };
    int n = 0;
    for (const Case& k : cases) {
        QString lines = QString::fromLatin1(k.lines);
        lines.replace(QStringLiteral("%H"), c.host).replace(QStringLiteral("%P"), c.port).replace(QStringLiteral("%D"), m_name);
        const QString file = path(QStringLiteral("entry%1.qeldb").arg(++n));
        {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            QString text = QStringLiteral("[DataBase]\r\nType=%1\r\n%2\r\n").arg(QLatin1String(k.type), lines);
            if (*k.config)
                text += QStringLiteral("[Config]\r\n%1\r\n").arg(QLatin1String(k.config));
            f.write(text.toUtf8());
        }
        SCOPED_TRACE(file.toStdString() + ": " + lines.toStdString());
        auto s = QELDataGlobals::create();
        ASSERT_TRUE(s->LoadDB(file));
        EXPECT_EQ(s->DBType(), 2);
        EXPECT_EQ(s->DBSpeed(), k.speed);
        const QString source = k.given == DataBase ? s->DataBase()
                               : k.given == DataSource ? s->DataSource()
                               : k.given == File ? file
                                                 : QString();
        const QString user = k.storedLogin ? s->User() : QStringLiteral("Admin");
        const QString password = k.storedLogin ? s->Password() : QLatin1String(k.password);
        const int32_t r = s->Logon(source, user, password, s->DBType(), logonopt::ReturnResult);
        EXPECT_EQ(r, k.result) << s->ErrorDescription().toStdString();
        if (k.result != 0) {
            EXPECT_FALSE(s->loggedOn());
            EXPECT_FALSE(s->Server());
            continue;
        }
        ASSERT_TRUE(s->loggedOn());
        EXPECT_EQ(companies(s), QStringList{QStringLiteral("MARK")});
        EXPECT_EQ(s->ConnectionFile(), file);
        EXPECT_EQ(s->DispName(), file);
        EXPECT_EQ(s->lockHint(), QStringLiteral(" with (nolock) "));
        if (QString::fromLatin1(k.lines).contains(QStringLiteral("Path=%D"))) {
            EXPECT_TRUE(s->QELConnect()->GetProp(ds::connprop::Location).toText().endsWith(QLatin1Char('\\') + m_name));
        }
        s->Destroy();
    }
}

TEST_P(ServerEntryTest, ServerEntriesLogOn)
{
    const pgtest::Cluster& c = pgtest::cluster();
    const QString entry = c.host + QLatin1Char(':') + c.port + QLatin1Char('\\') + m_name;
    auto s = QELDataGlobals::create();
    ASSERT_TRUE(s->LoadDB(entry));
    EXPECT_EQ(s->DBType(), 2);
    EXPECT_EQ(s->DataBase(), entry);
    EXPECT_EQ(s->DispName(), entry);
    ASSERT_EQ(s->Logon(s->DataBase(), QStringLiteral("Admin"), QStringLiteral("secret"), s->DBType(), 0), 0)
        << s->ErrorDescription().toStdString();
    EXPECT_EQ(companies(s), QStringList{QStringLiteral("MARK")});
    EXPECT_EQ(s->QELConnect()->GetProp(ds::connprop::Location).toText(), entry);
    EXPECT_TRUE(s->ConnectionFile().isEmpty());
    EXPECT_EQ(s->DataSource(), entry);
    // Without a connection file the database's own files take its name,
    // in the user's documents folder.
    Sessions::publish(s);
    EXPECT_EQ(UIGlobalData::databaseFilePath(QStringLiteral("x.txt")),
              UIGlobal::GetMyDocumentsFolder() + QLatin1Char('/') + m_name + QStringLiteral(".x.txt"));
    EXPECT_TRUE(UIGlobalData::dumpFilePath().endsWith(QLatin1Char('/') + m_name + QStringLiteral(".ObjectValues.txt")));
    Sessions::clear();
    s->Destroy();

    // Another database of the same server is another database.
    EXPECT_EQ(s->Logon(c.host + QLatin1Char(':') + c.port + QStringLiteral("\\qeltest_nosuch"), QStringLiteral("Admin"),
                       QStringLiteral("secret"), 2, 0),
              kCfOpenFailed);
}

// A connection file asking for TLS: over TCP with the server's authority the
// session is encrypted; a local socket (which libpq would take unencrypted)
// and a certificate no authority of the file signed are refused.
TEST_P(ServerEntryTest, AFileAskingForTlsGetsItOrIsRefused)
{
    const pgtest::Cluster& c = pgtest::cluster();
    const bool tlsCluster = !c.sslMode.isEmpty();
    struct Case {
        const char* name;
        QString server;
        QString rootCert;
        bool logsOn;
    };
    std::vector<Case> cases = {
        {"local socket", c.socket, c.sslRootCert, false},
    };
    if (tlsCluster) {
        cases.push_back({"the server's authority", QStringLiteral("localhost"), c.sslRootCert, true});
        cases.push_back({"other authorities", QStringLiteral("localhost"),
                         QStringLiteral("/etc/ssl/certs/ca-certificates.crt"), false});
    }
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        QString text = QStringLiteral("[DataBase]\r\nType=PostgreSQL\r\nServer=%1\r\nPort=%2\r\nPath=%3\r\n"
                                      "SSLMode=verify-full\r\n")
                           .arg(k.server, c.port, m_name);
        if (!k.rootCert.isEmpty())
            text += QStringLiteral("SSLRootCert=%1\r\n").arg(k.rootCert);
        const QString file = path(QStringLiteral("tls.qeldb"));
        {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(text.toUtf8());
        }
        auto s = QELDataGlobals::create();
        ASSERT_TRUE(s->LoadDB(file));
        const int32_t r = s->Logon(file, QStringLiteral("Admin"), QStringLiteral("secret"), 2, logonopt::ReturnResult);
        if (!k.logsOn) {
            EXPECT_EQ(r, kCfOpenFailed) << s->ErrorDescription().toStdString();
            EXPECT_FALSE(s->loggedOn());
            if (k.server == c.socket) {
                EXPECT_TRUE(s->ErrorDescription().contains(QStringLiteral("encryption")))
                    << s->ErrorDescription().toStdString();
            }
            continue;
        }
        ASSERT_EQ(r, 0) << s->ErrorDescription().toStdString();
        EXPECT_EQ(companies(s), QStringList{QStringLiteral("MARK")});
        const std::vector<rawdb::Row> sessions = rawdb::serverQuery(
            m_name, QStringLiteral("SELECT bool_and(t.ssl) FROM pg_stat_ssl t JOIN pg_stat_activity a ON a.pid = t.pid "
                                   "WHERE a.datname = current_database() AND a.usename = 'admin'"));
        ASSERT_EQ(sessions.size(), 1u);
        EXPECT_EQ(rawdb::textOf(sessions[0][0]), QStringLiteral("1"));
        s->Destroy();
    }
}

QEL_DATA_SERVER_ONLY(ServerEntryTest);

}  // namespace
