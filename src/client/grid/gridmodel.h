// The grid's model over a record cache: the rows are never copied into the
// view. The view asks for the rows it paints; the model reads them from the
// cache in blocks of BlockSize rows by position (one GetRows call each, the
// cache's position put back afterwards) and keeps the last MaxBlocks blocks,
// so scrolling through a table reads every row once and a large table never
// sits whole in the widget. The row after the cache's rows is the add-new
// row when the grid offers one.
//
// What a cell shows comes from the stored value by the column's cell rules
// (Yes/No as a check box, the zero date empty, fixed value lists by their
// text, dates in the program's pattern, numbers in the user's format). The
// row being edited shows the values of the row-edit buffer (the overlay);
// writes go to the grid's edit chain (the writer), never into the cache here.
#pragma once

#include "client/grid/gridstyle.h"
#include "client/grid/passsizer.h"
#include "components/dataserver/cache/record_cache.h"
#include "components/layout/cellinfo.h"
#include "platform/variant.h"

#include <QtCore/QAbstractTableModel>
#include <QtCore/QHash>
#include <QtCore/QSet>

#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <vector>

namespace qel::grid {

// One column: its cell description and the field it reads.
struct GridColumn {
    std::shared_ptr<layout::CellInfo> cell;
    QString field;
    bool scripted = false;   // a display script decides what it shows (set by the model)
    bool translated = false; // the stored value is shown translated (set by the model)
    // A text kept in every language beside it ("Name" with "Name_ENG", "Name_LAT",
    // "Name_FIN", as a form's name is): those columns are read with the row and
    // the user's language is shown (set by the model from its cache).
    QStringList languages{};
    int languageSlot = -1;  // the place of the first of them in a row's values
};

class GridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int BlockSize = 64;
    static constexpr int MaxBlocks = 256;

    enum Role {
        BookmarkRole = Qt::UserRole + 1,   // the row's bookmark (Empty on the add-new row)
        StoredRole,                        // the stored value (a Variant in a QVariant)
    };

    // The values of the row being edited, by column; nullopt: read the cache.
    using Overlay = std::function<std::optional<Variant>(int column)>;
    // A value a display script gives for a cell (OnDisplay, script cells); nullopt: none.
    using DisplayHook = std::function<std::optional<Variant>(int column, const Variant& bookmark, const Variant& stored)>;
    // The shown form of a stored value that is translated (an identifier into the
    // user's language, a list's IDs into their texts); asked once per value and column.
    using TranslateHook = std::function<Variant(int column, const Variant& stored)>;
    // The look of a cell by the row's and cell's styles; nullopt: the grid's own.
    using StyleHook = std::function<std::optional<CellLook>(int row, int column)>;
    // The header text of a caption (its placeholders filled); asked once per text until the columns change.
    using CaptionHook = std::function<QString(const QString& caption)>;
    // The edit chain: true when the value was taken.
    using Writer = std::function<bool(int row, int column, const Variant& value)>;

    explicit GridModel(QObject* parent = nullptr);
    ~GridModel() override;

    // The rows of the cache (nullptr: none); the model starts again.
    void setCache(const ds::CachePtr& cache);
    const ds::CachePtr& cache() const { return m_cache; }
    void setColumns(std::vector<GridColumn> columns);
    const std::vector<GridColumn>& columns() const { return m_columns; }
    void setAddNewRow(bool on);
    bool hasAddNewRow() const { return m_addNewRow; }
    void setOverlay(int row, Overlay overlay);   // row -1: none
    void setDisplayHook(DisplayHook hook) { m_display = std::move(hook); }
    void setTranslateHook(TranslateHook hook);
    void setCaptionHook(CaptionHook hook);
    // The shown form of a translated column's stored value (remembered).
    Variant translated(int column, const Variant& stored);
    // Whether the column's values are shown translated (an identifier cell, a list cell with a table).
    static bool isTranslated(const layout::CellInfo& cell);
    void setWriter(Writer writer) { m_writer = std::move(writer); }
    void setStyleHook(StyleHook hook);
    // The look of a cell (asked once per cell while it is painted).
    std::optional<CellLook> lookAt(int row, int column) const;
    void setLocked(bool locked) { m_locked = locked; }

