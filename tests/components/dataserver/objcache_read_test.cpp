// Record cache: opening sources, navigation, bookmarks, Find, order and
// filter, block reads, link fields.
#include "objcache_fixture.h"

#include "components/dataserver/access/sql_gate.h"
#include "components/dataserver/access/type_access.h"
#include "components/dataserver/cache/keyset.h"
#include "components/dataserver/cache/order_place.h"
#include "components/dataserver/cache/row_store.h"
#include "components/dataserver/core/backend.h"
#include "components/dataserver/core/database_kind.h"
#include "components/dataserver/core/rights.h"
#include "components/dataserver/core/session.h"
#include "components/dataserver/server/connection.h"
#include "components/dataserver/server/params.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QSet>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdio>

#include <algorithm>
#include <limits>
#include <utility>

using namespace qel;
using namespace qel::ds;
using namespace dstest;

namespace {

int32_t idOf(const CachePtr& c)
{
    return c->Field(QStringLiteral("ID")).toLong();
}

// The statements a session runs on its database while work runs: those
// SQLite begins (not those of triggers, nor the pragma that reads the
// database's change mark in the process), the simple queries and executions
// libpq's trace shows sent.
int statementsDuring(Session& s, const std::function<void()>& work)
{
    int count = 0;
    if (s.backend->dialect().kind() == dbkind::SQLite) {
        auto* db = static_cast<sqlite3*>(s.backend->nativeHandle());
        sqlite3_trace_v2(
            db, SQLITE_TRACE_STMT,
            [](unsigned, void* count, void*, void* text) {
                const QByteArray sql(static_cast<const char*>(text));
                if (!sql.startsWith("--") && !sql.startsWith("PRAGMA"))
                    ++*static_cast<int*>(count);
                return 0;
            },
            &count);
        work();
        sqlite3_trace_v2(db, 0, nullptr, nullptr);
        return count;
    }
    auto* conn = static_cast<PGconn*>(s.backend->nativeHandle());
    std::FILE* trace = std::tmpfile();
    if (!trace)
        return -1;
    PQtrace(conn, trace);
    PQsetTraceFlags(conn, PQTRACE_SUPPRESS_TIMESTAMPS);
    work();
    PQuntrace(conn);
    std::rewind(trace);
    char line[512];
    while (std::fgets(line, sizeof line, trace)) {
        const QList<QByteArray> parts = QByteArray(line).split('\t');
        if (parts.size() >= 3 && parts[0] == "F" && (parts[2].trimmed() == "Execute" || parts[2].trimmed() == "Query"))
            ++count;
    }
    std::fclose(trace);
    return count;
}

}  // namespace

// 300 rows cross several blocks: every row arrives once, in order, and the
// positions, BOF/EOF and relative moves agree.
TEST_P(ObjCacheTest, NavigatesAKeysetAcrossBlocks)
{
    addCompanies(300);
    CachePtr c = open(QStringLiteral("GRCompany"), QStringLiteral("Code DESC"));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->RecordCount(), 300);
    EXPECT_FALSE(c->isBOF());
    EXPECT_EQ(c->Field(QStringLiteral("Code")).toText(), QStringLiteral("C300"));
    const QStringList codes = column(c, QStringLiteral("Code"));
    ASSERT_EQ(codes.size(), 300);
    EXPECT_EQ(codes.last(), QStringLiteral("C001"));
    EXPECT_EQ(codes.join(QLatin1Char(',')),
              raw(QStringLiteral("SELECT Code FROM GRCompany ORDER BY Code DESC")));

    c->MoveLast();
    EXPECT_EQ(c->AbsolutePosition(), 299);
    c->MoveNext();
    EXPECT_TRUE(c->isEOF());
    EXPECT_EQ(errorOf([&] { c->MoveNext(); }), dserr::NoRows);
    c->Move(-150);
    EXPECT_EQ(c->Field(QStringLiteral("Code")).toText(), QStringLiteral("C150"));
    const Variant mark = c->Bookmark();
    c->MoveFirst();
    c->Move(2, mark);   // from the bookmark
    EXPECT_EQ(c->Field(QStringLiteral("Code")).toText(), QStringLiteral("C148"));
    c->MoveFirst();
    c->MovePrevious();
    EXPECT_TRUE(c->isBOF());
    EXPECT_TRUE(c->Bookmark().isNull());
    EXPECT_EQ(c->GetProp(cacheprop::Position).toLong(), -1);
}

// A keyset shows its first rows before it reads its keys. Every way past
// those rows reads the rest: the rows arrive once each, in order, and the
// count is the set's.
TEST_P(ObjCacheTest, ReadsPastTheFirstRowsWithoutCountingFirst)
{
    addCompanies(250);
    const QString all = raw(QStringLiteral("SELECT Code FROM GRCompany ORDER BY Code"));
    VariantArray codeOnly = VariantArray::fromList({Variant("Code")});
    struct Case {
        const char* what;
        std::function<QString(const CachePtr&)> walk;   // answers the codes it passed or the row it stands on
        QString expected;
    };
    const std::vector<Case> cases = {
        {"MoveNext to the end", [](const CachePtr& c) { return column(c, QStringLiteral("Code")).join(QLatin1Char(',')); },
         all},
        {"GetRows in blocks",
         [&](const CachePtr& c) {
             QStringList codes;
             for (int block : {64, 50, 1000}) {
                 const Variant rows = c->GetRows(block, Variant(), Variant(codeOnly), false);
                 for (int i = 0; i <= rows.array().ubound(1); ++i)
                     if (const Variant& v = rows.array().items()[std::size_t(i)]; !v.isEmpty())
                         codes << v.toText();
             }
             return codes.join(QLatin1Char(','));
         },
         all},
        {"Move past the first rows",
         [](const CachePtr& c) {
             c->Move(200);
             return c->Field(QStringLiteral("Code")).toText();
         },
         QStringLiteral("C201")},
        {"MoveLast", [](const CachePtr& c) {
             c->MoveLast();
             return c->Field(QStringLiteral("Code")).toText();
         },
         QStringLiteral("C250")},
        {"Find the last row", [](const CachePtr& c) {
             EXPECT_TRUE(c->Find(QStringLiteral("Code = 'C250'")));
             return QString::number(c->AbsolutePosition());
         },
         QStringLiteral("249")},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        CachePtr c = open(QStringLiteral("GRCompany"), QStringLiteral("Code"));
        ASSERT_TRUE(c);
        EXPECT_EQ(k.walk(c), k.expected);
        EXPECT_EQ(c->RecordCount(), 250);
    }
}

// A count read in slices (as a list completes it between the frames of the
// screen) ends as a count read at once: every row once, in order, the
// current row and its edit in their place. What this connection writes
// between the slices (a row saved, a row deleted) ends the slices, and the
// set is the one a count at once makes; so it does after the last key came,
// while the order is made a slice at a time.
TEST_P(ObjCacheTest, ACountReadInSlicesEndsAsACountReadAtOnce)
{
    auto saveNew = [](const CachePtr& c) {
        c->AddNew();
        c->setField(QStringLiteral("Code"), QStringLiteral("C0505"));
        c->Update();
    };
    auto deleteFourth = [](const CachePtr& c) {
        c->MoveFirst();
        c->Move(3);
        c->Delete();
    };
    struct Case {
        const char* what;
        std::function<void(const CachePtr&)> between;
        bool afterLastKey;   // else after the first slice
    };
    const std::vector<Case> cases = {
        {"nothing", [](const CachePtr&) {}, false},
        {"a new row saved", saveNew, false},
        {"a first row deleted", deleteFourth, false},
        {"a new row saved after the last key", saveNew, true},
        {"a first row deleted after the last key", deleteFourth, true},
    };
    // The set, its current row and that row's Name after the case, counted
    // in slices or at once.
    auto run = [&](const Case& k, bool inSlices, int* slices) -> QString {
        exec(QStringLiteral("DELETE FROM GRCompany"));
        addCompanies(1000);
        CachePtr c = open(QStringLiteral("GRCompany"), QStringLiteral("Code"));
        EXPECT_TRUE(c->CountPending());
        c->Move(5);
        c->setField(QStringLiteral("Name"), QStringLiteral("edited"));
        if (inSlices) {
            // None while the database has not answered yet (a database server).
            int first = 0;
            while ((first = c->CountSlice(50)) == 0) {
            }
            EXPECT_EQ(first, 50);
            // The 1,000 keys, then a slice of the order made from them.
            for (int done = first; k.afterLastKey && done <= 1000;)
                done += std::max(c->CountSlice(50), 0);
            EXPECT_TRUE(c->CountPending());
            k.between(c);
            *slices = 1;
            for (int n = 0; n >= 0; ++*slices)
                n = c->CountSlice(50);
            EXPECT_FALSE(c->CountPending());
            EXPECT_EQ(c->CountSlice(50), -1);
        } else {
            k.between(c);
        }
        const int count = c->RecordCount();
        const int at = c->AbsolutePosition();
        const QString name = c->Field(QStringLiteral("Name")).toText();
        return QString::number(count) + QLatin1Char('/') + QString::number(at) + QLatin1Char('/') + name
               + QLatin1Char('/') + column(c, QStringLiteral("Code")).join(QLatin1Char(','));
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        int slices = 0;
        const QString atOnce = run(k, false, nullptr);
        EXPECT_EQ(run(k, true, &slices), atOnce);
        if (std::string(k.what) == "nothing") {
            EXPECT_GT(slices, 10);
        }
    }
}

