/*
 * Looks up a text by passing the id's number to UIStrings.
 */
#include "client/runtime/runtimetexts.h"

#include "shared/uistrings.h"

namespace qel {

QString RuntimeText(RuntimeTextId id, const QStringList& args)
{
    return UIStrings::GetUIString(int(id), args);
}

}  // namespace qel
