// Password hashes of SQLite databases (a database server checks its logins
// itself): Argon2id in the form that names its cost, the PBKDF2 form stored
// before still accepted and replaced at the next good logon.
#include "ds_fixture.h"

#include "components/dataserver/backends/backends.h"
#include "components/dataserver/access/users.h"

#include <QtCore/QFile>

#include <sqlite3.h>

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

// At the cost real users get, an unknown name, a wrong password and a
// disabled user each make one verification at that cost: the time taken does
// not tell which names exist (what a logon costs is measured in
// bench/dataserver_bench.cpp).
TEST_P(DsPasswords, LogonAtTheDefaultCost)
{
    const QString db = createDatabase();
    {
        auto admin = connect(db, QStringLiteral("Admin"), QStringLiteral("secret"));
        setPasswordCost(PasswordCost::interactive());
        addUser(admin, QStringLiteral("Olev"), QStringLiteral("right"));
        addUser(admin, QStringLiteral("Mari"), QStringLiteral("right"));
    }
    EXPECT_TRUE(hashOf(db, QStringLiteral("Olev")).startsWith(QLatin1String("$argon2id$v=19$m=65536,t=2,p=1$")));
    rawExec(db, QStringLiteral("UPDATE QELUser SET IsEnabled = 0 WHERE Name = 'Mari'"));

    const PasswordCost want = PasswordCost::interactive();
    struct Case {
        const char* user;
        const char* password;
        int error;
    };
    const Case cases[] = {
        {"Nobody", "right", dserr::BadDatabaseUserOrPassword},
        {"", "right", dserr::BadDatabaseUserOrPassword},
        {"Olev", "wrong", dserr::BadDatabaseUserOrPassword},
        {"Mari", "right", dserr::BadDatabaseUserOrPassword},
        {"Olev", "right", 0},
    };
    for (const Case& c : cases) {
        verifyPassword(QString(), QString());  // leaves no work of an earlier case behind
        EXPECT_EQ(errorOf([&] { connect(db, QLatin1String(c.user), QLatin1String(c.password)); }), c.error) << c.user;
        const PasswordCost did = lastVerificationCost();
        EXPECT_EQ(did.opsLimit, want.opsLimit) << c.user << " / " << c.password;
        EXPECT_EQ(did.memLimit, want.memLimit) << c.user << " / " << c.password;
    }
}
