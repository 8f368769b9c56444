// The command registry (QELCommands) and its command records (clsCommand):
// the one way a menu item, toolbar button, hot key, script or another window
// runs a named command ("cmdDataSave").
//
// A command's record holds its menu number, caption and tool-tip text ids,
// key and shift bits, category, enabled and hidden state; its targets are the
// windows and controls that carry it out (IQELCommands, asked in their order
// until one answers that it handled the command); its user-interface objects
// are the menu items and toolbar buttons that show it, kept in step with its
// state. A command is executed at once (Execute), for a user action
// (UserExecute and hot keys: refused while another user command or a
// document script runs), or posted to run later from the message loop (Post,
// Schedule; the logon window accepts the queueing and posts itself message
// 1050). Names are compared without regard to case.
//
// Targets and user-interface objects are not owned: the registry keeps weak
// references (Tracked::ref), so a window that went away without removing
// itself is skipped. One registry per program (QELCommands::instance());
// scripts reach it as "Commands" through its member table.
#pragma once

#include "components/dataserver/server/params.h"
#include "platform/object.h"
#include "shared/qelbug.h"
#include "shared/tracked.h"

#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace qel {

// A command target: a window, control or other object that carries out
// commands. It takes its ID once from QELCommands::tID().
class IQELCommands : public Tracked<IQELCommands> {
public:
    virtual ~IQELCommands();
    // Carries the command out; true when this target handled it. params holds
    // three values, Missing where the caller gave none.
    virtual bool Execute(const QString& command, Args& params) = 0;
    virtual int32_t QueryID() = 0;
    // Whether this target has a handler for the command at all (not whether
    // it would take it now). The registry enables a command only while one
    // of its targets handles it; a target that does not say handles all the
    // names it registered for.
    virtual bool Handles(const QString& command)
    {
        (void)command;
        return true;
    }
};

// A menu item or toolbar button bound to a command.
class CommandUIObject : public Tracked<CommandUIObject> {
public:
    virtual ~CommandUIObject();
    // Toolbar buttons and menu items are kept in step differently.
    virtual bool isButton() const = 0;
    // The object's key among the command's objects ("" until it has one).
    virtual QString tag() const = 0;
    virtual void setTag(const QString& tag) = 0;
    virtual bool isEnabled() const = 0;
    virtual void setEnabled(bool on) = 0;
    // A button's pressed state (Value 1/0), a menu item's check mark.
    virtual void setChecked(bool on) = 0;
    // A menu item's caption: the caption, then character 8 and the key text.
    virtual void setCaption(const QString&) {}
    // A button's tool tip: the caption, then " (" key text ")".
    virtual void setToolTipText(const QString&) {}
};

// One command.
class clsCommand : public Object {
public:
    int16_t idCmd = 0;           // number in the menu table; Item finds the record by it
    QString Cmd;                 // name
    int16_t idCaption = 0;       // text id of the caption; 0: the stored caption text
    int16_t idToolTipText = 0;   // text id of the tool tip
    int16_t KeyCode = 0;         // hot key (0: none)
    int16_t Shift = 0;           // its shift bits
    bool Enabled = false;
    bool Hidden = false;         // hot keys do not reach it; its bar buttons are built invisible
    QString Category;            // key of the hot-key category; "" without a user-assignable key
    QString LCategory;           // the category as the user sees it
    bool UserHotKey = false;     // the key was assigned by the user
    QString OrigCmd;             // the name a user hot key is stored under, when not Cmd

    // The caption in the current language (text idCaption), else the stored text.
    QString Caption() const;
    void setCaption(const QString& text) { m_caption = text; }
    QString ToolTipText() const;
    // The key text of KeyCode and Shift; "" without a key.
    QString HKName() const;
    bool HasTargets() const;
    bool HasObjects() const;

    struct Target {
        QString key;                         // "ID" + QueryID
        std::weak_ptr<IQELCommands> target;
        std::shared_ptr<IQELCommands> owned; // a script object's adapter, kept alive here
    };
    struct UIObject {
        QString key;                         // the object's tag
        std::weak_ptr<CommandUIObject> object;
    };
    const std::vector<Target>& targets() const { return m_targets; }
    const std::vector<UIObject>& objects() const { return m_objects; }

    QString typeName() const override { return QStringLiteral("clsCommand"); }

protected:
    const MemberTable* memberTable() const override;

private:
    friend class QELCommands;
    QString m_caption;
    bool m_wanted = false;       // the state last asked for; Enabled is it while a target handles the command
    std::vector<Target> m_targets;
    std::vector<UIObject> m_objects;
};

using CommandPtr = std::shared_ptr<clsCommand>;

class QELCommands : public Object {
public:
    QELCommands();
    ~QELCommands() override;

    // The program's registry, made on first use.
    static QELCommands& instance();
    static std::shared_ptr<QELCommands> instancePtr();

    // Where the user's own hot keys are read: (section "Hotkey." + category,
    // key) -> the stored "keycode,shift" text, "" when none. The client sets
    // it to the options of the first session; without it no user keys.
    using HotkeyReader = std::function<QString(const QString& section, const QString& key)>;
    void setHotkeyReader(HotkeyReader reader) { m_hotkeyReader = std::move(reader); }

