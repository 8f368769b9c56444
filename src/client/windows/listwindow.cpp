/*
 * Hosts a grid that shows records as a list and ties it to the document object behind the window.
 * Init stores the data, prepares the scripts and then initializes the grid; layoutHost completes
 * the layout before the grid builds from it. Grid signals and activation mostly end as posted
 * messages, which handleMessage turns into command states and record panel updates. Saves made
 * elsewhere are gathered and followed once through a zero timer. state().isCachedList splits much
 * of the behaviour: lists directly over a QELObjCache get other commands and save settings than
 * the rest.
 */
#include "client/windows/listwindow.h"

#include "client/data/datahooks.h"
#include "client/document/cellstyles.h"
#include "client/document/dochooks.h"
#include "client/document/forminfo.h"
#include "client/document/prophandler.h"
#include "client/grid/gridmodel.h"
#include "client/grid/gridview.h"
#include "client/grid/qelgrid.h"
#include "client/grid/shownterms.h"
#include "client/shell/forms/formlookup.h"
#include "client/shell/mainwin/status.h"
#include "client/windows/commands/info_views.h"
#include "client/windows/listuserfields.h"
#include "client/windows/rtfeatures.h"
#include "components/layout/layout.h"
#include "shared/keys.h"

#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace qel {

using namespace window;

namespace {

// Answers false when there is no data object or no record cache, so callers need no test of their
// own.
bool isDocumentType(const SDObjectPtr& data, const char* type)
{
    return data && data->Data() && same(data->Data()->TypeName(), type);
}

}  // namespace

ListWindow::ListWindow(QWidget* parent) : DataWindow(Kind::List, *this, parent)
{
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    m_grid = new QELGrid(this);
    m_grid->setAllowAddNew(true);
    m_grid->setAllowDelete(true);
    m_grid->setAllowUpdate(true);
    // The grid stays hidden until Init has finished its setup and shows it.
    m_grid->setVisible(false);
    box->addWidget(m_grid);
    connect(m_grid, &QELGrid::PostEvent, this, &ListWindow::postEvent);
    // The callback captures this, so the returned handle is kept and given to unlisten in the
    // destructor; otherwise a later save could call into a destroyed window.
    m_saveListener = QELRefreshHandler::listen(
        [this](const QString& objectName, const ds::QELObjCache* source) { tableSaved(objectName, source); });
    connect(m_grid, &QELGrid::SelChanged, this, &ListWindow::selectionChanged);
    connect(m_grid, &QELGrid::RowChange, this, [this](Variant&, int) {
        if (m_grid)
            m_grid->PostHostMsg(msg::NavState);
    });
    // The record panel shows the database's count of a large set first; the
    // count of its keys, once they are all read, replaces it.
    connect(m_grid->model(), &grid::GridModel::countCompleted, this, [this] {
        if (m_grid)
            m_grid->PostHostMsg(msg::NavState);
    });
    connect(m_grid, &QELGrid::KeyDown, this, &ListWindow::gridKeyDown);
    // The grid passes the list group of the designer to the window.
    m_grid->setBrowseILP(this);
    // The grid taking the focus binds the designer to the list.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        // Rebinding happens when the focus lands on a widget inside the grid and the designer is
        // still bound to something else. Moving between widgets of the same grid therefore does
        // not bind it again.
        if (m_grid && now && m_grid->isAncestorOf(now) && PropHandler::instance().OB() != m_grid->ILP())
            InitPropH();
    });
}

int16_t ListWindow::GetServerID()
{
    return docOB ? docOB->serverID() : 0;
}

ListWindow::~ListWindow()
{
    QELRefreshHandler::unlisten(m_saveListener);
}

namespace {

// Whether two record caches show the same rows: one is the other or the
// Source it shows (at any depth).
bool sameRows(const ds::QELObjCache* a, const ds::QELObjCache* b)
{
    // Compares every cache on a's chain of sources with every cache on b's. If a shows C through
    // its Source and b is C itself, the answer is true; if either is null, it is false.
    for (const ds::QELObjCache* x = a; x; x = x->Source().get())
        for (const ds::QELObjCache* y = b; y; y = y->Source().get())
            if (x == y)
                return true;
    return false;
}

}  // namespace

