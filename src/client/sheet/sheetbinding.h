// The binding of a document to the sheet: the data object, its bookmark and
// form to the parts (the layout applied again where it is due), the refresh
// of the bound record, a reload on another record, and what the sheet lets
// the user edit (the layout's lock, the When script, a certified document,
// NoAutoEdit).
#pragma once

#include "client/document/docinterfaces.h"
#include "platform/variant.h"

#include <QtCore/QString>

namespace qel {

class QELBug;
class QELDocSheet;
class SheetLayoutPass;
class SheetSplit;
struct SheetState;
namespace grid {
class CellDialogs;
}

class SheetBinding {
public:
    SheetBinding(QELDocSheet& sheet, SheetState& state, SheetSplit& split, SheetLayoutPass& layoutPass, QELBug& bug);

    // IQELDoc::Init: the data to the document object and the parts; the
    // scripts get the list's and the sheet's faces ("_list_", "_sheet_").
    bool initDocument(const SDObjectPtr& data, const Variant& bookmark, const ObjectPtr& sheetFace);
    // Binds a document: the data object (the parts may leave another), the
    // bookmark, the form; recreate and a new document apply the layout again.
    void bind(SDObjectPtr& sheetOB, const Variant& bookmark, int32_t formId, bool recreate, bool addNew,
              bool noRequery);
    bool refresh(const SDObjectPtr& data, const Variant& bookmark, const Variant& param);
    // "ReloadSheet <id>": the record of that ID, the parts' edits dropped.
    bool reload(const QString& notice);
    void setLister(bool on);
    void setEditable(bool on);
    // The deferred editability check after a bookmark was set; false when
    // the When script moved the record (the check is to run again).
    bool editCheck();
    void setCellDialogs(grid::CellDialogs* dialogs);

private:
    void applyLayoutSettings();
    // The document folder and the cell dialogs to the parts that show file cells.
    void giveFileCellSettings();
    bool runWhen();
    static Variant currentBookmark(const SDObjectPtr& data);

    QELDocSheet& m_sheet;
    SheetState& m_state;
    SheetSplit& m_split;
    SheetLayoutPass& m_layoutPass;
    QELBug& m_bug;
    grid::CellDialogs* m_cellDialogs = nullptr;
    int m_refreshNesting = 0;
    int m_refreshAllSkip = 0;
};

}  // namespace qel
