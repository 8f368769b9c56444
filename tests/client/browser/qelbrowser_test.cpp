// The rows browser over real records of a copy of the demo database: its
// sheets, its look, the rows' load, refresh and save (SortNo renumbering, a
// refused save), the sub-commands as a case table, new document by old with
// its exclusions, rescaling and credit note, the rows' default-data script
// run back through the script engine, and report parameters read from grid 1.
// The grids and display modes, the tabs and keys, and the designer have
// their own files (sheetgrids_test, tabsfocus_test, sheetdesign_test).
#include "rows_fixture.h"

#include "client/grid/rowswrite.h"

namespace rowstest {
namespace {

// ---------------------------------------------------------------- sheets and display modes

TEST_F(RowsTest, ALayoutWithoutSheetsGetsOneLockedNewSheet)
{
    // The layout names no sheet and the head is null, so every value checked below comes from the
    // sheet the browser makes for itself.
    auto layout = layoutOf({});
    QELBrowser& b = browse(nullptr, layout);
    ASSERT_EQ(b.sheetCount(), 1);
    // Sheets, cells and tab texts count from 0, while QELBrowNr, grid() and activeSheet() count
    // from 1. Sheet 0 therefore carries grid number 1, and the same shift holds in all the tests
    // below.
    const BrowPtr s = b.sheet(0);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->caption(), QStringLiteral("(New)"));
    EXPECT_TRUE(s->flag(BrowInfo::Locked));
    EXPECT_EQ(s->number(BrowInfo::LOID), browser::DefaultSheetLoid);
    EXPECT_EQ(s->number(BrowInfo::QELBrowNr), 1);
    ASSERT_TRUE(s->cell(0));
    EXPECT_EQ(s->cell(0)->expr(), QStringLiteral("ID"));
    EXPECT_EQ(s->cell(0)->caption(), QStringLiteral("(New)"));
    EXPECT_EQ(b.tabStrip()->count(), 1);
    // The layout keeps the array the browser made.
    ASSERT_TRUE(layout->browArray().isArray());
    // The comparison is by identity: the layout holds the very object the browser works with, so a
    // change made to the sheet on one side is seen on the other.
    EXPECT_EQ(layout->browArray().array().at(0).toObject(), ObjectPtr(s));

