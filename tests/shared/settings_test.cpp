/*
 * Checks a settings store that keeps one INI file per application, with a section for each user
 * and texts as values. Choosing an application reads its last user from the store, choosing a user
 * only selects the section, and the reads, writes and deletes that follow work on that section, so
 * the user has to be set first. Objects on the same application share the file as their common
 * state. The fixture makes the application names and collects the file names to remove. Some tests
 * open the file directly to see what was really stored.
 */
#include "shared/settings.h"

#include "platform/error.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QSettings>

namespace {

using qel::QELSettings;
using qel::Variant;

// Every test works under an application name of its own and removes its
// store afterwards, so tests never see each other's values.
class SettingsTest : public ::testing::Test {
protected:
    QString app(const char* suffix = "") const
    {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        return QStringLiteral("QEL Test ") + QString::fromLatin1(info->name()) + QString::fromUtf8(suffix);
    }

    // Runs after the test body, also when an assertion ended it early, so the settings objects
    // held there are already gone. A file that was never written is no problem, as QFile::remove
    // then just returns false.
    void TearDown() override
    {
        for (const QString& f : m_files)
            QFile::remove(f);
    }

    // A settings object on `appName`, whose file is removed after the test.
    std::unique_ptr<QELSettings> open(const QString& appName)
    {
        auto s = std::make_unique<QELSettings>(appName);
        // The name is noted at opening, so a later setApp on the same object adds nothing to the
        // list. A test that moves an object to another application must open that one here as
        // well, or its file would stay behind.
        m_files << s->fileName();
        return s;
    }

    QStringList m_files;
};

TEST_F(SettingsTest, DefaultApplicationAndUser)
{
    QELSettings fresh;
    EXPECT_EQ(fresh.App(), QStringLiteral("Kovare QEL 6.0"));
    EXPECT_EQ(fresh.User(), QStringLiteral("Default"));
    EXPECT_EQ(&QELSettings::instance(), &QELSettings::instance());
    EXPECT_EQ(QELSettings::instance().App(), QStringLiteral("Kovare QEL 6.0"));
    // One INI file per application in the user's configuration folder.
    EXPECT_TRUE(fresh.fileName().endsWith(QStringLiteral("/Kovare/Kovare QEL 6.0.ini")));
    EXPECT_TRUE(fresh.fileName().startsWith(qEnvironmentVariable("XDG_CONFIG_HOME")));
}

TEST_F(SettingsTest, SettingAppReadsTheLastUserAndSettingUserTouchesNothing)
{
    auto s = open(app());
    EXPECT_EQ(s->User(), QStringLiteral("Default"));

    // The logon stores the last user; names are matched without regard to case.
    s->setUser(QStringLiteral("USERS"));
    // The last user is the value "Default" in the section "Users". Writing it as USERS and DEFAULT
    // shows that both names are found in any letter case.
    s->setValue(QStringLiteral("DEFAULT"), Variant(QStringLiteral("Mari")));
    s->setUser(QStringLiteral("Someone"));
    EXPECT_EQ(s->User(), QStringLiteral("Someone"));

    // Setting the same application again still reads the store, so the stored Mari replaces the
    // Someone chosen above.
    s->setApp(app());
    EXPECT_EQ(s->User(), QStringLiteral("Mari"));

    // Another application has no last user.
    auto other = open(app(" other"));
    EXPECT_EQ(other->User(), QStringLiteral("Default"));
    s->setApp(app(" other"));
    EXPECT_EQ(s->User(), QStringLiteral("Default"));

    // Selecting a user neither reads nor writes the store.
    other->setUser(QStringLiteral("Nobody"));
    EXPECT_FALSE(QFile::exists(other->fileName()));
}

TEST_F(SettingsTest, ValuesAreTextsAndDefaultsAreConvertedToText)
{
    auto s = open(app());
    s->setUser(QStringLiteral("Mari"));

    struct Case {
        const char* name;
        Variant defaultValue;
        QString expected;
    };
    const Case missing[] = {
        {"no default", Variant(), QString()},
        {"number", Variant(42), QStringLiteral("42")},
        {"text", Variant(QStringLiteral("x")), QStringLiteral("x")},
        {"null", Variant::null(), QString()},
    };
    for (const Case& c : missing) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(s->Value(QStringLiteral("Missing"), c.defaultValue), c.expected);
    }

