/*
 * Keeps the rows browser's shared state and wires its collaborators together. The constructor
 * makes each collaborator with the parts it may use directly, and gives five of them a side object
 * that turns their questions into reads of the context or calls on another collaborator. A side
 * holds only a reference to the context, so state such as the active sheet, the display mode and
 * the row register exists once and is read anew on each call. The remaining members find the
 * active grid, translate a text, mark the layout and register a sheet's rows.
 */
#include "client/browser/browsercontext.h"

#include "client/browser/browsercommands.h"
#include "client/browser/masterdetail.h"
#include "client/browser/newbyold.h"
#include "client/browser/qelbrowser.h"
#include "client/browser/rowrequests.h"
#include "client/browser/rowssave.h"
#include "client/browser/sheetdesign.h"
#include "client/browser/sheetgrids.h"
#include "client/browser/sheetload.h"
#include "client/browser/sheetpropchange.h"
#include "client/browser/tabsfocus.h"
#include "client/data/datamap.h"

#include <QtWidgets/QScrollBar>

namespace qel::browser {

using layout::BrowInfo;

namespace {

// The context's side of the grids' interface.
class GridsSide final : public SheetGrids::Browser {
public:
    explicit GridsSide(BrowserContext& ctx) : m_c(ctx) {}

    QELBug& bug() override { return m_c.bug; }
    SheetArray& sheets() override { return m_c.sheets; }
    // The key is looked up exactly as given. Rows made by prepareSheetData are stored under the
    // Expr with "_" appended, so a caller wanting those of "Lines" has to ask for "Lines_".
    SDObjectPtr sheetRows(const QString& key) const override { return m_c.data.find(key); }
    void prepareSheetData(const QString& expr) override { m_c.prepareSheetData(expr); }
    int dispMode() const override { return m_c.dispMode; }
    // Stores the mode alone; no grid is placed or loaded by this call.
    void setDispMode(int mode) override { m_c.dispMode = mode; }
    int active() const override { return m_c.active; }
    // Stores the 1-based number alone. Moving the tab strip is a separate call, selectTab below.
    void setActive(int number) override { m_c.active = number; }
    QELGrid* activeGrid() const override { return m_c.activeGrid(); }
    QWidget* strip() const override { return m_c.tabsFocus->strip(); }
    QTabBar* tabs() const override { return m_c.tabsFocus->tabs(); }
    QSplitter* splitter() const override { return m_c.split; }
    QString documentsFolder() const override { return m_c.documentsFolder; }
    grid::CellDialogs* cellDialogs() const override { return m_c.cellDialogs; }
    void followColumns(QELGrid* grid) override { m_c.columnScroll.follow(grid); }
    void selectTab(int number) override { m_c.tabsFocus->selectTab(number); }
    void gridKeyDown(int& keyCode, int& shiftState) override { m_c.tabsFocus->gridKeyDown(keyCode, shiftState); }
    void followMaster(int number, const Variant& bookmark, int addNewRow) override
    {
        m_c.masterDetail->follow(number, bookmark, addNewRow);
    }

private:
    BrowserContext& m_c;
};

// The context's side of the load's interface.
class LoadSide final : public SheetLoad::Browser {
public:
    explicit LoadSide(BrowserContext& ctx) : m_c(ctx) {}

    QELGrid* grid(int number) const override { return m_c.grid(number); }
    const std::map<int, QELGrid*>& grids() const override { return m_c.grids->all(); }
    bool splitDisplay() const override { return m_c.splitDisplay(); }
    int active() const override { return m_c.active; }
    void noteDeepLinks() override { m_c.hasDeepLinks = true; }
    void attachRowRequests(QELDocObject& doc) override { m_c.rowRequests->attach(doc); }
    void copyRowsByOld(const SDObjectPtr& data) override { m_c.newByOld->copyRows(data->Data(), data, true); }

private:
    BrowserContext& m_c;
};

// The context's side of one change of a row-sheet property.
class PropChangeSide final : public SheetPropChange::Browser {
public:
    explicit PropChangeSide(BrowserContext& ctx) : m_c(ctx) {}

