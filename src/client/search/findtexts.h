// The texts of the find dialog and the find runner (ids of the client's text table).
#pragma once

#include "shared/buttontexts.h"

namespace qel::search::findtext {

using buttontext::Yes;
using buttontext::OK;
using buttontext::Cancel;
constexpr int Find = 424;              // "Find"
constexpr int FindInRows = 425;        // "Find in rows"
constexpr int FieldLabel = 426;        // "&Field"
constexpr int ConditionLabel = 427;    // "&Condition"
constexpr int DirectionLabel = 428;    // "&Direction"
constexpr int MatchLabel = 429;        // "&Match"
constexpr int FilterLabel = 430;       // "Fil&ter"
constexpr int NoFilter = 431;          // "" (no find filter)
constexpr int Documents = 432;
constexpr int Rows = 433;
constexpr int DocumentsAndRows = 434;
constexpr int All = 435;
constexpr int Up = 436;
constexpr int Down = 437;
constexpr int Last = 438;
constexpr int WholeField = 439;
constexpr int StartOfField = 440;
constexpr int AnyPart = 441;
constexpr int NotFound = 466;          // "Record not found."
constexpr int Reordering = 697;        // "Reordering data..."
constexpr int Filtering = 698;         // "Filtering data..."
constexpr int FilterRestored = 699;    // "No records - filter restored"
constexpr int Loading = 701;           // "Loading data..."
constexpr int Searching = 703;         // "Searching data..."
constexpr int FieldMessage = 1215;     // Field "%1": %2
constexpr int NoSuchField = 1300;      // the data searched have no field "%1"
constexpr int BadOrder = 1301;         // the order "%1" cannot be used
constexpr int BadFilter = 1302;        // the filter "%1" cannot be used; the filter stays

}  // namespace qel::search::findtext
