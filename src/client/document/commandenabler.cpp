// Command enabling: the document state turned into enabled, disabled and
// checked commands of the registry.
//
// EnableCommands first reads the state it needs into an EnableState (the
// flags of the document, the inherited rights, currency mode, lock and
// descriptor, the record position, the plug-ins of the type, the program's
// NoAutoEdit and tool rights), then walks one table of rules in order. Each
// rule belongs to a group of commands (a category bit, the general group of
// the bits from 128 up, or every call), names a command, an operation
// (enable, disable, check; on menus and buttons or buttons only) and two
// conditions over the state: when the rule applies, and the value it sets.
// The registry keeps the last state of each command, so where two rules
// name the same command the later one decides, as the order of the groups
// says: navigation, filter and order, import and export, currency and new
// record, the general group, the list's find and filter, row filters, and
// what every call does.
#include "client/document/commandenabler.h"

#include "client/document/creditlookup.h"
#include "client/document/docobject.h"

#include "client/document/docsupport.h"
#include "client/document/forminfo.h"

#include <QtCore/QRegularExpression>

namespace qel {

// The rules and what they read; internal to this file.
namespace enabling {

// A snapshot for one enable call: readState fills most of it, then readRemovable, readPlugIns and
// enable itself add the rest before the first rule runs. Conditions also read flags straight from
// the document through d, so those must be up to date by then as well.
struct EnableState {
    int32_t category = 0;
    bool B = false;    // enable (the window is active)
    bool C = false;    // the record has unsaved changes
    // Lets a find call keep navigation and the document's own function menu usable while the
    // record has unsaved changes. Conditions that must block on changes in any case read C
    // instead.
    bool Cp = false;   // C, but False for the list's find group (category 32)
    bool N = false;    // a new record is being added
    int32_t R = 0;     // the rights word (inherited)
    QString M;         // the currency mode (inherited)
    bool report = false;
    bool K = false;    // locked by the no-automatic-edit setting
    bool hasData = false;
    // T and O come from different sources and can differ. The document and log tests use T, the
    // tests for form definitions and statements use O, and reports are looked for in both. Without
    // a data object both stay empty and match no type.
    QString T;         // the type of the data object's record cache
    QString O;         // the data object's own object type
    // Stays empty when there is no script owner or the owner has no data; cmdDataAggregate is then
    // not held back by the person types it excludes.
    QString scriptOwnerType;
    // plugIns chooses between the two pairs of import and export rules. The other two are the
    // values those rules set and stay false unless plugIns holds and nothing is unsaved.
    bool plugIns = false, importPlugIns = false, exportPlugIns = false;
    bool noAutoEdit = false;
    int32_t toolRights = 0;
    bool designMode = false;
    bool showToolTips = false;
    bool filterRemovable = false;
    bool orderRemovable = false;
    bool ownNoAutoEditBit = false;   // the own bit 512, else the container's
    bool companyLookup = false;      // a company look-up page is configured (general group only)
    const QELDocObject* d = nullptr;

