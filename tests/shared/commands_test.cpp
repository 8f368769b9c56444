#include "shared/commands.h"

#include "bug_fixture.h"
#include "shared/keys.h"

#include <QtCore/QStringList>

using namespace qel;

namespace {

// A target that records the commands it was asked and answers as told.
class RecordingTarget : public IQELCommands {
public:
    RecordingTarget(QELCommands& r, QStringList& log, QString name, bool handles = true)
        : m_id(r.tID()), m_log(log), m_name(std::move(name)), m_handles(handles)
    {
    }
    bool Execute(const QString& command, Args& params) override
    {
        m_log << m_name + QLatin1Char(':') + command;
        lastParams = params;
        if (onExecute)
            onExecute(command);
        return m_handles;
    }
    int32_t QueryID() override { return m_id; }
    bool Handles(const QString& command) override { return !declines.contains(command, Qt::CaseInsensitive); }

    Args lastParams;
    QStringList declines;   // names it has no handler for
    std::function<void(const QString&)> onExecute;

private:
    int32_t m_id;
    QStringList& m_log;
    QString m_name;
    bool m_handles;
};

// A menu item or button that records what the registry set on it.
class FakeUI : public CommandUIObject {
public:
    explicit FakeUI(bool button) : m_button(button) {}
    bool isButton() const override { return m_button; }
    QString tag() const override { return m_tag; }
    void setTag(const QString& tag) override { m_tag = tag; }
    bool isEnabled() const override { return enabled; }
    void setEnabled(bool on) override
    {
        enabled = on;
        ++touched;
    }
    void setChecked(bool on) override { checked = on; }
    void setCaption(const QString& c) override { caption = c; }
    void setToolTipText(const QString& t) override { toolTip = t; }

