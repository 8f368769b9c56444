// The grid's keyboard: the next and previous cell that may be entered
// (hidden, locked, skipped cells and When scripts), Tab and Enter moves across
// rows, date typing in a cell's editor, Ctrl+arrows for the host, Esc.
#include "grid_fixture.h"

#include <QtTest/QTest>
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
