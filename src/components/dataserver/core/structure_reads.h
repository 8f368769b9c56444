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
    std::vector<Backend::ColumnInfo> columns(Backend& backend, const QString& table, bool keep);

    struct Kept;   // what one structure version said (shared between sessions)

private:
    std::shared_ptr<Kept> m_kept;   // null: nothing is kept
};

}  // namespace qel::ds
