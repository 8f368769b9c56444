// Case tables of the data windows over fake sheets: the sub-commands per
// window kind, the activation gate, the close decisions, the layout
// section, fonts and keys.
#include "windows_fixture.h"

#include "client/document/docobject.h"
#include "client/document/formcache.h"
#include "client/grid/grid_fixture.h"
#include "client/windows/commands/dispatch.h"
#include "client/windows/formwindows.h"
#include "client/windows/listwindow.h"
#include "client/windows/multisheetwindow.h"
#include "client/windows/sheetwindow.h"
#include "components/layout/layout.h"
#include "shared/bug_fixture.h"
#include "shared/keys.h"
#include "shared/uistrings.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QTabBar>

#include <map>

namespace {

using namespace qel;
using namespace wintest;
using window::Kind;
using window::SubCommand;


// Opens real data windows in an MDI area and drives them through Execute, close and handleKey,
// then reads the outcome from the window's state, its docOB flags and the calls its FakeSheet
// recorded. The HookScope stands in for the main window: it collects the commands that got through
// and the questions asked, and supplies the answer to them. Hooks are in place before a window
// opens and go after the last one has closed. Effects that pass through the event loop, such as
// activation and deletion, are visible only after settleAll. The plain tests between the fixture's
// own check static tables and functions.
class WindowCases : public qeltest::BugFixture {
protected:
    // The base fixture is set up first and taken down last. The area is shown because Qt counts a
    // child as visible only when its ancestors are, and CanUnload is tested on shown and hidden
    // windows.
    void SetUp() override
    {
        BugFixture::SetUp();
        gridtest::initTextsAndDates();
        m_hooks = std::make_unique<HookScope>();
        m_area.resize(900, 600);
        m_area.show();
    }
    void TearDown() override
    {
        // Closing may still ask a question through the hooks, so the windows are closed and the
        // pending events run before m_hooks goes.
        m_area.closeAllSubWindows();
        settleAll();
        m_hooks.reset();
        BugFixture::TearDown();
    }

    // A window of the kind in the MDI area, initialised like a new form's.
    template <class W>
    W* open(int32_t how = 0)
    {
        auto* w = new W;
        QMdiSubWindow* sub = m_area.addSubWindow(w);
        // A closed window is deleted together with its sub-window, which lets the tests tell a
        // close from a refusal by whether a QPointer to the sub-window has become null.
        sub->setAttribute(Qt::WA_DeleteOnClose);
        // Zero stands for no form kind: Initialize then gets an empty Variant, not the number 0. A
        // named variable is passed because Execute can write its answer into the parameter, as
        // getFieldsList does.
        Variant kind = how ? Variant::fromLong(how) : Variant();
        w->Execute(QStringLiteral("Initialize"), kind);
        sub->show();
        return w;
    }
    // Gives null when the current sheet is missing or is no FakeSheet. The tests use the result
    // unchecked, so call it only for a window known to have a fake sheet.
    static FakeSheet* fakeOf(DataWindow* w) { return qobject_cast<FakeSheet*>(w->sheet()); }

    QMdiArea m_area;
    // Held by pointer so that the hooks can end in TearDown, ahead of the base fixture's own
    // TearDown, and not with the fixture object.
    std::unique_ptr<HookScope> m_hooks;
};

// ---------------------------------------------------------------- command lists

TEST(WindowCommandLists, EachWindowRegistersItsListFromTheTable)
{
    const std::pair<Kind, int> sizes[] = {{Kind::List, 54}, {Kind::Sheet, 67}, {Kind::MultiSheet, 65}};
    for (const auto& [kind, size] : sizes) {
        const QStringList& names = window::registeredCommands(kind);
        EXPECT_EQ(names.size(), size);
        // first() needs a list that is not empty, so the test stops here otherwise.
        ASSERT_FALSE(names.isEmpty());
        EXPECT_EQ(names.first(), QStringLiteral("cmdViewAuto"));
        // removeDuplicates changes the list it is called on and returns how many entries it
        // dropped, so it works on a copy and must return 0.
        QStringList unique = names;
        EXPECT_EQ(unique.removeDuplicates(), 0);
        EXPECT_TRUE(window::enabledAtCreation(kind).contains(QStringLiteral("cmdEditFind")));
    }
    EXPECT_TRUE(window::registeredCommands(Kind::List).contains(QStringLiteral("cmdFindRowByID")));
    EXPECT_FALSE(window::registeredCommands(Kind::Sheet).contains(QStringLiteral("cmdFindRowByID")));
    EXPECT_TRUE(window::enabledAtCreation(Kind::MultiSheet).contains(QStringLiteral("cmdEditFindLocal")));
}

// Every row of the registry of window kinds is served here: a factory that
// makes a window of the class, the row's command set in the window command
// table, a layout section and the record commands of the dispatch table.
TEST(WindowKinds, EveryKindHasItsClassCommandsAndHandlers)
{
    ASSERT_FALSE(windowKinds().empty());
    // The loop runs over the registry itself, so a newly added row is tested without a change
    // here. It also means a row needs its factory, commands and handlers before this passes.
    for (const WindowKindInfo& kind : windowKinds()) {
        SCOPED_TRACE(kind.className);
        // The window never enters an MDI area that would own it, so the unique_ptr deletes it at
        // the end of the round.
        std::unique_ptr<DataWindow> w(DataWindowFactory::newWindow(kind.windowClass));
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->kind(), kind.windowClass);
        // Comparing addresses asks for the registry's own row; a copy with equal contents would
        // fail.
        EXPECT_EQ(&w->kindInfo(), &kind);
        EXPECT_EQ(w->className(), QString::fromLatin1(kind.className));
        // The registry keeps sizes in twips, and the hint is in pixels.
        EXPECT_EQ(w->sizeHint(), QSize(kind.widthTwips / window::kTwipsPerPixel, kind.heightTwips / window::kTwipsPerPixel));
        EXPECT_FALSE(window::registeredCommands(kind.windowClass).isEmpty());
        EXPECT_EQ(window::layoutWindowOf(kind.windowClass), kind.layoutWindow);
        // The record commands have to be present on both sides: a handler alone would leave the
        // name unregistered, and a registered name alone would do nothing.
        for (const char* name : {"cmdDataSave", "cmdDataDelete", "cmdDataNew", "cmdViewRefresh"}) {
            EXPECT_TRUE(wincmd::commandOf(kind.windowClass, QLatin1String(name)).has_value()) << name;
            EXPECT_TRUE(window::registeredCommands(kind.windowClass).contains(QLatin1String(name))) << name;
        }
    }
    // None has no window, and the factory says so with a null pointer, which callers have to
    // expect.
    EXPECT_EQ(DataWindowFactory::newWindow(WindowClass::None), nullptr);
}

