/*
 * Exercises named member access on objects, creation by ProgID and casts out of a Variant. The
 * local classes each return a static MemberTable, whose entries hold a name and optional get, set
 * and call functions; get, set and call on an object look the name up there. NamedCounter links
 * its table to Counter's, so a lookup that misses its own entries goes on to the base. Failures
 * are checked by error number through errorOf.
 */
#include "platform/object.h"
#include "support/error_of.h"

#include <gtest/gtest.h>

using qel::Args;
using qel::Error;
using qel::Member;
using qel::MemberTable;
using qel::Object;
using qel::ObjectPtr;
using qel::Variant;

namespace {

using qeltest::errorOf;

// Value (read/write, the default member), Name (read only), Bump (method),
// Add (method with arguments).
class Counter : public Object {
public:
    int value = 0;
    int bumps = 0;

    // One table serves all Counter objects; the functions in it receive the object as an argument
    // and hold no state. It is public and static so that NamedCounter can chain to it and the
    // tests can search it directly.
    static const MemberTable& table()
    {
        static const MemberTable t(
            QStringLiteral("Counter"),
            {
                Member{QStringLiteral("Value"), [](Object& o, Args&) { return Variant(self(o).value); },
                       [](Object& o, Args&, const Variant& v) { self(o).value = v.toLong(); }},
                Member{QStringLiteral("Name"), [](Object&, Args&) { return Variant("counter"); }},
                Member{QStringLiteral("Bump"), nullptr, nullptr,
                       [](Object& o, Args&) { return Variant(++self(o).bumps); }},
                Member{QStringLiteral("Add"), nullptr, nullptr,
                       [](Object& o, Args& a) {
                           self(o).value += a.at(0).toLong();
                           // The arguments arrive by non-const reference, so this replaces the
                           // caller's own element after its number has been added to the value.
                           a.at(0) = Variant("seen");   // ByRef write-back
                           return Variant(self(o).value);
                       }},
                Member{QString(), [](Object& o, Args&) { return Variant(self(o).value); }},
            });
        return t;
    }

protected:
    const MemberTable* memberTable() const override { return &table(); }

private:
    // An unchecked cast: it is valid because only Counter and classes derived from it hand out
    // this table.
    static Counter& self(Object& o) { return static_cast<Counter&>(o); }
};

// Extends Counter's table and replaces its Name.
class NamedCounter : public Counter {
protected:
    const MemberTable* memberTable() const override
    {
        // The entry "name" hides the inherited "Name" because lookup ignores case and tries this
        // table before the base table passed as the last argument.
        static const MemberTable t(QStringLiteral("NamedCounter"),
                                   {
                                       Member{QStringLiteral("name"), [](Object&, Args&) { return Variant("named"); }},
                                       Member{QStringLiteral("Label"), [](Object&, Args&) { return Variant("label"); }},
                                   },
                                   &Counter::table());
        return &t;
    }
};

// Does not override memberTable, so it shows how an object without a table behaves.
class Plain : public Object {};

}  // namespace

TEST(ObjectMembers, LookupIgnoresCase)
{
    auto c = std::make_shared<Counter>();
    c->set(QStringLiteral("vALUE"), Variant(41));
    EXPECT_EQ(c->value, 41);
    EXPECT_EQ(c->get(QStringLiteral("VALUE")).toLong(), 41);
    EXPECT_EQ(c->get(QStringLiteral("value")).toLong(), 41);
    EXPECT_TRUE(c->hasMember(QStringLiteral("BUMP")));
    EXPECT_FALSE(c->hasMember(QStringLiteral("Bumps")));
    // Compares addresses: both spellings must reach the same entry, and the next check shows that
    // the entry keeps the spelling it was declared with.
    EXPECT_EQ(Counter::table().find(QStringLiteral("nAmE")), Counter::table().find(QStringLiteral("Name")));
    EXPECT_EQ(Counter::table().find(QStringLiteral("nAmE"))->name, QStringLiteral("Name"));
    EXPECT_EQ(c->typeName(), QStringLiteral("Counter"));
    EXPECT_EQ(c->defaultValue().toLong(), 41);
    EXPECT_EQ(Variant(ObjectPtr(c)).toString(), QStringLiteral("41"));   // conversions go through the default member
}

TEST(ObjectMembers, GetFallsBackToCallAndCallToGet)
{
    auto c = std::make_shared<Counter>();
    // Bump has no getter, so get runs the method and the count becomes 1; the call after it makes
    // it 2. Name is the reverse case, a getter reached through call.
    EXPECT_EQ(c->get(QStringLiteral("bump")).toLong(), 1);
    EXPECT_EQ(c->call(QStringLiteral("Bump"), {}).toLong(), 2);
    EXPECT_EQ(c->call(QStringLiteral("name"), {}).toString(), QStringLiteral("counter"));

    // The arguments need a named variable here, because the write-back is read from it after the
    // call.
    Args args{Variant(5)};
    EXPECT_EQ(c->call(QStringLiteral("ADD"), args).toLong(), 5);
    EXPECT_EQ(args[0].toString(), QStringLiteral("seen"));
}

