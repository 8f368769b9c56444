// Writing an edited script back to its row: the user's tool right, the
// system-row rule, the question and what each answer leaves behind.
#include "../data/servfunc_fixture.h"

#include "client/document/dochooks.h"
#include "client/scripting/scriptman.h"

namespace qel::scripting {
namespace {

class WriteBackTest : public sftest::ServFuncTest {
protected:
    void TearDown() override
    {
        documentHooks().msgBox = nullptr;
        dataProgramValues().UserToolRights = m_rights;
        sftest::ServFuncTest::TearDown();
    }
    // A stored script row and a document's copy of its template, registered.
    ScriptPtr copyOf(const QString& index)
    {
        m_row = insert(QStringLiteral("QELScript"), {{"Name", Variant(QStringLiteral("Calc"))},
                                                     {"Script", Variant(QStringLiteral("' stored"))},
                                                     {"QELIndex", Variant(index)}});
        if (!m_user) {
            // An administrator who is no system administrator: system rows stay closed to her.
            addUser(m_admin, QStringLiteral("Mari"), QStringLiteral("pw"), true);
            m_user = logon(m_db, QStringLiteral("Mari"), QStringLiteral("pw"));
        }
        m_manager = std::make_shared<ScriptMan>();
        m_manager->Create(*m_user, true);
        m_template = m_manager->scripts(QStringLiteral("QEL"))->add(QStringLiteral("Calc"));
        m_template->location = ScriptLocation{QStringLiteral("QELScript"), m_row, QStringLiteral("Script"), false, false};
        auto doc = m_manager->scripts(QStringLiteral("1"));
        ScriptPtr copy = doc->add(QStringLiteral("Calc"), m_template);
        doc->init();
        return copy;
    }
    QString stored() { return rawText(QStringLiteral("select Script from QELScript where ID=") + QString::number(m_row)); }

    int32_t m_rights = dataProgramValues().UserToolRights;
    int32_t m_row = 0;
    DataGlobalsPtr m_user;
    std::shared_ptr<ScriptMan> m_manager;
    ScriptPtr m_template;
};

TEST_P(WriteBackTest, RightsSystemRowsAndTheAnswerDecide)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    struct Case {
        const char* what;
        int32_t toolRights;
        const char* index;
        int answer;            // 6 Yes, 7 No, 0 not asked
        bool written;
        const char* message;   // the start of the message shown first
    };
    const Case cases[] = {
        {"saved", 1, "", 6, true, "Save changes?"},
        {"answered no", 1, "", 7, false, "Save changes?"},
        {"no tool right", 2, "", 0, false, "You have no right to save scripts."},
        {"system row", 1, "qelCalc", 0, false, "System components may not be changed."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dataProgramValues().UserToolRights = c.toolRights;
        QStringList shown;
        documentHooks().msgBox = [&](const QString& prompt, int32_t, const QString&) {
            shown << prompt;
            return int32_t(c.answer);
        };
        ScriptPtr copy = copyOf(QString::fromLatin1(c.index));
        QString editor = QStringLiteral("untouched");
        EXPECT_EQ(m_manager->writeBack(copy->name(), QStringLiteral("' edited"), true, &editor), c.written);
        ASSERT_FALSE(shown.isEmpty());
        EXPECT_EQ(shown.first(), QString::fromLatin1(c.message));
        EXPECT_EQ(stored(), c.written ? QStringLiteral("' edited") : QStringLiteral("' stored"));
        if (c.written) {
            EXPECT_EQ(m_template->source, QStringLiteral("' edited"));   // later copies get the saved text
        }
        if (c.answer == 7) {
            EXPECT_EQ(copy->source, QStringLiteral("' stored"));   // No puts the stored text back
            EXPECT_EQ(editor, QStringLiteral("' stored"));
        } else {
            EXPECT_EQ(editor, QStringLiteral("untouched"));
        }
        if (c.answer == 0) {
            EXPECT_EQ(shown.size(), 1);   // refused before the question
        }
        m_manager->Destroy(QString());
    }
}

TEST_P(WriteBackTest, ReadOnlyAndUnknownModulesWriteNothing)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    dataProgramValues().UserToolRights = 1;
    int asked = 0;
    documentHooks().msgBox = [&](const QString&, int32_t, const QString&) { return ++asked, 6; };
    ScriptPtr copy = copyOf(QString());
    copy->location.readOnly = true;
    EXPECT_FALSE(m_manager->writeBack(copy->name(), QStringLiteral("' edited"), true));
    EXPECT_EQ(copy->source, QStringLiteral("' edited"));   // the module keeps what the editor holds
    EXPECT_FALSE(m_manager->writeBack(QStringLiteral("**999"), QStringLiteral("x"), true));
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(stored(), QStringLiteral("' stored"));
    // Saved without a question (the editor's save command).
    copy->location.readOnly = false;
    EXPECT_TRUE(m_manager->writeBack(copy->name(), QStringLiteral("' saved"), false));
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(stored(), QStringLiteral("' saved"));
}

QEL_SERVFUNC_BACKENDS(WriteBackTest);

}  // namespace
}  // namespace qel::scripting
