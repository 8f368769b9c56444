// The navigator over real databases (SQLite and the test run's PostgreSQL
// cluster): loading per server with the user's rights rows, the list and
// the open requests, the changes with and without folder rights, the
// folder order, the pop-up menus, import and export.
#include "nav_fixture.h"

#include "client/navigator/navtexts.h"
#include "components/dataserver/core/errors.h"
#include "shared/appicons.h"
#include "shared/commands.h"
#include "shared/settings.h"
#include "shared/uistrings.h"

#include <QtGui/QAction>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>

using namespace qel;
using namespace qel::nav;
using navtest::NavTest;

namespace {

// Runs every test with English captions and adds helpers that read back what the tree, the list
// and the database hold. Expected texts such as SALES come from NameENG and hold only in that
// language.
class NavigatorTest : public NavTest {
protected:
    // English is chosen before the base set-up, so whatever that builds already finds the right
    // language.
    void SetUp() override
    {
        UIStrings::setUILanguage(lang::English);
        NavTest::SetUp();
    }
    void TearDown() override
    {
        // The language is global state, so it returns to Estonian once the navigator is gone;
        // otherwise English would leak into the tests that follow.
        NavTest::TearDown();
        UIStrings::setUILanguage(lang::Estonian);
    }

    QStringList childTexts(QTreeWidgetItem* parent) const
    {
        QStringList texts;
        // The parent is tested in the loop condition, so a null node gives an empty list and a
        // failed comparison rather than a crash. Only direct children are listed.
        for (int i = 0; parent && i < parent->childCount(); ++i)
            texts << parent->child(i)->text(0);
        return texts;
    }
    QListWidgetItem* listItem(const QString& text) const
    {
        const auto found = m_nav->list()->findItems(text, Qt::MatchExactly);
        return found.isEmpty() ? nullptr : found.front();
    }
    // Entries without a shortcut, that is sub-folders, are skipped, so an index here is not a list
    // row. For sales, rows 1 to 4 become indexes 0 to 3, because row 0 is ORDERS.
    std::vector<int32_t> listShortcutIds() const
    {
        std::vector<int32_t> ids;
        for (int i = 0; i < m_nav->list()->count(); ++i)
            if (const FormObjectPtr f = m_nav->shortcutOf(m_nav->list()->item(i)))
                ids.push_back(f->ShID);
        return ids;
    }
    bool treeItem(int item) const { return m_nav->treeAction(item)->isEnabled(); }
    bool listItemOn(int item) const { return m_nav->listAction(item)->isEnabled(); }
    QString folderName(int32_t id, const char* column)
    {
        // The first arg call fills %1 with the column and the second fills %2 with the id. The
        // column goes in as plain SQL text, so it has to be a real column name.
        return rawText(QStringLiteral("SELECT %1 FROM QELTree WHERE ID = %2").arg(QLatin1String(column)).arg(id));
    }
};

TEST_P(NavigatorTest, EachServerGetsItsRootAndTheUsersFoldersInHisOrder)
{
    if (IsSkipped())
        return;
    // The second database gets its own rows and ids. An id is unique only within one database,
    // which is why every node and record is looked up by id and server number together.
    const QString second = copyDatabase(QStringLiteral("second"));
    const DataGlobalsPtr secondAdmin = logon(second);
    const navtest::Rows secondRows = addRows(secondAdmin);
    // On the second server the spare folder lost its place.
    rawExec(second, QStringLiteral("UPDATE QELUTrees SET QELTreeSortNo = 0 WHERE IDQELTree = %1").arg(secondRows.spare));

    // The order of the databases decides the server numbers: the fixture's own is 1, the second is
    // 2, and their roots appear in that order.
    QELNavigator& nav = open(QStringLiteral("Admin"), QStringLiteral("secret"), {second});
    ASSERT_EQ(nav.tree()->topLevelItemCount(), 2);
    EXPECT_EQ(nav.tree()->topLevelItem(0), node(0, 1));
    EXPECT_EQ(nav.tree()->topLevelItem(1), node(0, 2));
    EXPECT_TRUE(node(0, 1)->text(0).startsWith(QStringLiteral("QEL (")));
    // System folders as stored, user folders in capitals.
    EXPECT_EQ(childTexts(node(0, 1)), (QStringList{"SALES", "Registers", "SPARE"}));
    // ORDERS shows up under its parent only, although its rights row stands between those of sales
    // and registers.
    EXPECT_EQ(childTexts(node(m_rows.sales, 1)), (QStringList{"ORDERS"}));
    // The unnumbered rows (the top level's and spare) got numbers after the
    // last one, and were saved.
    EXPECT_EQ(childTexts(node(0, 2)), (QStringList{"SALES", "Registers", "SPARE"}));
    // On this server 1, 2 and 3 are taken by sales, orders and registers. The top level's row
    // takes 4, which leaves 5 for spare.
    EXPECT_EQ(rawValue(second, QStringLiteral("SELECT QELTreeSortNo FROM QELUTrees WHERE IDQELTree = %1").arg(secondRows.spare)),
              QStringLiteral("5"));
    // The first server's record of a folder never stands for the second's.
    EXPECT_NE(nav.recordOf(node(m_rows.sales, 1)), nav.recordOf(node(secondRows.sales, 2)));
    EXPECT_EQ(nav.recordOf(node(secondRows.sales, 2))->serverID, 2);
    // The first root is selected and lists its folders.
    EXPECT_EQ(nav.tree()->currentItem(), node(0, 1));
    EXPECT_EQ(listTexts(), (QStringList{"SALES", "Registers", "SPARE"}));
}

TEST_P(NavigatorTest, AUserWithoutATopLevelRowGetsADefaultRootAndOnlyHisFolders)
{
    if (IsSkipped())
        return;
    // The user has to exist before open logs him on.
    addClerk();
    QELNavigator& nav = open(QStringLiteral("clerk"), QStringLiteral("pw"));
    ASSERT_TRUE(node(0));
    const TreeObjectPtr root = nav.recordOf(node(0));
    ASSERT_TRUE(root);
    // The default root carries no rights, so the clerk cannot create folders at the top level.
    EXPECT_FALSE(root->rights.createFolder);
    // Only folders with a rights row of his own appear: sales is number 1 and registers number 3,
    // while spare has no row.
    EXPECT_EQ(childTexts(node(0)), (QStringList{"SALES", "Registers"}));
    EXPECT_TRUE(nav.recordOf(node(m_rows.sales))->rights.createFolder);
    EXPECT_FALSE(nav.recordOf(node(m_rows.sales))->rights.deleteFolder);
}

TEST_P(NavigatorTest, LastNodeIsSelectedAgainAndTheLogonsDataSourceIsLeftAlone)
{
    if (IsSkipped())
        return;
    // A marker value: it has to be unchanged after the navigator has stored its own setting.
    QELSettings::instance().setValue(QStringLiteral("LastDB"), Variant(QStringLiteral("/data/firm.sqlite")));
    open();
    select(m_rows.orders);
    const QString path = QELSettings::instance().Value(QStringLiteral("LastNode"));
    // Only the tail of the path is compared, because it starts with the caption of the root, which
    // this test does not fix.
    EXPECT_TRUE(path.endsWith(QStringLiteral("\\SALES\\ORDERS"))) << path.toStdString();
    EXPECT_EQ(QELSettings::instance().Value(QStringLiteral("LastDB")), QStringLiteral("/data/firm.sqlite"));

    // A new navigator is built and the data map cleared, so the folder can be found again only
    // through the stored path.
    open();
    EXPECT_EQ(m_nav->tree()->currentItem(), node(m_rows.orders));
    // A path that names nothing any more: the first root.
    QELSettings::instance().setValue(QStringLiteral("LastNode"), Variant(QStringLiteral("QEL (x)\\GONE")));
    open();
    EXPECT_EQ(m_nav->tree()->currentItem(), node(0));
}

TEST_P(NavigatorTest, AFolderListsItsSubFoldersThenItsShortcutsByNameAndId)
{
    if (IsSkipped())
        return;
    open();
    select(m_rows.sales);
    // One sub-folder and four shortcuts. The ASSERT guards the fixed row numbers used below.
    ASSERT_EQ(listTexts().size(), 5);
    EXPECT_EQ(listTexts().front(), QStringLiteral("ORDERS"));
    // Sorted by the stored name, then the ID; the list shows the caption with the kind.
    EXPECT_EQ(listShortcutIds(), (std::vector<int32_t>{m_rows.alpha1, m_rows.alpha2, m_rows.systemShortcut, m_rows.zeta}));
    EXPECT_EQ(listTexts()[4], QStringLiteral("ZETA (document)"));
    const FormObjectPtr zeta = m_nav->shortcutOf(m_nav->list()->item(4));
    EXPECT_EQ(zeta->How, 2);
    EXPECT_EQ(zeta->FID, m_rows.invoiceForm);
    EXPECT_EQ(zeta->serverID, 1);
    EXPECT_FALSE(zeta->IsSystemSC);
    EXPECT_TRUE(m_nav->shortcutOf(m_nav->list()->item(3))->IsSystemSC);
    // Each entry shows the picture of its kind: the folder, the lists, the document.
    const auto picture = [&](int row) { return m_nav->list()->item(row)->icon().cacheKey(); };
    // Copies of one QIcon share their cacheKey, so this compares identity, not pixels. It holds
    // only while appicons hands out the same icon for a kind each time.
    EXPECT_EQ(picture(0), appicons::navItem(appicons::NavItem::Folder).cacheKey());
    for (int row = 1; row < 4; ++row)
        EXPECT_EQ(picture(row), appicons::navItem(appicons::NavItem::List).cacheKey()) << row;
    EXPECT_EQ(picture(4), appicons::navItem(appicons::NavItem::Document).cacheKey());
    EXPECT_EQ(m_nav->tree()->topLevelItem(0)->icon(0).cacheKey(), appicons::navItem(appicons::NavItem::Folder).cacheKey());

    // A root lists folders only; export is off for it.
    select(0);
    EXPECT_EQ(listTexts(), (QStringList{"SALES", "Registers", "SPARE"}));
    EXPECT_FALSE(treeItem(QELNavigator::ItemExport));
    // Spare has neither sub-folders nor shortcuts. The empty list shows that the root's entries
    // were cleared, and export stays available because it depends on the folder, not on its
    // contents.
    select(m_rows.spare);
    EXPECT_TRUE(listTexts().isEmpty());
    EXPECT_TRUE(treeItem(QELNavigator::ItemExport));
}

TEST_P(NavigatorTest, DoubleClickAndEnterOpenTheShortcutShiftAFurtherInstance)
{
    if (IsSkipped())
        return;
    open();
    // The window has to be shown and its events processed before the item rectangles below can be
    // used as mouse positions.
    m_nav->show();
    select(m_rows.sales);
    QApplication::processEvents();
    QListWidget* list = m_nav->list();
    QListWidgetItem* zeta = list->item(4);
    // visualItemRect is in viewport coordinates, so the mouse events go to the viewport and not to
    // the list itself.
    const QPoint at = list->visualItemRect(zeta).center();

    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::ShiftModifier, at);
    // Ctrl is not Shift: this opens the shortcut normally, without asking for a further instance.
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, at);
    // Enter works on the current item, so it is set explicitly here instead of relying on the
    // clicks before.
    list->setCurrentItem(zeta);
    QTest::keyClick(list, Qt::Key_Return);
    QTest::keyClick(list, Qt::Key_Return, Qt::ShiftModifier);
    // Three double-clicks and two Enter keys. The ASSERT keeps the loop from reading past the end
    // of the vector.
    ASSERT_EQ(m_host.opened.size(), 5u);
    // In the order of the actions: plain, Shift and Ctrl double-click, then Enter and Shift+Enter.
    // Only the two with Shift ask for a further instance.
    const bool copies[] = {false, true, false, false, true};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(m_host.opened[i].shortcutId, m_rows.zeta) << i;
        EXPECT_EQ(m_host.opened[i].furtherInstance, copies[i]) << i;
    }
    // Empty space opens nothing; a sub-folder is selected in the tree.
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(list->viewport()->width() - 2,
                                                                                 list->viewport()->height() - 2));
    EXPECT_EQ(m_host.opened.size(), 5u);
    // Row 0 is ORDERS. Opening a sub-folder moves the tree's selection and refills the list, which
    // is empty because ORDERS holds nothing.
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(list->item(0)).center());
    EXPECT_EQ(m_nav->tree()->currentItem(), node(m_rows.orders));
    EXPECT_TRUE(listTexts().isEmpty());
    // Enter in the tree does nothing.
    QTest::keyClick(m_nav->tree(), Qt::Key_Return);
    EXPECT_EQ(m_host.opened.size(), 5u);
}

