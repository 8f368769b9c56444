/*
 * Serves table cells to a Qt view from a record cache that is read in blocks. data() asks
 * cellValue() and bookmarkAt(), which go through block() to readBlock(); the value then passes the
 * language, translation and display-script steps before displayText() or editTextOf() makes a text
 * of it. The row count has its own path: readCount() may leave it pending, and countSlice() and
 * insertPart() carry it on from the event loop until completeCount() closes it. These paths share
 * m_count, m_countPending and the kept blocks, so a change of the row count has to stand between
 * the matching begin and end calls of the Qt model.
 */
#include "client/grid/gridmodel.h"

#include "client/document/cellstyles.h"
#include "client/document/cellvalue.h"
#include "client/grid/gridconst.h"
#include "client/grid/gridformat.h"
#include "client/grid/rowgrowth.h"
#include "client/grid/shownterms.h"
#include "components/layout/linkinfo.h"
#include "platform/error.h"
#include "shared/datetyping.h"
#include "shared/namecaptions.h"
#include "shared/uistrings.h"

#include <QtCore/QTimer>
#include <QtGui/QBrush>
#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtGui/QFontDatabase>

#include <chrono>
#include <cmath>

namespace qel::grid {

namespace {

// The cache's "no rows" while reading (the row reader answers no rows).
constexpr int32_t NoRows = int32_t(0x80040264);

// Null and Empty count as the zero date too, so a caller need not test for them first.
bool isZeroDate(const Variant& v)
{
    if (v.isNull() || v.isEmpty())
        return true;
    try {
        return v.toDate() == 0;
    } catch (const Error&) {
        return false;   // a value that is no date is not the empty date
    }
}

// The cell's own Format decides first; with neither Left nor Right there, numbers go to the right.
// Link-combo and select cells stay left even over a number field, since they can show a text found
// for the number.
bool rightAligned(const layout::CellInfo& cell)
{
    const QString format = cell.format();
    if (format.compare(QLatin1String("Left"), Qt::CaseInsensitive) == 0)
        return false;
    if (format.compare(QLatin1String("Right"), Qt::CaseInsensitive) == 0)
        return true;
    return datatype::isNumber(cell.dataType()) && cell.tempCType() != celltype::LinkCombo
           && cell.tempCType() != celltype::Select;
}

// The cache's current row, put back after the model moved it to read. It
// goes back by its position, which costs nothing while the order is as it
// was (a read never reorders); a bookmark would make a cache of a million
// rows place every row after a new order before the first paint. The
// bookmark decides where the position names another row.
class KeptPosition {
public:
    // With the cache before its first or after its last row there is no current row to keep: the
    // bookmark stays Empty and restore() then does nothing.
    explicit KeptPosition(ds::QELObjCache& c) : m_cache(c)
    {
        if (!c.isBOF() && !c.isEOF()) {
            m_bookmark = c.Bookmark();
            m_position = c.AbsolutePosition();
        }
    }
    void restore()
    {
        if (m_bookmark.isEmpty())
            return;
        try {
            // The position alone does not prove the row: after a delete or a new order the same
            // number can name another one, so the bookmarks are compared as well.
            if (m_position >= 0 && m_cache.AbsolutePosition() == m_position
                && m_cache.Bookmark().toText() == m_bookmark.toText())
                return;   // still there: an edit under way stays
            if (m_position >= 0) {
                // Positions count from 0: position 5 is reached by going to the first row and
                // moving five on, and position 0 needs no Move().
                m_cache.MoveFirst();
                if (m_position > 0)
                    m_cache.Move(m_position);
                if (!m_cache.isBOF() && !m_cache.isEOF() && m_cache.Bookmark().toText() == m_bookmark.toText())
                    return;
            }
            m_cache.setBookmark(m_bookmark);
        } catch (const Error&) {
            // The failure is reported and goes no further, because restore() also runs under
            // data(), in the middle of a paint.
            reportIgnoredError();
        }
    }

private:
    ds::QELObjCache& m_cache;
    Variant m_bookmark;
    int m_position = -1;
};

// The columns the block reads name: each column's field, then the other
// languages' columns of the texts kept in every language that the cache
// has (not for a cell that shows its value otherwise: showsUserLanguage).
Variant readFields(std::vector<GridColumn>& columns, const ds::CachePtr& cache)
{
    // Slot k of a row's values belongs to column k, and the language texts follow after the last
    // column. With three columns where the second has two language fields, the list has five
    // names, languageSlot of the second column is 3 and its texts lie in slots 3 and 4.
    std::vector<Variant> names;
    for (const GridColumn& c : columns)
        names.push_back(Variant(c.field));
    for (GridColumn& c : columns) {
        // The same columns come here again when the cache changes, so the answer for the former
        // cache is taken back first.
        c.languages.clear();
        c.languageSlot = -1;
        if (!showsUserLanguage(*c.cell) || c.field.isEmpty() || !cache)
            continue;
        c.languages = languageColumns(*cache, c.field);
        if (c.languages.isEmpty())
            continue;
        c.languageSlot = int(names.size());
        for (const QString& name : std::as_const(c.languages))
            names.push_back(Variant(name));
    }
    return Variant(VariantArray::fromList(std::move(names)));
}

// A text kept in every language, in the user's (captions::textInLanguage's
// rule over the columns read beside it, each trimmed).
QString inUserLanguage(const GridColumn& c, const Variant& stored, const std::vector<Variant>& values)
{
    // The choice of language is left to textInLanguage(); the lambda only answers what a named
    // field holds in this row, from the values already read, so no further cache access is needed.
    return captions::textInLanguage(UIStrings::UILanguage(), c.field, [&](const QString& name) -> QString {
        const qsizetype at = c.languages.indexOf(name, Qt::CaseInsensitive);
        // A name that was not read beside the column gives the stored value if it is the column's
        // own field, and an empty text otherwise.
        if (at < 0)
            return name.compare(c.field, Qt::CaseInsensitive) == 0 ? stored.toText() : QString();
        // With languageSlot 3, the second language name (at 1) is found in values[4].
        const std::size_t slot = std::size_t(c.languageSlot) + std::size_t(at);
        return slot < values.size() ? values[slot].toText().trimmed() : QString();
    });
}

}  // namespace

GridModel::GridModel(QObject* parent) : QAbstractTableModel(parent) {}

// A structure cell is translated in all cases; the three list types only where showsTableList()
// says that their texts come from a table.
bool GridModel::isTranslated(const layout::CellInfo& cell)
{
    const int type = cell.tempCType();
    if (type == celltype::Structure)
        return true;
    return (type == celltype::CsvList || type == celltype::LinkCombo || type == celltype::LinkDrop)
           && cellvalue::showsTableList(cell);
}

void GridModel::setCaptionHook(CaptionHook hook)
{
    m_captionText = std::move(hook);
    // The remembered headers were made by the former hook and would hide the new one.
    m_captions.clear();
}

void GridModel::setTranslateHook(TranslateHook hook)
{
    m_translate = std::move(hook);
    m_translations.clear();
}

GridModel::~GridModel() = default;

void GridModel::setCache(const ds::CachePtr& cache)
{
    m_lookRow = -1;
    m_cache = cache;
    // Pending texts are keyed by bookmark, and the bookmarks of the former cache say nothing about
    // rows of this one.
    m_pending.clear();
    // The texts kept in every language depend on the cache's columns.
    m_fieldList = readFields(m_columns, m_cache);
    // Comes last: the field list must fit the new cache before the view, told of the reset, asks
    // for cells and blocks are read with it.
    reload();
}

void GridModel::setColumns(std::vector<GridColumn> columns)
{
    beginResetModel();
    m_columns = std::move(columns);
    for (GridColumn& c : m_columns) {
        // Worked out once here, since data() needs it for each cell it paints. Each column must
        // come with a cell, as the pointer is followed without a test.
        c.scripted = !c.cell->text(layout::CellInfo::OnDisplay).isEmpty()
                     || (c.cell->tempCType() == celltype::Expression && !c.cell->text(layout::CellInfo::Script).isEmpty());
        c.translated = isTranslated(*c.cell);
    }
    // The translations are keyed by column number, which may now mean another column.
    m_translations.clear();
    m_captions.clear();
    m_fieldList = readFields(m_columns, m_cache);
    // The kept blocks hold their values in the order of the old field list; read with the new
    // columns they would show values under the wrong headers.
    m_blocks.clear();
    m_lru.clear();
    endResetModel();
}

void GridModel::setAddNewRow(bool on)
{
    if (on == m_addNewRow)
        return;
    if (m_countPending) {
        // The add-new row comes with the rest of the rows.
        m_addNewRow = on;
        return;
    }
    if (on) {
        // The add-new row has index m_count, just after the last cache row. The flag changes
        // between begin and end because rowCount() depends on it.
        beginInsertRows(QModelIndex(), m_count, m_count);
        m_addNewRow = true;
        endInsertRows();
    } else {
        beginRemoveRows(QModelIndex(), m_count, m_count);
        m_addNewRow = false;
        endRemoveRows();
    }
}

// An empty overlay function ends the overlay whatever row is given. The row that loses the overlay
// and the one that gains it are both announced, so that the first goes back to its cache values on
// screen.
void GridModel::setOverlay(int row, Overlay overlay)
{
    const int old = m_overlayRow;
    m_overlayRow = overlay ? row : -1;
    m_overlay = std::move(overlay);
    const int last = std::max(0, int(m_columns.size()) - 1);
    if (old >= 0 && old < rowCount())
        Q_EMIT dataChanged(index(old, 0), index(old, last));
    if (m_overlayRow >= 0 && m_overlayRow < rowCount())
        Q_EMIT dataChanged(index(m_overlayRow, 0), index(m_overlayRow, last));
}

void GridModel::reload()
{
    m_lookRow = -1;
    beginResetModel();
    m_blocks.clear();
    m_lru.clear();
    m_translations.clear();
    m_count = readCount();
    // Equal to m_count is allowed, as that is the add-new row, which can be edited too; beyond it
    // the overlay has no row left to belong to.
    if (m_overlayRow > m_count)
        m_overlayRow = -1, m_overlay = nullptr;
    endResetModel();
}

int GridModel::readCount()
{
    m_countPending = false;
    if (!m_cache || !m_cache->isOpen())
        return 0;
    try {
        // The known rows are shown straight away and the timer brings the others. Until then
        // m_countPending keeps the add-new row out of rowCount(), so it cannot appear in the
        // middle of the data.
        if (m_cache->CountPending()) {
            m_countPending = true;
            queueCountSlice(0);
            return std::max(0, m_cache->KnownCount());
        }
        return std::max(0, m_cache->RecordCount());
    } catch (const Error&) {
        reportIgnoredError();
        m_countPending = false;
        return 0;
    }
}

void GridModel::setRowsPerPass(int rows)
{
    rows = std::max(1, rows);
    // The values are start, floor and ceiling: 1600 rows give parts that start at 100, do not go
    // below 100 and grow to at most 1600.
    m_parts.reset(rows / 16, rows / 16, rows);
}

void GridModel::setClock(Clock clock)
{
    m_clock = std::move(clock);
}

int64_t GridModel::now() const
{
    if (m_clock)
        return m_clock();
    // The steady clock does not jump when the system time is set, so a difference of two readings
    // is a true duration.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void GridModel::queueCountSlice(int delayMs)
{
    // One timer at a time: a second request while one waits is dropped, so slices do not pile up
    // in the event loop.
    if (m_completionQueued)
        return;
    m_completionQueued = true;
    // With the model as context object, Qt does not run the lambda once the model is destroyed.
    QTimer::singleShot(delayMs, this, [this] {
        m_completionQueued = false;
        countSlice();
    });
}

void GridModel::countSlice()
{
    // The cache reads keys for a few milliseconds at a time, so that the
    // frames of the screen go on; the rows follow when the last arrived.
    if (!m_countPending)
        return;
    // A cache that was closed while the timer waited can give no more keys; completeCount() then
    // ends the pending state with the rows already known.
    if (!m_cache || !m_cache->isOpen()) {
        completeCount();
        return;
    }
    bool done = !m_cache->CountPending();
    int read = 0;
    try {
        // Each slice aims at half a pass, so that the pass ends near its budget.
        const int64_t start = now();
        for (int n = 0; !done;) {
            const int64_t before = now();
            // The answer is the number of keys read, 0 when none could be had yet, and negative
            // once there are no more to read. Both 0 and a negative number end this pass.
            n = m_cache->CountSlice(m_slices.next());
            const int64_t after = now();
            m_slices.took(n, after - before, PassBudgetNs / 2);
            read += std::max(n, 0);
            done = n < 0;
            if (n <= 0 || after - start >= PassBudgetNs)
                break;
        }
    } catch (const Error&) {
        reportIgnoredError();
        completeCount();
        return;
    }
    // With the keys complete the rows start to go in. Otherwise the next slice follows at once if
    // this pass read something, and after CountWaitMs if it read nothing, which keeps the event
    // loop from spinning on an idle cache.
    if (done)
        insertPart();
    else
        queueCountSlice(read > 0 ? 0 : CountWaitMs);   // the database has not answered yet
}

void GridModel::insertPart()
{
    // Every key is read: the rows after the ones shown come into the view a
    // part at a time (a view takes inserted rows in a time that grows with
    // their number), the last part with the add-new row.
    int n = m_count;
    try {
        // Asked again for each part, since rows may have been added or deleted between two passes.
        // On failure n equals m_count, nothing is left to insert and the count is completed below.
        n = std::max(0, m_cache->RecordCount());
    } catch (const Error&) {
        reportIgnoredError();
        n = m_count;
    }
    // A part ends where the view's list of rows must grow (rowgrowth.h).
    const int part = rowgrowth::partAfter(m_count, m_parts.next(), m_parts.floor(), m_parts.ceiling());
    // What fits into one part goes through completeCount(), which also adds the add-new row and
    // sends the signal. With a part of 12500 and 9900 rows left, this is the last pass.
    if (n - m_count <= part) {
        completeCount();
        return;
    }
    m_lookRow = -1;
    const int64_t before = now();
    // Qt wants the first and the last new index: 12500 rows after 100 shown ones are 100 to 12599.
    beginInsertRows(QModelIndex(), m_count, m_count + part - 1);
    m_count += part;
    endInsertRows();
    m_parts.took(part, now() - before, PassBudgetNs);
    queueCountSlice(0);
}

void GridModel::completeCount()
{
    // Makes the call free of effect when nothing is pending, so syncRows(), rowOf() and allRows()
    // can call it without asking, and a late timer does no harm.
    if (!m_countPending)
        return;
    m_lookRow = -1;
    int n = m_count;
    try {
        if (m_cache && m_cache->isOpen())
            n = std::max(0, m_cache->RecordCount());
    } catch (const Error&) {
        reportIgnoredError();
        n = m_count;
    }
    if (n < m_count) {
        // Rows of the first ones were deleted meanwhile: what was read is read again.
        m_blocks.clear();
        m_lru.clear();
        // m_countPending is still set here, so the add-new row is not yet counted and the removed
        // rows are the last ones the view knows.
        beginRemoveRows(QModelIndex(), n, m_count - 1);
        m_count = n;
        endRemoveRows();
    }
    // The add-new row goes in together with the remaining rows. With 100 shown, 250 in the cache
    // and an add-new row, 151 rows are inserted as 100 to 250, and row 250 is the add-new row.
    const int added = n - m_count + (m_addNewRow ? 1 : 0);
    if (added > 0) {
        beginInsertRows(QModelIndex(), m_count, m_count + added - 1);
        m_count = n;
        // Cleared before endInsertRows(), because rowCount() counts the add-new row only from then
        // on and must agree with the number just announced.
        m_countPending = false;
        endInsertRows();
    }
    // Needed for the case in which no row was added. The signal goes out in that case as well.
    m_countPending = false;
    Q_EMIT countCompleted();
}

void GridModel::syncRows(bool adoptIntoAddNewRow)
{
    // The comparison below needs a settled m_count and an add-new row that is already in the view.
    completeCount();
    m_lookRow = -1;
    int n = 0;
    if (m_cache && m_cache->isOpen()) {
        try {
            n = std::max(0, m_cache->RecordCount());
        } catch (const Error&) {
            reportIgnoredError();
            n = 0;
        }
    }
    // An added or deleted row may shift the positions after it, and blocks are found by position.
    m_blocks.clear();
    m_lru.clear();
    if (n > m_count) {
        // Inserting after the add-new row lets that row's index pass to the new record, so the
        // view's current cell stays on it. With five rows and the add-new row at 5, one new record
        // is announced as row 6: row 5 is now the record and row 6 the add-new row.
        const int at = adoptIntoAddNewRow && m_addNewRow ? m_count + 1 : m_count;
        beginInsertRows(QModelIndex(), at, at + (n - m_count) - 1);
        m_count = n;
        endInsertRows();
    } else if (n < m_count) {
        beginRemoveRows(QModelIndex(), n, m_count - 1);
        m_count = n;
        endRemoveRows();
    }
    // The counts may agree although the rows differ, so the whole table is announced as changed.
    if (rowCount() > 0 && !m_columns.empty())
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, int(m_columns.size()) - 1));
}

