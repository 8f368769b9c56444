// The data server's archive link: the archive made as a marked copy of the
// live database, and every location that is not this database's archive
// refused before anything is written.
#include "archive_fixture.h"

#include "admin/archive/archive_server.h"
#include "admin/database/pg_backup.h"
#include "support/pg_server.h"

#include <QtCore/QDir>
#include <QtCore/QFile>

using namespace qel;
using ds::archive::Refusal;

namespace archivetest {
namespace {

// Has its own name so that it can be instantiated for SQLite alone: its tests look at the archive
// as a file on disk.
class ArchiveLink : public ArchiveTest {};

}  // namespace

// The archive is a copy of the live database marked as its archive, with no
// user marked logged on; the live database is not marked.
void ArchiveTest::expectMarkedCopy() const
{
    EXPECT_EQ(dstest::rawValue(archivePath, QStringLiteral("SELECT OptValue FROM QELOption WHERE Category = 'Database' AND Name = 'Archive'"))
                  .toString(),
              QStringLiteral("1"));
    // The copy keeps the live database's ID. An archive is tied to its live database by this
    // value; the refusal tests below change it to get OtherDatabase.
    EXPECT_EQ(dstest::rawValue(archivePath, QStringLiteral("SELECT Value FROM QELDBInfo WHERE Name = 'DatabaseID'")),
              dstest::rawValue(live, QStringLiteral("SELECT Value FROM QELDBInfo WHERE Name = 'DatabaseID'")));
    // A user without a Mode1 value counts as logged off, the same as one with an empty text.
    EXPECT_EQ(dstest::rawValue(archivePath, QStringLiteral("SELECT count(*) FROM QELUser WHERE coalesce(Mode1, '') <> ''")).toInt(), 0);
    // One table compared row by row stands for the copied content. Both texts are ordered by ID,
    // so the order of storage cannot make them differ.
    EXPECT_EQ(rowsOf(archivePath, QStringLiteral("SDInvoiceRow")), rowsOf(live, QStringLiteral("SDInvoiceRow")));
    // Counts rows instead of reading the value: on the live side even a mark set to '0' would fail
    // here.
    EXPECT_EQ(dstest::rawValue(live, QStringLiteral("SELECT count(*) FROM QELOption WHERE Category = 'Database' AND Name = 'Archive'")).toInt(),
              0);
}

namespace {

TEST_P(ArchiveLink, MadeArchiveIsMarkedCopyWithoutSessionsOrLeftovers)
{
    makeArchive();
    expectMarkedCopy();
    // No temporary file stays beside the archive.
    EXPECT_EQ(QDir(m_dir.path()).entryList({QStringLiteral("archive.sqlite.part*")}, QDir::Files), QStringList());
}

TEST_P(ArchiveLink, ArchiveIsNeverMadeOverAFile)
{
    {
        // The inner scope closes the file, so its content is on disk before the archive is
        // attempted at the same path.
        QFile f(archivePath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("kept");
    }
    EXPECT_EQ(dstest::errorOf([&] { makeArchive(); }), dserr::BadArgument);
    QFile f(archivePath);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The content is compared because a file that was emptied or replaced would still exist under
    // this name.
    EXPECT_EQ(f.readAll(), QByteArray("kept"));
}

// One location that must be refused: make prepares whatever stands at the path, and refusal is the
// reason that both open and check have to give for it.
struct WrongLocation {
    const char* name;
    Refusal refusal;
    std::function<void(ds::QELConnect& conn, const QString& live, const QString& at)> make;
};

class ArchiveLinkRefusal : public ArchiveTest {
protected:
    static const std::vector<WrongLocation>& cases()
    {
        // Built at the first call and kept for the whole run, so the returned reference stays
        // valid. Each make gets the administrator's connection, the live file and the path to
        // fill, and ignores what it does not need.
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
                 // A proper archive is made first and only its ID is changed. The mark is still
                 // there, so the refusal must come from the ID and be OtherDatabase, not
                 // NotAnArchive.
                 ds::archive::create(c, at);
                 dstest::rawExec(at, QStringLiteral("UPDATE QELDBInfo SET Value = 'another' WHERE Name = 'DatabaseID'"));
             }},
            {"an archive that lost its mark", Refusal::NotAnArchive,
             [](ds::QELConnect& c, const QString&, const QString& at) {
                 ds::archive::create(c, at);
                 // The option row stays and only its value changes, which shows that the value
                 // makes the mark, not the presence of the row. The ID still matches the live
                 // database.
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
        // Gives each case a file of its own, with hyphens for the spaces: "a text file" becomes
        // wrong-a-text-file.sqlite.
        const QString at = path(QStringLiteral("wrong-%1.sqlite").arg(QString::fromLatin1(c.name).replace(QLatin1Char(' '), QLatin1Char('-'))));
        c.make(conn(), live, at);
        // Taken after make and before the first open, as the state that the refusals must keep. A
        // location without a file gives an empty array.
        const QByteArray before = QFile::exists(at) ? [&] { QFile f(at); (void)f.open(QIODevice::ReadOnly); return f.readAll(); }() : QByteArray();
        Refusal why = Refusal::None;
        EXPECT_FALSE(ds::archive::Link::open(conn(), at, &why));
        EXPECT_EQ(why, c.refusal);
        // The check without a link must come to the same verdict as open, and it runs before the
        // file is compared, so it may not write either.
        EXPECT_EQ(ds::archive::check(conn(), at), c.refusal);
        // SQLite can create a missing file when it opens or attaches one, so a refusal alone would
        // not prove that the location was left untouched.
        if (c.refusal == Refusal::NoLocation)
            EXPECT_FALSE(QFile::exists(at)) << "a refused location is never made";
        else {
            QFile f(at);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            // Compares the raw bytes and not the rows, so a changed file header would also be
            // noticed.
            EXPECT_EQ(f.readAll(), before);
        }
    }
    // The session is left without the attachment: the right archive opens after.
    EXPECT_TRUE(makeAndOpen());
}

TEST_P(ArchiveLinkRefusal, OnlyAdministratorsReachTheArchive)
{
    // The administrator makes a valid archive first, so the clerk's attempt below cannot fail
    // merely because there is nothing to open.
    makeArchive();
    addUser(admin, QStringLiteral("clerk"), QStringLiteral("pw"));
    auto clerk = connect(live, QStringLiteral("clerk"), QStringLiteral("pw"));
    Refusal why = Refusal::None;
    // Missing rights raise an error, unlike a wrong location, for which open returns no link and
    // reports a Refusal.
    EXPECT_EQ(dstest::errorOf([&] { ds::archive::Link::open(*clerk->Connection(), archivePath, &why); }), dserr::PermissionDenied);
    // Uses a path where no file exists; at archivePath the existing file would be a reason of its
    // own to fail.
    EXPECT_EQ(dstest::errorOf([&] { ds::archive::create(*clerk->Connection(), path(QStringLiteral("other.sqlite"))); }),
              dserr::PermissionDenied);
    // The rights must be checked before any file is created.
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("other.sqlite"))));
    clerk->Disconnect();
}

