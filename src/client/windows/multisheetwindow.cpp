/*
 * Shows several document sheets over one data object, one per tab, with one of them current.
 * layoutHost fills the strip from the layout's sheet infos; selectSheet makes a sheet through the
 * loader when its tab is first chosen and then directs commands and menus to it. Sheet numbers
 * start at 1 and travel with the tab as its data, while aSI holds the infos and m_sheets the live
 * sheets. Events from a sheet arrive in sheetEvent and document notices in callBack; Refresh
 * updates the current sheet and marks the ones that depend on it. m_selecting silences the strip
 * while code changes it.
 */
#include "client/windows/multisheetwindow.h"

#include "client/document/dochooks.h"
#include "client/document/forminfo.h"
#include "client/sheet/docsheetapi.h"
#include "client/windows/commands/info_views.h"
#include "client/windows/commands/row_filter.h"
#include "client/windows/layoutscript.h"
#include "client/shell/forms/formlookup.h"
#include "client/windows/rtfeatures.h"
#include "client/windows/sheetwindow.h"
#include "client/windows/windowdata.h"
#include "components/layout/layout.h"
#include "shared/textutil.h"

#include <QtWidgets/QStackedLayout>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QVBoxLayout>

namespace qel {

using namespace window;

namespace {

// One loader for all windows of the program, set to the default at first use; a change affects
// sheets made from then on.
MultiSheetLoader& sheetLoader()
{
    static MultiSheetLoader loader = &MultiSheetWindow::defaultSheetLoader;
    return loader;
}

// The position i counts from 0 whatever the array's lower bound: with a lower bound of 1, i = 0
// reads element 1. Only the upper end is checked, so i must not be negative; sheetInfo turns away
// numbers below 1, and Refresh asks for dependent tabs only with a current sheet.
std::shared_ptr<layout::SheetInfo> sheetInfoAt(const Variant& sheets, int i)
{
    if (!sheets.isArray())
        return nullptr;
    const VariantArray& a = sheets.array();
    const int32_t index = a.lbound() + i;
    if (index > a.ubound())
        return nullptr;
    const Variant& v = a.at(index);
    return v.isObject() ? std::dynamic_pointer_cast<layout::SheetInfo>(v.toObject()) : nullptr;
}

int sheetCount(const Variant& sheets)
{
    return sheets.isArray() ? int(sheets.array().size()) : 0;
}

}  // namespace

MultiSheetWindow::MultiSheetWindow(QWidget* parent) : DataWindow(Kind::MultiSheet, *this, parent)
{
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(2, 2, 2, 1);
    box->setSpacing(2);
    m_tabs = new QTabBar(this);
    m_tabs->setExpanding(false);
    // The order of these two items matters: setSheetAt and selectSheet find the stack as item 1 of
    // the layout.
    box->addWidget(m_tabs);
    box->addLayout(new QStackedLayout, 1);
    // Slot 0 stays unused, so a sheet's number is its index.
    m_sheets.resize(1);
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int tab) {
        // Qt reports -1 when the last tab goes, and also signals changes made by code, which
        // m_selecting marks.
        if (m_selecting || tab < 0)
            return;
        Proc p(m_bug, procName("TabDoc_Click"), Proc::LocalTop);
        p.run([&] {
            // With no sheet on view there is nothing to go back to, and the strip stays on the
            // chosen tab.
            if (selectSheet(sheetOfTab(tab)) || curSheet < 1)
                return;
            // A tab whose sheet could not be made is not shown: the strip goes
            // back to the sheet on view, and the tab is tried again when chosen.
            m_selecting = true;
            m_tabs->setCurrentIndex(tabOf(curSheet));
            m_selecting = false;
        });
    });
}

MultiSheetWindow::~MultiSheetWindow() = default;

