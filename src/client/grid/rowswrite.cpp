#include "client/grid/rowswrite.h"

namespace qel::grid {

RowsWritten writeRows(const ds::CachePtr& rows)
{
    RowsWritten written;
    try {
        rows->SaveAll();
    } catch (const Error& e) {
        written.error = e;   // the caller reports it or passes it on
    }
    written.ok = rows->LastSaveOK();
    return written;
}

}  // namespace qel::grid
