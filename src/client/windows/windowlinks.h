// A data window's place in a chain of link windows: the opener's form cache
// that keeps it, the root of the chain (the window the main window opened)
// and the flags the chain shares at its root.
#pragma once

#include "client/document/formcache.h"

#include <QtCore/QPointer>

#include <memory>

namespace qel {
class DataWindow;
}  // namespace qel

namespace qel::window {

class LinkChain {
public:
    // The form cache of the opener that keeps the window; none: opened by
    // the main window. A new owner makes the root be found again.
    void setOwner(const FormCachePtr& owner);
    FormCachePtr owner() const { return m_owner.lock(); }
    // Forgets the owner and the root (the window unloads).
    void forget();
    void forgetRoot() { m_root.clear(); }

    // The root of the chain: the owner's window's root, else self; found
    // once and kept.
    DataWindow* root(DataWindow& self);
    // The root's "need cache clearing" flag; set only at the root.
    bool needCacheClearing(DataWindow& self);
    void setNeedCacheClearing(DataWindow& self, bool on);

    bool needUnload() const { return m_needUnload; }
    void setNeedUnload(bool on) { m_needUnload = on; }

private:
    std::weak_ptr<QELFormCache> m_owner;
    QPointer<DataWindow> m_root;
    bool m_needCacheClearing = false;
    bool m_needUnload = false;
};

}  // namespace qel::window
