// Probes of the rights by an ordinary user whose rights hide some rows and
// some tables, on every path a caller's text takes: filters, orders and Find
// of record caches and row reads, SQL texts with sub-queries at any depth,
// the rows of documents behind a document filter, free SQL writes to every
// system table, and a table made later. On PostgreSQL the same user connects
// past the suite with his own login and gets no more.
#include "ds_fixture.h"

#include "components/dataserver/access/access_check.h"
#include "components/dataserver/cache/record_cache.h"
#include "components/dataserver/core/rights.h"
#include "components/dataserver/backends/pg_backend.h"
#include "components/dataserver/core/schema.h"

#include <QtCore/QRegularExpression>

using namespace qel;
using namespace qel::ds;
using dstest::errorOf;
using dstest::rawColumn;
using dstest::rawRows;
using dstest::rawValue;

namespace {
constexpr int32_t kEveryRowRight = right::Read | right::Change | right::Add | right::Delete;
}  // namespace

// The clerk reads companies with a credit limit below 1000 (A, not B), the
// sales orders of store 1 (orders 1 and 3, not 2) with their rows, and the
// stores; he may not read currencies at all.
class DsRightsProbe : public dstest::ClerkTest {
protected:
    void SetUp() override
    {
        ClerkTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        auto a = admin->Connection();
        store1 = a->insertRow(QStringLiteral("DRStore"), {"Code"}, {Variant(QStringLiteral("S1"))});
        store2 = a->insertRow(QStringLiteral("DRStore"), {"Code"}, {Variant(QStringLiteral("S2"))});
        const QStringList company{QStringLiteral("Code"), QStringLiteral("Name"), "CreditLimit"};
        companyA = a->insertRow(QStringLiteral("GRCompany"), company,
                                {Variant(QStringLiteral("A")), Variant(QStringLiteral("Alpha")), Variant(100)});
        companyB = a->insertRow(QStringLiteral("GRCompany"), company,
                                {Variant(QStringLiteral("B")), Variant(QStringLiteral("Hidden Ltd")), Variant(5000)});
        a->insertRow(QStringLiteral("GRCurrency"), {"Code"}, {Variant(QStringLiteral("EUR"))});
        order1 = addOrder(QStringLiteral("1"), store1, companyA, {1, 2});
        order2 = addOrder(QStringLiteral("2"), store2, companyA, {20});
        order3 = addOrder(QStringLiteral("3"), store1, companyB, {3});
        grant(clerkId, QStringLiteral("REGISTER"), QStringLiteral("GRCompany"), right::Read, QStringLiteral("#.CreditLimit < 1000"));
        grant(clerkId, QStringLiteral("REGISTER"), QStringLiteral("DRStore"), right::Read);
        grant(clerkId, QStringLiteral("DOCUMENT"), QStringLiteral("SDOrder"), kEveryRowRight,
              QStringLiteral("#.IDDRStore=%1").arg(store1));
    }

    int32_t addOrder(const QString& no, int32_t store, int32_t partner, std::initializer_list<int> quantities)
    {
        auto a = admin->Connection();
        const int32_t id = a->insertRow(QStringLiteral("SDOrder"),
                                        {QStringLiteral("DocNo"), QStringLiteral("IDDRStore"), "IDPartner"},
                                        {Variant(no), Variant(store), Variant(partner)});
        for (int q : quantities)
            a->insertRow(QStringLiteral("SDOrderRow"), {QStringLiteral("IDSDOrder"), "Quantity"},
                         {Variant(id), Variant(q)});
        return id;
    }

    void grantPrivileges(int32_t bits)
    {
        admin->Connection()->Execute(QStringLiteral("UPDATE QELUser SET Granted = %1 WHERE ID = %2").arg(bits).arg(clerkId), 0);
        clerk->Connection()->RunFunction(ds::connfunc::ResetAuditInfo, ParamsPtr());
    }

    // The first column of what a read gives, joined by ",", or "error <hex>".
    static std::string outcome(const std::function<QStringList()>& read)
    {
        QStringList values;
        const int32_t e = errorOf([&] { values = read(); });
        return (e ? QStringLiteral("error %1").arg(uint32_t(e), 0, 16) : values.join(QLatin1Char(','))).toStdString();
    }
    static QStringList firstColumn(const RowSet& rows)
    {
        QStringList out;
        for (const auto& r : rows.rows)
            out << r.at(0).toText();
        return out;
    }
    QStringList readRows(const QString& type, const QString& field, const QString& filter, const QString& order = {})
    {
        return firstColumn(clerk->Connection()->readRows({type, {field}, filter, order, -1}));
    }
    QStringList readSql(const QString& sql) { return firstColumn(clerk->Connection()->readSql(sql)); }
    QStringList cacheRows(const QString& type, const QString& field, const QString& filter, const QString& order = {})
    {
        ObjectPtr o = clerk->OpenRecords(type, order, filter, {}, 4);
        if (!o)
            throw Error(int32_t(clerk->lastOpenError().section(QStringLiteral("(0x"), 1).chopped(1).toUInt(nullptr, 16)));
        auto c = std::dynamic_pointer_cast<QELObjCache>(o);
        QStringList out;
        for (c->MoveFirst(); !c->isEOF(); c->MoveNext())
            out << c->Field(field).toText();
        return out;
    }

    int32_t store1 = 0, store2 = 0, companyA = 0, companyB = 0, order1 = 0, order2 = 0, order3 = 0;
};
DS_ON_BOTH_BACKENDS(DsRightsProbe);

static const std::string kProbeDenied = QStringLiteral("error %1").arg(uint32_t(dserr::PermissionDenied), 0, 16).toStdString();

TEST_P(DsRightsProbe, SubQueriesInFiltersAndOrdersSeeOnlyWhatTheUserSees)
{
    struct Case {
        const char* filter;
        const char* order;
        std::string expect;   // the DocNos of the orders, or the error
    };
    const Case cases[] = {
        {"", "", "1,3"},
        // The hidden company is not there to be tested, letter by letter or at all.
        {"EXISTS (SELECT 1 FROM GRCompany C WHERE C.ID = SDOrder.IDPartner AND C.Name LIKE 'H*')", "", ""},
        {"IDPartner IN (SELECT ID FROM GRCompany WHERE CreditLimit > 1000)", "", ""},
        {"(SELECT COUNT(*) FROM GRCompany) = 1", "", "1,3"},
        {"IDPartner NOT IN (SELECT ID FROM GRCompany)", "", "3"},
        // Hidden orders are not there inside a sub-query either.
        {"EXISTS (SELECT 1 FROM SDOrder O WHERE O.DocNo = '2')", "", ""},
        {"(SELECT MAX(Quantity) FROM SDOrderRow) = 20", "", ""},
        // An order over a hidden row: both count 1 unless company B is hidden.
        {"", "(SELECT COUNT(*) FROM GRCompany C WHERE C.ID = SDOrder.IDPartner) DESC, DocNo DESC", "1,3"},
        // A table the user may not read is refused wherever it is named.
        {"EXISTS (SELECT 1 FROM GRCurrency)", "", kProbeDenied},
        {"IDGRCurrency IN (SELECT ID FROM GRCurrency WHERE Code = 'EUR')", "", kProbeDenied},
        {"", "(SELECT COUNT(*) FROM GRCurrency)", kProbeDenied},
        {"EXISTS (SELECT 1 FROM DRStore S WHERE S.ID IN (SELECT ID FROM GRCurrency))", "", kProbeDenied},
    };
    for (const Case& c : cases) {
        const QString filter = QLatin1String(c.filter), order = QLatin1String(c.order);
        const QString field = QStringLiteral("DocNo"), type = QStringLiteral("SDOrder");
        EXPECT_EQ(outcome([&] { return readRows(type, field, filter, order); }), c.expect)
            << "rows: " << c.filter << " | " << c.order;
        EXPECT_EQ(outcome([&] { return cacheRows(type, field, filter, order); }), c.expect)
            << "record cache: " << c.filter << " | " << c.order;
    }
}

TEST_P(DsRightsProbe, FindWithSubQueriesFindsNothingHidden)
{
    ObjectPtr o = clerk->OpenRecords(QStringLiteral("SDOrder"), QStringLiteral("DocNo"), {}, {}, 4);
    ASSERT_TRUE(o) << clerk->lastOpenError().toStdString();
    auto c = std::dynamic_pointer_cast<QELObjCache>(o);
    EXPECT_FALSE(c->Find(QStringLiteral("EXISTS (SELECT 1 FROM GRCompany C WHERE C.ID = SDOrder.IDPartner AND "
                                        "C.Code = 'B')")));
    EXPECT_FALSE(c->Find(QStringLiteral("EXISTS (SELECT 1 FROM SDOrder O WHERE O.DocNo = '2')")));
    ASSERT_TRUE(c->Find(QStringLiteral("IDPartner IN (SELECT ID FROM GRCompany WHERE Code = 'A')")));
    EXPECT_EQ(c->Field(QStringLiteral("DocNo")).toText().toStdString(), "1");
    EXPECT_EQ(errorOf([&] { c->Find(QStringLiteral("EXISTS (SELECT 1 FROM GRCurrency)")); }), dserr::PermissionDenied);
}

// Statements of the suite's SQL and what the clerk gets from each, through
// the data server and on a direct connection to the database server alike.
struct ProbeStatement {
    const char* sql;
    std::string expect;
};
static const ProbeStatement kProbeStatements[] = {
    {"SELECT Code FROM GRCompany ORDER BY Code", "A"},
    {"SELECT Code FROM GRCompany WHERE ID IN (SELECT IDPartner FROM SDOrder WHERE DocNo = '2')", ""},
    {"SELECT X.Code FROM (SELECT Code FROM GRCompany) AS X", "A"},
    {"SELECT Code FROM GRCompany UNION SELECT Name FROM GRCompany ORDER BY 1", "A,Alpha"},
    {"SELECT (SELECT MAX(CreditLimit) FROM GRCompany) AS M FROM DRStore WHERE Code = 'S1'", "100"},
    {"SELECT D.DocNo FROM SDOrder D INNER JOIN GRCompany C ON C.ID = D.IDPartner ORDER BY D.DocNo", "1"},
    {"SELECT DocNo FROM SDOrder WHERE EXISTS (SELECT 1 FROM GRCompany C WHERE C.Name = 'Hidden Ltd')", ""},
    {"SELECT COUNT(*) FROM SDOrderRow", "3"},
    {"SELECT SUM(Quantity) FROM SDOrderRow WHERE IDSDOrder IN (SELECT ID FROM SDOrder)", "6"},
    {"SELECT Code FROM DRStore WHERE ID IN (SELECT IDDRStore FROM SDOrder) ORDER BY Code", "S1"},
    {"SELECT D.DocNo FROM SDOrder D LEFT JOIN GRCurrency R ON R.ID = D.IDGRCurrency", kProbeDenied},
    {"SELECT Code FROM DRStore WHERE EXISTS (SELECT 1 FROM GRCurrency)", kProbeDenied},
    {"SELECT Code FROM DRStore UNION SELECT Code FROM GRCurrency", kProbeDenied},
};

