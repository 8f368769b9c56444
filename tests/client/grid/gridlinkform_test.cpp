// Link and sub-object forms from grid cells: the request a link cell makes
// (its record, the link path's field, a suffix only the window knows), the
// picked record written into the key field once, a cell without a form
// (text 618), a read-only form nothing waits for, a sub-object form the rows
// wait for, and a row change that drops the wait.
#include "grid_fixture.h"

#include "client/document/cellvalue.h"
#include "shared/commands.h"

#include <QtTest/QTest>

#include <functional>
#include <QtWidgets/QApplication>

namespace gridtest {
namespace {

using namespace qel;
using layout::CellInfo;

TEST(GridLinkForm, ChosenIdsOfACellText)
{
    struct Case {
        const char* text;
        int32_t id;
        const char* list;
    } cases[] = {
        {"12,15", 12, "12,15"}, {" 7 ", 7, "7"}, {"", 0, ""}, {"abc", 0, ""}, {"x,5", 0, ""}, {"0", 0, ""},
    };
    for (const Case& c : cases) {
        const grid::ChosenIds ids = grid::chosenIdsOf(QString::fromLatin1(c.text));
        EXPECT_EQ(ids.id, c.id) << c.text;
        EXPECT_EQ(ids.list, QString::fromLatin1(c.list)) << c.text;
    }
}

class GridLinkFormTest : public GridTest {
protected:
    void SetUp() override
    {
        GridTest::SetUp();
        if (HasFatalFailure())
            return;
        addPriceLists({QStringLiteral("LF1"), QStringLiteral("LF2")});
        m_data = dataObject(QStringLiteral("GRPriceList"), QStringLiteral("Code LIKE 'LF%'"), QStringLiteral("Code"));
        for (int i = 0; i < 2; ++i)
            m_currencies << dbValue(QStringLiteral("SELECT ID FROM GRCurrency ORDER BY ID LIMIT 1 OFFSET %1").arg(i));
    }
    std::unique_ptr<QELGrid> gridWith(const CellPtr& cell, std::vector<CellPtr> more = {})
    {
        std::vector<CellPtr> cells{makeCell(1, QStringLiteral("Code")), cell};
        cells.insert(cells.end(), more.begin(), more.end());
        auto g = makeGrid(m_data, cells);
        QObject::connect(g.get(), &QELGrid::LinkFormRequested, [this](const grid::CellLinkRequest& r, bool& shown) {
            requests.push_back(r);
            shown = true;
        });
        return g;
    }
    static CellPtr withForm(const CellPtr& cell)
    {
        cell->linkInfo()->setFormId(7);
        return cell;
    }
    SDObjectPtr m_data;
    QStringList m_currencies;
    std::vector<grid::CellLinkRequest> requests;
};

TEST_F(GridLinkFormTest, ShiftF4OnALinkCellTakesThePickedRecordOnce)
{
    ASSERT_GE(m_currencies.size(), 2);
    auto g = gridWith(withForm(makeCell(celltype::LinkCombo, QStringLiteral("GRCurrency.Code"))));
    g->setCurrentCell(0, 1);
    ASSERT_TRUE(g->chooseLinkId(1, Variant(m_currencies[0].toInt())));
    ASSERT_TRUE(g->commitRow());
    g->setCurrentCell(0, 1);
    QTest::keyClick(g->GridCtrl(), Qt::Key_F4, Qt::ShiftModifier);
    ASSERT_EQ(requests.size(), 1u);
    const grid::CellLinkRequest& r = requests[0];
    EXPECT_EQ(r.col, 1);
    EXPECT_FALSE(r.subObject);
    EXPECT_FALSE(r.readOnly);
    EXPECT_FALSE(r.asDocument);
    EXPECT_EQ(r.selectField, QStringLiteral("Code"));
    EXPECT_EQ(r.chosenId, m_currencies[0].toInt());
    ASSERT_FALSE(r.suffix.isEmpty());
    EXPECT_EQ(g->cellLinkSuffix(), r.suffix);
    // Another suffix is no answer; the window's answer is taken once.
    EXPECT_FALSE(QELCommands::instance().Execute(QStringLiteral("cmdSelectRecordID#other"), Variant(m_currencies[1].toInt())));
    EXPECT_TRUE(QELCommands::instance().Execute(QStringLiteral("cmdSelectRecordID") + r.suffix,
                                                Variant(m_currencies[1].toInt()), Variant(QString()), Variant(false)));
    EXPECT_TRUE(g->DataChangedFlag());
    EXPECT_TRUE(g->cellLinkSuffix().isEmpty());
    EXPECT_FALSE(QELCommands::instance().Execute(QStringLiteral("cmdSelectRecordID") + r.suffix,
                                                 Variant(m_currencies[0].toInt())));
    ASSERT_TRUE(g->commitRow());
    settle();
    EXPECT_EQ(dbValue(QStringLiteral("SELECT IDGRCurrency FROM GRPriceList WHERE Code='LF1'")), m_currencies[1]);

    // Ctrl+Shift+F2: the record's document form.
    g->setCurrentCell(0, 1);
    QTest::keyClick(g->GridCtrl(), Qt::Key_F2, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_TRUE(requests[1].asDocument);
    // A row change drops the wait: a later answer belongs to the old row.
    g->setCurrentCell(1, 1);
    EXPECT_TRUE(g->cellLinkSuffix().isEmpty());
    // A locked grid opens the form for viewing; nothing waits for it.
    g->setLocked(true);
    QTest::keyClick(g->GridCtrl(), Qt::Key_F4, Qt::ShiftModifier);
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_TRUE(requests[2].readOnly);
    EXPECT_TRUE(requests[2].suffix.isEmpty());
    EXPECT_TRUE(g->cellLinkSuffix().isEmpty());
}

// After the record chosen in the form is written the grid moves one shown
// cell to the right, as the Right key (with the keyboard's modifiers). Coming
// with Ctrl (still held) that key is no Ctrl+Right for the host; a plain Right
// clears the skip, so the user's next Ctrl+arrow reaches the host. Until the cell changes, a text
// not in the list is refused without opening the form again.
TEST_F(GridLinkFormTest, TheMoveAfterAChoiceOpensNoLookupAndIsNoCtrlArrow)
{
    ASSERT_GE(m_currencies.size(), 2);
    auto g = gridWith(withForm(makeCell(celltype::LinkCombo, QStringLiteral("GRCurrency.Code"))),
                      {makeCell(1, QStringLiteral("ID"), true, false), makeCell(1, QStringLiteral("Name"))});
    int hostCtrlArrows = 0;
    QObject::connect(g.get(), &QELGrid::KeyDown, [&](int&, int&) { ++hostCtrlArrows; });
    QApplication::setActiveWindow(g->GridCtrl()->window());
    g->GridCtrl()->setFocus();
    const auto typeNotInList = [&] {
        ASSERT_TRUE(g->OpenDropDown(1, QStringLiteral("zz")));
        QTest::keyClick(g->dropDown()->list(), Qt::Key_Return);
        if (g->DropOpen())
            QTest::keyClick(g->dropDown()->list(), Qt::Key_Escape);
    };
    for (const bool ctrlHeld : {true, false}) {
        SCOPED_TRACE(ctrlHeld ? "Ctrl held" : "no Ctrl");
        requests.clear();
        hostCtrlArrows = 0;
        g->setCurrentCell(0, 1);
        QTest::keyClick(g->GridCtrl(), Qt::Key_F4, Qt::ShiftModifier);
        ASSERT_EQ(requests.size(), 1u);
        const QString suffix = requests[0].suffix;
        EXPECT_TRUE(QELCommands::instance().Execute(QStringLiteral("cmdSelectRecordID") + suffix,
                                                    Variant(m_currencies[ctrlHeld ? 1 : 0].toInt()), Variant(QString()),
                                                    Variant(false)));
        EXPECT_TRUE(g->DataChangedFlag());
        // Typed on before the move: not found, refused; the form is not opened again.
        typeNotInList();
        EXPECT_EQ(requests.size(), 1u);
        EXPECT_EQ(g->Col(), 1);
        // The Right key arrives with Ctrl when the user still holds it.
        if (ctrlHeld)
            QTest::keyClick(g->GridCtrl(), Qt::Key_Right, Qt::ControlModifier);
        settle();
        EXPECT_EQ(g->Col(), 3);   // the hidden ID column skipped
        EXPECT_EQ(g->Row(), 0);
        EXPECT_EQ(hostCtrlArrows, 0);
        // The user's own Ctrl+Left reaches the host.
        QTest::keyClick(g->GridCtrl(), Qt::Key_Left, Qt::ControlModifier);
        EXPECT_EQ(hostCtrlArrows, 1);
        // On the cell again, a text not in the list opens the form.
        g->setCurrentCell(0, 1);
        typeNotInList();
        EXPECT_EQ(requests.size(), 2u);
        ASSERT_TRUE(g->commitRow());
        settle();
    }
    EXPECT_EQ(dbValue(QStringLiteral("SELECT IDGRCurrency FROM GRPriceList WHERE Code='LF1'")), m_currencies[0]);
}

// The cell's stored input filter goes to the form only for a look-up the
// user started by typing a text not in the list (and again after a choice on
// the same cell); the button alone shows the form unfiltered. The condition
// reaches the form as it is: quotes in it are not touched.
TEST_F(GridLinkFormTest, ALookupStartedByTypingGivesTheFormTheCellsInputFilter)
{
    const CellPtr cell = withForm(makeCell(celltype::LinkCombo, QStringLiteral("GRCurrency.Code")));
    const QString filter = QStringLiteral("Code LIKE 'E''%'");
    cell->setSlot(CellInfo::InputFilterID, Variant(5));
    cell->setSlot(CellInfo::InputFilter, Variant(filter));   // as read once from its filter row
    auto g = gridWith(cell, {makeCell(1, QStringLiteral("Name"))});
    g->setCurrentCell(0, 1);
    struct Step {
        const char* what;
        std::function<void()> act;
        const char* filter;
    } steps[] = {
        {"F4", [&] { QTest::keyClick(g->GridCtrl(), Qt::Key_F4, Qt::ShiftModifier); }, ""},
        {"typed, not in the list",
         [&] {
             ASSERT_TRUE(g->OpenDropDown(1, QStringLiteral("zz")));
             QTest::keyClick(g->dropDown()->list(), Qt::Key_Return);
         },
         "Code LIKE 'E''%'"},
        {"cancelled, then F4 again",
         [&] {
             QELCommands::instance().Execute(QStringLiteral("cmdSelectRecordID") + requests.back().suffix, Variant(0),
                                             Variant(QString()), Variant(true));
             QTest::keyClick(g->GridCtrl(), Qt::Key_F4, Qt::ShiftModifier);
         },
         ""},
        {"another cell, back, F4",
         [&] {
             g->setCurrentCell(0, 2);
             g->setCurrentCell(0, 1);
             QTest::keyClick(g->GridCtrl(), Qt::Key_F4, Qt::ShiftModifier);
         },
         ""},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const std::size_t before = requests.size();
        step.act();
        ASSERT_EQ(requests.size(), before + 1);
        EXPECT_EQ(requests.back().inputFilter, QString::fromLatin1(step.filter));
    }
    EXPECT_EQ(cell->text(CellInfo::InputFilter), filter);
}

TEST_F(GridLinkFormTest, ALinkCellWithoutAFormSaysSo)
{
    auto g = gridWith(makeCell(celltype::LinkCombo, QStringLiteral("GRCurrency.Code")));
    g->setCurrentCell(0, 1);
    EXPECT_FALSE(g->OpenLinkForm(1));
    EXPECT_TRUE(requests.empty());
    ASSERT_FALSE(prompts.isEmpty());
    EXPECT_EQ(prompts.last(), QStringLiteral("The link form is not set."));
    // Its button (F4) still opens the list.
    QTest::keyClick(g->GridCtrl(), Qt::Key_F4);
    EXPECT_TRUE(g->DropOpen());
    g->dropDown()->hide();
}

TEST_F(GridLinkFormTest, SubObjectFormMakesTheRowsWaitForIt)
{
    auto g = gridWith(withForm(makeCell(celltype::MultiLink, QStringLiteral("@@CurrentRow"))));
    g->setCurrentCell(1, 1);
    ASSERT_TRUE(g->hasCellButton(1));
    ASSERT_TRUE(g->ButtonClick(1));
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0].subObject);
    EXPECT_EQ(requests[0].data, g->SheetOB());
    EXPECT_FALSE(g->GridCtrl()->isEnabled());
    EXPECT_TRUE(QELCommands::instance().Execute(QStringLiteral("cmdMLinkChanged") + requests[0].suffix));
    EXPECT_TRUE(g->GridCtrl()->isEnabled());
    EXPECT_TRUE(g->cellLinkSuffix().isEmpty());
    // A sub-object path needs a link and a field.
    auto h = gridWith(withForm(makeCell(celltype::MultiLink, QStringLiteral("Rows"))));
    h->setCurrentCell(0, 1);
    EXPECT_FALSE(h->ButtonClick(1));
    EXPECT_EQ(requests.size(), 1u);
}

TEST_F(GridLinkFormTest, OnlyASubObjectFormThatChangedSomethingMarksTheGridChanged)
{
    auto g = gridWith(withForm(makeCell(celltype::MultiLink, QStringLiteral("@@CurrentRow"))));
    int changes = 0;
    QObject::connect(g.get(), &QELGrid::DataChanged, [&changes] { ++changes; });
    g->setCurrentCell(0, 1);
    struct Case {
        Variant changed;
        int changes;
    } cases[] = {{Variant(), 0}, {Variant(false), 0}, {Variant(true), 1}};
    for (const Case& c : cases) {
        changes = 0;
        ASSERT_TRUE(g->ButtonClick(1));
        const QString answer = QStringLiteral("cmdMLinkChanged") + requests.back().suffix;
        EXPECT_TRUE(c.changed.isMissing() || c.changed.isEmpty() ? QELCommands::instance().Execute(answer)
                                                                 : QELCommands::instance().Execute(answer, c.changed));
        EXPECT_EQ(changes, c.changes) << c.changed.toText().toStdString();
        EXPECT_TRUE(g->GridCtrl()->isEnabled());
    }
}

}  // namespace
}  // namespace gridtest