// A large set's total comes from one count of the database before its keys
// are read, under the set's filter and the user's row filter; the keys' own
// count replaces it once they are read (a row added meanwhile shows then),
// and a row the cache writes is counted again at once.
TEST_P(ObjCacheTest, TheTotalIsCountedBeforeTheKeysAreRead)
{
    addCompanies(300);
    const ServerPtr clerk = connectClerk(2 + 4 + 8 + 16, QStringLiteral("CreditLimit <= 2000"));
    struct Case {
        const char* what;
        bool asClerk;
        QString filter;
        int total;
    };
    const std::vector<Case> cases = {
        {"every row", false, {}, 300},
        {"a filter", false, QStringLiteral("Code >= 'C051'"), 250},
        {"the user's row filter", true, {}, 200},
        {"both", true, QStringLiteral("Code >= 'C051'"), 150},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const ServerPtr user = k.asClerk ? clerk : ServerPtr();
        CachePtr c = open(QStringLiteral("GRCompany"), QStringLiteral("Name DESC"), k.filter, {}, 4, user);
        ASSERT_TRUE(c->CountPending());
        EXPECT_EQ(c->TotalCount(), k.total);
        EXPECT_TRUE(c->CountPending());
        EXPECT_LT(c->KnownCount(), k.total);
        // Another user's row: the count stands until the keys are read.
        exec(QStringLiteral("INSERT INTO GRCompany (Code, Name, CreditLimit) VALUES ('C900', 'Name 900', 10)"));
        EXPECT_EQ(c->TotalCount(), k.total);
        EXPECT_EQ(c->RecordCount(), k.total + 1);
        EXPECT_EQ(c->TotalCount(), k.total + 1);
        exec(QStringLiteral("DELETE FROM GRCompany WHERE Code = 'C900'"));

        // A row this cache saves while the keys are pending.
        c = open(QStringLiteral("GRCompany"), QStringLiteral("Name DESC"), k.filter, {}, 4, user);
        EXPECT_EQ(c->TotalCount(), k.total);
        c->AddNew();
        c->setField(QStringLiteral("Code"), QStringLiteral("C901"));
        c->setField(QStringLiteral("CreditLimit"), 10);
        c->Update();
        EXPECT_EQ(c->TotalCount(), k.total + 1);
        exec(QStringLiteral("DELETE FROM GRCompany WHERE Code = 'C901'"));
    }
}

// A count in slices holds the rows it did not read as their keys alone: a
// row asked for by its position, by a bookmark or by Find after the count is
// the right one, and the current row, its edit and its bookmark stay.
TEST_P(ObjCacheTest, RowsACountDidNotReadAreMadeWhenAskedFor)
{
    exec(QStringLiteral("DELETE FROM GRCompany"));
    addCompanies(9000);
    CachePtr c = open(QStringLiteral("GRCompany"), QStringLiteral("CreditLimit"));
    ASSERT_TRUE(c);
    c->Move(5);
    const Variant fifth = c->Bookmark();
    c->setField(QStringLiteral("Name"), QStringLiteral("edited"));
    for (int n = 0; n >= 0;)
        n = c->CountSlice(500);
    ASSERT_EQ(c->RecordCount(), 9000);
    // The first block's chunk of rows alone.
    EXPECT_LT(c->rowsMade(), std::size_t(9000 / 2));
    const std::size_t madeAfterCount = c->rowsMade();
    EXPECT_EQ(c->AbsolutePosition(), 5);
    EXPECT_EQ(c->Field(QStringLiteral("Name")).toText(), QStringLiteral("edited"));

    auto limitHere = [&] { return c->Field(QStringLiteral("CreditLimit")).toLong(); };
    c->MoveFirst();
    c->Move(7000);
    EXPECT_EQ(limitHere(), 70010);
    EXPECT_GT(c->rowsMade(), madeAfterCount);
    const Variant late = c->Bookmark();
    c->MoveLast();
    EXPECT_EQ(limitHere(), 90000);
    c->setBookmark(late);
    EXPECT_EQ(c->AbsolutePosition(), 7000);
    EXPECT_EQ(limitHere(), 70010);
    c->setBookmark(fifth);
    EXPECT_EQ(c->Field(QStringLiteral("Name")).toText(), QStringLiteral("edited"));
    EXPECT_TRUE(c->Find(QStringLiteral("CreditLimit = 61230"), 0));
    EXPECT_EQ(c->AbsolutePosition(), 6122);
    EXPECT_EQ(c->Field(QStringLiteral("Code")).toText(), QStringLiteral("C6123"));
    c->setBookmark(fifth);
    c->Update();
    EXPECT_EQ(raw(QStringLiteral("SELECT Name FROM GRCompany WHERE CreditLimit = 60")), QStringLiteral("edited"));
}

// An order by the key alone, however written, reads the rows in the
// database's order of the key, from the first block through a count in
// slices to the last row; other orders that name the key stay theirs.
TEST_P(ObjCacheTest, AnOrderByTheKeyAloneReadsTheKeysOrder)
{
    exec(QStringLiteral("DELETE FROM GRCompany"));
    addCompanies(300);
    struct Case {
        const char* order;
        const char* expected;   // the database's order of the same rows
    };
    const Case cases[] = {
        {"ID", "SELECT Code FROM GRCompany ORDER BY ID"},
        {"  id  ", "SELECT Code FROM GRCompany ORDER BY ID"},
        {"[ID] ASC", "SELECT Code FROM GRCompany ORDER BY ID"},
        {"ID desc", "SELECT Code FROM GRCompany ORDER BY ID DESC"},
        {"ID DESC, Code", "SELECT Code FROM GRCompany ORDER BY ID DESC"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.order);
        CachePtr c = open(QStringLiteral("GRCompany"), QString::fromLatin1(k.order));
        ASSERT_TRUE(c);
        for (int n = 0; n >= 0;)
            n = c->CountSlice(64);
        EXPECT_EQ(column(c, QStringLiteral("Code")).join(QLatin1Char(',')), raw(QString::fromLatin1(k.expected)));
    }
}

// A list's order puts Nulls first ascending and last descending on both
// kinds, texts without regard to case, ties by the key the way the last term
// goes; a required column's order is the same whether or not it names a place
// for Nulls.
TEST_P(ObjCacheTest, AListsOrderPlacesNullsAlikeOnBothKinds)
{
    exec(QStringLiteral("DELETE FROM GRCompany"));
    addCompanies(6);
    exec(QStringLiteral("UPDATE GRCompany SET DXCode = 'b' WHERE Code IN ('C002', 'C006')"));
    exec(QStringLiteral("UPDATE GRCompany SET DXCode = 'A' WHERE Code = 'C004'"));
    exec(QStringLiteral("UPDATE GRCompany SET DXCode = 'c' WHERE Code = 'C005'"));
    struct Case {
        const char* order;
        const char* codes;
    };
    const Case cases[] = {
        {"DXCode", "C001,C003,C004,C002,C006,C005"},
        // Ties go by the key the way the last term goes: the reverse of "DXCode".
        {"DXCode DESC", "C005,C006,C002,C004,C003,C001"},
        {"DXCode, CreditLimit DESC", "C003,C001,C004,C006,C002,C005"},
        {"CreditLimit DESC", "C006,C005,C004,C003,C002,C001"},
        {"ID DESC", "C006,C005,C004,C003,C002,C001"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.order);
        CachePtr c = open(QStringLiteral("GRCompany"), QString::fromLatin1(k.order));
        ASSERT_TRUE(c);
        EXPECT_EQ(column(c, QStringLiteral("Code")).join(QLatin1Char(',')).toStdString(), k.codes);
    }
}

// Between the first rows and the keys another user adds and deletes rows:
// the current row, its edit and its bookmark stay with it, the set is the
// database's when the keys are read.
TEST_P(ObjCacheTest, FirstRowsKeepTheirPlaceWhenTheKeysAreRead)
{
    addCompanies(250);
    CachePtr c = open(QStringLiteral("GRCompany"), QStringLiteral("Code"));
    ASSERT_TRUE(c);
    c->Move(5);
    const Variant mark = c->Bookmark();
    c->setField(QStringLiteral("Name"), QStringLiteral("edited"));
    exec(QStringLiteral("INSERT INTO GRCompany (Code, Name) VALUES ('C000', 'first')"));
    exec(QStringLiteral("DELETE FROM GRCompany WHERE Code = 'C250'"));

    EXPECT_EQ(c->RecordCount(), 250);
    EXPECT_EQ(c->Field(QStringLiteral("Code")).toText(), QStringLiteral("C006"));
    EXPECT_EQ(c->AbsolutePosition(), 6);
    c->Update();
    EXPECT_EQ(raw(QStringLiteral("SELECT Name FROM GRCompany WHERE Code = 'C006'")), QStringLiteral("edited"));
    c->MoveFirst();
    c->setBookmark(mark);
    EXPECT_EQ(c->Field(QStringLiteral("Code")).toText(), QStringLiteral("C006"));
    EXPECT_EQ(column(c, QStringLiteral("Code")).join(QLatin1Char(',')),
              raw(QStringLiteral("SELECT Code FROM GRCompany ORDER BY Code")));

    // A row added before the keys are read stays at the end.
    CachePtr d = open(QStringLiteral("GRCompany"), QStringLiteral("Code"));
    d->AddNew();
    d->setField(QStringLiteral("Code"), QStringLiteral("ZZZ"));
    EXPECT_EQ(d->RecordCount(), 251);
    EXPECT_EQ(d->AbsolutePosition(), 250);
    d->Update();
    d->MoveLast();
    EXPECT_EQ(d->Field(QStringLiteral("Code")).toText(), QStringLiteral("ZZZ"));
}

