// The options dialog's Hotkeys page: the commands of the command registry by
// category, each with its key on a property grid. An administrator gives a
// command without a key of the program's own a key of his: stored as the
// database-wide option "Hotkey.<category>" / the command's stored name, and
// taken by the registry at once. A key already held by another command moves
// to the new one after the user agrees, so one key never runs two commands;
// a key of the program's own never moves.
#pragma once

#include "components/dataserver/server/connection.h"
#include "shared/commands.h"
#include "shared/propsheet.h"

#include <functional>

namespace qel {

class HotKeyPage {
public:
    // The question (prompt; Yes true) and the notice (prompt) of the page.
    using Ask = std::function<bool(const QString&)>;
    using Tell = std::function<void(const QString&)>;

    HotKeyPage(PropSheet& sheet, QELCommands& commands, bool administrator, Ask ask, Tell tell);

    // Fills the sheet from the registry (the first time the page is shown).
    void fill();
    bool filled() const { return m_filled; }
    // The change check of the sheet.
    bool accepts(const PropItem& item, const QString& value);
    // Writes the changed keys (inside the caller's transaction); then apply()
    // gives them to the registry.
    void write(ds::QELConnect& connection);
    void apply();

private:
    CommandPtr command(const QString& name) const;
    QString described(const clsCommand& command) const;

    PropSheet& m_sheet;
    QELCommands& m_commands;
    bool m_admin;
    Ask m_ask;
    Tell m_tell;
    bool m_filled = false;
};

}  // namespace qel
