// The master and detail sheets of the split display (modes Stacked and
// SideBySide): when the first sheet has no master and the second names it,
// the second grid shows the rows of the first grid's current row (its
// secondary cache) and is locked while the master is on its new row.
#pragma once

#include "client/browser/sheetdata.h"

#include <QtCore/QString>

namespace qel {

class QELBrowser;
class QELGrid;

namespace browser {

struct BrowserContext;

class MasterDetail {
public:
    explicit MasterDetail(BrowserContext& context) : m_c(context) {}

    // Grid number (1 or 2) moved to the row of the bookmark (addNewRow 1: its new row).
    void follow(int number, const Variant& bookmark, int addNewRow);
    // The detail grid shows the secondary cache rows of the master's current row.
    void show(QELGrid& detail, const QString& expr, const SDObjectPtr& rows);
    // After the grids were reopened: the detail follows the master's current row again.
    void afterReopen();

private:
    bool split() const;

    BrowserContext& m_c;
};

}  // namespace browser
}  // namespace qel
