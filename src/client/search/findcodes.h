// The codes the find dialog, the find runner and the data windows share:
// the direction, the match, the find filter (whether the record found also
// becomes a filter of the documents, the rows or both) and the part of the
// window searched. The windows store the codes as the user's options.
#pragma once

#include <QtCore/QString>

namespace qel::search {

// A stored switch of the find (the setting "Superseek", the option
// "FavorSearchByStartOfField"): on for "True" in any case of letters or a
// number other than 0.
inline bool switchOn(const QString& stored)
{
    const QString t = stored.trimmed();
    bool number = false;
    const int n = t.toInt(&number);
    return number ? n != 0 : t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

namespace finddir {
constexpr int All = 0;    // from the first record down
constexpr int Last = 1;   // from the last record up
constexpr int Down = 2;   // from the current record down
constexpr int Up = 3;     // from the current record up
}  // namespace finddir

namespace findmatch {
constexpr int AnyPart = 0;
constexpr int Start = 1;
constexpr int Whole = 3;
}  // namespace findmatch

namespace findfilter {
constexpr int None = 0;
constexpr int Documents = 1;
constexpr int Rows = 2;
constexpr int DocumentsAndRows = 4;
}  // namespace findfilter

// The part of a window searched (the find dialog's Mode): it decides which
// find filters the dialog offers.
namespace findmode {
constexpr int Browser = 0;     // the rows browser of a document window
constexpr int Header = 1;      // the document header
constexpr int List = 2;        // the document list or a list window
constexpr int FirstRows = 3;   // local row find in the first row sheet
constexpr int OtherRows = 4;   // local row find in a further row sheet
}  // namespace findmode

}  // namespace qel::search