TEST_P(DsRightsProbe, StatementsLimitEveryTableAtEveryDepth)
{
    for (const ProbeStatement& c : kProbeStatements)
        EXPECT_EQ(outcome([&] { return readSql(QLatin1String(c.sql)); }), c.expect) << c.sql;
    // A statement's changes reach only the rows the clerk sees, also when
    // the rows to change are chosen by a sub-query.
    EXPECT_EQ(clerk->Connection()->Execute(
                  QStringLiteral("UPDATE SDOrder SET Comments = 'x' WHERE IDPartner IN (SELECT ID FROM GRCompany)"), 0),
              1);
    EXPECT_EQ(rawValue(db, QStringLiteral("SELECT COUNT(*) FROM SDOrder WHERE Comments = 'x'")).toInt(), 1);
}

TEST_P(DsRightsProbe, RowsOfDocumentsFollowTheirDocument)
{
    auto c = clerk->Connection();
    const QString rows = QStringLiteral("SDOrderRow");
    const QString quantity = QStringLiteral("Quantity");
    // The head's filter names the head's columns; a row is seen when its document is.
    EXPECT_EQ(outcome([&] { return readRows(rows, quantity, {}, quantity); }), "1,2,3");
    EXPECT_EQ(outcome([&] { return cacheRows(rows, quantity, {}, quantity); }), "1,2,3");
    EXPECT_EQ(outcome([&] { return cacheRows(rows, quantity, QStringLiteral("IDSDOrder = %1").arg(order2)); }), "");
    // The rows of a document through its link field.
    ObjectPtr o = clerk->OpenRecords(QStringLiteral("SDOrder"), {}, QStringLiteral("ID = %1").arg(order1), {}, 4);
    ASSERT_TRUE(o) << clerk->lastOpenError().toStdString();
    CachePtr linked = std::dynamic_pointer_cast<QELObjCache>(o)->linkCache(QStringLiteral("SDOrderRow"));
    ASSERT_TRUE(linked);
    EXPECT_EQ(linked->RecordCount(), 2);
    // Rows are written into visible documents only.
    const QStringList fields{QStringLiteral("IDSDOrder"), quantity};
    EXPECT_EQ(errorOf([&] { c->insertRow(rows, fields, {Variant(order1), Variant(7)}); }), 0);
    EXPECT_EQ(errorOf([&] { c->insertRow(rows, fields, {Variant(order2), Variant(7)}); }), dserr::PermissionDenied);
    EXPECT_EQ(errorOf([&] {
                  c->Execute(QStringLiteral("INSERT INTO SDOrderRow (IDSDOrder, Quantity) VALUES (%1, 8)").arg(order2), 0);
              }),
              dserr::PermissionDenied);
    EXPECT_EQ(c->Execute(QStringLiteral("UPDATE SDOrderRow SET Quantity = Quantity + 100"), 0), 4);
    EXPECT_EQ(c->Execute(QStringLiteral("DELETE FROM SDOrderRow WHERE Quantity > 100"), 0), 4);
    EXPECT_EQ(rawValue(db, QStringLiteral("SELECT Quantity FROM SDOrderRow WHERE IDSDOrder = %1").arg(order2)).toInt(), 20);
    EXPECT_EQ(rawValue(db, QStringLiteral("SELECT COUNT(*) FROM SDOrderRow")).toInt(), 1);
}

// The parameter rows of a report are their user's: he reads and writes his
// own and the rows they own, never another user's or those without a user
// (kept from before the user column; the administrators').
class DsReportRows : public DsRightsProbe {
protected:
    void SetUp() override
    {
        DsRightsProbe::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        auto a = admin->Connection();
        otherId = addUser(admin, QStringLiteral("other"), QStringLiteral("pw"));
        grant(clerkId, QStringLiteral("REPORT"), QStringLiteral("WPTaxRetINF1_09"), kEveryRowRight);
        const QStringList columns{QStringLiteral("IDQELUser"), QStringLiteral("YearNum")};
        mine = a->insertRow(kHead, columns, {Variant(clerkId), Variant(2024)});
        others = a->insertRow(kHead, columns, {Variant(otherId), Variant(2025)});
        a->insertRow(kHead, {QStringLiteral("YearNum")}, {Variant(2026)});
        for (int32_t head : {mine, others})
            a->insertRow(kRows, {QStringLiteral("IDWPTaxRetINF1_09")}, {Variant(head)});
    }
    static inline const QString kHead = QStringLiteral("WPTaxRetINF1_09");
    static inline const QString kRows = QStringLiteral("WPTaxRetINF1Row_09");
    int32_t otherId = 0, mine = 0, others = 0;
};
DS_ON_BOTH_BACKENDS(DsReportRows);

TEST_P(DsReportRows, AUserReadsAndWritesHisOwnParameterRowsOnly)
{
    auto c = clerk->Connection();
    const QString year = QStringLiteral("YearNum");
    EXPECT_EQ(outcome([&] { return readRows(kHead, year, {}, year); }), "2024");
    EXPECT_EQ(outcome([&] { return cacheRows(kHead, year, {}, year); }), "2024");
    EXPECT_EQ(outcome([&] { return readSql(QStringLiteral("SELECT YearNum FROM WPTaxRetINF1_09")); }), "2024");
    EXPECT_EQ(outcome([&] { return readSql(QStringLiteral("SELECT COUNT(*) FROM WPTaxRetINF1Row_09")); }), "1");
    EXPECT_EQ(outcome([&] { return readSql(QStringLiteral("SELECT IDWPTaxRetINF1_09 FROM WPTaxRetINF1Row_09")); }),
              std::to_string(mine));

    // A new row is his own; one of another user or of none is refused.
    const QStringList columns{QStringLiteral("IDQELUser"), year};
    EXPECT_EQ(errorOf([&] { c->insertRow(kHead, columns, {Variant(clerkId), Variant(2030)}); }), 0);
    EXPECT_EQ(errorOf([&] { c->insertRow(kHead, columns, {Variant(otherId), Variant(2031)}); }),
              dserr::PermissionDenied);
    EXPECT_EQ(errorOf([&] { c->insertRow(kHead, {year}, {Variant(2032)}); }), dserr::PermissionDenied);
    EXPECT_EQ(errorOf([&] { c->insertRow(kRows, {QStringLiteral("IDWPTaxRetINF1_09")}, {Variant(others)}); }),
              dserr::PermissionDenied);
    EXPECT_EQ(errorOf([&] {
                  c->Execute(QStringLiteral("UPDATE WPTaxRetINF1_09 SET IDQELUser = %1 WHERE ID = %2").arg(otherId).arg(mine),
                             0);
              }),
              dserr::PermissionDenied);
    // Changes and deletions reach his rows only.
    EXPECT_EQ(c->Execute(QStringLiteral("UPDATE WPTaxRetINF1_09 SET YearNum = YearNum + 100"), 0), 2);
    EXPECT_EQ(c->Execute(QStringLiteral("DELETE FROM WPTaxRetINF1_09"), 0), 2);
    EXPECT_EQ(dstest::rawRows(db, QStringLiteral("SELECT IDQELUser, YearNum FROM WPTaxRetINF1_09 ORDER BY YearNum")),
              QStringLiteral("%1:2025,:2026").arg(otherId));
    EXPECT_EQ(rawValue(db, QStringLiteral("SELECT IDWPTaxRetINF1_09 FROM WPTaxRetINF1Row_09")).toInt(), others);
    // An administrator sees every row.
    EXPECT_EQ(admin->Connection()->readSql(QStringLiteral("SELECT COUNT(*) FROM WPTaxRetINF1_09")).rows.at(0).at(0).toLong(),
              2);
}

TEST_P(DsRightsProbe, HeadFiltersOnTheHeadsOwnColumns)
{
    // Each user sees the orders he made (a column of the shared part), or
    // one order by its ID: the rows follow, never by their own IDs.
    const int32_t ownerId = addUser(admin, QStringLiteral("owner"), QStringLiteral("pw"));
    grant(ownerId, QStringLiteral("DOCUMENT"), QStringLiteral("SDOrder"), right::Read, QStringLiteral("#.IDQELUser=#UID"));
    admin->Connection()->Execute(QStringLiteral("UPDATE SDOrder SET IDQELUser = %1 WHERE ID = %2").arg(ownerId).arg(order2), 0);
    auto owner = connect(db, QStringLiteral("owner"), QStringLiteral("pw"));
    RowSet seen = owner->Connection()->readRows({QStringLiteral("SDOrderRow"), {"Quantity"}, {}, {}, -1});
    EXPECT_EQ(firstColumn(seen).join(QLatin1Char(',')).toStdString(), "20");
    EXPECT_EQ(owner->Connection()->readSql(QStringLiteral("SELECT COUNT(*) FROM SDOrderRow")).rows.at(0).at(0).toLong(), 1);

    const int32_t byIdUser = addUser(admin, QStringLiteral("byid"), QStringLiteral("pw"));
    grant(byIdUser, QStringLiteral("DOCUMENT"), QStringLiteral("SDOrder"), right::Read, QStringLiteral("#.ID = %1").arg(order3));
    auto byId = connect(db, QStringLiteral("byid"), QStringLiteral("pw"));
    RowSet rows = byId->Connection()->readRows({QStringLiteral("SDOrderRow"), {"Quantity"}, {}, {}, -1});
    EXPECT_EQ(firstColumn(rows).join(QLatin1Char(',')).toStdString(), "3");
}

TEST_P(DsRightsProbe, EveryTableUnderAnothersRightsIsReadThroughIt)
{
    // A filter on the table whose rights they take (a document, a register,
    // a person) reaches every such table through its links.
    const SchemaPtr schema = Schema::builtIn();
    auto c = clerk->Connection();
    QStringList heads;
    for (const Table& t : schema->tables()) {
        const RightsTarget target = c->rightsTarget(t.name);
        if (target.category.isEmpty() || target.object.compare(t.name, Qt::CaseInsensitive) == 0)
            continue;
        if (!heads.contains(target.object)) {
            grant(clerkId, target.category, target.object, right::Read, QStringLiteral("#.ID > 0"));
            heads << target.object;
        }
        EXPECT_EQ(errorOf([&] { c->readSql(QStringLiteral("SELECT COUNT(*) FROM %1").arg(t.name)); }), 0)
            << t.name.toStdString() << " under " << target.object.toStdString();
    }
    EXPECT_GT(heads.size(), 10);
}

// --- writes to the system tables ----------------------------------------------------------------