// ---------------------------------------------------------------- sub-commands

// A window's default filter follows its title with the word in the user's language.
TEST(WindowTitles, TheFilterIsNamedInTheLanguage)
{
    UIStrings::InitUIStrings();
    // The language is shared by the whole program, so the one found here is put back after the
    // loop; otherwise later tests would see Finnish texts.
    const int before = UIStrings::UILanguage();
    const struct {
        int language;
        const char* title;
    } cases[] = {{lang::English, "Sales invoices (Filter: TotalAmount < 0)"},
                 {lang::Latvian, "Sales invoices (Filtrs: TotalAmount < 0)"},
                 {lang::Finnish, "Sales invoices (Suodatin: TotalAmount < 0)"}};
    for (const auto& c : cases) {
        UIStrings::setUILanguage(c.language);
        EXPECT_EQ(DataWindow::withFilter(QStringLiteral("Sales invoices"), QStringLiteral("TotalAmount < 0")),
                  QString::fromUtf8(c.title));
    }
    UIStrings::setUILanguage(before);
}

TEST(WindowSubCommands, WhichWindowHandlesWhichName)
{
    struct Row {
        const char* name;
        bool list, sheet, multi;
    };
    // Matching ignores case but not spaces, as "initialize" and "Initialize " show. cmdDataSave is
    // a false for the three kinds because it is no sub-command: it is a window command and takes
    // the way through the activation gate.
    const Row rows[] = {
        {"SetFocusToHeader", false, true, true},  {"SetFocusToActiveCtrl", false, true, true},
        {"Initialize", true, true, true},         {"initialize", true, true, true},
        {"Initialize ", false, false, false},     {"listSelectRecords", true, false, false},
        {"setReportUser", false, true, true},     {"GenLayoutScript", true, true, true},
        {"ShowAsDocument", true, false, false},   {"funcQueryIDs", true, true, true},
        {"funcQueryFilter", true, false, false},  {"getFieldsList", true, true, false},
        {"setScriptParent", true, true, true},    {"setUserFieldsSource", true, true, true},
        {"setCurrencyMode", false, true, false},  {"setLanguage", true, true, true},
        {"cmdRefreshLayout", true, true, false},  {"cmdDataSave", false, false, false},
    };
    for (const Row& r : rows) {
        const QString name = QLatin1String(r.name);
        EXPECT_EQ(window::subCommandOf(Kind::List, name).has_value(), r.list) << r.name;
        EXPECT_EQ(window::subCommandOf(Kind::Sheet, name).has_value(), r.sheet) << r.name;
        EXPECT_EQ(window::subCommandOf(Kind::MultiSheet, name).has_value(), r.multi) << r.name;
    }
}

TEST_F(WindowCases, InitializeGivesEachKindItsFlags)
{
    auto* list = open<ListWindow>();
    // The two sheet windows differ only in the form kind given to Initialize, so the differences
    // in editing and InfoMode below come from that value.
    auto* edit = open<SheetWindow>(doc::formkind::Document);
    auto* info = open<SheetWindow>(doc::formkind::Information);
    auto* multi = open<MultiSheetWindow>();
    EXPECT_TRUE(list->docOB->isDeletable);
    EXPECT_TRUE(list->docOB->noAddNewByOld);
    EXPECT_FALSE(list->docOB->isDefaultDataEnabled);
    // MainOB is a weak pointer to the interface, so the grid is cast to IQELDoc before the
    // comparison: with several base classes, the address of a base part can differ from that of
    // the object.
    EXPECT_EQ(list->docOB->MainOB.lock().get(), static_cast<IQELDoc*>(list->grid()));
    EXPECT_TRUE(edit->docOB->isEditable);
    EXPECT_TRUE(edit->docOB->isDefaultDataEnabled);
    EXPECT_FALSE(info->docOB->isEditable);
    EXPECT_TRUE(info->docOB->InfoMode());
    EXPECT_EQ(edit->docOB->MainOB.lock().get(), static_cast<IQELDoc*>(edit->sheet()));
    EXPECT_TRUE(fakeOf(edit)->calls.contains(QStringLiteral("Initialize")));
    // No sheet is current yet in a fresh multi-sheet window, so there is nothing MainOB could
    // point to.
    EXPECT_TRUE(multi->docOB->MainOB.expired());
    EXPECT_TRUE(multi->docOB->isDefaultDataEnabled);
    for (DataWindow* w : {static_cast<DataWindow*>(list), static_cast<DataWindow*>(edit)}) {
        EXPECT_FALSE(w->state().activated);
        EXPECT_FALSE(w->state().unloading);
        // -1 marks a search that has not been set up yet; it goes with the empty search text
        // below.
        EXPECT_EQ(w->state().findDirection, -1);
        EXPECT_EQ(w->state().findMatch, -1);
        EXPECT_TRUE(w->state().findText.isEmpty());
        EXPECT_EQ(w->GetLayoutType(), doc::WholeLayout);
        EXPECT_EQ(w->GetUID(), w->docOB->UID);
    }
}

