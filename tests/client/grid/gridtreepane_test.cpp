// The tree pane over the rows of an order in a full cache (levels in the
// Discount column: 1, 2, 2, 1, 2, 1): rows added as children, after a node
// or as clones through the properties box (a fake), cancelled again, the box
// on an existing row, the stored expanded nodes and the "TreeVisible" setting.
#include "components/dataserver/core/registry_names.h"
#include "grid_fixture.h"

#include "client/document/cellvalue.h"
#include "client/document/docobject.h"
#include "client/document/forminfo.h"
#include "components/dataserver/server/connection.h"
#include "components/dataserver/server/params.h"
#include "components/dataserver/server/server.h"
#include "shared/keys.h"
#include "shared/uistrings.h"

#include <QtCore/QDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QMenu>
#include <QtWidgets/QTreeWidget>

#include <string>

namespace gridtest {
namespace {

using namespace qel;
using layout::CellInfo;
using Action = QELGrid::TreeAction;

// The columns: 0 SortNo (the captions), 1 the level, 2 Quantity as a fixed
// list, 3 the unit's code through the link, 4 the price, 5 the unit's name
// (a path typed into no box: it would rename the unit).
enum Col { SortNoCol, LevelCol, QuantityCol, UnitCol, PriceCol };

class GridTreePaneTest : public GridTest {
protected:
    void SetUp() override
    {
        GridTest::SetUp();
        if (HasFatalFailure())
            return;
        m_order = dbValue(QStringLiteral("SELECT ID FROM SDOrder WHERE DocNo='SO-00001'"));
        documentHooks().inputBox = [this](const ObjectPtr& params, int32_t, const QString&) {
            auto bag = std::dynamic_pointer_cast<ds::IQELParamsImpl>(params);
            ++boxShown;
            seen = bag;
            if (!answers.empty()) {
                for (const auto& [field, value] : answers.front())
                    bag->setItem(field, Variant(value));
                answers.erase(answers.begin());
            }
            return confirm;
        };
    }

    std::unique_ptr<QELGrid> treeGrid()
    {
        m_rows = fullCacheOf(QStringLiteral("SDOrderRow"), QStringLiteral("IDSDOrder=") + m_order);
        auto quantity = makeCell(celltype::Select, QStringLiteral("Quantity"));
        for (const auto& [value, text] : std::vector<std::pair<int, const char*>>{
                 {1, "one"}, {4, "four"}, {5, "five"}, {9, "nine"}, {12, "dozen"}})
            addListItem(quantity, Variant(value), QString::fromLatin1(text));
        auto g = makeGrid(m_rows,
                          {makeCell(celltype::Data, QStringLiteral("SortNo")), makeCell(celltype::Data, QStringLiteral("Discount")),
                           quantity, makeCell(celltype::LinkCombo, QStringLiteral("GRUnit.Code")),
                           makeCell(celltype::Data, QStringLiteral("Price")), makeCell(celltype::Data, QStringLiteral("GRUnit.Name"))},
                          Mode::Plain);
        EXPECT_TRUE(g->FullCache());
        setLevels(m_rows);
        g->model()->reload();
        g->TreeSrc = QStringLiteral("Discount");
        g->TreeName = QStringLiteral("SortNo");
        g->TreeFields = QStringLiteral("Quantity, GRUnit.Code,Price,GRUnit.Name");
        EXPECT_TRUE(g->ToggleTree());
        return g;
    }
    // The order's six rows (by ID) get the levels 1, 2, 2, 1, 2, 1.
    static void setLevels(const SDObjectPtr& rows)
    {
        const ds::CachePtr cache = rows->Data();
        const int32_t levels[] = {1, 2, 2, 1, 2, 1};
        int r = 0;
        for (cache->MoveFirst(); !cache->isEOF() && r < 6; cache->MoveNext())
            cache->setField(QStringLiteral("Discount"), Variant(int(levels[r++])));
        cache->MoveFirst();
    }
    // The pane as text: captions with their children, "1(2,3) 4(5) 6".
    static std::string shape(QTreeWidget* tree)
    {
        std::string out;
        const auto node = [&](auto&& self, QTreeWidgetItem* item) -> void {
            out += item->text(0).toStdString();
            if (item->childCount() > 0) {
                out += '(';
                for (int i = 0; i < item->childCount(); ++i) {
                    if (i)
                        out += ',';
                    self(self, item->child(i));
                }
                out += ')';
            }
        };
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            if (i)
                out += ' ';
            node(node, tree->topLevelItem(i));
        }
        return out;
    }
    static void selectNode(QELGrid& g, int row)
    {
        QTreeWidget* tree = g.treePane();
        QList<QTreeWidgetItem*> all = tree->findItems(QStringLiteral("*"), Qt::MatchWildcard | Qt::MatchRecursive);
        for (QTreeWidgetItem* item : all)
            if (item->text(0) == QString::number(row + 1))
                tree->setCurrentItem(item);
        g.setCurrentCell(row, 0);
    }
    // The row of the grid whose SortNo is n.
    static int rowOfSortNo(QELGrid& g, int n)
    {
        for (int r = 0; r < g.model()->cacheRows(); ++r)
            if (g.model()->stored(r, SortNoCol).toLongOr(0) == n)
                return r;
        return -1;
    }

