/*
 * Looks up a shell text by its id's number in UIStrings.
 */
#include "client/shell/shelltexts.h"

#include "shared/uistrings.h"

namespace qel {

QString ShellText(ShellTextId id, const QStringList& args)
{
    return UIStrings::GetUIString(int(id), args);
}

}  // namespace qel