TEST_F(WindowCases, SubCommandEdgesPerKind)
{
    auto* list = open<ListWindow>();
    auto* sheet = open<SheetWindow>();
    auto* multi = open<MultiSheetWindow>();
    // The braces matter: with round brackets this line would declare a function instead of a
    // variable.
    Variant empty{QString()};
    // A handled name can still answer false: the list knows listSelectRecords but gets an empty
    // text here.
    EXPECT_FALSE(list->Execute(QStringLiteral("listSelectRecords"), empty));
    // The marker shows that a refused sub-command leaves its parameter alone, so a caller's value
    // survives a false answer.
    Variant marker{QStringLiteral("kept")};
    EXPECT_FALSE(multi->Execute(QStringLiteral("funcQueryIDs"), marker));   // no sheet 1 current
    EXPECT_EQ(marker.toText(), QStringLiteral("kept"));
    EXPECT_FALSE(multi->Execute(QStringLiteral("getFieldsList"), marker));
    EXPECT_FALSE(multi->Execute(QStringLiteral("cmdRefreshLayout"), marker));
    // setScriptParent: Nothing keeps isLinkForm; an object makes a document window a link window.
    Variant nothing = Variant::nothing();
    EXPECT_TRUE(sheet->Execute(QStringLiteral("setScriptParent"), nothing));
    EXPECT_FALSE(sheet->state().isLinkForm);
    Variant parent{ObjectPtr(QELDocObject::create())};
    // The upper-case spelling also checks that Execute finds sub-commands without regard to case.
    EXPECT_TRUE(sheet->Execute(QStringLiteral("SETSCRIPTPARENT"), parent));
    EXPECT_TRUE(sheet->state().isLinkForm);
    // The list accepts the call and answers true, but a script parent does not make it a link
    // window.
    EXPECT_TRUE(list->Execute(QStringLiteral("setScriptParent"), parent));
    EXPECT_FALSE(list->state().isLinkForm);
    // setReportUser makes a report form.
    Variant user = Variant::fromLong(7);
    // The user id does more than fill reportUserId: it also turns the document into a report and
    // takes its navigation away.
    EXPECT_TRUE(sheet->Execute(QStringLiteral("setReportUser"), user));
    EXPECT_EQ(sheet->state().reportUserId, 7);
    EXPECT_TRUE(sheet->docOB->isReport());
    EXPECT_FALSE(sheet->docOB->isNavigable);
    // Forwarded names reach the sheet with their parameter; SetFocusToHeader without one.
    fakeOf(sheet)->calls.clear();
    Variant fields{QString()};
    // Keys of answers are written in lower case, while calls keeps the spelling the window sent.
    // Mixing the two up makes a lookup miss without any error.
    fakeOf(sheet)->answers.insert(QStringLiteral("getfieldslist"), Variant(QStringLiteral("ID,Code")));
    EXPECT_TRUE(sheet->Execute(QStringLiteral("getFieldsList"), fields));
    EXPECT_EQ(fields.toText(), QStringLiteral("ID,Code"));
    Variant any{QStringLiteral("x")};
    EXPECT_TRUE(sheet->Execute(QStringLiteral("SetFocusToHeader"), any));
    EXPECT_EQ(fakeOf(sheet)->calls, (QStringList{QStringLiteral("getFieldsList"), QStringLiteral("SetFocusToHeader")}));
    // setLanguage does nothing while the language-layout flag is off (it is
    // on unless the main window turns it off).
    EXPECT_TRUE(window::WindowHooks().languageLayout);
    window::hooks().languageLayout = false;
    Variant language = Variant::fromLong(3);
    // The answer is true even with the flag off, so only the sheet's recorded calls show that
    // nothing was forwarded.
    EXPECT_TRUE(sheet->Execute(QStringLiteral("setLanguage"), language));
    EXPECT_FALSE(fakeOf(sheet)->calls.contains(QStringLiteral("setLanguage")));
    window::hooks().languageLayout = true;
    EXPECT_TRUE(sheet->Execute(QStringLiteral("setLanguage"), language));
    EXPECT_TRUE(fakeOf(sheet)->calls.contains(QStringLiteral("setLanguage")));
}

// ---------------------------------------------------------------- layout section

