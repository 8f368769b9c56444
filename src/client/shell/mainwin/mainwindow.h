// The client's main window (QELMDIMain): the menu bar built from the command
// table, the area holding the list and document windows, and the status bar
// QELStatus writes into. It carries out the program-wide window commands
// (exit, tiling, cascading, next and close window). It opens where the user
// left it, with the font the list and document windows use (windowstate.h).
// A close request asks as the close rules say; when the window goes it keeps
// its state and ends the program the deferred way: message 1046 lets the
// logon window log off.
#pragma once

#include "client/data/dataglobals.h"
#include "client/document/docinterfaces.h"
#include "client/shell/dialogs/helpboxes.h"
#include "client/shell/forms/formopen.h"
#include "client/shell/forms/formsave.h"
#include "client/shell/forms/linkform.h"
#include "client/shell/mainwin/menutable.h"
#include "client/shell/mainwin/status.h"
#include "client/shell/mainwin/toolbar.h"
#include "client/shell/mainwin/windowstate.h"
#include "shared/commands.h"
#include "shared/qelbug.h"

#include <QtWidgets/QMainWindow>

#include <functional>
#include <memory>

class QMdiArea;

namespace qel {

class QELSettings;
class FormTranslation;

// What the main window asks of the program; each may be left empty.
struct MainWindowHost {
    // The settings the window's state is kept in; null: the program's.
    QELSettings* settings = nullptr;
    // The message box (prompt, style, title); empty: QELMsgBox.
    std::function<int32_t(const QString&, int32_t, const QString&)> msgBox;
    // The screen area the window is placed in; empty: the available area
    // of the screen the stored bounds lie on, else the primary screen's.
    std::function<QRect(const QRect& stored)> screenArea;
    // The logged-on session (the password, the about and support boxes).
    DataGlobalsPtr session;
    // The change-password box; nullopt when cancelled. Empty: PasswordBox.
    std::function<std::optional<PasswordEntry>()> passwordBox;
    // Shows a modal box (about, support). Empty: exec().
    std::function<void(QDialog&)> showBox;
    // The font dialog from the given font; nullopt when cancelled.
    std::function<std::optional<QFont>(const QFont&)> fontDialog;
    // The language dialog: the language chosen, nullopt when cancelled.
    std::function<std::optional<int>()> languageDialog;
    // Brings the navigator forward; without it "cmdViewNavigator" is not
    // this window's.
    std::function<void()> showNavigator;
    // The problem report (type, number, source, text); empty: the
    // program's reporter.
    std::function<void(int32_t, int32_t, const QString&, const QString&)> problemReport;
    // Called as the window unloads, before its state is saved: the windows
    // that only hide when closed (the navigator) unload for real.
    std::function<void()> unloading;
    // Opens a form shortcut of the link bar by its id; empty: nothing opens.
    std::function<void(int32_t shortcutId)> openShortcut;
    // Makes the list and document windows; without it no form opens.
    FormWindowFactory* formWindows = nullptr;
    // The opener's rights, type names and orders; empty: the session's.
    std::optional<FormOpener::Host> formHost;
    // The window kind (1, 2, 4, 8, 32) of a data window; empty or 0: not known.
    std::function<int32_t(QWidget* window)> windowKind;
    // Saving form definitions: the tool rights and the save dialog (its
    // message box is the window's).
    formsave::Host formSave;
    // Shows the form designer's property browser; false when there is none.
    // The browser calls DesignMode(true) as it loads and DesignMode(false)
    // as it unloads.
    std::function<bool()> designer;
    // The options dialog with the window font, shown modally; true when
    // the colours changed. Empty: no options dialog (the item is greyed).
    std::function<bool(const QFont&)> optionsDialog;
    // Opens the help page (help::pageOf the active window) at a context,
    // else the second one (contexts 0: none). Empty: the help pages beside
    // the program.
    std::function<void(const QString& page, int32_t context, int32_t second)> showHelp;
    // Whether Ctrl and Shift are both held (the designer then opens over
    // unsaved changes); empty: the keyboard's state.
    std::function<bool()> ctrlShiftHeld;
};

class QELMDIMain : public QMainWindow, public IQELCommands, public IQELDoc {
    Q_OBJECT
public:
    // The design caption the server and user names follow.
    static QString designCaption() { return QStringLiteral("QEL 6.6"); }
    // The commands this window carries out, as the start-up state allows.
    static QStringList ownCommands(const MenuConditions& conditions, bool navigator);

