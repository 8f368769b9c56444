// Command enabling: a table of document states against the commands the
// registry is left with. The data objects are empty sets of the types on an
// SQLite database (the rules do not depend on the database kind).
#include "doc_fixture.h"

namespace {

using namespace qel;
using doctest::DocDbTest;
using doctest::FakeDoc;

// An empty data object of the type.
SDObjectPtr typed(const char* type)
{
    // Init ties the object to the server of the first session, so a session must be open before
    // this is called. The filter ID=0 is meant to match no record, which leaves the object with
    // its type but no current row. That is why the first table case expects the move commands off.
    SDObjectPtr data = SDObject::create();
    data->Init(QLatin1String(type), Sessions::first()->Server(), 1);
    data->Load(QString(), QStringLiteral("ID=0"), true);
    return data;
}

// The usual window: an editable, navigable, printable list in a grid on the
// company register, with every right.
void usualWindow(QELDocObject& d)
{
    // An empty cmdControl makes EnableCommands leave the registry alone, as
    // AControlsDocumentObjectChangesNothing shows, so without this line the table would have
    // nothing to compare.
    d.cmdControl = Variant(true);
    d.isEditable = true;
    d.isNavigable = true;
    d.isPrintable = true;
    d.isGrid = true;
    d.isDeletable = true;
    // setURights takes the whole set of rights. A case that withdraws one right therefore names
    // those it keeps: Change | Add is how the delete right is taken away.
    d.setURights(ds::right::Read | ds::right::Change | ds::right::Add | ds::right::Delete);
    // The type decides several commands by itself. Cases swap it through setDataOB, and the
    // plug-in test expects to be asked about exactly this one.
    d.setDataOB(typed("GRCompany"));
}

// One command and what is expected of it. Each optional is compared only when it holds a value, so
// {"cmdDataTop", off} looks at the enabled state alone, while {"cmdViewRefCur", on, true} looks at
// the check mark as well.
struct Expect {
    const char* command;
    std::optional<bool> enabled;
    std::optional<bool> checked = std::nullopt;
};

// One row of the table. The state function runs on top of the usual window, so it sets only what
// differs from it; enabled and category go to EnableCommands unchanged.
struct Case {
    const char* name;
    std::function<void(QELDocObject&)> state;
    bool enabled;
    int32_t category;
    std::vector<Expect> expected;
};

// The fixture runs a case from start to end: clean registry, new document, usual window, the
// case's own changes, one EnableCommands call, then the comparisons.
class EnableTest : public DocDbTest {
protected:
    void check(const Case& c)
    {
        // The whole table runs inside one test, so a failure would otherwise not tell which row it
        // came from. The inner trace adds the command.
        SCOPED_TRACE(c.name);
        // The registry outlives a single case. Without clearing it, a state left by the previous
        // row could answer for a command that this row's call did not set.
        fakes.registry->states.clear();
        // A new document for each case keeps flags such as isChanged or isBlank from leaking into
        // the next row.
        FakeDoc d;
        usualWindow(*d.doc);
        // A nullptr in the table becomes an empty std::function, and calling that would throw
        // std::bad_function_call. Such rows test the usual window as it is.
        if (c.state)
            c.state(*d.doc);
        d.doc->EnableCommands(c.enabled, c.category);
        for (const Expect& e : c.expected) {
            SCOPED_TRACE(e.command);
            if (e.enabled) {
                // Both sides are optionals. A command without a recorded state yields an empty
                // one, which equals neither on nor off, so a row expecting off needs the command
                // to have been switched off explicitly.
                EXPECT_EQ(fakes.registry->enabled(QLatin1String(e.command)), e.enabled);
            }
            if (e.checked) {
                EXPECT_EQ(fakes.registry->checked(QLatin1String(e.command)), e.checked);
            }
        }
    }
};

constexpr int32_t All = doc::category::All;

// Neighbouring rows are often built as pairs that differ in one flag, so a new rule is best added
// as a row next to the state it departs from.
TEST_P(EnableTest, StatesAgainstCommands)
{
    // These are optionals and not plain bools, so that the rows can be written as short
    // initialisers and still leave the enabled part empty.
    const std::optional<bool> on = true, off = false, untouched = std::nullopt;
    const Case cases[] = {
        {"nothing unsaved, every right",
         nullptr,
         true,
         All,
         // (no rows: the position is at both ends)
         {{"cmdDataTop", off}, {"cmdDataNext", off}, {"cmdDataEdit", on}, {"cmdDataNew", on}, {"cmdDataNewByOld", on},
          {"cmdDataDelete", on}, {"cmdDataSave", off}, {"cmdDataRevert", off}, {"cmdFilePrint", on},
          {"cmdViewRefresh", on}, {"cmdEditFind", on}, {"cmdEditSelectAll", on}, {"cmdFilterBySel", on},
          {"cmdFilterRemove", off}, {"cmdViewLog", on}, {"cmdViewFormProps", on}, {"cmdDataAggregate", off},
          {"cmdViewDocCur", on, true}, {"cmdViewRefCur", on, false}, {"cmdFileMassMail", on},
          {"cmdFileImport", off}, {"cmdEditFindLocal", off}}},
        {"changed record: save and revert only",
         [](QELDocObject& d) { d.isChanged = true; },
         true,
         All,
         {{"cmdDataSave", on}, {"cmdDataRevert", on}, {"cmdFilePrint", off}, {"cmdViewRefresh", off},
          {"cmdDataDelete", off}, {"cmdDataEdit", off}, {"cmdDataNew", off}, {"cmdDataTop", off},
          {"cmdDataNext", off}, {"cmdEditFind", off}, {"cmdFilterBySel", off}, {"cmdViewDocCur", off}}},
        {"changed record on a fast-save window: no revert",
         [](QELDocObject& d) {
             // With isChanged alone both save and revert are on, as in the case before. Adding
             // isFastSave takes away revert and leaves save.
             d.isChanged = true;
             d.isFastSave = true;
         },
         true,
         All,
         {{"cmdDataSave", on}, {"cmdDataRevert", off}}},
        {"a list's find group (33) treats the record as unchanged for navigation",
         [](QELDocObject& d) { d.isChanged = true; },
         true,
         doc::category::Navigation | doc::category::ListFind,
         {{"cmdEditFind", on}, {"cmdEditSelectAll", on}, {"cmdFilterBySel", on}, {"cmdFilterRemove", off},
          {"cmdDataSave", untouched}, {"cmdFilePrint", untouched}}},
        {"a report form gets no find, edit or partner balances",
         [](QELDocObject& d) { d.setIsReport(true); },
         true,
         All,
         {{"cmdEditFind", off}, {"cmdEditFindNext", off}, {"cmdDataEdit", off}, {"cmdDocShowPBalance", off},
          {"cmdDocShowPDebt", off}, {"cmdCalculateReport", on}}},
        {"another currency: no edit, no new record, the view checked",
         [](QELDocObject& d) { d.setCurrencyMode(QStringLiteral("REF")); },
         true,
         All,
         {{"cmdDataEdit", off}, {"cmdDataNew", off}, {"cmdDataNewByOld", off}, {"cmdViewRefCur", on, true},
          {"cmdViewDocCur", on, false}, {"cmdViewBaseCur", on, false}}},
        {"the change log is never deleted",
         [](QELDocObject& d) { d.setDataOB(typed("QELLog")); },
         true,
         All,
         {{"cmdDataDelete", off}, {"cmdViewLog", off}, {"cmdDataEdit", off}}},
        {"without the delete right",
         [](QELDocObject& d) { d.setURights(ds::right::Change | ds::right::Add); },
         true,
         All,
         {{"cmdDataDelete", off}, {"cmdDataEdit", on}}},
        {"without the add right",
         [](QELDocObject& d) { d.setURights(ds::right::Change); },
         true,
         All,
         {{"cmdDataNew", off}, {"cmdDataNewFromMenu", off}, {"cmdDataNewByOld", off}}},
        {"no new-record button, no delete button",
         [](QELDocObject& d) {
             // The flag reaches cmdDataNew but not cmdDataNewFromMenu, which stays on. Withdrawing
             // the add right, two cases earlier, turns both off.
             d.noAddNewBtn = true;
             d.noDeleteBtn = true;
         },
         true,
         All,
         {{"cmdDataNew", off}, {"cmdDataNewFromMenu", on}, {"cmdDataDelete", off}}},
        {"a blank document window",
         [](QELDocObject& d) { d.isBlank = true; },
         true,
         All,
         {{"cmdDataNew", off}, {"cmdDataEdit", off}, {"cmdDataDelete", off}}},
        {"reports are not created through the new-record command",
         [](QELDocObject& d) { d.setDataOB(typed("GRReport")); },
         true,
         All,
         {{"cmdDataNew", untouched}, {"cmdModifyReport", off}, {"cmdFileImport", on}, {"cmdFileExport", on}}},
        {"a new record",
         [](QELDocObject& d) { d.isAddNew = true; },
         true,
         All,
         {{"cmdDataSave", on}, {"cmdDataTop", off}, {"cmdViewRelDocs", off}, {"cmdDataAggregate", off}}},
        {"the window is not active: the groups go off, the check marks stay",
         [](QELDocObject& d) {
             // The row filter is enabled and active here, yet the command is expected off and
             // unchecked, because the call passes enabled as false. The currency view's check mark
             // is still set by the same call.
             d.isRowFilterEnabled = true;
             d.isRowFilterActive = true;
         },
         false,
         All,
         {{"cmdDataTop", off}, {"cmdDataEdit", off}, {"cmdFilePrint", off}, {"cmdViewDocCur", untouched, true},
          {"cmdDocCurrency", off}, {"cmdRowFilterBySel", off, false}, {"cmdCalculateReport", off},
          {"cmdViewToolTips", off, false}, {"cmdFileImport", off}}},
        {"row filters: each command and the one button for both",
         [](QELDocObject& d) {
             // Only the extended filter's flags are set, so the two commands must part: the plain
             // one is off and unchecked, the extended one on and checked.
             d.isExRowFilterEnabled = true;
             d.isExRowFilterActive = true;
         },
         true,
         doc::category::RowFilters,
         {{"cmdRowFilterBySel", off, false}, {"cmdExRowFilterBySel", on, true}}},
        {"a register list may aggregate",
         [](QELDocObject& d) { d.isRegister = true; },
         true,
         All,
         {{"cmdDataAggregate", on}}},
        {"statement parameters of a statement type",
         [](QELDocObject& d) { d.setDataOB(typed("BQStatement")); },
         true,
         All,
         {{"cmdImportParameters", on}, {"cmdModifyReport", off}}},
        {"documents: related documents, booking, payments, mass mail, currency",
         [](QELDocObject& d) {
             // These three flags come on top of the document type. The next case drops
             // canViewBooking and loses the booking view while payments stay on, so payments do
             // not hang on that flag.
             d.isDocFunc = true;
             d.canChangeCurrency = true;
             d.canViewBooking = true;
             d.setDataOB(typed("SDInvoice"));
         },
         true,
         All,
         {{"cmdViewRelDocs", on}, {"cmdViewBookingInfo", on}, {"cmdViewPayments", on}, {"cmdFileMassMail", on},
          {"cmdDocCurrency", on}}},
        {"documents without a booking form: no booking view; no look-up page: no company look-up",
         [](QELDocObject& d) {
             d.isDocFunc = true;
             // The look-up command is off here because no option names a page.
             // TheCompanyLookUpFollowsItsOption covers the opposite state.
             d.setDataOB(typed("SDInvoice"));
         },
         true,
         All,
         {{"cmdViewBookingInfo", off}, {"cmdViewPayments", on}, {"cmdViewCreditDefaults", off}}},
        {"a browser visible: local find on every call",
         [](QELDocObject& d) { d.isBrowserVisible = true; },
         true,
         0,
         {{"cmdEditFindLocal", on}, {"cmdEditFindNextLocal", on}, {"cmdDataTop", untouched}}},
        {"default data and the tree view",
         [](QELDocObject& d) {
             d.isDefaultDataEnabled = true;
             d.canViewStructure = true;
             // canViewStructure is set together with ViewStructure; the case expects the tree
             // command to be both enabled and checked.
             d.ViewStructure = true;
         },
         true,
         All,
         {{"cmdSaveDefaultData", on}, {"cmdApplyDefaultData", on}, {"cmdViewTree", on, true}}},
        {"the edit toggle's category: the general group only",
         nullptr,
         true,
         doc::category::EditToggle,
         {{"cmdDataDelete", on}, {"cmdDataEdit", on}, {"cmdDataTop", untouched}, {"cmdViewDocCur", untouched},
          {"cmdFilterBySel", untouched}}},
    };
    for (const Case& c : cases)
        check(c);
}

// The document keeps working with the same FormInfo object that the test holds. Changes made to
// info after setFInfo therefore show at the next EnableCommands call.
TEST_P(EnableTest, AFilterAndOrderOfTheRunTimeChoiceMayBeRemoved)
{
    FakeDoc d;
    usualWindow(*d.doc);
    FormInfoPtr info = FormInfo::create();
    info->RTFilter = QStringLiteral("Code='A'");
    d.doc->setFInfo(info);
    d.doc->EnableCommands(true, All);
    EXPECT_EQ(fakes.registry->enabled(QStringLiteral("cmdFilterRemove")), true);
    EXPECT_EQ(fakes.registry->enabled(QStringLiteral("cmdDataOrderRemove")), false);
    EXPECT_TRUE(d.doc->isFilterRemoveable);
    // Filter and order change places: first only the filter can be removed, then only the order.
    // The second call passes ListFind alone, which is enough to refresh both commands.
    info->RTFilter.clear();
    info->RTOrder = QStringLiteral("Code");
    d.doc->EnableCommands(true, doc::category::ListFind);
    EXPECT_EQ(fakes.registry->enabled(QStringLiteral("cmdFilterRemove")), false);
    EXPECT_EQ(fakes.registry->enabled(QStringLiteral("cmdDataOrderRemove")), true);
}

// Apart from cmdControl this is the usual window, so the empty value alone accounts for the
// result. Counting calls is stricter than reading states, since it would also catch a call that
// switches something off.
TEST_P(EnableTest, AControlsDocumentObjectChangesNothing)
{
    FakeDoc d;
    usualWindow(*d.doc);
    d.doc->cmdControl = Variant();
    d.doc->EnableCommands(true, All);
    EXPECT_EQ(fakes.registry->calls, 0);
}

TEST_P(EnableTest, PlugInsAreAskedOnceAndDecideImportAndExport)
{
    int asked = 0;
    // The lambda counts into a local variable by reference, so the hook has to be taken out again
    // before the test returns; the reset further down does that.
    documentHooks().plugInCheck = [&](const QString& type, int kind) {
        ++asked;
        EXPECT_EQ(type, QStringLiteral("GRCompany"));
        // Kind -1 asks whether the type has any plug-in at all and must be answered with true as
        // well, or hasPlugIns would be false. The export kind falls through to false.
        return kind == -1 || kind == 4;   // an import plug-in only
    };
    FakeDoc d;
    usualWindow(*d.doc);
    d.doc->EnableCommands(true, All);
    EXPECT_TRUE(d.doc->hasPlugIns());
    EXPECT_EQ(fakes.registry->enabled(QStringLiteral("cmdFileImport")), true);
    EXPECT_EQ(fakes.registry->enabled(QStringLiteral("cmdFileExport")), false);
    // How many questions the first round takes is left open. The test fixes only the increase of
    // two on the second call.
    const int firstCall = asked;
    d.doc->EnableCommands(true, All);
    EXPECT_EQ(asked, firstCall + 2);   // the kinds again, the "any plug-in" question not
    // Without plug-ins a register's list offers neither.
    documentHooks().plugInCheck = nullptr;
    // A second document is needed here because the first has already had its answer to the general
    // question and does not ask it again.
    FakeDoc other;
    usualWindow(*other.doc);
    other.doc->EnableCommands(true, All);
    EXPECT_FALSE(other.doc->hasPlugIns());
    EXPECT_EQ(fakes.registry->enabled(QStringLiteral("cmdFileImport")), false);
}

// The manager is switched through two routes, by the window's own document and by a sheet's
// document attached to it, and the two treat a pending change differently in the ListFind group.
TEST_P(EnableTest, TheFunctionsMenuFollowsTheState)
{
    struct Manager : FunctionManager {
        bool locked = false, enabled = false, editEnabled = false, editing = false;
        void setLocked(bool v) override { locked = v; }
        void setEnabled(bool v) override { enabled = v; }
        void setEditEnabled(bool v) override { editEnabled = v; }
        void setIsEditing(bool v) override { editing = v; }
    };
    auto manager = std::make_shared<Manager>();
    // The hook has to be in place before InitFuncMgr, which obtains the manager through it. The
    // test keeps its own pointer to read the recorded values.
    documentHooks().newFunctionManager = [&](QELDocObject&, int) { return manager; };
    FakeDoc window, sheet;
    usualWindow(*window.doc);
    window.doc->InitFuncMgr(1);
    window.doc->EnableCommands(true, doc::category::Functions);
    EXPECT_TRUE(manager->enabled);
    EXPECT_TRUE(manager->editEnabled);
    EXPECT_FALSE(manager->editing);
    window.doc->isChanged = true;
    window.doc->EnableCommands(true, doc::category::Functions);
    EXPECT_FALSE(manager->enabled);
    EXPECT_TRUE(manager->editing);
    // A list's find group counts the record as unchanged for the own manager.
    window.doc->EnableCommands(true, doc::category::ListFind);
    EXPECT_TRUE(manager->enabled);
    EXPECT_FALSE(manager->editing);
    // A sheet's document object drives its window's manager with the change itself.
    window.doc->AddLO(sheet, &window);
    usualWindow(*sheet.doc);
    // Both documents are marked changed by now, since the window's flag was never reset. The same
    // ListFind call thus gives an enabled manager through the window and a disabled one through
    // the sheet.
    sheet.doc->isChanged = true;
    sheet.doc->EnableCommands(true, doc::category::ListFind);
    EXPECT_FALSE(manager->enabled);
    EXPECT_TRUE(manager->editing);
    // The lock state has to reach the manager even in a call that switches the group off, hence
    // the false in the next line.
    window.doc->setLockState(doc::lock::Locked, true);
    window.doc->EnableCommands(false, doc::category::Functions);
    EXPECT_TRUE(manager->locked);
    EXPECT_FALSE(manager->editEnabled);
}

TEST_P(EnableTest, NoAutoEditAndToolRights)
{
    dataProgramValues().NoAutoEdit = true;
    dataProgramValues().UserToolRights = doc::toolright::SaveForms;
    FakeDoc window, list;
    usualWindow(*list.doc);
    // The list takes the edit state from the window it is added to. The lock state below is set on
    // the window only, while the commands are enabled through the list.
    window.doc->AddLO(list, &window);
    // Not in edit: the edit button shows raised; in edit it shows pressed.
    window.doc->setLockState(doc::lock::NoAutoEdit, true);
    list.doc->EnableCommands(true, All);
    EXPECT_EQ(fakes.registry->checked(QStringLiteral("cmdDataEdit")), false);
    EXPECT_EQ(fakes.registry->enabled(QStringLiteral("cmdToolsSaveForm")), true);
    window.doc->setLockState(doc::lock::NoAutoEdit, false);
    list.doc->EnableCommands(true, All);
    EXPECT_EQ(fakes.registry->checked(QStringLiteral("cmdDataEdit")), true);
    // Report modification needs the tool right.
    list.doc->setDataOB(typed("GRReport"));
    list.doc->EnableCommands(true, All);
    EXPECT_EQ(fakes.registry->enabled(QStringLiteral("cmdModifyReport")), false);
    // The assignment replaces the earlier right instead of adding to it. So report modification
    // comes on and saving forms goes off in the same call, which also shows that the rights are
    // read anew each time.
    dataProgramValues().UserToolRights = doc::toolright::ModifyReports;
    list.doc->EnableCommands(true, All);
    EXPECT_EQ(fakes.registry->enabled(QStringLiteral("cmdModifyReport")), true);
    EXPECT_EQ(fakes.registry->enabled(QStringLiteral("cmdToolsSaveForm")), false);
}

TEST_P(EnableTest, PeopleAreNotAggregated)
{
    FakeDoc window, list;
    usualWindow(*list.doc);
    list.doc->isRegister = true;
    window.doc->AddLO(list, &window);
    // The list itself still holds companies and is a register, which would otherwise allow
    // aggregation. It is the type of the window's data that forbids it.
    window.doc->setDataOB(typed("WRPerson"));
    window.doc->setScriptOB(window.doc);
    list.doc->EnableCommands(true, All);
    EXPECT_EQ(fakes.registry->enabled(QStringLiteral("cmdDataAggregate")), false);
}

// The company look-up is offered while the database names its page (the
// option General/CompanyLookupHost), and only in the general group.
TEST_P(EnableTest, TheCompanyLookUpFollowsItsOption)
{
    FakeDoc d;
    usualWindow(*d.doc);
    d.doc->setServerID(1);
    // The result is an optional, so the test can tell a command switched off from one that was not
    // touched.
    const auto lookUp = [&] { return fakes.registry->enabled(QStringLiteral("cmdViewCreditDefaults")); };
    d.doc->EnableCommands(true, All);
    EXPECT_EQ(lookUp(), false);
    m_admin->QELConnect()->WriteOption(0, QStringLiteral("General"), QStringLiteral("CompanyLookupHost"),
                                       Variant(QStringLiteral("https://lookup.example")));
    // The first call left the command off. Without clearing, that old state would hide whether the
    // Navigation call below touches it.
    fakes.registry->states.clear();
    d.doc->EnableCommands(true, doc::category::Navigation);
    EXPECT_EQ(lookUp(), std::nullopt);
    d.doc->EnableCommands(true, All);
    EXPECT_EQ(lookUp(), true);
    // The option is still set here, so the command goes off only because enabled is false.
    d.doc->EnableCommands(false, All);
    EXPECT_EQ(lookUp(), false);
}

// The rules do not depend on the database kind.
INSTANTIATE_TEST_SUITE_P(SQLite, EnableTest, ::testing::Values(datatest::Backend::Sqlite), datatest::backendName);

}  // namespace
