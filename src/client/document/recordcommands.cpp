// The audit log is written by the data server inside the transaction of the
// operation: "BeginLog" opens it, "CommitLog" writes the entry and commits,
// "RollbackLog" drops both. A log the form asks for is part of the
// operation: when it cannot be opened or written, the operation fails (and
// the server rolls back what it wrote), it is never reported as done.
#include "client/document/recordcommands.h"

#include "client/document/docobject.h"

#include "client/data/datamap.h"
#include "client/document/docsupport.h"
#include "client/document/forminfo.h"
#include "components/dataserver/server/connection.h"
#include "components/dataserver/server/user_object.h"
#include "components/dataserver/server/server.h"
#include "shared/msgbox.h"
#include "shared/questioncallback.h"
#include "shared/uistrings.h"

namespace qel {

using namespace docsupport;

namespace {

// Message box styles of the questions.
constexpr int32_t YesNoCancelQuestion = msgstyle::YesNoCancel | msgstyle::Question;
constexpr int32_t YesNoQuestion = msgstyle::YesNo | msgstyle::Question;
constexpr int32_t YesNoQuestionNoDefault = msgstyle::YesNo | msgstyle::Question | msgstyle::Default2;
constexpr int32_t Exclamation = msgstyle::Exclamation;
constexpr int32_t OkCancelExclamation = msgstyle::OKCancel | msgstyle::Exclamation;


// One audit entry around an operation: opened with "BeginLog"; "CommitLog"
// or, on every other way out, "RollbackLog".
class AuditScope {
public:
    AuditScope() = default;
    AuditScope(const AuditScope&) = delete;
    AuditScope& operator=(const AuditScope&) = delete;
    ~AuditScope() { rollback(); }

    bool open() const { return m_open; }
    const ds::ParamsPtr& params() const { return m_params; }

    // Raises when the log cannot be opened; nothing is open then.
    void begin(const std::shared_ptr<ds::QELConnect>& connection, const QString& objectType)
    {
        if (!connection)
            raise(err::Fail, QStringLiteral("QELDocObject.BeginLog"),
                  QStringLiteral("The audit log of %1 cannot be written: there is no connection").arg(objectType));
        std::shared_ptr<ds::QELServ> server = connection->Server();
        m_params = server ? server->NewParams() : ds::IQELParamsImpl::create();
        m_params->setItem(QStringLiteral("QELType"), Variant(objectType));
        connection->RunFunction(ds::connfunc::BeginLog, m_params);
        m_connection = connection;
        m_open = true;
    }

    // Writes the entry and commits; raises when that fails, after rolling
    // the level back if the server left it open.
    void commit(const QString& description, const ds::CachePtr& docData)
    {
        if (!m_open)
            return;
        if (docData)
            m_params->setItem(QStringLiteral("DocData"), Variant(ObjectPtr(docData)));
        m_params->setItem(QStringLiteral("Description"), Variant(description));
        try {
            m_connection->RunFunction(ds::connfunc::CommitLog, m_params);
            m_open = false;
        } catch (...) {
            rollback();
            throw;
        }
    }

