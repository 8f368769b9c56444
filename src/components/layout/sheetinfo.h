// The layout objects above the cells:
//   DSInfo    the layout of a list window or of a document sheet (its list
//             columns, header cells and row sheets);
//   BrowInfo  one row sheet of a document's rows browser;
//   MDInfo    the layout of a multi-sheet document window (its sheets);
//   SheetInfo one sheet (tab) of a multi-sheet document window.
#pragma once

#include "components/layout/layoutobject.h"

namespace qel::layout {

class CellInfo;
class LinkInfo;

class DSInfo : public LayoutObject {
public:
    enum Slot : int {
        LOID, Rows, Cols, ColWidth, RowSplit, FixedCols, Locked, List, Browser, Header, ListMode, ListMaster,
        BrowMode, LHeight, BHeight, MultiRow, Alternate, GroupLink, IDLinkForm, LinkQELIndex, LinkInfoSlot,
        Valid, When, OnAddNew, OnDelete, OnGetStyle, ScrollBars, BorderStyle, Font, HeadFont, CellArray, ListCells,
        BrowArray,
        // run-time state
        ServerID, IsLayoutChanged,
        SlotCount
    };

    static constexpr const char* ClassName = "DSInfo";

    DSInfo();
    static std::shared_ptr<DSInfo> make();

    int32_t loid() const { return number(LOID); }
    void setLoid(int32_t id) { setSlot(LOID, Variant(int(id))); }
    bool locked() const { return flag(Locked); }
    // The cells of a list (one dimension) or of a header (rows x columns).
    const Variant& cellArray() const { return slot(CellArray); }
    void setCellArray(const Variant& a) { setSlot(CellArray, a); }
    const Variant& listCells() const { return slot(ListCells); }
    const Variant& browArray() const { return slot(BrowArray); }
    void setBrowArray(const Variant& a) { setSlot(BrowArray, a); }
    std::shared_ptr<CellInfo> cell(int32_t index) const;             // one-dimensional cell array
    std::shared_ptr<CellInfo> cell(int32_t row, int32_t col) const;  // header cell array
    std::shared_ptr<LinkInfo> linkInfo();

protected:
    std::shared_ptr<LayoutObject> create() const override;
};

class BrowInfo : public LayoutObject {
public:
    enum Slot : int {
        LOID, Caption, Expr, Master, Filter, Order, Locked, MultiRow, Alternate, Valid, When, OnAddNew, OnDelete,
        OnGetStyle, SheetName, DocName, DocNr, GroupLink, TreeSrc, TreeName, TreeFields, ScrollBars, BorderStyle,
        Font, HeadFont, CellArray,
        // run-time state
        Language, RowFilter, ProgName, QELBrowNr, GridLoaded, AlreadyUpdated, MaxLinkedRecords,
        SlotCount
    };

    static constexpr const char* ClassName = "BrowInfo";

    BrowInfo();
    static std::shared_ptr<BrowInfo> make();

    QString caption() const { return langTextFor(Caption, language()); }
    QString expr() const { return text(Expr); }
    int language() const { return int(number(Language)); }
    const Variant& cellArray() const { return slot(CellArray); }
    void setCellArray(const Variant& a) { setSlot(CellArray, a); }
    std::shared_ptr<CellInfo> cell(int32_t index) const;
    // Number of cells before the first empty element of the cell array.
    int columnCount() const;

protected:
    std::shared_ptr<LayoutObject> create() const override;
    int languageSelector() const override { return language(); }
};

class MDInfo : public LayoutObject {
public:
    enum Slot : int {
        LOID, ASI,
        // run-time state
        ServerID, IsLayoutChanged,
        SlotCount
    };

    static constexpr const char* ClassName = "MDInfo";

    MDInfo();
    static std::shared_ptr<MDInfo> make();

    // The sheets, index 0 .. n-1 (SheetInfo objects).
    const Variant& sheets() const { return slot(ASI); }
    void setSheets(const Variant& a) { setSlot(ASI, a); }

protected:
    std::shared_ptr<LayoutObject> create() const override;
};

class SheetInfo : public LayoutObject {
public:
    enum Slot : int {
        SCaption, SExpr, SFilter, SOrder, LnkInfo,
        // run-time state
        Language, IsLoaded, NeedRefresh, IsSingle, CloneName, SheetLayoutOB, ServerID,
        SlotCount
    };

    static constexpr const char* ClassName = "SheetInfo";

    SheetInfo();
    static std::shared_ptr<SheetInfo> make();

    QString caption() const { return langTextFor(SCaption, language()); }
    QString expr() const { return text(SExpr); }
    int language() const { return int(number(Language)); }
    // The sheet's form: the form id and form index of its link (lIDQELForms,
    // QELFormIndex); the link is created on first use.
    std::shared_ptr<LinkInfo> link();
    int32_t formId() const;
    QString formIndex() const;

protected:
    std::shared_ptr<LayoutObject> create() const override;
    int languageSelector() const override { return language(); }
};

}  // namespace qel::layout
