// Work in one level of the connection's transaction: committed when it
// returns, rolled back when it raises (the failure goes on to the caller).
#pragma once

#include "components/dataserver/server/connection.h"
#include "platform/error.h"

namespace qel::ds {

template <typename Work>
void inTransaction(QELConnect& c, Work&& work)
{
    c.BeginTrans();
    try {
        work();
        c.CommitTrans();
    } catch (...) {
        try {
            c.RollbackTrans();
        } catch (...) {
            reportIgnoredError();
        }
        throw;
    }
}

}  // namespace qel::ds