    // An empty mode is the view for which cmdViewDocCur is checked. Outside reports it is the one
    // mode in which editing and record creation are offered.
    bool mEmpty() const { return M.isEmpty(); }
    bool isT(const char* type) const { return T.compare(QLatin1String(type), Qt::CaseInsensitive) == 0; }
    bool isO(const char* type) const { return O.compare(QLatin1String(type), Qt::CaseInsensitive) == 0; }
    // True when at least one bit of right is set, not necessarily all of them.
    bool has(int32_t right) const { return (R & right) != 0; }
};

using S = EnableState;
using Pred = bool (*)(const S&);

enum class Op : uint8_t { Enable, EnableButtons, Disable, Check, CheckButtons };

// Groups of rules: a category mask; General is every bit from 128 up;
// Always runs on every call.
constexpr int32_t General = doc::category::General;
// Zero shares no bit with a category, so inGroup has to test for it separately.
constexpr int32_t Always = 0;

// A rule whose when is false leaves the command as it was; it does not switch it off. That is why
// an Enable rule with a narrow condition usually has a Disable partner for the opposite case. An
// Enable rule that applies with a false value does pass that false on to the registry.
struct Rule {
    int32_t group;
    const char* command;
    Op op;
    Pred when;
    Pred value;   // the state set by Enable and Check (not used by Disable)
};

// --- conditions --------------------------------------------------------------------------------------------

bool yes(const S&)
{
    return true;
}

// Step 4: navigation is possible.
bool navOn(const S& s)
{
    // Reads Cp, so unsaved changes do not stop navigation in a call with the ListFind bit; a new
    // record being added stops it in every call.
    return s.B && s.d->isNavigable && !s.Cp && !s.N;
}
bool navOff(const S& s)
{
    // The exact opposite of navOn, so one of the paired navigation rules applies and the last
    // state of those commands is not carried over.
    return !navOn(s);
}
bool editOn(const S& s)
{
    // Uses C where navOn uses Cp: with changes pending, a call that has both the Navigation and
    // the ListFind bit can leave navigation on and still turn editing off.
    return s.B && s.d->isEditable && !s.C && !s.N && (s.mEmpty() || s.report);
}
bool editValue(const S& s)
{
    // A report can satisfy editOn, but here it gives false, so the rule applies and passes false
    // for the edit command.
    return s.has(ds::right::Change) && !s.K && !s.report && !s.d->isBlank;
}
bool selectAll(const S& s)
{
    return s.d->isBrowserVisible || s.d->isGrid;
}

// Steps 5 and 6: nothing unsaved and a data object.
bool quietData(const S& s)
{
    return s.B && !s.C && !s.N && s.hasData;
}
bool notQuietData(const S& s)
{
    return !quietData(s);
}
bool formsOrReports(const S& s)
{
    return s.isO("QELForms") || s.isO("GRReport");
}

// Step 7: currency views and record creation.
bool cur(const S& s)
{
    return s.B && !s.C && !s.N;
}
// Both halves need isEditable, so this amounts to an editable document that is either in the empty
// currency mode or a report.
bool newAllowed(const S& s)
{
    return (s.mEmpty() && s.d->isEditable) || (!s.mEmpty() && s.d->isEditable && s.report);
}
// The three ways to create a record share the Add right, a navigable document and a page that is
// not blank, but differ in what blocks them: noAddNewBtn this one, useCustomEditFunctions the menu
// entry, and noAddNewByOld or useCustomEditFunctions the copy of an old record.
bool newValue(const S& s)
{
    return s.has(ds::right::Add) && s.d->isNavigable && !s.d->isBlank && !s.d->noAddNewBtn;
}
bool newFromMenuValue(const S& s)
{
    return s.has(ds::right::Add) && s.d->isNavigable && !s.d->isBlank && !s.d->useCustomEditFunctions;
}
bool newByOldValue(const S& s)
{
    return s.has(ds::right::Add) && s.d->isNavigable && !s.d->isBlank && !s.d->noAddNewByOld
           && !s.d->useCustomEditFunctions;
}
// Wider than newAllowed: a grid qualifies even when it is not editable.
bool newByOldAllowed(const S& s)
{
    return (s.d->isEditable || s.d->isGrid) && (s.mEmpty() || s.report);
}
// Narrows the Enable rules for New, but not their Disable partners. For an editable report type,
// or without data, neither side applies and the command keeps its last state.
bool dataNotReport(const S& s)
{
    return s.hasData && !s.isT("GRReport");
}

// Step 8: the general group.
bool quiet(const S& s)   // nothing unsaved
{
    return s.B && !s.C && !s.N;
}
// quiet, unsaved and an inactive window exclude one another, and one of them holds in each call.
// The blocks of the general group built on these three therefore do not overwrite each other.
bool unsaved(const S& s)
{
    return s.B && (s.C || s.N);
}
// When the NewAndCurrency bit is set, its own rules have already decided record creation and
// editing, and the general group must not decide them again by its stricter test. Without that
// bit, the general group decides them.
bool quietNot8(const S& s)
{
    return quiet(s) && (s.category & doc::category::NewAndCurrency) == 0;
}
// Stricter than newAllowed: a report gets no exception here, so with a currency mode set its
// creation and edit commands are disabled by the partner rules.
bool quietNot8New(const S& s)
{
    return quietNot8(s) && s.mEmpty() && s.d->isEditable;
}
// An editable document must be navigable, any other one isDeletable. The rule that uses this runs
// when N is false, so there the second case means a document that is not editable. Entries of the
// type QELLOG cannot be deleted in either case.
bool deleteValue(const S& s)
{
    const bool D = s.has(ds::right::Delete) && !s.isT("QELLOG");
    if (s.d->isEditable && !s.N)
        return D && s.d->isNavigable && !s.d->isBlank && !s.d->noDeleteBtn;
    return D && s.d->isDeletable && !s.d->isBlank && !s.d->noDeleteBtn;
}
bool statementType(const S& s)
{
    // Exactly one character has to stand before QStatement: "AQStatement" matches, "QStatement"
    // and "ABQStatement" do not. Being static, the pattern is built once and shared by all calls.
    static const QRegularExpression pattern(QStringLiteral("^.QStatement$"), QRegularExpression::CaseInsensitiveOption);
    return pattern.match(s.O).hasMatch();
}

// --- the table ----------------------------------------------------------------------------------------------

#define QEL_RULE_VALUE(expr) [](const S& s) -> bool { return (expr); }

// The order of the rows is part of the logic. Take a call with the general and ListFind bits, an
// active window, unsaved changes and no report: the general group disables cmdEditFind, then the
// later ListFind row enables it, and that result stands. In the same way the button rows for row
// filters must follow the rows for the whole command. Conditions are plain function pointers, so
// the lambdas cannot capture anything; whatever a new rule needs has to be in EnableState or on
// the document.
const Rule kRules[] = {
    // 4. navigation
    {doc::category::Navigation, "cmdDataTop", Op::Enable, navOn, QEL_RULE_VALUE(!s.d->isTop)},
    {doc::category::Navigation, "cmdDataPrev", Op::Enable, navOn, QEL_RULE_VALUE(!s.d->isTop)},
    {doc::category::Navigation, "cmdDataNext", Op::Enable, navOn, QEL_RULE_VALUE(!s.d->isBottom)},
    {doc::category::Navigation, "cmdDataBottom", Op::Enable, navOn, QEL_RULE_VALUE(!s.d->isBottom)},
    {doc::category::Navigation, "cmdEditFind", Op::Enable, navOn, QEL_RULE_VALUE(!s.report)},
    {doc::category::Navigation, "cmdEditFindNext", Op::Enable, navOn, QEL_RULE_VALUE(!s.report)},
    {doc::category::Navigation, "cmdEditSelectAll", Op::Enable, navOn, selectAll},
    {doc::category::Navigation, "cmdDataTop", Op::Disable, navOff, yes},
    {doc::category::Navigation, "cmdDataPrev", Op::Disable, navOff, yes},
    {doc::category::Navigation, "cmdDataNext", Op::Disable, navOff, yes},
    {doc::category::Navigation, "cmdDataBottom", Op::Disable, navOff, yes},
    {doc::category::Navigation, "cmdEditFind", Op::Disable, navOff, yes},
    {doc::category::Navigation, "cmdEditFindNext", Op::Disable, navOff, yes},
    {doc::category::Navigation, "cmdEditFindLocal", Op::Disable, navOff, yes},
    {doc::category::Navigation, "cmdEditFindNextLocal", Op::Disable, navOff, yes},
    {doc::category::Navigation, "cmdEditSelectAll", Op::Disable, QEL_RULE_VALUE(navOff(s) && s.d->isGrid), yes},
    {doc::category::Navigation, "cmdDataEdit", Op::Enable, editOn, editValue},
    {doc::category::Navigation, "cmdDataEdit", Op::Disable, QEL_RULE_VALUE(!editOn(s)), yes},

    // 5. filter and order
    {doc::category::FilterOrder, "cmdFilterBySel", Op::Enable, quietData, yes},
    {doc::category::FilterOrder, "cmdExFilterBySel", Op::Enable, quietData, yes},
    {doc::category::FilterOrder, "cmdDataOrder", Op::Enable, quietData, yes},
    {doc::category::FilterOrder, "cmdFilterRemove", Op::Enable, quietData, QEL_RULE_VALUE(s.filterRemovable)},
    {doc::category::FilterOrder, "cmdFilterUndo", Op::Enable, quietData, QEL_RULE_VALUE(s.filterRemovable)},
    {doc::category::FilterOrder, "cmdDataOrderRemove", Op::Enable, quietData, QEL_RULE_VALUE(s.orderRemovable)},
    {doc::category::FilterOrder, "cmdFilterBySel", Op::Disable, notQuietData, yes},
    {doc::category::FilterOrder, "cmdExFilterBySel", Op::Disable, notQuietData, yes},
    {doc::category::FilterOrder, "cmdDataOrder", Op::Disable, notQuietData, yes},
    {doc::category::FilterOrder, "cmdFilterRemove", Op::Disable, notQuietData, yes},
    {doc::category::FilterOrder, "cmdFilterUndo", Op::Disable, notQuietData, yes},
    {doc::category::FilterOrder, "cmdDataOrderRemove", Op::Disable, notQuietData, yes},

    // 6. import and export: the plug-ins of the type, else form definitions and report files
    {doc::category::ImportExport, "cmdFileImport", Op::Enable, QEL_RULE_VALUE(quietData(s) && s.plugIns),
     QEL_RULE_VALUE(s.importPlugIns)},
    {doc::category::ImportExport, "cmdFileExport", Op::Enable, QEL_RULE_VALUE(quietData(s) && s.plugIns),
     QEL_RULE_VALUE(s.exportPlugIns)},
    {doc::category::ImportExport, "cmdFileImport", Op::Enable, QEL_RULE_VALUE(quietData(s) && !s.plugIns),
     formsOrReports},
    {doc::category::ImportExport, "cmdFileExport", Op::Enable, QEL_RULE_VALUE(quietData(s) && !s.plugIns),
     formsOrReports},
    {doc::category::ImportExport, "cmdFileImport", Op::Disable, notQuietData, yes},
    {doc::category::ImportExport, "cmdFileExport", Op::Disable, notQuietData, yes},

    // 7. currency views and record creation
    {doc::category::NewAndCurrency, "cmdViewDocCur", Op::Disable, QEL_RULE_VALUE(!cur(s)), yes},
    {doc::category::NewAndCurrency, "cmdViewRefCur", Op::Disable, QEL_RULE_VALUE(!cur(s)), yes},
    {doc::category::NewAndCurrency, "cmdViewBaseCur", Op::Disable, QEL_RULE_VALUE(!cur(s)), yes},
    {doc::category::NewAndCurrency, "cmdDataNew", Op::Enable,
     QEL_RULE_VALUE(cur(s) && newAllowed(s) && dataNotReport(s)), newValue},
    {doc::category::NewAndCurrency, "cmdDataNewFromMenu", Op::Enable,
     QEL_RULE_VALUE(cur(s) && newAllowed(s) && dataNotReport(s)), newFromMenuValue},
    {doc::category::NewAndCurrency, "cmdDataEdit", Op::Enable, QEL_RULE_VALUE(cur(s) && newAllowed(s)), editValue},
    {doc::category::NewAndCurrency, "cmdDataEdit", Op::Disable, QEL_RULE_VALUE(cur(s) && !newAllowed(s)), yes},
    {doc::category::NewAndCurrency, "cmdDataNew", Op::Disable, QEL_RULE_VALUE(cur(s) && !newAllowed(s)), yes},
    {doc::category::NewAndCurrency, "cmdDataNewFromMenu", Op::Disable, QEL_RULE_VALUE(cur(s) && !newAllowed(s)), yes},
    {doc::category::NewAndCurrency, "cmdDataNewByOld", Op::Enable, QEL_RULE_VALUE(cur(s) && newByOldAllowed(s)),
     newByOldValue},
    {doc::category::NewAndCurrency, "cmdDataNewByOld", Op::Disable, QEL_RULE_VALUE(cur(s) && !newByOldAllowed(s)), yes},
    {doc::category::NewAndCurrency, "cmdViewDocCur", Op::Enable, cur, yes},
    {doc::category::NewAndCurrency, "cmdViewRefCur", Op::Enable, cur, yes},
    {doc::category::NewAndCurrency, "cmdViewBaseCur", Op::Enable, cur, yes},
    {doc::category::NewAndCurrency, "cmdDocCurrency", Op::Enable, yes,
     QEL_RULE_VALUE(s.B && s.d->isDocFunc && s.d->canChangeCurrency)},
    {doc::category::NewAndCurrency, "cmdViewDocCur", Op::Check, yes, QEL_RULE_VALUE(s.mEmpty())},
    {doc::category::NewAndCurrency, "cmdViewRefCur", Op::Check, yes,
     QEL_RULE_VALUE(s.M.compare(QLatin1String("REF"), Qt::CaseInsensitive) == 0)},
    {doc::category::NewAndCurrency, "cmdViewBaseCur", Op::Check, yes,
     QEL_RULE_VALUE(s.M.compare(QLatin1String("BASE"), Qt::CaseInsensitive) == 0)},

    // 8. the general group: a. views of the data
    {General, "cmdViewRelDocs", Op::Enable, QEL_RULE_VALUE(s.B && s.hasData),
     QEL_RULE_VALUE((s.isT("GDocument") || s.isT("GDContract") || s.d->isDocFunc) && !s.N)},
    {General, "cmdViewBookingInfo", Op::Enable, QEL_RULE_VALUE(s.B && s.hasData),
     QEL_RULE_VALUE((s.d->isDocFunc || s.isT("GDocument")) && !s.N && s.d->canViewBooking)},
    {General, "cmdViewPayments", Op::Enable, QEL_RULE_VALUE(s.B && s.hasData),
     QEL_RULE_VALUE((s.isT("SDOrder") || s.isT("SDInvoice") || s.isT("SDConsignmD")) && !s.N)},
    // b. mass mail and row style
    {General, "cmdFileMassMail", Op::Enable, QEL_RULE_VALUE(s.B),
     QEL_RULE_VALUE((s.d->isCompanyData() || s.d->isDocFunc || s.d->isPersonalAccountData()) && !s.N && !s.C)},
    {General, "cmdViewAlternatingRowStyle", Op::Enable, QEL_RULE_VALUE(s.B), yes},
    // c. unsaved changes: save and revert only
    {General, "cmdDataRevert", Op::Enable, unsaved, QEL_RULE_VALUE(!s.d->isFastSave)},
    {General, "cmdDataSave", Op::Enable, unsaved, yes},
    {General, "cmdViewRefresh", Op::Disable, unsaved, yes},
    {General, "cmdViewRefreshAll", Op::Disable, unsaved, yes},
    {General, "cmdViewLog", Op::Disable, unsaved, yes},
    {General, "cmdFilePrint", Op::Disable, unsaved, yes},
    {General, "cmdFilePrintFast", Op::Disable, unsaved, yes},
    {General, "cmdFilePreview", Op::Disable, unsaved, yes},
    {General, "cmdFilePreviewEx", Op::Disable, unsaved, yes},
    {General, "cmdDataNew", Op::Disable, unsaved, yes},
    {General, "cmdDataNewFromMenu", Op::Disable, unsaved, yes},
    {General, "cmdDataNewByOld", Op::Disable, unsaved, yes},
    {General, "cmdDataDelete", Op::Disable, unsaved, yes},
    {General, "cmdDataEdit", Op::Disable, unsaved, yes},
    {General, "cmdEditFind", Op::Disable, unsaved, yes},
    {General, "cmdEditFindNext", Op::Disable, unsaved, yes},
    {General, "cmdEditSelectAll", Op::Disable, QEL_RULE_VALUE(unsaved(s) && s.d->isGrid), yes},
    {General, "cmdApplyDefaultData", Op::Disable, unsaved, yes},
    {General, "cmdDeleteDefaultData", Op::Disable, unsaved, yes},
    {General, "cmdViewFormProps", Op::Disable, unsaved, yes},
    // d. nothing unsaved: record creation (when the currency group did not decide it)
    {General, "cmdDataNew", Op::Enable, QEL_RULE_VALUE(quietNot8New(s) && dataNotReport(s)), newValue},
    {General, "cmdDataNewFromMenu", Op::Enable, QEL_RULE_VALUE(quietNot8New(s) && dataNotReport(s)), newFromMenuValue},
    {General, "cmdDataNewByOld", Op::Enable, quietNot8New, newByOldValue},
    {General, "cmdDataEdit", Op::Enable, quietNot8New, QEL_RULE_VALUE(editValue(s) && s.d->isNavigable)},
    {General, "cmdDataEdit", Op::Disable, QEL_RULE_VALUE(quietNot8(s) && !quietNot8New(s)), yes},
    {General, "cmdDataNew", Op::Disable, QEL_RULE_VALUE(quietNot8(s) && !quietNot8New(s)), yes},
    {General, "cmdDataNewFromMenu", Op::Disable, QEL_RULE_VALUE(quietNot8(s) && !quietNot8New(s)), yes},
    {General, "cmdDataNewByOld", Op::Disable, QEL_RULE_VALUE(quietNot8(s) && !quietNot8New(s)), yes},
    // record, views, print
    {General, "cmdDataDelete", Op::Enable, quiet, deleteValue},
    {General, "cmdDataRevert", Op::Disable, quiet, yes},
    {General, "cmdDataSave", Op::Disable, quiet, yes},
    {General, "cmdViewRefresh", Op::Enable, quiet, yes},
    {General, "cmdViewRefreshAll", Op::Enable, quiet, yes},
    {General, "cmdViewLog", Op::Enable, quiet, QEL_RULE_VALUE(s.d->canViewLog)},
    {General, "cmdFilePrint", Op::Enable, quiet, QEL_RULE_VALUE(s.d->isPrintable)},
    {General, "cmdFilePrintFast", Op::Enable, quiet, QEL_RULE_VALUE(s.d->isPrintable)},
    {General, "cmdFilePreview", Op::Enable, quiet, QEL_RULE_VALUE(s.d->isPrintable)},
    {General, "cmdFilePreviewEx", Op::Enable, quiet, QEL_RULE_VALUE(s.d->isPrintable)},
    {General, "cmdViewAllFields", Op::Enable, quiet, QEL_RULE_VALUE(!s.designMode)},
    {General, "cmdEditFind", Op::Enable, quiet, QEL_RULE_VALUE(!s.report)},
    {General, "cmdEditFindNext", Op::Enable, quiet, QEL_RULE_VALUE(!s.report)},
    {General, "cmdEditSelectAll", Op::Enable, quiet, selectAll},
    // reports and statement parameters of the type
    {General, "cmdModifyReport", Op::Enable, QEL_RULE_VALUE(quiet(s) && s.hasData && s.isO("GRReport")),
     QEL_RULE_VALUE((s.toolRights & doc::toolright::ModifyReports) != 0)},
    {General, "cmdModifyReport", Op::Disable, QEL_RULE_VALUE(quiet(s) && !(s.hasData && s.isO("GRReport"))), yes},
    {General, "cmdImportParameters", Op::Enable, QEL_RULE_VALUE(quiet(s) && s.hasData && statementType(s)), yes},
    {General, "cmdImportParameters", Op::Disable, QEL_RULE_VALUE(quiet(s) && !(s.hasData && statementType(s))), yes},
    // default data and form properties
    {General, "cmdChangeReport", Op::Enable, quiet, yes},
    {General, "cmdSaveDefaultData", Op::Enable, quiet, QEL_RULE_VALUE(s.d->isDefaultDataEnabled)},
    {General, "cmdApplyDefaultData", Op::Enable, quiet, QEL_RULE_VALUE(s.d->isDefaultDataEnabled)},
    {General, "cmdDeleteDefaultData", Op::Enable, quiet, QEL_RULE_VALUE(s.d->isDefaultDataEnabled)},
    {General, "cmdViewFormProps", Op::Enable, quiet, yes},
    // the window is not active: the general group is off
    {General, "cmdViewRelDocs", Op::Disable, QEL_RULE_VALUE(!s.B), yes},
    {General, "cmdViewBookingInfo", Op::Disable, QEL_RULE_VALUE(!s.B), yes},
    {General, "cmdViewAlternatingRowStyle", Op::Disable, QEL_RULE_VALUE(!s.B), yes},
    {General, "cmdFileMassMail", Op::Disable, QEL_RULE_VALUE(!s.B), yes},
    {General, "cmdViewPayments", Op::Disable, QEL_RULE_VALUE(!s.B), yes},
    {General, "cmdViewRefresh", Op::Disable, QEL_RULE_VALUE(!s.B), yes},
    {General, "cmdViewRefreshAll", Op::Disable, QEL_RULE_VALUE(!s.B), yes},
    {General, "cmdViewLog", Op::Disable, QEL_RULE_VALUE(!s.B), yes},
    {General, "cmdFilePrint", Op::Disable, QEL_RULE_VALUE(!s.B), yes},
    {General, "cmdFilePrintFast", Op::Disable, QEL_RULE_VALUE(!s.B), yes},
    {General, "cmdFilePreview", Op::Disable, QEL_RULE_VALUE(!s.B), yes},
    {General, "cmdFilePreviewEx", Op::Disable, QEL_RULE_VALUE(!s.B), yes},
    {General, "cmdDataNew", Op::Disable, QEL_RULE_VALUE(!s.B), yes},
    {General, "cmdDataNewFromMenu", Op::Disable, QEL_RULE_VALUE(!s.B), yes},
    {General, "cmdDataNewByOld", Op::Disable, QEL_RULE_VALUE(!s.B), yes},
    {General, "cmdDataRevert", Op::Disable, QEL_RULE_VALUE(!s.B), yes},
    {General, "cmdDataSave", Op::Disable, QEL_RULE_VALUE(!s.B), yes},
    {General, "cmdDataDelete", Op::Disable, QEL_RULE_VALUE(!s.B), yes},
    {General, "cmdDataEdit", Op::Disable, QEL_RULE_VALUE(!s.B), yes},
    {General, "cmdModifyReport", Op::Disable, QEL_RULE_VALUE(!s.B), yes},
    {General, "cmdChangeReport", Op::Disable, QEL_RULE_VALUE(!s.B), yes},
    {General, "cmdImportParameters", Op::Disable, QEL_RULE_VALUE(!s.B), yes},
    {General, "cmdApplyDefaultData", Op::Disable, QEL_RULE_VALUE(!s.B), yes},
    {General, "cmdSaveDefaultData", Op::Disable, QEL_RULE_VALUE(!s.B), yes},
    {General, "cmdDeleteDefaultData", Op::Disable, QEL_RULE_VALUE(!s.B), yes},
    {General, "cmdViewFormProps", Op::Disable, QEL_RULE_VALUE(!s.B), yes},
    // active or not: tools and look-ups
    {General, "cmdCalculateReport", Op::Enable, yes, QEL_RULE_VALUE(s.B)},
    {General, "cmdToolsSaveForm", Op::Enable, yes, QEL_RULE_VALUE(s.B && (s.toolRights & doc::toolright::SaveForms))},
    {General, "cmdToolsSaveFormAs", Op::Enable, yes, QEL_RULE_VALUE(s.B && (s.toolRights & doc::toolright::SaveForms))},
    {General, "cmdViewArticleInfo", Op::Enable, yes, QEL_RULE_VALUE(s.B)},
    {General, "cmdViewOrderedArticles", Op::Enable, yes, QEL_RULE_VALUE(s.B)},
    {General, "cmdViewLastPurchase", Op::Enable, yes, QEL_RULE_VALUE(s.B)},
    {General, "cmdDocShowPBalance", Op::Enable, yes, QEL_RULE_VALUE(s.B && !s.report)},
    {General, "cmdViewCreditDefaults", Op::Enable, yes, QEL_RULE_VALUE(s.B && s.companyLookup)},
    {General, "cmdDocShowPDebt", Op::Enable, yes, QEL_RULE_VALUE(s.B && !s.report)},
    {General, "cmdDataAggregate", Op::Enable, yes,
     QEL_RULE_VALUE(s.d->isRegister && s.B && !s.C && !s.N
                    && s.scriptOwnerType.compare(QLatin1String("WRPerson"), Qt::CaseInsensitive) != 0
                    && s.scriptOwnerType.compare(QLatin1String("ERPerson"), Qt::CaseInsensitive) != 0)},
    {General, "cmdViewRowSummary", Op::Enable, yes, QEL_RULE_VALUE(s.B)},

    // 9. find, filter and order of a list (never part of -1)
    {doc::category::ListFind, "cmdEditFind", Op::Enable, QEL_RULE_VALUE(s.B), QEL_RULE_VALUE(!s.report)},
    {doc::category::ListFind, "cmdEditFindNext", Op::Enable, QEL_RULE_VALUE(s.B), QEL_RULE_VALUE(!s.report)},
    {doc::category::ListFind, "cmdFilterBySel", Op::Enable, QEL_RULE_VALUE(s.B), yes},
    {doc::category::ListFind, "cmdExFilterBySel", Op::Enable, QEL_RULE_VALUE(s.B), yes},
    {doc::category::ListFind, "cmdDataOrder", Op::Enable, QEL_RULE_VALUE(s.B), yes},
    {doc::category::ListFind, "cmdFilterRemove", Op::Enable, QEL_RULE_VALUE(s.B), QEL_RULE_VALUE(s.filterRemovable)},
    {doc::category::ListFind, "cmdFilterUndo", Op::Enable, QEL_RULE_VALUE(s.B), QEL_RULE_VALUE(s.filterRemovable)},
    {doc::category::ListFind, "cmdDataOrderRemove", Op::Enable, QEL_RULE_VALUE(s.B), QEL_RULE_VALUE(s.orderRemovable)},
    {doc::category::ListFind, "cmdEditSelectAll", Op::Enable, QEL_RULE_VALUE(s.B), selectAll},
    {doc::category::ListFind, "cmdEditFind", Op::Disable, QEL_RULE_VALUE(!s.B), yes},
    {doc::category::ListFind, "cmdEditFindNext", Op::Disable, QEL_RULE_VALUE(!s.B), yes},
    {doc::category::ListFind, "cmdFilterBySel", Op::Disable, QEL_RULE_VALUE(!s.B), yes},
    {doc::category::ListFind, "cmdExFilterBySel", Op::Disable, QEL_RULE_VALUE(!s.B), yes},
    {doc::category::ListFind, "cmdDataOrder", Op::Disable, QEL_RULE_VALUE(!s.B), yes},
    {doc::category::ListFind, "cmdFilterRemove", Op::Disable, QEL_RULE_VALUE(!s.B), yes},
    {doc::category::ListFind, "cmdFilterUndo", Op::Disable, QEL_RULE_VALUE(!s.B), yes},
    {doc::category::ListFind, "cmdDataOrderRemove", Op::Disable, QEL_RULE_VALUE(!s.B), yes},
    {doc::category::ListFind, "cmdEditSelectAll", Op::Disable, QEL_RULE_VALUE(!s.B), yes},

    // 10. row filters; the toolbar button stands for both
    {doc::category::RowFilters, "cmdRowFilterBySel", Op::Check, yes, QEL_RULE_VALUE(s.d->isRowFilterActive && s.B)},
    {doc::category::RowFilters, "cmdExRowFilterBySel", Op::Check, yes,
     QEL_RULE_VALUE(s.d->isExRowFilterActive && s.B)},
    {doc::category::RowFilters, "cmdRowFilterBySel", Op::Enable, yes, QEL_RULE_VALUE(s.d->isRowFilterEnabled && s.B)},
    {doc::category::RowFilters, "cmdExRowFilterBySel", Op::Enable, yes,
     QEL_RULE_VALUE(s.d->isExRowFilterEnabled && s.B)},
    {doc::category::RowFilters, "cmdRowFilterBySel", Op::CheckButtons, yes,
     QEL_RULE_VALUE((s.d->isRowFilterActive || s.d->isExRowFilterActive) && s.B)},
    {doc::category::RowFilters, "cmdRowFilterBySel", Op::EnableButtons, yes,
     QEL_RULE_VALUE((s.d->isRowFilterEnabled || s.d->isExRowFilterEnabled) && s.B)},

    // 11. every call
    {Always, "cmdEditFindLocal", Op::Enable, QEL_RULE_VALUE(s.d->isBrowserVisible), yes},
    {Always, "cmdEditFindNextLocal", Op::Enable, QEL_RULE_VALUE(s.d->isBrowserVisible), yes},
    {Always, "cmdEditFindLocal", Op::Disable, QEL_RULE_VALUE(!s.d->isBrowserVisible), yes},
    {Always, "cmdEditFindNextLocal", Op::Disable, QEL_RULE_VALUE(!s.d->isBrowserVisible), yes},
    {Always, "cmdDataEdit", Op::Check, QEL_RULE_VALUE(s.noAutoEdit), QEL_RULE_VALUE(!s.ownNoAutoEditBit)},
    {Always, "cmdViewTree", Op::Check, yes, QEL_RULE_VALUE(s.d->ViewStructure && s.B)},
    {Always, "cmdViewTree", Op::Enable, yes, QEL_RULE_VALUE(s.d->canViewStructure && s.B)},
    {Always, "cmdViewToolTips", Op::Check, yes, QEL_RULE_VALUE(s.showToolTips && s.B)},
    {Always, "cmdViewToolTips", Op::Enable, yes, QEL_RULE_VALUE(s.B)},
};

#undef QEL_RULE_VALUE

// Lists the commands in the order of their first enabling row, without repeats: cmdRowFilterBySel
// has both an Enable and an EnableButtons row and appears once. A command named by nothing but
// Disable or Check rows would be left out.
QStringList commandsRulesEnable()
{
    QStringList names;
    for (const Rule& r : kRules)
        if ((r.op == Op::Enable || r.op == Op::EnableButtons) && !names.contains(QLatin1String(r.command)))
            names << QLatin1String(r.command);
    return names;
}

bool inGroup(int32_t group, int32_t category)
{
    // One common bit is enough, so a category with a single bit of the general range runs the
    // whole general group. Rules of the Always group pass even for category 0.
    return group == Always || (category & group) != 0;
}

void apply(const Rule& r, const S& s, CommandRegistry& registry)
{
    const QString command = QLatin1String(r.command);
    // The last argument of Enable and Check restricts the change to buttons. This is how the row
    // filter button can show the state of both filters while the menu entry of the same command
    // keeps its own.
    switch (r.op) {
    case Op::Enable: registry.Enable(command, r.value(s), false); break;
    case Op::EnableButtons: registry.Enable(command, r.value(s), true); break;
    // The rule's value is not evaluated; the table puts yes there to fill the column.
    case Op::Disable: registry.Disable(command); break;
    case Op::Check: registry.Check(command, r.value(s), false); break;
    case Op::CheckButtons: registry.Check(command, r.value(s), true); break;
    }
}

}  // namespace enabling

CommandEnabler::CommandEnabler(QELDocObject& doc) : m_doc(doc)
{
    m_bug.Register(doc);
}

void CommandEnabler::readPlugInState(const QString& objectType)
{
    const auto& check = documentHooks().plugInCheck;
    // The answer is remembered as 1 for present and -1 for none, which leaves 0 to mean not asked
    // yet. A hook that is not set counts as none, and that is remembered too.
    m_plugInState = check && check(objectType, -1) ? 1 : -1;
}

namespace enabling {

// The state the rules read, but for what the steps below work out.
S readState(QELDocObject& d, bool enabled, int32_t category)
{
    using namespace doc::category;
    S s;
    s.d = &d;
    // A call for everything would also set the ListFind bit. It is taken out here, so that unsaved
    // changes still block navigation and the list rules do not overrule the general group. A mask
    // that names ListFind itself keeps it.
    s.category = category == All ? (category & ~ListFind) : category;
    s.B = enabled;
    s.C = d.isChanged;
    // Depends on the corrected category, so it has to come after the line that removes ListFind.
    // In a call for everything, Cp therefore equals C.
    s.Cp = (s.category & ListFind) != 0 ? false : d.isChanged;
    s.N = d.isAddNew;
    s.R = d.URights();
    s.M = d.CurrencyMode();
    s.report = d.isReport();
    s.K = d.LockedByNoAutoEdit();
    const SDObjectPtr data = d.DataOB();
    s.hasData = data != nullptr;
    // The types are read from the data object, so without one they stay empty and hasData is what
    // the rules go by.
    if (s.hasData) {
        s.T = docsupport::cacheType(data);
        s.O = data->OType();
    }
    if (DocObjectPtr owner = d.ScriptOB())
        if (SDObjectPtr od = owner->DataOB())
            s.scriptOwnerType = docsupport::cacheType(od);
    s.noAutoEdit = dataProgramValues().NoAutoEdit;
    s.toolRights = dataProgramValues().UserToolRights;
    s.designMode = d.DesignMode();
    // Only a general rule, cmdViewCreditDefaults, reads this, so the look-up is spared in other
    // calls and the flag stays false.
    if (s.category & General)
        s.companyLookup = !companyLookupHost(d).isEmpty();
    return s;
}

}  // namespace enabling

// 3. the functions menu: the own one, else the inherited one
void CommandEnabler::setFunctionMenu(const enabling::S& s)
{
    // With its own menu the document goes by Cp, with an inherited one by C. In a ListFind call
    // with an active window and unsaved changes but no new record, the own menu is enabled and not
    // in editing state, while an inherited one is disabled and in editing state. When there is
    // neither, nothing happens.
    if (const std::shared_ptr<FunctionManager>& own = m_doc.ownFuncMgr()) {
        own->setLocked(s.K);
        own->setEnabled(s.B && !s.Cp && !s.N);
        // Depends on the window and the lock alone, so unsaved changes do not take editing away
        // from the menu.
        own->setEditEnabled(s.B && !s.K);
        own->setIsEditing(s.B && (s.Cp || s.N));
    } else if (std::shared_ptr<FunctionManager> inherited = m_doc.FuncMgr()) {
        inherited->setLocked(s.K);
        inherited->setEnabled(s.B && !s.C && !s.N);
        inherited->setEditEnabled(s.B && !s.K);
        inherited->setIsEditing(s.B && (s.C || s.N));
    }
}

// 5. and 9. whether filter and order may be removed
void CommandEnabler::readRemovable(enabling::S& s)
{
    using namespace doc::category;
    // The filter flag is kept on the document, the order flag in this call's state. If neither bit
    // is set or there is no form info, the document's filter flag keeps its earlier value, while
    // orderRemovable stays false.
    if (s.category & FilterOrder)
        if (FormInfoPtr f = m_doc.FInfo()) {
            m_doc.isFilterRemoveable = !f->RTFilter.isEmpty();
            s.orderRemovable = !f->RTOrder.isEmpty();
        }
    // Runs second on purpose of order: with both bits set, the document's own form info, if there
    // is one, overrides what FInfo gave.
    if (s.category & ListFind)
        if (FormInfoPtr f = m_doc.ownFInfo()) {
            m_doc.isFilterRemoveable = !f->RTFilter.isEmpty();
            s.orderRemovable = !f->RTOrder.isEmpty();
        }
    // Copied after both blocks, so the rules see the newest value, or the one from an earlier call
    // when neither block ran.
    s.filterRemovable = m_doc.isFilterRemoveable;
}

// 6. the plug-ins of the type, asked once
void CommandEnabler::readPlugIns(enabling::S& s)
{
    // Without a data object there is no type to ask about, and notQuietData disables both commands
    // anyway.
    if ((s.category & doc::category::ImportExport) == 0 || !s.hasData)
        return;
    // The hook is asked while the state is still 0. Later calls reuse the answer, even if the data
    // object's type has changed since.
    if (m_plugInState == 0)
        readPlugInState(s.O);
    s.plugIns = m_plugInState == 1;
    // The same condition under which the plug-in rules for import and export apply. Outside it
    // their values are not read, so the two further hook calls are saved.
    if (s.plugIns && s.B && !s.C && !s.N) {
        const auto& check = documentHooks().plugInCheck;
        s.importPlugIns = check && check(s.O, 4);
        s.exportPlugIns = check && check(s.O, 3);
    }
}

// Works in a fixed order: state, function menu, record position, removable filter and order,
// plug-ins, edit lock and tool tips, then the rules. The rules come last because they read what
// the earlier steps leave in the state and on the document.
void CommandEnabler::enable(bool enabled, int32_t category)
{
    Proc p(m_bug, QStringLiteral("QELDocObject.EnableCommands"));
    p.run([&] {
        // Without command control nothing at all is touched, neither the function menu nor the
        // document's flags. The return leaves the lambda, not the surrounding method.
        if (!m_doc.cmdControl.isTrue())
            return;
        using namespace doc::category;
        using namespace enabling;
        S s = readState(m_doc, enabled, category);
        // No row of the table names the Functions group. A call for it alone sets the menu here
        // and then runs just the Always rules.
        if (s.category & (Navigation | Functions | ListFind))
            setFunctionMenu(s);
        // 4. the record position
        if ((s.category & Navigation) && s.B && m_doc.isNavigable && !s.Cp && !s.N) {
            // The condition matches navOn, the case in which the rules read isTop and isBottom.
            // The position has to be checked before the loop, since the first, previous, next and
            // last commands depend on it.
            m_doc.CheckTop();
            m_doc.CheckBottom();
        }
        readRemovable(s);
        readPlugIns(s);
        // 11. the edit button's pressed state, the tool tips
        if (s.noAutoEdit) {
            // The container is asked only if the document's own bit is not set, so either bit is
            // enough. The rule then checks cmdDataEdit with the opposite value: with the bit set
            // the button is not pressed, without it the button is.
            s.ownNoAutoEditBit = m_doc.LockState(doc::lock::NoAutoEdit);
            if (!s.ownNoAutoEditBit)
                if (QELDocObject* c = m_doc.containerDoc())
                    s.ownNoAutoEditBit = c->LockState(doc::lock::NoAutoEdit);
        }
        // With an inactive window the setting is not asked for, and the rules would show the
        // command unchecked and disabled regardless.
        s.showToolTips = s.B && m_doc.bShowToolTips();

        CommandRegistry& registry = commandRegistry();
        // Each matching rule goes to the registry at once, and a later one overwrites an earlier
        // one for the same command. The group is tested before the condition, so conditions of
        // groups that were not asked for do not run.
        for (const Rule& r : kRules)
            if (inGroup(r.group, s.category) && r.when(s))
                apply(r, s, registry);
    });
}

}  // namespace qel
