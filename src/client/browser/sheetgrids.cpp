/*
 * Keeps one grid widget per sheet number, fills it from the sheet's BrowInfo and rows, and
 * arranges the grids for the display mode. setMode stores the mode, has load fill the grids of the
 * single and split modes, and ends in place, which sets the geometry. load gets its widget from
 * make, and drop and dropAll take widgets out again. The map m_grids is the shared state, keyed by
 * the 1-based grid number; the mode, the active sheet and the sheets themselves are asked of
 * m_side.
 */
#include "client/browser/sheetgrids.h"

#include "client/browser/browserrules.h"
#include "client/browser/qelbrowser.h"
#include "client/browser/sheetarray.h"
#include "client/document/cellstyles.h"
#include "client/document/docobject.h"
#include "client/grid/gridview.h"
#include "client/grid/qelgrid.h"
#include "shared/qelbug.h"
#include "shared/uistrings.h"

#include <QtWidgets/QScrollBar>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QTabBar>

#include <cmath>

namespace qel::browser {

using layout::BrowInfo;

namespace {

// The layout id a grid carries (its Tag).
constexpr const char* TagProperty = "qelTag";

}  // namespace

SheetGrids::SheetGrids(QELBrowser& browser, std::unique_ptr<Browser> side) : m_b(browser), m_side(std::move(side)) {}

SheetGrids::~SheetGrids() = default;

QELGrid* SheetGrids::find(int number) const
{
    const auto it = m_grids.find(number);
    return it == m_grids.end() ? nullptr : it->second;
}

QELGrid* SheetGrids::make(int number)
{
    // A known number returns its grid at once, so the settings and signal connections below are
    // made once per widget.
    if (QELGrid* g = find(number))
        return g;
    QELBrowser& face = m_b;
    auto* g = new QELGrid(&face);
    g->hide();
    g->DocumentsFolder = m_side->documentsFolder();
    g->setCellDialogs(m_side->cellDialogs());
    g->setAllowAddNew(true);
    g->setAllowDelete(true);
    g->setAllowUpdate(true);
    m_grids[number] = g;
    // The designer's calls of other groups than the columns come back here.
    g->setBrowseILP(&face);
    // The browser is the context object of these connections, so Qt ends them when it is
    // destroyed. The key code and shift state are references: what gridKeyDown writes to them goes
    // back to the grid.
    QObject::connect(g, &QELGrid::KeyDown, &face,
                     [this](int& keyCode, int& shiftState) { m_side->gridKeyDown(keyCode, shiftState); });
    QObject::connect(g, &QELGrid::RowChange, &face, [this, number](Variant& bookmark, int addNewRow) {
        Proc p(m_side->bug(), QStringLiteral("QELBrowser.QELBrow_RowChange"), Proc::LocalTop);
        p.run([&] { m_side->followMaster(number, bookmark, addNewRow); });
    });
    QObject::connect(g, &QELGrid::AfterColUpdate, &face, [&face](int) { Q_EMIT face.RowValueCommitted(); });
    QObject::connect(g, &QELGrid::RowsChanged, &face, [&face] { Q_EMIT face.RowValueCommitted(); });
    QObject::connect(g, &QELGrid::LayOutChanged, &face, [this](double& height) { setScrollHeight(height); });
    // Only the active grid in the tab mode may move the shared column bar; a hidden grid can
    // change its current cell too, for instance while it is loaded.
    QObject::connect(g, &QELGrid::RowColChange, &face, [this, g](const Variant&, int) {
        if (m_side->dispMode() == dispmode::Tabs && g == m_side->activeGrid())
            m_side->followColumns(g);
    });
    // Both the inner view and the grid are watched, and numberOf maps either one back to the
    // grid's number.
    g->GridCtrl()->installEventFilter(&face);
    g->installEventFilter(&face);
    return g;
}

bool SheetGrids::load(int number)
{
    Proc p(m_side->bug(), QStringLiteral("QELBrowser.GridLoad"));
    p.setErrorAction(action::Quiet);
    return p.run(false, [&] {
        const auto b = m_side->sheets().carrying(number);
        if (!b)
            return false;
        if (b->flag(BrowInfo::GridLoaded))
            return true;
        // Set before the work starts, so that a nested load of the same sheet, set off by a call
        // below, returns at once instead of filling the grid twice.
        b->setSlot(BrowInfo::GridLoaded, Variant(true));
        QELGrid* g = make(number);
        m_b.DocOB()->AddLO(*g, &m_b);
        g->DocOB()->setControlEx(g);
        g->setLocked(b->flag(BrowInfo::Locked));
        const QString key = keyNameOf(*b);
        // The sheet's cells, scripts and names go to its grid, which builds its
        // columns from them in the sheet's language.
        Variant info = Variant(ObjectPtr(b));
        g->Execute(QStringLiteral("SetBrowInfo"), info);
        g->TreeSrc = b->text(BrowInfo::TreeSrc);
        g->TreeName = b->text(BrowInfo::TreeName);
        g->TreeFields = b->text(BrowInfo::TreeFields);
        g->InitLayout(Variant::missing());
        g->applyLanguage(Variant(int32_t(b->language())));
        // Rows are filed under the key name plus an underscore: Orders_ for the key Orders, a
        // plain _ for an empty key. Without rows the grid has just its layout for now, and
        // SheetLoad::init gives it the data later.
        if (const SDObjectPtr data = m_side->sheetRows(key + QLatin1Char('_')))
            g->Init(data, data->Bookmark());
        g->setProperty(TagProperty, QString::number(b->number(BrowInfo::LOID)));
        g->LinkName = key.isEmpty() ? b->caption() : key;
        const DocObjectPtr owner = m_b.DocOB()->ScriptOB();
        const bool fromMenu = owner && owner->isAlternatedRowsFromMenu;
        const bool programWide = cellstyle::CellStyles::program().alternatingRows();
        // One of the three sources is enough. With the sheet's flag off, the menu's choice on and
        // the program-wide style off, the rows alternate, while the owner is told only the sheet's
        // own flag, here false.
        g->setAlternateRows(b->flag(BrowInfo::Alternate) || fromMenu || programWide);
        if (owner)
            owner->isAlternatingRowsFromDesign = b->flag(BrowInfo::Alternate);
        // Outside the tab mode the first grid loaded while none is active becomes the active one;
        // setMode loads grid 1 before grid 2, so grid 1 comes first.
        if (m_side->active() == 0 && m_side->dispMode() != dispmode::Tabs)
            m_side->setActive(number);
        return true;
    });
}

void SheetGrids::drop(int number)
{
    QELGrid* g = find(number);
    if (!g)
        return;
    // deleteLater keeps the widget alive until control is back in the event loop, which matters
    // when the call comes from one of its own signals. The sheet's GridLoaded flag is not touched
    // here, and while it is set load returns true without making a grid.
    m_b.DocOB()->RemoveLO(*g);
    g->Cleanup();
    g->deleteLater();
    m_grids.erase(number);
}

void SheetGrids::dropAll(Proc& frame)
{
    // Cleanup runs for the whole map before it is emptied, so find still works for code that a
    // Cleanup sets off.
    for (auto& [k, g] : m_grids)
        frame.step([&] { g->Cleanup(); });
    for (auto it = m_grids.rbegin(); it != m_grids.rend(); ++it)
        it->second->deleteLater();
    m_grids.clear();
}

int SheetGrids::numberOf(const QObject* watched, bool viewOnly) const
{
    for (const auto& [k, g] : m_grids)
        if (watched == g->GridCtrl() || (!viewOnly && watched == g))
            return k;
    return 0;
}

// ---------------------------------------------------------------- display modes

void SheetGrids::setMode(int mode)
{
    Proc p(m_side->bug(), QStringLiteral("QELBrowser.DispMode"));
    p.setErrorAction(action::GoOn);
    p.run([&] {
        if (mode == m_side->dispMode())
            return;
        // The new mode is stored first because load and place ask m_side for it; with the old
        // value place would lay out the wrong widgets.
        p.step([&] {
            m_side->setDispMode(mode);
            m_side->strip()->setVisible(mode == dispmode::Tabs);
        });
        const bool split = dispmode::isSplit(mode);
        QSplitter* splitter = m_side->splitter();
        p.step([&] {
            if (split) {
                const auto& layout = m_side->sheets().layout();
                // FixedCols is turned into a percentage here, from 0 when there is no layout. If
                // splitPosition gives 30, the sizes are 300 and 700; QSplitter takes them as
                // proportions of its real extent.
                const int pos = splitPosition(layout ? int(layout->number(layout::DSInfo::FixedCols)) : 0);
                splitter->setOrientation(mode == dispmode::Stacked ? Qt::Vertical : Qt::Horizontal);
                for (int k : {1, 2})
                    if (QELGrid* g = make(k))
                        splitter->insertWidget(k - 1, g);
                const int total = 1000;
                splitter->setSizes({total * pos / 100, total - total * pos / 100});
                splitter->show();
            } else {
                splitter->hide();
                // Grids left inside the hidden splitter could not be seen, so they go back to the
                // browser. Qt hides a widget on setParent; the mode's own step shows it again.
                for (int k : {1, 2})
                    if (QELGrid* g = find(k); g && g->parentWidget() != &m_b)
                        g->setParent(&m_b);
            }
        });
        p.step([&] {
            for (auto& [k, g] : m_grids)
                g->hide();
        });
        if (mode == dispmode::Tabs) {
            p.step([&] {
                if (m_side->active() == 0) {
                    if (m_side->sheets().slots() > 1 || m_side->sheets().count() > 0)
                        m_side->selectTab(1);
                } else if (QELGrid* g = m_side->activeGrid()) {
                    g->show();
                }
            });
        } else if (mode == dispmode::Single) {
            p.step([&] {
                load(1);
                if (QELGrid* g = find(1)) {
                    g->GridCtrl()->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
                    g->show();
                }
            });
        } else if (split) {
            p.step([&] {
                // Position 1 is the second sheet, since positions start at 0. If it is missing,
                // one is made over the first sheet's master, else over its expression: Master
                // Orders with Expr Lines gives Orders.
                if (!m_side->sheets().at(1)) {
                    const auto first = m_side->sheets().at(0);
                    auto b = BrowInfo::make();
                    const QString master = first ? first->text(BrowInfo::Master) : QString();
                    const QString expr = !master.isEmpty() ? master : (first ? first->expr() : QString());
                    const int k = m_side->sheets().nextGridNumber();
                    b->setSlot(BrowInfo::Caption, Variant(UIStrings::GetUIString(textid::NewSheet)));
                    b->setSlot(BrowInfo::LOID, Variant(int(SplitSheetLoid)));
                    b->setSlot(BrowInfo::Expr, Variant(expr));
                    b->setSlot(BrowInfo::QELBrowNr, Variant(k));
                    m_side->sheets().put(1, b);
                    m_side->sheets().setCount(2);
                    m_side->prepareSheetData(expr);
                    m_side->sheets().writeBack();
                    if (QELGrid* g = make(k))
                        splitter->insertWidget(1, g);
                }
            });
            p.step([&] {
                for (int k : {1, 2}) {
                    load(k);
                    if (QELGrid* g = find(k)) {
                        if (g->parentWidget() != splitter)
                            splitter->insertWidget(k - 1, g);
                        g->show();
                    }
                }
            });
        }
        place();
    });
}

void SheetGrids::place()
{
    Proc p(m_side->bug(), QStringLiteral("QELBrowser.UserControl_Resize"));
    p.setErrorAction(action::GoOn);
    p.run([&] {
        const QELBrowser& face = m_b;
        const int w = face.width();
        const int h = face.height();
        const int stripHeight = m_side->strip()->isVisible() ? m_side->tabs()->sizeHint().height() : 0;
        m_side->strip()->setGeometry(0, h - stripHeight, w, stripHeight);
        if (m_side->dispMode() == dispmode::Tabs) {
            if (QELGrid* g = m_side->activeGrid()) {
                const int gridHeight = std::max(1, h - stripHeight);
                // The grid reaches below its free area by the scroll bar's height, and the raised
                // strip covers that part. With h = 400, a strip of 24 and a bar of 17, the free
                // height is 376 and the grid gets 393. The max keeps the free height at 1 or more
                // in a very low browser.
                g->setGeometry(0, 0, w, gridHeight + int(std::lround(m_hsHeight)));
                m_side->strip()->raise();
            }
        } else if (m_side->dispMode() == dispmode::Single) {
            if (QELGrid* g = find(1))
                g->setGeometry(0, 0, w, h);
        } else {
            m_side->splitter()->setGeometry(0, 0, w, h);
        }
    });
}

void SheetGrids::setScrollHeight(double height)
{
    if (m_side->dispMode() != dispmode::Tabs)
        return;
    m_hsHeight = height;
    place();
}

void SheetGrids::splitMoved()
{
    const QList<int> sizes = m_side->splitter()->sizes();
    const int total = sizes.size() == 2 ? sizes[0] + sizes[1] : 0;
    const auto& layout = m_side->sheets().layout();
    // Stored as a whole percentage of the first part: sizes 250 and 750 give 25. A total of 0 is
    // skipped, which avoids the division by zero and keeps the stored position.
    if (total > 0 && layout)
        layout->setSlot(layout::DSInfo::FixedCols, Variant(int(std::lround(100.0 * sizes[0] / total))));
}

}  // namespace qel::browser
