// Connecting: a new database made by the three procedures with its creator
// as administrator, the answers to wrong users, passwords and databases, the
// out-of-date structure and its upgrade, the database lock, session marks.
#include "ds_fixture.h"

#include "components/dataserver/backends/backends.h"
#include "components/dataserver/cache/record_cache.h"
#include "components/dataserver/core/schema.h"
#include "components/dataserver/core/session.h"
#include "components/dataserver/access/users.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlQuery>

#include <functional>
#include <vector>

using namespace qel;
using namespace qel::ds;
using dstest::errorOf;
using dstest::rawExec;
using dstest::rawValue;

// Tests of logging on share this fixture: each makes its own database, changes it where needed
// through a raw connection that goes past the server, then logs on and compares the error number
// with the one expected. An older database is imitated from a current one: the test takes away
// what the later version added, writes the old number to StructureVersion and lets
// upgradeAsAdministrator bring it back. The tests run against a database file and a database
// server, and onServer() picks the expectation where the two differ.
class DsLogon : public dstest::DataServerTest {
protected:
    // An older structure: the administrator's logon says so, and the create
    // procedure upgrades it.
    void upgradeAsAdministrator(const QString& db)
    {
        // The server object is made here and not by connect(), because the logon below throws and
        // the same object is still needed afterwards to run the upgrade.
        auto server = QELServ::create();
        // Connect reports the old structure by throwing but leaves the administrator logged on.
        // The create flag is false, so it is the administrator's rights that let the procedure
        // below run.
        EXPECT_EQ(errorOf([&] { server->Connect(db, QStringLiteral("Admin"), QStringLiteral("secret"), false, kind()); }),
                  dserr::StructureOutOfDate);
        EXPECT_EQ(server->RunProcedure(ds::serverproc::CreateQELDatabase, server->NewParams()).toText(),
                  QStringLiteral("OK"));
        // Closed before the caller looks at the result with raw statements, so that what they read
        // is what the upgrade left in the database.
        server->Disconnect();
    }
};
DS_ON_BOTH_BACKENDS(DsLogon);

// Checks a new database from both sides: the user row as it is stored, read raw, and then what the
// creator can do once logged on. One row in QELUser shows that making the database added no
// standard user beside the creator.
TEST_P(DsLogon, CreatorBecomesAdministratorAndNoOtherUserExists)
{
    const QString db = createDatabase(QStringLiteral("new.qeldb"), QStringLiteral("Maria"), QStringLiteral("pw1"));
    EXPECT_EQ(rawValue(db, QStringLiteral("SELECT COUNT(*) FROM QELUser")).toInt(), 1);
    EXPECT_EQ(rawValue(db, QStringLiteral("SELECT Name FROM QELUser")).toString(), QStringLiteral("Maria"));
    // The password is stored salted and hashed, never as typed; on a
    // database server the server keeps it (its login), the row nothing.
    const QString hash = rawValue(db, QStringLiteral("SELECT PasswordHash FROM QELUser")).toString();
    // Where the server's own login holds the password the column must be empty. In a file the
    // prefix $argon2id$ marks an encoded Argon2id hash, which carries its salt and parameters in
    // the same text.
    if (onServer())
        EXPECT_TRUE(hash.isEmpty());
    else
        EXPECT_TRUE(hash.startsWith(QLatin1String("$argon2id$")));
    EXPECT_FALSE(hash.contains(QLatin1String("pw1")));

    auto server = connect(db, QStringLiteral("maria"), QStringLiteral("pw1"));   // names without regard to case
    auto c = server->Connection();
    ASSERT_TRUE(c);
    EXPECT_NE(c->UserID(), 0);
    EXPECT_EQ(c->DBKind(), kind());
    EXPECT_EQ(c->GetProp(connprop::Location).toText(), db);
    // Functions() gives a general object; the cast reaches the user functions, which take their
    // arguments by name in a parameter set and are called by name through Execute.
    auto users = std::dynamic_pointer_cast<QELUserAdmin>(c->Functions());
    auto p = server->NewParams();
    p->setItem(QStringLiteral("UserName"), Variant(QStringLiteral("Maria")));
    EXPECT_TRUE(users->Execute(QStringLiteral("IsAdmin"), p).toBool());
    // The logon was typed as "maria", yet the name given back is "Maria": the session takes the
    // stored spelling, not the one typed.
    EXPECT_EQ(users->Name(), QStringLiteral("Maria"));
    // Nobody else gets in, with or without a password.
    for (const char* name : {"Admin", "admin", "sa", ""})
        EXPECT_EQ(errorOf([&] { connect(db, QLatin1String(name), QString()); }), dserr::BadDatabaseUserOrPassword);
}

// Every refused logon must look alike, in error number and in text, so that the answer does not
// tell whether the name exists, the user is disabled or the password is wrong.
TEST_P(DsLogon, WrongPasswordUnknownAndDisabledUsersGetTheSameAnswer)
{
    const QString db = createDatabase();
    {
        // The administrator's work is kept in a block of its own, so this server variable is gone
        // before the refused logons begin.
        auto admin = connect(db, QStringLiteral("Admin"), QStringLiteral("secret"));
        addUser(admin, QStringLiteral("Olev"), QStringLiteral("right"));
        addUser(admin, QStringLiteral("Gone"), QStringLiteral("right"));
        auto users = std::dynamic_pointer_cast<QELUserAdmin>(admin->Connection()->Functions());
        auto p = admin->NewParams();
        p->setItem(QStringLiteral("UserName"), Variant(QStringLiteral("Gone")));
        // Disable and IsEnabled share one parameter set, as both need just the user's name. The
        // check right after makes sure that "Gone" is refused below for being disabled.
        users->Execute(QStringLiteral("Disable"), p);
        EXPECT_FALSE(users->Execute(QStringLiteral("IsEnabled"), p).toBool());
    }
    // Olev must get in with the right password first; otherwise his refusals below could come from
    // a user who was never set up properly.
    EXPECT_NO_THROW(connect(db, QStringLiteral("Olev"), QStringLiteral("right")));
    struct Case {
        const char* user;
        const char* password;
    };
    // Case counts in a password though not in a user name: "RIGHT" is refused where "right" is
    // accepted. "Gone" gives the right password and is refused for being disabled, and the last
    // case has a password but no name.
    const Case refused[] = {{"Olev", "wrong"}, {"Olev", "RIGHT"}, {"Olev", ""}, {"Nobody", "right"},
                            {"Gone", "right"}, {"", "right"}};
    QString firstDescription;
    for (const Case& c : refused) {
        try {
            connect(db, QLatin1String(c.user), QLatin1String(c.password));
            ADD_FAILURE() << c.user << "/" << c.password << " got in";
        } catch (const Error& e) {
            EXPECT_EQ(e.number(), dserr::BadDatabaseUserOrPassword) << c.user;
            // The first refusal sets the text that the later ones are compared with, so the test
            // depends on no particular wording. The first case, Olev with "wrong", is therefore
            // the measure for the unknown and the disabled user.
            if (firstDescription.isEmpty())
                firstDescription = e.description();
            EXPECT_EQ(e.description(), firstDescription) << "the answer tells " << c.user << " apart";
        }
    }
}

