// Ids of the client's text table that many windows show: the captions of the
// common buttons and answers. Each is named here once; a window's own text
// header brings them in with a using-declaration.
#pragma once

namespace qel::buttontext {
constexpr int Yes = 2;      // "Yes"
constexpr int No = 3;       // "No"
constexpr int OK = 4;       // "&OK"
constexpr int Cancel = 5;   // "&Cancel"
}  // namespace qel::buttontext
