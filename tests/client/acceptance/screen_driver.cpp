/*
 * Drives the running Qt program as a user would: sends mouse and key events to its native windows,
 * reads what its widgets show, and stands in for the window manager. A timer started by the
 * constructor activates windows and looks for modal ones; it also ticks inside the nested event
 * loop of a dialog, so a dialog opened by a key press is dealt with while key() is still waiting.
 * Plans queued by answer() and handle() are used up from the front, so they must be queued before
 * the input that opens their window. Mouse and key input ends in settle(), which gives the program
 * a few rounds of events; what may take longer needs waitFor().
 */
#include "screen_driver.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QRegularExpression>
#include <QtCore/QThread>
#include <QtGui/QWindow>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableView>
#include <QtWidgets/QTextEdit>

#include <gtest/gtest.h>

#include <algorithm>

namespace acctest {

namespace {

// How long a wait may last before it counts as a hang.
constexpr int kHangMs = 30000;
// How often the watch looks for a modal window.
constexpr int kWatchMs = 10;

// Drops an ampersand unless another follows it: "&Save" becomes "Save", and "A && B" becomes "A &
// B", as Qt draws them.
QString withoutAccessKeys(QString text)
{
    text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    return text.trimmed();
}

// The texts of a modal window a user reads: its labels and text boxes.
QString textsOf(QWidget* window)
{
    // The texts come grouped by kind of widget, not by their place on the screen. Hidden and empty
    // ones are left out, and single-line edits are not read.
    QStringList texts;
    for (QLabel* label : window->findChildren<QLabel*>())
        if (label->isVisible() && !label->text().isEmpty())
            texts << label->text();
    for (QPlainTextEdit* edit : window->findChildren<QPlainTextEdit*>())
        if (edit->isVisible() && !edit->toPlainText().isEmpty())
            texts << edit->toPlainText();
    for (QTextEdit* edit : window->findChildren<QTextEdit*>())
        if (edit->isVisible() && !edit->toPlainText().isEmpty())
            texts << edit->toPlainText();
    return texts.join(QLatin1Char('\n'));
}

// The driver of the running test: its window manager acts whenever the
// program has worked.
Screen* g_screen = nullptr;

}  // namespace

Screen::Screen()
{
    // settle() reaches the driver's window management through this pointer.
    g_screen = this;
    m_watch.setInterval(kWatchMs);
    connect(&m_watch, &QTimer::timeout, this, [this] {
        manageWindows();
        watchModal();
    });
    m_watch.start();
    // Installed on the application, the filter sees the Show events of windows that do not exist
    // yet; the QApplication must therefore be there before the driver.
    qApp->installEventFilter(this);
}

Screen::~Screen()
{
    qApp->removeEventFilter(this);
    // Cleared only if it is still this driver, so that one created in the meantime stays
    // registered.
    if (g_screen == this)
        g_screen = nullptr;
}

bool Screen::eventFilter(QObject* watched, QEvent* event)
{
    // Keeps m_shown in the order the windows were shown, the latest last; manageWindows() falls
    // back on that order when no window is active.
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        const Qt::WindowType type = w->windowType();
        // Popups and tooltips have other window types and stay out, so they are never activated as
        // if they were main windows or dialogs.
        if (w->isWindow() && (type == Qt::Window || type == Qt::Dialog)) {
            m_shown.removeAll(w);
            m_shown.append(w);
            // A window shown again after it closed (a dialog the program
            // keeps and brings back) is a new window for the plans, not one
            // a handler is still at work on.
            m_planned.removeAll(w);
            // The filter runs before the window has handled its own Show event, so the activation
            // waits for the next turn of the event loop.
            QTimer::singleShot(0, this, [this] { manageWindows(); });
        }
    }
    return false;
}

void Screen::activate(QWidget* window)
{
    if (!window || !window->isVisible())
        return;
    window->activateWindow();
    // The activation comes back as a window-system event.
    QCoreApplication::processEvents();
}

