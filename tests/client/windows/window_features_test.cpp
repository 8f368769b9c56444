// The run-time features of the data windows: the letter codes as each
// window applies them to the cells of its layout, the keys the cells are
// asked under, input filters, memo styles and descriptions, the required
// marks the windows report, and the features of a list form opened from
// its shortcut on a copy of the demo database.
#include "windows_fixture.h"

#include "client/document/forminfo.h"
#include "client/grid/grid_fixture.h"
#include "client/grid/gridview.h"
#include "client/grid/qelgrid.h"
#include "client/shell/forms/formopen.h"
#include "client/windows/formwindows.h"
#include "client/windows/listwindow.h"
#include "client/windows/multisheetwindow.h"
#include "client/windows/rtfeatures.h"
#include "components/layout/layout.h"
#include "shared/uistrings.h"

#include <gtest/gtest.h>

#include <QtWidgets/QMdiArea>

namespace {

using namespace qel;
using namespace wintest;
using layout::BrowInfo;
using layout::CellInfo;
using layout::DSInfo;
using layout::newArray1;
using layout::newArray2;
using CellPtr = std::shared_ptr<CellInfo>;

CellPtr cell(const char* expr, int type = 1, const char* feature = "F")
{
    CellPtr c = CellInfo::make();
    c->setType(type);
    c->setExpr(QLatin1String(expr));
    c->setSlot(CellInfo::Feature, Variant(QLatin1String(feature)));
    c->setEditable(true);
    return c;
}

Variant oneRow(const std::vector<Variant>& items)
{
    Variant a = newArray1(0, int(items.size()) - 1);
    for (int i = 0; i < int(items.size()); ++i)
        a.mutableArray().at(i) = items[std::size_t(i)];
    return a;
}

// A form descriptor whose features are the text.
FormInfoPtr formWith(const QString& features)
{
    FormInfoPtr form = FormInfo::create();
    form->RTFeatures = SectionTree::create();
    form->RTFeatures->AddText(features, false);
    return form;
}

// The state a walk starts from: hidden, locked, required.
void startState(CellInfo& c)
{
    c.setVisible(false);
    c.setSlot(CellInfo::RTLocked, Variant(true));
    c.setSlot(CellInfo::Required, Variant(true));
}

// "E" Empty, "T" True, "F" False: the run-time lock.
QString lockOf(const CellInfo& c)
{
    const Variant v = c.slot(CellInfo::RTLocked);
    return v.isEmpty() ? QStringLiteral("E") : v.isTrue() ? QStringLiteral("T") : QStringLiteral("F");
}

// A document layout of one list column (Name), one header value cell
// (DocNo) and one row-sheet column (SDInvoiceRow.Quantity).
std::shared_ptr<DSInfo> documentLayout(const CellPtr& listCell, const CellPtr& headCell, const CellPtr& rowCell)
{
    auto ds = DSInfo::make();
    ds->setSlot(DSInfo::ListCells, oneRow({Variant(ObjectPtr(listCell))}));
    Variant head = newArray2(0, 0, 0, 0);
    head.mutableArray().at({0, 0}) = Variant(ObjectPtr(headCell));
    ds->setCellArray(head);
    auto rows = BrowInfo::make();
    rows->setSlot(BrowInfo::Expr, Variant(QStringLiteral("SDInvoiceRow")));
    rows->setCellArray(oneRow({Variant(ObjectPtr(rowCell))}));
    ds->setBrowArray(oneRow({Variant(ObjectPtr(rows))}));
    return ds;
}

// Each letter code as the windows apply it: the list window's columns; the
// single-sheet window's document list and its header and rows; the
// multi-sheet window's document list and its header and rows. From hidden,
// locked and required: shown, the run-time lock (Empty, True, False),
// required, and whether the cell counts as required.
TEST(RunTimeFeatures, LetterCodesByWindow)
{
    enum class Walk { ListWindow, SheetList, SheetCells, TabsList, TabsCells };
    const struct {
        Walk walk;
        const char* code;
        bool visible;
        const char* lock;
        bool required;
        bool counted;
    } cases[] = {
        // The list window's columns: every code.
        {Walk::ListWindow, "V", true, "E", false, false},
        {Walk::ListWindow, "H", false, "E", false, false},
        {Walk::ListWindow, "S", true, "T", false, false},
        {Walk::ListWindow, "E", true, "F", false, false},
        {Walk::ListWindow, "R", true, "F", true, true},
        {Walk::ListWindow, "RS", true, "T", true, true},
        {Walk::ListWindow, "rs", true, "T", true, true},
        {Walk::ListWindow, "R S", false, "E", true, false},
        {Walk::ListWindow, "X", false, "E", true, false},
        // The single-sheet window's document list: "R" shows it editable, "RS" nothing.
        {Walk::SheetList, "V", true, "E", false, false},
        {Walk::SheetList, "H", false, "E", false, false},
        {Walk::SheetList, "S", true, "T", false, false},
        {Walk::SheetList, "e", true, "F", false, false},
        {Walk::SheetList, "R", true, "F", true, false},
        {Walk::SheetList, "RS", false, "E", true, false},
        // Its header and rows: every code.
        {Walk::SheetCells, "V", true, "E", false, false},
        {Walk::SheetCells, "H", false, "E", false, false},
        {Walk::SheetCells, "S", true, "T", false, false},
        {Walk::SheetCells, "E", true, "F", false, false},
        {Walk::SheetCells, "R", true, "F", true, true},
        {Walk::SheetCells, "Rs", true, "T", true, true},
        {Walk::SheetCells, "R S", false, "E", true, false},
        // The multi-sheet window's document list: shown first; it only hides and locks.
        {Walk::TabsList, "V", true, "E", true, false},
        {Walk::TabsList, "H", false, "E", true, false},
        {Walk::TabsList, "S", true, "T", true, false},
        {Walk::TabsList, "E", true, "F", true, false},
        {Walk::TabsList, "R", true, "E", true, false},
        {Walk::TabsList, "RS", true, "E", true, false},
        {Walk::TabsList, "X", true, "E", true, false},
        // Its header and rows: every code, but "V" keeps the required mark.
        {Walk::TabsCells, "V", true, "E", true, false},
        {Walk::TabsCells, "H", false, "E", false, false},
        {Walk::TabsCells, "S", true, "T", false, false},
        {Walk::TabsCells, "E", true, "F", false, false},
        {Walk::TabsCells, "R", true, "F", true, true},
        {Walk::TabsCells, "RS", true, "T", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.walk) << " " << c.code);
        const QString code = QLatin1String(c.code);
        const FormInfoPtr form = formWith(QStringLiteral("[F]\r\nName=") + code + QStringLiteral("\r\nDocNo=") + code
                                          + QStringLiteral("\r\nSDInvoiceRow.Quantity=") + code + QStringLiteral("\r\n"));
        const CellPtr listCell = cell("Name"), headCell = cell("DocNo"), rowCell = cell("Quantity");
        for (const CellPtr& x : {listCell, headCell, rowCell})
            startState(*x);
        std::vector<CellPtr> asked;
        bool counted = false;
        if (c.walk == Walk::ListWindow) {
            counted = window::applyListFeatures(oneRow({Variant(ObjectPtr(listCell))}), *form);
            asked = {listCell};
        } else {
            const bool oneSheet = c.walk == Walk::SheetList || c.walk == Walk::SheetCells;
            const auto ds = documentLayout(listCell, headCell, rowCell);
            QStringList notices;
            window::applySheetFeatures(*ds, *form, *form, oneSheet,
                                       [&](const QString& sub, const Variant&) { notices << sub; });
            // The list never counts; the header and rows say whether theirs do.
            const QStringList required{QStringLiteral("setHeadRequiredFieldsExist"),
                                       QStringLiteral("setBrowRequiredFieldsExist")};
            const QStringList none{QStringLiteral("clearHeadRequiredFieldsExist"),
                                   QStringLiteral("clearBrowRequiredFieldsExist")};
            EXPECT_TRUE(notices == required || notices == none) << notices.join(QLatin1Char(',')).toStdString();
            counted = notices == required;
            if (c.walk == Walk::SheetList || c.walk == Walk::TabsList) {
                asked = {listCell};
                counted = false;
            } else {
                asked = {headCell, rowCell};
            }
        }
        for (const CellPtr& x : asked) {
            SCOPED_TRACE(x->expr().toStdString());
            EXPECT_EQ(x->visible(), c.visible);
            EXPECT_EQ(lockOf(*x), QLatin1String(c.lock));
            EXPECT_EQ(x->flag(CellInfo::Required), c.required);
        }
        if (c.walk != Walk::SheetList && c.walk != Walk::TabsList) {
            EXPECT_EQ(counted, c.counted);
        }
    }
}