    // A sheet added afterwards gets grid number 2.
    b.show();
    settle();
    // The number is a free choice. It is read back from the new sheet below to show that the
    // caller's LOID is kept instead of DefaultSheetLoid.
    int32_t loid = 500;
    EXPECT_TRUE(b.AddPropOB(propgroup::List, loid));
    ASSERT_EQ(b.sheetCount(), 2);
    EXPECT_EQ(b.sheet(1)->number(BrowInfo::QELBrowNr), 2);
    EXPECT_EQ(b.sheet(1)->number(BrowInfo::LOID), 500);
    EXPECT_EQ(b.tabStrip()->tabText(1), QStringLiteral("(New)"));
}

TEST_F(RowsTest, SheetsFromTheLayoutGetTabsAndGridNumbers)
{
    const int invoice = invoiceWithRows(3);
    m_head = dataObject(QStringLiteral("SDInvoice"), QStringLiteral("ID=%1").arg(invoice));
    QELBrowser& b = browse(m_head, layoutOf({sheetOf(QStringLiteral("Rows"), QStringLiteral("SDInvoiceRow"), rowCells()),
                                             sheetOf(QStringLiteral("Taxes"), QStringLiteral("GDTax"))}),
                           true);
    ASSERT_EQ(b.sheetCount(), 2);
    EXPECT_EQ(b.tabStrip()->tabText(0), QStringLiteral("Rows"));
    EXPECT_EQ(b.tabStrip()->tabText(1), QStringLiteral("Taxes"));
    EXPECT_EQ(b.sheet(1)->number(BrowInfo::QELBrowNr), 2);
    // Shown: tab 1 is active and only its grid is loaded.
    EXPECT_EQ(b.activeSheet(), 1);
    // With tabs, a grid exists only once its sheet has been active. grid(2) is null here although
    // sheet 1 exists, so code that asks for a grid by number has to be ready for null.
    ASSERT_TRUE(b.grid(1));
    EXPECT_FALSE(b.grid(2));
    EXPECT_TRUE(b.sheet(0)->flag(BrowInfo::GridLoaded));
    EXPECT_EQ(b.ActiveSheetName(), QStringLiteral("SDInvoiceRow"));
    // The model may hold an add-new row besides the three records, so the count is checked from
    // below and not for equality.
    EXPECT_EQ(b.grid(1)->model()->rowCount() >= 3, true);
}

// The rows in every look: two sheets as tabs and side by side, and the demo
// invoice form's rows with their column captions; each picture in the look's
// language (captions and the demo's data), as a window relabels its layout.
class RowsLook : public qeltest::look::LookOf<RowsTest> {
protected:
    int demoLanguage() const override { return GetParam().language; }
    void inLanguage(QELBrowser& b)
    {
        // Execute takes its parameter by reference and may write an answer into it, so even a
        // plain input such as the language needs a variable of its own.
        Variant language(GetParam().language);
        b.Execute(QStringLiteral("setLanguage"), language);
        settle();
    }
};

// A caption in the four languages (English, Estonian, Latvian, Finnish).
template <class Layout>
void captionIn(Layout& object, int slot, std::initializer_list<const char*> texts)
{
    // The texts are matched to the languages by position and the list's length is not checked, so
    // each call has to give four texts in the order English, Estonian, Latvian, Finnish.
    int i = 0;
    for (int language : {lang::English, lang::Estonian, lang::Latvian, lang::Finnish})
        object.setLangText(slot, language, QString::fromUtf8(texts.begin()[i++]));
}

TEST_P(RowsLook, TheTabsAndTheSplit)
{
    const int invoice = invoiceWithRows(3);
    m_head = dataObject(QStringLiteral("SDInvoice"), QStringLiteral("ID=%1").arg(invoice));
    // The cells and sheets get their captions in all four languages before the browser is built.
    // Setting the language later only has to choose among texts that are already there.
    std::vector<CellPtr> cells = rowCells();
    captionIn(*cells[0], layout::CellInfo::Caption, {"Quantity", "Kogus", "Daudzums", "Määrä"});
    captionIn(*cells[1], layout::CellInfo::Caption, {"Amount", "Summa", "Summa", "Summa"});
    const BrowPtr rows = sheetOf(QStringLiteral("Rows"), QStringLiteral("SDInvoiceRow"), cells);
    const BrowPtr taxes = sheetOf(QStringLiteral("Taxes"), QStringLiteral("GDTax"));
    captionIn(*rows, BrowInfo::Caption, {"Rows", "Read", "Rindas", "Rivit"});
    captionIn(*taxes, BrowInfo::Caption, {"Taxes", "Maksud", "Nodokļi", "Verot"});
    QELBrowser& b = browse(m_head, layoutOf({rows, taxes}), true);
    // The language is set once, before the first picture. Both pictures then come from the same
    // browser with the same captions and differ in the display mode alone.
    inLanguage(b);
    look(&b, "rows-tabs");
    b.setDispMode(dispmode::SideBySide);
    settle();
    look(&b, "rows-side-by-side");
}

TEST_P(RowsLook, TheDemoInvoiceRows)
{
    const auto layout = sheetFormLayout(QStringLiteral("QELSDInvoiceDoc"));
    ASSERT_TRUE(layout);
    m_head = dataObject(QStringLiteral("SDInvoice"), QStringLiteral("ID=%1").arg(invoiceWithRows(3)));
    QELBrowser& b = browse(m_head, layout, true);
    inLanguage(b);
    // A fixed size keeps the picture's extent the same in each language, and settle lets the grid
    // take that size before the picture is made.
    b.resize(1100, 300);
    settle();
    look(&b, "rows-sdinvoice");
}

QEL_LOOK_TEST_SUITE(RowsLook);

// ---------------------------------------------------------------- load, refresh, save

TEST_F(RowsTest, RowsLoadIntoAWrapperPerSheetAndAFilteredSheetGetsItsOwn)
{
    const int invoice = invoiceWithRows(3);
    m_head = dataObject(QStringLiteral("SDInvoice"), QStringLiteral("ID=%1").arg(invoice));
    auto filtered = sheetOf(QStringLiteral("Big"), QStringLiteral("SDInvoiceRow"), rowCells());
    // Both sheets read the same table. The filter alone tells them apart, and that is enough to
    // give the second sheet a data object of its own instead of a share in the first one's rows.
    filtered->setSlot(BrowInfo::Filter, Variant(QStringLiteral("Quantity > 0")));
    QELBrowser& b = browse(m_head, layoutOf({sheetOf(QStringLiteral("Rows"), QStringLiteral("SDInvoiceRow"), rowCells()), filtered}));
    const ds::CachePtr rows = invoiceRows();
    ASSERT_TRUE(rows);
    // The type name tells rows held in a wrapper from rows opened directly. ClearData depends on
    // that difference, as its own test below shows.
    EXPECT_EQ(rows->typeName(), QStringLiteral("QELObjCache"));
    EXPECT_EQ(rows->RecordCount(), 3);
    // The IDs are joined in row order, so this checks the order of the loaded rows against the
    // database as well as their number.
    EXPECT_EQ(datatest::fieldTexts(rows, QStringLiteral("ID")).join(QLatin1Char(',')), rowsOf(invoice, QStringLiteral("ID")));
    // The flag is already set after the load, before any edit. A full save that succeeds clears
    // it, and a refused save leaves it set, so it cannot be read as a sign that the user changed
    // something.
    EXPECT_TRUE(b.sheetData(QStringLiteral("SDInvoiceRow_"))->needUpdate);
    // CheckData takes the plain name, while sheetData takes the same name with an underscore at
    // its end.
    EXPECT_TRUE(b.CheckData(QStringLiteral("SDInvoiceRow")));
    EXPECT_FALSE(b.CheckData(QStringLiteral("GDTax")));
    // The filtered sheet: keyed by Expr and its position, its ProgName says so.
    EXPECT_EQ(filtered->text(BrowInfo::ProgName), QStringLiteral("SDInvoiceRow1"));
    EXPECT_TRUE(b.sheet(0)->text(BrowInfo::ProgName).isEmpty());
    // The key is the ProgName with an underscore added: the expression SDInvoiceRow and position 1
    // give SDInvoiceRow1, and so SDInvoiceRow1_.
    const SDObjectPtr own = b.sheetData(QStringLiteral("SDInvoiceRow1_"));
    ASSERT_TRUE(own);
    EXPECT_NE(own, b.sheetData(QStringLiteral("SDInvoiceRow_")));
    EXPECT_FALSE(b.hasDeepLinks());
}

TEST_F(RowsTest, ANewHeadRecordShowsItsRowsAfterSetBookmarkOrRebind)
{
    // The two documents differ in their number of rows as well as in their IDs, so a row of the
    // first one left behind after the move would show.
    const int a = invoiceWithRows(3), c = invoiceWithRows(2);
    // Each pass builds a fresh head and browser, so Rebind is tested on rows that setBookmark has
    // not already brought up to date.
    for (const bool byCommand : {true, false}) {
        m_head = dataObject(QStringLiteral("SDInvoice"), QStringLiteral("ID IN (%1, %2)").arg(a).arg(c));
        // The head has to stand on the first document before the browser is made, because the rows
        // loaded are those of the head's current record. Find is used since the query promises no
        // order for the two records.
        ASSERT_TRUE(m_head->Data()->Find(QStringLiteral("ID=%1").arg(a), 0));
        QELBrowser& b = browse(m_head, layoutOf({sheetOf(QStringLiteral("Rows"), QStringLiteral("SDInvoiceRow"), rowCells())}));
        EXPECT_EQ(invoiceRows()->RecordCount(), 3);
        ASSERT_TRUE(m_head->Data()->Find(QStringLiteral("ID=%1").arg(c), 0));
        // The command hands the browser the head's new position, while Rebind gets no argument and
        // has to take the position from the head itself. Both must end with the same rows.
        if (byCommand) {
            Variant at = m_head->Bookmark();
            b.Execute(QStringLiteral("setBookmark"), at);
        } else {
            b.Rebind();
        }
        EXPECT_EQ(datatest::fieldTexts(invoiceRows(), QStringLiteral("ID")).join(QLatin1Char(',')), rowsOf(c, QStringLiteral("ID")))
            << (byCommand ? "setBookmark" : "Rebind");
        EXPECT_TRUE(b.sheetData(QStringLiteral("SDInvoiceRow_"))->needUpdate);
    }
}

// The rows' save on SQLite and on the test run's PostgreSQL cluster.
using RowsDbTest = gridtest::OnBothBackends<RowsTest>;
QEL_DATA_BACKENDS(RowsDbTest);

// Two kinds of Update meet here. The one on the rows ends the edit inside the cache, and the one
// on the browser writes the cache to the database. Its first argument, when true, only asks
// whether the save could go ahead.
TEST_P(RowsDbTest, AnAskingUpdateWritesNothingAFullOneWritesTheRows)
{
    const int invoice = invoiceWithRows(3);
    QELBrowser& b = browseInvoice(invoice);
    const ds::CachePtr rows = invoiceRows();
    rows->MoveFirst();
    const QString id = rows->Field(QStringLiteral("ID")).toText();
    rows->setField(QStringLiteral("Quantity"), Variant(7.5));
    rows->Update();

    EXPECT_TRUE(b.Update(true, false));
    // After the cache's own Update and the asking one the stored value is still not 7.5, so
    // neither has reached the database. The check depends on the fixture not starting with 7.5.
    EXPECT_NE(dbValue(QStringLiteral("SELECT Quantity FROM SDInvoiceRow WHERE ID=") + id), QStringLiteral("7.5"));
    EXPECT_TRUE(b.Update(false, false));
    EXPECT_EQ(dbValue(QStringLiteral("SELECT Quantity FROM SDInvoiceRow WHERE ID=") + id), QStringLiteral("7.5"));
    EXPECT_FALSE(b.sheetData(QStringLiteral("SDInvoiceRow_"))->needUpdate);
    EXPECT_TRUE(b.lastSaveError().isEmpty());
}

TEST_P(RowsDbTest, TheSaveNumbersTheRowsLeftAfterADeleteInTheirOrder)
{
    const int invoice = invoiceWithRows(3);
    // The IDs are read from the database before the delete, since they are the only record of the
    // original order once the middle row is gone.
    const QStringList ids = rowsOf(invoice, QStringLiteral("ID")).split(QLatin1Char(','));
    ASSERT_EQ(ids.size(), 3);
    QELBrowser& b = browseInvoice(invoice);
    const ds::CachePtr rows = invoiceRows();
    rows->MoveFirst();
    rows->MoveNext();
    // The delete acts on the current row. This makes sure that the cache stands on the middle row
    // and that its order agrees with the database before anything is removed.
    ASSERT_EQ(rows->Field(QStringLiteral("ID")).toText(), ids[1]);
    // Deleting the last row would leave the other numbers as they were. Deleting the middle one
    // leaves a gap that the save has to close, so the two rows left must end as 1,2.
    rows->Delete();

    ASSERT_TRUE(b.Update(false, false)) << b.lastSaveError().toStdString();
    EXPECT_EQ(rowsOf(invoice, QStringLiteral("ID")), ids[0] + QLatin1Char(',') + ids[2]);
    EXPECT_EQ(rowsOf(invoice, QStringLiteral("SortNo")), QStringLiteral("1,2"));
}

// The one write of a sheet's rows (the grid's save and the browser's save of
// a sheet without a grid): the cache's verdict, the error kept for the caller.
TEST_P(RowsDbTest, TheRowsWriteAnswersWithTheCachesVerdict)
{
    const int invoice = invoiceWithRows(3);
    browseInvoice(invoice);
    const ds::CachePtr rows = invoiceRows();
    rows->MoveFirst();
    const QString id = rows->Field(QStringLiteral("ID")).toText();
    const QString quantity = QStringLiteral("SELECT Quantity FROM SDInvoiceRow WHERE ID=") + id;
    // The order of the cases matters. The first stores 6 in a row that is still in step with the
    // database. In the second the database is set to 99 behind the cache, so writing 8 is refused
    // and 99 stays. A refused save keeps its edit in the cache, which is why that case comes last.
    struct Case {
        bool changedBehind;   // another user changed the row after it was read
        int value;
        bool ok;
        const char* stored;
    } cases[] = {{false, 6, true, "6"}, {true, 8, false, "99"}};
    for (const Case& c : cases) {
        if (c.changedBehind)
            rawExec(m_db, QStringLiteral("UPDATE SDInvoiceRow SET Quantity = 99 WHERE ID = ") + id);
        // The position after a save is not relied on, so each case goes back to the same row
        // before it edits.
        rows->MoveFirst();
        rows->setField(QStringLiteral("Quantity"), Variant(c.value));
        rows->Update();
        const grid::RowsWritten written = grid::writeRows(rows);
        EXPECT_EQ(written.ok, c.ok) << c.value;
        // The returned verdict must agree with what the cache says of itself, so a caller may use
        // either one.
        EXPECT_EQ(written.ok, rows->LastSaveOK()) << c.value;
        EXPECT_EQ(dbValue(quantity), QString::fromLatin1(c.stored)) << c.value;
    }
}

TEST_P(RowsDbTest, ASaveRefusedByTheDatabaseIsToldAndKeepsTheEdits)
{
    const int invoice = invoiceWithRows(3);
    QELBrowser& b = browseInvoice(invoice);
    const ds::CachePtr rows = invoiceRows();
    rows->MoveFirst();
    const QString id = rows->Field(QStringLiteral("ID")).toText();
    // Another user changes the row after it was read.
    rawExec(m_db, QStringLiteral("UPDATE SDInvoiceRow SET Quantity = 99 WHERE ID = ") + id);
    // The cache still holds the quantity it read at the start, so this edit rests on a value the
    // database no longer has. That conflict is what makes the save fail.
    rows->setField(QStringLiteral("Quantity"), Variant(5));
    rows->Update();

    EXPECT_FALSE(b.Update(false, false));
    EXPECT_FALSE(b.lastSaveError().isEmpty());
    // An assert and not an expectation, because last() must not be called on an empty list.
    ASSERT_FALSE(status.isEmpty());
    // The message shown to the user and the one kept for the caller are the same text, so the two
    // cannot tell different stories about one failure.
    EXPECT_EQ(status.last(), b.lastSaveError());
    EXPECT_GE(beeps, 1);
    EXPECT_EQ(dbValue(QStringLiteral("SELECT Quantity FROM SDInvoiceRow WHERE ID=") + id), QStringLiteral("99"));
    // The user's edit is still there, and the next save tries again.
    rows->MoveFirst();
    // A failed save does not fall back to the stored 99 and does not drop the 5. The user can
    // still correct or repeat the save without typing the row again.
    EXPECT_EQ(rows->Field(QStringLiteral("Quantity")).toDouble(), 5.0);
    EXPECT_TRUE(b.sheetData(QStringLiteral("SDInvoiceRow_"))->needUpdate);
}

// ---------------------------------------------------------------- the sub-commands

TEST_F(RowsTest, SubCommandsAsACaseTable)
{
    const int invoice = invoiceWithRows(3);
    m_head = dataObject(QStringLiteral("SDInvoice"), QStringLiteral("ID=%1").arg(invoice));
    QELBrowser& b = browse(m_head, layoutOf({sheetOf(QStringLiteral("Rows"), QStringLiteral("SDInvoiceRow"), rowCells()),
                                             sheetOf(QStringLiteral("Taxes"), QStringLiteral("GDTax"))}));
    // Without an active sheet (not shown yet).
    const Variant untouched(QStringLiteral("untouched"));
    // The result is what Execute returns. With paramKept set, the parameter must come back
    // unchanged; without it the parameter is simply not checked, which does not say that it has to
    // change.
    struct NoSheet {
        const char* command;
        bool result;
        bool paramKept;
    };
    // True is no proof of an answer. Without an active sheet getSelRowCount, getRowFilter,
    // getActiveObject and getActiveContext return true and leave the parameter as it was, so a
    // caller has to give it a sensible value beforehand.
    const NoSheet idle[] = {
        {"getActiveCell", false, false},     {"cmdSetStateFinished", false, true}, {"cmdSetStateEmpty", false, true},
        {"getSelRowCount", true, true},      {"getRowFilter", true, true},         {"getActiveObject", true, true},
        {"getActiveContext", true, true},    {"NoSuchCommand", false, true},
    };
    for (const NoSheet& c : idle) {
        Variant v = untouched;
        EXPECT_EQ(b.Execute(QString::fromLatin1(c.command), v), c.result) << c.command;
        if (c.paramKept) {
            EXPECT_EQ(v.toText(), untouched.toText()) << c.command;
        }
    }

    // Showing the browser makes the first sheet active. From here on the same commands have a
    // sheet and a grid to work on.
    b.show();
    settle();
    ASSERT_EQ(b.activeSheet(), 1);
    // An answer of "" is checked and means an empty text; only a null pointer leaves the answer
    // unchecked.
    struct Active {
        const char* command;   // any letter case: names are matched without regard to case
        Variant param;
        bool result;
        const char* answer;    // nullptr: not checked
    };
    // The rows run in order on one browser and build on each other: the filter read is the one
    // just set, the empty one follows the clear, and the count of 3 follows SelectAllRecords. That
    // command answers false although the selection is made, so false is not always a failure. Take
    // care when adding or moving a row.
    const Active active[] = {
        {"GETACTIVECONTEXT", Variant(), true, "Rows"},
        {"setrowfilter", Variant(QStringLiteral("Quantity > 1")), true, nullptr},
        {"getRowFilter", Variant(), true, "Quantity > 1"},
        {"ClearRowFilter", Variant(), true, nullptr},
        {"getRowFilter", Variant(), true, ""},
        {"getFilterBySel", Variant(QStringLiteral("Doc")), true, nullptr},
        {"SelectAllRecords", Variant::missing(), false, nullptr},
        {"getSelRowCount", Variant(), true, "3"},
        {"cmdSetStateFinished", Variant(), false, nullptr},   // the grid knows no such command
        {"cmdReOpenGrids", Variant(), false, nullptr},
        {"cmdCloseGrids", Variant(), true, nullptr},
        {"cmdBeforeNewByOld", Variant(QStringLiteral("(New data by old)")), true, nullptr},
        {"NoSuchCommand", Variant(), false, nullptr},
    };
    for (const Active& c : active) {
        Variant v = c.param;
        EXPECT_EQ(b.Execute(QString::fromLatin1(c.command), v), c.result) << c.command;
        if (c.answer) {
            EXPECT_EQ(v.toText(), QString::fromLatin1(c.answer)) << c.command;
        }
    }
    // The caption given to cmdBeforeNewByOld inside the table is kept by the browser until
    // cmdAfterNewByOld clears it.
    EXPECT_EQ(b.newByOldCaption(), QStringLiteral("(New data by old)"));
    Variant none = Variant::missing();
    EXPECT_TRUE(b.Execute(QStringLiteral("cmdAfterNewByOld"), none));
    EXPECT_TRUE(b.newByOldCaption().isEmpty());

    // A row filter built from the grid's selection (here its current cell) replaces the old one.
    Variant filter(QStringLiteral("Quantity > 1"));
    b.Execute(QStringLiteral("setRowFilter"), filter);
    // The grid is asked directly for the condition its selection gives, and the browser's result
    // is compared with that. The test so holds for whatever cell is current and does not spell out
    // the condition.
    Variant built{QString()};
    b.grid(1)->Execute(QStringLiteral("getRowFilter"), built);
    Variant empty{QString()};
    // An empty text does not clear the filter here: it asks for one built from the selection.
    // Clearing has a command of its own, ClearRowFilter.
    EXPECT_TRUE(b.Execute(QStringLiteral("setRowFilter"), empty));
    Variant read;
    b.Execute(QStringLiteral("getRowFilter"), read);
    EXPECT_EQ(read.toText(), built.toText());
    EXPECT_EQ(b.grid(1)->RowFilter().isEmpty(), built.toText().isEmpty());

    // The active sheet's data object and current row bookmark.
    Variant object;
    b.Execute(QStringLiteral("getActiveObject"), object);
    // The object handed out is the sheet's own data object and not a copy, so what a caller does
    // to it is done to the rows on screen.
    EXPECT_EQ(object.toObject(), ObjectPtr(b.sheetData(QStringLiteral("SDInvoiceRow_"))));
}

TEST_F(RowsTest, RequiredFieldsFlagsReachTheGridOfTheSheetNamedOrTheActiveOne)
{
    const int invoice = invoiceWithRows(3);
    m_head = dataObject(QStringLiteral("SDInvoice"), QStringLiteral("ID=%1").arg(invoice));
    // Stacked sheets have their grids loaded together. With tabs the second grid would still be
    // null and the flags could not be compared.
    QELBrowser& b = browse(m_head,
                           layoutOf({sheetOf(QStringLiteral("Rows"), QStringLiteral("SDInvoiceRow"), rowCells()),
                                     sheetOf(QStringLiteral("More"), QStringLiteral("SDInvoiceRow"), rowCells())},
                                    dispmode::Stacked),
                           true);
    ASSERT_TRUE(b.grid(1) && b.grid(2));
    // The parameter is the sheet's position from 0, while grid() counts from 1: 0 reaches grid 1
    // and 1 reaches grid 2.
    Variant first(0), second(1);
    b.Execute(QStringLiteral("setRequiredFieldsExist"), first);
    b.Execute(QStringLiteral("setRequiredFieldsExist"), second);
    EXPECT_TRUE(b.grid(2)->RequiredFieldsExist());
    b.Execute(QStringLiteral("clearRequiredFieldsExist"), second);
    EXPECT_FALSE(b.grid(2)->RequiredFieldsExist());
    // The flag belongs to each grid on its own, so clearing it on the second leaves the first one
    // set. That remaining flag also gives the next call something to clear.
    EXPECT_TRUE(b.grid(1)->RequiredFieldsExist());
    // A missing parameter names no sheet, and the active one is taken. A 0 would not do the same,
    // since it names the first sheet.
    Variant active = Variant::missing();
    b.Execute(QStringLiteral("clearRequiredFieldsExist"), active);
    EXPECT_FALSE(b.grid(b.activeSheet())->RequiredFieldsExist());
    b.Execute(QStringLiteral("setRequiredFieldsExist"), second);
    EXPECT_TRUE(b.grid(2)->RequiredFieldsExist());
}

// The requests the document sheet makes by type answer as the sub-commands
// of the same meaning: the active sheet's filter, selected rows and current
// row, and the required-cells flag of a sheet by position.
TEST_F(RowsTest, TypedRequestsAnswerAsTheirSubCommands)
{
    const int invoice = invoiceWithRows(3);
    m_head = dataObject(QStringLiteral("SDInvoice"), QStringLiteral("ID=%1").arg(invoice));
    QELBrowser& b = browse(m_head,
                           layoutOf({sheetOf(QStringLiteral("Rows"), QStringLiteral("SDInvoiceRow"), rowCells()),
                                     sheetOf(QStringLiteral("More"), QStringLiteral("SDInvoiceRow"), rowCells())},
                                    dispmode::Stacked),
                           true);
    ASSERT_TRUE(b.grid(1) && b.grid(2));
    // The requests go through the interface, as a caller holding only an IQELDoc would make them,
    // while the commands go to the browser itself.
    IQELDoc& doc = b;
    // The parameter is taken by value, Execute writes its answer into that copy, and the copy is
    // returned. Both ways of asking can then be compared in one line.
    const auto byName = [&](const char* command, Variant param = Variant()) {
        b.Execute(QString::fromLatin1(command), param);
        return param;
    };

    EXPECT_EQ(doc.rowFilter(), QString());
    Variant filter(QStringLiteral("Quantity > 1"));
    b.Execute(QStringLiteral("setRowFilter"), filter);
    EXPECT_EQ(doc.rowFilter(), QStringLiteral("Quantity > 1"));
    EXPECT_EQ(doc.rowFilter(), byName("getRowFilter").toText());
    // The grid owns the filter; the sheet's description shows the same text.
    EXPECT_EQ(b.grid(1)->RowFilter(), QStringLiteral("Quantity > 1"));
    EXPECT_EQ(b.sheet(0)->text(BrowInfo::RowFilter), QStringLiteral("Quantity > 1"));
    // A condition the rows refuse is no row filter.
    Variant refused(QStringLiteral("NoSuchField = 1"));
    b.Execute(QStringLiteral("setRowFilter"), refused);
    // The filter "Quantity > 1" was in force before the refused condition. It is dropped and not
    // kept, so after a refusal the rows stand without a filter.
    EXPECT_EQ(doc.rowFilter(), QString());
    EXPECT_EQ(b.sheet(0)->text(BrowInfo::RowFilter), QString());
    b.Execute(QStringLiteral("setRowFilter"), filter);

    // The fallback of -1 can never equal a real count, so an answer that is no number fails the
    // test instead of passing as 0.
    EXPECT_EQ(doc.selectedRowCount(), int(byName("getSelRowCount").toLongOr(-1)));

    // The current row: read, moved by bookmark, read again.
    QELGrid* active = b.grid(b.activeSheet());
    ASSERT_TRUE(active && active->SheetOB());
    const ds::CachePtr rows = active->SheetOB()->Data();
    // The bookmark of the last row is taken by moving the cache's own cursor. The cursor then goes
    // back to the first row and the grid is put there, so that setRowBookmark has a real distance
    // to cover. This needs at least two rows.
    rows->MoveLast();
    const Variant last = rows->Bookmark();
    rows->MoveFirst();
    active->setBookmark(rows->Bookmark());
    const Variant first = doc.rowBookmark();
    EXPECT_EQ(first.toText(), byName("getRowBookmark").toText());
    doc.setRowBookmark(last);
    EXPECT_EQ(doc.rowBookmark().toText(), last.toText());
    EXPECT_NE(doc.rowBookmark().toText(), first.toText());

    // The required-cells flag of the sheet at a position.
    EXPECT_FALSE(b.grid(2)->RequiredFieldsExist());
    // The position counts from 0 here as well, so 1 marks grid 2. The check just before shows that
    // its flag was not left over from earlier.
    doc.markRequiredSheet(Variant(1));
    EXPECT_TRUE(b.grid(2)->RequiredFieldsExist());
}

TEST_F(RowsTest, ClearDataDeletesTheRowsOfTheWrappersOnly)
{
    const int invoice = invoiceWithRows(3);
    auto locked = sheetOf(QStringLiteral("Locked"), QStringLiteral("GDocRel"));
    // The lock is set before the browser is made. The rows of this sheet are then opened directly
    // and not through a wrapper, which is what keeps ClearData away from them.
    locked->setSlot(BrowInfo::Locked, Variant(true));
    m_head = dataObject(QStringLiteral("SDInvoice"), QStringLiteral("ID=%1").arg(invoice));
    QELBrowser& b = browse(m_head, layoutOf({sheetOf(QStringLiteral("Rows"), QStringLiteral("SDInvoiceRow"), rowCells()), locked}));
    const SDObjectPtr direct = b.sheetData(QStringLiteral("GDocRel_"));
    ASSERT_TRUE(direct);
    EXPECT_NE(direct->Data()->typeName(), QStringLiteral("QELObjCache"));
    Variant none = Variant::missing();
    EXPECT_TRUE(b.Execute(QStringLiteral("ClearData"), none));
    // The rows are marked as deleted in the cache only, which is why the database still counts 3
    // below.
    EXPECT_EQ(liveRows(invoiceRows()), 0);
    // Comparing with the record count shows that no row was deleted, whatever number of rows the
    // demo data holds for this sheet.
    EXPECT_EQ(liveRows(direct->Data()), direct->Data()->RecordCount());
    EXPECT_EQ(rowCount(invoice), QStringLiteral("3"));   // nothing written yet
}

// ---------------------------------------------------------------- designer properties

// ---------------------------------------------------------------- the grids of the row sheets

TEST_F(RowsTest, ADisabledGridTakesNoEditsUntilEnabledAndKeepsItsOwnLock)
{
    Variant none = Variant::missing();
    // A grid that was never given data refuses both commands with false and has nothing to
    // disable.
    QELGrid unbound;
    EXPECT_FALSE(unbound.Execute(QStringLiteral("cmdGridDisable"), none));
    EXPECT_FALSE(unbound.Execute(QStringLiteral("cmdGridEnable"), none));

    const int invoice = invoiceWithRows(3);
    auto g = makeGrid(dataObject(QStringLiteral("SDInvoiceRow"), QStringLiteral("IDSDInvoice=%1").arg(invoice)),
                      rowCells(), gridtest::Mode::Plain);
    // Three records and the add-new row make 4 rows. Disabling takes the add-new row away and
    // leaves 3, and enabling brings it back.
    const int withNewRow = g->model()->rowCount();
    g->setCurrentCell(0, 0);
    EXPECT_TRUE(g->Execute(QStringLiteral("cmdGridDisable"), none));
    EXPECT_TRUE(g->GridDisabled());
    EXPECT_FALSE(g->beginCellEdit(0));
    EXPECT_EQ(g->model()->rowCount(), withNewRow - 1);   // no add-new row
    EXPECT_TRUE(g->Execute(QStringLiteral("cmdGridDisable"), none));   // twice: still disabled
    // Disabling is a state and not a count: after two disables a single enable is enough.
    EXPECT_TRUE(g->Execute(QStringLiteral("cmdGridEnable"), none));
    EXPECT_FALSE(g->GridDisabled());
    EXPECT_EQ(g->model()->rowCount(), withNewRow);
    // The cell is chosen again, so the edit does not depend on the current cell having outlived
    // the change in the number of rows.
    g->setCurrentCell(0, 0);
    EXPECT_TRUE(g->beginCellEdit(0));
    // The edit just begun is dropped, so that the part on locking starts with no cell open.
    g->CancelUpdate(false);

    // A locked grid stays locked when enabled again.
    g->setLocked(true);
    // The lock and the disabling are kept apart. Enabling takes back only the disabling, so
    // beginCellEdit still answers false at the end.
    EXPECT_TRUE(g->Execute(QStringLiteral("cmdGridDisable"), none));
    EXPECT_TRUE(g->Execute(QStringLiteral("cmdGridEnable"), none));
    g->setCurrentCell(0, 0);
    EXPECT_FALSE(g->beginCellEdit(0));
}

TEST_F(RowsTest, ASwappedCacheShowsItsRowsFromTheFirstInTheSameColumns)
{
    const int three = invoiceWithRows(3);
    const int one = invoiceWithRows(1);
    auto g = makeGrid(dataObject(QStringLiteral("SDInvoiceRow"), QStringLiteral("IDSDInvoice=%1").arg(three), QStringLiteral("SortNo")),
                      rowCells(), gridtest::Mode::Plain);
    const auto cells = g->cells();
    // Row 2 does not exist in the cache swapped in below, which has a single row. The grid must
    // not keep this position and has to go to row 0.
    g->setCurrentCell(2, 1);
    const SDObjectPtr other = dataObject(QStringLiteral("SDInvoiceRow"), QStringLiteral("IDSDInvoice=%1").arg(one));
    other->Data()->MoveLast();
    Variant swapped = Variant(ObjectPtr(other));
    // Answered False although swapped, as the browser expects of it.
    EXPECT_FALSE(g->Execute(QStringLiteral("cmdSwapCache"), swapped));
    // The grid and its document object must both point at the new data. If one kept the old
    // object, the rows shown and the rows edited would differ.
    EXPECT_EQ(g->SheetOB(), other);
    EXPECT_EQ(g->DocOB()->DataOB(), other);
    EXPECT_EQ(g->cells(), cells);
    EXPECT_EQ(g->model()->cacheRows(), 1);
    EXPECT_EQ(g->Row(), 0);
    EXPECT_EQ(g->DocOB()->DataBKM.toText(), other->Data()->Bookmark().toText());
    // The owner read from the current record proves that the rows are those of the other invoice
    // and not just one row left of the first.
    EXPECT_EQ(g->SheetOB()->Data()->Field(QStringLiteral("IDSDInvoice")).toLongOr(0), one);

    // An empty cache: no bookmark.
    const SDObjectPtr none = dataObject(QStringLiteral("SDInvoiceRow"), QStringLiteral("ID=-1"));
    // No record has the ID -1, so this cache is empty. The bookmark has to become null, since one
    // kept from the earlier rows would point at nothing in it.
    swapped = Variant(ObjectPtr(none));
    g->Execute(QStringLiteral("cmdSwapCache"), swapped);
    EXPECT_EQ(g->model()->cacheRows(), 0);
    EXPECT_TRUE(g->DocOB()->DataBKM.isNull());
}

// The grid's columns in the form designer (group 2); other groups go to its host.
// Cell-button dialogs answered by the test: the folder a file choice starts in.

TEST_F(RowsTest, TheReportParametersAreReadFromGridOneLoadedWhenNeeded)
{
    m_head = dataObject(QStringLiteral("SDInvoice"), QStringLiteral("ID=%1").arg(invoiceWithRows(3)));
    QELBrowser& b = browse(m_head, layoutOf({sheetOf(QStringLiteral("Rows"), QStringLiteral("SDInvoiceRow"), rowCells())}));
    ASSERT_FALSE(b.grid(1));   // never shown
    EXPECT_TRUE(b.ParametersCollection().empty());   // rows without parameter fields give none
    // ParametersCollection loads grid 1 as it works, even when it finds no parameters. The grid is
    // therefore fetched only now; before the call it was null.
    QELGrid* g = b.grid(1);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->DocOB()->DataOB(), b.sheetData(QStringLiteral("SDInvoiceRow_")));   // bound to the sheet's rows
    // Without a report engine nothing is imported.
    EXPECT_FALSE(b.ImportParameters(QStringLiteral("Year"), QStringLiteral("BPStatement")));
    // The refused import neither removed nor added a row.
    EXPECT_EQ(liveRows(invoiceRows()), 3);
}

