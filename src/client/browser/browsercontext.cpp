#include "client/browser/browsercontext.h"

#include "client/browser/masterdetail.h"
#include "client/browser/newbyold.h"
#include "client/browser/qelbrowser.h"
#include "client/browser/rowrequests.h"
#include "client/browser/rowssave.h"
#include "client/browser/sheetdesign.h"
#include "client/browser/sheetgrids.h"
#include "client/browser/sheetload.h"
#include "client/browser/tabsfocus.h"
#include "client/data/datamap.h"

namespace qel::browser {

using layout::BrowInfo;

BrowserContext::BrowserContext(QELBrowser& browser) : face(browser), doc(QELDocObject::create())
{
    bug.Register(QStringLiteral("QELBrowser"));
    grids = std::make_unique<SheetGrids>(*this);
    load = std::make_unique<SheetLoad>(*this);
    design = std::make_unique<SheetDesign>(*this);
    tabsFocus = std::make_unique<TabsFocus>(*this);
    rowRequests = std::make_unique<RowRequests>(face, bug, data);
    masterDetail = std::make_unique<MasterDetail>(face, data);
    newByOld = std::make_unique<NewByOld>(face, bug, data, *masterDetail);
    rowsSave = std::make_unique<RowsSave>(face, data, *newByOld);
}

BrowserContext::~BrowserContext() = default;

QELGrid* BrowserContext::grid(int number) const
{
    return grids->find(number);
}

QELGrid* BrowserContext::activeGrid() const
{
    const auto b = activeInfo();
    return b ? grid(int(b->number(BrowInfo::QELBrowNr))) : nullptr;
}

QString BrowserContext::keyName(const BrowInfo& b)
{
    const QString prog = b.text(BrowInfo::ProgName);
    return prog.isEmpty() ? b.expr() : prog;
}

void BrowserContext::markLayoutChanged() const
{
    const DocObjectPtr owner = doc->ScriptOB();
    (owner ? *owner : *doc).isLayoutChanged = true;
}

QString BrowserContext::translated(const QString& text, int from, int to) const
{
    const SDObjectPtr head = master ? master : headData();
    const Variant v = QELDataMap::instance().Translate(text, from, to, head ? head->serverID() : 1);
    return v.isNull() || v.isEmpty() ? text : v.toText();
}

void BrowserContext::prepareSheetData(const QString& expr)
{
    if (expr.isEmpty() || data.find(expr + QLatin1Char('_')))
        return;
    const SDObjectPtr head = headData();
    if (!head && !isScriptRows(expr))
        return;
    ds::CachePtr base;
    if (!isScriptRows(expr)) {
        base = head->LinkOB(expr);
        if (!base)
            return;
    }
    const ds::CachePtr cache = newWrapper(base);
    const SDObjectPtr rows = dataOver(cache, head ? head->serverID() : 0);
    rows->needUpdate = true;
    data.add(expr + QLatin1Char('_'), rows, base ? std::optional<RowsLink>(RowsLink{{}, expr, {}, {}}) : std::nullopt);
    publishRows(*doc, expr, cache);
}

}  // namespace qel::browser