// A header label is asked under its text and the word "text" of the
// user's language and never gets an input filter; a linked value cell the
// user types into gets the feature's filter; memo cells take the fixed or
// proportional style; each row sheet is reported on its own.
TEST(RunTimeFeatures, HeaderLabelsRowSheetsInputFiltersAndMemoStyles)
{
    UIStrings::InitUIStrings();
    const int language = UIStrings::UILanguage();
    for (const int lang : {3, 4}) {
        UIStrings::setUILanguage(lang);
        const QString word = lang == 3 ? QStringLiteral("text") : QStringLiteral("tekst");
        SCOPED_TRACE(word.toStdString());
        const FormInfoPtr form =
            formWith(QStringLiteral("[F]\r\nNumber (") + word
                     + QStringLiteral(")=H\r\nPartner.Name (filter)=12\r\nPartner.Code (filter)=13\r\n"
                                      "Notes (memo)=F\r\nComments (memo)=P\r\nDocNo=R\r\n"
                                      "SDInvoiceRow.Quantity=R\r\nSDInvoiceRow.Article.Code (filter)=14\r\n"));
        const CellPtr label = cell("Number", 0), docNo = cell("DocNo"), partner = cell("Partner.Name", 6),
                      locked = cell("Partner.Code", 6), notes = cell("Notes", 10), comments = cell("Comments", 10),
                      other = cell("Memo2", 10);
        locked->setEditable(false);
        label->setSlot(CellInfo::InputFilterID, Variant(77));
        for (const CellPtr& m : {comments, other})
            m->setSlot(CellInfo::CellStyle, Variant(QStringLiteral("Bold")));
        partner->setSlot(CellInfo::InputFilter, Variant(QStringLiteral("old filter")));
        auto ds = DSInfo::make();
        Variant head = newArray2(0, 1, 0, 3);
        const CellPtr headCells[] = {label, docNo, partner, locked, notes, comments, other};
        for (int i = 0; i < 7; ++i)
            head.mutableArray().at({i / 4, i % 4}) = Variant(ObjectPtr(headCells[i]));
        ds->setCellArray(head);
        auto first = BrowInfo::make(), second = BrowInfo::make();
        first->setSlot(BrowInfo::Expr, Variant(QStringLiteral("SDInvoiceRow")));
        const CellPtr quantity = cell("Quantity"), article = cell("Article.Code", 6);
        first->setCellArray(oneRow({Variant(ObjectPtr(quantity)), Variant(ObjectPtr(article))}));
        second->setSlot(BrowInfo::Expr, Variant(QStringLiteral("GDTax")));
        second->setCellArray(oneRow({Variant(ObjectPtr(cell("Amount")))}));
        ds->setBrowArray(oneRow({Variant(ObjectPtr(first)), Variant(ObjectPtr(second))}));
        QStringList notices;
        window::applySheetFeatures(*ds, *form, *form, true, [&](const QString& sub, const Variant& p) {
            notices << sub + (p.isEmpty() ? QString() : QLatin1Char(' ') + p.toText());
        });
        EXPECT_FALSE(label->visible());
        EXPECT_EQ(label->number(CellInfo::InputFilterID), 77);
        EXPECT_EQ(partner->number(CellInfo::InputFilterID), 12);
        EXPECT_EQ(partner->text(CellInfo::InputFilter), QString());
        EXPECT_EQ(locked->number(CellInfo::InputFilterID), 0);   // no typing, no filter
        EXPECT_EQ(notes->text(CellInfo::CellStyle), QStringLiteral("Fixed"));
        EXPECT_EQ(comments->text(CellInfo::CellStyle), QString());
        EXPECT_EQ(other->text(CellInfo::CellStyle), QStringLiteral("Bold"));
        EXPECT_EQ(article->number(CellInfo::InputFilterID), 14);
        EXPECT_EQ(notices, (QStringList{QStringLiteral("setHeadRequiredFieldsExist"),
                                        QStringLiteral("setBrowRequiredFieldsExist 0"),
                                        QStringLiteral("clearBrowRequiredFieldsExist 1")}));
    }
    UIStrings::setUILanguage(language);
}

