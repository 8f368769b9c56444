/*
 * Saves, adds, deletes and discards the document of a sheet by driving its header and rows parts
 * in a fixed order. A save goes through the parts twice: first they check their edits, then,
 * inside one transaction, the header is written before the rows. saveInTransaction leaves the
 * reason for a refusal in m_refusal and m_refusalNumber, and update tells the user after rolling
 * back. Once committed, afterSave resets the flags and shows the stored data again. The methods
 * share the flags in SheetState, such as isAddNew, isChanged, headChanged and browChanged, which
 * decide what each call still has to do.
 */
#include "client/sheet/sheetsave.h"

#include "client/grid/qelgrid.h"
#include "client/sheet/qeldocsheet.h"
#include "client/sheet/sheetstate.h"

#include "client/document/saveerror.h"
#include "client/sheet/sheetconst.h"
#include "components/dataserver/cache/record_cache.h"
#include "components/dataserver/server/connection.h"
#include "components/dataserver/core/errors.h"
#include "components/dataserver/server/params.h"
#include "components/dataserver/server/server.h"
#include "shared/msgbox.h"
#include "shared/uistrings.h"

#include <QtWidgets/QApplication>

namespace qel {

namespace {

using namespace sheet;

// Caches of this type live in memory only. update does not write them and discardChanges does not
// cancel on them; both compare the name without regard to case.
const QLatin1String ClientCacheType("QELObjCache");

// The wait message and pointer of a save, cleared on every way out.
class WaitMessage {
public:
    explicit WaitMessage(int textId)
    {
        docStatusMessage(UIStrings::textOr(textId, QStringLiteral("Saving data...")));
        // Qt keeps override cursors on a stack, so this call must be matched by exactly one
        // restore, which the destructor makes.
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~WaitMessage()
    {
        QApplication::restoreOverrideCursor();
        // An exception leaving a destructor would end the program, and this one may run while
        // another error is on its way. A failure to clear the message is therefore reported and
        // dropped.
        try {
            docStatusMessage(QString());
        } catch (...) {
            qel::reportIgnoredError();
        }
    }
    // A copy would restore the cursor a second time and take away one that somebody else had set.
    WaitMessage(const WaitMessage&) = delete;
    WaitMessage& operator=(const WaitMessage&) = delete;
};

// The text after the first ":" of a description (the whole text without one).
QString afterColon(const QString& description)
{
    // Only the first colon counts: "A:B:C" gives "B:C". Without a colon the index is -1 and the
    // text comes back whole.
    const int colon = description.indexOf(QLatin1Char(':'));
    return colon < 0 ? description : description.mid(colon + 1);
}

bool isRowFree(const ds::CachePtr& cache)
{
    // True when the cache stands on a record, neither before the first nor after the last. A null
    // cache gives false, so callers need no test of their own.
    return cache && !cache->isBOF() && !cache->isEOF();
}

// Why a part refused the save, as the user reads it: another user's change
// in his words (never the table or column the database named), else the
// part's own reason.
QString refusalOf(SheetPartOps& part, saveerror::Of what)
{
    const QString conflict = saveerror::conflictText(part.lastErrorNumber(), what);
    return conflict.isEmpty() ? part.lastError() : conflict;
}

// The script's answer lets the save go on (Empty does; an answer that is no Boolean refuses).
bool scriptAccepts(const Variant& answer)
{
    if (answer.isEmpty())
        return true;
    try {
        return answer.toBool();
    } catch (const Error&) {
        return false;   // an answer that is no Boolean refuses
    }
}

}  // namespace

SheetSave::SheetSave(QELDocSheet& sheet, SheetState& state, QELBug& bug) : m_sheet(sheet), m_state(state), m_bug(bug) {}

void SheetSave::reread()
{
    // Without a current record there is nothing to read again, and the call does nothing.
    if (const ds::CachePtr c = m_state.cache(); c && !c->isBOF() && !c->isEOF())
        c->Refresh(false, false);
}

// --- save -------------------------------------------------------------------------------------------------------

bool SheetSave::update(bool ask, bool fastSave)
{
    Proc p(m_bug, QStringLiteral("QELDocSheet.IQELDoc_Update"));
    return p.run(false, [&] {
        // An unchanged document counts as saved, so callers can go on without a write.
        const SDObjectPtr data = m_state.doc->DataOB();
        if (!data || !m_state.doc->isChanged)
            return true;
        // The parts commit their edits in progress and check them.
        if (!m_state.parts.head.doc->Update(true, fastSave) || !m_state.parts.rows.doc->Update(true, fastSave))
            return false;
        // A required field left empty: the user fills it in before any script or write runs.
        if (const QString missing = m_state.parts.head.ops->emptyRequired(false); !missing.isEmpty()) {
            docMsgBox(UIStrings::GetUIString(textid::RequiredEmpty, {Variant(missing)}), msgstyle::Exclamation);
            m_state.parts.head.ops->emptyRequired(true);
            return false;
        }
        if (!m_sheet.Valid.isEmpty() && !m_state.runScript(m_sheet.Valid).isTrue())
            return false;
        // With ask the call is only a check. It stops after the parts, the required fields and the
        // sheet's Valid script, before *Doc_Valid and before anything is written.
        if (ask)
            return true;
        if (!scriptAccepts(m_state.runScript(QStringLiteral("*Doc_Valid"))))
            return false;
        const ds::CachePtr cache = data->Data();
        if (!cache)
            qel::raise(91);
        // Rows kept in memory only: nothing to write.
        if (cache->typeName().compare(ClientCacheType, Qt::CaseInsensitive) == 0)
            return true;
        const std::shared_ptr<ds::QELConnect> connection = cache->Connection();
        if (!connection)
            qel::raise(91);

        // The wait pointer starts only here, so the messages and scripts of the checks above run
        // with the normal one.
        WaitMessage wait(textid::SavingData);
        bool inTransaction = false;
        bool saved = false;
        try {
            m_sheet.beginTransaction(*connection);
            // The flag is set only after the transaction has begun and cleared only after the
            // commit has returned. A failed begin is thus not rolled back, while a failed commit
            // is.
            inTransaction = true;
            saved = saveInTransaction(fastSave);
            if (saved) {
                m_sheet.commitTransaction(*connection);
                inTransaction = false;
            }
        } catch (const Error& e) {
            // The rollback comes before any message, so the transaction does not stay open while
            // the user reads. If the rollback fails too, that error is only reported, and the
            // first one still decides what the user is told.
            if (inTransaction) {
                inTransaction = false;
                try {
                    m_sheet.rollbackTransaction(*connection);
                } catch (...) {
                    qel::reportIgnoredError();
                }
            }
            if (e.number() == ds::err::RecordDeleted) {
                docMsgBox(saveerror::conflictText(e.number(), saveerror::Of::Document), msgstyle::Exclamation);
                return false;
            }
            if (e.number() == ds::err::RecordChanged) {
                offerFreshRead(saveerror::conflictText(e.number(), saveerror::Of::Document));
                return false;
            }
            throw;   // the error dialog says what happened
        }
        if (!saved) {
            // A refusal without an exception arrives here with the transaction still open, so it
            // is undone before the reason is shown. Another user's change offers a fresh read; any
            // other refusal is only told.
            if (inTransaction)
                m_sheet.rollbackTransaction(*connection);
            if (m_refusalNumber == ds::err::RecordChanged)
                offerFreshRead(m_refusal);
            else
                tellNotSaved(m_refusal);
            return false;
        }
        afterSave(fastSave);
        return true;
    });
}

bool SheetSave::saveInTransaction(bool fastSave)
{
    const SDObjectPtr data = m_state.doc->DataOB();
    const ds::CachePtr cache = data->Data();
    // The reason of an earlier save must not be shown for this one. Both stay empty when a script
    // refuses, and the user then gets the general text.
    m_refusal.clear();
    m_refusalNumber = 0;
    // A business document's author is the user who saves it first.
    if (m_state.doc->isAddNew || m_state.doc->isBlank)
        if (const DataGlobalsPtr session = m_state.doc->GData())
            m_state.parts.head.ops->setAuthor(session->UserID());
    if (!m_state.parts.head.doc->Update(false, fastSave)) {
        m_refusal = refusalOf(*m_state.parts.head.ops, saveerror::Of::Document);
        m_refusalNumber = m_state.parts.head.ops->lastErrorNumber();
        return false;
    }
    // A new document's row is read back: its ID and defaults for the rows.
    if ((m_state.doc->isAddNew || m_state.doc->isBlank) && isRowFree(cache))
        cache->Refresh(false, false);
    // A fast save shows the new Bookstate and the list row straight after the header is written,
    // then writes the rows and stops before *Doc_OnUpdate and the server's after-save work.
    if (fastSave) {
        m_state.parts.head.ops->refreshData(QStringLiteral("Bookstate"));
        if (m_state.lister)
            m_state.parts.list->RefreshRow();
    }
    // The rows come after the header because a new document gets its ID only when its record has
    // been written and read back.
    if (!m_state.parts.rows.doc->Update(false, fastSave)) {
        m_refusal = refusalOf(*m_state.parts.rows.ops, saveerror::Of::DocumentRows);
        m_refusalNumber = m_state.parts.rows.ops->lastErrorNumber();
        return false;
    }
    if (fastSave)
        return true;
    if (!scriptAccepts(m_state.runScript(QStringLiteral("*Doc_OnUpdate"))))
        return false;
    // The server's after-save work belongs to the save: inside the transaction.
    m_sheet.afterUpdate(cache);
    return true;
}

void SheetSave::afterSave(bool fastSave)
{
    Proc p(m_bug, QStringLiteral("QELDocSheet.AfterSave"));
    p.setErrorAction(action::GoOn);
    p.run([&] {
        // The commit is already done, so nothing here can undo the save. The work is split into
        // steps under the GoOn error action.
        const SDObjectPtr data = m_state.doc->DataOB();
        const ds::CachePtr cache = data ? data->Data() : nullptr;
        if (!fastSave) {
            // A fast save leaves the change flags set, so a later full save still finds a changed
            // document and runs the scripts and the after-save work.
            m_state.doc->isChanged = false;
            m_state.headChanged = m_state.browChanged = false;
        }
        // Stamped only after the commit: views read the table again when it changed.
        if (cache)
            p.step([&] { QELRefreshHandler::Update(cache->TypeName(), cache.get()); });
        if (fastSave) {
            p.step([&] { m_state.parts.head.doc->clearCacheAddNew(); });
            p.step([&] { m_state.parts.rows.doc->clearCacheAddNew(); });
        }
        // These are cleared after a fast save too: the record now exists, and the next save must
        // not set the author or read the row back as for a new one.
        m_state.doc->isAddNew = false;
        m_state.doc->isBlank = false;
        if (!fastSave)
            p.step([&] { m_state.runScript(QStringLiteral("*Doc_AfterUpdate")); });
        Variant rowBookmark;
        // The bookmark is taken before the refresh below, which may move the rows, and is put back
        // after it.
        if (m_state.keepFocusOnSave)
            p.step([&] { rowBookmark = m_state.parts.rows.doc->rowBookmark(); });
        if (!fastSave && data)
            p.step([&] {
                m_state.rowsJustSaved = true;
                // The flag is true only while the refresh runs. The local object clears it on the
                // way out, even when the refresh throws.
                const struct Reset {
                    bool& flag;
                    ~Reset() { flag = false; }
                } reset{m_state.rowsJustSaved};
                m_sheet.Refresh(data, isRowFree(cache) ? cache->Bookmark() : Variant(), Variant());
            });
        if (m_state.keepFocusOnSave)
            p.step([&] {
                // The rows' document is marked unchanged before the bookmark moves its row, so the
                // move does not start from a document that still counts as edited.
                if (DocObjectPtr rowsDoc = m_state.parts.rows.doc->DocOB())
                    rowsDoc->isChanged = false;
                m_state.parts.rows.doc->setRowBookmark(rowBookmark);
            });
        // addNew disables the list while a new document is open; a finished save gives it back.
        m_state.parts.list->setEnabled(true);
        if (!fastSave && m_state.lister)
            p.step([&] { m_state.parts.list->RefreshDisplay(); });
    });
}

void SheetSave::tellNotSaved(const QString& reason)
{
    // The text depends on what is known: without a reason the general sentence is used, with one
    // the sentence that contains it. Should that text turn out empty, plain English with the
    // reason takes its place.
    const QString text =
        reason.trimmed().isEmpty()
            ? UIStrings::textOr(textid::NotSaved, QStringLiteral("The document was not saved."))
            : UIStrings::GetUIString(textid::NotSavedBecause, {Variant(reason.trimmed())});
    docMsgBox(text.isEmpty() ? QStringLiteral("The document was not saved: ") + reason : text, msgstyle::Exclamation);
}

void SheetSave::offerFreshRead(const QString& reason)
{
    // What the header and the rows show is put into the question, so the user can still copy the
    // typed text before it is dropped. An empty part is left out, and a blank line separates the
    // two.
    QStringList typed;
    for (SheetPartOps* part : {m_state.parts.head.ops.get(), m_state.parts.rows.ops.get()})
        if (const QString text = part ? part->shownText() : QString(); !text.isEmpty())
            typed << text;
    const QString question = UIStrings::GetUIString(textid::ReadAgain, {Variant(typed.join(QStringLiteral("\n\n")))});
    if (docMsgBox(reason.trimmed() + QStringLiteral("\n\n") + question, msgstyle::YesNo | msgstyle::Question)
        != answer::Yes)
        return;   // the typing stays, to be saved again or given up later
    // As Ctrl+R does after "Discard changes?": the document as it is saved now.
    cancelUpdate(false);
}

void QELDocSheet::beginTransaction(ds::QELConnect& connection)
{
    connection.BeginTrans();
}

void QELDocSheet::commitTransaction(ds::QELConnect& connection)
{
    connection.CommitTrans();
}

void QELDocSheet::rollbackTransaction(ds::QELConnect& connection)
{
    connection.RollbackTrans();
}

void QELDocSheet::afterUpdate(const ds::CachePtr& cache)
{
    // Without a current record there is no ID to hand over, so the server is not called.
    if (!isRowFree(cache))
        return;
    const std::shared_ptr<ds::QELServ> server = cache->Server();
    // The parameters come from the cache's server when it has one, otherwise a local set is
    // created. The ID goes along twice: in the set as it is, and as a number in the call, where 0
    // stands for an ID that gives none.
    const ds::ParamsPtr bag = server ? server->NewParams() : ds::IQELParamsImpl::create();
    const Variant id = cache->Field(QStringLiteral("ID"));
    bag->setItem(QStringLiteral("DocObj"), Variant(ObjectPtr(cache)));
    bag->setItem(QStringLiteral("ID"), id);
    bag->setItem(QStringLiteral("NoCostUpdate"), Variant(true));
    cache->CallMethod(QStringLiteral("AfterUpdate"), bag, Variant(id.toLongOr(0)));
}

// --- new document ------------------------------------------------------------------------------------------------

bool SheetSave::addNew()
{
    Proc p(m_bug, QStringLiteral("QELDocSheet.IQELDoc_AddNew"));
    return p.run(false, [&] {
        // The lock is lifted so that the new document can be filled in. The old state is
        // remembered and put back below if no new document comes about.
        const bool wasLocked = m_state.doc->LockState(doc::lock::Locked);
        m_state.doc->setLocked(false);
        // The order depends on the kind of new document. Normally the header is added first and
        // the rows follow; when it is made from an old one, the rows go first and the header after
        // them.
        if (!m_state.addNewByOld)
            m_state.parts.head.doc->AddNew();
        const ds::CachePtr cache = m_state.cache();
        const QString table = cache ? cache->TypeName() : QString();
        if (table.compare(QLatin1String("VDBALANCEDOC"), Qt::CaseInsensitive) == 0
            || table.startsWith(QLatin1String("CD"), Qt::CaseInsensitive))
            m_state.parts.rows.ops->setIsItAddNewByOld(false);   // such documents never copy their rows
        bool result = m_state.parts.rows.doc->AddNew();
        // A header that was already added must not remain without its rows, so it is cancelled
        // when the rows refuse.
        if (!result)
            m_state.parts.head.doc->CancelUpdate(false);
        else
            m_state.doc->isAddNew = true;
        if (m_state.addNewByOld)
            result = m_state.parts.head.doc->AddNew();
        if (m_state.doc->isAddNew) {
            // The list is disabled so that the user cannot move to another document while the new
            // one is unsaved. afterSave or cancelUpdate enables it again.
            m_state.parts.list->setEnabled(false);
            if (QELDocObject* window = m_state.containerDoc())
                window->setLockState(doc::lock::Certified, false);
        } else {
            m_state.doc->setLocked(wasLocked);
        }
        return result;
    });
}

// --- delete ------------------------------------------------------------------------------------------------------

bool SheetSave::remove(bool ask)
{
    Proc p(m_bug, QStringLiteral("QELDocSheet.IQELDoc_Delete"));
    return p.run(false, [&] {
        // The script is asked before anything else, so a refusal leaves the edits untouched as
        // well.
        if (!m_state.onDelete.isEmpty() && !m_state.runScript(m_state.onDelete).isTrue())
            return false;
        if (m_state.doc->isAddNew)
            return m_sheet.CancelUpdate(ask);   // the new document is only dropped
        // The edits are dropped without a question, since the record they belong to is about to
        // go.
        if (m_state.doc->isChanged)
            m_sheet.CancelUpdate(false);
        const SDObjectPtr data = m_state.doc->DataOB();
        const ds::CachePtr cache = data ? data->Data() : nullptr;
        if (!cache)
            return false;
        try {
            // The cache may stand on another record than the document shown, so it first goes back
            // to the document's own bookmark.
            if (!m_state.doc->DataBKM.isEmpty() && !m_state.doc->DataBKM.isNull())
                cache->setBookmark(m_state.doc->DataBKM);
            cache->Delete();
        } catch (const Error& e) {
            deleteFailed(e);
            return false;   // a deletion that failed is never reported as done
        }
        QELRefreshHandler::Update(cache->TypeName(), cache.get());
        // After deleting the last record the cache may stand past the end. With five records,
        // deleting the fifth leaves four, and MoveLast goes to the fourth. When none is left there
        // is no move, and the refresh gets a null bookmark.
        if (cache->isEOF() && cache->RecordCount() > 0)
            cache->MoveLast();
        m_sheet.Refresh(data, isRowFree(cache) ? cache->Bookmark() : Variant::null(), Variant());
        if (m_state.lister)
            m_state.parts.list->Rebind();
        return true;
    });
}

void SheetSave::deleteFailed(const Error& e)
{
    // A rule's refusal is shown in full, and nothing moves, because the record is still there.
    if (e.number() == ds::err::RuleRefused) {
        docMsgBox(e.description(), msgstyle::Exclamation);
        return;
    }
    if (e.number() == ds::err::RecordDeleted) {
        docMsgBox(saveerror::conflictText(e.number(), saveerror::Of::Document), msgstyle::Exclamation);
        // Another user has already deleted the record, so the cache must leave it before the views
        // are read again, or they would return to a record that is gone.
        moveAfterGone(m_state.cache());
        commandRegistry().Execute(QStringLiteral("cmdViewRefresh"));
        m_state.parts.list->refreshAll();
        return;
    }
    docMsgBox(UIStrings::textOr(textid::Deletion, QStringLiteral("Deletion aborted")) + QStringLiteral("! ")
                  + afterColon(e.description()),
              msgstyle::Exclamation);
}

void SheetSave::moveAfterGone(const ds::CachePtr& cache)
{
    if (!cache)
        return;
    try {
        // The next record is tried first. If that runs past the end while records remain, the last
        // one is taken, so deleting at the end of the list still leaves a document to show.
        if (cache->isEOF())
            cache->MoveLast();
        else
            cache->MoveNext();
        if (cache->isEOF() && cache->RecordCount() > 0)
            cache->MoveLast();
    } catch (...) {
        qel::reportIgnoredError();   // the refresh below shows whatever the list holds
    }
}

// --- cancel, commit and drop edits --------------------------------------------------------------------------------

bool SheetSave::cancelUpdate(bool ask)
{
    Proc p(m_bug, QStringLiteral("QELDocSheet.IQELDoc_CancelUpdate"));
    return p.run(false, [&] {
        // "No" to the question keeps the edits: nothing else happens.
        if (!discardChanges(!ask))
            return false;
        if (m_state.doc->isAddNew) {
            // The flag is cleared before the refresh, which must not take the dropped document for
            // a new one. It has no stored place to return to, so the bookmark is null, while an
            // existing document returns to its own.
            m_state.doc->isAddNew = false;
            m_sheet.Refresh(nullptr, Variant::null(), Variant());
        } else {
            m_sheet.Refresh(nullptr, m_state.doc->DataBKM, Variant());
        }
        m_state.doc->isChanged = false;
        m_state.parts.list->setEnabled(true);
        return true;
    });
}

void SheetSave::saveChanges()
{
    if (!m_state.headChanged && !m_state.browChanged)
        return;
    // The header goes first. For a new document its record is then read again, so the rows are
    // committed against the values now in the cache.
    m_state.parts.head.ops->saveChanges();
    if (m_state.doc->isAddNew)
        reread();
    m_state.parts.rows.ops->saveChanges();
    Q_EMIT m_sheet.DataChanged();
    m_state.browChanged = m_state.headChanged = false;
}

bool SheetSave::discardChanges(bool noAsk)
{
    // Without edits in either part there is nothing to lose, so the answer is true and no question
    // appears.
    if (!m_state.headChanged && !m_state.browChanged)
        return true;
    if (!noAsk
        && docMsgBox(UIStrings::textOr(textid::DiscardChanges, QStringLiteral("Discard changes?")),
                     msgstyle::YesNo | msgstyle::Question)
               != answer::Yes)
        return false;
    m_state.parts.head.ops->discardChanges();
    m_state.parts.rows.ops->discardChanges();
    // The flags are cleared before the refresh below, so that the sheet no longer counts as edited
    // when it reads the data again.
    m_state.browChanged = m_state.headChanged = false;
    // The record is read again: the pending edits of the rows go.
    const ds::CachePtr cache = m_state.cache();
    if (isRowFree(cache) && cache->typeName().compare(ClientCacheType, Qt::CaseInsensitive) != 0) {
        try {
            cache->CancelUpdate();
        } catch (const Error&) {
            qel::reportIgnoredError();   // nothing was pending
        }
    }
    // While noDocRefresh is set, the edits are dropped but the sheet is not read again here.
    if (!m_state.noDocRefresh)
        m_sheet.Refresh(nullptr, Variant::null(), Variant());
    return true;
}

}  // namespace qel
