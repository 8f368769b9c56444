// Script-visible objects: every object that scripts, layout texts or
// late-bound callers reach derives from qel::Object and answers get, set and
// call by member name (without regard to case) through a member table.
// C++ callers use the typed methods; the table forwards to the same methods.
#pragma once

#include "platform/variant.h"

#include <QtCore/QHash>
#include <QtCore/QString>

#include <functional>
#include <initializer_list>
#include <memory>

namespace qel {

class Object;

// One member of a member table. Plain function pointers (captureless
// lambdas) keep the tables cheap; each may be missing.
struct Member {
    using Getter = Variant (*)(Object& self, Args& args);
    using Setter = void (*)(Object& self, Args& args, const Variant& value);
    using Method = Variant (*)(Object& self, Args& args);

    QString name;
    Getter get = nullptr;
    Setter set = nullptr;
    Method call = nullptr;
};

// The members of one class, found by name without regard to case. A table may
// extend the table of a base class. The member named "" is the default member.
class MemberTable {
public:
    MemberTable(QString className, std::initializer_list<Member> members, const MemberTable* base = nullptr);

    const QString& className() const noexcept { return m_className; }
    const Member* find(const QString& name) const;
    QStringList names() const;   // own and inherited, in table order

private:
    QString m_className;
    std::vector<Member> m_members;
    QHash<QString, int> m_index;   // case-folded name -> position
    const MemberTable* m_base;
};

class Object : public std::enable_shared_from_this<Object> {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // A number that tells live objects apart (increasing per process).
    uint32_t identity() const noexcept { return m_identity; }
    // Basic TypeName; by default the member table's class name.
    virtual QString typeName() const;

    // Late binding. A get of a method calls it; a call of a property reads it.
    // Unknown members throw Error 438.
    virtual Variant get(const QString& name, Args& args);
    virtual void set(const QString& name, Args& args, const Variant& value);
    virtual Variant call(const QString& name, Args& args);
    virtual bool hasMember(const QString& name) const;
    // The names of a method's parameters in order, for callers that pass
    // arguments by name (Basic "Add x, Before:=1"); empty when not known.
    virtual QStringList parameterNames(const QString& member) const;

    // Convenience forms without arguments.
    Variant get(const QString& name);
    void set(const QString& name, const Variant& value);
    Variant call(const QString& name, std::initializer_list<Variant> args);

    // The default member's value (used when an object is converted to a value).
    Variant defaultValue();

    // Items for For Each; objects that are not collections throw Error 438.
    virtual std::vector<Variant> enumerate();

    // The class's member table, for callers that keep a found Member (a call
    // site of the script engine). An object that overrides get, set or call
    // answers those itself; the table then only holds what it does not.
    const MemberTable* members() const { return memberTable(); }

protected:
    // The class's member table; nullptr means no members.
    virtual const MemberTable* memberTable() const;

private:
    uint32_t m_identity;
};

// Creation by ProgID ("QELServer.QELServ"): components register a factory at
// start-up; createObject throws Error 429 for an unknown ProgID.
using ObjectFactory = std::function<ObjectPtr()>;
void registerProgId(const QString& progId, ObjectFactory factory);
bool isProgIdRegistered(const QString& progId);
ObjectPtr createObject(const QString& progId);

// Casts a Variant's object to a C++ class; Error 13 when it is something else,
// an empty pointer for Nothing.
template <class T>
std::shared_ptr<T> objectAs(const Variant& v)
{
    ObjectPtr o = v.toObject();
    if (!o)
        return {};
    auto t = std::dynamic_pointer_cast<T>(o);
    if (!t)
        raise(err::TypeMismatch);
    return t;
}

}  // namespace qel
