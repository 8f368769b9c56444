// The access layer's answers to what the folders below it ask through the
// session (core/access_hooks.h); the server gives it to each session it makes.
#pragma once

#include "components/dataserver/core/access_hooks.h"

namespace qel::ds {

const AccessHooks& sessionAccess();

}  // namespace qel::ds
