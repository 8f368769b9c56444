// The script editor and debugger window over a real Basic engine: a module
// opened in a sheet, breakpoints, runs to them, steps, the call stack and
// variables, abort; compile and run-time errors at their place; Ctrl+S and
// Ctrl+R; close and unload rules; the settings of its place; the colouring.
#include "client/scripteditor/scripteditor.h"

#include "client/document/dochooks.h"
#include "shared/bug_fixture.h"
#include "shared/appicons.h"
#include "shared/settings.h"
#include "shared/uistrings.h"
#include "support/font_check.h"
#include "support/look.h"
#include "support/modal_drive.h"

#include <QtCore/QDir>
#include <QtCore/QUuid>
#include <QtGui/QTextBlock>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QDockWidget>
#include <QtWidgets/QInputDialog>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTreeWidget>

#include <functional>

using namespace qel;
using namespace qel::scripteditor;

namespace {

// The script manager's part: module texts, prints.
class ModuleHost : public basic::Host {
public:
    QHash<QString, QString> modules;
    QStringList printed;
    // A name that is not in modules gives false and leaves text and flags as they were; that is
    // how opening "Nobody" fails. A found text gets one character 26 at its end, which the sheet
    // has to strip: the first test compares the sheet with kOrders without it.
    bool readMacro(const QString& module, QString& text, int& flags) override
    {
        auto it = modules.constFind(module);
        if (it == modules.constEnd())
            return false;
        text = it.value() + QChar(26);
        flags = 0;
        return true;
    }
    void debugPrint(const QString& text) override { printed << text; }
    QHash<QString, QString> captions;
    QString macroCaption(const QString& module) const override { return captions.value(module, module); }
};

// A target of the save and restore commands.
class SaveTarget : public IQELCommands {
public:
    SaveTarget() : m_id(QELCommands::instance().tID())
    {
        // The target registers itself under both commands, so the destructor has to take it out
        // again before the object's life ends.
        QELCommands::instance().AddTarget(SbeMacroForm::saveCommand(), *this);
        QELCommands::instance().AddTarget(SbeMacroForm::restoreCommand(), *this);
    }
    ~SaveTarget() override { QELCommands::instance().RemoveTargets(*this); }
    bool Execute(const QString& command, Args& params) override
    {
        calls << command + QLatin1Char('|') + params[0].toText() + QLatin1Char('|')
                     + (params[1].isMissing() ? QString() : params[1].toText());
        // The replacement text is put where the engine reads modules from, not handed back through
        // the parameters; the sheet shows it because it reads the module again after the command.
        if (command == SbeMacroForm::restoreCommand() && host)
            host->modules[params[0].toText()] = restored;
        return true;
    }
    int32_t QueryID() override { return m_id; }
    QStringList calls;
    // Not owned. While it is null a restore is logged but changes no module.
    ModuleHost* host = nullptr;
    QString restored;

private:
    int32_t m_id;
};

// The breakpoint and step tests count on these line numbers, so a line added here shifts their
// expectations. One full run of Total: x becomes 1, then 2, Twice(2) prints "twice 2 " and returns
// 4, and Total returns 4.
const char* const kOrders = "Function Total()\n"         // 1
                            "    Dim x, y\n"              // 2
                            "    x = 1\n"                 // 3
                            "    x = x + 1\n"             // 4
                            "    y = Twice(x)\n"          // 5
                            "    Total = y\n"             // 6
                            "End Function\n"              // 7
                            "Function Twice(n)\n"         // 8
                            "    Debug.Print \"twice\"; n\n"   // 9
                            "    Twice = n * 2\n"         // 10
                            "End Function\n";             // 11

class ScriptEditorTest : public qeltest::BugFixture {
protected:
    void SetUp() override
    {
        BugFixture::SetUp();
        UIStrings::InitUIStrings();
        // A fresh random name for each test keeps window places stored by one test or an earlier
        // run from reaching another.
        settings = std::make_unique<QELSettings>(QStringLiteral("QEL editor ") + QUuid::createUuid().toString(QUuid::Id128));
        settings->setUser(QStringLiteral("Tester"));
        engine = basic::Engine::create();
        engine->setHost(&host);
        host.modules.insert(QStringLiteral("Orders"), QString::fromLatin1(kOrders));
        // A real box would wait for a click and hang the test, so the prompt is noted and answered
        // with 1 at once. The hook is global and holds this fixture, which is why TearDown clears
        // it.
        documentHooks().msgBox = [this](const QString& prompt, int32_t, const QString&) {
            boxes << prompt;
            return int32_t(1);
        };
        form = std::make_unique<SbeMacroForm>(engine, settings.get());
    }
    void TearDown() override
    {
        // The order matters: the form uses the engine and the settings, so it goes first; the
        // engine is closed while its host still exists; and the hook is cleared before the fixture
        // it points to is gone.
        form.reset();
        engine->close();
        documentHooks().msgBox = nullptr;
        BugFixture::TearDown();
    }

