/*
 * Reads and changes the list window's layout properties by name for the designer. A change goes to
 * the live grid, then to the slot of the DSInfo layout object, and finally marks the owning
 * document's layout as changed; reads come from the layout object or the form descriptor, not from
 * the grid. The script texts share one table that pairs a property name with a grid member and a
 * layout slot. InitPropH points the shared property handler at this list's grid.
 */
#include "client/windows/listprops.h"

#include "client/document/docobject.h"
#include "client/document/forminfo.h"
#include "client/document/prophandler.h"
#include "client/grid/qelgrid.h"
#include "client/windows/listwindow.h"
#include "client/windows/windowdata.h"
#include "components/layout/linkinfo.h"
#include "components/layout/sheetinfo.h"
#include "client/document/cellstyles.h"
#include "shared/uistrings.h"

namespace qel {

namespace {
constexpr int kListText = 34;

bool isListProp(const QString& name, const char* key)
{
    return name.compare(QLatin1String(key), Qt::CaseInsensitive) == 0;
}

// The list's scripts: the property, the grid's member and the layout's slot.
struct ScriptProp {
    // Both ReadProp and ChangeProp walk this table, so a new script property needs just one more
    // row, provided its name is not already handled by an earlier branch.
    const char* name;
    // A pointer to member: it names a QString field of QELGrid and is applied to the live grid
    // with ->* in ChangeProp.
    QString QELGrid::*grid;
    int slot;
};
const ScriptProp kScripts[] = {
    {"When", &QELGrid::When, layout::DSInfo::When},
    {"Valid", &QELGrid::Valid, layout::DSInfo::Valid},
    {"OnGetStyle", &QELGrid::OnGetStyle, layout::DSInfo::OnGetStyle},
    {"OnAddNew", &QELGrid::OnAddNew, layout::DSInfo::OnAddNew},
    {"OnDelete", &QELGrid::OnDelete, layout::DSInfo::OnDelete},
};
}  // namespace

void ListLayoutProps::markChanged()
{
    if (!m_window.docOB)
        return;
    // The flag belongs to the script document when there is one, otherwise to the window's own
    // document.
    const DocObjectPtr owner = m_window.docOB->ScriptOB() ? m_window.docOB->ScriptOB() : m_window.docOB;
    owner->isLayoutChanged = true;
}

bool ListLayoutProps::markOnly()
{
    // The false answer tells the caller that no property object was added, removed or moved,
    // although the layout now counts as changed.
    markChanged();
    return false;
}

Variant ListLayoutProps::ReadProp(int32_t group, const QString& name)
{
    const DocObjectPtr doc = m_window.docOB;
    if (group != propgroup::List2 || !doc)
        return Variant();
    // This property and QELIndex come from the form descriptor, so they are answered before the
    // layout is looked up and work without a DSInfo layout.
    if (isListProp(name, "_noedit_")) {
        const FormInfoPtr form = doc->FInfo();
        return Variant(form && form->NoUpdate());
    }
    if (isListProp(name, "QELIndex")) {
        const FormInfoPtr form = doc->FInfo();
        return Variant(form ? form->stored().QELIndex : QString());
    }
    const auto layout = std::dynamic_pointer_cast<layout::DSInfo>(doc->LayoutOB());
    if (!layout)
        return Variant();
    if (isListProp(name, "MultiRow"))
        return Variant(layout->flag(layout::DSInfo::MultiRow));
    if (isListProp(name, "Alternate"))
        return Variant(layout->flag(layout::DSInfo::Alternate));
    if (isListProp(name, "Locked"))
        return Variant(layout->flag(layout::DSInfo::Locked));
    if (isListProp(name, "FixedCols"))
        return Variant(int(layout->number(layout::DSInfo::FixedCols)));
    // The slot holds an index, but reading answers the form name found for it. ChangeProp stores
    // the text it is given without any lookup.
    if (isListProp(name, "LinkQELIndex"))
        return Variant(window::formNameOfIndex(doc->DataOB(), layout->text(layout::DSInfo::LinkQELIndex)));
    if (isListProp(name, "LinkInfo"))
        return layout->slot(layout::DSInfo::LinkInfoSlot);
    for (const ScriptProp& s : kScripts)
        if (isListProp(name, s.name))
            return Variant(layout->text(s.slot));
    return Variant();   // IDLinkForm is written only; unknown names
}

bool ListLayoutProps::ChangeProp(int32_t group, const QString& name, const Variant& value)
{
    const DocObjectPtr doc = m_window.docOB;
    QELGrid* grid = m_window.grid();
    // Unlike ReadProp, a change also needs the grid, because most branches set the grid before the
    // layout.
    if (group != propgroup::List2 || !doc || !grid)
        return false;
    const auto layout = std::dynamic_pointer_cast<layout::DSInfo>(doc->LayoutOB());
    if (!layout)
        return false;
    try {
        if (isListProp(name, "MultiRow")) {
            grid->setMultiRow(value.toBool());
            layout->setSlot(layout::DSInfo::MultiRow, Variant(value.toBool()));
        } else if (isListProp(name, "Alternate")) {
            const DocObjectPtr owner = doc->ScriptOB() ? doc->ScriptOB() : doc;
            // The user's own choice and the program-wide switch still count on screen.
            grid->setAlternateRows(owner->isAlternatedRowsFromMenu || value.toBool()
                                   || cellstyle::CellStyles::program().alternatingRows());
            // The design flag and the slot keep the bare value, while the grid gets the combined
            // one. With value False and the user's menu choice on, the grid goes on alternating
            // but the layout stores False.
            owner->isAlternatingRowsFromDesign = value.toBool();
            layout->setSlot(layout::DSInfo::Alternate, Variant(value.toBool()));
        } else if (isListProp(name, "Locked")) {
            const bool locked = value.toBool();
            grid->setLocked(locked);
            // One value drives five places: the grid, the document's lock state, the layout slot
            // and the two document flags, which take its opposite. Locked = True therefore gives
            // isEditable = False and isDeletable = False.
            doc->setLockState(doc::lock::ListLocked, locked);
            layout->setSlot(layout::DSInfo::Locked, Variant(locked));
            doc->isEditable = !locked;
            doc->isDeletable = !locked;
        } else if (isListProp(name, "IDLinkForm")) {
            layout->setSlot(layout::DSInfo::IDLinkForm, Variant::fromLong(value.toLong()));
        } else if (isListProp(name, "LinkQELIndex")) {
            layout->setSlot(layout::DSInfo::LinkQELIndex, Variant(value.toText()));
        } else if (isListProp(name, "LinkInfo")) {
            if (value.isObject())
                layout->setSlot(layout::DSInfo::LinkInfoSlot, value);
        } else if (isListProp(name, "QELIndex")) {
            // The index lives in the form descriptor and not in the layout, so no slot is set
            // here. A refused change returns before markChanged.
            const FormInfoPtr form = doc->FInfo();
            // A form that has an index keeps it.
            if (!form || !form->stored().QELIndex.isEmpty())
                return false;
            form->stored().QELIndex = value.toText();
        } else if (isListProp(name, "FixedCols")) {
            grid->setFixedCols(int(value.toLong()));
            layout->setSlot(layout::DSInfo::FixedCols, Variant(int(value.toLong())));
        } else {
            const ScriptProp* script = nullptr;
            for (const ScriptProp& s : kScripts)
                if (isListProp(name, s.name))
                    script = &s;
            // A name that is neither handled above nor in the table is refused, and the layout is
            // not marked changed.
            if (!script)
                return false;
            grid->*(script->grid) = value.toText();
            layout->setSlot(script->slot, Variant(value.toText()));
        }
    } catch (const Error&) {
        return false;   // a failing assignment leaves the layout as it was
    }
    markChanged();
    return true;
}

QString ListLayoutProps::GetPropOBName(int32_t group, int16_t position)
{
    // Position 0 is the sole entry of the list group; its name is the interface text in brackets.
    // Other positions and groups answer an empty string.
    if (group == propgroup::List2 && position == 0)
        return QLatin1Char('(') + UIStrings::GetUIString(kListText) + QLatin1Char(')');
    return QString();
}

int32_t ListLayoutProps::GetLayoutID(int32_t group)
{
    return group == propgroup::List2 && m_window.docOB ? m_window.docOB->LOID : 0;
}

SDObjectPtr ListLayoutProps::GetMasterSDO(int32_t group)
{
    return group == propgroup::List2 && m_window.docOB ? m_window.docOB->DataOB() : nullptr;
}

void ListLayoutProps::InitPropH()
{
    QELGrid* grid = m_window.grid();
    if (!grid || !m_window.docOB)
        return;
    PropHandler& ph = PropHandler::instance();
    ph.setScriptOB(m_window.docOB->ScriptOB());
    // The groups are bits: List2 (64) and Column (2) combine to 66, which fits the 16-bit
    // parameter.
    ph.setPBType(int16_t(propgroup::List2 | propgroup::Column));
    ph.setOB(grid->ILP());
    ph.setEnabled(true);
    // Refresh comes last, after the script object, the groups and the grid's property interface
    // have been set.
    ph.Refresh();
}

}  // namespace qel
