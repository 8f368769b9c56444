// The selection dialog of a user-field export or import, driven by keys and
// clicks: the caption by mode, the marks of tables and fields linked, the
// select button's two turns, and what OK, Cancel and the close control answer.
#include "admin/shell/admin_questions.h"
#include "admin/shell/admin_texts.h"
#include "admin/tables/field_select_dialog.h"
#include "admin/tables/field_transfer.h"
#include "components/dataserver/server/params.h"
#include "qstring_print.h"
#include "shared/inputbox.h"
#include "shared/msgbox.h"

#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>

using namespace qel;
using namespace qel::admin;

namespace {

// Two tables: A with fields a1, a2, a3; B with b1.
std::vector<SelectionEntry> twoTables(bool selected = true)
{
    // The rows come out as A, a1, a2, a3, B, b1, so the tests can use 0 to 5 as line numbers, with
    // the tables at 0 and 4.
    std::vector<SelectionEntry> out;
    for (const auto& [table, fields] : {std::pair<const char*, QStringList>{"A", {"a1", "a2", "a3"}},
                                        std::pair<const char*, QStringList>{"B", {"b1"}}}) {
        // A table and its fields carry the same group, here the table name. The index starts at -1
        // and is left for the dialog to fill in.
        out.push_back({true, QLatin1String(table), QLatin1String(table), QLatin1String(table), selected, -1});
        for (const QString& f : fields)
            out.push_back({false, QLatin1String(table), f, QStringLiteral("    ") + f, selected, -1});
    }
    return out;
}

// The marks of the lines as "1" and "0", and the entries' selected the same way.
QString marks(const FieldSelectDialog& d)
{
    // Read from the list widget, so this is what the user sees, whatever the entries hold.
    QString out;
    for (int i = 0; i < d.list()->count(); ++i)
        out += d.list()->item(i)->checkState() == Qt::Checked ? QLatin1Char('1') : QLatin1Char('0');
    return out;
}

// Read from the dialog's own entries, the data a caller works with. Comparing it with marks()
// shows that a click changed both and not just the screen.
QString selected(const FieldSelectDialog& d)
{
    QString out;
    for (const SelectionEntry& e : d.entries())
        out += e.selected ? QLatin1Char('1') : QLatin1Char('0');
    return out;
}

}  // namespace

namespace admintest {

// GoogleTest builds a new object for each test, so each one starts with a fresh dialog in export
// mode and all six lines marked.
class FieldSelectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The strings are set up before the mode and the entries, because the tests compare the
        // window title and the button with texts from adminText.
        AdminUIStrings::InitUIStrings();
        dialog.setMode(selectmode::Export);
        dialog.setEntries(twoTables());
        dialog.show();
        // A fatal failure in SetUp keeps the test body from running, so no keys or clicks are sent
        // to a window that never appeared.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    }
    // Space on a line, as the user toggles its mark.
    void toggle(int line)
    {
        // The space key acts on the current item, so the line has to be made current first.
        dialog.list()->setCurrentRow(line);
        QTest::keyClick(dialog.list(), Qt::Key_Space);
    }

    FieldSelectDialog dialog;
};

}  // namespace admintest

using admintest::FieldSelectTest;

TEST_F(FieldSelectTest, TheLinesAndTheCaptionFollowTheEntriesAndTheMode)
{
    EXPECT_EQ(dialog.windowTitle(), adminText(admintext::UserFieldsExport));
    // The mode is changed while the dialog is already showing, and the title has to follow at
    // once.
    dialog.setMode(selectmode::Import);
    EXPECT_EQ(dialog.windowTitle(), adminText(admintext::UserFieldsImport));
    ASSERT_EQ(dialog.list()->count(), 6);
    EXPECT_EQ(dialog.list()->item(2)->text(), QStringLiteral("    a2"));
    // The entries went in with index -1; setEntries must have given each its own position, which
    // is also its row in the list.
    for (std::size_t i = 0; i < dialog.entries().size(); ++i)
        EXPECT_EQ(dialog.entries()[i].index, int(i));
    EXPECT_EQ(marks(dialog), QStringLiteral("111111"));
    EXPECT_EQ(dialog.selectButton()->text(), adminText(admintext::ClearAll));
    // Entries not selected start unmarked; the button still clears first.
    dialog.setEntries(twoTables(false));
    EXPECT_EQ(marks(dialog), QStringLiteral("000000"));
    // The button's text does not depend on the marks: even with nothing marked it offers to clear.
    EXPECT_EQ(dialog.selectButton()->text(), adminText(admintext::ClearAll));
}

