/*
 * Looks up a command name in one table and runs the matching handler, which takes its argument
 * from a Variant and puts any answer back into the same Variant. Handlers act on the active grid,
 * on the loaded grids, on the sheets' descriptions or on the sheet data, and many simply pass a
 * command on to QELGrid::Execute. Work on the browser's inner state goes through m_side. The
 * returned bool is no plain success flag: several handlers answer true with no grid to act on, and
 * two answer false after doing their work.
 */
#include "client/browser/browsercommands.h"

#include "client/browser/browserrules.h"
#include "client/browser/qelbrowser.h"
#include "client/browser/sheetarray.h"
#include "client/browser/sheetdata.h"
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

// A number does not count as empty, 0 included, so gridAt treats 0 as a real position and not as
// the active sheet.
bool missingOrEmpty(const Variant& v)
{
    return v.isMissing() || (v.kind() == Variant::Kind::String && v.toText().isEmpty());
}

// The column of a grid whose cell is the given one (-1: the current one).
int columnOf(QELGrid& g, const Variant& cell)
{
    if (!cell.isObject())
        return -1;
    // The match is by object identity: a cell with the same expression that belongs to another
    // grid gives -1. The result is the zero-based index in cells().
    const ObjectPtr ob = cell.toObject();
    const auto& cells = g.cells();
    for (std::size_t i = 0; i < cells.size(); ++i)
        if (cells[i] == ob)
            return int(i);
    return -1;
}

// The grid owns the row filter; the sheet's description shows it to the scripts.
void mirrorRowFilter(BrowInfo& sheet, const QELGrid& g)
{
    // To be called after each LetRowFilter. It reads the filter back from the grid, so the slot
    // holds what the grid kept rather than what was asked for.
    sheet.setSlot(BrowInfo::RowFilter, Variant(g.RowFilter()));
}

}  // namespace

// Only side is owned; the other four are kept as references and must outlive this object.
Commands::Commands(QELBrowser& browser, QELBug& bug, SheetArray& sheets, SheetData& data, std::unique_ptr<Browser> side)
    : m_b(browser), m_bug(bug), m_sheets(sheets), m_data(data), m_side(std::move(side))
{
}

Commands::~Commands() = default;

// A command can be reached by name only through a row here. The class declares the array without a
// size, so a row can be added without changing that declaration.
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

bool Commands::run(const QString& command, Variant& param)
{
    // The first match ends the scan, so a second row with the same name would never run.
    for (const Entry& e : table)
        if (command.compare(QLatin1String(e.name), Qt::CaseInsensitive) == 0)
            return (this->*e.run)(param);
    return false;
}

// ---------------------------------------------------------------- what the handlers share

// The grid of a sheet position (missing or "": the active sheet).
QELGrid* Commands::gridAt(const Variant& position) const
{
    // A position that is no number becomes -1. The sheet's place and its grid's number are two
    // different things: the number is read from the sheet's QELBrowNr slot. Either lookup may come
    // back empty, so callers test the result.
    const auto s = missingOrEmpty(position) ? m_b.activeInfo() : m_b.sheet(int(position.toLongOr(-1)));
    return s ? m_b.grid(int(s->number(BrowInfo::QELBrowNr))) : nullptr;
}

QELGrid* Commands::activeGridIfAny() const
{
    // The grid is asked for only when the active sheet number is above 0; otherwise callers get
    // null and do nothing or answer false.
    return m_b.activeSheet() > 0 ? m_b.activeGrid() : nullptr;
}

// Every loaded grid gets the command with the parameter.
void Commands::toEveryGrid(const QString& name, Variant& param)
{
    // The grids share one Variant, in ascending order of their numbers, so what one grid writes
    // into it is what the next one receives. The pointers are used untested, so the map must hold
    // no null.
    for (auto& [k, g] : m_side->grids())
        g->Execute(name, param);
}

void Commands::toEveryGrid(const QString& name)
{
    // Execute needs a Variant it can write to; this local one takes whatever the grids answer and
    // is then dropped.
    Variant none = Variant::missing();
    toEveryGrid(name, none);
}

void Commands::toLoadedSheets(const QString& name, Variant& param)
{
    // Goes by the sheets, in their order, and not by the grid map: empty places and sheets not
    // flagged GridLoaded are passed over.
    for (const auto& s : m_sheets.all())
        if (s && s->flag(BrowInfo::GridLoaded))
            if (QELGrid* g = m_b.grid(int(s->number(BrowInfo::QELBrowNr))))
                g->Execute(name, param);
}

// The active grid runs the command without a parameter; false without one.
bool Commands::toActiveGrid(const QString& name)
{
    Variant none = Variant::missing();
    QELGrid* g = activeGridIfAny();
    return g && g->Execute(name, none);
}

