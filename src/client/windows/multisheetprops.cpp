/*
 * Answers the form designer's page group out of the SheetInfo of the window's current sheet. A
 * caption is changed in place, on the info and its tab. Link expression, filter, order, form and
 * link are stored in the info and then go through rebuild, which unloads the sheet and selects it
 * again, so that the window's loader makes it from the new settings. Adding, removing and moving
 * work on the tab strip, where a tab's position and its sheet's number can differ and are
 * converted with tabOf and sheetOfTab. Calls for another group get an empty, false or zero answer.
 */
#include "client/windows/multisheetprops.h"

#include "client/data/dataglobals.h"
#include "client/document/dochooks.h"
#include "client/document/docobject.h"
#include "client/document/forminfo.h"
#include "client/shell/mainwin/status.h"
#include "client/windows/multisheetwindow.h"
#include "components/layout/linkinfo.h"
#include "components/layout/sheetinfo.h"
#include "shared/textutil.h"
#include "shared/uistrings.h"
#include "client/windows/windowdata.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QTabBar>

namespace qel {

namespace {
constexpr int kNewTabText = 160;
constexpr int32_t kPageTypeCode = 4;
// One of the two bits is enough, since changeExpr tests for an overlap that is not zero:
// attributes 0x1000 or 0x4000 count, 0x2000 does not.
constexpr int32_t kSingleBits = 0x5000;
// Directions ShiftPropOB understands; another value moves nothing.
constexpr int kTowardsFirst = 3;
constexpr int kTowardsLast = 1;

bool isPageProp(const QString& name, const char* key)
{
    return name.compare(QLatin1String(key), Qt::CaseInsensitive) == 0;
}
}  // namespace

// Without a document or session, and for empty text, the text comes back unchanged, so callers
// need no check of their own.
QString MultiSheetProps::translated(const QString& text, bool toIdentifiers) const
{
    const DataGlobalsPtr session = m_window.docOB ? m_window.docOB->GData() : nullptr;
    if (!session || text.isEmpty())
        return text;
    return toIdentifiers ? session->Translate(text, UIStrings::UILanguage(), lang::Identifiers)
                         : session->Translate(text, lang::Identifiers, UIStrings::UILanguage());
}

Variant MultiSheetProps::ReadProp(int32_t group, const QString& name)
{
    const DocObjectPtr doc = m_window.docOB;
    if (group != propgroup::Page || !doc)
        return Variant();
    // Answered before the sheet is looked up because it depends on the window's form alone, so it
    // works with no current sheet too.
    if (isPageProp(name, "_noedit_")) {
        const FormInfoPtr form = doc->FInfo();
        return Variant(form && form->NoUpdate());
    }
    const auto info = m_window.sheetInfo(m_window.curSheet);
    if (!info)
        return Variant();
    if (isPageProp(name, "Caption"))
        return Variant(info->caption());
    // Expressions are stored as identifiers and translated to the user's language for display.
    // Sheet 1 answers empty, just as ChangeProp ignores an expression for it.
    if (isPageProp(name, "Expr"))
        return m_window.curSheet >= 2 ? Variant(translated(info->expr(), false)) : Variant();
    if (isPageProp(name, "Filter"))
        return Variant(info->text(layout::SheetInfo::SFilter));
    if (isPageProp(name, "Order"))
        return Variant(info->text(layout::SheetInfo::SOrder));
    if (isPageProp(name, "Type"))
        return Variant(kPageTypeCode);
    // Reading passes the index through formNameOfIndex, while ChangeProp takes and compares the
    // index itself.
    if (isPageProp(name, "LinkQELIndex"))
        return Variant(window::formNameOfIndex(m_window.sheetDataOB, info->formIndex()));
    if (isPageProp(name, "LinkInfo"))
        return Variant(ObjectPtr(info->link()));
    return Variant();
}

// True comes back for a caption alone. The other properties return false even after the value is
// stored and the sheet rebuilt, so the result does not tell whether a change took effect.
bool MultiSheetProps::ChangeProp(int32_t group, const QString& name, const Variant& value)
{
    const auto info = group == propgroup::Page && m_window.docOB ? m_window.sheetInfo(m_window.curSheet) : nullptr;
    if (!info)
        return false;
    try {
        if (isPageProp(name, "Caption")) {
            info->setLangText(layout::SheetInfo::SCaption, info->language(), value.toText());
            // The strip holds its own copy of the text and must be set as well; a sheet without a
            // tab gives -1.
            const int tab = m_window.tabOf(m_window.curSheet);
            if (tab >= 0)
                m_window.tabs()->setTabText(tab, value.toText());
            return true;
        }
        if (isPageProp(name, "Expr")) {
            if (m_window.curSheet >= 2)
                changeExpr(value.toText());
            return false;
        }
        if (isPageProp(name, "Filter")) {
            // Case is ignored here, so retyping "name=1" as "Name=1" does not rebuild the sheet.
            // The order below is compared exactly, and there the same retyping does.
            if (value.toText().compare(info->text(layout::SheetInfo::SFilter), Qt::CaseInsensitive) == 0)
                return false;
            info->setSlot(layout::SheetInfo::SFilter, Variant(value.toText()));
            // A new copy of the linked data under a new name.
            info->setSlot(layout::SheetInfo::CloneName, Variant(QString()));
            rebuild(false);
            return false;
        }
        if (isPageProp(name, "Order")) {
            if (value.toText() == info->text(layout::SheetInfo::SOrder))
                return false;
            info->setSlot(layout::SheetInfo::SOrder, Variant(value.toText()));
            rebuild(false);
            return false;
        }
        if (isPageProp(name, "LinkQELIndex")) {
            if (value.toText() == info->formIndex())
                return false;
            info->link()->setFormIndex(value.toText());
            rebuild(false);
            return false;
        }
        if (isPageProp(name, "LinkInfo")) {
            // A value that is no LinkInfo ends up null and is refused, as is a link equal to the
            // present one.
            auto link = value.isObject() ? std::dynamic_pointer_cast<layout::LinkInfo>(value.toObject()) : nullptr;
            if (!link || link->sameAs(*info->link(), nullptr, QString()))
                return false;
            // The clone keeps the sheet's link apart from the caller's object; changeExpr later
            // writes form id and index into the sheet's own.
            info->setSlot(layout::SheetInfo::LnkInfo, Variant(ObjectPtr(link->clone())));
            rebuild(false);
            return false;
        }
    } catch (const Error&) {
        // Nothing is rolled back: slots set before the error keep their new values.
        return false;   // a failing change leaves quietly
    }
    return false;
}

// Checks the expression and finds a form for it before it writes anything, so a refused expression
// leaves the info and the sheet on view as they were. Needs a current sheet with an info, which
// ChangeProp has checked. False stands for both unchanged and refused.
bool MultiSheetProps::changeExpr(const QString& typed)
{
    const auto info = m_window.sheetInfo(m_window.curSheet);
    const QString t = translated(typed, true);
    // Compared after translation, so typing the shown text again counts as no change.
    if (t.compare(info->expr(), Qt::CaseInsensitive) == 0)
        return false;
    int32_t formId = 0;
    QString formIndex;
    bool single = false;
    if (!t.isEmpty()) {
        const SDObjectPtr data = m_window.sheetDataOB;
        const ds::CachePtr linked = data ? data->LinkOB(t) : nullptr;
        if (!linked)
            return false;
        // A form of the linked data's type that shows documents.
        const ds::CachePtr forms = SDObject::openRecords(
            data->Server(), QStringLiteral("QELForms"), QString(),
            QStringLiteral("QELID=") + text::SQLQuote(linked->TypeName()) + QStringLiteral(" And Type In (2,3,7,8)"),
            QString(), QString());
        if (!forms || forms->RecordCount() == 0) {
            // The message shows the text as the user typed it, not its identifiers.
            QELStatus::instance().Message(typed + QStringLiteral(":vorm puudub!"));
            QApplication::beep();
            return false;
        }
        forms->MoveFirst();
        formId = forms->Field(QStringLiteral("ID")).toLongOr(0);
        formIndex = forms->Field(QStringLiteral("QELIndex")).toText();
        // Only an expression without a dot can be a field of the window's own data, so a path such
        // as A.B leaves single false.
        if (!t.contains(QLatin1Char('.')) && data->Data())
            for (const ds::FieldDef& f : data->Data()->fieldDefs())
                if (f.name.compare(t, Qt::CaseInsensitive) == 0)
                    single = (f.attributes & kSingleBits) != 0;
    } else if (const auto first = m_window.sheetInfo(1)) {
        // An emptied expression brings the sheet back to the window's own data, shown through the
        // first sheet's form.
        formId = first->formId();
        formIndex = first->formIndex();
    }
    // Id and index are replaced together, so the link never names two different forms.
    info->link()->setFormId(formId);
    info->link()->setFormIndex(formIndex);
    info->setSlot(layout::SheetInfo::SExpr, Variant(t));
    // The old filter and clone name belonged to the data of the previous expression.
    info->setSlot(layout::SheetInfo::SFilter, Variant(QString()));
    info->setSlot(layout::SheetInfo::CloneName, Variant(QString()));
    info->setSlot(layout::SheetInfo::IsSingle, Variant(single));
    rebuild(true);
    return true;
}

// The new settings must be in the info before this call, because the loader reads them from there
// while selectSheet runs.
void MultiSheetProps::rebuild(bool needRefresh)
{
    const int i = m_window.curSheet;
    const auto info = m_window.sheetInfo(i);
    if (!info)
        return;
    info->setSlot(layout::SheetInfo::IsLoaded, Variant(false));
    m_window.unloadSheet(i);
    // Without this, sheetLayoutOf would return the kept layout and never read the newly chosen
    // form.
    info->setSlot(layout::SheetInfo::SheetLayoutOB, Variant());
    // With no current sheet, selectSheet has no previous one whose menu it would hide, and sheet()
    // gives nullptr while the new one is being made.
    m_window.curSheet = 0;
    if (needRefresh)
        info->setSlot(layout::SheetInfo::NeedRefresh, Variant(true));
    // Built again with its new settings and shown.
    m_window.selectSheet(i);
}

// The new sheet gets no expression; the layout id argument is left untouched.
bool MultiSheetProps::AddPropOB(int32_t group, int32_t&)
{
    if (group != propgroup::Page || !m_window.docOB)
        return false;
    auto added = layout::SheetInfo::make();
    added->setSlot(layout::SheetInfo::SCaption, Variant(UIStrings::GetUIString(kNewTabText)));
    added->setSlot(layout::SheetInfo::ServerID, Variant(int(m_window.docOB->serverID())));
    if (const auto first = m_window.sheetInfo(1)) {
        // The window's own data through the first sheet's form.
        added->link()->setFormId(first->formId());
        added->link()->setFormIndex(first->formIndex());
    }
    const int number = m_window.appendSheetInfo(added);
    const int tab = m_window.tabs()->addTab(UIStrings::GetUIString(kNewTabText));
    // The number must be attached to the tab, as position and number part after a removal: with
    // sheets 1 to 3 and 2 removed, the new tab is at position 2, where sheetOfTab would otherwise
    // answer 3, but its sheet is 4.
    m_window.tabs()->setTabData(tab, number);
    m_window.selectSheet(number);
    return true;
}

// Sheet 1 cannot be removed, and neither can anything while curSheet is 0. The info stays in the
// window's array, so the other sheets keep their numbers; giveSheetsBack leaves it out because no
// tab carries it.
bool MultiSheetProps::RemovePropOB(int32_t group)
{
    if (group != propgroup::Page || m_window.curSheet < 2)
        return false;
    const int i = m_window.curSheet;
    const int tab = m_window.tabOf(i);
    m_window.unloadSheet(i);
    m_window.curSheet = 0;
    m_window.removeTab(tab);
    m_window.selectSheet(1);
    return true;
}

// The position counts tabs from 0, not sheets, so after a move the caption still belongs to the
// tab at that place.
QString MultiSheetProps::GetPropOBName(int32_t group, int16_t position)
{
    if (group != propgroup::Page || position < 0 || position >= m_window.tabCount())
        return QString();
    const auto info = m_window.sheetInfo(m_window.sheetOfTab(position));
    return info ? info->caption() : QString();
}

bool MultiSheetProps::SelectProbOB(int32_t group, int16_t position)
{
    if (group != propgroup::Page || position < 0 || position >= m_window.tabCount())
        return false;
    return m_window.selectSheet(m_window.sheetOfTab(position));
}

// An empty strip has the current index -1, which is answered as 0.
int16_t MultiSheetProps::GetSelectedPropOB(int32_t group)
{
    return group == propgroup::Page ? int16_t(std::max(0, m_window.tabs()->currentIndex())) : 0;
}

bool MultiSheetProps::ShiftPropOB(int32_t group, int32_t direction)
{
    if (group != propgroup::Page || m_window.curSheet <= 1)
        return false;
    const int at = m_window.tabOf(m_window.curSheet);
    int to = -1;
    // A tab at position 2 moves to 1, and one at 1 stays. The other way, with four tabs, position
    // 3 is the last and stays.
    if (direction == kTowardsFirst && at > 1)   // no tab moves before the first
        to = at - 1;
    else if (direction == kTowardsLast && at >= 0 && at < m_window.tabCount() - 1)
        to = at + 1;
    if (to < 0)
        return false;
    // The tab takes its data along, so curSheet and the sheet numbers hold without an update.
    m_window.moveTab(at, to);
    return true;
}

SDObjectPtr MultiSheetProps::GetMasterSDO(int32_t group)
{
    return group == propgroup::Page ? m_window.sheetDataOB : nullptr;
}

}  // namespace qel
