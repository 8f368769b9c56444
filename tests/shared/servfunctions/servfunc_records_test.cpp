// Record maintenance: merging records with all their references in one
// transaction, balances added day by day, refusals, unique codes, record
// codes, category groups, the order of rows and statements in a transaction.
#include "shared/servfunctions/servfunctions_records.h"

#include "client/data/servfunc_fixture.h"

#include "components/dataserver/access/users.h"
#include "components/dataserver/core/record_merge.h"

#include <gtest/gtest.h>

namespace {

using namespace qel;
using sftest::cy;
using sftest::day;
namespace sf = qel::QELServFunctions;

// Gives the tests a merge through sf::AggregateRecord and a plain look at single columns. Results
// are read back with SQL and not through the cache that did the merge, so they show what the
// database really holds.
class ServFuncRecords : public sftest::ServFuncTest {
protected:
    // The refusals are compared word for word, so the language is set before each test. This
    // touches the connection of connect() only; a session opened with logon() needs its own
    // setting.
    void prepare() override
    {
        connect()->SetProp(ds::connprop::Language, Variant(lang::English));
    }
    // Merges source into target through a cache of the table; ErrText.
    bool merge(const QString& table, int32_t source, int32_t target, bool remove, QString* errText = nullptr,
               const DataGlobalsPtr& session = {})
    {
        // Without a session the merge runs as the administrator, so only tests about rights have
        // to pass one.
        const DataGlobalsPtr s = session ? session : m_admin;
        // The cache is opened over the whole table and is not moved to the source; AggregateRecord
        // gets the source as an ID.
        const ObjectPtr cache = s->Server()->OpenRecords(table, QStringLiteral("ID"), QString(), QString(), 2);
        const ObjectPtr p = params();
        sftest::setItems(p, {{"TargetID", Variant(target)}, {"Delete", Variant(remove)}});
        const bool ok = sf::AggregateRecord(cache, source, p);
        // The parameters work both ways: TargetID and Delete go in, and ErrText comes back in the
        // same object. It is read after a success as well, so a test can check that no text was
        // left in it.
        if (errText)
            *errText = p->call(QStringLiteral("Item"), {Variant(QStringLiteral("ErrText"))}).toText();
        return ok;
    }
    // Returns text whatever the type of the column, which is why the tests compare with
    // QString::number of an ID.
    QString column(const QString& table, const QString& col, int32_t id)
    {
        return rawText(QStringLiteral("SELECT %1 FROM %2 WHERE ID = %3").arg(col, table).arg(id));
    }
};

// Places the source in every kind of reference the merge has to follow: child records, another
// record of the same table, a document and the values of options.
TEST_P(ServFuncRecords, MergingCompaniesMovesEveryReference)
{
    const int32_t source = insert(QStringLiteral("GRCompany"), {{"Code", Variant(QStringLiteral("OLD"))}});
    const int32_t target = insert(QStringLiteral("GRCompany"), {{"Code", Variant(QStringLiteral("NEW"))}});
    const int32_t person = insert(QStringLiteral("GRCompContPerson"), {{"IDGRCompany", Variant(source)}, {"SurName", Variant(QStringLiteral("Tamm"))}});
    const int32_t account = insert(QStringLiteral("GRBankAccount"), {{"IDGRCompany", Variant(source)}});
    // This company refers to the source from the table that is being merged, so the merge has to
    // change rows of GRCompany itself and not just other tables.
    const int32_t settled = insert(QStringLiteral("GRCompany"), {{"Code", Variant(QStringLiteral("S"))}, {"IDSettlCompany", Variant(source)}});
    // Inserted as an SDInvoice but checked below in GDocument under the same ID, where the partner
    // of the document is kept.
    const int32_t invoice = insert(QStringLiteral("SDInvoice"), {{"IDPartner", Variant(source)}, {"DocDate", day(2024, 1, 5)}});
    // Its partner is the company S, not the source. It proves that only references to the source
    // move.
    const int32_t untouched = insert(QStringLiteral("SDInvoice"), {{"IDPartner", Variant(settled)}});
    // A user option that holds a company, for a user and database-wide.
    insert(QStringLiteral("QELOptionList"), {{"Category", Variant(QStringLiteral("Sales"))}, {"Name", Variant(QStringLiteral("Customer"))},
                                             {"TableName", Variant(QStringLiteral("GRCompany"))}, {"Type", Variant(QStringLiteral("ID"))}});
    // The value is the ID as text in a general column. What ties it to companies is the
    // QELOptionList row with the same Category and Name, which names the table GRCompany.
    insert(QStringLiteral("QELUserOption"), {{"IDQELUser", Variant(connect()->UserID())}, {"Category", Variant(QStringLiteral("Sales"))},
                                             {"Name", Variant(QStringLiteral("Customer"))}, {"OptValue", Variant(QString::number(source))}});
    option(QStringLiteral("Sales"), QStringLiteral("Customer"), Variant(QString::number(source)));
    // Deletions of companies are audited.
    insert(QStringLiteral("QELUrights"), {{"Category", Variant(QStringLiteral("REGISTER"))}, {"ObjectName", Variant(QStringLiteral("GRCompany"))},
                                          {"Auditing", Variant(16)}});
    // The Auditing row was written straight into the table, so the connection is told to drop what
    // it knew of auditing before the merge is to be logged.
    connect()->RunFunction(ds::connfunc::ResetAuditInfo, {});

    QString err;
    // An ASSERT, because none of the checks after it means anything if the merge was refused; the
    // text of the refusal is printed with it.
    ASSERT_TRUE(merge(QStringLiteral("GRCompany"), source, target, true, &err)) << err.toStdString();
    EXPECT_EQ(err, QString());
    const QString t = QString::number(target);
    EXPECT_EQ(column(QStringLiteral("GRCompContPerson"), QStringLiteral("IDGRCompany"), person), t);
    EXPECT_EQ(column(QStringLiteral("GRBankAccount"), QStringLiteral("IDGRCompany"), account), t);
    EXPECT_EQ(column(QStringLiteral("GRCompany"), QStringLiteral("IDSettlCompany"), settled), t);
    EXPECT_EQ(column(QStringLiteral("GDocument"), QStringLiteral("IDPartner"), invoice), t);
    // The invoice of S stays with S, although S itself was changed when its IDSettlCompany moved
    // to the target.
    EXPECT_EQ(column(QStringLiteral("GDocument"), QStringLiteral("IDPartner"), untouched), QString::number(settled));
    EXPECT_EQ(rawText(QStringLiteral("SELECT OptValue FROM QELUserOption WHERE Name = 'Customer'")), t);
    EXPECT_EQ(rawText(QStringLiteral("SELECT OptValue FROM QELOption WHERE Name = 'Customer'")), t);
    EXPECT_EQ(rawText(QStringLiteral("SELECT COUNT(*) FROM GRCompany WHERE ID = %1").arg(source)), QStringLiteral("0"));
    // The log row is filed under the ID of the source, which no longer exists, and names the
    // target by its Code.
    EXPECT_EQ(rawText(QStringLiteral("SELECT Description FROM QELLog WHERE QELType = 'GRCompany' AND RecID = %1").arg(source)),
              QStringLiteral("GRCompany Aggregated/Deleted (into: NEW)"));

    // Merging a record into itself changes nothing and succeeds.
    EXPECT_TRUE(merge(QStringLiteral("GRCompany"), target, target, true));
    // Delete was true in that call, so without the special case for equal IDs the only copy of the
    // record would be gone.
    EXPECT_EQ(rawText(QStringLiteral("SELECT COUNT(*) FROM GRCompany WHERE ID = %1").arg(target)), QStringLiteral("1"));
    // Without Delete the source stays, emptied of its references.
    const int32_t third = insert(QStringLiteral("GRCompany"), {{"Code", Variant(QStringLiteral("THIRD"))}});
    // The roles change here: the target of the first merge becomes the source, with all the
    // references it has just taken over.
    EXPECT_TRUE(merge(QStringLiteral("GRCompany"), target, third, false));
    EXPECT_EQ(column(QStringLiteral("GDocument"), QStringLiteral("IDPartner"), invoice), QString::number(third));
    EXPECT_EQ(rawText(QStringLiteral("SELECT COUNT(*) FROM GRCompany WHERE ID = %1").arg(target)), QStringLiteral("1"));
}

// Each refusal must give its own reason and leave the records and their references alone. The
// table below covers units, quantity types, category groups, a missing target and a missing
// source.
TEST_P(ServFuncRecords, RefusalsSayWhyAndChangeNothing)
{
    const int32_t kg = insert(QStringLiteral("GRUnit"), {{"Code", Variant(QStringLiteral("kg"))}});
    const int32_t pcs = insert(QStringLiteral("GRUnit"), {{"Code", Variant(QStringLiteral("pcs"))}});
    const int32_t a = insert(QStringLiteral("GRArticle"), {{"Code", Variant(QStringLiteral("A"))}, {"IDGRUnit", Variant(kg)}});
    const int32_t b = insert(QStringLiteral("GRArticle"), {{"Code", Variant(QStringLiteral("B"))}, {"IDGRUnit", Variant(pcs)}});
    // Has the same unit as the first article and differs in QuantityType only, so the second case
    // cannot be refused for the unit.
    const int32_t c = insert(QStringLiteral("GRArticle"), {{"Code", Variant(QStringLiteral("C"))}, {"IDGRUnit", Variant(kg)},
                                                           {"QuantityType", Variant(QStringLiteral("W"))}});
    // A reference to the source of the failed merges; it is looked at after all of them to see
    // that nothing moved.
    const int32_t row = insert(QStringLiteral("SDInvoiceRow"), {{"IDGRArticle", Variant(a)}});
    const int32_t red = insert(QStringLiteral("GRArticleCat"), {{"Code", Variant(QStringLiteral("RED"))}, {"Category", Variant(QStringLiteral("Colour"))}});
    const int32_t big = insert(QStringLiteral("GRArticleCat"), {{"Code", Variant(QStringLiteral("BIG"))}, {"Category", Variant(QStringLiteral("Size"))}});

    struct Case {
        const char* table;
        int32_t source, target;
        const char* reason;
    };
    // The sum of the three IDs plus 100 is higher than each of them, so no such article exists and
    // the target is not found. A source of 0 is refused before any reason is worked out: the
    // sentence ends without the dash and what follows it.
    const Case cases[] = {
        {"GRArticle", a, b, "The records cannot be merged - the articles have different units"},
        {"GRArticle", a, c, "The records cannot be merged - the articles have different quantity types"},
        {"GRArticleCat", red, big, "The records cannot be merged - the categories belong to different groups"},
        {"GRArticle", a, a + b + c + 100, "The records cannot be merged - the record was not found"},
        {"GRArticle", 0, b, "The records cannot be merged"},
    };
    // All cases ask for the source to be deleted, so a refusal that came too late would show in
    // the count of articles after the loop.
    for (const Case& k : cases) {
        QString err;
        EXPECT_FALSE(merge(QLatin1String(k.table), k.source, k.target, true, &err));
        EXPECT_EQ(err, QLatin1String(k.reason));
    }
    EXPECT_EQ(column(QStringLiteral("SDInvoiceRow"), QStringLiteral("IDGRArticle"), row), QString::number(a));
    EXPECT_EQ(rawText(QStringLiteral("SELECT COUNT(*) FROM GRArticle")), QStringLiteral("3"));

    // In the user's language.
    connect()->SetProp(ds::connprop::Language, Variant(lang::Finnish));
    // The same pair as in the first case, so only the language differs. Both the opening sentence
    // and the reason have to be translated.
    QString err;
    EXPECT_FALSE(merge(QStringLiteral("GRArticle"), a, b, true, &err));
    EXPECT_EQ(err, QStringLiteral("Tietueita ei voi yhdistää - nimikkeillä on eri yksiköt"));
}

// Makes a merge break down after it has already changed something, unlike the refusals above,
// which come before the first change.
TEST_P(ServFuncRecords, AFailedMergeLeavesBothRecordsAsTheyWere)
{
    // A clerk may change and delete articles and kits but only read the
    // stock balances: the source's kit goes first, then its balances cannot
    // be added to the target's, and the merge is rolled back whole.
    auto users = std::dynamic_pointer_cast<ds::QELUserAdmin>(connect()->Functions());
    const int32_t clerk = users->AddUser(QStringLiteral("clerk"), QStringLiteral("pw"), 0, false);
    struct Right {
        const char* category;
        const char* object;
        int granted;
        int denied;
    };
    // The rights are sums of bits: 14 is read, change and add, and 18 is read and delete, as the
    // tests further down use them, so 30 is all four. For DBalanceStore 2 is granted and 28 = 30 -
    // 2 is denied, which leaves reading and takes away the rest of what the XTABLES row gives.
    for (const Right& r : {Right{"REGISTER", "", 30, 0}, Right{"XTABLES", "", 30, 0}, Right{"XTABLES", "DBalanceStore", 2, 28}})
        insert(QStringLiteral("QELUrights"), {{"IDQELUser", Variant(clerk)}, {"Category", Variant(QLatin1String(r.category))},
                                              {"ObjectName", Variant(QLatin1String(r.object))}, {"Granted", Variant(r.granted)},
                                              {"Denied", Variant(r.denied)}});
    const int32_t source = insert(QStringLiteral("GRArticle"), {{"Code", Variant(QStringLiteral("OLD"))}});
    const int32_t target = insert(QStringLiteral("GRArticle"), {{"Code", Variant(QStringLiteral("NEW"))}});
    // The part of the source that the merge removes early, and so the one that shows whether the
    // rollback really brings deleted rows back.
    const int32_t kit = insert(QStringLiteral("GRArtCompletion"), {{"IDGRArticle", Variant(source)}});
    const int32_t row = insert(QStringLiteral("SDInvoiceRow"), {{"IDGRArticle", Variant(source)}});
    // The row that stops the merge: moving it to the target needs the right to change
    // DBalanceStore, which the clerk lacks.
    const int32_t balance = insert(QStringLiteral("DBalanceStore"), {{"IDGRArticle", Variant(source)}, {"DocDate", day(2024, 1, 10)},
                                                                      {"DebitQFlow", Variant(5.0)}});

    QString err;
    // The clerk logs on only after his rights and the records are in place, and his session is
    // what the merge is given.
    const DataGlobalsPtr session = logon(m_db, QStringLiteral("clerk"), QStringLiteral("pw"));
    session->QELConnect()->SetProp(ds::connprop::Language, Variant(lang::English));
    EXPECT_FALSE(merge(QStringLiteral("GRArticle"), source, target, true, &err, session));
    // Only the beginning is compared. What follows the dash depends on the statement that failed,
    // and the test leaves it open.
    EXPECT_TRUE(err.startsWith(QLatin1String("The records cannot be merged - "))) << err.toStdString();
    const QString s = QString::number(source);
    // The kit was deleted before the failure, so finding it here with its old article proves the
    // rollback and not just an early stop.
    EXPECT_EQ(column(QStringLiteral("GRArtCompletion"), QStringLiteral("IDGRArticle"), kit), s);
    EXPECT_EQ(column(QStringLiteral("SDInvoiceRow"), QStringLiteral("IDGRArticle"), row), s);
    EXPECT_EQ(column(QStringLiteral("DBalanceStore"), QStringLiteral("IDGRArticle"), balance), s);
    EXPECT_EQ(rawText(QStringLiteral("SELECT COUNT(*) FROM GRArticle WHERE ID IN (%1, %2)").arg(source).arg(target)), QStringLiteral("2"));
}

// The record cache's "AggregateRecords": the sources of "ID" (1..n) merged
// into TargetID in one transaction, through the merge the program installs.
class ServerAggregation : public ServFuncRecords {
protected:
    // The base class sets the language first. The merge then has to be installed by
    // registerServerMethods(), since the cache's method works through it and one of the tests
    // takes it out.
    void prepare() override
    {
        ServFuncRecords::prepare();
        sf::registerServerMethods();
    }
    // Merges the IDs (the target may be among them) through a cache of the
    // table opened by the session; the answer, with ErrText.
    bool aggregate(const QString& table, const std::vector<int32_t>& ids, int32_t target, QString* errText = nullptr,
                   const DataGlobalsPtr& session = {})
    {
        const DataGlobalsPtr s = session ? session : m_admin;
        // CallMethod is called on the concrete cache class, so the object is cast from what
        // OpenRecords returns.
        const auto cache = std::dynamic_pointer_cast<ds::QELObjCache>(
            s->Server()->OpenRecords(table, QStringLiteral("ID"), QString(), QString(), 2));
        const ds::ParamsPtr p = s->Server()->NewParams();
        // The sources are items of the one parameter ID with the keys 1, 2, 3 and so on as text.
        // The loop counts from 0, hence the i + 1.
        for (std::size_t i = 0; i < ids.size(); ++i)
            p->setItem(QStringLiteral("ID"), QString::number(i + 1), Variant(ids[i]));
        p->setItem(QStringLiteral("TargetID"), Variant(target));
        // Always set here, so a success in these tests means that the sources are gone as well.
        p->setItem(QStringLiteral("Delete"), Variant(true));
        // The method answers with a Variant; isTrue turns it into the bool that the tests check,
        // while the reason of a refusal comes back in ErrText.
        const bool ok = cache->CallMethod(QStringLiteral("AggregateRecords"), p, Variant()).isTrue();
        if (errText)
            *errText = p->Item(QStringLiteral("ErrText")).toText();
        return ok;
    }
    // A user with the rights bits on the registers, and every right but printing on documents.
    DataGlobalsPtr userWith(const QString& name, int32_t registers)
    {
        auto users = std::dynamic_pointer_cast<ds::QELUserAdmin>(connect()->Functions());
        const int32_t id = users->AddUser(name, QStringLiteral("pw"), 0, false);
        // This is the only row that differs between the users made here: the argument decides what
        // they may do with companies and other registers.
        insert(QStringLiteral("QELUrights"), {{"IDQELUser", Variant(id)}, {"Category", Variant(QStringLiteral("REGISTER"))},
                                              {"ObjectName", Variant(QString())}, {"Granted", Variant(registers)}});
        // These rights stay the same for each user, so a refusal in a test that uses this helper
        // comes from the register rights alone.
        for (const char* category : {"DOCUMENT", "XTABLES"})
            insert(QStringLiteral("QELUrights"), {{"IDQELUser", Variant(id)}, {"Category", Variant(QLatin1String(category))},
                                                  {"ObjectName", Variant(QString())}, {"Granted", Variant(30)}});
        const DataGlobalsPtr session = logon(m_db, name, QStringLiteral("pw"));
        // Each session has its own language, so the setting made in prepare() does not reach this
        // one.
        session->QELConnect()->SetProp(ds::connprop::Language, Variant(lang::English));
        return session;
    }
    // Gives the count as text, as rawText does; comparisons need a string such as "0" and not a
    // number.
    QString count(const QString& table, const QString& where)
    {
        return rawText(QStringLiteral("SELECT COUNT(*) FROM ") + table + QStringLiteral(" WHERE ") + where);
    }
};

// Two sources go into one target with a single call. A third company with its own invoice stands
// by to show that nothing else moves.
TEST_P(ServerAggregation, TwoCompaniesMergedWithTheirDocumentsMoved)
{
    const int32_t first = insert(QStringLiteral("GRCompany"), {{"Code", Variant(QStringLiteral("A1"))}});
    const int32_t second = insert(QStringLiteral("GRCompany"), {{"Code", Variant(QStringLiteral("A2"))}});
    const int32_t target = insert(QStringLiteral("GRCompany"), {{"Code", Variant(QStringLiteral("T"))}});
    const int32_t other = insert(QStringLiteral("GRCompany"), {{"Code", Variant(QStringLiteral("O"))}});
    const int32_t inv1 = insert(QStringLiteral("SDInvoice"), {{"IDPartner", Variant(first)}, {"DocDate", day(2024, 2, 1)}});
    const int32_t inv2 = insert(QStringLiteral("SDInvoice"), {{"IDPartner", Variant(second)}, {"DocDate", day(2024, 2, 2)}});
    const int32_t inv3 = insert(QStringLiteral("SDInvoice"), {{"IDPartner", Variant(other)}, {"DocDate", day(2024, 2, 3)}});

    // The target among the IDs is left out.
    QString err;
    // The target stands in the middle of the list, so leaving it out may not end the loop: the
    // company after it has to be merged too.
    ASSERT_TRUE(aggregate(QStringLiteral("GRCompany"), {first, target, second}, target, &err)) << err.toStdString();
    EXPECT_EQ(err, QString());
    EXPECT_EQ(count(QStringLiteral("GRCompany"), QStringLiteral("ID IN (%1, %2)").arg(first).arg(second)), QStringLiteral("0"));
    // Had the target been treated as one of the sources, it would have been deleted with them and
    // this count would be 1.
    EXPECT_EQ(count(QStringLiteral("GRCompany"), QStringLiteral("ID IN (%1, %2)").arg(target).arg(other)), QStringLiteral("2"));
    const QString t = QString::number(target);
    EXPECT_EQ(column(QStringLiteral("GDocument"), QStringLiteral("IDPartner"), inv1), t);
    EXPECT_EQ(column(QStringLiteral("GDocument"), QStringLiteral("IDPartner"), inv2), t);
    EXPECT_EQ(column(QStringLiteral("GDocument"), QStringLiteral("IDPartner"), inv3), QString::number(other));
}

// Removes one needed right at a time. Both refusals name the table and the missing right, and both
// must come before any reference has moved.
TEST_P(ServerAggregation, AUserWithoutTheDeleteOrTheChangeRightIsRefused)
{
    const int32_t source = insert(QStringLiteral("GRCompany"), {{"Code", Variant(QStringLiteral("S"))}});
    const int32_t target = insert(QStringLiteral("GRCompany"), {{"Code", Variant(QStringLiteral("T"))}});
    const int32_t invoice = insert(QStringLiteral("SDInvoice"), {{"IDPartner", Variant(source)}});
    // Read, change and add, no delete.
    const DataGlobalsPtr clerk = userWith(QStringLiteral("clerk"), 14);
    QString err;
    EXPECT_FALSE(aggregate(QStringLiteral("GRCompany"), {source}, target, &err, clerk));
    EXPECT_EQ(err, QStringLiteral("The records cannot be merged - you may not delete records of GRCompany."));
    // He may change documents, so the invoice could have been moved; that it was not shows that
    // the missing delete right is noticed first.
    EXPECT_EQ(column(QStringLiteral("GDocument"), QStringLiteral("IDPartner"), invoice), QString::number(source));
    EXPECT_EQ(count(QStringLiteral("GRCompany"), QStringLiteral("ID = %1").arg(source)), QStringLiteral("1"));

    // In the user's language.
    clerk->QELConnect()->SetProp(ds::connprop::Language, Variant(lang::Estonian));
    // The same session as before with only its language changed, so the text is chosen at the
    // moment of the call and not when the user logs on.
    EXPECT_FALSE(aggregate(QStringLiteral("GRCompany"), {source}, target, &err, clerk));
    EXPECT_EQ(err, QStringLiteral("Kirjeid ei saa ühendada - teil ei ole õigust kustutada tabeli GRCompany kirjeid."));

    // Read and delete, no change: the references could not move.
    const DataGlobalsPtr remover = userWith(QStringLiteral("remover"), 18);
    EXPECT_FALSE(aggregate(QStringLiteral("GRCompany"), {source}, target, &err, remover));
    EXPECT_EQ(err, QStringLiteral("The records cannot be merged - you may not change records of GRCompany."));
    EXPECT_EQ(column(QStringLiteral("GDocument"), QStringLiteral("IDPartner"), invoice), QString::number(source));
    EXPECT_EQ(count(QStringLiteral("GRCompany"), QStringLiteral("ID = %1").arg(source)), QStringLiteral("1"));
}

// A user who may change and delete companies, and nothing of documents or
// of other users' options, merges them: the server moves what refers to
// them beyond his rights and writes the merge to the audit log.
TEST_P(ServerAggregation, AnOrdinaryUserWithTheRegistersRightsMergesThroughTheServer)
{
    // The user is made by hand and not with userWith(), because that would also give him rights on
    // DOCUMENT and XTABLES, and this test needs him to have none.
    auto users = std::dynamic_pointer_cast<ds::QELUserAdmin>(connect()->Functions());
    const int32_t clerk = users->AddUser(QStringLiteral("clerk"), QStringLiteral("pw"), 0, false);
    insert(QStringLiteral("QELUrights"), {{"IDQELUser", Variant(clerk)}, {"Category", Variant(QStringLiteral("REGISTER"))},
                                          {"ObjectName", Variant(QString())}, {"Granted", Variant(30)}});
    const int32_t source = insert(QStringLiteral("GRCompany"), {{"Code", Variant(QStringLiteral("OLD"))}});
    const int32_t target = insert(QStringLiteral("GRCompany"), {{"Code", Variant(QStringLiteral("NEW"))}});
    const int32_t person = insert(QStringLiteral("GRCompContPerson"), {{"IDGRCompany", Variant(source)}});
    const int32_t invoice = insert(QStringLiteral("SDInvoice"), {{"IDPartner", Variant(source)}, {"DocDate", day(2024, 3, 1)}});
    insert(QStringLiteral("QELOptionList"), {{"Category", Variant(QStringLiteral("Sales"))}, {"Name", Variant(QStringLiteral("Customer"))},
                                             {"TableName", Variant(QStringLiteral("GRCompany"))}, {"Type", Variant(QStringLiteral("ID"))}});
    // The option belongs to the administrator, whose ID connect() gives, and not to the clerk who
    // does the merge.
    insert(QStringLiteral("QELUserOption"), {{"IDQELUser", Variant(connect()->UserID())}, {"Category", Variant(QStringLiteral("Sales"))},
                                             {"Name", Variant(QStringLiteral("Customer"))}, {"OptValue", Variant(QString::number(source))}});

    const DataGlobalsPtr session = logon(m_db, QStringLiteral("clerk"), QStringLiteral("pw"));
    session->QELConnect()->SetProp(ds::connprop::Language, Variant(lang::English));
    QString err;
    // In contrast to AFailedMergeLeavesBothRecordsAsTheyWere, which calls sf::AggregateRecord in
    // the user's own session, the same kind of clerk succeeds here because the cache's method does
    // the moving for him.
    ASSERT_TRUE(aggregate(QStringLiteral("GRCompany"), {source}, target, &err, session)) << err.toStdString();
    const QString t = QString::number(target);
    EXPECT_EQ(column(QStringLiteral("GRCompContPerson"), QStringLiteral("IDGRCompany"), person), t);
    EXPECT_EQ(column(QStringLiteral("GDocument"), QStringLiteral("IDPartner"), invoice), t);
    // The partner is read through SDInvoice as well as GDocument, since the clerk had rights on
    // neither and both must show the new company.
    EXPECT_EQ(column(QStringLiteral("SDInvoice"), QStringLiteral("IDPartner"), invoice), t);
    EXPECT_EQ(rawText(QStringLiteral("SELECT OptValue FROM QELUserOption WHERE Name = 'Customer'")), t);
    EXPECT_EQ(count(QStringLiteral("GRCompany"), QStringLiteral("ID = %1").arg(source)), QStringLiteral("0"));
    // The row is looked up by the clerk's ID: the work is done beyond his rights but logged in his
    // name. No Auditing row was added in this test, and the entry is expected all the same.
    EXPECT_EQ(rawText(QStringLiteral("SELECT Description FROM QELLog WHERE QELType = 'GRCompany' AND RecID = %1 AND IDQELUser = %2")
                          .arg(source)
                          .arg(clerk)),
              QStringLiteral("GRCompany Aggregated/Deleted (into: NEW)"));
    // His own rights on the documents are as they were: he may not change one himself.
    EXPECT_ANY_THROW(session->QELConnect()->Execute(
        QStringLiteral("UPDATE SDInvoice SET IDPartner = %1 WHERE ID = %2").arg(source).arg(invoice), 0));
}

// The list of sources is one unit of work: if a later one is refused, those merged before it come
// back.
TEST_P(ServerAggregation, AFailureOfOneRecordRollsBackTheOthers)
{
    const QString unit = QStringLiteral("GRUnit");
    const int32_t kg = insert(unit, {{"Code", Variant(QStringLiteral("kg"))}});
    const int32_t pcs = insert(unit, {{"Code", Variant(QStringLiteral("pcs"))}});
    const int32_t fits = insert(QStringLiteral("GRArticle"), {{"Code", Variant(QStringLiteral("FITS"))}, {"IDGRUnit", Variant(kg)}});
    const int32_t odd = insert(QStringLiteral("GRArticle"), {{"Code", Variant(QStringLiteral("ODD"))}, {"IDGRUnit", Variant(pcs)}});
    const int32_t target = insert(QStringLiteral("GRArticle"), {{"Code", Variant(QStringLiteral("T"))}, {"IDGRUnit", Variant(kg)}});
    // Hangs on the source that can be merged, so it would have been moved by the time the second
    // source is refused.
    const int32_t row = insert(QStringLiteral("SDInvoiceRow"), {{"IDGRArticle", Variant(fits)}});

    // The first merges, the second has another unit: neither is merged.
    QString err;
    // The order of the list matters for the test. With the odd article first, the call would fail
    // before anything had changed and the rollback would not be tried.
    EXPECT_FALSE(aggregate(QStringLiteral("GRArticle"), {fits, odd}, target, &err));
    EXPECT_EQ(err, QStringLiteral("The records cannot be merged - the articles have different units"));
    EXPECT_EQ(column(QStringLiteral("SDInvoiceRow"), QStringLiteral("IDGRArticle"), row), QString::number(fits));
    // All three articles are counted, which shows that the deletion of the first source was undone
    // along with the move of its row.
    EXPECT_EQ(count(QStringLiteral("GRArticle"), QStringLiteral("ID IN (%1, %2, %3)").arg(fits).arg(odd).arg(target)),
              QStringLiteral("3"));
    // The same call without the odd one goes through.
    EXPECT_TRUE(aggregate(QStringLiteral("GRArticle"), {fits}, target, &err)) << err.toStdString();
    // With the same records and only the odd one left out the row does move, so the refusal above
    // was due to that article and nothing else.
    EXPECT_EQ(column(QStringLiteral("SDInvoiceRow"), QStringLiteral("IDGRArticle"), row), QString::number(target));
}

// Two refusals that have nothing to do with the user's rights: a record that belongs to the
// system, and a program in which no merge is installed.
TEST_P(ServerAggregation, TheSuitesOwnRecordsAndAProgramWithoutTheMergeAreRefused)
{
    // The two sources differ in QELIndex: the first bears the system's own name QELSalesInvoice,
    // which the refusal repeats, the second one chosen by a user.
    const int32_t own = insert(QStringLiteral("GRDocType"), {{"Code", Variant(QStringLiteral("SYS"))}, {"QELIndex", Variant(QStringLiteral("QELSalesInvoice"))}});
    const int32_t users = insert(QStringLiteral("GRDocType"), {{"Code", Variant(QStringLiteral("MINE"))}, {"QELIndex", Variant(QStringLiteral("MyIndex"))}});
    const int32_t target = insert(QStringLiteral("GRDocType"), {{"Code", Variant(QStringLiteral("T"))}});
    QString err;
    EXPECT_FALSE(aggregate(QStringLiteral("GRDocType"), {users, own}, target, &err));
    EXPECT_EQ(err, QStringLiteral("The records cannot be merged - QELSalesInvoice is a system record."));
    // The ordinary record comes first in the list and would be accepted alone, as the end of the
    // test shows. It must still be there after the system record was refused.
    EXPECT_EQ(count(QStringLiteral("GRDocType"), QStringLiteral("ID IN (%1, %2)").arg(own).arg(users)), QStringLiteral("2"));

    // Takes out the installed merge, which is not tied to a session or to this test. The checks up
    // to the next registerServerMethods() are EXPECTs, because an ASSERT that failed there would
    // leave the test with the merge still missing.
    ds::setRecordMerge({});
    EXPECT_FALSE(aggregate(QStringLiteral("GRDocType"), {users}, target, &err));
    EXPECT_EQ(err, QStringLiteral("The records cannot be merged - merging is not available in this program."));
    sf::registerServerMethods();
    EXPECT_TRUE(aggregate(QStringLiteral("GRDocType"), {users}, target, &err)) << err.toStdString();
    EXPECT_EQ(count(QStringLiteral("GRDocType"), QStringLiteral("ID = %1").arg(users)), QStringLiteral("0"));
}

// The class is a suite of its own: it inherits the helpers of ServFuncRecords but not its tests,
// so this line does not run those a second time.
QEL_SERVFUNC_BACKENDS(ServerAggregation);

// Balances cannot simply be given a new store or article, as the target may already have a row for
// that article, store and day. Such rows have to be added together, and the others moved.
TEST_P(ServFuncRecords, MergingStoresAndArticlesAddsBalancesDayByDay)
{
    const int32_t s1 = insert(QStringLiteral("DRStore"), {{"Code", Variant(QStringLiteral("S1"))}});
    const int32_t s2 = insert(QStringLiteral("DRStore"), {{"Code", Variant(QStringLiteral("S2"))}});
    const int32_t a = insert(QStringLiteral("GRArticle"), {{"Code", Variant(QStringLiteral("A"))}});
    const int32_t b = insert(QStringLiteral("GRArticle"), {{"Code", Variant(QStringLiteral("B"))}});
    auto balance = [&](int32_t art, int32_t store, const Variant& date, double q, const char* amount) {
        insert(QStringLiteral("DBalanceStore"), {{"IDGRArticle", Variant(art)}, {"IDDRStore", Variant(store)}, {"DocDate", date},
                                                 {"DebitQFlow", Variant(q)}, {"DebitFlowBase", Variant(cy(amount))}});
    };
    // For the first article 10 January exists in both stores and must become one row: 5 + 2 = 7
    // pieces and 50.05 + 20.02 = 70.07. The row of 11 January and that of the second article have
    // no partner in the target store and move as they are.
    balance(a, s1, day(2024, 1, 10), 5, "50.05");
    balance(a, s1, day(2024, 1, 11), 1, "10");
    balance(a, s2, day(2024, 1, 10), 2, "20.02");
    balance(b, s1, day(2024, 1, 10), 4, "4");
    // A movement of 3 pieces without a balance row of its own. It refers to the store by
    // IDReceiverStore, so the merge has to know that column too, and it is the source of the
    // current balance checked further down.
    const int32_t receipt = insert(QStringLiteral("DDStoreDRow"), {{"IDGRArticle", Variant(a)}, {"IDReceiverStore", Variant(s1)},
                                                                   {"DocDate", day(2024, 1, 12)}, {"BaseQuantity", Variant(3.0)}});
    ASSERT_TRUE(merge(QStringLiteral("DRStore"), s1, s2, true));
    // Packs article, quantity and amount into one whole number, so that a single column of text
    // shows the complete row. ROUND before CAST keeps a tiny floating-point remainder from cutting
    // off a cent.
    auto rows = [&](const QString& where) {
        return rawText(QStringLiteral("SELECT IDGRArticle * 100000000 + CAST(ROUND(DebitQFlow * 10000 + DebitFlowBase * 100) AS INTEGER) "
                                      "FROM DBalanceStore WHERE ")
                       + where + QStringLiteral(" ORDER BY IDGRArticle, DocDate"));
    };
    EXPECT_EQ(rawText(QStringLiteral("SELECT COUNT(*) FROM DBalanceStore WHERE IDDRStore = %1").arg(s1)), QStringLiteral("0"));
    // article x 10^8 + quantity x 10^4 + cents: 7 and 70.07, 1 and 10, 4 and 4
    const qint64 ka = qint64(a) * 100000000, kb = qint64(b) * 100000000;
    // 7 x 10000 + 7007 = 77007, then 1 x 10000 + 1000 = 11000 and 4 x 10000 + 400 = 40400. The
    // rows are sorted by article, so the expected order relies on the first article having the
    // lower ID, being inserted first.
    EXPECT_EQ(rows(QStringLiteral("IDDRStore = %1").arg(s2)),
              QStringLiteral("%1,%2,%3").arg(ka + 77007).arg(ka + 11000).arg(kb + 40400));
    EXPECT_EQ(column(QStringLiteral("DDStoreDRow"), QStringLiteral("IDReceiverStore"), receipt), QString::number(s2));
    // The current balance of the target is made again from its rows.
    EXPECT_EQ(rawText(QStringLiteral("SELECT Quantity FROM DCurBalanceStore WHERE IDDRStore = %1 AND IDGRArticle = %2").arg(s2).arg(a)),
              QStringLiteral("3"));

    // Articles: the source's kit definition goes, the rest follows.
    const int32_t kit = insert(QStringLiteral("GRArtCompletion"), {{"IDGRArticle", Variant(b)}});
    // The kit of the article about to be merged contains the very article it is merged into. If
    // the kit moved along, the target would become a part of itself.
    insert(QStringLiteral("GRArtCompletionRow"), {{"IDGRArtCompletion", Variant(kit)}, {"IDGRArticle", Variant(a)}});
    ASSERT_TRUE(merge(QStringLiteral("GRArticle"), b, a, true));
    EXPECT_EQ(rawText(QStringLiteral("SELECT COUNT(*) FROM GRArtCompletion")), QStringLiteral("0"));
    // The kit's rows have to go with it, although this one refers to the target, which stays.
    EXPECT_EQ(rawText(QStringLiteral("SELECT COUNT(*) FROM GRArtCompletionRow")), QStringLiteral("0"));
    // The 7 pieces of the first article, already added up from two stores, and the 4 of the second
    // make 11 on 10 January. The server compares with a date in quotes, the other database with
    // the number of the day.
    EXPECT_EQ(rawText(QStringLiteral("SELECT SUM(DebitQFlow) FROM DBalanceStore WHERE IDGRArticle = %1 AND DocDate = %2")
                          .arg(a)
                          .arg(onServer() ? QStringLiteral("'2024-01-10'") : QString::number(dateSerial(2024, 1, 10)))),
              QStringLiteral("11"));
}

// Both functions work on the current record of a cache: UniqueCodeError looks for another record
// with the same codes, and RecordCode builds the text by which a record is known.
TEST_P(ServFuncRecords, UniqueCodesAndRecordCodes)
{
    // The apostrophe is there on purpose: a code put into a statement without doubling it would
    // break the SQL of the lookup.
    const int32_t a = insert(QStringLiteral("GRCompany"), {{"Code", Variant(QStringLiteral("O'Neil"))}, {"DXCode", Variant(QStringLiteral("DX1"))},
                                                           {"Name", Variant(QStringLiteral("Neil Ltd"))}});
    insert(QStringLiteral("GRCompany"), {{"Code", Variant(QStringLiteral("B"))}, {"DXCode", Variant(QStringLiteral("DX2"))}});
    const ObjectPtr cache = openCache(QStringLiteral("GRCompany"), QStringLiteral("ID = %1").arg(a));
    // The record itself does not count.
    EXPECT_EQ(sf::UniqueCodeError(cache), QString());
    // A new record with a code that exists, in any letter case.
    const ObjectPtr fresh = openCache(QStringLiteral("GRCompany"), QStringLiteral("ID = 0"));
    fresh->call(QStringLiteral("AddNew"), {});
    // The record is new and not saved yet, so the check must use the values in the cache and find
    // the other record in the database. Only the case of the letters differs.
    sftest::setFields(fresh, {{"Code", Variant(QStringLiteral("o'neil"))}});
    EXPECT_EQ(sf::UniqueCodeError(fresh), QStringLiteral("The value must be unique - Code"));
    // Code is free now, so the check goes on to DXCode, where dx2 meets DX2 of the second company.
    // The message shows the field as "DX code", not by its column name.
    sftest::setFields(fresh, {{"Code", Variant(QStringLiteral("C"))}, {"DXCode", Variant(QStringLiteral("dx2"))}});
    EXPECT_EQ(sf::UniqueCodeError(fresh), QStringLiteral("The value must be unique - DX code"));
    // Only this field is set; C stays in Code from the step before, and now both are free.
    sftest::setFields(fresh, {{"DXCode", Variant(QStringLiteral("DX3"))}});
    EXPECT_EQ(sf::UniqueCodeError(fresh), QString());
    // Without a cache there is nothing to check, and the answer is the same as for a unique code.
    EXPECT_EQ(sf::UniqueCodeError(nullptr), QString());

    EXPECT_EQ(sf::RecordCode(cache, QString()), QStringLiteral("O'Neil"));
    // The option names the field that serves as the code for this table, with the table's name in
    // capitals. Before it is set the company answers with its Code, afterwards with its Name.
    option(QStringLiteral("DXCode"), QStringLiteral("GRCOMPANY"), Variant(QStringLiteral("Name")));
    EXPECT_EQ(sf::RecordCode(cache, QString()), QStringLiteral("Neil Ltd"));
    // For a contact person the code is put together: the DXCode of the company, DX1, and the
    // surname make DX1Tamm.
    const int32_t with = insert(QStringLiteral("GRCompContPerson"), {{"IDGRCompany", Variant(a)}, {"SurName", Variant(QStringLiteral("Tamm"))}});
    // With no company to begin the code, surname and first name are joined instead: KaskMari.
    const int32_t alone = insert(QStringLiteral("GRCompContPerson"), {{"SurName", Variant(QStringLiteral("Kask"))}, {"FirstName", Variant(QStringLiteral("Mari"))}});
    EXPECT_EQ(sf::RecordCode(openCache(QStringLiteral("GRCompContPerson"), QStringLiteral("ID = %1").arg(with)), QString()), QStringLiteral("DX1Tamm"));
    EXPECT_EQ(sf::RecordCode(openCache(QStringLiteral("GRCompContPerson"), QStringLiteral("ID = %1").arg(alone)), QString()), QStringLiteral("KaskMari"));
    // A text in the second argument takes the place of the rule for the table. It is passed with
    // quotes and comes back without them.
    EXPECT_EQ(sf::RecordCode(openCache(QStringLiteral("GRCompContPerson"), QStringLiteral("ID = %1").arg(alone)), QStringLiteral("'P7'")),
              QStringLiteral("P7"));
}

// An article may hold one category of a group at a time; CategoryGroupFree tells whether the given
// category could be added to those it already has.
TEST_P(ServFuncRecords, CategoryGroups)
{
    const int32_t article = insert(QStringLiteral("GRArticle"), {{"Code", Variant(QStringLiteral("A"))}});
    auto cat = [&](const char* code, const char* group) {
        return insert(QStringLiteral("GRArticleCat"), {{"Code", Variant(QLatin1String(code))}, {"Category", Variant(QLatin1String(group))}});
    };
    const int32_t red = cat("RED", "Colour");
    const int32_t blue = cat("BLUE", "Colour");
    const int32_t big = cat("BIG", "Size");
    const int32_t loose = cat("LOOSE", "");
    insert(QStringLiteral("GRArticleCATREL"), {{"IDGRArticle", Variant(article)}, {"IDGRArticleCat", Variant(red)}});
    insert(QStringLiteral("GRArticleCATREL"), {{"IDGRArticle", Variant(article)}, {"IDGRArticleCat", Variant(loose)}});
    // RED already holds the group Colour for this article, so BLUE finds it taken; BIG is of the
    // group Size and is free.
    EXPECT_FALSE(sf::CategoryGroupFree(conn(), QStringLiteral("GRArticle"), article, blue));
    EXPECT_TRUE(sf::CategoryGroupFree(conn(), QStringLiteral("GRArticle"), article, big));
    // The category that the article already has does not stand in its own way, so saving an
    // existing assignment again is allowed.
    EXPECT_TRUE(sf::CategoryGroupFree(conn(), QStringLiteral("GRArticle"), article, red));
    EXPECT_TRUE(sf::CategoryGroupFree(conn(), QStringLiteral("GRArticle"), article, cat("OTHER", "")));
    // An unknown table is a mistake of the caller and raises an error; it is not answered with
    // false, which would look like a group already taken.
    EXPECT_EQ(datatest::errorOf([&] { sf::CategoryGroupFree(conn(), QStringLiteral("GRNothing"), article, red); }),
              err::InvalidProcedureCall);
    // Both names in this text are real tables, but together they are not the name of one, so it
    // has to be refused in the same way.
    EXPECT_EQ(datatest::errorOf([&] { sf::CategoryGroupFree(conn(), QStringLiteral("GRArticleCat C, GRArticle"), article, red); }),
              err::InvalidProcedureCall);
}

// MoveSortNo exchanges the numbers of the current row and its neighbour. The answer is true after
// a swap and an empty Variant when there is no neighbour.
TEST_P(ServFuncRecords, SortNumbersSwapWithTheNeighbour)
{
    const int32_t kit = insert(QStringLiteral("GRArtCompletion"), {{"Quantity", Variant(1.0)}});
    // The rows get the numbers 10, 20 and 30. Quantity stays with its row and serves as its name
    // when the order is read.
    for (int n = 1; n <= 3; ++n)
        insert(QStringLiteral("GRArtCompletionRow"), {{"IDGRArtCompletion", Variant(kit)}, {"SortNo", Variant(n * 10)}, {"Quantity", Variant(double(n))}});
    // Sorted by SortNo, so the next and the previous row of the cache are the neighbours that the
    // swap is about.
    const ObjectPtr cache = m_admin->Server()->OpenRecords(QStringLiteral("GRArtCompletionRow"), QStringLiteral("SortNo"), QString(), QString(), 2);
    auto order = [&] { return rawText(QStringLiteral("SELECT Quantity FROM GRArtCompletionRow ORDER BY SortNo")); };
    ASSERT_EQ(order(), QStringLiteral("1,2,3"));
    const ObjectPtr p = params();
    // As the results show, 30 moves the row down and 29 moves it up. The function takes the row on
    // which the cache stands, so the cache must be placed before each call.
    sftest::setItems(p, {{"OB", Variant(cache)}, {"Direction", Variant(30)}});
    cache->call(QStringLiteral("MoveFirst"), {});
    cache->call(QStringLiteral("MoveNext"), {});
    EXPECT_TRUE(sf::MoveSortNo(p).isTrue());
    // The second row, with Quantity 2, went from 20 to 30 and the third from 30 to 20, which gives
    // 1,3,2.
    EXPECT_EQ(order(), QStringLiteral("1,3,2"));
    // The last row has nobody below it; the first nobody above.
    cache->call(QStringLiteral("MoveLast"), {});
    // The place is remembered because the search for a neighbour may move the cache; when there is
    // none, it has to stand on the same row again.
    const Variant mark = cache->call(QStringLiteral("Bookmark"), {});
    EXPECT_TRUE(sf::MoveSortNo(p).isEmpty());
    EXPECT_EQ(cache->call(QStringLiteral("Bookmark"), {}).toLong(), mark.toLong());
    // Only the direction is replaced. OB is still the same cache in the same parameters.
    sftest::setItems(p, {{"Direction", Variant(29)}});
    cache->call(QStringLiteral("MoveFirst"), {});
    EXPECT_TRUE(sf::MoveSortNo(p).isEmpty());
    EXPECT_EQ(order(), QStringLiteral("1,3,2"));
}

// The functions answer with true or false, so a caller has to look at the result: a statement that
// fails is reported that way and not by an error raised here.
TEST_P(ServFuncRecords, StatementsRunInOneTransaction)
{
    for (int i = 0; i < 5; ++i)
        insert(QStringLiteral("GRUnit"), {{"Code", Variant(QStringLiteral("U%1").arg(i))}});
    // Four of the five units match, which is more than the 2 passed last, so a run that ended
    // after the first two rows would leave the count short. U0 has to stay as it was.
    EXPECT_TRUE(sf::ExecuteUpdateInBatches(conn(), QStringLiteral("UPDATE GRUnit SET Name = 'x' WHERE Code <> 'U0'"), 0,
                                           QStringLiteral("ID"), 2));
    EXPECT_EQ(rawText(QStringLiteral("SELECT COUNT(*) FROM GRUnit WHERE Name = 'x'")), QStringLiteral("4"));
    // Called without a key and a size, so those arguments may be left out. Two of five units go,
    // and the later counts expect 3.
    EXPECT_TRUE(sf::ExecuteDeleteInBatches(conn(), QStringLiteral("DELETE FROM GRUnit WHERE Code IN ('U1', 'U2')"), 0));
    EXPECT_EQ(rawText(QStringLiteral("SELECT COUNT(*) FROM GRUnit")), QStringLiteral("3"));
    // A statement of blanks only has nothing to run and counts as a failure, not as a success with
    // no rows.
    EXPECT_FALSE(sf::ExecuteDeleteInBatches(conn(), QStringLiteral("  "), 0));
    EXPECT_FALSE(sf::ExecuteDeleteInBatches(conn(), QStringLiteral("DELETE FROM GRUnit WHERE NoSuchColumn = 1"), 0));
    EXPECT_EQ(rawText(QStringLiteral("SELECT COUNT(*) FROM GRUnit")), QStringLiteral("3"));

    // User options of a record that goes: emptied.
    insert(QStringLiteral("QELOptionList"), {{"Category", Variant(QStringLiteral("Store"))}, {"Name", Variant(QStringLiteral("Unit"))},
                                             {"TableName", Variant(QStringLiteral("GRUnit"))}, {"Type", Variant(QStringLiteral("ID"))}});
    // The value is a text, and no unit with this ID has to exist: the option is found by its value
    // and by the table that QELOptionList names for it.
    insert(QStringLiteral("QELUserOption"), {{"IDQELUser", Variant(connect()->UserID())}, {"Category", Variant(QStringLiteral("Store"))},
                                             {"Name", Variant(QStringLiteral("Unit"))}, {"OptValue", Variant(QStringLiteral("7"))}});
    // The spaces around the table name must be ignored. The 7 is the ID to look for and the 0 the
    // one to put in its place; 0 empties the value instead of storing a zero.
    EXPECT_TRUE(sf::ResetIDOptions(conn(), QStringLiteral(" GRUnit "), 7, 0));
    EXPECT_EQ(rawText(QStringLiteral("SELECT OptValue FROM QELUserOption WHERE Name = 'Unit'")), QString());
    // An ID of 0 to look for, or no table, is refused, so options that hold nothing cannot be
    // filled with 5 by mistake.
    EXPECT_FALSE(sf::ResetIDOptions(conn(), QStringLiteral("GRUnit"), 0, 5));
    EXPECT_FALSE(sf::ResetIDOptions(conn(), QString(), 7, 5));
}

// Stands after the last test of the suite, while ServerAggregation, which is a suite of its own,
// has its line further up.
QEL_SERVFUNC_BACKENDS(ServFuncRecords);

}  // namespace
