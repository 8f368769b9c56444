// The window command table and the dispatch of command names to handlers.
#include "client/windows/wincmdtable.h"
#include "support/qstring_print.h"

#include <gtest/gtest.h>

using namespace qel::wincmd;

namespace {

// Checks the built-in command table, the parser that makes such a table from tab-separated text,
// and commandOf, which turns a window kind and a name into a Command or into nothing. The table
// says what a window registers and commandOf says what it runs, so a late test holds one against
// the other. Loops over the window kinds go through kKinds, and a kind left out of it escapes
// them.
constexpr WindowKind kKinds[] = {WindowKind::List, WindowKind::Sheet, WindowKind::MultiSheet};

TEST(WindowCommandTable, EachKindRegistersItsListInOrder)
{
    const WindowCommandTable& table = WindowCommandTable::builtIn();
    const struct {
        WindowKind kind;
        int count;
        const char* last;
    } cases[] = {
        {WindowKind::List, 54, "cmdFindRowByID"},
        {WindowKind::Sheet, 67, "cmdToolsTestScripts"},
        {WindowKind::MultiSheet, 65, "cmdToolsTestScripts"},
    };
    for (const auto& c : cases) {
        const QStringList names = table.commands(c.kind);
        SCOPED_TRACE(windowClassName(c.kind).toStdString());
        EXPECT_EQ(names.size(), c.count);
        // value() gives an empty string for an index outside the list, so an empty table fails
        // these comparisons instead of reading past its end.
        EXPECT_EQ(names.value(0), QStringLiteral("cmdViewAuto"));
        EXPECT_EQ(names.value(names.size() - 1), QLatin1String(c.last));
    }
    // indexOf gives -1 for an absent name and counts from zero, so 39 makes ShowGRCompanyInfo the
    // fortieth command of a Sheet.
    EXPECT_EQ(table.commands(WindowKind::List).indexOf(QStringLiteral("cmdDataSaveFast")), -1);
    EXPECT_EQ(table.commands(WindowKind::Sheet).indexOf(QStringLiteral("ShowGRCompanyInfo")), 39);
    EXPECT_EQ(table.commands(WindowKind::MultiSheet).indexOf(QStringLiteral("ShowGRCompanyInfo")), -1);
}

TEST(WindowCommandTable, FindAndSelectAllAreEnabledAtStart)
{
    const WindowCommandTable& table = WindowCommandTable::builtIn();
    // List equality takes the order into account, so names that come back rearranged fail as well
    // as missing ones.
    EXPECT_EQ(table.enabledAtStart(WindowKind::List),
              (QStringList{"cmdEditFind", "cmdEditFindNext", "cmdEditSelectAll"}));
    EXPECT_EQ(table.enabledAtStart(WindowKind::Sheet),
              (QStringList{"cmdEditFind", "cmdEditFindNext", "cmdEditSelectAll"}));
    EXPECT_EQ(table.enabledAtStart(WindowKind::MultiSheet),
              (QStringList{"cmdEditFind", "cmdEditFindNext", "cmdEditFindLocal", "cmdEditFindNextLocal",
                           "cmdEditSelectAll"}));
}

TEST(WindowCommandTable, BadRowsNameTheirLine)
{
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"list\tcmdA\nwindow\tcmdB\n", "line 2: unknown window kind"},
        {"# comment\nlist\tcmdA\nlist\tCMDA\n", "line 3: command CMDA is listed twice"},
        {"sheet\tcmdA\tenabled\n", "line 1: unknown flag"},
        {"multi\n", "line 1: a row needs a window kind and a command"},
        {"multi\tcmd A\n", "line 1: the command has no name"},
    };
    for (const auto& c : cases) {
        QString error;
        EXPECT_FALSE(WindowCommandTable::parse(QByteArray(c.text), &error)) << c.text;
        EXPECT_TRUE(error.contains(QLatin1String(c.error))) << error.toStdString();
    }
    // The same name for two kinds, CR LF line ends and blank lines are fine.
    const auto table = WindowCommandTable::parse("list\tcmdA\r\n\r\nsheet\tcmdA\tenable\r\n");
    // The result is dereferenced below, so the test has to stop here when parsing fails.
    ASSERT_TRUE(table);
    EXPECT_EQ(table->commands(WindowKind::Sheet), QStringList{"cmdA"});
    // The enable flag stood on the sheet row, so the list row of the same name is not enabled at
    // start.
    EXPECT_EQ(table->enabledAtStart(WindowKind::List), QStringList());
}