TEST_P(DsRightsProbe, SettingsRowsAreWrittenByTheirOwner)
{
    auto c = clerk->Connection();
    auto a = admin->Connection();
    const QString me = QString::number(clerkId);
    // Shared rows (user 0 or none) and another user's rows, made by the administrator.
    const int32_t otherId = addUser(admin, QStringLiteral("other"), QStringLiteral("pw"));
    for (const char* table : {"QELOption", "QELUserOption", "QELMOption"})
        for (const QString& user : {QStringLiteral("0"), QString::number(otherId)})
            a->Execute(QStringLiteral("INSERT INTO %1 (IDQELUser, Category, Name, OptValue) VALUES (%2, 'C', 'N', 'shared')")
                           .arg(QLatin1String(table), user),
                       0);
    a->Execute(QStringLiteral("INSERT INTO QELMOption (Category, Name, OptValue) VALUES ('C', 'N', 'shared')"), 0);
    a->Execute(QStringLiteral("INSERT INTO QELUDefault (Comments) VALUES ('shared')"), 0);
    a->Execute(QStringLiteral("INSERT INTO QELUDefault (IDQELUser, Comments) VALUES (0, 'shared')"), 0);

    struct Case {
        QString sql;
        int32_t error;   // for the clerk; an administrator may do every one
    };
    const Case cases[] = {
        {QStringLiteral("INSERT INTO QELOption (IDQELUser, Category, Name, OptValue) VALUES (%1, 'C', 'Mine', 'v')").arg(me), 0},
        {QStringLiteral("INSERT INTO QELOption (IDQELUser, Category, Name, OptValue) VALUES (0, 'C', 'All', 'v')"),
         dserr::PermissionDenied},
        {QStringLiteral("INSERT INTO QELUserOption (IDQELUser, Category, Name, OptValue) VALUES (%1, 'C', 'N', 'v')").arg(otherId),
         dserr::PermissionDenied},
        {QStringLiteral("INSERT INTO QELUserOption (IDQELUser, Category, Name, OptValue) SELECT %1, Category, Name, "
                        "OptValue FROM QELUserOption WHERE IDQELUser = 0").arg(me), 0},
        {QStringLiteral("INSERT INTO QELMOption (Category, Name, OptValue) VALUES ('C', 'N', 'no user')"), dserr::PermissionDenied},
        {QStringLiteral("INSERT INTO QELUDefault (IDQELUser, Comments) VALUES (%1, 'mine')").arg(me), 0},
        {QStringLiteral("INSERT INTO QELUDefault (Comments) VALUES ('for all')"), dserr::PermissionDenied},
        // His own row cannot be handed to all users or to another.
        {QStringLiteral("UPDATE QELOption SET IDQELUser = 0 WHERE IDQELUser = %1").arg(me), dserr::PermissionDenied},
        {QStringLiteral("UPDATE QELUDefault SET IDQELUser = NULL WHERE IDQELUser = %1").arg(me), dserr::PermissionDenied},
        // Statements over every row change his own ones only.
        {QStringLiteral("UPDATE QELOption SET OptValue = 'changed'"), 0},
        {QStringLiteral("UPDATE QELMOption SET OptValue = 'changed'"), 0},
        {QStringLiteral("UPDATE QELUDefault SET Comments = 'changed'"), 0},
        {QStringLiteral("DELETE FROM QELUserOption"), 0},
        {QStringLiteral("DELETE FROM QELMOption WHERE IDQELUser IS NULL"), 0},
        {QStringLiteral("DELETE FROM QELUDefault WHERE IDQELUser IS NULL OR IDQELUser = 0"), 0},
        {QStringLiteral("TRUNCATE TABLE QELOption"), dserr::PermissionDenied},
    };
    for (const Case& k : cases)
        EXPECT_EQ(errorOf([&] { c->Execute(k.sql, 0); }), k.error) << k.sql.toStdString();
    // Every shared and foreign row is as it was.
    const char* settings[][3] = {{"QELOption", "OptValue", "2"},
                                 {"QELUserOption", "OptValue", "2"},
                                 {"QELMOption", "OptValue", "3"},
                                 {"QELUDefault", "Comments", "2"}};
    for (const auto& [table, column, shared] : settings) {
        const QString others = QStringLiteral("FROM %1 WHERE (IDQELUser IS NULL OR IDQELUser <> %2)").arg(QLatin1String(table), me);
        EXPECT_EQ(rawColumn(db, QStringLiteral("SELECT %1 %2 AND %1 IN ('shared', 'changed', 'v', 'for all', 'no user')")
                                    .arg(QLatin1String(column), others))
                      .join(QLatin1Char(','))
                      .toStdString(),
                  QStringList(QString::fromLatin1(shared).toInt(), QStringLiteral("shared")).join(QLatin1Char(',')).toStdString())
            << table;
    }
    EXPECT_EQ(rawValue(db, QStringLiteral("SELECT OptValue FROM QELOption WHERE IDQELUser = %1").arg(me)).toString(),
              QStringLiteral("changed"));
    // He sees his own and the shared settings, not another user's.
    EXPECT_EQ(c->readSql(QStringLiteral("SELECT ID FROM QELMOption")).rows.size(), 2u);
    // The row calls of the record cache keep the same rule.
    const int32_t shared = rawValue(db, QStringLiteral("SELECT ID FROM QELOption WHERE IDQELUser = 0")).toInt();
    EXPECT_EQ(errorOf([&] { c->updateRow(QStringLiteral("QELOption"), shared, {"OptValue"}, {Variant(1)}); }),
              dserr::PermissionDenied);
    EXPECT_EQ(errorOf([&] { c->deleteRow(QStringLiteral("QELOption"), shared); }), dserr::PermissionDenied);
    EXPECT_EQ(errorOf([&] {
                  c->insertRow(QStringLiteral("QELOption"), {QStringLiteral("IDQELUser"), QStringLiteral("Category"),
                                                             "Name"},
                               {Variant(0), Variant(QStringLiteral("C")), Variant(QStringLiteral("X"))});
              }),
              dserr::PermissionDenied);
    // The privilege Change options opens every option row, and only those.
    grantPrivileges(right::ChangeOptions);
    EXPECT_EQ(errorOf([&] { c->updateRow(QStringLiteral("QELOption"), shared, {"OptValue"}, {Variant(1)}); }), 0);
    EXPECT_EQ(errorOf([&] { c->Execute(QStringLiteral("INSERT INTO QELUDefault (Comments) VALUES ('x')"), 0); }),
              dserr::PermissionDenied);
    // An administrator writes them all.
    for (const Case& k : cases)
        EXPECT_EQ(errorOf([&] { a->Execute(k.sql, 0); }), 0) << k.sql.toStdString();
}

TEST_P(DsRightsProbe, NavigatorRowsFollowTheFolderRights)
{
    auto c = clerk->Connection();
    auto a = admin->Connection();
    const int32_t open = a->insertRow(QStringLiteral("QELTree"), {"Name"}, {Variant(QStringLiteral("Open"))});
    const int32_t closed = a->insertRow(QStringLiteral("QELTree"), {"Name"}, {Variant(QStringLiteral("Closed"))});
    // The clerk may make folders and shortcuts in "Open" and delete nothing.
    a->Execute(QStringLiteral("INSERT INTO QELUTrees (IDQELUser, IDQELTree, MakeFolder, MakeShortC) VALUES (%1, %2, True, True)")
                   .arg(clerkId)
                   .arg(open),
               0);
    struct Case {
        QString sql;
        int32_t error;
    };
    const Case cases[] = {
        {QStringLiteral("INSERT INTO QELTree (Name, IDQELTree) VALUES ('sub', %1)").arg(open), 0},
        {QStringLiteral("INSERT INTO QELTree (Name, IDQELTree) VALUES ('sub', %1)").arg(closed), dserr::PermissionDenied},
        {QStringLiteral("INSERT INTO QELTree (Name) VALUES ('top')"), dserr::PermissionDenied},
        {QStringLiteral("INSERT INTO QELShortcut (Name, IDQELTree) VALUES ('sc', %1)").arg(open), 0},
        {QStringLiteral("INSERT INTO QELShortcut (Name, IDQELTree) VALUES ('sc', %1)").arg(closed), dserr::PermissionDenied},
        {QStringLiteral("UPDATE QELTree SET IDQELTree = %1 WHERE IDQELTree = %2").arg(closed).arg(open), dserr::PermissionDenied},
        {QStringLiteral("UPDATE QELTree SET Name = 'renamed'"), 0},
        {QStringLiteral("DELETE FROM QELTree"), 0},
        {QStringLiteral("DELETE FROM QELShortcut"), 0},
        {QStringLiteral("DELETE FROM QELMacro"), dserr::PermissionDenied},
        {QStringLiteral("INSERT INTO QELMacroRow (IDQELMacro, Action) VALUES (1, 'Run')"), dserr::PermissionDenied},
        {QStringLiteral("UPDATE QELUTrees SET DelFolder = True WHERE IDQELUser = %1").arg(clerkId), dserr::PermissionDenied},
    };
    for (const Case& k : cases)
        EXPECT_EQ(errorOf([&] { c->Execute(k.sql, 0); }), k.error) << k.sql.toStdString();
    EXPECT_EQ(rawValue(db, QStringLiteral("SELECT COUNT(*) FROM QELTree WHERE Name = 'renamed'")).toInt(), 1);
    EXPECT_EQ(rawValue(db, QStringLiteral("SELECT COUNT(*) FROM QELTree")).toInt(), 3);
    EXPECT_EQ(rawValue(db, QStringLiteral("SELECT COUNT(*) FROM QELShortcut")).toInt(), 1);
    // The privilege Screen design opens the navigator and the macros.
    grantPrivileges(right::ScreenDesign);
    EXPECT_EQ(errorOf([&] { c->Execute(QStringLiteral("INSERT INTO QELTree (Name) VALUES ('top')"), 0); }), 0);
    EXPECT_EQ(errorOf([&] { c->Execute(QStringLiteral("INSERT INTO QELMacro (Code) VALUES ('M1')"), 0); }), 0);
    EXPECT_EQ(errorOf([&] { c->Execute(QStringLiteral("DELETE FROM QELShortcut"), 0); }), 0);
}

TEST_P(DsRightsProbe, NoSystemTableLosesASharedRowToAnOrdinaryUser)
{
    // Every system table with a row of the administrator's (shared, user 0
    // or another user's): the clerk's blanket changes and deletes leave it.
    const SchemaPtr schema = Schema::builtIn();
    auto a = admin->Connection();
    auto c = clerk->Connection();
    for (const Table& t : schema->tables()) {
        if (!t.has(tableflag::System))
            continue;
        const QString table = t.name;
        // A marked column (a text, else a number that refers to nothing) and
        // the required ones.
        auto isText = [](const Column& col) { return col.type == ColumnType::Text || col.type == ColumnType::Memo; };
        auto isNumber = [](const Column& col) {
            return (col.type == ColumnType::Long || col.type == ColumnType::Integer) && col.references.isEmpty();
        };
        const Column* marked = nullptr;
        for (const Column& col : t.columns)
            if (!marked && isText(col) && !col.has(colflag::Secret))
                marked = &col;
        for (const Column& col : t.columns)
            if (!marked && isNumber(col))
                marked = &col;
        ASSERT_NE(marked, nullptr) << table.toStdString();
        const QString marker = isText(*marked) ? QStringLiteral("'M%1'").arg(table) : QStringLiteral("4242");
        QStringList fields{marked->name};
        std::vector<Variant> values{isText(*marked) ? Variant(QStringLiteral("M") + table) : Variant(4242)};
        for (const Column& col : t.columns)
            if (&col != marked && col.has(colflag::Required) && col.defaultValue.isEmpty() && col.type != ColumnType::Id) {
                fields << col.name;
                values.push_back(isText(col) ? Variant(QStringLiteral("R") + table) : Variant(0));
            }
        const int32_t id = a->insertRow(table, fields, values);
        const QString count =
            QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ID = %2 AND %3 = %4").arg(table).arg(id).arg(marked->name, marker);
        const QString changed = isText(*marked) ? QStringLiteral("'x'") : QStringLiteral("1");
        for (const QString& sql : {QStringLiteral("UPDATE %1 SET %2 = %3").arg(table, marked->name, changed),
                                   QStringLiteral("DELETE FROM %1").arg(table)}) {
            const int32_t e = errorOf([&] { c->Execute(sql, 0); });
            EXPECT_TRUE(e == 0 || e == dserr::PermissionDenied) << sql.toStdString() << " gave " << std::hex << e;
            EXPECT_EQ(rawValue(db, count).toInt(), 1) << sql.toStdString();
        }
    }
}