TEST_P(NavigatorTest, ANewFolderGetsARowAndTheUsersRightsInTheOrderAfterItsSiblings)
{
    if (IsSkipped())
        return;
    QELNavigator& nav = open();
    select(m_rows.sales);
    // With true the new folder becomes the current tree node. With false, further down, the parent
    // stays current and the new folder shows up in its list.
    nav.addFolder(true);
    const QString count = rawText(QStringLiteral("SELECT COUNT(*) FROM QELTree WHERE IDQELTree = %1").arg(m_rows.sales));
    EXPECT_EQ(count, QStringLiteral("2"));
    // The newest row has the highest id, so this finds the folder just made without the navigator
    // having to report it.
    const int32_t id = rawText(QStringLiteral("SELECT MAX(ID) FROM QELTree")).toInt();
    EXPECT_EQ(folderName(id, "NameEST"), QStringLiteral("(New)"));
    // An empty and a null QString compare equal, so this does not tell an empty column from NULL.
    EXPECT_EQ(folderName(id, "NameFIN"), QString());
    EXPECT_EQ(rawText(QStringLiteral("SELECT MakeFolder, DelFolder FROM QELUTrees WHERE IDQELTree = %1").arg(id)).isEmpty(), false);
    EXPECT_EQ(rightsRowsOf(id), 1);
    // The parent's last child; in the order right after its last sub-folder.
    EXPECT_EQ(node(m_rows.sales)->child(1), node(id));
    // folders() is one flat order across all levels. Here it runs sales, orders, the new folder,
    // registers, spare, so a sub-folder stands with its siblings and not at the end.
    EXPECT_EQ(nav.folders().indexOf(folderKey(id, 1)), nav.folders().indexOf(folderKey(m_rows.orders, 1)) + 1);
    EXPECT_EQ(nav.tree()->currentItem(), node(id));

    // In a folder without sub-folders: right after the folder itself.
    select(m_rows.spare);
    nav.addFolder(false);
    const int32_t second = rawText(QStringLiteral("SELECT MAX(ID) FROM QELTree")).toInt();
    EXPECT_EQ(nav.folders().indexOf(folderKey(second, 1)), nav.folders().indexOf(folderKey(m_rows.spare, 1)) + 1);
    // Stored as "(New)" but listed in capitals, as user folders are.
    EXPECT_EQ(listTexts(), (QStringList{"(NEW)"}));
    EXPECT_EQ(nav.tree()->currentItem(), node(m_rows.spare));
}

