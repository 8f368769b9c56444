// The document's record operations for the sheet: save (the parts check,
// the layout's Valid and "*Doc_Valid" scripts run, then one transaction on
// the document's connection holds the header, the rows with their link
// tables, "*Doc_OnUpdate" and the server's after-save work), new, delete,
// cancel, and committing or dropping the parts' edits.
//
// A save or delete that did not happen is never reported as done: the
// transaction is rolled back, the user's edits stay in the window and the
// user is told what happened. The transaction calls themselves are the
// sheet's (tests trace them).
#pragma once

#include "components/dataserver/cache/record_cache.h"

#include <QtCore/QString>

namespace qel {

class Error;
class QELBug;
class QELDocSheet;
struct SheetState;

class SheetSave {
public:
    SheetSave(QELDocSheet& sheet, SheetState& state, QELBug& bug);

    bool update(bool ask, bool fastSave);
    bool addNew();
    bool remove(bool ask);
    bool cancelUpdate(bool ask);
    // Commits the parts' edits in progress; drops them (asking unless
    // noAsk), false when the user kept them.
    void saveChanges();
    bool discardChanges(bool noAsk);

private:
    bool saveInTransaction(bool fastSave);
    void afterSave(bool fastSave);
    void tellNotSaved(const QString& reason);
    // Another user's change refused the save: the user may read the document
    // again as it is saved now, his own typing shown in the question to copy.
    void offerFreshRead(const QString& reason);
    void deleteFailed(const Error& e);
    void moveAfterGone(const ds::CachePtr& cache);
    // Reads the current record again, without its links.
    void reread();

    QELDocSheet& m_sheet;
    SheetState& m_state;
    QELBug& m_bug;
    // Why the part that refused the last save refused it, and its error number.
    QString m_refusal;
    int32_t m_refusalNumber = 0;
};

}  // namespace qel