// An empty loader puts the default one back.
void MultiSheetWindow::setSheetLoader(MultiSheetLoader loader)
{
    sheetLoader() = loader ? std::move(loader) : MultiSheetLoader(&MultiSheetWindow::defaultSheetLoader);
}

int MultiSheetWindow::tabCount() const
{
    return m_tabs->count();
}

// nullptr covers number 0, a number past the end, and a sheet not made yet or already unloaded.
DocSheetApi* MultiSheetWindow::sheetAt(int index) const
{
    return index > 0 && std::size_t(index) < m_sheets.size() ? m_sheets[std::size_t(index)].data() : nullptr;
}

// Puts a sheet in its slot, into the stack and on the event route. A null sheet just empties the
// slot; deleting the old one is left to the caller.
void MultiSheetWindow::setSheetAt(int index, DocSheetApi* sheet)
{
    if (index <= 0)
        return;
    if (m_sheets.size() <= std::size_t(index))
        m_sheets.resize(std::size_t(index) + 1);
    m_sheets[std::size_t(index)] = sheet;
    if (!sheet)
        return;
    if (auto* stack = qobject_cast<QStackedLayout*>(layout()->itemAt(1)->layout()))
        stack->addWidget(sheet);
    // The number is captured by value, so sheetEvent knows the sender; Qt drops the connection
    // when the sheet is deleted.
    connect(sheet, &DocSheetApi::PostEvent, this, [this, index](int msgId) { sheetEvent(index, msgId); });
}

IQELDoc* MultiSheetWindow::hostedDoc() const
{
    return sheetAt(curSheet);
}

DocSheetApi* MultiSheetWindow::sheet() const
{
    return sheetAt(curSheet);
}

// Commands work on the current sheet's document, not the window's. It is null until the first
// sheet is selected, so callers check it.
DocObjectPtr MultiSheetWindow::commandsDoc() const
{
    DocSheetApi* current = sheet();
    return current ? current->DocOB() : nullptr;
}

void MultiSheetWindow::postToHost(int msgId)
{
    if (DocSheetApi* current = sheet())
        current->PostMsg(msgId);
}

namespace {

// The layout of a sheet: the one its info keeps, else its form's layout
// script run as a document sheet's (kept with the info); nullptr when its
// form cannot be found. source names the step in the call stack.
ObjectPtr sheetLayoutOf(layout::SheetInfo& info, const ObjectPtr& sheetDoc, const SDObjectPtr& sheetDataOB,
                        int16_t serverId, const QString& source)
{
    const Variant& kept = info.slot(layout::SheetInfo::SheetLayoutOB);
    if (kept.isObject())
        return kept.toObject();
    const std::shared_ptr<layout::LinkInfo> link = info.link();
    if (!link || !sheetDataOB)
        return nullptr;
    UIGlobalForms::ResolveFormLink(*link, serverId);
    // The id wins when there is one: form id 12 gives "ID=12", and only id 0 leads to a search by
    // index.
    const QString filter = link->formId() != 0 ? QStringLiteral("ID=") + QString::number(link->formId())
                                               : QStringLiteral("QELIndex=") + text::SQLQuote(link->formIndex());
    const ds::CachePtr forms =
        SDObject::openRecords(sheetDataOB->Server(), QStringLiteral("QELForms"), QString(), filter, QString(), QString());
    if (!forms || forms->RecordCount() == 0)
        return nullptr;
    forms->MoveFirst();
    LayoutScript script;
    script.load(forms->Field(QStringLiteral("Layout")).toText());
    std::shared_ptr<layout::LayoutObject> made;
    if (!script.empty())
        made = script.run(windowKind(WindowClass::Sheet), sheetDoc, source);
    // An empty script, or one that yields something other than a sheet layout, is replaced by a
    // bare default layout. A form that is found therefore always gives a layout.
    if (!std::dynamic_pointer_cast<layout::DSInfo>(made)) {
        made = layout::DSInfo::make();
        made->setSlot(layout::DSInfo::LOID, Variant::fromLong(window::kDefaultLayoutId));
    }
    made->setSlot(layout::DSInfo::ServerID, Variant::fromInteger(serverId));
    const ObjectPtr layout = made;
    // Kept so that the next call for this info skips the search and the script;
    // MultiSheetProps::rebuild clears the slot to force a new run.
    info.setSlot(layout::SheetInfo::SheetLayoutOB, Variant(layout));
    return layout;
}

}  // namespace

