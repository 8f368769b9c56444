// The kinds of record cache: where the rows come from (an object type, an
// SQL text, the rows of a Source, the callers) and how a save goes (the set,
// or the one row of a row-edit cache), as the face shows them.
#include "objcache_fixture.h"

#include "components/dataserver/core/registry_names.h"

using namespace qel;
using namespace qel::ds;
using namespace dstest;

namespace {

bool takesNewFields(const CachePtr& c)
{
    c->setField(QStringLiteral("Scratch"), 7);
    return c->fieldIndex(QStringLiteral("Scratch")) >= 0;
}

}  // namespace

// Each kind answers the questions the shared code asks: read-only, row
// edit, its object type, its script name, and whether a name set on a row
// becomes a field of the set.
TEST_P(ObjCacheTest, EachKindOfCacheAnswersForItself)
{
    addCompanies(3);
    CachePtr source = open(QStringLiteral("GRCompany"), QStringLiteral("Code"));
    struct Case {
        const char* what;
        std::function<CachePtr()> make;
        bool readOnly;
        bool rowEdit;
        const char* typeName;      // TypeName (a query's from its table)
        const char* scriptName;    // typeName
        int rows;
        bool newFields;
    };
    const std::vector<Case> cases = {
        {"object type", [&] { return open(QStringLiteral("GRCompany")); }, false, false, "GRCompany", "IQELObject", 4,
         false},
        {"SQL text", [&] { return open(QStringLiteral("SELECT Code, Name FROM GRCompany")); }, true, false, "GRCompany",
         "IQELObject", 4, false},
        {"attached client",
         [&] {
             CachePtr c = QELObjCache::createClient();
             c->Attach(source);
             return c;
         },
         false, false, "GRCompany", "QELObjCache", 4, false},
        {"row edit",
         [&] {
             CachePtr c = QELObjCache::createClient();
             c->SetProp(cacheprop::RowEdit, true);
             c->Attach(source);
             return c;
         },
         false, true, "GRCompany", "QELObjCache", 1, false},
        {"free client",
         [&] {
             CachePtr c = QELObjCache::createClient();
             c->Open();
             c->AddNew();
             return c;
         },
         false, false, "", "QELObjCache", 1, true},
    };
    // The Source has a fourth row, added by the caller before the others are made.
    exec(QStringLiteral("INSERT INTO GRCompany (Code, Name) VALUES ('C004', 'Name 4')"));
    source->Refresh(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CachePtr cache = c.make();
        ASSERT_TRUE(cache);
        EXPECT_EQ(cache->GetProp(cacheprop::ReadOnly).isTrue(), c.readOnly);
        EXPECT_EQ(cache->GetProp(cacheprop::RowEdit).isTrue(), c.rowEdit);
        EXPECT_EQ(cache->TypeName(), QString::fromUtf8(c.typeName));
        EXPECT_EQ(cache->typeName(), QString::fromUtf8(c.scriptName));
        EXPECT_EQ(cache->RecordCount(), c.rows);
        cache->MoveFirst();
        EXPECT_EQ(takesNewFields(cache), c.newFields);
        // Every kind keeps a value set on the row, field or not.
        EXPECT_EQ(cache->Field(QStringLiteral("Scratch")).toLong(), 7);
    }
}

// A cache changes kind: SQL is taken only by a query or a set without a
// source; a client let go of its Source becomes a free set; a row-edit
// cache turned back shows every row of its Source again.
TEST_P(ObjCacheTest, ACacheChangesKindWhenItsSourceChanges)
{
    addCompanies(3);
    CachePtr typed = open(QStringLiteral("GRCompany"));
    EXPECT_EQ(errorOf([&] { typed->setSQL(QStringLiteral("SELECT Code FROM GRCompany")); }), dserr::BadArgument);

    CachePtr client = QELObjCache::createClient();
    client->SetProp(cacheprop::RowEdit, true);
    client->Attach(typed);
    EXPECT_EQ(client->RecordCount(), 1);
    client->SetProp(cacheprop::RowEdit, false);
    client->Refresh(true);
    EXPECT_EQ(client->RecordCount(), 3);
    client->MoveFirst();
    EXPECT_FALSE(takesNewFields(client));

    client->Attach(nullptr);
    EXPECT_EQ(client->RecordCount(), 0);
    EXPECT_EQ(client->TypeName(), QString());
    client->AddNew();
    EXPECT_TRUE(takesNewFields(client));
    // A set without a source takes SQL and becomes a query.
    client->setSQL(QStringLiteral("SELECT Code FROM GRCompany ORDER BY Code"));
    client->Open();
    EXPECT_EQ(client->RecordCount(), 3);
    EXPECT_TRUE(client->GetProp(cacheprop::ReadOnly).isTrue());
}
