/*
 * Turns tab clicks, keys and focus events into a change of the active sheet and of the grid on
 * show. Clicks and selectTab both end in tabChosen, which sets the active number and has
 * showActiveGrid load, place and raise the grid. m_clickLock keeps changes made by code from
 * counting as choices, while m_reload lets the active tab be chosen again. Focus and Esc arrive
 * through filter, which hands them to gridGotFocus and gridKeyDown. build must run before the tabs
 * are used, as the strip's pointers are null until then.
 */
#include "client/browser/tabsfocus.h"

#include "client/browser/browserrules.h"
#include "client/browser/columnscroll.h"
#include "client/browser/qelbrowser.h"
#include "client/document/docobject.h"
#include "client/document/prophandler.h"
#include "client/grid/gridview.h"
#include "client/grid/qelgrid.h"
#include "components/layout/cellinfo.h"
#include "shared/keys.h"

#include <QtGui/QKeyEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QTabBar>

namespace qel::browser {

using layout::BrowInfo;

TabsFocus::TabsFocus(QELBrowser& browser, QELBug& bug, ColumnScroll& columns, std::unique_ptr<Browser> side)
    : m_b(browser), m_bug(bug), m_columns(columns), m_side(std::move(side))
{
}

TabsFocus::~TabsFocus() = default;

void TabsFocus::build(QWidget& browser)
{
    // The strip at the bottom: the tabs and the scroll bar that moves the shown grid column by column.
    m_strip = new QWidget(&browser);
    auto* row = new QHBoxLayout(m_strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    QTabBar* tabs = new QTabBar(m_strip);
    m_tabs = tabs;
    tabs->setShape(QTabBar::RoundedSouth);
    tabs->setExpanding(false);
    tabs->setDrawBase(false);
    // Clicking a tab leaves the keyboard focus where it is; only the Tab key brings it to the
    // strip, and filter then passes it on to the active grid.
    tabs->setFocusPolicy(Qt::TabFocus);
    QScrollBar* columns = m_columns.make(m_strip);
    // Stretch 0 keeps the tabs at their own width and stretch 1 gives the rest of the strip to the
    // scroll bar.
    row->addWidget(tabs, 0);
    row->addWidget(columns, 1);
    // The signal counts from 0 and sheets from 1, so index 0 chooses sheet 1. The lock test drops
    // the signals that code causes by moving or removing tabs.
    QObject::connect(tabs, &QTabBar::currentChanged, &browser, [this](int index) {
        if (!m_clickLock)
            tabChosen(index + 1);
    });
    QObject::connect(columns, &QScrollBar::valueChanged, &browser,
                     [this](int value) { m_columns.scrollTo(m_b.activeGrid(), value); });
    tabs->installEventFilter(&browser);
}

void TabsFocus::quietly(const std::function<void()>& change)
{
    // The former state is put back instead of false, so a quiet change inside another one does not
    // lift the outer lock.
    const bool before = m_clickLock;
    m_clickLock = true;
    change();
    m_clickLock = before;
}

void TabsFocus::setTabs(const QStringList& captions)
{
    quietly([&] {
        while (m_tabs->count() > 0)
            m_tabs->removeTab(0);
        for (const QString& caption : captions)
            m_tabs->addTab(caption);
    });
}

void TabsFocus::selectTab(int t)
{
    if (t < 1 || t > m_tabs->count())
        return;
    // setCurrentIndex sends no signal when the tab is already current, so the choice is run by a
    // direct call and the signal is locked out; it thus runs exactly once in both cases. Called
    // inside quietly, the method only moves the tab.
    const bool lock = m_clickLock;
    m_clickLock = true;
    m_tabs->setCurrentIndex(t - 1);
    m_clickLock = lock;
    if (!lock)
        tabChosen(t);
}

void TabsFocus::reselect(int t)
{
    // tabChosen reads the flag during the call, so it has to stand until selectTab returns.
    m_reload = true;
    selectTab(t);
    m_reload = false;
}

void TabsFocus::showActiveGrid(bool focus)
{
    const auto b = m_b.activeInfo();
    if (!b)
        return;
    // The grid's number comes from the sheet's own slot, and the grid is fetched after loadGrid
    // because the load may be what makes it.
    const int k = int(b->number(BrowInfo::QELBrowNr));
    m_side->loadGrid(k);
    m_side->placeGrids();
    if (QELGrid* g = m_b.grid(k)) {
        g->show();
        g->raise();
        // The strip is raised after the grid, which would otherwise lie over it where the two
        // overlap.
        m_strip->raise();
        Variant missing = Variant::missing();
        g->Execute(QStringLiteral("Show"), missing);
        if (focus)
            g->GridCtrl()->setFocus();
    }
    // The scroll bar is set up last, for the grid now loaded and shown.
    m_columns.init(m_b.activeInfo().get(), m_b.activeGrid());
    PropHandler::instance().Refresh();
}

void TabsFocus::tabChosen(int t)
{
    Proc p(m_bug, QStringLiteral("QELBrowser.SBTab_Click"), Proc::LocalTop);
    p.run([&] {
        if (m_clickLock)
            return;
        // This test stands before the one for the active tab, since a reselected tab normally is
        // the active one and would be dropped there. The focus stays where it was.
        if (m_reload) {
            showActiveGrid(false);
            m_b.DocOB()->NotifyContainer(QStringLiteral("ntfyBrowTabClicked"));
            return;
        }
        if (t == m_b.activeSheet())
            return;
        if (m_b.activeSheet() == 0) {
            // The first choice neither moves the focus nor tells the sheet.
            m_side->setActive(t);
            showActiveGrid(false);
            return;
        }
        // The old grid has to be fetched before setActive, because activeGrid() follows the active
        // number.
        if (QELGrid* old = m_b.activeGrid())
            old->hide();
        m_side->setActive(t);
        showActiveGrid(true);
        m_b.DocOB()->NotifyContainer(QStringLiteral("ntfyBrowTabClicked"));
    });
}

// ---------------------------------------------------------------- focus and keys

bool TabsFocus::firstHeaderFocus()
{
    // The flag is set once and not cleared again in this class, so later calls answer false.
    if (m_headerFocusPassed)
        return false;
    m_headerFocusPassed = true;
    return true;
}

void TabsFocus::focusIn()
{
    Proc p(m_bug, QStringLiteral("QELBrowser.UserControl_EnterFocus"), Proc::LocalTop);
    p.setErrorAction(action::Quiet);
    p.run([&] {
        // Outside the tabs mode, entering the browser starts at sheet 1; in the tabs mode the
        // chosen sheet stays.
        if (m_b.DispMode() != dispmode::Tabs)
            m_side->setActive(1);
        if (PropHandler::instance().OB() != static_cast<ILayoutProps*>(&m_b))
            bindPropHandler();
        if (QELGrid* g = m_b.activeGrid())
            g->GridCtrl()->setFocus();
    });
}

bool TabsFocus::filter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        if (watched == m_tabs) {
            if (QELGrid* g = m_b.activeGrid())
                g->GridCtrl()->setFocus();
        } else if (const int k = m_side->gridNumberOf(watched, false)) {
            // Any widget of the grid counts for the focus, while Esc below is taken only from the
            // grid's view. Focus events are observed and not consumed.
            gridGotFocus(k);
        }
    } else if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier)
            if (const int k = m_side->gridNumberOf(watched, true)) {
                // The grid drops its own pending edit first; a grid without one passes Esc on.
                QELGrid* g = m_b.grid(k);
                if (!g->GridCtrl()->editorOpen() && !g->DataChangedFlag()) {
                    // gridKeyDown sets the code to 0 once the sheet has heard the key, and only
                    // then is the event consumed. If it returns early because another key is being
                    // handled, the code stays and Esc goes its normal way.
                    int code = keys::vk::Escape, shift = 0;
                    gridKeyDown(code, shift);
                    if (code == 0)
                        return true;
                }
            }
    }
    return false;
}

