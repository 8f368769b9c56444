// Databases for the administration program's tests, on both database kinds:
// a new database with its administrator "Admin" and the user "clerk",
// opened by the program as the command line opens it, and a script of the
// answers the program's questions get.
#pragma once

#include "../components/dataserver/ds_fixture.h"

#include "admin/shell/admin_database.h"
#include "admin/shell/admin_questions.h"

#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

#include <deque>
#include <memory>

class QTreeWidget;

namespace admintest {

// Answers the program's questions in order and keeps what was asked; a
// question beyond the script fails the test and gets 0.
class ScriptedAnswers {
public:
    ScriptedAnswers();
    ~ScriptedAnswers();
    void answer(std::initializer_list<int32_t> answers) { m_answers.insert(m_answers.end(), answers); }
    const QStringList& asked() const { return m_asked; }
    int32_t lastStyle() const { return m_lastStyle; }
    // The answers not used.
    std::size_t left() const { return m_answers.size(); }

private:
    qel::admin::Asker m_before;
    std::deque<int32_t> m_answers;
    QStringList m_asked;
    int32_t m_lastStyle = -1;
};

// The program's settings (the "QELAdmin" store and every other) in a folder
// of their own while it lives, so what one test stores never reaches the
// next; the folder before is restored at the end.
class PrivateSettings {
public:
    PrivateSettings();
    ~PrivateSettings();
    PrivateSettings(const PrivateSettings&) = delete;
    PrivateSettings& operator=(const PrivateSettings&) = delete;

private:
    QTemporaryDir m_folder;
};

class AdminDbTest : public dstest::DataServerTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // Opens the database in the program as the user; "" or why not.
    QString open(const QString& user = QStringLiteral("Admin"), const QString& password = QStringLiteral("secret"));
    // Puts a connection of a user who is no administrator in the program's
    // place, past the program's logon (which refuses him), for tests of
    // what the server refuses such a user.
    void openPastTheLogon(const QString& user, const QString& password);

    std::unique_ptr<PrivateSettings> settings;
    QString db;
    qel::ds::ServerPtr admin;   // a second connection of the administrator, for setting up
    int32_t clerkId = 0;
};

// Records a backup of the server's database (the server's "RecordBackup").
void recordBackup(const qel::ds::ServerPtr& server, const QDateTime& finished, const QString& file,
                  const QString& kind = QStringLiteral("test"));

// Makes the database refuse the structure's stamp (the option
// Database/LastStrucChange that the upgrade's second step writes), so an
// upgrade fails after its first step; on: true sets the refusal, false
// takes it away.
void refuseStructureStamp(const QString& db, bool onServer, bool on);

// Clicks the row of the name in a list of users where the user sees it;
// fails the test when there is none or it does not become current.
void chooseUser(QTreeWidget* list, const QString& name);

// A page on the database opened by the administrator ("openAs" another user:
// past the logon), made, sized, loaded and shown. prepare() writes the rows
// a test needs before the page is made.
template <class Page>
class AdminPageTest : public AdminDbTest {
protected:
    void SetUp() override
    {
        AdminDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        prepare();
        if (HasFatalFailure())
            return;
        page = std::make_unique<Page>(qel::admin::AdminDatabase::instance());
        if (openAs == QLatin1String("Admin"))
            ASSERT_EQ(open(openAs, openPassword), QString());
        else
            openPastTheLogon(openAs, openPassword);
        page->resize(900, 600);
        page->LoadContents();
        page->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    }
    void TearDown() override
    {
        page.reset();
        AdminDbTest::TearDown();
    }
    virtual void prepare() {}

    std::unique_ptr<Page> page;
    QString openAs = QStringLiteral("Admin");
    QString openPassword = QStringLiteral("secret");
};

}  // namespace admintest
