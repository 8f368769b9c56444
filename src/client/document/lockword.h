// The lock word of one document object: its own bits (doc::lock::) and what
// they say alone. The document object asks its container when its own word
// does not lock.
#pragma once

#include "client/document/docconst.h"

#include <cstdint>

namespace qel {

class LockWord {
public:
    int32_t value() const { return m_word; }
    // Any of the bits is set.
    bool any(int32_t bits) const { return (m_word & bits) != 0; }
    void set(int32_t bits, bool on) { m_word = on ? (m_word | bits) : (m_word & ~bits); }

    // Every bit but information mode locks; read-only does not while a new
    // record is being added.
    bool locks(bool addingNew) const { return (m_word & ~ignoredWhenLocked(addingNew)) != 0; }
    // As locks, without the no-automatic-edit and list-locked bits.
    bool locksPastNoAutoEdit(bool addingNew) const
    {
        return (m_word & ~(ignoredWhenLocked(addingNew) | doc::lock::NoAutoEdit | doc::lock::ListLocked)) != 0;
    }
    // Every bit but read-only and information mode.
    bool locksAddNew() const { return (m_word & ~(doc::lock::ReadOnly | doc::lock::Info)) != 0; }

private:
    static int32_t ignoredWhenLocked(bool addingNew)
    {
        return doc::lock::Info | (addingNew ? doc::lock::ReadOnly : 0);
    }

    int32_t m_word = 0;
};

}  // namespace qel