void Screen::manageWindows()
{
    // Activates the modal window if there is one, else leaves a working active window alone, else
    // takes the window shown last.
    m_shown.removeAll(nullptr);
    QWidget* active = QApplication::activeWindow();
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible()) {
        if (active != modal)
            activate(modal);
        // Returns even when the modal window is active already, so that nothing behind it is
        // activated.
        return;
    }
    // Both are asked for because key() and type() send to the focus window: an active widget
    // window alone would not be enough for them.
    if (active && active->isVisible() && QGuiApplication::focusWindow())
        return;
    // The window shown last that is still there.
    for (auto it = m_shown.crbegin(); it != m_shown.crend(); ++it)
        if (*it && (*it)->isVisible()) {
            // Activating processes events, and these can change m_shown through the event filter.
            // The return right after it keeps the loop from going on with a stale iterator.
            activate(*it);
            return;
        }
}

void Screen::settle()
{
    // Handling an event can post further ones, hence several rounds. The number is fixed so that a
    // program that keeps posting events cannot hold the test here; it does not prove that the
    // program is idle.
    for (int round = 0; round < 4; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    if (g_screen)
        g_screen->manageWindows();
}

bool Screen::waitFor(const std::function<bool()>& condition)
{
    QDeadlineTimer deadline(kHangMs);
    settle();
    // The condition is asked before the deadline, so one that comes true during the last round
    // still counts. It runs many times and should bear repeating.
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // processEvents() can leave deletions asked for by deleteLater() pending. They are sent
        // here so that a condition waiting for a window to be gone can come true.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // processEvents() returns at once when nothing is pending; the pause keeps the loop from
        // using a whole processor core.
        QThread::msleep(1);
    }
    return true;
}

// ------------------------------------------------------------------ modal windows

void Screen::answer(const QString& button)
{
    // The caption serves as the plan's name and as the button to look for. The empty handler is
    // what marks it as a button plan in watchModal().
    m_answers.push_back({button, button, {}});
}

void Screen::handle(const QString& name, std::function<void(QWidget* window)> handler)
{
    m_answers.push_back({name, QString(), std::move(handler)});
}

std::vector<Box> Screen::takeBoxes()
{
    std::vector<Box> taken;
    // The swap leaves m_boxes empty, so the next call returns only windows met after this one.
    taken.swap(m_boxes);
    return taken;
}

QStringList Screen::unplanned() const
{
    QStringList out;
    // Reads the same list takeBoxes() empties, so windows already taken are not reported here.
    for (const Box& b : m_boxes)
        if (!b.planned)
            out << b.title + QStringLiteral(": ") + b.text;
    return out;
}

void Screen::watchModal()
{
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible()) {
        // Forgotten once no modal window is up, so the same dialog is looked at afresh when it
        // comes back.
        m_handling = nullptr;
        return;
    }
    // The window stays on top for many ticks; without this each of them would record it and spend
    // another plan on it. It also means that a window still open after its button was clicked is
    // not answered a second time.
    if (m_handling == modal)
        return;
    // Answer once the window is up and its buttons can take a click.
    m_handling = modal;
    // A window a handler took, on top again once a window it opened closed
    // (not closed and shown again itself), is no new window: the handler is
    // still at work on it, and a planned answer (a button of it) is all it
    // takes.
    m_planned.removeAll(nullptr);
    // A handler at the front of the queue is kept for the next window. Example: a dialog taken by
    // a handler opens a message box; when the box closes, the dialog is on top again and must not
    // use up the following handler.
    if (m_planned.contains(modal) && (m_answers.empty() || m_answers.front().handler))
        return;
    // Title and texts are read first, as the window may be gone after a click or a key.
    Box box;
    box.title = modal->windowTitle();
    box.text = textsOf(modal);
    if (!m_answers.empty()) {
        // A copy, because the entry is popped before the handler runs, and the handler may change
        // the queue itself.
        const Plan plan = m_answers.front();
        // Only the front plan is tried. If the window lacks its button, the plan stays queued for
        // a later window and this one is treated as not planned for.
        QAbstractButton* b = plan.handler ? nullptr : button(modal, plan.button);
        if (plan.handler || b) {
            m_answers.pop_front();
            box.pressed = plan.name;
            box.planned = true;
            m_boxes.push_back(box);
            if (plan.handler) {
                m_planned.append(modal);
                // This runs inside the watch timer's own timeout, which Qt does not deliver again
                // until it returns. A handler whose click opens another modal window should defer
                // that click with QTimer::singleShot, or the new window is not answered.
                plan.handler(modal);
                return;
            }
            QPoint at = b->rect().center();
            if (QWindow* w = windowOf(b, at))
                QTest::mouseClick(w, Qt::LeftButton, {}, at);
            return;
        }
    }
    // Not planned for: recorded, and closed with Esc, else with its default
    // button (a notice has no Cancel).
    const QPointer<QWidget> open = modal;
    // If Esc closes the window, box.pressed stays empty; a caption there means that a button had
    // to be clicked. The QPointer covers a window deleted while it closes.
    if (QWindow* w = modal->windowHandle())
        QTest::keyClick(w, Qt::Key_Escape);
    if (open && open->isVisible()) {
        QPushButton* chosen = nullptr;
        // Takes the first visible button, and replaces it when a default button turns up.
        for (QPushButton* b : modal->findChildren<QPushButton*>())
            if (b->isVisible() && (!chosen || b->isDefault()))
                chosen = b;
        if (chosen) {
            box.pressed = withoutAccessKeys(chosen->text());
            QPoint at = chosen->rect().center();
            if (QWindow* w = windowOf(chosen, at))
                QTest::mouseClick(w, Qt::LeftButton, {}, at);
        }
    }
    m_boxes.push_back(box);
}

