// The grid's keyboard: the next and previous cell that may be entered
// (hidden, locked, skipped cells and When scripts), Tab and Enter moves across
// rows, date typing in a cell's editor, Ctrl+arrows for the host, Esc.
#include "grid_fixture.h"

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>

namespace gridtest {
namespace {

using namespace qel;
using layout::CellInfo;

class GridKeysTest : public GridTest {
protected:
    void SetUp() override
    {
        GridTest::SetUp();
        if (HasFatalFailure())
            return;
        for (const char* code : {"K1", "K2"})
            m_admin->QELConnect()->insertRow(QStringLiteral("GRPriceList"), {QStringLiteral("Code")},
                                             {Variant(QString::fromLatin1(code))});
        m_data = dataObject(QStringLiteral("GRPriceList"), QStringLiteral("Code LIKE 'K%'"), QStringLiteral("Code"));
    }
    // 0 Code, 1 Name (skipped), 2 hidden, 3 locked, 4 BeginDate (When "DateWhen"), 5 EndDate.
    std::unique_ptr<QELGrid> grid()
    {
        return makeGrid(m_data, {makeCell(1, QStringLiteral("Code")),
                                 makeCell(1, QStringLiteral("Name"), true, true, true),
                                 makeCell(1, QStringLiteral("Name"), true, false),
                                 makeCell(1, QStringLiteral("Code"), false),
                                 makeCell(1, QStringLiteral("BeginDate"), true, true, false, false, {},
                                           QStringLiteral("DateWhen")),
                                 makeCell(1, QStringLiteral("EndDate"))});
    }
    static int colOf(const CellPtr& cell) { return cell ? int(cell->number(CellInfo::Col)) : -1; }
    SDObjectPtr m_data;
};

TEST_F(GridKeysTest, NextAndPreviousCellTable)
{
    auto g = grid();
    bool dateWhen = true;
    scripts[QStringLiteral("DateWhen")] = [&] { return Variant(dateWhen); };
    struct Case {
        bool forward;
        int from;
        bool when;
        bool locked;
        int expected;
    } cases[] = {
        {true, -1, true, false, 0},  {true, 0, true, false, 4},   // Name skipped, hidden and locked passed
        {true, 4, true, false, 5},   {true, 5, true, false, -1},  // past the last: none
        {true, 0, false, false, 5},                               // When refuses the date
        {false, 5, true, false, 4},  {false, 4, true, false, 1},  // going back a skipped cell is entered
        {false, 1, true, false, 0},  {false, 0, true, false, -1},
        {true, 0, true, true, 1},    {false, 6, true, true, 5},   // a locked grid: every visible cell
    };
    for (const Case& c : cases) {
        dateWhen = c.when;
        g->setLocked(c.locked);
        const auto cell = c.forward ? g->NextCell(c.from) : g->PrevCell(c.from);
        EXPECT_EQ(colOf(cell), c.expected) << (c.forward ? "next" : "previous") << " of " << c.from
                                           << (c.locked ? " locked" : "") << (c.when ? "" : " when false");
    }
    // Hidden, the grid asks no When script.
    g->hide();
    scriptsRun.clear();
    dateWhen = false;
    g->setLocked(false);
    EXPECT_EQ(colOf(g->NextCell(0)), 4);
    EXPECT_TRUE(scriptsRun.isEmpty());
}

TEST_F(GridKeysTest, TabAndEnterMoveAcrossCellsAndRows)
{
    auto g = grid();
    scripts[QStringLiteral("DateWhen")] = [] { return Variant(true); };
    g->setCurrentCell(0, 0);
    QWidget* view = g->GridCtrl();
    QTest::keyClick(view, Qt::Key_Tab);
    EXPECT_EQ(g->Col(), 4);
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_EQ(g->Col(), 5);
    QTest::keyClick(view, Qt::Key_Tab);   // past the last cell: the next row's first
    EXPECT_EQ(g->Row(), 1);
    EXPECT_EQ(g->Col(), 0);
    QTest::keyClick(view, Qt::Key_Backtab);   // back to the previous row's last
    EXPECT_EQ(g->Row(), 0);
    EXPECT_EQ(g->Col(), 5);
    QTest::keyClick(view, Qt::Key_Backtab);
    EXPECT_EQ(g->Col(), 4);
}

TEST_F(GridKeysTest, CtrlDInTheCodeColumnOfARegisterProposesTheNextFreeCode)
{
    auto g = grid();
    g->setCurrentCell(1, 0);   // K2; K1 and K2 are taken
    QTest::keyClick(g->GridCtrl(), Qt::Key_D, Qt::ControlModifier);
    auto* editor = qobject_cast<QLineEdit*>(g->GridCtrl()->findChild<QLineEdit*>());
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->text(), QStringLiteral("K3"));
    EXPECT_EQ(editor->selectedText(), QStringLiteral("K3"));
    editor->setText(QStringLiteral("K0"));
    QTest::keyClick(editor, Qt::Key_D, Qt::ControlModifier);   // the typed code counts
    EXPECT_EQ(editor->text(), QStringLiteral("K3"));
    // Another column is left to the grid.
    QTest::keyClick(editor, Qt::Key_Escape);
    g->setCurrentCell(1, 5);
    EXPECT_FALSE(g->proposeNextCode(nullptr));
}

TEST_F(GridKeysTest, DateTypingInTheCellEditor)
{
    auto g = grid();
    scripts[QStringLiteral("DateWhen")] = [] { return Variant(true); };
    g->setCurrentCell(0, 4);
    QWidget* view = g->GridCtrl();
    view->setFocus();
    QTest::keyClicks(view, QStringLiteral("1"));
    auto* line = qobject_cast<QLineEdit*>(g->GridCtrl()->openEditor());
    ASSERT_TRUE(line);
    QTest::keyClicks(line, QStringLiteral("4.3.2025"));
    EXPECT_EQ(line->text(), QStringLiteral("14.03.2025"));
    QTest::keyClick(line, Qt::Key_Return);
    EXPECT_FALSE(g->GridCtrl()->editorOpen());
    EXPECT_EQ(g->rowEditData()->Field(QStringLiteral("BeginDate")).toDate(), dateSerial(2025, 3, 14));
    // A text that is no date stays in the editor with its reason.
    g->setCurrentCell(0, 5);
    ASSERT_TRUE(g->GridCtrl()->editCell(g->model()->index(0, 5)));
    line = qobject_cast<QLineEdit*>(g->GridCtrl()->openEditor());
    ASSERT_TRUE(line);
    line->setText(QStringLiteral("99.99.2025"));
    line->setModified(true);
    QString error;
    QObject::connect(g.get(), &QELGrid::CellError, [&](int, const QString& text) { error = text; });
    QTest::keyClick(line, Qt::Key_Return);
    EXPECT_TRUE(g->GridCtrl()->editorOpen());
    EXPECT_TRUE(error.contains(QStringLiteral("dd.mm.yyyy"))) << error.toStdString();
    EXPECT_GE(beeps, 1);
}

// A grid in a window beside another control, as a list or a document shows
// it: an article's code and cost, driven by keys and clicks where the user
// makes them.
class GridInWindowTest : public GridTest {
protected:
    void SetUp() override
    {
        GridTest::SetUp();
        if (HasFatalFailure())
            return;
        m_grid = makeGrid(dataObject(QStringLiteral("GRArticle"), QString(), QStringLiteral("Code")),
                          {makeCell(1, QStringLiteral("Code")), makeCell(1, QStringLiteral("Cost"))});
        m_host.hold(*m_grid, QSize(600, 300));
        settle();
        answer = 1;   // OK
    }
    void TearDown() override
    {
        m_grid.reset();
        GridTest::TearDown();
    }
    QWidget* view() const { return m_grid->GridCtrl(); }
    void click(int row, int col)
    {
        QTest::mouseClick(m_grid->GridCtrl()->viewport(), Qt::LeftButton, {},
                          m_grid->GridCtrl()->visualRect(m_grid->model()->index(row, col)).center());
        settle();
    }
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers);
        settle();
    }
    QLineEdit* editor() const { return qobject_cast<QLineEdit*>(m_grid->GridCtrl()->openEditor()); }
    QString costOf(int row) { return dbValue(QStringLiteral("SELECT Cost FROM GRArticle WHERE Code='%1'").arg(code(row))); }
    QString code(int row) const { return m_grid->model()->data(m_grid->model()->index(row, 0), Qt::DisplayRole).toString(); }

    WindowBeside m_host;
    std::unique_ptr<QELGrid> m_grid;
};

