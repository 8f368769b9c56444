/*
 * Requests by name are carried out here for a grid. execute looks the name up in a table of member
 * functions and passes the one Variant on, which serves as input, as output or as both. Handlers
 * work on the grid's public face and ask m_side for what lies behind it, such as binding the rows
 * again or loading columns. Script properties come by another way: uiObject hands out an object
 * whose callbacks lead to getProperty, letProperty and setPropertyObject. The closed and disabled
 * flags are kept here and read by others through closed() and disabled().
 */
#include "client/grid/gridrequests.h"

#include "client/document/cellvalue.h"
#include "client/document/docobject.h"
#include "client/document/uiobject.h"
#include "client/grid/gridconst.h"
#include "client/grid/gridlookup.h"
#include "client/grid/gridview.h"
#include "client/grid/qelgrid.h"
#include "components/dataserver/server/params.h"
#include "components/layout/cellinfo.h"
#include "components/layout/linkinfo.h"
#include "components/layout/sheetinfo.h"
#include "platform/error.h"

#include <QtCore/QHash>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>

namespace qel::grid {

using layout::CellInfo;

namespace {

bool named(const QString& name, const char* what)
{
    return name.compare(QLatin1String(what), Qt::CaseInsensitive) == 0;
}

// The row IDs of a comma-separated text; parts that are no whole number are left out.
std::vector<int32_t> idsOf(const QString& text)
{
    // "3, 7,x,,9" gives 3, 7 and 9; order and duplicates are kept.
    std::vector<int32_t> ids;
    for (const QString& part : text.split(QLatin1Char(','))) {
        bool ok = false;
        const int32_t id = part.trimmed().toInt(&ok);
        if (ok)
            ids.push_back(id);
    }
    return ids;
}

}  // namespace

const QHash<QString, GridRequests::Handler>& GridRequests::table()
{
    struct Row {
        const char* name;
        Handler handler;
    };
    // Built once, on the first call. The keys are stored in lower case, so each lookup must lower
    // its name first, as knows and execute do.
    static const QHash<QString, GridRequests::Handler> rows = [] {
        const Row list[] = {
            {"UnloadLinkForm", &GridRequests::unloadLinkForm},
            {"ShowAsDocument", &GridRequests::showAsDocument},
            {"cmdSelectRecordID", &GridRequests::answerChoice},
            {"cmdRefreshLayout", &GridRequests::refreshLayout},
            {"getActiveCell", &GridRequests::activeCell},
            {"setFilter", &GridRequests::setFilter},
            {"setOrder", &GridRequests::setOrder},
            {"listSetID", &GridRequests::setId},
            {"SelectAllRecords", &GridRequests::selectAll},
            {"listSelectRecords", &GridRequests::selectRecords},
            {"GetSelBookmarks", &GridRequests::selBookmarks},
            {"setBookmark", &GridRequests::setBookmark},
            {"getBookmark", &GridRequests::getBookmark},
            {"cmdCloseGrid", &GridRequests::closeGrid},
            {"cmdReOpenGrid", &GridRequests::reopenGrid},
            {"getFilterBySel", &GridRequests::filterBySel},
            {"getRowFilter", &GridRequests::rowFilter},
            {"getExRowFilter", &GridRequests::exRowFilter},
            {"clearFilterBySel", &GridRequests::clearFilterBySel},
            {"clearLastFilterBySel", &GridRequests::clearLastFilterBySel},
            {"cmdClearSelection", &GridRequests::clearSelection},
            {"cmdCellUpdate", &GridRequests::cellUpdate},
            {"cmdViewRefresh", &GridRequests::viewRefresh},
            {"cmdViewRefreshAll", &GridRequests::viewRefresh},
            {"setValueTexts", &GridRequests::valueTexts},
            {"SetBrowInfo", &GridRequests::setBrowInfo},
            {"setLanguage", &GridRequests::setLanguage},
            {"cmdGridDisable", &GridRequests::gridDisable},
            {"cmdGridEnable", &GridRequests::gridEnable},
            {"cmdSwapCache", &GridRequests::swapCache},
            {"GetIQELUIObject", &GridRequests::uiObject},
        };
        QHash<QString, GridRequests::Handler> byName;
        // A name entered twice, in whatever case, would keep only its later handler.
        for (const Row& row : list)
            byName.insert(QString::fromLatin1(row.name).toLower(), row.handler);
        return byName;
    }();
    return rows;
}

GridRequests::GridRequests(QELGrid& grid, std::unique_ptr<Grid> side) : m_grid(grid), m_side(std::move(side)) {}

GridRequests::~GridRequests() = default;

bool GridRequests::knows(const QString& command)
{
    return table().contains(command.toLower());
}

bool GridRequests::execute(const QString& command, Variant& param)
{
    // An unknown name gives a null member pointer, which the test below catches before the call.
    // The handler's own false looks the same to the caller; knows tells the two apart.
    const Handler handler = table().value(command.toLower());
    return handler && (this->*handler)(param);
}

void GridRequests::detach()
{
    // Scripts may still hold the object given out by uiObject, and its callbacks use this instance
    // through a plain pointer, so the tie has to be cut before the instance goes. There is nothing
    // to cut when no script asked for it.
    if (m_uiObject)
        m_uiObject->detach();
}

// --- sub-commands ---------------------------------------------------------------------------------------------------

bool GridRequests::unloadLinkForm(Variant&)
{
    return m_grid.UnloadLinkForm();
}

bool GridRequests::showAsDocument(Variant& param)
{
    return m_grid.ShowAsDocument(param);
}

bool GridRequests::answerChoice(Variant& param)
{
    return m_side->answerChoice(param);
}

bool GridRequests::refreshLayout(Variant&)
{
    return m_side->refreshLayout();
}

bool GridRequests::activeCell(Variant& param)
{
    const auto cell = cellAt(m_grid, m_grid.Col());
    // Having no current cell is an answer too: the caller gets Nothing and true.
    param = cell ? Variant(ObjectPtr(cell)) : Variant::nothing();
    return true;
}

bool GridRequests::setFilter(Variant& param)
{
    if (!m_grid.SheetOB())
        return false;
    const ds::CachePtr cache = m_grid.SheetOB()->Data();
    // Clearing a filter that is already blank is refused, which saves a re-bind. Setting the same
    // non-blank filter again does go through, unlike an unchanged order in setOrder.
    if (cache->Filter().trimmed().isEmpty() && param.toText().trimmed().isEmpty())
        return false;
    cache->setFilter(param.toText());
    m_grid.Rebind();
    return true;
}

bool GridRequests::setOrder(Variant& param)
{
    if (!m_grid.SheetOB())
        return false;
    const ds::CachePtr cache = m_grid.SheetOB()->Data();
    if (cache->Order().compare(param.toText(), Qt::CaseInsensitive) == 0)
        return false;
    // The cache takes the order before the re-bind, so the grid is bound to rows already in their
    // new sequence.
    cache->setOrder(param.toText());
    m_grid.PrepareSort(param.toText());
    m_grid.Rebind();
    return true;
}

bool GridRequests::setId(Variant& param)
{
    const auto condition = idCondition(param);
    const SDObjectPtr& sheet = m_grid.SheetOB();
    // The tests run left to right: the sheet is known to exist before its data is searched. A hit
    // leaves the cache on the found row, whose bookmark then becomes both the document's and the
    // grid's; a miss changes neither.
    if (!sheet || !condition || !sheet->Data()->Find(*condition, 0))
        return false;
    m_grid.DocOB()->DataBKM = sheet->Data()->Bookmark();
    m_grid.setBookmark(m_grid.DocOB()->DataBKM);
    return true;
}

bool GridRequests::selectAll(Variant&)
{
    // Without a sheet this only clears the selection, yet the host still gets its message and the
    // command answers true.
    selectRows({}, true);
    m_grid.PostHostMsg(msg::SelectionChanged);
    return true;
}

bool GridRequests::selectRecords(Variant& param)
{
    selectRows(idsOf(param.toText()), false);
    m_grid.PostHostMsg(msg::SelectionChanged);
    return true;
}

bool GridRequests::selBookmarks(Variant& param)
{
    // The selected rows for the scripts (Doc.SelBookmarks): of a list with
    // its own row cache, or of a row sheet or linked list shown.
    if (!m_grid.rowCache && !(m_grid.isVisible() && (!m_grid.LinkName.isEmpty() || m_grid.FullCache())))
        return false;
    param = Variant(VariantArray::fromList(m_grid.SelBookmarks()));
    return true;
}

bool GridRequests::setBookmark(Variant& param)
{
    return showBookmark(param);
}

bool GridRequests::showBookmark(const Variant& bookmark)
{
    if (!m_grid.SheetOB() || m_grid.DataChangedFlag())
        return false;
    m_grid.setBookmark(bookmark);
    return true;
}

bool GridRequests::getBookmark(Variant& param)
{
    if (!m_grid.SheetOB())
        return false;
    // While the grid is closed its position is the row waiting to be shown, not the one on screen,
    // so a script that sets a row and reads it back gets a consistent answer.
    param = m_closed ? m_side->deferredBookmark() : m_grid.Bookmark();
    return true;
}

bool GridRequests::closeGrid(Variant&)
{
    if (!m_grid.SheetOB())
        return false;
    // Closing only raises the flag; the rows stay bound until reopenGrid binds them again.
    m_closed = true;
    return true;
}

bool GridRequests::reopenGrid(Variant& param)
{
    if (!m_grid.SheetOB())
        return false;
    m_closed = false;
    // A row given by the caller replaces the waiting one, and must be in place before the re-bind
    // below that goes to it. Without a parameter an earlier waiting row stays as it is.
    if (!param.isEmpty() && !param.isMissing())
        m_side->deferTo(param);
    m_side->rebind();
    return true;
}

bool GridRequests::filterBySel(Variant& param)
{
    // The three filter commands share FilterBySel: this one passes the script's text with both
    // flags off, the next two pass no text and set one flag each.
    param = Variant(m_grid.FilterBySel(param.isMissing() ? QString() : param.toText(), false, false));
    return true;
}

bool GridRequests::rowFilter(Variant& param)
{
    param = Variant(m_grid.FilterBySel(QString(), true, false));
    return true;
}

bool GridRequests::exRowFilter(Variant& param)
{
    param = Variant(m_grid.FilterBySel(QString(), false, true));
    return true;
}

bool GridRequests::clearFilterBySel(Variant&)
{
    for (const auto& cell : m_grid.cells())
        cell->setSlot(CellInfo::SelFilter, Variant(QString()));
    // Only the header is repainted: the marks are gone, but the cache's filter is not touched
    // here.
    m_grid.GridCtrl()->horizontalHeader()->viewport()->update();
    return true;
}

// The filter step taken back was the cell's of the bag ("CI"): only its mark
// goes, the marks of the steps still in force stay; none names the cell when
// another step still filters by it. Without a bag every mark goes.
bool GridRequests::clearLastFilterBySel(Variant& param)
{
    const auto bag = param.isObject() ? std::dynamic_pointer_cast<ds::IQELParamsImpl>(param.toObject()) : nullptr;
    if (!bag)
        return clearFilterBySel(param);
    const Variant cell = bag->Item(QStringLiteral("CI"));
    const ObjectPtr undone = cell.isObject() ? cell.toObject() : nullptr;
    // Cells are compared by identity, not by name, so another cell with the same expression keeps
    // its mark. A bag whose "CI" holds no object leaves every mark in place.
    for (const auto& c : m_grid.cells())
        if (undone && c.get() == undone.get())
            c->setSlot(CellInfo::SelFilter, Variant(QString()));
    m_grid.GridCtrl()->horizontalHeader()->viewport()->update();
    return true;
}

bool GridRequests::clearSelection(Variant&)
{
    m_grid.GridCtrl()->selectionModel()->clearSelection();
    m_grid.FooterRefresh(false);
    return true;
}

bool GridRequests::cellUpdate(Variant&)
{
    // An open editor is closed first; with none open there is nothing to do and the answer is
    // still true.
    if (m_grid.GridCtrl()->editorOpen())
        m_grid.GridCtrl()->closeCellEditor(true);
    return true;
}

bool GridRequests::viewRefresh(Variant&)
{
    return refreshAll();
}

bool GridRequests::refreshAll()
{
    if (!m_grid.SheetOB())
        return false;
    // The bookmark is taken before the data is read again, since that may move the cache, and
    // handed to the document before the re-bind, which can then return to the same row.
    const Variant at = m_grid.Bookmark();
    m_grid.SheetOB()->Data()->Refresh(true);
    m_grid.DocOB()->DataBKM = at;
    m_side->rebind();
    return true;
}

bool GridRequests::valueTexts(Variant& param)
{
    // A parameter that is no object and an object of another kind both end as null, so one test
    // covers the two.
    const auto list = std::dynamic_pointer_cast<layout::ValueItems>(param.isObject() ? param.toObject() : nullptr);
    if (!list)
        return false;
    // The list goes to each Select cell whose expression equals the list's name, and those cells
    // share the one object. Marking them stale comes before the reload, so the model is refreshed
    // with the new list in place.
    for (const auto& cell : m_grid.cells())
        if (cell->type() == celltype::Select &&
            cell->expr().compare(list->text(layout::ValueItems::Name), Qt::CaseInsensitive) == 0) {
            cell->setSlot(CellInfo::ListItems, Variant(ObjectPtr(list)));
            cell->setSlot(CellInfo::Stale, Variant(true));
        }
    m_grid.model()->reload();
    return true;
}

// --- a rows browser's row sheet -------------------------------------------------------------------------------------

bool GridRequests::setBrowInfo(Variant& param)
{
    // Answers False, as the browser expects, though the description is taken.
    auto brow = param.isObject() ? std::dynamic_pointer_cast<layout::BrowInfo>(param.toObject()) : nullptr;
    if (!brow)
        return false;
    QELGrid& g = m_grid;
    // The object is kept for browInfo(), while its texts and numbers are copied now; changing the
    // object later does not reach the copies.
    m_browInfo = brow;
    m_grid.DocOB()->LOID = int32_t(brow->number(layout::BrowInfo::LOID));
    g.Valid = brow->text(layout::BrowInfo::Valid);
    g.When = brow->text(layout::BrowInfo::When);
    g.OnGetStyle = brow->text(layout::BrowInfo::OnGetStyle);
    g.OnAddNew = brow->text(layout::BrowInfo::OnAddNew);
    g.OnDelete = brow->text(layout::BrowInfo::OnDelete);
    g.SheetName = brow->text(layout::BrowInfo::SheetName);
    g.DocName = brow->text(layout::BrowInfo::DocName);
    g.DocNr = int(brow->number(layout::BrowInfo::DocNr));
    return false;
}

bool GridRequests::setLanguage(Variant& param)
{
    // A value that cannot be read as a number counts as language 0.
    applyLanguage(int(param.toLongOr(0)));
    return true;
}

void GridRequests::applyLanguage(int language)
{
    // Every cell takes the language; the captions follow it.
    QELGrid& g = m_grid;
    for (const auto& cell : m_grid.cells())
        cell->setLanguage(language);
    // The signal needs a valid column range; with no cells the last column would be -1, so it is
    // left out.
    if (!g.cells().empty())
        Q_EMIT g.model()->headerDataChanged(Qt::Horizontal, 0, g.model()->columnCount() - 1);
    m_side->columnsFollowLanguage();
}

bool GridRequests::gridDisable(Variant&)
{
    return enableGrid(false);
}

bool GridRequests::gridEnable(Variant&)
{
    return enableGrid(true);
}

// The master/detail lock of a detail's rows: while disabled they take no
// edits, no new row and no re-bind.
bool GridRequests::enableGrid(bool on)
{
    if (!m_grid.SheetOB())
        return false;
    const bool disable = !on;
    // The lock is a state, not a count: two disables are undone by one enable, and repeating a
    // state answers true without a re-bind.
    if (disable == m_disabled)
        return true;
    m_disabled = disable;
    // Lifting this lock does not free a grid that is locked for its own reasons: with Locked()
    // true the model stays locked after an enable.
    m_grid.model()->setLocked(disable || m_grid.Locked());
    if (disable)
        m_grid.model()->setAddNewRow(false);
    else
        m_side->updateAddNewRow();
    // Re-binds are held off while disabled, so the rows are bound again on enabling. The flag was
    // cleared above, before this call, because a re-bind still seeing it set would be held off
    // too.
    if (!disable)
        m_side->rebind();
    return true;
}

bool GridRequests::swapCache(Variant& param)
{
    // The detail's rows swapped in without building the columns again.
    // Answers False, as the browser expects, though the data is swapped.
    auto data = param.isObject() ? std::dynamic_pointer_cast<SDObject>(param.toObject()) : nullptr;
    if (!data)
        return false;
    // Stays null when the new cache is closed or empty; only a cache with rows can be put on its
    // first one.
    Variant first = Variant::null();
    const ds::CachePtr cache = data->Data();
    if (cache->isOpen() && cache->RecordCount() > 0) {
        cache->MoveFirst();
        first = cache->Bookmark();
    }
    m_grid.Refresh(data, first, Variant::missing());
    return false;
}

// The object is made once and given out again on later requests, so scripts asking twice hold the
// same one.
bool GridRequests::uiObject(Variant& param)
{
    // The grid's face to the scripts.
    if (!m_uiObject)
        m_uiObject = UIObject::make({[this](const QString& name) { return getProperty(name); },
                                     [this](const QString& name, const Variant& v) { letProperty(name, v); },
                                     [this](const QString& name, const ObjectPtr& o) {
                                         // Setting an object that is no parameter bag is passed
                                         // over silently.
                                         if (auto bag = std::dynamic_pointer_cast<ds::IQELParamsImpl>(o))
                                             setPropertyObject(name, *bag);
                                     }});
    param = Variant(ObjectPtr(m_uiObject));
    return true;
}

// --- script properties ----------------------------------------------------------------------------------------------

Variant GridRequests::getProperty(const QString& name)
{
    QELGrid& g = m_grid;
    // An Error while reading is reported and the property reads as empty, the same answer an
    // unknown name gets; other exceptions pass through.
    try {
        if (named(name, "Cells")) {
            std::vector<Variant> cells;
            for (const auto& c : m_grid.cells())
                cells.push_back(Variant(ObjectPtr(c)));
            return Variant(VariantArray::fromList(std::move(cells)));
        }
        if (named(name, "EditOnly"))
            return Variant(g.EditOnly);
        if (named(name, "Active")) {
            QWidget* focus = QApplication::focusWidget();
            // Focus inside a child of the grid control, such as an open cell editor, counts as
            // active as well.
            return Variant(focus && (focus == m_grid.GridCtrl() || m_grid.GridCtrl()->isAncestorOf(focus)));
        }
        if (named(name, "Enabled"))
            return Variant(g.isEnabled());
    } catch (const Error&) {
        reportIgnoredError();
    }
    return Variant();
}

// The owning document's add and delete buttons follow EditOnly and FullEdit.
void GridRequests::ownerButtons()
{
    // A document without a script object has no buttons to set. With EditOnly on, both buttons are
    // withheld unless FullEdit is on too.
    if (const DocObjectPtr owner = m_grid.DocOB()->ScriptOB()) {
        owner->noDeleteBtn = m_grid.EditOnly && !m_grid.FullEdit;
        owner->noAddNewBtn = m_grid.EditOnly && !m_grid.FullEdit;
    }
}

void GridRequests::letProperty(const QString& name, const Variant& value)
{
    QELGrid& g = m_grid;
    try {
        // The value is converted before the name is looked at, and inside the try, so an Error
        // from the conversion is reported and no property changes.
        const bool on = value.toBool();
        if (named(name, "EditOnly")) {
            if (on == g.EditOnly)
                return;
            g.EditOnly = on;
            // Each permission is written back with its current value so that its setter runs again
            // under the new EditOnly; EditOnly therefore has to be assigned first.
            g.setAllowAddNew(g.AllowAddNew());
            g.setAllowDelete(g.AllowDelete());
            ownerButtons();
        } else if (named(name, "Active")) {
            // Only switching on has an effect, and only for a visible grid. The focus is asked for
            // by a posted message instead of being moved inside the script's call.
            if (on && m_grid.GridCtrl()->isVisible())
                g.PostMsg(msg::Focus);
        } else if (named(name, "Enabled")) {
            g.setEnabled(on);
        } else if (named(name, "FullEdit")) {
            // FullEdit carries AutoSave along: both are switched on and off together.
            g.setAutoSave(on);
            g.FullEdit = on;
            ownerButtons();
        }
    } catch (const Error&) {
        reportIgnoredError();
    }
}

void GridRequests::setPropertyObject(const QString& name, const ds::IQELParamsImpl& bag)
{
    QELGrid& g = m_grid;
    try {
        if (named(name, "ColumnInfo"))
            columnInfo(bag);
        else if (named(name, "TreeInfo")) {
            g.TreeSrc = bag.text(QStringLiteral("TreeSrc"));
            g.TreeName = bag.text(QStringLiteral("TreeName"));
            // A tree without a named display field falls back to "Description".
            if (g.TreeName.isEmpty())
                g.TreeName = QStringLiteral("Description");
            g.TreeFields = bag.text(QStringLiteral("TreeFields"));
            // The permission is only ever granted here; further tree information does not take it
            // back.
            if (const DocObjectPtr owner = m_grid.DocOB()->ScriptOB(); owner && !owner->canViewStructure)
                owner->canViewStructure = true;
        }
    } catch (const Error&) {
        reportIgnoredError();
    }
}

namespace {

// The column a "ColumnInfo" section adds (none of the grid's cells has its name).
std::shared_ptr<CellInfo> addedColumn(const ds::IQELParamsImpl& section, const QString& name)
{
    auto cell = CellInfo::make();
    cell->setType(celltype::Data);
    cell->setEditable(!section.flag(QStringLiteral("Locked")));
    // Defaults for what the section leaves out: the column is shown, and the section's name serves
    // as its expression.
    cell->setVisible(section.Exists(QStringLiteral("Visible")) ? section.flag(QStringLiteral("Visible")) : true);
    cell->setExpr(section.Exists(QStringLiteral("Expr")) ? section.text(QStringLiteral("Expr")) : name);
    cell->setCaption(section.text(QStringLiteral("Caption")));
    // Just the entries present are copied, so a new cell keeps its own initial value for the
    // others; the width below is treated the same way.
    for (const auto& [key, slot] : {std::pair{"Valid", CellInfo::Valid}, std::pair{"When", CellInfo::When},
                                    std::pair{"OnDisplay", CellInfo::OnDisplay},
                                    std::pair{"OnGetStyle", CellInfo::OnGetStyle}})
        if (section.Exists(QLatin1String(key)))
            cell->setSlot(slot, Variant(section.text(QLatin1String(key))));
    if (section.Exists(QStringLiteral("Width")))
        cell->setWidth(section.Item(QStringLiteral("Width")).toLongOr(0));
    return cell;
}

}  // namespace

void GridRequests::columnInfo(const ds::IQELParamsImpl& bag)
{
    QELGrid& g = m_grid;
    const bool allShown = m_grid.DocOB()->DesignMode() || m_grid.DocOB()->ViewAllFieldsMode();
    for (const ds::ParamsPtr& section : bag.items()) {
        // A section with no entries is skipped whole, so a bare name neither changes a column nor
        // adds one.
        if (!section || section->items().empty())
            continue;
        const QString n = section->Name();
        bool matched = false;
        // The loop goes on after a match: every cell answering to the name is changed, not only
        // the first.
        for (int i = 0; i < g.cellCount(); ++i) {
            const auto& cell = m_grid.cells()[std::size_t(i)];
            const QString script = cell->text(CellInfo::ScriptName);
            // A script name hides the expression: a cell with script name "Price" and expression
            // "UnitPrice" is found as Price, not as UnitPrice.
            const QString id = script.isEmpty() ? cell->expr() : script;
            if (id.compare(n, Qt::CaseInsensitive) != 0)
                continue;
            matched = true;
            // Follows Expr and ValueFilter only, as these affect what the column loads. Both are
            // set before the load below, so a section with the two loads the column once; a new
            // caption alone loads nothing.
            bool changed = false;
            if (section->Exists(QStringLiteral("Expr"))) {
                cell->setExpr(section->text(QStringLiteral("Expr")));
                changed = true;
            }
            if (section->Exists(QStringLiteral("ValueFilter"))) {
                cell->setSlot(CellInfo::ValueFilter, Variant(section->text(QStringLiteral("ValueFilter"))));
                changed = true;
            }
            if (section->Exists(QStringLiteral("Caption")))
                cell->setCaption(section->text(QStringLiteral("Caption")));
            if (changed) {
                m_side->loadColumn(*cell);
                cell->setSlot(CellInfo::Stale, Variant(true));
            }
            if (section->Exists(QStringLiteral("Visible"))) {
                cell->setVisible(section->flag(QStringLiteral("Visible")));
                // In design mode or with all fields shown, the cell remembers its new visibility
                // but the column on screen is left alone. The cell's index is used as the
                // column's.
                if (!allShown)
                    m_grid.GridCtrl()->setColumnHidden(i, !cell->visible());
            }
        }
        // An unmatched section creates a column only if it carries an "AddColumn" entry; otherwise
        // it is ignored. The new cell goes after the others, so existing indexes stay valid.
        if (!matched && section->Exists(QStringLiteral("AddColumn"))) {
            auto cell = addedColumn(*section, n);
            m_side->loadColumn(*cell);
            m_side->addCell(cell);
        }
    }
    // Applied once for all sections, after the last cell was changed or added, and followed by the
    // reload that shows the result.
    m_side->applyColumns();
    m_grid.model()->reload();
}

void GridRequests::selectRows(const std::vector<int32_t>& ids, bool all)
{
    QELGrid& g = m_grid;
    auto* selection = m_grid.GridCtrl()->selectionModel();
    // Cleared before the sheet is tested, so without a sheet the old selection is gone all the
    // same.
    selection->clearSelection();
    if (!m_grid.SheetOB())
        return;
    const ds::CachePtr cache = m_grid.SheetOB()->Data();
    QItemSelection rows;
    // Col() can be negative when no column is current; column 0 then stands in. One column is
    // enough, because the Rows flag at the end widens the selection to whole rows.
    const int col = std::max(g.Col(), 0);
    const auto add = [&](int row) {
        // A negative row means the model does not show that record, and it is left out.
        if (row >= 0)
            rows.select(m_grid.model()->index(row, col), m_grid.model()->index(row, col));
    };
    if (all) {
        if (m_grid.model()->allRows() > 0)
            rows.select(m_grid.model()->index(0, col), m_grid.model()->index(m_grid.model()->cacheRows() - 1, col));
    } else {
        for (int32_t id : ids) {
            // The try is inside the loop: an ID whose lookup fails is reported and the remaining
            // ones are still selected.
            try {
                if (cache->Find(QStringLiteral("ID=") + QString::number(id), 0))
                    add(m_grid.model()->rowOf(cache->Bookmark()));
            } catch (const Error&) {
                reportIgnoredError();
            }
        }
        // The lookups moved the cache, so the sheet is positioned again by the grid's bookmark.
        // Selecting all does no lookup and needs no such step.
        m_side->positionSheet(g.Bookmark());
    }
    // The collected rows are selected in one call, so listeners hear of one change instead of one
    // for each row.
    selection->select(rows, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    g.FooterRefresh(false);
}

}  // namespace qel::grid
