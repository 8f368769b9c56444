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

namespace qel {

class QELGrid;

namespace browser {

struct BrowserContext;

class SheetLoad {
public:
    explicit SheetLoad(BrowserContext& context) : m_c(context) {}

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

    BrowserContext& m_c;
};

}  // namespace browser
}  // namespace qel
