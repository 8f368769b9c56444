// The script manager and its editor window together, over a database: the
// manager makes the window over its engine when it runs with a user
// interface, "cmdToolsScriptEditor" opens it at the first module, the
// window's save and restore go through the manager's write-back with the
// user's tool right, modules come and go as sheets, and Destroy("") unloads
// the window.
#include "../data/servfunc_fixture.h"

#include "client/document/dochooks.h"
#include "client/scripteditor/scripteditor.h"
#include "client/scripting/scriptman.h"
#include "shared/commands.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QTabWidget>

namespace qel::scripteditor {
namespace {

using scripting::ScriptMan;
using scripting::ScriptPtr;

SbeMacroForm* editorWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* form = qobject_cast<SbeMacroForm*>(w); form && !form->unloaded())
            return form;
    return nullptr;
}

// Replaces the current sheet's text as typing does (the sheet is changed).
void typeInto(SbeMacroForm* form, const QString& text)
{
    form->currentSheet()->selectAll();
    form->currentSheet()->insertPlainText(text);
}

class EditorWiringTest : public sftest::ServFuncTest {
protected:
    void SetUp() override
    {
        sftest::ServFuncTest::SetUp();
        installScriptEditor();
        documentHooks().msgBox = [this](const QString& prompt, int32_t, const QString&) {
            boxes << prompt;
            return int32_t(6);
        };
    }
    void TearDown() override
    {
        if (m_manager)
            m_manager->Destroy(QString());
        m_manager.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ScriptMan::setEditorFactory(nullptr);
        documentHooks().msgBox = nullptr;
        dataProgramValues().UserToolRights = m_rights;
        sftest::ServFuncTest::TearDown();
    }
    // A manager with a user interface for a user with the tool rights given,
    // and a stored script row whose template a document's context copies.
    ScriptPtr start(int32_t toolRights, const QString& text = QStringLiteral("' stored"))
    {
        dataProgramValues().UserToolRights = toolRights;
        m_row = insert(QStringLiteral("QELScript"),
                       {{"Name", Variant(QStringLiteral("Calc"))}, {"Script", Variant(text)}});
        if (!m_user) {
            addUser(m_admin, QStringLiteral("Mari"), QStringLiteral("pw"), true);
            m_user = logon(m_db, QStringLiteral("Mari"), QStringLiteral("pw"));
        }
        m_manager = std::make_shared<ScriptMan>();
        m_manager->Create(*m_user, false);
        auto templ = m_manager->scripts(QStringLiteral("QEL"))->add(QStringLiteral("Calc"));
        templ->location = scripting::ScriptLocation{QStringLiteral("QELScript"), m_row, QStringLiteral("Script"), false, false};
        m_doc = m_manager->scripts(QStringLiteral("7"));
        ScriptPtr copy = m_doc->add(QStringLiteral("Calc"), templ);
        m_doc->init();
        return copy;
    }
    QString stored() { return rawText(QStringLiteral("select Script from QELScript where ID=") + QString::number(m_row)); }

    int32_t m_rights = dataProgramValues().UserToolRights;
    int32_t m_row = 0;
    DataGlobalsPtr m_user;
    std::shared_ptr<ScriptMan> m_manager;
    scripting::ScriptCollectionPtr m_doc;
    QStringList boxes;
};

TEST_P(EditorWiringTest, TheManagerMakesTheWindowAndUnloadsIt)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    start(1);
    ASSERT_NE(m_manager->editor(), nullptr);
    QPointer<SbeMacroForm> form = editorWindow();
    ASSERT_TRUE(form);
    // The window stands over the session's engine and hands module texts on.
    EXPECT_EQ(form->engine(), m_manager->engine());
    EXPECT_EQ(m_manager->engine()->host(), static_cast<basic::Host*>(form.data()));
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(QELCommands::instance().Item(SbeMacroForm::showCommand())->HasTargets());

    m_manager->Destroy(QString());
    EXPECT_EQ(m_manager->editor(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(form);   // unloaded and gone
    EXPECT_FALSE(QELCommands::instance().Item(SbeMacroForm::showCommand())->HasTargets());

    // Without a user interface there is no window.
    auto quiet = std::make_shared<ScriptMan>();
    quiet->Create(*m_user, true);
    EXPECT_EQ(quiet->editor(), nullptr);
    EXPECT_EQ(editorWindow(), nullptr);
    quiet->Destroy(QString());
}

TEST_P(EditorWiringTest, ToolsCommandOpensTheFirstModuleAndSheetsFollowTheModules)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const ScriptPtr calc = start(1, QStringLiteral("Sub Main\n' stored\nEnd Sub\nSub Other\nEnd Sub"));
    SbeMacroForm* form = editorWindow();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->sheetCount(), 0);   // hidden: no sheets yet
    EXPECT_TRUE(QELCommands::instance().Execute(QStringLiteral("cmdToolsScriptEditor")));
    EXPECT_TRUE(form->isVisible());
    ASSERT_EQ(form->sheetCount(), 1);
    EXPECT_EQ(form->currentModule(), calc->name());
    EXPECT_TRUE(form->currentSheet()->toPlainText().contains(QStringLiteral("' stored")));

    // EditScript at a procedure puts the cursor on it.
    QString module = calc->name();
    EXPECT_TRUE(m_manager->editScript(module, QStringLiteral("Other")));
    EXPECT_EQ(form->currentSheet()->cursorLine(), 4);
    QString unknown = QStringLiteral("**999");
    EXPECT_FALSE(m_manager->editScript(unknown, QString()));

    // While the window shows, a new module gets a sheet at once; a module
    // that leaves takes its sheet with it.
    ScriptPtr second = m_doc->add(QStringLiteral("Second"), m_manager->scripts(QStringLiteral("QEL"))->item(QStringLiteral("Calc")));
    ASSERT_NE(form->sheetIndex(second->name()), 0);
    m_doc->remove(second);
    EXPECT_EQ(form->sheetIndex(second->name()), 0);
    m_manager->Destroy(QStringLiteral("7"));
    EXPECT_EQ(form->sheetCount(), 0);
}