    bool enabled = false;
    bool checked = false;
    int touched = 0;
    QString caption;
    QString toolTip;

private:
    bool m_button;
    QString m_tag;
};

constexpr int16_t kCtrl = keys::shift::Ctrl;
constexpr int16_t kKeyS = 'S';
constexpr int16_t kKeyF5 = keys::vk::F1 + 4;
constexpr int16_t kKeyF6 = keys::vk::F1 + 5;

class CommandsTest : public qeltest::BugFixture {
protected:
    QELCommands r;
    QStringList log;
};

TEST_F(CommandsTest, UnknownCommandsAndRecordsMadeByBinding)
{
    EXPECT_FALSE(r.Execute(QStringLiteral("cmdNever")));
    RecordingTarget t(r, log, QStringLiteral("t"));
    r.AddTarget(QStringLiteral("cmdByTarget"), t);
    FakeUI item(false);
    r.AddCObject(QStringLiteral("cmdByItem"), item);
    // A target makes an enabled record, a menu item a disabled one.
    EXPECT_TRUE(r.Item(QStringLiteral("cmdByTarget"))->Enabled);
    EXPECT_FALSE(r.Item(QStringLiteral("cmdByItem"))->Enabled);
    EXPECT_EQ(item.tag(), QStringLiteral("ID1"));
    // Names are found without regard to case; numbers find the menu number.
    EXPECT_TRUE(r.Execute(QStringLiteral("CMDBYTARGET")));
    r.Add(17, QStringLiteral("cmdByItem"), 0, 0, kKeyS, kCtrl);
    EXPECT_EQ(r.Item(Variant(17))->Cmd, QStringLiteral("cmdByItem"));
    EXPECT_EQ(r.Item(Variant(QStringLiteral("17")))->Cmd, QStringLiteral("cmdByItem"));
    // Add keeps the state an earlier binding gave: still disabled.
    EXPECT_FALSE(r.Item(QStringLiteral("cmdByItem"))->Enabled);
    EXPECT_EQ(r.Count(), 2);
}

TEST_F(CommandsTest, TargetsAreAskedInOrderUntilOneHandles)
{
    RecordingTarget no(r, log, QStringLiteral("no"), false);
    RecordingTarget yes(r, log, QStringLiteral("yes"));
    RecordingTarget never(r, log, QStringLiteral("never"));
    r.AddTarget(QStringLiteral("cmdX"), yes);
    r.AddTarget(QStringLiteral("cmdX"), never);
    r.AddTarget(QStringLiteral("cmdX"), no, true);   // to the head
    r.AddTarget(QStringLiteral("cmdX"), yes);        // bound already: stays where it is
    EXPECT_TRUE(r.Execute(QStringLiteral("cmdX"), Variant(1)));
    EXPECT_EQ(log, QStringList({QStringLiteral("no:cmdX"), QStringLiteral("yes:cmdX")}));
    ASSERT_EQ(yes.lastParams.size(), 3u);
    EXPECT_EQ(yes.lastParams[0].toLong(), 1);
    EXPECT_TRUE(yes.lastParams[1].isMissing());

    // A target that went away without removing itself is skipped.
    {
        RecordingTarget gone(r, log, QStringLiteral("gone"));
        r.AddTarget(QStringLiteral("cmdY"), gone);
    }
    log.clear();
    EXPECT_FALSE(r.Execute(QStringLiteral("cmdY")));
    EXPECT_TRUE(log.isEmpty());

    r.RemoveTargets(no);
    r.RemoveTarget(QStringLiteral("cmdX"), yes);
    log.clear();
    EXPECT_TRUE(r.Execute(QStringLiteral("cmdX")));
    EXPECT_EQ(log, QStringList({QStringLiteral("never:cmdX")}));
}

TEST_F(CommandsTest, EnablingReachesObjectsOnlyOnAChange)
{
    FakeUI item(false);
    FakeUI button(true);
    RecordingTarget saver(r, log, QStringLiteral("saver"));
    r.Add(1, QStringLiteral("cmdSave"), 0, 0, 0, 0);
    r.AddCObject(QStringLiteral("cmdSave"), item);
    r.AddCObject(QStringLiteral("cmdSave"), button);
    r.AddTarget(QStringLiteral("cmdSave"), saver);
    r.Enable(QStringLiteral("cmdSave"), true);
    EXPECT_TRUE(item.enabled);
    EXPECT_TRUE(button.enabled);
    r.Enable(QStringLiteral("cmdSave"), true);
    EXPECT_EQ(item.touched, 1);   // no change: the objects are left alone
    r.Enable(QStringLiteral("cmdSave"), false, true);   // buttons only
    EXPECT_TRUE(item.enabled);
    EXPECT_FALSE(button.enabled);
    r.Enable(QStringLiteral("cmdSave"), true);
    r.Disable(QStringLiteral("cmdSave"));
    EXPECT_FALSE(item.enabled);
    r.Check(QStringLiteral("cmdSave"), true, true);
    EXPECT_TRUE(button.checked);
    EXPECT_FALSE(item.checked);
    r.Enable(QStringLiteral("cmdUnknown"), true);   // nothing, no error
    EXPECT_TRUE(shown.empty());
}

TEST_F(CommandsTest, OnlyACommandSomeTargetHandlesIsEnabled)
{
    FakeUI item(false);
    RecordingTarget window(r, log, QStringLiteral("window"));
    window.declines << QStringLiteral("cmdViewAuto");
    r.Add(1, QStringLiteral("cmdViewAuto"), 0, 0, 0, 0);
    r.AddCObject(QStringLiteral("cmdViewAuto"), item);
    // Without targets, and with one that has no handler, Enable leaves it grey.
    r.Enable(QStringLiteral("cmdViewAuto"), true);
    EXPECT_FALSE(r.Item(QStringLiteral("cmdViewAuto"))->Enabled);
    r.AddTarget(QStringLiteral("cmdViewAuto"), window);
    r.Enable(QStringLiteral("cmdViewAuto"), true);
    EXPECT_FALSE(r.Item(QStringLiteral("cmdViewAuto"))->Enabled);
    EXPECT_FALSE(item.enabled);
    EXPECT_FALSE(r.IsHandled(QStringLiteral("cmdViewAuto")));
    EXPECT_FALSE(r.Execute(QStringLiteral("cmdViewAuto")));
    EXPECT_TRUE(log.isEmpty());
    // A target that handles it turns on what was asked for; when it goes,
    // the command is grey again, and back on with the next handler.
    {
        RecordingTarget handler(r, log, QStringLiteral("handler"));
        r.AddTarget(QStringLiteral("CMDVIEWAUTO"), handler);
        EXPECT_TRUE(r.Item(QStringLiteral("cmdViewAuto"))->Enabled);
        EXPECT_TRUE(item.enabled);
        EXPECT_TRUE(r.Execute(QStringLiteral("cmdViewAuto")));
        r.RemoveTargets(handler);
        EXPECT_FALSE(item.enabled);
        r.AddTarget(QStringLiteral("cmdViewAuto"), handler);
        EXPECT_TRUE(item.enabled);
        r.RemoveTarget(QStringLiteral("cmdViewAuto"), handler);
        EXPECT_FALSE(item.enabled);
        // Switched off while the handler is away: it stays off when it comes back.
        r.Enable(QStringLiteral("cmdViewAuto"), false);
        r.AddTarget(QStringLiteral("cmdViewAuto"), handler);
        EXPECT_FALSE(item.enabled);
        r.RemoveTargets(handler);
    }
    // A target a command is bound to first makes a record that is on only
    // when the target handles it.
    r.AddTarget(QStringLiteral("cmdNewByWindow"), window);
    EXPECT_TRUE(r.Item(QStringLiteral("cmdNewByWindow"))->Enabled);
    window.declines << QStringLiteral("cmdOtherByWindow");
    r.AddTarget(QStringLiteral("cmdOtherByWindow"), window);
    EXPECT_FALSE(r.Item(QStringLiteral("cmdOtherByWindow"))->Enabled);
}

TEST_F(CommandsTest, RowFilterCommandsFollowTheirButton)
{
    FakeUI button(true);
    RecordingTarget t(r, log, QStringLiteral("t"));
    r.Add(1, QStringLiteral("cmdRowFilterBySel"), 0, 0, 0, 0);
    r.AddTarget(QStringLiteral("cmdRowFilterBySel"), t);
    r.AddCObject(QStringLiteral("cmdRowFilterBySel"), button);
    r.Enable(QStringLiteral("cmdRowFilterBySel"), true);
    r.Enable(QStringLiteral("cmdRowFilterBySel"), true);
    EXPECT_EQ(button.touched, 2);   // applied every time
    // An enabled record with a disabled button does not run.
    button.enabled = false;
    EXPECT_FALSE(r.Execute(QStringLiteral("cmdRowFilterBySel")));
    button.enabled = true;
    EXPECT_TRUE(r.Execute(QStringLiteral("cmdRowFilterBySel")));
}

TEST_F(CommandsTest, PostingQueuesWhenAcceptedAndBatchesRunWhatWasQueued)
{
    RecordingTarget t(r, log, QStringLiteral("t"));
    r.AddTarget(QStringLiteral("cmdA"), t);
    r.AddTarget(QStringLiteral("cmdB"), t);
    // Without a handler Post executes at once.
    EXPECT_TRUE(r.Post(QStringLiteral("cmdA")));
    EXPECT_EQ(log.size(), 1);
    int postponed = 0;
    const int id = r.connectPostPone([&](bool& accepted) {
        ++postponed;
        accepted = true;
    });
    log.clear();
    // cmdA posts cmdB while it runs: cmdB waits for the next batch.
    t.onExecute = [&](const QString& c) {
        EXPECT_TRUE(r.BusyByUser);
        if (c == QLatin1String("cmdA"))
            r.Post(QStringLiteral("cmdB"));
    };
    EXPECT_TRUE(r.Post(QStringLiteral("cmdA")));
    EXPECT_TRUE(r.Post(QStringLiteral("cmdA")));
    EXPECT_TRUE(log.isEmpty());
    EXPECT_FALSE(r.Schedule());
    EXPECT_EQ(log, QStringList({QStringLiteral("t:cmdA"), QStringLiteral("t:cmdA")}));
    EXPECT_EQ(r.queued(), 2);
    EXPECT_TRUE(r.Schedule());
    EXPECT_EQ(log.size(), 4);
    EXPECT_FALSE(r.BusyByUser);
    EXPECT_EQ(postponed, 4);
    r.disconnectPostPone(id);

    // A pending shut-down refuses posting.
    r.connectPostPone([](bool& accepted) { accepted = true; });
    st().ShuttingDown = true;
    answer = 2;
    r.Post(QStringLiteral("cmdA"));
    EXPECT_EQ(r.queued(), 0);
}

TEST_F(CommandsTest, UserActionsAreRefusedWhileBusy)
{
    RecordingTarget t(r, log, QStringLiteral("t"));
    r.AddTarget(QStringLiteral("cmdA"), t);
    r.BusyByScript = true;
    r.UserExecute(QStringLiteral("cmdA"));
    EXPECT_TRUE(log.isEmpty());
    r.BusyByScript = false;
    // A user command that tries another one from inside is refused there.
    t.onExecute = [&](const QString&) {
        if (log.size() == 1)
            r.UserExecute(QStringLiteral("cmdA"));
    };
    r.UserExecute(QStringLiteral("cmdA"));
    EXPECT_EQ(log.size(), 1);
    EXPECT_FALSE(r.BusyByUser);
}

TEST_F(CommandsTest, HotKeysPostEveryEnabledVisibleCommandAndAreConsumed)
{
    r.connectPostPone([](bool& accepted) { accepted = true; });
    RecordingTarget t(r, log, QStringLiteral("t"));
    for (const char* c : {"cmdOne", "cmdTwo", "cmdHidden", "cmdOff"}) {
        r.Add(0, QLatin1String(c), 0, 0, kKeyS, kCtrl);
        r.AddTarget(QLatin1String(c), t);
        r.Enable(QLatin1String(c), true);
    }
    r.Show(QStringLiteral("cmdHidden"), false);
    r.Disable(QStringLiteral("cmdOff"));
    int16_t key = kKeyS;
    EXPECT_TRUE(r.HotkeyExecute(key, kCtrl));
    EXPECT_EQ(key, 0);
    EXPECT_TRUE(log.isEmpty());   // posted, not run inside the key handler
    r.Schedule();
    EXPECT_EQ(log, QStringList({QStringLiteral("t:cmdOne"), QStringLiteral("t:cmdTwo")}));

    // Unbound, plain and modifier keys stay with the caller.
    for (const auto& [k, s] : std::vector<std::pair<int16_t, int16_t>>{
             {kKeyS, keys::shift::Alt}, {kKeyS, 0}, {keys::vk::Control, kCtrl}, {kKeyF5, 0}}) {
        int16_t code = k;
        EXPECT_FALSE(r.HotkeyExecute(code, s));
        EXPECT_EQ(code, k);
    }
    // A removed command leaves the key's list on first use.
    r.Remove(QStringLiteral("cmdOne"));
    key = kKeyS;
    r.HotkeyExecute(key, kCtrl);
    EXPECT_FALSE(r.keyBindings(kKeyS, kCtrl).contains(QStringLiteral("cmdOne")));
    // Refused while busy: the key stays.
    r.BusyByUser = true;
    key = kKeyS;
    EXPECT_FALSE(r.HotkeyExecute(key, kCtrl));
    EXPECT_EQ(key, kKeyS);
}

TEST_F(CommandsTest, UserHotKeys)
{
    // Stored keys are read for commands without a built-in key.
    r.setHotkeyReader([](const QString& section, const QString& key) {
        if (section == QLatin1String("Hotkey.Data") && key == QLatin1String("cmdStoredName"))
            return QStringLiteral(" 116 , 2 ");
        if (key == QLatin1String("cmdJunk"))
            return QStringLiteral("a,b");
        return QString();
    });
    const CommandPtr stored = r.Add(0, QStringLiteral("cmdStored"), 0, 0, 0, 0, false, QStringLiteral("Data"),
                                    QStringLiteral("Data"), QStringLiteral("cmdStoredName"));
    EXPECT_EQ(stored->KeyCode, 116);
    EXPECT_EQ(stored->Shift, kCtrl);
    EXPECT_TRUE(stored->UserHotKey);
    EXPECT_EQ(r.keyBindings(116, kCtrl), QStringList({QStringLiteral("cmdStored")}));
    const CommandPtr junk = r.Add(0, QStringLiteral("cmdJunk"), 0, 0, 0, 0, false, QStringLiteral("Data"));
    EXPECT_EQ(junk->KeyCode, 0);
    EXPECT_FALSE(junk->UserHotKey);

    // Built-in keys cannot be changed.
    r.Add(0, QStringLiteral("cmdBuiltIn"), 0, 0, kKeyS, kCtrl, false, QStringLiteral("Data"));
    EXPECT_FALSE(r.AssignHotkey(QStringLiteral("cmdBuiltIn"), kKeyF5, 0));
    EXPECT_FALSE(r.AssignHotkey(QStringLiteral("cmdUnknown"), kKeyF5, 0));

    FakeUI item(false);
    FakeUI button(true);
    r.AddCObject(QStringLiteral("cmdJunk"), item);
    r.AddCObject(QStringLiteral("cmdJunk"), button);
    r.Item(QStringLiteral("cmdJunk"))->setCaption(QStringLiteral("&Junk"));
    EXPECT_TRUE(r.AssignHotkey(QStringLiteral("cmdJunk"), kKeyF6, kCtrl));
    EXPECT_TRUE(junk->UserHotKey);
    EXPECT_EQ(item.caption, QStringLiteral("&Junk") + QChar(8) + keys::GetKeyName(kKeyF6, kCtrl));
    EXPECT_EQ(button.toolTip, QStringLiteral("&Junk (") + keys::GetKeyName(kKeyF6, kCtrl) + QLatin1Char(')'));
    item.caption.clear();
    EXPECT_TRUE(r.AssignHotkey(QStringLiteral("cmdJunk"), kKeyF6, kCtrl));   // the same key: nothing changes
    EXPECT_TRUE(item.caption.isEmpty());
    EXPECT_TRUE(r.AssignHotkey(QStringLiteral("cmdJunk"), 0, 0));
    EXPECT_FALSE(junk->UserHotKey);
    EXPECT_EQ(item.caption, QStringLiteral("&Junk"));
    EXPECT_TRUE(r.keyBindings(kKeyF6, kCtrl).isEmpty());

    // The options page's list: per category, per command.
    const ds::ParamsPtr list = r.GetCommandsList();
    const ds::ParamsPtr data = list->child(QStringLiteral("Data"));
    ASSERT_TRUE(data);
    EXPECT_EQ(data->Item(QStringLiteral("_L")).toText(), QStringLiteral("Data"));
    const ds::ParamsPtr entry = data->child(QStringLiteral("cmdStored"));
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->Item(QStringLiteral("_K")).toLong(), 116);
    EXPECT_TRUE(entry->Item(QStringLiteral("_U")).isTrue());
    EXPECT_EQ(entry->Item(QStringLiteral("_O")).toText(), QStringLiteral("cmdStoredName"));
    EXPECT_EQ(data->child(QStringLiteral("cmdJunk"))->Item(QStringLiteral("_C")).toText(), QStringLiteral("Junk"));
}