TEST_P(ObjCacheTest, EmptySetIsBothBofAndEof)
{
    CachePtr c = open(QStringLiteral("GRCompany"), {}, QStringLiteral("1=0"), {}, 2);
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->isBOF());
    EXPECT_TRUE(c->isEOF());
    EXPECT_EQ(c->RecordCount(), 0);
    EXPECT_TRUE(c->GetRows(10, Variant(), Variant(), true).isEmpty());
    EXPECT_EQ(errorOf([&] { c->Field(QStringLiteral("Code")); }), dserr::NoRows);
    // Rows are added to an empty set (mode 2).
    c->AddNew();
    c->setField(QStringLiteral("Code"), QStringLiteral("NEW"));
    c->Update();
    EXPECT_GT(idOf(c), 0);
    EXPECT_EQ(raw(QStringLiteral("SELECT Code FROM GRCompany")), QStringLiteral("NEW"));
}

// A bookmark names the same row whatever the order, filter or refresh.
TEST_P(ObjCacheTest, BookmarksSurviveOrderFilterAndRefresh)
{
    addCompanies(120);
    struct Case {
        const char* what;
        std::function<void(const CachePtr&)> change;
    };
    const std::vector<Case> cases = {
        {"order", [](const CachePtr& c) { c->setOrder(QStringLiteral("Name DESC, Code")); }},
        {"filter", [](const CachePtr& c) { c->setFilter(QStringLiteral("CreditLimit >= 500")); }},
        {"refresh", [](const CachePtr& c) { c->Refresh(true); }},
        {"extra filter and requery",
         [](const CachePtr& c) {
             c->SetProp(cacheprop::ExtraCondition, QStringLiteral("Code LIKE 'C07*'"));
             c->Refresh(true);
         }},
    };
    // On a server cache (the database orders and filters) and on a client
    // cache over it (in memory), with the same answers.
    for (bool client : {false, true}) {
        for (const Case& k : cases) {
            SCOPED_TRACE(std::string(k.what) + (client ? " (client cache)" : ""));
            CachePtr c = open(QStringLiteral("GRCompany"));
            if (client) {
                CachePtr copy = QELObjCache::createClient();
                copy->Attach(c);
                c = copy;
            }
            ASSERT_TRUE(c->Find(QStringLiteral("Code = 'C077'")));
            const Variant mark = c->Bookmark();
            c->MoveFirst();
            k.change(c);
            c->setBookmark(mark);
            EXPECT_EQ(c->Field(QStringLiteral("Code")).toText(), QStringLiteral("C077"));
            EXPECT_EQ(c->Bookmark().toLong(), mark.toLong());
        }
        CachePtr c = open(QStringLiteral("GRCompany"));
        if (client) {
            CachePtr copy = QELObjCache::createClient();
            copy->Attach(c);
            c = copy;
        }
        c->setOrder(QStringLiteral("CreditLimit DESC"));
        c->setFilter(QStringLiteral("CreditLimit > 1150"));
        EXPECT_EQ(column(c, QStringLiteral("Code")).join(QLatin1Char(',')), QStringLiteral("C120,C119,C118,C117,C116"));
    }
    // A row the filter leaves out has no place: its bookmark is refused.
    CachePtr c = open(QStringLiteral("GRCompany"));
    ASSERT_TRUE(c->Find(QStringLiteral("Code = 'C001'")));
    const Variant mark = c->Bookmark();
    c->setFilter(QStringLiteral("CreditLimit > 10"));
    EXPECT_EQ(c->RecordCount(), 119);
    EXPECT_EQ(errorOf([&] { c->setBookmark(mark); }), dserr::BadArgument);
}

// A new order or filter of a keyset reads its first rows and the keys only
// as far as a caller needs them: the current row keeps its record and its
// place, bookmarks of rows not reached yet still name them, Find from the
// first row stops at the first match, and the count and the order come out
// as the database's, also past one slice of keys.
TEST_P(ObjCacheTest, NewOrderAndFilterReadTheKeysOnlyAsFarAsNeeded)
{
    addCompanies(9000);
    const auto codes = [&](const QString& where, const QString& order) {
        return raw(QStringLiteral("SELECT Code FROM GRCompany") + where + QStringLiteral(" ORDER BY ") + order)
            .split(QLatin1Char(','));
    };
    struct Case {
        const char* what;
        QString order;        // the cache's order after the change
        QString sqlOrder;     // the same for the plain query
        QString filterAfter;  // the cache's filter after the change
        QString where;
    };
    const std::vector<Case> cases = {
        {"filter undone", QStringLiteral("Code"), QStringLiteral("Code"), QString(), QString()},
        {"order reversed", QStringLiteral("Code DESC"), QStringLiteral("Code DESC"), QString(), QString()},
        {"order by a number", QStringLiteral("CreditLimit DESC, Code"), QStringLiteral("CreditLimit DESC, Code"),
         QString(), QString()},
        {"filter", QStringLiteral("Code"), QStringLiteral("Code"), QStringLiteral("CreditLimit >= 30000"),
         QStringLiteral(" WHERE CreditLimit >= 30000")},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        CachePtr c = open(QStringLiteral("GRCompany"), QStringLiteral("Code"));
        ASSERT_TRUE(c);
        // A filter first, as undo finds it; the row the user stands on and
        // one he marked, both far from the first block.
        c->setFilter(QStringLiteral("CreditLimit > 20"));
        ASSERT_TRUE(c->Find(QStringLiteral("Code = 'C7000'")));
        const Variant marked = c->Bookmark();
        ASSERT_TRUE(c->Find(QStringLiteral("Code = 'C5000'")));
        const Variant current = c->Bookmark();

        c->setOrder(k.order);
        c->setFilter(k.filterAfter);
        const QStringList expected = codes(k.where, k.sqlOrder);
        // Not every key is read: the count is still pending.
        EXPECT_TRUE(c->CountPending());
        EXPECT_LT(c->KnownCount(), int(expected.size()));
        EXPECT_EQ(c->Field(QStringLiteral("Code")).toText(), QStringLiteral("C5000"));
        EXPECT_EQ(c->Bookmark().toLong(), current.toLong());
        EXPECT_EQ(c->AbsolutePosition(), int(expected.indexOf(QStringLiteral("C5000"))));

        // Find from the first row, in the new order.
        ASSERT_TRUE(c->Find(QStringLiteral("Code LIKE 'C51*'")));
        const QStringList matching = codes(k.where.isEmpty() ? QStringLiteral(" WHERE Code LIKE 'C51%'")
                                                             : k.where + QStringLiteral(" AND Code LIKE 'C51%'"),
                                           k.sqlOrder);
        EXPECT_EQ(c->Field(QStringLiteral("Code")).toText(), matching.first());
        EXPECT_EQ(c->AbsolutePosition(), int(expected.indexOf(matching.first())));
        ASSERT_TRUE(c->Find(QStringLiteral("Code LIKE 'C51*'"), 2));
        EXPECT_EQ(c->Field(QStringLiteral("Code")).toText(), matching.first());
        c->MoveNext();
        ASSERT_TRUE(c->Find(QStringLiteral("Code LIKE 'C51*'"), 2));
        EXPECT_EQ(c->Field(QStringLiteral("Code")).toText(), matching.at(1));

        // The marked row, and the last row, wherever they are.
        c->setBookmark(marked);
        EXPECT_EQ(c->Field(QStringLiteral("Code")).toText(), QStringLiteral("C7000"));
        EXPECT_EQ(c->AbsolutePosition(), int(expected.indexOf(QStringLiteral("C7000"))));
        EXPECT_EQ(c->RecordCount(), int(expected.size()));
        EXPECT_EQ(column(c, QStringLiteral("Code")), expected);

        // Not found: after the last row.
        c->setOrder(k.order + QStringLiteral(", ID"));
        EXPECT_FALSE(c->Find(QStringLiteral("Code = 'none'")));
        EXPECT_TRUE(c->isEOF());
        EXPECT_EQ(c->RecordCount(), int(expected.size()));
    }
}