// A user changes his own password only by giving the current one; an
// administrator sets another user's without it.
TEST_P(DsLogon, OwnPasswordChangeNeedsTheCurrentPassword)
{
    const QString db = createDatabase();
    {
        auto admin = connect(db, QStringLiteral("Admin"), QStringLiteral("secret"));
        addUser(admin, QStringLiteral("Olev"), QStringLiteral("right"));
    }
    auto olev = connect(db, QStringLiteral("Olev"), QStringLiteral("right"));
    auto users = std::dynamic_pointer_cast<QELUserAdmin>(olev->Connection()->Functions());
    struct Case {
        const char* current;   // nullptr: not given
        bool changed;
    };
    // The order matters, as all cases run in one session against the same user: "right" comes last
    // because it succeeds and makes "next" the current password. A case placed after it would be
    // judged against "next".
    const Case cases[] = {{nullptr, false}, {"", false}, {"wrong", false}, {"RIGHT", false}, {"right", true}};
    for (const Case& c : cases) {
        // A new parameter set for each try: a refused call writes its reason into the item Error,
        // and a set used again would carry that text, and the old password given, into the next
        // case.
        auto p = olev->NewParams();
        p->setItem(QStringLiteral("Password"), Variant(QStringLiteral("next")));
        if (c.current)
            p->setItem(QStringLiteral("OldPassword"), Variant(QLatin1String(c.current)));
        EXPECT_EQ(users->Execute(QStringLiteral("ChangePassword"), p).toBool(), c.changed)
            << (c.current ? c.current : "(none)");
        // A refused change is no exception: the function returns false and the reason is in the
        // parameters, so a caller has to look at both.
        if (!c.changed) {
            EXPECT_FALSE(p->text(QStringLiteral("Error")).isEmpty());
        }
    }
    // Both directions are checked: the new password works and the old one has stopped working. A
    // change that merely added a second valid password would fail the next line.
    EXPECT_NO_THROW(connect(db, QStringLiteral("Olev"), QStringLiteral("next")));
    EXPECT_EQ(errorOf([&] { connect(db, QStringLiteral("Olev"), QStringLiteral("right")); }),
              dserr::BadDatabaseUserOrPassword);
    {
        auto admin = connect(db, QStringLiteral("Admin"), QStringLiteral("secret"));
        // Olev's session is still open here. Unlike his own calls, this one names the user in
        // UserName and gives no OldPassword; the administrator's rights stand in for it.
        auto adminUsers = std::dynamic_pointer_cast<QELUserAdmin>(admin->Connection()->Functions());
        auto p = admin->NewParams();
        p->setItem(QStringLiteral("UserName"), Variant(QStringLiteral("Olev")));
        p->setItem(QStringLiteral("Password"), Variant(QStringLiteral("reset")));
        EXPECT_TRUE(adminUsers->Execute(QStringLiteral("ChangePassword"), p).toBool())
            << p->text(QStringLiteral("Error")).toStdString();
    }
    EXPECT_NO_THROW(connect(db, QStringLiteral("Olev"), QStringLiteral("reset")));
}

// A database file that cannot be opened: the logon's message names the
// file and says why, with SQLite's own reason and code where SQLite gave one.
class DsOpenFailure : public dstest::DataServerTest {};
// The reasons tested are those of database files and of SQLite, so this suite is given the single
// backend value 1 and not both backends as DsLogon is.
INSTANTIATE_TEST_SUITE_P(Backends, DsOpenFailure, ::testing::Values(1), dstest::backendName);

// Damages a copy of a good database in several ways and checks the logon's message for each. The
// bytes are read once from a whole database, so the cut copies begin with a genuine SQLite header
// and fail for what is missing behind it.
TEST_P(DsOpenFailure, TheMessageSaysWhy)
{
    const QString whole = createDatabase(QStringLiteral("whole.sqlite"));
    QFile wholeFile(whole);
    ASSERT_TRUE(wholeFile.open(QIODevice::ReadOnly));
    const QByteArray pages = wholeFile.readAll();
    // Guards the cuts below: with more than 8192 bytes, both the first 4096 and the first half are
    // shorter than the whole. A smaller file could make a cut that removes nothing or next to
    // nothing.
    ASSERT_GT(pages.size(), 8192);
    // The file object ends with the lambda, which flushes and closes it, so the content is on disk
    // before the logon opens it. An ASSERT in here leaves the lambda and not the test, though the
    // failure is still recorded.
    auto write = [](const QString& file, const QByteArray& content) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    };
    struct Case {
        const char* name;
        std::function<void(const QString&)> make;
        int32_t number;
        const char* why;
    };
    // The first three never get as far as SQLite's own complaint and have a reason in words. In
    // the two cut files the header counts more pages than are there, and SQLite answers with 11,
    // its code for a malformed database.
    const std::vector<Case> cases = {
        {"missing", [](const QString&) {}, dserr::OpenFailed, "(no such file)"},
        {"empty", [&](const QString& f) { write(f, QByteArray()); }, dserr::OpenFailed, "(the file is empty)"},
        {"folder", [](const QString& f) { QDir().mkpath(f); }, dserr::OpenFailed, "(a folder)"},
        {"first page", [&](const QString& f) { write(f, pages.left(4096)); }, dserr::OpenFailed, "SQLite 11"},
        {"half", [&](const QString& f) { write(f, pages.left(pages.size() / 2)); }, dserr::OpenFailed, "SQLite 11"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a file named after it, so one case's damage cannot reach the next, and
        // the full path is at hand for the check that the message names it.
        const QString db = path(QLatin1String(c.name) + QStringLiteral(".sqlite"));
        c.make(db);
        try {
            connect(db, QStringLiteral("Admin"), QStringLiteral("secret"));
            ADD_FAILURE() << "opened";
        } catch (const Error& e) {
            EXPECT_EQ(e.number(), c.number);
            EXPECT_TRUE(e.description().contains(db)) << e.description().toStdString();
            EXPECT_TRUE(e.description().contains(QLatin1String(c.why))) << e.description().toStdString();
        }
    }
}