    s->setValue(QStringLiteral("Top"), Variant(1234));
    s->setValue(QStringLiteral("Blank"), Variant(QString()));
    // QSettings reads an unquoted comma in an INI file as a list separator and a leading @ as the
    // mark of an encoded value. Both texts must come back as plain text.
    s->setValue(QStringLiteral("Comma"), Variant(QStringLiteral("a, b")));
    s->setValue(QStringLiteral("At"), Variant(QStringLiteral("@Variant(x)")));
    EXPECT_EQ(s->Value(QStringLiteral("Top"), Variant(0)), QStringLiteral("1234"));
    EXPECT_EQ(s->Value(QStringLiteral("Blank"), Variant(QStringLiteral("dflt"))), QString());   // present but empty
    EXPECT_EQ(s->Value(QStringLiteral("Comma")), QStringLiteral("a, b"));
    EXPECT_EQ(s->Value(QStringLiteral("At")), QStringLiteral("@Variant(x)"));
    // Reading under an empty name gives the default, while writing under one is an error.
    EXPECT_EQ(s->Value(QString(), Variant(7)), QStringLiteral("7"));

    try {
        s->setValue(QString(), Variant(1));
        ADD_FAILURE() << "no error";
    } catch (const qel::Error& e) {
        EXPECT_EQ(e.number(), qel::err::InvalidProcedureCall);
    }
}

TEST_F(SettingsTest, NamesIgnoreCaseAndKeepTheirFirstSpelling)
{
    auto s = open(app());
    s->setUser(QStringLiteral("Mari"));
    s->setValue(QStringLiteral("LastDB"), Variant(QStringLiteral("a.db")));
    s->setUser(QStringLiteral("MARI"));
    s->setValue(QStringLiteral("LASTDB"), Variant(QStringLiteral("b.db")));
    s->setUser(QStringLiteral("mari"));
    EXPECT_EQ(s->Value(QStringLiteral("lastdb")), QStringLiteral("b.db"));

    // Reads the file past QELSettings to see the stored spelling. The later writes used MARI and
    // LASTDB; had they made entries of their own, the lists would hold more than one name.
    QSettings raw(s->fileName(), QSettings::IniFormat);
    EXPECT_EQ(raw.childGroups(), QStringList{QStringLiteral("Mari")});
    raw.beginGroup(QStringLiteral("Mari"));
    EXPECT_EQ(raw.childKeys(), QStringList{QStringLiteral("LastDB")});
}

TEST_F(SettingsTest, DeleteRemovesTheKeyOfTheCurrentSectionOnly)
{
    auto s = open(app());
    s->setUser(QStringLiteral("Mari"));
    s->setValue(QStringLiteral("Language"), Variant(4));
    s->setUser(QStringLiteral("Default"));
    s->setValue(QStringLiteral("Language"), Variant(3));

    s->setUser(QStringLiteral("mari"));
    s->Delete(QStringLiteral("LANGUAGE"));
    EXPECT_EQ(s->Value(QStringLiteral("Language"), Variant(QStringLiteral("gone"))), QStringLiteral("gone"));
    s->setUser(QStringLiteral("Default"));
    EXPECT_EQ(s->Value(QStringLiteral("Language")), QStringLiteral("3"));

    // Deleting what is not there is no error.
    s->Delete(QStringLiteral("Language2"));
    s->setUser(QStringLiteral("No such user"));
    // This section was never written, so the delete has to cope with a missing section as well as
    // a missing key.
    s->Delete(QStringLiteral("Language"));
    s->setUser(QStringLiteral("Default"));
    EXPECT_EQ(s->Value(QStringLiteral("Language")), QStringLiteral("3"));
}

