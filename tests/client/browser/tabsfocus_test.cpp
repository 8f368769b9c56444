// The rows browser's tabs, focus and keys: the tab choice and the notices
// the sheet hears of it, Ctrl+Left/Right between tabs, Esc to the sheet, and
// the first header-focus notice passed on once, ShiftFocus in the tabs and
// in the split display.
#include "rows_fixture.h"

namespace rowstest {
namespace {

TEST_F(RowsTest, TabChoicesTellTheSheetFromTheSecondOnAndKeysMoveBetweenTabs)
{
    const int invoice = invoiceWithRows(3);
    m_head = dataObject(QStringLiteral("SDInvoice"), QStringLiteral("ID=%1").arg(invoice));
    QELBrowser& b = browse(m_head, layoutOf({sheetOf(QStringLiteral("Rows"), QStringLiteral("SDInvoiceRow"), rowCells()),
                                             sheetOf(QStringLiteral("Relations"), QStringLiteral("GDocRel"))}),
                           true);
    EXPECT_EQ(b.activeSheet(), 1);
    EXPECT_FALSE(m_container.notices.contains(QStringLiteral("ntfyBrowTabClicked")));

    b.selectTab(2);
    EXPECT_EQ(b.activeSheet(), 2);
    EXPECT_EQ(m_container.notices.count(QStringLiteral("ntfyBrowTabClicked")), 1);
    b.selectTab(2);   // the active tab: nothing
    EXPECT_EQ(m_container.notices.count(QStringLiteral("ntfyBrowTabClicked")), 1);

    struct Key {
        int grid;
        int code;
        int shift;
        int activeAfter;
        bool consumed;
    };
    const Key keys[] = {
        {2, keys::vk::Right, keys::shift::Ctrl, 2, false},   // the last tab: left to the grid
        {2, keys::vk::Left, keys::shift::Ctrl, 1, true},
        {1, keys::vk::Left, keys::shift::Ctrl, 1, false},    // the first tab: left to the grid
        {1, keys::vk::Right, keys::shift::Ctrl, 2, true},
        {2, keys::vk::Right, keys::shift::None, 2, false},   // no Ctrl: the grid's key
    };
    for (const Key& k : keys) {
        ASSERT_EQ(b.activeSheet(), k.grid);
        QELGrid* g = b.grid(k.grid);
        ASSERT_TRUE(g);
        int code = k.code, shift = k.shift;
        Q_EMIT g->KeyDown(code, shift);
        EXPECT_EQ(b.activeSheet(), k.activeAfter) << k.code << " on " << k.grid;
        EXPECT_EQ(code == 0, k.consumed) << k.code << " on " << k.grid;
    }

    // Esc reaches the sheet as the browser's KeyDown; other keys do not.
    int keyDowns = 0;
    QObject::connect(&b, &QELBrowser::KeyDown, &b, [&](int& keyCode, int&) {
        EXPECT_EQ(keyCode, keys::vk::Escape);
        ++keyDowns;
    });
    int code = keys::vk::Escape, shift = 0;
    Q_EMIT b.grid(2)->KeyDown(code, shift);
    EXPECT_EQ(keyDowns, 1);
    EXPECT_EQ(code, 0);
}

TEST_F(RowsTest, OnlyTheFirstHeaderFocusNoticeAndTheFirstRowChangeGoToTheSheet)
{
    QELBrowser& b = browseInvoice(invoiceWithRows(3));
    m_container.notices.clear();
    b.ICallBack(nullptr, QStringLiteral("ntfySetFocusToHeader"));
    b.ICallBack(nullptr, QStringLiteral("ntfySetFocusToHeader"));
    EXPECT_EQ(m_container.notices.count(QStringLiteral("ntfySetFocusToHeader")), 1);

    QSignalSpy changed(&b, &QELBrowser::DataChanged);
    b.ICallBack(nullptr, QStringLiteral("BrowserDataChanged"));
    b.ICallBack(nullptr, QStringLiteral("BrowserDataChanged"));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(m_container.notices.count(QStringLiteral("BrowserDataChanged")), 1);
    EXPECT_TRUE(b.DocOB()->isChanged);
    // A new head record starts a new change cycle.
    b.Init(m_head, m_head->Bookmark());
    EXPECT_FALSE(b.DocOB()->isChanged);
    b.ICallBack(nullptr, QStringLiteral("BrowserDataChanged"));
    EXPECT_EQ(changed.count(), 2);
}

// ShiftFocus puts a grid on the first or last cell of its row: in the tabs the
// active grid ("Next" and "Prev" leave it, there is no other grid to go to);
// in the split display "Next" goes from grid 1 to grid 2, "Last" to grid 2.
TEST_F(RowsTest, ShiftFocusPutsAGridOnTheFirstOrLastCellOfItsRow)
{
    struct Case {
        const char* how;
        bool answer;
        bool moves;    // else the grid stays where it was put
        int grid;      // the grid looked at
        bool last;     // on its last cell afterwards (else its first)
    };
    struct Mode {
        int mode;
        std::vector<Case> cases;
    };
    const Mode modes[] = {
        {dispmode::Tabs,
         {{"Last", true, true, 1, true},
          {"first", true, true, 1, false},
          {"LAST", true, true, 1, true},
          {"Next", false, false, 1, true},
          {"Prev", false, false, 1, false},
          {"Other", true, false, 1, true}}},
        {dispmode::Stacked,
         {{"Prev", false, false, 1, true},
          {"Next", true, true, 2, false},
          {"Last", true, true, 2, true},
          {"First", true, true, 1, false}}},
    };
    for (const Mode& m : modes) {
        SCOPED_TRACE(m.mode);
        m_head = dataObject(QStringLiteral("SDInvoice"), QStringLiteral("ID=%1").arg(invoiceWithRows(3)));
        QELBrowser& b = browse(m_head,
                               layoutOf({sheetOf(QStringLiteral("Rows"), QStringLiteral("SDInvoiceRow"), rowCells()),
                                         sheetOf(QStringLiteral("More"), QStringLiteral("SDInvoiceRow"), rowCells())},
                                        m.mode),
                               true);
        ASSERT_EQ(b.activeSheet(), 1);
        for (const Case& c : m.cases) {
            SCOPED_TRACE(c.how);
            QELGrid* g = b.grid(c.grid);
            ASSERT_TRUE(g);
            ASSERT_TRUE(g->FirstCell() && g->LastCell());
            const int first = int(g->FirstCell()->number(layout::CellInfo::Col));
            const int last = int(g->LastCell()->number(layout::CellInfo::Col));
            ASSERT_NE(first, last);
            const int expected = c.last ? last : first;
            // Put the grid where a move shows: on the other end of its row.
            g->setCurrentCell(std::max(g->Row(), 0), c.moves ? (c.last ? first : last) : expected);
            ASSERT_EQ(g->Col(), c.moves ? (c.last ? first : last) : expected);
            EXPECT_EQ(b.ShiftFocus(QString::fromLatin1(c.how)), c.answer);
            EXPECT_EQ(g->Col(), expected);
        }
    }
}

}  // namespace
}  // namespace rowstest
