/*
 * Answers the sheet's named commands by looking them up in a table of small handlers, which pass
 * the command to the list, header or rows, or call a longer method of SheetCommands. One Variant
 * serves as both input and output of a command. The bool is the handler's own answer, so its
 * meaning differs from command to command. Some commands share state: the part last used for a
 * filter, the bookmark chosen last and the depth of nested bookmark moves. Initialize has to come
 * before the others that need the document, since it links the parts to it.
 */
#include "client/sheet/sheetcommands.h"

#include "client/grid/qelgrid.h"
#include "client/sheet/completiondialog.h"
#include "client/sheet/qeldocsheet.h"
#include "client/sheet/sheetconst.h"
#include "client/sheet/sheetfocus.h"
#include "client/sheet/sheetstate.h"
#include "components/dataserver/cache/record_cache.h"
#include "components/dataserver/server/params.h"
#include "shared/uistrings.h"

namespace qel {

namespace {

using namespace sheet;
using Handler = bool (*)(SheetCommands&, Variant&);

IQELDoc* listOf(SheetCommands& c)
{
    return c.state().parts.list;
}

IQELDoc* headOf(SheetCommands& c)
{
    return c.state().parts.head.doc;
}

IQELDoc* rowsOf(SheetCommands& c)
{
    return c.state().parts.rows.doc;
}

bool activeIsRows(SheetCommands& c)
{
    return c.sheet().ActiveControlName() == QLatin1String(sheetpart::Rows);
}

// The command to each part in turn (the list only while it is shown), without a parameter.
void toEveryPart(SheetCommands& c, const QString& command)
{
    if (c.state().lister)
        passAlone(listOf(c), command);
    passAlone(headOf(c), command);
    passAlone(rowsOf(c), command);
}

// The rows take the command with the parameter; true.
template <const char* Command>
bool toRows(SheetCommands& c, Variant& p)
{
    passTo(rowsOf(c), QString::fromLatin1(Command), p);
    return true;
}

// Named arrays, because C++ does not take a string literal as a template argument. Each serves one
// toRows entry in the table.
constexpr char ClearRequiredFieldsExist[] = "clearRequiredFieldsExist";
constexpr char GetSelRowCount[] = "getSelRowCount";
constexpr char SetRowFilter[] = "setRowFilter";
constexpr char SetExRowFilter[] = "setExRowFilter";
constexpr char ClearRowFilter[] = "clearRowFilter";
constexpr char AfterNewByOld[] = "cmdAfterNewByOld";

bool headRequired(SheetCommands& c, Variant&)
{
    c.state().parts.head.ops->setRequiredFieldsExist(true);
    return true;
}

bool headNotRequired(SheetCommands& c, Variant&)
{
    c.state().parts.head.ops->setRequiredFieldsExist(false);
    return true;
}

bool copyHeaderToHtml(SheetCommands& c, Variant& p)
{
    passTo(headOf(c), QStringLiteral("cmdEditCopyHeaderToHTML"), p);
    return true;
}

bool setFilterIcon(SheetCommands& c, Variant& p)
{
    // The active control may be no part at all; then nothing happens and the command still counts
    // as done.
    if (IQELDoc* part = c.state().parts.doc(c.sheet().ActiveControlName()))
        part->Execute(QStringLiteral("SetFilterIcon"), p);
    return true;
}

bool selectAllRecords(SheetCommands& c, Variant&)
{
    if (activeIsRows(c))
        passAlone(rowsOf(c), QStringLiteral("SelectAllRecords"));
    return true;
}

bool listSelectRecords(SheetCommands& c, Variant& p)
{
    // Unlike SelectAllRecords, this answers false when the rows are not active, so the caller can
    // tell that nothing was selected.
    if (!activeIsRows(c))
        return false;
    passTo(rowsOf(c), QStringLiteral("listSelectRecords"), p);
    return true;
}

bool focusHeader(SheetCommands& c, Variant&)
{
    c.focus().focusHeader();
    return true;
}

bool focusActive(SheetCommands& c, Variant&)
{
    c.focus().focusActive();
    return true;
}

bool initialize(SheetCommands& c, Variant&)
{
    return c.initialize();
}

bool selectRecordID(SheetCommands& c, Variant& p)
{
    return c.selectRecord(p);
}

bool onAddNew(SheetCommands& c, Variant&)
{
    return c.onAddNew();
}

bool listRebind(SheetCommands& c, Variant&)
{
    c.state().parts.list->Rebind();
    return true;
}

bool browRequired(SheetCommands& c, Variant& p)
{
    rowsOf(c)->markRequiredSheet(p);
    return true;
}

bool refreshAll(SheetCommands& c, Variant&)
{
    // SheetBinding::refresh() posts a command of this name when the bound record turns out to be
    // deleted.
    return listOf(c)->refreshAll();
}

bool checkOpenCombos(SheetCommands& c, Variant&)
{
    // True means that a drop-down is open, not merely that the command was handled.
    return c.hasOpenDropDown();
}

bool show(SheetCommands& c, Variant&)
{
    const SheetState& s = c.state();
    // The form script is compiled once the sheet shows, so that a text that
    // does not compile is told at once.
    if (s.doc)
        docCompileScript(*s.doc);
    // The layout's flag is asked here, not lister: a list that the connection keeps hidden gets
    // Show as well.
    if (s.layoutFlag(layout::DSInfo::List))
        passAlone(listOf(c), QStringLiteral("Show"));
    passAlone(headOf(c), QStringLiteral("Show"));
    if (s.layoutFlag(layout::DSInfo::Browser))
        passAlone(rowsOf(c), QStringLiteral("Show"));
    return true;
}

// Puts the sheet into the blank state: the parts get AddFirst, the document is unlocked and the
// list is disabled. SheetBinding::refresh() ends this state by clearing isBlank and enabling the
// list again.
bool addFirst(SheetCommands& c, Variant&)
{
    SheetState& s = c.state();
    if (s.layoutFlag(layout::DSInfo::List)) {
        passAlone(listOf(c), QStringLiteral("cmdGridDisable"));
        passAlone(listOf(c), QStringLiteral("AddFirst"));
    }
    passAlone(headOf(c), QStringLiteral("AddFirst"));
    if (s.layoutFlag(layout::DSInfo::Browser))
        passAlone(rowsOf(c), QStringLiteral("AddFirst"));
    s.doc->setLocked(false);
    s.doc->isBlank = true;
    s.parts.list->setEnabled(false);
    return true;
}

bool setBookmark(SheetCommands& c, Variant& p)
{
    return c.setBookmark(p);
}

bool setCurrencyMode(SheetCommands& c, Variant&)
{
    toEveryPart(c, QStringLiteral("setCurrencyMode"));
    return true;
}

bool docCurrency(SheetCommands& c, Variant&)
{
    return passAlone(headOf(c), QStringLiteral("cmdDocCurrency"));
}

bool setRowBookmark(SheetCommands& c, Variant& p)
{
    c.setRowBookmark(p);
    // False although the rows have taken the bookmark; the answer says nothing about success.
    return false;
}

bool getActiveCell(SheetCommands& c, Variant& p)
{
    c.passToActive(QStringLiteral("getActiveCell"), p);
    // The cell comes back in the parameter and the answer is false even when one was found.
    return false;
}

bool getFilterBySel(SheetCommands& c, Variant& p)
{
    c.passToActive(QStringLiteral("getFilterBySel"), p);
    return true;
}

bool clearLastFilterBySel(SheetCommands& c, Variant& p)
{
    return c.clearLastFilterBySel(p);
}

bool clearFilterBySel(SheetCommands& c, Variant&)
{
    // The list is included even while it is hidden, unlike in toEveryPart(), so no filter by
    // selection stays behind in it.
    for (IQELDoc* part : {listOf(c), headOf(c), rowsOf(c)})
        passAlone(part, QStringLiteral("clearFilterBySel"));
    return true;
}

bool rowFilterStatus(SheetCommands& c, Variant& p)
{
    QString status;
    // The parameter is written only when the status could be worked out; otherwise the caller's
    // value stays.
    if (!c.rowFilterStatus(status))
        return false;
    p = Variant(status);
    return true;
}

bool noDocRefresh(SheetCommands& c, Variant& p)
{
    c.state().noDocRefresh = p.isTrue();
    return true;
}

bool queryIDs(SheetCommands& c, Variant& p)
{
    const ds::CachePtr cache = c.state().cache();
    // Empty when there is no cache or no current record. The answer is true in either case, so the
    // caller has to look at the value.
    p = cache && !cache->isBOF() && !cache->isEOF() ? cache->Field(QStringLiteral("ID")) : Variant();
    return true;
}

bool fieldsList(SheetCommands& c, Variant& p)
{
    return c.fieldsList(p);
}

bool refreshLayout(SheetCommands& c, Variant&)
{
    toEveryPart(c, QStringLiteral("cmdRefreshLayout"));
    return true;
}

bool afterDataSaveEx(SheetCommands& c, Variant&)
{
    return c.afterDataSaveEx();
}

bool getActiveObject(SheetCommands& c, Variant& p)
{
    const QString active = c.sheet().ActiveControlName();
    const DocObjectPtr& doc = c.state().doc;
    // For the list the object is the document's own data object, or Nothing without one. The other
    // parts are asked themselves, and without an active part the parameter stays unchanged.
    if (active == QLatin1String(sheetpart::List))
        p = doc->DataOB() ? Variant(ObjectPtr(doc->DataOB())) : Variant::nothing();
    else if (IQELDoc* part = c.state().parts.doc(active))
        part->Execute(QStringLiteral("getActiveObject"), p);
    return true;
}

bool getActiveContext(SheetCommands& c, Variant& p)
{
    if (activeIsRows(c))
        passTo(rowsOf(c), QStringLiteral("getActiveContext"), p);
    return true;
}

bool setUserFieldsSource(SheetCommands& c, Variant& p)
{
    // A value that is no object, or an object that is no SDObject, clears the source.
    c.state().userFieldsSource =
        p.kind() == Variant::Kind::Object ? std::dynamic_pointer_cast<SDObject>(p.toObject()) : nullptr;
    return true;
}

bool beforeNewByOld(SheetCommands& c, Variant& p)
{
    passTo(headOf(c), QStringLiteral("cmdBeforeNewByOld"), p);
    passTo(rowsOf(c), QStringLiteral("cmdBeforeNewByOld"), p);
    return true;
}

// The rows compute anew, the header shows the totals.
bool newAmountByOld(SheetCommands& c, Variant&)
{
    passAlone(rowsOf(c), QStringLiteral("cmdNewAmountByOld"));
    // Must come after the rows, because the header would otherwise show the totals from before the
    // computation.
    c.state().parts.head.ops->refreshData(QString());
    return true;
}

bool newAmountByQuantity(SheetCommands& c, Variant&)
{
    passAlone(rowsOf(c), QStringLiteral("cmdNewAmountByQuantity"));
    c.state().parts.head.ops->refreshData(QString());
    return true;
}

// Here the header computes as well, before the rows, and its display is refreshed once both are
// through.
bool newCreditByOld(SheetCommands& c, Variant&)
{
    passAlone(headOf(c), QStringLiteral("cmdNewCreditByOld"));
    passAlone(rowsOf(c), QStringLiteral("cmdNewCreditByOld"));
    c.state().parts.head.ops->refreshData(QString());
    return true;
}

bool recomputeAmounts(SheetCommands& c, Variant&)
{
    try {
        const QString option =
            c.state().doc->ReadUserOption(QStringLiteral("GDocument"), QStringLiteral("TemplatePriceCalc"));
        // An option that was never stored counts as on. The text "1" is compared on its own
        // besides the Variant's reading of it.
        const bool on = option.isEmpty() || Variant(option).isTrue() || option == QLatin1String("1");
        if (on)
            c.state().runScript(QStringLiteral("@RecomputeDocAmounts"), true);
    } catch (const Error&) {
        qel::reportIgnoredError();   // a missing function is no error
    }
    return true;
}

bool onDataEdit(SheetCommands& c, Variant&)
{
    // The header reloads its cell before the rows hear of the edit.
    passAlone(headOf(c), QStringLiteral("ReloadCell"));
    passAlone(rowsOf(c), QStringLiteral("onDataEdit"));
    return true;
}

bool clearData(SheetCommands& c, Variant&)
{
    passAlone(headOf(c), QStringLiteral("ClearHeaderData"));
    passAlone(rowsOf(c), QStringLiteral("ClearData"));
    return true;
}

bool clearHeaderData(SheetCommands& c, Variant&)
{
    passAlone(headOf(c), QStringLiteral("ClearHeaderData"));
    return true;
}

bool setLanguage(SheetCommands& c, Variant& p)
{
    return c.setLanguage(p);
}

bool forceEdit(SheetCommands& c, Variant& p)
{
    passTo(headOf(c), QStringLiteral("ForceEdit"), p);
    return true;
}

bool attachPropH(SheetCommands& c, Variant& p)
{
    const QString active = c.sheet().ActiveControlName();
    if (active == QLatin1String(sheetpart::List))
        c.focus().attachListProps();
    else if (active == QLatin1String(sheetpart::Head) || active == QLatin1String(sheetpart::Rows))
        c.state().parts.doc(active)->Execute(QStringLiteral("cmdAttachPropH"), p);
    return true;
}

struct Entry {
    const char* name;
    Handler handler;
};

// Searched from the top, so the first matching name wins. A handler gets the caller's parameter by
// reference and may overwrite it. A command missing here is answered with false by run().
const Entry commandTable[] = {
    {"setHeadRequiredFieldsExist", headRequired},
    {"clearHeadRequiredFieldsExist", headNotRequired},
    {"setBrowRequiredFieldsExist", browRequired},
    {"clearBrowRequiredFieldsExist", toRows<ClearRequiredFieldsExist>},
    {"cmdEditCopyHeaderToHTML", copyHeaderToHtml},
    {"getSelRowCount", toRows<GetSelRowCount>},
    {"SetFilterIcon", setFilterIcon},
    {"SelectAllRecords", selectAllRecords},
    {"listSelectRecords", listSelectRecords},
    {"SetFocusToHeader", focusHeader},
    {"SetFocusToActiveCtrl", focusActive},
    {"Initialize", initialize},
    {"cmdSelectRecordID", selectRecordID},
    {"cmdOnAddNew", onAddNew},
    {"cmdDocListRebind", listRebind},
    {"cmdViewRefreshAll", refreshAll},
    {"CheckOpenCombos", checkOpenCombos},
    {"Show", show},
    {"AddFirst", addFirst},
    {"setBookmark", setBookmark},
    {"setCurrencyMode", setCurrencyMode},
    {"cmdDocCurrency", docCurrency},
    {"setRowBookmark", setRowBookmark},
    {"getActiveCell", getActiveCell},
    {"getFilterBySel", getFilterBySel},
    {"clearLastFilterBySel", clearLastFilterBySel},
    {"clearFilterBySel", clearFilterBySel},
    {"getRowFilterStatus", rowFilterStatus},
    {"setRowFilter", toRows<SetRowFilter>},
    {"setExRowFilter", toRows<SetExRowFilter>},
    {"clearRowFilter", toRows<ClearRowFilter>},
    {"noDocRefresh", noDocRefresh},
    {"funcQueryIDs", queryIDs},
    {"getFieldsList", fieldsList},
    {"cmdRefreshLayout", refreshLayout},
    {"AfterDataSaveEx", afterDataSaveEx},
    {"getActiveObject", getActiveObject},
    {"getActiveContext", getActiveContext},
    {"setUserFieldsSource", setUserFieldsSource},
    {"cmdAfterNewByOld", toRows<AfterNewByOld>},
    {"cmdBeforeNewByOld", beforeNewByOld},
    {"cmdNewAmountByOld", newAmountByOld},
    {"cmdNewAmountByQuantity", newAmountByQuantity},
    {"cmdNewCreditByOld", newCreditByOld},
    {"cmdRecomputeAmounts", recomputeAmounts},
    {"onDataEdit", onDataEdit},
    {"ClearData", clearData},
    {"ClearHeaderData", clearHeaderData},
    {"setLanguage", setLanguage},
    {"ForceEdit", forceEdit},
    {"cmdAttachPropH", attachPropH},
};

}  // namespace

SheetCommands::SheetCommands(QELDocSheet& sheet, SheetState& state, SheetFocus& focus, QELBug& bug)
    : m_sheet(sheet), m_state(state), m_focus(focus), m_bug(bug)
{
}

// Defined in this file because unique_ptr must see the complete CompletionDialog to delete it.
SheetCommands::~SheetCommands() = default;

// False stands for an unknown command as well as for a handler that answered false; the caller
// cannot tell them apart.
bool SheetCommands::run(const QString& command, Variant& param)
{
    for (const Entry& e : commandTable)
        if (sheet::sameName(command, e.name))
            return e.handler(*this, param);
    return false;
}

void SheetCommands::dropSalesDialog()
{
    if (m_salesDialog) {
        // The member is emptied before Destroy(), so a call that comes back in from there finds no
        // dialog and does not destroy it twice.
        std::unique_ptr<CompletionDialog> dialog = std::move(m_salesDialog);
        dialog->Destroy();
    }
}

bool SheetCommands::passToActive(const QString& command, Variant& param)
{
    const QString active = m_sheet.ActiveControlName();
    // Remembered even if the part does not take the command: clearLastFilterBySel() without a
    // parameter goes to this part later, when another control may be active.
    m_lastFilterPart = active;
    if (IQELDoc* part = m_state.parts.doc(active))
        return passTo(part, command, param);
    return false;
}

// --- the longer sub-commands ---------------------------------------------------------------------------------------

bool SheetCommands::initialize()
{
    SheetPartSet& parts = m_state.parts;
    // The document has to know the sheet, its main part and the three parts before data is bound.
    m_state.doc->ISDObject = m_sheet.IQELDoc::ref();
    m_state.doc->MainOB = parts.head.doc->ref();
    m_state.doc->AddLO(*parts.head.doc, &m_sheet);
    m_state.doc->AddLO(*parts.rows.doc, &m_sheet);
    m_state.doc->AddLO(*parts.list, &m_sheet);
    // Designer calls the header and the rows do not answer reach the sheet.
    if (parts.header)
        parts.header->setSheetILP(&m_sheet);
    if (parts.browser)
        parts.browser->setSheetILP(&m_sheet);
    // The list starts hidden. SheetBinding::setLister() shows it once a layout asks for it.
    parts.list->setVisible(false);
    m_state.lister = false;
    return true;
}

bool SheetCommands::selectRecord(const Variant& param)
{
    const SDObjectPtr data = m_state.doc->DataOB();
    // A remembered bookmark is required, since the ID is read from the record the cache stands on.
    if (!data || m_state.doc->DataBKM.isNull() || m_state.doc->DataBKM.isEmpty())
        return false;
    const Variant id = data->Data()->Field(QStringLiteral("ID"));
    QString name = QStringLiteral("cmdSelectRecordID");
    Args args{id, Variant(id.toText())};
    // The parameter completes the command's name. "Abc" runs cmdSelectRecordIDAbc with the ID and
    // its text; an array of "Abc" and true runs the same command with true as a third argument. In
    // an array without a second element that argument is false.
    if (param.kind() == Variant::Kind::Array) {
        const std::vector<Variant>& a = param.array().items();
        name += a.empty() ? QString() : a[0].toText();
        args.push_back(Variant(a.size() > 1 && a[1].isTrue()));
    } else {
        name += param.toText();
    }
    commandRegistry().Execute(name, args);
    return true;
}

bool SheetCommands::onAddNew()
{
    m_state.doc->EnableCommands(true, doc::category::Functions);
    // Without a script the answer is true. A false from the script is returned at the end but does
    // not stop the steps in between: the parts still get cmdOnAddNew and the header the focus.
    bool result = true;
    if (!m_sheet.OnAddNew.isEmpty()) {
        result = m_state.runScript(m_sheet.OnAddNew).isTrue();
        // The header shows what the script filled in (date, currency, ...).
        m_state.parts.head.ops->refreshData(QString());
    }
    if (dataProgramValues().NoAutoEdit) {
        // A named variable, because passTo() takes the parameter by reference and the part may
        // write to it.
        Variant on(true);
        passTo(m_state.parts.rows.doc, QStringLiteral("onDataEdit"), on);
    }
    passAlone(m_state.parts.head.doc, QStringLiteral("cmdOnAddNew"));
    passAlone(m_state.parts.rows.doc, QStringLiteral("cmdOnAddNew"));
    m_focus.focusHeader();
    return result;
}

// Moves the whole sheet to a record. Passing the bookmark to the list and handling events can
// bring in another call before this one ends, so the depth decides how far each call goes: the
// third level and deeper stop after the list if it is shown, the second after the header, and the
// outermost alone moves the rows and reopens their grids.
bool SheetCommands::setBookmark(const Variant& bookmark)
{
    Proc p(m_bug, QStringLiteral("QELDocSheet.setBookmark"));
    p.setErrorAction(action::GoOn);
    IQELDoc* rows = m_state.parts.rows.doc;
    return p.run(false, [&] {
        if (m_bookmarkDepth == 0) {
            p.step([&] { docStatusMessage(UIStrings::textOr(textid::LoadingData, QStringLiteral("Loading data..."))); });
            p.step([&] { passAlone(rows, QStringLiteral("cmdCloseGrids")); });
        }
        ++m_bookmarkDepth;
        // Lowers the depth on every way out, and the outermost call clears the status message. An
        // exception must not leave a destructor, hence the catch.
        struct Depth {
            int& depth;
            ~Depth()
            {
                if (--depth == 0) {
                    try {
                        docStatusMessage(QString());
                    } catch (...) {
                        qel::reportIgnoredError();
                    }
                }
            }
        } depth{m_bookmarkDepth};
        // Shared by the nested calls: if a second call sets row B while the first is on row A, the
        // first goes on with B, so the header and rows end on the row chosen last.
        m_chosenBookmark = bookmark;
        m_state.doc->DataBKM = bookmark;
        // Stays on until SheetBinding::editCheck() has judged the new record.
        m_state.doc->setLockState(doc::lock::Unstable, true);
        p.step([&] {
            if (const ds::CachePtr c = m_state.cache()) {
                c->setBookmark(bookmark);
                c->Refresh(false, m_state.parts.rows.ops->hasDeepLinks());
            }
        });
        if (m_state.lister) {
            p.step([&] { passTo(m_state.parts.list, QStringLiteral("SetBookmarkFromList"), m_chosenBookmark); });
            if (m_bookmarkDepth > 2)
                return true;
            p.step([&] { QELDoEvents(); });
        }
        p.step([&] { passTo(m_state.parts.head.doc, QStringLiteral("setBookmark"), m_chosenBookmark); });
        if (m_bookmarkDepth > 1)
            return true;
        p.step([&] { passTo(rows, QStringLiteral("setBookmark"), m_chosenBookmark); });
        p.step([&] { passTo(rows, QStringLiteral("cmdReOpenGrids"), m_chosenBookmark); });
        // One check is posted for a series of moves; while it is pending, further moves do not
        // post another.
        if (m_bookmarkDepth == 1 && !m_editCheckPending) {
            m_editCheckPending = true;
            m_sheet.postEditCheck();
        }
        return true;
    });
}

void SheetCommands::setRowBookmark(const Variant& bookmark)
{
    m_state.parts.rows.doc->setRowBookmark(bookmark);
}

bool SheetCommands::hasOpenDropDown()
{
    bool open = m_state.parts.head.ops->checkOpenCombos();
    // The rows are asked only if the header has none open and the layout has a browser.
    if (!open && m_state.layoutFlag(layout::DSInfo::Browser))
        open = m_state.parts.rows.ops->checkOpenCombos();
    return open;
}

bool SheetCommands::clearLastFilterBySel(Variant& param)
{
    Proc p(m_bug, QStringLiteral("QELDocSheet.clearLastFilterBySel"));
    p.setErrorAction(action::Quiet);
    return p.run(false, [&] {
        if (!param.isMissing() && !param.isNull() && !param.isEmpty()) {
            auto bag = std::dynamic_pointer_cast<ds::IQELParamsImpl>(param.toObject());
            if (!bag)
                return false;
            // A bag without a Context text means the list, one with it the rows.
            const bool list = bag->text(QStringLiteral("Context")).isEmpty();
            passTo(list ? static_cast<IQELDoc*>(m_state.parts.list) : m_state.parts.rows.doc,
                   QStringLiteral("clearLastFilterBySel"), param);
            return true;
        }
        // Without a parameter the command goes to the part that last took a filter command or was
        // active at the last status query, and failing that to the active one.
        if (m_lastFilterPart.isEmpty())
            m_lastFilterPart = m_sheet.ActiveControlName();
        passAlone(m_state.parts.doc(m_lastFilterPart), QStringLiteral("clearLastFilterBySel"));
        return true;
    });
}

// Builds a short code from the active part and the rows' filter. With the rows active and visible,
// the filter "(NOT ID=5)" gives "XE", "ID=5" gives "AE" and no filter "E". With the header active,
// "ID=5" gives "A". The call also makes the active part the target of the next
// clearLastFilterBySel() without a parameter.
bool SheetCommands::rowFilterStatus(QString& answer)
{
    Proc p(m_bug, QStringLiteral("QELDocSheet.getRowFilterStatus"));
    p.setErrorAction(action::Quiet);
    return p.run(false, [&] {
        // Emptied first, so that no old part remains if asking for the active control fails.
        m_lastFilterPart.clear();
        QString status;
        m_lastFilterPart = m_sheet.ActiveControlName();
        if (m_lastFilterPart == QLatin1String(sheetpart::Rows))
            status = QStringLiteral("E");
        if (m_state.partVisible(QString::fromLatin1(sheetpart::Rows))) {
            const QString f = m_state.parts.rows.doc->rowFilter();
            if (f.left(4).compare(QLatin1String("(NOT"), Qt::CaseInsensitive) == 0)
                status.prepend(QLatin1Char('X'));
            else if (!f.isEmpty())
                status.prepend(QLatin1Char('A'));
        }
        answer = status;
        return true;
    });
}

bool SheetCommands::afterDataSaveEx()
{
    const ds::CachePtr cache = m_state.cache();
    // Without a cache the name is empty and matches none of the groups below, so the code inside
    // them can use the cache.
    const QString table = cache ? cache->TypeName() : QString();
    auto oneOf = [&](std::initializer_list<const char*> names) {
        for (const char* n : names)
            if (sheet::sameName(table, n))
                return true;
        return false;
    };
    if (oneOf({"SDInvoice", "PDInvoice", "SDConsignmD", "PDReceiptD", "SDOrder", "PDOrder"})) {
        // The dialog is created once and used again for later saves, until dropSalesDialog()
        // removes it.
        if (!m_salesDialog)
            m_salesDialog = newCompletionDialog();
        if (!m_salesDialog || !m_salesDialog->Create(m_state.doc))
            return true;
        m_salesDialog->showModal();
        // The pointer is tested again because dropSalesDialog() may have run while the dialog was
        // open.
        if (m_salesDialog && m_salesDialog->Changed()) {
            // What the dialog did (a payment, an invoice) shows in the document.
            m_state.runScript(QStringLiteral("*Doc_AfterSalesDialog"), true);
            m_sheet.Refresh(nullptr, m_state.doc->DataBKM, Variant::missing());
        }
        return true;
    }
    if (oneOf({"BQStatement", "BQList", "BQBudget", "WQStatement", "WQList"})) {
        if (!m_state.layout || !m_state.layout->linkInfo())
            return false;
        Args args{Variant(table), cache->Field(QStringLiteral("ID"))};
        // The answer is true whatever the command returns; false comes only from the missing link
        // information above.
        return commandRegistry().Execute(QStringLiteral("cmdBQForceEdit"), args) || true;
    }
    if (oneOf({"WDAccount", "WDHoldback", "CDAmortizing"}))
        return true;
    return false;
}

bool SheetCommands::fieldsList(Variant& param)
{
    // Starts as an empty text, not an empty Variant. The same variable goes through the list and
    // then the header, so the header receives what the list left in it.
    Variant list{QString()};
    if (m_state.lister)
        passTo(m_state.parts.list, QStringLiteral("getFieldsList"), list);
    const bool answer = passTo(m_state.parts.head.doc, QStringLiteral("getFieldsList"), list);
    // The record is read with these fields only: the rows links the browser
    // shows go with them, or the document would come without rows.
    if (answer && m_state.parts.browser && !list.toText().isEmpty()) {
        // An empty list is left alone, because splitting an empty text yields one empty field and
        // the result would start with a comma. With "ID,Sum" and the links "id" and "RowLink" the
        // outcome is "ID,Sum,RowLink", as names are compared without regard to case.
        QStringList fields = list.toText().split(QLatin1Char(','));
        for (const QString& link : m_state.parts.browser->headLinks())
            if (!fields.contains(link, Qt::CaseInsensitive))
                fields << link;
        list = Variant(fields.join(QLatin1Char(',')));
    }
    param = list;
    return answer;
}

// With the option on, the parts keep their language and the command still answers true. Spaces
// around the stored text do not matter, nor does the case of "True".
bool SheetCommands::setLanguage(const Variant& language)
{
    QString exportOld;
    try {
        exportOld = m_state.doc->ReadUserOption(QStringLiteral("QELForms"), QStringLiteral("ExportOldForms"));
    } catch (const Error&) {
        exportOld.clear();   // without a database the option is off
    }
    // The option is a stored text ("1", "-1", "True"; anything else is off).
    const QString oldForms = exportOld.trimmed();
    if (oldForms == QLatin1String("1") || oldForms == QLatin1String("-1")
        || oldForms.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    // A hidden list is passed over; the header and rows get the language either way.
    if (m_state.lister)
        m_state.parts.list->applyLanguage(language);
    m_state.parts.head.doc->applyLanguage(language);
    m_state.parts.rows.doc->applyLanguage(language);
    return true;
}

}  // namespace qel
