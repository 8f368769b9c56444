// The grid in the form designer: its layout-property face (ILayoutProps).
// Group 2 is the grid's columns, the selected column being the current one
// (or, in a grid without rows, the one the designer selected last); other
// groups go to the host's layout properties (BrowseILP). Every column
// property is read and changed by name; a change of the type or the
// expression rebuilds the column. Adding, removing and moving columns write
// the whole cell array back to its owner (the layout object or the row
// sheet's description), which grows in steps of 20 cells.
#include "client/grid/griddesigner.h"
#include "client/grid/qelgrid.h"

#include "client/data/datamap.h"
#include "client/data/sdobject.h"
#include "client/document/cellvalue.h"
#include "client/document/docobject.h"
#include "client/document/forminfo.h"
#include "client/document/prophandler.h"
#include "client/grid/gridconst.h"
#include "client/grid/gridview.h"
#include "components/layout/cellinfo.h"
#include "components/layout/linkinfo.h"
#include "components/layout/sheetinfo.h"
#include "platform/error.h"
#include "shared/textutil.h"
#include "shared/uistrings.h"

namespace qel::grid {

using layout::CellInfo;

namespace {

// The language of the stored identifiers (field names, features).
constexpr int IdentifierLanguage = 2;
// The designer's direction of a move towards the first column (any other: towards the last).
constexpr int32_t TowardsStart = 3;
// The cell array grows by this many elements when it is full.
constexpr int CellArrayStep = 20;

// Property names match without regard to case: "caption" and "Caption" are the same property.
bool isProp(const QString& name, const char* what)
{
    return name.compare(QLatin1String(what), Qt::CaseInsensitive) == 0;
}

// The group-2 properties that are one slot of the column's cell as it is:
// read and written as text, a Boolean or a number; some only for the
// column kinds they fit; a new script marks the column's values stale.
enum class Kind { Text, Flag, Number };
// Checked by ChangeProp through fitsKind; ReadProp returns the slot whatever the column's kind.
enum class Fits { Any, OwnList, LinkTable };
// Always also makes ChangeProp build the column again; WhenTrue only marks the values stale, and
// only when the stored flag is true.
enum class Stale { Never, Always, WhenTrue };
// One row of the table below. ReadProp and ChangeProp look here after the names they handle
// themselves, so a plain slot property needs a row here and no branch of its own.
struct SlotProp {
    const char* name;
    int slot;
    Kind kind;
    Fits fits;
    Stale stale;
};
// Example: setting "Refresh" to true stores True and marks the values stale, while setting it to
// false stores False and leaves an earlier stale mark as it is.
constexpr SlotProp kSlotProps[] = {
    {"When", CellInfo::When, Kind::Text, Fits::Any, Stale::Never},
    {"Valid", CellInfo::Valid, Kind::Text, Fits::Any, Stale::Never},
    {"OnGetStyle", CellInfo::OnGetStyle, Kind::Text, Fits::Any, Stale::Never},
    {"ScriptName", CellInfo::ScriptName, Kind::Text, Fits::Any, Stale::Never},
    {"Format", CellInfo::Format, Kind::Text, Fits::Any, Stale::Never},
    {"Script", CellInfo::Script, Kind::Text, Fits::Any, Stale::Always},
    {"OnDisplay", CellInfo::OnDisplay, Kind::Text, Fits::Any, Stale::Always},
    {"Skip", CellInfo::Skip, Kind::Flag, Fits::Any, Stale::Never},
    {"Refresh", CellInfo::Refresh, Kind::Flag, Fits::Any, Stale::WhenTrue},
    {"LinkFType", CellInfo::LinkFType, Kind::Number, Fits::Any, Stale::Never},
    {"ListSave", CellInfo::ListSave, Kind::Text, Fits::OwnList, Stale::Never},
    {"ValueFilter", CellInfo::ValueFilter, Kind::Text, Fits::LinkTable, Stale::Never},
};

// Returns null for a name that is not in the table, which ReadProp answers with an Empty value and
// ChangeProp with a refusal.
const SlotProp* slotProp(const QString& name)
{
    for (const SlotProp& s : kSlotProps)
        if (name.compare(QLatin1String(s.name), Qt::CaseInsensitive) == 0)
            return &s;
    return nullptr;
}

Variant readSlot(const CellInfo& cell, const SlotProp& prop)
{
    switch (prop.kind) {
    case Kind::Flag: return Variant(cell.flag(prop.slot));
    case Kind::Number: return Variant(int(cell.number(prop.slot)));
    default: return Variant(cell.text(prop.slot));
    }
}

// Brings the designer's value to the property's kind before it is stored, so that readSlot finds
// the type it expects. A number falls back to 0.
Variant slotValue(const SlotProp& prop, const Variant& value)
{
    switch (prop.kind) {
    case Kind::Flag: return Variant(value.toBool());
    case Kind::Number: return Variant(int(value.toLongOr(0)));
    default: return Variant(value.toText());
    }
}

// Kinds whose expression is no field path: a script cell, the link drop-down
// and the check box, and the kinds 13, 16, 17 and 21 the designer does not offer.
bool isFieldType(int type)
{
    // Where this is true, ReadProp and ChangeProp translate the expression between the user's
    // language and the stored one; for the other kinds it is passed on as typed.
    switch (type) {
    case celltype::Expression:
    case celltype::LinkDrop:
    case celltype::Checkbox:
    case 13:
    case 16:
    case 17:
    case 21:
        return false;
    default:
        return true;
    }
}

// The own value lists ("ListShow", "ListSave") belong to a CSV list, or to a
// link combo that is no path through a link.
bool hasOwnList(const CellInfo& cell)
{
    // Example: a link combo on "Customer" has its own list, one on "Customer.Name" has not.
    // ChangeProp keeps to this by emptying the list slots when an expression gets a dot.
    return cell.type() == celltype::CsvList
           || (cell.type() == celltype::LinkCombo && !cell.expr().contains(QLatin1Char('.')));
}

bool fitsKind(const CellInfo& cell, Fits fits)
{
    switch (fits) {
    case Fits::OwnList: return hasOwnList(cell);
    case Fits::LinkTable: return cell.type() == celltype::LinkTable;
    default: return true;
    }
}

}  // namespace

GridDesigner::GridDesigner(QELGrid& grid, std::unique_ptr<Grid> side) : m_grid(grid), m_side(std::move(side)) {}

GridDesigner::~GridDesigner() = default;

void GridDesigner::setBrowseILP(ILayoutProps* host)
{
    // Only a weak reference is kept, so the grid does not hold its host alive. Null takes the host
    // away.
    m_browseILP = host ? host->ILayoutProps::ref() : std::weak_ptr<ILayoutProps>();
}

// Null when no host was set or it is gone; the methods below then answer with an empty, zero or
// false result. The pointer holds no ownership, so fetch it anew for each call and do not store
// it.
ILayoutProps* GridDesigner::browseILP() const
{
    return m_browseILP.lock().get();
}

void GridDesigner::InitPropH()
{
    Proc p(m_side->bug(), QStringLiteral("QELGrid.InitPropH"));
    p.setErrorAction(action::Quiet);
    p.run([&] {
        // The property handler is one instance shared by the program. It is pointed at this grid
        // and its document before it is enabled and refreshed, so that the refresh reads from the
        // right object. The list group is offered only when there is a host to answer for it.
        PropHandler& ph = PropHandler::instance();
        ph.setScriptOB(m_grid.DocOB()->ScriptOB());
        ph.setPBType(int16_t(browseILP() ? propgroup::Column | propgroup::List : propgroup::Column));
        ph.setOB(&m_grid);
        ph.setEnabled(true);
        ph.Refresh();
    });
}

int GridDesigner::designColumn() const
{
    const int col = m_grid.Col() >= 0 ? m_grid.Col() : m_designColumn;
    return col >= 0 && col < int(m_side->cells().size()) && !showsStandIn() ? col : -1;
}

// The id alone is not enough: the cell must also be the only one.
bool GridDesigner::showsStandIn() const
{
    return m_side->cells().size() == 1 && m_side->cells().front()->number(CellInfo::LOID) == StandInLoid;
}

std::shared_ptr<CellInfo> GridDesigner::selectedCell() const
{
    const int col = designColumn();
    return col >= 0 ? m_side->cells()[std::size_t(col)] : nullptr;
}

void GridDesigner::layoutChanged()
{
    // The mark goes on the owning document when there is one, else on the grid's own document.
    const DocObjectPtr owner = m_grid.DocOB()->ScriptOB();
    (owner ? *owner : *m_grid.DocOB()).isLayoutChanged = true;
}

// Remembers where writeCellArray must put the cells and how long the array was. An owner of
// another type is not kept, which sends later writes to cellArrayWriter. The designer's remembered
// column is dropped, because it belonged to the former cells.
void GridDesigner::noteLayoutOwner(const ObjectPtr& owner, const Variant& cells)
{
    const bool owns = std::dynamic_pointer_cast<layout::DSInfo>(owner) || std::dynamic_pointer_cast<layout::BrowInfo>(owner);
    m_layoutOwner = owns ? owner : nullptr;
    m_cellCapacity = cells.kind() == Variant::Kind::Array ? int(cells.array().size()) : 0;
    m_designColumn = -1;
}

void GridDesigner::writeCellArray()
{
    // The length never shrinks here: 3 cells in an array of 20 are written as 3 cells and 17 Empty
    // elements, and removing a column leaves the length at 20.
    m_cellCapacity = std::max(m_cellCapacity, m_grid.cellCount());
    std::vector<Variant> items;
    items.reserve(std::size_t(m_cellCapacity));
    if (!showsStandIn())
        for (const auto& cell : m_side->cells())
            items.push_back(Variant(ObjectPtr(cell)));
    items.resize(std::size_t(m_cellCapacity));   // Empty after the last cell
    const Variant array(VariantArray::fromList(std::move(items)));
    // The owner is held weakly and may be gone by now. Then, as with an owner of another type, the
    // array goes to the host's writer if one is set.
    const ObjectPtr owner = m_layoutOwner.lock();
    if (auto ds = std::dynamic_pointer_cast<layout::DSInfo>(owner))
        ds->setCellArray(array);
    else if (auto brow = std::dynamic_pointer_cast<layout::BrowInfo>(owner))
        brow->setCellArray(array);
    else if (m_grid.cellArrayWriter)
        m_grid.cellArrayWriter(array);
}

// Translates from the user's language to the identifier language when `toStored` is true, else the
// other way. A text without a translation comes back unchanged, so a field name unknown to the
// data map is not lost.
QString GridDesigner::designTranslated(const QString& text, bool toStored) const
{
    const int ui = UIStrings::UILanguage();
    const Variant v = QELDataMap::instance().Translate(text, toStored ? ui : IdentifierLanguage,
                                                       toStored ? IdentifierLanguage : ui,
                                                       m_grid.SheetOB() ? m_grid.SheetOB()->serverID() : 1);
    return v.isNull() || v.isEmpty() ? text : v.toText();
}

void GridDesigner::designSelect(int col)
{
    // Stored before the range check, so -1 clears the choice; designColumn checks the range again
    // whenever it is read.
    m_designColumn = col;
    if (col < 0 || col >= m_grid.cellCount())
        return;
    // A grid without rows has no current cell: the designer's choice is kept instead.
    if (m_grid.model()->rowCount() > 0)
        m_grid.setCurrentCell(std::max(m_grid.Row(), 0), col);
}

Variant GridDesigner::ReadProp(int32_t group, const QString& name)
{
    if (group != propgroup::Column) {
        ILayoutProps* host = browseILP();
        return host ? host->ReadProp(group, name) : Variant();
    }
    Proc p(m_side->bug(), QStringLiteral("QELGrid.ILayoutProps_ReadProp"));
    return p.run(Variant(), [&]() -> Variant {
        // Asked of the form and not of a column, so it is answered before the test for a selected
        // cell.
        if (isProp(name, "_noedit_")) {
            const FormInfoPtr form = m_grid.DocOB()->FInfo();
            return Variant(form && form->NoUpdate());
        }
        const auto cell = selectedCell();
        if (!cell)
            return Variant();
        const bool field = isFieldType(cell->type());
        if (isProp(name, "Caption"))
            return Variant(cell->caption());
        if (isProp(name, "Type"))
            return Variant(int(cell->type()));
        // "Expr" shows a field path in the user's language and "ProgName" the same path as stored;
        // for a kind that is no field path, "Expr" gives the raw text and "ProgName" is Empty.
        if (isProp(name, "Expr"))
            return Variant(field ? designTranslated(cell->baseKey(), false) : cell->baseKey());
        if (isProp(name, "ProgName"))
            return field ? Variant(cell->baseKey()) : Variant();
        if (isProp(name, "Width"))
            return Variant(int(cell->width()));
        // The cell stores the opposite, whether it is editable, so reading and changing both
        // negate.
        if (isProp(name, "Locked"))
            return Variant(!cell->editable());
        if (isProp(name, "Translated"))
            return Variant(cell->number(CellInfo::Translated) != 0);
        if (isProp(name, "CellStyle"))
            return Variant(cell->text(CellInfo::CellStyle));
        if (isProp(name, "Feature"))
            return Variant(designTranslated(cell->feature(), false));
        if (isProp(name, "ListShow")) {
            // The table decides: without one the result is empty, even if a field name is stored.
            const QString table = cell->text(CellInfo::ListShowTable);
            return Variant(table.isEmpty() ? QString() : table + QLatin1Char('.') + cell->text(CellInfo::ListShowField));
        }
        if (isProp(name, "LinkInfo"))
            return cell->slot(CellInfo::LinkInfoSlot);
        if (isProp(name, "LinkQELIndex"))
            return Variant(linkedFormName(cell->linkQELIndex()));
        if (const SlotProp* prop = slotProp(name))
            return readSlot(*cell, *prop);
        return Variant();   // IDLinkForm is written only; unknown names
    });
}

// Looks up the name of the form for display, since the cell holds only its index. An empty index,
// no shown data or no matching record all give an empty name.
QString GridDesigner::linkedFormName(const QString& index) const
{
    if (index.isEmpty() || !m_grid.SheetOB())
        return QString();
    // The index is taken as a quoted literal.
    const ds::CachePtr forms = SDObject::openRecords(m_grid.SheetOB()->Server(), QStringLiteral("QELForms"), QString(),
                                                     QStringLiteral("QELIndex=") + text::SQLQuote(index), QString(),
                                                     QString());
    if (!forms || forms->RecordCount() == 0)
        return QString();
    forms->MoveFirst();
    return forms->Field(QStringLiteral("Name")).toText();
}

// Each branch stores one property and notes whether the column must be rebuilt or only repainted;
// the shared steps at the end then mark the layout as changed and do that work. A branch that
// returns early skips those steps, so a refused or unchanged value does not mark the layout.
bool GridDesigner::ChangeProp(int32_t group, const QString& name, const Variant& value)
{
    if (group != propgroup::Column) {
        ILayoutProps* host = browseILP();
        return host && host->ChangeProp(group, name, value);
    }
    Proc p(m_side->bug(), QStringLiteral("QELGrid.ILayoutProps_ChangeProp"));
    return p.run(false, [&] {
        const auto cell = selectedCell();
        if (!cell)
            return false;
        const int col = designColumn();
        bool rebuild = false;   // the column is built again from its cell
        bool repaint = false;
        if (isProp(name, "Caption")) {
            cell->setCaption(value.toText());
            // Only the header shows the caption, so it is told directly and the column is not
            // built again.
            Q_EMIT m_grid.model()->headerDataChanged(Qt::Horizontal, col, col);
        } else if (isProp(name, "Type")) {
            // A grid column never shows a fixed text: Text is taken as Data.
            int32_t type = value.toLongOr(celltype::Data);
            if (type == celltype::Label)
                type = celltype::Data;
            cell->setType(type);
            // The working type must follow the new type before the column is loaded, and the
            // column must be loaded before applyColumns shows it.
            cell->setSlot(CellInfo::TempCType, Variant(int(type)));
            m_side->loadColumn(*cell);
            rebuild = true;
        } else if (isProp(name, "Expr")) {
            // The kind the cell has now decides whether the text is translated. Changing "Type"
            // later does not convert an expression already stored.
            const QString expr = isFieldType(cell->type()) ? designTranslated(value.toText(), true) : value.toText();
            cell->setExpr(expr);
            // A path through a link has no value list of its own, so a list left from the former
            // expression is emptied.
            if (expr.contains(QLatin1Char('.'))) {
                cell->setSlot(CellInfo::ListShowTable, Variant(QString()));
                cell->setSlot(CellInfo::ListShowField, Variant(QString()));
            }
            rebuild = true;
        } else if (isProp(name, "Width")) {
            cell->setWidth(int32_t(value.toLongOr(0)));
            m_side->applyColumnWidth(col);
        } else if (isProp(name, "Locked")) {
            cell->setEditable(!value.toBool());
            repaint = true;
        } else if (isProp(name, "Translated")) {
            // Kept as the number 1 or 0, which ReadProp compares with 0.
            cell->setSlot(CellInfo::Translated, Variant(value.toBool() ? 1 : 0));
        } else if (isProp(name, "IDLinkForm")) {
            cell->linkInfo()->setFormId(value.toLongOr(0));
        } else if (isProp(name, "LinkQELIndex")) {
            cell->linkInfo()->setFormIndex(value.toText());
        } else if (isProp(name, "CellStyle")) {
            if (cell->text(CellInfo::CellStyle) == value.toText())
                return true;   // unchanged: nothing to mark
            cell->setSlot(CellInfo::CellStyle, Variant(value.toText()));
            repaint = true;
        } else if (isProp(name, "Feature")) {
            cell->setSlot(CellInfo::Feature, Variant(designTranslated(value.toText(), true)));
        } else if (isProp(name, "ListShow")) {
            if (!hasOwnList(*cell))
                return false;
            // "Table.Field": everything after the first dot is the field.
            const QString text = value.toText();
            // Example: "Customers.Address.City" gives the table "Customers" and the field
            // "Address.City". A text without a dot empties both slots.
            const int dot = int(text.indexOf(QLatin1Char('.')));
            cell->setSlot(CellInfo::ListShowTable, Variant(dot < 0 ? QString() : text.left(dot)));
            cell->setSlot(CellInfo::ListShowField, Variant(dot < 0 ? QString() : text.mid(dot + 1)));
        } else if (isProp(name, "LinkInfo")) {
            if (auto link = std::dynamic_pointer_cast<layout::LinkInfo>(value.isObject() ? value.toObject() : nullptr))
                cell->setSlot(CellInfo::LinkInfoSlot, Variant(ObjectPtr(link)));
        } else {
            const SlotProp* prop = slotProp(name);
            // Refused before anything is written, so the cell and the layout mark stay as they
            // were.
            if (!prop || !fitsKind(*cell, prop->fits))
                return false;   // ProgName, _noedit_, unknown names and kinds they do not fit
            const Variant stored = slotValue(*prop, value);
            cell->setSlot(prop->slot, stored);
            // The stored value is tested, not the one passed in, so the test sees the Boolean that
            // slotValue made of it.
            if (prop->stale == Stale::Always || (prop->stale == Stale::WhenTrue && stored.isTrue()))
                cell->setSlot(CellInfo::Stale, Variant(true));
            // A new script shows other values: the column is built again.
            rebuild = prop->stale == Stale::Always;
            repaint = true;
        }
        // A designed change makes a generated column the layout's own.
        cell->setSlot(CellInfo::Generated, Variant(false));
        // Reached by every change that was not refused or found unchanged.
        layoutChanged();
        if (rebuild) {
            // The columns are rebuilt before the property handler refreshes, so that it reads the
            // values of the rebuilt column.
            m_side->applyColumns();
            PropHandler::instance().Refresh();
        }
        if (rebuild || repaint)
            m_grid.GridCtrl()->viewport()->update();
        return true;
    });
}

// Adds a column at the end and selects it. The caller's layout id becomes the LOID of the new
// cell; for other groups the id is handed to the host by reference.
bool GridDesigner::AddPropOB(int32_t group, int32_t& layoutId)
{
    Proc p(m_side->bug(), QStringLiteral("QELGrid.ILayoutProps_AddPropOB"));
    const bool added = p.run(false, [&] {
        if (group != propgroup::Column) {
            ILayoutProps* host = browseILP();
            return host && host->AddPropOB(group, layoutId);
        }
        // The stand-in column of a grid without a layout gives way to the designed ones.
        if (showsStandIn())
            m_side->cells().clear();
        // Grows only when the array is full: with 20 cells in 20 elements the length becomes 40,
        // and a grid with neither cells nor array starts with 20.
        if (m_grid.cellCount() >= m_cellCapacity)
            m_cellCapacity = m_grid.cellCount() + CellArrayStep;
        // Taken before the cell is added, so it is the new cell's index.
        const int col = m_grid.cellCount();
        auto cell = CellInfo::make();
        cell->setSlot(CellInfo::Col, Variant(col));
        cell->setSlot(CellInfo::LOID, Variant(int(layoutId)));
        cell->setType(celltype::Data);
        cell->setSlot(CellInfo::TempCType, Variant(celltype::Data));
        cell->setEditable(true);
        cell->setVisible(true);
        // Not built: no caption and no field until the designer gives them.
        m_side->cells().push_back(cell);
        m_side->applyColumns();
        // The view has a width for this column only after applyColumns has made it. The pixels are
        // stored as twips, as the layouts keep them.
        cell->setWidth(m_grid.GridCtrl()->columnWidth(col) * TwipsPerPixel);
        writeCellArray();
        designSelect(col);
        return true;
    });
    layoutChanged();
    return added;
}

bool GridDesigner::RemovePropOB(int32_t group)
{
    if (group != propgroup::Column) {
        ILayoutProps* host = browseILP();
        return host && host->RemovePropOB(group);
    }
    Proc p(m_side->bug(), QStringLiteral("QELGrid.ILayoutProps_RemovePropOB"));
    // Refuses a second removal that starts while one is running, for example through something the
    // steps below set off.
    if (m_removingColumn)
        return false;
    m_removingColumn = true;
    // Clears the flag on every way out, also when an exception passes through; otherwise no column
    // could be removed again.
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{m_removingColumn};
    return p.run(false, [&] {
        const int col = designColumn();
        if (col < 0)
            return false;
        // Closed while its column still exists, as the steps below take the column away.
        if (m_grid.DropOpen())
            m_grid.dropDown()->hide();
        m_side->cells().erase(m_side->cells().begin() + col);
        // The last column may go too: the grid then has none (no stand-in).
        m_side->applyColumns();
        writeCellArray();
        m_grid.model()->reload();
        // Selects the column that moved into the gap, or the new last one. With 3 columns,
        // removing index 0 selects 0 and removing index 2 selects 1; removing the only column
        // gives -1, which clears the choice.
        designSelect(std::min(col, m_grid.cellCount() - 1));
        layoutChanged();
        return true;
    });
}

bool GridDesigner::ShiftPropOB(int32_t group, int32_t direction)
{
    Proc p(m_side->bug(), QStringLiteral("QELGrid.ILayoutProps_ShiftPropOB"));
    // Stays 0 unless a column really changes places, so an id from an earlier move is not left
    // behind.
    m_lastShiftedLoid = 0;
    const bool moved = p.run(false, [&] {
        if (group != propgroup::Column) {
            ILayoutProps* host = browseILP();
            return host && host->ShiftPropOB(group, direction);
        }
        const int c = designColumn();
        const int other = direction == TowardsStart ? c - 1 : c + 1;
        // The test of `c` is needed besides that of `other`: with no column selected, a move
        // towards the end would give -1 + 1 = 0, which looks like a valid neighbour.
        if (c < 0 || other < 0 || other >= m_grid.cellCount())
            return false;
        // Both cells are held by pointer before the swap, so the names still mean the same cells
        // once their positions have changed.
        const auto movedCell = m_side->cells()[std::size_t(c)];
        const auto otherCell = m_side->cells()[std::size_t(other)];
        // Both keep their shown widths; their data types are derived again.
        const auto keepWidth = [&](CellInfo& cell, int shownAt) {
            // A width of 0 means none is stored. The shown width is asked for by position, so this
            // must happen before the swap, or each cell would get its neighbour's width.
            if (cell.width() == 0)
                cell.setWidth(m_grid.GridCtrl()->columnWidth(shownAt) * TwipsPerPixel);
            cell.setSlot(CellInfo::DataType, Variant(datatype::Unknown));
        };
        movedCell->setSlot(CellInfo::Generated, Variant(false));
        keepWidth(*movedCell, c);
        keepWidth(*otherCell, other);
        std::swap(m_side->cells()[std::size_t(c)], m_side->cells()[std::size_t(other)]);
        // Loaded after keepWidth has set the data type to Unknown, and before applyColumns builds
        // the view from the cells.
        m_side->loadColumn(*otherCell);
        m_side->loadColumn(*movedCell);
        m_side->applyColumns();
        writeCellArray();
        designSelect(other);
        // Scrolling needs a cell to go to, and without a current row there is none.
        if (m_grid.Row() >= 0)
            m_grid.GridCtrl()->scrollTo(m_grid.model()->index(m_grid.Row(), other));
        // This is the id of the column that was passed, not of the one moved: moving the column
        // with id 5 past the one with id 7 stores 7.
        m_lastShiftedLoid = int32_t(otherCell->number(CellInfo::LOID));
        return true;
    });
    layoutChanged();
    return moved;
}

int32_t GridDesigner::GetLayoutID(int32_t group)
{
    if (group != propgroup::Column) {
        ILayoutProps* host = browseILP();
        return host ? host->GetLayoutID(group) : 0;
    }
    const auto cell = selectedCell();
    return cell ? int32_t(cell->number(CellInfo::LOID)) : 0;
}

QString GridDesigner::GetPropOBName(int32_t group, int16_t position)
{
    if (group != propgroup::Column) {
        ILayoutProps* host = browseILP();
        return host ? host->GetPropOBName(group, position) : QString();
    }
    // Positions count from 0, and one outside the cells gives an empty name.
    return position >= 0 && position < int(m_side->cells().size()) ? m_side->cells()[std::size_t(position)]->caption()
                                                                   : QString();
}

bool GridDesigner::SelectProbOB(int32_t group, int16_t position)
{
    if (group != propgroup::Column) {
        ILayoutProps* host = browseILP();
        return host && host->SelectProbOB(group, position);
    }
    if (m_side->cells().empty() || position < 0 || position >= int(m_side->cells().size()))
        return false;
    designSelect(position);
    return designColumn() == position;
}

int16_t GridDesigner::GetSelectedPropOB(int32_t group)
{
    if (group != propgroup::Column) {
        ILayoutProps* host = browseILP();
        return host ? host->GetSelectedPropOB(group) : 0;
    }
    // No selection is reported as 0, the same as the first column, since -1 is not passed on to
    // the caller.
    return int16_t(std::max(designColumn(), 0));
}

SDObjectPtr GridDesigner::GetMasterSDO(int32_t group)
{
    if (group != propgroup::Column) {
        ILayoutProps* host = browseILP();
        return host ? host->GetMasterSDO(group) : nullptr;
    }
    return m_grid.SheetOB();
}

}  // namespace qel::grid

namespace qel {

int16_t QELGrid::GetServerID()
{
    // Gives 0 without shown data, unlike designTranslated, which falls back to server 1.
    return m_ctx->sheet ? int16_t(m_ctx->sheet->serverID()) : 0;
}

}  // namespace qel
