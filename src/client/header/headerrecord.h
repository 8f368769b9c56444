// HeaderRecord: what several of the header's collaborators read of it beyond
// its face, the error frame and the record it shows; their own interfaces
// extend it (headercontext.cpp answers once for all of them).
#pragma once

#include "client/data/sdobject.h"

namespace qel {

class QELBug;

namespace header {

class HeaderRecord {
public:
    virtual ~HeaderRecord() = default;
    virtual QELBug& bug() = 0;
    // The document's data object; null when unbound.
    virtual const SDObjectPtr& source() const = 0;
    // The head record's cache; null when unbound.
    virtual ds::CachePtr headCache() const = 0;
};

}  // namespace header
}  // namespace qel
