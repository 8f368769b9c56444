// The multi-sheet document window (form kind 4): a tab strip with one
// document sheet per tab. The tabs come from the layout's sheet infos (aSI);
// a sheet is made when its tab is first chosen, through the sheet loader
// (setSheetLoader; the default makes the sheet from the sheet factory and
// binds it to the window's data).
#pragma once

#include "client/sheet/docsheetapi.h"
#include "client/windows/datawindow.h"
#include "client/windows/multisheetprops.h"

#include <QtCore/QPointer>

#include <functional>
#include <vector>

class QTabBar;

namespace qel::layout {
class SheetInfo;
}

namespace qel {

class MultiSheetWindow;

// Makes and binds the sheet of a tab (1..n) of a multi-sheet window; true
// when the sheet is there.
using MultiSheetLoader = std::function<bool(MultiSheetWindow& window, int index)>;

class MultiSheetWindow : public DataWindow, private window::KindHooks {
    Q_OBJECT
public:
    explicit MultiSheetWindow(QWidget* parent = nullptr);
    ~MultiSheetWindow() override;

    IQELDoc* hostedDoc() const override;
    DocSheetApi* sheet() const override;
    int currentSheetIndex() const override { return curSheet; }
    DocObjectPtr commandsDoc() const override;

    bool Init(const SDObjectPtr& data, const Variant& bookmark) override;
    bool Refresh(const SDObjectPtr& data, const Variant& bookmark, const Variant& param) override;

    // --- the tabs and their sheets -------------------------------------------------------------
    int curSheet = 0;                 // the current tab's sheet (1..n), 0 while none is loaded
    Variant aSI;                      // the tabs' sheet infos; element i belongs to tab i + 1
    SDObjectPtr sheetDataOB;          // the data the sheets are bound to
    QTabBar* tabs() const { return m_tabs; }
    int tabCount() const;
    // The sheet of a tab (1..n); nullptr while it is not loaded.
    DocSheetApi* sheetAt(int index) const;
    // The first sheet's preferences, whichever sheet is current.
    void updateLayoutPrefs() override;
    void setSheetAt(int index, DocSheetApi* sheet);
    // Chooses a tab (1..n): loads its sheet on first use and shows it.
    bool selectSheet(int index);
    // The run-time features applied to the layout of a loaded sheet (1..n):
    // sheet 1 by the window's form, another by its own form's; input filters
    // and memo styles always by the window's.
    void SetRTFeatures(int index);
    // The tabs whose expressions begin with the current tab's (or it with theirs).
    std::vector<int> dependentTabs() const;

    // The sheet info of a sheet (1..n); null when there is none.
    std::shared_ptr<layout::SheetInfo> sheetInfo(int index) const;
    // The position of the tab that shows a sheet (1..n); -1 when none does.
    int tabOf(int index) const;
    // The sheet a tab shows: its data, else (a tab made without) its position + 1.
    int sheetOfTab(int position) const;
    // The designer's work on the tabs: a sheet cleaned up and unloaded (its
    // tab stays), a sheet info added at the end (its number), a tab removed,
    // a tab moved to another place (it keeps its sheet).
    void unloadSheet(int index);
    int appendSheetInfo(const std::shared_ptr<layout::SheetInfo>& info);
    void removeTab(int position);
    void moveTab(int from, int to);

    // The form designer's page group (4), the tabs, is multisheetprops.h's;
    // the server id is the window's document's.
    int16_t GetServerID() override;

    // The sheet loader of every multi-sheet window; nothing: the default.
    static void setSheetLoader(MultiSheetLoader loader);
    static bool defaultSheetLoader(MultiSheetWindow& window, int index);

protected:
    void initializeKind(const Variant& param) override;
    ObjectPtr defaultLayout(SDObject& record) override;
    bool layoutHost() override;
    void postToHost(int msgId) override;
    void handleMessage(int msgId) override;
    bool callBack(const QString& notice) override;
    void activateHost() override;
    void deactivateHost() override;
    bool mayCloseWithEscape() override;
    void hideAsLink() override;
    void showData(ShowRequest& request) override;
    void releaseHost() override;
    void relabel(const Variant& language) override;
    void giveSheetsBack() override;
    void beforeCommand() override;
    void fontChanged(const QFont& font) override;
    ILayoutProps& layoutDesigner() override { return m_props; }

private:
    void sheetEvent(int index, int msgId);

    QTabBar* m_tabs = nullptr;
    std::vector<QPointer<DocSheetApi>> m_sheets;   // index 0 unused
    MultiSheetProps m_props{*this};
    bool m_selecting = false;
    Variant m_language;   // the language the window was last shown in; a sheet made later takes it
};

}  // namespace qel
