// The rows browser's data: one data object per sheet over the head record's
// linked rows (a client record cache in front of the linked one, which keeps
// the edits until the document is saved), its load and refresh, the master
// and detail sheets of the split display; the save (rowssave.*), the scripts'
// requests (rowrequests.*) and the default-data script (defaultdata.*) are
// their collaborators' and answered here by one-line forwards.
#include "client/browser/qelbrowser.h"

#include "client/browser/browserrules.h"
#include "client/browser/defaultdata.h"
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

SDObjectPtr QELBrowser::headData() const
{
    return m_doc->DataOB();
}

SDObjectPtr QELBrowser::sheetData(const QString& key) const
{
    return m_sheetData.find(key);
}

bool QELBrowser::CheckData(const QString& name) const
{
    return sheetData(name + QLatin1Char('_')) != nullptr;
}


// The rows of a sheet made by the split display or the designer: a wrapper
// over the head record's linked table (free for "@" rows).
void QELBrowser::prepareSheetData(const QString& expr)
{
    if (expr.isEmpty() || CheckData(expr))
        return;
    const SDObjectPtr head = headData();
    if (!head && !browser::isScriptRows(expr))
        return;
    ds::CachePtr base;
    if (!browser::isScriptRows(expr)) {
        base = head->LinkOB(expr);
        if (!base)
            return;
    }
    const ds::CachePtr cache = newWrapper(base);
    const SDObjectPtr data = dataOver(cache, head ? head->serverID() : 0);
    data->needUpdate = true;
    m_sheetData.add(expr + QLatin1Char('_'), data, base ? std::optional<browser::RowsLink>(browser::RowsLink{{}, expr, {}, {}}) : std::nullopt);
    browser::publishRows(*m_doc, expr, cache);
}

// ---------------------------------------------------------------- load

bool QELBrowser::Init(const SDObjectPtr& data, const Variant& bookmark)
{
    Proc p(m_bug, QStringLiteral("QELBrowser.IQELDoc_Init"));
    return p.run(false, [&] {
        m_doc->setDataOB(data);
        m_doc->DataBKM = bookmark;
        m_doc->isChanged = false;
        // The window's scripts reach the rows through "Doc".
        m_rowRequests.attach(*m_doc);
        enableScriptSheets(true);
        m_sheetData.clear();
        for (int i = 0; i < m_sheetCount; ++i)
            BIDataLoad(i);
        // Grids loaded before show the new data objects.
        for (const auto& b : m_sheets) {
            if (!b || !b->flag(BrowInfo::GridLoaded))
                continue;
            QELGrid* g = grid(int(b->number(BrowInfo::QELBrowNr)));
            const SDObjectPtr d = sheetData(keyName(*b) + QLatin1Char('_'));
            if (g && d && g->DocOB()->DataOB() != d)
                g->Init(d, d->Bookmark());
        }
        return true;
    });
}

QString QELBrowser::keyName(const BrowInfo& b)
{
    const QString prog = b.text(BrowInfo::ProgName);
    return prog.isEmpty() ? b.expr() : prog;
}

