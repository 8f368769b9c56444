// Report parameter rows: keyed values from the rows (computed rows give
// thirteen), a stored report read by the engine from a private temporary
// folder under a fixed name, gone afterwards; importing a stored report's
// parameters as rows (only the new ones, only the report of that table,
// names with quotes taken as literals).
#include "grid_fixture.h"

#include "client/grid/gridreport.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

namespace {

using namespace qel;
using grid::ParameterRow;

// Four rows go in and fifteen pairs come out: one for Year, thirteen for the computed Sales row,
// none for the repeated key and one for the null Note.
TEST(GridReportParameters, KeyedValuesFromTheRows)
{
    ParameterRow year{QStringLiteral("Year"), Variant(2025), {}};
    ParameterRow sales{QStringLiteral("Sales"), Variant(QStringLiteral("formula")), {}};
    // Amount n holds n * 10, so a value read back tells which amount it came from.
    for (int n = 1; n <= ParameterRow::AmountCount; ++n)
        sales.amounts.push_back(Variant(n * 10));
    ParameterRow again{QStringLiteral("YEAR"), Variant(1999), {}};   // a key taken: nothing
    ParameterRow empty{QStringLiteral("Note"), Variant::null(), {}};
    const auto values = grid::parameterValues({year, sales, again, empty});
    // Keys are compared without regard to case: YEAR counts as Year already taken, and the first
    // value, 2025, stands.
    ASSERT_EQ(values.size(), 1u + 13u + 1u);
    EXPECT_EQ(values[0].first, QStringLiteral("Year"));
    EXPECT_EQ(values[0].second.toLongOr(0), 2025);
    EXPECT_EQ(values[1].first, QStringLiteral("Sales"));
    // The bare key of a row with amounts carries the first amount, 10, and not the row's own text
    // "formula".
    EXPECT_EQ(values[1].second.toLongOr(0), 10);
    EXPECT_EQ(values[2].first, QStringLiteral("Sales$1"));
    EXPECT_EQ(values[2].second.toLongOr(0), 10);
    // Index 13 is one pair for Year, one for the bare Sales key and then the twelfth numbered key,
    // whose amount is 12 * 10 = 120.
    EXPECT_EQ(values[13].first, QStringLiteral("Sales$12"));
    EXPECT_EQ(values[13].second.toLongOr(0), 120);
    EXPECT_EQ(values[14].first, QStringLiteral("Note"));
    // A null value still makes a pair, so the parameter is passed as null and is not left out.
    EXPECT_TRUE(values[14].second.isNull());
    // The first amount's field has no number, unlike the keys above, where the first amount is
    // Sales$1.
    EXPECT_EQ(grid::amountField(1), QStringLiteral("Amount"));
    EXPECT_EQ(grid::amountField(12), QStringLiteral("Amount12"));
}

// Stands in for the report engine and notes what it finds during the call. The file and its folder
// are removed before reportParameters returns, so their content and rights can only be captured
// here.
class FakeEngine : public grid::ReportEngine {
public:
    QString path;
    QByteArray seen;
    QFileDevice::Permissions folderPermissions;
    std::vector<std::pair<QString, QString>> parameterFields(const QString& reportFile) override
    {
        path = reportFile;
        QFile f(reportFile);
        // If the file cannot be opened, seen keeps its former value, which is empty in a new
        // engine, and the comparison in the test fails.
        if (f.open(QIODevice::ReadOnly))
            seen = f.readAll();
        // The inner QFileInfo gives the folder's path and the outer one reads the rights of the
        // folder itself, not those of the file.
        folderPermissions = QFileInfo(QFileInfo(reportFile).absolutePath()).permissions();
        return {{QStringLiteral("pYear"), QStringLiteral("The year")}};
    }
};

TEST(GridReportParameters, StoredReportReadFromAPrivateFolder)
{
    FakeEngine engine;
    // The length is given because a plain C string would end at the zero byte: 12 characters, the
    // zero and 11 more make 24. A report is binary, so the whole array has to reach the file.
    const QByteArray bytes("report bytes\0with a zero", 24);
    const auto fields = grid::reportParameters(engine, bytes);
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_EQ(fields[0].first, QStringLiteral("pYear"));
    EXPECT_EQ(engine.seen, bytes);
    EXPECT_EQ(QFileInfo(engine.path).fileName(), QStringLiteral("report.rpt"));   // a fixed name
    EXPECT_NE(QFileInfo(engine.path).absolutePath(), QDir::tempPath());          // a folder of its own
    // These are the rights noted while the folder existed; users other than the owner and group
    // may neither list it nor write in it.
    EXPECT_FALSE(engine.folderPermissions & (QFileDevice::ReadOther | QFileDevice::WriteOther));
    EXPECT_FALSE(QFileInfo::exists(engine.path));                                // gone afterwards
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(engine.path).absolutePath()));
}

