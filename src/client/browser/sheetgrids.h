// The rows browser's grids and how they are shown: one QELGrid per sheet,
// made on first use and wired to the browser, loaded with its sheet's
// description and rows; the display modes (tabs, a single grid, two grids in
// the splitter) and the grids' places in the browser.
#pragma once

#include <map>

class QObject;

namespace qel {

class QELGrid;
class Proc;

namespace browser {

struct BrowserContext;

class SheetGrids {
public:
    explicit SheetGrids(BrowserContext& context) : m_c(context) {}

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
    BrowserContext& m_c;
    std::map<int, QELGrid*> m_grids;
    double m_hsHeight = 0;
};

}  // namespace browser
}  // namespace qel