TEST_F(WindowCases, GenLayoutScriptKeepsTheTextsOwnLineEndings)
{
    auto* list = open<ListWindow>();
    auto ds = layout::DSInfo::make();
    // The id has to turn up again in the generated text as ".LOID = 12", which proves the section
    // is made from this layout.
    ds->setLoid(12);
    list->docOB->setLayoutOB(ds);
    for (const QString& eol : {QStringLiteral("\r\n"), QStringLiteral("\n"), QStringLiteral("\r")}) {
        // The script's own two lines must stay in front untouched, and the generated section has
        // to follow the line ending they use.
        const QString before = QStringLiteral("' list") + eol + QStringLiteral("Dim x") + eol;
        Variant text{before};
        ASSERT_TRUE(list->Execute(QStringLiteral("GenLayoutScript"), text)) << eol.size();
        const QString once = text.toText();
        EXPECT_TRUE(once.startsWith(before));
        EXPECT_TRUE(once.contains(QStringLiteral("Public Function Browser_Layout() As Boolean")));
        EXPECT_TRUE(once.contains(QStringLiteral(".LOID = 12")));
        // A text with bare line feeds must not gain a carriage return from the generated lines,
        // which would leave it with mixed endings.
        if (eol == QLatin1String("\n")) {
            EXPECT_FALSE(once.contains(QLatin1Char('\r')));
        }
        // Made again, the section is replaced, not added.
        Variant again{once};
        ASSERT_TRUE(list->Execute(QStringLiteral("GenLayoutScript"), again));
        // Equality with the first result covers both a doubled section and blank lines that would
        // pile up with each generation.
        EXPECT_EQ(again.toText(), once);
    }
}

// ---------------------------------------------------------------- activation gate

TEST_F(WindowCases, ActivationGate)
{
    // The first four fields set the scene; the last three say whether the command gets through and
    // which refresh is remembered for later.
    struct Row {
        Kind kind;
        bool activated;
        bool activeForm;
        const char* command;
        bool passes;
        bool pendingRefresh, pendingRefreshAll;
    };
    // cmdDataSave needs the window both activated and the active form. ShowGRCompanyInfo in a
    // Sheet needs only the active form. Script refreshes pass at once in a List or MultiSheet, but
    // an inactive Sheet holds them back: cmdRefreshFromScript sets pendingRefresh,
    // cmdRefreshAllFromScript sets pendingRefreshAll, and neither passes.
    const Row rows[] = {
        {Kind::List, true, true, "cmdDataSave", true, false, false},
        {Kind::List, true, false, "cmdDataSave", false, false, false},
        {Kind::List, false, true, "cmdDataSave", false, false, false},
        {Kind::List, false, false, "cmdRefreshFromScript", true, false, false},
        {Kind::List, true, false, "CMDREFRESHALLFROMSCRIPT", true, false, false},
        {Kind::Sheet, true, true, "cmdDataSave", true, false, false},
        {Kind::Sheet, false, false, "cmdRefreshFromScript", false, true, false},
        {Kind::Sheet, false, false, "cmdRefreshAllFromScript", false, false, true},
        {Kind::Sheet, false, true, "ShowGRCompanyInfo", true, false, false},
        {Kind::Sheet, false, false, "ShowGRCompanyInfo", false, false, false},
        {Kind::MultiSheet, false, false, "cmdRefreshFromScript", true, false, false},
        {Kind::MultiSheet, false, true, "cmdDataSave", false, false, false},
    };
    for (const Row& r : rows) {
        DataWindow* w = r.kind == Kind::List    ? static_cast<DataWindow*>(open<ListWindow>())
                        : r.kind == Kind::Sheet ? static_cast<DataWindow*>(open<SheetWindow>())
                                                : static_cast<DataWindow*>(open<MultiSheetWindow>());
        window::hooks().activeForm = [&]() -> QWidget* { return r.activeForm ? w : nullptr; };
        // The flag is set by hand after opening, so a row can pair it freely with activeForm,
        // including combinations that ordinary activation would hardly give.
        w->state().activated = r.activated;
        // Cleared after the window is open, so that only the command under test can be counted as
        // passed.
        m_hooks->passed.clear();
        Args params{Variant::missing(), Variant::missing(), Variant::missing()};
        w->Execute(QString::fromLatin1(r.command), params);
        EXPECT_EQ(!m_hooks->passed.isEmpty(), r.passes) << r.command << " kind " << int(r.kind);
        EXPECT_EQ(w->state().pendingRefresh, r.pendingRefresh) << r.command;
        EXPECT_EQ(w->state().pendingRefreshAll, r.pendingRefreshAll) << r.command;
        // An unloading window takes nothing.
        w->state().unloading = true;
        m_hooks->passed.clear();
        w->Execute(QString::fromLatin1(r.command), params);
        EXPECT_TRUE(m_hooks->passed.isEmpty());
        w->state().unloading = false;
    }
}

