// What scripts and hosts steer the grid with: the script properties
// (switches, columns by their script name, added columns, the tree
// description) and the document sub-commands.
#include "grid_fixture.h"

#include "client/document/docobject.h"
#include "components/dataserver/server/params.h"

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
