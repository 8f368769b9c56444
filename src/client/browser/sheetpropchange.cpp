/*
 * Carries one value from the form designer into the active sheet's BrowInfo and on to whatever
 * shows it: the tab, the loaded rows or the grid. The constructor notes the active sheet, its
 * position and its grid, and apply() picks a handler by slot number. Handlers that change which
 * rows are read write the slot first and call loadRows after it, because the load is told only a
 * position. marksLayout() has its final answer once apply() has run.
 */
#include "client/browser/sheetpropchange.h"

#include "client/browser/browserrules.h"
#include "client/browser/qelbrowser.h"
#include "client/browser/sheetarray.h"
#include "client/browser/sheetdata.h"
#include "client/document/docobject.h"
#include "client/document/prophandler.h"
#include "client/grid/qelgrid.h"
#include "shared/uistrings.h"

#include <QtWidgets/QTabBar>

namespace qel::browser {

using layout::BrowInfo;

namespace {
constexpr int SystemLanguage = 2;
}

// The value is kept as a reference, so the caller's Variant must outlive this object. The position
// is zero-based: active sheet 3 gives position 2, and no active sheet (0) gives -1.
SheetPropChange::SheetPropChange(QELBrowser& browser, Browser& side, const Variant& value)
    : m_b(browser), m_side(side), m_value(value), m_sheet(browser.activeInfo()), m_position(browser.activeSheet() - 1),
      m_grid(browser.activeGrid())
{
}

bool SheetPropChange::apply(int slot)
{
    // Without an active sheet every property is refused, so the handlers use m_sheet unchecked;
    // m_grid may still be null and is tested in each.
    if (!m_sheet)
        return false;
    switch (slot) {
    case BrowInfo::Caption:
        return caption();
    case BrowInfo::Expr:
        return expr();
    case BrowInfo::Master:
        return master();
    case BrowInfo::Filter:
        return filter();
    case BrowInfo::Order:
        return order();
    case BrowInfo::MultiRow:
        return multiRow();
    case BrowInfo::Alternate:
        return alternate();
    case BrowInfo::Locked:
        return locked();
    // The five script properties share one handler, which needs the slot to know which of them to
    // write.
    case BrowInfo::When:
    case BrowInfo::Valid:
    case BrowInfo::OnGetStyle:
    case BrowInfo::OnAddNew:
    case BrowInfo::OnDelete:
        return script(slot);
    default:
        return false;
    }
}

// A table or link name as the user wrote it, in the system's language.
QString SheetPropChange::systemText(const QString& text) const
{
    return m_side.translated(text, UIStrings::UILanguage(), SystemLanguage);
}

void SheetPropChange::reloadTab()
{
    // The active number is set to 0 before the tab is chosen again, because TabsFocus::tabChosen
    // otherwise ignores a choice of the tab already active.
    if (m_b.DispMode() == dispmode::Tabs) {
        const int t = m_b.activeSheet();
        m_side.setActive(0);
        m_side.chooseTab(t);
        m_side.bug().RaiseShutdownError();
    } else if (m_grid) {
        m_grid->Rebind();
    }
}

bool SheetPropChange::caption()
{
    // Setting a text needs a current tab, so with none chosen the sheet's own position is made
    // current first.
    QTabBar* tabs = m_b.tabStrip();
    if (tabs->currentIndex() < 0)
        tabs->setCurrentIndex(m_position);
    tabs->setTabText(tabs->currentIndex(), m_value.toText());
    m_sheet->setSlot(BrowInfo::Caption, Variant(m_value.toText()));
    return true;
}

// Another table: its rows loaded (the old table again when they cannot be),
// the old grid dropped and a new one made for the sheet.
bool SheetPropChange::expr()
{
    // The comparison comes after the translation, so typing the present table's name in the user's
    // language is no change.
    const QString expr = systemText(m_value.toText());
    if (expr == m_sheet->expr())
        return false;
    const QString old = m_sheet->expr();
    m_sheet->setSlot(BrowInfo::Expr, Variant(expr));
    // When the new rows cannot be read, the old name goes back into the slot before the second
    // load, which would otherwise try the refused table again.
    if (!m_side.loadRows(m_position)) {
        m_sheet->setSlot(BrowInfo::Expr, Variant(old));
        m_side.loadRows(m_position);
        return false;
    }
    m_sheet->setCellArray(Variant());
    m_sheet->setSlot(BrowInfo::GridLoaded, Variant(false));
    const int k = int(m_sheet->number(BrowInfo::QELBrowNr));
    m_side.dropGrid(k);
    // The grid noted at construction has been dropped by now, so m_grid must not be used: the tab
    // branch of reloadTab leaves it alone, and the other branch asks the browser for the new grid
    // by number.
    if (m_b.DispMode() == dispmode::Tabs) {
        reloadTab();
    } else {
        m_side.loadGrid(k);
        if (QELGrid* fresh = m_b.grid(k))
            fresh->Rebind();
    }
    return true;
}

bool SheetPropChange::master()
{
    if (isScriptRows(m_sheet->expr()))
        return false;
    const QString master = systemText(m_value.toText());
    if (master == m_sheet->text(BrowInfo::Master))
        return false;
    m_sheet->setSlot(BrowInfo::Master, Variant(master));
    // The data object is looked up under the table's name with an underscore added, so "Lines" is
    // found as "Lines_".
    if (m_side.loadRows(m_position) && m_grid)
        if (const SDObjectPtr d = m_b.sheetData(m_sheet->expr() + QLatin1Char('_')))
            m_grid->Init(d, Variant::null());
    PropHandler::instance().Refresh();
    return true;
}

// Another filter: the filtered clone read again (the old filter back when it cannot be).
bool SheetPropChange::filter()
{
    if (sameName(m_value.toText(), m_sheet->text(BrowInfo::Filter)))
        return false;
    const QString old = m_sheet->text(BrowInfo::Filter);
    const QString prog = m_sheet->text(BrowInfo::ProgName);
    // The object holding the filtered rows is registered under the ProgName with an underscore
    // added; it goes before the load, which then cannot meet the rows of the old filter.
    if (!prog.isEmpty())
        m_side.eraseRows(prog + QLatin1Char('_'));
    m_sheet->setSlot(BrowInfo::Filter, Variant(m_value.toText()));
    if (m_side.loadRows(m_position)) {
        reloadTab();
    } else {
        m_sheet->setSlot(BrowInfo::Filter, Variant(old));
        m_side.loadRows(m_position);
    }
    return true;
}

// Another order of the rows (the wrapper's base's); not a change of the layout.
bool SheetPropChange::order()
{
    if (isScriptRows(m_sheet->expr()))
        return false;
    const SDObjectPtr d = m_b.sheetData(keyNameOf(*m_sheet) + QLatin1Char('_'));
    if (!d)
        return false;
    // A wrapper only keeps the edits over its source cache, so the order is set on the source
    // where there is one.
    ds::CachePtr cache = d->Data();
    if (isWrapper(cache) && cache->Source())
        cache = cache->Source();
    // The old order is noted for the case that setOrder throws; the slot is written only after the
    // rows have accepted the new one.
    const QString old = cache->Order();
    try {
        cache->setOrder(m_value.toText());
    } catch (const Error&) {
        cache->setOrder(old);   // an order the rows refuse is refused as the property's value
        return false;
    }
    m_sheet->setSlot(BrowInfo::Order, Variant(m_value.toText()));
    if (m_grid)
        m_grid->Rebind();
    m_marksLayout = false;
    return true;
}

bool SheetPropChange::multiRow()
{
    m_side.showColumnBar(!m_value.isTrue());
    if (m_grid)
        m_grid->setMultiRow(m_value.isTrue());
    m_sheet->setSlot(BrowInfo::MultiRow, Variant(m_value.isTrue()));
    return true;
}

bool SheetPropChange::alternate()
{
    const DocObjectPtr owner = m_b.DocOB()->ScriptOB();
    // The menu's choice outweighs the property: with the menu on and the value false, the grid
    // still alternates while the slot stores false. The slot therefore holds the designer's value
    // and not what is shown.
    const bool on = m_value.isTrue() || (owner && owner->isAlternatedRowsFromMenu);
    if (m_grid)
        m_grid->setAlternateRows(on);
    if (owner)
        owner->isAlternatingRowsFromDesign = m_value.isTrue();
    m_sheet->setSlot(BrowInfo::Alternate, Variant(m_value.isTrue()));
    return true;
}

bool SheetPropChange::locked()
{
    if (m_grid) {
        m_grid->setAllowUpdate(!m_value.isTrue());
        m_grid->setAllowAddNew(!m_value.isTrue());
        m_grid->setAllowDelete(!m_value.isTrue());
    }
    m_sheet->setSlot(BrowInfo::Locked, Variant(m_value.isTrue()));
    return true;
}

// A script property: the grid gets all five again.
bool SheetPropChange::script(int slot)
{
    // The slot is written before the grid is served, since the grid's five texts are read back
    // from the sheet.
    m_sheet->setSlot(slot, Variant(m_value.toText()));
    if (m_grid) {
        m_grid->When = m_sheet->text(BrowInfo::When);
        m_grid->Valid = m_sheet->text(BrowInfo::Valid);
        m_grid->OnGetStyle = m_sheet->text(BrowInfo::OnGetStyle);
        m_grid->OnAddNew = m_sheet->text(BrowInfo::OnAddNew);
        m_grid->OnDelete = m_sheet->text(BrowInfo::OnDelete);
    }
    return true;
}

}  // namespace qel::browser
