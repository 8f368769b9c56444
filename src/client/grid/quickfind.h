// Quick find: what a grid or the document header hands the search
// subsystem's quick look-up dialog and what it takes back. The dialog
// belongs to the search subsystem, which installs it in quickFindDialog();
// while none is installed neither the grid nor the header offers quick find
// (F4 opens the cell's list or button instead).
#pragma once

#include "components/dataserver/cache/record_cache.h"
#include "platform/variant.h"

#include <functional>

namespace qel::grid {

// Typed text completed to the first shown value that begins with it (its
// characters taken literally); "" when none. error says why typed text does
// not fit the field (a non-number in a number field).
using QuickFindCompletion = std::function<QString(const QString& typed, QString* error)>;

struct QuickFindRequest {
    QString caption;        // "Find: " and the cell's field
    QString field;          // the field the dialog searches and shows (the part after the last ".")
    QString fieldCaption;   // the field as the user reads it (the hits' column header; empty: the field)
    QString filter;         // the filter the rows have
    ds::CachePtr rows;      // the rows searched: the cell's look-up list or the document list
    bool fromRegister = false;   // searches the document list (the caller moves to the record)
    bool allowAddNew = false;    // the dialog offers "New" for the typed text
    Variant startId;        // the record the dialog starts on
    QString searchText;     // text the user already typed (the dialog starts its search with it)
    QuickFindCompletion complete;   // the completion of typed text in the rows (may be empty)
};

// What the dialog answers: nothing (cancelled), the ID of the chosen record,
// or a new record asked for with the typed text.
struct QuickFindAnswer {
    enum class Outcome { Cancelled, Chosen, New };
    Outcome outcome = Outcome::Cancelled;
    Variant id;      // Chosen: the record's ID
    QString text;    // New: the search text, trimmed

    static QuickFindAnswer cancelled() { return {}; }
    static QuickFindAnswer chosen(const Variant& id) { return {Outcome::Chosen, id, QString()}; }
    static QuickFindAnswer newRecord(const QString& text) { return {Outcome::New, Variant(), text}; }
    bool isCancelled() const { return outcome == Outcome::Cancelled; }
    // A record was chosen (an answer without an ID counts as none).
    bool isChosen() const { return outcome == Outcome::Chosen && !id.isNull() && !id.isEmpty(); }
    bool isNew() const { return outcome == Outcome::New; }
};

// The dialog, shown modally until the user answers.
using QuickFindDialog = std::function<QuickFindAnswer(const QuickFindRequest&)>;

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
// With shown, a text kept in every language is compared and completed as a
// list shows it in the user's language (shownterms.h).
QString completeIn(const ds::CachePtr& rows, const QString& field, const QString& typed, QString* error,
                   bool shown = false);

}  // namespace qel::grid
