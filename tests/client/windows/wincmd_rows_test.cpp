// The commands of a document's rows over a fake window: the row filter
// commands follow the sheet's row-filter status (switch an applied filter
// off, set one only from the rows browser) and leave the flags and the
// commands' checked and enabled state to match; the rows commands refuse
// while the data is unstable and on another sheet than the first.
#include "client/document/docconst.h"
#include "client/windows/commands/row_filter.h"
#include "client/windows/wincmd_fixture.h"
#include "support/qstring_print.h"

using namespace qel;
using namespace qel::wincmd;
using namespace wincmdtest;

namespace {

class RowsCommands : public WinCmdTest {};

// A sheet whose rows browser keeps a row filter as the real sheet does and
// tells its status the same way ("A"/"X" first, then "E").
class RowsSheet : public CmdSheet {
public:
    enum class Filter { None, Plain, Excluding };
    bool Execute(const QString& command, Variant& param) override
    {
        if (command == QLatin1String("getRowFilterStatus")) {
            QString status = filter == Filter::Plain ? QStringLiteral("A")
                             : filter == Filter::Excluding ? QStringLiteral("X") : QString();
            if (rowsActive)
                status += QLatin1Char('E');
            param = Variant(status);
            return true;
        }
        log << command;
        if (command == QLatin1String("setRowFilter"))
            filter = Filter::Plain;
        else if (command == QLatin1String("setExRowFilter"))
            filter = Filter::Excluding;
        else if (command == QLatin1String("clearRowFilter"))
            filter = Filter::None;
        return true;
    }
    Filter filter = Filter::None;
    bool rowsActive = false;
};

// A window of the kind whose first sheet is a RowsSheet.
void withRowsSheet(CmdWindow& w, RowsSheet*& sheet)
{
    auto rows = std::make_unique<RowsSheet>();
    sheet = rows.get();
    rows->doc->cmdControl = Variant(true);   // the document object enables commands
    if (w.kind() == WindowKind::Sheet) {
        rows->doc = w.m_doc;
        rows->doc->cmdControl = Variant(true);
        w.sheets[0] = std::move(rows);
    } else {
        w.sheets.clear();
        w.sheets.push_back(std::move(rows));
        w.sheets.push_back(std::make_unique<CmdSheet>());
    }
}

TEST_F(RowsCommands, RowFilterCommandsFollowTheStatusAndSetTheFlags)
{
    using F = RowsSheet::Filter;
    struct Case {
        F filter;               // the row filter applied before
        bool rowsActive;        // the rows browser is the active part
        const char* command;
        const char* status;     // as the sheet tells it before
        const char* sent;       // what the command sends ("" nothing)
        bool active, enabled, exActive, exEnabled;   // the flags afterwards
    };
    const Case cases[] = {
        {F::None, false, "cmdRowFilterBySel", "", "", false, false, false, false},
        {F::None, false, "cmdExRowFilterBySel", "", "", false, false, false, false},
        {F::None, true, "cmdRowFilterBySel", "E", "setRowFilter", true, true, false, false},
        {F::None, true, "cmdExRowFilterBySel", "E", "setExRowFilter", false, false, true, true},
        {F::Plain, false, "cmdRowFilterBySel", "A", "clearRowFilter", false, false, false, false},
        {F::Plain, true, "cmdExRowFilterBySel", "AE", "clearRowFilter", false, true, false, true},
        {F::Excluding, false, "cmdExRowFilterBySel", "X", "clearRowFilter", false, false, false, false},
        {F::Excluding, true, "cmdRowFilterBySel", "XE", "clearRowFilter", false, true, false, true},
    };
    for (WindowKind kind : {WindowKind::Sheet, WindowKind::MultiSheet}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(windowClassName(kind).toStdString() + " " + c.command + " status \"" + c.status + "\"");
            CmdWindow w(kind);
            RowsSheet* sheet = nullptr;
            withRowsSheet(w, sheet);
            sheet->filter = c.filter;
            sheet->rowsActive = c.rowsActive;
            EXPECT_EQ(rowFilterStep(QLatin1String(c.status), QLatin1String(c.command) == "cmdExRowFilterBySel"),
                      QLatin1String(c.sent));
            registry->checked.clear();
            registry->enabled.clear();
            EXPECT_TRUE(run(w, QLatin1String(c.command)));
            EXPECT_EQ(sheet->log, *c.sent ? QStringList{QLatin1String(c.sent)} : QStringList());
            // The flags are the sheet's document object's (the first sheet's).
            const DocObjectPtr d = sheet->doc;
            EXPECT_EQ(d->isRowFilterActive, c.active);
            EXPECT_EQ(d->isRowFilterEnabled, c.enabled);
            EXPECT_EQ(d->isExRowFilterActive, c.exActive);
            EXPECT_EQ(d->isExRowFilterEnabled, c.exEnabled);
            // The menu and the toolbar show them.
            EXPECT_EQ(registry->checked[QStringLiteral("cmdRowFilterBySel")], c.active || c.exActive);
            EXPECT_EQ(registry->enabled[QStringLiteral("cmdExRowFilterBySel")], c.exEnabled);
        }
    }
}

