/*
 * Answers script requests for rows from the data objects registered under a name plus "_". An
 * adapter receives the script events and forwards them to the browser, writing a result back only
 * when there is one. Asking for an object can create and register a data object from the head
 * record's links, while the secondary cache calls work only on those already registered. Requests
 * arrive between attach and detach.
 */
#include "client/browser/rowrequests.h"

#include "client/browser/qelbrowser.h"
#include "client/document/docobject.h"

#include <QtCore/QPointer>

namespace qel::browser {

namespace {

// Hands the requests of the window's scripts for rows to the browser while it lives.
class BrowserScriptEvents : public ScriptDocEvents {
public:
    explicit BrowserScriptEvents(QELBrowser& browser) : m_browser(&browser) {}
    void DoGetCache(const QString& data, const QString& link, ObjectPtr& cache) override
    {
        if (m_browser)
            if (ds::CachePtr rows = m_browser->DoGetCache(data, link))
                cache = rows;
    }
    void DoCheckCache(const QString& data, const QString& link, bool& exists) override
    {
        // Only ever sets true; a value the caller had set before stays when the cache is not
        // found.
        if (m_browser && m_browser->DoCheckCache(data, link))
            exists = true;
    }
    void DoReleaseCache(const QString& data, const QString& link) override
    {
        if (m_browser)
            m_browser->DoReleaseCache(data, link);
    }
    void DoOnNewRow(bool& retVal) override
    {
        if (m_browser)
            if (const std::optional<bool> onNew = m_browser->DoOnNewRow())
                retVal = *onNew;
    }
    void DoRefreshBrowser(const QString& what) override
    {
        if (m_browser)
            m_browser->DoRefreshBrowser(what);
    }
    void DoRefreshData(const QString& what) override
    {
        if (m_browser)
            m_browser->DoRefreshData(what);
    }

private:
    QPointer<QELBrowser> m_browser;
};

}  // namespace

RowRequests::RowRequests(QELBrowser& browser, QELBug& bug, SheetData& data) : m_b(browser), m_bug(bug), m_data(data) {}

void RowRequests::attach(QELDocObject& doc)
{
    // The adapter is made once and survives detach, so attaching again reuses it.
    if (!m_events)
        m_events = std::make_shared<BrowserScriptEvents>(m_b);
    m_link.attach(doc, m_events);
}

void RowRequests::detach()
{
    m_link.detach();
}

ds::CachePtr RowRequests::object(const QString& name, int mode)
{
    Proc p(m_bug, QStringLiteral("QELBrowser.ScriptDoc_GetObject"));
    p.setErrorAction(action::Quiet);
    return p.run(ds::CachePtr(), [&]() -> ds::CachePtr {
        const QString key = name + QLatin1Char('_');
        // A registered object is returned whatever the mode: mode matters only for the first
        // request of a name.
        if (const SDObjectPtr d = m_data.find(key))
            return d->Data();
        const SDObjectPtr head = m_b.DocOB()->DataOB();
        const ds::CachePtr headCache = head ? head->Data() : nullptr;
        const int index = headCache ? headCache->fieldIndex(name) : -1;
        if (index < 0) {
            // A name that is no head field yields rows only when it begins with "@": a wrapper
            // with nothing beneath it, registered so that the next request finds the same one. It
            // works without a head too, with server id 0.
            if (!name.startsWith(QLatin1Char('@')))
                return nullptr;
            const ds::CachePtr free = newWrapper(nullptr);
            m_data.add(key, dataOver(free, head ? head->serverID() : 0));
            return free;
        }
        const ds::FieldDef& f = headCache->fieldDefs()[std::size_t(index)];
        const int32_t both = ds::fieldattr::RowsLink | ds::fieldattr::Owned;
        // Both attribute bits must be set. A link field with both is wrapped in mode 0 but not in
        // mode 2; mode 1 wraps whatever the field's type.
        const bool saved = (f.daoType == ds::LinkFieldType && (f.attributes & both) == both && mode != 2) || mode == 1;
        // The head needs no test here, as an index of 0 or more comes only from its cache.
        const ds::CachePtr rows = head->LinkOB(name);
        if (!rows)
            return nullptr;
        if (saved) {
            const ds::CachePtr wrapper = newWrapper(rows);
            const SDObjectPtr d = dataOver(wrapper, head->serverID());
            // Only wrapped rows are marked for update and registered with their link name; the
            // unwrapped ones below are registered without either.
            d->needUpdate = true;
            m_data.add(key, d, RowsLink{{}, name, {}, {}});
            return wrapper;
        }
        m_data.add(key, dataOver(rows, head->serverID()));
        return rows;
    });
}

ds::CachePtr RowRequests::cache(const QString& dataName, const QString& link)
{
    Proc p(m_bug, QStringLiteral("QELBrowser.ScriptDoc_DoGetCache"));
    p.setErrorAction(action::Quiet);
    return p.run(ds::CachePtr(), [&]() -> ds::CachePtr {
        const SDObjectPtr d = m_data.find(dataName + QLatin1Char('_'));
        // An unknown data name or link gives null, and nothing is registered for it.
        const SDObjectPtr rows = d ? d->GetCache(link) : nullptr;
        return rows ? rows->Data() : nullptr;
    });
}

bool RowRequests::hasCache(const QString& dataName, const QString& link)
{
    Proc p(m_bug, QStringLiteral("QELBrowser.ScriptDoc_DoCheckCache"));
    p.setErrorAction(action::Quiet);
    return p.run(false, [&] {
        const SDObjectPtr d = m_data.find(dataName + QLatin1Char('_'));
        return d && d->CheckCache(link);
    });
}

void RowRequests::releaseCache(const QString& dataName, const QString& link)
{
    Proc p(m_bug, QStringLiteral("QELBrowser.ScriptDoc_DoReleaseCache"));
    p.setErrorAction(action::Quiet);
    p.run([&] {
        if (const SDObjectPtr d = m_data.find(dataName + QLatin1Char('_')))
            d->ClearCache(link);
    });
}

}  // namespace qel::browser
