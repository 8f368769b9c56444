// The journal of SQLite files: WAL, kept in the file (readers and logons
// never wait for a client that saves; a closed database is still one file),
// the rollback journal on network file systems, and a busy read reported as
// a busy read.
#include "ds_fixture.h"

#include "components/dataserver/backends/backends.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <sqlite3.h>

using namespace qel;
using namespace qel::ds;
using dstest::errorOf;

namespace {

// Another program on the same file, through SQLite itself.
class OtherProgram {
public:
    explicit OtherProgram(const QString& file)
    {
        EXPECT_EQ(sqlite3_open_v2(QFile::encodeName(file).constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr),
                  SQLITE_OK);
    }
    ~OtherProgram() { sqlite3_close_v2(m_db); }
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;

    // The first column of the first row as text ("" without rows); a failure
    // is a test failure.
    QString run(const char* sql)
    {
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(m_db, sql, -1, &st, nullptr), SQLITE_OK) << sql << ": " << sqlite3_errmsg(m_db);
        QString out;
        int rc = sqlite3_step(st);
        if (rc == SQLITE_ROW && sqlite3_column_count(st) > 0)
            out = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        while (rc == SQLITE_ROW)
            rc = sqlite3_step(st);
        EXPECT_EQ(rc, SQLITE_DONE) << sql << ": " << sqlite3_errmsg(m_db);
        sqlite3_finalize(st);
        return out;
    }

private:
    sqlite3* m_db = nullptr;
};

// The journal mode a file has at rest, as a new connection finds it.
QString journalAtRest(const QString& file)
{
    OtherProgram p(file);
    return p.run("PRAGMA journal_mode");
}

QString journalOf(const ServerPtr& s)
{
    return s->Connection()->RunFunction(ds::connfunc::JournalMode, s->NewParams()).toText();
}

QString noteOf(const ServerPtr& s)
{
    return s->Connection()->RunFunction(ds::connfunc::StorageNote, s->NewParams()).toText();
}

}  // namespace

class DsJournal : public dstest::DataServerTest {
protected:
    void TearDown() override
    {
        setFileSystemProbe({});
        setBusyTimeout(m_busyTimeout);
        DataServerTest::TearDown();
    }
    // Files of this test appear to lie on a network file system.
    static void pretendNetwork(const char* name = "nfs")
    {
        setFileSystemProbe([name](const QString&) { return QString::fromLatin1(name); });
    }

    int m_busyTimeout = busyTimeout();
};

INSTANTIATE_TEST_SUITE_P(Backends, DsJournal, ::testing::Values(1), dstest::backendName);

TEST_P(DsJournal, WalKeptAndAClosedDatabaseIsOneFileWithItsRows)
{
    const QString db = createDatabase();
    // The file keeps WAL at rest (no change of journal at each connection),
    // yet the one that made it left nothing beside it.
    EXPECT_EQ(journalAtRest(db), QStringLiteral("wal"));
    EXPECT_FALSE(QFile::exists(db + QStringLiteral("-wal")));
    EXPECT_FALSE(QFile::exists(db + QStringLiteral("-shm")));
    {
        auto a = connect(db, QStringLiteral("Admin"), QStringLiteral("secret"));
        EXPECT_EQ(journalOf(a), QStringLiteral("wal"));
        EXPECT_EQ(noteOf(a), QString());
        a->Connection()->WriteOption(0, QStringLiteral("General"), QStringLiteral("Kept"), Variant(QStringLiteral("yes")));
        EXPECT_TRUE(QFile::exists(db + QStringLiteral("-wal")));
        auto b = connect(db, QStringLiteral("Admin"), QStringLiteral("secret"));
        EXPECT_EQ(journalOf(b), QStringLiteral("wal"));
        a->Disconnect();
        // b still has it open: the rows written stay in the -wal file.
        EXPECT_EQ(b->Connection()->ReadOption(0, QStringLiteral("General"), QStringLiteral("Kept"), Variant()).toText(),
                  QStringLiteral("yes"));
        EXPECT_TRUE(QFile::exists(db + QStringLiteral("-wal")));
        b->Disconnect();
    }
    // The last client to close folded the -wal file into the database: the
    // file alone, copied with any tool, holds everything.
    EXPECT_FALSE(QFile::exists(db + QStringLiteral("-wal")));
    EXPECT_FALSE(QFile::exists(db + QStringLiteral("-shm")));
    const QString copy = path(QStringLiteral("copy.qeldb"));
    ASSERT_TRUE(QFile::copy(db, copy));
    {
        OtherProgram p(copy);
        // (Compared without the server's collation, which this program lacks.)
        EXPECT_EQ(p.run("SELECT OptValue FROM QELOption WHERE Category || '' = 'General' AND Name || '' = 'Kept'"),
                  QStringLiteral("yes"));
    }
    auto c = connect(copy, QStringLiteral("Admin"), QStringLiteral("secret"));
    EXPECT_EQ(c->Connection()->ReadOption(0, QStringLiteral("General"), QStringLiteral("Kept"), Variant()).toText(),
              QStringLiteral("yes"));
}