    using Host = MainWindowHost;

    QELMDIMain(const QString& user, const QString& serverName, const MenuConditions& conditions,
               Host host = Host(), QWidget* parent = nullptr);
    ~QELMDIMain() override;

    bool Execute(const QString& command, Args& params) override;
    int32_t QueryID() override { return m_targetId; }

    // The root of the document tree: every data window's document object is
    // its layout child. "setLanguage" passes the language on to them while
    // layouts are translated; "remove", "DataChanged" and "DataRestored"
    // are the children's notices.
    bool Execute(const QString& command, Variant& param) override;
    bool ICallBack(IQELDoc* caller, const QString& type) override;
    DocObjectPtr DocOB() override { return m_doc; }
    bool ScanRelations() override;
    DocObjectPtr rootDoc() const { return m_doc; }

    // Design mode of the whole document tree (the property browser's load
    // and unload); the all-fields mode (the command).
    void DesignMode(bool mode);
    void ViewAllFieldsMode(bool mode);
    bool designFlag() const { return m_designFlag; }
    bool allFieldsFlag() const { return m_allFieldsFlag; }
    // Layout captions follow the user-interface language unless the user's
    // option QELForms/ExportOldForms is set; decided at load.
    bool layoutTranslation() const { return m_layoutTranslation; }

    // Ends the session from the program's side: the close request comes
    // "by code" and asks nothing when nothing runs.
    void unloadByCode();
    // While set (a form is being opened), close requests are refused.
    void setCloseBlocked(bool blocked) { m_closeBlocked = blocked; }

    // The font of the list and document windows; setting it gives it to
    // every open one.
    const QFont& uiFont() const { return m_state.font; }
    void setUIFont(const QFont& font);
    // Gives a stored font setting to the whole program (at start); without
    // one the program keeps the system's font.
    void applyStoredFont();
    // The bounds the window has in its normal state, kept while it is maximised.
    QRect normalBounds() const;

    // Opens a form (the navigator's choice, a link-bar shortcut): an open
    // window of the same shortcut comes forward unless openCopy. The window,
    // nullptr when none opened.
    FormWindow* ShowObject(const FormRequest& request, bool openCopy);
    // Opens a shortcut of the first database by its id (the link bar's
    // buttons when MainWindowHost::openShortcut is empty).
    FormWindow* ShowShortcut(int32_t shortcutId);
    // Opens the window of a link (a form cache's or a script's request): the
    // form resolveLinkForm chooses, the window made by `make`; the busy
    // animation plays and a close request is refused meanwhile. The window,
    // nullptr when none opened.
    using LinkWindowMaker = std::function<IQELForm*(const FormRequest&, LinkFormRequest&)>;
    IQELForm* CreateLinkForm(LinkFormRequest& link, const LinkWindowMaker& make);
    // The rights, type names and orders forms open with.
    FormOpener::Host openerHost();

    // The caption of a key text in the user's language on the session.
    QString translated(const QString& keyText) const;

    // The navigator's "send to the link bar": a button and a stored entry
    // (index 1110 with the shortcut's caption, picture key and id).
    bool AddToLinkBar(int16_t index, const QString& caption, const QString& imageKey, const QString& parameter);
    // The link bar built again from the stored entries (after the options).
    bool ReloadLinkBar();