// Separates a database that is not there from one that is there but not ours. The first gives
// OpenFailed; the second gives the same answer as a wrong password, whether it is a text file or a
// real database with other tables.
TEST_P(DsLogon, MissingFilesAndForeignFiles)
{
    // A database server tells a missing database only to a login it knows.
    if (onServer())
        makeServerLogin(QStringLiteral("a"), QStringLiteral("b"));
    const QString missing = databaseFor(QStringLiteral("missing.qeldb"));
    EXPECT_EQ(errorOf([&] { connect(missing, QStringLiteral("a"), QStringLiteral("b")); }), dserr::OpenFailed);
    EXPECT_FALSE(dstest::databaseExists(missing));   // nothing made without the create flag

    if (!onServer()) {
        const QString text = path(QStringLiteral("notes.txt"));
        {
            // The block closes the file, so the text has been written out before the logon tries
            // to read it.
            QFile f(text);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("This is not a database, just some text that is long enough to be read as a header.\n");
        }
        EXPECT_EQ(errorOf([&] { connect(text, QStringLiteral("a"), QStringLiteral("b")); }),
                  dserr::BadDatabaseUserOrPassword);
    }

    const QString foreign = databaseFor(QStringLiteral("foreign.db"));
    // A sound database with one table of its own and none of ours: it opens without trouble, so
    // the refusal must come from what it holds.
    dstest::makeEmptyDatabase(foreign);
    rawExec(foreign, QStringLiteral("CREATE TABLE Things (ID INTEGER PRIMARY KEY, Name TEXT)"));
    EXPECT_EQ(errorOf([&] { connect(foreign, QStringLiteral("a"), QStringLiteral("b")); }),
              dserr::BadDatabaseUserOrPassword);
    // The create flag does not turn someone else's database into ours.
    auto server = QELServ::create();
    EXPECT_EQ(errorOf([&] { server->Connect(foreign, QStringLiteral("a"), QStringLiteral("b"), true, kind()); }),
              dserr::BadDatabaseUserOrPassword);
    // The count must still be 1, the table Things, or the refused logon has left tables behind. In
    // SQLite an INTEGER PRIMARY KEY is the row id and has no index of its own, so sqlite_master
    // has one entry; the server's query counts tables and leaves out the index behind the key.
    EXPECT_EQ(rawValue(foreign, onServer() ? QStringLiteral("SELECT COUNT(*) FROM information_schema.tables "
                                                            "WHERE table_schema = current_schema()")
                                           : QStringLiteral("SELECT COUNT(*) FROM sqlite_master"))
                  .toInt(),
              1);
}

// An ordinary user, even with a good logon, may run none of the structure procedures. The second
// half checks which error comes first when there is no connection at all.
TEST_P(DsLogon, CreateProceduresNeedTheCreateFlagOrAnAdministrator)
{
    const QString db = createDatabase();
    auto admin = connect(db, QStringLiteral("Admin"), QStringLiteral("secret"));
    addUser(admin, QStringLiteral("clerk"), QStringLiteral("pw"));
    admin->Disconnect();
    auto clerk = connect(db, QStringLiteral("clerk"), QStringLiteral("pw"));
    // The names come from the list the server code itself keeps, so a procedure added there is
    // tested here without a change.
    for (QLatin1String proc : ds::serverproc::StructureProcedures)
        EXPECT_EQ(errorOf([&] { clerk->RunProcedure(proc, clerk->NewParams()); }),
                  dserr::PermissionDenied)
            << proc.data();
    // Without a connection there is nothing to create.
    auto none = QELServ::create();
    EXPECT_EQ(errorOf([&] { none->RunProcedure(ds::serverproc::CreateQELDatabase, none->NewParams()); }),
              dserr::NotConnected);
    // With no connection a known procedure gives NotConnected but an unknown name gives
    // UnknownOperation, so the name is judged before the connection.
    EXPECT_EQ(errorOf([&] { none->RunProcedure(QStringLiteral("NoSuchThing"), none->NewParams()); }),
              dserr::UnknownOperation);
}

// Follows the upgrade step by step where the later tests use the helper: the logon that throws but
// stays, then the database procedure, then the system procedure, and last a look at the tables and
// the users.
TEST_P(DsLogon, OlderStructureStaysOpenAndIsUpgradedByAnAdministrator)
{
    const QString db = createDatabase();
    // An older database: version 0 and a column that a later version added.
    rawExec(db, QStringLiteral("UPDATE QELDBInfo SET Value = '0' WHERE Name = 'StructureVersion'"));
    // The version number alone would let an upgrade pass that just writes a new number; the
    // dropped column gives it something real to put back.
    rawExec(db, QStringLiteral("ALTER TABLE QELForms DROP COLUMN Name_FIN"));

    auto server = QELServ::create();
    EXPECT_EQ(errorOf([&] { server->Connect(db, QStringLiteral("Admin"), QStringLiteral("secret"), false, kind()); }),
              dserr::StructureOutOfDate);
    // An ASSERT and not an EXPECT, because the next line uses the connection and would crash on a
    // null one.
    ASSERT_TRUE(server->Connection());   // logged on with an old structure
    EXPECT_NE(server->Connection()->UserID(), 0);
    EXPECT_EQ(server->RunProcedure(ds::serverproc::CreateQELDatabase, server->NewParams()).toText(),
              QStringLiteral("OK"));
    // The system procedure runs on the structure just brought up to date, and since the
    // administrator is still there it has no second one to make.
    EXPECT_EQ(server->RunProcedure(ds::serverproc::CreateQELSystem, server->NewParams()).toText(),
              QStringLiteral("OK"));
    server->Disconnect();
    EXPECT_TRUE(dstest::rawColumnExists(db, QStringLiteral("QELForms"), QStringLiteral("Name_FIN")));
    // Still one administrator: the upgrade made no second one.
    EXPECT_EQ(rawValue(db, QStringLiteral("SELECT COUNT(*) FROM QELUser")).toInt(), 1);
    EXPECT_NO_THROW(connect(db, QStringLiteral("Admin"), QStringLiteral("secret")));
}

