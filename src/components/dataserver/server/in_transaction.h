// Work in one level of the connection's transaction: committed when it
// returns, rolled back when it raises (the failure goes on to the caller; a
// failed commit of the transaction has rolled it back already).
#pragma once

#include "components/dataserver/server/connection.h"
#include "platform/error.h"

namespace qel::ds {

template <typename Work>
void inTransaction(QELConnect& c, Work&& work)
{
    c.BeginTrans();
    const int depth = c.transactionDepth();
    try {
        work();
        c.CommitTrans();
    } catch (...) {
        try {
            if (c.transactionDepth() >= depth)
                c.RollbackTrans();
        } catch (...) {
            reportIgnoredError();
        }
        throw;
    }
}

}  // namespace qel::ds
