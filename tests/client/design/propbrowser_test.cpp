// The form designer's property browser over a fake layout object: the rows of
// each property group, the toolbar per group, values shown through the rows'
// lists, new, delete and the moves, and edits written back (a place holder
// made a field first, clearing a field's data asking to delete it); the field
// editor's script button and Esc; the field-path picker's rules; the window's
// look in every language.
#include "client/design/propbrowser/fieldeditor.h"
#include "client/design/propbrowser/linkinfodialog.h"
#include "client/design/propbrowser/propertybrowser.h"
#include "client/design/propbrowser/proptable.h"
#include "client/design/propbrowser/treecombo.h"
#include "client/document/docobject.h"
#include "client/document/prophandler.h"
#include "components/dataserver/cache/record_cache.h"
#include "components/layout/linkinfo.h"
#include "shared/namecaptions.h"
#include "shared/propsheet.h"
#include "shared/uistrings.h"
#include "support/look.h"

#include <QtGui/QAction>
#include <QtTest/QTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QToolButton>

#include <gtest/gtest.h>

#include <map>

namespace {

using namespace qel;
using design::PropertyBrowserWindow;
using Button = PropertyBrowserWindow::Button;

// A layout object of a few items per group, each a map of property values;
// it records the calls that change something.
class FakeLayout : public ILayoutProps {
public:
    // An item is known by its layout id. In group 8 a negative id marks a place holder, a cell
    // without a field. The default of 1 is overridden wherever the fixture and AddPropOB build an
    // item.
    struct Item {
        int32_t loid = 1;
        std::map<QString, Variant> props;
    };
    // Both maps are keyed by group number and read with operator[], so a group never filled acts
    // as an empty list with index 0 selected, and the methods below must still check the range.
    std::map<int32_t, std::vector<Item>> groups;
    std::map<int32_t, int> selected;
    // The log holds changes, additions, removals and shifts, in call order. Reads and selections
    // leave no entry, so a test can compare the whole vector without listing them.
    std::vector<QString> calls;
    // Turns down ChangeProp only; adding, removing and shifting still work while it is set.
    bool refuse = false;
    bool noEdit = false;