// The window's scripts ask for the rows' secondary caches through "Doc",
// which asks every control registered with the script owner: the browser is
// one from Init until its clean-up, and answers for its sheets' data.
TEST_F(RowsTest, TheScriptsRequestsForCachesReachTheBrowserUntilItsCleanup)
{
    browseInvoice(invoiceWithRows(2));
    const SDObjectPtr rows = m_browser->sheetData(QStringLiteral("SDInvoiceRow_"));
    ASSERT_TRUE(rows);
    // The link is searched for and not named, so the test does not depend on one field. Asking
    // GetCache also opens the cache, which is why the first check below answers true.
    QString link;
    for (const ds::FieldDef& f : rows->Data()->fieldDefs())
        if (f.kind == ds::FieldKind::Link && rows->GetCache(f.name)) {
            link = f.name;
            break;
        }
    ASSERT_FALSE(link.isEmpty());
    // The controls are registered with the script object when the document has one, and otherwise
    // with the document itself. The same choice is made here, since the other object's list would
    // not hold the browser.
    const DocObjectPtr owner = m_browser->DocOB()->ScriptOB() ? m_browser->DocOB()->ScriptOB() : m_browser->DocOB();
    const QString data = QStringLiteral("SDInvoiceRow");
    // What "Doc" does: every registered control in turn.
    const auto check = [&] {
        // The answer starts as false and goes through the controls by reference, so a control that
        // does not know the data leaves it alone. A null pointer does the same service in the
        // request for the cache.
        bool exists = false;
        for (const auto& sink : owner->scriptEvents())
            sink->DoCheckCache(data, link, exists);
        return exists;
    };
    const auto get = [&] {
        ObjectPtr cache;
        for (const auto& sink : owner->scriptEvents())
            sink->DoGetCache(data, link, cache);
        return cache;
    };
    // The count is taken while the browser is still registered, so that the drop after its
    // clean-up can be seen.
    const std::size_t controls = owner->scriptEvents().size();
    EXPECT_TRUE(check());
    EXPECT_EQ(get(), ObjectPtr(rows->GetCache(link)->Data()));
    // Doc.ReleaseCache: the data lets the cache go.
    for (const auto& sink : owner->scriptEvents())
        sink->DoReleaseCache(data, link);
    // The first check asks the data object itself and the second asks through the controls, so the
    // cache is really gone and not merely no longer reported.
    EXPECT_FALSE(rows->CheckCache(link));
    EXPECT_FALSE(check());
    // Another name is no answer.
    rows->GetCache(link);
    // The cache has just been opened again. A browser that looked at the link and not at the data
    // name would now answer true, and the same open cache gives the last check below its meaning.
    bool other = false;
    for (const auto& sink : owner->scriptEvents())
        sink->DoCheckCache(QStringLiteral("NoSuchRows"), link, other);
    EXPECT_FALSE(other);
    // After the clean-up the browser answers no more.
    m_browser->Cleanup();
    EXPECT_LT(owner->scriptEvents().size(), controls);
    // The cache was opened again above, so false comes from the browser having left the list and
    // not from a missing cache.
    EXPECT_FALSE(check());
}

