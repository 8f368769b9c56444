// The rows browser's layout properties for the form designer.
#include "client/browser/sheetdesign.h"

#include "client/browser/browsercontext.h"
#include "client/browser/qelbrowser.h"
#include "client/browser/browserrules.h"
#include "client/browser/sheetgrids.h"
#include "client/browser/tabsfocus.h"
#include "client/browser/sheetpropchange.h"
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
constexpr SheetProp SheetProps[] = {
    {"Caption", BrowInfo::Caption},   {"Expr", BrowInfo::Expr},           {"Master", BrowInfo::Master},
    {"Filter", BrowInfo::Filter},     {"Order", BrowInfo::Order},         {"MultiRow", BrowInfo::MultiRow},
    {"Alternate", BrowInfo::Alternate}, {"Locked", BrowInfo::Locked},     {"ProgName", BrowInfo::ProgName},
    {"When", BrowInfo::When},         {"Valid", BrowInfo::Valid},         {"OnGetStyle", BrowInfo::OnGetStyle},
    {"OnAddNew", BrowInfo::OnAddNew}, {"OnDelete", BrowInfo::OnDelete},
};

int slotOf(const QString& name)
{
    for (const SheetProp& p : SheetProps)
        if (name.compare(QLatin1String(p.name), Qt::CaseInsensitive) == 0)
            return p.slot;
    return -1;
}

}  // namespace

// The layout properties a group other than the sheet's goes to.
ILayoutProps* SheetDesign::forwardOf(int32_t group) const
{
    if (group == propgroup::Page)
        return m_c.face.SheetILP();
    // The columns are those of the active sheet's grid.
    if (group == propgroup::Column) {
        QELGrid* g = m_c.activeGrid();
        return g ? g->ILP() : nullptr;
    }
    return nullptr;
}

Variant SheetDesign::readProp(int32_t group, const QString& name)
{
    Proc p(m_c.bug, QStringLiteral("QELBrowser.ILayoutProps_ReadProp"));
    return p.run(Variant(), [&]() -> Variant {
        if (group != propgroup::List) {
            ILayoutProps* to = forwardOf(group);
            return to ? to->ReadProp(group, name) : Variant();
        }
        const auto b = m_c.activeInfo();
        if (!b)
            return Variant();
        if (sameName(name, QStringLiteral("_noedit_"))) {
            const FormInfoPtr info = m_c.doc->FInfo();
            return Variant(info && info->NoUpdate());
        }
        const int slot = slotOf(name);
        if (slot < 0)
            return Variant();
        if (slot == BrowInfo::Caption)
            return Variant(b->caption());
        if (slot == BrowInfo::Expr || slot == BrowInfo::Master)
            return Variant(m_c.translated(b->text(slot), SystemLanguage, UIStrings::UILanguage()));
        if (slot == BrowInfo::ProgName) {
            const QString prog = b->text(BrowInfo::ProgName);
            return Variant(prog.isEmpty() ? b->expr() : prog);
        }
        return b->slot(slot);
    });
}

bool SheetDesign::changeProp(int32_t group, const QString& name, const Variant& value)
{
    Proc p(m_c.bug, QStringLiteral("QELBrowser.ILayoutProps_ChangeProp"));
    bool markChanged = true;
    const bool result = p.run(false, [&] {
        if (group != propgroup::List) {
            ILayoutProps* to = forwardOf(group);
            markChanged = false;
            return to && to->ChangeProp(group, name, value);
        }
        if (!m_c.activeInfo())
            return false;
        SheetPropChange change(m_c, value);
        const bool changed = change.apply(slotOf(name));
        markChanged = change.marksLayout();
        return changed;
    });
    if (result && markChanged)
        m_c.markLayoutChanged();
    return result;
}

bool SheetDesign::addPropOB(int32_t group, int32_t& loid)
{
    Proc p(m_c.bug, QStringLiteral("QELBrowser.ILayoutProps_AddPropOB"));
    return p.run(false, [&] {
        if (group != propgroup::List) {
            ILayoutProps* to = forwardOf(group);
            return to && to->AddPropOB(group, loid);
        }
        const auto a = m_c.activeInfo();
        if (m_c.dispMode != dispmode::Tabs || !a)
            return false;
        const QString caption = UIStrings::GetUIString(textid::NewSheet);
        int t = 0;
        m_c.tabsFocus->quietly([&] { t = m_c.tabs->addTab(caption) + 1; });
        auto b = BrowInfo::make();
        const QString master = a->text(BrowInfo::Master);
        const int k = m_c.sheets.nextGridNumber();
        b->setSlot(BrowInfo::Caption, Variant(caption));
        b->setSlot(BrowInfo::LOID, Variant(int(loid)));
        b->setSlot(BrowInfo::Expr, Variant(master.isEmpty() ? a->expr() : master));
        b->setSlot(BrowInfo::QELBrowNr, Variant(k));
        m_c.sheets.insert(t - 1, b);
        m_c.sheets.setCount(t);
        m_c.prepareSheetData(b->expr());
        m_c.sheets.writeBack();
        m_c.grids->load(k);
        m_c.markLayoutChanged();
        return true;
    });
}