// Reads up to count rows from position first. A failed read gives a block with fewer rows or none,
// and callers must compare their index with its size; block() keeps such a block too, so a failure
// is not repeated on each paint.
GridModel::Block GridModel::readBlock(int first, int count)
{
    Block b;
    ds::QELObjCache& c = *m_cache;
    // The cache's own position is put back afterwards.
    KeptPosition kept(c);
    try {
        c.MoveFirst();
        if (first > 0)
            c.Move(first);
        const Variant rows = c.GetRows(count, Variant(), m_fieldList, true);
        ++m_blockReads;
        if (rows.isArray() && rows.kind() == Variant::Kind::Array) {
            const VariantArray& a = rows.array();
            // The first dimension runs over the rows. In the second, place 0 is the bookmark and
            // the fields start at 1, which is why values[k] is taken from k + 1.
            const int n = a.ubound(1) - a.lbound(1) + 1;
            // The columns' fields and the other languages' texts after them.
            const int cols = m_fieldList.isArray() ? int(m_fieldList.array().size()) : 0;
            for (int i = 0; i < n; ++i) {
                // A row without a bookmark marks the end of the data, as in the last block, which
                // may hold fewer than BlockSize rows.
                const Variant& bm = a.at({i, 0});
                if (bm.isEmpty())
                    break;
                b.bookmarks.push_back(bm);
                std::vector<Variant> values(static_cast<std::size_t>(cols));
                for (int k = 0; k < cols; ++k)
                    values[std::size_t(k)] = a.at({i, k + 1});
                b.values.push_back(std::move(values));
            }
            m_rowsRead += int64_t(b.bookmarks.size());
        }
    } catch (const Error& e) {
        // Reading past the last row is no failure and is passed over without a log entry.
        if (e.number() != NoRows)
            qWarning("grid: rows %d..%d could not be read: %s", first, first + count - 1,
                     qPrintable(e.description()));
    }
    kept.restore();
    return b;
}

