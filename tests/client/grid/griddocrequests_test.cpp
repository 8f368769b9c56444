// What the window's scripts ask of its grids through "Doc": every grid of
// the window gets each request, and only the grids the request names (by
// link name and data mode) answer it or act on it.
#include "grid_fixture.h"

#include "client/document/docobject.h"
#include "client/scripting/docscripts.h"

#include <QtTest/QSignalSpy>

namespace gridtest {
namespace {

using namespace qel;
using layout::CellInfo;

class GridProxyTest : public GridTest {
protected:
    void SetUp() override
    {
        GridTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        for (const char* code : {"A", "B", "C"})
            m_ids << m_admin->QELConnect()->insertRow(QStringLiteral("GRPriceList"), {QStringLiteral("Code")},
                                                      {Variant(QString::fromLatin1(code))});
        m_window = QELDocObject::create();
        m_doc = std::make_shared<scripting::DocProxy>(m_window, nullptr, QString());
    }
    void TearDown() override
    {
        m_doc.reset();
        m_window.reset();
        GridTest::TearDown();
    }
    static QString filter() { return QStringLiteral("Code IN ('A','B','C')"); }
    std::vector<CellPtr> listCells() { return {makeCell(1, QStringLiteral("Code")), makeCell(1, QStringLiteral("Name"))}; }
    // A grid of the window over the price lists A, B and C.
    std::unique_ptr<QELGrid> windowGrid(Mode mode, const QString& linkName)
    {
        const SDObjectPtr data = mode == Mode::FullCache ? fullCacheOf(QStringLiteral("GRPriceList"), filter())
                                                         : dataObject(QStringLiteral("GRPriceList"), filter(), QStringLiteral("Code"));
        return makeGrid(data, listCells(), mode, [&](QELGrid& g) {
            g.LinkName = linkName;
            g.DocOB()->setScriptOB(m_window);
        });
    }
    Variant ask(const char* member, std::initializer_list<Variant> args = {})
    {
        return m_doc->call(QString::fromLatin1(member), args);
    }
    QString listValue(const QString& column, int32_t id)
    {
        return dbValue(QStringLiteral("SELECT %1 FROM GRPriceList WHERE ID = %2").arg(column).arg(id));
    }