// Makes one sheet and takes it through its start in a fixed order: registered, initialized, added
// to the window's document, laid out, given its data, and last its menus. Needs the window's
// docOB. False means only that no sheet could be created.
bool MultiSheetWindow::defaultSheetLoader(MultiSheetWindow& window, int index)
{
    DocSheetApi* made = newDocSheet(&window);
    if (!made)
        return false;
    // Registered before the rest because SetRTFeatures below finds the sheet by its number.
    window.setSheetAt(index, made);
    // What the sheet does not answer of the designer's page group is the window's.
    made->setDocILP(&window);
    // The sheet makes its parts (header, rows, list) and their chain of documents.
    Variant none;
    made->Execute(QStringLiteral("Initialize"), none);
    window.docOB->AddLO(*made, &window);
    if (index == 1)
        window.docOB->MainOB = made->IQELDoc::ref();
    // The sheet's document edits, moves and prints its record and drives the
    // commands while its tab is current.
    if (const DocObjectPtr sheetDoc = made->DocOB()) {
        sheetDoc->isEditable = true;
        sheetDoc->isNavigable = true;
        sheetDoc->isPrintable = true;
        sheetDoc->isDocFunc = false;
        sheetDoc->cmdControl = Variant(true);
        // Only the first sheet's document may change the currency.
        if (index == 1)
            sheetDoc->canChangeCurrency = true;
    }
    // The sheet's own form lays it out.
    if (const auto info = window.sheetInfo(index); info && made->DocOB())
        if (const ObjectPtr layout = sheetLayoutOf(*info, made->DocOB(), window.sheetDataOB, window.GetServerID(),
                                                   window.procName("LoadSheet")))
            made->DocOB()->setLayoutOB(layout);
    // A sheet with a layout of its own takes the features before it is laid out.
    window.SetRTFeatures(index);
    made->InitLayout(Variant());
    // Set once relabel has run; a sheet made after a language change would otherwise start without
    // it.
    if (!window.m_language.isEmpty())
        made->applyLanguage(window.m_language);
    made->Init(window.sheetDataOB, window.docOB->DataBKM);
    // Each sheet's document has its functions menu, shown while the sheet is current.
    if (const DocObjectPtr sheetDoc = made->DocOB()) {
        // Fills in the window's data only where the sheet's document has none by now; data it
        // already has is kept.
        if (!sheetDoc->DataOB())
            sheetDoc->setDataOB(window.sheetDataOB);
        initDocumentFunctions(*sheetDoc, doc::funcmenu::All);
        sheetDoc->InitReportsMenuSection(doc::funcmenu::All);
        wincmd::noteViewForms(*sheetDoc);
    }
    return true;
}

// Makes the sheet if needed, then moves everything that follows the current sheet over to it. Each
// failing case returns before curSheet, the menus or the strip are touched, so the sheet on view
// stays current.
bool MultiSheetWindow::selectSheet(int index)
{
    if (index < 1 || tabOf(index) < 0)
        return false;
    if (!sheetAt(index) && !sheetLoader()(*this, index))
        return false;
    // Looked up again because a replaced loader may report success without having registered a
    // sheet.
    DocSheetApi* shown = sheetAt(index);
    if (!shown)
        return false;
    // Record commands (save, revert, delete) reach the current sheet.
    docOB->MainOB = shown->IQELDoc::ref();
    showDocumentFunctions(shown->DocOB(), true);
    // Selecting the current sheet again leaves previous null; otherwise the menu just shown would
    // be hidden at once.
    if (DocSheetApi* previous = index != curSheet ? sheetAt(curSheet) : nullptr)
        showDocumentFunctions(previous->DocOB(), false);
    curSheet = index;
    // Without the flag, setCurrentIndex would signal a tab change and run this method a second
    // time.
    m_selecting = true;
    m_tabs->setCurrentIndex(tabOf(index));
    m_selecting = false;
    if (auto* stack = qobject_cast<QStackedLayout*>(layout()->itemAt(1)->layout()))
        stack->setCurrentWidget(shown);
    shown->setVisible(true);
    shown->PostMsg(msg::Activate);
    shown->PostMsg(msg::AfterMove);
    return true;
}