// ------------------------------------------------------------------ input

QWindow* Screen::windowOf(QWidget* widget, QPoint& at) const
{
    // The point comes in as the widget's coordinates and goes out as the window's, through the
    // same parameter. The result is null if the window has no native handle yet, so callers test
    // it.
    QWidget* top = widget->window();
    at = widget->mapTo(top, at);
    return top->windowHandle();
}

void Screen::mouse(QWidget* widget, QPoint at, Qt::KeyboardModifiers modifiers, bool twice, Qt::MouseButton button)
{
    if (!widget)
        return;
    // (-1, -1) stands for the middle of the widget. cellPoint() returns the same value for a cell
    // that cannot be seen, so its callers must test for it first, or the click would hit the
    // middle of the view.
    if (at == QPoint(-1, -1))
        at = widget->rect().center();
    clickToFocus(widget);
    // Must come before windowOf(), which changes the point to window coordinates.
    expectOnTop(widget, at);
    if (QWindow* w = windowOf(widget, at)) {
        if (twice)
            QTest::mouseDClick(w, button, modifiers, at);
        else
            QTest::mouseClick(w, button, modifiers, at);
    }
    settle();
}

void Screen::click(QWidget* widget, QPoint at, Qt::KeyboardModifiers modifiers)
{
    mouse(widget, at, modifiers, false);
}

void Screen::doubleClick(QWidget* widget, QPoint at)
{
    mouse(widget, at, {}, true);
}

QPoint Screen::cellPoint(QAbstractItemView* view, const QModelIndex& index)
{
    // Only the part inside the viewport counts: a cell from y 90 to 109 in a viewport 100 high is
    // cut to 90 to 99 and clicked at y 94.
    const QRect r = index.isValid() ? view->visualRect(index) & view->viewport()->rect() : QRect();
    return r.isEmpty() ? QPoint(-1, -1) : r.center();
}

bool Screen::clickCell(QAbstractItemView* view, int row, int column, Qt::KeyboardModifiers modifiers)
{
    const QPoint at = view ? cellPoint(view, view->model()->index(row, column)) : QPoint(-1, -1);
    // Nothing scrolls to the cell: one out of view is not clicked, and the caller gets false.
    if (at == QPoint(-1, -1))
        return false;
    mouse(view->viewport(), at, modifiers, false);
    return true;
}

bool Screen::doubleClickCell(QAbstractItemView* view, int row, int column)
{
    const QPoint at = view ? cellPoint(view, view->model()->index(row, column)) : QPoint(-1, -1);
    if (at == QPoint(-1, -1))
        return false;
    mouse(view->viewport(), at, {}, true);
    return true;
}