TEST_F(WindowCases, ActivationPostsItsMessagesAndSetsTheFlag)
{
    auto* sheet = open<SheetWindow>();
    m_area.setActiveSubWindow(sheet->subWindow());
    // Activation works through posted messages, so neither the sheet's calls nor the flags can be
    // judged before the events have run.
    settleAll();
    FakeSheet* fake = fakeOf(sheet);
    EXPECT_TRUE(fake->calls.contains(QStringLiteral("PostMsg 1")));
    EXPECT_TRUE(fake->calls.contains(QStringLiteral("PostMsg 2")));
    EXPECT_TRUE(sheet->state().activated);
    EXPECT_TRUE(sheet->state().activatedOnce);
    // Another window takes the activation: the flag goes.
    auto* other = open<SheetWindow>();
    m_area.setActiveSubWindow(other->subWindow());
    settleAll();
    EXPECT_FALSE(sheet->state().activated);
    // The first activation left "PostMsg 1" in the list, so without clearing it the check for its
    // absence below would fail.
    fake->calls.clear();
    m_area.setActiveSubWindow(sheet->subWindow());
    settleAll();
    EXPECT_FALSE(fake->calls.contains(QStringLiteral("PostMsg 1")));   // once per window
    EXPECT_TRUE(fake->calls.contains(QStringLiteral("PostMsg 2")));
}

TEST_F(WindowCases, PendingScriptRefreshIsPostedAtTheNextActivation)
{
    auto* sheet = open<SheetWindow>();
    Args none{Variant::missing(), Variant::missing(), Variant::missing()};
    // The window is open but not yet activated, because open() does not run the pending events.
    // Both refreshes are therefore held back, each under its own flag, and the second does not
    // replace the first.
    sheet->Execute(QStringLiteral("cmdRefreshFromScript"), none);
    sheet->Execute(QStringLiteral("cmdRefreshAllFromScript"), none);
    EXPECT_TRUE(sheet->state().pendingRefresh && sheet->state().pendingRefreshAll);
    m_area.setActiveSubWindow(sheet->subWindow());
    settleAll();
    // Activation has to take both flags down, or the same refresh would be due again at the next
    // activation.
    EXPECT_FALSE(sheet->state().pendingRefresh);
    EXPECT_FALSE(sheet->state().pendingRefreshAll);
}

// ---------------------------------------------------------------- closing

TEST_F(WindowCases, CloseDecisions)
{
    struct Row {
        const char* what;
        bool changed, addNew;
        // The rows use 2 for Cancel, 6 for Yes and 7 for No.
        int answer;          // to "Save changes?"
        bool saveWorks;
        bool closes;
        int questions;
        bool cancelled;      // the pending edit was discarded
    };
    // An unchanged window closes without a question, so its answer is never used. Yes closes the
    // window only if the save works: with saveWorks false it stays open and the edit is not lost.
    const Row rows[] = {
        {"unchanged", false, false, 6, true, true, 0, false},
        {"changed, Cancel", true, false, 2, true, false, 1, false},
        {"changed, No", true, false, 7, true, true, 1, true},
        {"changed, Yes", true, false, 6, true, true, 1, false},
        {"changed, Yes, save fails", true, false, 6, false, false, 1, false},
    };
    for (const Row& r : rows) {
        auto* w = open<SheetWindow>();
        // QPointer turns null by itself when the sub-window is deleted, so it can be asked after
        // the close without touching a dead object.
        QPointer<QMdiSubWindow> sub = w->subWindow();
        FakeSheet* fake = fakeOf(w);
        fake->saveWorks = r.saveWorks;
        w->docOB->isChanged = r.changed;
        w->docOB->isAddNew = r.addNew;
        m_hooks->answer = r.answer;
        m_hooks->prompts.clear();
        sub->close();
        settleAll();
        EXPECT_EQ(sub.isNull(), r.closes) << r.what;
        EXPECT_EQ(m_hooks->prompts.size(), r.questions) << r.what;
        if (!sub.isNull()) {
            EXPECT_EQ(fake->calls.contains(QStringLiteral("CancelUpdate")), r.cancelled) << r.what;
            // A window that refused is made unchanged, so that the second close needs no question
            // and nothing is left over for the next row.
            w->docOB->isChanged = false;
            sub->close();
            settleAll();
        }
    }
}

TEST_F(WindowCases, CloseRefusalsAndShutDown)
{
    auto* w = open<SheetWindow>();
    QPointer<QMdiSubWindow> sub = w->subWindow();
    // A running script keeps the window.
    w->docOB->isChanged = true;
    // The document has changes at this point, yet no question may appear: the running script
    // refuses the close before the user is asked.
    w->docOB->inScript = 1;
    sub->close();
    EXPECT_FALSE(sub.isNull());
    EXPECT_TRUE(m_hooks->prompts.isEmpty());
    w->docOB->inScript = 0;
    // The user's close during a long operation's event loop is refused; the program's is not refused by that.
    QELBug::state().DoEventsDepth = 1;
    // With no changes left, the question about saving plays no part in the refusal that follows.
    w->docOB->isChanged = false;
    sub->close();
    EXPECT_FALSE(sub.isNull());
    // While the main window makes a link form nothing closes.
    QELBug::state().DoEventsDepth = 0;
    window::hooks().creatingLinkForm = [] { return true; };
    sub->close();
    EXPECT_FALSE(sub.isNull());
    window::hooks().creatingLinkForm = nullptr;
    // Shutting down: pending edits go without a question.
    w->docOB->isChanged = true;
    QELBug::state().ShuttingDown = true;
    FakeSheet* fake = fakeOf(w);
    sub->close();
    settleAll();
    EXPECT_TRUE(sub.isNull());
    EXPECT_TRUE(m_hooks->prompts.isEmpty());
    ASSERT_FALSE(FakeSheet::made().isEmpty());
    Q_UNUSED(fake);
    // The state is shared beyond this window, so the flag is taken back before TearDown closes
    // what is left.
    QELBug::state().ShuttingDown = false;
}

