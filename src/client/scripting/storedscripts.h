// The stored scripts of the database (QELScript rows made available by an
// option row of category "SCRIPTS.Internal") and the recorded macros
// (QELMacro with their steps in QELMacroRow, turned into Basic functions),
// loaded as templates into the context "QEL" or into the contexts of the
// document types they name, with their functions-menu entries and
// Programs-menu items.
#pragma once

#include "client/scripting/funcinfo.h"

#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <vector>

namespace qel::scripting {

class ScriptMan;
class Script;

// The option text of a stored script: sections "[Name]" and "key=value"
// lines, names without regard to case. A line that is neither leaves the
// current section as it is, so a malformed line never drops a section.
class ScriptOptions {
public:
    explicit ScriptOptions(const QString& text);
    // The value of the key; "" when the text lacks it.
    QString value(const QString& section, const QString& key) const;
    bool has(const QString& section, const QString& key) const;
    // Whether the user gets the script: "Users/<name>" "0" excludes, "1"
    // includes; otherwise "Users/*" "0" excludes everyone else.
    bool allows(const QString& userName) const;
    // The document-type contexts of "General/Tables" (trimmed, empties
    // dropped); empty: the global context only.
    QStringList tables() const;

private:
    QHash<QString, QString> m_values;   // lower-case "section/key"
};

// Loads the stored scripts the user may run into the manager's template
// contexts; answers how many templates were added. Stops quietly at the
// first error; what was loaded stays.
int loadStoredScripts(ScriptMan& manager, const QString& userName);

// Loads the macros that have steps into the context of their document type
// ("QEL" without one); answers how many templates were added. A macro whose
// text cannot be made is skipped; any other error ends the loading quietly.
int loadMacros(ScriptMan& manager);

// The shift bits of a macro's Shift text: 2 when it holds a "C", 1 an "S",
// 4 an "A" (without regard to case).
int16_t macroShift(const QString& shiftText);

// The texts of the error message every macro ends with (the user-interface
// language at loading).
struct MacroTexts {
    QString error;   // "Macro execution error."
    QString step;    // "Step:"
    static MacroTexts current();
};

// One step of a macro.
struct MacroStep {
    int32_t sortNo = 0;
    QString action;
    QString param;
    QString value1;
};

// The Basic function "Public Function <funcName> As Boolean" that runs the
// steps; "" when there are none. Values become exact Basic expressions; a
// PrintReport step takes its report from reportId (the report's code in
// Param, or Param itself when numeric; 0: not found, the step jumps to the
// error label). Lines end with "\n".
QString macroToScript(const std::vector<MacroStep>& steps, const QString& funcName, const MacroTexts& texts,
                      const std::function<int32_t(const QString& code)>& reportId);

}  // namespace qel::scripting
