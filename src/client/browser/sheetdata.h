// The rows browser's sheet data objects: one per sheet, registered under its
// key name + "_" ("_" the head's), in the order made, and for each editable
// wrapper the link of the head record its rows come from, so that it can be
// set onto the rows of the head record now current.
#pragma once

#include "client/data/sdobject.h"
#include "components/dataserver/cache/record_cache.h"

#include <QtCore/QString>

#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace qel {
class QELDocObject;
}

namespace qel::browser {

// Where a wrapper's rows come from: the head record's link (through a master
// sheet's link, as a filtered clone).
struct RowsLink {
    QString master;
    QString link;
    QString clone;
    QString filter;
};

// A client record cache in front of linked rows (the browser's editable rows).
bool isWrapper(const ds::CachePtr& cache);
bool isWrapper(const SDObjectPtr& data);
// A wrapper over the rows (a free, empty one without base).
ds::CachePtr newWrapper(const ds::CachePtr& base);
SDObjectPtr dataOver(const ds::CachePtr& cache, int16_t serverID);
// The wrapper shows the rows its base holds for the current head record again.
void reattach(const ds::CachePtr& cache);
// The rows reach the document's scripts (its script owner's) under the name.
void publishRows(QELDocObject& doc, const QString& name, const ds::CachePtr& cache);

class SheetData {
public:
    using Entries = std::vector<std::pair<QString, SDObjectPtr>>;

    // The data object under the key (compared without regard to case); null for none.
    SDObjectPtr find(const QString& key) const;
    std::vector<QString> keys() const;
    const Entries& entries() const { return m_entries; }
    // Registers a data object; one there under the key stays.
    void add(const QString& key, const SDObjectPtr& data, const std::optional<RowsLink>& link = std::nullopt);
    // Puts the data object under the key in place of the one there (added when none is).
    void replace(const QString& key, const SDObjectPtr& data);
    void erase(const QString& key);
    void clear();
    // The wrapper's link; null for data without one.
    const RowsLink* linkOf(const SDObjectPtr& data) const;

    // The rows a wrapper's link holds for the head record's current row;
    // null for a wrapper without a link, or when the head record has none.
    ds::CachePtr headRows(const SDObjectPtr& data, const SDObjectPtr& head) const;
    // A wrapper shows the rows its link holds for the current head record
    // (its own base again when it has no link).
    void rebase(const SDObjectPtr& data, const SDObjectPtr& head) const;
    // Sets the wrapper onto the rows of the current head record, its edits
    // and its rows' secondary caches dropped.
    void followHead(const SDObjectPtr& data, const SDObjectPtr& head) const;
    // The head record's link field whose sheet data object is data; nullopt for none.
    std::optional<ds::FieldDef> headLinkOf(const SDObjectPtr& head, const SDObjectPtr& data) const;

private:
    Entries m_entries;                              // in the order made
    std::map<const SDObject*, RowsLink> m_links;    // the wrappers' links
};

}  // namespace qel::browser
