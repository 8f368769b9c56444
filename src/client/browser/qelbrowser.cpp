// The rows browser's life, layout, display modes, tab strip, grids, sizing,
// focus and keys, and the public members that read the active sheet's grid.
#include "client/browser/qelbrowser.h"

#include "client/browser/browsercommands.h"
#include "client/browser/browserrules.h"
#include "client/document/cellstyles.h"
#include "client/document/cellvalue.h"
#include "client/document/docobject.h"
#include "client/document/prophandler.h"
#include "client/grid/gridview.h"
#include "client/grid/qelgrid.h"
#include "components/layout/cellinfo.h"
#include "shared/keys.h"
#include "shared/uistrings.h"

#include <QtGui/QFocusEvent>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QTabBar>

#include <algorithm>
#include <cmath>

namespace qel {

using browser::sameName;
using layout::BrowInfo;

namespace {

// The layout id a grid carries (its Tag).
constexpr const char* TagProperty = "qelTag";

}  // namespace

QELBrowser::QELBrowser(QWidget* parent) : QWidget(parent), m_doc(QELDocObject::create())
{
    m_bug.Register(QStringLiteral("QELBrowser"));
    m_doc->ISDObject = IQELDoc::ref();
    m_sheets.resize(browser::SheetSlots);

    // The strip at the bottom: the tabs and the scroll bar that moves the shown grid column by column.
    m_strip = new QWidget(this);
    auto* row = new QHBoxLayout(m_strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_tabs = new QTabBar(m_strip);
    m_tabs->setShape(QTabBar::RoundedSouth);
    m_tabs->setExpanding(false);
    m_tabs->setDrawBase(false);
    m_tabs->setFocusPolicy(Qt::TabFocus);
    QScrollBar* columns = m_columnScroll.make(m_strip);
    row->addWidget(m_tabs, 0);
    row->addWidget(columns, 1);
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        if (!m_tabClickLock)
            tabChosen(index + 1);
    });
    connect(columns, &QScrollBar::valueChanged, this,
            [this](int value) { m_columnScroll.scrollTo(activeGrid(), value); });
    m_tabs->installEventFilter(this);

    m_split = new QSplitter(this);
    m_split->setChildrenCollapsible(false);
    m_split->hide();
    connect(m_split, &QSplitter::splitterMoved, this, [this](int, int) { splitMoved(); });
    setFocusPolicy(Qt::StrongFocus);
}

QELBrowser::~QELBrowser()
{
    PropHandler& ph = PropHandler::instance();
    if (ph.OB() == static_cast<ILayoutProps*>(this)) {
        ph.setOB(nullptr);
        ph.setScriptOB(nullptr);
    }
}

void QELBrowser::setSheetILP(ILayoutProps* props)
{
    m_sheetILP = props ? props->ref() : std::weak_ptr<ILayoutProps>();
}

ILayoutProps* QELBrowser::SheetILP() const
{
    return m_sheetILP.lock().get();
}

void QELBrowser::setDocumentsFolder(const QString& folder)
{
    m_documentsFolder = folder;
    for (const auto& [number, g] : m_grids)
        g->DocumentsFolder = folder;
}

void QELBrowser::setCellDialogs(grid::CellDialogs* dialogs)
{
    m_cellDialogs = dialogs;
    for (const auto& [number, g] : m_grids)
        g->setCellDialogs(dialogs);
}

// ---------------------------------------------------------------- document interface

bool QELBrowser::SetMaster(IQELDoc* master)
{
    m_doc->Master = master ? master->ref() : std::weak_ptr<IQELDoc>();
    return true;
}

bool QELBrowser::SetContainer(IQELDoc* container)
{
    m_doc->Container = container ? container->ref() : std::weak_ptr<IQELDoc>();
    return true;
}

int32_t QELBrowser::GetUID()
{
    return m_doc->UID;
}

