// The navigator-rights page: the keys of its tree, where each folder hangs,
// a folder's sub-tree and ancestors, the state and icon of each kind of node
// (tables), and the page on both database kinds driven by clicks: a user's
// folders, Access given and taken with the whole sub-tree in one
// transaction with its audit entries, a failure mid-way that leaves
// nothing, the right boxes, users added and deleted on the users page.
#include "admin_fixture.h"

#include "admin/navrights/nav_icons.h"
#include "admin/navrights/nav_model.h"
#include "admin/navrights/navrights_page.h"
#include "admin/shell/admin_database.h"
#include "admin/shell/admin_page.h"
#include "admin/shell/admin_texts.h"
#include "qstring_print.h"
#include "shared/commands.h"

#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QTreeWidgetItemIterator>

using namespace qel;
using namespace qel::admin;
using namespace qel::admin::nav;

// Pins how a tree key tells its kind and its id. The root word and the shortcut letter match in
// either case. A leading underscore alone makes a folder key, so "_x" still counts as a folder
// although no number can be read from it, and its id falls to 0. "Other" is none of the three
// kinds and also gives 0, so an id of 0 says nothing about the kind; ask the predicates first.
TEST(NavModel, NodeKeys)
{
    struct Case {
        const char* key;
        bool root, folder, shortcut;
        int32_t id;
    } const cases[] = {
        {"Root", true, false, false, 0},   {"ROOT", true, false, false, 0},  {"_12", false, true, false, 12},
        {"S7", false, false, true, 7},     {"s7", false, false, true, 7},    {"_x", false, true, false, 0},
        {"Other", false, false, false, 0},
    };
    // Each check prints its key and is an EXPECT, so one wrong row names itself and the remaining
    // rows still run.
    for (const Case& c : cases) {
        const QString key = QLatin1String(c.key);
        EXPECT_EQ(isRoot(key), c.root) << c.key;
        EXPECT_EQ(isFolder(key), c.folder) << c.key;
        EXPECT_EQ(isShortcut(key), c.shortcut) << c.key;
        EXPECT_EQ(idOf(key), c.id) << c.key;
    }
    EXPECT_EQ(folderKey(5), QStringLiteral("_5"));
    EXPECT_EQ(shortcutKey(9), QStringLiteral("S9"));
}

// Names come as text lines of the form "_id=name", and shownName prefers such a name over the
// stored one. The stored name stays when the id has an empty entry (8) or no entry at all (4), so
// a folder is not left without a caption.
TEST(NavModel, NamesInTheProgramsLanguage)
{
    // The input mixes CRLF and LF line ends on purpose: a carriage return left on the first line
    // would make the name of id 3 differ from "Articles". The last line has no equals sign and
    // must not disturb the others.
    const QHash<int, QString> names = namesOfLines(QStringLiteral("_3=Articles\r\n_6=Artikuli\n_8=\r\nnoise"));
    EXPECT_EQ(names.value(3), QStringLiteral("Articles"));
    EXPECT_EQ(names.value(6), QStringLiteral("Artikuli"));
    EXPECT_EQ(shownName(QStringLiteral("Artiklid"), names, 3), QStringLiteral("Articles"));
    EXPECT_EQ(shownName(QStringLiteral("Artiklid"), names, 8), QStringLiteral("Artiklid"));   // empty there
    EXPECT_EQ(shownName(QStringLiteral("Artiklid"), names, 4), QStringLiteral("Artiklid"));   // none there
}

namespace {

// Each node as "key<parentKey" in the order given.
QStringList placed(const std::vector<TreeNode>& nodes)
{
    QStringList out;
    for (const TreeNode& n : nodes)
        out << n.key + QLatin1Char('<') + n.parentKey;
    return out;
}

// 1 Sales > 2 Invoices > 3 Old; 4 Stock at the top (parent 0); 5 Lost (its
// parent 99 is not there); 6 and 7 each other's parent; 8 its own parent.
const std::vector<FolderRow> kFolders = {
    {3, QStringLiteral("Old"), 2, {}},   {1, QStringLiteral("Sales"), 0, {}}, {2, QStringLiteral("Invoices"), 1, {}},
    {4, QStringLiteral("Stock"), 0, {}}, {5, QStringLiteral("Lost"), 99, {}}, {6, QStringLiteral("Loop A"), 7, {}},
    {7, QStringLiteral("Loop B"), 6, {}}, {8, QStringLiteral("Self"), 8, {}},
};

}  // namespace

