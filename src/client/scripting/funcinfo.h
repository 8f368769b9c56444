// The description of one entry of a functions menu (QELFInfo) and the items
// of the Programs menu that stored scripts and macros get.
#pragma once

#include <QtCore/QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace qel::scripting {

// One entry of a functions menu: a server function, a report, a script
// function of a stored script or macro, or a command hook. Plain data; only
// the mode code sets flags.
class FunctionInfo {
public:
    QString FuncName;        // server function, script procedure, "QELMacro_<id>", "Print_<report code>"
    QString Caption;
    bool isGDoc = false;         // works on the record's generic document
    bool canNotify = false;      // reports progress
    bool isReport = false;
    bool isScriptFunc = false;   // runs in the owner's scripts instead of the server
    bool forceEdit = false;      // governed by the window's edit-enable state
    bool useFilter = false;      // asks the owner for a filter first
    bool ModifyCurrent = false;  // changes the current record: off while locked
    bool isExtScript = false;    // a stored script or macro of the database
    QString ExtScriptName;       // its key in a document's script context
    int16_t CmdID = 0;           // the menu item's command number
    bool dontUnload = false;     // the functions menu keeps the shared item
    bool isCmdHook = false;
    QString HookFuncName;
    bool HookAfterQEL = false;
    bool notAllowed = false;     // the user's rights forbid it
    bool isDocument = false;     // offered in document windows
    bool isBrowser = false;      // offered in list windows
    bool isMacroFunc = false;
    bool AlwaysEnabled = false;
    bool EditOnly = false;
    bool needShowHide = false;
    bool retVal = false;         // result of the entry's last script run

    // "FE" forceEdit, "MD" ModifyCurrent, "AE" AlwaysEnabled, "EO" EditOnly
    // (without regard to case): a non-empty code sets its flag and clears the
    // other three; an empty code leaves them.
    void setMode(const QString& code);
    const QString& mode() const { return m_mode; }

private:
    QString m_mode;
};
using FunctionInfoPtr = std::shared_ptr<FunctionInfo>;

// A menu text "Caption,Ctrl+Shift+F5": the caption before the first comma,
// then "Shift", "Ctrl", "Alt" joined by "+" before the key, which is one
// letter or digit or "F" and a number (1..24).
struct MenuCaption {
    QString caption;
    int16_t shift = 0;
    int16_t keyCode = 0;
};
// False when the key part is not of that form.
bool parseMenuCaption(const QString& text, MenuCaption& result);

// The dynamic menu items of the main window: the functions of the active
// window in the Document menu (numbers from 403) and the stored scripts in
// the Programs menu (from 5001). Each item is a command of the program's
// registry named "<key text>_<number>"; a key text "-" is a separator
// (no command). Items are loaded hidden and disabled. The shell puts the main
// window's menus behind it (setDynamicMenu); the default (RegistryMenu) only
// registers the commands, so scripts and tests work without a main window.
class DynamicMenu {
public:
    static constexpr int16_t FirstFunctionItem = 403;
    static constexpr int16_t FirstScriptItem = 5001;
    virtual ~DynamicMenu();
    // Loads an item: its number (0 when none), the caption handed back as
    // shown (with Chr(8) and the key text when the command has a key). A
    // server id above 0 takes the caption from the session's translation of
    // the key text. script: the Programs menu, else the Document menu.
    virtual int16_t load(const QString& keyText, int16_t serverId, QString& caption, int16_t shift, int16_t keyCode,
                         bool script, const QString& category, const QString& displayCategory) = 0;
    virtual bool show(int16_t item, bool state) = 0;
    virtual bool enable(int16_t item, bool state) = 0;
    virtual bool unload(int16_t item) = 0;
};

// Items as commands of the registry only: numbers one above the highest in
// use in their range (separators count), captions stored, created hidden and
// disabled.
class RegistryMenu : public DynamicMenu {
public:
    int16_t load(const QString& keyText, int16_t serverId, QString& caption, int16_t shift, int16_t keyCode, bool script,
                 const QString& category, const QString& displayCategory) override;
    bool show(int16_t item, bool state) override;
    bool enable(int16_t item, bool state) override;
    bool unload(int16_t item) override;

private:
    std::vector<int16_t> m_separators;
};
// The program's menu (never null; the default until one is set).
DynamicMenu& dynamicMenu();
// Sets the program's menu; null puts the default back.
void setDynamicMenu(std::shared_ptr<DynamicMenu> menu);
// The command of an item ("" when none or a separator).
QString menuCommandOf(int16_t item);

// The Programs-menu items of stored scripts and macros, through dynamicMenu().
namespace programsmenu {
constexpr int16_t FirstItem = DynamicMenu::FirstScriptItem;
// Loads the item; answers its number, and hands back the caption followed
// by Chr(8) and the key text when the command has a key.
int16_t load(const QString& keyText, QString& caption, int16_t shift, int16_t keyCode);
void show(int16_t item, bool state);
void enable(int16_t item, bool state);
// The command of an item ("" when none).
QString commandOf(int16_t item);
}  // namespace programsmenu

}  // namespace qel::scripting
