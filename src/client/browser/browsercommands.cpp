#include "client/browser/browsercommands.h"

#include "client/browser/browserrules.h"
#include "client/browser/qelbrowser.h"
#include "client/document/docobject.h"
#include "client/document/prophandler.h"
#include "client/grid/gridview.h"
#include "client/grid/qelgrid.h"
#include "components/dataserver/server/params.h"
#include "components/layout/cellinfo.h"
#include "components/layout/linkinfo.h"

#include <QtWidgets/QTabBar>

namespace qel::browser {

using layout::BrowInfo;

namespace {

bool missingOrEmpty(const Variant& v)
{
    return v.isMissing() || (v.kind() == Variant::Kind::String && v.toText().isEmpty());
}

// The column of a grid whose cell is the given one (-1: the current one).
int columnOf(QELGrid& g, const Variant& cell)
{
    if (!cell.isObject())
        return -1;
    const ObjectPtr ob = cell.toObject();
    const auto& cells = g.cells();
    for (std::size_t i = 0; i < cells.size(); ++i)
        if (cells[i] == ob)
            return int(i);
    return -1;
}

}  // namespace

const Commands::Entry Commands::table[] = {
    {"setRequiredFieldsExist", &Commands::setRequiredFieldsExist},
    {"clearRequiredFieldsExist", &Commands::clearRequiredFieldsExist},
    {"cmdOnAddNew", &Commands::onAddNew},
    {"getSelRowCount", &Commands::selRowCount},
    {"clearCacheAddNew", &Commands::clearCacheAddNew},
    {"Show", &Commands::show},
    {"SetFilterIcon", &Commands::setFilterIcon},
    {"AddFirst", &Commands::addFirst},
    {"getActiveCell", &Commands::activeCell},
    {"cmdSetStateFinished", &Commands::stateFinished},
    {"cmdSetStateEmpty", &Commands::stateEmpty},
    {"setCurrencyMode", &Commands::currencyMode},
    {"getFilterBySel", &Commands::filterBySel},
    {"getRowFilter", &Commands::rowFilter},
    {"setRowFilter", &Commands::setRowFilterCmd},
    {"setExRowFilter", &Commands::setExRowFilter},
    {"clearRowFilter", &Commands::clearRowFilter},
    {"clearLastFilterBySel", &Commands::clearLastFilterBySel},
    {"clearFilterBySel", &Commands::clearFilterBySel},
    {"setValueTexts", &Commands::setValueTexts},
    {"cmdRefreshLayout", &Commands::refreshLayout},
    {"getActiveObject", &Commands::activeObject},
    {"getActiveContext", &Commands::activeContext},
    {"setBookmark", &Commands::setBookmark},
    {"setRowBookmark", &Commands::setRowBookmark},
    {"getRowBookmark", &Commands::rowBookmark},
    {"SelectAllRecords", &Commands::selectAllRecords},
    {"listSelectRecords", &Commands::listSelectRecords},
    {"cmdCloseGrids", &Commands::closeGrids},
    {"cmdReOpenGrids", &Commands::reopenGridsCmd},
    {"cmdAfterNewByOld", &Commands::afterNewByOld},
    {"cmdBeforeNewByOld", &Commands::beforeNewByOld},
    {"cmdNewAmountByOld", &Commands::newAmountByOld},
    {"cmdNewAmountByQuantity", &Commands::newAmountByQuantity},
    {"cmdNewCreditByOld", &Commands::newCreditByOld},
    {"onDataEdit", &Commands::onDataEdit},
    {"ClearData", &Commands::clearData},
    {"setLanguage", &Commands::setLanguage},
    {"cmdAttachPropH", &Commands::attachPropHandler},
};

bool Commands::run(QELBrowser& b, const QString& command, Variant& param)
{
    for (const Entry& e : table)
        if (command.compare(QLatin1String(e.name), Qt::CaseInsensitive) == 0)
            return e.run(b, param);
    return false;
}

// ---------------------------------------------------------------- what the handlers share

// The grid of a sheet position (missing or "": the active sheet).
QELGrid* Commands::gridAt(QELBrowser& b, const Variant& position)
{
    const auto s = missingOrEmpty(position) ? b.activeInfo() : b.sheet(int(position.toLongOr(-1)));
    return s ? b.grid(int(s->number(BrowInfo::QELBrowNr))) : nullptr;
}

QELGrid* Commands::activeGridIfAny(QELBrowser& b)
{
    return b.m_active > 0 ? b.activeGrid() : nullptr;
}

// Every loaded grid gets the command with the parameter.
void Commands::toEveryGrid(QELBrowser& b, const QString& name, Variant& param)
{
    for (auto& [k, g] : b.m_grids)
        g->Execute(name, param);
}

void Commands::toEveryGrid(QELBrowser& b, const QString& name)
{
    Variant none = Variant::missing();
    toEveryGrid(b, name, none);
}

void Commands::toLoadedSheets(QELBrowser& b, const QString& name, Variant& param)
{
    for (const auto& s : b.m_sheets)
        if (s && s->flag(BrowInfo::GridLoaded))
            if (QELGrid* g = b.grid(int(s->number(BrowInfo::QELBrowNr))))
                g->Execute(name, param);
}

// The active grid runs the command without a parameter; false without one.
bool Commands::toActiveGrid(QELBrowser& b, const QString& name)
{
    Variant none = Variant::missing();
    QELGrid* g = activeGridIfAny(b);
    return g && g->Execute(name, none);
}

// The active sheet's row filter: a text, (text, cell) or, missing or "", the grid's selection.
void Commands::setRowFilter(QELBrowser& b, Variant& param, bool exclude)
{
    const auto s = b.activeInfo();
    QELGrid* g = b.activeGrid();
    if (!s || !g)
        return;
    Variant cell;
    if (param.isArray() && param.kind() == Variant::Kind::Array && param.array().size() >= 2)
        cell = param.array().items()[1];
    if (missingOrEmpty(param)) {
        param = Variant(QString());
        g->Execute(exclude ? QStringLiteral("getExRowFilter") : QStringLiteral("getRowFilter"), param);
    }
    if (!g->RowFilter().isEmpty())
        g->LetRowFilter(QString());
    const QString filter = param.isArray() && param.kind() == Variant::Kind::Array && !param.array().items().empty()
                               ? param.array().items()[0].toText()
                               : param.toText();
    if (!filter.isEmpty())
        g->LetRowFilter(filter, columnOf(*g, cell));
    mirrorRowFilter(*s, *g);
}

// The grid owns the row filter; the sheet's description shows it to the scripts.
void Commands::mirrorRowFilter(BrowInfo& sheet, const QELGrid& g)
{
    sheet.setSlot(BrowInfo::RowFilter, Variant(g.RowFilter()));
}

// ---------------------------------------------------------------- the handlers

bool Commands::setRequiredFieldsExist(QELBrowser& b, Variant& v)
{
    if (QELGrid* g = gridAt(b, v))
        g->setRequiredFieldsExist(true);
    return true;
}

bool Commands::clearRequiredFieldsExist(QELBrowser& b, Variant& v)
{
    if (QELGrid* g = gridAt(b, v))
        g->setRequiredFieldsExist(false);
    return true;
}

bool Commands::onAddNew(QELBrowser& b, Variant& v)
{
    toLoadedSheets(b, QStringLiteral("cmdOnAddNew"), v);
    return true;
}

bool Commands::selRowCount(QELBrowser& b, Variant& v)
{
    if (QELGrid* g = b.activeGrid())
        v = Variant(int(g->SelRowCount()));
    return true;
}

bool Commands::clearCacheAddNew(QELBrowser& b, Variant& v)
{
    toLoadedSheets(b, QStringLiteral("clearCacheAddNew"), v);
    return true;
}

bool Commands::show(QELBrowser& b, Variant& v)
{
    if (QELGrid* g = b.activeGrid()) {
        g->Execute(QStringLiteral("Show"), v);
        g->setAllowRowSelect(true);
    }
    return true;
}

bool Commands::setFilterIcon(QELBrowser& b, Variant& v)
{
    if (QELGrid* g = b.activeGrid())
        g->Execute(QStringLiteral("SetFilterIcon"), v);
    return true;
}

bool Commands::addFirst(QELBrowser& b, Variant&)
{
    b.AddNew();
    return true;
}

bool Commands::activeCell(QELBrowser& b, Variant& v)
{
    QELGrid* g = activeGridIfAny(b);
    return g && g->Execute(QStringLiteral("getActiveCell"), v);
}

bool Commands::stateFinished(QELBrowser& b, Variant&)
{
    return toActiveGrid(b, QStringLiteral("cmdSetStateFinished"));
}

bool Commands::stateEmpty(QELBrowser& b, Variant&)
{
    return toActiveGrid(b, QStringLiteral("cmdSetStateEmpty"));
}

bool Commands::currencyMode(QELBrowser& b, Variant&)
{
    toEveryGrid(b, QStringLiteral("setCurrencyMode"));
    return true;
}

bool Commands::filterBySel(QELBrowser& b, Variant& v)
{
    const auto s = b.activeInfo();
    QELGrid* g = b.activeGrid();
    if (!s || !g)
        return true;
    const auto path = filterPath(v.isMissing() ? QString() : v.toText(), s->text(BrowInfo::Master), s->expr());
    if (!path)
        return false;
    v = Variant(*path);
    g->Execute(QStringLiteral("getFilterBySel"), v);
    return true;
}

bool Commands::rowFilter(QELBrowser& b, Variant& v)
{
    if (b.activeInfo())
        if (QELGrid* g = b.activeGrid())
            v = Variant(g->RowFilter());
    return true;
}

bool Commands::setRowFilterCmd(QELBrowser& b, Variant& v)
{
    setRowFilter(b, v, false);
    return true;
}

bool Commands::setExRowFilter(QELBrowser& b, Variant& v)
{
    setRowFilter(b, v, true);
    return true;
}

bool Commands::clearRowFilter(QELBrowser& b, Variant&)
{
    const auto s = b.activeInfo();
    QELGrid* g = b.activeGrid();
    if (s && g && !g->RowFilter().isEmpty()) {
        g->LetRowFilter(QString());
        mirrorRowFilter(*s, *g);
    }
    return true;
}

// Without a parameter bag the active grid's last filter by selection goes;
// with one, that of the grids whose sheet's caption is the bag's context.
bool Commands::clearLastFilterBySel(QELBrowser& b, Variant& v)
{
    if (v.isMissing() || v.isNull() || !v.isObject()) {
        toActiveGrid(b, QStringLiteral("clearLastFilterBySel"));
        return true;
    }
    const auto bag = std::dynamic_pointer_cast<ds::IQELParamsImpl>(v.toObject());
    const QString context = bag ? bag->Item(QStringLiteral("Context")).toText() : QString();
    for (const auto& s : b.m_sheets)
        if (s && sameName(s->caption(), context))
            if (QELGrid* g = b.grid(int(s->number(BrowInfo::QELBrowNr))))
                g->Execute(QStringLiteral("clearLastFilterBySel"), v);
    return true;
}

bool Commands::clearFilterBySel(QELBrowser& b, Variant&)
{
    toEveryGrid(b, QStringLiteral("clearFilterBySel"));
    return true;
}

// A value list ("Link.Field") goes to the combo cells of the sheets showing that link.
bool Commands::setValueTexts(QELBrowser& b, Variant& v)
{
    const auto list = v.isObject() ? std::dynamic_pointer_cast<layout::ValueItems>(v.toObject()) : nullptr;
    if (!list)
        return true;
    const QString name = list->text(layout::ValueItems::Name);
    for (const auto& s : b.m_sheets) {
        if (!s || !s->cellArray().isArray() || s->expr().isEmpty() || !name.startsWith(s->expr(), Qt::CaseInsensitive))
            continue;
        const QString rest = name.mid(s->expr().size() + 1);
        for (const Variant& c : s->cellArray().array().items()) {
            const auto cell = c.isObject() ? std::dynamic_pointer_cast<layout::CellInfo>(c.toObject()) : nullptr;
            if (cell && cell->type() == 8 && sameName(cell->expr(), rest))
                cell->setSlot(layout::CellInfo::ListItems, Variant(ObjectPtr(list)));
        }
    }
    return true;
}

bool Commands::refreshLayout(QELBrowser& b, Variant&)
{
    toEveryGrid(b, QStringLiteral("cmdRefreshLayout"));
    return true;
}

bool Commands::activeObject(QELBrowser& b, Variant& v)
{
    if (QELGrid* g = activeGridIfAny(b))
        v = Variant(ObjectPtr(g->DocOB()->DataOB()));
    return true;
}

bool Commands::activeContext(QELBrowser& b, Variant& v)
{
    if (const auto s = b.activeInfo())
        v = Variant(s->caption());
    return true;
}

// The head record's bookmark: every wrapper follows the head's new row.
bool Commands::setBookmark(QELBrowser& b, Variant& v)
{
    b.m_doc->DataBKM = v;
    Proc quiet(b.m_bug, QStringLiteral("QELBrowser.setBookmark"));
    quiet.setErrorAction(action::Quiet);
    quiet.run([&] {
        const SDObjectPtr head = b.m_doc->DataOB();
        for (const auto& [key, data] : b.m_sheetData.entries()) {
            if (key != QLatin1String("_") && sameName(data->Data()->typeName(), QStringLiteral("QELObjCache")))
                b.m_sheetData.followHead(data, head);
        }
    });
    return true;
}

bool Commands::setRowBookmark(QELBrowser& b, Variant& v)
{
    if (QELGrid* g = activeGridIfAny(b)) {
        g->showBookmark(v);
        g->GridCtrl()->setFocus();
    }
    return true;
}

bool Commands::rowBookmark(QELBrowser& b, Variant& v)
{
    if (QELGrid* g = activeGridIfAny(b))
        g->Execute(QStringLiteral("getBookmark"), v);
    return true;
}

bool Commands::selectAllRecords(QELBrowser& b, Variant&)
{
    if (QELGrid* g = activeGridIfAny(b)) {
        Variant none = Variant::missing();
        g->Execute(QStringLiteral("SelectAllRecords"), none);
        g->GridCtrl()->setFocus();
    }
    return false;
}

bool Commands::listSelectRecords(QELBrowser& b, Variant& v)
{
    if (QELGrid* g = activeGridIfAny(b)) {
        g->Execute(QStringLiteral("listSelectRecords"), v);
        g->GridCtrl()->setFocus();
    }
    return true;
}

bool Commands::closeGrids(QELBrowser& b, Variant&)
{
    toEveryGrid(b, QStringLiteral("cmdCloseGrid"));
    return true;
}

// The grids reopened; the detail sheet of a split display follows the master's current row.
bool Commands::reopenGridsCmd(QELBrowser& b, Variant&)
{
    toEveryGrid(b, QStringLiteral("cmdReOpenGrid"));
    b.m_masterDetail.afterReopen();
    return false;
}

bool Commands::afterNewByOld(QELBrowser& b, Variant&)
{
    b.m_newByOld.after();
    return true;
}

bool Commands::beforeNewByOld(QELBrowser& b, Variant& v)
{
    b.m_newByOld.setCaption(v.isMissing() ? QString() : v.toText());
    return true;
}

bool Commands::newAmountByOld(QELBrowser& b, Variant&)
{
    b.m_newByOld.newAmount(false);
    return true;
}

bool Commands::newAmountByQuantity(QELBrowser& b, Variant&)
{
    b.m_newByOld.newAmount(true);
    return true;
}

bool Commands::newCreditByOld(QELBrowser& b, Variant&)
{
    b.m_newByOld.newCredit();
    return true;
}

bool Commands::onDataEdit(QELBrowser& b, Variant& v)
{
    toEveryGrid(b, QStringLiteral("onDataEdit"), v);
    return true;
}

// Every row of the editable sheets is deleted; a deleted row stays in the set, marked, until the save.
bool Commands::clearData(QELBrowser& b, Variant&)
{
    for (const auto& [key, data] : b.m_sheetData.entries()) {
        const ds::CachePtr cache = data->Data();
        if (!sameName(cache->typeName(), QStringLiteral("QELObjCache")))
            continue;
        for (cache->MoveFirst(); !cache->isEOF(); cache->MoveNext())
            if (!cache->GetProp(ds::cacheprop::Deleted).isTrue())
                cache->Delete();
    }
    return true;
}

// The sheets' captions in the language given, and the grids' columns.
bool Commands::setLanguage(QELBrowser& b, Variant& v)
{
    Proc ignore(b.m_bug, QStringLiteral("QELBrowser.setLanguage"));
    ignore.setErrorAction(action::GoOn);
    ignore.run([&] {
        for (std::size_t i = 0; i < b.m_sheets.size(); ++i) {
            const auto& s = b.m_sheets[i];
            if (!s)
                continue;
            ignore.step([&] {
                s->setSlot(BrowInfo::Language, Variant(int(v.toLongOr(0))));
                if (int(i) < b.m_tabs->count())
                    b.m_tabs->setTabText(int(i), s->caption());
            });
        }
        for (auto& [k, g] : b.m_grids)
            g->applyLanguage(v);
    });
    return true;
}

bool Commands::attachPropHandler(QELBrowser& b, Variant&)
{
    if (PropHandler::instance().OB() != static_cast<ILayoutProps*>(&b))
        b.bindPropHandler();
    return true;
}

}  // namespace qel::browser

