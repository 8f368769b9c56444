// The ids of the texts the report classes of this library add.
#pragma once

namespace qel::output::reporttext {

constexpr int CannotWrite = 1500;     // the report's file cannot be written
constexpr int NoModifyRight = 1501;   // the user may not modify reports

}  // namespace qel::output::reporttext