// Answers nullptr for the add-new row and for rows out of range. The pointer is good only until
// m_blocks next changes, since a later read may evict or move the block.
const GridModel::Block* GridModel::block(int row)
{
    if (!m_cache || row < 0 || row >= m_count)
        return nullptr;
    // Row 200 lies in block 3, which holds the rows 192 to 255.
    const int number = row / BlockSize;
    auto it = m_blocks.find(number);
    if (it == m_blocks.end()) {
        // The block unused for longest makes room. m_lru and m_blocks must name the same blocks,
        // or eviction would remove the wrong one or none.
        if (int(m_blocks.size()) >= MaxBlocks && !m_lru.empty()) {
            m_blocks.remove(m_lru.back());
            m_lru.pop_back();
        }
        it = m_blocks.insert(number, readBlock(number * BlockSize, BlockSize));
        m_lru.push_front(number);
    } else if (m_lru.front() != number) {
        m_lru.remove(number);
        m_lru.push_front(number);
    }
    return &it.value();
}

void GridModel::refreshRow(int row, const QString& exprPrefix)
{
    m_lookRow = -1;
    if (row < 0 || row >= m_count || !m_cache)
        return;
    const auto wanted = [&](std::size_t k) {
        return exprPrefix.isEmpty() || m_columns[k].cell->expr().startsWith(exprPrefix, Qt::CaseInsensitive);
    };
    // A row whose block is not kept needs no read here; the dataChanged() below makes the view ask
    // for it if it is visible.
    auto it = m_blocks.find(row / BlockSize);
    if (it != m_blocks.end()) {
        const std::size_t i = std::size_t(row % BlockSize);
        Block one = readBlock(row, 1);
        // If the row could not be read, or lies past the end of the kept block, the old values
        // stay.
        if (i < it->bookmarks.size() && !one.bookmarks.empty()) {
            it->bookmarks[i] = one.bookmarks[0];
            for (std::size_t k = 0; k < m_columns.size(); ++k) {
                if (!wanted(k))
                    continue;
                it->values[i][k] = one.values[0][k];
                // The column's texts in the other languages come with it.
                const GridColumn& c = m_columns[k];
                for (qsizetype l = 0; c.languageSlot >= 0 && l < c.languages.size(); ++l) {
                    const auto slot = std::size_t(c.languageSlot) + std::size_t(l);
                    it->values[i][slot] = one.values[0][slot];
                }
            }
        }
    }
    // Announced one column at a time, so that cells left out by the prefix are not repainted.
    for (std::size_t k = 0; k < m_columns.size(); ++k)
        if (wanted(k))
            Q_EMIT dataChanged(index(row, int(k)), index(row, int(k)));
}

