// The Basic script engine: modules of Basic text compiled to a compact form
// and run over qel::Variant, with the objects the host publishes to them
// (extensions), events to the host, error reporting by number, line and
// offset, an interrupt flag, a recursion limit and hooks for a debugger.
//
// The engine has no user interface and no file, shell or registry access of
// its own: scripts reach what the host publishes and nothing more.
#pragma once

#include "platform/object.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qel::basic {

// The message of an array larger than scripts may make (error 7; `most` the
// number of elements allowed): the program gives it in the user's language;
// English without one. Not "Out of memory": the memory may be plenty.
void setArrayTooLargeText(std::function<QString(const QString& most)> text);

class Runtime;
class Engine;
class Host;

// The engine's way to its host: the host clears it when it is destroyed, so
// that an engine never calls a host that is gone.
struct HostLink {
    Host* host = nullptr;
};

// What the engine's error fields describe.
enum class ErrorKind {
    None,      // no failure
    Compile,   // the text did not compile (numbers 1002.., 500, 35, 16, ...)
    Runtime,   // a run-time error of a run, a call or an evaluation
};

// The last failure of an engine.
struct ScriptError {
    ErrorKind kind = ErrorKind::None;
    int32_t number = 0;
    int line = 0;       // 1-based; 0 when not known
    int offset = 0;     // 0-based offset in the line (compile errors: of the token)
    QString text;       // the standard text of the number, or the text the raiser gave
    QString member;     // the member or name the error is about, shown apart from the text
    QString module;
    QString source;     // the error's source (Err.Source)
    // The failure as the exception the object protocol raises.
    Error toError() const;
};

// What the debugger does after a pause.
enum class DebugAction { Continue, StepInto, StepOver, StepOut, Abort };

// Why the engine paused.
enum class PauseReason { Breakpoint, Step, Request, StopStatement };

// The host of an engine: it answers the engine's requests and hears its
// events. Every member has a harmless default. Calls arrive on the thread that
// runs the script, nested inside engine calls.
class Host {
public:
    Host();
    // Detaches the host from every engine it serves.
    virtual ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // The text of a module that is not loaded (ModuleInstance pulls it).
    // Return false when the module is unknown. The text may end with Chr(26);
    // flags are the host's (2: the editor holds unsaved changes).
    virtual bool readMacro(const QString& module, QString& text, int& flags);
    // The name a module is shown under (an editor's sheet); default: the
    // module's own name.
    virtual QString macroCaption(const QString& module) const;

    // MsgBox and InputBox of the scripts. msgBox answers the button (1 OK by
    // default); inputBox answers nullopt for Cancel (the script gets "").
    virtual int msgBox(const QString& prompt, int buttons, const QString& title, const QString& helpFile, int context);
    virtual std::optional<QString> inputBox(const QString& prompt, const QString& title, const QString& defaultText);

    // DoEvents of the scripts; also called every pollInterval loop turns when set.
    virtual void doEvents();
    // Debug.Print of the scripts: one finished line.
    virtual void debugPrint(const QString& text);
    // Beep of the scripts.
    virtual void beep();

    // Run state: begin and end of the outermost run, of each top-level macro.
    virtual void begin();
    virtual void end();
    virtual void macroBegin(const QString& name);
    virtual void macroEnd(const QString& name);
    // An unhandled run-time error ended a run while the engine's ErrorAlerts option is on;
    // the engine's error fields hold it.
    virtual void errorAlert();
    // The engine stopped at a breakpoint, a step, a pause request or Stop. The host
    // may inspect the engine's debugger state and answers how to go on; `resume`
    // follows when the run goes on.
    virtual DebugAction pause(Engine& engine, PauseReason reason);
    virtual void resume();
    // The design-mode flag changed (the editor's state; the engine only keeps it).
    virtual void designModeChanged(bool on);
    // Help on a word of the editor (Engine::help): true when the host gave it,
    // false leaves the word to the editor. Default: false.
    virtual bool help(const QString& word);
    // A second instance of a module is asked for (ModuleInstance with a new
    // instance): false refuses it, and the caller gets the module's one
    // instance. Default: true.
    virtual bool allowNewInstance(const QString& module);

private:
    friend class Engine;
    std::shared_ptr<HostLink> m_link;
};

// A frame of the call stack as the debugger sees it (innermost first).
struct StackEntry {
    QString module;
    QString procedure;
    int line = 0;
};

// A variable in scope of a paused frame.
struct VariableEntry {
    QString name;
    Variant value;
    bool moduleLevel = false;
};

// An engine is always shared (create()): a script's run keeps its engine
// alive, so a host callback that drops the last reference ends it only after
// the run.
class Engine : public Object {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    static std::shared_ptr<Engine> create();
    explicit Engine(Passkey);
    ~Engine() override;

    // Not owned; may be nullptr. A host that is destroyed detaches itself.
    void setHost(Host* host);
    Host* host() const;