bool QELBrowser::BIDataLoad(int position)
{
    Proc p(m_bug, QStringLiteral("QELBrowser.BIDataLoad"));
    p.setErrorAction(action::Quiet);
    return p.run(false, [&] {
        const auto b = sheet(position);
        const SDObjectPtr head = headData();
        if (!b || !head)
            return false;
        if (!m_doc->DataBKM.isEmpty() && !m_doc->DataBKM.isNull() && !m_doc->DataBKM.isMissing())
            head->setBookmark(m_doc->DataBKM);
        if (m_doc->isReport()) {
            b->setSlot(BrowInfo::MaxLinkedRecords, Variant(int(browser::DefaultMaxLinkedRecords)));
            Proc option(m_bug, QStringLiteral("QELBrowser.MaxRowsToShow"));
            option.setErrorAction(action::Quiet);
            option.run([&] {
                const QString v = m_doc->ReadUserOption(QStringLiteral("Reports"), QStringLiteral("MaxRowsToShow"));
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
            m_hasDeepLinks = true;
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
                m_sheetData.add(key + QLatin1Char('_'), data, link);
                browser::publishRows(*m_doc, key, cache);
            } else if (locked) {
                m_sheetData.add(QStringLiteral("_"), source);
            } else {
                m_sheetData.add(QStringLiteral("_"), dataOver(newWrapper(source->Data()), head->serverID()));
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
        Proc p(m_bug, QStringLiteral("QELBrowser.GetLinkedTable"));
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
    Proc p(m_bug, QStringLiteral("QELBrowser.IQELDoc_Refresh"));
    p.setErrorAction(action::GoOn);
    p.run([&] {
        if (splitDisplay())
            for (const auto& entry : m_sheetData.entries())
                p.step([&] { entry.second->ClearCaches(); });
        m_doc->isChanged = false;
        bool show = false;
        if (param.isObject())
            p.step([&] {
                if (const auto bag = std::dynamic_pointer_cast<ds::IQELParamsImpl>(param.toObject()))
                    show = bag->Item(QStringLiteral("ShowDocForm")).isTrue();
            });
        // Rows the head record read again (another user may have changed
        // them): the wrappers show them, and so do their grids.
        std::set<const SDObject*> moved;
        for (const auto& [key, d] : m_sheetData.entries())
            p.step([&] {
                if (key == QLatin1String("_") || !isWrapper(d))
                    return;
                const ds::CachePtr rows = m_sheetData.headRows(d, headData());
                if (!rows || rows == d->Data()->Source())
                    return;
                m_sheetData.followHead(d, headData());
                moved.insert(d.get());
            });
        for (const auto& b : m_sheets) {
            if (!b)
                continue;
            const bool loaded = b->flag(BrowInfo::GridLoaded);
            QELGrid* g = grid(int(b->number(BrowInfo::QELBrowNr)));
            if (loaded && g && !show)
                p.step([&] {
                    const SDObjectPtr d = sheetData(keyName(*b) + QLatin1Char('_'));
                    if (d && moved.count(d.get()))
                        g->Refresh(d, Variant::null(), Variant::missing());
                });
            if (loaded && show && g)
                p.step([&] {
                    const SDObjectPtr d = sheetData(keyName(*b) + QLatin1Char('_'));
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
    Proc p(m_bug, QStringLiteral("QELBrowser.RefreshData"));
    p.run([&] {
        for (const auto& b : m_sheets) {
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
    Proc p(m_bug, QStringLiteral("QELBrowser.Rebind"));
    p.run([&] {
        for (const auto& [key, data] : m_sheetData.entries()) {
            if (key != QLatin1String("_") && isWrapper(data))
                m_sheetData.followHead(data, headData());
        }
        for (const auto& b : m_sheets)
            if (b && b->flag(BrowInfo::GridLoaded))
                if (QELGrid* g = grid(int(b->number(BrowInfo::QELBrowNr))))
                    g->Rebind();
    });
}

bool QELBrowser::splitDisplay() const
{
    return m_dispMode == dispmode::Stacked || m_dispMode == dispmode::SideBySide;
}

// Grids of "@" rows: disabled while another sheet's first change stands.
void QELBrowser::enableScriptSheets(bool on)
{
    for (int i = 0; i < int(m_sheets.size()); ++i) {
        const auto& b = m_sheets[std::size_t(i)];
        if (!b || !b->flag(BrowInfo::GridLoaded) || !browser::isScriptRows(b->expr()))
            continue;
        if (!on && i == m_active - 1)
            continue;
        if (QELGrid* g = grid(int(b->number(BrowInfo::QELBrowNr))))
            g->setEnabled(on);
    }
}

// The first change of the rows since the last Init, Refresh or save.
void QELBrowser::rowsChanged()
{
    if (m_doc->InfoMode() || m_doc->isChanged)
        return;
    m_doc->isChanged = true;
    Q_EMIT DataChanged();
    m_doc->NotifyContainer(QStringLiteral("BrowserDataChanged"));
    enableScriptSheets(false);
}

QStringList QELBrowser::headLinks() const
{
    QStringList links;
    for (const auto& b : m_sheets) {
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

// ---------------------------------------------------------------- master and detail

void QELBrowser::gridRowChange(int number, const Variant& bookmark, int addNewRow)
{
    Proc p(m_bug, QStringLiteral("QELBrowser.QELBrow_RowChange"), Proc::LocalTop);
    p.run([&] { m_masterDetail.follow(number, bookmark, addNewRow); });
}

// ---------------------------------------------------------------- save

bool QELBrowser::Update(bool ask, bool fastSave)
{
    Proc p(m_bug, QStringLiteral("QELBrowser.IQELDoc_Update"));
    return p.run(false, [&] { return m_rowsSave.update(ask, fastSave); });
}

// ---------------------------------------------------------------- new document, discarding

bool QELBrowser::AddNew()
{
    Proc p(m_bug, QStringLiteral("QELBrowser.IQELDoc_AddNew"));
    return p.run(false, [&] {
        const auto entries = m_sheetData.entries();
        for (const auto& [key, data] : entries) {
            m_newByOld.copyRows(data->Data(), data, true);
            if (!m_newByOld.active() && isWrapper(data))
                data->ClearCaches();
        }
        // The loaded grids show the new document's rows (none, or the
        // copies) and wait on their add-new row, its first cell current; no
        // row is started until the user enters one.
        std::vector<const IQELDoc*> grids;
        for (const auto& b : m_sheets)
            if (b && b->flag(BrowInfo::GridLoaded))
                if (QELGrid* g = grid(int(b->number(BrowInfo::QELBrowNr)))) {
                    g->Rebind();
                    waitOnAddNewRow(*g);
                    grids.push_back(g);
                }
        for (IQELDoc* child : m_doc->LChilds.items())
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
    Proc p(m_bug, QStringLiteral("QELBrowser.DiscardChanges"));
    p.run([&] {
        for (auto& [k, g] : m_grids)
            g->CancelUpdate(false);
        if (splitDisplay())
            for (const auto& entry : m_sheetData.entries())
                entry.second->ClearCaches();
    });
}

// ---------------------------------------------------------------- the scripts' requests

ds::CachePtr QELBrowser::GetObject(const QString& name, int mode)
{
    return m_rowRequests.object(name, mode);
}

ds::CachePtr QELBrowser::DoGetCache(const QString& dataName, const QString& link)
{
    return m_rowRequests.cache(dataName, link);
}

bool QELBrowser::DoCheckCache(const QString& dataName, const QString& link)
{
    return m_rowRequests.hasCache(dataName, link);
}

void QELBrowser::DoReleaseCache(const QString& dataName, const QString& link)
{
    m_rowRequests.releaseCache(dataName, link);
}

// ---------------------------------------------------------------- the rows' default-data script

QString QELBrowser::DefaultDataScript()
{
    return browser::DefaultData(m_bug, m_sheetData, *m_doc).script();
}

}  // namespace qel