// The audit log records who changed what across the company: a user reads
// his own entries (the change-log view of a record shows those), and every
// entry with the privilege Read the audit log.
TEST_P(DsRightsProbe, TheAuditLogShowsAUserHisOwnEntriesUnlessHeHasTheRight)
{
    auto a = admin->Connection();
    auto c = clerk->Connection();
    a->WriteLog(4, QStringLiteral("SDOrder"), order1, QStringLiteral("boss"), QString(), Variant());
    c->WriteLog(4, QStringLiteral("SDOrder"), order1, QStringLiteral("mine"), QString(), Variant());
    c->WriteLog(4, QStringLiteral("GRCompany"), companyA, QStringLiteral("elsewhere"), QString(), Variant());
    const QString history = QStringLiteral("QELType = 'SDOrder' AND RecID = %1").arg(order1);
    struct Read {
        const char* how;
        std::function<QStringList()> read;
        std::string own, all;
    };
    const Read reads[] = {
        // The entries of the changes of users and rights (the fixture added
        // the clerk and his rights) are left out.
        {"a statement", [&] {
             return readSql(QStringLiteral("SELECT Description FROM QELLog WHERE QELType NOT IN ('QELUser', 'QELUrights') "
                                           "ORDER BY Description"));
         },
         "elsewhere,mine", "boss,elsewhere,mine"},
        {"a count", [&] { return readSql(QStringLiteral("SELECT COUNT(*) FROM QELLog WHERE Description = 'boss'")); }, "0",
         "1"},
        {"a sub-query", [&] {
             return readSql(QStringLiteral("SELECT Code FROM DRStore WHERE EXISTS (SELECT 1 FROM QELLog WHERE "
                                           "Description = 'boss') ORDER BY Code"));
         }, "", "S1,S2"},
        {"the rows of a record's history",
         [&] { return readRows(QStringLiteral("QELLog"), QStringLiteral("Description"), history, QStringLiteral("Description")); },
         "mine", "boss,mine"},
        {"the change-log window's record cache",
         [&] { return cacheRows(QStringLiteral("QELLog"), QStringLiteral("Description"), history, QStringLiteral("Description")); },
         "mine", "boss,mine"},
    };
    for (const Read& r : reads)
        EXPECT_EQ(outcome(r.read), r.own) << r.how;
    grantPrivileges(right::ReadLog);
    for (const Read& r : reads)
        EXPECT_EQ(outcome(r.read), r.all) << "with the right: " << r.how;
}

// Saved filters, orders and default-data sets: every user uses all of them;
// a new one is its maker's; he writes and deletes his own, and every one
// (the shared ones have no user) with the privilege Change filters. Every
// write of them is in the audit log.
TEST_P(DsRightsProbe, SavedFiltersAreWrittenByTheirMakerOrWithTheRight)
{
    auto a = admin->Connection();
    auto c = clerk->Connection();
    const QStringList fields{QStringLiteral("Name"), QStringLiteral("QELType"), QStringLiteral("Terms")};
    const int32_t shared = a->insertRow(QStringLiteral("GRFilter"), fields + QStringList{QStringLiteral("IDQELUser")},
                                        {Variant(QStringLiteral("shared")), Variant(QStringLiteral("GRCompany")),
                                         Variant(QStringLiteral("Code='A'")), Variant(0)});
    const int32_t boss = a->insertRow(QStringLiteral("GRFilter"), fields,
                                      {Variant(QStringLiteral("boss")), Variant(QStringLiteral("GRCompany")), Variant(QString())});
    const int32_t mine = c->insertRow(QStringLiteral("GRFilter"), fields,
                                      {Variant(QStringLiteral("mine")), Variant(QStringLiteral("GRCompany")), Variant(QString())});
    const QString adminId = rawValue(db, QStringLiteral("SELECT ID FROM QELUser WHERE Name = 'Admin'")).toString();
    EXPECT_EQ(rawValue(db, QStringLiteral("SELECT IDQELUser FROM GRFilter WHERE ID = %1").arg(boss)).toString(), adminId);
    EXPECT_EQ(rawValue(db, QStringLiteral("SELECT IDQELUser FROM GRFilter WHERE ID = %1").arg(mine)).toInt(), clerkId);
    // He uses all of them.
    EXPECT_EQ(outcome([&] { return readRows(QStringLiteral("GRFilter"), QStringLiteral("Name"), {}, QStringLiteral("Name")); }),
              "boss,mine,shared");

    const int32_t denied = dserr::PermissionDenied;
    struct Case {
        const char* what;
        std::function<void()> write;
        int32_t error;
    };
    const Case cases[] = {
        {"change the shared one", [&] { c->updateRow(QStringLiteral("GRFilter"), shared, {QStringLiteral("Terms")}, {Variant(QStringLiteral("1=1"))}); }, denied},
        {"delete another's", [&] { c->deleteRow(QStringLiteral("GRFilter"), boss); }, denied},
        {"make one shared", [&] { c->insertRow(QStringLiteral("GRFilter"), {QStringLiteral("Name"), QStringLiteral("IDQELUser")}, {Variant(QStringLiteral("x")), Variant(0)}); }, denied},
        {"make one another's", [&] { c->Execute(QStringLiteral("INSERT INTO GRFilter (Name, IDQELUser) VALUES ('x', %1)").arg(adminId), 0); }, denied},
        {"give his own away", [&] { c->Execute(QStringLiteral("UPDATE GRFilter SET IDQELUser = 0 WHERE ID = %1").arg(mine), 0); }, denied},
        {"change his own", [&] { c->updateRow(QStringLiteral("GRFilter"), mine, {QStringLiteral("Terms")}, {Variant(QStringLiteral("Code='B'"))}); }, 0},
        {"delete them all", [&] { c->Execute(QStringLiteral("DELETE FROM GRFilter"), 0); }, 0},
    };
    for (const Case& k : cases)
        EXPECT_EQ(errorOf(k.write), k.error) << k.what;
    EXPECT_EQ(rawColumn(db, QStringLiteral("SELECT Name FROM GRFilter ORDER BY Name")).join(QLatin1Char(',')).toStdString(),
              "boss,shared");
    EXPECT_EQ(rawValue(db, QStringLiteral("SELECT Terms FROM GRFilter WHERE ID = %1").arg(shared)).toString(),
              QStringLiteral("Code='A'"));
    // The privilege opens the shared ones and the others'.
    grantPrivileges(right::ChangeFilters);
    EXPECT_EQ(errorOf(cases[0].write), 0);
    EXPECT_EQ(errorOf(cases[1].write), 0);
    EXPECT_EQ(rawColumn(db, QStringLiteral("SELECT Terms FROM GRFilter")).join(QLatin1Char(',')).toStdString(), "1=1");
    // Each of his writes is in the log under his name: added, changed,
    // deleted, then the shared one changed and the other's deleted.
    EXPECT_EQ(rawRows(db, QStringLiteral("SELECT Action, RecID, UserName FROM QELLog WHERE QELType = 'GRFilter' AND "
                                         "IDQELUser = %1 ORDER BY ID").arg(clerkId)).toStdString(),
              QStringLiteral("8:%1:clerk,4:%1:clerk,16:%1:clerk,4:%2:clerk,16:%3:clerk").arg(mine).arg(shared).arg(boss).toStdString());
    EXPECT_EQ(rawRows(db, QStringLiteral("SELECT Action, Description FROM QELLog WHERE QELType = 'GRFilter' AND RecID = %1")
                              .arg(boss)).toStdString(),
              QStringLiteral("8:boss,16:boss").toStdString());
}

TEST_P(DsRightsProbe, ATableMadeLaterIsClosedUntilGranted)
{
    auto a = admin->Connection();
    auto c = clerk->Connection();
    a->Execute(QStringLiteral("CREATE TABLE XLater (ID COUNTER PRIMARY KEY, Note TEXT(20))"), 0);
    a->Execute(QStringLiteral("INSERT INTO XLater (Note) VALUES ('secret')"), 0);
    clerk->Disconnect();
    clerk = connect(db, QStringLiteral("clerk"), QStringLiteral("pw"));
    c = clerk->Connection();
    // Offered for rights administration like any other table.
    auto bag = objectAs<IQELParamsImpl>(clerk->ObjectTypes()->Item(QStringLiteral("XLater")));
    EXPECT_TRUE(bag->Item(QStringLiteral("CanAdminister")).toBool());
    EXPECT_EQ(c->ObjectRights(clerkId, QStringLiteral("XTABLES"), QStringLiteral("XLater"), 0, kEveryRowRight), 0);
    const char* statements[] = {"SELECT Note FROM XLater", "SELECT Code FROM DRStore WHERE EXISTS (SELECT 1 FROM XLater)",
                                "INSERT INTO XLater (Note) VALUES ('x')", "UPDATE XLater SET Note = 'x'",
                                "DELETE FROM XLater"};
    for (const char* sql : statements)
        EXPECT_EQ(errorOf([&] { c->Execute(QLatin1String(sql), 0); }), dserr::PermissionDenied) << sql;
    EXPECT_EQ(errorOf([&] { c->readRows({QStringLiteral("XLater"), {}, {}, {}, -1}); }), dserr::PermissionDenied);
    EXPECT_EQ(outcome([&] { return readRows(QStringLiteral("DRStore"), QStringLiteral("Code"),
                                            QStringLiteral("EXISTS (SELECT 1 FROM XLater)")); }),
              kProbeDenied);
    // Granted to all users for reading: read, not written.
    grant(0, QStringLiteral("XTABLES"), QStringLiteral("XLater"), right::Read);
    EXPECT_EQ(outcome([&] { return readSql(QStringLiteral("SELECT Note FROM XLater")); }), "secret");
    EXPECT_EQ(errorOf([&] { c->Execute(QStringLiteral("DELETE FROM XLater"), 0); }), dserr::PermissionDenied);
    EXPECT_EQ(rawValue(db, QStringLiteral("SELECT COUNT(*) FROM XLater")).toInt(), 1);
}

// --- the database server holds the line --------------------------------------------------------

// The clerk connects to PostgreSQL with his own login and password, past the
// data server: the server's privileges and row-level security give him what
// the suite's rights give him, and nothing of the rights themselves.
class DsRightsDirect : public DsRightsProbe {
protected:
    std::unique_ptr<PgBackend> direct(const QString& user = QStringLiteral("clerk"), const QString& password = QStringLiteral("pw"))
    {
        std::unique_ptr<PgBackend> b = makePostgresBackend();
        b->setLogin(user, password);
        b->open(db, false);
        return b;
    }
    static std::string directOutcome(Backend& b, const QString& sql)
    {
        return outcome([&] {
            QStringList values;
            for (const auto& r : b.query(sql).rows)
                values << (r.at(0).isNull() ? QString() : r.at(0).toString());
            return values;
        });
    }
};
INSTANTIATE_TEST_SUITE_P(Backends, DsRightsDirect, ::testing::Values(2), dstest::backendName);