// A new order keeps the current row far down a large set: its place is the
// one the set's keys in that order give it, with ties (texts alike but for
// case) in the key's order, Nulls first going up and last going down, over
// two terms, through a link and a link to the same table, in a filtered set
// and in one whose rows the user's rights limit.
TEST_P(ObjCacheTest, ANewOrderPlacesTheCurrentRowFarDownWhereTheKeysPutIt)
{
    exec(QStringLiteral("DELETE FROM GRCompany"));
    exec(QStringLiteral("INSERT INTO GRCurrency (Code) VALUES ('EUR'), ('USD')"));
    addCompanies(2000);
    exec(QStringLiteral("UPDATE GRCompany SET DXCode = CASE ID % 5 WHEN 0 THEN NULL WHEN 1 THEN 'b' WHEN 2 THEN 'B' "
                        "WHEN 3 THEN 'a' ELSE 'c' END, IDGRCurrency = ID % 3, IDSettlCompany = (ID * 7) % 50"));
    const ServerPtr clerk = connectClerk(2 + 4 + 8 + 16, QStringLiteral("CreditLimit <= 15000"));
    struct Case {
        const char* order;
        const char* filter;
        bool rightsLimit;
        bool throughLink;
    };
    const Case cases[] = {
        {"DXCode", "", false, false},
        {"DXCode DESC", "", false, false},
        {"DXCode, CreditLimit DESC", "", false, false},
        {"CreditLimit DESC", "", false, false},
        {"GRCurrency.Code DESC, DXCode", "", false, true},
        {"SettlCompany.Name", "", false, true},
        {"DXCode", "CreditLimit > 3000", false, false},
        {"DXCode DESC", "", true, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.order) + " / " + k.filter + (k.rightsLimit ? " / rights" : ""));
        const ServerPtr server = k.rightsLimit ? clerk : m_admin;
        const QString order = QString::fromLatin1(k.order);
        const QString filter = QString::fromLatin1(k.filter);
        // The set in the new order as its keys come from the database.
        CachePtr all = open(QStringLiteral("GRCompany"), order, filter, {}, 4, server);
        const QStringList whole = column(all, QStringLiteral("Code"));
        ASSERT_GT(whole.size(), 1100);
        if (!k.throughLink) {
            // The count of the rows before each row of a sample is its place.
            Session& s = *server->Connection()->session();
            const TypeAccess a(s, QStringLiteral("GRCompany"), right::Read);
            for (int place = 0; place < int(whole.size()); place += 97) {
                ASSERT_TRUE(all->Find(QStringLiteral("Code = '%1'").arg(whole.at(place))));
                EXPECT_EQ(placeInOrder(s, a, a.visibleRows(filter), order, idOf(all)), place) << whole.at(place).toStdString();
            }
            EXPECT_EQ(placeInOrder(s, a, a.visibleRows(QStringLiteral("CreditLimit < 0")), order, idOf(all)), -1);
        }
        for (const int place : {1100, int(whole.size()) - 1}) {
            const QString code = whole.at(place);
            CachePtr c = open(QStringLiteral("GRCompany"), QStringLiteral("Code"), filter, {}, 4, server);
            ASSERT_TRUE(c->Find(QStringLiteral("Code = '%1'").arg(code)));
            c->setOrder(order);
            EXPECT_EQ(c->Field(QStringLiteral("Code")).toText(), code);
            EXPECT_EQ(c->AbsolutePosition(), place);
            EXPECT_EQ(column(c, QStringLiteral("Code")), whole);
        }
    }
}

// Where the order's first term goes through a link the database sorts the
// whole set for every statement: a row far down is placed by one ordered
// read of the keys after the first keys, not by a count and reads around it,
// each a sort more.
TEST_P(ObjCacheTest, ANewOrderThroughALinkSortsTheSetOnceMoreForAFarRow)
{
    exec(QStringLiteral("DELETE FROM GRCompany"));
    addCompanies(4000);
    exec(QStringLiteral("UPDATE GRCompany SET IDSettlCompany = (ID * 7) % 50"));
    const QString order = QStringLiteral("SettlCompany.Name DESC");
    const QStringList whole = column(open(QStringLiteral("GRCompany"), order), QStringLiteral("Code"));
    ASSERT_EQ(whole.size(), 4000);
    const int place = 2000;
    CachePtr c = open(QStringLiteral("GRCompany"), QStringLiteral("Code"));
    ASSERT_TRUE(c->Find(QStringLiteral("Code = '%1'").arg(whole.at(place))));
    const int statements = statementsDuring(*m_admin->session(), [&] { c->setOrder(order); });
    EXPECT_EQ(statements, 2);  // the first keys, the keys in order up to the row
    EXPECT_EQ(c->AbsolutePosition(), place);
    EXPECT_EQ(c->Field(QStringLiteral("Code")).toText(), whole.at(place));
    EXPECT_EQ(column(c, QStringLiteral("Code")), whole);
}

// An order and its reverse list the rows each other's way round, ties by
// the key too, so a descending order is an index read backwards; on SQLite
// the keys of a descending order by an indexed column come without a sort.
TEST_P(ObjCacheTest, AnOrderAndItsReverseAreEachOtherBackwards)
{
    addCompanies(300);
    exec(QStringLiteral("UPDATE GRCompany SET DXCode = CASE ID % 4 WHEN 0 THEN NULL WHEN 1 THEN 'b' WHEN 2 THEN 'B' "
                        "ELSE 'a' END, CreditLimit = (ID % 3) * 10"));
    const std::pair<const char*, const char*> cases[] = {
        {"DXCode", "DXCode DESC"},
        {"DXCode, CreditLimit DESC", "DXCode DESC, CreditLimit"},
        {"CreditLimit", "CreditLimit DESC"},
    };
    for (const auto& [order, reverse] : cases) {
        SCOPED_TRACE(order);
        const QStringList up = column(open(QStringLiteral("GRCompany"), QString::fromLatin1(order)),
                                      QStringLiteral("ID"));
        QStringList down = column(open(QStringLiteral("GRCompany"), QString::fromLatin1(reverse)),
                                  QStringLiteral("ID"));
        std::reverse(down.begin(), down.end());
        ASSERT_EQ(up.size(), 300);
        EXPECT_EQ(up, down);
    }
    if (onServer())
        return;
    Session& s = *m_admin->Connection()->session();
    const TypeAccess a(s, QStringLiteral("GRCompany"), right::Read);
    for (const char* order : {"DXCode", "DXCode DESC"}) {
        const Translated keyed = gate::keyedOrder(s, QStringLiteral("GRCompany"), QString::fromLatin1(order),
                                                  a.keySql());
        QStringList plan;
        for (const auto& row :
             s.query(QStringLiteral("EXPLAIN QUERY PLAN SELECT ID FROM GRCompany ORDER BY ") + keyed.sql, keyed.binds)
                 .rows)
            plan << row.back().toString();
        EXPECT_FALSE(plan.join(QLatin1Char('\n')).contains(QStringLiteral("TEMP B-TREE")))
            << order << ": " << plan.join(u'/').toStdString();
    }
}

// A keyed order read backwards lists the rows the other way round, Nulls,
// texts alike but for case and equal numbers too; on SQLite the backward
// read of an order by an indexed column comes from the index, unsorted.
TEST_P(ObjCacheTest, AKeyedOrderReadBackwardsListsTheRowsTheOtherWayRound)
{
    addCompanies(300);
    exec(QStringLiteral("UPDATE GRCompany SET DXCode = CASE ID % 4 WHEN 0 THEN NULL WHEN 1 THEN 'b' WHEN 2 THEN 'B' "
                        "ELSE 'a' END, CreditLimit = (ID % 3) * 10"));
    Session& s = *m_admin->Connection()->session();
    const TypeAccess a(s, QStringLiteral("GRCompany"), right::Read);
    const QString table = QStringLiteral("GRCompany");
    const auto ids = [&](const Translated& order) {
        QStringList out;
        for (const auto& row :
             s.query(QStringLiteral("SELECT ID FROM GRCompany ORDER BY ") + order.sql, order.binds).rows)
            out << row.front().toString();
        return out;
    };
    const struct {
        const char* order;
        bool indexed;
    } cases[] = {
        {"DXCode", true}, {"DXCode DESC", true}, {"DXCode, CreditLimit DESC", false}, {"CreditLimit", false},
        {"", true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.order);
        const QString text = QString::fromLatin1(k.order);
        const Translated back = gate::reversedKeyedOrder(s, table, text, a.keySql());
        const QStringList up = ids(gate::keyedOrder(s, table, text, a.keySql()));
        QStringList down = ids(back);
        std::reverse(down.begin(), down.end());
        ASSERT_EQ(up.size(), 300);
        EXPECT_EQ(up, down);
        if (!k.indexed || onServer())
            continue;
        QStringList plan;
        for (const auto& row :
             s.query(QStringLiteral("EXPLAIN QUERY PLAN SELECT ID FROM GRCompany ORDER BY ") + back.sql, back.binds)
                 .rows)
            plan << row.back().toString();
        EXPECT_FALSE(plan.join(QLatin1Char('\n')).contains(QStringLiteral("TEMP B-TREE")))
            << plan.join(u'/').toStdString();
    }
}