class ArchiveLinkBoth : public ArchiveTest {};

TEST_P(ArchiveLinkBoth, OpenLinkReadsBothDatabasesInOneStatement)
{
    auto link = makeAndOpen();
    ASSERT_TRUE(link);
    // Makes the two databases differ in this one row: 9 in the archive, still 2 in the live one.
    // With equal values, a query that read the same table twice would pass unnoticed.
    dstest::rawExec(archivePath, QStringLiteral("UPDATE SDInvoiceRow SET Quantity = 9 WHERE ID = %1").arg(rows1[0]));
    // live() and archived() give the table's name as this statement must write it on either kind
    // of database, so the same join runs on both.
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

// A plain test without a backend parameter, since intoArchive only turns one text into another and
// needs no database.
TEST(ArchiveStatements, CreateStatementsMoveIntoTheArchiveSchema)
{
    // The schema goes in front of the created object's name only, after an IF NOT EXISTS where
    // there is one; case and quotes stay. The table after ON remains bare, because SQLite looks
    // for it in the schema of the index or trigger. Statements that create no table, index or
    // trigger give an empty text.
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

// On a server: the archive database, its login and the route to it.
class ArchiveLinkOnServer : public ArchiveTest {
protected:
    QString liveValue(const QString& sql) const { return dstest::rawValue(live, sql).toString(); }
    QString ownerRole() const { return liveValue(QStringLiteral("SELECT Value FROM QELDBInfo WHERE Name = 'UserRole'")); }
};

TEST_P(ArchiveLinkOnServer, MadeArchiveHasItsOwnLoginAndARouteOnlyTheOwnerUses)
{
    makeArchive();
    expectMarkedCopy();
    // The archive carries none of the live database's route.
    EXPECT_EQ(dstest::rawValue(archivePath, QStringLiteral("SELECT count(*) FROM pg_foreign_server")).toInt(), 0);

    const QString login = admin::archive::archiveLoginName(archiveLocation);
    // Roles belong to the whole cluster, so the archive's login can be looked up from the live
    // database. A missing role would give an empty text and fail as well.
    EXPECT_EQ(liveValue(QStringLiteral("SELECT shobj_description(oid, 'pg_authid') FROM pg_roles WHERE rolname = '%1'").arg(login)),
              QStringLiteral("QEL archive login"));
    // pg_options_to_table turns the server's option array into rows of name and value, from which
    // one option can be picked.
    EXPECT_EQ(liveValue(QStringLiteral("SELECT o.option_value FROM pg_foreign_server f, pg_options_to_table(f.srvoptions) o "
                                       "WHERE f.srvname = 'qel_archive' AND o.option_name = 'dbname'")),
              archiveLocation);
    // The aggregate is ordered by option name, so the expected text does not depend on the order
    // in which the options were stored.
    EXPECT_EQ(liveValue(QStringLiteral("SELECT string_agg(o.option_name || '=' || o.option_value, ',' ORDER BY o.option_name) "
                                       "FROM pg_foreign_server f, pg_options_to_table(f.srvoptions) o WHERE f.srvname = 'qel_archive' "
                                       "AND o.option_name IN ('batch_size', 'use_remote_estimate')")),
              QStringLiteral("batch_size=1000,use_remote_estimate=true"));
    // One mapping, the owner role's, holding the login and a password.
    EXPECT_EQ(liveValue(QStringLiteral("SELECT string_agg(m.usename || ':' || (SELECT string_agg(o.option_name, '+' ORDER BY o.option_name) "
                                       "FROM pg_options_to_table(m.umoptions) o), ',') FROM pg_user_mappings m WHERE m.srvname = 'qel_archive'")),
              ownerRole() + QStringLiteral(":password+user"));
    // The schema of foreign tables is the owner's, and no other role may use it.
    EXPECT_EQ(liveValue(QStringLiteral("SELECT pg_get_userbyid(nspowner) FROM pg_namespace WHERE nspname = 'qel_archive'")), ownerRole());
    // Counts roles that could use the schema without being entitled to. Superusers pass every
    // privilege check, pg_ roles are PostgreSQL's own, and members of the owner role have its
    // rights, so these are left out. The backslash makes the underscore literal; arg() leaves the
    // doubled percent alone, and LIKE reads it like a single one.
    EXPECT_EQ(liveValue(QStringLiteral("SELECT count(*) FROM pg_roles r WHERE r.rolname NOT IN ('%1') AND NOT r.rolsuper AND r.rolname NOT LIKE 'pg\\_%%' "
                                       "AND has_schema_privilege(r.oid, 'qel_archive', 'USAGE') AND NOT pg_has_role(r.oid, '%1', 'MEMBER')")
                            .arg(ownerRole())),
              QStringLiteral("0"));
    // The administrator is no member of the owner role after the work.
    auto link = openArchive();
    // The link is opened and dropped before the membership is read, so the check covers opening as
    // well as making the archive.
    ASSERT_TRUE(link);
    link.reset();
    EXPECT_EQ(liveValue(QStringLiteral("SELECT pg_has_role('admin', '%1', 'MEMBER')").arg(ownerRole())), QStringLiteral("false"));
}

TEST_P(ArchiveLinkOnServer, WrongDatabasesAreRefusedAndTheRouteStaysOnTheArchive)
{
    // The right archive comes first, so a route already exists when the first wrong name is tried.
    makeArchive();
    const QString archive = archiveLocation;
    struct Case {
        const char* name;
        Refusal refusal;
        std::function<void(const QString& at)> make;
    };
    // The lambdas return nothing, as ASSERT_TRUE requires of the function it stands in. The calls
    // they assert on return a text that is empty on success.
    const std::vector<Case> cases = {
        {"nothing there", Refusal::NoLocation, [](const QString&) {}},
        {"the live database copied, unmarked", Refusal::NotAnArchive,
         [&](const QString& at) { ASSERT_TRUE(admin::pgbackup::copyInto(live, {pgtest::cluster().user, QString()}, at).isEmpty()); }},
        {"an archive of another database", Refusal::OtherDatabase,
         [&](const QString& at) {
             ASSERT_TRUE(admin::archive::createOnServer(conn(), {pgtest::cluster().user, QString()}, at).isEmpty());
             dstest::rawExec(pgtest::serverPrefix() + at, QStringLiteral("UPDATE QELDBInfo SET Value = 'another' WHERE Name = 'DatabaseID'"));
         }},
        {"an archive that lost its mark", Refusal::NotAnArchive,
         [&](const QString& at) {
             ASSERT_TRUE(admin::archive::createOnServer(conn(), {pgtest::cluster().user, QString()}, at).isEmpty());
             dstest::rawExec(pgtest::serverPrefix() + at,
                             QStringLiteral("UPDATE QELOption SET OptValue = '0' WHERE Category = 'Database' AND Name = 'Archive'"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString at = pgtest::newDatabaseName(QStringLiteral("wrong"));
        c.make(at);
        // Read after make, so a route moved by making another archive counts as the starting
        // point. From here on, open and check must leave it as it is.
        const QString routed = dstest::rawValue(live, QStringLiteral("SELECT o.option_value FROM pg_foreign_server f, "
                                                                     "pg_options_to_table(f.srvoptions) o WHERE f.srvname = "
                                                                     "'qel_archive' AND o.option_name = 'dbname'"))
                                   .toString();
        Refusal why = Refusal::None;
        EXPECT_FALSE(ds::archive::Link::open(conn(), at, &why));
        EXPECT_EQ(why, c.refusal);
        EXPECT_EQ(ds::archive::check(conn(), at), c.refusal);
        EXPECT_EQ(dstest::rawValue(live, QStringLiteral("SELECT o.option_value FROM pg_foreign_server f, pg_options_to_table(f.srvoptions) o "
                                                        "WHERE f.srvname = 'qel_archive' AND o.option_name = 'dbname'"))
                      .toString(),
                  routed)
            << "a refused database is never routed to";
    }
    // The right archive is routed to again.
    Refusal why = Refusal::None;
    // The cases may have left the route on another database, so this open has to bring it back to
    // the first archive.
    EXPECT_TRUE(ds::archive::Link::open(conn(), archive, &why));
    EXPECT_EQ(ds::archive::check(conn(), archive), Refusal::None);
}

// The route's sessions in the archive get planner costs for keyed lookups
// when the foreign server has no connection options of its own; options an
// administrator set stay.
TEST_P(ArchiveLinkOnServer, RouteGetsPlannerCostsUnlessItHasItsOwnOptions)
{
    makeArchive();
    // Without the option the inner query gives NULL, shown as "(none)", so a missing option cannot
    // be mistaken for an empty one.
    const QString options = QStringLiteral("SELECT coalesce((SELECT o.option_value FROM pg_foreign_server f, pg_options_to_table(f.srvoptions) o "
                                           "WHERE f.srvname = 'qel_archive' AND o.option_name = 'options'), '(none)')");
    // The order matters, because each case starts from the options the one before it left.
    // PostgreSQL accepts SET and DROP only for an option that exists: the second case needs the
    // costs written by the first, and the third drops the administrator's value set by the second.
    const struct {
        const char* name;
        const char* before;   // run on the live database before the link opens
        const char* expected;
    } cases[] = {
        {"as the archive was made", nullptr, "-c random_page_cost=1.1"},
        {"the administrator's own", "ALTER SERVER qel_archive OPTIONS (SET options '-c work_mem=64MB')", "-c work_mem=64MB"},
        {"taken away", "ALTER SERVER qel_archive OPTIONS (DROP options)", "-c random_page_cost=1.1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.before)
            dstest::rawExec(live, QLatin1String(c.before));
        auto link = openArchive();
        ASSERT_TRUE(link);
        // count(*) gives one row whatever the table holds, so this only proves that a session
        // through the route starts with these options and answers.
        EXPECT_EQ(link->query(QStringLiteral("SELECT count(*) FROM qel_archive.sdinvoice")).rows.size(), 1u)
            << "the route works with its options";
        link.reset();
        // Read from the catalog once the link is gone: the options belong to the foreign server
        // and must outlast the link.
        EXPECT_EQ(liveValue(options), QLatin1String(c.expected));
    }
}

// A TEST_P suite runs only for the kinds named here. This one reads PostgreSQL's catalogs, so it
// gets no SQLite run.
INSTANTIATE_TEST_SUITE_P(Backends, ArchiveLinkOnServer, ::testing::Values(ds::dbkind::PostgreSQL), dstest::backendName);
INSTANTIATE_TEST_SUITE_P(Backends, ArchiveLink, ::testing::Values(ds::dbkind::SQLite), dstest::backendName);
DS_ON_BOTH_BACKENDS(ArchiveLinkBoth);
// SQLite only, since the wrong locations are prepared and compared as files; ArchiveLinkOnServer
// has the matching cases for databases on a server.
INSTANTIATE_TEST_SUITE_P(Backends, ArchiveLinkRefusal, ::testing::Values(ds::dbkind::SQLite), dstest::backendName);

}  // namespace
}  // namespace archivetest
