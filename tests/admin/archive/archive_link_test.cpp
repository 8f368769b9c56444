// The data server's archive link: the archive made as a marked copy of the
// live database, and every location that is not this database's archive
// refused before anything is written.
#include "archive_fixture.h"

#include <QtCore/QDir>
#include <QtCore/QFile>

using namespace qel;
using ds::archive::Refusal;

namespace archivetest {
namespace {

class ArchiveLink : public ArchiveTest {};

TEST_P(ArchiveLink, MadeArchiveIsMarkedCopyWithoutSessionsOrLeftovers)
{
    makeArchive();
    EXPECT_EQ(dstest::rawValue(archivePath, QStringLiteral("SELECT OptValue FROM QELOption WHERE Category = 'Database' AND Name = 'Archive'"))
                  .toString(),
              QStringLiteral("1"));
    EXPECT_EQ(dstest::rawValue(archivePath, QStringLiteral("SELECT Value FROM QELDBInfo WHERE Name = 'DatabaseID'")),
              dstest::rawValue(live, QStringLiteral("SELECT Value FROM QELDBInfo WHERE Name = 'DatabaseID'")));
    EXPECT_EQ(dstest::rawValue(archivePath, QStringLiteral("SELECT count(*) FROM QELUser WHERE Mode1 IS NOT NULL")).toInt(), 0);
    EXPECT_EQ(rowsOf(archivePath, QStringLiteral("SDInvoiceRow")), rowsOf(live, QStringLiteral("SDInvoiceRow")));
    // The live database is not marked, and no temporary file stays beside the archive.
    EXPECT_TRUE(dstest::rawValue(live, QStringLiteral("SELECT count(*) FROM QELOption WHERE Category = 'Database' AND Name = 'Archive'"))
                    .toInt() == 0);
    EXPECT_EQ(QDir(m_dir.path()).entryList({QStringLiteral("archive.sqlite.part*")}, QDir::Files), QStringList());
}

TEST_P(ArchiveLink, ArchiveIsNeverMadeOverAFile)
{
    {
        QFile f(archivePath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("kept");
    }
    EXPECT_EQ(dstest::errorOf([&] { makeArchive(); }), dserr::BadArgument);
    QFile f(archivePath);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("kept"));
}

struct WrongLocation {
    const char* name;
    Refusal refusal;
    std::function<void(ds::QELConnect& conn, const QString& live, const QString& at)> make;
};

class ArchiveLinkRefusal : public ArchiveTest {
protected:
    static const std::vector<WrongLocation>& cases()
    {
        static const std::vector<WrongLocation> all = {
            {"nothing there", Refusal::NoLocation, [](ds::QELConnect&, const QString&, const QString&) {}},
            {"a text file", Refusal::NotAnArchive,
             [](ds::QELConnect&, const QString&, const QString& at) {
                 QFile f(at);
                 (void)f.open(QIODevice::WriteOnly);
                 f.write("no database at all\n");
             }},
            {"the live database copied, unmarked", Refusal::NotAnArchive,
             [](ds::QELConnect&, const QString& live, const QString& at) { QFile::copy(live, at); }},
            {"an archive of another database", Refusal::OtherDatabase,
             [](ds::QELConnect& c, const QString&, const QString& at) {
                 ds::archive::create(c, at);
                 dstest::rawExec(at, QStringLiteral("UPDATE QELDBInfo SET Value = 'another' WHERE Name = 'DatabaseID'"));
             }},
            {"an archive that lost its mark", Refusal::NotAnArchive,
             [](ds::QELConnect& c, const QString&, const QString& at) {
                 ds::archive::create(c, at);
                 dstest::rawExec(at, QStringLiteral("UPDATE QELOption SET OptValue = '0' WHERE Category = 'Database' AND Name = 'Archive'"));
             }},
        };
        return all;
    }
};

TEST_P(ArchiveLinkRefusal, WrongLocationsAreRefusedAndLeftAsTheyWere)
{
    for (const WrongLocation& c : cases()) {
        SCOPED_TRACE(c.name);
        const QString at = path(QStringLiteral("wrong-%1.sqlite").arg(QString::fromLatin1(c.name).replace(QLatin1Char(' '), QLatin1Char('-'))));
        c.make(conn(), live, at);
        const QByteArray before = QFile::exists(at) ? [&] { QFile f(at); (void)f.open(QIODevice::ReadOnly); return f.readAll(); }() : QByteArray();
        Refusal why = Refusal::None;
        EXPECT_FALSE(ds::archive::Link::open(conn(), at, &why));
        EXPECT_EQ(why, c.refusal);
        EXPECT_EQ(ds::archive::check(conn(), at), c.refusal);
        if (c.refusal == Refusal::NoLocation)
            EXPECT_FALSE(QFile::exists(at)) << "a refused location is never made";
        else {
            QFile f(at);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), before);
        }
    }
    // The session is left without the attachment: the right archive opens after.
    EXPECT_TRUE(makeAndOpen());
}

