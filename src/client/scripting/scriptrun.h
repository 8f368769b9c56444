// Running the procedures of a document's scripts: handlers by name with the
// "@" and "*" prefixes, the "script@handler" names of EvaluateScript, the
// stored scripts run once by ID or name, the closing handlers.
//
// One interpreter serves both sides of a form script: a name with "@" or
// "*" in front runs the procedure after the prefix in the script's module,
// like a name without one. A handler the module does not define answers
// Empty and shows nothing, so a form script defines only the handlers it
// needs.
#pragma once

#include "client/scripting/scriptman.h"

namespace qel::scripting {

// How a failing run is reported: showError a message box; otherwise, unless
// noError, the status line and a beep. noLog: no action-log lines.
struct RunFlags {
    bool showError = false;
    bool noError = false;
    bool noLog = false;
};

// Runs the handler (QELScript.Evaluate): "" answers True; a failure is
// reported by the flags and answers Empty.
Variant evaluate(ScriptMan& manager, Script& script, const QString& name, const RunFlags& flags);

// Loads the script's module into the engine now when it is not loaded
// (CompileScript), so that a text that does not compile is reported once,
// by the flags, instead of leaving every handler quietly Empty. True when
// the module is loaded.
bool compileScript(ScriptMan& manager, Script& script, const RunFlags& flags);

// Calls a procedure of the script's module with arguments (QELScript.RunQELScript);
// Empty when the module cannot be had or the call fails.
Variant runProcedure(ScriptMan& manager, Script& script, const QString& procedure, Args& args);

// The script and handler of an EvaluateScript name: with no script named,
// the name splits at the first "@" after its first character, else the first
// "#", else the first "."; without a separator the script is "@" (the form
// script). A leading "@" stays the handler's prefix.
void splitScriptName(QString& funcName, QString& scriptName);

// QELDocObject.EvaluateScript over the collection: "" answers True; a script
// name that is not in the collection raises 5.
Variant evaluateScript(ScriptCollection& scripts, QString funcName, QString scriptName, const RunFlags& flags);

// An expression in the scope of the collection's published objects (DocData,
// Doc, the records of the window's controls), in a scratch module of its own
// (EvaluateExpr). "" answers Empty. A failure (also an expression of more
// than one line) is reported with text 616 and the expression, as the flags
// say (noLog is not used), and answers Empty.
Variant evaluateExpr(ScriptCollection& scripts, const QString& expression, const RunFlags& flags);

// The engine's last error as "(line:offset) text"; "" when there is none (ScriptError).
QString scriptError(ScriptMan& manager);

// Whether the form script lets its window close: "*Doc_QueryUnload"
// answering True keeps it open; any failure lets it close.
bool queryUnloadScript(ScriptCollection& scripts);

// Runs "*Doc_Terminate" in the form script and "Rpt_Terminate" in every
// script whose key begins with "report_", then closes the collection and its
// context.
void closeScripts(ScriptCollection& scripts);

// Runs a stored script of QELScript once: by ID when the value is numeric,
// else by name (a bound value). Its FuncName ("Main" when empty) is called
// with the arguments; the script leaves the collection afterwards. A wait
// message shows the row's Message meanwhile. Empty when no row matches.
Variant runStoredScript(ScriptCollection& scripts, const Variant& idOrName, Args& args);

}  // namespace qel::scripting
