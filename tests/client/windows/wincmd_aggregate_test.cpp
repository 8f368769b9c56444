// Merging register records from the list window ("cmdDataAggregate"): the
// checks of the chosen records and the target search's filter as a table,
// then the companies and articles lists of a copy of the demo database on
// SQLite and PostgreSQL with rows selected,
// the dialog answered by the test: two companies merged with their
// documents moved, a Clerk refused, a refused merge leaving the list on its
// record, a cancelled dialog.
#include "client/grid/grid_fixture.h"
#include "windows_fixture.h"
#include "client/windows/commands/aggregate.h"
#include "client/windows/datawindow.h"
#include "components/dataserver/server/connection.h"
#include "shared/servfunctions/servfunctions_records.h"
#include "shared/uistrings.h"
#include "support/qstring_print.h"

#include <QtTest/QTest>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>

using namespace qel;
using namespace qel::wincmd;

namespace {

// --- the checks --------------------------------------------------------------------------------------------------

AggregateRecord rec(int32_t id, const char* type = "", const char* docType = "", const char* index = "",
                    Variant company = Variant())
{
    // The defaults let a case name just the fields it is about. An omitted company is a plain
    // Variant(), which is a different input from the Variant::null() one case passes to get the
    // "Is Null" filter.
    return {id, QLatin1String(type), QLatin1String(docType), QLatin1String(index), company};
}

// Runs aggregatePlan on plain records, with no window or database. An accepted choice gives
// refusal 0, the IDs in the order given (5, 3 stays 5, 3) and a filter, possibly empty. A refused
// one gives a text number with both IDs and filter empty.
TEST(AggregatePlan, ChecksTheChosenRecordsAndFiltersTheTargetSearch)
{
    // Two cases vary only in letter case: "wrpayholdback" must still be checked for mixed types,
    // and an index of "qelInvoice" must be refused just as "QELInvoice" is, while "MyIndex"
    // passes.
    const struct {
        const char* table;
        std::vector<AggregateRecord> records;
        int16_t refusal;
        std::vector<int32_t> ids;
        const char* filter;
    } cases[] = {
        {"GRCompany", {rec(5), rec(3)}, 0, {5, 3}, ""},
        {"WRPayHoldBack", {rec(1, "A"), rec(2, "A")}, 0, {1, 2}, "Type = 'A'"},
        {"wrpayholdback", {rec(1, "A"), rec(2, "B")}, text::AggregateMixedTypes, {}, ""},
        {"WRPayHoldBack", {rec(1, "O'K")}, 0, {1}, "Type = 'O''K'"},   // a literal, never condition text
        {"GRDocType", {rec(1, "", "SALES", "MyIndex"), rec(2, "", "SALES")}, 0, {1, 2}, "DocType = 'SALES'"},
        {"GRDocType", {rec(1, "", "SALES"), rec(2, "", "BUY")}, text::AggregateMixedTypes, {}, ""},
        {"GRDocType", {rec(1, "", "SALES"), rec(2, "", "SALES", "qelInvoice")}, text::AggregateSystemTypes, {}, ""},
        {"GRDocType", {rec(1, "", "SALES", "QELInvoice")}, text::AggregateSystemTypes, {}, ""},
        // The company of the last chosen record, the one the list stands on.
        {"GRBankAccount", {rec(1, "", "", "", Variant(7)), rec(2, "", "", "", Variant(9))}, 0, {1, 2}, "IDGRCompany = 9"},
        {"GRCompContPerson", {rec(4, "", "", "", Variant::null())}, 0, {4}, "IDGRCompany Is Null"},
        // Fields other tables do not have decide nothing there.
        {"GRArticle", {rec(1, "A", "X", "QELx"), rec(2, "B", "Y")}, 0, {1, 2}, ""},
    };
    // The trace carries only the table name, and several cases share one, so tell them apart by
    // the expected values in the failure message.
    for (const auto& c : cases) {
        const AggregatePlan plan = aggregatePlan(QLatin1String(c.table), c.records);
        SCOPED_TRACE(c.table);
        EXPECT_EQ(plan.refusal, c.refusal);
        EXPECT_EQ(plan.ids, c.ids);
        EXPECT_EQ(plan.filter, QLatin1String(c.filter));
    }
}

// aggregateField gets the current column and a test for which fields exist. The code column gives
// Code, in whatever letter case it is written; another column, or none, gives Name. Where Name is
// missing it falls back to Code, and where both are missing to ID.
TEST(AggregatePlan, TheFieldShownIsTheCodeOnlyFromTheCodeColumn)
{
    // These lambdas stand for the field list of a table: one that has every field, one without
    // Name, and one with neither Name nor Code.
    const auto all = [](const QString&) { return true; };
    const auto noName = [](const QString& f) { return f != QLatin1String("Name"); };
    const auto neither = [](const QString&) { return false; };
    EXPECT_EQ(aggregateField(QStringLiteral("Code"), all), QStringLiteral("Code"));
    EXPECT_EQ(aggregateField(QStringLiteral("code"), all), QStringLiteral("Code"));
    EXPECT_EQ(aggregateField(QStringLiteral("RegNo"), all), QStringLiteral("Name"));
    EXPECT_EQ(aggregateField(QString(), all), QStringLiteral("Name"));
    EXPECT_EQ(aggregateField(QStringLiteral("RegNo"), noName), QStringLiteral("Code"));
    EXPECT_EQ(aggregateField(QStringLiteral("Code"), neither), QStringLiteral("ID"));
}

// --- the list window -----------------------------------------------------------------------------------------------

class ListAggregation : public gridtest::OnBothBackends<gridtest::GridTest> {
protected:
    // The base class comes first because the rest needs m_admin. A skip or fatal failure in it
    // only ends the base's own SetUp, so it has to be asked about here before going on.
    void SetUp() override
    {
        OnBothBackends::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        QELServFunctions::registerServerMethods();
        // The server's reasons in the language of the program's texts.
        m_admin->QELConnect()->SetProp(ds::connprop::Language, Variant(lang::English));
        // The hook reads m_active when it is called, not now, so it reports whichever window
        // open() made last.
        window::hooks().activeForm = [this]() -> QWidget* { return m_active; };
        saved = aggregateChooser();
        // Takes the place of the dialog: it notes the request for the test to inspect and answers
        // with the value target has at that moment. A test therefore sets target before it gives
        // the command.
        aggregateChooser() = [this](const AggregateRequest& r) {
            requests.push_back(r);
            AggregateChoice c;
            c.canceled = target == 0;
            c.target = target;
            return c;
        };
    }
    // The chooser is replaced first, as the test's own lambda captures this fixture. The windows
    // are destroyed while the hooks are still set, and the base class is torn down last because
    // the windows work on its sessions.
    void TearDown() override
    {
        aggregateChooser() = saved;
        m_area.reset();
        window::hooks() = window::WindowHooks();
        OnBothBackends::TearDown();
    }