// A new order that puts the current row far down reads the keys from a
// little before it on; those before are read when a place among them is
// first asked for. Rows another user added or deleted before it meanwhile
// make the keys read again, so walking from there to the current row meets
// every row once, in the order the set has now.
TEST_P(ObjCacheTest, TheKeysBeforeARowFarDownAreReadWhenFirstAskedFor)
{
    addCompanies(4000);
    struct Case {
        const char* what;
        QString change;  // another user's, after the new order
    };
    const Case cases[] = {
        {"nothing changed", QString()},
        {"a row added before it", QStringLiteral("INSERT INTO GRCompany (Code, Name) VALUES ('C9999', 'Added')")},
        {"a row deleted before it", QStringLiteral("DELETE FROM GRCompany WHERE Code = 'C3999'")},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        CachePtr c = open(QStringLiteral("GRCompany"), QStringLiteral("Code"));
        ASSERT_TRUE(c->Find(QStringLiteral("Code = 'C1000'")));
        c->setOrder(QStringLiteral("Code DESC"));
        const int place = int(raw(QStringLiteral("SELECT Code FROM GRCompany ORDER BY Code DESC"))
                                  .split(QLatin1Char(','))
                                  .indexOf(QStringLiteral("C1000")));
        ASSERT_GT(place, 2000);
        EXPECT_EQ(c->Field(QStringLiteral("Code")).toText(), QStringLiteral("C1000"));
        EXPECT_EQ(c->AbsolutePosition(), place);
        if (!k.change.isEmpty())
            exec(k.change);
        const QStringList now
            = raw(QStringLiteral("SELECT Code FROM GRCompany ORDER BY Code DESC")).split(QLatin1Char(','));
        // Back into the keys not read yet, then on past the current row.
        const int back = 700;
        c->Move(-back);
        QStringList walked;
        for (int i = 0; i < 2 * back - 200 && !c->isEOF(); ++i) {
            walked << c->Field(QStringLiteral("Code")).toText();
            c->MoveNext();
        }
        const int start = int(now.indexOf(walked.value(0)));
        ASSERT_GE(start, 0);
        EXPECT_EQ(walked, now.mid(start, walked.size()));
        // Keys read before the change stay as they were read; none twice.
        const QStringList all = column(c, QStringLiteral("Code"));
        EXPECT_EQ(QSet<QString>(all.begin(), all.end()).size(), all.size());
    }
}

// After a new order that leaves the keys before the current row unread
// (a row at the end, or far down), the find that takes the list back to
// its record (from the first row, by the record's ID) runs its one
// statement: the places not read yet are counted as rows unread, not read
// to be counted.
TEST_P(ObjCacheTest, AFindAfterANewOrderLeavesTheKeysNotReadYetUnread)
{
    addCompanies(4000);
    const QStringList down
        = raw(QStringLiteral("SELECT Code FROM GRCompany ORDER BY Code DESC")).split(QLatin1Char(','));
    for (const QString& code : {down.last(), QStringLiteral("C1000")}) {
        SCOPED_TRACE(code.toStdString());
        CachePtr c = open(QStringLiteral("GRCompany"), QStringLiteral("Code"));
        ASSERT_TRUE(c->Find(QStringLiteral("Code = '%1'").arg(code)));
        const int32_t id = idOf(c);
        c->setOrder(QStringLiteral("Code DESC"));
        bool found = false;
        const int statements = statementsDuring(*m_admin->session(),
                                                [&] { found = c->Find(QStringLiteral("ID = %1").arg(id)); });
        ASSERT_TRUE(found);
        EXPECT_EQ(statements, 1);
        EXPECT_EQ(c->Field(QStringLiteral("Code")).toText(), code);
        EXPECT_EQ(c->AbsolutePosition(), int(down.indexOf(code)));
        EXPECT_EQ(column(c, QStringLiteral("Code")), down);
    }
}

// After a new order that puts the current row among the last keys, the
// places between the first keys and the last are a gap. Reading the rows
// that end where the gap begins, as the grid reads a block beside it, reads
// those rows alone: neither the read ahead nor the row the cursor lands on
// after them reads every key of the gap.
TEST_P(ObjCacheTest, ReadingTheRowsUpToAGapLeavesTheGapUnread)
{
    addCompanies(4000);
    const QStringList down
        = raw(QStringLiteral("SELECT Code FROM GRCompany ORDER BY Code DESC")).split(QLatin1Char(','));
    CachePtr c = open(QStringLiteral("GRCompany"), QStringLiteral("Code"));
    ASSERT_TRUE(c->Find(QStringLiteral("Code = '%1'").arg(down.last())));
    c->setOrder(QStringLiteral("Code DESC"));
    ASSERT_EQ(c->AbsolutePosition(), int(down.size()) - 1);
    constexpr int kBlock = 64;
    const int first = Keyset::kFirstKeys - kBlock;
    Variant rows;
    const int statements = statementsDuring(*m_admin->session(), [&] {
        c->MoveFirst();
        c->Move(first);
        rows = c->GetRows(kBlock, Variant(), Variant(QStringLiteral("Code")), false);
    });
    EXPECT_EQ(statements, 2);  // the first row's block, the rows asked for
    ASSERT_TRUE(rows.isArray());
    QStringList codes;
    for (int i = 0; i < kBlock; ++i)
        codes << rows.array().at({i, 0}).toText();
    EXPECT_EQ(codes, down.mid(first, kBlock));
    // The gap is read when a place of it is asked for.
    EXPECT_EQ(c->Field(QStringLiteral("Code")).toText(), down.at(Keyset::kFirstKeys));
    EXPECT_EQ(column(c, QStringLiteral("Code")), down);
}

// The statements SQLite runs on the session's database while work runs
// (as statementsDuring counts them).
QStringList sqliteStatementsDuring(Session& s, const std::function<void()>& work)
{
    QStringList texts;
    auto* db = static_cast<sqlite3*>(s.backend->nativeHandle());
    sqlite3_trace_v2(
        db, SQLITE_TRACE_STMT,
        [](unsigned, void* out, void*, void* text) {
            const QString sql = QString::fromUtf8(static_cast<const char*>(text));
            if (!sql.startsWith(QLatin1String("--")) && !sql.startsWith(QLatin1String("PRAGMA")))
                static_cast<QStringList*>(out)->append(sql);
            return 0;
        },
        &texts);
    work();
    sqlite3_trace_v2(db, 0, nullptr, nullptr);
    return texts;
}

// The rows shown just past the first keys after a new order lie at the
// beginning of a long gap: their keys and a step more are read, not every
// key of the gap, and the step is checked by the key before it. Rows
// another user added or deleted before it meanwhile make every key read
// again: the rows read are then those after the row the move left.
TEST_P(ObjCacheTest, TheRowsJustPastTheFirstKeysReadAStepOfTheGap)
{
    addCompanies(5000);
    struct Case {
        const char* what;
        QString change;  // another user's, after the new order
    };
    const Case cases[] = {
        {"nothing changed", QString()},
        {"a row added before it", QStringLiteral("INSERT INTO GRCompany (Code, Name) VALUES ('C9999', 'Added')")},
        {"a row deleted before it",
         QStringLiteral("DELETE FROM GRCompany WHERE Code = (SELECT Code FROM GRCompany ORDER BY Code DESC LIMIT 1 "
                        "OFFSET 1)")},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const QStringList down
            = raw(QStringLiteral("SELECT Code FROM GRCompany ORDER BY Code DESC")).split(QLatin1Char(','));
        CachePtr c = open(QStringLiteral("GRCompany"), QStringLiteral("Code"));
        ASSERT_TRUE(c->Find(QStringLiteral("Code = '%1'").arg(down.last())));
        c->setOrder(QStringLiteral("Code DESC"));
        ASSERT_EQ(c->AbsolutePosition(), int(down.size()) - 1);
        if (!k.change.isEmpty())
            exec(k.change);
        const QStringList now
            = raw(QStringLiteral("SELECT Code FROM GRCompany ORDER BY Code DESC")).split(QLatin1Char(','));
        constexpr int kBlock = 64;
        Variant rows;
        const auto read = [&] {
            c->MoveFirst();
            c->Move(Keyset::kFirstKeys);
            rows = c->GetRows(kBlock, Variant(), Variant(QStringLiteral("Code")), false);
        };
        if (!onServer() && k.change.isEmpty()) {
            // No statement reads more keys than the step and its check.
            static const QRegularExpression limit(QStringLiteral("LIMIT (\\d+)"));
            for (const QString& sql : sqliteStatementsDuring(*m_admin->session(), read)) {
                const QRegularExpressionMatch m = limit.match(sql);
                EXPECT_TRUE(!m.hasMatch() || m.captured(1).toInt() <= RowStore::kGapStep + 1) << sql.toStdString();
            }
        } else {
            read();
        }
        ASSERT_TRUE(rows.isArray());
        QStringList codes;
        for (int i = 0; i < kBlock; ++i)
            codes << rows.array().at({i, 0}).toText();
        const int start = int(now.indexOf(codes.value(0)));
        ASSERT_GE(start, 0);
        EXPECT_EQ(codes, now.mid(start, kBlock));
        if (k.change.isEmpty()) {
            EXPECT_EQ(start, Keyset::kFirstKeys);
        }
        EXPECT_EQ(column(c, QStringLiteral("Code")), now);
    }
}

