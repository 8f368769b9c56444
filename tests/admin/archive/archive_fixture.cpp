/*
 * Gives each archive test a small live database with known rows, a place for its archive, and the
 * means to compare the two. SetUp copies a database that is made once per schema, connects as the
 * administrator and writes the sample records; the archive itself is made later, by makeArchive,
 * which has to run before openArchive. On SQLite both are files, on the server both are databases
 * of the same cluster, so archiveLocation is what the archive code takes and archivePath what the
 * raw readers take. Those readers use connections of their own and so see committed rows, not the
 * pending ones of an open link.
 */
#include "archive_fixture.h"

#include "admin/archive/archive_plan.h"
#include "admin/archive/archive_server.h"
#include "admin/archive/archive_sync.h"
#include "support/pg_server.h"
#include "components/dataserver/core/schema.h"
#include "support/made_once.h"
#include "support/test_support.h"

#include <QtCore/QSet>

namespace archivetest {

using namespace qel;

namespace {

// The key comes from the content of the schema file, so an edited schema leads to a newly made
// database instead of a stale copy. The static keeps it for the life of the process: the file is
// read once, not for each test.
QString schemaKey()
{
    static const QString key =
        qeltest::buildKey(qeltest::readAll(qeltest::dataDir() + QStringLiteral("/schema/qel-schema.txt")));
    return key;
}

// Dates are stored as days counted from 30 December 1899: 1 January 1900 is 2, and 10 January 2026
// is 46032.
double day(int y, int m, int d)
{
    return double(QDate(1899, 12, 30).daysTo(QDate(y, m, d)));
}

}  // namespace

void ArchiveTest::SetUp()
{
    DataServerTest::SetUp();
    // A fatal failure or a skip in the base SetUp leaves that function alone, so it has to be
    // asked for here before anything is built on it.
    if (IsSkipped() || HasFatalFailure())
        return;
    if (onServer()) {
        makeServerLogin(QStringLiteral("Admin"), QStringLiteral("secret"));
        // Sixteen characters of the key keep the name at 32 at most, well below the 63 bytes at
        // which PostgreSQL cuts identifiers.
        const QString copy = pgtest::copyOfMadeOnce(
            QStringLiteral("qeltmpl_archive_") + schemaKey().left(16), QStringLiteral("live"),
            [this] {
                // createDatabase checks each step without stopping: a failed
                // one leaves nothing to keep.
                const QString fresh = createDatabase(QStringLiteral("made"));
                // What follows the last backslash is the bare database name; the server prefix is
                // put back in front of the copy's name below. Without a backslash the index is -1
                // + 1 = 0 and the whole text stays.
                return HasFailure() ? QString() : fresh.mid(fresh.lastIndexOf(QLatin1Char('\\')) + 1);
            },
            {QStringLiteral("Admin")});
        live = pgtest::serverPrefix() + copy;
        // postgres_fdw, made once by a superuser for the owner role.
        const QString owner = dstest::rawValue(live, QStringLiteral("SELECT Value FROM QELDBInfo WHERE Name = 'UserRole'")).toString();
        auto super = pgtest::superuser(copy);
        // As a database the suite made: its owner role owns it.
        super->exec(QStringLiteral("ALTER DATABASE %1 OWNER TO %2").arg(super->escapeIdentifier(copy), super->escapeIdentifier(owner)), {});
        super->exec(QStringLiteral("CREATE EXTENSION IF NOT EXISTS postgres_fdw"), {});
        // USAGE on the wrapper lets the owner role define foreign servers with it without being a
        // superuser.
        super->exec(QStringLiteral("GRANT USAGE ON FOREIGN DATA WRAPPER postgres_fdw TO ") + super->escapeIdentifier(owner), {});
        // This picks a name and creates nothing, so a test can still copy the live database at a
        // moment of its choice.
        archiveLocation = pgtest::newDatabaseName(QStringLiteral("archive"));
        archivePath = pgtest::serverPrefix() + archiveLocation;
    } else {
        QString why;
        const QString made = qeltest::madeOnce(
            QStringLiteral(QEL_ARCHIVE_MADE_ONCE_DIR), QStringLiteral("archive-") + schemaKey() + QStringLiteral(".sqlite"),
            QStringLiteral("archive-*"), QString(),
            [this] {
                const QString fresh = createDatabase(QStringLiteral("made.sqlite"));
                return HasFailure() ? QString() : fresh;
            },
            &why);
        live = path(QStringLiteral("live.sqlite"));
        // The reason is replaced only if there is a file to copy; otherwise the one from making it
        // survives for the assertion. The assertion leaves SetUp with no administrator connected,
        // which TearDown allows for.
        if (!made.isEmpty())
            why = qeltest::copyMadeOnce(made, live);
        ASSERT_TRUE(why.isEmpty()) << why.toStdString();
        archivePath = path(QStringLiteral("archive.sqlite"));
        archiveLocation = archivePath;
    }
    admin = connect(live, QStringLiteral("Admin"), QStringLiteral("secret"));
    if (onServer()) {
        // The copy's logins were made again for this test: the server's
        // rights are brought in step (the administrator's own grants), as the
        // repair does, so that he works as himself once the link ends.
        conn().RunFunction(QStringLiteral("RepairDatabase"), admin->NewParams());
    }

    // The order matters: the invoices need the company's ID and the rows need the invoices' IDs.
    // An insert that failed gives 0 here and has already marked the test as failed.
    customer = insert(QStringLiteral("GRCompany"), {{"Code", Variant(QStringLiteral("C1"))},
                                                    {"Name", Variant(QStringLiteral("Customer one"))}});
    invoice1 = insert(QStringLiteral("SDInvoice"), {{"DocNo", Variant(QStringLiteral("1"))},
                                                    {"DocDate", Variant::fromDate(day(2026, 1, 10))},
                                                    {"IDPartner", Variant::fromLong(customer)},
                                                    {"Comments", Variant(QStringLiteral("first"))}});
    invoice2 = insert(QStringLiteral("SDInvoice"), {{"DocNo", Variant(QStringLiteral("2"))},
                                                    {"DocDate", Variant::fromDate(day(2026, 2, 3))},
                                                    {"IDPartner", Variant::fromLong(customer)}});
    rows1[0] = insert(QStringLiteral("SDInvoiceRow"), {{"IDSDInvoice", Variant::fromLong(invoice1)},
                                                       {"Quantity", Variant(2.0)}});
    rows1[1] = insert(QStringLiteral("SDInvoiceRow"), {{"IDSDInvoice", Variant::fromLong(invoice1)},
                                                       {"Quantity", Variant(5.0)}});
    insert(QStringLiteral("SDInvoiceRow"), {{"IDSDInvoice", Variant::fromLong(invoice2)}, {"Quantity", Variant(1.0)}});
    dstest::rawExec(live, QStringLiteral("INSERT INTO GDocRel (IDPrevDoc, IDNextDoc) VALUES (%1, %2)").arg(invoice1).arg(invoice2));
    // The raw insert returns no ID, so it is read back as the highest one; that holds because
    // nothing else writes to this test's database.
    relation = dstest::rawValue(live, QStringLiteral("SELECT max(ID) FROM GDocRel")).toInt();
    dstest::rawExec(live, QStringLiteral("INSERT INTO QELLog (Action, QELType, RecID, Description) VALUES (8, 'SDInvoice', %1, 'made')")
                              .arg(invoice1));
    conn().WriteOption(0, QStringLiteral("Sales"), QStringLiteral("Terms"), Variant(QStringLiteral("14 days")));
}

void ArchiveTest::TearDown()
{
    // The pointer is null when SetUp stopped early. The session ends before the base class clears
    // up what it ran on.
    if (admin)
        admin->Disconnect();
    admin.reset();
    DataServerTest::TearDown();
}

// An Error becomes a non-fatal failure and the result 0, so the calling test runs on and its later
// checks may fail as a consequence.
int32_t ArchiveTest::insert(const QString& type, std::initializer_list<std::pair<const char*, Variant>> values)
{
    QStringList fields;
    std::vector<Variant> vs;
    for (const auto& [name, value] : values) {
        fields << QLatin1String(name);
        vs.push_back(value);
    }
    try {
        return conn().insertRow(type, fields, vs);
    } catch (const Error& e) {
        ADD_FAILURE() << "insert into " << type.toStdString() << ": " << e.description().toStdString();
        return 0;
    }
}

// The result is SQL text to be pasted into a statement without further quotes: timestamp
// '2026-01-07' on the server, a plain day number on SQLite.
QString ArchiveTest::dayLiteral(const QDate& day) const
{
    if (onServer())
        return QStringLiteral("timestamp '%1'").arg(day.toString(Qt::ISODate));
    return QString::number(admin::archive::dayNumber(day));
}

void ArchiveTest::makeArchive()
{
    if (!onServer()) {
        ds::archive::create(conn(), archiveLocation);
        return;
    }
    // An empty text means success. The assertion ends only this method, so a caller that must not
    // go on has to check for the failure itself.
    const QString why = admin::archive::createOnServer(conn(), {pgtest::cluster().user, QString()}, archiveLocation);
    ASSERT_TRUE(why.isEmpty()) << why.toStdString();
}

std::unique_ptr<ds::archive::Link> ArchiveTest::makeAndOpen()
{
    makeArchive();
    return openArchive();
}

// A refusal is recorded as a non-fatal failure with its code and returns null, so callers test the
// link before they use it. The link is opened on the fixture's own server connection.
std::unique_ptr<ds::archive::Link> ArchiveTest::openArchive()
{
    ds::archive::Refusal why = ds::archive::Refusal::None;
    auto link = ds::archive::Link::open(conn(), archiveLocation, &why);
    EXPECT_TRUE(link) << "refused: " << int(why);
    return link;
}

// Sorting by ID makes the texts of two databases comparable whatever order their rows were written
// in.
QString ArchiveTest::rowsOf(const QString& file, const QString& table) const
{
    return dstest::rawRows(file, QStringLiteral("SELECT * FROM %1 ORDER BY ID").arg(table), QStringLiteral("|"));
}

QString ArchiveTest::contentOf(const QString& file) const
{
    // One connection for every table: a whole database is read many times.
    auto raw = dstest::rawConnection(file);
    QString out;
    for (const admin::archive::TablePlan& t : admin::archive::planFor(*ds::Schema::builtIn()).tables) {
        // Tables the plan skips are left out, so equal contents say nothing about those.
        if (t.mode == admin::archive::SyncMode::Skip)
            continue;
        out += t.table + QStringLiteral(": ");
        for (const auto& row : raw->query(QStringLiteral("SELECT * FROM %1 ORDER BY ID").arg(t.table)).rows) {
            // Null gets a mark of its own, so that a null and an empty text count as a difference.
            for (const QVariant& v : row)
                out += (v.isNull() ? QStringLiteral("<null>") : v.toString()) + QLatin1Char('|');
            out += QLatin1Char('\n');
        }
    }
    return out;
}

QStringList ArchiveTest::missingFromArchive(const QString& table) const
{
    return missingFromArchive(QStringList{table}).value(table);
}

// Compares IDs only, and in one direction: with 1, 2, 3 live and 1, 3, 9 archived the result is
// "2", and the extra 9 goes unreported. Changed values in a row that both hold are not noticed
// either.
QHash<QString, QStringList> ArchiveTest::missingFromArchive(const QStringList& tables) const
{
    // Each database read on its own connection: the same on both kinds.
    auto liveRaw = dstest::rawConnection(live);
    auto archiveRaw = dstest::rawConnection(archivePath);
    QHash<QString, QStringList> out;
    for (const QString& table : tables) {
        const QString ids = QStringLiteral("SELECT ID FROM %1 ORDER BY ID").arg(table);
        QSet<qint64> archived;
        for (const auto& row : archiveRaw->query(ids).rows)
            archived.insert(row[0].toLongLong());
        QStringList missing;
        for (const auto& row : liveRaw->query(ids).rows)
            if (!archived.contains(row[0].toLongLong()))
                missing << row[0].toString();
        // A table that lacks nothing gets no entry, so an empty hash means nothing is missing; the
        // overload for a single table turns the absent entry into an empty list.
        if (!missing.isEmpty())
            out.insert(table, missing);
    }
    return out;
}

}  // namespace archivetest
