/*
 * Runs stored and document scripts as modules of one Basic engine and links them to the script
 * editor. Scripts are grouped in a collection per context; once it is initialised, each script
 * gets a module name, enters the manager's module list and sees the objects published to the
 * collection. Collections not initialised hold templates, and a copy shares text with its template
 * through its parent. readMacro loads the source from its row when needed, and storeText writes it
 * back. Create sets up engine, editor and commands; Destroy with an empty context releases them.
 */
#include "client/scripting/scriptman.h"
#include "client/data/dataglobals.h"
#include "client/scripting/docscripts.h"
#include "client/scripting/scriptconst.h"
#include "client/scripting/storedscripts.h"
#include "client/document/docconst.h"
#include "client/document/dochooks.h"
#include "components/dataserver/server/server.h"
#include "components/dataserver/core/registry_names.h"
#include "components/layout/cellinfo.h"
#include "shared/msgbox.h"
#include "shared/settings.h"
#include "shared/uistrings.h"

#include <QtCore/QSet>

namespace qel::scripting {

namespace {

// One flag for all managers; runCellScript clears it while a cell script runs and then restores
// it.
bool s_engineIdle = false;
// The character that ends a module text handed to the engine.
const QChar kEndOfText(26);
// Both the insert and the lookup of contexts, keys and modules must go through this, or names that
// differ in letter case would miss each other.
QString foldKey(const QString& key)
{
    return key.toLower();
}
}  // namespace

// ------------------------------------------------------------------ Script

void Script::setParent(const std::shared_ptr<Script>& parent)
{
    m_parent = parent;
    if (!parent)
        return;
    // The location is copied in any case, but the text only when the parent has read it; otherwise
    // isLoaded is copied as false and loadSource reads the row later.
    location = parent->location;
    if (parent->location.isLoaded)
        source = parent->source;
}

// ------------------------------------------------------------------ ScriptCollection

ScriptPtr ScriptCollection::add(const QString& key, const ScriptPtr& parent)
{
    // Named keys are unique without regard to case, and a duplicate gives null. Scripts with an
    // empty key may repeat, but item() cannot find them.
    if (!key.isEmpty() && m_byKey.contains(foldKey(key)))
        return nullptr;
    auto script = std::make_shared<Script>();
    script->m_key = key;
    script->setParent(parent);
    if (parent)
        script->caption = parent->caption;
    m_scripts.push_back(script);
    if (!key.isEmpty())
        m_byKey.insert(foldKey(key), script);
    // Before init() the script is only kept; afterwards it becomes a module at once.
    if (m_initialised)
        registerScript(script);
    return script;
}

ScriptPtr ScriptCollection::item(const QString& key) const
{
    return m_byKey.value(foldKey(key));
}

void ScriptCollection::remove(const ScriptPtr& script)
{
    if (!script || std::erase(m_scripts, script) == 0)
        return;
    if (!script->key().isEmpty() && m_byKey.value(foldKey(script->key())) == script)
        m_byKey.remove(foldKey(script->key()));
    auto manager = m_manager.lock();
    if (manager && !script->name().isEmpty())
        manager->unRegScript(script);
}

void ScriptCollection::registerScript(const ScriptPtr& script)
{
    auto manager = m_manager.lock();
    if (!manager)
        return;
    // The name must be set first, because regScript ignores a script without one. The objects
    // follow once the module is known to the manager.
    script->m_name = QStringLiteral("**") + QString::number(manager->nextModuleNumber());
    manager->regScript(script);
    publishToModule(script->m_name);
}

void ScriptCollection::publishToModule(const QString& module)
{
    auto manager = m_manager.lock();
    if (!manager)
        return;
    // Gives a new module everything published so far; publish() covers the opposite case, a new
    // object for modules that exist already.
    for (const auto& [name, object] : m_published)
        publishTo(*manager, module, name, object);
}

// For module **7 and the name Doc the extension is called "**7|-Doc."; unRegScript has the engine
// remove a module's extensions again.
void ScriptCollection::publishTo(ScriptMan& manager, const QString& module, const QString& name, const ObjectPtr& object)
{
    // Scoped to the module: "<module>|-<name>."
    manager.engine()->addExtension(module + QStringLiteral("|-") + name + QLatin1Char('.'), object);
}

void ScriptCollection::publish(const QString& name, const ObjectPtr& object)
{
    // A name published again, in any letter case, replaces its object, so later modules get only
    // the newest one.
    const auto same = [&](const auto& entry) { return entry.first.compare(name, Qt::CaseInsensitive) == 0; };
    auto found = std::find_if(m_published.begin(), m_published.end(), same);
    if (found != m_published.end())
        found->second = object;
    else
        m_published.emplace_back(name, object);
    auto manager = m_manager.lock();
    if (!manager)
        return;
    for (const ScriptPtr& script : m_scripts)
        if (!script->name().isEmpty())
            publishTo(*manager, script->name(), name, object);
}

void ScriptCollection::init()
{
    // A second call does nothing, so modules keep the names they have.
    if (m_initialised)
        return;
    for (const auto& script : m_scripts)
        registerScript(script);
    m_initialised = true;
}

void ScriptCollection::clear()
{
    auto manager = m_manager.lock();
    // The modules leave the manager before the list is emptied. Published objects go too, and the
    // collection can then be filled and initialised anew.
    for (const auto& script : m_scripts) {
        if (manager && !script->name().isEmpty())
            manager->unRegScript(script);
    }
    m_scripts.clear();
    m_byKey.clear();
    m_published.clear();
    m_initialised = false;
}

// ------------------------------------------------------------------ ScriptMan

ScriptMan::ScriptMan() = default;

ScriptMan::~ScriptMan()
{
    // The collections' weak pointers to this manager have expired by now, so clear() skips the
    // single modules and the engine is released as a whole.
    Destroy(QString());
}

void ScriptMan::install()
{
    // What one run of a script may take of memory: the machine-wide setting
    // "ScriptMemoryMB" (0: no limit), else the engine's own default.
    QELSettings machine;
    machine.setUser(QStringLiteral("Default"));
    bool ok = false;
    const qlonglong megabytes = machine.Value(QStringLiteral("ScriptMemoryMB")).toLongLong(&ok);
    // A setting that is negative or not a number leaves the engine's default. The shift turns
    // megabytes into bytes: 512 gives 536870912.
    if (ok && megabytes >= 0)
        basic::Engine::setDefaultMemoryLimit(int64_t(megabytes) << 20);
    // An array beyond the engine's size is told in the user's language.
    basic::setArrayTooLargeText(
        [](const QString& most) { return UIStrings::GetUIString(textid::ArrayTooLarge, QStringList{most}); });
    // Managers must be owned by a shared_ptr, because scripts() calls shared_from_this.
    dataHooks().newScriptManager = []() -> std::shared_ptr<ScriptManager> { return std::make_shared<ScriptMan>(); };
    installDocumentScripts();
}

// Create asks the engine for the library by this same text, so registration and request must
// agree.
const QString kTypeLibraryReference = QStringLiteral("{CDC062A7-BEE1-4392-B7CC-486EC1613345}#6.0#0#");

namespace {
// The commands this manager carries out.
const QString kSaveActive = QStringLiteral("cmd_SBE_SaveActive");
const QString kRestoreActive = QStringLiteral("cmd_SBE_RestoreActive");
const QString kReloadScript = QStringLiteral("cmd_ReloadScript");
const QString kReloadMacro = QStringLiteral("cmd_ReloadMacro");
const QString kScriptEditor = QStringLiteral("cmdToolsScriptEditor");
const QString kShowEditor = QStringLiteral("cmd_ShowSAXEditor");
// The context whose copies of the stored scripts and macros the editor opens
// when no document has a script open ("*" never begins a document's context).
const QString kEditorContext = QStringLiteral("*Stored");

ScriptEditorFactory& editorFactory()
{
    static ScriptEditorFactory factory;
    return factory;
}
}  // namespace

void ScriptMan::setEditorFactory(ScriptEditorFactory factory)
{
    // Create reads the factory, so it must be set before a manager's Create; a later change does
    // not affect an editor already made.
    editorFactory() = std::move(factory);
}

void registerTypeLibrary()
{
    // The static initialiser runs once per process, however many managers call this.
    static const bool once = [] {
        namespace lock = doc::lock;
        namespace kind = doc::formkind;
        basic::Engine::registerTypeLibrary(
            kTypeLibraryReference,
            {
                {QStringLiteral("qelLocked"), Variant(lock::Locked)},
                {QStringLiteral("qelCertified"), Variant(lock::Certified)},
                {QStringLiteral("qelOtherCurrency"), Variant(lock::OtherCurrency)},
                {QStringLiteral("qelReadOnly"), Variant(lock::ReadOnly)},
                {QStringLiteral("qelDesign"), Variant(lock::Design)},
                {QStringLiteral("qelInfoMode"), Variant(lock::Info)},
                {QStringLiteral("qelUnstable"), Variant(lock::Unstable)},
                {QStringLiteral("qelNoAutoEdit"), Variant(lock::NoAutoEdit)},
                {QStringLiteral("qelListLocked"), Variant(lock::ListLocked)},
                {QStringLiteral("qelLockedForm"), Variant(lock::LockedForm)},
                {QStringLiteral("qelFormList"), Variant(kind::List)},
                {QStringLiteral("qelFormDocument"), Variant(kind::Document)},
                {QStringLiteral("qelFormMultiSheet"), Variant(kind::MultiSheet)},
                {QStringLiteral("qelFormReport"), Variant(kind::Report)},
                {QStringLiteral("qelFormInformation"), Variant(kind::Information)},
            });
        return true;
    }();
    (void)once;
}

int16_t ScriptMan::Create(QELDataGlobals& session, bool noUserInterface)
{
    m_session = &session;
    m_noUI = noUserInterface;
    // The library is registered before its reference is added to the engine below.
    registerTypeLibrary();
    const auto engine = this->engine();
    engine->addExtension(kTypeLibraryReference, nullptr);
    if (const ds::ServerPtr server = session.Server()) {
        // An object proxy, whose members scripts use without a name: it
        // stands for the record cache its owner gives it.
        try {
            engine->addExtension(QStringLiteral("*"), server->NewRecords(QStringLiteral("IQELObjectProxy")));
        } catch (const Error&) {
            reportIgnoredError();
        }
        // The session's data server, as scripts know it.
        engine->addExtension(QStringLiteral("-QELServer."), server);
    }
    // A cell description whose members scripts use without a name.
    engine->addExtension(QStringLiteral("*"), layout::CellInfo::make());
    // With a user interface the editor window stands over the engine.
    if (!m_noUI && !m_editor && editorFactory())
        m_editor = editorFactory()(engine);

    QELCommands& registry = QELCommands::instance();
    // Zero means not registered with the command registry; Destroy sets it back so that a later
    // Create can register again.
    if (m_targetId == 0)
        m_targetId = registry.tID();
    registry.AddTarget(kSaveActive, *this);
    registry.AddTarget(kRestoreActive, *this);
    registry.AddTarget(kScriptEditor, *this);
    registry.AddTarget(kReloadScript, *this);
    registry.AddTarget(kReloadMacro, *this);

    // Without a user interface the stored scripts and macros are not offered.
    if (!m_noUI) {
        loadStoredScripts(*this, session.User());
        loadMacros(*this);
    }
    // Comes last because the state depends on the stored scripts just loaded.
    enableEditorCommand();
    return 0;
}

bool ScriptMan::hasStoredScripts() const
{
    // A collection that holds scripts but is not initialised is one of templates; its scripts are
    // not modules yet.
    for (const ScriptCollectionPtr& collection : m_contexts)
        if (!collection->isInitialised() && !collection->scripts().empty())
            return true;
    return false;
}

void ScriptMan::enableEditorCommand()
{
    if (m_targetId == 0)
        return;
    const bool mayEdit = (dataProgramValues().UserToolRights & doc::toolright::SaveForms) != 0;
    const bool enabled = mayEdit && (!m_moduleOrder.isEmpty() || hasStoredScripts());
    // The last state sent is remembered, so the registry is called only on a change although every
    // module registration comes through here.
    if (m_editorCommandEnabled && *m_editorCommandEnabled == enabled)
        return;
    m_editorCommandEnabled = enabled;
    QELCommands::instance().Enable(kScriptEditor, enabled);
}

void ScriptMan::openStoredScripts()
{
    const ScriptCollectionPtr editorScripts = scripts(kEditorContext);
    // Must come before the copies are added: add() then registers each at once, giving it the name
    // openModule needs, and the loop below passes over this collection.
    editorScripts->init();
    // One copy of each stored row (a script may be a template of several contexts).
    QSet<QString> copied;
    // Rows copied by an earlier call count as well, so a repeated call does not copy them twice.
    for (const ScriptPtr& present : editorScripts->scripts())
        copied.insert(present->location.table + QLatin1Char('/') + QString::number(present->location.id));
    const QList<ScriptCollectionPtr> contexts = m_contexts.values();
    for (const ScriptCollectionPtr& collection : contexts) {
        if (collection->isInitialised())
            continue;
        for (const ScriptPtr& stored : collection->scripts()) {
            const QString row = stored->location.table + QLatin1Char('/') + QString::number(stored->location.id);
            // Scripts without a table have no row to tell them apart, so they are not checked for
            // duplicates.
            if (!stored->location.table.isEmpty() && copied.contains(row))
                continue;
            copied.insert(row);
            const QString name = stored->caption.trimmed().isEmpty() ? stored->key() : stored->caption;
            // The stored script becomes the parent, so the copy takes over its location and shares
            // its text.
            ScriptPtr copy = editorScripts->add(name, stored);
            if (!copy)
                copy = editorScripts->add(QString(), stored);   // a second script of the same name
            if (!copy)
                continue;
            copy->caption = name;
            if (m_editor)
                m_editor->openModule(copy->name(), QString());
        }
    }
}

bool ScriptMan::Execute(const QString& command, Args& params)
{
    const auto is = [&](const QString& name) { return command.compare(name, Qt::CaseInsensitive) == 0; };
    if (is(kScriptEditor)) {
        if (!m_editor)
            return false;
        // No document has a script open: the stored scripts and macros.
        if (m_moduleOrder.isEmpty())
            openStoredScripts();
        // Left empty, so that editScript picks the first registered module.
        QString module;
        return editScript(module, QString());
    }
    if (is(kSaveActive) || is(kRestoreActive)) {
        // The editor names its sheet's module and text; a caller without
        // them means the editor's current sheet.
        const auto given = [&](std::size_t i) { return i < params.size() && !params[i].isMissing(); };
        const QString module = given(0) ? params[0].toText() : (m_editor ? m_editor->currentModule() : QString());
        if (is(kRestoreActive)) {
            restoreText(module);   // handled also when there is nothing to restore
            return true;
        }
        const QString text = given(1) ? params[1].toText() : (m_editor ? m_editor->currentText() : QString());
        // Saved without a question; true only when the row took the text,
        // so the sheet keeps its changes otherwise.
        return this->module(module) && writeBack(module, text, false);
    }
    return is(kReloadScript) || is(kReloadMacro);
}

bool ScriptMan::help(const QString& word)
{
    const QString text = scriptHelpText(word);
    if (text.isEmpty())
        return false;
    // The word counts as handled even when there is no user interface to show the text.
    if (!m_noUI)
        docMsgBox(text, msgstyle::OKOnly | msgstyle::Information, QString());
    return true;
}

bool ScriptMan::allowNewInstance(const QString& module)
{
    return !this->module(module);
}

bool ScriptMan::restoreText(const QString& module)
{
    const ScriptPtr script = this->module(module);
    if (!script)
        return false;
    // storeText and loadSource keep the parent's text in step with the row, so this goes back to
    // the last stored or loaded text.
    if (const ScriptPtr parent = script->parent(); parent && parent->location.isLoaded) {
        script->source = parent->source;
        return true;
    }
    if (!script->location.readOnly && !script->location.table.isEmpty()) {
        // loadSource returns at once while this is set, so it must be cleared to read the row
        // again.
        script->location.isLoaded = false;
        loadSource(*script);
    }
    return true;
}

bool ScriptMan::loadSheet(const QString& module, const QString& procedure)
{
    if (m_noUI || !m_editor)
        return false;
    return m_editor->openModule(module, procedure);
}

bool ScriptMan::editScript(QString& module, const QString& procedure)
{
    if (m_noUI || !m_editor)
        return false;
    if (module.isEmpty()) {
        if (m_moduleOrder.isEmpty())
            return false;
        // The choice is handed back to the caller through the parameter.
        module = m_moduleOrder.first();
    }
    if (!this->module(module))
        return false;
    // The editor window is shown only if the sheet opened, but the answer is true for any known
    // module.
    if (loadSheet(module, procedure))
        QELCommands::instance().Execute(kShowEditor);
    return true;
}

bool maySaveScripts()
{
    if ((dataProgramValues().UserToolRights & doc::toolright::SaveForms) != 0)
        return true;
    docMsgBox(UIStrings::textOr(textid::NoSaveRight, QStringLiteral("You have no right to save scripts.")),
              boxstyle::Exclamation);
    return false;
}

bool mayChangeRow(QELDataGlobals& session, const ds::CachePtr& row)
{
    if (!isSystemIndex(row->Field(QStringLiteral("QELIndex")).toText()))
        return true;
    const ds::ServerPtr server = session.Server();
    // Without a server the change of a system row is refused.
    if (server && server->GetProp(ds::serverprop::EditSystemObjects).isTrue())
        return true;
    docMsgBox(UIStrings::textOr(textid::SystemChange, QStringLiteral("System components may not be changed.")),
              boxstyle::Exclamation);
    return false;
}

bool ScriptMan::writeBack(const QString& module, const QString& text, bool ask, QString* editorText)
{
    Proc p(Proc::Module, QStringLiteral("clsScriptMan.WriteMacro"));
    p.setErrorAction(action::Quiet);
    return p.run(false, [&] { return storeText(module, text, ask, editorText); });
}

bool ScriptMan::storeText(const QString& module, const QString& text, bool ask, QString* editorText)
{
    const ScriptPtr script = this->module(module);
    if (!script)
        return false;
    // Set before any check, so the script holds the new text even when the user has no right to
    // save; the row and the parent keep the old one.
    script->source = text;
    const ScriptLocation& where = script->location;
    if (where.readOnly || !m_session || where.table.isEmpty() || where.field.isEmpty())
        return false;
    if (!maySaveScripts())
        return false;
    // The table and field come from the loaders and the document object, never from a user.
    const ds::CachePtr row = m_session->GetIQELObject(where.table, QString(),
                                                      QStringLiteral("ID=") + QString::number(where.id));
    if (!row || row->RecordCount() == 0)
        return false;
    row->MoveFirst();
    if (!mayChangeRow(*m_session, row))
        return false;
    if (ask && docMsgBox(UIStrings::textOr(textid::SaveChanges, QStringLiteral("Save changes?")), boxstyle::YesNoQuestion) !=
                   answer::Yes) {
        // After a No the script and the editor return to the text in the row.
        script->source = row->Field(where.field).toText();
        if (editorText)
            *editorText = script->source;
        return false;
    }
    row->setField(where.field, Variant(script->source));
    row->Update();
    // Done only after Update, so a failing write leaves the parent unchanged. readMacro copies a
    // loaded parent's text over the script's, so without this step the old text would come back.
    if (auto parent = script->parent())
        parent->source = script->source;
    return true;
}

QString ScriptMan::macroCaption(const QString& module) const
{
    const ScriptPtr script = this->module(module);
    // A blank caption or an unknown module falls back to the module name.
    return script && !script->caption.trimmed().isEmpty() ? script->caption : module;
}

std::shared_ptr<basic::Engine> ScriptMan::engine()
{
    if (!m_engine) {
        m_engine = basic::Engine::create();
        // The engine points back at this manager, which is why Destroy clears the host before
        // letting go.
        m_engine->setHost(this);
    }
    return m_engine;
}

ScriptCollectionPtr ScriptMan::scripts(const QString& context)
{
    const QString key = foldKey(context);
    auto found = m_contexts.constFind(key);
    if (found != m_contexts.constEnd())
        return found.value();
    // Asking for an unknown context creates it; hasContext asks without that effect.
    auto collection = std::make_shared<ScriptCollection>();
    collection->m_context = context;
    collection->m_manager = std::static_pointer_cast<ScriptMan>(Object::shared_from_this());
    m_contexts.insert(key, collection);
    return collection;
}

ObjectPtr ScriptMan::Scripts(const QString& context)
{
    return scripts(context);
}

bool ScriptMan::hasContext(const QString& context) const
{
    return m_contexts.contains(foldKey(context));
}

bool ScriptMan::Destroy(const QString& context)
{
    const QString key = foldKey(context);
    for (auto it = m_contexts.begin(); it != m_contexts.end();) {
        if (context.isEmpty() || it.key() == key) {
            // Taken out of the map before clear(), which can lead through unRegScript to
            // enableEditorCommand and its pass over m_contexts.
            ScriptCollectionPtr collection = it.value();
            it = m_contexts.erase(it);
            collection->clear();
            // A collection someone still holds must not register further modules here.
            collection->m_manager.reset();
        } else {
            ++it;
        }
    }
    if (context.isEmpty()) {
        // The editor goes first: it saves its place and gives the engine back.
        if (auto editor = std::move(m_editor))
            editor->unload();
        if (m_engine) {
            auto engine = std::move(m_engine);
            engine->close();
            engine->setHost(nullptr);
        }
        if (m_targetId != 0)
            QELCommands::instance().RemoveTargets(*this);
        m_targetId = 0;
        // Forgotten so that the next Create sends the state again.
        m_editorCommandEnabled.reset();
    }
    enableEditorCommand();
    return true;
}

void ScriptMan::regScript(const ScriptPtr& script)
{
    if (!script || script->name().isEmpty())
        return;
    m_modules.insert(foldKey(script->name()), script);
    // The order of registration decides which module editScript opens when none is named.
    m_moduleOrder << script->name();
    // An editor on the screen shows every new module at once.
    if (m_editor && m_editor->isShown())
        m_editor->openModule(script->name(), QString());
    enableEditorCommand();
}

void ScriptMan::unRegScript(const ScriptPtr& script)
{
    // Nothing is removed for a script never registered or already gone, so a repeated call ends
    // here.
    if (!script || !m_modules.remove(foldKey(script->name())))
        return;
    m_moduleOrder.removeAll(script->name());
    if (m_editor) {
        // Zero means that the editor has no sheet for the module.
        if (const int index = m_editor->sheetIndex(script->name()); index != 0)
            m_editor->closeSheet(index);
    }
    if (m_engine) {
        m_engine->unloadModule(script->name());
        m_engine->removeModuleExtensions(script->name());
    }
    enableEditorCommand();
}

// Reads the row once per script. isLoaded is set below even when the row is missing or cannot be
// read, so it is not tried again until something clears the flag.
void ScriptMan::loadSource(Script& script)
{
    ScriptLocation& where = script.location;
    if (where.isLoaded)
        return;
    // The table and field come from the loaders and the document object, never from a user.
    if (m_session && !where.table.isEmpty() && !where.field.isEmpty()) {
        try {
            const ds::CachePtr row = m_session->GetIQELObject(where.table, QString(),
                                                              QStringLiteral("ID=") + QString::number(where.id), where.field);
            if (row && row->RecordCount() > 0) {
                row->MoveFirst();
                script.source = row->Field(where.field).toText();
            }
        } catch (const Error&) {
            qel::reportIgnoredError();
            // An unreadable row leaves the text as it is; the module then compiles what it holds.
        }
    }
    where.isLoaded = true;
    // The template keeps the text for its later copies.
    if (auto parent = script.parent()) {
        // Copies made later then take the text from the parent without reading the row.
        parent->source = script.source;
        parent->location.isLoaded = true;
    }
}

ScriptPtr ScriptMan::module(const QString& name) const
{
    return m_modules.value(foldKey(name));
}

bool ScriptMan::readMacro(const QString& module, QString& text, int& flags)
{
    ScriptPtr script = this->module(module);
    if (!script)
        return false;
    // Takes over the parent's location and any text loaded or saved since this copy was made. With
    // an unloaded parent the flag becomes false and loadSource reads the row.
    if (auto parent = script->parent())
        script->setParent(parent);
    loadSource(*script);
    flags = 0;
    // The end character goes only into the text handed out, not into the script's source.
    text = script->source + kEndOfText;
    return true;
}

bool ScriptMan::engineIdle()
{
    return s_engineIdle;
}

void ScriptMan::setEngineIdle(bool idle)
{
    s_engineIdle = idle;
}

Variant ScriptMan::runCellScript(QELDocObject& doc, const ScriptCall& call)
{
    // A cell painted while another script runs leaves that one busy.
    struct Busy {
        // Kept before the constructor body clears the flag; the destructor puts it back even when
        // the script throws, so nested calls unwind in order.
        const bool was = s_engineIdle;
        Busy() { s_engineIdle = false; }
        ~Busy() { s_engineIdle = was; }
    } busy;
    return docEvaluateScript(doc, call);
}

}  // namespace qel::scripting