void TabsFocus::gridGotFocus(int number)
{
    Proc p(m_bug, QStringLiteral("QELBrowser.QELBrow_GotFocus"), Proc::LocalTop);
    p.setErrorAction(action::GoOn);
    p.run([&] {
        // The number is noted before setActive can change it, since the property view is refreshed
        // only when the active sheet differs afterwards. bindPropHandler refreshes by itself, so
        // the two branches exclude each other.
        const int before = m_b.activeSheet();
        if (number != m_b.activeSheet())
            p.step([&] { m_b.DocOB()->NotifyContainer(QStringLiteral("ntfyActiveControlChanged")); });
        if (m_b.DispMode() != dispmode::Tabs)
            m_side->setActive(number);
        if (PropHandler::instance().OB() != static_cast<ILayoutProps*>(&m_b))
            bindPropHandler();
        else if (before != m_b.activeSheet())
            PropHandler::instance().Refresh();
    });
}

void TabsFocus::gridKeyDown(int& keyCode, int& shiftState)
{
    // Listeners of KeyDown may cause further keys while one is being handled; such a nested call
    // returns with the key untouched.
    if (m_keyGuard)
        return;
    Proc p(m_bug, QStringLiteral("QELBrowser.QELBrow_KeyDown"), Proc::LocalTop);
    p.setErrorAction(action::Quiet);
    m_keyGuard = true;
    p.run([&] {
        const int active = m_b.activeSheet();
        // With three tabs and the third active, Ctrl+Right matches no branch: the code stays
        // nonzero and the key remains the grid's.
        const bool tabs = m_b.DispMode() == dispmode::Tabs && active > 0;
        if (shiftState == keys::shift::Ctrl && keyCode == keys::vk::Right && tabs && active < m_tabs->count()) {
            keyCode = 0;
            selectTab(active + 1);
        } else if (shiftState == keys::shift::Ctrl && keyCode == keys::vk::Left && tabs && active > 1) {
            keyCode = 0;
            selectTab(active - 1);
        } else if ((keyCode == keys::vk::Escape && shiftState == keys::shift::None)
                   || (keyCode == keys::vk::Tab && shiftState == keys::shift::Shift)) {
            // Esc, and Shift+Tab before the first cell, go to the sheet.
            Q_EMIT m_b.KeyDown(keyCode, shiftState);
            keyCode = 0;
        }
    });
    m_keyGuard = false;
}

