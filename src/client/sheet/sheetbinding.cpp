/*
 * Binds a record to the sheet's list, header and rows, and works out what the user may edit. First
 * binding, refresh and reload all go through bind(), which puts the data object, bookmark and form
 * into the shared SheetState before it touches a part, then applies the layout if one is due. The
 * layout supplies the When script and its own lock, so initDocument() and refresh() settle
 * editability only after bind(). The layout's lock and the one from When are kept apart in the
 * state and joined in setEditable(). After a bookmark move editCheck() repeats that work and lifts
 * the Unstable lock.
 */
#include "client/sheet/sheetbinding.h"

#include "client/browser/qelbrowser.h"
#include "client/data/datahooks.h"
#include "client/document/docsupport.h"
#include "client/grid/qelgrid.h"
#include "client/header/qelheader.h"
#include "client/sheet/qeldocsheet.h"
#include "client/sheet/sheetlayout.h"
#include "client/sheet/sheetsplit.h"
#include "client/sheet/sheetstate.h"
#include "components/dataserver/cache/record_cache.h"
#include "components/dataserver/core/errors.h"
#include "shared/textutil.h"

namespace qel {

namespace {

using layout::DSInfo;
using sheet::passAlone;
using sheet::passTo;

// The number of refreshes that do not ask for a full reload again.
constexpr int RefreshAllSkipCount = 4;

}  // namespace

SheetBinding::SheetBinding(QELDocSheet& sheet, SheetState& state, SheetSplit& split, SheetLayoutPass& layoutPass,
                           QELBug& bug)
    : m_sheet(sheet), m_state(state), m_split(split), m_layoutPass(layoutPass), m_bug(bug)
{
}

bool SheetBinding::initDocument(const SDObjectPtr& data, const Variant& bookmark, const ObjectPtr& sheetFace)
{
    Proc p(m_bug, QStringLiteral("QELDocSheet.IQELDoc_Init"));
    return p.run(false, [&] {
        DocObjectPtr owner = m_state.doc->ScriptOB();
        // The scripts reach the list (when it offers itself) and the sheet by name.
        Variant list;
        if (m_state.parts.list->Execute(QStringLiteral("GetIQELUIObject"), list) && list.isObject())
            docScriptObject(*m_state.doc, QStringLiteral("_list_"), list.toObject());
        docScriptObject(*m_state.doc, QStringLiteral("_sheet_"), sheetFace);
        m_state.doc->setDataOB(data);
        // An empty bookmark stands for the row the cache is on, so the document remembers a real
        // position where there is one.
        m_state.doc->DataBKM = bookmark.isEmpty() ? currentBookmark(data) : bookmark;
        SDObjectPtr sheet = data;
        bind(sheet, bookmark, m_state.doc->LOID, false, false, false);
        // The parts start from the state that bind() has just filled. The rows are tried only if
        // the header accepted, and a refusal by either makes the answer false.
        bool bound = m_state.parts.head.doc->Init(m_state.sheetOB, m_state.sheetBookmark);
        if (bound)
            bound = m_state.parts.rows.doc->Init(m_state.sheetOB, m_state.sheetBookmark);
        if (owner && !owner->isDocInitialized) {
            // Set before the script runs, so that a script which leads back here does not start
            // *Doc_Initialize a second time.
            owner->isDocInitialized = true;
            m_state.runScript(QStringLiteral("*Doc_Initialize"), true);
        }
        // bind() may just have read the When text from the layout, so it cannot be tested earlier.
        // For a new document the script is not run and its lock is off.
        if (!m_sheet.When.isEmpty())
            m_state.whenLocked = m_state.doc->isAddNew ? false : !runWhen();
        setEditable(!m_state.editLocked);
        return bound;
    });
}


// Null without data or when the cache stands before the first or after the last record, where
// there is no row to take a bookmark from.
Variant SheetBinding::currentBookmark(const SDObjectPtr& data)
{
    const ds::CachePtr c = data ? data->Data() : nullptr;
    return c && !c->isBOF() && !c->isEOF() ? c->Bookmark() : Variant::null();
}


// A true result means the record may be edited; callers store the opposite in whenLocked.
bool SheetBinding::runWhen()
{
    return m_state.runScript(m_sheet.When).isTrue();
}


void SheetBinding::bind(SDObjectPtr& sheetOB, const Variant& bookmark, int32_t formId, bool recreate, bool addNew,
                       bool noRequery)
{
    Proc p(m_bug, QStringLiteral("QELDocSheet.Init"));
    p.run([&] {
        // A new document asks for the layout only on the change from an existing one, so binding
        // the same new document again does not. The test needs the old isAddNew and must stay
        // above the assignment.
        if (recreate || (addNew && !m_state.doc->isAddNew))
            m_state.needLayout = true;
        // A report form never holds a new record.
        m_state.doc->isAddNew = m_state.isReport ? false : addNew;
        // Without a data object the stored object, bookmark and form stay as they are; the
        // bookmark passed in then serves only to move the list.
        if (sheetOB) {
            m_state.sheetOB = sheetOB;
            m_state.sheetBookmark = bookmark;
            m_state.formId = formId;
        }
        const bool layoutDue = m_state.needLayout || m_state.isReport;
        // A list already laid out is brought to the document.
        if (!m_state.isReport && m_state.lister && !layoutDue && !noRequery) {
            if (!sheetOB)
                m_state.parts.list->showBookmark(bookmark);
            else if (m_state.parts.list->SheetOB() && m_state.parts.list->SheetOB()->Data() == sheetOB->Data())
                m_state.parts.list->Refresh(nullptr, bookmark, Variant());
            else
                m_state.parts.list->Refresh(sheetOB, bookmark, Variant());
        }
        // The header is bound even when no layout is due, because each new record has to reach it.
        if (m_state.parts.header && m_state.sheetOB)
            m_state.parts.header->Init(m_state.sheetOB, m_state.sheetBookmark, formId, recreate || layoutDue, addNew && !m_state.isReport);
        if (!layoutDue)
            return;
        applyLayoutSettings();
        if (m_state.isReport)
            return;   // laid out again at every binding: list and rows stay hidden
        // This must follow applyLayoutSettings(), which decides whether the rows are hidden. In Qt
        // isHidden() tells only of an explicit hide, so the test also works while the sheet itself
        // is not on screen yet.
        if (m_state.parts.browser && m_state.sheetOB && !m_state.parts.rows.widget->isHidden())
            m_state.parts.browser->Init(m_state.sheetOB, formId);
        // Cleared last: a binding that fails on the way leaves the layout due for the next one.
        m_state.needLayout = false;
    });
}


void SheetBinding::applyLayoutSettings()
{
    // Without a layout the scripts, the lock and the visibility of the parts stay as they were.
    if (!m_state.layout)
        return;
    m_sheet.When = m_state.layout->text(DSInfo::When);
    m_sheet.Valid = m_state.layout->text(DSInfo::Valid);
    m_sheet.OnAddNew = m_state.layout->text(DSInfo::OnAddNew);
    m_state.onDelete = m_state.layout->text(DSInfo::OnDelete);
    m_sheet.OnGetStyle = m_state.layout->text(DSInfo::OnGetStyle);
    m_state.editLocked = m_state.layout->locked();
    if (m_state.isReport) {
        m_state.lister = false;
        m_state.parts.list->hide();
        m_state.parts.rows.widget->hide();
        return;
    }
    // A connection without a document list (flag 4) keeps the list hidden.
    bool withList = m_state.layout->flag(DSInfo::List);
    if (const DataGlobalsPtr g = m_state.doc->GData())
        withList = withList && (g->DBFlags() & dbflag::NoDocList) == 0;
    // Showing the list also binds it, from the sheetOB and formId in the state, so bind() stores
    // those before it comes here.
    setLister(withList);
    // The rows need three things at once: the user's view shows them, the layout has the browser
    // flag, and its browser description is an array. The document keeps the same answer in
    // isBrowserVisible.
    const bool rowsShown =
        m_state.browserShown && m_state.layout->flag(DSInfo::Browser) && m_state.layout->browArray().kind() == Variant::Kind::Array;
    m_state.parts.rows.widget->setVisible(rowsShown);
    m_state.parts.head.widget->setVisible(m_state.headerShown);
    m_state.doc->isBrowserVisible = rowsShown;
    m_split.setListShare(m_state.layout->number(DSInfo::LHeight));
    m_split.setHeadShare(m_state.layout->number(DSInfo::BHeight));
    giveFileCellSettings();
}


// Called when a layout is applied and when the dialogs are set, so either may come first. Without
// data globals the folder is an empty string.
void SheetBinding::giveFileCellSettings()
{
    // Relative names of file cells lie in the document folder (option DocFiles).
    const DataGlobalsPtr g = m_state.doc->GData();
    const QString folder = g ? g->DocFilePath() : QString();
    m_state.parts.list->DocumentsFolder = folder;
    m_state.parts.list->setCellDialogs(m_cellDialogs);
    if (m_state.parts.header) {
        m_state.parts.header->DocumentsFolder = folder;
        m_state.parts.header->setCellDialogs(m_cellDialogs);
    }
    if (m_state.parts.browser) {
        m_state.parts.browser->setDocumentsFolder(folder);
        m_state.parts.browser->setCellDialogs(m_cellDialogs);
    }
}


void SheetBinding::setCellDialogs(grid::CellDialogs* dialogs)
{
    // Kept as a plain pointer that this class does not delete; it is handed out again whenever a
    // layout is applied.
    m_cellDialogs = dialogs;
    giveFileCellSettings();
}


// With data given, both the object and the bookmark replace the document's own. With null data the
// document's object and remembered bookmark are used and the bookmark argument is not read.
bool SheetBinding::refresh(const SDObjectPtr& data, const Variant& bookmark, const Variant& param)
{
    Proc p(m_bug, QStringLiteral("QELDocSheet.IQELDoc_Refresh"));
    p.setErrorAction(action::GoOn);
    return p.run(false, [&] {
        SDObjectPtr target = data;
        if (target) {
            p.step([&] { m_state.doc->setDataOB(target); });
            m_state.doc->DataBKM = bookmark;
        } else {
            target = m_state.doc->DataOB();
        }
        const ds::CachePtr cache = target ? target->Data() : nullptr;
        bool fullReloadDue = false;
        if (cache) {
            p.step([&] {
                if (cache->RecordCount() == 0) {
                    m_state.doc->DataBKM = Variant::null();
                    return;
                }
                // With no remembered row the cache's own position is taken, moved to the first
                // record if it stands outside the records.
                if (m_state.doc->DataBKM.isEmpty() || m_state.doc->DataBKM.isNull()) {
                    if (cache->isBOF() || cache->isEOF())
                        cache->MoveFirst();
                } else {
                    try {
                        cache->setBookmark(m_state.doc->DataBKM);
                    } catch (const Error&) {
                        m_state.doc->DataBKM = Variant::null();   // a remembered row the cache no longer holds is forgotten
                        return;
                    }
                }
                p.setErrorNumber(0);
                // The document is read afresh, its rows too (another user may
                // have changed them), unless they hold the user's edits or are
                // the ones this sheet has just written.
                const bool rowsAfresh = !m_state.rowsJustSaved && !m_state.headChanged && !m_state.browChanged;
                try {
                    // RefreshLinked is on for this one call only and is switched off again on the
                    // error path too, or later refreshes of the cache would run with it.
                    cache->SetProp(ds::cacheprop::RefreshLinked, Variant(true));
                    cache->Refresh(false, rowsAfresh || m_state.parts.rows.ops->hasDeepLinks());
                    cache->SetProp(ds::cacheprop::RefreshLinked, Variant(false));
                } catch (const Error& e) {
                    cache->SetProp(ds::cacheprop::RefreshLinked, Variant(false));
                    if (e.number() != ds::err::RecordDeleted)
                        throw;
                    // A record deleted meanwhile is no failure here; it leads to the request for a
                    // full reload below. Other errors go on up.
                    fullReloadDue = true;
                }
                m_state.doc->DataBKM = cache->isBOF() || cache->isEOF() ? Variant::null() : cache->Bookmark();
            });
        }
        // Keeps a deleted record from asking for reloads without end. After a request the counter
        // is 4; the next four refreshes take it to 3, 2, 1 and 0 and run to the end even if a
        // reload is due, and the fifth may ask again.
        if (m_refreshAllSkip > 0) {
            --m_refreshAllSkip;
        } else if (fullReloadDue) {
            m_refreshAllSkip = RefreshAllSkipCount;
            commandRegistry().Post(QStringLiteral("cmdViewRefreshAll"));
            return false;
        }
        p.step([&] { m_state.parts.rows.doc->Refresh(target, m_state.doc->DataBKM, param); });
        p.step([&] {
            passAlone(m_state.parts.list, QStringLiteral("cmdGridEnable"));
            docStatusMessage(QString());
        });
        // Counts refreshes that start inside the binding of another. The guard lowers the count
        // when the step is left, also by an exception, so only the outermost refresh finds 0 below
        // and settles editability.
        ++m_refreshNesting;
        p.step([&] {
            struct Down {
                int& n;
                ~Down() { --n; }
            } down{m_refreshNesting};
            SDObjectPtr sheet = target;
            bind(sheet, m_state.doc->DataBKM, m_state.doc->LOID, false, false, true);
            // bind() reaches the header only through parts.header; where that is null the head
            // part is given the record here.
            if (sheet && !m_state.parts.header)
                m_state.parts.head.doc->Init(sheet, m_state.doc->DataBKM);
        });
        m_state.doc->isBlank = false;
        if (m_refreshNesting < 1) {
            p.step([&] {
                if (!m_sheet.When.isEmpty())
                    m_state.whenLocked = m_state.doc->isAddNew ? false : !runWhen();
                setEditable(!m_state.editLocked);
            });
        }
        // Together with cmdGridEnable and isBlank above, this takes back the state that the
        // AddFirst command puts the sheet in.
        m_state.parts.list->setEnabled(true);
        return true;
    });
}


bool SheetBinding::reload(const QString& notice)
{
    const ds::CachePtr cache = m_state.cache();
    bool isNumber = false;
    // "ReloadSheet " is 12 characters long, so "ReloadSheet 57" gives 57. A notice without a
    // number is refused.
    const int32_t id = notice.mid(12).trimmed().toInt(&isNumber);
    if (!cache || !isNumber)
        return false;
    if (!cache->Find(QStringLiteral("ID=") + QString::number(id), 0))
        return false;
    const Variant bookmark = cache->Bookmark();
    // Edits are dropped only once the record is found, so a failed search leaves them alone. It
    // must come before bind(), which puts the other record into the parts.
    m_state.parts.head.ops->discardChanges();
    m_state.parts.rows.ops->discardChanges();
    m_state.headChanged = m_state.browChanged = false;
    SDObjectPtr sheet = m_state.sheetOB;
    bind(sheet, bookmark, m_state.formId, false, false, false);
    return m_state.doc->NotifyContainer(notice);
}


void SheetBinding::setLister(bool on)
{
    m_state.lister = on;
    m_state.parts.list->setVisible(on);
    // The list needs data and a form to show anything. Its layout comes first, then its data.
    if (on && m_state.sheetOB && m_state.formId != 0) {
        m_layoutPass.initListLayout();
        m_state.parts.list->Init(m_state.sheetOB, m_state.sheetBookmark);
    }
}


// Callers pass !editLocked to have the locks worked out again without changing the layout's own:
// with editLocked true, on is false and editLocked stays true.
void SheetBinding::setEditable(bool on)
{
    m_state.editLocked = !on;
    m_state.doc->setLocked(m_state.editLocked || m_state.whenLocked);
    QELDocObject* window = m_state.containerDoc();
    // Taken off first, since the previous record may have been certified. It is set again only for
    // a current record whose IsCertified field holds a true number, and only if no other lock
    // holds already.
    if (window)
        window->setLockState(doc::lock::Certified, false);
    if (!m_state.editLocked && !m_state.whenLocked) {
        const ds::CachePtr cache = m_state.cache();
        if (cache && cache->fieldIndex(QStringLiteral("IsCertified")) >= 0 && !cache->isBOF() && !cache->isEOF()) {
            const Variant v = cache->Field(QStringLiteral("IsCertified"));
            const bool numeric = v.isNumericKind();
            if (numeric && v.isTrue() && window)
                window->setLockState(doc::lock::Certified, true);
        }
    }
    if (dataProgramValues().NoAutoEdit && !m_state.doc->isReport() && window)
        window->setLockState(doc::lock::NoAutoEdit, true);
}


bool SheetBinding::editCheck()
{
    if (!m_sheet.When.isEmpty()) {
        if (m_state.doc->isAddNew) {
            m_state.whenLocked = false;
        } else {
            const ds::CachePtr cache = m_state.cache();
            // The script can move the cache to another record, and its answer would then belong to
            // the wrong one. Comparing bookmarks shows this; the method leaves with the Unstable
            // lock still on.
            const Variant before = cache && !cache->isBOF() && !cache->isEOF() ? cache->Bookmark() : Variant();
            m_state.whenLocked = !runWhen();
            const Variant after = cache && !cache->isBOF() && !cache->isEOF() ? cache->Bookmark() : Variant();
            if (!text::SameBookmark(before, after))
                return false;
        }
    }
    m_state.doc->setLockState(doc::lock::Unstable, false);
    setEditable(!m_state.editLocked);
    passAlone(m_state.parts.head.doc, QStringLiteral("ReloadCell"));
    m_state.doc->EnableCommands(true, doc::category::Functions);
    return true;
}

}  // namespace qel
