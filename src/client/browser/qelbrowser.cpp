// The rows browser's life, layout, and the public members: one-line forwards
// to the collaborators of its context, and those that read the active
// sheet's grid.
#include "client/browser/qelbrowser.h"

#include "client/browser/browsercommands.h"
#include "client/browser/browsercontext.h"
#include "client/browser/newbyold.h"
#include "client/browser/rowrequests.h"
#include "client/browser/rowssave.h"
#include "client/browser/sheetgrids.h"
#include "client/browser/sheetload.h"
#include "client/browser/tabsfocus.h"
#include "client/document/docobject.h"
#include "client/document/prophandler.h"
#include "client/grid/gridview.h"
#include "client/grid/qelgrid.h"

#include <QtWidgets/QLineEdit>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QTabBar>

namespace qel {

using browser::sameName;
using layout::BrowInfo;

// The context is built before the body runs and gets this browser by reference; the body then
// fills it, with the tabs built before the splitter.
QELBrowser::QELBrowser(QWidget* parent) : QWidget(parent), m_c(std::make_unique<browser::BrowserContext>(*this))
{
    m_c->doc->ISDObject = IQELDoc::ref();
    m_c->tabsFocus->build(*this);
    m_c->split = new QSplitter(this);
    // Without this, dragging a handle could shrink a grid to no width at all.
    m_c->split->setChildrenCollapsible(false);
    m_c->split->hide();
    connect(m_c->split, &QSplitter::splitterMoved, this, [this](int, int) { m_c->grids->splitMoved(); });
    // Focus by Tab key and by click is needed here, as focusInEvent hands the focus on to the tabs
    // and grids.
    setFocusPolicy(Qt::StrongFocus);
}

QELBrowser::~QELBrowser()
{
    // The property handler outlives the browser, so a browser that is its current object withdraws
    // itself here. The test keeps a registration made by another object. The cast picks the
    // ILayoutProps part, whose address can differ from the browser's own under multiple
    // inheritance.
    PropHandler& ph = PropHandler::instance();
    if (ph.OB() == static_cast<ILayoutProps*>(this)) {
        ph.setOB(nullptr);
        ph.setScriptOB(nullptr);
    }
}

// ---------------------------------------------------------------- values given by the container

bool QELBrowser::IsItAddNewByOld() const
{
    return m_c->newByOld->active();
}

void QELBrowser::setIsItAddNewByOld(bool on)
{
    m_c->newByOld->setActive(on);
}

bool QELBrowser::hasDeepLinks() const
{
    return m_c->hasDeepLinks;
}

void QELBrowser::setSheetILP(ILayoutProps* props)
{
    // Held weakly, so the browser does not keep its hosting sheet alive; null clears the
    // reference.
    m_c->sheetILP = props ? props->ref() : std::weak_ptr<ILayoutProps>();
}

ILayoutProps* QELBrowser::SheetILP() const
{
    // The lock lasts only for this statement: the result is null once the hosting sheet is gone,
    // and a pointer returned does not keep it alive. Callers should fetch it anew rather than
    // store it.
    return m_c->sheetILP.lock().get();
}

void QELBrowser::setDocumentsFolder(const QString& folder)
{
    m_c->documentsFolder = folder;
    for (const auto& [number, g] : m_c->grids->all())
        g->DocumentsFolder = folder;
}

void QELBrowser::setCellDialogs(grid::CellDialogs* dialogs)
{
    m_c->cellDialogs = dialogs;
    for (const auto& [number, g] : m_c->grids->all())
        g->setCellDialogs(dialogs);
}

// ---------------------------------------------------------------- document interface

bool QELBrowser::SetMaster(IQELDoc* master)
{
    // A weak reference, so master and browser cannot keep each other alive; null detaches the
    // browser from its master. SetContainer does the same for the container.
    m_c->doc->Master = master ? master->ref() : std::weak_ptr<IQELDoc>();
    return true;
}

bool QELBrowser::SetContainer(IQELDoc* container)
{
    m_c->doc->Container = container ? container->ref() : std::weak_ptr<IQELDoc>();
    return true;
}

int32_t QELBrowser::GetUID()
{
    return m_c->doc->UID;
}

DocObjectPtr QELBrowser::DocOB()
{
    return m_c->doc;
}

bool QELBrowser::ICallBack(IQELDoc*, const QString& notice)
{
    Proc p(m_c->bug, QStringLiteral("QELBrowser.IQELDoc_ICallBack"));
    return p.run(false, [&] {
        if (sameName(notice, QStringLiteral("ntfySetFocusToHeader"))) {
            // Only the first grid shown tells the sheet; later ones are dropped.
            if (m_c->tabsFocus->firstHeaderFocus())
                m_c->doc->NotifyContainer(notice);
            // A dropped notice also counts as handled: the caller gets true whether or not the
            // container was told.
            return true;
        }
        // Passed to the load object only; unlike the two other notices, this branch does not
        // itself notify the container.
        if (sameName(notice, QStringLiteral("BrowserDataChanged"))) {
            m_c->load->rowsChanged();
            return true;
        }
        if (sameName(notice, QStringLiteral("BrowserDataRestored"))) {
            // The flag is cleared and the script sheets are enabled before the container is told,
            // so a container that looks at the browser during the notice finds it already
            // restored.
            m_c->doc->isChanged = false;
            m_c->load->enableScriptSheets(true);
            m_c->doc->NotifyContainer(notice);
            return true;
        }
        return false;
    });
}

// Just stores the two values. The overload that takes a bookmark is the one that loads rows.
void QELBrowser::Init(const SDObjectPtr& masterOB, int32_t formId)
{
    m_c->master = masterOB;
    m_c->formId = formId;
}

bool QELBrowser::Execute(const QString& command, Variant& param)
{
    Proc p(m_c->bug, QStringLiteral("QELBrowser.IQELDoc_Execute"));
    // The handler works on the caller's own param, so an answer written there goes straight back
    // to the caller.
    return p.run(false, [&] { return m_c->commands->run(command, param); });
}

// ---------------------------------------------------------------- layout

bool QELBrowser::InitLayout(const Variant& layoutArg)
{
    Proc p(m_c->bug, QStringLiteral("QELBrowser.IQELDoc_InitLayout"));
    return p.run(false, [&] {
        // A layout object in the argument comes first. An argument that is no object, or holds a
        // null one, falls back to the layout of the own document object.
        ObjectPtr ob = layoutArg.isObject() ? layoutArg.toObject() : nullptr;
        if (!ob)
            ob = m_c->doc->LayoutOB();
        auto layout = std::dynamic_pointer_cast<layout::DSInfo>(ob);
        // The cast also gives null for an object of another type. A new DSInfo is then stored in
        // the document object, so that it and the sheet array work on the same layout.
        if (!layout) {
            layout = layout::DSInfo::make();
            m_c->doc->setLayoutOB(layout);
        }
        // The sheet array from the layout; positions after the last sheet stay empty.
        browser::SheetArray& sheets = m_c->sheets;
        sheets.read(layout);
        m_c->doc->LOID = layout->loid();
        // The sheets are read before the mode is set and the tabs are built, since both steps
        // concern the sheets of the new layout.
        setDispMode(int(layout->number(layout::DSInfo::BrowMode)));
        QStringList captions = sheets.number();
        // A layout without sheets still gets one tab: makeDefault adds a sheet and returns its
        // caption, which replaces the empty list.
        if (sheets.count() == 0)
            captions = QStringList{sheets.makeDefault()};
        m_c->tabsFocus->setTabs(captions);
        // Has to follow makeDefault, so that a default sheet is in the array when it is written
        // back.
        sheets.writeBack();
        return true;
    });
}

int32_t QELBrowser::lastShiftedLoid() const
{
    return m_c->lastShiftedLoid;
}

int QELBrowser::DispMode() const
{
    return m_c->dispMode;
}

void QELBrowser::setDispMode(int mode)
{
    // Goes through the grids instead of setting the context's dispMode directly, because the grids
    // have to follow a change of mode.
    m_c->grids->setMode(mode);
}

// ---------------------------------------------------------------- state

int QELBrowser::sheetCount() const
{
    return m_c->sheets.count();
}

int QELBrowser::activeSheet() const
{
    return m_c->active;
}

std::shared_ptr<BrowInfo> QELBrowser::sheet(int position) const
{
    return m_c->sheets.at(position);
}

int QELBrowser::sheetSlots() const
{
    return m_c->sheets.slots();
}

QELGrid* QELBrowser::grid(int number) const
{
    return m_c->grid(number);
}

std::shared_ptr<BrowInfo> QELBrowser::activeInfo() const
{
    return m_c->activeInfo();
}

QELGrid* QELBrowser::activeGrid() const
{
    return m_c->activeGrid();
}

bool QELBrowser::rowsCopied() const
{
    return m_c->newByOld->rowsCopied();
}

const QString& QELBrowser::newByOldCaption() const
{
    return m_c->newByOld->caption();
}

const QString& QELBrowser::lastSaveError() const
{
    return m_c->rowsSave->lastError();
}

int32_t QELBrowser::lastSaveErrorNumber() const
{
    return m_c->rowsSave->lastErrorNumber();
}

QTabBar* QELBrowser::tabStrip() const
{
    return m_c->tabsFocus->tabs();
}

QSplitter* QELBrowser::splitter() const
{
    return m_c->split;
}

void QELBrowser::selectTab(int t)
{
    m_c->tabsFocus->selectTab(t);
}

// ---------------------------------------------------------------- showing, sizing, focus and keys

void QELBrowser::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    Proc p(m_c->bug, QStringLiteral("QELBrowser.UserControl_Show"), Proc::LocalTop);
    p.setErrorAction(action::Quiet);
    p.run([&] {
        // Before InitLayout has filled the sheet array there is nothing to load, so an early show
        // leaves the grids alone.
        if (m_c->sheets.count() == 0 || !isVisible())
            return;
        if (m_c->dispMode == dispmode::Tabs) {
            // The first tab is chosen only when no sheet is active; hiding and showing the browser
            // again keeps the current tab.
            if (m_c->active == 0)
                selectTab(1);
            // Comes after selectTab, because the tab choice decides which sheet and grid are the
            // active ones.
            m_c->columnScroll.init(activeInfo().get(), activeGrid());
        } else if (m_c->dispMode == dispmode::Single) {
            m_c->grids->load(1);
        } else {
            // The remaining modes show two grids, so sheets 1 and 2 are both loaded, without a tab
            // choice.
            m_c->grids->load(1);
            m_c->grids->load(2);
        }
        // Placing comes last, when the grids of the mode have been loaded.
        m_c->grids->place();
    });
}