TEST_P(DsRightsDirect, TheProbeGivesTheSameAnswersDirectly)
{
    auto b = direct();
    for (const ProbeStatement& c : kProbeStatements) {
        EXPECT_EQ(directOutcome(*b, QLatin1String(c.sql)), c.expect) << c.sql;
        EXPECT_EQ(outcome([&] { return readSql(QLatin1String(c.sql)); }), c.expect) << "through the server: " << c.sql;
    }
    // Rows of documents through their document; orders of the hidden store are not there.
    EXPECT_EQ(directOutcome(*b, QStringLiteral("SELECT Quantity FROM SDOrderRow ORDER BY Quantity")), "1,2,3");
    EXPECT_EQ(directOutcome(*b, QStringLiteral("SELECT DocNo FROM SDOrder ORDER BY DocNo")), "1,3");
    EXPECT_EQ(directOutcome(*b, QStringLiteral("SELECT Code FROM GRCurrency")), kProbeDenied);
    // An administrator's login sees every row.
    auto boss = direct(QStringLiteral("Admin"), QStringLiteral("secret"));
    EXPECT_EQ(directOutcome(*boss, QStringLiteral("SELECT Code FROM GRCompany ORDER BY Code")), "A,B");
}

TEST_P(DsRightsDirect, NoWritesBeyondHisRightsAndNoneToRightsUsersOrTheLog)
{
    const QString me = QString::number(clerkId);
    const QString adminId = rawValue(db, QStringLiteral("SELECT ID FROM QELUser WHERE Name = 'Admin'")).toString();
    const QString owner =
        rawValue(db, QStringLiteral("SELECT Value FROM QELDBInfo WHERE Name = 'UserRole'")).toString();
    const QString policy = rawValue(db, QStringLiteral("SELECT p.polname FROM pg_policy p JOIN pg_class c ON c.oid = p.polrelid "
                                                       "WHERE c.relname = 'sdorder' LIMIT 1"))
                               .toString();
    ASSERT_FALSE(owner.isEmpty());
    ASSERT_FALSE(policy.isEmpty()) << "the clerk's orders are limited by a policy";
    rawExec(db, QStringLiteral("INSERT INTO QELLog (Action, IDQELUser, Description) VALUES (1, %1, 'kept')").arg(adminId));
    auto b = direct();
    const int32_t denied = dserr::PermissionDenied;
    struct Case {
        QString sql;
        int32_t error;
    };
    const Case cases[] = {
        // His own flags and rights, other users and the password hashes.
        {QStringLiteral("UPDATE QELUser SET IsAdmin = true WHERE ID = %1").arg(me), denied},
        {QStringLiteral("UPDATE QELUser SET Granted = 255 WHERE ID = %1").arg(me), denied},
        {QStringLiteral("INSERT INTO QELUser (Name, IsAdmin) VALUES ('mole', true)"), denied},
        {QStringLiteral("INSERT INTO QELUrights (IDQELUser, Category, ObjectName, Granted) "
                        "VALUES (%1, 'REGISTER', 'GRCurrency', 30)").arg(me), denied},
        {QStringLiteral("UPDATE QELUrights SET FActive = false"), denied},
        {QStringLiteral("DELETE FROM QELUrights"), denied},
        {QStringLiteral("SELECT PasswordHash FROM QELUser"), denied},
        {QStringLiteral("SELECT rolpassword FROM pg_authid"), denied},
        {QStringLiteral("SELECT * FROM qel_logins"), denied},
        // The audit log: his own entries added, nothing changed or deleted.
        {QStringLiteral("INSERT INTO QELLog (Action, IDQELUser, Description) VALUES (1, %1, 'own')").arg(me), 0},
        {QStringLiteral("INSERT INTO QELLog (Action, IDQELUser, Description) VALUES (1, %1, 'forged')").arg(adminId), denied},
        {QStringLiteral("UPDATE QELLog SET Description = 'rewritten'"), denied},
        {QStringLiteral("DELETE FROM QELLog"), denied},
        {QStringLiteral("TRUNCATE QELLog"), denied},
        // Tables he may read only, rows he may not see, a move out of his rows.
        {QStringLiteral("UPDATE GRCompany SET Name = 'x'"), denied},
        {QStringLiteral("DELETE FROM GRCompany"), denied},
        {QStringLiteral("UPDATE SDOrder SET Comments = 'direct'"), 0},
        {QStringLiteral("UPDATE SDOrder SET IDDRStore = %1 WHERE DocNo = '1'").arg(store2), denied},
        {QStringLiteral("TRUNCATE SDOrder"), denied},
        // The structure and the owner.
        {QStringLiteral("CREATE TABLE probe (x integer)"), denied},
        {QStringLiteral("CREATE FUNCTION probe() RETURNS integer LANGUAGE sql AS 'SELECT 1'"), denied},
        {QStringLiteral("DROP TABLE GRCurrency"), denied},
        {QStringLiteral("ALTER TABLE SDOrder DISABLE ROW LEVEL SECURITY"), denied},
        {QStringLiteral("DROP POLICY %1 ON SDOrder").arg(b->escapeIdentifier(policy)), denied},
        {QStringLiteral("SET ROLE ") + b->escapeIdentifier(owner), denied},
    };
    for (const Case& k : cases)
        EXPECT_EQ(errorOf([&] { b->exec(k.sql); }), k.error) << k.sql.toStdString();
    EXPECT_EQ(rawValue(db, QStringLiteral("SELECT COUNT(*) FROM QELUser WHERE IsAdmin")).toInt(), 1);
    EXPECT_EQ(rawValue(db, QStringLiteral("SELECT Granted FROM QELUser WHERE ID = %1").arg(me)).toInt(), 0);
    EXPECT_EQ(rawColumn(db, QStringLiteral("SELECT Description FROM QELLog WHERE Description IN ('kept', 'own', 'forged', "
                                           "'rewritten') ORDER BY Description"))
                  .join(QLatin1Char(','))
                  .toStdString(),
              "kept,own");
    EXPECT_EQ(rawValue(db, QStringLiteral("SELECT COUNT(*) FROM SDOrder WHERE Comments = 'direct'")).toInt(), 2);
    EXPECT_EQ(rawValue(db, QStringLiteral("SELECT COUNT(*) FROM GRCompany")).toInt(), 2);
    // The data server still gives him what his rights give.
    EXPECT_EQ(outcome([&] { return readRows(QStringLiteral("SDOrder"), QStringLiteral("DocNo"), {}, QStringLiteral("DocNo")); }),
              "1,3");
}

TEST_P(DsRightsDirect, ARightChangedInTheSuiteChangesWhatHeSees)
{
    auto b = direct();
    EXPECT_EQ(directOutcome(*b, QStringLiteral("SELECT Code FROM GRCurrency")), kProbeDenied);
    grant(clerkId, QStringLiteral("REGISTER"), QStringLiteral("GRCurrency"), right::Read);
    EXPECT_EQ(directOutcome(*b, QStringLiteral("SELECT Code FROM GRCurrency")), "EUR");
    EXPECT_EQ(errorOf([&] { b->exec(QStringLiteral("DELETE FROM GRCurrency")); }), dserr::PermissionDenied);
    // Another filter shows other rows; taken away, the rows are gone.
    auto a = admin->Connection();
    a->Execute(QStringLiteral("UPDATE QELUrights SET FCondition = '#.CreditLimit > 1000' WHERE IDQELUser = %1 AND "
                              "ObjectName = 'GRCompany'")
                   .arg(clerkId),
               0);
    EXPECT_EQ(directOutcome(*b, QStringLiteral("SELECT Code FROM GRCompany")), "B");
    a->Execute(QStringLiteral("DELETE FROM QELUrights WHERE IDQELUser = %1 AND ObjectName = 'GRCompany'").arg(clerkId), 0);
    EXPECT_EQ(directOutcome(*b, QStringLiteral("SELECT Code FROM GRCompany")), kProbeDenied);
    // "#UID" is the user of the login: each user his own orders.
    const int32_t ownerId = addUser(admin, QStringLiteral("owner"), QStringLiteral("pw"));
    grant(ownerId, QStringLiteral("DOCUMENT"), QStringLiteral("SDOrder"), right::Read, QStringLiteral("#.IDQELUser=#UID"));
    a->Execute(QStringLiteral("UPDATE SDOrder SET IDQELUser = %1 WHERE ID = %2").arg(ownerId).arg(order2), 0);
    auto own = direct(QStringLiteral("owner"), QStringLiteral("pw"));
    EXPECT_EQ(directOutcome(*own, QStringLiteral("SELECT Quantity FROM SDOrderRow")), "20");
    EXPECT_EQ(directOutcome(*own, QStringLiteral("SELECT DocNo FROM SDOrder")), "2");
    // Made an administrator, he sees everything.
    a->Execute(QStringLiteral("UPDATE QELUser SET IsAdmin = true WHERE ID = %1").arg(ownerId), 0);
    EXPECT_EQ(directOutcome(*direct(QStringLiteral("owner"), QStringLiteral("pw")),
                            QStringLiteral("SELECT DocNo FROM SDOrder ORDER BY DocNo")),
              "1,2,3");
}

// A click on a right changes the login's privilege on the table; his place
// in the policies (shared with other logins) follows his row filter and his
// having any right on the table, not which rights he has.
TEST_P(DsRightsDirect, AClickOnARightChangesAPolicyOnlyWhenHisPlaceChanges)
{
    auto policies = [&] {
        return rawColumn(
            db, QStringLiteral("SELECT c.relname || ' ' || p.polname || ' ' || array_to_string(ARRAY("
                               "SELECT r.rolname FROM pg_roles r WHERE r.oid = ANY (p.polroles) ORDER BY 1), ' ') "
                               "FROM pg_policy p JOIN pg_class c ON c.oid = p.polrelid ORDER BY 1"));
    };
    auto privileges = [&] {
        return rawColumn(db, QStringLiteral("SELECT privilege_type FROM information_schema.role_table_grants "
                                            "WHERE grantee = 'clerk' AND table_name = 'grcompany' ORDER BY 1"))
            .join(QLatin1Char(','))
            .toStdString();
    };
    const int32_t row = rawValue(db, QStringLiteral("SELECT ID FROM QELUrights WHERE IDQELUser = %1 AND "
                                                    "ObjectName = 'GRCompany'")
                                         .arg(clerkId))
                            .toInt();
    ASSERT_GT(row, 0);
    auto a = admin->Connection();
    const QStringList before = policies();
    struct Click {
        int32_t granted;
        int32_t denied;
        const char* privileges;
        bool placeKept;  // the policies as they were before the clicks
    };
    const Click clicks[] = {
        {right::Read | right::Change, 0, "SELECT,UPDATE", true},
        {kEveryRowRight, 0, "DELETE,INSERT,SELECT,UPDATE", true},
        {right::Change, 0, "UPDATE", true},
        {0, right::Read, "", false},  // no right on the table: no place in its policies
        {right::Read | right::Change, 0, "SELECT,UPDATE", true},
    };
    for (const Click& k : clicks) {
        a->updateRow(QStringLiteral("QELUrights"), row, {QStringLiteral("Granted"), QStringLiteral("Denied")},
                     {Variant(k.granted), Variant(k.denied)});
        EXPECT_EQ(privileges(), k.privileges) << k.granted;
        EXPECT_EQ(policies() == before, k.placeKept) << k.granted;
    }
    // The change reaches his rows only (A, not B).
    direct()->exec(QStringLiteral("UPDATE GRCompany SET Name = 'direct'"));
    EXPECT_EQ(rawColumn(db, QStringLiteral("SELECT Code FROM GRCompany WHERE Name = 'direct'")).join(QLatin1Char(',')),
              QStringLiteral("A"));
    a->updateRow(QStringLiteral("QELUrights"), row, {QStringLiteral("FCondition")},
                 {Variant(QStringLiteral("#.CreditLimit > 1000"))});
    EXPECT_NE(policies(), before);
    EXPECT_EQ(privileges(), "SELECT,UPDATE");
}