bool QELBrowser::ICallBack(IQELDoc*, const QString& notice)
{
    Proc p(m_bug, QStringLiteral("QELBrowser.IQELDoc_ICallBack"));
    return p.run(false, [&] {
        if (sameName(notice, QStringLiteral("ntfySetFocusToHeader"))) {
            // Only the first grid shown tells the sheet; later ones are dropped.
            if (!m_headerFocusPassed) {
                m_headerFocusPassed = true;
                m_doc->NotifyContainer(notice);
            }
            return true;
        }
        if (sameName(notice, QStringLiteral("BrowserDataChanged"))) {
            rowsChanged();
            return true;
        }
        if (sameName(notice, QStringLiteral("BrowserDataRestored"))) {
            m_doc->isChanged = false;
            enableScriptSheets(true);
            m_doc->NotifyContainer(notice);
            return true;
        }
        return false;
    });
}

void QELBrowser::Init(const SDObjectPtr& masterOB, int32_t formId)
{
    m_master = masterOB;
    m_formId = formId;
}

// ---------------------------------------------------------------- layout

bool QELBrowser::InitLayout(const Variant& layoutArg)
{
    Proc p(m_bug, QStringLiteral("QELBrowser.IQELDoc_InitLayout"));
    return p.run(false, [&] {
        ObjectPtr ob = layoutArg.isObject() ? layoutArg.toObject() : nullptr;
        if (!ob)
            ob = m_doc->LayoutOB();
        m_layout = std::dynamic_pointer_cast<layout::DSInfo>(ob);
        if (!m_layout) {
            m_layout = layout::DSInfo::make();
            m_doc->setLayoutOB(m_layout);
        }
        // The sheet array from the layout; positions after the last sheet stay empty.
        m_sheets.assign(browser::SheetSlots, nullptr);
        const Variant& stored = m_layout->browArray();
        if (stored.isArray()) {
            const VariantArray& a = stored.array();
            const int lower = a.lbound();
            m_sheets.assign(std::max<std::size_t>(a.size(), 1), nullptr);
            for (std::size_t i = 0; i < a.size(); ++i) {
                const Variant& v = a.at(int32_t(lower + int(i)));
                if (v.isObject())
                    m_sheets[i] = std::dynamic_pointer_cast<BrowInfo>(v.toObject());
            }
        }
        m_doc->LOID = m_layout->loid();
        setDispMode(int(m_layout->number(layout::DSInfo::BrowMode)));

        m_tabClickLock = true;
        while (m_tabs->count() > 0)
            m_tabs->removeTab(0);
        m_sheetCount = 0;
        for (std::size_t i = 0; i < m_sheets.size(); ++i) {
            const auto& b = m_sheets[i];
            if (!b)
                continue;
            ++m_sheetCount;
            m_tabs->addTab(b->caption());
            b->setSlot(BrowInfo::QELBrowNr, Variant(int(i) + 1));
        }
        m_highestGrid = m_sheetCount;
        if (m_sheetCount == 0)
            makeDefaultSheet();
        m_tabClickLock = false;
        writeSheetsToLayout();
        return true;
    });
}

// One locked sheet "(New)" showing the ID, for a layout without sheets.
void QELBrowser::makeDefaultSheet()
{
    const QString caption = UIStrings::GetUIString(browser::textid::NewSheet);
    auto b = BrowInfo::make();
    b->setSlot(BrowInfo::LOID, Variant(int(browser::DefaultSheetLoid)));
    b->setSlot(BrowInfo::QELBrowNr, Variant(1));
    b->setSlot(BrowInfo::Caption, Variant(caption));
    b->setSlot(BrowInfo::Locked, Variant(true));
    auto cell = layout::CellInfo::make();
    cell->setCaption(caption);
    cell->setSlot(layout::CellInfo::Type, Variant(celltype::Data));
    cell->setSlot(layout::CellInfo::EditKind, Variant(celltype::Data));
    cell->setExpr(QStringLiteral("ID"));
    VariantArray cells({{0, browser::SheetSlots}});
    cells.at(0) = Variant(ObjectPtr(cell));
    b->setCellArray(Variant(std::move(cells)));
    m_sheets.assign(browser::SheetSlots, nullptr);
    m_sheets[0] = b;
    m_sheetCount = 1;
    m_highestGrid = 1;
    m_tabs->addTab(caption);
}