bool Screen::clickSelector(QAbstractItemView* view, int row, Qt::KeyboardModifiers modifiers)
{
    auto* table = qobject_cast<QTableView*>(view);
    if (!table || !table->verticalHeader()->isVisible() || row < 0 || row >= table->model()->rowCount())
        return false;
    // Unlike clickCell(), this brings the row into view first, since the header scrolls with the
    // table.
    table->scrollTo(table->model()->index(row, 0));
    QHeaderView* selectors = table->verticalHeader();
    // Negative for a hidden row, and for one whose top edge is above the viewport. A row at y 40
    // and 20 high is clicked at y 50.
    const int y = selectors->sectionViewportPosition(row);
    if (y < 0 || y >= selectors->viewport()->height())
        return false;
    mouse(selectors->viewport(), QPoint(selectors->width() / 2, y + selectors->sectionSize(row) / 2), modifiers, false);
    return true;
}

void Screen::expectOnTop(QWidget* widget, QPoint at)
{
    // The click lands on whatever is drawn there; a test that meant another
    // widget is wrong about the screen.
    QWidget* top = widget->window();
    QWidget* hit = top->childAt(widget->mapTo(top, at));
    if (!hit)
        hit = top;
    // A child of the widget meant is accepted. The failure does not stop the test, and the click
    // is still sent.
    if (hit != widget && !widget->isAncestorOf(hit))
        ADD_FAILURE() << "a click meant for a " << widget->metaObject()->className() << " lands on a "
                      << hit->metaObject()->className();
}

void Screen::clickToFocus(QWidget* widget)
{
    QWidget* top = widget->window();
    const bool popup = top->windowType() == Qt::Popup || top->windowType() == Qt::ToolTip;
    // A click activates the window it falls on, as on a desktop. Popups take input without being
    // activated, and while a modal window is up the choice is left to manageWindows().
    if (!popup && top != QApplication::activeWindow() && !QApplication::activeModalWidget())
        activate(top);
}

void Screen::key(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    manageWindows();
    QWindow* w = QGuiApplication::focusWindow();
    if (!w) {
        ADD_FAILURE() << "no window has the keyboard";
        return;
    }
    // Sent to the window, not to a widget, so shortcuts and the focus widget are reached the way
    // Qt routes real keys. If the key opens a dialog with exec(), this returns only after the
    // dialog has closed.
    QTest::keyClick(w, key, modifiers);
    settle();
}

void Screen::type(const QString& text)
{
    for (const QChar c : text) {
        manageWindows();
        // Looked up again for every character, because the one before may have opened or closed a
        // window.
        QWindow* w = QGuiApplication::focusWindow();
        if (!w) {
            ADD_FAILURE() << "no window has the keyboard";
            return;
        }
        // Qt's codes for letters are those of the capitals: "a" is sent with the code of Key_A and
        // the text "a". The text carries the case; Shift is not sent.
        const Qt::Key code = c.isLetterOrNumber() || c.isPunct() || c.isSymbol() || c.isSpace()
            ? Qt::Key(c.toUpper().unicode())
            : Qt::Key_unknown;
        QTest::sendKeyEvent(QTest::Press, w, code, QString(c), {});
        QTest::sendKeyEvent(QTest::Release, w, code, QString(c), {});
        settle();
    }
}

bool Screen::pressUntil(Qt::Key k, Qt::KeyboardModifiers modifiers, const std::function<bool()>& condition,
                        int times)
{
    // The condition is tested before each press, so nothing is pressed if it holds already, and
    // once more after the last.
    for (int i = 0; i < times && !condition(); ++i)
        key(k, modifiers);
    return condition();
}