    QList<int32_t> m_ids;
    DocObjectPtr m_window;
    std::shared_ptr<scripting::DocProxy> m_doc;
};

using GridProxyDbTest = OnBothBackends<GridProxyTest>;
QEL_DATA_BACKENDS(GridProxyDbTest);

TEST_P(GridProxyDbTest, CachesAreHandedOutOnlyByTheFullCacheGridWithoutALinkName)
{
    auto lines = windowGrid(Mode::FullCache, QStringLiteral("Lines"));
    auto rows = windowGrid(Mode::RowCache, QString());
    // No grid answers: Nothing and False.
    EXPECT_FALSE(ask("GetCache", {Variant(QStringLiteral("Data")), Variant(QStringLiteral("GRPriceListRel"))}).toObject());
    EXPECT_FALSE(ask("CheckCache", {Variant(QStringLiteral("Data")), Variant(QStringLiteral("GRPriceListRel"))}).isTrue());
    auto full = windowGrid(Mode::FullCache, QString());
    EXPECT_FALSE(ask("CheckCache", {Variant(QStringLiteral("Data")), Variant(QStringLiteral("GRPriceListRel"))}).isTrue());
    const ObjectPtr cache = ask("GetCache", {Variant(QStringLiteral("Data")), Variant(QStringLiteral("GRPriceListRel"))}).toObject();
    ASSERT_TRUE(cache);
    // The secondary cache of the grid's current row, made once.
    EXPECT_EQ(cache, full->SheetOB()->GetCache(QStringLiteral("GRPriceListRel"))->Data());
    EXPECT_EQ(ask("GetCache", {Variant(QStringLiteral("Other")), Variant(QStringLiteral("GRPriceListRel"))}).toObject(), cache);
    EXPECT_TRUE(ask("CheckCache", {Variant(QStringLiteral("Data")), Variant(QStringLiteral("GRPriceListRel"))}).isTrue());
    // A grid that is cleaned up no longer answers.
    full->Cleanup();
    EXPECT_FALSE(ask("GetCache", {Variant(QStringLiteral("Data")), Variant(QStringLiteral("GRPriceListRel"))}).toObject());
    full.reset();
    EXPECT_FALSE(ask("CheckCache", {Variant(QStringLiteral("Data")), Variant(QStringLiteral("GRPriceListRel"))}).isTrue());
}

TEST_P(GridProxyDbTest, OnNewRowIsAnsweredByTheGridsOfTheRightMode)
{
    struct Case {
        const char* name;
        Mode mode;
        const char* linkName;
        bool onAddNewRow;
        int expected;   // -1: the answer is left as it was
    } cases[] = {
        {"full cache on a row", Mode::FullCache, "", false, 0},
        {"full cache on the add-new row", Mode::FullCache, "", true, 1},
        {"full cache with a link name", Mode::FullCache, "Lines", true, -1},
        {"row cache on a row", Mode::RowCache, "Rows", false, 0},
        {"row cache on the add-new row", Mode::RowCache, "Rows", true, 1},
        {"plain list", Mode::Plain, "", true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto g = windowGrid(c.mode, QString::fromLatin1(c.linkName));
        ASSERT_TRUE(g->model()->hasAddNewRow());
        g->setCurrentCell(c.onAddNewRow ? g->model()->rowCount() - 1 : 1, 0);
        for (const bool before : {false, true}) {
            bool answer = before;
            g->DoOnNewRow(answer);
            EXPECT_EQ(answer, c.expected < 0 ? before : c.expected == 1) << before;
        }
    }
    // A new row being edited in the row-edit cache counts; through "Doc" too.
    auto g = windowGrid(Mode::RowCache, QStringLiteral("Rows"));
    EXPECT_FALSE(ask("OnNewRow").isTrue());
    g->setCurrentCell(g->model()->rowCount() - 1, 0);
    ASSERT_TRUE(g->commitCellText(0, QStringLiteral("N")));
    EXPECT_TRUE(ask("OnNewRow").isTrue());
    ASSERT_TRUE(g->Update(false, false));
    EXPECT_FALSE(ask("OnNewRow").isTrue());
}

TEST_P(GridProxyDbTest, RefreshRequestsReachTheGridsTheyName)
{
    auto full = windowGrid(Mode::FullCache, QString());
    auto lines = windowGrid(Mode::FullCache, QStringLiteral("Lines"));
    auto rows = windowGrid(Mode::RowCache, QStringLiteral("Rows"));
    auto plain = windowGrid(Mode::Plain, QString());
    QELGrid* grids[] = {full.get(), lines.get(), rows.get(), plain.get()};
    // Per grid (full, lines, rows, plain): ' ' untouched, 'r' refreshed on its row, 'b' bound again from its first row.
    struct Case {
        const char* what;
        const char* effect;
    } cases[] = {
        {"##rebind", "bbb "}, {"##REBIND", "bbb "}, {"", "rrr "}, {"li", " r  "}, {"ROWS", "  r "},
        {"Rows.Code", "    "}, {"Other", "    "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("'%1'").arg(QString::fromLatin1(c.what)).toStdString());
        std::vector<std::unique_ptr<QSignalSpy>> resets;
        for (QELGrid* g : grids) {
            g->setCurrentCell(1, 0);
            resets.push_back(std::make_unique<QSignalSpy>(g->model(), &QAbstractItemModel::modelReset));
        }
        ask("RefreshBrowser", {Variant(QString::fromLatin1(c.what))});
        settle();
        for (std::size_t i = 0; i < std::size(grids); ++i) {
            const char effect = c.effect[i];
            EXPECT_EQ(resets[i]->count() > 0, effect != ' ') << i;
            EXPECT_EQ(grids[i]->Row(), effect == 'b' ? 0 : 1) << i;
        }
    }
    // A pending cell change is saved before the grid refreshes.
    rows->setCurrentCell(1, 1);
    ASSERT_TRUE(rows->commitCellText(1, QStringLiteral("Saved first")));
    ask("RefreshBrowser", {Variant(QStringLiteral("Rows"))});
    EXPECT_EQ(listValue(QStringLiteral("Name"), m_ids[1]), QStringLiteral("Saved first"));
    EXPECT_FALSE(rows->DataChangedFlag());
    // A link name and a field re-read the current row of that grid only.
    rows->setCurrentCell(1, 1);
    ASSERT_TRUE(rows->commitCellText(1, QStringLiteral("Pending")));
    std::vector<std::unique_ptr<QSignalSpy>> changes;
    for (QELGrid* g : grids)
        changes.push_back(std::make_unique<QSignalSpy>(g->model(), &QAbstractItemModel::dataChanged));
    ask("RefreshBrowser", {Variant(QStringLiteral("rows.Name"))});
    EXPECT_EQ(changes[0]->count() + changes[1]->count() + changes[3]->count(), 0);
    EXPECT_GT(changes[2]->count(), 0);
    EXPECT_TRUE(rows->DataChangedFlag());   // re-read, not saved
    EXPECT_EQ(listValue(QStringLiteral("Name"), m_ids[1]), QStringLiteral("Saved first"));
    rows->CancelUpdate(false);
    // RefreshHeader with a field re-reads the row of a row-cache grid; RefreshRow that of every grid.
    for (const auto& spy : changes)
        spy->clear();
    ask("RefreshHeader", {Variant(QStringLiteral("Name"))});
    EXPECT_EQ(changes[0]->count() + changes[1]->count() + changes[3]->count(), 0);
    EXPECT_GT(changes[2]->count(), 0);
    for (const auto& spy : changes)
        spy->clear();
    ask("RefreshRow");
    for (std::size_t i = 0; i < changes.size(); ++i)
        EXPECT_GT(changes[i]->count(), 0) << i;
}

TEST_P(GridProxyDbTest, ALayoutIsReloadedIntoTheFullCacheGridOfTheArea)
{
    auto full = windowGrid(Mode::FullCache, QString());
    auto lines = windowGrid(Mode::FullCache, QStringLiteral("Lines"));
    auto rows = windowGrid(Mode::RowCache, QStringLiteral("Rows"));
    const Variant oneColumn = cellArray({makeCell(1, QStringLiteral("Name"))});
    EXPECT_TRUE(ask("ReloadLayout", {oneColumn, Variant(QStringLiteral("LINES"))}).isTrue());
    EXPECT_EQ(lines->cellCount(), 1);
    EXPECT_EQ(lines->model()->columnCount(), 1);
    EXPECT_EQ(full->cellCount(), 2);
    // A row-cache grid and an unknown area take nothing.
    EXPECT_FALSE(ask("ReloadLayout", {oneColumn, Variant(QStringLiteral("Rows"))}).isTrue());
    EXPECT_FALSE(ask("ReloadLayout", {oneColumn, Variant(QStringLiteral("Other"))}).isTrue());
    EXPECT_EQ(rows->cellCount(), 2);
    // The empty area is the full-cache grid without a link name.
    EXPECT_TRUE(ask("ReloadLayout", {oneColumn, Variant(QString())}).isTrue());
    EXPECT_EQ(full->cellCount(), 1);
    EXPECT_EQ(lines->cellCount(), 1);
}

}  // namespace
}  // namespace gridtest