TEST_P(DsJournal, ReadersAndLogonsDoNotWaitForAWriter)
{
    const QString db = createDatabase();
    // The writer holds its lock until this thread lets go: a logon or a read
    // that waited for it would wait for ever.
    setBusyTimeout(dstest::kWaitLongerThanATest);
    auto writer = connect(db, QStringLiteral("Admin"), QStringLiteral("secret"));
    auto w = writer->Connection();
    w->BeginTrans();
    w->WriteOption(0, QStringLiteral("General"), QStringLiteral("Pending"), Variant(1));

    auto reader = connect(db, QStringLiteral("Admin"), QStringLiteral("secret"));
    EXPECT_EQ(reader->Connection()->ReadOption(0, QStringLiteral("General"), QStringLiteral("Pending"), Variant(0)).toLong(),
              0);
    EXPECT_GT(reader->Connection()->readRows({QStringLiteral("QELUser"), {}, {}, {}, -1}).rows.size(), 0u);
    // A write of the reader waits for the writer, then fails as before.
    setBusyTimeout(100);
    auto second = connect(db, QStringLiteral("Admin"), QStringLiteral("secret"));
    EXPECT_EQ(errorOf([&] { second->Connection()->WriteOption(0, QStringLiteral("General"), QStringLiteral("X"), Variant(1)); }),
              dserr::CannotWrite);
    w->CommitTrans();
    EXPECT_EQ(reader->Connection()->ReadOption(0, QStringLiteral("General"), QStringLiteral("Pending"), Variant(0)).toLong(),
              1);
}

