// The options of this computer (level L, the options dialog's Environment
// page), kept in the program's settings: the colours and the length of the
// data-source history for every user of the machine (section "Default"),
// the others in the user's section. Saving a colour gives it to the program's
// cell styles at once; a shorter history drops the entries beyond it.
#pragma once

#include <QtCore/QString>

#include <optional>

namespace qel {

class QELSettings;

namespace options {

inline constexpr const char* kHistoryLen = "HistoryLen";
inline constexpr const char* kSuperseek = "Superseek";
inline constexpr const char* kDefaultPrinter = "DefaultPrinter";

// Kept for all users of the machine (the colours, the history length).
bool machineWide(const QString& name);
// The stored text ("" when none) and the default shown while it is empty.
QString localValue(QELSettings& settings, const QString& name);
QString localDefault(QELSettings& settings, const QString& name);

// Stores a value of the page; false when it was not stored (a colour or a
// history length that is no number). The settings keep their section.
bool saveLocal(QELSettings& settings, const QString& name, const QString& value, bool colour);

// The history length typed: the whole part of its absolute value; nullopt
// for an empty text, no number, or one beyond 32767.
std::optional<int> historyLength(const QString& text);

}  // namespace options
}  // namespace qel
