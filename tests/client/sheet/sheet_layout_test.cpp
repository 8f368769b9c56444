// The document sheet's layout pass and its neighbours: the form's run-time
// features on header and rows cells, the designer's sheet properties, the
// layout preferences kept per user, user fields from the database in the
// header, the focus cycle between the parts, "setBookmark" while the
// message loop brings a second one, the split between header and rows, and
// what the sheet gives its header (designer link, document folder, dialogs).
#include "../grid/recording_dialogs.h"
#include "invoice_parts.h"
#include "sheet_fixture.h"

#include "client/document/forminfo.h"
#include "client/document/prophandler.h"
#include "client/header/headerview.h"
#include "client/header/qelheader.h"
#include "components/dataserver/server/connection.h"
#include "shared/sectiontree.h"
#include "shared/textutil.h"

#include <QtGui/QKeyEvent>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtWidgets/QApplication>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QSplitter>

namespace sheettest {
namespace {

using namespace qel;
using layout::CellInfo;
using layout::DSInfo;

// Type 0 gives a cell that cannot be edited, used below for captions; another type gives an
// editable value cell. The feature names the section of the run-time features text that speaks for
// the cell, as [Head] or [Rows] in the first test.
std::shared_ptr<CellInfo> cellOf(int type, const QString& expr, const QString& feature = QString())
{
    auto c = CellInfo::make();
    c->setType(type);
    c->setExpr(expr);
    c->setEditable(type != 0);
    c->setVisible(true);
    c->setSlot(CellInfo::Feature, Variant(feature));
    return c;
}

// A header of two label/value rows and one row sheet "Rows" with two columns.
std::shared_ptr<DSInfo> sheetLayout()
{
    // Column 0 holds the captions and column 1 the values, so the tests find the DocNo value at
    // (0, 1) and the Reference caption at (1, 0).
    header::CellGrid g(2, 2);
    g.set(0, 0, cellOf(0, QStringLiteral("Number"), QStringLiteral("Head")));
    g.set(0, 1, cellOf(1, QStringLiteral("DocNo"), QStringLiteral("Head")));
    g.set(1, 0, cellOf(0, QStringLiteral("Reference"), QStringLiteral("Head")));
    g.set(1, 1, cellOf(1, QStringLiteral("ReferenceNo"), QStringLiteral("Head")));
    auto ds = DSInfo::make();
    ds->setCellArray(g.toVariant());
    auto rowsSheet = layout::BrowInfo::make();
    // This name comes back in the key "Rows.Price" of the features and in the section
    // [Rows.ColWidths] of the preferences; a change here breaks those tests.
    rowsSheet->setSlot(layout::BrowInfo::Expr, Variant(QStringLiteral("Rows")));
    rowsSheet->setCellArray(Variant(VariantArray::fromList(
        {Variant(ObjectPtr(cellOf(1, QStringLiteral("Quantity"), QStringLiteral("Rows")))),
         Variant(ObjectPtr(cellOf(1, QStringLiteral("Price"), QStringLiteral("Rows"))))})));
    ds->setBrowArray(Variant(VariantArray::fromList({Variant(ObjectPtr(rowsSheet))})));
    // Shows the rows under the header. The property test reads this as "browser" and sets it to
    // False to hide them.
    ds->setSlot(DSInfo::Browser, Variant(true));
    return ds;
}

// Gives the tests one invoice and a form that hangs in the window before a sheet is built. The
// tests steer the sheet through that form: they change its features or preferences and run
// InitLayout again.
class SheetLayoutTest : public SheetTest {
protected:
    void SetUp() override
    {
        SheetTest::SetUp();
        // A skip or a fatal failure in the base only leaves the base's SetUp, so it has to be
        // asked here before the database is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        data = dataObject(QStringLiteral("SDInvoice"), QStringLiteral("ID=") + QString::number(anInvoice()));
        form = FormInfo::create();
        // The window's document and the test hold the same form object, so what a test sets
        // through form is what the next layout pass finds.
        window.doc->setFInfo(form);
    }
    // Reads the layout the sheet holds at the moment of the call; after another InitLayout it has
    // to be called again.
    header::CellGrid headerCells(const TracingSheet& s) const
    {
        return header::CellGrid::fromVariant(s.layoutInfo()->cellArray());
    }
    // Index 0 is Quantity and 1 is Price. The layout needs a row sheet in first place and i must
    // lie within its cells, as neither the casts nor the index are checked.
    std::shared_ptr<CellInfo> rowsCell(const TracingSheet& s, int i) const
    {
        auto b = std::dynamic_pointer_cast<layout::BrowInfo>(s.layoutInfo()->browArray().array().items()[0].toObject());
        return std::dynamic_pointer_cast<CellInfo>(b->cellArray().array().items()[std::size_t(i)].toObject());
    }