void QELBrowser::writeSheetsToLayout()
{
    if (!m_layout)
        return;
    VariantArray a({{0, int32_t(std::max<std::size_t>(m_sheets.size(), 1))}});
    for (std::size_t i = 0; i < m_sheets.size(); ++i)
        if (m_sheets[i])
            a.at(int32_t(i)) = Variant(ObjectPtr(m_sheets[i]));
    m_layout->setBrowArray(Variant(std::move(a)));
}

std::shared_ptr<BrowInfo> QELBrowser::sheet(int position) const
{
    if (position < 0 || position >= int(m_sheets.size()))
        return nullptr;
    return m_sheets[std::size_t(position)];
}

std::shared_ptr<BrowInfo> QELBrowser::activeInfo() const
{
    return sheet(m_active - 1);
}

QELGrid* QELBrowser::grid(int number) const
{
    const auto it = m_grids.find(number);
    return it == m_grids.end() ? nullptr : it->second;
}

QELGrid* QELBrowser::activeGrid() const
{
    const auto b = activeInfo();
    return b ? grid(int(b->number(BrowInfo::QELBrowNr))) : nullptr;
}

// ---------------------------------------------------------------- display modes

void QELBrowser::setDispMode(int mode)
{
    Proc p(m_bug, QStringLiteral("QELBrowser.DispMode"));
    p.setErrorAction(action::GoOn);
    p.run([&] {
        if (mode == m_dispMode)
            return;
        p.step([&] {
            m_dispMode = mode;
            m_strip->setVisible(mode == dispmode::Tabs);
        });
        const bool split = mode == dispmode::Stacked || mode == dispmode::SideBySide;
        p.step([&] {
            if (split) {
                const int pos = browser::splitPosition(m_layout ? int(m_layout->number(layout::DSInfo::FixedCols)) : 0);
                m_split->setOrientation(mode == dispmode::Stacked ? Qt::Vertical : Qt::Horizontal);
                for (int k : {1, 2})
                    if (QELGrid* g = loadGrid(k))
                        m_split->insertWidget(k - 1, g);
                const int total = 1000;
                m_split->setSizes({total * pos / 100, total - total * pos / 100});
                m_split->show();
            } else {
                m_split->hide();
                for (int k : {1, 2})
                    if (QELGrid* g = grid(k); g && g->parentWidget() != this)
                        g->setParent(this);
            }
        });
        p.step([&] {
            for (auto& [k, g] : m_grids)
                g->hide();
        });
        if (mode == dispmode::Tabs) {
            p.step([&] {
                if (m_active == 0) {
                    if (m_sheets.size() > 1 || m_sheetCount > 0)
                        selectTab(1);
                } else if (QELGrid* g = activeGrid()) {
                    g->show();
                }
            });
        } else if (mode == dispmode::Single) {
            p.step([&] {
                GridLoad(1);
                if (QELGrid* g = grid(1)) {
                    g->GridCtrl()->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
                    g->show();
                }
            });
        } else if (split) {
            p.step([&] {
                if (!sheet(1)) {
                    if (m_sheets.size() < 2)
                        m_sheets.resize(2);
                    const auto first = sheet(0);
                    auto b = BrowInfo::make();
                    const QString master = first ? first->text(BrowInfo::Master) : QString();
                    const QString expr = !master.isEmpty() ? master : (first ? first->expr() : QString());
                    b->setSlot(BrowInfo::Caption, Variant(UIStrings::GetUIString(browser::textid::NewSheet)));
                    b->setSlot(BrowInfo::LOID, Variant(int(browser::SplitSheetLoid)));
                    b->setSlot(BrowInfo::Expr, Variant(expr));
                    b->setSlot(BrowInfo::QELBrowNr, Variant(++m_highestGrid));
                    m_sheets[1] = b;
                    m_sheetCount = 2;
                    prepareSheetData(expr);
                    writeSheetsToLayout();
                    const int k = m_highestGrid;
                    if (QELGrid* g = loadGrid(k))
                        m_split->insertWidget(1, g);
                }
            });
            p.step([&] {
                for (int k : {1, 2}) {
                    GridLoad(k);
                    if (QELGrid* g = grid(k)) {
                        if (g->parentWidget() != m_split)
                            m_split->insertWidget(k - 1, g);
                        g->show();
                    }
                }
            });
        }
        placeGrids();
    });
}