    // --- registration ---------------------------------------------------------------------------------
    // Makes the record, or updates the one of that name (its targets,
    // objects, Enabled, Hidden and caption text stay).
    CommandPtr Add(int16_t idCmd, const QString& cmd, int16_t idCaption, int16_t idToolTipText, int16_t keyCode,
                   int16_t shift, bool noKeyHook = false, const QString& category = QString(),
                   const QString& lCategory = QString(), const QString& origCmd = QString());
    // By name; a number (or numeric text) finds the first record of that menu number.
    CommandPtr Item(const Variant& nameOrNumber) const;
    CommandPtr Item(const QString& name) const;
    int32_t Count() const { return int32_t(m_commands.size()); }
    const std::vector<CommandPtr>& commands() const { return m_commands; }
    void Remove(const QString& cmd);
    // Every record and the whole key table go; the queue and counters stay.
    void Clear();
    void Cleanup() { Clear(); }

    // --- targets --------------------------------------------------------------------------------------
    // Binds the target under "ID" + its QueryID. An unknown command gets an
    // enabled record holding only this target.
    void AddTarget(const QString& cmd, IQELCommands& target, bool addToHead = false);
    void RemoveTarget(const QString& cmd, IQELCommands& target);
    void RemoveTargets(IQELCommands& target);
    int32_t tID() { return ++m_targetIds; }

    // --- user-interface objects -------------------------------------------------------------------------
    // Binds the object under its tag ("ID" + CID when it has none). An
    // unknown command gets a disabled record holding only this object.
    void AddCObject(const QString& cmd, CommandUIObject& object);
    void RemoveCObject(const QString& cmd, CommandUIObject& object);
    int32_t CID() { return ++m_objectIds; }

    // --- state ------------------------------------------------------------------------------------------
    // Turns the command on only while one of its targets handles it (a
    // command nobody carries out stays grey); off always.
    void Enable(const QString& cmd, bool state, bool buttonOnly = false);
    // One of the command's live targets handles it.
    bool IsHandled(const QString& cmd) const;
    void Disable(const QString& cmd);
    void Check(const QString& cmd, bool checked, bool buttonOnly = false);
    void Show(const QString& cmd, bool state);

    // --- execution ----------------------------------------------------------------------------------------
    // Asks the targets in order until one handled it; false for an unknown
    // or disabled command or one without targets.
    bool Execute(const QString& cmd, const Variant& p1 = Variant::missing(), const Variant& p2 = Variant::missing(),
                 const Variant& p3 = Variant::missing());
    // A user's action: nothing while BusyByUser or BusyByScript is set.
    void UserExecute(const QString& cmd, const Variant& p1 = Variant::missing(),
                     const Variant& p2 = Variant::missing(), const Variant& p3 = Variant::missing());
    // Queues the command when a PostPone handler accepts, else executes it now.
    // Fails with 0x8004014D while a shut-down or quit is pending.
    bool Post(const QString& cmd);
    // Runs the commands queued so far (the message hub's 1050); true when the
    // queue is empty afterwards.
    bool Schedule();
    int32_t queued() const { return int32_t(m_queue.size()); }
    // A key pressed in a window: posts every enabled, visible command bound to
    // it. The key code becomes 0 when the key is bound (the caller drops it).
    bool HotkeyExecute(int16_t& keyCode, int16_t shift);

    // The PostPone event: handlers set accepted to have Post queue the command.
    using PostPoneHandler = std::function<void(bool& accepted)>;
    int connectPostPone(PostPoneHandler handler);
    void disconnectPostPone(int id);

    bool BusyByUser = false;
    bool BusyByScript = false;

    // --- hot keys of the user ------------------------------------------------------------------------------
    // Gives a command without a built-in key the user's key (0: none).
    bool AssignHotkey(const QString& cmd, int16_t keyCode, int16_t shift);
    // Per category ("_L" its caption) and command: "_C" caption without "&",
    // "_K" key, "_S" shift, "_U" user key, "_O" the stored name.
    ds::ParamsPtr GetCommandsList() const;
    // The names bound to a key, in binding order (tests and the options page).
    QStringList keyBindings(int16_t keyCode, int16_t shift) const;

    QString typeName() const override { return QStringLiteral("QELCommands"); }
    std::vector<Variant> enumerate() override;

protected:
    const MemberTable* memberTable() const override;

private:
    static uint32_t keyOf(int16_t keyCode, int16_t shift) { return (uint32_t(uint16_t(keyCode)) << 16) | uint16_t(shift); }
    CommandPtr find(const QString& cmd) const;
    CommandPtr newRecord(const QString& cmd, bool enabled);
    void bindKey(const QString& cmd, int16_t keyCode, int16_t shift);
    void unbindKey(const QString& cmd, int16_t keyCode, int16_t shift);
    void captionObjects(clsCommand& c);
    static bool isRowFilterCommand(const QString& cmd);
    static bool handledBy(const clsCommand& c);
    // Enabled follows the asked-for state and whether a target handles the
    // command, after targets came or went.
    static void settle(clsCommand& c);
    static void setObjectsEnabled(clsCommand& c, bool state, bool buttonOnly);

    QELBug m_bug;
    std::vector<CommandPtr> m_commands;        // registration order
    QHash<QString, CommandPtr> m_byName;       // case-folded name
    QHash<uint32_t, QStringList> m_keys;       // key and shift -> names
    QStringList m_queue;
    int32_t m_targetIds = 0;
    int32_t m_objectIds = 0;
    HotkeyReader m_hotkeyReader;
    std::vector<std::pair<int, PostPoneHandler>> m_postPone;
    int m_nextHandler = 0;
};

}  // namespace qel