// Puts a FakeEngine in the place where the grid looks for its engine, and stores two reports with
// the same quoted name for different tables. Each report's content is its table's name, so the
// bytes read show which one was picked.
class GridReportTest : public gridtest::GridTest {
protected:
    void SetUp() override
    {
        GridTest::SetUp();
        // A failed ASSERT in the base SetUp only leaves that function; without this check the
        // inserts would go on with an unfinished fixture.
        if (HasFatalFailure())
            return;
        engine = std::make_shared<FakeEngine>();
        // reportEngine() returns a reference to the shared holder. The test keeps the same object
        // in its member, so it can read what the grid's call left in seen.
        grid::reportEngine() = engine;
        for (const char* table : {"PStatementA", "PStatementB"})
            m_admin->QELConnect()->insertRow(QStringLiteral("GRReport"),
                                             {QStringLiteral("Name"), QStringLiteral("QELType"),
                                              QStringLiteral("RepDescription")},
                                             {Variant(QStringLiteral("O'Neil's sales")), Variant(QString::fromLatin1(table)),
                                              Variant(QByteArray(table))});
    }
    void TearDown() override
    {
        // The holder outlives the test, so it is emptied here, or a later test would find this
        // engine still in place.
        grid::reportEngine().reset();
        GridTest::TearDown();
    }
    std::shared_ptr<FakeEngine> engine;
};

TEST_F(GridReportTest, ImportAddsOnlyTheNewNames)
{
    // No row has the ID 0, so the cache starts empty and the rows counted below are the ones added
    // here.
    const ds::CachePtr rows = fullCacheOf(QStringLiteral("GRReport"), QStringLiteral("ID=0"))->Data();
    rows->AddNew();
    rows->setField(QStringLiteral("ReportVar"), Variant(QStringLiteral("pYear")));
    rows->Update();
    const std::vector<std::pair<QString, QString>> fields{{QStringLiteral("pYear"), QStringLiteral("The year")},
                                                          {QStringLiteral("pMonth"), QStringLiteral("The month")},
                                                          {QStringLiteral("pmonth"), QStringLiteral("Another")},
                                                          {QString(), QStringLiteral("No name")}};
    // pYear is there already and the nameless field is skipped. pMonth and pmonth both go in, as
    // names are compared by exact case here, unlike the keys of parameterValues.
    EXPECT_EQ(grid::importParameterRows(rows, fields), 2);
    EXPECT_EQ(rows->RecordCount(), 3);
    // Rows are appended in the order of the fields, so pmonth is the last one.
    rows->MoveLast();
    EXPECT_EQ(rows->Field(QStringLiteral("ReportVar")).toText(), QStringLiteral("pmonth"));
    EXPECT_EQ(rows->Field(QStringLiteral("Description")).toText(), QStringLiteral("Another"));
    EXPECT_EQ(grid::importParameterRows(rows, fields), 0);   // all there: nothing
}

TEST_F(GridReportTest, StoredReportOfTheTableByItsQuotedName)
{
    const auto server = m_admin->Server();
    const auto a = grid::storedReport(server, QStringLiteral("O'Neil's sales"), QStringLiteral("PStatementA"));
    ASSERT_TRUE(a);
    EXPECT_EQ(*a, QByteArray("PStatementA"));
    EXPECT_FALSE(grid::storedReport(server, QStringLiteral("O'Neil's sales"), QStringLiteral("PStatementC")));
    // The whole text is compared as a name, and no report is called that. Were it pasted into the
    // condition, its quote would end the literal and the rest would match rows.
    EXPECT_FALSE(grid::storedReport(server, QStringLiteral("O'Neil's sales' OR '1'='1"), QStringLiteral("PStatementA")));
    // The per cent sign is not a wildcard either: the name has to be equal.
    EXPECT_FALSE(grid::storedReport(server, QStringLiteral("%"), QStringLiteral("PStatementA")));
}

TEST_F(GridReportTest, ImportParametersAddsRowsOnceAndTellsTheHost)
{
    auto g = makeGrid(fullCacheOf(QStringLiteral("GRReport"), QStringLiteral("ID=0")),
                      {gridtest::makeCell(1, QStringLiteral("Description"))}, gridtest::Mode::FullCache);
    int changed = 0;
    // Counts the host's notifications: one for an import that adds rows, none for an import that
    // adds nothing.
    QObject::connect(g.get(), &QELGrid::DataChanged, [&] { ++changed; });
    ASSERT_TRUE(g->ImportParameters(QStringLiteral("O'Neil's sales"), QStringLiteral("PStatementB")));
    EXPECT_EQ(engine->seen, QByteArray("PStatementB"));   // the report of that table
    EXPECT_EQ(g->model()->cacheRows(), 1);
    EXPECT_EQ(g->model()->shownText(0, 0), QStringLiteral("The year"));
    EXPECT_EQ(changed, 1);
    // Again: the parameter is a row already; no event.
    ASSERT_TRUE(g->ImportParameters(QStringLiteral("O'Neil's sales"), QStringLiteral("PStatementB")));
    EXPECT_EQ(g->model()->cacheRows(), 1);
    EXPECT_EQ(changed, 1);
    // A report not kept for the table, or no engine: nothing.
    engine->seen.clear();
    // seen was emptied just before, so its staying empty shows that the engine is not even called
    // when no report is found.
    EXPECT_FALSE(g->ImportParameters(QStringLiteral("O'Neil's sales"), QStringLiteral("PStatementC")));
    EXPECT_TRUE(engine->seen.isEmpty());
    // The report for PStatementA does exist, so the refusal that follows comes from the absent
    // engine alone.
    grid::reportEngine().reset();
    EXPECT_FALSE(g->ImportParameters(QStringLiteral("O'Neil's sales"), QStringLiteral("PStatementA")));
}

}  // namespace

