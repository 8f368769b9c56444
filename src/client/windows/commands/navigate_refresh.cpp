// Navigation and refresh commands of the data windows: first, previous,
// next and last record, refresh of the records and of everything, and the
// window's place stored as the user's default for the form.
#include "client/document/forminfo.h"
#include "client/grid/qelgrid.h"
#include "client/sheet/docsheetapi.h"
#include "client/windows/commands/handlers.h"
#include "shared/sectiontree.h"

#include <QtCore/QtGlobal>

namespace qel::wincmd {

namespace {

// The deferred message that re-enables the navigation commands and updates
// the record panel.
constexpr int kMsgEnableNavigation = 20;

// Sets the unstable lock for a refresh and puts the previous state back on
// every way out, so an error never leaves the window locked.
class UnstableScope {
public:
    explicit UnstableScope(QELDocObject& doc)
        : m_doc(doc), m_was(doc.LockState(doc::lock::Unstable))
    {
        m_doc.setLockState(doc::lock::Unstable, true);
    }
    ~UnstableScope() { m_doc.setLockState(doc::lock::Unstable, m_was); }
    UnstableScope(const UnstableScope&) = delete;
    UnstableScope& operator=(const UnstableScope&) = delete;

private:
    QELDocObject& m_doc;
    bool m_was;
};

bool move(CommandWindow& w, Command command)
{
    const ds::CachePtr cache = cacheOf(w);
    if (!cache)
        return false;
    w.setNeedCacheClearing(true);
    switch (command) {
    case Command::DataTop:
        cache->MoveFirst();
        break;
    case Command::DataPrev:
        if (!cache->isBOF() && cache->AbsolutePosition() != 0)
            cache->MovePrevious();
        break;
    case Command::DataNext:
        if (!cache->isEOF() && cache->AbsolutePosition() != cache->RecordCount() - 1)
            cache->MoveNext();
        break;
    default:
        cache->MoveLast();
        break;
    }
    if (IQELDoc* hosted = hostedOf(w))
        hosted->showBookmark(cache->Bookmark());
    if (w.kindInfo().sheetTabs)
        w.syncTabs();
    w.postToHosted(kMsgEnableNavigation);
    return true;
}

// The form's own refresh function, for forms whose scripts keep the records.
void runRefreshScript(QELDocObject& doc)
{
    if (doc.useCustomEditFunctions)
        docEvaluateScript(doc, window::handler(QStringLiteral("Doc_Refresh")));
}

// The window's own refresh of its data object on its current record, and
// the focus to the header.
void refreshSheet(CommandWindow& w, QELDocObject& doc)
{
    const SDObjectPtr data = doc.DataOB();
    w.refresh(data, data ? data->Bookmark() : Variant());
    sendTo(w.sheet(), QStringLiteral("SetFocusToHeader"));
}

bool refresh(CommandWindow& w)
{
    const DocObjectPtr doc = w.doc();
    if (!doc || doc->UnStable())
        return false;
    bool result = true;
    if (w.kindInfo().gridRows)
        runRefreshScript(*doc);
    w.setNeedCacheClearing(true);
    {
        UnstableScope unstable(*doc);
        if (w.kindInfo().gridRows)
            result = sendTo(w.grid(), QStringLiteral("cmdViewRefresh"));
        else
            refreshSheet(w, *doc);
    }
    if (w.kindInfo().gridRows)
        doc->EnableCommands(true, w.isCachedList() ? doc::category::Navigation | doc::category::ListFind
                                                   : doc::category::Navigation);
    else if (w.kindInfo().oneSheet)
        doc->EnableCommands(true, doc::category::Navigation);
    return result;
}

bool refreshAll(CommandWindow& w)
{
    const DocObjectPtr doc = w.doc();
    if (!doc || doc->UnStable())
        return false;
    if (w.kindInfo().gridRows)
        runRefreshScript(*doc);
    w.setNeedCacheClearing(true);
    const ds::CachePtr before = cacheOf(w);
    const int32_t countBefore = before ? before->RecordCount() : 0;
    bool result = false;
    {
        UnstableScope unstable(*doc);
        if (w.kindInfo().gridRows) {
            result = w.grid() && w.grid()->refreshAll();
        } else {
            result = w.sheet() && w.sheet()->refreshAll();
            refreshSheet(w, *doc);
        }
    }
    const bool firstSheet = !w.kindInfo().sheetTabs || w.curSheet() == 1;
    // A list that was empty and has records now may be worked on.
    const ds::CachePtr after = cacheOf(w);
    if (countBefore == 0 && after && after->RecordCount() > 0 && firstSheet)
        doc->setLocked(false);
    if (w.kindInfo().gridRows) {
        doc->EnableCommands(true, w.isCachedList() ? doc::category::Navigation | doc::category::ListFind
                                                   : doc::category::Navigation);
        w.postToHosted(kMsgEnableNavigation);
    } else if (firstSheet) {
        doc->EnableCommands(true, doc::category::All);
    }
    return result;
}

int16_t twips(int value)
{
    return int16_t(qBound(-32768, value, 32767));
}

bool savePosition(CommandWindow& w)
{
    if (w.showState() == ShowState::Minimized)
        return false;
    const DocObjectPtr doc = w.doc();
    const FormInfoPtr info = doc ? doc->FInfo() : nullptr;
    const DataGlobalsPtr session = doc ? doc->GData() : nullptr;
    if (!info || !session)
        return false;
    FormInfo::Stored& s = info->stored();
    const QRect place = w.placeTwips();
    if (w.showState() == ShowState::Maximized) {
        // A maximized window is stored as the negative size it fills.
        s.Left = 0;
        s.Top = 0;
        s.Width = twips(-(place.width() + place.left()));
        s.Height = twips(-(place.height() + place.top()));
    } else {
        s.Left = twips(place.left());
        s.Top = twips(place.top());
        s.Width = twips(place.width());
        s.Height = twips(place.height());
    }
    const SDObjectPtr row = session->GetTable(systable::UserDefaults, s.QELUDefID);
    if (!row)
        return false;
    // A row deleted meanwhile is written anew.
    if (s.QELUDefID == 0 || row->Field(QStringLiteral("ID")).toLongOr(0) != s.QELUDefID)
        row->AddNew();
    row->setField(QStringLiteral("xLeft"), Variant(int(s.Left)));
    row->setField(QStringLiteral("xTop"), Variant(int(s.Top)));
    row->setField(QStringLiteral("Width"), Variant(int(s.Width)));
    row->setField(QStringLiteral("Height"), Variant(int(s.Height)));
    row->setField(QStringLiteral("IDQELUser"), Variant(int(session->UserID())));
    if (s.SCID == 0)
        row->setField(QStringLiteral("IDQELForms"), Variant(int(s.FormID)));
    else
        row->setField(QStringLiteral("IDQELShortcut"), Variant(int(s.SCID)));
    w.updateLayoutPrefs();
    row->setField(QStringLiteral("Layout"), Variant(info->LayoutPrefs()->Text()));
    row->Update();
    s.QELUDefID = row->Field(QStringLiteral("ID")).toLongOr(0);
    commandRegistry().Post(QStringLiteral("cmdRefreshNavigatorNode"));
    return true;
}

}  // namespace

bool runNavigation(CommandWindow& w, Command command)
{
    switch (command) {
    case Command::ViewRefresh:
        return refresh(w);
    case Command::ViewRefreshAll:
        return refreshAll(w);
    case Command::ToolsSavePosition:
        return savePosition(w);
    default:
        return move(w, command);
    }
}

}  // namespace qel::wincmd
