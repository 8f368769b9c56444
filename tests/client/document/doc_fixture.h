// Fakes and fixtures of the document model's tests: a command registry that
// keeps the last state of every command, a message box answered by the
// test, participants (IQELDoc), windows, linked forms and grids that record
// what the model asked of them, and databases for the descriptor and record
// command tests (SQLite copies of one database made per program, or a new
// database on the test cluster).
#pragma once

#include "client/data/data_fixture.h"
#include "client/data/servfunc_fixture.h"
#include "client/document/docobject.h"
#include "client/document/document.h"
#include "client/document/formcache.h"
#include "client/document/forminfo.h"
#include "shared/bug_fixture.h"
#include "shared/msgbox.h"

#include <gtest/gtest.h>

#include <QtCore/QHash>
#include <QtCore/QStringList>

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace doctest {

// The last state the registry was given for each command.
struct CommandState {
    std::optional<bool> enabled;        // menus and buttons
    std::optional<bool> checked;
    std::optional<bool> buttonEnabled;  // buttons only
    std::optional<bool> buttonChecked;
};

class FakeRegistry : public qel::CommandRegistry {
public:
    void Enable(const QString& command, bool state, bool buttonOnly) override;
    void Disable(const QString& command) override;
    void Check(const QString& command, bool checked, bool buttonOnly) override;
    bool Execute(const QString& command, const qel::Args& params) override;
    bool Post(const QString& command) override;
    void setBusyByScript(bool busy) override { busyByScript = busy; }

    const CommandState* state(const QString& command) const;
    // Enabled as the menus show it; nullopt when never set.
    std::optional<bool> enabled(const QString& command) const;
    std::optional<bool> checked(const QString& command) const;
    int calls = 0;
    QStringList executed;
    QStringList posted;
    bool busyByScript = false;
    std::map<QString, CommandState> states;   // folded name -> state
};

// A message box whose answers the test gives; it keeps what was asked.
struct FakeMessageBox {
    struct Shown {
        QString prompt;
        int32_t style;
    };
    std::vector<Shown> shown;
    std::deque<int32_t> answers;   // answered in turn; then `answer`
    int32_t answer = qel::answer::Yes;
    int32_t operator()(const QString& prompt, int32_t style);
};

class FakeWindow : public qel::DocWindow {
public:
    QString caption() const override { return m_caption; }
    void setCaption(const QString& c) override { m_caption = c; }
    bool needCacheClearing() const override { return m_clearing; }
    void setNeedCacheClearing(bool on) override
    {
        m_clearing = on;
        clearingHistory.push_back(on);
    }
    bool executeCommand(const QString& command, const qel::Args&) override
    {
        commands << command;
        return true;
    }
    QString m_caption = QStringLiteral("Window");
    bool m_clearing = false;
    std::vector<bool> clearingHistory;
    QStringList commands;
};

// A participant with its own document object; its record commands answer
// what the test sets and may do work of their own (onUpdate, ...).
class FakeDoc : public qel::IQELDoc {
public:
    FakeDoc();
    ~FakeDoc() override;
    qel::DocObjectPtr DocOB() override { return doc; }
    // As a participant does: its document object takes the container (master) too.
    bool SetContainer(qel::IQELDoc* c) override
    {
        container = c;
        doc->Container = c ? c->ref() : std::weak_ptr<qel::IQELDoc>();
        log << QStringLiteral("SetContainer");
        return true;
    }
    bool SetMaster(qel::IQELDoc* m) override
    {
        master = m;
        doc->Master = m ? m->ref() : std::weak_ptr<qel::IQELDoc>();
        log << QStringLiteral("SetMaster");
        return true;
    }
    bool ICallBack(qel::IQELDoc* caller, const QString& notice) override
    {
        notices.push_back({caller, notice});
        return callbackAnswer;
    }
    bool AddNew() override;
    bool Update(bool ask, bool fastSave) override;
    bool CancelUpdate(bool ask) override;
    bool Delete(bool ask) override;
    bool ScanRelations() override { return relation; }
    void Cleanup() override;
    qel::DocWindow* Frm() override { return window; }

    qel::DocObjectPtr doc;
    qel::IQELDoc* container = nullptr;
    qel::IQELDoc* master = nullptr;
    std::vector<std::pair<qel::IQELDoc*, QString>> notices;
    bool callbackAnswer = true;
    bool relation = false;
    bool addNewResult = true, updateResult = true, cancelResult = true, deleteResult = true;
    std::function<bool()> onUpdate, onDelete, onCancel;   // replace the plain answers
    qel::DocWindow* window = nullptr;
    QStringList log;
    int cleanups = 0;
    std::function<void()> onCleanup;
};

// A window opened as a linked form.
class FakeForm : public qel::IQELForm {
public:
    qel::DocWindow* Frm() override { return &window; }
    void Unload() override { ++unloads; }
    bool CanUnload() override { return canUnload; }
    bool Show(qel::ShowRequest& r) override;
    void setOwner(const qel::FormCachePtr& o) override { owner = o; }
    qel::FormCachePtr Owner() override { return owner.lock(); }

    FakeWindow window;
    std::vector<qel::ShowRequest> shows;
    bool showResult = true;
    QString suffixChosen;   // the suffix the window registers under, "" keeps the given one
    std::function<void(qel::ShowRequest&)> onShow;
    int unloads = 0;
    bool canUnload = true;
    std::weak_ptr<qel::QELFormCache> owner;
};

class FakeGrid : public qel::RefreshTarget {
public:
    void PostMsg(int message) override { messages.push_back(message); }
    std::vector<int> messages;
    std::vector<int>* sharedLog = nullptr;
};

// Installs the fakes in the document hooks and takes them out again.
struct DocFakes {
    std::shared_ptr<FakeRegistry> registry = std::make_shared<FakeRegistry>();
    FakeMessageBox msgBox;
    void install();
    static void remove();
};

// Tests without a database.
class DocTest : public qeltest::BugFixture {
protected:
    void SetUp() override;
    void TearDown() override;
    DocFakes fakes;
};

// Tests over a copy of the database made once per test program (the
// server-function tests' fixture), with the administrator's session
// published as server 1 and the document model plugged into the data layer.
class DocDbTest : public sftest::ServFuncTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A row through the administrator's connection; answers its ID.
    int32_t insert(const QString& table, const QStringList& fields, const std::vector<qel::Variant>& values);
    // A loaded data object of the type on server 1.
    qel::SDObjectPtr dataObject(const QString& type, const QString& filter = QString(),
                                const QString& order = QStringLiteral("ID"));

    DocFakes fakes;
};

}  // namespace doctest
