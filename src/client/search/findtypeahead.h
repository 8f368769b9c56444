// The completion of the find dialog's condition while the user types: the
// first value of the field searched that begins with the text typed (its
// characters taken literally). A field of the data searched is looked up in
// their own rows; a field reached through links ("IDGRCurrency.Code") in
// the rows of the linked table, opened once per field through the server
// (under the user's rights) and ordered by that field. A text kept in every
// language is completed as the list shows it in the user's language.
#pragma once

#include "components/dataserver/cache/record_cache.h"
#include "platform/object.h"

#include <QtCore/QString>

#include <memory>

namespace qel::search {

class FindTypeAhead {
public:
    // The rows searched and the server of linked tables; forgets the field set up last.
    void setSource(const ds::CachePtr& rows, int16_t serverID);
    // The first value of the cell's field that begins with the key text; ""
    // when none, or when anything fails. The rows stay on their record.
    QString complete(const ObjectPtr& cell, const QString& keyText);
    // The rows and the field the last lookup searched (tests).
    const ds::CachePtr& lookupRows() const { return m_cache; }
    const QString& lookupField() const { return m_field; }

private:
    void setUp(const ObjectPtr& cell);

    ds::CachePtr m_rows;
    int16_t m_serverID = 0;
    std::weak_ptr<Object> m_cell;   // the cell set up for
    ds::CachePtr m_cache;
    QString m_field;
    bool m_shown = false;  // the field is completed as the list shows it in the user's language
};

}  // namespace qel::search
