// The rows browser's layout properties for the form designer.
#include "client/browser/sheetdesign.h"

#include "client/browser/browserrules.h"
#include "client/browser/qelbrowser.h"
#include "client/browser/sheetarray.h"
#include "client/browser/tabsfocus.h"
#include "client/document/dochooks.h"
#include "client/document/docobject.h"
#include "client/document/forminfo.h"
#include "client/document/prophandler.h"
#include "client/grid/gridview.h"
#include "client/grid/qelgrid.h"
#include "shared/msgbox.h"
#include "shared/uistrings.h"

#include <QtWidgets/QScrollBar>
#include <QtWidgets/QTabBar>

namespace qel::browser {

using layout::BrowInfo;

namespace {

constexpr int SystemLanguage = 2;

// The row-sheet properties and the BrowInfo member that holds each.
struct SheetProp {
    const char* name;
    int slot;
};
// A further BrowInfo member needs an entry here to be reached by name. ReadProp() then returns its
// plain slot value unless it gets a branch of its own.
constexpr SheetProp SheetProps[] = {
    {"Caption", BrowInfo::Caption},   {"Expr", BrowInfo::Expr},           {"Master", BrowInfo::Master},
    {"Filter", BrowInfo::Filter},     {"Order", BrowInfo::Order},         {"MultiRow", BrowInfo::MultiRow},
    {"Alternate", BrowInfo::Alternate}, {"Locked", BrowInfo::Locked},     {"ProgName", BrowInfo::ProgName},
    {"When", BrowInfo::When},         {"Valid", BrowInfo::Valid},         {"OnGetStyle", BrowInfo::OnGetStyle},
    {"OnAddNew", BrowInfo::OnAddNew}, {"OnDelete", BrowInfo::OnDelete},
};

int slotOf(const QString& name)
{
    // Case does not matter. An unknown name gives -1, which ReadProp() answers with an empty value
    // and ChangeProp() passes on to changeSheetProp().
    for (const SheetProp& p : SheetProps)
        if (name.compare(QLatin1String(p.name), Qt::CaseInsensitive) == 0)
            return p.slot;
    return -1;
}

}  // namespace

// Takes ownership of side, through which the edits below load and drop grids, set the active sheet
// and mark the layout as changed.
SheetDesign::SheetDesign(QELBrowser& browser, QELBug& bug, SheetArray& sheets, TabsFocus& tabs,
                         std::unique_ptr<Browser> side)
    : m_b(browser), m_bug(bug), m_sheets(sheets), m_tabs(tabs), m_side(std::move(side))
{
}

// Defaulted here, where Browser is a complete type, as destroying the owned object requires.
SheetDesign::~SheetDesign() = default;

// The layout properties a group other than the sheet's goes to.
ILayoutProps* SheetDesign::forwardOf(int32_t group) const
{
    if (group == propgroup::Page)
        return m_b.SheetILP();
    // The columns are those of the active sheet's grid.
    if (group == propgroup::Column) {
        // Null without an active grid; the callers then answer with an empty value, false or 0.
        QELGrid* g = m_b.activeGrid();
        return g ? g->ILP() : nullptr;
    }
    // The List group would end here too, so each method deals with it before asking for a forward.
    return nullptr;
}

Variant SheetDesign::ReadProp(int32_t group, const QString& name)
{
    Proc p(m_bug, QStringLiteral("QELBrowser.ILayoutProps_ReadProp"));
    return p.run(Variant(), [&]() -> Variant {
        if (group != propgroup::List) {
            ILayoutProps* to = forwardOf(group);
            return to ? to->ReadProp(group, name) : Variant();
        }
        const auto b = m_b.activeInfo();
        if (!b)
            return Variant();
        // This name is not in SheetProps, so it must be answered before slotOf() rejects it. It
        // reads false when the document has no form info.
        if (sameName(name, QStringLiteral("_noedit_"))) {
            const FormInfoPtr info = m_b.DocOB()->FInfo();
            return Variant(info && info->NoUpdate());
        }
        const int slot = slotOf(name);
        if (slot < 0)
            return Variant();
        if (slot == BrowInfo::Caption)
            return Variant(b->caption());
        // Both are translated from SystemLanguage into the user interface's language, so the text
        // returned can differ from the one stored in the slot.
        if (slot == BrowInfo::Expr || slot == BrowInfo::Master)
            return Variant(m_side->translated(b->text(slot), SystemLanguage, UIStrings::UILanguage()));
        // An empty program name reads as the expression, the same fallback keyNameOf() uses for
        // the data key.
        if (slot == BrowInfo::ProgName) {
            const QString prog = b->text(BrowInfo::ProgName);
            return Variant(prog.isEmpty() ? b->expr() : prog);
        }
        return b->slot(slot);
    });
}

bool SheetDesign::ChangeProp(int32_t group, const QString& name, const Variant& value)
{
    Proc p(m_bug, QStringLiteral("QELBrowser.ILayoutProps_ChangeProp"));
    // Lives outside the lambda because it is read after run() has returned.
    bool markChanged = true;
    const bool result = p.run(false, [&] {
        if (group != propgroup::List) {
            ILayoutProps* to = forwardOf(group);
            // The change went to another object's properties, so the sheet layout is not marked
            // for it here.
            markChanged = false;
            return to && to->ChangeProp(group, name, value);
        }
        if (!m_b.activeInfo())
            return false;
        return m_side->changeSheetProp(slotOf(name), value, markChanged);
    });
    if (result && markChanged)
        m_side->markLayoutChanged();
    return result;
}

bool SheetDesign::AddPropOB(int32_t group, int32_t& loid)
{
    Proc p(m_bug, QStringLiteral("QELBrowser.ILayoutProps_AddPropOB"));
    return p.run(false, [&] {
        if (group != propgroup::List) {
            ILayoutProps* to = forwardOf(group);
            return to && to->AddPropOB(group, loid);
        }
        const auto a = m_b.activeInfo();
        // A sheet can be added only in the tabbed display, and the active sheet is needed as the
        // pattern for the new one's expression.
        if (m_b.DispMode() != dispmode::Tabs || !a)
            return false;
        const QString caption = UIStrings::GetUIString(textid::NewSheet);
        int t = 0;
        // addTab() returns a 0-based index, so t is the 1-based sheet number: with three tabs
        // present it returns 3, t becomes 4 and the sheet goes to position 3.
        m_tabs.quietly([&] { t = m_tabs.tabs()->addTab(caption) + 1; });
        auto b = BrowInfo::make();
        const QString master = a->text(BrowInfo::Master);
        // Taken from the highest number handed out, not from t: after a removal, sheet 3 may well
        // carry grid 4.
        const int k = m_sheets.nextGridNumber();
        b->setSlot(BrowInfo::Caption, Variant(caption));
        b->setSlot(BrowInfo::LOID, Variant(int(loid)));
        // Beside a detail sheet the new one gets the master's expression and no master of its own,
        // so it starts out as a sheet directly under the head record.
        b->setSlot(BrowInfo::Expr, Variant(master.isEmpty() ? a->expr() : master));
        b->setSlot(BrowInfo::QELBrowNr, Variant(k));
        m_sheets.insert(t - 1, b);
        // insert() does not keep the count, so it is set here to the new last sheet.
        m_sheets.setCount(t);
        // The expression's data is prepared before the grid is loaded for the new sheet.
        m_side->prepareSheetData(b->expr());
        m_sheets.writeBack();
        m_side->loadGrid(k);
        m_side->markLayoutChanged();
        return true;
    });
}

bool SheetDesign::RemovePropOB(int32_t group)
{
    Proc p(m_bug, QStringLiteral("QELBrowser.ILayoutProps_RemovePropOB"));
    return p.run(false, [&] {
        if (group != propgroup::List) {
            ILayoutProps* to = forwardOf(group);
            return to && to->RemovePropOB(group);
        }
        if (m_b.activeSheet() == 0 || !m_b.activeInfo())
            return false;
        if (m_tabs.tabs()->count() == 1) {
            docMsgBox(UIStrings::GetUIString(textid::CannotDeleteLastTab), msgstyle::Exclamation);
            return false;
        }
        const int a = m_b.activeSheet();
        // Read before anything is removed: the grid is found by this number, which need not equal
        // the sheet's position.
        const int k = int(m_b.activeInfo()->number(BrowInfo::QELBrowNr));
        m_tabs.quietly([&] { m_tabs.tabs()->removeTab(a - 1); });
        if (QELGrid* g = m_b.grid(k)) {
            g->hide();
            m_side->dropGrid(k);
        }
        if (m_sheets.leading() <= 1) {
            m_sheets.empty();
            m_tabs.setTabs({});
            m_sheets.writeBack();
            m_side->setActive(0);
            Q_EMIT m_b.AllDataSheetsDeleted();
            m_bug.RaiseShutdownError();
            return true;
        }
        m_sheets.remove(a - 1);
        // The sheet that moves up into the gap becomes active, or the new last one: removing sheet
        // 3 of 3 gives min(3, 2) = 2, removing sheet 1 gives min(1, 2) = 1.
        m_side->setActive(std::min(a, m_sheets.count()));
        // The tab was removed inside quietly(), so the tab bar is brought into line with the
        // active sheet here.
        m_tabs.reselect(m_b.activeSheet());
        m_sheets.writeBack();
        m_side->markLayoutChanged();
        return true;
    });
}

int32_t SheetDesign::GetLayoutID(int32_t group)
{
    if (group != propgroup::List) {
        ILayoutProps* to = forwardOf(group);
        return to ? to->GetLayoutID(group) : 0;
    }
    QELGrid* g = m_b.activeGrid();
    // A grid without the property yields 0 as well, since an invalid value converts to 0.
    return g ? g->property("qelTag").toInt() : 0;
}

int16_t SheetDesign::GetServerID()
{
    // Takes no group: the answer is the head record's server ID, or 0 without a head record.
    const SDObjectPtr head = m_side->headRecord();
    return head ? head->serverID() : 0;
}

QString SheetDesign::GetPropOBName(int32_t group, int16_t position)
{
    if (group != propgroup::List) {
        ILayoutProps* to = forwardOf(group);
        return to ? to->GetPropOBName(group, position) : QString();
    }
    // Positions are 0-based. With tabs the name is the text on the tab bar, otherwise the caption
    // in the sheet array; outside the range it is empty.
    if (m_b.DispMode() == dispmode::Tabs)
        return position >= 0 && position < m_tabs.tabs()->count() ? m_tabs.tabs()->tabText(position) : QString();
    const auto b = m_sheets.at(position);
    return b ? b->caption() : QString();
}

bool SheetDesign::SelectProbOB(int32_t group, int16_t position)
{
    if (group != propgroup::List) {
        ILayoutProps* to = forwardOf(group);
        return to && to->SelectProbOB(group, position);
    }
    if (m_b.DispMode() == dispmode::Tabs) {
        if (position < 0 || position >= m_tabs.tabs()->count())
            return false;
        // selectTab() gets the 1-based sheet number, position 0 being sheet 1.
        m_tabs.selectTab(position + 1);
        return true;
    }
    // There is just one sheet to select here, so nothing has to change.
    if (m_b.DispMode() == dispmode::Single)
        return position == 0;
    // The remaining display has two places, with position 0 standing for grid 1 and position 1 for
    // grid 2. A valid position counts as selected even when its grid does not exist.
    if (position != 0 && position != 1)
        return false;
    if (QELGrid* g = m_b.grid(position + 1))
        g->GridCtrl()->setFocus();
    return true;
}

int16_t SheetDesign::GetSelectedPropOB(int32_t group)
{
    if (group != propgroup::List) {
        ILayoutProps* to = forwardOf(group);
        return to ? to->GetSelectedPropOB(group) : 0;
    }
    // Back to a 0-based position; with no active sheet (0) the result is -1.
    return int16_t(m_b.activeSheet() - 1);
}

bool SheetDesign::ShiftPropOB(int32_t group, int32_t direction)
{
    Proc p(m_bug, QStringLiteral("QELBrowser.ILayoutProps_ShiftPropOB"));
    return p.run(false, [&] {
        if (group != propgroup::List) {
            ILayoutProps* to = forwardOf(group);
            return to && to->ShiftPropOB(group, direction);
        }
        const int a = m_b.activeSheet();
        // A direction that is neither of the two gives the sheet itself, which the check below
        // refuses.
        const int other = direction == shift::TowardsEnd     ? a + 1
                          : direction == shift::TowardsStart ? a - 1
                                                                      : a;
        // A move past either end leaves the sheets as they are.
        if (a == 0 || other == a || other < 1 || other > m_sheets.count() || !m_sheets.at(other - 1)) {
            // Recorded after a refused move too, here with the active grid's layout ID.
            m_side->setLastShiftedLoid(GetLayoutID(group));
            return false;
        }
        // Only the positions change places. Each sheet keeps its QELBrowNr, so no grid has to be
        // loaded again.
        m_sheets.swap(a - 1, other - 1);
        m_tabs.quietly([&] {
            QTabBar* tabs = m_tabs.tabs();
            tabs->moveTab(a - 1, other - 1);
            // The sheets are already swapped, so both captions come from their new positions and
            // tab and array agree.
            tabs->setTabText(a - 1, m_sheets.at(a - 1)->caption());
            tabs->setTabText(other - 1, m_sheets.at(other - 1)->caption());
        });
        // The active sheet goes along with the move: sheet 2 shifted towards the end is active as
        // sheet 3.
        m_side->setActive(other);
        m_tabs.reselect(m_b.activeSheet());
        m_sheets.writeBack();
        // The moved sheet now lies at other - 1, so its ID is read from there.
        m_side->setLastShiftedLoid(int32_t(m_sheets.at(other - 1)->number(BrowInfo::LOID)));
        m_side->markLayoutChanged();
        return true;
    });
}

SDObjectPtr SheetDesign::GetMasterSDO(int32_t group)
{
    if (group != propgroup::List) {
        ILayoutProps* to = forwardOf(group);
        return to ? to->GetMasterSDO(group) : nullptr;
    }
    Proc p(m_bug, QStringLiteral("QELBrowser.ILayoutProps_GetMasterSDO"));
    // Must be set before run(), whose work it applies to.
    p.setErrorAction(action::Quiet);
    return p.run(SDObjectPtr(), [&]() -> SDObjectPtr {
        const auto b = m_b.activeInfo();
        const SDObjectPtr head = m_b.DocOB()->DataOB();
        if (!b || !head)
            return nullptr;
        const QString master = b->text(BrowInfo::Master);
        // A sheet without a master hangs directly on the head record, so the caller gets the
        // document's own data object, not a copy.
        if (master.isEmpty())
            return head;
        const ds::CachePtr rows = head->LinkOB(master);
        if (!rows)
            return nullptr;
        // The master's rows come as a bare cache, so each call wraps them in a new data object;
        // two results are never the same object.
        SDObjectPtr d = SDObject::create();
        d->InitInDirect(rows, 1);
        return d;
    });
}

}  // namespace qel::browser