// ---------------------------------------------------------------- grids

// The grid widget k, made on first use and wired to the browser.
QELGrid* QELBrowser::loadGrid(int number)
{
    if (QELGrid* g = grid(number))
        return g;
    auto* g = new QELGrid(this);
    g->hide();
    g->DocumentsFolder = m_documentsFolder;
    g->setCellDialogs(m_cellDialogs);
    g->setAllowAddNew(true);
    g->setAllowDelete(true);
    g->setAllowUpdate(true);
    m_grids[number] = g;
    // The designer's calls of other groups than the columns come back here.
    g->setBrowseILP(this);
    connect(g, &QELGrid::KeyDown, this, [this, number](int& keyCode, int& shiftState) {
        gridKeyDown(number, keyCode, shiftState);
    });
    connect(g, &QELGrid::RowChange, this, [this, number](Variant& bookmark, int addNewRow) {
        gridRowChange(number, bookmark, addNewRow);
    });
    connect(g, &QELGrid::AfterColUpdate, this, [this](int) { Q_EMIT RowValueCommitted(); });
    connect(g, &QELGrid::LayOutChanged, this, [this](double& height) {
        if (m_dispMode != dispmode::Tabs)
            return;
        m_hsHeight = height;
        placeGrids();
    });
    connect(g, &QELGrid::RowColChange, this, [this, g](const Variant&, int) {
        if (m_dispMode == dispmode::Tabs && g == activeGrid())
            m_columnScroll.follow(g);
    });
    g->GridCtrl()->installEventFilter(this);
    g->installEventFilter(this);
    return g;
}

bool QELBrowser::GridLoad(int number)
{
    Proc p(m_bug, QStringLiteral("QELBrowser.GridLoad"));
    p.setErrorAction(action::Quiet);
    return p.run(false, [&] {
        std::shared_ptr<BrowInfo> b;
        for (const auto& s : m_sheets) {
            if (!s)
                return false;
            if (s->number(BrowInfo::QELBrowNr) == number) {
                b = s;
                break;
            }
        }
        if (!b)
            return false;
        if (b->flag(BrowInfo::GridLoaded))
            return true;
        b->setSlot(BrowInfo::GridLoaded, Variant(true));
        QELGrid* g = loadGrid(number);
        m_doc->AddLO(*g, this);
        g->DocOB()->setControlEx(g);
        g->setLocked(b->flag(BrowInfo::Locked));
        const QString key = keyName(*b);
        // The sheet's cells, scripts and names go to its grid, which builds its
        // columns from them in the sheet's language.
        Variant info = Variant(ObjectPtr(b));
        g->Execute(QStringLiteral("SetBrowInfo"), info);
        g->TreeSrc = b->text(BrowInfo::TreeSrc);
        g->TreeName = b->text(BrowInfo::TreeName);
        g->TreeFields = b->text(BrowInfo::TreeFields);
        g->InitLayout(Variant::missing());
        Variant language(int32_t(b->language()));
        g->Execute(QStringLiteral("setLanguage"), language);
        if (const SDObjectPtr data = sheetData(key + QLatin1Char('_')))
            g->Init(data, data->Bookmark());
        g->setProperty(TagProperty, QString::number(b->number(BrowInfo::LOID)));
        g->LinkName = key.isEmpty() ? b->caption() : key;
        const DocObjectPtr owner = m_doc->ScriptOB();
        const bool fromMenu = owner && owner->isAlternatedRowsFromMenu;
        const bool programWide = cellstyle::CellStyles::program().alternatingRows();
        g->setAlternateRows(b->flag(BrowInfo::Alternate) || fromMenu || programWide);
        if (owner)
            owner->isAlternatingRowsFromDesign = b->flag(BrowInfo::Alternate);
        if (m_active == 0 && m_dispMode != dispmode::Tabs)
            m_active = number;
        return true;
    });
}

// ---------------------------------------------------------------- showing, tabs, sizing