    // ------------------------------------------------------------ extensions
    // Names: "*" or "" (members usable without a name), "-Name." (the object as
    // Name), "(Type)Name." (the same, typed), any of them behind "Module|" for one
    // module only, and a type-library reference "{guid}#ver#lcid#" (no object)
    // that brings the constants registered for it.
    void addExtension(const QString& name, const ObjectPtr& object);
    void removeModuleExtensions(const QString& module);
    // Constants of a type-library reference; the reference is matched by its
    // "{guid}" part without regard to case.
    static void registerTypeLibrary(const QString& reference, const std::vector<std::pair<QString, Variant>>& constants);
    // Classes that scripts create with New (beside the built-in Collection and
    // StringArray); names without regard to case.
    static void registerClass(const QString& name, ObjectFactory factory);

    // ------------------------------------------------------------ modules
    // Compiles text as a module (replacing one of the same name). False on a
    // compile error (error fields set).
    bool loadModule(const QString& module, const QString& text);
    bool isModuleLoaded(const QString& module) const;
    // The module's instance (its procedures called by name, its public variables
    // read and written by name). A module that is not loaded is pulled from the
    // host (readMacro). Empty on failure (error fields set). newInstance: a fresh
    // instance with its own module variables, when the host allows it.
    ObjectPtr moduleInstance(const QString& module, bool newInstance = false);
    // Help on a word through the host; false without a host or when it gave none.
    bool help(const QString& word);
    void unloadModule(const QString& module);
    QStringList moduleNames() const;

    // The engine's own module (the non-visual object's code), known to the
    // debugger and to moduleInstance("") under ownModuleName().
    static QString ownModuleName();
    void setCode(const QString& text);
    QString code() const;
    bool compile();                       // compile check of the code

    // Running. One convention for the three: they never throw; a failure
    // answers false or nothing, and lastError() (errorKind(), errorNumber(),
    // ...) tells what failed, a compile error or a run-time error.
    bool run(const QString& procedure = QStringLiteral("Main"));
    // Calls a procedure of the own module (module empty) or of a loaded
    // module; ByRef arguments are written back into args. A Sub answers Empty.
    std::optional<Variant> callProcedure(const QString& module, const QString& procedure, Args& args);
    // Evaluates an expression in the scope of the own module: "ScriptVal" calls
    // that function.
    std::optional<Variant> evaluate(const QString& expression);
    // Ends what runs in this engine at the next statement and releases modules,
    // extensions and their objects. Closing while nothing runs just releases.
    void close();

    // ------------------------------------------------------------ errors of the last failure
    const ScriptError& lastError() const;
    ErrorKind errorKind() const;
    int32_t errorNumber() const;   // 0: none
    int errorLine() const;
    int errorOffset() const;       // 0-based offset in the line
    QString errorText() const;
    QString errorModule() const;
    QString errorMember() const;   // the member or name the error is about, or ""
    QString errorMessage() const;  // "(" line ":" offset ") " text
    void clearError();

    // ------------------------------------------------------------ robustness
    void setMaxDepth(int depth);   // nested procedure calls before error 28; default 1000
    int maxDepth() const;
    // What a run may grow the process by in bytes (arrays, records and strings
    // together) before error 7 "Out of memory"; 0: no limit. New engines take
    // the program's default (a quarter of the machine's memory, at most 4 GB,
    // unless setDefaultMemoryLimit changed it).
    void setMemoryLimit(int64_t bytes);
    int64_t memoryLimit() const;
    static void setDefaultMemoryLimit(int64_t bytes);
    // Set from anywhere (another thread, a timer): the running script ends with
    // error 18 at its next loop turn or call. Cleared when the next outermost run starts.
    void interrupt();
    std::atomic<bool>& interruptFlag();
    void setPollInterval(int loopTurns);   // 0: no polling (default)
    // New, CreateObject and GetObject make only Collection and StringArray
    // (error 429 for anything else): for texts from outside, which may use
    // only the objects their runner adds as extensions.
    void setOwnClassesOnly(bool on);
    void setErrorAlerts(bool on);          // raise Host::errorAlert for unhandled errors
    bool errorAlerts() const;
    bool isRunning() const;

    // ------------------------------------------------------------ design mode
    void setDesignMode(bool on);
    bool designMode() const;

    // ------------------------------------------------------------ debugger
    void setBreakpoint(const QString& module, int line, bool on = true);
    void clearBreakpoints();
    std::vector<std::pair<QString, int>> breakpoints() const;
    void requestPause();                    // pause at the next statement
    // While paused (inside Host::pause):
    QString currentModule() const;
    QString currentProcedure() const;
    int currentLine() const;
    std::vector<StackEntry> callStack() const;
    std::vector<VariableEntry> variables(int level = 0) const;   // level 0: the paused frame
    bool setVariable(int level, const QString& name, const Variant& value);

    // The reserved words of the language in lower case (editors colour them).
    static QStringList keywords();

    // Registers the engine's ProgID "QELBasic.Engine" with qel::createObject.
    static void registerProgIds();

    Runtime& runtime() const { return *m_rt; }

protected:
    const MemberTable* memberTable() const override;

private:
    std::shared_ptr<Runtime> m_rt;
};

}  // namespace qel::basic
