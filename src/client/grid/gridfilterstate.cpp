/*
 * Turns header clicks and cell selections into order and filter text for the grid's data cache,
 * and records the outcome as marks in the columns' slots. The cache holds the order and filter in
 * force; the slots SortOrder, SelFilter and ColRowFilter hold what headerMarks later reads.
 * FilterBySel builds a condition and leaves the cache's filter alone, while HeaderClick and
 * LetRowFilter change the cache and fall back to an earlier text when it refuses. A rebind has to
 * follow the cache change, and the current cell and sideways scroll are put back after it.
 */
#include "client/grid/gridfilterstate.h"

#include "client/document/cellvalue.h"
#include "client/document/docobject.h"
#include "client/grid/gridconst.h"
#include "client/grid/gridfilter.h"
#include "client/grid/shownterms.h"
#include "client/grid/gridview.h"
#include "client/grid/qelgrid.h"
#include "components/dataserver/server/connection.h"
#include "components/layout/cellinfo.h"
#include "platform/error.h"
#include "shared/uistrings.h"

#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QScrollBar>

namespace qel::grid {

using layout::CellInfo;

namespace {

// The type of the field a path through links reaches ("Partner.Name", or
// one in a three-letter aggregate: "MAX(Partner.DueDate)"); 0 when the
// path cannot be read.
int linkedFieldType(QString path, ds::QELObjCache& data)
{
    // "MAX(Partner.DueDate)" has 20 characters: dropping the first 4 and the closing bracket
    // leaves the 15 of "Partner.DueDate". The link lookup is given the bare path, not the
    // aggregate.
    if (path.size() > 4 && path.at(3) == QLatin1Char('(') && path.endsWith(QLatin1Char(')')))
        path = path.mid(4, path.size() - 5);
    try {
        const ds::ParamsPtr params = ds::IQELParamsImpl::create();
        params->setItem(QStringLiteral("Field"), Variant(path));
        return int(data.CallMethod(ds::cachemethod::LinkedFieldType, params, Variant(0)).toLongOr(0));
    } catch (const Error&) {
        return 0;   // the filter then compares the text
    }
}

// What the filter reads of a column and of the rows' data.
FilterInput columnInput(const CellInfo& cell, ds::QELObjCache& data)
{
    FilterInput in;
    in.field = cell.expr();
    in.dataType = cell.dataType();
    // A field reached through links has the type the linked table gives it.
    const bool counted = in.field.contains(QLatin1String("SUM("), Qt::CaseInsensitive)
                         || in.field.contains(QLatin1String("COUNT("), Qt::CaseInsensitive);
    // SUM and COUNT keep the column's own type here because filterBySelection sets Double or Long
    // for them itself. A field starting with "@" gets no condition there, so the lookup would be
    // wasted.
    if (in.field.contains(QLatin1Char('.')) && !counted && !in.field.startsWith(QLatin1Char('@')))
        in.dataType = linkedFieldType(in.field, data);
    in.cellType = cell.type();
    in.onDisplay = cell.text(CellInfo::OnDisplay);
    in.objectType = data.TypeName();
    in.items = cell.listItems();
    in.linkKeyField = cell.text(CellInfo::LinkKeyField);
    if (const auto connection = data.Connection())
        in.dbKind = connection->DBKind();
    return in;
}

// The term a column orders by: the text it shows of a field kept in every
// language (shownterms.h), else its expression.
QString sortFieldOf(const CellInfo& cell, const ds::CachePtr& data)
{
    // PrepareSort passes null data when no sheet is attached, so the test for data must come
    // before the dereference below.
    if (!data || !showsUserLanguage(cell))
        return cell.expr();
    return orderTerm(*data, cell.expr());
}

}  // namespace

GridFilterState::GridFilterState(QELGrid& grid, std::unique_ptr<Grid> side) : m_grid(grid), m_side(std::move(side)) {}

GridFilterState::~GridFilterState() = default;

void GridFilterState::reset()
{
    // The cache's filter and the columns' marks are not touched here; just the remembered
    // narrowing goes.
    m_rowFilter.forget();
}

bool GridFilterState::PrepareSort(const QString& orderText)
{
    const ds::CachePtr data = m_grid.SheetOB() ? m_grid.SheetOB()->Data() : nullptr;
    // Each column's slot is written anew, so a mark from an earlier order does not linger. The
    // term comes from sortFieldOf, as in HeaderClick, so that both look for a column under the
    // same text.
    for (const auto& cell : m_grid.cells())
        cell->setSlot(CellInfo::SortOrder, Variant(sortStateIn(orderText, sortFieldOf(*cell, data))));
    m_grid.GridCtrl()->horizontalHeader()->viewport()->update();
    return true;
}

// Sorts in this order: check that nothing is being edited, remember the row's ID, set the new
// order, renew the marks, find the row again, rebind. Any failure before the marks are renewed
// leaves them as they were.
bool GridFilterState::HeaderClick(int col, bool shift)
{
    Proc p(m_side->bug(), QStringLiteral("QELGrid.BrowGrid_HeadClick"), Proc::LocalTop);
    p.setErrorAction(action::Quiet);
    return p.run(false, [&] {
        // Sorting rebinds the rows, so it is refused while a row edit or an unsaved document
        // change is pending, as well as for a column without a cell, a missing sheet or a closed
        // grid.
        const auto cell = cellAt(m_grid, col);
        if (!cell || !m_grid.SheetOB() || m_side->closed() || m_side->rowEdited() || m_grid.DocOB()->isChanged)
            return false;
        if (m_grid.GridCtrl()->editorOpen())
            return false;
        if (!sortableByClick(*cell))
            return false;
        const ds::CachePtr cache = m_grid.SheetOB()->Data();
        // The current row is found again by its ID after the new order.
        Variant id;
        try {
            const Variant at = m_grid.Bookmark();
            if (!at.isNull() && !at.isEmpty()) {
                // The ID is read from the cache's own position, so the cache must be put on the
                // grid's current row first.
                m_side->positionSheet(at);
                id = cache->Field(QStringLiteral("ID"));
            }
        } catch (const Error&) {
            qel::reportIgnoredError();
            // No current row, or rows without an ID: no row is found again.
        }
        const QString field = sortFieldOf(*cell, cache);
        const QString oldState = cell->text(CellInfo::SortOrder);
        // Kept so that a refused order can be undone below.
        const QString oldOrder = cache->Order();
        const QString state = nextSortOrder(oldState);
        const QString order = orderAfterClick(oldOrder, field, sortTerm(field, state), shift);
        try {
            cache->setOrder(order);
        } catch (const Error& e) {
            // The new order was refused: the old one is set again, and the return comes before the
            // marks and the view are changed. A failure of this second attempt is reported but
            // does not replace the first reason in the status.
            try {
                cache->setOrder(oldOrder);
            } catch (const Error&) {
                reportIgnoredError();
            }
            m_side->setStatus(e.description());
            return false;
        }
        // The marks show the order as it stands (a second path through a
        // link is not in it).
        for (const auto& each : m_grid.cells())
            each->setSlot(CellInfo::SortOrder, Variant(sortStateIn(order, sortFieldOf(*each, cache))));
        // Cleared before the search, so that an ID that is not found leaves no bookmark from the
        // old order to be set after the rebind.
        m_grid.DocOB()->DataBKM = Variant::null();
        if (!id.isEmpty() && !id.isNull()) {
            const Condition c =
                searchCondition(QStringLiteral("ID"), datatype::Long, SearchType::Equal, id.toText());
            try {
                if (c.ok() && cache->Find(c.text, 0))
                    m_grid.DocOB()->DataBKM = cache->Bookmark();
            } catch (const Error&) {
                reportIgnoredError();
            }
        }
        // Read before the rebind and written back after the current cell is set, since both steps
        // can move the view sideways.
        const int scroll = m_grid.GridCtrl()->horizontalScrollBar()->value();
        m_side->rebind();
        if (!m_grid.DocOB()->DataBKM.isNull())
            m_grid.setBookmark(m_grid.DocOB()->DataBKM);
        // The clicked column becomes the current one, on whichever row is current after the
        // rebind.
        if (m_grid.Row() >= 0)
            m_grid.setCurrentCell(m_grid.Row(), col);
        m_grid.GridCtrl()->horizontalScrollBar()->setValue(scroll);
        m_grid.GridCtrl()->horizontalHeader()->viewport()->update();
        m_grid.DocOB()->NotifyContainer(QStringLiteral("ntfyOrderChanged"));
        return true;
    });
}

GridHeader::Marks GridFilterState::headerMarks(int col) const
{
    // A column without a cell gives the default marks.
    GridHeader::Marks m;
    if (const auto cell = cellAt(m_grid, col)) {
        m.selFilter = !cell->text(CellInfo::SelFilter).isEmpty();
        m.rowFilter = !cell->text(CellInfo::ColRowFilter).isEmpty();
        m.sort = cell->text(CellInfo::SortOrder);
    }
    return m;
}

// Gathers the column, the text and the selection into a FilterInput and lets filterBySelection
// write the condition. With "Berlin" in a plain text column and "Ber" selected, the start is 0 and
// the end is not reached, so the result is a Like on 'Ber*'.
QString GridFilterState::FilterBySel(const QString& qualifier, bool rowFilter, bool exclude, int col, const QString& value)
{
    Proc p(m_side->bug(), QStringLiteral("QELGrid.FilterBySel"), Proc::LocalTop);
    p.setErrorAction(action::Quiet);
    return p.run(QString(), [&] {
        const bool current = col < 0;
        // The parameter itself is replaced, so the stored-value reads and CellError below get the
        // real column instead of -1.
        if (current)
            col = m_grid.Col();
        const auto cell = cellAt(m_grid, col);
        if (!cell || !m_grid.SheetOB())
            return QString();
        if (cellvalue::showsTableList(*cell))
            return QString();
        // The type is looked up from the column's original expression, so this must run before the
        // field is swapped for its shown term.
        FilterInput in = columnInput(*cell, *m_grid.SheetOB()->Data());
        in.qualifier = qualifier;
        // A text kept in every language is compared as the column shows it
        // (a qualified field is the caller's own term).
        if (qualifier.isEmpty() && showsUserLanguage(*cell))
            in.field = shownTerm(*m_grid.SheetOB()->Data(), in.field, UIStrings::UILanguage());
        in.rowFilter = rowFilter;
        in.exclude = exclude;
        if (current) {
            in.value = m_grid.Text();
            if (auto* line = qobject_cast<QLineEdit*>(m_grid.GridCtrl()->openEditor());
                line && line->hasSelectedText()) {
                in.selected = line->selectedText();
                in.selStart = line->selectionStart();
            }
            const int row = m_grid.Row();
            // Display-script and structure cells are filtered by their stored value, because the
            // shown text may differ from it.
            if (row >= 0 && !in.onDisplay.isEmpty())
                in.stored = m_grid.model()->stored(row, col);
            else if (row >= 0 && cell->type() == celltype::Structure)
                in.stored = m_grid.model()->stored(row, col);
            // Selected rows take precedence over the cell's text in filterBySelection, so they are
            // passed on for a plain filter alone; a row filter or an exclusion stays with the
            // cell's value.
            if (!rowFilter && !exclude && !listSelectionIds().empty())
                in.selectedIds = listSelectionIds();
        } else {
            in.value = value;
            // Marking the given value as wholly selected makes it match as a whole; an empty one
            // ends as the test for an empty value.
            in.selected = value;
        }
        const FilterResult r = filterBySelection(in);
        if (r.refused) {
            m_side->refuseCell(r.error);
            Q_EMIT m_grid.CellError(col, r.error);
            m_side->setStatus(r.error);
            return QString();
        }
        // Just a plain filter marks the column here. A row filter gets its own mark in
        // LetRowFilter, once the cache has accepted it.
        if (!r.condition.isEmpty() && !rowFilter && !exclude) {
            cell->setSlot(CellInfo::SelFilter, Variant(r.condition));
            m_grid.GridCtrl()->horizontalHeader()->viewport()->update();
        }
        return r.condition;
    });
}

std::vector<int32_t> GridFilterState::listSelectionIds()
{
    std::vector<int32_t> ids;
    if (m_grid.SelBookmarks().size() < 1)
        return ids;
    int32_t count = 0;
    ids = m_grid.MakeIDArray(QString(), &count);
    // The array counts only if MakeIDArray reports at least one ID; otherwise the caller filters
    // by the cell's text.
    return count > 0 ? ids : std::vector<int32_t>();
}

bool GridFilterState::LetRowFilter(const QString& filter, int col)
{
    Proc p(m_side->bug(), QStringLiteral("QELGrid.LetRowFilter"), Proc::LocalTop);
    p.setErrorAction(action::Quiet);
    return p.run(false, [&] {
        // All columns lose the mark first, so at most one carries it afterwards, and none does
        // when the filter is empty or refused.
        for (const auto& cell : m_grid.cells())
            cell->setSlot(CellInfo::ColRowFilter, Variant(QString()));
        m_rowFilter.drop();
        if (!m_grid.SheetOB())
            return false;
        const ds::CachePtr cache = m_grid.SheetOB()->Data();
        // The row filter narrows the rows the data was loaded with: the
        // load's own filter stays and comes back when the row filter goes.
        const QString base = m_rowFilter.base(cache->Filter());
        const QString combined = grid::RowFilter::combined(base, filter);
        bool ok = true;
        try {
            cache->setFilter(combined);
        } catch (const Error& e) {
            // The cache refused the condition: the rows as loaded, the reason shown.
            ok = false;
            m_side->setStatus(e.description());
            try {
                cache->setFilter(base);
            } catch (const Error&) {
                reportIgnoredError();
            }
        }
        // With no narrowing in force the remembered base is given up too, so the next row filter
        // starts from the filter the cache has then.
        if (filter.isEmpty() || !ok)
            m_rowFilter.forget();
        if (ok && !filter.isEmpty()) {
            if (const auto cell = cellAt(m_grid, col < 0 ? m_grid.Col() : col))
                cell->setSlot(CellInfo::ColRowFilter, Variant(filter));
            m_rowFilter.narrow(filter);
        }
        const int scroll = m_grid.GridCtrl()->horizontalScrollBar()->value();
        const int current = m_grid.Col();
        // The rebind also runs after a refusal, since the cache's filter was set back to the base.
        // The result is still false then.
        m_side->rebind();
        if (m_grid.Row() >= 0 && current >= 0)
            m_grid.setCurrentCell(m_grid.Row(), current);
        m_grid.GridCtrl()->horizontalScrollBar()->setValue(scroll);
        m_grid.GridCtrl()->horizontalHeader()->viewport()->update();
        return ok;
    });
}

}  // namespace qel::grid
