// How a record cache answers its members by name (private to the cache
// folder), as one object the cache holds and asks per late-bound call:
//   - ownMembers(): from the cache's own member table;
//   - proxyMembers(target): a proxy (property 19) hands every member to the
//     object it stands for, except its own property 19. Its member table is
//     hidden meanwhile, so that callers keeping members per call site (the
//     script engine) come through get, set and call, and Open and the
//     open-check of its own rows do nothing.
#pragma once

#include "platform/object.h"

#include <memory>
#include <vector>

namespace qel::ds {

class QELObjCache;

class CacheMembers {
public:
    virtual ~CacheMembers() = default;
    // The object the members go to; null for the cache's own.
    virtual ObjectPtr target() const { return nullptr; }
    // The cache's own rows are asked (Open opens them, calls check that they are open).
    virtual bool ownRows() const { return true; }
    // The cache's own member table is shown.
    virtual bool ownTable() const { return true; }

    virtual Variant get(QELObjCache& c, const QString& name, Args& args) const;
    virtual void set(QELObjCache& c, const QString& name, Args& args, const Variant& value) const;
    virtual Variant call(QELObjCache& c, const QString& name, Args& args) const;
    virtual bool hasMember(const QELObjCache& c, const QString& name) const;
    virtual std::vector<Variant> enumerate(QELObjCache& c) const;
};

// The cache's own members; one object for every cache.
const std::shared_ptr<const CacheMembers>& ownMembers();
// Every member handed to target (not null).
std::shared_ptr<const CacheMembers> proxyMembers(ObjectPtr target);

}  // namespace qel::ds
