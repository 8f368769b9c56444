#include "components/layout/sheetinfo.h"

#include "components/layout/cellinfo.h"
#include "components/layout/linkinfo.h"

namespace qel::layout {

namespace {

// Reads and writes a slot under another name.
template <int S>
Member aliasOf(const char* name)
{
    return Member{QString::fromLatin1(name), &detail::slotGet<S>, &detail::slotSet<S>, nullptr};
}

// ---------------------------------------------------------------- DSInfo

using D = DSInfo;

constexpr PropDef kDSInfoProps[] = {
    // layout object id (the window's default layout has 7777)
    {D::LOID, "LOID", PropKind::Long, Stored},
    // header: number of rows and columns of the cell array
    {D::Rows, "Rows", PropKind::Integer, Stored},
    {D::Cols, "Cols", PropKind::Integer, Stored},
    // header column widths: one share per column, separated by ";"
    {D::ColWidth, "ColWidth", PropKind::Text, Stored},
    // header row that separates the designed cells from the user fields (0: none)
    {D::RowSplit, "RowSplit", PropKind::Integer, Stored},
    // list: frozen columns; document sheet: split position of the two-grid modes in percent
    {D::FixedCols, "FixedCols", PropKind::Integer, Stored},
    // nothing may be changed, added or deleted
    {D::Locked, "Locked", PropKind::Bool, Stored},
    // the document sheet shows a list of documents
    {D::List, "List", PropKind::Bool, Stored},
    // the document sheet shows its rows browser
    {D::Browser, "Browser", PropKind::Bool, Stored, 1},
    // the document sheet shows its header
    {D::Header, "Header", PropKind::Bool, Stored, 1},
    // kept for the designer: mode and master of the document list
    {D::ListMode, "ListMode", PropKind::Integer, Stored},
    {D::ListMaster, "ListMaster", PropKind::Text, Stored},
    // display mode of the rows browser: 0 tabs, 1 one grid, 2 two grids above
    // each other, 3 two grids side by side
    {D::BrowMode, "BrowMode", PropKind::Integer, Stored},
    // height shares of the document list and of the rows browser
    {D::LHeight, "LHeight", PropKind::Integer, Stored},
    {D::BHeight, "BHeight", PropKind::Integer, Stored},
    // list: one record over several grid lines; alternating row colours
    {D::MultiRow, "MultiRow", PropKind::Bool, Stored},
    {D::Alternate, "Alternate", PropKind::Bool, Stored},
    // list: link field whose ".ID" groups the rows
    {D::GroupLink, "GroupLink", PropKind::Text, Stored},
    // list: the form a row opens, by local id (written as a form reference) and by form index
    {D::IDLinkForm, "IDLinkForm", PropKind::Long, Stored},
    {D::LinkQELIndex, "LinkQELIndex", PropKind::Text, Stored},
    // the list's or sheet's link: the form to show, with its filter
    {D::LinkInfoSlot, "LinkInfo", PropKind::Child, Stored, 0, "LinkInfo"},
    // scripts of the list or sheet: validation, may-edit test, new record,
    // deletion, row style
    {D::Valid, "Valid", PropKind::Text, Stored},
    {D::When, "When", PropKind::Text, Stored},
    {D::OnAddNew, "OnAddNew", PropKind::Text, Stored},
    {D::OnDelete, "OnDelete", PropKind::Text, Stored},
    {D::OnGetStyle, "OnGetStyle", PropKind::Text, Stored},
    // the grid control: scroll bars (0 none, 1 across, 2 down, 3 both, 4 when needed), border
    // (0 none, 1 single), fonts of the cells and of the column headers ("Family,points"; "": the window's)
    {D::ScrollBars, "ScrollBars", PropKind::Integer, Stored, 4},
    {D::BorderStyle, "BorderStyle", PropKind::Integer, Stored, 1},
    {D::Font, "Font", PropKind::Text, Stored},
    {D::HeadFont, "HeadFont", PropKind::Text, Stored},
    // list: the columns (one dimension, ended by the first empty element);
    // document sheet: the header cells (rows x columns, empty slots allowed)
    {D::CellArray, "CellArray", PropKind::Cells, Stored},
    // document sheet: the columns of its document list
    {D::ListCells, "ListCells", PropKind::Cells, Stored},
    // document sheet: the row sheets (BrowInfo), sheet n at position n - 1
    {D::BrowArray, "BrowArray", PropKind::Cells, Stored},
    // run-time: server id of the form's database
    {D::ServerID, "serverID", PropKind::Integer, RunTime},
    // run-time: the designer changed the layout
    {D::IsLayoutChanged, "isLayoutChanged", PropKind::Bool, RunTime},
};
static_assert(std::size(kDSInfoProps) == D::SlotCount && slotsInOrder(kDSInfoProps));

const MemberTable& dsInfoExtras()
{
    static const MemberTable table(QString::fromLatin1(D::ClassName),
        {
            // the names the data windows use for LOID, Locked and Browser
            aliasOf<D::LOID>("lID"),
            aliasOf<D::Locked>("bLocked"),
            aliasOf<D::Browser>("bBrowser"),
        },
        commonMembers());
    return table;
}

const LayoutClass& dsInfoClass()
{
    static const MemberTable table = generatedTable(QString::fromLatin1(D::ClassName), kDSInfoProps, &dsInfoExtras());
    static const LayoutClass cls(QString::fromLatin1(D::ClassName), kDSInfoProps, D::SlotCount, &table);
    return cls;
}

// ---------------------------------------------------------------- BrowInfo

using B = BrowInfo;

constexpr PropDef kBrowInfoProps[] = {
    // layout object id of the sheet (new sheets of the designer get 7)
    {B::LOID, "LOID", PropKind::Long, Stored},
    // tab caption, per caption language
    {B::Caption, "Caption", PropKind::LangText, Stored},
    // the linked table of the head record that holds the rows (system identifiers)
    {B::Expr, "Expr", PropKind::Text, Stored},
    // Expr of the sheet through whose current row this sheet is linked ("": the head)
    {B::Master, "Master", PropKind::Text, Stored},
    // filter and order of the rows
    {B::Filter, "Filter", PropKind::Text, Stored},
    {B::Order, "Order", PropKind::Text, Stored},
    // the rows cannot be changed, added or deleted
    {B::Locked, "Locked", PropKind::Bool, Stored},
    // one row over several grid lines; alternating row colours
    {B::MultiRow, "MultiRow", PropKind::Bool, Stored},
    {B::Alternate, "Alternate", PropKind::Bool, Stored},
    // scripts of the sheet: validation, may-edit test, new row, deletion, row style
    {B::Valid, "Valid", PropKind::Text, Stored},
    {B::When, "When", PropKind::Text, Stored},
    {B::OnAddNew, "OnAddNew", PropKind::Text, Stored},
    {B::OnDelete, "OnDelete", PropKind::Text, Stored},
    {B::OnGetStyle, "OnGetStyle", PropKind::Text, Stored},
    // names the sheet's grid passes on to its scripts: sheet, document, document number
    {B::SheetName, "SheetName", PropKind::Text, Stored},
    {B::DocName, "DocName", PropKind::Text, Stored},
    {B::DocNr, "DocNr", PropKind::Integer, Stored},
    // link field whose ".ID" groups the rows
    {B::GroupLink, "GroupLink", PropKind::Text, Stored},
    // tree mode: level field, caption field ("Description" when empty), fields
    // of the tree's properties box (comma-separated)
    {B::TreeSrc, "TreeSrc", PropKind::Text, Stored},
    {B::TreeName, "TreeName", PropKind::Text, Stored},
    {B::TreeFields, "TreeFields", PropKind::Text, Stored},
    // the grid control: scroll bars (0 none, 1 across, 2 down, 3 both, 4 when needed), border
    // (0 none, 1 single), fonts of the cells and of the column headers ("Family,points"; "": the window's)
    {B::ScrollBars, "ScrollBars", PropKind::Integer, Stored, 4},
    {B::BorderStyle, "BorderStyle", PropKind::Integer, Stored, 1},
    {B::Font, "Font", PropKind::Text, Stored},
    {B::HeadFont, "HeadFont", PropKind::Text, Stored},
    // the columns (one dimension, ended by the first empty element)
    {B::CellArray, "CellArray", PropKind::Cells, Stored},
    // run-time: caption language Caption reads and writes (0 base text, 3..8)
    {B::Language, "Language", PropKind::Long, RunTime},
    // run-time: the row filter in force on the sheet
    {B::RowFilter, "RowFilter", PropKind::Text, RunTime},
    // run-time: key name of a filtered sheet's own data
    {B::ProgName, "ProgName", PropKind::Text, RunTime},
    // run-time: number of the sheet's grid
    {B::QELBrowNr, "QELBrowNr", PropKind::Integer, RunTime},
    // run-time: the sheet's grid is loaded
    {B::GridLoaded, "GridLoaded", PropKind::Bool, RunTime},
    // run-time: the sheet was saved in the current save
    {B::AlreadyUpdated, "AlreadyUpdated", PropKind::Bool, RunTime},
    // run-time: most rows read for a report form's sheet
    {B::MaxLinkedRecords, "MaxLinkedRecords", PropKind::Long, RunTime},
};
static_assert(std::size(kBrowInfoProps) == B::SlotCount && slotsInOrder(kBrowInfoProps));

const MemberTable& browInfoExtras()
{
    static const MemberTable table(QString::fromLatin1(B::ClassName),
        {
            // number of columns before the first empty element of CellArray
            {QStringLiteral("ColCount"),
             [](Object& o, Args&) { return Variant(static_cast<BrowInfo&>(o).columnCount()); }, nullptr, nullptr},
        },
        commonMembers());
    return table;
}

const LayoutClass& browInfoClass()
{
    static const MemberTable table =
        generatedTable(QString::fromLatin1(B::ClassName), kBrowInfoProps, &browInfoExtras());
    static const LayoutClass cls(QString::fromLatin1(B::ClassName), kBrowInfoProps, B::SlotCount, &table);
    return cls;
}

// ---------------------------------------------------------------- MDInfo

using M = MDInfo;

constexpr PropDef kMDInfoProps[] = {
    // layout object id (the window's default layout has 7777)
    {M::LOID, "LOID", PropKind::Long, Stored},
    // the sheets (SheetInfo), index 0 .. n-1; tab i + 1 shows sheet i
    {M::ASI, "aSI", PropKind::Cells, Stored},
    // run-time: server id of the form's database
    {M::ServerID, "serverID", PropKind::Integer, RunTime},
    // run-time: the designer changed the layout
    {M::IsLayoutChanged, "isLayoutChanged", PropKind::Bool, RunTime},
};
static_assert(std::size(kMDInfoProps) == M::SlotCount && slotsInOrder(kMDInfoProps));

const MemberTable& mdInfoExtras()
{
    static const MemberTable table(QString::fromLatin1(M::ClassName),
        {
            // the name the data windows use for LOID
            aliasOf<M::LOID>("lID"),
        },
        commonMembers());
    return table;
}

const LayoutClass& mdInfoClass()
{
    static const MemberTable table = generatedTable(QString::fromLatin1(M::ClassName), kMDInfoProps, &mdInfoExtras());
    static const LayoutClass cls(QString::fromLatin1(M::ClassName), kMDInfoProps, M::SlotCount, &table);
    return cls;
}

// ---------------------------------------------------------------- SheetInfo

using S = SheetInfo;

constexpr PropDef kSheetInfoProps[] = {
    // tab caption, per caption language
    {S::SCaption, "sCaption", PropKind::LangText, Stored},
    // link expression from the window's data (system identifiers); "" for a
    // sheet over the window's own data
    {S::SExpr, "sExpr", PropKind::Text, Stored},
    // filter of the sheet's linked data ("": none)
    {S::SFilter, "SFilter", PropKind::Text, Stored},
    // order of the sheet, kept for the designer
    {S::SOrder, "sOrder", PropKind::Text, Stored},
    // the form that lays out the sheet (lIDQELForms and QELFormIndex are its
    // form id and form index), with shortcut and kind
    {S::LnkInfo, "LnkInfo", PropKind::Child, Stored, 0, "LinkInfo"},
    // run-time: caption language sCaption reads and writes (0 base text, 3..8)
    {S::Language, "Language", PropKind::Long, RunTime},
    // run-time: the sheet's control exists and has been built
    {S::IsLoaded, "isLoaded", PropKind::Bool, RunTime},
    // run-time: the sheet's data must be read again when its tab is shown
    {S::NeedRefresh, "needRefresh", PropKind::Bool, RunTime},
    // run-time: the sheet shows one linked record
    {S::IsSingle, "isSingle", PropKind::Bool, RunTime},
    // run-time: name of the separate copy of the linked data of a filtered sheet
    {S::CloneName, "cloneName", PropKind::Text, RunTime},
    // run-time: the sheet's built layout object (a DSInfo) or Empty
    {S::SheetLayoutOB, "sheetLayoutOB", PropKind::Any, RunTime},
    // run-time: server id of the sheet
    {S::ServerID, "serverID", PropKind::Integer, RunTime},
};
static_assert(std::size(kSheetInfoProps) == S::SlotCount && slotsInOrder(kSheetInfoProps));

SheetInfo& sheetOf(Object& o)
{
    return static_cast<SheetInfo&>(o);
}

const MemberTable& sheetInfoExtras()
{
    static const MemberTable table(QString::fromLatin1(S::ClassName),
        {
            // the sheet's form by local id and by form index (views of LnkInfo)
            {QStringLiteral("lIDQELForms"), [](Object& o, Args&) { return Variant(int(sheetOf(o).formId())); },
             [](Object& o, Args&, const Variant& v) { sheetOf(o).link()->setSlot(LinkInfo::FormID, v); }, nullptr},
            {QStringLiteral("QELFormIndex"), [](Object& o, Args&) { return Variant(sheetOf(o).formIndex()); },
             [](Object& o, Args&, const Variant& v) { sheetOf(o).link()->setSlot(LinkInfo::FormIndex, v); },
             nullptr},
        },
        commonMembers());
    return table;
}

const LayoutClass& sheetInfoClass()
{
    static const MemberTable table =
        generatedTable(QString::fromLatin1(S::ClassName), kSheetInfoProps, &sheetInfoExtras());
    static const LayoutClass cls(QString::fromLatin1(S::ClassName), kSheetInfoProps, S::SlotCount, &table);
    return cls;
}

}  // namespace

// ---------------------------------------------------------------- DSInfo

DSInfo::DSInfo() : LayoutObject(dsInfoClass()) {}

std::shared_ptr<DSInfo> DSInfo::make()
{
    return std::make_shared<DSInfo>();
}

std::shared_ptr<LayoutObject> DSInfo::create() const
{
    return make();
}

std::shared_ptr<CellInfo> DSInfo::cell(int32_t index) const
{
    return std::dynamic_pointer_cast<CellInfo>(arrayObject(slot(CellArray), index));
}

std::shared_ptr<CellInfo> DSInfo::cell(int32_t row, int32_t col) const
{
    return std::dynamic_pointer_cast<CellInfo>(arrayObject(slot(CellArray), row, col));
}

std::shared_ptr<LinkInfo> DSInfo::linkInfo()
{
    return std::dynamic_pointer_cast<LinkInfo>(child(LinkInfoSlot));
}

// ---------------------------------------------------------------- BrowInfo

BrowInfo::BrowInfo() : LayoutObject(browInfoClass()) {}

std::shared_ptr<BrowInfo> BrowInfo::make()
{
    return std::make_shared<BrowInfo>();
}

std::shared_ptr<LayoutObject> BrowInfo::create() const
{
    return make();
}

std::shared_ptr<CellInfo> BrowInfo::cell(int32_t index) const
{
    return std::dynamic_pointer_cast<CellInfo>(arrayObject(slot(CellArray), index));
}

int BrowInfo::columnCount() const
{
    const Variant& a = slot(CellArray);
    if (a.kind() != Variant::Kind::Array || a.array().dimensions() != 1)
        return 0;
    int n = 0;
    for (const Variant& e : a.array().items()) {
        if (e.isEmpty())
            break;
        ++n;
    }
    return n;
}

// ---------------------------------------------------------------- MDInfo

MDInfo::MDInfo() : LayoutObject(mdInfoClass()) {}

std::shared_ptr<MDInfo> MDInfo::make()
{
    return std::make_shared<MDInfo>();
}

std::shared_ptr<LayoutObject> MDInfo::create() const
{
    return make();
}

// ---------------------------------------------------------------- SheetInfo

SheetInfo::SheetInfo() : LayoutObject(sheetInfoClass()) {}

std::shared_ptr<SheetInfo> SheetInfo::make()
{
    return std::make_shared<SheetInfo>();
}

std::shared_ptr<LayoutObject> SheetInfo::create() const
{
    return make();
}

std::shared_ptr<LinkInfo> SheetInfo::link()
{
    ObjectPtr l = child(LnkInfo);
    if (!l) {
        setSlot(LnkInfo, Variant());
        l = child(LnkInfo);
    }
    return std::static_pointer_cast<LinkInfo>(l);
}

int32_t SheetInfo::formId() const
{
    const ObjectPtr l = childIfAny(LnkInfo);
    return l ? static_cast<const LinkInfo&>(*l).formId() : 0;
}

QString SheetInfo::formIndex() const
{
    const ObjectPtr l = childIfAny(LnkInfo);
    return l ? static_cast<const LinkInfo&>(*l).formIndex() : QString();
}

}  // namespace qel::layout
