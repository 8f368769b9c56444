// A weak reference to an object that others do not own: windows and controls
// whose lifetime Qt manages, kept by the document model and the command
// registry without keeping them alive. The reference expires when the object
// is destroyed, so a list that a window left without cleaning up never
// reaches a dead object.
#pragma once

#include <memory>

namespace qel {

// Non-copyable: the reference belongs to this object.
template <class T>
class Tracked {
public:
    Tracked(const Tracked&) = delete;
    Tracked& operator=(const Tracked&) = delete;

    std::weak_ptr<T> ref() const
    {
        if (!m_self)
            m_self = std::shared_ptr<T>(static_cast<T*>(const_cast<Tracked*>(this)), [](T*) {});
        return m_self;
    }

protected:
    Tracked() = default;
    ~Tracked() = default;

private:
    mutable std::shared_ptr<T> m_self;   // owns nothing: its deleter does nothing
};

}  // namespace qel
