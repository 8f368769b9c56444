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
    // Another text while it lives; 0: none. The status bar counts the wait
    // messages shown, so the text shown is ended before the next one, or the
    // last would outlive this object.
    void show(int textId)
    {
        const auto& hook = dataHooks().waitMessage;
        if (!hook)
            return;
        if (m_shown)
            hook(QString(), 0);
        m_shown = textId != 0;
        if (m_shown)
            hook(UIStrings::GetUIString(textId), kHourglass);
    }

private:
    static constexpr int kHourglass = 11;
    bool m_shown = false;
};

}  // namespace qel::output
