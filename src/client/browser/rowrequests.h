// The window's scripts' requests for rows ("Doc" GetCache, CheckCache,
// ReleaseCache, OnNewRow, RefreshBrowser, RefreshData, and the browser's
// GetObject): registered with the document's script owner from the
// browser's Init until its clean-up, answered from the sheet data objects.
#pragma once

#include "client/browser/sheetdata.h"
#include "client/document/dochooks.h"
#include "shared/qelbug.h"

#include <memory>

namespace qel {

class QELBrowser;

namespace browser {

class RowRequests {
public:
    RowRequests(QELBrowser& browser, QELBug& bug, SheetData& data);

    // The browser's answers reach the scripts of the document (its script owner).
    void attach(QELDocObject& doc);
    void detach();

    // The record cache of the rows called name (mode 1: an editable wrapper,
    // 2: never one, 0: as the head's link asks); null when there are none.
    ds::CachePtr object(const QString& name, int mode);
    // The secondary cache link of the rows registered as data.
    ds::CachePtr cache(const QString& data, const QString& link);
    bool hasCache(const QString& data, const QString& link);
    void releaseCache(const QString& data, const QString& link);

private:
    QELBrowser& m_b;
    QELBug& m_bug;
    SheetData& m_data;
    std::shared_ptr<ScriptDocEvents> m_events;   // the browser's answers to "Doc"
    ScriptEventsLink m_link;                     // registered from attach until detach
};

}  // namespace browser
}  // namespace qel
