// What scripts and late-bound callers see of the document object: its
// public fields, properties and methods by the names the rest of the suite
// uses. The participants' interfaces (Container, Master, MainOB, ISDObject,
// the children) are C++ only.
#include "client/document/docobject.h"

#include "client/document/docfields.h"
#include "client/document/forminfo.h"

namespace qel {

namespace {

using docfields::objectArg;
using docfields::objectValue;

// Every entry of the member table gets its document as a plain Object and goes through here to
// reach the QELDocObject. The table is handed out by QELDocObject::memberTable alone, so its
// callers must pass it the object they asked for the table, never an Object of another class.
QELDocObject& docOf(Object& o)
{
    // The cast costs nothing and checks nothing at run time: an object of another class would not
    // be noticed here, and the entry would read foreign memory as document fields.
    return static_cast<QELDocObject&>(o);
}

// Reads one argument by its position, counted from 0. The entries below ask for all their
// positions without looking at the argument count first (Update asks for 0, 1 and 2 on every
// call), so what an argument left out reads as is decided in docfields::arg alone, followed by the
// conversion the entry applies to it.
Variant docArg(Args& a, std::size_t i)
{
    return docfields::arg(a, i);
}

}  // namespace

// One entry for a public data member, readable and writable. The script name is the spelling of
// the C++ member itself: QEL_DOC_FIELD(LOID) gives the name "LOID" with the getter and setter for
// &QELDocObject::LOID. Renaming such a member therefore changes the name scripts must use. The
// setter is handed the member and no method, so a value whose change must have a further effect,
// as with DataOB or URights, needs an entry of its own that calls its set method.
#define QEL_DOC_FIELD(name)                                                              \
    {QStringLiteral(#name), &docfields::get<QELDocObject, &QELDocObject::name>,          \
     &docfields::set<QELDocObject, &QELDocObject::name>}
// An entry with a getter only, so scripts can read the name but have no setter to write it
// through; UID is listed this way because a document keeps the number it was constructed with. The
// name comes as a string literal here, not as a bare word as in QEL_DOC_FIELD. The expression runs
// again on each read: reading newCellinfo twice calls the maker twice. The cast to void keeps the
// compiler quiet for expressions that don't use the document, such as the one for Rows.
#define QEL_DOC_GET(name, expr)                                \
    {QStringLiteral(name), [](Object& o, Args&) -> Variant {   \
         (void)o;                                              \
         return (expr);                                        \
     }}
// An entry for a method with a result. The two null pointers fill the getter and setter places, so
// that the lambda lands in the fourth place, the one for calls; without them it would be taken for
// a getter. The expression sees the document as o and the arguments as a, and its value must
// convert to Variant, which is why most entries wrap the result themselves.
#define QEL_DOC_CALL(name, expr)                                                    \
    {QStringLiteral(name), nullptr, nullptr, [](Object& o, Args& a) -> Variant {   \
         (void)a;                                                                   \
         return (expr);                                                             \
     }}
// The counterpart of QEL_DOC_CALL for methods that answer nothing: a void expression can't be
// returned as a Variant, so the statement runs first and the caller gets an empty Variant. A
// method moved from one macro to the other changes what scripts receive.
#define QEL_DOC_DO(name, stmt)                                                      \
    {QStringLiteral(name), nullptr, nullptr, [](Object& o, Args& a) -> Variant {   \
         (void)a;                                                                   \
         stmt;                                                                      \
         return Variant();                                                          \
     }}

// Answers the same table for every document, since the entries keep no state and get their
// document with each call. The properties go through the document's methods and not to its fields,
// so a read can give a value of the container chain while a write sets only the document's own.
// For example, a document that writes URights 0 has no rights of its own, and reading URights then
// gives those of its container.
const MemberTable* QELDocObject::memberTable() const
{
    // Built on the first call and kept until the program ends; the language makes sure that this
    // happens once. The lambdas capture nothing, so none of them can hold on to the document that
    // happened to ask first. LockState is the one property here with an argument: the getter and
    // the setter both take the flag from position 0, and the setter gets the new state separately
    // in v.
    static const MemberTable table(QStringLiteral("QELDocObject"), {
        // --- fields
        QEL_DOC_FIELD(LOID), QEL_DOC_FIELD(DataBKM), QEL_DOC_FIELD(DataField), QEL_DOC_FIELD(isFastSave),
        QEL_DOC_FIELD(isAddNew), QEL_DOC_FIELD(isChanged), QEL_DOC_FIELD(isBlank), QEL_DOC_FIELD(isPrintable),
        QEL_DOC_FIELD(isNavigable), QEL_DOC_FIELD(isEditable), QEL_DOC_FIELD(isDocFunc), QEL_DOC_FIELD(isRequired),
        QEL_DOC_FIELD(isRegister), QEL_DOC_FIELD(isGrid), QEL_DOC_FIELD(isBrowserVisible),
        QEL_DOC_FIELD(isFilterRemoveable), QEL_DOC_FIELD(isItFilterByForm), QEL_DOC_FIELD(isDefaultDataEnabled),
        QEL_DOC_FIELD(isDeletable), QEL_DOC_FIELD(noAddNewBtn), QEL_DOC_FIELD(noDeleteBtn),
        QEL_DOC_FIELD(isLayoutChanged), QEL_DOC_FIELD(bViewAllFieldsMode), QEL_DOC_FIELD(isRowFilterEnabled),
        QEL_DOC_FIELD(isRowFilterActive), QEL_DOC_FIELD(isExRowFilterEnabled), QEL_DOC_FIELD(isExRowFilterActive),
        QEL_DOC_FIELD(isManyRows), QEL_DOC_FIELD(noAddNewByOld), QEL_DOC_FIELD(canChangeCurrency),
        QEL_DOC_FIELD(canViewLog), QEL_DOC_FIELD(isTop), QEL_DOC_FIELD(isBottom), QEL_DOC_FIELD(prnBookmark),
        QEL_DOC_FIELD(prnReportName), QEL_DOC_FIELD(prnSelectionFormula), QEL_DOC_FIELD(cmdControl),
        QEL_DOC_FIELD(ShortCutID), QEL_DOC_FIELD(DefaultReport), QEL_DOC_FIELD(DefaultReportID),
        QEL_DOC_FIELD(DefaultReportIDs), QEL_DOC_FIELD(DefaultFilter), QEL_DOC_FIELD(CurrentFilter),
        QEL_DOC_FIELD(DefaultData), QEL_DOC_FIELD(DefaultOrder), QEL_DOC_FIELD(DefFilterCond),
        QEL_DOC_FIELD(CurrFilterCond), QEL_DOC_FIELD(ReportFromImportParameters), QEL_DOC_FIELD(DefaultDataFromMenu),
        QEL_DOC_FIELD(inScript), QEL_DOC_FIELD(isDocInitialized), QEL_DOC_FIELD(isTerminating),
        QEL_DOC_FIELD(Doc_CurID), QEL_DOC_FIELD(Doc_CurRate), QEL_DOC_FIELD(bShowTooManyRowsDialog),
        QEL_DOC_FIELD(bAllowShowTooManyRowsDialog), QEL_DOC_FIELD(canViewStructure), QEL_DOC_FIELD(ViewStructure),
        QEL_DOC_FIELD(isAlternatedRowsFromMenu), QEL_DOC_FIELD(isAlternatingRowsFromDesign),
        QEL_DOC_FIELD(useCustomEditFunctions),
        QEL_DOC_GET("UID", Variant(int(docOf(o).UID))),
        {QStringLiteral("FormOB"), [](Object& o, Args&) -> Variant { return objectValue(docOf(o).FormOB); },
         [](Object& o, Args&, const Variant& v) { docOf(o).FormOB = objectArg<SDObject>(v); }},

        // --- properties
        {QStringLiteral("DataOB"), [](Object& o, Args&) -> Variant { return objectValue(docOf(o).DataOB()); },
         [](Object& o, Args&, const Variant& v) { docOf(o).setDataOB(objectArg<SDObject>(v)); }},
        {QStringLiteral("FInfo"), [](Object& o, Args&) -> Variant { return objectValue(docOf(o).FInfo()); },
         [](Object& o, Args&, const Variant& v) { docOf(o).setFInfo(objectArg<FormInfo>(v)); }},
        {QStringLiteral("LayoutOB"), [](Object& o, Args&) -> Variant { return Variant(docOf(o).LayoutOB()); },
         [](Object& o, Args&, const Variant& v) { docOf(o).setLayoutOB(v.isObject() ? v.toObject() : nullptr); }},
        {QStringLiteral("ScriptOB"), [](Object& o, Args&) -> Variant { return objectValue(docOf(o).ScriptOB()); },
         [](Object& o, Args&, const Variant& v) { docOf(o).setScriptOB(objectArg<QELDocObject>(v)); }},
        {QStringLiteral("ShowAll"), [](Object& o, Args&) -> Variant { return Variant(docOf(o).ShowAll()); },
         [](Object& o, Args&, const Variant& v) { docOf(o).setShowAll(v.isTrue()); }},
        {QStringLiteral("URights"), [](Object& o, Args&) -> Variant { return Variant(int(docOf(o).URights())); },
         [](Object& o, Args&, const Variant& v) { docOf(o).setURights(v.toLong()); }},
        {QStringLiteral("OAudits"), [](Object& o, Args&) -> Variant { return Variant(int(docOf(o).OAudits())); },
         [](Object& o, Args&, const Variant& v) { docOf(o).setOAudits(v.toLong()); }},
        QEL_DOC_GET("GData", objectValue(docOf(o).GData())),
        {QStringLiteral("serverID"), [](Object& o, Args&) -> Variant { return Variant::fromInteger(docOf(o).serverID()); },
         [](Object& o, Args&, const Variant& v) { docOf(o).setServerID(v.toInteger()); }},
        {QStringLiteral("isReport"), [](Object& o, Args&) -> Variant { return Variant(docOf(o).isReport()); },
         [](Object& o, Args&, const Variant& v) { docOf(o).setIsReport(v.isTrue()); }},
        {QStringLiteral("CurrencyMode"), [](Object& o, Args&) -> Variant { return Variant(docOf(o).CurrencyMode()); },
         [](Object& o, Args&, const Variant& v) { docOf(o).setCurrencyMode(v.toText()); }},
        QEL_DOC_GET("hasPlugIns", Variant(docOf(o).hasPlugIns())),
        {QStringLiteral("PreviewError"), [](Object& o, Args&) -> Variant { return Variant(docOf(o).PreviewError()); },
         [](Object& o, Args&, const Variant& v) { docOf(o).setPreviewError(v.isTrue()); }},
        {QStringLiteral("bShowToolTips"), [](Object& o, Args&) -> Variant { return Variant(docOf(o).bShowToolTips()); },
         [](Object& o, Args&, const Variant& v) { docOf(o).setShowToolTips(v.isTrue()); }},
        QEL_DOC_GET("Rows", Variant::fromInteger(int16_t(0))),
        QEL_DOC_GET("Cols", Variant::fromInteger(int16_t(0))),

        // --- lock word
        {QStringLiteral("Locked"), [](Object& o, Args&) -> Variant { return Variant(docOf(o).Locked()); },
         [](Object& o, Args&, const Variant& v) { docOf(o).setLocked(v.isTrue()); }},
        {QStringLiteral("DesignMode"), [](Object& o, Args&) -> Variant { return Variant(docOf(o).DesignMode()); },
         [](Object& o, Args&, const Variant& v) { docOf(o).setDesignMode(v.isTrue()); }},
        {QStringLiteral("ViewAllFieldsMode"),
         [](Object& o, Args&) -> Variant { return Variant(docOf(o).ViewAllFieldsMode()); },
         [](Object& o, Args&, const Variant& v) { docOf(o).setViewAllFieldsMode(v.isTrue()); }},
        {QStringLiteral("LockState"),
         [](Object& o, Args& a) -> Variant { return Variant(docOf(o).LockState(docArg(a, 0).toLong())); },
         [](Object& o, Args& a, const Variant& v) { docOf(o).setLockState(docArg(a, 0).toLong(), v.isTrue()); }},
        QEL_DOC_GET("LockedForAddNew", Variant(docOf(o).LockedForAddNew())),
        QEL_DOC_GET("LockedByNoAutoEdit", Variant(docOf(o).LockedByNoAutoEdit())),
        QEL_DOC_GET("InfoMode", Variant(docOf(o).InfoMode())),
        QEL_DOC_GET("UnStable", Variant(docOf(o).UnStable())),

        // --- tree and notices
        QEL_DOC_DO("Remove", docOf(o).Remove(docArg(a, 0).toLong())),
        QEL_DOC_DO("Cleanup", docOf(o).Cleanup()),
        QEL_DOC_CALL("NotifyContainer", Variant(docOf(o).NotifyContainer(docArg(a, 0).toText()))),
        QEL_DOC_CALL("NotifyMaster", Variant(docOf(o).NotifyMaster(docArg(a, 0).toText()))),
        QEL_DOC_CALL("ScanChanged", Variant(docOf(o).ScanChanged())),
        QEL_DOC_CALL("ScanRelations", Variant(docOf(o).ScanRelations())),
        QEL_DOC_CALL("CheckTop", Variant(docOf(o).CheckTop())),
        QEL_DOC_CALL("CheckBottom", Variant(docOf(o).CheckBottom())),

        // --- record commands and enabling
        QEL_DOC_CALL("AddNew", Variant(docOf(o).AddNew())),
        QEL_DOC_CALL("Update", Variant(docOf(o).Update(docArg(a, 0).isTrue(), docArg(a, 1).isTrue(),
                                                       docArg(a, 2).isTrue()))),
        QEL_DOC_CALL("CancelUpdate", Variant(docOf(o).CancelUpdate(docArg(a, 0).isTrue(), docArg(a, 1).isTrue()))),
        QEL_DOC_CALL("Delete", Variant(docOf(o).Delete(docArg(a, 0).isTrue()))),
        QEL_DOC_CALL("DeleteGroup", Variant(docOf(o).DeleteGroup())),
        QEL_DOC_CALL("IsSystemRecord", Variant(docOf(o).IsSystemRecord(docArg(a, 0).isTrue()))),
        QEL_DOC_CALL("CreateIDArray", docOf(o).CreateIDArray()),
        QEL_DOC_DO("EnableCommands", docOf(o).EnableCommands(docArg(a, 0).isTrue(), docArg(a, 1).toLongOr(-1))),
        QEL_DOC_DO("InitFuncMgr", docOf(o).InitFuncMgr(docArg(a, 0).toLongOr(0))),
        QEL_DOC_DO("CloseFuncMgr", docOf(o).CloseFuncMgr()),
        QEL_DOC_DO("InitReportsMenuSection", docOf(o).InitReportsMenuSection(docArg(a, 0).toLongOr(0))),

        // --- smaller services
        // Execute(name, parameters); the function processor calls it late-bound
        // as it calls a record cache, with the parameters first.
        {QStringLiteral("Execute"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant {
             // Tells the two orders apart by which argument is an object. ("MassMail", params)
             // gives false and is read as it stands; (params, "MassMail") gives true and is read
             // the other way round. Two objects, or none, also give false, so anything ambiguous
             // is taken in the order name, parameters.
             const bool processorOrder = docArg(a, 0).isObject() && !docArg(a, 1).isObject();
             const Variant name = docArg(a, processorOrder ? 1 : 0);
             // Must use the position the name did not take; changing one of the two index choices
             // without the other would read the same argument twice.
             const Variant params = docArg(a, processorOrder ? 0 : 1);
             // Parameters that are not an object are passed on as a null pointer and not refused,
             // so a call with the name alone still reaches the document's Execute.
             return docOf(o).Execute(name.toText(), params.isObject() ? params.toObject() : nullptr);
         }},
        QEL_DOC_CALL("SetCaption", Variant(docOf(o).SetCaption())),
        QEL_DOC_DO("SetCurrencyData", docOf(o).SetCurrencyData(docArg(a, 0).toLongOr(0), docArg(a, 1).toDoubleOr(0))),
        QEL_DOC_CALL("DataOrder", Variant(docOf(o).DataOrder())),
        QEL_DOC_CALL("ChangeTax", Variant(int(docOf(o).ChangeTax(docArg(a, 0).toLongOr(0), docArg(a, 1).toDate())))),
        QEL_DOC_CALL("LoadInputFilter",
                     Variant(docOf(o).LoadInputFilter(docArg(a, 0).isObject() ? docArg(a, 0).toObject() : nullptr))),
        QEL_DOC_CALL("GetCombinedLinkFilter",
                     Variant(docOf(o).GetCombinedLinkFilter(docArg(a, 0).isObject() ? docArg(a, 0).toObject()
                                                                                    : nullptr))),
        QEL_DOC_CALL("GetArchiveFilter",
                     Variant(docOf(o).GetArchiveFilter(docArg(a, 0).toText(), docArg(a, 1).toText()))),
        QEL_DOC_CALL("ViewCreditDefaults", Variant(docOf(o).ViewCreditDefaults())),
        QEL_DOC_DO("CommonExport", docOf(o).CommonExport()),
        QEL_DOC_DO("CommonImport", docOf(o).CommonImport()),
        QEL_DOC_GET("newCellinfo", Variant(QELDocObject::newCellinfo())),
        QEL_DOC_GET("NewDSInfo", Variant(QELDocObject::NewDSInfo())),
        QEL_DOC_GET("NewSheetInfo", Variant(QELDocObject::NewSheetInfo())),
        QEL_DOC_GET("NewMDInfo", Variant(QELDocObject::NewMDInfo())),
        QEL_DOC_GET("NewBrowinfo", Variant(QELDocObject::NewBrowinfo())),
    });
    // The table belongs to the function, not to the caller: the pointer stays valid after the
    // document that was asked is gone, and nobody may delete it.
    return &table;
}

#undef QEL_DOC_FIELD
#undef QEL_DOC_GET
#undef QEL_DOC_CALL
#undef QEL_DOC_DO

}  // namespace qel
