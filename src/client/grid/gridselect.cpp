// The grid's selection and what works on it: sorting by header click,
// filter by selection and the row filter, the footer totals, copying rows
// (gridpaste.cpp pastes them).
#include "client/grid/qelgrid.h"

#include "client/document/cellvalue.h"
#include "client/document/docobject.h"
#include "client/grid/gridclip.h"
#include "client/grid/gridconst.h"
#include "client/grid/gridfilter.h"
#include "client/grid/gridfooter.h"
#include "client/grid/gridpaste.h"
#include "client/grid/gridsort.h"
#include "client/grid/gridview.h"
#include "components/dataserver/server/connection.h"
#include "components/dataserver/core/session.h"
#include "components/layout/linkinfo.h"
#include "platform/error.h"

#include <QtCore/QFileInfo>
#include <QtGui/QClipboard>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QScrollBar>

namespace qel {

using layout::CellInfo;

// --- selection ------------------------------------------------------------------------------------------------------

int32_t QELGrid::SelRowCount() const
{
    return int32_t(SelBookmarks().size());
}

std::vector<int32_t> QELGrid::MakeIDArray(const QString& idField, int32_t* selCount)
{
    const QString field = idField.isEmpty() ? QStringLiteral("ID") : idField;
    const std::vector<Variant> selected = SelBookmarks();
    if (selCount)
        *selCount = int32_t(selected.size());
    if (!m_sheet)
        return {};
    if (!selected.empty())
        return fieldOfRows(selected, field);
    try {
        positionSheet(Bookmark());
        return {m_sheet->Data()->Field(field).toLongOr(0)};
    } catch (const Error&) {
        reportIgnoredError();
        return {};
    }
}

std::vector<int32_t> QELGrid::MakeDocIDArray()
{
    const std::vector<Variant> selected = selBookmarksInSelectionOrder();
    if (selected.empty() || !m_sheet)
        return {0};
    std::vector<int32_t> ids = fieldOfRows(selected, QStringLiteral("ID"));
    positionSheet(Bookmark());
    return ids;
}

std::vector<int32_t> QELGrid::fieldOfRows(const std::vector<Variant>& bookmarks, const QString& field)
{
    std::vector<int32_t> values;
    const ds::CachePtr cache = m_sheet->Data();
    for (const Variant& b : bookmarks) {
        // A row that cannot be read is left out (never the value of the row before it).
        try {
            cache->setBookmark(b);
            values.push_back(cache->Field(field).toLongOr(0));
        } catch (const Error&) {
            // The row is left out.
        }
    }
    return values;
}

// --- sorting ----------------------------------------------------------------------------------------------------------

bool QELGrid::PrepareSort(const QString& orderText)
{
    for (const auto& cell : m_cells)
        cell->setSlot(CellInfo::SortOrder, Variant(grid::sortStateIn(orderText, cell->expr())));
    m_view->horizontalHeader()->viewport()->update();
    return true;
}

bool QELGrid::HeaderClick(int col, bool shift)
{
    Proc p(m_bug, QStringLiteral("QELGrid.BrowGrid_HeadClick"), Proc::LocalTop);
    p.setErrorAction(action::Quiet);
    return p.run(false, [&] {
        const auto cell = cellAt(col);
        if (!cell || !m_sheet || m_gridClosed || m_dataChanged || m_rowEditActive || m_newRowAdded || m_doc->isChanged)
            return false;
        if (m_view->editorOpen())
            return false;
        if (!grid::sortableByClick(*cell))
            return false;
        const ds::CachePtr cache = m_sheet->Data();
        // The current row is found again by its ID after the new order.
        Variant id;
        try {
            const Variant at = Bookmark();
            if (!at.isNull() && !at.isEmpty()) {
                positionSheet(at);
                id = cache->Field(QStringLiteral("ID"));
            }
        } catch (const Error&) {
            // No current row, or rows without an ID: no row is found again.
        }
        const QString field = cell->expr();
        const QString oldState = cell->text(CellInfo::SortOrder);
        const QString oldOrder = cache->Order();
        const QString state = grid::nextSortOrder(oldState);
        const QString order = grid::orderAfterClick(oldOrder, field, grid::sortTerm(field, state), shift);
        try {
            cache->setOrder(order);
        } catch (const Error& e) {
            try {
                cache->setOrder(oldOrder);
            } catch (const Error&) {
                reportIgnoredError();
            }
            setStatus(e.description());
            return false;
        }
        cell->setSlot(CellInfo::SortOrder, Variant(state));
        if (!shift)
            for (const auto& other : m_cells)
                if (other != cell)
                    other->setSlot(CellInfo::SortOrder, Variant(QString()));
        m_doc->DataBKM = Variant::null();
        if (!id.isEmpty() && !id.isNull()) {
            const grid::Condition c =
                grid::searchCondition(QStringLiteral("ID"), datatype::Long, grid::SearchType::Equal, id.toText());
            try {
                if (c.ok() && cache->Find(c.text, 0))
                    m_doc->DataBKM = cache->Bookmark();
            } catch (const Error&) {
                reportIgnoredError();
            }
        }
        const int scroll = m_view->horizontalScrollBar()->value();
        reBind();
        if (!m_doc->DataBKM.isNull())
            setBookmark(m_doc->DataBKM);
        if (Row() >= 0)
            setCurrentCell(Row(), col);
        m_view->horizontalScrollBar()->setValue(scroll);
        m_view->horizontalHeader()->viewport()->update();
        m_doc->NotifyContainer(QStringLiteral("ntfyOrderChanged"));
        return true;
    });
}

grid::GridHeader::Marks QELGrid::headerMarks(int col) const
{
    grid::GridHeader::Marks m;
    if (const auto cell = cellAt(col)) {
        m.selFilter = !cell->text(CellInfo::SelFilter).isEmpty();
        m.rowFilter = !cell->text(CellInfo::ColRowFilter).isEmpty();
        m.sort = cell->text(CellInfo::SortOrder);
    }
    return m;
}

// --- filter by selection and the row filter ---------------------------------------------------------------------------

QString QELGrid::FilterBySel(const QString& qualifier, bool rowFilter, bool exclude, int col, const QString& value)
{
    Proc p(m_bug, QStringLiteral("QELGrid.FilterBySel"), Proc::LocalTop);
    p.setErrorAction(action::Quiet);
    return p.run(QString(), [&] {
        const bool current = col < 0;
        if (current)
            col = Col();
        const auto cell = cellAt(col);
        if (!cell || !m_sheet)
            return QString();
        grid::FilterInput in;
        in.qualifier = qualifier;
        in.rowFilter = rowFilter;
        in.exclude = exclude;
        in.field = cell->expr();
        in.dataType = cell->dataType();
        in.cellType = cell->type();
        in.onDisplay = cell->text(CellInfo::OnDisplay);
        in.objectType = m_sheet->Data()->TypeName();
        in.items = cell->listItems();
        in.linkKeyField = cell->text(CellInfo::LinkKeyField);
        if (const auto connection = m_sheet->Data()->Connection())
            in.dbKind = connection->DBKind();
        if (!cell->text(CellInfo::ListShowTable).isEmpty())
            return QString();
        if (current) {
            in.value = Text();
            if (auto* line = qobject_cast<QLineEdit*>(m_view->openEditor()); line && line->hasSelectedText()) {
                in.selected = line->selectedText();
                in.selStart = line->selectionStart();
            }
            const int row = Row();
            if (row >= 0 && !in.onDisplay.isEmpty())
                in.stored = m_model->stored(row, col);
            else if (row >= 0 && cell->type() == celltype::Structure)
                in.stored = m_model->stored(row, col);
            if (!rowFilter && !exclude && !listSelectionIds().empty())
                in.selectedIds = listSelectionIds();
        } else {
            in.value = value;
            in.selected = value;
        }
        const grid::FilterResult r = grid::filterBySelection(in);
        if (r.refused) {
            m_cellError = r.error;
            Q_EMIT CellError(col, r.error);
            setStatus(r.error);
            return QString();
        }
        if (!r.condition.isEmpty() && !rowFilter && !exclude) {
            cell->setSlot(CellInfo::SelFilter, Variant(r.condition));
            m_view->horizontalHeader()->viewport()->update();
        }
        return r.condition;
    });
}

std::vector<int32_t> QELGrid::listSelectionIds()
{
    std::vector<int32_t> ids;
    if (SelBookmarks().size() < 1)
        return ids;
    int32_t count = 0;
    ids = MakeIDArray(QString(), &count);
    return count > 0 ? ids : std::vector<int32_t>();
}

bool QELGrid::LetRowFilter(const QString& filter, int col)
{
    Proc p(m_bug, QStringLiteral("QELGrid.LetRowFilter"), Proc::LocalTop);
    p.setErrorAction(action::Quiet);
    return p.run(false, [&] {
        for (const auto& cell : m_cells)
            cell->setSlot(CellInfo::ColRowFilter, Variant(QString()));
        m_rowFilter.clear();
        if (!m_sheet)
            return false;
        const ds::CachePtr cache = m_sheet->Data();
        // The row filter narrows the rows the data was loaded with: the
        // load's own filter stays and comes back when the row filter goes.
        if (!m_rowFilterBase)
            m_rowFilterBase = cache->Filter();
        const QString base = *m_rowFilterBase;
        QString combined = base;
        if (!filter.isEmpty())
            combined = base.trimmed().isEmpty() ? filter
                                                : QLatin1Char('(') + base + QStringLiteral(") AND (") + filter + QLatin1Char(')');
        bool ok = true;
        try {
            cache->setFilter(combined);
        } catch (const Error& e) {
            // The cache refused the condition: the rows as loaded, the reason shown.
            ok = false;
            setStatus(e.description());
            try {
                cache->setFilter(base);
            } catch (const Error&) {
                reportIgnoredError();
            }
        }
        if (filter.isEmpty() || !ok)
            m_rowFilterBase.reset();
        if (ok && !filter.isEmpty()) {
            if (const auto cell = cellAt(col < 0 ? Col() : col))
                cell->setSlot(CellInfo::ColRowFilter, Variant(filter));
            m_rowFilter = filter;
        }
        const int scroll = m_view->horizontalScrollBar()->value();
        const int current = Col();
        reBind();
        if (Row() >= 0 && current >= 0)
            setCurrentCell(Row(), current);
        m_view->horizontalScrollBar()->setValue(scroll);
        m_view->horizontalHeader()->viewport()->update();
        return ok;
    });
}

// --- the footer -----------------------------------------------------------------------------------------------------------

bool QELGrid::ToggleFooter()
{
    if (m_footer->isVisible()) {
        m_footer->hide();
        return false;
    }
    m_footer->show();
    FooterRefresh(true);
    return true;
}

bool QELGrid::FooterShown() const
{
    return m_footer && !m_footer->isHidden();
}

bool QELGrid::FooterRefresh(bool force)
{
    Proc p(m_bug, QStringLiteral("QELGrid.FooterRefresh"), Proc::LocalTop);
    p.setErrorAction(action::Quiet);
    return p.run(false, [&] {
        if (!FooterShown() || m_cells.empty())
            return false;
        const int cols = cellCount();
        std::vector<QString> texts = m_footer->texts();
        texts.resize(std::size_t(cols));
        std::vector<Qt::Alignment> align(std::size_t(cols), Qt::AlignRight);
        const int row = Row();
        if (m_gridClosed || !m_sheet || row < 0 || m_model->isAddNewRow(row) || m_model->cacheRows() == 0) {
            m_footer->setTexts(std::vector<QString>(std::size_t(cols)), align);
            return true;
        }
        const bool all = m_doc->DesignMode() || m_doc->ViewAllFieldsMode();
        if (force || m_summable.size() != std::size_t(cols)) {
            m_summable.assign(std::size_t(cols), false);
            for (int c = 0; c < cols; ++c) {
                const auto& cell = m_cells[std::size_t(c)];
                if (cell->dataType() == datatype::Unknown && !(cell->visible() || all))
                    continue;
                m_summable[std::size_t(c)] = grid::summable(cell->dataType(), m_model->stored(row, c));
            }
        }
        const std::vector<Variant> selected = SelBookmarks();
        for (int c = 0; c < cols; ++c) {
            const auto& cell = m_cells[std::size_t(c)];
            if (!m_summable[std::size_t(c)] || !(cell->visible() || all))
                continue;
            std::vector<Variant> values;
            if (selected.empty()) {
                values.push_back(m_model->stored(row, c));
            } else {
                for (const Variant& b : selected)
                    values.push_back(m_model->stored(m_model->rowOf(b), c));
            }
            texts[std::size_t(c)] = grid::footerText(grid::currencySum(values), *cell);
        }
        m_footer->setTexts(std::move(texts), std::move(align));
        return true;
    });
}

// --- copy and paste ------------------------------------------------------------------------------------------------------

QString QELGrid::databaseIdentity() const
{
    if (!m_sheet)
        return QString();
    const auto connection = m_sheet->Data()->Connection();
    if (!connection || !connection->session())
        return QString();
    return grid::clip::databaseIdentity(connection->DBKind(), connection->session()->location);
}

grid::clip::CopiedRows QELGrid::copiedRows()
{
    grid::clip::CopiedRows rows;
    if (!m_sheet)
        return rows;
    const ds::CachePtr cache = m_sheet->Data();
    rows.dbName = m_sheet->Data()->Connection() && m_sheet->Data()->Connection()->session()
                      ? QFileInfo(m_sheet->Data()->Connection()->session()->location).completeBaseName()
                      : QString();
    rows.dbIdentity = databaseIdentity();
    rows.table = cache->TypeName();
    std::vector<int> shown;
    for (int c = 0; c < cellCount(); ++c) {
        if (m_view->isColumnHidden(c))
            continue;
        const auto& cell = m_cells[std::size_t(c)];
        grid::clip::Column col;
        col.caption = columnCaption(c);
        col.field = m_model->columns()[std::size_t(c)].field;
        const bool expression = col.field.contains(QLatin1Char('('));
        col.keyField = columnKeyField(c);
        col.stored = cell->text(CellInfo::OnDisplay).isEmpty() && !expression;
        rows.columns.push_back(col);
        shown.push_back(c);
    }
    const Variant saved = Bookmark();
    for (const Variant& b : SelBookmarks()) {
        std::vector<Variant> values, keys;
        try {
            cache->setBookmark(b);
            for (std::size_t i = 0; i < shown.size(); ++i) {
                const auto& col = rows.columns[i];
                values.push_back(grid::clip::copiesValues(col.field) ? cache->Field(col.field) : Variant());
                keys.push_back(col.keyField.isEmpty() ? Variant() : cache->Field(col.keyField));
            }
        } catch (const Error&) {
            reportIgnoredError();
            continue;
        }
        rows.values.push_back(std::move(values));
        rows.keys.push_back(std::move(keys));
    }
    positionSheet(saved);
    return rows;
}

bool QELGrid::CopyRows()
{
    Proc p(m_bug, QStringLiteral("QELGrid.CopyRows"), Proc::LocalTop);
    return p.run(false, [&] {
        if (SelBookmarks().empty())
            return false;
        QApplication::clipboard()->setMimeData(grid::clip::mimeData(copiedRows()));
        return true;
    });
}

}  // namespace qel