    // The list form of the type opened as the main window opens it, on the
    // session of the server number.
    DataWindow* open(const QString& formIndex, const QString& type, int16_t serverId = 1)
    {
        // Created by the first open() of a test and shared by later ones.
        if (!m_area) {
            m_area = std::make_unique<QMdiArea>();
            m_area->resize(1000, 700);
            m_area->show();
        }
        // Form IDs are looked up by index rather than written into the tests. The index goes into
        // the SQL text unquoted by any escaping, so pass plain literals.
        const int32_t form = dbValue(QStringLiteral("SELECT ID FROM QELForms WHERE QELIndex = '%1'").arg(formIndex)).toInt();
        DataWindow* w = wintest::openListForm(*m_area, form, type, serverId);
        // Makes the new window the one the activeForm hook answers with; without this the hook
        // would return null or an earlier window.
        m_active = w;
        return w;
    }
    // Gives the command with three missing arguments. The tests below rely on the result: true
    // after a merge, a cancelled dialog or nothing to merge, false when the merge is refused.
    static bool command(DataWindow& w, const QString& name)
    {
        Args params{Variant::missing(), Variant::missing(), Variant::missing()};
        return static_cast<IQELCommands&>(w).Execute(name, params);
    }
    static ds::CachePtr cache(DataWindow& w) { return w.docOB->DataOB()->Data(); }
    static int rowOf(DataWindow& w, int32_t id) { return wintest::rowOfRecord(w, id); }
    static void select(DataWindow& w, const std::vector<int32_t>& ids) { wintest::selectRecords(w, ids); }
    // The ID of the record the list shows as current.
    static int32_t currentId(DataWindow& w)
    {
        // The cache has a position of its own, so it is first moved to the grid's bookmark;
        // otherwise the ID could belong to another record. The call thus leaves the cache on that
        // record. An ID that yields no number comes back as 0.
        const ds::CachePtr c = cache(w);
        c->setBookmark(w.grid()->Bookmark());
        return c->Field(QStringLiteral("ID")).toLongOr(0);
    }
    // Inserts through the administrator's session, whichever session the window under test uses,
    // and returns the ID that the tests then use for the new row.
    int32_t insert(const QString& type, const QStringList& fields, const std::vector<Variant>& values)
    {
        return m_admin->QELConnect()->insertRow(type, fields, values);
    }
    // The count comes back as text, so it is compared with "2", not 2. Both arguments are joined
    // into the SQL as they stand.
    QString count(const QString& table, const QString& where)
    {
        return dbValue(QStringLiteral("SELECT COUNT(*) FROM ") + table + QStringLiteral(" WHERE ") + where);
    }