TEST_F(FieldSelectTest, MarksOfATableAndItsFieldsAreLinked)
{
    struct Step {
        int line;
        const char* after;   // marks of the six lines: A a1 a2 a3 B b1
    };
    // The steps build on each other, each starting from the marks the previous one left. Clearing
    // b1 gives "111110", with B still marked although none of its fields is; clearing B then gives
    // "111100", and marking b1 again brings B back, "111111".
    const Step steps[] = {
        {2, "110111"},   // a field cleared: the table and the others stay
        {0, "000011"},   // the table cleared: all its fields
        {3, "100111"},   // a field marked: its table too, not the other fields
        {0, "000011"},
        {0, "111111"},   // the table marked: all its fields
        {5, "111110"},
        {4, "111100"},
        {5, "111111"},
    };
    for (const Step& s : steps) {
        toggle(s.line);
        EXPECT_EQ(marks(dialog), QLatin1String(s.after)) << s.line << " " << s.after;
        EXPECT_EQ(selected(dialog), QLatin1String(s.after)) << s.line << " " << s.after;
    }
}

TEST_F(FieldSelectTest, TheSelectButtonClearsThenMarksEverything)
{
    // Clearing one field first gives the button a mixed list, so its first click must clear the
    // rest and not merely invert the marks, which would leave a2 marked.
    toggle(2);
    QTest::mouseClick(dialog.selectButton(), Qt::LeftButton);
    EXPECT_EQ(marks(dialog), QStringLiteral("000000"));
    EXPECT_EQ(selected(dialog), QStringLiteral("000000"));
    EXPECT_EQ(dialog.selectButton()->text(), adminText(admintext::SelectAll));
    // Row 3 is made current so that the last check can tell whether marking everything moves the
    // current line.
    dialog.list()->setCurrentRow(3);
    QTest::mouseClick(dialog.selectButton(), Qt::LeftButton);
    EXPECT_EQ(marks(dialog), QStringLiteral("111111"));
    EXPECT_EQ(selected(dialog), QStringLiteral("111111"));
    EXPECT_EQ(dialog.selectButton()->text(), adminText(admintext::ClearAll));
    EXPECT_EQ(dialog.list()->currentRow(), 3) << "the current line kept";
}

TEST_F(FieldSelectTest, OkAnswersTrueCancelAndTheCloseControlFalseWithTheMarksKept)
{
    const struct {
        const char* how;
        bool result;
    } cases[] = {{"ok", true}, {"cancel", false}, {"close", false}};
    for (const auto& c : cases) {
        // A new dialog for each way out, since the previous one has been closed and has lost a
        // mark.
        FieldSelectDialog d;
        d.setEntries(twoTables());
        d.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
        d.list()->setCurrentRow(5);
        QTest::keyClick(d.list(), Qt::Key_Space);
        if (QLatin1String(c.how) == QLatin1String("ok"))
            QTest::mouseClick(d.okButton(), Qt::LeftButton);
        else if (QLatin1String(c.how) == QLatin1String("cancel"))
            QTest::mouseClick(d.cancelButton(), Qt::LeftButton);
        else
            d.close();
        EXPECT_FALSE(d.isVisible()) << c.how;
        EXPECT_EQ(d.result(), c.result) << c.how;
        EXPECT_EQ(selected(d), QStringLiteral("111110")) << c.how;
    }
}