// With no document's script open the command opens the stored scripts (a
// sheet each, under the script's name, saved to its row); with nothing to
// open it is off.
TEST_P(EditorWiringTest, WithoutADocumentTheToolsCommandOpensTheStoredScriptsOrIsOff)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    start(1, QStringLiteral("' stored"));
    m_manager->Destroy(QStringLiteral("7"));   // the document goes; its template stays
    QELCommands& commands = QELCommands::instance();
    const auto enabled = [&] { return commands.Item(QStringLiteral("cmdToolsScriptEditor"))->Enabled; };
    EXPECT_TRUE(enabled());
    SbeMacroForm* form = editorWindow();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(commands.Execute(QStringLiteral("cmdToolsScriptEditor")));
    EXPECT_TRUE(form->isVisible());
    ASSERT_EQ(form->sheetCount(), 1);
    const auto* tabs = form->findChild<QTabWidget*>();
    ASSERT_TRUE(tabs);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Calc"));
    EXPECT_EQ(form->currentSheet()->toPlainText(), QStringLiteral("' stored"));
    typeInto(form, QStringLiteral("' from the editor"));
    EXPECT_TRUE(form->saveCurrent());
    EXPECT_EQ(stored(), QStringLiteral("' from the editor"));
    // Opened again: the same sheet, no second copy.
    form->hide();
    EXPECT_TRUE(commands.Execute(QStringLiteral("cmdToolsScriptEditor")));
    EXPECT_EQ(form->sheetCount(), 1);

    // Nothing stored and nothing open: the command is off; without the tool right too.
    m_manager->Destroy(QStringLiteral("*Stored"));
    m_manager->Destroy(QStringLiteral("QEL"));
    EXPECT_FALSE(enabled());
    m_manager->scripts(QStringLiteral("8"))->add(QStringLiteral("Form"));
    m_manager->scripts(QStringLiteral("8"))->init();
    EXPECT_TRUE(enabled());
    m_manager->Destroy(QString());
    m_manager.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    start(0);
    EXPECT_FALSE(enabled());
}

TEST_P(EditorWiringTest, SaveAndRestoreGoThroughTheWriteBackWithTheToolRight)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    struct Case {
        const char* what;
        int32_t toolRights;
        bool saved;
    };
    const Case cases[] = {{"tool right", 1, true}, {"no tool right", 2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.clear();
        const ScriptPtr calc = start(c.toolRights);
        SbeMacroForm* form = editorWindow();
        ASSERT_NE(form, nullptr);
        QString module;
        ASSERT_TRUE(m_manager->editScript(module, QString()));
        EXPECT_EQ(module, calc->name());
        typeInto(form, QStringLiteral("' edited"));
        EXPECT_EQ(form->saveCurrent(), c.saved);
        EXPECT_EQ(stored(), c.saved ? QStringLiteral("' edited") : QStringLiteral("' stored"));
        // Saved without a question; refused with the reason.
        EXPECT_EQ(boxes, c.saved ? QStringList() : QStringList{QStringLiteral("You have no right to save scripts.")});
        EXPECT_EQ(form->isModified(1), !c.saved);
        if (!c.saved) {
            // Restore gives the sheet the stored text back.
            EXPECT_TRUE(form->restoreCurrent());
            EXPECT_EQ(form->currentSheet()->toPlainText(), QStringLiteral("' stored"));
            EXPECT_FALSE(form->isModified(1));
        }
        // The commands without parameters act on the current sheet.
        typeInto(form, QStringLiteral("' again"));
        EXPECT_EQ(QELCommands::instance().Execute(SbeMacroForm::saveCommand()), c.saved);
        EXPECT_EQ(stored(), c.saved ? QStringLiteral("' again") : QStringLiteral("' stored"));
        m_manager->Destroy(QString());
        m_manager.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        raw(QStringLiteral("delete from QELScript where ID=") + QString::number(m_row));
    }
}

QEL_SERVFUNC_BACKENDS(EditorWiringTest);

}  // namespace
}  // namespace qel::scripteditor