    // Clicks the margin of the current sheet beside a line.
    void clickMargin(int line)
    {
        CodeEditor* s = form->currentSheet();
        QTextCursor c(s->document()->findBlockByNumber(line - 1));
        // The height comes from the sheet's cursor rectangle and is used as it is in the margin,
        // so the two must share their vertical origin and the line must be scrolled into view.
        const int y = s->cursorRect(c).center().y();
        QTest::mouseClick(s->margin(), Qt::LeftButton, Qt::NoModifier, QPoint(4, y));
    }

    // What the debugger shows at a pause.
    struct Shown {
        QString module;
        int line = 0;
        int marked = 0;   // the sheet's execution line
        QStringList stack;
        QHash<QString, QString> variables;
        bool idle = false;
        QString status;
    };
    Shown look(const QString& module, int line)
    {
        Shown s;
        s.module = module;
        s.line = line;
        s.marked = form->currentSheet()->executionLine();
        for (int i = 0; i < form->callStackPane()->topLevelItemCount(); ++i)
            s.stack << form->callStackPane()->topLevelItem(i)->text(0) + QLatin1Char(':')
                           + form->callStackPane()->topLevelItem(i)->text(1);
        for (int i = 0; i < form->variablesPane()->topLevelItemCount(); ++i)
            s.variables.insert(form->variablesPane()->topLevelItem(i)->text(0),
                               form->variablesPane()->topLevelItem(i)->text(1));
        s.idle = SbeMacroForm::EngineIdle();
        s.status = form->statusText();
        return s;
    }

    // Answers each pause in turn: looks, then takes the action.
    void onPauses(std::vector<basic::DebugAction> actions)
    {
        // Kept in a member because the slot below runs long after this call has returned. Connect
        // before the run starts, and once in a test: a second call would add a second slot that
        // answers the same pause again.
        pauseActions = std::move(actions);
        QObject::connect(form.get(), &SbeMacroForm::pausedAt, form.get(), [this](const QString& module, int line) {
            // The snapshot is stored first, so shown.size() is the number of this pause, counted
            // from 1, and the action for it is at size - 1. With three actions given, a fourth
            // pause would get Abort, so an unexpected stop ends the run instead of leaving it
            // waiting.
            shown.push_back(look(module, line));
            const basic::DebugAction a =
                shown.size() <= pauseActions.size() ? pauseActions[shown.size() - 1] : basic::DebugAction::Abort;
            if (beforeAction)
                beforeAction(shown.size());
            // The action is queued, not taken here, so the form finishes sending the signal and
            // settles into its pause before it is told to go on. The paused run has to process
            // events for this to arrive.
            QMetaObject::invokeMethod(form.get(), [this, a] { form->debugAction(a); }, Qt::QueuedConnection);
        });
    }

