// The acceptance tests' hands and eyes: it finds windows, widgets and cells
// where they are drawn, clicks and types there the way a user does (mouse
// and key events through the window they land in, so shortcuts, popups and
// modal windows take them as they take a user's), waits for what should
// appear, answers message boxes by their buttons, and reads the texts on the
// screen. It never calls into the program's objects to do the work.
#pragma once

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPoint>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QTimer>

#include <deque>
#include <functional>
#include <vector>

class QAbstractItemView;
class QAbstractButton;
class QModelIndex;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QWidget;
class QWindow;

namespace acctest {

// A modal window the driver met (a message box, a question, the error
// dialog): its title, its texts and the button pressed ("" when it was
// closed by Esc because no answer was planned).
struct Box {
    QString title;
    QString text;
    QString pressed;
    bool planned = false;
};

class Screen : public QObject {
    Q_OBJECT
public:
    Screen();
    ~Screen() override;

    // Lets the program work until the condition holds; false when it never
    // does (the bound only stops a hang, it measures nothing).
    bool waitFor(const std::function<bool()>& condition);
    // Lets the events the last input caused run (posted events, zero timers).
    static void settle();

    // --- input, at the place a user would use -------------------------------
    // A click (double click) on the widget at a point of it (its centre
    // when none is given).
    void click(QWidget* widget, QPoint at = QPoint(-1, -1), Qt::KeyboardModifiers modifiers = {});
    void doubleClick(QWidget* widget, QPoint at = QPoint(-1, -1));
    // A click on a cell of a table where it is drawn (false when it is not
    // in view).
    bool clickCell(QAbstractItemView* view, int row, int column, Qt::KeyboardModifiers modifiers = {});
    bool doubleClickCell(QAbstractItemView* view, int row, int column);
    // A click on a table's record selector (the row header) of a row,
    // scrolled into view first (false when the table has none).
    bool clickSelector(QAbstractItemView* view, int row, Qt::KeyboardModifiers modifiers = {});
    // The middle of the part of a cell that is in view ((-1, -1): none).
    static QPoint cellPoint(QAbstractItemView* view, const QModelIndex& index);
    // A key (with modifiers) and text typed on the keyboard: they go where
    // the keyboard focus is, as a user's keys do.
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = {});
    void type(const QString& text);
    // Moves the table's cursor with the arrow keys to the cell (the keys go
    // to the focus, which must be the table); false when it does not get there.
    bool arrowTo(QAbstractItemView* view, int row, int column);
    // Presses the key until the condition holds (at most `times`); false
    // when it never does.
    bool pressUntil(Qt::Key key, Qt::KeyboardModifiers modifiers, const std::function<bool()>& condition,
                    int times = 30);

    // Opens a menu of the window's menu bar by a click on its title; the
    // menu shown (null when there is none).
    QMenu* openMenu(QWidget* window, const QString& title);
    // Clicks through the menus: the menu bar's title, then the items
    // ("..." and access keys ignored); false when one is missing or disabled.
    bool chooseMenu(QWidget* window, const QStringList& path);
    // A right click on a cell of a table where it is drawn; the pop-up menu
    // it opens (null when the cell is not in view or no menu opens).
    QMenu* contextMenu(QAbstractItemView* view, int row, int column);
    // Clicks through the items of an open menu and its sub-menus; false
    // when one is missing or disabled (the menus are then closed).
    bool chooseIn(QMenu* menu, const QStringList& items);
    // The texts of a menu's visible items.
    static QStringList menuItems(QMenu* menu);
    // The titles of the window's menu bar.
    static QStringList menuTitles(QWidget* window);

    // --- modal windows ---------------------------------------------------------
    // The next modal window is answered by pressing the button with this
    // caption (the "&" of access keys ignored, case ignored); answers are
    // used in the order given. A modal window with no planned answer is
    // recorded and closed with Esc.
    void answer(const QString& button);
    // The next modal window is handled by the function (which works it
    // through this driver, e.g. chooses an entry and presses OK); the name
    // is what the box record shows as pressed.
    void handle(const QString& name, std::function<void(QWidget* window)> handler);
    // Every modal window met since the last takeBoxes().
    std::vector<Box> takeBoxes();
    const std::vector<Box>& boxes() const { return m_boxes; }
    // Drops the answers planned and not used.
    void forgetPlans() { m_answers.clear(); }
    // The texts of the modal windows not planned for, met so far.
    QStringList unplanned() const;

    // --- finding -----------------------------------------------------------------
    // The visible button inside the parent with this caption ("&" and case
    // ignored); null when none.
    static QAbstractButton* button(QWidget* parent, const QString& caption);
    // The visible child windows of the window area, in stacking order.
    static QList<QMdiSubWindow*> subWindows(QMdiArea* area);
    // The visible item views inside a widget (tables, trees, lists), in
    // reading order (top to bottom, then left to right).
    static QList<QAbstractItemView*> views(QWidget* parent);

    // --- reading -----------------------------------------------------------------
    // The text a cell shows; its column by the caption of its header.
    static QString cellText(QAbstractItemView* view, int row, int column);
    static int column(QAbstractItemView* view, const QString& caption);
    static QStringList columnCaptions(QAbstractItemView* view);
    // The row and column of the first cell that shows the text (-1, -1).
    static std::pair<int, int> find(QAbstractItemView* view, const QString& text);
    // The focus widget (of the active popup when one is open).
    static QWidget* focus();
    // Whether the keyboard focus is in the widget or one of its children.
    static bool hasFocusWithin(const QWidget* widget);
    // The text of the editor that has the focus ("" when none).
    static QString editorText();

    // A picture of a window under the screenshots folder of the build.
    static void shot(QWidget* window, const QString& name);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchModal();
    void mouse(QWidget* widget, QPoint at, Qt::KeyboardModifiers modifiers, bool twice,
               Qt::MouseButton button = Qt::LeftButton);
    // What a window manager does: a window shown gets the keyboard, and when
    // the active window goes the one shown before it gets it back; a click
    // on a window activates it.
    void manageWindows();
    static void activate(QWidget* window);
    static void clickToFocus(QWidget* widget);
    static void expectOnTop(QWidget* widget, QPoint at);
    QWindow* windowOf(QWidget* widget, QPoint& at) const;

    QTimer m_watch;
    struct Plan {
        QString name;
        QString button;                          // pressed when no handler is given
        std::function<void(QWidget*)> handler;
    };
    std::deque<Plan> m_answers;
    std::vector<Box> m_boxes;
    QPointer<QWidget> m_handling;
    QList<QPointer<QWidget>> m_planned;   // the windows handed to a plan's handler
    QList<QPointer<QWidget>> m_shown;   // top-level windows in the order they showed
};

}  // namespace acctest