// A row the current filter leaves out is not current after a new one
// either, and a change of the cache's own is seen by Find before the
// database's first match.
TEST_P(ObjCacheTest, NewOrderKeepsTheCacheOwnRowsAndChanges)
{
    addCompanies(3000);
    CachePtr c = open(QStringLiteral("GRCompany"), QStringLiteral("Code"));
    ASSERT_TRUE(c->Find(QStringLiteral("Code = 'C2500'")));
    c->setFilter(QStringLiteral("CreditLimit < 100"));
    EXPECT_EQ(c->AbsolutePosition(), 0);
    EXPECT_EQ(c->Field(QStringLiteral("Code")).toText(), QStringLiteral("C001"));
    c->setFilter(QString());
    EXPECT_EQ(c->Field(QStringLiteral("Code")).toText(), QStringLiteral("C001"));

    // An edit not saved yet: the set is read whole, the edit stays.
    ASSERT_TRUE(c->Find(QStringLiteral("Code = 'C2999'")));
    c->setField(QStringLiteral("Name"), QStringLiteral("Mine"));
    c->setOrder(QStringLiteral("Code DESC"));
    EXPECT_EQ(c->Field(QStringLiteral("Name")).toText(), QStringLiteral("Mine"));
    EXPECT_EQ(c->AbsolutePosition(),
              int(raw(QStringLiteral("SELECT Code FROM GRCompany ORDER BY Code DESC"))
                      .split(QLatin1Char(','))
                      .indexOf(QStringLiteral("C2999"))));
    c->MoveFirst();
    ASSERT_TRUE(c->Find(QStringLiteral("Name = 'Mine'")));
    EXPECT_EQ(c->Field(QStringLiteral("Code")).toText(), QStringLiteral("C2999"));
    c->Update();
    EXPECT_EQ(raw(QStringLiteral("SELECT Name FROM GRCompany WHERE Code = 'C2999'")), QStringLiteral("Mine"));
}

// Find answers the same rows as SQLite does for the condition, in every
// direction.
TEST_P(ObjCacheTest, FindAgreesWithTheDatabase)
{
    addCompanies(250);
    exec(QStringLiteral("UPDATE GRCompany SET Name = NULL WHERE ID % 7 = 0"));
    exec(QStringLiteral("UPDATE GRCompany SET RegNo = 'Ä' || ID WHERE ID % 5 = 0"));
    const char* criteria[] = {
        "Code = 'C100'",
        "code = 'c100'",                       // names and texts without regard to case
        "CreditLimit > 1000 AND CreditLimit <= 1500",
        "Name LIKE 'Name 1*'",
        "Name IS NULL",
        "NOT (Name LIKE '*5')",                // Null names are not found either way
        "RegNo LIKE 'ä*'",
        "ID IN (3, 5, 250, 999)",
        "Len(Code) = 4 AND Right(Code, 1) = '9'",
        "CreditLimit BETWEEN 100 AND 200 OR Code = 'C250'",
        "GRCompany.Code = 'C010'",
    };
    CachePtr c = open(QStringLiteral("GRCompany"));
    for (const char* k : criteria) {
        SCOPED_TRACE(k);
        const QString cond = QLatin1String(k);
        const QString expected = [&] {
            QStringList ids;
            for (const auto& row : m_admin->Connection()->readSql(QStringLiteral("SELECT ID FROM GRCompany WHERE ") + cond
                                                                  + QStringLiteral(" ORDER BY ID")).rows)
                ids << row[0].toText();
            return ids.join(QLatin1Char(','));
        }();
        QStringList forward;
        for (bool found = c->Find(cond, 0); found; found = c->Find(cond, 2)) {
            forward << c->Field(QStringLiteral("ID")).toText();
            c->MoveNext();
        }
        EXPECT_EQ(forward.join(QLatin1Char(',')), expected);
        QStringList backward;
        for (bool found = c->Find(cond, 1); found; found = c->Find(cond, 3)) {
            backward.prepend(c->Field(QStringLiteral("ID")).toText());
            c->MovePrevious();
            if (c->isBOF())
                break;
        }
        EXPECT_EQ(backward.join(QLatin1Char(',')), expected);
    }
    // Not found: after the last row forward, before the first backward.
    EXPECT_FALSE(c->Find(QStringLiteral("Code = 'none'")));
    EXPECT_TRUE(c->isEOF());
    EXPECT_FALSE(c->Find(QStringLiteral("Code = 'none'"), 1));
    EXPECT_TRUE(c->isBOF());
    EXPECT_EQ(errorOf([&] { c->Find(QStringLiteral("NoSuchField = 1")); }), int32_t(0x80040E10));
    EXPECT_EQ(errorOf([&] { c->Find(QStringLiteral("Code = ")); }), int32_t(0x80040E14));
}

// A cache that has read few of many rows asks the database which rows match
// the condition, and still sees its own changes first.
TEST_P(ObjCacheTest, FindOverUnreadRowsAgreesWithTheDatabase)
{
    addCompanies(900);
    exec(QStringLiteral("INSERT INTO GRCompany (Code, Name, CreditLimit) SELECT 'D' || ID, Name, CreditLimit FROM GRCompany"));
    exec(QStringLiteral("INSERT INTO GRCompany (Code, Name, CreditLimit) SELECT 'E' || ID, Name, CreditLimit FROM GRCompany"));
    ASSERT_EQ(raw(QStringLiteral("SELECT COUNT(*) FROM GRCompany")), QStringLiteral("3600"));
    for (const char* k : {"Name = 'name 77'", "CreditLimit > 8950", "Code LIKE 'E*' AND CreditLimit < 30"}) {
        SCOPED_TRACE(k);
        const QString cond = QLatin1String(k);
        QStringList expected;
        for (const auto& row : m_admin->Connection()->readSql(QStringLiteral("SELECT ID FROM GRCompany WHERE ") + cond
                                                              + QStringLiteral(" ORDER BY ID")).rows)
            expected << row[0].toText();
        CachePtr fresh = open(QStringLiteral("GRCompany"));
        QStringList found;
        for (bool f = fresh->Find(cond, 0); f; f = fresh->Find(cond, 2)) {
            found << fresh->Field(QStringLiteral("ID")).toText();
            fresh->MoveNext();
        }
        EXPECT_EQ(found, expected);
    }
    // A change of the cache's own counts, also among unread rows.
    CachePtr c = open(QStringLiteral("GRCompany"));
    c->MoveLast();
    c->setField(QStringLiteral("Name"), QStringLiteral("Mine"));
    c->MoveFirst();
    ASSERT_TRUE(c->Find(QStringLiteral("Name = 'Mine'")));
    EXPECT_EQ(c->AbsolutePosition(), 3599);
    c->MoveFirst();
    ASSERT_TRUE(c->Find(QStringLiteral("Code = 'E1800'")));
    EXPECT_FALSE(c->Find(QStringLiteral("Name = 'Name 900' AND Code = 'E2700'"), 0));
}

// GetRows/FetchBlock: (row, position) with the bookmark first, Empty past
// the end; the current row moves past the block.
TEST_P(ObjCacheTest, FetchBlockGivesBookmarksAndValues)
{
    addCompanies(5);
    CachePtr c = open(QStringLiteral("GRCompany"), QStringLiteral("Code"));
    c->Move(3);
    const Variant start = c->Bookmark();
    VariantArray names = VariantArray::fromList({Variant("Code"), Variant("CreditLimit"), Variant("NoSuch")});
    c->MoveFirst();
    const Variant block = c->GetRows(4, start, Variant(names), true);
    ASSERT_TRUE(block.isArray());
    const VariantArray& a = block.array();
    EXPECT_EQ(a.ubound(1), 3);
    EXPECT_EQ(a.ubound(2), 3);
    EXPECT_EQ(a.at({0, 0}).toLong(), start.toLong());
    EXPECT_EQ(a.at({0, 1}).toText(), QStringLiteral("C004"));
    EXPECT_EQ(a.at({1, 2}).toCurrency().raw, 500000);
    EXPECT_TRUE(a.at({0, 3}).isEmpty());   // no such field: Empty
    EXPECT_TRUE(a.at({2, 0}).isEmpty());   // past the end
    EXPECT_TRUE(c->isEOF());
    // One field by name, without bookmarks.
    c->MoveFirst();
    const Variant one = c->GetRows(2, Variant(), Variant("Code"), false);
    EXPECT_EQ(one.array().at({1, 0}).toText(), QStringLiteral("C002"));
    EXPECT_EQ(c->Field(QStringLiteral("Code")).toText(), QStringLiteral("C003"));
}