    QString m_order;
    SDObjectPtr m_rows;
    bool confirm = true;
    int boxShown = 0;
    std::vector<std::vector<std::pair<QString, QString>>> answers;
    ds::ParamsPtr seen;
};

TEST_F(GridTreePaneTest, RowsAddedThroughThePropertiesBox)
{
    const QString kg = dbValue(QStringLiteral("SELECT ID FROM GRUnit WHERE Code='kg'"));
    struct Case {
        Action action;
        int node;           // the selected row (its SortNo - 1)
        bool confirmed;
        const char* shape;  // the pane afterwards
        int sortNo;         // the new row's place and level
        int level;
    } cases[] = {
        {Action::AddChild, 0, true, "1(2,3,4) 5(6) 7", 4, 2},   // the last child
        {Action::AddChild, 4, true, "1(2,3) 4(5(6)) 7", 6, 3},
        {Action::AddRow, 1, true, "1(2,3,4) 5(6) 7", 3, 2},     // right after the node
        {Action::AddRow, 5, true, "1(2,3) 4(5) 6 7", 7, 1},
        {Action::AddRow, 0, true, "1(2,3) 4 5(6) 7", 4, 1},     // after the node's sub-tree
        {Action::AddChild, 0, false, "1(2,3) 4(5) 6", 0, 0},    // cancelled: nothing stays
        {Action::CloneRow, 3, false, "1(2,3) 4(5) 6", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.action)) + " on " + std::to_string(c.node));
        auto g = treeGrid();
        ASSERT_EQ(shape(g->treePane()), "1(2,3) 4(5) 6");
        selectNode(*g, c.node);
        confirm = c.confirmed;
        boxShown = 0;
        answers = {{{QStringLiteral("Quantity"), QStringLiteral("four")},
                    {QStringLiteral("GRUnit.Code"), QStringLiteral("kg")},
                    {QStringLiteral("Price"), QStringLiteral("7.5")}}};
        QSignalSpy changed(g.get(), &QELGrid::DataChanged);
        EXPECT_EQ(g->TreeCommand(c.action), c.confirmed);
        EXPECT_EQ(boxShown, 1);
        EXPECT_EQ(shape(g->treePane()), c.shape);
        EXPECT_EQ(g->model()->cacheRows(), c.confirmed ? 7 : 6);
        EXPECT_EQ(changed.count() > 0, c.confirmed);
        if (!c.confirmed)
            continue;
        const int added = rowOfSortNo(*g, c.sortNo);
        ASSERT_GE(added, 0);
        EXPECT_EQ(g->Row(), added);   // the new row is current and its node selected
        EXPECT_EQ(g->treePane()->currentItem()->text(0), QString::number(c.sortNo));
        EXPECT_EQ(g->model()->stored(added, LevelCol).toLongOr(0), c.level);
        EXPECT_EQ(g->model()->stored(added, QuantityCol).toLongOr(0), 4);
        EXPECT_EQ(g->model()->shownText(added, UnitCol), QStringLiteral("kg"));
        EXPECT_EQ(g->model()->stored(added, PriceCol).toText(), QStringLiteral("7.5"));
        const ds::CachePtr cache = m_rows->Data();
        cache->setBookmark(g->model()->bookmarkAt(added));
        EXPECT_EQ(cache->Field(QStringLiteral("IDGRUnit")).toText(), kg);
    }
}