// Called by the loader before the sheet's layout is built. Errors are kept quiet, and a sheet or
// document not there yet means nothing to do.
void MultiSheetWindow::SetRTFeatures(int index)
{
    Proc p(m_bug, procName("SetRTFeatures"), Proc::None, QString::number(index));
    p.setErrorAction(action::Quiet);
    p.run([&] {
        DocSheetApi* loaded = sheetAt(index);
        const DocObjectPtr sheetDoc = loaded ? loaded->DocOB() : nullptr;
        if (!docOB || !sheetDoc)
            return;
        // The first sheet takes the letters from the window's form, the others from their own; the
        // window's form is passed along in both cases.
        const FormInfoPtr letters = index == 1 ? docOB->FInfo() : sheetDoc->FInfo();
        window::setSheetFeatures(*sheetDoc, letters, docOB->FInfo(), false, *loaded, *docOB);
    });
}

// Gives the numbers of the sheets whose expression starts like the current one's, or the other way
// round, ignoring case. With "Orders" current, "Orders.Lines" is compared over 6 characters and
// marked. An empty expression compares over 0 characters and so matches every other sheet.
std::vector<int> MultiSheetWindow::dependentTabs() const
{
    std::vector<int> marked;
    const auto current = sheetInfoAt(aSI, curSheet - 1);
    if (!current)
        return marked;
    const QString expr = current->expr();
    for (int i = 0; i < sheetCount(aSI); ++i) {
        if (i + 1 == curSheet)
            continue;
        const auto info = sheetInfoAt(aSI, i);
        if (!info)
            continue;
        const QString other = info->expr();
        const int n = int(std::min(expr.size(), other.size()));
        if (expr.left(n).compare(other.left(n), Qt::CaseInsensitive) == 0)
            marked.push_back(i + 1);
    }
    return marked;
}

// ---------------------------------------------------------------- layout and binding

void MultiSheetWindow::initializeKind(const Variant&)
{
    docOB->isEditable = true;
    docOB->canChangeCurrency = true;
    docOB->isDefaultDataEnabled = true;
    state().how = doc::formkind::MultiSheet;
}

// One sheet: the form row's first sheet form.
ObjectPtr MultiSheetWindow::defaultLayout(SDObject& record)
{
    auto md = layout::MDInfo::make();
    md->setSlot(layout::MDInfo::LOID, Variant::fromLong(window::kDefaultLayoutId));
    auto sheet = layout::SheetInfo::make();
    if (auto link = sheet->link()) {
        // A missing id becomes 0, which makes sheetLayoutOf look the form up by its index.
        link->setSlot(layout::LinkInfo::FormID, Variant::fromLong(record.Field(QStringLiteral("IDFirst")).toLongOr(0)));
        link->setSlot(layout::LinkInfo::FormIndex, Variant(record.Field(QStringLiteral("First.QELIndex")).toText()));
    }
    md->setSheets(Variant(VariantArray::fromList({Variant(ObjectPtr(sheet))})));
    return md;
}

