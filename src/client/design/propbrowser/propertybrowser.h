// PropertyBrowserWindow: the form designer's one tool window. It shows the
// layout items of the object bound to PropHandler (a grid, a header, a rows
// browser, a multi-sheet window's pages, a list window) and their properties,
// one tab per property group the object answers, and changes them through
// the object's ILayoutProps: a toolbar (new, delete, the four moves) with the
// item list, the tab strip, and the property sheet whose rows the property
// table gives (proptable.h), edited in place by the field editor (texts,
// lists, yes/no, scripts with "..." opening the script editor, field paths
// from the tree combo, link information in the link editor).
//
// Loading it turns design mode on (Host::designMode) and activates the
// handler; closing it turns both off. Its place is kept in the settings
// "PBTop", "PBLeft", "PBWidth", "PBHeight" (twips).
#pragma once

#include "client/design/propbrowser/fieldeditor.h"
#include "client/design/propbrowser/proptable.h"
#include "client/document/prophandler.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <functional>

class QAction;
class QComboBox;
class QTabBar;
class QToolBar;

namespace qel {
class PropSheet;
struct PropItem;
}

namespace qel::ds {
class QELConnect;
}

namespace qel::design {

class LinkInfoDialog;

class PropertyBrowserWindow : public QWidget {
    Q_OBJECT
public:
    struct Host {
        // Design mode of the main window (on as the browser loads, off as it unloads).
        std::function<void(bool)> designMode;
        // A Yes/No question (No the default); true for Yes. Empty: the program's box.
        std::function<bool(const QString&)> ask;
        // A field's name in the user's language, and back (server id given).
        std::function<QString(const QString& name, int16_t serverId)> caption;
        // The fields of a linked type (a cache without rows); null when it cannot be read.
        std::function<ds::CachePtr(const SDObjectPtr& master, const QString& type)> levelOf;
        // The connection of a server (the link editor reads forms and shortcuts through it).
        std::function<std::shared_ptr<ds::QELConnect>(int16_t serverId)> connection;
        // Shows the link editor modally; empty: exec().
        std::function<void(LinkInfoDialog&)> runLinkDialog;
    };

    // Toolbar buttons by their names ("tbNew", "tbDelete", "tbMoveUp", ...).
    enum class Button { New, Delete, MoveUp, MoveDown, MoveLeft, MoveRight };

    explicit PropertyBrowserWindow(Host host = Host(), QWidget* parent = nullptr);
    ~PropertyBrowserWindow() override;

    // --- what the handler calls ---
    // Rebuilds the tabs for the groups of pbType and selects pbSelect (0: the
    // first tab); pbSelect receives the group chosen.
    void Init(int16_t pbType, int32_t& pbSelect);
    void ReadSheets();
    void ChangeValue(int32_t pbGroup, const QString& propName, const Variant& value);
    bool DisableEdit() const { return m_disableEdit; }
    void setDisableEdit(bool on);

    // Loads: place from the settings, design mode on, handler active.
    void load();

    // --- the parts, for the user's clicks and for tests ---
    int32_t curGroup() const { return m_curGroup; }
    // The tabs' groups in their order.
    std::vector<int32_t> tabGroups() const;
    void selectGroup(int32_t group);
    QComboBox* itemList() const { return m_items; }
    QTabBar* tabs() const { return m_tabs; }
    PropSheet* sheet() const { return m_sheet; }
    QAction* button(Button b) const;
    void press(Button b);
    // The item of the list at index chosen as a user does.
    void chooseItem(int index);
    // The shown text of a property's row; "" when the group has no such row.
    QString valueText(const QString& key) const;
    // The user's edit of a row as the sheet takes it (the text as shown).
    bool editValue(const QString& key, const QString& text);
    // The editor open over a value (none: nullptr); it opens as a click does.
    FieldEditor* openEditor() const { return m_openEditor; }
    FieldEditor* startEdit(const QString& key);
    // The link editor over the selected item's "LinkInfo" (a click or Enter
    // on its row); true when a changed link was written.
    bool editLink();

    // The browser window of the program (made on first use, over the main
    // window) and its host; existing() does not make it.
    static PropertyBrowserWindow* program();
    static PropertyBrowserWindow* existing();
    // Shows the program's browser (loading it when it is not shown).
    static bool openProgram();
    static void setProgramHost(Host host);

protected:
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    ILayoutProps* bound() const;
    void tabChanged(int32_t group);
    void initRows(int32_t group);
    void fillCombo(int32_t group);
    void toolBarInit(int32_t group);
    void readValues();
    void itemChosen(int index);
    void enableMoves(int index);
    bool afterEdit(const PropEntry& entry, const QString& text);
    QWidget* makeEditor(QWidget* parent, const PropItem& item);
    const PropEntry* entryOf(const QString& key) const;
    void renameSelected();
    bool ask(const QString& question) const;
    void unload();
    void loadPicker(FieldEditor& editor, int32_t itemType);
    QString typeAtPath(const QString& path) const;
    bool eventFilter(QObject* watched, QEvent* event) override;

    Host m_host;
    QToolBar* m_toolBar;
    QComboBox* m_items;
    QTabBar* m_tabs;
    PropSheet* m_sheet;
    std::vector<QAction*> m_buttons;
    std::vector<PropEntry> m_rows;
    int32_t m_curGroup = 0;
    bool m_disableEdit = false;
    bool m_comboLive = true;
    bool m_comboRefilled = false;
    bool m_filling = false;
    bool m_loaded = false;
    int32_t m_layoutId = 0;
    SDObjectPtr m_masterSDO;
    QPointer<FieldEditor> m_openEditor;
};

// The adapter PropHandler calls (PropertyBrowser) over the window: the one
// given, else the program's while it exists.
class BrowserLink : public PropertyBrowser {
public:
    explicit BrowserLink(PropertyBrowserWindow* window = nullptr) : m_window(window) {}
    void Init(int16_t pbType, int32_t& pbSelect) override;
    void ChangeValue(int32_t pbGroup, const QString& propName, const Variant& value, int32_t loid) override;
    void ReadSheets() override;

private:
    PropertyBrowserWindow* window() const;
    QPointer<PropertyBrowserWindow> m_window;
};

// Installs the browser: PropHandler's browser and the main window's
// designer (shows the browser; read-only for a form the user may not change).
void installPropertyBrowser();

}  // namespace qel::design