void ListWindow::tableSaved(const QString& objectName, const ds::QELObjCache* source)
{
    // The active window is left out, as is one that is being unloaded or has no document.
    if (!docOB || state().unloading || isActiveForm())
        return;
    const SDObjectPtr data = docOB->DataOB();
    const ds::CachePtr cache = data ? data->Data() : nullptr;
    if (!cache || cache->TypeName().compare(objectName, Qt::CaseInsensitive) != 0)
        return;
    // A window over the list's own rows saved: they hold the change, the
    // list only shows them again.
    const After wanted = sameRows(cache.get(), source) ? After::ShowAgain : After::ReadAgain;
    // The timer starts just for the first save noted since the last follow-up; later ones merely
    // raise m_afterOtherSave. A burst of saves thus leads to one refresh, run from the event loop
    // after the saving code has returned.
    if (m_afterOtherSave == After::Nothing)
        QTimer::singleShot(0, this, [this] { followOtherSave(); });
    // The stronger wish wins, which relies on the After values ranking ReadAgain above ShowAgain
    // and both above Nothing. A ShowAgain followed by a ReadAgain ends as one ReadAgain.
    m_afterOtherSave = std::max(m_afterOtherSave, wanted);
}

void ListWindow::followOtherSave()
{
    Proc p(m_bug, procName("FollowOtherSave"));
    p.setErrorAction(action::Quiet);
    p.run([&] {
        const After what = m_afterOtherSave;
        // Reset before the tests below, because tableSaved starts a new timer only when it finds
        // Nothing here. Were it left set on an early return, later saves would no longer be
        // followed.
        m_afterOtherSave = After::Nothing;
        // The state is tested again since it may have changed before the timer fired. Unsaved
        // changes in the document or the grid make the list skip the refresh, so that the user's
        // input is not replaced.
        if (!docOB || state().unloading || !m_grid || docOB->isChanged || m_grid->DataChangedFlag())
            return;
        if (what == After::ShowAgain) {
            // Read from the cache again where they stand; the current row stays.
            m_grid->model()->syncRows();
            return;
        }
        // The grid's refresh of all rows stays on the current row.
        m_grid->refreshAll();
    });
}

IQELDoc* ListWindow::hostedDoc() const
{
    return m_grid.data();
}

void ListWindow::postToHost(int msgId)
{
    if (m_grid)
        m_grid->PostHostMsg(msgId);
}

// ---------------------------------------------------------------- layout and binding

namespace {

const QString kColumnWidths = QStringLiteral("ListColWidths");
const QString kStyles = QStringLiteral("Styles");
const QString kAlternatingRows = QStringLiteral("AlternatingRowStyle");

// The columns of the list's layout up to the first empty element.
void forEachColumn(const DocObjectPtr& doc, const std::function<void(layout::CellInfo&)>& f)
{
    // A layout that is not a DSInfo, or one without a cell array, simply has no columns to visit.
    auto layout = std::dynamic_pointer_cast<layout::DSInfo>(doc->LayoutOB());
    const Variant cells = layout ? layout->cellArray() : Variant();
    if (cells.kind() != Variant::Kind::Array)
        return;
    for (const Variant& v : cells.array().items()) {
        auto cell = std::dynamic_pointer_cast<layout::CellInfo>(v.isObject() ? v.toObject() : nullptr);
        // The first element that is not a CellInfo ends the walk, so cells after a gap are not
        // visited.
        if (!cell)
            break;
        f(*cell);
    }
}

}  // namespace

void ListWindow::withLayoutPrefs(const char* procedure, const std::function<void(SectionTree&)>& work)
{
    // Nothing without a form descriptor; a failure ends the walk quietly.
    Proc p(m_bug, procName(procedure));
    p.setErrorAction(action::Quiet);
    p.run([&] {
        if (const FormInfoPtr fi = docOB ? docOB->FInfo() : nullptr)
            work(*fi->LayoutPrefs());
    });
}

