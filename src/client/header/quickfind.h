// The header's side of quick find: what it hands the search subsystem's
// quick look-up dialog and what it takes back. The dialog itself belongs to
// the search subsystem, which installs it in quickFindDialog(); while none is
// installed the header offers no quick find (F4 opens the cell's list or
// button instead).
#pragma once

#include "components/dataserver/cache/record_cache.h"
#include "platform/variant.h"

#include <functional>
#include <optional>

namespace qel::header {

struct QuickFindRequest {
    QString caption;        // "Find: " and the cell's field
    QString field;          // the field the dialog searches and shows (the part after the last ".")
    QString filter;         // the filter the rows have
    ds::CachePtr rows;      // the rows searched: the cell's look-up list or the document list
    bool fromRegister = false;   // searches the document list (the header moves to the record)
    Variant startId;        // the record the dialog starts on
};

// The dialog: the ID of the chosen record, nullopt when cancelled.
using QuickFindDialog = std::function<std::optional<Variant>(const QuickFindRequest&)>;

// The installed dialog (empty: none).
inline QuickFindDialog& quickFindDialog()
{
    static QuickFindDialog dialog;
    return dialog;
}

}  // namespace qel::header