// The active sheet's row filter: a text, (text, cell) or, missing or "", the grid's selection.
void Commands::setRowFilter(Variant& param, bool exclude)
{
    const auto s = m_b.activeInfo();
    QELGrid* g = m_b.activeGrid();
    if (!s || !g)
        return;
    // Stays unset for a plain text or a one-item array; columnOf then gives -1, the current
    // column. With (text, cell) and the cell at index 3 of the grid, the filter is set for column
    // 3.
    Variant cell;
    if (param.isArray() && param.kind() == Variant::Kind::Array && param.array().size() >= 2)
        cell = param.array().items()[1];
    // The grid turns its selection into a filter text and writes it into param, so the caller sees
    // it too. This is the one place where exclude matters: with a text given, both filter commands
    // do the same.
    if (missingOrEmpty(param)) {
        param = Variant(QString());
        g->Execute(exclude ? QStringLiteral("getExRowFilter") : QStringLiteral("getRowFilter"), param);
    }
    // The old filter goes only after the selection has been read above, and before the new one is
    // set.
    if (!g->RowFilter().isEmpty())
        g->LetRowFilter(QString());
    const QString filter = param.isArray() && param.kind() == Variant::Kind::Array && !param.array().items().empty()
                               ? param.array().items()[0].toText()
                               : param.toText();
    // An empty text sets nothing, so the grid stays unfiltered after the clearing above. The
    // mirror below runs in both cases.
    if (!filter.isEmpty())
        g->LetRowFilter(filter, columnOf(*g, cell));
    mirrorRowFilter(*s, *g);
}

// ---------------------------------------------------------------- the handlers

bool Commands::setRequiredFieldsExist(Variant& v)
{
    if (QELGrid* g = gridAt(v))
        g->setRequiredFieldsExist(true);
    return true;
}

bool Commands::clearRequiredFieldsExist(Variant& v)
{
    if (QELGrid* g = gridAt(v))
        g->setRequiredFieldsExist(false);
    return true;
}

bool Commands::onAddNew(Variant& v)
{
    toLoadedSheets(QStringLiteral("cmdOnAddNew"), v);
    return true;
}

bool Commands::selRowCount(Variant& v)
{
    // Without a grid v keeps the caller's argument although the answer is true.
    if (QELGrid* g = m_b.activeGrid())
        v = Variant(int(g->SelRowCount()));
    return true;
}

bool Commands::clearCacheAddNew(Variant& v)
{
    toLoadedSheets(QStringLiteral("clearCacheAddNew"), v);
    return true;
}

bool Commands::show(Variant& v)
{
    if (QELGrid* g = m_b.activeGrid()) {
        g->Execute(QStringLiteral("Show"), v);
        g->setAllowRowSelect(true);
    }
    return true;
}

bool Commands::setFilterIcon(Variant& v)
{
    if (QELGrid* g = m_b.activeGrid())
        g->Execute(QStringLiteral("SetFilterIcon"), v);
    return true;
}

bool Commands::addFirst(Variant&)
{
    m_b.AddNew();
    return true;
}

bool Commands::activeCell(Variant& v)
{
    QELGrid* g = activeGridIfAny();
    // The grid's own answer is passed on; without an active grid the result is false and v is
    // unchanged.
    return g && g->Execute(QStringLiteral("getActiveCell"), v);
}

bool Commands::stateFinished(Variant&)
{
    return toActiveGrid(QStringLiteral("cmdSetStateFinished"));
}

bool Commands::stateEmpty(Variant&)
{
    return toActiveGrid(QStringLiteral("cmdSetStateEmpty"));
}

bool Commands::currencyMode(Variant&)
{
    toEveryGrid(QStringLiteral("setCurrencyMode"));
    return true;
}

bool Commands::filterBySel(Variant& v)
{
    const auto s = m_b.activeInfo();
    QELGrid* g = m_b.activeGrid();
    if (!s || !g)
        return true;
    // The path is worked out from the text given, the sheet's master and its expression; a missing
    // argument counts as an empty text. When there is no path the answer is false and v is left as
    // it came.
    const auto path = filterPath(v.isMissing() ? QString() : v.toText(), s->text(BrowInfo::Master), s->expr());
    if (!path)
        return false;
    // v carries the path into the grid and whatever the grid writes back out to the caller.
    v = Variant(*path);
    g->Execute(QStringLiteral("getFilterBySel"), v);
    return true;
}

bool Commands::rowFilter(Variant& v)
{
    if (m_b.activeInfo())
        if (QELGrid* g = m_b.activeGrid())
            v = Variant(g->RowFilter());
    return true;
}

bool Commands::setRowFilterCmd(Variant& v)
{
    setRowFilter(v, false);
    return true;
}