TEST_P(NavigatorTest, ChangesTheFolderRightsDoNotAllowAreRefusedWhereTheyAreMade)
{
    if (IsSkipped())
        return;
    addClerk();
    QELNavigator& nav = open(QStringLiteral("clerk"), QStringLiteral("pw"));
    // Counted before the attempts and compared afterwards, so a folder that was created or deleted
    // despite the refusal is noticed.
    const QString folders = rawText(QStringLiteral("SELECT COUNT(*) FROM QELTree"));
    struct Case {
        const char* what;
        std::function<void()> change;
        int32_t error;
    };
    // The cases share one navigator, so those that act on the selection choose their folder first.
    // The clerk may delete in ORDERS, yet deleting ORDERS itself is refused, because the right of
    // its parent SALES counts. The import is refused without an error, hence the 0; that it did
    // not happen shows only in the host's empty import list.
    const Case cases[] = {
        {"a folder in the top level without a right", [&] { select(0); nav.addFolder(true); }, NoFolderRight},
        {"a folder where he has no right", [&] { select(m_rows.registers); nav.addFolder(true); }, NoFolderRight},
        {"renaming a system folder", [&] { nav.renameFolder(node(m_rows.registers), QStringLiteral("Mine")); },
         NoFolderRight},
        {"deleting a folder of a parent without the right",
         [&] { select(m_rows.orders); nav.deleteFolder(true); }, NoFolderRight},
        {"deleting a shortcut without the right",
         [&] { select(m_rows.sales); m_nav->list()->setCurrentRow(4); nav.deleteShortcut(); }, NoFolderRight},
        {"importing into a folder without the rights", [&] { select(m_rows.registers); nav.Import(); }, 0},
    };
    // errorOf turns a thrown error into its number and gives 0 when nothing is thrown. EXPECT lets
    // the remaining cases run after a mismatch.
    for (const Case& c : cases)
        EXPECT_EQ(qeltest::errorOf(c.change), c.error) << c.what;
    EXPECT_EQ(rawText(QStringLiteral("SELECT COUNT(*) FROM QELTree")), folders);
    EXPECT_EQ(rawText(QStringLiteral("SELECT COUNT(*) FROM QELShortcut WHERE ID = %1").arg(m_rows.zeta)), QStringLiteral("1"));
    EXPECT_EQ(folderName(m_rows.registers, "NameENG"), QStringLiteral("Registers"));
    EXPECT_TRUE(m_host.imports.empty());
    // Refusal comes before the question: the user is never asked to confirm something he may not
    // do.
    EXPECT_TRUE(m_host.asked.isEmpty());
}

