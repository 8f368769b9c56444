// The field-path picker's tool window over real record types of the demo
// database: the tree its flags and levels build, typing in the path box
// (completion, folders opened on the way), the path box's keys, and OK,
// Cancel, Ctrl+F4 and the close box.
#include "../grid/grid_fixture.h"
#include "modal_answer.h"

#include "client/header/fieldpathpicker.h"
#include "shared/settings.h"
#include "shared/screenplace.h"
#include "shared/uistrings.h"
#include "support/look.h"
#include "support/qstring_print.h"

#include <QtTest/QTest>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

namespace headertest {
namespace {

using namespace qel;
using namespace qel::header;

class PathPickerTool : public gridtest::GridTest {
protected:
    // A tool window over the type's fields, built by the flags and levels.
    std::unique_ptr<FieldPathPicker> toolOver(const QString& type, int32_t flags, int levels, bool fromDOrder,
                                              const QString& emptyText = QStringLiteral("<no order>"))
    {
        auto picker = std::make_unique<FieldPathPicker>(nullptr, FieldPathPicker::Face::Tool);
        picker->setDataGlobals(m_admin);
        picker->setQELType(type);
        picker->setFlags(flags);
        picker->setLevels(levels);
        picker->setEmptyText(emptyText);
        picker->setFromDOrder(fromDOrder);
        EXPECT_TRUE(picker->BuildTree());
        return picker;
    }
    // The tag of the node of a key, "" when there is none.
    static QString tagAt(FieldPathPicker& picker, const QString& key)
    {
        QTreeWidgetItem* node = picker.tree()->nodeOfKey(key);
        return node ? pathTagName(FieldPathTree::tagOf(node)) : QString();
    }
    static QStringList topTexts(FieldPathPicker& picker)
    {
        QStringList texts;
        for (QTreeWidgetItem* item : picker.tree()->childrenOf(nullptr))
            texts << item->text(0);
        return texts;
    }
};

TEST_F(PathPickerTool, TheOrderDialogsTreeOffersTheEmptyEntryThenFieldsThenFoldersAndOnlyFieldsBelow)
{
    auto picker = toolOver(QStringLiteral("GRArticle"), 0x7002, 2, true);
    FieldPathTree& tree = *picker->tree();
    ASSERT_GT(tree.topLevelItemCount(), 3);
    QTreeWidgetItem* first = tree.topLevelItem(0);
    EXPECT_EQ(first->text(0), QStringLiteral("<no order>"));
    EXPECT_EQ(FieldPathTree::tagOf(first), PathTag::Empty);
    EXPECT_EQ(picker->LinkPath(), QString());   // the first node, clicked: the empty path
    // Plain fields by caption, then the folders by caption.
    QStringList plain, folders;
    bool folderSeen = false;
    for (int i = 1; i < tree.topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = tree.topLevelItem(i);
        if (tree.isFolder(item)) {
            folderSeen = true;
            folders << item->text(0);
            EXPECT_EQ(FieldPathTree::tagOf(item), PathTag::FolderNotExp) << item->text(0).toStdString();
            EXPECT_FALSE(item->icon(0).isNull()) << item->text(0).toStdString();
            ASSERT_EQ(item->childCount(), 1);
            EXPECT_EQ(FieldPathTree::tagOf(item->child(0)), PathTag::NoField);
        } else {
            EXPECT_FALSE(folderSeen) << "a field after the folders: " << item->text(0).toStdString();
            plain << item->text(0);
        }
    }
    const auto sorted = [](QStringList l) {
        std::stable_sort(l.begin(), l.end(), [](const QString& a, const QString& b) {
            return a.compare(b, Qt::CaseInsensitive) < 0;
        });
        return l;
    };
    EXPECT_EQ(plain, sorted(plain));
    EXPECT_EQ(folders, sorted(folders));
    EXPECT_TRUE(plain.contains(QStringLiteral("Code")));
    EXPECT_FALSE(plain.contains(QStringLiteral("ID")));
    EXPECT_TRUE(folders.contains(QStringLiteral("Units")));
    // The flags end with the build; a folder opened later shows its fields only.
    EXPECT_EQ(picker->Flags(), 0);
    QTreeWidgetItem* groups = tree.nodeOfKey(QStringLiteral("article groups"));
    ASSERT_TRUE(groups);
    groups->setExpanded(true);
    EXPECT_EQ(FieldPathTree::tagOf(groups), PathTag::Folder);
    ASSERT_GT(groups->childCount(), 1);
    for (int i = 0; i < groups->childCount(); ++i)
        EXPECT_EQ(FieldPathTree::tagOf(groups->child(i)), PathTag::Field) << groups->child(i)->text(0).toStdString();
    EXPECT_EQ(FieldPathTree::keyOf(groups->child(0)), QStringLiteral("article groups.") + groups->child(0)->text(0).toLower());
    // Opened once: opening again reads nothing more.
    const int children = groups->childCount();
    EXPECT_TRUE(tree.openFolder(groups));
    EXPECT_EQ(groups->childCount(), children);
}

struct TreeCase {
    const char* what;
    int32_t flags;
    int levels;
    // key -> tag after "partner" is opened (when it is there); "" absent
    std::vector<std::pair<const char*, const char*>> nodes;
};

TEST_F(PathPickerTool, FlagsAndLevelsDecideTheFoldersAndFields)
{
    const TreeCase cases[] = {
        {"references only",
         0x4000,
         5,
         {{"partner", "Folder"},
          {"sales invoice rows", ""},
          {"partner.currencies", "FolderNotExp"},
          {"partner.bank accounts", ""},
          {"id", ""},
          {"comments", "Field"}}},
        {"linked rows only",
         0x2000,
         5,
         {{"partner", ""}, {"sales invoice rows", "FolderNotExp"}, {"comments", "Field"}}},
        {"one level",
         0x7000,
         1,
         {{"partner", "Folder"}, {"partner.currencies", "FolderLast"}, {"partner.bank accounts", "FolderLast"}}},
        {"no level", 0x7000, 0, {{"partner", "FolderLast"}, {"partner.code", ""}}},
        {"ID offered", 0x7010, 5, {{"id", "Field"}, {"partner.id", "Field"}}},
        {"no links", 0x0000, 5, {{"partner", ""}, {"comments", "Field"}}},
    };
    for (const TreeCase& c : cases) {
        auto picker = toolOver(QStringLiteral("SDInvoice"), c.flags, c.levels, false);
        if (QTreeWidgetItem* partner = picker->tree()->nodeOfKey(QStringLiteral("partner")))
            picker->tree()->openFolder(partner);
        for (const auto& [key, tag] : c.nodes)
            EXPECT_EQ(tagAt(*picker, QString::fromLatin1(key)), QString::fromLatin1(tag)) << c.what << ": " << key;
        EXPECT_EQ(picker->Flags(), c.flags) << c.what;   // kept when not serving the order dialog
    }
}

TEST_F(PathPickerTool, ARootNodeHoldsEveryFieldAndPathsBeginBelowIt)
{
    auto picker = toolOver(QStringLiteral("GRArticle"), 0x7004, 2, false, QStringLiteral("Article"));
    FieldPathTree& tree = *picker->tree();
    ASSERT_EQ(tree.topLevelItemCount(), 1);
    QTreeWidgetItem* root = tree.topLevelItem(0);
    EXPECT_EQ(root->text(0), QStringLiteral("Article"));
    EXPECT_EQ(FieldPathTree::tagOf(root), PathTag::EmptyRoot);
    EXPECT_EQ(FieldPathTree::keyOf(root), QStringLiteral(".root"));
    EXPECT_TRUE(root->isExpanded());
    EXPECT_EQ(picker->LinkPath(), QString());
    QTreeWidgetItem* code = tree.nodeOfKey(QStringLiteral("code"));
    ASSERT_TRUE(code);
    EXPECT_EQ(code->parent(), root);
    picker->chooseNode(code);
    EXPECT_EQ(picker->LinkPath(), QStringLiteral("Code"));
    QTreeWidgetItem* name = tree.findPath(QStringLiteral("UNITS.name"));
    ASSERT_TRUE(name);
    EXPECT_EQ(name, tree.nodeOfKey(QStringLiteral("units.name")));
    EXPECT_EQ(tree.pathOf(name), QStringLiteral("Units.Name"));
    picker->chooseNode(root);
    EXPECT_EQ(picker->LinkPath(), QString());
}

TEST_F(PathPickerTool, AFolderIsChosenOnlyWhenFoldersAreSelectable)
{
    for (const bool selectable : {false, true}) {
        auto picker = toolOver(QStringLiteral("GRArticle"), selectable ? 0x7008 : 0x7000, 2, false);
        picker->chooseNode(picker->tree()->nodeOfKey(QStringLiteral("code")));
        ASSERT_EQ(picker->LinkPath(), QStringLiteral("Code"));
        QTreeWidgetItem* units = picker->tree()->nodeOfKey(QStringLiteral("units"));
        ASSERT_TRUE(units);
        picker->chooseNode(units);
        EXPECT_EQ(picker->LinkPath(), selectable ? QStringLiteral("Units") : QStringLiteral("Code")) << selectable;
        EXPECT_EQ(picker->tree()->currentItem(), units);
    }
}

struct TypingCase {
    const char* keys;
    const char* box;        // the path box's text
    const char* selected;   // its selected part
    const char* node;       // the key of the tree's current node; "" none
};

TEST_F(PathPickerTool, TypingInThePathBoxWalksTheTreeAndCompletesNames)
{
    const TypingCase cases[] = {
        {"c", "Code", "ode", "code"},
        {"co", "Code", "de", "code"},
        {"cos", "Cost price", "t price", "cost price"},
        {"COST", "Cost price", " price", "cost price"},  // the names as the tree spells them
        {"n", "Name", "ame", "name"},
        {"x", "x", "", ""},  // begins no name: nothing inserted, nothing selected
        {"units.n", "Units.Name", "ame", "units.name"},  // the folder opened on the way
        {"un.", "Units.Code", "Code", "units.code"},  // "." follows the folder's whole name
        {"units.", "Units.Code", "Code", "units.code"},
        {"units.x", "Units.x", "", ""},
        {"nothing.c", "Nothing.c", "", ""},  // no such folder ("N" as "Name" spells it)
        {"code.c", "Code.c", "", ""},  // a field is no folder
        // A designer types the fields' own names: they find the same nodes,
        // each level spelled as it was typed (caption or name).
        {"record_", "record_state", "state", "record state"},  // no caption begins so: the name completes
        {"GRU", "GRUnit", "nit", "units"},
        {"grunit.n", "GRUnit.Name", "ame", "units.name"},
        {"grunit.", "GRUnit.Code", "Code", "units.code"},
        {"units.NAME", "Units.Name", "", "units.name"},
        {"grunit.x", "GRUnit.x", "", ""},
    };
    for (const TypingCase& c : cases) {
        auto picker = toolOver(QStringLiteral("GRArticle"), 0x7002, 2, true);
        picker->show();
        QTest::keyClicks(picker->pathBox(), QString::fromLatin1(c.keys));
        EXPECT_EQ(picker->pathBox()->text(), QString::fromLatin1(c.box)) << c.keys;
        EXPECT_EQ(picker->pathBox()->selectedText(), QString::fromLatin1(c.selected)) << c.keys;
        EXPECT_EQ(FieldPathTree::keyOf(picker->tree()->currentItem()), QString::fromLatin1(c.node)) << c.keys;
    }
}

// Every level of the tree reads as its caption in the user's language; the
// node keeps the field's own name, and a path by captions, by names or by
// both finds it.
TEST_F(PathPickerTool, TheTreeNamesEachLevelByItsCaptionAndFindsCaptionsAndNames)
{
    auto picker = toolOver(QStringLiteral("SDInvoice"), 0x7000, 2, false);
    FieldPathTree& tree = *picker->tree();
    const struct {
        const char* name;
        QString caption;
    } system[] = {{"BookState", UIStrings::GetUIString(2773)}, {"record_state", UIStrings::GetUIString(2772)}};
    for (const auto& c : system) {
        QTreeWidgetItem* node = tree.findPath(QString::fromLatin1(c.name));
        ASSERT_TRUE(node) << c.name;
        EXPECT_EQ(node->text(0), c.caption) << c.name;
        EXPECT_EQ(FieldPathTree::nameOf(node), QString::fromLatin1(c.name));
    }
    QTreeWidgetItem* byNames = tree.findPath(QStringLiteral("partner.NAME"));
    ASSERT_TRUE(byNames);
    const QString captions = tree.pathOf(byNames);
    EXPECT_EQ(tree.namePathOf(byNames), QStringLiteral("Partner.Name"));
    EXPECT_EQ(tree.findPath(captions.toUpper()), byNames);
    EXPECT_EQ(tree.findPath(captions.section(QLatin1Char('.'), 0, 0) + QStringLiteral(".Name")), byNames);
    EXPECT_FALSE(tree.findPath(QStringLiteral("Partner.Nothing")));
    // The column holding the partner's ID reads as the link does: the
    // folder alone offers it.
    EXPECT_TRUE(tree.isFolder(tree.findPath(QStringLiteral("Partner"))));
    EXPECT_FALSE(tree.findPath(QStringLiteral("IDPartner")));
}

TEST_F(PathPickerTool, UpDownDeleteAndBackspaceInThePathBox)
{
    auto picker = toolOver(QStringLiteral("GRArticle"), 0x7002, 2, true);
    picker->show();   // an empty path: the empty entry
    EXPECT_EQ(FieldPathTree::tagOf(picker->tree()->currentItem()), PathTag::Empty);
    picker->hide();
    picker->setLinkPath(QStringLiteral("Cost price"));
    picker->show();
    QLineEdit* box = picker->pathBox();
    FieldPathTree* tree = picker->tree();
    // Shown: the node of the path is selected, the whole path too.
    EXPECT_EQ(FieldPathTree::keyOf(tree->currentItem()), QStringLiteral("cost price"));
    EXPECT_EQ(box->selectedText(), QStringLiteral("Cost price"));
    // Up and Down move as clicks do.
    QTest::keyClick(box, Qt::Key_Up);
    EXPECT_EQ(box->text(), QStringLiteral("Code"));
    QTest::keyClick(box, Qt::Key_Up);
    EXPECT_EQ(box->text(), QString());   // the empty entry
    EXPECT_EQ(FieldPathTree::tagOf(tree->currentItem()), PathTag::Empty);
    QTest::keyClick(box, Qt::Key_Up);    // nothing above the first node
    EXPECT_EQ(FieldPathTree::tagOf(tree->currentItem()), PathTag::Empty);
    QTest::keyClick(box, Qt::Key_Down);
    QTest::keyClick(box, Qt::Key_Down);
    EXPECT_EQ(box->text(), QStringLiteral("Cost price"));
    // A folder is selected but not chosen; inside an open folder Down goes to its first field.
    QTreeWidgetItem* units = tree->nodeOfKey(QStringLiteral("units"));
    ASSERT_TRUE(units);
    tree->setCurrentItem(units);
    EXPECT_EQ(box->text(), QStringLiteral("Cost price"));
    units->setExpanded(true);
    QTest::keyClick(box, Qt::Key_Down);
    EXPECT_EQ(box->text(), QStringLiteral("Units.Code"));
    QTest::keyClick(box, Qt::Key_Up);   // the parent, a folder: the box keeps the path
    EXPECT_EQ(tree->currentItem(), units);
    EXPECT_EQ(box->text(), QStringLiteral("Units.Code"));
    // The previous sibling's last child when it is open.
    QTest::keyClick(box, Qt::Key_Down);
    QTest::keyClick(box, Qt::Key_Down);
    QTest::keyClick(box, Qt::Key_Down);
    QTest::keyClick(box, Qt::Key_Down);   // past the folder's last field to the next folder
    EXPECT_EQ(FieldPathTree::keyOf(tree->currentItem()), QStringLiteral("vat rates"));
    QTest::keyClick(box, Qt::Key_Up);
    EXPECT_EQ(FieldPathTree::keyOf(tree->currentItem()), FieldPathTree::keyOf(units->child(units->childCount() - 1)));

    // Delete takes the completion away and leaves the tree where it is.
    box->clear();
    QTest::keyClicks(box, QStringLiteral("c"));
    ASSERT_EQ(box->selectedText(), QStringLiteral("ode"));
    QTest::keyClick(box, Qt::Key_Delete);
    EXPECT_EQ(box->text(), QStringLiteral("C"));
    EXPECT_EQ(FieldPathTree::keyOf(tree->currentItem()), QStringLiteral("code"));
    // Backspace takes the completion and the last letter typed, then walks again.
    box->clear();
    QTest::keyClicks(box, QStringLiteral("cos"));
    ASSERT_EQ(box->text(), QStringLiteral("Cost price"));
    QTest::keyClick(box, Qt::Key_Backspace);
    EXPECT_EQ(box->text(), QStringLiteral("Code"));
    EXPECT_EQ(box->selectedText(), QStringLiteral("de"));
    EXPECT_EQ(FieldPathTree::keyOf(tree->currentItem()), QStringLiteral("code"));
    // Backspace on everything typed: the empty entry, an empty box.
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClick(box, Qt::Key_Backspace);
    EXPECT_EQ(box->text(), QString());
    EXPECT_EQ(FieldPathTree::tagOf(tree->currentItem()), PathTag::Empty);
}

TEST_F(PathPickerTool, OkTakesThePathAndCancelCtrlF4AndTheCloseBoxLeaveItCancelled)
{
    auto picker = toolOver(QStringLiteral("GRArticle"), 0x7002, 2, true);
    picker->setLinkPath(QStringLiteral("Code"));
    qeltest::answerModal<FieldPathPicker>([](FieldPathPicker& p) {
        EXPECT_TRUE(p.Canceled());
        EXPECT_EQ(p.focusWidget(), p.pathBox());
        p.resize(300, 400);
        QTest::keyClicks(p.pathBox(), QStringLiteral("units.n"));
        QTest::mouseClick(p.okButton(), Qt::LeftButton);
    });
    EXPECT_TRUE(picker->showModal(nullptr));
    EXPECT_FALSE(picker->Canceled());
    EXPECT_EQ(picker->LinkPath(), QStringLiteral("Units.Name"));
    EXPECT_FALSE(picker->isVisible());
    EXPECT_EQ(QELSettings::instance().Value(QStringLiteral("FPWidth")).toDouble(), 300 * TwipsPerPixel);
    EXPECT_EQ(QELSettings::instance().Value(QStringLiteral("FPHeight")).toDouble(), 400 * TwipsPerPixel);

    const std::vector<std::function<void(FieldPathPicker&)>> closes = {
        [](FieldPathPicker& p) { QTest::mouseClick(p.cancelButton(), Qt::LeftButton); },
        [](FieldPathPicker& p) { QTest::keyClick(p.pathBox(), Qt::Key_F4, Qt::ControlModifier); },
        [](FieldPathPicker& p) { QTest::keyClick(p.pathBox(), Qt::Key_Escape); },
        [](FieldPathPicker& p) { p.close(); },
    };
    for (std::size_t i = 0; i < closes.size(); ++i) {
        const auto close = closes[i];
        qeltest::answerModal<FieldPathPicker>([close](FieldPathPicker& p) {
            QTest::keyClicks(p.pathBox(), QStringLiteral("cos"));
            close(p);
        });
        EXPECT_FALSE(picker->showModal(nullptr)) << i;
        EXPECT_TRUE(picker->Canceled()) << i;
        EXPECT_FALSE(picker->isVisible()) << i;
    }
    // The window is kept: a double click on a field takes it.
    qeltest::answerModal<FieldPathPicker>([](FieldPathPicker& p) {
        QTreeWidgetItem* name = p.tree()->nodeOfKey(QStringLiteral("name"));
        QTreeWidget* tree = p.tree();
        tree->scrollToItem(name);
        const QPoint at = tree->visualItemRect(name).center();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
    });
    EXPECT_TRUE(picker->showModal(nullptr));
    EXPECT_EQ(picker->LinkPath(), QStringLiteral("Name"));
}

TEST_F(PathPickerTool, ATypeIsOpenedOnlyThroughASession)
{
    FieldPathPicker picker(nullptr, FieldPathPicker::Face::Tool);
    picker.setQELType(QStringLiteral("GRArticle"));
    EXPECT_FALSE(picker.BuildTree());
    EXPECT_EQ(picker.tree()->topLevelItemCount(), 0);
    picker.setDataGlobals(m_admin);
    picker.setQELType(QStringLiteral("GRArticle"));
    EXPECT_TRUE(picker.BuildTree());
    EXPECT_GT(picker.tree()->topLevelItemCount(), 0);
    picker.setQELType(QStringLiteral("NoSuchType"));
    EXPECT_FALSE(picker.BuildTree());
}

TEST(PathPickerFlags, TheirPartsReadAndWriteTheirBitsAlone)
{
    FieldPathPicker picker(nullptr, FieldPathPicker::Face::Tool);
    EXPECT_EQ(picker.Flags(), 0x7000);
    EXPECT_EQ(picker.Levels(), 5);
    EXPECT_TRUE(picker.Canceled());
    picker.setFlags(0x7002);
    picker.setLinkKinds(0x4000);
    EXPECT_EQ(picker.Flags(), 0x4002);
    picker.setShowIDField(true);
    picker.setFoldersSelectable(true);
    EXPECT_EQ(picker.Flags(), 0x401A);
    EXPECT_TRUE(picker.ShowIDField());
    EXPECT_TRUE(picker.FoldersSelectable());
    EXPECT_EQ(picker.LinkKinds(), 0x4000);
    picker.setShowIDField(false);
    EXPECT_EQ(picker.Flags(), 0x400A);
}

class PathPickerLook : public qeltest::look::LookOf<gridtest::GridTest> {};

TEST_P(PathPickerLook, TheToolWindow)
{
    FieldPathPicker picker(nullptr, FieldPathPicker::Face::Tool);
    picker.setDataGlobals(m_admin);
    picker.setQELType(QStringLiteral("SDInvoice"));
    picker.setFlags(0x7002);
    picker.setLevels(2);
    picker.setEmptyText(UIStrings::GetUIString(172));
    ASSERT_TRUE(picker.BuildTree());
    picker.setWindowTitle(UIStrings::GetUIString(486));
    // The path as the box shows it: by captions in the picture's language.
    picker.setLinkPath(picker.tree()->pathOf(picker.tree()->findPath(QStringLiteral("Partner.Name"))));
    picker.show();
    look(&picker, "field-path-picker");
}
QEL_LOOK_TEST_SUITE(PathPickerLook);

}  // namespace
}  // namespace headertest
