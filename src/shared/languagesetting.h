// The language the user chose, kept in his settings: the client's language
// choice stores it under "Language" in the section of the user logged on,
// the client's logon reads it from the section of the last user, and the
// administration program starts in it too (its own "Language", stored at its
// end, serves while the client has none).
#pragma once

#include <QtCore/QString>

namespace qel {

class QELSettings;

namespace languagesetting {

inline const QString Key = QStringLiteral("Language");

// The language stored in the settings' current section when it is a
// language number, else `otherwise`.
int read(const QELSettings& settings, int otherwise);
// Stores the language in the settings' current section.
void store(QELSettings& settings, int language);

}  // namespace languagesetting
}  // namespace qel