TEST(WindowDispatch, NamesSelectTheirHandlerWithoutRegardToCase)
{
    // The kind is part of the choice: cmdDataNewFromMenu runs DataNew in a List but
    // DataNewFromMenu in a Sheet. Names are not trimmed, so "cmdDataSave " with its trailing space
    // finds nothing.
    const struct {
        WindowKind kind;
        const char* name;
        std::optional<Command> expected;
    } cases[] = {
        {WindowKind::List, "cmdDataSave", Command::DataSave},
        {WindowKind::Sheet, "CMDDATASAVE", Command::DataSave},
        {WindowKind::MultiSheet, "cmddatasave", Command::DataSave},
        {WindowKind::List, "cmdRefreshFromScript", Command::ViewRefresh},
        {WindowKind::MultiSheet, "cmdrefreshallfromscript", Command::ViewRefreshAll},
        {WindowKind::List, "cmdDataNewFromMenu", Command::DataNew},
        {WindowKind::Sheet, "cmdDataNewFromMenu", Command::DataNewFromMenu},
        {WindowKind::List, "cmdDataSaveFast", std::nullopt},
        {WindowKind::MultiSheet, "cmdDataSaveFast", Command::DataSaveFast},
        {WindowKind::List, "cmdSaveDefaultData", std::nullopt},
        {WindowKind::List, "cmd_NextPane", std::nullopt},
        {WindowKind::Sheet, "cmd_nextpane", Command::NextPane},
        {WindowKind::List, "cmd_NextSheet", Command::NextSheet},
        {WindowKind::Sheet, "cmdToolsSavePosition", Command::ToolsSavePosition},
        {WindowKind::Sheet, "cmdDataSave ", std::nullopt},
        {WindowKind::Sheet, "", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(commandOf(c.kind, QLatin1String(c.name)), c.expected)
            << windowClassName(c.kind).toStdString() << " " << c.name;
}

TEST(WindowDispatch, ViewAutoIsDeclinedByEveryWindow)
{
    // cmdViewAuto heads each registered list and still has no handler, so being registered does
    // not mean being run.
    for (WindowKind kind : kKinds)
        EXPECT_FALSE(commandOf(kind, QStringLiteral("cmdViewAuto")));
}

// A handler a window runs is one of its registered commands, except those
// that arrive otherwise: the script refreshes come from the document
// object, "cmdToolsSavePosition" is registered once the window is placed.
TEST(WindowDispatch, EveryHandledNameIsRegisteredByItsWindow)
{
    const QStringList arriveOtherwise{"cmdRefreshFromScript", "cmdRefreshAllFromScript", "cmdToolsSavePosition"};
    const char* const handled[] = {
        "cmdDataTop", "cmdDataPrev", "cmdDataNext", "cmdDataBottom", "cmdViewRefresh", "cmdViewRefreshAll",
        "cmdDataEdit", "cmdDataNew", "cmdDataNewFromMenu", "cmdDataNewByOld", "cmdDataSave", "cmdDataSaveFast",
        "cmdDataSaveEx", "cmdDataRevert", "cmdDataDelete", "cmdSaveDefaultData", "cmdDeleteDefaultData",
        "cmdApplyDefaultData", "cmdViewDocCur", "cmdViewBaseCur", "cmdViewRefCur", "cmdDocCurrency",
        "cmd_PrevPane", "cmd_NextPane", "cmd_PrevSheet", "cmd_NextSheet",
    };
    for (WindowKind kind : kKinds) {
        const QStringList registered = WindowCommandTable::builtIn().commands(kind);
        for (const char* name : handled) {
            const bool runs = commandOf(kind, QLatin1String(name)).has_value();
            // Equality checks both directions: a handler without a registered name fails, and so
            // does a registered name without a handler. cmdDataSaveFast in a List passes as false
            // on both sides.
            EXPECT_EQ(runs, registered.contains(QLatin1String(name), Qt::CaseInsensitive))
                << windowClassName(kind).toStdString() << " " << name;
        }
        for (const QString& name : arriveOtherwise)
            EXPECT_TRUE(commandOf(kind, name)) << name.toStdString();
    }
}

TEST(WindowDispatch, FormKindsOpenTheirWindow)
{
    // 2, 8 and 32 share the Sheet window, while 16 and 0 give no value instead of falling back to
    // some window.
    EXPECT_EQ(windowKindOfForm(1), WindowKind::List);
    EXPECT_EQ(windowKindOfForm(2), WindowKind::Sheet);
    EXPECT_EQ(windowKindOfForm(8), WindowKind::Sheet);
    EXPECT_EQ(windowKindOfForm(32), WindowKind::Sheet);
    EXPECT_EQ(windowKindOfForm(4), WindowKind::MultiSheet);
    EXPECT_FALSE(windowKindOfForm(16));
    EXPECT_FALSE(windowKindOfForm(0));
}

}  // namespace
