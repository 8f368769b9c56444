// What the administration program does with the outcome of the data
// server's connect, one row per error number: the logged-on steps (a
// connection that may be used, locked or not), the guard of an older
// structure, or a refusal told with its text.
#pragma once

#include <cstdint>

namespace qel::admin::logon {

enum class Step {
    LoggedOn,   // the administrator test, the lock state, the history
    Guard,      // an older structure: limited access, refusal or upgrade
    Refused,    // told, the database stays closed
};

struct Outcome {
    int32_t number;      // the connect's error number (0: none)
    Step step;
    bool locked;         // logged on to a database an administrator locked
    int text;            // the admintext:: id told for a refusal; 0: the server's description
    bool namesDatabase;  // the refusal's text begins with the database and ": "
};

// The row of a number; a number of no row is refused with the server's description.
const Outcome& outcomeOf(int32_t number);

}  // namespace qel::admin::logon