TEST_F(WindowCases, ClosingActsOnItsOwnWindow)
{
    auto* first = open<ListWindow>();
    auto* second = open<ListWindow>();
    // The first window is made active and the second is closed, so code that acts on the active
    // window instead of the closing one hits the wrong target and fails below.
    m_area.setActiveSubWindow(first->subWindow());
    second->state().isCachedList = true;   // the discarding branch removes the list's filter
    DataWindow* acted = nullptr;
    // Notes which window the filter removal was run on; other commands are ignored.
    window::hooks().commandPassed = [&](DataWindow& w, const QString& command) {
        if (command == QLatin1String("cmdFilterRemove"))
            acted = &w;
    };
    // The layout question saves the closing window's form, not the active one's.
    int32_t savedForm = 0;
    DataWindow* savedBy = nullptr;
    // Returning true reports the layout as saved. The form id is kept because it must be the
    // closing window's 42.
    window::hooks().saveLayout = [&](DataWindow& w, int32_t formId, const QString&) {
        savedBy = &w;
        savedForm = formId;
        return true;
    };
    second->docOB->LOID = 42;
    second->docOB->setLayoutOB(layout::DSInfo::make());
    // The layout question depends on this flag, and a layout object is set as well so that there
    // is something to save.
    second->docOB->isLayoutChanged = true;
    // 6 is Yes, so the close goes on by way of saveLayout.
    m_hooks->answer = 6;
    second->closeByCode();
    settleAll();
    EXPECT_EQ(acted, static_cast<DataWindow*>(second));
    EXPECT_EQ(savedBy, static_cast<DataWindow*>(second));
    EXPECT_EQ(savedForm, 42);
    ASSERT_EQ(m_hooks->prompts.size(), 1);
    // One sub-window left means that the second went and the active first one stayed.
    EXPECT_EQ(m_area.subWindowList().size(), 1);
}

TEST_F(WindowCases, HiddenLinkWindowsMayBeFreed)
{
    auto* w = open<SheetWindow>();
    EXPECT_FALSE(w->CanUnload());   // shown
    // Being hidden is one condition and having no pending change is the other; the lines below
    // test them one after the other.
    w->subWindow()->hide();
    EXPECT_TRUE(w->CanUnload());
    w->docOB->isChanged = true;
    EXPECT_FALSE(w->CanUnload());   // a pending change stays
    // Taken back so that the close in TearDown has no change to ask about.
    w->docOB->isChanged = false;
}

TEST_F(WindowCases, ShowAnswersFalseWhenAStepFailed)
{
    auto* w = open<SheetWindow>();
    ShowRequest request;
    request.cmdSuffix = QStringLiteral("_7");
    request.locked = true;
    // Show copies the request into the window: the suffix goes to its state, locked becomes a
    // LockedForm lock on the document, and the window counts as a link form from then on.
    EXPECT_TRUE(w->Show(request));
    EXPECT_TRUE(w->state().isLinkForm);
    EXPECT_EQ(w->state().cmdSuffix, QStringLiteral("_7"));
    EXPECT_TRUE(w->docOB->LockState(doc::lock::LockedForm));
    // Only the "*Doc_Show" script raises an error; other scripts answer true, so a false from Show
    // can be traced to this one step.
    documentHooks().evaluateScript = [](QELDocObject&, const ScriptCall& call) -> Variant {
        if (call.name == QLatin1String("*Doc_Show"))
            qel::raise(err::InvalidProcedureCall, QStringLiteral("test"), QStringLiteral("show handler failed"));
        return Variant(true);
    };
    answers = {5};   // the error dialog (if any) goes on
    // The lock set by the first Show has to go, which gives a visible effect that must happen
    // although the script fails.
    request.locked = false;
    EXPECT_FALSE(w->Show(request));
    EXPECT_FALSE(w->docOB->LockState(doc::lock::LockedForm));   // the other steps still ran
    // The hook is shared by later tests and would make their show scripts fail too.
    documentHooks().evaluateScript = nullptr;
}

TEST_F(WindowCases, LinkChainSharesTheCacheClearingFlag)
{
    auto* root = open<ListWindow>();
    auto* link = open<SheetWindow>();
    EXPECT_EQ(root->formsRoot(), root);
    // Owning goes through the root's linkFormCache, and formsRoot follows that link back to the
    // list.
    link->setOwner(root->linkFormCache);
    EXPECT_EQ(link->formsRoot(), root);
    root->setNeedCacheClearingFlag(true);
    EXPECT_TRUE(link->needCacheClearingFlag());
    // A write on a linked window has no effect while reading goes to the root, so the flag must be
    // cleared on the root itself.
    link->setNeedCacheClearingFlag(false);   // only the root holds it
    EXPECT_TRUE(root->needCacheClearingFlag());
    // Without an owner a window is its own root again.
    link->setOwner(nullptr);
    EXPECT_EQ(link->formsRoot(), link);
    link->setNeedUnload(true);
    EXPECT_TRUE(link->needUnload());
}

// ---------------------------------------------------------------- placing, fonts, keys, flags

