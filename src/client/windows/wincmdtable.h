// The commands each kind of data window serves, read from the window command
// table (data/commands/window-commands.tsv, carried as the resource
// ":/commands/window-commands.tsv"), and the dispatch table that turns a
// command name into the handler a window runs for it.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>
#include <vector>

namespace qel::wincmd {

// The three kinds of data window.
enum class WindowKind { List, Sheet, MultiSheet };

// The class name scripts and error sources know a window kind by.
QString windowClassName(WindowKind kind);
// The kind of window a form of the window kind (doc::formkind) opens in;
// nullopt for a kind that opens none.
std::optional<WindowKind> windowKindOfForm(int32_t formKind);

// One command a kind of window registers as a target.
struct WindowCommandRow {
    WindowKind kind = WindowKind::List;
    QString command;
    bool enableAtStart = false;   // enabled as soon as the window exists
    int line = 0;
};

class WindowCommandTable {
public:
    // Reads a table; nullopt and a message naming the line on a bad row, an
    // unknown kind or flag, or a command listed twice for one kind.
    static std::optional<WindowCommandTable> parse(const QByteArray& data, QString* error = nullptr);
    // The table the program carries.
    static const WindowCommandTable& builtIn();

    // The commands the kind registers, in registration order.
    QStringList commands(WindowKind kind) const;
    // The commands the kind enables as soon as it exists.
    QStringList enabledAtStart(WindowKind kind) const;
    const std::vector<WindowCommandRow>& rows() const { return m_rows; }

private:
    std::vector<WindowCommandRow> m_rows;
};

// The handlers of the data windows' commands. Several names may select one
// handler ("cmdRefreshFromScript" is "cmdViewRefresh").
enum class Command {
    // navigation and refresh
    DataTop, DataPrev, DataNext, DataBottom, ViewRefresh, ViewRefreshAll, ToolsSavePosition,
    // edit and new
    DataEdit, DataNew, DataNewFromMenu, DataNewByOld,
    // save, revert and delete
    DataSave, DataSaveFast, DataSaveEx, DataRevert, DataDelete,
    // default data, currency, panes and sheets
    SaveDefaultData, DeleteDefaultData, ApplyDefaultData, ViewDocCur, ViewBaseCur, ViewRefCur, DocCurrency,
    PrevPane, NextPane, PrevSheet, NextSheet,
};

// The handler the kind of window runs for the command name, compared
// without regard to case; nullopt when the window has none for it (such a
// command is declined, and the registry offers it to its next target).
std::optional<Command> commandOf(WindowKind kind, const QString& name);
// The name a handler is known by (its first name in the dispatch table).
QString commandName(Command command);

}  // namespace qel::wincmd
