// "cmdViewFormProps" over a fake window: the dialog's mode and context per
// window, the refusals, and what the window does with the dialog's outcome.
#include "client/document/docconst.h"
#include "client/document/forminfo.h"
#include "client/windows/commands/form_props.h"
#include "client/windows/wincmd_fixture.h"
#include "components/layout/cellinfo.h"
#include "support/qstring_print.h"

using namespace qel;
using namespace qel::wincmd;
using namespace wincmdtest;

namespace {

TEST(FormPropsMode, ByWindowSheetCacheAndCell)
{
    struct Case {
        bool gridRows, clientCache, sheetTabs;
        int32_t curSheet;
        bool cell;
        int mode;
    };
    // The client cache outranks the cell: with grid rows and a cell the mode is 5, but 4 once the
    // cache is on. With sheet tabs, a sheet past the first gives 2 even when a cell is given, as
    // sheet 3 shows.
    const Case cases[] = {
        {true, false, false, 0, false, 1},  {true, false, false, 0, true, 5}, {true, true, false, 0, true, 4},
        {true, true, false, 0, false, 4},   {false, false, false, 0, true, 5}, {false, false, true, 1, false, 1},
        {false, false, true, 2, false, 2},  {false, false, true, 3, true, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formPropsMode(c.gridRows, c.clientCache, c.sheetTabs, c.curSheet, c.cell), c.mode)
            << c.gridRows << c.clientCache << c.sheetTabs << c.curSheet << c.cell;
}

class FormPropsCommand : public WinCmdTest {
protected:
    void SetUp() override
    {
        WinCmdTest::SetUp();
        // Stands in for the dialog: keeps the request for the test and returns the outcome set
        // beforehand. With the Filter flag it also writes a condition into the descriptor it was
        // handed.
        formPropsDialog() = [this](const FormPropsRequest& r) {
            requests.push_back(r);
            if (outcome.flags & formprops::Filter)
                r.info->RTFilter = QStringLiteral("ID = 0");
            return outcome;
        };
    }
    void TearDown() override
    {
        // Cleared because the function captures this fixture and would otherwise stay behind after
        // the fixture is gone.
        formPropsDialog() = nullptr;
        WinCmdTest::TearDown();
    }
    std::vector<FormPropsRequest> requests;
    FormPropsOutcome outcome;
};

// Two descriptors are in play. Sheet 2 has its own, which the dialog must get in mode 2, while the
// context "MD.42" comes from the FormID of the window's descriptor. Sheet 1 shares the window's
// descriptor, so it opens in mode 1 with an empty context.
TEST_F(FormPropsCommand, TheSheetOfTheMultiSheetWindowGetsItsOwnFeaturesWithTheWindowsContext)
{
    CmdWindow w(WindowKind::MultiSheet);
    w.sheets.push_back(std::make_unique<CmdSheet>());
    w.sheets.push_back(std::make_unique<CmdSheet>());
    const FormInfoPtr windowInfo = FormInfo::create();
    windowInfo->stored().FormID = 42;
    w.m_doc->setFInfo(windowInfo);
    const FormInfoPtr sheetInfo = FormInfo::create();
    w.sheets[1]->doc->setFInfo(sheetInfo);
    w.sheets[0]->doc->setFInfo(windowInfo);
    w.current = 2;
    EXPECT_FALSE(run(w, QStringLiteral("cmdViewFormProps")));   // nothing changed
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].mode, 2);
    EXPECT_EQ(requests[0].context, QStringLiteral("MD.42"));
    EXPECT_EQ(requests[0].info, sheetInfo);
    w.current = 1;
    run(w, QStringLiteral("cmdViewFormProps"));
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].mode, 1);
    EXPECT_EQ(requests[1].info, windowInfo);
    EXPECT_TRUE(requests[1].context.isEmpty());
}

TEST_F(FormPropsCommand, RefusedWhileUnstableOrWithoutDescriptorOrDialog)
{
    CmdWindow w(WindowKind::MultiSheet);
    EXPECT_FALSE(run(w, QStringLiteral("cmdViewFormProps")));   // no descriptor
    w.m_doc->setFInfo(FormInfo::create());
    w.m_doc->setLockState(doc::lock::Unstable, true);
    EXPECT_FALSE(run(w, QStringLiteral("cmdViewFormProps")));
    EXPECT_TRUE(requests.empty());
    // The single-sheet window opens it all the same.
    CmdWindow single(WindowKind::Sheet);
    single.m_doc->setFInfo(FormInfo::create());
    single.m_doc->setLockState(doc::lock::Unstable, true);
    outcome = {true, formprops::Features};
    EXPECT_TRUE(run(single, QStringLiteral("cmdViewFormProps")));
    // The one request is the single-sheet window's; the two refusals before it never reached the
    // dialog.
    EXPECT_EQ(requests.size(), 1u);
    formPropsDialog() = nullptr;
    EXPECT_FALSE(run(single, QStringLiteral("cmdViewFormProps")));
}

// The report chosen in the dialog is the one printing takes at once; none
// chosen falls back to the user's default, then the shortcut's.
TEST_F(FormPropsCommand, TheReportChosenIsWhatPrintingUses)
{
    CmdWindow w(WindowKind::List);
    const FormInfoPtr info = FormInfo::create();
    info->stored().UReportID = 5;
    info->stored().SReportID = 3;
    w.m_doc->setFInfo(info);
    // The document is kept across the cases, so each expected number differs from the one before
    // it: 5 becomes 9, then 5, then 3.
    w.m_doc->DefaultReportID = 5;
    const struct {
        int32_t chosen;
        int32_t user;
        int32_t printed;
    } cases[] = {{9, 5, 9}, {0, 5, 5}, {0, 0, 3}};
    for (const auto& c : cases) {
        info->stored().UReportID = c.user;
        // Replaces the dialog of SetUp. It refers to locals of this test body, so it must not be
        // called once the body has ended.
        formPropsDialog() = [&](const FormPropsRequest& r) {
            r.info->RTReportID = c.chosen;
            return FormPropsOutcome{true, formprops::Report};
        };
        EXPECT_TRUE(run(w, QStringLiteral("cmdViewFormProps")));
        EXPECT_EQ(w.m_doc->DefaultReportID, c.printed) << c.chosen << "/" << c.user;
    }
}

TEST_F(FormPropsCommand, ACellGivenWithTheCommandOpensTheFeatures)
{
    CmdWindow w(WindowKind::Sheet);
    w.m_doc->setFInfo(FormInfo::create());
    const auto cell = std::make_shared<layout::CellInfo>();
    // The fixture's run passes empty arguments, so the command is called directly here to carry
    // the cell.
    Args params{Variant(ObjectPtr(cell))};
    runWindowCommand(w, QStringLiteral("cmdViewFormProps"), params);
    ASSERT_EQ(requests.size(), 1u);
    // The mode for a cell when there is neither a client cache nor sheet tabs, as in the table
    // above.
    EXPECT_EQ(requests[0].mode, 5);
    EXPECT_EQ(requests[0].cell, cell);
}

}  // namespace