// treeNodes has to cope with rows in any order and with broken parents. Folder 3 comes first in
// kFolders yet must be listed after 2, which must follow 1, so that a parent's node exists before
// its child is attached. A missing parent (5), a pair in a loop (6 and 7) and a folder under
// itself (8) all end at the root instead of vanishing or recursing without end.
TEST(NavModel, EveryFolderHangsUnderItsParentOrTheRoot)
{
    // Shortcuts 23 and 24 lie in folder 42, which is not in the list, and in folder 0, the top
    // level. Neither appears in the expected result: unlike a folder, a shortcut without a listed
    // folder is dropped, not moved to the root.
    const std::vector<ShortcutRow> shortcuts = {
        {20, QStringLiteral("Invoice"), 2, 2, {}},   {21, QStringLiteral("Invoices"), 1, 2, {}},
        {22, QStringLiteral("Articles"), 1, 4, {}},  {23, QStringLiteral("Nowhere"), 1, 42, {}},
        {24, QStringLiteral("No folder"), 1, 0, {}},
    };
    // The flag asks for shortcuts and the last argument becomes the root's caption. The second
    // call below passes false, so the same shortcuts yield no node, and folder 3 without its
    // parent 2 moves up to the root.
    const std::vector<TreeNode> nodes = treeNodes(kFolders, shortcuts, true, QStringLiteral("Database"));
    // An ASSERT, because front() on an empty vector is undefined.
    ASSERT_FALSE(nodes.empty());
    EXPECT_EQ(nodes.front().text, QStringLiteral("Database"));
    // Parents first, siblings by name, a folder's shortcuts after its sub-folders.
    EXPECT_EQ(placed(nodes), (QStringList{
                                 "Root<", "_6<Root", "_7<Root", "_5<Root", "_1<Root", "_2<_1", "_3<_2", "_8<Root",
                                 "_4<Root", "S20<_2", "S21<_2", "S22<_4",
                             }));
    // Without shortcuts, and a user's folders without their parent.
    EXPECT_EQ(placed(treeNodes({kFolders[0], kFolders[3]}, shortcuts, false, QString())),
              (QStringList{"Root<", "_3<Root", "_4<Root"}));
}

// A sub-tree starts with the folder itself and goes down; ancestors leave the folder out and run
// from the nearest upwards, so 3 gives {2, 1}. These are the two sets of folders that giving
// access touches on the page.
TEST(NavModel, SubtreesAndAncestors)
{
    // The table holds the edge cases too: folder 6, whose parent chain loops through 7, has only
    // itself as sub-tree and no ancestors, folder 5 with its missing parent likewise, and the
    // unknown folder 42 gives two empty lists.
    const FolderTree tree(kFolders);
    struct Case {
        int32_t folder;
        std::vector<int32_t> subtree;
        std::vector<int32_t> ancestors;
    } const cases[] = {
        {1, {1, 2, 3}, {}}, {3, {3}, {2, 1}}, {2, {2, 3}, {1}}, {5, {5}, {}},
        {6, {6}, {}},       {8, {8}, {}},     {42, {}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tree.subtree(c.folder), c.subtree) << c.folder;
        EXPECT_EQ(tree.ancestors(c.folder), c.ancestors) << c.folder;
    }
    // A user's folders are those with his rows.
    const UserRows rows({{1, 7, 2, {}}, {2, 7, 4, {}}, {3, 8, 1, {}}}, 7);
    // The rows read as row id, user, folder, flags. The third one belongs to user 8, so its folder
    // 1 (Sales) must not show up among the folders of user 7.
    QStringList names;
    for (const FolderRow& f : foldersOf(tree, rows))
        names << f.name;
    EXPECT_EQ(names, (QStringList{"Invoices", "Stock"}));
}