void ListWindow::setLayoutPrefs()
{
    withLayoutPrefs("SetLayoutPrefs", [&](SectionTree& prefs) {
        forEachColumn(docOB, [&](layout::CellInfo& cell) {
            // Widths are stored per column under its base key. A missing entry reads as 0, and
            // then the width from the layout stays; a stored 120 replaces it.
            const int32_t width = prefs.sectionValue(kColumnWidths, cell.baseKey()).toLongOr(0);
            if (width > 0)
                cell.setWidth(width);
        });
        // Only the flag is set here; layoutHost combines it with the design's choice and the
        // program-wide switch when it sets the grid.
        const DocObjectPtr owner = docOB->ScriptOB() ? docOB->ScriptOB() : docOB;
        owner->isAlternatedRowsFromMenu = prefs.sectionValue(kStyles, kAlternatingRows).isTrue();
    });
}

void ListWindow::updateLayoutPrefs()
{
    withLayoutPrefs("UpdateLayoutPrefs", [&](SectionTree& prefs) {
        forEachColumn(docOB, [&](layout::CellInfo& cell) {
            prefs.setSectionValue(kColumnWidths, cell.baseKey(), Variant(int32_t(cell.width())));
        });
        // What is stored is the program-wide switch as it stands now. setLayoutPrefs reads it back
        // as the user's choice for this form.
        prefs.setSectionValue(kStyles, kAlternatingRows, Variant(cellstyle::CellStyles::program().alternatingRows()));
    });
}

void ListWindow::SetRTFeatures()
{
    Proc p(m_bug, procName("SetRTFeatures"));
    p.setErrorAction(action::Quiet);
    p.run([&] {
        const FormInfoPtr fi = docOB ? docOB->FInfo() : nullptr;
        if (!fi || !fi->RTFeatures || !m_grid)
            return;
        auto layout = std::dynamic_pointer_cast<layout::DSInfo>(docOB->LayoutOB());
        if (!layout || !layout->cellArray().isArray())
            return;
        // The features work on the layout's cells, so this has to run before InitLayout builds the
        // grid from them. The answer tells the grid whether there are required fields.
        m_grid->setRequiredFieldsExist(applyListFeatures(layout->cellArray(), *fi));
    });
}

void ListWindow::initializeKind(const Variant&)
{
    // Starting values for a list. layoutHost later sets isEditable and isDeletable from the
    // layout's lock, and handleMessage clears noAddNewByOld for some row types.
    docOB->isEditable = true;
    docOB->isDefaultDataEnabled = false;
    docOB->isDeletable = true;
    docOB->noAddNewByOld = true;
    state().how = doc::formkind::List;
}

ObjectPtr ListWindow::defaultLayout(SDObject&)
{
    return layout::DSInfo::make();
}

bool ListWindow::layoutHost()
{
    if (!m_grid)
        return false;
    // The order matters: user fields add columns, the run-time features may then change them, and
    // the stored widths are applied to the full set. InitLayout comes last because it works from
    // the finished layout.
    createUserFields();
    SetRTFeatures();
    setLayoutPrefs();
    const bool result = m_grid->InitLayout(Variant());
    auto layout = std::dynamic_pointer_cast<layout::DSInfo>(docOB->LayoutOB());
    if (!layout)
        return result;
    // A list of documents without link settings opens its own form for a row.
    const FormInfoPtr fi = docOB->FInfo();
    // The form's own ID is filled in only when neither link setting is present, so a link chosen
    // in the design is kept. FormType is a set of bits, hence the mask.
    if (layout->number(layout::DSInfo::IDLinkForm) == 0 && layout->text(layout::DSInfo::LinkQELIndex).isEmpty() &&
        fi && (fi->stored().FormType & doc::formkind::Document) != 0)
        layout->setSlot(layout::DSInfo::IDLinkForm, Variant::fromLong(fi->FormID()));
    // Alternating rows: the design's, the user's stored choice or the
    // program-wide switch; the design's is kept for that switch.
    const DocObjectPtr owner = docOB->ScriptOB() ? docOB->ScriptOB() : docOB;
    // The design's choice is kept apart from the combined value, so that it is still known when
    // the user's choice or the program-wide switch changes.
    owner->isAlternatingRowsFromDesign = layout->flag(layout::DSInfo::Alternate);
    m_grid->setAlternateRows(owner->isAlternatingRowsFromDesign || owner->isAlternatedRowsFromMenu ||
                             cellstyle::CellStyles::program().alternatingRows());
    m_grid->OnGetStyle = layout->text(layout::DSInfo::OnGetStyle);
    const bool locked = layout->flag(layout::DSInfo::Locked);
    docOB->setLockState(doc::lock::ListLocked, locked);
    // With automatic editing off, the records open locked until the user starts editing.
    if (dataProgramValues().NoAutoEdit && !docOB->isReport())
        docOB->setLockState(doc::lock::NoAutoEdit, true);
    // These two flags follow the design's lock alone. The NoAutoEdit lock set above is a separate
    // lock state and does not clear them.
    docOB->isEditable = !locked;
    docOB->isDeletable = !locked;
    docOB->isGrid = true;
    docOB->isBrowserVisible = false;
    return result;
}

