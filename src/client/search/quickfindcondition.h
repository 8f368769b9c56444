// The condition of a quick find: the typed text found anywhere in one field.
// Blanks between words stand for any text (two blanks for one, a single
// blank left over for one more), every other character of the typed text is
// a literal (quotes doubled, wildcards escaped). A number or date field is
// compared for equality with the typed value, which must then be a number or
// a date (the error says why it is none).
#pragma once

#include "components/dataserver/cache/record_cache.h"

#include <QtCore/QString>

namespace qel::search {

struct QuickFindCondition {
    QString text;    // the condition; empty for an empty text (every row)
    QString error;   // why the typed text does not fit the field; no condition then
    bool ok() const { return error.isEmpty(); }
};

// The wildcard of the conditions (the suite's SQL, for every database kind).
inline constexpr char16_t QuickFindWildcard = u'*';

// The condition that finds the typed text in the field of the given type
// (the record cache's type code; 0 a text).
QuickFindCondition quickFindCondition(const QString& field, int fieldType, const QString& typed);

// The type code of a field or a link path of the rows; 0 when the rows
// have no such field (nothing may be searched then).
int quickFindFieldType(const ds::CachePtr& rows, const QString& field);

// The condition within a base filter: "(base) AND (condition)"; either alone
// when the other is empty.
QString withinFilter(const QString& base, const QString& condition);

}  // namespace qel::search
