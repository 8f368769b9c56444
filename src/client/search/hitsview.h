// The hits list of the search dialogs: a table over a record cache that
// reads only the rows it shows, one block read per request (the data grid's
// model), so a large result is never copied into the dialog. The columns
// name the fields read; the dialogs open it over a result, at a bookmark,
// read it again, close it and clear its current row.
#pragma once

#include "components/dataserver/cache/record_cache.h"
#include "platform/variant.h"

#include <QtWidgets/QTableView>

#include <vector>

namespace qel::grid {
class GridModel;
}

namespace qel::search {

// One column of the hits: the field read (a field of the rows or a dotted
// path) and its header text; width in pixels, 0: fitted to the header.
struct HitsColumn {
    QString field;
    QString caption;
    int width = 0;
};

class HitsView : public QTableView {
    Q_OBJECT
public:
    explicit HitsView(QWidget* parent = nullptr);
    ~HitsView() override;

    void setColumns(const std::vector<HitsColumn>& columns);
    // Shows the rows of the cache (none: an empty list) with the row at the
    // bookmark current; an empty bookmark leaves no row current.
    void open(const ds::CachePtr& rows, const Variant& at = Variant());
    // Empties the list (the cache is let go).
    void close();
    // Reads the rows again from the cache, keeping the current row's record.
    void reread();
    // The rows shown (the cache's record count).
    int rows() const;
    // The current row's bookmark; Empty when no row is current.
    Variant currentBookmark() const;
    void setCurrentBookmark(const Variant& bookmark);
    void clearCurrent();
    grid::GridModel* hitsModel() const { return m_model; }

Q_SIGNALS:
    // Double click or Return on a row.
    void chosen(const Variant& bookmark);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    grid::GridModel* m_model = nullptr;
    std::vector<HitsColumn> m_columns;
};

}  // namespace qel::search
