// The captions of the field tree: a field's name in the user's language as
// the rest of the client shows it. A name the translations know is their
// caption; a link, and the column that holds a reference link's ID
// ("IDBRAccountType"), show the link's caption (the link's own translation,
// else that of the linked type); anything else shows its name in words
// ("ApproxDifference" as "Approx difference"). (A path such
// as "Link.Name" is no key: the translations take its names one by one.)
#pragma once

#include "components/dataserver/cache/record_cache.h"

#include <functional>
#include <vector>

namespace qel::design {

using Translate = std::function<QString(const QString&)>;

// The caption rule of one level of fields (the translation may be empty:
// names stay as they are).
Translate levelCaptions(const std::vector<ds::FieldDef>& fields, const Translate& translate);

}  // namespace qel::design