bool Commands::setExRowFilter(Variant& v)
{
    setRowFilter(v, true);
    return true;
}

bool Commands::clearRowFilter(Variant&)
{
    const auto s = m_b.activeInfo();
    QELGrid* g = m_b.activeGrid();
    // With no filter set, neither the grid nor the sheet's slot is touched.
    if (s && g && !g->RowFilter().isEmpty()) {
        g->LetRowFilter(QString());
        mirrorRowFilter(*s, *g);
    }
    return true;
}

// Without a parameter bag the active grid's last filter by selection goes;
// with one, that of the grids whose sheet's caption is the bag's context.
bool Commands::clearLastFilterBySel(Variant& v)
{
    // A parameter that is no object, such as a text, is treated like a missing one.
    if (v.isMissing() || v.isNull() || !v.isObject()) {
        toActiveGrid(QStringLiteral("clearLastFilterBySel"));
        return true;
    }
    const auto bag = std::dynamic_pointer_cast<ds::IQELParamsImpl>(v.toObject());
    // An object of another type than the parameter bag leaves the context empty, and the captions
    // are then compared with an empty text.
    const QString context = bag ? bag->Item(QStringLiteral("Context")).toText() : QString();
    // The search does not stop at the first match: sheets sharing a caption each have their grid's
    // filter cleared.
    for (const auto& s : m_sheets.all())
        if (s && sameName(s->caption(), context))
            if (QELGrid* g = m_b.grid(int(s->number(BrowInfo::QELBrowNr))))
                g->Execute(QStringLiteral("clearLastFilterBySel"), v);
    return true;
}

bool Commands::clearFilterBySel(Variant&)
{
    toEveryGrid(QStringLiteral("clearFilterBySel"));
    return true;
}

// A value list ("Link.Field") goes to the combo cells of the sheets showing that link.
bool Commands::setValueTexts(Variant& v)
{
    const auto list = v.isObject() ? std::dynamic_pointer_cast<layout::ValueItems>(v.toObject()) : nullptr;
    if (!list)
        return true;
    const QString name = list->text(layout::ValueItems::Name);
    for (const auto& s : m_sheets.all()) {
        // A sheet without an expression must be skipped, because every name starts with an empty
        // text.
        if (!s || !s->cellArray().isArray() || s->expr().isEmpty() || !name.startsWith(s->expr(), Qt::CaseInsensitive))
            continue;
        // The extra 1 skips the dot: for "Items.Unit" and the expression "Items" (5 characters),
        // mid(6) leaves "Unit", which is compared with the cells' expressions.
        const QString rest = name.mid(s->expr().size() + 1);
        for (const Variant& c : s->cellArray().array().items()) {
            const auto cell = c.isObject() ? std::dynamic_pointer_cast<layout::CellInfo>(c.toObject()) : nullptr;
            // The matching cells share the one list object; none gets a copy of its own.
            if (cell && cell->type() == 8 && sameName(cell->expr(), rest))
                cell->setSlot(layout::CellInfo::ListItems, Variant(ObjectPtr(list)));
        }
    }
    return true;
}

bool Commands::refreshLayout(Variant&)
{
    toEveryGrid(QStringLiteral("cmdRefreshLayout"));
    return true;
}

bool Commands::activeObject(Variant& v)
{
    if (QELGrid* g = activeGridIfAny())
        v = Variant(ObjectPtr(g->DocOB()->DataOB()));
    return true;
}

bool Commands::activeContext(Variant& v)
{
    // This caption is the text clearLastFilterBySel compares with the Context of its bag.
    if (const auto s = m_b.activeInfo())
        v = Variant(s->caption());
    return true;
}

// The head record's bookmark: every wrapper follows the head's new row.
bool Commands::setBookmark(Variant& v)
{
    // Set before DataOB is read below, so that the head handed to the wrappers is the one at the
    // new bookmark. It stands outside the quiet block, whose error action does not cover it.
    m_b.DocOB()->DataBKM = v;
    Proc quiet(m_bug, QStringLiteral("QELBrowser.setBookmark"));
    quiet.setErrorAction(action::Quiet);
    quiet.run([&] {
        const SDObjectPtr head = m_b.DocOB()->DataOB();
        // The entry "_" and data of another type than QELObjCache are not moved.
        for (const auto& [key, data] : m_data.entries()) {
            if (key != QLatin1String("_") && sameName(data->Data()->typeName(), QStringLiteral("QELObjCache")))
                m_data.followHead(data, head);
        }
    });
    return true;
}

bool Commands::setRowBookmark(Variant& v)
{
    if (QELGrid* g = activeGridIfAny()) {
        g->showBookmark(v);
        // Keyboard focus goes to the grid once the row is shown, so typing continues there.
        g->GridCtrl()->setFocus();
    }
    return true;
}