TEST_F(RowsTest, ScriptRowsTakeNoMasterAndNoOrder)
{
    m_head = dataObject(QStringLiteral("SDInvoice"), QStringLiteral("ID=%1").arg(invoiceWithRows(3)));
    QELBrowser& b = browse(m_head, layoutOf({sheetOf(QStringLiteral("Free"), QStringLiteral("@Free"))}), true);
    // ChangeProp is given no sheet, so the test first makes sure that the sheet of script rows is
    // the active one.
    ASSERT_EQ(b.activeSheet(), 1);
    EXPECT_FALSE(b.ChangeProp(propgroup::List, QStringLiteral("Master"), Variant(QStringLiteral("SDInvoiceRow"))));
    EXPECT_FALSE(b.ChangeProp(propgroup::List, QStringLiteral("Order"), Variant(QStringLiteral("ID"))));
    // The scripts' own rows: the same cache for the same name.
    const ds::CachePtr free = b.GetObject(QStringLiteral("@Mine"), 0);
    // No sheet carries this name. The first request makes the cache and later ones return the same
    // object, so scripts can share rows through it. A name without the @ that is not known gives
    // null and no new cache.
    ASSERT_TRUE(free);
    EXPECT_EQ(b.GetObject(QStringLiteral("@Mine"), 0), free);
    EXPECT_FALSE(b.GetObject(QStringLiteral("NoSuchLink"), 0));
}

