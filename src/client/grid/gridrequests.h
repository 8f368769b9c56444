// What scripts and hosts ask of a grid by name: the document sub-commands
// of IQELDoc.Execute (one table row per name, the row-sheet commands of a
// rows browser among them) and the script properties (Get, Let, Set). The
// grid stays the face they call; the work is done here over the grid's own
// members. Names are compared without regard to case; an unknown one does
// nothing.
#pragma once

#include "client/grid/gridcontext.h"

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
}  // namespace qel

namespace qel::grid {

struct GridContext;

class GridRequests {
public:
    explicit GridRequests(GridContext& ctx) : m_ctx(ctx), m_grid(ctx.face) {}
    ~GridRequests();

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

    GridContext& m_ctx;
    QELGrid& m_grid;
    std::shared_ptr<UIObject> m_uiObject;   // "GetIQELUIObject", made on first use
};

}  // namespace qel::grid
