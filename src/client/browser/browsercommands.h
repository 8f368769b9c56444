// The rows browser's named sub-commands (IQELDoc::Execute): the document
// sheet reaches the row sheets through them without knowing how many grids
// the browser holds or which one is active. One table of names and
// handlers; names are compared without regard to case, in the order of the
// table; an unknown name answers False and changes nothing.
#pragma once

#include "platform/variant.h"

#include <QtCore/QString>

namespace qel {

class QELBrowser;
class QELGrid;
namespace layout {
class BrowInfo;
}

namespace browser {

class Commands {
public:
    // Runs the command named; false for an unknown name or as the handler answers.
    static bool run(QELBrowser& b, const QString& command, Variant& param);

private:
    // The browser's typed requests run the handlers of the same meaning.
    friend class qel::QELBrowser;
    using Handler = bool (*)(QELBrowser&, Variant&);
    struct Entry {
        const char* name;
        Handler run;
    };
    static const Entry table[];

    // What the handlers share.
    static QELGrid* gridAt(QELBrowser& b, const Variant& position);
    static QELGrid* activeGridIfAny(QELBrowser& b);
    static void toEveryGrid(QELBrowser& b, const QString& name, Variant& param);
    static void toEveryGrid(QELBrowser& b, const QString& name);
    static void toLoadedSheets(QELBrowser& b, const QString& name, Variant& param);
    static bool toActiveGrid(QELBrowser& b, const QString& name);
    static void setRowFilter(QELBrowser& b, Variant& param, bool exclude);
    static void mirrorRowFilter(layout::BrowInfo& sheet, const QELGrid& g);

    // The handlers, one per command.
    static bool setRequiredFieldsExist(QELBrowser& b, Variant& v);
    static bool clearRequiredFieldsExist(QELBrowser& b, Variant& v);
    static bool onAddNew(QELBrowser& b, Variant& v);
    static bool selRowCount(QELBrowser& b, Variant& v);
    static bool clearCacheAddNew(QELBrowser& b, Variant& v);
    static bool show(QELBrowser& b, Variant& v);
    static bool setFilterIcon(QELBrowser& b, Variant& v);
    static bool addFirst(QELBrowser& b, Variant& v);
    static bool activeCell(QELBrowser& b, Variant& v);
    static bool stateFinished(QELBrowser& b, Variant& v);
    static bool stateEmpty(QELBrowser& b, Variant& v);
    static bool currencyMode(QELBrowser& b, Variant& v);
    static bool filterBySel(QELBrowser& b, Variant& v);
    static bool rowFilter(QELBrowser& b, Variant& v);
    static bool setRowFilterCmd(QELBrowser& b, Variant& v);
    static bool setExRowFilter(QELBrowser& b, Variant& v);
    static bool clearRowFilter(QELBrowser& b, Variant& v);
    static bool clearLastFilterBySel(QELBrowser& b, Variant& v);
    static bool clearFilterBySel(QELBrowser& b, Variant& v);
    static bool setValueTexts(QELBrowser& b, Variant& v);
    static bool refreshLayout(QELBrowser& b, Variant& v);
    static bool activeObject(QELBrowser& b, Variant& v);
    static bool activeContext(QELBrowser& b, Variant& v);
    static bool setBookmark(QELBrowser& b, Variant& v);
    static bool setRowBookmark(QELBrowser& b, Variant& v);
    static bool rowBookmark(QELBrowser& b, Variant& v);
    static bool selectAllRecords(QELBrowser& b, Variant& v);
    static bool listSelectRecords(QELBrowser& b, Variant& v);
    static bool closeGrids(QELBrowser& b, Variant& v);
    static bool reopenGridsCmd(QELBrowser& b, Variant& v);
    static bool afterNewByOld(QELBrowser& b, Variant& v);
    static bool beforeNewByOld(QELBrowser& b, Variant& v);
    static bool newAmountByOld(QELBrowser& b, Variant& v);
    static bool newAmountByQuantity(QELBrowser& b, Variant& v);
    static bool newCreditByOld(QELBrowser& b, Variant& v);
    static bool onDataEdit(QELBrowser& b, Variant& v);
    static bool clearData(QELBrowser& b, Variant& v);
    static bool setLanguage(QELBrowser& b, Variant& v);
    static bool attachPropHandler(QELBrowser& b, Variant& v);
};

}  // namespace browser
}  // namespace qel