    std::unique_ptr<QELSettings> settings;
    std::shared_ptr<basic::Engine> engine;
    ModuleHost host;
    std::unique_ptr<SbeMacroForm> form;
    QStringList boxes;
    std::vector<basic::DebugAction> pauseActions;
    std::vector<Shown> shown;
    // Optional; gets the number of the pause, from 1, after the snapshot and before the action is
    // queued.
    std::function<void(std::size_t)> beforeAction;
};

TEST_F(ScriptEditorTest, OpensAModuleInOneSheetAtItsProcedure)
{
    ASSERT_TRUE(form->openModule(QStringLiteral("Orders"), QStringLiteral("Twice")));
    EXPECT_EQ(form->sheetCount(), 1);
    // Sheet numbers start at 1, with 0 for a module that has no sheet, and names are matched
    // without regard to case.
    EXPECT_EQ(form->sheetIndex(QStringLiteral("orders")), 1);
    EXPECT_EQ(form->currentSheet()->toPlainText(), QString::fromLatin1(kOrders));   // without Chr(26)
    EXPECT_EQ(form->currentSheet()->cursorLine(), 8);
    EXPECT_FALSE(form->isModified(1));
    // Opening it again makes its sheet current; an unknown module opens nothing.
    EXPECT_TRUE(form->openModule(QStringLiteral("ORDERS")));
    EXPECT_EQ(form->sheetCount(), 1);
    EXPECT_FALSE(form->openModule(QStringLiteral("Nobody")));
    EXPECT_EQ(form->sheetIndex(QStringLiteral("Nobody")), 0);
    // The show command brings the window up.
    EXPECT_TRUE(QELCommands::instance().Execute(SbeMacroForm::showCommand()));
    EXPECT_TRUE(form->isVisible());
}

// A sheet's tab shows the script's caption as the host names it (the module
// in its tool tip) and a star while changed; only the code and the printed
// lines are in fixed-width letters, menus, tabs and panes in the program's.
TEST_F(ScriptEditorTest, SheetsShowTheScriptsCaptionAndOnlyTheCodeIsInFixedLetters)
{
    host.captions.insert(QStringLiteral("Orders"), QStringLiteral("Sales order totals"));
    ASSERT_TRUE(form->openModule(QStringLiteral("Orders")));
    auto* tabs = form->findChild<QTabWidget*>();
    ASSERT_TRUE(tabs);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Sales order totals"));
    EXPECT_EQ(tabs->tabToolTip(0), QStringLiteral("Orders"));
    form->currentSheet()->insertPlainText(QStringLiteral("' note\n"));
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Sales order totals *"));

    // Icons have no equality operator; equal cache keys mean that the window uses the very icon
    // data appicons handed out, not a second one drawn alike.
    EXPECT_EQ(form->windowIcon().cacheKey(), appicons::window(appicons::Window::ScriptEditor).cacheKey());
    EXPECT_TRUE(qeltest::isMonospaced(form->currentSheet()->font()));
    EXPECT_TRUE(qeltest::isMonospaced(form->outputPane()->font()));
    for (QWidget* w : std::initializer_list<QWidget*>{form->menuBar(), tabs->tabBar(), form->callStackPane(),
                                                      form->variablesPane()})
        EXPECT_FALSE(qeltest::isMonospaced(w->font())) << w->metaObject()->className();
}

// Made in one language, the window shows the next one's texts after a
// change: its title, menus, buttons, panes and their columns.
TEST_F(ScriptEditorTest, TheTextsFollowTheLanguage)
{
    // The language holds for the whole program, so it is put back at the end for the tests that
    // follow.
    const int before = UIStrings::UILanguage();
    const auto shown = [&] {
        QStringList texts{form->windowTitle()};
        for (QAction* menu : form->menuBar()->actions())
            texts << menu->text();
        texts << form->findChild<QAction*>(QStringLiteral("run"))->text();
        for (auto* dock : form->findChildren<QDockWidget*>())
            texts << dock->windowTitle();
        texts << form->callStackPane()->headerItem()->text(0);
        return texts;
    };
    // The editor's texts: its caption, Edit, Debug, Run, the three panes, Procedure.
    const auto expected = [] {
        QStringList texts;
        for (const int id : {1742, 1763, 1762, 1743})
            texts << UIStrings::GetUIString(id);
        for (const int id : {1753, 1752, 1754, 1757})
            texts << UIStrings::GetUIString(id);
        return texts;
    };
    for (const int language : {lang::Estonian, lang::Finnish}) {
        UIStrings::setUILanguage(language);
        const QStringList now = shown();
        for (const QString& text : expected())
            EXPECT_TRUE(now.contains(text)) << language << ": " << text.toStdString();
    }
    UIStrings::setUILanguage(before);
    EXPECT_EQ(form->windowTitle(), UIStrings::GetUIString(1742));
}

TEST_F(ScriptEditorTest, RunsToABreakpointStepsReadsVariablesAndAborts)
{
    form->show();
    ASSERT_TRUE(form->openModule(QStringLiteral("Orders"), QStringLiteral("Total")));
    clickMargin(4);
    EXPECT_TRUE(form->currentSheet()->hasBreakpoint(4));
    ASSERT_EQ(engine->breakpoints().size(), 1u);
    EXPECT_EQ(engine->breakpoints()[0].second, 4);

    onPauses({basic::DebugAction::StepOver, basic::DebugAction::StepInto, basic::DebugAction::Abort});
    EXPECT_FALSE(form->runCurrent());   // the cursor is in Total
    ASSERT_EQ(shown.size(), 3u);

    EXPECT_EQ(shown[0].line, 4);
    EXPECT_EQ(shown[0].marked, 4);
    EXPECT_EQ(shown[0].variables.value(QStringLiteral("x")), QStringLiteral("1"));
    EXPECT_EQ(shown[0].variables.value(QStringLiteral("y")), QStringLiteral("Empty"));
    EXPECT_EQ(shown[0].stack, QStringList{QStringLiteral("Orders.Total:4")});
    EXPECT_TRUE(shown[0].idle);
    EXPECT_TRUE(shown[0].status.contains(QStringLiteral("Total"))) << qPrintable(shown[0].status);

    EXPECT_EQ(shown[1].line, 5);   // step over
    EXPECT_EQ(shown[1].variables.value(QStringLiteral("x")), QStringLiteral("2"));

    EXPECT_EQ(shown[2].line, 9);   // step into Twice
    EXPECT_EQ(shown[2].stack, (QStringList{QStringLiteral("Orders.Twice:9"), QStringLiteral("Orders.Total:5")}));
    EXPECT_EQ(shown[2].variables.value(QStringLiteral("n")), QStringLiteral("2"));

    // Aborted before Twice printed; the window shows no run any more.
    EXPECT_TRUE(host.printed.isEmpty());
    EXPECT_FALSE(form->paused());
    EXPECT_FALSE(engine->isRunning());
    EXPECT_EQ(form->currentSheet()->executionLine(), 0);
    EXPECT_EQ(form->callStackPane()->topLevelItemCount(), 0);
    EXPECT_TRUE(SbeMacroForm::EngineIdle());
    EXPECT_EQ(form->statusText(), UIStrings::GetUIString(1764, QStringList{QStringLiteral("Total")}));   // aborted
}

TEST_F(ScriptEditorTest, ContinueAndStepOutFinishTheRun)
{
    form->show();
    ASSERT_TRUE(form->openModule(QStringLiteral("Orders"), QStringLiteral("Total")));
    form->currentSheet()->goToLine(10);
    form->toggleBreakpoint();   // F9 on "Twice = n * 2"
    form->currentSheet()->goToLine(1);
    onPauses({basic::DebugAction::StepOut, basic::DebugAction::Continue});
    EXPECT_TRUE(form->runCurrent());
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].line, 10);
    EXPECT_EQ(shown[1].line, 6);   // back in Total, at the statement after the call
    EXPECT_EQ(shown[1].stack.size(), 1);
    // Debug.Print sets a space before a positive number, in place of its sign, and one after it:
    // "twice" and " 2 " make "twice 2 ".
    EXPECT_EQ(host.printed, QStringList{QStringLiteral("twice 2 ")});   // prints reach the manager
    EXPECT_EQ(form->outputPane()->toPlainText(), QStringLiteral("twice 2 "));
    EXPECT_TRUE(form->statusText().contains(QStringLiteral("Total")));
    // The breakpoint goes with a second toggle.
    form->currentSheet()->goToLine(10);
    form->toggleBreakpoint();
    EXPECT_TRUE(engine->breakpoints().empty());
}