TEST_F(SettingsTest, AwkwardSectionAndKeyNamesStayApart)
{
    // Each name is a section and a key of its own: none may become a nested
    // group, the store's top level, the "Users" section or another name.
    const QStringList names = {
        QStringLiteral("a"),
        QStringLiteral("a/b"),
        QStringLiteral("a\\b"),
        QStringLiteral("a//b/"),
        QStringLiteral("/a"),
        QStringLiteral("a%2Fb"),
        QStringLiteral("x=y"),
        QStringLiteral(" Mari  Tamm "),
        QString::fromUtf8("\xC3\x95ie \xC5\xA0midt"),
        QStringLiteral("General"),
        QStringLiteral("Users/Default"),
        QStringLiteral("[Users]"),
        QStringLiteral("; x"),
        QStringLiteral("#x"),
    };
    auto s = open(app());
    // Each name serves both as a section and as a key in it. The slash and the backslash are group
    // separators to QSettings, and General is its name for the top level of an INI file. "a%2Fb"
    // is there because it looks like an escaped "a/b" and must not fall together with it.
    for (const QString& n : names) {
        s->setUser(n);
        s->setValue(n, Variant(QStringLiteral("v ") + n));
        s->setValue(QStringLiteral("Key"), Variant(n));
    }
    for (const QString& n : names) {
        SCOPED_TRACE(n.toStdString());
        s->setUser(n);
        EXPECT_EQ(s->Value(QStringLiteral("Key")), n);
        EXPECT_EQ(s->Value(n), QStringLiteral("v ") + n);
        // Two names that fell together would show here, as the key of one would be found in the
        // section of the other.
        for (const QString& other : names) {
            if (other != n) {
                EXPECT_EQ(s->Value(other, Variant(QStringLiteral("none"))), QStringLiteral("none"));
            }
        }
    }

    // The store holds exactly one flat group per name and nothing at the top.
    QSettings raw(s->fileName(), QSettings::IniFormat);
    EXPECT_EQ(raw.childGroups().size(), names.size());
    EXPECT_TRUE(raw.childKeys().isEmpty());
    for (const QString& g : raw.childGroups()) {
        raw.beginGroup(g);
        EXPECT_TRUE(raw.childGroups().isEmpty()) << g.toStdString();
        // The two keys are the name itself and "Key".
        EXPECT_EQ(raw.childKeys().size(), 2) << g.toStdString();
        raw.endGroup();
    }

    // A user called "Users/Default" did not change the last logged-on user.
    s->setApp(app());
    EXPECT_EQ(s->User(), QStringLiteral("Default"));
}

TEST_F(SettingsTest, ApplicationsDoNotSeeEachOthersValues)
{
    auto client = open(app(" Kovare QEL 6.0"));
    auto admin = open(app(" QELAdmin"));
    client->setUser(QStringLiteral("Default"));
    admin->setUser(QStringLiteral("Default"));
    client->setValue(QStringLiteral("Language"), Variant(3));
    EXPECT_EQ(admin->Value(QStringLiteral("Language"), Variant(QStringLiteral("none"))), QStringLiteral("none"));
    admin->setValue(QStringLiteral("Language"), Variant(4));
    EXPECT_EQ(client->Value(QStringLiteral("Language")), QStringLiteral("3"));
    EXPECT_EQ(admin->Value(QStringLiteral("Language")), QStringLiteral("4"));
    EXPECT_NE(client->fileName(), admin->fileName());

    // An application name cannot lead the store out of its folder.
    auto sneaky = open(QStringLiteral("../escape"));
    // The slash is written as %2F, which makes the whole name one file name instead of a path.
    EXPECT_TRUE(sneaky->fileName().endsWith(QStringLiteral("/Kovare/..%2Fescape.ini")))
        << sneaky->fileName().toStdString();
}

TEST_F(SettingsTest, WritesAreVisibleAtOnceToOtherObjectsAndTheFile)
{
    auto first = open(app());
    auto second = open(app());
    first->setUser(QStringLiteral("Mari"));
    second->setUser(QStringLiteral("Mari"));

    EXPECT_EQ(second->Value(QStringLiteral("PBalTop")), QString());   // read before the write
    first->setValue(QStringLiteral("PBalTop"), Variant(1500));
    // The second object has already looked for this key and found nothing. It must not hold on to
    // that answer.
    EXPECT_EQ(second->Value(QStringLiteral("PBalTop")), QStringLiteral("1500"));
    second->setValue(QStringLiteral("pbaltop"), Variant(1600));
    EXPECT_EQ(first->Value(QStringLiteral("PBalTop")), QStringLiteral("1600"));

    // Both objects are still alive here, so the text must have reached the file when setValue
    // returned, not when an object is destroyed. The key keeps the spelling of the first write.
    QFile f(first->fileName());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    EXPECT_TRUE(text.contains("[Mari]"));
    EXPECT_TRUE(text.contains("PBalTop=1600"));

    second->Delete(QStringLiteral("PBALTOP"));
    EXPECT_EQ(first->Value(QStringLiteral("PBalTop"), Variant(-1)), QStringLiteral("-1"));
}

TEST_F(SettingsTest, AStoreThatCannotBeWrittenThrows)
{
    auto s = open(app());
    // A folder of that name blocks the write whatever rights the user running the tests has, which
    // a change of file permissions would not do.
    ASSERT_TRUE(QDir().mkpath(s->fileName()));   // a folder where the file should be
    try {
        s->setValue(QStringLiteral("Top"), Variant(1));
        ADD_FAILURE() << "no error";
    } catch (const qel::Error& e) {
        EXPECT_EQ(e.number(), 75);
        EXPECT_TRUE(e.description().contains(s->fileName()));
    }
    // TearDown removes files only, so the folder has to go here.
    QDir(s->fileName()).removeRecursively();
}

}  // namespace