// ---------------------------------------------------------------- new document by old

class NewByOldTest : public RowsTest {
protected:
    // The document on screen becomes a new one made from it, as the window drives it.
    void newByOld(int captionText)
    {
        // The steps depend on their order. The flag and the caption's command come before AddNew,
        // which then takes over the old rows; without them it gives an empty document. The header
        // gets its new record before the rows do. The flag is switched off once the rows are
        // copied, and cmdOnAddNew closes the sequence.
        QELBrowser& b = *m_browser;
        b.setIsItAddNewByOld(true);
        Variant caption(UIStrings::GetUIString(captionText));
        b.Execute(QStringLiteral("cmdBeforeNewByOld"), caption);
        m_head->Data()->AddNew();   // the header's new record
        b.AddNew();
        b.setIsItAddNewByOld(false);
        Variant none = Variant::missing();
        b.Execute(QStringLiteral("cmdOnAddNew"), none);
    }
    void setRow(int row, const char* field, const Variant& value)
    {
        // Rows count from 0 from the start of the cache and the row has to exist, since the walk
        // does not look for the end. Update ends the edit in the cache and writes nothing to the
        // database.
        const ds::CachePtr rows = invoiceRows();
        rows->MoveFirst();
        for (int i = 0; i < row; ++i)
            rows->MoveNext();
        rows->setField(QString::fromLatin1(field), value);
        rows->Update();
    }
    QStringList column(const char* field) { return datatest::fieldTexts(invoiceRows(), QString::fromLatin1(field)); }
    // The input box answers the new amount.
    void answerAmount(double amount)
    {
        // The hook keeps a pointer to this test and notes each title and amount, so a test can
        // tell what was offered and whether the box was opened at all.
        documentHooks().inputBox = [this, amount](const ObjectPtr& params, int32_t, const QString& title) {
            titles << title;
            const auto bag = std::dynamic_pointer_cast<ds::IQELParamsImpl>(params);
            // The item is found by its text in the interface language. The same text serves for
            // reading the amount offered and for putting the new one in its place, so the old
            // amount has to be read first.
            const QString item = UIStrings::GetUIString(browser::textid::NewAmount);
            offered.push_back(bag->Item(item).toDouble());
            bag->setItem(item, Variant(amount));
            return true;
        };
    }
    QStringList titles;
    std::vector<double> offered;
};

