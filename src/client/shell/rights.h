// What the logged-on user may do with an object, as the data server answers
// it (UIGlobal.HasObjectRight, HasDataRight, GetObjectRights, GetDataRights):
// the server decides, these procedures only find the session and the object.
// Object names are object types ("SDInvoice", "GRArticle", system tables) or
// the report and query items of "BQStatement", "BQList", "WQStatement",
// "WQList" and "BQBudget" (asked for under "BReports" "_R<id>", "BQueries"
// "_Q<id>", "WReports" "_WR<id>", "WQueries" "_WQ<id>", "BBudgets" "_BB<id>").
// The answers are bits of the mask (2 read, 4 change, 8 add, 16 delete, 256
// certify, 512 deal state, 1024 bookings; -1 asks for every bit). Any
// failure, an empty name and a name the server does not know answer 0.
#pragma once

#include "components/dataserver/cache/record_cache.h"

#include <QtCore/QString>

#include <cstdint>

namespace qel {

class UIGlobalRights {
public:
    // The rights on an object under rights control; 0 for one that is not
    // (system tables, stored queries).
    static int32_t HasObjectRight(const QString& objectName, int16_t serverID, int32_t itemID, int32_t mask);
    // The same for the object type of a record cache, on its own connection.
    static int32_t HasDataRight(const ds::CachePtr& cache, int32_t itemID, int32_t mask);
    // The rights on any object, items of the report and query objects
    // included (itemID is set to 0 when an item was asked for); for objects
    // outside the rights table, what the server lets the user do with them.
    static int32_t GetObjectRights(const QString& objectName, int16_t serverID, int32_t& itemID, int32_t mask);
    static int32_t GetDataRights(const ds::CachePtr& cache, int32_t itemID, int32_t mask);

    // The category and the name an item is kept under ("BQueries", "_Q12");
    // an empty category when the object has no items.
    struct ItemTarget {
        QString category;
        QString name;
    };
    static ItemTarget itemTarget(const QString& objectName, int32_t itemID);
};

}  // namespace qel