    QELBug& bug() override { return m_c.bug; }
    void setActive(int number) override { m_c.active = number; }
    QString translated(const QString& text, int from, int to) const override { return m_c.translated(text, from, to); }
    void chooseTab(int t) override { m_c.tabsFocus->tabChosen(t); }
    bool loadRows(int position) override { return m_c.load->load(position); }
    bool loadGrid(int number) override { return m_c.grids->load(number); }
    void dropGrid(int number) override { m_c.grids->drop(number); }
    void eraseRows(const QString& key) override { m_c.data.erase(key); }
    // Needs the bar to have been made, since bar() is null until ColumnScroll::make has run.
    void showColumnBar(bool on) override { m_c.columnScroll.bar()->setVisible(on); }

private:
    BrowserContext& m_c;
};

// The context's side of the designer's properties.
class DesignSide final : public SheetDesign::Browser {
public:
    explicit DesignSide(BrowserContext& ctx) : m_c(ctx) {}

    void setActive(int number) override { m_c.active = number; }
    // The record handed over as master takes precedence over the own document object's head
    // record; translated() makes the same choice, so both work with the same record.
    SDObjectPtr headRecord() const override { return m_c.master ? m_c.master : m_c.headData(); }
    QString translated(const QString& text, int from, int to) const override { return m_c.translated(text, from, to); }
    void markLayoutChanged() override { m_c.markLayoutChanged(); }
    void prepareSheetData(const QString& expr) override { m_c.prepareSheetData(expr); }
    bool loadGrid(int number) override { return m_c.grids->load(number); }
    void dropGrid(int number) override { m_c.grids->drop(number); }
    void setLastShiftedLoid(int32_t loid) override { m_c.lastShiftedLoid = loid; }
    bool changeSheetProp(int slot, const Variant& value, bool& marksLayout) override
    {
        // Side and change live on the stack for this one property change, so neither may be kept
        // by anything that outlasts the call.
        PropChangeSide side(m_c);
        SheetPropChange change(m_c.face, side, value);
        const bool changed = change.apply(slot);
        // Read after apply(), so that the answer belongs to the slot just applied. It is set
        // whether or not apply() reported a change.
        marksLayout = change.marksLayout();
        return changed;
    }

private:
    BrowserContext& m_c;
};

// The context's side of the tabs and focus.
class TabsSide final : public TabsFocus::Browser {
public:
    explicit TabsSide(BrowserContext& ctx) : m_c(ctx) {}

    void setActive(int number) override { m_c.active = number; }
    bool loadGrid(int number) override { return m_c.grids->load(number); }
    void placeGrids() override { m_c.grids->place(); }
    int gridNumberOf(const QObject* watched, bool viewOnly) const override
    {
        return m_c.grids->numberOf(watched, viewOnly);
    }

private:
    BrowserContext& m_c;
};

// The context's side of the sub-commands.
class CommandsSide final : public Commands::Browser {
public:
    explicit CommandsSide(BrowserContext& ctx) : m_c(ctx) {}

