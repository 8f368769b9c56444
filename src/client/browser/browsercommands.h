// The rows browser's named sub-commands (IQELDoc::Execute): the document
// sheet reaches the row sheets through them without knowing how many grids
// the browser holds or which one is active. One table of names and
// handlers; names are compared without regard to case, in the order of the
// table; an unknown name answers False and changes nothing.
#pragma once

#include "platform/variant.h"

#include <QtCore/QString>

#include <map>
#include <memory>

namespace qel {

class QELBrowser;
class QELBug;
class QELGrid;

namespace browser {

class SheetArray;
class SheetData;

class Commands {
public:
    // What the handlers ask of the browser beyond its face, the sheets and
    // the sheet data objects they are given: the loaded grids, and the work
    // of the master-detail peer, the new-by-old copy and the designer's
    // binding (browsercontext.cpp answers).
    class Browser {
    public:
        virtual ~Browser() = default;
        // Every loaded grid by number.
        virtual const std::map<int, QELGrid*>& grids() const = 0;
        // The detail grid of a split display follows the master's row after the grids reopened.
        virtual void followMasterAfterReopen() = 0;
        // The new-by-old copy: its end, its command's caption, the amounts
        // rescaled (byQuantity: by the quantity) and the credit note.
        virtual void afterNewByOld() = 0;
        virtual void setNewByOldCaption(const QString& caption) = 0;
        virtual void newAmountByOld(bool byQuantity) = 0;
        virtual void newCreditByOld() = 0;
        // The designer's property view shows the browser's properties.
        virtual void bindPropHandler() = 0;
    };

    Commands(QELBrowser& browser, QELBug& bug, SheetArray& sheets, SheetData& data, std::unique_ptr<Browser> side);
    ~Commands();

    // Runs the command named; false for an unknown name or as the handler answers.
    bool run(const QString& command, Variant& param);

private:
    // The browser's typed requests run the handlers of the same meaning.
    friend class qel::QELBrowser;
    using Handler = bool (Commands::*)(Variant&);
    struct Entry {
        const char* name;
        Handler run;
    };
    static const Entry table[];

    // What the handlers share.
    QELGrid* gridAt(const Variant& position) const;
    QELGrid* activeGridIfAny() const;
    void toEveryGrid(const QString& name, Variant& param);
    void toEveryGrid(const QString& name);
    void toLoadedSheets(const QString& name, Variant& param);
    bool toActiveGrid(const QString& name);
    void setRowFilter(Variant& param, bool exclude);

    // The handlers, one per command.
    bool setRequiredFieldsExist(Variant& v);
    bool clearRequiredFieldsExist(Variant& v);
    bool onAddNew(Variant& v);
    bool selRowCount(Variant& v);
    bool clearCacheAddNew(Variant& v);
    bool show(Variant& v);
    bool setFilterIcon(Variant& v);
    bool addFirst(Variant& v);
    bool activeCell(Variant& v);
    bool stateFinished(Variant& v);
    bool stateEmpty(Variant& v);
    bool currencyMode(Variant& v);
    bool filterBySel(Variant& v);
    bool rowFilter(Variant& v);
    bool setRowFilterCmd(Variant& v);
    bool setExRowFilter(Variant& v);
    bool clearRowFilter(Variant& v);
    bool clearLastFilterBySel(Variant& v);
    bool clearFilterBySel(Variant& v);
    bool setValueTexts(Variant& v);
    bool refreshLayout(Variant& v);
    bool activeObject(Variant& v);
    bool activeContext(Variant& v);
    bool setBookmark(Variant& v);
    bool setRowBookmark(Variant& v);
    bool rowBookmark(Variant& v);
    bool selectAllRecords(Variant& v);
    bool listSelectRecords(Variant& v);
    bool closeGrids(Variant& v);
    bool reopenGridsCmd(Variant& v);
    bool afterNewByOld(Variant& v);
    bool beforeNewByOld(Variant& v);
    bool newAmountByOld(Variant& v);
    bool newAmountByQuantity(Variant& v);
    bool newCreditByOld(Variant& v);
    bool onDataEdit(Variant& v);
    bool clearData(Variant& v);
    bool setLanguage(Variant& v);
    bool attachPropHandler(Variant& v);

    QELBrowser& m_b;
    QELBug& m_bug;
    SheetArray& m_sheets;
    SheetData& m_data;
    std::unique_ptr<Browser> m_side;
};

}  // namespace browser
}  // namespace qel
