// The options dialog's Favourites page: the buttons of the user's link bar,
// one row each with the command it runs and its caption, which the user
// changes; Move up, Move down, Add... and Delete change the list. Nothing is
// stored before OK, and only a list that was read whole is ever stored: when
// the stored list cannot be read, the page shows nothing and changes nothing.
#pragma once

#include "client/shell/mainwin/toolbar.h"
#include "shared/commands.h"
#include "shared/propsheet.h"

#include <functional>
#include <optional>
#include <vector>

namespace qel {

class FavouritesPage {
public:
    // Chooses a command among the texts offered (the first in order chosen
    // first); nullopt when cancelled.
    using Choose = std::function<std::optional<QString>(const QStringList& texts, const QString& first)>;

    FavouritesPage(PropSheet& sheet, QELCommands& commands, LinkBar::Store store, Choose choose);

    // Reads the stored list and fills the sheet (the first time the page is
    // shown); false when the list cannot be read.
    bool fill();
    bool filled() const { return m_filled; }
    bool readable() const { return m_links.has_value(); }
    // The change check of the sheet: a new caption that is not blank.
    bool accepts(const PropItem& item, const QString& value);

    void moveUp() { move(-1); }
    void moveDown() { move(1); }
    void add();
    void remove();

    bool changed() const { return m_changed; }
    // Stores the list when it changed; false when it could not be stored.
    bool save();
    const std::vector<LinkBarEntry>& entries() const;

    // "Category - Caption (key)" of a command.
    static QString commandText(const clsCommand& command);

private:
    QString describe(const LinkBarEntry& entry) const;
    // The command an entry runs; none for a form shortcut or an unknown number.
    CommandPtr commandOf(const LinkBarEntry& entry) const;
    int selectedRow() const;
    void move(int step);
    void select(int row);

    PropSheet& m_sheet;
    QELCommands& m_commands;
    LinkBar::Store m_store;
    Choose m_choose;
    std::optional<std::vector<LinkBarEntry>> m_links;
    bool m_filled = false;
    bool m_changed = false;
};

}  // namespace qel