    // Owns the area in which the windows are opened; m_active below is only a plain pointer to one
    // of them.
    std::unique_ptr<QMdiArea> m_area;
    QWidget* m_active = nullptr;
    std::function<AggregateChoice(const AggregateRequest&)> saved;
    std::vector<AggregateRequest> requests;
    int32_t target = 0;   // the dialog's answer; 0: cancelled
};

// Merges companies a and b into t from the list and follows the result in three places: the
// request the dialog got, the database, and the record the list ends on.
TEST_P(ListAggregation, TwoCompaniesMergedWithTheirDocumentsMoved)
{
    const QStringList code{QStringLiteral("Code"), QStringLiteral("Name")};
    const int32_t a = insert(QStringLiteral("GRCompany"), code, {Variant(QStringLiteral("MRG-A")), Variant(QStringLiteral("Merged A"))});
    const int32_t b = insert(QStringLiteral("GRCompany"), code, {Variant(QStringLiteral("MRG-B")), Variant(QStringLiteral("Merged B"))});
    const int32_t t = insert(QStringLiteral("GRCompany"), code, {Variant(QStringLiteral("MRG-T")), Variant(QStringLiteral("Kept"))});
    const QStringList partner{QStringLiteral("IDPartner")};
    // One invoice for each company to be merged, so that the count of 2 further down fails if the
    // documents of only one of them were moved.
    const int32_t invA = insert(QStringLiteral("SDInvoice"), partner, {Variant(a)});
    const int32_t invB = insert(QStringLiteral("SDInvoice"), partner, {Variant(b)});

    DataWindow* w = open(QStringLiteral("QELGRCompanyList"), QStringLiteral("GRCompany"));
    ASSERT_TRUE(w && w->grid());
    // Selected in the reverse of the order they were inserted, so that the request can be seen to
    // follow the selection.
    select(*w, {b, a});
    target = t;
    EXPECT_TRUE(command(*w, QStringLiteral("cmdDataAggregate")));
    settle();

    // An ASSERT, since the lines below read requests[0].
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].ids, (std::vector<int32_t>{b, a}));   // in the order selected
    EXPECT_EQ(requests[0].field, QStringLiteral("Code"));       // the current cell is in the code column
    EXPECT_EQ(requests[0].filter, QString());
    ASSERT_TRUE(requests[0].rows);
    EXPECT_EQ(requests[0].rows->TypeName(), QStringLiteral("GRCompany"));

    EXPECT_EQ(count(QStringLiteral("GRCompany"), QStringLiteral("ID IN (%1, %2)").arg(a).arg(b)), QStringLiteral("0"));
    // The invoices were inserted as SDInvoice, but their IDPartner is checked in GDocument under
    // the same IDs.
    EXPECT_EQ(count(QStringLiteral("GDocument"), QStringLiteral("ID IN (%1, %2) AND IDPartner = %3").arg(invA).arg(invB).arg(t)),
              QStringLiteral("2"));
    EXPECT_TRUE(prompts.isEmpty()) << prompts.join(QLatin1Char('|')).toStdString();
    // The list shows the merged rows gone and stands on the target.
    EXPECT_EQ(rowOf(*w, a), -1);
    EXPECT_EQ(currentId(*w), t);
}

// The window runs on a Clerk's session while the test data is inserted by the administrator. The
// request is still recorded, so the refusal comes after a target was chosen, not before the
// dialog.
TEST_P(ListAggregation, AClerkIsRefusedAndTheListStaysOnItsRecord)
{
    const QStringList code{QStringLiteral("Code"), QStringLiteral("Name")};
    const int32_t a = insert(QStringLiteral("GRCompany"), code, {Variant(QStringLiteral("CLK-A")), Variant(QStringLiteral("A"))});
    const int32_t t = insert(QStringLiteral("GRCompany"), code, {Variant(QStringLiteral("CLK-T")), Variant(QStringLiteral("T"))});
    const int32_t invoice = insert(QStringLiteral("SDInvoice"), {QStringLiteral("IDPartner")}, {Variant(a)});
    const DataGlobalsPtr clerk = logon(m_db, QStringLiteral("Clerk"), QStringLiteral("demo"));
    ASSERT_TRUE(clerk);
    // SetUp set the language of the administrator's connection only. The refusal is compared word
    // for word in English below, so this session needs it as well.
    clerk->QELConnect()->SetProp(ds::connprop::Language, Variant(lang::English));
    const int16_t server = Sessions::publish(clerk);

    DataWindow* w = open(QStringLiteral("QELGRCompanyList"), QStringLiteral("GRCompany"), server);
    ASSERT_TRUE(w && w->grid());
    // Clicks column 1 without selecting rows. That makes a the current record and is why the field
    // expected below is Name, where the previous test got Code.
    gridtest::clickCell(*w->grid(), rowOf(*w, a), 1);
    target = t;
    EXPECT_FALSE(command(*w, QStringLiteral("cmdDataAggregate")));
    settle();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].ids, std::vector<int32_t>{a});   // no selection: the current record
    EXPECT_EQ(requests[0].field, QStringLiteral("Name"));
    EXPECT_EQ(prompts, QStringList{QStringLiteral("The records cannot be merged - you may not delete records of GRCompany.")});
    EXPECT_EQ(count(QStringLiteral("GRCompany"), QStringLiteral("ID = %1").arg(a)), QStringLiteral("1"));
    EXPECT_EQ(count(QStringLiteral("GDocument"), QStringLiteral("ID = %1 AND IDPartner = %2").arg(invoice).arg(a)), QStringLiteral("1"));
    EXPECT_EQ(currentId(*w), a);
}