// Fills the strip and makes no sheets; activateHost selects the first one later. The flag is
// needed because removing and adding tabs changes the current tab, and the signal would start
// loading sheets here.
bool MultiSheetWindow::layoutHost()
{
    m_selecting = true;
    while (m_tabs->count() > 0)
        m_tabs->removeTab(0);
    m_tabs->setFont(font());
    auto md = std::dynamic_pointer_cast<layout::MDInfo>(docOB->LayoutOB());
    aSI = md ? md->sheets() : Variant();
    for (int i = 0; i < sheetCount(aSI); ++i) {
        const auto info = sheetInfoAt(aSI, i);
        // An entry without an info still gets a tab, with no caption, so that tab numbers agree
        // with array positions.
        const int tab = m_tabs->addTab(info ? info->caption() : QString());
        m_tabs->setTabData(tab, i + 1);
    }
    m_selecting = false;
    return false;
}

bool MultiSheetWindow::Init(const SDObjectPtr& data, const Variant& bookmark)
{
    Proc p(m_bug, procName("IQELDoc_Init"));
    p.setErrorAction(action::Dialog);
    return p.run(false, [&]() -> bool {
        sheetDataOB = data;
        docOB->setDataOB(data);
        // The loader hands this bookmark on to each sheet it makes.
        docOB->DataBKM = reportParameterRow(*docOB, state(), data, bookmark);
        const ds::CachePtr cache = data ? data->Data() : nullptr;
        p.step([&] { docInitScript(*docOB, state().scriptParent); });
        checkPrintable();
        setVisible(true);
        p.step([&] { docOB->InitDefaults(false); });
        if (!docOB->DefaultFilter.isEmpty())
            docOB->isFilterRemoveable = true;
        // Touched only for data that holds documents: off for GDocument itself, on for the other
        // types.
        if (cache && holdsDocuments(*cache))
            docOB->isDocFunc = !same(cache->TypeName(), "GDocument");
        return false;
    });
}

// Null data or a null bookmark keeps what the document has, which callBack uses to refresh in
// place. Only the current sheet is refreshed, and the result is false in every case.
bool MultiSheetWindow::Refresh(const SDObjectPtr& data, const Variant& bookmark, const Variant& param)
{
    Proc p(m_bug, procName("IQELDoc_Refresh"));
    p.setErrorAction(action::Dialog);
    return p.run(false, [&]() -> bool {
        if (!docOB)
            return false;
        if (data)
            docOB->setDataOB(data);
        if (!bookmark.isNull())
            docOB->DataBKM = bookmark;
        DocSheetApi* current = sheet();
        if (curSheet < 1 || !current)
            return false;
        refreshUnstable(docOB, [&] {
            const DocObjectPtr sheetDoc = current->DocOB();
            const SDObjectPtr sheetData = sheetDoc ? sheetDoc->DataOB() : nullptr;
            // The sheet gets the position of its own data, since a linked sheet moves through
            // other records than the window's bookmark points to.
            return current->Refresh(data, sheetData ? sheetData->Bookmark() : Variant::null(), param);
        });
        sheetRecordPanel(current, docOB, current->DocOB(), runFilterSet(docOB));
        // Sheets with related expressions are only marked here, not refreshed along with the
        // current one.
        for (int tab : dependentTabs())
            if (const auto info = sheetInfoAt(aSI, tab - 1))
                info->setSlot(layout::SheetInfo::NeedRefresh, Variant(true));
        return false;
    });
}

// ---------------------------------------------------------------- activation and messages

void MultiSheetWindow::activateHost()
{
    state().activated = true;
    // The first activation makes sheet 1; later ones keep the sheet that was current.
    if (curSheet == 0 && tabCount() > 0)
        selectSheet(1);
    // Shown again when the window comes back to the front.
    showDocumentFunctions(commandsDoc(), true);
    if (const DocObjectPtr d = commandsDoc())
        d->EnableCommands(true, doc::category::All);
    enableActivationCommands();
    // On a later activation nothing else sends this message, as selectSheet is not run again.
    if (DocSheetApi* current = sheet())
        current->PostMsg(msg::Activate);
}

