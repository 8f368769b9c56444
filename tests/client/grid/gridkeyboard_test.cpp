// The grid's key table (grid::GridKeyboard) over a grid of three price
// lists: which handler owns a key, in the table's order (a key the first
// handlers pass reaches the later ones), what it does, and the skipped
// Ctrl+arrow after the grid's own move.
#include "grid_fixture.h"

#include "client/grid/gridsides.h"
#include "client/grid/gridview.h"
#include "shared/keys.h"

namespace gridtest {
namespace {

using namespace qel;

class GridKeyboardTest : public GridTest {
protected:
    void SetUp() override
    {
        GridTest::SetUp();
        if (HasFatalFailure())
            return;
        addPriceLists({QStringLiteral("KB1"), QStringLiteral("KB2"), QStringLiteral("KB3")});
        m_data = dataObject(QStringLiteral("GRPriceList"), QStringLiteral("Code LIKE 'KB%'"), QStringLiteral("Code"));
    }
    std::unique_ptr<QELGrid> grid()
    {
        return makeGrid(m_data, {makeCell(1, QStringLiteral("Code")), makeCell(1, QStringLiteral("Name"))});
    }
    SDObjectPtr m_data;
};

TEST_F(GridKeyboardTest, TheKeyTableGivesEachKeyToItsOwner)
{
    constexpr int None = keys::shift::None, Ctrl = keys::shift::Ctrl, Shift = keys::shift::Shift;
    struct Case {
        const char* what;
        int code;
        int shift;
        bool changed;      // the current row has a cell change first
        bool taken;        // the table consumes the key
        int row;           // the current row afterwards
        int col;
    } cases[] = {
        {"a letter is the view's", keys::vk::letter('A'), None, false, false, 1, 1},
        {"Ctrl+Tab is a hot key of the program", keys::vk::Tab, Ctrl, false, true, 1, 1},
        {"Ctrl+Page Down is a hot key of the program", keys::vk::PageDown, Ctrl, false, true, 1, 1},
        {"Ctrl+Shift+Home goes to the first row", keys::vk::Home, Ctrl | Shift, false, true, 0, 1},
        {"Ctrl+Shift+End goes to the last row", keys::vk::End, Ctrl | Shift, false, true, 2, 1},
        {"Ctrl+Shift+Page Up goes one row up", keys::vk::PageUp, Ctrl | Shift, false, true, 0, 1},
        {"with a change Ctrl+Tab is nobody's", keys::vk::Tab, Ctrl, true, false, 1, 1},
        {"Tab goes to the next cell", keys::vk::Tab, None, false, true, 2, 0},
        {"Shift+Tab goes to the previous cell", keys::vk::Tab, Shift, false, true, 1, 0},
        {"Esc without a change is the view's", keys::vk::Escape, None, false, false, 1, 1},
        {"Insert toggles the row's selection and steps down", keys::vk::Insert, None, false, true, 2, 1},
        {"Ctrl+N goes to the add-new row", keys::vk::letter('N'), Ctrl, false, true, 3, 0},
    };
    for (const Case& c : cases) {
        auto g = grid();
        g->setCurrentCell(1, 1);
        if (c.changed) {
            ASSERT_TRUE(g->commitCellText(1, QStringLiteral("Changed"))) << c.what;
        }
        grid::GridKeyboard keyboard(*g, grid::keyboardSide(g->context()));
        const QModelIndex firstCell = g->model()->index(1, 0);
        const bool firstCellSelected = g->GridCtrl()->selectionModel()->isSelected(firstCell);
        EXPECT_EQ(keyboard.handleKeyDown(c.code, c.shift), c.taken) << c.what;
        EXPECT_EQ(g->Row(), c.row) << c.what;
        EXPECT_EQ(g->Col(), c.col) << c.what;
        // Insert toggles the selection of the row's cells; a key that leaves the current cell selects nothing.
        const bool selected = g->GridCtrl()->selectionModel()->isSelected(firstCell);
        if (c.code == keys::vk::Insert) {
            EXPECT_NE(selected, firstCellSelected) << c.what;
        } else if (c.row == 1 && c.col == 1) {
            EXPECT_EQ(selected, firstCellSelected) << c.what;
        }
    }
}

TEST_F(GridKeyboardTest, F9ShowsAndHidesTheFooter)
{
    auto g = grid();
    g->setCurrentCell(0, 0);
    grid::GridKeyboard keyboard(*g, grid::keyboardSide(g->context()));
    ASSERT_FALSE(g->FooterShown());
    EXPECT_TRUE(keyboard.handleKeyDown(keys::vk::F9, keys::shift::None));
    EXPECT_TRUE(g->FooterShown());
    EXPECT_TRUE(keyboard.handleKeyDown(keys::vk::F9, keys::shift::None));
    EXPECT_FALSE(g->FooterShown());
    EXPECT_FALSE(keyboard.handleKeyDown(keys::vk::F9, keys::shift::Shift));   // Shift+F9 is not its key
    EXPECT_FALSE(g->FooterShown());
}

TEST_F(GridKeyboardTest, TheGridsOwnCtrlArrowIsSkippedOnceAndOnlyUntilAnotherKey)
{
    auto g = grid();
    g->setCurrentCell(0, 0);
    int raised = 0;
    QObject::connect(g.get(), &QELGrid::KeyDown, [&](int& code, int&) {
        ++raised;
        code = 0;   // the host takes it
    });
    grid::GridKeyboard keyboard(*g, grid::keyboardSide(g->context()));
    keyboard.skipNextCtrlArrow();
    EXPECT_FALSE(keyboard.handleKeyDown(keys::vk::Right, keys::shift::Ctrl));   // the grid's own move: not raised
    EXPECT_EQ(raised, 0);
    EXPECT_TRUE(keyboard.handleKeyDown(keys::vk::Right, keys::shift::Ctrl));    // the next one reaches the host
    EXPECT_EQ(raised, 1);
    keyboard.skipNextCtrlArrow();
    keyboard.handleKeyDown(keys::vk::letter('A'), keys::shift::None);           // any other key ends the skip
    EXPECT_TRUE(keyboard.handleKeyDown(keys::vk::Left, keys::shift::Ctrl));
    EXPECT_EQ(raised, 2);
}

// The rest of the grid as the keys see it, recording what they ask.
class StandInSide final : public grid::GridKeyboard::Grid {
public:
    explicit StandInSide(QELGrid& grid) : m_grid(grid) {}
    QELBug& bug() override { return m_bug; }
    bool allowRowSelect() const override { return true; }
    bool dataChanged() const override { return false; }
    bool rowEdited() const override { return false; }
    bool cellRefused() const override { return false; }
    bool closed() const override { return false; }
    Variant editedRowBookmark() const override { return m_grid.Bookmark(); }
    Variant runScript(const QString&) override { return Variant(true); }
    void positionSheet(const Variant&) override {}
    void setStatus(const QString&) override {}
    bool isLinkCell(int) override { return false; }
    bool duplicateCurrentRow() override { return false; }
    bool mayDelete() override { return false; }
    void deleteSelectedRows() override {}
    void lookupAfresh() override { ++lookups; }
    void dropWaits() override { ++waitsDropped; }
    void dropTreeTarget() override {}
    void rowLeft() override { ++rowsLeft; }
    bool rowWhen() const override { return true; }
    void setRowWhen(bool) override {}
    void noteRowChange(const Variant& bookmark) override { rowChanges.push_back(bookmark.toText()); }

