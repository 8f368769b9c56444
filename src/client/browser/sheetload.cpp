/*
 * Builds the sheets' data objects from the head record's linked tables and keeps them and the
 * loaded grids in step with that record. init sets the head record, runs load for the sheet
 * positions and hands the new objects to grids that already exist. The objects lie in m_data under
 * the key name plus an underscore, so sheets with the same key share one. Unlocked sheets work
 * through a wrapper, which refresh can attach to other rows; locked sheets use the rows directly.
 * The document object's isChanged marks the first edit: rowsChanged sets it, init and refresh
 * clear it.
 */
#include "client/browser/sheetload.h"

#include "client/browser/browserrules.h"
#include "client/browser/qelbrowser.h"
#include "client/browser/sheetarray.h"
#include "client/browser/sheetdata.h"
#include "client/document/docobject.h"
#include "client/grid/gridview.h"
#include "client/grid/qelgrid.h"
#include "components/dataserver/server/connection.h"
#include "components/dataserver/server/params.h"
#include "shared/optiondefaults.h"

#include <algorithm>
#include <set>

namespace qel::browser {

using layout::BrowInfo;
namespace cp = ds::cacheprop;

namespace {

// The linked rows of a sheet: the link of the source, or its clone under the key name with the sheet's filter.
ds::CachePtr linkedRows(const SDObjectPtr& source, const BrowInfo& b, const QString& keyName)
{
    // The filter is set only on the clone made under the key name. Set on the plain link, it would
    // also hide rows from other sheets that use the same table.
    const QString filter = b.text(BrowInfo::Filter);
    ds::CachePtr rows = filter.isEmpty() ? source->LinkOB(b.expr()) : source->LinkOB(b.expr(), nullptr, keyName);
    if (!rows)
        qel::raise(91);
    if (!filter.isEmpty())
        rows->setFilter(filter);
    return rows;
}

}  // namespace

SheetLoad::SheetLoad(QELBrowser& browser, QELBug& bug, SheetArray& sheets, SheetData& data,
                     std::unique_ptr<Browser> side)
    : m_b(browser), m_bug(bug), m_sheets(sheets), m_data(data), m_side(std::move(side))
{
}

SheetLoad::~SheetLoad() = default;

// ---------------------------------------------------------------- load

bool SheetLoad::init(const SDObjectPtr& data, const Variant& bookmark)
{
    Proc p(m_bug, QStringLiteral("QELBrowser.IQELDoc_Init"));
    return p.run(false, [&] {
        // The head record and bookmark must be in the document object before the loop below,
        // because load reads both from there and returns false without a head record.
        m_b.DocOB()->setDataOB(data);
        m_b.DocOB()->DataBKM = bookmark;
        m_b.DocOB()->isChanged = false;
        // The window's scripts reach the rows through "Doc".
        m_side->attachRowRequests(*m_b.DocOB());
        // isChanged has just been cleared, so the script sheets that rowsChanged disabled are
        // opened again.
        enableScriptSheets(true);
        // load keeps an object it finds under its key, so without this the sheets would go on
        // showing the previous head record's rows.
        m_data.clear();
        for (int i = 0; i < m_sheets.count(); ++i)
            load(i);
        // Grids loaded before show the new data objects.
        for (const auto& b : m_sheets.all()) {
            if (!b || !b->flag(BrowInfo::GridLoaded))
                continue;
            QELGrid* g = m_side->grid(int(b->number(BrowInfo::QELBrowNr)));
            const SDObjectPtr d = m_data.find(keyNameOf(*b) + QLatin1Char('_'));
            // A grid that already holds this object is left alone, which spares it a second Init.
            if (g && d && g->DocOB()->DataOB() != d)
                g->Init(d, d->Bookmark());
        }
        return true;
    });
}

bool SheetLoad::load(int position)
{
    Proc p(m_bug, QStringLiteral("QELBrowser.BIDataLoad"));
    p.setErrorAction(action::Quiet);
    return p.run(false, [&] {
        const auto b = m_sheets.at(position);
        const SDObjectPtr head = m_b.DocOB()->DataOB();
        if (!b || !head)
            return false;
        // The head record is moved to the bookmark before the links are taken, so that they start
        // from the intended record. An empty, null or missing bookmark leaves it where it is.
        if (!m_b.DocOB()->DataBKM.isEmpty() && !m_b.DocOB()->DataBKM.isNull() && !m_b.DocOB()->DataBKM.isMissing())
            head->setBookmark(m_b.DocOB()->DataBKM);
        if (m_b.DocOB()->isReport()) {
            // The default goes in first and stays if the option cannot be read or is no whole
            // number: " 250 " is trimmed and gives 250, while an empty text changes nothing. A
            // value of 0 or less makes lockedRows skip the limit.
            b->setSlot(BrowInfo::MaxLinkedRecords, Variant(int(DefaultMaxLinkedRecords)));
            Proc option(m_bug, QStringLiteral("QELBrowser.MaxRowsToShow"));
            option.setErrorAction(action::Quiet);
            option.run([&] {
                // The user's own value over the database's, else the option's default.
                const DataGlobalsPtr session = m_b.DocOB()->GData();
                const auto connection = session ? session->QELConnect() : nullptr;
                if (!connection)
                    return;
                const QString v =
                    options::read(*connection, session->UserID(), QStringLiteral("Reports"), QStringLiteral("MaxRowsToShow"))
                        .toText()
                        .trimmed();
                bool ok = false;
                const int n = v.toInt(&ok);
                if (ok)
                    b->setSlot(BrowInfo::MaxLinkedRecords, Variant(n));
            });
        }
        const QString expr = b->expr();
        const QString master = b->text(BrowInfo::Master);
        const QString filter = b->text(BrowInfo::Filter);
        const QString key = sheetKeyName(expr, filter, position);
        // ProgName carries the key only for a filtered sheet, whose rows are a clone under that
        // name; without a filter it is emptied.
        if (!expr.isEmpty())
            b->setSlot(BrowInfo::ProgName, Variant(filter.isEmpty() ? QString() : key));
        if (isDeepLink(key, master))
            m_side->noteDeepLinks();
        // The first sheet with a given key makes the object, and later ones reuse it. They still
        // go on to the order step below.
        if (!m_data.find(key + QLatin1Char('_'))) {
            SDObjectPtr source = head;
            // With a master the expression is resolved from the master's rows: Master Orders and
            // Expr Lines lead from the head record to Orders and from there to Lines. Without one
            // it starts at the head record itself.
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
                // For a dotted key such as Orders.Lines the switch is off while the rows are
                // linked and their data object is made. It is turned on again below, so the two
                // calls belong together.
                if (deep)
                    sourceCache->SetProp(cp::FollowUpSwitch, Variant(false));
                SDObjectPtr data;
                ds::CachePtr cache;
                if (isScriptRows(expr)) {
                    // Script rows have no table behind them, so their wrapper starts without a
                    // source. Their order is emptied as well, which makes the order step at the
                    // end return early.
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
                // The origin of the rows is kept for unlocked, linked sheets only. An unfiltered
                // sheet gets an empty key name here, matching the plain link that linkedRows
                // takes.
                std::optional<RowsLink> link;
                if (!locked && !isScriptRows(expr))
                    link = RowsLink{master, expr, filter.isEmpty() ? QString() : key, filter};
                m_data.add(key + QLatin1Char('_'), data, link);
                publishRows(*m_b.DocOB(), key, cache);
            } else if (locked) {
                // An empty key means the sheet shows the source itself: directly when locked,
                // through a wrapper otherwise. Both are filed under a plain _, the entry that
                // refresh and rebind pass over.
                m_data.add(QStringLiteral("_"), source);
            } else {
                m_data.add(QStringLiteral("_"), dataOver(newWrapper(source->Data()), head->serverID()));
            }
        }
        const SDObjectPtr data = m_data.find(key + QLatin1Char('_'));
        // Read only now, because the script branch above may have emptied it.
        const QString order = b->text(BrowInfo::Order);
        if (expr.isEmpty() || order.isEmpty() || !data)
            return true;
        // Rows already in the wanted order are not ordered again, which matters when several
        // sheets share the object.
        if (!sameName(data->Data()->Order(), order))
            data->Data()->setOrder(order);
        return true;
    });
}

// The rows of a locked sheet: the linked table itself, a filtered clone, or
// for a report form at most MaxLinkedRecords rows from the server.
ds::CachePtr SheetLoad::lockedRows(const BrowInfo& b, const SDObjectPtr& source, const QString& key)
{
    const int32_t most = b.number(BrowInfo::MaxLinkedRecords);
    // The limit applies only to an unfiltered sheet with a positive maximum. A filtered one goes
    // straight to linkedRows.
    if (b.text(BrowInfo::Filter).isEmpty() && most > 0) {
        Proc p(m_bug, QStringLiteral("QELBrowser.GetLinkedTable"));
        p.setErrorAction(action::Quiet);
        const ds::CachePtr limited = p.run(ds::CachePtr(), [&] {
            const ds::ParamsPtr bag = ds::IQELParamsImpl::create();
            bag->setItem(QStringLiteral("fieldName"), Variant(b.expr()));
            bag->setItem(QStringLiteral("MaxLinkedRecords"), Variant(int(most)));
            // The answer comes back in the parameter bag under LinkedTable. If the entry is no
            // object or no row cache, the result is null and the full link below is used, without
            // the limit.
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

void SheetLoad::refresh(const SDObjectPtr& data, const Variant& param)
{
    Proc p(m_bug, QStringLiteral("QELBrowser.IQELDoc_Refresh"));
    p.setErrorAction(action::GoOn);
    p.run([&] {
        if (m_side->splitDisplay())
            for (const auto& entry : m_data.entries())
                p.step([&] { entry.second->ClearCaches(); });
        m_b.DocOB()->isChanged = false;
        // ShowDocForm decides how much is redrawn: without it only grids whose wrapper got other
        // rows, with it every loaded grid that has a data object.
        bool show = false;
        if (param.isObject())
            p.step([&] {
                if (const auto bag = std::dynamic_pointer_cast<ds::IQELParamsImpl>(param.toObject()))
                    show = bag->Item(QStringLiteral("ShowDocForm")).isTrue();
            });
        // Rows the head record read again (another user may have changed
        // them): the wrappers show them, and so do their grids.
        std::set<const SDObject*> moved;
        for (const auto& [key, d] : m_data.entries())
            p.step([&] {
                if (key == QLatin1String("_") || !isWrapper(d))
                    return;
                const ds::CachePtr rows = m_data.headRows(d, m_b.DocOB()->DataOB());
                // If the head record still gives the same cache the wrapper stands on, nothing was
                // read again. The wrapper then stays out of moved, and its grid is not refreshed
                // on that account.
                if (!rows || rows == d->Data()->Source())
                    return;
                m_data.followHead(d, m_b.DocOB()->DataOB());
                moved.insert(d.get());
            });
        for (const auto& b : m_sheets.all()) {
            if (!b)
                continue;
            const bool loaded = b->flag(BrowInfo::GridLoaded);
            QELGrid* g = m_side->grid(int(b->number(BrowInfo::QELBrowNr)));
            if (loaded && g && !show)
                p.step([&] {
                    // Sheets that share a key find the same object here, so one moved wrapper
                    // refreshes the grids of them all.
                    const SDObjectPtr d = m_data.find(keyNameOf(*b) + QLatin1Char('_'));
                    if (d && moved.count(d.get()))
                        g->Refresh(d, Variant::null(), Variant::missing());
                });
            if (loaded && show && g)
                p.step([&] {
                    const SDObjectPtr d = m_data.find(keyNameOf(*b) + QLatin1Char('_'));
                    if (!d)
                        return;
                    d->Data()->Refresh(false, false);
                    // Only a wrapper can be put on other rows. It is attached before the grid's
                    // Refresh, so that the grid draws the new rows; a null data argument leaves
                    // the wrapper on its present source.
                    if (isWrapper(d) && data)
                        if (const ds::CachePtr rows = data->LinkOB(b->expr()))
                            d->Data()->Attach(rows);
                    g->Refresh(d, Variant::null(), param);
                });
            // The cleared isChanged ends the lock that rowsChanged put on script sheets, so their
            // grids are enabled whatever ShowDocForm says.
            if (loaded && g && isScriptRows(b->expr()))
                g->setEnabled(true);
        }
    });
}

void SheetLoad::refreshData(const QString& what)
{
    Proc p(m_bug, QStringLiteral("QELBrowser.RefreshData"));
    p.run([&] {
        for (const auto& b : m_sheets.all()) {
            if (!b || !b->flag(BrowInfo::GridLoaded))
                continue;
            QELGrid* g = m_side->grid(int(b->number(BrowInfo::QELBrowNr)));
            // Matches the start of the link name without regard to case: "ord" refreshes Orders
            // and OrderLines, and an empty text refreshes all loaded grids.
            if (g && (what.isEmpty() || g->LinkName.left(what.size()).compare(what, Qt::CaseInsensitive) == 0))
                g->Refresh(nullptr, Variant::null(), Variant::missing());
        }
    });
}

void SheetLoad::rebind()
{
    Proc p(m_bug, QStringLiteral("QELBrowser.Rebind"));
    p.run([&] {
        // The wrappers follow the head record before the grids rebind; the other way round the
        // grids would read the old rows.
        for (const auto& [key, data] : m_data.entries()) {
            if (key != QLatin1String("_") && isWrapper(data))
                m_data.followHead(data, m_b.DocOB()->DataOB());
        }
        for (const auto& b : m_sheets.all())
            if (b && b->flag(BrowInfo::GridLoaded))
                if (QELGrid* g = m_side->grid(int(b->number(BrowInfo::QELBrowNr))))
                    g->Rebind();
    });
}

// Grids of "@" rows: disabled while another sheet's first change stands.
void SheetLoad::enableScriptSheets(bool on)
{
    for (int i = 0; i < m_sheets.slots(); ++i) {
        const auto b = m_sheets.at(i);
        if (!b || !b->flag(BrowInfo::GridLoaded) || !isScriptRows(b->expr()))
            continue;
        // The active sheet is where the change is being made, so it stays usable. active is
        // 1-based and i starts at 0: with sheet 2 active, i = 1 is passed over. Enabling makes no
        // such exception.
        if (!on && i == m_side->active() - 1)
            continue;
        if (QELGrid* g = m_side->grid(int(b->number(BrowInfo::QELBrowNr))))
            g->setEnabled(on);
    }
}

// The first change of the rows since the last Init, Refresh or save.
void SheetLoad::rowsChanged()
{
    if (m_b.DocOB()->InfoMode() || m_b.DocOB()->isChanged)
        return;
    // Set before the signal and the notice go out, so that a handler which changes rows again
    // returns at the test above and does not announce the change twice.
    m_b.DocOB()->isChanged = true;
    Q_EMIT m_b.DataChanged();
    m_b.DocOB()->NotifyContainer(QStringLiteral("BrowserDataChanged"));
    enableScriptSheets(false);
}

QStringList SheetLoad::headLinks() const
{
    QStringList links;
    for (const auto& b : m_sheets.all()) {
        if (!b)
            continue;
        const QString master = b->text(BrowInfo::Master);
        const QString expr = b->expr();
        // The master wins over the expression, and script rows without a master add nothing. Only
        // the part before the first dot counts: Orders.Lines gives Orders, and a later "orders" is
        // dropped as a duplicate.
        const QString through = !master.isEmpty() ? master : isScriptRows(expr) ? QString() : expr;
        const QString head = through.section(QLatin1Char('.'), 0, 0).trimmed();
        if (!head.isEmpty() && !links.contains(head, Qt::CaseInsensitive))
            links << head;
    }
    return links;
}


// ---------------------------------------------------------------- new document, discarding

bool SheetLoad::addNew()
{
    Proc p(m_bug, QStringLiteral("QELBrowser.IQELDoc_AddNew"));
    return p.run(false, [&] {
        // A copy of the entries, so the loop holds even if m_data changes while the rows are
        // copied.
        const auto entries = m_data.entries();
        for (const auto& [key, data] : entries) {
            m_side->copyRowsByOld(data);
            // Clearing comes after copyRowsByOld and is left out for a document made from an old
            // one, since it would throw away the rows just copied.
            if (!m_b.IsItAddNewByOld() && isWrapper(data))
                data->ClearCaches();
        }
        // The loaded grids show the new document's rows (none, or the
        // copies) and wait on their add-new row, its first cell current; no
        // row is started until the user enters one.
        std::vector<const IQELDoc*> grids;
        for (const auto& b : m_sheets.all())
            if (b && b->flag(BrowInfo::GridLoaded))
                if (QELGrid* g = m_side->grid(int(b->number(BrowInfo::QELBrowNr)))) {
                    // Rebind first, because the add-new row is found from the row count, which has
                    // to be that of the new document.
                    g->Rebind();
                    waitOnAddNewRow(*g);
                    grids.push_back(g);
                }
        for (IQELDoc* child : m_b.DocOB()->LChilds.items())
            if (std::find(grids.begin(), grids.end(), child) == grids.end())
                child->AddNew();
        return true;
    });
}

void SheetLoad::waitOnAddNewRow(QELGrid& g)
{
    // The add-new row, if there is one, is the last: three copied rows and the add-new row make a
    // count of 4, and row 3 becomes current. Without such a row the current cell stays put, and
    // without a first cell column 0 is used.
    const int rows = g.model()->rowCount();
    if (rows == 0 || !g.model()->isAddNewRow(rows - 1))
        return;
    const auto first = g.FirstCell();
    g.setCurrentCell(rows - 1, first ? int(first->number(layout::CellInfo::Col)) : 0);
}

void SheetLoad::discard()
{
    Proc p(m_bug, QStringLiteral("QELBrowser.DiscardChanges"));
    p.run([&] {
        // Open edits in the grids are cancelled before the caches are cleared, so that no grid
        // still holds a half-entered row over rows that are gone.
        for (auto& [k, g] : m_side->grids())
            g->CancelUpdate(false);
        if (m_side->splitDisplay())
            for (const auto& entry : m_data.entries())
                entry.second->ClearCaches();
    });
}


}  // namespace qel::browser
