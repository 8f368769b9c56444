// A client killed in the middle of a transaction: this test program starts
// itself again as the child (the disabled test below, chosen with
// --gtest_filter), which writes far more than the page cache holds inside one
// transaction, says READY and waits. The parent kills it with SIGKILL and
// checks that the database opens as it was before the transaction and that
// no lock of the child is left: on PostgreSQL the child held row locks on
// the server, which must go with its connection.
#include "ds_fixture.h"

#include "components/dataserver/backends/backends.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QProcess>
#include <QtCore/QProcessEnvironment>
#include <QtCore/QThread>

#include <cstdio>

using namespace qel;
using namespace qel::ds;
using dstest::rawValue;

namespace {
const char* const kChildDatabase = "QEL_DS_CRASH_DB";
const char* const kChildKind = "QEL_DS_CRASH_KIND";
}

class DsCrash : public dstest::DataServerTest {};
DS_ON_BOTH_BACKENDS(DsCrash);

TEST(DsCrashChild, DISABLED_HoldTransactionUntilKilled)
{
    const QString db = qEnvironmentVariable(kChildDatabase);
    if (db.isEmpty())
        GTEST_SKIP() << "runs only as the child of DsCrash.KilledClientLeavesTheDatabaseAsItWas";
    registerComponents();
    auto server = QELServ::create();
    server->Connect(db, QStringLiteral("Admin"), QStringLiteral("secret"), false,
                    qEnvironmentVariableIntValue(kChildKind));
    auto c = server->Connection();
    c->BeginTrans();
    const QString big(2000, QLatin1Char('x'));
    for (int i = 0; i < 3000; ++i)
        c->insertRow(QStringLiteral("QELMOption"), {QStringLiteral("Category"), QStringLiteral("Name"),
                                                    QStringLiteral("OptValue")},
                     {Variant(QStringLiteral("Crash")), Variant(QString::number(i)), Variant(big)});
    c->WriteOption(0, QStringLiteral("General"), QStringLiteral("Marker"), Variant(QStringLiteral("uncommitted")));
    std::printf("READY\n");
    std::fflush(stdout);
    for (;;)
        QThread::sleep(1);
}

TEST_P(DsCrash, KilledClientLeavesTheDatabaseAsItWas)
{
    const QString db = createDatabase();
    {
        auto server = connect(db, QStringLiteral("Admin"), QStringLiteral("secret"));
        server->Connection()->WriteOption(0, QStringLiteral("General"), QStringLiteral("Marker"),
                                          Variant(QStringLiteral("committed")));
    }
    const qint64 sizeBefore = QFileInfo(db).size();

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QLatin1String(kChildDatabase), db);
    env.insert(QLatin1String(kChildKind), QString::number(kind()));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=DsCrashChild.DISABLED_HoldTransactionUntilKilled"),
                 QStringLiteral("--gtest_also_run_disabled_tests")});
    ASSERT_TRUE(child.waitForStarted(120000));
    QByteArray out;
    while (!out.contains("READY") && child.state() == QProcess::Running) {
        child.waitForReadyRead(1000);
        out += child.readAllStandardOutput();
    }
    ASSERT_TRUE(out.contains("READY")) << out.toStdString() << child.readAllStandardError().toStdString();
    if (onServer()) {
        // The child's session holds row locks on the server.
        EXPECT_GT(rawValue(db, QStringLiteral("SELECT COUNT(*) FROM pg_locks l JOIN pg_stat_activity a ON a.pid = l.pid "
                                              "WHERE a.state = 'idle in transaction' AND l.locktype = 'transactionid'"))
                      .toInt(),
                  0);
    } else {
        // The uncommitted work has reached the file or its write-ahead log
        // (more than the page cache).
        EXPECT_GT(QFileInfo(db).size() + QFileInfo(db + QStringLiteral("-wal")).size(), sizeBefore);
    }
    child.kill();   // SIGKILL: no clean-up of any kind
    ASSERT_TRUE(child.waitForFinished(10000));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);

    // Opening the database rolls the interrupted transaction back; a lock
    // left behind would make the writes below fail after a short wait.
    const int before = busyTimeout();
    setBusyTimeout(2000);
    auto server = connect(db, QStringLiteral("Admin"), QStringLiteral("secret"));
    setBusyTimeout(before);
    auto c = server->Connection();
    EXPECT_EQ(c->ReadOption(0, QStringLiteral("General"), QStringLiteral("Marker"), Variant()).toText(),
              QStringLiteral("committed"));
    EXPECT_EQ(c->readRows({QStringLiteral("QELMOption"), {}, {}, {}, -1}).rows.size(), 0u);
    EXPECT_EQ(c->RunFunction(ds::connfunc::RepairDatabase, server->NewParams()).toText(), QStringLiteral("OK"));
    // And it can be written again at once: no lock was left behind, also not
    // on the row the child changed.
    c->WriteOption(0, QStringLiteral("General"), QStringLiteral("After"), Variant(1));
    c->WriteOption(0, QStringLiteral("General"), QStringLiteral("Marker"), Variant(QStringLiteral("again")));
    EXPECT_EQ(rawValue(db, QStringLiteral("SELECT COUNT(*) FROM QELOption WHERE Name = 'After'")).toInt(), 1);
}