bool TabsFocus::shiftFocus(const QString& how)
{
    Proc p(m_bug, QStringLiteral("QELBrowser.ShiftFocus"));
    p.setErrorAction(action::Quiet);
    return p.run(false, [&] {
        const bool split = dispmode::isSplit(m_b.DispMode());
        const int mode = m_b.DispMode();
        // The grid takes the focus on the first or last cell of its current
        // row, or of its add-new row while no row is current.
        const auto focusOn = [&](QELGrid* g, const char* where) {
            if (g) {
                g->GridCtrl()->setFocus();
                const auto cell = qstrcmp(where, "First") == 0 ? g->FirstCell() : g->LastCell();
                // A negative Row() means no current row, and the last model row is taken: 5 rows
                // give row 4. An empty model gives -1, so the grid has the focus but no cell is
                // chosen.
                const int row = g->Row() >= 0 ? g->Row() : g->model()->rowCount() - 1;
                if (cell && row >= 0)
                    g->setCurrentCell(row, int(cell->number(layout::CellInfo::Col)));
            }
        };
        const auto focusGrid = [&](int k, const char* where) { focusOn(m_b.grid(k), where); };
        if (sameName(how, QStringLiteral("Next"))) {
            // Only the split modes have a neighbouring grid. False tells the caller that the focus
            // did not move, for example for "Next" while sheet 2 is active.
            if (split && m_b.activeSheet() == 1) {
                focusGrid(2, "First");
                return true;
            }
            return false;
        }
        if (sameName(how, QStringLiteral("Prev"))) {
            if (split && m_b.activeSheet() == 2) {
                focusGrid(1, "Last");
                return true;
            }
            return false;
        }
        if (sameName(how, QStringLiteral("First"))) {
            if (mode == dispmode::Tabs)
                focusOn(m_b.activeGrid(), "First");
            else
                focusGrid(1, "First");
            return true;
        }
        // The last grid depends on the mode: the active one with tabs, grid 1 in the single mode,
        // grid 2 otherwise.
        if (sameName(how, QStringLiteral("Last"))) {
            if (mode == dispmode::Tabs)
                focusOn(m_b.activeGrid(), "Last");
            else
                focusGrid(mode == dispmode::Single ? 1 : 2, "Last");
            return true;
        }
        return true;
    });
}

void TabsFocus::bindPropHandler()
{
    Proc p(m_bug, QStringLiteral("QELBrowser.InitPropH"));
    p.setErrorAction(action::Quiet);
    p.run([&] {
        PropHandler& ph = PropHandler::instance();
        // The owner, the group and the object are set before Refresh, so that the view is filled
        // from all of them together.
        ph.setScriptOB(m_b.DocOB()->ScriptOB());
        ph.setPBType(DesignerGroups);
        ph.setOB(&m_b);
        ph.setEnabled(true);
        ph.Refresh();
    });
}

}  // namespace qel::browser