void ListWindow::createUserFields()
{
    // A failure leaves the columns the layout script made.
    Proc p(m_bug, procName("CreateUserFields"));
    p.setErrorAction(action::Quiet);
    p.run([&] {
        if (auto layout = std::dynamic_pointer_cast<layout::DSInfo>(docOB->LayoutOB()))
            addListUserFields(*layout, state().userFieldsSource);
    });
}

int ListWindow::contentShortfall() const
{
    const grid::GridView* view = m_grid ? m_grid->GridCtrl() : nullptr;
    if (!view || !view->isVisible())
        return 0;
    // The width by which the columns exceed the visible area: columns of 900 in a viewport of 640
    // give 260. Columns that fit give 0, never a negative number.
    return std::max(0, view->horizontalHeader()->length() - view->viewport()->width());
}

bool ListWindow::Init(const SDObjectPtr& data, const Variant& bookmark)
{
    Proc p(m_bug, procName("IQELDoc_Init"));
    return p.run(false, [&]() -> bool {
        if (!data || !m_grid)
            qel::raise(err::ObjectVariableNotSet, procName("IQELDoc_Init"));
        // The document gets its data and bookmark before the menu, the scripts and the grid are
        // set up, since those steps work through docOB.
        docOB->setDataOB(data);
        docOB->DataBKM = bookmark;
        const ds::CachePtr cache = data->Data();
        // typeName() and TypeName() are different calls. This one is compared with a cache class
        // name, while TypeName() gives the type of the rows, such as "GDocument" further down.
        state().isCachedList =
            cache && cache->typeName().compare(QLatin1String("QELObjCache"), Qt::CaseInsensitive) == 0;
        // The functions menu first: the scripts add their items and the
        // type's stored scripts to it.
        p.step([&] { initFunctionMenu(*docOB, state().isCachedList, doc::funcmenu::List); });
        p.step([&] { docInitScript(*docOB, state().scriptParent); });
        const DocObjectPtr scriptDoc = docOB->ScriptOB();
        // The scripts reach the grid's switches and columns as "_list_".
        p.step([&] {
            Variant face;
            if (scriptDoc && m_grid->Execute(QStringLiteral("GetIQELUIObject"), face) && face.isObject())
                docScriptObject(*scriptDoc, QStringLiteral("_list_"), face.toObject());
        });
        // ... and the window's own properties as "_form_".
        p.step([&] { docScriptObject(*docOB, QStringLiteral("_form_"), formFace()); });
        // The script document gets the record cache itself as "DocData", not the data object
        // around it; showData hands over the new cache when the data changes.
        if (state().isCachedList && scriptDoc)
            docScriptObject(*scriptDoc, QStringLiteral("DocData"), cache);
        // A list directly over a cache turns the grid's own row cache off, and automatic new rows
        // and saving on; other lists have it the other way round.
        m_grid->rowCache = !state().isCachedList;
        const bool result = m_grid->Init(data, bookmark);
        m_grid->setAutoNew(state().isCachedList);
        m_grid->setAutoSave(state().isCachedList);
        if (scriptDoc && !scriptDoc->isDocInitialized) {
            // Set before the script runs, so that a failure in it or a nested Init does not start
            // it a second time. The flag sits on the script document, so a second Init with the
            // same one skips this block.
            scriptDoc->isDocInitialized = true;
            p.step([&] { docEvaluateScript(*scriptDoc, handler(QStringLiteral("*Doc_Initialize"))); });
            // The value texts the scripts defined for the grid's select columns.
            p.step([&] {
                // The value texts are fetched after *Doc_Initialize because that script may define
                // them.
                for (const ObjectPtr& list : docScriptValueTexts(*scriptDoc)) {
                    Variant texts(list);
                    m_grid->Execute(QStringLiteral("setValueTexts"), texts);
                }
            });
            if (docOB->useCustomEditFunctions)
                p.step([&] { docEvaluateScript(*scriptDoc, handler(QStringLiteral("Doc_Refresh"))); });
        }
        p.step([&] { docOB->InitReportsMenuSection(doc::funcmenu::List); });
        p.step([&] { wincmd::noteViewForms(*docOB); });
        const FormInfoPtr fi = docOB->FInfo();
        docOB->isFilterRemoveable = fi && !fi->RTFilter.isEmpty();
        p.step([&] { docOB->isRegister = UIGlobalForms::IsRegister(data); });
        m_grid->setVisible(true);
        // Cached lists are finished here. The default values and the default filter in the caption
        // are for the other lists.
        if (state().isCachedList)
            return result;
        if (!same(cache ? cache->TypeName() : QString(), "GDocument"))
            docOB->isDeletable = true;
        p.step([&] { docOB->InitDefaults(false); });
        if (!docOB->DefaultFilter.isEmpty())
            setCaption(withFilter(caption(), docOB->DefaultFilter));
        return result;
    });
}

