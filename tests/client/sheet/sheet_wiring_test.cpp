// What the document sheet hands its list and rows: the list's designed
// columns written back into the layout's ListCells (also after the list was
// hidden and shown again), and a stored report's parameters imported through
// the sheet and its rows browser into the first row sheet's grid.
#include "sheet_fixture.h"

#include "client/browser/qelbrowser.h"
#include "client/grid/gridreport.h"
#include "components/dataserver/cache/record_cache.h"
#include "components/layout/cellinfo.h"

namespace sheettest {
namespace {

using namespace qel;
using layout::CellInfo;
using layout::DSInfo;

std::shared_ptr<CellInfo> listCell(const QString& expr)
{
    auto c = CellInfo::make();
    c->setType(1);
    c->setExpr(expr);
    c->setCaption(expr);
    c->setVisible(true);
    return c;
}

// The cells of a cell array up to its first empty element.
std::vector<ObjectPtr> cellsOf(const Variant& array)
{
    std::vector<ObjectPtr> cells;
    if (array.kind() == Variant::Kind::Array)
        for (const Variant& v : array.array().items()) {
            if (!v.isObject())
                break;
            cells.push_back(v.toObject());
        }
    return cells;
}

using SheetWiringTest = SheetTest;

TEST_F(SheetWiringTest, TheListsDesignedColumnsGoBackIntoTheLayout)
{
    auto layout = DSInfo::make();
    layout->setSlot(DSInfo::List, Variant(true));
    layout->setSlot(DSInfo::LOID, Variant(31));
    layout->setSlot(DSInfo::ListCells, Variant(VariantArray::fromList({Variant(ObjectPtr(listCell(QStringLiteral("DocNo")))),
                                                                       Variant(ObjectPtr(listCell(QStringLiteral("Reference"))))})));
    auto sheet = fakeSheet(dataObject(QStringLiteral("SDInvoice")), layout);
    QELGrid* list = sheet->docList();
    ASSERT_EQ(list->cellCount(), 2);
    ILayoutProps& ilp = *list->ILP();

    int32_t loid = 901;
    ASSERT_TRUE(ilp.AddPropOB(propgroup::Column, loid));
    std::vector<ObjectPtr> stored = cellsOf(layout->listCells());
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored[0], ObjectPtr(list->cells()[0]));
    EXPECT_EQ(std::dynamic_pointer_cast<CellInfo>(stored[2])->number(CellInfo::LOID), 901);
    EXPECT_TRUE(cellsOf(layout->cellArray()).empty());   // the header's cells are not touched

    // Hidden and shown again: the list takes the stored columns, and keeps writing them back.
    sheet->setLister(false);
    sheet->setLister(true);
    ASSERT_EQ(list->cellCount(), 3);
    ASSERT_TRUE(ilp.SelectProbOB(propgroup::Column, 0));
    ASSERT_TRUE(ilp.RemovePropOB(propgroup::Column));
    stored = cellsOf(layout->listCells());
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(std::dynamic_pointer_cast<CellInfo>(stored[0])->expr(), QStringLiteral("Reference"));
}

// The report engine's part: the parameter fields of every report.
class OneParameter : public grid::ReportEngine {
public:
    int reads = 0;
    std::vector<std::pair<QString, QString>> parameterFields(const QString&) override
    {
        ++reads;
        return {{QStringLiteral("pYear"), QStringLiteral("The year")}};
    }
};

TEST_F(SheetWiringTest, AStoredReportsParametersReachTheFirstRowSheet)
{
    auto engine = std::make_shared<OneParameter>();
    grid::reportEngine() = engine;
    m_admin->QELConnect()->insertRow(QStringLiteral("GRReport"),
                                     {QStringLiteral("Name"), QStringLiteral("QELType"), QStringLiteral("RepDescription")},
                                     {Variant(QStringLiteral("Year's end")), Variant(QStringLiteral("BPStatement")),
                                      Variant(QByteArray("report"))});
    auto layout = DSInfo::make();
    auto rowsSheet = layout::BrowInfo::make();
    rowsSheet->setSlot(layout::BrowInfo::Expr, Variant(QStringLiteral("SDInvoiceRow")));
    rowsSheet->setSlot(layout::BrowInfo::Order, Variant(QStringLiteral("ID")));
    rowsSheet->setCellArray(Variant(VariantArray::fromList({Variant(ObjectPtr(listCell(QStringLiteral("Quantity"))))})));
    auto other = layout::BrowInfo::make();
    other->setSlot(layout::BrowInfo::Expr, Variant(QStringLiteral("GDTax")));
    layout->setBrowArray(Variant(VariantArray::fromList({Variant(ObjectPtr(rowsSheet)), Variant(ObjectPtr(other))})));
    layout->setSlot(DSInfo::Browser, Variant(true));
    const int32_t invoice = anInvoice();
    auto sheet = makeSheet(dataObject(QStringLiteral("SDInvoice"), QStringLiteral("ID=%1").arg(invoice)), SheetParts(),
                           layout);
    QELBrowser* browser = sheet->docBrow();
    ASSERT_TRUE(browser);
    // The demo has no parameter table: the invoice rows take the parameter fields in memory.
    const SDObjectPtr rowsData = browser->sheetData(QStringLiteral("SDInvoiceRow_"));
    ASSERT_TRUE(rowsData);
    for (const char* field : {"ReportVar", "Description"}) {
        ds::FieldDef def;
        def.name = QString::fromLatin1(field);
        def.type = ds::ColumnType::Text;
        def.daoType = 10;
        rowsData->Data()->addField(def);
    }
    const int before = dbValue(QStringLiteral("SELECT COUNT(*) FROM SDInvoiceRow WHERE IDSDInvoice=%1").arg(invoice)).toInt();

    // A report of another table, or one that is not there: nothing.
    EXPECT_FALSE(sheet->ImportParameters(QStringLiteral("Year's end"), QStringLiteral("WPStatement")));
    EXPECT_FALSE(sheet->ImportParameters(QStringLiteral("Year's end' OR '1'='1"), QStringLiteral("BPStatement")));
    EXPECT_EQ(engine->reads, 0);
    EXPECT_FALSE(sheet->DocOB()->isChanged);

    ASSERT_TRUE(sheet->ImportParameters(QStringLiteral("Year's end"), QStringLiteral("BPStatement")));
    for (const auto& d : shown)
        ADD_FAILURE() << d.prompt.toStdString();
    EXPECT_EQ(engine->reads, 1);
    QELGrid* first = browser->grid(1);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->model()->cacheRows(), before + 1);
    EXPECT_TRUE(sheet->DocOB()->isChanged);   // the rows told the sheet
    // Imported once: a second import adds nothing.
    ASSERT_TRUE(sheet->ImportParameters(QStringLiteral("Year's end"), QStringLiteral("BPStatement")));
    EXPECT_EQ(first->model()->cacheRows(), before + 1);
    grid::reportEngine().reset();
    EXPECT_FALSE(sheet->ImportParameters(QStringLiteral("Year's end"), QStringLiteral("BPStatement")));
}

}  // namespace
}  // namespace sheettest