Variant GridModel::bookmarkAt(int row)
{
    const Block* b = block(row);
    if (!b)
        return Variant();
    const std::size_t i = std::size_t(row % BlockSize);
    return i < b->bookmarks.size() ? b->bookmarks[i] : Variant();
}

int GridModel::rowOf(const Variant& bookmark)
{
    if (!m_cache || bookmark.isEmpty() || bookmark.isNull())
        return -1;
    const QString key = bookmarkKey(bookmark);
    // The kept blocks are searched first, because a hit there spares moving the cache. Entry 2 of
    // block 3 is row 3 * 64 + 2 = 194.
    for (auto it = m_blocks.cbegin(); it != m_blocks.cend(); ++it)
        for (std::size_t i = 0; i < it->bookmarks.size(); ++i)
            if (bookmarkKey(it->bookmarks[i]) == key)
                return it.key() * BlockSize + int(i);
    ds::QELObjCache& c = *m_cache;
    KeptPosition kept(c);
    int row = -1;
    try {
        // The cache itself finds the row by going to it, which is why its former position is kept
        // and put back.
        c.setBookmark(bookmark);
        row = c.AbsolutePosition();
    } catch (const Error&) {
        row = -1;   // a bookmark the cache no longer holds has no row
    }
    kept.restore();
    // A row past the ones known while the count is pending: the rest comes now.
    if (row >= m_count && m_countPending)
        completeCount();
    return row >= 0 && row < m_count ? row : -1;
}