bool ListWindow::Refresh(const SDObjectPtr& data, const Variant& bookmark, const Variant& param)
{
    Proc p(m_bug, procName("IQELDoc_Refresh"));
    return p.run(false, [&]() -> bool {
        if (!docOB || !m_grid)
            return false;
        return refreshUnstable(docOB, [&] { return m_grid->Refresh(data, bookmark, param); });
    });
}

// ---------------------------------------------------------------- activation and messages

void ListWindow::activateHost()
{
    Proc p(m_bug, procName("Form_Activate"));
    p.setErrorAction(action::GoOn);
    p.run([&] {
        QELStatus::instance().RecInfo(docOB ? docOB->DataOB() : nullptr, runFilterSet(docOB), false,
                                      state().selRowCount, 0, -1, false);
        if (!m_grid)
            return;
        m_grid->setAllowRowSelect(true);
        Variant none;
        m_grid->Execute(QStringLiteral("Show"), none);
        const QWidget* frame = subWindow();
        // A minimized window or a hidden grid does not get the keyboard focus.
        if (!(frame && frame->isMinimized()) && m_grid->isVisible())
            m_grid->setFocus();
        // AfterInit is posted on the first activation only, and ahead of the Activate message that
        // follows each time.
        if (!state().activatedOnce) {
            state().activatedOnce = true;
            m_grid->PostHostMsg(msg::AfterInit);
        }
        m_grid->PostHostMsg(msg::Activate);
        enableActivationCommands();
    });
}

void ListWindow::deactivateHost()
{
    CommandRegistry& registry = commandRegistry();
    // The counterpart of the Activate message for ordinary lists: what that enabled is disabled
    // here, and the three default-data commands it disabled are enabled again for the next window.
    registry.Disable(QStringLiteral("cmdViewAsDoc"));
    for (const char* name : {"cmdApplyDefaultData", "cmdSaveDefaultData", "cmdDeleteDefaultData"})
        registry.Enable(QLatin1String(name), true, false);
}