TEST_P(NavigatorTest, DeletingAFolderTakesItsRightsRowsInTheSameTransaction)
{
    if (IsSkipped())
        return;
    // Gives ORDERS a second rights row, so the delete has to remove the rows of other users as
    // well as the administrator's own.
    addClerk();
    QELNavigator& nav = open();
    select(m_rows.orders);
    // No answers No: nothing changes.
    m_host.answer = 7;
    nav.deleteFolder(true);
    // Both rows are still there after No: one for the administrator, one for the clerk.
    EXPECT_EQ(rightsRowsOf(m_rows.orders), 2);
    EXPECT_EQ(m_host.styles.back(), 292);
    m_host.answer = 6;
    nav.deleteFolder(true);
    EXPECT_EQ(rawText(QStringLiteral("SELECT COUNT(*) FROM QELTree WHERE ID = %1").arg(m_rows.orders)), QStringLiteral("0"));
    EXPECT_EQ(rightsRowsOf(m_rows.orders), 0);   // the administrator's and the clerk's
    // The folder has to vanish from the tree as well as from the ordered collection; a key left in
    // the collection would outlive its database row.
    EXPECT_EQ(node(m_rows.orders), nullptr);
    EXPECT_EQ(nav.folders().Item(folderKey(m_rows.orders, 1)), nullptr);
    // The parent takes over the selection, so the current node is never the deleted one.
    EXPECT_EQ(nav.tree()->currentItem(), node(m_rows.sales));

    // A folder that holds shortcuts only is refused with the notice, unasked.
    m_host.asked.clear();
    // SALES has lost its only sub-folder above and now holds just its four shortcuts. Selecting
    // the root puts it in the list.
    select(0);
    ASSERT_TRUE(m_nav->list()->item(0));
    m_nav->list()->setCurrentRow(0);   // SALES from the list
    // With false the folder comes from the list's current item instead of the tree's node, which
    // is the root here.
    nav.deleteFolder(false);
    // The notice goes through the same host call as a question, so the single entry is the notice
    // itself and no confirmation came before it.
    ASSERT_EQ(m_host.asked.size(), 1);
    EXPECT_TRUE(m_host.asked[0].contains(QStringLiteral("\"SALES\""))) << m_host.asked[0].toStdString();
    EXPECT_EQ(m_host.styles.back(), 64);
    EXPECT_EQ(rawText(QStringLiteral("SELECT COUNT(*) FROM QELTree WHERE ID = %1").arg(m_rows.sales)), QStringLiteral("1"));
}

TEST_P(NavigatorTest, DeletingAShortcutAsksThenRefillsTheList)
{
    if (IsSkipped())
        return;
    QELNavigator& nav = open();
    select(m_rows.sales);
    nav.list()->setCurrentRow(1);   // alpha1
    m_host.answer = 7;
    nav.deleteShortcut();
    ASSERT_EQ(m_host.asked.size(), 1);
    // The question shows the caption as listed, in capitals and with the kind, not the stored name
    // "Alpha". With two shortcuts of that name, only the current row decides which one goes.
    EXPECT_EQ(m_host.asked[0], QStringLiteral("Delete shortcut \"ALPHA (list)\" ?"));
    EXPECT_EQ(listShortcutIds().size(), 4u);
    m_host.answer = 6;
    // The row chosen above is still current after the No, so the second call concerns the same
    // shortcut.
    nav.deleteShortcut();
    EXPECT_EQ(rawText(QStringLiteral("SELECT COUNT(*) FROM QELShortcut WHERE ID = %1").arg(m_rows.alpha1)), QStringLiteral("0"));
    EXPECT_EQ(listShortcutIds(), (std::vector<int32_t>{m_rows.alpha2, m_rows.systemShortcut, m_rows.zeta}));
    // A system shortcut stays, whatever the folder's rights.
    nav.list()->setCurrentRow(2);
    // With alpha1 gone the rows have moved up: ORDERS 0, alpha2 1, the system shortcut 2, zeta 3.
    // The host still answers Yes, so the refusal does not come from the answer.
    EXPECT_EQ(qeltest::errorOf([&] { nav.deleteShortcut(); }), NoFolderRight);
    EXPECT_EQ(rawText(QStringLiteral("SELECT COUNT(*) FROM QELShortcut WHERE ID = %1").arg(m_rows.systemShortcut)),
              QStringLiteral("1"));
}

