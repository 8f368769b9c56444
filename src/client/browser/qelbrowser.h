// QELBrowser: the rows browser of a document sheet. It shows the document's
// row sheets (one per table linked to the head record: article rows, payment
// rows, ...), each in its own QELGrid, as tabs of a tab strip or as one or two
// grids in a splitter; keeps one data object per sheet (a client record cache
// over the linked rows, which collects the edits until the document is saved);
// writes them in the document sheet's save transaction; copies the rows when
// a new document is made from an old one; answers the sheet's named
// sub-commands and the form designer's row-sheet properties.
//
// The sheet layout objects (BrowInfo) live in the document sheet's DSInfo
// (BrowArray); sheet n is at position n - 1, its grid is grid(QELBrowNr).
//
// Files: qelbrowser.cpp (life, layout, the public members), browserdata.cpp
// (the data members). The face forwards in one line; the state and the
// collaborators live in the BrowserContext it owns (browsercontext.h), each
// collaborator seeing only its own interface:
// sheetarray.* (the sheet array), sheetgrids.* (the grids and the display
// modes), tabsfocus.* (tabs, focus and keys), sheetload.* (the sheets' rows),
// sheetdesign.* (the designer's properties), sheetdata.* (the sheet data
// objects and their links), rowrequests.* (the scripts' requests for rows),
// rowssave.* (the save), newbyold.* (new document by old), browsercommands.*
// (the sub-commands), sheetpropchange.* (a change of a row-sheet property),
// masterdetail.*, columnscroll.*, defaultdata.*, browserrules.* (rules
// without a widget).
#pragma once

#include "client/browser/browserrules.h"
#include "client/data/sdobject.h"
#include "client/document/delegatinglayoutprops.h"
#include "client/document/docinterfaces.h"
#include "components/layout/sheetinfo.h"
#include "shared/qelbug.h"

#include <QtCore/QString>
#include <QtWidgets/QWidget>

#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QSplitter;
class QTabBar;

namespace qel {

class QELGrid;
namespace grid {
class CellDialogs;
}
namespace browser {
struct BrowserContext;
}  // namespace browser

class QELBrowser : public QWidget, public IQELDoc, public DelegatingLayoutProps {
    Q_OBJECT
public:
    explicit QELBrowser(QWidget* parent = nullptr);
    ~QELBrowser() override;

    // The browser as its document interface and as its layout-property interface.
    IQELDoc* GetISDObject() { return this; }

    // --- values given by the container ------------------------------------------------------------
    QString DocName;
    int DocNr = 0;
    QString SheetNames;
    // True while the new record being started is a copy of the current document.
    bool IsItAddNewByOld() const;
    void setIsItAddNewByOld(bool on);
    // Set by the load of a sheet reached through a dotted link or a master sheet;
    // never set back (the sheet then re-reads the linked tables on refresh).
    bool hasDeepLinks() const;
    // The hosting sheet's layout properties: designer calls of the sheet group go there.
    void setSheetILP(ILayoutProps* props);
    ILayoutProps* SheetILP() const;
    // Where file cells' relative names lie and the dialogs of file cells
    // (null: the standard ones), given to every grid, made or to be made.
    void setDocumentsFolder(const QString& folder);
    void setCellDialogs(grid::CellDialogs* dialogs);

    // --- IQELDoc --------------------------------------------------------------------------------------
    // Takes the head record and loads every sheet's rows.
    bool Init(const SDObjectPtr& data, const Variant& bookmark) override;
    bool Refresh(const SDObjectPtr& data, const Variant& bookmark, const Variant& param) override;
    // The document-object clean-up: the own document object and the sheet data
    // objects (the control's full clean-up is CleanupAll).
    void Cleanup() override;
    bool SetMaster(IQELDoc* master) override;
    // "ntfySetFocusToHeader" and "BrowserDataChanged" from the sheet grids.
    bool ICallBack(IQELDoc* caller, const QString& notice) override;
    // The named sub-commands (browsercommands.cpp).
    bool Execute(const QString& command, Variant& param) override;
    bool AddNew() override;
    // ask: only the loaded grids commit the rows being edited; else the rows are written.
    bool Update(bool ask, bool fastSave) override;
    bool CancelUpdate(bool) override { return false; }
    bool Delete(bool) override { return false; }
    // Takes the layout (the own document object's LayoutOB, or a DSInfo given).
    bool InitLayout(const Variant& layout) override;
    bool SetContainer(IQELDoc* container) override;
    int32_t GetLayoutType() override { return 0; }
    bool ScanRelations() override { return false; }
    int32_t GetUID() override;
    DocWindow* Frm() override { return nullptr; }
    DocObjectPtr DocOB() override;
    // Typed requests of the sheet (docinterfaces.h): the work of the sub-commands of those names.
    Variant rowBookmark() override;
    void setRowBookmark(const Variant& bookmark) override;
    QString rowFilter() override;
    int selectedRowCount() override;
    void clearCacheAddNew() override;
    void markRequiredSheet(const Variant& position) override;
    void applyLanguage(const Variant& language) override;

