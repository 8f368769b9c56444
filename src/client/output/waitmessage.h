// The wait message of a report step ("Loading report...") in the status bar
// while it lives, through the data layer's wait-message hook.
#pragma once

#include "client/data/datahooks.h"
#include "shared/uistrings.h"

namespace qel::output {

class WaitMessage {
public:
    explicit WaitMessage(int textId) { show(textId); }
    ~WaitMessage() { show(0); }
    WaitMessage(const WaitMessage&) = delete;
    WaitMessage& operator=(const WaitMessage&) = delete;
    // Another text while it lives; 0: none.
    void show(int textId)
    {
        if (const auto& hook = dataHooks().waitMessage)
            hook(textId ? UIStrings::GetUIString(textId) : QString(), textId ? kHourglass : 0);
    }

private:
    static constexpr int kHourglass = 11;
};

}  // namespace qel::output