    // The selected item, or null when the index is negative or past the end. The pointer goes into
    // the vector, so it must not be kept across a call that adds or erases items of the group.
    Item* current(int32_t g)
    {
        auto& items = groups[g];
        const int i = selected[g];
        return i >= 0 && i < int(items.size()) ? &items[std::size_t(i)] : nullptr;
    }
    static QString lower(const QString& s) { return s.toLower(); }
    Variant ReadProp(int32_t g, const QString& name) override
    {
        // Answered before the item is looked up, so the question gets its answer even for a group
        // with no items.
        if (name == QLatin1String("_noedit_"))
            return Variant(noEdit);
        Item* item = current(g);
        if (!item)
            return Variant();
        // The map orders its keys by case, so find would miss a name spelled in another case. The
        // walk over all entries ignores case instead.
        for (const auto& [key, value] : item->props)
            if (key.compare(name, Qt::CaseInsensitive) == 0)
                return value;
        return Variant();
    }
    bool ChangeProp(int32_t g, const QString& name, const Variant& value) override
    {
        // Logged before the refusal check, so a refused change still leaves its line. Objects are
        // written as "obj" because a test checks their contents separately. Name and value go into
        // one arg call, so a percent sign in the name cannot be taken for the value's place.
        calls.push_back(QStringLiteral("Change %1 %2=%3").arg(g).arg(name, value.isObject() ? QStringLiteral("obj") : value.toString()));
        Item* item = current(g);
        if (refuse || !item)
            return false;
        item->props[name] = value;
        return true;
    }
    // The log shows the id as the caller passed it in, since loid is never assigned here. The
    // selection does not move to a new item either; that is left to the caller.
    bool AddPropOB(int32_t g, int32_t& loid) override
    {
        calls.push_back(QStringLiteral("Add %1 %2").arg(g).arg(loid));
        // Group 8 has a fixed set of cells, so adding turns the selected one into a field with id
        // 100 and the list keeps its length. Its properties stay as they were.
        if (g == 8) {   // a place holder becomes a field
            if (Item* item = current(g))
                item->loid = 100;
            return true;
        }
        // The new id is the old size plus one, so with two items present the third gets id 3. It
        // starts without properties, and the caller has to write the caption.
        groups[g].push_back(Item{int32_t(groups[g].size()) + 1, {}});
        return true;
    }
    bool RemovePropOB(int32_t g) override
    {
        calls.push_back(QStringLiteral("Remove %1").arg(g));
        auto& items = groups[g];
        const int i = selected[g];
        if (i < 0 || i >= int(items.size()))
            return false;
        // The cell stays in the list as an empty place holder, so the indexes of the other cells
        // do not shift.
        if (g == 8) {   // a field becomes a place holder
            items[std::size_t(i)] = Item{-1, {}};
            return true;
        }
        items.erase(items.begin() + i);
        // The selection stays at the same index, which is now the next item, or falls back to the
        // last one. With three items and index 1 it remains 1; removing the only item gives -1,
        // which current() treats as nothing selected.
        selected[g] = std::min(i, int(items.size()) - 1);
        return true;
    }
    // 0 stands for no item, which keeps it apart from the negative id of a place holder.
    int32_t GetLayoutID(int32_t g) override
    {
        Item* item = current(g);
        return item ? item->loid : 0;
    }
    // Names an item for the item list: its caption first, then its expression. Here the lookup is
    // exact, so these two keys must be stored spelled just so. An index out of range gives an
    // empty string.
    QString GetPropOBName(int32_t g, int16_t i) override
    {
        auto& items = groups[g];
        if (i < 0 || i >= int16_t(items.size()))
            return QString();
        const auto& props = items[std::size_t(i)].props;
        const auto caption = props.find(QStringLiteral("Caption"));
        if (caption != props.end())
            return caption->second.toString();
        // An item with neither caption nor expression is named as a design
        // tool names an empty value, in the user's language.
        const auto expr = props.find(QStringLiteral("Expr"));
        return expr != props.end() ? expr->second.toString() : UIStrings::GetUIString(captions::text::Empty);
    }
    bool SelectProbOB(int32_t g, int16_t i) override
    {
        // The index is stored unchecked; current() and the other readers do the range check when
        // they use it.
        selected[g] = i;
        return true;
    }
    int16_t GetSelectedPropOB(int32_t g) override { return int16_t(selected[g]); }
    bool ShiftPropOB(int32_t g, int32_t direction) override
    {
        calls.push_back(QStringLiteral("Shift %1 %2").arg(g).arg(direction));
        auto& items = groups[g];
        const int i = selected[g];
        // Direction 3 goes one place towards the front and 1 one place towards the end. Any other
        // direction leaves the target equal to the start, so the call is logged but returns false.
        const int to = direction == 3 ? i - 1 : direction == 1 ? i + 1 : i;
        if (to == i || to < 0 || to >= int(items.size()))
            return false;
        // The items change places and the selection follows the moved one, so repeated shifts
        // carry the same item along.
        std::swap(items[std::size_t(i)], items[std::size_t(to)]);
        selected[g] = to;
        return true;
    }
};

// Each test gets a fresh window joined to the handler, and a fake layout with two columns in group
// 2, one item in group 64, and a place holder and a field in group 8. Nothing is shown until bind
// hands the fake to the handler.
class PropBrowserTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UIStrings::InitUIStrings();
        // The handler is a single instance shared by the whole test program, so whatever an
        // earlier test bound has to go first.
        PropHandler::instance().reset();
        PropertyBrowserWindow::Host host;
        // The question is recorded and answered from answerYes at once, so no message box waits
        // for a user and the test can check the wording afterwards.
        host.ask = [this](const QString& q) {
            questions.push_back(q);
            return answerYes;
        };
        // Stands in for running the dialog modally: the hook works the dialog's widgets and must
        // accept or reject it. Without a hook the dialog is cancelled. The counter goes up in
        // either case.
        host.runLinkDialog = [this](design::LinkInfoDialog& d) {
            ++linkDialogs;
            if (onLinkDialog)
                onLinkDialog(d);
            else
                d.reject();
        };
        window = std::make_unique<PropertyBrowserWindow>(host);
        // The link holds a bare pointer to the window, so the handler has to let go of it before
        // the window is destroyed; TearDown keeps that order.
        PropHandler::instance().setBrowser(std::make_shared<design::BrowserLink>(window.get()));
        // The two columns differ on purpose in type, lock and cell style. "Odd" is not among the
        // cell styles the row offers while "Fixed" is, which lets a test see both outcomes.
        FakeLayout::Item c1{11, {{QStringLiteral("Caption"), Variant(QStringLiteral("Code"))},
                                 {QStringLiteral("Type"), Variant(int32_t(1))},
                                 {QStringLiteral("Expr"), Variant(QStringLiteral("Code"))},
                                 {QStringLiteral("Locked"), Variant(true)},
                                 {QStringLiteral("CellStyle"), Variant(QStringLiteral("Odd"))}}};
        FakeLayout::Item c2{12, {{QStringLiteral("Caption"), Variant(QStringLiteral("Name"))},
                                 {QStringLiteral("Type"), Variant(int32_t(4))},
                                 {QStringLiteral("Expr"), Variant(QStringLiteral("Name"))},
                                 {QStringLiteral("Locked"), Variant(false)},
                                 {QStringLiteral("CellStyle"), Variant(QStringLiteral("Fixed"))}}};
        fake.groups[2] = {c1, c2};
        fake.groups[64] = {FakeLayout::Item{5, {{QStringLiteral("MultiRow"), Variant(true)}}}};
        // Index 0 is the place holder, and index 0 is also what is selected at first, so tests
        // that want the real field must choose item 1.
        fake.groups[8] = {FakeLayout::Item{-1, {}}, FakeLayout::Item{21, {{QStringLiteral("Expr"), Variant(QStringLiteral("Partner"))},
                                                                        {QStringLiteral("Row"), Variant(int32_t(1))},
                                                                        {QStringLiteral("Col"), Variant(int32_t(1))}}}};
    }
    void TearDown() override
    {
        // The handler goes first, because its browser link points at the window that the next line
        // destroys.
        PropHandler::instance().reset();
        window.reset();
    }
    // The argument is a bit mask of groups, so 2 | 64 asks for two tabs. The handler gets the
    // address of the fake, which the fixture owns and which outlives the window.
    void bind(int16_t groups)
    {
        PropHandler& ph = PropHandler::instance();
        ph.setPBType(groups);
        ph.setOB(&fake);
        ph.setEnabled(true);
        ph.setPBActive(true);
    }
    // Qt calls a child visible only when its ancestors are shown as well, so a false result can
    // also mean that the window is not up.
    bool shown(Button b) const { return window->button(b)->isVisible(); }

    FakeLayout fake;
    std::unique_ptr<PropertyBrowserWindow> window;
    std::vector<QString> questions;
    bool answerYes = true;
    int linkDialogs = 0;
    // Tests set this to drive the link dialog; left empty, each dialog is rejected.
    std::function<void(design::LinkInfoDialog&)> onLinkDialog;
};

