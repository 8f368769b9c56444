// Password hashes of SQLite databases (a database server checks its logins
// itself): Argon2id in the form that names its cost, the PBKDF2 form stored
// before still accepted and replaced at the next good logon.
#include "ds_fixture.h"

#include "components/dataserver/backends/backends.h"
#include "components/dataserver/access/users.h"

#include <QtCore/QFile>

#include <sqlite3.h>

#include <algorithm>
#include <ctime>
#include <limits>

using namespace qel;
using namespace qel::ds;
using dstest::errorOf;
using dstest::rawExec;
using dstest::rawValue;

class DsPasswords : public dstest::DataServerTest {
protected:
    QString hashOf(const QString& db, const QString& user) const
    {
        return rawValue(db, QStringLiteral("SELECT PasswordHash FROM QELUser WHERE Name = '%1'").arg(user)).toString();
    }
    void setHash(const QString& db, const QString& user, const QString& hash) const
    {
        rawExec(db, QStringLiteral("UPDATE QELUser SET PasswordHash = '%1' WHERE Name = '%2'").arg(hash, user));
    }
};

INSTANTIATE_TEST_SUITE_P(Backends, DsPasswords, ::testing::Values(1), dstest::backendName);

TEST_P(DsPasswords, StoredFormsNameTheirAlgorithmAndCost)
{
    const QString cheap = hashPassword(QStringLiteral("pw"));
    EXPECT_TRUE(cheap.startsWith(QLatin1String("$argon2id$v=19$m=8,t=1,p=1$"))) << cheap.toStdString();
    EXPECT_NE(hashPassword(QStringLiteral("pw")), cheap) << "every hash has a salt of its own";
    setPasswordCost(PasswordCost::interactive());
    const QString interactive = hashPassword(QStringLiteral("pw"));
    setPasswordCost(PasswordCost::cheapest());
    EXPECT_TRUE(interactive.startsWith(QLatin1String("$argon2id$v=19$m=65536,t=2,p=1$"))) << interactive.toStdString();
    const QString legacy = legacyPasswordHash(QStringLiteral("pw"), 1000);
    EXPECT_TRUE(legacy.startsWith(QLatin1String("pbkdf2-sha256$1000$")));

    struct Case {
        QString stored;
        const char* password;
        bool good;
        bool needsUpgrade;   // at the cheapest cost
    };
    QString cut = cheap;
    cut.chop(4);
    QString otherAlgorithm = cheap;
    otherAlgorithm.replace(QLatin1String("$argon2id$"), QLatin1String("$argon2i$"));
    const Case cases[] = {
        {cheap, "pw", true, false},
        {cheap, "PW", false, false},
        {cheap, "", false, false},
        {interactive, "pw", true, false},   // a higher cost is never lowered
        {legacy, "pw", true, true},
        {legacy, "pw ", false, true},
        {QStringLiteral("pbkdf2-sha256$0$AAAA$AAAA"), "pw", false, true},
        {cut, "pw", false, false},
        {otherAlgorithm, "pw", false, true},
        {QStringLiteral("pw"), "pw", false, true},   // never a password as typed
        {QString(), "", false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(verifyPassword(QLatin1String(c.password), c.stored), c.good) << c.stored.toStdString() << " / " << c.password;
        EXPECT_EQ(passwordHashNeedsUpgrade(c.stored), c.needsUpgrade) << c.stored.toStdString();
    }
    // At a higher cost the cheap hash is upgraded too.
    setPasswordCost({2, 64 * 1024});
    EXPECT_TRUE(passwordHashNeedsUpgrade(cheap));
    EXPECT_FALSE(passwordHashNeedsUpgrade(interactive));
    setPasswordCost(PasswordCost::cheapest());
}

TEST_P(DsPasswords, OldHashIsReplacedAtTheNextGoodLogon)
{
    const QString db = createDatabase();
    {
        auto admin = connect(db, QStringLiteral("Admin"), QStringLiteral("secret"));
        addUser(admin, QStringLiteral("Olev"), QStringLiteral("right"));
    }
    const QString legacy = legacyPasswordHash(QStringLiteral("right"), 1000);
    setHash(db, QStringLiteral("Olev"), legacy);

    EXPECT_EQ(errorOf([&] { connect(db, QStringLiteral("Olev"), QStringLiteral("wrong")); }),
              dserr::BadDatabaseUserOrPassword);
    EXPECT_EQ(hashOf(db, QStringLiteral("Olev")), legacy) << "a failed logon changes nothing";

    // Another program writes just now: the logon does not wait for it, and
    // the old hash stays until a later logon. The other program lets go only
    // after the logon, so a logon that waited would wait for ever.
    {
        const int before = busyTimeout();
        setBusyTimeout(dstest::kWaitLongerThanATest);
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(db).constData(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other, "PRAGMA journal_mode = WAL; BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        EXPECT_EQ(errorOf([&] { connect(db, QStringLiteral("Olev"), QStringLiteral("right")); }), 0);
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close_v2(other);
        setBusyTimeout(before);
        EXPECT_EQ(hashOf(db, QStringLiteral("Olev")), legacy);
    }

    EXPECT_EQ(errorOf([&] { connect(db, QStringLiteral("Olev"), QStringLiteral("right")); }), 0);
    const QString upgraded = hashOf(db, QStringLiteral("Olev"));
    EXPECT_TRUE(upgraded.startsWith(QLatin1String("$argon2id$v=19$m=8,t=1,p=1$"))) << upgraded.toStdString();
    EXPECT_EQ(errorOf([&] { connect(db, QStringLiteral("Olev"), QStringLiteral("right")); }), 0);
    EXPECT_EQ(hashOf(db, QStringLiteral("Olev")), upgraded) << "a current hash stays as it is";
    EXPECT_EQ(errorOf([&] { connect(db, QStringLiteral("Olev"), QStringLiteral("wrong")); }),
              dserr::BadDatabaseUserOrPassword);

    // A higher cost: the next good logon brings the hash up to it.
    setPasswordCost({2, 64 * 1024});
    EXPECT_EQ(errorOf([&] { connect(db, QStringLiteral("Olev"), QStringLiteral("right")); }), 0);
    EXPECT_TRUE(hashOf(db, QStringLiteral("Olev")).startsWith(QLatin1String("$argon2id$v=19$m=64,t=2,p=1$")));
}

// At the cost real users get, an unknown name takes the same work as a known
// one (what a logon costs is measured in bench/dataserver_bench.cpp).
TEST_P(DsPasswords, LogonAtTheDefaultCost)
{
    const QString db = createDatabase();
    {
        auto admin = connect(db, QStringLiteral("Admin"), QStringLiteral("secret"));
        setPasswordCost(PasswordCost::interactive());
        addUser(admin, QStringLiteral("Olev"), QStringLiteral("right"));
    }
    EXPECT_TRUE(hashOf(db, QStringLiteral("Olev")).startsWith(QLatin1String("$argon2id$v=19$m=65536,t=2,p=1$")));
    // The processor time of this thread in milliseconds: what the logon
    // costs, whatever else the machine runs at the same time. Memory-hard
    // hashing still slows down on a machine busy with other work, so each
    // kind of logon is taken at its fastest of two, one after the other.
    auto cpuMs = [] {
        timespec t {};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
    };
    auto timeOf = [&](const char* user, const char* password) {
        const qint64 start = cpuMs();
        try {
            connect(db, QLatin1String(user), QLatin1String(password));
        } catch (const Error&) {
        }
        return cpuMs() - start;
    };
    timeOf("Nobody", "x");   // the unknown user's hash is made once
    qint64 unknown = std::numeric_limits<qint64>::max();
    qint64 wrong = unknown;
    for (int round = 0; round < 2; ++round) {
        unknown = std::min(unknown, timeOf("Nobody", "right"));
        wrong = std::min(wrong, timeOf("Olev", "wrong"));
    }
    EXPECT_GT(unknown * 2, wrong) << "an unknown name is answered faster than a wrong password (" << unknown
                                  << " ms against " << wrong << " ms of processor time)";
}
