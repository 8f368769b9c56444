/*
 * Opens linked forms in windows and keeps weak references to them by key, so that a repeated
 * request reaches the window already there. Both request methods take the same path: refuse a
 * nested call, build a key and a ShowRequest, look the key up, and otherwise let the
 * createLinkForm hook make a window, which is normally entered in the list before it is shown.
 * CanUnload tests membership of that same list, so the order in which entries are removed and
 * windows unloaded matters. The second class describes a form to open, loading its definition row
 * on demand and falling back to the descriptor for filter and order. Both classes publish their
 * members to callers by name through a static member table.
 */
#include "client/document/formcache.h"

#include "client/data/datamap.h"
#include "client/document/docfields.h"
#include "components/dataserver/server/server.h"
#include "shared/actionlog.h"

namespace qel {

namespace {

// Sets a flag for the duration of a request and clears it on every way out.
class ReentryGuard {
public:
    // Sets the flag without testing it, so the caller must test first: a second guard on the same
    // flag would clear it while the outer request is still running.
    explicit ReentryGuard(bool& flag) : m_flag(flag) { m_flag = true; }
    ~ReentryGuard() { m_flag = false; }
    // A copy would clear the flag when it was destroyed, before the request had ended.
    ReentryGuard(const ReentryGuard&) = delete;
    ReentryGuard& operator=(const ReentryGuard&) = delete;

private:
    bool& m_flag;
};

// A form without a document window gives an empty caption, which only shortens the log line.
QString captionOf(IQELForm& form)
{
    DocWindow* w = form.Frm();
    return w ? w->caption() : QString();
}

// The member is looked up before it is read, so a null object or one without that member counts as
// an empty text.
QString memberText(const ObjectPtr& o, const char* name)
{
    const QString member = QLatin1String(name);
    return o && o->hasMember(member) ? o->get(member).toText() : QString();
}

}  // namespace

LinkRequest LinkRequest::fromObject(const ObjectPtr& linkInfo)
{
    LinkRequest r;
    r.linkInfo = linkInfo;
    // Without an object the request keeps form id 0 and empty texts.
    if (!linkInfo)
        return r;
    r.formId = linkInfo->hasMember(QStringLiteral("LinkFormID")) ? linkInfo->get(QStringLiteral("LinkFormID")).toLongOr(0) : 0;
    r.text = memberText(linkInfo, "LinkText");
    r.filter = memberText(linkInfo, "LinkFilter");
    r.order = memberText(linkInfo, "LinkOrder");
    return r;
}

// --- the cache -----------------------------------------------------------------------------------------------

QELFormCache::QELFormCache()
{
    m_bug.Register(*this);
}

QELFormCache::~QELFormCache() = default;

// The cache has to be owned by a shared_ptr, because add() calls shared_from_this() to hand itself
// to the windows.
FormCachePtr QELFormCache::create()
{
    return std::make_shared<QELFormCache>();
}

// Kind 0 and kind 1 share a key: form "12" gives "FC12T1" for both, and "FC12T2" for kind 2.
QString QELFormCache::linkFormKey(const QString& formId, int32_t formType)
{
    return QStringLiteral("FC") + formId + QLatin1Char('T') + QString::number(formType == 0 ? 1 : formType);
}

// The link's text takes precedence over the form id. With id 12 and no text the key is "FC_12", or
// "FCD_12" for a document; with the text "Orders" it is "FC_Orders" whatever the id. The separate
// prefixes keep a record's document window apart from the ordinary window of the same link.
QString QELFormCache::linkByInfoKey(const LinkRequest& link, bool asDocument)
{
    return QLatin1String(asDocument ? "FCD_" : "FC_") + (link.text.isEmpty() ? QString::number(link.formId) : link.text);
}

IQELForm* QELFormCache::form(const QString& key) const
{
    // The first entry with the key decides, even if its window is gone; add() keeps keys unique,
    // so there is no second one to try. The pointer returned does not keep the window alive.
    for (const Entry& e : m_forms)
        if (e.key == key)
            return e.ref.lock().get();
    return nullptr;
}

void QELFormCache::add(const QString& key, IQELForm& form)
{
    // A window of the key that went away meanwhile makes room.
    std::erase_if(m_forms, [&](const Entry& e) { return e.key == key; });
    // Only a weak reference is stored, so being in the cache does not prolong a window's life.
    m_forms.push_back({key, form.ref()});
    form.setOwner(std::static_pointer_cast<QELFormCache>(shared_from_this()));
}

// An empty result means that Show declined, and then nothing is logged. Filter, order and suffix
// are read from the request after Show has run, so the log and the result reflect the request as
// Show left it.
QString QELFormCache::show(IQELForm& form, ShowRequest& request, const char* logTag)
{
    if (!form.Show(request))
        return QString();
    ActionLog::LogAction(QLatin1String(logTag) + captionOf(form) + QStringLiteral(" F:") + request.filter
                         + QStringLiteral(" O:") + request.order);
    return request.cmdSuffix;
}

QString QELFormCache::ShowLinkForm(const QString& formId, int32_t formType, int32_t dataId, const QString& dataIdList,
                                   const QString& filter, const QString& order, const SDObjectPtr& dataOB,
                                   const QString& cmdSuffix, const ObjectPtr& scriptParent, const QString& context,
                                   bool locked, const ObjectPtr& params)
{
    // A request arriving while another is being served is dropped with an empty result. The test
    // must stay ahead of the guard, which would otherwise clear the outer request's flag on its
    // way out.
    if (m_inShowLinkForm)
        return QString();
    ReentryGuard guard(m_inShowLinkForm);
    Proc p(m_bug, QStringLiteral("QELFormCache.ShowLinkForm"));
    p.setErrorAction(action::GoOn);
    return p.run(QString(), [&]() -> QString {
        // Settled once here, so that the key and the creation request agree on the kind.
        const int32_t kind = formType == 0 ? 1 : formType;
        const QString key = linkFormKey(formId, kind);
        // Without a suffix from the caller the key itself serves as one, for example "FC12T1".
        ShowRequest request{dataId, dataIdList, filter, order, dataOB, cmdSuffix.isEmpty() ? key : cmdSuffix, locked, params};
        // A window found here gets only what the ShowRequest carries; scriptParent and context are
        // used solely when a window is created.
        if (IQELForm* w = form(key))
            return p.step(QString(), [&] { return show(*w, request, "frmLinkOpen:"); });
        const auto& create = documentHooks().createLinkForm;
        if (!create)
            return QString();
        LinkFormRequest r;
        r.formId = formId;
        r.kind = kind;
        r.serverID = serverID;
        r.dataOB = dataOB;
        r.order = order;
        r.filter = filter;
        r.scriptParent = scriptParent;
        r.context = context;
        r.locked = locked;
        // A failed creation yields nullptr, so nothing is entered in the cache and the result is
        // empty.
        IQELForm* w = p.step(static_cast<IQELForm*>(nullptr), [&] { return create(r); });
        if (!w)
            return QString();
        // Entered before the first show, so CanUnload already recognises the window while Show
        // runs. The entry stays even if Show declines.
        add(key, *w);
        return p.step(QString(), [&] { return show(*w, request, "frmLinkCreate:"); });
    });
}

QString QELFormCache::ShowLinkByInfo(const LinkRequest& link, int32_t dataId, const QString& dataIdList,
                                     const SDObjectPtr& dataOB, const QString& cmdSuffix, const ObjectPtr& scriptParent,
                                     const QString& context, bool noCache, bool locked, const QString& inputFilter,
                                     ObjectPtr& params, bool showDocForm)
{
    // This flag is separate from the one of ShowLinkForm, so one kind of request may run inside
    // the other, but not inside itself.
    if (m_inShowLinkByInfo)
        return QString();
    ReentryGuard guard(m_inShowLinkByInfo);
    Proc p(m_bug, QStringLiteral("QELFormCache.ShowLinkByInfo"));
    p.setErrorAction(action::GoOn);
    return p.run(QString(), [&]() -> QString {
        const QString key = linkByInfoKey(link, showDocForm);
        // Both filters must hold, and the brackets keep an "or" inside either one from spreading:
        // input "A=1 or A=2" with link filter "B=3" gives "(A=1 or A=2) and (B=3)". If one is
        // empty the other is used as it stands.
        QString filter;
        if (link.filter.isEmpty())
            filter = inputFilter;
        else if (inputFilter.isEmpty())
            filter = link.filter;
        else
            filter = QLatin1Char('(') + inputFilter + QStringLiteral(") and (") + link.filter + QLatin1Char(')');
        // params is a reference, so a bag created here also reaches the caller. Without a server a
        // standalone bag is made instead.
        if (!params) {
            const ds::ServerPtr server = QELDataMap::instance().Server(1);
            params = server ? std::static_pointer_cast<Object>(server->NewParams())
                            : std::static_pointer_cast<Object>(ds::IQELParamsImpl::create());
        }
        // Written on each request, since a bag passed in again may still hold the previous choice.
        // An object of another type is passed on without the item.
        if (auto bag = std::dynamic_pointer_cast<ds::IQELParamsImpl>(params))
            bag->setItem(QStringLiteral("ShowDocForm"), Variant(showDocForm));
        ShowRequest request{dataId,   dataIdList, filter, link.order, dataOB, cmdSuffix.isEmpty() ? key : cmdSuffix,
                            locked, params};
        // A request that is not to be cached always gets a window of its own.
        if (IQELForm* w = noCache ? nullptr : form(key))
            return p.step(QString(), [&] { return show(*w, request, "frmLinkByOpen:"); });
        const auto& create = documentHooks().createLinkForm;
        if (!create)
            return QString();
        LinkFormRequest r;
        r.formId = QString::number(link.formId);
        r.kind = showDocForm ? 2 : 0;
        r.serverID = serverID;
        r.dataOB = dataOB;
        r.filter = inputFilter;   // the main window joins the link's own filter
        r.scriptParent = scriptParent;
        r.linkInfo = link.linkInfo;
        r.context = context;
        r.locked = locked;
        r.asDocument = showDocForm;
        r.dataId = showDocForm ? dataId : 0;
        // The hook works on r itself, and its formIdChanged and dataId are read back below, so r
        // must not be passed as a copy.
        IQELForm* w = p.step(static_cast<IQELForm*>(nullptr), [&] { return create(r); });
        if (!w)
            return QString();
        // Another form than the link's (the record's own document form) is not kept under the link's key.
        if (showDocForm && r.formIdChanged)
            noCache = true;
        // The request was built with the caller's record id before the window existed; the id left
        // in r by the creation replaces it, so that the window shows that record.
        if (showDocForm)
            request.dataId = r.dataId;
        // A window left out here is unknown to CanUnload, Cleanup and the lookup by key.
        if (!noCache)
            add(key, *w);
        return p.step(QString(), [&] { return show(*w, request, "frmLinkByCreate:"); });
    });
}

// Windows are compared by identity, not by key. No caller, or a window not in the list, gets True.
bool QELFormCache::CanUnload(const IQELForm* caller) const
{
    if (!caller)
        return true;
    for (const Entry& e : m_forms)
        if (e.ref.lock().get() == caller)
            return false;
    return true;
}

void QELFormCache::Cleanup()
{
    Proc p(m_bug, QStringLiteral("QELFormCache.Cleanup"));
    p.setErrorAction(action::GoOn);
    p.run([&] {
        std::vector<Entry> forms;
        // The list is emptied before any window is unloaded, because a window that asks CanUnload
        // must no longer be found there. It also keeps the loop valid if an unloading window
        // changes the cache.
        forms.swap(m_forms);
        // Windows already gone are skipped, and each unload is a step of its own, so that one
        // failure does not keep the others open.
        for (const Entry& e : forms)
            if (IQELForm* w = e.ref.lock().get())
                p.step([&] { w->Unload(); });
        OwnerForm.reset();
    });
}

bool QELFormCache::UnloadLinkForm(const QString& key)
{
    Proc p(m_bug, QStringLiteral("QELFormCache.UnloadLinkForm"));
    p.setErrorAction(action::GoOn);
    p.run([&] {
        for (auto it = m_forms.begin(); it != m_forms.end(); ++it) {
            if (it->key != key)
                continue;
            // The pointer is taken before the erase invalidates the iterator. The erase in turn
            // precedes Unload, so that CanUnload no longer holds the window back.
            IQELForm* w = it->ref.lock().get();
            m_forms.erase(it);
            if (w)
                p.step([&] { w->Unload(); });
            // Leaves at once, as the iterator is no longer valid after the erase.
            return;
        }
    });
    return false;
}

bool QELFormCache::IQELCommands_Execute(const QString& command, const Args&)
{
    Proc p(m_bug, QStringLiteral("QELFormCache.IQELCommands_Execute"));
    p.setErrorAction(action::GoOn);
    p.run([&] {
        // Other commands are ignored; the comparison disregards case.
        if (command.compare(QLatin1String(FreeResourcesCommand), Qt::CaseInsensitive) != 0)
            return;
        // A snapshot: an unloading window may touch the cache.
        const std::vector<Entry> forms = m_forms;
        for (const Entry& e : forms)
            if (IQELForm* w = e.ref.lock().get())
                p.step([&] {
                    // The window itself is asked here, not the cache, whose CanUnload would refuse
                    // each of its own windows. The entries stay in the list.
                    if (w->CanUnload())
                        w->Unload();
                });
    });
    return false;
}

const MemberTable* QELFormCache::memberTable() const
{
    using docfields::arg;
    // Being static, it can be used by the lambdas below without a capture. The cast is unchecked,
    // so the table must only be applied to objects of this class.
    static auto self = [](Object& o) -> QELFormCache& { return static_cast<QELFormCache&>(o); };
    static const MemberTable table(QStringLiteral("QELFormCache"), {
        {QStringLiteral("serverID"), [](Object& o, Args&) -> Variant { return Variant::fromInteger(self(o).serverID); },
         [](Object& o, Args&, const Variant& v) { self(o).serverID = v.toInteger(); }},
        {QStringLiteral("Count"), [](Object& o, Args&) -> Variant { return Variant(int(self(o).Count())); }},
        {QStringLiteral("Cleanup"), nullptr, nullptr,
         [](Object& o, Args&) -> Variant {
             self(o).Cleanup();
             return Variant();
         }},
        {QStringLiteral("UnloadLinkForm"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant { return Variant(self(o).UnloadLinkForm(arg(a, 0).toText())); }},
        {QStringLiteral("ShowLinkForm"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant {
             return Variant(self(o).ShowLinkForm(
                 arg(a, 0).toText(), arg(a, 1).toLongOr(0), arg(a, 2).toLongOr(0), arg(a, 3).toText(), arg(a, 4).toText(),
                 arg(a, 5).toText(), docfields::objectArg<SDObject>(arg(a, 6)), arg(a, 7).toText(),
                 arg(a, 8).isObject() ? arg(a, 8).toObject() : nullptr, arg(a, 9).toText(), arg(a, 10).isTrue(),
                 arg(a, 11).isObject() ? arg(a, 11).toObject() : nullptr));
         }},
        {QStringLiteral("ShowLinkByInfo"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant {
             // A named variable is needed because ShowLinkByInfo takes params by reference and may
             // fill it.
             ObjectPtr params = arg(a, 10).isObject() ? arg(a, 10).toObject() : nullptr;
             const QString result = self(o).ShowLinkByInfo(
                 LinkRequest::fromObject(arg(a, 0).isObject() ? arg(a, 0).toObject() : nullptr), arg(a, 1).toLongOr(0),
                 arg(a, 2).toText(), docfields::objectArg<SDObject>(arg(a, 3)), arg(a, 4).toText(),
                 arg(a, 5).isObject() ? arg(a, 5).toObject() : nullptr, arg(a, 6).toText(), arg(a, 7).isTrue(),
                 arg(a, 8).isTrue(), arg(a, 9).toText(), params, arg(a, 11).isTrue());
             // Hands the bag back to the caller in its own argument, but only if at least eleven
             // arguments were passed, since otherwise index 10 does not exist.
             if (a.size() > 10)
                 a[10] = Variant(params);
             return Variant(result);
         }},
    });
    return &table;
}

// --- the opened-form record ------------------------------------------------------------------------------

FormObject::FormObject()
{
    m_bug.Register(*this);
}

FormObject::~FormObject()
{
    Cleanup();
}

FormObjectPtr FormObject::create()
{
    return std::make_shared<FormObject>();
}

// info must not be null. The two system flags come from different levels: isSystem from the index
// of the form, IsSystemSC from that of the shortcut, so they can differ.
FormObjectPtr FormObject::ofShortcut(const FormInfoPtr& info, int16_t serverID)
{
    FormObjectPtr form = create();
    form->How = info->fType();
    form->Name = info->Caption();
    form->ShID = info->SCID();
    form->FID = info->FormID();
    form->serverID = serverID;
    form->isSystem = info->stored().QELIndex.startsWith(QLatin1String("QEL"), Qt::CaseInsensitive);
    form->IsSystemSC = !info->stored().NotQELSC;
    form->FInfo = info;
    return form;
}

// Copies only the id and the server and does not keep the object; null leaves both as they were.
void FormObject::setFormOB(const SDObjectPtr& formRow)
{
    if (!formRow)
        return;
    FID = formRow->Field(QStringLiteral("ID")).toLongOr(0);
    serverID = formRow->serverID();
}

SDObjectPtr FormObject::FormOB()
{
    Proc p(m_bug, QStringLiteral("FormObject.FormOB"));
    return p.run(SDObjectPtr(), [&]() -> SDObjectPtr {
        // The row is fetched for the FID and serverID in force at the first call and is then
        // reused until Cleanup drops it.
        if (!m_formRecord) {
            SDObjectPtr record = QELDataMap::instance().Create(QStringLiteral("QELForms"), serverID);
            if (!record)
                return nullptr;
            record->Load(QString(), QStringLiteral("ID=") + QString::number(FID));
            // Kept only once Load has returned, so an exception from Load leaves the member empty
            // and the next call tries again.
            m_formRecord = record;
        }
        return m_formRecord;
    });
}

// A text set on this object replaces the descriptor's filter rather than being joined to it.
// Setting an empty text brings the descriptor's back; without a descriptor the result is empty.
QString FormObject::Filter() const
{
    if (!m_filter.isEmpty())
        return m_filter;
    return FInfo ? FInfo->Filter() : QString();
}

// The same precedence as in Filter: own text first, then the descriptor's order.
QString FormObject::Order() const
{
    if (!m_order.isEmpty())
        return m_order;
    return FInfo ? FInfo->Order() : QString();
}

// Releases the objects held but keeps the descriptor, the ids and the filter and order texts, so
// the form can still be described and FormOB loads its row anew. Calling it repeatedly does no
// harm, which matters as the destructor calls it too.
void FormObject::Cleanup()
{
    m_formRecord.reset();
    DataOB.reset();
    ScriptParent.reset();
}

const MemberTable* FormObject::memberTable() const
{
    using docfields::objectArg;
    using docfields::objectValue;
    static auto self = [](Object& o) -> FormObject& { return static_cast<FormObject&>(o); };
// Makes the published name from the field's own name, so renaming a field also changes what
// callers by name must use.
#define QEL_FORMOB_FIELD(name) \
    {QStringLiteral(#name), &docfields::get<FormObject, &FormObject::name>, &docfields::set<FormObject, &FormObject::name>}
    static const MemberTable table(QStringLiteral("FormObject"), {
        QEL_FORMOB_FIELD(How), QEL_FORMOB_FIELD(Name), QEL_FORMOB_FIELD(ShID), QEL_FORMOB_FIELD(FID),
        QEL_FORMOB_FIELD(serverID), QEL_FORMOB_FIELD(Locked), QEL_FORMOB_FIELD(isSystem),
        QEL_FORMOB_FIELD(IsSystemSC),
        {QStringLiteral("FInfo"), [](Object& o, Args&) -> Variant { return objectValue(self(o).FInfo); },
         [](Object& o, Args&, const Variant& v) { self(o).FInfo = objectArg<FormInfo>(v); }},
        {QStringLiteral("DataOB"), [](Object& o, Args&) -> Variant { return objectValue(self(o).DataOB); },
         [](Object& o, Args&, const Variant& v) { self(o).DataOB = objectArg<SDObject>(v); }},
        {QStringLiteral("ScriptParent"), [](Object& o, Args&) -> Variant { return Variant(self(o).ScriptParent); },
         [](Object& o, Args&, const Variant& v) { self(o).ScriptParent = v.isObject() ? v.toObject() : nullptr; }},
        {QStringLiteral("FormOB"), [](Object& o, Args&) -> Variant { return objectValue(self(o).FormOB()); },
         [](Object& o, Args&, const Variant& v) { self(o).setFormOB(objectArg<SDObject>(v)); }},
        {QStringLiteral("Filter"), [](Object& o, Args&) -> Variant { return Variant(self(o).Filter()); },
         [](Object& o, Args&, const Variant& v) { self(o).setFilter(v.toText()); }},
        {QStringLiteral("Order"), [](Object& o, Args&) -> Variant { return Variant(self(o).Order()); },
         [](Object& o, Args&, const Variant& v) { self(o).setOrder(v.toText()); }},
        {QStringLiteral("Cleanup"), nullptr, nullptr,
         [](Object& o, Args&) -> Variant {
             self(o).Cleanup();
             return Variant();
         }},
        {QStringLiteral("AttachForm"), nullptr, nullptr, [](Object&, Args&) -> Variant { return Variant(); }},
        {QStringLiteral("My"), [](Object& o, Args&) -> Variant { return Variant(o.shared_from_this()); }},
    });
#undef QEL_FORMOB_FIELD
    return &table;
}

}  // namespace qel