// The structure a logon reads is kept for the next logons only while it
// does not change: a column another program adds, and one it drops, are
// there (and gone) at the next logon, while an earlier one is still open.
TEST_P(DsLogon, AStructureChangedPastTheServerIsReadAgainAtTheNextLogon)
{
    const QString db = createDatabase();
    const QString extra = QStringLiteral("Nickname");
    // Asks a session whether it knows the column. The filter 1=0 matches no row, so the answer
    // comes from the fields of the opened cache alone; fieldIndex is negative for a name it does
    // not have.
    auto fieldsOf = [&](const ServerPtr& s) {
        const auto cache = std::dynamic_pointer_cast<QELObjCache>(
            s->OpenRecords(QStringLiteral("GRCompany"), QString(), QStringLiteral("1=0"), QString(), 4));
        return cache && cache->fieldIndex(extra) >= 0;
    };
    auto first = connect(db, QStringLiteral("Admin"), QStringLiteral("secret"));
    EXPECT_FALSE(fieldsOf(first));
    first->Disconnect();
    // This session stays open across both changes. With it alive the structure it read may still
    // be shared, which is the case where a later logon could be handed an outdated one.
    auto holder = connect(db, QStringLiteral("Admin"), QStringLiteral("secret"));
    EXPECT_FALSE(fieldsOf(holder));

    // The column is added by a raw statement, so the server gets no word of it and has to notice
    // the change by itself at the next logon.
    rawExec(db, QStringLiteral("ALTER TABLE GRCompany ADD COLUMN Nickname VARCHAR(20)"));
    auto added = connect(db, QStringLiteral("Admin"), QStringLiteral("secret"));
    EXPECT_TRUE(fieldsOf(added));
    added->Disconnect();

    // The way back is tested too: a check that notices new columns but not missing ones would pass
    // the first half and fail here.
    rawExec(db, QStringLiteral("ALTER TABLE GRCompany DROP COLUMN Nickname"));
    auto dropped = connect(db, QStringLiteral("Admin"), QStringLiteral("secret"));
    EXPECT_FALSE(fieldsOf(dropped));
    holder->Disconnect();
}

// Version 3 gave the reports their hot keys: a version 2 database gets the
// columns at the upgrade, its report rows with no key (0).
TEST_P(DsLogon, TheUpgradeToVersionThreeGivesTheReportsTheirHotKeys)
{
    const QString db = createDatabase();
    auto before = connect(db, QStringLiteral("Admin"), QStringLiteral("secret"));
    // The row goes in while the table is still complete, so the upgrade has to add its columns to
    // a table with data and give this row its value.
    before->Connection()->insertRow(QStringLiteral("GRReport"), {QStringLiteral("Code")},
                                    {Variant(QStringLiteral("OLD"))});
    before->Disconnect();
    rawExec(db, QStringLiteral("ALTER TABLE GRReport DROP COLUMN Shift"));
    rawExec(db, QStringLiteral("ALTER TABLE GRReport DROP COLUMN hKey"));
    rawExec(db, QStringLiteral("UPDATE QELDBInfo SET Value = '2' WHERE Name = 'StructureVersion'"));

    upgradeAsAdministrator(db);
    EXPECT_TRUE(dstest::rawColumnExists(db, QStringLiteral("GRReport"), QStringLiteral("Shift")));
    EXPECT_TRUE(dstest::rawColumnExists(db, QStringLiteral("GRReport"), QStringLiteral("hKey")));
    // The expected number is the built-in schema's and not 3: an upgrade runs through to the
    // present version, so the test still holds when later versions are added.
    EXPECT_EQ(rawValue(db, QStringLiteral("SELECT Value FROM QELDBInfo WHERE Name = 'StructureVersion'")).toInt(),
              Schema::builtIn()->version());
    EXPECT_EQ(rawValue(db, QStringLiteral("SELECT hKey FROM GRReport WHERE Code = 'OLD'")).toInt(), 0);
}

