/*
 * Builds the main window, carries out its window commands and lays out the document windows. The
 * constructor creates the area, status view and menus, then registers the window as target for the
 * names in ownCommands; the command bus calls Execute, which passes each one to the area or a
 * layout method. Key presses go to the same bus as hotkeys before Qt sees them. The first close
 * event posts the message that starts the log-off.
 */
#include "client/shell/mainwindow.h"

#include "shared/keys.h"
#include "shared/uiglobal.h"

#include <QtGui/QCloseEvent>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QStatusBar>

#include <algorithm>

namespace qel {

namespace {

const QString kExit = QStringLiteral("cmdFileExit");
const QString kTileH = QStringLiteral("cmdWindowTileH");
const QString kTileV = QStringLiteral("cmdWindowTileV");
const QString kCascade = QStringLiteral("cmdWindowCascade");
const QString kArrange = QStringLiteral("cmdWindowArrange");
const QString kNext = QStringLiteral("cmdWindowNext");
const QString kClose = QStringLiteral("cmdWindowClose");
const QString kWindowGroup = QStringLiteral("WindowGroup");

bool is(const QString& command, const QString& name)
{
    return command.compare(name, Qt::CaseInsensitive) == 0;
}

}  // namespace

QStringList QELMDIMain::ownCommands(const MenuConditions&)
{
    // The constructor registers exactly these names. A name added here also needs a branch in
    // Execute, which otherwise answers false for it.
    return {kExit, kNext, kClose, kTileH, kTileV, kCascade, kArrange};
}

QELMDIMain::QELMDIMain(const QString& user, const QString& serverName, const MenuConditions& conditions,
                       QWidget* parent)
    : QMainWindow(parent)
{
    m_bug.Register(QStringLiteral("QELMDIMain"));
    setObjectName(QStringLiteral("QELMDIMain"));
    Proc p(m_bug, QStringLiteral("QELMDIMain.Form_Load"));
    p.run([&] {
        QString caption = designCaption() + QStringLiteral(" (") + serverName + QLatin1Char(')');
        if (!user.isEmpty())
            caption += QStringLiteral(" (") + user + QLatin1Char(')');
        setWindowTitle(caption);

        m_area = new QMdiArea(this);
        m_area->setObjectName(QStringLiteral("mdiArea"));
        m_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        m_area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setCentralWidget(m_area);
        m_status = std::make_unique<QStatusBarView>(statusBar());

        QELCommands& commands = QELCommands::instance();
        // The id is taken before AddTarget, so QueryID already answers with it when the window is
        // registered.
        m_targetId = commands.tID();
        m_menus.build(*menuBar(), MenuTable::builtIn(), conditions);
        for (const QString& command : ownCommands(conditions))
            commands.AddTarget(command, *this);
        // The list is rebuilt each time the menu opens, so nothing has to follow windows that
        // open, close or change their title in between.
        if (QMenu* windows = m_menus.menu(kWindowGroup))
            connect(windows, &QMenu::aboutToShow, this, [this] { fillWindowList(); });
    });
}

QELMDIMain::~QELMDIMain()
{
    // The targets go first, so the bus no longer holds this window while its members are
    // destroyed.
    QELCommands::instance().RemoveTargets(*this);
    m_menus.clear();
}

bool QELMDIMain::Execute(const QString& command, Args&)
{
    Proc p(m_bug, QStringLiteral("QELMDIMain.IQELCommands_Execute"));
    return p.run(false, [&] {
        if (is(command, kExit)) {
            // True only means that the command was recognised; the window may still be open
            // afterwards.
            close();
        } else if (is(command, kTileH)) {
            tile(false);
        } else if (is(command, kTileV)) {
            tile(true);
        } else if (is(command, kCascade)) {
            cascade();
        } else if (is(command, kArrange)) {
            arrangeIcons();
        } else if (is(command, kNext)) {
            m_area->activateNextSubWindow();
        } else if (is(command, kClose)) {
            m_area->closeActiveSubWindow();
        } else {
            return false;
        }
        return true;
    });
}

void QELMDIMain::tile(bool sideBySide)
{
    QList<QMdiSubWindow*> windows;
    for (QMdiSubWindow* w : m_area->subWindowList())
        if (w->isVisible() && !w->isMinimized())
            windows << w;
    if (windows.isEmpty())
        return;
    const QRect area = m_area->viewport()->rect();
    const int n = int(windows.size());
    for (int i = 0; i < n; ++i) {
        // A maximised window has to leave that state first, or the geometry set below would not
        // show as its tile.
        windows[i]->showNormal();
        if (sideBySide) {
            // Both edges are computed from the whole width, so rounding leaves no gap or overlap.
            // Three windows in 1000 pixels get the edges 0, 333, 666 and 1000, and the last is one
            // pixel wider.
            const int x0 = area.width() * i / n;
            const int x1 = area.width() * (i + 1) / n;
            windows[i]->setGeometry(x0, 0, x1 - x0, area.height());
        } else {
            const int y0 = area.height() * i / n;
            const int y1 = area.height() * (i + 1) / n;
            windows[i]->setGeometry(0, y0, area.width(), y1 - y0);
        }
    }
}

// Each window two thirds of the area, one title bar lower and to the right
// than the one before; the row starts again at the top when it runs out.
void QELMDIMain::cascade()
{
    const QRect area = m_area->viewport()->rect();
    const QSize size(area.width() * 2 / 3, area.height() * 2 / 3);
    int step = 0;
    int n = 0;
    for (QMdiSubWindow* w : m_area->subWindowList()) {
        if (!w->isVisible() || w->isMinimized())
            continue;
        w->showNormal();
        // The step is measured once, on the first window shown normally: frame height less content
        // height, but at least 20 pixels.
        if (step == 0)
            step = std::max(w->height() - w->widget()->height(), 20);
        int offset = n * step;
        // In a 900 x 600 area the windows are 600 x 400. With a step of 30 the seventh starts at
        // 180 and still fits; the eighth would start at 210, and 210 + 400 exceeds 600, so it
        // returns to the corner.
        if (offset + size.height() > area.height() || offset + size.width() > area.width()) {
            n = 0;
            offset = 0;
        }
        w->setGeometry(offset, offset, size.width(), size.height());
        w->raise();
        ++n;
    }
}

void QELMDIMain::arrangeIcons()
{
    const QRect area = m_area->viewport()->rect();
    int x = 0;
    int y = area.height();
    for (QMdiSubWindow* w : m_area->subWindowList()) {
        if (!w->isMinimized())
            continue;
        const QSize size = w->size();
        // y is the bottom edge of the current row, and a full row continues above it. In a 500
        // pixel area, icons 200 wide stand at 0 and 200, and the third starts a new row. The test
        // for x > 0 keeps a window wider than the area from leaving an empty row.
        if (x > 0 && x + size.width() > area.width()) {
            x = 0;
            y -= size.height();
        }
        w->move(x, y - size.height());
        x += size.width();
    }
}

// The Window menu ends with the open windows; a click brings one forward.
void QELMDIMain::fillWindowList()
{
    QMenu* menu = m_menus.menu(kWindowGroup);
    // Only the separator and entries added by the last call are removed, so the menu's fixed
    // commands stay. removeAction does not delete an action, hence the deleteLater.
    for (QAction* a : m_windowItems) {
        menu->removeAction(a);
        a->deleteLater();
    }
    m_windowItems.clear();
    const QList<QMdiSubWindow*> windows = m_area->subWindowList();
    if (windows.isEmpty())
        return;
    m_windowItems << menu->addSeparator();
    int n = 0;
    for (QMdiSubWindow* w : windows) {
        ++n;
        // The title is filled in last, so a "%1" inside it is not taken for a placeholder.
        QAction* a = menu->addAction(QStringLiteral("&%1 %2").arg(n).arg(w->windowTitle()));
        a->setCheckable(true);
        a->setChecked(w == m_area->activeSubWindow());
        // The window may be gone by the time its entry is clicked; the QPointer is then null and
        // the click does nothing.
        connect(a, &QAction::triggered, this, [this, window = QPointer<QMdiSubWindow>(w)] {
            if (window)
                m_area->setActiveSubWindow(window);
        });
        m_windowItems << a;
    }
}

void QELMDIMain::keyPressEvent(QKeyEvent* event)
{
    Proc p(m_bug, QStringLiteral("QELMDIMain.Form_KeyDown"), Proc::LocalTop);
    p.run([&] {
        // The hotkey table is asked first. The base class sees the key only when no hotkey took it
        // and the key code is not 0 after that call.
        int16_t key = keys::fromQtKey(event->key());
        if (QELCommands::instance().HotkeyExecute(key, keys::shiftOf(event->modifiers())) || key == 0)
            event->accept();
        else
            QMainWindow::keyPressEvent(event);
    });
}

void QELMDIMain::closeEvent(QCloseEvent* event)
{
    QMainWindow::closeEvent(event);
    // A window can receive more than one close event; the flag lets only the first post the
    // log-off message.
    if (m_closed)
        return;
    m_closed = true;
    // The window's unload has finished: the logon window logs off next.
    UIGlobal::PostMessage(msg::UnloadLogon);
}

}  // namespace qel
