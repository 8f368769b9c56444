// What scripts and hosts steer the grid with: the script properties
// (switches, columns by their script name, added columns, the tree
// description) and the document sub-commands.
#include "components/dataserver/core/registry_names.h"
#include "grid_fixture.h"

#include "client/document/cellstyles.h"
#include "client/document/docobject.h"
#include "client/scripteditor/scripteditor.h"
#include "components/dataserver/server/params.h"
#include "shared/uistrings.h"

#include <QtCore/QDir>
#include <QtWidgets/QMenu>
#include <QtWidgets/QTreeWidget>

namespace gridtest {
namespace {

using namespace qel;
using layout::CellInfo;

class GridScriptTest : public GridTest {
protected:
    void SetUp() override
    {
        GridTest::SetUp();
        if (HasFatalFailure())
            return;
        m_ids = addPriceLists({QStringLiteral("Q2"), QStringLiteral("Q1"), QStringLiteral("Q3")},
                              {QStringLiteral("n"), QStringLiteral("n"), QStringLiteral("n")});
        m_data = dataObject(QStringLiteral("GRPriceList"), QStringLiteral("Code LIKE 'Q%'"), QStringLiteral("ID"));
    }
    SDObjectPtr m_data;
    QList<int> m_ids;
};

TEST_F(GridScriptTest, PropertiesSwitchesAndColumns)
{
    auto named = makeCell(1, QStringLiteral("Name"));
    named->setSlot(CellInfo::ScriptName, Variant(QStringLiteral("Title")));
    auto g = makeGrid(m_data, {makeCell(1, QStringLiteral("Code")), named, makeCell(1, QStringLiteral("Code"))});
    EXPECT_EQ(g->GetProperty(QStringLiteral("cells")).array().size(), 3u);
    EXPECT_TRUE(g->GetProperty(QStringLiteral("NoSuchName")).isEmpty());
    // EditOnly: the same value changes nothing, not even the owner's buttons.
    const DocObjectPtr owner = g->DocOB()->ScriptOB() ? g->DocOB()->ScriptOB() : g->DocOB();
    owner->noAddNewBtn = true;
    g->LetProperty(QStringLiteral("EditOnly"), Variant(false));
    EXPECT_TRUE(owner->noAddNewBtn);
    g->LetProperty(QStringLiteral("editonly"), Variant(true));
    EXPECT_TRUE(g->EditOnly);
    EXPECT_TRUE(g->GetProperty(QStringLiteral("EditOnly")).isTrue());
    g->LetProperty(QStringLiteral("FullEdit"), Variant(false));
    EXPECT_FALSE(g->AutoSave());
    EXPECT_FALSE(g->FullEdit);

    ds::ParamsPtr bag = ds::IQELParamsImpl::create();
    bag->setItem(QStringLiteral("Title"), QStringLiteral("Caption"), Variant(QStringLiteral("Heading")));
    bag->setItem(QStringLiteral("Name"), QStringLiteral("Caption"), Variant(QStringLiteral("not found by Expr")));
    bag->setItem(QStringLiteral("Code"), QStringLiteral("Visible"), Variant(false));   // both Code columns
    bag->setItem(QStringLiteral("Extra"), QStringLiteral("AddColumn"), Variant(true));
    bag->setItem(QStringLiteral("Extra"), QStringLiteral("Expr"), Variant(QStringLiteral("Name")));
    bag->setItem(QStringLiteral("Extra"), QStringLiteral("Caption"), Variant(QStringLiteral("Added")));
    bag->setItem(QStringLiteral("Extra"), QStringLiteral("Locked"), Variant(true));
    g->SetPropertyObject(QStringLiteral("ColumnInfo"), bag);
    ASSERT_EQ(g->cellCount(), 4);
    EXPECT_EQ(named->caption(), QStringLiteral("Heading"));
    EXPECT_TRUE(g->GridCtrl()->isColumnHidden(0));
    EXPECT_TRUE(g->GridCtrl()->isColumnHidden(2));
    EXPECT_FALSE(g->GridCtrl()->isColumnHidden(3));
    EXPECT_EQ(g->cells()[3]->caption(), QStringLiteral("Added"));
    EXPECT_FALSE(g->cells()[3]->editable());
    EXPECT_EQ(g->model()->shownText(0, 3), QStringLiteral("n"));

    ds::ParamsPtr tree = ds::IQELParamsImpl::create();
    tree->setItem(QStringLiteral("TreeSrc"), Variant(QStringLiteral("Lvl")));
    g->SetPropertyObject(QStringLiteral("TreeInfo"), tree);
    EXPECT_EQ(g->TreeSrc, QStringLiteral("Lvl"));
    EXPECT_EQ(g->TreeName, QStringLiteral("Description"));
}

// While a cell's display script runs the engine counts as busy, so its
// events pump no messages; afterwards the flag is what it was.
TEST_F(GridScriptTest, DisplayScriptsRunWithTheEngineBusy)
{
    using scripteditor::SbeMacroForm;
    auto shown = makeCell(1, QStringLiteral("Code"));
    shown->setSlot(CellInfo::OnDisplay, Variant(QStringLiteral("Shown")));
    auto g = makeGrid(m_data, {shown});
    std::vector<bool> idleWhileRunning;
    scripts.insert(QStringLiteral("Shown"), [&] {
        idleWhileRunning.push_back(SbeMacroForm::EngineIdle());
        return Variant(QStringLiteral("shown"));
    });
    const bool before = SbeMacroForm::EngineIdle();
    for (const bool idle : {true, false}) {
        SbeMacroForm::setEngineIdle(idle);
        idleWhileRunning.clear();
        EXPECT_EQ(g->model()->shownText(0, 0), QStringLiteral("shown"));
        ASSERT_FALSE(idleWhileRunning.empty());
        EXPECT_EQ(std::count(idleWhileRunning.begin(), idleWhileRunning.end(), true), 0);
        EXPECT_EQ(SbeMacroForm::EngineIdle(), idle);
    }
    // A failing script leaves the flag as it was too.
    scripts.insert(QStringLiteral("Shown"), []() -> Variant { throw Error(5, QStringLiteral("x"), QStringLiteral("fails")); });
    SbeMacroForm::setEngineIdle(true);
    try {
        g->model()->shownText(1, 0);
    } catch (const Error&) {
    }
    EXPECT_TRUE(SbeMacroForm::EngineIdle());
    SbeMacroForm::setEngineIdle(before);
}

TEST_F(GridScriptTest, SubCommands)
{
    auto g = makeGrid(m_data, {makeCell(1, QStringLiteral("Code")), makeCell(1, QStringLiteral("Name"))});
    Variant v;
    EXPECT_FALSE(g->Execute(QStringLiteral("noSuchCommand"), v));
    // listSetID takes IDs only.
    v = Variant(m_ids[2]);
    ASSERT_TRUE(g->Execute(QStringLiteral("LISTSETID"), v));
    EXPECT_EQ(g->model()->shownText(g->Row(), 0), QStringLiteral("Q3"));
    v = Variant(QStringLiteral("0 OR 1=1"));
    EXPECT_FALSE(g->Execute(QStringLiteral("listSetID"), v));
    // Selections by ID (texts that are no ID and unknown IDs are passed) and all rows.
    v = Variant(QString::number(m_ids[0]) + QStringLiteral(",x,") + QString::number(m_ids[2]) + QStringLiteral(",999999"));
    ASSERT_TRUE(g->Execute(QStringLiteral("listSelectRecords"), v));
    EXPECT_EQ(g->SelRowCount(), 2);
    int32_t count = 0;
    EXPECT_EQ(g->MakeIDArray(QString(), &count), (std::vector<int32_t>{m_ids[0], m_ids[2]}));
    EXPECT_EQ(count, 2);
    ASSERT_TRUE(g->Execute(QStringLiteral("SelectAllRecords"), v));
    EXPECT_EQ(g->SelRowCount(), 3);
    ASSERT_TRUE(g->Execute(QStringLiteral("cmdClearSelection"), v));
    EXPECT_EQ(g->SelRowCount(), 0);
    EXPECT_EQ(g->MakeIDArray(QString(), &count).size(), 1u);   // the current row
    EXPECT_EQ(count, 0);
    // Order: the rows and the header's marks.
    v = Variant(QStringLiteral("Code DESC"));
    ASSERT_TRUE(g->Execute(QStringLiteral("setOrder"), v));
    g->model()->reload();
    EXPECT_EQ(g->model()->shownText(0, 0), QStringLiteral("Q3"));
    EXPECT_EQ(g->headerMarks(0).sort, QStringLiteral("DESC"));
    // Filter by selection and clearing its marks.
    g->setCurrentCell(0, 0);
    v = Variant(QStringLiteral("T"));
    ASSERT_TRUE(g->Execute(QStringLiteral("getFilterBySel"), v));
    EXPECT_EQ(v.toText(), QStringLiteral("(T.Code = 'Q3')"));
    EXPECT_TRUE(g->headerMarks(0).selFilter);
    ASSERT_TRUE(g->Execute(QStringLiteral("getExRowFilter"), v));
    EXPECT_EQ(v.toText(), QStringLiteral("(NOT (Code = 'Q3'))"));
    ASSERT_TRUE(g->Execute(QStringLiteral("clearFilterBySel"), v));
    EXPECT_FALSE(g->headerMarks(0).selFilter);
    // A closed grid keeps a requested row for its reopening.
    ASSERT_TRUE(g->Execute(QStringLiteral("cmdCloseGrid"), v));
    v = g->model()->bookmarkAt(2);
    ASSERT_TRUE(g->Execute(QStringLiteral("setBookmark"), v));
    Variant back;
    ASSERT_TRUE(g->Execute(QStringLiteral("getBookmark"), back));
    EXPECT_EQ(back.toText(), v.toText());
    Variant none = Variant::missing();
    ASSERT_TRUE(g->Execute(QStringLiteral("cmdReOpenGrid"), none));
    EXPECT_EQ(g->Row(), 2);
    // Value texts for the select columns of that field.
    auto items = layout::ValueItems::make();
    items->setSlot(layout::ValueItems::Name, Variant(QStringLiteral("code")));
    items->add(Variant(QStringLiteral("Q1")), QStringLiteral("First"));
    auto select = makeCell(8, QStringLiteral("Code"));
    auto g2 = makeGrid(m_data, {select});
    v = Variant(ObjectPtr(items));
    ASSERT_TRUE(g2->Execute(QStringLiteral("setValueTexts"), v));
    QStringList shown;
    for (int r = 0; r < g2->model()->cacheRows(); ++r)
        shown << g2->model()->shownText(r, 0);
    EXPECT_TRUE(shown.contains(QStringLiteral("First")) && !shown.contains(QStringLiteral("Q1"))) << shown.join(',').toStdString();
}

}  // namespace
}  // namespace gridtest

