// The scripts' MsgBox and InputBox in every script host of the client: the
// program's message box gets the script's prompt, buttons and title and the
// script gets the answer; the program's input box shows the prompt and the
// default text over the window the user works in, and the script gets the
// typed text, or "" on Cancel.
#include "client/document/dochooks.h"
#include "client/scripteditor/scripteditor.h"
#include "client/scripting/explanation.h"
#include "client/scripting/scriptman.h"
#include "client/shell/shellservices.h"
#include "shared/bug_fixture.h"
#include "shared/inputbox.h"
#include "shared/settings.h"
#include "shared/uiglobal.h"
#include "shared/uistrings.h"

#include <QtCore/QTimer>
#include <QtCore/QUuid>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

#include <functional>

using namespace qel;

namespace {

const QString kModule = QStringLiteral("Boxes");

const char* const kAsk = "Function Ask()\n"
                         "    Ask = MsgBox(\"Delete the row?\", vbYesNo + vbQuestion + vbDefaultButton2"
                         " + vbMsgBoxHelpButton, \"Rows\")\n"
                         "End Function\n"
                         "Function City()\n"
                         "    City = \"[\" & InputBox(\"Your city:\", \"Where\", \"Tartu\") & \"]\"\n"
                         "End Function\n";

struct Box {
    QString prompt;
    int32_t style = 0;
    QString title;
};

class ScriptBoxesTest : public qeltest::BugFixture {
protected:
    void SetUp() override
    {
        BugFixture::SetUp();
        UIStrings::InitUIStrings();
        documentHooks().msgBox = [this](const QString& prompt, int32_t style, const QString& title) {
            boxes.push_back({prompt, style, title});
            return answer;
        };
        installInputBox();
        main = std::make_unique<QWidget>();
        main->resize(500, 400);
        main->show();
        UIGlobal::hooks().mainWindow = [this] { return main.get(); };
        QApplication::setActiveWindow(main.get());
    }
    void TearDown() override
    {
        documentHooks() = DocumentHooks();
        UIGlobal::hooks().mainWindow = nullptr;
        main.reset();
        BugFixture::TearDown();
    }

    // Runs a function of kAsk in the engine; its value as text.
    static QString call(basic::Engine& engine, const char* function)
    {
        if (!engine.loadModule(kModule, QString::fromLatin1(kAsk)))
            return QStringLiteral("(does not compile)");
        Args none;
        const std::optional<Variant> value = engine.callProcedure(kModule, QString::fromLatin1(function), none);
        return value ? value->toText() : QStringLiteral("(failed: ") + engine.errorText() + QLatin1Char(')');
    }

    // Answers the input box that opens next: checks what it shows, then
    // types the text and presses Enter, or presses Esc when none is given.
    void answerInputBox(const std::optional<QString>& typed)
    {
        QTimer::singleShot(0, [this, typed] {
            auto* box = qobject_cast<InputBox*>(QApplication::activeModalWidget());
            if (!box) {
                ADD_FAILURE() << "no input box";
                return;
            }
            owner = box->parentWidget();
            title = box->windowTitle();
            auto* edit = qobject_cast<QLineEdit*>(box->input(QStringLiteral("Answer")));
            prompt = box->prompt(QStringLiteral("Answer")) ? box->prompt(QStringLiteral("Answer"))->text() : QString();
            shownText = edit ? edit->text() : QString();
            if (!typed) {
                QTest::keyClick(box, Qt::Key_Escape);
                return;
            }
            if (edit) {
                edit->selectAll();
                QTest::keyClicks(edit, *typed);
                QTest::keyClick(edit, Qt::Key_Return);
            }
        });
    }

    std::unique_ptr<QWidget> main;
    std::vector<Box> boxes;
    int32_t answer = 7;
    QWidget* owner = nullptr;
    QString title, prompt, shownText;
};

// Each host of an engine the client makes, over a fresh engine.
struct HostCase {
    const char* name;
    std::function<QString(ScriptBoxesTest&)> run;
};

TEST_F(ScriptBoxesTest, AScriptsMsgBoxReachesTheProgramsBoxInEveryHost)
{
    const QString settingsName = QStringLiteral("QEL boxes ") + QUuid::createUuid().toString(QUuid::Id128);
    const HostCase hosts[] = {
        {"the script manager",
         [](ScriptBoxesTest&) {
             scripting::ScriptMan manager;
             const QString value = call(*manager.engine(), "Ask");
             manager.Destroy(QString());
             return value;
         }},
        {"the script editor on its own",
         [&settingsName](ScriptBoxesTest&) {
             QELSettings settings(settingsName);
             auto engine = basic::Engine::create();
             auto form = std::make_unique<scripteditor::SbeMacroForm>(engine, &settings);
             const QString value = call(*engine, "Ask");
             form.reset();
             engine->close();
             return value;
         }},
        {"an explanation's expression",
         [](ScriptBoxesTest&) {
             return scripting::explanationValue(
                 nullptr, nullptr,
                 QStringLiteral("MsgBox('Delete the row?', vbYesNo + vbQuestion + vbDefaultButton2 + "
                                "vbMsgBoxHelpButton, 'Rows')"));
         }},
    };
    for (const HostCase& host : hosts) {
        boxes.clear();
        EXPECT_EQ(host.run(*this), QStringLiteral("7")) << host.name;   // the box's answer reaches the script
        ASSERT_EQ(boxes.size(), 1u) << host.name;
        EXPECT_EQ(boxes[0].prompt, QStringLiteral("Delete the row?")) << host.name;
        // Yes/No, the question icon and the second button as the default; the help bit is dropped.
        EXPECT_EQ(boxes[0].style, 4 + 32 + 256) << host.name;
        EXPECT_EQ(boxes[0].title, QStringLiteral("Rows")) << host.name;
    }
}

TEST_F(ScriptBoxesTest, AScriptsInputBoxAnswersTheTypedTextOrNothingOnCancel)
{
    scripting::ScriptMan manager;
    const struct {
        const char* what;
        std::optional<QString> typed;
        const char* result;
    } cases[] = {
        {"typed and OK", QStringLiteral("Tallinn"), "[Tallinn]"},
        {"the default kept", QString(), "[Tartu]"},
        {"cancelled", std::nullopt, "[]"},
    };
    for (const auto& c : cases) {
        owner = nullptr;
        answerInputBox(c.typed);
        EXPECT_EQ(call(*manager.engine(), "City"), QString::fromLatin1(c.result)) << c.what;
        EXPECT_EQ(title, QStringLiteral("Where")) << c.what;
        EXPECT_EQ(prompt, QStringLiteral("Your city:")) << c.what;
        EXPECT_EQ(shownText, QStringLiteral("Tartu")) << c.what;
        EXPECT_EQ(owner, main.get()) << c.what;
    }

    // Over the window the user works in, when that is not the main window.
    QWidget editor;
    editor.resize(300, 200);
    editor.show();
    QApplication::setActiveWindow(&editor);
    answerInputBox(QStringLiteral("Narva"));
    EXPECT_EQ(call(*manager.engine(), "City"), QStringLiteral("[Narva]"));
    EXPECT_EQ(owner, &editor);

    // In silent mode nothing shows: the default text is the answer.
    UIGlobal::setSilentMode(true);
    EXPECT_EQ(call(*manager.engine(), "City"), QStringLiteral("[Tartu]"));
    UIGlobal::setSilentMode(false);
    manager.Destroy(QString());
}

}  // namespace
