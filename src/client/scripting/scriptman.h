// The session's script manager and its script collections.
//
// One Basic engine serves a session. Scripts are grouped in collections by
// context: "QEL" and the document-type contexts hold the stored scripts and
// macros loaded at logon as templates (never engine modules); a document's
// private context holds its form script and copies of the templates, and
// each of those is registered with the engine as a module named "**" and a
// number that only grows during the session. The engine asks the manager
// for a module's text when it first loads the module (readMacro).
#pragma once

#include "client/data/datahooks.h"
#include "client/scripting/funcinfo.h"
#include "client/scripting/scriptboxes.h"
#include "components/basic/engine.h"
#include "shared/commands.h"

#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qel {
class QELDocObject;
struct ScriptCall;
}  // namespace qel

namespace qel::scripting {

class ScriptCollection;
class ScriptMan;

// Where a script's text is stored (table, record, field) and whether the
// script's Source already holds it.
struct ScriptLocation {
    QString table;
    int32_t id = 0;
    QString field;
    bool readOnly = false;
    bool isLoaded = false;
};

// One script (QELScript): its text, its location, its module name in the
// engine (empty for templates) and the template it was copied from.
class Script : public Object {
public:
    QString caption;
    QString source;
    bool useVBScript = false;
    Variant tag;
    ScriptLocation location;
    // The functions-menu entry of a stored script or macro with a menu text.
    FunctionInfoPtr finfo;

    const QString& key() const { return m_key; }
    const QString& name() const { return m_name; }
    std::shared_ptr<Script> parent() const { return m_parent; }
    // Copies the template's location and, when the template holds its text, the text.
    void setParent(const std::shared_ptr<Script>& parent);
    QString typeName() const override { return QStringLiteral("QELScript"); }

private:
    friend class ScriptCollection;
    friend class ScriptMan;
    QString m_key;
    QString m_name;
    std::shared_ptr<Script> m_parent;
};
using ScriptPtr = std::shared_ptr<Script>;

// The scripts of one context (QELScripts), keyed without regard to case.
class ScriptCollection : public Object {
public:
    const QString& context() const { return m_context; }
    std::shared_ptr<ScriptMan> manager() const { return m_manager.lock(); }
    // Adds a script under the key (no key when empty), copied from the
    // parent when given. In an initialised collection the script becomes an
    // engine module at once. Nothing when the key is taken.
    ScriptPtr add(const QString& key, const ScriptPtr& parent = nullptr);
    ScriptPtr item(const QString& key) const;
    const std::vector<ScriptPtr>& scripts() const { return m_scripts; }
    // Publishes the object under the name ("-name.") to every module of the
    // collection, now and to modules added later; the same name again
    // replaces the object.
    void publish(const QString& name, const ObjectPtr& object);
    // Publishes everything published to the collection to one more module
    // (a scratch module that runs an expression).
    void publishToModule(const QString& module);
    // Takes the script out of the collection; its module leaves the engine.
    void remove(const ScriptPtr& script);
    // Registers every script with the engine (once).
    void init();
    bool isInitialised() const { return m_initialised; }
    // Unregisters every script and empties the collection.
    void clear();
    QString typeName() const override { return QStringLiteral("QELScripts"); }

private:
    friend class ScriptMan;
    void registerScript(const ScriptPtr& script);
    static void publishTo(ScriptMan& manager, const QString& module, const QString& name, const ObjectPtr& object);
    QString m_context;
    std::weak_ptr<ScriptMan> m_manager;
    std::vector<ScriptPtr> m_scripts;
    QHash<QString, ScriptPtr> m_byKey;   // lower-case key
    std::vector<std::pair<QString, ObjectPtr>> m_published;
    bool m_initialised = false;
};
using ScriptCollectionPtr = std::shared_ptr<ScriptCollection>;

// Whether the user may save scripts: the tool right to save form
// definitions (a message says why not).
bool maySaveScripts();
// Whether the row may be changed: a system row (QELIndex "QEL...") only
// where the server lets system objects change (a message says why not).
bool mayChangeRow(QELDataGlobals& session, const ds::CachePtr& row);

// The reference under which scripts get the suite's own constants.
extern const QString kTypeLibraryReference;
// Registers those constants with the engine (once per program).
void registerTypeLibrary();

// The script editor window as the manager drives it. The editor library sits
// above this one and gives the factory (ScriptMan::setEditorFactory), which
// the client sets at start; without it the manager runs no editor.
class ScriptEditorView {
public:
    virtual ~ScriptEditorView() = default;
    // Opens the module in a sheet (or makes its sheet current), at the
    // procedure when one is named; false when the module has no text.
    virtual bool openModule(const QString& module, const QString& procedure) = 0;
    // 1-based index of the module's sheet; 0 when none.
    virtual int sheetIndex(const QString& module) const = 0;
    virtual void closeSheet(int index) = 0;
    // The module and text of the current sheet; "" without sheets.
    virtual QString currentModule() const = 0;
    virtual QString currentText() const = 0;
    // The window shows: modules registered now get a sheet at once.
    virtual bool isShown() const = 0;
    // Unloads the window; while a script runs it goes once the engine is free.
    virtual void unload() = 0;
};
using ScriptEditorFactory = std::function<std::unique_ptr<ScriptEditorView>(const std::shared_ptr<basic::Engine>&)>;

// The script manager of a session (clsScriptMan). It is the command target of
// the editor's save and restore commands and of the reload commands. As the
// engine's host it shows the scripts' boxes (ScriptBoxes).
class ScriptMan : public ScriptManager, public ScriptBoxes, public IQELCommands {
public:
    ScriptMan();
    ~ScriptMan() override;