TEST_F(GridTreePaneTest, ACloneShowsItsSourceAndKnowsIt)
{
    auto g = treeGrid();
    g->OnAddNew = QStringLiteral("NewTreeRow");
    const ds::CachePtr cache = m_rows->Data();
    Variant sourceSeen;
    scripts.insert(QStringLiteral("NewTreeRow"), [&] {
        sourceSeen = cache->Field(QString::fromLatin1(grid::pseudo::SourceRow));
        return Variant();
    });
    selectNode(*g, 3);
    const Variant source = g->Bookmark();
    const QString unit = g->model()->shownText(3, UnitCol);
    const QString price = g->model()->stored(3, PriceCol).toText();
    answers.clear();   // the shown values are confirmed as they are
    ASSERT_TRUE(g->TreeCommand(Action::CloneRow));
    // The box showed the source row: its list texts and its link's text.
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->Item(QStringLiteral("Quantity"), QStringLiteral("DefaultValue")).toText(), QStringLiteral("nine"));
    EXPECT_TRUE(seen->Item(QStringLiteral("Quantity"), QStringLiteral("SelectOnly")).isTrue());
    EXPECT_EQ(seen->Item(QStringLiteral("Quantity"), QStringLiteral("Label")).toText(), QStringLiteral("Quantity"));
    EXPECT_EQ(seen->Item(QStringLiteral("GRUnit.Code"), QStringLiteral("CI_index")).toLongOr(-1), int(UnitCol));
    EXPECT_EQ(seen->Item(QStringLiteral("GRUnit.Code"), QStringLiteral("DefaultValue")).toText(), unit);
    EXPECT_FALSE(seen->Exists(QStringLiteral("GRUnit.Name")));
    const Variant units = seen->Item(QStringLiteral("GRUnit.Code"));
    ASSERT_TRUE(units.isArray());
    EXPECT_EQ(units.array().items().front().toText(), QString());   // no unit can be chosen too
    // After the source's group, with its values; the OnAddNew script knows the source.
    EXPECT_EQ(shape(g->treePane()), "1(2,3) 4(5) 6 7");
    const int added = rowOfSortNo(*g, 6);
    EXPECT_EQ(g->model()->stored(added, QuantityCol).toLongOr(0), 9);
    EXPECT_EQ(g->model()->shownText(added, UnitCol), unit);
    EXPECT_EQ(g->model()->stored(added, PriceCol).toText(), price);
    EXPECT_EQ(sourceSeen.toText(), source.toText());

    const QString dir = QStringLiteral(QEL_GRID_MADE_ONCE_DIR) + QStringLiteral("/../screenshots");
    QDir().mkpath(dir);
    settle();
    EXPECT_TRUE(g->grab().toImage().save(dir + QStringLiteral("/grid_tree_clone.png")));
}

TEST_F(GridTreePaneTest, ThePropertiesBoxChecksWhatWasTyped)
{
    auto g = treeGrid();
    g->TreeName = QStringLiteral("Price");
    ASSERT_TRUE(g->TreePopulate());
    g->treePane()->setCurrentItem(g->treePane()->topLevelItem(1));
    g->setCurrentCell(3, 0);
    // A price that is no number is refused with its reason and the box comes again.
    answers = {{{QStringLiteral("Price"), QStringLiteral("abc")}},
               {{QStringLiteral("Price"), QStringLiteral("99")}, {QStringLiteral("GRUnit.Code"), QString()},
                {QStringLiteral("Quantity"), QStringLiteral("not in the list")}}};
    const Variant quantity = g->model()->stored(3, QuantityCol);
    ASSERT_TRUE(g->TreeCommand(Action::Properties));
    EXPECT_EQ(boxShown, 2);
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_TRUE(prompts[0].startsWith(QStringLiteral("Price: "))) << prompts[0].toStdString();
    EXPECT_EQ(g->model()->stored(3, PriceCol).toText(), QStringLiteral("99"));
    EXPECT_EQ(g->model()->stored(3, QuantityCol).toText(), quantity.toText());   // not a list text: unchanged
    EXPECT_TRUE(g->model()->shownText(3, UnitCol).isEmpty());                     // no unit
    EXPECT_EQ(g->treePane()->topLevelItem(1)->text(0), QStringLiteral("99"));      // the caption follows

    // Cancelled: nothing written. Without tree fields there is no box.
    confirm = false;
    answers = {{{QStringLiteral("Price"), QStringLiteral("5")}}};
    EXPECT_FALSE(g->TreeCommand(Action::Properties));
    EXPECT_EQ(g->model()->stored(3, PriceCol).toText(), QStringLiteral("99"));
    g->TreeFields = QStringLiteral(" ");
    boxShown = 0;
    EXPECT_FALSE(g->TreeProperties());
    EXPECT_EQ(boxShown, 0);
}

