// The interfaces that tie the participants of the user interface to the
// document model:
//   - IQELDoc, the document interface of every participant that shows data
//     (the data windows, the grid, header, rows browser, document sheet and
//     the main window);
//   - IQELForm, the interface of a data window that can be opened as a
//     linked form and kept in a form cache;
//   - ILayoutProps, the layout-property interface through which the form
//     designer's property browser reads and changes a participant's layout;
//   - DocWindow, what the document model needs of the window that owns a
//     participant (its caption, the cache-clearing mark of a save, its own
//     command handler).
// Every member has a body that answers the type's zero value, so a class
// implements only what concerns it.
//
// Participants are windows and controls whose lifetime Qt manages. The
// document model never owns them: it keeps weak references (Tracked::ref),
// which become empty when the participant is destroyed, so a tree whose
// member went away without cleaning up never reaches a dead object.
#pragma once

#include "client/data/sdobject.h"
#include "shared/tracked.h"

#include <QtCore/QString>

#include <memory>

namespace qel {

class QELDocObject;
class QELFormCache;
using DocObjectPtr = std::shared_ptr<QELDocObject>;
using FormCachePtr = std::shared_ptr<QELFormCache>;

// The window that owns a participant.
class DocWindow : public Tracked<DocWindow> {
public:
    virtual ~DocWindow();
    // The window's caption (the audit entries name it; SetCaption sets it).
    virtual QString caption() const { return QString(); }
    virtual void setCaption(const QString&) {}
    // True after a save that needs the rows' secondary caches rebuilt; the
    // document object sets it before a save and resets it when it fails.
    virtual bool needCacheClearing() const { return false; }
    virtual void setNeedCacheClearing(bool) {}
    // The window's own command handler (IQELCommands.Execute).
    virtual bool executeCommand(const QString&, const Args&) { return false; }
    // The window's form cache (linkFCache).
    virtual FormCachePtr linkFCache() const { return nullptr; }
};

class IQELDoc : public Tracked<IQELDoc> {
public:
    virtual ~IQELDoc();
    // Binds the participant to a data object on the record of the bookmark.
    virtual bool Init(const SDObjectPtr&, const Variant&) { return false; }
    // Reads its data again (Nothing: its own data object) and shows the record of the bookmark.
    virtual bool Refresh(const SDObjectPtr&, const Variant&, const Variant&) { return false; }
    virtual void Cleanup() {}
    virtual bool SetMaster(IQELDoc*) { return false; }
    // A notice from a layout or data child; the answer goes back to it.
    virtual bool ICallBack(IQELDoc*, const QString&) { return false; }
    // A named sub-command with one in-out parameter ("funcQueryIDs", "cmdCellUpdate", ...).
    virtual bool Execute(const QString&, Variant&) { return false; }
    virtual bool AddNew() { return false; }
    virtual bool Update(bool, bool) { return false; }
    virtual bool CancelUpdate(bool) { return false; }
    virtual bool Delete(bool) { return false; }
    virtual bool InitLayout(const Variant&) { return false; }
    virtual bool SetContainer(IQELDoc*) { return false; }
    // WholeLayout (32) for the data windows and the document sheet, 0 otherwise.
    virtual int32_t GetLayoutType() { return 0; }
    virtual bool ScanRelations() { return false; }
    // The UID of the participant's own document object.
    virtual int32_t GetUID();
    // The participant's window: a data window answers itself, the sheet its container's.
    virtual DocWindow* Frm() { return nullptr; }
    virtual DocObjectPtr DocOB() { return nullptr; }

    // --- What the program's own classes ask of a participant, by type (docrequests.cpp).
    // Each default asks the participant's sub-command of the same meaning (named beside it) with the parameter
    // the callers always gave, so a participant that answers only by name answers as before. The classes that
    // do the work override them, and their sub-commands of those names run the same members for the scripts.
    // The current row of the rows ("getRowBookmark", "setRowBookmark").
    virtual Variant rowBookmark();
    virtual void setRowBookmark(const Variant& bookmark);
    // Shows the record of the bookmark ("setBookmark"); false when the participant refused it.
    virtual bool showBookmark(const Variant& bookmark);
    // The rows' filter text, "" without one ("getRowFilter"); the filter letters of the document's state
    // ("getRowFilterStatus": "A" a filter, "X" an excluding one, then "E" while the rows are active).
    virtual QString rowFilter();
    virtual QString rowFilterStatus();
    // How many rows are selected ("getSelRowCount").
    virtual int selectedRowCount();
    // The new record just saved is no new one any more ("clearCacheAddNew").
    virtual void clearCacheAddNew();
    // Reads the data again and shows it ("cmdViewRefreshAll").
    virtual bool refreshAll();
    // The focus to the first or the last cell, or back where it was ("setFocusToFirst", "setFocusToLast",
    // "RestoreFocus").
    virtual void focusFirst();
    virtual void focusLast();
    virtual void restoreFocus();
    // The row sheet at the position (missing: the active one) has required cells ("setRequiredFieldsExist").
    virtual void markRequiredSheet(const Variant& position);
    // A drop-down of the participant is open ("CheckOpenCombos").
    virtual bool hasOpenDropDown();
    // Captions and values in the language, a language number ("setLanguage").
    virtual void applyLanguage(const Variant& language);
};

// What a data window is shown with by a form cache.
struct ShowRequest {
    int32_t dataId = 0;
    QString dataIdList;
    QString filter;
    QString order;
    SDObjectPtr dataOB;
    QString cmdSuffix;   // in-out: the suffix the window registers its commands under
    bool locked = false;
    ObjectPtr params;    // a parameters object of the data server, or Nothing
};

class IQELForm : public Tracked<IQELForm> {
public:
    virtual ~IQELForm();
    virtual DocWindow* Frm() { return nullptr; }
    // Closes the window for good (it drops its Owner first).
    virtual void Unload() {}
    virtual bool CanUnload() { return false; }
    // Shows the window (again) with the record, filter, order and data object.
    virtual bool Show(ShowRequest&) { return false; }
    virtual void setOwner(const FormCachePtr&) {}
    virtual FormCachePtr Owner() { return nullptr; }
};

// Property groups of ILayoutProps (one bit per call).
namespace propgroup {
constexpr int32_t Group = 1;
constexpr int32_t Column = 2;
constexpr int32_t Page = 4;
constexpr int32_t Field = 8;
constexpr int32_t List = 16;
constexpr int32_t Object = 32;
constexpr int32_t List2 = 64;
}  // namespace propgroup

class ILayoutProps : public Tracked<ILayoutProps> {
public:
    virtual ~ILayoutProps();
    virtual Variant ReadProp(int32_t, const QString&) { return Variant(); }
    virtual bool ChangeProp(int32_t, const QString&, const Variant&) { return false; }
    virtual bool AddPropOB(int32_t, int32_t&) { return false; }
    virtual bool RemovePropOB(int32_t) { return false; }
    virtual int32_t GetLayoutID(int32_t) { return 0; }
    virtual int16_t GetServerID() { return 0; }
    // "" past the last item of the group.
    virtual QString GetPropOBName(int32_t, int16_t) { return QString(); }
    virtual bool SelectProbOB(int32_t, int16_t) { return false; }
    virtual int16_t GetSelectedPropOB(int32_t) { return 0; }
    virtual bool ShiftPropOB(int32_t, int32_t) { return false; }
    virtual SDObjectPtr GetMasterSDO(int32_t) { return nullptr; }
};

}  // namespace qel
