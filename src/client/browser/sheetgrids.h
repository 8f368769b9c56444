// The rows browser's grids and how they are shown: one QELGrid per sheet,
// made on first use and wired to the browser, loaded with its sheet's
// description and rows; the display modes (tabs, a single grid, two grids in
// the splitter) and the grids' places in the browser.
#pragma once

#include "client/data/sdobject.h"

#include <QtCore/QString>

#include <map>
#include <memory>

class QObject;
class QSplitter;
class QTabBar;
class QWidget;

namespace qel {

class QELBrowser;
class QELBug;
class QELGrid;
class Proc;
class Variant;
namespace grid {
class CellDialogs;
}

namespace browser {

class SheetArray;

class SheetGrids {
public:
    // What the grids read and change of the browser beyond its face: the
    // sheets, the display mode and active sheet, the strip and splitter, and
    // what they ask of the tabs, the columns' bar and the master-detail peer
    // (browsercontext.cpp answers).
    class Browser {
    public:
        virtual ~Browser() = default;
        virtual QELBug& bug() = 0;
        virtual SheetArray& sheets() = 0;
        // The data object a sheet's key names; null when none was made.
        virtual SDObjectPtr sheetRows(const QString& key) const = 0;
        // The rows of a sheet made by the split display.
        virtual void prepareSheetData(const QString& expr) = 0;
        virtual int dispMode() const = 0;
        virtual void setDispMode(int mode) = 0;
        // The active sheet (1-based, 0 none) and its grid.
        virtual int active() const = 0;
        virtual void setActive(int number) = 0;
        virtual QELGrid* activeGrid() const = 0;
        // The tabs and the column scroll bar; the tab strip; the splitter of two grids.
        virtual QWidget* strip() const = 0;
        virtual QTabBar* tabs() const = 0;
        virtual QSplitter* splitter() const = 0;
        // Where a new grid's file cells lie and the dialogs they open.
        virtual QString documentsFolder() const = 0;
        virtual grid::CellDialogs* cellDialogs() const = 0;
        // The columns' bar follows the grid's first visible column.
        virtual void followColumns(QELGrid* grid) = 0;
        virtual void selectTab(int number) = 0;
        // A key in a grid before the grid handles it.
        virtual void gridKeyDown(int& keyCode, int& shiftState) = 0;
        // Grid number moved to the row of the bookmark (addNewRow 1: its new row).
        virtual void followMaster(int number, const Variant& bookmark, int addNewRow) = 0;
    };

    SheetGrids(QELBrowser& browser, std::unique_ptr<Browser> side);
    ~SheetGrids();

    // Grid k (1-based); null when not loaded.
    QELGrid* find(int number) const;
    const std::map<int, QELGrid*>& all() const { return m_grids; }
    // The grid widget k, made on first use and wired to the browser.
    QELGrid* make(int number);
    // Loads a sheet's grid (number k); false when no sheet carries it.
    bool load(int number);
    // The grid k unloaded: out of the document-object tree, cleaned up, deleted.
    void drop(int number);
    // Every grid cleaned up (each a step of the frame given) and deleted.
    void dropAll(Proc& frame);
    // The grid whose widget or view is the object; 0 for none.
    int numberOf(const QObject* watched, bool viewOnly) const;

    // Switches the display mode.
    void setMode(int mode);
    // The grids, the strip and the splitter placed in the browser's area.
    void place();
    // The grid's horizontal scroll bar height in the tab mode changed.
    void setScrollHeight(double height);
    // The splitter was moved: its position into the layout (FixedCols).
    void splitMoved();

private:
    QELBrowser& m_b;
    std::unique_ptr<Browser> m_side;
    std::map<int, QELGrid*> m_grids;
    double m_hsHeight = 0;
};

}  // namespace browser
}  // namespace qel