    int16_t Create(QELDataGlobals& session, bool noUserInterface) override;
    bool Destroy(const QString& context) override;
    ObjectPtr Scripts(const QString& context) override;

    // The collection of the context, created on first request.
    ScriptCollectionPtr scripts(const QString& context);
    bool hasContext(const QString& context) const;
    // The engine of the session; created on first use, released by Destroy("").
    std::shared_ptr<basic::Engine> engine();
    bool noUI() const { return m_noUI; }
    QELDataGlobals* session() const { return m_session; }

    // The module registry.
    int32_t nextModuleNumber() { return ++m_moduleCounter; }
    void regScript(const ScriptPtr& script);
    void unRegScript(const ScriptPtr& script);
    ScriptPtr module(const QString& name) const;
    int moduleCount() const { return static_cast<int>(m_modules.size()); }

    // Reads the script's text from its location once (the template keeps it
    // for its other copies); without a session or a row the text stays.
    void loadSource(Script& script);

    // basic::Host: the text of a registered module, ending with Chr(26).
    bool readMacro(const QString& module, QString& text, int& flags) override;
    // basic::Host: help on a word of the editor: the members of the objects
    // the scripts get (scriptHelpText) in a message box; false for other words.
    bool help(const QString& word) override;
    // basic::Host: a registered module (a form script, a stored script) has
    // one instance, whose module variables every caller shares; a second is
    // refused. Scratch modules may have more.
    bool allowNewInstance(const QString& module) override;

    // Writes a module's text back (the editor's write-back and save): the
    // registered script takes the text as its Source. Unless its location is
    // read-only, and only when the user holds the tool right to save form
    // definitions and the row is no system row (or system rows may be
    // changed), the text goes to the stored row after the question "Save
    // changes?" when `ask`; the template gets it too. Answered No, the
    // script takes the stored text back and `editorText` gets it. True when
    // the row was written.
    bool writeBack(const QString& module, const QString& text, bool ask, QString* editorText = nullptr);

    // Gives the module's script its stored text again (the editor's
    // restore): the template's copy, else the row read afresh. False when
    // the module is not registered.
    bool restoreText(const QString& module);

    // basic::Host: the module's caption (the editor's sheet shows it); the
    // name itself when it is not registered or has none.
    QString macroCaption(const QString& module) const override;

    // The editor (EditScript): opens the module, or the first registered
    // one when `module` is empty (and names it there), at the procedure,
    // and shows the window through "cmd_ShowSAXEditor". False without an
    // editor or a registered module.
    bool editScript(QString& module, const QString& procedure);
    // Opens the module in a sheet of the editor (LoadSheet); false without one.
    bool loadSheet(const QString& module, const QString& procedure);
    ScriptEditorView* editor() const { return m_editor.get(); }
    // Made with a user interface at Create, over the session's engine.
    static void setEditorFactory(ScriptEditorFactory factory);

    // IQELCommands: "cmdToolsScriptEditor" (opens the editor), the editor's
    // "cmd_SBE_SaveActive" and "cmd_SBE_RestoreActive" (module and text as
    // parameters, else the editor's current sheet), "cmd_ReloadScript" and
    // "cmd_ReloadMacro".
    bool Execute(const QString& command, Args& params) override;
    int32_t QueryID() override { return m_targetId; }

    // Installs this class as the sessions' script manager (DataHooks).
    static void install();

    // Whether no script code is executing (ended, or paused in the debugger).
    // The editor shows its state from it; it is the engine's, one for the program.
    static bool engineIdle();
    static void setEngineIdle(bool idle);
    // Runs a control's cell script or display script of the document with the
    // engine counted as busy meanwhile (so its events pump no messages); the
    // idle state goes back to what it was, also when the script fails.
    static Variant runCellScript(QELDocObject& doc, const ScriptCall& call);

private:
    bool storeText(const QString& module, const QString& text, bool ask, QString* editorText);
    // Templates of stored scripts or macros exist (loaded at Create).
    bool hasStoredScripts() const;
    // "cmdToolsScriptEditor" is on for a user with the tool right while the
    // editor has something to open: a registered module or a stored script.
    void enableEditorCommand();
    // The stored scripts and macros as modules of the editor's own context,
    // each opened in a sheet.
    void openStoredScripts();

    QELDataGlobals* m_session = nullptr;
    bool m_noUI = false;
    int32_t m_moduleCounter = 0;
    QHash<QString, ScriptCollectionPtr> m_contexts;   // lower-case context
    QHash<QString, ScriptPtr> m_modules;              // lower-case module name
    QStringList m_moduleOrder;                        // registered names, first first
    std::shared_ptr<basic::Engine> m_engine;
    std::unique_ptr<ScriptEditorView> m_editor;
    int32_t m_targetId = 0;
    std::optional<bool> m_editorCommandEnabled;   // what the registry was last told
};

}  // namespace qel::scripting