TEST_P(ArchiveLinkRefusal, OnlyAdministratorsReachTheArchive)
{
    makeArchive();
    addUser(admin, QStringLiteral("clerk"), QStringLiteral("pw"));
    auto clerk = connect(live, QStringLiteral("clerk"), QStringLiteral("pw"));
    Refusal why = Refusal::None;
    EXPECT_EQ(dstest::errorOf([&] { ds::archive::Link::open(*clerk->Connection(), archivePath, &why); }), dserr::PermissionDenied);
    EXPECT_EQ(dstest::errorOf([&] { ds::archive::create(*clerk->Connection(), path(QStringLiteral("other.sqlite"))); }),
              dserr::PermissionDenied);
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("other.sqlite"))));
    clerk->Disconnect();
}

TEST_P(ArchiveLink, OpenLinkReadsBothDatabasesInOneStatement)
{
    auto link = makeAndOpen();
    ASSERT_TRUE(link);
    dstest::rawExec(archivePath, QStringLiteral("UPDATE SDInvoiceRow SET Quantity = 9 WHERE ID = %1").arg(rows1[0]));
    const ds::ResultSet rs = link->query(QStringLiteral("SELECT L.Quantity, A.Quantity FROM %1 L JOIN %2 A ON A.ID = L.ID WHERE L.ID = ?")
                                             .arg(link->live(QStringLiteral("SDInvoiceRow")), link->archived(QStringLiteral("SDInvoiceRow"))),
                                         {QVariant(rows1[0])});
    ASSERT_EQ(rs.rows.size(), 1u);
    EXPECT_EQ(rs.rows[0][0].toDouble(), 2.0);
    EXPECT_EQ(rs.rows[0][1].toDouble(), 9.0);
    link.reset();
    // Detached with the link: the name is free again.
    EXPECT_TRUE(openArchive());
}

TEST(ArchiveStatements, CreateStatementsMoveIntoTheArchiveSchema)
{
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"CREATE TABLE \"T\" (ID INTEGER)", "CREATE TABLE \"qel_archive\".\"T\" (ID INTEGER)"},
        {"create unique index if not exists ix on T (A)", "create unique index if not exists \"qel_archive\".ix on T (A)"},
        {"CREATE TRIGGER \"qel_ref_T\" BEFORE DELETE ON \"T\" BEGIN SELECT 1; END",
         "CREATE TRIGGER \"qel_archive\".\"qel_ref_T\" BEFORE DELETE ON \"T\" BEGIN SELECT 1; END"},
        {"CREATE VIEW V AS SELECT 1", ""},
        {"DROP TABLE T", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ds::archive::intoArchive(QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.in;
}

INSTANTIATE_TEST_SUITE_P(Backends, ArchiveLink, ::testing::Values(ds::dbkind::SQLite), dstest::backendName);
INSTANTIATE_TEST_SUITE_P(Backends, ArchiveLinkRefusal, ::testing::Values(ds::dbkind::SQLite), dstest::backendName);

}  // namespace
}  // namespace archivetest
