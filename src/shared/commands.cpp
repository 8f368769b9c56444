/*
 * Keeps named command records and routes each request to run one to its bound targets, in order,
 * until one reports it handled. Records are found through a case-folded name map, while a vector
 * keeps registration order and the key table holds names, looked up again when a key is pressed.
 * Enabled is derived from the state last asked for (m_wanted) and from whether a live target
 * handles the command. Hot keys go through Post, which queues the name for Schedule or calls
 * Execute at once; UserExecute calls Execute directly. A command new to Add starts disabled, so it
 * normally needs a target and an Enable call before it runs.
 */
#include "shared/commands.h"

#include "shared/actionlog.h"
#include "shared/keys.h"
#include "shared/uistrings.h"

namespace qel {

namespace {

// Every access to m_byName must go through this folding. "cmdDataSave" and "CMDDATASAVE" then
// reach the same record, while the record's Cmd keeps the spelling it was given.
QString cmdFold(const QString& name)
{
    return name.toCaseFolded();
}

// Sets a flag for the length of a scope, also when it is left by an error.
class CmdBusyScope {
public:
    explicit CmdBusyScope(bool& flag) : m_flag(flag) { m_flag = true; }
    ~CmdBusyScope() { m_flag = false; }
    CmdBusyScope(const CmdBusyScope&) = delete;
    CmdBusyScope& operator=(const CmdBusyScope&) = delete;

private:
    bool& m_flag;
};

// A script object bound as a target: its Execute and QueryID are called by name.
class CmdScriptTarget : public IQELCommands {
public:
    // Handles is not overridden, so the base answer true applies: a command bound to a script
    // object counts as handled for as long as this adapter lives.
    explicit CmdScriptTarget(ObjectPtr object) : m_object(std::move(object)) {}
    bool Execute(const QString& command, Args& params) override
    {
        // The script method gets two arguments: the command name and one array holding all the
        // parameters, not one argument for each parameter.
        Args args{Variant(command), Variant(VariantArray::fromList(params))};
        return m_object->call(QStringLiteral("Execute"), args).isTrue();
    }
    int32_t QueryID() override
    {
        Args none;
        return m_object->call(QStringLiteral("QueryID"), none).toLong();
    }

private:
    ObjectPtr m_object;
};

// Builds the key for targets and for user-interface objects alike, so ID 7 gives "ID7". The two
// number series may overlap because a record keeps targets and objects in separate lists that are
// searched separately.
QString cmdTargetKey(int32_t id)
{
    return QStringLiteral("ID") + QString::number(id);
}

}  // namespace

IQELCommands::~IQELCommands() = default;
CommandUIObject::~CommandUIObject() = default;

// ---------------------------------------------------------------- clsCommand

QString clsCommand::Caption() const
{
    // A text id wins over the stored text, so a caption set through setCaption shows only while
    // idCaption is 0.
    return idCaption != 0 ? UIStrings::GetUIString(idCaption) : m_caption;
}

QString clsCommand::ToolTipText() const
{
    return UIStrings::GetUIString(idToolTipText);
}

QString clsCommand::HKName() const
{
    return keys::GetKeyName(KeyCode, Shift);
}

bool clsCommand::HasTargets() const
{
    return !m_targets.empty();
}

bool clsCommand::HasObjects() const
{
    return !m_objects.empty();
}

const MemberTable* clsCommand::memberTable() const
{
    static auto self = [](Object& o) -> clsCommand& { return static_cast<clsCommand&>(o); };
    // The table is built once, on the first call, and shared by all records; that is why each
    // function takes the object as an argument instead of capturing it. Caption is the one row
    // with a second function, which stores a new value.
    static const MemberTable table(QStringLiteral("clsCommand"), {
        {QStringLiteral("idCmd"), [](Object& o, Args&) -> Variant { return Variant::fromInteger(self(o).idCmd); }},
        {QStringLiteral("Cmd"), [](Object& o, Args&) -> Variant { return Variant(self(o).Cmd); }},
        {QStringLiteral(""), [](Object& o, Args&) -> Variant { return Variant(self(o).Cmd); }},
        {QStringLiteral("idCaption"), [](Object& o, Args&) -> Variant { return Variant::fromInteger(self(o).idCaption); }},
        {QStringLiteral("idToolTipText"),
         [](Object& o, Args&) -> Variant { return Variant::fromInteger(self(o).idToolTipText); }},
        {QStringLiteral("KeyCode"), [](Object& o, Args&) -> Variant { return Variant::fromInteger(self(o).KeyCode); }},
        {QStringLiteral("Shift"), [](Object& o, Args&) -> Variant { return Variant::fromInteger(self(o).Shift); }},
        {QStringLiteral("Enabled"), [](Object& o, Args&) -> Variant { return Variant(self(o).Enabled); }},
        {QStringLiteral("Hidden"), [](Object& o, Args&) -> Variant { return Variant(self(o).Hidden); }},
        {QStringLiteral("Category"), [](Object& o, Args&) -> Variant { return Variant(self(o).Category); }},
        {QStringLiteral("LCategory"), [](Object& o, Args&) -> Variant { return Variant(self(o).LCategory); }},
        {QStringLiteral("UserHotKey"), [](Object& o, Args&) -> Variant { return Variant(self(o).UserHotKey); }},
        {QStringLiteral("OrigCmd"), [](Object& o, Args&) -> Variant { return Variant(self(o).OrigCmd); }},
        {QStringLiteral("Caption"), [](Object& o, Args&) -> Variant { return Variant(self(o).Caption()); },
         [](Object& o, Args&, const Variant& v) { self(o).setCaption(v.toText()); }},
        {QStringLiteral("ToolTipText"), [](Object& o, Args&) -> Variant { return Variant(self(o).ToolTipText()); }},
        {QStringLiteral("HKName"), [](Object& o, Args&) -> Variant { return Variant(self(o).HKName()); }},
        {QStringLiteral("HasTargets"), [](Object& o, Args&) -> Variant { return Variant(self(o).HasTargets()); }},
        {QStringLiteral("HasObjects"), [](Object& o, Args&) -> Variant { return Variant(self(o).HasObjects()); }},
    });
    return &table;
}

// ---------------------------------------------------------------- QELCommands

QELCommands::QELCommands()
{
    m_bug.Register(QStringLiteral("QELCommands"));
}

QELCommands::~QELCommands() = default;

std::shared_ptr<QELCommands> QELCommands::instancePtr()
{
    // The static pointer keeps one reference until the program ends, so callers can drop their
    // copies without destroying the registry. instance() refers to this same object.
    static const std::shared_ptr<QELCommands> registry = std::make_shared<QELCommands>();
    return registry;
}

QELCommands& QELCommands::instance()
{
    return *instancePtr();
}

CommandPtr QELCommands::find(const QString& cmd) const
{
    // An unknown name gives a null pointer, because QHash::value returns a default-made value and
    // inserts nothing. Callers must test the result.
    return m_byName.value(cmdFold(cmd));
}

// Makes a bare record for a name that was bound before it was registered; a later Add fills in the
// rest. The caller must have found no record of that name, since a second call would put a
// duplicate into m_commands.
CommandPtr QELCommands::newRecord(const QString& cmd, bool enabled)
{
    auto c = std::make_shared<clsCommand>();
    c->Cmd = cmd;
    c->Enabled = enabled;
    // Both states start equal. After AddTarget (true) the command comes on as soon as a target
    // handles it; after AddCObject (false) it stays off until Enable asks for it.
    c->m_wanted = enabled;
    m_commands.push_back(c);
    m_byName.insert(cmdFold(cmd), c);
    return c;
}

void QELCommands::bindKey(const QString& cmd, int16_t keyCode, int16_t shift)
{
    // keyOf puts the key code in the upper 16 bits and the shift bits in the lower 16: code 83
    // with shift 2 gives 0x00530002. The operator makes an empty list for a new key, and the name
    // appended below fills it.
    QStringList& names = m_keys[keyOf(keyCode, shift)];
    for (const QString& n : names)
        if (n.compare(cmd, Qt::CaseInsensitive) == 0)
            return;
    names << cmd;
}

void QELCommands::unbindKey(const QString& cmd, int16_t keyCode, int16_t shift)
{
    auto it = m_keys.find(keyOf(keyCode, shift));
    if (it == m_keys.end())
        return;
    // Walks from the end so that removing an entry does not shift the ones still to be looked at.
    for (qsizetype i = it->size() - 1; i >= 0; --i)
        if (it->at(i).compare(cmd, Qt::CaseInsensitive) == 0)
            it->removeAt(i);
    // An empty list must not stay behind: HotkeyExecute takes the mere presence of an entry as
    // "this key is bound" and would consume the key press.
    if (it->isEmpty())
        m_keys.erase(it);
}

QStringList QELCommands::keyBindings(int16_t keyCode, int16_t shift) const
{
    return m_keys.value(keyOf(keyCode, shift));
}

bool QELCommands::isRowFilterCommand(const QString& cmd)
{
    return cmd.compare(QLatin1String("cmdRowFilterBySel"), Qt::CaseInsensitive) == 0
           || cmd.compare(QLatin1String("cmdExRowFilterBySel"), Qt::CaseInsensitive) == 0;
}

CommandPtr QELCommands::Add(int16_t idCmd, const QString& cmd, int16_t idCaption, int16_t idToolTipText,
                            int16_t keyCode, int16_t shift, bool noKeyHook, const QString& category,
                            const QString& lCategory, const QString& origCmd)
{
    // An existing record is updated in place, so pointers to it held elsewhere stay valid and see
    // the new values. A new one enters the list and the name map only after its fields are filled.
    Proc p(m_bug, QStringLiteral("QELCommands.Add"));
    p.setErrorAction(action::Quiet);
    return p.run(CommandPtr(), [&] {
        CommandPtr c = find(cmd);
        const bool isNew = !c;
        if (isNew) {
            c = std::make_shared<clsCommand>();
            c->Cmd = cmd;
        }
        bool userKey = false;
        // The user's stored key is looked up only when the caller passes no key of its own, names
        // a category and wants the key hooked. A built-in key therefore takes precedence over a
        // stored one.
        if (keyCode == 0 && !category.isEmpty() && !noKeyHook && m_hotkeyReader) {
            // The user's own key, stored as "keycode,shift".
            const QString stored =
                m_hotkeyReader(QStringLiteral("Hotkey.") + category, origCmd.isEmpty() ? cmd : origCmd).trimmed();
            // For "83,2" the comma is at index 2, so the left part gives key code 83 and the rest
            // gives shift 2. Text without a comma, such as "83", leaves the command without a key.
            const qsizetype comma = stored.indexOf(QLatin1Char(','));
            if (comma >= 0) {
                bool okKey = false;
                bool okShift = false;
                const int k = stored.left(comma).trimmed().toInt(&okKey);
                const int s = stored.mid(comma + 1).trimmed().toInt(&okShift);
                // A value the options page did not write (no numbers) gives no key.
                if (okKey && okShift && k > 0 && k <= 0xFF && s >= 0 && s <= 7) {
                    keyCode = int16_t(k);
                    shift = int16_t(s);
                    userKey = true;
                }
            }
        }
        c->idCmd = idCmd;
        // For an existing record this may change the spelling, but only in case, so its folded key
        // in m_byName stays right.
        c->Cmd = cmd;
        c->idCaption = idCaption;
        c->idToolTipText = idToolTipText;
        c->KeyCode = keyCode;
        c->Shift = shift;
        c->Category = category;
        c->LCategory = lCategory;
        c->UserHotKey = userKey;
        c->OrigCmd = origCmd;
        // With noKeyHook the record still carries the key, and HKName can show it, but the key
        // table does not learn of it and HotkeyExecute will not find the command by it.
        if (keyCode >= 1 && !noKeyHook)
            bindKey(cmd, keyCode, shift);
        if (isNew) {
            m_commands.push_back(c);
            m_byName.insert(cmdFold(cmd), c);
        }
        return c;
    });
}

CommandPtr QELCommands::Item(const QString& name) const
{
    return find(name);
}

CommandPtr QELCommands::Item(const Variant& nameOrNumber) const
{
    // Text such as "12" is treated as a menu number, while blank text is kept out of this branch
    // and goes to the name search.
    if (nameOrNumber.isNumericKind() || (nameOrNumber.isString() && nameOrNumber.isNumeric()
                                         && !nameOrNumber.stringRef().trimmed().isEmpty())) {
        const int32_t n = nameOrNumber.toLongOr(0);
        for (const CommandPtr& c : m_commands)
            if (c->idCmd == n)
                return c;
        // A number that matches no record ends the search here; it is not tried again as a name.
        return nullptr;
    }
    return find(nameOrNumber.toText());
}

void QELCommands::Remove(const QString& cmd)
{
    const CommandPtr c = find(cmd);
    if (!c)
        return;
    // Only the name map and the list are cleaned. Names left in m_keys are dropped by
    // HotkeyExecute when the key is next pressed, and a queued name simply finds no record when
    // its turn comes.
    m_byName.remove(cmdFold(cmd));
    std::erase(m_commands, c);
}

void QELCommands::Clear()
{
    m_commands.clear();
    m_byName.clear();
    m_keys.clear();
}

std::vector<Variant> QELCommands::enumerate()
{
    // The caller gets a list of its own, so adding or removing commands during a script's loop
    // does not disturb the iteration.
    std::vector<Variant> items;
    items.reserve(m_commands.size());
    for (const CommandPtr& c : m_commands)
        items.emplace_back(ObjectPtr(c));
    return items;
}

// ---------------------------------------------------------------- targets and objects

void QELCommands::AddTarget(const QString& cmd, IQELCommands& target, bool addToHead)
{
    Proc p(m_bug, QStringLiteral("QELCommands.AddTarget"));
    p.run([&] {
        CommandPtr c = find(cmd);
        if (!c)
            c = newRecord(cmd, true);
        // The ID is the target's identity here, not its address. That is how a temporary adapter
        // around the same script object can later remove the binding.
        const QString key = cmdTargetKey(target.QueryID());
        // Entries whose target is gone are dropped first, so they cannot pile up or match the key
        // comparison below.
        std::erase_if(c->m_targets, [](const clsCommand::Target& t) { return t.target.expired(); });
        // Binding the same target twice changes nothing, not even its position when addToHead is
        // set. To move a target to the front, remove it first.
        for (const clsCommand::Target& t : c->m_targets)
            if (t.key == key)
                return;
        clsCommand::Target entry{key, target.ref(), nullptr};
        if (addToHead)
            c->m_targets.insert(c->m_targets.begin(), std::move(entry));
        else
            c->m_targets.push_back(std::move(entry));
        // The new target may be the first that handles the command. If Enable(true) was asked for
        // earlier, the command and its buttons come on now.
        settle(*c);
    });
}

void QELCommands::RemoveTarget(const QString& cmd, IQELCommands& target)
{
    Proc p(m_bug, QStringLiteral("QELCommands.RemoveTarget"));
    p.setErrorAction(action::Quiet);
    p.run([&] {
        const CommandPtr c = find(cmd);
        if (!c)
            return;
        const QString key = cmdTargetKey(target.QueryID());
        std::erase_if(c->m_targets, [&](const clsCommand::Target& t) { return t.key == key; });
        settle(*c);
    });
}

void QELCommands::RemoveTargets(IQELCommands& target)
{
    Proc p(m_bug, QStringLiteral("QELCommands.RemoveTargets"));
    p.setErrorAction(action::GoOn);
    p.run([&] {
        const QString key = cmdTargetKey(target.QueryID());
        // Goes through every record, as a target keeps no list of its commands. Only records that
        // really lost an entry are settled, so the others cause no calls to their buttons and menu
        // items.
        for (const CommandPtr& c : m_commands)
            if (std::erase_if(c->m_targets, [&](const clsCommand::Target& t) { return t.key == key; }) > 0)
                settle(*c);
    });
}

void QELCommands::AddCObject(const QString& cmd, CommandUIObject& object)
{
    Proc p(m_bug, QStringLiteral("QELCommands.AddCObject"));
    p.run([&] {
        QString key = object.tag();
        // The first object without a tag gets "ID1". The tag is stored in the object itself, so
        // later bindings to other commands reuse it and RemoveCObject can find the entry again.
        if (key.isEmpty()) {
            key = cmdTargetKey(CID());
            object.setTag(key);
        }
        CommandPtr c = find(cmd);
        if (!c)
            c = newRecord(cmd, false);
        std::erase_if(c->m_objects, [](const clsCommand::UIObject& o) { return o.object.expired(); });
        for (const clsCommand::UIObject& o : c->m_objects)
            if (o.key == key)
                return;
        // Binding does not switch the object. It keeps its own enabled state until a later change
        // of the command walks over the list.
        c->m_objects.push_back({key, object.ref()});
    });
}

void QELCommands::RemoveCObject(const QString& cmd, CommandUIObject& object)
{
    Proc p(m_bug, QStringLiteral("QELCommands.RemoveCObject"));
    p.setErrorAction(action::Quiet);
    p.run([&] {
        const CommandPtr c = find(cmd);
        if (!c)
            return;
        const QString key = object.tag();
        std::erase_if(c->m_objects, [&](const clsCommand::UIObject& o) { return o.key == key; });
    });
}

// ---------------------------------------------------------------- state

void QELCommands::Enable(const QString& cmd, bool state, bool buttonOnly)
{
    Proc p(m_bug, QStringLiteral("QELCommands.Enable"));
    p.setErrorAction(action::Quiet);
    p.run([&] {
        const CommandPtr c = find(cmd);
        if (!c)
            return;
        // The request is remembered before it is tested against the targets. With no target the
        // command stays off now, but settle turns it on once a suitable target is added.
        c->m_wanted = state;
        // A command no target carries out stays grey.
        if (state && !handledBy(*c))
            state = false;
        // The two row-filter commands are applied to their objects every
        // time: their buttons are switched by the grids as well.
        if (c->Enabled == state && !isRowFilterCommand(cmd))
            return;
        c->Enabled = state;
        setObjectsEnabled(*c, state, buttonOnly);
    });
}

void QELCommands::setObjectsEnabled(clsCommand& c, bool state, bool buttonOnly)
{
    for (const clsCommand::UIObject& o : c.m_objects) {
        const auto object = o.object.lock();
        if (!object || (buttonOnly && !object->isButton()))
            continue;
        // The try block sits inside the loop so that each object fails on its own and the ones
        // after it are still switched.
        try {
            object->setEnabled(state);
        } catch (...) {
            qel::reportIgnoredError();
            // One object that fails does not stop the walk.
        }
    }
}

void QELCommands::settle(clsCommand& c)
{
    // m_wanted is read but never changed here. If a command was asked on and its only target
    // leaves, Enabled becomes false; when a target returns, it becomes true again without a new
    // Enable call.
    const bool state = c.m_wanted && handledBy(c);
    if (c.Enabled == state)
        return;
    c.Enabled = state;
    setObjectsEnabled(c, state, false);
}

bool QELCommands::handledBy(const clsCommand& c)
{
    for (const clsCommand::Target& t : c.m_targets) {
        // A script adapter is reached through its owning pointer, other targets through the weak
        // one. A target that has gone away gives null and does not count as handling the command.
        const std::shared_ptr<IQELCommands> target = t.owned ? t.owned : t.target.lock();
        if (target && target->Handles(c.Cmd))
            return true;
    }
    return false;
}

bool QELCommands::IsHandled(const QString& cmd) const
{
    const CommandPtr c = find(cmd);
    return c && handledBy(*c);
}

void QELCommands::Disable(const QString& cmd)
{
    Proc p(m_bug, QStringLiteral("QELCommands.Disable"));
    p.setErrorAction(action::Quiet);
    p.run([&] {
        const CommandPtr c = find(cmd);
        // Cleared even when the command is already off. Otherwise an earlier Enable(true) would
        // still stand, and the next target added would switch the command on.
        if (c)
            c->m_wanted = false;
        // Unlike Enable with false, this leaves the objects alone when the command is already off,
        // for the row-filter commands too.
        if (!c || !c->Enabled)
            return;
        c->Enabled = false;
        for (const clsCommand::UIObject& o : c->m_objects) {
            if (const auto object = o.object.lock()) {
                try {
                    object->setEnabled(false);
                } catch (...) {
                    qel::reportIgnoredError();
                }
            }
        }
    });
}

void QELCommands::Check(const QString& cmd, bool checked, bool buttonOnly)
{
    Proc p(m_bug, QStringLiteral("QELCommands.Check"));
    p.setErrorAction(action::Quiet);
    p.run([&] {
        const CommandPtr c = find(cmd);
        if (!c)
            return;
        // The check mark goes straight to the objects and is not kept in the record, so an object
        // bound later does not receive it.
        for (const clsCommand::UIObject& o : c->m_objects) {
            const auto object = o.object.lock();
            if (!object || (buttonOnly && !object->isButton()))
                continue;
            try {
                object->setChecked(checked);
            } catch (...) {
                qel::reportIgnoredError();
            }
        }
    });
}

void QELCommands::Show(const QString& cmd, bool state)
{
    Proc p(m_bug, QStringLiteral("QELCommands.Show"));
    p.setErrorAction(action::Quiet);
    p.run([&] {
        // Only the record changes; bound objects are not told. HotkeyExecute skips a hidden
        // command, while Execute does not look at Hidden.
        if (const CommandPtr c = find(cmd))
            c->Hidden = !state;
    });
}

// ---------------------------------------------------------------- execution

bool QELCommands::Execute(const QString& cmd, const Variant& p1, const Variant& p2, const Variant& p3)
{
    Proc p(m_bug, QStringLiteral("QELCommands.Execute"));
    p.setErrorAction(action::Quiet);
    return p.run(false, [&] {
        const CommandPtr c = find(cmd);
        if (!c)
            return false;
        // For a row-filter command with bound objects the record's Enabled is not consulted: the
        // state of the first live button counts instead. If only menu items are bound, the command
        // goes on to its targets.
        if (isRowFilterCommand(cmd) && c->HasObjects()) {
            // The first bound toolbar button decides; without one the command goes on.
            for (const clsCommand::UIObject& o : c->m_objects) {
                const auto object = o.object.lock();
                if (object && object->isButton()) {
                    if (!object->isEnabled())
                        return false;
                    break;
                }
            }
        } else if (!c->Enabled) {
            return false;
        }
        // Tested before logging, so the action log gets an entry only for a command that has
        // passed the state checks and has targets to ask.
        if (!c->HasTargets())
            return false;
        ActionLog::LogAction(QStringLiteral("cmdExec:") + cmd);
        // A target may add or remove targets while it runs: the walk goes
        // over the list as it was.
        const std::vector<clsCommand::Target> targets = c->m_targets;
        for (const clsCommand::Target& t : targets) {
            const auto target = t.owned ? t.owned : t.target.lock();
            if (!target)
                continue;
            // Made anew for each target, so values that one target writes into the list do not
            // reach the next.
            Args params{p1, p2, p3};
            if (target->Execute(cmd, params))
                return true;
        }
        return false;
    });
}

void QELCommands::UserExecute(const QString& cmd, const Variant& p1, const Variant& p2, const Variant& p3)
{
    Proc p(m_bug, QStringLiteral("QELCommands.UserExecute"));
    p.run([&] {
        // This also stops re-entry: while the command below runs, another UserExecute or hot key
        // is refused. Code that must run a command from inside a target calls Execute, which does
        // not test these flags.
        if (BusyByUser || BusyByScript)
            return;
        CmdBusyScope busy(BusyByUser);
        Execute(cmd, p1, p2, p3);
    });
}

int QELCommands::connectPostPone(PostPoneHandler handler)
{
    // Numbers start at 1 and the counter only goes up, so an old id does not come to mean a newer
    // handler, and disconnecting an id twice does no harm.
    const int id = ++m_nextHandler;
    m_postPone.emplace_back(id, std::move(handler));
    return id;
}

void QELCommands::disconnectPostPone(int id)
{
    std::erase_if(m_postPone, [id](const auto& h) { return h.first == id; });
}

bool QELCommands::Post(const QString& cmd)
{
    Proc p(m_bug, QStringLiteral("QELCommands.Post"));
    return p.run(false, [&] {
        bool accepted = false;
        // Walks over a copy, so a handler may connect or disconnect handlers while it is called.
        // All of them share the one accepted flag, and a later handler can change what an earlier
        // one set.
        const auto handlers = m_postPone;
        for (const auto& h : handlers)
            h.second(accepted);
        // Placed after the handlers and before both outcomes, so a pending shut-down stops
        // queueing as well as immediate execution.
        p.RaiseShutdownError();
        if (accepted) {
            // Only the name is queued. The record, its state and its targets are looked up when
            // Schedule runs it, so a command disabled in the meantime is then refused by the usual
            // checks.
            m_queue << cmd;
            return true;
        }
        return Execute(cmd);
    });
}

bool QELCommands::Schedule()
{
    Proc p(m_bug, QStringLiteral("QELCommands.Schedule"));
    p.setErrorAction(action::Quiet);
    return p.run(false, [&] {
        // Only what was queued before this batch runs now; commands posted
        // meanwhile wait for the next batch.
        const qsizetype n = m_queue.size();
        for (qsizetype i = 0; i < n && !m_queue.isEmpty(); ++i) {
            // Taken off before it runs, so a nested Schedule cannot run the same entry a second
            // time.
            const QString cmd = m_queue.takeFirst();
            CmdBusyScope busy(BusyByUser);
            Execute(cmd);
        }
        return m_queue.isEmpty();
    });
}

bool QELCommands::HotkeyExecute(int16_t& keyCode, int16_t shift)
{
    Proc p(m_bug, QStringLiteral("QELCommands.HotkeyExecute"));
    p.setErrorAction(action::Quiet);
    return p.run(false, [&] {
        // Leaving here or at the tests below keeps keyCode as it was, so the caller can go on
        // treating the key as ordinary input.
        if (BusyByUser || BusyByScript)
            return false;
        // Held through the whole walk, so user commands and hot keys arriving while these commands
        // run are refused. Post calls Execute rather than UserExecute and is not blocked by it.
        CmdBusyScope busy(BusyByUser);
        // Keys with a modifier and the function keys F1..F16 only; never the
        // modifier keys themselves.
        if (keyCode == keys::vk::Shift || keyCode == keys::vk::Control || keyCode == keys::vk::Alt)
            return false;
        if (shift == 0 && (keyCode < keys::vk::F1 || keyCode > keys::vk::F16))
            return false;
        auto it = m_keys.find(keyOf(keyCode, shift));
        if (it == m_keys.end())
            return false;
        // Kept because keyCode is set to 0 next, while unbindKey still needs the real code to find
        // the entry.
        const int16_t pressed = keyCode;
        keyCode = 0;   // consumed, even when nothing runs
        bool result = false;
        // A copy is needed: unbindKey may erase this very entry, and a command that runs may
        // change the bindings, either of which could make the iterator invalid.
        const QStringList names = *it;
        for (const QString& name : names) {
            const CommandPtr c = find(name);
            if (!c) {
                // A removed command leaves the key's list on first use.
                unbindKey(name, pressed, shift);
                continue;
            }
            // Several commands can share a key, and each one that is enabled and visible is posted
            // in binding order. The value returned is that of the last one posted, not a
            // combination.
            if (c->Enabled && !c->Hidden)
                result = Post(name);
        }
        return result;
    });
}

// ---------------------------------------------------------------- user hot keys

void QELCommands::captionObjects(clsCommand& c)
{
    // With caption "Save" and key text "Ctrl+S", a button's tool tip becomes "Save (Ctrl+S)",
    // while a menu item gets both parts with character 8 between them. Without a key both get the
    // plain caption, which removes an old key text.
    const QString caption = c.Caption();
    const QString keyText = c.HKName();
    for (const clsCommand::UIObject& o : c.m_objects) {
        const auto object = o.object.lock();
        if (!object)
            continue;
        try {
            if (object->isButton())
                object->setToolTipText(keyText.isEmpty() ? caption : caption + QStringLiteral(" (") + keyText + QLatin1Char(')'));
            else
                object->setCaption(keyText.isEmpty() ? caption : caption + QChar(8) + keyText);
        } catch (...) {
            qel::reportIgnoredError();
        }
    }
}

bool QELCommands::AssignHotkey(const QString& cmd, int16_t keyCode, int16_t shift)
{
    Proc p(m_bug, QStringLiteral("QELCommands.AssignHotkey"));
    p.setErrorAction(action::Quiet);
    return p.run(false, [&] {
        const CommandPtr c = find(cmd);
        if (!c)
            return false;
        // A key that did not come from the user is fixed. A command without a key, or with a user
        // key, may be given another one.
        if (c->KeyCode != 0 && !c->UserHotKey)
            return false;   // built-in keys cannot be changed
        if (c->KeyCode == keyCode && c->Shift == shift)
            return true;
        // The old binding must go before the fields are overwritten, because they are what tells
        // under which key the name is filed.
        if (c->KeyCode != 0)
            unbindKey(c->Cmd, c->KeyCode, c->Shift);
        c->KeyCode = keyCode;
        c->Shift = shift;
        // Key code 0 takes the user's key away and clears the mark, leaving the command free for a
        // later assignment. The change is made in memory only; nothing here writes the stored
        // "keycode,shift" text.
        c->UserHotKey = keyCode != 0;
        if (keyCode != 0)
            bindKey(c->Cmd, keyCode, shift);
        captionObjects(*c);
        return true;
    });
}

ds::ParamsPtr QELCommands::GetCommandsList() const
{
    ds::ParamsPtr list = ds::IQELParamsImpl::create();
    for (const CommandPtr& c : m_commands) {
        // Commands without a category have no user-assignable key and are left out of the list.
        if (c->Category.isEmpty())
            continue;
        // Asked before section() is called for the category, so that the first command met there
        // supplies its label. Later commands with a different LCategory do not change it.
        const bool known = list->Exists(c->Category);
        ds::ParamsPtr category = list->section(c->Category);
        if (!known)
            category->setItem(QStringLiteral("_L"), c->LCategory);
        ds::ParamsPtr entry = category->section(c->Cmd);
        entry->setItem(QStringLiteral("_C"), c->Caption().remove(QLatin1Char('&')));
        entry->setItem(QStringLiteral("_K"), Variant::fromInteger(c->KeyCode));
        entry->setItem(QStringLiteral("_S"), Variant::fromInteger(c->Shift));
        entry->setItem(QStringLiteral("_U"), c->UserHotKey);
        entry->setItem(QStringLiteral("_O"), c->OrigCmd);
    }
    return list;
}

// ---------------------------------------------------------------- members

const MemberTable* QELCommands::memberTable() const
{
    // These helpers are static so that the capture-less functions in the table can use them.
    // Missing trailing arguments read as empty text, 0 or false, so a script may leave them out.
    static auto self = [](Object& o) -> QELCommands& { return static_cast<QELCommands&>(o); };
    static auto arg = [](Args& a, std::size_t i) -> Variant { return i < a.size() ? a[i] : Variant::missing(); };
    static auto text = [](Args& a, std::size_t i) -> QString {
        return i < a.size() && !a[i].isMissing() ? a[i].toText() : QString();
    };
    static auto num = [](Args& a, std::size_t i) -> int16_t {
        return int16_t(i < a.size() && !a[i].isMissing() ? a[i].toLongOr(0) : 0);
    };
    static auto flag = [](Args& a, std::size_t i) { return i < a.size() && !a[i].isMissing() && a[i].isTrue(); };
    // A null record becomes Nothing for the script, so looking up an unknown command through Item
    // gives a value that can be tested.
    static auto obj = [](const CommandPtr& c) { return c ? Variant(ObjectPtr(c)) : Variant::nothing(); };
    static const MemberTable table(QStringLiteral("QELCommands"), {
        {QStringLiteral("Add"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant {
             return obj(self(o).Add(num(a, 0), text(a, 1), num(a, 2), num(a, 3), num(a, 4), num(a, 5), flag(a, 6),
                                    text(a, 7), text(a, 8), text(a, 9)));
         }},
        {QStringLiteral("Item"), [](Object& o, Args& a) -> Variant { return obj(self(o).Item(arg(a, 0))); }},
        {QStringLiteral("Count"), [](Object& o, Args&) -> Variant { return Variant(int(self(o).Count())); }},
        {QStringLiteral("Remove"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant { self(o).Remove(text(a, 0)); return Variant(); }},
        {QStringLiteral("Clear"), nullptr, nullptr, [](Object& o, Args&) -> Variant { self(o).Clear(); return Variant(); }},
        {QStringLiteral("Cleanup"), nullptr, nullptr,
         [](Object& o, Args&) -> Variant { self(o).Cleanup(); return Variant(); }},
        {QStringLiteral("AddTarget"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant {
             QELCommands& r = self(o);
             const ObjectPtr target = arg(a, 1).toObject();
             // Binding insists on an object and raises an error without one, whereas RemoveTarget
             // and RemoveTargets quietly do nothing in that case.
             if (!target)
                 raise(err::ObjectRequired);
             auto adapter = std::make_shared<CmdScriptTarget>(target);
             // The registry holds only a weak reference at this point, so the local pointer must
             // live until the loop below has stored the owning one. If the script object was
             // already bound, its key is found, no entry points to this adapter and it is dropped
             // on return.
             r.AddTarget(text(a, 0), *adapter, flag(a, 2));
             // The registry keeps the adapter alive while it is bound.
             if (const CommandPtr c = r.find(text(a, 0)))
                 for (clsCommand::Target& t : c->m_targets)
                     if (t.target.lock() == adapter)
                         t.owned = adapter;
             return Variant();
         }},
        {QStringLiteral("RemoveTarget"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant {
             const ObjectPtr target = arg(a, 1).toObject();
             if (target) {
                 // A short-lived adapter is enough here: removal compares only the key built from
                 // QueryID, so it finds the entry made with an earlier adapter.
                 CmdScriptTarget adapter(target);
                 self(o).RemoveTarget(text(a, 0), adapter);
             }
             return Variant();
         }},
        {QStringLiteral("RemoveTargets"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant {
             const ObjectPtr target = arg(a, 0).toObject();
             if (target) {
                 CmdScriptTarget adapter(target);
                 self(o).RemoveTargets(adapter);
             }
             return Variant();
         }},
        {QStringLiteral("tID"), [](Object& o, Args&) -> Variant { return Variant(int(self(o).tID())); }},
        {QStringLiteral("CID"), [](Object& o, Args&) -> Variant { return Variant(int(self(o).CID())); }},
        {QStringLiteral("Enable"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant {
             // The state counts as true when left out, unlike the other flags, so Enable with only
             // a name switches the command on.
             self(o).Enable(text(a, 0), a.size() < 2 || a[1].isMissing() || a[1].isTrue(), flag(a, 2));
             return Variant();
         }},
        {QStringLiteral("Disable"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant { self(o).Disable(text(a, 0)); return Variant(); }},
        {QStringLiteral("Check"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant { self(o).Check(text(a, 0), flag(a, 1), flag(a, 2)); return Variant(); }},
        {QStringLiteral("Show"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant { self(o).Show(text(a, 0), flag(a, 1)); return Variant(); }},
        {QStringLiteral("Execute"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant {
             return Variant(self(o).Execute(text(a, 0), arg(a, 1), arg(a, 2), arg(a, 3)));
         }},
        {QStringLiteral("UserExecute"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant {
             self(o).UserExecute(text(a, 0), arg(a, 1), arg(a, 2), arg(a, 3));
             return Variant();
         }},
        {QStringLiteral("Post"), nullptr, nullptr, [](Object& o, Args& a) -> Variant { return Variant(self(o).Post(text(a, 0))); }},
        {QStringLiteral("Schedule"), nullptr, nullptr, [](Object& o, Args&) -> Variant { return Variant(self(o).Schedule()); }},
        {QStringLiteral("HotkeyExecute"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant {
             // HotkeyExecute changes the key code through a reference, so it works on a local
             // variable, and the result is written back to the script's first argument if there is
             // one.
             int16_t key = num(a, 0);
             const bool result = self(o).HotkeyExecute(key, num(a, 1));
             if (!a.empty())
                 a[0] = Variant::fromInteger(key);   // the key code is passed by reference
             return Variant(result);
         }},
        {QStringLiteral("AssignHotkey"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant { return Variant(self(o).AssignHotkey(text(a, 0), num(a, 1), num(a, 2))); }},
        {QStringLiteral("GetCommandsList"), nullptr, nullptr,
         [](Object& o, Args&) -> Variant { return Variant(ObjectPtr(self(o).GetCommandsList())); }},
        {QStringLiteral("BusyByUser"), [](Object& o, Args&) -> Variant { return Variant(self(o).BusyByUser); },
         [](Object& o, Args&, const Variant& v) { self(o).BusyByUser = v.isTrue(); }},
        {QStringLiteral("BusyByScript"), [](Object& o, Args&) -> Variant { return Variant(self(o).BusyByScript); },
         [](Object& o, Args&, const Variant& v) { self(o).BusyByScript = v.isTrue(); }},
    });
    return &table;
}

}  // namespace qel