void ListWindow::handleMessage(int msgId)
{
    CommandRegistry& registry = commandRegistry();
    const SDObjectPtr data = docOB->DataOB();
    switch (msgId) {
    case msg::Activate:
        // A cached list whose scripts bring custom edit functions is treated like an ordinary
        // list, here as well as under EnableCommands and in callBack.
        if (state().isCachedList && !docOB->useCustomEditFunctions) {
            state().activated = true;
            showDocumentFunctions(docOB, true);
            if (const auto menu = docOB->FuncMgr())
                menu->setEnabled(true);
            for (const char* name : {"cmdViewArticleInfo", "cmdViewOrderedArticles", "cmdViewLastPurchase",
                                     "cmdToolsSaveForm", "cmdToolsSaveFormAs"})
                registry.Enable(QLatin1String(name), true, false);
            // Shipment rows can be browsed but not printed, edited or deleted from this list.
            if (isDocumentType(data, "SPShipmentRow")) {
                docOB->EnableCommands(true, doc::category::FilterOrder);
                docOB->isNavigable = true;
                docOB->isPrintable = false;
                docOB->isEditable = false;
                docOB->isDeletable = false;
                docOB->noAddNewByOld = false;
            }
            docOB->EnableCommands(true, cmdcat::CacheList);
            for (const char* name : {"cmdDataSaveEx", "cmdViewFormProps", "cmdFilePreview", "cmdFilePreviewEx",
                                     "cmdFilePrint", "cmdFilePrintFast"})
                registry.Enable(QLatin1String(name), true, false);
        } else {
            if (isDocumentType(data, "BDBookingO") || isDocumentType(data, "SDInvoice") ||
                isDocumentType(data, "PDInvoice"))
                docOB->noAddNewByOld = false;
            showDocumentFunctions(docOB, true);
            if (const auto menu = docOB->FuncMgr())
                menu->setEnabled(true);
            state().activated = true;
            docOB->EnableCommands(true, doc::category::All);
            registry.Enable(QStringLiteral("cmdViewAsDoc"), true, false);
            for (const char* name : {"cmdApplyDefaultData", "cmdSaveDefaultData", "cmdDeleteDefaultData"})
                registry.Disable(QLatin1String(name));
            if (m_grid)
                m_grid->update();
        }
        // Sent for both kinds of list, after their commands have been set.
        forwardBare(QStringLiteral("cmdAttachPropH"));
        break;
    case msg::EnableCommands:
        // The same split as under Activate, but without the row-type rules, which need no
        // repeating as they set lasting flags on the document.
        if (!state().isCachedList || docOB->useCustomEditFunctions) {
            docOB->EnableCommands(true, doc::category::All);
        } else {
            docOB->EnableCommands(true, cmdcat::NavigationUnchanged);
            showDocumentFunctions(docOB, true);
            if (const auto menu = docOB->FuncMgr())
                menu->setEnabled(true);
            for (const char* name : {"cmdViewArticleInfo", "cmdViewOrderedArticles", "cmdViewLastPurchase"})
                registry.Enable(QLatin1String(name), true, false);
        }
        break;
    case msg::NavState:
        docOB->EnableCommands(true, state().isCachedList ? cmdcat::NavigationUnchanged : doc::category::Navigation);
        QELStatus::instance().RecInfo(data, runFilterSet(docOB), true, state().selRowCount, 0, -1, false);
        documentCurrency(docOB);
        break;
    case msg::SelChanged:
        // The stored count keeps this and selectionChanged from doing the work twice: whichever
        // comes first stores the new count, and the other then finds it unchanged and posts no
        // second NavState.
        if (m_grid && m_grid->SelRowCount() != state().selRowCount) {
            state().selRowCount = m_grid->SelRowCount();
            m_grid->PostHostMsg(msg::NavState);
        }
        break;
    default:
        break;
    }
}

void ListWindow::selectionChanged(int count)
{
    // The count is stored before NavState is posted, because the handler passes the stored count
    // to the record panel.
    if (count == state().selRowCount || !m_grid)
        return;
    state().selRowCount = count;
    m_grid->PostHostMsg(msg::NavState);
}

