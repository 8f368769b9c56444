// What a user reads of a write the database refused because another user
// changed or deleted the record meanwhile: a text of his language without
// table, column or key (the record cache's own text names them).
#pragma once

#include "components/dataserver/cache/record_cache.h"

#include <QtCore/QString>

namespace qel {

namespace saveerror {
constexpr int DocumentDeleted = 1832;   // the document was deleted by another user
constexpr int DocumentChanged = 1833;   // the document was changed by another user
constexpr int RowChanged = 1834;        // a row was changed or deleted by another user

// Whether an error number says that another user changed or deleted the record.
bool isConflict(int32_t number);

// What was written: a row of a list or of a document's rows, or a document
// (a changed or deleted row of its own counts as a change of the document).
enum class Of { Row, Document, DocumentRows };

// The user's text for a conflict error number; "" for any other number.
QString conflictText(int32_t number, Of what);

// The cache's last failed save as the user reads it: a conflict in his
// words, else the cache's own text (the fallback when it has none).
QString text(const ds::QELObjCache& cache, Of what, const QString& fallback = QString());

}  // namespace saveerror

}  // namespace qel
