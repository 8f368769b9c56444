// The texts of the advanced search dialog (ids of the text table).
#pragma once

#include "shared/buttontexts.h"

namespace qel::search::advtext {

using buttontext::Cancel;
constexpr int Select = 9;          // "S&elect"
constexpr int Search = 10;         // "Se&arch"
constexpr int Find = 424;          // "Find"
constexpr int Detailed = 775;      // "&Advanced »": the button that shows the detailed rows
constexpr int Simple = 776;        // "&Simple «": the button that hides them
constexpr int Group = 778;         // "&Group"
constexpr int Register = 780;      // "&Register"
constexpr int RecordsMax = 781;    // "R&ecords max"
constexpr int And = 782;           // "and"
constexpr int Or = 783;            // "or"
constexpr int Equal = 784;         // "equal"
constexpr int Begins = 785;        // "begins"
constexpr int Contains = 786;      // "contains"
constexpr int Like = 787;          // "like"
constexpr int NotAField = 1470;    // "%1" is not a field of %2.
constexpr int BadRecordsMax = 1471;   // the most rows must be a whole number from 1 to %1

}  // namespace qel::search::advtext