TEST_F(CommandsTest, ScriptsReachTheRegistryByName)
{
    auto registry = std::make_shared<QELCommands>();
    Args add{Variant(3), Variant(QStringLiteral("cmdScripted"))};
    registry->call(QStringLiteral("Add"), add);
    Args enable{Variant(QStringLiteral("cmdScripted")), Variant(true)};
    registry->call(QStringLiteral("Enable"), enable);
    Args item{Variant(QStringLiteral("cmdscripted"))};
    const ObjectPtr c = registry->get(QStringLiteral("Item"), item).toObject();
    ASSERT_TRUE(c);
    Args none;
    // On once a target that handles it is bound.
    EXPECT_FALSE(c->get(QStringLiteral("Enabled"), none).isTrue());
    RecordingTarget target(*registry, log, QStringLiteral("script"));
    registry->AddTarget(QStringLiteral("cmdScripted"), target);
    EXPECT_TRUE(c->get(QStringLiteral("Enabled"), none).isTrue());
    EXPECT_EQ(registry->get(QStringLiteral("Count"), none).toLong(), 1);
    Args key{Variant(int(kKeyS)), Variant(int(kCtrl))};
    EXPECT_FALSE(registry->call(QStringLiteral("HotkeyExecute"), key).isTrue());
}

}  // namespace
