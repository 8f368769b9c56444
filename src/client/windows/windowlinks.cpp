/*
 * Finds a chain's root by asking the owner's window for its own root, and keeps the cache-clearing
 * flag there alone.
 */
#include "client/windows/windowlinks.h"

#include "client/windows/datawindow.h"

namespace qel::window {

void LinkChain::setOwner(const FormCachePtr& owner)
{
    m_owner = owner;
    m_root.clear();
}

void LinkChain::forget()
{
    m_root.clear();
    m_owner.reset();
}

DataWindow* LinkChain::root(DataWindow& self)
{
    // The QPointer turns null when the root window is destroyed, so the next call searches again.
    if (!m_root) {
        DataWindow* root = nullptr;
        if (const FormCachePtr owner = m_owner.lock()) {
            if (const std::shared_ptr<DocWindow> form = owner->OwnerForm.lock())
                if (auto* w = dynamic_cast<DataWindow*>(form.get()))
                    root = w->formsRoot();
        }
        m_root = root ? root : &self;
    }
    return m_root.data();
}

bool LinkChain::needCacheClearing(DataWindow& self)
{
    DataWindow* r = root(self);
    return r == &self ? m_needCacheClearing : r->needCacheClearingFlag();
}

void LinkChain::setNeedCacheClearing(DataWindow& self, bool on)
{
    // Below the root this does nothing, and readers still get the root's flag.
    if (root(self) == &self)
        m_needCacheClearing = on;
}

}  // namespace qel::window