    QMdiArea* mdiArea() const { return m_area; }
    QToolBar* toolBar() const { return m_toolBarWidget; }
    QToolBar* linkBarWidget() const { return m_linkBarWidget; }
    MainToolBar& tools() { return m_toolBar; }
    LinkBar& linkBar() { return m_linkBar; }
    MainMenus& menus() { return m_menus; }
    StatusBarView* statusView() const { return m_status.get(); }
    // The busy animation (wait messages play and stop it): stopped 500 ms
    // after the last stop unless played again; AVIClose ends it at once.
    void AVIPlay();
    void AVIStop();
    void AVIClose();
    BusyAnimation* busyAnimation() const { return m_busy; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Activation and deactivation go into the action log.
    bool event(QEvent* event) override;

private:
    QELSettings& settings() const;
    LinkBar::Store linkBarStore() const;
    QToolBar* makeBar(const QString& name);
    int32_t message(const QString& prompt, int32_t style, const QString& title = QString());
    void restoreState();
    void applyLook();
    // "cmdViewAsDoc": the active data window's "ShowAsDocument" with the
    // focused window's handle; false without an active data window.
    bool viewAsDocument();
    // Form_QueryUnload: true when the window may close.
    bool queryUnload(CloseMode mode);
    // Form_Unload: keeps the state and asks the logon window to log off.
    void unload();
    // The commands of the session and the help menu.
    void changePassword();
    void chooseFont();
    void changeLanguage();
    void followLanguage();
    void showAbout();
    void showSupport();
    void showBox(QDialog& box);
    void showOptions();
    // "cmdHelpHelp": false without an active window.
    bool showHelp();
    // The clipboard commands work on the widget with the keyboard focus.
    void editCommand(const QString& command);
    AboutFacts aboutFacts() const;
    // The active data window; nullptr when the active window is none or
    // not a data window (the navigator).
    IQELDoc* activeDataWindow() const;
    formsave::SaveSource saveSource() const;
    // Tools > Translate over the active window, made at first use.
    FormTranslation& translation();
    formsave::Host saveHost();
    void toggleAllFields();
    void startDesigner();
    void setLayoutLanguage(IQELDoc* document, int language);
    // Side by side (columns) or one above the other (rows).
    void tile(bool sideBySide);
    void cascade();
    // Minimised windows in a row along the bottom edge.
    void arrangeIcons();
    void fillWindowList();

    Host m_host;
    QELBug m_bug;
    MainWindowState m_state;
    int32_t m_targetId = 0;
    QMdiArea* m_area = nullptr;
    MainMenus m_menus;
    QToolBar* m_toolBarWidget = nullptr;
    QToolBar* m_linkBarWidget = nullptr;
    MainToolBar m_toolBar;
    LinkBar m_linkBar;
    std::unique_ptr<FormOpener> m_opener;
    std::unique_ptr<QStatusBarView> m_status;
    BusyAnimation* m_busy = nullptr;
    QList<QAction*> m_windowItems;
    bool m_closed = false;
    bool m_byCode = false;
    bool m_sessionEnding = false;
    bool m_closeBlocked = false;
    DocObjectPtr m_doc;
    bool m_designFlag = false;
    bool m_allFieldsFlag = false;
    bool m_layoutTranslation = true;
    std::unique_ptr<FormTranslation> m_translation;
};

// The dynamic menu items of the program's main window, for the functions
// menus and the script manager; without a main window (a batch run) nothing
// is loaded and every call answers 0 or false. A server id above 0 takes the
// caption from the session's translation of the key text.
namespace sdmenu {
int16_t Load(const QString& keyText, int16_t serverId, QString& caption, int16_t shift, int16_t keyCode, bool script,
             const QString& category = QString(), const QString& displayCategory = QString());
bool Show(int16_t index, bool state);
bool Enable(int16_t index, bool state);
bool Unload(int16_t index);
}  // namespace sdmenu

}  // namespace qel