TEST(FieldSelection, EntriesOfAFileTableAndTheFieldsChosen)
{
    tables::FileTable t{QStringLiteral("GRArticle"), {}};
    // The three fields cover the three ways a line gets its text: from a caption, from a link, and
    // from the field name when there is neither.
    t.fields.push_back({QStringLiteral("U_Colour"), 10, 20, false, QStringLiteral("Colour"), {}, true});
    t.fields.push_back({QStringLiteral("I_Unit"), 4, 0, false, {}, QStringLiteral(" GRUnit "), true});
    t.fields.push_back({QStringLiteral("U_Plain"), 10, 20, false, {}, {}, true});
    // Answers "Units" only for the exact name "GRUnit" and "Articles" for anything else, so a link
    // looked up with its blanks would show the wrong name.
    auto display = [](const QString& table) {
        return table == QLatin1String("GRUnit") ? QStringLiteral("Units") : QStringLiteral("Articles");
    };
    std::vector<SelectionEntry> entries = tables::selectionEntries(t, display);
    ASSERT_EQ(entries.size(), 4u);
    // The table line shows the display name in capitals with the real name in brackets.
    EXPECT_EQ(entries[0].name, QStringLiteral("ARTICLES (GRArticle)"));
    EXPECT_TRUE(entries[0].table);
    EXPECT_EQ(entries[1].name, QStringLiteral("    Colour (Articles.U_Colour)"));
    // The link " GRUnit " is trimmed before the lookup, hence "Units", while the part in brackets
    // names the table that owns the field.
    EXPECT_EQ(entries[2].name, QStringLiteral("    ->Units (Articles.I_Unit)"));
    EXPECT_EQ(entries[3].name, QStringLiteral("    U_Plain (Articles.U_Plain)"));
    for (const SelectionEntry& e : entries)
        EXPECT_EQ(e.group, QStringLiteral("GRArticle"));

    // Appending the second table gives six entries: 0 to 3 for GRArticle and its fields, 4 for
    // GRUnit and 5 for U_Short.
    tables::FileTable other{QStringLiteral("GRUnit"), {{QStringLiteral("U_Short"), 10, 5, false, {}, {}, true}}};
    for (SelectionEntry& e : tables::selectionEntries(other, display))
        entries.push_back(e);
    entries[2].selected = false;
    entries[4].selected = false;   // GRUnit's table, its field still marked
    const std::vector<tables::FileTable> all{t, other};
    // All entries arrive selected, so only I_Unit and the GRUnit table are out. GRArticle keeps
    // U_Colour and U_Plain, and U_Short is lost along with its unmarked table.
    const auto exported = tables::chosenTables(entries, all, true, true);
    ASSERT_EQ(exported.size(), 1u) << "an export takes only marked tables";
    ASSERT_EQ(exported[0].fields.size(), 2u);
    EXPECT_EQ(exported[0].fields[1].name, QStringLiteral("U_Plain"));
    // With both flags false the mark of the table no longer matters: U_Short is marked, and that
    // is enough to bring GRUnit in.
    const auto imported = tables::chosenTables(entries, all, false, false);
    ASSERT_EQ(imported.size(), 2u) << "an import takes every marked field";
    EXPECT_EQ(imported[1].fields.front().name, QStringLiteral("U_Short"));
    entries[5].selected = false;
    EXPECT_EQ(tables::chosenTables(entries, all, false, false).size(), 1u) << "a table with no field marked is left";
    // Leaves just the two table lines marked, the opposite of the case before, where fields alone
    // decided.
    for (SelectionEntry& e : entries)
        e.selected = e.table;
    const auto empty = tables::chosenTables(entries, all, true, true);
    ASSERT_EQ(empty.size(), 2u) << "a marked table without fields is written empty";
    EXPECT_TRUE(empty[0].fields.empty());
}

TEST(AdminInputBox, ItsButtonsTakeTheAdministrationProgramsCaptions)
{
    AdminUIStrings::InitUIStrings();
    // The caption source is shared by the whole process, not held by a box, so it is set before
    // any box is built and taken away again at the end.
    setMsgCaptionSource(adminMsgCaption);
    for (int language : {lang::English, lang::Estonian}) {
        // The language is switched before the box is built, and each round builds its own box.
        AdminUIStrings::setUILanguage(language);
        ds::ParamsPtr form = ds::IQELParamsImpl::create();
        form->setItem(QStringLiteral("Field"), Variant(QString()));
        InputBox box(form, 1, QStringLiteral("Add new field..."));
        // The buttons are found by object name, and findChild gives null when there is none, so
        // both are checked before use.
        const auto* ok = box.findChild<QPushButton*>(QStringLiteral("cmdOK"));
        const auto* cancel = box.findChild<QPushButton*>(QStringLiteral("cmdCancel"));
        ASSERT_TRUE(ok && cancel);
        EXPECT_EQ(ok->text(), adminMsgCaption(MsgCaption::OK)) << language;
        EXPECT_EQ(cancel->text(), adminMsgCaption(MsgCaption::Cancel)) << language;
        // Only contained, not equal, so the caption may hold more than the bare text.
        EXPECT_TRUE(ok->text().contains(adminText(admintext::OK))) << language;
        EXPECT_FALSE(ok->text().isEmpty());
    }
    // Language and caption source outlive this test, so both are put back for the tests that run
    // after it.
    AdminUIStrings::setUILanguage(lang::English);
    setMsgCaptionSource(nullptr);
}
