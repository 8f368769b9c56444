// Quick find: what a grid or the document header hands the search
// subsystem's quick look-up dialog and what it takes back. The dialog
// belongs to the search subsystem, which installs it in quickFindDialog();
// while none is installed neither the grid nor the header offers quick find
// (F4 opens the cell's list or button instead).
#pragma once

#include "components/dataserver/cache/record_cache.h"
#include "platform/variant.h"

#include <functional>
#include <optional>

namespace qel::grid {

// Typed text completed to the first shown value that begins with it (its
// characters taken literally); "" when none. error says why typed text does
// not fit the field (a non-number in a number field).
using QuickFindCompletion = std::function<QString(const QString& typed, QString* error)>;

struct QuickFindRequest {
    QString caption;        // "Find: " and the cell's field
    QString field;          // the field the dialog searches and shows (the part after the last ".")
    QString filter;         // the filter the rows have
    ds::CachePtr rows;      // the rows searched: the cell's look-up list or the document list
    bool fromRegister = false;   // searches the document list (the caller moves to the record)
    Variant startId;        // the record the dialog starts on
    QString searchText;     // text the user already typed (the dialog starts its search with it)
    QuickFindCompletion complete;   // the completion of typed text in the rows (may be empty)
};

// The dialog: the ID of the chosen record, nullopt when cancelled.
using QuickFindDialog = std::function<std::optional<Variant>(const QuickFindRequest&)>;

// The installed dialog (empty: none).
inline QuickFindDialog& quickFindDialog()
{
    static QuickFindDialog dialog;
    return dialog;
}

// The rows' filter narrowed to rows with a value in a text field (a
// register's quick find shows no rows without one); the filter is left as it
// was when the field is no text field or the rows refuse the narrowed
// filter. Answers the filter the rows had before.
QString narrowToFilled(const ds::CachePtr& rows, const QString& field);

// The completion of typed text in a field of the rows: the field's value
// of the first row (in the rows' order) that begins with the typed text.
QString completeIn(const ds::CachePtr& rows, const QString& field, const QString& typed, QString* error);

}  // namespace qel::grid