    // Drops the entry and what the operation wrote; never raises.
    void rollback() noexcept
    {
        if (!m_open)
            return;
        m_open = false;
        try {
            m_connection->RunFunction(ds::connfunc::RollbackLog, m_params);
        } catch (...) {
            // CommitLog rolls its level back itself when it fails.
            qel::reportIgnoredError();
        }
    }

private:
    std::shared_ptr<ds::QELConnect> m_connection;
    ds::ParamsPtr m_params;
    bool m_open = false;
};

// Installs, for the duration of a deletion, the callback through which the
// data server asks the user its questions in the program's message box.
class CallbackScope {
public:
    explicit CallbackScope(std::shared_ptr<ds::QELConnect> connection) : m_connection(std::move(connection))
    {
        if (m_connection)
            m_connection->SetProp(ds::connprop::Callback, Variant(ObjectPtr(std::make_shared<QuestionCallback>(
                                  [](const QString& prompt, int32_t style, const QString& title) {
                                      return docMsgBox(prompt, style, title);
                                  }))));
    }
    ~CallbackScope()
    {
        try {
            if (m_connection)
                m_connection->SetProp(ds::connprop::Callback, Variant::nothing());
        } catch (...) {
            qel::reportIgnoredError();
        }
    }

private:
    std::shared_ptr<ds::QELConnect> m_connection;
};

// Resets the window's cache-clearing mark unless the save succeeded.
struct CacheClearingReset {
    std::function<void()> reset;
    bool saved = false;
    ~CacheClearingReset()
    {
        if (!saved && reset)
            reset();
    }
};

}  // namespace

RecordCommands::RecordCommands(QELDocObject& doc) : m_doc(doc)
{
    m_bug.Register(doc);
}

// --- helpers -------------------------------------------------------------------------------------------

void RecordCommands::setWindowCacheClearing(bool on)
{
    if (DocWindow* w = m_doc.OBForm())
        w->setNeedCacheClearing(on);
}

namespace {

QString auditDescription(QELDocObject& d)
{
    QString caption;
    if (DocWindow* w = d.OBForm())
        caption = w->caption();
    int32_t formId = 0, scid = 0;
    if (DocObjectPtr s = d.ScriptOB())
        if (FormInfoPtr f = s->FInfo()) {
            formId = f->FormID();
            scid = f->SCID();
        }
    return QStringLiteral("Form caption/FID/SCID: ") + caption + QLatin1Char('/') + QString::number(formId)
           + QLatin1Char('/') + QString::number(scid);
}

}  // namespace

bool RecordCommands::isAdministrator()
{
    try {
        const std::shared_ptr<ds::QELConnect> c = connectionOf(m_doc.DataOB());
        if (!c)
            return false;
        ObjectPtr users = c->Functions();
        auto admin = std::dynamic_pointer_cast<ds::QELUserAdmin>(users);
        if (!admin)
            return false;
        ds::ParamsPtr p = ds::IQELParamsImpl::create();
        p->setItem(QStringLiteral("UserName"), Variant(c->UserName()));
        return admin->Execute(QStringLiteral("IsAdmin"), p).isTrue();
    } catch (...) {
        qel::reportIgnoredError();
        return false;   // a failure counts as not an administrator
    }
}

// The user's delete right on the type, as the data server grants it.
bool RecordCommands::deleteRightFor(const QString& objectType)
{
    const std::shared_ptr<ds::QELConnect> c = connectionOf(m_doc.DataOB());
    if (!c || objectType.isEmpty())
        return false;
    const ds::RightsTarget target = c->rightsTarget(objectType);
    if (target.category.isEmpty())
        return true;   // not under rights control
    return (c->ObjectRights(c->UserID(), target.category, target.object, 0, ds::right::Delete)
            & ds::right::Delete)
           != 0;
}

// "No delete permission" with the type's name in the user's language.
void RecordCommands::showNoDeleteRight(const QString& objectType)
{
    const QString name =
        QELDataMap::instance().Translate(objectType, lang::Identifiers, UIStrings::UILanguage(), m_doc.serverID()).toText();
    docMsgBox(UIStrings::GetUIString(629, {Variant(name)}), 0);
}

// Whether deleting the current record of the type is refused because it is
// a system record: for the forms and option lists always, for reports
// unless the user is an administrator. The refusal text is shown with ask.
bool RecordCommands::systemRecordRefused(const QString& objectType, bool ask)
{
    if (sameName(objectType, "QELForms") || sameName(objectType, "QELOptionList"))
        return isSystemRecord(ask);
    if (sameName(objectType, "GRReport") && !isAdministrator())
        return isSystemRecord(ask);
    return false;
}

// The questions before a deletion; false when the user says No.
bool RecordCommands::deleteQuestions(const QString& objectType)
{
    auto yes = [](int id, const char* english) {
        return docMsgBox(UIStrings::textOr(id, QLatin1String(english)), YesNoQuestionNoDefault) == answer::Yes;
    };
    if (sameName(objectType, "GRReport")) {
        if (isAdministrator() && isSystemRecord(false)
            && !yes(384, "Are you sure you want to delete a system report?"))
            return false;
        return yes(382, "Deleting the report deletes the users' options for this report (number of copies, "
                        "default printer, etc.). Delete anyway?");
    }
    return yes(379, "Delete document?");
}

void RecordCommands::clearNoAutoEditOnAddNew()
{
    m_doc.setLockState(doc::lock::NoAutoEdit, false);
    if (QELDocObject* c = m_doc.containerDoc())
        c->setLockState(doc::lock::NoAutoEdit, false);
}

void RecordCommands::markNoAutoEdit(bool fromList)
{
    if (fromList && dataProgramValues().NoAutoEdit && !m_doc.isReport())
        m_doc.setLockState(doc::lock::NoAutoEdit, true);
}

// --- the commands --------------------------------------------------------------------------------------------

bool RecordCommands::addNew()
{
    Proc p(m_bug, QStringLiteral("QELDocObject.AddNew"));
    return p.run(false, [&] {
        IQELDoc* main = m_doc.MainOB.lock().get();
        if (m_doc.isAddNew || !main)
            return false;
        m_doc.isAddNew = main->AddNew();
        if (m_doc.isAddNew && dataProgramValues().NoAutoEdit)
            clearNoAutoEditOnAddNew();
        m_doc.EnableCommands(true, doc::category::All);
        return m_doc.isAddNew;
    });
}

bool RecordCommands::update(bool ask, bool fromList, bool fastSave)
{
    Proc p(m_bug, QStringLiteral("QELDocObject.Update"));
    p.setErrorAction(action::GoOn);
    return p.run(false, [&] {
        IQELDoc* main = m_doc.MainOB.lock().get();
        if (!m_doc.isChanged || !main)
            return true;
        if (ask) {
            const int32_t a =
                docMsgBox(UIStrings::textOr(387, QStringLiteral("Save changes?")), YesNoCancelQuestion);
            if (a == answer::Cancel || a == answer::None)
                return false;
            if (a == answer::No) {
                cancelUpdate(false, false);
                return false;
            }
        }
        CacheClearingReset clearing{[this] { setWindowCacheClearing(false); }};
        if (!fastSave)
            p.step([&] { setWindowCacheClearing(true); });

        const QString type = cacheType(m_doc.DataOB());
        const int32_t audits = m_doc.OAudits();
        AuditScope audit;
        if ((m_doc.isAddNew && (audits & doc::audit::Insert)) || (!m_doc.isAddNew && (audits & doc::audit::Update))) {
            // A save the form wants logged is not made without its log.
            p.setErrorAction(action::Dialog);
            p.step([&] { audit.begin(connectionOf(m_doc.DataOB()), type); });
            p.setErrorAction(action::GoOn);
            if (!audit.open())
                return false;
        }

        bool result = p.step(false, [&] { return main->Update(false, fastSave); });
        if (result && audit.open()) {
            bool committed = false;
            p.setErrorAction(action::Dialog);
            p.step([&] {
                audit.commit(auditDescription(m_doc), cacheOf(m_doc.DataOB()));
                committed = true;
            });
            p.setErrorAction(action::GoOn);
            result = committed;
        }
        audit.rollback();
        if (!result)
            return false;
        clearing.saved = true;
        if (!fastSave)
            m_doc.isChanged = false;
        if (m_doc.isAddNew) {
            m_doc.isAddNew = false;
            m_doc.CheckTop();
            m_doc.CheckBottom();
        }
        if (m_doc.isDocFunc && m_doc.DataOB())
            p.step([&] {
                m_doc.SetCurrencyData(m_doc.DataOB()->Field(QStringLiteral("IDGRCurrency")).toLongOr(0),
                                m_doc.DataOB()->Field(QStringLiteral("ExchangeRate")).toDoubleOr(0));
            });
        if (fastSave)
            return true;
        markNoAutoEdit(fromList);
        m_doc.EnableCommands(true, doc::category::All);
        return true;
    });
}

bool RecordCommands::cancelUpdate(bool ask, bool fromList)
{
    Proc p(m_bug, QStringLiteral("QELDocObject.CancelUpdate"));
    return p.run(false, [&] {
        IQELDoc* main = m_doc.MainOB.lock().get();
        if (!m_doc.isChanged || !main)
            return false;
        if (ask && docMsgBox(UIStrings::textOr(388, QStringLiteral("Discard changes?")), YesNoQuestion) != answer::Yes)
            return false;
        setWindowCacheClearing(true);
        const bool result = main->CancelUpdate(false);
        if (result) {
            m_doc.isChanged = false;
            m_doc.isAddNew = false;
        }
        markNoAutoEdit(fromList);
        m_doc.EnableCommands(true, doc::category::All);
        return result;
    });
}

bool RecordCommands::deleteRecord(bool ask)
{
    Proc p(m_bug, QStringLiteral("QELDocObject.Delete"));
    return p.run(false, [&] {
        IQELDoc* main = m_doc.MainOB.lock().get();
        if (!main)
            return false;
        const QString type = cacheType(m_doc.DataOB());
        // System records and the delete right are checked whether or not
        // the user is asked.
        if (systemRecordRefused(type, true))
            return false;
        if (m_doc.DataOB() && !deleteRightFor(type)) {
            showNoDeleteRight(type);
            return false;
        }
        if (ask && !deleteQuestions(type))
            return false;

        AuditScope audit;
        if (m_doc.OAudits() & doc::audit::Delete)
            audit.begin(connectionOf(m_doc.DataOB()), type);
        bool result;
        {
            CallbackScope callback(connectionOf(m_doc.DataOB()));
            result = main->Delete(false);
        }
        if (!result)
            return false;   // the audit scope rolls back
        audit.commit(auditDescription(m_doc), nullptr);
        m_doc.isChanged = false;
        m_doc.isAddNew = false;
        m_doc.isRequired = false;
        m_doc.EnableCommands(true, doc::category::All);
        return true;
    });
}

bool RecordCommands::isSystemRecord(bool ask)
{
    bool system = true;
    try {
        const ds::CachePtr c = cacheOf(m_doc.DataOB());
        if (c)
            system = c->Field(QStringLiteral("QELINDEX")).toText().left(3).compare(QLatin1String("QEL"), Qt::CaseInsensitive)
                     == 0;
    } catch (...) {
        qel::reportIgnoredError();
        system = true;   // a field that cannot be read counts as a system record
    }
    if (system && ask) {
        try {
            docMsgBox(UIStrings::textOr(383, QStringLiteral("Deletion aborted. System records cannot be deleted.")),
                      Exclamation);
        } catch (...) {
            qel::reportIgnoredError();
        }
    }
    return system;
}

// One deletion of the selected records: the list's cache and connection,
// the delete right per type (asked once, a refusal told once) and whether
// the system-record refusal was shown.
struct RecordCommands::GroupDeletion {
    IQELDoc* main = nullptr;
    ds::CachePtr cache;
    std::shared_ptr<ds::QELConnect> connection;
    QString listType;
    bool generic = false;   // a list of documents of every type
    QHash<QString, bool> allowed;
    bool systemShown = false;
};

// The type of the current record and whether its deletion is logged: a
// document of a generic list by the auditing of its own type.
std::pair<QString, bool> RecordCommands::deletionType(GroupDeletion& g)
{
    if (!g.generic)
        return {g.listType, (m_doc.OAudits() & doc::audit::Delete) != 0};
    QString type = g.cache->Field(QStringLiteral("DocName")).toText();
    if (type.isEmpty())
        type = g.cache->Field(QStringLiteral("RefType")).toText();
    const ds::RightsTarget t = g.connection->rightsTarget(type);
    const bool logged = !t.category.isEmpty()
                        && (g.connection->CategoryRights(0, t.category, t.object, 0, doc::audit::Delete)
                            & doc::audit::Delete)
                               != 0;
    return {type, logged};
}

// Deletes the record at the bookmark; false when it was refused or the
// control did not delete it. Raises what the work raised, the audit scope
// rolled back.
bool RecordCommands::deleteSelected(GroupDeletion& g, const Variant& bookmark)
{
    g.cache->setBookmark(bookmark);
    const auto [type, logged] = deletionType(g);
    // The right is asked once per type, and a refusal told once.
    auto right = g.allowed.constFind(type.toUpper());
    if (right == g.allowed.constEnd()) {
        right = g.allowed.insert(type.toUpper(), deleteRightFor(type));
        if (!*right)
            showNoDeleteRight(type);
    }
    if (!*right)
        return false;
    if (systemRecordRefused(type, !g.systemShown)) {
        g.systemShown = true;
        return false;
    }
    AuditScope audit;
    if (logged)
        audit.begin(g.connection, type);
    bool result;
    {
        CallbackScope callback(g.connection);
        result = g.main->Delete(false);
    }
    if (result)
        audit.commit(auditDescription(m_doc), nullptr);
    return result;
}

bool RecordCommands::deleteGroup()
{
    Proc p(m_bug, QStringLiteral("QELDocObject.DeleteGroup"));
    return p.run(false, [&] {
        GroupDeletion g;
        g.main = m_doc.MainOB.lock().get();
        g.cache = cacheOf(m_doc.DataOB());
        if (!m_doc.prnSelBookmarks || !g.main || !g.cache)
            return false;
        g.connection = g.cache->Connection();
        g.listType = g.cache->TypeName();
        g.generic = sameName(g.listType, "GDocument");
        const Variant start = g.cache->Bookmark();
        int deleted = 0;
        p.setErrorAction(action::GoOn);

        for (const Variant& bookmark : *m_doc.prnSelBookmarks) {
            p.setErrorNumber(0);
            bool done = false;
            p.step([&] { done = deleteSelected(g, bookmark); });
            if (p.ErrorNumber() == 0) {
                if (done)
                    ++deleted;
                continue;
            }
            if (docMsgBox(p.ErrorDescription(), OkCancelExclamation) == answer::Cancel)
                break;
        }
        if (deleted > 0)
            return true;
        p.step([&] { g.cache->setBookmark(start); });
        return false;
    });
}

Variant RecordCommands::createIdArray()
{
    Proc p(m_bug, QStringLiteral("QELDocObject.CreateIDArray"));
    p.setErrorAction(action::GoOn);
    return p.run(Variant(), [&]() -> Variant {
        const ds::CachePtr cache = cacheOf(m_doc.DataOB());
        if (!cache || cache->RecordCount() == 0)
            return Variant();
        QStringList ids;
        for (cache->MoveFirst(); !cache->isEOF(); cache->MoveNext())
            ids << cache->Field(QStringLiteral("ID")).toText();
        return Variant(ids.join(QLatin1Char(',')));
    });
}

}  // namespace qel
