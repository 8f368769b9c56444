#include "client/browser/rowssave.h"

#include "client/browser/browserrules.h"
#include "client/browser/qelbrowser.h"
#include "client/document/docobject.h"
#include "client/document/saveerror.h"
#include "client/grid/gridview.h"
#include "client/grid/qelgrid.h"
#include "client/grid/rowswrite.h"
#include "shared/msgbox.h"
#include "shared/uistrings.h"

#include <algorithm>

namespace qel::browser {

using layout::BrowInfo;
namespace cp = ds::cacheprop;

RowsSave::RowsSave(QELBrowser& browser, SheetData& data, NewByOld& newByOld)
    : m_browser(browser), m_data(data), m_newByOld(newByOld)
{
}

bool RowsSave::update(bool ask, bool fastSave)
{
    if (!ask) {
        m_lastError.clear();
        m_lastErrorNumber = 0;
    }
    for (int i = 0; i < m_browser.sheetSlots(); ++i)
        if (const auto b = m_browser.sheet(i))
            b->setSlot(BrowInfo::AlreadyUpdated, Variant(false));
    if (!ask)
        for (const auto& [key, data] : m_data.entries())
            if (key != QLatin1String("_") && isWrapper(data))
                data->needUpdate = true;
    for (int i = 0; i < m_browser.sheetCount(); ++i) {
        const auto b = m_browser.sheet(i);
        if (b && !b->flag(BrowInfo::AlreadyUpdated) && !saveSheet(*b, ask, fastSave))
            return false;
    }
    if (ask)
        return true;
    m_newByOld.clearRowsCopied();
    return saveMarked();
}

// One sheet: a loaded grid saves (or, asked, commits) its rows; rows copied by
// new by old into a sheet never shown are written from their wrapper.
bool RowsSave::saveSheet(BrowInfo& b, bool ask, bool fastSave)
{
    const QString expr = b.expr();
    if (b.flag(BrowInfo::GridLoaded)) {
        if (!saveShownSheet(b, ask, fastSave))
            return false;
        b.setSlot(BrowInfo::AlreadyUpdated, Variant(true));
        return true;
    }
    if (isScriptRows(expr) || ask || !m_newByOld.rowsCopied())
        return true;
    const SDObjectPtr d = m_browser.sheetData(expr + QLatin1Char('_'));
    if (d && isWrapper(d)) {
        if (!saveWrapper(d))
            return false;
        d->needUpdate = false;
    }
    return true;
}

bool RowsSave::saveShownSheet(BrowInfo& b, bool ask, bool fastSave)
{
    const QString expr = b.expr();
    QELGrid* g = m_browser.grid(int(b.number(BrowInfo::QELBrowNr)));
    if (!b.text(BrowInfo::Master).isEmpty()) {
        // A detail sheet's rows are written with its master's row.
        if (ask && g)
            return g->Update(ask, fastSave);
        if (const SDObjectPtr d = m_browser.sheetData(expr + QLatin1Char('_')))
            d->needUpdate = false;
        return true;
    }
    const QString prog = b.text(BrowInfo::ProgName);
    const QString key = !b.text(BrowInfo::Filter).isEmpty() && !prog.isEmpty() ? prog : expr;
    const SDObjectPtr d = m_browser.sheetData(key + QLatin1Char('_'));
    if (!ask && d && isWrapper(d)) {
        followHeadId(d);
        renumberRows(d->Data(), b.text(BrowInfo::Order));   // the order the grid shows
    }
    bool ok = !g || g->Update(ask, fastSave);
    // The grid told the user; another user's change is the document's too.
    if (!ok && !ask && d && saveerror::isConflict(d->Data()->lastErrorNumber()))
        noteError(*d->Data(), QString());
    if (ok && ask && g && d && isWrapper(d) && !b.flag(BrowInfo::Locked))
        ok = rowsHaveTheirLink(*g, d);
    // A disabled grid saves nothing: its rows are written below.
    if (ok && g && g->isEnabled() && d)
        d->needUpdate = false;
    return ok;
}

// The wrappers still marked (sheets without a grid, the scripts' rows) write their rows.
bool RowsSave::saveMarked()
{
    for (const auto& [key, data] : m_data.entries()) {
        if (!data->needUpdate)
            continue;
        const ds::CachePtr cache = data->Data();
        if (isWrapper(cache) && !sameName(cache->TypeName(), QStringLiteral("GDTax")) && cache->Source()) {
            if (!saveWrapper(data))
                return false;
        }
        data->needUpdate = false;
    }
    return true;
}

// Rows without a value in the sheet's first editable link column (an
// invoice row without its article): a new one with nothing else typed into
// it goes; any other refuses the save with a message naming the row and the
// column, whose cell becomes current.
bool RowsSave::rowsHaveTheirLink(QELGrid& g, const SDObjectPtr& d)
{
    const std::shared_ptr<layout::CellInfo> link = mainLinkCell(g.cells());
    const ds::CachePtr cache = d->Data();
    if (!link || !cache || !cache->isOpen() || (cache->isBOF() && cache->isEOF()))
        return true;
    std::vector<QString> typed;
    for (const auto& c : g.cells())
        if (c != link && c->editable() && !c->expr().contains(QLatin1Char('.')) && !c->expr().isEmpty())
            typed.push_back(c->expr());
    std::vector<Variant> untouched;
    int shown = 0;
    int refused = 0;   // the shown number of the first row to correct
    for (cache->MoveFirst(); !cache->isEOF() && refused == 0; cache->MoveNext()) {
        if (cache->GetProp(cp::Deleted).isTrue())
            continue;
        ++shown;
        if (!blankValue(cache->Field(link->expr())))
            continue;
        const bool blank = std::all_of(typed.begin(), typed.end(), [&](const QString& field) {
            return cache->fieldIndex(field) < 0 || blankValue(cache->Field(field));
        });
        if (blank && cache->GetProp(cp::NewRow).isTrue()) {
            untouched.push_back(cache->Bookmark());
            --shown;
        } else {
            refused = shown;
        }
    }
    for (const Variant& bookmark : untouched) {
        cache->setBookmark(bookmark);
        cache->Delete();
    }
    if (!untouched.empty())
        g.Rebind();
    if (refused == 0)
        return true;
    docMsgBox(UIStrings::GetUIString(textid::RowWithoutLink, {Variant(refused), Variant(link->caption())}),
              msgstyle::Exclamation);
    g.setCurrentCell(refused - 1, int(link->number(layout::CellInfo::Col)));
    g.GridCtrl()->setFocus(Qt::OtherFocusReason);
    return false;
}

// The rows of a head record saved since they were read (a new document) go
// under the head's ID as it is now, whether the wrapper or its grid writes them.
void RowsSave::followHeadId(const SDObjectPtr& data)
{
    const ds::CachePtr cache = data ? data->Data() : nullptr;
    const ds::CachePtr base = cache ? cache->Source() : nullptr;
    const RowsLink* link = m_data.linkOf(data);
    const SDObjectPtr head = m_browser.DocOB()->DataOB();
    if (base && head && link && link->master.isEmpty() && !base->Link().field.isEmpty()) {
        const int32_t headId = head->Data()->Field(QStringLiteral("@@ID")).toLongOr(0);
        if (headId != 0)
            base->Link().masterId = headId;
    }
}

// Writes a wrapper's rows through its base: numbers them by SortNo when the
// rows are ordered so, saves, and shows the saved rows again. A save counts
// as done only when the cache says it succeeded; a failure is told on the
// status line with a beep.
bool RowsSave::saveWrapper(const SDObjectPtr& data)
{
    const ds::CachePtr cache = data->Data();
    followHeadId(data);
    renumberRows(cache);
    const grid::RowsWritten written = grid::writeRows(cache);
    if (written.error || !written.ok) {
        noteError(*cache, written.error ? written.error->description() : QString());
        docStatusMessage(m_lastError);
        docBeep();
        return false;
    }
    reattach(cache);
    return true;
}

// Why a sheet's rows were not saved: the cache's error number and the text
// the user reads (the reason raised when the cache has none).
void RowsSave::noteError(const ds::QELObjCache& cache, const QString& reason)
{
    m_lastErrorNumber = cache.lastErrorNumber();
    m_lastError = saveerror::text(cache, saveerror::Of::Row, reason);
}

// The rows numbered 1, 2, ... in their current order when they are ordered
// by SortNo (the cache's order, else its base's, else the sheet's).
void RowsSave::renumberRows(const ds::CachePtr& cache, const QString& sheetOrder)
{
    try {
        if (!cache->GetProp(cp::HasSortNumber).isTrue())
            return;
        const ds::CachePtr base = cache->Source();
        const QString order = !cache->Order().isEmpty()            ? cache->Order()
                              : base && !base->Order().isEmpty() ? base->Order()
                                                                  : sheetOrder;
        if (!ordersBySortNo(order))
            return;
        // Rows marked deleted keep no number.
        int n = 0;
        for (cache->MoveFirst(); !cache->isEOF(); cache->MoveNext()) {
            if (cache->GetProp(cp::Deleted).isTrue())
                continue;
            cache->setField(QStringLiteral("SortNo"), Variant::fromInteger(int16_t(++n)));
            cache->Update();
        }
    } catch (const Error&) {
        reportIgnoredError();
    }
}

}  // namespace qel::browser
