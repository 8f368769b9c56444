// The rows browser's data and designer members: one-line forwards to the
// sheets' rows (sheetload.*, the register sheetdata.*), the save (rowssave.*),
// the scripts' requests (rowrequests.*), the default-data script
// (defaultdata.*) and the designer's properties (sheetdesign.*).
#include "client/browser/qelbrowser.h"

#include "client/browser/browsercontext.h"
#include "client/browser/defaultdata.h"
#include "client/browser/rowrequests.h"
#include "client/browser/rowssave.h"
#include "client/browser/sheetdesign.h"
#include "client/browser/sheetload.h"

namespace qel {

SDObjectPtr QELBrowser::sheetData(const QString& key) const
{
    return m_c->data.find(key);
}

bool QELBrowser::CheckData(const QString& name) const
{
    // Names are passed without the "_" that ends the register's keys: "Lines" is looked up as
    // "Lines_". sheetData above adds nothing, so its callers give the full key.
    return sheetData(name + QLatin1Char('_')) != nullptr;
}

bool QELBrowser::Init(const SDObjectPtr& data, const Variant& bookmark)
{
    return m_c->load->init(data, bookmark);
}

bool QELBrowser::Refresh(const SDObjectPtr& data, const Variant&, const Variant& param)
{
    m_c->load->refresh(data, param);
    // The answer is false whatever the load did, so it can't be used to tell whether the refresh
    // worked. The second argument is ignored.
    return false;
}

void QELBrowser::RefreshData(const QString& what)
{
    m_c->load->refreshData(what);
}

void QELBrowser::Rebind()
{
    m_c->load->rebind();
}

QStringList QELBrowser::headLinks() const
{
    return m_c->load->headLinks();
}

bool QELBrowser::Update(bool ask, bool fastSave)
{
    // Of the forwards here, this one alone opens a Proc on the context's bug; the others call
    // their collaborator directly.
    Proc p(m_c->bug, QStringLiteral("QELBrowser.IQELDoc_Update"));
    return p.run(false, [&] { return m_c->rowsSave->update(ask, fastSave); });
}

bool QELBrowser::AddNew()
{
    return m_c->load->addNew();
}

void QELBrowser::DiscardChanges()
{
    m_c->load->discard();
}

ds::CachePtr QELBrowser::GetObject(const QString& name, int mode)
{
    return m_c->rowRequests->object(name, mode);
}

ds::CachePtr QELBrowser::DoGetCache(const QString& dataName, const QString& link)
{
    return m_c->rowRequests->cache(dataName, link);
}

bool QELBrowser::DoCheckCache(const QString& dataName, const QString& link)
{
    return m_c->rowRequests->hasCache(dataName, link);
}

void QELBrowser::DoReleaseCache(const QString& dataName, const QString& link)
{
    m_c->rowRequests->releaseCache(dataName, link);
}

// ---------------------------------------------------------------- the designer's properties

ILayoutProps& QELBrowser::layoutDesigner()
{
    // The reference points into an object the context owns, so it must not be kept longer than the
    // browser's context.
    return *m_c->design;
}

// ---------------------------------------------------------------- the rows' default-data script

QString QELBrowser::DefaultDataScript()
{
    // The script builder is made for this one call and works on the register and document as they
    // stand now; nothing is cached between calls.
    return browser::DefaultData(m_c->bug, m_c->data, *m_c->doc).script();
}

}  // namespace qel