// OpenRecords answers Nothing for what cannot be opened; modes 1 and 3 read only.
TEST_P(ObjCacheTest, OpenRecordsSourcesAndModes)
{
    addCompanies(3);
    const int32_t clerk = addUser(m_admin, QStringLiteral("clerk"), QStringLiteral("pw"));
    Q_UNUSED(clerk);
    ServerPtr user = connect(m_db, QStringLiteral("clerk"), QStringLiteral("pw"));
    struct Case {
        const char* source;
        const char* filter;
        bool opens;
    };
    const std::vector<Case> cases = {
        {"GRCompany", "", true},
        {"grcompany", "Code = 'C002'", true},
        {"NoSuchType", "", false},
        {"GRCompany", "NoSuchColumn = 1", false},
        {"GRCompany", "Code = 'x'; DROP TABLE GRCompany", false},
        {"SELECT Code, Name FROM GRCompany WHERE CreditLimit > 10", "", true},
        {"SELECT Code FROM GRCompany; DELETE FROM GRCompany", "", false},
        {"SELECT PasswordHash FROM QELUser", "", false},
        {"DELETE FROM GRCompany", "", false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.source);
        const bool opened = bool(m_admin->OpenRecords(QLatin1String(k.source), {}, QLatin1String(k.filter), {}, 4));
        EXPECT_EQ(opened, k.opens) << m_admin->lastOpenError().toStdString();
    }
    EXPECT_EQ(raw(QStringLiteral("SELECT COUNT(*) FROM GRCompany")), QStringLiteral("3"));
    // A user without the read right gets Nothing.
    EXPECT_FALSE(user->OpenRecords(QStringLiteral("GRCompany"), {}, {}, {}, 4));

    CachePtr sql = open(QStringLiteral("SELECT Code, CreditLimit FROM GRCompany"), QStringLiteral("Code DESC"),
                        QStringLiteral("CreditLimit >= 20"), {}, 3);
    EXPECT_EQ(column(sql, QStringLiteral("Code")).join(QLatin1Char(',')), QStringLiteral("C003,C002"));
    EXPECT_EQ(sql->TypeName(), QStringLiteral("GRCompany"));
    EXPECT_EQ(errorOf([&] { sql->AddNew(); }), dserr::PermissionDenied);

    CachePtr readOnly = open(QStringLiteral("GRCompany"), {}, {}, {}, 1);
    EXPECT_EQ(errorOf([&] { readOnly->AddNew(); }), dserr::PermissionDenied);
    EXPECT_TRUE(readOnly->GetProp(cacheprop::ReadOnly).isTrue());

    // A field list limits the fields (the key is always there).
    CachePtr few = open(QStringLiteral("GRCompany"), {}, {}, QStringLiteral("Code, GRCurrency"));
    EXPECT_EQ(few->fieldDefs().size(), 4u);   // ID, Code, and the link GRCurrency with its IDGRCurrency
    EXPECT_EQ(errorOf([&] { few->Field(QStringLiteral("Name")); }), dserr::NoSuchColumn);
}

// "IQELObject": a free SQL query set up before Open; unopened type caches
// describe their fields without reading rows.
TEST_P(ObjCacheTest, NewRecordsSpecialSources)
{
    addCompanies(4);
    auto q = std::dynamic_pointer_cast<QELObjCache>(m_admin->NewRecords(QStringLiteral("IQELObject")));
    ASSERT_TRUE(q);
    q->setSQL(QStringLiteral("SELECT Code FROM GRCompany WHERE CreditLimit < 30 ORDER BY Code"));
    q->SetProp(cacheprop::QueryWritable, false);
    q->Open();
    EXPECT_EQ(column(q, QStringLiteral("Code")).join(QLatin1Char(',')), QStringLiteral("C001,C002"));

    auto t = std::dynamic_pointer_cast<QELObjCache>(m_admin->NewRecords(QStringLiteral("SDInvoice")));
    ASSERT_TRUE(t);
    EXPECT_FALSE(t->isOpen());
    auto fields = std::dynamic_pointer_cast<QELFields>(t->Fields());
    EXPECT_TRUE(fields->Exists(QStringLiteral("DocDate")));       // from the shared part
    EXPECT_TRUE(fields->Exists(QStringLiteral("SDInvoiceRow")));  // a link to the rows
    EXPECT_EQ(fields->Item(QStringLiteral("SDInvoiceRow"))->get(QStringLiteral("Type")).toLong(), 1000);
    EXPECT_EQ(fields->Item(QStringLiteral("Partner"))->get(QStringLiteral("QELType")).toText(),
              QStringLiteral("GRCompany"));
    EXPECT_EQ(errorOf([&] { m_admin->NewRecords(QStringLiteral("NoSuchType")); }), dserr::UnknownObjectType);

    // A proxy stands for the cache of its property 19.
    auto proxy = std::dynamic_pointer_cast<QELObjCache>(m_admin->NewRecords(QStringLiteral("IQELObjectProxy")));
    proxy->SetPropObject(cacheprop::Proxy, q);
    EXPECT_TRUE(proxy->call(QStringLiteral("Find"), {Variant("Code = 'C002'")}).isTrue());
    Args code{Variant("Code")};
    EXPECT_EQ(proxy->get(QStringLiteral("Field"), code).toText(), QStringLiteral("C002"));
    Args nineteen{Variant(19)};
    EXPECT_TRUE(Variant::sameObject(proxy->get(QStringLiteral("GetProp"), nineteen),
                                    Variant(std::static_pointer_cast<Object>(q))));
    // Callers that keep members per call site (the script engine) find no
    // table of its own and come through get and call.
    EXPECT_EQ(proxy->members(), nullptr);
    proxy->call(QStringLiteral("SetPropObject"), {Variant(19), Variant(nullptr)});
    EXPECT_NE(proxy->members(), nullptr);
}

// The user's row filter and the type's own condition limit the rows;
// a filter text cannot widen them.
TEST_P(ObjCacheTest, RowsFollowRightsAndTypes)
{
    addCompanies(6);
    ServerPtr user = connectClerk(2 + 4 + 8 + 16, QStringLiteral("CreditLimit <= 30"));
    CachePtr mine = open(QStringLiteral("GRCompany"), {}, QStringLiteral("1=1 OR 1=1"), {}, 4, user);
    EXPECT_EQ(column(mine, QStringLiteral("Code")).join(QLatin1Char(',')), QStringLiteral("C001,C002,C003"));

    auto c = m_admin->Connection();
    c->insertRow(QStringLiteral("VDBank"), {QStringLiteral("DocNo")}, {Variant("B1")});
    c->insertRow(QStringLiteral("VDCash"), {QStringLiteral("DocNo")}, {Variant("K1")});
    CachePtr banks = open(QStringLiteral("VDBank"));
    EXPECT_EQ(column(banks, QStringLiteral("DocNo")).join(QLatin1Char(',')), QStringLiteral("B1"));
}

// Link fields: the rows of a document and the row a reference points to,
// read when first used; dotted paths read through them.
TEST_P(ObjCacheTest, LinkFieldsLoadOnFirstUse)
{
    exec(QStringLiteral("INSERT INTO GRCurrency (Code, Name) VALUES ('EUR', 'Euro')"));
    exec(QStringLiteral("INSERT INTO GRCompany (Code, Name, IDGRCurrency) VALUES ('P1', 'Partner One', 1)"));
    auto conn = m_admin->Connection();
    const int32_t inv = conn->insertRow(QStringLiteral("SDInvoice"), {QStringLiteral("DocNo"), QStringLiteral("IDPartner")},
                                        {Variant("INV1"), Variant(1)});
    for (int i : {3, 1, 2})
        conn->insertRow(QStringLiteral("SDInvoiceRow"),
                        {QStringLiteral("IDSDInvoice"), QStringLiteral("SortNo"), QStringLiteral("Quantity")},
                        {Variant(int(inv)), Variant(i), Variant(i * 1.5)});
    CachePtr docs = open(QStringLiteral("SDInvoice"));
    ASSERT_EQ(docs->RecordCount(), 1);
    CachePtr rows = objectAs<QELObjCache>(docs->Field(QStringLiteral("SDInvoiceRow")));
    ASSERT_TRUE(rows);
    EXPECT_EQ(column(rows, QStringLiteral("SortNo")).join(QLatin1Char(',')), QStringLiteral("1,2,3"));
    EXPECT_EQ(rows->Link().field, QStringLiteral("IDSDInvoice"));
    EXPECT_EQ(rows->Link().masterId, inv);
    // The same cache while the row is the same.
    EXPECT_EQ(objectAs<QELObjCache>(docs->Field(QStringLiteral("SDInvoiceRow"))), rows);
    EXPECT_EQ(docs->Field(QStringLiteral("Partner.Name")).toText(), QStringLiteral("Partner One"));
    EXPECT_EQ(docs->Field(QStringLiteral("Partner.GRCurrency.Code")).toText(), QStringLiteral("EUR"));
    EXPECT_EQ(errorOf([&] { docs->Field(QStringLiteral("Partner.NoSuch")); }), dserr::NoSuchColumn);
    // A reference follows its ID column.
    docs->setField(QStringLiteral("IDPartner"), Variant());
    EXPECT_TRUE(docs->Field(QStringLiteral("Partner.Name")).isNull());
    docs->CancelUpdate();
    EXPECT_EQ(docs->Field(QStringLiteral("Partner.Code")).toText(), QStringLiteral("P1"));
}

// A client showing every row of a document (a document's rows browser)
// reads the rows after the first block in one statement, however many the
// document has, every row once and in the set's order.
TEST_P(ObjCacheTest, AClientOfADocumentsRowsReadsTheRestInOneStatement)
{
    auto conn = m_admin->Connection();
    struct Case {
        int rows;
        int statements;  // run to attach the client and read every value
    };
    for (const Case& c : {Case{30, 0}, Case{150, 1}, Case{450, 1}}) {
        SCOPED_TRACE(c.rows);
        const int32_t inv = conn->insertRow(QStringLiteral("SDInvoice"), {QStringLiteral("DocNo")},
                                            {Variant(QStringLiteral("R%1").arg(c.rows))});
        conn->BeginTrans();
        // Sort numbers against the order of the keys: the set's order is theirs.
        for (int i = 0; i < c.rows; ++i)
            conn->insertRow(QStringLiteral("SDInvoiceRow"), {QStringLiteral("IDSDInvoice"), QStringLiteral("SortNo")},
                            {Variant(int(inv)), Variant(c.rows - i)});
        conn->CommitTrans();
        CachePtr docs = open(QStringLiteral("SDInvoice"), {}, QStringLiteral("ID=%1").arg(inv));
        ASSERT_EQ(docs->RecordCount(), 1);
        CachePtr rows = objectAs<QELObjCache>(docs->Field(QStringLiteral("SDInvoiceRow")));
        ASSERT_TRUE(rows);
        CachePtr client = QELObjCache::createClient();
        QStringList sortNos;
        const int statements = statementsDuring(*m_admin->session(), [&] {
            client->Attach(rows);
            sortNos = column(client, QStringLiteral("SortNo"));
        });
        EXPECT_EQ(statements, c.statements);
        QStringList expected;
        for (int i = 1; i <= c.rows; ++i)
            expected << QString::number(i);
        EXPECT_EQ(sortNos, expected);
        EXPECT_EQ(rows->RecordCount(), c.rows);
    }
}

