// The rewrite of stored conditions from codes to IDs: the cases of the
// argument as a table, once per database, and a failure that leaves the
// conditions and CodeToID as they were.
#include "../admin_fixture.h"

#include "admin/database/codes_to_ids.h"
#include "components/dataserver/server/connection.h"

#include <gtest/gtest.h>

using namespace qel::admin;

namespace {

// Each test starts with three accounts and one list, adds its conditions through condition(), runs
// the conversion and reads the outcome back with raw SQL, so the result is checked on the stored
// rows.
class CodesToIdsTest : public admintest::AdminDbTest {
protected:
    void SetUp() override
    {
        AdminDbTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be asked for here before the database is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The code "2,5" holds a comma itself, which lets a case tell a comma inside a code from
        // one between two codes.
        for (const char* code : {"100", "2,5", "300"})
            dstest::rawExec(db, QStringLiteral("INSERT INTO BRAccount (Code, Name) VALUES ('%1', 'x')").arg(QLatin1String(code)));
        dstest::rawExec(db, QStringLiteral("INSERT INTO BQList (Code, Name, SYS_FLAGS) VALUES ('L1', 'List', 0)"));
        // With this value the conversion runs; the threshold test overwrites it.
        setOption(QStringLiteral("DataBase"), QStringLiteral("LastStrucChange"), qel::Variant(38000.0));
    }
    void setOption(const QString& category, const QString& name, const qel::Variant& value)
    {
        admin->Connection()->WriteOption(0, category, name, value);
    }
    QString idOf(const char* table, const char* code) const
    {
        return dstest::rawValue(db, QStringLiteral("SELECT ID FROM %1 WHERE Code = '%2'")
                                        .arg(QLatin1String(table), QLatin1String(code)))
            .toString();
    }
    // Rows are numbered from 1 in the order of the calls, and argument() finds them by that
    // number. The three texts go into one arg() call, so a percent sign in one of them is not
    // taken for a placeholder of the next.
    void condition(const QString& field, const QString& op, const QString& argument)
    {
        dstest::rawExec(db, QStringLiteral("INSERT INTO BQListRow (SortNo, SYS_FLAGS, Field, Condition, Argument) "
                                           "VALUES (%1, 0, '%2', '%3', '%4')")
                                .arg(++rows)
                                .arg(field, op, argument));
    }
    QString argument(int sortNo) const
    {
        return dstest::rawValue(db, QStringLiteral("SELECT Argument FROM BQListRow WHERE SortNo = %1").arg(sortNo)).toString();
    }
    // An option not yet written reads as 0 through the default, so 0 stands for "not converted".
    int codeToId() const
    {
        return admin->Connection()->ReadOption(0, QStringLiteral("QELQuery"), QStringLiteral("CodeToID"), qel::Variant(0))
            .toLongOr(-1);
    }
    // Conditions inserted so far; GoogleTest builds a new fixture object for each test, so it
    // restarts at 0.
    int rows = 0;
};

TEST_P(CodesToIdsTest, ArgumentsBecomeIdsOnce)
{
    const QString a100 = idOf("BRAccount", "100");
    const QString a25 = idOf("BRAccount", "2,5");
    const QString a300 = idOf("BRAccount", "300");
    struct Case {
        const char* field;
        const char* op;
        const char* before;
        QString after;
    };
    // The case at index i becomes the row with SortNo i + 1. An argument that stays as it is
    // appears again as its own expected value.
    const std::vector<Case> cases = {
        {"BRAccount.Code", "=", "100", a100},
        {"BRAccount.Code", "<>", "300", a300},
        {"BRAccount.Code", "IN", "100,300", QString()},   // the two IDs in either order
        {"BRAccount.Code", "IN", "2,,5", a25},             // ",," is a comma inside a code
        {"BRAccount.Code", "=", "999", QStringLiteral("999")},           // unknown: kept
        {"BRAccount.Code", "IN", "100,999", QStringLiteral("100,999")},  // one unknown: kept whole
        {"Anything", "IN QUERY", "L1", idOf("BQList", "L1")},
        {"Name", "=", "100", QStringLiteral("100")},                        // no code field: not touched
        {"BRAccount.Code", "LIKE", "100", QStringLiteral("100")},         // no comparison of codes
    };
    for (const Case& c : cases)
        condition(QLatin1String(c.field), QLatin1String(c.op), QLatin1String(c.before));

    EXPECT_TRUE(codestoids::convert(*admin));
    for (int i = 0; i < int(cases.size()); ++i) {
        SCOPED_TRACE(cases[std::size_t(i)].before);
        // Index 2 is the "100,300" case, so a case inserted above it moves this number. Both sides
        // are sorted as text, which makes the order of the IDs irrelevant.
        if (i == 2) {
            QStringList ids = argument(i + 1).split(QLatin1Char(','));
            ids.sort();
            QStringList want = {a100, a300};
            want.sort();
            EXPECT_EQ(ids, want);
            continue;
        }
        EXPECT_EQ(argument(i + 1), cases[std::size_t(i)].after);
    }
    EXPECT_EQ(codeToId(), 1);

    // Once per database: an argument with codes again stays as it is.
    dstest::rawExec(db, QStringLiteral("UPDATE BQListRow SET Argument = '300' WHERE SortNo = 1"));
    // Row 1 is an "=" on BRAccount.Code and 300 is an existing code, so a second pass would change
    // it; CodeToID being 1 already is what keeps it.
    EXPECT_FALSE(codestoids::convert(*admin));
    EXPECT_EQ(argument(1), QStringLiteral("300"));
}

TEST_P(CodesToIdsTest, ADatabaseChangedSinceTheThresholdIsNotConverted)
{
    condition(QStringLiteral("BRAccount.Code"), QStringLiteral("="), QStringLiteral("100"));
    // Exactly the threshold, the edge of the range: it already counts as changed since.
    setOption(QStringLiteral("DataBase"), QStringLiteral("LastStrucChange"), qel::Variant(double(codestoids::Threshold)));
    EXPECT_FALSE(codestoids::convert(*admin));
    EXPECT_EQ(argument(1), QStringLiteral("100"));
    // A refused database is not marked as converted either.
    EXPECT_EQ(codeToId(), 0);
}

TEST_P(CodesToIdsTest, AFailureLeavesConditionsAndCodeToId)
{
    condition(QStringLiteral("BRAccount.Code"), QStringLiteral("="), QStringLiteral("100"));
    condition(QStringLiteral("BRAccount.Code"), QStringLiteral("="), QStringLiteral("300"));
    // The second row's write fails.
    if (onServer()) {
        // PostgreSQL needs a function for the trigger to call, while SQLite takes the body inline.
        dstest::rawExec(db, QStringLiteral("CREATE FUNCTION qeltest_refuse() RETURNS trigger AS $$ BEGIN "
                                           "RAISE EXCEPTION 'refused'; END $$ LANGUAGE plpgsql"));
        dstest::rawExec(db, QStringLiteral("CREATE TRIGGER qeltest_refuse BEFORE UPDATE ON bqlistrow FOR EACH ROW "
                                           "WHEN (NEW.sortno = 2) EXECUTE FUNCTION qeltest_refuse()"));
    } else {
        // The trigger fires for row 2 alone, so row 1 can be written before the failure. ABORT
        // undoes just the failing statement in SQLite, so an earlier write of row 1 goes away only
        // if the conversion rolls back its transaction.
        dstest::rawExec(db, QStringLiteral("CREATE TRIGGER qeltest_refuse BEFORE UPDATE ON BQListRow "
                                           "WHEN NEW.SortNo = 2 BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    }
    // A failure throws, whereas false means that there was nothing to convert.
    EXPECT_THROW(codestoids::convert(*admin), qel::Error);
    EXPECT_EQ(argument(1), QStringLiteral("100"));
    EXPECT_EQ(argument(2), QStringLiteral("300"));
    EXPECT_EQ(codeToId(), 0);
}

}  // namespace

DS_ON_BOTH_BACKENDS(CodesToIdsTest);
