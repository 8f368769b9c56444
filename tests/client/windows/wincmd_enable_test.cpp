// No command of a data window is enabled unless a handler carries it out:
// every command a window registers for, in every kind of window, against
// every command the enabling rules of a document object can turn on.
#include "client/document/commandenabler.h"
#include "client/windows/commands/dispatch.h"
#include "client/windows/datawindow.h"
#include "shared/commands.h"
#include "support/qstring_print.h"

#include <gtest/gtest.h>

using namespace qel;

namespace {

// A window of a kind as the registry sees it: the names it registers for and
// the handlers it has.
class EnableKindTarget : public IQELCommands {
public:
    EnableKindTarget(QELCommands& r, window::Kind kind) : m_id(r.tID()), m_kind(kind) {}
    bool Execute(const QString& command, Args&) override { return window::handlesCommand(m_kind, command); }
    int32_t QueryID() override { return m_id; }
    bool Handles(const QString& command) override { return window::handlesCommand(m_kind, command); }

private:
    int32_t m_id;
    window::Kind m_kind;
};

constexpr window::Kind kEnableKinds[] = {window::Kind::List, window::Kind::Sheet, window::Kind::MultiSheet};

TEST(WindowCommandEnabling, NoEnabledCommandWithoutAHandler)
{
    const QStringList ruleCommands = enabling::commandsRulesEnable();
    ASSERT_FALSE(ruleCommands.isEmpty());
    for (window::Kind kind : kEnableKinds) {
        SCOPED_TRACE(wincmd::windowClassName(kind).toStdString());
        QELCommands r;
        EnableKindTarget w(r, kind);
        const QStringList registered = window::registeredCommands(kind);
        ASSERT_FALSE(registered.isEmpty());
        for (const QString& name : registered)
            r.AddTarget(name, w);
        // What the window enables at once, then everything a rule can turn on.
        for (const QString& name : window::enabledAtCreation(kind))
            r.Enable(name, true);
        for (const QString& name : ruleCommands)
            r.Enable(name, true);
        for (const QString& name : registered) {
            const CommandPtr c = r.Item(name);
            ASSERT_TRUE(c) << name.toStdString();
            const bool handled = wincmd::commandOf(kind, name).has_value();
            const std::string n = name.toStdString();
            if (c->Enabled) {
                EXPECT_TRUE(handled) << n << " is enabled and no handler carries it out";
            }
            // A command with a handler that a rule or the window turns on is on.
            if (handled && (ruleCommands.contains(name) || window::enabledAtCreation(kind).contains(name))) {
                EXPECT_TRUE(c->Enabled) << n;
            }
            // The registry runs nothing it keeps grey.
            if (!handled) {
                EXPECT_FALSE(r.Execute(name)) << n;
            }
        }
    }
}

TEST(WindowCommandEnabling, CommandsWithoutTheirWorkStayGrey)
{
    // The automatic view has no handler in any window; form properties,
    // save, refresh, print, mass mail, import, export and the information views have.
    const struct {
        const char* name;
        bool on;
    } cases[] = {
        {"cmdViewFormProps", true}, {"cmdFileImport", true},   {"cmdFileExport", true},
        {"cmdFileMassMail", true},   {"cmdViewAuto", false},    {"cmdCalculateReport", false},
        {"cmdDataSave", true},       {"cmdViewRefresh", true},  {"cmdViewLog", true},
        {"cmdFilePrint", true},      {"cmdFilePrintFast", true}, {"cmdFilePreview", true},
        {"cmdFilePreviewEx", true},
    };
    for (window::Kind kind : kEnableKinds) {
        QELCommands r;
        EnableKindTarget w(r, kind);
        for (const QString& name : window::registeredCommands(kind))
            r.AddTarget(name, w);
        for (const auto& c : cases) {
            const QString name = QLatin1String(c.name);
            if (!r.Item(name))
                continue;
            r.Enable(name, true);
            EXPECT_EQ(r.Item(name)->Enabled, c.on) << wincmd::windowClassName(kind).toStdString() << " " << c.name;
        }
    }
}

}  // namespace