// A click brings the login of its user in step whatever his name: the
// database's and the data server's rules for a login's name (blanks around
// it cut, lower case) may come apart on letters beyond ASCII and on blanks
// other than spaces.
TEST_P(DsRightsDirect, AClickReachesTheLoginOfEveryUsersName)
{
    struct Case {
        const char* name;  // the user's name
        const char* login;  // his login
    };
    const Case cases[] = {
        {"plainname", "plainname"},
        {"ÕunaPUU", "õunapuu"},
        {"  Kask  ", "kask"},
        {"Ärimees\t", "ärimees"},
    };
    auto a = admin->Connection();
    for (const Case& c : cases) {
        const QString name = QString::fromUtf8(c.name), login = QString::fromUtf8(c.login);
        const int32_t user = addUser(admin, name, QStringLiteral("pw"));
        ASSERT_GT(user, 0) << c.login;
        const int32_t row = a->insertRow(QStringLiteral("QELUrights"),
                                         {QStringLiteral("IDQELUser"), QStringLiteral("Category"),
                                          QStringLiteral("ObjectName"), QStringLiteral("Granted")},
                                         {Variant(user), Variant(QStringLiteral("REGISTER")),
                                          Variant(QStringLiteral("GRCurrency")), Variant(right::Read)});
        auto privileges = [&] {
            return rawColumn(db, QStringLiteral("SELECT privilege_type FROM information_schema.role_table_grants "
                                                "WHERE grantee = '%1' AND table_name = 'grcurrency' ORDER BY 1")
                                     .arg(login))
                .join(QLatin1Char(','))
                .toStdString();
        };
        EXPECT_EQ(privileges(), "SELECT") << c.login;
        a->updateRow(QStringLiteral("QELUrights"), row, {QStringLiteral("Granted")},
                     {Variant(right::Read | right::Change)});
        EXPECT_EQ(privileges(), "SELECT,UPDATE") << c.login;
        a->updateRow(QStringLiteral("QELUrights"), row, {QStringLiteral("Granted")}, {Variant(0)});
        EXPECT_EQ(privileges(), "") << c.login;
    }
}

// A click on the all-users row grants and revokes the privilege of every
// user's login that has no row of his own, in the same click.
TEST_P(DsRightsDirect, AClickOnTheAllUsersRowReachesEveryLogin)
{
    const QStringList logins{QStringLiteral("birch"), QStringLiteral("alder"), QStringLiteral("rowan")};
    for (const QString& login : logins)
        ASSERT_GT(addUser(admin, login, QStringLiteral("pw")), 0) << login.toStdString();
    auto privileges = [&] {
        return rawRows(db, QStringLiteral("SELECT grantee, string_agg(privilege_type, ',' ORDER BY privilege_type) "
                                          "FROM information_schema.role_table_grants WHERE grantee IN ('birch', "
                                          "'alder', 'rowan') AND table_name = 'grcurrency' GROUP BY grantee "
                                          "ORDER BY grantee"))
            .toStdString();
    };
    EXPECT_EQ(privileges(), "");
    auto a = admin->Connection();
    const int32_t row = a->insertRow(
        QStringLiteral("QELUrights"),
        {QStringLiteral("Category"), QStringLiteral("ObjectName"), QStringLiteral("Granted")},
        {Variant(QStringLiteral("REGISTER")), Variant(QStringLiteral("GRCurrency")),
         Variant(right::Read | right::Change)});
    EXPECT_EQ(privileges(), "alder:SELECT,UPDATE,birch:SELECT,UPDATE,rowan:SELECT,UPDATE");
    a->updateRow(QStringLiteral("QELUrights"), row, {QStringLiteral("Granted")}, {Variant(right::Read)});
    EXPECT_EQ(privileges(), "alder:SELECT,birch:SELECT,rowan:SELECT");
    a->deleteRow(QStringLiteral("QELUrights"), row);
    EXPECT_EQ(privileges(), "");
}

// A user's login past the suite sees his own report parameter rows only.
TEST_P(DsRightsDirect, ReportParameterRowsStayTheirUsersDirectly)
{
    auto a = admin->Connection();
    const int32_t otherId = addUser(admin, QStringLiteral("other"), QStringLiteral("pw"));
    grant(clerkId, QStringLiteral("REPORT"), QStringLiteral("BPStatement"), kEveryRowRight);
    const QStringList columns{QStringLiteral("IDQELUser"), QStringLiteral("IDQELForms")};
    a->insertRow(QStringLiteral("BPStatement"), columns, {Variant(clerkId), Variant(1)});
    a->insertRow(QStringLiteral("BPStatement"), columns, {Variant(otherId), Variant(2)});
    auto b = direct();
    EXPECT_EQ(directOutcome(*b, QStringLiteral("SELECT IDQELForms FROM BPStatement")), "1");
    EXPECT_EQ(errorOf([&] {
                  b->exec(QStringLiteral("INSERT INTO BPStatement (IDQELUser, IDQELForms) VALUES (%1, 3)").arg(otherId));
              }),
              dserr::PermissionDenied);
    b->exec(QStringLiteral("UPDATE BPStatement SET IDQELForms = 5"));
    EXPECT_EQ(rawValue(db, QStringLiteral("SELECT IDQELForms FROM BPStatement WHERE IDQELUser = %1").arg(otherId)).toInt(), 2);
}

// A database of the older arrangement (every user's login a member of the
// owner role, so a direct connection read and wrote everything) is closed
// until an administrator's create procedures bring it up to date; then the
// clerk's login is no member of the owner any more.
TEST_P(DsRightsDirect, TheOlderArrangementIsClosedUntilAnAdministratorUpgradesIt)
{
    const QString owner = rawValue(db, QStringLiteral("SELECT Value FROM QELDBInfo WHERE Name = 'UserRole'")).toString();
    ASSERT_FALSE(owner.isEmpty());
    auto b = direct();
    rawExec(db, QStringLiteral("GRANT %1 TO clerk").arg(b->escapeIdentifier(owner)));
    rawExec(db, QStringLiteral("DELETE FROM QELDBInfo WHERE Name = 'ServerRights'"));
    const QString isMember = QStringLiteral("SELECT pg_has_role('clerk', %1, 'MEMBER')").arg(b->escapeLiteral(owner));
    ASSERT_TRUE(rawValue(db, isMember).toBool());
    EXPECT_EQ(errorOf([&] { connect(db, QStringLiteral("clerk"), QStringLiteral("pw")); }), dserr::StructureOutOfDate);

    auto server = QELServ::create();
    EXPECT_EQ(errorOf([&] { server->Connect(db, QStringLiteral("Admin"), QStringLiteral("secret"), false, kind()); }),
              dserr::StructureOutOfDate);
    EXPECT_EQ(server->RunProcedure(ds::serverproc::CreateQELDatabase, server->NewParams()).toText(),
              QStringLiteral("OK"));
    EXPECT_EQ(server->RunProcedure(ds::serverproc::CreateQELSystem, server->NewParams()).toText(),
              QStringLiteral("OK"));
    server->Disconnect();

    EXPECT_FALSE(rawValue(db, isMember).toBool());
    EXPECT_EQ(directOutcome(*direct(), QStringLiteral("SELECT Code FROM GRCurrency")), kProbeDenied);
    EXPECT_EQ(directOutcome(*direct(), QStringLiteral("SELECT Code FROM GRCompany")), "A");
    auto again = connect(db, QStringLiteral("clerk"), QStringLiteral("pw"));
    EXPECT_EQ(firstColumn(again->Connection()->readSql(QStringLiteral("SELECT Code FROM GRCompany"))).join(QLatin1Char(','))
                  .toStdString(),
              "A");
}