TEST_F(NewByOldTest, ThePlainCopyTakesTheRowsWithoutKeysAndNumbers)
{
    const int invoice = invoiceWithRows(3);
    browseInvoice(invoice);
    // The columns are read before the new document is made, because afterwards invoiceRows gives
    // the copied rows.
    const QStringList quantities = column("Quantity");
    const QStringList articles = column("IDGRArticle");
    const QStringList prices = column("Price");
    newByOld(browser::textid::NewDataByOld);

    EXPECT_TRUE(m_browser->rowsCopied());
    EXPECT_EQ(column("Quantity"), quantities);
    EXPECT_EQ(column("Price"), prices);
    EXPECT_EQ(column("IDGRArticle"), articles);   // a reference key is copied
    for (const QString& sortNo : column("SortNo"))
        EXPECT_TRUE(sortNo.isEmpty() || sortNo == QLatin1String("0")) << sortNo.toStdString();   // numbering is the new rows' own
    for (const QString& id : column("ID"))
        EXPECT_TRUE(id.isEmpty() || id == QLatin1String("0")) << id.toStdString();
    // The copied rows must not point at the old document, or a save would add them to it.
    for (const QString& owner : column("IDSDInvoice"))
        EXPECT_NE(owner, QString::number(invoice));
    // The old document keeps its rows.
    EXPECT_EQ(rowCount(invoice), QStringLiteral("3"));
}