// Filters of 100,000 terms, and long orders and Find criteria: the answer,
// or a clear error, never a crash of the program.
TEST_P(ObjCacheTest, LongConditionsAreAnsweredOrRefused)
{
    addCompanies(300);
    // first, then "separator prefix number(i)" for i = 1 .. terms - 1.
    auto chain = [](int terms, const QString& first, const QString& separator, const QString& prefix,
                    const std::function<int(int)>& number) {
        QString text = first;
        text.reserve(terms * (separator.size() + prefix.size() + 8));
        for (int i = 1; i < terms; ++i) {
            text += separator;
            text += prefix;
            text += QString::number(number(i));
        }
        return text;
    };
    // Companies with an even number: credit limits 20, 40, ...
    const QString even = chain(100000, QStringLiteral("CreditLimit = 0"), QStringLiteral(" OR "),
                               QStringLiteral("CreditLimit = "), [](int i) { return i % 1000 * 20; });
    const QString odd = chain(100000, QStringLiteral("CreditLimit > 0"), QStringLiteral(" AND "),
                              QStringLiteral("CreditLimit <> "), [](int i) { return i % 500 * 20; });
    CachePtr c = open(QStringLiteral("GRCompany"), {}, even);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->RecordCount(), 150);
    EXPECT_EQ(c->Field(QStringLiteral("Code")).toText(), QStringLiteral("C002"));
    c->setFilter(odd);
    EXPECT_EQ(c->RecordCount(), 150);
    // An order of a long sum; Find through the evaluator.
    c->setOrder(chain(20000, QStringLiteral("CreditLimit"), QStringLiteral(" + "), QString(), [](int) { return 0; })
                + QStringLiteral(" DESC"));
    c->MoveFirst();
    EXPECT_EQ(c->Field(QStringLiteral("Code")).toText(), QStringLiteral("C299"));
    ASSERT_TRUE(c->Find(chain(20000, QStringLiteral("Code = 'x'"), QStringLiteral(" OR "), QStringLiteral("CreditLimit = "),
                              [](int i) { return i * 10; }),
                        2));
    EXPECT_EQ(c->Field(QStringLiteral("Code")).toText(), QStringLiteral("C299"));

    // Refused with the translator's error: more than 10,000 terms tested one
    // by one, nesting deeper than 200 levels.
    const QString unlike = chain(20000, QStringLiteral("Name = 'x'"), QStringLiteral(" OR "),
                                 QStringLiteral("CreditLimit > "), [](int i) { return i; });
    EXPECT_FALSE(m_admin->OpenRecords(QStringLiteral("GRCompany"), {}, unlike, {}, 4));
    EXPECT_TRUE(m_admin->lastOpenError().contains(QLatin1String("more than 10000 terms")))
        << m_admin->lastOpenError().toStdString();
    const QString deep = QString(10000, u'(') + QStringLiteral("ID") + QString(10000, u')') + QStringLiteral(" = 1");
    EXPECT_FALSE(m_admin->OpenRecords(QStringLiteral("GRCompany"), {}, deep, {}, 4));
    EXPECT_TRUE(m_admin->lastOpenError().contains(QLatin1String("nested too deeply")))
        << m_admin->lastOpenError().toStdString();
    EXPECT_EQ(errorOf([&] { c->setFilter(deep); }), int32_t(0x80040E14));
    c->setFilter(QStringLiteral("CreditLimit > 2990"));
    EXPECT_EQ(c->RecordCount(), 1);
}

// The rows of a large read come from the backend straight as values: every
// stored kind (integers, floating-point numbers, texts, bytes, dates, Null),
// read as every column type, gives what fromStorage gives of the stored
// value the backend answers a query with, or fails as it fails.
TEST_P(ObjCacheTest, RowsReadAsValuesFollowTheStorageConvention)
{
    auto b = rawConnection(m_db);
    const Dialect& d = b->dialect();
    Table t;
    t.name = QStringLiteral("XRead");
    t.key = QStringLiteral("C0");
    const std::vector<ColumnType> types = {ColumnType::Id,     ColumnType::Boolean, ColumnType::Byte,
                                           ColumnType::Integer, ColumnType::Long,   ColumnType::BigInt,
                                           ColumnType::Single, ColumnType::Double,  ColumnType::Currency,
                                           ColumnType::Date,   ColumnType::Text,    ColumnType::Memo,
                                           ColumnType::Binary};
    for (std::size_t i = 0; i < types.size(); ++i) {
        Column c;
        c.name = QStringLiteral("C%1").arg(i);
        c.type = types[i];
        c.size = types[i] == ColumnType::Text ? 40 : 0;
        t.columns.push_back(c);
    }
    for (const QString& st : d.createTable(t))
        b->exec(st, {});
    const std::vector<std::vector<Variant>> rows = {
        {Variant(), Variant(true), Variant::fromByte(200), Variant::fromInteger(-32000), Variant(-2000000000),
         Variant(9007199254740992.0), Variant::fromSingle(0.1f), Variant(0.1),
         Variant::fromCurrencyRaw(std::numeric_limits<int64_t>::max()), Variant::fromDate(-1.25),
         Variant(QStringLiteral("12.5")), Variant(QStringLiteral("Õun ' \" 7")), Variant(QByteArray("\0\x01\xff'", 4))},
        {Variant(), Variant(false), Variant::fromByte(0), Variant::fromInteger(7), Variant(42), Variant(5.0),
         Variant::fromSingle(-2.5f), Variant(1e300), Variant::fromCurrencyRaw(-123456), Variant::fromDate(45000.5),
         Variant(QString()), Variant(QStringLiteral("-3")), Variant(QByteArray("x"))},
        std::vector<Variant>(types.size(), Variant::null()),
    };
    QStringList names, places;
    for (std::size_t i = 1; i < types.size(); ++i) {
        names << d.quote(t.columns[i].name);
        places << QStringLiteral("?");
    }
    for (const std::vector<Variant>& r : rows) {
        Binds binds;
        for (std::size_t i = 1; i < types.size(); ++i)
            binds.push_back(r[i].isNull() ? QVariant() : d.toStorage(r[i], t.columns[i]));
        b->exec(QStringLiteral("INSERT INTO ") + d.quote(t.name) + QStringLiteral(" (") + names.join(QStringLiteral(", "))
                    + QStringLiteral(") VALUES (") + places.join(QStringLiteral(", ")) + QLatin1Char(')'),
                binds);
    }
    // The kind and the exact value (all digits of numbers, the bytes).
    auto describe = [](const Variant& v) {
        QString value;
        switch (v.kind()) {
        case Variant::Kind::ByteArray: value = QString::fromLatin1(v.byteArray().toHex()); break;
        case Variant::Kind::Double:
        case Variant::Kind::Date: value = QString::number(v.rawDouble(), 'g', 17); break;
        case Variant::Kind::Single: value = QString::number(double(v.toSingle()), 'g', 9); break;
        case Variant::Kind::Currency: value = QString::number(v.toCurrency().raw); break;
        default: value = v.toText(); break;
        }
        return QStringLiteral("%1:%2").arg(int(v.kind())).arg(value);
    };
    for (std::size_t col = 1; col < types.size(); ++col) {
        const QString sql = QStringLiteral("SELECT ") + d.quote(t.columns[col].name) + QStringLiteral(" FROM ")
                            + d.quote(t.name) + QStringLiteral(" ORDER BY ") + d.quote(t.key);
        const ResultSet stored = b->query(sql, {});
        ASSERT_EQ(stored.rows.size(), rows.size());
        for (ColumnType as : types) {
            SCOPED_TRACE(QStringLiteral("column %1 read as type %2").arg(col).arg(int(as)).toStdString());
            QStringList want;
            int32_t wantError = 0;
            for (const auto& r : stored.rows) {
                wantError = errorOf([&] { want << describe(d.fromStorage(r[0], as)); });
                if (wantError)
                    break;
            }
            QStringList got;
            const int32_t gotError = errorOf([&] {
                b->forEachRow(sql, {}, {as}, [&](std::vector<Variant>& r) { got << describe(r[0]); });
            });
            EXPECT_EQ(gotError, wantError);
            if (!wantError) {
                EXPECT_EQ(got.join(QLatin1Char('|')), want.join(QLatin1Char('|')));
            }
        }
    }
}
