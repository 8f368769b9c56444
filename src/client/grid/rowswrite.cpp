#include "client/grid/rowswrite.h"

namespace qel::grid {

RowsWritten writeRows(const ds::CachePtr& rows, bool fast)
{
    RowsWritten written;
    try {
        rows->SetProp(fast ? ds::cacheprop::FastSave : ds::cacheprop::Save, Variant(true));
    } catch (const Error& e) {
        written.error = e;   // the caller reports it or passes it on
    }
    written.ok = rows->LastSaveOK();
    return written;
}

}  // namespace qel::grid
