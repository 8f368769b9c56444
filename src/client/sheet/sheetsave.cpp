// The document's record operations: save (one transaction for the header,
// the rows with their link tables, "*Doc_OnUpdate" and the server's
// after-save work), new, delete, cancel, and committing or dropping the
// parts' edits.
//
// A save or delete that did not happen is never reported as done: the
// transaction is rolled back, the user's edits stay in the window and the
// user is told what happened.
#include "client/sheet/qeldocsheet.h"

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

const QLatin1String ClientCacheType("QELObjCache");

// The wait message and pointer of a save, cleared on every way out.
class WaitMessage {
public:
    explicit WaitMessage(int textId)
    {
        docStatusMessage(UIStrings::textOr(textId, QStringLiteral("Saving data...")));
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~WaitMessage()
    {
        QApplication::restoreOverrideCursor();
        try {
            docStatusMessage(QString());
        } catch (...) {
            qel::reportIgnoredError();
        }
    }
    WaitMessage(const WaitMessage&) = delete;
    WaitMessage& operator=(const WaitMessage&) = delete;
};

// The text after the first ":" of a description (the whole text without one).
QString afterColon(const QString& description)
{
    const int colon = description.indexOf(QLatin1Char(':'));
    return colon < 0 ? description : description.mid(colon + 1);
}

bool isRowFree(const ds::CachePtr& cache)
{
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

}  // namespace

bool QELDocSheet::scriptAccepts(const Variant& answer)
{
    if (answer.isEmpty())
        return true;
    try {
        return answer.toBool();
    } catch (const Error&) {
        return false;   // an answer that is no Boolean refuses
    }
}

// --- save -------------------------------------------------------------------------------------------------------

bool QELDocSheet::Update(bool ask, bool fastSave)
{
    Proc p(m_bug, QStringLiteral("QELDocSheet.IQELDoc_Update"));
    return p.run(false, [&] {
        const SDObjectPtr data = m_doc->DataOB();
        if (!data || !m_doc->isChanged)
            return true;
        // The parts commit their edits in progress and check them.
        if (!m_head.doc->Update(true, fastSave) || !m_rows.doc->Update(true, fastSave))
            return false;
        // A required field left empty: the user fills it in before any script or write runs.
        if (const QString missing = m_head.ops->emptyRequired(false); !missing.isEmpty()) {
            docMsgBox(UIStrings::GetUIString(textid::RequiredEmpty, {Variant(missing)}), msgstyle::Exclamation);
            m_head.ops->emptyRequired(true);
            return false;
        }
        if (!Valid.isEmpty() && !runScript(Valid).isTrue())
            return false;
        if (ask)
            return true;
        if (!scriptAccepts(runScript(QStringLiteral("*Doc_Valid"))))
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

        WaitMessage wait(textid::SavingData);
        bool inTransaction = false;
        bool saved = false;
        try {
            beginTransaction(*connection);
            inTransaction = true;
            saved = saveInTransaction(fastSave, *connection, inTransaction);
            if (saved) {
                commitTransaction(*connection);
                inTransaction = false;
            }
        } catch (const Error& e) {
            if (inTransaction) {
                inTransaction = false;
                try {
                    rollbackTransaction(*connection);
                } catch (...) {
                    qel::reportIgnoredError();
                }
            }
            if (e.number() == ds::err::RecordDeleted) {
                docMsgBox(saveerror::conflictText(e.number(), saveerror::Of::Document), msgstyle::Exclamation);
                return false;
            }
            if (e.number() == ds::err::RecordChanged) {
                tellNotSaved(saveerror::conflictText(e.number(), saveerror::Of::Document));
                return false;
            }
            throw;   // the error dialog says what happened
        }
        if (!saved) {
            if (inTransaction)
                rollbackTransaction(*connection);
            tellNotSaved(m_refusal);
            return false;
        }
        afterSave(fastSave);
        return true;
    });
}

bool QELDocSheet::saveInTransaction(bool fastSave, ds::QELConnect&, bool&)
{
    const SDObjectPtr data = m_doc->DataOB();
    const ds::CachePtr cache = data->Data();
    m_refusal.clear();
    // A business document's author is the user who saves it first.
    if (m_doc->isAddNew || m_doc->isBlank)
        if (const DataGlobalsPtr session = m_doc->GData())
            m_head.ops->setAuthor(session->UserID());
    if (!m_head.doc->Update(false, fastSave)) {
        m_refusal = refusalOf(*m_head.ops, saveerror::Of::Document);
        return false;
    }
    // A new document's row is read back: its ID and defaults for the rows.
    if ((m_doc->isAddNew || m_doc->isBlank) && isRowFree(cache))
        cache->Refresh(false, false);
    if (fastSave) {
        m_head.ops->refreshData(QStringLiteral("Bookstate"));
        if (m_lister)
            m_list->RefreshRow();
    }
    if (!m_rows.doc->Update(false, fastSave)) {
        m_refusal = refusalOf(*m_rows.ops, saveerror::Of::DocumentRows);
        return false;
    }
    if (fastSave)
        return true;
    if (!scriptAccepts(runScript(QStringLiteral("*Doc_OnUpdate"))))
        return false;
    // The server's after-save work belongs to the save: inside the transaction.
    afterUpdate(cache);
    return true;
}

void QELDocSheet::afterSave(bool fastSave)
{
    Proc p(m_bug, QStringLiteral("QELDocSheet.AfterSave"));
    p.setErrorAction(action::GoOn);
    p.run([&] {
        const SDObjectPtr data = m_doc->DataOB();
        const ds::CachePtr cache = data ? data->Data() : nullptr;
        if (!fastSave) {
            m_doc->isChanged = false;
            m_headChanged = m_browChanged = false;
        }
        // Stamped only after the commit: views read the table again when it changed.
        if (cache)
            p.step([&] { QELRefreshHandler::Update(cache->TypeName(), cache.get()); });
        if (fastSave) {
            p.step([&] { passAlone(m_head.doc, QStringLiteral("clearCacheAddNew")); });
            p.step([&] { passAlone(m_rows.doc, QStringLiteral("clearCacheAddNew")); });
        }
        m_doc->isAddNew = false;
        m_doc->isBlank = false;
        if (!fastSave)
            p.step([&] { runScript(QStringLiteral("*Doc_AfterUpdate")); });
        Variant rowBookmark;
        if (m_keepFocusOnSave)
            p.step([&] { passTo(m_rows.doc, QStringLiteral("getRowBookmark"), rowBookmark); });
        if (!fastSave && data)
            p.step([&] {
                m_rowsJustSaved = true;
                const struct Reset {
                    bool& flag;
                    ~Reset() { flag = false; }
                } reset{m_rowsJustSaved};
                Refresh(data, isRowFree(cache) ? cache->Bookmark() : Variant(), Variant());
            });
        if (m_keepFocusOnSave)
            p.step([&] {
                if (DocObjectPtr rowsDoc = m_rows.doc->DocOB())
                    rowsDoc->isChanged = false;
                passTo(m_rows.doc, QStringLiteral("setRowBookmark"), rowBookmark);
            });
        setListEnabled(true);
        if (!fastSave && m_lister)
            p.step([&] { m_list->RefreshDisplay(); });
    });
}

void QELDocSheet::tellNotSaved(const QString& reason)
{
    const QString text =
        reason.trimmed().isEmpty()
            ? UIStrings::textOr(textid::NotSaved, QStringLiteral("The document was not saved."))
            : UIStrings::GetUIString(textid::NotSavedBecause, {Variant(reason.trimmed())});
    docMsgBox(text.isEmpty() ? QStringLiteral("The document was not saved: ") + reason : text, msgstyle::Exclamation);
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
    if (!isRowFree(cache))
        return;
    const std::shared_ptr<ds::QELServ> server = cache->Server();
    const ds::ParamsPtr bag = server ? server->NewParams() : ds::IQELParamsImpl::create();
    const Variant id = cache->Field(QStringLiteral("ID"));
    bag->setItem(QStringLiteral("DocObj"), Variant(ObjectPtr(cache)));
    bag->setItem(QStringLiteral("ID"), id);
    bag->setItem(QStringLiteral("NoCostUpdate"), Variant(true));
    cache->CallMethod(QStringLiteral("AfterUpdate"), bag, Variant(id.toLongOr(0)));
}

// --- new document ------------------------------------------------------------------------------------------------

bool QELDocSheet::AddNew()
{
    Proc p(m_bug, QStringLiteral("QELDocSheet.IQELDoc_AddNew"));
    return p.run(false, [&] {
        const bool wasLocked = m_doc->LockState(doc::lock::Locked);
        m_doc->setLocked(false);
        if (!m_addNewByOld)
            m_head.doc->AddNew();
        const ds::CachePtr cache = sheetCache();
        const QString table = cache ? cache->TypeName() : QString();
        if (table.compare(QLatin1String("VDBALANCEDOC"), Qt::CaseInsensitive) == 0
            || table.startsWith(QLatin1String("CD"), Qt::CaseInsensitive))
            m_rows.ops->setIsItAddNewByOld(false);   // such documents never copy their rows
        bool result = m_rows.doc->AddNew();
        if (!result)
            m_head.doc->CancelUpdate(false);
        else
            m_doc->isAddNew = true;
        if (m_addNewByOld)
            result = m_head.doc->AddNew();
        if (m_doc->isAddNew) {
            setListEnabled(false);
            if (QELDocObject* window = containerDoc())
                window->setLockState(doc::lock::Certified, false);
        } else {
            m_doc->setLocked(wasLocked);
        }
        return result;
    });
}

// --- delete ------------------------------------------------------------------------------------------------------

bool QELDocSheet::Delete(bool ask)
{
    Proc p(m_bug, QStringLiteral("QELDocSheet.IQELDoc_Delete"));
    return p.run(false, [&] {
        if (!m_onDelete.isEmpty() && !runScript(m_onDelete).isTrue())
            return false;
        if (m_doc->isAddNew)
            return CancelUpdate(ask);   // the new document is only dropped
        if (m_doc->isChanged)
            CancelUpdate(false);
        const SDObjectPtr data = m_doc->DataOB();
        const ds::CachePtr cache = data ? data->Data() : nullptr;
        if (!cache)
            return false;
        try {
            if (!m_doc->DataBKM.isEmpty() && !m_doc->DataBKM.isNull())
                cache->setBookmark(m_doc->DataBKM);
            cache->Delete();
        } catch (const Error& e) {
            deleteFailed(e);
            return false;   // a deletion that failed is never reported as done
        }
        QELRefreshHandler::Update(cache->TypeName(), cache.get());
        if (cache->isEOF() && cache->RecordCount() > 0)
            cache->MoveLast();
        Refresh(data, isRowFree(cache) ? cache->Bookmark() : Variant::null(), Variant());
        if (m_lister)
            m_list->Rebind();
        return true;
    });
}

void QELDocSheet::deleteFailed(const Error& e)
{
    if (e.number() == ds::err::RuleRefused) {
        docMsgBox(e.description(), msgstyle::Exclamation);
        return;
    }
    if (e.number() == ds::err::RecordDeleted) {
        docMsgBox(saveerror::conflictText(e.number(), saveerror::Of::Document), msgstyle::Exclamation);
        moveAfterGone(sheetCache());
        commandRegistry().Execute(QStringLiteral("cmdViewRefresh"));
        passAlone(m_list, QStringLiteral("cmdViewRefreshAll"));
        return;
    }
    docMsgBox(UIStrings::textOr(textid::Deletion, QStringLiteral("Deletion aborted")) + QStringLiteral("! ")
                  + afterColon(e.description()),
              msgstyle::Exclamation);
}

void QELDocSheet::moveAfterGone(const ds::CachePtr& cache)
{
    if (!cache)
        return;
    try {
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

bool QELDocSheet::CancelUpdate(bool ask)
{
    Proc p(m_bug, QStringLiteral("QELDocSheet.IQELDoc_CancelUpdate"));
    return p.run(false, [&] {
        // "No" to the question keeps the edits: nothing else happens.
        if (!DiscardChanges(!ask))
            return false;
        if (m_doc->isAddNew) {
            m_doc->isAddNew = false;
            Refresh(nullptr, Variant::null(), Variant());
        } else {
            Refresh(nullptr, m_doc->DataBKM, Variant());
        }
        m_doc->isChanged = false;
        setListEnabled(true);
        return true;
    });
}

void QELDocSheet::SaveChanges(bool)
{
    if (!m_headChanged && !m_browChanged)
        return;
    m_head.ops->saveChanges();
    if (m_doc->isAddNew)
        reread(false);
    m_rows.ops->saveChanges();
    Q_EMIT DataChanged();
    m_browChanged = m_headChanged = false;
}

bool QELDocSheet::DiscardChanges(bool noAsk)
{
    if (!m_headChanged && !m_browChanged)
        return true;
    if (!noAsk
        && docMsgBox(UIStrings::textOr(textid::DiscardChanges, QStringLiteral("Discard changes?")),
                     msgstyle::YesNo | msgstyle::Question)
               != answer::Yes)
        return false;
    m_head.ops->discardChanges();
    m_rows.ops->discardChanges();
    m_browChanged = m_headChanged = false;
    // The record is read again: the pending edits of the rows go.
    const ds::CachePtr cache = sheetCache();
    if (isRowFree(cache) && cache->typeName().compare(ClientCacheType, Qt::CaseInsensitive) != 0) {
        try {
            cache->CancelUpdate();
        } catch (const Error&) {
            qel::reportIgnoredError();   // nothing was pending
        }
    }
    if (!m_noDocRefresh)
        Refresh(nullptr, Variant::null(), Variant());
    return true;
}

}  // namespace qel
