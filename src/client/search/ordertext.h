// The order text of a data window ("Name, DocDate DESC, Code") taken apart
// into the order dialog's fields and put together from them.
#pragma once

#include <QtCore/QString>

#include <vector>

namespace qel::search {

struct OrderField {
    QString name;
    bool descending = false;
    bool operator==(const OrderField&) const = default;
};

// The fields of an order text, at most `count` (later ones are dropped):
// the parts between the commas outside parentheses and quotes, trimmed
// (grid::orderParts); a " DESC" ending (any case) marks a
// field descending and an " ASC" ending ascending, each cut off.
std::vector<OrderField> parseOrderText(const QString& text, int count);

// The order text of the fields: empty names are skipped, a name is taken
// once (any case), and only the first path through a link ("." in the name)
// is taken; " DESC" follows a descending field; joined by ", ".
QString buildOrderText(const std::vector<OrderField>& fields);

}  // namespace qel::search
