// The grid in the form designer: column properties read and changed by name
// (the kinds they fit, the column rebuilt after a new type or expression),
// and columns added, removed and moved with the cell array written back to
// the layout object that owns it. The property browser is a fake.
#include "grid_fixture.h"

#include "client/document/cellvalue.h"
#include "client/document/docobject.h"
#include "client/document/forminfo.h"
#include "client/document/prophandler.h"
#include "components/layout/sheetinfo.h"

#include <QtGui/QFontDatabase>
#include <QtCore/QDir>
#include <QtGui/QFont>

namespace gridtest {
namespace {

using namespace qel;
using layout::CellInfo;

constexpr int32_t Column = propgroup::Column;
constexpr int32_t TowardsStart = 3, TowardsEnd = 1;

class GridDesignTest : public GridTest {
protected:
    struct Browser : PropertyBrowser {
        int reads = 0;
        void ReadSheets() override { ++reads; }
    };
    void SetUp() override
    {
        GridTest::SetUp();
        if (HasFatalFailure())
            return;
        PropHandler::instance().reset();
        PropHandler::instance().setBrowser(browser);
        m_ids = addPriceLists({QStringLiteral("D1"), QStringLiteral("D2")}, {QStringLiteral("one"), QStringLiteral("two")});
        m_data = dataObject(QStringLiteral("GRPriceList"), QStringLiteral("Code LIKE 'D%'"), QStringLiteral("Code"));
    }
    void TearDown() override
    {
        PropHandler::instance().reset();
        GridTest::TearDown();
    }
    // A grid whose columns belong to a layout object; the designer's browser bound to it.
    std::unique_ptr<QELGrid> designGrid(const std::vector<CellPtr>& cells, const SDObjectPtr& data)
    {
        m_layout = layout::DSInfo::make();
        m_layout->setCellArray(cellArray(cells));
        auto g = std::make_unique<QELGrid>();
        g->resize(700, 300);
        EXPECT_TRUE(g->InitLayout(Variant(ObjectPtr(m_layout))));
        g->show();
        EXPECT_TRUE(g->Init(data, Variant()));
        settle();
        g->InitPropH();
        PropHandler::instance().setPBActive(true);
        return g;
    }
    // The LOIDs of the layout's cell array (0 for an Empty element) and its size.
    std::vector<int> layoutLoids() const
    {
        std::vector<int> out;
        for (const Variant& v : m_layout->cellArray().array().items()) {
            const auto cell = v.isObject() ? std::dynamic_pointer_cast<CellInfo>(v.toObject()) : nullptr;
            out.push_back(cell ? int(cell->number(CellInfo::LOID)) : 0);
        }
        return out;
    }
    static CellPtr withLoid(CellPtr cell, int loid)
    {
        cell->setSlot(CellInfo::LOID, Variant(loid));
        return cell;
    }