bool SheetDesign::removePropOB(int32_t group)
{
    Proc p(m_c.bug, QStringLiteral("QELBrowser.ILayoutProps_RemovePropOB"));
    return p.run(false, [&] {
        if (group != propgroup::List) {
            ILayoutProps* to = forwardOf(group);
            return to && to->RemovePropOB(group);
        }
        if (m_c.active == 0 || !m_c.activeInfo())
            return false;
        if (m_c.tabs->count() == 1) {
            docMsgBox(UIStrings::GetUIString(textid::CannotDeleteLastTab), msgstyle::Exclamation);
            return false;
        }
        const int a = m_c.active;
        const int k = int(m_c.activeInfo()->number(BrowInfo::QELBrowNr));
        TabsFocus& tabs = *m_c.tabsFocus;
        SheetArray& sheets = m_c.sheets;
        tabs.quietly([&] { m_c.tabs->removeTab(a - 1); });
        if (QELGrid* g = m_c.grid(k)) {
            g->hide();
            m_c.grids->drop(k);
        }
        if (sheets.leading() <= 1) {
            sheets.empty();
            tabs.setTabs({});
            sheets.writeBack();
            m_c.active = 0;
            Q_EMIT m_c.face.AllDataSheetsDeleted();
            m_c.bug.RaiseShutdownError();
            return true;
        }
        sheets.remove(a - 1);
        m_c.active = std::min(a, sheets.count());
        tabs.reselect(m_c.active);
        sheets.writeBack();
        m_c.markLayoutChanged();
        return true;
    });
}

int32_t SheetDesign::layoutID(int32_t group)
{
    if (group != propgroup::List) {
        ILayoutProps* to = forwardOf(group);
        return to ? to->GetLayoutID(group) : 0;
    }
    QELGrid* g = m_c.activeGrid();
    return g ? g->property("qelTag").toInt() : 0;
}

int16_t SheetDesign::serverID()
{
    const SDObjectPtr head = m_c.master ? m_c.master : m_c.headData();
    return head ? head->serverID() : 0;
}

QString SheetDesign::propOBName(int32_t group, int16_t position)
{
    if (group != propgroup::List) {
        ILayoutProps* to = forwardOf(group);
        return to ? to->GetPropOBName(group, position) : QString();
    }
    if (m_c.dispMode == dispmode::Tabs)
        return position >= 0 && position < m_c.tabs->count() ? m_c.tabs->tabText(position) : QString();
    const auto b = m_c.sheets.at(position);
    return b ? b->caption() : QString();
}

bool SheetDesign::select(int32_t group, int16_t position)
{
    if (group != propgroup::List) {
        ILayoutProps* to = forwardOf(group);
        return to && to->SelectProbOB(group, position);
    }
    if (m_c.dispMode == dispmode::Tabs) {
        if (position < 0 || position >= m_c.tabs->count())
            return false;
        m_c.tabsFocus->selectTab(position + 1);
        return true;
    }
    if (m_c.dispMode == dispmode::Single)
        return position == 0;
    if (position != 0 && position != 1)
        return false;
    if (QELGrid* g = m_c.grid(position + 1))
        g->GridCtrl()->setFocus();
    return true;
}

int16_t SheetDesign::selected(int32_t group)
{
    if (group != propgroup::List) {
        ILayoutProps* to = forwardOf(group);
        return to ? to->GetSelectedPropOB(group) : 0;
    }
    return int16_t(m_c.active - 1);
}

bool SheetDesign::shiftPropOB(int32_t group, int32_t direction)
{
    Proc p(m_c.bug, QStringLiteral("QELBrowser.ILayoutProps_ShiftPropOB"));
    return p.run(false, [&] {
        if (group != propgroup::List) {
            ILayoutProps* to = forwardOf(group);
            return to && to->ShiftPropOB(group, direction);
        }
        const int a = m_c.active;
        const int other = direction == shift::TowardsEnd     ? a + 1
                          : direction == shift::TowardsStart ? a - 1
                                                                      : a;
        // A move past either end leaves the sheets as they are.
        if (a == 0 || other == a || other < 1 || other > m_c.sheets.count() || !m_c.sheets.at(other - 1)) {
            m_c.lastShiftedLoid = layoutID(group);
            return false;
        }
        m_c.sheets.swap(a - 1, other - 1);
        m_c.tabsFocus->quietly([&] {
            QTabBar* tabs = m_c.tabs;
            tabs->moveTab(a - 1, other - 1);
            tabs->setTabText(a - 1, m_c.sheets.at(a - 1)->caption());
            tabs->setTabText(other - 1, m_c.sheets.at(other - 1)->caption());
        });
        m_c.active = other;
        m_c.tabsFocus->reselect(m_c.active);
        m_c.sheets.writeBack();
        m_c.lastShiftedLoid = int32_t(m_c.sheets.at(other - 1)->number(BrowInfo::LOID));
        m_c.markLayoutChanged();
        return true;
    });
}

SDObjectPtr SheetDesign::masterSDO(int32_t group)
{
    if (group != propgroup::List) {
        ILayoutProps* to = forwardOf(group);
        return to ? to->GetMasterSDO(group) : nullptr;
    }
    Proc p(m_c.bug, QStringLiteral("QELBrowser.ILayoutProps_GetMasterSDO"));
    p.setErrorAction(action::Quiet);
    return p.run(SDObjectPtr(), [&]() -> SDObjectPtr {
        const auto b = m_c.activeInfo();
        const SDObjectPtr head = m_c.headData();
        if (!b || !head)
            return nullptr;
        const QString master = b->text(BrowInfo::Master);
        if (master.isEmpty())
            return head;
        const ds::CachePtr rows = head->LinkOB(master);
        if (!rows)
            return nullptr;
        SDObjectPtr d = SDObject::create();
        d->InitInDirect(rows, 1);
        return d;
    });
}

}  // namespace qel::browser