Variant GridModel::cellValue(int row, int column)
{
    if (column < 0 || column >= int(m_columns.size()))
        return Variant();
    // The overlay goes before the cache, and where it has no value for the column the cache value
    // is used. On the add-new row, which has no block, the overlay is the only source.
    if (row == m_overlayRow && m_overlay)
        if (auto v = m_overlay(column))
            return *v;
    const Block* b = block(row);
    if (!b)
        return Variant();
    const std::size_t i = std::size_t(row % BlockSize);
    return i < b->values.size() ? b->values[i][std::size_t(column)] : Variant();
}

Variant GridModel::stored(int row, int column)
{
    return cellValue(row, column);
}

QString GridModel::displayText(const layout::CellInfo& cell, const Variant& value)
{
    const int type = cell.tempCType();
    // Stands before the test for empty values, so these cells give Yes or No for an empty value
    // too and not a blank.
    if (type == celltype::YesNo || type == celltype::Checkbox)
        return UIStrings::GetUIString(value.isTrue() ? textid::Yes : textid::No);
    // The list is asked before the test for empty values as well, since it may have a text for
    // them. A value without a text in the list falls through and is formatted like others.
    if (type == celltype::Select)
        if (const auto items = cell.listItems(); items && items->count() > 0) {
            const Variant t = items->textOf(value);
            if (!t.isEmpty())
                return t.toText();
        }
    if (value.isNull() || value.isEmpty())
        return QString();
    if (value.kind() == Variant::Kind::Boolean)
        return UIStrings::GetUIString(value.isTrue() ? textid::Yes : textid::No);
    // Numbers and dates as everywhere else the field is shown; a link shows
    // the linked text as it is.
    const bool link = type == celltype::Link || type == celltype::LinkCombo || type == celltype::LinkDrop
                      || type == celltype::LinkTable || type == celltype::CsvList || type == celltype::Structure;
    return formattedValue(cell, value, !link);
}

