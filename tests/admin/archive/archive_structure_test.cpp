// The structure check of one archive table against the live one: what it
// finds, what it changes with fix, and that no column holding data is ever
// dropped.
#include "archive_fixture.h"

#include "admin/archive/archive_structure.h"

using namespace qel;
using admin::archive::StructureChange;

namespace archivetest {
namespace {

// Column names are read here from SQLite's own catalogue, so the suite is instantiated for SQLite
// alone; the server variant below reads PostgreSQL's.
class ArchiveStructure : public ArchiveTest {
protected:
    // Reads the archive directly and not through the link under test, so a wrong report by
    // checkTable cannot hide a wrong table. The names come in column order, which the list
    // comparisons depend on.
    QStringList archiveColumnNames(const QString& table) const
    {
        return dstest::rawColumn(archivePath, QStringLiteral("SELECT name FROM pragma_table_info('%1')").arg(table));
    }
};

// The four columns stand for the four outcomes: A is declared differently, B is only live, C is
// only in the archive and holds a value, D is only in the archive and is null in every row.
TEST_P(ArchiveStructure, EachDifferenceFoundAndMendedWithoutLosingData)
{
    makeArchive();
    dstest::rawExec(live, QStringLiteral("CREATE TABLE ZT (ID INTEGER PRIMARY KEY, A VARCHAR(40), B INTEGER)"));
    dstest::rawExec(archivePath, QStringLiteral("CREATE TABLE ZT (ID INTEGER PRIMARY KEY, A VARCHAR(20), C TEXT, D TEXT)"));
    // SQLite refuses to drop a column that an index uses, so dropping D only works if this index
    // goes first.
    dstest::rawExec(archivePath, QStringLiteral("CREATE INDEX ZT_D ON ZT (D)"));
    // Filling C and leaving D null is what separates ColumnKept from ColumnDropped; with a value
    // in D the expected list would no longer hold.
    dstest::rawExec(archivePath, QStringLiteral("INSERT INTO ZT (ID, A, C) VALUES (1, 'old', 'kept value')"));
    // Each entry gives the kind, the table, the column, the archive's declaration and the live
    // one; a side without the column is left empty. The order counts in the comparison: live
    // columns first in their live order, then the ones only the archive has.
    const std::vector<StructureChange> expected = {
        {StructureChange::DeclarationDiffers, QStringLiteral("ZT"), QStringLiteral("A"), QStringLiteral("VARCHAR(20)"), QStringLiteral("VARCHAR(40)")},
        {StructureChange::ColumnAdded, QStringLiteral("ZT"), QStringLiteral("B"), {}, QStringLiteral("INTEGER")},
        {StructureChange::ColumnKept, QStringLiteral("ZT"), QStringLiteral("C"), QStringLiteral("TEXT"), {}},
        {StructureChange::ColumnDropped, QStringLiteral("ZT"), QStringLiteral("D"), QStringLiteral("TEXT"), {}},
    };
    auto link = openArchive();
    ASSERT_TRUE(link);
    EXPECT_EQ(admin::archive::checkTable(*link, QStringLiteral("ZT"), false), expected);
    EXPECT_EQ(archiveColumnNames(QStringLiteral("ZT")), (QStringList{"ID", "A", "C", "D"})) << "a check alone changes nothing";

    // With fix the same list comes back as without it: it tells what was found, not what is left
    // afterwards.
    EXPECT_EQ(admin::archive::checkTable(*link, QStringLiteral("ZT"), true), expected);
    // An added column goes to the end, so B stands after C although the live table has it third; D
    // is gone.
    EXPECT_EQ(archiveColumnNames(QStringLiteral("ZT")), (QStringList{"ID", "A", "C", "B"}));
    // Values are joined with colons, so the closing colon with nothing after it is the null in the
    // new column B.
    EXPECT_EQ(dstest::rawRows(archivePath, QStringLiteral("SELECT ID, A, C, B FROM ZT")), QStringLiteral("1:old:kept value:"));
    // Mended: only what cannot change without losing data is still told.
    EXPECT_EQ(admin::archive::checkTable(*link, QStringLiteral("ZT"), true),
              (std::vector<StructureChange>{expected[0], expected[2]}));
}

// Covers a table that only one side has. ZM exists live and must be made in the archive;
// ZOnlyArchive exists in the archive alone and must not be reported.
TEST_P(ArchiveStructure, MissingTableIsMadeWithItsIndexesAndNothingForTablesLiveLacks)
{
    makeArchive();
    dstest::rawExec(live, QStringLiteral("CREATE TABLE ZM (ID INTEGER PRIMARY KEY, Name VARCHAR(10))"));
    dstest::rawExec(live, QStringLiteral("CREATE INDEX ZM_Name ON ZM (Name)"));
    dstest::rawExec(archivePath, QStringLiteral("CREATE TABLE ZOnlyArchive (ID INTEGER PRIMARY KEY)"));
    auto link = openArchive();
    ASSERT_TRUE(link);
    EXPECT_EQ(admin::archive::checkTable(*link, QStringLiteral("ZM"), false),
              (std::vector<StructureChange>{{StructureChange::TableAdded, QStringLiteral("ZM"), {}, {}, {}}}));
    // Without fix the table is announced as TableAdded but not made.
    EXPECT_EQ(dstest::rawValue(archivePath, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'ZM'")).toInt(), 0);
    admin::archive::checkTable(*link, QStringLiteral("ZM"), true);
    EXPECT_EQ(archiveColumnNames(QStringLiteral("ZM")), (QStringList{"ID", "Name"}));
    // Making the table is not enough: its index has to arrive too, under the name it has live.
    EXPECT_EQ(dstest::rawValue(archivePath, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = 'ZM_Name'")).toInt(), 1);
    // Run with fix on purpose: a table the live database lacks gives an empty list even when
    // changes are allowed.
    EXPECT_TRUE(admin::archive::checkTable(*link, QStringLiteral("ZOnlyArchive"), true).empty());
    EXPECT_TRUE(admin::archive::checkTable(*link, QStringLiteral("SDInvoice"), false).empty()) << "a fresh archive matches";
}

// On a server: the changes go to the archive database on the link's own
// connection, and the foreign tables follow them.
class ArchiveStructureOnServer : public ArchiveStructure {
protected:
    // PostgreSQL keeps a dropped column in pg_attribute, marked attisdropped, and gives system
    // columns numbers below 1, so both are filtered out. to_regclass yields null for an unknown
    // table, which makes the result an empty list instead of an error.
    QStringList archiveColumnNames(const QString& table) const
    {
        return dstest::rawColumn(archivePath, QStringLiteral("SELECT attname FROM pg_attribute WHERE attrelid = to_regclass('%1') "
                                                             "AND attnum > 0 AND NOT attisdropped ORDER BY attnum")
                                                  .arg(table));
    }
    // A table made past the server, owned by the owner role as the suite's are.
    void makeTable(const QString& db, const QString& statement, const QString& table) const
    {
        // The table name is passed apart from the statement because the second statement needs it
        // by itself. The role is read from the live database even when the table is made in the
        // archive.
        dstest::rawExec(db, statement);
        dstest::rawExec(db, QStringLiteral("ALTER TABLE %1 OWNER TO %2")
                                .arg(table, dstest::rawValue(live, QStringLiteral("SELECT Value FROM QELDBInfo WHERE Name = 'UserRole'"))
                                                .toString()));
    }
};

// The same four cases as on SQLite, but PostgreSQL folds unquoted names to lower case and spells
// types its own way, so the expected column names and declarations differ.
TEST_P(ArchiveStructureOnServer, EachDifferenceFoundAndMendedWithoutLosingData)
{
    makeArchive();
    makeTable(live, QStringLiteral("CREATE TABLE ZT (ID INTEGER PRIMARY KEY, A VARCHAR(40), B INTEGER)"), QStringLiteral("zt"));
    makeTable(archivePath, QStringLiteral("CREATE TABLE ZT (ID INTEGER PRIMARY KEY, A VARCHAR(20), C TEXT, D TEXT)"), QStringLiteral("zt"));
    dstest::rawExec(archivePath, QStringLiteral("CREATE INDEX ZT_D ON ZT (D)"));
    dstest::rawExec(archivePath, QStringLiteral("INSERT INTO ZT (ID, A, C) VALUES (1, 'old', 'kept value')"));
    const QString varchar = QStringLiteral("character varying(%1)");
    // The table name is reported as it was passed in, ZT, while the columns come in the
    // catalogue's spelling. VARCHAR(20) against VARCHAR(40) reads as character varying(20) against
    // character varying(40).
    const std::vector<StructureChange> expected = {
        {StructureChange::DeclarationDiffers, QStringLiteral("ZT"), QStringLiteral("a"), varchar.arg(20), varchar.arg(40)},
        {StructureChange::ColumnAdded, QStringLiteral("ZT"), QStringLiteral("b"), {}, QStringLiteral("integer")},
        {StructureChange::ColumnKept, QStringLiteral("ZT"), QStringLiteral("c"), QStringLiteral("text"), {}},
        {StructureChange::ColumnDropped, QStringLiteral("ZT"), QStringLiteral("d"), QStringLiteral("text"), {}},
    };
    auto link = openArchive();
    ASSERT_TRUE(link);
    EXPECT_EQ(admin::archive::checkTable(*link, QStringLiteral("ZT"), false), expected);
    EXPECT_EQ(archiveColumnNames(QStringLiteral("zt")), (QStringList{"id", "a", "c", "d"})) << "a check alone changes nothing";

    EXPECT_EQ(admin::archive::checkTable(*link, QStringLiteral("ZT"), true), expected);
    // As on SQLite, b is appended after c. The dropped d would still have an entry in
    // pg_attribute, which the name query leaves out.
    EXPECT_EQ(archiveColumnNames(QStringLiteral("zt")), (QStringList{"id", "a", "c", "b"}));
    EXPECT_EQ(dstest::rawRows(archivePath, QStringLiteral("SELECT ID, A, C, B FROM ZT")), QStringLiteral("1:old:kept value:"));
    // The route reads the new column at once.
    EXPECT_EQ(link->query(QStringLiteral("SELECT count(B) FROM %1").arg(link->archived(QStringLiteral("ZT")))).rows.size(), 1u);
    // A is still declared with 20 and C still holds its value, so entries 0 and 2 are told on each
    // later run; the added and the dropped column are not.
    EXPECT_EQ(admin::archive::checkTable(*link, QStringLiteral("ZT"), true),
              (std::vector<StructureChange>{expected[0], expected[2]}));
}

// Besides making the table, the fix has to make it usable on the link that is already open,
// without opening a second one.
TEST_P(ArchiveStructureOnServer, MissingTableIsMadeWithItsKeyAndReachedAtOnce)
{
    makeArchive();
    makeTable(live, QStringLiteral("CREATE TABLE ZM (ID INTEGER PRIMARY KEY, Name VARCHAR(10) NOT NULL)"), QStringLiteral("zm"));
    dstest::rawExec(live, QStringLiteral("INSERT INTO ZM (ID, Name) VALUES (4, 'four')"));
    auto link = openArchive();
    ASSERT_TRUE(link);
    EXPECT_EQ(admin::archive::checkTable(*link, QStringLiteral("ZM"), false),
              (std::vector<StructureChange>{{StructureChange::TableAdded, QStringLiteral("ZM"), {}, {}, {}}}));
    // The table does not exist yet, so to_regclass gives null and the list is empty.
    EXPECT_EQ(archiveColumnNames(QStringLiteral("zm")), QStringList());
    admin::archive::checkTable(*link, QStringLiteral("ZM"), true);
    EXPECT_EQ(archiveColumnNames(QStringLiteral("zm")), (QStringList{"id", "name"}));
    // Counts the indexes marked as primary; a table made with the right columns but no key would
    // give 0.
    EXPECT_EQ(dstest::rawValue(archivePath, QStringLiteral("SELECT count(*) FROM pg_index WHERE indrelid = to_regclass('zm') AND indisprimary"))
                  .toInt(),
              1);
    // Copies the one live row into the new table in a single statement, which works only if the
    // link reaches both sides under the names it hands out. The 1 is the number of rows inserted.
    EXPECT_EQ(link->exec(QStringLiteral("INSERT INTO %1 (ID, Name) SELECT ID, Name FROM %2")
                             .arg(link->archived(QStringLiteral("ZM")), link->live(QStringLiteral("ZM")))),
              1);
    EXPECT_TRUE(admin::archive::checkTable(*link, QStringLiteral("SDInvoice"), false).empty()) << "a fresh archive matches";
}

INSTANTIATE_TEST_SUITE_P(Backends, ArchiveStructure, ::testing::Values(ds::dbkind::SQLite), dstest::backendName);
// This suite queries pg_attribute and pg_index, so it runs on PostgreSQL alone.
INSTANTIATE_TEST_SUITE_P(Backends, ArchiveStructureOnServer, ::testing::Values(ds::dbkind::PostgreSQL), dstest::backendName);

}  // namespace
}  // namespace archivetest
