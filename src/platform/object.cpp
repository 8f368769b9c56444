#include "platform/object.h"

#include <QtCore/QMutex>

#include <atomic>

namespace qel {

namespace {
std::atomic<uint32_t> g_nextIdentity{1};

QString fold(const QString& name)
{
    return name.toCaseFolded();
}

struct ProgIdRegistry {
    QMutex mutex;
    QHash<QString, ObjectFactory> factories;   // case-folded ProgID
};

ProgIdRegistry& registry()
{
    static ProgIdRegistry r;
    return r;
}
}  // namespace

MemberTable::MemberTable(QString className, std::initializer_list<Member> members, const MemberTable* base)
    : m_className(std::move(className)), m_members(members), m_base(base)
{
    for (int i = 0; i < int(m_members.size()); ++i)
        m_index.insert(fold(m_members[std::size_t(i)].name), i);
}

const Member* MemberTable::find(const QString& name) const
{
    for (const MemberTable* t = this; t; t = t->m_base) {
        auto it = t->m_index.constFind(fold(name));
        if (it != t->m_index.constEnd())
            return &t->m_members[std::size_t(*it)];
    }
    return nullptr;
}

QStringList MemberTable::names() const
{
    QStringList out;
    for (const MemberTable* t = this; t; t = t->m_base)
        for (const Member& m : t->m_members)
            out << m.name;
    return out;
}

Object::Object() : m_identity(g_nextIdentity.fetch_add(1, std::memory_order_relaxed)) {}

Object::~Object() = default;

QString Object::typeName() const
{
    const MemberTable* t = memberTable();
    return t ? t->className() : QStringLiteral("Object");
}

const MemberTable* Object::memberTable() const
{
    return nullptr;
}

Variant Object::get(const QString& name, Args& args)
{
    const MemberTable* t = memberTable();
    const Member* m = t ? t->find(name) : nullptr;
    if (m && m->get)
        return m->get(*this, args);
    if (m && m->call)
        return m->call(*this, args);
    raiseAbout(err::NoSuchMember, typeName(), name);
}

void Object::set(const QString& name, Args& args, const Variant& value)
{
    const MemberTable* t = memberTable();
    const Member* m = t ? t->find(name) : nullptr;
    if (m && m->set)
        return m->set(*this, args, value);
    raiseAbout(err::NoSuchMember, typeName(), name);
}

Variant Object::call(const QString& name, Args& args)
{
    const MemberTable* t = memberTable();
    const Member* m = t ? t->find(name) : nullptr;
    if (m && m->call)
        return m->call(*this, args);
    if (m && m->get)
        return m->get(*this, args);
    raiseAbout(err::NoSuchMember, typeName(), name);
}

QStringList Object::parameterNames(const QString&) const
{
    return {};
}

bool Object::hasMember(const QString& name) const
{
    const MemberTable* t = memberTable();
    return t && t->find(name);
}

Variant Object::get(const QString& name)
{
    Args none;
    return get(name, none);
}

void Object::set(const QString& name, const Variant& value)
{
    Args none;
    set(name, none, value);
}

Variant Object::call(const QString& name, std::initializer_list<Variant> args)
{
    Args a(args);
    return call(name, a);
}

Variant Object::defaultValue()
{
    Args none;
    return get(QString(), none);
}

std::vector<Variant> Object::enumerate()
{
    raise(err::NoSuchMember, typeName());
}

void registerProgId(const QString& progId, ObjectFactory factory)
{
    ProgIdRegistry& r = registry();
    QMutexLocker lock(&r.mutex);
    r.factories.insert(fold(progId), std::move(factory));
}

bool isProgIdRegistered(const QString& progId)
{
    ProgIdRegistry& r = registry();
    QMutexLocker lock(&r.mutex);
    return r.factories.contains(fold(progId));
}

ObjectPtr createObject(const QString& progId)
{
    ObjectFactory f;
    {
        ProgIdRegistry& r = registry();
        QMutexLocker lock(&r.mutex);
        f = r.factories.value(fold(progId));
    }
    if (!f)
        raise(err::CannotCreateObject, progId);
    ObjectPtr o = f();
    if (!o)
        raise(err::CannotCreateObject, progId);
    return o;
}

}  // namespace qel
