// The document sheet's numbers, each named once: the texts it shows.
#pragma once

#include <QtCore/QString>

namespace qel::sheet {

namespace textid {
constexpr int Deletion = 386;              // "Deletion aborted"
constexpr int DiscardChanges = 388;        // "Discard changes?"
constexpr int SavingData = 702;            // "Saving data..."
constexpr int LoadingData = 701;           // "Loading data..."
constexpr int NotSaved = 1830;             // "The document was not saved."
constexpr int NotSavedBecause = 1831;      // "The document was not saved: %1"
constexpr int RequiredEmpty = 1861;        // "Fill in the required field "%1"."
constexpr int ReadAgain = 2704;            // "Read the document again ...? ... %1" (what the window shows)
}  // namespace textid

// Texts of the user-interface table the sheet reads (Text 37: the label of a header cell).
constexpr int LabelTextId = 37;

// Names compare without regard to case.
inline bool sameName(const QString& a, const char* b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

}  // namespace qel::sheet
