/*
 * Tracks one edit by two flags, begun and changed, and turns each step into a signal whose cancel
 * argument carries the host's answer back to the caller.
 */
#include "client/design/propbrowser/editcycle.h"

namespace qel::design {

bool EditCycle::mayBegin(int keyAscii)
{
    if (m_begun)
        return true;
    bool cancel = false;
    Q_EMIT BeforeEdit(keyAscii, cancel);
    return !cancel;
}

void EditCycle::noteChange()
{
    if (hostWriting())
        return;
    m_changed = true;
    m_begun = true;
    Q_EMIT Change();
}

bool EditCycle::update(bool link)
{
    if (!m_changed)
        return false;
    // Cleared before the signal, so a handler that leads back into update finds nothing to store;
    // a refusal sets both flags again.
    m_changed = m_begun = false;
    bool cancel = false;
    if (link)
        Q_EMIT UpdateLink(cancel);
    else
        Q_EMIT Update(cancel);
    if (cancel)
        m_changed = m_begun = true;
    return cancel;
}

void EditCycle::cancel()
{
    forget();
    noMatch = false;
    Q_EMIT CancelEdit();
}

}  // namespace qel::design
