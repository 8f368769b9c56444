// How a record cache answers members by name: its own member table, or, as a
// proxy (property 19), the object it stands for, whatever that object is.
#include "components/dataserver/cache/cache_members.h"
#include "components/dataserver/cache/record_cache.h"
#include "components/dataserver/core/registry_names.h"

#include <gtest/gtest.h>

using namespace qel;
using namespace qel::ds;

namespace {

// An object that answers every member with its name and keeps what it was asked.
class Recorder : public Object {
public:
    Variant get(const QString& name, Args&) override
    {
        asked << QStringLiteral("get ") + name;
        return name;
    }
    void set(const QString& name, Args&, const Variant& v) override
    {
        asked << QStringLiteral("set ") + name + QLatin1Char('=') + v.toText();
    }
    Variant call(const QString& name, Args&) override
    {
        asked << QStringLiteral("call ") + name;
        return name;
    }
    bool hasMember(const QString& name) const override { return name == QLatin1String("Only"); }
    std::vector<Variant> enumerate() override { return {Variant(7), Variant(8)}; }
    QStringList asked;
};

}  // namespace

TEST(CacheMembersTest, AProxyHandsEveryMemberButItsPropertyNineteenToItsTarget)
{
    auto target = std::make_shared<Recorder>();
    CachePtr proxy = QELObjCache::createClient();
    ASSERT_NE(proxy->members(), nullptr);
    ASSERT_TRUE(proxy->hasMember(QStringLiteral("MoveNext")));
    proxy->SetPropObject(cacheprop::Proxy, target);

    // Forwarded, whatever the member.
    EXPECT_EQ(proxy->get(QStringLiteral("Anything")).toText(), QStringLiteral("Anything"));
    EXPECT_EQ(proxy->call(QStringLiteral("MoveNext"), {}).toText(), QStringLiteral("MoveNext"));
    proxy->set(QStringLiteral("Filter"), Variant(QStringLiteral("x")));
    EXPECT_EQ(target->asked, (QStringList{QStringLiteral("get Anything"), QStringLiteral("call MoveNext"),
                                          QStringLiteral("set Filter=x")}));
    EXPECT_TRUE(proxy->hasMember(QStringLiteral("Only")));
    EXPECT_FALSE(proxy->hasMember(QStringLiteral("MoveNext")));
    EXPECT_EQ(proxy->enumerate().size(), 2u);
    EXPECT_EQ(proxy->members(), nullptr);   // its own table hidden
    proxy->Open();                          // its own rows are not asked
    target->asked.clear();

    // Property 19 is the proxy's own, by each of the names that reach it.
    for (const char* name : {"GetProp", "Prop"}) {
        Args nineteen{Variant(int(cacheprop::Proxy))};
        EXPECT_TRUE(Variant::sameObject(proxy->get(QString::fromLatin1(name), nineteen), Variant(ObjectPtr(target))))
            << name;
        Args again{Variant(int(cacheprop::Proxy))};
        EXPECT_TRUE(Variant::sameObject(proxy->call(QString::fromLatin1(name), again), Variant(ObjectPtr(target))))
            << name;
    }
    EXPECT_TRUE(target->asked.isEmpty());
    // Another property goes to the target.
    Args other{Variant(20)};
    proxy->get(QStringLiteral("GetProp"), other);
    EXPECT_EQ(target->asked, QStringList{QStringLiteral("get GetProp")});

    // Cleared through the proxy itself: the cache answers its own members again.
    proxy->call(QStringLiteral("SetPropObject"), {Variant(int(cacheprop::Proxy)), Variant(nullptr)});
    EXPECT_NE(proxy->members(), nullptr);
    EXPECT_TRUE(proxy->hasMember(QStringLiteral("MoveNext")));
    EXPECT_TRUE(proxy->GetProp(cacheprop::Proxy).isNothing());
}

TEST(CacheMembersTest, TheOwnMembersAnswerFromTheCache)
{
    const CacheMembers& own = *ownMembers();
    EXPECT_EQ(own.target(), nullptr);
    EXPECT_TRUE(own.ownRows());
    EXPECT_TRUE(own.ownTable());
    auto target = std::make_shared<Recorder>();
    const auto proxy = proxyMembers(target);
    EXPECT_EQ(proxy->target(), target);
    EXPECT_FALSE(proxy->ownRows());
    EXPECT_FALSE(proxy->ownTable());
}
