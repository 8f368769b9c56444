// F4 on a link cell into the article register through the advanced search
// (a stub here) when the user option "AdvancedSearch" of the register is on:
// the request (fields, caption, the groups and the row's group, the detailed
// mode the user left), the chosen article and group written into the row,
// the mode kept; with the option off, or for another register, the quick
// find as before.
#include "grid_fixture.h"

#include "client/grid/advsearch.h"
#include "client/grid/quickfind.h"
#include "components/dataserver/server/connection.h"

#include <QtTest/QTest>

namespace gridtest {
namespace {

using namespace qel;

struct LookUpStubs {
    LookUpStubs()
    {
        grid::quickFindDialog() = [this](const grid::QuickFindRequest&) -> grid::QuickFindDialog::result_type {
            ++quickFinds;
            return {};
        };
        grid::advancedSearchDialog() = [this](const grid::AdvancedSearchRequest& r) {
            requests.push_back(r);
            openWhileShown = grid && grid->QuickFindOpen();
            return answer;
        };
    }
    ~LookUpStubs()
    {
        grid::quickFindDialog() = nullptr;
        grid::advancedSearchDialog() = nullptr;
    }
    int quickFinds = 0;
    std::vector<grid::AdvancedSearchRequest> requests;
    grid::AdvancedSearchAnswer answer;
    QELGrid* grid = nullptr;
    bool openWhileShown = false;
};

class GridAdvSearchTest : public GridTest {
protected:
    void SetUp() override
    {
        GridTest::SetUp();
        if (HasFatalFailure())
            return;
        m_article = dbValue(QStringLiteral("SELECT ID FROM GRArticle WHERE Code = 'A1001'")).toInt();
        m_other = dbValue(QStringLiteral("SELECT ID FROM GRArticle WHERE Code = 'A1002'")).toInt();
        m_tools = dbValue(QStringLiteral("SELECT ID FROM GRArticleCat WHERE Code = 'TOOLS'")).toInt();
        m_power = dbValue(QStringLiteral("SELECT ID FROM GRArticleCat WHERE Code = 'POWER'")).toInt();
        ASSERT_NE(m_article, 0);
        ASSERT_NE(m_power, 0);
    }
    void setOption(bool on)
    {
        const auto c = m_admin->QELConnect();
        c->WriteOption(c->UserID(), QStringLiteral("GRArticle"), QStringLiteral("AdvancedSearch"), Variant(on));
    }
    // The article's group relation: its article (a link into the articles) and its group.
    std::unique_ptr<QELGrid> relationGrid()
    {
        auto g = makeGrid(dataObject(QStringLiteral("GRArticleCATREL"),
                                     QStringLiteral("IDGRArticle = ") + QString::number(m_article)),
                          {makeCell(celltype::LinkCombo, QStringLiteral("GRArticle.Code")),
                           makeCell(celltype::LinkCombo, QStringLiteral("GRArticleCat.Code"))});
        g->setCurrentCell(0, 0);
        return g;
    }
    QString stored(const char* column)
    {
        return dbValue(QStringLiteral("SELECT %1 FROM GRArticleCATREL WHERE ID = %2")
                           .arg(QLatin1String(column), QString::number(m_relation)));
    }
    int32_t m_article = 0, m_other = 0, m_tools = 0, m_power = 0, m_relation = 0;
};

TEST_F(GridAdvSearchTest, TheOptionTurnsF4OnAnArticleIntoTheAdvancedSearch)
{
    LookUpStubs stubs;
    auto g = relationGrid();
    stubs.grid = g.get();
    m_relation = dbValue(QStringLiteral("SELECT ID FROM GRArticleCATREL WHERE IDGRArticle = %1").arg(m_article)).toInt();
    // The option off: the quick find.
    QTest::keyClick(g->GridCtrl(), Qt::Key_F4);
    EXPECT_EQ(stubs.quickFinds, 1);
    EXPECT_TRUE(stubs.requests.empty());

    setOption(true);
    // Cancelled: the row stays.
    QTest::keyClick(g->GridCtrl(), Qt::Key_F4);
    ASSERT_EQ(stubs.requests.size(), 1u);
    EXPECT_EQ(stubs.quickFinds, 1);
    EXPECT_TRUE(stubs.openWhileShown);
    EXPECT_FALSE(g->QuickFindOpen());
    EXPECT_FALSE(g->DataChangedFlag());
    const grid::AdvancedSearchRequest& r = stubs.requests[0];
    EXPECT_EQ(r.fieldName, QStringLiteral("Code"));
    EXPECT_EQ(r.fieldsList, QStringLiteral("Code,Name"));
    EXPECT_TRUE(r.filter.isEmpty());
    EXPECT_TRUE(r.caption.startsWith(QStringLiteral("Articles > Code: "))) << r.caption.toStdString();
    EXPECT_TRUE(r.caption.endsWith(QStringLiteral("Find")));
    ASSERT_TRUE(r.rows);
    EXPECT_EQ(r.rows->TypeName().toLower(), QStringLiteral("grarticle"));
    ASSERT_TRUE(r.groups);
    EXPECT_EQ(r.groups->TypeName().toLower(), QStringLiteral("grarticlecat"));
    EXPECT_EQ(r.groupId, std::optional<int32_t>(m_tools));
    EXPECT_FALSE(r.detailed);
    EXPECT_EQ(r.searchText, QStringLiteral("A1001"));

    // Chosen in detailed mode with another group: both go into the row, the mode is kept.
    stubs.answer.canceled = false;
    stubs.answer.id = Variant(int(m_other));
    stubs.answer.groupId = m_power;
    stubs.answer.detailed = true;
    QTest::keyClick(g->GridCtrl(), Qt::Key_F4);
    ASSERT_EQ(stubs.requests.size(), 2u);
    EXPECT_TRUE(g->DataChangedFlag());
    EXPECT_EQ(g->model()->shownText(0, 0), QStringLiteral("A1002"));
    ASSERT_TRUE(g->commitRow()) << g->statusText().toStdString();
    EXPECT_EQ(stored("IDGRArticle").toInt(), m_other);
    EXPECT_EQ(stored("IDGRArticleCat").toInt(), m_power);
    const auto c = m_admin->QELConnect();
    EXPECT_TRUE(c->ReadOption(c->UserID(), QStringLiteral("Search_GRArticleCATREL_GRArticle.Code"),
                              QStringLiteral("Detailed"), Variant(false))
                    .isTrue());

    // The next look-up asks in detailed mode; the same article and group again change nothing.
    g->setCurrentCell(0, 0);
    QTest::keyClick(g->GridCtrl(), Qt::Key_F4);
    ASSERT_EQ(stubs.requests.size(), 3u);
    EXPECT_TRUE(stubs.requests[2].detailed);
    EXPECT_EQ(stubs.requests[2].groupId, std::optional<int32_t>(m_power));
    EXPECT_FALSE(g->DataChangedFlag());

    // Only the group chosen anew: the row takes it.
    stubs.answer.groupId = m_tools;
    QTest::keyClick(g->GridCtrl(), Qt::Key_F4);
    EXPECT_TRUE(g->DataChangedFlag());
    ASSERT_TRUE(g->commitRow());
    EXPECT_EQ(stored("IDGRArticleCat").toInt(), m_tools);
    EXPECT_EQ(stored("IDGRArticle").toInt(), m_other);
}

TEST_F(GridAdvSearchTest, LinksIntoOtherRegistersKeepTheQuickFind)
{
    setOption(true);
    LookUpStubs stubs;
    auto g = relationGrid();
    g->setCurrentCell(0, 1);
    QTest::keyClick(g->GridCtrl(), Qt::Key_F4);
    EXPECT_EQ(stubs.quickFinds, 1);
    EXPECT_TRUE(stubs.requests.empty());
}

}  // namespace
}  // namespace gridtest
