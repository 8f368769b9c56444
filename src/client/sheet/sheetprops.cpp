// The document sheet's designer properties (group 4): read from and written
// into its layout; a change takes effect in the sheet at once and marks the
// window's layout as changed. Other groups go to the window's properties.
#include "client/sheet/sheetprops.h"

#include "client/document/forminfo.h"
#include "client/sheet/qeldocsheet.h"
#include "client/sheet/sheetconst.h"
#include "client/sheet/sheetfocus.h"
#include "client/sheet/sheetsplit.h"
#include "client/sheet/sheetstate.h"

namespace qel {

using layout::DSInfo;

// The four references are kept, not copied, so the sheet, its state, the splitter and the focus
// helper must outlive this object.
SheetDesignProps::SheetDesignProps(QELDocSheet& sheet, SheetState& state, SheetSplit& split, SheetFocus& focus)
    : m_sheet(sheet), m_state(state), m_split(split), m_focus(focus)
{
}

void SheetDesignProps::setWindowProps(ILayoutProps* props)
{
    // Only a weak reference is kept, so the sheet does not keep the window's properties alive.
    // Each use locks it first and copes with their being gone. A null argument clears the link.
    m_docILP = props ? props->ref() : std::weak_ptr<ILayoutProps>();
}

Variant SheetDesignProps::read(int32_t group, const QString& name)
{
    // The group is tested as a bit and not for equality, so a group of 6 (4 + 2) is still the
    // sheet's, while 2 goes to the window. Without a layout there is nothing to read here,
    // whatever the group.
    if (!(group & propgroup::Page) || !m_state.layout) {
        if (auto up = m_docILP.lock())
            return up->ReadProp(group, name);
        return Variant();
    }
    const FormInfoPtr form = m_state.form();
    struct Entry {
        const char* name;
        int slot;
    };
    // This table pairs each property name with its layout slot. A property that is simply stored
    // in a slot can be read by adding a row; those worked out from the form are answered before
    // the table is searched.
    static const Entry slots[] = {{"Locked", DSInfo::Locked},         {"List", DSInfo::List},
                                  {"LHeight", DSInfo::LHeight},       {"BHeight", DSInfo::BHeight},
                                  {"When", DSInfo::When},             {"Valid", DSInfo::Valid},
                                  {"OnGetStyle", DSInfo::OnGetStyle}, {"Header", DSInfo::Header},
                                  {"Browser", DSInfo::Browser},       {"BrowMode", DSInfo::BrowMode},
                                  {"ListMode", DSInfo::ListMode},     {"ListMaster", DSInfo::ListMaster},
                                  {"OnAddNew", DSInfo::OnAddNew},     {"OnDelete", DSInfo::OnDelete}};
    // This one is derived from the form and not stored in a slot. Without a form it is false.
    if (sheet::sameName(name, "_noedit_"))
        return Variant(form && form->NoUpdate());
    if (sheet::sameName(name, "QELIndex"))
        return Variant(form ? form->stored().QELIndex : QString());
    for (const Entry& e : slots)
        if (sheet::sameName(name, e.name))
            return m_state.layout->slot(e.slot);
    if (auto up = m_docILP.lock())
        return up->ReadProp(group, name);
    return Variant();
}

bool SheetDesignProps::change(int32_t group, const QString& name, const Variant& value)
{
    if (!(group & propgroup::Page) || !m_state.layout) {
        if (auto up = m_docILP.lock())
            return up->ChangeProp(group, name, value);
        return false;
    }
    // Each branch both stores the value in the layout and applies it to the running sheet. A new
    // branch needs both halves, or the designer and the saved layout would disagree. The flag
    // stays true unless a branch clears it, and it decides whether the window is marked below.
    bool changed = true;
    if (sheet::sameName(name, "Locked")) {
        m_state.layout->setSlot(DSInfo::Locked, value);
        m_sheet.setEditable(!value.isTrue());
    } else if (sheet::sameName(name, "List")) {
        m_state.layout->setSlot(DSInfo::List, value);
        m_sheet.setLister(value.isTrue());
    } else if (sheet::sameName(name, "LHeight")) {
        m_state.layout->setSlot(DSInfo::LHeight, value);
        // A value that gives no number counts as a share of 0.
        m_split.setListShare(int(value.toLongOr(0)));
    } else if (sheet::sameName(name, "BHeight")) {
        m_state.layout->setSlot(DSInfo::BHeight, value);
        m_split.setHeadShare(int(value.toLongOr(0)));
    } else if (sheet::sameName(name, "When")) {
        m_sheet.When = value.toText();
        m_state.layout->setSlot(DSInfo::When, value);
    } else if (sheet::sameName(name, "Valid")) {
        m_sheet.Valid = value.toText();
        m_state.layout->setSlot(DSInfo::Valid, value);
    } else if (sheet::sameName(name, "OnGetStyle")) {
        m_sheet.OnGetStyle = value.toText();
        m_state.layout->setSlot(DSInfo::OnGetStyle, value);
    } else if (sheet::sameName(name, "OnAddNew")) {
        m_sheet.OnAddNew = value.toText();
        m_state.layout->setSlot(DSInfo::OnAddNew, value);
    } else if (sheet::sameName(name, "OnDelete")) {
        m_state.onDelete = value.toText();
        m_state.layout->setSlot(DSInfo::OnDelete, value);
    } else if (sheet::sameName(name, "Header")) {
        m_state.layout->setSlot(DSInfo::Header, value);
        m_state.headerShown = value.isTrue();
        m_state.parts.head.widget->setVisible(m_state.headerShown);
    } else if (sheet::sameName(name, "Browser")) {
        m_state.layout->setSlot(DSInfo::Browser, value);
        m_state.browserShown = value.isTrue();
        m_state.parts.rows.widget->setVisible(m_state.browserShown);
        // Hiding the rows could leave the keyboard focus in a widget that is no longer seen, so it
        // moves to the header.
        if (!m_state.browserShown)
            m_focus.focusHeader();
    } else if (sheet::sameName(name, "QELIndex")) {
        const FormInfoPtr form = m_state.form();
        // The index can be given only once. If it is empty, "A1" is stored and the answer is true;
        // a later "B2" is refused with false and "A1" stays. Without a form the answer is false
        // too.
        changed = form && form->stored().QELIndex.isEmpty();
        if (changed)
            form->stored().QELIndex = value.toText();
    } else {
        // A name the sheet does not keep belongs to the window's tab.
        if (auto up = m_docILP.lock())
            return up->ChangeProp(group, name, value);
        changed = false;
    }
    // Only changes kept by the sheet itself get here. Those passed to the window have already
    // returned with its answer, so the mark is not set for them here.
    if (changed)
        if (QELDocObject* window = m_state.containerDoc())
            window->isLayoutChanged = true;
    return changed;
}

}  // namespace qel