// Follows a node from rights rows to display: readState fills the node's entry in NodeInfos, then
// the icon names and the box states are derived from that entry alone. The rows cover the root, a
// folder with and without access, each shortcut type used here, and a shortcut that is not in the
// table.
TEST(NavModel, TheStateAndIconOfEachKindOfNode)
{
    Flags rootFlags;
    rootFlags.makeFolder = true;
    rootFlags.setPrperty = true;
    Flags folderFlags;
    folderFlags.delShortC = true;
    // User 7: the top level (folder 0) and folder 2; user 8 folder 4.
    const std::vector<RightsRow> all = {{1, 7, 0, rootFlags}, {2, 7, 2, folderFlags}, {3, 8, 4, {}}};
    // Only the rows of user 7 count. User 8 has a row for folder 4, yet "_4" must come out without
    // access, with the prohibited icons and its right boxes disabled.
    const UserRows rows(all, 7);
    const QHash<int32_t, ShortcutRow> shortcuts = {
        {20, {20, QStringLiteral("a"), 2, 2, {}}}, {21, {21, QStringLiteral("b"), 4, 4, {}}},
        {22, {22, QStringLiteral("c"), 8, 2, {}}}, {23, {23, QStringLiteral("d"), 32, 2, {}}},
        {24, {24, QStringLiteral("e"), 1, 4, {}}},
    };
    // One NodeInfos serves every case, so the order of the table matters: "_2" and "_4" are read
    // before the shortcuts inside them, whose access is that of the folder. S99 has no shortcut
    // row and comes out as type 1 without access.
    NodeInfos infos;
    struct Case {
        const char* key;
        bool access;
        Flags flags;
        int16_t type;
        const char* icon;
        const char* selected;
        bool accessEnabled;
        bool rightsEnabled;
    } const cases[] = {
        {"Root", true, rootFlags, 0, "ClosedFolder", "SelectedFolder", false, true},
        {"_2", true, folderFlags, 0, "ClosedFolder", "SelectedFolder", true, true},
        {"_4", false, {}, 0, "ProhibClosedFolder", "ProhibSelectedFolder", true, false},
        // Shortcuts after their folders: they take the folder's access.
        {"S20", true, {}, 2, "DshForm", "DshForm", false, false},
        {"S21", false, {}, 4, "ProhibDocForm", "ProhibDocForm", false, false},
        {"S22", true, {}, 8, "RptForm", "RptForm", false, false},
        {"S23", true, {}, 32, "ListForm", "ListForm", false, false},
        {"S24", false, {}, 1, "ProhibListForm", "ProhibListForm", false, false},
        {"S99", false, {}, 1, "ProhibListForm", "ProhibListForm", false, false},
    };
    for (const Case& c : cases) {
        const QString key = QLatin1String(c.key);
        readState(infos, key, rows, shortcuts);
        // States are filed under the upper-case key, so a lookup has to convert the key the same
        // way.
        const NodeInfo* r = infos.find(key.toUpper());
        // Stops here when no entry was made, since the lines below dereference it.
        ASSERT_NE(r, nullptr) << c.key;
        EXPECT_TRUE(r->loaded) << c.key;
        EXPECT_EQ(r->hasAccess, c.access) << c.key;
        EXPECT_EQ(r->flags, c.flags) << c.key;
        EXPECT_EQ(r->shortcutType, c.type) << c.key;
        EXPECT_EQ(iconName(key, *r), QLatin1String(c.icon)) << c.key;
        EXPECT_EQ(selectedIconName(key, *r), QLatin1String(c.selected)) << c.key;
        // The access box can be changed for folders only: the root has access but its box is
        // locked, and a shortcut merely mirrors its folder. The right boxes are enabled for the
        // root and for folders with access, never for a shortcut, whose rights show as empty.
        const Boxes b = boxesFor(key, *r);
        EXPECT_EQ(b.accessEnabled, c.accessEnabled) << c.key;
        EXPECT_EQ(b.access, c.access) << c.key;
        EXPECT_EQ(b.rightsEnabled, c.rightsEnabled) << c.key;
        EXPECT_EQ(b.rights, isShortcut(key) ? Flags() : c.flags) << c.key;
    }
    // The result is a text number by shortcut type: type 1 gives 96, the number the page test
    // below passes to adminText for the end of "Invoice list". Type 32 gives 0.
    EXPECT_EQ(shortcutSuffixText(1), 96);
    EXPECT_EQ(shortcutSuffixText(8), 99);
    EXPECT_EQ(shortcutSuffixText(32), 0);
}