TEST_P(ListAggregation, ARefusedMergeLeavesEverythingAndACancelMergesNothing)
{
    // Any existing unit will do, so the lowest ID is taken. Articles fits and t share it and only
    // odd has the new unit, which makes odd the sole cause of the refusal.
    const int32_t kg = dbValue(QStringLiteral("SELECT MIN(ID) FROM GRUnit")).toInt();
    const int32_t other = insert(QStringLiteral("GRUnit"), {QStringLiteral("Code")}, {Variant(QStringLiteral("UX"))});
    const QStringList fields{QStringLiteral("Code"), QStringLiteral("Name"), QStringLiteral("IDGRUnit")};
    const int32_t fits = insert(QStringLiteral("GRArticle"), fields, {Variant(QStringLiteral("AGG-1")), Variant(QStringLiteral("One")), Variant(kg)});
    const int32_t odd = insert(QStringLiteral("GRArticle"), fields, {Variant(QStringLiteral("AGG-2")), Variant(QStringLiteral("Two")), Variant(other)});
    const int32_t t = insert(QStringLiteral("GRArticle"), fields, {Variant(QStringLiteral("AGG-T")), Variant(QStringLiteral("Kept")), Variant(kg)});

    DataWindow* w = open(QStringLiteral("QELGRArticleList"), QStringLiteral("GRArticle"));
    ASSERT_TRUE(w && w->grid());
    select(*w, {fits, odd});
    // Read after the selection, which may itself move the current record, and before the command,
    // so the later comparison shows only what the refused merge did.
    const int32_t before = currentId(*w);
    target = t;
    EXPECT_FALSE(command(*w, QStringLiteral("cmdDataAggregate")));
    settle();
    EXPECT_EQ(prompts, QStringList{QStringLiteral("The records cannot be merged - the articles have different units")});
    // All three articles must remain: fits has the target's unit and could have been merged alone,
    // so a count of 2 would reveal a half-done merge.
    EXPECT_EQ(count(QStringLiteral("GRArticle"), QStringLiteral("ID IN (%1, %2, %3)").arg(fits).arg(odd).arg(t)), QStringLiteral("3"));
    EXPECT_EQ(currentId(*w), before);

    // Cancelled: nothing asked of the server, the list where it stood.
    prompts.clear();
    target = 0;
    gridtest::clickCell(*w->grid(), rowOf(*w, fits), 0);
    // A cancel counts as a handled command and returns true, unlike the refusal above.
    EXPECT_TRUE(command(*w, QStringLiteral("cmdDataAggregate")));
    settle();
    EXPECT_TRUE(prompts.isEmpty());
    EXPECT_EQ(count(QStringLiteral("GRArticle"), QStringLiteral("ID = %1").arg(fits)), QStringLiteral("1"));
    EXPECT_EQ(currentId(*w), fits);

    // The target among the chosen ones alone: nothing to merge, the list stands on it.
    target = fits;
    // The list still stands on fits, so the chosen record and the target are the same one. It must
    // survive: a merge that deleted every chosen record would remove its own target.
    EXPECT_TRUE(command(*w, QStringLiteral("cmdDataAggregate")));
    settle();
    EXPECT_TRUE(prompts.isEmpty());
    EXPECT_EQ(count(QStringLiteral("GRArticle"), QStringLiteral("ID = %1").arg(fits)), QStringLiteral("1"));
    EXPECT_EQ(currentId(*w), fits);
}

QEL_DATA_BACKENDS(ListAggregation);

}  // namespace