// The server's rules as the clerk's login meets them past the suite: the
// audit log's entries of others, the saved filters of others (and emptying
// the table), the owner's functions with what they are not for.
TEST_P(DsRightsDirect, TheLogFiltersAndOwnersFunctionsHoldDirectly)
{
    const QString me = QString::number(clerkId);
    const QString adminId = rawValue(db, QStringLiteral("SELECT ID FROM QELUser WHERE Name = 'Admin'")).toString();
    rawExec(db, QStringLiteral("INSERT INTO QELLog (Action, IDQELUser, Description) VALUES (1, %1, 'boss')").arg(adminId));
    rawExec(db, QStringLiteral("INSERT INTO QELLog (Action, IDQELUser, Description) VALUES (1, %1, 'mine')").arg(me));
    auto a = admin->Connection();
    a->insertRow(QStringLiteral("GRFilter"), {QStringLiteral("Name")}, {Variant(QStringLiteral("boss"))});
    a->insertRow(QStringLiteral("GRFilter"), {QStringLiteral("Name"), QStringLiteral("IDQELUser")},
                 {Variant(QStringLiteral("shared")), Variant(0)});
    // Every right on currencies: rows he may add, of no document kind.
    grant(clerkId, QStringLiteral("REGISTER"), QStringLiteral("GRCurrency"), kEveryRowRight);
    const QString mark = rawValue(db, QStringLiteral("SELECT Mode1 FROM QELUser WHERE ID = %1").arg(me)).toString();
    auto b = direct();
    struct Case {
        QString sql;
        std::string outcome;   // what a query answers, or the error
    };
    const std::string deniedText = kProbeDenied;
    const Case cases[] = {
        {QStringLiteral("SELECT Description FROM QELLog WHERE Description IN ('boss', 'mine') ORDER BY 1"), "mine"},
        {QStringLiteral("SELECT Name FROM GRFilter ORDER BY Name"), "boss,shared"},
        {QStringLiteral("TRUNCATE GRFilter"), deniedText},
        {QStringLiteral("TRUNCATE QELLog"), deniedText},
        {QStringLiteral("DELETE FROM GRFilter RETURNING Name"), ""},
        {QStringLiteral("UPDATE GRFilter SET Terms = 'x' RETURNING Name"), ""},
        {QStringLiteral("INSERT INTO GRFilter (Name, IDQELUser) VALUES ('forged', %1) RETURNING Name").arg(adminId), deniedText},
        {QStringLiteral("INSERT INTO GRFilter (Name, IDQELUser) VALUES ('direct', %1) RETURNING Name").arg(me), "direct"},
        {QStringLiteral("SELECT qel_new_gdocument('grcompany')"), deniedText},
        {QStringLiteral("SELECT qel_new_gdocument('grcurrency')"), deniedText},
        {QStringLiteral("TRUNCATE GRCurrency"), deniedText},
        {QStringLiteral("SELECT qel_new_gdocument('qellog')"), deniedText},
        {QStringLiteral("SELECT qel_new_gdocument('gdocument')"), deniedText},
        {QStringLiteral("SELECT qel_mark_session(repeat('x', 5000))"),
         QStringLiteral("error %1").arg(uint32_t(dserr::ValueOverflow), 0, 16).toStdString()},
    };
    for (const Case& k : cases)
        EXPECT_EQ(directOutcome(*b, k.sql), k.outcome) << k.sql.toStdString();
    EXPECT_EQ(rawColumn(db, QStringLiteral("SELECT Name FROM GRFilter ORDER BY Name")).join(QLatin1Char(',')).toStdString(),
              "boss,direct,shared");
    EXPECT_EQ(rawValue(db, QStringLiteral("SELECT COUNT(*) FROM GDocument WHERE RefType IN ('grcompany', 'grcurrency', 'qellog', "
                                   "'gdocument')"))
                  .toInt(),
              0);
    EXPECT_EQ(rawValue(db, QStringLiteral("SELECT Mode1 FROM QELUser WHERE ID = %1").arg(me)).toString(), mark);
    // His own saved filter, written past the suite, is in the log.
    EXPECT_EQ(rawRows(db, QStringLiteral("SELECT Action, IDQELUser, UserName FROM QELLog WHERE QELType = 'GRFilter' AND "
                                         "Description = 'direct'")).toStdString(),
              QStringLiteral("8:%1:clerk").arg(me).toStdString());
    // A document of a kind he may add gets its shared part, with his name on it.
    const QString id = QString::fromStdString(directOutcome(*b, QStringLiteral("SELECT qel_new_gdocument('SDOrder')")));
    EXPECT_GT(id.toInt(), 0) << id.toStdString();
    EXPECT_EQ(rawValue(db, QStringLiteral("SELECT IDQELUser FROM GDocument WHERE ID = %1").arg(id.toInt())).toInt(), clerkId);
}

// The owner's merge function, called by the clerk's login past the server:
// he may change and delete the companies he sees (A and C, not B), and
// merges only those; a system record is never merged away. A refused call
// moves no reference.
TEST_P(DsRightsDirect, TheMergeFunctionMergesOnlyRecordsTheLoginSees)
{
    auto a = admin->Connection();
    a->Execute(QStringLiteral("UPDATE QELUrights SET Granted = %1 WHERE IDQELUser = %2 AND ObjectName = 'GRCompany'")
                   .arg(kEveryRowRight)
                   .arg(clerkId),
               0);
    grant(clerkId, QStringLiteral("REGISTER"), QStringLiteral("GRDocType"), kEveryRowRight);
    const int32_t companyC = a->insertRow(QStringLiteral("GRCompany"), {QStringLiteral("Code"), "CreditLimit"},
                                          {Variant(QStringLiteral("C")), Variant(10)});
    const int32_t order4 = addOrder(QStringLiteral("4"), store1, companyC, {4});
    const QStringList docType{QStringLiteral("Code"), QStringLiteral("QELIndex")};
    const int32_t own = a->insertRow(QStringLiteral("GRDocType"), docType,
                                     {Variant(QStringLiteral("O")), Variant(QString())});
    const int32_t system = a->insertRow(QStringLiteral("GRDocType"), docType,
                                        {Variant(QStringLiteral("S")), Variant(QStringLiteral("QELSALE"))});
    auto b = direct();
    auto partners = [&] {
        return rawColumn(db, QStringLiteral("SELECT IDPartner FROM SDOrder WHERE ID IN (%1, %2, %3, %4) ORDER BY ID")
                                 .arg(order1)
                                 .arg(order2)
                                 .arg(order3)
                                 .arg(order4))
            .join(QLatin1Char(','))
            .toStdString();
    };
    const std::string before = partners();
    struct Case {
        const char* table;
        int32_t source, target;
    };
    const Case refused[] = {
        {"grcompany", companyB, companyA},  // the hidden record merged away
        {"grcompany", companyA, companyB},  // references moved to the hidden record
        {"grcompany", companyB, companyB},
        {"grdoctype", system, own},  // a system record
    };
    for (const Case& k : refused) {
        const QString call = QStringLiteral("SELECT qel_merge_references('%1', %2, %3)")
                                 .arg(QLatin1String(k.table))
                                 .arg(k.source)
                                 .arg(k.target);
        EXPECT_EQ(directOutcome(*b, call), kProbeDenied) << call.toStdString();
    }
    EXPECT_EQ(partners(), before);
    EXPECT_EQ(
        directOutcome(*b, QStringLiteral("SELECT qel_merge_references('grdoctype', %1, %2)").arg(own).arg(system)),
        "true");
    EXPECT_EQ(directOutcome(
                  *b, QStringLiteral("SELECT qel_merge_references('grcompany', %1, %2)").arg(companyC).arg(companyA)),
              "true");
    EXPECT_EQ(rawValue(db, QStringLiteral("SELECT IDPartner FROM SDOrder WHERE ID = %1").arg(order4)).toInt(),
              companyA);
    EXPECT_EQ(rawValue(db, QStringLiteral("SELECT IDPartner FROM SDOrder WHERE ID = %1").arg(order3)).toInt(),
              companyB);
}

// The catalogue of a database the program made, walked as a reviewer would:
// every table a user may reach has row-level security or is listed here as
// open on purpose, with the reason; every function a user may run finds
// names through a pinned search path; no user role holds TRUNCATE,
// REFERENCES or TRIGGER. Tables and functions added later fall under it.
TEST_P(DsRightsDirect, EveryTableFunctionAndGrantOfTheCatalogueHasItsDecision)
{
    struct Open {
        const char* table;
        const char* reason;
    };
    const Open open[] = {
        {"qeldbinfo", "the database's bookkeeping (structure version, lock, role names), read before the user is known"},
    };
    // A register he may do everything with, rows he may add and delete
    // without a limit.
    grant(clerkId, QStringLiteral("REGISTER"), QStringLiteral("GRCurrency"), kEveryRowRight);
    auto raw = [&](const QString& sql) { return rawColumn(db, sql); };
    const QString owner = rawValue(db, QStringLiteral("SELECT Value FROM QELDBInfo WHERE Name = 'UserRole'")).toString();
    const QString users = rawValue(db, QStringLiteral("SELECT Value FROM QELDBInfo WHERE Name = 'UsersRole'")).toString();
    ASSERT_FALSE(owner.isEmpty());
    // The roles of users: the users' role, the logins of the database's
    // users, and PUBLIC (oid 0 in an access list).
    const QString userRoles = QStringLiteral(
        "(SELECT 0::oid UNION SELECT oid FROM pg_roles WHERE rolname = '%1' "
        "UNION SELECT m.member FROM pg_auth_members m JOIN pg_roles g ON g.oid = m.roleid WHERE g.rolname = '%1')")
                                  .arg(users);
    const QString inSchema = QStringLiteral("JOIN pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = current_schema()");

    // Tables users reach without row-level security.
    QStringList unsecured = raw(QStringLiteral("SELECT c.relname FROM pg_class c %1 AND c.relkind IN ('r', 'p') "
                                               "AND NOT c.relrowsecurity AND (EXISTS (SELECT 1 FROM aclexplode(c.relacl) a "
                                               "WHERE a.grantee IN %2) OR EXISTS (SELECT 1 FROM pg_attribute t, "
                                               "aclexplode(t.attacl) a WHERE t.attrelid = c.oid AND a.grantee IN %2)) "
                                               "ORDER BY 1")
                                    .arg(inSchema, userRoles));
    for (const Open& o : open)
        unsecured.removeAll(QLatin1String(o.table));
    EXPECT_EQ(unsecured.join(QLatin1Char(',')).toStdString(), "") << "tables users reach without row-level security";
    // Row-level security somewhere, on the tables the clerk reads with a limit too.
    EXPECT_TRUE(raw(QStringLiteral("SELECT c.relname FROM pg_class c %1 AND c.relrowsecurity").arg(inSchema))
                    .contains(QStringLiteral("grcompany")));

    // Functions users may run without a pinned search path (those of
    // extensions aside: they come with PostgreSQL; and those with a standard
    // SQL body: its names were bound when it was made).
    const QStringList unpinned = raw(QStringLiteral(
        "SELECT p.oid::regprocedure::text FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace "
        "WHERE n.nspname = current_schema() AND (has_function_privilege('%1', p.oid, 'EXECUTE') OR "
        "has_function_privilege('clerk', p.oid, 'EXECUTE')) AND p.prosqlbody IS NULL "
        "AND NOT EXISTS (SELECT 1 FROM pg_depend d WHERE d.classid = 'pg_proc'::regclass AND d.objid = p.oid "
        "AND d.deptype = 'e') "
        "AND NOT EXISTS (SELECT 1 FROM unnest(COALESCE(p.proconfig, '{}'::text[])) x WHERE x LIKE 'search\\_path=%') "
        "ORDER BY 1").arg(users));
    EXPECT_EQ(unpinned.join(QLatin1Char(',')).toStdString(), "") << "functions users run without a pinned search path";
    EXPECT_FALSE(raw(QStringLiteral("SELECT p.proname FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace "
                                    "WHERE n.nspname = current_schema() AND has_function_privilege('clerk', p.oid, 'EXECUTE')"))
                     .isEmpty());

    // Grants users must never have, on tables and on columns.
    const QStringList grants = raw(QStringLiteral(
        "SELECT c.relname || ' ' || a.privilege_type || ' ' || a.grantee::regrole::text FROM pg_class c "
        "CROSS JOIN LATERAL aclexplode(c.relacl) a %1 AND a.privilege_type IN ('TRUNCATE', 'REFERENCES', 'TRIGGER') "
        "AND a.grantee <> (SELECT oid FROM pg_roles WHERE rolname = '%2') "
        "UNION ALL SELECT c.relname || '.' || t.attname || ' ' || a.privilege_type FROM pg_attribute t "
        "JOIN pg_class c ON c.oid = t.attrelid CROSS JOIN LATERAL aclexplode(t.attacl) a %1 "
        "AND a.privilege_type IN ('REFERENCES') AND a.grantee <> (SELECT oid FROM pg_roles WHERE rolname = '%2') ORDER BY 1")
                                       .arg(inSchema, owner));
    EXPECT_EQ(grants.join(QLatin1Char(',')).toStdString(), "") << "TRUNCATE, REFERENCES or TRIGGER for users";

    // Functions users may run with more than their own rights (SECURITY
    // DEFINER; trigger functions aside, which only their triggers run), and
    // the row tests: each is the owner's and listed here with what it is for,
    // or a row test (STABLE, of the row tests' role).
    struct Decided {
        const char* name;   // a regular expression of the function's name
        const char* reason;
    };
    const Decided decided[] = {
        {"qel_uid", "the session's suite user, which policies read"},
        {"qel_mark_session", "the session mark of the user's own row, capped"},
        {"qel_new_[a-z]+", "the shared part of a new document of a kind the user may add"},
        {"qel_folder_(create|delete|sortno|adopt)", "navigator folders under the user's folder rights"},
        {"qel_merge_references", "the references of a merged record of a register the user may change and delete"},
        {"qel_(manage_login|grant|policy|row_test|login_map|define_table|define_index|fix_counters)",
         "an administrator's owner work: refuses everybody else"},
        {"qel_closing_(area|day|dates|document|booking|free)",
         "what the closed periods' triggers ask: closing dates and whether a document lies before them, read only"},
        {"qel_system_work", "the mark of the suite's own work in a transaction: refuses everybody but administrators"},
    };
    const QString filter = rawValue(db, QStringLiteral("SELECT Value FROM QELDBInfo WHERE Name = 'FilterRole'")).toString();
    ASSERT_FALSE(filter.isEmpty());
    const QStringList definers = raw(QStringLiteral(
        "SELECT p.proname || ' ' || pg_get_userbyid(p.proowner) || ' ' || p.provolatile::text FROM pg_proc p "
        "JOIN pg_namespace n ON n.oid = p.pronamespace WHERE n.nspname = current_schema() "
        "AND (p.prosecdef OR p.proname LIKE 'qel\\_rls\\_%') AND p.prorettype <> 'trigger'::regtype "
        "AND (has_function_privilege('%1', p.oid, 'EXECUTE') OR has_function_privilege('clerk', p.oid, 'EXECUTE')) "
        "ORDER BY 1").arg(users));
    QStringList undecided;
    for (const QString& d : definers) {
        const QStringList parts = d.split(QLatin1Char(' '));
        bool ok = false;
        for (const Decided& k : decided)
            ok = ok || (QRegularExpression(QStringLiteral("^(%1)$").arg(QLatin1String(k.name))).match(parts[0]).hasMatch()
                        && parts[1] == owner);
        ok = ok || (QRegularExpression(QStringLiteral("^qel_rls_[0-9a-f]{16}$")).match(parts[0]).hasMatch()
                    && parts[1] == filter && parts[2] == QLatin1String("s"));
        if (!ok)
            undecided << d;
    }
    EXPECT_EQ(undecided.join(QLatin1Char(',')).toStdString(), "") << "functions users run with more than their rights";
    EXPECT_TRUE(definers.join(QLatin1Char(',')).contains(QStringLiteral("qel_rls_"))) << "the clerk's limits are row tests";
    EXPECT_FALSE(definers.join(QLatin1Char(',')).contains(QStringLiteral("qel_role_admin"))) << "the role keeper is the owner's";
    // No login is the owner, and the row tests' role reads and does nothing more.
    EXPECT_EQ(raw(QStringLiteral("SELECT u.rolname FROM pg_auth_members m JOIN pg_roles g ON g.oid = m.roleid "
                                 "JOIN pg_roles u ON u.oid = m.member WHERE g.rolname = '%1' OR (g.rolname = '%2' "
                                 "AND u.rolname <> '%1') OR u.rolname = '%2'").arg(owner, filter))
                  .join(QLatin1Char(','))
                  .toStdString(),
              "");
    EXPECT_EQ(raw(QStringLiteral("SELECT DISTINCT a.privilege_type FROM pg_class c CROSS JOIN LATERAL aclexplode(c.relacl) a "
                                 "%1 AND a.grantee = (SELECT oid FROM pg_roles WHERE rolname = '%2')").arg(inSchema, filter))
                  .join(QLatin1Char(','))
                  .toStdString(),
              "SELECT");
}