TEST(WindowFonts, StepsAreHalfPointsAndBounded)
{
    // From 9 the next sizes are 8.5 and 9.5. At the bounds, 30 upwards and 5 downwards, there is
    // no next size; 4.2 already lies below the lower bound and gives none either.
    EXPECT_EQ(DataWindow::nextFontSize(9, false), std::optional<double>(8.5));
    EXPECT_EQ(DataWindow::nextFontSize(9, true), std::optional<double>(9.5));
    EXPECT_EQ(DataWindow::nextFontSize(30, true), std::nullopt);
    EXPECT_EQ(DataWindow::nextFontSize(5, false), std::nullopt);
    EXPECT_EQ(DataWindow::nextFontSize(4.2, false), std::nullopt);
    // Checks the rule and not exact sizes: a step up must grow the font by no more than
    // kMaxFontStep. 29.5 is just under the upper bound and still has to give a size.
    for (double start : {6.0, 12.0, 29.5}) {
        const std::optional<double> next = DataWindow::nextFontSize(start, true);
        ASSERT_TRUE(next);
        EXPECT_LE(*next, start + window::kMaxFontStep);
        EXPECT_GT(*next, start);
    }
}

TEST(ListWindowKeys, CtrlKeysOfTheGrid)
{
    using keys::vk::letter;
    const int ctrl = keys::shift::Ctrl;
    struct Row {
        int key, shift;
        bool pending;
        // Three outcomes share this type: no value leaves the key to others, an empty string takes
        // it without running anything, and a name is the command to run.
        std::optional<QString> command;
    };
    // The moving keys give their command with or without a pending edit, while Ctrl+S saves only
    // with one. Shift added to Ctrl+PageDown leaves the key alone, and so does a letter that is
    // not listed, such as X.
    const Row rows[] = {
        {keys::vk::PageDown, ctrl, false, QStringLiteral("cmdDataNext")},
        {keys::vk::PageUp, ctrl, false, QStringLiteral("cmdDataPrev")},
        {keys::vk::Home, ctrl, true, QStringLiteral("cmdDataTop")},
        {keys::vk::End, ctrl, false, QStringLiteral("cmdDataBottom")},
        {keys::vk::PageDown, ctrl | keys::shift::Shift, false, std::nullopt},
        {letter('S'), ctrl, false, QString()},   // swallowed without a command
        {letter('S'), ctrl, true, QStringLiteral("cmdDataSave")},
        {letter('R'), ctrl, true, QStringLiteral("cmdDataRevert")},
        {letter('P'), ctrl, true, QStringLiteral("cmdFilePrint")},
        {letter('E'), ctrl, false, QString()},
        {letter('X'), ctrl, true, std::nullopt},
    };
    for (const Row& r : rows)
        EXPECT_EQ(ListWindow::ctrlKeyCommand(r.key, r.shift, r.pending), r.command) << r.key << "/" << r.shift;
}

TEST(SheetWindowRowFilters, StatusTextGivesTheFlags)
{
    struct Row {
        const char* status;
        bool active, enabled, exActive, exEnabled;
    };
    // A sets active and enabled, X sets the two ex flags. E alone enables both kinds, but next to
    // A it leaves the ex side off, so "AE" gives true, true, false, false. Lower case counts the
    // same, as "ax" shows.
    const Row rows[] = {
        {"", false, false, false, false},
        {"E", false, true, false, true},
        {"AE", true, true, false, false},
        {"X", false, false, true, true},
        {"ax", true, true, true, true},
    };
    for (const Row& r : rows) {
        const auto f = SheetWindow::rowFilterFlags(QLatin1String(r.status));
        EXPECT_EQ(f.active, r.active) << r.status;
        EXPECT_EQ(f.enabled, r.enabled) << r.status;
        EXPECT_EQ(f.exActive, r.exActive) << r.status;
        EXPECT_EQ(f.exEnabled, r.exEnabled) << r.status;
    }
}

// A tab whose sheet could not be made is not shown: the strip goes back to
// the sheet on view, and the sheet is made when the tab is chosen again.
TEST_F(WindowCases, ATabWhoseSheetFailedIsMadeAgainWhenChosenAgain)
{
    // Counts the loader's calls per sheet. It has to outlive the loader, which refers to it, so
    // the loader is removed at the end of the test.
    std::map<int, int> attempts;
    MultiSheetWindow::setSheetLoader([&](MultiSheetWindow& w, int index) {
        // Sheets are numbered from 1 and tabs from 0, so sheet 2 belongs to tab 1. Its first
        // attempt fails and the second works; the other sheets are made at once.
        if (++attempts[index] == 1 && index == 2)
            return false;
        w.setSheetAt(index, new FakeSheet(&w));
        return true;
    });
    auto* multi = open<MultiSheetWindow>();
    multi->tabs()->addTab(QStringLiteral("Head"));   // the first tab is chosen at once
    multi->tabs()->addTab(QStringLiteral("Rows"));
    ASSERT_EQ(multi->curSheet, 1);

    multi->tabs()->setCurrentIndex(1);   // the user chooses the second tab; its sheet fails
    EXPECT_EQ(multi->curSheet, 1);
    // The strip must really go back to tab 0: QTabBar reports a change only when the index
    // differs, so otherwise choosing tab 1 again would go unnoticed.
    EXPECT_EQ(multi->tabs()->currentIndex(), 0);
    EXPECT_FALSE(multi->sheetAt(2));

    multi->tabs()->setCurrentIndex(1);   // chosen again: made now
    EXPECT_EQ(attempts[2], 2);
    EXPECT_EQ(multi->curSheet, 2);
    EXPECT_EQ(multi->tabs()->currentIndex(), 1);
    EXPECT_TRUE(multi->sheetAt(2));
    // After the switch sheet() has to return the new current sheet, the one stored under number 2.
    EXPECT_EQ(multi->sheet(), multi->sheetAt(2));
    MultiSheetWindow::setSheetLoader(nullptr);
}

