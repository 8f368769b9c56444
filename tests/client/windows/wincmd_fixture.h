// Fakes of the command handlers' tests: a window (CommandWindow) with its
// document object, a document sheet, the participant that does the record
// work, a command registry that keeps what it was told, and a message box
// answered by the test.
#pragma once

#include "client/document/docobject.h"
#include "client/document/formcache.h"
#include "client/sheet/docsheetapi.h"
#include "client/windows/commands/command_window.h"
#include "shared/msgbox.h"

#include <gtest/gtest.h>

#include <QtCore/QHash>
#include <QtCore/QStringList>

#include <deque>
#include <map>
#include <memory>
#include <vector>

namespace wincmdtest {

class CmdRegistry : public qel::CommandRegistry {
public:
    void Enable(const QString& command, bool state, bool) override { enabled[command] = state; }
    void Disable(const QString& command) override { enabled[command] = false; }
    void Check(const QString& command, bool state, bool) override { checked[command] = state; }
    bool Execute(const QString& command, const qel::Args&) override
    {
        executed << command;
        return false;
    }
    bool Post(const QString& command) override
    {
        posted << command;
        return true;
    }
    QStringList executed;
    QStringList posted;
    std::map<QString, bool> enabled;
    std::map<QString, bool> checked;
};

// The record work of a document object (its MainOB): answers what the test sets.
class CmdRecords : public qel::IQELDoc {
public:
    bool AddNew() override
    {
        log << QStringLiteral("AddNew");
        return addNewAnswer;
    }
    bool Update(bool, bool fastSave) override
    {
        log << (fastSave ? QStringLiteral("UpdateFast") : QStringLiteral("Update"));
        return updateAnswer;
    }
    bool CancelUpdate(bool) override
    {
        log << QStringLiteral("CancelUpdate");
        return cancelAnswer;
    }
    bool Delete(bool) override
    {
        log << QStringLiteral("Delete");
        return deleteAnswer;
    }
    bool addNewAnswer = true;
    bool updateAnswer = true;
    bool cancelAnswer = true;
    bool deleteAnswer = true;
    QStringList log;
};

class CmdSheet : public qel::DocSheetApi {
public:
    CmdSheet();
    void PostMsg(int msgId) override { posted.push_back(msgId); }
    QString ActiveControlName() const override { return QString(); }
    QString ActiveSheetName(bool) const override { return QString(); }
    qel::Variant CellArray(const QString&) const override { return qel::Variant(); }
    qel::Variant CurrentCellInfo(const QString&) const override { return qel::Variant(); }
    QString Text(const QString&) const override { return QString(); }
    qel::SDObjectPtr GetRowOB(bool) const override { return nullptr; }
    void setIsItAddNewByOld(bool on) override { log << (on ? QStringLiteral("ByOld+") : QStringLiteral("ByOld-")); }
    QString OnDelete() const override { return onDelete; }
    QString HeaderDefaultDataScript() override { return QString(); }
    QString BrowserDefaultDataScript() override { return QString(); }
    void UpdateLayoutPrefs() override {}
    void TogglePrevuserControl() override { log << QStringLiteral("PrevPane"); }
    void ToggleNextUserControl() override { log << QStringLiteral("NextPane"); }
    qel::Variant ParametersCollection() const override { return qel::Variant(); }
    bool ImportParameters(const QString& report, const QString& table) override
    {
        log << QStringLiteral("ImportParameters:") + report + QLatin1Char('|') + table;
        return true;
    }
    void setDocILP(qel::ILayoutProps*) override {}
    int BHeight() const override { return 0; }
    void SetLanguage(const QString&) override {}

    // The sub-commands: logged; the answer is the test's (true by default).
    bool Execute(const QString& command, qel::Variant& param) override;
    bool Update(bool ask, bool) override
    {
        log << (ask ? QStringLiteral("Update?") : QStringLiteral("Update"));
        return updateAnswer;
    }
    qel::DocObjectPtr DocOB() override { return doc; }

    qel::DocObjectPtr doc;
    QHash<QString, bool> answers;   // sub-command -> answer
    QHash<QString, qel::Variant> values;   // sub-command -> what it hands back by reference
    QStringList log;
    std::vector<int> posted;
    QString onDelete;
    bool updateAnswer = true;
};

class CmdWindow : public qel::wincmd::CommandWindow {
public:
    explicit CmdWindow(qel::wincmd::WindowKind kind);
    ~CmdWindow() override;

    qel::wincmd::WindowKind kind() const override { return m_kind; }
    qel::QELBug& bug() override { return m_bug; }
    qel::DocObjectPtr doc() const override { return m_doc; }
    qel::DocSheetApi* sheet() override;
    int32_t curSheet() const override { return current; }
    int32_t sheetCount() const override { return int32_t(sheets.size()); }
    qel::DocSheetApi* sheetAt(int32_t index) override;
    void markSheetForReload(int32_t index) override { reloads.push_back(index); }
    bool tabsEnabled() const override { return tabs; }
    void setTabsEnabled(bool on) override { tabs = on; }
    void selectSheet(int32_t index) override { selected.push_back(index); }
    qel::FormCachePtr linkForms() override { return forms; }
    bool activated() const override { return true; }
    bool isLinkForm() const override { return linkForm; }
    bool isCachedList() const override { return cachedList; }
    void setLinkChanged(bool on) override { linkChanged = on; }
    void setNeedCacheClearing(bool on) override { cacheClearing = on; }
    bool refresh(const qel::SDObjectPtr&, const qel::Variant&) override
    {
        log << QStringLiteral("Refresh");
        return true;
    }
    void unloadWindow() override;
    void setScriptValue(const QString& name, const qel::Variant& value) override { scriptValues[name] = value; }
    void postToHosted(int message) override { hostedPosts.push_back(message); }
    bool noAutoEdit() const override { return noAutoEditOn; }

    // The window's document object with the record work and, in the
    // document windows, its sheets (the single-sheet window's one sheet is
    // sheets[0] and shares the window's document object).
    qel::DocObjectPtr m_doc;
    std::shared_ptr<CmdRecords> records;
    qel::FormCachePtr forms;   // the link windows opened from here
    std::vector<std::unique_ptr<CmdSheet>> sheets;   // null: a tab whose sheet is not loaded
    int32_t current = 1;
    bool tabs = true;
    bool linkForm = false;
    bool cachedList = false;
    bool linkChanged = false;
    bool cacheClearing = false;
    bool noAutoEditOn = false;
    bool unloaded = false;
    QStringList log;
    std::vector<int32_t> reloads;
    std::vector<int32_t> selected;
    std::vector<int> hostedPosts;
    std::map<QString, qel::Variant> scriptValues;

private:
    qel::wincmd::WindowKind m_kind;
    qel::QELBug m_bug;
};

// Installs the fakes as the document model's hooks for one test.
class WinCmdTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Runs a command as the window's command target does after its gate.
    bool run(CmdWindow& w, const QString& command);

    std::shared_ptr<CmdRegistry> registry;
    std::deque<int32_t> answers;   // the message box's answers in turn; then Yes
    QStringList prompts;
    QStringList scriptsRun;
    QHash<QString, bool> scriptAnswers;   // function -> answer (default False)
};

}  // namespace wincmdtest
