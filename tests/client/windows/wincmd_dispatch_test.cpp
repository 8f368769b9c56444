// The window command table as the windows register it, and the dispatch of
// command names to handlers.
#include "client/windows/commands/dispatch.h"
#include "support/qstring_print.h"

#include <gtest/gtest.h>

using namespace qel::wincmd;

namespace {

// The loops over this array cover only the kinds named here, so a new window kind must be added or
// the tests below pass it over without failing.
constexpr WindowKind kKinds[] = {WindowKind::List, WindowKind::Sheet, WindowKind::MultiSheet};

// Spot checks rather than a full comparison: the size, the first and last names and the place of
// one name in the middle. Swapping two other names inside a list would go unnoticed, while adding
// a name changes the count and, if it goes in ahead of "ShowGRCompanyInfo" in the sheet's list,
// also moves that name off index 39.
TEST(WindowCommandTable, EachKindRegistersItsListInOrder)
{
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
        const QStringList names = qel::window::registeredCommands(c.kind);
        // The checks in this loop print no window kind themselves, so the trace tells which case
        // failed.
        SCOPED_TRACE(windowClassName(c.kind).toStdString());
        EXPECT_EQ(names.size(), c.count);
        // value() gives an empty string for an index out of range, so an empty list fails the
        // comparison instead of stopping the run on an assertion.
        EXPECT_EQ(names.value(0), QStringLiteral("cmdViewAuto"));
        EXPECT_EQ(names.value(names.size() - 1), QLatin1String(c.last));
    }
    // indexOf() answers -1 for a name that is absent, and it compares case here.
    EXPECT_EQ(qel::window::registeredCommands(WindowKind::List).indexOf(QStringLiteral("cmdDataSaveFast")), -1);
    EXPECT_EQ(qel::window::registeredCommands(WindowKind::Sheet).indexOf(QStringLiteral("ShowGRCompanyInfo")), 39);
    EXPECT_EQ(qel::window::registeredCommands(WindowKind::MultiSheet).indexOf(QStringLiteral("ShowGRCompanyInfo")), -1);
}

TEST(WindowCommandTable, FindAndSelectAllAreEnabledAtStart)
{
        // Comparing whole lists makes the order count as well as the names.
        EXPECT_EQ(qel::window::enabledAtCreation(WindowKind::List),
              (QStringList{"cmdEditFind", "cmdEditFindNext", "cmdEditSelectAll"}));
    EXPECT_EQ(qel::window::enabledAtCreation(WindowKind::Sheet),
              (QStringList{"cmdEditFind", "cmdEditFindNext", "cmdEditSelectAll"}));
    EXPECT_EQ(qel::window::enabledAtCreation(WindowKind::MultiSheet),
              (QStringList{"cmdEditFind", "cmdEditFindNext", "cmdEditFindLocal", "cmdEditFindNextLocal",
                           "cmdEditSelectAll"}));
}

TEST(WindowDispatch, NamesSelectTheirHandlerWithoutRegardToCase)
{
    // The kind matters as much as the name: "cmdDataNewFromMenu" gives DataNew in a list window
    // but DataNewFromMenu in a sheet. Names must match whole, so "cmdDataSave " with its trailing
    // space finds nothing, and neither does an empty name.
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
        {WindowKind::List, "cmdDataAggregate", Command::DataAggregate},
        {WindowKind::Sheet, "cmdDataAggregate", std::nullopt},
        {WindowKind::Sheet, "cmdDataSave ", std::nullopt},
        {WindowKind::Sheet, "", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(commandOf(c.kind, QLatin1String(c.name)), c.expected)
            << windowClassName(c.kind).toStdString() << " " << c.name;
}

TEST(WindowDispatch, ViewAutoIsDeclinedByEveryWindow)
{
    // The name is the first one each kind registers, so being registered does not imply having a
    // handler.
    for (WindowKind kind : kKinds)
        EXPECT_FALSE(commandOf(kind, QStringLiteral("cmdViewAuto")));
}

// A handler a window runs is one of its registered commands, except those
// that arrive otherwise: the script refreshes come from the document
// object, "cmdToolsSavePosition" is registered once the window is placed.
TEST(WindowDispatch, EveryHandledNameIsRegisteredByItsWindow)
{
    const QStringList arriveOtherwise{"cmdRefreshFromScript", "cmdRefreshAllFromScript", "cmdToolsSavePosition"};
    // Kept by hand: a new handler is checked against the registration only once its name is added
    // here. "cmdViewAuto" would fail, being registered but not handled.
    const char* const handled[] = {
        "cmdDataTop", "cmdDataPrev", "cmdDataNext", "cmdDataBottom", "cmdViewRefresh", "cmdViewRefreshAll",
        "cmdDataEdit", "cmdDataNew", "cmdDataNewFromMenu", "cmdDataNewByOld", "cmdDataSave", "cmdDataSaveFast",
        "cmdDataSaveEx", "cmdDataRevert", "cmdDataDelete", "cmdSaveDefaultData", "cmdDeleteDefaultData",
        "cmdApplyDefaultData", "cmdViewDocCur", "cmdViewBaseCur", "cmdViewRefCur", "cmdDocCurrency",
        "cmd_PrevPane", "cmd_NextPane", "cmd_PrevSheet", "cmd_NextSheet", "cmdDataAggregate",
    };
    for (WindowKind kind : kKinds) {
        const QStringList registered = qel::window::registeredCommands(kind);
        for (const char* name : handled) {
            const bool runs = commandOf(kind, QLatin1String(name)).has_value();
            // Equality checks both directions. "cmdDataSaveFast" in a list window passes as false
            // on both sides; a handler without registration fails, and so does a registration
            // without handler.
            EXPECT_EQ(runs, registered.contains(QLatin1String(name), Qt::CaseInsensitive))
                << windowClassName(kind).toStdString() << " " << name;
        }
        // Only the handler is required for these names; whether they are registered is not tested.
        for (const QString& name : arriveOtherwise)
            EXPECT_TRUE(commandOf(kind, name)) << name.toStdString();
    }
}

}  // namespace