    const std::map<int, QELGrid*>& grids() const override { return m_c.grids->all(); }
    void followMasterAfterReopen() override { m_c.masterDetail->afterReopen(); }
    void afterNewByOld() override { m_c.newByOld->after(); }
    void setNewByOldCaption(const QString& caption) override { m_c.newByOld->setCaption(caption); }
    void newAmountByOld(bool byQuantity) override { m_c.newByOld->newAmount(byQuantity); }
    void newCreditByOld() override { m_c.newByOld->newCredit(); }
    void bindPropHandler() override { m_c.tabsFocus->bindPropHandler(); }

private:
    BrowserContext& m_c;
};

}  // namespace

BrowserContext::BrowserContext(QELBrowser& browser) : face(browser), doc(QELDocObject::create())
{
    // The bug object is registered before the collaborators below receive a reference to it.
    bug.Register(QStringLiteral("QELBrowser"));
    // Each side is owned by its collaborator and finds the others through the context when called.
    // That lets the grids be made while tabsFocus is still null, but a collaborator's constructor
    // must not call through its side to a member that is set further down.
    grids = std::make_unique<SheetGrids>(face, std::make_unique<GridsSide>(*this));
    load = std::make_unique<SheetLoad>(face, bug, sheets, data, std::make_unique<LoadSide>(*this));
    tabsFocus = std::make_unique<TabsFocus>(face, bug, columnScroll, std::make_unique<TabsSide>(*this));
    // The design takes a reference to the tabs, so tabsFocus has to be made before this line.
    design = std::make_unique<SheetDesign>(face, bug, sheets, *tabsFocus, std::make_unique<DesignSide>(*this));
    rowRequests = std::make_unique<RowRequests>(face, bug, data);
    masterDetail = std::make_unique<MasterDetail>(face, data);
    // Here too the order matters: newByOld dereferences masterDetail, and rowsSave on the next
    // line dereferences newByOld.
    newByOld = std::make_unique<NewByOld>(face, bug, data, *masterDetail);
    rowsSave = std::make_unique<RowsSave>(face, data, *newByOld);
    commands = std::make_unique<Commands>(face, bug, sheets, data, std::make_unique<CommandsSide>(*this));
}

// Defined here and not in the header because the unique_ptr members need the complete collaborator
// types to delete them, and the header only declares those types.
BrowserContext::~BrowserContext() = default;

QELGrid* BrowserContext::grid(int number) const
{
    return grids->find(number);
}

QELGrid* BrowserContext::activeGrid() const
{
    // The grid's number comes from the sheet's own QELBrowNr property, not from the active
    // position, so the two may differ.
    const auto b = activeInfo();
    return b ? grid(int(b->number(BrowInfo::QELBrowNr))) : nullptr;
}

void BrowserContext::markLayoutChanged() const
{
    // The flag goes to the script owner when there is one, since only one of the two document
    // objects is marked. The method can be const because the flag lies in the document object, not
    // in the context.
    const DocObjectPtr owner = doc->ScriptOB();
    (owner ? *owner : *doc).isLayoutChanged = true;
}

QString BrowserContext::translated(const QString& text, int from, int to) const
{
    const SDObjectPtr head = master ? master : headData();
    // The head record decides which data server's languages are used; without a head record,
    // server 1 is asked.
    const Variant v = QELDataMap::instance().Translate(text, from, to, head ? head->serverID() : 1);
    // An Empty or Null answer falls back to the text passed in, so a caller can show the result
    // without a check.
    return v.isNull() || v.isEmpty() ? text : v.toText();
}

void BrowserContext::prepareSheetData(const QString& expr)
{
    // Rows already registered are kept, so repeated calls for the same Expr neither replace the
    // data object nor publish it again.
    if (expr.isEmpty() || data.find(expr + QLatin1Char('_')))
        return;
    const SDObjectPtr head = headData();
    // Linked rows need a head record to follow the link from; script rows such as "@Lines" can do
    // without one.
    if (!head && !isScriptRows(expr))
        return;
    ds::CachePtr base;
    if (!isScriptRows(expr)) {
        base = head->LinkOB(expr);
        // Nothing has been registered at this point, so a later call can try the link again.
        if (!base)
            return;
    }
    // For script rows base is still null here, and the wrapper is made over no table.
    const ds::CachePtr cache = newWrapper(base);
    // Server 0 is passed only for script rows without a head record, since linked rows have
    // returned above in that case.
    const SDObjectPtr rows = dataOver(cache, head ? head->serverID() : 0);
    rows->needUpdate = true;
    // Linked rows are registered with the Expr as their link; script rows have no base and so get
    // no link.
    data.add(expr + QLatin1Char('_'), rows, base ? std::optional<RowsLink>(RowsLink{{}, expr, {}, {}}) : std::nullopt);
    publishRows(*doc, expr, cache);
}

}  // namespace qel::browser