namespace admintest {

// Folders 1 Sales > 2 Invoices > 3 Old > 4 Older, and 5 Stock; a shortcut
// in Invoices and one in Sales. The clerk sees the top level and Stock.
class NavRightsPageTest : public AdminPageTest<NavRightsPage> {
protected:
    // Builds the folders from the top down, because each insert needs the id of its parent. The
    // rows go in by plain SQL, so they bring no rights rows of their own, and access in these
    // tests comes from what is inserted here or clicked later.
    void prepare() override
    {
        sales = folder(QStringLiteral("Sales"), 0);
        invoices = folder(QStringLiteral("Invoices"), sales);
        old = folder(QStringLiteral("Old"), invoices);
        older = folder(QStringLiteral("Older"), old);
        stock = folder(QStringLiteral("Stock"), 0);
        // Gives Stock a different stored name, so a page that ignored the English name would show
        // "Ladu". It must come after folder(), which finds the new id by the name "Stock".
        dstest::rawExec(db, QStringLiteral("UPDATE QELTree SET Name = 'Ladu', NameENG = 'Stock' WHERE ID = %1").arg(stock));
        shortcut(QStringLiteral("Invoice list"), 1, invoices);
        shortcut(QStringLiteral("Sales report"), 8, sales);
        // Clears the clerk's rows first so that the exact lists compared later start from a known
        // state: "-:1:0:0:0:0,Stock:0:1:0:0:0".
        dstest::rawExec(db, QStringLiteral("DELETE FROM QELUTrees WHERE IDQELUser = %1").arg(clerkId));
        // The top-level row is the one that leaves IDQELTree out. It carries the rights shown at
        // the root, here MakeFolder alone.
        dstest::rawExec(db, QStringLiteral("INSERT INTO QELUTrees (IDQELUser, MakeFolder, DelFolder, MakeShortC, "
                                           "DelShortC, SetPrperty, QELTreeSortNo) VALUES (%1, TRUE, FALSE, "
                                           "FALSE, FALSE, FALSE, 0)")
                                .arg(clerkId));
        // Stock gets a different right, DelFolder, so a mix-up between the root's row and a
        // folder's row would show in the boxes.
        dstest::rawExec(db, QStringLiteral("INSERT INTO QELUTrees (IDQELUser, IDQELTree, MakeFolder, DelFolder, "
                                           "MakeShortC, DelShortC, SetPrperty, QELTreeSortNo) VALUES (%1, %2, "
                                           "FALSE, TRUE, FALSE, FALSE, FALSE, 0)")
                                .arg(clerkId)
                                .arg(stock));
    }

    // Inserts a folder and reads its id back by name, which works on both databases but needs each
    // name to be used once. A parent of 0 puts the folder at the top.
    int32_t folder(const QString& name, int32_t parent)
    {
        dstest::rawExec(db, QStringLiteral("INSERT INTO QELTree (Name, IDQELTree, Type, Flags) VALUES ('%1', %2, 0, 0)")
                                .arg(name)
                                .arg(parent));
        return dstest::rawValue(db, QStringLiteral("SELECT ID FROM QELTree WHERE Name = '%1'").arg(name)).toInt();
    }
    void shortcut(const QString& name, int type, int32_t in)
    {
        dstest::rawExec(db, QStringLiteral("INSERT INTO QELShortcut (Name, Type, IDQELTree, RequeryOnClick) "
                                           "VALUES ('%1', %2, %3, FALSE)")
                                .arg(name)
                                .arg(type)
                                .arg(in));
    }
    int32_t shortcutId(const QString& name) const
    {
        return dstest::rawValue(db, QStringLiteral("SELECT ID FROM QELShortcut WHERE Name = '%1'").arg(name)).toInt();
    }