void QELBrowser::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_c->grids->place();
}

void QELBrowser::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    m_c->tabsFocus->focusIn();
}

bool QELBrowser::eventFilter(QObject* watched, QEvent* event)
{
    // The tabs and focus object sees the event first. When it returns true the event is consumed
    // and the base class is not asked.
    return m_c->tabsFocus->filter(watched, event) || QWidget::eventFilter(watched, event);
}

bool QELBrowser::ShiftFocus(const QString& how)
{
    return m_c->tabsFocus->shiftFocus(how);
}

// ---------------------------------------------------------------- the active sheet's grid

QString QELBrowser::ActiveSheetName() const
{
    const auto b = activeInfo();
    return b ? b->expr() : QString();
}

QString QELBrowser::Text() const
{
    QELGrid* g = activeGrid();
    return g ? g->Text() : QString();
}

namespace {
QLineEdit* editorOf(QELGrid* g)
{
    // Null without a grid, without an open editor, or when the editor is not a line edit, as
    // qobject_cast passes null through. The selection members then answer with an empty text or 0.
    return g ? qobject_cast<QLineEdit*>(g->GridCtrl()->openEditor()) : nullptr;
}
}  // namespace

QString QELBrowser::SelText() const
{
    QLineEdit* e = editorOf(activeGrid());
    return e ? e->selectedText() : QString();
}

