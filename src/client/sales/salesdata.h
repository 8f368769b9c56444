// What the completion dialog reads of the database, all through the data
// server with the logged-on user's rights: the user's options of the
// dialog, the reports of the five outputs, the documents of the chain
// (follow-ups and sources are rows of GDocRel, type names compared without
// regard to case), the payments already recorded against an invoice.
#pragma once

#include "client/sales/salesmodel.h"
#include "components/dataserver/cache/record_cache.h"
#include "components/dataserver/server/connection.h"

#include <QtCore/QString>

#include <functional>
#include <vector>

namespace qel::sales {

// The ID of the record a cache stands on; 0 when none.
int32_t recordIdOf(const ds::CachePtr& c);

// A named value of the document's scripts ("Doc"): Empty when unset.
using PresetReader = std::function<Variant(const QString& name)>;

// The user's options of the category on the document's connection, as the
// first preparation reads them.
void readOptions(SalesState& s, ds::QELConnect& connection);
// The options a later preparation reads again when the document has no
// payments yet ("CreateDoc" with its print box, "PrintConsignmD", "PrintInvoice").
void rereadOptions(SalesState& s, ds::QELConnect& connection);
// The scripts' presets; every value read empty leaves its box or report.
void applyPresets(SalesState& s, const PresetReader& preset);
// "CreateDoc": "BANK"/"B" or "CASH"/"C" (any case) sets that box; true when one was set.
bool applyCreateDoc(SalesState& s, const QString& value);

// One report of a list: its ID and name.
struct ReportEntry {
    int32_t id = 0;
    QString name;
};
struct ReportLists {
    std::array<std::vector<ReportEntry>, ReportSlotCount> lists;
};
// The reports of the outputs of the side, in name order; a slot whose
// report is 0 takes the first one. Descriptions go to the state.
ReportLists readReports(SalesState& s, ds::QELConnect& connection);

// The follow-up documents of a type made from a document (GDocRel), as an
// opened record cache of that type; its first row is the one used. An empty
// cache when there is none; nullptr when the record has no ID.
ds::CachePtr followUps(const ds::CachePtr& document, const QString& nextType);
// The documents of a type a document was made from.
ds::CachePtr sources(const ds::CachePtr& document, const QString& previousType);
// The follow-up consignment note or receipt of an order; nullptr for any
// other type or when there is none.
ds::CachePtr nextDocument(const ds::CachePtr& document);

// The chain of the saved document: its consignment note or receipt and its
// invoice (each the document itself where it is of that kind); nullptr
// for one that does not exist.
struct Chain {
    ds::CachePtr consignment;
    ds::CachePtr invoice;
};
Chain chainOf(const ds::CachePtr& document, const DocKind& kind);

// The payments recorded against an invoice.
struct Payments {
    Currency paid{0};
    int vouchers = 0;       // how many vouchers hold them
    QString firstKind;      // "VDBank" / "VDCash" of the first one's voucher
};
Payments paymentsOf(const ds::CachePtr& invoice);
// The voucher rows paying an invoice: "SELECT <columns> FROM VDVoucherRow R,
// VDVoucher V", each row with its voucher, those of the invoice's ID, then
// the tail (grouping, order). No rows when the invoice has no ID.
ds::RowSet paymentRows(const ds::CachePtr& invoice, const QString& columns, const QString& tail);

// The whole preparation of the state for the saved document (its cache on
// the current record): options (on the first preparation), presets,
// reports, the chain, payments and the box rules. The report lists are
// filled on the first preparation only (lists is then set).
struct Preparation {
    Chain chain;
    ReportLists lists;
    bool listsRead = false;
};
Preparation prepare(SalesState& s, const ds::CachePtr& document, const PresetReader& preset,
                    const MayCreate& mayCreate);

// The add right on a type, asked on the document's own connection.
MayCreate rightsOf(const ds::CachePtr& document);

}  // namespace qel::sales
