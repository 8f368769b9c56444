// The numbers the scripting subsystem works with, each named once: message
// box styles and the ids of the texts it shows.
#pragma once

#include "shared/msgbox.h"

#include <QtCore/QString>

#include <cstdint>

namespace qel::scripting {

namespace boxstyle {
constexpr int32_t Plain = msgstyle::OKOnly;
constexpr int32_t YesNoQuestion = msgstyle::YesNo | msgstyle::Question;
constexpr int32_t Exclamation = msgstyle::Exclamation;   // OK with the exclamation icon
}  // namespace boxstyle

namespace textid {
constexpr int SaveChanges = 387;      // "Save changes?"
constexpr int ScriptError = 616;      // "Error while running the script."
constexpr int SystemChange = 623;     // "System components may not be changed."
constexpr int MacroError = 814;       // "Macro execution error."
constexpr int MacroStep = 815;        // "Step:"
constexpr int NoSaveRight = 1209;     // "You have no right to save scripts."
constexpr int ArrayTooLarge = 2830;   // an array larger than scripts may make (%1 the most elements)
}  // namespace textid

// Whether a row's QELIndex marks a system row ("QEL..." in any letter case).
inline bool isSystemIndex(const QString& index)
{
    return index.trimmed().left(3).compare(QLatin1String("QEL"), Qt::CaseInsensitive) == 0;
}

}  // namespace qel::scripting