namespace gridtest {
namespace {

// The tree pane over the rows of an order in a full cache, the level in a
// number column: the tree, the menu's possible actions, a move and its
// renumbering, a group deleted.
TEST_F(GridScriptTest, TreePaneMovesAndRenumbers)
{
    const QString order = dbValue(QStringLiteral("SELECT ID FROM SDOrder WHERE DocNo='SO-00001'"));
    SDObjectPtr data = fullCacheOf(QStringLiteral("SDOrderRow"), QStringLiteral("IDSDOrder=") + order);
    auto g = makeGrid(data, {makeCell(1, QStringLiteral("SortNo")), makeCell(1, QStringLiteral("Discount")),
                             makeCell(1, QStringLiteral("Quantity"))},
                      Mode::Plain);
    ASSERT_TRUE(g->FullCache());
    ASSERT_GE(g->model()->cacheRows(), 3);
    EXPECT_FALSE(g->ToggleTree());   // no level field: no tree
    g->TreeSrc = QStringLiteral("Discount");
    g->TreeName = QStringLiteral("SortNo");
    // Levels 1, 2, 1, 1, ...
    const ds::CachePtr cache = data->Data();
    const int rows = g->model()->cacheRows();
    for (int r = 0; r < rows; ++r) {
        cache->setBookmark(g->model()->bookmarkAt(r));
        cache->setField(QStringLiteral("Discount"), Variant(r == 1 ? 2 : 1));
    }
    g->model()->reload();
    ASSERT_TRUE(g->ToggleTree());
    QTreeWidget* tree = g->treePane();
    EXPECT_EQ(tree->topLevelItemCount(), rows - 1);
    EXPECT_EQ(tree->topLevelItem(0)->childCount(), 1);
    // Without tree fields the actions that need the properties box cannot act.
    EXPECT_FALSE(g->treeActionPossible(QELGrid::TreeAction::AddChild));
    EXPECT_FALSE(g->treeActionPossible(QELGrid::TreeAction::Properties));
    EXPECT_TRUE(g->treeActionPossible(QELGrid::TreeAction::MoveUp));
    QMenu* menu = g->treeMenu();
    EXPECT_FALSE(menu->actions().at(0)->isEnabled());
    g->TreeFields = QStringLiteral("Quantity");
    EXPECT_FALSE(g->treeMenu()->actions().at(0)->isEnabled());   // nor without the program's input box
    documentHooks().inputBox = [](const ObjectPtr&, int32_t, const QString&) { return false; };
    EXPECT_TRUE(g->treeMenu()->actions().at(0)->isEnabled());

    // The third row (level 1) moves up before the first group, with SortNo renumbered.
    const QString moved = g->model()->shownText(2, 2);
    g->setCurrentCell(2, 0);
    tree->setCurrentItem(tree->topLevelItem(1));
    ASSERT_TRUE(g->TreeCommand(QELGrid::TreeAction::MoveUp));
    EXPECT_EQ(g->model()->shownText(0, 2), moved);
    for (int r = 0; r < rows; ++r)
        EXPECT_EQ(g->model()->stored(r, 0).toLongOr(0), r + 1) << r;
    EXPECT_EQ(g->model()->stored(2, 1).toLongOr(0), 2);   // the child follows its parent
    EXPECT_EQ(tree->topLevelItem(1)->childCount(), 1);

    const QString dir = QStringLiteral(QEL_GRID_MADE_ONCE_DIR) + QStringLiteral("/../screenshots");
    QDir().mkpath(dir);
    settle();
    EXPECT_GT(tree->width(), 50);
    EXPECT_TRUE(g->grab().toImage().save(dir + QStringLiteral("/grid_tree.png")));

    // Deleting the group of the first node marks its child too.
    tree->setCurrentItem(tree->topLevelItem(1));
    ASSERT_TRUE(g->TreeCommand(QELGrid::TreeAction::DeleteRestore));
    for (int r : {1, 2}) {
        cache->setBookmark(g->model()->bookmarkAt(r));
        EXPECT_TRUE(cache->GetProp(ds::cacheprop::Deleted).isTrue()) << r;
    }
    EXPECT_TRUE(tree->topLevelItem(1)->text(0).endsWith(UIStrings::GetUIString(826)));

    // The command registry's "cmdViewTree" hides and shows the pane.
    Args none(3, Variant::missing());
    EXPECT_TRUE(g->commandTarget().Execute(QStringLiteral("cmdViewTree"), none));
    EXPECT_FALSE(g->TreeShown());
    EXPECT_TRUE(g->commandTarget().Execute(QStringLiteral("CMDVIEWTREE"), none));
    EXPECT_TRUE(g->TreeShown());
}

// The window asking for a choice: what the grid as a selection list sends it.
class ChoiceTarget : public IQELCommands {
public:
    bool Execute(const QString& command, Args& params) override
    {
        commands << command;
        answers.push_back(params);
        return true;
    }
    int32_t QueryID() override { return 4711; }
    QStringList commands;
    std::vector<Args> answers;
};

TEST_F(GridScriptTest, AsASelectionListTheGridAnswersTheChosenRecord)
{
    auto g = makeGrid(m_data, {makeCell(1, QStringLiteral("Code"))});
    ChoiceTarget asking;
    const QString suffix = QStringLiteral("FC_test");
    QELCommands::instance().AddTarget(QStringLiteral("cmdSelectRecordID") + suffix, asking);
    const auto ask = [&](bool cancelled) {
        Variant request(VariantArray::fromList({Variant(suffix), Variant(cancelled)}));
        return g->Execute(QStringLiteral("cmdSelectRecordID"), request);
    };
    const auto select = [&](std::initializer_list<int> rows) {
        g->GridCtrl()->selectionModel()->clearSelection();
        for (int r : rows)
            g->GridCtrl()->selectionModel()->select(g->model()->index(r, 0),
                                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
    };
    const QString first = QString::number(m_ids[0]), second = QString::number(m_ids[1]),
                  third = QString::number(m_ids[2]);
    const struct {
        std::initializer_list<int> selected;
        bool cancelled;
        QString id, list;
    } cases[] = {
        {{}, false, second, second},                               // no selection: the current row
        {{0, 1}, false, second, first + QLatin1Char(',') + second},   // the current row among the selected
        {{0, 2}, false, second, second},                           // the current row not among them
        {{0, 1}, true, QStringLiteral("0"), QString()},            // cancelled: nothing chosen
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list.toStdString() + (c.cancelled ? " cancelled" : ""));
        asking.commands.clear();
        asking.answers.clear();
        g->setCurrentCell(1, 0);
        select(c.selected);
        EXPECT_TRUE(ask(c.cancelled));
        ASSERT_EQ(asking.commands, QStringList{QStringLiteral("cmdSelectRecordID") + suffix});
        const Args& a = asking.answers.front();
        EXPECT_EQ(a[0].toText(), c.id);
        EXPECT_EQ(a[1].toText(), c.list);
        EXPECT_EQ(a[2].isTrue(), c.cancelled);
        EXPECT_EQ(g->Row(), 1);   // the grid stays where it was
    }
    // The suffix alone, as a sheet is asked.
    asking.answers.clear();
    g->setCurrentCell(2, 0);
    select({});
    Variant bare(suffix);
    EXPECT_TRUE(g->Execute(QStringLiteral("cmdSelectRecordID"), bare));
    ASSERT_EQ(asking.answers.size(), 1u);
    EXPECT_EQ(asking.answers.front()[0].toText(), third);

    // A list without rows chooses nothing, but a cancel still reaches the window.
    auto empty = makeGrid(dataObject(QStringLiteral("GRPriceList"), QStringLiteral("Code='none'")),
                          {makeCell(1, QStringLiteral("Code"))}, Mode::RowCache);
    asking.commands.clear();
    Variant request(VariantArray::fromList({Variant(suffix), Variant(false)}));
    EXPECT_FALSE(empty->Execute(QStringLiteral("cmdSelectRecordID"), request));
    EXPECT_TRUE(asking.commands.isEmpty());
    request = Variant(VariantArray::fromList({Variant(suffix), Variant(true)}));
    EXPECT_TRUE(empty->Execute(QStringLiteral("cmdSelectRecordID"), request));
    EXPECT_EQ(asking.commands.size(), 1);
    QELCommands::instance().RemoveTargets(asking);
}

// The program-wide alternating rows: read by every new grid, and the
// switch re-styles the grids through the registry (the design's choice
// stays; a sheet's document list keeps its rows).
TEST_F(GridScriptTest, TheProgramWideAlternatingRowsReachEveryGrid)
{
    cellstyle::CellStyles& look = cellstyle::CellStyles::program();
    struct Reset {
        ~Reset() { cellstyle::CellStyles::program().setAlternatingRows(false); }
    } reset;
    auto plain = makeGrid(m_data, {makeCell(1, QStringLiteral("Code"))});
    auto designed = makeGrid(m_data, {makeCell(1, QStringLiteral("Code"))});
    designed->DocOB()->isAlternatingRowsFromDesign = true;
    auto list = makeGrid(m_data, {makeCell(1, QStringLiteral("Code"))});
    list->setObjectName(QStringLiteral("DocList"));
    EXPECT_FALSE(plain->alternateRows());

    const QString command = QStringLiteral("icmdViewAlternatingRowStyle");
    look.setAlternatingRows(true);
    EXPECT_FALSE(QELCommands::instance().Execute(command));   // every grid answers false
    EXPECT_TRUE(plain->alternateRows());
    EXPECT_TRUE(designed->alternateRows());
    EXPECT_FALSE(list->alternateRows());
    EXPECT_TRUE(QELGrid().alternateRows());   // a grid made now

    look.setAlternatingRows(false);
    QELCommands::instance().Execute(command);
    EXPECT_FALSE(plain->alternateRows());
    EXPECT_TRUE(designed->alternateRows());
    EXPECT_FALSE(QELGrid().alternateRows());
}

// The options dialog changes the program's alternating colour and sends
// "icmdRefetch": every grid paints its even rows in the new colour, and each
// answers false so that the next target (another grid, the header) gets it too.
TEST_F(GridScriptTest, RefetchTakesTheProgramsAlternatingColourInEveryGrid)
{
    cellstyle::CellStyles& look = cellstyle::CellStyles::program();
    const uint32_t saved = look.alternateColor();
    struct Reset {
        uint32_t colour;
        ~Reset()
        {
            cellstyle::CellStyles::program().setAlternateColor(colour);
            cellstyle::CellStyles::program().setAlternatingRows(false);
        }
    } reset{saved};
    look.setAlternatingRows(true);
    auto first = makeGrid(m_data, {makeCell(1, QStringLiteral("Code"))});
    auto second = makeGrid(m_data, {makeCell(1, QStringLiteral("Code"))});
    ASSERT_GE(first->model()->rowCount(), 2);
    const QColor before = first->lookAt(1, 0).value().back;
    look.setAlternateColor(0x00336699);   // BGR: red 0x99, green 0x66, blue 0x33
    EXPECT_EQ(first->lookAt(1, 0).value().back, before);   // not before the command
    EXPECT_FALSE(QELCommands::instance().Execute(QStringLiteral("icmdRefetch")));
    for (QELGrid* g : {first.get(), second.get()}) {
        EXPECT_EQ(g->lookAt(1, 0).value().back, QColor(0x99, 0x66, 0x33));
        EXPECT_FALSE(g->lookAt(0, 0).has_value());   // odd rows keep the plain look
    }
}

TEST_F(GridScriptTest, CommandTargetAnswers)
{
    auto g = makeGrid(m_data, {makeCell(1, QStringLiteral("Code"))});
    Args none(3, Variant::missing());
    IQELCommands& target = g->commandTarget();
    EXPECT_EQ(target.QueryID(), g->GetUID());
    EXPECT_FALSE(target.Execute(QStringLiteral("cmdViewTree"), none));   // no tree description
    // Done, yet false: the registry offers them to further targets too.
    EXPECT_FALSE(target.Execute(QStringLiteral("icmdViewAlternatingRowStyle"), none));
    EXPECT_FALSE(g->alternateRows());   // neither the design nor the program asks for it
    EXPECT_FALSE(target.Execute(QStringLiteral("icmdRefetch"), none));
    // Copy and paste only with the focus in the grid.
    g->GridCtrl()->clearFocus();
    g->setCurrentCell(0, 0);
    g->GridCtrl()->selectionModel()->select(g->model()->index(0, 0),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_FALSE(target.Execute(QStringLiteral("icmdEditCopy"), none));
    EXPECT_FALSE(target.Execute(QStringLiteral("noSuchCommand"), none));
}

}  // namespace
}  // namespace gridtest
