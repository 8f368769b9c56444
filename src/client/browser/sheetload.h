// The rows of the rows browser's sheets: the head record taken and one data
// object per sheet loaded over its linked rows (a wrapper that keeps the
// edits, the link cache itself for a locked sheet, a free cache for "@"
// rows), refreshed when the head record read them again, rebound to the head
// record now current, reset for a new document, discarded; the first change
// of the rows told to the sheet.
#pragma once

#include "client/data/sdobject.h"
#include "components/dataserver/cache/record_cache.h"
#include "components/layout/sheetinfo.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <map>
#include <memory>

namespace qel {

class QELBrowser;
class QELBug;
class QELDocObject;
class QELGrid;

namespace browser {

class SheetArray;
class SheetData;

class SheetLoad {
public:
    // What the load asks of the browser beyond its face, the sheets and their
    // data objects: the grids, the display, and the row requests and the
    // new-by-old copy (browsercontext.cpp answers).
    class Browser {
    public:
        virtual ~Browser() = default;
        // Grid k (1-based; null when not loaded) and every loaded grid.
        virtual QELGrid* grid(int number) const = 0;
        virtual const std::map<int, QELGrid*>& grids() const = 0;
        // The two-grid display modes.
        virtual bool splitDisplay() const = 0;
        // The active sheet (1-based, 0 none).
        virtual int active() const = 0;
        // A sheet shows rows through a link of a link.
        virtual void noteDeepLinks() = 0;
        // The document object's row requests go to the browser.
        virtual void attachRowRequests(QELDocObject& doc) = 0;
        // A new document's rows: the copies by old (none without them).
        virtual void copyRowsByOld(const SDObjectPtr& data) = 0;
    };

    SheetLoad(QELBrowser& browser, QELBug& bug, SheetArray& sheets, SheetData& data, std::unique_ptr<Browser> side);
    ~SheetLoad();

    // Takes the head record and loads every sheet's rows.
    bool init(const SDObjectPtr& data, const Variant& bookmark);
    // Loads one sheet's rows (position i); false on failure.
    bool load(int position);
    // The rows the head record read again, shown (all of them again when param asks "ShowDocForm").
    void refresh(const SDObjectPtr& data, const Variant& param);
    // Refreshes the loaded grids whose LinkName begins with what (all for "").
    void refreshData(const QString& what);
    // The wrappers and the loaded grids on the rows of the head record now current.
    void rebind();
    // The new document's rows (none, or the copies by old), the grids on their add-new rows.
    bool addNew();
    // The grids' pending edits dropped (and, split, the secondary caches).
    void discard();
    // Grids of "@" rows: disabled while another sheet's first change stands.
    void enableScriptSheets(bool on);
    // The first change of the rows since the last Init, Refresh or save.
    void rowsChanged();
    // The links of the head record the sheets show their rows through.
    QStringList headLinks() const;

private:
    ds::CachePtr lockedRows(const layout::BrowInfo& sheet, const SDObjectPtr& source, const QString& key);
    // A grid of a new document: current on its add-new row's first cell.
    static void waitOnAddNewRow(QELGrid& g);

    QELBrowser& m_b;
    QELBug& m_bug;
    SheetArray& m_sheets;
    SheetData& m_data;
    std::unique_ptr<Browser> m_side;
};

}  // namespace browser
}  // namespace qel
