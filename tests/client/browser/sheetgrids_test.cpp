// The rows browser's grids and display modes: the split modes' second sheet
// and position, the grid of the tabs placed behind the tab strip, and what
// every grid is given (the documents folder, the cell dialogs, the sheet's
// description and language), also those made later.
#include "rows_fixture.h"

namespace rowstest {
namespace {

// One browser is walked through Tabs, Stacked, SideBySide and back to Tabs, so each check also
// depends on the mode set before it.
TEST_F(RowsTest, SplitModesMakeOneSecondSheetAndTakeTheSplitPosition)
{
    const int invoice = invoiceWithRows(3);
    m_head = dataObject(QStringLiteral("SDInvoice"), QStringLiteral("ID=%1").arg(invoice));
    // The layout starts with a single sheet, so a second one can come only from the mode switch.
    // The 30 is the first pane's share in percent, measured below.
    auto layout = layoutOf({sheetOf(QStringLiteral("Rows"), QStringLiteral("SDInvoiceRow"), rowCells())}, dispmode::Tabs, 30);
    QELBrowser& b = browse(m_head, layout, true);
    // isVisibleTo asks whether the widget would show if the browser did, so the check does not
    // need the browser on screen.
    EXPECT_TRUE(b.tabStrip()->isVisibleTo(&b));

    b.setDispMode(dispmode::Stacked);
    settle();
    ASSERT_EQ(b.sheetCount(), 2);
    const BrowPtr second = b.sheet(1);
    EXPECT_EQ(second->caption(), QStringLiteral("(New)"));
    EXPECT_EQ(second->expr(), QStringLiteral("SDInvoiceRow"));
    // This LOID marks the sheet as one made for the split, not one the layout came with.
    EXPECT_EQ(second->number(BrowInfo::LOID), browser::SplitSheetLoid);
    EXPECT_EQ(second->number(BrowInfo::QELBrowNr), 2);
    // The new sheet is the very object held in the layout's array, not a copy. sheet() and the
    // array count from 0, while grid() and QELBrowNr count from 1.
    EXPECT_EQ(layout->browArray().array().at(1).toObject(), ObjectPtr(second));
    EXPECT_FALSE(b.tabStrip()->isVisibleTo(&b));
    EXPECT_TRUE(b.splitter()->isVisibleTo(&b));
    EXPECT_EQ(b.splitter()->orientation(), Qt::Vertical);
    const QList<int> sizes = b.splitter()->sizes();
    ASSERT_EQ(sizes.size(), 2);
    // Only the ratio is tested, since pixel sizes depend on the window: 120 and 280 give 100 * 120
    // / 400 = 30. The tolerance of 2 leaves room for whole pixels.
    EXPECT_NEAR(100.0 * sizes[0] / (sizes[0] + sizes[1]), 30.0, 2.0);
    ASSERT_TRUE(b.grid(1) && b.grid(2));
    EXPECT_TRUE(b.grid(1)->isVisibleTo(&b) && b.grid(2)->isVisibleTo(&b));

    // Side by side: no third sheet.
    b.setDispMode(dispmode::SideBySide);
    settle();
    EXPECT_EQ(b.sheetCount(), 2);
    EXPECT_EQ(b.splitter()->orientation(), Qt::Horizontal);
    // The same mode again changes nothing.
    b.setDispMode(dispmode::SideBySide);
    EXPECT_FALSE(b.tabStrip()->isVisibleTo(&b));

    b.setDispMode(dispmode::Tabs);
    settle();
    EXPECT_TRUE(b.tabStrip()->isVisibleTo(&b));
    EXPECT_FALSE(b.splitter()->isVisibleTo(&b));
}

// Grid 1 exists before the folder and dialogs are set and grid 2 is made after, so both ways of
// receiving them are covered.
TEST_F(RowsTest, EveryGridTakesTheDocumentFolderAndTheCellDialogsMadeOrLater)
{
    const int invoice = invoiceWithRows(3);
    m_head = dataObject(QStringLiteral("SDInvoice"), QStringLiteral("ID=%1").arg(invoice));
    QELBrowser& b = browse(m_head, layoutOf({sheetOf(QStringLiteral("Rows"), QStringLiteral("SDInvoiceRow"), rowCells()),
                                             sheetOf(QStringLiteral("Relations"), QStringLiteral("GDocRel"))}),
                           true);
    ASSERT_TRUE(b.grid(1));
    // If grid 2 existed already, the test would no longer cover a grid made later.
    ASSERT_FALSE(b.grid(2));
    const QString docs = path(QStringLiteral("docs"));
    ASSERT_TRUE(QDir().mkpath(docs));
    gridtest::RecordingDialogs dialogs;
    b.setDocumentsFolder(docs);
    b.setCellDialogs(&dialogs);
    b.selectTab(2);   // made now
    ASSERT_TRUE(b.grid(2));
    EXPECT_EQ(b.grid(1)->DocumentsFolder, docs);
    EXPECT_EQ(b.grid(2)->DocumentsFolder, docs);

    // A cell's text naming a document of the folder opens through the given dialogs.
    QELGrid* g = b.grid(1);
    const QString text = g->model()->shownText(g->Row(), 0);
    ASSERT_FALSE(text.isEmpty());
    // The cell's own text becomes the file name, and the file stays empty.
    QFile named(docs + QLatin1Char('/') + text);
    ASSERT_TRUE(named.open(QIODevice::WriteOnly));
    named.close();
    EXPECT_TRUE(g->OpenCellAddress(0));
    ASSERT_FALSE(dialogs.log.isEmpty());
    // The confirmation must be the first thing logged, with the full path built from folder and
    // cell text.
    EXPECT_EQ(dialogs.log.first(), QStringLiteral("confirm ") + QFileInfo(named).absoluteFilePath());
}

TEST_F(RowsTest, TheGridOfTheTabsLiesWithItsScrollBarBehindTheTabStrip)
{
    QELBrowser& b = browseInvoice(invoiceWithRows(3), true);
    ASSERT_TRUE(b.grid(1));
    double height = 17;
    Q_EMIT b.grid(1)->LayOutChanged(height);
    const int strip = b.tabStrip()->sizeHint().height();
    // With a browser 400 high and a strip of 30, the grid is 400 - 30 + 17 = 387 high, so its
    // lowest 17 pixels lie behind the strip.
    EXPECT_EQ(b.grid(1)->geometry(), QRect(0, 0, b.width(), b.height() - strip + 17));
}

TEST_F(RowsTest, EachGridTakesItsSheetsDescriptionAndLanguage)
{
    const int invoice = invoiceWithRows(3);
    m_head = dataObject(QStringLiteral("SDInvoice"), QStringLiteral("ID=%1").arg(invoice));
    auto quantity = makeCell(1, QStringLiteral("Quantity"));
    quantity->setCaption(QStringLiteral("Quantity"));
    // A caption is stored for the language set at that moment, so the cell now holds two. Going
    // back to 0 makes "Quantity" the one shown first.
    quantity->setLanguage(lang::Estonian);
    quantity->setCaption(QStringLiteral("Kogus"));
    quantity->setLanguage(0);
    auto rows = sheetOf(QStringLiteral("Rows"), QStringLiteral("SDInvoiceRow"), {quantity});
    rows->setSlot(BrowInfo::LOID, Variant(4711));
    rows->setSlot(BrowInfo::OnGetStyle, Variant(QStringLiteral("RowStyle")));
    rows->setSlot(BrowInfo::SheetName, Variant(QStringLiteral("InvoiceRows")));
    QELBrowser& b = browse(m_head, layoutOf({rows}), true);
    QELGrid* g = b.grid(1);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->browInfo(), rows);
    EXPECT_EQ(g->DocOB()->LOID, 4711);
    EXPECT_EQ(g->OnGetStyle, QStringLiteral("RowStyle"));
    EXPECT_EQ(g->SheetName, QStringLiteral("InvoiceRows"));
    ASSERT_EQ(g->cellCount(), 1);   // the columns are the sheet's cells
    EXPECT_EQ(g->model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Quantity"));

    Variant estonian(int32_t(lang::Estonian));
    // The language is given to the browser, yet the change is read from the grid's header, which
    // proves it is passed on.
    EXPECT_TRUE(b.Execute(QStringLiteral("setLanguage"), estonian));
    EXPECT_EQ(g->model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Kogus"));
    EXPECT_GT(g->model()->rowCount(), 0);   // relabelled, still bound

    // Answered False although taken, as the browser expects of it.
    auto other = sheetOf(QStringLiteral("Other"), QStringLiteral("SDInvoiceRow"), rowCells());
    Variant info = Variant(ObjectPtr(other));
    // The answer is False for a sheet and for plain text alike, so only browInfo() tells whether
    // the value was taken.
    EXPECT_FALSE(g->Execute(QStringLiteral("SetBrowInfo"), info));
    EXPECT_EQ(g->browInfo(), other);
    Variant notASheet = Variant(QStringLiteral("text"));
    EXPECT_FALSE(g->Execute(QStringLiteral("SetBrowInfo"), notASheet));
    // A value that is no sheet leaves the previous one in place instead of clearing it.
    EXPECT_EQ(g->browInfo(), other);
}

}  // namespace
}  // namespace rowstest
