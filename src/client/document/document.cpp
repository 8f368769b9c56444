/*
 * Sets the data layer's hook that turns a shortcut row into a form descriptor.
 */
#include "client/document/document.h"

#include "client/data/datahooks.h"
#include "client/document/forminfo.h"

namespace qel {

void installDocumentModel()
{
    dataHooks().formInfoFromRow = [](QELDataGlobals&, const ds::CachePtr& row) -> ObjectPtr {
        return FormInfo::fromShortcutRow(row);
    };
}

}  // namespace qel
