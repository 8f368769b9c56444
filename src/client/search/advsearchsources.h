// The external article sources of the advanced search (AdvSearchSources):
// the sources the plug-in manager offers for the searched type, built once
// by name and kept while the type offers them; the one chosen, its fields
// (criteria and display fields, shown by their display names), its search
// and the article Select copied into the register.
#pragma once

#include "client/search/advsearchquery.h"
#include "client/search/hitsview.h"
#include "components/dataserver/cache/record_cache.h"
#include "shared/extart.h"

#include <QtCore/QStringList>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace qel::search {

// The source's own condition of the criteria rows (the first `count`): its
// field names (fieldOf maps a display name), no group and no qualifier, the
// typed text quoted, "*" the wildcard; a row without a text or a field, or a
// later row without a connector, is left out. "" when no row is left.
QString sourceCondition(const std::vector<AdvCriterion>& rows, int count,
                        const std::function<QString(const QString&)>& fieldOf);

class AdvSearchSources {
public:
    // The type offers no sources: the built ones go.
    void clear() { m_sources.clear(); }
    // Chooses the named source (built on first use); false when it cannot be had.
    bool choose(const QString& name);
    // Back to the own register.
    void leave() { m_source.reset(); }
    // A source is chosen.
    bool active() const { return m_source != nullptr; }
    // The chosen source's criteria fields, by their display names.
    QStringList criteriaFields() const;
    // The columns of its hits: the display fields.
    std::vector<HitsColumn> columns() const;
    // The source's field of a display name (the name itself when none).
    QString fieldOf(const QString& shown) const;
    // Its rows meeting the condition, ordered by the field shown as `order`; null when it found none.
    ds::CachePtr search(const QString& condition, const QString& order, int most);
    // Copies the found article into the register; the caller reads its ID with chosenId.
    void copyChosen(const std::shared_ptr<ds::QELServ>& server, const QString& type, const Variant& bookmark);
    int32_t chosenId() const { return m_chosenId; }

private:
    std::map<QString, std::shared_ptr<clsExtArt>> m_sources;
    std::shared_ptr<clsExtArt> m_source;
    int32_t m_chosenId = 0;
};

}  // namespace qel::search