QString GridModel::editTextOf(const layout::CellInfo& cell, const Variant& value)
{
    if (value.isNull() || value.isEmpty())
        return QString();
    // A date is edited in the program's pattern, whatever Format shows it.
    if (datatype::isDate(cell.dataType()) || value.kind() == Variant::Kind::Date)
        return isZeroDate(value) ? QString() : formattedValue(cell, value, false);
    // These are edited by their shown words, not by the raw value behind them.
    if (cell.tempCType() == celltype::YesNo || cell.tempCType() == celltype::Select)
        return displayText(cell, value);
    return value.toText();
}

// Needs a translate hook to be set; data() tests for that before it calls.
Variant GridModel::translated(int column, const Variant& stored)
{
    // The column is part of the key, because the same stored value can stand for different things
    // in two columns: value 17 of column 3 is kept as 3#17.
    const QString key = QString::number(column) + QLatin1Char('#') + stored.toText();
    auto it = m_translations.constFind(key);
    if (it != m_translations.cend())
        return *it;
    Variant shown = stored;
    // A failing look-up shows the stored value: never a dialog inside a paint.
    try {
        shown = m_translate(column, stored);
    } catch (const Error& e) {
        qWarning("grid: the value of column %d could not be translated: %s", column, qPrintable(e.description()));
    }
    // A failed look-up is remembered too, as the stored value, so repeated paints neither ask nor
    // log it again.
    m_translations.insert(key, shown);
    return shown;
}