TEST_F(GridTreePaneTest, TheTreeKeysAndTheirMenuItems)
{
    auto g = treeGrid();
    QTreeWidget* tree = g->treePane();
    // Items with a key show it after a tab.
    const QList<QAction*> items = g->treeMenu()->actions();
    EXPECT_EQ(items.at(2)->text().section(QLatin1Char('\t'), 1), keys::GetKeyName(keys::vk::Return, keys::shift::Ctrl));
    EXPECT_FALSE(items.at(0)->text().contains(QLatin1Char('\t')));

    // Ctrl+Up moves the second group before the first; a plain Up only moves the selection.
    selectNode(*g, 3);
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(shape(tree), "1(2) 3(4,5) 6");
    EXPECT_FALSE(g->treeKeyDown(keys::vk::Up, keys::shift::None));
    // Ctrl+Y marks the selected group deleted.
    ASSERT_EQ(tree->currentItem()->text(0), QStringLiteral("1"));
    QTest::keyClick(tree, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_TRUE(tree->topLevelItem(0)->text(0).endsWith(UIStrings::GetUIString(826)));
    EXPECT_TRUE(tree->topLevelItem(0)->child(0)->text(0).endsWith(UIStrings::GetUIString(826)));
}

TEST_F(GridTreePaneTest, TheExpandedNodesAndTheVisibilityAreKept)
{
    // The window: form 77 from shortcut 55, showing the order.
    auto window = QELDocObject::create();
    window->setDataOB(dataObject(QStringLiteral("SDOrder"), QStringLiteral("ID=") + m_order));
    auto form = FormInfo::create();
    form->stored().FormID = 77;
    form->stored().SCID = 55;
    const auto optionValue = [&] {
        return dbValue(QStringLiteral("SELECT OptValue FROM QELMOption WHERE Category='TreeLayout.77' AND Name='SDOrder.%1'")
                           .arg(m_order));
    };
    const auto connection = m_admin->Server()->Connection();
    const auto treeVisible = [&] {
        return connection->ReadOption(connection->UserID(), QStringLiteral("TreeVisible"), QStringLiteral("55"),
                                      Variant(QStringLiteral("unset")))
            .toText();
    };
    {
        auto g = treeGrid();
        g->DocOB()->setFInfo(form);
        g->DocOB()->setScriptOB(window);
        // Hidden and shown again: the setting follows, and without a stored layout every node is open.
        ASSERT_FALSE(g->ToggleTree());
        EXPECT_FALSE(window->ViewStructure);
        EXPECT_FALSE(Variant(treeVisible()).toBool());
        ASSERT_TRUE(g->ToggleTree());
        EXPECT_TRUE(window->ViewStructure);
        EXPECT_TRUE(Variant(treeVisible()).toBool());
        QTreeWidget* tree = g->treePane();
        EXPECT_EQ(g->GetExpandedNodes(), QStringLiteral("1\r\n4"));
        EXPECT_FALSE(g->treeLayoutChanged());
        EXPECT_TRUE(optionValue().isEmpty());   // nothing changed: nothing written

        // The user closes the first group: the next rebuild keeps it closed.
        tree->topLevelItem(0)->setExpanded(false);
        EXPECT_TRUE(g->treeLayoutChanged());
        ASSERT_TRUE(g->TreePopulate());
        EXPECT_EQ(optionValue(), QStringLiteral("4"));
        EXPECT_FALSE(tree->topLevelItem(0)->isExpanded());
        EXPECT_TRUE(tree->topLevelItem(1)->isExpanded());

        // Every node closed is kept too.
        tree->topLevelItem(1)->setExpanded(false);
        ASSERT_TRUE(g->TreePopulate());
        EXPECT_EQ(optionValue(), QString());
        EXPECT_EQ(g->GetExpandedNodes(), QString());
        // A rebuild for a new row leaves the stored layout alone and the open nodes open.
        tree->topLevelItem(0)->setExpanded(true);
        ASSERT_TRUE(g->TreePopulate(true));
        EXPECT_EQ(optionValue(), QString());
        EXPECT_EQ(g->GetExpandedNodes(), QStringLiteral("1"));

        // The grid closed: written at the clean-up.
        g->Cleanup();
        EXPECT_EQ(optionValue(), QStringLiteral("1"));
    }
    // A new grid of the same shortcut shows its tree at once.
    auto again = std::make_unique<QELGrid>();
    again->DocOB()->setFInfo(form);
    again->DocOB()->setScriptOB(window);
    again->TreeSrc = QStringLiteral("Discount");
    again->TreeName = QStringLiteral("SortNo");
    again->resize(900, 420);
    ASSERT_TRUE(again->InitLayout(cellArray({makeCell(celltype::Data, QStringLiteral("SortNo"))})));
    const SDObjectPtr rows = fullCacheOf(QStringLiteral("SDOrderRow"), QStringLiteral("IDSDOrder=") + m_order);
    setLevels(rows);
    ASSERT_TRUE(again->Init(rows, Variant()));
    again->show();
    settle();
    ASSERT_TRUE(again->TreeShown());
    EXPECT_EQ(again->GetExpandedNodes(), QStringLiteral("1"));

    const QString dir = QStringLiteral(QEL_GRID_MADE_ONCE_DIR) + QStringLiteral("/../screenshots");
    QDir().mkpath(dir);
    EXPECT_TRUE(again->grab().toImage().save(dir + QStringLiteral("/grid_tree_layout.png")));
}

}  // namespace
}  // namespace gridtest