// The list window's columns up to the first empty place: letters, the
// description of the field, input filters and memo styles.
TEST(RunTimeFeatures, ListColumnsUpToTheFirstEmptyPlace)
{
    const FormInfoPtr form = formWith(QStringLiteral("[F]\r\nCode=R\r\nName=H\r\nPhone=RS\r\nGRCurrency.Code (filter)=5\r\n"));
    form->RTFDescriptions = SectionTree::create();
    form->RTFDescriptions->Item(QStringLiteral("Code"))->setValue(Variant(QStringLiteral("The code")));
    const CellPtr code = cell("Code"), name = cell("Name"), phone = cell("Phone"), currency = cell("GRCurrency.Code", 6);
    name->setSlot(CellInfo::Description, Variant(QStringLiteral("stale")));
    // Code and Name, then an empty place: Phone is not walked.
    EXPECT_FALSE(window::applyListFeatures(oneRow({Variant(ObjectPtr(name)), Variant(ObjectPtr(currency)), Variant(),
                                                   Variant(ObjectPtr(code))}),
                                           *form));
    EXPECT_FALSE(name->visible());
    EXPECT_EQ(name->text(CellInfo::Description), QString());
    EXPECT_EQ(currency->number(CellInfo::InputFilterID), 5);
    EXPECT_FALSE(code->flag(CellInfo::Required));
    EXPECT_TRUE(window::applyListFeatures(oneRow({Variant(ObjectPtr(code)), Variant(ObjectPtr(phone))}), *form));
    EXPECT_TRUE(code->flag(CellInfo::Required));
    EXPECT_EQ(code->text(CellInfo::Description), QStringLiteral("The code"));
    EXPECT_EQ(lockOf(*phone), QStringLiteral("T"));
}