    SDObjectPtr data;
    FormInfoPtr form;
};

// Each letter is traced to its cell: H hides the Number caption and the Price column, S locks
// DocNo, R makes ReferenceNo required. Quantity is not named and stays visible.
TEST_F(SheetLayoutTest, RunTimeFeaturesHideLockAndRequireCells)
{
    form->RTFeatures = SectionTree::create();
    // The sections match the feature given to the cells by cellOf. Cells of the row sheet are
    // named with its name in front, cells of the header by their expression alone.
    form->RTFeatures->AddText(QStringLiteral("[Head]\r\nNumber (text)=H\r\nReferenceNo=R\r\nDocNo=S\r\n"
                                             "[Rows]\r\nRows.Price=H\r\n"),
                              false);
    auto sheet = fakeSheet(data, sheetLayout());
    const header::CellGrid g = headerCells(*sheet);
    EXPECT_FALSE(g.at(0, 0)->visible());   // the label is asked as "Number (text)"
    EXPECT_TRUE(g.at(0, 1)->visible());
    EXPECT_TRUE(g.at(0, 1)->slot(CellInfo::RTLocked).isTrue());
    EXPECT_TRUE(g.at(1, 1)->flag(CellInfo::Required));
    // A required cell that is not locked carries a Boolean False here, not an empty value. Empty
    // is what the cells have when the form brings no features at all, so the kind is checked
    // before the value.
    EXPECT_TRUE(g.at(1, 1)->slot(CellInfo::RTLocked).kind() == Variant::Kind::Boolean);
    EXPECT_FALSE(g.at(1, 1)->slot(CellInfo::RTLocked).isTrue());
    // The header is told as a whole that a required field exists, besides the flag on the cell
    // itself.
    EXPECT_TRUE(head->requiredFieldsExist);
    EXPECT_TRUE(rowsCell(*sheet, 0)->visible());
    EXPECT_FALSE(rowsCell(*sheet, 1)->visible());

    // A second pass judges every cell afresh: nothing required any more.
    form->RTFeatures->Clear();
    // The tree was emptied first, so ReferenceNo=E is the one setting the second pass finds. The R
    // of the first pass must leave neither the cell's flag nor the header's mark behind.
    form->RTFeatures->AddText(QStringLiteral("[Head]\r\nReferenceNo=E\r\n"), false);
    ASSERT_TRUE(sheet->InitLayout(Variant()));
    EXPECT_FALSE(headerCells(*sheet).at(1, 1)->flag(CellInfo::Required));
    EXPECT_FALSE(head->requiredFieldsExist);
}

// The form gets no RTFeatures here. All four cells stay visible, and RTLocked stays empty instead
// of becoming False, which tells "not judged" from "judged and open".
TEST_F(SheetLayoutTest, WithoutFeaturesTheCellsStayAsDesigned)
{
    auto sheet = fakeSheet(data, sheetLayout());
    const header::CellGrid g = headerCells(*sheet);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c) {
            EXPECT_TRUE(g.at(r, c)->visible());
            EXPECT_TRUE(g.at(r, c)->slot(CellInfo::RTLocked).isEmpty());
        }
}

// ChangeProp answers True when the sheet takes the change, and then the document's layout counts
// as changed. Names are found in any case: "browser", "Browser" and "VALID" all reach their
// property.
TEST_F(SheetLayoutTest, SheetPropertiesAreReadAndChanged)
{
    auto sheet = fakeSheet(data, sheetLayout());
    EXPECT_TRUE(sheet->ReadProp(propgroup::Page, QStringLiteral("browser")).isTrue());
    EXPECT_TRUE(sheet->ChangeProp(propgroup::Page, QStringLiteral("Valid"), Variant(QStringLiteral("CheckIt"))));
    EXPECT_EQ(sheet->Valid, QStringLiteral("CheckIt"));
    EXPECT_EQ(sheet->ReadProp(propgroup::Page, QStringLiteral("VALID")).toText(), QStringLiteral("CheckIt"));
    EXPECT_TRUE(window.doc->isLayoutChanged);
    EXPECT_TRUE(sheet->ChangeProp(propgroup::Page, QStringLiteral("Browser"), Variant(false)));
    EXPECT_TRUE(sheet->rowsWidget()->isHidden());
    // Hidden rows leave no split to report, so the height share reads 0.
    EXPECT_EQ(sheet->BHeight(), 0);
    EXPECT_TRUE(sheet->ChangeProp(propgroup::Page, QStringLiteral("Locked"), Variant(true)));
    EXPECT_FALSE(sheet->Editable());
    // One property shows in two places: the sheet is no longer editable and the document object
    // carries the lock state.
    EXPECT_TRUE(sheet->DocOB()->LockState(doc::lock::Locked));
    // The changes above have set the flag; it is cleared so that the three refused calls below can
    // be seen to leave it alone.
    window.doc->isLayoutChanged = false;
    // Three ways to be refused: the value 2 for ListMode, a name the sheet does not know, and the
    // known name Valid asked in the group of fields instead of the page.
    EXPECT_FALSE(sheet->ChangeProp(propgroup::Page, QStringLiteral("ListMode"), Variant(2)));
    EXPECT_FALSE(sheet->ChangeProp(propgroup::Page, QStringLiteral("NoSuchProperty"), Variant(2)));
    EXPECT_FALSE(sheet->ChangeProp(propgroup::Field, QStringLiteral("Valid"), Variant(QStringLiteral("x"))));
    EXPECT_FALSE(window.doc->isLayoutChanged);
}

// The way out and back: UpdateLayoutPrefs writes the split and the column widths into the form's
// tree, and InitLayout reads them from there into the layout.
TEST_F(SheetLayoutTest, LayoutPreferencesGoIntoTheFormAndComeBack)
{
    auto layout = sheetLayout();
    // 25 and 45 differ from each other, so a mix-up of ListHeight and HeadHeight in the text would
    // show.
    layout->setSlot(DSInfo::LHeight, Variant(25));
    layout->setSlot(DSInfo::BHeight, Variant(45));
    auto sheet = fakeSheet(data, layout);
    sheet->UpdateLayoutPrefs();
    const QString text = form->LayoutPrefs()->Text();
    EXPECT_TRUE(text.contains(QStringLiteral("ListHeight=25"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("HeadHeight=45"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("[Rows.ColWidths]"))) << text.toStdString();

    // The next layout pass takes the user's values over the designed ones.
    form->LayoutPrefs()->Item(QStringLiteral("Sheet"))->Children()->Item(QStringLiteral("HeadHeight"))->setValue(Variant(60));
    // An empty parameter lets the preferences in: HeadHeight is now 60 in the form and replaces
    // the 45 of the layout.
    ASSERT_TRUE(sheet->InitLayout(Variant()));
    EXPECT_EQ(sheet->layoutInfo()->number(DSInfo::BHeight), 60);
    // A text parameter asks for the layout as designed.
    sheet->layoutInfo()->setSlot(DSInfo::BHeight, Variant(45));
    // The pass above left 60 in the layout, so 45 was put back before the layout is handed over as
    // the start of the next pass. The form still says 60; reading 45 afterwards proves that the
    // preference was passed over.
    sheet->DocOB()->setLayoutOB(sheet->layoutInfo());
    ASSERT_TRUE(sheet->InitLayout(Variant(QStringLiteral("design"))));
    EXPECT_EQ(sheet->layoutInfo()->number(DSInfo::BHeight), 45);
}

TEST_F(SheetLayoutTest, UserFieldsOfTheDatabaseFollowTheHeader)
{
    // Both columns must exist before the later logon, as the session opened for the fixture does
    // not supply them to this test.
    rawExec(m_db, QStringLiteral("ALTER TABLE SDInvoice ADD COLUMN U_Colour VARCHAR(20)"));
    rawExec(m_db, QStringLiteral("ALTER TABLE SDInvoice ADD COLUMN U_Big BOOLEAN"));
    auto c = m_admin->QELConnect();
    // The caption expected below is the part after the "#". U_Big gets no such option and so falls
    // back to its own name.
    c->WriteOption(0, QStringLiteral("UserFields"), QStringLiteral("SDInvoice#U_Colour"), Variant(QStringLiteral("Sales#Colour")));
    // Sets the order of the fields, parted by semicolons: U_Colour lands in row 3 and U_Big in row
    // 4.
    c->WriteOption(0, QStringLiteral("UF_Order"), QStringLiteral("SDInvoice"), Variant(QStringLiteral("U_Colour;U_Big")));
    // A session that logs on now sees the new columns.
    DataGlobalsPtr later = logon(m_db, QStringLiteral("Admin"), QStringLiteral("demo"));
    SDObjectPtr fresh = SDObject::create();
    fresh->Init(QStringLiteral("SDInvoice"), later->Server(), 1);
    fresh->Load(QStringLiteral("ID"), QStringLiteral("ID=") + QString::number(anInvoice()), true);
    InvoiceRows* rowsPart = nullptr;
    auto sheet = std::make_unique<TracingSheet>(trace, invoiceRowsParts(&rowsPart));
    // The sheet is put together by hand here: layout, container and Initialize first, then the
    // source of the user fields, and the layout pass last, because that pass builds the extra
    // cells from the source.
    sheet->DocOB()->setLayoutOB(invoiceLayout());
    sheet->SetContainer(&window);
    Variant none;
    sheet->Execute(QStringLiteral("Initialize"), none);
    Variant source{ObjectPtr(fresh)};
    ASSERT_TRUE(sheet->Execute(QStringLiteral("setUserFieldsSource"), source));
    ASSERT_TRUE(sheet->InitLayout(Variant()));
    const header::CellGrid g = headerCells(*sheet);
    // 2 designed rows + 1 separator + 2 user fields = 5.
    ASSERT_EQ(g.rows(), 5);   // the two designed rows, the separator, one pair per row
    // Rows count from 0, so 2 is the separator's row, right behind the designed rows 0 and 1.
    EXPECT_EQ(sheet->layoutInfo()->number(DSInfo::RowSplit), 2);
    ASSERT_TRUE(g.at(3, 0));
    EXPECT_EQ(g.at(3, 0)->expr(), QStringLiteral("Colour"));
    EXPECT_EQ(g.at(3, 1)->expr(), QStringLiteral("U_Colour"));
    EXPECT_FALSE(g.at(3, 1)->visible());   // an invoice is a document: hidden until a feature shows it
    ASSERT_TRUE(g.at(4, 1));
    EXPECT_EQ(g.at(4, 0)->expr(), QStringLiteral("U_Big"));   // no caption set: its own name
    EXPECT_EQ(g.at(4, 1)->type(), 2);   // Yes/No

    // The next pass adds nothing.
    sheet->DocOB()->setLayoutOB(sheet->layoutInfo());
    // The pass now starts from a layout that already holds the user fields. If it did not
    // recognise them, the header would grow beyond its 5 rows with each opening.
    ASSERT_TRUE(sheet->InitLayout(Variant()));
    EXPECT_EQ(headerCells(*sheet).rows(), 5);
}

// --- focus -----------------------------------------------------------------------------------------------------

class SheetFocusTest : public SheetLayoutTest {
protected:
    // Starts every focus test with the header focused in an active window and an empty trace, so
    // that a test sees the calls of its own steps alone.
    void SetUp() override
    {
        SheetLayoutTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        sheet = fakeSheet(data, sheetLayout());
        // Qt gives the keyboard focus only to widgets of the active window; without this the
        // setFocus below would not take effect.
        QApplication::setActiveWindow(sheet.get());
        settle();
        head->setFocus();
        settle();
        // Giving the header the focus may itself leave entries in the trace; the counts in the
        // tests start from here.
        trace.clear();
    }
    std::unique_ptr<TracingSheet> sheet;
};

// Leaving the header forward asks it to take over its open edit. The first attempt is refused and
// the focus stays; the second is accepted and the rows are entered at their first cell.
TEST_F(SheetFocusTest, ForwardFromTheHeaderCommitsItFirst)
{
    ASSERT_EQ(sheet->ActiveControlName(), QStringLiteral("DocHead"));
    head->checkAnswer = false;
    sheet->ToggleNextUserControl();
    EXPECT_EQ(sheet->ActiveControlName(), QStringLiteral("DocHead"));   // an invalid edit keeps the focus
    head->checkAnswer = true;
    sheet->ToggleNextUserControl();
    settle();
    EXPECT_EQ(sheet->ActiveControlName(), QStringLiteral("DocBrow"));
    // One check for each of the two attempts, but one focus shift: the refused attempt must not
    // touch the rows.
    EXPECT_EQ(trace.count(QStringLiteral("head.check")), 2);
    EXPECT_EQ(trace.count(QStringLiteral("rows.shiftFocus(First)")), 1);
}

// Going back skips the header's check, so an unfinished edit does not hold the user. The cycle
// runs around: back from the header leads to the rows, and back again to the header.
TEST_F(SheetFocusTest, BackwardDoesNotCommit)
{
    sheet->TogglePrevuserControl();   // the list is hidden: to the last row sheet
    settle();
    EXPECT_EQ(sheet->ActiveControlName(), QStringLiteral("DocBrow"));
    EXPECT_FALSE(trace.contains(QStringLiteral("head.check")));
    // Entered backward, the rows are told Last, where the forward way tells them First.
    EXPECT_TRUE(trace.contains(QStringLiteral("rows.shiftFocus(Last)")));
    trace.clear();
    sheet->TogglePrevuserControl();   // from the first row sheet back to the header
    settle();
    EXPECT_EQ(sheet->ActiveControlName(), QStringLiteral("DocHead"));
    EXPECT_EQ(sheet->lastFocusedPart(), QStringLiteral("DocHead"));
}

// The command belongs to the sheet widget itself. Qt's hasFocus is False for a parent when a child
// has the focus, so with the header focused the sheet turns the command down.
TEST_F(SheetFocusTest, RecalculateHeaderIsTakenOnlyWithTheFocus)
{
    Args params;
    sheet->setFocus();
    settle();
    ASSERT_TRUE(sheet->hasFocus());
    // The cast picks the Execute of the command interface, which takes a list of arguments; the
    // sheet's other Execute takes a single Variant for sub-commands.
    EXPECT_TRUE(static_cast<IQELCommands&>(*sheet).Execute(QStringLiteral("cmdReCalculateHeader"), params));
    // Having the focus is not enough: a command the sheet does not handle here is answered with
    // False.
    EXPECT_FALSE(static_cast<IQELCommands&>(*sheet).Execute(QStringLiteral("cmdDataSave"), params));
    head->setFocus();
    settle();
    EXPECT_FALSE(static_cast<IQELCommands&>(*sheet).Execute(QStringLiteral("cmdReCalculateHeader"), params));
}

TEST_F(SheetFocusTest, EscapeInTheSheetGoesToTheWindow)
{
    int seen = 0;
    // The key is passed by reference; the handler only notes it and leaves it as it is.
    QObject::connect(sheet.get(), &QELDocSheet::KeyDown, [&seen](int& key, int&) { seen = key; });
    sheet->setFocus();
    settle();
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(sheet.get(), &esc);
    // The signal carries 27, the classic code of Escape, and not the far larger value of
    // Qt::Key_Escape.
    EXPECT_EQ(seen, 27);
}

// --- setBookmark -----------------------------------------------------------------------------------------------

// The list focused, or attached while it is the active part, binds the
// designer's property handler to the list's columns.
TEST_F(SheetLayoutTest, TheDesignerShowsTheListsColumnsWhenTheListIsActive)
{
    auto layout = sheetLayout();
    // The list is hidden unless the layout asks for it, and a hidden widget cannot take the focus.
    layout->setSlot(DSInfo::List, Variant(true));
    auto sheet = fakeSheet(data, layout);
    QApplication::setActiveWindow(sheet.get());
    PropHandler& ph = PropHandler::instance();
    // The property handler is one object for the whole program, so a binding from an earlier test
    // has to go first.
    ph.reset();
    QELGrid* list = sheet->docList();
    ASSERT_TRUE(list->isVisible());
    list->setFocus();
    settle();
    ASSERT_EQ(sheet->ActiveControlName(), QStringLiteral("DocList"));
    // Taking the focus is enough to bind the list: the handler gets the list's own property
    // interface and the group for columns.
    EXPECT_EQ(ph.OB(), list->ILP());
    EXPECT_EQ(ph.PBType(), propgroup::Column);
    EXPECT_TRUE(ph.Enabled());
    EXPECT_TRUE(window.notices.contains(QStringLiteral("ntfyActiveControlChanged")));

    // Bound elsewhere meanwhile: the attach command binds the list again.
    ph.setOB(sheet.get());
    Variant none;
    // The focus has not moved since the handler was bound to the sheet, so no focus event can
    // help; the command has to find the active part itself.
    sheet->Execute(QStringLiteral("cmdAttachPropH"), none);
    EXPECT_EQ(ph.OB(), list->ILP());
    EXPECT_EQ(trace.filter(QStringLiteral("cmdAttachPropH")), QStringList());   // the parts are not asked
    // The handler outlives this sheet, and must not keep pointing to its list.
    ph.reset();
}

// While the header handles the first bookmark, a second setBookmark comes in. The nested call
// moves the header on, and the outer call then moves the rows once, straight to the second
// document.
TEST_F(SheetLayoutTest, ANestedSetBookmarkLeavesTheRowsToTheOuterCall)
{
    // Without a condition the object holds all invoices; the test needs at least two for two
    // different bookmarks.
    SDObjectPtr all = dataObject(QStringLiteral("SDInvoice"));
    auto sheet = fakeSheet(all, sheetLayout());
    const ds::CachePtr c = all->Data();
    c->MoveFirst();
    const Variant first = c->Bookmark();
    c->MoveNext();
    const Variant second = c->Bookmark();
    QList<Variant> rowsBookmarks;
    // Notes the bookmark the rows are sent to. Counting the calls is not enough: the one call must
    // carry the second document.
    rows->onExecute = [&](const QString& command, Variant& p) {
        if (command == QLatin1String("setBookmark"))
            rowsBookmarks << p;
    };
    bool reentered = false;
    head->onExecute = [&](const QString& command, Variant&) {
        // The nested call reaches the header with the same command; without this guard it would
        // start another one, without end.
        if (command != QLatin1String("setBookmark") || reentered)
            return;
        reentered = true;   // the user chose the next document meanwhile
        Variant next = second;
        // Runs inside the outer call, before that one has come to its rows.
        sheet->Execute(QStringLiteral("setBookmark"), next);
    };
    Variant bookmark = first;
    ASSERT_TRUE(sheet->Execute(QStringLiteral("setBookmark"), bookmark));
    // The rows are closed and opened once for two bookmarks, while the header sees both. Otherwise
    // the rows of the first document would be read for nothing or replace those of the second.
    EXPECT_EQ(trace.count(QStringLiteral("rows.cmdCloseGrids")), 1);
    EXPECT_EQ(trace.count(QStringLiteral("rows.cmdReOpenGrids")), 1);
    EXPECT_EQ(trace.count(QStringLiteral("head.setBookmark")), 2);
    ASSERT_EQ(rowsBookmarks.size(), 1);
    EXPECT_TRUE(text::SameBookmark(rowsBookmarks[0], second));
    // Until the event loop has run the deferred check, the document counts as unstable; settle
    // lets that check run and the state ends.
    EXPECT_TRUE(sheet->DocOB()->LockState(doc::lock::Unstable));
    settle();   // the deferred editability check
    EXPECT_FALSE(sheet->DocOB()->LockState(doc::lock::Unstable));
    EXPECT_TRUE(trace.contains(QStringLiteral("head.ReloadCell")));
}


// --- the split between header and rows ---------------------------------------------------------------------------

// A header of n label/value rows over the invoice and the rows shown below it.
std::shared_ptr<DSInfo> headerOfRows(int n, int headShare = 0)
{
    // The same two fields repeat so that a header of any height can be made from one table: rows
    // 0, 2, 4 show DocNo and rows 1, 3, 5 ReferenceNo. The row number keeps the captions apart.
    header::CellGrid g(n, 2);
    for (int r = 0; r < n; ++r) {
        const QString field = r % 2 ? QStringLiteral("ReferenceNo") : QStringLiteral("DocNo");
        g.set(r, 0, cellOf(0, field + QString::number(r)));
        g.set(r, 1, cellOf(1, field));
    }
    auto ds = DSInfo::make();
    ds->setCellArray(g.toVariant());
    ds->setSlot(DSInfo::ColWidth, Variant(QStringLiteral("1;2")));
    ds->setBrowArray(sheetLayout()->browArray());
    ds->setSlot(DSInfo::Browser, Variant(true));
    // With 0 the slot is left unset, which stands for a layout in which no split has been stored.
    if (headShare)
        ds->setSlot(DSInfo::BHeight, Variant(headShare));
    return ds;
}

// Uses a header that measures its own cells, as the split depends on real heights. rowsPart
// belongs to the sheet made last and is good only as long as that sheet lives.
class SheetSplitTest : public SheetLayoutTest {
protected:
    std::unique_ptr<TracingSheet> sheetWith(const std::shared_ptr<DSInfo>& layout)
    {
        auto sheet = makeSheet(data, invoiceRowsParts(&rowsPart), layout);
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which does not compile
        // in a function that gives back the sheet.
        EXPECT_TRUE(sheet->docHead());
        EXPECT_TRUE(sheet->rowsWidget()->isVisible());
        return sheet;
    }
    static void resizeTo(QWidget& sheet, int height)
    {
        // The width stays the same, so only the height can move the split.
        sheet.resize(900, height);
        settle();
    }
    // Drags the bar between header and rows by dy pixels, as the mouse does.
    static void dragBar(QSplitter& splitter, int dy)
    {
        // Qt numbers the handle by the widget after it; handle 0 is hidden, and 1 is the bar
        // between header and rows.
        QWidget* bar = splitter.handle(1);
        const QPoint from = bar->rect().center();
        const QPoint to = from + QPoint(0, dy);
        auto send = [bar](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
            QMouseEvent e(type, QPointF(at), QPointF(bar->mapToGlobal(at)), Qt::LeftButton, buttons, Qt::NoModifier);
            QApplication::sendEvent(bar, &e);
        };
        send(QEvent::MouseButtonPress, from, Qt::LeftButton);
        send(QEvent::MouseMove, to, Qt::LeftButton);
        // On release no button is held any more, so the set of pressed buttons is empty, while the
        // event still names the left one.
        send(QEvent::MouseButtonRelease, to, Qt::NoButton);
        settle();
    }
    static int shareOf(QELDocSheet& sheet)
    {
        const QList<int> sizes = sheet.headSplitter()->sizes();
        // Whole percent without the bar, cut and not rounded: 270 and 330 pixels give 45, but 269
        // and 331 give 44. This is why the tests allow a difference of 1. The two sizes must not
        // both be 0.
        return sizes[0] * 100 / (sizes[0] + sizes[1]);
    }
    InvoiceRows* rowsPart = nullptr;
};

TEST_F(SheetSplitTest, AHeaderWithoutAStoredSplitIsAsHighAsItsCellsAtEverySize)
{
    for (int rowsOfCells : {2, 8}) {
        SCOPED_TRACE(rowsOfCells);
        auto sheet = sheetWith(headerOfRows(rowsOfCells));
        QELHeader* h = sheet->docHead();
        const int needed = h->sizeHint().height();
        // The wanted height covers all rows but has no room for one more. With 8 rows of 20 pixels
        // it would lie from 160 to 179.
        EXPECT_GE(needed, rowsOfCells * h->view()->rowHeight(0));
        EXPECT_LT(needed, (rowsOfCells + 1) * h->view()->rowHeight(0));
        EXPECT_EQ(h->height(), needed);   // no band under the cells (a fixed share gave 40 %)
        EXPECT_FALSE(h->view()->verticalScrollBar()->isVisible());   // and nothing cut off
        const int rowsBefore = rowsPart->height();
        resizeTo(*sheet, 900);
        EXPECT_EQ(h->height(), needed);   // the rows take what the window gained
        // The sheet grows from 600 to 900 pixels, and the rows get all 300 because the header
        // keeps its height.
        EXPECT_EQ(rowsPart->height(), rowsBefore + 300);
        EXPECT_EQ(sheet->layoutInfo()->number(DSInfo::BHeight), 0);   // nothing stored
    }
}

TEST_F(SheetSplitTest, AStoredSplitIsTheHeadersShareAtEverySize)
{
    struct Case {
        int stored;
        int share;   // 0: as high as the cells
    };
    // 6 is the smallest share kept here; 5 and 1 count as no split and let the header follow its
    // cells. 100 gives the header everything.
    for (const Case& c : {Case{45, 45}, Case{6, 6}, Case{100, 100}, Case{5, 0}, Case{1, 0}}) {
        SCOPED_TRACE(c.stored);
        auto sheet = sheetWith(headerOfRows(2, c.stored));
        // The sheet grows and then shrinks below its first height, so a share that drifts with
        // each resize would be noticed.
        for (int height : {600, 900, 450}) {
            resizeTo(*sheet, height);
            if (c.share == 0) {
                EXPECT_EQ(sheet->docHead()->height(), sheet->docHead()->sizeHint().height()) << height;
            } else {
                EXPECT_NEAR(shareOf(*sheet), c.share, 1) << height;
                // The sheet's own answer has to agree with the share measured on the splitter.
                EXPECT_NEAR(sheet->BHeight(), c.share, 1) << height;
            }
        }
    }
}

TEST_F(SheetSplitTest, TheUsersSplitIsStoredAndKept)
{
    auto sheet = sheetWith(headerOfRows(2));
    QELHeader* h = sheet->docHead();
    const int fitted = h->height();
    double told = 0;
    // The signal hands out the new share by reference; the test only notes it, to compare it with
    // what the sheet stores.
    QObject::connect(sheet.get(), &QELDocSheet::ChangeBHeight, [&told](double& p) { told = p; });
    dragBar(*sheet->headSplitter(), 150);
    EXPECT_NEAR(h->height(), fitted + 150, 1);
    const int share = sheet->BHeight();
    // The drag alone adds 150 of about 600 pixels, a quarter, so a share of 20 or less would mean
    // that the drag was not counted.
    EXPECT_GT(share, 20);
    EXPECT_EQ(told, share);
    EXPECT_EQ(sheet->layoutInfo()->number(DSInfo::BHeight), share);
    resizeTo(*sheet, 900);
    // Before the drag the header followed its cells; now it grows with the window and keeps its
    // percentage.
    EXPECT_NEAR(shareOf(*sheet), share, 1);

    // The user's preferences keep it for the next opening; a preference of 0
    // (none) does not wipe a stored split.
    sheet->UpdateLayoutPrefs();
    // From here the steps of a new opening are repeated: the layout is handed over, the pass
    // applies the preferences, and Init binds the same data again.
    sheet->DocOB()->setLayoutOB(sheet->layoutInfo());
    ASSERT_TRUE(sheet->InitLayout(Variant()));
    SDObjectPtr bound = sheet->sheetData();
    sheet->Init(bound, Variant(), 0, true, false, false);
    settle();
    EXPECT_EQ(sheet->layoutInfo()->number(DSInfo::BHeight), share);
    EXPECT_NEAR(shareOf(*sheet), share, 1);
    form->LayoutPrefs()->Item(QStringLiteral("Sheet"))->Children()->Item(QStringLiteral("HeadHeight"))->setValue(Variant(0));
    ASSERT_TRUE(sheet->InitLayout(Variant()));
    // Zero in the preferences means "none" and is skipped, so the split of the layout stays.
    EXPECT_EQ(sheet->layoutInfo()->number(DSInfo::BHeight), share);
}

TEST_F(SheetSplitTest, TheHeaderAsksTheSheetAndOpensFileCellsInTheDocumentFolder)
{
    const QString docs = path(QStringLiteral("docs"));
    ASSERT_TRUE(QDir().mkpath(docs));
    QFile offer(docs + QStringLiteral("/offer.pdf"));
    ASSERT_TRUE(offer.open(QIODevice::WriteOnly));
    // The option is written before the sheet is made, so that the folder is known when the sheet
    // sets up its header and list.
    m_admin->QELConnect()->WriteOption(0, QStringLiteral("General"), QStringLiteral("DocFiles"), Variant(docs));
    auto layout = headerOfRows(2, 45);
    header::CellGrid g = header::CellGrid::fromVariant(layout->cellArray());
    // Turns the value cell of the second row, ReferenceNo, into a file cell; the grid is then
    // written back into the layout.
    g.at(1, 1)->setType(15);   // a file name
    layout->setCellArray(g.toVariant());
    auto sheet = sheetWith(layout);
    gridtest::RecordingDialogs dialogs;
    // The dialogs are replaced by a recorder, so no window opens and no file is started; the log
    // holds what would have been asked and opened.
    sheet->setCellDialogs(&dialogs);
    QELHeader* h = sheet->docHead();

    // Designer calls of the sheet's group that the header does not answer reach the sheet.
    EXPECT_EQ(h->SheetILP(), static_cast<ILayoutProps*>(sheet.get()));
    EXPECT_EQ(h->ReadProp(propgroup::Page, QStringLiteral("BHeight")).toLongOr(0), 45);
    // The change goes in at the header and comes out at the splitter: the header passes it on to
    // the sheet, which moves the bar from 45 to 30.
    EXPECT_TRUE(h->ChangeProp(propgroup::Page, QStringLiteral("BHeight"), Variant(30)));
    EXPECT_NEAR(shareOf(*sheet), 30, 1);

    // File cells of the header and the list lie in the document folder.
    EXPECT_EQ(QDir(h->DocumentsFolder).absolutePath(), QDir(docs).absolutePath());
    EXPECT_EQ(sheet->docList()->DocumentsFolder, h->DocumentsFolder);
    // The cell holds the bare name; the full path is put together from the document folder when
    // the file is opened.
    ASSERT_TRUE(h->commitCellText(1, 1, QStringLiteral("offer.pdf")));
    EXPECT_TRUE(h->openCellFile(1, 1));
    const QString full = QFileInfo(offer).absoluteFilePath();
    // The order counts: the question comes with the local path first, and then the file is opened
    // by its URL.
    EXPECT_EQ(dialogs.log, QStringList({QStringLiteral("confirm ") + full,
                                        QStringLiteral("open ") + QUrl::fromLocalFile(full).toString()}));
}

}  // namespace
}  // namespace sheettest