TEST_F(GridInWindowTest, TabFromTheViewMovesBetweenCellsBesideOtherControls)
{
    click(0, 0);
    press(Qt::Key_Tab);
    EXPECT_EQ(m_grid->Col(), 1);
    EXPECT_EQ(QApplication::focusWidget(), view());
    press(Qt::Key_Tab);   // past the row's last cell: the next row's first
    EXPECT_EQ(m_grid->Row(), 1);
    EXPECT_EQ(m_grid->Col(), 0);
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(m_grid->Row(), 0);
    EXPECT_EQ(m_grid->Col(), 1);
    EXPECT_EQ(QApplication::focusWidget(), view());
}

// The user sees which control types: the grid's current cell is drawn in a
// muted colour while another control has the keyboard.
TEST_F(GridInWindowTest, TheCurrentCellLooksDifferentWithoutTheKeyboard)
{
    click(0, 0);
    ASSERT_EQ(QApplication::focusWidget(), view());
    // Inside the cell, clear of its text (left) and of the focus frame (edges).
    const auto inside = [&](int row) {
        const QRect r = m_grid->GridCtrl()->visualRect(m_grid->model()->index(row, 0));
        return QPoint(r.right() - 5, r.center().y());
    };
    const auto colourAt = [&](const QPoint& p) { return m_grid->GridCtrl()->viewport()->grab().toImage().pixelColor(p); };
    const QColor focused = colourAt(inside(0));
    m_host.next.setFocus();
    settle();
    ASSERT_NE(QApplication::focusWidget(), view());
    const QColor muted = colourAt(inside(0));
    // Clearly lighter, not a shade a user cannot tell.
    EXPECT_GT(muted.lightness() - focused.lightness(), 40) << focused.name().toStdString() << " " << muted.name().toStdString();
    // Still marked: not the colour of a row that is not current.
    EXPECT_NE(muted, colourAt(inside(1)));
    // The keyboard back: the full colour again.
    click(0, 0);
    EXPECT_EQ(colourAt(inside(0)), focused);
}