void QELBrowser::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    Proc p(m_bug, QStringLiteral("QELBrowser.UserControl_Show"), Proc::LocalTop);
    p.setErrorAction(action::Quiet);
    p.run([&] {
        if (m_sheetCount == 0 || !isVisible())
            return;
        if (m_dispMode == dispmode::Tabs) {
            if (m_active == 0)
                selectTab(1);
            m_columnScroll.init(activeInfo().get(), activeGrid());
        } else if (m_dispMode == dispmode::Single) {
            GridLoad(1);
        } else {
            GridLoad(1);
            GridLoad(2);
        }
        placeGrids();
    });
}

void QELBrowser::selectTab(int t)
{
    if (t < 1 || t > m_tabs->count())
        return;
    const bool lock = m_tabClickLock;
    m_tabClickLock = true;
    m_tabs->setCurrentIndex(t - 1);
    m_tabClickLock = lock;
    if (!lock)
        tabChosen(t);
}

void QELBrowser::showActiveGrid(bool focus)
{
    const auto b = activeInfo();
    if (!b)
        return;
    const int k = int(b->number(BrowInfo::QELBrowNr));
    GridLoad(k);
    placeGrids();
    if (QELGrid* g = grid(k)) {
        g->show();
        g->raise();
        m_strip->raise();
        Variant missing = Variant::missing();
        g->Execute(QStringLiteral("Show"), missing);
        if (focus)
            g->GridCtrl()->setFocus();
    }
    m_columnScroll.init(activeInfo().get(), activeGrid());
    PropHandler::instance().Refresh();
}

void QELBrowser::tabChosen(int t)
{
    Proc p(m_bug, QStringLiteral("QELBrowser.SBTab_Click"), Proc::LocalTop);
    p.run([&] {
        if (m_tabClickLock)
            return;
        if (m_tabReload) {
            showActiveGrid(false);
            m_doc->NotifyContainer(QStringLiteral("ntfyBrowTabClicked"));
            return;
        }
        if (t == m_active)
            return;
        if (m_active == 0) {
            // The first choice neither moves the focus nor tells the sheet.
            m_active = t;
            showActiveGrid(false);
            return;
        }
        if (QELGrid* old = activeGrid())
            old->hide();
        m_active = t;
        showActiveGrid(true);
        m_doc->NotifyContainer(QStringLiteral("ntfyBrowTabClicked"));
    });
}

void QELBrowser::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeGrids();
}

void QELBrowser::placeGrids()
{
    Proc p(m_bug, QStringLiteral("QELBrowser.UserControl_Resize"));
    p.setErrorAction(action::GoOn);
    p.run([&] {
        const int w = width();
        const int stripHeight = m_strip->isVisible() ? m_tabs->sizeHint().height() : 0;
        m_strip->setGeometry(0, height() - stripHeight, w, stripHeight);
        if (m_dispMode == dispmode::Tabs) {
            if (QELGrid* g = activeGrid()) {
                const int h = std::max(1, height() - stripHeight);
                g->setGeometry(0, 0, w, h + int(std::lround(m_hsHeight)));
                m_strip->raise();
            }
        } else if (m_dispMode == dispmode::Single) {
            if (QELGrid* g = grid(1))
                g->setGeometry(0, 0, w, height());
        } else {
            m_split->setGeometry(0, 0, w, height());
        }
    });
}

void QELBrowser::splitMoved()
{
    const QList<int> sizes = m_split->sizes();
    const int total = sizes.size() == 2 ? sizes[0] + sizes[1] : 0;
    if (total > 0 && m_layout)
        m_layout->setSlot(layout::DSInfo::FixedCols, Variant(int(std::lround(100.0 * sizes[0] / total))));
}

// ---------------------------------------------------------------- focus and keys

void QELBrowser::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    Proc p(m_bug, QStringLiteral("QELBrowser.UserControl_EnterFocus"), Proc::LocalTop);
    p.setErrorAction(action::Quiet);
    p.run([&] {
        if (m_dispMode != dispmode::Tabs)
            m_active = 1;
        if (PropHandler::instance().OB() != static_cast<ILayoutProps*>(this))
            bindPropHandler();
        if (QELGrid* g = activeGrid())
            g->GridCtrl()->setFocus();
    });
}