// ---------------------------------------------------------------- the face's typed requests

namespace qel {

namespace {

// A typed request runs the handler of its sub-command in the frame of Execute; the answer is what the
// handler leaves in the parameter (the parameter as given when it leaves it alone).
Variant browserRequest(QELBrowser& b, QELBug& bug, bool (*handler)(QELBrowser&, Variant&), Variant param)
{
    Proc p(bug, QStringLiteral("QELBrowser.IQELDoc_Execute"));
    p.run(false, [&] { return handler(b, param); });
    return param;
}

}  // namespace

Variant QELBrowser::rowBookmark()
{
    return browserRequest(*this, m_bug, &browser::Commands::rowBookmark, Variant());
}

void QELBrowser::setRowBookmark(const Variant& bookmark)
{
    browserRequest(*this, m_bug, &browser::Commands::setRowBookmark, bookmark);
}

QString QELBrowser::rowFilter()
{
    return browserRequest(*this, m_bug, &browser::Commands::rowFilter, Variant()).toText();
}

int QELBrowser::selectedRowCount()
{
    return int(browserRequest(*this, m_bug, &browser::Commands::selRowCount, Variant::fromLong(0)).toLongOr(0));
}

void QELBrowser::clearCacheAddNew()
{
    browserRequest(*this, m_bug, &browser::Commands::clearCacheAddNew, Variant::missing());
}

void QELBrowser::markRequiredSheet(const Variant& position)
{
    browserRequest(*this, m_bug, &browser::Commands::setRequiredFieldsExist, position);
}

void QELBrowser::applyLanguage(const Variant& language)
{
    browserRequest(*this, m_bug, &browser::Commands::setLanguage, language);
}

}  // namespace qel
