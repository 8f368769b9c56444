// The ids of the texts the report classes of this library add.
#pragma once

namespace qel::output::reporttext {

constexpr int CannotWrite = 1500;     // the report's file cannot be written
constexpr int NoModifyRight = 1501;   // the user may not modify reports
constexpr int LookupRefused = 1502;   // a look-up names something that is no field of the type

}  // namespace qel::output::reporttext
