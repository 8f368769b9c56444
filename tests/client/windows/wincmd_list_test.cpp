// The commands of a list window over a copy of the demo database: the
// window is opened as the main window opens it, and commands reach it
// through its command target.
#include "client/grid/grid_fixture.h"
#include "windows_fixture.h"
#include "client/windows/datawindow.h"
#include "shared/commands.h"

#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>

using namespace qel;

namespace {

constexpr int32_t kPriceListForm = 13;   // the demo database's list form of price lists

class ListWindowCommands : public gridtest::GridTest {
protected:
    void SetUp() override
    {
        GridTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        window::hooks().activeForm = [this]() -> QWidget* { return m_active; };
        window::hooks().msgBox = [this](const QString& prompt, int32_t, const QString&) {
            prompts << prompt;
            return int32_t(answer);
        };
    }
    void TearDown() override
    {
        m_area.reset();
        window::hooks() = window::WindowHooks();
        GridTest::TearDown();
    }

    DataWindow* open()
    {
        if (!m_area) {
            m_area = std::make_unique<QMdiArea>();
            m_area->resize(900, 700);
            m_area->show();
        }
        DataWindow* w = wintest::openListForm(*m_area, kPriceListForm, QStringLiteral("GRPriceList"));
        m_active = w;
        return w;
    }
    static bool command(DataWindow& w, const QString& name)
    {
        Args params{Variant::missing(), Variant::missing(), Variant::missing()};
        return static_cast<IQELCommands&>(w).Execute(name, params);
    }
    static ds::CachePtr cache(DataWindow& w)
    {
        const SDObjectPtr data = w.docOB ? w.docOB->DataOB() : nullptr;
        return data ? data->Data() : nullptr;
    }
    int rows() { return dbValue(QStringLiteral("SELECT COUNT(*) FROM GRPriceList")).toInt(); }

    std::unique_ptr<QMdiArea> m_area;
    QWidget* m_active = nullptr;
};

TEST_F(ListWindowCommands, NavigationMovesTheListsRecordAndStaysAtTheEnds)
{
    addPriceLists({QStringLiteral("NAV1"), QStringLiteral("NAV2"), QStringLiteral("NAV3")});
    DataWindow* w = open();
    ASSERT_TRUE(w && cache(*w));
    const int count = cache(*w)->RecordCount();
    ASSERT_GE(count, 3);
    EXPECT_TRUE(command(*w, QStringLiteral("cmdDataTop")));
    EXPECT_EQ(cache(*w)->AbsolutePosition(), 0);
    EXPECT_TRUE(command(*w, QStringLiteral("cmdDataPrev")));   // stays on the first
    EXPECT_EQ(cache(*w)->AbsolutePosition(), 0);
    EXPECT_TRUE(command(*w, QStringLiteral("CMDDATANEXT")));
    EXPECT_EQ(cache(*w)->AbsolutePosition(), 1);
    EXPECT_TRUE(command(*w, QStringLiteral("cmdDataBottom")));
    EXPECT_EQ(cache(*w)->AbsolutePosition(), count - 1);
    EXPECT_TRUE(command(*w, QStringLiteral("cmdDataNext")));   // stays on the last
    EXPECT_EQ(cache(*w)->AbsolutePosition(), count - 1);
    EXPECT_EQ(cache(*w)->Field(QStringLiteral("Code")).toText(), QStringLiteral("NAV3"));
    settle();
    EXPECT_EQ(w->grid()->Bookmark().toText(), cache(*w)->Bookmark().toText());   // the grid shows the record
}

TEST_F(ListWindowCommands, DeleteAsksAndAnswersWhetherTheRecordWent)
{
    addPriceLists({QStringLiteral("DEL1"), QStringLiteral("DEL2")});
    DataWindow* w = open();
    ASSERT_TRUE(w && cache(*w));
    ASSERT_TRUE(command(*w, QStringLiteral("cmdDataBottom")));
    settle();
    const int before = rows();

    answer = answer::No;
    EXPECT_FALSE(command(*w, QStringLiteral("cmdDataDelete")));
    EXPECT_EQ(prompts.size(), 1);
    EXPECT_EQ(rows(), before);

    answer = answer::Yes;
    prompts.clear();
    EXPECT_TRUE(command(*w, QStringLiteral("cmdDataDelete")));
    EXPECT_EQ(prompts, QStringList{UIStrings::GetUIString(380)});
    EXPECT_EQ(rows(), before - 1);
    EXPECT_EQ(dbValue(QStringLiteral("SELECT COUNT(*) FROM GRPriceList WHERE Code='DEL2'")), QStringLiteral("0"));
}

TEST_F(ListWindowCommands, OnlyTheActiveWindowRunsACommand)
{
    addPriceLists({QStringLiteral("ACT1"), QStringLiteral("ACT2")});
    DataWindow* first = open();
    DataWindow* second = open();
    ASSERT_TRUE(first && second && cache(*first) && cache(*second));
    ASSERT_TRUE(command(*first, QStringLiteral("cmdDataTop")) == false);   // not the active one
    cache(*first)->MoveFirst();
    cache(*second)->MoveFirst();
    EXPECT_TRUE(QELCommands::instance().Execute(QStringLiteral("cmdDataNext")));
    EXPECT_EQ(cache(*first)->AbsolutePosition(), 0);
    EXPECT_EQ(cache(*second)->AbsolutePosition(), 1);
}

}  // namespace

namespace {

// The demo's price-list form is a locked list: its pending changes are
// marked on the document object as the grid's notice would.
TEST_F(ListWindowCommands, NoToDiscardKeepsThePendingChanges)
{
    DataWindow* w = open();
    ASSERT_TRUE(w && w->docOB);
    w->docOB->isChanged = true;
    answer = answer::No;
    EXPECT_FALSE(command(*w, QStringLiteral("cmdDataRevert")));
    EXPECT_TRUE(w->docOB->isChanged);
    EXPECT_EQ(prompts.size(), 1);
}

}  // namespace
