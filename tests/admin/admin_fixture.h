// Databases for the administration program's tests, on both database kinds:
// a new database with its administrator "Admin" and the user "clerk",
// opened by the program as the command line opens it, and a script of the
// answers the program's questions get.
#pragma once

#include "../components/dataserver/ds_fixture.h"

#include "admin/shell/admin_questions.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <deque>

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

class AdminDbTest : public dstest::DataServerTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // Opens the database in the program as the user; "" or why not.
    QString open(const QString& user = QStringLiteral("Admin"), const QString& password = QStringLiteral("secret"));

    QString db;
    qel::ds::ServerPtr admin;   // a second connection of the administrator, for setting up
    int32_t clerkId = 0;
};

}  // namespace admintest
