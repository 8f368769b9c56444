// The save of the rows browser's sheets inside the document sheet's save
// transaction: the loaded grids save their rows (numbered by SortNo in the
// order shown), the other wrappers marked for it write theirs; asked
// (Update(true)), the grids commit their edits and every row must have its
// main link value. Keeps why the last save of a sheet's rows failed.
#pragma once

#include "client/browser/newbyold.h"
#include "client/browser/sheetdata.h"
#include "components/layout/sheetinfo.h"

#include <QtCore/QString>

namespace qel {

class QELBrowser;
class QELGrid;

namespace browser {

class RowsSave {
public:
    RowsSave(QELBrowser& browser, SheetData& data, NewByOld& newByOld);

    // ask: only the loaded grids commit the rows being edited; else the rows are written.
    bool update(bool ask, bool fastSave);
    // The reason of the last failed save of a sheet's rows ("" after a good one).
    const QString& lastError() const { return m_lastError; }
    // Its error number (0 when the rows were saved or nothing said why not).
    int32_t lastErrorNumber() const { return m_lastErrorNumber; }

private:
    bool saveSheet(layout::BrowInfo& sheet, bool ask, bool fastSave);
    bool saveShownSheet(layout::BrowInfo& sheet, bool ask, bool fastSave);
    bool saveMarked();
    bool rowsHaveTheirLink(QELGrid& g, const SDObjectPtr& d);
    void followHeadId(const SDObjectPtr& data);
    bool saveWrapper(const SDObjectPtr& data);
    void noteError(const ds::QELObjCache& cache, const QString& reason);
    static void renumberRows(const ds::CachePtr& cache, const QString& sheetOrder = QString());

    QELBrowser& m_browser;
    SheetData& m_data;
    NewByOld& m_newByOld;
    QString m_lastError;
    int32_t m_lastErrorNumber = 0;
};

}  // namespace browser
}  // namespace qel
