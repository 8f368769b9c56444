// The data windows' layout properties for the form designer: the list
// window's list group (each change in the live grid, the document flags and
// the layout the generated script stores) and the multi-sheet window's pages
// (tabs renamed, sheets built again after a new filter, tabs added, removed
// and moved, the stored sheets following the tabs).
#include "windows_fixture.h"

#include "client/document/docobject.h"
#include "client/document/forminfo.h"
#include "client/document/prophandler.h"
#include "client/grid/grid_fixture.h"
#include "client/grid/qelgrid.h"
#include "client/shell/forms/formopen.h"
#include "client/windows/formwindows.h"
#include "client/windows/listwindow.h"
#include "client/windows/multisheetwindow.h"
#include "components/layout/layout.h"
#include "components/layout/sheetinfo.h"
#include "shared/bug_fixture.h"
#include "shared/uistrings.h"

#include <gtest/gtest.h>

#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QTabBar>

namespace wintest {
namespace {

using namespace qel;
using layout::DSInfo;
using layout::SheetInfo;

constexpr int32_t Page = propgroup::Page;
constexpr int32_t List = propgroup::List2;

class ListProps : public FormAreaTest {
protected:
    void SetUp() override
    {
        FormAreaTest::SetUp();
        PropHandler::instance().reset();
    }
    void TearDown() override
    {
        PropHandler::instance().reset();
        FormAreaTest::TearDown();
    }
    ListWindow* openGroups() { return qobject_cast<ListWindow*>(openForm(shortcutRequest(2))); }
    static QString script(ListWindow& list)
    {
        Variant text{QString()};
        EXPECT_TRUE(list.Execute(QStringLiteral("GenLayoutScript"), text));
        return text.toText();
    }
};

TEST_F(ListProps, EachChangeInTheGridAndInTheStoredLayout)
{
    ListWindow* list = openGroups();
    ASSERT_TRUE(list);
    QELGrid* grid = list->grid();
    auto layout = std::dynamic_pointer_cast<DSInfo>(list->docOB->LayoutOB());
    ASSERT_TRUE(grid && layout);
    const struct {
        const char* name;
        Variant value;
        const char* stored;   // what the generated script holds afterwards
    } cases[] = {
        {"MultiRow", Variant(true), ".MultiRow = True"},
        {"Alternate", Variant(true), ".Alternate = True"},
        {"When", Variant(QStringLiteral("Groups_When")), ".When = \"Groups_When\""},
        {"Valid", Variant(QStringLiteral("Groups_Valid")), ".Valid = \"Groups_Valid\""},
        {"OnGetStyle", Variant(QStringLiteral("Groups_Style")), ".OnGetStyle = \"Groups_Style\""},
        {"Locked", Variant(true), ".Locked = True"},
    };
    const DocObjectPtr owner = list->docOB->ScriptOB() ? list->docOB->ScriptOB() : list->docOB;
    for (const auto& c : cases) {
        owner->isLayoutChanged = false;
        EXPECT_TRUE(list->ChangeProp(List, QLatin1String(c.name), c.value)) << c.name;
        EXPECT_EQ(list->ReadProp(List, QLatin1String(c.name)).toString(), c.value.toString()) << c.name;
        EXPECT_TRUE(script(*list).contains(QLatin1String(c.stored))) << c.name;
        EXPECT_TRUE(owner->isLayoutChanged) << c.name;
    }
    // The live grid and the document follow.
    EXPECT_EQ(grid->When, QStringLiteral("Groups_When"));
    EXPECT_EQ(grid->Valid, QStringLiteral("Groups_Valid"));
    EXPECT_TRUE(grid->Locked());
    EXPECT_TRUE(list->docOB->LockState(doc::lock::ListLocked));
    EXPECT_FALSE(list->docOB->isEditable);
    EXPECT_FALSE(list->docOB->isDeletable);
    EXPECT_TRUE(list->ChangeProp(List, QStringLiteral("Locked"), Variant(false)));
    EXPECT_TRUE(list->docOB->isEditable);
    EXPECT_FALSE(list->docOB->LockState(doc::lock::ListLocked));
}

TEST_F(ListProps, TheListGroupsOneItemAndWhatItDoesNotAnswer)
{
    ListWindow* list = openGroups();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->GetPropOBName(List, 0), QLatin1Char('(') + UIStrings::GetUIString(34) + QLatin1Char(')'));
    EXPECT_EQ(list->GetPropOBName(List, 1), QString());
    EXPECT_EQ(list->GetLayoutID(List), list->docOB->LOID);
    EXPECT_EQ(list->GetMasterSDO(List), list->docOB->DataOB());
    // Column properties are the grid's: the window reads them as empty and changes nothing.
    EXPECT_TRUE(list->ReadProp(propgroup::Column, QStringLiteral("Caption")).isEmpty());
    EXPECT_FALSE(list->ChangeProp(propgroup::Column, QStringLiteral("Caption"), Variant(QStringLiteral("x"))));
    // IDLinkForm is written only.
    EXPECT_TRUE(list->ChangeProp(List, QStringLiteral("IDLinkForm"), Variant(int32_t(7))));
    EXPECT_TRUE(list->ReadProp(List, QStringLiteral("IDLinkForm")).isEmpty());
    // A form that has an index keeps it.
    const QString index = list->docOB->FInfo()->stored().QELIndex;
    EXPECT_EQ(list->ChangeProp(List, QStringLiteral("QELIndex"), Variant(QStringLiteral("Other"))), index.isEmpty());
    // The grid taking the focus binds the designer to the list with its two groups.
    list->grid()->GridCtrl()->setFocus();
    settleAll();
    EXPECT_EQ(PropHandler::instance().OB(), list->grid()->ILP());
    EXPECT_EQ(PropHandler::instance().PBType(), int16_t(List | propgroup::Column));
    // Through the grid the list group reaches the window.
    EXPECT_TRUE(list->grid()->ChangeProp(List, QStringLiteral("MultiRow"), Variant(true)));
    EXPECT_TRUE(list->ReadProp(List, QStringLiteral("MultiRow")).isTrue());
}

// --- the multi-sheet window ---------------------------------------------------------------------------------

class SheetProps : public qeltest::BugFixture {
protected:
    void SetUp() override
    {
        BugFixture::SetUp();
        gridtest::initTextsAndDates();
        m_hooks = std::make_unique<HookScope>();
        FakeSheet::install();
        FakeSheet::made().clear();
        MultiSheetWindow::setSheetLoader([this](MultiSheetWindow& w, int index) {
            loads.push_back(index);
            auto* s = new FakeSheet(&w);
            w.setSheetAt(index, s);
            return true;
        });
        window = std::make_unique<MultiSheetWindow>();
        Variant kind;
        window->Execute(QStringLiteral("Initialize"), kind);
        md = layout::MDInfo::make();
        std::vector<Variant> infos;
        for (int i = 1; i <= 4; ++i) {
            auto info = SheetInfo::make();
            info->setSlot(SheetInfo::SCaption, Variant(QStringLiteral("Sheet %1").arg(i)));
            info->link()->setFormId(100 + i);
            infos.push_back(Variant(ObjectPtr(info)));
            const int tab = window->tabs()->addTab(QStringLiteral("Sheet %1").arg(i));
            window->tabs()->setTabData(tab, i);
        }
        window->aSI = Variant(VariantArray::fromList(infos));
        md->setSheets(window->aSI);
        window->docOB->setLayoutOB(md);
        window->resize(600, 400);
        window->show();
        ASSERT_TRUE(window->selectSheet(1));
        loads.clear();
    }
    void TearDown() override
    {
        window.reset();
        MultiSheetWindow::setSheetLoader(nullptr);
        settleAll();
        m_hooks.reset();
        BugFixture::TearDown();
    }
    std::vector<int> tags() const
    {
        std::vector<int> t;
        for (int i = 0; i < window->tabs()->count(); ++i)
            t.push_back(window->tabs()->tabData(i).toInt());
        return t;
    }
    QStringList storedCaptions()
    {
        Variant text{QString()};
        window->Execute(QStringLiteral("GenLayoutScript"), text);
        QStringList captions;
        const auto sheets = md->sheets();
        for (int i = 0; i < int(sheets.array().size()); ++i)
            captions << std::dynamic_pointer_cast<SheetInfo>(sheets.array().at(sheets.array().lbound() + i).toObject())->caption();
        return captions;
    }
    std::unique_ptr<HookScope> m_hooks;
    std::unique_ptr<MultiSheetWindow> window;
    std::shared_ptr<layout::MDInfo> md;
    std::vector<int> loads;
};

TEST_F(SheetProps, CaptionsExpressionsAndWhatEverySheetAnswers)
{
    // The first sheet has no link expression; Type is always 4.
    EXPECT_TRUE(window->ReadProp(Page, QStringLiteral("Expr")).isEmpty());
    EXPECT_FALSE(window->ChangeProp(Page, QStringLiteral("Expr"), Variant(QStringLiteral("Partner"))));
    EXPECT_EQ(window->ReadProp(Page, QStringLiteral("Type")).toLong(), 4);
    EXPECT_EQ(window->ReadProp(Page, QStringLiteral("LinkQELIndex")).kind(), Variant(QString()).kind());
    EXPECT_EQ(window->GetLayoutID(Page), 0);
    // Tab 3 renamed: the tab and the property show it.
    ASSERT_TRUE(window->SelectProbOB(Page, 2));
    EXPECT_EQ(window->curSheet, 3);
    EXPECT_TRUE(window->ChangeProp(Page, QStringLiteral("Caption"), Variant(QStringLiteral("Payments"))));
    EXPECT_EQ(window->tabs()->tabText(2), QStringLiteral("Payments"));
    EXPECT_EQ(window->ReadProp(Page, QStringLiteral("Caption")).toText(), QStringLiteral("Payments"));
    EXPECT_EQ(window->GetPropOBName(Page, 2), QStringLiteral("Payments"));
    EXPECT_EQ(window->GetPropOBName(Page, 4), QString());
    EXPECT_EQ(window->GetSelectedPropOB(Page), 2);
    // Another group is not the window's.
    EXPECT_TRUE(window->ReadProp(propgroup::Column, QStringLiteral("Caption")).isEmpty());
}

TEST_F(SheetProps, ANewFilterOrOrderBuildsTheSheetAgain)
{
    ASSERT_TRUE(window->SelectProbOB(Page, 1));
    loads.clear();
    const struct {
        const char* name;
        QString value;
        bool reloads;
    } cases[] = {
        {"Filter", QStringLiteral("Amount > 0"), true},
        {"Filter", QStringLiteral("AMOUNT > 0"), false},   // the same in another case
        {"Order", QStringLiteral("DocNo"), true},
        {"Order", QStringLiteral("DocNo"), false},
    };
    for (const auto& c : cases) {
        loads.clear();
        const QPointer<DocSheetApi> before = window->sheetAt(2);
        window->ChangeProp(Page, QLatin1String(c.name), Variant(c.value));
        EXPECT_EQ(loads, c.reloads ? std::vector<int>{2} : std::vector<int>{}) << c.name;
        EXPECT_EQ(before.isNull(), c.reloads) << c.name;
        EXPECT_EQ(window->curSheet, 2);
    }
    EXPECT_EQ(window->sheetInfo(2)->text(SheetInfo::SFilter), QStringLiteral("Amount > 0"));
    EXPECT_EQ(window->sheetInfo(2)->text(SheetInfo::SOrder), QStringLiteral("DocNo"));
}

TEST_F(SheetProps, TabsAddedRemovedAndMovedAndTheStoredSheetsFollow)
{
    // Added: tab 5 "(New)" showing the first sheet's form.
    int32_t loid = 7;
    ASSERT_TRUE(window->AddPropOB(Page, loid));
    EXPECT_EQ(tags(), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(window->curSheet, 5);
    EXPECT_EQ(loads, std::vector<int>{5});
    EXPECT_EQ(window->tabs()->tabText(4), UIStrings::GetUIString(160));
    EXPECT_EQ(window->sheetInfo(5)->formId(), 101);
    // The first sheet is never removed nor moved.
    ASSERT_TRUE(window->selectSheet(1));
    EXPECT_FALSE(window->RemovePropOB(Page));
    EXPECT_FALSE(window->ShiftPropOB(Page, 1));
    // Tab 3 removed: the others keep their sheets, sheet 1 shows.
    ASSERT_TRUE(window->SelectProbOB(Page, 2));
    EXPECT_TRUE(window->RemovePropOB(Page));
    EXPECT_EQ(tags(), (std::vector<int>{1, 2, 4, 5}));
    EXPECT_EQ(window->curSheet, 1);
    // The tab at position 3 moved towards the first changes places with position 2; position 2 cannot.
    ASSERT_TRUE(window->SelectProbOB(Page, 2));
    EXPECT_TRUE(window->ShiftPropOB(Page, 3));
    EXPECT_EQ(tags(), (std::vector<int>{1, 4, 2, 5}));
    EXPECT_EQ(window->curSheet, 4);
    EXPECT_FALSE(window->ShiftPropOB(Page, 3));
    // Towards the last: not past the end.
    ASSERT_TRUE(window->SelectProbOB(Page, 3));
    EXPECT_FALSE(window->ShiftPropOB(Page, 1));
    // Choosing a moved tab shows its own sheet.
    window->tabs()->setCurrentIndex(1);
    EXPECT_EQ(window->curSheet, 4);
    // The stored layout: the sheets in the tabs' order, the removed one gone.
    EXPECT_EQ(storedCaptions(), (QStringList{QStringLiteral("Sheet 1"), QStringLiteral("Sheet 4"), QStringLiteral("Sheet 2"),
                                             UIStrings::GetUIString(160)}));
}

}  // namespace
}  // namespace wintest