bool Commands::rowBookmark(Variant& v)
{
    // The grid knows this command as "getBookmark", without the "Row" of the browser's name.
    if (QELGrid* g = activeGridIfAny())
        g->Execute(QStringLiteral("getBookmark"), v);
    return true;
}

bool Commands::selectAllRecords(Variant&)
{
    if (QELGrid* g = activeGridIfAny()) {
        Variant none = Variant::missing();
        g->Execute(QStringLiteral("SelectAllRecords"), none);
        g->GridCtrl()->setFocus();
    }
    // False even when the grid has selected its rows, so the answer says nothing about failure.
    return false;
}

bool Commands::listSelectRecords(Variant& v)
{
    if (QELGrid* g = activeGridIfAny()) {
        g->Execute(QStringLiteral("listSelectRecords"), v);
        g->GridCtrl()->setFocus();
    }
    return true;
}

bool Commands::closeGrids(Variant&)
{
    toEveryGrid(QStringLiteral("cmdCloseGrid"));
    return true;
}

// The grids reopened; the detail sheet of a split display follows the master's current row.
bool Commands::reopenGridsCmd(Variant&)
{
    toEveryGrid(QStringLiteral("cmdReOpenGrid"));
    // Must come after the loop over the grids: master and detail both have to be open again before
    // the detail can follow.
    m_side->followMasterAfterReopen();
    return false;
}

bool Commands::afterNewByOld(Variant&)
{
    m_side->afterNewByOld();
    return true;
}

bool Commands::beforeNewByOld(Variant& v)
{
    // A missing parameter sets an empty caption.
    m_side->setNewByOldCaption(v.isMissing() ? QString() : v.toText());
    return true;
}

bool Commands::newAmountByOld(Variant&)
{
    // Both amount commands run the same method; newAmountByQuantity passes true to rescale by the
    // quantity.
    m_side->newAmountByOld(false);
    return true;
}

bool Commands::newAmountByQuantity(Variant&)
{
    m_side->newAmountByOld(true);
    return true;
}

bool Commands::newCreditByOld(Variant&)
{
    m_side->newCreditByOld();
    return true;
}

bool Commands::onDataEdit(Variant& v)
{
    toEveryGrid(QStringLiteral("onDataEdit"), v);
    return true;
}

// Every row of the editable sheets is deleted; a deleted row stays in the set, marked, until the save.
bool Commands::clearData(Variant&)
{
    for (const auto& [key, data] : m_data.entries()) {
        const ds::CachePtr cache = data->Data();
        if (!sameName(cache->typeName(), QStringLiteral("QELObjCache")))
            continue;
        // Going on with MoveNext after Delete works because the row stays in the set; were it
        // removed, the step could pass over its neighbour. Rows already marked are not deleted
        // twice: of three rows with the second marked, Delete runs for the first and third. The
        // cache is left at its end, with no current row.
        for (cache->MoveFirst(); !cache->isEOF(); cache->MoveNext())
            if (!cache->GetProp(ds::cacheprop::Deleted).isTrue())
                cache->Delete();
    }
    return true;
}

// The sheets' captions in the language given, and the grids' columns.
bool Commands::setLanguage(Variant& v)
{
    Proc ignore(m_bug, QStringLiteral("QELBrowser.setLanguage"));
    ignore.setErrorAction(action::GoOn);
    ignore.run([&] {
        // The index is needed because a sheet's place in the array is also the index of its tab.
        for (std::size_t i = 0; i < m_sheets.all().size(); ++i) {
            const auto& s = m_sheets.all()[i];
            if (!s)
                continue;
            // Each sheet is a step of its own under the GoOn action, apart from the other sheets.
            ignore.step([&] {
                // The language has to be set before caption() is read for the tab. A value that is
                // no number gives language 0. The tab strip may hold fewer tabs than there are
                // sheets: with 3 tabs, the sheet at index 3 gets its language but no tab text.
                s->setSlot(BrowInfo::Language, Variant(int(v.toLongOr(0))));
                if (int(i) < m_b.tabStrip()->count())
                    m_b.tabStrip()->setTabText(int(i), s->caption());
            });
        }
        // The grids receive the Variant as it came, not the number derived from it for the sheets.
        for (auto& [k, g] : m_side->grids())
            g->applyLanguage(v);
    });
    return true;
}

bool Commands::attachPropHandler(Variant&)
{
    // Binding is skipped when the property handler already holds this browser, so repeating the
    // command does not bind again.
    if (PropHandler::instance().OB() != static_cast<ILayoutProps*>(&m_b))
        m_side->bindPropHandler();
    return true;
}

}  // namespace qel::browser
