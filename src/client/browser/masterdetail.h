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

class MasterDetail {
public:
    // The sheets and grids come through the browser's face; the master's
    // rows for the detail are kept in the sheet data objects.
    MasterDetail(QELBrowser& browser, SheetData& data) : m_b(browser), m_data(data) {}

    // Grid number (1 or 2) moved to the row of the bookmark (addNewRow 1: its new row).
    void follow(int number, const Variant& bookmark, int addNewRow);
    // The detail grid shows the secondary cache rows of the master's current row.
    void show(QELGrid& detail, const QString& expr, const SDObjectPtr& rows);
    // After the grids were reopened: the detail follows the master's current row again.
    void afterReopen();

private:
    bool split() const;

    QELBrowser& m_b;
    SheetData& m_data;
};

}  // namespace browser
}  // namespace qel