bool Screen::arrowTo(QAbstractItemView* view, int row, int column)
{
    if (!view)
        return false;
    const auto rowOf = [view] { return view->currentIndex().row(); };
    const auto columnOf = [view] { return view->currentIndex().column(); };
    // The counts bound the presses, so a view whose cursor does not move cannot loop without end.
    const int rows = view->model()->rowCount();
    const int columns = view->model()->columnCount();
    // Rows first, then columns. Passing the target also ends the presses, and the comparison at
    // the end then reports the miss. Already on the row, the Up branch presses nothing.
    if (rowOf() < row)
        pressUntil(Qt::Key_Down, {}, [&] { return rowOf() >= row; }, rows);
    else
        pressUntil(Qt::Key_Up, {}, [&] { return rowOf() <= row; }, rows);
    if (columnOf() < column)
        pressUntil(Qt::Key_Right, {}, [&] { return columnOf() >= column; }, columns);
    else
        pressUntil(Qt::Key_Left, {}, [&] { return columnOf() <= column; }, columns);
    return rowOf() == row && columnOf() == column;
}

// ------------------------------------------------------------------ menus

namespace {

QString menuText(const QString& text)
{
    // The shortcut is cut off before the dots are looked for, as they must be at the end: "Save
    // &As...\tCtrl+S" becomes "Save As".
    QString t = withoutAccessKeys(text);
    const qsizetype tab = t.indexOf(QLatin1Char('\t'));
    if (tab >= 0)
        t.truncate(tab);
    if (t.endsWith(QLatin1String("...")))
        t.chop(3);
    return t.trimmed();
}

}  // namespace

QStringList Screen::menuTitles(QWidget* window)
{
    QStringList out;
    QMenuBar* bar = window ? window->findChild<QMenuBar*>() : nullptr;
    if (!bar)
        return out;
    for (QAction* a : bar->actions())
        if (a->isVisible())
            out << menuText(a->text());
    return out;
}

QStringList Screen::menuItems(QMenu* menu)
{
    QStringList out;
    if (!menu)
        return out;
    for (QAction* a : menu->actions())
        if (a->isVisible() && !a->isSeparator())
            out << menuText(a->text());
    return out;
}

QMenu* Screen::openMenu(QWidget* window, const QString& title)
{
    QMenuBar* bar = window ? window->findChild<QMenuBar*>() : nullptr;
    if (!bar)
        return nullptr;
    for (QAction* a : bar->actions()) {
        if (!a->isVisible() || menuText(a->text()).compare(menuText(title), Qt::CaseInsensitive) != 0)
            continue;
        click(bar, bar->actionGeometry(a).center());
        QMenu* shown = nullptr;
        // On a timeout the pointer is still null, and that is what the caller gets.
        waitFor([&] {
            shown = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            return shown != nullptr;
        });
        return shown;
    }
    return nullptr;
}

bool Screen::chooseMenu(QWidget* window, const QStringList& path)
{
    if (path.isEmpty())
        return false;
    // The first entry is the title on the menu bar, the others are chosen level by level. A path
    // of a title alone leaves the menu open and counts as success.
    return chooseIn(openMenu(window, path.front()), path.mid(1));
}

QMenu* Screen::contextMenu(QAbstractItemView* view, int row, int column)
{
    const QPoint at = view ? cellPoint(view, view->model()->index(row, column)) : QPoint(-1, -1);
    if (at == QPoint(-1, -1))
        return nullptr;
    // The menu is looked for as the active popup, so null means that the cell was out of view or
    // that no menu came up in time.
    mouse(view->viewport(), at, {}, false, Qt::RightButton);
    QMenu* shown = nullptr;
    waitFor([&] {
        shown = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        return shown != nullptr;
    });
    return shown;
}

bool Screen::chooseIn(QMenu* menu, const QStringList& items)
{
    if (!menu)
        return false;
    for (const QString& wanted : items) {
        QAction* item = nullptr;
        // The menu is null here if the item before had no submenu; no item is found then and the
        // path fails.
        for (QAction* a : menu ? menu->actions() : QList<QAction*>())
            if (a->isVisible() && menuText(a->text()).compare(menuText(wanted), Qt::CaseInsensitive) == 0)
                item = a;
        if (!item || !item->isEnabled()) {
            // Esc closes the open menus level by level, so that they do not swallow the test's
            // next keys. The limit keeps a popup that stays open from blocking it.
            for (int open = 0; open < 3 && QApplication::activePopupWidget(); ++open)
                key(Qt::Key_Escape);
            return false;
        }
        // Read before the click, since choosing an item can destroy it.
        QMenu* sub = item->menu();
        click(menu, menu->actionGeometry(item).center());
        menu = sub;
    }
    return true;
}