void MultiSheetWindow::deactivateHost() {}

// Answers a sheet's own events; index tells which sheet sent them. Activate and AfterMove end
// here, and the rest goes to handleMessage. Events that arrive while the window unloads are
// dropped, because sheets are then being deleted.
void MultiSheetWindow::sheetEvent(int index, int msgId)
{
    Proc p(m_bug, procName("QELDsh_PostEvent"), Proc::LocalTop, QString::number(msgId));
    p.run([&] {
        if (state().unloading || !docOB)
            return;
        DocSheetApi* from = sheetAt(index);
        if (msgId == msg::Activate && from) {
            Variant none;
            from->Execute(QStringLiteral("SetFocusToActiveCtrl"), none);
            from->Execute(QStringLiteral("cmdAttachPropH"), none);
            sheetRecordPanel(sheet(), docOB, commandsDoc(), runFilterSet(docOB));
            return;
        }
        if (msgId == msg::AfterMove && from) {
            const SDObjectPtr data = docOB->DataOB();
            const ds::CachePtr cache = data ? data->Data() : nullptr;
            // Data standing past its end has no record to show, so it is moved to the first one
            // before the bookmark is read.
            if (cache && cache->isEOF())
                cache->MoveFirst();
            from->showBookmark(data ? data->Bookmark() : Variant());
            return;
        }
        handleMessage(msgId);
    });
}

void MultiSheetWindow::handleMessage(int msgId)
{
    if (msgId != msg::NavState)
        return;
    sheetRecordPanel(sheet(), docOB, commandsDoc(), runFilterSet(docOB));
    documentCurrency(docOB);
    docOB->EnableCommands(true, doc::category::Navigation);
}

// The window's document takes over the flag from the current sheet's document, so a command sees
// the state of the sheet on view.
void MultiSheetWindow::beforeCommand()
{
    if (const DocObjectPtr d = commandsDoc())
        docOB->isBrowserVisible = d->isBrowserVisible;
}

// ---------------------------------------------------------------- callbacks