// The translator's functions of one expression, as the database has them,
// are put in place of their calls by the planner when an ordinary user's
// login runs a statement: a function the planner cannot inline (a pinned
// search path, a sub-query, a body more volatile than declared) is called
// once per row, which made a Round over 100,000 rows many times slower.
TEST_P(DsRightsDirect, TheTranslatorsFunctionsOfOneExpressionAreInlined)
{
    const char* const calls[] = {
        "qel_round(Price * 10000, 0)",
        "qel_round(Price, SortNo)",
        "qel_round(Quantity, 2)",
        "qel_round(SortNo)",
        "qel_clng(Price)",
        "qel_clng(Quantity)",
        "qel_clng(Price::text)",
        "qel_clng(SortNo > 0)",
        "qel_cstr(Price)",
        "qel_cstr(Quantity)",
        "qel_cstr(SortNo)",
        "qel_cstr(ID::bigint)",
        "qel_cstr(SortNo > 0)",
        "qel_cstr(Price::text)",
        "qel_cstr(TIMESTAMP '2024-01-01' + SortNo * INTERVAL '1 day')",
        "qel_cbool(Price::text)",
        "qel_cdate(Price::text)",
        "qel_intdiv(Quantity, Discount)",
        "qel_mod(Quantity, Discount)",
        "qel_datepart(7, TIMESTAMP '2024-01-01' + SortNo * INTERVAL '1 day')",
        "qel_dateadd(3, Quantity, TIMESTAMP '2024-01-01' + SortNo * INTERVAL '1 day')",
        "qel_datediff(9, TIMESTAMP '2024-01-01', TIMESTAMP '2024-01-01' + SortNo * INTERVAL '1 day')",
        "qel_dateserial(2024, SortNo, 1)",
        "qel_instr(SortNo, Price::text, '5')",
        "qel_replace(Price::text, '5', 'x')",
        "qel_val(Price::text)",
        "qel_isnumeric(Price::text)",
    };
    auto b = direct();
    auto plan = [&](const char* call) {
        QString text;
        for (const auto& r : b->query(QStringLiteral("EXPLAIN VERBOSE SELECT %1 FROM SDOrderRow").arg(QLatin1String(call))).rows)
            text += r.at(0).toString() + QLatin1Char('\n');
        return text;
    };
    for (const char* call : calls) {
        const QString text = plan(call);
        const QString name = QString::fromLatin1(call).section(QLatin1Char('('), 0, 0) + QLatin1Char('(');
        EXPECT_FALSE(text.contains(name)) << call << "\n" << text.toStdString();
        EXPECT_TRUE(text.contains(QLatin1String("Output:"))) << call << "\n" << text.toStdString();
    }
    // A database made before keeps them as functions with a pinned search
    // path, called per row, until an administrator brings it up to date.
    rawExec(db, QStringLiteral("CREATE OR REPLACE FUNCTION qel_round(x numeric, n integer DEFAULT 0) RETURNS numeric "
                               "LANGUAGE sql IMMUTABLE SET search_path = public, pg_temp AS $$ SELECT round(x, n) $$"));
    ASSERT_TRUE(plan(calls[0]).contains(QLatin1String("qel_round(")));
    auto server = QELServ::create();
    server->Connect(db, QStringLiteral("Admin"), QStringLiteral("secret"), false, kind());
    EXPECT_EQ(server->RunProcedure(ds::serverproc::CreateQELDatabase, server->NewParams()).toText(), QStringLiteral("OK"));
    server->Disconnect();
    EXPECT_FALSE(plan(calls[0]).contains(QLatin1String("qel_round("))) << plan(calls[0]).toStdString();
    EXPECT_EQ(rawValue(db, QStringLiteral("SELECT qel_round(2.5) + qel_round(3.5) + qel_round(-0.125, 2)")).toString(),
              QStringLiteral("5.88"));
}

// An administrator the suite added manages this database's logins through
// the role keeper, and nothing beyond: no CREATEROLE of his own, so the
// logins of another company's database on the same server, the server
// logins and new roles are out of his reach past the suite.
TEST_P(DsRightsDirect, AnAdministratorsLoginReachesNoRoleBeyondHisDatabase)
{
    addUser(admin, QStringLiteral("boss"), QStringLiteral("pw"), true);
    const QString other = createDatabase(QStringLiteral("other.qeldb"));
    {
        auto otherAdmin = connect(other, QStringLiteral("Admin"), QStringLiteral("secret"));
        addUser(otherAdmin, QStringLiteral("stranger"), QStringLiteral("pw"));
    }
    EXPECT_FALSE(rawValue(db, QStringLiteral("SELECT rolcreaterole FROM pg_roles WHERE rolname = 'boss'")).toBool());
    auto boss = direct(QStringLiteral("boss"), QStringLiteral("pw"));
    const QString owner = rawValue(db, QStringLiteral("SELECT Value FROM QELDBInfo WHERE Name = 'UserRole'")).toString();
    const QString otherOwner =
        rawValue(other, QStringLiteral("SELECT Value FROM QELDBInfo WHERE Name = 'UserRole'")).toString();
    const QString stranger = rawValue(db, QStringLiteral("SELECT rolpassword FROM pg_authid WHERE rolname = 'stranger'")).toString();
    const char* statements[] = {
        "ALTER ROLE stranger PASSWORD 'taken'",
        "ALTER ROLE stranger CREATEROLE",
        "CREATE ROLE mole LOGIN PASSWORD 'x'",
        "SELECT qel_role_admin('password', 'stranger', 'taken')",
        "SELECT qel_role_admin('password', 'admin', 'taken')",
        "SELECT qel_role_admin('grant', 'boss', 'pg_read_server_files')",
        "SELECT qel_role_admin('drop', 'stranger', NULL)",
    };
    for (const char* sql : statements)
        EXPECT_EQ(errorOf([&] { boss->exec(QLatin1String(sql)); }), dserr::PermissionDenied) << sql;
    EXPECT_EQ(errorOf([&] { boss->exec(QStringLiteral("GRANT %1 TO boss").arg(boss->escapeIdentifier(otherOwner))); }),
              dserr::PermissionDenied);
    EXPECT_EQ(rawValue(db, QStringLiteral("SELECT rolpassword FROM pg_authid WHERE rolname = 'stranger'")).toString(), stranger);
    EXPECT_EQ(rawValue(db, QStringLiteral("SELECT COUNT(*) FROM pg_roles WHERE rolname = 'mole'")).toInt(), 0);
    // An ordinary user's login may not call the keeper at all.
    EXPECT_EQ(errorOf([&] { direct()->exec(QStringLiteral("SELECT qel_role_admin('create', 'mole', NULL)")); }),
              dserr::PermissionDenied);
    // Through the suite he still adds, changes and removes this database's users.
    auto server = connect(db, QStringLiteral("boss"), QStringLiteral("pw"));
    addUser(server, QStringLiteral("newcomer"), QStringLiteral("one"));
    auto users = std::dynamic_pointer_cast<QELUserAdmin>(server->Connection()->Functions());
    users->SetPassword(QStringLiteral("newcomer"), QStringLiteral("two"));
    EXPECT_NO_THROW(connect(db, QStringLiteral("newcomer"), QStringLiteral("two")));
    users->DeleteUser(QStringLiteral("newcomer"));
    EXPECT_EQ(rawValue(db, QStringLiteral("SELECT COUNT(*) FROM pg_roles WHERE rolname = 'newcomer'")).toInt(), 0);
    (void)owner;
}
