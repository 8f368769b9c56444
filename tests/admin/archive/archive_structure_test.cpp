// The structure check of one archive table against the live one: what it
// finds, what it changes with fix, and that no column holding data is ever
// dropped.
#include "archive_fixture.h"

#include "admin/archive/archive_structure.h"

using namespace qel;
using admin::archive::StructureChange;

namespace archivetest {
namespace {

class ArchiveStructure : public ArchiveTest {
protected:
    QStringList archiveColumnNames(const QString& table) const
    {
        return dstest::rawColumn(archivePath, QStringLiteral("SELECT name FROM pragma_table_info('%1')").arg(table));
    }
};

TEST_P(ArchiveStructure, EachDifferenceFoundAndMendedWithoutLosingData)
{
    makeArchive();
    dstest::rawExec(live, QStringLiteral("CREATE TABLE ZT (ID INTEGER PRIMARY KEY, A VARCHAR(40), B INTEGER)"));
    dstest::rawExec(archivePath, QStringLiteral("CREATE TABLE ZT (ID INTEGER PRIMARY KEY, A VARCHAR(20), C TEXT, D TEXT)"));
    dstest::rawExec(archivePath, QStringLiteral("CREATE INDEX ZT_D ON ZT (D)"));
    dstest::rawExec(archivePath, QStringLiteral("INSERT INTO ZT (ID, A, C) VALUES (1, 'old', 'kept value')"));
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

    EXPECT_EQ(admin::archive::checkTable(*link, QStringLiteral("ZT"), true), expected);
    EXPECT_EQ(archiveColumnNames(QStringLiteral("ZT")), (QStringList{"ID", "A", "C", "B"}));
    EXPECT_EQ(dstest::rawRows(archivePath, QStringLiteral("SELECT ID, A, C, B FROM ZT")), QStringLiteral("1:old:kept value:"));
    // Mended: only what cannot change without losing data is still told.
    EXPECT_EQ(admin::archive::checkTable(*link, QStringLiteral("ZT"), true),
              (std::vector<StructureChange>{expected[0], expected[2]}));
}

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
    EXPECT_EQ(dstest::rawValue(archivePath, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'ZM'")).toInt(), 0);
    admin::archive::checkTable(*link, QStringLiteral("ZM"), true);
    EXPECT_EQ(archiveColumnNames(QStringLiteral("ZM")), (QStringList{"ID", "Name"}));
    EXPECT_EQ(dstest::rawValue(archivePath, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = 'ZM_Name'")).toInt(), 1);
    EXPECT_TRUE(admin::archive::checkTable(*link, QStringLiteral("ZOnlyArchive"), true).empty());
    EXPECT_TRUE(admin::archive::checkTable(*link, QStringLiteral("SDInvoice"), false).empty()) << "a fresh archive matches";
}

INSTANTIATE_TEST_SUITE_P(Backends, ArchiveStructure, ::testing::Values(ds::dbkind::SQLite), dstest::backendName);

}  // namespace
}  // namespace archivetest