QString GridModel::shownText(int row, int column)
{
    return data(index(row, column), Qt::DisplayRole).toString();
}

QString GridModel::editText(int row, int column)
{
    return data(index(row, column), Qt::EditRole).toString();
}

void GridModel::setCellInvalid(const Variant& bookmark, int column, bool invalid)
{
    // Keyed by bookmark and not by row number, so the mark stays with its record when rows are
    // inserted or sorted.
    const QString key = bookmarkKey(bookmark) + QLatin1Char('#') + QString::number(column);
    if (invalid)
        m_invalid.insert(key);
    else
        m_invalid.remove(key);
}

void GridModel::setPendingText(const Variant& bookmark, int column, const QString& text)
{
    const QString key = bookmarkKey(bookmark) + QLatin1Char('#') + QString::number(column);
    if (text.isEmpty()) {
        // Nothing was there to remove, so there is nothing to repaint and the search for the row
        // is spared.
        if (m_pending.remove(key) == 0)
            return;
    } else {
        m_pending.insert(key, text);
    }
    // The text is stored even if the record has no row now; it shows when the row appears. The
    // search may complete a pending count.
    const int row = rowOf(bookmark);
    if (row >= 0)
        Q_EMIT dataChanged(index(row, column), index(row, column), {Qt::DisplayRole});
}

bool GridModel::cellInvalid(const Variant& bookmark, int column) const
{
    return m_invalid.contains(bookmarkKey(bookmark) + QLatin1Char('#') + QString::number(column));
}

int GridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_count + (m_addNewRow && !m_countPending ? 1 : 0);
}

int GridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

void GridModel::setStyleHook(StyleHook hook)
{
    m_style = std::move(hook);
    m_lookRow = -1;
}

std::optional<CellLook> GridModel::lookAt(int row, int column) const
{
    if (!m_style || isAddNewRow(row))
        return std::nullopt;
    // One cell is remembered, because the background, foreground and font roles each ask for the
    // same look. Where rows change, m_lookRow is set to -1 so that a look is not taken from
    // another record.
    if (row != m_lookRow || column != m_lookColumn) {
        m_look = m_style(row, column);
        m_lookRow = row;
        m_lookColumn = column;
    }
    return m_look;
}