std::optional<QString> ListWindow::ctrlKeyCommand(int keyCode, int shiftState, bool pendingChanges)
{
    // The comparison is exact, so Ctrl+Shift+S is not taken as Ctrl+S and stays with the grid.
    if (shiftState != keys::shift::Ctrl)
        return std::nullopt;
    static const std::pair<int, const char*> always[] = {
        {keys::vk::PageUp, "cmdDataPrev"}, {keys::vk::PageDown, "cmdDataNext"},
        {keys::vk::Home, "cmdDataTop"}, {keys::vk::End, "cmdDataBottom"}};
    // The navigation keys answer their command whether or not changes are pending.
    for (const auto& [key, command] : always)
        if (keyCode == key)
            return QString::fromLatin1(command);
    static const std::pair<char, const char*> changed[] = {
        {'P', "cmdFilePrint"}, {'E', "cmdFilePreview"}, {'S', "cmdDataSave"}, {'R', "cmdDataRevert"}};
    for (const auto& [letter, command] : changed)
        if (keyCode == keys::vk::letter(letter))
            return pendingChanges ? QString::fromLatin1(command) : QString();
    return std::nullopt;
}

void ListWindow::gridKeyDown(int& keyCode, int& shiftState)
{
    Proc p(m_bug, procName("QELList_KeyDown"), Proc::LocalTop);
    p.run([&] {
        const bool pending = docOB && (docOB->isChanged || docOB->isAddNew);
        const std::optional<QString> command = ctrlKeyCommand(keyCode, shiftState, pending);
        if (!command)
            return;
        // keyCode is a reference, so the grid sees 0 and the key counts as used, even when the
        // command is empty and nothing is run.
        keyCode = 0;
        if (!command->isEmpty())
            QELCommands::instance().Execute(*command);
    });
}

// ---------------------------------------------------------------- callbacks

