// BrowserContext: the rows browser's state and collaborators. The face
// (QELBrowser) owns one: the document object, the sheet array, the sheet
// data objects, the splitter, the active sheet and display mode, and the
// collaborators. No collaborator takes it: each takes the face, what it is
// given and its own interface, answered by a side of the context
// (browsercontext.cpp), so that one can ask another (the save the new-by-old
// copy, the tabs the grids) without reaching the rest.
#pragma once

#include "client/browser/browserrules.h"
#include "client/browser/columnscroll.h"
#include "client/browser/sheetarray.h"
#include "client/browser/sheetdata.h"
#include "client/document/docobject.h"
#include "shared/qelbug.h"

#include <memory>

class QSplitter;

namespace qel {

class ILayoutProps;
class QELBrowser;
class QELGrid;
namespace grid {
class CellDialogs;
}

namespace browser {

class Commands;
class MasterDetail;
class NewByOld;
class RowRequests;
class RowsSave;
class SheetDesign;
class SheetGrids;
class SheetLoad;
class TabsFocus;

struct BrowserContext {
    explicit BrowserContext(QELBrowser& browser);
    ~BrowserContext();
    BrowserContext(const BrowserContext&) = delete;
    BrowserContext& operator=(const BrowserContext&) = delete;

    // Grid k (1-based); null when not loaded.
    QELGrid* grid(int number) const;
    // The active sheet (null without one) and its grid (null when not loaded).
    SheetArray::Sheet activeInfo() const { return sheets.at(active - 1); }
    QELGrid* activeGrid() const;
    // The head record's data object (the own document object's).
    SDObjectPtr headData() const { return doc->DataOB(); }
    // The two-grid display modes.
    bool splitDisplay() const { return dispmode::isSplit(dispMode); }
    // The rows of a sheet made by the split display or the designer: a
    // wrapper over the head record's linked table (free for "@" rows).
    void prepareSheetData(const QString& expr);
    // A text in the data server's other language (the text itself when none is known).
    QString translated(const QString& text, int from, int to) const;
    // The designer's layout is marked changed (the script owner's, else the own document object's).
    void markLayoutChanged() const;

    QELBrowser& face;
    QELBug bug;
    DocObjectPtr doc;
    SheetArray sheets;
    SheetData data;                  // sheet data objects in the order made
    SDObjectPtr master;              // the head data object given by Init(masterOB, FormID)
    int32_t formId = 0;
    std::weak_ptr<ILayoutProps> sheetILP;
    QString documentsFolder;
    grid::CellDialogs* cellDialogs = nullptr;
    QSplitter* split = nullptr;
    int active = 0;                  // 1-based; 0 none
    int dispMode = dispmode::Tabs;
    int32_t lastShiftedLoid = 0;
    bool hasDeepLinks = false;

    // The collaborators, one job each.
    ColumnScroll columnScroll{bug};
    std::unique_ptr<SheetGrids> grids;
    std::unique_ptr<SheetLoad> load;
    std::unique_ptr<SheetDesign> design;
    std::unique_ptr<TabsFocus> tabsFocus;
    std::unique_ptr<RowRequests> rowRequests;
    std::unique_ptr<NewByOld> newByOld;
    std::unique_ptr<RowsSave> rowsSave;
    std::unique_ptr<MasterDetail> masterDetail;
    std::unique_ptr<Commands> commands;
};

}  // namespace browser
}  // namespace qel