bool QELBrowser::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        if (watched == m_tabs) {
            if (QELGrid* g = activeGrid())
                g->GridCtrl()->setFocus();
        } else {
            for (const auto& [k, g] : m_grids)
                if (watched == g->GridCtrl() || watched == g) {
                    gridGotFocus(k);
                    break;
                }
        }
    } else if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            for (const auto& [k, g] : m_grids)
                if (watched == g->GridCtrl()) {
                    // The grid drops its own pending edit first; a grid without one passes Esc on.
                    if (g->GridCtrl()->editorOpen() || g->DataChangedFlag())
                        break;
                    int code = keys::vk::Escape, shift = 0;
                    gridKeyDown(k, code, shift);
                    if (code == 0)
                        return true;
                    break;
                }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void QELBrowser::gridGotFocus(int number)
{
    Proc p(m_bug, QStringLiteral("QELBrowser.QELBrow_GotFocus"), Proc::LocalTop);
    p.setErrorAction(action::GoOn);
    p.run([&] {
        const int before = m_active;
        if (number != m_active)
            p.step([&] { m_doc->NotifyContainer(QStringLiteral("ntfyActiveControlChanged")); });
        if (m_dispMode != dispmode::Tabs)
            m_active = number;
        if (PropHandler::instance().OB() != static_cast<ILayoutProps*>(this))
            bindPropHandler();
        else if (before != m_active)
            PropHandler::instance().Refresh();
    });
}

void QELBrowser::gridKeyDown(int, int& keyCode, int& shiftState)
{
    if (m_keyGuard)
        return;
    Proc p(m_bug, QStringLiteral("QELBrowser.QELBrow_KeyDown"), Proc::LocalTop);
    p.setErrorAction(action::Quiet);
    m_keyGuard = true;
    p.run([&] {
        const bool tabs = m_dispMode == dispmode::Tabs && m_active > 0;
        if (shiftState == keys::shift::Ctrl && keyCode == keys::vk::Right && tabs && m_active < m_tabs->count()) {
            keyCode = 0;
            selectTab(m_active + 1);
        } else if (shiftState == keys::shift::Ctrl && keyCode == keys::vk::Left && tabs && m_active > 1) {
            keyCode = 0;
            selectTab(m_active - 1);
        } else if ((keyCode == keys::vk::Escape && shiftState == keys::shift::None)
                   || (keyCode == keys::vk::Tab && shiftState == keys::shift::Shift)) {
            // Esc, and Shift+Tab before the first cell, go to the sheet.
            Q_EMIT KeyDown(keyCode, shiftState);
            keyCode = 0;
        }
    });
    m_keyGuard = false;
}

bool QELBrowser::ShiftFocus(const QString& how)
{
    Proc p(m_bug, QStringLiteral("QELBrowser.ShiftFocus"));
    p.setErrorAction(action::Quiet);
    return p.run(false, [&] {
        const bool split = m_dispMode == dispmode::Stacked || m_dispMode == dispmode::SideBySide;
        // The grid takes the focus on the first or last cell of its current
        // row, or of its add-new row while no row is current.
        const auto focusOn = [&](QELGrid* g, const char* where) {
            if (g) {
                g->GridCtrl()->setFocus();
                const auto cell = qstrcmp(where, "First") == 0 ? g->FirstCell() : g->LastCell();
                const int row = g->Row() >= 0 ? g->Row() : g->model()->rowCount() - 1;
                if (cell && row >= 0)
                    g->setCurrentCell(row, int(cell->number(layout::CellInfo::Col)));
            }
        };
        const auto focusGrid = [&](int k, const char* where) { focusOn(grid(k), where); };
        if (sameName(how, QStringLiteral("Next"))) {
            if (split && m_active == 1) {
                focusGrid(2, "First");
                return true;
            }
            return false;
        }
        if (sameName(how, QStringLiteral("Prev"))) {
            if (split && m_active == 2) {
                focusGrid(1, "Last");
                return true;
            }
            return false;
        }
        if (sameName(how, QStringLiteral("First"))) {
            if (m_dispMode == dispmode::Tabs)
                focusOn(activeGrid(), "First");
            else
                focusGrid(1, "First");
            return true;
        }
        if (sameName(how, QStringLiteral("Last"))) {
            if (m_dispMode == dispmode::Tabs)
                focusOn(activeGrid(), "Last");
            else
                focusGrid(m_dispMode == dispmode::Single ? 1 : 2, "Last");
            return true;
        }
        return true;
    });
}

