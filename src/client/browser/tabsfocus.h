// The rows browser's tab strip, focus and keys: the strip at the bottom (the
// tabs and the column scroll bar), the tab choice and the showing of the
// chosen sheet's grid, the focus entering the browser or one of its grids
// (the designer's property view follows), the keys a grid passes up (Ctrl+
// Left/Right between tabs, Esc and Shift+Tab to the sheet) and ShiftFocus.
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <memory>

class QEvent;
class QObject;
class QTabBar;
class QWidget;

namespace qel {

class QELBrowser;
class QELBug;

namespace browser {

class ColumnScroll;

class TabsFocus {
public:
    // What the tabs and focus change of the browser beyond its face: the
    // active sheet, and the grids loaded, placed and found by widget
    // (browsercontext.cpp answers).
    class Browser {
    public:
        virtual ~Browser() = default;
        virtual void setActive(int number) = 0;
        virtual bool loadGrid(int number) = 0;
        virtual void placeGrids() = 0;
        // The grid (its view only: viewOnly) a widget belongs to; 0 none.
        virtual int gridNumberOf(const QObject* watched, bool viewOnly) const = 0;
    };

    TabsFocus(QELBrowser& browser, QELBug& bug, ColumnScroll& columns, std::unique_ptr<Browser> side);
    ~TabsFocus();

    // Makes the strip (tabs and column scroll bar) in the browser and wires it.
    void build(QWidget& browser);
    // The strip at the bottom and its tabs; null before build.
    QWidget* strip() const { return m_strip; }
    QTabBar* tabs() const { return m_tabs; }
    // Runs a change of the tab strip during which no tab choice runs.
    void quietly(const std::function<void()>& change);
    // The tabs afresh, one per caption (no tab choice runs).
    void setTabs(const QStringList& captions);

    // Selects tab t (1-based), which runs the tab choice.
    void selectTab(int t);
    // Tab t was chosen (by the user or selectTab).
    void tabChosen(int t);
    // Tab t chosen again after the designer changed the tabs: its grid shown, the sheet told.
    void reselect(int t);
    // The active sheet's grid loaded, placed and shown (focused when asked).
    void showActiveGrid(bool focus);

    // "ntfySetFocusToHeader" from a grid: true only for the first (the sheet hears of it once).
    bool firstHeaderFocus();
    // The browser got the focus: the active grid takes it, the designer binds to the browser.
    void focusIn();
    // A grid got the focus.
    void gridGotFocus(int number);
    // A key a grid passes up; keyCode 0 when handled.
    void gridKeyDown(int& keyCode, int& shiftState);
    // The browser's event filter over the tabs and the grids; true consumes the event.
    bool filter(QObject* watched, QEvent* event);
    // "First", "Next", "Prev", "Last": moves the focus within the grids.
    bool shiftFocus(const QString& how);
    // The designer's property view shows the browser's properties.
    void bindPropHandler();

private:
    QELBrowser& m_b;
    QELBug& m_bug;
    ColumnScroll& m_columns;
    std::unique_ptr<Browser> m_side;
    QWidget* m_strip = nullptr;
    QTabBar* m_tabs = nullptr;
    bool m_clickLock = false;
    bool m_reload = false;
    bool m_headerFocusPassed = false;
    bool m_keyGuard = false;
};

}  // namespace browser
}  // namespace qel
