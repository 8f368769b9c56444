// The stored scripts of the database (QELScript rows made available by an
// option row of category "SCRIPTS.Internal") loaded as templates into the
// context "QEL" or into the contexts of the document types they name.
#pragma once

#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace qel::scripting {

class ScriptMan;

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

}  // namespace qel::scripting
