// What the data searched know of a field name typed or handed to a find:
// whether it is a field of theirs or a path through their links, and its
// type. Only such names go into a condition.
#pragma once

#include "components/dataserver/cache/record_cache.h"

#include <QtCore/QString>

#include <vector>

namespace qel::search {

// A field of the rows or a dotted path through their links ("IDGRCurrency.Code").
bool isFieldOf(const ds::CachePtr& rows, const QString& field);
// The field's type (field type codes); 0 when the rows have no such field.
int fieldTypeIn(const ds::CachePtr& rows, const QString& field);

// One link of a path as a condition of the rows on it: the rows whose
// `outer` column is among the `inner` column of the linked table's rows that
// meet the rest ("IDGRCurrency IN (SELECT ID FROM GRCurrency WHERE ...)"
// for a reference, "ID IN (SELECT IDGRArticle FROM GRBarCode WHERE ...)"
// for linked rows).
struct LinkHop {
    QString outer;
    QString inner;
    QString table;
    bool reference = true;   // a column of the row refers to the linked row
};
// The links of a dotted path but its last part, from the rows on; empty
// when a part is no link of the rows reached.
std::vector<LinkHop> linkHopsOf(const ds::CachePtr& rows, const QString& path);

}  // namespace qel::search
