/*
 * Shows a record cache as a read-only, single-selection table and reports the row chosen by its
 * bookmark. setColumns only stores the columns; open builds the model's cells from them and
 * attaches the rows. Positions are passed in and out as bookmarks, which reread uses to find the
 * record again after the rows are read anew.
 */
#include "client/search/hitsview.h"

#include "client/grid/gridmodel.h"
#include "components/layout/cellinfo.h"

#include <QtGui/QKeyEvent>
#include <QtWidgets/QHeaderView>

namespace qel::search {

namespace {

// The type code of a field of the rows (a text for a path the rows do not
// hold themselves): what the model's cell rules show it by.
int typeOf(const ds::CachePtr& rows, const QString& field)
{
    if (!rows)
        return 10;
    const int i = rows->fieldIndex(field);
    return i < 0 ? 10 : rows->fieldDefs()[std::size_t(i)].daoType;
}

}  // namespace

HitsView::HitsView(QWidget* parent) : QTableView(parent), m_model(new grid::GridModel(this))
{
    setModel(m_model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAlternatingRowColors(true);
    // Tab leaves the list for the next control of the dialog instead of stepping through the
    // cells.
    setTabKeyNavigation(false);
    verticalHeader()->setVisible(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setStretchLastSection(true);
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            Q_EMIT chosen(m_model->bookmarkAt(index.row()));
    });
}

HitsView::~HitsView() = default;

void HitsView::setColumns(const std::vector<HitsColumn>& columns)
{
    // Takes effect at the next open; a list already open keeps its columns.
    m_columns = columns;
}

void HitsView::open(const ds::CachePtr& rows, const Variant& at)
{
    std::vector<grid::GridColumn> cols;
    for (const HitsColumn& c : m_columns) {
        auto cell = layout::CellInfo::make();
        cell->setType(typeOf(rows, c.field));
        cell->setExpr(c.field);
        cell->setCaption(c.caption);
        cell->setEditable(false);
        cell->setVisible(true);
        cols.push_back({cell, c.field});
    }
    // The old cache is detached before the columns change, so the new columns are never used to
    // read the rows of the previous result.
    m_model->setCache(nullptr);
    m_model->setColumns(std::move(cols));
    m_model->setCache(rows);
    m_model->completeCount();
    for (int i = 0; i < int(m_columns.size()); ++i) {
        if (m_columns[std::size_t(i)].width > 0)
            setColumnWidth(i, m_columns[std::size_t(i)].width);
        else
            resizeColumnToContents(i);
    }
    setCurrentBookmark(at);
}

void HitsView::close()
{
    m_model->setCache(nullptr);
}

void HitsView::reread()
{
    // Taken before the reload, because the record may stand in another row afterwards or be gone;
    // in the latter case no row is current.
    const Variant at = currentBookmark();
    m_model->reload();
    m_model->completeCount();
    setCurrentBookmark(at);
}

int HitsView::rows() const
{
    return m_model->cacheRows();
}

Variant HitsView::currentBookmark() const
{
    const QModelIndex i = currentIndex();
    // The current index can stay valid while its row is not selected, so both are asked for: only
    // a row the user sees marked counts as current.
    return i.isValid() && selectionModel()->isRowSelected(i.row(), QModelIndex()) ? m_model->bookmarkAt(i.row())
                                                                                    : Variant();
}

void HitsView::setCurrentBookmark(const Variant& bookmark)
{
    // An empty bookmark and one the model does not find both end as row -1, which clears the
    // current row.
    const int row = bookmark.isEmpty() || bookmark.isNull() ? -1 : m_model->rowOf(bookmark);
    if (row < 0) {
        clearCurrent();
        return;
    }
    const QModelIndex i = m_model->index(row, 0);
    setCurrentIndex(i);
    selectRow(row);
    scrollTo(i);
}

void HitsView::clearCurrent()
{
    selectionModel()->clear();
    setCurrentIndex(QModelIndex());
}

void HitsView::keyPressEvent(QKeyEvent* event)
{
    // The event stays accepted here, so Return does not travel on to the dialog and press its
    // default button. Without a current row the key takes the table's usual way.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentIndex().isValid()) {
        Q_EMIT chosen(m_model->bookmarkAt(currentIndex().row()));
        return;
    }
    QTableView::keyPressEvent(event);
}

}  // namespace qel::search
