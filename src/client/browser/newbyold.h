// A new document made from the one on screen, the rows' side: the rows of
// every sheet are copied into the new document (keys, numbers and document
// identity left out), then rescaled to a new total (by amount or by
// quantity) or negated for a credit note, and stock quantities are cleared
// after a plain copy of a stock document.
#pragma once

#include "client/browser/sheetdata.h"
#include "shared/qelbug.h"

#include <QtCore/QHash>
#include <QtCore/QString>

#include <functional>
#include <utility>
#include <vector>

namespace qel {

class QELBrowser;

namespace browser {

class MasterDetail;

class NewByOld {
public:
    // The sheets, grids and document come through the browser's face; the
    // rows through its sheet data objects; a split display's detail follows
    // its master through masterDetail.
    NewByOld(QELBrowser& browser, QELBug& bug, SheetData& data, MasterDetail& masterDetail);

    // True while the new record being started is a copy of the current document.
    bool active() const { return m_active; }
    void setActive(bool on) { m_active = on; }
    // The rows were copied and wait for the save.
    bool rowsCopied() const { return m_rowsCopied; }
    void clearRowsCopied() { m_rowsCopied = false; }
    // The caption of the command that makes the new document ("" after it).
    const QString& caption() const { return m_caption; }
    void setCaption(const QString& caption) { m_caption = caption; }

    // The rows of a sheet's data object for the new head record: the copies
    // of the old rows (top: the head's own link; else a nested cache).
    void copyRows(const ds::CachePtr& cache, const SDObjectPtr& data, bool top);
    // Rescales the rows to a total the user gives (by amount or by quantity).
    void newAmount(bool byQuantity);
    // Negates the rows for a credit note of the old document.
    void newCredit();
    // After a plain copy of a stock document: its quantities cleared.
    void after();

private:
    // One old row held in memory: its values, its bookmark and the rows of its links.
    struct OldRow {
        Variant bookmark;
        QHash<QString, Variant> values;
        std::vector<std::pair<QString, SDObjectPtr>> links;
    };
    SDObjectPtr headData() const;
    bool isCredit() const;
    bool copiesLink(const SDObjectPtr& data, const QString& headTable) const;
    std::vector<OldRow> readRows(const ds::CachePtr& cache, const SDObjectPtr& data, bool reservations);
    void writeRows(const ds::CachePtr& cache, const SDObjectPtr& data, const std::vector<OldRow>& old);
    static void copyLinkedRows(const ds::CachePtr& from, const ds::CachePtr& to);
    void followSplitMaster(const QString& table);
    double amountAsked(double total, bool byQuantity);
    void rescaleFollowUps(const ds::CachePtr& rows, const SDObjectPtr& rowData, bool byQuantity, double total,
                          double amount, double stat);
    void negateFollowUps(const SDObjectPtr& rowData, bool stock);
    void linkCreditToOld(const QString& headTable);
    ds::CachePtr rowTableCache(QString* rowTable);
    // Runs the work on the rows of the document's row table under the quiet
    // error handling of the procedure; nothing when the document has none.
    using RowsWork = std::function<void(const ds::CachePtr& rows, const QString& rowTable)>;
    void onRowTable(const QString& procedure, const RowsWork& work);
    void adjustAllAmounts();

    QELBrowser& m_b;
    QELBug& m_bug;
    SheetData& m_data;
    MasterDetail& m_masterDetail;
    bool m_active = false;
    bool m_rowsCopied = false;
    QString m_caption;
};

}  // namespace browser
}  // namespace qel
