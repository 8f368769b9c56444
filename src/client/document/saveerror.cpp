/*
 * Turns the record cache's last error number into a text for the user: text() asks conflictText()
 * first, and only when that comes back empty does the cache's own message, or the caller's
 * fallback, get through.
 */
#include "client/document/saveerror.h"

#include "components/dataserver/core/errors.h"
#include "shared/uistrings.h"

namespace qel::saveerror {

bool isConflict(int32_t number)
{
    return number == ds::err::RecordChanged || number == ds::err::RecordDeleted;
}

QString conflictText(int32_t number, Of what)
{
    if (!isConflict(number))
        return QString();
    if (what == Of::Row)
        return UIStrings::textOr(RowChanged, QStringLiteral("Another user changed or deleted this row meanwhile. "
                                                            "Your changes were not saved."));
    // Deletion is told apart only for Of::Document; RecordDeleted with Of::DocumentRows falls
    // through to the DocumentChanged text below.
    if (what == Of::Document && number == ds::err::RecordDeleted)
        return UIStrings::textOr(DocumentDeleted, QStringLiteral("The document was deleted by another user."));
    return UIStrings::textOr(DocumentChanged,
                             QStringLiteral("Another user changed the document meanwhile. Your changes were not saved."));
}

QString text(const ds::QELObjCache& cache, Of what, const QString& fallback)
{
    const QString conflict = conflictText(cache.lastErrorNumber(), what);
    if (!conflict.isEmpty())
        return conflict;
    return cache.lastError().isEmpty() ? fallback : cache.lastError();
}

}  // namespace qel::saveerror
