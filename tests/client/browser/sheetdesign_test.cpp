// The rows browser in the form designer: sheets moved, removed and read,
// each row-sheet property change, the column group of the active sheet's
// grid and its host's groups, and the cell dialogs of that grid.
#include "rows_fixture.h"

namespace rowstest {
namespace {

// Works on one browser from start to end: the moves leave the order BAC with B active, the
// property checks rely on that, and the removals then take sheets away until one is left.
TEST_F(RowsTest, TheDesignerMovesRemovesAndReadsRowSheets)
{
    const int invoice = invoiceWithRows(3);
    m_head = dataObject(QStringLiteral("SDInvoice"), QStringLiteral("ID=%1").arg(invoice));
    auto layout = layoutOf({sheetOf(QStringLiteral("A"), QStringLiteral("SDInvoiceRow"), rowCells()),
                            sheetOf(QStringLiteral("B"), QStringLiteral("GDTax")),
                            sheetOf(QStringLiteral("C"), QStringLiteral("GDocRel"))});
    QELBrowser& b = browse(m_head, layout, true);
    // Reads the captions from the sheets and from the tab strip and expects both to agree, so each
    // use also checks that the tabs followed the sheets. Three sheets A, C, B give ACB.
    const auto order = [&] {
        QStringList captions, tabs;
        for (int i = 0; i < b.sheetCount(); ++i) {
            captions << b.sheet(i)->caption();
            tabs << b.tabStrip()->tabText(i);
        }
        EXPECT_EQ(captions, tabs);
        return captions.join(QString());
    };
    // Tabs and activeSheet count from 1, the designer's property objects from 0, so tab 2 is
    // object 1.
    b.selectTab(2);
    EXPECT_EQ(b.GetSelectedPropOB(propgroup::List), 1);
    EXPECT_EQ(b.GetPropOBName(propgroup::List, 0), QStringLiteral("A"));
    struct Move {
        int32_t direction;
        bool moved;
        const char* after;
        int active;
    };
    // The moves build on each other and their order matters. B starts as sheet 2: towards the end
    // makes it 3 (ACB), two steps back make it 2 (ABC) and then 1 (BAC). A refused move has to
    // leave both order and active sheet unchanged.
    const Move moves[] = {
        {browser::shift::TowardsEnd, true, "ACB", 3},
        {browser::shift::TowardsEnd, false, "ACB", 3},     // past the end: nothing moves
        {browser::shift::TowardsStart, true, "ABC", 2},
        {browser::shift::TowardsStart, true, "BAC", 1},
        {browser::shift::TowardsStart, false, "BAC", 1},   // past the start
        {2, false, "BAC", 1},                              // no direction
    };
    for (const Move& m : moves) {
        EXPECT_EQ(b.ShiftPropOB(propgroup::List, m.direction), m.moved) << m.after;
        EXPECT_EQ(order(), QString::fromLatin1(m.after));
        EXPECT_EQ(b.activeSheet(), m.active) << m.after;
    }
    EXPECT_EQ(layout->browArray().array().at(0).toObject(), ObjectPtr(b.sheet(0)));   // the layout keeps the order

    // Properties of the active sheet ("B").
    EXPECT_EQ(b.ReadProp(propgroup::List, QStringLiteral("caption")).toText(), QStringLiteral("B"));
    EXPECT_EQ(b.ReadProp(propgroup::List, QStringLiteral("ProgName")).toText(), QStringLiteral("GDTax"));
    EXPECT_TRUE(b.ReadProp(propgroup::List, QStringLiteral("NoSuchProperty")).isEmpty());
    EXPECT_FALSE(b.ChangeProp(propgroup::List, QStringLiteral("NoSuchProperty"), Variant(1)));
    EXPECT_FALSE(b.ChangeProp(propgroup::List, QStringLiteral("Expr"), Variant(QStringLiteral("GDTax"))));   // the same
    EXPECT_TRUE(b.ChangeProp(propgroup::List, QStringLiteral("Caption"), Variant(QStringLiteral("Taxes"))));
    EXPECT_EQ(b.tabStrip()->tabText(0), QStringLiteral("Taxes"));
    EXPECT_TRUE(b.ChangeProp(propgroup::List, QStringLiteral("Locked"), Variant(true)));
    // The grid is looked up by the number its sheet carries, since after the moves position and
    // grid number need not agree.
    EXPECT_FALSE(b.grid(int(b.sheet(0)->number(BrowInfo::QELBrowNr)))->AllowAddNew());
    EXPECT_TRUE(b.DocOB()->isLayoutChanged);
    // The sheet group goes to the hosting sheet; without one it answers nothing.
    EXPECT_FALSE(b.ChangeProp(propgroup::Page, QStringLiteral("Caption"), Variant(QStringLiteral("x"))));
    // The refused change named Caption too, so this shows that it did not fall through to the
    // active row sheet.
    EXPECT_EQ(b.sheet(0)->caption(), QStringLiteral("Taxes"));

    // Removing: the active sheet goes, the last one stays with a message.
    EXPECT_TRUE(b.RemovePropOB(propgroup::List));
    EXPECT_EQ(order(), QStringLiteral("AC"));
    EXPECT_TRUE(b.RemovePropOB(propgroup::List));
    EXPECT_EQ(b.sheetCount(), 1);
    EXPECT_FALSE(b.RemovePropOB(propgroup::List));
    EXPECT_TRUE(prompts.contains(UIStrings::GetUIString(browser::textid::CannotDeleteLastTab)));
    EXPECT_EQ(b.sheetCount(), 1);
}

TEST_F(RowsTest, EachRowSheetPropertyChangeReachesTheSheetAndItsGrid)
{
    QELBrowser& b = browseInvoice(invoiceWithRows(3), true);
    ASSERT_EQ(b.activeSheet(), 1);
    // The grid is fetched once and used for all cases, so a change has to show in the grid that is
    // already loaded.
    QELGrid* g = b.grid(1);
    ASSERT_TRUE(g);
    struct Case {
        const char* name;
        Variant value;
        bool (*shown)(QELBrowser&, QELGrid&);
        bool marksLayout;
    };
    // The cases run in turn on one browser and some rely on earlier ones: the second Locked undoes
    // the first, and OnDelete also checks that the When set just before is still there.
    const Case cases[] = {
        {"Caption", Variant(QStringLiteral("Lines")),
         [](QELBrowser& b, QELGrid&) { return b.tabStrip()->tabText(0) == QLatin1String("Lines"); }, true},
        {"MultiRow", Variant(true), [](QELBrowser&, QELGrid& g) { return g.multiRow(); }, true},
        {"Alternate", Variant(true), [](QELBrowser&, QELGrid& g) { return g.alternateRows(); }, true},
        {"Locked", Variant(true), [](QELBrowser&, QELGrid& g) { return !g.AllowUpdate() && !g.AllowAddNew(); }, true},
        {"Locked", Variant(false), [](QELBrowser&, QELGrid& g) { return g.AllowUpdate() && g.AllowDelete(); }, true},
        {"When", Variant(QStringLiteral("w = 1")), [](QELBrowser&, QELGrid& g) { return g.When == QLatin1String("w = 1"); },
         true},
        {"OnDelete", Variant(QStringLiteral("d = 2")),
         [](QELBrowser&, QELGrid& g) { return g.OnDelete == QLatin1String("d = 2") && g.When == QLatin1String("w = 1"); },
         true},
        // The order is the rows' own, not the layout's.
        {"Order", Variant(QStringLiteral("ID DESC")),
         [](QELBrowser& b, QELGrid&) {
             return b.sheetData(QStringLiteral("SDInvoiceRow_"))->Data()->Source()->Order() == QLatin1String("ID DESC");
         },
         false},
    };
    for (const Case& c : cases) {
        const QString name = QString::fromLatin1(c.name);
        // Cleared before each change, as otherwise the mark of an earlier case would hide that
        // Order sets none.
        b.DocOB()->isLayoutChanged = false;
        EXPECT_TRUE(b.ChangeProp(propgroup::List, name, c.value)) << c.name;
        EXPECT_TRUE(c.shown(b, *g)) << c.name;
        EXPECT_EQ(b.ReadProp(propgroup::List, name).toText(), c.value.toText()) << c.name;
        EXPECT_EQ(b.DocOB()->isLayoutChanged, c.marksLayout) << c.name;
    }
}

// Stands in for the browser that hosts a grid: it answers reads with a fixed text, accepts
// changes, and logs each call as group:name, with "=" added for a change.
class HostProps : public ILayoutProps {
public:
    Variant ReadProp(int32_t group, const QString& name) override
    {
        asked << QStringLiteral("%1:%2").arg(group).arg(name);
        return Variant(QStringLiteral("host"));
    }
    bool ChangeProp(int32_t group, const QString& name, const Variant&) override
    {
        asked << QStringLiteral("%1:%2=").arg(group).arg(name);
        return true;
    }
    QStringList asked;
};

TEST_F(RowsTest, TheDesignerReadsAndChangesTheSelectedColumn)
{
    auto g = makeGrid(dataObject(QStringLiteral("SDInvoiceRow"), QStringLiteral("IDSDInvoice=%1").arg(invoiceWithRows(3))),
                      rowCells(), gridtest::Mode::Plain);
    ILayoutProps& ilp = *g->ILP();
    const int32_t column = propgroup::Column;
    EXPECT_EQ(ilp.GetPropOBName(column, 0), QStringLiteral("Quantity"));
    // The grid has two columns, so index 2 is past the end and gives an empty name.
    EXPECT_EQ(ilp.GetPropOBName(column, 2), QString());
    ASSERT_TRUE(ilp.SelectProbOB(column, 1));
    // ReadProp and ChangeProp take no column index; they act on the column selected here, which is
    // Amount.
    EXPECT_EQ(ilp.GetSelectedPropOB(column), 1);
    EXPECT_EQ(ilp.GetMasterSDO(column), g->SheetOB());
    EXPECT_EQ(ilp.GetServerID(), 1);
    const auto amount = g->cells()[1];
    amount->setSlot(layout::CellInfo::LOID, Variant(77));
    // Set by hand so that the changes below have a mark to clear.
    amount->setSlot(layout::CellInfo::Generated, Variant(true));
    EXPECT_EQ(ilp.GetLayoutID(column), 77);

    struct Case {
        const char* name;
        Variant value;
        const char* readBack;
    };
    // The values are compared as text, so 3000 reads back as "3000" and true as "True". The
    // lower-case width shows that property names are matched without regard to case.
    const Case cases[] = {
        {"Caption", Variant(QStringLiteral("Sum")), "Sum"},
        {"width", Variant(3000), "3000"},
        {"Locked", Variant(true), "True"},
        {"When", Variant(QStringLiteral("AmountWhen")), "AmountWhen"},
        {"Valid", Variant(QStringLiteral("AmountValid")), "AmountValid"},
        {"OnGetStyle", Variant(QStringLiteral("AmountStyle")), "AmountStyle"},
        {"ScriptName", Variant(QStringLiteral("Sum")), "Sum"},
        {"Skip", Variant(true), "True"},
        {"Translated", Variant(true), "True"},
    };
    for (const Case& c : cases) {
        const QString name = QString::fromLatin1(c.name);
        EXPECT_TRUE(ilp.ChangeProp(column, name, c.value)) << c.name;
        EXPECT_EQ(ilp.ReadProp(column, name).toText(), QString::fromLatin1(c.readBack)) << c.name;
    }
    EXPECT_EQ(g->model()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Sum"));
    // The width 3000 from the table comes out as 200 pixels, 15 units to a pixel.
    EXPECT_EQ(g->GridCtrl()->columnWidth(1), 200);
    EXPECT_FALSE(amount->editable());
    EXPECT_FALSE(amount->flag(layout::CellInfo::Generated));   // the designed column is the layout's own
    EXPECT_TRUE(g->DocOB()->isLayoutChanged);
    // The table has locked this column, so starting an edit in it must fail even when its cell is
    // the current one.
    g->setCurrentCell(0, 1);
    EXPECT_FALSE(g->beginCellEdit(1));
    // What is not a column property, or only read, is refused and reads Empty.
    EXPECT_FALSE(ilp.ChangeProp(column, QStringLiteral("ProgName"), Variant(5)));
    EXPECT_FALSE(ilp.ChangeProp(column, QStringLiteral("NoSuchProperty"), Variant(1)));
    EXPECT_TRUE(ilp.ReadProp(column, QStringLiteral("NoSuchProperty")).isEmpty());
    // The 5 refused for ProgName has not reached the cell: its type is still the 1 given by
    // rowCells.
    EXPECT_EQ(amount->type(), 1);

    // Other groups: nothing without a host, else the host answers.
    EXPECT_TRUE(ilp.ReadProp(propgroup::List, QStringLiteral("Caption")).isEmpty());
    EXPECT_FALSE(ilp.ChangeProp(propgroup::List, QStringLiteral("Caption"), Variant(1)));
    auto host = std::make_shared<HostProps>();
    g->setBrowseILP(host.get());
    EXPECT_EQ(ilp.ReadProp(propgroup::List, QStringLiteral("Caption")).toText(), QStringLiteral("host"));
    EXPECT_TRUE(ilp.ChangeProp(propgroup::Page, QStringLiteral("LHeight"), Variant(1)));
    // List arrives as 16 and Page as 4. The read comes first and has no "=", the change follows
    // with it.
    EXPECT_EQ(host->asked, QStringList({QStringLiteral("16:Caption"), QStringLiteral("4:LHeight=")}));
    EXPECT_EQ(ilp.ReadProp(column, QStringLiteral("Caption")).toText(), QStringLiteral("Sum"));   // its own
}

// Dialogs that answer as if cancelled or refused, so no window waits for input; the file dialog
// also notes the folder it was asked to start in.
class FolderDialogs : public grid::CellDialogs {
public:
    QStringList startFolders;
    std::optional<Variant> pickDate(QWidget*, const Variant&) override { return std::nullopt; }
    std::optional<QString> editText(QWidget*, const QString&, const QString&, bool, bool) override { return std::nullopt; }
    std::optional<QString> pickFile(QWidget*, const QString& startFolder, const QString&) override
    {
        startFolders << startFolder;
        return std::nullopt;
    }
    std::optional<QString> pickFolder(QWidget*, const QString&) override { return std::nullopt; }
    bool confirmOpen(QWidget*, const QString&) override { return false; }
    bool openWithDesktop(const QUrl&) override { return false; }
    void refuse(QWidget*, const QString&) override {}
};

TEST_F(RowsTest, TheActiveSheetsGridTakesTheColumnGroupAndTheCellDialogs)
{
    m_head = dataObject(QStringLiteral("SDInvoice"), QStringLiteral("ID=%1").arg(invoiceWithRows(3)));
    // Price is shown as a file name cell, so its button asks for a file and passes the documents
    // folder on. Both sheets read the same rows, so captions and cells are what tell them apart.
    auto layout = layoutOf({sheetOf(QStringLiteral("A"), QStringLiteral("SDInvoiceRow"),
                                    {makeCell(1, QStringLiteral("Quantity")), makeCell(celltype::FileName, QStringLiteral("Price"))}),
                            sheetOf(QStringLiteral("B"), QStringLiteral("SDInvoiceRow"), rowCells())});
    QELBrowser& b = browse(m_head, layout, true);
    FolderDialogs dialogs;
    // Given after the first grid was loaded, so the browser has to pass them on to a grid that
    // already exists.
    b.setCellDialogs(&dialogs);
    b.setDocumentsFolder(QStringLiteral("/srv/docs"));
    QELGrid* a = b.grid(1);
    ASSERT_TRUE(a);
    // A sheet's grid is not made until its tab is first selected, so sheet 2 has none yet.
    ASSERT_FALSE(b.grid(2));
    const int32_t column = propgroup::Column;

    // The designer's column calls reach the active sheet's grid; the cells it
    // adds are written into the sheet, which the layout holds.
    ASSERT_TRUE(b.SelectProbOB(column, 0));
    EXPECT_EQ(b.GetSelectedPropOB(column), 0);
    EXPECT_TRUE(b.ChangeProp(column, QStringLiteral("Caption"), Variant(QStringLiteral("Menge"))));
    EXPECT_EQ(a->cells()[0]->caption(), QStringLiteral("Menge"));
    EXPECT_EQ(b.ReadProp(column, QStringLiteral("Caption")).toText(), QStringLiteral("Menge"));
    int32_t loid = 4712;
    ASSERT_TRUE(b.AddPropOB(column, loid));
    ASSERT_EQ(a->cellCount(), 3);
    const Variant stored = b.sheet(0)->cellArray();
    ASSERT_EQ(stored.kind(), Variant::Kind::Array);
    // The comparison is by object: the sheet's array holds the very cell the grid shows, not a
    // copy.
    EXPECT_EQ(stored.array().items()[2].toObject(), ObjectPtr(a->cells()[2]));
    EXPECT_EQ(layout->browArray().array().at(0).toObject(), ObjectPtr(b.sheet(0)));
    EXPECT_EQ(b.sheet(0)->caption(), QStringLiteral("A"));   // the sheet's own properties stay
    // The grid's calls of the other groups come back to the browser.
    EXPECT_EQ(a->ILP()->ReadProp(propgroup::List, QStringLiteral("Caption")).toText(), QStringLiteral("A"));

    // The cell buttons use the dialogs and the documents folder given to the browser.
    a->setCurrentCell(0, 1);
    EXPECT_FALSE(a->ButtonClick(1));   // nothing chosen
    // One entry means the click opened the file dialog exactly once, and with the browser's
    // folder.
    EXPECT_EQ(dialogs.startFolders, QStringList{QStringLiteral("/srv/docs")});

    // A grid loaded afterwards gets the same, and the column calls follow the active sheet.
    b.selectTab(2);
    settle();
    QELGrid* second = b.grid(2);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->DocumentsFolder, QStringLiteral("/srv/docs"));
    EXPECT_EQ(b.GetPropOBName(column, 0), QStringLiteral("Quantity"));
    // The same question put through the first grid answered A; the browser answers for whichever
    // sheet is active.
    EXPECT_EQ(second->ILP()->ReadProp(propgroup::List, QStringLiteral("Caption")).toText(), QStringLiteral("B"));
    // Sheet A's renamed column is untouched, while the same column of sheet B still reads
    // Quantity.
    EXPECT_EQ(a->cells()[0]->caption(), QStringLiteral("Menge"));
}

}  // namespace
}  // namespace rowstest