// Version 4 gave the parameter tables of the reports their user, form and
// shortcut columns: a version 3 database gets them at the upgrade, its
// rows with none.
TEST_P(DsLogon, TheUpgradeToVersionFourGivesTheReportTablesTheirUserColumns)
{
    const QString db = createDatabase();
    auto before = connect(db, QStringLiteral("Admin"), QStringLiteral("secret"));
    before->Connection()->insertRow(QStringLiteral("BPBudget"), {QStringLiteral("IDBQBudget")}, {Variant(0)});
    before->Disconnect();
    const QStringList columns{QStringLiteral("IDQELUser"), QStringLiteral("IDQELForms"), QStringLiteral("IDQELShortcut")};
    QStringList reports;
    // The tables are taken from the schema by their Report flag and not from a list kept here, so
    // a report table added later is covered as well.
    for (const Table& t : Schema::builtIn()->tables()) {
        if (!t.has(tableflag::Report))
            continue;
        reports << t.name;
        // The index goes before its columns, as SQLite refuses to drop a column an index uses. For
        // a table T the name is IX_T_IDQELUser_IDQELForms_IDQELShortcut.
        rawExec(db, QStringLiteral("DROP INDEX IX_%1_%2").arg(t.name, columns.join(QLatin1Char('_'))));
        for (const QString& c : columns)
            rawExec(db, QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(t.name, c));
    }
    // If the flag stopped matching anything, the loops below would run over an empty list and
    // pass; the lower bound prevents that.
    ASSERT_GE(reports.size(), 6);
    rawExec(db, QStringLiteral("UPDATE QELDBInfo SET Value = '3' WHERE Name = 'StructureVersion'"));

    upgradeAsAdministrator(db);
    for (const QString& t : reports)
        for (const QString& c : columns)
            EXPECT_TRUE(dstest::rawColumnExists(db, t, c)) << t.toStdString() << "." << c.toStdString();
    EXPECT_EQ(rawValue(db, QStringLiteral("SELECT Value FROM QELDBInfo WHERE Name = 'StructureVersion'")).toInt(),
              Schema::builtIn()->version());
    // Null and not 0: the old row belongs to no user, where the hot keys of version 3 were filled
    // with 0.
    EXPECT_TRUE(rawValue(db, QStringLiteral("SELECT IDQELUser FROM BPBudget")).isNull());
    // The upgraded rows are read by their columns again.
    auto after = connect(db, QStringLiteral("Admin"), QStringLiteral("secret"));
    // Reads through the server's own access and not raw, so the new columns must also be known to
    // the structure read at this logon. The one row is the budget inserted at the start.
    EXPECT_EQ(after->Connection()->readRows({QStringLiteral("BPBudget"), columns, {}, {}, -1}).rows.size(), 1u);
}

// Version 7 gave every document table the indexes of the shared part that
// its lists find and order by (the document number and the total with the
// key, the date):
// a version 6 database gets them at the upgrade, over the rows it holds.
TEST_P(DsLogon, TheUpgradeToVersionSevenIndexesTheDocumentTablesNumbersAndDates)
{
    const QString db = createDatabase();
    auto before = connect(db, QStringLiteral("Admin"), QStringLiteral("secret"));
    before->Connection()->insertRow(QStringLiteral("SDInvoice"), {QStringLiteral("DocNo")},
                                    {Variant(QStringLiteral("A-1"))});
    before->Disconnect();
    QStringList documents;
    // A table counts as a document when it takes its ids from GDocument, so the list follows the
    // schema.
    for (const Table& t : Schema::builtIn()->tables())
        if (t.idFrom == QLatin1String("GDocument"))
            documents << t.name;
    ASSERT_GE(documents.size(), 10);
    // These are the tails of the index names: for SDInvoice the first gives IX_SDInvoice_DocNo_ID.
    // Three are dropped and later looked for on each document table.
    const QStringList indexes{QStringLiteral("DocNo_ID"), QStringLiteral("DocDate"), QStringLiteral("TotalAmount_ID")};
    for (const QString& t : documents)
        for (const QString& ix : indexes)
            rawExec(db, QStringLiteral("DROP INDEX IX_%1_%2").arg(t, ix));
    rawExec(db, QStringLiteral("UPDATE QELDBInfo SET Value = '6' WHERE Name = 'StructureVersion'"));

    upgradeAsAdministrator(db);
    // The names are compared without regard to case because PostgreSQL folds unquoted names to
    // small letters, which is also why the queries on pg_indexes below ask for
    // ix_sdinvoice_docno_id.
    auto raw = dstest::rawConnection(db);
    for (const QString& t : documents)
        for (const QString& ix : indexes)
            EXPECT_TRUE(raw->indexNames(t).contains(QStringLiteral("IX_%1_%2").arg(t, ix), Qt::CaseInsensitive))
                << t.toStdString() << " " << ix.toStdString();
    // On a database server the number, which may be Null, keeps the Nulls
    // first as the lists order it; the total and the key, never Null, are
    // indexed plain.
    if (onServer()) {
        // PostgreSQL sorts Nulls last in an ascending index unless told otherwise, and its
        // definition text mentions the order just when it differs from that. So NULLS FIRST must
        // appear here and must not appear for the total.
        EXPECT_TRUE(rawValue(db, QStringLiteral("SELECT indexdef FROM pg_indexes WHERE indexname = "
                                                "'ix_sdinvoice_docno_id'"))
                        .toString()
                        .endsWith(QLatin1String("(docno NULLS FIRST, id)")));
        EXPECT_TRUE(rawValue(db, QStringLiteral("SELECT indexdef FROM pg_indexes WHERE indexname = "
                                                "'ix_sdinvoice_totalamount_id'"))
                        .toString()
                        .endsWith(QLatin1String("(totalamount, id)")));
    }
    EXPECT_EQ(rawValue(db, QStringLiteral("SELECT Value FROM QELDBInfo WHERE Name = 'StructureVersion'")).toInt(),
              Schema::builtIn()->version());
    EXPECT_EQ(rawValue(db, QStringLiteral("SELECT COUNT(*) FROM SDInvoice WHERE DocNo = 'A-1'")).toInt(), 1);
}

// Version 7 offered two options in the options dialog: a version 6 database
// gets their definitions and captions once, its own copies replaced.
TEST_P(DsLogon, TheUpgradeToVersionSevenDefinesTheSearchAndRowsOptions)
{
    const QString db = createDatabase();
    auto before = connect(db, QStringLiteral("Admin"), QStringLiteral("secret"));
    // The definition is put in with the type Text on purpose. Afterwards the count of 1 shows that
    // no second copy was left beside the new one, and the type Bool shows that the new definition
    // won.
    before->Connection()->insertRow(QStringLiteral("QELOptionList"),
                                    {QStringLiteral("Category"), QStringLiteral("Name"), QStringLiteral("Type")},
                                    {Variant(QStringLiteral("GRArticle")), Variant(QStringLiteral("AdvancedSearch")),
                                     Variant(QStringLiteral("Text"))});
    before->Disconnect();
    rawExec(db, QStringLiteral("UPDATE QELDBInfo SET Value = '6' WHERE Name = 'StructureVersion'"));

    upgradeAsAdministrator(db);
    struct Case {
        const char* category;
        const char* name;
        const char* estonian;
    };
    for (const Case& c : {Case{"GRArticle", "AdvancedSearch", "Täpsem artiklite otsing"},
                          Case{"Reports", "DisplayRowsDlg", "Küsi kõigi ridade näitamist"}}) {
        // One condition serves both queries on the option list: the category and name together
        // pick the option, and the caption further down is found by the name alone.
        const QString where = QStringLiteral(" WHERE Category = '%1' AND Name = '%2'").arg(QLatin1String(c.category),
                                                                                          QLatin1String(c.name));
        EXPECT_EQ(rawValue(db, QStringLiteral("SELECT COUNT(*) FROM QELOptionList") + where).toInt(), 1) << c.name;
        EXPECT_EQ(rawValue(db, QStringLiteral("SELECT Type FROM QELOptionList") + where).toString(),
                  QStringLiteral("Bool"));
        // The captions hold letters beyond ASCII, so the expected text is decoded as UTF-8; read
        // as Latin-1, as the plain names are, each such letter would turn into two.
        EXPECT_EQ(rawValue(db, QStringLiteral("SELECT EST FROM QELLanguage WHERE Name = '%1'").arg(QLatin1String(c.name)))
                      .toString(),
                  QString::fromUtf8(c.estonian));
    }
}