// Keeps the order of the rows, so comparing the joined keys checks their sequence as well as their
// presence.
QStringList keysOf(const std::vector<design::PropEntry>& rows)
{
    QStringList keys;
    for (const auto& e : rows)
        keys << e.key;
    return keys;
}

TEST(PropTable, RowsOfEveryGroupInTheirOrder)
{
    UIStrings::InitUIStrings();
    // The keys are joined by single spaces. Where a literal is split over two lines the first part
    // must end in a space, or two keys would run together. Groups 1 and 32 have no rows at all.
    const struct {
        int32_t group;
        const char* keys;
    } cases[] = {
        {2, "Caption Type Expr Format ValueFilter Locked LinkInfo ListShow Script When Valid OnGetStyle OnDisplay Skip "
            "Translated CellStyle ProgName Refresh ScriptName Feature"},
        {4, "Caption Expr Filter Order Locked List Browser BrowMode Rows Cols ColWidth LinkInfo When Valid OnGetStyle "
            "OnAddNew OnDelete QELIndex"},
        {8, "Type Expr Format Locked LinkInfo ListShow Script When Valid OnGetStyle OnDisplay Skip Translated CellStyle "
            "ProgName Refresh Feature"},
        {16, "Caption Expr Filter Order Locked Master MultiRow Alternate When Valid OnGetStyle OnAddNew OnDelete ProgName"},
        {64, "Locked MultiRow Alternate LinkInfo When Valid OnGetStyle OnAddNew OnDelete QELIndex"},
        {1, ""},
        {32, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(keysOf(design::PropTable::builtIn().rowsFor(c.group)).join(QLatin1Char(' ')), QLatin1String(c.keys))
            << "group " << c.group;
}

TEST(PropTable, ValuesAndTheirTexts)
{
    UIStrings::InitUIStrings();
    const auto rows = design::PropTable::builtIn().rowsFor(4);
    // Returns a copy of the entry. A key missing from the group gives a default entry, so the
    // expectations fail with a readable message and nothing is dereferenced that does not exist.
    const auto entry = [&](const char* key) {
        for (const auto& e : rows)
            if (e.key == QLatin1String(key))
                return e;
        return design::PropEntry();
    };
    // Caption's label: text 398 with its first letter upper-cased; QELIndex as it stands.
    const QString name = UIStrings::GetUIString(398);
    EXPECT_EQ(entry("Caption").label(), name.left(1).toUpper() + name.mid(1));
    EXPECT_EQ(entry("QELIndex").label(), QStringLiteral("QELIndex"));
    // These three stay as named variables because the table below points at them; a pointer to the
    // lambda's temporary result would dangle.
    const design::PropEntry mode = entry("BrowMode");
    const design::PropEntry locked = entry("Locked");
    const design::PropEntry expr = entry("Expr");
    const struct {
        const design::PropEntry* e;
        Variant value;
        QString text;
    } shown[] = {
        {&mode, Variant(int32_t(2)), UIStrings::GetUIString(81)},
        {&mode, Variant(int32_t(0)), UIStrings::GetUIString(83)},
        {&mode, Variant(int32_t(9)), QString()},   // not in the list: empty
        {&locked, Variant(true), UIStrings::GetUIString(2)},
        {&locked, Variant(false), UIStrings::GetUIString(3)},
        {&expr, Variant(QStringLiteral("Partner.Name")), QStringLiteral("Partner.Name")},
    };
    for (const auto& c : shown)
        EXPECT_EQ(c.e->textOf(c.value), c.text) << c.e->key.toStdString();
    // A text back to its value, any case; one not in the list is 0.
    EXPECT_EQ(mode.valueOf(UIStrings::GetUIString(82).toUpper()).toLong(), 3);
    // The kind is checked next to the number, because a fallback of another kind could also
    // convert to 0. It has to be a 32-bit integer like the listed values.
    EXPECT_EQ(mode.valueOf(QStringLiteral("no such")).kind(), Variant(int32_t(0)).kind());
    EXPECT_EQ(mode.valueOf(QStringLiteral("no such")).toLong(), 0);
    EXPECT_TRUE(locked.valueOf(UIStrings::GetUIString(2)).toBool());
    // Expr has no list of values, so its text passes through unchanged in both directions.
    EXPECT_EQ(expr.valueOf(QStringLiteral("Partner.Code")).toString(), QStringLiteral("Partner.Code"));
}

TEST_F(PropBrowserTest, TabsInTheirOrderAndTheToolbarOfEachGroup)
{
    bind(int16_t(2 | 8 | 64 | 1 | 4 | 16));
    // The tabs follow the browser's own order, neither that of the bits nor that of the mask as
    // written. The first tab, group 8, is the one selected at the start.
    EXPECT_EQ(window->tabGroups(), (std::vector<int32_t>{8, 2, 1, 16, 4, 64}));
    EXPECT_EQ(window->curGroup(), 8);
    const struct {
        int32_t group;
        // Indexed by the numeric value of Button, so reordering that enum means reordering every
        // row here.
        bool shown[6];
    } cases[] = {
        {2, {true, true, false, false, true, true}},
        {4, {true, true, false, false, true, true}},
        {16, {true, true, false, false, true, true}},
        {1, {true, true, false, false, false, false}},   // moves that do nothing are not offered
        {8, {false, true, true, true, true, true}},
        {64, {false, false, false, false, false, false}},
    };
    for (const auto& c : cases) {
        window->selectGroup(c.group);
        // Stops the test if the tab was not taken, since the checks below would otherwise compare
        // another group's toolbar.
        ASSERT_EQ(window->curGroup(), c.group);
        for (int b = 0; b < 6; ++b)
            EXPECT_EQ(shown(Button(b)), c.shown[b]) << "group " << c.group << " button " << b;
    }
}

TEST_F(PropBrowserTest, ValuesShownThroughTheRowsLists)
{
    bind(int16_t(2 | 64));
    ASSERT_EQ(window->curGroup(), 2);
    EXPECT_EQ(window->itemList()->count(), 2);
    EXPECT_EQ(window->itemList()->itemText(1), QStringLiteral("Name"));
    EXPECT_EQ(window->valueText(QStringLiteral("Caption")), QStringLiteral("Code"));
    EXPECT_EQ(window->valueText(QStringLiteral("Type")), UIStrings::GetUIString(14));
    EXPECT_EQ(window->valueText(QStringLiteral("Locked")), UIStrings::GetUIString(2));
    EXPECT_EQ(window->valueText(QStringLiteral("CellStyle")), QString());   // not in its list
    window->chooseItem(1);
    // Choosing in the window must reach the layout object, since the object's selection decides
    // which item the property reads come from.
    EXPECT_EQ(fake.selected[2], 1);
    EXPECT_EQ(window->valueText(QStringLiteral("Type")), UIStrings::GetUIString(33));
    EXPECT_EQ(window->valueText(QStringLiteral("CellStyle")), UIStrings::GetUIString(92));
    // Link information shows its own text.
    auto link = layout::LinkInfo::make();
    link->setFormIndex(QStringLiteral("QELArticles"));
    // Put straight into the fake, behind the window's back, so the row shows it only after
    // ReadSheets.
    fake.groups[2][1].props[QStringLiteral("LinkInfo")] = Variant(ObjectPtr(link));
    window->ReadSheets();
    EXPECT_EQ(window->valueText(QStringLiteral("LinkInfo")), link->displayText());
    // A change told through the handler shows the value's own text; keys not in the table change nothing.
    PropHandler::instance().ChangeInPB(2, QStringLiteral("Locked"), Variant(true));
    // The text here comes from the variant itself and not from the row's list, unlike the check of
    // the same row further up, which expects text 2.
    EXPECT_EQ(window->valueText(QStringLiteral("Locked")), Variant(true).toString());
    PropHandler::instance().ChangeInPB(2, QStringLiteral("Width"), Variant(int32_t(900)));
    EXPECT_EQ(window->valueText(QStringLiteral("Width")), QString());
    window->selectGroup(64);
    EXPECT_EQ(window->valueText(QStringLiteral("MultiRow")), UIStrings::GetUIString(2));
}

TEST_F(PropBrowserTest, EditsWrittenBackOrRefused)
{
    bind(int16_t(2));
    // The cases run in order on the same item and build on each other: the second is the same text
    // only because the first has just stored "Article code".
    const struct {
        const char* key;
        QString typed;
        // An unknown type still counts as written: its text turns into 0 and that value is sent to
        // the object.
        bool written;
        QString call;   // the change the object hears; "" none
    } cases[] = {
        {"Caption", QStringLiteral("Article code"), true, QStringLiteral("Change 2 Caption=Article code")},
        {"Caption", QStringLiteral("ARTICLE CODE"), false, QString()},   // the same text in another case
        {"Type", UIStrings::GetUIString(33), true, QStringLiteral("Change 2 Type=4")},
        {"Type", QStringLiteral("no such type"), true, QStringLiteral("Change 2 Type=0")},
        {"Locked", UIStrings::GetUIString(3), true, QStringLiteral("Change 2 Locked=False")},
    };
    for (const auto& c : cases) {
        fake.calls.clear();
        EXPECT_EQ(window->editValue(QLatin1String(c.key), c.typed), c.written) << c.key;
        // The log is cleared before each case, so an empty log means that the edit stopped in the
        // browser and the object never heard of it.
        EXPECT_EQ(fake.calls.empty() ? QString() : fake.calls.back(), c.call) << c.key;
    }
    // The item list follows a new caption.
    EXPECT_EQ(window->itemList()->itemText(0), QStringLiteral("Article code"));
    // A refused change keeps the old text.
    fake.refuse = true;
    // This differs from the locked item below: the object does hear the change and says no, and
    // the window must then go back to the stored text.
    EXPECT_FALSE(window->editValue(QStringLiteral("Caption"), QStringLiteral("Other")));
    EXPECT_EQ(window->valueText(QStringLiteral("Caption")), QStringLiteral("Article code"));
    // An item the form does not let change takes no edit.
    fake.refuse = false;
    fake.noEdit = true;
    fake.calls.clear();
    EXPECT_FALSE(window->editValue(QStringLiteral("Caption"), QStringLiteral("Other")));
    // An empty log shows that the browser asks the object about the lock before it tries to write.
    EXPECT_TRUE(fake.calls.empty());
    // Read-only: values read, toolbar disabled.
    fake.noEdit = false;
    // This switch belongs to the window and works without the object's "_noedit_" answer, which
    // has just been set back to false.
    window->setDisableEdit(true);
    EXPECT_FALSE(window->button(Button::New)->isEnabled());
    EXPECT_FALSE(window->editValue(QStringLiteral("Caption"), QStringLiteral("Other")));
}

TEST_F(PropBrowserTest, UpAndDownInTheEditorTakeTheValueAndGoToTheNeighbouringRow)
{
    bind(int16_t(2));
    window->resize(340, 420);
    window->show();
    // Key events and focus need a window that is really on screen, so the test waits for it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    PropSheet* sheet = window->sheet();
    for (const auto& [key, down] : {std::pair{Qt::Key_Down, true}, std::pair{Qt::Key_Up, false}}) {
        // The editor the sheet opened on the row gone to is left by Esc.
        if (sheet->editing() && window->openEditor())
            QTest::keyClick(window->openEditor()->textBox(), Qt::Key_Escape);
        ASSERT_FALSE(sheet->editing());
        // The property the key goes to.
        const QModelIndex format = sheet->indexOf(QStringLiteral("Format"), 1);
        // The neighbour is found by moving the sheet's own selection, so the test does not depend
        // on which rows the sheet puts around Format. startEdit then goes back to Format.
        sheet->setCurrentIndex(down ? sheet->indexBelow(format) : sheet->indexAbove(format));
        const QString neighbour = sheet->selectedKey();
        ASSERT_FALSE(neighbour.isEmpty());
        fake.calls.clear();
        design::FieldEditor* editor = window->startEdit(QStringLiteral("Format"));
        ASSERT_NE(editor, nullptr);
        // The second round types another text, because the first one is already stored and an
        // unchanged value might not be written at all.
        const QString typed = down ? QStringLiteral("0.00") : QStringLiteral("0.000");
        // Selects the old text so that typing replaces it. In the second round the editor starts
        // with "0.00", and the new text would otherwise be mixed into it.
        QTest::keyClick(editor->textBox(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor->textBox(), typed);
        QTest::keyClick(editor->textBox(), key);
        // The whole log is compared, so a value written twice, once by the key and once by the
        // editor closing, would fail here.
        EXPECT_EQ(fake.calls, (std::vector<QString>{QStringLiteral("Change 2 Format=") + typed}));
        EXPECT_EQ(sheet->selectedKey(), neighbour);
    }
}

TEST_F(PropBrowserTest, TheLinkRowOpensTheLinkEditorAndWritesItsCopy)
{
    bind(int16_t(2));
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    window->chooseItem(1);   // a link column whose path leads nowhere: only the kind is offered
    auto stored = layout::LinkInfo::make();
    // The form id is there to be lost: the edited copy must end with 0 while this stored object
    // keeps 5, which proves that the dialog worked on a copy.
    stored->setSlot(layout::LinkInfo::FormID, Variant(5));
    stored->setSlot(layout::LinkInfo::LinkText, Variant(QStringLiteral("Old")));
    fake.groups[2][1].props[QStringLiteral("LinkInfo")] = Variant(ObjectPtr(stored));
    window->ReadSheets();
    ASSERT_EQ(window->valueText(QStringLiteral("LinkInfo")), QStringLiteral("Old"));

    // A click on the row opens the editor; OK with "Document" writes the edited copy.
    QStringList kinds;
    onLinkDialog = [&](design::LinkInfoDialog& d) {
        for (int i = 0; i < d.kinds()->count(); ++i)
            kinds << d.kinds()->itemText(i);
        EXPECT_EQ(d.forms()->count(), 0);
        // The kind is found by its item data, not by its place in the list, so the number matches
        // the LinkType expected below.
        d.kinds()->setCurrentIndex(d.kinds()->findData(2));
        QTest::mouseClick(d.okButton(), Qt::LeftButton);
    };
    fake.calls.clear();
    // visualRect gives viewport coordinates, which is why the click goes to the viewport and not
    // to the sheet itself.
    const QRect row = window->sheet()->visualRect(window->sheet()->indexOf(QStringLiteral("LinkInfo"), 1));
    QTest::mouseClick(window->sheet()->viewport(), Qt::LeftButton, {}, row.center());
    // Keeps the event loop running until the count is reached, so the test holds whether the
    // dialog opens within the click or a little later.
    QTRY_COMPARE(linkDialogs, 1);
    EXPECT_EQ(kinds, (QStringList{UIStrings::GetUIString(149), UIStrings::GetUIString(150), UIStrings::GetUIString(151)}));
    ASSERT_EQ(fake.calls, std::vector<QString>{QStringLiteral("Change 2 LinkInfo=obj")});
    const auto written = std::dynamic_pointer_cast<layout::LinkInfo>(
        fake.groups[2][1].props[QStringLiteral("LinkInfo")].toObject());
    ASSERT_TRUE(written);
    // Compares the pointers: the row must receive another object, not the stored one changed in
    // place.
    EXPECT_NE(written, stored);
    EXPECT_EQ(written->number(layout::LinkInfo::LinkType), 2);
    EXPECT_EQ(written->number(layout::LinkInfo::FormID), 0);
    EXPECT_EQ(stored->number(layout::LinkInfo::FormID), 5);
    EXPECT_EQ(window->valueText(QStringLiteral("LinkInfo")), written->displayText());

    // Enter on the row opens it too; Cancel writes nothing, nor does a refused change show.
    fake.groups[2][1].props[QStringLiteral("LinkInfo")] = Variant(ObjectPtr(stored));
    window->ReadSheets();
    onLinkDialog = nullptr;
    fake.calls.clear();
    window->sheet()->setFocus();
    window->sheet()->selectKey(QStringLiteral("LinkInfo"));
    QTest::keyClick(window->sheet(), Qt::Key_Return);
    EXPECT_EQ(linkDialogs, 2);
    EXPECT_TRUE(fake.calls.empty());
    // Accepting gives an edited copy to write, and the refusal then has to leave the old link text
    // on the row.
    onLinkDialog = [](design::LinkInfoDialog& d) { d.accept(); };
    fake.refuse = true;
    EXPECT_FALSE(window->editLink());
    EXPECT_EQ(window->valueText(QStringLiteral("LinkInfo")), QStringLiteral("Old"));
    // An item without link information gets a new one.
    fake.refuse = false;
    fake.groups[2][0].props.erase(QStringLiteral("LinkInfo"));
    window->chooseItem(0);
    onLinkDialog = [](design::LinkInfoDialog& d) {
        d.kinds()->setCurrentIndex(d.kinds()->findData(4));
        d.accept();
    };
    EXPECT_TRUE(window->editLink());
    const auto made = std::dynamic_pointer_cast<layout::LinkInfo>(
        fake.groups[2][0].props[QStringLiteral("LinkInfo")].toObject());
    ASSERT_TRUE(made);
    EXPECT_EQ(made->number(layout::LinkInfo::LinkType), 4);
    // Read-only and a locked item open no editor.
    fake.noEdit = true;
    EXPECT_FALSE(window->editLink());
    fake.noEdit = false;
    window->setDisableEdit(true);
    EXPECT_FALSE(window->editLink());
    // Four dialogs in all: the click, Enter, the refused change and the new link. The two calls
    // just above must not have opened another.
    EXPECT_EQ(linkDialogs, 4);
}

TEST_F(PropBrowserTest, PlaceHolderBecomesAFieldAndClearingDataAsks)
{
    bind(int16_t(8));
    // The place holder (negative layout id) is made a field before the value is written.
    ASSERT_EQ(fake.selected[8], 0);
    EXPECT_TRUE(window->editValue(QStringLiteral("Expr"), QStringLiteral("Code")));
    // The order matters: there is no field to hold the value until Add has run. The 7 is the id
    // the browser passed in; the fake logs it as received and gives the item id 100.
    EXPECT_EQ(fake.calls, (std::vector<QString>{QStringLiteral("Add 8 7"), QStringLiteral("Change 8 Expr=Code")}));
    // Clearing an existing field's data asks; No keeps it.
    window->chooseItem(1);
    fake.calls.clear();
    answerYes = false;
    EXPECT_FALSE(window->editValue(QStringLiteral("Expr"), QString()));
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_TRUE(questions[0].contains(QStringLiteral("\"Partner\""))) << questions[0].toStdString();
    // Nothing may reach the object before the question is answered, so a No leaves no trace in the
    // log.
    EXPECT_TRUE(fake.calls.empty());
    EXPECT_EQ(window->valueText(QStringLiteral("Expr")), QStringLiteral("Partner"));
    // Yes removes it.
    answerYes = true;
    EXPECT_TRUE(window->editValue(QStringLiteral("Expr"), QString()));
    // Removing takes the place of writing an empty value: the log holds the removal and no change
    // of Expr.
    EXPECT_EQ(fake.calls, (std::vector<QString>{QStringLiteral("Remove 8")}));
    EXPECT_EQ(fake.groups[8][1].loid, -1);
}

TEST_F(PropBrowserTest, NewDeleteAndMoves)
{
    bind(int16_t(2));
    const QString fresh = UIStrings::GetUIString(160);
    window->press(Button::New);
    ASSERT_EQ(fake.groups[2].size(), 3u);
    // The fake leaves the selection alone when it adds, so index 2 shows that the browser selected
    // the new item itself.
    EXPECT_EQ(fake.selected[2], 2);
    EXPECT_EQ(window->itemList()->currentText(), fresh);
    EXPECT_EQ(fake.groups[2][2].props[QStringLiteral("Caption")].toString(), fresh);
    EXPECT_EQ(window->valueText(QStringLiteral("Caption")), fresh);
    // Left moves it one place; the first item cannot move left.
    window->press(Button::MoveLeft);
    // From here the order is Code, the new column, Name: the new one went from index 2 to 1 and is
    // still selected.
    EXPECT_EQ(fake.selected[2], 1);
    EXPECT_EQ(window->itemList()->itemText(1), fresh);
    window->chooseItem(0);
    EXPECT_FALSE(window->button(Button::MoveLeft)->isEnabled());
    EXPECT_TRUE(window->button(Button::MoveRight)->isEnabled());
    // Delete asks with the item's name; No keeps it.
    window->chooseItem(1);
    answerYes = false;
    window->press(Button::Delete);
    ASSERT_EQ(questions.size(), 1u);
    // The quoted name is that of the item at index 1, so this also checks that the question
    // follows the current choice.
    EXPECT_EQ(questions[0], UIStrings::GetUIString(370) + QStringLiteral(" column \"") + fresh + QStringLiteral("\" ?"));
    EXPECT_EQ(fake.groups[2].size(), 3u);
    answerYes = true;
    window->press(Button::Delete);
    EXPECT_EQ(fake.groups[2].size(), 2u);
    // Deleting the middle one of three leaves index 1 valid, so the selection now stands on the
    // column that followed it, Name.
    EXPECT_EQ(window->itemList()->currentIndex(), 1);
}

TEST_F(PropBrowserTest, FieldMovesReadTheValuesAgainOnlyWhenThePlaceChanged)
{
    bind(int16_t(8));
    window->chooseItem(1);
    fake.calls.clear();
    window->press(Button::MoveDown);
    // Down is sent as direction 2, which the fake logs but does not carry out, so the selected
    // item stays at index 1.
    EXPECT_EQ(fake.calls, (std::vector<QString>{QStringLiteral("Shift 8 2")}));
    window->press(Button::MoveUp);
    window->press(Button::MoveRight);
    EXPECT_EQ(fake.calls.back(), QStringLiteral("Shift 8 1"));
}

// Uses the field editor alone, without the browser, so the document, the opener and the finish
// callback that a host would supply are set by hand.
TEST(FieldEditor, ScriptButtonOpensTheProcedureAndEscGivesBackTheHostsText)
{
    design::FieldEditor editor;
    editor.setStyle(design::FieldEditor::Style::Script);
    editor.resize(200, 20);
    auto owner = QELDocObject::create();
    QString opened;
    editor.setScriptOB(owner);
    // The opener gets the document set before and the editor's current text as the procedure name.
    editor.setScriptOpener([&](QELDocObject& doc, const QString& procedure) {
        EXPECT_EQ(&doc, owner.get());
        opened = procedure;
    });
    editor.setText(QStringLiteral("Code_When"));
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    EXPECT_TRUE(editor.dotsButton()->isVisible());
    EXPECT_GT(editor.dotsButton()->width(), editor.dotsButton()->height());   // half as wide again
    QTest::mouseClick(editor.dotsButton(), Qt::LeftButton);
    EXPECT_EQ(opened, QStringLiteral("Code_When"));
    // Starts as true so that only a finish call with false can change it; if Esc never called
    // finish, the check below would fail.
    bool stored = true;
    editor.finish = [&](bool store) { stored = store; };
    editor.textBox()->setFocus();
    QTest::keyClicks(editor.textBox(), QStringLiteral("Other"));
    QTest::keyClick(editor.textBox(), Qt::Key_Escape);
    EXPECT_FALSE(stored);
    // Esc drops what was typed and returns to the text given by setText.
    EXPECT_EQ(editor.text(), QStringLiteral("Code_When"));
}

// Two plain fields and three links, each link with a different attribute bit and linked type, so
// that the picker's rules can tell them apart. The order here is not that of the tree, which puts
// Country before Partner.
std::vector<ds::FieldDef> someFields()
{
    const auto field = [](const char* name) {
        ds::FieldDef f;
        f.name = QLatin1String(name);
        return f;
    };
    const auto link = [](const char* name, int32_t attributes, const char* type) {
        ds::FieldDef f;
        f.name = QLatin1String(name);
        f.kind = ds::FieldKind::Link;
        f.attributes = attributes;
        f.linkedType = QLatin1String(type);
        return f;
    };
    return {field("Code"), field("Name"), link("Partner", 0x1000, "GRPartner"), link("Rows", 0x2000, "GDRow"),
            link("Country", 0x4000, "GRCountry")};
}

QStringList topTexts(const design::TreeCombo& combo)
{
    QStringList texts;
    for (int i = 0; i < combo.tree()->topLevelItemCount(); ++i)
        texts << combo.tree()->topLevelItem(i)->text(0);
    return texts;
}

// The link names in the expected texts show which attribute each rule lets through: type 1 offers
// Partner and Country but not Rows, type 14 only Rows, and type 20 leaves out Partner.
TEST(TreeCombo, WhatThePickerOffersByGroupAndType)
{
    const struct {
        int32_t group;
        int32_t type;
        int depth;
        const char* top;
    } cases[] = {
        {2, 1, 1000, "Code Name Country Partner"},
        {8, 4, 2, "Code Name Country Partner"},
        {2, 14, 2, "Rows"},            // a MultiLink: only its folders at the top
        {8, 20, 3, "Country Rows"},
        {4, 0, 1000, "Country Partner Rows"},   // pages and lists: link folders only
        {16, 0, 1000, "Country Partner Rows"},
        {64, 0, 1000, "Rows"},
    };
    for (const auto& c : cases) {
        // A new combo for each case, so no nodes or rules carry over from the one before.
        design::TreeCombo combo;
        const design::PickerRules rules = design::pickerRules(c.group, c.type);
        EXPECT_EQ(rules.depthLimit, c.depth) << c.group << "/" << c.type;
        combo.setRules(rules);
        combo.build(someFields());
        EXPECT_EQ(topTexts(combo).join(QLatin1Char(' ')), QLatin1String(c.top)) << c.group << "/" << c.type;
        // Folders are opened by a click (not chosen) where plain fields are offered.
        EXPECT_EQ(combo.expandOnClick(), rules.rules.plainFields);
    }
}

TEST(TreeCombo, ChoosingALeafWritesItsPathAndEscBringsBackTheHostsText)
{
    design::TreeCombo combo;
    combo.setRules(design::pickerRules(2, 1));
    combo.build(someFields());
    combo.setText(QStringLiteral("Name"));
    combo.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&combo));
    QString chosen;
    QObject::connect(&combo, &design::TreeCombo::nodeChosen, [&](const QString& t) { chosen = t; });
    combo.showPopup();
    EXPECT_TRUE(combo.treeOpen());
    EXPECT_EQ(combo.tree()->currentItem()->text(0), QStringLiteral("Name"));   // the text's node selected
    // A folder click only opens it (without a level source it stays empty).
    combo.clickNode(combo.tree()->topLevelItem(3));
    // The item at index 3 is Partner, since the top level reads Code, Name, Country, Partner. The
    // list must stay open and no choice may be reported.
    EXPECT_TRUE(combo.treeOpen());
    EXPECT_TRUE(chosen.isEmpty());
    combo.clickNode(combo.tree()->topLevelItem(0));
    EXPECT_FALSE(combo.treeOpen());
    EXPECT_EQ(chosen, QStringLiteral("Code"));
    EXPECT_EQ(combo.text(), QStringLiteral("Code"));
    combo.setFocus();
    QTest::keyClick(&combo, Qt::Key_Escape);
    // Choosing a leaf does not replace the text that Esc returns to: it is still "Name" from
    // setText, not the chosen "Code".
    EXPECT_EQ(combo.text(), QStringLiteral("Name"));
}

TEST(TreeCombo, TheScanCounterBoundsTheFoldersReadBelowTheTopUntilTheTreeIsBuiltAgain)
{
    design::TreeCombo combo;
    design::PickerRules rules = design::pickerRules(2, 1);
    // The counter stands at 1 once the tree is built, so a limit of 3 allows the steps to 2 and 3
    // and then stops.
    rules.depthLimit = 3;   // two folders below the top may be read
    combo.setRules(rules);
    int reads = 0;
    // Every folder gets the same fields whatever its path, so the tree has no natural end and only
    // the limit can stop it. The counter shows how often a level was really asked for.
    combo.tree()->setLevelSource([&reads](const QString&) {
        ++reads;
        ds::CachePtr level = ds::QELObjCache::createClient();
        for (const ds::FieldDef& f : someFields())
            level->addField(f);
        return level;
    });
    combo.build(someFields());
    EXPECT_EQ(combo.scanCount(), 1);
    header::FieldPathTree* tree = combo.tree();
    // Keys are the field names in lower case joined by dots, and a node exists only once the
    // folder above it has been read.
    const auto node = [&](const char* path) { return tree->nodeOfKey(QLatin1String(path)); };
    // Whether a folder shows its level's nodes once the user opened it.
    const auto expand = [&](const char* path) {
        QTreeWidgetItem* n = node(path);
        EXPECT_TRUE(n) << path;
        if (n)
            n->setExpanded(true);
        // A folder without a level can still hold a child tagged NoField, so counting children
        // alone would take it for a filled one.
        return n && n->childCount() > 0 && header::FieldPathTree::tagOf(n->child(0)) != header::PathTag::NoField;
    };
    // The top level's folders are read without counting.
    EXPECT_TRUE(expand("partner"));
    EXPECT_TRUE(expand("country"));
    EXPECT_EQ(combo.scanCount(), 1);
    // Below it each folder read counts, up to the limit; later folders stay empty.
    EXPECT_TRUE(expand("partner.country"));
    EXPECT_EQ(combo.scanCount(), 2);
    EXPECT_TRUE(expand("partner.partner"));
    EXPECT_EQ(combo.scanCount(), 3);
    // Remembered to show that a folder past the limit does not even ask the source, rather than
    // asking and dropping the answer.
    const int readsBefore = reads;
    EXPECT_FALSE(expand("country.partner"));
    EXPECT_FALSE(expand("partner.partner.country"));
    EXPECT_EQ(reads, readsBefore);
    EXPECT_EQ(combo.scanCount(), 3);
    // Opening a folder already read again costs nothing.
    node("partner.country")->setExpanded(false);
    EXPECT_TRUE(expand("partner.country"));
    EXPECT_EQ(combo.scanCount(), 3);
    // Built again: the counter starts over.
    combo.build(someFields());
    EXPECT_EQ(combo.scanCount(), 1);
    // Building made new nodes, so country has to be opened again before the path country.partner
    // exists. As a top folder it does not count, which is why the total below is 2 and not 3.
    expand("country");
    EXPECT_TRUE(expand("country.partner"));
    EXPECT_EQ(combo.scanCount(), 2);
}

// Wraps the fixture for parameterised runs, so the test below gets the same window and fake layout
// for each parameter of the suite.
class PropBrowserLook : public qeltest::look::LookOf<PropBrowserTest> {};

TEST_P(PropBrowserLook, EveryTabOfAColumnAndAListWindow)
{
    bind(int16_t(2 | 64));
    // A fixed size keeps the pictures comparable from one run to the next.
    window->resize(340, 420);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    look(window.get(), "propbrowser-column");
    window->selectGroup(64);
    look(window.get(), "propbrowser-list");
}
// A TEST_P body runs only for a suite that has been instantiated, so this line is what makes the
// look test run.
QEL_LOOK_TEST_SUITE(PropBrowserLook);

}  // namespace
