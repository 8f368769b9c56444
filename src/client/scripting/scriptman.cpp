#include "client/scripting/scriptman.h"
#include "client/data/dataglobals.h"
#include "client/scripting/storedscripts.h"
#include "components/dataserver/server/server.h"

namespace qel::scripting {

namespace {
// The character that ends a module text handed to the engine.
const QChar kEndOfText(26);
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
    location = parent->location;
    if (parent->location.isLoaded)
        source = parent->source;
}

// ------------------------------------------------------------------ ScriptCollection

ScriptPtr ScriptCollection::add(const QString& key, const ScriptPtr& parent)
{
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
    if (m_initialised)
        registerScript(script);
    return script;
}

ScriptPtr ScriptCollection::item(const QString& key) const
{
    return m_byKey.value(foldKey(key));
}

void ScriptCollection::registerScript(const ScriptPtr& script)
{
    auto manager = m_manager.lock();
    if (!manager)
        return;
    script->m_name = QStringLiteral("**") + QString::number(manager->nextModuleNumber());
    manager->regScript(script);
}

void ScriptCollection::init()
{
    if (m_initialised)
        return;
    for (const auto& script : m_scripts)
        registerScript(script);
    m_initialised = true;
}

void ScriptCollection::clear()
{
    auto manager = m_manager.lock();
    for (const auto& script : m_scripts) {
        if (manager && !script->name().isEmpty())
            manager->unRegScript(script);
    }
    m_scripts.clear();
    m_byKey.clear();
    m_initialised = false;
}

// ------------------------------------------------------------------ ScriptMan

ScriptMan::ScriptMan() = default;

ScriptMan::~ScriptMan()
{
    Destroy(QString());
}

void ScriptMan::install()
{
    dataHooks().newScriptManager = []() -> std::shared_ptr<ScriptManager> { return std::make_shared<ScriptMan>(); };
}

int16_t ScriptMan::Create(QELDataGlobals& session, bool noUserInterface)
{
    m_session = &session;
    m_noUI = noUserInterface;
    // The session's data server, as scripts know it.
    if (const ds::ServerPtr server = session.Server())
        engine()->addExtension(QStringLiteral("-QELServer."), server);
    else
        engine();
    // Without a user interface the stored scripts are not offered.
    if (!m_noUI)
        loadStoredScripts(*this, session.User());
    return 0;
}

std::shared_ptr<basic::Engine> ScriptMan::engine()
{
    if (!m_engine) {
        m_engine = basic::Engine::create();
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
            ScriptCollectionPtr collection = it.value();
            it = m_contexts.erase(it);
            collection->clear();
            collection->m_manager.reset();
        } else {
            ++it;
        }
    }
    if (context.isEmpty() && m_engine) {
        auto engine = std::move(m_engine);
        engine->close();
        engine->setHost(nullptr);
    }
    return true;
}

void ScriptMan::regScript(const ScriptPtr& script)
{
    if (script && !script->name().isEmpty())
        m_modules.insert(foldKey(script->name()), script);
}

void ScriptMan::unRegScript(const ScriptPtr& script)
{
    if (!script || !m_modules.remove(foldKey(script->name())))
        return;
    if (m_engine) {
        m_engine->unloadModule(script->name());
        m_engine->removeModuleExtensions(script->name());
    }
}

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
            // An unreadable row leaves the text as it is; the module then compiles what it holds.
        }
    }
    where.isLoaded = true;
    // The template keeps the text for its later copies.
    if (auto parent = script.parent()) {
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
    if (auto parent = script->parent())
        script->setParent(parent);
    loadSource(*script);
    flags = 0;
    text = script->source + kEndOfText;
    return true;
}

}  // namespace qel::scripting
