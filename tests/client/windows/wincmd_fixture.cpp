/*
 * Backs the fakes of the command tests: sheets and windows log what they are told and answer from
 * tables the test fills, while SetUp points the global document hooks at the running test. The
 * test's run call drives a command through runWindowCommand, and the test then reads the logs,
 * prompts and script names left behind. The hooks capture the fixture, so TearDown must reset them
 * before it goes.
 */
#include "client/windows/wincmd_fixture.h"

#include "client/document/dochooks.h"
#include "client/document/document.h"
#include "shared/uistrings.h"

using namespace qel;
using namespace qel::wincmd;

namespace wincmdtest {

CmdSheet::CmdSheet() : doc(QELDocObject::create()) {}

bool CmdSheet::Execute(const QString& command, Variant& param)
{
    log << command;
    if (values.contains(command))
        param = values.value(command);
    return answers.value(command, true);
}

CmdWindow::CmdWindow(WindowKind kind)
    : m_doc(QELDocObject::create()), records(std::make_shared<CmdRecords>()), forms(QELFormCache::create()),
      m_kind(kind)
{
    m_bug.Register(windowClassName(kind));
    m_doc->MainOB = records->ref();
    if (kind == WindowKind::Sheet) {
        sheets.push_back(std::make_unique<CmdSheet>());
        // Replaces the document the sheet made for itself, so a change made through either is seen
        // by both.
        sheets[0]->doc = m_doc;
    }
}

CmdWindow::~CmdWindow() = default;

DocSheetApi* CmdWindow::sheet()
{
    return sheetAt(m_kind == WindowKind::Sheet ? 1 : current);
}

DocSheetApi* CmdWindow::sheetAt(int32_t index)
{
    // Sheets count from 1; an index outside the list gives null, as does the empty slot of an
    // unloaded tab.
    if (index < 1 || index > int32_t(sheets.size()))
        return nullptr;
    return sheets[size_t(index - 1)].get();
}

void CmdWindow::unloadWindow()
{
    unloaded = true;
    log << QStringLiteral("Unload");
}

void WinCmdTest::SetUp()
{
    UIStrings::InitUIStrings();
    registry = std::make_shared<CmdRegistry>();
    DocumentHooks& hooks = documentHooks();
    hooks.commands = registry;
    hooks.msgBox = [this](const QString& prompt, int32_t, const QString&) {
        prompts << prompt;
        if (answers.empty())
            return answer::Yes;
        const int32_t a = answers.front();
        answers.pop_front();
        return a;
    };
    hooks.evaluateScript = [this](QELDocObject&, const ScriptCall& call) {
        scriptsRun << call.name;
        return Variant(scriptAnswers.value(call.name, false));
    };
}

void WinCmdTest::TearDown()
{
    documentHooks() = DocumentHooks();
}

bool WinCmdTest::run(CmdWindow& w, const QString& command)
{
    Args params;
    return runWindowCommand(w, command, params);
}

}  // namespace wincmdtest