// ---------------------------------------------------------------- the windows

class WindowFeatures : public FormAreaTest {
protected:
    void TearDown() override
    {
        FormAreaTest::TearDown();
        MultiSheetWindow::setSheetLoader(nullptr);
    }
};

// The article groups list (shortcut 2, form 3) with a feature on its code
// column: hidden, and the name required, from the shortcut's features; the
// grid learns of the required column. A window whose form has no features
// keeps the grid's flag.
TEST_F(WindowFeatures, AListTakesItsShortcutsFeaturesWhenItIsLaidOut)
{
    // The form's layout names the feature of its columns.
    const SDObjectPtr formRow = dataObject(QStringLiteral("QELForms"), QStringLiteral("ID=3"));
    const ds::CachePtr row = formRow->Data();
    row->MoveFirst();
    QString layoutText = row->Field(QStringLiteral("Layout")).toText();
    for (const char* expr : {"Code", "Name"})
        layoutText.replace(QStringLiteral(".Expr = \"%1\"").arg(QLatin1String(expr)),
                           QStringLiteral(".Expr = \"%1\"\n\t\t.Feature = \"Main\"").arg(QLatin1String(expr)));
    row->setField(QStringLiteral("Layout"), Variant(layoutText));
    row->Update();
    // The shortcut's features: the code hidden, the name required.
    const SDObjectPtr shortcutRow = dataObject(QStringLiteral("QELShortcut"), QStringLiteral("ID=2"));
    shortcutRow->Data()->MoveFirst();
    shortcutRow->Data()->setField(QStringLiteral("Comments"), Variant(QStringLiteral("[Main]\r\nCode=H\r\nName=R\r\n")));
    shortcutRow->Data()->Update();
    auto* list = qobject_cast<ListWindow*>(openForm(shortcutRequest(2)));
    ASSERT_TRUE(list);
    QELGrid* grid = list->grid();
    ASSERT_TRUE(grid);
    int codeColumn = -1, nameColumn = -1;
    for (int i = 0; i < int(grid->cells().size()); ++i) {
        if (grid->cells()[std::size_t(i)]->expr() == QLatin1String("Code"))
            codeColumn = i;
        if (grid->cells()[std::size_t(i)]->expr() == QLatin1String("Name"))
            nameColumn = i;
    }
    ASSERT_GE(codeColumn, 0);
    ASSERT_GE(nameColumn, 0);
    EXPECT_TRUE(grid->GridCtrl()->isColumnHidden(codeColumn));
    EXPECT_FALSE(grid->GridCtrl()->isColumnHidden(nameColumn));
    EXPECT_TRUE(grid->cells()[std::size_t(nameColumn)]->flag(CellInfo::Required));
    EXPECT_TRUE(grid->RequiredFieldsExist());

    // Without features nothing changes, the grid's flag neither.
    list->docOB->FInfo()->RTFeatures = nullptr;
    grid->setRequiredFieldsExist(false);
    list->SetRTFeatures();
    EXPECT_FALSE(grid->RequiredFieldsExist());
    EXPECT_TRUE(grid->cells()[std::size_t(nameColumn)]->flag(CellInfo::Required));
}

