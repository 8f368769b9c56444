// QELNavig: the navigator's window, a child window of the main window that
// holds the navigator control. It remembers its place (in pixels, fitted to
// the area it lives in when read back) and whether it was shown, hides
// instead of closing when the user closes it, carries out
// "cmdNavigatorToFront", "cmdFileImport" and "cmdFileExport" while it is the
// active window, and switches the navigator's commands as it becomes active
// or inactive. Ctrl+F4 hides it, Ctrl+F6 goes to the next window; other
// keys go to the hot-key table.
#pragma once

#include "client/navigator/navigator.h"

#include <QtWidgets/QWidget>

namespace qel {
class QELLogon;
}

namespace qel::nav {

// The host the program gives the navigator: a form is opened the way the
// program opens what the navigator chose: the form object becomes the logon
// window's object to show and message 1048 (1049 for a further instance)
// goes to it, so the main window opens it after the navigator's event has
// ended. The link bar is the main window's (linkBar, when it sets one).
// The shortcut property dialog of the program (it lives above the
// navigator): server, folder, shortcut (the model of a new one), new,
// read-only; true when it saved.
using ShortcutEditor = std::function<bool(int16_t serverId, int32_t folderId, int32_t shortcutId, bool isNew, bool locked)>;
ShortcutEditor& shortcutEditor();

class LogonHubHost : public NavigatorHost {
public:
    explicit LogonHubHost(QELLogon& logon) : m_logon(logon) {}
    void openForm(const FormObjectPtr& what, bool furtherInstance) override;
    void addToLinkBar(const QString& caption, const QString& imageKey, const QString& parameter) override;
    // The shortcut property dialog the program installs (shortcutEditor()); false without one.
    bool editShortcut(int16_t serverId, int32_t folderId, int32_t shortcutId, bool isNew, bool locked) override;
    // Import and export go through the program's plug-in manager: offered
    // while a plug-in serves the shortcuts.
    bool offersImportExport() const override;
    bool importShortcuts(const ConnectionPtr& connection, const ds::ParamsPtr& params) override;
    void exportRow(const ConnectionPtr& connection, const QString& objectType, int32_t id) override;

    std::function<void(const QString& caption, const QString& imageKey, const QString& parameter)> linkBar;

private:
    QELLogon& m_logon;
};

class QELNavig : public QWidget, public IQELCommands {
    Q_OBJECT
public:
    // The window's first place in an area: 40% of its width, 70% of its
    // height (room for the folders and forms without cutting their names),
    // a tenth of the free space from the top-left corner.
    static QRect defaultPlace(const QRect& area);
    // A stored place fitted into the area: no larger than it, no smaller
    // than a quarter of the default size, moved inside it.
    static QRect fitPlace(QRect place, const QRect& area);

    explicit QELNavig(NavigatorHost& host, QWidget* parent = nullptr);
    ~QELNavig() override;

    // Builds the navigator; shows the window when the setting ShowNav is 1.
    void Init();
    // Caption and navigator in the current language.
    void ChangeTreeLanguage();
    // The window became the active one (true) or stopped being it.
    void setActive(bool active);
    bool isActiveForm() const { return m_active; }
    // The program ends: the next close unloads for real (settings stored,
    // navigator cleaned up) instead of hiding.
    void setUnloadEnabled(bool on) { m_unloadEnabled = on; }
    // Stores the place, ShowNav and NavMax.
    void storePlace();

    bool Execute(const QString& command, Args& params) override;
    int32_t QueryID() override { return m_targetId; }
    // Import and export only while the host offers them.
    bool Handles(const QString& command) override;

    QELNavigator* navigator() const { return m_nav; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The widget whose place is stored: the sub-window frame in an MDI area.
    QWidget* frame();
    QRect area();
    void restorePlace();

    QELBug m_bug;
    QELNavigator* m_nav = nullptr;
    int32_t m_targetId = 0;
    bool m_unloadEnabled = false;
    bool m_active = false;
    bool m_unloaded = false;
    // The first place given without a stored one: while the window stays
    // there, it follows the area's size (the main window is maximised or
    // resized after the navigator was placed); null once it moved.
    QRect m_firstPlace;
};

}  // namespace qel::nav
