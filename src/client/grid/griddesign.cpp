// The grid in the form designer: its layout-property face (ILayoutProps).
// Group 2 is the grid's columns, the selected column being the current one;
// other groups go to the host's layout properties (BrowseILP). Read and
// changed here: the column's caption, width, lock, scripts and switches;
// adding, removing and moving columns and the properties that rebuild a
// column (type, expression, lists, styles, links) are not offered yet.
#include "client/grid/qelgrid.h"

#include "client/document/prophandler.h"
#include "client/grid/gridview.h"
#include "components/layout/cellinfo.h"

namespace qel {

using layout::CellInfo;

namespace {

bool isProp(const QString& name, const char* what)
{
    return name.compare(QLatin1String(what), Qt::CaseInsensitive) == 0;
}

// The group-2 properties that are one slot of the column's cell as it is.
struct SlotProp {
    const char* name;
    int slot;
    bool flag;   // written as a Boolean
};
constexpr SlotProp kSlotProps[] = {
    {"When", CellInfo::When, false},           {"Valid", CellInfo::Valid, false},
    {"OnGetStyle", CellInfo::OnGetStyle, false}, {"ScriptName", CellInfo::ScriptName, false},
    {"Skip", CellInfo::Skip, true},
};

}  // namespace

void QELGrid::setBrowseILP(ILayoutProps* host)
{
    m_browseILP = host ? host->ILayoutProps::ref() : std::weak_ptr<ILayoutProps>();
}

ILayoutProps* QELGrid::browseILP() const
{
    return m_browseILP.lock().get();
}

void QELGrid::InitPropH()
{
    Proc p(m_bug, QStringLiteral("QELGrid.InitPropH"));
    p.setErrorAction(action::Quiet);
    p.run([&] {
        PropHandler& ph = PropHandler::instance();
        ph.setScriptOB(m_doc->ScriptOB());
        ph.setPBType(int16_t(browseILP() ? propgroup::Column | propgroup::List : propgroup::Column));
        ph.setOB(this);
        ph.setEnabled(true);
        ph.Refresh();
    });
}

std::shared_ptr<CellInfo> QELGrid::selectedCell() const
{
    const int col = Col();
    return col >= 0 && col < int(m_cells.size()) ? m_cells[std::size_t(col)] : nullptr;
}

void QELGrid::layoutChanged()
{
    const DocObjectPtr owner = m_doc->ScriptOB();
    (owner ? *owner : *m_doc).isLayoutChanged = true;
}

Variant QELGrid::ReadProp(int32_t group, const QString& name)
{
    if (group != propgroup::Column) {
        ILayoutProps* host = browseILP();
        return host ? host->ReadProp(group, name) : Variant();
    }
    const auto cell = selectedCell();
    if (!cell)
        return Variant();
    if (isProp(name, "Caption"))
        return Variant(cell->caption());
    if (isProp(name, "Width"))
        return Variant(int(cell->width()));
    if (isProp(name, "Locked"))
        return Variant(!cell->editable());
    if (isProp(name, "Translated"))
        return Variant(cell->number(CellInfo::Translated) != 0);
    for (const SlotProp& s : kSlotProps)
        if (isProp(name, s.name))
            return s.flag ? Variant(cell->flag(s.slot)) : cell->slot(s.slot);
    return Variant();
}

bool QELGrid::ChangeProp(int32_t group, const QString& name, const Variant& value)
{
    if (group != propgroup::Column) {
        ILayoutProps* host = browseILP();
        return host && host->ChangeProp(group, name, value);
    }
    Proc p(m_bug, QStringLiteral("QELGrid.ILayoutProps_ChangeProp"));
    return p.run(false, [&] {
        const auto cell = selectedCell();
        if (!cell)
            return false;
        const int col = int(cell->number(CellInfo::Col));
        bool taken = true;
        if (isProp(name, "Caption")) {
            cell->setCaption(value.toText());
            Q_EMIT m_model->headerDataChanged(Qt::Horizontal, col, col);
        } else if (isProp(name, "Width")) {
            cell->setWidth(int32_t(value.toLongOr(0)));
            applyColumnWidth(col);
        } else if (isProp(name, "Locked")) {
            cell->setEditable(!value.toBool());
        } else if (isProp(name, "Translated")) {
            cell->setSlot(CellInfo::Translated, Variant(value.toBool() ? 1 : 0));
        } else {
            taken = false;
            for (const SlotProp& s : kSlotProps)
                if (isProp(name, s.name)) {
                    cell->setSlot(s.slot, s.flag ? Variant(value.toBool()) : Variant(value.toText()));
                    taken = true;
                }
        }
        if (!taken)
            return false;
        // A designed change makes a generated column the layout's own.
        cell->setSlot(CellInfo::Generated, Variant(false));
        layoutChanged();
        return true;
    });
}

bool QELGrid::AddPropOB(int32_t group, int32_t& layoutId)
{
    ILayoutProps* host = group != propgroup::Column ? browseILP() : nullptr;
    return host && host->AddPropOB(group, layoutId);
}

bool QELGrid::RemovePropOB(int32_t group)
{
    ILayoutProps* host = group != propgroup::Column ? browseILP() : nullptr;
    return host && host->RemovePropOB(group);
}

bool QELGrid::ShiftPropOB(int32_t group, int32_t direction)
{
    ILayoutProps* host = group != propgroup::Column ? browseILP() : nullptr;
    return host && host->ShiftPropOB(group, direction);
}

int32_t QELGrid::GetLayoutID(int32_t group)
{
    if (group != propgroup::Column) {
        ILayoutProps* host = browseILP();
        return host ? host->GetLayoutID(group) : 0;
    }
    const auto cell = selectedCell();
    return cell ? int32_t(cell->number(CellInfo::LOID)) : 0;
}

int16_t QELGrid::GetServerID()
{
    return m_sheet ? int16_t(m_sheet->serverID()) : 0;
}

QString QELGrid::GetPropOBName(int32_t group, int16_t position)
{
    if (group != propgroup::Column) {
        ILayoutProps* host = browseILP();
        return host ? host->GetPropOBName(group, position) : QString();
    }
    return position >= 0 && position < int(m_cells.size()) ? m_cells[std::size_t(position)]->caption() : QString();
}

bool QELGrid::SelectProbOB(int32_t group, int16_t position)
{
    if (group != propgroup::Column) {
        ILayoutProps* host = browseILP();
        return host && host->SelectProbOB(group, position);
    }
    if (m_cells.empty() || position < 0 || position >= int(m_cells.size()))
        return false;
    // An empty grid has its add-new row to select the column on.
    setCurrentCell(std::max(Row(), 0), position);
    return Col() == position;
}

int16_t QELGrid::GetSelectedPropOB(int32_t group)
{
    if (group != propgroup::Column) {
        ILayoutProps* host = browseILP();
        return host ? host->GetSelectedPropOB(group) : 0;
    }
    return int16_t(std::max(Col(), 0));
}

SDObjectPtr QELGrid::GetMasterSDO(int32_t group)
{
    if (group != propgroup::Column) {
        ILayoutProps* host = browseILP();
        return host ? host->GetMasterSDO(group) : nullptr;
    }
    return m_sheet;
}

}  // namespace qel