TEST_F(WindowCases, EscapeClosesALinkWindowAndCtrlF4AnyWindow)
{
    auto* list = open<ListWindow>();
    QPointer<QMdiSubWindow> listSub = list->subWindow();
    // handleKey takes the key by reference and sets it to 0 when it has used it up. That is why
    // the variable is filled anew before each call.
    int16_t key = keys::vk::Escape;
    EXPECT_FALSE(list->handleKey(key, 0));   // a list that is no link window: to the hot keys
    EXPECT_FALSE(listSub.isNull());

    // A document window closes with Esc as with Ctrl+F4.
    auto* document = open<SheetWindow>();
    QPointer<QMdiSubWindow> documentSub = document->subWindow();
    key = keys::vk::Escape;
    EXPECT_TRUE(document->handleKey(key, 0));
    settleAll();
    EXPECT_TRUE(documentSub.isNull());

    auto* link = open<SheetWindow>();
    QPointer<QMdiSubWindow> linkSub = link->subWindow();
    link->state().isLinkForm = true;
    // A refused checkopencombos means that no drop-down is open, so Escape is free to close the
    // window.
    fakeOf(link)->refuse.insert(QStringLiteral("checkopencombos"));
    key = keys::vk::Escape;
    EXPECT_TRUE(link->handleKey(key, 0));
    EXPECT_EQ(key, 0);
    settleAll();
    EXPECT_TRUE(linkSub.isNull());

    auto* plain = open<SheetWindow>();
    QPointer<QMdiSubWindow> plainSub = plain->subWindow();
    key = keys::vk::F4;
    // Shift makes this another key: the window leaves it unhandled and stays open, while plain
    // Ctrl+F4 closes it below.
    EXPECT_FALSE(plain->handleKey(key, keys::shift::Ctrl | keys::shift::Shift));
    EXPECT_FALSE(plainSub.isNull());
    key = keys::vk::F4;
    EXPECT_TRUE(plain->handleKey(key, keys::shift::Ctrl));
    settleAll();
    EXPECT_TRUE(plainSub.isNull());
}

// Escape closes a link window as a cancelled edit only while its sheet has
// no selected rows and no open drop-down; otherwise it closes as any
// document window does.
TEST_F(WindowCases, EscapeCancelsALinkWindowsEditOnlyWithoutSelectedRowsOrAnOpenDropDown)
{
    struct Case {
        int selected;
        bool dropDownOpen;
        bool cancelled;
    } cases[] = {{0, false, true}, {2, false, false}, {0, true, false}};
    // With nothing selected and no drop-down the edit counts as cancelled; two selected rows or an
    // open drop-down each prevent that on their own, though Escape is handled in the three cases.
    for (const Case& c : cases) {
        auto* link = open<SheetWindow>();
        link->state().isLinkForm = true;
        fakeOf(link)->answers.insert(QStringLiteral("getselrowcount"), Variant::fromLong(c.selected));
        if (!c.dropDownOpen)
            fakeOf(link)->refuse.insert(QStringLiteral("checkopencombos"));
        int16_t key = keys::vk::Escape;
        EXPECT_TRUE(link->handleKey(key, 0));
        // Read before settleAll, because the closed window and its fake sheet are deleted once the
        // events run.
        EXPECT_EQ(link->state().editCancelled, c.cancelled) << c.selected << " " << c.dropDownOpen;
        EXPECT_TRUE(fakeOf(link)->calls.contains(QStringLiteral("getSelRowCount")));
        settleAll();
    }
}

// The rows' filter letters the sheet answers become the document's row-filter flags.
TEST_F(WindowCases, TheSheetsRowFilterStatusSetsTheDocumentsFilterFlags)
{
    struct Case {
        const char* status;
        bool active, enabled, exActive, exEnabled;
    } cases[] = {
        {"", false, false, false, false},
        {"E", false, true, false, true},
        {"AE", true, true, false, false},
        {"X", false, false, true, true},
    };
    // One window serves the whole table, so each status must also clear what the one before it
    // set: "X" after "AE" has to switch active and enabled off again.
    auto* window = open<SheetWindow>();
    for (const Case& c : cases) {
        fakeOf(window)->answers.insert(QStringLiteral("getrowfilterstatus"), Variant(QString::fromLatin1(c.status)));
        // The sheet's notice that its active control changed makes the window ask for
        // getRowFilterStatus and carry the letters over to the document.
        EXPECT_TRUE(window->ICallBack(fakeOf(window), QStringLiteral("ntfyActiveControlChanged"))) << c.status;
        const DocObjectPtr doc = window->DocOB();
        EXPECT_EQ(doc->isRowFilterActive, c.active) << c.status;
        EXPECT_EQ(doc->isRowFilterEnabled, c.enabled) << c.status;
        EXPECT_EQ(doc->isExRowFilterActive, c.exActive) << c.status;
        EXPECT_EQ(doc->isExRowFilterEnabled, c.exEnabled) << c.status;
    }
    EXPECT_TRUE(fakeOf(window)->calls.contains(QStringLiteral("getRowFilterStatus")));
}

}  // namespace