// ------------------------------------------------------------------ finding

QAbstractButton* Screen::button(QWidget* parent, const QString& caption)
{
    if (!parent)
        return nullptr;
    const QString wanted = withoutAccessKeys(caption);
    for (QAbstractButton* b : parent->findChildren<QAbstractButton*>())
        if (b->isVisible() && withoutAccessKeys(b->text()).compare(wanted, Qt::CaseInsensitive) == 0)
            return b;
    return nullptr;
}

QList<QMdiSubWindow*> Screen::subWindows(QMdiArea* area)
{
    QList<QMdiSubWindow*> out;
    if (!area)
        return out;
    // In stacking order the topmost window comes last.
    for (QMdiSubWindow* s : area->subWindowList(QMdiArea::StackingOrder))
        if (s->isVisible())
            out << s;
    return out;
}

QList<QAbstractItemView*> Screen::views(QWidget* parent)
{
    QList<QAbstractItemView*> out;
    if (!parent)
        return out;
    for (QAbstractItemView* v : parent->findChildren<QAbstractItemView*>())
        if (v->isVisible() && !qobject_cast<QHeaderView*>(v))
            out << v;
    std::sort(out.begin(), out.end(), [parent](QAbstractItemView* a, QAbstractItemView* b) {
        const QPoint pa = a->mapTo(parent, QPoint(0, 0));
        const QPoint pb = b->mapTo(parent, QPoint(0, 0));
        return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
    });
    return out;
}

// ------------------------------------------------------------------ reading

QString Screen::cellText(QAbstractItemView* view, int row, int column)
{
    if (!view || !view->model())
        return QString();
    return view->model()->index(row, column).data(Qt::DisplayRole).toString();
}

QStringList Screen::columnCaptions(QAbstractItemView* view)
{
    QStringList out;
    if (!view || !view->model())
        return out;
    for (int c = 0; c < view->model()->columnCount(); ++c)
        out << view->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    return out;
}

int Screen::column(QAbstractItemView* view, const QString& caption)
{
    const QStringList captions = columnCaptions(view);
    for (int c = 0; c < captions.size(); ++c)
        if (withoutAccessKeys(captions[c]).compare(caption, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

std::pair<int, int> Screen::find(QAbstractItemView* view, const QString& text)
{
    if (!view || !view->model())
        return {-1, -1};
    const QAbstractItemModel* m = view->model();
    for (int r = 0; r < m->rowCount(); ++r)
        for (int c = 0; c < m->columnCount(); ++c)
            if (m->index(r, c).data(Qt::DisplayRole).toString().trimmed().compare(text, Qt::CaseInsensitive) == 0)
                return {r, c};
    return {-1, -1};
}

QWidget* Screen::focus()
{
    if (QWidget* popup = QApplication::activePopupWidget())
        return popup->focusWidget() ? popup->focusWidget() : popup;
    return QApplication::focusWidget();
}

bool Screen::hasFocusWithin(const QWidget* widget)
{
    const QWidget* f = focus();
    return widget && f && (f == widget || widget->isAncestorOf(f));
}

QString Screen::editorText()
{
    QWidget* f = focus();
    if (auto* line = qobject_cast<QLineEdit*>(f))
        return line->text();
    if (auto* box = qobject_cast<QComboBox*>(f))
        return box->currentText();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(f))
        return plain->toPlainText();
    if (auto* rich = qobject_cast<QTextEdit*>(f))
        return rich->toPlainText();
    return QString();
}

void Screen::shot(QWidget* window, const QString& name)
{
    if (!window)
        return;
    const QString dir = QStringLiteral(QEL_ACCEPTANCE_SCREENSHOTS);
    QDir().mkpath(dir);
    window->grab().save(dir + QLatin1Char('/') + name);
}

}  // namespace acctest
