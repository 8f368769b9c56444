// The document object's tree, the values taken from the container chain,
// the lock word, notices, scheduled refreshes and the clean-up.
#include "doc_fixture.h"

#include "components/layout/cellinfo.h"

namespace {

using namespace qel;
using doctest::DocTest;
using doctest::FakeDoc;
using doctest::FakeGrid;
using doctest::FakeWindow;

// A main window, a data window under it and a grid under the window.
struct Tree {
    FakeDoc main, window, grid;
    FakeWindow form;
    Tree()
    {
        // Only the window gets a form, so whatever form the grid answers with has come over the
        // container link.
        main.doc->AddLO(window, &main);
        window.doc->AddLO(grid, &window);
        window.doc->setOBForm(&form);
    }
};

class DocObjectTest : public DocTest {};

TEST_F(DocObjectTest, ChildrenAreKeyedByUidAndLinked)
{
    FakeDoc parent, a, b;
    // UIDs grow in the order of creation, which keeps the keys of siblings apart.
    EXPECT_LT(a.doc->UID, b.doc->UID);
    EXPECT_EQ(a.GetUID(), a.doc->UID);
    parent.doc->AddLO(a, &parent);
    parent.doc->AddDO(b, &parent);
    EXPECT_EQ(a.container, &parent);
    EXPECT_EQ(b.master, &parent);
    // The key is an underscore and the UID, the same text that keyOf builds; a lookup has to use
    // one of these forms.
    EXPECT_EQ(parent.doc->LChilds.item(QStringLiteral("_") + QString::number(a.doc->UID)), &a);
    EXPECT_EQ(parent.doc->DChilds.item(DocChildren::keyOf(b.doc->UID)), &b);
    EXPECT_TRUE(shown.empty());

    // The same child twice is the procedure's error: the dialog, nothing added.
    parent.doc->AddLO(a, &parent);
    // The dialog text lands in the base fixture's `shown`, and the list keeps its single entry for
    // the child.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(parent.doc->LChilds.Count(), 1);

    // RemoveLO keeps the child's container; Remove clears it.
    parent.doc->RemoveLO(a);
    EXPECT_EQ(parent.doc->LChilds.Count(), 0);
    EXPECT_EQ(a.container, &parent);
    parent.doc->AddLO(a, &parent);
    parent.doc->Remove(a.doc->UID);
    EXPECT_EQ(a.container, nullptr);
    // A UID that is only a data child is unlinked and removed; an unknown one does nothing.
    parent.doc->Remove(b.doc->UID);
    EXPECT_EQ(b.master, nullptr);
    EXPECT_EQ(parent.doc->DChilds.Count(), 0);
    // No participant here has this UID; the unchanged number of dialogs shows that the call passes
    // in silence.
    parent.doc->Remove(999999);
    EXPECT_EQ(shown.size(), 1u);
}

TEST_F(DocObjectTest, AChildThatWentAwayIsNeverReached)
{
    FakeDoc parent;
    {
        // Destroyed at the end of the block without being taken out of either list, as when a
        // window closes out of order.
        FakeDoc gone;
        parent.doc->AddLO(gone, &parent);
        parent.doc->AddDO(gone, &parent);
    }
    // items() leaves out children that no longer exist, so the scans below answer False and do not
    // touch the destroyed one.
    EXPECT_TRUE(parent.doc->LChilds.items().empty());
    EXPECT_FALSE(parent.doc->ScanChanged());
    EXPECT_FALSE(parent.doc->ScanRelations());
    parent.doc->Cleanup();
    EXPECT_EQ(parent.doc->LChilds.Count(), 0);
    EXPECT_TRUE(shown.empty());
}

TEST_F(DocObjectTest, ValuesComeFromTheContainerChain)
{
    Tree t;
    QELDocObject& grid = *t.grid.doc;
    QELDocObject& window = *t.window.doc;
    QELDocObject& main = *t.main.doc;

    FormInfoPtr info = FormInfo::create();
    window.setFInfo(info);
    ObjectPtr layout = layout::CellInfo::make();
    window.setLayoutOB(layout);
    window.setScriptOB(t.window.doc);
    EXPECT_EQ(grid.FInfo(), info);
    EXPECT_EQ(grid.LayoutOB(), layout);
    EXPECT_EQ(grid.ScriptOB(), t.window.doc);
    EXPECT_EQ(grid.OBForm(), &t.form);
    EXPECT_EQ(main.FInfo(), nullptr);

    window.setURights(ds::right::Change | ds::right::Add);
    EXPECT_EQ(grid.URights(), 12);
    grid.setURights(ds::right::Delete);
    // The own rights replace the inherited ones and are not added to them: the answer is 16, where
    // a merge with 12 would give 28.
    EXPECT_EQ(grid.URights(), 16);

    // Audit bits: a new document object has 0 of its own; -1 inherits.
    window.setOAudits(doc::audit::Insert | doc::audit::Update);
    // Zero is a real value here, no audit at all, so a child has to be told to inherit before it
    // shows the window's 12.
    EXPECT_EQ(grid.OAudits(), 0);
    grid.setOAudits(doc::audit::Inherit);
    EXPECT_EQ(grid.OAudits(), 12);

    window.setCurrencyMode(QStringLiteral("REF"));
    EXPECT_EQ(grid.CurrencyMode(), QStringLiteral("REF"));
    window.setShowAll(true);
    EXPECT_TRUE(grid.ShowAll());

    // serverID: 0 before the container has one, and not kept; then kept.
    EXPECT_EQ(grid.serverID(), 0);
    // The grid's earlier answer of 0 was not stored, which is why it can still pick up the 3.
    main.setServerID(3);
    EXPECT_EQ(grid.serverID(), 3);
    main.setServerID(4);
    EXPECT_EQ(grid.serverID(), 3);
    // The window was never asked directly: the grid's question passed through it and left the 3
    // there as well.
    EXPECT_EQ(window.serverID(), 3);

    // isReport is kept once inherited.
    window.setIsReport(true);
    EXPECT_TRUE(grid.isReport());
    // Unlike the currency mode, this is not read afresh: a control that has once answered True
    // stays a report.
    window.setIsReport(false);
    EXPECT_TRUE(grid.isReport());

    // Only the root's view-all-fields mode counts.
    window.setViewAllFieldsMode(true);
    EXPECT_FALSE(grid.ViewAllFieldsMode());
    main.setViewAllFieldsMode(true);
    EXPECT_TRUE(grid.ViewAllFieldsMode());

    main.setDesignMode(true);
    EXPECT_TRUE(grid.DesignMode());
    window.setLockState(doc::lock::Info, true);
    EXPECT_TRUE(grid.InfoMode());
    // Lock bits are looked up from child to container, so a state set on the window does not show
    // at the root.
    EXPECT_FALSE(main.InfoMode());
    window.setLockState(doc::lock::Unstable, true);
    EXPECT_TRUE(grid.UnStable());

    // After the window's clean-up the control has no descriptor.
    window.Cleanup();
    EXPECT_EQ(grid.FInfo(), nullptr);
}

TEST_F(DocObjectTest, LockWordTable)
{
    using namespace doc::lock;
    struct Case {
        int32_t bits;
        bool addNew;
        bool locked, byNoAutoEdit, forAddNew;
    };
    // ReadOnly stops editing but not the filling of a new record, so it gives way when addNew is
    // on; Certified and Locked do not. LockedByNoAutoEdit is False for NoAutoEdit and ListLocked
    // and True for the firmer locks, which lets a caller tell the two kinds apart. Info alone
    // locks nothing.
    const Case cases[] = {
        {0, false, false, false, false},
        {ReadOnly, false, true, true, false},
        {ReadOnly, true, false, false, false},
        {NoAutoEdit, false, true, false, true},
        {ListLocked, false, true, false, true},
        {Info, false, false, false, false},
        {Info | ReadOnly, true, false, false, false},
        {Locked, true, true, true, true},
        {LockedForm, false, true, true, true},
        {Certified | ReadOnly, true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "bits " << c.bits << " addNew " << c.addNew);
        FakeDoc d;
        d.doc->setLockState(c.bits, true);
        d.doc->isAddNew = c.addNew;
        EXPECT_EQ(d.doc->Locked(), c.locked);
        EXPECT_EQ(d.doc->LockedByNoAutoEdit(), c.byNoAutoEdit);
        EXPECT_EQ(d.doc->LockedForAddNew(), c.forAddNew);
        // LockState reads the own word only.
        EXPECT_EQ(d.doc->LockState(c.bits), c.bits != 0);
    }
    // The container's lock counts when the own word does not decide.
    Tree t;
    t.window.doc->setLocked(true);
    EXPECT_TRUE(t.grid.doc->Locked());
    EXPECT_FALSE(t.grid.doc->LockState(doc::lock::Locked));
    t.window.doc->setLocked(false);
    EXPECT_FALSE(t.grid.doc->Locked());
    // The edit right decides the read-only bit.
    t.window.doc->setURights(ds::right::Read);
    EXPECT_TRUE(t.window.doc->LockState(doc::lock::ReadOnly));
    t.window.doc->setURights(ds::right::Change);
    EXPECT_FALSE(t.window.doc->LockState(doc::lock::ReadOnly));
}

TEST_F(DocObjectTest, NoticesTravelToTheContainer)
{
    Tree t;
    EXPECT_FALSE(t.main.doc->NotifyContainer(QStringLiteral("DataChanged")));   // the root reaches nobody
    // The container gets the sender along with the text, so it can tell which of its children
    // spoke.
    t.grid.doc->NotifyContainer(QStringLiteral("BrowserDataChanged"));
    ASSERT_EQ(t.window.notices.size(), 1u);
    EXPECT_EQ(t.window.notices[0].first, &t.grid);
    EXPECT_EQ(t.window.notices[0].second, QStringLiteral("BrowserDataChanged"));
    t.window.callbackAnswer = false;
    // The container's own answer travels back to the sender, so a container can refuse.
    EXPECT_FALSE(t.grid.doc->NotifyContainer(QStringLiteral("RowSaved")));
    // The grid was linked as a layout child only; it has no master, and the notice reaches nobody.
    EXPECT_FALSE(t.grid.doc->NotifyMaster(QStringLiteral("RowSaved")));
}

TEST_F(DocObjectTest, ScanChangedLooksAtDirectChildrenOnly)
{
    Tree t;
    EXPECT_FALSE(t.main.doc->ScanChanged());
    t.grid.doc->isChanged = true;   // two levels down
    // The window between them is unchanged itself, and the scan does not go through it to the
    // grid.
    EXPECT_FALSE(t.main.doc->ScanChanged());
    EXPECT_TRUE(t.window.doc->ScanChanged());
    t.grid.doc->isChanged = false;
    // An unsaved new record counts as a change even when no field was touched.
    t.grid.doc->isAddNew = true;
    EXPECT_TRUE(t.window.doc->ScanChanged());
    t.window.doc->isChanged = true;   // its own flags do not count
    t.grid.doc->isAddNew = false;
    EXPECT_FALSE(t.window.doc->ScanChanged());
}

TEST_F(DocObjectTest, ScanRelationsAsksDataChildrenAndGuardsReentry)
{
    FakeDoc parent, a, b;
    EXPECT_FALSE(parent.doc->ScanRelations());
    parent.doc->AddDO(a, &parent);
    parent.doc->AddDO(b, &parent);
    EXPECT_FALSE(parent.doc->ScanRelations());
    // One child with a relation is enough, though the first one asked has none.
    b.relation = true;
    EXPECT_TRUE(parent.doc->ScanRelations());
    // A child that asks its master again: the nested call answers True and
    // the guard is down afterwards.
    b.relation = false;
    int nested = 0;
    struct Asking : FakeDoc {
        QELDocObject* parentDoc = nullptr;
        int* count = nullptr;
        bool ScanRelations() override
        {
            ++*count;
            // Calls back into the scan that is asking it. Without the guard the two would call
            // each other without end; with it the nested call returns at once and the count stays
            // at one.
            return parentDoc->ScanRelations();
        }
    } asking;
    asking.parentDoc = parent.doc.get();
    asking.count = &nested;
    parent.doc->AddDO(asking, &parent);
    EXPECT_TRUE(parent.doc->ScanRelations());
    EXPECT_EQ(nested, 1);
    EXPECT_TRUE(parent.doc->ScanRelations());   // the guard did not stay up
}

// With no data there is no row to move to, so the document counts as standing at both ends. The
// answers are also kept in isTop and isBottom.
TEST_F(DocObjectTest, CheckTopWithoutDataIsTrue)
{
    FakeDoc d;
    EXPECT_TRUE(d.doc->CheckTop());
    EXPECT_TRUE(d.doc->isTop);
    EXPECT_TRUE(d.doc->CheckBottom());
    EXPECT_TRUE(d.doc->isBottom);
}

TEST_F(DocObjectTest, ScheduledRefreshesArePostedOnceEachInOrder)
{
    FakeDoc owner;
    std::vector<std::pair<FakeGrid*, int>> order;
    // Both grids write into one list, since the separate message lists of FakeGrid cannot show
    // which grid was served first.
    struct LoggingGrid : FakeGrid {
        std::vector<std::pair<FakeGrid*, int>>* log = nullptr;
        void PostMsg(int m) override
        {
            FakeGrid::PostMsg(m);
            log->emplace_back(this, m);
        }
    } a, b;
    a.log = &order;
    b.log = &order;
    QELDocObject& d = *owner.doc;
    d.ScheduleRefreshRow(a);
    d.ScheduleRefresh(b);
    d.ScheduleRefresh(a);
    d.ScheduleRefresh(b);   // a second request for the same grid is one
    d.ScheduleRefreshRow(a);
    // Five requests leave three: full refreshes for b and a, and one row refresh for a. The two
    // kinds are queued apart, so a stands in both.
    EXPECT_EQ(d.scheduledCount(), 3);
    {
        // Dies with its request still queued; posting has to pass over it, and nothing of it may
        // show in the order below.
        LoggingGrid gone;
        gone.log = &order;
        d.ScheduleRefresh(gone);
    }
    d.PostScheduledMsgs();
    // Message 5 to each grid of the refresh queue first, then 6.
    const std::vector<std::pair<FakeGrid*, int>> expected = {{&b, 5}, {&a, 5}, {&a, 6}};
    EXPECT_EQ(order, expected);
    EXPECT_EQ(d.scheduledCount(), 0);
    // Posting empties the queues, so a second call sends nothing.
    d.PostScheduledMsgs();
    EXPECT_EQ(order.size(), 3u);
}

TEST_F(DocObjectTest, ScriptsKeepTheRegistryBusyUntilTheLastHandlerOfAnyDocumentEnds)
{
    FakeDoc first, second;
    FakeGrid grid;
    QELDocObject& a = *first.doc;
    QELDocObject& b = *second.doc;
    QStringList seen;
    // Notes the moment and the registry's flag as one word, such as "Outer+" while busy.
    const auto busy = [&](const char* when) { seen << QString::fromLatin1(when) + (fakes.registry->busyByScript ? "+" : "-"); };
    documentHooks().evaluateScript = [&](QELDocObject& doc, const ScriptCall& call) -> Variant {
        busy(call.name.toLatin1().constData());
        if (&doc == &a && call.name == QLatin1String("Outer")) {
            a.ScheduleRefresh(grid);
            // Another document's handler starts and ends inside this one.
            ScriptCall inner;
            inner.name = QStringLiteral("Inner");
            docEvaluateScript(b, inner);
            busy("afterInner");
            // inScript counts per document while the busy flag follows the handlers of all
            // documents together. When Inner ends, b is back at 0, but a still runs, so the flag
            // has to stay on.
            EXPECT_EQ(b.inScript, 0);
            EXPECT_EQ(a.inScript, 1);
            EXPECT_TRUE(grid.messages.empty());   // refreshes wait for the handler
        }
        return Variant(7);
    };
    ScriptCall outer;
    outer.name = QStringLiteral("Outer");
    EXPECT_EQ(docEvaluateScript(a, outer).toLong(), 7);
    busy("end");
    EXPECT_EQ(seen, (QStringList{QStringLiteral("Outer+"), QStringLiteral("Inner+"), QStringLiteral("afterInner+"),
                                 QStringLiteral("end-")}));
    EXPECT_EQ(scriptsRunning(), 0);
    // The refresh asked for inside Outer went out when that handler ended, with no call to
    // PostScheduledMsgs here.
    EXPECT_FALSE(grid.messages.empty());
    // An empty name answers True without the scripts' subsystem.
    documentHooks().evaluateScript = nullptr;
    EXPECT_TRUE(docEvaluateScript(a, ScriptCall{}).toBool());
}

TEST_F(DocObjectTest, CleanupReleasesTheTree)
{
    Tree t;
    FakeDoc other, dataChild;
    t.window.doc->AddLO(other, &t.window);
    t.window.doc->AddDO(dataChild, &t.window);
    // A child that removes itself from its container while it cleans up.
    t.grid.onCleanup = [&] { t.window.doc->RemoveLO(t.grid); };
    struct Manager : FunctionManager {
        int destroyed = 0;
        void Destroy(bool) override { ++destroyed; }
    };
    auto manager = std::make_shared<Manager>();
    documentHooks().newFunctionManager = [&](QELDocObject&, int) { return manager; };
    t.window.doc->InitFuncMgr(2);
    // The manager was made for the window, and the grid finds it through its container.
    EXPECT_EQ(t.grid.doc->FuncMgr(), manager);
    struct Reports : DocumentReports {
        int cleared = 0;
        void Clear() override { ++cleared; }
    };
    auto reports = std::make_shared<Reports>();
    t.window.doc->setReports(reports);
    t.window.doc->setFInfo(FormInfo::create());

    // Starts at the root only: each participant cleans its document object, which in turn calls
    // the layout children, so the window, the grid and the sibling get one call each.
    t.main.doc->Cleanup();
    EXPECT_EQ(t.window.cleanups, 1);
    EXPECT_EQ(t.grid.cleanups, 1);
    EXPECT_EQ(other.cleanups, 1);
    EXPECT_EQ(dataChild.cleanups, 0);   // data children are only dropped
    EXPECT_EQ(t.window.doc->LChilds.Count(), 0);
    EXPECT_EQ(t.window.doc->DChilds.Count(), 0);
    EXPECT_EQ(manager->destroyed, 1);
    EXPECT_EQ(reports->cleared, 1);
    EXPECT_EQ(t.window.doc->FuncMgr(), nullptr);
    EXPECT_EQ(t.window.doc->ownFInfo(), nullptr);
    // The way back to the participant is cut too, although the participant itself still exists.
    EXPECT_TRUE(t.window.doc->ISDObject.expired());
    EXPECT_TRUE(shown.empty());
}

TEST_F(DocObjectTest, ScriptsSeeFieldsAndProperties)
{
    Tree t;
    ObjectPtr d = t.window.doc;
    d->set(QStringLiteral("isChanged"), Variant(true));
    EXPECT_TRUE(t.window.doc->isChanged);
    d->set(QStringLiteral("DefaultFilter"), Variant(QStringLiteral("Code='A'")));
    EXPECT_EQ(t.window.doc->DefaultFilter, QStringLiteral("Code='A'"));
    Args bit{Variant(int(doc::lock::Unstable))};
    // An indexed property: the bit goes in the arguments and the new state is the value.
    d->set(QStringLiteral("LockState"), bit, Variant(true));
    EXPECT_TRUE(d->get(QStringLiteral("LockState"), bit).toBool());
    // Set by name on the window and read by name on the grid, so late-bound reads follow the
    // container chain as direct calls do.
    EXPECT_TRUE(t.grid.doc->get(QStringLiteral("UnStable")).toBool());
    EXPECT_EQ(d->get(QStringLiteral("UID")).toLong(), t.window.doc->UID);
    // Without a data object the row count is 0 and not an error.
    EXPECT_EQ(d->get(QStringLiteral("Rows")).toLong(), 0);
    EXPECT_EQ(d->get(QStringLiteral("newCellinfo")).toObject()->typeName(), QStringLiteral("CellInfo"));
    EXPECT_EQ(t.window.doc->scriptContext(), QString::number(t.window.doc->UID));
}

}  // namespace