    // Reads the rows again from the cache (the count too).
    void reload();
    // The row count again after rows were added or removed (the current row
    // keeps its place); with adoptIntoAddNewRow the new row at the end takes
    // the add-new row's place and a new add-new row follows it.
    void syncRows(bool adoptIntoAddNewRow = false);
    // A large set shows its first rows before the cache has read the keys of
    // the rest: the count is completed after (from the event loop, in slices
    // between frames) or at once here, and the rest of the rows and the
    // add-new row follow.
    void completeCount();
    bool countPending() const { return m_countPending; }
    // The most rows a pass of the event loop inserts once every key is read
    // (smaller parts in tests); the parts start at a sixteenth of it and
    // are sized by what the last one took (PassBudgetNs a pass). Where the
    // view's list of rows grows a part ends, and the next one is of the
    // sixteenth (rowgrowth.h).
    void setRowsPerPass(int rows);
    // The time the passes are measured by (nanoseconds, only differences
    // count); tests give their own.
    using Clock = std::function<int64_t()>;
    void setClock(Clock clock);
    static constexpr int64_t PassBudgetNs = 4'000'000;
    // Re-reads one row (the others stay as read).
    // Reads the row again; with a prefix only the columns whose expression
    // begins with it (case ignored) take the new values.
    void refreshRow(int row, const QString& exprPrefix = QString());
    // Marks a cell as failed by its validation (painted in the error style).
    void setCellInvalid(const Variant& bookmark, int column, bool invalid);
    bool cellInvalid(const Variant& bookmark, int column) const;
    // A text a cell shows instead of its value: a link cell given the text of
    // a new record that nothing is linked to yet. An empty text removes it;
    // it stays until the cell is written again or the rows are replaced.
    void setPendingText(const Variant& bookmark, int column, const QString& text);

    // The rows shown (the known ones while the count is pending); allRows completes the count first.
    int cacheRows() const { return m_count; }
    int allRows()
    {
        completeCount();
        return m_count;
    }
    bool isAddNewRow(int row) const { return m_addNewRow && !m_countPending && row == m_count; }
    // The bookmark of a row (Empty for the add-new row and past the end).
    Variant bookmarkAt(int row);
    // The row of a bookmark; -1 when the cache has no such row.
    int rowOf(const Variant& bookmark);
    // The stored value of a cell.
    Variant stored(int row, int column);
    // The text a cell shows, and its edit text.
    QString shownText(int row, int column);
    QString editText(int row, int column);

    // Counters: rows handed over by the cache, block reads.
    int64_t rowsRead() const { return m_rowsRead; }
    int64_t blockReads() const { return m_blockReads; }

    // The text of a stored value by the cell's rules (Yes/No, dates, lists, numbers).
    static QString displayText(const layout::CellInfo& cell, const Variant& value);
    static QString editTextOf(const layout::CellInfo& cell, const Variant& value);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

Q_SIGNALS:
    // The pending count was completed (the rows after the first ones were added).
    void countCompleted();

private:
    // The cache's row count, or its known rows while its keys are still to be read.
    int readCount();
    // A pending count goes on from the event loop in slices of keys, a pass
    // taking about PassBudgetNs (a frame is about 16 ms), waiting a little
    // while the database has not answered yet; then the rows are inserted in
    // parts of at most RowsPerPass (a million rows take an idle view about
    // 7 ms, a busy machine many times that). Both are sized by what the last
    // slice or part took.
    static constexpr int CountSliceKeys = 1024;
    static constexpr int CountSliceFloor = 128;
    static constexpr int CountSliceCeiling = 16384;
    static constexpr int CountWaitMs = 2;
    static constexpr int RowsPerPass = 200000;
    int64_t now() const;
    void queueCountSlice(int delayMs);
    void countSlice();
    void insertPart();
    struct Block {
        std::vector<Variant> bookmarks;
        std::vector<std::vector<Variant>> values;   // by row, then column
    };
    const Block* block(int row);
    Block readBlock(int first, int count);
    Variant cellValue(int row, int column);
    static QString bookmarkKey(const Variant& bookmark) { return bookmark.toText(); }

    ds::CachePtr m_cache;
    std::vector<GridColumn> m_columns;
    Variant m_fieldList;
    int m_count = 0;
    bool m_countPending = false;
    bool m_completionQueued = false;
    PassSizer m_slices{CountSliceKeys, CountSliceFloor, CountSliceCeiling};
    PassSizer m_parts{RowsPerPass / 16, RowsPerPass / 16, RowsPerPass};
    Clock m_clock;
    bool m_addNewRow = false;
    bool m_locked = false;
    int m_overlayRow = -1;
    Overlay m_overlay;
    DisplayHook m_display;
    TranslateHook m_translate;
    CaptionHook m_captionText;
    mutable QHash<QString, QString> m_captions;   // caption -> header text, until the columns change
    QHash<QString, Variant> m_translations;   // column#value -> shown value, until the rows are read again
    Writer m_writer;
    StyleHook m_style;
    // The last look asked: a paint asks each role of one cell in turn.
    mutable int m_lookRow = -1;
    mutable int m_lookColumn = -1;
    mutable std::optional<CellLook> m_look;
    QHash<int, Block> m_blocks;
    std::list<int> m_lru;   // block numbers, most recent first
    QSet<QString> m_invalid;   // bookmark key + "#" + column
    QHash<QString, QString> m_pending;   // the texts shown instead, by bookmark key + "#" + column
    int64_t m_rowsRead = 0;
    int64_t m_blockReads = 0;
};

}  // namespace qel::grid