TEST_F(ScriptEditorTest, ErrorsAreShownAtTheirLineAndOffset)
{
    struct Case {
        const char* what;
        const char* text;
        int line;
        const char* said;
    };
    const Case cases[] = {
        {"unfinished expression", "Sub Main()\n    Dim a\n    a = (1 +\nEnd Sub\n", 3, ""},
        {"If without Then", "Sub Main()\n    If a = 1\n        a = 2\n    End If\nEnd Sub\n", 2, ""},
        {"Option Explicit", "Option Explicit\nSub Main()\n    Dim a\n    a = b + 1\nEnd Sub\n", 4, ""},
        {"run-time error", "Sub Main()\n    Dim a\n    a = 0\n    a = 1 / a\nEnd Sub\n", 4, "Division by zero"},
    };
    form->show();
    for (const Case& c : cases) {
        // One module name serves all cases, so a sheet left from the previous case must be closed
        // first: opening a module that has a sheet just makes that sheet current, with its old
        // text.
        host.modules.insert(QStringLiteral("Broken"), QString::fromLatin1(c.text));
        if (form->sheetIndex(QStringLiteral("Broken")))
            form->closeSheet(form->sheetIndex(QStringLiteral("Broken")));
        ASSERT_TRUE(form->openModule(QStringLiteral("Broken"))) << c.what;
        form->currentSheet()->goToLine(1);
        EXPECT_FALSE(form->runCurrent()) << c.what;
        const int offset = engine->errorOffset();
        EXPECT_EQ(engine->errorLine(), c.line) << c.what;
        const QTextCursor cursor = form->currentSheet()->textCursor();
        EXPECT_EQ(cursor.blockNumber() + 1, c.line) << c.what;
        EXPECT_EQ(cursor.selectionStart() - cursor.block().position(), offset) << c.what;
        const QString expected = QStringLiteral("(%1:%2) ").arg(c.line).arg(offset);
        EXPECT_TRUE(form->statusText().startsWith(expected)) << c.what << ": " << form->statusText().toStdString();
        EXPECT_TRUE(form->statusText().contains(QString::fromLatin1(c.said))) << c.what;
        QELBug::state().reset();
    }
    // The editor's own runs report under the sheet, not in a box.
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(ScriptEditorTest, AnErrorAlertShowsABoxOnlyWhileTheWindowShows)
{
    host.modules.insert(QStringLiteral("Fails"), QStringLiteral("Sub Go()\n    Err.Raise 5\nEnd Sub\n"));
    Args none;
    // The module is brought into the engine first, and the procedure is then called directly, not
    // through the editor's runCurrent; that makes the difference between a box and a report under
    // the sheet.
    ASSERT_TRUE(engine->moduleInstance(QStringLiteral("Fails")));
    EXPECT_FALSE(engine->callProcedure(QStringLiteral("Fails"), QStringLiteral("Go"), none));
    EXPECT_TRUE(boxes.isEmpty());   // hidden: no box
    EXPECT_TRUE(SbeMacroForm::EngineIdle());   // the run has ended
    form->show();
    EXPECT_FALSE(engine->callProcedure(QStringLiteral("Fails"), QStringLiteral("Go"), none));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("(2:"))) << boxes[0].toStdString();
}