TEST(ObjectMembers, UnknownOrMissingAccessGives438)
{
    auto c = std::make_shared<Counter>();
    auto plain = std::make_shared<Plain>();
    struct Row {
        const char* label;
        std::function<void()> f;
    };
    // Reading, writing and calling all give the same error number, whether the name is unknown,
    // the member lacks the needed function or the object has no table at all.
    const std::vector<Row> rows = {
        {"get unknown", [&] { c->get(QStringLiteral("Nope")); }},
        {"set unknown", [&] { c->set(QStringLiteral("Nope"), Variant(1)); }},
        {"call unknown", [&] { c->call(QStringLiteral("Nope"), {}); }},
        {"set read-only", [&] { c->set(QStringLiteral("Name"), Variant("x")); }},
        {"set a method", [&] { c->set(QStringLiteral("Bump"), Variant(1)); }},
        {"object without table", [&] { plain->get(QStringLiteral("Value")); }},
        {"no default member", [&] { plain->defaultValue(); }},
        {"not a collection", [&] { c->enumerate(); }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.label);
        EXPECT_EQ(errorOf(r.f), qel::err::NoSuchMember);
    }
    EXPECT_EQ(plain->typeName(), QStringLiteral("Object"));
    EXPECT_FALSE(plain->hasMember(QString()));
}

TEST(ObjectMembers, DerivedTableExtendsBase)
{
    auto n = std::make_shared<NamedCounter>();
    EXPECT_EQ(n->typeName(), QStringLiteral("NamedCounter"));
    EXPECT_EQ(n->get(QStringLiteral("Name")).toString(), QStringLiteral("named"));   // own member first
    EXPECT_EQ(n->get(QStringLiteral("label")).toString(), QStringLiteral("label"));
    // NamedCounter has no Value entry, so the setter comes from Counter's table and writes the
    // field of this same object.
    n->set(QStringLiteral("Value"), Variant(3));   // inherited
    EXPECT_EQ(n->defaultValue().toLong(), 3);
    const QStringList names = Counter::table().names();
    EXPECT_EQ(names.first(), QStringLiteral("Value"));
    // The unnamed default member counts too: Value, Name, Bump, Add and the empty name make five.
    EXPECT_EQ(names.size(), 5);
    EXPECT_NE(std::make_shared<Counter>()->identity(), n->identity());
}

TEST(ObjectProgId, CreateByProgId)
{
    qel::registerProgId(QStringLiteral("QelTest.Counter"), [] { return std::make_shared<Counter>(); });
    // A factory may return a null pointer; createObject must turn that into CannotCreateObject and
    // not pass the null on to its caller.
    qel::registerProgId(QStringLiteral("QelTest.Broken"), [] { return ObjectPtr(); });
    EXPECT_TRUE(qel::isProgIdRegistered(QStringLiteral("qeltest.counter")));
    EXPECT_FALSE(qel::isProgIdRegistered(QStringLiteral("QelTest.Unknown")));

    ObjectPtr a = qel::createObject(QStringLiteral("QELTEST.COUNTER"));
    ObjectPtr b = qel::createObject(QStringLiteral("QelTest.Counter"));
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);   // a factory makes a new object each time
    EXPECT_EQ(a->typeName(), QStringLiteral("Counter"));

    // Catches the error itself, since errorOf gives only the number and the source must name the
    // ProgID that was asked for.
    try {
        qel::createObject(QStringLiteral("QelTest.Unknown"));
        FAIL() << "no error for an unknown ProgID";
    } catch (const Error& e) {
        EXPECT_EQ(e.number(), qel::err::CannotCreateObject);
        EXPECT_EQ(e.source(), QStringLiteral("QelTest.Unknown"));
    }
    EXPECT_EQ(errorOf([] { qel::createObject(QStringLiteral("QelTest.Broken")); }),
              qel::err::CannotCreateObject);
}

TEST(ObjectCast, ObjectAs)
{
    const Variant counter(ObjectPtr(std::make_shared<NamedCounter>()));
    EXPECT_NE(qel::objectAs<Counter>(counter), nullptr);   // a derived class casts to its base
    // Three outcomes to keep apart: Nothing casts to a null pointer without an error, an object of
    // another class is a type mismatch, and a value that is no object raises ObjectRequired.
    EXPECT_EQ(qel::objectAs<Counter>(Variant::nothing()), nullptr);
    EXPECT_EQ(errorOf([&] { qel::objectAs<Plain>(counter); }), qel::err::TypeMismatch);
    EXPECT_EQ(errorOf([] { qel::objectAs<Plain>(Variant(5)); }), qel::err::ObjectRequired);
}
