// The client's built-in commands and its menu bar, read from the command
// table (data/commands/client-commands.tsv, carried as the resource
// ":/commands/client-commands.tsv"). Each row registers a named command in
// QELCommands with its menu number, caption text id, default key and group;
// rows with a menu item also get a QAction in their group's menu, bound to the
// command so that the registry's enabling, checking and showing reach it. A
// click runs the command through QELCommands::UserExecute.
#pragma once

#include "shared/commandaction.h"
#include "shared/qelbug.h"

#include <QtCore/QByteArray>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtWidgets/QMenu>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QMenuBar;

namespace qel {

struct MenuTableRow {
    enum class Kind { Group, Item, Separator, Command, Submenu, SubmenuEnd };
    Kind kind = Kind::Item;
    QString group;            // Group, Submenu: the menu's control name ("FileGroup")
    bool hidden = false;      // Group: the menu stays hidden until filled later
    int16_t index = 0;        // menu number, the command's idCmd
    QString command;
    int16_t textId = 0;       // caption text id (0: no text)
    int16_t keyCode = 0;
    int16_t shift = 0;
    bool enabled = false;
    QStringList flags;        // conditions and "nokeyhook"
    int line = 0;             // line in the table, for error texts
};

// The start-up state the conditional rows depend on.
struct MenuConditions {
    bool noAutoEdit = false;    // the user edits only after "Modify"
    bool designRight = false;   // the user's privileges include screen design
    bool translator = false;    // the translator could be made at logon
    bool testScripts = false;   // switch t holds the letter s
    bool helpFile = false;      // the help file lies beside the program
    bool administrator = false; // the user is one of the database's administrators

    // The state after the logon: the user's NoAutoEdit setting and tool
    // rights as the session read them, whether the logon found the user an
    // administrator, the -t s switch, the help pages
    // beside the program; the translator with the design right.
    static MenuConditions afterLogon();
};

class MenuTable {
public:
    // Reads a table; nullopt and a message naming the line on a bad row, a
    // number used twice or an unknown flag.
    static std::optional<std::vector<MenuTableRow>> parse(const QByteArray& data, QString* error = nullptr);
    // The table the program carries.
    static const std::vector<MenuTableRow>& builtIn();

    // Flags a row may carry.
    static const QStringList& knownFlags();
};

// The menus of one main window built from a table.
class MainMenus {
public:
    MainMenus();
    ~MainMenus();
    MainMenus(const MainMenus&) = delete;
    MainMenus& operator=(const MainMenus&) = delete;

    // Registers every command of the table and fills the menu bar with its
    // groups, as the conditions decide.
    void build(QMenuBar& bar, const std::vector<MenuTableRow>& rows, const MenuConditions& conditions);
    // Gives every menu and item the texts of the current language and the
    // keys in force; the function items of the Document menu take the
    // caption `translate` gives their key text (the function's name), where
    // it gives one.
    void recaption(const std::function<QString(const QString& keyText)>& translate = {});
    // Unbinds the items from their commands.
    void clear();

    // Dynamic items: the functions of the active window in the Document menu
    // (from 403) and the stored scripts in the Programs menu (from 5001),
    // each with a command named keyText + "_" + index. A key text "-" loads a
    // separator; a caption starting with "--" is never shown (its command and
    // key still work). Items are loaded hidden and disabled; the caption
    // comes back with the key text. 0 when nothing was loaded.
    static constexpr int16_t FirstFunctionItem = 403;
    static constexpr int16_t FirstScriptItem = 5001;
    int16_t loadDynamic(const QString& keyText, QString& caption, int16_t shift, int16_t keyCode, bool script,
                        const QString& category = QString(), const QString& displayCategory = QString());
    bool showDynamic(int16_t index, bool state);
    bool enableDynamic(int16_t index, bool state);
    bool unloadDynamic(int16_t index);
    QAction* dynamicItem(int16_t index) const;

    QMenu* menu(const QString& group) const;
    // The item of a command, nullptr when it has none.
    QAction* item(const QString& command) const;
    // The commands registered without a menu item, in table order.
    const QStringList& menuLess() const { return m_menuLess; }

    // The group category and its display name ("Menu.FileGroup", "Menu.File").
    static QString category(const QString& group);
    static QString displayCategory(int16_t groupTextId);

private:
    struct Group {
        QString name;
        int16_t textId = 0;
        QPointer<QMenu> menu;
    };
    struct Item {
        QString command;
        std::unique_ptr<CommandAction> binding;
    };
    static bool rowApplies(const MenuTableRow& row, const MenuConditions& conditions);

    struct Dynamic {
        int16_t index = 0;
        QString command;          // empty for a separator
        QPointer<QAction> action;
        bool neverShown = false;  // the caption starts with "--"
        std::unique_ptr<CommandAction> binding;
    };
    Dynamic* dynamic(int16_t index);
    void clickItem(const QString& command);

    QELBug m_bug;
    std::vector<Group> m_groups;
    std::vector<Group> m_submenus;   // within a group: its items until "endsub"
    std::vector<Item> m_items;
    std::vector<Dynamic> m_dynamic;
    QStringList m_menuLess;
};

}  // namespace qel