    void chooseUser(const QString& name) { admintest::chooseUser(page->users(), name); }
    // Clicks the node, opening the folders above it with the Right key as a
    // user opens them.
    void chooseNode(const QString& key)
    {
        // Opens closed ancestors from the outermost inwards, because an item inside a closed
        // folder has no visible rectangle to click. For the "Invoice list" shortcut that means
        // Root, Sales, then Invoices. Each folder opened this way is also clicked, so the page
        // passes through its state before the target is chosen.
        QTreeWidget* t = page->tree();
        QTreeWidgetItem* target = page->node(key);
        // A failed ASSERT leaves this helper only, not the test that called it; the test goes on
        // with whichever node was current.
        ASSERT_NE(target, nullptr) << key.toStdString();
        std::vector<QTreeWidgetItem*> up;
        for (QTreeWidgetItem* p = target->parent(); p; p = p->parent())
            up.insert(up.begin(), p);
        for (QTreeWidgetItem* p : up) {
            if (p->isExpanded())
                continue;
            // The click makes the folder current; the Right key then acts on the current item and
            // expands it.
            QTest::mouseClick(t->viewport(), Qt::LeftButton, Qt::NoModifier, t->visualItemRect(p).center());
            QTest::keyClick(t, Qt::Key_Right);
            ASSERT_TRUE(p->isExpanded());
        }
        // The click goes to a point in the viewport, so the target has to be scrolled into view
        // before its rectangle is taken.
        t->scrollToItem(target);
        QTest::mouseClick(t->viewport(), Qt::LeftButton, Qt::NoModifier, t->visualItemRect(target).center());
        ASSERT_EQ(t->currentItem(), target);
    }
    void click(QCheckBox* b)
    {
        // A simulated click on a disabled box changes nothing, which would surface later as a
        // puzzling row mismatch; this reports it at the click.
        ASSERT_TRUE(b->isEnabled()) << b->objectName().toStdString();
        // Aims near the left edge, where the check mark sits. A box stretched wider than its label
        // does not react to a click in the empty part, so its centre would be unreliable.
        QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, QPoint(6, b->height() / 2));
    }
    // The icon shown is that of the name.
    bool showsIcon(const QString& key, const QString& icon) const
    {
        // Checks both the name derived from the page's state and the picture on the node, since
        // the state could be right while the item still carries its old icon. QIcon has no
        // comparison, so both icons are rendered at 16 pixels and compared as images. The key must
        // be a node now in the tree.
        const NodeInfo* r = page->state(key);
        return r && iconName(key, *r) == icon
               && page->node(key)->icon(0).pixmap(16).toImage()
                      == qel::admin::nav::navIcon(icon).pixmap(16).toImage();
    }
    // The clerk's folders by their English names ("-" for the top level) with their five rights as 0/1.
    QString clerkRows() const
    {
        // The LEFT JOIN keeps the top-level row, which has no folder to join and so falls through
        // to '-'. Sorting by the shown name makes the result independent of the order in which
        // rows were inserted.
        return dstest::rawRows(db, QStringLiteral("SELECT COALESCE(T.NameENG, T.Name, '-'), U.MakeFolder, "
                                                  "U.DelFolder, U.MakeShortC, U.DelShortC, U.SetPrperty FROM "
                                                  "QELUTrees U LEFT JOIN QELTree T ON T.ID = U.IDQELTree WHERE "
                                                  "U.IDQELUser = %1 ORDER BY COALESCE(T.NameENG, T.Name, '-')")
                                       .arg(clerkId));
    }
    // The audit entries of the rights rows: "action:description".
    QString auditRows() const
    {
        // Ordering by ID gives the order of writing. In these tests a row added logs 8, a row
        // changed 4 and a row deleted 16, each with the user's name as description.
        return dstest::rawRows(db, QStringLiteral("SELECT Action, Description FROM QELLog WHERE QELType = "
                                                  "'QELUTrees' ORDER BY ID"));
    }

    int32_t sales = 0, invoices = 0, old = 0, older = 0, stock = 0;
};

}  // namespace admintest
using namespace admintest;