TEST_F(GridInWindowTest, KeysTypedWhileTheEditorOpensReachItInTheirOrder)
{
    // The cost column's When script runs while the editor opens; the user
    // goes on typing meanwhile.
    bool typing = false;
    m_grid->cells()[1]->setSlot(CellInfo::When, Variant(QStringLiteral("TypedMeanwhile")));
    scripts.insert(QStringLiteral("TypedMeanwhile"), [this, &typing] {
        if (std::exchange(typing, false))
            QTest::keyClicks(view(), QStringLiteral("25"));
        return Variant(true);
    });
    click(0, 1);
    ASSERT_FALSE(editor());
    typing = true;
    QTest::keyClick(view(), '1');
    ASSERT_TRUE(editor());
    EXPECT_EQ(editor()->text(), QStringLiteral("125"));
    press(Qt::Key_Return);
    EXPECT_EQ(costOf(0).toDouble(), 125.0);
}

TEST_F(GridInWindowTest, ARefusedTextStaysInItsEditorWithAMessageNamingTheColumn)
{
    const QString cost = costOf(0);
    const QString shown = m_grid->model()->data(m_grid->model()->index(0, 1), Qt::DisplayRole).toString();
    click(0, 1);
    QTest::keyClicks(view(), QStringLiteral("abc"));   // the first key opens the editor
    ASSERT_TRUE(editor());
    ASSERT_EQ(editor()->text(), QStringLiteral("abc"));

    // Enter, Tab, a click on another row and the save: each is told why,
    // as the program's message naming the column; the text stays.
    const auto refused = [&](const char* what) {
        SCOPED_TRACE(what);
        ASSERT_TRUE(editor());
        EXPECT_EQ(editor()->text(), QStringLiteral("abc"));
        EXPECT_EQ(m_grid->Row(), 0);
        EXPECT_EQ(m_grid->Col(), 1);
        EXPECT_EQ(QApplication::focusWidget(), editor());
        ASSERT_EQ(prompts.size(), 1) << prompts.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(prompts.front().contains(QStringLiteral("\"Cost\""))) << prompts.front().toStdString();
        EXPECT_TRUE(prompts.front().contains(QStringLiteral("number"))) << prompts.front().toStdString();
        prompts.clear();
    };
    press(Qt::Key_Return);
    refused("Enter");
    press(Qt::Key_Tab);
    refused("Tab");
    click(1, 0);
    refused("a click on another row");
    click(0, 0);
    refused("a click on another cell of the row");
    EXPECT_FALSE(m_grid->Update(true, false));
    refused("the save");
    EXPECT_EQ(costOf(0), cost);

    // Esc cancels: the cell shows its value again, nothing was written.
    press(Qt::Key_Escape);
    EXPECT_FALSE(editor());
    EXPECT_EQ(m_grid->model()->data(m_grid->model()->index(0, 1), Qt::DisplayRole).toString(), shown);
    EXPECT_TRUE(prompts.isEmpty());
    EXPECT_EQ(costOf(0), cost);

    // A number goes: Enter moves on to the next row, which saves the row left.
    QTest::keyClicks(view(), QStringLiteral("12.5"));
    press(Qt::Key_Return);
    EXPECT_TRUE(prompts.isEmpty()) << prompts.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(m_grid->Row(), 1);
    EXPECT_EQ(costOf(0).toDouble(), 12.5);
}