// Version 9 gave the partner its do-not-mail flag, tax office code and
// location address, and the options dialog the report of each kind of
// payment: a version 8 database without them has them after the upgrade,
// its partners not marked.
TEST_P(DsLogon, TheUpgradeToVersionNineAddsThePartnersColumnsAndThePaymentReportOptions)
{
    const QString db = createDatabase();
    auto before = connect(db, QStringLiteral("Admin"), QStringLiteral("secret"));
    before->Connection()->insertRow(QStringLiteral("GRCompany"), {QStringLiteral("Code")}, {Variant(QStringLiteral("P1"))});
    before->Disconnect();
    for (const char* column : {"NotMailDocuments", "TaxOfficeCode", "LocationAddr"})
        rawExec(db, QStringLiteral("ALTER TABLE GRCompany DROP COLUMN %1").arg(QLatin1String(column)));
    // Removed for all categories at once, so whatever the loop below finds was put there by the
    // upgrade.
    rawExec(db, QStringLiteral("DELETE FROM QELOptionList WHERE Name = 'GRReport'"));
    rawExec(db, QStringLiteral("UPDATE QELDBInfo SET Value = '8' WHERE Name = 'StructureVersion'"));

    upgradeAsAdministrator(db);
    // The CASE works for a true boolean column as well as for SQLite's numbers, and a Null falls
    // to ELSE as well, so both false and Null count as not marked. The row is counted if it also
    // has neither a tax office code nor an address.
    EXPECT_EQ(rawValue(db, QStringLiteral("SELECT COUNT(*) FROM GRCompany WHERE Code = 'P1' AND "
                                          "(CASE WHEN NotMailDocuments THEN 1 ELSE 0 END) = 0 "
                                          "AND TaxOfficeCode IS NULL AND LocationAddr IS NULL"))
                  .toInt(),
              1);
    for (const char* category : {"InVDBank", "OutVDBank", "InVDCash", "OutVDCash"}) {
        SCOPED_TRACE(category);
        const QString where = QStringLiteral(" WHERE Category = '%1' AND Name = 'GRReport'").arg(QLatin1String(category));
        EXPECT_EQ(rawValue(db, QStringLiteral("SELECT Type FROM QELOptionList") + where).toString(), QStringLiteral("ID"));
        EXPECT_EQ(rawValue(db, QStringLiteral("SELECT TableName FROM QELOptionList") + where).toString(),
                  QStringLiteral("GRReport"));
        // The caption is looked up by the category, since the four options share the name GRReport
        // and that name could not tell them apart.
        EXPECT_FALSE(rawValue(db, QStringLiteral("SELECT ENG FROM QELLanguage WHERE Name = '%1'").arg(QLatin1String(category)))
                         .toString()
                         .isEmpty());
    }
}

// A structure number above the program's own is refused with an error of its own, and for the
// administrator too: an upgrade can help with an older structure, not with a newer one.
TEST_P(DsLogon, NewerStructureMeansTheProgramIsOutOfDate)
{
    const QString db = createDatabase();
    rawExec(db, QStringLiteral("UPDATE QELDBInfo SET Value = '999' WHERE Name = 'StructureVersion'"));
    EXPECT_EQ(errorOf([&] { connect(db, QStringLiteral("Admin"), QStringLiteral("secret")); }), dserr::ClientOutOfDate);
}

// A lock on the whole database outlasts the block that set it. Both users then get DatabaseLocked,
// and what sets them apart is whether a connection is left: none for the clerk, a working one for
// the administrator, who needs it to unlock.
TEST_P(DsLogon, LockedDatabaseAdmitsOnlyAdministrators)
{
    const QString db = createDatabase();
    {
        auto admin = connect(db, QStringLiteral("Admin"), QStringLiteral("secret"));
        addUser(admin, QStringLiteral("clerk"), QStringLiteral("pw"));
        auto p = admin->NewParams();
        p->setItem(QStringLiteral("QELType"), Variant(QStringLiteral("Database")));
        p->setItem(QStringLiteral("ID"), Variant(QStringLiteral("1")));
        // LockInfo is asked with the same parameters right after, to show that the lock is in
        // place before any logon is judged by it.
        EXPECT_TRUE(admin->Connection()->RunFunction(ds::connfunc::Lock, p).toBool());
        EXPECT_TRUE(admin->Connection()->RunFunction(ds::connfunc::LockInfo, p).toBool());
    }
    auto clerk = QELServ::create();
    // Connect is called on a server made beforehand, so that its connection can be looked at after
    // the error; connect() would throw without giving anything back.
    EXPECT_EQ(errorOf([&] { clerk->Connect(db, QStringLiteral("clerk"), QStringLiteral("pw"), false, kind()); }),
              dserr::DatabaseLocked);
    EXPECT_FALSE(clerk->Connection());

    auto admin = QELServ::create();
    EXPECT_EQ(errorOf([&] { admin->Connect(db, QStringLiteral("Admin"), QStringLiteral("secret"), false, kind()); }),
              dserr::DatabaseLocked);
    ASSERT_TRUE(admin->Connection());   // an administrator is logged on all the same
    auto p = admin->NewParams();
    p->setItem(QStringLiteral("QELType"), Variant(QStringLiteral("Database")));
    EXPECT_TRUE(admin->Connection()->RunFunction(ds::connfunc::Unlock, p).toBool());
    // The clerk gets in while the administrator's session is still open, so it is the unlocking
    // that lets him in and not that session's end.
    EXPECT_NO_THROW(connect(db, QStringLiteral("clerk"), QStringLiteral("pw")));
}

