// The rows browser's named sub-commands (IQELDoc::Execute): the document
// sheet reaches the row sheets through them without knowing how many grids
// the browser holds or which one is active. Names are compared without
// regard to case, in the order of the table; an unknown name answers False
// and changes nothing.
#include "client/browser/qelbrowser.h"

#include "client/browser/browserrules.h"
#include "client/document/docobject.h"
#include "client/document/prophandler.h"
#include "client/grid/gridview.h"
#include "client/grid/qelgrid.h"
#include "components/dataserver/server/params.h"
#include "components/layout/cellinfo.h"
#include "components/layout/linkinfo.h"

#include <QtWidgets/QTabBar>

namespace qel {

using browser::sameName;
using layout::BrowInfo;

namespace {

bool missingOrEmpty(const Variant& v)
{
    return v.isMissing() || (v.kind() == Variant::Kind::String && v.toText().isEmpty());
}

Variant missing()
{
    return Variant::missing();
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

bool QELBrowser::Execute(const QString& command, Variant& param)
{
    Proc p(m_bug, QStringLiteral("QELBrowser.IQELDoc_Execute"));
    return p.run(false, [&] { return runCommand(command, param); });
}

bool QELBrowser::runCommand(const QString& command, Variant& param)
{
    using Run = bool (*)(QELBrowser&, Variant&);
    struct Entry {
        const char* name;
        Run run;
    };
    // The grid of a sheet position (missing or "": the active sheet).
    static const auto gridAt = [](QELBrowser& b, const Variant& position) -> QELGrid* {
        const auto s = missingOrEmpty(position) ? b.activeInfo() : b.sheet(int(position.toLongOr(-1)));
        return s ? b.grid(int(s->number(BrowInfo::QELBrowNr))) : nullptr;
    };
    // Every loaded grid gets the command with the parameter.
    static const auto toEveryGrid = [](QELBrowser& b, const QString& name, Variant& param) {
        for (auto& [k, g] : b.m_grids)
            g->Execute(name, param);
    };
    static const auto toLoadedSheets = [](QELBrowser& b, const QString& name, Variant& param) {
        for (const auto& s : b.m_sheets)
            if (s && s->flag(BrowInfo::GridLoaded))
                if (QELGrid* g = b.grid(int(s->number(BrowInfo::QELBrowNr))))
                    g->Execute(name, param);
    };
    static const Entry table[] = {
        {"setRequiredFieldsExist",
         [](QELBrowser& b, Variant& v) {
             if (QELGrid* g = gridAt(b, v))
                 g->setRequiredFieldsExist(true);
             return true;
         }},
        {"clearRequiredFieldsExist",
         [](QELBrowser& b, Variant& v) {
             if (QELGrid* g = gridAt(b, v))
                 g->setRequiredFieldsExist(false);
             return true;
         }},
        {"cmdOnAddNew",
         [](QELBrowser& b, Variant& v) {
             toLoadedSheets(b, QStringLiteral("cmdOnAddNew"), v);
             return true;
         }},
        {"getSelRowCount",
         [](QELBrowser& b, Variant& v) {
             if (QELGrid* g = b.activeGrid())
                 v = Variant(int(g->SelRowCount()));
             return true;
         }},
        {"clearCacheAddNew",
         [](QELBrowser& b, Variant& v) {
             toLoadedSheets(b, QStringLiteral("clearCacheAddNew"), v);
             return true;
         }},
        {"Show",
         [](QELBrowser& b, Variant& v) {
             if (QELGrid* g = b.activeGrid()) {
                 g->Execute(QStringLiteral("Show"), v);
                 g->setAllowRowSelect(true);
             }
             return true;
         }},
        {"SetFilterIcon",
         [](QELBrowser& b, Variant& v) {
             if (QELGrid* g = b.activeGrid())
                 g->Execute(QStringLiteral("SetFilterIcon"), v);
             return true;
         }},
        {"AddFirst",
         [](QELBrowser& b, Variant&) {
             b.AddNew();
             return true;
         }},
        {"getActiveCell",
         [](QELBrowser& b, Variant& v) {
             QELGrid* g = b.m_active > 0 ? b.activeGrid() : nullptr;
             return g && g->Execute(QStringLiteral("getActiveCell"), v);
         }},
        {"cmdSetStateFinished",
         [](QELBrowser& b, Variant&) {
             Variant none = missing();
             QELGrid* g = b.m_active > 0 ? b.activeGrid() : nullptr;
             return g && g->Execute(QStringLiteral("cmdSetStateFinished"), none);
         }},
        {"cmdSetStateEmpty",
         [](QELBrowser& b, Variant&) {
             Variant none = missing();
             QELGrid* g = b.m_active > 0 ? b.activeGrid() : nullptr;
             return g && g->Execute(QStringLiteral("cmdSetStateEmpty"), none);
         }},
        {"setCurrencyMode",
         [](QELBrowser& b, Variant&) {
             Variant none = missing();
             toEveryGrid(b, QStringLiteral("setCurrencyMode"), none);
             return true;
         }},
        {"getFilterBySel",
         [](QELBrowser& b, Variant& v) {
             const auto s = b.activeInfo();
             QELGrid* g = b.activeGrid();
             if (!s || !g)
                 return true;
             const auto path = browser::filterPath(v.isMissing() ? QString() : v.toText(),
                                                   s->text(BrowInfo::Master), s->expr());
             if (!path)
                 return false;
             v = Variant(*path);
             g->Execute(QStringLiteral("getFilterBySel"), v);
             return true;
         }},
        {"getRowFilter",
         [](QELBrowser& b, Variant& v) {
             if (const auto s = b.activeInfo())
                 v = Variant(s->text(BrowInfo::RowFilter));
             return true;
         }},
        {"setRowFilter",
         [](QELBrowser& b, Variant& v) {
             b.setRowFilter(v, false);
             return true;
         }},
        {"setExRowFilter",
         [](QELBrowser& b, Variant& v) {
             b.setRowFilter(v, true);
             return true;
         }},
        {"clearRowFilter",
         [](QELBrowser& b, Variant&) {
             const auto s = b.activeInfo();
             QELGrid* g = b.activeGrid();
             if (s && g && !s->text(BrowInfo::RowFilter).isEmpty()) {
                 g->LetRowFilter(QString());
                 s->setSlot(BrowInfo::RowFilter, Variant(QString()));
             }
             return true;
         }},
        {"clearLastFilterBySel",
         [](QELBrowser& b, Variant& v) {
             if (v.isMissing() || v.isNull() || !v.isObject()) {
                 Variant none = missing();
                 if (QELGrid* g = b.m_active > 0 ? b.activeGrid() : nullptr)
                     g->Execute(QStringLiteral("clearLastFilterBySel"), none);
                 return true;
             }
             const auto bag = std::dynamic_pointer_cast<ds::IQELParamsImpl>(v.toObject());
             const QString context = bag ? bag->Item(QStringLiteral("Context")).toText() : QString();
             for (const auto& s : b.m_sheets)
                 if (s && sameName(s->caption(), context))
                     if (QELGrid* g = b.grid(int(s->number(BrowInfo::QELBrowNr))))
                         g->Execute(QStringLiteral("clearLastFilterBySel"), v);
             return true;
         }},
        {"clearFilterBySel",
         [](QELBrowser& b, Variant&) {
             Variant none = missing();
             toEveryGrid(b, QStringLiteral("clearFilterBySel"), none);
             return true;
         }},
        {"setValueTexts",
         [](QELBrowser& b, Variant& v) {
             const auto list = v.isObject() ? std::dynamic_pointer_cast<layout::ValueItems>(v.toObject()) : nullptr;
             if (!list)
                 return true;
             const QString name = list->text(layout::ValueItems::Name);
             for (const auto& s : b.m_sheets) {
                 if (!s || !s->cellArray().isArray() || s->expr().isEmpty()
                     || !name.startsWith(s->expr(), Qt::CaseInsensitive))
                     continue;
                 const QString rest = name.mid(s->expr().size() + 1);
                 for (const Variant& c : s->cellArray().array().items()) {
                     const auto cell = c.isObject() ? std::dynamic_pointer_cast<layout::CellInfo>(c.toObject()) : nullptr;
                     if (cell && cell->type() == 8 && sameName(cell->expr(), rest))
                         cell->setSlot(layout::CellInfo::ListItems, Variant(ObjectPtr(list)));
                 }
             }
             return true;
         }},
        {"cmdRefreshLayout",
         [](QELBrowser& b, Variant&) {
             Variant none = missing();
             toEveryGrid(b, QStringLiteral("cmdRefreshLayout"), none);
             return true;
         }},
        {"getActiveObject",
         [](QELBrowser& b, Variant& v) {
             if (QELGrid* g = b.m_active > 0 ? b.activeGrid() : nullptr)
                 v = Variant(ObjectPtr(g->DocOB()->DataOB()));
             return true;
         }},
        {"getActiveContext",
         [](QELBrowser& b, Variant& v) {
             if (const auto s = b.activeInfo())
                 v = Variant(s->caption());
             return true;
         }},
        {"setBookmark",
         [](QELBrowser& b, Variant& v) {
             b.m_doc->DataBKM = v;
             Proc quiet(b.m_bug, QStringLiteral("QELBrowser.setBookmark"));
             quiet.setErrorAction(action::Quiet);
             quiet.run([&] {
                 for (const auto& [key, data] : b.m_data) {
                     if (key != QLatin1String("_")
                         && sameName(data->Data()->typeName(), QStringLiteral("QELObjCache")))
                         b.followHead(data);
                 }
             });
             return true;
         }},
        {"setRowBookmark",
         [](QELBrowser& b, Variant& v) {
             if (QELGrid* g = b.m_active > 0 ? b.activeGrid() : nullptr) {
                 g->Execute(QStringLiteral("setBookmark"), v);
                 g->GridCtrl()->setFocus();
             }
             return true;
         }},
        {"getRowBookmark",
         [](QELBrowser& b, Variant& v) {
             if (QELGrid* g = b.m_active > 0 ? b.activeGrid() : nullptr)
                 g->Execute(QStringLiteral("getBookmark"), v);
             return true;
         }},
        {"SelectAllRecords",
         [](QELBrowser& b, Variant&) {
             if (QELGrid* g = b.m_active > 0 ? b.activeGrid() : nullptr) {
                 Variant none = missing();
                 g->Execute(QStringLiteral("SelectAllRecords"), none);
                 g->GridCtrl()->setFocus();
             }
             return false;
         }},
        {"listSelectRecords",
         [](QELBrowser& b, Variant& v) {
             if (QELGrid* g = b.m_active > 0 ? b.activeGrid() : nullptr) {
                 g->Execute(QStringLiteral("listSelectRecords"), v);
                 g->GridCtrl()->setFocus();
             }
             return true;
         }},
        {"cmdCloseGrids",
         [](QELBrowser& b, Variant&) {
             Variant none = missing();
             toEveryGrid(b, QStringLiteral("cmdCloseGrid"), none);
             return true;
         }},
        {"cmdReOpenGrids",
         [](QELBrowser& b, Variant&) {
             b.reopenGrids();
             return false;
         }},
        {"cmdAfterNewByOld",
         [](QELBrowser& b, Variant&) {
             b.afterNewByOld();
             return true;
         }},
        {"cmdBeforeNewByOld",
         [](QELBrowser& b, Variant& v) {
             b.m_newByOldCaption = v.isMissing() ? QString() : v.toText();
             return true;
         }},
        {"cmdNewAmountByOld",
         [](QELBrowser& b, Variant&) {
             b.newAmountByOld(false);
             return true;
         }},
        {"cmdNewAmountByQuantity",
         [](QELBrowser& b, Variant&) {
             b.newAmountByOld(true);
             return true;
         }},
        {"cmdNewCreditByOld",
         [](QELBrowser& b, Variant&) {
             b.newCreditByOld();
             return true;
         }},
        {"onDataEdit",
         [](QELBrowser& b, Variant& v) {
             toEveryGrid(b, QStringLiteral("onDataEdit"), v);
             return true;
         }},
        {"ClearData",
         [](QELBrowser& b, Variant&) {
             for (const auto& [key, data] : b.m_data) {
                 const ds::CachePtr cache = data->Data();
                 if (!sameName(cache->typeName(), QStringLiteral("QELObjCache")))
                     continue;
                 // A deleted row stays in the set, marked, until the save.
                 for (cache->MoveFirst(); !cache->isEOF(); cache->MoveNext())
                     if (!cache->GetProp(ds::cacheprop::Deleted).isTrue())
                         cache->Delete();
             }
             return true;
         }},
        {"setLanguage",
         [](QELBrowser& b, Variant& v) {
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
                 toEveryGrid(b, QStringLiteral("setLanguage"), v);
             });
             return true;
         }},
        {"cmdAttachPropH",
         [](QELBrowser& b, Variant&) {
             if (PropHandler::instance().OB() != static_cast<ILayoutProps*>(&b))
                 b.bindPropHandler();
             return true;
         }},
    };
    for (const Entry& e : table)
        if (command.compare(QLatin1String(e.name), Qt::CaseInsensitive) == 0)
            return e.run(*this, param);
    return false;
}

// The active sheet's row filter: a text, (text, cell) or, missing or "", the grid's selection.
void QELBrowser::setRowFilter(Variant& param, bool exclude)
{
    const auto s = activeInfo();
    QELGrid* g = activeGrid();
    if (!s || !g)
        return;
    Variant cell;
    if (param.isArray() && param.kind() == Variant::Kind::Array && param.array().size() >= 2)
        cell = param.array().items()[1];
    if (missingOrEmpty(param)) {
        param = Variant(QString());
        g->Execute(exclude ? QStringLiteral("getExRowFilter") : QStringLiteral("getRowFilter"), param);
    }
    if (!s->text(BrowInfo::RowFilter).isEmpty())
        g->LetRowFilter(QString());
    const QString filter = param.isArray() && param.kind() == Variant::Kind::Array && !param.array().items().empty()
                               ? param.array().items()[0].toText()
                               : param.toText();
    if (filter.isEmpty()) {
        s->setSlot(BrowInfo::RowFilter, Variant(QString()));
        return;
    }
    g->LetRowFilter(filter, columnOf(*g, cell));
    s->setSlot(BrowInfo::RowFilter, Variant(filter));
}

// The grids reopened; the detail sheet of a split display follows the master's current row.
void QELBrowser::reopenGrids()
{
    Variant none = Variant::missing();
    for (auto& [k, g] : m_grids)
        g->Execute(QStringLiteral("cmdReOpenGrid"), none);
    const auto first = sheet(0);
    const auto second = sheet(1);
    if (!splitDisplay() || m_active == 0 || !first || !second || !first->text(BrowInfo::Master).isEmpty()
        || first->expr().isEmpty() || !sameName(second->text(BrowInfo::Master), first->expr())
        || !second->flag(BrowInfo::GridLoaded))
        return;
    const SDObjectPtr data = sheetData(first->expr() + QLatin1Char('_'));
    if (!data || !sameName(data->Data()->typeName(), QStringLiteral("QELObjCache")))
        return;
    QELGrid* detail = grid(2);
    if (!detail)
        return;
    const SDObjectPtr rows = data->GetCache(second->expr());
    const auto disable = [&] {
        Variant arg = Variant::missing();
        detail->Execute(QStringLiteral("cmdGridDisable"), arg);
        detail->setEnabled(false);
    };
    if (!rows) {
        disable();
        return;
    }
    showDetail(*detail, second->expr(), rows);
    if (rows->Data()->isEOF() || rows->Data()->isBOF())
        disable();
}

}  // namespace qel
