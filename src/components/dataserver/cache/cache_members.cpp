// The two ways a record cache answers its members by name: its own member
// table, or a proxy's forwarding to the object it stands for.
#include "components/dataserver/cache/cache_members.h"

#include "components/dataserver/cache/record_cache.h"
#include "components/dataserver/core/registry_names.h"

namespace qel::ds {

// Each default handler passes a by-name request to the Object part of the cache, while the proxy
// variant passes it to a target object. The calls are qualified with Object:: so that they skip
// virtual dispatch; an unqualified call would enter the cache's own override, which asks this
// object again. A proxy first tests whether the request concerns its own property 19, and answers
// or replaces its target itself in that case.
Variant CacheMembers::get(QELObjCache& c, const QString& name, Args& args) const
{
    return c.Object::get(name, args);
}

void CacheMembers::set(QELObjCache& c, const QString& name, Args& args, const Variant& value) const
{
    c.Object::set(name, args, value);
}

Variant CacheMembers::call(QELObjCache& c, const QString& name, Args& args) const
{
    return c.Object::call(name, args);
}

bool CacheMembers::hasMember(const QELObjCache& c, const QString& name) const
{
    return c.Object::hasMember(name);
}

std::vector<Variant> CacheMembers::enumerate(QELObjCache& c) const
{
    return c.Object::enumerate();
}

const std::shared_ptr<const CacheMembers>& ownMembers()
{
    // One instance can serve all caches because the class has no fields; the cache arrives as an
    // argument.
    static const std::shared_ptr<const CacheMembers> own = std::make_shared<CacheMembers>();
    return own;
}

namespace {

bool named(const QString& name, const char* member)
{
    return name.compare(QLatin1String(member), Qt::CaseInsensitive) == 0;
}

// GetProp/SetProp/SetPropObject/Prop of property 19: the proxy's own.
bool isProxyPropertyCall(const QString& name, const Args& a)
{
    // The empty test must come first, since a[0] is read next. A first argument that is no number
    // becomes 0 and goes to the target.
    if (a.empty() || a[0].toLongOr(0) != cacheprop::Proxy)
        return false;
    return named(name, "GetProp") || named(name, "SetProp") || named(name, "SetPropObject") || named(name, "Prop");
}

class ProxyMembers final : public CacheMembers {
public:
    explicit ProxyMembers(ObjectPtr target) : m_target(std::move(target)) {}
    ObjectPtr target() const override { return m_target; }
    bool ownRows() const override { return false; }
    bool ownTable() const override { return false; }

    Variant get(QELObjCache& c, const QString& name, Args& args) const override
    {
        if (!isProxyPropertyCall(name, args))
            return m_target->get(name, args);
        // Setters also arrive here through call, with the new object as second argument:
        // SetProp(19, obj) passes obj, SetProp(19) passes a null pointer.
        if (named(name, "SetPropObject") || named(name, "SetProp")) {
            // Replaces this object as the cache's members: nothing of it is used after.
            c.SetPropObject(cacheprop::Proxy, args.size() > 1 && args[1].isObject() ? args[1].toObject() : ObjectPtr());
            return Variant();
        }
        return Variant(m_target);
    }
    void set(QELObjCache& c, const QString& name, Args& args, const Variant& value) const override
    {
        if (!isProxyPropertyCall(name, args))
            return m_target->set(name, args, value);
        // An assignment brings the new target in value, not in args; anything but an object passes
        // a null pointer.
        c.SetPropObject(cacheprop::Proxy, value.isObject() ? value.toObject() : ObjectPtr());
    }
    Variant call(QELObjCache& c, const QString& name, Args& args) const override
    {
        if (isProxyPropertyCall(name, args))
            return get(c, name, args);
        return m_target->call(name, args);
    }
    // No arguments are given here, so property 19 cannot be told apart and the target alone
    // answers.
    bool hasMember(const QELObjCache&, const QString& name) const override { return m_target->hasMember(name); }
    std::vector<Variant> enumerate(QELObjCache&) const override { return m_target->enumerate(); }

private:
    // Set only at construction and dereferenced without a null test.
    ObjectPtr m_target;
};

}  // namespace

std::shared_ptr<const CacheMembers> proxyMembers(ObjectPtr target)
{
    return std::make_shared<ProxyMembers>(std::move(target));
}

}  // namespace qel::ds