// While a user is connected, his row carries a mark that begins with the computer's name, and
// disconnecting clears it to Null. The queries need no condition on the user because the new
// database has a single row in QELUser.
TEST_P(DsLogon, SessionMarkWhileConnected)
{
    const QString db = createDatabase();
    auto server = QELServ::create();
    // Set before Connect, since the mark is already expected in the row as soon as the logon is
    // done.
    server->SetProp(serverprop::ComputerName, Variant(QStringLiteral("DESK-7")));
    server->Connect(db, QStringLiteral("Admin"), QStringLiteral("secret"), false, kind());
    EXPECT_TRUE(rawValue(db, QStringLiteral("SELECT Mode1 FROM QELUser")).toString().startsWith(QLatin1String("DESK-7")));
    server->Disconnect();
    EXPECT_TRUE(rawValue(db, QStringLiteral("SELECT Mode1 FROM QELUser")).isNull());
    // A disconnected server answers nothing about a database.
    EXPECT_FALSE(server->Connection());
}

// Goes through names and Variant arguments in place of the typed methods: the object is made from
// its registered name, and properties and calls are found by text. It guards those names, the
// order of the arguments and the value written back.
TEST_P(DsLogon, LateBoundAsTheClientCallsIt)
{
    const QString db = createDatabase();
    ObjectPtr server = createObject(QStringLiteral("QELServer.QELServ"));
    server->call(QStringLiteral("SetProp"), {Variant(-1479), Variant(true)});
    server->call(QStringLiteral("SetProp"), {Variant(5), Variant(3)});
    // The arguments are database, user, password, create flag, backend and status. They sit in a
    // named variable because the call writes the status back into the last one, which starts as
    // false.
    Args connectArgs{Variant(db), Variant(QStringLiteral("Admin")), Variant(QStringLiteral("secret")), Variant(0),
                     Variant(kind()), Variant(false)};
    server->call(QStringLiteral("Connect"), connectArgs);
    EXPECT_TRUE(connectArgs[5].toBool());   // the status argument
    ObjectPtr conn = server->get(QStringLiteral("Connection")).toObject();
    ASSERT_TRUE(conn);
    EXPECT_NE(conn->get(QStringLiteral("UserID")).toLong(), 0);
    ObjectPtr functions = conn->get(QStringLiteral("Functions")).toObject();
    EXPECT_EQ(functions->defaultValue().toText(), QStringLiteral("Admin"));   // the first member: the user's name
    Args bad{Variant(db), Variant(QStringLiteral("Admin")), Variant(QStringLiteral("nope")), Variant(0),
             Variant(kind()), Variant(false)};
    EXPECT_EQ(errorOf([&] { server->call(QStringLiteral("Connect"), bad); }), dserr::BadDatabaseUserOrPassword);
    // The status must still be false after the error. The refused call is made on a server that is
    // already connected, so an earlier success must not show through here.
    EXPECT_FALSE(bad[5].toBool());
}

// This procedure does the whole work by itself from a server that never logged on, unlike
// CreateQELDatabase, which answers NotConnected there. It leaves no connection behind, so the
// creator has to log on afterwards like anyone else.
TEST_P(DsLogon, CreateDatabaseMakesAClosedDatabaseWithItsAdministrator)
{
    // A file in a folder, or a database on a server (its creator's login is
    // the server's).
    const QString db = databaseFor(QStringLiteral("firm.qeldb"));
    // Splits the full name at its last separator, of either kind, into the place and the name the
    // procedure wants separately. With "dir/firm.qeldb" the cut is 3: left(3) is "dir" and mid(4)
    // is "firm.qeldb".
    const int cut = int(std::max(db.lastIndexOf(QLatin1Char('/')), db.lastIndexOf(QLatin1Char('\\'))));
    if (onServer())
        makeServerLogin(QStringLiteral("Owner"), QStringLiteral("pass"));
    auto server = QELServ::create();
    auto p = server->NewParams();
    p->setItem(QStringLiteral("DataPath"), Variant(db.left(cut)));
    p->setItem(QStringLiteral("DataName"), Variant(db.mid(cut + 1)));
    p->setItem(QStringLiteral("DataType"), Variant(kind()));
    p->setItem(QStringLiteral("User"), Variant(QStringLiteral("Owner")));
    p->setItem(QStringLiteral("UserInfo"), Variant(QStringLiteral("pass")));
    EXPECT_EQ(server->RunProcedure(ds::serverproc::CreateDatabase, p).toText(), QStringLiteral("OK"));
    EXPECT_FALSE(server->isConnected());
    EXPECT_NO_THROW(connect(db, QStringLiteral("Owner"), QStringLiteral("pass")));
    // An existing database is never overwritten.
    EXPECT_EQ(errorOf([&] { server->RunProcedure(ds::serverproc::CreateDatabase, p); }), dserr::BadArgument);
}