TEST_F(RowsCommands, GivenTwiceInTheRowsTheFilterGoesOnAndOff)
{
    CmdWindow w(WindowKind::Sheet);
    RowsSheet* sheet = nullptr;
    withRowsSheet(w, sheet);
    sheet->rowsActive = true;
    EXPECT_TRUE(run(w, QStringLiteral("cmdRowFilterBySel")));
    EXPECT_TRUE(w.m_doc->isRowFilterActive);
    EXPECT_TRUE(run(w, QStringLiteral("cmdRowFilterBySel")));
    EXPECT_EQ(sheet->filter, RowsSheet::Filter::None);
    EXPECT_FALSE(w.m_doc->isRowFilterActive);
    EXPECT_TRUE(w.m_doc->isRowFilterEnabled);
    EXPECT_EQ(sheet->log, (QStringList{QStringLiteral("setRowFilter"), QStringLiteral("clearRowFilter")}));
}

TEST_F(RowsCommands, RefusedWhileUnstableAndOnAnotherSheet)
{
    const char* const commands[] = {"cmdRowFilterBySel", "cmdExRowFilterBySel", "cmdEditFindLocal",
                                    "cmdEditFindNextLocal"};
    for (WindowKind kind : {WindowKind::Sheet, WindowKind::MultiSheet}) {
        for (const char* command : commands) {
            SCOPED_TRACE(windowClassName(kind).toStdString() + " " + command);
            CmdWindow w(kind);
            RowsSheet* sheet = nullptr;
            withRowsSheet(w, sheet);
            sheet->rowsActive = true;
            w.m_doc->setLockState(doc::lock::Unstable, true);
            EXPECT_FALSE(run(w, QLatin1String(command)));
            w.m_doc->setLockState(doc::lock::Unstable, false);
            if (kind == WindowKind::MultiSheet && QByteArray(command).contains("RowFilter")) {
                w.current = 2;
                EXPECT_FALSE(run(w, QLatin1String(command)));
                EXPECT_TRUE(w.sheets[1]->log.isEmpty());
            }
            EXPECT_TRUE(sheet->log.isEmpty());
            EXPECT_FALSE(sheet->doc->isRowFilterActive);
        }
    }
}

TEST_F(RowsCommands, TheListWindowHasNoRowsCommands)
{
    for (const char* command : {"cmdRowFilterBySel", "cmdExRowFilterBySel", "cmdEditFindLocal", "cmdEditFindNextLocal"})
        EXPECT_FALSE(commandOf(WindowKind::List, QLatin1String(command))) << command;
}

}  // namespace
