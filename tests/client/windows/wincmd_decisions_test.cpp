// The decisions of the record commands: the list window's delete
// questions per type of record, when a save closes its window, the copy
// entries of the new-record menu, the sheet commands and the currency views.
#include "client/windows/commands/decisions.h"
#include "shared/uistrings.h"
#include "support/qstring_print.h"

#include <gtest/gtest.h>

using namespace qel;
using namespace qel::wincmd;

namespace {

std::vector<int16_t> ids(const ListDeletePlan& plan)
{
    std::vector<int16_t> out;
    for (const DeleteQuestion& q : plan.questions)
        out.push_back(q.textId);
    return out;
}

TEST(ListDeletePlan, QuestionsByTypeAndSystemRecords)
{
    const struct {
        const char* type;
        int32_t selected;
        bool currentSystem;
        bool systemInSelection;
        bool refused;
        std::vector<int16_t> questions;
    } cases[] = {
        // ordinary records: one question
        {"GRCompany", 1, false, false, false, {380}},
        {"GRCompany", 3, true, true, false, {380}},   // the system test is not theirs
        // forms: a system form is refused (the document object says why), others warn of their shortcuts
        {"QELForms", 1, true, false, true, {}},
        {"qelforms", 1, false, false, false, {381}},
        // option lists: the same refusal, the ordinary question
        {"QELOptionList", 1, true, false, true, {}},
        {"QELOptionList", 1, false, false, false, {380}},
        // reports: system reports ask first, then the user-options warning
        {"GRReport", 1, false, false, false, {382}},
        {"GRReport", 1, true, false, false, {384, 382}},
        {"GRReport", 0, true, false, false, {384, 382}},
        {"GRReport", 3, false, true, false, {385, 382}},
        {"GRReport", 3, true, false, false, {382}},   // with several rows the selection decides
        {"", 1, false, false, false, {380}},
    };
    for (const auto& c : cases) {
        const ListDeletePlan plan =
            listDeletePlan({QLatin1String(c.type), c.selected, c.currentSystem, c.systemInSelection});
        EXPECT_EQ(plan.refused, c.refused) << c.type << " " << c.selected;
        EXPECT_EQ(ids(plan), c.questions) << c.type << " " << c.selected;
    }
}

TEST(ListDeletePlan, OnlyTheSystemReportQuestionsGoWithoutTitle)
{
    const ListDeletePlan plan = listDeletePlan({QStringLiteral("GRReport"), 2, false, true});
    ASSERT_EQ(plan.questions.size(), 2u);
    EXPECT_FALSE(plan.questions[0].titled);
    EXPECT_TRUE(plan.questions[1].titled);
    EXPECT_TRUE(listDeletePlan({QStringLiteral("GRCompany"), 1, false, false}).questions[0].titled);
}

TEST(ListDeletePlan, WhichTypesLookAtSystemRecords)
{
    EXPECT_TRUE(deleteTestsSystemRecord(QStringLiteral("grreport")));
    EXPECT_TRUE(deleteTestsSystemRecord(QStringLiteral("QELForms")));
    EXPECT_TRUE(deleteTestsSystemRecord(QStringLiteral("QELOptionList")));
    EXPECT_FALSE(deleteTestsSystemRecord(QStringLiteral("GRCompany")));
    EXPECT_TRUE(deleteLooksAtSelection(QStringLiteral("GRReport"), 2));
    EXPECT_FALSE(deleteLooksAtSelection(QStringLiteral("GRReport"), 1));
    EXPECT_FALSE(deleteLooksAtSelection(QStringLiteral("QELForms"), 5));
}

TEST(RevertDecision, NoToTheDiscardQuestionKeepsTheEdits)
{
    EXPECT_TRUE(revertResetsCustomState(true, true));
    EXPECT_FALSE(revertResetsCustomState(true, false));
    EXPECT_FALSE(revertResetsCustomState(false, true));
}

TEST(SaveExDecision, ListWindowClosesOnlyAfterASave)
{
    const struct {
        bool saved, script, link, cached, closes;
    } cases[] = {
        {true, false, true, false, true},    // a link window hands its record over
        {true, false, false, true, true},    // a cache-mode list reports its rows
        {true, false, false, false, false},  // a window of the navigator stays
        {false, false, true, true, false},   // a failed save keeps the window and the edits
        {true, true, true, true, false},     // the form's script took over
    };
    for (const auto& c : cases)
        EXPECT_EQ(listSaveExCloses(c.saved, c.script, c.link, c.cached), c.closes)
            << c.saved << c.script << c.link << c.cached;
}

TEST(SaveExDecision, SheetWindowClosesAfterTheFollowUpDeclined)
{
    const auto close = [](bool script, bool report, bool changed, bool followUp, bool link, bool cached) {
        return sheetSaveExClose({script, report, changed, followUp, link, cached});
    };
    EXPECT_EQ(close(false, false, false, false, true, false), SheetSaveExClose::CloseLink);
    EXPECT_EQ(close(false, false, false, false, true, true), SheetSaveExClose::CloseLink);
    EXPECT_EQ(close(false, false, false, false, false, true), SheetSaveExClose::CloseCached);
    EXPECT_EQ(close(false, false, false, false, false, false), SheetSaveExClose::Stay);
    EXPECT_EQ(close(false, false, false, true, true, false), SheetSaveExClose::Stay);   // completion dialog
    EXPECT_EQ(close(false, false, true, false, true, false), SheetSaveExClose::Stay);   // save failed
    EXPECT_EQ(close(false, true, false, false, true, false), SheetSaveExClose::Stay);   // report form
    EXPECT_EQ(close(true, false, false, false, true, false), SheetSaveExClose::Stay);   // script took over
}

TEST(NewFromMenu, CopyEntriesAreKnownByTheirTextInAnyCase)
{
    UIStrings::InitUIStrings();
    const int languageBefore = UIStrings::UILanguage();
    UIStrings::setUILanguage(lang::English);
    EXPECT_EQ(newFromMenuEntry(QStringLiteral("(New data by old)")), NewFromMenuEntry::DataByOld);
    UIStrings::setUILanguage(languageBefore);
    EXPECT_EQ(newFromMenuEntry(QString()), NewFromMenuEntry::DefaultDataSet);
    EXPECT_EQ(newFromMenuEntry(UIStrings::GetUIString(546)), NewFromMenuEntry::DataByOld);
    EXPECT_EQ(newFromMenuEntry(UIStrings::GetUIString(547).toUpper()), NewFromMenuEntry::AmountByOld);
    EXPECT_EQ(newFromMenuEntry(UIStrings::GetUIString(548)), NewFromMenuEntry::AmountByQuantity);
    EXPECT_EQ(newFromMenuEntry(UIStrings::GetUIString(550).toLower()), NewFromMenuEntry::CreditByOld);
    EXPECT_EQ(newFromMenuEntry(QStringLiteral("My set")), NewFromMenuEntry::DefaultDataSet);
    EXPECT_EQ(newFromMenuSubCommand(NewFromMenuEntry::DataByOld), QString());
    EXPECT_EQ(newFromMenuSubCommand(NewFromMenuEntry::AmountByOld), QStringLiteral("cmdNewAmountByOld"));
    EXPECT_EQ(newFromMenuSubCommand(NewFromMenuEntry::AmountByQuantity), QStringLiteral("cmdNewAmountByQuantity"));
    EXPECT_EQ(newFromMenuSubCommand(NewFromMenuEntry::CreditByOld), QStringLiteral("cmdNewCreditByOld"));
}

TEST(SheetCommands, NextAndPreviousGoRound)
{
    const struct {
        int32_t current, count;
        bool next, enabled;
        int32_t expected;
    } cases[] = {
        {3, 3, true, true, 1}, {1, 3, false, true, 3}, {2, 3, true, true, 3}, {2, 3, false, true, 1},
        {1, 1, true, true, 0},    // a single tab
        {1, 3, true, false, 0},   // tabs disabled while changes are pending
        {1, 0, false, true, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sheetToSelect(c.current, c.count, c.next, c.enabled), c.expected)
            << c.current << "/" << c.count << (c.next ? " next" : " prev");
}

TEST(CurrencyView, CommandsNameTheirMode)
{
    EXPECT_EQ(currencyModeOf(Command::ViewDocCur), QString());
    EXPECT_EQ(currencyModeOf(Command::ViewBaseCur), QStringLiteral("BASE"));
    EXPECT_EQ(currencyModeOf(Command::ViewRefCur), QStringLiteral("REF"));
}

}  // namespace