// A database another program holds: a clear error, nothing left half done,
// and the same write goes through once the lock is gone.
TEST_P(DsLogon, DatabaseLockedByAnotherProgramRefusesWritesCleanly)
{
    const QString db = createDatabase();
    const int before = busyTimeout();
    // Lowered for the time of the refused write, so the test does not sit out the usual wait for
    // the lock. The old value is put back before the last write.
    setBusyTimeout(200);
    auto server = connect(db, QStringLiteral("Admin"), QStringLiteral("secret"));
    auto c = server->Connection();
    if (onServer()) {
        // Another program's transaction holds the table the write needs.
        auto other = dstest::rawConnection(db);
        other->begin();
        // This mode conflicts with every other lock on the table, so the write is held up until
        // the rollback, even though nothing has been changed.
        other->exec(QStringLiteral("LOCK TABLE QELOption IN ACCESS EXCLUSIVE MODE"), {});
        EXPECT_EQ(errorOf([&] { c->WriteOption(0, QStringLiteral("General"), QStringLiteral("X"), Variant(1)); }),
                  dserr::CannotWrite);
        EXPECT_EQ(c->transactionDepth(), 0);   // no level left open by the failed write
        other->rollback();
    } else {
        // The second connection gets a name of its own, as Qt's unnamed default could be replaced
        // or shared. It stands for another program holding the same file.
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("holder"));
        other.setDatabaseName(db);
        ASSERT_TRUE(other.open());
        QSqlQuery q(other);
        // EXCLUSIVE takes the lock at once, where a plain BEGIN would wait for the first statement
        // that needs one and hold nothing here.
        ASSERT_TRUE(q.exec(QStringLiteral("BEGIN EXCLUSIVE")));
        EXPECT_EQ(errorOf([&] { c->WriteOption(0, QStringLiteral("General"), QStringLiteral("X"), Variant(1)); }),
                  dserr::CannotWrite);
        EXPECT_EQ(c->transactionDepth(), 0);   // no level left open by the failed write
        q.exec(QStringLiteral("ROLLBACK"));
        other.close();
    }
    // Done after the block above has ended: Qt wants no QSqlDatabase or QSqlQuery of a connection
    // to be alive when it is removed, and both were local to that block.
    if (!onServer())
        QSqlDatabase::removeDatabase(QStringLiteral("holder"));
    setBusyTimeout(before);
    // The same session writes the same option again. A result of 0 means nothing was thrown, so
    // the failed write has left the connection fit for use.
    EXPECT_EQ(errorOf([&] { c->WriteOption(0, QStringLiteral("General"), QStringLiteral("X"), Variant(1)); }), 0);
}

// A file that cannot be written (on a server: a database that is read
// only): reading works, writing fails clearly.
TEST_P(DsLogon, ReadOnlyFileIsReadButNotWritten)
{
    const QString db = createDatabase();
    // The setting holds for sessions begun after it, so it comes before the logon below. The
    // statement wants the bare database name, which is what follows the last backslash.
    if (onServer())
        rawExec(db, QStringLiteral("ALTER DATABASE %1 SET default_transaction_read_only = on")
                        .arg(db.mid(db.lastIndexOf(QLatin1Char('\\')) + 1)));
    QFile::setPermissions(db, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    QFile probe(db);
    // Some accounts may write a file whatever its permissions say, and then a write would succeed
    // and prove nothing. The trial opening finds that out without changing the content; the
    // permissions are restored before the test is skipped.
    if (!onServer() && probe.open(QIODevice::ReadWrite)) {
        QFile::setPermissions(db, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        GTEST_SKIP() << "this account writes read-only files (root)";
    }
    auto ro = connect(db, QStringLiteral("Admin"), QStringLiteral("secret"));
    // The default given is an empty Variant, so a number above 0 must come from the database and
    // shows that reading works.
    EXPECT_EQ(ro->Connection()->ReadOption(0, QStringLiteral("Database"), QStringLiteral("LastStrucChange"), Variant())
                  .toLong() > 0,
              true);
    EXPECT_EQ(errorOf([&] { ro->Connection()->WriteOption(0, QStringLiteral("General"), QStringLiteral("Y"), Variant(1)); }),
              dserr::CannotWrite);
    // SQLite calls the rollback journal "delete". Write-ahead logging would need the files -wal
    // and -shm beside the database, and the checks after the disconnect make sure neither was
    // made.
    if (!onServer()) {
        // The file keeps its rollback journal and leaves nothing beside it.
        EXPECT_EQ(ro->Connection()->RunFunction(ds::connfunc::JournalMode, ro->NewParams()).toText(),
                  QStringLiteral("delete"));
        EXPECT_TRUE(ro->Connection()->RunFunction(ds::connfunc::StorageNote, ro->NewParams()).toText().contains(
            QLatin1String("read-only")));
    }
    ro->Disconnect();
    EXPECT_FALSE(QFile::exists(db + QStringLiteral("-wal")));
    EXPECT_FALSE(QFile::exists(db + QStringLiteral("-shm")));
    // Write permission is given back, as on the skipping path, because a read-only file can hinder
    // the clearing of the test folder on some platforms.
    QFile::setPermissions(db, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// Text compared without regard to case also beyond ASCII: user names,
// option names and LIKE.
TEST_P(DsLogon, CaseInsensitiveBeyondAscii)
{
    // SQLite's own case folding stops at ASCII, so names that begin with Õ show whether the server
    // brings its own comparison. The logon turns the case of every letter: "Õun" is stored and
    // "õUN" is typed.
    const QString db = createDatabase(QStringLiteral("u.qeldb"), QStringLiteral("Õun"), QStringLiteral("pw"));
    auto server = connect(db, QStringLiteral("õUN"), QStringLiteral("pw"));
    auto c = server->Connection();
    // Category and name are both written in one case and read in the other. A missed match would
    // give the empty default instead of "v".
    c->WriteOption(0, QStringLiteral("Müük"), QStringLiteral("Äri"), Variant(QStringLiteral("v")));
    EXPECT_EQ(c->ReadOption(0, QStringLiteral("MÜÜK"), QStringLiteral("äri"), Variant()).toText(), QStringLiteral("v"));
    // The pattern uses * for any run of characters, where standard SQL has %, and a small õ to
    // find the capital one. So the reading has to handle both the wildcard and the case.
    RowSet rows = c->readSql(QStringLiteral("SELECT Name FROM QELUser WHERE Name LIKE 'õ*'"));
    ASSERT_EQ(rows.rows.size(), 1u);
    EXPECT_EQ(rows.rows[0][0].toText(), QStringLiteral("Õun"));
    // An unknown table is refused as an unknown object type, an error of the server's own and not
    // the database's message about a missing table.
    EXPECT_EQ(errorOf([&] { c->readRows({QStringLiteral("NoSuchType"), {}, {}, {}, -1}); }), dserr::UnknownObjectType);
}