using NewByOldDbTest = gridtest::OnBothBackends<NewByOldTest>;
QEL_DATA_BACKENDS(NewByOldDbTest);

TEST_P(NewByOldDbTest, TheCopiedRowsAreSavedUnderTheNewDocument)
{
    const int invoice = invoiceWithRows(3);
    browseInvoice(invoice);
    const QStringList quantities = column("Quantity");
    newByOld(browser::textid::NewDataByOld);
    const auto connection = m_admin->QELConnect();
    // The head is written before the rows, since the rows need the new document's ID as their
    // owner. Both writes share one transaction, so neither is committed without the other.
    connection->BeginTrans();
    m_head->Data()->Update();   // the header writes the head record
    ASSERT_TRUE(m_browser->Update(false, false)) << m_browser->lastSaveError().toStdString();
    connection->CommitTrans();
    const int created = m_head->Field(QStringLiteral("ID")).toLongOr(0);
    // The IDs grow with each new record, so a larger one shows that a new document was made. The
    // queries below depend on it, hence the assert.
    ASSERT_GT(created, invoice);
    EXPECT_EQ(rowsOf(created, QStringLiteral("Quantity")).split(QLatin1Char(',')), quantities);
    EXPECT_EQ(rowCount(invoice), QStringLiteral("3"));
    // The mark of copied rows lasts until they are saved. It was set after the copy and is gone
    // once the rows are written.
    EXPECT_FALSE(m_browser->rowsCopied());
}

TEST_F(NewByOldTest, APlainNewDocumentCopiesNoRows)
{
    browseInvoice(invoiceWithRows(3));
    // Neither the flag nor cmdBeforeNewByOld comes first here, so AddNew starts with no rows
    // instead of copying the old ones.
    m_head->Data()->AddNew();
    m_browser->AddNew();
    EXPECT_FALSE(m_browser->rowsCopied());
    EXPECT_EQ(invoiceRows()->RecordCount(), 0);
}

TEST_F(NewByOldTest, ByAmountTheRowsShareTheNewTotalInProportion)
{
    browseInvoice(invoiceWithRows(2));
    newByOld(browser::textid::NewAmountByOld);
    // The amounts are set on the copied rows, after newByOld, because the command works on the new
    // document. The old total is 300 + 100 = 400 and the new one 1000, a factor of 2.5, which
    // gives 750 and 250.
    setRow(0, "Amount", Variant(300.0));
    setRow(1, "Amount", Variant(100.0));
    answerAmount(1000);
    Variant none = Variant::missing();
    EXPECT_TRUE(m_browser->Execute(QStringLiteral("cmdNewAmountByOld"), none));
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_DOUBLE_EQ(offered[0], 400.0);   // the old total is offered
    EXPECT_EQ(titles.value(0), UIStrings::GetUIString(browser::textid::NewAmountByOld));
    EXPECT_EQ(column("Amount"), QStringList({QStringLiteral("750"), QStringLiteral("250")}));
    // Sharing by amount sets the quantities to 0 instead of scaling them with the same factor.
    EXPECT_EQ(column("Quantity"), QStringList({QStringLiteral("0"), QStringLiteral("0")}));
    EXPECT_TRUE(scriptsRun.contains(QStringLiteral("@AdjustAllAmounts")));
}

TEST_F(NewByOldTest, ByQuantityWithoutQuantitiesIsRefusedAndChangesNothing)
{
    browseInvoice(invoiceWithRows(2));
    newByOld(browser::textid::NewAmountByQuantity);
    // The total quantity is the divisor when an amount is shared by quantity, so a total of 0 has
    // to be refused before any amount is touched.
    setRow(0, "Quantity", Variant(0));
    setRow(1, "Quantity", Variant(0));
    const QStringList amounts = column("Amount");
    // The box is prepared although it should not open. An empty list of offers then proves that
    // the refusal came before the question.
    answerAmount(1000);
    Variant none = Variant::missing();
    m_browser->Execute(QStringLiteral("cmdNewAmountByQuantity"), none);
    EXPECT_TRUE(prompts.contains(UIStrings::GetUIString(browser::textid::TotalQuantityNull)));
    EXPECT_TRUE(offered.empty());
    EXPECT_EQ(column("Amount"), amounts);
}

TEST_F(NewByOldTest, ByQuantityTheRowsShareTheTotalByTheirQuantities)
{
    browseInvoice(invoiceWithRows(2));
    newByOld(browser::textid::NewAmountByQuantity);
    // The quantities add up to 4, so the new total of 200 makes 50 for each unit: 3 units get 150
    // and 1 unit gets 50. The rows' earlier amounts play no part.
    setRow(0, "Quantity", Variant(3));
    setRow(1, "Quantity", Variant(1));
    answerAmount(200);
    Variant none = Variant::missing();
    m_browser->Execute(QStringLiteral("cmdNewAmountByQuantity"), none);
    EXPECT_EQ(column("Amount"), QStringList({QStringLiteral("150"), QStringLiteral("50")}));
}

TEST_F(NewByOldTest, TheCreditNoteNegatesAmountsAndQuantities)
{
    browseInvoice(invoiceWithRows(2));
    newByOld(browser::textid::NewCreditByOld);
    setRow(0, "Amount", Variant(30.0));
    setRow(0, "Quantity", Variant(3));
    setRow(1, "Amount", Variant(10.0));
    setRow(1, "Quantity", Variant(4));
    Variant none = Variant::missing();
    EXPECT_TRUE(m_browser->Execute(QStringLiteral("cmdNewCreditByOld"), none));
    EXPECT_EQ(column("Amount"), QStringList({QStringLiteral("-30"), QStringLiteral("-10")}));
    EXPECT_EQ(column("Quantity"), QStringList({QStringLiteral("-3"), QStringLiteral("-4")}));
    // The unit price is the amount divided by the quantity: 30 / 3 = 10 and 10 / 4 = 2.5. It stays
    // positive, since amount and quantity change their sign together.
    EXPECT_EQ(column("@CreditUnitPrice"), QStringList({QStringLiteral("10"), QStringLiteral("2.5")}));
    EXPECT_EQ(column("@IsCreditByOld"), QStringList({QStringLiteral("True"), QStringLiteral("True")}));
}

// ---------------------------------------------------------------- the rows' default-data script