void QELBrowser::bindPropHandler()
{
    Proc p(m_bug, QStringLiteral("QELBrowser.InitPropH"));
    p.setErrorAction(action::Quiet);
    p.run([&] {
        PropHandler& ph = PropHandler::instance();
        ph.setScriptOB(m_doc->ScriptOB());
        ph.setPBType(browser::DesignerGroups);
        ph.setOB(this);
        ph.setEnabled(true);
        ph.Refresh();
    });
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
    const bool split = m_dispMode == dispmode::Stacked || m_dispMode == dispmode::SideBySide;
    const auto b = first && split ? sheet(0) : activeInfo();
    QELGrid* g = b ? grid(int(b->number(BrowInfo::QELBrowNr))) : nullptr;
    return g ? g->DocOB()->DataOB() : nullptr;
}

std::vector<std::pair<QString, Variant>> QELBrowser::ParametersCollection()
{
    QELGrid* g = GridLoad(1) ? grid(1) : nullptr;
    return g ? g->ParametersCollection() : std::vector<std::pair<QString, Variant>>();
}

bool QELBrowser::ImportParameters(const QString& reportName, const QString& tableName)
{
    QELGrid* g = GridLoad(1) ? grid(1) : nullptr;
    return g && g->ImportParameters(reportName, tableName);
}

void QELBrowser::RefreshRow()
{
    Proc p(m_bug, QStringLiteral("QELBrowser.RefreshRow"));
    p.run([&] {
        if (QELGrid* g = activeGrid())
            g->RefreshRow();
    });
}

void QELBrowser::EvaluateAllValidScripts()
{
    Proc p(m_bug, QStringLiteral("QELBrowser.EvaluateAllValidScripts"));
    p.run([&] {
        for (auto& [k, g] : m_grids)
            if (k >= 1)
                g->EvaluateAllValidScripts();
    });
}

std::optional<bool> QELBrowser::DoOnNewRow() const
{
    QELGrid* g = activeGrid();
    if (m_active == 0 || !g)
        return std::nullopt;
    return g->AddNewMode() == 1;
}

bool QELBrowser::Execute(const QString& command, Variant& param)
{
    Proc p(m_bug, QStringLiteral("QELBrowser.IQELDoc_Execute"));
    return p.run(false, [&] { return browser::Commands::run(*this, command, param); });
}

// ---------------------------------------------------------------- clean-up

void QELBrowser::CleanupAll()
{
    Proc p(m_bug, QStringLiteral("QELBrowser.Cleanup"));
    p.setErrorAction(action::GoOn);
    p.run([&] {
        m_active = 0;
        m_sheetData.clear();
        for (auto& s : m_sheets)
            s.reset();
        m_sheetCount = 0;
        m_master.reset();
        m_rowRequests.detach();
        p.step([&] { m_doc->Cleanup(); });
        for (auto& [k, g] : m_grids)
            p.step([&] { g->Cleanup(); });
        for (auto it = m_grids.rbegin(); it != m_grids.rend(); ++it)
            it->second->deleteLater();
        m_grids.clear();
        m_sheetILP.reset();
        m_layout.reset();
        PropHandler& ph = PropHandler::instance();
        if (ph.OB() == static_cast<ILayoutProps*>(this)) {
            ph.setOB(nullptr);
            ph.setScriptOB(nullptr);
        }
    });
}

void QELBrowser::Cleanup()
{
    Proc p(m_bug, QStringLiteral("QELBrowser.IQELDoc_CleanUp"));
    p.run([&] {
        m_rowRequests.detach();
        m_doc->Cleanup();
        m_sheetData.clear();
    });
}

}  // namespace qel
