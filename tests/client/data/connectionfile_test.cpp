// Database entries: connection files with their speeds, flags and kinds,
// SQLite files, bare paths and server names, missing files.
#include "data_fixture.h"

#include <QtCore/QDir>
#include <QtCore/QFile>

namespace {

using namespace qel;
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

}  // namespace
