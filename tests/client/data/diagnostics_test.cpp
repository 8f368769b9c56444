// The record dump after a failed save and the dated log beside the database.
#include "data_fixture.h"

#include "client/data/uiglobaldata.h"
#include "components/dataserver/server/connection.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>

namespace {

using namespace qel;
using datatest::BackendTest;

// Each test starts with a published session on a new database called shop and without a dump file.
class DiagnosticsTest : public BackendTest {
protected:
    void SetUp() override
    {
        BackendTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_db = newDatabase(QStringLiteral("shop"));
        // The session has to be published: the UIGlobalData calls below take no session, and they
        // answer nothing once Sessions is cleared.
        m_s = logonAsProgram(m_db);
        // The dump lies outside the test's temporary folder and is appended to, so one left by an
        // earlier run would upset the checks of its contents.
        QFile::remove(UIGlobalData::dumpFilePath());
    }

    // A file that cannot be opened reads as an empty text, the same as an empty file.
    static QString readAll(const QString& file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    QString m_db;
    DataGlobalsPtr m_s;
};

TEST_P(DiagnosticsTest, DumpGoesToThePrivateDataFolderWithoutSecrets)
{
    const QString file = UIGlobalData::dumpFilePath();
    EXPECT_TRUE(file.startsWith(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QLatin1Char('/')));
    EXPECT_TRUE(file.endsWith(QStringLiteral("/shop.ObjectValues.txt"))) << file.toStdString();

    auto conn = m_s->QELConnect();
    for (int i = 1; i <= 3; ++i)
        conn->insertRow(QStringLiteral("GRCompany"), {QStringLiteral("Code"), QStringLiteral("Name")},
                        {Variant(QStringLiteral("C%1").arg(i)), Variant(QStringLiteral("Name \"%1\"").arg(i))});
    SDObjectPtr o = m_s->GetObject(QStringLiteral("GRCompany"), QString(), QStringLiteral("Code"));
    ASSERT_TRUE(o);
    o->Data()->MoveNext();   // on C2
    // The last argument asks for the current record only. The number does not fit a positive
    // int32_t, so the dump shows it as -2147217887.
    UIGlobalData::DumpObjectValues(o, int32_t(0x80040E21), false);

    ASSERT_TRUE(QFileInfo::exists(file));
    // Only the group and other bits are masked out for the comparison, so whatever the owner may
    // do is left open.
    EXPECT_EQ(QFile(file).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());
    const QString one = readAll(file);
    const QStringList lines = one.split(QStringLiteral("\r\n"));
    // Fatal, because the lines are read by index below.
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines[1], QStringLiteral("GRCompany"));
    EXPECT_EQ(lines[2], QStringLiteral("Error number: %1").arg(int32_t(0x80040E21)));
    EXPECT_TRUE(lines.contains(QStringLiteral("Code(String,dbText), \"C2\""))) << one.toStdString();
    EXPECT_TRUE(one.contains(QStringLiteral("CreditLimit(")));
    EXPECT_FALSE(one.contains(QStringLiteral("GRCompContPerson(")));   // links are left out
    EXPECT_FALSE(one.contains(QStringLiteral("\"C1\"")));

    // Every record, each followed by an empty line; the position stays.
    UIGlobalData::DumpObjectValues(o->Data(), 7, true);
    // Dumping all three records walks the cache, so still reading C2 shows that the position was
    // put back.
    EXPECT_EQ(o->Field(QStringLiteral("Code")).toText(), QStringLiteral("C2"));
    // The second dump is appended to the first; cutting off the length of the first leaves only
    // the new text.
    const QString all = readAll(file).mid(one.size());
    EXPECT_TRUE(all.contains(QStringLiteral("\"C1\"")) && all.contains(QStringLiteral("\"C3\"")));
    EXPECT_EQ(all.count(QStringLiteral("\r\n\r\n")), 3);

    // Secret fields never reach the file, and neither do remembered passwords.
    auto users = std::dynamic_pointer_cast<ds::QELObjCache>(
        m_s->Server()->OpenRecords(QStringLiteral("SELECT ID, Name, 'pw-' & Name AS UserPassword, 'secret' AS Note FROM QELUser"),
                                   {}, {}, {}, 3));
    ASSERT_TRUE(users) << m_s->Server()->lastOpenError().toStdString();
    // For Admin the query gives UserPassword "pw-Admin" and Note "secret". The first has to be
    // hidden because of its field name, the second because of its value, since Note is not a
    // secret name.
    UIGlobalData::DumpObjectValues(users, 1, true);
    const QString text = readAll(file);
    // The field is still listed with its type; only its value is withheld.
    EXPECT_TRUE(text.contains(QStringLiteral("UserPassword(String,")));
    EXPECT_FALSE(text.contains(QStringLiteral("pw-Admin")));
    EXPECT_FALSE(text.contains(QStringLiteral("\"secret\"")));   // the logon password, remembered
    EXPECT_FALSE(text.contains(QStringLiteral("PasswordHash")));

    // Nothing without a session or a cache.
    Sessions::clear();
    UIGlobalData::DumpObjectValues(o, 1, false);
    // The path kept in file from the start is used, as dumpFilePath() is empty without a session.
    EXPECT_EQ(readAll(file), text);
    UIGlobalData::DumpObjectValues(ds::CachePtr(), 1, false);
}

TEST_P(DiagnosticsTest, DatabaseLogLiesBesideTheDatabase)
{
    QString written;
    UIGlobalData::WriteDatabaseLog(QStringLiteral("mail failed"), QStringLiteral("senderrors.txt"), &written);
    // The name is built from the data source without its extension, so shop.sqlite and shop.qeldb
    // give the same log name.
    EXPECT_EQ(written, path(QStringLiteral("shop.senderrors.txt")));
    const QString text = readAll(written);
    EXPECT_TRUE(text.endsWith(QStringLiteral("\r\n\r\nmail failed\r\n\r\n"))) << text.toStdString();
    EXPECT_EQ(UIGlobalData::databaseFilePath(QStringLiteral("x.txt")), path(QStringLiteral("shop.x.txt")));

    Sessions::clear();
    UIGlobalData::WriteDatabaseLog(QStringLiteral("x"), QStringLiteral("senderrors.txt"), &written);
    // The variable still held the first log's path, so an empty text shows that the call reset it.
    EXPECT_TRUE(written.isEmpty());
    EXPECT_TRUE(UIGlobalData::dumpFilePath().isEmpty());
}

TEST(DiagnosticsNames, FieldTypesAndSecretNames)
{
    EXPECT_EQ(UIGlobalData::fieldTypeName(10), QStringLiteral("dbText"));
    EXPECT_EQ(UIGlobalData::fieldTypeName(1001), QStringLiteral("dbQELCopyLink"));
    // A number without a name comes back as its digits.
    EXPECT_EQ(UIGlobalData::fieldTypeName(14), QStringLiteral("14"));
    for (const char* secret : {"Password", "UserPWD", "PasswordHash", "Parool", "ApiToken", "salasana", "pin"})
        EXPECT_TRUE(UIGlobalData::isSecretField(QLatin1String(secret))) << secret;
    // "Shipping" contains the letters "pin", so that word must not be matched just anywhere in a
    // name.
    for (const char* plain : {"Name", "Code", "Shipping", "DocNo", "E_Mail"})
        EXPECT_FALSE(UIGlobalData::isSecretField(QLatin1String(plain))) << plain;
}

// Runs the TEST_P tests once per backend. The DiagnosticsNames test needs no database and runs
// once.
QEL_DATA_BACKENDS(DiagnosticsTest);

}  // namespace