    // --- ILayoutProps: DelegatingLayoutProps hands every call to the designer (sheetdesign.*) ----------
    // The moved sheet's layout id after the last ShiftPropOB.
    int32_t lastShiftedLoid() const;

    // --- members the sheet and scripts call --------------------------------------------------------------
    // Keeps the head data object and the form id.
    void Init(const SDObjectPtr& masterOB, int32_t formId);
    // Accepted; the sheets are relabelled through "setLanguage".
    void SetLanguage(const Variant&) {}
    // "First", "Next", "Prev", "Last": moves the focus within the grids.
    bool ShiftFocus(const QString& how);
    // The sheet's own data: accepted, no effect.
    void Add(const SDObjectPtr&, const QString&, const QString&, int32_t) {}
    void DiscardChanges();
    void SaveChanges() {}
    // The full clean-up the document sheet calls: sheets, data, grids.
    void CleanupAll();
    void Rebind();
    // Refreshes the loaded grids whose LinkName begins with what (all for "").
    void RefreshData(const QString& what = QString());
    void RefreshRow();
    void EvaluateAllValidScripts();
    // The rows as a default-data script ("With Doc.DataObject(...)" blocks).
    QString DefaultDataScript();
    int DispMode() const;
    void setDispMode(int mode);
    // Expr of the active sheet.
    QString ActiveSheetName() const;
    // The links of the head record the sheets show their rows through (a
    // detail sheet's through its master), for loading the head record with
    // a field list.
    QStringList headLinks() const;
    // The active sheet's grid: its current cell text, cells and column.
    QString Text() const;
    QString SelText() const;
    int SelStart() const;
    int SelLength() const;
    Variant CellArray() const;
    Variant CurrentCellInfo() const;
    // A drop-down of the active sheet's grid is open.
    bool CheckOpenCombos() const;
    // The data object the active grid shows (first: of sheet 1 in the split modes).
    SDObjectPtr GetOB(bool first = false) const;
    // The report parameters held in the rows of grid 1, and the parameters of
    // a stored report read into them (grid 1 is loaded first when it is not
    // yet); false without a first sheet or when the grid read nothing.
    std::vector<std::pair<QString, Variant>> ParametersCollection();
    bool ImportParameters(const QString& reportName, const QString& tableName);
    // A sheet data object is registered under name + "_".
    bool CheckData(const QString& name) const;
    Variant InCDataOBs(const QString& name) const { return Variant(CheckData(name)); }

    // --- the scripts' requests for rows (browserdata.cpp) ------------------------------------------------
    // The record cache of the rows called name (mode 1: an editable wrapper,
    // 2: never one); null when there are none.
    ds::CachePtr GetObject(const QString& name, int mode);
    ds::CachePtr DoGetCache(const QString& data, const QString& link);
    bool DoCheckCache(const QString& data, const QString& link);
    void DoReleaseCache(const QString& data, const QString& link);
    // Whether the active grid is on its add-new row; nullopt without an active sheet.
    std::optional<bool> DoOnNewRow() const;
    void DoRefreshBrowser(const QString& what) { RefreshData(what); }
    void DoRefreshData(const QString&) { RefreshData(QString()); }

    // --- state ----------------------------------------------------------------------------------------------
    int sheetCount() const;
    // 1-based; 0 none.
    int activeSheet() const;
    // The sheet at a 0-based position; null for an empty one.
    std::shared_ptr<layout::BrowInfo> sheet(int position) const;
    // Positions of the sheet array (empty ones included).
    int sheetSlots() const;
    // Grid k (1-based); null when not loaded.
    QELGrid* grid(int number) const;
    // The active sheet (null without one) and its grid (null when not loaded).
    std::shared_ptr<layout::BrowInfo> activeInfo() const;
    QELGrid* activeGrid() const;
    // The sheet data object registered under the key (key name + "_"; "_" the head's).
    SDObjectPtr sheetData(const QString& key) const;
    // The new-by-old rows were copied and wait for the save.
    bool rowsCopied() const;
    const QString& newByOldCaption() const;
    // The reason of the last failed save of a sheet's rows ("" after a good one).
    const QString& lastSaveError() const;
    // Its error number (0 when the rows were saved or nothing said why not).
    int32_t lastSaveErrorNumber() const;
    QTabBar* tabStrip() const;
    QSplitter* splitter() const;
    // Selects tab t (1-based), which runs the tab choice.
    void selectTab(int t);

Q_SIGNALS:
    // A key the browser passes on (Esc); keyCode 0 consumes it.
    void KeyDown(int& keyCode, int& shiftState);
    // The document's rows changed for the first time.
    void DataChanged();
    // The designer removed the last sheet.
    void AllDataSheetsDeleted();
    // A cell of a row was committed (its Valid script has run and may have
    // changed the document's record: its totals).
    void RowValueCommitted();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    ILayoutProps& layoutDesigner() override;

private:
    std::unique_ptr<browser::BrowserContext> m_c;
};

}  // namespace qel