TEST_F(GridKeysTest, CtrlArrowsReachTheHostAndEscDropsTheRow)
{
    auto g = grid();
    g->setCurrentCell(0, 0);
    int keys = 0;
    bool consume = true;
    QObject::connect(g.get(), &QELGrid::KeyDown, [&](int& code, int& shift) {
        ++keys;
        EXPECT_EQ(shift, keys::shift::Ctrl);
        if (consume)
            code = 0;
    });
    EXPECT_TRUE(g->handleKeyDown(keys::vk::Right, keys::shift::Ctrl));
    consume = false;
    EXPECT_FALSE(g->handleKeyDown(keys::vk::Left, keys::shift::Ctrl));
    EXPECT_FALSE(g->handleKeyDown(keys::vk::Left, keys::shift::None));   // only Ctrl+arrows are raised
    EXPECT_EQ(keys, 2);
    // Ctrl+Shift+Page Down on the last row stays there.
    EXPECT_TRUE(g->handleKeyDown(keys::vk::PageDown, keys::shift::Ctrl | keys::shift::Shift));
    EXPECT_TRUE(g->handleKeyDown(keys::vk::PageDown, keys::shift::Ctrl | keys::shift::Shift));
    EXPECT_EQ(g->Row(), 1);
    ASSERT_TRUE(g->commitCellText(0, QStringLiteral("K9")));
    EXPECT_TRUE(g->handleKeyDown(keys::vk::Escape, keys::shift::None));
    EXPECT_FALSE(g->DataChangedFlag());
    EXPECT_EQ(g->model()->shownText(1, 0), QStringLiteral("K2"));
    EXPECT_FALSE(g->Update(false, false));   // no row edit left: nothing to save
    EXPECT_EQ(dbValue(QStringLiteral("SELECT COUNT(*) FROM GRPriceList WHERE Code = 'K9'")), QStringLiteral("0"));
}

}  // namespace
}  // namespace gridtest