// The file systems whose files keep the rollback journal.
TEST_P(DsJournal, NetworkFileSystemsAreKnownByTheirType)
{
    struct Case {
        int64_t type;
        const char* name;
    };
    const Case cases[] = {
        {0x6969, "nfs"},
        {0x517B, "smb"},
        {0xFF534D42, "cifs"},
        {int64_t(int32_t(0xFF534D42)), "cifs"},   // a sign-extended f_type
        {0xFE534D42, "smb2"},
        {0x65735546, "fuse"},                     // sshfs and other FUSE file systems
        {0x01021997, "9p"},
        {0x00C36400, "ceph"},
        {0xEF53, ""},                             // ext2/3/4
        {0x01021994, ""},                         // tmpfs
        {0x58465342, ""},                         // xfs
        {0x9123683E, ""},                         // btrfs
        {0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(networkFileSystemName(c.type), QLatin1String(c.name)) << std::hex << c.type;
    EXPECT_EQ(networkFileSystemOf(path(QStringLiteral("not-made-yet.qeldb"))), QString());
}

TEST_P(DsJournal, NetworkFileSystemKeepsTheRollbackJournalAndSaysSo)
{
    const QString db = createDatabase();
    pretendNetwork("cifs");
    {
        auto s = connect(db, QStringLiteral("Admin"), QStringLiteral("secret"));
        EXPECT_EQ(journalOf(s), QStringLiteral("delete"));
        EXPECT_TRUE(noteOf(s).contains(QLatin1String("network file system (cifs)"))) << noteOf(s).toStdString();
        EXPECT_TRUE(noteOf(s).contains(QLatin1String("rollback journal")));
        s->Connection()->WriteOption(0, QStringLiteral("General"), QStringLiteral("X"), Variant(1));
        EXPECT_FALSE(QFile::exists(db + QStringLiteral("-wal")));
    }
    // A file left in WAL mode (a client that crashed on the computer that
    // holds it) is turned back when nobody uses it.
    {
        OtherProgram p(db);
        EXPECT_EQ(p.run("PRAGMA journal_mode = WAL"), QStringLiteral("wal"));
    }
    EXPECT_EQ(journalAtRest(db), QStringLiteral("wal"));
    {
        auto s = connect(db, QStringLiteral("Admin"), QStringLiteral("secret"));
        EXPECT_EQ(journalOf(s), QStringLiteral("delete"));
    }
    // In use in WAL mode by a program of the computer that holds it: refused,
    // since the shared memory of WAL does not reach across the network.
    OtherProgram local(db);
    EXPECT_EQ(local.run("PRAGMA journal_mode = WAL"), QStringLiteral("wal"));
    local.run("SELECT COUNT(*) FROM QELUser");
    try {
        connect(db, QStringLiteral("Admin"), QStringLiteral("secret"));
        ADD_FAILURE() << "connected to a WAL file in use over a network file system";
    } catch (const Error& e) {
        EXPECT_EQ(e.number(), dserr::OpenFailed);
        EXPECT_TRUE(e.description().contains(QLatin1String("network file system (cifs)")))
            << e.description().toStdString();
    }
}

// With the rollback journal, a read waits for a writer that holds the file
// and then fails as a busy read; a write fails as one that cannot be written.
TEST_P(DsJournal, BusyReadIsReportedAsBusy)
{
    const QString db = createDatabase();
    pretendNetwork();
    setBusyTimeout(100);
    auto s = connect(db, QStringLiteral("Admin"), QStringLiteral("secret"));
    auto c = s->Connection();
    c->readRows({QStringLiteral("QELUser"), {}, {}, {}, -1});   // the rights are read now
    OtherProgram other(db);
    other.run("BEGIN EXCLUSIVE");
    EXPECT_EQ(errorOf([&] { c->readRows({QStringLiteral("QELUser"), {}, {}, {}, -1}); }), dserr::DatabaseBusy);
    EXPECT_EQ(errorOf([&] { c->readSql(QStringLiteral("SELECT Name FROM QELUser")); }), dserr::DatabaseBusy);
    EXPECT_EQ(errorOf([&] { c->WriteOption(0, QStringLiteral("General"), QStringLiteral("X"), Variant(1)); }),
              dserr::CannotWrite);
    EXPECT_EQ(errorOf([&] { connect(db, QStringLiteral("Admin"), QStringLiteral("secret")); }), dserr::DatabaseBusy);
    other.run("ROLLBACK");
    EXPECT_GT(c->readRows({QStringLiteral("QELUser"), {}, {}, {}, -1}).rows.size(), 0u);
    EXPECT_NE(findError(dserr::DatabaseBusy), nullptr);
    EXPECT_NE(QString::fromLatin1(findError(dserr::DatabaseBusy)->meaning), QString::fromLatin1(findError(dserr::CannotWrite)->meaning));
}

// Another program writing in rollback-journal mode when the database is
// opened: WAL comes with the first save after it finished.
TEST_P(DsJournal, WalFollowsWhenTheDatabaseWasBusyAtOpen)
{
    const QString db = createDatabase();
    OtherProgram other(db);
    // A file at rest in the rollback journal (as older versions left them).
    EXPECT_EQ(other.run("PRAGMA journal_mode = DELETE"), QStringLiteral("delete"));
    other.run("BEGIN IMMEDIATE");
    other.run("UPDATE QELUser SET Mode1 = 'other' WHERE ID = 1");
    setBusyTimeout(100);
    auto s = connect(db, QStringLiteral("Admin"), QStringLiteral("secret"));
    EXPECT_EQ(journalOf(s), QStringLiteral("delete"));
    EXPECT_TRUE(noteOf(s).contains(QLatin1String("until it can change to WAL mode"))) << noteOf(s).toStdString();
    other.run("COMMIT");
    s->Connection()->WriteOption(0, QStringLiteral("General"), QStringLiteral("X"), Variant(1));
    EXPECT_EQ(journalOf(s), QStringLiteral("wal"));
    EXPECT_EQ(noteOf(s), QString());
}
