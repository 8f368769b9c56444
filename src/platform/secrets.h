// Names that stand for passwords and other secrets. Problem reports, record
// dumps and logs use one list, so that what one of them hides the others hide
// too.
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

namespace qel {

// The word stems of secret names, lower case: English and the languages of the
// user interface (parool, parole, salasana).
const QStringList& secretNameStems();

// True when a field or key name stands for a secret: it holds one of the stems
// (without regard to case), or it is "pin" or "userinfo".
bool isSecretName(const QString& name);

}  // namespace qel