QVariant GridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.column() >= int(m_columns.size()))
        return QVariant();
    // Qt declares data() const, yet reading a cell may load a block and change m_blocks, m_lru and
    // the cache's position for a while.
    auto* self = const_cast<GridModel*>(this);
    const layout::CellInfo& cell = *m_columns[std::size_t(index.column())].cell;
    const bool check = cell.tempCType() == celltype::YesNo || cell.tempCType() == celltype::Checkbox;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: {
        // A check cell shows its state through CheckStateRole; a text here would be painted beside
        // the box.
        if (check && role == Qt::DisplayRole)
            return QVariant();
        // The test for an empty map spares the bookmark look-up of each painted cell in the usual
        // case. A pending text wins over the value, its translation and its script.
        if (role == Qt::DisplayRole && !m_pending.isEmpty() && !isAddNewRow(index.row())) {
            const auto pending = m_pending.constFind(bookmarkKey(self->bookmarkAt(index.row())) + QLatin1Char('#')
                                                     + QString::number(index.column()));
            if (pending != m_pending.constEnd())
                return *pending;
        }
        Variant v = self->cellValue(index.row(), index.column());
        const GridColumn& column = m_columns[std::size_t(index.column())];
        // The row being edited is left out: the language texts come from the block and would hide
        // what the overlay holds.
        if (role == Qt::DisplayRole && column.languageSlot >= 0 && index.row() != m_overlayRow
            && !isAddNewRow(index.row()))
            if (const Block* b = self->block(index.row()); b && std::size_t(index.row() % BlockSize) < b->values.size())
                v = Variant(inUserLanguage(column, v, b->values[std::size_t(index.row() % BlockSize)]));
        // Identifier and list cells are edited in the form they are shown;
        // link drop-downs search their own list.
        const bool editsShown = cell.tempCType() == celltype::Structure || cell.tempCType() == celltype::CsvList;
        if (m_translate && (role == Qt::DisplayRole || editsShown) && m_columns[std::size_t(index.column())].translated
            && !v.isNull() && !v.isEmpty())
            v = self->translated(index.column(), v);
        if (m_display && role == Qt::DisplayRole && m_columns[std::size_t(index.column())].scripted
            && !isAddNewRow(index.row())) {
            // A failing display script is logged: never a dialog inside a paint.
            try {
                // The script gets the value after language and translation were applied. Without
                // an answer, or after a failure, that same value is shown below.
                if (auto shown = m_display(index.column(), self->bookmarkAt(index.row()), v))
                    return displayText(cell, *shown);
            } catch (const Error& e) {
                qWarning("grid: the display script of column %d failed: %s", index.column(),
                         qPrintable(e.description()));
            } catch (const std::exception& e) {
                qWarning("grid: the display script of column %d failed: %s", index.column(), e.what());
            }
        }
        return role == Qt::DisplayRole ? displayText(cell, v) : editTextOf(cell, v);
    }
    case Qt::CheckStateRole:
        if (!check)
            return QVariant();
        return self->cellValue(index.row(), index.column()).isTrue() ? Qt::Checked : Qt::Unchecked;
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment(Qt::AlignVCenter)
                                   | (rightAligned(cell) ? Qt::AlignRight : Qt::AlignLeft));
    case Qt::BackgroundRole:
        // The error colour goes before the style's background, so a failed cell stays visible in a
        // coloured row.
        if (!isAddNewRow(index.row()) && !m_invalid.isEmpty()
            && cellInvalid(self->bookmarkAt(index.row()), index.column()))
            return QBrush(cellstyle::fromWinColor(cellstyle::CellStyles::program().errorColor()));
        if (const auto look = lookAt(index.row(), index.column()); look && look->back.isValid())
            return QBrush(look->back);
        return QVariant();
    case Qt::ForegroundRole:
        if (const auto look = lookAt(index.row(), index.column()); look && look->fore.isValid())
            return QBrush(look->fore);
        return QVariant();
    case Qt::FontRole: {
        // A "Fixed" cell shows its text in a font of fixed width.
        const bool fixed = cell.text(layout::CellInfo::CellStyle).compare(QLatin1String("Fixed"), Qt::CaseInsensitive) == 0;
        const auto look = lookAt(index.row(), index.column());
        if (fixed || (look && (look->strike || look->bold || look->italic))) {
            QFont font = fixed ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : QFont();
            if (look) {
                // A style look sets all three properties, on the fixed-width font as well as on
                // the default one.
                font.setStrikeOut(look->strike);
                font.setBold(look->bold);
                font.setItalic(look->italic);
            }
            return font;
        }
        return QVariant();
    }
    case BookmarkRole:
        return self->bookmarkAt(index.row()).toQVariant();
    case StoredRole:
        return self->cellValue(index.row(), index.column()).toQVariant();
    default:
        return QVariant();
    }
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) {
        if (role == Qt::DisplayRole && m_addNewRow && section == m_count)
            return QStringLiteral("*");
        return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
    }
    if (section < 0 || section >= int(m_columns.size()))
        return QVariant();
    if (role == Qt::DisplayRole)
    {
        // The caption is read each time: the designer and the language change it in place.
        const QString caption = m_columns[std::size_t(section)].cell->caption();
        if (!m_captionText)
            return caption;
        // Keyed by the caption's text and not by the column, so a caption changed in place misses
        // the old entry and is filled anew.
        auto it = m_captions.constFind(caption);
        if (it == m_captions.cend())
            it = m_captions.insert(caption, m_captionText(caption));
        return *it;
    }
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignVCenter | Qt::AlignLeft));
    return QVariant();
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const layout::CellInfo& cell = *m_columns[std::size_t(index.column())].cell;
    if (m_locked || !cell.editable())
        return f;
    // Check cells are toggled in place and get no text editor; setData() receives their change
    // under CheckStateRole.
    if (cell.tempCType() == celltype::YesNo || cell.tempCType() == celltype::Checkbox)
        return f | Qt::ItemIsUserCheckable;
    return f | Qt::ItemIsEditable;
}

// Hands the value to the writer as a truth value for a check box and as plain text for an editor;
// turning the text into the field's type is not done here. Without a writer the model refuses all
// edits.
bool GridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || !m_writer)
        return false;
    Variant v;
    if (role == Qt::CheckStateRole)
        v = Variant(value.toInt() == Qt::Checked);
    else if (role == Qt::EditRole)
        v = Variant(value.toString());
    else
        return false;
    // A refused value changes nothing in the model, and false tells the view so.
    if (!m_writer(index.row(), index.column(), v))
        return false;
    Q_EMIT dataChanged(index, index);
    return true;
}

}  // namespace qel::grid