bool MultiSheetWindow::callBack(const QString& notice)
{
    // Returns true for a notice that was dealt with. The strip is disabled here until
    // DataRestored, so the user cannot switch sheets by a tab while changes are pending;
    // selectSheet called from code still works.
    if (same(notice, "DataChanged")) {
        notifyChanged(notice);
        docOB->EnableCommands(true, doc::category::All);
        m_tabs->setEnabled(false);
        return true;
    }
    if (same(notice, "DataRestored")) {
        docOB->isChanged = false;
        docOB->NotifyContainer(notice);
        docOB->EnableCommands(true, doc::category::All);
        m_tabs->setEnabled(true);
        return true;
    }
    if (same(notice, "ChangeButtons")) {
        docOB->CheckTop();
        docOB->CheckBottom();
        docOB->EnableCommands(true, doc::category::All);
        // Null data and bookmark mean a refresh of the current sheet where it stands.
        Refresh(nullptr, Variant::null(), Variant::missing());
        return true;
    }
    if (same(notice, "ntfyOrderChanged")) {
        // Order and row filter notices concern the window's own rows, so they count only while
        // sheet 1 is current.
        if (curSheet != 1)
            return false;
        orderChanged(*docOB);
        return true;
    }
    if (same(notice, "ntfyActiveControlChanged")) {
        DocSheetApi* first = sheetAt(1);
        if (curSheet != 1 || !first)
            return false;
        if (const DocObjectPtr d = first->DocOB())
            wincmd::applyRowFilterStatus(*d, first->rowFilterStatus(), state().activated);
        return true;
    }
    if (same(notice, "ListBookmarkChanged")) {
        // The bookmark is taken over before NavState is posted, since that message updates the
        // record panel and the navigation commands.
        takeListBookmark(*docOB, hostedDoc());
        postToHost(msg::NavState);
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- closing and showing again

bool MultiSheetWindow::mayCloseWithEscape()
{
    // Escape closes only a link form with a sheet on view, and only when no rows are selected,
    // nothing is changed and no drop-down list is open.
    DocSheetApi* current = sheet();
    if (!state().isLinkForm || !current)
        return false;
    if (current->selectedRowCount() > 0 || docOB->isChanged)
        return false;
    return !current->hasOpenDropDown();
}

void MultiSheetWindow::hideAsLink()
{
    hideFrame(*this, subWindow());
    // The choice is made by the first sheet, whichever tab is current.
    if (DocSheetApi* first = sheetAt(1)) {
        Variant suffix(state().cmdSuffix);
        first->Execute(QStringLiteral("cmdSelectRecordID"), suffix);
    }
}

// Applies the request's filter and order first and then looks for the record, so the search runs
// over the rows that will be shown. Without a record id and without a change, nothing happens.
void MultiSheetWindow::showData(ShowRequest& request)
{
    const SDObjectPtr data = docOB->DataOB();
    const ds::CachePtr cache = data ? data->Data() : nullptr;
    if (!cache)
        return;
    const bool changed = applyFilterAndOrder(cache, request);
    if (const std::optional<QString> archive = openerArchiveFilter(*docOB, state().scriptParent, false))
        applyArchiveFilter(cache, *archive);
    if (request.dataId == 0 && !changed)
        return;
    const bool found = request.dataId != 0 && cache->Find(QStringLiteral("ID=") + QString::number(request.dataId), 0);
    // A record that is not found still leads to a refresh if filter or order changed, because the
    // rows are different ones.
    if (!found && !changed)
        return;
    // Top and bottom are worked out again after the move and before the commands are enabled.
    docOB->CheckTop();
    docOB->CheckBottom();
    if (const DocObjectPtr d = commandsDoc())
        d->EnableCommands(true, doc::category::All);
    Refresh(data, data->Bookmark(), request.params ? Variant(request.params) : Variant());
}

// Takes the sheets down from the last to the first. With three slots the loop visits 2 and 1 and
// skips the unused 0. For each sheet the close script comes first, while its document still
// exists, and the slot is emptied before the delete, so sheetAt cannot return a sheet that is
// going away.
void MultiSheetWindow::releaseHost()
{
    for (std::size_t i = m_sheets.size(); i-- > 1;) {
        DocSheetApi* s = m_sheets[i].data();
        if (!s)
            continue;
        if (const DocObjectPtr d = s->DocOB())
            docCloseScript(*d);
        s->Cleanup();
        m_sheets[i] = nullptr;
        delete s;
        m_bug.RaiseShutdownError();
    }
    curSheet = 0;
}

void MultiSheetWindow::relabel(const Variant& language)
{
    // Remembered for sheets that are made later; the loader applies it to them.
    m_language = language;
    for (int i = 0; i < sheetCount(aSI); ++i) {
        const auto info = sheetInfoAt(aSI, i);
        if (!info)
            continue;
        // The language goes into the info before its caption is read for the tab. An info whose
        // tab was removed is updated too, but tabOf gives -1 for it.
        info->setSlot(layout::SheetInfo::Language, Variant::fromLong(language.toLongOr(0)));
        if (const int tab = tabOf(i + 1); tab >= 0)
            m_tabs->setTabText(tab, info->caption());
    }
    for (std::size_t i = 1; i < m_sheets.size(); ++i)
        if (DocSheetApi* s = m_sheets[i].data(); s && s->DocOB())
            s->applyLanguage(language);
}

// Writes the infos to the layout in tab order: tabs carrying 1, 3 and 2 store the infos of sheets
// 1, 3 and 2. aSI itself is not reordered, so the numbers in the open window stay valid.
void MultiSheetWindow::giveSheetsBack()
{
    auto md = std::dynamic_pointer_cast<layout::MDInfo>(docOB ? docOB->LayoutOB() : nullptr);
    if (!md)
        return;
    // The sheets in the order of their tabs; a removed tab's sheet is not stored.
    std::vector<Variant> inTabOrder;
    for (int tab = 0; tab < m_tabs->count(); ++tab)
        if (const auto info = sheetInfo(sheetOfTab(tab)))
            inTabOrder.push_back(Variant(ObjectPtr(info)));
    // With no tabs at all, the infos are stored as they were instead of an empty list.
    md->setSheets(inTabOrder.empty() ? aSI : Variant(VariantArray::fromList(std::move(inTabOrder))));
}

std::shared_ptr<layout::SheetInfo> MultiSheetWindow::sheetInfo(int index) const
{
    return index >= 1 ? sheetInfoAt(aSI, index - 1) : nullptr;
}

// Searches the tabs because a move separates position from number. -1 means the sheet has no tab,
// though its info may still exist.
int MultiSheetWindow::tabOf(int index) const
{
    for (int tab = 0; tab < m_tabs->count(); ++tab)
        if (sheetOfTab(tab) == index)
            return tab;
    return -1;
}

int MultiSheetWindow::sheetOfTab(int position) const
{
    const QVariant data = m_tabs->tabData(position);
    // A tab without data counts as unmoved: position 0 is sheet 1.
    return data.isValid() ? data.toInt() : position + 1;
}

int16_t MultiSheetWindow::GetServerID()
{
    return docOB ? docOB->serverID() : 0;
}

// Does nothing for a sheet that was never made. It leaves curSheet, the tab and the info alone, so
// a caller that unloads the current sheet must reset curSheet itself, as MultiSheetProps does.
void MultiSheetWindow::unloadSheet(int index)
{
    DocSheetApi* s = sheetAt(index);
    if (!s)
        return;
    if (const DocObjectPtr d = s->DocOB())
        docCloseScript(*d);
    s->Cleanup();
    if (docOB)
        docOB->RemoveLO(*s);
    m_sheets[std::size_t(index)] = nullptr;
    delete s;
    m_bug.RaiseShutdownError();
}

// Builds a new array with the info at the end and returns its sheet number. An entry without an
// info is copied as an empty one, so the numbers of the sheets after it do not shift.
int MultiSheetWindow::appendSheetInfo(const std::shared_ptr<layout::SheetInfo>& info)
{
    std::vector<Variant> sheets;
    for (int i = 0; i < sheetCount(aSI); ++i)
        sheets.push_back(Variant(ObjectPtr(sheetInfoAt(aSI, i))));
    sheets.push_back(Variant(ObjectPtr(info)));
    aSI = Variant(VariantArray::fromList(std::move(sheets)));
    return sheetCount(aSI);
}

void MultiSheetWindow::removeTab(int position)
{
    // Qt makes a neighbouring tab current after a removal; the flag keeps that from loading its
    // sheet, and the caller selects one afterwards.
    m_selecting = true;
    m_tabs->removeTab(position);
    m_selecting = false;
}

// The moved tab becomes the current one in the strip, so this fits only the tab of the current
// sheet, which is the one ShiftPropOB passes. The flag keeps the move from being taken for a
// click.
void MultiSheetWindow::moveTab(int from, int to)
{
    m_selecting = true;
    m_tabs->moveTab(from, to);
    m_tabs->setCurrentIndex(to);
    m_selecting = false;
}

void MultiSheetWindow::fontChanged(const QFont& font)
{
    m_tabs->setFont(font);
    if (DocSheetApi* current = sheet())
        current->setFont(font);
}

void MultiSheetWindow::updateLayoutPrefs()
{
    // The first sheet alone is asked for its layout preferences; if it was never made, there is
    // nothing to collect.
    if (DocSheetApi* first = sheetAt(1))
        first->UpdateLayoutPrefs();
}

}  // namespace qel