TEST_P(NavigatorTest, AnOrdinaryUserReordersCreatesAndDeletesWhereHisRightsAllow)
{
    if (IsSkipped())
        return;
    addClerk();
    QELNavigator& first = open(QStringLiteral("clerk"), QStringLiteral("pw"));
    first.show();
    // His order is his to keep.
    select(m_rows.sales);
    // SALES swaps with the next sibling the clerk can see, Registers. It needs no folder right,
    // since the order is stored in his own rights rows.
    QTest::keyClick(first.tree(), Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(childTexts(node(0)), (QStringList{"Registers", "SALES"}));
    // The move changes only the navigator's order; Cleanup writes it to the rights rows, so the
    // database is read after it.
    first.Cleanup();
    const auto place = [&](int32_t folder) {
        return rawText(QStringLiteral("SELECT QELTreeSortNo FROM QELUTrees WHERE IDQELUser = %1 AND IDQELTree = %2")
                           .arg(m_clerk)
                           .arg(folder))
            .toInt();
    };
    // Only the relation is checked, since the numbers are shared with folders on other levels,
    // such as orders.
    EXPECT_LT(place(m_rows.registers), place(m_rows.sales));

    // A folder in ORDERS, where he may make folders, with his rights row...
    QELNavigator& nav = open(QStringLiteral("clerk"), QStringLiteral("pw"));
    select(m_rows.orders);
    nav.addFolder(true);
    const int32_t fresh = rawText(QStringLiteral("SELECT MAX(ID) FROM QELTree")).toInt();
    EXPECT_EQ(rawText(QStringLiteral("SELECT IDQELTree FROM QELTree WHERE ID = %1").arg(fresh)),
              QString::number(m_rows.orders));
    // rawText joins several rows with commas, so a lone id also proves that the new folder has
    // just one rights row.
    EXPECT_EQ(rawText(QStringLiteral("SELECT IDQELUser FROM QELUTrees WHERE IDQELTree = %1").arg(fresh)),
              QString::number(m_clerk));
    ASSERT_TRUE(node(fresh));
    // ...and deleted again, where he may delete, with every user's rights rows.
    connect()->insertRow(QStringLiteral("QELUTrees"), {QStringLiteral("IDQELUser"), QStringLiteral("IDQELTree")},
                         {Variant(m_admin->UserID()), Variant(fresh)});
    // Selected again so that the tree's current node is surely the folder to delete.
    select(fresh);
    m_host.answer = 6;
    EXPECT_EQ(qeltest::errorOf([&] { nav.deleteFolder(true); }), 0);
    EXPECT_EQ(rawText(QStringLiteral("SELECT COUNT(*) FROM QELTree WHERE ID = %1").arg(fresh)), QStringLiteral("0"));
    // The administrator's row is gone too, although a clerk did the deleting.
    EXPECT_EQ(rightsRowsOf(fresh), 0);
    EXPECT_EQ(node(fresh), nullptr);
}

TEST_P(NavigatorTest, AFolderDeleteTheServerRefusesLeavesEverything)
{
    if (IsSkipped())
        return;
    // The clerk's right to delete in ORDERS is taken away after his
    // navigator read it: the server checks the rows it writes and refuses.
    addClerk();
    // A connection apart from the clerk's session, used to change his rights behind the
    // navigator's back.
    const auto c = connect();
    // The folder and its rights row have to be in place before open, because the navigator reads
    // them while it is built.
    const int32_t inner = c->insertRow(QStringLiteral("QELTree"), {QStringLiteral("NameENG"), QStringLiteral("IDQELTree")},
                                       {Variant(QStringLiteral("Inner")), Variant(m_rows.orders)});
    c->insertRow(QStringLiteral("QELUTrees"),
                 {QStringLiteral("IDQELUser"), QStringLiteral("IDQELTree"), QStringLiteral("QELTreeSortNo")},
                 {Variant(m_clerk), Variant(inner), Variant(4)});
    QELNavigator& nav = open(QStringLiteral("clerk"), QStringLiteral("pw"));
    // Runs after open, so the navigator still holds the old right for ORDERS and passes its own
    // check. If it ran before, the navigator would refuse by itself and the server's check would
    // not be reached.
    c->Execute(QStringLiteral("UPDATE QELUTrees SET DelFolder = False WHERE IDQELUser = %1 AND IDQELTree = %2")
                   .arg(m_clerk)
                   .arg(m_rows.orders),
               0);
    select(inner);
    m_host.answer = 6;
    EXPECT_EQ(qeltest::errorOf([&] { nav.deleteFolder(true); }), ds::err::PermissionDenied);
    EXPECT_EQ(rawText(QStringLiteral("SELECT COUNT(*) FROM QELTree WHERE ID = %1").arg(inner)), QStringLiteral("1"));
    // The folder and its rights row stand or fall together: a refused delete must not leave a
    // folder whose rights rows are already gone.
    EXPECT_EQ(rightsRowsOf(inner), 1);
    EXPECT_TRUE(node(inner));
}

TEST_P(NavigatorTest, RenamingWritesTheLanguagesAsTheNamesWereSetApart)
{
    if (IsSkipped())
        return;
    QELNavigator& nav = open();
    select(m_rows.sales);
    nav.addFolder(true);
    // This folder has had the same name in its languages since it was made, whereas sales has
    // "Sales" in NameENG and "Müük" in NameEST. That difference decides whether a rename writes
    // all the columns or one.
    const int32_t fresh = rawText(QStringLiteral("SELECT MAX(ID) FROM QELTree")).toInt();
    struct Case {
        const char* what;
        int32_t folder;
        int language;
        const char* option;   // NavigatorLanguage ("" none)
        const char* name;
        const char* eng;
        const char* est;
        const char* lat;
        const char* stored;   // Name
    };
    // The cases build on each other, so their order matters. For sales, the rename writes the
    // column of the interface language and then copies the column of NavigatorLanguage into Name.
    // Case three in numbers of columns: NameLAT becomes "Pārdošana", while Name takes "Selling"
    // from NameENG. In the last case "Pardavimas" is stored nowhere, and Name becomes "Pārdošana"
    // from NameLAT.
    const Case cases[] = {
        {"never set apart: every language", fresh, lang::English, "", "Cash", "Cash", "Cash", "Cash", "Cash"},
        {"set apart: the language's column", m_rows.sales, lang::English, "", "Selling", "Selling", "Müük", "", "Müük"},
        {"Name follows the navigator language", m_rows.sales, lang::Latvian, "english", "Pārdošana", "Selling", "Müük",
         "Pārdošana", "Selling"},
        {"an unknown navigator language is Estonian", m_rows.sales, lang::Estonian, "xyz", "Müügid", "Selling",
         "Müügid", "Pārdošana", "Müügid"},
        {"Lithuanian has no column: only Name again", m_rows.sales, lang::Lithuanian, "LAT", "Pardavimas", "Selling",
         "Müügid", "Pārdošana", "Pārdošana"},
    };
    for (const Case& c : cases) {
        // An empty option leaves the setting alone, so the first two cases run with the default,
        // under which Name follows NameEST.
        if (*c.option)
            option(QStringLiteral("Database"), QStringLiteral("NavigatorLanguage"), Variant(QString::fromUtf8(c.option)));
        UIStrings::setUILanguage(c.language);
        EXPECT_TRUE(nav.renameFolder(node(c.folder), QString::fromUtf8(c.name))) << c.what;
        EXPECT_EQ(folderName(c.folder, "NameENG"), QString::fromUtf8(c.eng)) << c.what;
        EXPECT_EQ(folderName(c.folder, "NameEST"), QString::fromUtf8(c.est)) << c.what;
        EXPECT_EQ(folderName(c.folder, "NameLAT"), QString::fromUtf8(c.lat)) << c.what;
        EXPECT_EQ(folderName(c.folder, "Name"), QString::fromUtf8(c.stored)) << c.what;
    }
    UIStrings::setUILanguage(lang::English);
    // NameFIN was empty before, so this shows that the first case filled every language and did
    // not just replace existing names.
    EXPECT_EQ(folderName(fresh, "NameFIN"), QStringLiteral("Cash"));
    // The last rename was in Lithuanian, which has no column. The node shows the English name in
    // capitals and not the text that was typed.
    EXPECT_EQ(node(m_rows.sales)->text(0), QStringLiteral("SELLING"));
    // An empty name or a folder gone: nothing stored, the node keeps its text.
    EXPECT_FALSE(nav.renameFolder(node(m_rows.sales), QString()));
    rawExec(m_db, QStringLiteral("DELETE FROM QELTree WHERE ID = %1").arg(fresh));
    // The row was deleted directly in the database, so the node still exists in the tree. The
    // rename has to notice that no row was changed and report false.
    EXPECT_FALSE(nav.renameFolder(node(fresh), QStringLiteral("Gone")));
    EXPECT_EQ(node(fresh)->text(0), QStringLiteral("CASH"));
}

TEST_P(NavigatorTest, AListRenameKeepsTheSuffixOutOfTheStoredName)
{
    if (IsSkipped())
        return;
    // A reference to a setting outside the test object, so the test sets it explicitly before
    // relying on it. While it is off, a rename goes to the Name column.
    FormInfo::useLanguageCaptions() = false;
    QELNavigator& nav = open();
    nav.show();
    select(m_rows.sales);
    // The same item is used for every rename below; it stays valid because a rename changes its
    // text without refilling the list.
    QListWidgetItem* zeta = m_nav->list()->item(4);
    m_nav->list()->setCurrentItem(zeta);
    // The rename item opens the list's editor; what the user confirms there is stored.
    auto rename = [&](const QString& typed) {
        nav.listMenuChosen(QELNavigator::ItemRename);
        // The editor is a child widget that the list creates for the edit. One from an earlier
        // rename may still be waiting for deletion, so only a visible one counts.
        QLineEdit* editor = nullptr;
        for (QLineEdit* e : nav.list()->findChildren<QLineEdit*>())
            if (e->isVisible())
                editor = e;
        // ASSERT leaves only the lambda, not the test, and it compiles because the lambda returns
        // nothing.
        ASSERT_TRUE(editor);
        editor->setText(typed);
        QTest::keyClick(editor, Qt::Key_Return);
        // Qt commits the text and closes the editor through a queued call after Return, so the
        // events have to run before the result can be checked.
        QApplication::processEvents();
    };
    struct Case {
        const char* typed;
        const char* shown;
        const char* stored;
    };
    // The suffix is removed if it was typed and added for display if it was not. The third case
    // follows from the second: the empty text is rejected, so "Invoices" remains.
    const Case cases[] = {
        {"Bills (document)", "Bills (document)", "Bills"},
        {"Invoices", "Invoices (document)", "Invoices"},
        {"", "Invoices (document)", "Invoices"},   // an empty name: the old text, nothing stored
    };
    for (const Case& c : cases) {
        rename(QString::fromUtf8(c.typed));
        EXPECT_EQ(zeta->text(), QString::fromUtf8(c.shown)) << c.typed;
        EXPECT_EQ(rawText(QStringLiteral("SELECT Name FROM QELShortcut WHERE ID = %1").arg(m_rows.zeta)),
                  QString::fromUtf8(c.stored)) << c.typed;
    }

    // With per-language captions only the language's caption changes; a
    // stored name stays.
    FormInfo::useLanguageCaptions() = true;
    rename(QStringLiteral("Bills"));
    // Still the name from the table above, since "Bills" went only into the language captions.
    EXPECT_EQ(rawText(QStringLiteral("SELECT Name FROM QELShortcut WHERE ID = %1").arg(m_rows.zeta)), QStringLiteral("Invoices"));
    EXPECT_TRUE(rawText(QStringLiteral("SELECT LCNames FROM QELShortcut WHERE ID = %1").arg(m_rows.zeta))
                    .contains(QStringLiteral("_3=Bills")));
}

TEST_P(NavigatorTest, CtrlUpAndDownMoveAFolderAndCleanupWritesTheOrder)
{
    if (IsSkipped())
        return;
    QELNavigator& nav = open();
    nav.show();
    select(m_rows.spare);
    // Moving a node takes it out of the tree and puts it back, which can lose its expanded state.
    // The folder is collapsed here so that this can be checked after it has moved.
    node(m_rows.sales)->setExpanded(false);
    // Spare is last and passes Registers, its neighbour above. It has to stay current, so that
    // repeated key presses keep moving the same folder.
    QTest::keyClick(nav.tree(), Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(childTexts(node(0)), (QStringList{"SALES", "SPARE", "Registers"}));
    EXPECT_EQ(nav.tree()->currentItem(), node(m_rows.spare));
    // Ctrl+Shift+Up is no move; Ctrl+Down on the last is none either.
    QTest::keyClick(nav.tree(), Qt::Key_Up, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(childTexts(node(0)), (QStringList{"SALES", "SPARE", "Registers"}));
    select(m_rows.sales);
    // SALES is the first sibling, so there is nothing above it to change places with and the order
    // stays.
    QTest::keyClick(nav.tree(), Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(childTexts(node(0)), (QStringList{"SALES", "SPARE", "Registers"}));
    QTest::keyClick(nav.tree(), Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(childTexts(node(0)), (QStringList{"SPARE", "SALES", "Registers"}));
    // A collapsed folder stays collapsed with its sub-folders under it.
    EXPECT_FALSE(node(m_rows.sales)->isExpanded());
    // The sub-folder has to travel with its parent.
    EXPECT_EQ(childTexts(node(m_rows.sales)), (QStringList{"ORDERS"}));

    // Until this call the moves exist only in the navigator; it writes them to the rights rows
    // that are read next.
    nav.Cleanup();
    // The top level's row has no folder id and is left out. The numbers order siblings only:
    // orders comes first although its parent sales is third, which does no harm because the tree
    // places it under sales anyway.
    const QString sortNos = rawText(QStringLiteral("SELECT IDQELTree FROM QELUTrees WHERE IDQELUser = %1 AND IDQELTree IS NOT NULL "
                                                   "ORDER BY QELTreeSortNo").arg(m_admin->UserID()));
    // The collection's order, every position written: orders kept its place
    // before the two siblings that swapped.
    EXPECT_EQ(sortNos, QStringLiteral("%1,%2,%3,%4").arg(m_rows.orders).arg(m_rows.spare).arg(m_rows.sales).arg(m_rows.registers));
}

TEST_P(NavigatorTest, ARightClickSelectsTheNodeAndTheMenuFollowsItsRights)
{
    if (IsSkipped())
        return;
    addClerk();
    QELNavigator& nav = open(QStringLiteral("clerk"), QStringLiteral("pw"));
    nav.show();
    // ORDERS has a usable rectangle only while its parent is expanded.
    nav.tree()->expandAll();
    QApplication::processEvents();
    QStringList shown;
    // Replaces the real pop-up, which would wait for a user, and records which of the two menus
    // was meant.
    nav.setMenuRunner([&](QMenu* menu, const QPoint&) { shown << (menu == nav.treeMenu() ? "tree" : "list"); });

    struct Case {
        const char* what;
        int32_t folder;
        bool newFolder, newShortcut, rename, del, exportItem;
    };
    // The clerk has the delete right for ORDERS itself, but the menu item is off because its
    // parent SALES does not grant it. For new folders and shortcuts the folder's own rights count,
    // so they are on for SALES and ORDERS and off for Registers.
    const Case cases[] = {
        {"root without rights", 0, false, false, false, false, false},
        {"system folder: no rename or delete", m_rows.registers, false, false, false, false, true},
        {"user folder under a root without rights", m_rows.sales, true, true, false, false, true},
        {"sub-folder of a folder that may create, not delete", m_rows.orders, true, true, true, false, true},
    };
    for (const Case& c : cases) {
        // Starting from the root shows that the right click itself moved the selection in the
        // cases for other folders. The menu items have to describe the clicked node, not the one
        // selected before.
        select(0);
        const QPoint at = nav.tree()->visualItemRect(node(c.folder)).center();
        nav.treeContextMenu(at);
        EXPECT_EQ(nav.tree()->currentItem(), node(c.folder)) << c.what;
        EXPECT_EQ(treeItem(QELNavigator::ItemNewFolder), c.newFolder) << c.what;
        EXPECT_EQ(treeItem(QELNavigator::ItemNewShortcut), c.newShortcut) << c.what;
        EXPECT_EQ(treeItem(QELNavigator::ItemRename), c.rename) << c.what;
        EXPECT_EQ(treeItem(QELNavigator::ItemDelete), c.del) << c.what;
        EXPECT_EQ(treeItem(QELNavigator::ItemExport), c.exportItem) << c.what;
        EXPECT_FALSE(treeItem(QELNavigator::ItemProperties)) << c.what;
    }
    // One entry for each case: the menu opens even where most of its items are off.
    EXPECT_EQ(shown.size(), 4);
    // No node under the pointer: no menu.
    nav.treeContextMenu(QPoint(nav.tree()->viewport()->width() - 2, nav.tree()->viewport()->height() - 2));
    // The count is unchanged, so the click on empty space did not reach the menu runner.
    EXPECT_EQ(shown.size(), 4);
}

TEST_P(NavigatorTest, TheListMenuFollowsTheItemAndTheFolderRights)
{
    if (IsSkipped())
        return;
    addClerk();
    QELNavigator& nav = open(QStringLiteral("clerk"), QStringLiteral("pw"));
    nav.show();
    // A runner that does nothing lets the test read the state of the items without a menu that
    // waits for input.
    nav.setMenuRunner([](QMenu*, const QPoint&) {});
    select(m_rows.sales);
    QApplication::processEvents();
    QListWidget* list = nav.list();
    struct Case {
        const char* what;
        int row;   // -1 empty space
        bool open, copy, rename, del, favourites, properties, exportItem;
    };
    // Row 0 is ORDERS, row 1 alpha1 and row 3 the system shortcut. Delete is off throughout, since
    // the clerk may delete neither folders nor shortcuts in SALES. A sub-folder can be opened, but
    // a further instance, favourites and properties need a shortcut.
    const Case cases[] = {
        {"empty space", -1, false, false, false, false, false, false, false},
        {"sub-folder", 0, true, false, true, false, false, false, false},
        {"user shortcut without the delete right", 1, true, true, true, false, true, false, true},
        {"system shortcut", 3, true, true, true, false, true, false, true},
    };
    for (const Case& c : cases) {
        const QPoint at = c.row < 0 ? QPoint(list->viewport()->width() - 2, list->viewport()->height() - 2)
                                    : list->visualItemRect(list->item(c.row)).center();
        nav.listContextMenu(at);
        EXPECT_EQ(listItemOn(QELNavigator::ItemOpen), c.open) << c.what;
        EXPECT_EQ(listItemOn(QELNavigator::ItemOpenCopy), c.copy) << c.what;
        EXPECT_EQ(listItemOn(QELNavigator::ItemRename), c.rename) << c.what;
        EXPECT_EQ(listItemOn(QELNavigator::ItemDelete), c.del) << c.what;
        EXPECT_EQ(listItemOn(QELNavigator::ItemFavourites), c.favourites) << c.what;
        EXPECT_EQ(listItemOn(QELNavigator::ItemProperties), c.properties) << c.what;
        EXPECT_EQ(listItemOn(QELNavigator::ItemExport), c.exportItem) << c.what;
        // The two New items depend on the open folder and not on the clicked item. The clerk may
        // create both in SALES, so they are on even over empty space.
        EXPECT_TRUE(listItemOn(QELNavigator::ItemNewFolder)) << c.what;
        EXPECT_TRUE(listItemOn(QELNavigator::ItemNewShortcut)) << c.what;
    }
    // Favourites: the description confirmed, the image by the form kind.
    list->setCurrentRow(4);
    // The host hands back this text as the confirmed description; an empty one counts as
    // cancelled.
    m_host.description = QStringLiteral("My invoices");
    nav.listMenuChosen(QELNavigator::ItemFavourites);
    // The host joins caption, image key and parameter with bars. The parameter is the shortcut's
    // id.
    EXPECT_EQ(m_host.linkBar, (QStringList{QStringLiteral("My invoices|form_doc|%1").arg(m_rows.zeta)}));
    m_host.description.clear();
    nav.listMenuChosen(QELNavigator::ItemFavourites);
    // Cancelling the description adds nothing, so only the first entry is there.
    EXPECT_EQ(m_host.linkBar.size(), 1);
}

TEST_P(NavigatorTest, ShortcutPropertiesAreReadOnlyWithoutTheRightOrForASystemComponent)
{
    if (IsSkipped())
        return;
    // A shortcut the database marks as a system component (sys_flags bit 1).
    raw(QStringLiteral("UPDATE QELShortcut SET sys_flags = 1 WHERE ID = %1").arg(m_rows.alpha2));
    // Added after the flag is set and before the loop, since the last case logs on as the clerk.
    addClerk();
    struct Case {
        const char* what;
        const char* user;
        int32_t shortcut;
        bool locked;
    };
    // Two kinds of system shortcut are kept apart. The one with a QELIndex may still be edited,
    // while alpha2, marked in sys_flags, is locked even for the administrator. The clerk's case
    // uses the ordinary zeta, so only his missing right on SALES can lock it.
    const Case cases[] = {
        {"a user's shortcut", "Admin", m_rows.zeta, false},
        {"a template's shortcut: its filter, order, report and default data may change", "Admin",
         m_rows.systemShortcut, false},
        {"a system component", "Admin", m_rows.alpha2, true},
        {"a folder without the properties right", "clerk", m_rows.zeta, true},
    };
    for (const Case& c : cases) {
        m_nav.reset();
        const QString user = QString::fromLatin1(c.user);
        QELNavigator& nav = open(user, user == QLatin1String("Admin") ? QStringLiteral("secret") : QStringLiteral("pw"));
        select(m_rows.sales);
        QListWidget* list = nav.list();
        // Searches by id instead of assuming a row, so the cases do not depend on how the list is
        // sorted.
        for (int i = 0; i < list->count(); ++i)
            if (const FormObjectPtr f = nav.shortcutOf(list->item(i)); f && f->ShID == c.shortcut)
                list->setCurrentRow(i);
        // Confirms that a shortcut is current before its properties are asked for; a sub-folder or
        // an unsuccessful search must not pass as a case.
        ASSERT_TRUE(nav.shortcutOf(list->currentItem())) << c.what;
        // The host lives as long as the test, so entries of the previous case are removed before
        // the count is checked.
        m_host.edited.clear();
        nav.listMenuChosen(QELNavigator::ItemProperties);
        ASSERT_EQ(m_host.edited.size(), 1u) << c.what;
        EXPECT_EQ(m_host.edited[0].shortcutId, c.shortcut) << c.what;
        EXPECT_FALSE(m_host.edited[0].isNew) << c.what;
        EXPECT_EQ(m_host.edited[0].locked, c.locked) << c.what;
    }
}

TEST_P(NavigatorTest, ImportAndExportGoThroughTheHostForTheSelectedFolder)
{
    if (IsSkipped())
        return;
    QELNavigator& nav = open();
    select(m_rows.sales);
    // Selecting a folder leaves no current item in its list, so the export falls back to the
    // folder itself.
    nav.Export();   // no list item: the folder
    nav.list()->setCurrentRow(4);
    nav.Export();   // a shortcut
    nav.list()->setCurrentRow(0);
    nav.Export();   // a sub-folder: nothing
    // Three calls but two entries: the sub-folder in row 0 is neither exported itself nor replaced
    // by the folder that is open.
    EXPECT_EQ(m_host.exports, (QStringList{QStringLiteral("QELTree:%1").arg(m_rows.sales),
                                           QStringLiteral("QELShortcut:%1").arg(m_rows.zeta)}));

    // A successful import rebuilds the tree and selects the same folder.
    rawExec(m_db, QStringLiteral("UPDATE QELTree SET NameENG = 'Selling' WHERE ID = %1").arg(m_rows.orders));
    select(m_rows.orders);
    nav.Import();
    ASSERT_EQ(m_host.imports.size(), 1u);
    // The host takes this id from the QELTreeID parameter and records -1 if it is missing, so the
    // check also proves that the parameter was passed.
    EXPECT_EQ(m_host.imports[0].second, m_rows.orders);
    // The import gets the connection of the session the folder belongs to, not a new one.
    EXPECT_EQ(m_host.imports[0].first, Sessions::item(1)->QELConnect());
    // The name was changed directly in the database, so the new text can come only from reading
    // the folders again.
    EXPECT_EQ(node(m_rows.orders)->text(0), QStringLiteral("SELLING"));
    // A failed import leaves the tree as it was.
    m_host.importResult = false;
    // Taken after the successful import, because the rebuild replaces the nodes and an older
    // pointer would no longer be valid.
    QTreeWidgetItem* before = node(m_rows.orders);
    nav.Import();
    // The same pointer means that the tree was not rebuilt, not merely that it looks the same.
    EXPECT_EQ(node(m_rows.orders), before);
}

TEST_P(NavigatorTest, RefreshKeepsTheListPositionAndLanguageChangeRelabels)
{
    if (IsSkipped())
        return;
    QELNavigator& nav = open();
    select(m_rows.sales);
    // Row 2 is alpha2 at this point.
    nav.list()->setCurrentRow(2);
    rawExec(m_db, QStringLiteral("DELETE FROM QELShortcut WHERE ID = %1").arg(m_rows.alpha1));
    // Goes through the command collection, so it also checks that the navigator is connected to
    // the command.
    QELCommands::instance().Execute(QStringLiteral("cmdRefreshNavigatorNode"));
    EXPECT_EQ(listShortcutIds(), (std::vector<int32_t>{m_rows.alpha2, m_rows.systemShortcut, m_rows.zeta}));
    // The position is kept by row number and not by shortcut: with alpha1 gone, row 2 is now the
    // system shortcut and alpha2 has moved up to row 1.
    EXPECT_EQ(nav.list()->currentRow(), 2);

    UIStrings::setUILanguage(lang::Estonian);
    // Setting the language does not change existing captions; this call rewrites the nodes and the
    // menu texts.
    nav.ChangeTreeLanguage();
    // Capitals have to work for letters outside ASCII too: "Müük" becomes "MÜÜK", while the system
    // folder below keeps its stored spelling.
    EXPECT_EQ(node(m_rows.sales)->text(0), QStringLiteral("MÜÜK"));
    EXPECT_EQ(node(m_rows.registers)->text(0), QStringLiteral("Registrid"));
    EXPECT_EQ(nav.treeAction(QELNavigator::ItemNewFolder)->text(), UIStrings::GetUIString(navtext::NewFolder));
    // The number of entries shows that relabelling did not append a second set of items to the
    // menu.
    EXPECT_EQ(nav.treeMenu()->actions().size(), 10);
    // Latvian: no Latvian names, so the English ones.
    UIStrings::setUILanguage(lang::Latvian);
    nav.ChangeTreeLanguage();
    EXPECT_EQ(node(m_rows.sales)->text(0), QStringLiteral("SALES"));
}

// Instantiates the parameterised tests for the database backends. A TEST_P is only a pattern and
// does not run without an instantiation.
QEL_SERVFUNC_BACKENDS(NavigatorTest);

}  // namespace