// Reads the page without changing any rights: first the tree as it opens, then the icons and boxes
// for the clerk, then the tree cut down to his own folders.
TEST_P(NavRightsPageTest, TheTreeAndTheChosenUsersState)
{
    ASSERT_EQ(page->users()->topLevelItemCount(), 2);
    EXPECT_EQ(page->users()->topLevelItem(0)->text(0), QStringLiteral("Admin"));
    EXPECT_TRUE(page->showTreeBox()->isChecked());
    EXPECT_TRUE(page->showShortcutsBox()->isChecked());
    EXPECT_EQ(page->node(QStringLiteral("Root"))->text(0), adminText(admintext::TabDatabase));
    const QString invoiceList = shortcutKey(shortcutId(QStringLiteral("Invoice list")));
    const QString salesReport = shortcutKey(shortcutId(QStringLiteral("Sales report")));
    // The caption is the shortcut's name followed by the text for its type, number 96 for type 1.
    EXPECT_EQ(page->node(invoiceList)->text(0), QStringLiteral("Invoice list ") + adminText(96));
    EXPECT_EQ(page->node(invoiceList)->parent(), page->node(folderKey(invoices)));
    EXPECT_EQ(page->node(folderKey(stock))->text(0), QStringLiteral("Stock"));   // its English name

    chooseUser(QStringLiteral("clerk"));
    ASSERT_EQ(page->currentUser(), clerkId);
    EXPECT_TRUE(showsIcon(QStringLiteral("Root"), QStringLiteral("ClosedFolder")));
    EXPECT_TRUE(showsIcon(folderKey(stock), QStringLiteral("ClosedFolder")));
    EXPECT_TRUE(showsIcon(folderKey(older), QStringLiteral("ProhibClosedFolder")));
    // "Sales report" is of type 8 and lies in Sales, for which the clerk has no row, so it gets
    // the prohibited report icon.
    EXPECT_TRUE(showsIcon(salesReport, QStringLiteral("ProhibRptForm")));
    // The root: Access shown but not to be changed; its rights from the top-level row.
    chooseNode(QStringLiteral("Root"));
    EXPECT_FALSE(page->accessBox()->isEnabled());
    EXPECT_TRUE(page->accessBox()->isChecked());
    EXPECT_TRUE(page->rightBox(Right::MakeFolder)->isChecked());
    EXPECT_FALSE(page->rightBox(Right::DelFolder)->isChecked());
    chooseNode(folderKey(stock));
    EXPECT_TRUE(page->accessBox()->isEnabled());
    EXPECT_TRUE(page->rightBox(Right::DelFolder)->isChecked());
    EXPECT_FALSE(page->rightBox(Right::MakeFolder)->isChecked());
    // Invoices has no row for the clerk, so there is nothing a right box could change and they are
    // disabled until access is given.
    chooseNode(folderKey(invoices));
    EXPECT_FALSE(page->accessBox()->isChecked());
    EXPECT_FALSE(page->rightBox(Right::MakeFolder)->isEnabled());
    chooseNode(invoiceList);
    EXPECT_FALSE(page->accessBox()->isEnabled());
    EXPECT_FALSE(page->rightBox(Right::SetPrperty)->isEnabled());

    // Only his folders: the root and Stock.
    click(page->showTreeBox());
    QStringList keys;
    // Walks every item of the tree, hidden levels included, so a leftover folder or shortcut would
    // appear in the list. Stock holds no shortcut, hence just two keys.
    for (QTreeWidgetItemIterator it(page->tree()); *it; ++it)
        keys << NavRightsPage::keyOf(*it);
    EXPECT_EQ(keys, (QStringList{QStringLiteral("Root"), folderKey(stock)}));
    EXPECT_TRUE(showsIcon(folderKey(stock), QStringLiteral("ClosedFolder")));
    // Another user, then the clerk again: each shows his own.
    chooseUser(QStringLiteral("Admin"));
    // Stock was inserted without a rights row for Admin, so it is missing from his own folders
    // even though he is the administrator.
    EXPECT_EQ(page->node(folderKey(stock)), nullptr);
    chooseUser(QStringLiteral("clerk"));
    EXPECT_NE(page->node(folderKey(stock)), nullptr);
}

// Runs one user through giving access, changing a right, taking access from a whole branch, and
// taking it while the tree shows only his folders. The rows and the audit list are compared in
// full after the main steps, so an extra or missing row fails as well.
TEST_P(NavRightsPageTest, AccessGivesAndTakesAWholeSubtreeWithItsAuditEntries)
{
    chooseUser(QStringLiteral("clerk"));
    chooseNode(folderKey(old));
    // Old has no row, so the click gives access: its sub-tree (Old, Older) plus its ancestors
    // (Invoices, Sales) makes four new rows and four entries of action 8. The ancestors are needed
    // for the folder to be reachable from the root.
    click(page->accessBox());
    // Old, Older below it and its ancestors, with the table's defaults; the top-level row as it was.
    EXPECT_EQ(clerkRows(), QStringLiteral("-:1:0:0:0:0,Invoices:0:0:0:0:0,Old:0:0:0:0:0,Older:0:0:0:0:0,"
                                          "Sales:0:0:0:0:0,Stock:0:1:0:0:0"));
    EXPECT_EQ(auditRows(), QStringLiteral("8:clerk,8:clerk,8:clerk,8:clerk"));
    EXPECT_TRUE(page->accessBox()->isChecked());
    EXPECT_TRUE(page->rightBox(Right::MakeFolder)->isEnabled());
    EXPECT_TRUE(showsIcon(folderKey(sales), QStringLiteral("ClosedFolder")));
    EXPECT_TRUE(showsIcon(folderKey(older), QStringLiteral("ClosedFolder")));
    // The shortcut has no row of its own; its icon changes because Invoices gained access as an
    // ancestor of Old.
    EXPECT_TRUE(showsIcon(shortcutKey(shortcutId(QStringLiteral("Invoice list"))), QStringLiteral("ListForm")));

    // Given again higher up: the rows there keep their rights.
    chooseNode(folderKey(old));
    // Changes one row, which adds the single entry of action 4 between the four 8s and the four
    // 16s below.
    click(page->rightBox(Right::MakeShortC));
    chooseNode(folderKey(sales));
    click(page->accessBox());   // takes Sales and everything below it
    // Taking access goes downwards only: the four rows from Sales to Older are gone, while the
    // top-level row and Stock, which lies outside the branch, stay.
    EXPECT_EQ(clerkRows(), QStringLiteral("-:1:0:0:0:0,Stock:0:1:0:0:0"));
    EXPECT_EQ(auditRows(), QStringLiteral("8:clerk,8:clerk,8:clerk,8:clerk,4:clerk,16:clerk,16:clerk,16:clerk,16:clerk"));
    EXPECT_TRUE(showsIcon(folderKey(older), QStringLiteral("ProhibClosedFolder")));
    EXPECT_FALSE(page->rightBox(Right::MakeFolder)->isEnabled());

    // Taken while only his folders show: the folder leaves the tree, the root is chosen.
    click(page->showTreeBox());
    chooseNode(folderKey(stock));
    click(page->accessBox());
    EXPECT_EQ(clerkRows(), QStringLiteral("-:1:0:0:0:0"));
    EXPECT_EQ(page->node(folderKey(stock)), nullptr);
    // The chosen node has just been removed, so the selection must move to one that still exists.
    EXPECT_EQ(NavRightsPage::keyOf(page->tree()->currentItem()), QStringLiteral("Root"));
}

