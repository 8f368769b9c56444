// What a database says of its structure (its tables, views and their
// columns), kept per process for each structure version the backend can
// name cheaply (Backend::structureStamp), so that a logon to a database whose
// structure did not change reads none of it again. Backends that name no
// version are read each time. Internal to the library.
#pragma once

#include "components/dataserver/core/backend.h"

#include <memory>
#include <vector>

namespace qel::ds {

class StructureReads {
public:
    // The reads of the backend's database as its structure is now; each
    // read is answered from what was kept, or asked of the backend given and
    // kept when `keep` says so: never inside a transaction, whose changes of
    // the structure may still be rolled back.
    explicit StructureReads(Backend& backend);
    ~StructureReads();
    QStringList tableNames(Backend& backend, bool keep);
    QStringList viewNames(Backend& backend, bool keep);
    // The columns of each table named, in the order named; those not kept
    // are asked of the backend in one read.
    std::vector<std::vector<Backend::ColumnInfo>> columnsOf(Backend& backend, const QStringList& tables, bool keep);

    // A value made from these reads for one owner (such as a schema), kept
    // with them while the owner lives when `keep` says so, made by `make`
    // otherwise: what a logon derives from an unchanged structure is not
    // derived again.
    template <class T, class Make>
    std::shared_ptr<const T> derived(const std::shared_ptr<const void>& owner, bool keep, Make&& make)
    {
        if (std::shared_ptr<const void> kept = keptDerived(owner))
            return std::static_pointer_cast<const T>(kept);
        std::shared_ptr<const T> made = std::make_shared<const T>(make());
        if (keep)
            keepDerived(owner, made);
        return made;
    }

    struct Kept;   // what one structure version said (shared between sessions)

private:
    std::shared_ptr<const void> keptDerived(const std::shared_ptr<const void>& owner) const;
    void keepDerived(const std::shared_ptr<const void>& owner, std::shared_ptr<const void> value);

    std::shared_ptr<Kept> m_kept;   // null: nothing is kept
};

}  // namespace qel::ds
