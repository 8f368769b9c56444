// The one step that writes a sheet's rows: the rows of a client cache over
// its base (a wrapper) go into the base, as the grid of a shown sheet saves
// them and as the rows browser saves a sheet that has no grid. The callers
// number the rows first and decide what a failure means to them.
#pragma once

#include "components/dataserver/cache/record_cache.h"
#include "platform/error.h"

#include <optional>

namespace qel::grid {

// What the write came to: the cache's own answer (LastSaveOK) and the error
// the write raised, if it raised one.
struct RowsWritten {
    bool ok = false;
    std::optional<Error> error;
};

// Writes the wrapper's rows into its base.
RowsWritten writeRows(const ds::CachePtr& rows);

}  // namespace qel::grid