int QELBrowser::SelStart() const
{
    QLineEdit* e = editorOf(activeGrid());
    if (!e)
        return 0;
    // QLineEdit gives -1 as selection start when nothing is selected, so the cursor position
    // stands in. With "cde" selected in "abcdef" the start is 2 and SelLength is 3; with only the
    // cursor after "abc" they are 3 and 0.
    return e->hasSelectedText() ? e->selectionStart() : e->cursorPosition();
}

int QELBrowser::SelLength() const
{
    QLineEdit* e = editorOf(activeGrid());
    return e ? int(e->selectedText().size()) : 0;
}

Variant QELBrowser::CellArray() const
{
    QELGrid* g = activeGrid();
    // No grid gives an empty Variant, while a grid without cells gives an array with no elements.
    if (!g)
        return Variant();
    std::vector<Variant> cells;
    for (const auto& c : g->cells())
        cells.emplace_back(ObjectPtr(c));
    return Variant(VariantArray::fromList(std::move(cells)));
}

Variant QELBrowser::CurrentCellInfo() const
{
    QELGrid* g = activeGrid();
    // This value is what the caller gets when there is no grid or the grid leaves the parameter
    // alone; the result of Execute is not looked at.
    Variant cell = Variant::nothing();
    if (g)
        g->Execute(QStringLiteral("getActiveCell"), cell);
    return cell;
}

bool QELBrowser::CheckOpenCombos() const
{
    QELGrid* g = activeGrid();
    return g && g->DropOpen();
}

SDObjectPtr QELBrowser::GetOB(bool first) const
{
    const auto b = first && m_c->splitDisplay() ? sheet(0) : activeInfo();
    // The grid is found by the number kept in the sheet's layout, not by the sheet's position. An
    // empty first position or a grid not loaded yet gives null.
    QELGrid* g = b ? grid(int(b->number(BrowInfo::QELBrowNr))) : nullptr;
    return g ? g->DocOB()->DataOB() : nullptr;
}

std::vector<std::pair<QString, Variant>> QELBrowser::ParametersCollection()
{
    // Works on grid 1 whichever sheet is active. A failed load skips the look-up and gives an
    // empty list.
    QELGrid* g = m_c->grids->load(1) ? grid(1) : nullptr;
    return g ? g->ParametersCollection() : std::vector<std::pair<QString, Variant>>();
}

