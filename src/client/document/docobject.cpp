// The document object: the values taken from the container chain, its
// data object, functions menu and life cycle, the record position, the
// named command and the order dialog.
#include "client/document/docobject.h"

#include "client/data/sessions.h"
#include "client/document/forminfo.h"
#include "components/dataserver/core/schema.h"
#include "components/layout/cellinfo.h"
#include "components/layout/sheetinfo.h"

namespace qel {

// --- the UID counter -------------------------------------------------------------------------------------

int32_t nextDocumentUID()
{
    static int32_t counter = 0;
    // Counts up before answering, so the first document gets 1 and the next 2. The number 0 is
    // never the first answer, which leaves it free for IQELDoc::GetUID to mean that there is no
    // document object.
    return ++counter;
}

// --- interfaces' bodies ----------------------------------------------------------------------------------

DocWindow::~DocWindow() = default;
IQELDoc::~IQELDoc() = default;
IQELForm::~IQELForm() = default;
ILayoutProps::~ILayoutProps() = default;

int32_t IQELDoc::GetUID()
{
    // Held in a local pointer so that the document object can't go away between the test and the
    // reading of its UID.
    DocObjectPtr d = DocOB();
    return d ? d->UID : 0;
}

// --- construction -----------------------------------------------------------------------------------------

QELDocObject::QELDocObject() : UID(nextDocumentUID())
{
    m_bug.Register(*this);
}

QELDocObject::~QELDocObject() = default;

// Documents must be owned by a shared pointer: ScriptEventsLink::attach calls shared_from_this,
// which throws for an object on the stack or in a plain pointer.
DocObjectPtr QELDocObject::create()
{
    return std::make_shared<QELDocObject>();
}

ScriptEventsLink::~ScriptEventsLink()
{
    detach();
}

// Registers the sink with the document that runs the scripts: the script object found along the
// container chain, or the document itself when there is none. The link remembers that owner,
// because ScriptOB may answer another document by the time of detach.
void ScriptEventsLink::attach(QELDocObject& doc, const std::shared_ptr<ScriptDocEvents>& sink)
{
    // A link stands for one registration at a time; without this, attaching again would leave the
    // earlier sink registered with its old owner.
    detach();
    DocObjectPtr owner = doc.ScriptOB();
    if (!owner)
        owner = std::static_pointer_cast<QELDocObject>(doc.shared_from_this());
    owner->addScriptEvents(sink);
    m_owner = owner;
    // Kept only as the key for removing the sink; it is not used to call it.
    m_sink = sink.get();
}

void ScriptEventsLink::detach()
{
    // If the owner is already destroyed, its list of sinks went with it and there is nothing to
    // remove.
    if (const DocObjectPtr owner = m_owner.lock(); owner && m_sink)
        owner->removeScriptEvents(m_sink);
    // Clearing both makes a second detach harmless, as when the destructor runs after an explicit
    // one.
    m_owner.reset();
    m_sink = nullptr;
}

// --- the container chain ---------------------------------------------------------------------------------

QELDocObject* QELDocObject::containerDoc() const
{
    // The container's document object lives as long as the container.
    IQELDoc* c = Container.lock().get();
    return c ? c->DocOB().get() : nullptr;
}

DocWindow* QELDocObject::OBForm() const
{
    DocWindow* own = m_own.obForm.lock().get();
    // The pattern of the getters below: the first argument says whether the document's own value
    // counts, the second is that value, and the third is the method asked of the container's
    // document otherwise. The question climbs until a document has a value of its own or there is
    // no container left.
    return orContainer(own != nullptr, own, &QELDocObject::OBForm);
}

void QELDocObject::setOBForm(DocWindow* window)
{
    // Null takes the document's own window away, after which OBForm answers the container's again.
    m_own.obForm = window ? window->ref() : std::weak_ptr<DocWindow>();
}

FormInfoPtr QELDocObject::FInfo() const
{
    return orContainer(m_own.fInfo != nullptr, m_own.fInfo, &QELDocObject::FInfo);
}

ObjectPtr QELDocObject::LayoutOB() const
{
    return orContainer(m_own.layoutOB != nullptr, m_own.layoutOB, &QELDocObject::LayoutOB);
}

DocObjectPtr QELDocObject::ScriptOB() const
{
    DocObjectPtr own = m_own.scriptOB.lock();
    return orContainer(own != nullptr, own, &QELDocObject::ScriptOB);
}

bool QELDocObject::ShowAll() const
{
    // True at any level wins, so a document can't switch it off for itself while a container has
    // it on. The lock questions further down work the same way.
    return orContainer(m_own.showAll, true, &QELDocObject::ShowAll);
}

int32_t QELDocObject::URights() const
{
    return orContainer(m_own.uRights != 0, m_own.uRights, &QELDocObject::URights);
}

void QELDocObject::setURights(int32_t r)
{
    m_own.uRights = r;
    // Keeps the lock word in step with the rights: without the Change bit the document becomes
    // read-only, and with it the lock is lifted. setDataOB sets the same lock for a change log, so
    // the later of the two calls decides.
    setLockState(doc::lock::ReadOnly, (r & ds::right::Change) == 0);
}

int32_t QELDocObject::OAudits() const
{
    return orContainer(m_own.oAudits != doc::audit::Inherit, m_own.oAudits, &QELDocObject::OAudits);
}

DataGlobalsPtr QELDocObject::GData() const
{
    // The cast is needed because serverID is not const: it stores the number it finds in the
    // container.
    const int16_t id = const_cast<QELDocObject*>(this)->serverID();
    return id > 0 ? Sessions::item(id) : nullptr;
}

std::shared_ptr<DocumentReports> QELDocObject::reports()
{
    // Made only for a document with data: one being cleaned up has none.
    if (!m_reports && m_own.dataOB && documentHooks().newReports)
        m_reports = documentHooks().newReports(*this);
    return m_reports;
}

std::shared_ptr<FunctionManager> QELDocObject::FuncMgr() const
{
    return orContainer(m_own.funcMgr != nullptr, m_own.funcMgr, &QELDocObject::FuncMgr);
}

void QELDocObject::InitFuncMgr(int menuType)
{
    Proc p(m_bug, QStringLiteral("QELDocObject.InitFuncMgr"));
    p.run([&] {
        // The old manager is closed first, even when no hook is there to make a new one; the
        // document then falls back to the container's manager.
        CloseFuncMgr();
        if (documentHooks().newFunctionManager)
            m_own.funcMgr = documentHooks().newFunctionManager(*this, menuType);
    });
}

void QELDocObject::CloseFuncMgr()
{
    if (!m_own.funcMgr)
        return;
    // Taken out of the member before Destroy runs, so that code called from there no longer finds
    // the manager through FuncMgr, and a nested CloseFuncMgr returns at once.
    std::shared_ptr<FunctionManager> m = std::move(m_own.funcMgr);
    m_own.funcMgr.reset();
    m->Destroy(false);
}

void QELDocObject::InitReportsMenuSection(int)
{
    Proc p(m_bug, QStringLiteral("QELDocObject.InitReportsMenuSection"));
    p.run([&] {
        if (m_own.funcMgr && m_own.dataOB)
            m_own.funcMgr->CreateReportsMenuSection(m_own.dataOB);
    });
}

int16_t QELDocObject::serverID()
{
    // Asks the container only while the number is 0 and then keeps the answer, so a later change
    // in the container doesn't reach this document. The report mark in isReport is kept likewise
    // once it is true.
    if (m_own.serverID == 0)
        if (QELDocObject* c = containerDoc())
            m_own.serverID = c->serverID();
    return m_own.serverID;
}

bool QELDocObject::isReport()
{
    if (!m_own.isReport)
        if (QELDocObject* c = containerDoc())
            m_own.isReport = c->isReport();
    return m_own.isReport;
}

QString QELDocObject::CurrencyMode() const
{
    return orContainer(!m_currency.mode().isEmpty(), m_currency.mode(), &QELDocObject::CurrencyMode);
}

void QELDocObject::setDataOB(const SDObjectPtr& data)
{
    Proc p(m_bug, QStringLiteral("QELDocObject.DataOB"));
    p.setErrorAction(action::Quiet);
    p.run([&] {
        m_own.dataOB = data;
        if (!data) {
            canViewLog = false;
            return;
        }
        const ds::CachePtr cache = data->Data();
        // The cache names the type when there is one; otherwise the data object's own type has to
        // do.
        const QString type = cache ? cache->TypeName() : data->OType();
        // The change log is read-only and has no change log of its own.
        const bool changeLog = type.compare(QLatin1String("QELLog"), Qt::CaseInsensitive) == 0;
        if (changeLog)
            setLockState(doc::lock::ReadOnly, true);
        canViewLog = !changeLog;
        if (type.compare(QLatin1String("GRCompany"), Qt::CaseInsensitive) == 0)
            m_own.isCompanyData = true;
        else if (type.compare(QLatin1String("WPPersonalAccount"), Qt::CaseInsensitive) == 0)
            m_own.isPersonalAccountData = true;
    });
}

// --- the lock word ------------------------------------------------------------------------------------------

bool QELDocObject::Locked() const
{
    return orContainer(m_lock.locks(isAddNew), true, &QELDocObject::Locked);
}

bool QELDocObject::LockedByNoAutoEdit() const
{
    return orContainer(m_lock.locksPastNoAutoEdit(isAddNew), true, &QELDocObject::LockedByNoAutoEdit);
}

bool QELDocObject::LockedForAddNew() const
{
    return orContainer(m_lock.locksAddNew(), true, &QELDocObject::LockedForAddNew);
}

bool QELDocObject::DesignMode() const
{
    return orContainer(LockState(doc::lock::Design), true, &QELDocObject::DesignMode);
}

bool QELDocObject::InfoMode() const
{
    return orContainer(LockState(doc::lock::Info), true, &QELDocObject::InfoMode);
}

bool QELDocObject::UnStable() const
{
    return orContainer(LockState(doc::lock::Unstable), true, &QELDocObject::UnStable);
}

bool QELDocObject::ViewAllFieldsMode() const
{
    QELDocObject* c = containerDoc();
    // Here the container goes first, unlike in the getters above: a document inside a container
    // ignores its own bViewAllFieldsMode, and only the topmost one's counts.
    return c ? c->ViewAllFieldsMode() : bViewAllFieldsMode;
}

// --- life cycle and the record position ------------------------------------------------------------------

void QELDocObject::Cleanup()
{
    Proc p(m_bug, QStringLiteral("QELDocObject.Cleanup"));
    p.setErrorAction(action::GoOn);
    p.run([&] {
        // Comes first, while the container and the data object are still in place for the manager
        // to be destroyed with.
        p.step([&] { CloseFuncMgr(); });
        Container.reset();
        m_own.controlEx = nullptr;
        Master.reset();
        // The data object goes before the reports do: reports() makes nothing without data, so a
        // call during the rest of the cleanup can't bring them back.
        p.step([&] { setDataOB(nullptr); });
        FormOB.reset();
        MainOB.reset();
        m_own.scriptOB.reset();
        m_scriptEvents.clear();
        m_scriptCell = ScriptCellContext();
        if (m_scripts) {
            std::shared_ptr<DocumentScripts> s = std::move(m_scripts);
            m_scripts.reset();
            p.step([&] { s->release(); });
        }
        m_tree.cleanupChildren(p);
        m_own.fInfo.reset();
        ISDObject.reset();
        if (m_reports) {
            std::shared_ptr<DocumentReports> r = std::move(m_reports);
            m_reports.reset();
            p.step([&] { r->Clear(); });
        }
        m_refreshes.clear();
    });
}

namespace {

// Whether the cache stands on its first (last) row, or before (after) all rows.
bool atEdge(const ds::CachePtr& cache, bool top)
{
    if (top ? cache->isBOF() : cache->isEOF())
        return true;
    const int position = cache->AbsolutePosition();
    // A negative position means no current row, which counts as both edges, so moving on is
    // offered in neither direction.
    if (position < 0)
        return true;
    // Positions count from 0: with 5 rows the first is 0 and the last 4, and a single row is both
    // first and last.
    return top ? position == 0 : position == cache->RecordCount() - 1;
}

}  // namespace

bool QELDocObject::CheckTop()
{
    Proc p(m_bug, QStringLiteral("QELDocObject.CheckTop"));
    return p.run(false, [&] {
        const ds::CachePtr cache = m_own.dataOB ? m_own.dataOB->Data() : nullptr;
        // Without data the document counts as standing at the edge. The result is also kept in the
        // public field, which scripts read without a new check; if the check fails, the answer is
        // false.
        isTop = !cache || atEdge(cache, true);
        return isTop;
    });
}

bool QELDocObject::CheckBottom()
{
    Proc p(m_bug, QStringLiteral("QELDocObject.CheckBottom"));
    return p.run(false, [&] {
        const ds::CachePtr cache = m_own.dataOB ? m_own.dataOB->Data() : nullptr;
        isBottom = !cache || atEdge(cache, false);
        return isBottom;
    });
}

// --- the named command and the order dialog ------------------------------------------------------------

Variant QELDocObject::Execute(const QString& name, const ObjectPtr& params)
{
    Proc p(m_bug, QStringLiteral("QELDocObject.Execute"));
    p.setErrorAction(action::GoOn);
    p.run([&] {
        // The one command known here, in any letter case. Other names do nothing, and the caller
        // gets an empty Variant either way.
        if (name.compare(QLatin1String("MassMail"), Qt::CaseInsensitive) == 0 && documentHooks().massMail)
            p.step([&] { documentHooks().massMail(*this, params); });
    });
    return Variant();
}

QString QELDocObject::DataOrder()
{
    Proc p(m_bug, QStringLiteral("QELDocObject.DataOrder"));
    // A missing dialog, a cancelled one and a failure all answer noOrderChanged(), so callers must
    // compare with it before using the text as an order.
    return p.run(noOrderChanged(), [&]() -> QString {
        const auto& dialog = documentHooks().orderDialog;
        if (!dialog)
            return noOrderChanged();
        const FormInfoPtr f = FInfo();
        OrderDialogRequest request;
        request.order = f ? f->RTOrder : QString();
        request.serverID = m_own.dataOB ? m_own.dataOB->serverID() : serverID();
        request.objectType = m_own.dataOB ? m_own.dataOB->OType() : QString();
        request.dataOB = m_own.dataOB;
        const std::optional<QString> chosen = dialog(request);
        if (!chosen)
            return noOrderChanged();
        // FInfo may have come from the container, in which case the new order holds for the other
        // documents that share it too.
        if (f)
            f->RTOrder = *chosen;
        return *chosen;
    });
}

namespace {

void runFormFiles(QELDocObject& doc, QELBug& bug, const char* procedure, DocumentHooks::FormFiles run)
{
    Proc p(bug, QString::fromLatin1(procedure));
    p.run([&] {
        const SDObjectPtr data = doc.DataOB();
        const auto& hook = documentHooks().formFiles;
        // Only a document whose data are of type "QELForms" gets as far as the hook; for others,
        // both commands silently do nothing.
        if (!hook || !data || data->OType().compare(QLatin1String("QELForms"), Qt::CaseInsensitive) != 0)
            return;
        hook(doc, run);
    });
}

}  // namespace

void QELDocObject::CommonExport()
{
    runFormFiles(*this, m_bug, "QELDocObject.CommonExport", DocumentHooks::FormFiles::Export);
}

void QELDocObject::CommonImport()
{
    runFormFiles(*this, m_bug, "QELDocObject.CommonImport", DocumentHooks::FormFiles::Import);
}

// --- new layout objects ------------------------------------------------------------------------------------------

ObjectPtr QELDocObject::newCellinfo()
{
    return layout::CellInfo::make();
}

ObjectPtr QELDocObject::NewDSInfo()
{
    return layout::DSInfo::make();
}

ObjectPtr QELDocObject::NewSheetInfo()
{
    return layout::SheetInfo::make();
}

ObjectPtr QELDocObject::NewMDInfo()
{
    return layout::MDInfo::make();
}

ObjectPtr QELDocObject::NewBrowinfo()
{
    return layout::BrowInfo::make();
}

bool holdsDocuments(const ds::QELObjCache& cache)
{
    // A cache with a REFTYPE field is enough by itself; the schema is asked only for caches
    // without one.
    if (cache.fieldIndex(QStringLiteral("REFTYPE")) >= 0)
        return true;
    const ds::SchemaPtr schema = ds::Schema::builtIn();
    const ds::ObjectType* type = schema->type(cache.TypeName());
    const ds::Table* table = type ? schema->table(type->table) : nullptr;
    // A type the schema doesn't know gives no table and so the answer false.
    return table && !table->idFrom.isEmpty();
}

}  // namespace qel