// The multi-sheet window applies the letters of the window's form to its
// first sheet and those of a sheet's own form to the others, input filters
// always from the window's form, and tells the sheet it walked.
TEST_F(WindowFeatures, TheMultiSheetWindowTakesEachSheetsOwnForm)
{
    MultiSheetWindow window;
    window.docOB->setFInfo(formWith(QStringLiteral("[F]\r\nDocNo=R\r\nPartner.Name (filter)=21\r\n")));
    std::vector<FakeSheet*> sheets;   // the window's children
    std::vector<CellPtr> docNos, partners;
    for (int n = 1; n <= 2; ++n) {
        sheets.push_back(new FakeSheet(&window));
        FakeSheet& s = *sheets.back();
        window.docOB->AddLO(s, &window);
        const CellPtr docNo = cell("DocNo"), partner = cell("Partner.Name", 6);
        auto ds = DSInfo::make();
        Variant head = newArray2(0, 0, 0, 1);
        head.mutableArray().at({0, 0}) = Variant(ObjectPtr(docNo));
        head.mutableArray().at({0, 1}) = Variant(ObjectPtr(partner));
        ds->setCellArray(head);
        s.DocOB()->setLayoutOB(ds);
        docNos.push_back(docNo);
        partners.push_back(partner);
        window.setSheetAt(n, &s);
    }
    // The second sheet's own form hides the number.
    sheets[1]->DocOB()->setFInfo(formWith(QStringLiteral("[F]\r\nDocNo=H\r\nPartner.Name (filter)=99\r\n")));
    window.docOB->isRequired = true;
    for (int n = 1; n <= 2; ++n)
        window.SetRTFeatures(n);
    EXPECT_TRUE(docNos[0]->visible());
    EXPECT_TRUE(docNos[0]->flag(CellInfo::Required));
    EXPECT_FALSE(docNos[1]->visible());
    EXPECT_EQ(partners[0]->number(CellInfo::InputFilterID), 21);
    EXPECT_EQ(partners[1]->number(CellInfo::InputFilterID), 21);
    EXPECT_TRUE(sheets[0]->calls.contains(QStringLiteral("setHeadRequiredFieldsExist")));
    EXPECT_TRUE(sheets[1]->calls.contains(QStringLiteral("clearHeadRequiredFieldsExist")));
    EXPECT_FALSE(window.docOB->isRequired);
}

}  // namespace