bool ListWindow::callBack(const QString& notice)
{
    // True means the notice was handled here; an unknown one falls through to false.
    const SDObjectPtr data = docOB->DataOB();
    if (same(notice, "BrowserDataChanged")) {
        const bool shipmentRows = state().isCachedList && isDocumentType(data, "SPShipmentRow");
        const bool orderRows = state().isCachedList && !state().isLinkForm && isDocumentType(data, "SDorderRow");
        // Shipment rows, and order rows that are not in a link form, do not pass the change on.
        // Every other list does.
        if (!shipmentRows && !orderRows)
            notifyChanged(notice);
        if (state().isCachedList)
            state().linkChanged = true;
        if (!state().isCachedList || docOB->useCustomEditFunctions)
            docOB->EnableCommands(true, doc::category::All);
        return true;
    }
    if (same(notice, "DataRestored")) {
        docOB->CancelUpdate(false, false);
        return true;
    }
    if (same(notice, "RowSaved")) {
        // Both flags are cleared before the container is told and the commands are set, so that
        // neither works with the state from before the save.
        docOB->isChanged = false;
        docOB->isAddNew = false;
        docOB->NotifyContainer(notice);
        docOB->EnableCommands(true, state().isCachedList ? doc::category::ListFind : doc::category::All);
        return true;
    }
    if (same(notice, "ntfyOrderChanged")) {
        orderChanged(*docOB);
        if (state().isCachedList)
            docOB->EnableCommands(true, cmdcat::NavigationUnchanged);
        else
            docOB->EnableCommands(state().activated, doc::category::Navigation | doc::category::FilterOrder);
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- closing and showing again

bool ListWindow::mayCloseWithEscape()
{
    // Escape closes link forms and cached lists only. Unsaved input, an open drop-down or selected
    // rows keep the window open, as the key is then meant for the grid.
    if (!(state().isLinkForm || state().isCachedList) || !m_grid)
        return false;
    return !m_grid->DataChangedFlag() && !m_grid->DropOpen() && m_grid->SelRowCount() <= 0;
}

void ListWindow::hideAsLink()
{
    forwardBare(QStringLiteral("UnloadLinkForm"));
    hideFrame(*this, subWindow());
    // In a cached list the row being edited is committed before tellLinkHidden runs, so the values
    // are in place by then.
    if (state().isCachedList && m_grid)
        m_grid->commitRow();
    tellLinkHidden(state(), hostedDoc());
}

void ListWindow::showData(ShowRequest& request)
{
    if (!m_grid)
        return;
    // Without a data object the list keeps its own rows and is merely steered: filter and order
    // first, then the record to go to, then the records to select, which are looked for in the
    // rows as filtered.
    if (!request.dataOB) {
        if (const std::optional<QString> archive = openerArchiveFilter(*docOB, state().scriptParent, false)) {
            const SDObjectPtr own = docOB->DataOB();
            if (own && applyArchiveFilter(own->Data(), *archive))
                m_grid->refreshAll();
        }
        Variant filter(request.filter), order(request.order), id(Variant::fromLong(request.dataId));
        m_grid->Execute(QStringLiteral("setFilter"), filter);
        m_grid->Execute(QStringLiteral("setOrder"), order);
        m_grid->Execute(QStringLiteral("listSetID"), id);
        if (!request.dataIdList.isEmpty()) {
            Variant list(request.dataIdList);
            m_grid->Execute(QStringLiteral("listSelectRecords"), list);
        }
        return;
    }
    const SDObjectPtr current = docOB->DataOB();
    // When the request wraps the same record cache as the current data, the current object is
    // kept, so the window does not swap it for a second wrapper around the same rows.
    const SDObjectPtr data = current && request.dataOB->Data() == current->Data() ? current : request.dataOB;
    if (const DocObjectPtr scriptDoc = docOB->ScriptOB())
        docScriptObject(*scriptDoc, QStringLiteral("DocData"), data->Data());
    // The document takes the new data and bookmark before Refresh, which passes that bookmark on
    // to the grid.
    docOB->setDataOB(data);
    docOB->DataBKM = data->Bookmark();
    const ds::CachePtr cache = data->Data();
    // The refresh below reads the rows with the condition.
    if (const std::optional<QString> archive = openerArchiveFilter(*docOB, state().scriptParent, false))
        applyArchiveFilter(cache, *archive);
    Variant params = request.params ? Variant(request.params) : Variant();
    Refresh(data, docOB->DataBKM, params);
    // The filter is set only if it differs from the cache's, ignoring case, which spares a second
    // read after Refresh. An empty request filter removes one that is still set.
    if (cache && request.filter.compare(cache->Filter(), Qt::CaseInsensitive) != 0) {
        Variant filter(request.filter);
        m_grid->Execute(QStringLiteral("setFilter"), filter);
    }
    // A saved order over a text kept in every language orders by the user's.
    if (const QString shown = cache ? grid::shownOrder(*cache, request.order) : QString();
        cache && shown.compare(cache->Order(), Qt::CaseInsensitive) != 0) {
        // The translated order is what gets compared and set, not the text of the request, so a
        // saved order already in force is not applied again.
        Variant order(shown);
        m_grid->Execute(QStringLiteral("setOrder"), order);
    }
    const FormInfoPtr fi = docOB->FInfo();
    // A filter chosen by selection is forgotten once the cache has no filter or another one. If
    // the cache still carries exactly that text, it stays.
    if (fi && cache && (cache->Filter().isEmpty() || cache->Filter() != fi->RTFilter)) {
        fi->RTFilter.clear();
        forwardBare(QStringLiteral("ClearFilterBySel"));
    }
}

void ListWindow::selectField(const ShowRequest& request)
{
    QString field;
    if (request.params) {
        try {
            // A parameter that cannot be read is reported and leaves the field empty;
            // cmdSelectField is forwarded all the same, with an empty name.
            field = request.params->get(QStringLiteral("SelectField")).toText().trimmed();
        } catch (const Error&) {
            reportIgnoredError();
        }
    }
    Variant name(field);
    forward(QStringLiteral("cmdSelectField"), name);
}

void ListWindow::fontChanged(const QFont& font)
{
    if (m_grid)
        m_grid->setFont(font);
}

}  // namespace qel
