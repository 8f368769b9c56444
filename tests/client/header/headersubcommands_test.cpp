// The header's sub-command table: every name the sheet, the windows and the
// scripts send is found in any case, each to its own handler, and a name the
// header does not know finds nothing (the caller then answers False).
#include "client/header/headersubcommands.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using qel::header::SubCommands;

TEST(HeaderSubCommands, FindEveryNameInAnyCaseAndNothingElse)
{
    const struct {
        const char* name;
        bool found;
    } cases[] = {
        {"cmdBeforeNewByOld", true}, {"CMDONADDNEW", true},      {"cmdeditcopyheadertohtml", true},
        {"clearCacheAddNew", true},  {"getActiveCell", true},    {"InitLayoutScript", true},
        {"executelayoutscript", true}, {"AddFirst", true},       {"Show", true},
        {"setCurrencyMode", true},   {"setValueTexts", true},    {"cmdDocCurrency", true},
        {"getFilterBySel", true},    {"setFocusToFirst", true},  {"setFocusToLast", true},
        {"getFieldsList", true},     {"cmdRefreshLayout", true}, {"getActiveObject", true},
        {"setBookmark", true},       {"ReloadCell", true},       {"setLanguage", true},
        {"ForceEdit", true},         {"ClearHeaderData", true},  {"cmdNewCreditByOld", true},
        {"cmdAttachPropH", true},    {"RestoreFocus", true},     {"allowForceEdit", true},
        {"GenLayoutScript", true},   {"CloseLayoutScript", true},
        {"", false},                 {"setLanguag", false},      {"setLanguage ", false},
        {"getRowFilter", false},     {"cmdSelectRecordID", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SubCommands::find(QString::fromLatin1(c.name)) != nullptr, c.found) << c.name;
}

// Each command reaches its own handler: no two names share one by mistake
// (the two layout-script commands the header refuses share the refusal).
TEST(HeaderSubCommands, EachNameHasItsOwnHandler)
{
    const char* names[] = {"cmdBeforeNewByOld", "cmdOnAddNew", "cmdEditCopyHeaderToHTML", "clearCacheAddNew",
                           "getActiveCell", "InitLayoutScript", "ExecuteLayoutScript", "AddFirst", "Show",
                           "setCurrencyMode", "setValueTexts", "cmdDocCurrency", "getFilterBySel",
                           "setFocusToFirst", "setFocusToLast", "getFieldsList", "cmdRefreshLayout",
                           "getActiveObject", "setBookmark", "ReloadCell", "setLanguage", "ForceEdit",
                           "ClearHeaderData", "cmdNewCreditByOld", "cmdAttachPropH", "RestoreFocus",
                           "allowForceEdit", "GenLayoutScript"};
    std::set<SubCommands::Handler> handlers;
    for (const char* n : names)
        EXPECT_TRUE(handlers.insert(SubCommands::find(QString::fromLatin1(n))).second) << n;
    EXPECT_EQ(SubCommands::find(QStringLiteral("CloseLayoutScript")),
              SubCommands::find(QStringLiteral("GenLayoutScript")));
}

}  // namespace