class DefaultDataTest : public RowsTest {
protected:
    // Runs the script against an empty cache of the table; the cache afterwards.
    ds::CachePtr runBack(const QString& script, const QString& table)
    {
        // The generated lines run inside a small Main, with a ScriptDoc answering as their Doc
        // object. What the script adds is collected in the target, so the test reads back records
        // and not text.
        auto doc = std::make_shared<ScriptDoc>();
        const ds::CachePtr none = std::dynamic_pointer_cast<ds::QELObjCache>(
            m_admin->Server()->OpenRecords(table, QString(), QStringLiteral("ID=0"), QString(), 2));
        EXPECT_TRUE(none);
        // The condition ID=0 gives no rows but still brings the table's fields. The target takes
        // them over by Attach, which lets the script set fields by name on its new records.
        doc->target = ds::QELObjCache::createClient();
        doc->target->Attach(none);
        std::shared_ptr<basic::Engine> engine = basic::Engine::create();
        engine->addExtension(QStringLiteral("-Doc."), doc);
        // End Sub is joined on directly, so a script that is not empty has to end with a line
        // break. The first test below checks that it does.
        engine->setCode(QStringLiteral("Sub Main()\r\n") + script + QStringLiteral("End Sub\r\n"));
        EXPECT_TRUE(engine->run(QStringLiteral("Main"))) << engine->errorText().toStdString() << "\n" << script.toStdString();
        engine->close();
        // The script must have asked for this one table, exactly once.
        EXPECT_EQ(doc->asked, QStringList({table}));
        return doc->target;
    }
};

TEST_F(DefaultDataTest, TextsOfSeveralLinesComeBackAsWritten)
{
    // A company with exactly one contact gives a script with one record, and the fixed order with
    // a limit picks the same company on each run.
    const QString company = dbValue(QStringLiteral("SELECT IDGRCompany FROM GRCompContPerson GROUP BY IDGRCompany "
                                                   "HAVING COUNT(*) = 1 ORDER BY 1 LIMIT 1"));
    ASSERT_FALSE(company.isEmpty());
    m_head = dataObject(QStringLiteral("GRCompany"), QStringLiteral("ID=") + company);
    QELBrowser& b = browse(m_head, layoutOf({sheetOf(QStringLiteral("Contacts"), QStringLiteral("GRCompContPerson"), {}, QString())}));
    const ds::CachePtr rows = b.sheetData(QStringLiteral("GRCompContPerson_"))->Data();
    ASSERT_EQ(rows->RecordCount(), 1);
    rows->MoveFirst();
    // A line break and a quotation mark cannot stand as they are inside a Basic string, so both
    // have to be written in another form. The text read back is compared, and that form is left
    // open.
    const QString name = QStringLiteral("First line\r\nSecond \"quoted\" line");
    rows->setField(QStringLiteral("Name"), Variant(name));
    // The phone is emptied on purpose, to show below that a field with an empty text is left out
    // of the script.
    rows->setField(QStringLiteral("Phone"), Variant(QString()));
    rows->Update();

    const QString script = b.DefaultDataScript();
    EXPECT_TRUE(script.startsWith(QStringLiteral("\tWith Doc.DataObject(\"GRCompContPerson\")\r\n\t\t.AddNew\r\n"))) << script.toStdString();
    EXPECT_TRUE(script.endsWith(QStringLiteral("\t\t.Update\r\n\r\n\tEnd With\r\n"))) << script.toStdString();
    EXPECT_FALSE(script.contains(QStringLiteral("\"Phone\"")));            // an empty text is not written
    EXPECT_FALSE(script.contains(QStringLiteral(".Field(\"ID\")")));       // nor the key
    EXPECT_TRUE(script.contains(QStringLiteral(".Field(\"IDGRCompany\") = ") + company));   // the link's key field is

    const ds::CachePtr back = runBack(script, QStringLiteral("GRCompContPerson"));
    ASSERT_EQ(back->RecordCount(), 1);
    back->MoveFirst();
    EXPECT_EQ(back->Field(QStringLiteral("Name")).toText(), name);
    EXPECT_EQ(back->Field(QStringLiteral("IDGRCompany")).toText(), company);
}

TEST_F(DefaultDataTest, DatesComeBackWithTheirTimeOfDay)
{
    const QString currency = dbValue(QStringLiteral("SELECT IDGRCurrency FROM GRCurValue GROUP BY IDGRCurrency ORDER BY 1 LIMIT 1"));
    m_head = dataObject(QStringLiteral("GRCurrency"), QStringLiteral("ID=") + currency);
    QELBrowser& b = browse(m_head, layoutOf({sheetOf(QStringLiteral("Rates"), QStringLiteral("GRCurValue"), {}, QStringLiteral("ChangeDate"))}));
    const ds::CachePtr rows = b.sheetData(QStringLiteral("GRCurValue_"))->Data();
    // There must be a second row, or the loop below would delete nothing and the test would not
    // show that deleted rows stay out of the script.
    ASSERT_GT(rows->RecordCount(), 1);
    // One row with a time of day, every other row left without values.
    const double when = dateSerial(2010, 6, 30) + timeSerial(14, 5, 9);
    rows->MoveFirst();
    rows->setField(QStringLiteral("ChangeDate"), Variant::fromDate(when));
    rows->setField(QStringLiteral("ConversionRate"), Variant(1.25));
    rows->Update();
    // The loop begins with MoveNext, which steps past the row just edited, so that one is the only
    // row left.
    for (rows->MoveNext(); !rows->isEOF(); rows->MoveNext())
        rows->Delete();

    const QString script = b.DefaultDataScript();
    // Basic reads a date between # signs with the month first, whatever the user's locale. The
    // hours are written in the 24-hour form, so no AM or PM is needed.
    EXPECT_TRUE(script.contains(QStringLiteral(".Field(\"ChangeDate\") = #6/30/2010 14:05:09#"))) << script.toStdString();
    EXPECT_TRUE(script.contains(QStringLiteral(".Field(\"ConversionRate\") = 1.25"))) << script.toStdString();
    const ds::CachePtr back = runBack(script, QStringLiteral("GRCurValue"));
    ASSERT_EQ(back->RecordCount(), 1);
    back->MoveFirst();
    // One second is 1/86400 of a day, and half of that is the tolerance. Rounding in the date's
    // fraction passes, but a time wrong by a whole second does not.
    EXPECT_NEAR(back->Field(QStringLiteral("ChangeDate")).toDate(), when, 1.0 / 86400 / 2);
    EXPECT_DOUBLE_EQ(back->Field(QStringLiteral("ConversionRate")).toDouble(), 1.25);
}

TEST_F(DefaultDataTest, ASheetWithoutRowsOrOfAReportFormWritesNothing)
{
    const int invoice = invoiceWithRows(2);
    QELBrowser& b = browseInvoice(invoice);
    // The same rows first give a script, so the empty answer after the next step can only come
    // from the report flag.
    EXPECT_FALSE(b.DefaultDataScript().isEmpty());
    b.DocOB()->setIsReport(true);   // the rows of a report form are never written
    EXPECT_TRUE(b.DefaultDataScript().isEmpty());
    // The flag is taken back before the rows are cleared, so the last empty answer has the missing
    // rows as its only cause. ClearData deletes them in the cache, and that is enough to keep them
    // out of the script.
    b.DocOB()->setIsReport(false);
    Variant none = Variant::missing();
    b.Execute(QStringLiteral("ClearData"), none);
    EXPECT_TRUE(b.DefaultDataScript().isEmpty());
}

}  // namespace
}  // namespace rowstest
