// Options: the database-wide value of user 0 standing in for users without
// their own, own-only reads, names without regard to case, and who may write
// whose options.
#include "ds_fixture.h"

#include <algorithm>

using namespace qel;
using namespace qel::ds;
using dstest::errorOf;

class DsOptions : public dstest::ClerkTest {};
DS_ON_BOTH_BACKENDS(DsOptions);

TEST_P(DsOptions, UserZeroStandsInForUsersWithoutTheirOwn)
{
    auto a = admin->Connection();
    auto c = clerk->Connection();
    const QString cat = QStringLiteral("General");
    const QString name = QStringLiteral("NoAutoEdit");
    EXPECT_EQ(c->ReadOption(clerkId, cat, name, Variant(QStringLiteral("False"))).toText(), QStringLiteral("False"));
    a->WriteOption(0, cat, name, Variant(QStringLiteral("True")));
    // The global value for the user without one, but not when own-only is asked.
    EXPECT_EQ(c->ReadOption(clerkId, cat, name, Variant(QStringLiteral("False"))).toText(), QStringLiteral("True"));
    EXPECT_EQ(c->ReadOption(clerkId, cat, name, Variant(QStringLiteral("none")), true).toText(), QStringLiteral("none"));
    // The user's own value wins over the global one.
    c->WriteOption(clerkId, cat, name, Variant(QStringLiteral("False")));
    EXPECT_EQ(c->ReadOption(clerkId, cat, name, Variant()).toText(), QStringLiteral("False"));
    EXPECT_EQ(c->ReadOption(0, cat, name, Variant()).toText(), QStringLiteral("True"));
    // Category and name without regard to case; a second write replaces the row.
    c->WriteOption(clerkId, QStringLiteral("GENERAL"), QStringLiteral("noautoedit"), Variant(QStringLiteral("x")));
    EXPECT_EQ(c->ReadOption(clerkId, cat, name, Variant()).toText(), QStringLiteral("x"));
    EXPECT_EQ(dstest::rawValue(db, QStringLiteral("SELECT COUNT(*) FROM QELUserOption")).toInt(), 1);
}

// Every place an option may be kept, in the order they take precedence: the
// user's own row in either table, then the row for all users in either table.
// Each row is taken away in turn; the next place answers.
TEST_P(DsOptions, EachPlaceAnswersInTurn)
{
    auto c = clerk->Connection();
    auto a = admin->Connection();
    struct Place {
        const char* table;
        int32_t user;
    };
    const Place places[] = {{"QELUserOption", clerkId}, {"QELOption", clerkId}, {"QELOption", 0}, {"QELUserOption", 0}};
    for (int i = 0; i < 4; ++i)
        dstest::rawExec(db, QStringLiteral("INSERT INTO %1 (IDQELUser, Category, Name, OptValue) VALUES (%2, 'Look', "
                                           "'Width', 'p%3')")
                                .arg(QLatin1String(places[i].table))
                                .arg(places[i].user)
                                .arg(i + 1));
    const QString cat = QStringLiteral("look"), name = QStringLiteral("WIDTH");
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(c->ReadOption(clerkId, cat, name, Variant(QStringLiteral("none"))).toText(),
                  QStringLiteral("p%1").arg(i + 1));
        EXPECT_EQ(c->ReadOption(clerkId, cat, name, Variant(QStringLiteral("none")), true).toText(),
                  i < 2 ? QStringLiteral("p%1").arg(i + 1) : QStringLiteral("none"));
        EXPECT_EQ(a->ReadOption(0, cat, name, Variant(QStringLiteral("none"))).toText(),
                  QStringLiteral("p%1").arg(std::max(i, 2) + 1));
        dstest::rawExec(db, QStringLiteral("DELETE FROM %1 WHERE IDQELUser = %2 AND Category = 'Look'")
                                .arg(QLatin1String(places[i].table))
                                .arg(places[i].user));
    }
    EXPECT_EQ(c->ReadOption(clerkId, cat, name, Variant(QStringLiteral("none"))).toText(), QStringLiteral("none"));
}

TEST_P(DsOptions, SystemOptionsAndLateBoundReads)
{
    auto a = admin->Connection();
    a->WriteSystemOption(0, QStringLiteral("DateFixed"), QStringLiteral("Booking"), Variant(40000));
    Args args{Variant(0), Variant(QStringLiteral("datefixed")), Variant(QStringLiteral("BOOKING")), Variant(0)};
    EXPECT_EQ(a->call(QStringLiteral("ReadOption"), args).toText(), QStringLiteral("40000"));
    Args sys{Variant(QStringLiteral("DateFixed")), Variant(QStringLiteral("Booking")), Variant(QString())};
    EXPECT_EQ(a->call(QStringLiteral("ReadSystemOption"), sys).toText(), QStringLiteral("40000"));
    // The structure date a new database gets.
    EXPECT_GT(a->ReadOption(0, QStringLiteral("Database"), QStringLiteral("LastStrucChange"), Variant(0)).toLong(),
              40000);
}

TEST_P(DsOptions, OnlyAdministratorsOrTheOptionsPrivilegeWriteForOthers)
{
    auto c = clerk->Connection();
    EXPECT_EQ(errorOf([&] { c->WriteOption(0, QStringLiteral("General"), QStringLiteral("X"), Variant(1)); }),
              dserr::PermissionDenied);
    EXPECT_EQ(errorOf([&] { c->WriteOption(1, QStringLiteral("General"), QStringLiteral("X"), Variant(1)); }),
              dserr::PermissionDenied);
    EXPECT_EQ(errorOf([&] { c->ReadOption(1, QStringLiteral("General"), QStringLiteral("X"), Variant()); }),
              dserr::PermissionDenied);
    // With the privilege "Change options" (bit 4) the global options are open
    // (given by an administrator through the server, which a database server
    // follows).
    admin->Connection()->Execute(QStringLiteral("UPDATE QELUser SET Granted = 4 WHERE Name = 'clerk'"), 0);
    c->RunFunction(ds::connfunc::ResetAuditInfo, ParamsPtr());
    EXPECT_EQ(errorOf([&] { c->WriteOption(0, QStringLiteral("General"), QStringLiteral("X"), Variant(1)); }), 0);
    EXPECT_EQ(admin->Connection()->ReadOption(0, QStringLiteral("General"), QStringLiteral("X"), Variant()).toText(),
              QStringLiteral("1"));
}