    std::shared_ptr<Browser> browser = std::make_shared<Browser>();
    std::shared_ptr<layout::DSInfo> m_layout;
    SDObjectPtr m_data;
    QList<int> m_ids;
};

TEST_F(GridDesignTest, PropertiesFitTheColumnKind)
{
    auto g = designGrid({makeCell(celltype::Data, QStringLiteral("Code")), makeCell(celltype::CsvList, QStringLiteral("Name")),
                         makeCell(celltype::LinkTable, QStringLiteral("Name"))},
                        m_data);
    ILayoutProps& ilp = *g->ILP();
    const auto cell = [&](int col) { return g->cells()[std::size_t(col)]; };
    struct Case {
        int col;
        const char* name;
        Variant value;
        bool taken;
        const char* readBack;   // nullptr: not read back
    };
    const Case cases[] = {
        {0, "Type", Variant(celltype::Label), true, "1"},   // a grid column never shows a fixed text
        {0, "Format", Variant(QStringLiteral("0.00")), true, "0.00"},
        {0, "Script", Variant(QStringLiteral("CodeScript")), true, "CodeScript"},
        {0, "OnDisplay", Variant(QStringLiteral("CodeShown")), true, "CodeShown"},
        {0, "Refresh", Variant(true), true, "True"},
        {0, "LinkFType", Variant(3), true, "3"},
        {0, "Feature", Variant(QStringLiteral("Prices")), true, "Prices"},
        {0, "IDLinkForm", Variant(12), true, nullptr},
        {0, "ProgName", Variant(QStringLiteral("Name")), false, "Code"},   // read only: the stored name
        {0, "_noedit_", Variant(true), false, "False"},
        {0, "ValueFilter", Variant(QStringLiteral("x")), false, ""},        // N-N link cells only
        {0, "ListShow", Variant(QStringLiteral("GRTax.Code")), false, ""}, // own lists only
        {0, "ListSave", Variant(QStringLiteral("ID")), false, ""},
        {1, "ListShow", Variant(QStringLiteral("GRTax.Code.Name")), true, "GRTax.Code.Name"},
        {1, "ListSave", Variant(QStringLiteral("ID")), true, "ID"},
        {2, "ValueFilter", Variant(QStringLiteral("Code")), true, "Code"},
        {2, "NoSuchProperty", Variant(1), false, ""},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(ilp.SelectProbOB(Column, int16_t(c.col)));
        const QString name = QString::fromLatin1(c.name);
        EXPECT_EQ(ilp.ChangeProp(Column, name, c.value), c.taken) << c.name;
        if (c.readBack) {
            EXPECT_EQ(ilp.ReadProp(Column, name).toText(), QString::fromLatin1(c.readBack)) << c.name;
        }
    }
    EXPECT_EQ(cell(0)->tempCType(), celltype::Data);
    EXPECT_TRUE(cell(0)->flag(CellInfo::Stale));   // the new script runs at the next paint
    EXPECT_EQ(cell(0)->idLinkForm(), 12);
    EXPECT_TRUE(ilp.ReadProp(Column, QStringLiteral("IDLinkForm")).isEmpty());
    EXPECT_EQ(cell(1)->text(CellInfo::ListShowTable), QStringLiteral("GRTax"));
    EXPECT_EQ(cell(1)->text(CellInfo::ListShowField), QStringLiteral("Code.Name"));

    // A path through a link takes the list's own table away.
    ASSERT_TRUE(ilp.SelectProbOB(Column, 1));
    EXPECT_TRUE(ilp.ChangeProp(Column, QStringLiteral("Expr"), Variant(QStringLiteral("IDGRCurrency.Code"))));
    EXPECT_EQ(ilp.ReadProp(Column, QStringLiteral("ListShow")).toText(), QString());
    EXPECT_EQ(ilp.ReadProp(Column, QStringLiteral("ProgName")).toText(), QStringLiteral("IDGRCurrency.Code"));
    // A script cell's expression is no field: no stored name.
    EXPECT_TRUE(ilp.ChangeProp(Column, QStringLiteral("Type"), Variant(celltype::Expression)));
    EXPECT_TRUE(ilp.ReadProp(Column, QStringLiteral("ProgName")).isEmpty());

    // The form's read-only mark.
    auto form = FormInfo::create();
    form->stored().NoUpdate = true;
    g->DocOB()->setFInfo(form);
    EXPECT_TRUE(ilp.ReadProp(Column, QStringLiteral("_noedit_")).isTrue());

    // The linked form's name, the index taken as a literal.
    const QString index = dbValue(QStringLiteral("SELECT QELIndex FROM QELForms WHERE QELIndex <> '' ORDER BY ID LIMIT 1"));
    ASSERT_FALSE(index.isEmpty());
    EXPECT_TRUE(ilp.ChangeProp(Column, QStringLiteral("LinkQELIndex"), Variant(index)));
    EXPECT_EQ(ilp.ReadProp(Column, QStringLiteral("LinkQELIndex")).toText(),
              dbValue(QStringLiteral("SELECT Name FROM QELForms WHERE QELIndex='%1'").arg(index)));
    EXPECT_TRUE(ilp.ChangeProp(Column, QStringLiteral("LinkQELIndex"), Variant(QStringLiteral("x' OR '1'='1"))));
    EXPECT_EQ(ilp.ReadProp(Column, QStringLiteral("LinkQELIndex")).toText(), QString());
}

TEST_F(GridDesignTest, TypeAndExpressionRebuildTheColumn)
{
    auto g = designGrid({makeCell(celltype::Data, QStringLiteral("Code")), makeCell(celltype::Data, QStringLiteral("Name"))},
                        m_data);
    ILayoutProps& ilp = *g->ILP();
    const auto second = g->cells()[1];
    second->setSlot(CellInfo::Generated, Variant(true));
    ASSERT_TRUE(ilp.SelectProbOB(Column, 1));
    const int reads = browser->reads;

    // A new expression: the column reads the other field at once.
    EXPECT_TRUE(ilp.ChangeProp(Column, QStringLiteral("Expr"), Variant(QStringLiteral("Code"))));
    EXPECT_EQ(g->model()->shownText(0, 1), QStringLiteral("D1"));
    EXPECT_FALSE(second->flag(CellInfo::Generated));   // designed: the layout's own
    EXPECT_TRUE(g->DocOB()->isLayoutChanged);
    // A new type is the kind in effect; both refresh the property browser.
    EXPECT_TRUE(ilp.ChangeProp(Column, QStringLiteral("Type"), Variant(celltype::Select)));
    EXPECT_EQ(second->tempCType(), celltype::Select);
    EXPECT_EQ(browser->reads, reads + 2);

    // Locked is the negation of Editable, and the cell is no longer edited.
    EXPECT_FALSE(ilp.ReadProp(Column, QStringLiteral("Locked")).isTrue());
    EXPECT_TRUE(ilp.ChangeProp(Column, QStringLiteral("Locked"), Variant(true)));
    EXPECT_FALSE(second->editable());
    g->setCurrentCell(0, 1);
    EXPECT_FALSE(g->beginCellEdit(1));

    // "Fixed" shows the column in a fixed-pitch font; the same value again changes nothing.
    EXPECT_TRUE(ilp.ChangeProp(Column, QStringLiteral("CellStyle"), Variant(QStringLiteral("Fixed"))));
    const QFont font = g->model()->index(0, 1).data(Qt::FontRole).value<QFont>();
    EXPECT_EQ(font.family(), QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
    g->DocOB()->isLayoutChanged = false;
    EXPECT_TRUE(ilp.ChangeProp(Column, QStringLiteral("CellStyle"), Variant(QStringLiteral("Fixed"))));
    EXPECT_FALSE(g->DocOB()->isLayoutChanged);
    EXPECT_TRUE(ilp.ChangeProp(Column, QStringLiteral("CellStyle"), Variant(QString())));
    EXPECT_FALSE(g->model()->index(0, 1).data(Qt::FontRole).isValid());
    EXPECT_TRUE(ilp.ChangeProp(Column, QStringLiteral("CellStyle"), Variant(QStringLiteral("Fixed"))));

    const QString dir = QStringLiteral(QEL_GRID_MADE_ONCE_DIR) + QStringLiteral("/../screenshots");
    QDir().mkpath(dir);
    settle();
    EXPECT_TRUE(g->grab().toImage().save(dir + QStringLiteral("/grid_design.png")));
}

TEST_F(GridDesignTest, ColumnsAddedMovedAndRemovedGoBackToTheLayout)
{
    auto g = designGrid({withLoid(makeCell(celltype::Data, QStringLiteral("Code")), 11),
                         withLoid(makeCell(celltype::Data, QStringLiteral("Name")), 12)},
                        m_data);
    ILayoutProps& ilp = *g->ILP();
    ASSERT_EQ(layoutLoids(), (std::vector<int>{11, 12}));

    // A full cell array grows by 20; the new column is a plain editable data column with its shown width.
    int32_t loid = 13;
    ASSERT_TRUE(ilp.AddPropOB(Column, loid));
    std::vector<int> expected(22, 0);
    expected[0] = 11, expected[1] = 12, expected[2] = 13;
    EXPECT_EQ(layoutLoids(), expected);
    ASSERT_EQ(g->cellCount(), 3);
    EXPECT_EQ(g->model()->columnCount(), 3);
    const auto added = g->cells()[2];
    EXPECT_EQ(added->type(), celltype::Data);
    EXPECT_TRUE(added->editable());
    EXPECT_GT(added->width(), 0);
    EXPECT_EQ(ilp.GetSelectedPropOB(Column), 2);
    EXPECT_EQ(ilp.GetLayoutID(Column), 13);
    EXPECT_TRUE(g->DocOB()->isLayoutChanged);
    // A second one fits into the grown array.
    loid = 14;
    ASSERT_TRUE(ilp.AddPropOB(Column, loid));
    EXPECT_EQ(layoutLoids().size(), 22u);

    // Moves: the result names the neighbour; the ends move nothing but still mark the layout.
    struct Move {
        int from;
        int32_t direction;
        bool moved;
        int32_t neighbour;
        std::vector<int> order;
    } moves[] = {
        {2, TowardsStart, true, 12, {11, 13, 12, 14}},
        {0, TowardsStart, false, 0, {11, 13, 12, 14}},
        {3, TowardsEnd, false, 0, {11, 13, 12, 14}},
        {0, TowardsEnd, true, 13, {13, 11, 12, 14}},
    };
    for (const Move& m : moves) {
        ASSERT_TRUE(ilp.SelectProbOB(Column, int16_t(m.from)));
        g->DocOB()->isLayoutChanged = false;
        EXPECT_EQ(ilp.ShiftPropOB(Column, m.direction), m.moved) << m.from;
        EXPECT_EQ(g->lastShiftedLoid(), m.neighbour) << m.from;
        EXPECT_TRUE(g->DocOB()->isLayoutChanged);
        std::vector<int> loids = layoutLoids();
        loids.resize(4);
        EXPECT_EQ(loids, m.order) << m.from;
    }
    EXPECT_EQ(ilp.GetSelectedPropOB(Column), 1);   // the moved column stays selected
    EXPECT_EQ(g->model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QString());
    EXPECT_EQ(g->model()->shownText(0, 1), QStringLiteral("D1"));   // Code moved with its values

    // Removing: the cells after it move up, the array keeps its size.
    ASSERT_TRUE(ilp.SelectProbOB(Column, 0));
    ASSERT_TRUE(ilp.RemovePropOB(Column));
    std::vector<int> loids = layoutLoids();
    EXPECT_EQ(loids.size(), 22u);
    loids.resize(4);
    EXPECT_EQ(loids, (std::vector<int>{11, 12, 14, 0}));
    while (g->cellCount() > 0)
        ASSERT_TRUE(ilp.RemovePropOB(Column));
    EXPECT_EQ(g->model()->columnCount(), 0);   // no stand-in column
    EXPECT_FALSE(ilp.RemovePropOB(Column));
    EXPECT_TRUE(ilp.GetPropOBName(Column, 0).isEmpty());
}

TEST_F(GridDesignTest, AColumnOfAnEmptyGridCanBeSelected)
{
    const SDObjectPtr none = dataObject(QStringLiteral("GRPriceList"), QStringLiteral("ID=-1"));
    auto g = designGrid({withLoid(makeCell(celltype::Data, QStringLiteral("Code")), 21),
                         withLoid(makeCell(celltype::Data, QStringLiteral("Name")), 22)},
                        none);
    ILayoutProps& ilp = *g->ILP();
    ASSERT_EQ(g->model()->rowCount(), 0);
    ASSERT_TRUE(ilp.SelectProbOB(Column, 1));
    EXPECT_EQ(ilp.GetSelectedPropOB(Column), 1);
    EXPECT_EQ(ilp.GetLayoutID(Column), 22);
    EXPECT_TRUE(ilp.ChangeProp(Column, QStringLiteral("Caption"), Variant(QStringLiteral("Title"))));
    EXPECT_EQ(ilp.GetPropOBName(Column, 1), QStringLiteral("Title"));
    EXPECT_FALSE(ilp.SelectProbOB(Column, 2));

    // A grid without a layout shows a stand-in column; the first designed column replaces it.
    auto bare = std::make_unique<QELGrid>();
    QList<Variant> written;
    bare->cellArrayWriter = [&](const Variant& array) { written << array; };
    bare->show();
    ASSERT_TRUE(bare->Init(none, Variant()));
    settle();
    ASSERT_EQ(bare->cellCount(), 1);
    EXPECT_TRUE(bare->ReadProp(Column, QStringLiteral("Caption")).isEmpty());   // not a designed column
    int32_t loid = 31;
    ASSERT_TRUE(bare->AddPropOB(Column, loid));
    ASSERT_EQ(bare->cellCount(), 1);
    EXPECT_EQ(bare->GetLayoutID(Column), 31);
    ASSERT_EQ(written.size(), 1);
    EXPECT_EQ(written[0].array().size(), 20u);
}

}  // namespace
}  // namespace gridtest