    int lookups = 0;
    int waitsDropped = 0;
    int rowsLeft = 0;
    std::vector<QString> rowChanges;

private:
    QELGrid& m_grid;
    QELBug m_bug;
};

TEST_F(GridKeyboardTest, AMoveToAnotherRowOrAfterTheRowsWereReadAgainIsARowChange)
{
    auto g = grid();
    auto owned = std::make_unique<StandInSide>(*g);
    StandInSide& side = *owned;
    grid::GridKeyboard keyboard(*g, std::move(owned));
    struct Case {
        const char* what;
        int row;
        int col;
        bool reloaded;     // the rows were read again before the move
        bool rowChange;    // RowChange is asked for the row, and the row left is let go
    } cases[] = {
        {"the first cell entered is a row change", 0, 0, false, true},
        {"another cell of the row is none", 0, 1, false, false},
        {"another row is one", 1, 1, false, true},
        {"the same cell after the rows were read again is one", 1, 1, true, true},
        {"the same cell again is none", 1, 1, false, false},
    };
    int lastRow = -1, lastCol = -1;
    for (const Case& c : cases) {
        g->setCurrentCell(c.row, c.col);
        const std::size_t asked = side.rowChanges.size();
        const int left = side.rowsLeft, lookups = side.lookups;
        if (c.reloaded)
            keyboard.rowsReloaded();
        keyboard.rowColChanged(lastRow, lastCol);
        EXPECT_EQ(side.rowChanges.size(), asked + (c.rowChange ? 1 : 0)) << c.what;
        if (c.rowChange && side.rowChanges.size() > asked) {
            EXPECT_EQ(side.rowChanges.back(), g->Bookmark().toText()) << c.what;
        }
        EXPECT_EQ(side.rowsLeft, left + (c.rowChange ? 1 : 0)) << c.what;
        EXPECT_EQ(side.lookups, lookups + 1) << c.what;   // every move starts the look-up afresh
        lastRow = c.row;
        lastCol = c.col;
    }
}

}  // namespace
}  // namespace gridtest