bool QELBrowser::ImportParameters(const QString& reportName, const QString& tableName)
{
    QELGrid* g = m_c->grids->load(1) ? grid(1) : nullptr;
    return g && g->ImportParameters(reportName, tableName);
}

void QELBrowser::RefreshRow()
{
    Proc p(m_c->bug, QStringLiteral("QELBrowser.RefreshRow"));
    p.run([&] {
        if (QELGrid* g = activeGrid())
            g->RefreshRow();
    });
}

void QELBrowser::EvaluateAllValidScripts()
{
    Proc p(m_c->bug, QStringLiteral("QELBrowser.EvaluateAllValidScripts"));
    p.run([&] {
        for (const auto& [k, g] : m_c->grids->all())
            if (k >= 1)
                g->EvaluateAllValidScripts();
    });
}

std::optional<bool> QELBrowser::DoOnNewRow() const
{
    QELGrid* g = activeGrid();
    // No answer is kept apart from false, so that the script event can leave its return value
    // untouched. With a grid, only mode 1 counts as the add-new row.
    if (m_c->active == 0 || !g)
        return std::nullopt;
    return g->AddNewMode() == 1;
}

// ---------------------------------------------------------------- clean-up

void QELBrowser::CleanupAll()
{
    Proc p(m_c->bug, QStringLiteral("QELBrowser.Cleanup"));
    p.setErrorAction(action::GoOn);
    p.run([&] {
        // Zeroed first, so that a request arriving during the clean-up, such as DoOnNewRow, finds
        // no active sheet.
        m_c->active = 0;
        m_c->data.clear();
        m_c->sheets.empty();
        m_c->master.reset();
        // Script requests are cut off before the document object and the grids go.
        m_c->rowRequests->detach();
        p.step([&] { m_c->doc->Cleanup(); });
        m_c->grids->dropAll(p);
        m_c->sheetILP.reset();
        // The array was emptied above but is released only after the grids have been dropped.
        m_c->sheets.release();
        PropHandler& ph = PropHandler::instance();
        // The same withdrawal as in the destructor, which repeats it because a browser can be
        // destroyed without this call.
        if (ph.OB() == static_cast<ILayoutProps*>(this)) {
            ph.setOB(nullptr);
            ph.setScriptOB(nullptr);
        }
    });
}

void QELBrowser::Cleanup()
{
    Proc p(m_c->bug, QStringLiteral("QELBrowser.IQELDoc_CleanUp"));
    p.run([&] {
        // Detached first, so no script asks for rows while the data objects are cleared. The
        // grids, the sheet array and the active sheet number stay, unlike in CleanupAll.
        m_c->rowRequests->detach();
        m_c->doc->Cleanup();
        m_c->data.clear();
    });
}

// ---------------------------------------------------------------- the face's typed requests

namespace {

// A typed request runs the handler of its sub-command in the frame of Execute; the answer is what the
// handler leaves in the parameter (the parameter as given when it leaves it alone).
Variant browserRequest(browser::Commands& commands, QELBug& bug, bool (browser::Commands::*handler)(Variant&),
                       Variant param)
{
    Proc p(bug, QStringLiteral("QELBrowser.IQELDoc_Execute"));
    // The handler writes into this function's own copy, so a value the caller passed in stays
    // unchanged. The handler's true or false is dropped.
    p.run(false, [&] { return (commands.*handler)(param); });
    return param;
}

}  // namespace

Variant QELBrowser::rowBookmark()
{
    return browserRequest(*m_c->commands, m_c->bug, &browser::Commands::rowBookmark, Variant());
}

void QELBrowser::setRowBookmark(const Variant& bookmark)
{
    browserRequest(*m_c->commands, m_c->bug, &browser::Commands::setRowBookmark, bookmark);
}

QString QELBrowser::rowFilter()
{
    return browserRequest(*m_c->commands, m_c->bug, &browser::Commands::rowFilter, Variant()).toText();
}

int QELBrowser::selectedRowCount()
{
    // The count starts at 0, so a handler that leaves it alone reports no selected rows; toLongOr
    // covers an answer that is not a number.
    return int(
        browserRequest(*m_c->commands, m_c->bug, &browser::Commands::selRowCount, Variant::fromLong(0)).toLongOr(0));
}

void QELBrowser::clearCacheAddNew()
{
    browserRequest(*m_c->commands, m_c->bug, &browser::Commands::clearCacheAddNew, Variant::missing());
}

void QELBrowser::markRequiredSheet(const Variant& position)
{
    browserRequest(*m_c->commands, m_c->bug, &browser::Commands::setRequiredFieldsExist, position);
}

void QELBrowser::applyLanguage(const Variant& language)
{
    browserRequest(*m_c->commands, m_c->bug, &browser::Commands::setLanguage, language);
}

}  // namespace qel