TEST_F(ScriptEditorTest, CtrlSAndCtrlRActOnlyOnUnsavedChanges)
{
    SaveTarget target;
    target.host = &host;
    target.restored = QStringLiteral("Function Total()\n    Total = 0\nEnd Function\n");
    form->show();
    ASSERT_TRUE(form->openModule(QStringLiteral("Orders")));
    CodeEditor* s = form->currentSheet();
    s->setFocus();
    QTest::keyClick(s, Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(target.calls.isEmpty());   // nothing changed: not taken
    QTest::keyClicks(s, "' note");
    EXPECT_TRUE(form->isModified(1));
    QTest::keyClick(s, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(target.calls.isEmpty());   // Ctrl+Shift+S stays with the sheet
    QTest::keyClick(s, Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(target.calls.size(), 1);
    EXPECT_EQ(target.calls[0], QStringLiteral("cmd_SBE_SaveActive|Orders|' note") + QString::fromLatin1(kOrders));
    EXPECT_FALSE(form->isModified(1));

    QTest::keyClicks(s, "x");
    QTest::keyClick(s, Qt::Key_R, Qt::ControlModifier);
    ASSERT_EQ(target.calls.size(), 2);
    EXPECT_TRUE(target.calls[1].startsWith(QStringLiteral("cmd_SBE_RestoreActive|Orders|")));
    EXPECT_EQ(s->toPlainText(), target.restored);
    EXPECT_FALSE(form->isModified(1));
}

TEST_F(ScriptEditorTest, CloseHidesAndUnloadWaitsForTheRun)
{
    form->show();
    ASSERT_TRUE(form->openModule(QStringLiteral("Orders"), QStringLiteral("Total")));
    form->close();
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(form->unloaded());
    EXPECT_EQ(form->sheetCount(), 1);   // modules and sheets stay
    EXPECT_TRUE(QELCommands::instance().Execute(SbeMacroForm::showCommand()));

    // An unload asked at a pause waits; after the run it completes.
    form->currentSheet()->goToLine(4);
    form->toggleBreakpoint();
    form->currentSheet()->goToLine(1);
    bool refused = true;
    // unload gives false during a run but is remembered. The hook runs inside the pause, before
    // Continue is queued.
    beforeAction = [&](std::size_t) { refused = !form->unload(); };
    onPauses({basic::DebugAction::Continue});
    EXPECT_TRUE(form->runCurrent());
    EXPECT_TRUE(refused);
    EXPECT_FALSE(form->unloaded());
    // The unload completes from the event loop, not inside runCurrent. The check is repeated while
    // events are processed and goes on as soon as it holds; the minute is just the limit.
    QTRY_VERIFY_WITH_TIMEOUT(form->unloaded(), 60000);
    EXPECT_FALSE(QELCommands::instance().Execute(SbeMacroForm::showCommand()));   // no target any more
    EXPECT_EQ(settings->Value(QStringLiteral("SAXEditorMaximized")), QStringLiteral("0"));
    EXPECT_FALSE(settings->Value(QStringLiteral("SAXEditorWidth")).isEmpty());
    EXPECT_FALSE(settings->Value(QStringLiteral("SAXEditorFontName")).isEmpty());
}

TEST_F(ScriptEditorTest, ClosingAtAPauseAbortsTheRun)
{
    form->show();
    ASSERT_TRUE(form->openModule(QStringLiteral("Orders"), QStringLiteral("Total")));
    clickMargin(3);
    // No debugger action is given here, so closing alone has to end the run; otherwise runCurrent
    // would not return. It is queued so that the window is not closed in the middle of its own
    // signal.
    QObject::connect(form.get(), &SbeMacroForm::pausedAt, form.get(),
                     [this] { QMetaObject::invokeMethod(form.get(), [this] { form->close(); }, Qt::QueuedConnection); });
    EXPECT_FALSE(form->runCurrent());
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(engine->isRunning());
}

TEST_F(ScriptEditorTest, TheStoredPlaceIsFittedToTheScreen)
{
    // 15 twips make a pixel at 96 dots per inch: 1280 * 15 = 19200 and 960 * 15 = 14400.
    const int w = 19200, h = 14400;   // 1280 x 960 pixels in twips
    // The four numbers are top, left, width and height. In the case over the edges top becomes
    // 14400 - 6000 = 8400 and left 19200 - 9000 = 10200: the window is moved and keeps its size.
    // The smallest size is a quarter of the default one, 15360 / 4 = 3840 by 11520 / 4 = 2880.
    const struct {
        const char* what;
        EditorPlacement stored;
        EditorPlacement fitted;
    } cases[] = {
        {"fits", {100, 200, 9000, 6000}, {100, 200, 9000, 6000}},
        {"wider than the screen", {0, 0, 30000, 6000}, {0, 0, 19200, 6000}},
        {"narrower than a quarter of the default", {0, 0, 100, 100}, {0, 0, 3840, 2880}},
        {"over the right and bottom edges", {12000, 15000, 9000, 6000}, {8400, 10200, 9000, 6000}},
        {"negative top and left", {-50, -10, 9000, 6000}, {0, 0, 9000, 6000}},
    };
    for (const auto& c : cases) {
        const EditorPlacement f = fitPlacement(c.stored, w, h);
        EXPECT_EQ(f.top, c.fitted.top) << c.what;
        EXPECT_EQ(f.left, c.fitted.left) << c.what;
        EXPECT_EQ(f.width, c.fitted.width) << c.what;
        EXPECT_EQ(f.height, c.fitted.height) << c.what;
    }
    // The default takes four fifths of the screen each way and leaves a third of the rest on the
    // left and at the top: (19200 - 15360) / 3 = 1280 and (14400 - 11520) / 3 = 960.
    const EditorPlacement d = defaultPlacement(w, h);
    EXPECT_EQ(d.width, 15360);
    EXPECT_EQ(d.height, 11520);
    EXPECT_EQ(d.left, 1280);
    EXPECT_EQ(d.top, 960);

    // A stored maximised state opens the window maximised.
    settings->setValue(QStringLiteral("SAXEditorMaximized"), Variant(3));
    SbeMacroForm again(engine, settings.get());
    EXPECT_TRUE(again.windowState() & Qt::WindowMaximized);
}

// The window in every language and at the larger font, a sheet open under
// its caption.
class ScriptEditorLook : public qeltest::look::LookOf<ScriptEditorTest> {};

TEST_P(ScriptEditorLook, TheEditorWithASheet)
{
    // Reset first, because the assignment alone would build the new window before the old one
    // goes, and for that time both would be there for the same commands.
    form.reset();
    form = std::make_unique<SbeMacroForm>(engine, settings.get());
    // The module's caption in the picture's language, as a translated program gives it.
    host.captions.insert(QStringLiteral("Orders"), said("Sales order totals", "Müügitellimuste summad",
                                                        "Pārdošanas pasūtījumu summas", "Myyntitilausten summat"));
    ASSERT_TRUE(form->openModule(QStringLiteral("Orders"), QStringLiteral("Twice")));
    look(form.get(), "script-editor");

    // Ctrl+G asks for the line in a box as wide as its title.
    form->show();
    QApplication::setActiveWindow(form.get());
    // The key opens a modal box and does not come back until it closes, so the picture has to be
    // taken by the second function, while the box shows.
    qeltest::whileShown<QInputDialog>(
        [&] { QTest::keyClick(form->currentSheet(), Qt::Key_G, Qt::ControlModifier); },
        [&](QInputDialog& d) { look(&d, "script-editor-go-to-line"); });
}
QEL_LOOK_TEST_SUITE(ScriptEditorLook);

TEST(BasicColouring, KindsOfTheCharacters)
{
    using Kind = BasicHighlighter::Kind;
    // Columns count from 0. In x = "a""b" ' note column 8 is the b after a doubled quote, which
    // stays inside the string, and column 13 is the n of the comment. Column 12 of the number line
    // is the H of &H1F.
    const struct {
        const char* line;
        int column;
        Kind kind;
    } cases[] = {
        {"Dim x", 0, Kind::Keyword},
        {"Dim x", 4, Kind::Plain},
        {"x = \"If ' not a comment\"", 6, Kind::String},
        {"x = \"a\"\"b\" ' note", 8, Kind::String},
        {"x = \"a\"\"b\" ' note", 13, Kind::Comment},
        {"  Rem all of it", 10, Kind::Comment},
        {"x = 12.5 + &H1F", 5, Kind::Number},
        {"x = 12.5 + &H1F", 12, Kind::Number},
        {"Doc.Next", 4, Kind::Plain},   // a member named like a keyword
        {"x = y.Rem", 7, Kind::Plain},
        {"END IF", 4, Kind::Keyword},
        {"Endless = 1", 0, Kind::Plain},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BasicHighlighter::kindAt(QString::fromLatin1(c.line), c.column), c.kind) << c.line << " @" << c.column;
}

TEST_F(ScriptEditorTest, LookWhilePaused)
{
    form->resize(1000, 680);
    form->show();
    ASSERT_TRUE(form->openModule(QStringLiteral("Orders"), QStringLiteral("Total")));
    clickMargin(4);
    clickMargin(10);
    QImage picture;
    QObject::connect(form.get(), &SbeMacroForm::pausedAt, form.get(), [&] {
        QMetaObject::invokeMethod(
            form.get(),
            [&] {
                // Taken before the abort, which clears the mark and the panes that the picture
                // should show.
                picture = form->grab().toImage();
                form->debugAction(basic::DebugAction::Abort);
            },
            Qt::QueuedConnection);
    });
    form->runCurrent();
    ASSERT_FALSE(picture.isNull());
    const QString dir = QStringLiteral(QEL_SCREENSHOT_DIR);
    QDir().mkpath(dir);
    EXPECT_TRUE(picture.save(dir + QStringLiteral("/script_editor.png")));
}

}  // namespace
