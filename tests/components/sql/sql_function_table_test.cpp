// The function table: every Fn has its row in its place, with both writings;
// every name of the dialects finds its row; every qel_* function a row names
// is registered on SQLite with each of its argument counts and gives the
// evaluator's value.
#include "components/sql/functions.h"
#include "components/sql/runtime.h"
#include "components/sql/sqliteext.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include "platform/error.h"

#include <map>
#include <set>
#include <string>

using namespace qel;
using namespace qel::sql;
using namespace qel::sql::detail;

namespace {

// The table is checked by position, by spelling and against a live SQLite connection, and
// callBuiltin is then called directly to see how rows treat nulls. Position is the base of the
// rest: the row at index i must belong to Fn(i), so a new enumerator needs its row at the same
// place in the table.
TEST(SqlFunctionTable, EveryFunctionHasItsRowWithBothWritings)
{
    const std::span<const FnRow> rows = fnRows();
    // Fn::Max is itself a function with a row, hence the + 1. A wrong size stops the test here,
    // before the loop pairs rows with the wrong functions.
    ASSERT_EQ(rows.size(), std::size_t(Fn::Max) + 1);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].fn, Fn(i));
        // Addresses are compared, so fnRow has to return the table's own element and not an equal
        // copy.
        EXPECT_EQ(&fnRow(Fn(i)), &rows[i]);
        EXPECT_NE(rows[i].sqlite, nullptr);
        EXPECT_NE(rows[i].postgres, nullptr);
        // Only the aggregates have no value of their own in memory.
        EXPECT_EQ(rows[i].eval == nullptr, rows[i].has(FnAggregate));
        EXPECT_LE(rows[i].firstDate, rows[i].endDate);
    }
}

TEST(SqlFunctionTable, EveryNameFindsItsRowAndArgumentCounts)
{
    // The set spans all rows, so a name fails whether it is repeated in another row or within the
    // same one.
    std::set<std::string> seen;
    for (const FnRow& row : fnRows()) {
        for (const FnSpelling& s : row.spellings) {
            // Unused spelling slots have a null name. They are skipped one by one, so a filled
            // slot after an empty one is still checked.
            if (!s.name)
                continue;
            SCOPED_TRACE(s.name);
            EXPECT_TRUE(seen.insert(s.name).second) << "a name of two rows";
            const FnName found = functionByName(QString::fromLatin1(s.name));
            ASSERT_NE(found.row, nullptr);
            EXPECT_EQ(found.row, &row);
            EXPECT_EQ(found.spelling, &s);
            EXPECT_LE(s.minArgs, s.maxArgs);
        }
    }
    // Argument counts belong to the spelling and not to the function: SUBSTRING needs its length,
    // while MID may leave it out.
    EXPECT_EQ(functionByName(QStringLiteral("SUBSTRING")).spelling->minArgs, 3);
    EXPECT_EQ(functionByName(QStringLiteral("MID")).spelling->minArgs, 2);
    EXPECT_EQ(functionByName(QStringLiteral("NOSUCHFUNCTION")).row, nullptr);
    EXPECT_EQ(functionByName(QStringLiteral("left")).row, nullptr) << "names are looked up in upper case";
}

// The functions SQLite knows on a connection, as "name/arguments", with
// whether each is deterministic.
std::map<std::string, bool> sqliteFunctions(sqlite3* db)
{
    std::map<std::string, bool> out;
    sqlite3_stmt* st = nullptr;
    // EXPECT is used because ASSERT cannot return from a function with a result. If the prepare
    // fails, st stays null, the loop ends at once and finalize does nothing.
    EXPECT_EQ(sqlite3_prepare_v2(db, "SELECT name, narg, flags FROM pragma_function_list", -1, &st, nullptr), SQLITE_OK);
    while (sqlite3_step(st) == SQLITE_ROW) {
        const std::string name = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        // A key looks like "qel_left/2". SQLite lists a function with any number of arguments as
        // -1, so such a registration would not be found under a fixed count.
        out[name + "/" + std::to_string(sqlite3_column_int(st, 1))] = (sqlite3_column_int(st, 2) & SQLITE_DETERMINISTIC) != 0;
    }
    sqlite3_finalize(st);
    return out;
}

TEST(SqlFunctionTable, EveryQelFunctionOfARowIsRegisteredOnSqlite)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    // Functions belong to a connection, so they must be registered before the list is read from
    // it.
    ASSERT_EQ(registerSqliteExtensions(db), SQLITE_OK);
    const std::map<std::string, bool> known = sqliteFunctions(db);
    int named = 0;
    for (const FnRow& row : fnRows()) {
        if (!row.sqliteFn.name)
            continue;
        ++named;
        // A range of 2 to 3 arguments needs two registrations, one for each count.
        for (int n = row.sqliteFn.minArgs; n <= row.sqliteFn.maxArgs; ++n) {
            const std::string key = std::string(row.sqliteFn.name) + "/" + std::to_string(n);
            SCOPED_TRACE(key);
            const auto it = known.find(key);
            // The assertion has to stop the test here, as the next line reads through the
            // iterator.
            ASSERT_NE(it, known.end());
            // SQLite may reuse the result of a deterministic function, so exactly the volatile
            // rows must lack that flag.
            EXPECT_EQ(it->second, !row.has(FnVolatile));
        }
    }
    // Without this, a table that names no SQLite function would pass the loop unchecked.
    EXPECT_GT(named, 0);
    // A row's function gives what the evaluator gives, its date argument read as a date.
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT qel_dateadd(?, 1, ?), qel_left('abcdef', 2), qel_isnumeric('12', 1)",
                                 -1, &st, nullptr),
              SQLITE_OK);
    // The interval travels to SQLite as the number of its enumerator, while callBuiltin takes it
    // as a separate argument, so the array below holds only the count and the date. February has
    // no 31st, so both sides must also agree on the end of a month.
    sqlite3_bind_int(st, 1, int(Interval::Month));
    sqlite3_bind_double(st, 2, 39478.0);   // 2008-01-31
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    const Variant date[] = {Variant(1), Variant::fromDate(39478.0)};
    EXPECT_DOUBLE_EQ(sqlite3_column_double(st, 0), callBuiltin(Fn::DateAdd, Interval::Month, false, date).toDate());
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)), "ab");
    EXPECT_EQ(sqlite3_column_int(st, 2), 1);
    // The text read above belongs to the statement, so finalizing comes after the last read, and
    // before the close, which fails while a statement is open.
    sqlite3_finalize(st);
    sqlite3_close(db);
}

TEST(SqlFunctionTable, NullsGoThroughExceptWhereTheRowKeepsThem)
{
    // Left passes the null on, while Nz and Coalesce move to the second argument and give 1.
    const Variant nullAndOne[] = {Variant::null(), Variant(1)};
    EXPECT_TRUE(callBuiltin(Fn::Left, Interval::None, false, nullAndOne).isNull());
    EXPECT_EQ(callBuiltin(Fn::Nz, Interval::None, false, nullAndOne).toLong(), 1);
    EXPECT_EQ(callBuiltin(Fn::Coalesce, Interval::None, false, nullAndOne).toLong(), 1);
    // The span is cut to one element, so IsNullFn sees only the null.
    EXPECT_TRUE(callBuiltin(Fn::IsNullFn, Interval::None, false, std::span(nullAndOne, 1)).toBool());
    // Sum is an aggregate and has no value in memory, so calling it directly must throw.
    EXPECT_THROW(callBuiltin(Fn::Sum, Interval::None, false, nullAndOne), qel::Error);
}

}  // namespace
