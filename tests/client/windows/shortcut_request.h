// The form request the navigator makes for a shortcut of the session: the
// windows' tests open forms as the navigator opens them.
#pragma once

#include "client/data/dataglobals.h"
#include "client/document/forminfo.h"
#include "client/windows/formwindows.h"

namespace wintest {

// The request of the shortcut with this ID; without such a shortcut the
// request of an empty form object (found false).
inline qel::FormRequest shortcutRequest(qel::QELDataGlobals& session, int32_t id, bool* found = nullptr)
{
    auto info = std::dynamic_pointer_cast<qel::FormInfo>(session.GetShortcutOB(id));
    if (found)
        *found = info != nullptr;
    qel::FormObject form;
    if (info) {
        form.How = info->fType();
        form.Name = info->Caption();
        form.ShID = info->SCID();
        form.FID = info->FormID();
        form.serverID = 1;
        form.FInfo = info;
    }
    return qel::formRequestOf(form);
}

}  // namespace wintest
