// The rows browser's data: one data object per sheet over the head record's
// linked rows (a client record cache in front of the linked one, which keeps
// the edits until the document is saved), its load and refresh, the master
// and detail sheets of the split display; the save (rowssave.*), the scripts'
// requests (rowrequests.*) and the default-data script (defaultdata.*) are
// their collaborators' and answered here by one-line forwards.
#include "client/browser/qelbrowser.h"

#include "client/browser/browsercontext.h"
#include "client/browser/browserrules.h"
#include "client/browser/defaultdata.h"
#include "client/browser/newbyold.h"
#include "client/browser/rowrequests.h"
#include "client/browser/rowssave.h"
#include "client/document/docobject.h"
#include "client/grid/qelgrid.h"
#include "components/dataserver/server/params.h"

#include <QtWidgets/QTabBar>

#include <set>

namespace qel {

using browser::dataOver;
using browser::isWrapper;
using browser::newWrapper;
using browser::reattach;
using browser::sameName;
using layout::BrowInfo;
namespace cp = ds::cacheprop;

namespace {

// The linked rows of a sheet: the link of the source, or its clone under the key name with the sheet's filter.
ds::CachePtr linkedRows(const SDObjectPtr& source, const BrowInfo& b, const QString& keyName)
{
    const QString filter = b.text(BrowInfo::Filter);
    ds::CachePtr rows = filter.isEmpty() ? source->LinkOB(b.expr()) : source->LinkOB(b.expr(), nullptr, keyName);
    if (!rows)
        qel::raise(91);
    if (!filter.isEmpty())
        rows->setFilter(filter);
    return rows;
}

}  // namespace

// ---------------------------------------------------------------- the sheet data objects

SDObjectPtr QELBrowser::sheetData(const QString& key) const
{
    return m_c->data.find(key);
}

bool QELBrowser::CheckData(const QString& name) const
{
    return sheetData(name + QLatin1Char('_')) != nullptr;
}

// ---------------------------------------------------------------- load

bool QELBrowser::Init(const SDObjectPtr& data, const Variant& bookmark)
{
    Proc p(m_c->bug, QStringLiteral("QELBrowser.IQELDoc_Init"));
    return p.run(false, [&] {
        m_c->doc->setDataOB(data);
        m_c->doc->DataBKM = bookmark;
        m_c->doc->isChanged = false;
        // The window's scripts reach the rows through "Doc".
        m_c->rowRequests->attach(*m_c->doc);
        enableScriptSheets(true);
        m_c->data.clear();
        for (int i = 0; i < m_c->sheets.count(); ++i)
            BIDataLoad(i);
        // Grids loaded before show the new data objects.
        for (const auto& b : m_c->sheets.all()) {
            if (!b || !b->flag(BrowInfo::GridLoaded))
                continue;
            QELGrid* g = grid(int(b->number(BrowInfo::QELBrowNr)));
            const SDObjectPtr d = sheetData(browser::BrowserContext::keyName(*b) + QLatin1Char('_'));
            if (g && d && g->DocOB()->DataOB() != d)
                g->Init(d, d->Bookmark());
        }
        return true;
    });
}

bool QELBrowser::BIDataLoad(int position)
{
    Proc p(m_c->bug, QStringLiteral("QELBrowser.BIDataLoad"));
    p.setErrorAction(action::Quiet);
    return p.run(false, [&] {
        const auto b = sheet(position);
        const SDObjectPtr head = m_c->headData();
        if (!b || !head)
            return false;
        if (!m_c->doc->DataBKM.isEmpty() && !m_c->doc->DataBKM.isNull() && !m_c->doc->DataBKM.isMissing())
            head->setBookmark(m_c->doc->DataBKM);
        if (m_c->doc->isReport()) {
            b->setSlot(BrowInfo::MaxLinkedRecords, Variant(int(browser::DefaultMaxLinkedRecords)));
            Proc option(m_c->bug, QStringLiteral("QELBrowser.MaxRowsToShow"));
            option.setErrorAction(action::Quiet);
            option.run([&] {
                const QString v = m_c->doc->ReadUserOption(QStringLiteral("Reports"), QStringLiteral("MaxRowsToShow"));
                bool ok = false;
                const int n = v.toInt(&ok);
                if (ok)
                    b->setSlot(BrowInfo::MaxLinkedRecords, Variant(n));
            });
        }
        const QString expr = b->expr();
        const QString master = b->text(BrowInfo::Master);
        const QString filter = b->text(BrowInfo::Filter);
        const QString key = browser::sheetKeyName(expr, filter, position);
        if (!expr.isEmpty())
            b->setSlot(BrowInfo::ProgName, Variant(filter.isEmpty() ? QString() : key));
        if (browser::isDeepLink(key, master))
            m_c->hasDeepLinks = true;
        if (!CheckData(key)) {
            SDObjectPtr source = head;
            if (!master.isEmpty()) {
                const ds::CachePtr rows = head->LinkOB(master);
                if (!rows)
                    qel::raise(91);
                source = dataOver(rows, head->serverID());
            }
            const bool locked = b->flag(BrowInfo::Locked);
            if (!key.isEmpty()) {
                const bool deep = key.contains(QLatin1Char('.'));
                const ds::CachePtr sourceCache = source->Data();
                if (deep)
                    sourceCache->SetProp(cp::FollowUpSwitch, Variant(false));
                SDObjectPtr data;
                ds::CachePtr cache;
                if (browser::isScriptRows(expr)) {
                    cache = newWrapper(nullptr);
                    b->setSlot(BrowInfo::Order, Variant(QString()));
                    data = dataOver(cache, head->serverID());
                } else if (locked) {
                    cache = lockedRows(*b, source, key);
                    data = dataOver(cache, head->serverID());
                } else {
                    cache = newWrapper(linkedRows(source, *b, key));
                    data = dataOver(cache, head->serverID());
                }
                data->needUpdate = !locked;
                if (deep)
                    sourceCache->SetProp(cp::FollowUpSwitch, Variant(true));
                std::optional<browser::RowsLink> link;
                if (!locked && !browser::isScriptRows(expr))
                    link = browser::RowsLink{master, expr, filter.isEmpty() ? QString() : key, filter};
                m_c->data.add(key + QLatin1Char('_'), data, link);
                browser::publishRows(*m_c->doc, key, cache);
            } else if (locked) {
                m_c->data.add(QStringLiteral("_"), source);
            } else {
                m_c->data.add(QStringLiteral("_"), dataOver(newWrapper(source->Data()), head->serverID()));
            }
        }
        const SDObjectPtr data = sheetData(key + QLatin1Char('_'));
        const QString order = b->text(BrowInfo::Order);
        if (expr.isEmpty() || order.isEmpty() || !data)
            return true;
        if (!sameName(data->Data()->Order(), order))
            data->Data()->setOrder(order);
        return true;
    });
}

// The rows of a locked sheet: the linked table itself, a filtered clone, or
// for a report form at most MaxLinkedRecords rows from the server.
ds::CachePtr QELBrowser::lockedRows(const BrowInfo& b, const SDObjectPtr& source, const QString& key)
{
    const int32_t most = b.number(BrowInfo::MaxLinkedRecords);
    if (b.text(BrowInfo::Filter).isEmpty() && most > 0) {
        Proc p(m_c->bug, QStringLiteral("QELBrowser.GetLinkedTable"));
        p.setErrorAction(action::Quiet);
        const ds::CachePtr limited = p.run(ds::CachePtr(), [&] {
            const ds::ParamsPtr bag = ds::IQELParamsImpl::create();
            bag->setItem(QStringLiteral("fieldName"), Variant(b.expr()));
            bag->setItem(QStringLiteral("MaxLinkedRecords"), Variant(int(most)));
            source->Data()->CallMethod(QStringLiteral("GetLinkedTable"), bag, Variant());
            const Variant rows = bag->Item(QStringLiteral("LinkedTable"));
            return rows.isObject() ? std::dynamic_pointer_cast<ds::QELObjCache>(rows.toObject()) : ds::CachePtr();
        });
        if (limited)
            return limited;
    }
    return linkedRows(source, b, key);
}

// ---------------------------------------------------------------- refresh

bool QELBrowser::Refresh(const SDObjectPtr& data, const Variant&, const Variant& param)
{
    Proc p(m_c->bug, QStringLiteral("QELBrowser.IQELDoc_Refresh"));
    p.setErrorAction(action::GoOn);
    p.run([&] {
        if (m_c->splitDisplay())
            for (const auto& entry : m_c->data.entries())
                p.step([&] { entry.second->ClearCaches(); });
        m_c->doc->isChanged = false;
        bool show = false;
        if (param.isObject())
            p.step([&] {
                if (const auto bag = std::dynamic_pointer_cast<ds::IQELParamsImpl>(param.toObject()))
                    show = bag->Item(QStringLiteral("ShowDocForm")).isTrue();
            });
        // Rows the head record read again (another user may have changed
        // them): the wrappers show them, and so do their grids.
        std::set<const SDObject*> moved;
        for (const auto& [key, d] : m_c->data.entries())
            p.step([&] {
                if (key == QLatin1String("_") || !isWrapper(d))
                    return;
                const ds::CachePtr rows = m_c->data.headRows(d, m_c->headData());
                if (!rows || rows == d->Data()->Source())
                    return;
                m_c->data.followHead(d, m_c->headData());
                moved.insert(d.get());
            });
        for (const auto& b : m_c->sheets.all()) {
            if (!b)
                continue;
            const bool loaded = b->flag(BrowInfo::GridLoaded);
            QELGrid* g = grid(int(b->number(BrowInfo::QELBrowNr)));
            if (loaded && g && !show)
                p.step([&] {
                    const SDObjectPtr d = sheetData(browser::BrowserContext::keyName(*b) + QLatin1Char('_'));
                    if (d && moved.count(d.get()))
                        g->Refresh(d, Variant::null(), Variant::missing());
                });
            if (loaded && show && g)
                p.step([&] {
                    const SDObjectPtr d = sheetData(browser::BrowserContext::keyName(*b) + QLatin1Char('_'));
                    if (!d)
                        return;
                    d->Data()->Refresh(false, false);
                    if (isWrapper(d) && data)
                        if (const ds::CachePtr rows = data->LinkOB(b->expr()))
                            d->Data()->Attach(rows);
                    g->Refresh(d, Variant::null(), param);
                });
            if (loaded && g && browser::isScriptRows(b->expr()))
                g->setEnabled(true);
        }
    });
    return false;
}

void QELBrowser::RefreshData(const QString& what)
{
    Proc p(m_c->bug, QStringLiteral("QELBrowser.RefreshData"));
    p.run([&] {
        for (const auto& b : m_c->sheets.all()) {
            if (!b || !b->flag(BrowInfo::GridLoaded))
                continue;
            QELGrid* g = grid(int(b->number(BrowInfo::QELBrowNr)));
            if (g && (what.isEmpty() || g->LinkName.left(what.size()).compare(what, Qt::CaseInsensitive) == 0))
                g->Refresh(nullptr, Variant::null(), Variant::missing());
        }
    });
}

void QELBrowser::Rebind()
{
    Proc p(m_c->bug, QStringLiteral("QELBrowser.Rebind"));
    p.run([&] {
        for (const auto& [key, data] : m_c->data.entries()) {
            if (key != QLatin1String("_") && isWrapper(data))
                m_c->data.followHead(data, m_c->headData());
        }
        for (const auto& b : m_c->sheets.all())
            if (b && b->flag(BrowInfo::GridLoaded))
                if (QELGrid* g = grid(int(b->number(BrowInfo::QELBrowNr))))
                    g->Rebind();
    });
}

// Grids of "@" rows: disabled while another sheet's first change stands.
void QELBrowser::enableScriptSheets(bool on)
{
    for (int i = 0; i < m_c->sheets.slots(); ++i) {
        const auto b = m_c->sheets.at(i);
        if (!b || !b->flag(BrowInfo::GridLoaded) || !browser::isScriptRows(b->expr()))
            continue;
        if (!on && i == m_c->active - 1)
            continue;
        if (QELGrid* g = grid(int(b->number(BrowInfo::QELBrowNr))))
            g->setEnabled(on);
    }
}

// The first change of the rows since the last Init, Refresh or save.
void QELBrowser::rowsChanged()
{
    if (m_c->doc->InfoMode() || m_c->doc->isChanged)
        return;
    m_c->doc->isChanged = true;
    Q_EMIT DataChanged();
    m_c->doc->NotifyContainer(QStringLiteral("BrowserDataChanged"));
    enableScriptSheets(false);
}

QStringList QELBrowser::headLinks() const
{
    QStringList links;
    for (const auto& b : m_c->sheets.all()) {
        if (!b)
            continue;
        const QString master = b->text(BrowInfo::Master);
        const QString expr = b->expr();
        const QString through = !master.isEmpty() ? master : browser::isScriptRows(expr) ? QString() : expr;
        const QString head = through.section(QLatin1Char('.'), 0, 0).trimmed();
        if (!head.isEmpty() && !links.contains(head, Qt::CaseInsensitive))
            links << head;
    }
    return links;
}

// ---------------------------------------------------------------- save

bool QELBrowser::Update(bool ask, bool fastSave)
{
    Proc p(m_c->bug, QStringLiteral("QELBrowser.IQELDoc_Update"));
    return p.run(false, [&] { return m_c->rowsSave->update(ask, fastSave); });
}

// ---------------------------------------------------------------- new document, discarding

bool QELBrowser::AddNew()
{
    Proc p(m_c->bug, QStringLiteral("QELBrowser.IQELDoc_AddNew"));
    return p.run(false, [&] {
        const auto entries = m_c->data.entries();
        for (const auto& [key, data] : entries) {
            m_c->newByOld->copyRows(data->Data(), data, true);
            if (!m_c->newByOld->active() && isWrapper(data))
                data->ClearCaches();
        }
        // The loaded grids show the new document's rows (none, or the
        // copies) and wait on their add-new row, its first cell current; no
        // row is started until the user enters one.
        std::vector<const IQELDoc*> grids;
        for (const auto& b : m_c->sheets.all())
            if (b && b->flag(BrowInfo::GridLoaded))
                if (QELGrid* g = grid(int(b->number(BrowInfo::QELBrowNr)))) {
                    g->Rebind();
                    waitOnAddNewRow(*g);
                    grids.push_back(g);
                }
        for (IQELDoc* child : m_c->doc->LChilds.items())
            if (std::find(grids.begin(), grids.end(), child) == grids.end())
                child->AddNew();
        return true;
    });
}

void QELBrowser::waitOnAddNewRow(QELGrid& g)
{
    const int rows = g.model()->rowCount();
    if (rows == 0 || !g.model()->isAddNewRow(rows - 1))
        return;
    const auto first = g.FirstCell();
    g.setCurrentCell(rows - 1, first ? int(first->number(layout::CellInfo::Col)) : 0);
}

void QELBrowser::DiscardChanges()
{
    Proc p(m_c->bug, QStringLiteral("QELBrowser.DiscardChanges"));
    p.run([&] {
        for (auto& [k, g] : m_c->grids->all())
            g->CancelUpdate(false);
        if (m_c->splitDisplay())
            for (const auto& entry : m_c->data.entries())
                entry.second->ClearCaches();
    });
}

// ---------------------------------------------------------------- the scripts' requests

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

// ---------------------------------------------------------------- the rows' default-data script

QString QELBrowser::DefaultDataScript()
{
    return browser::DefaultData(m_c->bug, m_c->data, *m_c->doc).script();
}

}  // namespace qel
