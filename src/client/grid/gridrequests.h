// What scripts and hosts ask of a grid by name: the document sub-commands
// of IQELDoc.Execute (one table row per name, the row-sheet commands of a
// rows browser among them) and the script properties (Get, Let, Set). The
// grid stays the face they call; the work is done here over the grid's own
// members. Names are compared without regard to case; an unknown one does
// nothing.
#pragma once

#include "platform/variant.h"

#include <QtCore/QHash>
#include <QtCore/QString>

#include <memory>
#include <vector>

namespace qel {
class QELGrid;
class UIObject;
namespace ds {
class IQELParamsImpl;
}
namespace layout {
class BrowInfo;
class CellInfo;
}  // namespace layout
}  // namespace qel

namespace qel::grid {

class GridRequests {
public:
    // What the requests ask of the rest of the grid beyond its face; the
    // grid's context answers (gridsides.cpp).
    class Grid {
    public:
        virtual ~Grid() = default;
        // The choice of a selection list answered with the record (the row opened as a document's part).
        virtual bool answerChoice(const Variant& param) = 0;
        // "cmdRefreshLayout": the columns loaded again from their cells.
        virtual bool refreshLayout() = 0;
        // The rows read again now.
        virtual void rebind() = 0;
        // The row a closed grid's move waits with until the rows are read again.
        virtual Variant deferredBookmark() const = 0;
        virtual void deferTo(const Variant& bookmark) = 0;
        // The add-new row shows when rows may be added.
        virtual void updateAddNewRow() = 0;
        // The shown data put on a row.
        virtual void positionSheet(const Variant& bookmark) = 0;
        // The cells in a new language: translated fields read again, columns no narrower than their captions.
        virtual void columnsFollowLanguage() = 0;
        // A cell's column loaded again from it, a cell added after the others, the columns applied to the view.
        virtual void loadColumn(layout::CellInfo& cell) = 0;
        virtual void addCell(std::shared_ptr<layout::CellInfo> cell) = 0;
        virtual void applyColumns() = 0;
    };

    GridRequests(QELGrid& grid, std::unique_ptr<Grid> side);
    ~GridRequests();

    // The grid is closed ("CloseGrid" until "ReopenGrid"): moves wait, nothing is saved or added.
    bool closed() const { return m_closed; }
    // The rows are locked by the master/detail lock ("GridDisable" until "GridEnable").
    bool disabled() const { return m_disabled; }
    // The row sheet's description a rows browser gave ("SetBrowInfo"); null for none.
    const std::shared_ptr<layout::BrowInfo>& browInfo() const { return m_browInfo; }

    // A document sub-command; false for an unknown name (or a refused command).
    bool execute(const QString& command, Variant& param);
    // Whether a sub-command of that name exists.
    static bool knows(const QString& command);

    Variant getProperty(const QString& name);
    void letProperty(const QString& name, const Variant& value);
    void setPropertyObject(const QString& name, const ds::IQELParamsImpl& bag);

    // The grid is going: the scripts' face answers nothing more.
    void detach();

    // The typed requests the sub-commands of the same meaning run: the record of the bookmark shown (false
    // while the data is being changed), the data read again, the cells in the language.
    bool showBookmark(const Variant& bookmark);
    bool refreshAll();
    void applyLanguage(int language);

    using Handler = bool (GridRequests::*)(Variant& param);

private:
    // The sub-commands by their lower-case names.
    static const QHash<QString, Handler>& table();

    // Sub-commands (gridrequests.cpp), one a table row.
    bool unloadLinkForm(Variant& param);
    bool showAsDocument(Variant& param);
    bool answerChoice(Variant& param);
    bool refreshLayout(Variant& param);
    bool activeCell(Variant& param);
    bool setFilter(Variant& param);
    bool setOrder(Variant& param);
    bool setId(Variant& param);
    bool selectAll(Variant& param);
    bool selectRecords(Variant& param);
    bool selBookmarks(Variant& param);
    bool setBookmark(Variant& param);
    bool getBookmark(Variant& param);
    bool closeGrid(Variant& param);
    bool reopenGrid(Variant& param);
    bool filterBySel(Variant& param);
    bool rowFilter(Variant& param);
    bool exRowFilter(Variant& param);
    bool clearFilterBySel(Variant& param);
    bool clearLastFilterBySel(Variant& param);
    bool clearSelection(Variant& param);
    bool cellUpdate(Variant& param);
    bool viewRefresh(Variant& param);
    bool valueTexts(Variant& param);
    // Those of a rows browser's row sheet.
    bool setBrowInfo(Variant& param);
    bool setLanguage(Variant& param);
    bool gridDisable(Variant& param);
    bool gridEnable(Variant& param);
    bool enableGrid(bool on);
    bool swapCache(Variant& param);
    bool uiObject(Variant& param);

    // The columns changed or added from a parameter bag ("ColumnInfo").
    void columnInfo(const ds::IQELParamsImpl& bag);
    // Selects the rows of the IDs (all: every row) and refreshes the footer.
    void selectRows(const std::vector<int32_t>& ids, bool all);
    void ownerButtons();

    QELGrid& m_grid;
    std::unique_ptr<Grid> m_side;
    bool m_closed = false;
    bool m_disabled = false;
    std::shared_ptr<layout::BrowInfo> m_browInfo;
    std::shared_ptr<UIObject> m_uiObject;   // "GetIQELUIObject", made on first use
};

}  // namespace qel::grid
