// Clients at work at the same time: one client saves a document of 3,000 rows
// (in a thread of its own, with its own server) while another client reads
// and users log on. On both kinds the reads and logons neither wait for the
// save nor fail, and a reader sees the document whole or not at all.
#include "ds_fixture.h"

#include "components/dataserver/backends/backends.h"
#include "components/dataserver/cache/record_cache.h"


#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace qel;
using namespace qel::ds;

namespace {

constexpr int kRows = 3000;

// The steps of the saving client, shared with the test's thread.
class SaveSteps {
public:
    enum Step { Preparing, Written, ReadersDone, Committed, Failed };

    void set(Step s, const QString& why = QString())
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_step = s;
            if (!why.isEmpty())
                m_why = why;
        }
        m_changed.notify_all();
    }
    // Waits until the step is at least `s` (or the save failed); false after
    // the time-out.
    bool waitFor(Step s, std::chrono::seconds timeout)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, timeout, [&] { return m_step >= s; });
    }
    Step step()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_step;
    }
    QString why()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_why;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    Step m_step = Preparing;
    QString m_why;
};

int64_t rowCount(const ServerPtr& s)
{
    const RowSet rows = s->Connection()->readSql(QStringLiteral("SELECT COUNT(*) FROM SDInvoiceRow"));
    return rows.rows.empty() ? -1 : rows.rows[0][0].toLong();
}

}  // namespace

class DsConcurrency : public dstest::DataServerTest {
protected:
    void TearDown() override
    {
        setBusyTimeout(m_busyTimeout);
        DataServerTest::TearDown();
    }
    int m_busyTimeout = busyTimeout();
};
DS_ON_BOTH_BACKENDS(DsConcurrency);

TEST_P(DsConcurrency, ReadsAndLogonsGoOnWhileAClientSavesALargeDocument)
{
    const QString db = createDatabase();
    {
        auto admin = connect(db, QStringLiteral("Admin"), QStringLiteral("secret"));
        addUser(admin, QStringLiteral("clerk"), QStringLiteral("pw"));
    }
    // The saving client holds its locks until the readers are done: a reader
    // or a logon that waited for them would wait until the saver gives up.
    setBusyTimeout(dstest::kWaitLongerThanATest);
    const int dbKind = kind();

    SaveSteps steps;
    std::thread saver([&] {
        try {
            auto server = QELServ::create();
            server->Connect(db, QStringLiteral("Admin"), QStringLiteral("secret"), false, dbKind);
            auto docs = std::dynamic_pointer_cast<QELObjCache>(
                server->OpenRecords(QStringLiteral("SDInvoice"), {}, QStringLiteral("1=0"), {}, 2));
            if (!docs)
                throw Error(dserr::CommandError, QStringLiteral("test"), server->lastOpenError());
            docs->AddNew();
            docs->setField(QStringLiteral("DocNo"), QStringLiteral("BIG-1"));
            // More than SQLite's page cache holds: the save spills into the
            // database file before it commits, as large saves do.
            docs->setField(QStringLiteral("Comments"), QString(4 * 1024 * 1024, QLatin1Char('x')));
            CachePtr rows = docs->linkCache(QStringLiteral("SDInvoiceRow"));
            for (int i = 1; i <= kRows; ++i) {
                rows->AddNew();
                rows->setField(QStringLiteral("SortNo"), i);
                rows->setField(QStringLiteral("Quantity"), double(i));
                rows->Update();
            }
            // The save is written and holds its locks until the others have
            // read and logged on; then it is committed while they read on.
            server->Connection()->BeginTrans();
            docs->Update();
            steps.set(SaveSteps::Written);
            if (!steps.waitFor(SaveSteps::ReadersDone, std::chrono::seconds(120)))
                throw Error(dserr::CommandError, QStringLiteral("test"), QStringLiteral("the readers did not finish"));
            server->Connection()->CommitTrans();
            server->Disconnect();
            steps.set(SaveSteps::Committed);
        } catch (const Error& e) {
            steps.set(SaveSteps::Failed, QStringLiteral("%1: %2").arg(e.number()).arg(e.description()));
        }
    });

    // However the test ends, the saving client is let go and joined.
    struct LetGo {
        SaveSteps& steps;
        std::thread& saver;
        ~LetGo()
        {
            if (steps.step() < SaveSteps::ReadersDone)
                steps.set(SaveSteps::ReadersDone);
            if (saver.joinable())
                saver.join();
        }
    } letGo{steps, saver};

    ASSERT_TRUE(steps.waitFor(SaveSteps::Written, std::chrono::seconds(300)));
    ASSERT_NE(steps.step(), SaveSteps::Failed) << steps.why().toStdString();

    ServerPtr reader;
    auto readAndLogOn = [&] {
        reader = connect(db, QStringLiteral("Admin"), QStringLiteral("secret"));
        auto clerk = connect(db, QStringLiteral("clerk"), QStringLiteral("pw"));
        EXPECT_FALSE(clerk->Connection()
                         ->ReadOption(0, QStringLiteral("Database"), QStringLiteral("LastStrucChange"), Variant())
                         .isEmpty());
        // The save is not committed: nothing of it shows.
        EXPECT_EQ(rowCount(reader), 0);
        auto list = std::dynamic_pointer_cast<QELObjCache>(reader->OpenRecords(QStringLiteral("SDInvoice"), {}, {}, {}, 4));
        ASSERT_TRUE(list);
        EXPECT_EQ(list->RecordCount(), 0);
    };
    EXPECT_EQ(dstest::errorOf(readAndLogOn), 0);
    EXPECT_EQ(steps.step(), SaveSteps::Written) << "the reader or the logon waited for the save: "
                                                << steps.why().toStdString();
    steps.set(SaveSteps::ReadersDone);

    // While the save is committed, a reader sees the document whole or not at all.
    int reads = 0;
    while (reader && steps.step() == SaveSteps::ReadersDone) {
        int64_t n = -1;
        EXPECT_EQ(dstest::errorOf([&] { n = rowCount(reader); }), 0);
        EXPECT_TRUE(n == 0 || n == kRows) << n;
        ++reads;
    }
    saver.join();
    ASSERT_EQ(steps.step(), SaveSteps::Committed) << steps.why().toStdString();
    ASSERT_TRUE(reader);
    EXPECT_EQ(rowCount(reader), kRows);
    EXPECT_EQ(dstest::rawValue(db, QStringLiteral("SELECT COUNT(*) FROM SDInvoiceRow")).toLongLong(), kRows);
    std::printf("reads while the save was committed: %d\n", reads);
}