// Gives access to Old while the database rejects one of the four inserts, then repeats the click
// with the obstacle gone. Rows, audit entries, box and icons must all be back at their starting
// point in between.
TEST_P(NavRightsPageTest, AFailureMidwayLeavesEveryRowAsItWas)
{
    // The database refuses the row of Older, the second of four.
    if (onServer()) {
        // PostgreSQL needs a function for the trigger to call, whereas SQLite takes the condition
        // and the error inside the trigger itself; both refuse just the row whose folder is Older.
        dstest::rawExec(db, QStringLiteral("CREATE FUNCTION refuse_older() RETURNS trigger LANGUAGE plpgsql AS "
                                           "$$ BEGIN IF NEW.idqeltree = %1 THEN RAISE EXCEPTION 'refused'; END IF; "
                                           "RETURN NEW; END $$")
                                .arg(older));
        dstest::rawExec(db, QStringLiteral("CREATE TRIGGER refuse_older BEFORE INSERT ON QELUTrees FOR EACH ROW "
                                           "EXECUTE FUNCTION refuse_older()"));
    } else {
        // In SQLite, ABORT undoes the failing statement but keeps earlier ones and leaves the
        // transaction open. Rows inserted before it therefore disappear only if the page rolls the
        // transaction back.
        dstest::rawExec(db, QStringLiteral("CREATE TRIGGER refuse_older BEFORE INSERT ON QELUTrees WHEN "
                                           "NEW.IDQELTree = %1 BEGIN SELECT RAISE(ABORT, 'refused'); END")
                                .arg(older));
    }
    const QString before = clerkRows();
    chooseUser(QStringLiteral("clerk"));
    chooseNode(folderKey(old));
    ScriptedAnswers answers;
    // One OK is scripted for the message that reports the failure.
    answers.answer({answer::OK});
    click(page->accessBox());
    ASSERT_EQ(answers.asked().size(), 1);
    // Compares only the start of the message, built with an empty argument, because the detail
    // that follows may differ between the two databases.
    EXPECT_TRUE(answers.asked().front().startsWith(adminText(admintext::NavRightsUnchanged, {QString()})));
    EXPECT_EQ(clerkRows(), before);
    EXPECT_EQ(auditRows(), QString());
    // The click itself had ticked the box, so the page must set it back to match the rows.
    EXPECT_FALSE(page->accessBox()->isChecked());
    EXPECT_TRUE(showsIcon(folderKey(old), QStringLiteral("ProhibClosedFolder")));
    EXPECT_TRUE(showsIcon(folderKey(invoices), QStringLiteral("ProhibClosedFolder")));

    // Once the database takes it, the same click goes through.
    dstest::rawExec(db, onServer() ? QStringLiteral("DROP TRIGGER refuse_older ON QELUTrees")
                                   : QStringLiteral("DROP TRIGGER refuse_older"));
    // The box is unticked again after the failure, so this click gives access once more rather
    // than taking it.
    click(page->accessBox());
    EXPECT_EQ(answers.left(), 0u);
    EXPECT_EQ(clerkRows(), QStringLiteral("-:1:0:0:0:0,Invoices:0:0:0:0:0,Old:0:0:0:0:0,Older:0:0:0:0:0,"
                                          "Sales:0:0:0:0:0,Stock:0:1:0:0:0"));
    EXPECT_EQ(auditRows(), QStringLiteral("8:clerk,8:clerk,8:clerk,8:clerk"));
}

// Each click on a right box changes one flag of the chosen node's row and writes its own entry of
// action 4. At the root SetPrperty goes on and MakeFolder, set by prepare(), goes off; at Stock
// MakeShortC joins DelFolder, giving "0:1:1:0:0".
TEST_P(NavRightsPageTest, ARightBoxSetsOneFlagOfTheRow)
{
    // Holds no answers, as none of these clicks should bring up a message.
    ScriptedAnswers none;
    chooseUser(QStringLiteral("clerk"));
    chooseNode(QStringLiteral("Root"));
    click(page->rightBox(Right::SetPrperty));
    click(page->rightBox(Right::MakeFolder));
    chooseNode(folderKey(stock));
    click(page->rightBox(Right::MakeShortC));
    EXPECT_EQ(clerkRows(), QStringLiteral("-:0:0:0:0:1,Stock:0:1:1:0:0"));
    EXPECT_EQ(auditRows(), QStringLiteral("4:clerk,4:clerk,4:clerk"));
    // The boxes show the rows when the node is chosen again.
    chooseNode(QStringLiteral("Root"));
    EXPECT_TRUE(page->rightBox(Right::SetPrperty)->isChecked());
    EXPECT_FALSE(page->rightBox(Right::MakeFolder)->isChecked());
    // The administrator's rows are untouched.
    EXPECT_EQ(dstest::rawValue(db, QStringLiteral("SELECT COUNT(*) FROM QELUTrees WHERE IDQELUser <> %1 AND "
                                                  "(MakeFolder = FALSE OR SetPrperty = FALSE)")
                                       .arg(clerkId))
                  .toInt(),
              0);
}

// The users page reports its changes through commands, and this page must follow them without
// being reopened. The test sends those commands itself after preparing the database.
TEST_P(NavRightsPageTest, FollowsTheUsersAddedAndDeleted)
{
    chooseUser(QStringLiteral("clerk"));
    const int32_t id = addUser(admin, QStringLiteral("Anna"), QStringLiteral("pw"));
    dstest::rawExec(db, QStringLiteral("INSERT INTO QELUTrees (IDQELUser, IDQELTree, MakeFolder, DelFolder, "
                                       "MakeShortC, DelShortC, SetPrperty, QELTreeSortNo) VALUES (%1, %2, TRUE, "
                                       "FALSE, FALSE, FALSE, FALSE, 0)")
                            .arg(id)
                            .arg(sales));
    // Sent after Anna's user and rights row are stored, so the data is there when the page reacts.
    // Adding passes name and id, deleting the name alone.
    QELCommands::instance().Execute(adminevent::AddUser, Variant(QStringLiteral("Anna")), Variant(id));
    ASSERT_EQ(page->users()->topLevelItemCount(), 3);
    // The new user goes to the end of the list, after Admin and clerk, and the chosen user stays
    // the clerk.
    EXPECT_EQ(page->users()->topLevelItem(2)->text(0), QStringLiteral("Anna"));
    EXPECT_EQ(page->currentUser(), clerkId);
    chooseUser(QStringLiteral("Anna"));
    chooseNode(folderKey(sales));
    EXPECT_TRUE(page->accessBox()->isChecked());
    EXPECT_TRUE(page->rightBox(Right::MakeFolder)->isChecked());

    dstest::rawExec(db, QStringLiteral("DELETE FROM QELUTrees WHERE IDQELUser = %1").arg(id));
    QELCommands::instance().Execute(adminevent::DeleteUser, Variant(QStringLiteral("Anna")));
    ASSERT_EQ(page->users()->topLevelItemCount(), 2);
    // Anna was the chosen user when she was deleted, so the page falls back to the first in the
    // list, whose id is kept in the item's UserRole data.
    EXPECT_EQ(page->currentUser(), page->users()->topLevelItem(0)->data(0, Qt::UserRole).toInt());
    // A name not listed changes nothing.
    QELCommands::instance().Execute(adminevent::DeleteUser, Variant(QStringLiteral("Nobody")));
    EXPECT_EQ(page->users()->topLevelItemCount(), 2);
}

// The TEST_P cases above run only once instantiated; this does so for both kinds of database, and
// onServer() tells a test which one it is on.
DS_ON_BOTH_BACKENDS(NavRightsPageTest);
